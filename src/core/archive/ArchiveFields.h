#pragma once

#include "core/query/QnQuery.h"
#include "core/report/PrintFields.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the archive screens build from the field configuration (SYS_ARCHIVE_FIELD_TABLE): the column
// declarations of the list and the search, the sort choice, the duplicate checks and the print fields.
// Rows that do not name one of the 25 spare columns are left out, so a damaged configuration never puts a
// strange name into SQL.
namespace ArchiveFields {

inline const QString MasterTable = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");
inline const QString ConfigTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

struct Field
{
    QString name;
    QString caption;
    QString type;     // "String", "Integer", "Float", "Date"
    QString findType; // the search kind ("T", "DT", "D", …)
    int displayWidth = 0;
    int order = 0; // the place on the entry form, 1 to 21
    bool sortOffered = false;
    bool askDuplicates = false; // "String" rows with FIELD_ITERATION 1
};
using Fields = QList<Field>;

// The configuration in FIELD_ORDER order; nullopt when the table cannot be read.
std::optional<Fields> read(QString* error = nullptr);
// The same from another configuration table (the detail items' own); rows that do not name one of that
// table's 25 columns are left out.
std::optional<Fields> read(const QString& configTable, const QStringList& columns, QString* error = nullptr);
// Writes the six delivered rows when the table holds none.
bool ensureDefaults(QString* error = nullptr);

// The value kind of a configured type.
FieldKind valueKind(const QString& type);
bool isDateType(const QString& type);

// The list's declarations: the type name, the configured columns, the four audit columns, the two keys.
TFieldsDataArray declarations(const Fields& fields);

struct SortEntry
{
    QString column;
    QString caption;
};
QList<SortEntry> sortList(const Fields& fields);

// The print fields of the master data set: offered as report rows too (the browser's own list) or only as
// single values (the list handed to the detail and lending windows).
TPrintFieldsArray printFields(const Fields& fields, bool asRows);

// The checks run before an archive is saved, in order: the archive number (none in numbering mode 3), one
// question per ask-on-duplicate column, the record key. Their scope tails are set by the record editor.
TCheckDataArray checks(const Fields& fields, int numberingMode);

// The condition selecting a type and every type below it (empty for the root). It is written so that the
// list walks the index of its sort column and tests the type from that index: the first rows of any branch
// come at once, whatever the column.
QString branchCondition(const QString& typeKey);
// The order clause as the SQL gives it: " ORDER BY column" of a text column sorts by the column's GBK sort key.
QString sqlOrder(const QString& orderBy);
// The list's statement: the type's name, the configured columns in their order, the audit columns, the keys
// and the other spare columns; condition without " WHERE ", orderBy with its " ORDER BY ". The staging table
// has the same columns and is listed the same way.
QString listStatement(const Fields& fields, const QString& condition, const QString& orderBy,
                      const QString& table = MasterTable);

// The configured caption of a column, empty when it is not configured.
QString captionOf(const Fields& fields, const QString& column);

} // namespace ArchiveFields

// The configured captions of a table's 25 spare columns, for every screen that shows those columns. The
// screens that read the configuration store it here; each table has its own set.
enum class CaptionTable
{
    Archive,
    Detail
};

template <CaptionTable Table> class ColumnCaptions
{
public:
    static void store(const ArchiveFields::Fields& fields);
    // The caption of a column, or empty when it is not configured.
    static QString caption(const QString& column);
    static QHash<QString, QString> all();

private:
    static QHash<QString, QString>& captions();
};

using ArchiveCaptions = ColumnCaptions<CaptionTable::Archive>;
