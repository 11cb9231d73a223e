/*
 * Drives TQnQuery in deferred-count mode over 700 rows with widely spaced rowids. When a result
 * has more than 64 rows, OpenQuery returns the first 64, and the count and footer sums arrive
 * later, signalled by countingFinished. Each test builds its own TestEnv, fills it in one
 * transaction, and declares a count footer on ARCHIVE_ID and a sum footer on NUMBER_FIELD1. It
 * then compares the query's count and sums with direct SQL aggregates. The cases cover the direct
 * count budget, joined statements, a new statement replacing a running count, and edits and
 * deletes made while counting.
 */
#include "TestSupport.h"

#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// A list that opens on its first rows and gets its count and footer sums afterwards, in slices between
// events: the count is right whatever happens to the list meanwhile, and a new statement abandons the old
// count.
class TestDeferredCount : public QObject
{
    Q_OBJECT

    static constexpr int Rows = 700;

    // Rows spread over a wide range of row ids, so the count takes several slices.
    static void fill()
    {
        // All 700 inserts go into one transaction, and the commit is checked.
        Transaction tx;
        for (int i = 0; i < Rows; ++i)
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (rowid, ARCHIVE_RECORD_ID, "
                                         "ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1) VALUES "
                                         "(%1, %2, %3, %4, %5, %6)")
                              .arg(1 + i * 97)
                              .arg(Sql::quote(QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'))),
                                   Sql::quote(i % 3 ? QStringLiteral("001") : QStringLiteral("002")),
                                   Sql::quote(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))),
                                   Sql::quote(i % 5 ? QStringLiteral("普通") : QStringLiteral("合同%1").arg(i)),
                                   Sql::number(i)));
        QVERIFY(tx.commit());
    }
    static QString statement(const QString& where, bool joined = false)
    {
        // A statement over more than one table has no row ids to count by.
        const QString from = joined ? QStringLiteral("SELECT * FROM (SELECT A.*, B.ARCHIVE_TYPE_NAME FROM "
                                                     "QN_ARCHIVE_MASTER_TABLE A LEFT JOIN QN_ARCHIVE_TYPE_TABLE B "
                                                     "ON A.ARCHIVE_TYPE_ID = B.ARCHIVE_TYPE_ID)")
                                    : QStringLiteral("SELECT * FROM QN_ARCHIVE_MASTER_TABLE");
        // Ordering by ARCHIVE_ID makes the last row of the result the one Last must reach.
        return from + where + QStringLiteral(" ORDER BY ARCHIVE_ID");
    }
    static void declare(TQnQuery& q)
    {
        TFieldsData id(QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
        // The count footer on ARCHIVE_ID is checked as text, and the sum footer on NUMBER_FIELD1
        // as a value.
        id.footerKind = QStringLiteral("@Count");
        TFieldsData n(QStringLiteral("NUMBER_FIELD1"), QStringLiteral("页数"), FieldKind::Number);
        n.footerKind = QStringLiteral("@Sum");
        q.SetFieldsData({id, n});
    }
    static double expectedSum(const QString& where)
    {
        // TOTAL gives 0.0 rather than NULL when no row matches, so the sum is always a number.
        return LookupNumber(QStringLiteral("SELECT TOTAL(NUMBER_FIELD1) FROM QN_ARCHIVE_MASTER_TABLE") + where);
    }
    static int expectedCount(const QString& where)
    {
        return int(LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE") + where));
    }

private slots:
    void countArrivesAfterTheFirstRows_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("budget");
        QTest::addColumn<bool>("joined");
        // Each filter runs with budgets 0 and 80 and with a plain or joined statement, making
        // sixteen rows in all.
        for (bool joined : {false, true})
            for (int budget : {0, 80}) {
                const QByteArray b = QByteArray(budget ? " at once" : " in slices") + (joined ? ", joined" : "");
                QTest::newRow("all" + b) << QString() << budget << joined;
                QTest::newRow("like" + b) << " WHERE ARCHIVE_NAME LIKE '%合同%'" << budget << joined;
                QTest::newRow("branch" + b) << " WHERE ARCHIVE_TYPE_ID GLOB '001*'" << budget << joined;
                // Ten rows, under the first batch of 64, so no deferred count is awaited.
                QTest::newRow("few rows" + b) << " WHERE ARCHIVE_ID < '000010'" << budget << joined;
            }
    }
    void countArrivesAfterTheFirstRows()
    {
        QFETCH(QString, where);
        QFETCH(int, budget);
        QFETCH(bool, joined);
        TestEnv env;
        QVERIFY(env.ok());
        fill();
        TQnQuery q;
        // The model tester checks every model signal emitted while rows and counts arrive.
        QAbstractItemModelTester tester(&q, QAbstractItemModelTester::FailureReportingMode::QtTest);
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        q.setDeferredCount(true);
        q.setDirectCountBudget(budget);
        declare(q);
        q.setSql(statement(where, joined));
        QSignalSpy finished(&q, &TQnQuery::countingFinished);
        QVERIFY(q.OpenQuery());
        const int total = expectedCount(where);
        // Only a result larger than the first batch of 64 is still counting after OpenQuery;
        // smaller ones must already be complete.
        if (total > 64) {
            // The first rows at once; count and sums later.
            QCOMPARE(q.recordCount(), 64);
            QVERIFY(q.isCounting());
            // Both footers stay empty until the count has finished.
            QVERIFY(q.footerText(QStringLiteral("ARCHIVE_ID")).isEmpty());
            QVERIFY(q.footerText(QStringLiteral("NUMBER_FIELD1")).isEmpty());
            // While counting, the query does not yet know that it has reached its last row.
            QVERIFY(!q.isLast());
            QVERIFY(finished.wait(5000));
        }
        QVERIFY(!q.isCounting());
        QCOMPARE(q.recordCount(), total);
        QCOMPARE(q.rowCount(), total);
        QCOMPARE(q.footerText(QStringLiteral("ARCHIVE_ID")), QString::number(total));
        QCOMPARE(q.footerValue(QStringLiteral("NUMBER_FIELD1")).toDouble(), expectedSum(where));
        // The last row is the last of the result.
        q.Last();
        QCOMPARE(q.currentRow(), total - 1);
    }

    // A new statement while counting: the old count never lands on the new list.
    void newStatementAbandonsTheCount()
    {
        TestEnv env;
        QVERIFY(env.ok());
        fill();
        TQnQuery q;
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        q.setDeferredCount(true);
        q.setDirectCountBudget(0);
        declare(q);
        q.setSql(statement(QString()));
        QVERIFY(q.OpenQuery());
        QVERIFY(q.isCounting());
        const QString where = QStringLiteral(" WHERE ARCHIVE_TYPE_ID = '002'");
        // A second statement is opened while the first count is still running.
        q.setSql(statement(where));
        QVERIFY(q.OpenQuery());
        QSignalSpy finished(&q, &TQnQuery::countingFinished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(q.recordCount(), expectedCount(where));
        QTest::qWait(50); // any slice of the old count would have run by now
        QCOMPARE(q.recordCount(), expectedCount(where));
    }

    // Rows saved and deleted while the count runs are counted once.
    void changesWhileCounting()
    {
        TestEnv env;
        QVERIFY(env.ok());
        fill();
        RecordingSink sink;
        TQnQuery q;
        QAbstractItemModelTester tester(&q, QAbstractItemModelTester::FailureReportingMode::QtTest);
        q.setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
        // The key column identifies the row that SaveRecord and DeleteRecord act on.
        q.setKeyColumns({QStringLiteral("ARCHIVE_RECORD_ID")});
        q.setDeferredCount(true);
        q.setDirectCountBudget(0);
        declare(q);
        q.setSql(statement(QString()));
        QVERIFY(q.OpenQuery());
        QVERIFY(q.isCounting());
        // Row 0 gets a new number; the expected sum is read afterwards, so it includes the change.
        QVERIFY(q.EditRecord());
        QVERIFY(q.setValue(QStringLiteral("NUMBER_FIELD1"), 10000));
        QVERIFY(q.SaveRecord());
        q.setCurrentRow(1);
        sink.queueAnswer(true);
        QVERIFY(q.DeleteRecord());
        QSignalSpy finished(&q, &TQnQuery::countingFinished);
        // The count may have ended during the edits, so the test waits only if it is still
        // running.
        if (q.isCounting())
            QVERIFY(finished.wait(5000));
        // One row fewer than filled: the deleted row is gone, and the saved row is not counted
        // twice.
        QCOMPARE(q.recordCount(), Rows - 1);
        QCOMPARE(q.footerValue(QStringLiteral("NUMBER_FIELD1")).toDouble(), expectedSum(QString()));
    }
};

QTEST_MAIN(TestDeferredCount)
#include "tst_deferredcount.moc"
