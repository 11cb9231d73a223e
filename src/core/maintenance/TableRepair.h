#pragma once

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSaveFile;
struct sqlite3;

// Checking and repairing the tables of the program's database. A table is checked with integrity_check;
// a damaged one gets its indexes rebuilt (REINDEX); when that is not enough, the whole database is rebuilt
// by copying every readable row into a fresh database made by the schema code, which then takes the
// damaged file's place. A row that cannot be carried over is never dropped silently: it is written to the
// rejects file (with its key, read from an index when the row itself is unreadable) and counted.
namespace TableRepair {

// folder + "vuzazo" + "数据修复前" + "yyyy-MM-dd hh.mm" + "备份文件": the copy of the database folder.
QString copyName(const QString& folder, const QDateTime& when);
// The rejects file beside that copy.
QString rejectsName(const QString& copy);

// Copies the database folder (without the lock file) to target, under a temporary name that is renamed
// when the copy is complete. An existing target is refused.
bool copyDatabaseFolder(const QString& databaseDir, const QString& target, QString* error);

// The tables of db in the order of its catalogue; the schema's tables when the catalogue cannot be read.
QStringList tableNames(QSqlDatabase db);
// integrity_check of one table and its indexes. problems gets what the engine found (empty: sound).
void checkTable(QSqlDatabase db, const QString& table, QStringList* problems);
// integrity_check of the whole file (also pages that belong to no table).
void checkDatabase(QSqlDatabase db, QStringList* problems);

struct TableResult
{
    QString table;
    bool damaged = false;   // the first check found problems
    bool reindexed = false; // REINDEX made it sound
    bool rebuilt = false;   // copied row by row into the fresh database
    qint64 copied = 0;      // rows in the rebuilt database
    qint64 rejected = 0;    // rows that could not be carried over (they are in the rejects file)
    QString error;          // the table could not be repaired at all
};

// One repair of the program's database (Database::db()), table by table, then the rebuild where needed.
class TDatabaseRepair
{
public:
    explicit TDatabaseRepair(const QString& rejectsFile);
    ~TDatabaseRepair();

    QStringList tables() const { return m_tables; }
    // Check, and where the check fails REINDEX and check again.
    TableResult verifyTable(const QString& table);
    // After every table was verified: whether a rebuild is needed (a table still damaged, or the file as a
    // whole fails its check).
    bool needsRebuild();
    // Rebuilds the database by copy; results gets one line per table. progress is told each table's index.
    // The program's connection is closed and opened again on the rebuilt file.
    bool rebuild(QList<TableResult>* results, const std::function<void(int)>& progress, QString* error);
    qint64 rejectedRows() const { return m_rejected; }
    QString rejectsFile() const { return m_rejectsFile; }

private:
    bool copyTable(sqlite3* source, sqlite3* target, const QString& table, const QStringList& columns, bool rowByRow,
                   TableResult* result);
    void reject(const QString& table, const QString& reason, const QStringList& values);

    QString m_rejectsFile;
    std::unique_ptr<QSaveFile> m_rejects;
    QStringList m_tables;
    QSet<QString> m_damaged;
    qint64 m_rejected = 0;
};

} // namespace TableRepair
