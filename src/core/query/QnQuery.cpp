/*
 * A Qt table model over an SQL statement on Database::db(). It reads rows lazily, edits one record
 * at a time, and keeps footers and a master–detail pair in step. Each row holds the statement's
 * rowid (or null) followed by the result's columns. Most rows come from a RowCache that calls
 * fetchRows() in windows; the record being edited comes from the edit buffer. Saved or appended
 * rows are pinned in memory at fixed positions and left out of the statement by rowid. OpenQuery()
 * follows setSql() or setTableName(), and edits started by AppendRecord() or EditRecord() end in
 * SaveRecord(), CancelRecord() or DeleteRecord().
 */
#include "core/query/QnQuery.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/common/Numbers.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/db/SqlStatement.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// This is the alias of the leading column that every internal statement adds: the table's rowid
// when the statement reads one table, otherwise NULL. Row element 0 holds it, so result column c
// is element c + 1.
const QString RowIdColumn = QStringLiteral("QN_ROWID_");

QVariant cleaned(const QVariant& v)
{
    // A null of any type becomes an invalid QVariant, so nulls read from the driver and nulls set
    // by the program compare and test alike.
    return v.isNull() ? QVariant() : v;
}

} // namespace

TQnQuery::TQnQuery(QObject* parent)
    : QAbstractTableModel(parent), m_writer(std::make_unique<RecordWriter>(*this)), m_cache(256, 16)
{
    // The cache calls back into fetchRows() for each segment it lacks. setDeferredCount() replaces
    // the cache, so it must set this callback again.
    m_cache.setFetch([this](int offset, int limit, QList<Row>* rows) { return fetchRows(offset, limit, rows); });
}

TQnQuery::~TQnQuery() = default;

// ---------------------------------------------------------------- statement and table

void TQnQuery::setSql(const QString& sql)
{
    // Any change closes an open query; the new statement is read only at the next OpenQuery().
    if (sql == m_sql)
        return;
    if (m_state != Closed)
        CloseQuery();
    m_sql = sql;
}

void TQnQuery::setTableName(const QString& name)
{
    if (name == m_tableName)
        return;
    m_tableName = name;
    // The statement goes through setSql(), so naming another table also closes an open query.
    setSql(QStringLiteral("SELECT  *  FROM  ") + cleanTable());
}

