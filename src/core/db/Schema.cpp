/*
 * Describes the whole SQLite database as data and derives every statement from it. build()
 * assembles the tables once and tables() caches them. createTableSql and createIndexSql turn one
 * Table into DDL, which create runs for every table before it adds the delivered groups and
 * programs and stamps user_version, all in one transaction. upgrade reads user_version and runs,
 * in one transaction, each step for the versions the file is behind. Width limits and the master
 * table's GBK sort keys are not in the stored schema but in temporary triggers from
 * widthTriggerSql and sortKeyTriggerSql, which call gbk_width and gbk_key, functions the
 * connection is expected to provide.
 */
#include "core/db/Schema.h"

#include "core/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Schema {

namespace {

// The width is the limit widthTriggerSql checks with gbk_width; every other kind gets 0, which
// means no limit.
Column text(const QString& name, int width)
{
    return {name, ColumnKind::Text, width};
}
// Dates are stored as TEXT, and createTableSql adds a CHECK for the YYYY-MM-DD shape.
Column date(const QString& name)
{
    return {name, ColumnKind::Date, 0};
}
Column number(const QString& name)
{
    return {name, ColumnKind::Number, 0};
}
Column integer(const QString& name)
{
    return {name, ColumnKind::Integer, 0};
}
Column blob(const QString& name)
{
    return {name, ColumnKind::Blob, 0};
}

QList<Column> audit()
{
    return {text("EDIT_NAME", 20), date("EDIT_DATE"), text("CREATE_NAME", 20), date("CREATE_DATE")};
}

// The spare columns shared by the master, detail and staging tables, each name prefixed. With
// numberAndNameFirst true that is 2 + 4 dates + 12 texts + TEXT_NOTE + 6 numbers = 25 columns;
// callers that place the number and name themselves pass false and get 23.
QList<Column> generic(const QString& prefix, bool numberAndNameFirst = true)
{
    QList<Column> c;
    if (numberAndNameFirst) {
        c << text(prefix + "ARCHIVE_ID", 30) << text(prefix + "ARCHIVE_NAME", 180);
    }
    for (int i = 1; i <= 4; ++i)
        c << date(prefix + QStringLiteral("DATE_FIELD%1").arg(i));
    for (int i = 1; i <= 12; ++i)
        c << text(prefix + QStringLiteral("TEXT_FIELD%1").arg(i), i <= 10 ? 50 : 160);
    c << text(prefix + "TEXT_NOTE", 255);
    for (int i = 1; i <= 6; ++i)
        c << number(prefix + QStringLiteral("NUMBER_FIELD%1").arg(i));
    return c;
}

// Shared by SYS_ARCHIVE_FIELD_TABLE and SYS_ARCHIVE_DETAIL_FIELD_TABLE, which therefore have
// identical columns.
QList<Column> fieldConfig()
{
    return {text("FIELD_NAME", 30),       text("FIELD_DISPLAY_NAME", 20), text("FIELD_TYPE", 10),
            integer("FIELD_WIDTH"),       integer("FIELD_DISPLAY_WIDTH"), text("FIELD_FIND_TYPE", 10),
            text("FIELD_ORDER_TYPE", 10), integer("FIELD_ORDER"),         integer("FIELD_ITERATION")};
}

// Each Table gives name, columns, primary key, plain indexes and unique indexes, in that order;
// the list order is also the order in which create makes the tables.
QList<Table> build()
{
    QList<Table> t;

    // The (PRIOR_ID, ORDER_ID) index serves lookups by PRIOR_ID returned in ORDER_ID order.
    t << Table{"QN_ARCHIVE_TYPE_TABLE",
               QList<Column>{text("ARCHIVE_TYPE_ID", 16), integer("ORDER_ID"), text("ARCHIVE_TYPE_NAME", 20),
                             text("PRIOR_ID", 16), text("NOTE", 40)} +
                   audit(),
               {"ARCHIVE_TYPE_ID"},
               {{"PRIOR_ID", "ORDER_ID"}},
               {}};
    t << Table{
        "QN_ARCHIVE_NODE_NAME_TABLE", {integer("ORDER_ID"), text("NODE_NAME", 100), text("NOTE", 80)}, {}, {}, {}};

    // Record id and type key, then the 25 spare columns and the audit columns; the sort key
    // columns are appended below.
    QList<Column> master{text("ARCHIVE_RECORD_ID", 16), text("ARCHIVE_TYPE_ID", 16)};
    master += generic("");
    master += audit();
    // The list is sorted by any column the configuration offers, within a type branch: each spare column has
    // an index that gives that order and holds the type key, so the branch is tested without reading rows.
    // Text is sorted in GBK order through its sort key (our connection keeps the keys up to date), so the
    // index of a text column is on its key; the column's own index serves searches for a value.
    QList<QStringList> masterIndexes{{"ARCHIVE_TYPE_ID", "ARCHIVE_ID"}};
    // ARCHIVE_ID thus appears twice, as (ARCHIVE_TYPE_ID, ARCHIVE_ID) above and as (ARCHIVE_ID,
    // ARCHIVE_TYPE_ID) here.
    for (const Column& c : generic(""))
        masterIndexes << QStringList{c.name, "ARCHIVE_TYPE_ID"};
    // The 14 sorted text columns each add a BLOB key column, such as GBK_TEXT_FIELD3, and an index
    // on it together with the type key.
    for (const QString& c : sortedTextColumns()) {
        master << blob(sortKeyColumn(c));
        masterIndexes << QStringList{sortKeyColumn(c), "ARCHIVE_TYPE_ID"};
    }
    t << Table{"QN_ARCHIVE_MASTER_TABLE", master, {"ARCHIVE_RECORD_ID"}, masterIndexes, {}};

    QList<Column> detail{text("ARCHIVE_RECORD_ID", 16), text("DETAIL_ARCHIVE_ID", 30), text("DETAIL_RECORD_ID", 16),
                         text("DETAIL_ARCHIVE_NAME", 180)};
    // false, because DETAIL_ARCHIVE_ID and DETAIL_ARCHIVE_NAME are already placed above, around
    // DETAIL_RECORD_ID.
    detail += generic("DETAIL_", false);
    detail += audit();
    // (ARCHIVE_RECORD_ID, DETAIL_ARCHIVE_ID) finds a master's details in detail number order;
    // DETAIL_ARCHIVE_ID alone serves lookups by detail number.
    t << Table{"QN_ARCHIVE_DETAIL_TABLE",
               detail,
               {"DETAIL_RECORD_ID"},
               {{"ARCHIVE_RECORD_ID", "DETAIL_ARCHIVE_ID"}, {"DETAIL_ARCHIVE_ID"}},
               {}};

    t << Table{"SYS_ARCHIVE_FIELD_TABLE", fieldConfig(), {"FIELD_NAME"}, {}, {}};
    t << Table{"SYS_ARCHIVE_DETAIL_FIELD_TABLE", fieldConfig(), {"FIELD_NAME"}, {}, {}};

    // Picture index tables differ only in the owner column, master record or detail record; the
    // (owner, PICTURE_ORDER) index lists one owner's pictures in order.
    auto pictureIndex = [&](const QString& name, const QString& owner) {
        return Table{name,
                     QList<Column>{text(owner, 16), text("PICTURE_RECORD_ID", 16), text("PICTURE_TITLE_NAME", 255),
                                   integer("PICTURE_ORDER"), text("NOTE", 255)} +
                         audit(),
                     {"PICTURE_RECORD_ID"},
                     {{owner, "PICTURE_ORDER"}},
                     {}};
    };
    // Same shape for files, except that the record id comes ahead of the owner column.
    auto fileIndex = [&](const QString& name, const QString& owner) {
        return Table{name,
                     QList<Column>{text("FILE_RECORD_ID", 16), text(owner, 16), text("FILE_TITLE_NAME", 255),
                                   integer("FILE_ORDER"), text("NOTE", 255)} +
                         audit(),
                     {"FILE_RECORD_ID"},
                     {{owner, "FILE_ORDER"}},
                     {}};
    };
    t << pictureIndex("QN_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID");
    t << pictureIndex("QN_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID");
    // These one-column tables have no primary key, only a plain index on the record id.
    t << Table{"QN_DARCHIVE_DETAIL_PICTURE_TABLE", {text("PICTURE_RECORD_ID", 16)}, {}, {{"PICTURE_RECORD_ID"}}, {}};
    t << fileIndex("QN_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID");
    t << fileIndex("QN_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID");
    t << Table{"QN_MARCHIVE_DETAIL_FILE_TABLE",
               {text("FILE_RECORD_ID", 16), blob("FILE_SAVE_NAME")},
               {},
               {{"FILE_RECORD_ID"}},
               {}};
    t << Table{"QN_DARCHIVE_DETAIL_FILE_TABLE", {text("FILE_RECORD_ID", 16)}, {}, {{"FILE_RECORD_ID"}}, {}};

    // One index lists a record's lendings by date; the other, led by RETURN_DATE, serves the
    // RETURN_DATE IS NULL test of open lendings together with their limit dates.
    t << Table{"QN_ARCHIVE_LEND_TABLE",
               QList<Column>{text("ARCHIVE_RECORD_ID", 16), text("LEND_ID", 16), date("LEND_DATE"),
                             text("LEND_NAME", 20), date("RETURN_LIMIT_DATE"), date("RETURN_DATE"), text("NOTE", 160)} +
                   audit(),
               {"LEND_ID"},
               {{"ARCHIVE_RECORD_ID", "LEND_DATE"}, {"RETURN_DATE", "RETURN_LIMIT_DATE"}},
               {}};

    // Each value list table holds one column with a unique index, so a value is stored once; its
    // width copies the width of the column it lists values for.
    for (const auto& [table, col] : valueListTables()) {
        int w = 50;
        // endsWith also covers the DETAIL_ forms: DETAIL_TEXT_FIELD12 gets 160,
        // DETAIL_ARCHIVE_NAME 180, and all other text fields 50.
        if (col.endsWith("TEXT_FIELD11") || col.endsWith("TEXT_FIELD12"))
            w = 160;
        else if (col.endsWith("ARCHIVE_NAME"))
            w = 180;
        else if (col == "LEND_NAME")
            w = 20;
        t << Table{table, {text(col, w)}, {}, {}, {{col}}};
    }

    // The staging table lists ARCHIVE_ID first and indexes it without uniqueness, so repeated
    // numbers can sit there.
    QList<Column> staging{text("ARCHIVE_ID", 30), text("ARCHIVE_RECORD_ID", 16), text("ARCHIVE_TYPE_ID", 16),
                          text("ARCHIVE_NAME", 180)};
    staging += generic("", false);
    staging += audit();
    t << Table{"QN_TARCHIVE_MASTER_TABLE", staging, {"ARCHIVE_RECORD_ID"}, {{"ARCHIVE_ID"}}, {}};
    // Both mapping tables pair a table column with an EXCEL column name and an order number.
    for (const char* name : {"QN_INTO_ARCHIVE_FIELD_TABLE", "QN_INTO_ARCHIVE_DETAIL_FIELD_TABLE"})
        t << Table{
            name, {text("TABLE_FIELD_NAME", 30), text("EXCEL_FIELD_NAME", 30), number("FIELD_ORDER")}, {}, {}, {}};
    // Only the 12 text fields and TEXT_NOTE, with the same widths as in the archive tables, and no
    // keys.
    QList<Column> show;
    for (int i = 1; i <= 12; ++i)
        show << text(QStringLiteral("TEXT_FIELD%1").arg(i), i <= 10 ? 50 : 160);
    show << text("TEXT_NOTE", 255);
    t << Table{"QN_INTO_ARCHIVE_SHOW_TABLE", show, {}, {}, {}};

    // The password column holds a libsodium hash string; the typed password stays limited to 10 characters.
    t << Table{"SYS_USER_TABLE",
               {text("USE_ID", 6), text("USE_NAME", 20), text("USE_PASSWORD", 128), text("SYS_USER", 2),
                text("STOP_RIGHT", 4), text("NOTE", 30), text("CREATE_NAME", 20), date("CREATE_DATE"),
                text("EDIT_NAME", 20), date("EDIT_DATE")},
               {"USE_ID"},
               {},
               {{"USE_NAME"}}};
    t << Table{"SYS_COMPOSE_TABLE", {integer("COMPOSE_ID"), text("COMPOSE_NAME", 40)}, {"COMPOSE_ID"}, {}, {}};
    // Only the five right columns insertDeliveredRows fills; EDIT_RIGHT and DELETE_RIGHT exist
    // only in SYS_RIGHT_TABLE.
    t << Table{"SYS_PROGRAM_TABLE",
               {integer("COMPOSE_ID"), integer("PROGRAM_ID"), text("PROGRAM_NAME", 80), text("ADD_RIGHT", 2),
                text("BROWSE_RIGHT", 2), text("PRINT_RIGHT", 2), text("VERIFY_RIGHT", 2), text("CURRENCY_RIGHT", 2)},
               {"COMPOSE_ID", "PROGRAM_ID"},
               {},
               {}};
    // No primary key; the unique index allows one row per user, group and program, the row that
    // rowCondition in Rights.cpp selects.
    t << Table{"SYS_RIGHT_TABLE",
               {text("USE_ID", 6), integer("COMPOSE_ID"), integer("PROGRAM_ID"), text("ADD_RIGHT", 2),
                text("EDIT_RIGHT", 2), text("DELETE_RIGHT", 2), text("BROWSE_RIGHT", 2), text("PRINT_RIGHT", 2),
                text("VERIFY_RIGHT", 2), text("CURRENCY_RIGHT", 2)},
               {},
               {},
               {{"USE_ID", "COMPOSE_ID", "PROGRAM_ID"}}};
    t << Table{"SYS_COMPANY_TABLE",
               QList<Column>{text("COMPANY_ID", 6), text("COMPANY_NAME", 40), text("COMPANY_ADDRESS", 50),
                             text("COMPANY_POSTCODE", 10), text("COMPANY_PHONE", 20), text("NOTE", 40)} +
                   audit(),
               {"COMPANY_ID"},
               {},
               {}};
    t << Table{"SYS_ID_TABLE", {text("NAME_ID", 40), text("AUTO_ID", 255)}, {"NAME_ID"}, {}, {}};

    // The nine layout tables share one shape: a user's column widths and order per form and grid.
    for (const QString& name : layoutTables())
        t << Table{name,
                   {text("USE_ID", 6), text("FORM_NAME", 60), text("DBGRID_NAME", 60), text("FIELD_NAME", 40),
                    integer("FIELD_WIDTH"), integer("FIELD_ORDER")},
                   {},
                   {{"USE_ID", "FORM_NAME", "DBGRID_NAME"}},
                   {}};

    t << Table{"SYS_PRINT_TABLE",
               {text("PRINT_NAME", 80), number("TOP_MARGIN"), number("BUTTOM_MARGIN"), number("LEFT_MARGIN"),
                number("RIGHT_MARGIN")},
               {"PRINT_NAME"},
               {},
               {}};
    t << Table{"SYS_PRINT_NAME_TABLE",
               {text("PRINT_INDEX", 80), text("PRINT_ID", 26), text("PRINT_NAME", 180), text("PRINT_TYPE", 2)},
               {"PRINT_INDEX", "PRINT_ID"},
               {},
               {}};
    t << Table{"SYS_PRINT_DATA_TABLE", {text("PRINT_ID", 26), blob("PRINT_TABLE")}, {"PRINT_ID"}, {}, {}};
    t << Table{"SYS_PRINT_ARCHIVE_MASTER_TABLE", {text("PRINT_ID", 26), blob("PRINT_TABLE")}, {"PRINT_ID"}, {}, {}};
    t << Table{"SYS_BACK_TABLE", {text("BACK_NAME", 80), date("BACK_DATE"), text("NOTE", 255)}, {}, {}, {}};
    return t;
}

// Dates map to TEXT as well; the return after the switch covers a value outside the enum.
QString typeName(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Text:
    case ColumnKind::Date:
        return QStringLiteral("TEXT");
    case ColumnKind::Number:
        return QStringLiteral("REAL");
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

} // namespace

// TEXT_FIELD3 gives GBK_TEXT_FIELD3; build, the triggers and addSortKeys all derive the key name
// here.
QString sortKeyColumn(const QString& column)
{
    return QStringLiteral("GBK_") + column;
}

// 14 names: ARCHIVE_NAME, TEXT_FIELD1 to TEXT_FIELD12 and TEXT_NOTE.
QStringList sortedTextColumns()
{
    // The archive number is left out: its text is a number the numbering makes and compares as it is.
    QStringList out;
    for (const Column& c : generic(""))
        if (c.kind == ColumnKind::Text && c.name != QLatin1String("ARCHIVE_ID"))
            out << c.name;
    return out;
}

QString orderColumn(const QString& column)
{
    // The test trims and uppercases, so " text_field3" gives GBK_TEXT_FIELD3; any other column,
    // such as DATE_FIELD1, is returned untouched, spaces and case included.
    return sortedTextColumns().contains(column.trimmed().toUpper()) ? sortKeyColumn(column.trimmed().toUpper())
                                                                    : column;
}

// Two temporary triggers that exist only on the connection that creates them, so each connection
// must create them again. The insert trigger fills all 14 keys of a new row; the update trigger
// fires only when one of the 14 text columns is assigned, and its own UPDATE sets only GBK_
// columns, which are not in that list, so it does not fire itself again.
QStringList sortKeyTriggerSql()
{
    const QString table = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");
    QStringList sets;
    for (const QString& c : sortedTextColumns())
        sets << QStringLiteral("%1 = gbk_key(NEW.%2)").arg(sortKeyColumn(c), c);
    // Qualified names are not allowed inside a trigger; the temporary schema has no table of this name.
    const QString body = QStringLiteral(" BEGIN UPDATE %1 SET %2 WHERE rowid = NEW.rowid; END")
                             .arg(table, sets.join(QStringLiteral(", ")));
    // The target table is named with main. so the temporary trigger attaches to the file's own
    // table.
    return {QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS SORTKEY_INSERT_%1 AFTER INSERT ON main.%1").arg(table) +
                body,
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS SORTKEY_UPDATE_%1 AFTER UPDATE OF %2 ON main.%1")
                    .arg(table, sortedTextColumns().join(QLatin1Char(','))) +
                body};
}

// The same 25 names, in the same order, as generic(""), without the column kinds.
QStringList genericColumns()
{
    QStringList c{"ARCHIVE_ID", "ARCHIVE_NAME"};
    for (int i = 1; i <= 4; ++i)
        c << QStringLiteral("DATE_FIELD%1").arg(i);
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("TEXT_FIELD%1").arg(i);
    c << "TEXT_NOTE";
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("NUMBER_FIELD%1").arg(i);
    return c;
}

// ARCHIVE_ID becomes DETAIL_ARCHIVE_ID, a column of QN_ARCHIVE_DETAIL_TABLE, as are the other 24
// names.
QStringList detailGenericColumns()
{
    QStringList c;
    for (const QString& name : genericColumns())
        c << "DETAIL_" + name;
    return c;
}

// 27 pairs of value list table and column: 12 text fields, 12 detail text fields, the two name
// columns and LEND_NAME.
QList<QPair<QString, QString>> valueListTables()
{
    QList<QPair<QString, QString>> l;
    for (int i = 1; i <= 12; ++i)
        l << qMakePair(QStringLiteral("QN_TEXT_FIELD%1_TABLE").arg(i), QStringLiteral("TEXT_FIELD%1").arg(i));
    for (int i = 1; i <= 12; ++i)
        l << qMakePair(QStringLiteral("QN_DETAIL_TEXT_FIELD%1_TABLE").arg(i),
                       QStringLiteral("DETAIL_TEXT_FIELD%1").arg(i));
    l << qMakePair(QStringLiteral("QN_ARCHIVE_NAME_TABLE"), QStringLiteral("ARCHIVE_NAME"));
    l << qMakePair(QStringLiteral("QN_DETAIL_ARCHIVE_NAME_TABLE"), QStringLiteral("DETAIL_ARCHIVE_NAME"));
    l << qMakePair(QStringLiteral("QN_LEND_NAME_TABLE"), QStringLiteral("LEND_NAME"));
    return l;
}

QStringList layoutTables()
{
    return {"SYS_ARCHIVE_DBGRID_TABLE",
            "SYS_ARCHIVE_DETAIL_TABLE",
            "SYS_ARCHIVE_LEND_TABLE",
            "SYS_QUERY_ARCHIVE_DETAIL_TABLE",
            "SYS_QUERY_ARCHIVE_LEND_TABLE",
            "SYS_SELECT_ARCHIVE_PICTURE_TABLE",
            "SYS_SELECT_ARCHIVE_FILE_TABLE",
            "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE",
            "SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE"};
}

const QList<Table>& tables()
{
    // Built on the first call and kept for the program's life, so the pointers that table() and
    // column() return stay valid.
    static const QList<Table> all = build();
    return all;
}

const Table* table(const QString& name)
{
    // Linear search ignoring case; nullptr for an unknown name.
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Column* column(const QString& tableName, const QString& columnName)
{
    const Table* t = table(tableName);
    if (!t)
        return nullptr;
    for (const Column& c : t->columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int textWidth(const QString& tableName, const QString& columnName)
{
    const Column* c = column(tableName, columnName);
    // 0 for an unknown table or column and for any column that is not text.
    return c && c->kind == ColumnKind::Text ? c->width : 0;
}

// For a table T with text column A and key A this gives "CREATE TABLE T (\n  A TEXT,\n  PRIMARY
// KEY (A)\n)"; no width or UNIQUE appears in the text.
QString createTableSql(const Table& t)
{
    QStringList defs;
    for (const Column& c : t.columns) {
        QString d = c.name + QLatin1Char(' ') + typeName(c.kind);
        // Only checks the engine can evaluate by itself, so every SQLite tool can still write the file; GBK
        // widths are enforced on the program's connection (widthTriggerSql).
        if (c.kind == ColumnKind::Date)
            d += QStringLiteral(" CHECK (%1 IS NULL OR %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')")
                     .arg(c.name);
        defs << d;
    }
    // Tables with an empty key, such as SYS_RIGHT_TABLE, get no PRIMARY KEY clause and rely on
    // rowid.
    if (!t.primaryKey.isEmpty())
        defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QLatin1Char(',')));
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(QStringLiteral(",\n  ")));
}

QStringList createIndexSql(const Table& t)
{
    QStringList out;
    // One counter runs over both lists: two plain indexes and one unique give IX_T_1, IX_T_2 and
    // UX_T_3. matchIndexes numbers the same way, so the two must change together.
    int n = 0;
    for (const QStringList& cols : t.indexes)
        out << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)").arg(t.name).arg(++n).arg(cols.join(QLatin1Char(',')));
    for (const QStringList& cols : t.uniques)
        out << QStringLiteral("CREATE UNIQUE INDEX UX_%1_%2 ON %1 (%3)")
                   .arg(t.name)
                   .arg(++n)
                   .arg(cols.join(QLatin1Char(',')));
    return out;
}

