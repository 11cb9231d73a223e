/*
 * Serves as the writing half of TQnQuery, reading and changing the query's private buffers,
 * descriptors and switches. readColumns learns each table column's kind, text width and integer
 * flag, and save and remove refuse to run until it has filled that list. startRecord resets the
 * per-record state and, when editing, remembers the check values. fillDefaults and renumber put
 * defaults and generated numbers into the edit buffer, and validate and runChecks then test that
 * buffer. save and remove compose INSERT, UPDATE and DELETE statements inside a Transaction,
 * finding the row by its key columns or its rowid.
 */
#include "core/query/RecordWriter.h"

#include "core/common/Gbk.h"
#include "core/common/MessageSink.h"
#include "core/common/Numbers.h"
#include "core/db/Database.h"
#include "core/db/EngineError.h"
#include "core/db/FunLib.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/Numbering.h"
#include "core/query/QnQuery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A null value of any type becomes the default QVariant, so the text conversion that follows sees
// one plain form of null.
QVariant cleaned(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

// Chooses the literal form from the column kind: a number goes through Sql::numberOrNull, a date
// through Sql::quoteDate, and anything else is quoted as text.
QString literal(FieldKind kind, const QString& value)
{
    if (kind == FieldKind::Number)
        return Sql::numberOrNull(value);
    if (kind == FieldKind::Date)
        return Sql::quoteDate(value);
    return Sql::quote(value);
}

// One set for the whole process, holding "folder|table|column|prefix" strings. Each entry marks a
// generated-key scope whose stored MAX has already been passed to KeyGenerator::observe.
QSet<QString>& observedKeys()
{
    static QSet<QString> s;
    return s;
}

} // namespace

RecordWriter::RecordWriter(TQnQuery& query) : m_query(query) {}

// SQL's "= NULL" never matches, so a NULL literal becomes "IS NULL". For example, column USE_ID of
// kind Text with value A1 gives "USE_ID = " followed by the quoted A1.
QString RecordWriter::condition(const QString& column, FieldKind kind, const QString& value)
{
    const QString lit = literal(kind, value);
    if (lit == QLatin1String("NULL"))
        return column + QStringLiteral(" IS NULL");
    return column + QStringLiteral(" = ") + lit;
}

// ---------------------------------------------------------------- the table

