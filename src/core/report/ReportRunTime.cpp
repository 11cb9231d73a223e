/*
 * Turns a template and the registered row sources into pages. Cell texts are classified once into
 * bindings; the line holding the first # cell is the data line, the lines above it form the head
 * and the lines below it the footer. A measuring pass walks the records, computes each row's
 * height without building the row, and splits the rows into page plans carrying page sums and
 * running totals. The pass can stop after some pages and resume later while the walk stays open. A
 * page is built only when it is asked for, from its plan, and is then drawn for printing, preview
 * or PDF.
 */
#include "core/report/ReportRunTime.h"

#include "core/common/Clock.h"
#include "core/common/Files.h"
#include "core/common/PdfText.h"
#include "core/common/ValueFormat.h"
#include "core/report/ReportRowSource.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>

#include <array>
#include <climits>
#include <cmath>

namespace {

// This is the single print host used by Preview and Print. It is null until setInstance is called,
// and without it both calls fail with NoPrinter.
ReportPrintHost* g_host = nullptr;

// These are the messages kept for the user. BuildFailed is used when a binding cannot be resolved,
// NoRecords when there is no record or a row does not fit, OpenFailed for an unreadable template,
// NoPrinter when there is no host, and SumFailed when a summed value is not a finite number.
const QString BuildFailed = QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确");
const QString NoRecords = QStringLiteral("没有数据记录");
const QString OpenFailed = QStringLiteral("打开报表错误");
const QString NoPrinter = QStringLiteral("未安装打印机");
const QString SumFailed = QStringLiteral("统计时发生错误，请检查模板设置是否正确");

using Sums = std::array<double, TReportRunTime::SumColumns>;

// What a template cell's text asks for.
enum class CellKind
{
    Literal,
    // An @ text: one value taken from the data set's current record.
    Single,
    // A # text: a field repeated on each data row. The first such cell decides which line is the
    // data line.
    Rows,
    // Page numbers and sums, which are filled in only when a page is built.
    PageTime,
    // Any other backquoted name. It is replaced from setVarValue or from the clock.
    Variable,
    // The exact row-number marker. It shows the 1-based record number on data rows.
    RowNumber
};

// dataSetName is upper-cased. A name that is not registered, an empty one included, resolves to
// the default data set.
struct Binding
{
    CellKind kind = CellKind::Literal;
    QString dataSetName;
    QString fieldName;
    QString variable; // upper-cased
};

QString withoutBlanks(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            out += c;
    return out;
}

// The first character decides the kind: @ is a single value, # is rows, a backquote starts
// page-time text, the row-number marker or a variable, and anything else is literal. The text
// before the first dot names the data set, with spaces and tabs dropped: "# Orders . Total" gives
// ORDERS and Total. Without a dot, the data set name stays empty.
Binding classify(const QString& text)
{
    Binding b;
    if (text.startsWith(QLatin1Char('@')) || text.startsWith(QLatin1Char('#'))) {
        b.kind = text.startsWith(QLatin1Char('@')) ? CellKind::Single : CellKind::Rows;
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            b.fieldName = withoutBlanks(text.mid(1));
        } else {
            b.dataSetName = withoutBlanks(text.mid(1, dot - 1)).toUpper();
            b.fieldName = withoutBlanks(text.mid(dot + 1));
        }
        return b;
    }
    if (text.startsWith(QLatin1Char('`'))) {
        const QString up = text.toUpper();
        // `SUMPAGE( is a page-time sum too, though it does not begin with `SUM(.
        if (up.startsWith(QStringLiteral("`PAGENUM")) || up.startsWith(QStringLiteral("`SUM(")) ||
            up.startsWith(QStringLiteral("`SUMPAGE(")))
            b.kind = CellKind::PageTime;
        else if (text.trimmed() == QStringLiteral("`序号"))
            b.kind = CellKind::RowNumber;
        else {
            // Variable names are trimmed and upper-cased, so "`date " looks up DATE.
            b.kind = CellKind::Variable;
            b.variable = text.mid(1).trimmed().toUpper();
        }
    }
    return b;
}

// A footer line holding such a cell is left out of f1, so grand totals appear only in the last
// page's footer.
bool isSumAll(const QString& text)
{
    return text.startsWith(QStringLiteral("`SUM("), Qt::CaseInsensitive);
}

