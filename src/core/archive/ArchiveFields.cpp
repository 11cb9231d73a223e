/*
 * Turns the rows of the archive field configuration into what the archive screens use: column
 * declarations, sort choices, print fields, the list statement and the pre-save duplicate checks.
 * read() is the entry point and keeps only rows that name one of the given columns. The other
 * functions build from its Fields list and do no queries of their own. ColumnCaptions keeps one
 * process-wide caption map per table, filled by store() and read by every screen that shows those
 * columns.
 */
#include "core/archive/ArchiveFields.h"

#include "core/db/Database.h"
#include "core/db/FieldConfig.h"
#include "core/db/FunLib.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ArchiveFields {

namespace {

// Adds the search kind and the required flag to the TFieldsData constructor. The shown and
// required defaults fit the usual visible, optional column.
TFieldsData declare(const QString& name, const QString& caption, FieldKind kind, const QString& find, bool shown = true,
                    bool required = false)
{
    TFieldsData f(name, caption, kind, shown);
    f.findKind = find;
    f.required = required;
    return f;
}

} // namespace

std::optional<Fields> read(QString* error)
{
    // Defaults to the archive configuration table, limited to the master table's generic spare
    // columns.
    return read(ConfigTable, Schema::genericColumns(), error);
}

std::optional<Fields> read(const QString& configTable, const QStringList& columns, QString* error)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_FIND_TYPE, "
                               "FIELD_DISPLAY_WIDTH, FIELD_ORDER, FIELD_ORDER_TYPE, FIELD_ITERATION FROM ") +
                Sql::identifier(configTable) + QStringLiteral(" ORDER BY FIELD_ORDER"))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    Fields out;
    while (q.next()) {
        Field f;
        // The name is trimmed and uppercased before it is checked against columns. A stored
        // "archive_id " still matches, and any row whose name is not an allowed column is dropped
        // before it can reach SQL.
        f.name = q.value(0).toString().trimmed().toUpper();
        if (!columns.contains(f.name))
            continue;
        f.caption = q.value(1).toString().trimmed();
        f.type = q.value(2).toString().trimmed();
        f.findType = q.value(3).toString().trimmed();
        f.displayWidth = q.value(4).toInt();
        f.order = q.value(5).toInt();
        // FIELD_ORDER_TYPE offers the column for sorting only when it holds exactly this marker
        // text. Any other value, empty included, means not offered.
        f.sortOffered = q.value(6).toString() == QStringLiteral("是");
        // Only a "String" column (any case) with FIELD_ITERATION 1 asks about duplicates. An
        // Integer column with 1 does not.
        f.askDuplicates = f.type.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0 && q.value(7).toInt() == 1;
        out << f;
    }
    return out;
}

bool ensureDefaults(QString* error)
{
    // Any existing row, valid or not, counts as configured, so defaults are written only into an
    // empty table.
    if (LookupNumber(QStringLiteral("SELECT COUNT(*) FROM ") + ConfigTable) > 0)
        return true;
    if (!FieldConfig::writeArchiveDefaults()) {
        if (error)
            *error = QStringLiteral("档案字段设置写入失败");
        return false;
    }
    return true;
}

// Matching ignores case. "String", an empty type and any unknown type all fall back to Text.
FieldKind valueKind(const QString& type)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("INTEGER") || t == QLatin1String("FLOAT"))
        return FieldKind::Number;
    if (t == QLatin1String("DATE"))
        return FieldKind::Date;
    return FieldKind::Text;
}

bool isDateType(const QString& type)
{
    return type.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0;
}

