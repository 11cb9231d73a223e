/*
 * Exercises the maintenance routines against a fresh test environment that init builds before each
 * test and cleanup discards after it. The routines covered are archive and copy naming, backup and
 * restore through TQnBackupFile, refusal of bad archives, table packing, and repair of
 * deliberately damaged pages. Tests that restore or write the database file directly first call
 * Database::close, and reopen it with Database::open where they need it again. The helpers read
 * and write whole files and list an archive's entry names, so results can be compared byte for
 * byte or name by name.
 */
#include "core/backup/QnBackupFile.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/maintenance/DatabaseBackup.h"
#include "core/maintenance/TablePacker.h"
#include "core/maintenance/TableRepair.h"

#include "RepairTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// A file that cannot be opened reads as a marker text, so a comparison against expected bytes
// fails visibly rather than matching an empty read.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only when the file opened and every byte was written; Truncate drops any longer earlier
// content.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Returns the archive's entry names without folder parts, sorted to match a sorted directory
// listing whatever order the archive stores them in. An archive that List refuses yields a single
// marker entry.
QStringList archivedNames(const QString& archive)
{
    TQnBackupFile file;
    // Errors are swallowed here; a failed List shows up as the marker entry instead.
    file.OnError = [](TQnBackupFile*, int, const QString&) {};
    TQnBackupFile::ArchiveInfo info;
    if (!file.List(archive, &info))
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const auto& e : std::as_const(info.Entries))
        names << QFileInfo(e.Name).fileName();
    names.sort();
    return names;
}

} // namespace

