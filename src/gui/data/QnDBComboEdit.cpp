/*
 * Two combo edits bound through m_link to a column's text, one plain and one with a label, built
 * the same way. Keys and focus reach the link before the base class. textReadOnly() adds the
 * link's editing state to the base rule, and pick() writes a chosen value through the link.
 */
#include "gui/data/QnDBComboEdit.h"

#include <QKeyEvent>

TQnDBComboEdit::TQnDBComboEdit(QWidget* parent) : TQnCustomComboEdit(parent), DataAware(this)
{
    // The link drives the text of this line edit directly.
    m_link->bindLineEdit(this);
    connect(m_link, &QnDataLink::editingChanged, this, &TQnDBComboEdit::applyReadOnly);
    applyReadOnly();
}

bool TQnDBComboEdit::textReadOnly() const
{
    return TQnCustomComboEdit::textReadOnly() || !m_link->editing();
}

bool TQnDBComboEdit::pick(const QString& value)
{
    // Nothing is shown when the link refuses the write.
    if (!m_link->write(value))
        return false;
    m_link->showInLineEdit();
    return true;
}

void TQnDBComboEdit::keyPressEvent(QKeyEvent* event)
{
    // A key that the link handles never reaches the base class.
    if (m_link->lineEditKey(event))
        return;
    TQnCustomComboEdit::keyPressEvent(event);
}

void TQnDBComboEdit::focusInEvent(QFocusEvent* event)
{
    // The link is told about focus before the base class handles it.
    m_link->lineEditFocused();
    TQnCustomComboEdit::focusInEvent(event);
}

TQnLDBComboEdit::TQnLDBComboEdit(QWidget* parent) : TQnLCustomComboEdit(parent), DataAware(this)
{
    m_link->bindLineEdit(this);
    connect(m_link, &QnDataLink::editingChanged, this, &TQnLDBComboEdit::applyReadOnly);
    applyReadOnly();
}

bool TQnLDBComboEdit::textReadOnly() const
{
    return TQnLCustomComboEdit::textReadOnly() || !m_link->editing();
}

void TQnLDBComboEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_link->lineEditKey(event))
        return;
    TQnLCustomComboEdit::keyPressEvent(event);
}

void TQnLDBComboEdit::focusInEvent(QFocusEvent* event)
{
    m_link->lineEditFocused();
    TQnLCustomComboEdit::focusInEvent(event);
}