QString TQnQuery::cleanTable() const
{
    // A trailing ".DB" is dropped whatever its case, so "STOCK.db" names the table STOCK.
    QString t = m_tableName.trimmed();
    if (t.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        t.chop(3);
    return Sql::identifier(t);
}

QStringList TQnQuery::keyColumns() const
{
    // An explicit key list wins. Otherwise the schema's primary key is used, then its first unique
    // constraint; an unknown table, or one with neither, gives an empty list.
    if (!m_keyColumns.isEmpty())
        return m_keyColumns;
    if (const Schema::Table* t = Schema::table(cleanTable())) {
        if (!t->primaryKey.isEmpty())
            return t->primaryKey;
        if (!t->uniques.isEmpty())
            return t->uniques.first();
    }
    return {};
}

QString TQnQuery::yearMonth() const
{
    if (!m_yearMonth.isEmpty())
        return m_yearMonth;
    // The query's own login date is used when set, else the program's. A date that cannot be
    // parsed falls back to today, so the result always has the yyyyMM form.
    const QString login = m_loginDate.isEmpty() ? AppContext::instance().LoginDate : m_loginDate;
    QDate d = Sql::parseDate(login);
    if (!d.isValid())
        d = Clock::today();
    return d.toString(QStringLiteral("yyyyMM"));
}

void TQnQuery::stampFromContext()
{
    const AppContext& ctx = AppContext::instance();
    m_loginDate = ctx.LoginDate;
    // The stored month is cleared first; otherwise yearMonth() would return the old value instead
    // of deriving it from the new login date.
    m_yearMonth.clear();
    m_yearMonth = yearMonth();
    m_today = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    m_colorOnFocus = ctx.WindowFocusColor;
    m_sqlType = ctx.SqlType;
}

QString TQnQuery::today() const
{
    return m_today.isEmpty() ? Clock::today().toString(QStringLiteral("yyyyMMdd")) : m_today;
}

// ---------------------------------------------------------------- descriptors

void TQnQuery::SetFieldsData(const TFieldsDataArray& fields)
{
    m_fields = fields;
    // Descriptors are matched to the columns again and the sums dropped, since the summed columns
    // may have changed. Views are told only while the query is open.
    mapFields();
    m_sumsValid = false;
    if (m_state != Closed && !m_columns.isEmpty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        emit footersChanged();
    }
}

void TQnQuery::SetCheckData(const TCheckDataArray& checks)
{
    m_checks = checks;
}

void TQnQuery::SetInsertData(const TInsertDataArray& inserts)
{
    m_inserts = inserts;
}

void TQnQuery::SetEditData(const TEditDataArray& edits)
{
    m_edits = edits;
}

const TFieldsData* TQnQuery::fieldAt(int column) const
{
    // m_fieldOf maps each result column to its descriptor's index in m_fields, or -1 when there is
    // none. Both lookups check bounds, so an unmapped or out-of-range column gives null.
    const int d = column >= 0 && column < m_fieldOf.size() ? m_fieldOf.at(column) : -1;
    return d >= 0 && d < m_fields.size() ? &m_fields.at(d) : nullptr;
}

void TQnQuery::mapFields()
{
    m_fieldOf.clear();
    for (const QString& name : m_columns) {
        int found = -1;
        // Names match regardless of case and the first descriptor wins, so a later descriptor with
        // the same name is never used.
        for (int i = 0; i < m_fields.size() && found < 0; ++i)
            if (m_fields.at(i).fieldName.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        m_fieldOf << found;
    }
}

const TFieldsData* TQnQuery::fieldData(const QString& column) const
{
    // This searches the descriptors by name directly rather than through m_fieldOf, so it also
    // finds descriptors of columns the result does not hold.
    for (const TFieldsData& f : m_fields)
        if (f.fieldName.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

void TQnQuery::setSilent(bool on)
{
    if (m_silent == on)
        return;
    m_silent = on;
    emit silentChanged(on);
}

void TQnQuery::setMaster(TQnQuery* master, const QList<LinkData>& links, const QString& head, const QString& tail)
{
    // The old master forgets this list only if it still points here. A master holds a single
    // detail, so giving it a second detail replaces the first.
    if (m_master && m_master->m_detail == this)
        m_master->m_detail = nullptr;
    m_master = master;
    // Only the first 11 links are kept.
    m_links = links.mid(0, 11);
    m_linkHead = head;
    m_linkTail = tail;
    if (master)
        master->m_detail = this;
}

// ---------------------------------------------------------------- reading

bool TQnQuery::detectRowId()
{
    QString sql = m_sql.trimmed();
    // Trailing semicolons are stripped because the statement is embedded in others below; "SELECT
    // a FROM t;;" becomes "SELECT a FROM t".
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    // The statement is wrapped in others: a closing line comment must not swallow what follows it.
    if (sql.contains(QLatin1String("--")))
        sql += QLatin1Char('\n');
    const SqlStatement statement(sql);
    const QString table = statement.singleTable();
    const QString target = cleanTable();
    // Row ids are used only when the statement reads a single table that is the table this query
    // names (or no table is named). Joins and other tables are wrapped with a NULL id instead.
    m_hasRowId = !table.isEmpty() && (target.isEmpty() || table.compare(target, Qt::CaseInsensitive) == 0);
    if (m_hasRowId) {
        const int selectEnd = statement.selectEnd();
        // The id column is inserted where the select list begins, so the statement keeps its own
        // FROM, WHERE and ORDER BY.
        m_select =
            sql.left(selectEnd) + QStringLiteral(" rowid AS ") + RowIdColumn + QLatin1Char(',') + sql.mid(selectEnd);
    } else {
        m_select =
            QStringLiteral("SELECT NULL AS ") + RowIdColumn + QStringLiteral(", * FROM (") + sql + QStringLiteral(")");
    }
    // m_plainSelect is the same statement without ORDER BY. It serves counts, sums and lookups by
    // id, where order does not matter and sorting would only cost time.
    m_plainSelect = m_hasRowId ? SqlStatement(m_select).withoutOrderBy()
                               : QStringLiteral("SELECT NULL AS ") + RowIdColumn + QStringLiteral(", * FROM (") +
                                     statement.withoutOrderBy() + QStringLiteral(")");
    return m_hasRowId;
}

QString TQnQuery::exclusion() const
{
    // Pinned rows with a positive id, and rows deleted from a local list, are left out of the
    // statement because the model shows or hides them itself. New and local rows have ids of zero
    // or below and are not listed. Without row ids, no row is left out.
    QStringList ids;
    for (const Pinned& p : m_pinned)
        if (p.rowId > 0)
            ids << Sql::number(double(p.rowId));
    for (qint64 id : m_dropped)
        ids << Sql::number(double(id));
    if (ids.isEmpty() || !m_hasRowId)
        return {};
    return QStringLiteral(" WHERE ") + RowIdColumn + QStringLiteral(" NOT IN (") + ids.join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString TQnQuery::baseSql() const
{
    // Wrapping m_select lets the WHERE clause refer to the alias QN_ROWID_.
    return QStringLiteral("SELECT * FROM (") + m_select + QLatin1Char(')') + exclusion();
}

bool TQnQuery::fetchRows(int offset, int limit, QList<Row>* rows)
{
    if (StatementWatch::engineBusy())
        return false; // drawn again once the running statement is done
    // offset counts only the statement's rows after the exclusion; pinned rows are not among them.
    const QString window = QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
    // The id plus every result column.
    const int n = int(m_columns.size()) + 1;
    auto readRow = [n](QSqlQuery& q) {
        Row r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r.append(cleaned(q.value(i)));
        return r;
    };
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // Without row ids, the window is read directly and sorted along with the whole result.
    if (!m_hasRowId) {
        if (!q.exec(baseSql() + window))
            return false;
        while (q.next())
            rows->append(readRow(q));
        return true;
    }
    // Sort only the row ids (the index often covers them), then read the window's rows by id: a window deep
    // in a large sorted result does not drag every row before it through the sorter.
    if (!q.exec(QStringLiteral("SELECT ") + RowIdColumn + QStringLiteral(" FROM (") + m_select + QLatin1Char(')') +
                exclusion() + window))
        return false;
    QList<qint64> ids;
    QStringList idTexts;
    while (q.next()) {
        ids << q.value(0).toLongLong();
        idTexts << Sql::number(double(ids.last()));
    }
    if (ids.isEmpty())
        return true;
    // The second statement needs neither ORDER BY nor the exclusion, because the ids already carry
    // both. byId then puts the rows back in the ids' order.
    if (!q.exec(QStringLiteral("SELECT * FROM (") + m_plainSelect + QStringLiteral(") WHERE ") + RowIdColumn +
                QStringLiteral(" IN (") + idTexts.join(QLatin1Char(',')) + QLatin1Char(')')))
        return false;
    QHash<qint64, Row> byId;
    while (q.next()) {
        Row r = readRow(q);
        byId.insert(r.at(0).toLongLong(), std::move(r));
    }
    for (qint64 id : ids) {
        auto it = byId.find(id);
        if (it == byId.end())
            return false; // changed under us: read again later
        rows->append(*it);
    }
    return true;
}

bool TQnQuery::countRows()
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // The count leaves out the excluded rows; recordCount() adds the pinned ones back.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM (") + m_plainSelect + QLatin1Char(')') + exclusion()) || !q.next())
        return false;
    m_baseCount = q.value(0).toInt();
    return true;
}

bool TQnQuery::computeBaseSums() const
{
    // Returning while the engine is busy leaves m_sumsValid as it was, so footerValue() tries
    // again later.
    if (StatementWatch::engineBusy())
        return false;
    m_baseSums.clear();
    QStringList names;
    // Each "@Sum" descriptor names its footer field or, when that is empty, its own field. The
    // name is upper-cased, kept once, and kept only when the result has that column.
    for (const TFieldsData& f : m_fields) {
        if (f.footerKind != QLatin1String("@Sum"))
            continue;
        const QString name = (f.footerField.isEmpty() ? f.fieldName : f.footerField).toUpper();
        if (columnIndex(name) >= 0 && !names.contains(name))
            names << name;
    }
    // Sums are marked valid before the statement runs, so a query with nothing to sum, or a closed
    // one, is not asked again.
    m_sumsValid = true;
    if (names.isEmpty() || m_state == Closed)
        return true;
    QStringList totals;
    // TOTAL() gives 0.0 for no rows or only nulls, where SUM() would give NULL, so each sum reads
    // as a number.
    for (const QString& n : names)
        totals << QStringLiteral("TOTAL(") + n + QLatin1Char(')');
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + totals.join(QLatin1Char(',')) + QStringLiteral(" FROM (") + m_plainSelect +
                QLatin1Char(')') + exclusion()) ||
        !q.next())
        return false;
    for (int i = 0; i < names.size(); ++i)
        m_baseSums.insert(names.at(i), q.value(i).toDouble());
    return true;
}

int TQnQuery::pinnedIndex(int row) const
{
    // m_pinned is kept sorted by position, so a binary search tells whether row is a pinned one.
    auto it =
        std::lower_bound(m_pinned.cbegin(), m_pinned.cend(), row, [](const Pinned& p, int r) { return p.pos < r; });
    if (it != m_pinned.cend() && it->pos == row)
        return int(it - m_pinned.cbegin());
    return -1;
}

int TQnQuery::baseOffset(int row) const
{
    // The pinned rows before row are subtracted: with rows pinned at 2 and 5, list row 7 is row 5
    // of the statement's result.
    auto it =
        std::lower_bound(m_pinned.cbegin(), m_pinned.cend(), row, [](const Pinned& p, int r) { return p.pos < r; });
    return row - int(it - m_pinned.cbegin());
}

const TQnQuery::Row* TQnQuery::rowAt(int row) const
{
    // The edit buffer comes first, so the row being edited shows its unsaved values. A pinned row
    // comes next; any other row is read through the cache at its offset in the statement's result.
    if (m_state == Closed || row < 0 || row >= recordCount())
        return nullptr;
    if (isEditing() && row == m_current)
        return &m_buffer;
    const int p = pinnedIndex(row);
    if (p >= 0)
        return &m_pinned.at(p).values;
    return m_cache.row(baseOffset(row));
}

TQnQuery::Row TQnQuery::readRowById(qint64 rowId)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // The result is empty when there are no row ids, when the statement fails, or when the row no
    // longer meets the statement's condition.
    if (!m_hasRowId ||
        !q.exec(QStringLiteral("SELECT * FROM (") + m_plainSelect + QStringLiteral(") WHERE ") + RowIdColumn +
                QStringLiteral(" = ") + Sql::number(double(rowId))) ||
        !q.next())
        return {};
    Row r;
    for (int i = 0; i <= m_columns.size(); ++i)
        r.append(cleaned(q.value(i)));
    return r;
}

TQnQuery::Row TQnQuery::emptyRow() const
{
    // Every element is null: the id slot plus one per column.
    return Row(m_columns.size() + 1);
}

QVariant TQnQuery::cell(const Row& r, int column) const
{
    // The index skips the id slot; a row shorter than the columns gives null.
    return column + 1 < r.size() ? r.at(column + 1) : QVariant();
}

QString TQnQuery::formatNumber(double value)
{
    return Sql::decimal(value, 8);
}

QString TQnQuery::textOf(const QVariant& v) const
{
    if (v.isNull())
        return {};
    // Doubles and floats go through formatNumber(), and booleans become "1" or "0". This way texts
    // compare alike in locate(), link conditions and sums.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

int TQnQuery::columnIndex(const QString& column) const
{
    // m_columnIndex is keyed by upper-cased names, so lookups ignore case; an unknown column gives
    // -1.
    return m_columnIndex.value(column.toUpper(), -1);
}

int TQnQuery::recordCount() const
{
    // The statement's rows (as counted so far) plus the pinned rows; 0 while closed.
    return m_state == Closed ? 0 : m_baseCount + int(m_pinned.size());
}

// ---------------------------------------------------------------- life cycle

void TQnQuery::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

bool TQnQuery::OpenQuery()
{
    // The detail is closed first, even when this query is already open. detailReopen() opens it
    // again once a current row is known.
    if (m_detail)
        m_detail->CloseQuery();
    if (m_state != Closed)
        return true;
    emit aboutToOpen();
    detectRowId();
    QSqlRecord record;
    {
        QSqlQuery q(Database::db());
        q.setForwardOnly(true);
        // LIMIT 0 reads only the column names, without stepping through any rows.
        bool ok = q.exec(QStringLiteral("SELECT * FROM (") + m_select + QStringLiteral(") LIMIT 0"));
        if (!ok && m_hasRowId) { // e.g. a view without rowid: read it as a plain result
            m_hasRowId = false;
            // The fallback wraps the statement as written, with a NULL id, like any statement that
            // does not read one table.
            m_select = QStringLiteral("SELECT NULL AS ") + RowIdColumn + QStringLiteral(", * FROM (") + m_sql +
                       QStringLiteral(")");
            m_plainSelect = QStringLiteral("SELECT NULL AS ") + RowIdColumn + QStringLiteral(", * FROM (") +
                            SqlStatement(m_sql).withoutOrderBy() + QStringLiteral(")");
            ok = q.exec(QStringLiteral("SELECT * FROM (") + m_select + QStringLiteral(") LIMIT 0"));
        }
        if (!ok) {
            if (!StatementWatch::stopped()) // the user stopped it: not an error
                ShowWarning(databaseError());
            return false;
        }
        record = q.record();
    }
    beginResetModel();
    m_columns.clear();
    m_columnIndex.clear();
    // Field 0 is the added id column, so result columns start at 1 and are stored from index 0.
    for (int i = 1; i < record.count(); ++i) {
        m_columns << record.fieldName(i);
        m_columnIndex.insert(record.fieldName(i).toUpper(), i - 1);
    }
    mapFields();
    m_pinned.clear();
    m_dropped.clear();
    m_cache.clear();
    m_sumsValid = false;
    m_baseCount = 0;
    m_state = Browse; // counted below through the model
    // A deferred count reads only the first segment and counts the rest in the background;
    // otherwise the whole count runs now.
    const bool counted = m_deferCount ? openFirstRows() : countRows();
    if (!counted) {
        // A failed count undoes the open: the reset ends with no columns and the query stays
        // closed.
        m_state = Closed;
        m_columns.clear();
        m_columnIndex.clear();
        m_cache.clear();
        endResetModel();
        if (!StatementWatch::stopped())
            ShowWarning(databaseError());
        return false;
    }
    // The first row becomes current when there is one, else -1.
    m_current = m_baseCount > 0 ? 0 : -1;
    endResetModel();
    m_writer->readColumns();
    // stateChanged is emitted by hand because m_state was set directly, not through setState().
    emit stateChanged(Browse);
    emit opened();
    emit currentRowChanged(m_current, -1);
    emit footersChanged();
    // The detail opens on the first row's values.
    detailReopen();
    return true;
}

void TQnQuery::CloseQuery()
{
    // The detail is closed even when this query is already closed.
    if (m_detail)
        m_detail->CloseQuery();
    if (m_state == Closed)
        return;
    beginResetModel();
    resetState();
    endResetModel();
    emit stateChanged(Closed);
    emit closed();
}

void TQnQuery::resetState()
{
    m_counting = false;
    // A new generation makes any count slice already queued on the timer return without effect.
    ++m_countGeneration;
    m_countCursor.reset();
    m_state = Closed;
    m_columns.clear();
    m_columnIndex.clear();
    m_fieldOf.clear();
    m_writer->clear();
    m_pinned.clear();
    m_dropped.clear();
    m_cache.clear();
    m_baseCount = 0;
    m_current = -1;
    m_buffer.clear();
    m_old.clear();
    m_sumsValid = false;
    m_baseSums.clear();
}

bool TQnQuery::refresh()
{
    // Refused during an edit, which reopening would throw away.
    if (isEditing())
        return false;
    const int keep = m_current;
    CloseQuery();
    if (!OpenQuery())
        return false;
    // After a deferred open only the first rows are known, so the count is finished to make the
    // old position reachable.
    if (keep >= recordCount())
        finishCount();
    // Row 0 is already current after opening. A higher row is restored, clamped to the last row,
    // so row 40 of a list now 30 rows long becomes row 29.
    if (keep > 0)
        setCurrentRow(qMin(keep, recordCount() - 1));
    return true;
}

bool TQnQuery::setCurrentRow(int row)
{
    // This works only while browsing and only for an existing row. Moving to the current row
    // changes nothing and does not reload the detail.
    if (m_state != Browse || row < 0 || row >= recordCount())
        return false;
    if (row == m_current)
        return true;
    if (m_detail && m_detail->isEditing())
        return false; // the detail's record is saved or cancelled first
    const int previous = m_current;
    m_current = row;
    emit currentRowChanged(row, previous);
    detailReopen();
    return true;
}

void TQnQuery::detailReopen()
{
    TQnQuery* d = m_detail;
    // A detail without a link statement is left as it is.
    if (!d || d->m_linkHead.isEmpty())
        return;
    QStringList conds;
    // With no current master row, "1 = 0" opens the detail empty.
    if (m_state == Closed || m_current < 0) {
        conds << QStringLiteral("1 = 0");
    } else {
        for (const LinkData& l : d->m_links) {
            const QString col = Sql::identifier(l.detailColumn);
            if (col.isEmpty())
                continue;
            // Each link compares the detail column with the master's current text, in the form
            // RecordWriter::condition() builds for the link's kind. Links whose column name yields
            // no identifier are skipped.
            conds << RecordWriter::condition(col, l.kind, text(l.masterColumn));
        }
    }
    // When no link is usable, the detail shows every row of its statement.
    if (conds.isEmpty())
        conds << QStringLiteral("1 = 1");
    // Any "WHERE" in the head, in any case, makes the conditions join with AND. The tail, such as
    // an ORDER BY, follows the conditions.
    const bool hasWhere = d->m_linkHead.contains(QLatin1String("WHERE"), Qt::CaseInsensitive);
    const QString sql = d->m_linkHead + (hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
                        conds.join(QStringLiteral(" and ")) + d->m_linkTail;
    d->CloseQuery();
    // m_sql is set directly rather than through setSql(), because the detail is already closed. It
    // opens only while this query is open.
    d->m_sql = sql;
    if (m_state != Closed)
        d->OpenQuery();
}

// ---------------------------------------------------------------- fields

QVariant TQnQuery::value(const QString& column) const
{
    const int c = columnIndex(column);
    const Row* r = rowAt(m_current);
    return c < 0 || !r ? QVariant() : cell(*r, c);
}

QString TQnQuery::text(const QString& column) const
{
    return textOf(value(column));
}

bool TQnQuery::setValue(const QString& column, const QVariant& v)
{
    const int c = columnIndex(column);
    // Values change only while editing; they go to the buffer and reach the table at SaveRecord().
    if (!isEditing() || c < 0)
        return false;
    const QVariant nv = cleaned(v);
    // No change is made only when both the value and its nullness match, so a null and a non-null
    // value that compare equal still count as a change.
    if (m_buffer.at(c + 1) == nv && m_buffer.at(c + 1).isNull() == nv.isNull())
        return true;
    m_buffer[c + 1] = nv;
    emit dataChanged(index(m_current, c), index(m_current, c));
    // Views get the changed cell, and listeners get the column name as the result spells it.
    emit fieldValueChanged(m_columns.at(c));
    return true;
}

QVariant TQnQuery::valueAt(int row, const QString& column) const
{
    const int c = columnIndex(column);
    const Row* r = rowAt(row);
    return c < 0 || !r ? QVariant() : cell(*r, c);
}

QVariantMap TQnQuery::record() const
{
    QVariantMap out;
    // The current row's values keyed by the result's column names; while editing, these come from
    // the buffer.
    for (const QString& name : m_columns)
        out.insert(name, value(name));
    return out;
}

int TQnQuery::locate(const QString& column, const QVariant& wanted)
{
    const int c = columnIndex(column);
    if (m_state == Closed || c < 0)
        return -1;
    // The count is finished first, so that a row beyond the first segment of a deferred open can
    // be returned.
    finishCount();
    const QString target = textOf(cleaned(wanted));
    // Pinned rows are searched first, by text. The row being edited is skipped, because its pinned
    // values may differ from the buffer.
    for (const Pinned& p : m_pinned)
        if (!(isEditing() && p.pos == m_current) && textOf(cell(p.values, c)) == target)
            return p.pos;
    // The row's place among the result's rows, numbered in the result's own order.
    const QString col = Sql::identifier(m_columns.at(c));
    if (col.isEmpty())
        return -1;
    // sqlValue() writes the wanted value as an SQL literal. A null is matched with IS NULL,
    // because "= NULL" matches nothing.
    const QString lit = m_writer->sqlValue(col, cleaned(wanted));
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // row_number() numbers the rows in the order m_select gives them, after the exclusion, so the
    // number is the row's place in the statement's result.
    const QString numbered = QStringLiteral("SELECT ") + col +
                             QStringLiteral(" AS QN_KEY_, row_number() OVER () AS QN_N_ FROM (") + m_select +
                             QLatin1Char(')') + exclusion();
    if (!q.exec(QStringLiteral("SELECT QN_N_ FROM (") + numbered + QStringLiteral(") WHERE QN_KEY_ ") +
                (lit == QLatin1String("NULL") ? QStringLiteral("IS NULL") : QStringLiteral("= ") + lit) +
                QStringLiteral(" ORDER BY QN_N_ LIMIT 1")) ||
        !q.next())
        return -1;
    // Row numbers count from 1 and the model counts from 0. Each pinned row at or before the place
    // then pushes it down one. With rows pinned at 2 and 6, result row 4 becomes 5 after the row
    // at 2; the row at 6 then lies beyond it.
    int row = q.value(0).toInt() - 1;
    // From a place among the result's rows to a place in the list, which also holds the pinned rows.
    for (const Pinned& p : m_pinned)
        if (p.pos <= row)
            ++row;
    // A place beyond the list gives -1.
    return row < recordCount() ? row : -1;
}

QVariant TQnQuery::oldValue(const QString& column) const
{
    const int c = columnIndex(column);
    // m_old holds the record as it was when the edit began (all null for an appended one); outside
    // an edit there is no old value.
    return c < 0 || m_old.isEmpty() ? QVariant() : cell(m_old, c);
}

// ---------------------------------------------------------------- commands

QString TQnQuery::databaseError()
{
    return QStringLiteral("数据库操作过程发生错误");
}

void TQnQuery::fail(const QString& message, const QString& column)
{
    // While collecting, each distinct message is kept once for the caller to show together;
    // otherwise it is shown at once. The column is focused in both cases.
    if (m_collect) {
        if (!m_collected.contains(message))
            m_collected << message;
    } else {
        ShowWarning(message);
    }
    if (!column.isEmpty())
        FocusColumn(column);
}

void TQnQuery::FocusColumn(const QString& column)
{
    // A silent query asks for no change of focus.
    if (!m_silent)
        emit focusColumnRequested(column);
}

bool TQnQuery::AppendRecord()
{
    // Refused unless the query is browsing and the detail has no record in progress.
    if (m_state != Browse || (m_detail && m_detail->isEditing()))
        return false;
    // A detail list cannot add a row while its master list is empty.
    if (m_master && m_master->isEmpty()) {
        ShowWarning(QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录"));
        return false;
    }
    const int previous = m_current;
    const int pos = recordCount();
    // The new record is pinned at the end with id 0, so it is not yet in the table and is excluded
    // from no statement. Placing it at the end keeps m_pinned sorted by position.
    beginInsertRows(QModelIndex(), pos, pos);
    m_pinned.append(Pinned{pos, 0, emptyRow()});
    endInsertRows();
    m_buffer = emptyRow();
    m_old = emptyRow();
    m_writer->startRecord(false);
    m_current = pos;
    // Remembered for CancelRecord(), which returns to this row.
    m_beforeAppend = previous;
    setState(Insert);
    emit currentRowChanged(pos, previous);
    // A detail row belongs to the master's current row.
    if (m_master)
        for (const LinkData& l : m_links)
            if (text(l.detailColumn).isEmpty())
                setValue(l.detailColumn, m_master->value(l.masterColumn));
    // By this point, link columns that were empty have been filled from the master's current
    // record. The defaults are filled after them, and a failure undoes the append.
    if (!FillDefaults()) {
        ShowWarning(QStringLiteral("自动数据生成过程发生错误"));
        CancelRecord();
        return false;
    }
    detailReopen(); // a new master row has no details yet
    emit recordAppended();
    if (!m_silent && !m_activeControl.isEmpty())
        emit focusControlRequested(m_activeControl);
    return true;
}

bool TQnQuery::EditRecord()
{
    // Only while browsing with a current row.
    if (m_state != Browse || m_current < 0)
        return false;
    const Row* r = rowAt(m_current);
    if (!r)
        return false;
    // m_old keeps the stored record for oldValue() and DeleteRecord(), while the buffer takes the
    // edits.
    m_old = *r;
    m_buffer = *r;
    m_writer->startRecord(true);
    setState(Edit);
    // m_notEdit skips the preset edits for one edit only and is cleared here.
    if (m_notEdit) {
        m_notEdit = false;
    } else {
        // Otherwise each preset edit is applied through setValue(), so views and listeners see it
        // as if it had been typed.
        for (const TEditData& e : m_edits)
            setValue(e.fieldName, e.value);
    }
    emit editStarted();
    if (!m_silent && !m_activeControl.isEmpty())
        emit focusControlRequested(m_activeControl);
    return true;
}

bool TQnQuery::FillDefaults()
{
    return m_writer->fillDefaults();
}

bool TQnQuery::RenumberColumn(const QString& column)
{
    return m_writer->renumber(column);
}

bool TQnQuery::SaveRecord()
{
    if (!isEditing())
        return false;
    // Validation and the checks must both pass before anything is written.
    if (!m_writer->validate() || !m_writer->runChecks())
        return false;
    m_savedRowId = 0;
    // A local query keeps changes in memory only; otherwise the writer stores the record and
    // returns its row id.
    if (!m_local && !m_writer->save(&m_savedRowId))
        return false;
    const int row = m_current;
    const int p = pinnedIndex(row);
    Row values = m_buffer;
    m_state = Browse; // the views read the saved row from here on, not the edit buffer
    if (m_local && !m_hasRowId && p < 0) {
        // A result without row ids cannot hide the table's row behind a pinned one: the change stays in the
        // row's cached segment.
        m_cache.update(baseOffset(row), values);
        emit dataChanged(index(row, 0), index(row, qMax(0, int(m_columns.size()) - 1)));
    } else if (m_local) {
        // A local record keeps its id: the pinned row's, else the stored row's. A record with
        // neither, such as an appended one, gets the next negative serial (-1, -2, …), which
        // exclusion() never lists.
        qint64 id = p >= 0 ? m_pinned.at(p).rowId : (m_old.isEmpty() ? 0 : m_old.at(0).toLongLong());
        if (id == 0)
            id = --m_localSerial;
        values[0] = id;
        postRow(id, values);
    } else if (m_hasRowId) {
        // The saved row is read back from the table, so the list shows it as stored.
        Row stored = readRowById(m_savedRowId);
        if (stored.isEmpty()) { // no longer within the statement's condition: show what was saved
            stored = values;
            stored[0] = m_savedRowId;
        }
        postRow(m_savedRowId, stored);
    } else {
        // A result that is not one table row for row: read the rows again around the same position.
        beginResetModel();
        m_pinned.clear();
        m_cache.clear();
        countRows();
        m_sumsValid = false;
        // The position is kept, clamped to the new last row.
        m_current = qMin(row, recordCount() - 1);
        endResetModel();
    }
    m_buffer.clear();
    m_old.clear();
    emit stateChanged(Browse);
    // With the same row before and after, listeners simply reread the current record.
    emit currentRowChanged(m_current, m_current);
    // An empty column name tells listeners that any field may have changed.
    emit fieldValueChanged(QString());
    emit recordSaved();
    emit footersChanged();
    detailReopen();
    return true;
}

void TQnQuery::postRow(qint64 rowId, const Row& values)
{
    const int row = m_current;
    const int p = pinnedIndex(row);
    // A row that is already pinned just takes its new id and values.
    if (p >= 0) {
        m_pinned[p].rowId = rowId;
        m_pinned[p].values = values;
    } else {
        // A row of the table's result becomes a pinned row: it stays where the user saw it, and the
        // result's rows are read without it from now on.
        const Row* before = m_cache.row(baseOffset(row));
        // The cached values are the ones the base sums were computed with, so they are taken out
        // now; footerValue() adds pinned values separately.
        if (before)
            adjustSums(*before, -1);
        Pinned pin{row, rowId, values};
        auto it =
            std::lower_bound(m_pinned.begin(), m_pinned.end(), row, [](const Pinned& x, int r) { return x.pos < r; });
        // The row is inserted at its sorted place, so pinnedIndex() and baseOffset() keep working.
        m_pinned.insert(it, pin);
        // The base count drops by one because the row now counts among the pinned rows.
        if (rowId > 0 || m_hasRowId)
            --m_baseCount;
        // The cache is cleared because every later offset has shifted by one.
        m_cache.clear();
        if (m_counting) // the rows counted so far may hold the row now pinned
            startCount();
    }
    emit dataChanged(index(row, 0), index(row, qMax(0, int(m_columns.size()) - 1)));
}

void TQnQuery::adjustSums(const Row& values, int sign)
{
    // Without valid sums there is nothing to adjust; they are computed afresh when next needed.
    if (!m_sumsValid)
        return;
    for (auto it = m_baseSums.begin(); it != m_baseSums.end(); ++it) {
        // Values are summed through their text, the same way footerValue() sums pinned rows.
        const int c = columnIndex(it.key());
        if (c >= 0)
            it.value() += sign * ParseNumber(textOf(cell(values, c)));
    }
}

void TQnQuery::CancelRecord()
{
    // Outside an edit only the silent flag is reset; every call ends silent mode.
    if (!isEditing()) {
        setSilent(false);
        return;
    }
    const int row = m_current;
    if (m_state == Insert) {
        const int p = pinnedIndex(row);
        m_buffer.clear();
        m_state = Browse; // the row goes before anyone looks at it again
        if (p >= 0) {
            beginRemoveRows(QModelIndex(), row, row);
            m_pinned.removeAt(p);
            // Later pinned rows move up one to close the gap.
            for (Pinned& x : m_pinned)
                if (x.pos > row)
                    --x.pos;
            endRemoveRows();
        }
        // The row that was current before the append comes back, clamped; when rows remain but
        // none is chosen, the first row is used.
        m_current = qMin(m_beforeAppend, recordCount() - 1);
        if (m_current < 0 && recordCount() > 0)
            m_current = 0;
        // m_state is set back to Insert so that setState(Browse) sees a change and emits
        // stateChanged.
        m_state = Insert;
        setState(Browse);
        emit currentRowChanged(m_current, row);
        detailReopen();
    } else {
        m_buffer.clear();
        setState(Browse);
        // Views redraw the row from its stored values instead of the discarded buffer.
        if (!m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    }
    m_old.clear();
    emit fieldValueChanged(QString());
    emit recordCancelled();
    emit footersChanged();
    setSilent(false);
}

bool TQnQuery::DeleteRecord()
{
    if (m_state == Closed || m_current < 0 || recordCount() == 0)
        return false;
    // m_noDeleteConfirm skips the question for one delete only.
    const bool ask = !m_noDeleteConfirm;
    m_noDeleteConfirm = false;
    if (m_state == Insert) { // the record never reached the table
        if (ask && !AskYesNo(QStringLiteral("请确认是否删除")))
            return false;
        CancelRecord();
        return true;
    }
    if (ask && !AskYesNo(QStringLiteral("请确认是否删除")))
        return false;
    const int row = m_current;
    // While editing, the stored record (m_old) identifies the row, not the edited buffer.
    const Row values = m_state == Edit ? m_old : (rowAt(row) ? *rowAt(row) : Row());
    if (values.isEmpty())
        return false;
    const int p = pinnedIndex(row);
    // A local query deletes in memory only. Otherwise, if the writer refuses, everything stays as
    // it was.
    if (!m_local && !m_writer->remove(values))
        return false;
    const bool wasEditing = m_state == Edit;
    if (wasEditing) {
        m_buffer.clear();
        m_old.clear();
        m_state = Browse;
    }
    // Without row ids the deleted row cannot be excluded, so the list is read again around the
    // same position.
    if (!m_hasRowId && !m_local) {
        beginResetModel();
        m_pinned.clear();
        m_cache.clear();
        countRows();
        m_sumsValid = false;
        m_current = qMin(row, recordCount() - 1);
        endResetModel();
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        if (p >= 0) {
            m_pinned.removeAt(p);
        } else {
            // For a row of the statement's result, its values leave the sums and the base count
            // drops. A local deletion's id also goes into m_dropped, so exclusion() hides the row
            // the table still holds.
            adjustSums(values, -1);
            if (m_local && values.at(0).toLongLong() > 0)
                m_dropped.insert(values.at(0).toLongLong());
            --m_baseCount;
            m_cache.clear();
            // A running count may already include the deleted row, so it starts over.
            if (m_counting)
                startCount();
        }
        for (Pinned& x : m_pinned)
            if (x.pos > row)
                --x.pos;
        // The next row becomes current, or the new last row when the last was deleted; -1 when
        // none are left.
        m_current = qMin(row, recordCount() - 1);
        endRemoveRows();
    }
    if (wasEditing)
        emit stateChanged(Browse);
    emit currentRowChanged(m_current, row);
    emit fieldValueChanged(QString());
    emit recordDeleted();
    emit footersChanged();
    detailReopen();
    return true;
}

// ---------------------------------------------------------------- footers and presentation

QVariant TQnQuery::footerValue(const QString& column) const
{
    const TFieldsData* f = fieldData(column);
    if (!f || m_state == Closed)
        return {};
    if (m_counting && (f->footerKind == QLatin1String("@Count") || f->footerKind == QLatin1String("@Sum")))
        return {}; // arrives with the count
    // @Count includes the pinned rows.
    if (f->footerKind == QLatin1String("@Count"))
        return recordCount();
    // Any other non-empty kind is shown as its own text.
    if (f->footerKind != QLatin1String("@Sum"))
        return f->footerKind.isEmpty() ? QVariant() : QVariant(f->footerKind);
    if (!m_sumsValid)
        computeBaseSums();
    const QString name = (f->footerField.isEmpty() ? f->fieldName : f->footerField).toUpper();
    const int c = columnIndex(name);
    if (c < 0)
        return {};
    // Base sums cover only the statement's rows; the pinned rows are added from their stored
    // values.
    double sum = m_baseSums.value(name);
    for (const Pinned& p : m_pinned)
        sum += ParseNumber(textOf(cell(p.values, c)));
    return sum;
}

QString TQnQuery::footerText(const QString& column) const
{
    const QVariant v = footerValue(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return formatNumber(v.toDouble());
    return v.toString();
}

bool TQnQuery::columnVisible(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    // Without descriptors, or with a single column, every column shows. A column without a
    // descriptor is hidden. Width -1 always shows, -2 always hides, and any other width follows
    // the descriptor's visible flag.
    if (m_fields.isEmpty() || m_columns.size() < 2)
        return true;
    const TFieldsData* f = fieldAt(column);
    if (!f)
        return false;
    if (f->displayWidth == -1)
        return true;
    if (f->displayWidth == -2)
        return false;
    return f->visible;
}

int TQnQuery::columnDisplayWidth(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    const TFieldsData* f = fieldAt(column);
    if (!f)
        return 0;
    // Width -1 gives 0, like an unset width, and a positive width is used as it is. Otherwise
    // number columns get 13, dates 10 and texts 0.
    if (f->displayWidth == -1)
        return 0;
    if (f->displayWidth > 0)
        return f->displayWidth;
    if (f->valueKind == FieldKind::Number)
        return 13;
    if (f->valueKind == FieldKind::Date)
        return 10;
    return 0;
}

int TQnQuery::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int TQnQuery::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_state == Closed ? 0 : int(m_columns.size());
}

QVariant TQnQuery::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const TFieldsData* f = fieldAt(index.column());
    if (role == Qt::TextAlignmentRole) {
        // Number columns are right-aligned.
        if (f && f->valueKind == FieldKind::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != RawValueRole)
        return {};
    const Row* r = rowAt(index.row());
    if (!r)
        return {};
    const QVariant v = cell(*r, index.column());
    // The edit and raw roles get the stored value untouched.
    if (role != Qt::DisplayRole)
        return v;
    // A number column is formatted only when its value is not already text, so a number stored as
    // text shows as stored.
    if (f && f->valueKind == FieldKind::Number && !v.isNull() && v.typeId() != QMetaType::QString)
        return formatNumber(v.toDouble());
    return textOf(v);
}

bool TQnQuery::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the current row accepts edits, and only while editing, matching flags().
    if (role != Qt::EditRole || !index.isValid() || index.row() != m_current || !isEditing() ||
        index.column() >= m_columns.size())
        return false;
    return setValue(m_columns.at(index.column()), value);
}

QVariant TQnQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    const TFieldsData* f = fieldAt(section);
    // The descriptor's caption when set, else the column name.
    return f && !f->caption.isEmpty() ? f->caption : m_columns.at(section);
}

Qt::ItemFlags TQnQuery::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isEditing() && index.row() == m_current)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------- deferred count

void TQnQuery::setDeferredCount(bool on)
{
    if (m_deferCount == on)
        return;
    // Changing the mode closes an open query.
    if (m_state != Closed)
        CloseQuery();
    m_deferCount = on;
    // Small segments: the first rows of a search that matches few rows come as soon as the first 64 are found.
    m_cache = on ? RowCache(64, 64) : RowCache(256, 16);
    // The new cache has no fetch callback, so it is set again here.
    m_cache.setFetch([this](int offset, int limit, QList<Row>* rows) { return fetchRows(offset, limit, rows); });
}

bool TQnQuery::openFirstRows()
{
    // The first segment tells whether there is more: a short one is the whole result.
    m_baseCount = m_cache.segmentSize(); // lets the cache read the first segment
    // A null first row with no first segment means the read failed; with the segment present, the
    // result is simply empty.
    const RowCache::Row* first = m_cache.row(0);
    int n = 0;
    // Rows of the first segment are counted up to the first missing one, so a result of 10 rows
    // gives n = 10.
    if (first)
        while (n < m_cache.segmentSize() && m_cache.row(n))
            ++n;
    else if (!m_cache.hasSegment(0))
        return false; // the statement failed
    m_baseCount = n;
    // When n equals the segment size, more rows may follow, so the background count starts.
    // Otherwise n is final and no count runs.
    if (n == m_cache.segmentSize())
        startCount();
    return true;
}

void TQnQuery::startCount()
{
    m_counting = true;
    // A new generation cancels slices of an earlier count that are still queued.
    ++m_countGeneration;
    m_countRows = 0;
    m_countSums.clear();
    // The first slice covers 20000 row ids; scheduleCount() then adapts the span.
    m_countSpan = 20000;
    m_countCursor.reset();
    if (!m_hasRowId) {
        // A join or a view has no row ids to count in ranges: the whole count is tried at once, and when that
        // takes too long the rows are stepped through in slices.
        m_countNext = 0;
        m_countEnd = 0;
        // With a time budget, the whole count is tried once before any slicing.
        m_countDirect = m_countBudget > 0;
        if (!m_countDirect && !openCountCursor()) {
            m_counting = false;
            countRows();
            return;
        }
        scheduleCount();
        return;
    }
    const QString table = cleanTable();
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // The slices step through the table's row ids from the lowest to the highest. When even that
    // range cannot be read, the count runs at once.
    if (table.isEmpty() || !q.exec(QStringLiteral("SELECT MIN(rowid), MAX(rowid) FROM ") + table) || !q.next()) {
        m_counting = false;
        countRows(); // at once, the old way
        return;
    }
    m_countNext = q.value(0).toLongLong();
    m_countEnd = q.value(1).toLongLong();
    m_countDirect = m_countBudget > 0;
    scheduleCount();
}

void TQnQuery::scheduleCount()
{
    const int generation = m_countGeneration;
    // Each slice runs from the event loop. A slice queued for an older count, or after counting
    // has ended, does nothing.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_countGeneration || !m_counting)
            return;
        if (StatementWatch::engineBusy()) {
            scheduleCount(); // after the running statement
            return;
        }
        if (m_countDirect) {
            // Through an index the whole count often takes a few milliseconds; only when it does not is the
            // table counted in slices.
            m_countDirect = false;
            // The direct count runs under a StatementBudget of m_countBudget. When it does not
            // succeed, the counters restart from zero for slicing.
            StatementBudget budget(m_countBudget);
            if (countSlice(-1)) {
                completeCount();
                return;
            }
            m_countRows = 0;
            m_countSums.clear();
            if (!m_hasRowId && !openCountCursor()) {
                completeCount();
                return;
            }
            scheduleCount();
            return;
        }
        if (!m_hasRowId) {
            // A join or view is stepped through with the cursor for about 15 ms per slice.
            // Completion shows as m_countNext passing m_countEnd.
            if (!cursorSlice(15) || m_countNext > m_countEnd)
                completeCount();
            else
                scheduleCount();
            return;
        }
        QElapsedTimer t;
        t.start();
        if (!countSlice(m_countSpan)) {
            completeCount();
            return;
        }
        // About 15 ms a slice keeps the window answering while the count runs.
        const qint64 ms = qMax<qint64>(1, t.elapsed());
        // The next span aims at 15 ms, based on the last slice's rate, and stays between 1000 and
        // 2000000 ids. For example, 20000 ids in 30 ms give 10000, and in 2 ms give 150000.
        m_countSpan = qBound(qint64(1000), m_countSpan * 15 / ms, qint64(2000000));
        if (m_countNext > m_countEnd)
            completeCount();
        else
            scheduleCount();
    });
}

