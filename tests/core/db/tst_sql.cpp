/*
 * Checks the Sql helpers that turn values into SQL text: quoting, dates, numbers, display
 * decimals, identifiers, and prefix, month and year conditions. The quoting and condition checks
 * write into a TestEnv database and read back through TestEnv::value, so they observe what SQLite
 * actually stored or matched. The date, number and identifier checks compare the returned text
 * only. Each data function feeds rows through QFETCH to the slot of the same name.
 */
#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/db/Sql.h"

#include <QSqlQuery>
#include <QtTest>

// Hostile values go through the quoting helper and come back out unchanged, matching nothing else.
class TestSql : public QObject
{
    Q_OBJECT

private slots:
    void quoteRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // The rows cover non-ASCII text, an embedded quote, an always-true comparison, a statement
        // break followed by a comment, a backslash before a quote, LIKE wildcards and the empty
        // string.
        QTest::newRow("plain") << QStringLiteral("档案");
        QTest::newRow("quote") << QStringLiteral("O'Brien");
        QTest::newRow("injection") << QStringLiteral("' OR '1'='1");
        QTest::newRow("comment") << QStringLiteral("x'; DROP TABLE SYS_USER_TABLE; --");
        QTest::newRow("backslash") << QStringLiteral("a\\'b");
        QTest::newRow("percent") << QStringLiteral("50%_off");
        QTest::newRow("empty") << QStringLiteral("");
    }
    void quoteRoundTrip()
    {
        QFETCH(QString, value);
        // The environment is built inside the slot, so each data row gets its own, and no
        // statement runs unless env.ok() holds.
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // Storing the quoted value and reading it back proves that quoting neither dropped nor
        // added characters, the empty row included.
        TestEnv::exec(
            QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID, AUTO_ID) VALUES ('k', %1)").arg(Sql::quote(value)));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID='k'")), value);
        // The value used as a condition finds only its own row.
        TestEnv::exec(QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID, AUTO_ID) VALUES ('other', 'x')"));
        // Rows 'k' and 'other' are now both present, so a count of 1 means the quoted value
        // compared equal to its own stored copy only and not to 'x'.
        QCOMPARE(TestEnv::value(
                     QStringLiteral("SELECT COUNT(*) FROM SYS_ID_TABLE WHERE AUTO_ID = %1").arg(Sql::quote(value))),
                 QStringLiteral("1"));
        // The containment check runs only for non-empty values; each must match the stored row and
        // not the 'x' row.
        if (!value.isEmpty())
            QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_ID_TABLE WHERE %1")
                                        .arg(Sql::containsCondition(QStringLiteral("AUTO_ID"), value))),
                     QStringLiteral("1"));
        // The comment row names SYS_USER_TABLE, yet that table still answers with zero rows, so
        // the text stayed data.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), QStringLiteral("0"));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        // quoteDate returns the whole literal, quotes included, or an unquoted NULL, so its result
        // pastes straight into a statement.
        QTest::newRow("iso") << "2009-03-25"
                             << "'2009-03-25'";
        QTest::newRow("slashes") << "2009/3/5"
                                 << "'2009-03-05'";
        QTest::newRow("mdy") << "03/25/2009"
                             << "'2009-03-25'";
        // Two-digit years split between 69 and 70: 69 becomes 2069 and 70 becomes 1970.
        QTest::newRow("two-digit 69") << "69-01-02"
                                      << "'2069-01-02'";
        QTest::newRow("two-digit 70") << "70-01-02"
                                      << "'1970-01-02'";
        QTest::newRow("compact") << "20090325"
                                 << "'2009-03-25'";
        // A time part is dropped; only the day reaches the literal.
        QTest::newRow("with time") << "2009-03-25 10:11:12"
                                   << "'2009-03-25'";
        QTest::newRow("empty is null") << ""
                                       << "NULL";
        // Month 13 and day 45 give NULL rather than a date rolled over into a later month or year.
        QTest::newRow("day 45") << "2009-13-45"
                                << "NULL";
        QTest::newRow("junk") << "abc"
                              << "NULL";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QCOMPARE(Sql::quoteDate(text), sql);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("sql");
        // number() writes no trailing ".0" and no exponent, even for the eleven-digit value.
        QTest::newRow("int") << 42.0 << "42";
        QTest::newRow("decimal") << 1234.5 << "1234.5";
        QTest::newRow("negative") << -0.25 << "-0.25";
        QTest::newRow("large") << 12345678901.0 << "12345678901";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, sql);
        QCOMPARE(Sql::number(value), sql);
    }

    // The list shows numbers with the same text the statements get, only with fewer places.
    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        // The display rounds to the given places and drops trailing zeros, while number() keeps
        // more digits: one third shows eight threes but reaches SQL with ten.
        QTest::newRow("third") << 1.0 / 3 << 8 << "0.33333333"
                               << "0.3333333333";
        // -1e-9 rounds to 0 on display, with no minus sign, yet the statement keeps -0.000000001.
        QTest::newRow("tiny negative") << -1e-9 << 8 << "0"
                                       << "-0.000000001";
        QTest::newRow("rounds up") << 2.999999999 << 8 << "3"
                                   << "2.999999999";
        // Values that are not finite show as empty text and go to SQL as NULL.
        QTest::newRow("infinite") << qInf() << 8 << ""
                                  << "NULL";
        QTest::newRow("not a number") << qQNaN() << 8 << ""
                                      << "NULL";
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QCOMPARE(Sql::decimal(value, places), text);
        QCOMPARE(Sql::number(value), sql);
    }

    void identifiers()
    {
        // The plain column name is accepted. A name with text after a semicolon is rejected, and
        // so is one starting with a digit. identifier() returns empty text for a name containing a
        // space rather than passing it on.
        QVERIFY(Sql::isIdentifier(QStringLiteral("TEXT_FIELD1")));
        QVERIFY(!Sql::isIdentifier(QStringLiteral("TEXT_FIELD1; DROP")));
        QVERIFY(!Sql::isIdentifier(QStringLiteral("1ABC")));
        QVERIFY(Sql::identifier(QStringLiteral("a b")).isEmpty());
    }

    // Prefix and date-range conditions select the right rows and are answered from an index.
    void indexFriendlyConditions()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        // Four of the six ids start with "001", "0011" among them, so the prefix is matched on
        // plain text rather than on three-digit groups, giving the expected count of 4.
        const QStringList types{"001", "001001", "001002", "0011", "002", "002001"};
        for (const QString& t : types)
            TestEnv::exec(
                QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, DATE_FIELD1) "
                               "VALUES (%1, %2, '2009-11-30')")
                    .arg(Sql::quote(QStringLiteral("A") + t), Sql::quote(t)));
        const QString cond = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("001"));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") + cond),
                 QStringLiteral("4"));
        QSqlQuery plan(Database::db());
        // In SQLite's EXPLAIN QUERY PLAN output, column 3 holds the detail text, which names the
        // index when the planner searches one instead of scanning the table.
        QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM QN_ARCHIVE_MASTER_TABLE WHERE ") + cond));
        QVERIFY(plan.next());
        QVERIFY2(plan.value(3).toString().contains(QLatin1String("INDEX")), qPrintable(plan.value(3).toString()));

        // Every row is dated 2009-11-30, the last day of November, so the month range must include
        // its final day to count all six.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") +
                                Sql::monthCondition(QStringLiteral("DATE_FIELD1"), 2009, 11)),
                 QStringLiteral("6"));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") +
                                Sql::monthCondition(QStringLiteral("DATE_FIELD1"), 2009, 12)),
                 QStringLiteral("0"));
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_MASTER_TABLE WHERE ") +
                                Sql::yearCondition(QStringLiteral("DATE_FIELD1"), 2010)),
                 QStringLiteral("0"));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
