/*
 * Builds what the detail screens need for the items of one archive from the configured detail
 * fields: the list declarations, the SELECT statement, the print fields, the checks run before
 * saving and the defaults of a new item. read() supplies the fields in configuration order, and
 * every other function takes them as read, so those functions run after it. None of the functions
 * keep state between calls. The archive key reaches the statements only through ownerCondition,
 * which confines a statement or a check to that archive's items.
 */
#include "core/archive/DetailFields.h"

#include "core/common/AppContext.h"
#include "core/db/FieldConfig.h"
#include "core/db/FunLib.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

namespace DetailFields {

namespace {

// The find kind is set on the copy built from name, caption, kind and visibility. The audit
// columns pass their own find kinds and the hidden keys pass none.
TFieldsData declare(const QString& name, const QString& caption, FieldKind kind, const QString& find, bool shown = true)
{
    TFieldsData f(name, caption, kind, shown);
    f.findKind = find;
    return f;
}

QString ownerCondition(const QString& archiveKey)
{
    // Gives the WHERE fragment that keeps a statement to one archive's items. The key goes through
    // Sql::quote before it joins the statement text.
    return OwnerKey + QStringLiteral(" = ") + Sql::quote(archiveKey);
}

} // namespace

std::optional<ArchiveFields::Fields> read(QString* error)
{
    // The detail generic columns are handed to the shared reader together with the detail
    // configuration table.
    return ArchiveFields::read(ConfigTable, Schema::detailGenericColumns(), error);
}

bool ensureDefaults(QString* error)
{
    return FieldConfig::ensureDefaults(FieldConfig::detailTable(), nullptr, error);
}

TFieldsDataArray declarations(const ArchiveFields::Fields& fields)
{
    TFieldsDataArray out;
    for (const ArchiveFields::Field& f : fields) {
        TFieldsData d = declare(f.name, f.caption, ArchiveFields::valueKind(f.type), f.findType);
        d.displayWidth = f.displayWidth;
        // Footers: the number column carries a fixed label, the name column a count of the rows,
        // and any other numeric column a sum. Columns of other kinds get no footer.
        if (f.name == NumberColumn)
            d.footerKind = QStringLiteral("合计");
        else if (f.name == NameColumn)
            d.footerKind = QStringLiteral("@Count");
        else if (d.valueKind == FieldKind::Number)
            d.footerKind = QStringLiteral("@Sum");
        out << d;
    }
    // The audit columns follow the configured ones with their own captions and find kinds. The
    // owner and record keys close the list, hidden, with their column names as captions.
    out << declare(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), FieldKind::Text, "T")
        << declare(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), FieldKind::Date, "D")
        << declare(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), FieldKind::Text, "T")
        << declare(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), FieldKind::Date, "D")
        << declare(OwnerKey, OwnerKey, FieldKind::Text, {}, false)
        << declare(RecordKey, RecordKey, FieldKind::Text, {}, false);
    return out;
}

QString listStatement(const ArchiveFields::Fields& fields, const QString& archiveKey, const QString& orderBy)
{
    QStringList columns;
    // A configured name enters only once, even when the configuration repeats it.
    for (const ArchiveFields::Field& f : fields)
        if (!columns.contains(f.name))
            columns << f.name;
    // The audit columns and both keys always follow, so every column declarations() adds is
    // present in the rows.
    for (const char* c :
         {"CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE", "ARCHIVE_RECORD_ID", "DETAIL_RECORD_ID"})
        columns << QString::fromLatin1(c);
    // Generic columns not yet listed come last, so the rows carry them even when they are not
    // configured.
    for (const QString& c : Schema::detailGenericColumns())
        if (!columns.contains(c))
            columns << c;
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + DetailTable +
           QStringLiteral(" WHERE ") + ownerCondition(archiveKey) + orderBy;
}

TPrintFieldsArray printFields(const ArchiveFields::Fields& fields)
{
    TPrintFieldsArray out;
    for (const ArchiveFields::Field& f : fields) {
        PrintField p;
        p.fieldName = f.name;
        p.caption = f.caption;
        p.dataSet = QStringLiteral("D");
        p.single = false;
        p.rows = true;
        out << p;
    }
    return out;
}

QString captionOf(const ArchiveFields::Fields& fields, const QString& column)
{
    // A configured caption wins. The number and the name fall back to fixed captions; any other
    // unconfigured column gives an empty string.
    const QString caption = ArchiveFields::captionOf(fields, column);
    if (!caption.isEmpty())
        return caption;
    if (column == NumberColumn)
        return QStringLiteral("资料编号");
    if (column == NameColumn)
        return QStringLiteral("资料名称");
    return {};
}

TCheckDataArray checks(const ArchiveFields::Fields& fields, const QString& archiveKey)
{
    TCheckData number;
    // The tail adds the owner condition, so numbers are compared only among items of the same
    // archive: two archives may both hold item 0001.
    number.conditions = {TCheckFieldsData::same(NumberColumn)};
    number.checkedColumn = NumberColumn;
    number.head = QStringLiteral("SELECT DETAIL_ARCHIVE_ID FROM ") + DetailTable + QStringLiteral(" WHERE ");
    number.tail = QStringLiteral(" AND ") + ownerCondition(archiveKey);
    number.message = DetailFields::captionOf(fields, NumberColumn) + QStringLiteral("重复");
    TCheckData key;
    // This check has no tail, so a record key must be unique across the whole detail table.
    key.conditions = {TCheckFieldsData::same(RecordKey)};
    key.checkedColumn = RecordKey;
    key.head = QStringLiteral("SELECT DETAIL_RECORD_ID FROM ") + DetailTable + QStringLiteral(" WHERE ");
    key.message = QStringLiteral("纪录编号重复");
    return {number, key};
}

TInsertDataArray inserts(const ArchiveFields::Fields& fields, const QString& archiveKey, bool automaticNumbers)
{
    TInsertData key;
    key.fieldName = RecordKey;
    key.caption = QStringLiteral("记录编号");
    key.kind = QStringLiteral("T");
    // Item record keys are text keys with the prefix C.
    key.prefix = QStringLiteral("C");
    const AppContext& ctx = AppContext::instance();
    TInsertDataArray out{key,
                         TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName),
                         TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate)};
    if (automaticNumbers) {
        TInsertData number;
        number.fieldName = NumberColumn;
        // The number default takes the same caption as the number column of the list.
        number.caption = DetailFields::captionOf(fields, NumberColumn);
        number.kind = QStringLiteral("C");
        number.width = NumberWidth;
        // Only numbers of the series' own shape count: a typed "A12" or "12345" does not move it.
        number.condition =
            ownerCondition(archiveKey) + QStringLiteral(" AND DETAIL_ARCHIVE_ID GLOB '[0-9][0-9][0-9][0-9]'");
        out << number;
    }
    return out;
}

} // namespace DetailFields
