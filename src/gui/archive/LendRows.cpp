/*
 * Sorts a lending row into returned, open without a limit, or overdue, and paints grid rows from
 * that; colourRows installs a cell callback that re-reads both dates from the grid's query each
 * time a cell is drawn.
 */
#include "gui/archive/LendRows.h"

#include "gui/data/QnNDBGrid.h"

#include "core/common/AppContext.h"
#include "core/query/QnQuery.h"

#include <QStyleOptionViewItem>

namespace LendRows {

Mark mark(const QVariant& returnDate, const QVariant& limit, const QString& workingDate)
{
    // Any non-blank return date means returned, whatever the limit says.
    if (!returnDate.isNull() && !returnDate.toString().trimmed().isEmpty())
        return Mark::None;
    const QString due = limit.isNull() ? QString() : limit.toString().trimmed();
    // A null or blank limit means no limit. Otherwise a limit on the working day itself already
    // counts as overdue, and a later one does not.
    if (due.isEmpty())
        return Mark::NoLimit;
    // Dates are stored as ISO text: comparing the texts compares the days.
    return due.left(10) <= workingDate.trimmed().left(10) ? Mark::Overdue : Mark::None;
}

void colourRows(TQnNDBGrid* grid)
{
    grid->setOnApplyCellAttr([](TQnNDBGrid* g, const QString&, int row, QStyleOptionViewItem& option) {
        TQnQuery* q = g->query();
        // With no query behind the grid the cells keep their normal look.
        if (!q)
            return;
        const Mark m = mark(q->valueAt(row, QStringLiteral("RETURN_DATE")),
                            q->valueAt(row, QStringLiteral("RETURN_LIMIT_DATE")), AppContext::instance().LoginDate);
        if (m == Mark::None)
            return;
        // A selected row keeps the selection's background; its letters carry the mark instead.
        if (option.state & QStyle::State_Selected) {
            option.palette.setColor(QPalette::HighlightedText,
                                    m == Mark::NoLimit ? noLimitSelectedText() : overdueBackground());
            return;
        }
        option.backgroundBrush = m == Mark::NoLimit ? noLimitBackground() : overdueBackground();
        option.palette.setColor(QPalette::Text, Qt::black);
    });
}

} // namespace LendRows
