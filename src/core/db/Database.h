#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;
struct sqlite3;

// The one owner of the connection "QnArchivesDataBase". The database folder holds one SQLite file; the
// program holds it exclusively (a lock file beside it and SQLite's exclusive locking mode).
class Database
{
public:
    static constexpr auto ConnectionName = "QnArchivesDataBase";
    static constexpr auto FileName = "vuzazo.db";
    static constexpr auto LockName = "vuzazo.lock";
    static constexpr auto FolderName = "Database";

    enum class OpenResult
    {
        Ok,
        MissingAlias,
        Locked,
        Damaged, // the file is empty or not a database: error names it
        Failed
    };

    // The database folder named by the machine setting ArchivesLink, or empty when the setting is missing.
    static QString aliasPath();
    // True when folder holds a database file.
    static bool hasDatabase(const QString& folder);
    static QString databaseFile(const QString& folder);

    // Opens the database of folder for this process. error gets a message fit for the user.
    static OpenResult open(const QString& folder, QString* error = nullptr);
    // Opens the database of folder for reading only, as reports from outside the program do: the folder's
    // lock as open() takes it, the file opened read-only by the engine, and on the connection an authorizer
    // that lets only reading through (no ATTACH, PRAGMA, VACUUM or change is ever prepared).
    static OpenResult openReadOnly(const QString& folder, QString* error = nullptr);
    // Whether sql is one statement that only reads (checked by preparing it, nothing runs); error says why not.
    static bool isReadingStatement(QSqlDatabase& db, const QString& sql, QString* error);
    // Opens the folder named by ArchivesLink (MissingAlias when there is none or it holds no database).
    static OpenResult openFromAlias(QString* error = nullptr);
    static void close();
    static bool isOpen();
    static QString folder();

    static QSqlDatabase db();
    // The SQLite handle under a Qt connection (bulk work that needs the C API).
    static sqlite3* handle(QSqlDatabase& db);

    // Registers the GBK collation and the gbk_width() and gbk_key() functions on a fresh connection.
    static bool registerFunctions(QSqlDatabase& db);
    // Opens a plain connection on a database file without the program's lock (installation, rebuild).
    static QSqlDatabase openFile(const QString& file, const QString& connectionName, QString* error);
};

// A transaction on the program's connection; rolled back unless committed. Nested use becomes a savepoint.
// While it lives, a statement on the program's connection that runs longer than its time is interrupted
// (it fails). Work that may be cheap through an index and slow without one tries this first, then does
// the work in slices.
class StatementBudget
{
public:
    explicit StatementBudget(int milliseconds);
    ~StatementBudget();
    StatementBudget(const StatementBudget&) = delete;
    StatementBudget& operator=(const StatementBudget&) = delete;
    bool expired() const { return m_expired; }

private:
    static int check(void* self);
    qint64 m_deadline = 0;
    bool m_expired = false;
};

// While it lives, a statement on the program's connection calls stop() now and then (every few thousand
// steps of the engine); when stop() answers true the statement is interrupted and fails. A long search runs
// under one so that the user can stop it; stopped() tells the caller (and the query component, which does
// not report a stopped statement as an error) that the failure was the user's choice.
class StatementWatch
{
public:
    explicit StatementWatch(std::function<bool()> stop);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;
    bool wasStopped() const { return m_stopped; }
    // A watch is active and its statement was stopped.
    static bool stopped();
    // True while stop() runs, that is while a statement is inside the engine and the window handles its
    // events (drawing, the stop button): the connection must not be used then, so readers that can wait
    // (drawing rows, counting in the background) read nothing and try again later.
    static bool engineBusy();

private:
    static int check(void* self);
    std::function<bool()> m_stop;
    StatementWatch* m_outer = nullptr;
    bool m_stopped = false;
};

class Transaction
{
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

    // A savepoint inside the transaction, for skipping one bad row of a batch.
    class Savepoint
    {
    public:
        explicit Savepoint(const QString& name);
        ~Savepoint();
        void release();
        void rollback();

    private:
        QString m_name;
        bool m_open = false;
    };

private:
    QString m_savepoint; // set when nested
    bool m_active = false;
};
