/*
 * Builds and drives the shared archive list: a type tree beside a condition caption and a grid
 * bound to the form's own query. The constructor wires tree selection and data source state
 * changes. On the first showing, FormShow reads settings and the field configuration, settles the
 * search condition (a preset, the find dialog, or a no-data condition) and loads the list.
 * loadList joins the search condition with the selected branch's condition, asks for a sort order
 * once, and reopens the query. Subclasses hook in through prepareFirstShowing, readConfiguration,
 * nodeCondition and refreshCommandButtons.
 */
#include "gui/archive/ArchiveListForm.h"

#include "gui/archive/ArchiveTypeTree.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/widgets/QnTreeView.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/query/QnQuery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Put in place of a search when the tree is empty or the find dialog is cancelled; it compares the
// key column with a literal, and the caption then reads "不显示资料".
const QString NoRows = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString CaptionHead = QStringLiteral("查找条件：");
// The key treated as the root: checkNode refuses it when rootAllowed is false, and a cleared
// selection resets m_typeKey to it.
const QString Root = QStringLiteral("G001");

} // namespace

BranchListFrame buildBranchListFrame(QWidget* panel, const QString& listName)
{
    BranchListFrame frame;
    auto* body = new QHBoxLayout(panel);
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(6);
    frame.tree = new TQnTreeView(panel);
    frame.tree->setAccessibleName(QStringLiteral("档案类别"));
    frame.tree->setFixedWidth(220);
    body->addWidget(frame.tree);
    frame.column = new QVBoxLayout;
    frame.column->setSpacing(4);
    body->addLayout(frame.column, 1);
    frame.conditionLabel = new QLabel(CaptionHead, panel);
    frame.conditionLabel->setObjectName(QStringLiteral("Qn3DLabel1"));
    frame.conditionLabel->setFrameShape(QFrame::StyledPanel);
    frame.conditionLabel->setFrameShadow(QFrame::Sunken);
    frame.conditionLabel->setTextFormat(Qt::PlainText);
    frame.conditionLabel->setMinimumWidth(100);
    // The Ignored horizontal policy lets a long condition caption be cut off instead of widening
    // the right column.
    frame.conditionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame.column->addWidget(frame.conditionLabel);
    frame.grid = new TQnNDBGrid(panel);
    frame.grid->setObjectName(QStringLiteral("DBGrid1"));
    if (!listName.isEmpty())
        frame.grid->setAccessibleName(listName);
    frame.column->addWidget(frame.grid, 1);
    ArchiveTypeTree::setUp(frame.tree);
    return frame;
}

QSize mainClientAreaSize(QSize minimum)
{
    const AppContext& ctx = AppContext::instance();
    // The client width less 10, or 1000 while the context has no width; e.g. 1200 gives 1190, and
    // with minimum 760 a client width of 700 gives 690, raised to 760.
    const int w = ctx.MainClientWidth > 0 ? ctx.MainClientWidth - 10 : 1000;
    const int h = ctx.MainClientHeight > 0 ? ctx.MainClientHeight - 35 : 640;
    return QSize(qMax(minimum.width(), w), qMax(minimum.height(), h));
}

void chooseListOrder(const ArchiveFields::Fields& fields, QString* orderBy, const QString& fallbackColumn, int minimum,
                     QWidget* parent)
{
    // An order already chosen is kept, so the dialog appears once per search until the caller
    // clears orderBy.
    if (!orderBy->isEmpty())
        return;
    QStringList columns, captions;
    for (const ArchiveFields::SortEntry& e : ArchiveFields::sortList(fields)) {
        columns << e.column;
        captions << e.caption;
    }
    // With minimum 1 any non-empty sort list is offered; with minimum 3 a list of two entries
    // skips the dialog.
    if (!columns.isEmpty() && columns.size() >= minimum)
        ChooseSortOrder(columns, captions, QString(), orderBy, QStringLiteral("排序方式选择"), parent);
    // A cancelled or skipped choice falls back, e.g. " ORDER BY ARCHIVE_ID".
    if (orderBy->isEmpty())
        *orderBy = QStringLiteral(" ORDER BY ") + fallbackColumn;
}

