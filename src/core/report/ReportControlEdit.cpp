// The editing operations of the designer. Each one checks its precondition, changes the lines, then runs
// the layout pass and asks for a repaint.
#include "core/report/ReportControl.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

// The cell that copies src in a new line, with src's format.
void copyCellFormat(TReportCell* to, const TReportCell* from)
{
    to->copyFormatFrom(*from);
}

} // namespace

// Refused with a message when the control already has lines, and without one for a size below one
// by one. The first line's cells get the computed width and each later line copies them cell by
// cell, so all lines share column edges. Width examples: avail 101 and 2 columns give (202 + 2) /
// 4 = 51, while avail 100 and 3 columns give 203 / 6 = 33. The 64-bit products keep 2 × avail in
// range.
bool TReportControl::newTable(int columns, int rows, QString* error)
{
    if (lineCount() > 0) {
        if (error)
            *error = QStringLiteral("关闭正在编辑的报表后，才能建立新表格。");
        return false;
    }
    if (columns < 1 || rows < 1)
        return false;
    const int avail = m_pageWidth - m_leftMargin - m_rightMargin;
    // Equal widths, the division rounded half up.
    const int width = int((2LL * avail + columns) / (2LL * columns));
    TReportLine* first = appendNewLine();
    for (int c = 0; c < columns; ++c)
        first->appendCell()->setWidth(width);
    for (int r = 1; r < rows; ++r) {
        TReportLine* line = appendNewLine();
        for (int c = 0; c < columns; ++c)
            copyCellFormat(line->appendCell(), first->cell(c));
    }
    editDone();
    return true;
}

// Needs at most one selected cell and at least one line. The new line copies the last line cell by
// cell. Where a cell of the last line is a merge member, its copy joins the same owner, so a merge
// that reaches the bottom grows by one line. An owner cell in the last line has no m_ownerCell, so
// its copy stays on its own.
bool TReportControl::addLine()
{
    if (m_selection.size() > 1 || m_lines.empty())
        return false;
    TReportLine* last = m_lines.back().get();
    TReportLine* line = appendNewLine();
    for (int i = 0; i < last->cellCount(); ++i) {
        TReportCell* src = last->cell(i);
        TReportCell* cell = line->appendCell();
        copyCellFormat(cell, src);
        if (TReportCell* owner = src->m_ownerCell) {
            cell->m_ownerCell = owner;
            owner->m_cellsList.append(cell);
        }
    }
    editDone();
    return true;
}

// The new line goes in at the index of the first selected cell's line and copies that line's
// cells. The copy of a merge member is put just before src in the owner's m_cellsList, or at the
// end when src is not found there.
bool TReportControl::insertLine()
{
    if (m_selection.isEmpty())
        return false;
    TReportLine* srcLine = m_selection.first()->line();
    const int at = indexOf(srcLine);
    if (at < 0)
        return false;
    TReportLine* line = insertNewLine(at);
    for (int i = 0; i < srcLine->cellCount(); ++i) {
        TReportCell* src = srcLine->cell(i);
        TReportCell* cell = line->appendCell();
        copyCellFormat(cell, src);
        if (TReportCell* owner = src->m_ownerCell) {
            cell->m_ownerCell = owner;
            const qsizetype pos = owner->m_cellsList.indexOf(src);
            owner->m_cellsList.insert(pos < 0 ? owner->m_cellsList.size() : pos, cell);
        }
    }
    editDone();
    return true;
}

bool TReportControl::deleteLines()
{
    if (m_selection.isEmpty())
        return false;
    // The set takes each line once, however many of its cells are selected.
    QSet<TReportLine*> doomed;
    for (TReportCell* c : std::as_const(m_selection))
        doomed.insert(c->line());
    // Whole merges that touch a removed line are dissolved, so no cell keeps a link into it.
    for (TReportLine* l : std::as_const(doomed))
        for (auto& c : l->m_cells) {
            if (c->m_ownerCell)
                dissolveMerge(c->m_ownerCell);
            dissolveMerge(c.get());
        }
    // Removing from the last index down keeps the indexes still to visit valid, since a removal
    // only shifts the lines after it.
    for (int i = lineCount() - 1; i >= 0; --i)
        if (doomed.contains(m_lines[size_t(i)].get()))
            removeLineAt(i);
    editDone();
    return true;
}