namespace {

// On failure error gets the driver's message followed by the first 200 characters of the
// statement.
bool exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text() + QStringLiteral(" — ") + sql.left(200);
        return false;
    }
    return true;
}

} // namespace

// Fills the two groups and nine programs of a new database. It stops at the first failed statement
// and leaves the rollback to the caller, as create does.
bool insertDeliveredRows(QSqlDatabase db, QString* error)
{
    struct Program
    {
        int group;
        int id;
        const char* name;
        const char* add;
        const char* browse;
        const char* print;
        const char* verify;
        const char* documents;
    };
    // The fields after the name go, in order, to ADD_RIGHT, BROWSE_RIGHT, PRINT_RIGHT,
    // VERIFY_RIGHT and CURRENCY_RIGHT.
    static const Program programs[] = {
        {1, 1, "档案类别资料录入编辑", "是", "是", "是", "否", "否"},
        {1, 2, "档案资料录入编辑管理", "是", "是", "是", "否", "是"},
        {1, 3, "档案明细资料查询管理", "否", "是", "是", "否", "是"},
        {1, 4, "档案借阅记录查询管理", "否", "是", "是", "否", "否"},
        {1, 5, "EXCEL资料导入管理", "是", "是", "是", "否", "否"},
        {1, 6, "单位名称录入编辑", "是", "是", "否", "否", "否"},
        {1, 7, "档案借阅管理", "是", "是", "是", "否", "否"},
        {2, 1, "数据备份管理", "否", "是", "否", "否", "否"},
        {2, 2, "过时数据删除", "否", "是", "否", "否", "否"},
    };
    if (!exec(db,
              QStringLiteral("INSERT INTO SYS_COMPOSE_TABLE (COMPOSE_ID, COMPOSE_NAME) VALUES (1, %1), (2, %2)")
                  .arg(Sql::quote(QStringLiteral("档案管理")), Sql::quote(QStringLiteral("系统管理"))),
              error))
        return false;
    for (const Program& p : programs) {
        const QString sql =
            QStringLiteral("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, "
                           "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES (%1, %2, %3, %4, %5, %6, "
                           "%7, %8)")
                .arg(p.group)
                .arg(p.id)
                .arg(Sql::quote(QString::fromUtf8(p.name)), Sql::quote(QString::fromUtf8(p.add)),
                     Sql::quote(QString::fromUtf8(p.browse)), Sql::quote(QString::fromUtf8(p.print)),
                     Sql::quote(QString::fromUtf8(p.verify)), Sql::quote(QString::fromUtf8(p.documents)));
        if (!exec(db, sql, error))
            return false;
    }
    return true;
}

