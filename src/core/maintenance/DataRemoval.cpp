/*
 * Deletes archive data inside SQL transactions, then deletes the stored attachment files those
 * rows named. removeArchives deletes the selected archives and then every dependent row left
 * without its owner. Before those rows go, it collects the keys of attachment rows that have a
 * title, and removes those files only once the commit has succeeded. removeAllArchiveData empties
 * the same tables and then the attachment folder. removeLendingsOfYear deletes the returned
 * lendings of one year.
 */
#include "core/maintenance/DataRemoval.h"

#include "core/db/Database.h"
#include "core/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Matches rows whose owning archive no longer exists. Used after the master delete, so dependent
// tables are cleared of orphans rather than filtered by the caller's condition.
const QString NotInArchives =
    QStringLiteral("NOT(ARCHIVE_RECORD_ID IN( SELECT ARCHIVE_RECORD_ID FROM  QN_ARCHIVE_MASTER_TABLE))");
const QString NotInDetails =
    QStringLiteral("NOT(DETAIL_RECORD_ID IN( SELECT DETAIL_RECORD_ID FROM QN_ARCHIVE_DETAIL_TABLE))");

// Runs one statement on the shared connection. On failure *error gets the driver's text; *affected
// is set only on success.
bool run(const QString& sql, QString* error, qint64* affected = nullptr)
{
    QSqlQuery q(Database::db());
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

// Keys of the index rows that sql selects (key, title) whose title is set: they have a stored copy.
bool storedCopies(const QString& sql, QStringList* keys, QString* error)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        if (!q.value(1).toString().trimmed().isEmpty())
            *keys << q.value(0).toString();
    // Checked after the loop, because a read error while stepping only ends next() and does not
    // fail exec.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// The folder named DataFile directly under the installation folder.
QString attachmentFolder(const QString& installDir)
{
    return QDir(installDir).filePath(QStringLiteral("DataFile"));
}

// A stored copy is named by its key alone; a key that names anything else is left alone.
void removeCopies(const QString& installDir, const QStringList& keys)
{
    const QDir folder(attachmentFolder(installDir));
    for (const QString& key : keys) {
        // Skipping empty keys, keys with a slash, . and .. keeps every path directly inside the
        // folder.
        if (key.isEmpty() || key.contains(QLatin1Char('/')) || key == QLatin1String(".") || key == QLatin1String(".."))
            continue;
        const QFileInfo info(folder.filePath(key));
        // A link is removed as the link itself; a folder carrying a key's name is left.
        if (info.isFile() || info.isSymLink())
            QFile::remove(info.filePath());
    }
}

} // namespace

