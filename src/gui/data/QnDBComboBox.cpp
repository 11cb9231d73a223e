/*
 * A combo box whose edit text is bound to a column through m_link. Value changes from the link are
 * shown by showValue(), and typing is written back to the link. While read-only, the popup,
 * navigation keys and the wheel are blocked so the value cannot change.
 */
#include "gui/data/QnDBComboBox.h"

#include "core/query/QnQuery.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TQnDBComboBox::TQnDBComboBox(QWidget* parent) : TQnComboBox(parent), DataAware(this)
{
    connect(m_link, &QnDataLink::valueChanged, this, &TQnDBComboBox::showValue);
    connect(m_link, &QnDataLink::editingChanged, this, &TQnDBComboBox::applyReadOnly);
    // m_showing keeps the text set by showValue() from being written back into the column.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showing && !isReadOnly())
            m_link->write(text);
    });
    applyReadOnly();
}

void TQnDBComboBox::setControlReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly();
}

void TQnDBComboBox::applyDataState(const DataState& state)
{
    // States that are out of the tab order leave the control unchanged.
    if (state.outOfTabOrder())
        return;
    setControlReadOnly(state.tag == WindowTag::DisplayOnly || state.browsing);
    setColors(state.color, state.focusColor);
}

bool TQnDBComboBox::isReadOnly() const
{
    // The box is read-only when its own flag is set or when the link is not editing.
    return m_readOnly || !m_link->editing();
}

void TQnDBComboBox::applyReadOnly()
{
    // lineEdit() is null when the combo box is not editable.
    if (lineEdit())
        lineEdit()->setReadOnly(isReadOnly());
}

void TQnDBComboBox::showValue()
{
    m_showing = true;
    // The pick list is loaded only once, and only when the box has no items. It is split on ';'
    // with empty parts dropped, so "A;;B" adds "A" and "B".
    if (count() == 0 && m_link->query()) {
        if (const TFieldsData* f = m_link->query()->fieldData(m_link->DataField()); f && !f->pickList.isEmpty())
            addItems(f->pickList.split(u';', Qt::SkipEmptyParts));
    }
    const QString t = m_link->text();
    if (currentText() != t)
        setEditText(t);
    m_showing = false;
}

void TQnDBComboBox::showPopup()
{
    if (isReadOnly())
        return;
    TQnComboBox::showPopup();
}

void TQnDBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp ||
         event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        event->ignore();
        return;
    }
    TQnComboBox::keyPressEvent(event);
}

void TQnDBComboBox::wheelEvent(QWheelEvent* event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    TQnComboBox::wheelEvent(event);
}
