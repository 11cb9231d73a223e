/*
 * Shows a TQnQuery as a read-only, row-selecting table with a row indicator and a footer of counts
 * and sums. It also keeps per-user column widths and order in a layout table. When the query is
 * about to open, remembered rows narrow or hide field descriptors; once it opens, ApplyLayout sets
 * widths, visibility and order. Later user resizes and moves update m_lists, and SaveLayout writes
 * only changed rows in one transaction and then clears the lists. The query's current row and the
 * view's selection follow each other, with m_syncing stopping the echo.
 */
#include "gui/data/QnNDBGrid.h"

#include "gui/data/QnDataSource.h"

#include "core/common/MessageSink.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString MsgHiddenDelete = QStringLiteral("隐藏字段删除过程发生错误");
const QString MsgRestoreFailed = QStringLiteral("恢复默认显示设置过程发生错误");

// True for footers of kind @Count or @Sum and false for a null descriptor; totals keep narrowed
// columns visible.
bool isTotal(const TFieldsData* f)
{
    return f && (f->footerKind == QLatin1String("@Count") || f->footerKind == QLatin1String("@Sum"));
}

bool execLayout(const QString& sql)
{
    return ExecSql(sql);
}

} // namespace

// ---------------------------------------------------------------- footer

QnGridFooter::QnGridFooter(TQnNDBGrid* grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("Footer"));
    setAutoFillBackground(true);
}

// Any footer kind at all gives the footer a height; with none, the footer row takes no space.
bool QnGridFooter::hasFooters() const
{
    TQnQuery* q = m_grid->query();
    if (!q)
        return false;
    for (const TFieldsData& f : q->fieldsData())
        if (!f.footerKind.isEmpty())
            return true;
    return false;
}

bool QnGridFooter::hasSums() const
{
    TQnQuery* q = m_grid->query();
    if (!q)
        return false;
    for (const TFieldsData& f : q->fieldsData())
        if (f.footerKind == QLatin1String("@Sum"))
            return true;
    return false;
}

// For @Count with 12 records, a format "Total %1" gives "Total 12", "%d rows" gives "12 rows", and
// no placeholder gives "12". Every other kind takes the query's footerText.
QString QnGridFooter::text(int column) const
{
    TQnQuery* q = m_grid->query();
    if (!q || !q->isOpen())
        return {};
    const QString field = m_grid->fieldOf(column);
    const TFieldsData* f = q->fieldData(field);
    if (!f || f->footerKind.isEmpty())
        return {};
    if (f->footerKind == QLatin1String("@Count")) {
        const QString n = QString::number(q->recordCount());
        const QString fmt = f->footerFormat;
        if (fmt.contains(QLatin1String("%1")))
            return fmt.arg(n);
        if (fmt.contains(QLatin1String("%d")))
            return QString(fmt).replace(QLatin1String("%d"), n);
        return n;
    }
    return q->footerText(field);
}

void QnGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor line = palette().color(QPalette::Mid);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
    TQnQuery* q = m_grid->query();
    if (!q || !q->isOpen())
        return;
    // A sum takes a pass over the whole result: after opening, the rows are shown first and the totals in
    // the next turn of the event loop.
    const bool sumsNow = m_sumsShown || !hasSums();
    // Until m_sumsShown is set, @Sum cells stay blank, and a single zero-delay timer, guarded by
    // m_sumsPending, sets the flag and repaints.
    if (!sumsNow && !m_sumsPending) {
        m_sumsPending = true;
        QTimer::singleShot(0, this, [this] {
            m_sumsPending = false;
            m_sumsShown = true;
            update();
        });
    }
    QHeaderView* header = m_grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // Positions come from the header's viewport, so the footer lines up with scrolled, moved
        // and resized columns; columns fully out of view or of zero width are skipped.
        const int x = header->sectionViewportPosition(c);
        const int w = header->sectionSize(c);
        if (x + w < 0 || x > width() || w <= 0)
            continue;
        p.setPen(line);
        p.drawLine(x + w - 1, 0, x + w - 1, height());
        const TFieldsData* f = q->fieldData(m_grid->fieldOf(c));
        if (!sumsNow && f && f->footerKind == QLatin1String("@Sum"))
            continue;
        const QString t = text(c);
        if (t.isEmpty())
            continue;
        // Totals and numeric columns align right, all others left.
        const bool right = isTotal(f) || (f && f->valueKind == FieldKind::Number);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(QRect(x + 4, 1, w - 8, height() - 1),
                   Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, t);
    }
}

