/*
 * Manages the field configuration stored in the archive and detail field tables. Each row places a
 * database column at an entry-screen position, with its caption, type, widths, input style and
 * sort and duplicate flags. A fixed catalogue lists the columns that may be configured, and
 * positions 1, 2 and NotePosition hold the number, name and note columns with the table's prefix.
 * readRows loads rows by order and cells lays them out on a grid. apply validates one edited
 * position and writes it in a transaction, replacing the row of the column it displaces.
 */
#include "core/db/FieldConfig.h"

#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace FieldConfig {

namespace {

const QString String = QStringLiteral("String");
const QString Yes = QStringLiteral("是");

// Lists 25 bare column names without any table prefix: twelve text, four date and six number
// columns, plus the three fixed ones.
QList<CatalogueEntry> makeCatalogue()
{
    QList<CatalogueEntry> c;
    for (int i = 1; i <= 12; ++i)
        c.append({QStringLiteral("TEXT_FIELD%1").arg(i), QStringLiteral("%1字符字段").arg(i), String, 50, 20,
                  QStringLiteral("T")});
    for (int i = 1; i <= 4; ++i)
        c.append({QStringLiteral("DATE_FIELD%1").arg(i), QStringLiteral("%1日期字段").arg(i), QStringLiteral("Date"), 0,
                  10, QStringLiteral("D")});
    for (int i = 1; i <= 6; ++i)
        c.append({QStringLiteral("NUMBER_FIELD%1").arg(i), QStringLiteral("%1数据字段").arg(i), QStringLiteral("Float"),
                  0, 10, QStringLiteral("T")});
    c.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("编号字段"), String, 30, 10, QStringLiteral("T")});
    c.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("名称字段"), String, 180, 60, QStringLiteral("T")});
    c.append({QStringLiteral("TEXT_NOTE"), QStringLiteral("备注字段"), String, 255, 80, QStringLiteral("T")});
    return c;
}

// Only the detail table gets its three fixed rows, with sorting off. Any other table gets the six
// archive rows, with the fixed ones at orders 1, 2 and 21.
QList<Row> defaultRows(const Table& table)
{
    const QString s = String;
    const QString p = table.prefix;
    if (table.name == detailTable().name)
        return {{p + "ARCHIVE_ID", "资料编号", s, "T", 30, 20, 1, false, 0},
                {p + "ARCHIVE_NAME", "资料名称", s, "T", 180, 60, 2, false, 0},
                {p + "TEXT_NOTE", "备注", s, "T", 255, 120, 21, false, 0}};
    return {{p + "ARCHIVE_ID", "档案编号", s, "T", 30, 20, 1, true, 0},
            {p + "ARCHIVE_NAME", "档案名称", s, "T", 180, 60, 2, true, 0},
            {p + "DATE_FIELD1", "档案日期", "Date", "D", 0, 10, 5, true, 0},
            {p + "TEXT_FIELD1", "保密等级", s, "DT", 50, 20, 6, true, 0},
            {p + "TEXT_FIELD2", "存放位置", s, "DT", 50, 20, 7, true, 0},
            {p + "TEXT_NOTE", "档案备注", s, "T", 255, 120, 21, true, 0}};
}

// Stops at the first failed row and returns false without committing.
bool writeAll(const QString& table, const QList<Row>& rows)
{
    Transaction tx;
    for (const Row& r : rows)
        if (!writeRow(table, r))
            return false;
    return tx.commit();
}

// Numeric columns pass through ParseNumber and are truncated to int. Only a flag exactly equal to
// Yes makes sortOffered true.
Row rowFromRecord(const QSqlQuery& q)
{
    const QSqlRecord rec = q.record();
    auto text = [&](const char* column) { return rec.value(QString::fromLatin1(column)).toString(); };
    auto number = [&](const char* column) { return int(ParseNumber(text(column))); };
    Row r;
    r.name = text("FIELD_NAME");
    r.caption = text("FIELD_DISPLAY_NAME");
    r.type = text("FIELD_TYPE");
    r.findType = text("FIELD_FIND_TYPE");
    r.width = number("FIELD_WIDTH");
    r.displayWidth = number("FIELD_DISPLAY_WIDTH");
    r.order = number("FIELD_ORDER");
    r.sortOffered = text("FIELD_ORDER_TYPE") == Yes;
    r.iteration = number("FIELD_ITERATION");
    return r;
}