QStringList TQnQuery::summedColumns() const
{
    QStringList names;
    for (const TFieldsData& f : m_fields) {
        if (f.footerKind != QLatin1String("@Sum"))
            continue;
        const QString name = (f.footerField.isEmpty() ? f.fieldName : f.footerField).toUpper();
        // Like the summed names in computeBaseSums(), but only names that Sql::isIdentifier()
        // accepts, since they go into the counting statements as written.
        if (columnIndex(name) >= 0 && !names.contains(name) && Sql::isIdentifier(name))
            names << name;
    }
    return names;
}

bool TQnQuery::openCountCursor()
{
    // A constant plus each summed column, so value(i + 1) reads the i-th sum's column.
    QString columns = QStringLiteral("1");
    for (const QString& n : summedColumns())
        columns += QStringLiteral(", ") + n;
    m_countCursor = std::make_unique<QSqlQuery>(Database::db());
    m_countCursor->setForwardOnly(true);
    if (!m_countCursor->exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM (") + m_plainSelect +
                             QLatin1Char(')'))) {
        m_countCursor.reset();
        return false;
    }
    // Both are 0; cursorSlice() marks completion by setting m_countNext past m_countEnd.
    m_countNext = 0;
    m_countEnd = 0;
    return true;
}

bool TQnQuery::cursorSlice(int milliseconds)
{
    if (!m_countCursor)
        return false;
    const QStringList names = summedColumns();
    QElapsedTimer t;
    t.start();
    for (;;) {
        // At the end of the rows, an error leaves the count incomplete; otherwise the count is
        // complete.
        if (!m_countCursor->next()) {
            const bool failed = m_countCursor->lastError().isValid();
            m_countCursor.reset();
            if (failed)
                return false;
            m_countNext = m_countEnd + 1; // complete
            return true;
        }
        ++m_countRows;
        for (int i = 0; i < names.size(); ++i)
            m_countSums[names.at(i)] += m_countCursor->value(i + 1).toDouble();
        // The clock is read only every 256 rows; -1 milliseconds runs to the end.
        if (milliseconds >= 0 && (m_countRows & 255) == 0 && t.elapsed() >= milliseconds)
            return true;
    }
}

