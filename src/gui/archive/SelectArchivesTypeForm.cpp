/*
 * Dialog that lets the user pick one archive type node from a tree filled by
 * ArchiveTypeTree::setUp. choose runs it modally and returns m_accepted. showEvent resets that
 * flag on each show, so only an accepted 确定 during that run returns true. m_key and m_name then
 * hold the chosen node's key and name.
 */
#include "gui/archive/SelectArchivesTypeForm.h"

#include "gui/archive/ArchiveTypeTree.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "gui/forms/QnChild.h"
#include "gui/forms/QnSetForm.h"
#include "gui/widgets/QnTreeView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TSelectArchivesTypeForm::TSelectArchivesTypeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectArchivesTypeForm"));
    setWindowTitle(QStringLiteral("档案类别选择窗口"));
    setFont(QnForms::windowFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    m_tree = new TQnTreeView(this);
    m_tree->setAccessibleName(QStringLiteral("档案类别"));
    QPalette p = m_tree->palette();
    p.setColor(QPalette::Base, AppContext::instance().WindowColor);
    m_tree->setPalette(p);
    layout->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    for (QPushButton* b : {m_ok, m_close}) {
        // With autoDefault off, Enter in the tree does not press a button.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(340, 460);

    connect(m_ok, &QPushButton::clicked, this, &TSelectArchivesTypeForm::Button_okClick);
    connect(m_close, &QPushButton::clicked, this, &TSelectArchivesTypeForm::Button_CloseClick);
    // A double click chooses the node as 确定 does (the root is refused the same way).
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            Button_okClick();
    });
    ArchiveTypeTree::setUp(m_tree);
    // setUp must have run first, so that root is filled and can be expanded.
    m_tree->root()->setExpanded(true);
}

void TSelectArchivesTypeForm::keyPressEvent(QKeyEvent* event)
{
    // Only unmodified or keypad keys are taken here; everything else goes to QDialog. Escape goes
    // through Button_CloseClick, which also clears m_accepted.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_F3:
            Button_okClick();
            return;
        case Qt::Key_F4:
        case Qt::Key_F12:
        case Qt::Key_Escape:
            Button_CloseClick();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TSelectArchivesTypeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Clears a choice left over from an earlier show, so a dialog that is reused starts
    // unaccepted.
    m_accepted = false;
    m_tree->setFocus();
}

bool TSelectArchivesTypeForm::choose()
{
    exec();
    return m_accepted;
}

void TSelectArchivesTypeForm::Button_okClick()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    // The root and placeholder nodes are refused; the dialog stays open and m_key and m_name keep
    // their earlier values.
    if (!node || node == m_tree->root() || TQnTreeView::isPlaceholder(node)) {
        ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    // The key and name are set only on a valid choice, before accept ends exec.
    m_key = m_tree->NodeKey(node);
    m_name = m_tree->NodeName(node);
    m_accepted = true;
    accept();
}

void TSelectArchivesTypeForm::Button_CloseClick()
{
    m_accepted = false;
    reject();
}