// A comma goes before every group of three digits counted from the right: 1234567 becomes
// 1,234,567. The input must contain digits only, with no sign.
QString groupThousands(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

// The 大写金额 format is rounded half up to two places and passed to MoneyToChinese, and an empty
// format uses numberText. Otherwise the number of decimals is the count of 0 and # characters
// after the first dot, and a comma anywhere turns on grouping. With "#,##0.00", a rounded text of
// 1234567.89 becomes 1,234,567.89.
QString formatReportNumber(double value, const QString& format, QString* error)
{
    if (format == QStringLiteral("大写金额"))
        return MoneyToChinese(formatHalfUp(value, 2), error);
    if (format.isEmpty())
        return ReportRowSource::numberText(value);
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < format.size(); ++i)
            if (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#'))
                ++decimals;
    QString text = formatHalfUp(value, decimals);
    if (!format.contains(QLatin1Char(',')))
        return text;
    QString sign;
    // The sign is removed so it is not grouped with the digits, then put back in front: -1234.50
    // becomes -1,234.50.
    if (text.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? text : text.left(dot);
    return sign + groupThousands(intPart) + (dot < 0 ? QString() : text.mid(dot));
}

ReportPrintHost* ReportPrintHost::instance()
{
    return g_host;
}

void ReportPrintHost::setInstance(ReportPrintHost* host)
{
    g_host = host;
}

// ---------------------------------------------------------------------------------------------------------

struct TReportRunTime::Builder
{
    // A line built for output. source holds the template cell behind each built cell at the same
    // index, and sums holds this row's values in the first SumColumns positions.
    struct Built
    {
        std::unique_ptr<TReportLine> line;
        QList<const TReportCell*> source;
        Sums sums{};
    };
    // The sums passed to pageTimeText: pageSums serve `SUMPAGE, and grand holds the totals through
    // this page for `SUM.
    struct Page
    {
        std::vector<Built> lines;
        Sums pageSums{};
        Sums grand{};
    };
    struct Resolved
    {
        Binding binding;
        ReportRowSource* dataSet = nullptr;
        int field = -1;
    };

    TReportRunTime& rt;
    const TReportControl& tpl;
    // The control given to built lines as their owner. It copies the template's page settings, and
    // lines move out of it only when buildPage adopts them into its output.
    TReportControl scratch;
    // The resolved binding of each template cell, filled by resolve(). Every cell processed there
    // gets an entry, literals included.
    QHash<const TReportCell*, Resolved> cells;
    // The texts already warned about, so each warning reaches m_warnings only once.
    QSet<QString> warned;
    // Set when a summed value fails while a line is built. start and finish then report failure.
    bool failed = false;

    Builder(TReportRunTime& r) : rt(r), tpl(r.m_template) { scratch.copyPageFrom(tpl); }

    void warnOnce(const QString& text)
    {
        if (!warned.contains(text)) {
            warned.insert(text);
            rt.m_warnings << text;
        }
    }

    QString number(double value, const QString& format)
    {
        QString error;
        const QString text = formatReportNumber(value, format, &error);
        if (!error.isEmpty())
            warnOnce(error);
        return text;
    }

    // Fails as a whole at the first field cell whose data set is missing, cannot be opened, or
    // lacks the named field; start() then reports BuildFailed. A data set that is closed is opened
    // here.
    bool resolve()
    {
        for (int li = 0; li < tpl.lineCount(); ++li)
            for (int ci = 0; ci < tpl.line(li)->cellCount(); ++ci) {
                const TReportCell* c = tpl.line(li)->cell(ci);
                Resolved r;
                r.binding = classify(c->text());
                if (r.binding.kind == CellKind::Single || r.binding.kind == CellKind::Rows) {
                    r.dataSet = rt.dataSet(r.binding.dataSetName);
                    if (!r.dataSet || (!r.dataSet->isOpen() && !r.dataSet->open()))
                        return false;
                    r.field = r.dataSet->fieldIndex(r.binding.fieldName);
                    if (r.field < 0)
                        return false;
                }
                cells.insert(c, r);
            }
        return true;
    }

    // Values set through setVarValue come first, so a report can set DATE itself. The clock is
    // read on every call, and an unknown name gives empty text.
    QString variable(const QString& name) const
    {
        if (auto it = rt.m_variables.constFind(name); it != rt.m_variables.constEnd())
            return it.value();
        const QDateTime now = Clock::now();
        if (name == QStringLiteral("DATE"))
            return now.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (name == QStringLiteral("TIME"))
            return now.time().toString(QStringLiteral("HH:mm:ss"));
        if (name == QStringLiteral("DATETIME"))
            return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return {};
    }

    // Blob fields become pictures. Bytes starting with BM are stored as a bitmap unchanged;
    // anything else is decoded by QImage. An empty blob leaves the cell blank.
    void fillValue(const Resolved& r, TReportCell* c)
    {
        ReportRowSource* ds = r.dataSet;
        const QVariant v = ds->value(r.field);
        if (ds->fieldKind(r.field) == ReportRowSource::FieldKind::Blob) {
            c->setText(QString());
            const QByteArray bytes = v.toByteArray();
            if (bytes.isEmpty())
                return;
            if (bytes.startsWith("BM"))
                c->setBitmap(bytes);
            else
                c->setPicture(QImage::fromData(bytes));
            return;
        }
        // A numeric null shows as blank. A numeric value with a display format goes through
        // number(); all other values use displayText.
        if (ds->isNumeric(r.field)) {
            if (ds->isNull(r.field)) {
                c->setText(QString());
                return;
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok && !c->displayFormat().isEmpty()) {
                c->setText(number(d, c->displayFormat()));
                return;
            }
        }
        c->setText(ds->displayText(r.field));
    }

    // Copies each template cell and fills it from its binding. With empty set, it builds a filler
    // row with every text cleared. Only on the data line are # numeric values added to the row
    // sums, and only for the first SumColumns cell positions, so a row's sums and the measuring
    // pass's sums agree.
    Built buildLine(const TReportLine& t, bool inDataLine, int rowNo, bool empty)
    {
        Built b;
        b.line = std::make_unique<TReportLine>(&scratch);
        b.line->setSetHeight(t.setHeight());
        for (int i = 0; i < t.cellCount(); ++i) {
            const TReportCell* tc = t.cell(i);
            TReportCell* c = b.line->appendCell();
            c->copyFrom(*tc);
            b.source.append(tc);
            if (empty) {
                c->setText(QString());
                continue;
            }
            const Resolved& r = cells[tc];
            switch (r.binding.kind) {
            case CellKind::Single:
            case CellKind::Rows:
                fillValue(r, c);
                if (inDataLine && r.binding.kind == CellKind::Rows && i < SumColumns && r.dataSet->isNumeric(r.field) &&
                    !r.dataSet->isNull(r.field)) {
                    bool ok = false;
                    const double d = r.dataSet->value(r.field).toDouble(&ok);
                    // A value that does not convert to a finite number is warned about once and
                    // marks the build as failed, instead of being added to the totals.
                    if (!ok || !std::isfinite(d)) {
                        warnOnce(SumFailed);
                        failed = true;
                    } else {
                        b.sums[size_t(i)] += d;
                    }
                }
                break;
            case CellKind::RowNumber:
                // Outside the data line the marker shows nothing.
                c->setText(inDataLine ? QString::number(rowNo) : QString());
                break;
            case CellKind::Variable:
                c->setText(variable(r.binding.variable));
                break;
            case CellKind::PageTime:
            // Page-time texts keep the template text for pageTimeText, and literals stay as
            // copied.
            case CellKind::Literal:
                break;
            }
        }
        return b;
    }

    // Links the cells of lines whose template cells are merged to the nearest built copy of the owner above.
    static void linkMerges(std::vector<Built*>& lines)
    {
        // latest maps each template cell to its most recent built copy, so a repeated row merges
        // with the copy of its owner on the same line or the nearest line above. A cell that
        // already has an owner is skipped, as is an owner that has an owner itself, an owner that
        // is the cell itself, and an owner not yet built.
        QHash<const TReportCell*, TReportCell*> latest;
        for (Built* b : lines)
            for (int i = 0; i < b->line->cellCount(); ++i) {
                TReportCell* c = b->line->cell(i);
                const TReportCell* src = b->source[i];
                if (!c->ownerCell() && src->ownerCell()) {
                    TReportCell* owner = latest.value(src->ownerCell());
                    if (owner && owner != c && !owner->ownerCell())
                        TReportRunTime::Builder::merge(owner, c);
                }
                latest.insert(src, c);
            }
    }

    static void merge(TReportCell* owner, TReportCell* c);

    static void updateHeights(std::vector<Built>& group)
    {
        for (Built& b : group)
            b.line->updateHeights();
    }

    // Sums the heights of the lines, so updateHeights must have run on the group first.
    static int height(const std::vector<Built>& group)
    {
        int h = 0;
        for (const Built& b : group)
            h += b.line->height();
        return h;
    }

    // A copy of a group of built lines, with the merges inside the group.
    std::vector<Built> clone(const std::vector<Built>& group)
    {
        std::vector<Built> out;
        QHash<const TReportCell*, TReportCell*> map;
        for (const Built& b : group) {
            Built n;
            n.line = std::make_unique<TReportLine>(&scratch);
            n.line->setSetHeight(b.line->setHeight());
            n.source = b.source;
            for (int i = 0; i < b.line->cellCount(); ++i) {
                TReportCell* c = n.line->appendCell();
                c->copyFrom(*b.line->cell(i));
                map.insert(b.line->cell(i), c);
            }
            out.push_back(std::move(n));
        }
        for (size_t k = 0; k < group.size(); ++k)
            for (int i = 0; i < group[k].line->cellCount(); ++i) {
                const TReportCell* orig = group[k].line->cell(i);
                if (orig->ownerCell() && map.contains(orig->ownerCell()))
                    merge(map.value(orig->ownerCell()), out[k].line->cell(i));
            }
        return out;
    }

    // Reads the numbers inside the first parentheses as 1-based columns joined by + and -:
    // "`SUM(1+3-2)" gives sums[0] + sums[2] - sums[1]. A missing ")", a term that is not a number,
    // or an empty term such as a leading sign warns with the syntax text and yields 0. Column 0
    // gets its own warning, and columns beyond SumColumns count as 0.
    double evalSum(const QString& text, const Sums& sums, bool pageSum)
    {
        const QString syntax = pageSum ? QStringLiteral("统计时发生错误，请检查`Sumpage()设置是否正确")
                                       : QStringLiteral("统计时发生错误，请检查`SumAll()设置是否正确");
        const QString zero = pageSum ? QStringLiteral("模板中`Sumpage()括号内参数不应为零")
                                     : QStringLiteral("模板中`SumAll()括号内参数不应为零");
        const qsizetype open = text.indexOf(QLatin1Char('('));
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0) {
            warnOnce(syntax);
            return 0;
        }
        const QString inner = text.mid(open + 1, close - open - 1);
        double result = 0;
        int sign = 1;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= inner.size(); ++i) {
            if (i < inner.size() && inner.at(i) != QLatin1Char('+') && inner.at(i) != QLatin1Char('-'))
                continue;
            bool ok = false;
            const int column = inner.mid(start, i - start).trimmed().toInt(&ok);
            if (!ok || column < 0) {
                warnOnce(syntax);
                return 0;
            }
            if (column == 0) {
                warnOnce(zero);
                return 0;
            }
            if (column <= SumColumns)
                result += sign * sums[size_t(column - 1)];
            if (i < inner.size())
                sign = inner.at(i) == QLatin1Char('-') ? -1 : 1;
            start = i + 1;
        }
        return result;
    }

    // "`PAGENUM" gives the page number, "`PAGENUM/" gives the page and then the total, and
    // "`PAGENUM-" gives the total and then the page. A page sum of zero shows blank, while a grand
    // total of zero shows 0. Any other page-time text, such as "`PAGENUM" followed by more words,
    // becomes empty.
    void pageTimeText(TReportCell* c, int page, int count, const Page& p)
    {
        const QString text = c->text();
        const QString up = text.trimmed().toUpper();
        // A page shown while the rest are still being counted has no total yet.
        const QString total = count < 0 ? QStringLiteral("…") : QString::number(count);
        if (up == QStringLiteral("`PAGENUM"))
            c->setText(QStringLiteral("第 %1 页").arg(page));
        else if (up == QStringLiteral("`PAGENUM/"))
            c->setText(QStringLiteral("第 %1/%2 页").arg(page).arg(total));
        else if (up == QStringLiteral("`PAGENUM-"))
            c->setText(QStringLiteral("第 %1-%2 页").arg(total).arg(page));
        else if (up.startsWith(QStringLiteral("`SUMPAGE("))) {
            const double v = evalSum(text, p.pageSums, true);
            c->setText(v == 0 ? QString() : number(v, c->displayFormat()));
        } else if (up.startsWith(QStringLiteral("`SUM("))) {
            const double v = evalSum(text, p.grand, false);
            c->setText(v == 0 ? QStringLiteral("0") : number(v, c->displayFormat()));
        } else {
            c->setText(QString());
        }
    }

    // What a page holds: a run of records, the empty rows that fill the last page, and the sums.
    struct PagePlan
    {
        // The first record of the page (0-based) and how many records the page holds.
        int first = 0;
        int count = 0;
        // The number of filler rows added after the last record.
        int blanks = 0;
        // The last page uses the f2 footer; all other pages use f1.
        bool last = false;
        Sums pageSums{};
        // The running totals through this page, set by emitPlan.
        Sums grand{};
    };

    // Measuring a data-line cell without building it: the layout rule of TReportCell, with a quick width
    // estimate from remembered character advances for the common one-line value.
    struct Measure
    {
        const TReportCell* cell = nullptr;
        bool fixed = false; // no room for text: the height never depends on it
        int fixedHeight = 0;
        int oneLine = 0; // height of a one-line text
        double width = 0;
        QFontMetricsF metrics{QFont()};
        QHash<char16_t, double> advances;

        // Adds up cached per-character advances. A surrogate cannot be measured one unit at a
        // time, so it returns a huge width that forces the exact measurement.
        double estimate(const QString& text)
        {
            double w = 0;
            for (QChar c : text) {
                if (c.isSurrogate())
                    return 1e9; // measured exactly
                const char16_t u = c.unicode();
                auto it = advances.constFind(u);
                if (it == advances.constEnd())
                    it = advances.insert(u, metrics.horizontalAdvance(c));
                w += it.value();
            }
            return w;
        }

        int height(const QString& text)
        {
            if (fixed)
                return fixedHeight;
            // Only non-empty, single-line texts within the cell text limit try the shortcut; the
            // limit is compared at two bytes per UTF-16 unit.
            if (!text.isEmpty() && text.size() * 2 <= MaxCellTextBytes && !text.contains(QLatin1Char('\n')) &&
                !text.contains(QLatin1Char('\r'))) {
                // Kerning and shaping move a text's width a little from the sum of its characters: only a
                // clear fit skips the exact measurement.
                const double w = estimate(text);
                // The shortcut needs a margin of one pixel plus 2% of the estimate. In an area 100
                // wide, an estimate of 96 passes (100 - 1 - 1.92 = 97.08), while 98 goes to
                // requiredHeightFor.
                if (w <= width - 1.0 - w * 0.02)
                    return oneLine;
            }
            return cell->requiredHeightFor(text);
        }
    };

    // Paging state, kept between the measuring pass and the page builds.
    std::vector<PagePlan> plan;
    // -1 when the template has no # cell. In that case every line is head and the report is one
    // page.
    int dataLine = -1;
    // The data set of the first # cell. Its records decide the paging, even when other # cells
    // name other data sets.
    ReportRowSource* rows = nullptr;
    // f1 is the footer of ordinary pages, without the lines holding "`SUM(". f2 is the footer of
    // the last page and holds every footer line.
    std::vector<Built> head, f1, f2;

    // The text a data-line cell gets for the current record (as buildLine gives it), for measuring.
    QString cellText(const TReportCell* tc, int rowNo)
    {
        const Resolved& r = cells[tc];
        switch (r.binding.kind) {
        case CellKind::Single:
        case CellKind::Rows: {
            ReportRowSource* ds = r.dataSet;
            if (ds->fieldKind(r.field) == ReportRowSource::FieldKind::Blob)
                return {};
            if (ds->isNumeric(r.field)) {
                if (ds->isNull(r.field))
                    return {};
                bool ok = false;
                const double d = ds->value(r.field).toDouble(&ok);
                if (ok && !tc->displayFormat().isEmpty())
                    return number(d, tc->displayFormat());
            }
            return ds->displayText(r.field);
        }
        case CellKind::RowNumber:
            return QString::number(rowNo);
        case CellKind::Variable:
            return variable(r.binding.variable);
        case CellKind::PageTime:
        case CellKind::Literal:
            break;
        }
        return tc->text();
    }

    // Tells every data set which of its fields the report reads.
    void announceFields()
    {
        // Each data set gets its fields once, without duplicates. A StatementRowSource then reads
        // only those columns.
        QHash<ReportRowSource*, QList<int>> used;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (it->dataSet && it->field >= 0 && !used[it->dataSet].contains(it->field))
                used[it->dataSet].append(it->field);
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            it.key()->useFields(it.value());
    }

    // A data-line cell whose column feeds the sums, with the data set and field its value comes
    // from.
    struct SumCell
    {
        int column;
        ReportRowSource* dataSet;
        int field;
    };
    // Where the measuring pass stands between its steps: the next record, the page being filled and the
    // sums so far. Pages already planned never change again.
    struct Pass
    {
        bool done = false;
        // The number of records, known once the pass reaches the end.
        int count = 0;
        // The next record to measure when the pass resumes.
        int next = 0;
        // avail is the page height less the top and bottom margins. rowsH is the height of the
        // rows placed so far on the page being filled.
        int avail = 0, headH = 0, f1H = 0, f2H = 0, blankH = 0, rowsH = 0;
        std::vector<Measure> measures;
        QList<SumCell> sumCells;
        PagePlan page;
        // The sums of the last record placed, kept so finish() can move that record to a page of
        // its own.
        Sums lastSums{};
        Sums grand{};
    } pass;

    // The measuring pass, first part: the head and the footers built, the data line's cells prepared.
    // Nothing is built but the head and the footers, so the page count is known long before a long report
    // is drawn.
    bool start()
    {
        // A binding that cannot be resolved stops the report with BuildFailed.
        if (!resolve()) {
            rt.m_error = BuildFailed;
            return false;
        }
        announceFields();
        const TReportCell* firstRowCell = nullptr;
        // The data line is the first line with a cell whose text starts with #.
        for (int li = 0; li < tpl.lineCount() && dataLine < 0; ++li)
            for (int ci = 0; ci < tpl.line(li)->cellCount(); ++ci)
                if (tpl.line(li)->cell(ci)->text().startsWith(QLatin1Char('#'))) {
                    dataLine = li;
                    firstRowCell = tpl.line(li)->cell(ci);
                    break;
                }

        // Without a data line, every line is head and the whole report is a single page marked
        // last. No records are read.
        if (dataLine < 0) {
            for (int li = 0; li < tpl.lineCount(); ++li)
                head.push_back(buildLine(*tpl.line(li), false, 0, false));
            plan.push_back(PagePlan{});
            plan.back().last = true;
            checkPageTimeTexts();
            pass.done = true;
            return !failed;
        }

        // The records are not counted beforehand: the pass finds the end of the list by reading to it.
        rows = cells[firstRowCell].dataSet;
        // The pass starts from the first record. The seek result is not checked, because measure()
        // finds an empty list by itself.
        rows->seek(0);

        for (int li = 0; li < dataLine; ++li)
            head.push_back(buildLine(*tpl.line(li), false, 0, false));
        for (int li = dataLine + 1; li < tpl.lineCount(); ++li) {
            const TReportLine* t = tpl.line(li);
            // A footer line with any "`SUM(" cell is left out of f1. f1 gets a copy of each other
            // line, and f2 keeps the original of every line.
            bool sumAll = false;
            for (int ci = 0; ci < t->cellCount(); ++ci)
                sumAll = sumAll || isSumAll(t->cell(ci)->text());
            Built b = buildLine(*t, false, 0, false);
            if (!sumAll)
                f1.push_back(Builder::cloneOne(b, scratch));
            f2.push_back(std::move(b));
        }
        // Merges are linked and heights computed for each group on its own, so a cell never owns a
        // cell of another group.
        for (std::vector<Built>* g : {&head, &f1, &f2}) {
            std::vector<Built*> ptrs;
            for (Built& b : *g)
                ptrs.push_back(&b);
            linkMerges(ptrs);
            updateHeights(*g);
        }
        if (failed)
            return false;
        pass.avail = tpl.pageHeight() - tpl.topMargin() - tpl.bottomMargin();
        pass.headH = height(head);
        pass.f1H = height(f1);
        pass.f2H = height(f2);

        const TReportLine* line = tpl.line(dataLine);
        pass.measures.resize(size_t(line->cellCount()));
        for (int i = 0; i < line->cellCount(); ++i) {
            const TReportCell* tc = line->cell(i);
            Measure& m = pass.measures[size_t(i)];
            m.cell = tc;
            // A cell whose margins leave no room for text always has the height of empty text.
            m.fixed = 2 * tc->textMargin() >= tc->width();
            m.fixedHeight = tc->requiredHeightFor(QString());
            m.metrics = QFontMetricsF(tc->font());
            // The width of the text area, at least 1.
            m.width = qMax(1, tc->width() - 2 * tc->textMargin());
            // The height of a one-line text, measured with a single wide character as the sample.
            m.oneLine = tc->requiredHeightFor(QStringLiteral("汉"));
            const Resolved& r = cells[tc];
            // Only # numeric cells within the first SumColumns positions are summed, the same as
            // in buildLine.
            if (r.binding.kind == CellKind::Rows && i < SumColumns && r.dataSet->isNumeric(r.field))
                pass.sumCells.append({i, r.dataSet, r.field});
        }
        // A filler row has no text, so its height is the largest of the line's and the cells' set
        // heights and the cells' empty-text heights.
        pass.blankH = qMax(line->setHeight(), [&] {
            int h = 0;
            for (int i = 0; i < line->cellCount(); ++i)
                h = qMax(h, qMax(line->cell(i)->setHeight(), pass.measures[size_t(i)].fixedHeight));
            return h;
        }());
        return true;
    }

    // Adds the page's sums to the running totals and stores the plan with the totals so far, so
    // page n's `SUM shows the sum through page n.
    void emitPlan(PagePlan& p)
    {
        for (int i = 0; i < SumColumns; ++i)
            pass.grand[size_t(i)] += p.pageSums[size_t(i)];
        p.grand = pass.grand;
        plan.push_back(p);
    }

    // The measuring pass, going on: every record's row height and sums, and from them the pages, until
    // the last record, or until `pages` pages are planned and `ms` milliseconds have passed (ms < 0: no
    // time limit). false when the report cannot be made (rt.m_error says why).
    bool measure(int pages, qint64 ms)
    {
        if (pass.done)
            return true;
        QElapsedTimer clock;
        clock.start();
        const TReportLine* line = tpl.line(dataLine);
        PagePlan& page = pass.page;
        const int from = pass.next;
        int r = from;
        for (;;) {
            // Every step measures a record at least.
            if (r != from && int(plan.size()) >= pages && ms >= 0 && (r & 15) == 0 && clock.elapsed() >= ms) {
                pass.next = r;
                return true;
            }
            // A failed seek marks the end of the list. For a StatementRowSource, this is also
            // where the count is learned.
            if (!rows->seek(r))
                break; // past the last record
            int h = line->setHeight();
            for (int i = 0; i < line->cellCount(); ++i) {
                Measure& m = pass.measures[size_t(i)];
                // A row's height is the largest of the line's set height, each cell's set height,
                // and each cell's text height for this record; row numbers are r + 1.
                h = qMax(h, qMax(m.cell->setHeight(), m.height(cellText(m.cell, r + 1))));
            }
            // The row fits when the head, the rows so far, this row and the ordinary footer f1
            // fit. The last page's footer is checked later, in finish().
            if (pass.headH + pass.rowsH + h + pass.f1H <= pass.avail) {
                Sums rowSums{};
                for (const SumCell& sc : std::as_const(pass.sumCells)) {
                    if (sc.dataSet->isNull(sc.field))
                        continue;
                    bool ok = false;
                    const double d = sc.dataSet->value(sc.field).toDouble(&ok);
                    if (!ok || !std::isfinite(d)) {
                        warnOnce(SumFailed);
                        return false;
                    }
                    rowSums[size_t(sc.column)] += d;
                }
                if (page.count == 0)
                    page.first = r;
                ++page.count;
                for (int i = 0; i < SumColumns; ++i)
                    page.pageSums[size_t(i)] += rowSums[size_t(i)];
                pass.lastSums = rowSums;
                pass.rowsH += h;
                ++r;
                continue;
            }
            // The row opens the next page (with its number); a page that cannot hold one row stops the report.
            if (page.count == 0) {
                // A first row taller than the free space stops the report with NoRecords.
                rt.m_error = NoRecords;
                return false;
            }
            emitPlan(page);
            page = PagePlan{};
            pass.rowsH = 0;
            // With ms == 0, the pass stops at this page boundary as soon as enough pages are
            // planned. Record r did not fit, so the next step measures it again.
            if (int(plan.size()) >= pages && ms == 0) {
                pass.next = r;
                return true;
            }
        }
        // All records have been read, so r is their number.
        pass.next = pass.count = r;
        return finish();
    }

    // The last page: empty rows to fill it, or its last record moved to a page of its own with the totals.
    bool finish()
    {
        PagePlan& page = pass.page;
        const int headH = pass.headH, f2H = pass.f2H, avail = pass.avail;
        // A list with no records at all is refused.
        if (page.count == 0) {
            rt.m_error = NoRecords;
            return false;
        }
        // When space filling is on, filler rows are added while the head, the rows, one more blank
        // and f2 still fit. With avail 1000, head 100, rows 500, f2 200 and blank rows of 40, five
        // blanks are added (100 + 700 + 200 = 1000); a sixth would need 1040.
        if (rt.m_addSpace && headH + pass.rowsH + f2H <= avail)
            while (pass.blankH > 0 && headH + pass.rowsH + pass.blankH + f2H <= avail) {
                pass.rowsH += pass.blankH;
                ++page.blanks;
            }
        // This applies only when the last footer does not fit and no blanks were added. A page
        // that holds a single record is left as it is.
        if (page.blanks == 0 && headH + pass.rowsH + f2H > avail && page.count > 1) {
            // The totals do not fit after the last row: that row opens a page of its own with them.
            PagePlan moved;
            moved.first = page.first + page.count - 1;
            moved.count = 1;
            moved.pageSums = pass.lastSums;
            --page.count;
            for (int i = 0; i < SumColumns; ++i)
                page.pageSums[size_t(i)] -= pass.lastSums[size_t(i)];
            emitPlan(page);
            page = moved;
        }
        page.last = true;
        emitPlan(page);
        // The row source is left on the last record.
        if (pass.count > 0)
            rows->seek(qMax(0, pass.count - 1));
        checkPageTimeTexts();
        pass.done = true;
        return !failed;
    }

    // Sum expressions are checked once, when the pages are counted, so a mistake is told before any page
    // is shown (and only once).
    void checkPageTimeTexts()
    {
        // Sums are evaluated against zeros only so that warnings are raised through warnOnce; the
        // results are thrown away.
        const Sums zero{};
        for (const std::vector<Built>* g : {&head, &f1, &f2})
            for (const Built& b : *g)
                for (int i = 0; i < b.line->cellCount(); ++i) {
                    const QString up = b.line->cell(i)->text().trimmed().toUpper();
                    if (up.startsWith(QStringLiteral("`SUMPAGE(")))
                        evalSum(b.line->cell(i)->text(), zero, true);
                    else if (up.startsWith(QStringLiteral("`SUM(")))
                        evalSum(b.line->cell(i)->text(), zero, false);
                }
    }

    // Copies the cells and the sums but no merge links; the caller links them afterwards.
    static Built cloneOne(const Built& b, TReportControl& owner)
    {
        Built n;
        n.line = std::make_unique<TReportLine>(&owner);
        n.line->setSetHeight(b.line->setHeight());
        n.source = b.source;
        n.sums = b.sums;
        for (int i = 0; i < b.line->cellCount(); ++i)
            n.line->appendCell()->copyFrom(*b.line->cell(i));
        return n;
    }

    // Builds page index (from 0) of the plan into out: head, the page's records, empty rows, footer.
    void buildPage(int index, TReportControl& out)
    {
        // Each record is sought and its row built fresh. The head and footer are cloned, so every
        // page owns its own lines.
        const PagePlan& p = plan[size_t(index)];
        std::vector<Built> lines = clone(head);
        if (dataLine >= 0) {
            const TReportLine& line = *tpl.line(dataLine);
            for (int r = p.first; r < p.first + p.count; ++r) {
                rows->seek(r);
                lines.push_back(buildLine(line, true, r + 1, false));
            }
            for (int k = 0; k < p.blanks; ++k)
                lines.push_back(buildLine(line, true, 0, true));
            // The last page gets f2; every other page gets f1.
            for (Built& f : clone(p.last ? f2 : f1))
                lines.push_back(std::move(f));
        }
        std::vector<Built*> ptrs;
        for (Built& b : lines)
            ptrs.push_back(&b);
        // Links merges across the whole page, including data rows under a head cell. The clones
        // already carry their inner links.
        linkMerges(ptrs);
        Page sums;
        sums.pageSums = p.pageSums;
        sums.grand = p.grand;
        // While counting is still going on, the total is unknown (-1), and "`PAGENUM/" shows an
        // ellipsis in its place.
        const int count = pass.done ? int(plan.size()) : -1;
        for (Built& b : lines)
            for (int i = 0; i < b.line->cellCount(); ++i)
                if (cells.value(b.source[i]).binding.kind == CellKind::PageTime)
                    pageTimeText(b.line->cell(i), index + 1, count, sums);
        // The output control is cleared, takes the template's page settings, adopts the built
        // lines and is laid out again.
        out.clear();
        out.copyPageFrom(tpl);
        for (Built& b : lines)
            out.adoptLine(std::move(b.line));
        out.layout();
    }
};