// Each slot gets its own TestEnv in m_env, built by init and reset by cleanup, so no test sees
// another test's database or files.
class TestMaintenance : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // A test whose environment failed to build stops here with the environment's own error
        // text.
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    }
    void cleanup() { m_env.reset(); }

    // In the second row the company is empty and the edition differs from the text archiveName
    // uses, which shows which inputs each name depends on.
    void names_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("documents");
        QTest::newRow("menu") << "市档案馆"
                              << "档案单机版"
                              << "/b/市档案馆档案单机版2009-03-05 07.08备份文件"
                              << "/b/市档案馆档案单机版2009-03-05 07.08电子文档备份文件";
        QTest::newRow("start, no organisation") << ""
                                                << "档案"
                                                << "/b/档案单机版2009-03-05 07.08备份文件"
                                                << "/b/档案2009-03-05 07.08电子文档备份文件";
    }
    void names()
    {
        QFETCH(QString, company);
        QFETCH(QString, edition);
        // The time has 59 seconds, but the expected names carry only "07.08", so seconds are cut
        // from the name rather than rounded.
        const QDateTime when(QDate(2009, 3, 5), QTime(7, 8, 59));
        // archiveName takes no edition. In the second row the expected archive still carries the
        // same fixed text after the empty company, while the documents name carries the edition as
        // given.
        QTEST(DatabaseBackup::archiveName(QStringLiteral("/b/"), company, when), "archive");
        // The folder is passed without a trailing slash and the expected name still has one after
        // "/b", so documentsCopyName adds the separator itself.
        QTEST(DatabaseBackup::documentsCopyName(QStringLiteral("/b"), company, edition, when), "documents");
        // The repair copy's name depends only on folder and time, never on company or edition.
        QCOMPARE(TableRepair::copyName(QStringLiteral("/b/"), when),
                 QStringLiteral("/b/vuzazo数据修复前2009-03-05 07.08备份文件"));
    }

    // The archive holds a snapshot of the database and the folder's other files, not the lock or journals;
    // restoring it brings back the rows and the files.
    void backupThenRestore()
    {
        // Fifty rows give the restore something to bring back after most of them are deleted
        // below.
        RepairTest::addArchives(50);
        const QDir db(m_env->databaseDir());
        // An extra file beside the database, whose first content must come back after the restore.
        QVERIFY(writeBytes(db.filePath(QStringLiteral("200700000099")), "template bytes"));
        // A journal file that the archive has to leave out.
        QVERIFY(writeBytes(db.filePath(QStringLiteral("vuzazo.db-journal")), "not ours to take"));
        const QString archive = m_env->path(QStringLiteral("archive"));
        TQnBackupFile file;
        QString error;
        QVERIFY2(DatabaseBackup::backup(Database::db(), m_env->databaseDir(), archive, file, &error),
                 qPrintable(error));
        // Every file of the folder (the delivered templates too), but not the lock or the journal.
        QStringList expected = db.entryList(QDir::Files | QDir::Hidden);
        // The expected names are the folder's files minus the journal and the lock file, sorted
        // the same way archivedNames sorts.
        expected.removeOne(QStringLiteral("vuzazo.db-journal"));
        expected.removeOne(QString::fromLatin1(Database::LockName));
        expected.sort();
        // Confirms the extra file is in the expected list, so the comparison below proves it was
        // archived.
        QVERIFY(expected.contains(QStringLiteral("200700000099")));
        QCOMPARE(archivedNames(archive), expected);
        QFile::remove(db.filePath(QStringLiteral("vuzazo.db-journal")));

        // Leaves ten of the fifty rows and changes the extra file. The checks after the restore
        // can then pass only if both the rows and the file come from the archive.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE WHERE rowid > 10"));
        QVERIFY(writeBytes(db.filePath(QStringLiteral("200700000099")), "changed"));
        // The database must be closed before restoring; restoreRefusedWhileHeld shows the refusal
        // otherwise.
        Database::close();
        QStringList restored;
        QVERIFY2(DatabaseBackup::restore(archive, m_env->databaseDir(), file, &restored, &error), qPrintable(error));
        // One restored name is expected for each archived file.
        QCOMPARE(restored.size(), expected.size());
        QCOMPARE(Database::open(m_env->databaseDir()), Database::OpenResult::Ok);
        // All fifty rows are back, not just the ten the delete left.
        QCOMPARE(RepairTest::archiveKeys().size(), 50);
        QCOMPARE(bytesOf(db.filePath(QStringLiteral("200700000099"))), QByteArray("template bytes"));
        // No work folder is left behind.
        QCOMPARE(QDir(m_env->installDir()).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    // A failed backup must not destroy a good archive of the same name.
    void failedBackupKeepsEarlierArchive()
    {
        const QString archive = m_env->path(QStringLiteral("archive"));
        QVERIFY(writeBytes(archive, "a good earlier archive"));
        TQnBackupFile file;
        // Every progress report answers stop, which makes the backup fail once it reports
        // progress.
        file.OnProgress = [](TQnBackupFile*, const QString&, int, bool& go) { go = false; };
        QString error;
        // The failed backup must give a message and leave the earlier file byte for byte as it
        // was.
        QVERIFY(!DatabaseBackup::backup(Database::db(), m_env->databaseDir(), archive, file, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(archive), QByteArray("a good earlier archive"));
    }

    // Whatever is wrong with the archive, the current database stays as it was.
    void refusedRestore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("not an archive") << "garbage"
                                        << "无效的备份文件";
        // An empty fragment is contained in every message, so this row relies only on the later
        // check that the message is not empty.
        QTest::newRow("cut short") << "truncated"
                                   << "";
        QTest::newRow("no database in it") << "template only"
                                           << "没有数据库文件";
        QTest::newRow("a foreign database") << "foreign"
                                            << "不是本系统的数据库";
        QTest::newRow("a damaged database") << "damaged"
                                            << "已损坏";
        QTest::newRow("missing") << "missing"
                                 << "不能读备份的文件";
    }
    void refusedRestore()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        // Rows are added so that the byte comparison at the end shows the refused restore kept a
        // populated database intact.
        RepairTest::addArchives(200);
        const QString archive = m_env->path(QStringLiteral("archive"));
        // A staging folder from which archives are built directly with TQnBackupFile, without
        // going through DatabaseBackup.
        const QString stage = m_env->path(QStringLiteral("stage"));
        QVERIFY(QDir().mkpath(stage));
        TQnBackupFile file;
        file.OnError = [](TQnBackupFile*, int, const QString&) {};
        QString error;
        if (kind == QLatin1String("garbage")) {
            // Hand-written bytes that restore must reject as not being an archive at all.
            QVERIFY(writeBytes(archive, QByteArray(4, '\0') + QByteArray(8, '\0') + QByteArray::fromHex("04000000") +
                                            "a.db" + QByteArray(4, '\0') + "XXXX"));
        } else if (kind == QLatin1String("truncated")) {
            // A real backup cut down to its first half.
            QVERIFY(DatabaseBackup::backup(Database::db(), m_env->databaseDir(), archive, file, &error));
            const QByteArray whole = bytesOf(archive);
            QVERIFY(writeBytes(archive, whole.left(whole.size() / 2)));
        } else if (kind == QLatin1String("template only")) {
            // An archive holding a single template file and no database file.
            QVERIFY(writeBytes(QDir(stage).filePath(QStringLiteral("200700000007")), "template"));
            QVERIFY(file.Backup(stage + QLatin1Char('/'), archive, true));
        } else if (kind == QLatin1String("foreign") || kind == QLatin1String("damaged")) {
            // The staged database carries the file name the restore looks for, so only its content
            // makes it foreign or damaged.
            const QString other = QDir(stage).filePath(QStringLiteral("vuzazo.db"));
            if (kind == QLatin1String("foreign")) {
                // A valid SQLite database with one unrelated table, which restore must recognise
                // as not this system's database.
                QSqlDatabase foreign = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                foreign.setDatabaseName(other);
                QVERIFY(foreign.open());
                QSqlQuery(foreign).exec(QStringLiteral("CREATE TABLE t(a)"));
                foreign.close();
            } else {
                // A copy of the real database with 4096 bytes in its middle overwritten, so it
                // keeps its file name and header but holds damaged pages.
                QVERIFY(DatabaseBackup::snapshot(Database::db(), other, {}, &error));
                QByteArray bytes = bytesOf(other);
                bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, char(0xAB)));
                QVERIFY(writeBytes(other, bytes));
            }
            // The named connection is removed after the foreign file is closed, so no connection
            // stays open on the staged folder.
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
            QVERIFY(file.Backup(stage + QLatin1Char('/'), archive, true));
        }
        // The database is closed and its file read first, so the end can prove the refused restore
        // changed no byte.
        const QString dbFile = Database::databaseFile(m_env->databaseDir());
        Database::close();
        const QByteArray before = bytesOf(dbFile);
        QStringList restored;
        error.clear();
        QVERIFY(!DatabaseBackup::restore(archive, m_env->databaseDir(), file, &restored, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(dbFile), before);
        // A refused restore leaves no work folder behind either.
        QCOMPARE(QDir(m_env->installDir()).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    void restoreRefusedWhileHeld()
    {
        const QString archive = m_env->path(QStringLiteral("archive"));
        TQnBackupFile file;
        QString error;
        // The database is not closed here, so it is still held when restore runs.
        QVERIFY(DatabaseBackup::backup(Database::db(), m_env->databaseDir(), archive, file, &error));
        QStringList restored;
        QVERIFY(!DatabaseBackup::restore(archive, m_env->databaseDir(), file, &restored, &error));
        QVERIFY2(error.contains(QStringLiteral("正被程序使用")), qPrintable(error));
    }

    // Packing gives the space of deleted rows back, and only when there is enough of it.
    void pack_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("packed");
        // With 1800 of 2000 rows deleted there is enough free space to pack; with a single row
        // deleted nothing is packed and no bytes are freed.
        QTest::newRow("most rows deleted") << 1800 << true;
        QTest::newRow("one row deleted") << 1 << false;
    }
    void pack()
    {
        QFETCH(int, deleted);
        QFETCH(bool, packed);
        RepairTest::addArchives(2000);
        // Deletes the lowest rowids; with 1800 this leaves 200 rows.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE WHERE rowid <= %1").arg(deleted));
        const qint64 before = QFileInfo(Database::databaseFile(m_env->databaseDir())).size();
        TablePacker::PackResult result;
        QString error;
        QVERIFY2(TablePacker::PackAllTables(Database::db(), &result, &error), qPrintable(error));
        QCOMPARE(result.packed, packed);
        const qint64 after = QFileInfo(Database::databaseFile(m_env->databaseDir())).size();
        // bytesFreed must equal the exact shrink of the database file, measured before and after
        // the pack.
        QCOMPARE(result.bytesFreed, before - after);
        QCOMPARE(result.bytesFreed > 0, packed);
        QCOMPARE(RepairTest::archiveKeys().size(), 2000 - deleted);
    }

    // A page overwritten on purpose: an index page is repaired without losing a row; a table page loses
    // exactly the rows that lay on it, and each of them is in the rejects file with its key.
    void repair_data()
    {
        QTest::addColumn<QString>("btree");
        QTest::addColumn<bool>("isTable");
        // SQLite's automatic index for the table's first unique constraint, whose pages can be
        // rebuilt from the table itself.
        QTest::newRow("index page") << "sqlite_autoindex_QN_ARCHIVE_MASTER_TABLE_1" << false;
        QTest::newRow("table page") << "QN_ARCHIVE_MASTER_TABLE" << true;
    }
    void repair()
    {
        QFETCH(QString, btree);
        QFETCH(bool, isTable);
        RepairTest::addArchives(600);
        // A row in another table, checked after the rebuild to show that untouched tables survive.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME) "
                                     "VALUES('001','文书档案')"));
        // Keys before the damage, the baseline for which rows should survive.
        const QStringList keys = RepairTest::archiveKeys();
        const RepairTest::Damage damage = RepairTest::overwriteChildPage(m_env->databaseDir(), btree, isTable);
        QVERIFY(damage.ok);
        // Only a table page loses rows; overwriting an index page loses none.
        QCOMPARE(damage.lostRowids.isEmpty(), !isTable);

        const QString rejects = m_env->path(QStringLiteral("rejects.txt"));
        TableRepair::TDatabaseRepair repair(rejects);
        QVERIFY(repair.tables().contains(QStringLiteral("QN_ARCHIVE_MASTER_TABLE")));
        QStringList damaged;
        // Only the master table is reported damaged, whichever of its trees was hit.
        for (const QString& t : repair.tables())
            if (repair.verifyTable(t).damaged)
                damaged << t;
        QCOMPARE(damaged, QStringList{QStringLiteral("QN_ARCHIVE_MASTER_TABLE")});
        // rebuild runs only when the verification left the repair asking for it.
        if (repair.needsRebuild()) {
            QList<TableRepair::TableResult> results;
            QString error;
            QVERIFY2(repair.rebuild(&results, {}, &error), qPrintable(error));
        }
        // Every lost row counts as rejected, so an index page gives zero.
        QCOMPARE(repair.rejectedRows(), qint64(damage.lostRowids.size()));

        // The database is sound again, every other row and table is there.
        QStringList problems;
        TableRepair::checkDatabase(Database::db(), &problems);
        QCOMPARE(problems, QStringList());
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM QN_ARCHIVE_TYPE_TABLE")),
                 QStringLiteral("文书档案"));
        QStringList expected = keys;
        for (qint64 r : damage.lostRowids)
            expected.removeOne(RepairTest::key(int(r)));
        QCOMPARE(RepairTest::archiveKeys(), expected);
        // No work file named after the database with ".rebuild" may remain.
        QVERIFY(!QFileInfo(Database::databaseFile(m_env->databaseDir()) + QStringLiteral(".rebuild")).exists());

        const QString lost = QString::fromUtf8(bytesOf(rejects));
        // The rejects file is written only when rows were rejected.
        QCOMPARE(QFileInfo::exists(rejects), isTable);
        for (qint64 r : damage.lostRowids)
            QVERIFY2(lost.contains(QStringLiteral("ARCHIVE_RECORD_ID=") + RepairTest::key(int(r))),
                     qPrintable(RepairTest::key(int(r))));
    }

    // A row the fresh schema refuses (a text wider than its column, put there by another tool) is kept in
    // the rejects file with all its values, the other rows are carried over.
    void refusedRowGoesToTheRejects()
    {
        RepairTest::addArchives(20);
        // Written past the width check, as a tool without our functions would.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        // The application's connection is closed before a second connection writes the same file.
        Database::close();
        raw.setDatabaseName(Database::databaseFile(m_env->databaseDir()));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // With check constraints ignored, SQLite accepts a value that the column's CHECK would
        // refuse, here 200 characters in ARCHIVE_NAME of row 7.
        QVERIFY(q.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")));
        QVERIFY(q.exec(QStringLiteral("UPDATE QN_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '%1' WHERE rowid = 7")
                           .arg(QString(200, QLatin1Char('x')))));
        // The query and the database handle are released before removeDatabase, which otherwise
        // reports the connection as still in use.
        q = QSqlQuery();
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QCOMPARE(Database::open(m_env->databaseDir()), Database::OpenResult::Ok);

        const QString rejects = m_env->path(QStringLiteral("rejects.txt"));
        TableRepair::TDatabaseRepair repair(rejects);
        QList<TableRepair::TableResult> results;
        QString error;
        // rebuild copies rows into a fresh schema, where the CHECK refuses row 7.
        QVERIFY2(repair.rebuild(&results, {}, &error), qPrintable(error));
        QCOMPARE(repair.rejectedRows(), 1);
        // 19 of the 20 rows are carried over.
        QCOMPARE(RepairTest::archiveKeys().size(), 19);
        const QString lost = QString::fromUtf8(bytesOf(rejects));
        QVERIFY(lost.contains(QStringLiteral("ARCHIVE_RECORD_ID=") + RepairTest::key(7)));
        // The rejects file keeps the full 200-character value, not a truncated one.
        QVERIFY(lost.contains(QStringLiteral("ARCHIVE_NAME=") + QString(200, QLatin1Char('x'))));
    }

    void copyBeforeRepair()
    {
        const QString target = m_env->path(QStringLiteral("copy"));
        QString error;
        QVERIFY2(TableRepair::copyDatabaseFolder(m_env->databaseDir(), target, &error), qPrintable(error));
        QVERIFY(QFileInfo(QDir(target).filePath(QStringLiteral("vuzazo.db"))).isFile());
        // The lock file is not copied with the rest of the folder.
        QVERIFY(!QFileInfo::exists(QDir(target).filePath(QString::fromLatin1(Database::LockName))));
        // Never over an earlier copy.
        QVERIFY(!TableRepair::copyDatabaseFolder(m_env->databaseDir(), target, &error));
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