ArchiveListForm::ArchiveListForm(const QString& table, const QString& listName, QWidget* parent)
    : TQnDForm(parent), m_table(table)
{
    m_frame = buildBranchListFrame(Panel1(), listName);

    Query()->setTableName(table);
    Query()->setKeyColumns({QStringLiteral("ARCHIVE_RECORD_ID")});
    Query()->setDeferredCount(true);

    TQnNDBGrid* grid = m_frame.grid;
    grid->setLayoutUserId(AppContext::instance().UserId);
    grid->setLayoutTable(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"));
    grid->setRightClickRestores(true);
    grid->setDataSource(DS());

    m_find = new TFindFormDialog(this);
    m_find->ShowAllDataButton = true;

    // The tree's current item is read at once, so the key and name are set before the first
    // showing; m_nodeSelected starts true to match.
    m_typeKey = m_frame.tree->NodeKey(m_frame.tree->currentItem());
    m_typeName = m_frame.tree->NodeName(m_frame.tree->currentItem());
    connect(m_frame.tree, &TQnTreeView::nodeChanged, this, &ArchiveListForm::QnTreeViewChange);
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshCommandButtons(); });

    // The window is fixed to the main client area, never smaller than 760 x 480.
    setFixedSize(mainClientAreaSize(QSize(760, 480)));
}

ArchiveListForm::~ArchiveListForm() = default;

void ArchiveListForm::setPreset(const QString& condition, const QString& caption)
{
    // A blank or whitespace-only condition counts as no preset, so FormShow still asks for a
    // condition.
    m_hasPreset = !condition.trimmed().isEmpty();
    m_presetCondition = condition;
    m_presetCaption = caption;
}

TSelectArchivesTypeForm* ArchiveListForm::typePicker()
{
    // Created on first use; the QPointer becomes null if the picker is destroyed, and the next
    // call makes a new one.
    if (!m_typePicker)
        m_typePicker = new TSelectArchivesTypeForm(this);
    return m_typePicker;
}

