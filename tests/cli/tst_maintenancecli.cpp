/*
 * Runs the command-line program against a freshly made installation and checks its maintenance
 * commands: backup-db, restore-db, check and pack. Each test starts from an environment whose
 * database is open in this process, holding one company row and 600 archives. A test that wants a
 * command to succeed closes the database first, then reopens it afterwards to inspect the result.
 * While the database stays open, every command must exit with 1, print nothing on standard output
 * and give one of two refusal messages on standard error.
 */
#include "RepairTestSupport.h"
#include "TestSupport.h"

#include "core/db/Database.h"

#include <QProcess>
#include <QtTest>

#include <memory>

using CliTest::cli;
using CliTest::Run;

// vuzazo-cli backup-db, restore-db, check and pack on a real installation: exit 0 only on success, and a
// clear refusal while the program holds the database.
class TestMaintenanceCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Appended to every command line so the program acts on this test's installation folder.
    QStringList install() const { return {QStringLiteral("--install-dir"), m_env->installDir()}; }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','市档案馆')"));
        RepairTest::addArchives(600);
    }
    void cleanup() { m_env.reset(); }

    void refusedWhileHeld_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("backup-db") << QStringList{QStringLiteral("backup-db"), QStringLiteral("--to"),
                                                  QDir::tempPath()};
        QTest::newRow("restore-db") << QStringList{QStringLiteral("restore-db"), QStringLiteral("archive")};
        QTest::newRow("check") << QStringList{QStringLiteral("check")};
        QTest::newRow("pack") << QStringList{QStringLiteral("pack")};
    }
    void refusedWhileHeld()
    {
        QFETCH(QStringList, args);
        // An empty archive file is made in the test folder and replaces the placeholder, so the
        // refusal cannot be put down to a missing archive.
        if (args.first() == QLatin1String("restore-db")) {
            const QString archive = m_env->path(QStringLiteral("archive"));
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            args[1] = archive;
        }
        const Run r = cli(args + install());
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("独占使用")) || r.err.contains(QStringLiteral("正被程序使用")),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void backupThenRestore()
    {
        const QString folder = m_env->path(QStringLiteral("nightly"));
        QVERIFY(QDir().mkpath(folder));
        // The command needs the database to itself, so this process closes it first.
        Database::close();
        Run r = cli(QStringList{QStringLiteral("backup-db"), QStringLiteral("--to"), folder} + install());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // backup-db prints the path of the archive it wrote; the name begins with the company name
        // inserted by init and ends with a fixed suffix.
        const QString archive = r.out.trimmed();
        QVERIFY2(archive.startsWith(folder + QStringLiteral("/市档案馆档案单机版")), qPrintable(archive));
        QVERIFY(archive.endsWith(QStringLiteral("备份文件")));
        QVERIFY(QFileInfo(archive).isFile());

        QCOMPARE(Database::open(m_env->databaseDir()), Database::OpenResult::Ok);
        // Emptying the archive table between backup and restore means the 600 rows found
        // afterwards can only have come from the archive.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE"));
        Database::close();
        r = cli(QStringList{QStringLiteral("restore-db"), archive} + install());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("vuzazo.db")));
        QCOMPARE(Database::open(m_env->databaseDir()), Database::OpenResult::Ok);
        QCOMPARE(RepairTest::archiveKeys().size(), 600);
    }

    void check_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("page overwritten") << true;
    }
    void check()
    {
        QFETCH(bool, damaged);
        // The damaged case overwrites a page under the archive table before the command runs.
        if (damaged)
            QVERIFY(
                RepairTest::overwriteChildPage(m_env->databaseDir(), QStringLiteral("QN_ARCHIVE_MASTER_TABLE"), true)
                    .ok);
        Database::close();
        const Run r = cli(QStringList{QStringLiteral("check")} + install());
        QCOMPARE(r.status, damaged ? 1 : 0);
        QCOMPARE(r.out.startsWith(QStringLiteral("QN_ARCHIVE_MASTER_TABLE: ")), damaged);
        // Either way the command prints exactly one line, and for a damaged database that line
        // names the table.
        QVERIFY2(r.out.count(QLatin1Char('\n')) == 1, qPrintable(r.out));
    }

    void pack()
    {
        // Keeping only the rows up to rowid 10 leaves free pages in the file for pack to reclaim.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE WHERE rowid > 10"));
        const QString file = Database::databaseFile(m_env->databaseDir());
        Database::close();
        const qint64 before = QFileInfo(file).size();
        const Run r = cli(QStringList{QStringLiteral("pack")} + install());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // pack prints the number of bytes it freed, which must equal how much the database file
        // shrank and must be positive.
        QCOMPARE(r.out.trimmed().toLongLong(), before - QFileInfo(file).size());
        QVERIFY(r.out.trimmed().toLongLong() > 0);
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceCli)
#include "tst_maintenancecli.moc"
