#pragma once

#include "core/archive/ArchiveFields.h"

#include <QHash>
#include <QString>

#include <optional>

// What the detail screens build from the detail configuration (SYS_ARCHIVE_DETAIL_FIELD_TABLE): the twin of
// ArchiveFields for the items inside an archive. Items belong to one archive (ARCHIVE_RECORD_ID), and their
// numbers are unique within it.
namespace DetailFields {

inline const QString DetailTable = QStringLiteral("QN_ARCHIVE_DETAIL_TABLE");
inline const QString ConfigTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
inline const QString NumberColumn = QStringLiteral("DETAIL_ARCHIVE_ID");
inline const QString NameColumn = QStringLiteral("DETAIL_ARCHIVE_NAME");
inline const QString NoteColumn = QStringLiteral("DETAIL_TEXT_NOTE");
inline const QString RecordKey = QStringLiteral("DETAIL_RECORD_ID");
inline const QString OwnerKey = QStringLiteral("ARCHIVE_RECORD_ID");
// Automatic item numbers: four digits, counted within the archive.
constexpr int NumberWidth = 4;

// The configuration in FIELD_ORDER order; nullopt when the table cannot be read.
std::optional<ArchiveFields::Fields> read(QString* error = nullptr);
// Writes the three delivered rows when the table holds none.
bool ensureDefaults(QString* error = nullptr);

// The list's declarations: the configured columns, the four audit columns, the two keys (hidden).
TFieldsDataArray declarations(const ArchiveFields::Fields& fields);
// The items of one archive, the configured columns first in their order; orderBy with its " ORDER BY ".
QString listStatement(const ArchiveFields::Fields& fields, const QString& archiveKey, const QString& orderBy);
// The print fields of the detail data set ("D"), offered as report rows only.
TPrintFieldsArray printFields(const ArchiveFields::Fields& fields);

// The checks run before an item is saved: its number within the archive, then its record key.
TCheckDataArray checks(const ArchiveFields::Fields& fields, const QString& archiveKey);
// The defaults of a new item: record key, creator and date, and with automatic numbers the next number of
// the archive. The owner key is set by the window, which knows the current archive.
TInsertDataArray inserts(const ArchiveFields::Fields& fields, const QString& archiveKey, bool automaticNumbers);
// The configured caption of a detail column, or the delivered one of the number and the name.
QString captionOf(const ArchiveFields::Fields& fields, const QString& column);

} // namespace DetailFields

// The captions of the detail columns, kept apart from the archive columns' (the same column names).
using DetailCaptions = ColumnCaptions<CaptionTable::Detail>;
