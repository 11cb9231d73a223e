/*
 * Reads and changes user rows, their rights rows and their grid layout rows through SQL on
 * Database::db(), with each value passed through Sql::quote or Sql::number. Deletes run inside a
 * Transaction and commit only after every statement has succeeded. Administrator checks read the
 * stored row. The password change verifies the old hash in code, then updates under a condition on
 * that same hash. Program groups and programs are read for the rights screens.
 */
#include "core/users/UserAccounts.h"

#include "core/common/Password.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Rights.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// error may be null, and every function here accepts a null error.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The tables that keep rows per user number: the rights, then every grid layout table.
QStringList perUserTables()
{
    return QStringList{QStringLiteral("SYS_RIGHT_TABLE")} + Schema::layoutTables();
}

// Runs a statement and gives the rows it changed (-1 when it failed).
int changedRows(const QString& sql, QString* error)
{
    QSqlQuery q(Database::db());
    if (!q.exec(sql)) {
        setError(error, q.lastError().text());
        return -1;
    }
    return q.numRowsAffected();
}

// A subquery of every existing user number. "NOT (USE_ID IN NoUser)" selects rows whose user
// number has no user row.
const QString NoUser = QStringLiteral("(SELECT USE_ID FROM SYS_USER_TABLE)");

} // namespace

