/*
 * Holds one template cell's stored properties and turns them into geometry and pixels. Setters cap
 * texts at MaxCellTextBytes code-page bytes and drop the cached QFont or decoded image whenever
 * its source changes; the getters rebuild those caches lazily. The control's layout pass calls
 * computeRequiredHeight before computeRects, because the rectangles depend on the needed heights
 * and, for an owner, on the height its covered cells span. Drawing is split into background, guide
 * and content parts so the control can paint each layer over all cells before the next.
 */
#include "core/report/ReportCell.h"

#include "core/common/Gbk.h"
#include "core/report/ReportControl.h"
#include "core/report/ReportLine.h"
#include "core/report/ReportText.h"

#include <QBuffer>
#include <QPainter>

// Unpacks 0x00BBGGRR with red in the low byte, so 0x0000FF gives pure red; the top byte is
// ignored.
QColor colorFromWin(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Alpha is dropped, so the result always has a zero top byte.
quint32 colorToWin(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

TReportCell::TReportCell(TReportLine* line) : m_line(line) {}

TReportControl* TReportCell::control() const
{
    return m_line ? m_line->control() : nullptr;
}

// Refuses self-ownership and owners that are themselves merged, so a merge is only one level deep.
// Repeating the current owner changes nothing, which keeps duplicates out of the owner's list.
// Otherwise the cell leaves the old owner's list before it joins the new one.
void TReportCell::setOwnerCell(TReportCell* owner)
{
    if (owner == this || (owner && owner->m_ownerCell) || owner == m_ownerCell)
        return;
    if (m_ownerCell)
        m_ownerCell->m_cellsList.removeAll(this);
    m_ownerCell = owner;
    if (owner)
        owner->m_cellsList.append(this);
}

void TReportCell::setText(const QString& text)
{
    // Length is counted in code-page bytes as Gbk measures them, so a two-byte character uses up
    // two of the 3000.
    m_text = Gbk::byteLength(text) > MaxCellTextBytes ? Gbk::truncated(text, MaxCellTextBytes) : text;
}

void TReportCell::setDisplayFormat(const QString& format)
{
    m_displayFormat = Gbk::byteLength(format) > MaxCellTextBytes ? Gbk::truncated(format, MaxCellTextBytes) : format;
}

void TReportCell::setLogFont(const LogFont& font)
{
    m_logFont = font;
    // font() rebuilds the QFont from the new LogFont on its next call.
    m_font.reset();
}

void TReportCell::setFont(const QFont& font)
{
    m_logFont.assign(font);
    m_font.reset();
}

QFont TReportCell::font() const
{
    // The font is converted once and cached in a mutable member, so a const cell can be drawn
    // repeatedly without rebuilding it.
    if (!m_font)
        m_font = m_logFont.toQFont();
    return *m_font;
}

void TReportCell::setBitmap(const QByteArray& bmp, quint8 flag)
{
    m_bitmap = bmp;
    // A non-empty bitmap given flag 0 still gets flag 1, so hasPicture holds for it; an empty
    // bitmap always gets 0.
    m_pictureFlag = bmp.isEmpty() ? 0 : (flag ? flag : 1);
    m_image.reset();
}

void TReportCell::setPicture(const QImage& image)
{
    if (image.isNull()) {
        clearPicture();
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Bitmaps of 24 bits are what every reader of the stream understands.
    image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888).save(&buffer, "BMP");
    // Only the encoded BMP bytes are kept; picture() decodes them again on demand.
    setBitmap(bytes, 1);
}

void TReportCell::clearPicture()
{
    m_bitmap.clear();
    m_pictureFlag = 0;
    m_image.reset();
}

QImage TReportCell::picture() const
{
    if (!hasPicture())
        return {};
    // The bytes are decoded once. A bitmap that cannot be decoded caches a null image, which
    // drawPicture skips.
    if (!m_image)
        m_image = QImage::fromData(m_bitmap, "BMP");
    return *m_image;
}

// The cached font is copied along with the LogFont it matches. Text, picture, left position and
// needed heights are left unchanged.
void TReportCell::copyFormatFrom(const TReportCell& o)
{
    m_textMargin = o.m_textMargin;
    m_width = o.m_width;
    m_setHeight = o.m_setHeight;
    for (int i = 0; i < 4; ++i)
        m_borders[i] = o.m_borders[i];
    m_diagonal = o.m_diagonal;
    m_textColor = o.m_textColor;
    m_backColor = o.m_backColor;
    m_horzAlign = o.m_horzAlign;
    m_vertAlign = o.m_vertAlign;
    m_displayFormat = o.m_displayFormat;
    m_logFont = o.m_logFont;
    m_font = o.m_font;
}

void TReportCell::copyFrom(const TReportCell& o)
{
    copyFormatFrom(o);
    m_text = o.m_text;
    m_pictureFlag = o.m_pictureFlag;
    m_bitmap = o.m_bitmap;
    m_image = o.m_image;
    m_left = o.m_left;
    m_requiredHeight = o.m_requiredHeight;
    m_mergedTextHeight = o.m_mergedTextHeight;
}

int TReportCell::measureText(const QString& textIn) const
{
    // Empty text is measured as one character, so an empty cell still gets one line of height.
    QString text = textIn.isEmpty() ? QStringLiteral("汉") : textIn;
    const QFont f = font();
    // The text wraps in the cell width less a margin on each side: a width of 100 with a margin of
    // 5 wraps at 90.
    const int width = m_width - 2 * m_textMargin;
    // A closing line break leaves one more (empty) line of the height of "A".
    const bool closingBreak = text.endsWith(QStringLiteral("\r\n"));
    if (closingBreak)
        text.chop(2);
    int h = ReportText::measureHeight(f, text, width);
    if (closingBreak)
        h += ReportText::lineHeight(f);
    // Falls back to 16 pixels when measuring yields no height.
    if (h <= 0)
        h = 16;
    // Adds 2 pixels plus the top and bottom border widths: with 1-pixel borders, a text 16 high
    // needs 20.
    return h + 2 + m_borders[1].width + m_borders[3].width;
}

int TReportCell::requiredHeightFor(const QString& text) const
{
    // When the margins leave no room for text, the cell gets only the fixed height of 18 plus its
    // top and bottom borders.
    if (2 * m_textMargin >= m_width)
        return m_borders[1].width + m_borders[3].width + 18;
    // A GBK byte per UTF-16 unit at most two: only a long text can be cut.
    if (text.size() * 2 > MaxCellTextBytes && Gbk::byteLength(text) > MaxCellTextBytes)
        return measureText(Gbk::truncated(text, MaxCellTextBytes));
    return measureText(text);
}

void TReportCell::computeRequiredHeight()
{
    // The fixed height is 18 plus the top and bottom border widths, which is 20 with 1-pixel
    // borders.
    const int fixed = m_borders[1].width + m_borders[3].width + 18;
    // An owner claims only the fixed height from its own line. Its text height is kept apart
    // because the text spreads over every line it covers.
    if (isOwner()) {
        m_requiredHeight = fixed;
        m_mergedTextHeight = measureText(m_text);
    } else if (isMerged() || 2 * m_textMargin >= m_width) {
        m_requiredHeight = fixed;
    } else {
        m_requiredHeight = measureText(m_text);
    }
}

void TReportCell::computeRects(int lineTop, int lineHeight, int coveredHeight)
{
    // An owner's rectangle spans down to the lowest line it covers, as computed by the layout
    // pass.
    const int height = isOwner() ? coveredHeight : lineHeight;
    m_cellRect = {m_left, lineTop, m_left + m_width, lineTop + height};
    const int needed = isOwner() ? m_mergedTextHeight : m_requiredHeight;
    int top = lineTop + m_borders[1].width + 1;
    // The text rectangle starts as tall as the needed height, inset by the borders and one pixel.
    // Alignment then moves it down as a whole.
    int bottom = lineTop + needed - m_borders[3].width - 1;
    const int free = height - needed;
    // Centring shifts the text by half the spare height, rounded up. A 30-pixel line with 21
    // needed leaves 9 spare and moves the text down 5.
    if (m_vertAlign == 1 && free > 0) {
        const int shift = (free + 1) / 2; // half, rounded half up
        top += shift;
        bottom += shift;
    } else if (m_vertAlign == 2 && free > 0) {
        top += free;
        bottom += free;
    }
    // Horizontally, the text keeps the margin plus one pixel clear on each side.
    m_textRect = {m_left + m_textMargin + 1, top, m_left + m_width - m_textMargin - 1, bottom};
}

namespace {

int middle(int a, int b)
{
    // (a + b) / 2 rounded half up, also for negative sums.
    const int s = a + b;
    // middle(1, 4) is 3 and middle(-1, -4) is -2: halves always round towards positive.
    return s >= 0 ? (s + 1) / 2 : -((-s) / 2);
}

} // namespace

// Draws the three layers for this cell alone. The control instead draws each layer over all cells,
// so that one cell's fill cannot cover a neighbour's border.
void TReportCell::draw(QPainter& p, bool editMode) const
{
    drawPart(p, Part::Background, editMode);
    drawPart(p, Part::Guides, editMode);
    drawPart(p, Part::Content, editMode);
}

void TReportCell::drawPart(QPainter& p, Part part, bool editMode) const
{
    if (isMerged())
        return;
    const QRect r = m_cellRect.toQRect();
    const int l = m_cellRect.left, t = m_cellRect.top, rt = m_cellRect.right, b = m_cellRect.bottom;
    // Edge endpoints are indexed like m_borders (0 left, 1 top, 2 right, 3 bottom). The right and
    // bottom edges lie on the first pixels outside the cell.
    const QPoint from[4] = {{l, t}, {l, t}, {rt, t}, {l, b}};
    const QPoint to[4] = {{l, b}, {rt, t}, {rt, b}, {rt, b}};
    switch (part) {
    case Part::Background:
        if (m_backColor != NoFill)
            p.fillRect(r, colorFromWin(m_backColor));
        return;
    case Part::Guides:
        if (!editMode)
            return;
        p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        // Guides are light grey and drawn only for edges that are off or zero wide, marking where
        // no border prints.
        for (int e = 0; e < 4; ++e)
            if (!m_borders[e].isOn() || m_borders[e].width <= 0)
                p.drawLine(from[e], to[e]);
        return;
    case Part::Content:
        break;
    }
    for (int e = 0; e < 4; ++e) {
        if (!m_borders[e].isOn() || m_borders[e].width <= 0)
            continue;
        QPen pen(Qt::black);
        pen.setWidth(m_borders[e].width);
        // Square caps extend each border by half its width, so that neighbouring borders meet at
        // the corners.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(from[e], to[e]);
    }

    if (m_diagonal) {
        p.setPen(QPen(Qt::black, 1));
        // Diagonals run one pixel inside the cell. Every flag that is set draws its own line.
        const int x0 = l + 1, y0 = t + 1, x1 = rt - 1, y1 = b - 1;
        if (m_diagonal & CellDiagonal::Left1)
            p.drawLine(x0, y0, x1, y1);
        if (m_diagonal & CellDiagonal::Left2)
            p.drawLine(x0, y0, x1, middle(y0, y1));
        if (m_diagonal & CellDiagonal::Left3)
            p.drawLine(x0, y0, middle(x0, x1), y1);
        if (m_diagonal & CellDiagonal::Right1)
            p.drawLine(x1, y0, x0, y1);
        if (m_diagonal & CellDiagonal::Right2)
            p.drawLine(x1, y0, x0, middle(y0, y1));
        if (m_diagonal & CellDiagonal::Right3)
            p.drawLine(x1, y0, middle(x0, x1), y1);
    }

    if (!m_text.isEmpty() && m_textRect.width() > 0) {
        p.save();
        // Clipped to the cell so long text cannot spill into neighbours; save and restore undo the
        // clip and the pen.
        p.setClipRect(r, Qt::IntersectClip);
        p.setPen(colorFromWin(m_textColor));
        // Text wraps in the width the layout measured it in (the text rectangle keeps one more pixel clear
        // on each side), so the lines drawn are the lines counted.
        const QRect tr = m_textRect.toQRect().adjusted(-1, 0, 1, 0);
        ReportText::draw(p, font(), tr, m_horzAlign, m_text);
        p.restore();
    }
}

void TReportCell::drawPicture(QPainter& p) const
{
    if (isMerged() || !hasPicture())
        return;
    const QImage img = picture();
    if (img.isNull())
        return;
    const QRect r = m_cellRect.toQRect();
    // An image wider than the cell gets a negative offset and is clipped equally on both sides.
    const int x = r.left() + (r.width() - img.width()) / 2;
    int y = r.top() + 3;
    // A cell 20 high with an image 18 high centres at top+1, which is above top+3, so the centred
    // position is used.
    const int centred = r.top() + (r.height() - img.height()) / 2;
    if (centred < y)
        y = centred;
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(QPoint(x, y), img);
    p.restore();
}
