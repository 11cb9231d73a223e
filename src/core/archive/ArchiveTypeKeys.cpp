/*
 * Navigates the fixed-width, level-by-level archive type keys and queries QN_ARCHIVE_TYPE_TABLE
 * for a parent's next child key and order number, its child count and how many archives it holds.
 */
#include "core/archive/ArchiveTypeKeys.h"

#include "core/db/FunLib.h"
#include "core/db/Sql.h"

namespace ArchiveTypeKeys {

bool isRoot(const QString& key)
{
    return key == RootKey;
}

int level(const QString& key)
{
    // The level is derived from the key's length; the root is level 0 whatever its text.
    return isRoot(key) ? 0 : int(key.size()) / DigitsPerLevel;
}

QString childPrefix(const QString& parentKey)
{
    return isRoot(parentKey) ? QString() : parentKey;
}

QString childCondition(const QString& parentKey)
{
    // The two leading spaces matter because callers append this directly after "WHERE" with no
    // space of their own.
    return QStringLiteral("  PRIOR_ID = ") + Sql::quote(parentKey);
}

QString ancestor(const QString& key, int n)
{
    return key.left(n * DigitsPerLevel);
}

QString nextChildKey(const QString& parentKey)
{
    const QString prefix = childPrefix(parentKey);
    const QString highest = LookupText(
        QStringLiteral("SELECT MAX(") + Sql::substring(QStringLiteral("ARCHIVE_TYPE_ID"), int(prefix.size()) + 1, 3) +
        QStringLiteral(") FROM QN_ARCHIVE_TYPE_TABLE WHERE") + childCondition(parentKey) +
        (prefix.isEmpty() ? QString()
                          : QStringLiteral(" AND ") + Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), prefix)));
    // The highest child suffix is read after the parent prefix and incremented. For example, a
    // highest "007" becomes 8, is zero-padded to DigitsPerLevel digits and appended to the prefix.
    // Children of the root carry no prefix.
    return prefix + ZeroPad(QString::number(int(ParseNumber(highest)) + 1), DigitsPerLevel);
}

int nextOrderId(const QString& parentKey)
{
    return int(LookupNumber(QStringLiteral("SELECT MAX(ORDER_ID) FROM QN_ARCHIVE_TYPE_TABLE WHERE") +
                            childCondition(parentKey))) +
           1;
}

int childCount(const QString& key)
{
    return int(
        LookupNumber(QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM QN_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ") +
                     Sql::quote(key)));
}

int archiveCount(const QString& key)
{
    // Counts only archives filed directly under this key, not those under its descendants.
    return int(LookupNumber(
        QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = ") +
        Sql::quote(key)));
}

} // namespace ArchiveTypeKeys
