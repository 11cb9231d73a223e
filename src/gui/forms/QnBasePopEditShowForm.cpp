/*
 * Implements a pop-up editor over a query the caller supplies as m_editSet. The
 * first/prior/next/last buttons sit on the left of the bar and the edit and exit buttons on the
 * right. The bar is laid out at once in the constructor, and addBarButton slots extra buttons into
 * it. Each show looks up rights, enables the buttons from them and rebinds the data source to the
 * edit set. Any close is refused with a warning while the set is being edited.
 */
#include "gui/forms/QnBasePopEditShowForm.h"

#include "gui/data/QnDataSource.h"
#include "gui/forms/PopButtons.h"
#include "gui/forms/QnChild.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/query/QnQuery.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TQnBasePopEditShowForm::TQnBasePopEditShowForm(QWidget* parent) : TQnBaseForm(parent)
{
    // Replaces the base's flags, which drops its system menu and minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ds = new TQnDataSource(this);
    m_ds->setObjectName(QStringLiteral("DS"));
    // The caller's query is watched by the window's own close check (its own message), not by QnChild's.
    setQnTag(m_ds, WindowTag::Independent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_panel1 = new QWidget(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(m_panel1, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_panel2);

    using L = TQnDataSource;
    // The navigation buttons have key 0, so create binds no key for them. The width of 0 leaves
    // sizing to the layout.
    PopButtons::create(
        m_panel2, m_ds,
        {
            {&m_first, "button1_first", "首条", L::Button_First, 0, [this] { button1_firstClick(); }},
            {&m_prior, "button1_prior", "前条", L::Button_Prior, 0, [this] { button1_priorClick(); }},
            {&m_next, "button1_next", "下条", L::Button_Next, 0, [this] { button1_nextClick(); }},
            {&m_last, "button1_last", "末条", L::Button_Last, 0, [this] { button1_lastClick(); }},
            {&m_add, "Button_add", "增加[F5]", L::Button_Add, Qt::Key_F5, [this] { Button_addClick(); }},
            {&m_edit, "button_edit", "编辑[F6]", L::Button_Edit, Qt::Key_F6, [this] { button_editClick(); }},
            {&m_delete, "button_delete", "删除[F7]", L::Button_Delete, Qt::Key_F7, [this] { button_deleteClick(); }},
            {&m_save, "button_save", "保存[F8]", L::Button_Save, Qt::Key_F8, [this] { button_saveClick(); }},
            {&m_cancel, "button_cancel", "取消[F9]", L::Button_Cancel, Qt::Key_F9, [this] { button_cancelClick(); }},
            {&m_print, "Button_Print", "打印[F11]", L::Button_Print, Qt::Key_F11, [this] { Button_PrintClick(); }},
            {&m_ok, "button_Ok", "确定[F3]", PopButtons::NoLink, Qt::Key_F3, [this] { button_OkClick(); }},
            {&m_close, "button_close", "关闭[F12]", L::Button_Close, Qt::Key_F12, [this] { button_closeClick(); }},
        },
        0, [this](int key, QPushButton* b) { bindKey(key, b); });
    // 增加 also stands for the find button.
    m_ds->setButton(L::Button_Find, m_add);
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    // Panel2's layout is made here, not on the first show, so addBarButton can rely on it right
    // after construction.
    auto* bar = new QHBoxLayout(m_panel2);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    for (QPushButton* b : {m_first, m_prior, m_next, m_last})
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addStretch();
    for (QPushButton* b : {m_add, m_edit, m_delete, m_save, m_cancel, m_print, m_ok, m_close})
        bar->addWidget(b);

    // 确定 takes the record only while browsing.
    connect(m_ds, &TQnDataSource::stateChange, this, [this] { m_ok->setEnabled(!m_ds->isEditing()); });
}

void TQnBasePopEditShowForm::addBarButton(QPushButton* button, int beforeIndex)
{
    // By default the button goes just before 关闭. An explicit index counts layout items, including
    // the spacing and the stretch. For example, with no extra buttons 关闭 sits at 4 + 2 + 7 = 13.
    auto* bar = static_cast<QHBoxLayout*>(m_panel2->layout());
    button->setParent(m_panel2);
    button->setAutoDefault(false);
    const int closeAt = bar->indexOf(m_close);
    bar->insertWidget(beforeIndex < 0 ? closeAt : beforeIndex, button);
}

void TQnBasePopEditShowForm::FormShow()
{
    TQnBaseForm::FormShow();
    // Rights are looked up after the base show. If either name is empty, lookupRights leaves the
    // flags as the caller set them.
    lookupRights();
    m_add->setEnabled(m_editRight);
    m_edit->setEnabled(m_editRight);
    m_delete->setEnabled(m_editRight);
    m_print->setEnabled(m_printRight);
    // The data source follows m_editSet anew on every show, so a different set can be given
    // between shows.
    m_ds->setDataSet(m_editSet);
    PrepareDataSource(m_ds);
    m_ds->RefreshControls();
}

void TQnBasePopEditShowForm::changeEvent(QEvent* event)
{
    // An edit in progress is kept while 保存 is enabled. Otherwise, when this window becomes active,
    // the edit is cancelled.
    TQnBaseForm::changeEvent(event);
    // Activated while the caller's record is being edited from elsewhere: that edit is dropped.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_editSet && m_editSet->isEditing() &&
        !m_save->isEnabled())
        m_editSet->CancelRecord();
}

void TQnBasePopEditShowForm::Button_addClick()
{
    if (!m_editSet || !m_editSet->isOpen())
        return;
    RefreshLoginDate();
    m_editSet->AppendRecord();
    m_added = true;
}

void TQnBasePopEditShowForm::button_editClick()
{
    if (!m_editSet || !m_editSet->isOpen() || m_editSet->isEmpty())
        return;
    RefreshLoginDate();
    m_editSet->EditRecord();
}

void TQnBasePopEditShowForm::button_deleteClick()
{
    if (!m_editSet || !m_editSet->isOpen() || m_editSet->isEmpty())
        return;
    m_editSet->DeleteRecord();
}

void TQnBasePopEditShowForm::button_saveClick()
{
    // Focus moves to Panel2 first, so the control being edited loses focus before the save runs.
    m_panel2->setFocus(Qt::OtherFocusReason);
    if (m_editSet && m_editSet->isEditing())
        m_editSet->SaveRecord();
}

void TQnBasePopEditShowForm::button_cancelClick()
{
    if (m_editSet && m_editSet->isOpen())
        m_editSet->CancelRecord();
}

void TQnBasePopEditShowForm::button_OkClick()
{
    // A missing or empty set and a record still being edited are each refused with a warning. Only
    // after both checks is the dialog accepted.
    if (!m_editSet || m_editSet->isEmpty()) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    if (m_editSet->isEditing()) {
        ShowWarning(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        return;
    }
    accept();
}

void TQnBasePopEditShowForm::button_closeClick()
{
    // Goes through close() so that the unsaved-edit check in closeEvent also applies to this
    // button.
    close();
}

void TQnBasePopEditShowForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. The base handler never runs, so FormClose is not
    // called and Closing stays false.
    if (m_editSet && m_editSet->isEditing()) {
        ShowWarning(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        event->ignore();
        return;
    }
    TQnBaseForm::closeEvent(event);
}

void TQnBasePopEditShowForm::button1_firstClick()
{
    if (!m_editSet || m_editSet->isEmpty())
        return;
    m_editSet->First();
}

void TQnBasePopEditShowForm::button1_lastClick()
{
    if (!m_editSet || m_editSet->isEmpty())
        return;
    m_editSet->Last();
}

void TQnBasePopEditShowForm::button1_priorClick()
{
    if (!m_editSet || m_editSet->isEmpty())
        return;
    // Moves first, then warns if the move landed on the first record. Pressing it on the second
    // record therefore both moves and warns.
    m_editSet->prior();
    if (m_editSet->isFirst())
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void TQnBasePopEditShowForm::button1_nextClick()
{
    if (!m_editSet || m_editSet->isEmpty())
        return;
    // Works in the same order as prior: from the second-to-last record, one press moves to the
    // last and warns.
    m_editSet->next();
    if (m_editSet->isLast())
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}
