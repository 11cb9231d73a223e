#pragma once

// Fixtures for the maintenance tests: archives filled into the test database, and a page of a table or an
// index overwritten on purpose, found by walking the file's b-tree by hand (the file format's page
// headers), so the test knows which rows the damage takes.

#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace RepairTest {

inline QString key(int i)
{
    return QStringLiteral("A09032509%1").arg(i, 5, 10, QLatin1Char('0'));
}

// n archives with rowids 1..n, long enough that the table spans many pages.
inline void addArchives(int n)
{
    TestEnv::exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= n; ++i)
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(rowid,ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,"
                                     "ARCHIVE_ID,ARCHIVE_NAME,TEXT_NOTE) VALUES(%1,%2,'001',%3,%4,%5)")
                          .arg(i)
                          .arg(Sql::quote(key(i)), Sql::quote(QStringLiteral("2009%1").arg(i, 6, 10, QLatin1Char('0'))),
                               Sql::quote(QStringLiteral("第%1号档案").arg(i)),
                               Sql::quote(QString(60, QChar(0x6587 + i % 7)))));
    TestEnv::exec(QStringLiteral("COMMIT"));
}

inline QStringList archiveKeys()
{
    return lookupColumn(QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE ORDER BY 1"));
}

inline quint32 be32(const QByteArray& b, qsizetype pos)
{
    return (quint32(quint8(b[pos])) << 24) | (quint32(quint8(b[pos + 1])) << 16) | (quint32(quint8(b[pos + 2])) << 8) |
           quint32(quint8(b[pos + 3]));
}
inline int be16(const QByteArray& b, qsizetype pos)
{
    return (int(quint8(b[pos])) << 8) | int(quint8(b[pos + 1]));
}
inline qint64 varint(const QByteArray& b, qsizetype pos)
{
    qint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        const auto c = quint8(b[pos + i]);
        if (i == 8)
            return (v << 8) | c;
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80))
            return v;
    }
    return v;
}

struct Damage
{
    bool ok = false;
    QList<qint64> lostRowids; // the rowids whose rows were on the overwritten pages (table damage only)
};

// Overwrites the second child of the root page of btree (a table or an index), in the closed database file of
// folder. For a table, lostRowids gets the rowids that lay below that child.
inline Damage overwriteChildPage(const QString& folder, const QString& btree, bool isTable)
{
    Damage d;
    const int root =
        int(LookupNumber(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ") + Sql::quote(btree)));
    const int pageSize = int(LookupNumber(QStringLiteral("PRAGMA page_size")));
    QList<qint64> rowids;
    if (isTable)
        for (const QString& r : lookupColumn(QStringLiteral("SELECT rowid FROM ") + btree))
            rowids << r.toLongLong();
    Database::close();
    QFile f(Database::databaseFile(folder));
    if (root <= 1 || !f.open(QIODevice::ReadWrite))
        return d;
    QByteArray all = f.readAll();
    const QByteArray page = all.mid(qsizetype(root - 1) * pageSize, pageSize);
    const auto type = quint8(page[0]);
    if (type != (isTable ? 0x05 : 0x02) || be16(page, 3) < 3)
        return d; // the root holds no children: too few rows for this fixture
    const int cell1 = be16(page, 12 + 2);
    const quint32 child = be32(page, cell1);
    if (isTable) {
        const int cell0 = be16(page, 12);
        const qint64 low = varint(page, cell0 + 4), high = varint(page, cell1 + 4);
        for (qint64 r : rowids)
            if (r > low && r <= high)
                d.lostRowids << r;
    }
    QByteArray garbage(pageSize, char(0xAB));
    f.seek(qint64(child - 1) * pageSize);
    d.ok = f.write(garbage) == pageSize;
    f.close();
    d.ok = d.ok && Database::open(folder) == Database::OpenResult::Ok;
    return d;
}

} // namespace RepairTest