int version(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

namespace {

// Copies a table into one made by today's CREATE TABLE text, keeping row ids and every column both have.
bool rebuildTable(QSqlDatabase& db, const Table& t, QString* error)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(t.name))) {
        if (error)
            *error = info.lastError().text();
        return false;
    }
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toUpper();
    info.finish();
    QStringList cols;
    for (const Column& c : t.columns)
        if (present.contains(c.name.toUpper()))
            cols << c.name;
    // The copy gets today's CREATE text under the name <table>_UPGRADE; columns the old table
    // lacks start as NULL.
    Table fresh = t;
    fresh.name = t.name + QStringLiteral("_UPGRADE");
    const QString list = cols.join(QLatin1Char(','));
    if (!exec(db, createTableSql(fresh), error) ||
        !exec(db, QStringLiteral("INSERT INTO %1 (rowid,%2) SELECT rowid,%2 FROM %3").arg(fresh.name, list, t.name),
              error) ||
        !exec(db, QStringLiteral("DROP TABLE %1").arg(t.name), error) ||
        !exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, t.name), error))
        return false;
    // DROP TABLE took the old indexes with it, so today's indexes are made again on the renamed
    // table.
    for (const QString& sql : createIndexSql(t))
        if (!exec(db, sql, error))
            return false;
    return true;
}

