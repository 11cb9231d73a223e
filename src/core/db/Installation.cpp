/*
 * Sets up a new installation under a chosen folder: it makes the database and attachment folders,
 * builds the database file with its schema, copies the report templates and stores the database
 * folder's path in the machine settings. init runs these steps in that order and stops at the
 * first one that fails, leaving its message in *error. It holds the database folder's lock from
 * just after the folders exist until it returns. A database file is only ever built under a
 * temporary name and then renamed into place.
 */
#include "core/db/Installation.h"

#include "core/common/MachineSettings.h"
#include "core/db/Database.h"
#include "core/db/Schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace Installation {

QString defaultInstallDir()
{
    // This follows the XDG data directory rule: for example, with XDG_DATA_HOME unset and home
    // /home/a, the result is /home/a/.local/share/vuzazo.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("vuzazo"));
}

QString databaseDir(const QString& installDir)
{
    return QDir(installDir).filePath(QString::fromLatin1(Database::FolderName));
}

QString attachmentDir(const QString& installDir)
{
    return QDir(installDir).filePath(QStringLiteral("DataFile"));
}

bool createDatabaseFile(const QString& path, QString* error)
{
    // Build under a temporary name, so a failure never leaves half a database behind.
    const QString temp = path + QStringLiteral(".new");
    // A ".new" file left behind by an earlier failed run is discarded first.
    QFile::remove(temp);
    // A fresh unique connection name keeps this connection apart from the program's own connection
    // and from any other installation running at the same time.
    const QString connection = QStringLiteral("install-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // db lives in its own block so that no handle to the connection remains when
        // removeDatabase runs below; Qt warns about a connection that is still in use otherwise.
        QSqlDatabase db = Database::openFile(temp, connection, error);
        if (db.isOpen()) {
            ok = Schema::create(db, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not replace an existing file, which is why init removes an empty leftover
    // file before it calls this.
    if (ok && !QFile::rename(temp, path)) {
        if (error)
            *error = QStringLiteral("不能写入数据库文件: ") + path;
        ok = false;
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}

bool installTemplates(const QString& dbDir, QString* error)
{
    // Templates come from the Qt resource folder. A file already present at the target is kept, so
    // an existing report file is never overwritten.
    QDirIterator it(QStringLiteral(":/templates"), QDir::Files);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString target = QDir(dbDir).filePath(it.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(src, target)) {
            if (error)
                *error = QStringLiteral("不能写入报表文件: ") + target;
            return false;
        }
        // Files copied out of Qt resources keep their read-only mode; this gives the owner write
        // access.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return true;
}

bool init(const QString& installDir, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString dbDir = databaseDir(installDir);
    // A plain file with a folder's name gets its own message, because mkpath would fail on it
    // without saying why.
    for (const QString& folder : {dbDir, attachmentDir(installDir)}) {
        if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir())
            return fail(QStringLiteral("不能建立安装文件夹: %1 (已有同名的文件)").arg(folder));
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("不能建立安装文件夹: %1 (没有写入的权限,或磁盘已满)").arg(folder));
    }
    // The folder's lock, as the program holds it: two installations at once, or one beside a running
    // program, cannot meet; the one that does not get it refuses and leaves nothing behind.
    QLockFile lock(QDir(dbDir).filePath(QString::fromLatin1(Database::LockName)));
    // With a stale time of 0, age alone never makes the lock stale, and tryLock(0) returns at once
    // instead of waiting.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        QString holder;
        // Only LockFailedError means someone else holds the lock. The holder's host is shown only
        // when it is another machine: for example, process 4021 of app x on this host gives " (进程
        // 4021 x)".
        if (lock.error() == QLockFile::LockFailedError && lock.getLockInfo(&pid, &host, &app))
            holder = QStringLiteral(" (进程 %1 %2%3)")
                         .arg(pid)
                         .arg(app, host.isEmpty() || host == QSysInfo::machineHostName()
                                       ? QString()
                                       : QStringLiteral(",计算机 ") + host);
        // Any other lock error, such as missing permission, is reported as a folder that cannot be
        // written.
        return fail(lock.error() == QLockFile::LockFailedError
                        ? QStringLiteral("另一个程序正在使用或建立这个数据库,不能建立: %1%2").arg(dbDir, holder)
                        : QStringLiteral("数据库文件夹不能写入: ") + dbDir);
    }
    const QString file = Database::databaseFile(dbDir);
    const QFileInfo existing(file);
    // An empty file holds nothing: one left by an installation that was cut off is simply made again.
    if (existing.exists() && !(existing.isFile() && !existing.isSymLink() && existing.size() == 0))
        return fail(QStringLiteral("数据库已经存在,不能覆盖: ") + file);
    if (existing.exists() && !QFile::remove(file))
        return fail(QStringLiteral("不能写入数据库文件: ") + file);
    if (!createDatabaseFile(file, error))
        return false;
    if (!installTemplates(dbDir, error))
        return false;
    // The database folder's absolute path is stored only after the file and the templates exist.
    // The lock is released when it goes out of scope as init returns.
    if (!WriteRegValue(QString::fromLatin1(MachineSettings::KeyArchivesLink), QDir(dbDir).absolutePath(), error))
        return false;
    return true;
}

} // namespace Installation