// Exactly one cell must be selected. A copy of the last cell of that cell's line is appended,
// whichever cell of the line is selected. The line holds at least the selected cell, so
// cellCount() - 1 is a valid index.
bool TReportControl::addCell()
{
    if (m_selection.size() != 1)
        return false;
    TReportLine* line = m_selection.first()->line();
    TReportCell* last = line->cell(line->cellCount() - 1);
    copyCellFormat(line->appendCell(), last);
    editDone();
    return true;
}

bool TReportControl::insertCell()
{
    if (m_selection.size() != 1)
        return false;
    TReportCell* src = m_selection.first();
    TReportLine* line = src->line();
    // The new cell takes the selected cell's index, so it lands just before that cell, with its
    // format.
    copyCellFormat(line->insertCell(line->indexOf(src)), src);
    editDone();
    return true;
}

bool TReportControl::deleteCells()
{
    if (m_selection.isEmpty())
        return false;
    // Deleting an owner also deletes all its members, added from m_cellsList. A cell that is both
    // selected and listed is counted once.
    QSet<TReportCell*> doomed;
    for (TReportCell* c : std::as_const(m_selection)) {
        doomed.insert(c);
        for (TReportCell* m : std::as_const(c->m_cellsList))
            doomed.insert(m);
    }
    // Every doomed cell is unlinked and forgotten before any cell is removed from its line. So
    // these calls only meet cells that are still in their lines.
    for (TReportCell* c : std::as_const(doomed)) {
        unlinkCell(c);
        forgetCell(c);
    }
    for (TReportCell* c : std::as_const(doomed))
        c->line()->removeCell(c);
    // A line left with no cells is dropped, walking from the bottom so the indexes not yet visited
    // stay valid.
    for (int i = lineCount() - 1; i >= 0; --i)
        if (m_lines[size_t(i)]->cellCount() == 0)
            removeLineAt(i);
    editDone();
    return true;
}

bool TReportControl::mergeCells()
{
    if (m_selection.size() < 2)
        return false;
    // Needs two or more selected cells. The members of any selected owner join the set, so picking
    // an owner picks its whole merge.
    QList<TReportCell*> cells = m_selection;
    for (TReportCell* c : std::as_const(m_selection))
        for (TReportCell* m : std::as_const(c->m_cellsList))
            if (!cells.contains(m))
                cells.append(m);
    const QSet<TReportCell*> chosen(cells.begin(), cells.end());
    // A cell that belongs to a merge whose owner is not chosen would end with two owners.
    for (TReportCell* c : cells)
        if (c->m_ownerCell && !chosen.contains(c->m_ownerCell))
            return false;

    // std::map orders the groups by line index, top line first. The adjacency check below and the
    // choice of owner both rely on this order.
    std::map<int, QList<TReportCell*>> byLine;
    for (TReportCell* c : cells)
        byLine[indexOf(c->line())].append(c);
    int left = 0, right = 0, previousLine = -1;
    bool firstGroup = true;
    for (auto& [li, group] : byLine) {
        std::sort(group.begin(), group.end(), [](auto* a, auto* b) { return a->m_index < b->m_index; });
        // The chosen cells of a line must sit side by side, and the lines one below the other.
        for (int i = 1; i < group.size(); ++i)
            if (group[i]->m_index != group[i - 1]->m_index + 1)
                return false;
        if (!firstGroup && li != previousLine + 1)
            return false;
        const int l = group.first()->left();
        const int r = group.last()->right();
        if (firstGroup) {
            left = l;
            right = r;
        } else if (l != left || r != right) {
            return false;
        }
        firstGroup = false;
        previousLine = li;
    }

    // Each line's group collapses into its first cell, which takes the summed width and the texts
    // joined left to right. The other cells are removed. Old merge links among the chosen cells
    // are cleared, so the new merge is built from scratch. Example: lines of 40 "a", 60 "b" and 40
    // "c", 60 "d" give two cells of width 100, "ab" and "cd".
    QList<TReportCell*> firsts;
    for (auto& [li, group] : byLine) {
        TReportCell* first = group.first();
        int width = 0;
        QString text = first->m_text;
        for (TReportCell* c : std::as_const(group)) {
            width += c->m_width;
            if (c != first)
                text += c->m_text;
        }
        for (TReportCell* c : std::as_const(group)) {
            c->m_ownerCell = nullptr;
            c->m_cellsList.clear();
        }
        for (int i = 1; i < group.size(); ++i) {
            forgetCell(group[i]);
            group[i]->line()->removeCell(group[i]);
        }
        first->m_width = width;
        first->setText(text);
        firsts.append(first);
    }
    // The top line's cell owns the cells below and collects their text, which they give up. With
    // the example above the owner reads "abcd" and the lower cell is empty. The selection and
    // focus then narrow to the owner.
    TReportCell* owner = firsts.first();
    for (int i = 1; i < firsts.size(); ++i) {
        TReportCell* c = firsts[i];
        owner->setText(owner->m_text + c->m_text);
        c->m_text.clear();
        c->m_ownerCell = owner;
        owner->m_cellsList.append(c);
    }
    m_selection = {owner};
    m_focusCell = owner;
    editDone();
    return true;
}

