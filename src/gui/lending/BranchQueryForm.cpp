/*
 * Runs a read-only archive search window over the type tree. The data source's editing buttons are
 * detached, and rows are read through two queries, Query() and Query2, swapping which one the data
 * source shows. runQuery builds the statement from baseStatement, the find condition, the tree
 * node's subtree condition and the order. openStatement opens that statement on the query not
 * shown, so a failed or stopped read leaves the shown rows in place. addButton places extra
 * buttons in the bottom row between its two stretches.
 */
#include "gui/lending/BranchQueryForm.h"

#include "gui/archive/ArchiveListForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/QnThread.h"
#include "gui/widgets/QnTreeView.h"

#include "core/common/AppContext.h"
#include "core/db/Database.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/query/QnQuery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString CaptionHead = QStringLiteral("查找条件：");
const QString Root = QStringLiteral("G001");
} // namespace

BranchQueryForm::BranchQueryForm(QWidget* parent) : TQnDForm(parent)
{
    for (QToolButton* b : {button_add(), button_edit(), button_delete(), button_save(), button_cancel()})
        setButtonShown(b, false);
    for (QToolButton* b : {button_First(), button_Prior(), button_next(), button_Last()})
        setButtonShown(b, true);
    // The lists are read-only.
    using L = TQnDataSource;
    // Detaching the editing buttons keeps the data source from enabling them.
    for (auto b : {L::ButtonAdd, L::ButtonEdit, L::ButtonDelete, L::ButtonSave, L::ButtonCancel})
        DS()->setButton(b, nullptr);

    const BranchListFrame frame = buildBranchListFrame(Panel1(), QString());
    m_tree = frame.tree;
    m_conditionLabel = frame.conditionLabel;
    m_conditionLabel->setAlignment(Qt::AlignCenter);
    m_grid = frame.grid;
    m_buttons = new QWidget(Panel1());
    m_buttons->setObjectName(QStringLiteral("Panel3"));
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 2, 0, 2);
    // Two stretches: addButton inserts before the last item, so new buttons sit centred between
    // them in the order they were added.
    row->addStretch();
    row->addStretch();
    frame.column->addWidget(m_buttons);

    m_spare = new TQnQuery(this);
    m_spare->setObjectName(QStringLiteral("Query2"));
    // Both queries get the same setup so that either can be shown after a swap; setColumns
    // likewise sets the fields on both.
    for (TQnQuery* q : {Query(), m_spare})
        q->setDeferredCount(true);
    m_grid->setLayoutUserId(AppContext::instance().UserId);
    m_grid->setRightClickRestores(true);
    m_grid->setSaveOrder(true);
    m_grid->setDataSource(DS());

    // The type key starts from the tree's current item, before any node change arrives.
    m_typeKey = m_tree->NodeKey(m_tree->currentItem());
    connect(m_tree, &TQnTreeView::nodeChanged, this, &BranchQueryForm::nodeChanged);

    setFixedSize(mainClientAreaSize(QSize(760, 480)));
}

TQnQuery* BranchQueryForm::shownQuery() const
{
    return DS()->DataSet();
}

void BranchQueryForm::setPreset(const QString& condition, const QString& caption)
{
    // A condition made only of whitespace counts as no preset.
    m_hasPreset = !condition.trimmed().isEmpty();
    m_presetCondition = condition;
    m_presetCaption = caption;
}

QPushButton* BranchQueryForm::addButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, m_buttons);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(120);
    b->setAutoDefault(false);
    auto* row = static_cast<QHBoxLayout*>(m_buttons->layout());
    // count() - 1 is the trailing stretch. With one button already added, the items are stretch,
    // button, stretch, so count is 3 and the new button goes at index 2, after the first.
    row->insertWidget(row->count() - 1, b);
    return b;
}

void BranchQueryForm::setColumns(const TFieldsDataArray& fields)
{
    for (TQnQuery* q : {Query(), m_spare})
        q->SetFieldsData(fields);
}

void BranchQueryForm::setFindCondition(const QString& condition, const QString& caption)
{
    m_findCondition = condition;
    m_caption = caption;
    // Marking the condition as changed makes the next runQuery read again, even for the same node.
    m_conditionChanged = true;
}

bool BranchQueryForm::treeEmpty() const
{
    // A lookup result of zero or below counts as an empty tree.
    return LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_TYPE_TABLE")) <= 0;
}

void BranchQueryForm::FormShow()
{
    TQnDForm::FormShow();
}

void BranchQueryForm::FormClose()
{
    // The grid layout is saved before the base close handling runs.
    m_grid->SaveLayout();
    TQnDForm::FormClose();
}

void BranchQueryForm::nodeChanged(QTreeWidgetItem* node)
{
    // A null node closes the shown list and resets the key to Root.
    m_nodeSelected = node != nullptr;
    if (!node) {
        shownQuery()->CloseQuery();
        m_typeKey = Root;
        return;
    }
    m_typeKey = m_tree->NodeKey(node);
    // Before m_opened is set, node changes only record the key.
    if (m_opened)
        runQuery(false);
}

