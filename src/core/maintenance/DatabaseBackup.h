#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class TQnBackupFile;

// Backing up and restoring the database folder with the backup archive component. A backup archives a
// consistent copy of the open database taken with SQLite's online backup (never the live file or its
// journal) together with the folder's other files (the report templates); a restore accepts only an
// archive whose database passes integrity_check and has our tables, and only then puts it in place.
namespace DatabaseBackup {

// folder + organisation + "档案单机版" + "yyyy-MM-dd hh.mm" + "备份文件" (no extension).
QString archiveName(const QString& folder, const QString& companyName, const QDateTime& when);
// folder + organisation + edition ("档案单机版", or "档案" at start) + the same date + "电子文档备份文件".
QString documentsCopyName(const QString& folder, const QString& companyName, const QString& edition,
                          const QDateTime& when);

// Whether a file of the database folder belongs in a backup: not our lock file, nor a journal
// (-journal, -wal, -shm) that belongs to the live file.
bool isArchived(const QString& fileName);

// Told 0..100 while a long step runs; returning false stops it.
using Progress = std::function<bool(int percent)>;

// Copies the open database db into file with SQLite's online backup, then checks the copy (quick_check).
bool snapshot(QSqlDatabase db, const QString& file, const Progress& progress, QString* error);

// Archives databaseDir into archive: a snapshot of db in place of the database file, and every other
// archived file of the folder. The archive is written under a temporary name and replaces an earlier file
// of that name only when complete. The component's progress goes to file.OnProgress as set by the caller.
bool backup(QSqlDatabase db, const QString& databaseDir, const QString& archive, TQnBackupFile& file, QString* error);

// Whether file is a sound database of ours: integrity_check says ok and every table of the schema is there.
bool isUsableDatabase(const QString& file, QString* error);

// Restores archive into databaseDir. The program's connection must be closed; the folder's lock is taken
// for the whole run, so a database that another process holds is refused. The archive is unpacked into a
// staging folder first; the database and the other files are swapped in only when the database is usable.
// Any failure leaves databaseDir as it was. restored gets the names put in place.
bool restore(const QString& archive, const QString& databaseDir, TQnBackupFile& file, QStringList* restored,
             QString* error);

} // namespace DatabaseBackup
