/*
 * Runs vuzazo-cli import on workbook and CSV fixtures, with a fresh test environment per test
 * holding the default archive fields and a two-level archive type 001 > 001001. import() closes
 * this process's database around each command and opens it again afterwards, and the counts are
 * then read through TestEnv. Tests compare the exit status, parts of stderr and stdout, and the
 * row counts in the staging table QN_TARCHIVE_MASTER_TABLE and the archive table
 * QN_ARCHIVE_MASTER_TABLE.
 */
#include "TestSupport.h"

#include "core/archive/ArchiveFields.h"
#include "core/db/Database.h"
#include "core/db/Sql.h"

#include <QtTest>

#include <memory>

using CliTest::cli;
using CliTest::Run;

// vuzazo-cli import on workbooks written by spreadsheet programs: exit 0 only when every row went in, the
// refused rows listed on stderr and left in staging.
class TestImportCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    QStringList install() const { return {QStringLiteral("--install-dir"), m_env->installDir()}; }
    // Inserts one archive type with ORDER_ID 1.
    static void type(const QString& key, const QString& name)
    {
        // The parent is the key without its last three characters, for example "001001" gives
        // "001"; a three-character key hangs under "G001".
        const QString parent = key.size() == 3 ? QStringLiteral("G001") : key.left(key.size() - 3);
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, "
                                     "ARCHIVE_TYPE_NAME, ORDER_ID) VALUES (%1, %2, %3, 1)")
                          .arg(Sql::quote(key), Sql::quote(parent), Sql::quote(name)));
    }
    // Runs the command with the database closed (the command holds it alone) and opens it again.
    Run import(const QStringList& args)
    {
        Database::close();
        const Run r = cli(QStringList{QStringLiteral("import")} + args + install());
        // QCOMPARE returns from the function it is in when it fails, which import cannot do since
        // it returns a Run, so the check runs inside a lambda that returns nothing.
        [&] { QCOMPARE(Database::open(m_env->databaseDir()), Database::OpenResult::Ok); }();
        return r;
    }
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        // where is pasted into the SQL as it stands; the default "1=1" counts every row.
        return TestEnv::value(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
            .toInt();
    }

