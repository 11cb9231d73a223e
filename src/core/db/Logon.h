#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The data side of logon and first-run enrolment.
namespace Logon {

struct User
{
    QString id;
    QString name;
    bool isAdmin = false;
};

// Administrators in SYS_USER_TABLE (active or not): none means the program enrols one first.
int administratorCount();
// Names of the active users, for the logon list.
QStringList activeUserNames();

// The active user whose number, or else whose name, is typed and whose password matches (both trimmed).
// A match on the number is tried before one on the name.
std::optional<User> findUser(const QString& typedUser, const QString& typedPassword);
// Fills the login context with the user (and the input method from the machine settings).
void apply(const User& user);

enum class EnrolResult
{
    Ok,
    CompanyFailed,
    UserFailed
};
// Records the organisation (every existing organisation row is renamed, else row "000001" is added), the
// first administrator with the hashed password, and the administrator's rights for every program (all
// other rights rows are removed). All or nothing.
EnrolResult enrol(const QString& company, const QString& userId, const QString& userName, const QString& password);

} // namespace Logon