void RecordWriter::readColumns()
{
    m_columns.clear();
    const QString table = m_query.cleanTable();
    if (table.isEmpty())
        return;
    QSqlQuery q(Database::db());
    if (!q.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        return;
    while (q.next()) {
        Column c;
        c.name = q.value(1).toString();
        const QString declared = q.value(2).toString().toUpper();
        // The Schema description wins over the declared type. Only a text column keeps a width,
        // and only the Integer kind gets the range check in validate.
        if (const Schema::Column* s = Schema::column(table, c.name)) {
            switch (s->kind) {
            case Schema::ColumnKind::Date:
                c.kind = 'D';
                break;
            case Schema::ColumnKind::Number:
            case Schema::ColumnKind::Integer:
                c.kind = 'N';
                break;
            case Schema::ColumnKind::Blob:
                c.kind = 'B';
                break;
            case Schema::ColumnKind::Text:
                c.kind = 'T';
                break;
            }
            c.width = s->kind == Schema::ColumnKind::Text ? s->width : 0;
            c.integer = s->kind == Schema::ColumnKind::Integer;
        } else if (declared.contains(QLatin1String("INT")) || declared.contains(QLatin1String("REAL")) ||
                   declared.contains(QLatin1String("NUM")) || declared.contains(QLatin1String("FLOA")) ||
                   declared.contains(QLatin1String("DOUB"))) {
            // Follows SQLite's type-affinity words. Any of INT, REAL, NUM, FLOA or DOUB makes a
            // number column, but only INT marks it as integer.
            c.kind = 'N';
            c.integer = declared.contains(QLatin1String("INT"));
        } else if (declared.contains(QLatin1String("BLOB"))) {
            c.kind = 'B';
        } else {
            // A column with any other declared type is treated as a date only when the grid
            // descriptor says Date; otherwise it is text.
            const TFieldsData* f = m_query.fieldData(c.name);
            c.kind = f && f->valueKind == FieldKind::Date ? 'D' : 'T';
        }
        m_columns.append(c);
    }
}

const RecordWriter::Column* RecordWriter::column(const QString& name) const
{
    for (const Column& c : m_columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// ---------------------------------------------------------------- defaults and numbers

void RecordWriter::startRecord(bool editing)
{
    // Answers given to "ask" checks apply to one record only, so they are forgotten here.
    m_accepted.clear();
    if (!editing)
        return;
    // runCheck compares against these remembered texts, so an edited record whose checked values
    // stay unchanged skips its duplicate checks.
    for (TCheckData& check : m_query.m_checks)
        for (TCheckFieldsData& cf : check.conditions)
            cf.oldValue = m_query.text(cf.queryColumn);
}

bool RecordWriter::fillDefaults()
{
    // Descriptors run in their order and stop at the first failure. Columns filled before that
    // failure keep their new values.
    for (const TInsertData& d : m_query.m_inserts) {
        if (!fillOne(d)) {
            ShowError(QStringLiteral("数据插入错误"));
            return false;
        }
    }
    return true;
}

bool RecordWriter::fillOne(const TInsertData& d)
{
    // A name Sql::identifier rejects, or a column this query lacks, counts as success with nothing
    // filled.
    const QString column = Sql::identifier(d.fieldName);
    if (column.isEmpty() || !m_query.hasColumn(column))
        return true; // nothing to fill in this query
    const QString kind = d.kind.toUpper();
    if (kind == QLatin1String("A")) {
        if (d.value.isEmpty()) {
            ShowWarning(d.caption + QStringLiteral("字段需插入的值是空的"));
            return false;
        }
        return m_query.setValue(column, d.value);
    }
    // The flag is true only for the exact text "是".
    if (kind == QLatin1String("L"))
        return m_query.setValue(column, d.value == QStringLiteral("是"));
    if (kind == QLatin1String("B")) {
        // Copies from the source query's current record: value names the source column, and an
        // empty value means the same column.
        const QString from = d.value.isEmpty() ? column : d.value;
        if (!d.source || !d.source->isOpen() || !d.source->hasColumn(from)) {
            ShowWarning(d.caption + QStringLiteral("字段需插入的值是空的"));
            return false;
        }
        return m_query.setValue(column, d.source->value(from));
    }
    // A kind that is neither A, L, B nor a generated kind is passed over as success.
    if (!Numbering::isGenerated(kind))
        return true;
    const QString table = m_query.cleanTable();
    if (table.isEmpty()) {
        ShowWarning(m_query.objectName() + QStringLiteral("必须有一个表名"));
        return false;
    }
    if (kind == QLatin1String("T")) {
        // Keys must stay ahead of the rows already in the table (made by an earlier run).
        const QString seen =
            Database::folder() + QLatin1Char('|') + table + QLatin1Char('|') + column + QLatin1Char('|') + d.prefix;
        // The MAX query runs only the first time for each database folder, table, column and
        // prefix. After that, KeyGenerator alone hands out the keys.
        if (!observedKeys().contains(seen)) {
            QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table);
            if (!d.prefix.isEmpty())
                sql += QStringLiteral(" WHERE ") + Sql::prefixCondition(column, d.prefix);
            KeyGenerator::observe(LookupText(sql));
            observedKeys().insert(seen);
        }
        return m_query.setValue(column, KeyGenerator::next(d.prefix));
    }
    if (kind == QLatin1String("D") && m_query.today().isEmpty()) {
        ShowWarning(QStringLiteral("没有Day值"));
        return false;
    }
    // The period comes from Numbering for the kind, built from the year-month and today stamps,
    // and it appears in both the MAX statement and the new value.
    const QString period = Numbering::period(kind, m_query.yearMonth(), m_query.today());
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(Numbering::maxStatement(table, column, d.prefix, period, d.width, d.condition))) {
        ShowWarning(TQnQuery::databaseError());
        return false;
    }
    // highest is the greatest existing value in the numbering scope, or empty when the statement
    // returns no row.
    const QString highest = q.next() ? m_query.textOf(cleaned(q.value(0))) : QString();
    // Numbering::nextCounter works from that highest value, the configured digit width and the
    // period's length. An empty result refuses the record.
    const QString counter = Numbering::nextCounter(highest, d.width, int(period.size()));
    if (counter.isEmpty()) {
        ShowWarning(d.caption + QStringLiteral("字段需插入的值是空的"));
        return false;
    }
    // The stored value is prefix, then period, then counter. For example, prefix "R", period "P"
    // and counter "0007" give "RP0007".
    return m_query.setValue(column, d.prefix + period + counter);
}

// Refills every generated descriptor bound to the column. Returns false when none applies, or when
// one fails, so runCheck then makes no second attempt.
bool RecordWriter::renumber(const QString& column)
{
    bool any = false;
    for (const TInsertData& d : m_query.m_inserts) {
        if (d.fieldName.compare(column, Qt::CaseInsensitive) != 0 || !Numbering::isGenerated(d.kind.toUpper()))
            continue;
        if (!fillOne(d))
            return false;
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------- checks

bool RecordWriter::validate()
{
    TQnQuery& query = m_query;
    // The descriptor tests (required, number and date) are skipped in silent mode. The table-level
    // tests further down still run.
    if (!query.m_silent) {
        for (const TFieldsData& f : query.m_fields) {
            const int c = query.columnIndex(f.fieldName);
            if (c < 0)
                continue;
            const QString name = query.m_columns.at(c);
            const QString t = query.text(f.fieldName).trimmed();
            // A required column that is empty in the record still passes when its bound window
            // control shows text, as read through the installed reader.
            if (f.required && t.isEmpty() && (!query.m_controlText || query.m_controlText(name).trimmed().isEmpty())) {
                query.fail(f.caption + QStringLiteral("必须有一个值"), name);
                return false;
            }
            if (t.isEmpty())
                continue;
            if (f.valueKind == FieldKind::Number && !isNumber(t)) {
                query.fail(f.caption + QStringLiteral("是错误的数据"), name);
                return false;
            }
            if (f.valueKind == FieldKind::Date) {
                const QDate d = Sql::parseDate(t);
                if (!d.isValid()) {
                    query.fail(f.caption + QStringLiteral("是错误的数据"), name);
                    return false;
                }
                // A valid date is rewritten in ISO form, so the buffer holds one format whatever
                // the user typed.
                query.setValue(name, Sql::isoDate(d));
            }
        }
    }
    // What the table cannot hold is refused even in silent mode: writing it would lose the value.
    for (const Column& tc : m_columns) {
        // Only columns that exist both in the table and in the query are tested, and the values
        // come from the edit buffer.
        const int c = query.columnIndex(tc.name);
        if (c < 0)
            continue;
        const QString name = query.m_columns.at(c);
        const QVariant v = query.cell(query.m_buffer, c);
        const QString t = query.textOf(v);
        const TFieldsData* f = query.fieldData(tc.name);
        const QString caption = f && !f->caption.isEmpty() ? f->caption : tc.name;
        if (tc.kind == 'D' && !t.trimmed().isEmpty()) {
            const QDate d = Sql::parseDate(t);
            if (!d.isValid()) {
                query.fail(caption + QStringLiteral("是错误的数据"), name);
                return false;
            }
            // The value is written back only when its ISO form differs from the stored text.
            if (Sql::isoDate(d) != t)
                query.setValue(name, Sql::isoDate(d));
        } else if (tc.kind == 'N' && !t.trimmed().isEmpty() && v.typeId() == QMetaType::QString && !isNumber(t)) {
            // Only string values are tested here; a value that already holds a numeric type
            // passes.
            query.fail(caption + QStringLiteral("是错误的数据"), name);
            return false;
        } else if (tc.kind == 'T' && tc.width > 0 && Gbk::byteLength(t) > tc.width) {
            // Text length is counted in bytes of the GBK encoding rather than in characters, and
            // compared with the width from Schema.
            query.fail(engineConditionMessage(EngineCondition::ValueTooLarge), name);
            return false;
        }
        // SQLite would keep a number past the range as a real (1e+40), which then breaks the numbering.
        if (tc.integer && !t.trimmed().isEmpty() && isNumber(t)) {
            // The test is written as a negated range, so a NaN fails it as well as a value outside
            // the limits.
            const double n = ParseNumber(t);
            if (!(n >= double(Schema::IntegerMin) && n <= double(Schema::IntegerMax))) {
                query.fail(engineConditionMessage(EngineCondition::ValueTooLarge), name);
                return false;
            }
        }
    }
    return true;
}

bool RecordWriter::runCheck(TCheckData& check)
{
    TQnQuery& query = m_query;
    // A check whose checkedColumn this query lacks passes without running.
    if (!query.hasColumn(check.checkedColumn))
        return true;
    QString sql;
    bool failure = false;
    // At most two attempts are made; the second comes only after renumbering the checked column on
    // a new record.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QStringList conds;
        bool changed = false;
        // Only the first 11 conditions take part.
        for (const TCheckFieldsData& cf : check.conditions.mid(0, 11)) {
            const QString current = cf.queryColumn.isEmpty() ? QString() : query.text(cf.queryColumn);
            // A non-empty fixedValue replaces the query's value in the condition. The query's own
            // value is still what gets compared with oldValue.
            const QString v = cf.fixedValue.isEmpty() ? current : cf.fixedValue;
            // With skipWhenEmpty set, any empty value makes the whole check pass.
            if (v.trimmed().isEmpty() && check.skipWhenEmpty)
                return true;
            if (!cf.queryColumn.isEmpty() && current != cf.oldValue)
                changed = true;
            const QString col = Sql::identifier(cf.tableColumn);
            if (col.isEmpty()) {
                query.fail(TQnQuery::databaseError());
                return false;
            }
            conds << condition(col, cf.kind, v);
        }
        // An edited record whose compared values did not change would only find its own row, so
        // its duplicate check passes. Lookup checks still run.
        if (query.m_state == TQnQuery::Edit && !check.lookup && !changed)
            return true;
        // The statement is head, then the conditions joined by " and ", then tail. For example,
        // the head "SELECT USE_ID FROM SYS_USER_TABLE WHERE " with USE_ID = 'A1' and the tail "
        // AND ARCHIVE_TYPE_ID = '001'".
        sql = check.head + conds.join(QStringLiteral(" and ")) + check.tail;
        QSqlQuery q(Database::db());
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            ShowWarning(TQnQuery::databaseError());
            return false;
        }
        const bool found = q.next();
        if (check.lookup && found) {
            // A lookup that finds a row copies each listed column that exists both in the result
            // and in the query.
            const QSqlRecord rec = q.record();
            for (const QString& name : check.copyColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString n = name.trimmed();
                const int at = rec.indexOf(n);
                if (at >= 0 && query.hasColumn(n))
                    query.setValue(n, q.value(at));
            }
        }
        // A duplicate check fails when it finds a row; a lookup check fails when it finds none.
        failure = check.lookup ? !found : found;
        if (!failure)
            return true;
        // A generated number that clashes (someone took it meanwhile) is drawn again. Only for a new record:
        // an edited record keeps the number its user typed.
        if (attempt == 0 && query.m_state == TQnQuery::Insert && !check.noRenumber && renumber(check.checkedColumn))
            continue;
        // A failure that renumbering cannot resolve leaves sql holding the last statement run.
        break;
    }
    if (check.ask) {
        // Acceptance is keyed by the statement text, so the same question with the same values is
        // asked once per record.
        if (m_accepted.contains(sql))
            return true;
        if (AskYesNo(check.message)) {
            m_accepted.insert(sql);
            return true;
        }
        // When the user declines, the checked column's control gets focus and saving is refused.
        query.FocusColumn(check.checkedColumn);
        return false;
    }
    query.fail(check.message, check.checkedColumn);
    return false;
}

bool RecordWriter::runChecks()
{
    // Silent mode skips every check. Otherwise the checks run in order and stop at the first
    // refusal.
    if (m_query.m_silent)
        return true;
    for (TCheckData& check : m_query.m_checks)
        if (!runCheck(check))
            return false;
    return true;
}

// ---------------------------------------------------------------- statements

QString RecordWriter::sqlValue(const QString& name, const QVariant& v) const
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // The kind comes from the table column if known, otherwise from the grid descriptor, and
    // otherwise it is text.
    char kind = 'T';
    if (const Column* tc = column(name))
        kind = tc->kind;
    else if (const TFieldsData* f = m_query.fieldData(name))
        kind = f->valueKind == FieldKind::Number ? 'N' : f->valueKind == FieldKind::Date ? 'D' : 'T';
    switch (kind) {
    case 'D':
        return Sql::quoteDate(m_query.textOf(v));
    case 'N':
        // A boolean in a number column is written as 1 or 0, which is how the L defaults reach the
        // table.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return Sql::numberOrNull(m_query.textOf(v));
    case 'B':
        // A blob literal is hex digits only; nothing of the value can reach the statement's syntax.
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return Sql::quote(m_query.textOf(v));
    }
}