bool BranchQueryForm::runQuery(bool force)
{
    QString typeCondition;
    // With no node selected a fixed type condition is used; the Root key adds no type condition at
    // all; any other node takes its subtree under alias B.
    if (!m_nodeSelected)
        typeCondition = QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'");
    else if (m_typeKey != Root)
        typeCondition = TypeSubtreeCondition(m_typeKey, QStringLiteral("B")).trimmed();
    // Skips the read when not forced and the open list already belongs to this node with no
    // condition change.
    if (!force && shownQuery()->isOpen() && m_typeKey == m_loadedKey && !m_conditionChanged)
        return true;
    chooseOrder();
    QString sql = baseStatement();
    if (!m_findCondition.isEmpty())
        sql += QStringLiteral(" AND ") + m_findCondition;
    if (!typeCondition.isEmpty())
        sql += QStringLiteral(" AND ") + typeCondition;
    sql += m_orderBy;
    if (!openStatement(sql)) {
        // What was shown stays, with what it was shown for.
        if (m_hasShown) {
            m_findCondition = m_shownFind;
            m_caption = m_shownCaption;
            m_orderBy = m_shownOrder;
            // The tree selection is restored with its signals blocked, so nodeChanged does not
            // fire and read again.
            if (m_typeKey != m_loadedKey) {
                m_typeKey = m_loadedKey;
                const QList<QTreeWidgetItem*> nodes = m_tree->nodesWithKey(m_typeKey);
                const QSignalBlocker block(m_tree);
                if (!nodes.isEmpty())
                    m_tree->setCurrentItem(nodes.first());
                m_nodeSelected = true;
            }
        }
        // The change flag is cleared even on failure, so the next unforced call for the restored
        // node does not retry the failed condition.
        m_conditionChanged = false;
        return false;
    }
    // On success, everything the list was built from is recorded as the shown state, which is what
    // a later failure restores.
    m_typeCondition = typeCondition;
    m_loadedKey = m_typeKey;
    m_conditionChanged = false;
    m_shownStatement = sql;
    m_hasShown = true;
    m_shownFind = m_findCondition;
    m_shownCaption = m_caption;
    m_shownOrder = m_orderBy;
    m_conditionLabel->setText(m_caption.isEmpty() ? CaptionHead : m_caption);
    m_grid->raise();
    listChanged();
    return true;
}

bool BranchQueryForm::openStatement(const QString& sql)
{
    TQnQuery* shown = shownQuery();
    // The statement opens on whichever query is not shown; while Query2 is shown, for example,
    // Query() is reused.
    TQnQuery* next = shown == Query() ? m_spare : Query();
    next->CloseQuery();
    next->setSql(sql);
    m_stopped = false;
    // The progress window is made here rather than by the progress component, whose showing runs every
    // pending event: it appears only once the statement takes a while.
    QPointer<TThreadForm> progress;
    QElapsedTimer clock;
    clock.start();
    qint64 lastLook = -1;
    bool ok = false;
    // The grid and panel are frozen during the read, because events are processed inside the
    // watch.
    m_grid->setUpdatesEnabled(false);
    Panel1()->setEnabled(false);
    {
        // Before m_stopDelay ms have passed the watch does nothing. After that it creates the
        // progress window once, then checks for stop at most every m_stopInterval ms, processing
        // events each time. With a delay of 1000 and an interval of 250, for example, the checks
        // fall at about 1000, 1250 and 1500 ms.
        StatementWatch watch([&]() -> bool {
            const qint64 ms = clock.elapsed();
            if (ms < m_stopDelay)
                return false;
            if (!progress) {
                progress = new TThreadForm(this);
                progress->setWindowTitle(QStringLiteral("正在读取数据，请稍候....."));
                progress->captionLabel()->setText(QStringLiteral("正在读取数据，请稍候....."));
                progress->setFixedSize(TQnThread::Width, TQnThread::HeightWithStop);
                progress->animate()->setKind(crFind);
                for (int i = 1; i <= 3; ++i)
                    progress->bar(i)->setVisible(false);
                progress->layoutBars();
                progress->move(frameGeometry().center() - QPoint(TQnThread::Width / 2, progress->height() / 2));
                progress->show();
            }
            if (lastLook >= 0 && ms - lastLook < m_stopInterval)
                return false;
            lastLook = ms;
            QCoreApplication::processEvents();
            // Returning true means the stop button was pressed; wasStopped reports this after
            // OpenQuery returns.
            return progress && progress->stopPressed();
        });
        ok = next->OpenQuery();
        m_stopped = watch.wasStopped();
    }
    // The QPointer is null if the progress window has already gone; otherwise it is allowed to
    // close and then deleted.
    if (progress) {
        progress->allowClose();
        delete progress.data();
    }
    Panel1()->setEnabled(true);
    m_grid->setUpdatesEnabled(true);
    // On failure, the shown query, the data source and the navigation stay as they were.
    if (!ok)
        return false;
    // The data source, the active query and the navigation all move to next before the old query
    // is closed.
    DS()->setDataSet(next);
    setActiveQuery(next);
    setNavigationDataSet(next);
    shown->CloseQuery();
    return true;
}
