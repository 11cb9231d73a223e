/*
 * Drives the print-preview window over reports built by TReportRunTime and checks what a user sees
 * there: the status text, which paging buttons are enabled, the zoom that fits the page to the
 * window, and where the page sits in its scroll area. Each test builds a template in memory or
 * reads a delivered one from the resources, gives the run time a MemoryRowSource, builds the pages
 * and only then opens a TPreviewForm on it. Further tests cover the PDF button, printing through a
 * QPrinter that writes PDF and is read back with pdftotext, the GUI print host that Preview needs,
 * and the margin dialog writing the template file.
 */
#include "TestSupport.h"

#include "core/common/MessageSink.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"
#include "gui/report/MarginForm.h"
#include "gui/report/PreviewForm.h"
#include "gui/report/ReportPageView.h"
#include "gui/report/ReportPrinting.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

// Builds a list template 758 wide with the given page height: a title line, a detail line bound to
// field NAME that repeats for each row, and a footer line holding the page number. The bytes are
// what loadTemplate and TReportControl::read take. A smaller height gives more pages for the same
// rows.
QByteArray listTemplate(int pageHeight)
{
    TReportControl c;
    c.setPageSize(758, pageHeight);
    c.newTable(2, 3);
    c.line(0)->cell(0)->setText(QStringLiteral("清单"));
    c.line(1)->cell(0)->setText(QStringLiteral("#M.NAME"));
    c.line(1)->cell(1)->setText(QStringLiteral("<序号>"));
    c.line(2)->cell(0)->setText(QStringLiteral("<PageNum/>"));
    c.layout();
    return c.saveToBytes();
}

// Returns a new source with one text field NAME and n rows, 项目1 to 项目n. The caller owns it, and
// the tests hold it in a unique_ptr declared before the run time, so the source outlives the run
// time that reads it.
MemoryRowSource* rows(int n)
{
    auto* src = new MemoryRowSource({{QStringLiteral("NAME"), ReportRowSource::FieldKind::Text}}, {});
    for (int i = 0; i < n; ++i)
        src->appendRow({QStringLiteral("项目%1").arg(i + 1)});
    return src;
}

// Finds a child button by object name; findChild gives nullptr when no child has that name.
QAbstractButton* button(QWidget* w, const char* name)
{
    return w->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

} // namespace

