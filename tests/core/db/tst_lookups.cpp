/*
 * Exercises the database helpers: settings kept in SYS_ID_TABLE, the reporting of failing lookups
 * and engine errors, type-tree conditions and paths, program names, lending conditions, machine
 * settings and the record key generator. Most tests open a TestEnv first. RecordingSink collects
 * what the helpers report while it is alive, so each sink is scoped around the calls whose
 * messages it counts. The key test fixes the clock and resets the generator, then clears the clock
 * so later code sees real time.
 */
#include "TestSupport.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MachineSettings.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/EngineError.h"
#include "core/db/FunLib.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void settings()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QVERIFY(!SettingIsOn(QStringLiteral("档案编号"))); // a missing row is off
        QCOMPARE(ReadSetting(QStringLiteral("档案编号")), QString());
        // 是 turns a setting on and 否 turns it off again.
        QVERIFY(WriteSetting(QStringLiteral("档案编号"), QStringLiteral("是")));
        QVERIFY(SettingIsOn(QStringLiteral("档案编号")));
        QVERIFY(WriteSetting(QStringLiteral("档案编号"), QStringLiteral("否")));
        QVERIFY(!SettingIsOn(QStringLiteral("档案编号")));
        // Two writes to one name leave a single row, so WriteSetting replaces the value instead of
        // adding a row.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ID_TABLE"), QStringLiteral("1"));
        // An unset scheme reads as 0; once set, the loaded value is also kept in AppContext.
        QCOMPARE(LoadNumberingScheme(), 0);
        QVERIFY(WriteSetting(QStringLiteral("分类编号"), QStringLiteral("2")));
        QCOMPARE(LoadNumberingScheme(), 2);
        QCOMPARE(AppContext::instance().NumberingScheme, 2);
        // A hostile name is a name like any other.
        QVERIFY(WriteSetting(QStringLiteral("x' OR '1'='1"), QStringLiteral("是")));
        // If the name reached the SQL unquoted, its OR clause would let the lookup of "x" find a
        // row; it stays off.
        QVERIFY(!SettingIsOn(QStringLiteral("x")));
    }

    void settingWriteFailureKeepsOldValue()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QVERIFY(WriteSetting(QStringLiteral("提醒名称"), QStringLiteral("到期日期")));
        RecordingSink sink;
        QString error;
        // 300 characters exceed the column's width, so the write fails and the message is returned
        // through error.
        QVERIFY(!WriteSetting(QStringLiteral("提醒名称"), QString(300, QLatin1Char('x')), &error));
        QCOMPARE(error, QStringLiteral("参数保存过程发生错误"));
        QVERIFY(sink.texts().isEmpty()); // the screen shows it
        // The failed write leaves the earlier value in place.
        QCOMPARE(ReadSetting(QStringLiteral("提醒名称")), QStringLiteral("到期日期"));
    }

    // A statement the engine refuses is reported, never read as "no row" (which made an unreadable database
    // look like a new one); only the checked lookup stays quiet.
    void failingLookupsAreReported_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<int>("messages");
        // Each reporting helper sends two messages: a general 数据库操作错误 first, then a text that
        // names the failing table.
        QTest::newRow("LookupText") << "text" << 2;
        QTest::newRow("LookupNumber") << "number" << 2;
        QTest::newRow("lookupColumn") << "column" << 2;
        QTest::newRow("OpenSql") << "open" << 2;
        QTest::newRow("LookupNumberChecked") << "checked" << 0;
    }
    void failingLookupsAreReported()
    {
        QFETCH(QString, helper);
        QFETCH(int, messages);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const QString sql = QStringLiteral("SELECT USE_NAME FROM NO_SUCH_TABLE");
        RecordingSink sink;
        // Each helper still returns its empty value (empty text, 0.0, empty list, false), and only
        // the sink tells failure from no row.
        if (helper == "text")
            QCOMPARE(LookupText(sql), QString());
        else if (helper == "number")
            QCOMPARE(LookupNumber(sql), 0.0);
        else if (helper == "column")
            QCOMPARE(lookupColumn(sql), QStringList());
        else if (helper == "open")
            QVERIFY(!OpenSql(sql));
        else
            QCOMPARE(LookupNumberChecked(sql), 0.0);
        QCOMPARE(sink.texts().size(), messages);
        if (messages > 0) {
            QCOMPARE(sink.texts().first(), QStringLiteral("数据库操作错误"));
            QVERIFY(sink.texts().last().contains(QStringLiteral("NO_SUCH_TABLE")));
        }
    }

    void typeSubtree_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("matches");
        // An empty type key yields an empty condition, which -1 marks.
        QTest::newRow("empty") << ""
                               << "" << -1;
        // Keys grow by three characters per level, so "001" matches itself and its three
        // descendants: 001001, 001001001 and 001002.
        QTest::newRow("top") << "001"
                             << "" << 4;
        QTest::newRow("second") << "001001"
                                << "" << 2;
        QTest::newRow("leaf") << "001001001"
                              << "M" << 1;
        // With alias M the condition names M's columns, which is the alias used in the counting
        // query.
        QTest::newRow("other branch") << "002"
                                      << "M" << 1;
        // The quoted key matches no type, so the condition finds no row.
        QTest::newRow("hostile") << "001' OR '1'='1"
                                 << "" << 0;
    }
    void typeSubtree()
    {
        QFETCH(QString, typeId);
        QFETCH(QString, alias);
        QFETCH(int, matches);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        for (const char* t : {"001", "001001", "001001001", "001002", "002"})
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID) "
                                         "VALUES ('A%1', '%1')")
                              .arg(QLatin1String(t)));
        const QString cond = TypeSubtreeCondition(typeId, alias);
        if (matches < 0) {
            QVERIFY(cond.isEmpty());
            return;
        }
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE M WHERE " + cond).toInt(), matches);
    }

    void typePath()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // The top row's PRIOR_ID names no row of the table, which ends the walk upward.
        TestEnv::exec("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME) VALUES "
                      "('001', 'G001', '文书档案'), ('001002', '001', '永久'), ('001002001', '001002', '2009年')");
        // Names run from the top type down to the given one, joined by spaces; an unknown key
        // gives empty text.
        QCOMPARE(TypePath("001002001"), QStringLiteral("文书档案 永久 2009年"));
        QCOMPARE(TypePath("001"), QStringLiteral("文书档案"));
        QCOMPARE(TypePath("999"), QString());
        QCOMPARE(TopTypeId("001002001"), QStringLiteral("001"));
    }

    void programNames()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // The third argument is stripped from the end of the stored name, so the delivered
        // 档案明细资料查询管理 reads back as 档案明细资料.
        QCOMPARE(ReadProgramName(1, 3, QStringLiteral("查询管理")), QStringLiteral("档案明细资料"));
        QVERIFY(RenameProgram(QStringLiteral("卷内文件"), 1, 3, QStringLiteral("查询管理")));
        // RenameProgram stores the new text followed by the suffix, and an empty suffix reads back
        // the whole name.
        QCOMPARE(ReadProgramName(1, 3, QString()), QStringLiteral("卷内文件查询管理"));
        // Program 99 does not exist, so the rename reports failure.
        QVERIFY(!RenameProgram(QStringLiteral("x"), 1, 99, QStringLiteral("查询管理")));
    }

    void lendStates()
    {
        // The expected text starts with a space and ends in @; a given alias prefixes RETURN_DATE.
        QCOMPARE(lendStateCondition(QStringLiteral("未归还")), QStringLiteral(" (RETURN_DATE IS NULL)@"));
        QCOMPARE(lendStateCondition(QStringLiteral("已归还"), QStringLiteral("L")),
                 QStringLiteral(" (NOT(L.RETURN_DATE IS NULL))@"));
    }

    void machineSettings()
    {
        // No database is opened here; machine values live in a settings file under the
        // environment's config directory.
        TestEnv env(false);
        QVERIFY(WriteRegValue(QStringLiteral("QnArchivesColor"), QStringLiteral("16777215")));
        QCOMPARE(ReadRegInt(QStringLiteral("QnArchivesColor")), QStringLiteral("16777215"));
        QVERIFY(WriteRegValue(QStringLiteral("QnArchivesColor"), QStringLiteral("白色")));
        // A value that is not a number reads back as empty.
        QCOMPARE(ReadRegInt(QStringLiteral("QnArchivesColor")), QString());
        QVERIFY(MachineSettings::filePath().startsWith(env.path("config")));
    }

    // Thousands of keys in one second never repeat, and keys only move forward.
    void recordKeys()
    {
        // A fixed clock makes keys start from 2009-03-25 10:11:12, giving "A" + 090325101112 +
        // 000, 16 characters.
        KeyGenerator::reset();
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(10, 11, 12)));
        QSet<QString> seen;
        QString previous;
        // 2500 keys exceed the three digits left for a counter within one second, yet every key
        // stays 16 characters, new and larger than the one before.
        for (int i = 0; i < 2500; ++i) {
            const QString k = KeyGenerator::next(QStringLiteral("A"));
            QCOMPARE(k.size(), 16);
            QVERIFY(!seen.contains(k));
            QVERIFY(k > previous);
            seen.insert(k);
            previous = k;
        }
        QVERIFY(seen.contains(QStringLiteral("A090325101112000")));
        // The clock going back does not take the keys back.
        Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(9, 0, 0)));
        // The clock is set back to 09:00:00, and the next key is still larger than the last one
        // issued.
        QVERIFY(KeyGenerator::next(QStringLiteral("A")) > previous);
        // A key found in a table moves the generator past it.
        KeyGenerator::reset();
        // After a reset, observing a key at 09:00:00 with counter 500 makes the next key at that
        // fixed time counter 501.
        KeyGenerator::observe(QStringLiteral("A090325090000500"));
        QCOMPARE(KeyGenerator::next(QStringLiteral("A")), QStringLiteral("A090325090000501"));
        // The fixed clock is cleared so later code sees real time again.
        Clock::clearFixed();
    }

    void engineErrors()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QSqlQuery q(Database::db());
        QVERIFY(q.exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('001', 'a')"));
        // The second insert repeats USE_ID 001 and is refused by the key.
        QVERIFY(!q.exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME) VALUES ('001', 'b')"));
        {
            RecordingSink sink;
            ReportEngineError(q.lastError());
            // A key violation is reported as one plain message with no engine detail.
            QCOMPARE(sink.texts(), QStringList{QStringLiteral("数据库主键重复")});
        }
        QVERIFY(!q.exec("SELECT * FROM NO_SUCH_TABLE"));
        {
            RecordingSink sink;
            ReportEngineError(q.lastError());
            // Other engine errors give the general message followed by an Error entry that carries
            // the engine's code.
            QCOMPARE(sink.entries().size(), 2);
            QCOMPARE(sink.entries().at(0).text, QStringLiteral("数据库操作错误"));
            QCOMPARE(sink.entries().at(1).kind, RecordingSink::Entry::Error);
            QVERIFY(sink.entries().at(1).text.contains(QStringLiteral("ErrorCode:")));
        }
        QVERIFY(!ExecSql("DELETE FROM NO_SUCH_TABLE")); // swallowed
    }
};

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
