/*
 * Lookup controls that show a text for each key, read from SQL by readList(). The combo box and
 * the list box both keep the key in item data, select the item whose key equals the link's text,
 * and write the key back when the user picks an item. The m_showing flag marks programmatic
 * selection so that it is not written back. While read-only, both controls block navigation keys
 * and typed text; the list box also blocks clicks, but only while its link is active.
 */
#include "gui/data/QnDBLookup.h"

#include "gui/widgets/QnEdit.h"

#include "core/db/FunLib.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSqlRecord>

namespace QnLookup {
bool readList(const QString& sql, QList<QPair<QString, QString>>* out)
{
    out->clear();
    auto q = OpenSql(sql);
    // A failed query returns false and leaves the list empty.
    if (!q)
        return false;
    // A single-column result uses its value as both key and text; otherwise column 0 is the key
    // and column 1 the text. A row ("01", "North") gives the key "01" with the shown text "North".
    const bool two = q->record().count() > 1;
    while (q->next())
        out->append({q->value(0).toString(), two ? q->value(1).toString() : q->value(0).toString()});
    return true;
}
} // namespace QnLookup

namespace {
bool isMoveKey(int key)
{
    // Space counts as a move key too, because it can change the selection.
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
           key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Space;
}
} // namespace

TQnDBLookupComboBox::TQnDBLookupComboBox(QWidget* parent) : QComboBox(parent), InputControl(this), DataAware(this)
{
    // Only values from the list can be chosen.
    setEditable(false);
    connect(m_link, &QnDataLink::valueChanged, this, &TQnDBLookupComboBox::showValue);
    // activated fires only on a user choice, and the guards skip programmatic selection, read-only
    // state and an invalid index.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_showing && !isReadOnly() && index >= 0)
            m_link->write(itemData(index).toString());
    });
}

bool TQnDBLookupComboBox::loadList(const QString& sql)
{
    QList<QPair<QString, QString>> items;
    const bool ok = QnLookup::readList(sql, &items);
    // The list is replaced even when the query fails, so a failed load empties it.
    setListItems(items);
    return ok;
}

void TQnDBLookupComboBox::setListItems(const QList<QPair<QString, QString>>& keyAndText)
{
    // Clearing changes the current index, so m_showing stays set until showValue() selects the
    // stored key again.
    m_showing = true;
    clear();
    for (const auto& [key, text] : keyAndText)
        addItem(text, key);
    m_showing = false;
    showValue();
}

QString TQnDBLookupComboBox::currentKey() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()).toString() : QString();
}

void TQnDBLookupComboBox::showValue()
{
    m_showing = true;
    // An unknown key gives findData -1, which leaves no item selected.
    setCurrentIndex(findData(m_link->text()));
    m_showing = false;
}

void TQnDBLookupComboBox::showPopup()
{
    if (!isReadOnly())
        QComboBox::showPopup();
}

void TQnDBLookupComboBox::applyDataState(const DataState& state)
{
    if (state.outOfTabOrder())
        return;
    // Display-only and always-usable tags keep the box usable; any other tag is read-only only
    // while browsing.
    const bool alwaysUsable = state.tag == WindowTag::DisplayOnly || state.tag == WindowTag::AlwaysUsable;
    setControlReadOnly(!alwaysUsable && state.browsing);
    setColors(state.color, state.focusColor);
}

void TQnDBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    // While read-only, printable keys are blocked too, so typing a letter cannot select an item.
    if (isReadOnly() && (isMoveKey(event->key()) || !event->text().isEmpty())) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TQnDBLookupComboBox::wheelEvent(QWheelEvent* event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TQnDBLookupComboBox::focusInEvent(QFocusEvent* event)
{
    // The text input method is entered only when fieldEntered() reports true.
    if (fieldEntered(event)) {
        QnInput::enterText(this, &m_imeName);
    }
    QComboBox::focusInEvent(event);
}

void TQnDBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    fieldLeft(event);
    QComboBox::focusOutEvent(event);
}

TQnDBLookupListBox::TQnDBLookupListBox(QWidget* parent) : QListWidget(parent), InputControl(this), DataAware(this)
{
    connect(m_link, &QnDataLink::valueChanged, this, &TQnDBLookupListBox::showValue);
    // currentRowChanged also fires on programmatic changes, which the m_showing guard skips.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing && !isReadOnly() && row >= 0)
            m_link->write(item(row)->data(Qt::UserRole).toString());
    });
}

bool TQnDBLookupListBox::loadList(const QString& sql)
{
    QList<QPair<QString, QString>> items;
    const bool ok = QnLookup::readList(sql, &items);
    setListItems(items);
    return ok;
}

void TQnDBLookupListBox::setListItems(const QList<QPair<QString, QString>>& keyAndText)
{
    m_showing = true;
    clear();
    for (const auto& [key, text] : keyAndText) {
        auto* it = new QListWidgetItem(text, this);
        it->setData(Qt::UserRole, key);
    }
    m_showing = false;
    showValue();
}

QString TQnDBLookupListBox::currentKey() const
{
    return currentItem() ? currentItem()->data(Qt::UserRole).toString() : QString();
}

void TQnDBLookupListBox::showValue()
{
    m_showing = true;
    const QString key = m_link->text();
    int found = -1;
    // The scan stops at the first match, so with duplicate keys the earliest item wins.
    for (int i = 0; i < count() && found < 0; ++i)
        if (item(i)->data(Qt::UserRole).toString() == key)
            found = i;
    // Row -1 clears the selection when the key is not in the list.
    setCurrentRow(found);
    m_showing = false;
}

void TQnDBLookupListBox::applyDataState(const DataState& state)
{
    if (state.outOfTabOrder())
        return;
    const bool alwaysUsable = state.tag == WindowTag::DisplayOnly || state.tag == WindowTag::AlwaysUsable;
    // In detail mode a display-only tag forces read-only, unlike the combo box, where that tag
    // always stays usable.
    if (state.detailMode && state.tag == WindowTag::DisplayOnly)
        setControlReadOnly(true);
    else
        setControlReadOnly(!alwaysUsable && state.browsing);
    setColors(state.color, state.focusColor);
}

void TQnDBLookupListBox::mousePressEvent(QMouseEvent* event)
{
    // A read-only box with an active link takes focus on a click but keeps its selection.
    if (isReadOnly() && m_link->active()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void TQnDBLookupListBox::keyPressEvent(QKeyEvent* event)
{
    // Keys are blocked only while the link is active; without one, a read-only box still moves.
    if (isReadOnly() && m_link->active() && (isMoveKey(event->key()) || !event->text().isEmpty())) {
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TQnDBLookupListBox::focusInEvent(QFocusEvent* event)
{
    fieldEntered(event);
    QListWidget::focusInEvent(event);
}

void TQnDBLookupListBox::focusOutEvent(QFocusEvent* event)
{
    // The input method is captured only when fieldLeft() reports true.
    if (fieldLeft(event)) {
        QnInput::captureInputMethod();
    }
    QListWidget::focusOutEvent(event);
}