// Each slot is a separate test, and everything it builds lives on its own stack.
class TestPreviewForm : public QObject
{
    Q_OBJECT

private slots:
    // With 40 rows on 400-high pages there are at least three pages, so the first, a middle and
    // the last page can all be reached. The form opens at 715 × 550, and the zoom starts at the
    // fit value.
    void pagingZoomAndFit()
    {
        std::unique_ptr<MemoryRowSource> src(rows(40));
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(listTemplate(400)));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        const int pages = rt.pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        TPreviewForm form(rt);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("打印预览"));
        QCOMPARE(form.size(), QSize(715, 550));
        auto* status = form.findChild<QLabel*>(QStringLiteral("statusBar"));
        QCOMPARE(status->text(), QStringLiteral("第1／%1页").arg(pages));
        // On page 1 the first and prior buttons are off and next is on; stop is off as well.
        QVERIFY(!button(&form, "button_first")->isEnabled());
        QVERIFY(!button(&form, "button_prior")->isEnabled());
        QVERIFY(button(&form, "button_next")->isEnabled());
        QVERIFY(!button(&form, "button_stop")->isEnabled());

        QTest::mouseClick(button(&form, "button_next"), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("第2／%1页").arg(pages));
        QVERIFY(button(&form, "button_prior")->isEnabled());
        QTest::mouseClick(button(&form, "button_last"), Qt::LeftButton);
        QCOMPARE(form.pageNumber(), pages);
        QVERIFY(!button(&form, "button_next")->isEnabled());
        QVERIFY(!button(&form, "button_last")->isEnabled());
        QTest::mouseClick(button(&form, "button_first"), Qt::LeftButton);
        QCOMPARE(form.pageNumber(), 1);

        // Fit: the page is 758 wide and the window leaves 715 − 170 for it; 400 high fits in 550 − 110.
        QCOMPARE(form.zoom(), 72);
        // Zoom steps are 10: a zoom in takes 72 to 82, then two zoom outs take 82 to 72 and then
        // to 62.
        QTest::mouseClick(button(&form, "button_zoomIn"), Qt::LeftButton);
        QCOMPARE(form.zoom(), 82);
        QTest::mouseClick(button(&form, "button_zoomOut"), Qt::LeftButton);
        QTest::mouseClick(button(&form, "button_zoomOut"), Qt::LeftButton);
        QCOMPARE(form.zoom(), 62);
        // A click on the page: the next step starts from 100.
        auto* view = form.findChild<ReportPageView*>();
        // The click leaves the view's own zoom at 62. The following zoom in then gives 100 + 10 =
        // 110 rather than 62 + 10 = 72.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(view->zoom(), 62);
        QTest::mouseClick(button(&form, "button_zoomIn"), Qt::LeftButton);
        QCOMPARE(form.zoom(), 110);
        // Fit returns to 100 × min(545 / 758, 440 / 400) = 72.
        QTest::mouseClick(button(&form, "button_fit"), Qt::LeftButton);
        QCOMPARE(form.zoom(), 72);
        // At 1100 × 800 the width allows 100 × 930 / 758 ≈ 122 and the height 100 × 690 / 400 ≈
        // 172, yet the zoom settles at 100, so the fit stops at full size here. QTRY_COMPARE polls
        // because the refit comes after the resize is processed.
        form.resize(1100, 800);
        QTRY_COMPARE(form.zoom(), 100);
        // Centred when narrower than the area.
        QVERIFY(view->x() > 23);

        // Saves a screenshot only when VUZAZO_GRAB names a folder.
        if (!qEnvironmentVariableIsEmpty("VUZAZO_GRAB"))
            form.grab().save(QDir(qEnvironmentVariable("VUZAZO_GRAB")).filePath(QStringLiteral("preview.png")));
    }

    // A long report shows its first page before its pages are counted: the status and the page's footer say
    // "…" for the total until the count, going on while the page is shown, is through; the last page is
    // reached at once all the same.
    void countedWhileShown_data()
    {
        QTest::addColumn<bool>("toTheLastPage");
        QTest::newRow("waits for the count") << false;
        QTest::newRow("last page at once") << true;
    }
    // Builds the same report twice from one row source: whole uses buildPages as the reference,
    // and rt uses only buildFirstPages(2), so the preview has to count the rest itself.
    void countedWhileShown()
    {
        QFETCH(bool, toTheLastPage);
        std::unique_ptr<MemoryRowSource> src(rows(3000));
        TReportRunTime whole;
        QVERIFY(whole.loadTemplate(listTemplate(400)));
        whole.setDefaultDataSet(src.get());
        QVERIFY(whole.buildPages());
        const int pages = whole.pageCount();

        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(listTemplate(400)));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildFirstPages(2));
        TPreviewForm form(rt);
        auto* status = form.findChild<QLabel*>(QStringLiteral("statusBar"));
        QCOMPARE(status->text(), QStringLiteral("第1／…页"));
        QVERIFY(button(&form, "button_next")->isEnabled());
        QVERIFY(button(&form, "button_last")->isEnabled());
        // Reads the first cell of a built page's last line, where the template puts the page
        // number; loadPage takes a zero-based page index, so footer(0) is page 1.
        auto footer = [&rt](int page) {
            TReportControl c;
            rt.loadPage(page, c);
            return c.line(c.lineCount() - 1)->cell(0)->text();
        };
        QCOMPARE(footer(0), QStringLiteral("第 1/… 页"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Jumping to the last page needs the total, so pagesCounted is already true right after
        // the click. Without the jump, the count finishes while the page is shown and QTRY_VERIFY
        // waits for it.
        if (toTheLastPage) {
            QTest::mouseClick(button(&form, "button_last"), Qt::LeftButton);
            QCOMPARE(form.pageNumber(), pages);
            QVERIFY(form.pagesCounted());
        }
        QTRY_VERIFY(form.pagesCounted());
        QCOMPARE(status->text(), QStringLiteral("第%1／%2页").arg(form.pageNumber()).arg(pages));
        QCOMPARE(footer(0), QStringLiteral("第 1/%1 页").arg(pages));
        // Pages built during the preview's count must match, byte for byte, the pages a single
        // buildPages gives. The check covers the two pages built first, the middle page and the
        // last page.
        for (int p : {0, 1, pages / 2, pages - 1})
            QCOMPARE(rt.pageStream(p), whole.pageStream(p));
        // The data set is given back once the count is through.
        QCOMPARE(src->controlsDisabled(), 0);
    }

    void deliveredListFitsTheWindow()
    {
        // A full A4 page of the delivered archive list: the height decides the zoom, and the page sits
        // centred in the area below the buttons.
        QFile file(QStringLiteral(":/templates/200700000007"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        using K = ReportRowSource::FieldKind;
        // Six text fields, the same six the print fields below name.
        MemoryRowSource src({{QStringLiteral("ARCHIVE_ID"), K::Text},
                             {QStringLiteral("ARCHIVE_NAME"), K::Text},
                             {QStringLiteral("ARCHIVE_TYPE_NAME"), K::Text},
                             {QStringLiteral("DATE_FIELD1"), K::Text},
                             {QStringLiteral("TEXT_FIELD1"), K::Text},
                             {QStringLiteral("TEXT_FIELD2"), K::Text}},
                            {});
        // Sixty rows fill at least two A4 pages; the archive numbers are 2009 followed by the row
        // number zero-padded to six digits.
        for (int i = 1; i <= 60; ++i)
            src.appendRow({QStringLiteral("2009%1").arg(i, 6, 10, QLatin1Char('0')),
                           QStringLiteral("办公室关于2009年度档案移交工作的第%1号通知").arg(i),
                           QStringLiteral("文书档案"), QStringLiteral("2009-03-25"), QStringLiteral("内部"),
                           QStringLiteral("A区1排%1柜").arg(i)});
        TReportRunTime rt;
        rt.setPrintFields(
            {{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, true},
             {QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("M"), true, true},
             {QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), QStringLiteral("M"), true, true},
             {QStringLiteral("DATE_FIELD1"), QStringLiteral("档案日期"), QStringLiteral("M"), true, true},
             {QStringLiteral("TEXT_FIELD1"), QStringLiteral("保密等级"), QStringLiteral("M"), true, true},
             {QStringLiteral("TEXT_FIELD2"), QStringLiteral("存放位置"), QStringLiteral("M"), true, true}});
        QVERIFY(rt.loadTemplate(file.readAll()));
        rt.setDefaultDataSet(&src);
        rt.setVarValue(QStringLiteral("单位名称"), QStringLiteral("东方市档案馆"));
        QVERIFY(rt.buildPages());
        QVERIFY(rt.pageCount() >= 2);

        TPreviewForm form(rt);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 100 × (550 − 110) / 1037 = 42.4; the width would allow 100 × (715 − 170) / 758 = 71.9.
        QCOMPARE(form.zoom(), 42);
        auto* view = form.findChild<ReportPageView*>();
        // The view is sized at the zoom using integer division: 758 × 42 / 100 = 318 and 1037 × 42
        // / 100 = 435.
        QCOMPARE(view->size(), QSize(758 * 42 / 100, 1037 * 42 / 100));
        auto* area = form.findChild<QWidget*>(QStringLiteral("PageArea"));
        const int port = static_cast<QScrollArea*>(area)->viewport()->width();
        // Equal gaps on both sides of the view, to within one pixel of rounding, mean the view is
        // centred in the viewport.
        QVERIFY2(qAbs(view->x() * 2 + view->width() - port) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(view->x()).arg(view->width()).arg(port)));
        QTest::mouseClick(button(&form, "button_next"), Qt::LeftButton);
        QCOMPARE(form.findChild<QLabel*>(QStringLiteral("statusBar"))->text(),
                 QStringLiteral("第2／%1页").arg(rt.pageCount()));
        if (!qEnvironmentVariableIsEmpty("VUZAZO_GRAB"))
            form.grab().save(QDir(qEnvironmentVariable("VUZAZO_GRAB")).filePath(QStringLiteral("preview-list.png")));
        // At 900 × 1000 the height allows 100 × 890 / 1037 = 85.8, rounded to 86, which is below
        // the width's 100 × 730 / 758 = 96.3, so the height still decides.
        form.resize(900, 1000);
        QTRY_COMPARE(form.zoom(), int(std::lround(100.0 * 890 / 1037)));
        if (!qEnvironmentVariableIsEmpty("VUZAZO_GRAB"))
            form.grab().save(
                QDir(qEnvironmentVariable("VUZAZO_GRAB")).filePath(QStringLiteral("preview-list-large.png")));
    }

    void pdfAndPrinting()
    {
        // The sink records the messages shown to the user, so the no-printer refusal can be
        // checked.
        RecordingSink sink;
        std::unique_ptr<MemoryRowSource> src(rows(5));
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(listTemplate(1037)));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        TPreviewForm form(rt);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("清单.pdf"));
        // The path is set before the click, and the PDF button writes there; the file's first five
        // bytes are then the PDF header.
        TPreviewForm::setNextPdfPath(path);
        QTest::mouseClick(button(&form, "button_pdf"), Qt::LeftButton);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        // The print button is only tried where no printer is installed; there it refuses with the
        // message 未安装打印机.
        if (!ReportPrinting::hasPrinter()) {
            QTest::mouseClick(button(&form, "button_print"), Qt::LeftButton);
            QCOMPARE(sink.last(), QStringLiteral("未安装打印机"));
        }
    }

    void printerGetsTheTemplatesPaperAndChosenPages()
    {
        // Printing goes through a QPrinter whose paper comes from the template; here the printer writes a
        // PDF file, so the sheets can be read back.
        std::unique_ptr<MemoryRowSource> src(rows(40));
        TReportControl tpl;
        QVERIFY(tpl.read(listTemplate(400)) == TReportControl::ReadResult::Ok);
        tpl.setPaper(9, 2, 2970, 2100); // A4 landscape
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(tpl.saveToBytes()));
        rt.setDefaultDataSet(src.get());
        QVERIFY(rt.buildPages());
        QVERIFY(rt.pageCount() >= 3);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // preparePrinter takes the paper size and orientation from the template, and both are
        // checked before anything is printed.
        ReportPrinting::preparePrinter(printer, rt.templateControl());
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        // Pages count from 1 and the range is inclusive: 2 to 3 prints two sheets, the second and
        // third pages, as the text checks below confirm.
        QVERIFY(rt.printPages(printer, 2, 3));

        // Without pdftotext the sheets cannot be read back, so the text checks are skipped; the
        // printing above has already run by then.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess p;
        p.start(tool, {path, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(20000));
        // NFKC folds the radical forms that pdftotext gives for some ideographs. U+2EDA is then
        // mapped to 页 by hand, and spaces are dropped, so "第 2/n 页" compares as "第2/n页".
        const QString text = QString::fromUtf8(p.readAllStandardOutput())
                                 .normalized(QString::NormalizationForm_KC)
                                 .replace(QChar(0x2EDA), QChar(0x9875))
                                 .remove(QLatin1Char(' '));
        QCOMPARE(text.count(QLatin1Char('\f')), 2); // two sheets
        QVERIFY2(text.contains(QStringLiteral("第2/%1页").arg(rt.pageCount())), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("第3/%1页").arg(rt.pageCount())));
        QVERIFY(!text.contains(QStringLiteral("第1/%1页").arg(rt.pageCount())));
    }

    void runTimeGoesThroughTheHost()
    {
        // Without a host the core has no printer; with the GUI's host the preview opens without one.
        RecordingSink sink;
        std::unique_ptr<MemoryRowSource> src(rows(3));
        TReportRunTime rt;
        QVERIFY(rt.loadTemplate(listTemplate(1037)));
        rt.setDefaultDataSet(src.get());
        // With the host cleared, Preview fails at once and sets errorText.
        ReportPrintHost::setInstance(nullptr);
        QVERIFY(!rt.Preview());
        QCOMPARE(rt.errorText(), QStringLiteral("未安装打印机"));
        // Installs the GUI host so that Preview can open the form.
        ReportPrinting::install();
        int shownPage = 0;
        // Preview runs the form modally and returns only once it closes. A timer polling every 20
        // ms therefore finds the active modal form, records its page number and rejects it.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* form = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget())) {
                shownPage = form->pageNumber();
                poll.stop();
                form->reject();
            }
        });
        poll.start();
        QVERIFY(rt.Preview(1));
        QCOMPARE(shownPage, 1);
        // Three rows fit on one page 1037 high.
        QCOMPARE(rt.pageCount(), 1);
    }

    void marginFormWritesTheTemplate()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("200700000007"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(listTemplate(1037));
        }
        TReportRunTime rt;
        // The template is loaded from a file, so accepting the dialog has a file to save to; the
        // copy read back below proves it.
        QVERIFY(rt.setReportFile(file));
        TMarginForm form(rt);
        QCOMPARE(form.windowTitle(), QStringLiteral("报表属性设置"));
        // A new template starts with a left margin of 20 mm.
        QCOMPARE(form.leftBox()->value(), 20);
        form.leftBox()->setValue(30);
        form.bottomBox()->setValue(25);
        // accept() writes both the file and the run time's template. The copy read back holds the
        // margins in millimetres, the pixel margin from marginPixels, and the page size unchanged.
        form.accept();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        TReportControl saved;
        QVERIFY(saved.loadFromFile(file));
        QCOMPARE(saved.leftMarginMm(), 30);
        QCOMPARE(saved.bottomMarginMm(), 25);
        QCOMPARE(saved.leftMargin(), TReportControl::marginPixels(30));
        QCOMPARE(saved.pageWidth(), 758);
        QCOMPARE(saved.pageHeight(), 1037);
        QCOMPARE(saved.paperSize(), 9); // A4 from the printer settings
        // The texts are written back as designed, not as bound.
        QCOMPARE(saved.line(2)->cell(0)->text(), QStringLiteral("<PageNum/>"));
        QCOMPARE(rt.templateControl().leftMarginMm(), 30);
    }
};

QTEST_MAIN(TestPreviewForm)
#include "tst_previewform.moc"
