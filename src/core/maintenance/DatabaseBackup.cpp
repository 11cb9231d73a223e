/*
 * Makes and restores backup archives of the database folder through TQnBackupFile. backup copies
 * the open database with SQLite's online backup into a work folder and verifies the copy with
 * quick_check. It then copies the folder's other files beside the copy and packs the work folder.
 * restore takes the folder's lock file and unpacks into a work folder. It accepts the database
 * only after integrity_check and a comparison of table names with the schema, then renames the
 * database and the other files into the database folder. Each work folder is removed when its
 * QTemporaryDir goes out of scope.
 */
#include "core/maintenance/DatabaseBackup.h"

#include "core/backup/QnBackupFile.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Minute resolution, with a dot between hour and minute; two archives made in the same minute get
// the same name.
const QString DateFormat = QStringLiteral("yyyy-MM-dd hh.mm");

// Appends a slash unless one is already there, so a name is always joined as folder/name.
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A work folder on the same file system as the database folder (renames into it are then atomic), or in
// the temporary folder when the installation folder takes no writing.
std::unique_ptr<QTemporaryDir> workFolder(const QString& databaseDir, const QString& purpose)
{
    // The parent of the database folder, so the work folder never lies inside the folder being
    // backed up or restored into.
    QDir parent(databaseDir);
    parent.cdUp();
    auto dir = std::make_unique<QTemporaryDir>(
        parent.filePath(QStringLiteral(".vuzazo-") + purpose + QStringLiteral("-XXXXXX")));
    if (dir->isValid())
        return dir;
    dir = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath(QStringLiteral("vuzazo-") + purpose + QStringLiteral("-XXXXXX")));
    // Returns nullptr when neither location gives a valid folder; callers turn that into an error.
    return dir->isValid() ? std::move(dir) : nullptr;
}