// ---------------------------------------------------------------- indicator and delegate

QnGridIndicator::QnGridIndicator(TQnNDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize QnGridIndicator::sizeHint() const
{
    return QSize(14, QHeaderView::sizeHint().height());
}

// Marks only the query's current row: a triangle while browsing, a bar while the row is edited;
// the grid's stateChanged handler repaints it.
void QnGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    TQnQuery* q = m_grid->query();
    if (q && q->currentRow() == logicalIndex) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        const QPointF c = QRectF(rect).center();
        if (q->isEditing()) { // a record being edited shows a small pencil-like bar
            painter->drawRect(QRectF(c.x() - 1.5, c.y() - 4, 3, 8));
        } else {
            QPolygonF tri;
            tri << QPointF(c.x() - 2.5, c.y() - 4) << QPointF(c.x() + 2.5, c.y()) << QPointF(c.x() - 2.5, c.y() + 4);
            painter->drawPolygon(tri);
        }
    }
    painter->restore();
}

QnGridDelegate::QnGridDelegate(TQnNDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void QnGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A screen-supplied callback may change the style option of each cell; it is given the grid,
    // the column's field name and the row.
    if (m_grid->OnApplyCellAttr())
        m_grid->OnApplyCellAttr()(m_grid, m_grid->fieldOf(index.column()), index.row(), *option);
}

// ---------------------------------------------------------------- grid

TQnNDBGrid::TQnNDBGrid(QWidget* parent) : QTableView(parent), m_footer(new QnGridFooter(this))
{
    setVerticalHeader(new QnGridIndicator(this));
    setItemDelegate(new QnGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // A zero minimum width lets a user narrow a column to nothing, which the remembered-layout
    // rules then treat as hidden unless it carries a total.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The filter on the titles gives the grid focus on a press, which focusInEvent needs before
    // resizes are recorded.
    horizontalHeader()->viewport()->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        recordWidths();
        m_footer->update();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        recordOrder();
        m_footer->update();
    });
    // Scrolling repaints the footer so the totals follow the columns.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

TQnNDBGrid::~TQnNDBGrid() = default;

void TQnNDBGrid::setDataSource(TQnDataSource* source)
{
    // Drops every connection from the old source to the grid before following the new source's
    // dataSetChanged.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    attachQuery(source ? source->DataSet() : nullptr);
    if (source)
        connect(source, &TQnDataSource::dataSetChanged, this, [this] { attachQuery(m_source->DataSet()); });
}

