#pragma once

#include "core/archive/ArchiveFields.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which spreadsheet column fills which column of the table: one pair per mapped column, in the order the
// user set them. One mapping is kept for archives and one for detail items, each replaced whole.
namespace ImportMapping {

inline const QString ArchiveTable = QStringLiteral("QN_INTO_ARCHIVE_FIELD_TABLE");
inline const QString DetailTable = QStringLiteral("QN_INTO_ARCHIVE_DETAIL_FIELD_TABLE");

struct Pair
{
    QString column;  // TABLE_FIELD_NAME
    QString heading; // EXCEL_FIELD_NAME
};
using Pairs = QList<Pair>;

// The stored pairs in FIELD_ORDER order whose column is one of columns (a pair naming anything else is left
// out, so a damaged row never puts a strange name into SQL); nullopt when the table cannot be read.
std::optional<Pairs> read(const QString& table, const QStringList& columns, QString* error = nullptr);
// Replaces the stored mapping in one transaction: the old rows go only when every new row is written.
// error says which step failed: "旧的要导入的字段设置删除过程发生错误" or the writing of a row.
bool write(const QString& table, const Pairs& pairs, QString* error = nullptr);

// Headings matched to the configured captions (trimmed, exact), in the sheet's order.
Pairs byCaptions(const ArchiveFields::Fields& fields, const QStringList& headings);

// A mapping file: a spreadsheet (.csv, .xlsx, .xls) whose rows each hold a sheet heading and, beside it, the
// caption or the column name of the field it fills; a first row "EXCEL字段" / "档案字段" is taken as headings.
// False with a message naming the file and the row when a row names no configured field.
bool readFile(const QString& path, const ArchiveFields::Fields& fields, Pairs* pairs, QString* error);

} // namespace ImportMapping
