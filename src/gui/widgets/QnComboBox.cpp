/*
 * The combo box and list box of the data screens. Both take their colours and enabled state from
 * the data state, and hand the input method over through QnInput on entering and leaving a field.
 * The combo box also filters keys on its line edit by edit type.
 */
#include "gui/widgets/QnComboBox.h"

#include "gui/widgets/QnEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TQnComboBox::TQnComboBox(QWidget* parent) : QComboBox(parent), InputControl(this)
{
    setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the items.
    setInsertPolicy(QComboBox::NoInsert);
}

namespace {

void applyBrowsingOnly(QWidget* control, InputControl* input, const DataState& state)
{
    if (state.outOfTabOrder())
        return;
    input->setColors(state.color, state.focusColor);
    // Disabled while editing unless the tag is DisplayOnly.
    control->setEnabled(state.tag == WindowTag::DisplayOnly || state.browsing);
}

} // namespace

void TQnComboBox::applyDataState(const DataState& state)
{
    applyBrowsingOnly(this, this, state);
}

void TQnComboBox::keyPressEvent(QKeyEvent* event)
{
    // lineEdit() is null once the box is made non-editable; keys then go straight to the base.
    if (lineEdit() && QnInput::filterKey(lineEdit(), m_editType, event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TQnComboBox::focusInEvent(QFocusEvent* event)
{
    if (fieldEntered(event)) {
        if (lineEdit())
            QnInput::enter(lineEdit(), m_editType, &m_imeName);
        if (QnInput::isTextType(m_editType))
            QnInput::enterText(this, &m_imeName);
        else
            QnInput::enterNoText(this, &m_imeName, m_editType);
    }
    QComboBox::focusInEvent(event);
}

void TQnComboBox::focusOutEvent(QFocusEvent* event)
{
    if (fieldLeft(event)) {
        if (QnInput::isTextType(m_editType))
            QnInput::captureInputMethod();
    }
    QComboBox::focusOutEvent(event);
}

TQnListBox::TQnListBox(QWidget* parent) : QListWidget(parent), InputControl(this) {}

void TQnListBox::applyDataState(const DataState& state)
{
    applyBrowsingOnly(this, this, state);
}

void TQnListBox::focusInEvent(QFocusEvent* event)
{
    // The result is not needed: a list box leaves the input method alone on entry.
    fieldEntered(event);
    QListWidget::focusInEvent(event);
}

void TQnListBox::focusOutEvent(QFocusEvent* event)
{
    if (fieldLeft(event)) {
        QnInput::captureInputMethod();
    }
    QListWidget::focusOutEvent(event);
}