void TQnNDBGrid::attachQuery(TQnQuery* query)
{
    if (m_query == query)
        return;
    for (const auto& c : m_queryConnections)
        disconnect(c);
    m_queryConnections.clear();
    m_query = query;
    // The query is the table's model, and a new one always needs its layout applied afresh.
    setModel(query);
    m_layoutApplied = false;
    if (!query)
        return;
    m_queryConnections << connect(query, &TQnQuery::aboutToOpen, this, &TQnNDBGrid::queryAboutToOpen);
    m_queryConnections << connect(query, &TQnQuery::opened, this, &TQnNDBGrid::queryOpened);
    m_queryConnections << connect(query, &TQnQuery::closed, this, &TQnNDBGrid::queryClosed);
    m_queryConnections << connect(query, &TQnQuery::currentRowChanged, this,
                                  [this](int current) { showQueryRow(current); });
    m_queryConnections << connect(query, &TQnQuery::footersChanged, m_footer, qOverload<>(&QWidget::update));
    m_queryConnections << connect(query, &TQnQuery::stateChanged, this, [this] {
        verticalHeader()->viewport()->update();
        m_footer->update();
    });
    m_queryConnections << connect(query, &QAbstractItemModel::modelReset, this, [this] {
        // A reset outside opening (a save that reread the result) keeps the applied layout.
        if (m_layoutApplied && m_query && m_query->isOpen()) {
            // The flag is cleared first because ApplyLayout does nothing once it is set.
            m_layoutApplied = false;
            ApplyLayout();
            showQueryRow(m_query->currentRow());
        }
    });
    // An already open query is set up at once, as if it had just opened.
    if (query->isOpen())
        queryOpened();
}

QColor TQnNDBGrid::Color() const
{
    return palette().color(QPalette::Base);
}

void TQnNDBGrid::setColor(const QColor& c)
{
    // Invalid colours are ignored; the base colour is set for all three groups so a disabled grid
    // keeps it too.
    if (!c.isValid())
        return;
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, c);
    setPalette(p);
}

int TQnNDBGrid::columnOf(const QString& field) const
{
    return m_query ? m_query->columnIndex(field) : -1;
}

QString TQnNDBGrid::fieldOf(int column) const
{
    if (!m_query)
        return {};
    // Column numbers are the query's logical columns; an out-of-range number gives an empty name.
    const QStringList names = m_query->columnNames();
    return column >= 0 && column < names.size() ? names.at(column) : QString();
}

int TQnNDBGrid::widthForCharacters(int n) const
{
    // With '0' 7 pixels wide, 10 characters give 10*7+10 = 80 pixels.
    return n * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 10;
}

int TQnNDBGrid::footerHeight() const
{
    return m_footer->hasFooters() ? fontMetrics().height() + 8 : 0;
}

void TQnNDBGrid::updateGeometries()
{
    // Guards against re-entry while the margins and child geometries are changed below.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QTableView::updateGeometries();
    // The footer row takes the bottom of the viewport area; the row header ends above it.
    const int fh = footerHeight();
    const QMargins m = viewportMargins();
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    const QRect vp = viewport()->geometry();
    if (!verticalHeader()->isHidden())
        verticalHeader()->setGeometry(vp.left() - m.left(), vp.top(), m.left(), vp.height());
    m_footer->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), fh);
    m_footer->setVisible(fh > 0);
    m_inGeometries = false;
}

QString TQnNDBGrid::layoutWhere() const
{
    // Selects this user's rows for this form and this grid, identified by its object name; all
    // values go through Sql::quote.
    return QStringLiteral("USE_ID = ") + Sql::quote(m_userId) + QStringLiteral(" AND FORM_NAME = ") +
           Sql::quote(m_formName) + QStringLiteral(" AND DBGRID_NAME = ") + Sql::quote(objectName());
}

void TQnNDBGrid::readLists(bool byOrder)
{
    const QString table = Sql::identifier(m_table);
    // The lists count as read even when the table name is empty or the query fails, so width and
    // order recording still runs.
    m_listsExist = true;
    if (table.isEmpty())
        return;
    const QString sql = QStringLiteral("SELECT FIELD_WIDTH,FIELD_NAME") +
                        (m_saveOrder ? QStringLiteral(",FIELD_ORDER") : QString()) + QStringLiteral(" FROM ") + table +
                        QStringLiteral(" WHERE ") + layoutWhere() + QStringLiteral(" ORDER BY ") +
                        (byOrder && m_saveOrder ? QStringLiteral("FIELD_ORDER") : QStringLiteral("FIELD_NAME"));
    auto q = OpenSql(sql);
    if (!q)
        return;
    while (q->next()) {
        Remembered r;
        r.name = q->value(1).toString();
        if (r.name.isEmpty())
            continue;
        // Widths and orders come back as numbers rounded to int; the loaded copies keep what the
        // table held so SaveLayout can skip unchanged rows.
        r.width = int(std::lround(q->value(0).toDouble()));
        r.order = m_saveOrder ? int(std::lround(q->value(2).toDouble())) : 0;
        r.loadedName = r.name;
        r.loadedWidth = r.width;
        r.loadedOrder = r.order;
        m_lists << r;
    }
}

