/*
 * Runs SQL on the program's connection, or on a named one, and hands back a success flag, one
 * value, one column or an owned query. Every entry point resolves the connection through
 * connectionFor, so an empty name always means Database::db(). The routines differ mainly in how
 * they treat errors: ExecSql swallows them, execSqlReported reports them, OpenSql reports them
 * unless the caller takes them, and lookup reports them unless asked to be quiet.
 */
#include "core/db/FunLib.h"

#include "core/common/MachineSettings.h"
#include "core/db/Database.h"
#include "core/db/EngineError.h"

#include <QSqlError>

namespace {

QSqlDatabase connectionFor(const QString& name)
{
    // The second argument false means the named connection is not opened here, so a named
    // connection that is not already open fails the callers' isOpen checks.
    return name.isEmpty() ? Database::db() : QSqlDatabase::database(name, false);
}

} // namespace

bool ExecSql(const QString& connection, const QString& sql)
{
    QSqlDatabase db = connectionFor(connection);
    // A closed connection gives false without trying the statement and without any report.
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    return q.exec(sql);
}

bool ExecSql(const QString& sql)
{
    return ExecSql(QString(), sql);
}

bool execSqlReported(const QString& sql)
{
    QSqlDatabase db = Database::db();
    QSqlQuery q(db);
    if (!db.isOpen() || !q.exec(sql)) {
        // On a closed connection the query has no error of its own, so the database's last error
        // is reported instead.
        ReportEngineError(db.isOpen() ? q.lastError() : db.lastError());
        return false;
    }
    return true;
}

std::unique_ptr<QSqlQuery> OpenSql(const QString& connection, const QString& sql, QSqlError* error)
{
    QSqlDatabase db = connectionFor(connection);
    // The query is built before the open check so that its error can be read; the caller gets sole
    // ownership of it, and on failure it is destroyed with the returned null.
    auto q = std::make_unique<QSqlQuery>(db);
    if (!db.isOpen() || !q->exec(sql)) {
        const QSqlError e = db.isOpen() ? q->lastError() : db.lastError();
        // A caller that takes the error handles it; otherwise it goes to the error handler.
        if (error)
            *error = e;
        else
            ReportEngineError(e);
        return nullptr;
    }
    return q;
}

std::unique_ptr<QSqlQuery> OpenSql(const QString& sql, QSqlError* error)
{
    return OpenSql(QString(), sql, error);
}

namespace {

// The first column of the first row; an engine error is reported unless quiet, never read as "no row".
QString lookup(const QString& connection, const QString& sql, bool quiet)
{
    QSqlDatabase db = connectionFor(connection);
    if (!db.isOpen())
        return {};
    QSqlQuery q(db);
    // Only the first row is read, so the result need not be scrollable.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (!quiet)
            ReportEngineError(q.lastError());
        return {};
    }
    // An empty result gives the same empty text as a failure; only the report tells the two apart.
    if (!q.next())
        return {};
    return q.value(0).toString();
}

} // namespace

QString LookupText(const QString& connection, const QString& sql)
{
    return lookup(connection, sql, false);
}

QString LookupText(const QString& sql)
{
    return LookupText(QString(), sql);
}

double LookupNumber(const QString& sql)
{
    return ParseNumber(LookupText(sql));
}

double LookupNumberChecked(const QString& sql)
{
    // The quiet flag makes a failing statement give 0 with no report.
    return ParseNumber(lookup(QString(), sql, true));
}

QStringList lookupColumn(const QString& sql)
{
    QStringList out;
    // Unlike lookup there is no open check here; a statement that fails for any reason is reported
    // and the list stays empty.
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        ReportEngineError(q.lastError());
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString GetAliasPath(const QString& alias)
{
    // The value stored under alias in the machine settings counts only when, trimmed, it names an
    // existing folder; otherwise the result is empty.
    const QString path = ReadRegValue(alias).trimmed();
    return IsFolder(path) ? path : QString();
}