void TReportRunTime::Builder::merge(TReportCell* owner, TReportCell* c)
{
    c->setOwnerCell(owner);
}

// ---------------------------------------------------------------------------------------------------------

TReportRunTime::TReportRunTime(QObject* parent) : QObject(parent) {}

// Ends an open counting walk, so the data sets get their positions and controls back.
TReportRunTime::~TReportRunTime()
{
    stopCounting();
}

bool TReportRunTime::setReportFile(const QString& path)
{
    m_reportFile = path;
    // An empty path only clears the file name and keeps the template already loaded.
    if (path.isEmpty())
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = OpenFailed;
        return false;
    }
    return loadTemplate(f.readAll());
}

// Reads into a probe first, so a bad stream leaves the current template, builder and stream
// untouched; only after that is the stream kept and read for real. TooLarge adds the reader's own
// text to the error.
bool TReportRunTime::loadTemplate(const QByteArray& stream)
{
    TReportControl probe;
    const TReportControl::ReadResult result = probe.read(stream);
    if (result != TReportControl::ReadResult::Ok) {
        m_error = OpenFailed;
        if (result == TReportControl::ReadResult::TooLarge)
            m_error += QLatin1Char('\n') + TReportControl::readErrorText(result);
        return false;
    }
    stopCounting();
    m_builder.reset();
    m_templateStream = stream;
    m_template.read(stream);
    convertBindings();
    return true;
}

