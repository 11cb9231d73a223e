/*
 * Implements the row-source interface: shared helpers that turn values into grid text, plus three
 * sources. SqlQueryRowSource wraps a scrollable QSqlQuery and counts its rows only when asked.
 * StatementRowSource reruns the list statement as a derived table with OFFSET, reading forward and
 * fetching only the announced fields, and starts a new read whenever it is sent to a row out of
 * order. MemoryRowSource indexes a list of rows. Field kinds come from the metatype the driver
 * reports for each column.
 */
#include "core/report/ReportRowSource.h"

#include "core/db/Database.h"
#include "core/db/Sql.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <cmath>

QString ReportRowSource::numberText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    // Other values use 15 significant digits. If that picks exponent form for a magnitude in
    // [1e-6, 1e15), fixed notation with the trailing zeros trimmed is used instead: 1.5e-5 gives
    // 1.5e-05, which is replaced by 0.000015.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')) && std::fabs(v) >= 1e-6 && std::fabs(v) < 1e15) {
        s = QString::number(v, 'f', 15);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString ReportRowSource::displayText(int field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    // Integer and Float values go through numberText when they convert to double, so 12.50 shows
    // as 12.5. A value that does not convert keeps its own string form.
    switch (fieldKind(field)) {
    case FieldKind::Integer:
    case FieldKind::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? numberText(d) : v.toString();
    }
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Blob:
        return QStringLiteral("(BLOB)");
    default:
        // Text, Date and any other kind fall back to QVariant's string form.
        return v.toString();
    }
}

int ReportRowSource::fieldIndex(const QString& name) const
{
    const int n = fieldCount();
    // When two field names differ only in case, the first one wins.
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ReportRowSource::isNumeric(int field) const
{
    const FieldKind k = fieldKind(field);
    return k == FieldKind::Integer || k == FieldKind::Float;
}

bool ReportRowSource::isNull(int field) const
{
    const QVariant v = value(field);
    // An empty string counts as null as well, so callers that test isNull treat blank text like a
    // missing value.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// ---------------------------------------------------------------------------------------------------------

SqlQueryRowSource::SqlQueryRowSource(QSqlQuery query) : m_query(std::move(query))
{
    // A query handed over before any row was fetched is moved onto its first record, like an
    // opened data set. A query that is already on a row stays where it is.
    readFields();
    if (m_query.at() < 0)
        m_query.first();
}

SqlQueryRowSource::SqlQueryRowSource(const QSqlDatabase& db, const QString& sql) : m_query(db)
{
    // The query is scrollable so that recordCount can jump to the last row and come back, and seek
    // can go backwards.
    m_query.setForwardOnly(false);
    // On failure the error text is kept and the query is not active, so isOpen() reports false.
    if (!m_query.exec(sql))
        m_error = m_query.lastError().text();
    readFields();
    m_query.first();
}

void SqlQueryRowSource::readFields()
{
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i) {
        m_names << rec.fieldName(i);
        FieldKind k = FieldKind::Text;
        // Unlisted types, strings among them, stay Text.
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            k = FieldKind::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            k = FieldKind::Float;
            break;
        case QMetaType::QByteArray:
            k = FieldKind::Blob;
            break;
        case QMetaType::Bool:
            k = FieldKind::Boolean;
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            k = FieldKind::Date;
            break;
        default:
            break;
        }
        m_kinds << k;
    }
}

bool SqlQueryRowSource::isOpen() const
{
    // A statement that ran but returned no result set is not counted as open.
    return m_query.isActive() && m_query.isSelect();
}

int SqlQueryRowSource::recordCount()
{
    if (!isOpen())
        return 0;
    // The count is computed once and cached in m_count. If the driver reports size(), that is
    // used; otherwise the query jumps to the last row and adds one to its 0-based position (last
    // at 41 gives 42). It then goes back to the row it stood on, or to before the first row.
    if (m_count < 0) {
        const int at = m_query.at();
        if (m_query.size() >= 0) {
            m_count = m_query.size();
        } else if (m_query.last()) {
            m_count = m_query.at() + 1;
        } else {
            m_count = 0;
        }
        m_query.seek(at >= 0 ? at : int(QSql::BeforeFirstRow));
    }
    return m_count;
}