// The position a fixed column belongs to, 0 for the free columns.
int homeOf(const Table& table, const QString& column)
{
    // Example: DETAIL_ARCHIVE_NAME gives 2 for the detail table. A free column such as
    // DETAIL_TEXT_FIELD1 gives 0, as does ARCHIVE_ID there.
    for (int p : {1, 2, NotePosition})
        if (column == fixedColumn(table, p))
            return p;
    return 0;
}

} // namespace

const Table& archiveTable()
{
    static const Table t{QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"), QString()};
    return t;
}

const Table& detailTable()
{
    static const Table t{QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), QStringLiteral("DETAIL_")};
    return t;
}

const QList<CatalogueEntry>& catalogue()
{
    // Built once on first use. catalogueEntry returns pointers into this list, and they stay valid
    // for the rest of the program.
    static const QList<CatalogueEntry> c = makeCatalogue();
    return c;
}

const CatalogueEntry* catalogueEntry(const Table& table, const QString& column)
{
    // With the detail prefix, DETAIL_TEXT_FIELD1 is looked up as TEXT_FIELD1. A name lacking the
    // prefix, or one not in the catalogue, gives nullptr. The archive table's empty prefix lets
    // every name reach the lookup.
    if (!column.startsWith(table.prefix))
        return nullptr;
    const QString bare = column.mid(table.prefix.size());
    for (const CatalogueEntry& e : catalogue())
        if (e.name == bare)
            return &e;
    return nullptr;
}

QString fixedColumn(const Table& table, int position)
{
    switch (position) {
    case 1:
        return table.prefix + QStringLiteral("ARCHIVE_ID");
    case 2:
        return table.prefix + QStringLiteral("ARCHIVE_NAME");
    case NotePosition:
        return table.prefix + QStringLiteral("TEXT_NOTE");
    default:
        return QString();
    }
}

QString fixedCaption(int position)
{
    switch (position) {
    case 1:
        return QStringLiteral("档案编号");
    case 2:
        return QStringLiteral("档案名称");
    case NotePosition:
        return QStringLiteral("档案备注");
    default:
        return QString();
    }
}

// INSERT OR REPLACE means a row that conflicts on a uniqueness constraint replaces the old row
// instead of failing. Text values go through Sql::quote, and numbers are inserted as written.
bool writeRow(const QString& table, const Row& r)
{
    return ExecSql(
        QStringLiteral("INSERT OR REPLACE INTO %1 (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
                       "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) "
                       "VALUES (%2, %3, %4, %5, %6, %7, %8, %9, %10)")
            .arg(Sql::identifier(table), Sql::quote(r.name), Sql::quote(r.caption), Sql::quote(r.type))
            .arg(r.width)
            .arg(r.displayWidth)
            .arg(Sql::quote(r.findType), Sql::quote(r.sortOffered ? Yes : QStringLiteral("否")))
            .arg(r.order)
            .arg(r.iteration));
}

bool writeArchiveDefaults()
{
    return writeAll(archiveTable().name, defaultRows(archiveTable()));
}

bool writeDetailDefaults()
{
    return writeAll(detailTable().name, defaultRows(detailTable()));
}

// A table that already has any row is left alone; the function returns true with *written false.
// Only an empty table receives the default rows.
bool ensureDefaults(const Table& table, bool* written, QString* error)
{
    if (written)
        *written = false;
    Transaction tx;
    QSqlError sqlError;
    auto q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM ") + Sql::identifier(table.name), &sqlError);
    if (!q || !q->next()) {
        if (error)
            *error = sqlError.text();
        return false;
    }
    if (q->value(0).toInt() > 0)
        return true;
    // The counting query is dropped before writeAll runs its own statements.
    q.reset();
    if (!writeAll(table.name, defaultRows(table)) || !tx.commit()) {
        if (error)
            *error = QStringLiteral("writing the default configuration failed");
        return false;
    }
    if (written)
        *written = true;
    return true;
}