bool TReportControl::splitMergedCell()
{
    // Only a single selected cell for which isOwner() holds can be split; its whole merge is
    // dissolved.
    if (m_selection.size() != 1 || !m_selection.first()->isOwner())
        return false;
    dissolveMerge(m_selection.first());
    editDone();
    return true;
}

bool TReportControl::splitCell(int pieces)
{
    if (m_selection.size() != 1)
        return false;
    TReportCell* cell = m_selection.first();
    // A cell for which isMerged() holds is refused.
    if (cell->isMerged())
        return false;
    const int w = cell->m_width;
    // The piece count is capped at round(width / 12) and must reach two. Width 50 with pieces 5
    // gives min(5, 4) = 4; width 20 allows at most 2; width 17 allows 1 and is refused.
    const int n = qMin(pieces, int(std::lround(w / 12.0)));
    if (n < 2)
        return false;
    // The column is the cell plus any cells listed in its m_cellsList. Each is divided by its own
    // width, not by the selected cell's.
    QList<TReportCell*> column = {cell};
    column += cell->m_cellsList;
    // pieceCells[k] are the k-th pieces of the column's cells, top to bottom.
    QList<QList<TReportCell*>> pieceCells(n);
    // Each cell keeps the first share and the new pieces go right after it. The remainder of the
    // division goes to the last piece: 50 into 4 gives 12, 12, 12 and 14. The original cells stay
    // in pieceCells[0] with whatever merge links they had.
    for (TReportCell* c : std::as_const(column)) {
        const int cw = c->m_width;
        const int each = cw / n;
        TReportLine* line = c->line();
        int at = line->indexOf(c);
        c->m_width = each;
        pieceCells[0].append(c);
        for (int k = 1; k < n; ++k) {
            TReportCell* piece = line->insertCell(at + k);
            piece->copyFormatFrom(*c);
            piece->m_width = k == n - 1 ? each + cw % n : each;
            pieceCells[k].append(piece);
        }
    }
    // Piece k of the owner covers piece k of each cell below.
    for (int k = 1; k < n; ++k) {
        TReportCell* owner = pieceCells[k].first();
        for (int i = 1; i < pieceCells[k].size(); ++i) {
            pieceCells[k][i]->m_ownerCell = owner;
            owner->m_cellsList.append(pieceCells[k][i]);
        }
    }
    editDone();
    return true;
}

bool TReportControl::setBorders(const CellBorder& left, const CellBorder& top, const CellBorder& right,
                                const CellBorder& bottom)
{
    if (m_selection.isEmpty())
        return false;
    // The four borders are stored in m_borders as left, top, right, bottom at indexes 0 to 3. Like
    // the other setters this reports success even when nothing changed. Run through
    // ReportDesignDocument::perform, equal snapshots before and after mean no history step.
    for (TReportCell* c : std::as_const(m_selection)) {
        c->m_borders[0] = left;
        c->m_borders[1] = top;
        c->m_borders[2] = right;
        c->m_borders[3] = bottom;
    }
    editDone();
    return true;
}

bool TReportControl::setDiagonal(quint32 flags)
{
    if (m_selection.isEmpty())
        return false;
    for (TReportCell* c : std::as_const(m_selection))
        c->m_diagonal = flags;
    editDone();
    return true;
}