int SqlQueryRowSource::position() const
{
    const int at = m_query.at();
    // Qt's negative positions before the first and after the last row both become -1.
    return at >= 0 ? at : -1;
}

bool SqlQueryRowSource::seek(int row)
{
    if (!isOpen() || row < 0)
        return false;
    return m_query.seek(row);
}

int SqlQueryRowSource::fieldCount() const
{
    return int(m_names.size());
}

QString SqlQueryRowSource::fieldName(int field) const
{
    return m_names.value(field);
}

ReportRowSource::FieldKind SqlQueryRowSource::fieldKind(int field) const
{
    return m_kinds.value(field, FieldKind::Text);
}

QVariant SqlQueryRowSource::value(int field) const
{
    // With no current record, a null value is returned without asking the query.
    if (m_query.at() < 0)
        return {};
    return m_query.value(field);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

ReportRowSource::FieldKind kindOf(const QSqlField& field)
{
    using K = ReportRowSource::FieldKind;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return K::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return K::Float;
    case QMetaType::QByteArray:
        return K::Blob;
    case QMetaType::Bool:
        return K::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return K::Date;
    default:
        return K::Text;
    }
}

} // namespace

StatementRowSource::StatementRowSource(const QString& sql, int start) : m_sql(sql), m_pos(start)
{
    open();
}

StatementRowSource::~StatementRowSource() = default;

// Learns the columns without fetching any rows by wrapping the statement in a derived table with
// LIMIT 0. Every field starts out as used, so value() works even if useFields is never called. A
// second call does nothing once the source is open.
bool StatementRowSource::open()
{
    if (m_open)
        return true;
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // m_sql must be a single SELECT that works as a subquery. If it fails, the source stays closed
    // and keeps the error text.
    if (!q.exec(QStringLiteral("SELECT * FROM (") + m_sql + QStringLiteral(") LIMIT 0"))) {
        m_error = q.lastError().text();
        return false;
    }
    const QSqlRecord rec = q.record();
    m_names.clear();
    m_kinds.clear();
    for (int i = 0; i < rec.count(); ++i) {
        m_names << rec.fieldName(i);
        m_kinds << kindOf(rec.field(i));
    }
    m_open = true;
    QList<int> all;
    for (int i = 0; i < m_names.size(); ++i)
        all << i;
    useFields(all);
    // Not counted here: a report that walks the list finds its end by reading to it.
    return true;
}

