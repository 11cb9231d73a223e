/*
 * A lazily filled tree of database records. BuildTree makes one root from the configured key and
 * caption. Every node that may have children gets a single placeholder child, so the view shows an
 * expand mark. Expanding the node through the view, a double click, expandAll or expandRecursively
 * replaces the placeholder with rows from the child query set by SetQuery, or with the fixed child
 * list. Keys, bare names and the has-data and placeholder flags live in custom item data roles.
 * Folder and leaf icons are drawn in code and kept in step with expansion by setImage.
 */
#include "gui/widgets/QnTreeView.h"

#include "gui/widgets/QnColor.h"

#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>

namespace {

// Custom roles above Qt::UserRole hold the record key, the bare name (the shown text may be padded
// and suffixed), whether the node came from data, and the placeholder mark.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int NameRole = Qt::UserRole + 2;
constexpr int HasDataRole = Qt::UserRole + 3;
constexpr int PlaceholderRole = Qt::UserRole + 4;

QIcon folderIcon(bool open)
{
    // Icons are painted at 16×16 on a transparent pixmap. The half-pixel coordinates put one-pixel
    // lines on pixel centres under antialiasing.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor edge(176, 128, 32);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(250, 214, 110));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(253, 232, 160));
    // The open folder's front is a slanted quadrilateral; the closed folder's front is a rectangle
    // over the back.
    if (open) {
        QPolygonF front;
        front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(front);
    } else {
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
    return QIcon(pm);
}

QIcon leafIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(110, 120, 135));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 13);
    p.setPen(QColor(120, 150, 200));
    for (int y = 4; y <= 11; y += 2)
        p.drawLine(5, y, 11, y);
    return QIcon(pm);
}

} // namespace

TQnTreeView::TQnTreeView(QWidget* parent)
    : QTreeWidget(parent), m_closed(folderIcon(false)), m_open(folderIcon(true)), m_leaf(leafIcon())
{
    setObjectName(QStringLiteral("QnTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setSelectColor(winColor(0xC08000));
    connect(this, &QTreeWidget::itemExpanded, this, &TQnTreeView::onExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TQnTreeView::onCollapsed);
    // The lambda drops the previous-item argument, which onCurrentChanged does not take.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
}

TQnTreeView::~TQnTreeView() = default;

void TQnTreeView::SetQuery(int kind, const QString& head, int padWidth, const QString& suffix, const QString& keyKind,
                           const QString& tail)
{
    // Kind 0 configures the child query: head, zero-pad width, caption suffix, key kind and tail.
    // Any other kind configures the count query that decides whether a new node gets a
    // placeholder; padWidth and suffix are ignored then.
    if (kind == 0) {
        m_childHead = head;
        m_childPad = padWidth;
        m_childSuffix = suffix;
        m_childKeyKind = keyKind;
        m_childTail = tail;
    } else {
        m_countHead = head;
        m_countKind = keyKind;
        m_countTail = tail;
    }
}

void TQnTreeView::setSelectColor(const QColor& color)
{
    m_selectColor = color;
    // The selection keeps its colour when the tree loses the focus.
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, color);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);
}

int TQnTreeView::level(const QTreeWidgetItem* node)
{
    int n = 0;
    // Counts ancestors: a top-level node gives 0, its children 1, and null gives 0.
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++n;
    return n;
}

bool TQnTreeView::isPlaceholder(const QTreeWidgetItem* node)
{
    return node && node->data(0, PlaceholderRole).toBool();
}

bool TQnTreeView::holdsOnlyPlaceholder(const QTreeWidgetItem* node)
{
    return node && node->childCount() == 1 && isPlaceholder(node->child(0));
}

