/*
 * Edits the archive type tree one node at a time: selecting a node loads only that type's row into
 * the query, shown in the edits on the right. Adding fills insert data that keys the new type
 * under the selected node and records its parent, creator and order; a successful save then
 * updates the tree in place. Deleting refuses the root, types with children and types that still
 * have archives, then removes the row and its node. The tree panel is disabled while the query
 * edits, so the selection cannot move during an edit.
 */
#include "gui/archive/ArchiveTypeForm.h"

#include "gui/archive/ArchiveTypePrint.h"
#include "gui/archive/ArchiveTypeTree.h"

#include "core/archive/ArchiveTypeKeys.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/QnTreeView.h"
#include "gui/widgets/WindowTag.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Table = QStringLiteral("QN_ARCHIVE_TYPE_TABLE");

// Builds a visible field declaration; the find kind defaults to empty, so only the type name is
// given one below.
TFieldsData field(const char* name, const char* caption, const char* kind, bool required, const char* find = "")
{
    TFieldsData f;
    f.fieldName = QString::fromLatin1(name);
    f.caption = QString::fromUtf8(caption);
    f.valueKind = fieldKindFromCode(QString::fromLatin1(kind));
    f.required = required;
    f.findKind = QString::fromLatin1(find);
    f.visible = true;
    return f;
}

} // namespace

