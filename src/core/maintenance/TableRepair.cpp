/*
 * Checks the program's SQLite database table by table and, where damage remains, rebuilds it into
 * a fresh file next to the live one. TDatabaseRepair lists the tables when it is constructed.
 * verifyTable runs integrity_check and tries REINDEX before it marks a table damaged. rebuild
 * creates the schema in the fresh file and copies each table through the raw sqlite3 handles: in
 * bulk when the table is sound, rowid by rowid when it is damaged or its rows are refused. Rows
 * that cannot be carried over go to the rejects file, and the fresh file replaces the database
 * file only when it passes integrity_check.
 */
#include "core/maintenance/TableRepair.h"

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <set>

namespace {

// The time stamp used in copy names; a dot separates hour and minute, so the file name holds no
// colon.
const QString DateFormat = QStringLiteral("yyyy-MM-dd hh.mm");

// A prepared statement that finalises itself.
class Statement
{
public:
    // When prepare fails, the handle is finalised and cleared, so ok() reports false and the
    // destructor finalises null, which SQLite treats as a no-op.
    Statement(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_st);
            m_st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_st != nullptr; }
    sqlite3_stmt* get() const { return m_st; }

private:
    sqlite3_stmt* m_st = nullptr;
};

// Runs statements without reading rows. On failure, error gets SQLite's message (or the
// connection's last one) followed by at most the first 200 characters of the SQL.
bool exec(sqlite3* db, const QString& sql, QString* error = nullptr)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db)) + QStringLiteral(" — ") + sql.left(200);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Column names of a table as the engine sees them; empty when it cannot tell.
QStringList columnsOf(sqlite3* db, const QString& table)
{
    QStringList names;
    // Column 1 of table_info is the name. The table name goes in unquoted; rebuild calls this only
    // after Sql::isIdentifier has passed.
    Statement st(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    if (!st.ok())
        return names;
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)));
    return names;
}

QString escaped(QString text)
{
    // Backslash is doubled first, so the backslashes added by the later replacements are not
    // doubled again. This keeps each rejected value on one tab-separated line.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

// A value as the rejects file shows it: NULL, X'…' for bytes, the text otherwise.
QString valueText(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    }
    // Integers and reals fall through to here and are read in their text form.
    default:
        return escaped(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}

// The outcome of one probe: a row was found, no row exists at or after the position, or the step
// failed, which readableRowids treats as a position it cannot descend to.
enum class Seek
{
    Row,
    Done,
    Error
};

// The first rowid at or after from, found by a descent through the table's tree.
Seek seek(sqlite3_stmt* st, qint64 from, qint64* rowid)
{
    // The probe statement is reused for every position, so it is reset before each bind.
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, from);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        *rowid = sqlite3_column_int64(st, 0);
        return Seek::Row;
    }
    return rc == SQLITE_DONE ? Seek::Done : Seek::Error;
}