// The template is read again from the kept stream, because convertBindings rewrites cell texts in
// place and the caption forms would otherwise be lost.
void TReportRunTime::setPrintFields(const TPrintFieldsArray& fields)
{
    m_printFields = fields;
    stopCounting();
    m_builder.reset();
    if (!m_templateStream.isEmpty()) {
        m_template.read(m_templateStream);
        convertBindings();
    }
}

// Rewrites caption forms into bindings. {caption} becomes @dataset.field and [caption] becomes
// #dataset.field, using the first print field with that caption that allows that use; <name>
// becomes a backquoted variable. Only the text up to the first closing bracket counts, and a
// caption with no match keeps its text.
void TReportRunTime::convertBindings()
{
    for (int li = 0; li < m_template.lineCount(); ++li)
        for (int ci = 0; ci < m_template.line(li)->cellCount(); ++ci) {
            TReportCell* c = m_template.line(li)->cell(ci);
            const QString t = c->text();
            if (t.isEmpty())
                continue;
            const QChar open = t.at(0);
            const QChar close = open == QLatin1Char('{')   ? QLatin1Char('}')
                                : open == QLatin1Char('[') ? QLatin1Char(']')
                                : open == QLatin1Char('<') ? QLatin1Char('>')
                                                           : QChar();
            if (close.isNull())
                continue;
            const qsizetype end = t.indexOf(close, 1);
            if (end < 0)
                continue;
            const QString inner = t.mid(1, end - 1).trimmed();
            if (open == QLatin1Char('<')) {
                c->setText(QLatin1Char('`') + inner);
                continue;
            }
            const bool single = open == QLatin1Char('{');
            for (const PrintField& f : std::as_const(m_printFields))
                if (f.caption == inner && (single ? f.single : f.rows)) {
                    c->setText((single ? QStringLiteral("@") : QStringLiteral("#")) + f.dataSet + QLatin1Char('.') +
                               f.fieldName);
                    break;
                }
        }
    m_template.layout();
}

