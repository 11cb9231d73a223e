/*
 * Turns a loaded report template into one JSON object for inspection: page size, margins, paper,
 * the reserved stream values, the data line index, and every line with each of its cells. Helpers
 * in the anonymous namespace encode rectangles as four-number arrays, borders as small objects,
 * colours as fixed-width hex strings and fonts as objects holding all their fields. Merge links
 * are written as [line index, cell index] pairs found through the control and the owning line, so
 * a reader can rebuild them without pointers. The template is only read, never changed.
 */
#include "core/report/ReportJson.h"

#include "core/report/ReportControl.h"

#include <QJsonArray>

namespace {

// The order is left, top, right, bottom, and it is the same for cell, text and line rectangles.
QJsonArray rect(const ReportRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

QJsonObject border(const CellBorder& b)
{
    // drawn is cast to int so the JSON holds 0 or 1 rather than a boolean, like the other flag
    // fields.
    return {{QStringLiteral("drawn"), int(b.drawn)}, {QStringLiteral("width"), b.width}};
}

QString colour(quint32 c)
{
    // The result is always 0x followed by upper-case hex digits, padded on the left to eight. For
    // example, 255 gives "ff", which becomes "000000ff" and then 0x000000FF.
    return QStringLiteral("0x") + QString::number(c, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

QJsonObject font(const LogFont& f)
{
    // Byte-sized flags and enumerations are widened to int so they appear as plain numbers. face
    // and pointSize come from accessors; the rest are read straight from the fields.
    return {{QStringLiteral("face"), f.face()},
            {QStringLiteral("height"), f.height},
            {QStringLiteral("pointSize"), f.pointSize()},
            {QStringLiteral("width"), f.width},
            {QStringLiteral("escapement"), f.escapement},
            {QStringLiteral("orientation"), f.orientation},
            {QStringLiteral("weight"), f.weight},
            {QStringLiteral("italic"), int(f.italic)},
            {QStringLiteral("underline"), int(f.underline)},
            {QStringLiteral("strikeOut"), int(f.strikeOut)},
            {QStringLiteral("charSet"), int(f.charSet)},
            {QStringLiteral("outPrecision"), int(f.outPrecision)},
            {QStringLiteral("clipPrecision"), int(f.clipPrecision)},
            {QStringLiteral("quality"), int(f.quality)},
            {QStringLiteral("pitchAndFamily"), int(f.pitchAndFamily)}};
}

QJsonArray ref(const TReportControl& r, const TReportCell* c)
{
    // The position of a cell is [index of its line in r, index of the cell in that line]. The line
    // is taken from the cell's own line pointer, so the cell must sit in a line of r.
    return {r.indexOf(c->line()), c->line()->indexOf(c)};
}

} // namespace

QJsonObject templateToJson(const TReportControl& r)
{
    // There is one object per template line, and its cells are written in their order within the
    // line.
    QJsonArray lines;
    for (int li = 0; li < r.lineCount(); ++li) {
        const TReportLine* l = r.line(li);
        QJsonArray cells;
        for (int ci = 0; ci < l->cellCount(); ++ci) {
            const TReportCell* c = l->cell(ci);
            // Each cell carries both stored layout (left, width, setHeight) and computed values
            // (the rectangles, requiredHeight written as neededHeight, and mergedTextHeight).
            // owner is null when ownerCell() is null; otherwise it is the owner's [line, cell]
            // pair.
            QJsonObject cell{
                {QStringLiteral("index"), c->index()},
                {QStringLiteral("textMargin"), c->textMargin()},
                {QStringLiteral("left"), c->left()},
                {QStringLiteral("width"), c->width()},
                {QStringLiteral("cellRect"), rect(c->cellRect())},
                {QStringLiteral("textRect"), rect(c->textRect())},
                {QStringLiteral("setHeight"), c->setHeight()},
                {QStringLiteral("neededHeight"), c->requiredHeight()},
                {QStringLiteral("mergedTextHeight"), c->mergedTextHeight()},
                {QStringLiteral("borders"), QJsonObject{{QStringLiteral("left"), border(c->leftLine())},
                                                        {QStringLiteral("top"), border(c->topLine())},
                                                        {QStringLiteral("right"), border(c->rightLine())},
                                                        {QStringLiteral("bottom"), border(c->bottomLine())}}},
                {QStringLiteral("diagonal"), colour(c->diagonal())},
                {QStringLiteral("textColor"), colour(c->textColor())},
                {QStringLiteral("backColor"), colour(c->backColor())},
                {QStringLiteral("horzAlign"), c->horzAlign()},
                {QStringLiteral("vertAlign"), c->vertAlign()},
                {QStringLiteral("text"), c->text()},
                {QStringLiteral("displayFormat"), c->displayFormat()},
                {QStringLiteral("font"), font(c->logFont())},
                {QStringLiteral("owner"), c->ownerCell() ? QJsonValue(ref(r, c->ownerCell())) : QJsonValue()},
            };
            // Only the bitmap's byte count and the image's pixel size are written, never the image
            // data itself, so the output stays small.
            if (c->hasPicture()) {
                const QImage img = c->picture();
                cell.insert(QStringLiteral("picture"), QJsonObject{{QStringLiteral("bytes"), c->bitmap().size()},
                                                                   {QStringLiteral("width"), img.width()},
                                                                   {QStringLiteral("height"), img.height()}});
            } else {
                // An explicit null keeps the picture key present on every cell, so a reader need
                // not test whether it exists.
                cell.insert(QStringLiteral("picture"), QJsonValue());
            }
            // Each cell listed by cellsList() becomes a [line, cell] pair; an empty list gives an
            // empty array.
            QJsonArray merged;
            for (const TReportCell* m : c->cellsList())
                merged.append(ref(r, m));
            cell.insert(QStringLiteral("merged"), merged);
            cells.append(cell);
        }
        // The line object is made after its cells, so the finished cells array can be placed
        // inside it.
        lines.append(QJsonObject{{QStringLiteral("index"), l->index()},
                                 {QStringLiteral("neededHeight"), l->neededHeight()},
                                 {QStringLiteral("setHeight"), l->setHeight()},
                                 {QStringLiteral("top"), l->top()},
                                 {QStringLiteral("rect"), rect(l->lineRect())},
                                 {QStringLiteral("cells"), cells}});
    }
    // streamVersion is written in upper-case hex without padding, unlike colours: 26 gives 0x1A.
    // reservedByte is widened to int so the reserved array holds three numbers.
    return {
        {QStringLiteral("version"), QStringLiteral("0x") + QString::number(r.streamVersion(), 16).toUpper()},
        {QStringLiteral("zoom"), r.zoom()},
        {QStringLiteral("page"),
         QJsonObject{{QStringLiteral("width"), r.pageWidth()}, {QStringLiteral("height"), r.pageHeight()}}},
        {QStringLiteral("margins"), QJsonObject{{QStringLiteral("left"), r.leftMargin()},
                                                {QStringLiteral("top"), r.topMargin()},
                                                {QStringLiteral("right"), r.rightMargin()},
                                                {QStringLiteral("bottom"), r.bottomMargin()},
                                                {QStringLiteral("leftMm"), r.leftMarginMm()},
                                                {QStringLiteral("topMm"), r.topMarginMm()},
                                                {QStringLiteral("rightMm"), r.rightMarginMm()},
                                                {QStringLiteral("bottomMm"), r.bottomMarginMm()}}},
        {QStringLiteral("reserved"), QJsonArray{int(r.reservedByte()), r.reservedInt1(), r.reservedInt2()}},
        {QStringLiteral("paper"), QJsonObject{{QStringLiteral("size"), r.paperSize()},
                                              {QStringLiteral("orientation"), r.orientation()},
                                              {QStringLiteral("length"), r.paperLength()},
                                              {QStringLiteral("width"), r.paperWidth()}}},
        {QStringLiteral("dataLineIndex"), r.dataLineIndex()},
        {QStringLiteral("lines"), lines},
    };
}