// Every rowid that a walk over the table can reach. Where the walk breaks on a damaged page, the first
// position after it that a fresh descent can read is searched (doubling steps, then halving), and the walk
// goes on from there; so one bad page costs only its own rows.
void readableRowids(sqlite3* db, const QString& table, std::set<qint64>* out)
{
    // NOT INDEXED keeps the walk on the table's own rowid tree, so an index cannot stand in for a
    // damaged table page.
    Statement walk(db, QStringLiteral("SELECT rowid FROM %1 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid").arg(table));
    Statement probe(
        db, QStringLiteral("SELECT rowid FROM %1 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid LIMIT 1").arg(table));
    if (!walk.ok() || !probe.ok())
        return;
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    // Starting from the lowest int64 makes the first walk cover every rowid, negative ones
    // included.
    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        sqlite3_reset(walk.get());
        sqlite3_bind_int64(walk.get(), 1, from);
        int rc;
        qint64 last = from;
        bool any = false;
        while ((rc = sqlite3_step(walk.get())) == SQLITE_ROW) {
            last = sqlite3_column_int64(walk.get(), 0);
            any = true;
            out->insert(last);
        }
        // DONE means the walk reached the end without an error, so every remaining rowid has been
        // read.
        if (rc == SQLITE_DONE)
            return;
        // A break right after the largest possible rowid leaves no position to probe, and last + 1
        // would overflow.
        if (any && last == Max)
            return;
        // Example: rows 1 to 50 are read and then the step fails, so bad is 51. If the walk read
        // nothing, the failing position is from itself.
        qint64 bad = any ? last + 1 : from; // a position whose descent fails
        qint64 good = 0, rowid = 0;
        bool found = false;
        // Probes bad+1, bad+2, bad+4 and so on; a Done answer counts as readable too. On a
        // failure, bad moves to the failed position and the loop's own doubling then runs, so the
        // next probe is bad+2. Example: bad is 51 and the probe at 52 fails, so bad becomes 52.
        // The next probe, at 54, answers, so good is 54.
        for (qint64 step = 1; step > 0; step *= 2) {
            if (bad > Max - step)
                break;
            const Seek s = seek(probe.get(), bad + step, &rowid);
            if (s == Seek::Error) {
                bad += step;
                step = 1; // start doubling again from the new failing position
                continue;
            }
            good = bad + step;
            found = true;
            break;
        }
        // Every probe up to the top of the range failed, so nothing readable remains after the
        // break.
        if (!found)
            return;
        // The smallest readable position in (bad, good].
        while (good - bad > 1) {
            const qint64 mid = bad + (good - bad) / 2;
            if (seek(probe.get(), mid, &rowid) == Seek::Error)
                bad = mid;
            else
                good = mid;
        }
        // Rowids skipped between the break and good are not found by the walk, but indexedKeys can
        // still name them for copyTable.
        from = good;
    }
}

// The keys the table's indexes hold, by rowid: what is known of a row whose own page cannot be read. The
// primary key's index is asked first.
QHash<qint64, QString> indexedKeys(sqlite3* db, const QString& table)
{
    QHash<qint64, QString> keys;
    QList<QPair<QString, bool>> indexes; // name, is the primary key
    {
        Statement list(db, QStringLiteral("PRAGMA index_list(%1)").arg(table));
        if (!list.ok())
            return keys;
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
            // Column 3 of index_list is the index's origin, and "pk" marks the primary key's
            // index. Because later indexes skip rowids already in keys, the index placed first
            // gives the key text.
            const bool pk = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 3)), "pk") == 0;
            if (pk)
                indexes.prepend({name, true});
            else
                indexes.append({name, false});
        }
    }
    for (const auto& [index, pk] : std::as_const(indexes)) {
        QStringList columns;
        {
            // Column 2 of index_info is the column name. It is null for an expression column,
            // which is left out.
            Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(Sql::quote(index)));
            while (info.ok() && sqlite3_step(info.get()) == SQLITE_ROW)
                if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)))
                    columns << QString::fromUtf8(name);
        }
        // Both the column names and the index name are spliced into SQL text, so an index is used
        // only when all of them are plain identifiers. An index with no named columns is skipped.
        bool plain = !columns.isEmpty();
        for (const QString& c : std::as_const(columns))
            plain = plain && Sql::isIdentifier(c);
        if (!plain || !Sql::isIdentifier(index))
            continue;
        // The index alone answers this (a covering scan), so it works while the table's pages are bad.
        Statement scan(db, QStringLiteral("SELECT rowid, %1 FROM %2 INDEXED BY \"%3\"")
                               .arg(columns.join(QLatin1Char(',')), table, index));
        if (!scan.ok())
            continue;
        while (sqlite3_step(scan.get()) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(scan.get(), 0);
            if (keys.contains(rowid))
                continue;
            QStringList parts;
            for (int i = 0; i < columns.size(); ++i)
                parts << columns[i] + QLatin1Char('=') + valueText(scan.get(), i + 1);
            // Example value: "ID=7\tNAME=abc", the form the rejects file shows for a row whose own
            // page is lost.
            keys.insert(rowid, parts.join(QLatin1Char('\t')));
        }
    }
    return keys;
}

} // namespace