// Version 0 to 1: the width checks leave the tables.
bool dropWidthChecks(QSqlDatabase& db, QString* error)
{
    // Only tables whose stored CREATE text mentions gbk_width are rebuilt; a table missing from
    // the file returns no row and is skipped.
    for (const Table& t : tables()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                        .arg(Sql::quote(t.name)))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        const bool stale = q.next() && q.value(0).toString().contains(QLatin1String("gbk_width"), Qt::CaseInsensitive);
        q.finish();
        if (stale && !rebuildTable(db, t, error))
            return false;
    }
    return true;
}

// Version 1 to 2: the sort key columns of the archives, filled from the text they sort (the connection has
// gbk_key()).
bool addSortKeys(QSqlDatabase& db, QString* error)
{
    // Columns already present are not added again; then one UPDATE fills all 14 keys of every row.
    // Without gbk_key on the connection the UPDATE fails and upgrade rolls back.
    const QString master = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(master))) {
        if (error)
            *error = info.lastError().text();
        return false;
    }
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toUpper();
    info.finish();
    QStringList sets;
    for (const QString& c : sortedTextColumns()) {
        const QString key = sortKeyColumn(c);
        if (!present.contains(key) &&
            !exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BLOB").arg(master, key), error))
            return false;
        sets << QStringLiteral("%1 = gbk_key(%2)").arg(key, c);
    }
    return exec(db, QStringLiteral("UPDATE %1 SET %2").arg(master, sets.join(QStringLiteral(", "))), error);
}

