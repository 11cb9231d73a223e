/*
 * Tests how Database opens the archive folder's SQLite file. Each slot makes a TestEnv, closes the
 * shared connection, then damages, locks, rebuilds or rewrites the file before calling
 * Database::open or openReadOnly. It then checks the result, the error text and what the file
 * holds. Some cases need a second process. startChild reruns this same executable with "--child",
 * a mode and the folder; main sends that to runChild. The child prints one number per line, which
 * readNumber collects. plainValue reads single values over separate connections, so the file can
 * be inspected without the program's own open path.
 */
#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/db/EngineError.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <cstdio>

#include <sys/file.h>

// Opening the archive room's file: what it refuses and why, the upgrade of older files, a file every SQLite
// tool can write, and commits that a killed process leaves whole.
class TestDatabase : public QObject
{
    Q_OBJECT

    // The CREATE TABLE text of the first release, whose width checks called our own function.
    static QString firstReleaseTableSql(const Schema::Table& t)
    {
        QStringList defs;
        for (const Schema::Column& c : t.columns) {
            // The kind's number indexes this array, so its entries must follow the order of
            // ColumnKind.
            static const char* types[] = {"TEXT", "TEXT", "REAL", "INTEGER", "BLOB"};
            QString d = c.name + ' ' + types[static_cast<int>(c.kind)];
            if (c.kind == Schema::ColumnKind::Text && c.width > 0)
                d += QStringLiteral(" CHECK (gbk_width(%1) <= %2)").arg(c.name).arg(c.width);
            // Dates must be NULL or have the shape of YYYY-MM-DD text, e.g. '2009-03-25'.
            if (c.kind == Schema::ColumnKind::Date)
                d += QStringLiteral(" CHECK (%1 IS NULL OR %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')")
                         .arg(c.name);
            defs << d;
        }
        if (!t.primaryKey.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(','));
        // For a table T with columns A and B and key A, this gives "CREATE TABLE T (A TEXT, B
        // REAL, PRIMARY KEY (A))" spread over lines.
        return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, defs.join(",\n  "));
    }

    static QProcess* startChild(const QString& mode, const QString& folder)
    {
        // The caller owns the process; the tests hold it in a unique_ptr so it is deleted when the
        // slot ends.
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // The child is this test binary itself: main sees four arguments starting with "--child"
        // and runs runChild instead of the tests.
        p->start(QCoreApplication::applicationFilePath(), {"--child", mode, folder});
        return p;
    }

    static int readNumber(QProcess* p)
    {
        // Each wait allows 30 s for a whole line; -1 on timeout cannot be confused with the
        // positive numbers a child prints.
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000))
                return -1;
        // A line that is not a number gives 0 from toInt.
        return p->readLine().trimmed().toInt();
    }

    static QString plainValue(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery q(db);
        // Returns the error as text instead of failing, so a QCOMPARE prints the SQL error in its
        // mismatch.
        if (!q.exec(sql) || !q.next())
            return "error: " + q.lastError().text();
        return q.value(0).toString();
    }