namespace TableRepair {

QString copyName(const QString& folder, const QDateTime& when)
{
    // A slash is added when folder lacks one. The name gets no extension.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return base + QStringLiteral("vuzazo") + QStringLiteral("数据修复前") + when.toString(DateFormat) +
           QStringLiteral("备份文件");
}

QString rejectsName(const QString& copy)
{
    QString base = copy;
    // Trailing slashes are dropped, so the rejects file sits next to the copy folder rather than
    // inside it.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("-不能修复的记录.txt");
}

bool copyDatabaseFolder(const QString& databaseDir, const QString& target, QString* error)
{
    // exists() follows links, so a link whose target is missing would pass it; isSymLink refuses
    // that case too.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        *error = QStringLiteral("已经有这个名称的文件或文件夹: ") + target;
        return false;
    }
    // The copy goes to target.part and is renamed at the end, so target appears only when
    // complete. A .part left by an earlier run is cleared first.
    const QString temp = target + QStringLiteral(".part");
    QDir(temp).removeRecursively();
    const QDir from(databaseDir);
    bool ok = from.exists() && QDir().mkpath(temp);
    QDirIterator it(databaseDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString path = it.next();
        const QString relative = from.relativeFilePath(path);
        // Entries whose relative path starts with Database::LockName are skipped, and so are
        // symlinks. One failed mkpath or copy ends the loop.
        if (relative.startsWith(QLatin1String(Database::LockName)) || it.fileInfo().isSymLink())
            continue;
        const QString to = QDir(temp).filePath(relative);
        ok = it.fileInfo().isDir() ? QDir().mkpath(to) : QFile::copy(path, to);
    }
    if (ok)
        ok = QDir().rename(temp, target);
    // Any failure removes the partial copy, so target is either complete or absent.
    if (!ok) {
        QDir(temp).removeRecursively();
        *error = QStringLiteral("数据库文件备份失败: ") + target;
    }
    return ok;
}

QStringList tableNames(QSqlDatabase db)
{
    QStringList names;
    QSqlQuery q(db);
    // With ESCAPE '!', the underscore is literal, so only names starting with sqlite_ (the
    // engine's own tables) are left out.
    if (q.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'"))) {
        while (q.next())
            names << q.value(0).toString();
    }
    // A read error part-way through leaves an unreliable list. It is dropped, and only the
    // schema's tables follow.
    if (q.lastError().isValid())
        names.clear();
    // A table of ours missing from the catalogue is damaged too: the rebuild makes it again.
    for (const Schema::Table& t : Schema::tables()) {
        bool listed = false;
        for (const QString& n : std::as_const(names))
            listed = listed || n.compare(t.name, Qt::CaseInsensitive) == 0;
        if (!listed)
            names << t.name;
    }
    return names;
}

namespace {

// Each result row is a finding. A row of "ok" or an empty line adds nothing, so an empty list
// means the check passed. A failed exec or step adds its error, so a database the engine cannot
// read never gives an empty list.
void collectCheck(QSqlDatabase db, const QString& sql, QStringList* problems)
{
    problems->clear();
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *problems << q.lastError().text();
        return;
    }
    while (q.next()) {
        // A finding may span lines and start with the schema it is about; one line each, without that.
        for (QString line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            line = line.remove(QStringLiteral("*** in database main ***")).trimmed();
            if (!line.isEmpty() && line != QLatin1String("ok"))
                *problems << line;
        }
    }
    if (q.lastError().isValid())
        *problems << q.lastError().text();
}

} // namespace

void checkTable(QSqlDatabase db, const QString& table, QStringList* problems)
{
    if (!Sql::isIdentifier(table)) {
        problems->clear();
        *problems << QStringLiteral("表名中有不能用的字符");
        return;
    }
    // The engine checks a table it does not know without a word: ask for it first.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ") + Sql::quote(table)) ||
        !q.next()) {
        problems->clear();
        *problems << (q.lastError().isValid() ? q.lastError().text() : QStringLiteral("没有这个表"));
        return;
    }
    collectCheck(db, QStringLiteral("PRAGMA main.integrity_check(%1)").arg(table), problems);
}