TArchiveTypeForm::TArchiveTypeForm(QWidget* parent) : TQnDForm(parent)
{
    setObjectName(QStringLiteral("ArchiveTypeForm"));
    setWindowTitle(QStringLiteral("档案类别录入编辑窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("档案类别资料录入编辑"));
    setButtonShown(button_find(), false);

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    m_note_label = new QLabel(
        QStringLiteral("一级档案分类可以定义档案的字段名称和数量，不同类别的档案可以有不同的字段。"), Panel1());
    m_note_label->setObjectName(QStringLiteral("LabelNote"));
    m_note_label->setStyleSheet(QStringLiteral("color: red;"));
    setQnTag(m_note_label, WindowTag::Independent);
    layout->addWidget(m_note_label);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    layout->addLayout(body, 1);

    m_treePanel = new QWidget(Panel1());
    m_treePanel->setObjectName(QStringLiteral("Panel2"));
    auto* treeLayout = new QVBoxLayout(m_treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new TQnTreeView(m_treePanel);
    m_tree->setAccessibleName(QStringLiteral("档案类别"));
    treeLayout->addWidget(m_tree);
    m_treePanel->setFixedWidth(300);
    body->addWidget(m_treePanel);

    auto* box = new QGroupBox(QStringLiteral("档案类别资料"), Panel1());
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 16, 14, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    m_order = addField(grid, 0, QStringLiteral("EditOrder"), QStringLiteral("序号"), QStringLiteral("ORDER_ID"),
                       WindowTag::None);
    m_order->setEditType(etInteger);
    // The order number is held to the schema's integer range, and the name and note below to their
    // columns' widths in GBK bytes.
    InputLimits::limitInteger(m_order, Schema::IntegerMin, Schema::IntegerMax);
    m_order->setMaximumWidth(90);
    m_name = addField(grid, 1, QStringLiteral("EditName"), QStringLiteral("档案类别"),
                      QStringLiteral("ARCHIVE_TYPE_NAME"), WindowTag::None);
    m_note =
        addField(grid, 2, QStringLiteral("EditNote"), QStringLiteral("备注"), QStringLiteral("NOTE"), WindowTag::None);
    InputLimits::limitGbkBytes(m_name, Schema::textWidth(Table, QStringLiteral("ARCHIVE_TYPE_NAME")));
    InputLimits::limitGbkBytes(m_note, Schema::textWidth(Table, QStringLiteral("NOTE")));
    auto* line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 3, 0, 1, 2);
    addField(grid, 4, QStringLiteral("EditCreateName"), QStringLiteral("建档人员"), QStringLiteral("CREATE_NAME"),
             WindowTag::LabelLike);
    addField(grid, 5, QStringLiteral("EditCreateDate"), QStringLiteral("建档日期"), QStringLiteral("CREATE_DATE"),
             WindowTag::LabelLike);
    addField(grid, 6, QStringLiteral("EditEditName"), QStringLiteral("修改人员"), QStringLiteral("EDIT_NAME"),
             WindowTag::LabelLike);
    addField(grid, 7, QStringLiteral("EditEditDate"), QStringLiteral("修改日期"), QStringLiteral("EDIT_DATE"),
             WindowTag::LabelLike);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    body->addWidget(box, 1);

    // The query and its declarations.
    Query()->setTableName(Table);
    Query()->setKeyColumns({QStringLiteral("ARCHIVE_TYPE_ID")});
    Query()->setActiveControl(QStringLiteral("EditOrder"));
    Query()->SetFieldsData({field("ORDER_ID", "序号", "C", true), field("ARCHIVE_TYPE_ID", "记录编号", "C", false),
                            field("ARCHIVE_TYPE_NAME", "档案类别", "C", true, "T"), field("NOTE", "备注", "C", false),
                            field("CREATE_NAME", "建档人员", "C", false), field("CREATE_DATE", "建档日期", "D", false),
                            field("EDIT_NAME", "修改人员", "C", false), field("EDIT_DATE", "修改日期", "D", false)});
    // A clash is an existing type with the same PRIOR_ID and ORDER_ID: two children of one parent
    // may not both have order 3, while children of different parents may.
    TCheckData order;
    order.head = QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM QN_ARCHIVE_TYPE_TABLE WHERE ");
    order.conditions = {TCheckFieldsData::same(QStringLiteral("PRIOR_ID")),
                        TCheckFieldsData::same(QStringLiteral("ORDER_ID"))};
    order.checkedColumn = QStringLiteral("ORDER_ID");
    order.message = QStringLiteral("序号重复");
    order.noRenumber = true; // a clash is always reported, never renumbered
    Query()->SetCheckData({order});

    ArchiveTypeTree::setUp(m_tree);
    connect(m_tree, &TQnTreeView::nodeChanged, this, &TArchiveTypeForm::QnTreeViewChange);
    // The tree is disabled while editing, so the selected node and the row being edited cannot
    // drift apart.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { m_treePanel->setEnabled(!DS()->isEditing()); });
    // Loads the row of the node the tree starts on.
    QnTreeViewChange(m_tree->currentItem());
    resize(MinWidth, MinHeight);
}

TQnDBEdit* TArchiveTypeForm::addField(QGridLayout* grid, int row, const QString& name, const QString& caption,
                                      const QString& column, WindowTag tag)
{
    auto* label = new QLabel(caption, grid->parentWidget());
    auto* edit = new TQnDBEdit(grid->parentWidget());
    edit->setObjectName(name);
    edit->setDataSource(DS());
    edit->setDataField(column);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    setQnTag(edit, tag);
    // Read-only style fields are narrowed to 160 pixels.
    if (tag == WindowTag::LabelLike)
        edit->setMaximumWidth(160);
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edit, row, 1);
    return edit;
}

void TArchiveTypeForm::FormShow()
{
    TQnDForm::FormShow();
    const AppContext& ctx = AppContext::instance();
    TEditData editorName{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName};
    TEditData editDate{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate};
    // Every save from this window stamps the current user and login date, set again on each
    // showing.
    Query()->SetEditData({editorName, editDate});
}

void TArchiveTypeForm::QnTreeViewChange(QTreeWidgetItem* node)
{
    m_node = node;
    // With no node, the parent key falls back to the root key from ArchiveTypeKeys.
    m_parentKey = node ? m_tree->NodeKey(node) : ArchiveTypeKeys::RootKey;
    if (!node) {
        Query()->CloseQuery();
        return;
    }
    showNodeRow(false);
}

void TArchiveTypeForm::showNodeRow(bool force)
{
    // Never reloads during an edit, which would discard it, or without a node.
    if (Query()->isEditing() || !m_node)
        return;
    const QString key = m_tree->NodeKey(m_node);
    // Unless forced, the row already shown for this key is kept.
    if (!force && Query()->isOpen() && Query()->text(QStringLiteral("ARCHIVE_TYPE_ID")) == key && !Query()->isEmpty())
        return;
    Query()->CloseQuery();
    Query()->setSql(QStringLiteral("SELECT  *  FROM  QN_ARCHIVE_TYPE_TABLE WHERE  ARCHIVE_TYPE_ID = ") +
                    Sql::quote(key) + QStringLiteral(" ORDER BY ORDER_ID"));
    Query()->OpenQuery();
}

void TArchiveTypeForm::button_addClick()
{
    if (!m_node) {
        ShowWarning(QStringLiteral("必须选择一个节点"));
        return;
    }
    // A node at the deepest level cannot get a child.
    if (TQnTreeView::level(m_node) >= ArchiveTypeKeys::MaxLevel) {
        ShowWarning(QStringLiteral("挡案类别只能有5级"));
        return;
    }
    const AppContext& ctx = AppContext::instance();
    const QString key = m_tree->NodeKey(m_node);
    TInsertData id;
    id.fieldName = QStringLiteral("ARCHIVE_TYPE_ID");
    id.caption = QStringLiteral("记录编号");
    id.kind = QStringLiteral("C");
    // The new key's width, prefix and numbering condition come from ArchiveTypeKeys for the
    // children of the selected node.
    id.width = ArchiveTypeKeys::DigitsPerLevel;
    id.prefix = ArchiveTypeKeys::childPrefix(key);
    id.condition = ArchiveTypeKeys::childCondition(key);
    TInsertData createName =
        TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName);
    TInsertData createDate =
        TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate);
    TInsertData order;
    order.fieldName = QStringLiteral("ORDER_ID");
    order.caption = QStringLiteral("序号");
    order.kind = QStringLiteral("C");
    // The order is numbered under the same condition as the key, that is among the new type's
    // siblings.
    order.condition = id.condition;
    // PRIOR_ID links the new type to the selected node; the order check compares it.
    TInsertData prior = TInsertData::assign(QStringLiteral("PRIOR_ID"), QStringLiteral("PRIOR_ID"), key);
    Query()->SetInsertData({id, createName, createDate, order, prior});
    TQnDForm::button_addClick();
}

