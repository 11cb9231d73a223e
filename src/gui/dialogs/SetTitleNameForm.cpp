/*
 * Edits the name given to detail items and spreads it over every caption that shows it. Saving
 * renames the program in the database first, then stores the name in AppContext and calls
 * applyDetailName. Captions follow through a dynamic property: followDetailName stores a pattern
 * on an object, and applyPattern, run for every widget and action, rebuilds the caption from that
 * pattern.
 */
#include "gui/dialogs/SetTitleNameForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "gui/widgets/QnEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Appended to the name for the renamed program and for the main window's entry and tool button
// hint.
const QString Suffix = QStringLiteral("查询管理");
}

TSetTitleNameForm::TSetTitleNameForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetTitleNameForm"));
    setWindowTitle(QStringLiteral("标题编辑修改窗口"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_edit = new TQnEdit(this);
    m_edit->setObjectName(QStringLiteral("QnEdit1"));
    m_edit->setMaxLength(18);
    m_edit->setColor(AppContext::instance().WindowEditColor);
    m_edit->setColorOnFocus(AppContext::instance().WindowFocusColor);
    auto* caption = new QLabel(QStringLiteral("标题"), this);
    caption->setBuddy(m_edit);
    m_edit->setAccessibleName(QStringLiteral("标题"));
    m_ok = new QPushButton(QStringLiteral("保存"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    m_close->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(320, 100);
    connect(m_ok, &QPushButton::clicked, this, &TSetTitleNameForm::Button_okClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetTitleNameForm::showEvent(QShowEvent* event)
{
    // The edit is refilled from AppContext on every showing, so it always starts from the saved
    // name.
    m_edit->setText(AppContext::instance().DetailName);
    QDialog::showEvent(event);
    raise();
    activateWindow();
    m_edit->setFocus();
}

void TSetTitleNameForm::Button_okClick()
{
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入标题"));
        m_edit->setFocus();
        return;
    }
    // A rename that did not reach the database is reported and the window stays, so nothing claims a name
    // that the next start would not show.
    if (!RenameProgram(text, 1, 3, Suffix)) {
        ShowWarning(QStringLiteral("标题保存过程发生错误"));
        m_edit->setFocus();
        return;
    }
    // The shared name changes only after the database rename has succeeded.
    AppContext::instance().DetailName = text;
    applyDetailName(text);
    accept();
}

namespace {

const char* const PatternProperty = "detailNamePattern";

void applyPattern(QObject* target, const QString& name)
{
    const QString pattern = target->property(PatternProperty).toString();
    // Objects that were never marked carry no pattern and are left alone.
    if (pattern.isEmpty())
        return;
    const QString caption = pattern.arg(name);
    // Buttons are tested before plain widgets. A button is also a widget, so otherwise it would
    // get a window title instead of its text.
    if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(caption);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setText(caption);
    else if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setWindowTitle(caption);
}

} // namespace

void TSetTitleNameForm::followDetailName(QObject* target, const QString& pattern)
{
    if (!target)
        return;
    // The pattern is stored and applied with the current name at once. For example, "%1 list" with
    // the name N gives "N list".
    target->setProperty(PatternProperty, pattern);
    applyPattern(target, AppContext::instance().DetailName);
}

void TSetTitleNameForm::applyDetailName(const QString& name)
{
    // Both the widgets and the actions attached to each widget are visited. An action shared by
    // several widgets is set once per widget, always to the same text.
    for (QWidget* w : QApplication::allWidgets()) {
        applyPattern(w, name);
        for (QAction* a : w->actions())
            applyPattern(a, name);
    }
    // The main window names its detail query entry "action_DetailQuery" and the tool button
    // "tool_DetailQuery"; any top-level window carrying them follows the new name.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // findChild searches the whole window tree and takes only the first match.
        if (auto* entry = top->findChild<QAction*>(QStringLiteral("action_DetailQuery")))
            entry->setText(name + Suffix);
        if (auto* tool = top->findChild<QAction*>(QStringLiteral("tool_DetailQuery")))
            tool->setToolTip(name + Suffix);
    }
}