QString RecordWriter::keyCondition(const Row& row) const
{
    // When keyColumns() is empty, every non-blob table column the query holds becomes part of the
    // key. Blob columns are left out of the comparison.
    QStringList cols = m_query.keyColumns();
    if (cols.isEmpty()) // no key: the row is the one holding every remembered value
        for (const Column& tc : m_columns)
            if (tc.kind != 'B' && m_query.hasColumn(tc.name))
                cols << tc.name;
    QStringList parts;
    for (const QString& name : cols) {
        const QString col = Sql::identifier(name);
        const int c = m_query.columnIndex(col);
        if (col.isEmpty() || c < 0)
            continue;
        const QString lit = sqlValue(col, m_query.cell(row, c));
        // For example, key columns USE_ID = A1 and NAME null give "USE_ID = 'A1' AND NAME IS
        // NULL".
        parts << (lit == QLatin1String("NULL") ? col + QStringLiteral(" IS NULL") : col + QStringLiteral(" = ") + lit);
    }
    return parts.join(QStringLiteral(" AND "));
}

bool RecordWriter::save(qint64* savedRowId)
{
    TQnQuery& query = m_query;
    const QString table = query.cleanTable();
    // Both a table name and a column list from readColumns are needed before anything is written.
    if (table.isEmpty() || m_columns.isEmpty()) {
        ShowWarning(QStringLiteral("数据保存过程发生错误"));
        return false;
    }
    // The helper maps an engine error to its specific message, falling back to the generic save
    // error, and always returns false.
    auto engineFailure = [&query](const QSqlError& e) {
        const EngineErrorInfo info = classifyEngineError(e);
        query.fail(info.condition == EngineCondition::Other ? QStringLiteral("数据保存过程发生错误")
                                                            : engineConditionMessage(info.condition));
        return false;
    };
    Transaction tx;
    if (!tx.isActive()) {
        ShowWarning(QStringLiteral("数据保存过程发生错误"));
        return false;
    }
    const Row& buffer = query.m_buffer;
    const Row& old = query.m_old;
    const bool adding = query.m_state == TQnQuery::Insert;
    const bool declaredKey = !query.keyColumns().isEmpty();
    // Column 0 of a Row holds the rowid, or null for a row that is not in the table.
    const qint64 oldId = !adding && !old.isEmpty() ? old.at(0).toLongLong() : 0;
    // Without a declared key the row id names an edited row; a new row is then only appended.
    QString key;
    // With declared keys, a new record is looked up by its own key and an edited one by its values
    // from the start of editing. Without them, an edited row is found by rowid when known, else by
    // all its remembered values. A new row then gets no lookup.
    if (declaredKey)
        key = keyCondition(adding ? buffer : old);
    else if (!adding)
        key =
            query.m_hasRowId && oldId > 0 ? QStringLiteral("rowid = ") + Sql::number(double(oldId)) : keyCondition(old);
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!key.isEmpty()) {
        if (!q.exec(QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" WHERE ") + key))
            return engineFailure(q.lastError());
    }
    const bool found = !key.isEmpty() && q.next();
    qint64 rowId = found ? q.value(0).toLongLong() : 0;
    // Releases the lookup's result before the same QSqlQuery runs the write.
    q.finish();
    // An edited row that can no longer be found was deleted elsewhere.
    if (!adding && !found) {
        query.fail(QStringLiteral("该记录已被其它用户删除或在其它窗口被删除"));
        return false;
    }
    if (adding && found) {
        // A new record never overwrites another one that happens to hold its key.
        query.fail(engineConditionMessage(EngineCondition::KeyViolation));
        return false;
    }
    // Only non-null buffer columns are inserted, so the others take the table's defaults. With
    // none at all, the statement is DEFAULT VALUES.
    if (adding) {
        QStringList cols, vals;
        for (const Column& tc : m_columns) {
            const int c = query.columnIndex(tc.name);
            if (c < 0 || query.cell(buffer, c).isNull())
                continue;
            cols << tc.name;
            vals << sqlValue(tc.name, query.cell(buffer, c));
        }
        const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(table, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')));
        if (!q.exec(sql))
            return engineFailure(q.lastError());
        // The new rowid comes from lastInsertId, and the key lookup below supplies it when that
        // value is not positive.
        rowId = q.lastInsertId().toLongLong();
        // The new row must be found again by its key; when it is not, the key's index is damaged.
        if (declaredKey) {
            if (!q.exec(QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" WHERE ") +
                        keyCondition(buffer)))
                return engineFailure(q.lastError());
            if (!q.next()) {
                query.fail(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
                return false;
            }
            if (rowId <= 0)
                rowId = q.value(0).toLongLong();
            q.finish();
        }
    } else {
        // Only columns whose null-ness, text or value type changed are set. For example, the
        // integer 1 against the text "1" counts as a change.
        QStringList sets;
        for (const Column& tc : m_columns) {
            const int c = query.columnIndex(tc.name);
            if (c < 0)
                continue;
            const QVariant now = query.cell(buffer, c), before = query.cell(old, c);
            if (now.isNull() == before.isNull() && query.textOf(now) == query.textOf(before) &&
                now.typeId() == before.typeId())
                continue;
            sets << tc.name + QStringLiteral(" = ") + sqlValue(tc.name, now);
        }
        // The UPDATE targets the rowid found by the key lookup. When no column changed, nothing
        // runs, but the transaction still commits.
        if (!sets.isEmpty() && !q.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3")
                                           .arg(table, sets.join(QLatin1Char(',')), Sql::number(double(rowId)))))
            return engineFailure(q.lastError());
    }
    // savedRowId is written only after a successful commit.
    if (!tx.commit()) {
        ShowWarning(QStringLiteral("数据保存过程发生错误"));
        return false;
    }
    *savedRowId = rowId;
    return true;
}