// Version 1 to 2: every table gets the indexes of today's schema (the archive list's sort indexes, each spare
// column with the type key); indexes of ours that today's schema no longer has are dropped.
bool matchIndexes(QSqlDatabase& db, QString* error)
{
    auto fail = [error](const QSqlQuery& q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    for (const Table& t : tables()) {
        // An index today's schema wants, named and numbered as createIndexSql would; present marks
        // that an existing index already serves it.
        struct Wanted
        {
            QString name;
            QString columns;
            bool unique;
            bool present = false;
        };
        QList<Wanted> wanted;
        int n = 0;
        for (const QStringList& cols : t.indexes)
            wanted << Wanted{QStringLiteral("IX_%1_%2").arg(t.name).arg(++n), cols.join(QLatin1Char(',')), false};
        for (const QStringList& cols : t.uniques)
            wanted << Wanted{QStringLiteral("UX_%1_%2").arg(t.name).arg(++n), cols.join(QLatin1Char(',')), true};

        // Our own indexes as they are: name, columns, unique. SQLite's automatic ones are left alone.
        QSqlQuery list(db);
        // sql IS NOT NULL leaves out SQLite's automatic indexes for PRIMARY KEY and UNIQUE
        // constraints, whose sql is NULL.
        if (!list.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = %1 "
                                      "COLLATE NOCASE AND sql IS NOT NULL")
                           .arg(Sql::quote(t.name))))
            return fail(list);
        QStringList names;
        while (list.next())
            names << list.value(0).toString();
        list.finish();
        QStringList taken;
        for (const QString& name : std::as_const(names)) {
            QSqlQuery info(db);
            // The index's columns in key order, as "A,B", to compare with the joined columns of a
            // wanted entry.
            if (!info.exec(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM "
                                          "pragma_index_info(%1) ORDER BY seqno)")
                               .arg(Sql::quote(name))) ||
                !info.next())
                return fail(info);
            const QString columns = info.value(0).toString();
            info.finish();
            QSqlQuery uniq(db);
            if (!uniq.exec(QStringLiteral("SELECT \"unique\" FROM pragma_index_list(%1) WHERE name = %2")
                               .arg(Sql::quote(t.name), Sql::quote(name))) ||
                !uniq.next())
                return fail(uniq);
            const bool unique = uniq.value(0).toInt() != 0;
            uniq.finish();
            // An existing index is kept when it matches an unclaimed entry in columns and
            // uniqueness, whatever its name; each entry claims one index at most, so a second
            // index with the same columns is dropped.
            bool kept = false;
            for (Wanted& w : wanted)
                if (!w.present && w.unique == unique && w.columns.compare(columns, Qt::CaseInsensitive) == 0) {
                    w.present = kept = true;
                    break;
                }
            if (kept) {
                taken << name.toUpper();
                continue;
            }
            // Every other index on the table that has CREATE text is dropped.
            if (!exec(db, QStringLiteral("DROP INDEX %1").arg(name), error))
                return false;
        }
        for (const Wanted& w : std::as_const(wanted)) {
            if (w.present)
                continue;
            // A kept index can hold the wanted name: if IX_T_2 was kept for entry 3's columns,
            // entry 2 is created as IX_T_2_2.
            QString name = w.name;
            while (taken.contains(name.toUpper()))
                name += QStringLiteral("_2");
            taken << name.toUpper();
            if (!exec(db,
                      QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(w.unique ? QStringLiteral("UNIQUE ") : QString(), name, t.name, w.columns),
                      error))
                return false;
        }
    }
    return true;
}

} // namespace

