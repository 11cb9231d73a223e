#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Removing archives with everything that hangs on them: their documents and pictures (index rows and stored
// copies), their detail items with the documents and pictures of those, and their lendings. The rows go in
// the caller's transaction; the stored copies only after it committed, so a failure leaves every file of a
// row that is still there.
namespace ArchiveDelete {

// The stored copy of an attachment: InstallDir/DataFile/<key>. Empty for a key that is not a plain file
// name (it could point elsewhere), so such a key never removes anything.
QString storedFile(const QString& key);

struct Options
{
    bool archives = true;      // the archive rows themselves too (the list's own delete removes its row itself)
    bool sweepOrphans = false; // also the detail attachments whose detail item no longer exists
};

// Deletes, for the archives whose record keys are given, in this order: documents, pictures, the documents
// and pictures of their detail items, [orphaned detail attachments,] detail items, lendings[, archives].
// Must run inside a transaction. *storedFiles receives the copies to remove after the commit. On failure
// *error is the message of the step that failed (with the configured detail name).
bool cascade(const QStringList& recordIds, const Options& options, QStringList* storedFiles, QString* error);

// The documents and pictures of the detail items selected by where (a condition on QN_ARCHIVE_DETAIL_TABLE)
// and, with items, those items too. Must run inside a transaction; *storedFiles receives the copies to
// remove after the commit. On failure *error names the step, with the configured detail name.
bool cascadeDetails(const QString& where, bool items, QStringList* storedFiles, QString* error);

// Every item of an archive with its documents and pictures, in one transaction; the stored copies are
// removed after the commit. *deleted: the items removed; *filesLeft: copies that could not be removed.
bool deleteAllDetails(const QString& archiveKey, qint64* deleted, int* filesLeft, QString* error);

// Removes stored copies; the number that could not be removed (and still exist).
int removeStoredFiles(const QStringList& files);

// The keys of the archives under a list condition (empty: all), in the list's order, packed one per line:
// a million keys take a few megabytes.
bool collectKeys(const QString& where, const QString& orderBy, QByteArray* keys, qint64* count, QString* error);

// Walks packed keys in chunks.
class KeyChunks
{
public:
    explicit KeyChunks(const QByteArray& keys) : m_keys(keys) {}
    QStringList next(int n);
    bool atEnd() const { return m_pos >= m_keys.size(); }

private:
    const QByteArray& m_keys;
    qsizetype m_pos = 0;
};

using Progress = std::function<bool(qint64 done)>; // false: stop after the chunk in hand

struct BatchResult
{
    qint64 done = 0;
    bool stopped = false;
    int filesLeft = 0; // stored copies that could not be removed
};

// Deletes the listed archives with their cascade, one transaction per chunk; stored copies go after each
// commit. Stopping ends between chunks, so only whole archives are gone.
bool deleteBatch(const QByteArray& keys, int chunk, const Progress& progress, BatchResult* result, QString* error);

// Moves the listed archives to typeKey, stamping EDIT_NAME and EDIT_DATE (ISO), one transaction per chunk.
bool moveBatch(const QByteArray& keys, const QString& typeKey, const QString& userName, const QString& date, int chunk,
               const Progress& progress, BatchResult* result, QString* error);

// How many listed archives would share their archive number with another archive in the target scope after
// a move to typeKey (scopeCondition: the numbering mode's condition for the target, empty: none).
bool countMoveClashes(const QString& where, const QString& scopeCondition, qint64* clashes, QString* error);

} // namespace ArchiveDelete
