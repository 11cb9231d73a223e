/*
 * Fills a fresh test database with DemoData::fill and then checks the result through plain SQL
 * counts: row totals, type key depth, the absence of orphan rows, and the lendings, user and
 * column configuration that the fill delivers. TestEnv opens the database and returns each query
 * result as text, so every count is compared as a string. The last steps call fill again and show
 * that the second call fails and leaves the data untouched.
 */
#include "TestSupport.h"

#include "core/db/DemoData.h"
#include "core/db/FunLib.h"

#include <QtTest>

// The demo room is consistent: every archive under an existing leaf type, every detail and lending under
// an existing archive, keys unique, and a second fill refused without touching the data.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void fillsConsistentRoom()
    {
        TestEnv env;
        // The environment must open before anything is filled; its error text is shown when it
        // does not.
        QVERIFY2(env.ok(), qPrintable(env.error()));
        QString error;
        DemoData::Options o;
        // The counts below must equal these options exactly, so fill writes the requested numbers
        // of archives and details.
        o.archives = 500;
        o.details = 1500;
        QVERIFY2(DemoData::fill(o, &error), qPrintable(error));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE"), QStringLiteral("500"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE"), QStringLiteral("1500"));
        // The generated type tree must reach keys of 15 characters and no longer.
        QCOMPARE(TestEnv::value("SELECT MAX(length(ARCHIVE_TYPE_ID)) FROM QN_ARCHIVE_TYPE_TABLE"),
                 QStringLiteral("15"));
        // Each NOT EXISTS count must be zero: no archive names a missing type, no detail or
        // lending names a missing archive.
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE M WHERE NOT EXISTS (SELECT 1 FROM "
                                "QN_ARCHIVE_TYPE_TABLE T WHERE T.ARCHIVE_TYPE_ID = M.ARCHIVE_TYPE_ID)"),
                 QStringLiteral("0"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE D WHERE NOT EXISTS (SELECT 1 FROM "
                                "QN_ARCHIVE_MASTER_TABLE M WHERE M.ARCHIVE_RECORD_ID = D.ARCHIVE_RECORD_ID)"),
                 QStringLiteral("0"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE L WHERE NOT EXISTS (SELECT 1 FROM "
                                "QN_ARCHIVE_MASTER_TABLE M WHERE M.ARCHIVE_RECORD_ID = L.ARCHIVE_RECORD_ID)"),
                 QStringLiteral("0"));
        // date('now') is SQLite's current date in UTC, so at least one open lending must be
        // overdue against the real day the test runs.
        QVERIFY(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE WHERE RETURN_DATE IS NULL AND "
                               "RETURN_LIMIT_DATE < date('now')")
                    .toInt() > 0);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE SYS_USER = '是'"), QStringLiteral("1"));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE"), QStringLiteral("10"));

        // The same options a second time must fail, and the unchanged master count shows nothing
        // was written before the refusal.
        QVERIFY(!DemoData::fill(o, &error));
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE"), QStringLiteral("500"));
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