TFieldsDataArray declarations(const Fields& fields)
{
    TFieldsDataArray out;
    // The type name always comes first. Its footer shows the total label, and its width is fixed
    // at 20 because it has no configuration row.
    TFieldsData typeName =
        declare(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), FieldKind::Text, {});
    typeName.displayWidth = 20;
    typeName.footerKind = QStringLiteral("合计");
    out << typeName;
    for (const Field& f : fields) {
        TFieldsData d = declare(f.name, f.caption, valueKind(f.type), f.findType);
        d.displayWidth = f.displayWidth;
        // ARCHIVE_ID gets a count footer even when it is configured as a number. Every other
        // numeric column gets a sum footer.
        if (f.name == QLatin1String("ARCHIVE_ID"))
            d.footerKind = QStringLiteral("@Count");
        else if (d.valueKind == FieldKind::Number)
            d.footerKind = QStringLiteral("@Sum");
        out << d;
    }
    // The audit columns get fixed search kinds. The two keys have no search kind, are hidden and
    // are required.
    out << declare(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), FieldKind::Text, "T")
        << declare(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), FieldKind::Date, "D")
        << declare(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), FieldKind::Text, "T")
        << declare(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), FieldKind::Date, "D")
        << declare(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("记录编号"), FieldKind::Text, {}, false, true)
        << declare(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), FieldKind::Text, {}, false,
                   true);
    return out;
}

QList<SortEntry> sortList(const Fields& fields)
{
    QList<SortEntry> out;
    // Keeps the configuration's FIELD_ORDER order.
    for (const Field& f : fields)
        if (f.sortOffered)
            out << SortEntry{f.name, f.caption};
    return out;
}

