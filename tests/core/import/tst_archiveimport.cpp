/*
 * Exercises the staging import of workbooks and CSV files into the staging archive table, and the
 * verification that moves staged rows into the archive master table, each test on a fresh TestEnv.
 * init resets KeyGenerator, builds the environment, ensures the default archive fields and seeds a
 * small type tree, and cleanup releases the environment again. The helpers write existing and
 * staged archives with plain SQL, count rows, and run SheetImport through a SheetReader with a
 * caption-matched mapping and a staging Target bound to one type. Each test then checks counts,
 * stored values, report lines or the verification result.
 */
#include "TestSupport.h"

#include "core/archive/ArchiveFields.h"
#include "core/db/Database.h"
#include "core/db/KeyGenerator.h"
#include "core/db/Sql.h"
#include "core/import/ImportMapping.h"
#include "core/import/SheetImport.h"
#include "core/import/StagingVerify.h"
#include "core/sheet/SheetReader.h"

#include <QFile>
#include <QtTest>

#include <memory>

// Staging import from real workbooks and verification of staged archives into the archive table, on a real
// installation.
class TestArchiveImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Inserts an archive type whose parent is the key without its last three characters, or G001
    // for a three-character first-level key, and whose ORDER_ID is those last three digits; for
    // example, "001002" gets parent "001" and order 2.
    static void type(const QString& key, const QString& name)
    {
        const QString parent = key.size() == 3 ? QStringLiteral("G001") : key.left(key.size() - 3);
        // The first arg call fills %1 to %3 with the quoted strings, which leaves %4 for the
        // integer order in the second call.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, "
                                     "ARCHIVE_TYPE_NAME, ORDER_ID) VALUES (%1, %2, %3, %4)")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name))
                          .arg(key.right(3).toInt()));
    }
    // Writes an archive straight into the master table under the name '已有'; an empty level stores
    // SQL NULL in TEXT_FIELD1 rather than an empty string.
    static void archive(const QString& key, const QString& typeKey, const QString& number, const QString& level = {})
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1) VALUES (%1, %2, %3, '已有', %4)")
                          .arg(Sql::quote(key), Sql::quote(typeKey), Sql::quote(number),
                               level.isEmpty() ? QStringLiteral("NULL") : Sql::quote(level)));
    }
    // Same as archive but into the staging table and named '待审', so verifyScopes can tell the
    // moved staged row from the existing one by its name.
    static void staged(const QString& key, const QString& typeKey, const QString& number, const QString& level = {})
    {
        TestEnv::exec(QStringLiteral("INSERT INTO QN_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1) VALUES (%1, %2, %3, '待审', %4)")
                          .arg(Sql::quote(key), Sql::quote(typeKey), Sql::quote(number),
                               level.isEmpty() ? QStringLiteral("NULL") : Sql::quote(level)));
    }
    // The condition is pasted into the SQL as it stands; the default 1=1 counts every row.
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            .toInt();
    }
    // Reads the archive field definitions; on failure the error text is dropped and
    // default-constructed Fields come back, so a read failure shows only as later mismatches.
    static ArchiveFields::Fields fields()
    {
        QString error;
        const auto f = ArchiveFields::read(&error);
        return f.value_or(ArchiveFields::Fields());
    }
    // Every row gets a B-prefixed key and the given type. The clear condition matches only the
    // first three characters of the type key, so importing into 001001 clears staged rows of
    // 001002 but not of 002. Rows without a number are numbered within the year 2026, and the
    // label and refusal text feed the report lines.
    static SheetImport::Target stagingTarget(const QString& typeKey)
    {
        SheetImport::Target t;
        t.table = StagingVerify::StagingTable;
        t.keyColumn = QStringLiteral("ARCHIVE_RECORD_ID");
        t.keyPrefix = QStringLiteral("B");
        t.fixed = {{QStringLiteral("ARCHIVE_TYPE_ID"), typeKey}};
        t.clearCondition = Sql::prefixCondition(QStringLiteral("ARCHIVE_TYPE_ID"), typeKey.left(3));
        t.numberColumn = QStringLiteral("ARCHIVE_ID");
        t.numberYear = QStringLiteral("2026");
        t.rowLabel = QStringLiteral("档案记录:");
        t.rowRefused = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
        return t;
    }
    // If the file cannot be opened, the reader's error is copied out and nothing is imported;
    // otherwise columns are mapped by matching the sheet headings against the field captions.
    static bool import(const QString& file, const QString& typeKey, SheetImport::Result* r, QString* error,
                       const SheetImport::Progress& progress = {})
    {
        SheetReader reader;
        if (!reader.open(file)) {
            *error = reader.errorString();
            return false;
        }
        return SheetImport::run(reader, ImportMapping::byCaptions(fields(), reader.headings()), stagingTarget(typeKey),
                                progress, r, error);
    }

