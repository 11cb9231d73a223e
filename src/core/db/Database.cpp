/*
 * Opens the program's single SQLite database under a folder lock, tells why an open fails, and
 * wraps the connection with transaction, savepoint and statement-interruption helpers. open and
 * openReadOnly share one path: check the file, take the folder's lock file through takeLock, open
 * the connection, then probe it by reading sqlite_master, whose failure classifyOpenError turns
 * into an OpenResult and a message. Success moves the lock into g_lock and the folder into
 * g_folder, which close() clears along with the transaction depth. Transaction, StatementBudget
 * and StatementWatch all act on the connection Database::db() returns.
 */
#include "core/db/Database.h"

#include "core/common/Gbk.h"
#include "core/common/MachineSettings.h"
#include "core/db/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Held from a successful open until close(); destroying it releases the folder's lock file.
std::unique_ptr<QLockFile> g_lock;
QString g_folder;
// Count of live, active Transaction objects; above zero a new one opens a savepoint instead of a
// transaction.
int g_transactionDepth = 0;
// Only grows, so savepoint names stay unique across nested transactions and across close().
int g_savepointSerial = 0;

// Collation callback for GBK; the text arrives as UTF-8 bytes with sizes, not NUL-terminated, and
// the sign of Gbk::compareUtf8 orders the rows.
int gbkCollation(void*, int aSize, const void* a, int bSize, const void* b)
{
    return Gbk::compareUtf8(static_cast<const char*>(a), aSize, static_cast<const char*>(b), bSize);
}

void gbkWidth(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before the byte count, as SQLite requires, so the count measures the
    // UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int(ctx, Gbk::byteLengthUtf8(text, size));
}