bool RecordWriter::remove(const Row& values)
{
    const QString table = m_query.cleanTable();
    if (table.isEmpty() || m_columns.isEmpty()) {
        ShowWarning(QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    // The key is built from the values passed in, which for a browsed row are its current values.
    const QString key = keyCondition(values);
    Transaction tx;
    if (!tx.isActive()) {
        ShowWarning(QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    // The hook runs inside the same transaction as the delete. Returning false abandons the delete
    // before any DELETE is issued.
    if (m_query.m_beforeDelete && !m_query.m_beforeDelete())
        return false;
    QSqlQuery q(Database::db());
    // Without declared keys, a known rowid names the row, so other rows holding identical values
    // stay. Otherwise the key condition is used, and an empty condition refuses the delete instead
    // of clearing the table.
    const qint64 rowId = values.at(0).toLongLong();
    // Without a declared key the row id names the row: rows that hold the same values stay.
    const QString where = m_query.m_hasRowId && rowId > 0 && m_query.keyColumns().isEmpty()
                              ? QStringLiteral("rowid = ") + Sql::number(double(rowId))
                              : key;
    if (where.isEmpty() || !q.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where)) {
        const EngineErrorInfo info = classifyEngineError(q.lastError());
        // Only "referenced by a detail" and "table locked" get their own message; every other
        // error gets the generic delete message.
        ShowWarning(info.condition == EngineCondition::ReferencedByDetail ||
                            info.condition == EngineCondition::TableLocked
                        ? engineConditionMessage(info.condition)
                        : QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    if (!tx.commit()) {
        ShowWarning(QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    return true;
}