TPrintFieldsArray printFields(const Fields& fields, bool asRows)
{
    TPrintFieldsArray out;
    auto add = [&](const QString& name, const QString& caption) {
        PrintField p;
        p.fieldName = name;
        p.caption = caption;
        // Every field belongs to the master data set "M" and is a single value. asRows decides
        // whether each may also be used as a report row.
        p.dataSet = QStringLiteral("M");
        p.single = true;
        p.rows = asRows;
        out << p;
    };
    add(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"));
    for (const Field& f : fields)
        add(f.name, f.caption);
    add(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"));
    add(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"));
    add(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"));
    add(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"));
    return out;
}

QString branchCondition(const QString& typeKey)
{
    // The empty key and G001 both yield no condition, so the list shows every archive.
    if (typeKey.isEmpty() || typeKey == QLatin1String("G001"))
        return {};
    return Sql::prefixCondition(Sql::unindexed(QStringLiteral("ARCHIVE_TYPE_ID")), typeKey);
}

QString sqlOrder(const QString& orderBy)
{
    // Only a clause with exactly one bare column is rewritten. "ORDER BY ARCHIVE_ID" goes through
    // Schema::orderColumn, while "ORDER BY A, B", "ORDER BY X DESC" or an empty string come back
    // unchanged.
    static const QRegularExpression one(QStringLiteral("^\\s*ORDER\\s+BY\\s+([A-Za-z_][A-Za-z_0-9]*)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = one.match(orderBy);
    if (!m.hasMatch())
        return orderBy;
    return QStringLiteral(" ORDER BY ") + Schema::orderColumn(m.captured(1));
}

// Only the archive table keeps sort keys; another table's text column is sorted by the GBK collation.
static QString textOrder(const QString& orderBy)
{
    static const QRegularExpression one(QStringLiteral("^\\s*ORDER\\s+BY\\s+([A-Za-z_][A-Za-z_0-9]*)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = one.match(orderBy);
    // Also left unchanged when the single column is not one of Schema's sorted text columns. A
    // number or date column keeps its plain order.
    if (!m.hasMatch() || !Schema::sortedTextColumns().contains(m.captured(1).toUpper()))
        return orderBy;
    return QStringLiteral(" ORDER BY ") + Sql::orderByText(m.captured(1));
}

QString listStatement(const Fields& fields, const QString& condition, const QString& orderBy, const QString& table)
{
    const QString from = Sql::identifier(table);
    // The type name is read by a correlated subquery qualified with the quoted table name. This
    // works the same for the master table and for the staging table.
    QStringList columns{QStringLiteral("(SELECT T.ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE T WHERE "
                                       "T.ARCHIVE_TYPE_ID = %1.ARCHIVE_TYPE_ID) AS ARCHIVE_TYPE_NAME")
                            .arg(from)};
    // Configured columns come first, in their order and once each. The audit and key columns
    // follow, then any generic column still missing, so the result set always carries every spare
    // column.
    for (const Field& f : fields)
        if (!columns.contains(f.name))
            columns << f.name;
    for (const char* c :
         {"CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE", "ARCHIVE_RECORD_ID", "ARCHIVE_TYPE_ID"})
        columns << QString::fromLatin1(c);
    for (const QString& c : Schema::genericColumns())
        if (!columns.contains(c))
            columns << c;
    // A blank or whitespace-only condition adds no WHERE. Only the master table uses its sort-key
    // ordering; any other table gets the text collation order.
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from +
           (condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
           (from == MasterTable ? sqlOrder(orderBy) : textOrder(orderBy));
}

QString captionOf(const Fields& fields, const QString& column)
{
    // Compares names ignoring case and returns the first match.
    for (const Field& f : fields)
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return f.caption;
    return {};
}

TCheckDataArray checks(const Fields& fields, int numberingMode)
{
    TCheckDataArray out;
    const QString head = QStringLiteral("SELECT ARCHIVE_ID FROM ") + MasterTable + QStringLiteral(" WHERE ");
    // Numbering mode 3 never compares archive numbers, so no number check is added.
    if (numberingMode != 3) {
        TCheckData number;
        number.conditions = {TCheckFieldsData::same(QStringLiteral("ARCHIVE_ID"))};
        number.checkedColumn = QStringLiteral("ARCHIVE_ID");
        number.head = head;
        QString caption = captionOf(fields, QStringLiteral("ARCHIVE_ID"));
        // When ARCHIVE_ID has no configured caption, the message falls back to a fixed caption.
        if (caption.isEmpty())
            caption = QStringLiteral("档案编号");
        number.message = caption + QStringLiteral("重复");
        out << number;
    }
    for (const Field& f : fields) {
        if (!f.askDuplicates)
            continue;
        TCheckData ask;
        ask.conditions = {TCheckFieldsData::same(f.name)};
        ask.checkedColumn = f.name;
        ask.head = head;
        ask.message = f.caption + QStringLiteral("重复,是否保存");
        ask.ask = true;
        ask.skipWhenEmpty = true; // an empty value repeats nothing
        out << ask;
    }
    // The record key check is always added last, whatever the mode or configuration. Its head
    // selects ARCHIVE_RECORD_ID rather than ARCHIVE_ID.
    TCheckData key;
    key.conditions = {TCheckFieldsData::same(QStringLiteral("ARCHIVE_RECORD_ID"))};
    key.checkedColumn = QStringLiteral("ARCHIVE_RECORD_ID");
    key.head = QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ") + MasterTable + QStringLiteral(" WHERE ");
    key.message = QStringLiteral("纪录编号重复");
    out << key;
    return out;
}

} // namespace ArchiveFields

template <CaptionTable Table> QHash<QString, QString>& ColumnCaptions<Table>::captions()
{
    // A function-local static is created once per instantiation, so Archive and Detail each keep a
    // separate map for the whole process.
    static QHash<QString, QString> c;
    return c;
}

template <CaptionTable Table> void ColumnCaptions<Table>::store(const ArchiveFields::Fields& fields)
{
    // Clearing first means a column dropped from the configuration also loses its old caption.
    captions().clear();
    for (const ArchiveFields::Field& f : fields)
        captions().insert(f.name, f.caption);
}

template <CaptionTable Table> QString ColumnCaptions<Table>::caption(const QString& column)
{
    // The lookup is uppercased. Names that come from read() are already uppercase, so any spelling
    // of the column finds them.
    return captions().value(column.toUpper());
}

template <CaptionTable Table> QHash<QString, QString> ColumnCaptions<Table>::all()
{
    // Returned by value, so later store() calls do not change a map the caller already holds.
    return captions();
}

// These explicit instantiations let other files call the members defined only here for both
// tables.
template class ColumnCaptions<CaptionTable::Archive>;
template class ColumnCaptions<CaptionTable::Detail>;
