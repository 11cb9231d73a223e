/*
 * Implements the pop-up list window: a query feeds a data source and a grid, with the command
 * buttons below. The buttons are made in the constructor but placed in Panel2 only on the first
 * program-initiated show, so subclasses can still extend m_buttonOrder. Each show rereads rights
 * when both names are set, enables the buttons from them, prepares the query and the data source
 * and focuses the grid. Function keys go through m_keys, and a double-clicked row acts as 确定.
 */
#include "gui/forms/QnAppPopForm.h"

#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/forms/PopButtons.h"
#include "gui/forms/QnChild.h"
#include "gui/forms/QnSetForm.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPushButton>
#include <QVBoxLayout>

TQnAppPopForm::TQnAppPopForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_child(new TQnChild(this))
{
    setFont(QnForms::windowFont());
    m_query = new TQnQuery(this);
    m_query->setObjectName(QStringLiteral("Query"));
    m_ds = new TQnDataSource(this);
    m_ds->setObjectName(QStringLiteral("DS"));
    m_ds->setDataSet(m_query);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    m_panel3 = new QWidget(this);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    layout->addWidget(m_panel3);
    m_panel1000 = new QWidget(this);
    m_panel1000->setObjectName(QStringLiteral("Panel1000"));
    auto* gridLayout = new QVBoxLayout(m_panel1000);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TQnNDBGrid(m_panel1000);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setDataSource(m_ds);
    gridLayout->addWidget(m_grid);
    layout->addWidget(m_panel1000, 1);
    m_panel2 = new QWidget(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(m_panel2);

    using L = TQnDataSource;
    PopButtons::create(
        m_panel2, m_ds,
        {
            {&m_add, "button_add", "新增[F5]", L::Button_Add, Qt::Key_F5, [this] { button_addClick(); }},
            {&m_edit, "button_edit", "编辑[F6]", L::Button_Edit, Qt::Key_F6, [this] { button_editClick(); }},
            {&m_delete, "button_delete", "删除[F7]", L::Button_Delete, Qt::Key_F7, [this] { button_deleteClick(); }},
            {&m_find, "button_find", "查找[F10]", L::Button_Find, Qt::Key_F10, [this] { button_findClick(); }},
            {&m_save, "button_save", "保存[F8]", L::Button_Save, Qt::Key_F8, [this] { button_saveClick(); }},
            {&m_cancel, "button_cancel", "取消[F9]", L::Button_Cancel, Qt::Key_F9, [this] { button_cancelClick(); }},
            {&m_print, "Button_Print", "打印[F11]", L::Button_Print, Qt::Key_F11, [this] { Button_PrintClick(); }},
            {&m_ok, "button_Ok", "确定[F3]", PopButtons::NoLink, Qt::Key_F3, [this] { button_OkClick(); }},
            {&m_close, "button_close", "关闭[F12]", L::Button_Close, Qt::Key_F12, [this] { button_closeClick(); }},
        },
        78, [this](int key, QPushButton* b) { bindKey(key, b); });
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    // This list, not the creation order, sets the left-to-right placement in Panel2 on the first
    // show.
    m_buttonOrder = {m_add, m_edit, m_delete, m_find, m_save, m_cancel, m_print, m_ok, m_close};
    // 确定 takes a record only while browsing.
    connect(m_ds, &TQnDataSource::stateChange, this, [this] { m_ok->setEnabled(!m_ds->isEditing()); });

    // A double-click accepts only when a click on 确定 could: the button is visible and enabled.
    connect(m_grid, &TQnNDBGrid::rowDoubleClicked, this, [this] {
        if (m_ok->isVisible() && m_ok->isEnabled())
            button_OkClick();
    });

    // The working date is today's (the only dialect here is the desktop one).
    AppContext::instance().LoginDate = Clock::todayText();
}

void TQnAppPopForm::bindKey(int key, QPushButton* button)
{
    m_keys.insert(key, button);
}

void TQnAppPopForm::PrepareDataSource(TQnDataSource* ds)
{
    QnForms::prepareDataSource(ds, m_editRight, m_printRight, m_checkRight);
    // Each of the three edit buttons stays enabled only if the edit right allows it and it was
    // already enabled. This can narrow what FormShow set but never widen it.
    m_add->setEnabled(m_editRight && m_add->isEnabled());
    m_edit->setEnabled(m_editRight && m_edit->isEnabled());
    m_delete->setEnabled(m_editRight && m_delete->isEnabled());
}

void TQnAppPopForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Only shows the program asks for rerun the set-up and FormShow.
    if (event->spontaneous())
        return;
    // The layout is built once: the buttons go between two stretches, which centres them. Later
    // shows reuse it.
    if (!m_created) {
        m_created = true;
        auto* buttons = new QHBoxLayout(m_panel2);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->addStretch();
        for (QPushButton* b : std::as_const(m_buttonOrder))
            buttons->addWidget(b);
        buttons->addStretch();
        QnForms::applyColourScheme(this, m_child);
    }
    FormShow();
}

void TQnAppPopForm::FormShow()
{
    // With either name empty, the rights keep whatever the caller set: edit on, print and check
    // off by default.
    if (!m_composeName.isEmpty() && !m_programName.isEmpty()) {
        ProgramRights rights;
        m_child->GetProgramRights(m_composeName, m_programName, rights, AppContext::instance().UserId);
        m_editRight = rights.add;
        m_printRight = rights.print;
        m_checkRight = rights.verify;
    }
    // This re-enables add, edit and delete straight from the edit right, undoing any disabling
    // done before the show. PrepareDataSource then only narrows them.
    m_add->setEnabled(m_editRight);
    m_edit->setEnabled(m_editRight);
    m_delete->setEnabled(m_editRight);
    m_print->setEnabled(m_printRight);
    QnForms::prepareQuery(m_query);
    PrepareDataSource(m_ds);
    m_ds->RefreshControls();
    m_grid->setFocus(Qt::OtherFocusReason);
}

void TQnAppPopForm::button_addClick()
{
    if (!m_query->isOpen())
        return;
    m_query->AppendRecord();
}

void TQnAppPopForm::button_editClick()
{
    if (!m_query->isOpen() || m_query->isEmpty())
        return;
    m_query->EditRecord();
}

void TQnAppPopForm::button_deleteClick()
{
    if (!m_query->isOpen() || m_query->isEmpty())
        return;
    m_query->DeleteRecord();
}

void TQnAppPopForm::button_saveClick()
{
    // Focus moves to Panel2 first, so the control being edited loses focus before the record is
    // saved.
    m_panel2->setFocus(Qt::OtherFocusReason);
    if (m_query->isEditing())
        m_query->SaveRecord();
}

void TQnAppPopForm::button_cancelClick()
{
    if (m_query->isOpen())
        m_query->CancelRecord();
}

void TQnAppPopForm::button_OkClick()
{
    // An empty result warns and the window stays open. While a record is being edited the click is
    // ignored without a message, so only a browsed record accepts the dialog.
    if (m_query->isEmpty()) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    if (m_query->isEditing())
        return;
    accept();
}

void TQnAppPopForm::button_closeClick()
{
    // The child's close check may refuse; the dialog then stays open.
    if (!m_child->canCloseWindow())
        return;
    reject();
}

void TQnAppPopForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void TQnAppPopForm::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed, so it can never reject the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Function keys fire only without Control, Alt or Shift. A bound key is consumed even when its
    // button is disabled or hidden, so it never reaches the grid.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) &&
        m_keys.contains(event->key())) {
        QPushButton* button = m_keys.value(event->key());
        if (button->isEnabled() && !button->isHidden())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
