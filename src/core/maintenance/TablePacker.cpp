#include "core/maintenance/TablePacker.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

bool pragma(QSqlDatabase db, const QString& name, qint64* value)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA ") + name) || !q.next())
        return false;
    *value = q.value(0).toLongLong();
    return true;
}

bool pages(QSqlDatabase db, qint64* pageCount, qint64* freePages, qint64* pageSize)
{
    return pragma(db, QStringLiteral("page_count"), pageCount) &&
           pragma(db, QStringLiteral("freelist_count"), freePages) && pragma(db, QStringLiteral("page_size"), pageSize);
}

} // namespace

namespace TablePacker {

qint64 freeBytes(QSqlDatabase db, qint64* totalBytes)
{
    qint64 count = 0, free = 0, size = 0;
    if (!pages(db, &count, &free, &size))
        return -1;
    if (totalBytes)
        *totalBytes = count * size;
    return free * size;
}

bool isWorthwhile(qint64 free, qint64 total)
{
    // Example: 1 MB free in a 5 MB file is a fifth of the file, so packing runs. 2 MB free in a
    // 100 MB file is neither a tenth nor 8 MB, so it does not.
    return free > 0 && (free * 10 >= total || free >= 8 * 1024 * 1024);
}

bool PackAllTables(QSqlDatabase db, PackResult* result, QString* error, bool force)
{
    *result = PackResult();
    qint64 countBefore = 0, free = 0, size = 0;
    if (!pages(db, &countBefore, &free, &size)) {
        *error = db.lastError().text();
        return false;
    }
    result->freeBytes = free * size;
    // When packing is not worthwhile the call still succeeds, with packed false and only freeBytes
    // filled in.
    if (!force && !isWorthwhile(free * size, countBefore * size))
        return true;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("VACUUM"))) {
        *error = q.lastError().text();
        return false;
    }
    qint64 countAfter = 0;
    if (!pragma(db, QStringLiteral("page_count"), &countAfter)) {
        *error = db.lastError().text();
        return false;
    }
    result->packed = true;
    result->bytesFreed = (countBefore - countAfter) * size;
    return true;
}

} // namespace TablePacker
