/*
 * Checks the automatic values a TQnQuery fills in when AppendRecord() adds a record. These are
 * numbers per month, year, day or running series, and record keys from KeyGenerator. It also
 * covers the failures when the width leaves no counter digits or the query has no table name, and
 * the shape of the statement that finds a series' maximum. Tests seed rows with addArchive(),
 * describe the generated field with TInsertData, open the query and append. init() fixes the clock
 * before each test and cleanup() releases it, so dates and keys do not depend on when the tests
 * run.
 */
#include "TestSupport.h"

#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Sql.h"
#include "core/query/Numbering.h"
#include "core/query/QnQuery.h"

#include <QSqlQuery>
#include <QtTest>

// Automatic numbers drawn when a record is added, on a real database.
class TestNumbering : public QObject
{
    Q_OBJECT

    static void addArchive(const QString& recordId, const QString& archiveId, const QString& type = "001")
    {
        // Values go through Sql::quote, so an id with a quote such as D'A0002 can be stored as
        // written.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID) VALUES (%1, %2, %3)")
                          .arg(Sql::quote(recordId), Sql::quote(type), Sql::quote(archiveId)));
    }

private slots:
    // Fixed before every test so numbers and keys that depend on the date come out the same on
    // each run.
    void init() { Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(10, 11, 12))); }
    void cleanup() { Clock::clearFixed(); }

    void nextNumber_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("yearMonth");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("existing"); // "number" or "number@type"
        QTest::addColumn<QString>("expected");

        // Kind M with width 10 puts the six digits of yearMonth before a four-digit counter, and
        // the prefix DA is outside the width: DA + 200903 + 0008. Only DA2009030007 is in the
        // 200903 series, so counter 7 becomes 8; DA2009020012 belongs to another month.
        const QStringList da{"DA2009030007", "DA2009020012"};
        QTest::newRow("month, prefix") << "M"
                                       << "DA" << 10 << ""
                                       << "200903"
                                       << "" << da << "DA2009030008";
        // The same rows under 200904: nothing is in that series yet, so the counter starts at
        // 0001.
        QTest::newRow("next month") << "M"
                                    << "DA" << 10 << ""
                                    << "200904"
                                    << "" << da << "DA2009040001";
        QTest::newRow("month over the year end") << "M"
                                                 << "DA" << 10 << ""
                                                 << "200901"
                                                 << "" << QStringList{"DA2008120015"} << "DA2009010001";
        // An empty table with running kind and width 6 gives 000001.
        QTest::newRow("running, empty table") << "C"
                                              << "" << 6 << ""
                                              << "200903"
                                              << "" << QStringList{} << "000001";
        // Without a width there is no padding, and the maximum is compared as a number: 41 beats
        // 9, although 9 sorts after 41 as text.
        QTest::newRow("running without width") << "C"
                                               << "" << 0 << ""
                                               << "200903"
                                               << "" << QStringList{"41", "9"} << "42";
        // A number past the integer range, left by an earlier release, must not wrap the next one round.
        QTest::newRow("running past the integer range")
            << "C"
            << "" << 0 << ""
            << "200903"
            << "" << QStringList{QString(30, '9'), "2147483648", "7"} << "8";
        // The top value itself can still be drawn. Only stored values past it are left out of the
        // maximum, as the row above shows with 7 giving 8.
        QTest::newRow("running to the top of the range") << "C"
                                                         << "" << 0 << ""
                                                         << "200903"
                                                         << "" << QStringList{"2147483646"} << "2147483647";
        // Only ids with the prefix DA count, so DB0009 and the bare 0005 are ignored and DA0003
        // gives DA0004.
        QTest::newRow("running, prefix") << "C"
                                         << "DA" << 4 << ""
                                         << "200903"
                                         << "" << QStringList{"DA0003", "DB0009", "0005"} << "DA0004";
        // Year kind: four digits of year and six counter digits fill width 10.
        QTest::newRow("year") << "Y"
                              << "" << 10 << ""
                              << "200903"
                              << "" << QStringList{"2009000005", "2008000099"} << "2009000006";
        // yearMonth 201001 starts the 2010 series while the fixed clock is in 2009, so the year
        // comes from yearMonth, not from the clock.
        QTest::newRow("year roll-over") << "Y"
                                        << "" << 10 << ""
                                        << "201001"
                                        << "" << QStringList{"2009000005", "2008000099"} << "2010000001";
        QTest::newRow("year, empty table") << "Y"
                                           << "" << 10 << ""
                                           << "200903"
                                           << "" << QStringList{} << "2009000001";
        // The condition limits the rows searched. 2009000010 is type 002 and falls outside, so
        // 2009000005 gives 2009000006.
        QTest::newRow("year within a scope") << "Y"
                                             << "" << 10 << "ARCHIVE_TYPE_ID = '001'"
                                             << "200903"
                                             << "" << QStringList{"2009000005@001", "2009000010@002"} << "2009000006";
        // Day kind takes the eight digits of today, leaving three counter digits in width 11: X +
        // 20090325 + 008. X20090324050 belongs to another day.
        QTest::newRow("day") << "D"
                             << "X" << 11 << ""
                             << "200903"
                             << "20090325" << QStringList{"X20090325007", "X20090324050"} << "X20090325008";
        // The quote inside the prefix must not break the statement that looks up the maximum.
        QTest::newRow("quote in prefix") << "C"
                                         << "D'A" << 4 << ""
                                         << "200903"
                                         << "" << QStringList{"D'A0002"} << "D'A0003";
    }
    void nextNumber()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(QString, condition);
        QFETCH(QString, yearMonth);
        QFETCH(QString, today);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        RecordingSink sink;
        int n = 0;
        for (const QString& e : existing) {
            // An entry such as 2009000010@002 splits into number and type; without an @ the type
            // defaults to 001.
            const QStringList parts = e.split(QLatin1Char('@'));
            addArchive(QStringLiteral("R%1").arg(++n), parts.at(0), parts.value(1, QStringLiteral("001")));
        }
        TQnQuery q;
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        // Set from the row, so the data and not the fixed clock chooses the series.
        q.setYearMonth(yearMonth);
        q.setToday(today);
        TInsertData d;
        d.fieldName = QStringLiteral("ARCHIVE_ID");
        d.caption = QStringLiteral("档案编号");
        d.kind = kind;
        d.prefix = prefix;
        d.width = width;
        d.condition = condition;
        q.SetInsertData({d});
        QVERIFY(q.OpenQuery());
        QVERIFY(q.AppendRecord());
        QCOMPARE(q.text(QStringLiteral("ARCHIVE_ID")), expected);
        // Drawing a number must produce no message.
        QVERIFY(sink.texts().isEmpty());
    }

    void noDigitsLeftForTheCounter()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TQnQuery q;
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        TInsertData d;
        d.fieldName = QStringLiteral("ARCHIVE_ID");
        d.caption = QStringLiteral("档案编号");
        d.kind = QStringLiteral("Y");
        d.width = 4; // the year fills it
        q.SetInsertData({d});
        QVERIFY(q.OpenQuery());
        // The append fails and no record is left behind. The test expects three messages, the
        // second of kind Error, and the query back in Browse with no records.
        QVERIFY(!q.AppendRecord());
        QCOMPARE(sink.texts(),
                 (QStringList{"档案编号字段需插入的值是空的", "数据插入错误", "自动数据生成过程发生错误"}));
        QCOMPARE(sink.entries().at(1).kind, RecordingSink::Entry::Error);
        QCOMPARE(q.state(), TQnQuery::Browse);
        QCOMPARE(q.recordCount(), 0);
    }

    void withoutTableName()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        TQnQuery q;
        // The object name opens the message expected below.
        q.setObjectName(QStringLiteral("Query"));
        q.setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_MASTER_TABLE"));
        TInsertData d;
        d.fieldName = QStringLiteral("ARCHIVE_ID");
        d.kind = QStringLiteral("C");
        d.width = 4;
        q.SetInsertData({d});
        QVERIFY(q.OpenQuery());
        QVERIFY(!q.AppendRecord());
        QCOMPARE(sink.texts().value(0), QStringLiteral("Query必须有一个表名"));
    }

    // The series condition is a range the ARCHIVE_ID index serves, not a function of every row.
    void seriesConditionUsesTheIndex()
    {
        TestEnv env;
        QVERIFY(env.ok());
        // Builds the statement that finds the largest DA number in series 200903, with width 10
        // and no condition, and asks SQLite for its plan.
        const QString sql =
            Numbering::maxStatement(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_ID"),
                                    QStringLiteral("DA"), QStringLiteral("200903"), 10, QString());
        QSqlQuery q(Database::db());
        QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + QLatin1Char('\n');
        // The plan must use an index and bound ARCHIVE_ID from below, which is a range search
        // rather than a scan of every row. The plan text is printed if the check fails.
        QVERIFY2(plan.contains(QLatin1String("INDEX")) && plan.contains(QLatin1String("ARCHIVE_ID>")),
                 qPrintable(plan));
    }

    // Record keys come from the one generator and stay ahead of keys already stored.
    void recordKeysStayAheadOfTheTable()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        // Reset first, so nothing left by an earlier test decides the keys.
        KeyGenerator::reset();
        // This stored key sets the floor that every generated key must sort above.
        addArchive(QStringLiteral("A090325101112999"), QStringLiteral("1"));
        TQnQuery q;
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        TInsertData d;
        d.fieldName = QStringLiteral("ARCHIVE_RECORD_ID");
        d.kind = QStringLiteral("T");
        d.prefix = QStringLiteral("A");
        q.SetInsertData({d});
        QVERIFY(q.OpenQuery());
        QSet<QString> keys;
        // Each addition is cancelled, yet five distinct keys are expected: a cancelled key is not
        // handed out again. Each key must also be 16 characters long and sort after the stored
        // one.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(q.AppendRecord());
            const QString key = q.text(QStringLiteral("ARCHIVE_RECORD_ID"));
            QVERIFY2(key > QStringLiteral("A090325101112999"), qPrintable(key));
            QCOMPARE(key.size(), 16);
            keys.insert(key);
            q.CancelRecord();
        }
        QCOMPARE(keys.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