namespace DataRemoval {

// Only rows with RETURN_DATE set and LEND_DATE in year are deleted; *removed gets their count.
bool removeLendingsOfYear(int year, qint64* removed, QString* error)
{
    Transaction tx;
    if (!tx.isActive()) {
        *error = Database::db().lastError().text();
        return false;
    }
    if (!run(QStringLiteral("DELETE FROM QN_ARCHIVE_LEND_TABLE WHERE (NOT(RETURN_DATE IS NULL)) AND ") +
                 Sql::yearCondition(QStringLiteral("LEND_DATE"), year),
             error, removed))
        return false;
    if (!tx.commit()) {
        *error = Database::db().lastError().text();
        return false;
    }
    return true;
}

bool removeArchives(const QString& condition, const QString& installDir, qint64* removed, QString* error)
{
    // Filled inside the transaction but used only after it has committed, so the files are never
    // deleted while their rows could still be rolled back.
    QStringList copies;
    {
        Transaction tx;
        if (!tx.isActive()) {
            *error = Database::db().lastError().text();
            return false;
        }
        // No condition deletes every archive. *removed receives the count of this first statement
        // only.
        QString remove = QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE");
        if (!condition.trimmed().isEmpty())
            remove += QStringLiteral(" WHERE ") + condition;
        const QString details = QStringLiteral("DELETE FROM QN_ARCHIVE_DETAIL_TABLE WHERE ") + NotInArchives;
        // The details go first, so the stored copies of their attachments are found as well.
        if (!run(remove, error, removed) || !run(details, error) ||
            !storedCopies(
                QStringLiteral("SELECT FILE_RECORD_ID,FILE_TITLE_NAME FROM QN_MARCHIVE_MASTER_FILE_TABLE WHERE ") +
                    NotInArchives,
                &copies, error) ||
            !storedCopies(
                QStringLiteral(
                    "SELECT PICTURE_RECORD_ID,PICTURE_TITLE_NAME FROM QN_MARCHIVE_MASTER_PICTURE_TABLE WHERE ") +
                    NotInArchives,
                &copies, error) ||
            !storedCopies(
                QStringLiteral("SELECT FILE_RECORD_ID,FILE_TITLE_NAME FROM QN_DARCHIVE_MASTER_FILE_TABLE WHERE ") +
                    NotInDetails,
                &copies, error) ||
            !storedCopies(
                QStringLiteral(
                    "SELECT PICTURE_RECORD_ID,PICTURE_TITLE_NAME FROM QN_DARCHIVE_MASTER_PICTURE_TABLE WHERE ") +
                    NotInDetails,
                &copies, error))
            return false;
        // Order matters: the detail contents rows are matched against the detail attachment rows
        // deleted just before them, so they must follow those deletions.
        const QStringList statements = {
            QStringLiteral("DELETE FROM QN_MARCHIVE_MASTER_FILE_TABLE WHERE ") + NotInArchives,
            QStringLiteral("DELETE FROM QN_MARCHIVE_MASTER_PICTURE_TABLE WHERE ") + NotInArchives,
            QStringLiteral("DELETE FROM QN_DARCHIVE_MASTER_FILE_TABLE WHERE ") + NotInDetails,
            QStringLiteral("DELETE FROM QN_DARCHIVE_MASTER_PICTURE_TABLE WHERE ") + NotInDetails,
            QStringLiteral("DELETE FROM QN_DARCHIVE_DETAIL_FILE_TABLE WHERE NOT(FILE_RECORD_ID IN( SELECT "
                           "FILE_RECORD_ID FROM QN_DARCHIVE_MASTER_FILE_TABLE))"),
            QStringLiteral("DELETE FROM QN_DARCHIVE_DETAIL_PICTURE_TABLE WHERE NOT(PICTURE_RECORD_ID IN( SELECT "
                           "PICTURE_RECORD_ID FROM QN_DARCHIVE_MASTER_PICTURE_TABLE))"),
            QStringLiteral("DELETE FROM QN_ARCHIVE_LEND_TABLE WHERE ") + NotInArchives,
        };
        // Any failing statement returns at once without committing, and no file is touched,
        // because copies are removed only after the commit.
        for (const QString& sql : statements)
            if (!run(sql, error))
                return false;
        if (!tx.commit()) {
            *error = Database::db().lastError().text();
            return false;
        }
    }
    // File removal results are ignored; the return value reports only the database part.
    removeCopies(installDir, copies);
    return true;
}

bool removeAllArchiveData(const QString& installDir, QString* error)
{
    {
        Transaction tx;
        if (!tx.isActive()) {
            *error = Database::db().lastError().text();
            return false;
        }
        // Every row of the nine tables is deleted, in this order, within one transaction.
        for (const char* table :
             {"QN_ARCHIVE_DETAIL_TABLE", "QN_ARCHIVE_MASTER_TABLE", "QN_MARCHIVE_MASTER_FILE_TABLE",
              "QN_DARCHIVE_MASTER_FILE_TABLE", "QN_MARCHIVE_MASTER_PICTURE_TABLE", "QN_DARCHIVE_MASTER_PICTURE_TABLE",
              "QN_DARCHIVE_DETAIL_FILE_TABLE", "QN_DARCHIVE_DETAIL_PICTURE_TABLE", "QN_ARCHIVE_LEND_TABLE"})
            if (!run(QStringLiteral("DELETE FROM ") + QLatin1String(table), error))
                return false;
        if (!tx.commit()) {
            *error = Database::db().lastError().text();
            return false;
        }
    }
    // Only the attachment folder itself: a link there is removed as a link, never followed.
    const QString folder = attachmentFolder(installDir);
    const QFileInfo info(folder);
    // A blank installDir stops here, so a relative DataFile in the working folder is never
    // removed.
    if (installDir.trimmed().isEmpty() || !info.exists())
        return true;
    // A link or a plain file with that name is removed as itself, so the contents of a folder it
    // points to are kept.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(folder);
    return QDir(folder).removeRecursively();
}

} // namespace DataRemoval