private slots:
    void unusableFilesAreNamed_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Each row names how to spoil the file, the expected result and the start of the message,
        // which must be followed by the file's path.
        QTest::newRow("zero bytes") << "empty" << int(Database::OpenResult::Damaged) << "数据库文件是空的: ";
        QTest::newRow("random bytes") << "random" << int(Database::OpenResult::Damaged) << "数据库文件已损坏: ";
        QTest::newRow("damaged header") << "header" << int(Database::OpenResult::Damaged) << "数据库文件已损坏: ";
        QTest::newRow("unknown schema format")
            << "format" << int(Database::OpenResult::Damaged) << "数据库文件已损坏: ";
        QTest::newRow("database without tables")
            << "bare" << int(Database::OpenResult::Damaged) << "数据库文件是空的: ";
        QTest::newRow("held by another SQLite user")
            << "held" << int(Database::OpenResult::Locked) << "数据库正被另一个程序独占使用,不能打开: ";
        QTest::newRow("held by another program")
            << "open" << int(Database::OpenResult::Locked) << "数据库正被另一个程序独占使用,不能打开: ";
    }
    void unusableFilesAreNamed()
    {
        QFETCH(QString, content);
        QFETCH(int, result);
        QFETCH(QString, message);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // Closed first so the file can be rewritten and the later open is a fresh attempt.
        Database::close();
        const QString file = Database::databaseFile(env.databaseDir());
        QFile f(file);
        if (content == "empty" || content == "random") {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The fixed seed 7 makes the same 16384 bytes each run; "empty" skips the loop and
            // leaves zero bytes.
            quint32 x = 7;
            for (int i = 0; content == "random" && i < 16384; ++i) {
                x = x * 1103515245u + 12345u;
                f.putChar(static_cast<char>(x >> 16));
            }
            f.close();
        } else if (content == "header") {
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(16); // the page size
            // Writes the two-byte big-endian page size as 3, which is no valid SQLite page size,
            // so the header is refused.
            f.write("\x00\x03", 2);
            f.close();
        } else if (content == "format") {
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(44); // the schema format number
            // Puts 255 in the schema format field, beyond the formats SQLite knows.
            f.write("\x00\x00\x00\xff", 4);
            f.close();
        } else if (content == "bare") {
            // The "bare" file is a real SQLite file that has only user_version set and no tables,
            // yet it must be reported as empty.
            QVERIFY(f.remove());
            QSqlDatabase bare = QSqlDatabase::addDatabase("QSQLITE", "bare");
            bare.setDatabaseName(file);
            QVERIFY(bare.open());
            QSqlQuery(bare).exec("PRAGMA user_version = 1");
            bare.close();
            // The handle is dropped before removeDatabase, or Qt warns that the connection is
            // still in use.
            bare = QSqlDatabase();
            QSqlDatabase::removeDatabase("bare");
        }
        std::unique_ptr<QProcess> holder;
        if (content == "held" || content == "open") {
            holder.reset(startChild(content, env.databaseDir()));
            // The child prints 1 only once it holds the file, so the open below cannot run before
            // the lock exists.
            QCOMPARE(readNumber(holder.get()), 1);
        }
        QString error;
        QCOMPARE(int(Database::open(env.databaseDir(), &error)), result);
        QVERIFY(!Database::isOpen());
        QVERIFY2(error.startsWith(message + file), qPrintable(error));
        if (holder) {
            // The holder is named where the system can tell it.
            QVERIFY2(error.contains(QString::number(holder->processId())), qPrintable(error));
            // Once the holder is killed the same folder opens, which shows the Locked result came
            // from the holder alone.
            holder->kill();
            holder->waitForFinished();
            QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        }
    }

    // The folder's lock file: one cut off or overwritten that no process holds is taken over, one from another
    // machine names that machine and the lock file, one held while unreadable names the lock file. Both the
    // program's connection and the read-only one of reports and exports.
    void lockFiles_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("message");
        const QString host = QStringLiteral("archive-pc-2");
        // Each case is added twice, once for the program's open and once for openReadOnly, the
        // second with "read-only: " in its name.
        for (const bool readOnly : {false, true}) {
            const char* how = readOnly ? "read-only: " : "";
            QTest::addRow("%scut-off lock file", how)
                << "garbage" << readOnly << int(Database::OpenResult::Ok) << QStringList();
            QTest::addRow("%sempty lock file", how)
                << "empty" << readOnly << int(Database::OpenResult::Ok) << QStringList();
            QTest::addRow("%slock of another machine", how)
                << "host" << readOnly << int(Database::OpenResult::Locked)
                << QStringList{QStringLiteral("另一台计算机 archive-pc-2"), QStringLiteral("{file}"),
                               QStringLiteral("4242"), QStringLiteral("{lock}")};
            QTest::addRow("%sunreadable lock still held", how)
                << "held garbage" << readOnly << int(Database::OpenResult::Locked)
                << QStringList{QStringLiteral("锁文件已损坏"), QStringLiteral("{file}"), QStringLiteral("{lock}")};
        }
    }
    void lockFiles()
    {
        QFETCH(QString, lock);
        QFETCH(bool, readOnly);
        QFETCH(int, result);
        QFETCH(QStringList, message);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        Database::close();
        const QString lockPath = QDir(env.databaseDir()).filePath(QString::fromLatin1(Database::LockName));
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (lock == "garbage" || lock == "held garbage")
            f.write("\x17\xff\x00garbage");
        else if (lock == "host")
            f.write("4242\nvuzazo\narchive-pc-2\n");
        f.flush();
        // Written a while ago: not one being made this instant.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        if (lock == "held garbage") // the lock's own file lock, as a live holder keeps it
            QCOMPARE(::flock(f.handle(), LOCK_EX | LOCK_NB), 0);
        QString error;
        const Database::OpenResult got =
            readOnly ? Database::openReadOnly(env.databaseDir(), &error) : Database::open(env.databaseDir(), &error);
        QCOMPARE(int(got), result);
        QCOMPARE(Database::isOpen(), result == int(Database::OpenResult::Ok));
        const QString file = Database::databaseFile(env.databaseDir());
        for (QString part : message) {
            part.replace(QStringLiteral("{file}"), file).replace(QStringLiteral("{lock}"), lockPath);
            QVERIFY2(error.contains(part), qPrintable(error + QStringLiteral(" lacks ") + part));
        }
        Database::close();
        // Closing f releases the flock, only after Database is closed.
        f.close();
        if (result != int(Database::OpenResult::Ok)) // the lock file is left to its holder
            QVERIFY(QFileInfo::exists(lockPath));
    }

    // A file made by the first release opens upgraded: no check calls our function any more, every row and
    // index is kept, and the program's connection still refuses text wider than its column.
    void firstReleaseFileIsUpgraded()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        Database::close();
        const QString file = Database::databaseFile(env.databaseDir());
        // Removed so openFile starts a new, empty file.
        QVERIFY(QFile::remove(file));
        QString error;
        {
            QSqlDatabase old = Database::openFile(file, "old", &error);
            QVERIFY2(old.isOpen(), qPrintable(error));
            QSqlQuery q(old);
            for (const Schema::Table& t : Schema::tables()) {
                QVERIFY2(q.exec(firstReleaseTableSql(t)), qPrintable(q.lastError().text()));
                for (const QString& sql : Schema::createIndexSql(t))
                    QVERIFY(q.exec(sql));
            }
            QVERIFY(Schema::insertDeliveredRows(old, &error));
            // Explicit rowids given out of order; the check after the upgrade expects "3第二,7第一",
            // showing the rowids are kept.
            QVERIFY(q.exec("INSERT INTO QN_ARCHIVE_NODE_NAME_TABLE (rowid, ORDER_ID, NODE_NAME) VALUES "
                           "(7, 1, '第一'), (3, 2, '第二')"));
            QVERIFY(q.exec("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                           "ARCHIVE_NAME, DATE_FIELD1, NUMBER_FIELD1) VALUES ('A1', '001', '007', '合同', "
                           "'2009-03-25', 2.5)"));
            // user_version 0 marks a file of the first release.
            QCOMPARE(plainValue(old, "PRAGMA user_version"), QString("0"));
            old.close();
        }
        // Called after the block, once every QSqlDatabase and QSqlQuery on "old" is gone.
        QSqlDatabase::removeDatabase("old");

        QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value("PRAGMA user_version"), QString::number(Schema::Version));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%gbk_width%'"), QString("0"));
        QCOMPARE(TestEnv::value("SELECT group_concat(rowid || NODE_NAME) FROM QN_ARCHIVE_NODE_NAME_TABLE"),
                 QStringLiteral("3第二,7第一"));
        QCOMPARE(TestEnv::value("SELECT ARCHIVE_ID || ARCHIVE_NAME || DATE_FIELD1 || NUMBER_FIELD1 FROM "
                                "QN_ARCHIVE_MASTER_TABLE"),
                 QStringLiteral("007合同2009-03-252.5"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_PROGRAM_TABLE"), QString("9"));
        int indexes = 0;
        for (const Schema::Table& t : Schema::tables())
            indexes += int(Schema::createIndexSql(t).size());
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                "'sqlite_autoindex%'"),
                 QString::number(indexes));
        QSqlQuery q(Database::db());
        // 31 characters are refused and 30 accepted, so ARCHIVE_ID's width check still holds
        // without gbk_width.
        QVERIFY(!q.exec("UPDATE QN_ARCHIVE_MASTER_TABLE SET ARCHIVE_ID = '" + QString(31, 'x') + "'"));
        QCOMPARE(classifyEngineError(q.lastError()).condition, EngineCondition::ValueTooLarge);
        QVERIFY(q.exec("UPDATE QN_ARCHIVE_MASTER_TABLE SET ARCHIVE_ID = '" + QString(30, 'x') + "'"));
        // Opening again leaves an upgraded file as it is.
        Database::close();
        QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_NODE_NAME_TABLE"), QString("2"));
    }

    // A file of version 1 had three indexes on the archives; it opens with one per spare column and the type key,
    // in one transaction: when one index cannot be made, the file stays at version 1 with its old indexes.
    void versionOneFileGetsTheSortIndexes_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("upgraded") << false;
        QTest::newRow("index name taken by a table") << true;
    }
    void versionOneFileGetsTheSortIndexes()
    {
        QFETCH(bool, blocked);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        Database::close();
        const QString file = Database::databaseFile(env.databaseDir());
        QVERIFY(QFile::remove(file));
        const QString master = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");
        QString error;
        {
            QSqlDatabase old = Database::openFile(file, "old", &error);
            QVERIFY2(old.isOpen(), qPrintable(error));
            QSqlQuery q(old);
            for (const Schema::Table& t : Schema::tables()) {
                Schema::Table before = t;
                // Version 1 had no sort keys.
                before.columns.removeIf([](const Schema::Column& c) { return c.name.startsWith("GBK_"); });
                QVERIFY2(q.exec(Schema::createTableSql(before)), qPrintable(q.lastError().text()));
                // The master table gets the three version 1 indexes below instead of its current
                // ones.
                if (t.name == master)
                    continue;
                for (const QString& sql : Schema::createIndexSql(t))
                    QVERIFY(q.exec(sql));
            }
            // The archives' indexes of version 1.
            QVERIFY(q.exec("CREATE INDEX IX_QN_ARCHIVE_MASTER_TABLE_1 ON QN_ARCHIVE_MASTER_TABLE "
                           "(ARCHIVE_TYPE_ID,ARCHIVE_ID)"));
            QVERIFY(q.exec("CREATE INDEX IX_QN_ARCHIVE_MASTER_TABLE_2 ON QN_ARCHIVE_MASTER_TABLE (ARCHIVE_ID)"));
            QVERIFY(q.exec("CREATE INDEX IX_QN_ARCHIVE_MASTER_TABLE_3 ON QN_ARCHIVE_MASTER_TABLE (ARCHIVE_NAME)"));
            if (blocked)
                QVERIFY(q.exec("CREATE TABLE IX_QN_ARCHIVE_MASTER_TABLE_9 (X TEXT)"));
            QVERIFY(Schema::insertDeliveredRows(old, &error));
            QVERIFY(q.exec("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                           "ARCHIVE_NAME) VALUES ('A1', '001', '007', '合同'), ('A2', '001002', '008', '计划')"));
            // Marks the file as version 1, which is what sends open into this upgrade.
            QVERIFY(q.exec("PRAGMA user_version = 1"));
            old.close();
        }
        QSqlDatabase::removeDatabase("old");

        // Lists each master index as its columns joined by commas, sorted, so the comparison does
        // not depend on index names; "sql IS NOT NULL" leaves out autoindexes.
        const auto indexes = [&master] {
            QStringList out;
            QSqlQuery q(Database::db());
            q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + master +
                   "' AND sql IS NOT NULL ORDER BY name");
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            for (const QString& name : names)
                out << TestEnv::value("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('" +
                                      name + "') ORDER BY seqno)");
            out.sort();
            return out;
        };
        if (blocked) {
            QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Failed);
            QVERIFY2(error.startsWith(QStringLiteral("数据库升级过程发生错误: ")), qPrintable(error));
            // Read the file as it was left, without upgrading it.
            QSqlDatabase left = Database::openFile(file, "left", &error);
            QVERIFY(left.isOpen());
            // Still version 1 with three indexes: the failed step rolled back the whole upgrade.
            QCOMPARE(plainValue(left, "PRAGMA user_version"), QString("1"));
            QCOMPARE(plainValue(left, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                                          master + "' AND sql IS NOT NULL"),
                     QString("3"));
            left.close();
            left = QSqlDatabase();
            QSqlDatabase::removeDatabase("left");
            return;
        }
        QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value("PRAGMA user_version"), QString::number(Schema::Version));
        QStringList expected;
        for (const QStringList& cols : Schema::table(master)->indexes)
            expected << cols.join(',');
        expected.sort();
        QCOMPARE(indexes(), expected);
        QCOMPARE(TestEnv::value("SELECT group_concat(ARCHIVE_ID || ARCHIVE_NAME) FROM QN_ARCHIVE_MASTER_TABLE"),
                 QStringLiteral("007合同,008计划"));
        // The text has its GBK sort key: 合 is BACF, 同 CDAC in GBK.
        QCOMPARE(TestEnv::value("SELECT hex(GBK_ARCHIVE_NAME) FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = '007'"),
                 QStringLiteral("BACFCDAC"));
        // A NULL spare column gets a NULL sort key.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE GBK_TEXT_FIELD1 IS NOT NULL"),
                 QStringLiteral("0"));
        // A branch sorted by a spare column reads the index in order.
        QSqlQuery plan(Database::db());
        // The unary + stops SQLite from using an index for the WHERE term, so a plan without a
        // temp sort must read the TEXT_FIELD7 index in order.
        QVERIFY(plan.exec("EXPLAIN QUERY PLAN SELECT rowid FROM QN_ARCHIVE_MASTER_TABLE WHERE +ARCHIVE_TYPE_ID GLOB "
                          "'001*' ORDER BY TEXT_FIELD7 LIMIT 50"));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.join('|').contains("COVERING INDEX") && !steps.join('|').contains("TEMP B-TREE"),
                 qPrintable(steps.join('|')));
        // Other tables keep theirs; opening again changes nothing.
        Database::close();
        QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        QCOMPARE(indexes(), expected);
    }

    // Another SQLite user, without any function of ours, writes, checks, dumps and reloads the file.
    void plainSqliteToolsCanWrite_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("insert") << "INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('009', '管理员')";
        QTest::newRow("update") << "UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = '档案' WHERE PROGRAM_ID = 1";
        QTest::newRow("insert archive")
            << "INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_NAME) VALUES ('A2', '名称')";
    }
    void plainSqliteToolsCanWrite()
    {
        QFETCH(QString, sql);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        Database::close();
        const QString file = Database::databaseFile(env.databaseDir());
        {
            // A plain QSQLITE connection with no functions of the program registered.
            QSqlDatabase plain = QSqlDatabase::addDatabase("QSQLITE", "plain");
            plain.setDatabaseName(file);
            QVERIFY(plain.open());
            QSqlQuery q(plain);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            QCOMPARE(plainValue(plain, "PRAGMA integrity_check"), QString("ok"));
            plain.close();
        }
        QSqlDatabase::removeDatabase("plain");
        const QString shell = QStandardPaths::findExecutable("sqlite3");
        // Without a sqlite3 shell on PATH, the dump-and-reload part is skipped and the case passes
        // on the checks above.
        if (shell.isEmpty())
            return;
        QProcess dump;
        dump.start(shell, {file, ".dump"});
        QVERIFY(dump.waitForFinished(30000));
        QProcess load;
        load.start(shell, {env.path("reloaded.db")});
        QVERIFY(load.waitForStarted());
        // The dump is fed to a new file; any text on stderr or a nonzero exit fails the case.
        load.write(dump.readAllStandardOutput());
        load.closeWriteChannel();
        QVERIFY(load.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(load.readAllStandardError()), QString());
        QCOMPARE(load.exitCode(), 0);
    }

    // A process killed in the middle of its writes leaves each transaction wholly there or wholly absent.
    void killedWriterLeavesWholeCommits_data()
    {
        QTest::addColumn<int>("commitsBeforeKill");
        QTest::newRow("first") << 1;
        QTest::newRow("some") << 7;
        QTest::newRow("many") << 40;
    }
    void killedWriterLeavesWholeCommits()
    {
        QFETCH(int, commitsBeforeKill);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // synchronous 2 is FULL, which syncs to disk at each commit.
        QCOMPARE(TestEnv::value("PRAGMA synchronous"), QString("2"));
        // The counter row that the child sets to its batch number in each commit.
        TestEnv::exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('counter', '0')");
        // Closed so the child process can open the folder itself.
        Database::close();
        std::unique_ptr<QProcess> writer(startChild("write", env.databaseDir()));
        int last = 0;
        while (last < commitsBeforeKill) {
            const int n = readNumber(writer.get());
            // n is -1 on timeout and 0 on an unreadable line; either way the child's stderr is
            // shown.
            QVERIFY2(n > 0, qPrintable(writer->readAllStandardError()));
            last = n;
        }
        writer->kill();
        QVERIFY(writer->waitForFinished());
        // Numbers printed before the kill but not yet read still count, so last is the latest
        // commit the child reported.
        for (const QByteArray& line : writer->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                last = line.trimmed().toInt();
        QString error;
        QCOMPARE(Database::open(env.databaseDir(), &error), Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value("PRAGMA integrity_check"), QString("ok"));
        const int counter = TestEnv::value("SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID = 'counter'").toInt();
        // The count may be one ahead, because the child can commit and then be killed before its
        // number reaches the pipe.
        QVERIFY2(counter == last || counter == last + 1, qPrintable(QString("%1 %2").arg(counter).arg(last)));
        // Batch n adds 20 rows with ORDER_ID n. With counter 7 that gives 140 rows and 7 distinct
        // orders, and only the 20 rows of the last batch keep a NULL note.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_NODE_NAME_TABLE"), QString::number(20 * counter));
        QCOMPARE(TestEnv::value("SELECT COUNT(DISTINCT ORDER_ID) FROM QN_ARCHIVE_NODE_NAME_TABLE"),
                 QString::number(counter));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_NODE_NAME_TABLE WHERE NOTE IS NULL"),
                 QString(counter > 0 ? "20" : "0"));
    }
};

