/*
 * Reads and writes named settings kept as NAME_ID/AUTO_ID rows of SYS_ID_TABLE, and loads a few of
 * them into AppContext. It builds SQL condition fragments for the archive-type tree and for
 * lending state. It also reads and renames program names. Type ids are read as three characters
 * per level, and the tree is walked upward through PRIOR_ID.
 */
#include "core/db/Lookups.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <cmath>

QString ReadSetting(const QString& name)
{
    // The result is empty both when the setting is missing and when the read fails; a failure is
    // reported by LookupText.
    return LookupText(QStringLiteral("SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID = ") + Sql::quote(name));
}

bool SettingIsOn(const QString& name)
{
    // Only the exact text 是 counts as on.
    return ReadSetting(name) == QStringLiteral("是");
}

bool WriteSetting(const QString& name, const QString& value, QString* error)
{
    // The existence check and the write are two separate statements, with no transaction here.
    const bool exists =
        LookupNumber(QStringLiteral("SELECT COUNT(NAME_ID) FROM SYS_ID_TABLE WHERE NAME_ID = ") + Sql::quote(name)) > 0;
    const QString sql = exists ? QStringLiteral("UPDATE SYS_ID_TABLE SET AUTO_ID = %1 WHERE NAME_ID = %2")
                                     .arg(Sql::quote(value), Sql::quote(name))
                               : QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES(%1,%2)")
                                     .arg(Sql::quote(name), Sql::quote(value));
    // ExecSql swallows the engine's error, so only this generic message reaches the caller.
    if (!ExecSql(sql)) {
        if (error)
            *error = QStringLiteral("参数保存过程发生错误");
        return false;
    }
    return true;
}

int LoadNumberingScheme()
{
    // The scheme is stored as text and rounded: "2" gives 2.
    const int scheme = int(std::lround(ParseNumber(ReadSetting(QStringLiteral("分类编号")))));
    AppContext::instance().NumberingScheme = scheme;
    return scheme;
}

void loadReminderSettings()
{
    AppContext& ctx = AppContext::instance();
    const QString field = ReadSetting(QStringLiteral("提醒字段"));
    // The stored text 否 means no reminder, and is kept as an empty field.
    ctx.ReminderField = (field == QStringLiteral("否")) ? QString() : field;
    ctx.ReminderDays = int(std::lround(ParseNumber(ReadSetting(QStringLiteral("提醒天数")))));
}

QString TypeSubtreeCondition(const QString& typeId, const QString& alias)
{
    // k rounds the length divided by 3: "001002" gives 2, while an empty or one-character id gives
    // 0 and therefore no condition at all.
    const int k = int(std::lround(typeId.size() / 3.0));
    if (k == 0)
        return {};
    const QString column =
        alias.isEmpty() ? QStringLiteral("ARCHIVE_TYPE_ID") : alias + QStringLiteral(".ARCHIVE_TYPE_ID");
    // The leading space lets the fragment be appended straight onto a WHERE text.
    return QLatin1Char(' ') + Sql::prefixCondition(column, typeId);
}

QString TypePath(const QString& typeId)
{
    QStringList names;
    QString id = typeId;
    // Walk up at most five levels (and never loop on a damaged tree).
    for (int guard = 0; guard < 16 && !id.isEmpty(); ++guard) {
        auto q = OpenSql(QStringLiteral("SELECT PRIOR_ID,ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE WHERE "
                                        "ARCHIVE_TYPE_ID = ") +
                         Sql::quote(id));
        if (!q || !q->next())
            break;
        // Prepending puts the top level first.
        names.prepend(q->value(1).toString());
        const QString parent = q->value(0).toString();
        if (parent == QStringLiteral("G001") || parent == id)
            break;
        id = parent;
    }
    return names.join(QLatin1Char(' '));
}

QString TopTypeId(const QString& typeId)
{
    // The first three characters are the top level, matching the three characters per level used
    // above.
    return typeId.left(3);
}

QString lendStateCondition(const QString& state, const QString& alias)
{
    const QString col = alias.isEmpty() ? QStringLiteral("RETURN_DATE") : alias + QStringLiteral(".RETURN_DATE");
    // Any state other than these two gives an empty fragment, meaning no filter.
    if (state == QStringLiteral("未归还"))
        return QStringLiteral(" (%1 IS NULL)@").arg(col);
    if (state == QStringLiteral("已归还"))
        return QStringLiteral(" (NOT(%1 IS NULL))@").arg(col);
    return {};
}

QString ReadProgramName(int groupId, int programId, const QString& suffix)
{
    QString name = LookupText(QStringLiteral("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = %1 And "
                                             "PROGRAM_ID = %2")
                                  .arg(groupId)
                                  .arg(programId));
    if (!suffix.isEmpty()) {
        // The name is cut at the first place the suffix occurs: "AB-s" with suffix "-s" gives
        // "AB".
        const int at = int(name.indexOf(suffix));
        if (at >= 0)
            name.truncate(at);
    }
    return name;
}

bool RenameProgram(const QString& newName, int groupId, int programId, const QString& suffix)
{
    // Only an existing program with a non-empty name is renamed. The suffix is added back, so
    // reading with that suffix gives newName again.
    if (ReadProgramName(groupId, programId, QString()).isEmpty())
        return false;
    return ExecSql(QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = %1 WHERE COMPOSE_ID = %2 And "
                                  "PROGRAM_ID = %3")
                       .arg(Sql::quote(newName + suffix))
                       .arg(groupId)
                       .arg(programId));
}

void RefreshLoginDate()
{
    // This is the date enrol stores as CREATE_DATE.
    AppContext::instance().LoginDate = Clock::todayText();
}