namespace UserAccounts {

// Asks the database on every call, so the stored value decides rather than any screen's edit
// buffer.
bool isAdministrator(const QString& userId)
{
    return LookupText(QStringLiteral("SELECT SYS_USER FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(userId)) ==
           Yes;
}

QString defaultPasswordHash()
{
    return Password::hash(DefaultPassword);
}

bool removeDependentRows(const QString& userId, QString* error)
{
    // Checked before anything is deleted, so an administrator's rows are never touched.
    if (isAdministrator(userId)) {
        setError(error, CannotDelete);
        return false;
    }
    for (const QString& table : perUserTables()) {
        // One statement per table removes this user's rows and any orphans together. Each table's
        // statement has the form DELETE FROM <table> WHERE USE_ID = <quoted id> OR NOT (USE_ID IN
        // <NoUser>).
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE USE_ID = %2 OR NOT (USE_ID IN %3)")
                                .arg(table, Sql::quote(userId), NoUser);
        // Stops at the first failing table. Earlier deletes stay in the caller's transaction,
        // which then must not commit.
        if (changedRows(sql, error) < 0)
            return false;
    }
    return true;
}

bool removeUser(const QString& userId, QString* error)
{
    // Every return before commit leaves the transaction uncommitted.
    Transaction tx;
    if (!tx.isActive()) {
        setError(error, QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    if (!removeDependentRows(userId, error))
        return false;
    const int n = changedRows(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(userId), error);
    if (n < 0)
        return false;
    // 0 means no such user. Any count other than 1 is refused.
    if (n != 1) {
        setError(error, QStringLiteral("没有找到该用户"));
        return false;
    }
    if (!tx.commit()) {
        setError(error, QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    return true;
}

bool setStatus(const QString& userId, const QString& status, QString* error)
{
    if (status != Active && status != Stopped) {
        setError(error, QStringLiteral("用户状态只能是有效或停用"));
        return false;
    }
    // Only stopping is guarded, so an administrator can still be set active.
    if (status == Stopped && isAdministrator(userId)) {
        setError(error, CannotStop);
        return false;
    }
    const int n = changedRows(QStringLiteral("UPDATE SYS_USER_TABLE SET STOP_RIGHT = %1 WHERE USE_ID = %2")
                                  .arg(Sql::quote(status), Sql::quote(userId)),
                              error);
    // For n < 0 the database error is already set. For 0 the user was not found.
    if (n != 1) {
        if (n == 0)
            setError(error, QStringLiteral("没有找到该用户"));
        return false;
    }
    return true;
}

int removeOrphanRows(QString* error)
{
    Transaction tx;
    if (!tx.isActive()) {
        setError(error, QStringLiteral("数据删除过程发生错误"));
        return -1;
    }
    int total = 0;
    for (const QString& table : perUserTables()) {
        // Rows are counted per table and summed. A failure returns -1 before the commit.
        const int n = changedRows(QStringLiteral("DELETE FROM %1 WHERE NOT (USE_ID IN %2)").arg(table, NoUser), error);
        if (n < 0)
            return -1;
        total += n;
    }
    if (!tx.commit()) {
        setError(error, QStringLiteral("数据删除过程发生错误"));
        return -1;
    }
    return total;
}

PasswordChange changePassword(const QString& userId, const QString& oldTyped, const QString& newTyped,
                              const QString& confirmTyped)
{
    const QString oldPassword = oldTyped.trimmed();
    const QString newPassword = newTyped.trimmed();
    const QString confirmation = confirmTyped.trimmed();
    // The order of the checks decides the result. A wrong old password is reported before an empty
    // or mismatched new one.
    if (oldPassword.isEmpty())
        return PasswordChange::OldEmpty;
    auto q = OpenSql(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(userId));
    // A failed query and a missing user both report WrongOld.
    if (!q || !q->next())
        return PasswordChange::WrongOld;
    const QString stored = q->value(0).toString();
    q.reset();
    if (!Password::verify(stored, oldPassword))
        return PasswordChange::WrongOld;
    if (newPassword.isEmpty())
        return PasswordChange::NewEmpty;
    if (confirmation.isEmpty())
        return PasswordChange::ConfirmEmpty;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    const QString hashed = Password::hash(newPassword);
    if (hashed.isEmpty())
        return PasswordChange::Failed;
    // The row is named by its number and the hash just verified, so exactly that row can change.
    Transaction tx;
    if (!tx.isActive())
        return PasswordChange::Failed;
    // If the stored hash changed after it was read, no row matches, n is 0 and the result is
    // Failed.
    const int n = changedRows(QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = %1 WHERE USE_ID = %2 AND "
                                             "USE_PASSWORD = %3")
                                  .arg(Sql::quote(hashed), Sql::quote(userId), Sql::quote(stored)),
                              nullptr);
    if (n != 1 || !tx.commit())
        return PasswordChange::Failed;
    return PasswordChange::Changed;
}

QString passwordChangeMessage(PasswordChange result)
{
    switch (result) {
    case PasswordChange::Changed:
        return {};
    case PasswordChange::OldEmpty:
        return QStringLiteral("必须输入老口令");
    case PasswordChange::WrongOld:
        return QStringLiteral("错误的老口令");
    case PasswordChange::NewEmpty:
    // Both empty cases give the same message.
    case PasswordChange::ConfirmEmpty:
        return QStringLiteral("必须输入新口令");
    case PasswordChange::Mismatch:
        return QStringLiteral("新口令与确认的新口令不一致");
    case PasswordChange::Failed:
        return QStringLiteral("口令改变过程发生错误");
    }
    return {};
}

QList<ProgramGroup> programGroups()
{
    QList<ProgramGroup> groups;
    auto q = OpenSql(QStringLiteral("SELECT COMPOSE_ID, COMPOSE_NAME FROM SYS_COMPOSE_TABLE ORDER BY COMPOSE_ID"));
    while (q && q->next())
        groups << ProgramGroup{int(std::lround(q->value(0).toDouble())), q->value(1).toString()};
    return groups;
}

QList<Program> programs(int groupId)
{
    QList<Program> list;
    auto q = OpenSql(QStringLiteral("SELECT COMPOSE_ID, PROGRAM_ID, PROGRAM_NAME, ADD_RIGHT, BROWSE_RIGHT, "
                                    "PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT FROM SYS_PROGRAM_TABLE WHERE "
                                    "COMPOSE_ID = %1 ORDER BY PROGRAM_ID")
                         .arg(Sql::number(groupId)));
    while (q && q->next()) {
        Program p;
        p.groupId = int(std::lround(q->value(0).toDouble()));
        p.id = int(std::lround(q->value(1).toDouble()));
        p.name = q->value(2).toString();
        // The add column fills indices 0 to 2. Each of the other four columns sets one index from
        // 3 to 6.
        p.offers[0] = p.offers[1] = p.offers[2] = q->value(3).toString() == Yes;
        p.offers[3] = q->value(4).toString() == Yes;
        p.offers[4] = q->value(5).toString() == Yes;
        p.offers[5] = q->value(6).toString() == Yes;
        p.offers[6] = q->value(7).toString() == Yes;
        list << p;
    }
    return list;
}

} // namespace UserAccounts
