/*
 * Binds one column of a data source's current query row to a control. It follows whichever query
 * the source holds and turns the query's row, reset, close, value and state signals into
 * valueChanged and editingChanged. It reads the column only while the query is open and has that
 * column, and writes it only while the query is also editing. Line-edit controls get a two-way
 * binding: the column's text is pushed into the edit, the edit's changes are written back, and
 * keys are screened.
 */
#include "gui/data/QnDataLink.h"

#include "gui/data/QnDataSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

QnDataLink::QnDataLink(QObject* parent) : QObject(parent) {}

// The link re-wires on dataSetChanged so a replaced query is picked up. reconnect runs even for a
// null source, which drops the old query's connections and still signals the controls.
void QnDataLink::setDataSource(TQnDataSource* source)
{
    if (m_source == source)
        return;
    if (m_sourceConnection)
        disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &TQnDataSource::dataSetChanged, this, &QnDataLink::reconnect);
    reconnect();
}

void QnDataLink::setDataField(const QString& field)
{
    m_field = field;
    emit valueChanged();
}

TQnQuery* QnDataLink::query() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

bool QnDataLink::active() const
{
    TQnQuery* q = query();
    return q && q->isOpen() && q->hasColumn(m_field);
}

bool QnDataLink::editing() const
{
    TQnQuery* q = query();
    return q && q->isEditing();
}

QVariant QnDataLink::value() const
{
    return active() ? query()->value(m_field) : QVariant();
}

QString QnDataLink::text() const
{
    return active() ? query()->text(m_field) : QString();
}

bool QnDataLink::write(const QVariant& value)
{
    if (!active() || !editing())
        return false;
    return query()->setValue(m_field, value);
}

FieldKind QnDataLink::valueKind() const
{
    TQnQuery* q = query();
    const TFieldsData* f = q ? q->fieldData(m_field) : nullptr;
    return f ? f->valueKind : FieldKind::Text;
}

// Only numeric columns are screened. Digits must be ASCII, so non-ASCII digits are refused, while
// sign, point, comma and the exponent letters pass.
bool QnDataLink::acceptsChar(QChar c) const
{
    if (valueKind() != FieldKind::Number)
        return true;
    return (c.isDigit() && c.unicode() < 128) || c == u'-' || c == u'+' || c == u'.' || c == u',' || c == u'e' ||
           c == u'E';
}

// Each reconnect drops the previous query's connections first, so no signal arrives twice.
// m_wasEditing lets the state handler emit editingChanged only on a real change, though a
// reconnect itself always emits both signals once.
void QnDataLink::reconnect()
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    TQnQuery* q = query();
    if (q) {
        auto changed = [this] { emit valueChanged(); };
        m_connections << connect(q, &TQnQuery::currentRowChanged, this, changed);
        m_connections << connect(q, &TQnQuery::modelReset, this, changed);
        m_connections << connect(q, &TQnQuery::closed, this, changed);
        m_connections << connect(q, &TQnQuery::fieldValueChanged, this, [this](const QString& column) {
            // An empty column name means every column changed.
            if (column.isEmpty() || column.compare(m_field, Qt::CaseInsensitive) == 0)
                emit valueChanged();
        });
        m_connections << connect(q, &TQnQuery::stateChanged, this, [this] {
            const bool now = editing();
            emit valueChanged();
            if (now != m_wasEditing) {
                m_wasEditing = now;
                emit editingChanged();
            }
        });
    }
    m_wasEditing = editing();
    emit valueChanged();
    emit editingChanged();
}

// The textChanged handler skips text set by showInLineEdit (m_showing is on then) and read-only
// edits, so showing a row never writes it back.
void QnDataLink::bindLineEdit(QLineEdit* edit)
{
    m_edit = edit;
    connect(this, &QnDataLink::valueChanged, edit, [this] { showInLineEdit(); });
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showing && !m_edit->isReadOnly())
            write(text);
    });
}

// Nothing happens when the text already matches, which keeps the cursor in place while typing; an
// unfocused edit is moved to position 0 so the start of a long value shows.
void QnDataLink::showInLineEdit()
{
    const QString t = text();
    if (!m_edit || t == m_edit->text())
        return;
    m_showing = true;
    m_edit->setText(t);
    m_showing = false;
    if (!m_edit->hasFocus())
        m_edit->setCursorPosition(0);
}

bool QnDataLink::lineEditKey(QKeyEvent* event)
{
    if (!m_edit || m_edit->isReadOnly())
        return false;
    // Escape while editing writes back the value remembered by lineEditFocused and shows it
    // selected.
    if (event->key() == Qt::Key_Escape && editing()) {
        write(m_entryValue);
        showInLineEdit();
        m_edit->selectAll();
        event->accept();
        return true;
    }
    const QString typed = event->text();
    // Only single printable characters typed without Ctrl or Alt are screened, so shortcuts and
    // control keys still reach the edit.
    if (typed.size() == 1 && typed.at(0).unicode() >= 32 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !acceptsChar(typed.at(0))) {
        QApplication::beep();
        event->accept();
        return true;
    }
    return false;
}