QString sqliteText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Runs a check (or a query) on a database file through a connection that knows our functions: the schema's
// checks call them, and integrity_check evaluates the checks.
bool fileRows(const QString& file, const QString& sql, QStringList* out, QString* error)
{
    // A fresh connection name for each call, so a check never shares or replaces another
    // registered connection.
    const QString connection = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = Database::openFile(file, connection, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            while (ok && q.next())
                *out << q.value(0).toString();
            if (q.lastError().isValid()) {
                ok = false;
                *error = q.lastError().text();
            }
        }
        // The query and database objects end before removeDatabase, as Qt expects when a
        // connection is dropped.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool renameOver(const QString& from, const QString& to)
{
    // True only when the C library rename succeeds; QFile::encodeName gives the path in the local
    // file-system encoding.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

namespace DatabaseBackup {

QString archiveName(const QString& folder, const QString& companyName, const QDateTime& when)
{
    return withSlash(folder) + companyName + QStringLiteral("档案单机版") + when.toString(DateFormat) +
           QStringLiteral("备份文件");
}

QString documentsCopyName(const QString& folder, const QString& companyName, const QString& edition,
                          const QDateTime& when)
{
    return withSlash(folder) + companyName + edition + when.toString(DateFormat) + QStringLiteral("电子文档备份文件");
}

// Excludes the database lock file and the SQLite journal, WAL and shared-memory side files.
bool isArchived(const QString& fileName)
{
    if (fileName.startsWith(QLatin1String(Database::LockName)))
        return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (fileName.endsWith(QLatin1String(suffix)))
            return false;
    return true;
}

bool snapshot(QSqlDatabase db, const QString& file, const Progress& progress, QString* error)
{
    sqlite3* source = Database::handle(db);
    if (!source) {
        *error = QStringLiteral("数据库没有打开");
        return false;
    }
    // Any earlier file is deleted first, so the backup writes into an empty database.
    QFile::remove(file);
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        *error = QStringLiteral("不能建立数据库的复本: ") + file;
        // Closed even on failure, because sqlite3_open_v2 may return a handle that must still be
        // released.
        sqlite3_close(target);
        return false;
    }
    bool ok = false;
    if (sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main")) {
        // Busy or locked steps are retried in the same loop. The loop ends on DONE, on an error or
        // on a stop.
        int rc;
        // Steps of a few megabytes, so the window repaints and the stop button is heard.
        while ((rc = sqlite3_backup_step(b, 1024)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            const int total = sqlite3_backup_pagecount(b);
            // Percent done from page counts: 4000 pages with 3000 remaining gives 25. The 64-bit
            // product keeps large page counts from overflowing.
            const int percent = total > 0 ? int(qint64(total - sqlite3_backup_remaining(b)) * 100 / total) : 0;
            if (progress && !progress(percent)) {
                rc = SQLITE_ABORT;
                break;
            }
        }
        sqlite3_backup_finish(b);
        // Only SQLITE_DONE counts as a full copy. A stop by the callback is reported with the
        // stopped text; any other result with the target's SQLite message.
        ok = rc == SQLITE_DONE;
        if (!ok)
            *error = rc == SQLITE_ABORT ? QStringLiteral("备份已停止") : sqliteText(target);
    } else {
        *error = sqliteText(target);
    }
    sqlite3_close(target);
    if (ok) {
        QStringList result;
        QString why;
        // The copy must pass quick_check with the single row ok; a snapshot that fails is deleted
        // below.
        ok = fileRows(file, QStringLiteral("PRAGMA quick_check"), &result, &why) &&
             result == QStringList{QStringLiteral("ok")};
        if (!ok)
            *error =
                QStringLiteral("数据库的复本检查不通过: ") + (why.isEmpty() ? result.join(QLatin1Char('\n')) : why);
    }
    if (!ok)
        QFile::remove(file);
    return ok;
}

bool backup(QSqlDatabase db, const QString& databaseDir, const QString& archive, TQnBackupFile& file, QString* error)
{
    QString failure;
    const auto fail = [&](const QString& text) {
        *error = text;
        return false;
    };
    // A folder or a link at the archive path is refused before any work starts.
    if (QFileInfo(archive).isDir() || QFileInfo(archive).isSymLink())
        return fail(QStringLiteral("备份文件的位置已有同名的文件夹或链接: ") + archive);
    std::unique_ptr<QTemporaryDir> stage = workFolder(databaseDir, QStringLiteral("backup"));
    if (!stage)
        return fail(QStringLiteral("不能建立临时文件夹"));
    const QString dbName = QString::fromLatin1(Database::FileName);
    // The handler is copied out so the lambda calls the one the caller set; when that handler sets
    // its go flag to false, the snapshot stops.
    const auto onProgress = file.OnProgress;
    const auto snapshotProgress = [&file, onProgress](int percent) {
        bool go = true;
        if (onProgress)
            onProgress(&file, QString(), percent, go);
        return go;
    };
    if (!snapshot(db, QDir(stage->path()).filePath(dbName), snapshotProgress, &failure))
        return fail(failure);
    const QDir folder(databaseDir);
    // Other regular files of the database folder are copied as they are. Links are skipped, and
    // the database file itself comes from the snapshot.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = info.fileName();
        if (name == dbName || !isArchived(name))
            continue;
        if (!QFile::copy(info.filePath(), QDir(stage->path()).filePath(name)))
            return fail(QStringLiteral("不能读文件: ") + info.filePath());
    }
    // Captures the archive writer's error with its detail. It is reset after Backup because it
    // refers to this function's local failure.
    file.OnError = [&failure](TQnBackupFile* sender, int, const QString& text) {
        failure = sender->errorDetail().isEmpty() ? text : text + QStringLiteral(": ") + sender->errorDetail();
    };
    // The stage holds a snapshot already.
    file.setSnapshotDatabases(false);
    const bool ok = file.Backup(withSlash(stage->path()), archive, true);
    file.OnError = nullptr;
    // An empty failure means the writer stopped without reporting an error, which is treated as a
    // stop.
    if (!ok)
        return fail(failure.isEmpty() ? QStringLiteral("备份已停止") : failure);
    return true;
}

bool isUsableDatabase(const QString& file, QString* error)
{
    QStringList result;
    QString why;
    // Only a single ok passes; otherwise the first five lines are shown.
    if (!fileRows(file, QStringLiteral("PRAGMA integrity_check"), &result, &why) ||
        result != QStringList{QStringLiteral("ok")}) {
        *error =
            QStringLiteral("数据库文件已损坏: ") + (why.isEmpty() ? result.mid(0, 5).join(QLatin1Char('\n')) : why);
        return false;
    }
    QStringList names;
    if (!fileRows(file, QStringLiteral("SELECT upper(name) FROM sqlite_master WHERE type = 'table'"), &names, &why)) {
        *error = QStringLiteral("数据库文件已损坏: ") + why;
        return false;
    }
    // Table names are compared in upper case, so a difference in case does not count as missing.
    // Extra tables are allowed, and at most three missing names are listed.
    const QSet<QString> present(names.begin(), names.end());
    QStringList missing;
    for (const Schema::Table& t : Schema::tables())
        if (!present.contains(t.name.toUpper()))
            missing << t.name;
    if (!missing.isEmpty()) {
        *error = QStringLiteral("不是本系统的数据库文件 (缺少 %1)").arg(missing.mid(0, 3).join(QLatin1Char(',')));
        return false;
    }
    return true;
}

bool restore(const QString& archive, const QString& databaseDir, TQnBackupFile& file, QStringList* restored,
             QString* error)
{
    const auto fail = [&](const QString& text) {
        *error = text;
        return false;
    };
    if (!QFileInfo(archive).isFile())
        return fail(TQnBackupFile::errorText(TQnBackupFile::errReadArchive) + QStringLiteral(": ") + archive);
    if (!QFileInfo(databaseDir).isDir())
        return fail(QStringLiteral("数据库文件夹不存在: ") + databaseDir);
    // Takes the lock file named Database::LockName in the database folder. It is released when
    // lock goes out of scope at return.
    QLockFile lock(QDir(databaseDir).filePath(QString::fromLatin1(Database::LockName)));
    lock.setStaleLockTime(0);
    // Fails at once when the lock is held elsewhere, so restore never waits.
    if (!lock.tryLock(0))
        return fail(QStringLiteral("数据库正被程序使用,不能恢复"));

    std::unique_ptr<QTemporaryDir> stage = workFolder(databaseDir, QStringLiteral("restore"));
    if (!stage)
        return fail(QStringLiteral("不能建立临时文件夹"));
    QString failure;
    file.OnError = [&failure](TQnBackupFile* sender, int, const QString& text) {
        failure = sender->errorDetail().isEmpty() ? text : text + QStringLiteral(": ") + sender->errorDetail();
    };
    // Unpacks into the work folder first, so a broken archive leaves the database folder
    // untouched.
    const bool unpacked = file.Restore(archive, withSlash(stage->path()));
    file.OnError = nullptr;
    if (!unpacked)
        return fail(failure.isEmpty() ? QStringLiteral("恢复已停止") : failure);

    const QString dbName = QString::fromLatin1(Database::FileName);
    const QDir staged(stage->path());
    // The archive must hold the database file under the expected name, and it must pass
    // isUsableDatabase before anything in the database folder changes.
    if (!QFileInfo(staged.filePath(dbName)).isFile())
        return fail(QStringLiteral("备份文件中没有数据库文件 ") + dbName);
    if (!isUsableDatabase(staged.filePath(dbName), &failure))
        return fail(failure);

    // The database first: a journal left beside the old file would be played into the new one.
    const QDir target(databaseDir);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target.filePath(dbName + QLatin1String(suffix)));
    if (!renameOver(staged.filePath(dbName), target.filePath(dbName)))
        return fail(QStringLiteral("不能写入数据库文件: ") + target.filePath(dbName));
    restored->clear();
    *restored << dbName;
    // Then the other files. A failure here leaves the new database and the files already moved in
    // place, and restored lists the names moved so far.
    for (const QFileInfo& info : staged.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = info.fileName();
        if (!isArchived(name))
            continue;
        if (!renameOver(info.filePath(), target.filePath(name)))
            return fail(QStringLiteral("不能写入文件: ") + target.filePath(name));
        *restored << name;
    }
    return true;
}

} // namespace DatabaseBackup