void checkDatabase(QSqlDatabase db, QStringList* problems)
{
    collectCheck(db, QStringLiteral("PRAGMA main.integrity_check"), problems);
}

TDatabaseRepair::TDatabaseRepair(const QString& rejectsFile) : m_rejectsFile(rejectsFile)
{
    m_tables = tableNames(Database::db());
}

TDatabaseRepair::~TDatabaseRepair() = default;

TableResult TDatabaseRepair::verifyTable(const QString& table)
{
    // A table that passes the check is returned untouched. One that fails gets REINDEX, which
    // rebuilds its indexes from the table rows, and then a second check. If it passes then, only
    // the indexes were bad.
    TableResult r;
    r.table = table;
    QSqlDatabase db = Database::db();
    QStringList problems;
    checkTable(db, table, &problems);
    if (problems.isEmpty())
        return r;
    r.damaged = true;
    if (Sql::isIdentifier(table)) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("REINDEX ") + table); // fails on a bad table page; the check below tells
        checkTable(db, table, &problems);
        if (problems.isEmpty()) {
            r.reindexed = true;
            return r;
        }
    }
    // The name is stored upper-cased to match rebuild's lookup, where the flag chooses row-by-row
    // copying. The set also makes needsRebuild true.
    m_damaged.insert(table.toUpper());
    return r;
}

bool TDatabaseRepair::needsRebuild()
{
    // When no verified table stayed damaged, a whole-database check decides. It also sees damage
    // in tables that were never verified.
    if (!m_damaged.isEmpty())
        return true;
    QStringList problems;
    checkDatabase(Database::db(), &problems);
    return !problems.isEmpty();
}

void TDatabaseRepair::reject(const QString& table, const QString& reason, const QStringList& values)
{
    ++m_rejected;
    // The rejects file is opened on the first reject, so no file appears when every row is carried
    // over. QSaveFile holds it back until rebuild commits it, and a failed rebuild cancels it.
    if (!m_rejects) {
        m_rejects = std::make_unique<QSaveFile>(m_rejectsFile);
        if (m_rejects->open(QIODevice::WriteOnly))
            m_rejects->write(QStringLiteral("表\t原因\t记录内容\n").toUtf8());
    }
    m_rejects->write(
        (table + QLatin1Char('\t') + reason + QLatin1Char('\t') + values.join(QLatin1Char('\t')) + QLatin1Char('\n'))
            .toUtf8());
}

// Copies the given columns through one INSERT with ?1..?n. Values are bound as sqlite3_value, so
// each keeps its storage type. In bulk mode the first refused row returns false, and the caller's
// savepoint undoes the rows already inserted. In row-by-row mode it returns true once every rowid
// has been tried, with refused rows counted in r->rejected.
bool TDatabaseRepair::copyTable(sqlite3* source, sqlite3* target, const QString& table, const QStringList& columns,
                                bool rowByRow, TableResult* r)
{
    const QString list = columns.join(QLatin1Char(','));
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    Statement insert(target,
                     QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, list, marks.join(QLatin1Char(','))));
    if (!insert.ok())
        return false;
    const auto put = [&](sqlite3_stmt* row) {
        sqlite3_reset(insert.get());
        for (int i = 0; i < columns.size(); ++i)
            sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(row, i));
        return sqlite3_step(insert.get()) == SQLITE_DONE;
    };
    const auto rowValues = [&](sqlite3_stmt* row) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << columns[i] + QLatin1Char('=') + valueText(row, i);
        return values;
    };

    if (!rowByRow) {
        Statement all(source, QStringLiteral("SELECT %1 FROM %2").arg(list, table));
        if (!all.ok())
            return false;
        int rc;
        qint64 copied = 0;
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
            if (!put(all.get()))
                return false;
            ++copied;
        }
        // copied is stored only after a full pass; an early return leaves r->copied as it was.
        r->copied = copied;
        return rc == SQLITE_DONE;
    }

    std::set<qint64> rowids;
    readableRowids(source, table, &rowids);
    const QHash<qint64, QString> keys = indexedKeys(source, table);
    // The rowids tried are those the walk reached plus those only an index still names. The
    // std::set tries a rowid found both ways only once.
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        rowids.insert(it.key());
    Statement one(source, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(list, table));
    if (!one.ok())
        return false;
    for (const qint64 rowid : rowids) {
        sqlite3_reset(one.get());
        sqlite3_bind_int64(one.get(), 1, rowid);
        const int rc = sqlite3_step(one.get());
        // A rowid that no index names appears in the rejects file as rowid=N.
        const QString key = keys.value(rowid, QStringLiteral("rowid=%1").arg(rowid));
        if (rc == SQLITE_ROW) {
            if (put(one.get())) {
                ++r->copied;
            } else {
                reject(table, QStringLiteral("不能写入: ") + QString::fromUtf8(sqlite3_errmsg(target)),
                       rowValues(one.get()));
                ++r->rejected;
            }
        } else {
            // DONE means the row is gone although an index still lists it. An error means its page
            // cannot be read.
            reject(table,
                   rc == SQLITE_DONE ? QStringLiteral("记录已丢失,只有索引中还有")
                                     : QStringLiteral("数据页损坏,不能读出"),
                   {key});
            ++r->rejected;
        }
    }
    return true;
}

