/*
 * Builds report templates in code with TReportControl, runs them through TReportRunTime over
 * in-memory, SQL query and statement row sources, and reads each finished page back cell by cell
 * to check its texts. The helpers give a shared fixture: a four-line list template, print fields
 * that map captions to fields, and a generated row source. Each test sets print fields before
 * loading the template, because captions are converted when the template loads. It then sets data
 * sets and variables before calling buildPages, buildFirstPages or writePdf. init pins Clock to
 * one instant so date and time functions compare against constants, and cleanup releases it.
 */
#include "TestSupport.h"

#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "core/db/Database.h"
#include "core/db/Sql.h"

namespace {

using Kind = ReportRowSource::FieldKind;

// A template whose lines all have a set height of 30, so page breaks can be counted exactly: a head line, the
// data line (name, amount, row number), a page-sum line (F1 and F2) and a grand-total line (F2 only).
QByteArray listTemplate(int pageHeight, const QString& sumPage = QStringLiteral("<SumPage(2)>"),
                        const QString& sumAll = QStringLiteral("<Sum(2)>"))
{
    TReportControl c;
    c.setPageSize(758, pageHeight);
    c.setMargins(77, 0, 77, 0, 20, 0, 20, 0);
    // newTable takes cells per line first, then lines: this makes three cells on each of four
    // lines, which line(0..3) and cell(0..2) below rely on.
    c.newTable(3, 4);
    for (int i = 0; i < 4; ++i)
        c.line(i)->setSetHeight(30);
    // A variable, filled by setVarValue in headValuesAndVariables; `{标题}` is a single-value
    // caption that resolves to TITLE from the first record.
    c.line(0)->cell(0)->setText(QStringLiteral("<单位名称>"));
    c.line(0)->cell(1)->setText(QStringLiteral("{标题}"));
    // Square brackets ask for the field in every data row, so this line repeats once per record;
    // `<序号>` numbers those rows from 1.
    c.line(1)->cell(0)->setText(QStringLiteral("[名称]"));
    c.line(1)->cell(1)->setText(QStringLiteral("[金额]"));
    c.line(1)->cell(2)->setText(QStringLiteral("<序号>"));
    c.line(2)->cell(0)->setText(QStringLiteral("本页合计"));
    c.line(2)->cell(1)->setText(sumPage);
    // Shows "第 p/n 页"; while pages are still being counted, n is shown as "…".
    c.line(2)->cell(2)->setText(QStringLiteral("<PageNum/>"));
    c.line(3)->cell(0)->setText(QStringLiteral("总计"));
    c.line(3)->cell(1)->setText(sumAll);
    // On the last page this shows "第 n-p 页" with both numbers equal to the page count, e.g. "第 2-2
    // 页" for two pages.
    c.line(3)->cell(2)->setText(QStringLiteral("<PageNum->"));
    c.layout();
    return c.saveToBytes();
}

// Each entry is field, caption, data set name, then two flags: bindingConversion shows the first
// lets `{caption}` bind and the second lets `[caption]` bind, so TITLE can only be used as a
// single value.
TPrintFieldsArray listFields()
{
    return {{QStringLiteral("NAME"), QStringLiteral("名称"), QStringLiteral("M"), true, true},
            {QStringLiteral("AMOUNT"), QStringLiteral("金额"), QStringLiteral("M"), true, true},
            {QStringLiteral("TITLE"), QStringLiteral("标题"), QStringLiteral("M"), true, false}};
}

// Row k (1-based) gets name 项目k, the given amount and title 清单, so texts and sums can be predicted
// from n and amount alone.
std::unique_ptr<MemoryRowSource> rows(int n, double amount = 1.5)
{
    auto src = std::make_unique<MemoryRowSource>();
    src->setFields({{QStringLiteral("NAME"), Kind::Text},
                    {QStringLiteral("AMOUNT"), Kind::Float},
                    {QStringLiteral("TITLE"), Kind::Text}});
    for (int i = 0; i < n; ++i)
        src->appendRow({QStringLiteral("项目%1").arg(i + 1), amount, QStringLiteral("清单")});
    return src;
}

// Texts of a finished page, line by line.
QList<QStringList> pageTexts(const TReportRunTime& rt, int page)
{
    TReportControl c;
    QList<QStringList> out;
    // An empty list means the page could not be loaded; callers that index into it then fail the
    // test.
    if (!rt.loadPage(page, c))
        return out;
    for (int i = 0; i < c.lineCount(); ++i) {
        QStringList l;
        for (int k = 0; k < c.line(i)->cellCount(); ++k)
            l << c.line(i)->cell(k)->text();
        out << l;
    }
    return out;
}

} // namespace