bool TQnQuery::countSlice(qint64 span)
{
    QStringList sums;
    const QStringList names = summedColumns();
    for (const QString& name : names)
        sums << QStringLiteral(", TOTAL(") + name + QLatin1Char(')');
    // span -1: everything at once.
    const qint64 last = span < 0 ? m_countEnd : m_countNext + span - 1;
    const QString range = span < 0 ? QStringLiteral("1 = 1")
                                   : RowIdColumn + QStringLiteral(" >= ") + QString::number(m_countNext) +
                                         QStringLiteral(" AND ") + RowIdColumn + QStringLiteral(" <= ") +
                                         QString::number(last);
    // The rows of the table's result only; the pinned ones are counted by the model.
    const QString excl = exclusion();
    // The range is joined to the exclusion's WHERE when there is one.
    const QString where = excl.isEmpty() ? QStringLiteral(" WHERE ") + range : excl + QStringLiteral(" AND ") + range;
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT COUNT(*)") + sums.join(QString()) + QStringLiteral(" FROM (") + m_plainSelect +
                QLatin1Char(')') + where) ||
        !q.next())
        return false;
    m_countRows += q.value(0).toLongLong();
    for (int i = 0; i < names.size(); ++i)
        m_countSums[names.at(i)] += q.value(i + 1).toDouble();
    m_countNext = last + 1;
    return true;
}