void gbkKey(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray key = Gbk::sortKeyUtf8(text, sqlite3_value_bytes(argv[0]));
    // SQLITE_TRANSIENT makes SQLite copy the blob, since key is freed when this function returns.
    sqlite3_result_blob(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

sqlite3* handleOf(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // The QSQLITE driver hands out the handle in a QVariant whose type name is "sqlite3*"; any
    // other value gives nullptr.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

bool execPragma(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

// The process holding a POSIX lock on file, from /proc/locks: "<pid> <name>", or empty when not known.
QString lockHolder(const QString& file)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // Field six holds device and inode as "08:01:1234"; only the inode is compared, so the suffix
    // is ":1234", and the first matching line wins.
    const QByteArray suffix = ':' + QByteArray::number(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f.at(5).endsWith(suffix))
            continue;
        const QByteArray pid = f.at(4);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
        QString name;
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromLocal8Bit(comm.readAll().trimmed());
        return (QString::fromLatin1(pid) + QLatin1Char(' ') + name).trimmed();
    }
    return {};
}

QString lockedMessage(const QString& file, const QString& holder)
{
    QString text = QStringLiteral("数据库正被另一个程序独占使用,不能打开: ") + file;
    if (!holder.isEmpty())
        text += QStringLiteral(" (进程 ") + holder + QLatin1Char(')');
    return text;
}

// The folder's lock file, which every program opening the database takes first. A lock whose holder is gone
// is taken over; one that cannot be read (cut off or overwritten) is taken over once no process holds it and
// it is old enough that no one is still writing it; otherwise the message names the holder, its machine and
// the lock file.
Database::OpenResult takeLock(const QString& folder, const QString& file, std::unique_ptr<QLockFile>* out,
                              QString* error)
{
    const QString lockPath = QDir(folder).filePath(QString::fromLatin1(Database::LockName));
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        *out = std::move(lock);
        return Database::OpenResult::Ok;
    }
    // Any failure other than another holder, such as no permission to create the file, is reported
    // as a folder that cannot be written.
    if (lock->error() != QLockFile::LockFailedError) {
        if (error)
            *error = QStringLiteral("数据库文件夹不能写入: ") + folder;
        return Database::OpenResult::Failed;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock->getLockInfo(&pid, &host, &app)) {
        const QFileInfo info(lockPath);
        // At least two seconds since the last change, so a lock file still being written by a
        // starting holder is not removed.
        const bool settled = info.isFile() && info.lastModified().secsTo(QDateTime::currentDateTime()) >= 2;
        // removeStaleLockFile takes the lock's own file lock first: a live holder keeps its file.
        if (settled && lock->removeStaleLockFile() && lock->tryLock(0)) {
            *out = std::move(lock);
            return Database::OpenResult::Ok;
        }
        if (error)
            *error = QStringLiteral("数据库的锁文件已损坏或正被使用,不能打开: %1 (锁文件 %2)").arg(file, lockPath);
        return Database::OpenResult::Locked;
    }
    const QString holder = (QString::number(pid) + QLatin1Char(' ') + app).trimmed();
    if (error) {
        // A holder on another machine gets a message naming that machine and the lock file to
        // delete; an empty or matching host gets the plain message.
        if (!host.isEmpty() && host != QSysInfo::machineHostName())
            *error = QStringLiteral("数据库正被另一台计算机 %1 上的程序独占使用,不能打开: %2 (进程 %3; "
                                    "那台计算机不再使用它时,删除锁文件 %4)")
                         .arg(host, file, holder, lockPath);
        else
            *error = lockedMessage(file, holder);
    }
    return Database::OpenResult::Locked;
}

// What a failed first statement says about the file.
Database::OpenResult classifyOpenError(const QSqlError& e, const QString& file, QString* error, bool firstRead)
{
    // Masking keeps the primary result code of an extended one: SQLITE_BUSY_SNAPSHOT, 517, becomes
    // 5, SQLITE_BUSY.
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
        if (error)
            *error = QStringLiteral("数据库文件已损坏: ") + file;
        return Database::OpenResult::Damaged;
    }
    // Reading the schema table cannot fail by its own text: a plain error there is the file's header (a
    // schema format no SQLite knows) or its schema.
    if (code == SQLITE_ERROR && firstRead) {
        if (error)
            *error = QStringLiteral("数据库文件已损坏: %1 (%2)").arg(file, e.databaseText());
        return Database::OpenResult::Damaged;
    }
    // A busy or locked file is held by another connection; the holder is looked up in /proc/locks
    // for the message.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        if (error)
            *error = lockedMessage(file, lockHolder(file));
        return Database::OpenResult::Locked;
    }
    if (error)
        *error = QStringLiteral("数据库打开过程发生错误: ") + e.text();
    return Database::OpenResult::Failed;
}

} // namespace

StatementBudget::StatementBudget(int milliseconds)
{
    // The deadline is absolute, so every statement run while the budget lives counts against the
    // same time.
    m_deadline = QDateTime::currentMSecsSinceEpoch() + milliseconds;
    QSqlDatabase db = Database::db();
    // SQLite keeps one progress handler per connection, so this replaces a StatementWatch's
    // handler for the budget's lifetime, and the destructor leaves none installed.
    if (sqlite3* h = handleOf(db))
        sqlite3_progress_handler(h, 2000, &StatementBudget::check, this);
}

StatementBudget::~StatementBudget()
{
    QSqlDatabase db = Database::db();
    if (sqlite3* h = handleOf(db))
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
}

int StatementBudget::check(void* self)
{
    auto* b = static_cast<StatementBudget*>(self);
    // Once past the deadline the budget stays expired; a nonzero return makes SQLite interrupt the
    // running statement, which then fails.
    if (QDateTime::currentMSecsSinceEpoch() > b->m_deadline)
        b->m_expired = true;
    return b->m_expired ? 1 : 0;
}

namespace {
// Innermost live watch; watches form a stack through m_outer, so they must end in the reverse
// order of their creation.
StatementWatch* currentWatch = nullptr;
// Set while a stop() call runs, which engineBusy() reports.
bool insideCheck = false;
} // namespace

StatementWatch::StatementWatch(std::function<bool()> stop) : m_stop(std::move(stop)), m_outer(currentWatch)
{
    currentWatch = this;
    QSqlDatabase db = Database::db();
    if (sqlite3* h = handleOf(db))
        sqlite3_progress_handler(h, 4000, &StatementWatch::check, this);
}

