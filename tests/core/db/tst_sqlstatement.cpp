/*
 * Checks how SqlStatement scans a statement: the single table it reads row for row (singleTable),
 * where its leading SELECT keyword ends (selectEnd), and the text left after a top-level closing
 * ORDER BY is dropped (withoutOrderBy). One TestEnv, created in initTestCase and kept in m_env for
 * all rows, holds five seeded rows. For every row the slot also has SQLite count both the original
 * and the stripped statement and requires equal counts, then checks that the five rows remain.
 */
#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/db/SqlStatement.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Which statements read one table row for row, and what remains of each without its closing ORDER BY. Words
// inside quotes, comments and parentheses must not count: a wrong answer lets the list read rows by an id that
// does not belong to them, or counts other rows than it shows.
class TestSqlStatement : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Wraps the statement as a sub-query of SELECT COUNT(*). The newline before the closing
    // parenthesis ends any trailing line comment, which would otherwise swallow that parenthesis.
    // A statement SQLite cannot run as a sub-query leaves *ok false and gives empty text.
    static QString count(const QString& sql, bool* ok)
    {
        QSqlQuery q(Database::db());
        *ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral("\n)")) && q.next();
        return *ok ? q.value(0).toString() : QString();
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        // The values 'x', ')' and 'a JOIN b ORDER BY c' match literals used in the scan rows, so
        // quoted text in those conditions selects real rows and the compared counts are not all
        // zero.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID, AUTO_ID) VALUES ('a', 'x'), ('b', 'y'), "
                                     "('c', 'x'), ('d', ')'), ('e', 'a JOIN b ORDER BY c')"));
    }

    void scan_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("selectEnd");
        // The expected text keeps the space that stood before ORDER BY.
        QTest::addColumn<QString>("unordered");

        const QString all = QStringLiteral("SELECT * FROM SYS_ID_TABLE");
        QTest::newRow("plain") << all << "SYS_ID_TABLE" << 6 << all;
        QTest::newRow("alias, condition, order")
            << "select a.NAME_ID from SYS_ID_TABLE a where a.AUTO_ID = 'x' order by a.NAME_ID"
            << "SYS_ID_TABLE" << 6 << "select a.NAME_ID from SYS_ID_TABLE a where a.AUTO_ID = 'x' ";
        QTest::newRow("AS alias") << "SELECT * FROM SYS_ID_TABLE AS t ORDER BY NAME_ID"
                                  << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE AS t ";
        QTest::newRow("keywords in a string")
            << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = 'a JOIN b ORDER BY c'"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = 'a JOIN b ORDER BY c'";
        QTest::newRow("pasted injection")
            << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = '' OR '1'='1' ORDER BY NAME_ID"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = '' OR '1'='1' ";
        // Doubled quotes stay inside the string, so the ORDER BY x within it is kept and only the
        // final ORDER BY is removed.
        QTest::newRow("quoted injection")
            << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = ''' OR ''1''=''1 ORDER BY x' ORDER BY NAME_ID"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = ''' OR ''1''=''1 ORDER BY x' ";
        // An unclosed quote turns the rest into string text, so nothing is removed; SQLite refuses
        // this statement, which skips the count comparison.
        QTest::newRow("unterminated string")
            << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = 'x ORDER BY NAME_ID"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE WHERE AUTO_ID = 'x ORDER BY NAME_ID";
        QTest::newRow("nested parentheses")
            << "SELECT * FROM SYS_ID_TABLE WHERE (NAME_ID IN ('a', 'b') OR (AUTO_ID = ')')) ORDER BY NAME_ID"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE WHERE (NAME_ID IN ('a', 'b') OR (AUTO_ID = ')')) ";
        // An ORDER BY inside parentheses belongs to the sub-query and its LIMIT, so the statement
        // has no top-level order to remove.
        QTest::newRow("ordered subquery with limit")
            << "SELECT * FROM SYS_ID_TABLE WHERE NAME_ID IN (SELECT NAME_ID FROM SYS_ID_TABLE ORDER BY AUTO_ID "
               "LIMIT 2)"
            << "SYS_ID_TABLE" << 6
            << "SELECT * FROM SYS_ID_TABLE WHERE NAME_ID IN (SELECT NAME_ID FROM SYS_ID_TABLE ORDER BY AUTO_ID "
               "LIMIT 2)";
        // A sub-query as source, a join, a comma join, grouping, DISTINCT and a compound all give
        // no single table, though a trailing top-level ORDER BY is still removed.
        QTest::newRow("subquery as source") << "SELECT * FROM (SELECT * FROM SYS_ID_TABLE ORDER BY 1) ORDER BY NAME_ID"
                                            << "" << 6 << "SELECT * FROM (SELECT * FROM SYS_ID_TABLE ORDER BY 1) ";
        QTest::newRow("join") << "SELECT a.* FROM SYS_ID_TABLE a JOIN SYS_USER_TABLE b ON a.NAME_ID = b.USE_ID "
                                 "ORDER BY a.NAME_ID"
                              << "" << 6
                              << "SELECT a.* FROM SYS_ID_TABLE a JOIN SYS_USER_TABLE b ON a.NAME_ID = b.USE_ID ";
        QTest::newRow("comma join") << "SELECT a.* FROM SYS_ID_TABLE a, SYS_USER_TABLE b"
                                    << "" << 6 << "SELECT a.* FROM SYS_ID_TABLE a, SYS_USER_TABLE b";
        QTest::newRow("grouping") << "SELECT AUTO_ID, COUNT(*) FROM SYS_ID_TABLE GROUP BY AUTO_ID ORDER BY 2"
                                  << "" << 6 << "SELECT AUTO_ID, COUNT(*) FROM SYS_ID_TABLE GROUP BY AUTO_ID ";
        QTest::newRow("distinct") << "SELECT DISTINCT AUTO_ID FROM SYS_ID_TABLE"
                                  << "" << 6 << "SELECT DISTINCT AUTO_ID FROM SYS_ID_TABLE";
        QTest::newRow("compound")
            << "SELECT NAME_ID FROM SYS_ID_TABLE UNION SELECT USE_ID FROM SYS_USER_TABLE ORDER BY 1"
            << "" << 6 << "SELECT NAME_ID FROM SYS_ID_TABLE UNION SELECT USE_ID FROM SYS_USER_TABLE ";
        // With LIMIT after it, the order decides which rows come back, so it is kept.
        QTest::newRow("order decides the rows")
            << "SELECT * FROM SYS_ID_TABLE ORDER BY NAME_ID LIMIT 2"
            << "SYS_ID_TABLE" << 6 << "SELECT * FROM SYS_ID_TABLE ORDER BY NAME_ID LIMIT 2";
        // The line comment ends at the newline, and the ORDER BY inside it is not counted as an
        // order.
        QTest::newRow("line comment hides an order") << "SELECT * FROM SYS_ID_TABLE -- ORDER BY NAME_ID\nWHERE AUTO_ID "
                                                        "= 'x'"
                                                     << "SYS_ID_TABLE" << 6
                                                     << "SELECT * FROM SYS_ID_TABLE -- ORDER BY NAME_ID\nWHERE AUTO_ID "
                                                        "= 'x'";
        QTest::newRow("block comment hides a quote and a parenthesis")
            << "SELECT /* it's ( */ * FROM SYS_ID_TABLE /* JOIN */ WHERE AUTO_ID = 'x' ORDER BY NAME_ID"
            << "SYS_ID_TABLE" << 6 << "SELECT /* it's ( */ * FROM SYS_ID_TABLE /* JOIN */ WHERE AUTO_ID = 'x' ";
        // A leading comment is skipped when finding SELECT.
        QTest::newRow("leading comment") << "/* list */ SELECT * FROM SYS_ID_TABLE"
                                         << "SYS_ID_TABLE" << 17 << "/* list */ SELECT * FROM SYS_ID_TABLE";
        // Text after a semicolon means no single table, and nothing is cut.
        QTest::newRow("second statement") << "SELECT * FROM SYS_ID_TABLE; DELETE FROM SYS_ID_TABLE"
                                          << "" << 6 << "SELECT * FROM SYS_ID_TABLE; DELETE FROM SYS_ID_TABLE";
        QTest::newRow("quoted table name") << "SELECT * FROM \"SYS_ID_TABLE\""
                                           << "" << 6 << "SELECT * FROM \"SYS_ID_TABLE\"";
        QTest::newRow("not a select") << "DELETE FROM SYS_ID_TABLE"
                                      << "" << 0 << "DELETE FROM SYS_ID_TABLE";
        QTest::newRow("empty") << ""
                               << "" << 0 << "";
    }
    void scan()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(int, selectEnd);
        QFETCH(QString, unordered);
        const SqlStatement statement(sql);
        QCOMPARE(statement.singleTable(), table);
        QCOMPARE(statement.selectEnd(), selectEnd);
        QCOMPARE(statement.withoutOrderBy(), unordered);
        // What SQLite runs, it runs without the order too, counting the same rows; nothing is changed.
        bool ran = false;
        // A statement SQLite refuses, such as the DELETE or the unterminated string, leaves ran
        // false and skips the comparison.
        const QString before = count(sql, &ran);
        if (ran) {
            bool unorderedRan = false;
            // The stripped text must itself run and count the same rows as the original.
            QCOMPARE(count(unordered, &unorderedRan), before);
            QVERIFY(unorderedRan);
        }
        // Five rows after every data row shows that counting a scanned statement deleted nothing.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_ID_TABLE")), QStringLiteral("5"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSqlStatement)
#include "tst_sqlstatement.moc"
