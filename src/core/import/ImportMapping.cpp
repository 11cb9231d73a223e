/*
 * Stores, loads and builds the list that pairs spreadsheet headings with table columns. read and
 * write move the whole list through a mapping table, with FIELD_ORDER keeping the user's order.
 * write deletes the old rows and inserts the new ones under one Transaction, so the stored list is
 * replaced as a whole. byCaptions and readFile build a list from sheet headings or from a
 * two-column mapping file. Both keep at most one pair per column and per heading: byCaptions drops
 * a repeat without a word, while readFile fails and names the row.
 */
#include "core/import/ImportMapping.h"

#include "core/db/Database.h"
#include "core/db/Sql.h"
#include "core/sheet/SheetReader.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ImportMapping {

namespace {

// A mapping file longer than this is not a mapping: there are only 25 columns to fill.
constexpr int MaxFileRows = 200;

} // namespace

std::optional<Pairs> read(const QString& table, const QStringList& columns, QString* error)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT TABLE_FIELD_NAME, EXCEL_FIELD_NAME FROM ") + Sql::identifier(table) +
                QStringLiteral(" ORDER BY FIELD_ORDER"))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    Pairs out;
    while (q.next()) {
        // Column names are trimmed and upper-cased before the case-sensitive contains check, so
        // columns must hold upper-case names for a pair to be kept; a row with an empty heading is
        // dropped.
        Pair p{q.value(0).toString().trimmed().toUpper(), q.value(1).toString().trimmed()};
        if (columns.contains(p.column) && !p.heading.isEmpty())
            out << p;
    }
    return out;
}

bool write(const QString& table, const Pairs& pairs, QString* error)
{
    const QString name = Sql::identifier(table);
    Transaction tx;
    QSqlQuery q(Database::db());
    // An empty name from Sql::identifier fails here and reports the delete error, because the
    // short-circuit stops before any SQL runs.
    if (!tx.isActive() || name.isEmpty() || !q.exec(QStringLiteral("DELETE FROM ") + name)) {
        if (error)
            *error = QStringLiteral("旧的要导入的字段设置删除过程发生错误");
        return false;
    }
    for (int i = 0; i < pairs.size(); ++i) {
        // FIELD_ORDER is the list index from 0, which read's ORDER BY uses to return the pairs in
        // this order; the third pair is stored with 2.
        const QString sql = QStringLiteral("INSERT INTO %1 (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                                           "VALUES (%2, %3, %4)")
                                .arg(name, Sql::quote(pairs[i].column), Sql::quote(pairs[i].heading))
                                .arg(i);
        if (!q.exec(sql)) {
            if (error)
                *error = QStringLiteral("要导入的字段设置保存过程发生错误");
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = QStringLiteral("要导入的字段设置保存过程发生错误");
        return false;
    }
    return true;
}

Pairs byCaptions(const ArchiveFields::Fields& fields, const QStringList& headings)
{
    Pairs out;
    for (const QString& h : headings) {
        const QString heading = h.trimmed();
        // A heading matches only the first field with exactly that caption, and the break ends the
        // search even when that field's column was already taken.
        for (const ArchiveFields::Field& f : fields) {
            if (f.caption != heading)
                continue;
            bool taken = false;
            // Taken when this field's column or this heading is already in out: headings "Name",
            // "Name" give one pair.
            for (const Pair& p : std::as_const(out))
                taken = taken || p.column == f.name || p.heading == heading;
            if (!taken)
                out << Pair{f.name, heading};
            break;
        }
    }
    return out;
}

bool readFile(const QString& path, const ArchiveFields::Fields& fields, Pairs* pairs, QString* error)
{
    // pairs is cleared first, so after a failure it holds the rows accepted before the failing
    // one.
    pairs->clear();
    SheetReader reader;
    if (!reader.openGrid(path)) {
        *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
        return false;
    }
    QStringList cells;
    int rows = 0;
    while (reader.readRow(&cells)) {
        // rows also counts blank rows, so the limit applies to the file's length and not to the
        // number of pairs.
        if (++rows > MaxFileRows) {
            *error = QStringLiteral("%1: 字段对照文件太长(最多 %2 行)").arg(path).arg(MaxFileRows);
            return false;
        }
        const QString heading = cells.value(0).trimmed();
        const QString target = cells.value(1).trimmed();
        if (heading.isEmpty() && target.isEmpty())
            continue;
        // Only the very first row read is checked as the heading row; after a leading blank row,
        // rows is 2 and a later "EXCEL字段" row is read as data.
        if (rows == 1 && heading == QStringLiteral("EXCEL字段"))
            continue;
        QString column;
        // There is no break, so the last field whose caption equals the target, or whose name
        // matches it ignoring case, wins.
        for (const ArchiveFields::Field& f : fields)
            if (f.caption == target || f.name.compare(target, Qt::CaseInsensitive) == 0)
                column = f.name;
        if (heading.isEmpty() || column.isEmpty()) {
            *error =
                QStringLiteral("%1: 第 %2 行: \"%3\" 不是设置的档案字段").arg(path).arg(reader.sheetRow()).arg(target);
            return false;
        }
        // A heading or a column already used makes the whole file fail, rather than being skipped
        // as byCaptions does.
        for (const Pair& p : std::as_const(*pairs)) {
            if (p.heading == heading) {
                *error = QStringLiteral("%1: 第 %2 行: 已有此项EXCEL导入字段 \"%3\"")
                             .arg(path)
                             .arg(reader.sheetRow())
                             .arg(heading);
                return false;
            }
            if (p.column == column) {
                *error = QStringLiteral("%1: 第 %2 行: 已有此项档案导入字段 \"%3\"")
                             .arg(path)
                             .arg(reader.sheetRow())
                             .arg(target);
                return false;
            }
        }
        pairs->append(Pair{column, heading});
    }
    // A read error also ends the loop, so it has to be told apart from the end of the file here.
    if (reader.hasError()) {
        *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
        return false;
    }
    if (pairs->isEmpty()) {
        *error = QStringLiteral("%1: 没有设置要导入的字段").arg(path);
        return false;
    }
    return true;
}

} // namespace ImportMapping