// An empty table gives an empty list. std::nullopt means the query itself failed, with its text in
// *error.
std::optional<QList<Row>> readRows(const Table& table, QString* error)
{
    QSqlError sqlError;
    auto q = OpenSql(QStringLiteral("SELECT * FROM ") + Sql::identifier(table.name) +
                         QStringLiteral(" ORDER BY FIELD_ORDER"),
                     &sqlError);
    if (!q) {
        if (error)
            *error = sqlError.text();
        return std::nullopt;
    }
    QList<Row> rows;
    while (q->next())
        rows.append(rowFromRecord(*q));
    return rows;
}

// For a fixed position, returns the stored row if there is one. Otherwise it proposes a row from
// the catalogue entry, using the fixed caption and the position as order; that entry exists
// because the catalogue holds all three fixed names. For a free position, returns the first
// non-fixed row with that order, or an empty Row.
Row rowAt(const Table& table, const QList<Row>& rows, int position)
{
    const QString fixed = fixedColumn(table, position);
    if (!fixed.isEmpty()) {
        for (const Row& r : rows)
            if (r.name == fixed)
                return r;
        Row proposed;
        const CatalogueEntry* e = catalogueEntry(table, fixed);
        proposed.name = fixed;
        proposed.caption = fixedCaption(position);
        proposed.type = e->type;
        proposed.findType = e->kind;
        proposed.width = e->width;
        proposed.displayWidth = e->displayWidth;
        proposed.order = position;
        return proposed;
    }
    for (const Row& r : rows)
        if (r.order == position && homeOf(table, r.name) == 0)
            return r;
    return Row();
}

QList<Cell> cells(const Table& table, const QList<Row>& rows)
{
    // The number always stands at 1 and the note below the grid, whatever their stored order says.
    bool used[NotePosition + 1] = {};
    // Position 2 counts only when the name column has a row. A free row's order counts only in
    // 3..NotePosition−1, and a fixed column's stored order is ignored.
    used[1] = true;
    bool note = false;
    for (const Row& r : rows) {
        const int home = homeOf(table, r.name);
        if (home == NotePosition)
            note = true;
        else if (home == 0 && r.order >= 3 && r.order < NotePosition)
            used[r.order] = true;
        else if (home == 2)
            used[2] = true;
    }
    QList<Cell> out;
    int lastRow = 0;
    for (int p = 1; p < NotePosition; ++p) {
        if (!used[p])
            continue;
        Cell c;
        c.position = p;
        c.row = (p - 1) / GridColumns;
        c.column = (p - 1) % GridColumns;
        // A control widens over the empty places to its right; the number never beyond the name's place.
        const int room = p == 1 ? 2 : GridColumns - c.column;
        // Stops at the first used place to the right, so no cell covers another.
        while (c.span < room && !used[p + c.span])
            ++c.span;
        lastRow = c.row;
        out.append(c);
    }
    if (note)
        out.append({NotePosition, lastRow + 1, 0, GridColumns});
    return out;
}