bool TReportControl::setColors(quint32 textColor, quint32 backColor)
{
    if (m_selection.isEmpty())
        return false;
    for (TReportCell* c : std::as_const(m_selection)) {
        c->m_textColor = textColor;
        c->m_backColor = backColor;
    }
    editDone();
    return true;
}

bool TReportControl::setCellFont(const QFont& font, std::optional<quint32> textColor)
{
    if (m_selection.isEmpty())
        return false;
    // The text colour changes only when one is given. A font alone leaves m_textColor as it was.
    for (TReportCell* c : std::as_const(m_selection)) {
        c->setFont(font);
        if (textColor)
            c->m_textColor = *textColor;
    }
    editDone();
    return true;
}

bool TReportControl::setAlignment(int horz, int vert)
{
    if (m_selection.isEmpty())
        return false;
    // Both alignments are clamped to 0..2, so 5 becomes 2 and -1 becomes 0.
    for (TReportCell* c : std::as_const(m_selection)) {
        c->m_horzAlign = qBound(0, horz, 2);
        c->m_vertAlign = qBound(0, vert, 2);
    }
    editDone();
    return true;
}

bool TReportControl::setDisplayFormat(const QString& format)
{
    if (m_selection.isEmpty())
        return false;
    for (TReportCell* c : std::as_const(m_selection))
        c->setDisplayFormat(format);
    editDone();
    return true;
}

bool TReportControl::setCellText(const QString& text)
{
    if (m_selection.isEmpty())
        return false;
    for (TReportCell* c : std::as_const(m_selection))
        c->setText(text);
    editDone();
    return true;
}

bool TReportControl::setPicture(const QImage& image)
{
    // The picture goes to the focus cell, or to the first selected cell when there is no focus.
    // With neither, or with a null image, nothing changes.
    TReportCell* c = m_focusCell ? m_focusCell : (m_selection.isEmpty() ? nullptr : m_selection.first());
    if (!c || image.isNull())
        return false;
    c->setPicture(image);
    editDone();
    return true;
}

bool TReportControl::clearPicture()
{
    // Same target choice as setPicture: the focus cell first, then the first selected cell.
    TReportCell* c = m_focusCell ? m_focusCell : (m_selection.isEmpty() ? nullptr : m_selection.first());
    if (!c)
        return false;
    c->clearPicture();
    editDone();
    return true;
}

bool TReportControl::dragCellRight(TReportCell* cell, int x)
{
    if (!cell || cell->line()->control() != this)
        return false;
    // A drag on a member moves the right edge of its whole merge, owner and members together. The
    // requested width is at least 10: owner left 100, width 50 and x 130 give max(10, 30) − 50 =
    // −20.
    TReportCell* owner = cell->m_ownerCell ? cell->m_ownerCell : cell;
    QList<TReportCell*> group = {owner};
    group += owner->m_cellsList;
    int delta = qMax(10, x - owner->left()) - owner->m_width;
    // The edge is shared with the next cell of each line, which gives or takes the difference.
    for (TReportCell* c : std::as_const(group)) {
        TReportLine* line = c->line();
        const int i = line->indexOf(c);
        // Shrinking is limited so that no cell of the group drops below 10, and growing so that no
        // right neighbour does. A cell that is last in its line has no neighbour and does not
        // limit growth. Example: delta −20 with a member of width 25 becomes max(−20, −15) = −15.
        if (delta < 0)
            delta = qMax(delta, 10 - c->m_width);
        else if (i + 1 < line->cellCount())
            delta = qMin(delta, line->cell(i + 1)->m_width - 10);
    }
    // When the limits cancel the move, false reports that nothing changed.
    if (delta == 0)
        return false;
    // Each cell and its right neighbour change by opposite amounts, so the line's total width
    // stays the same unless the cell is last in its line.
    for (TReportCell* c : std::as_const(group)) {
        TReportLine* line = c->line();
        const int i = line->indexOf(c);
        c->m_width += delta;
        if (i + 1 < line->cellCount())
            line->cell(i + 1)->m_width -= delta;
    }
    editDone();
    return true;
}

bool TReportControl::dragLineBottom(TReportLine* line, int y)
{
    if (!line || line->control() != this)
        return false;
    // A y above the line's top gives a set height of 0 rather than a negative one.
    line->m_setHeight = qMax(0, y - line->top());
    editDone();
    return true;
}
