/*
 * Keeps a line's cells in an owning vector and renumbers each cell's m_index after every insertion
 * or removal, so the index always equals the cell's position. updateHeights asks every cell to
 * recompute its needed height and stores the largest set or needed height among them as the line's
 * needed height.
 */
#include "core/report/ReportLine.h"

#include "core/report/ReportControl.h"

TReportLine::TReportLine(TReportControl* control) : m_control(control) {}

TReportLine::~TReportLine() = default;

int TReportLine::indexOf(const TReportCell* cell) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].get() == cell)
            return int(i);
    return -1;
}

TReportCell* TReportLine::appendCell()
{
    return insertCell(cellCount());
}

TReportCell* TReportLine::insertCell(int at)
{
    // An out-of-range position is clamped: -5 inserts at the front, and 99 on a three-cell line
    // appends.
    at = qBound(0, at, cellCount());
    auto cell = std::make_unique<TReportCell>(this);
    TReportCell* raw = cell.get();
    m_cells.insert(m_cells.begin() + at, std::move(cell));
    // Only the cells from the insertion point onward have moved, so only their indexes are
    // renumbered.
    for (int i = at; i < cellCount(); ++i)
        m_cells[size_t(i)]->m_index = i;
    return raw;
}

std::unique_ptr<TReportCell> TReportLine::takeCell(TReportCell* cell)
{
    const int i = indexOf(cell);
    // A null pointer, or a cell of another line, is left alone and an empty pointer is returned.
    if (i < 0)
        return {};
    std::unique_ptr<TReportCell> taken = std::move(m_cells[size_t(i)]);
    m_cells.erase(m_cells.begin() + i);
    for (int k = i; k < cellCount(); ++k)
        m_cells[size_t(k)]->m_index = k;
    return taken;
}

void TReportLine::removeCell(TReportCell* cell)
{
    takeCell(cell);
}

int TReportLine::updateHeights()
{
    int needed = 0;
    for (auto& c : m_cells) {
        c->computeRequiredHeight();
        // A cell's own set height counts as well as its computed one. The line's own set height is
        // added later, in height().
        needed = qMax(needed, qMax(c->m_setHeight, c->m_requiredHeight));
    }
    m_neededHeight = needed;
    return height();
}