namespace {

// Helper processes for the tests above: they hold or write the database until killed.
int runChild(const QString& mode, const QString& folder)
{
    QString error;
    if (mode == "held") {
        // "held" uses a plain connection. In EXCLUSIVE locking mode the lock taken by the write
        // transaction stays after COMMIT until the connection closes.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "held");
        db.setDatabaseName(Database::databaseFile(folder));
        if (!db.open() || !QSqlQuery(db).exec("PRAGMA locking_mode = EXCLUSIVE") ||
            !QSqlQuery(db).exec("BEGIN IMMEDIATE") || !QSqlQuery(db).exec("COMMIT"))
            return 2;
        // Prints 1 once the file is held; stdout is a pipe, so it is flushed at once.
        std::printf("1\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    // "open" and "write" go through Database::open, which also takes the folder's lock file.
    if (Database::open(folder, &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (mode == "open") {
        std::printf("1\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    // 40 copies of one character, so every batch writes a fair amount of text.
    const QString text = QString(40, QChar(0x6863));
    for (int n = 1;; ++n) {
        // One transaction per batch n. The child exits with 3 on any failed statement, with no
        // print.
        Transaction tx;
        QSqlQuery q(Database::db());
        for (int i = 0; i < 20; ++i)
            if (!q.exec(QStringLiteral("INSERT INTO QN_ARCHIVE_NODE_NAME_TABLE (ORDER_ID, NODE_NAME) VALUES (%1, %2)")
                            .arg(n)
                            .arg(Sql::quote(text))))
                return 3;
        // Every earlier batch is marked done in the same transaction: a torn commit shows as a wrong count.
        if (!q.exec(
                QStringLiteral("UPDATE QN_ARCHIVE_NODE_NAME_TABLE SET NOTE = 'done' WHERE ORDER_ID = %1").arg(n - 1)) ||
            !q.exec(QStringLiteral("UPDATE SYS_ID_TABLE SET AUTO_ID = '%1' WHERE NAME_ID = 'counter'").arg(n)) ||
            !tx.commit())
            return 3;
        // Printed only after the commit succeeded, so each number the parent reads is a finished
        // batch.
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Child mode needs exactly four arguments; any other command line runs the tests.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestDatabase test;
    // Needed because this file defines its own main instead of using QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