void TQnNDBGrid::clearLists()
{
    m_lists.clear();
    m_listsExist = false;
}

void TQnNDBGrid::LoadLayout()
{
    // Reads only once: with remembered entries already present, or without a form name, nothing
    // happens.
    if (m_formName.isEmpty() || !m_lists.isEmpty())
        return;
    readLists(false);
    if (m_saveOrder) // equal orders keep their places
        std::stable_sort(m_lists.begin(), m_lists.end(),
                         [](const Remembered& a, const Remembered& b) { return a.order < b.order; });
}

void TQnNDBGrid::queryAboutToOpen()
{
    m_setColWidthChange = false;
    m_layoutApplied = false;
    if (!m_query || m_formName.isEmpty())
        return;
    LoadLayout();
    // Works on a copy of the descriptors and writes it back once at the end; descriptors with
    // display width -1 are never touched.
    TFieldsDataArray fields = m_query->fieldsData();
    if (fields.isEmpty())
        return;
    for (const Remembered& r : std::as_const(m_lists)) {
        for (TFieldsData& f : fields) {
            if (r.name.isEmpty() || f.fieldName.compare(r.name, Qt::CaseInsensitive) != 0 || f.displayWidth == -1)
                continue;
            // A remembered width of 100 gives 16 and is kept, and 12 gives 2 and is kept. A width
            // of 9 gives 1, which is below 2, so that column's display width becomes 0.
            const int d = int(std::nearbyint(r.width * 0.16)); // halves to even
            if (d >= 2) {
                f.displayWidth = d;
                continue;
            }
            f.displayWidth = 0;
            if (isTotal(&f))
                continue; // totals stay, so their sums still show
            f.visible = false;
            // A hidden non-total column also loses its stored row.
            DeleteLayoutRow(r.name);
        }
    }
    // Once any layout is remembered, columns not in it start hidden.
    if (!m_lists.isEmpty()) {
        for (TFieldsData& f : fields)
            if (rememberedIndex(f.fieldName) < 0)
                f.visible = false;
    }
    m_query->SetFieldsData(fields);
}

void TQnNDBGrid::queryOpened()
{
    m_footer->deferSums();
    ApplyLayout();
    // From here on, resizes are recorded until focus leaves or the query closes.
    m_setColWidthChange = true;
    showQueryRow(m_query ? m_query->currentRow() : -1);
    updateGeometries();
    m_footer->update();
}

void TQnNDBGrid::queryClosed()
{
    m_layoutApplied = false;
    m_setColWidthChange = false;
    updateGeometries();
}

