/*
 * Draws banded list reports page by page in tenths of a millimetre, and sends any PageSource to a
 * paged device or a PDF file. render() and writePdf() both go through paintPageInto(), which
 * scales the painter so the paper fills the target and then calls the subclass's paintPage().
 * ListReport's paintPage() places the title, the header, the headings, the page's share of the
 * rows and the footer at fixed offsets. Rows per page, page count and column widths all come from
 * paperSize(), so another paper changes how many rows fit and how wide each column is drawn.
 */
#include "core/print/ListReport.h"

#include "core/common/Files.h"
#include "core/common/PdfText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

namespace {

// Page geometry in tenths of a millimetre.
constexpr double Margin = 150;
constexpr double TitleTop = 150;
constexpr double TitleHeight = 100;
constexpr double HeaderTop = 265;
constexpr double HeaderHeight = 60;
constexpr double HeadingTop = 340;
constexpr double RowHeight = 65;
constexpr double FooterHeight = 50;
constexpr double CellPadding = 15;

// The pixel size is in painter units. With the painter in tenths of a millimetre, 60 gives text
// about 6 mm high. The font arrives by value, so m_font itself is never changed.
QFont sized(QFont font, int tenthsMm, bool bold = false)
{
    font.setPixelSize(tenthsMm);
    font.setBold(bold);
    // Every glyph straight from the character map, so the PDF's text layer can name it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The text stays on one line and is elided at the right when it is wider than the cell less
// CellPadding on each side. The rectangle uses the painter's current pen, which rules the table.
void cell(QPainter* p, const QRectF& r, const QString& text, Qt::Alignment align)
{
    p->drawRect(r);
    const QRectF inner = r.adjusted(CellPadding, 0, -CellPadding, 0);
    const QFontMetricsF fm(p->font());
    p->drawText(inner, int(align) | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, inner.width()));
}

} // namespace

void PageSource::paintPageInto(QPainter* painter, int page, const QRectF& target) const
{
    // paperSize() is in millimetres, and times 10 brings it to the tenths paintPage() draws in (A4
    // becomes 2100 × 2970). The two scale factors are separate, so the page follows target's shape
    // exactly.
    const QSizeF paper = paperSize() * 10.0;
    painter->save();
    painter->translate(target.topLeft());
    painter->scale(target.width() / paper.width(), target.height() / paper.height());
    // The white fill is drawn under the report, inside save/restore so the caller's transform
    // comes back afterwards.
    painter->fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    paintPage(painter, page);
    painter->restore();
}

bool PageSource::render(QPagedPaintDevice* device, int from, int to) const
{
    // Out-of-range bounds fall back to the whole document. A from below 1 becomes 1, and a to
    // below 1 or past the last page becomes the last page, so render(device) with the defaults
    // writes every page.
    const int pages = pageCount();
    if (from < 1)
        from = 1;
    if (to < 1 || to > pages)
        to = pages;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int page = from; page <= to; ++page) {
        // newPage() is called only between pages, because beginning the painter already gives the
        // first page. A refused new page ends the painter and reports failure.
        if (page > from && !device->newPage()) {
            painter.end();
            return false;
        }
        // The whole paper: the device's page layout has no margins.
        const QRect full = painter.viewport();
        paintPageInto(&painter, page, QRectF(full));
    }
    return painter.end();
}

bool PageSource::writePdf(const QString& path, QString* error) const
{
    // The output path is checked before anything is written; the reason for a refusal comes back
    // through error.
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
        // The writer lives in its own block, so it is finished with before its bytes are taken
        // from buffer.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title());
        pdf.setCreator(QStringLiteral("vuzazo"));
        // At 600 dots per inch, one tenth of a millimetre is about 2.36 device pixels; this is the
        // factor paintPageInto() scales by.
        pdf.setResolution(600);
        // Zero margins make the painter's viewport the whole paper, as render() expects.
        pdf.setPageLayout(QPageLayout(QPageSize(paperSize(), QPageSize::Millimeter), orientation(), QMarginsF()));
        if (!render(&pdf)) {
            // cancelWriting() drops the temporary file, so a file already at path stays as it was.
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("PDF写入过程发生错误");
            return false;
        }
    }
    file.write(PdfText::mendTextLayer(buffer.data()));
    // Only commit() puts the new file in place of path; a failed write shows up here.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

ListReport::ListReport() = default;

void ListReport::setRows(const QList<QStringList>& rows)
{
    // A fixed list drops any row source, because rowCount() and row() prefer the source whenever
    // one is set.
    m_rows = rows;
    m_count = nullptr;
    m_row = nullptr;
}

void ListReport::setRowSource(std::function<int()> count, std::function<QStringList(int)> row)
{
    // The stored rows are cleared so that the source alone answers.
    m_rows.clear();
    m_count = std::move(count);
    m_row = std::move(row);
}

int ListReport::rowCount() const
{
    return m_count ? m_count() : int(m_rows.size());
}

QStringList ListReport::row(int i) const
{
    if (m_row)
        return m_row(i);
    // An index out of range gives an empty row, which paintPage() draws as blank cells.
    return i >= 0 && i < m_rows.size() ? m_rows.at(i) : QStringList();
}

