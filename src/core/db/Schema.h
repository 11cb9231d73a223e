#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of the archive room, their columns, widths, keys and indexes, and the rows delivered with
// an empty database. Only the installation step and the rebuild create tables; the program never alters them.
namespace Schema {

enum class ColumnKind
{
    Text,
    Date,
    Number,
    Integer,
    Blob
};

// The range of an integer column: the 32-bit range the archive room's numbers have always had.
inline constexpr qint64 IntegerMin = -2147483647LL - 1;
inline constexpr qint64 IntegerMax = 2147483647LL;

struct Column
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0; // GBK bytes for text columns; 0 means no limit
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
    QList<QStringList> indexes; // plain indexes, one column list each
    QList<QStringList> uniques; // unique indexes
};

const QList<Table>& tables();
const Table* table(const QString& name); // case-insensitive
const Column* column(const QString& table, const QString& column);
// The GBK byte width of a text column, 0 when it has none or is unknown.
int textWidth(const QString& table, const QString& column);

// The 25 generic column names, without and with the detail prefix.
QStringList genericColumns();
QStringList detailGenericColumns();
// Text is listed in GBK order: each text spare column of the archives has a sort key column beside it
// ("GBK_" + column, the bytes of Gbk::sortKey) with an index, kept up to date on the program's connection by
// the triggers of sortKeyTriggerSql. A row another SQLite tool writes keeps an empty (or its old) key, and
// sorts by it, until its text is next changed through the program.
QString sortKeyColumn(const QString& column);
// ARCHIVE_NAME, TEXT_FIELD1 … TEXT_FIELD12, TEXT_NOTE (the archive number sorts as it is stored).
QStringList sortedTextColumns();
// What an ORDER BY on column of the archives names: the sort key of a text column, otherwise the column.
QString orderColumn(const QString& column);
// TEMP triggers that set the sort keys of every archive row written on this connection (needs gbk_key()).
QStringList sortKeyTriggerSql();
// The 27 value-list tables, as (table, column).
QList<QPair<QString, QString>> valueListTables();
// The nine per-user grid layout tables.
QStringList layoutTables();

// The schema version kept in PRAGMA user_version. 0 is the first release, whose width checks called a
// function only this program registers; 1 keeps only checks any SQLite tool can evaluate; 2 indexes every spare
// column of the archives together with the type key, for the archive list's sort orders, and keeps a GBK sort
// key beside each text spare column.
constexpr int Version = 2;

// The schema version of db (PRAGMA user_version), -1 when it cannot be read.
int version(QSqlDatabase db);
// Brings a database of an older schema version to Version in one transaction; a newer one is refused.
bool upgrade(QSqlDatabase db, QString* error);
// TEMP triggers that refuse text wider than its column (in GBK bytes) on this connection only: the file
// stays free of our functions while every writer of the program is held to the widths. The connection
// must have the gbk_width() function.
QStringList widthTriggerSql();
// The text of the RAISE in those triggers, so the error translation can tell it from other trigger errors.
inline constexpr char WidthRefusal[] = "GBK width exceeded";

// Creates every table and index and inserts the delivered rows, in one transaction.
bool create(QSqlDatabase db, QString* error);
// CREATE TABLE text of one table (used by the rebuild as well).
QString createTableSql(const Table& t);
QStringList createIndexSql(const Table& t);
// Inserts the delivered rows (program groups and programs).
bool insertDeliveredRows(QSqlDatabase db, QString* error);

} // namespace Schema