QString TQnTreeView::NodeKey(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

QString TQnTreeView::NodeName(const QTreeWidgetItem* node) const
{
    return node ? node->data(0, NameRole).toString() : QString();
}

void TQnTreeView::SetNodeName(QTreeWidgetItem* node, const QString& name)
{
    if (!node)
        return;
    node->setData(0, NameRole, name);
    node->setText(0, name);
}

QString TQnTreeView::caption(const QString& name) const
{
    QString c = name;
    // Example: pad 4, name "7" and suffix ")" give "0007)". The prefix holds nine zeros, so a pad
    // wider than the name plus nine adds no more zeros.
    if (m_childPad != 0)
        c = (QStringLiteral("000000000") + name).right(m_childPad);
    return c + m_childSuffix;
}

bool TQnTreeView::BuildTree()
{
    // The root key and the caption are both required; without them a warning is shown and the tree
    // is left as it is.
    if (m_rootKey.isEmpty() || m_rootCaption.isEmpty()) {
        ShowWarning(QStringLiteral("没有节点ID或没有节点名称，不能建立节点"));
        return false;
    }
    // clear() may change the current item. With m_setColor set, onCurrentChanged swallows that one
    // change instead of emitting nodeChanged, and the earlier flag value is restored afterwards.
    const bool setColor = m_setColor;
    m_setColor = true; // clearing and making the root is no selection by the user
    clear();
    m_setColor = setColor;
    auto* root = new QTreeWidgetItem(this, QStringList(m_rootCaption));
    root->setData(0, KeyRole, m_rootKey);
    root->setData(0, NameRole, m_rootCaption);
    root->setData(0, HasDataRole, true);
    m_built = true;
    // The root always gets a placeholder, without asking the count query, and it starts closed.
    addPlaceholder(root);
    root->setExpanded(false);
    setImage(root);
    return true;
}

void TQnTreeView::addPlaceholder(QTreeWidgetItem* item)
{
    // The placeholder role, not the text, is what marks the item.
    auto* temp = new QTreeWidgetItem(item, QStringList(Placeholder));
    temp->setData(0, PlaceholderRole, true);
}

bool TQnTreeView::hasChildrenInTable(const QString& key) const
{
    // Key kind "A" treats every node as having children. "C" quotes the key as text; any other
    // kind passes it as a number or NULL. A positive count from LookupNumber means children exist.
    if (m_countKind == QLatin1String("A"))
        return true;
    if (m_countHead.isEmpty())
        return false;
    const QString value = m_countKind == QLatin1String("C") ? Sql::quote(key) : Sql::numberOrNull(key);
    return LookupNumber(m_countHead + value + QLatin1Char(' ') + m_countTail) > 0;
}

QTreeWidgetItem* TQnTreeView::AddNode(QTreeWidgetItem* parent, const QString& name, const QString& key)
{
    // Nodes can be added only after BuildTree has succeeded; before that the node is refused with
    // a warning.
    if (!m_built) {
        ShowWarning(QStringLiteral("必须有头节点数据及未节点数据"));
        return nullptr;
    }
    // firstChild is worked out before the new item exists, so a parent receiving its first child
    // is explicitly set closed.
    const bool firstChild = parent && parent->childCount() == 0;
    auto* item = parent ? new QTreeWidgetItem(parent, QStringList(name)) : new QTreeWidgetItem(this, QStringList(name));
    item->setData(0, KeyRole, key);
    item->setData(0, NameRole, name);
    item->setData(0, HasDataRole, true);
    if (firstChild)
        parent->setExpanded(false);
    // A top-level node, or a node under a parent that came from data, gets a placeholder only when
    // hasChildrenInTable finds children for its key.
    if ((!parent || parent->data(0, HasDataRole).toBool()) && hasChildrenInTable(key))
        addPlaceholder(item);
    setImage(item);
    if (parent)
        setImage(parent);
    return item;
}

bool TQnTreeView::loadChildren(QTreeWidgetItem* node)
{
    // Only a node whose sole child is the placeholder gets loaded, so a second call does nothing
    // and returns false.
    if (!holdsOnlyPlaceholder(node))
        return false;
    if (!node->data(0, HasDataRole).toBool()) {
        ShowWarning(QStringLiteral("节点空"));
        return false;
    }
    // The placeholder is removed first. AddNode then sees no children and closes the node, which
    // onExpanded opens again.
    delete node->takeChild(0);
    const QString key = NodeKey(node);
    if (m_childKeyKind == QLatin1String("A")) {
        // Fixed children are paired as name then key, while query rows come as key then name.
        for (const auto& [name, childKey] : std::as_const(m_fixedChildren)) {
            QTreeWidgetItem* child = AddNode(node, caption(name), childKey);
            // The padded caption is shown, but the bare name is kept in NameRole.
            if (child)
                child->setData(0, NameRole, name);
        }
    } else if (!m_childHead.isEmpty()) {
        const QString value = m_childKeyKind == QLatin1String("C") ? Sql::quote(key) : Sql::numberOrNull(key);
        auto q = OpenSql(m_childHead + value + QLatin1Char(' ') + m_childTail);
        // Rows are collected and the query released before AddNode runs, because AddNode may run a
        // count query for each child.
        QList<QPair<QString, QString>> rows;
        // A failed open gives a null query and no rows; the node then ends with no children and
        // gets a leaf icon.
        while (q && q->next())
            rows.append({q->value(0).toString(), q->value(1).toString()});
        q.reset();
        for (const auto& [childKey, name] : std::as_const(rows)) {
            QTreeWidgetItem* child = AddNode(node, caption(name), childKey);
            if (child)
                child->setData(0, NameRole, name);
        }
    }
    setImage(node);
    return true;
}

void TQnTreeView::expandAll()
{
    QList<QTreeWidgetItem*> top;
    for (int i = 0; i < topLevelItemCount(); ++i)
        top.append(topLevelItem(i));
    // Depth -1 loads every level before the base class opens them, so the expand marks reflect
    // real children.
    loadLevels(top, -1);
    QTreeWidget::expandAll();
}

void TQnTreeView::expandRecursively(const QModelIndex& index, int depth)
{
    if (QTreeWidgetItem* item = itemFromIndex(index))
        loadLevels({item}, depth);
    QTreeWidget::expandRecursively(index, depth);
}

void TQnTreeView::loadLevels(const QList<QTreeWidgetItem*>& from, int depth)
{
    // Each node that will be expanded (its level at most depth, -1 every level) gets its children now.
    QList<QPair<QTreeWidgetItem*, int>> pending;
    for (QTreeWidgetItem* item : from)
        pending.append({item, 0});
    while (!pending.isEmpty()) {
        // Depth-first: the children of each node, including those just loaded, are queued at
        // level+1. Example: depth 1 loads the start node and its children, but not the
        // grandchildren.
        const auto [node, level] = pending.takeLast();
        if (depth >= 0 && level > depth)
            continue;
        if (holdsOnlyPlaceholder(node)) {
            // expanding is emitted before the children are loaded, in the same order as
            // onExpanded.
            emit expanding(node);
            loadChildren(node);
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending.append({node->child(i), level + 1});
    }
}

void TQnTreeView::onExpanded(QTreeWidgetItem* item)
{
    if (holdsOnlyPlaceholder(item)) {
        emit expanding(item);
        loadChildren(item);
        // Taking out the placeholder, the node's only child, closes the node in the view: open it again.
        if (!item->isExpanded() && item->childCount() > 0)
            item->setExpanded(true);
    }
    setImage(item);
}

void TQnTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    // The expand mark has already acted on the press; the view's own handling is kept for it.
    if (!item || event->position().x() < visualItemRect(item).left()) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of a pair on a node not yet selected makes the window show that node's row; the view
    // then no longer takes the second click for a double click on the item, and the node stayed closed.
    const QPersistentModelIndex index(indexFromItem(item));
    // This may emit nodeChanged before doubleClicked.
    setCurrentItem(item);
    emit doubleClicked(index);
    // The window's handler may have rebuilt the tree.
    item = index.isValid() ? itemFromIndex(index) : nullptr;
    // Toggling here stands in for the view's own double-click expand. Opening a node triggers
    // onExpanded, which loads it; childless nodes are left alone.
    if (item && item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
}

void TQnTreeView::onCollapsed(QTreeWidgetItem* item)
{
    setImage(item);
}

void TQnTreeView::setImage(QTreeWidgetItem* item)
{
    if (!item || isPlaceholder(item))
        return;
    // A node holding only the placeholder counts as having children and shows a folder.
    if (item->childCount() == 0)
        item->setIcon(0, m_leaf);
    else
        item->setIcon(0, item->isExpanded() ? m_open : m_closed);
}

void TQnTreeView::onCurrentChanged(QTreeWidgetItem* current)
{
    // The flag swallows exactly one change and is cleared by it.
    if (m_setColor) {
        m_setColor = false;
        return;
    }
    emit nodeChanged(current);
}

bool TQnTreeView::DeleteNode(QTreeWidgetItem* node, bool force)
{
    if (!node)
        return false;
    // Without force, any node with children, even just the placeholder, is refused with a warning.
    if (node->childCount() > 0 && !force) {
        ShowWarning(QStringLiteral("请先删除该节点的子节点"));
        return false;
    }
    QTreeWidgetItem* parent = node->parent();
    delete node; // children go with it
    if (parent)
        setImage(parent);
    // The current item may differ after the delete, so its icon is refreshed too; null is ignored.
    setImage(currentItem());
    return true;
}

void TQnTreeView::RenameByKey(const QString& key, const QString& caption)
{
    // Every loaded node with the key gets the caption exactly as given, without the padding and
    // suffix used when loading. Nodes that are not loaded yet are not touched.
    for (QTreeWidgetItem* item : nodesWithKey(key))
        SetNodeName(item, caption);
}

QList<QTreeWidgetItem*> TQnTreeView::nodesWithKey(const QString& key) const
{
    QList<QTreeWidgetItem*> out;
    // The iterator needs a non-const tree, hence the cast. It visits only items that exist, and
    // placeholders are skipped.
    QTreeWidgetItemIterator it(const_cast<TQnTreeView*>(this));
    for (; *it; ++it)
        if (!isPlaceholder(*it) && NodeKey(*it) == key)
            out << *it;
    return out;
}