QString TReportRunTime::title() const
{
    return m_title.isEmpty() ? QStringLiteral("未命名报表") : m_title;
}

// Names are trimmed and upper-cased so lookups ignore case. A null data set is ignored.
void TReportRunTime::registerDataSet(const QString& name, ReportRowSource* dataSet)
{
    if (dataSet)
        m_dataSets.insert(name.trimmed().toUpper(), dataSet);
}

ReportRowSource* TReportRunTime::dataSet(const QString& name) const
{
    // A name that is not registered falls back to the default data set, which may be null.
    return m_dataSets.value(name.trimmed().toUpper(), m_defaultDataSet);
}

void TReportRunTime::setSetData(const QStringList& commands)
{
    m_commands = commands;
    applyCommands();
}

// Each command has the form name(first, second). For example, SetDataSet(Orders, q1) asks the
// resolver for q1 and registers it as ORDERS, and SetVarValue(Title, Sales) sets TITLE. A line
// missing "(", "," or ")" is skipped, and the second argument ends at the first ")" after the
// comma.
void TReportRunTime::applyCommands()
{
    for (const QString& line : std::as_const(m_commands)) {
        const qsizetype open = line.indexOf(QLatin1Char('('));
        if (open < 0)
            continue;
        const QString name = line.left(open).trimmed();
        const QString rest = line.mid(open + 1);
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        const QString first = rest.left(comma).trimmed();
        const QString after = rest.mid(comma + 1);
        const qsizetype close = after.indexOf(QLatin1Char(')'));
        if (close < 0)
            continue;
        const QString second = after.left(close).trimmed();
        if (name.compare(QStringLiteral("SetDataSet"), Qt::CaseInsensitive) == 0) {
            // A source that is missing or cannot be opened is not registered.
            ReportRowSource* ds = m_resolver ? m_resolver(second) : nullptr;
            if (ds && (ds->isOpen() || ds->open()))
                registerDataSet(first, ds);
        } else if (name.compare(QStringLiteral("SETVARVALUE"), Qt::CaseInsensitive) == 0) {
            setVarValue(first, second);
        }
    }
}

