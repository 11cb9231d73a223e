// The maintenance procedures on the demo archive room, each run as the windows and vuzazo-cli run it: the
// backup (snapshot with SQLite's online backup, then the archive), the restore of that archive into another
// folder, the removal of 100,000 archives with everything that hangs on them, the packing that follows, the
// check of every table and the rebuild by copy of the repair. bench/maintenance.sh prints the sqlite3 shell's
// and pigz's time for the same work beside these figures.
#include "core/backup/QnBackupFile.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/maintenance/DataRemoval.h"
#include "core/maintenance/DatabaseBackup.h"
#include "core/maintenance/TablePacker.h"
#include "core/maintenance/TableRepair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

double mb(qint64 bytes)
{
    return bytes / 1e6;
}

void row(const char* what, double ms, const QString& note)
{
    std::printf("vuzazo  %-34s %9.2f s  %s (peak %.0f MB)\n", what, ms / 1000.0, qPrintable(note), peakMb());
    std::fflush(stdout);
}

qint64 count(const char* sql)
{
    return LookupNumber(QString::fromLatin1(sql));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_maintenance INSTALL_DIR WORK_DIR\n"
                             "  INSTALL_DIR is changed: give it a copy of the demo archive room\n");
        return 2;
    }
    const QString install = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const QString dbDir = Installation::databaseDir(install);
    QDir().mkpath(work);
    QString error;
    if (Database::open(dbDir, &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 dbBytes = QFileInfo(Database::databaseFile(dbDir)).size();
    std::printf("database: %.0f MB, %lld archives, %lld detail items\n", mb(dbBytes),
                static_cast<long long>(count("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE")),
                static_cast<long long>(count("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE")));

    // Backup: snapshot and archive, as 数据备份管理 and vuzazo-cli backup-db make it.
    const QString archive = QDir(work).filePath(QStringLiteral("backup.bak"));
    QElapsedTimer t;
    t.start();
    {
        TQnBackupFile file;
        if (!DatabaseBackup::backup(Database::db(), dbDir, archive, file, &error)) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(error));
            return 1;
        }
    }
    row("backup (snapshot + archive)", t.nsecsElapsed() / 1e6,
        QStringLiteral("archive %1 MB").arg(mb(QFileInfo(archive).size()), 0, 'f', 0));

    // Restore into another folder: unpack to staging, integrity_check, swap in.
    const QString target = QDir(work).filePath(QStringLiteral("restored/Database"));
    QDir().mkpath(target);
    t.restart();
    {
        TQnBackupFile file;
        QStringList restored;
        if (!DatabaseBackup::restore(archive, target, file, &restored, &error)) {
            std::fprintf(stderr, "restore: %s\n", qPrintable(error));
            return 1;
        }
    }
    row("restore (unpack + check + swap)", t.nsecsElapsed() / 1e6, QStringLiteral("into another folder"));
    QDir(QDir(work).filePath(QStringLiteral("restored"))).removeRecursively();
    QFile::remove(archive);

    // Removal of 100,000 archives chosen by a condition, with their details, attachments and lendings.
    const qint64 details = count("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE");
    const qint64 lendings = count("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE");
    const QString condition =
        QStringLiteral("ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE WHERE "
                       "ARCHIVE_TYPE_ID GLOB '001*' ORDER BY ARCHIVE_RECORD_ID LIMIT 100000)");
    qint64 removed = 0;
    t.restart();
    if (!DataRemoval::removeArchives(condition, install, &removed, &error)) {
        std::fprintf(stderr, "removal: %s\n", qPrintable(error));
        return 1;
    }
    row("removal of 100,000 archives", t.nsecsElapsed() / 1e6,
        QStringLiteral("%1 archives, %2 detail items, %3 lendings")
            .arg(removed)
            .arg(details - count("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE"))
            .arg(lendings - count("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE")));

    // Packing gives the space of the removed rows back.
    TablePacker::PackResult packed;
    t.restart();
    if (!TablePacker::PackAllTables(Database::db(), &packed, &error, true)) {
        std::fprintf(stderr, "pack: %s\n", qPrintable(error));
        return 1;
    }
    row("packing (VACUUM)", t.nsecsElapsed() / 1e6,
        QStringLiteral("%1 MB given back, file now %2 MB")
            .arg(mb(packed.bytesFreed), 0, 'f', 0)
            .arg(mb(QFileInfo(Database::databaseFile(dbDir)).size()), 0, 'f', 0));

    // The repair: every table checked, then the whole database rebuilt by copy.
    TableRepair::TDatabaseRepair repair(QDir(work).filePath(QStringLiteral("rejects.txt")));
    t.restart();
    int damaged = 0;
    for (const QString& table : repair.tables())
        damaged += repair.verifyTable(table).damaged ? 1 : 0;
    row("check of every table", t.nsecsElapsed() / 1e6,
        QStringLiteral("%1 tables, %2 damaged").arg(repair.tables().size()).arg(damaged));
    QList<TableRepair::TableResult> results;
    t.restart();
    if (!repair.rebuild(
            &results, [](int) {}, &error)) {
        std::fprintf(stderr, "rebuild: %s\n", qPrintable(error));
        return 1;
    }
    qint64 copied = 0;
    for (const TableRepair::TableResult& r : std::as_const(results))
        copied += r.copied;
    row("rebuild by copy", t.nsecsElapsed() / 1e6,
        QStringLiteral("%1 rows copied, %2 rejected").arg(copied).arg(repair.rejectedRows()));
    Database::close();
    return 0;
}