// Steps are cumulative: a file at version 0 runs all of them, one at version 1 only the sort keys
// and indexes. All run in one transaction with the new user_version, so a failure leaves the file
// at its old version.
bool upgrade(QSqlDatabase db, QString* error)
{
    const int from = version(db);
    if (from < 0) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (from == Version)
        return true;
    // A file stamped by a newer program is refused and left unchanged.
    if (from > Version) {
        if (error)
            *error = QStringLiteral("数据库由较新版本的程序建立(版本 %1),本程序不能使用").arg(from);
        return false;
    }
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    bool ok = true;
    if (from < 1)
        ok = dropWidthChecks(db, error);
    if (ok && from < 2)
        ok = addSortKeys(db, error) && matchIndexes(db, error);
    if (ok)
        ok = exec(db, QStringLiteral("PRAGMA user_version = %1").arg(Version), error);
    // When a step failed, its own message is already in error; only a failed commit takes the
    // database's message.
    if (!ok || !db.commit()) {
        if (ok && error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// For each table with width-limited text columns, a BEFORE INSERT and a BEFORE UPDATE OF trigger
// abort the statement with WidthRefusal when gbk_width of a new value exceeds the column's width;
// for TEXT_FIELD1 the test is gbk_width(NEW.TEXT_FIELD1) > 50. Like the sort key triggers they are
// TEMP and belong to one connection.
QStringList widthTriggerSql()
{
    QStringList out;
    for (const Table& t : tables()) {
        QStringList onInsert;
        QStringList onUpdate;
        QStringList columns;
        for (const Column& c : t.columns) {
            if (c.kind != ColumnKind::Text || c.width <= 0)
                continue;
            const QString wide = QStringLiteral("gbk_width(NEW.%1) > %2").arg(c.name).arg(c.width);
            onInsert << wide;
            // A value some other tool left too wide does not block changes to the row's other columns.
            onUpdate << QStringLiteral("(NEW.%1 IS NOT OLD.%1 AND %2)").arg(c.name, wide);
            columns << c.name;
        }
        // A table without a width-limited text column gets no triggers.
        if (columns.isEmpty())
            continue;
        const QString raise = QStringLiteral(" BEGIN SELECT RAISE(ABORT, '%1'); END").arg(QLatin1String(WidthRefusal));
        out << QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS WIDTH_INSERT_%1 BEFORE INSERT ON main.%1 WHEN %2")
                       .arg(t.name, onInsert.join(QStringLiteral(" OR "))) +
                   raise;
        out << QStringLiteral(
                   "CREATE TEMP TRIGGER IF NOT EXISTS WIDTH_UPDATE_%1 BEFORE UPDATE OF %2 ON main.%1 WHEN %3")
                       .arg(t.name, columns.join(QLatin1Char(',')), onUpdate.join(QStringLiteral(" OR "))) +
                   raise;
    }
    return out;
}

// Expects a database without these tables: CREATE TABLE has no IF NOT EXISTS, so an existing table
// fails the statement and everything rolls back.
bool create(QSqlDatabase db, QString* error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (const Table& t : tables()) {
        if (!exec(db, createTableSql(t), error)) {
            db.rollback();
            return false;
        }
        for (const QString& sql : createIndexSql(t))
            if (!exec(db, sql, error)) {
                db.rollback();
                return false;
            }
    }
    // The file is stamped with Version, so a later upgrade finds nothing to do.
    if (!insertDeliveredRows(db, error) || !exec(db, QStringLiteral("PRAGMA user_version = %1").arg(Version), error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace Schema
