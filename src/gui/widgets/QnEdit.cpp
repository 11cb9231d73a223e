/*
 * Single-line edits of the data screens, plus the commit routing they share with the combo edits.
 * TQnEdit filters keys by its edit type, turns input-method commits into key presses for non-text
 * types, and follows the data state. TQnMEdit always handles its input method as text and records
 * it each time the field is left.
 */
#include "gui/widgets/QnEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace QnInput {

bool routeCommit(QLineEdit* edit, TEditTypes type, QInputMethodEvent* event)
{
    if (isTextType(type))
        return false;
    const QString commit = event->commitString();
    // The commit is accepted and the base never sees the event, so any preedit text is dropped.
    // Each committed character, such as the 1 and 2 of "12", is sent as its own key press with key
    // code 0, so it meets the same filter as typed keys.
    event->accept();
    for (const QChar c : commit) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &key);
    }
    return true;
}
} // namespace QnInput

TQnEdit::TQnEdit(QWidget* parent) : QLineEdit(parent), InputControl(this) {}

bool TQnEdit::selectOnEnter()
{
    if (!m_onSelect)
        return false;
    bool value = false;
    m_onSelect(value);
    return value;
}

void TQnEdit::applyDataState(const DataState& state)
{
    if (state.outOfTabOrder())
        return;
    // Read-only while browsing, and always with DisplayOnly.
    setReadOnly(state.tag == WindowTag::DisplayOnly || state.browsing);
    setColors(state.color, state.focusColor);
}

void TQnEdit::keyPressEvent(QKeyEvent* event)
{
    if (QnInput::filterKey(this, m_editType, event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TQnEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (QnInput::routeCommit(this, m_editType, event))
        return;
    QLineEdit::inputMethodEvent(event);
}

void TQnEdit::focusInEvent(QFocusEvent* event)
{
    if (fieldEntered(event)) {
        QnInput::enter(this, m_editType, &m_imeName);
    }
    QLineEdit::focusInEvent(event);
}

void TQnEdit::focusOutEvent(QFocusEvent* event)
{
    if (fieldLeft(event)) {
        if (QnInput::isTextType(m_editType))
            QnInput::captureInputMethod();
    }
    QLineEdit::focusOutEvent(event);
}

TQnMEdit::TQnMEdit(QWidget* parent) : QLineEdit(parent), InputControl(this) {}

bool TQnMEdit::selectOnEnter()
{
    if (!m_onSelect)
        return false;
    bool value = false;
    m_onSelect(value);
    return value;
}

void TQnMEdit::focusInEvent(QFocusEvent* event)
{
    if (fieldEntered(event)) {
        QnInput::enterText(this, &m_imeName);
    }
    QLineEdit::focusInEvent(event);
}

void TQnMEdit::focusOutEvent(QFocusEvent* event)
{
    if (fieldLeft(event)) {
        QnInput::captureInputMethod();
    }
    QLineEdit::focusOutEvent(event);
}