void TQnNDBGrid::ApplyLayout()
{
    if (m_layoutApplied || !m_query || !m_query->isOpen())
        return;
    // m_applying stays set through all the resizes and moves below, so recordWidths and
    // recordOrder ignore the layout's own changes.
    m_applying = true;
    QHeaderView* header = horizontalHeader();
    const int cols = m_query->columnCount();
    // A one-column result keeps the table's default widths but is still marked applied.
    if (cols > 1) {
        for (int c = 0; c < cols; ++c) {
            const TFieldsData* f = m_query->fieldData(fieldOf(c));
            bool hidden = !m_query->columnVisible(c);
            if (f && f->displayWidth == -1)
                hidden = true;
            setColumnHidden(c, hidden);
            const int chars = m_query->columnDisplayWidth(c);
            const QString caption = m_query->headerData(c, Qt::Horizontal).toString();
            // With '0' 7 pixels wide, a 20-character column gets 150 pixels and a column without a
            // character width gets 100; either one widens to fit its caption plus 16.
            int w = chars > 0 ? widthForCharacters(chars) : 100;
            w = std::max(w, header->fontMetrics().horizontalAdvance(caption) + 16);
            setColumnWidth(c, w);
        }
        if (!m_formName.isEmpty()) {
            // If LoadLayout has not filled the lists, they are read here, in saved order when
            // order is saved.
            if (m_lists.isEmpty())
                readLists(true);
            for (const Remembered& r : std::as_const(m_lists)) {
                const int c = columnOf(r.name);
                const TFieldsData* f = m_query->fieldData(r.name);
                // Columns hidden by their descriptor, or with width -1 or -2, keep what the loop
                // above gave them.
                if (c < 0 || !f || !f->visible || f->displayWidth == -1 || f->displayWidth == -2)
                    continue;
                // Remembered widths up to 10 pixels count as narrowed away.
                if (r.width > 10) {
                    setColumnHidden(c, false);
                    setColumnWidth(c, r.width);
                } else if (isTotal(f)) {
                    // Narrowed to nothing but carrying a total: as narrow as the total itself.
                    setColumnHidden(c, false);
                    setColumnWidth(c, fontMetrics().horizontalAdvance(m_footer->text(c)) + 10);
                } else {
                    setColumnHidden(c, true);
                }
            }
            // A sorted copy places the remembered columns left to right: remembered B and then A
            // move to visual 0 and 1, and unremembered columns follow. Targets past the last
            // column are clamped.
            if (m_saveOrder) {
                QList<Remembered> ordered = m_lists;
                std::stable_sort(ordered.begin(), ordered.end(),
                                 [](const Remembered& a, const Remembered& b) { return a.order < b.order; });
                int position = 0;
                for (const Remembered& r : std::as_const(ordered)) {
                    const int c = columnOf(r.name);
                    if (c < 0)
                        continue;
                    header->moveSection(header->visualIndex(c), std::min(position, cols - 1));
                    ++position;
                }
            }
        }
    }
    m_layoutApplied = true;
    m_applying = false;
    m_footer->update();
}

