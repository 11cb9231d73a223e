/*
 * Tests SheetExport end to end. Rows from an SQL query are wrapped in SqlQueryRows and passed to
 * exportToXlsx. The workbook is then read back with SheetReader in grid mode to check its layout,
 * its cell kinds, its refusals and how it replaces an earlier file. Database tests first build a
 * TestEnv and check it, and a RecordingSink collects messages so that a successful export can be
 * shown to send none. The command-line tool is also run as a child process for its sheet and
 * export commands, and its exit codes and standard error are checked.
 */
#include "TestSupport.h"

#include "core/db/Database.h"
#include "core/sheet/SheetExport.h"
#include "core/sheet/SheetReader.h"

#include "core/common/MessageSink.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using Grid = QList<QStringList>;
// Registers these list types so they can serve as Qt Test data columns.
Q_DECLARE_METATYPE(Grid)
Q_DECLARE_METATYPE(TExcelFieldArray)

namespace {

// Three records with a nine-digit number, a ten-character decimal, an eleven-digit number and a code with
// leading zeros.
const QString Records =
    QStringLiteral("WITH t(ID, NAME, AMOUNT, CODE) AS (VALUES ('123456789', '档案甲', '1234567.89', '007'), "
                   "('12345678901', '档案乙', '12.5', '42'), ('1', '  档案丙  ', NULL, '12345678')) SELECT * FROM t");

// Each entry names a field of the query, has an empty middle value, and gives the caption written
// as that column's heading.
const TExcelFieldArray Columns = {
    {"ID", "", "编号"}, {"NAME", "", "名称"}, {"AMOUNT", "", "金额"}, {"CODE", "", "代码"}};

// The workbook as rows of text from its first row, with each cell's kind where asked.
Grid readGrid(const QString& path, QList<QList<SheetReader::CellInfo>>* kinds = nullptr)
{
    SheetReader reader;
    // A failed open comes back as a one-cell grid that holds the message, so a failing QCOMPARE
    // prints the reason.
    if (!reader.openGrid(path))
        return {{reader.errorString()}};
    Grid grid;
    QStringList cells;
    QList<SheetReader::CellInfo> info;
    while (reader.readRow(&cells, &info)) {
        // Trailing empty cells are dropped, so expected rows list cells only up to their last
        // non-empty one.
        while (!cells.isEmpty() && cells.constLast().isEmpty())
            cells.removeLast();
        grid.append(cells);
        if (kinds)
            kinds->append(info);
    }
    return grid;
}

// Returns false with error untouched when the query itself fails. Otherwise exportToXlsx decides
// and fills error when it refuses. Forward-only means the rows are walked once, front to back.
bool exportRecords(const QString& path, bool id, const TExcelFieldArray& columns, const TExcelFieldArray& headings,
                   const TExcelFieldArray& closings, const QString& sql = Records, const QString& name = "档案",
                   QString* error = nullptr)
{
    QSqlQuery q(Database::db());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return false;
    SqlQueryRows rows(&q);
    return SheetExport::exportToXlsx(path, name, id, &rows, columns, headings, closings, error);
}

} // namespace