int ListReport::rowsPerPage() const
{
    // This is the space from below the heading row down to the footer, less a gap of 20. On A4 it
    // is 2970 − 150 − 50 − 20 − 405 = 2345, so 36 rows fit and the default limit of 35 wins. A
    // limit of 0 or less means as many rows as fit, and every page takes at least one row.
    const double space = paperSize().height() * 10 - Margin - FooterHeight - 20 - (HeadingTop + RowHeight);
    const int fit = int(std::floor(space / RowHeight));
    return qMax(1, qMin(m_rowsPerPage > 0 ? m_rowsPerPage : fit, fit));
}

int ListReport::pageCount() const
{
    const int rows = rowCount();
    const int per = rowsPerPage();
    // The division rounds up, and there is at least one page, so an empty list still prints its
    // title, headings and footer. For example, 71 rows at 35 a page give (71 + 34) / 35 = 3 pages.
    return qMax(1, (rows + per - 1) / per);
}

QString ListReport::footerText(int page, int pages)
{
    return QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages);
}

QString ListReport::footerLine(int page, int pages) const
{
    return m_footer ? m_footer(page, pages) : footerText(page, pages);
}

QString ListReport::dateText() const
{
    return QStringLiteral("打印日期:") + m_printDate;
}

// Widths act as weights: each column counts at least 5 and the row-number column 15, and all are
// scaled to add up to the printable width. On A4 (1800 printable), row numbers with columns of 30
// and 45 make a total of 90, giving widths of 300, 600 and 900.
QList<double> ListReport::columnWidths() const
{
    QList<double> w;
    if (m_rowNumbers)
        w << 15;
    for (const Column& c : m_columns)
        w << qMax(5.0, c.width);
    double total = 0;
    for (double x : w)
        total += x;
    const double printable = paperSize().width() * 10 - 2 * Margin;
    for (double& x : w)
        x = total > 0 ? x * printable / total : 0;
    return w;
}

void ListReport::paintPage(QPainter* p, int page) const
{
    const double width = paperSize().width() * 10;
    const double height = paperSize().height() * 10;
    const double printable = width - 2 * Margin;
    const int pages = pageCount();
    p->save();
    // A pen 3 wide is 0.3 mm in page units; it rules every cell and stays on for the texts.
    p->setPen(QPen(Qt::black, 3));
    p->setBrush(Qt::NoBrush);

    p->setFont(sized(m_font, 60, true));
    p->drawText(QRectF(Margin, TitleTop, printable, TitleHeight), Qt::AlignCenter, m_title);

    p->setFont(sized(m_font, 35));
    const QRectF header(Margin, HeaderTop, printable, HeaderHeight);
    p->drawText(header, Qt::AlignLeft | Qt::AlignVCenter, m_organisation);
    // The date shares the organisation's rectangle but is right-aligned, and it is drawn only when
    // a print date is set.
    if (!m_printDate.isEmpty())
        p->drawText(header, Qt::AlignRight | Qt::AlignVCenter, dateText());

    const QList<double> widths = columnWidths();
    QStringList headings;
    QList<Qt::Alignment> aligns;
    if (m_rowNumbers) {
        headings << QStringLiteral("序号");
        aligns << (Qt::AlignRight | Qt::AlignVCenter);
    }
    for (const Column& c : m_columns) {
        headings << c.caption;
        aligns << c.alignment;
    }

    p->setFont(sized(m_font, 38, true));
    double x = Margin;
    for (int c = 0; c < headings.size(); ++c) {
        cell(p, QRectF(x, HeadingTop, widths.at(c), RowHeight), headings.at(c), Qt::AlignCenter);
        x += widths.at(c);
    }

    p->setFont(sized(m_font, 35));
    const int per = rowsPerPage();
    // These are the rows of this page. Page 2 at 35 a page runs from row 35 up to, but not
    // including, row 70, and stops early at the last row.
    const int first = (page - 1) * per;
    const int last = qMin(rowCount(), first + per);
    double y = HeadingTop + RowHeight;
    for (int r = first; r < last; ++r) {
        QStringList texts = row(r);
        // Every plain blank in the row texts is replaced, including blanks between words.
        if (m_figureSpaces)
            for (QString& t : texts)
                t.replace(QLatin1Char(' '), QChar(0x2007));
        // The running number counts across the whole list, not the page, so page 2 starts at 36
        // with 35 rows a page.
        if (m_rowNumbers)
            texts.prepend(QString::number(r + 1));
        x = Margin;
        for (int c = 0; c < headings.size(); ++c) {
            // value() gives an empty text for a row shorter than the columns, so missing texts
            // draw as empty ruled cells.
            cell(p, QRectF(x, y, widths.at(c), RowHeight), texts.value(c), aligns.at(c));
            x += widths.at(c);
        }
        y += RowHeight;
    }

    p->setFont(sized(m_font, 35));
    // The footer sits just above the bottom margin, at 2970 − 150 − 50 = 2770 on A4.
    p->drawText(QRectF(Margin, height - Margin - FooterHeight, printable, FooterHeight), Qt::AlignCenter,
                footerLine(page, pages));
    p->restore();
}