StatementWatch::~StatementWatch()
{
    currentWatch = m_outer;
    QSqlDatabase db = Database::db();
    if (sqlite3* h = handleOf(db))
        sqlite3_progress_handler(h, m_outer ? 4000 : 0, m_outer ? &StatementWatch::check : nullptr, m_outer);
}

bool StatementWatch::engineBusy()
{
    return insideCheck;
}

bool StatementWatch::stopped()
{
    // Only the innermost watch is asked.
    return currentWatch && currentWatch->m_stopped;
}

int StatementWatch::check(void* self)
{
    auto* w = static_cast<StatementWatch*>(self);
    // A statement run from inside stop(), while the window handles events, would re-enter stop();
    // instead it goes on uninterrupted.
    if (insideCheck)
        return 0;
    insideCheck = true;
    if (!w->m_stopped && w->m_stop && w->m_stop())
        w->m_stopped = true;
    insideCheck = false;
    // A stopped watch stays stopped, so every later check of it interrupts at once.
    return w->m_stopped ? 1 : 0;
}

sqlite3* Database::handle(QSqlDatabase& db)
{
    return handleOf(db);
}

QString Database::aliasPath()
{
    return ReadRegValue(QString::fromLatin1(MachineSettings::KeyArchivesLink)).trimmed();
}