void TArchiveTypeForm::button_editClick()
{
    if (!m_node) {
        ShowWarning(QStringLiteral("必须选择一个节点"));
        return;
    }
    // The root cannot be edited; this returns without a message.
    if (m_node == m_tree->root())
        return;
    TQnDForm::button_editClick();
}

void TArchiveTypeForm::button_deleteClick()
{
    if (!m_node) {
        ShowWarning(QStringLiteral("必须选择一个节点"));
        return;
    }
    if (m_node == m_tree->root()) {
        ShowWarning(QStringLiteral("根节点不能删除"));
        return;
    }
    // An unexpanded type counts its placeholder: children in the table that are not shown still count.
    if (m_node->childCount() > 0) {
        ShowWarning(QStringLiteral("请先删除该挡案类别的下级档案类别"));
        return;
    }
    const QString key = m_tree->NodeKey(m_node);
    if (ArchiveTypeKeys::archiveCount(key) > 0) {
        ShowWarning(QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除"));
        return;
    }
    // With no row loaded there is nothing to delete, and no message is given.
    if (!Query()->isOpen() || Query()->isEmpty())
        return;
    // A failed delete leaves the tree untouched.
    if (!Query()->DeleteRecord())
        return;
    QTreeWidgetItem* gone = m_node;
    QTreeWidgetItem* parent = gone->parent();
    // m_node is cleared before the item is deleted so it never points at a freed node.
    m_node = nullptr;
    m_tree->DeleteNode(gone, false);
    m_tree->setCurrentItem(parent);
    // The parent becomes selected and its row is loaded in the edits.
    QnTreeViewChange(m_tree->currentItem());
}

void TArchiveTypeForm::button_saveClick()
{
    // The state is read before the base save, which leaves it once the save succeeds.
    const bool inserting = Query()->state() == TQnQuery::Insert;
    const bool editing = Query()->state() == TQnQuery::Edit;
    TQnDForm::button_saveClick();
    // A query still editing after the save means the save failed.
    if (!(inserting || editing) || Query()->isEditing())
        return; // nothing to save, or the save failed: the tree stays as it was
    // Name and key are read before showNodeRow replaces the row with the selected node's row.
    const QString name = Query()->text(QStringLiteral("ARCHIVE_TYPE_NAME"));
    const QString savedKey = Query()->text(QStringLiteral("ARCHIVE_TYPE_ID"));
    showNodeRow(true);
    if (!m_node)
        return;
    if (inserting) {
        // A node whose children are not read yet reads the new one with the others as it opens.
        QTreeWidgetItem* parent = m_node;
        // When the parent still holds only a placeholder, the node is not added by hand; expanding
        // it reads the new child with the others.
        if (!TQnTreeView::holdsOnlyPlaceholder(parent))
            m_tree->AddNode(parent, name, savedKey);
        parent->setExpanded(true);
        // The new type is selected and brought into sight, its row in the edits.
        for (int i = 0; i < parent->childCount(); ++i)
            if (m_tree->NodeKey(parent->child(i)) == savedKey) {
                m_tree->setCurrentItem(parent->child(i));
                m_tree->scrollToItem(parent->child(i));
                break;
            }
    } else if (savedKey == m_tree->NodeKey(m_node)) {
        m_tree->SetNodeName(m_node, name);
    } else {
        m_tree->RenameByKey(savedKey, name);
    }
}

void TArchiveTypeForm::button_printClick()
{
    if (!m_node)
        return;
    // Prints the type list for the selected node's key.
    printArchiveTypeList(this, m_tree->NodeKey(m_node));
}
