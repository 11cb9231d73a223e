#pragma once

#include <QString>

// Removing outdated data. Each removal runs in one transaction: a failed statement leaves every row as it
// was. Stored copies of attachments are deleted only after the commit.
namespace DataRemoval {

// The finished lendings (RETURN_DATE set) whose LEND_DATE lies in year; lendings not yet returned stay.
bool removeLendingsOfYear(int year, qint64* removed, QString* error);

// The archives that condition selects (empty: every archive), with their details, the attachment rows of
// both and their contents rows, and their lendings; then the stored copies in installDir/DataFile that
// lost their owner. removed gets the number of archives.
bool removeArchives(const QString& condition, const QString& installDir, qint64* removed, QString* error);

// Every archive, detail, attachment and lending row; then the folder installDir/DataFile, only when it
// is that folder itself (not a link to somewhere else).
bool removeAllArchiveData(const QString& installDir, QString* error);

} // namespace DataRemoval