class TestReportRunTime : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2009, 3, 25), QTime(14, 5, 9))); }
    void cleanup() { Clock::clearFixed(); }

    // Captions become data set references: `{}` gives @set.FIELD and `[]` gives #set.FIELD, with
    // blanks trimmed and only the first pair read. Functions in angle brackets get a backtick
    // prefix. A caption used with the bracket its flags forbid, an unknown caption or an unclosed
    // bracket is left as it was.
    void bindingConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("converted");
        QTest::newRow("single value") << QStringLiteral("{档案编号}") << QStringLiteral("@M.ARCHIVE_ID");
        QTest::newRow("blanks inside") << QStringLiteral("{ 档案编号 }") << QStringLiteral("@M.ARCHIVE_ID");
        QTest::newRow("rows") << QStringLiteral("[借阅人员]") << QStringLiteral("#D.LEND_NAME");
        QTest::newRow("rows only, asked single") << QStringLiteral("{借阅人员}") << QStringLiteral("{借阅人员}");
        QTest::newRow("single only, asked rows") << QStringLiteral("[档案编号]") << QStringLiteral("[档案编号]");
        QTest::newRow("unknown caption") << QStringLiteral("{没有}") << QStringLiteral("{没有}");
        QTest::newRow("function") << QStringLiteral("<PageNum/>") << QStringLiteral("`PageNum/");
        QTest::newRow("first pair counts") << QStringLiteral("{档案编号}{档案名称}") << QStringLiteral("@M.ARCHIVE_ID");
        QTest::newRow("no closing bracket") << QStringLiteral("{档案编号") << QStringLiteral("{档案编号");
        QTest::newRow("plain") << QStringLiteral("档案") << QStringLiteral("档案");
    }

    void bindingConversion()
    {
        QFETCH(QString, text);
        QFETCH(QString, converted);
        TReportControl c;
        c.newTable(1, 1);
        c.line(0)->cell(0)->setText(text);
        TReportRunTime rt;
        // ARCHIVE_ID allows only single use, LEND_NAME only rows, and ARCHIVE_NAME both, which
        // gives each conversion row its expected outcome.
        rt.setPrintFields(
            {{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, false},
             {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("M"), true, true},
             {QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), QStringLiteral("D"), false, true}});
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        // The converted text is read from the loaded template itself, not from a built page, so no
        // data set is needed.
        QCOMPARE(rt.templateControl().line(0)->cell(0)->text(), converted);
    }

    void pageBreaks_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("addSpace");
        QTest::addColumn<QList<int>>("rowsPerPage"); // data-line rows on each page
        QTest::addColumn<QStringList>("firstNumbers");
        // A page holds the head (30), rows of 30 and F1 (30): 5 rows in 210 pixels; F2 takes 60.
        QTest::newRow("rows fill the page, totals move") << 5 << false << QList<int>{4, 1} << QStringList{"1", "5"};
        QTest::newRow("three pages") << 12 << false << QList<int>{5, 5, 2} << QStringList{"1", "6", "11"};
        QTest::newRow("one row") << 1 << false << QList<int>{1} << QStringList{"1"};
        // Seven records give 5 and 2; the last page has room for 4 rows beside head and both
        // footers (30+120+60=210), so 2 empty rows are added.
        QTest::newRow("filled with empty rows") << 7 << true << QList<int>{5, 4} << QStringList{"1", "6"};
        // Four records already fill 30+120+60=210, so no empty row fits.
        QTest::newRow("no room to fill") << 4 << true << QList<int>{4} << QStringList{"1"};
    }

    void pageBreaks()
    {
        QFETCH(int, records);
        QFETCH(bool, addSpace);
        QFETCH(QList<int>, rowsPerPage);
        QFETCH(QStringList, firstNumbers);
        auto src = rows(records);
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        QVERIFY(rt.loadTemplate(listTemplate(210)));
        rt.setDefaultDataSet(src.get());
        rt.setAddSpace(addSpace);
        QVERIFY(rt.buildPages());
        QCOMPARE(rt.pageCount(), rowsPerPage.size());
        // Counts records across pages, so anything past the record count must be a padding row.
        int number = 1;
        for (int p = 0; p < rt.pageCount(); ++p) {
            const auto lines = pageTexts(rt, p);
            const bool last = p == rt.pageCount() - 1;
            // Each page has a head line, its rows and the page footer; only the last page adds the
            // grand-total line.
            QCOMPARE(lines.size(), 1 + rowsPerPage[p] + (last ? 2 : 1));
            // The row number in the first data line shows that numbering carries over page breaks
            // instead of restarting.
            QCOMPARE(lines[1][2], firstNumbers[p]);
            for (int r = 0; r < rowsPerPage[p]; ++r) {
                const QStringList row = lines[1 + r];
                if (number <= records) {
                    QCOMPARE(row[0], QStringLiteral("项目%1").arg(number));
                    QCOMPARE(row[2], QString::number(number));
                } else {
                    QCOMPARE(row, (QStringList{QString(), QString(), QString()})); // an empty row
                }
                ++number;
            }
            const QStringList f1 = lines[1 + rowsPerPage[p]];
            QCOMPARE(f1[2], QStringLiteral("第 %1/%2 页").arg(p + 1).arg(rt.pageCount()));
            if (last)
                QCOMPARE(lines.last()[2], QStringLiteral("第 %1-%2 页").arg(rt.pageCount()).arg(p + 1));
        }
        // The data set is walked without being left elsewhere.
        QCOMPARE(src->controlsDisabled(), 0);
    }

    // A preview counts only its first pages before it shows: the pages counted later are those a full count
    // gives, page for page; the first page has no total until the count is through; the data set's controls
    // stay off while the count is open, and its record comes back when the count ends or is stopped (a
    // stopped count goes on when the pages are wanted).
    void countedWhileShown_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("addSpace");
        QTest::addColumn<bool>("stopHalfWay");
        QTest::newRow("many pages") << 60 << false << false;
        QTest::newRow("last page filled with empty rows") << 57 << true << false;
        QTest::newRow("totals move to a page of their own") << 20 << false << false;
        QTest::newRow("stopped, then every page wanted") << 60 << false << true;
    }
    void countedWhileShown()
    {
        QFETCH(int, records);
        QFETCH(bool, addSpace);
        QFETCH(bool, stopHalfWay);
        auto whole = rows(records);
        auto shown = rows(records);
        // Moving the shown source off its first record lets the test check that this position
        // comes back after counting.
        QVERIFY(shown->seek(3));
        // full counts every page at once and serves as reference; lazy counts in steps over an
        // identical set of rows.
        TReportRunTime full, lazy;
        for (TReportRunTime* rt : {&full, &lazy}) {
            rt->setPrintFields(listFields());
            QVERIFY(rt->loadTemplate(listTemplate(210)));
            rt->setAddSpace(addSpace);
        }
        full.setDefaultDataSet(whole.get());
        lazy.setDefaultDataSet(shown.get());
        QVERIFY(full.buildPages());
        QVERIFY(full.pageCount() > 3);

        QVERIFY(lazy.buildFirstPages(2));
        QVERIFY(!lazy.pagesCounted());
        QCOMPARE(lazy.countedPages(), 2);
        // The shown source's controls are off exactly once while the partial count is open.
        QCOMPARE(shown->controlsDisabled(), 1);
        QCOMPARE(pageTexts(lazy, 0)[6][2], QStringLiteral("第 1/… 页"));
        if (stopHalfWay) {
            // The shown source is left with its controls off and at its counting position until
            // stopCounting runs, which then restores both.
            QVERIFY(lazy.countMorePages(0, 0));
            lazy.stopCounting();
            QVERIFY(!lazy.pagesCounted());
            QCOMPARE(shown->controlsDisabled(), 0);
            QCOMPARE(shown->position(), 3);
        } else {
            int steps = 0;
            // The cap of 1000 steps ends the loop if counting never finishes; more than one step
            // shows the count really proceeds in pieces.
            while (!lazy.pagesCounted() && steps < 1000) {
                QVERIFY(lazy.countMorePages(0, 0));
                ++steps;
            }
            QVERIFY(steps > 1);
        }
        // In the stopped case this call is what resumes the count, so pagesCounted is checked only
        // after it.
        QCOMPARE(lazy.pageCount(), full.pageCount());
        QVERIFY(lazy.pagesCounted());
        for (int p = 0; p < full.pageCount(); ++p)
            QCOMPARE(lazy.pageStream(p), full.pageStream(p));
        QCOMPARE(shown->controlsDisabled(), 0);
        QCOMPARE(shown->position(), 3);
    }

    void headValuesAndVariables()
    {
        auto src = rows(2);
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        // A 400-pixel page holds both rows on one page, so page 0 has the whole head.
        QVERIFY(rt.loadTemplate(listTemplate(400)));
        rt.setDefaultDataSet(src.get());
        rt.setVarValue(QStringLiteral("单位名称"), QStringLiteral("档案室"));
        QVERIFY(rt.buildPages());
        const auto lines = pageTexts(rt, 0);
        QCOMPARE(lines[0][0], QStringLiteral("档案室"));
        // The head's `{标题}` takes TITLE from the first record.
        QCOMPARE(lines[0][1], QStringLiteral("清单"));
    }

    void functions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("date") << QStringLiteral("<Date>") << QStringLiteral("2009-03-25");
        QTest::newRow("time") << QStringLiteral("<Time>") << QStringLiteral("14:05:09");
        QTest::newRow("datetime") << QStringLiteral("<DateTime>") << QStringLiteral("2009-03-25 14:05:09");
        // The SETVARVALUE command in setSetData defines 日期, and its value is printed instead of
        // any built-in meaning.
        QTest::newRow("variable wins") << QStringLiteral("<日期>") << QStringLiteral("变量");
        QTest::newRow("unknown variable") << QStringLiteral("<没有>") << QString();
        QTest::newRow("page") << QStringLiteral("<PageNum>") << QStringLiteral("第 1 页");
        // With no data line and no data set, the row number has nothing to count and prints empty.
        QTest::newRow("row number outside the data line") << QStringLiteral("<序号>") << QString();
        // Function names match regardless of case; a single page gives 1/1.
        QTest::newRow("lower-case page") << QStringLiteral("<pagenum/>") << QStringLiteral("第 1/1 页");
    }

    void functions()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        TReportControl c;
        c.newTable(1, 1);
        c.line(0)->cell(0)->setText(text);
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setSetData({QStringLiteral("SETVARVALUE(日期,变量);")});
        QVERIFY(rt.buildPages());
        QCOMPARE(rt.pageCount(), 1);
        QCOMPARE(pageTexts(rt, 0)[0][0], value);
    }

    // Twelve rows of 1.5 make pages of 5, 5 and 2 rows, so the last page sums 3, the first 7.5 and
    // the grand total 18.
    void sums_data()
    {
        QTest::addColumn<QString>("sumPage");
        QTest::addColumn<QString>("sumAll");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("pageText"); // last page's page sum
        QTest::addColumn<QString>("totalText");
        QTest::addColumn<QString>("warning");
        QTest::newRow("plain") << "<SumPage(2)>"
                               << "<Sum(2)>" << 1.5 << "3"
                               << "18" << QString();
        // The expression combines column sums left to right: page 3+3-3=3; total col2 18 minus
        // text col1 0 plus col2 18 gives 36.
        QTest::newRow("expression left to right") << "<SumPage(2+2-2)>"
                                                  << "<Sum(2-1+2)>" << 1.5 << "3"
                                                  << "36" << QString();
        // A zero page sum prints empty while a zero grand total prints "0".
        QTest::newRow("zero sums") << "<SumPage(2)>"
                                   << "<Sum(2)>" << 0.0 << ""
                                   << "0" << QString();
        // Column 1 holds names and column 3 holds row numbers; neither adds to a sum.
        QTest::newRow("text column sums nothing") << "<SumPage(1)>"
                                                  << "<Sum(3)>" << 1.5 << ""
                                                  << "0" << QString();
        // Column 42 is past the 41 columns that are summed, so it gives 0 without a warning.
        QTest::newRow("beyond 41 columns") << "<SumPage(2)>"
                                           << "<Sum(42)>" << 1.5 << "3"
                                           << "0" << QString();
        // A zero column blanks nothing on pages but gives total 0 and a warning naming the total
        // function.
        QTest::newRow("zero column") << "<SumPage(2)>"
                                     << "<Sum(0)>" << 1.5 << "3"
                                     << "0" << QStringLiteral("模板中`SumAll()括号内参数不应为零");
        QTest::newRow("zero page column") << "<SumPage(2+0)>"
                                          << "<Sum(2)>" << 1.5 << ""
                                          << "18" << QStringLiteral("模板中`Sumpage()括号内参数不应为零");
        QTest::newRow("missing bracket") << "<SumPage(2)>"
                                         << "<Sum(2>" << 1.5 << "3"
                                         << "0" << QStringLiteral("统计时发生错误，请检查`SumAll()设置是否正确");
        // A term that is not a number voids the page sum on every page, while the grand total
        // still works.
        QTest::newRow("not a number") << "<SumPage(2+x)>"
                                      << "<Sum(2)>" << 1.5 << ""
                                      << "18" << QStringLiteral("统计时发生错误，请检查`Sumpage()设置是否正确");
    }

    void sums()
    {
        QFETCH(QString, sumPage);
        QFETCH(QString, sumAll);
        QFETCH(double, amount);
        QFETCH(QString, pageText);
        QFETCH(QString, totalText);
        QFETCH(QString, warning);
        RecordingSink sink;
        auto src = rows(12, amount); // pages of 5, 5 and 2 rows
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        QVERIFY(rt.loadTemplate(listTemplate(210, sumPage, sumAll)));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        QCOMPARE(rt.pageCount(), 3);
        const auto last = pageTexts(rt, 2);
        // The line before last on the final page is the page footer; the last line is the grand
        // total.
        QCOMPARE(last[last.size() - 2][1], pageText);
        QCOMPARE(last.last()[1], totalText);
        // Only the plain page-sum case checks page one, where five rows of 1.5 sum to 7.5.
        if (pageText == QStringLiteral("3") && sumPage == QStringLiteral("<SumPage(2)>"))
            QCOMPARE(pageTexts(rt, 0)[6][1], QStringLiteral("7.5"));
        QVERIFY(sink.entries().isEmpty()); // the screen shows the warnings
        if (warning.isEmpty()) {
            QVERIFY(rt.warnings().isEmpty());
        } else {
            // Once, not once per page.
            QCOMPARE(rt.warnings(), QStringList{warning});
        }
    }

    void fortyOneColumns()
    {
        TReportControl c;
        c.setPageSize(3000, 1037);
        c.newTable(45, 2);
        // Every one of the 45 cells reads N, so each column sums 2+3+4=9.
        for (int i = 0; i < 45; ++i)
            c.line(0)->cell(i)->setText(QStringLiteral("#M.N"));
        c.line(1)->cell(0)->setText(QStringLiteral("<Sum(41)>"));
        c.line(1)->cell(1)->setText(QStringLiteral("<Sum(42)>"));
        // 9+9-9 evaluated left to right gives 9; Sum(42) gives 0 because only 41 columns are
        // summed.
        c.line(1)->cell(2)->setText(QStringLiteral("<Sum(1+41-40)>"));
        auto src = std::make_unique<MemoryRowSource>(QList<MemoryRowSource::Field>{{"N", Kind::Integer}},
                                                     QList<QVariantList>{{2}, {3}, {4}});
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        const auto lines = pageTexts(rt, 0);
        // The last line is the sum line after the three data rows; only its first three cells are
        // checked.
        QCOMPARE(lines.last().mid(0, 3), (QStringList{"9", "0", "9"}));
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A format of digits rounds half up to the given decimals: 1234.567 becomes 1235 with no
        // decimals.
        QTest::newRow("0") << "0" << 1234.567 << "1235";
        QTest::newRow("0.0") << "0.0" << 1234.567 << "1234.6";
        QTest::newRow("0.00") << "0.00" << 1234.567 << "1234.57";
        // A comma before the point groups thousands; more zeros than the value has pad with zeros,
        // as 1,234.5670 shows.
        QTest::newRow("0,.00") << "0,.00" << 1234.567 << "1,234.57";
        QTest::newRow("0,.000") << "0,.000" << 1234.567 << "1,234.567";
        QTest::newRow("0,.0000") << "0,.0000" << 1234.567 << "1,234.5670";
        QTest::newRow("negative grouped") << "0,.00" << -1234567.891 << "-1,234,567.89";
        QTest::newRow("capitals") << "大写金额" << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
        // No format gives the shortest form of the number.
        QTest::newRow("plain") << "" << 1234.5 << "1234.5";
    }

    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatReportNumber(value, format), text);
    }

    void fieldValues_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number with format") << "0.00" << QVariant(2.5) << "2.50";
        QTest::newRow("capital money") << "大写金额" << QVariant(100.0) << "壹佰元整";
        // A null value prints empty even with a number format, rather than 0.00.
        QTest::newRow("null number") << "0.00" << QVariant() << "";
        QTest::newRow("number without format") << "" << QVariant(3.0) << "3";
    }

    void fieldValues()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        TReportControl c;
        c.newTable(1, 1);
        // A single-value reference to the default data set, rendered through the cell's display
        // format.
        c.line(0)->cell(0)->setText(QStringLiteral("@M.AMOUNT"));
        c.line(0)->cell(0)->setDisplayFormat(format);
        MemoryRowSource src({{"AMOUNT", Kind::Float}}, {{value}});
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(&src);
        QVERIFY(rt.buildPages());
        QCOMPARE(pageTexts(rt, 0)[0][0], text);
    }

    // Capital money numerals too large for the rule are told once, while the pages are counted: before the
    // screen shows any page, not when the page with the amount is drawn.
    void capitalsOutOfRangeToldWhileCounting()
    {
        TReportControl c;
        // The list template is read back so the amount cell's format can be changed before the run
        // time loads it.
        QCOMPARE(c.read(listTemplate(210)), TReportControl::ReadResult::Ok);
        c.line(1)->cell(1)->setDisplayFormat(QStringLiteral("大写金额"));
        // An amount of 1e13 is beyond what the capital-numeral format handles.
        auto src = rows(12, 1e13);
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        QCOMPARE(rt.warnings(), QStringList{QStringLiteral("所处理数据超出范围!")});
        QCOMPARE(rt.pageCount(), 3);
        // Loading the last page redraws the amounts, and the warning count must stay at one.
        pageTexts(rt, 2);
        QCOMPARE(rt.warnings().size(), 1);
    }

    void registryAndCommands()
    {
        // Data sets named by the template are found in the registry; other names fall back to the default.
        MemoryRowSource master({{"ARCHIVE_ID", Kind::Text}}, {{QStringLiteral("2009000001")}});
        MemoryRowSource detail({{"LEND_NAME", Kind::Text}}, {{QStringLiteral("张三")}, {QStringLiteral("李四")}});
        // Closed here so that the open check after setSetData shows registration opens it.
        master.setOpen(false);
        TReportControl c;
        c.newTable(1, 3);
        c.line(0)->cell(0)->setText(QStringLiteral("{档案编号}"));
        c.line(1)->cell(0)->setText(QStringLiteral("[借阅人员]"));
        // X is not a registered name, so this reference falls back to the default data set.
        c.line(2)->cell(0)->setText(QStringLiteral("@X.LEND_NAME"));
        TReportRunTime rt;
        rt.setPrintFields({{"ARCHIVE_ID", QStringLiteral("档案编号"), "M", true, false},
                           {"LEND_NAME", QStringLiteral("借阅人员"), "D", false, true}});
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDataSetResolver([&](const QString& path) -> ReportRowSource* {
            if (path == QStringLiteral("ArchiveForm.Query"))
                return &master;
            if (path == QStringLiteral("SelectArchivesLendForm.Query"))
                return &detail;
            return nullptr;
        });
        rt.setDefaultDataSet(&detail);
        // Command names and set names are matched regardless of case; an unknown path and a line
        // that is no command are passed over without failing the build.
        rt.setSetData({QStringLiteral("SetDataSet(M,ArchiveForm.Query);"),
                       QStringLiteral("setdataset(d, SelectArchivesLendForm.Query);"),
                       QStringLiteral("SetDataSet(Q,Nowhere.Query);"), QStringLiteral("garbage")});
        QVERIFY(master.isOpen()); // opened when registered
        QCOMPARE(rt.dataSet(QStringLiteral("m")), &master);
        // Q's path resolves to nothing, so asking for Q yields the default data set.
        QCOMPARE(rt.dataSet(QStringLiteral("Q")), &detail);
        // The build starts from the first record, yet it must put this position back afterwards.
        detail.seek(1);
        QVERIFY(rt.buildPages());
        const auto lines = pageTexts(rt, 0);
        QCOMPARE(lines[0][0], QStringLiteral("2009000001"));
        QCOMPARE(lines[1][0], QStringLiteral("张三"));
        QCOMPARE(lines[2][0], QStringLiteral("李四"));
        QCOMPARE(lines[3][0], QStringLiteral("张三")); // head and tail are built once, on the first record
        QCOMPARE(detail.position(), 1);                // the caller's position is back
    }

    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("message");
        // Zero records fail with the no-records message; a field missing from the source fails
        // with the general build message.
        QTest::newRow("no records") << QStringLiteral("#M.NAME") << 0 << QStringLiteral("没有数据记录");
        QTest::newRow("missing field") << QStringLiteral("#M.NOPE") << 3
                                       << QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确");
    }

    void failures()
    {
        QFETCH(QString, text);
        QFETCH(int, records);
        QFETCH(QString, message);
        RecordingSink sink;
        TReportControl c;
        c.newTable(1, 1);
        c.line(0)->cell(0)->setText(text);
        auto src = rows(records);
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(src.get());
        // A failed build leaves no pages and reports through errorText, not through the message
        // sink.
        QVERIFY(!rt.buildPages());
        QCOMPARE(rt.pageCount(), 0);
        QCOMPARE(rt.errorText(), message);
        QVERIFY(sink.entries().isEmpty());
        // Even on failure the source's controls are turned back on.
        QCOMPARE(src->controlsDisabled(), 0);
    }

    void pageTooSmallForOneRow()
    {
        RecordingSink sink;
        auto src = rows(3);
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        // At 80 pixels the head, one row and the footer (90) cannot fit, so no row is placed and
        // the build fails with the no-records message.
        QVERIFY(rt.loadTemplate(listTemplate(80)));
        rt.setDefaultDataSet(src.get());
        QVERIFY(!rt.buildPages());
        QCOMPARE(rt.errorText(), QStringLiteral("没有数据记录"));
        QVERIFY(sink.entries().isEmpty());
    }

    void badTemplate()
    {
        RecordingSink sink;
        TReportRunTime rt;
        // Bytes that are not a template, and a file that does not exist, both give the same open
        // error.
        QVERIFY(!rt.loadTemplate(QByteArray("\x01\x02\x03\x04")));
        QCOMPARE(rt.errorText(), QStringLiteral("打开报表错误"));
        TReportRunTime fromFile;
        QVERIFY(!fromFile.setReportFile(QStringLiteral("/nonexistent/BX0001")));
        QCOMPARE(fromFile.errorText(), QStringLiteral("打开报表错误"));
        QVERIFY(sink.entries().isEmpty());
    }

    void mergedCellsFollowTheirOwner()
    {
        TReportControl c;
        c.newTable(2, 3);
        c.selectCell(c.line(0)->cell(0));
        c.selectCell(c.line(1)->cell(0));
        QVERIFY(c.mergeCells());
        c.line(0)->cell(0)->setText(QStringLiteral("标题"));
        c.line(2)->cell(1)->setText(QStringLiteral("#M.NAME"));
        auto src = rows(3);
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        TReportControl page;
        QVERIFY(rt.loadPage(0, page));
        // Two head lines plus one line per each of the three records.
        QCOMPARE(page.lineCount(), 5);
        QCOMPARE(page.line(1)->cell(0)->ownerCell(), page.line(0)->cell(0));
        // The merged cell keeps its owner on the built page and stretches to the bottom of the
        // second line.
        QCOMPARE(page.line(0)->cell(0)->cellRect().bottom, page.line(1)->bottom());
    }

    void sqlQuerySource()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,ARCHIVE_NAME,"
                                     "NUMBER_FIELD1) VALUES('A1','2009000001','合同',12.5)"));
        // The NULL amount must print empty and add nothing to the sum.
        TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,ARCHIVE_NAME,"
                                     "NUMBER_FIELD1) VALUES('A2','2009000002','协议',NULL)"));
        SqlQueryRowSource src(Database::db(), QStringLiteral("SELECT ARCHIVE_ID,ARCHIVE_NAME,NUMBER_FIELD1 FROM "
                                                             "QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        QVERIFY2(src.isOpen(), qPrintable(src.error()));
        QCOMPARE(src.recordCount(), 2);
        // NUMBER_FIELD1 is reported as a floating-point column, so it is summed.
        QCOMPARE(src.fieldKind(2), Kind::Float);
        TReportControl c;
        c.newTable(2, 2);
        c.line(0)->cell(0)->setText(QStringLiteral("[ARCHIVE_NAME]"));
        c.line(0)->cell(1)->setText(QStringLiteral("[NUMBER_FIELD1]"));
        c.line(1)->cell(1)->setText(QStringLiteral("<Sum(2)>"));
        TReportRunTime rt;
        rt.setPrintFields(
            {{"ARCHIVE_NAME", "ARCHIVE_NAME", "M", true, true}, {"NUMBER_FIELD1", "NUMBER_FIELD1", "M", true, true}});
        QVERIFY(rt.loadTemplate(c.saveToBytes()));
        rt.setDefaultDataSet(&src);
        QVERIFY(rt.buildPages());
        const auto lines = pageTexts(rt, 0);
        QCOMPARE(lines[0], (QStringList{QStringLiteral("合同"), "12.5"}));
        QCOMPARE(lines[1], (QStringList{QStringLiteral("协议"), ""}));
        // The third line is the sum line: 12.5 plus nothing for the NULL row.
        QCOMPARE(lines[2][1], QStringLiteral("12.5"));
    }

    // A long list read from its statement: rows that wrap to several lines are measured as they are laid
    // out (no page overflows, none ends early), the pages are those of the same rows held in memory, and
    // the statement is read once per walk however many pages there are.
    void statementSource()
    {
        TestEnv env;
        QVERIFY2(env.ok(), qPrintable(env.error()));
        const int n = 400;
        QList<QVariantList> held;
        for (int i = 0; i < n; ++i) {
            // Names grow by one repeat up to 16 and then start over, so with the 150-pixel column
            // many rows wrap to different heights.
            const QString name = QStringLiteral("档案").repeated(i % 17) + QStringLiteral("Report %1 WAVE").arg(i);
            // Every fifth amount is zero, so some page sums meet zeros.
            const double amount = i % 5 == 0 ? 0.0 : i * 1.25;
            held.append({name, amount});
            TestEnv::exec(QStringLiteral("INSERT INTO QN_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_ID,"
                                         "ARCHIVE_NAME,NUMBER_FIELD1) VALUES(%1,%2,%3,%4)")
                              .arg(Sql::quote(QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'))),
                                   Sql::quote(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))), Sql::quote(name),
                                   Sql::number(amount)));
        }
        TReportControl c;
        c.setPageSize(758, 700);
        c.newTable(3, 3);
        c.line(0)->cell(0)->setText(QStringLiteral("清单"));
        c.line(1)->cell(0)->setText(QStringLiteral("[ARCHIVE_NAME]"));
        c.line(1)->cell(0)->setWidth(150);
        c.line(1)->cell(1)->setText(QStringLiteral("[NUMBER_FIELD1]"));
        c.line(1)->cell(2)->setText(QStringLiteral("<序号>"));
        c.line(2)->cell(1)->setText(QStringLiteral("<SumPage(2)>"));
        c.line(2)->cell(2)->setText(QStringLiteral("<PageNum/>"));
        c.layout();
        const QByteArray tpl = c.saveToBytes();
        const TPrintFieldsArray fields{{"ARCHIVE_NAME", "ARCHIVE_NAME", "M", true, true},
                                       {"NUMBER_FIELD1", "NUMBER_FIELD1", "M", true, true}};

        StatementRowSource statement(QStringLiteral("SELECT ARCHIVE_ID, ARCHIVE_NAME, NUMBER_FIELD1 FROM "
                                                    "QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
                                     17);
        QVERIFY2(statement.isOpen(), qPrintable(statement.error()));
        QCOMPARE(statement.recordCount(), n);
        QCOMPARE(statement.position(), 17);
        // The same rows in memory give the reference layout for the statement-built pages.
        MemoryRowSource memory(
            {{QStringLiteral("ARCHIVE_NAME"), Kind::Text}, {QStringLiteral("NUMBER_FIELD1"), Kind::Float}}, held);

        TReportRunTime fromStatement, fromMemory;
        for (TReportRunTime* rt : {&fromStatement, &fromMemory}) {
            rt->setPrintFields(fields);
            QVERIFY(rt->loadTemplate(tpl));
        }
        fromStatement.setDefaultDataSet(&statement);
        fromMemory.setDefaultDataSet(&memory);
        QVERIFY(fromStatement.buildPages());
        QVERIFY(fromMemory.buildPages());
        const int pages = fromStatement.pageCount();
        QVERIFY2(pages >= 10, qPrintable(QString::number(pages)));
        QCOMPARE(fromMemory.pageCount(), pages);

        // The room for lines on a page is its height less the top and bottom margins.
        const int avail = c.pageHeight() - c.topMargin() - c.bottomMargin();
        int wrapped = 0;
        QList<TReportControl*> built;
        for (int p = 0; p < pages; ++p) {
            auto* page = new TReportControl(this);
            QVERIFY(fromStatement.loadPage(p, *page));
            QCOMPARE(fromStatement.pageStream(p), fromMemory.pageStream(p));
            QVERIFY2(page->contentHeight() <= avail, qPrintable(QStringLiteral("page %1 overflows").arg(p + 1)));
            for (int l = 1; l + 1 < page->lineCount(); ++l)
                wrapped += page->line(l)->height() > page->line(1)->cell(2)->requiredHeight() ? 1 : 0;
            built << page;
        }
        QVERIFY(wrapped > 0);
        // A page ends only where the next row would not fit above the footer (before the last page, where
        // the totals may take a row along).
        for (int p = 0; p + 2 < pages; ++p) {
            // The next page's first data line is the row that was pushed over.
            const int nextRow = built[p + 1]->line(1)->height();
            QVERIFY2(built[p]->contentHeight() + nextRow > avail,
                     qPrintable(QStringLiteral("page %1 ends early").arg(p + 1)));
        }
        qDeleteAll(built);

        // writePdf walks the rows again; the read count before and after shows the statement was
        // read at most once for it.
        const int before = statement.readCount();
        QTemporaryDir dir;
        QString error;
        QVERIFY2(fromStatement.writePdf(dir.filePath(QStringLiteral("list.pdf")), &error), qPrintable(error));
        QVERIFY2(statement.readCount() - before <= 1, qPrintable(QString::number(statement.readCount() - before)));
        QCOMPARE(statement.position(), 17);
    }

    void pdf()
    {
        QTemporaryDir dir;
        auto src = rows(30);
        TReportRunTime rt;
        rt.setPrintFields(listFields());
        QVERIFY(rt.loadTemplate(listTemplate(400)));
        rt.setDefaultDataSet(src.get());
        const QString path = dir.filePath(QStringLiteral("list.pdf"));
        QString error;
        // writePdf builds the pages itself; no buildPages call comes before it.
        QVERIFY2(rt.writePdf(path, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the PDF header is checked, not the content.
        QVERIFY(f.read(5) == "%PDF-");
        QCOMPARE(rt.pageCount(), 3);
    }

    void withoutHostNoPrinter()
    {
        RecordingSink sink;
        TReportRunTime rt;
        // With no host to print through, Preview fails and gives the no-printer message instead of
        // sending it to the sink.
        QVERIFY(!rt.Preview());
        QCOMPARE(rt.errorText(), QStringLiteral("未安装打印机"));
        QVERIFY(sink.entries().isEmpty());
    }
};

QTEST_MAIN(TestReportRunTime)
#include "tst_reportruntime.moc"