class TestSheetExport : public QObject
{
    Q_OBJECT

private slots:
    // Digit strings of nine and eleven characters must be stored as text, while eight digits and a
    // decimal with a point stay numbers. The six-character Chinese value needs the text format and
    // the four-character one does not, and a dashed date needs it too.
    void textRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("text");
        QTest::newRow("nine digits") << "123456789" << true;
        QTest::newRow("ten characters with a point") << "1234567.89" << false;
        QTest::newRow("eleven digits") << "12345678901" << true;
        QTest::newRow("eight digits") << "12345678" << false;
        QTest::newRow("five Chinese characters") << "档案资料管理" << true;
        QTest::newRow("four Chinese characters") << "档案资料" << false;
        QTest::newRow("date") << "2009-03-25" << true;
    }
    void textRule()
    {
        QFETCH(QString, value);
        QFETCH(bool, text);
        QCOMPARE(SheetExport::needsTextFormat(value), text);
    }

    // The expected grids as read back: the padded name comes out trimmed and the NULL amount
    // empty. With id set, a 序号 column numbered from 1 comes first. A heading with a caption puts
    // the caption in the top row and its value in the row below, above the column titles. A
    // heading without a caption puts its value beside the captions.
    void layout_data()
    {
        QTest::addColumn<bool>("id");
        QTest::addColumn<TExcelFieldArray>("headings");
        QTest::addColumn<TExcelFieldArray>("closings");
        QTest::addColumn<Grid>("grid");
        const Grid body = {{"123456789", "档案甲", "1234567.89", "007"},
                           {"12345678901", "档案乙", "12.5", "42"},
                           {"1", "档案丙", "", "12345678"}};
        Grid plain = {{"编号", "名称", "金额", "代码"}};
        plain += body;
        QTest::newRow("headings in row 1") << false << TExcelFieldArray() << TExcelFieldArray() << plain;

        Grid numbered = {{"序号", "编号", "名称", "金额", "代码"}};
        for (int i = 0; i < body.size(); ++i)
            numbered.append(QStringList{QString::number(i + 1)} + body.at(i));
        QTest::newRow("row numbers") << true << TExcelFieldArray() << TExcelFieldArray() << numbered;

        Grid titled = {{"单位"}, {"档案室"}, {"编号", "名称", "金额", "代码"}};
        titled += body;
        QTest::newRow("heading with a caption")
            << false << TExcelFieldArray{{"档案室", "", "单位"}} << TExcelFieldArray() << titled;

        Grid mixed = {{"单位", "2009年"}, {"档案室"}, {"编号", "名称", "金额", "代码"}};
        mixed += body;
        QTest::newRow("a later heading without a caption keeps the captioned one")
            << false << TExcelFieldArray{{"档案室", "", "单位"}, {"2009年", "", ""}} << TExcelFieldArray() << mixed;

        // Closings start in column 2, one column each, in order. A value without a caption sits in
        // the first closing row. A value with a caption puts the caption there and the value below
        // it. An empty value leaves its column blank, caption and all.
        Grid closed = plain;
        closed.append({"", "合计", "", "制表人"});
        closed.append({"", "", "", "张三"});
        QTest::newRow("closings from column 2")
            << false << TExcelFieldArray()
            << TExcelFieldArray{{"合计", "", ""}, {"", "", "ignored"}, {"张三", "", "制表人"}} << closed;
    }
    void layout()
    {
        QFETCH(bool, id);
        QFETCH(TExcelFieldArray, headings);
        QFETCH(TExcelFieldArray, closings);
        QFETCH(Grid, grid);
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        RecordingSink sink;
        const QString path = env.path("export.xlsx");
        QVERIFY(exportRecords(path, id, Columns, headings, closings));
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(readGrid(path), grid);
    }

    // Long digit strings land as text, short plain numbers as numbers, codes keep their zeros.
    void cellTypes()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        const QString path = env.path("types.xlsx");
        // With row numbers on, data columns shift right by one: column 1 is ID, 3 is AMOUNT and 4
        // is CODE, and row 0 holds the headings.
        QVERIFY(exportRecords(path, true, Columns, {}, {}));
        QList<QList<SheetReader::CellInfo>> kinds;
        const Grid grid = readGrid(path, &kinds);
        using Kind = SheetReader::CellKind;
        QCOMPARE(kinds[1][0].kind, Kind::Number); // row number 1
        QCOMPARE(kinds[1][1].kind, Kind::Text);   // nine digits
        // Cells made text by the length rule also carry the text number format, unlike the plain
        // decimal.
        QVERIFY(kinds[1][1].textFormat);
        QCOMPARE(kinds[1][3].kind, Kind::Number); // ten characters with a point
        QVERIFY(!kinds[1][3].textFormat);
        // Leading zeros keep 007 text, while 42 and the eight-digit code become numbers.
        QCOMPARE(kinds[1][4].kind, Kind::Text); // "007"
        QCOMPARE(grid[1][4], QStringLiteral("007"));
        QCOMPARE(kinds[2][1].kind, Kind::Text); // eleven digits
        QVERIFY(kinds[2][1].textFormat);
        QCOMPARE(kinds[2][4].kind, Kind::Number); // "42"
        QCOMPARE(kinds[3][4].kind, Kind::Number); // eight digits
        QCOMPARE(kinds[0][0].kind, Kind::Text);   // 序号
    }

    // Each refusal must give this exact message: a query with no rows, a blank report name, a
    // field the rows lack, and no row source at all.
    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("name");
        QTest::addColumn<TExcelFieldArray>("columns");
        QTest::addColumn<QString>("message");
        QTest::newRow("no rows") << "SELECT * FROM SYS_USER_TABLE"
                                 << "档案" << TExcelFieldArray{{"USE_ID", "", "编号"}} << "没有数据";
        QTest::newRow("blank name") << Records << "  " << Columns << "没有报表名称";
        QTest::newRow("field the rows lack")
            << Records << "档案" << TExcelFieldArray{{"NOPE", "", "无"}} << "Excel打开过程发生错误";
        QTest::newRow("no data set") << ""
                                     << "档案" << Columns << "没有数据源";
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, name);
        QFETCH(TExcelFieldArray, columns);
        QFETCH(QString, message);
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        const QString path = env.path("refused.xlsx");
        QString error;
        // An empty sql makes the test call exportToXlsx directly with null rows.
        if (sql.isEmpty())
            QVERIFY(!SheetExport::exportToXlsx(path, name, false, nullptr, columns, {}, {}, &error));
        else
            QVERIFY(!exportRecords(path, false, columns, {}, {}, sql, name, &error));
        QCOMPARE(error, message);
        QVERIFY(sink.texts().isEmpty()); // the screen shows it
        // After a refusal, neither the target nor any visible or hidden partial workbook may
        // exist.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(env.path("")).entryList({"*.xlsx*", ".*.xlsx.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A new export replaces the old file whole; nothing temporary stays behind.
    void replacesFile()
    {
        TestEnv env;
        QVERIFY(env.ok());
        RecordingSink sink;
        const QString path = env.path("again.xlsx");
        QVERIFY(exportRecords(path, false, Columns, {}, {}));
        // The second export has only one column, so a first row holding just its heading shows the
        // file was rewritten, not merged.
        QVERIFY(exportRecords(path, false, {{"NAME", "", "只有名称"}}, {}, {}));
        QCOMPARE(readGrid(path).first(), QStringList{"只有名称"});
        // No visible or hidden file starting with .again may remain beside the result.
        QCOMPARE(QDir(env.path("")).entryList({".again*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void singleSelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("select") << "SELECT * FROM SYS_USER_TABLE" << true;
        QTest::newRow("trailing semicolon and comment") << "select 1; -- done" << true;
        QTest::newRow("leading comment") << "/* list */ SELECT 1" << true;
        QTest::newRow("with") << "WITH x(a) AS (SELECT 1) SELECT a FROM x" << true;
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM SYS_USER_TABLE" << false;
        QTest::newRow("delete") << "DELETE FROM SYS_USER_TABLE" << false;
        QTest::newRow("with delete") << "WITH x(a) AS (SELECT 1) DELETE FROM SYS_USER_TABLE" << false;
        QTest::newRow("pragma") << "PRAGMA table_info(SYS_USER_TABLE)" << false;
        QTest::newRow("attach") << "ATTACH DATABASE '/tmp/x.db' AS x" << false;
        QTest::newRow("syntax error") << "SELECT FROM WHERE" << false;
    }
    void singleSelect()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        TestEnv env;
        QVERIFY(env.ok());
        QString error;
        QCOMPARE(SheetExport::isSingleSelect(sql, &error), accepted);
        // The error text must be set exactly when the statement is refused.
        QCOMPARE(error.isEmpty(), accepted);
    }

    void cliSheet()
    {
        QProcess p;
        p.start(QStringLiteral(VUZAZO_CLI), {"sheet", testData("sheet/lo-basic.xlsx")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("档案编号\t名称\tF3\t日期\t金额\t数量\t是否\t时间戳\t备注\tF10\tF11"));
        QCOMPARE(lines.value(2),
                 QStringLiteral("0012\t含,逗号\t\t1999-12-31\t0.1\t-7\tFALSE\t10:30:00\t第一行\\n第二行\t\t"));

        p.start(QStringLiteral(VUZAZO_CLI), {"sheet", testData("sheet/encrypted.xlsx")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("密码保护")));

        // A missing file is named once, not twice.
        const QString missing = QStringLiteral("no-such-sheet.xlsx");
        p.start(QStringLiteral(VUZAZO_CLI), {"sheet", missing});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(err.count(missing), 1);
    }

    void cliExport()
    {
        TestEnv env;
        QVERIFY(env.ok());
        // A twelve-digit id, which must come back as exactly these digits.
        TestEnv::exec("INSERT INTO SYS_ID_TABLE(NAME_ID, AUTO_ID) VALUES ('导出', '200903250001')");
        Database::close(); // the command opens the database itself
        const QString out = env.path("ids.xlsx");
        QProcess p;
        // --row-numbers adds the 序号 column, and --title names the sheet, which is checked
        // afterwards through SheetReader.
        p.start(QStringLiteral(VUZAZO_CLI), {"export", "--install-dir", env.installDir(), "--sql",
                                             "SELECT NAME_ID AS 名称, AUTO_ID AS 编号 FROM SYS_ID_TABLE WHERE "
                                             "NAME_ID = '导出'",
                                             "--xlsx", out, "--title", "编号表", "--row-numbers"});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(readGrid(out), Grid({{"序号", "名称", "编号"}, {"1", "导出", "200903250001"}}));
        SheetReader reader;
        QVERIFY(reader.open(out));
        QCOMPARE(reader.sheetName(), QStringLiteral("编号表"));

        // Anything but one SELECT is refused and changes nothing.
        p.start(QStringLiteral(VUZAZO_CLI), {"export", "--install-dir", env.installDir(), "--sql",
                                             "DELETE FROM SYS_ID_TABLE", "--xlsx", env.path("no.xlsx")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!QFile::exists(env.path("no.xlsx")));
        // Reopening the database after the refused DELETE shows the row is still there.
        QCOMPARE(Database::open(env.databaseDir()), Database::OpenResult::Ok);
        QCOMPARE(TestEnv::value("SELECT COUNT(*) FROM SYS_ID_TABLE WHERE NAME_ID = '导出'"), QStringLiteral("1"));
        Database::close();

        // A workbook is written only under an .xlsx name.
        p.start(QStringLiteral(VUZAZO_CLI), {"export", "--install-dir", env.installDir(), "--sql",
                                             "SELECT NAME_ID FROM SYS_ID_TABLE", "--xlsx", env.path("ids.csv")});
        QVERIFY(p.waitForFinished(30000));
        // A wrong output extension exits with 2, apart from the 1 of a refused or failed run, and
        // mentions .xlsx on standard error.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral(".xlsx")));
        QVERIFY(!QFile::exists(env.path("ids.csv")));
    }
};

QTEST_GUILESS_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