void TReportRunTime::setVarValue(const QString& name, const QString& value)
{
    m_variables.insert(name.trimmed().toUpper(), value);
}

void TReportRunTime::enableControls()
{
    QSet<ReportRowSource*> all(m_dataSets.cbegin(), m_dataSets.cend());
    if (m_defaultDataSet)
        all.insert(m_defaultDataSet);
    for (ReportRowSource* ds : std::as_const(all))
        ds->enableControls();
}

// Calls nest. Only the outermost call disables controls and saves each data set's position; inner
// calls only count. The method is const because page loading walks the data from const methods.
void TReportRunTime::beginWalk() const
{
    if (m_walkDepth++ > 0)
        return;
    m_walked = QSet<ReportRowSource*>(m_dataSets.cbegin(), m_dataSets.cend());
    if (m_defaultDataSet)
        m_walked.insert(m_defaultDataSet);
    m_walkPositions.clear();
    for (ReportRowSource* ds : std::as_const(m_walked)) {
        ds->disableControls();
        m_walkPositions.insert(ds, ds->position());
    }
}

void TReportRunTime::endWalk() const
{
    // An end with no open walk does nothing. The outermost end seeks each data set back to its
    // saved record (one that had no record stays where the walk left it) and then enables controls
    // again.
    if (m_walkDepth == 0 || --m_walkDepth > 0)
        return;
    for (auto it = m_walkPositions.cbegin(); it != m_walkPositions.cend(); ++it)
        if (it.value() >= 0)
            it.key()->seek(it.value());
    for (ReportRowSource* ds : std::as_const(m_walked))
        ds->enableControls();
    m_walked.clear();
    m_walkPositions.clear();
}