int TQnNDBGrid::rememberedIndex(const QString& name) const
{
    for (int i = 0; i < m_lists.size(); ++i)
        if (m_lists.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Adds a column not yet remembered with its current width and, when order is saved, its visual
// position.
void TQnNDBGrid::appendRemembered(int column)
{
    Remembered r;
    r.name = fieldOf(column);
    r.width = columnWidth(column);
    r.order = m_saveOrder ? horizontalHeader()->visualIndex(column) : 0;
    r.loadedName = QStringLiteral("1");
    r.loadedWidth = 1;
    r.loadedOrder = 1;
    m_lists << r;
}

void TQnNDBGrid::recordWidths()
{
    // Only user changes count: never during ApplyLayout, only after it, only while
    // m_setColWidthChange is on (set on opening and on focus, cleared on focus loss or close), and
    // only once the lists have been read.
    if (m_applying || !m_layoutApplied || !m_setColWidthChange || !m_listsExist || !m_query)
        return;
    for (int c = 0; c < m_query->columnCount(); ++c) {
        // Hidden columns are neither added nor updated.
        if (isColumnHidden(c))
            continue;
        const int i = rememberedIndex(fieldOf(c));
        if (i < 0)
            appendRemembered(c);
        else if (m_lists[i].width != columnWidth(c))
            m_lists[i].width = columnWidth(c);
    }
}

void TQnNDBGrid::recordOrder()
{
    // Stores each visible column's visual position; this runs only when order is saved.
    if (m_applying || !m_saveOrder || !m_layoutApplied || !m_listsExist || !m_query)
        return;
    for (int c = 0; c < m_query->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int i = rememberedIndex(fieldOf(c));
        if (i < 0)
            appendRemembered(c);
        else
            m_lists[i].order = horizontalHeader()->visualIndex(c);
    }
}

void TQnNDBGrid::SaveLayout()
{
    m_setColWidthChange = false;
    const QString table = Sql::identifier(m_table);
    // Nothing is written after a reset, without a form name or table, or with fewer than two
    // remembered entries; the lists are cleared in every case.
    if (!m_layoutReset && !m_formName.isEmpty() && m_lists.size() > 1 && !table.isEmpty()) {
        // All or nothing: a failing statement leaves the layout table as it was.
        Transaction tx;
        bool ok = true;
        for (const Remembered& r : std::as_const(m_lists)) {
            if (r.name.isEmpty())
                continue;
            const auto loaded = std::find_if(m_lists.cbegin(), m_lists.cend(),
                                             [&](const Remembered& x) { return x.loadedName == r.name; });
            // An entry whose loaded values equal its current ones needs no statement.
            if (loaded != m_lists.cend() && loaded->loadedWidth == r.width &&
                (!m_saveOrder || loaded->loadedOrder == r.order))
                continue;
            const QString where = layoutWhere() + QStringLiteral(" AND FIELD_NAME = ") + Sql::quote(r.name);
            auto q = OpenSql(QStringLiteral("SELECT FIELD_WIDTH") +
                             (m_saveOrder ? QStringLiteral(",FIELD_ORDER") : QString()) + QStringLiteral(" FROM ") +
                             table + QStringLiteral(" WHERE  ") + where);
            if (!q) {
                ok = false;
                break;
            }
            QString sql;
            // With no stored row yet, one is inserted; otherwise the row is updated only if its
            // stored width or order differs.
            if (!q->next()) {
                sql = QStringLiteral("INSERT INTO ") + table +
                      (m_saveOrder ? QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH,FIELD_ORDER)")
                                   : QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH)")) +
                      QStringLiteral(" VALUES(") + Sql::quote(m_userId) + QLatin1Char(',') + Sql::quote(m_formName) +
                      QLatin1Char(',') + Sql::quote(objectName()) + QLatin1Char(',') + Sql::quote(r.name) +
                      QLatin1Char(',') + Sql::number(r.width) +
                      (m_saveOrder ? QLatin1Char(',') + Sql::number(r.order) : QString()) + QLatin1Char(')');
            } else {
                const bool same = int(std::lround(q->value(0).toDouble())) == r.width &&
                                  (!m_saveOrder || int(std::lround(q->value(1).toDouble())) == r.order);
                if (same)
                    continue;
                sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET FIELD_WIDTH = ") + Sql::number(r.width) +
                      (m_saveOrder ? QStringLiteral(",FIELD_ORDER = ") + Sql::number(r.order) : QString()) +
                      QStringLiteral(" WHERE  ") + where;
            }
            // The select is released before the write runs.
            q.reset();
            // Any failure stops the loop and leaves the transaction uncommitted.
            if (!execLayout(sql)) {
                ok = false;
                break;
            }
        }
        if (ok)
            tx.commit();
    }
    clearLists();
    m_layoutReset = false;
}

void TQnNDBGrid::RestoreDefaults()
{
    const QString table = Sql::identifier(m_table);
    if (m_formName.isEmpty() || table.isEmpty())
        return;
    // Asks first. After this user's rows are deleted, m_layoutReset makes the next SaveLayout
    // write nothing, so the next opening shows the defaults.
    if (!AskYesNo(QStringLiteral("是否恢复默认显示设置")))
        return;
    if (execLayout(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE  ") + layoutWhere())) {
        ShowWarning(QStringLiteral("请关闭窗口后再重新打开"));
        m_layoutReset = true;
    } else {
        ShowWarning(MsgRestoreFailed);
    }
}

void TQnNDBGrid::ResetLayoutAllUsers()
{
    const QString table = Sql::identifier(m_table);
    // Deletes the rows of every user for this form and grid without asking; the lists are cleared
    // whatever the outcome.
    if (!table.isEmpty() &&
        execLayout(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE FORM_NAME = ") +
                   Sql::quote(m_formName) + QStringLiteral(" AND DBGRID_NAME = ") + Sql::quote(objectName()))) {
        m_layoutReset = true;
        m_layoutApplied = false;
    } else {
        ShowWarning(MsgRestoreFailed);
    }
    clearLists();
}

bool TQnNDBGrid::DeleteLayoutRow(const QString& fieldName)
{
    const QString table = Sql::identifier(m_table);
    // An empty table name also counts as a failure and warns.
    if (!table.isEmpty() && execLayout(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE  ") +
                                       layoutWhere() + QStringLiteral(" AND FIELD_NAME = ") + Sql::quote(fieldName)))
        return true;
    ShowWarning(MsgHiddenDelete);
    return false;
}

void TQnNDBGrid::showQueryRow(int row)
{
    if (!m_query || !selectionModel())
        return;
    // m_syncing keeps currentChanged from writing the selection back into the query.
    m_syncing = true;
    if (row >= 0 && row < m_query->rowCount()) {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        // The current column is kept unless there is none or it is hidden; then the first visible
        // column in visual order is used, or 0 if every column is hidden.
        if (column < 0 || isColumnHidden(column)) {
            column = 0;
            QHeaderView* header = horizontalHeader();
            for (int v = 0; v < header->count(); ++v)
                if (!header->isSectionHidden(header->logicalIndex(v))) {
                    column = header->logicalIndex(v);
                    break;
                }
        }
        const QModelIndex idx = m_query->index(row, column);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        // A row outside the result, such as -1 from a closed query, clears the selection.
        selectionModel()->clearSelection();
    }
    verticalHeader()->viewport()->update();
    m_syncing = false;
}

void TQnNDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_query || !current.isValid() || current.row() == m_query->currentRow())
        return;
    // If the query refuses the move, the selection is put back on the query's row once this event
    // has been handled.
    if (!m_query->setCurrentRow(current.row()))
        QMetaObject::invokeMethod(
            this, [this] { showQueryRow(m_query ? m_query->currentRow() : -1); }, Qt::QueuedConnection);
    verticalHeader()->viewport()->update();
}

