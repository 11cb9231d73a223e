#pragma once

#include "core/query/QnQuery.h"

#include <QString>

// Archive numbers and their scope under the numbering mode ("分类编号"): 0 one series for the whole
// catalogue, 1 one per first-level type, 2 one per type, 3 numbers never compared.
namespace ArchiveNumbering {

// An automatic archive number: the four-digit year and a six-digit sequence.
constexpr int Width = 10;
constexpr int SequenceDigits = 6;

struct Scope
{
    bool set = false;        // mode 3 sets nothing: the scopes stay as they were
    QString uniquenessTail;  // appended to the duplicate checks (" AND …"), empty for the whole table
    QString numberCondition; // the archives among which the next number is counted, empty for all
};
Scope scope(int mode, const QString& typeKey);

// The insert default of ARCHIVE_ID: the highest sequence of the year among numbers of the documented shape
// only (a typed "2009ABC" or "20091234567" does not move the series), within condition.
TInsertData archiveIdDefault(const QString& caption, const QString& year, const QString& condition);

// A drawn number longer than Width: the year's sequence is used up.
bool exhausted(const QString& number);

} // namespace ArchiveNumbering
