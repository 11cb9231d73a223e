// The report chooser's paths on a 100,000-row archive list: the delivered list template previewed (time to
// the first page, and to every page counted while it is shown, with the page count then on page 1 and in the
// status bar), the whole report written to PDF beside QPdfWriter drawing the same grid directly, and the list
// exported to .xlsx; with the peak memory.
#include "core/archive/ArchiveFields.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Installation.h"
#include "core/report/ReportRowSource.h"
#include "core/report/ReportRunTime.h"
#include "gui/report/PreviewForm.h"
#include "gui/report/SelectPrintTableForm.h"
#include "gui/shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Takes the peak resident size from the VmHWM line of /proc/self/status, in kB: "VmHWM:   204800
// kB" gives 200.0 MB; returns -1 when the file or line is missing.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// One cell of a finished page, copied out so it can be drawn without the report engine: borders
// use cell and text uses text; in drawDirect an align of 1 centres, 2 right-aligns and anything
// else left-aligns; borders are left, top, right, bottom in that order.
struct GridCell
{
    QRect cell;
    QRect text;
    QString value;
    QFont font;
    int align;
    bool borders[4];
};

// QPdfWriter drawing finished pages' cells directly: borders and one-line texts at their baseline, the
// rest wrapped in their rectangle.
qint64 drawDirect(const QList<QList<GridCell>>& pages, const TReportControl& tpl, const QString& path)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(TReportRunTime::pageLayout(tpl));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scaling from template units to device pixels at 600 dpi lets the cell rectangles, which are
    // in template units, be drawn unchanged.
    p.scale(double(writer.width()) / tpl.pageWidth(), double(writer.height()) / tpl.pageHeight());
    for (int i = 0; i < pages.size(); ++i) {
        // Every page but the first needs a new page before it is drawn.
        if (i > 0)
            writer.newPage();
        for (const GridCell& c : pages[i]) {
            // The pen is one template unit wide after scaling.
            p.setPen(QPen(Qt::black, 1));
            const QRect r = c.cell;
            if (c.borders[0])
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (c.borders[1])
                p.drawLine(r.topLeft(), r.topRight());
            if (c.borders[2])
                p.drawLine(r.topRight(), r.bottomRight());
            if (c.borders[3])
                p.drawLine(r.bottomLeft(), r.bottomRight());
            // A cell with no text gets its borders only.
            if (c.value.isEmpty())
                continue;
            p.setFont(c.font);
            const QFontMetricsF fm(c.font);
            const double w = fm.horizontalAdvance(c.value);
            // Text that fits on one line is placed by hand at its baseline: for a 100-unit-wide
            // rectangle and a 40-unit text, centring puts x at left + 30.
            if (w <= c.text.width()) {
                const double x = c.align == 1   ? c.text.left() + (c.text.width() - w) / 2
                                 : c.align == 2 ? c.text.right() - w
                                                : c.text.left();
                p.drawText(QPointF(x, c.text.top() + fm.ascent()), c.value);
            } else {
                // Text wider than its rectangle is word-wrapped inside it, top-aligned, keeping
                // the same horizontal alignment.
                const int h = c.align == 1 ? Qt::AlignHCenter : c.align == 2 ? Qt::AlignRight : Qt::AlignLeft;
                p.drawText(c.text, h | Qt::AlignTop | Qt::TextWordWrap, c.value);
            }
        }
    }
    // Ending the painter finishes the PDF file, so the time includes writing it.
    p.end();
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before QApplication is built; offscreen is used unless the
    // caller has set one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Settings go to the temporary folder, and this too is set before QApplication exists.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    Startup::setUpApplication(app);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // "preview" as second argument: the preview figures only (for profiling the way to the first page).
    const bool previewOnly = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("preview");

    QString error;
    const QString install = dir.filePath(QStringLiteral("install"));
    if (!Installation::init(install, &error) ||
        Database::open(Installation::databaseDir(install), &error) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString dbDir = Installation::databaseDir(install);
    // A single type 001 is made, and every generated row belongs to it.
    ExecSql(QStringLiteral("INSERT INTO QN_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, PRIOR_ID, ARCHIVE_TYPE_NAME, "
                           "ORDER_ID) VALUES ('001', 'G001', '文书档案', 1)"));
    // The recursive CTE yields i = 1..rows: i = 1 gives ARCHIVE_RECORD_ID A000000001 and
    // ARCHIVE_ID 2001000001, and the names are assembled from phrases picked by i % 5, i % 6 and
    // (i / 7) % 6, so their lengths vary and some will wrap.
    if (!ExecSql(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO QN_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
                "DATE_FIELD1, TEXT_FIELD1, TEXT_FIELD2, CREATE_NAME, CREATE_DATE) "
                "SELECT printf('A%09d', i), '001', printf('%d%06d', 2000 + i % 25, i), "
                "CASE i % 5 WHEN 0 THEN '办公室' WHEN 1 THEN '财务处' WHEN 2 THEN '人事处' WHEN 3 THEN '基建处' "
                "ELSE '档案室' END || '关于' || (2000 + i % 25) || '年度' || "
                "CASE i % 6 WHEN 0 THEN '合同审查' WHEN 1 THEN '设备采购' WHEN 2 THEN '年度工作总结' WHEN 3 THEN "
                "'质量管理体系建设与运行情况' WHEN 4 THEN '干部任免' ELSE '档案移交' END || '的' || "
                "CASE (i / 7) % 6 WHEN 0 THEN '通知' WHEN 1 THEN '纪要' WHEN 2 THEN '报告' WHEN 3 THEN '请示' "
                "WHEN 4 THEN '方案的批复' ELSE '决定' END, "
                "printf('%d-%02d-%02d', 2000 + i % 25, 1 + i % 12, 1 + i % 28), "
                "CASE i % 4 WHEN 0 THEN '公开' WHEN 1 THEN '内部' WHEN 2 THEN '秘密' ELSE '机密' END, "
                "printf('%s区%d排%d柜', char(65 + i % 4), 1 + i % 9, 1 + i % 12), '李四', '2009-01-01' FROM n")
                .arg(rows))) {
        std::fprintf(stderr, "could not fill the list\n");
        return 1;
    }
    // When the field definitions cannot be read, an empty field set is used.
    ArchiveFields::ensureDefaults(&error);
    const ArchiveFields::Fields fields = ArchiveFields::read(&error).value_or(ArchiveFields::Fields());
    // The statement lists every row with no condition, ordered by ARCHIVE_ID, and printFields
    // gives the columns of the report.
    const QString sql = ArchiveFields::listStatement(fields, QString(), QStringLiteral(" ORDER BY ARCHIVE_ID"));
    const TPrintFieldsArray printFields = ArchiveFields::printFields(fields, true);
    // Memory before any report work, printed as the baseline of the memory line.
    const double before = peakMb();

    // Preview: from the chooser's preview command to the first page shown, the way ReportPrinting::preview
    // goes (the pages up to the first shown are counted first, the rest while it is on screen).
    QElapsedTimer t;
    t.start();
    StatementRowSource source(sql, 0);
    TReportRunTime rt;
    rt.setPrintFields(printFields);
    rt.setReportFile(QDir(dbDir).filePath(QStringLiteral("200700000007")));
    rt.setDefaultDataSet(&source);
    rt.setVarValue(QStringLiteral("单位名称"), QStringLiteral("东方市档案馆"));
    rt.setTitle(QStringLiteral("档案资料"));
    // Only the first pages are built before the preview opens; the rest are counted by the preview
    // while it is on screen.
    if (!rt.buildFirstPages(2)) {
        std::fprintf(stderr, "building failed\n");
        return 1;
    }
    auto* preview = new TPreviewForm(rt);
    preview->show();
    // A single pass of events shows the window, and the time to the first page ends there.
    QApplication::processEvents();
    const qint64 first = t.elapsed();
    const QString firstStatus = preview->statusText();
    // Loads page 1 and returns the text of its first cell that begins with "第 1/", or an empty
    // string if there is none; it is called both before and after counting so the two page-number
    // texts can be compared.
    auto pageOneNumber = [&rt] {
        TReportControl one;
        rt.loadPage(0, one);
        for (int l = 0; l < one.lineCount(); ++l)
            for (int c = 0; c < one.line(l)->cellCount(); ++c)
                if (one.line(l)->cell(c)->text().startsWith(QStringLiteral("第 1/")))
                    return one.line(l)->cell(c)->text();
        return QString();
    };
    const QString firstShownNumber = pageOneNumber();
    // The rest are counted while the first page is on screen.
    while (!preview->pagesCounted() && preview->isVisible())
        QApplication::processEvents();
    const qint64 counted = t.elapsed();
    const int pages = rt.pageCount();
    const QString status = preview->statusText();
    const QString firstNumber = pageOneNumber();
    TReportControl page;
    // The last page holds the last record: the count was right.
    rt.loadPage(pages - 1, page);
    bool lastHoldsLast = false;
    for (int l = 0; l < page.lineCount(); ++l)
        for (int c = 0; c < page.line(l)->cellCount(); ++c)
            lastHoldsLast = lastHoldsLast || page.line(l)->cell(c)->text() == QString::number(rows);
    QElapsedTimer last;
    last.start();
    // Jumping to the last page is timed by itself, with one pass of events to show it.
    preview->lastPage();
    QApplication::processEvents();
    const qint64 toLast = last.elapsed();
    // The preview is deleted here, but rt stays alive and is used for the PDF and the grid below.
    delete preview;
    if (previewOnly) {
        std::printf("preview of a %d-row archive list: first page shown at %lld ms (status \"%s\", page 1 reads "
                    "\"%s\"); every page counted at %lld ms: %d pages, status \"%s\", page 1 reads \"%s\"; last "
                    "page holds record %d: %s\n",
                    rows, first, qPrintable(firstStatus), qPrintable(firstShownNumber), counted, pages,
                    qPrintable(status), qPrintable(firstNumber), rows, lastHoldsLast ? "yes" : "NO");
        Database::close();
        return 0;
    }

    // The whole report as PDF.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    // The PDF time covers the whole report, rendered by rt.
    t.restart();
    if (!rt.writePdf(pdf, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = t.elapsed();

    // The list to .xlsx.
    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    // Each print field becomes an export column with its field name and caption, and names limits
    // the rows to those same fields.
    TExcelFieldArray columns;
    QStringList names;
    for (const PrintField& f : printFields) {
        columns.append({f.fieldName, QString(), f.caption});
        names << f.fieldName;
    }
    t.restart();
    bool exported = false;
    QString exportError;
    {
        StatementRowSource exportSource(sql, 0);
        ReportSourceRows exportRows(&exportSource);
        exportRows.useFields(names);
        // One totals row, labelled 合计, is passed to the export.
        exported = SheetExport::exportToXlsx(xlsx, QStringLiteral("档案资料"), true, &exportRows, columns, {},
                                             {{QStringLiteral("合计"), QString(), QString()}}, &exportError);
    }
    const qint64 xlsxMs = t.elapsed();
    // Peak memory after preview, PDF and export, taken before the grid is collected below, so the
    // cells held for the direct drawing are not part of it.
    const double peak = peakMb();

    // QPdfWriter drawing the same cells, collected from the pages beforehand.
    QList<QList<GridCell>> grid;
    // Every page's cells are copied into memory first, reusing the same page control, so the
    // direct time covers only drawing with QPdfWriter.
    for (int i = 0; i < pages; ++i) {
        rt.loadPage(i, page);
        QList<GridCell> cells;
        for (int l = 0; l < page.lineCount(); ++l)
            for (int k = 0; k < page.line(l)->cellCount(); ++k) {
                const TReportCell* cell = page.line(l)->cell(k);
                // The borders are stored in GridCell's order: left, top, right, bottom.
                cells.append({cell->cellRect().toQRect(),
                              cell->textRect().toQRect(),
                              cell->text(),
                              cell->font(),
                              cell->horzAlign(),
                              {cell->leftLine().isOn(), cell->topLine().isOn(), cell->rightLine().isOn(),
                               cell->bottomLine().isOn()}});
            }
        grid.append(cells);
    }
    const qint64 direct = drawDirect(grid, rt.templateControl(), dir.filePath(QStringLiteral("direct.pdf")));

    std::printf("chooser on a %d-row archive list (delivered list template, A4)\n", rows);
    std::printf("  preview: first page shown at %lld ms (status \"%s\", page 1 reads \"%s\"); every page counted "
                "at %lld ms while it is shown: %d pages, status \"%s\", page 1 reads \"%s\"; last page holds "
                "record %d: %s; last page shown in %lld ms\n",
                first, qPrintable(firstStatus), qPrintable(firstShownNumber), counted, pages, qPrintable(status),
                qPrintable(firstNumber), rows, lastHoldsLast ? "yes" : "NO", toLast);
    // The ratio divides the report's PDF time by the direct drawing's time: 3000 ms against 1000
    // ms prints 3.00x.
    std::printf("  PDF:     whole report %lld ms (%.1f MB), QPdfWriter drawing the same grid %lld ms: %.2fx\n", pdfMs,
                QFileInfo(pdf).size() / 1048576.0, direct, double(pdfMs) / double(direct));
    // The time is taken to be at least 1 ms before dividing, so 100,000 rows in 2,000 ms give
    // 50000 rows/s.
    std::printf("  xlsx:    %d rows in %lld ms: %.0f rows/s%s\n", rows, xlsxMs, rows * 1000.0 / qMax<qint64>(1, xlsxMs),
                exported ? "" : qPrintable(QStringLiteral(" (FAILED: ") + exportError + QStringLiteral(")")));
    std::printf("  memory:  peak %.0f MB through preview, PDF and export (%.0f MB before the report)\n", peak, before);
    Database::close();
    return 0;
}