bool ArchiveListForm::treeEmpty() const
{
    return LookupNumber(QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_TYPE_TABLE")) <= 0;
}

bool ArchiveListForm::checkNode(bool rootAllowed, const QString& lead)
{
    if (treeEmpty()) {
        ShowWarning(lead + QStringLiteral("必须先关闭这个窗口，然后打开“档案类别录入编辑”窗口输入档案类别资料"));
        return false;
    }
    // A selected root with rootAllowed false gets the same warning as no selection.
    if (!m_nodeSelected || !m_frame.tree->currentItem() || (!rootAllowed && m_typeKey == Root)) {
        ShowWarning(QStringLiteral("必须选择一个档案类别节点"));
        return false;
    }
    return true;
}

void ArchiveListForm::FormShow()
{
    TQnDForm::FormShow();
    refreshCommandButtons();
    // Buttons are refreshed on every showing; everything below runs only on the first one.
    if (m_opened)
        return;
    m_opened = true;
    const AppContext& ctx = AppContext::instance();
    m_autoNumber = SettingIsOn(QStringLiteral("档案编号"));
    // This runs before readConfiguration, which passes the context's numbering scheme to the
    // duplicate checks.
    LoadNumberingScheme();
    Query()->SetEditData({TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                          TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
    prepareFirstShowing();
    QString error;
    // A failure to ensure the defaults only warns; the configuration is still read.
    if (!ArchiveFields::ensureDefaults(&error))
        ShowWarning(error);
    readConfiguration();

    if (m_hasPreset) {
        m_searchCondition = m_presetCondition;
        m_frame.conditionLabel->setText(m_presetCaption.isEmpty() ? CaptionHead : m_presetCaption);
    } else if (treeEmpty() || !askCondition()) {
        m_searchCondition = NoRows;
        m_frame.conditionLabel->setText(CaptionHead + QStringLiteral("不显示资料"));
    }
    // Forced, so the first showing loads whatever the loaded key holds.
    loadList(true);
}

void ArchiveListForm::FormClose()
{
    m_frame.grid->SaveLayout();
    TQnDForm::FormClose();
}

void ArchiveListForm::readConfiguration()
{
    QString error;
    const auto fields = ArchiveFields::read(&error);
    // A failed read warns and goes on with an empty field set.
    if (!fields)
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
    m_fields = fields.value_or(ArchiveFields::Fields());
    // The same declarations go to the query and the find dialog, so the searchable fields match
    // the list's fields.
    ArchiveCaptions::store(m_fields);
    const TFieldsDataArray declared = ArchiveFields::declarations(m_fields);
    Query()->SetFieldsData(declared);
    Query()->SetCheckData(ArchiveFields::checks(m_fields, AppContext::instance().NumberingScheme));
    m_find->SetFields(declared);
}

QString ArchiveListForm::nodeCondition(const QString& typeKey) const
{
    return ArchiveFields::branchCondition(typeKey);
}

QString ArchiveListForm::listStatement() const
{
    return ArchiveFields::listStatement(m_fields, listCondition(), m_orderBy, m_table);
}

QString ArchiveListForm::listCondition() const
{
    // E.g. search "A=1" and type condition "T" give "A=1 AND T"; if either is empty, the other is
    // returned alone.
    if (!m_searchCondition.isEmpty() && !m_typeCondition.isEmpty())
        return m_searchCondition + QStringLiteral(" AND ") + m_typeCondition;
    return m_searchCondition + m_typeCondition;
}

void ArchiveListForm::loadList(bool force)
{
    // The type condition is rebuilt even when the reload below is skipped.
    m_typeCondition = m_nodeSelected ? nodeCondition(m_typeKey) : QStringLiteral("ARCHIVE_TYPE_ID = 'A'");
    // Reselecting the node already loaded does nothing while the query is open; after a cleared
    // selection closed the query, the same node loads again.
    if (!force && Query()->isOpen() && m_typeKey == m_loadedKey)
        return;
    m_loadedKey = m_typeKey;
    chooseListOrder(m_fields, &m_orderBy, QStringLiteral("ARCHIVE_ID"), m_orderChoiceMinimum, this);
    Query()->CloseQuery();
    Query()->setSql(listStatement());
    Query()->OpenQuery();
    refreshCommandButtons();
}

void ArchiveListForm::QnTreeViewChange(QTreeWidgetItem* node)
{
    // A selection change during an edit is ignored, so the query is not closed under a pending
    // row.
    if (Query()->isEditing())
        return;
    m_nodeSelected = node != nullptr;
    if (!node) {
        Query()->CloseQuery();
        m_typeKey = Root;
        m_typeName.clear();
        return;
    }
    m_typeKey = m_frame.tree->NodeKey(node);
    m_typeName = m_frame.tree->NodeName(node);
    // Before the first showing only the key and name are recorded; FormShow does the first load.
    if (m_opened)
        loadList(false);
}

bool ArchiveListForm::askCondition()
{
    if (!m_find->Execute())
        return false;
    m_searchCondition = m_find->whereCondition();
    m_frame.conditionLabel->setText(CaptionHead + m_find->displayCondition());
    return true;
}

void ArchiveListForm::clearSearch()
{
    m_searchCondition.clear();
    m_frame.conditionLabel->setText(CaptionHead);
}

void ArchiveListForm::button_findClick()
{
    if (Query()->isEditing() || !askCondition())
        return;
    // Clearing the order makes chooseListOrder offer the sort list again.
    m_orderBy.clear(); // a new search asks for the order again
    loadList(true);
}