private slots:
    void init()
    {
        // The reset runs before the environment is built, so key generation starts over for every
        // test.
        KeyGenerator::reset();
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        QVERIFY(ArchiveFields::ensureDefaults());
        // Seeds the first-level types 001 and 002 and two children under 001, which the tests use
        // for the scopes same type, same first level and other first level.
        type(QStringLiteral("001"), QStringLiteral("文书档案"));
        type(QStringLiteral("001001"), QStringLiteral("永久"));
        type(QStringLiteral("001002"), QStringLiteral("长期"));
        type(QStringLiteral("002"), QStringLiteral("科技档案"));
    }
    void cleanup() { m_env.reset(); }

    // Cells that do not fit their column are reported with row and heading and left empty; the row stays.
    void importReportsCellsAndKeepsRows()
    {
        SheetImport::Result r;
        QString error;
        QVERIFY2(import(testData(QStringLiteral("import/archives.xlsx")), QStringLiteral("001001"), &r, &error),
                 qPrintable(error));
        // archives.xlsx gives five imported rows and one problem: the date cell on sheet row 5,
        // with the row named by its label cell "干部任免".
        QCOMPARE(r.imported, 5);
        QCOMPARE(r.problemCount, 1);
        QCOMPARE(r.problems.first().sheetRow, 5);
        QCOMPARE(r.problems.first().heading, QStringLiteral("档案日期"));
        QCOMPARE(r.problems.first().label, QStringLiteral("干部任免"));
        // The bad date leaves DATE_FIELD1 NULL while the rest of that row, here its note, is still
        // stored.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM QN_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = "
                                               "'WS-003' AND DATE_FIELD1 IS NULL AND TEXT_NOTE = '日期写错了'")),
                 QStringLiteral("1"));
        // A date with a time keeps its day; a row without a number gets the next number of the year.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT DATE_FIELD1 FROM QN_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = "
                                               "'WS-005'")),
                 QStringLiteral("2012-02-29"));
        // The first unnumbered row of year 2026 gets 2026000001, the year followed by a counter
        // padded to six digits.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_ID FROM QN_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = "
                                               "'没有编号的档案'")),
                 QStringLiteral("2026000001"));
        // WS-001's number column reads back as an empty QString.
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT NUMBER_FIELD1 FROM QN_TARCHIVE_MASTER_TABLE WHERE "
                                               "ARCHIVE_ID = 'WS-001'")),
                 QString());
        // The first report line is the row label plus the row's name, CRLF, then the sheet row and
        // heading; the next line is a rule of 50 dashes.
        const QStringList lines = SheetImport::reportLines(r, stagingTarget(QStringLiteral("001001")));
        QVERIFY(lines.first().startsWith(QStringLiteral("档案记录:干部任免\r\n第 5 行 \"档案日期\" 列")));
        QCOMPARE(lines.at(1), QString(50, QLatin1Char('-')));
    }

    // 99 blank rows are read over; the 100th consecutive one stops, and the rows after it are counted.
    void blankRowsStopReading()
    {
        SheetImport::Result r;
        QString error;
        QVERIFY2(import(testData(QStringLiteral("import/blank-rows.xlsx")), QStringLiteral("002"), &r, &error),
                 qPrintable(error));
        // Two rows come before the blank run; blankStop is set and the three rows after the run
        // are counted as unread and named in the report.
        QCOMPARE(r.imported, 2);
        QVERIFY(r.blankStop);
        QCOMPARE(r.unread, 3);
        QVERIFY(SheetImport::reportLines(r, stagingTarget(QStringLiteral("002")))
                    .join(QString())
                    .contains(QStringLiteral("后面还有 3 行资料没有导入")));
    }

    // A one-column sheet names its rows by their only cell.
    void oneColumnReport()
    {
        SheetImport::Result r;
        QString error;
        QVERIFY2(import(testData(QStringLiteral("import/one-column.csv")), QStringLiteral("002"), &r, &error),
                 qPrintable(error));
        // With a single column, the problem's label is the offending cell itself.
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.problems.size(), 1);
        QCOMPARE(r.problems.first().label, QStringLiteral("不是日期"));
    }

    // A new import clears the staged rows of its first-level type only; a stopped import changes nothing.
    void clearsFirstLevelOnly()
    {
        // B1 shares first level 001 with the import type 001001, while B2 sits under 002.
        staged(QStringLiteral("B1"), QStringLiteral("001002"), QStringLiteral("X1"));
        staged(QStringLiteral("B2"), QStringLiteral("002"), QStringLiteral("X2"));
        SheetImport::Result r;
        QString error;
        // The progress callback refuses at once, so the import stops; both staged rows are still
        // there afterwards.
        QVERIFY(import(testData(QStringLiteral("import/blank-rows.xlsx")), QStringLiteral("001001"), &r, &error,
                       [](qint64, qint64) { return false; }));
        QVERIFY(r.stopped);
        QCOMPARE(count(StagingVerify::StagingTable), 2);
        // A full import clears only B1 (cleared is 1) and adds the five rows of archives.xlsx
        // under 001001.
        QVERIFY(import(testData(QStringLiteral("import/archives.xlsx")), QStringLiteral("001001"), &r, &error));
        QCOMPARE(r.cleared, 1);
        QCOMPARE(count(StagingVerify::StagingTable, QStringLiteral("ARCHIVE_RECORD_ID IN ('B1','B2')")), 1);
        QCOMPARE(count(StagingVerify::StagingTable, QStringLiteral("ARCHIVE_TYPE_ID = '001001'")), 5);
    }

    // Thousands of rows within one second still get distinct keys, also across two imports.
    void keysNeverRepeat()
    {
        // 2500 data rows under number and name headings, imported twice into types with different
        // first levels, so the second import does not clear the first and all 5000 keys must
        // differ.
        const QString file = m_env->path(QStringLiteral("many.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("档案编号,档案名称\n");
        for (int i = 0; i < 2500; ++i)
            f.write(QStringLiteral("N%1,名称%1\n").arg(i).toUtf8());
        f.close();
        SheetImport::Result r;
        QString error;
        QVERIFY(import(file, QStringLiteral("001001"), &r, &error));
        QVERIFY(import(file, QStringLiteral("002"), &r, &error));
        QCOMPARE(count(StagingVerify::StagingTable), 5000);
        QCOMPARE(TestEnv::value(QStringLiteral("SELECT COUNT(DISTINCT ARCHIVE_RECORD_ID) FROM "
                                               "QN_TARCHIVE_MASTER_TABLE")),
                 QStringLiteral("5000"));
    }

    // Duplicate checks and their scope come from each staged row's own type.
    void verifyScopes_data()
    {
        // mode is the numbering mode and automatic asks for a new number in place of a refusal.
        // One existing archive and one staged row share the number A-1. The rows show mode 0
        // checking the whole table, 1 the same first level, 2 the same type, and 3 never checking,
        // while type 009, which init does not seed, is refused.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("existingType");
        QTest::addColumn<QString>("stagedType");
        QTest::addColumn<int>("verified");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("newNumber");
        QTest::newRow("whole table") << 0 << false << "002"
                                     << "001001" << 0 << "档案编号重复"
                                     << "";
        QTest::newRow("other first level") << 1 << false << "002"
                                           << "001001" << 1 << ""
                                           << "A-1";
        QTest::newRow("same first level") << 1 << false << "001002"
                                          << "001001" << 0 << "档案编号重复"
                                          << "";
        QTest::newRow("other type") << 2 << false << "001002"
                                    << "001001" << 1 << ""
                                    << "A-1";
        QTest::newRow("same type") << 2 << false << "001001"
                                   << "001001" << 0 << "档案编号重复"
                                   << "";
        QTest::newRow("never compared") << 3 << false << "001001"
                                        << "001001" << 1 << ""
                                        << "A-1";
        // With automatic numbers, the clash in mode 0 draws 2026000001 and the row goes in.
        QTest::newRow("drawn again") << 0 << true << "002"
                                     << "001001" << 1 << ""
                                     << "2026000001";
        QTest::newRow("unknown type") << 0 << false << "002"
                                      << "009" << 0 << "错误的档案类别"
                                      << "";
    }
    void verifyScopes()
    {
        QFETCH(int, mode);
        QFETCH(bool, automatic);
        QFETCH(QString, existingType);
        QFETCH(QString, stagedType);
        QFETCH(int, verified);
        QFETCH(QString, refusal);
        QFETCH(QString, newNumber);
        archive(QStringLiteral("A1"), existingType, QStringLiteral("A-1"));
        staged(QStringLiteral("B1"), stagedType, QStringLiteral("A-1"));
        StagingVerify::Options o;
        o.fields = fields();
        o.numberingMode = mode;
        o.automaticNumbers = automatic;
        o.year = QStringLiteral("2026");
        StagingVerify::Result r;
        QString error;
        // Verifies only B1, with no progress callback.
        QVERIFY2(StagingVerify::run({QStringLiteral("B1")}, o, {}, &r, &error), qPrintable(error));
        QCOMPARE(r.verified, verified);
        // A verified row leaves staging and joins the existing archive in the master table; a
        // refused one stays staged.
        QCOMPARE(count(StagingVerify::StagingTable), 1 - verified);
        QCOMPARE(count(ArchiveFields::MasterTable), 1 + verified);
        if (verified) {
            QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_ID FROM QN_ARCHIVE_MASTER_TABLE WHERE "
                                                   "ARCHIVE_RECORD_ID = 'B1'")),
                     newNumber);
            QCOMPARE(TestEnv::value(QStringLiteral("SELECT ARCHIVE_NAME FROM QN_ARCHIVE_MASTER_TABLE WHERE "
                                                   "ARCHIVE_RECORD_ID = 'B1'")),
                     QStringLiteral("待审"));
        } else {
            // A refused row leaves exactly one message, the refusal reason.
            QCOMPARE(r.messages(), QStringList{refusal});
        }
    }

    // Two staged archives with the same number: in mode 0 the second meets the first, in mode 3 both go in.
    void duplicatesWithinTheBatch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("verified");
        QTest::newRow("mode 0") << 0 << 1;
        QTest::newRow("mode 3") << 3 << 2;
    }
    void duplicatesWithinTheBatch()
    {
        QFETCH(int, mode);
        QFETCH(int, verified);
        // Two staged rows with the same number and no existing archive, so any clash can only be
        // within the batch.
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("SAME"));
        staged(QStringLiteral("B2"), QStringLiteral("001001"), QStringLiteral("SAME"));
        StagingVerify::Options o;
        o.fields = fields();
        o.numberingMode = mode;
        StagingVerify::Result r;
        QString error;
        QStringList keys;
        // An empty condition lists the keys of every staged row.
        QVERIFY(StagingVerify::stagedKeys(QString(), &keys, &error));
        QVERIFY(StagingVerify::run(keys, o, {}, &r, &error));
        QCOMPARE(r.verified, verified);
        // Whatever the mode, each row ends in exactly one of the two tables.
        QCOMPARE(count(StagingVerify::StagingTable) + count(ArchiveFields::MasterTable), 2);
    }

    // An ask-on-duplicate column asks; "no" keeps the row in staging.
    void askOnDuplicate_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void askOnDuplicate()
    {
        QFETCH(bool, answer);
        // FIELD_ITERATION 1 on TEXT_FIELD1 makes that column ask on duplicates. Both rows share
        // the level 秘密 but have different numbers, so only the level repeats.
        TestEnv::exec(QStringLiteral("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 1 WHERE FIELD_NAME = "
                                     "'TEXT_FIELD1'"));
        archive(QStringLiteral("A1"), QStringLiteral("001001"), QStringLiteral("A-1"), QStringLiteral("秘密"));
        staged(QStringLiteral("B1"), QStringLiteral("001001"), QStringLiteral("A-2"), QStringLiteral("秘密"));
        StagingVerify::Options o;
        o.fields = fields();
        QStringList asked;
        // Records each question and answers with the data row's value.
        o.ask = [&](const QString& q) {
            asked << q;
            return answer;
        };
        StagingVerify::Result r;
        QString error;
        QVERIFY(StagingVerify::run({QStringLiteral("B1")}, o, {}, &r, &error));
        // The question is asked exactly once and is built from the column's caption.
        QCOMPARE(asked, QStringList{QStringLiteral("保密等级重复,是否保存")});
        QCOMPARE(r.verified, answer ? 1 : 0);
        QCOMPARE(count(StagingVerify::StagingTable), answer ? 0 : 1);
    }

    // Stopping keeps what the finished chunks did; every row is in exactly one of the two tables.
    void stopKeepsEveryRowOnce()
    {
        // Seven staged rows with distinct numbers, so nothing is refused and only stopping limits
        // the result.
        for (int i = 0; i < 7; ++i)
            staged(QStringLiteral("B%1").arg(i), QStringLiteral("001001"), QStringLiteral("N%1").arg(i));
        StagingVerify::Options o;
        o.fields = fields();
        o.chunk = 2;
        StagingVerify::Result r;
        QString error;
        QStringList keys;
        QVERIFY(StagingVerify::stagedKeys(QString(), &keys, &error));
        // The callback stops the run once done reaches 3; three rows end in the master table and
        // four stay staged, seven in all.
        QVERIFY(StagingVerify::run(
            keys, o, [](qint64 done) { return done < 3; }, &r, &error));
        QVERIFY(r.stopped);
        QCOMPARE(r.verified, 3);
        QCOMPARE(count(ArchiveFields::MasterTable), 3);
        QCOMPARE(count(StagingVerify::StagingTable), 4);
    }

    // The mapping is replaced whole; rows naming no known column are left out when it is read.
    void mappingReplacedWhole()
    {
        QString error;
        // The first write stores two pairs and the second stores one, and only the second may be
        // read back.
        QVERIFY(ImportMapping::write(ImportMapping::ArchiveTable,
                                     {{QStringLiteral("ARCHIVE_ID"), QStringLiteral("编号")},
                                      {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("题名")}},
                                     &error));
        QVERIFY(ImportMapping::write(ImportMapping::ArchiveTable,
                                     {{QStringLiteral("ARCHIVE_NAME"), QStringLiteral("名称")}}, &error));
        // Adds a row whose column is not among the known names passed to read, so read must leave
        // it out.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_INTO_ARCHIVE_FIELD_TABLE VALUES ('X; DROP TABLE Y', 'a', 5)"));
        const auto pairs = ImportMapping::read(ImportMapping::ArchiveTable, {QStringLiteral("ARCHIVE_NAME")});
        QVERIFY(pairs);
        QCOMPARE(pairs->size(), 1);
        QCOMPARE(pairs->first().heading, QStringLiteral("名称"));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestArchiveImport)
#include "tst_archiveimport.moc"