bool TReportRunTime::buildPages()
{
    return buildFirstPages(INT_MAX);
}

// Starts over: an open counting walk ends, and the builder and messages are cleared. With pages ==
// INT_MAX everything is counted without a time limit; otherwise counting stops as soon as that
// many pages are planned.
bool TReportRunTime::buildFirstPages(int pages)
{
    stopCounting();
    m_builder.reset();
    m_error.clear();
    m_warnings.clear();
    // The commands from setSetData are applied here when no data set is registered.
    if (m_dataSets.isEmpty())
        applyCommands();
    beginWalk();
    auto b = std::make_unique<Builder>(*this);
    const bool ok = b->start() && b->measure(pages, pages == INT_MAX ? -1 : 0);
    if (ok && !b->pass.done) {
        // The walk stays open while the rest is counted: the records are read on in order.
        m_counting = true;
        m_builder = std::move(b);
        return true;
    }
    endWalk();
    if (ok)
        m_builder = std::move(b);
    else
        m_dataSets.clear();
    return ok;
}

// Resumes the measuring pass and opens the walk again if counting was stopped. On failure the
// builder is discarded, so pagesCounted() then gives false and countedPages() 0.
bool TReportRunTime::countMorePages(int pages, qint64 ms)
{
    if (!m_builder)
        return false;
    if (m_builder->pass.done)
        return true;
    if (!m_counting) {
        beginWalk();
        m_counting = true;
    }
    const bool ok = m_builder->measure(pages, ms);
    if (!ok || m_builder->pass.done)
        stopCounting();
    if (!ok) {
        m_builder.reset();
        m_dataSets.clear();
    }
    return ok;
}

void TReportRunTime::stopCounting()
{
    if (!m_counting)
        return;
    m_counting = false;
    endWalk();
}

bool TReportRunTime::pagesCounted() const
{
    return m_builder && m_builder->pass.done;
}

int TReportRunTime::countedPages() const
{
    return m_builder ? int(m_builder->plan.size()) : 0;
}

int TReportRunTime::pageCount() const
{
    // Whoever asks for the number of pages gets the final one.
    if (m_builder && !m_builder->pass.done)
        const_cast<TReportRunTime*>(this)->countMorePages(INT_MAX, -1);
    return countedPages();
}

// An empty array means the page does not exist.
QByteArray TReportRunTime::pageStream(int index) const
{
    TReportControl page;
    return loadPage(index, page) ? page.saveToBytes() : QByteArray();
}

// A page beyond those counted so far is counted with room for one more: asking for index 5 plans
// at least 7 pages, so the next page is ready too.
bool TReportRunTime::loadPage(int index, TReportControl& into) const
{
    // A page beyond those counted so far is counted first.
    if (m_builder && !m_builder->pass.done && index >= countedPages())
        const_cast<TReportRunTime*>(this)->countMorePages(index + 2, 0);
    if (!m_builder || index < 0 || index >= countedPages())
        return false;
    // A page is built when it is wanted, from the records the measuring pass gave it.
    beginWalk();
    // buildPage moves the row source, and the walk around it puts the source back.
    m_builder->buildPage(index, into);
    endWalk();
    return true;
}

namespace {

// Windows paper codes and their sizes.
QPageSize::PageSizeId paperId(int code, bool* known)
{
    *known = true;
    switch (code) {
    case 1:
    case 2:
        return QPageSize::Letter;
    case 3:
        return QPageSize::Tabloid;
    case 4:
        return QPageSize::Ledger;
    case 5:
        return QPageSize::Legal;
    case 7:
        return QPageSize::Executive;
    case 8:
        return QPageSize::A3;
    case 9:
    case 10:
        return QPageSize::A4;
    case 11:
        return QPageSize::A5;
    case 12:
        return QPageSize::JisB4;
    case 13:
        return QPageSize::JisB5;
    case 14:
        return QPageSize::Folio;
    case 20:
        return QPageSize::Comm10E;
    case 27:
        return QPageSize::DLE;
    case 28:
        return QPageSize::C5E;
    case 70:
        return QPageSize::A6;
    default:
        *known = false;
        return QPageSize::Custom;
    }
}

} // namespace

