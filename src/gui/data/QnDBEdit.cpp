/*
 * A plain edit bound to a column through m_link. Its text is read-only when its own flag is set or
 * the link is not editing.
 */
#include "gui/data/QnDBEdit.h"

#include <QKeyEvent>

TQnDBEdit::TQnDBEdit(QWidget* parent) : TQnEdit(parent), DataAware(this)
{
    m_link->bindLineEdit(this);
    connect(m_link, &QnDataLink::editingChanged, this, &TQnDBEdit::applyReadOnly);
    applyReadOnly();
}

void TQnDBEdit::setControlReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void TQnDBEdit::applyDataState(const DataState& state)
{
    // States out of the tab order make the edit read-only and reachable only by mouse click, and
    // leave its colours unchanged.
    if (state.outOfTabOrder()) {
        setControlReadOnly(true);
        setFocusPolicy(Qt::ClickFocus);
        return;
    }
    setControlReadOnly(state.tag == WindowTag::DisplayOnly || state.browsing);
    setColors(state.color, state.focusColor);
}

void TQnDBEdit::applyReadOnly()
{
    // This is the only caller of the hidden QLineEdit::setReadOnly.
    QLineEdit::setReadOnly(m_readOnly || !m_link->editing());
}

void TQnDBEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_link->lineEditKey(event))
        return;
    TQnEdit::keyPressEvent(event);
}

void TQnDBEdit::focusInEvent(QFocusEvent* event)
{
    m_link->lineEditFocused();
    TQnEdit::focusInEvent(event);
}
