/*
 * Deletes archives together with their detail items, lend rows and attachments, and moves archives
 * to another type, in batches. cascade and cascadeDetails only issue statements on Database::db().
 * deleteAllDetails and deleteBatch wrap them in a Transaction and remove the noted attachment
 * files through removeStoredFiles only after the commit, so files go only once their rows are
 * gone. collectKeys gathers archive keys as newline-separated bytes. KeyChunks hands them out in
 * groups to deleteBatch and moveBatch, which commit each group separately and report the running
 * total to a progress callback that can stop the loop.
 */
#include "core/archive/ArchiveDelete.h"

#include "core/archive/ArchiveFields.h"
#include "core/archive/Attachments.h"
#include "core/common/AppContext.h"
#include "core/db/Database.h"
#include "core/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ArchiveDelete {

namespace {

const QString Master = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");

// Builds " IN ('a','b')" from quoted keys. cascade returns before calling it with an empty list.
QString inList(const QStringList& keys)
{
    QStringList quoted;
    quoted.reserve(keys.size());
    for (const QString& k : keys)
        quoted << Sql::quote(k);
    return QStringLiteral(" IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Only success is returned; the callers supply their own error message.
bool run(const QString& sql)
{
    QSqlQuery q(Database::db());
    return q.exec(sql);
}

// The attachments selected by where lose their index rows; their stored copies are noted for later.
bool dropAttachments(const QString& table, const QString& keyColumn, const QString& titleColumn, const QString& where,
                     QStringList* files)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    // where is appended to the statement as raw SQL.
    if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ").arg(keyColumn, titleColumn, table) + where))
        return false;
    while (q.next())
        if (!q.value(1).toString().isEmpty()) {
            const QString path = storedFile(q.value(0).toString());
            if (!path.isEmpty())
                files->append(path);
        }
    // The reading query is finished before the DELETE on the same table runs.
    q.finish();
    return run(QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + where);
}

} // namespace

QString storedFile(const QString& key)
{
    // The key may hold only letters, digits, '_' and '-', so it cannot leave DataFile: "ab_12"
    // gives InstallDir/DataFile/ab_12, while "../x" or an empty install folder gives an empty
    // path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-]+$"));
    const QString installDir = AppContext::instance().InstallDir;
    if (installDir.isEmpty() || !plain.match(key).hasMatch())
        return {};
    return QDir(installDir).filePath(QStringLiteral("DataFile/") + key);
}

bool cascade(const QStringList& recordIds, const Options& options, QStringList* storedFiles, QString* error)
{
    // An empty list deletes nothing and succeeds.
    if (recordIds.isEmpty())
        return true;
    const QString detailName = AppContext::instance().DetailName;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QStringList files;
    const QString ids = inList(recordIds);
    // For the keys 7 and 9, ofArchives is "ARCHIVE_RECORD_ID IN ('7','9')". ofDetails selects
    // those archives' detail items through a subquery, so the detail attachments must be dropped
    // before the detail rows, or the subquery would find nothing.
    const QString ofArchives = QStringLiteral("ARCHIVE_RECORD_ID") + ids;
    const QString ofDetails =
        QStringLiteral("DETAIL_RECORD_ID IN (SELECT DETAIL_RECORD_ID FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") +
        ofArchives + QLatin1Char(')');
    if (!dropAttachments(QStringLiteral("QN_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"),
                         QStringLiteral("FILE_TITLE_NAME"), ofArchives, &files))
        return fail(QStringLiteral("该档案的电子文档记录删除过程发生错误"));
    if (!dropAttachments(QStringLiteral("QN_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
                         QStringLiteral("PICTURE_TITLE_NAME"), ofArchives, &files))
        return fail(QStringLiteral("该档案的图片资料删除过程发生错误"));
    if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"),
                         QStringLiteral("FILE_TITLE_NAME"), ofDetails, &files))
        return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("的电子文档记录删除过程发生错误"));
    if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
                         QStringLiteral("PICTURE_TITLE_NAME"), ofDetails, &files))
        return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("的图片资料删除过程发生错误"));
    if (!run(QStringLiteral("DELETE FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + ofArchives))
        return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("删除过程发生错误"));
    // The orphan condition keeps the detail-attachment rows whose DETAIL_RECORD_ID no longer
    // matches any detail row.
    if (options.sweepOrphans) {
        // Attachments left behind by detail items removed earlier without them.
        const QString orphan = QStringLiteral("NOT EXISTS (SELECT 1 FROM QN_ARCHIVE_DETAIL_TABLE D WHERE "
                                              "D.DETAIL_RECORD_ID = %1.DETAIL_RECORD_ID)");
        if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"),
                             QStringLiteral("FILE_TITLE_NAME"),
                             orphan.arg(QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE")), &files))
            return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("的电子文档记录删除过程发生错误"));
        if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
                             QStringLiteral("PICTURE_TITLE_NAME"),
                             orphan.arg(QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE")), &files))
            return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("的图片资料删除过程发生错误"));
    }
    if (!run(QStringLiteral("DELETE FROM QN_ARCHIVE_LEND_TABLE WHERE ") + ofArchives))
        return fail(QStringLiteral("该档案借阅记录删除过程发生错误"));
    // The master row goes only with options.archives, so a caller can empty an archive while
    // keeping its record.
    if (options.archives && !run(QStringLiteral("DELETE FROM ") + Master + QStringLiteral(" WHERE ") + ofArchives))
        return fail(QStringLiteral("该档案记录删除过程发生错误"));
    // Files are handed out only when every step succeeded.
    if (storedFiles)
        storedFiles->append(files);
    return true;
}

// where is a raw condition on QN_ARCHIVE_DETAIL_TABLE. With items false, only the items'
// attachments go and the items stay.
bool cascadeDetails(const QString& where, bool items, QStringList* storedFiles, QString* error)
{
    const QString detailName = AppContext::instance().DetailName;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    QStringList files;
    const QString ofDetails =
        QStringLiteral("DETAIL_RECORD_ID IN (SELECT DETAIL_RECORD_ID FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + where +
        QLatin1Char(')');
    if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"),
                         QStringLiteral("FILE_TITLE_NAME"), ofDetails, &files))
        return fail(QStringLiteral("该") + detailName + QStringLiteral("的电子文档记录删除过程发生错误"));
    if (!dropAttachments(QStringLiteral("QN_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
                         QStringLiteral("PICTURE_TITLE_NAME"), ofDetails, &files))
        return fail(QStringLiteral("该") + detailName + QStringLiteral("的图片资料删除过程发生错误"));
    if (items && !run(QStringLiteral("DELETE FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + where))
        return fail(QStringLiteral("该档案的") + detailName + QStringLiteral("删除过程发生错误"));
    if (storedFiles)
        storedFiles->append(files);
    return true;
}

bool deleteAllDetails(const QString& archiveKey, qint64* deleted, int* filesLeft, QString* error)
{
    *deleted = 0;
    *filesLeft = 0;
    // The outputs are zeroed first, so a failure leaves them at 0.
    const QString where = QStringLiteral("ARCHIVE_RECORD_ID = ") + Sql::quote(archiveKey);
    QStringList files;
    {
        Transaction tx;
        QSqlQuery count(Database::db());
        if (!tx.isActive() ||
            !count.exec(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + where) ||
            !count.next()) {
            if (error)
                *error = count.lastError().text();
            return false;
        }
        // The count is read inside the same transaction as the delete, so it matches what is
        // deleted. The query is finished before the deleting statements run.
        const qint64 n = count.value(0).toLongLong();
        count.finish();
        if (!cascadeDetails(where, true, &files, error))
            return false;
        if (!tx.commit()) {
            if (error)
                *error = QStringLiteral("数据删除过程发生错误");
            return false;
        }
        *deleted = n;
    }
    *filesLeft = removeStoredFiles(files);
    return true;
}

// Returns how many noted files are still on disk afterwards.
int removeStoredFiles(const QStringList& files)
{
    int left = 0;
    // Nothing is removed through a DataFile that is not a real folder of the installation (a link could
    // point anywhere).
    const bool sound = files.isEmpty() || Attachments::dataFileDirSound();
    const QString dataFile = Attachments::dataFileDir();
    for (const QString& f : files) {
        // A file not directly inside DataFile, or any file when DataFile fails the check, is left
        // alone and counted if it exists.
        if (!sound || QFileInfo(f).path() != dataFile) {
            left += QFileInfo(f).exists() ? 1 : 0;
            continue;
        }
        const QFileInfo info(f);
        // A link is removed as a link; a folder of that name is not ours to remove.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (info.isDir() && !info.isSymLink()) {
            ++left;
            continue;
        }
        if (!QFile::remove(f))
            ++left;
    }
    return left;
}

// Keys come in the order sqlOrder(orderBy) gives, each followed by '\n': "A1" and "B2" give
// "A1\nB2\n" with count 2. An empty where takes every archive.
bool collectKeys(const QString& where, const QString& orderBy, QByteArray* keys, qint64* count, QString* error)
{
    keys->clear();
    *count = 0;
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ") + Master;
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += ArchiveFields::sqlOrder(orderBy);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString key = q.value(0).toString();
        if (key.contains(QLatin1Char('\n')))
            continue; // no key of ours holds a line break
        keys->append(key.toUtf8());
        keys->append('\n');
        ++*count;
    }
    return true;
}

// Returns up to n keys starting at m_pos. A last key without a newline ends at the end of the
// buffer, and m_pos always moves past the separator.
QStringList KeyChunks::next(int n)
{
    QStringList out;
    while (out.size() < n && m_pos < m_keys.size()) {
        qsizetype end = m_keys.indexOf('\n', m_pos);
        if (end < 0)
            end = m_keys.size();
        out << QString::fromUtf8(m_keys.constData() + m_pos, end - m_pos);
        m_pos = end + 1;
    }
    return out;
}

// Each chunk, of at least one key, commits separately. On a failure, earlier chunks stay deleted
// and result already counts them.
bool deleteBatch(const QByteArray& keys, int chunk, const Progress& progress, BatchResult* result, QString* error)
{
    *result = {};
    KeyChunks chunks(keys);
    Options all;
    all.archives = true;
    while (!chunks.atEnd()) {
        const QStringList ids = chunks.next(qMax(1, chunk));
        QStringList files;
        {
            Transaction tx;
            if (!tx.isActive()) {
                if (error)
                    *error = QStringLiteral("该档案记录删除过程发生错误");
                return false;
            }
            if (!cascade(ids, all, &files, error))
                return false;
            if (!tx.commit()) {
                if (error)
                    *error = QStringLiteral("该档案记录删除过程发生错误");
                return false;
            }
        }
        result->filesLeft += removeStoredFiles(files);
        result->done += ids.size();
        // The callback gets the running total. When it returns false the loop stops, and stopped
        // is set only if keys remained.
        if (progress && !progress(result->done)) {
            result->stopped = !chunks.atEnd();
            break;
        }
    }
    return true;
}

bool moveBatch(const QByteArray& keys, const QString& typeKey, const QString& userName, const QString& date, int chunk,
               const Progress& progress, BatchResult* result, QString* error)
{
    *result = {};
    KeyChunks chunks(keys);
    // The statement ends at the key column, so appending inList for each chunk completes it.
    const QString set = QStringLiteral("UPDATE ") + Master + QStringLiteral(" SET ARCHIVE_TYPE_ID = ") +
                        Sql::quote(typeKey) + QStringLiteral(", EDIT_NAME = ") + Sql::quote(userName) +
                        QStringLiteral(", EDIT_DATE = ") + Sql::quoteDate(date) +
                        QStringLiteral(" WHERE ARCHIVE_RECORD_ID");
    while (!chunks.atEnd()) {
        const QStringList ids = chunks.next(qMax(1, chunk));
        Transaction tx;
        if (!tx.isActive() || !run(set + inList(ids)) || !tx.commit()) {
            if (error)
                *error = QStringLiteral("档案移动过程发生错误");
            return false;
        }
        result->done += ids.size();
        if (progress && !progress(result->done)) {
            result->stopped = !chunks.atEnd();
            break;
        }
    }
    return true;
}

// Counts the listed archives with a non-empty ARCHIVE_ID that another archive shares, either among
// the listed ones or inside the target scope. An empty scope condition means the whole table. Two
// listed archives both numbered 5 count as 2.
bool countMoveClashes(const QString& where, const QString& scopeCondition, qint64* clashes, QString* error)
{
    *clashes = 0;
    const QString listed = QStringLiteral("SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID FROM ") + Master +
                           (where.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    // After the move every listed archive is inside the target scope: it clashes with another listed one of
    // the same number, or with an archive already in that scope.
    QString other = QStringLiteral("O.ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM MOVED)");
    other += scopeCondition.trimmed().isEmpty() ? QStringLiteral(" OR 1 = 1")
                                                : QStringLiteral(" OR (") + scopeCondition + QLatin1Char(')');
    const QString sql = QStringLiteral("WITH MOVED AS (") + listed +
                        QStringLiteral(") SELECT COUNT(*) FROM MOVED M WHERE M.ARCHIVE_ID IS NOT NULL AND "
                                       "M.ARCHIVE_ID <> '' AND EXISTS (SELECT 1 FROM ") +
                        Master +
                        QStringLiteral(" O WHERE O.ARCHIVE_ID = M.ARCHIVE_ID AND O.ARCHIVE_RECORD_ID <> "
                                       "M.ARCHIVE_RECORD_ID AND (") +
                        other + QStringLiteral("))");
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    *clashes = q.value(0).toLongLong();
    return true;
}

} // namespace ArchiveDelete
