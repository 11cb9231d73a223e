#pragma once

#include <QList>
#include <QString>

// The data side of the user window and the password window: user rows, their rights rows and the rows that
// hang on a user number. Administrators (SYS_USER "是") are made only by the first-run enrolment; nothing
// here deletes or disables one, whoever calls.
namespace UserAccounts {

inline const QString Yes = QStringLiteral("是");
inline const QString No = QStringLiteral("否");
inline const QString Active = QStringLiteral("有效");
inline const QString Stopped = QStringLiteral("停用");
// The password every new user starts with.
inline const QString DefaultPassword = QStringLiteral("054");

inline const QString CannotDelete = QStringLiteral("该用户是系统管理员，不能被删除");
inline const QString CannotStop = QStringLiteral("该用户是系统管理员,不能被停用");

// True when the stored row of the user number is an administrator (the stored row decides, not a screen's
// edit buffer).
bool isAdministrator(const QString& userId);

// The hash to store for a new user's password "054" (a fresh salt each time); empty when hashing failed.
QString defaultPasswordHash();

// The user's rights rows and grid layout rows, and those of user numbers that no longer exist. Runs in the
// caller's transaction (the user row's delete), so the user and the rows go together or not at all.
// Refuses an administrator (CannotDelete).
bool removeDependentRows(const QString& userId, QString* error = nullptr);

// Deletes a user with the dependent rows in one transaction (lists and scripts that work on many users).
// Refuses an administrator (CannotDelete) and a number that has no row.
bool removeUser(const QString& userId, QString* error = nullptr);

// Sets a user's status ("有效"/"停用"); refuses to stop an administrator (CannotStop).
bool setStatus(const QString& userId, const QString& status, QString* error = nullptr);

// Rights and layout rows of user numbers that have no user row, from every table that keeps rows per user,
// in one transaction. Returns the number of rows removed (-1 when it failed, nothing changed then).
int removeOrphanRows(QString* error = nullptr);

enum class PasswordChange
{
    Changed,
    OldEmpty,     // nothing typed as the old password
    WrongOld,     // "错误的老口令"
    NewEmpty,     // "必须输入新口令"
    ConfirmEmpty, // "必须输入新口令"
    Mismatch,     // "新口令与确认的新口令不一致"
    Failed        // "口令改变过程发生错误"
};

// The user's own password change, every text trimmed. The old password is checked against the stored
// hash in code (never in SQL text), and the change counts only when exactly that user's row changed.
PasswordChange changePassword(const QString& userId, const QString& oldTyped, const QString& newTyped,
                              const QString& confirmTyped);
// The message of a refused or failed change (empty for Changed).
QString passwordChangeMessage(PasswordChange result);

struct ProgramGroup
{
    int id = 0;
    QString name;
};
// The program groups (SYS_COMPOSE_TABLE) by number.
QList<ProgramGroup> programGroups();

struct Program
{
    int groupId = 0;
    int id = 0;
    QString name;
    // Per right index 0..6 (Rights::Columns): whether the program offers the right at all ("是" in its
    // SYS_PROGRAM_TABLE column; the table has no column for edit and delete, which follow add).
    bool offers[7] = {};
};
// The programs of a group by number.
QList<Program> programs(int groupId);

} // namespace UserAccounts
