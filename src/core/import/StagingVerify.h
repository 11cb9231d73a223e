#pragma once

#include "core/archive/ArchiveFields.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Verification of staged archives: each staged row is checked as normal entry checks an archive, and when
// every check passes it is inserted into the archive table and removed from staging in one savepoint, so a
// row is never in both tables or in neither. Rows go in chunks, one transaction per chunk; every check is
// one statement prepared once. The scope of the archive number (numbering mode 1 and 2) comes from each
// row's own type.
namespace StagingVerify {

inline const QString StagingTable = QStringLiteral("QN_TARCHIVE_MASTER_TABLE");

struct Options
{
    ArchiveFields::Fields fields;
    int numberingMode = 0;
    bool automaticNumbers = false; // a clashing archive number is drawn again instead of refused
    QString year;                  // of the working date, for drawn numbers
    int chunk = 500;               // rows per transaction
    // The question of an ask-on-duplicate column ("… 重复,是否保存"); no answer (empty function) is no.
    std::function<bool(const QString& question)> ask;
};

struct Refusal
{
    QString key;
    QString archiveId;
    QString name;
    QString message;
};

struct Result
{
    qint64 verified = 0;
    qint64 seen = 0;
    bool stopped = false;
    QList<Refusal> refusals;
    // Each refusal text once, in the order they came.
    QStringList messages() const;
};

// The record keys of the staged rows matching condition (without " WHERE "; empty: all), in key order: the
// snapshot a batch works through, so rows it changes are never met twice.
bool stagedKeys(const QString& condition, QStringList* keys, QString* error);
// The number of staged rows matching condition.
qint64 countStaged(const QString& condition, QString* error);
// Deletes the staged rows matching condition (the list's condition as the screen keeps it) in one
// transaction; *count gets how many went.
bool deleteStaged(const QString& condition, qint64* count, QString* error);

// progress(done) after every row; returning false stops after the current chunk's committed rows.
// False with error only when the run could not start or a chunk could not be committed.
bool run(const QStringList& keys, const Options& options, const std::function<bool(qint64 done)>& progress,
         Result* result, QString* error);

// The report lines for the message window: each refused row with its archive number, name and cause.
QStringList reportLines(const Result& result, const QString& numberCaption, const QString& nameCaption);

} // namespace StagingVerify