// Returns the smallest code whose size matches, so both letter codes map back to 1 and both A4
// codes to 9. No match gives 256, which pageLayout treats as a template-sized paper.
int TReportRunTime::paperCode(const QPageSize& size)
{
    for (int code = 1; code < 256; ++code) {
        bool known = false;
        const QPageSize::PageSizeId id = paperId(code, &known);
        if (known && id == size.id())
            return code;
    }
    return 256;
}

// The paper is measured upright in millimetres, converted with the template's pixels per
// millimetre, then turned for landscape. The result depends only on the paper size and
// orientation, not on how the size was given.
QSize TReportRunTime::designPageSize(const QPageLayout& paper)
{
    QSizeF mm = paper.pageSize().size(QPageSize::Millimeter);
    if (mm.width() > mm.height())
        mm.transpose();
    QSize px(int(std::lround(mm.width() * TReportControl::PixelsPerMmX)),
             int(std::lround(mm.height() * TReportControl::PixelsPerMmY)));
    if (paper.orientation() == QPageLayout::Landscape)
        px.transpose();
    return px;
}

// Works on a fresh copy of the kept stream. Only after the bytes are saved, and written to the
// report file when there is one, is the runtime's template replaced. Paper length and width are
// stored in tenths of a millimetre of the upright size (297 mm gives 2970), and orientation as 2
// for landscape and 1 for portrait.
bool TReportRunTime::changePageSetup(int leftMm, int topMm, int rightMm, int bottomMm, const QPageLayout* paper,
                                     QString* error)
{
    TReportControl t;
    if (m_templateStream.isEmpty() || t.read(m_templateStream) != TReportControl::ReadResult::Ok)
        return false;
    t.setMarginsMm(leftMm, topMm, rightMm, bottomMm);
    if (paper) {
        const QSize px = designPageSize(*paper);
        t.setPageSize(px.width(), px.height());
        QSizeF mm = paper->pageSize().size(QPageSize::Millimeter);
        if (mm.width() > mm.height())
            mm.transpose();
        t.setPaper(paperCode(paper->pageSize()), paper->orientation() == QPageLayout::Landscape ? 2 : 1,
                   int(std::lround(mm.height() * 10)), int(std::lround(mm.width() * 10)));
    }
    t.layout();
    const QByteArray bytes = t.saveToBytes(error);
    if (bytes.isEmpty())
        return false;
    if (!m_reportFile.isEmpty() && !t.saveToFile(m_reportFile, error))
        return false;
    stopCounting();
    m_builder.reset();
    m_templateStream = bytes;
    m_template.read(bytes);
    convertBindings();
    return true;
}

// A known code other than 256 gives a standard size in the stored orientation. Otherwise the page
// size in pixels is turned back into millimetres, and FuzzyMatch lets a size close to a standard
// one be recognised as that size.
QPageLayout TReportRunTime::pageLayout(const TReportControl& tpl)
{
    bool known = false;
    const QPageSize::PageSizeId id = paperId(tpl.paperSize(), &known);
    if (known && tpl.paperSize() != 256)
        return QPageLayout(QPageSize(id), tpl.orientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF());
    // A user-defined or unknown paper: the template's page size, upright; a standard size when it is one.
    const int w = tpl.pageWidth() > 0 ? tpl.pageWidth() : TReportControl::DefaultPageWidth;
    const int h = tpl.pageHeight() > 0 ? tpl.pageHeight() : TReportControl::DefaultPageHeight;
    const QSizeF mm(w / TReportControl::PixelsPerMmX, h / TReportControl::PixelsPerMmY);
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), QPageLayout::Portrait,
                       QMarginsF());
}

// Scales the page from template pixels to the target separately in x and y. A page with no stored
// size uses the default size.
void TReportRunTime::drawPage(QPainter& p, const TReportControl& page, const QRectF& target)
{
    const int w = page.pageWidth() > 0 ? page.pageWidth() : TReportControl::DefaultPageWidth;
    const int h = page.pageHeight() > 0 ? page.pageHeight() : TReportControl::DefaultPageHeight;
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / w, target.height() / h);
    page.drawPrinted(p);
    p.restore();
}

// Page numbers are 1-based and clamped to the total; pageCount() finishes the count first.
// Cancellation is checked before each page, and the painter's end result is returned even after a
// cancel.
bool TReportRunTime::printPages(QPagedPaintDevice& device, int from, int to, const std::function<bool()>& cancelled)
{
    from = qMax(1, from);
    to = qMin(pageCount(), to);
    QPainter p;
    if (!p.begin(&device))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF target(0, 0, device.width(), device.height());
    // One walk for all pages: the records are read once, in order.
    beginWalk();
    TReportControl page;
    for (int i = from; i <= to; ++i) {
        if (cancelled && cancelled())
            break;
        if (i > from)
            device.newPage();
        if (loadPage(i - 1, page))
            drawPage(p, page, target);
    }
    endWalk();
    return p.end();
}

// Pages are built only if no builder exists yet. QSaveFile keeps an existing file until commit, so
// a failed write leaves that file as it was.
bool TReportRunTime::writePdf(const QString& path, QString* error)
{
    if (!m_builder && !buildPages()) {
        if (error)
            *error = m_error;
        return false;
    }
    if (!checkOutputFile(path, error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("不能写入PDF文件: %1 (%2)").arg(path, file.errorString());
        return false;
    }
    // Written whole in memory first: its text layer is mended before it reaches the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 600 dots per inch the device is large, and drawPage scales every page up to it.
        writer.setResolution(600);
        writer.setPageLayout(pageLayout(m_template));
        writer.setTitle(title());
        writer.setCreator(QStringLiteral("vuzazo"));
        if (!printPages(writer, 1, pageCount())) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("不能写入PDF文件: ") + path;
            return false;
        }
    }
    file.write(PdfText::mendTextLayer(buffer.data()));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("不能写入PDF文件: %1 (%2)").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A print host must be registered; without one the call fails with NoPrinter. Registered commands
// are applied first when no data set is registered.
bool TReportRunTime::Preview(int startPage)
{
    if (m_dataSets.isEmpty())
        applyCommands();
    ReportPrintHost* host = ReportPrintHost::instance();
    if (!host) {
        m_error = NoPrinter;
        return false;
    }
    return host->preview(*this, startPage);
}

// Same as Preview: the commands are applied when needed, and a missing host fails with NoPrinter.
bool TReportRunTime::Print(bool showDialog)
{
    if (m_dataSets.isEmpty())
        applyCommands();
    ReportPrintHost* host = ReportPrintHost::instance();
    if (!host) {
        m_error = NoPrinter;
        return false;
    }
    return host->print(*this, showDialog);
}
