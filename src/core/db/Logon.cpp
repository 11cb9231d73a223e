/*
 * Reads and writes the user records behind logon and first-run enrolment. Lookups compose SQL
 * through FunLib with values quoted by Sql. Passwords are checked row by row with Password::verify
 * against the stored hash. enrol writes the organisation, the administrator and the rights inside
 * one Transaction, and commits only after every statement has succeeded.
 */
#include "core/db/Logon.h"

#include "core/common/AppContext.h"
#include "core/common/MachineSettings.h"
#include "core/common/Password.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <cmath>

namespace {

const QString Yes = QStringLiteral("是");
const QString Active = QStringLiteral("有效");

// Several active rows may share the typed value, such as the same name. Each is tried in turn and
// the first whose hash verifies wins. If the query fails, q is null and the result is nullopt.
std::optional<Logon::User> matchOn(const QString& column, const QString& typed, const QString& password)
{
    auto q = OpenSql(QStringLiteral("SELECT USE_ID,USE_NAME,SYS_USER,USE_PASSWORD FROM SYS_USER_TABLE WHERE %1 = %2 "
                                    "AND STOP_RIGHT = %3")
                         .arg(column, Sql::quote(typed), Sql::quote(Active)));
    while (q && q->next()) {
        if (Password::verify(q->value(3).toString(), password))
            return Logon::User{q->value(0).toString(), q->value(1).toString(), q->value(2).toString() == Yes};
    }
    return std::nullopt;
}

} // namespace

namespace Logon {

int administratorCount()
{
    // The count comes back as a double; rounding turns 1.0 into 1. Rows count whatever their
    // STOP_RIGHT.
    return int(std::lround(
        LookupNumber(QStringLiteral("SELECT COUNT(USE_ID) FROM SYS_USER_TABLE WHERE SYS_USER = ") + Sql::quote(Yes))));
}

QStringList activeUserNames()
{
    return lookupColumn(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE STOP_RIGHT = ") + Sql::quote(Active) +
                        QStringLiteral(" ORDER BY ") + Sql::orderByText(QStringLiteral("USE_NAME")));
}

std::optional<User> findUser(const QString& typedUser, const QString& typedPassword)
{
    const QString t = typedUser.trimmed();
    // Blank user text matches nobody and runs no query.
    if (t.isEmpty())
        return std::nullopt;
    if (auto byId = matchOn(QStringLiteral("USE_ID"), t, typedPassword))
        return byId;
    return matchOn(QStringLiteral("USE_NAME"), t, typedPassword);
}

void apply(const User& user)
{
    AppContext& ctx = AppContext::instance();
    ctx.UserId = user.id;
    ctx.UserName = user.name;
    ctx.IsAdmin = user.isAdmin;
    // The input method comes from the machine settings, not from the user's row.
    ctx.ImeName = ReadRegValue(QString::fromLatin1(MachineSettings::KeyIme));
}

EnrolResult enrol(const QString& company, const QString& userId, const QString& userName, const QString& password)
{
    // Hashing happens before the transaction, so a failed hash returns with nothing touched.
    const QString hashed = Password::hash(password);
    if (hashed.isEmpty())
        return EnrolResult::UserFailed;
    // Every failure below returns before commit, so only a run that passes every step reaches
    // tx.commit().
    Transaction tx;
    const bool hasCompany = LookupNumber(QStringLiteral("SELECT COUNT(COMPANY_ID) FROM SYS_COMPANY_TABLE")) > 0;
    const QString companySql =
        hasCompany ? QStringLiteral("UPDATE SYS_COMPANY_TABLE SET COMPANY_NAME = ") + Sql::quote(company)
                   : QStringLiteral("INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001',%1)")
                         .arg(Sql::quote(company));
    if (!tx.isActive() || !ExecSql(companySql))
        return EnrolResult::CompanyFailed;

    const QString loginDate = AppContext::instance().LoginDate;
    // Deleting first lets the insert replace any existing user with the same number.
    if (!ExecSql(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = ") + Sql::quote(userId)) ||
        !ExecSql(QStringLiteral("INSERT INTO SYS_USER_TABLE(USE_PASSWORD,USE_ID,USE_NAME,SYS_USER,STOP_RIGHT,"
                                "CREATE_NAME,CREATE_DATE) VALUES(%1,%2,%3,%4,%5,%6,%7)")
                     .arg(Sql::quote(hashed), Sql::quote(userId), Sql::quote(userName), Sql::quote(Yes),
                          Sql::quote(Active), Sql::quote(userName), Sql::quoteDate(loginDate))))
        return EnrolResult::UserFailed;

    // The first administrator gets every right of every program; no other user keeps any.
    if (!ExecSql(QStringLiteral("DELETE FROM SYS_RIGHT_TABLE")))
        return EnrolResult::UserFailed;
    // Pairs of COMPOSE_ID and PROGRAM_ID: programs 1 to 7 of group 1 and programs 1 and 2 of group
    // 2, giving nine rights rows.
    static const int programs[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 2}};
    const QString yes = Sql::quote(Yes);
    for (const auto& p : programs) {
        const QString sql = QStringLiteral("INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,"
                                           "EDIT_RIGHT,DELETE_RIGHT,BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,"
                                           "CURRENCY_RIGHT) VALUES(%1,%2,%3,%4,%4,%4,%4,%4,%4,%4)")
                                .arg(Sql::quote(userId), Sql::number(p[0]), Sql::number(p[1]), yes);
        if (!ExecSql(sql))
            return EnrolResult::UserFailed;
    }
    if (!tx.commit())
        return EnrolResult::UserFailed;
    return EnrolResult::Ok;
}

} // namespace Logon
