#pragma once

#include <QSqlDatabase>
#include <QString>

// Gives the space of deleted rows back to the file system (VACUUM), when there is enough of it to be worth
// rewriting the whole file.
namespace TablePacker {

struct PackResult
{
    bool packed = false;   // VACUUM ran
    qint64 freeBytes = 0;  // free pages before, in bytes
    qint64 bytesFreed = 0; // what the file shrank by
};

// Free pages of db in bytes; -1 on an error.
qint64 freeBytes(QSqlDatabase db, qint64* totalBytes = nullptr);
// Whether free pages make packing worthwhile: at least a tenth of the file, or 8 MB.
bool isWorthwhile(qint64 freeBytes, qint64 totalBytes);

// Packs db when worthwhile (always with force). Must not run inside a transaction.
bool PackAllTables(QSqlDatabase db, PackResult* result, QString* error, bool force = false);

} // namespace TablePacker