// Builds freshFile (dbFile plus .rebuild) in one transaction. It creates the schema tables, unique
// indexes and width triggers first, then the foreign tables, then each table's rows, then the
// other indexes. The file is kept only if integrity_check passes. progress gets the index of the
// table being copied, not a percentage.
bool TDatabaseRepair::rebuild(QList<TableResult>* results, const std::function<void(int)>& progress, QString* error)
{
    results->clear();
    const QString folder = Database::folder();
    const QString dbFile = Database::databaseFile(folder);
    const QString freshFile = dbFile + QStringLiteral(".rebuild");
    // A file left by an earlier failed run is removed, so the rebuild starts from an empty file.
    QFile::remove(freshFile);
    QSqlDatabase db = Database::db();
    sqlite3* source = Database::handle(db);
    if (!source) {
        *error = QStringLiteral("数据库没有打开");
        return false;
    }

    // Tables the catalogue knows that are not ours are made again from their own definition.
    QHash<QString, QString> foreign;
    {
        Statement st(source, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
        while (st.ok() && sqlite3_step(st.get()) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
            const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
            // Only tables the schema does not define, with a plain name and stored SQL, are kept.
            // Their CREATE text is replayed as it stands.
            if (!Schema::table(name) && Sql::isIdentifier(name) && sql)
                foreign.insert(name, QString::fromUtf8(sql));
        }
    }

    // A unique connection name keeps the fresh file's connection apart from the program's own
    // connection.
    const QString connection = QStringLiteral("rebuild-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase fresh = Database::openFile(freshFile, connection, error);
        sqlite3* target = fresh.isOpen() ? Database::handle(fresh) : nullptr;
        if (target) {
            ok = exec(target, QStringLiteral("BEGIN"), error);
            QStringList plainIndexes;
            for (const Schema::Table& t : Schema::tables()) {
                ok = ok && exec(target, Schema::createTableSql(t), error);
                // Unique indexes before the rows, so a duplicate is refused row by row; the others after.
                for (const QString& sql : Schema::createIndexSql(t)) {
                    if (sql.startsWith(QLatin1String("CREATE UNIQUE")))
                        ok = ok && exec(target, sql, error);
                    else
                        plainIndexes << sql;
                }
            }
            // The widths the program enforces hold for the copied rows too: a row too wide for its column
            // (written by another tool) goes to the rejects like any other row the fresh file refuses.
            for (const QString& sql : Schema::widthTriggerSql())
                ok = ok && exec(target, sql, error);
            // The loop stops at the first failing statement, and error keeps that statement's
            // message.
            for (auto it = foreign.constBegin(); ok && it != foreign.constEnd(); ++it)
                ok = exec(target, it.value(), error);
            // Tables follow the order listed by the constructor, then foreign tables not already
            // in that list.
            QStringList order = m_tables;
            for (const QString& name : foreign.keys())
                if (!order.contains(name))
                    order << name;
            for (int i = 0; ok && i < order.size(); ++i) {
                const QString& table = order[i];
                if (progress)
                    progress(i);
                TableResult r;
                r.table = table;
                r.damaged = m_damaged.contains(table.toUpper());
                r.rebuilt = true;
                if (!Sql::isIdentifier(table)) {
                    r.error = QStringLiteral("表名中有不能用的字符");
                    results->append(r);
                    continue;
                }
                // Only columns present in both files are copied, under the fresh file's names. A
                // column the source lacks is left to its default or NULL.
                const QStringList have = columnsOf(source, table);
                QStringList columns;
                for (const QString& c : columnsOf(target, table))
                    if (have.contains(c, Qt::CaseInsensitive))
                        columns << c;
                if (columns.isEmpty()) {
                    // Nothing readable: the table starts empty in the rebuilt file.
                    if (r.damaged)
                        r.error = QStringLiteral("表的结构不能读出");
                    results->append(r);
                    continue;
                }
                // The savepoint lets a failed bulk copy be undone without losing the tables
                // already copied in the outer transaction.
                exec(target, QStringLiteral("SAVEPOINT copy"));
                bool copied = copyTable(source, target, table, columns, r.damaged, &r);
                if (!copied && !r.damaged) {
                    // A sound table whose rows the schema refuses: row by row, keeping the refused ones.
                    exec(target, QStringLiteral("ROLLBACK TO copy"));
                    // r starts over, so counts from the abandoned bulk pass are not kept.
                    r = TableResult{table, false, false, true, 0, 0, QString()};
                    copied = copyTable(source, target, table, columns, true, &r);
                }
                // RELEASE runs whatever the outcome; rows inserted before a failure stay in the
                // file.
                exec(target, QStringLiteral("RELEASE copy"));
                if (!copied)
                    r.error = QString::fromUtf8(sqlite3_errmsg(target));
                results->append(r);
            }
            for (const QString& sql : std::as_const(plainIndexes))
                ok = ok && exec(target, sql, error);
            ok = ok && exec(target, QStringLiteral("COMMIT"), error);
            if (ok) {
                QStringList problems;
                // The finished file is checked before anything replaces the live one. Up to three
                // findings go into error.
                checkDatabase(fresh, &problems);
                ok = problems.isEmpty();
                if (!ok)
                    *error = QStringLiteral("重建的数据库检查不通过: ") + problems.mid(0, 3).join(QLatin1Char('\n'));
            }
        }
        fresh.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Drops this function's handle, so it holds no copy of the program's connection when
    // Database::close runs.
    db = QSqlDatabase();
    if (!ok) {
        // The live database file was not replaced, so only the fresh file and the uncommitted
        // rejects file need discarding.
        QFile::remove(freshFile);
        if (m_rejects)
            m_rejects->cancelWriting();
        return false;
    }
    // The rejects file is committed before the swap. If that fails, the rebuilt file is dropped,
    // so rows it left out are never lost without a record.
    if (m_rejects && !m_rejects->commit()) {
        *error = QStringLiteral("不能写入文件: ") + m_rejectsFile;
        QFile::remove(freshFile);
        return false;
    }

    // The rebuilt file takes the damaged one's place; the copy made before the repair keeps the old one.
    Database::close();
    // Journals of the old file are removed, so they cannot be applied to the rebuilt file once it
    // opens under the same name.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(dbFile + QLatin1String(suffix));
    // std::rename works on encoded names. Where the platform allows, it replaces an existing
    // dbFile, which QFile::rename does not do.
    const bool swapped =
        std::rename(QFile::encodeName(freshFile).constData(), QFile::encodeName(dbFile).constData()) == 0;
    QString why;
    // The database is reopened even after a failed swap, so the program goes on with the old file.
    const bool reopened = Database::open(folder, &why) == Database::OpenResult::Ok;
    if (!swapped || !reopened) {
        *error = swapped ? why : QStringLiteral("不能写入数据库文件: ") + dbFile;
        return false;
    }
    return true;
}

} // namespace TableRepair