void TQnNDBGrid::focusInEvent(QFocusEvent* event)
{
    // Width recording resumes on focus only after a layout has been applied.
    if (m_layoutApplied)
        m_setColWidthChange = true;
    // The colour in use is kept so focusOutEvent can restore it.
    if (m_focusColorChange && m_colorOnFocus.isValid()) {
        m_restoreColor = Color();
        setColor(m_colorOnFocus);
    }
    QTableView::focusInEvent(event);
}

void TQnNDBGrid::focusOutEvent(QFocusEvent* event)
{
    m_setColWidthChange = false;
    if (m_focusColorChange && m_restoreColor.isValid())
        setColor(m_restoreColor);
    QTableView::focusOutEvent(event);
}

bool TQnNDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Pressing on the titles (to size or move a column) takes the focus, as a click into the grid does.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress &&
        focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    return QTableView::eventFilter(watched, event);
}

void TQnNDBGrid::mousePressEvent(QMouseEvent* event)
{
    // With m_rightClickRestores on, a right press offers RestoreDefaults instead of selecting.
    if (event->button() == Qt::RightButton && m_rightClickRestores) {
        event->accept();
        RestoreDefaults();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TQnNDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The cell is found before the base handler runs, and rowDoubleClicked is emitted only when
    // the click hit a cell.
    const QModelIndex idx = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (idx.isValid())
        emit rowDoubleClicked(idx.row());
}