int StatementRowSource::recordCount()
{
    if (!m_open)
        return 0;
    // The count comes from a separate COUNT(*) over the same statement and is computed only once.
    // A failure records the error and counts 0. seek can also set m_count when a forward read runs
    // out.
    if (m_count < 0) {
        QSqlQuery q(Database::db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM (") + m_sql + QLatin1Char(')')) || !q.next()) {
            m_error = q.lastError().text();
            m_count = 0;
        } else {
            m_count = q.value(0).toInt();
        }
    }
    return m_count;
}

void StatementRowSource::useFields(const QList<int>& fields)
{
    // Fields are kept in column order whatever order they arrive in, and duplicates collapse: {3,
    // 0, 3} gives m_used [0, 3], with field 0 in slot 0 and field 3 in slot 1.
    m_used.clear();
    for (int i = 0; i < m_names.size(); ++i)
        if (fields.contains(i))
            m_used << i;
    m_slotOfField = QList<int>(m_names.size(), -1);
    for (int k = 0; k < m_used.size(); ++k)
        m_slotOfField[m_used[k]] = k;
    // A running read holds the old column set, so it is dropped and the next value() starts a
    // fresh read.
    m_query.reset();
    m_queryRow = -1;
}

bool StatementRowSource::readFrom(int row) const
{
    QStringList columns;
    for (int f : m_used) {
        const QString id = Sql::identifier(m_names[f]);
        if (id.isEmpty()) {
            columns.clear(); // a column that is no plain name: read them all
            break;
        }
        columns << id;
    }
    // If any used column has no plain name, or no field is used at all, every column is read.
    const bool all = columns.isEmpty();
    m_query = std::make_unique<QSqlQuery>(Database::db());
    m_query->setForwardOnly(true);
    ++m_reads;
    // One statement reads from row to the end of the list, forward only. For example, row 250
    // gives OFFSET 250, and the first next() lands on record 250.
    const QString sql = QStringLiteral("SELECT ") + (all ? QStringLiteral("*") : columns.join(QLatin1Char(','))) +
                        QStringLiteral(" FROM (") + m_sql + QStringLiteral(") LIMIT -1 OFFSET ") + QString::number(row);
    // An empty result at that offset means the row does not exist. The read is dropped so that no
    // cursor is left behind.
    if (!m_query->exec(sql) || !m_query->next()) {
        m_query.reset();
        m_queryRow = -1;
        return false;
    }
    if (all) {
        // The running read holds every column: map the fields to their own places.
        m_used.clear();
        for (int i = 0; i < m_names.size(); ++i) {
            m_used << i;
            // From here on, slots equal field numbers and m_used lists every field, until
            // useFields is called again.
            m_slotOfField[i] = i;
        }
    }
    m_queryRow = row;
    return true;
}

void StatementRowSource::enableControls()
{
    // With m_queryRow at -1, the next value() starts a fresh read.
    m_query.reset();
    m_queryRow = -1;
}

bool StatementRowSource::seek(int row)
{
    // A row past a known count is refused without touching the database.
    if (!m_open || row < 0 || (m_count >= 0 && row >= m_count))
        return false;
    if (m_count < 0) {
        // Not counted yet: the row is there when it can be read, and the read that runs out gives the count.
        if (m_query && m_queryRow == row - 1) {
            // Stepping to the next row reuses the running read. If that read has no more rows, the
            // count is now known: failing to reach row 100 sets m_count to 100.
            if (!m_query->next()) {
                m_query.reset();
                m_queryRow = -1;
                m_count = row;
                return false;
            }
            m_queryRow = row;
        } else if (!(m_query && m_queryRow == row) && !readFrom(row)) {
            return false;
        }
        m_pos = row;
        return true;
    }
    // With the count known, the row exists, so the position moves even when no read advances. A
    // following value() then reads from this row.
    m_pos = row;
    if (m_query && m_queryRow == row - 1) {
        if (m_query->next()) {
            m_queryRow = row;
        } else {
            m_query.reset();
            m_queryRow = -1;
        }
    }
    return true;
}

QVariant StatementRowSource::value(int field) const
{
    if (m_pos < 0 || field < 0 || field >= m_slotOfField.size())
        return {};
    // Reading happens only when a value is needed. Asking for a row the read does not stand on
    // starts a fresh read there, which is why the read members are mutable.
    if (m_queryRow != m_pos && !readFrom(m_pos))
        return {};
    const int slot = m_slotOfField[field];
    // A field that useFields did not announce has no slot and yields null.
    if (slot < 0)
        return {};
    return m_query->value(slot);
}

// ---------------------------------------------------------------------------------------------------------

MemoryRowSource::MemoryRowSource(QList<Field> fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)), m_pos(m_rows.isEmpty() ? -1 : 0)
{
}

bool MemoryRowSource::seek(int row)
{
    // A refused seek past the end of an open source sets the position to the row count, one past
    // the last row, so value() yields null. A negative row or a closed source keeps the old
    // position.
    if (!m_open || row < 0 || row >= m_rows.size()) {
        m_pos = m_open && row >= m_rows.size() ? int(m_rows.size()) : m_pos;
        return false;
    }
    m_pos = row;
    return true;
}

QVariant MemoryRowSource::value(int field) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows[m_pos].value(field);
}