void TQnQuery::completeCount()
{
    if (!m_counting)
        return;
    m_counting = false;
    ++m_countGeneration;
    m_countCursor.reset();
    // A count that did not pass m_countEnd stopped on a failure.
    const bool complete = m_countNext > m_countEnd;
    if (!complete) {
        // A slice failed: count the old way, at once.
        countRows();
        // The sums are dropped so that footerValue() computes them afresh.
        m_sumsValid = false;
    } else {
        const int before = m_baseCount;
        // The total is capped below the int range, so adding the pinned rows cannot overflow.
        const int total = int(qMin<qint64>(m_countRows, std::numeric_limits<int>::max() - 1024));
        const int shown = recordCount();
        if (total > before) {
            // The difference is inserted at, or removed from, the end of the model, after the rows
            // shown so far.
            beginInsertRows(QModelIndex(), shown, shown + (total - before) - 1);
            m_baseCount = total;
            endInsertRows();
        } else if (total < before) {
            // Rows went while counting (another list's delete): the model shrinks at its end.
            beginRemoveRows(QModelIndex(), qMax(0, shown - (before - total)), shown - 1);
            m_baseCount = total;
            m_cache.clear();
            endRemoveRows();
            if (m_current >= recordCount())
                m_current = recordCount() - 1;
        }
        // The count's sums become the base sums, so the footers need no further statement.
        m_baseSums = m_countSums;
        m_sumsValid = true;
    }
    emit footersChanged();
    emit countingFinished();
}

void TQnQuery::finishCount()
{
    if (!m_counting)
        return;
    ++m_countGeneration; // no slice runs in between
    if (!m_hasRowId) {
        // A join or view steps its cursor to the end in one go.
        if (m_countCursor || openCountCursor())
            cursorSlice(-1);
        completeCount();
        return;
    }
    // Slices of at least 200000 ids run back to back. A failing slice stops the loop, and
    // completeCount() then falls back to a direct count.
    while (m_countNext <= m_countEnd)
        if (!countSlice(qMax<qint64>(m_countSpan, 200000)))
            break;
    completeCount();
}
