/*
 * Configures the archive type tree: its root key and caption, its database connection, and its
 * per-level queries. One query lists a node's children by PRIOR_ID in ORDER_ID order, and another
 * counts a child's own children. setUp builds the tree and selects the root. Each expansion first
 * resets the queries for the level being expanded.
 */
#include "gui/archive/ArchiveTypeTree.h"

#include "core/archive/ArchiveTypeKeys.h"
#include "core/db/Database.h"
#include "gui/widgets/QnTreeView.h"

namespace ArchiveTypeTree {

namespace {

const QString ChildHead =
    QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString ChildTail = QStringLiteral(" ORDER BY ORDER_ID");
const QString CountHead = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM QN_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");

// The children of a level-4 node are the fifth and last level: they are not tested for children.
void queriesFor(TQnTreeView* tree, int level)
{
    tree->SetQuery(0, ChildHead, 0, QString(), QStringLiteral("C"), ChildTail);
    // Below level MaxLevel - 1 the count query is set; from that level on it is empty, so the
    // nodes added there get no child count.
    if (level < ArchiveTypeKeys::MaxLevel - 1)
        tree->SetQuery(1, CountHead, 0, QString(), QStringLiteral("C"), QString());
    else
        tree->SetQuery(1, QString(), 0, QString(), QStringLiteral("C"), QString());
}

} // namespace

void setUp(TQnTreeView* tree)
{
    tree->setRootKey(ArchiveTypeKeys::RootKey);
    tree->setRootCaption(ArchiveTypeKeys::RootCaption);
    tree->setDataBaseName(QString::fromLatin1(Database::ConnectionName));
    queriesFor(tree, 0);
    // Runs on each expanding signal so the queries match the level of the node about to be filled.
    QObject::connect(tree, &TQnTreeView::expanding, tree,
                     [tree](QTreeWidgetItem* node) { queriesFor(tree, TQnTreeView::level(node)); });
    tree->BuildTree();
    tree->setCurrentItem(tree->root());
}

} // namespace ArchiveTypeTree
