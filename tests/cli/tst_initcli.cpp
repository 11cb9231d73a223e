#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/db/Installation.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

using CliTest::cli;
using CliTest::Run;

// vuzazo-cli init: one database made whole, or a clear refusal, never a half-made file.
class TestInitCli : public QObject
{
    Q_OBJECT

private slots:
    // Several installations started together on one folder: one wins, the others refuse, and the database
    // they leave opens; a second round refuses every time without touching it.
    void concurrentInitsLeaveOneWholeDatabase()
    {
        TestEnv env(false);
        const QString dir = env.path(QStringLiteral("install"));
        for (int round = 0; round < 2; ++round) {
            std::vector<std::unique_ptr<QProcess>> runs;
            for (int i = 0; i < 6; ++i) {
                runs.push_back(std::make_unique<QProcess>());
                runs.back()->start(QStringLiteral(VUZAZO_CLI),
                                   {QStringLiteral("init"), QStringLiteral("--install-dir"), dir});
            }
            int won = 0;
            for (auto& p : runs) {
                QVERIFY(p->waitForFinished(120000));
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                const QString err = QString::fromUtf8(p->readAllStandardError());
                if (p->exitCode() == 0) {
                    ++won;
                } else {
                    QCOMPARE(p->exitCode(), 1);
                    QVERIFY2(err.contains(QStringLiteral("数据库已经存在")) ||
                                 err.contains(QStringLiteral("另一个程序正在使用或建立这个数据库")),
                             qPrintable(err));
                    QVERIFY2(err.contains(Installation::databaseDir(dir)), qPrintable(err));
                }
            }
            QCOMPARE(won, round == 0 ? 1 : 0);
            const QString dbDir = Installation::databaseDir(dir);
            QVERIFY(QFileInfo(Database::databaseFile(dbDir)).size() > 0);
            QVERIFY(QDir(dbDir).entryList({QStringLiteral("*.new*"), QStringLiteral("*.lock")}).isEmpty());
            QString error;
            QVERIFY2(Database::open(dbDir, &error) == Database::OpenResult::Ok, qPrintable(error));
            Database::close();
        }
    }

    // An empty database file (an installation cut off before this one held the lock) holds nothing: init
    // makes the database again instead of refusing for ever. A real database is never replaced.
    void emptyFileIsMadeAgain()
    {
        TestEnv env(false);
        const QString dir = env.path(QStringLiteral("install"));
        const QString dbDir = Installation::databaseDir(dir);
        QVERIFY(QDir().mkpath(dbDir));
        QFile empty(Database::databaseFile(dbDir));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        Run r = cli({QStringLiteral("init"), QStringLiteral("--install-dir"), dir});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QByteArray made = [&] {
            QFile f(Database::databaseFile(dbDir));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(made.startsWith("SQLite format 3"));
        r = cli({QStringLiteral("init"), QStringLiteral("--install-dir"), dir});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("数据库已经存在,不能覆盖")), qPrintable(r.err));
        QFile f(Database::databaseFile(dbDir));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), made);
    }

    // A database folder held by the program: refused, naming the holder.
    void refusedWhileTheProgramHoldsTheFolder()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QVERIFY(QFile::remove(Database::databaseFile(env.databaseDir()))); // gone, but the folder is held
        const Run r = cli({QStringLiteral("init"), QStringLiteral("--install-dir"), env.installDir()});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("另一个程序正在使用或建立这个数据库")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(Database::databaseFile(env.databaseDir())));
    }

    // A file where a folder of the installation belongs: named, and said what it is.
    void fileWhereTheFolderBelongs()
    {
        TestEnv env(false);
        const QString dir = env.path(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(dir));
        QFile f(Installation::databaseDir(dir));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const Run r = cli({QStringLiteral("init"), QStringLiteral("--install-dir"), dir});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(Installation::databaseDir(dir) + QStringLiteral(" (已有同名的文件)")),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestInitCli)
#include "tst_initcli.moc"