bool apply(const Table& table, const Change& change, Refusal* refusal, Row* written)
{
    // Records the message and the control to focus, and always returns false, so each check can
    // return its result directly.
    auto refuse = [refusal](const QString& message, Focus focus = Focus::None) {
        if (refusal)
            *refusal = {message, focus};
        return false;
    };
    const int position = change.position;
    if (position < 1 || position > NotePosition)
        return refuse(QStringLiteral("字段类别错误"));
    const QString fixed = fixedColumn(table, position);
    // Positions 1, 2 and 21 hold their column whatever the caller believes.
    const QString previous = fixed.isEmpty() ? change.previous : fixed;
    const QString caption = change.caption.trimmed();
    const QString id = fixedColumn(table, 1);
    const QString note = fixedColumn(table, NotePosition);

    // An empty caption clears a free position: the row of the previous column is deleted and
    // *written becomes an empty Row. A fixed position refuses an empty caption.
    if (caption.isEmpty()) {
        if (!fixed.isEmpty())
            return refuse(QStringLiteral("该字段是关键字段,必须输入字段名称"), Focus::Caption);
        Transaction tx;
        if (!previous.isEmpty() && !ExecSql(QStringLiteral("DELETE FROM %1 WHERE FIELD_NAME = %2")
                                                .arg(Sql::identifier(table.name), Sql::quote(previous))))
            return refuse(QStringLiteral("设置保存错误"));
        if (!tx.commit())
            return refuse(QStringLiteral("设置保存错误"));
        if (written)
            *written = Row();
        return true;
    }

    if (change.column.isEmpty())
        return refuse(QStringLiteral("必须选择一个字段"), Focus::Column);
    if (change.input == Input::None)
        return refuse(QStringLiteral("必须选择输入方式"));
    // The number and note columns may sit only at their own positions, and a fixed position
    // accepts only its own column.
    if (change.column == id && position != 1)
        return refuse(QStringLiteral("第一个字段才能是\"编号字段\""), Focus::Column);
    if (change.column == note && position != NotePosition)
        return refuse(QStringLiteral("最后一个字段才能是\"备注字段\""), Focus::Column);
    if (!fixed.isEmpty() && change.column != fixed)
        return refuse(QStringLiteral("字段类别错误"), Focus::Column);

    // The previous column's row goes with this change, so its caption is free for the new column. (An empty
    // previous column is quoted as '' rather than NULL, which would make the comparison fail for every row.)
    QSqlError sqlError;
    auto same = OpenSql(QStringLiteral("SELECT Count(FIELD_NAME) FROM %1 WHERE FIELD_DISPLAY_NAME = %2 AND "
                                       "FIELD_NAME <> %3 AND FIELD_NAME <> %4")
                            .arg(Sql::identifier(table.name), Sql::quote(caption), Sql::quote(change.column),
                                 Sql::quote(previous.isEmpty() ? QStringLiteral("") : previous)),
                        &sqlError);
    if (!same || !same->next())
        return refuse(QStringLiteral("数据库打开错误"));
    if (same->value(0).toInt() > 0)
        return refuse(QStringLiteral("字段名称重复"), Focus::Caption);
    same.reset();

    auto current = OpenSql(QStringLiteral("SELECT * FROM %1 WHERE FIELD_NAME = %2")
                               .arg(Sql::identifier(table.name), Sql::quote(change.column)),
                           &sqlError);
    if (!current)
        return refuse(QStringLiteral("数据库打开错误"));
    const CatalogueEntry* entry = catalogueEntry(table, change.column);
    // A column outside the catalogue, or one with the wrong prefix for this table, is refused
    // before anything is written.
    if (!entry)
        return refuse(QStringLiteral("字段类别错误"), Focus::Column);
    std::optional<Row> stored;
    if (current->next())
        stored = rowFromRecord(*current);
    current.reset();
    const int home = homeOf(table, change.column);
    // Checked only when the position switches column. Keeping the same column may rewrite its own
    // row. Taking a column stored at another order, or a fixed column that belongs to another
    // position, is refused.
    if (change.column != previous) {
        if (stored && stored->order != position)
            return refuse(QStringLiteral("该字段已被定义为：") + stored->caption + QStringLiteral("\n不能重复定义"),
                          Focus::Column);
        // The name column belongs to position 2 even while it has no row.
        if (home != 0 && home != position)
            return refuse(QStringLiteral("该字段已被定义为：") + fixedCaption(home) + QStringLiteral("\n不能重复定义"),
                          Focus::Column);
    }

    Row r;
    r.name = change.column;
    r.caption = caption;
    r.type = entry->type;
    r.width = entry->width;
    r.displayWidth = entry->displayWidth;
    // The choose-from-list style "DT" is given only to free text columns. Dates, numbers and the
    // number and note columns keep their catalogue kind, and only text columns can record the
    // duplicate question.
    const bool chosen =
        change.input == Input::Choose && entry->type == String && change.column != id && change.column != note;
    r.findType = chosen ? QStringLiteral("DT") : entry->kind;
    r.order = position;
    r.sortOffered = change.sortOffered;
    r.iteration = change.askDuplicates && entry->type == String ? 1 : 0;

    Transaction tx;
    // The displaced column's row is deleted before the new row is written, within one transaction,
    // so the position does not keep rows for both columns. When the column is unchanged, writeRow
    // simply replaces its row.
    if (!previous.isEmpty() && previous != change.column &&
        !ExecSql(QStringLiteral("DELETE FROM %1 WHERE FIELD_NAME = %2")
                     .arg(Sql::identifier(table.name), Sql::quote(previous))))
        return refuse(QStringLiteral("设置保存错误"));
    if (!writeRow(table.name, r) || !tx.commit())
        return refuse(QStringLiteral("设置保存错误"));
    if (written)
        *written = r;
    return true;
}

} // namespace FieldConfig