private slots:
    void init()
    {
        // init runs before each test function, so every test starts from a new database holding
        // only the two types added below.
        m_env = std::make_unique<TestEnv>();
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        QVERIFY(ArchiveFields::ensureDefaults());
        type(QStringLiteral("001"), QStringLiteral("文书档案"));
        type(QStringLiteral("001001"), QStringLiteral("永久"));
    }
    void cleanup() { m_env.reset(); }

    void imports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("staged");
        QTest::addColumn<QString>("stderr");
        // Status 1 for the one bad date, yet all 5 rows are counted in staging, the refused one
        // included.
        QTest::newRow("xlsx by captions, one bad date")
            << "import/archives.xlsx"
            << "" << 1 << 5 << "第 5 行 \"档案日期\" 列: \"2009-13-45\"不是日期";
        QTest::newRow("xlsx through a mapping") << "import/other-headings.xlsx"
                                                << "import/mapping.csv" << 0 << 3 << "";
        QTest::newRow("xls through a mapping") << "sheet/lo-basic.xls"
                                               << "import/mapping-lo.csv" << 0 << 5 << "";
        QTest::newRow("csv with one column") << "import/one-column.csv"
                                             << "" << 1 << 2 << "档案记录:不是日期";
        QTest::newRow("csv with a quote never closed")
            << "import/stray-quote.csv"
            << "" << 1 << 2 << "第 3 行的引号没有配对,从这里到文件结尾的内容都读入了一个单元格";
        // Two rows go in, and stderr reports the 3 rows that follow the 100 blank rows.
        QTest::newRow("rows after 100 blank rows") << "import/blank-rows.xlsx"
                                                   << "" << 1 << 2 << "后面还有 3 行资料没有导入";
        // When no heading matches a field caption and no mapping is given, nothing is staged and
        // the message points to --mapping.
        QTest::newRow("no heading is a caption") << "import/other-headings.xlsx"
                                                 << "" << 1 << 0 << "--mapping";
        QTest::newRow("not a spreadsheet") << "import/make-fixtures.sh"
                                           << "" << 1 << 0 << "该文件打开过程发生错误";
    }
    void imports()
    {
        QFETCH(QString, file);
        QFETCH(QString, mapping);
        QFETCH(int, status);
        QFETCH(int, staged);
        QFETCH(QString, stderr);
        QStringList args{testData(file), QStringLiteral("--type"), QStringLiteral("001001")};
        if (!mapping.isEmpty())
            args << QStringLiteral("--mapping") << testData(mapping);
        const Run r = import(args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        QVERIFY2(r.err.contains(stderr), qPrintable(r.err));
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID = '001001'")),
                 staged);
        // The staged-count line is printed only when rows went into staging.
        if (staged > 0)
            QVERIFY2(r.out.contains(QStringLiteral("已导入临时中转库: %1 条").arg(staged)), qPrintable(r.out));
    }

    // --verify moves the rows into the archive table; a refused row stays in staging and is named.
    void verify()
    {
        // A record already holding archive number KJ-02, so the workbook's row with that number is
        // refused as a duplicate.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                     "ARCHIVE_ID, ARCHIVE_NAME) VALUES ('A1', '001001', 'KJ-02', '已有')"));
        Run r = import({testData(QStringLiteral("import/other-headings.xlsx")), QStringLiteral("--type"),
                        QStringLiteral("001001"), QStringLiteral("--mapping"),
                        testData(QStringLiteral("import/mapping.csv")), QStringLiteral("--verify")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.contains(QStringLiteral("已审核进入档案库: 2 条")), qPrintable(r.out));
        QVERIFY2(r.err.contains(QStringLiteral("档案编号:KJ-02  档案名称:工程验收\r\n档案编号重复")),
                 qPrintable(r.err));
        // 1 existing record + 2 verified rows = 3, while the duplicate stays in staging.
        QCOMPARE(count(QStringLiteral("QN_ARCHIVE_MASTER_TABLE")), 3);
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_ID = 'KJ-02'")), 1);

        // With A1 gone, KJ-02 no longer clashes with it, yet the second run still exits with
        // status 1 and verifies only one row.
        TestEnv::exec(QStringLiteral("DELETE FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
        r = import({testData(QStringLiteral("import/other-headings.xlsx")), QStringLiteral("--type"),
                    QStringLiteral("001001"), QStringLiteral("--mapping"),
                    testData(QStringLiteral("import/mapping.csv")), QStringLiteral("--verify")});
        QVERIFY2(r.status == 1, qPrintable(r.err)); // the two verified before are there now
        QVERIFY2(r.out.contains(QStringLiteral("已审核进入档案库: 1 条")), qPrintable(r.out));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stderr");
        QTest::newRow("unknown type") << QStringList{QStringLiteral("--type"), QStringLiteral("009")} << 1
                                      << "没有这个档案类别: 009";
        // No --type is a usage error, status 2.
        QTest::newRow("no type") << QStringList{} << 2 << "用法";
        QTest::newRow("mapping names no field") << QStringList{QStringLiteral("--type"), QStringLiteral("001001"),
                                                               QStringLiteral("--mapping"), QStringLiteral("@bad")}
                                                << 2 << "不是设置的档案字段";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, stderr);
        // "@bad" stands in for a mapping file written here, whose second heading names no field;
        // it is replaced by that file's path before the run.
        if (args.contains(QStringLiteral("@bad"))) {
            const QString bad = m_env->path(QStringLiteral("bad.csv"));
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("编号,没有这个字段\n");
            f.close();
            args.replace(args.indexOf(QStringLiteral("@bad")), bad);
        }
        const Run r = import(QStringList{testData(QStringLiteral("import/archives.xlsx"))} + args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(stderr), qPrintable(r.err));
        // A refusal must stage nothing.
        QCOMPARE(count(QStringLiteral("QN_TARCHIVE_MASTER_TABLE")), 0);
    }
};

QTEST_GUILESS_MAIN(TestImportCli)
#include "tst_importcli.moc"