QString Database::databaseFile(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

bool Database::hasDatabase(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(databaseFile(folder)).isFile();
}

// Each registration can fail; the first failure returns false and leaves the earlier ones
// registered.
bool Database::registerFunctions(QSqlDatabase& db)
{
    sqlite3* h = handleOf(db);
    if (!h)
        return false;
    if (sqlite3_create_collation(h, "GBK", SQLITE_UTF8, nullptr, gbkCollation) != SQLITE_OK)
        return false;
    return sqlite3_create_function(h, "gbk_width", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   gbkWidth, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(h, "gbk_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   gbkKey, nullptr, nullptr) == SQLITE_OK;
}

QSqlDatabase Database::openFile(const QString& file, const QString& connectionName, QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(file);
    // On failure the connection stays registered under connectionName, closed, and is returned;
    // the caller removes it.
    if (!db.open() || !registerFunctions(db)) {
        if (error)
            *error = db.lastError().text();
        db.close();
        return db;
    }
    execPragma(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    return db;
}

Database::OpenResult Database::open(const QString& folder, QString* error)
{
    // Any earlier connection and lock are dropped first, so a failed open leaves the program with
    // no database.
    close();
    const QString file = databaseFile(folder);
    if (!hasDatabase(folder)) {
        if (error)
            *error = QStringLiteral("数据库文件不存在: ") + file;
        return OpenResult::MissingAlias;
    }
    // SQLite takes an empty file for a new database; ours always holds the schema.
    if (QFileInfo(file).size() == 0) {
        if (error)
            *error = QStringLiteral("数据库文件是空的: ") + file;
        return OpenResult::Damaged;
    }
    std::unique_ptr<QLockFile> lock;
    // lock stays local until success; every early return below destroys it and so frees the
    // folder's lock file.
    if (const OpenResult locked = takeLock(folder, file, &lock, error); locked != OpenResult::Ok)
        return locked;
    QString why;
    QSqlDatabase db = openFile(file, QString::fromLatin1(ConnectionName), &why);
    OpenResult result = OpenResult::Ok;
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("数据库打开过程发生错误: ") + why;
        result = OpenResult::Failed;
    } else {
        // Another holder of the file answers at once instead of after the driver's busy wait.
        if (sqlite3* h = handleOf(db))
            sqlite3_busy_timeout(h, 0);
        execPragma(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        QSqlQuery q(db);
        // The first write takes the exclusive lock, which the locking mode keeps until the connection closes.
        // Reading the schema first tells a damaged file from a held one.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
            result = classifyOpenError(q.lastError(), file, error, true);
        } else if (q.value(0).toInt() == 0) {
            if (error)
                *error = QStringLiteral("数据库文件是空的: ") + file;
            result = OpenResult::Damaged;
        } else if (q.finish(), !q.exec(QStringLiteral("BEGIN IMMEDIATE")) || !q.exec(QStringLiteral("COMMIT"))) {
            result = classifyOpenError(q.lastError(), file, error, false);
        } else {
            // A commit survives a power loss: the rollback journal keeps the file whole and self-contained
            // (no side file that copies and other tools must take along), synced in full on every commit.
            execPragma(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
            execPragma(db, QStringLiteral("PRAGMA synchronous = FULL"));
            // A negative cache size is in KiB: -32768 asks for 32 MiB of page cache.
            execPragma(db, QStringLiteral("PRAGMA cache_size = -32768"));
            if (!Schema::upgrade(db, &why)) {
                if (error)
                    *error = QStringLiteral("数据库升级过程发生错误: ") + why;
                result = OpenResult::Failed;
            } else {
                // The width and sort-key trigger statements run on every open after the upgrade;
                // the first failing one fails the open.
                for (const QString& sql : Schema::widthTriggerSql() + Schema::sortKeyTriggerSql()) {
                    if (!q.exec(sql)) {
                        if (error)
                            *error = QStringLiteral("数据库打开过程发生错误: ") + q.lastError().text();
                        result = OpenResult::Failed;
                        break;
                    }
                }
            }
        }
    }
    if (result != OpenResult::Ok) {
        db.close();
        // Dropping the last copy of the connection before removeDatabase keeps Qt from reporting
        // it as still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(ConnectionName));
        return result;
    }
    // The lock now lives until close() or the next open.
    g_lock = std::move(lock);
    g_folder = QDir(folder).absolutePath();
    return OpenResult::Ok;
}

namespace {

// Reading is all a report's connection may do; everything else is refused while the statement is prepared,
// before it can act (ATTACH and VACUUM INTO would create their files, PRAGMA would change the database).
int readOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    // Any other action, such as INSERT, UPDATE, a transaction or ATTACH, denies the statement as
    // it is prepared, so it fails without running.
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

Database::OpenResult Database::openReadOnly(const QString& folder, QString* error)
{
    close();
    const QString file = databaseFile(folder);
    if (!hasDatabase(folder)) {
        if (error)
            *error = QStringLiteral("数据库文件不存在: ") + file;
        return OpenResult::MissingAlias;
    }
    if (QFileInfo(file).size() == 0) {
        if (error)
            *error = QStringLiteral("数据库文件是空的: ") + file;
        return OpenResult::Damaged;
    }
    std::unique_ptr<QLockFile> lock;
    if (const OpenResult locked = takeLock(folder, file, &lock, error); locked != OpenResult::Ok)
        return locked;
    OpenResult result = OpenResult::Ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(ConnectionName));
        db.setDatabaseName(file);
        // Unlike open(), this connection sets no exclusive locking mode and writes nothing; the
        // folder's lock keeps out other programs that take it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        sqlite3* h = nullptr;
        if (!db.open() || !registerFunctions(db) || !(h = handleOf(db))) {
            if (error)
                *error = QStringLiteral("数据库打开过程发生错误: ") + db.lastError().text();
            result = OpenResult::Failed;
        } else {
            sqlite3_busy_timeout(h, 0);
            // The authorizer is installed before the first query, so even the schema probe runs
            // under it.
            sqlite3_set_authorizer(h, readOnlyAuthorizer, nullptr);
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
                result = classifyOpenError(q.lastError(), file, error, true);
            } else if (q.value(0).toInt() == 0) {
                if (error)
                    *error = QStringLiteral("数据库文件是空的: ") + file;
                result = OpenResult::Damaged;
            }
        }
        if (result != OpenResult::Ok)
            db.close();
    }
    if (result != OpenResult::Ok) {
        QSqlDatabase::removeDatabase(QString::fromLatin1(ConnectionName));
        return result;
    }
    g_lock = std::move(lock);
    g_folder = QDir(folder).absolutePath();
    return OpenResult::Ok;
}

bool Database::isReadingStatement(QSqlDatabase& db, const QString& sql, QString* error)
{
    sqlite3* h = handleOf(db);
    if (!h) {
        if (error)
            *error = QStringLiteral("数据库没有打开");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // Only the first statement in text is prepared; tail points at what follows it.
    const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, &tail);
    // Empty or blank sql prepares no statement, so readOnly is false and it is refused below.
    const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    // Any non-blank text after the first statement, such as a second statement, is refused.
    if (!readOnly || QByteArray(tail).trimmed().size() > 0) {
        if (error)
            *error = QStringLiteral("只能执行一条读取数据的 SELECT 语句");
        return false;
    }
    return true;
}

Database::OpenResult Database::openFromAlias(QString* error)
{
    const QString path = aliasPath();
    if (path.isEmpty() || !hasDatabase(path)) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("没有数据库别名 ArchivesLink")
                                    : QStringLiteral("数据库文件夹中没有数据库: ") + path;
        return OpenResult::MissingAlias;
    }
    return open(path, error);
}

void Database::close()
{
    const QString name = QString::fromLatin1(ConnectionName);
    // The copy from database() is scoped so it is gone before removeDatabase.
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    g_lock.reset();
    g_folder.clear();
    // The transaction count restarts at zero with the connection.
    g_transactionDepth = 0;
}

bool Database::isOpen()
{
    return QSqlDatabase::contains(QString::fromLatin1(ConnectionName)) && db().isOpen();
}

QString Database::folder()
{
    return g_folder;
}

QSqlDatabase Database::db()
{
    // open is false, so this never reopens a closed connection; with none registered it returns an
    // invalid one.
    return QSqlDatabase::database(QString::fromLatin1(ConnectionName), false);
}

Transaction::Transaction()
{
    QSqlDatabase db = Database::db();
    // With no open connection the transaction stays inactive and commit() returns false.
    if (!db.isOpen())
        return;
    if (g_transactionDepth > 0) {
        m_savepoint = QStringLiteral("tx%1").arg(++g_savepointSerial);
        QSqlQuery q(db);
        // Nested: a savepoint named tx1, tx2 and so on from the serial.
        m_active = q.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_active = db.transaction();
    }
    if (m_active)
        ++g_transactionDepth;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    QSqlDatabase db = Database::db();
    bool ok;
    if (!m_savepoint.isEmpty()) {
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else {
        ok = db.commit();
    }
    // A failed commit or release is rolled back, so commit() never leaves the transaction open.
    if (!ok) {
        rollback();
        return false;
    }
    m_active = false;
    --g_transactionDepth;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QSqlDatabase db = Database::db();
    if (!m_savepoint.isEmpty()) {
        QSqlQuery q(db);
        // ROLLBACK TO undoes the work but keeps the savepoint; RELEASE then removes it, leaving
        // the enclosing transaction running.
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else {
        db.rollback();
    }
    m_active = false;
    // Transactions must end innermost first, since the depth is only a counter.
    --g_transactionDepth;
}

Transaction::Savepoint::Savepoint(const QString& name) : m_name(name)
{
    QSqlQuery q(Database::db());
    // The caller's name is used as given; a name reused inside the same transaction refers to the
    // newest savepoint of that name.
    m_open = q.exec(QStringLiteral("SAVEPOINT ") + m_name);
}

Transaction::Savepoint::~Savepoint()
{
    if (m_open)
        rollback();
}

void Transaction::Savepoint::release()
{
    if (!m_open)
        return;
    QSqlQuery q(Database::db());
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    // m_open is cleared whatever RELEASE returns, so a second release() or the destructor does
    // nothing.
    m_open = false;
}

void Transaction::Savepoint::rollback()
{
    if (!m_open)
        return;
    QSqlQuery q(Database::db());
    // The same undo-then-release pair as Transaction::rollback.
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_open = false;
}
