/*
 * Provides an administrator window over SYS_USER_TABLE with two pages. The first page edits user
 * rows through the inherited query and data source. It adds field descriptions, duplicate checks
 * on number and name, and a delete hook that removes dependent rows first. Its toolbar overrides
 * act only on that page and force SYS_USER, and keep administrators active. The second page shows
 * the same query as a list and, for the chosen program group and program, fills five check boxes
 * from QnChild()->GetRight, writing each click back at once through SetRight. m_syncing and
 * m_refreshing keep programmatic changes from being taken as user actions. The m_shown* triple
 * records which user, group and program the boxes show.
 */
#include "gui/users/UserForm.h"

#include "gui/users/UserPrint.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/query/QnQuery.h"
#include "core/users/UserAccounts.h"
#include "gui/data/QnDBComboBox.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/data/QnPageControl.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/RunFind.h"
#include "gui/forms/QnChild.h"
#include "gui/widgets/InputLimits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Table = QStringLiteral("SYS_USER_TABLE");
// Used when the query is first opened and again when a find has no condition.
const QString ListSql = QStringLiteral("SELECT  *  FROM  SYS_USER_TABLE  ORDER BY USE_ID");
const QString AdminRow = QStringLiteral("是");

TFieldsData field(const char* name, const char* caption, FieldKind kind, bool required, bool visible, const char* find)
{
    TFieldsData f;
    f.fieldName = QString::fromLatin1(name);
    f.caption = QString::fromUtf8(caption);
    f.valueKind = kind;
    f.required = required;
    f.visible = visible;
    f.findKind = QString::fromLatin1(find);
    return f;
}

// BoxCaptions, the Box enum and TUserForm::BoxRight are all indexed by the same box number, so
// their orders must stay together. For example, BoxVerify is 3, so it is labelled " 审核" and uses
// right index 5.
const char* const BoxCaptions[TUserForm::BoxCount] = {" 编辑", " 浏览", " 打印", " 审核", " 资料"};
enum Box
{
    BoxEdit,
    BoxBrowse,
    BoxPrint,
    BoxVerify,
    BoxDocuments
};
// 全选 and 反选 go through the boxes in this order.
const int SelectOrder[TUserForm::BoxCount] = {BoxEdit, BoxPrint, BoxVerify, BoxBrowse, BoxDocuments};

} // namespace

TUserForm::TUserForm(QWidget* parent) : TQnDForm(parent)
{
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("用户管理"));

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(6, 6, 6, 6);
    m_pages = new TQnPageControl(Panel1());
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages);
    m_find = new TFindSimpleFormDialog(this);
    m_find->Caption = QStringLiteral("用户查找");

    Query()->setTableName(Table);
    Query()->setSql(ListSql);
    Query()->setKeyColumns({QStringLiteral("USE_ID")});
    Query()->setActiveControl(QStringLiteral("EditUseId"));
    // The status field is a pick list with the same two values offered for find.
    TFieldsData status = field("STOP_RIGHT", "用户状态", FieldKind::Text, true, true, "B");
    status.editKind = EditKind::PickList;
    status.pickList = QStringLiteral("有效;停用");
    status.findText = status.pickList;
    // Only USE_ID, USE_NAME and STOP_RIGHT are required. SYS_USER and USE_PASSWORD are hidden and
    // have no find kind.
    Query()->SetFieldsData({field("USE_ID", "用户编号", FieldKind::Text, true, true, "T"),
                            field("USE_NAME", "用户姓名", FieldKind::Text, true, true, "T"),
                            field("SYS_USER", "是否系统用户", FieldKind::Text, false, false, ""), status,
                            field("NOTE", "备注", FieldKind::Text, false, true, "T"),
                            field("CREATE_NAME", "建档人员", FieldKind::Text, false, true, "T"),
                            field("CREATE_DATE", "建档日期", FieldKind::Date, false, true, "D"),
                            field("EDIT_NAME", "修改人员", FieldKind::Text, false, true, "T"),
                            field("EDIT_DATE", "修改日期", FieldKind::Date, false, true, "D"),
                            field("USE_PASSWORD", "用户口令", FieldKind::Text, false, false, "")});
    // Two duplicate checks, one on the user number and one on the user name, each with its own
    // message. noRenumber is set on both.
    TCheckData uniqueId;
    uniqueId.head = QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE ");
    uniqueId.conditions = {TCheckFieldsData::same(QStringLiteral("USE_ID"))};
    uniqueId.checkedColumn = QStringLiteral("USE_ID");
    uniqueId.message = QStringLiteral("用户编号重复");
    uniqueId.noRenumber = true;
    TCheckData uniqueName;
    uniqueName.head = QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE ");
    uniqueName.conditions = {TCheckFieldsData::same(QStringLiteral("USE_NAME"))};
    uniqueName.checkedColumn = QStringLiteral("USE_NAME");
    uniqueName.message = QStringLiteral("用户名称重复");
    uniqueName.noRenumber = true;
    Query()->SetCheckData({uniqueId, uniqueName});
    // The user's rights and grid layouts go in the same transaction as the user row; an administrator's
    // row is refused here as well, whatever asked for the delete.
    Query()->setBeforeDelete([this] {
        QString error;
        if (UserAccounts::removeDependentRows(Query()->text(QStringLiteral("USE_ID")), &error))
            return true;
        ShowWarning(error);
        return false;
    });

    m_pages->addTab(buildListPage(), QStringLiteral("用户列表"));
    m_pages->addTab(buildRightsPage(), QStringLiteral("用户权限"));
    m_pages->setDataSource(1, DS());
    m_pages->setQyMaster(Query());
    connect(m_pages, &QTabWidget::currentChanged, this, &TUserForm::pageChanged);
    connect(DS(), &TQnDataSource::stateChange, this, &TUserForm::stateChanged);
    // After every open, the list shows the USE_NAME column. qMax falls back to column 0 when
    // columnIndex returns a negative value.
    connect(Query(), &TQnQuery::opened, this, [this] {
        m_userList->setModelColumn(qMax(0, Query()->columnIndex(QStringLiteral("USE_NAME"))));
        syncUserList();
    });
    // Moving the current record also moves the list selection. The boxes are reloaded only while
    // the rights page is current.
    connect(Query(), &TQnQuery::currentRowChanged, this, [this] {
        syncUserList();
        if (m_pages->currentIndex() == 1)
            selectionChanged();
    });
    // The handlers above are connected before this first open, and both pages are already built,
    // so the opened handler finds m_userList in place.
    Query()->OpenQuery();
}

TQnDBEdit* TUserForm::addEdit(const QString& name, const QString& caption, const QString& column, QWidget* parent)
{
    auto* edit = new TQnDBEdit(parent);
    edit->setObjectName(name);
    edit->setDataSource(DS());
    edit->setDataField(column);
    edit->setAccessibleName(caption);
    // The limit counts GBK bytes against the schema width of the column, so a Chinese character
    // uses two. A width of 10 allows five Chinese characters or ten ASCII ones.
    InputLimits::limitGbkBytes(edit, Schema::textWidth(Table, column));
    return edit;
}

QWidget* TUserForm::buildListPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    m_useId = addEdit(QStringLiteral("EditUseId"), QStringLiteral("用户编号"), QStringLiteral("USE_ID"), page);
    m_useId->setFixedWidth(120);
    m_useName = addEdit(QStringLiteral("EditUseName"), QStringLiteral("用户姓名"), QStringLiteral("USE_NAME"), page);
    m_useName->setFixedWidth(200);
    m_stopRight = new TQnDBComboBox(page);
    m_stopRight->setObjectName(QStringLiteral("ComboStopRight"));
    m_stopRight->addItems({UserAccounts::Active, UserAccounts::Stopped});
    m_stopRight->setDataSource(DS());
    m_stopRight->setDataField(QStringLiteral("STOP_RIGHT"));
    m_stopRight->setAccessibleName(QStringLiteral("用户状态"));
    m_stopRight->setFixedWidth(120);
    m_note = addEdit(QStringLiteral("EditNote"), QStringLiteral("备注"), QStringLiteral("NOTE"), page);
    // Puts the label in the given column and the control in the next one. Column 4 is stretched
    // further down, which keeps the four field columns packed to the left.
    auto place = [&](QWidget* control, const QString& caption, int row, int column, int span) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(control);
        fields->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(control, row, column + 1, 1, span, span == 1 ? Qt::AlignLeft : Qt::Alignment());
    };
    place(m_useId, QStringLiteral("用户编号"), 0, 0, 1);
    place(m_useName, QStringLiteral("用户姓名"), 0, 2, 1);
    place(m_stopRight, QStringLiteral("用户状态"), 1, 0, 1);
    place(m_note, QStringLiteral("备注"), 1, 2, 1);
    m_note->setFixedWidth(200);
    fields->setColumnStretch(4, 1);
    layout->addLayout(fields);
    setTabOrder(m_useId, m_useName);
    setTabOrder(m_useName, m_stopRight);
    setTabOrder(m_stopRight, m_note);

    m_grid = new TQnNDBGrid(page);
    m_grid->setObjectName(QStringLiteral("QnNDBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("用户列表"));
    m_grid->setLayoutFormName(objectName());
    m_grid->setLayoutUserId(AppContext::instance().UserId);
    m_grid->setLayoutDatabase(QStringLiteral("QnArchivesDataBase"));
    m_grid->setLayoutTable(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"));
    // Rows whose SYS_USER value is anything other than exactly 是 keep the grid's default colours.
    m_grid->setOnApplyCellAttr([](TQnNDBGrid* grid, const QString&, int row, QStyleOptionViewItem& option) {
        // Administrators stand out in green; their selected row in purple letters.
        if (grid->query()->valueAt(row, QStringLiteral("SYS_USER")).toString() != AdminRow)
            return;
        option.backgroundBrush = QColor(200, 255, 214);
        option.palette.setColor(QPalette::Text, Qt::black);
        option.palette.setColor(QPalette::HighlightedText, QColor(230, 0, 231));
    });
    m_grid->setDataSource(DS());
    layout->addWidget(m_grid, 1);
    return page;
}

QWidget* TUserForm::buildRightsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(4);

    auto list = [&](QAbstractItemView* view, const QString& name, const QString& caption, int column) {
        view->setObjectName(name);
        view->setAccessibleName(caption);
        auto* label = new QLabel(caption, page);
        label->setBuddy(view);
        layout->addWidget(label, 0, column);
        // Each caption sits in row 0, with its view spanning rows 1 and 2 of its column.
        layout->addWidget(view, 1, column, 2, 1);
    };
    m_userList = new QListView(page);
    // The list uses the query itself as its model, so list row n is query row n. NoEditTriggers
    // stops the list from editing the query.
    m_userList->setModel(Query());
    m_userList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list(m_userList, QStringLiteral("ListUser"), QStringLiteral("用户"), 0);
    m_groupList = new QListWidget(page);
    list(m_groupList, QStringLiteral("ListCompose"), QStringLiteral("程序组"), 1);
    m_programList = new QListWidget(page);
    list(m_programList, QStringLiteral("ListProgram"), QStringLiteral("程序列表"), 2);
    m_userList->setFixedWidth(130);
    m_groupList->setFixedWidth(120);

    auto* box = new QGroupBox(QStringLiteral("权限"), page);
    box->setObjectName(QStringLiteral("GroupBoxRights"));
    m_rightsBox = box;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 14, 12, 12);
    boxLayout->setSpacing(8);
    // Every box forwards its own index to boxClicked. QCheckBox::clicked fires only on user
    // action, not on setChecked, which is why setBox calls boxClicked itself.
    for (int i = 0; i < BoxCount; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf8(BoxCaptions[i]), box);
        m_boxes[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        m_boxes[i]->setAccessibleName(QString::fromUtf8(BoxCaptions[i]).trimmed());
        boxLayout->addWidget(m_boxes[i]);
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, i](bool checked) { boxClicked(i, checked); });
    }
    boxLayout->addSpacing(6);
    m_selectAll = new QPushButton(QStringLiteral("全选"), box);
    m_selectAll->setObjectName(QStringLiteral("button_SelectAll"));
    m_invert = new QPushButton(QStringLiteral("反选"), box);
    m_invert->setObjectName(QStringLiteral("button_Invert"));
    for (QPushButton* b : {m_selectAll, m_invert}) {
        b->setAutoDefault(false);
        boxLayout->addWidget(b);
    }
    boxLayout->addStretch();
    connect(m_selectAll, &QPushButton::clicked, this, &TUserForm::selectAll);
    connect(m_invert, &QPushButton::clicked, this, &TUserForm::invert);
    layout->addWidget(box, 1, 3);

    auto* note =
        new QLabel(QStringLiteral("有资料权限的操作人员可以提取和浏览电子文档和图片资料，有编辑和资料权限的可以"
                                  "保存和删除电子文档和图片资料。"),
                   page);
    note->setObjectName(QStringLiteral("LabelNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    note->setFixedWidth(150);
    layout->addWidget(note, 2, 3, Qt::AlignTop);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);

    connect(m_userList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Skipped while syncUserList is moving the selection, so the query's row is not
                // set back from the list it just updated.
                if (m_syncing || !current.isValid())
                    return;
                Query()->setCurrentRow(current.row()); // the query's scroll refreshes the boxes
            });
    connect(m_groupList, &QListWidget::currentRowChanged, this, &TUserForm::groupChanged);
    connect(m_programList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_syncing)
            selectionChanged();
    });
    // The boxes start unchecked and disabled until a user, group and program are all chosen.
    clearBoxes(false);
    return page;
}

void TUserForm::FormShow()
{
    TQnDForm::FormShow();
    // Only administrators reach this window, and they may do everything in it.
    m_editRight = true;
    // Both rights are set to true on every show.
    m_printRight = true;
    PrepareDataSource(DS());
    const AppContext& ctx = AppContext::instance();
    // Saved edits record the logged-on user's name and the login date in EDIT_NAME and EDIT_DATE.
    Query()->SetEditData({{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                          {QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
    // Only the first show switches to the list page; later shows keep the page that was open.
    if (!m_listPageShown) {
        m_listPageShown = true;
        m_pages->setCurrentIndex(0);
    }
    DS()->StateChanged();
}

void TUserForm::FormClose()
{
    QString error;
    // A negative count is reported only through qWarning, with no message box.
    if (UserAccounts::removeOrphanRows(&error) < 0)
        qWarning("user rows clean-up failed: %s", qPrintable(error));
}

void TUserForm::stateChanged()
{
    const bool editing = Query()->isEditing();
    // A user number never changes once saved.
    if (Query()->state() == TQnQuery::Edit) {
        m_useId->setControlReadOnly(true);
        m_useId->setColor(DS()->BrowseColor());
    } else {
        m_useId->setControlReadOnly(false);
    }
    // Up and Down belong to the list while typing a record; Enter still moves on.
    QnChild()->setOptions(editing ? TQnChild::MoveOptions(TQnChild::moEnter)
                                  : TQnChild::MoveOptions(TQnChild::moEnter | TQnChild::moUpDn));
    // On the rights page, every state change disables the toolbar commands again.
    if (m_pages->currentIndex() == 1)
        applyPageButtons();
}

void TUserForm::pageChanged(int index)
{
    // Groups are loaded once, on the first visit. After that the list is synced, the toolbar
    // disabled and the boxes reloaded. Leaving the page calls DS()->StateChanged(), the same call
    // FormShow ends with.
    if (index == 1) {
        if (m_groupList->count() == 0)
            loadGroups();
        syncUserList();
        applyPageButtons();
        selectionChanged();
    } else {
        DS()->StateChanged();
    }
}

void TUserForm::applyPageButtons()
{
    // The rights page writes each box at once: no command of the tool bar applies to it.
    for (QToolButton* b : toolButtons())
        if (b != button_close())
            b->setEnabled(false);
}

void TUserForm::syncUserList()
{
    // m_syncing makes the list's currentChanged handler ignore this change. A row of -1 (no
    // current record) clears the selection instead.
    m_syncing = true;
    const int row = Query()->currentRow();
    if (row >= 0)
        m_userList->setCurrentIndex(Query()->index(row, m_userList->modelColumn()));
    else
        m_userList->clearSelection();
    m_syncing = false;
}

void TUserForm::loadGroups()
{
    m_syncing = true;
    m_groupList->clear();
    for (const UserAccounts::ProgramGroup& g : UserAccounts::programGroups()) {
        auto* item = new QListWidgetItem(g.name, m_groupList);
        // The group id is stored under Qt::UserRole, where groupChanged and selectionChanged read
        // it back.
        item->setData(Qt::UserRole, g.id);
    }
    m_syncing = false;
}

void TUserForm::groupChanged()
{
    // While m_syncing is set, clearing and filling the program list does not trigger
    // selectionChanged. Leaving no program selected makes the single call at the end clear and
    // disable the boxes. With no current group, the program list stays empty.
    m_syncing = true;
    m_programList->clear();
    m_programs.clear();
    if (QListWidgetItem* item = m_groupList->currentItem()) {
        m_programs = UserAccounts::programs(item->data(Qt::UserRole).toInt());
        for (const UserAccounts::Program& p : m_programs)
            m_programList->addItem(p.name);
    }
    m_programList->setCurrentRow(-1);
    m_syncing = false;
    selectionChanged();
}

void TUserForm::selectionChanged()
{
    const int program = m_programList->currentRow();
    QListWidgetItem* group = m_groupList->currentItem();
    // If any part is missing (no current record, an empty query, no group, or a program row
    // outside m_programs), the triple resets to empty and 0 and the boxes are cleared and
    // disabled.
    if (Query()->currentRow() < 0 || Query()->isEmpty() || !group || program < 0 || program >= m_programs.size()) {
        m_shownUser.clear();
        m_shownGroup = m_shownProgram = 0;
        clearBoxes(false);
        return;
    }
    const QString user = Query()->text(QStringLiteral("USE_ID"));
    const int groupId = group->data(Qt::UserRole).toInt();
    const int programId = m_programs.at(program).id;
    // The reload is skipped only when the triple is unchanged and the boxes are already enabled.
    // Disabled boxes are always reloaded.
    if (m_rightsBox->isEnabled() && user == m_shownUser && groupId == m_shownGroup && programId == m_shownProgram)
        return;
    m_shownUser = user;
    m_shownGroup = groupId;
    m_shownProgram = programId;
    refreshBoxes();
}

void TUserForm::clearBoxes(bool enabled)
{
    // boxClicked returns early while m_refreshing is set.
    m_refreshing = true;
    for (QCheckBox* b : m_boxes)
        b->setChecked(false);
    m_rightsBox->setEnabled(enabled);
    m_refreshing = false;
}

void TUserForm::refreshBoxes()
{
    // The group box is enabled, but each box is enabled only if the program offers its right. For
    // example, box 1 (" 浏览") checks offers[3].
    clearBoxes(true);
    m_refreshing = true;
    const int program = m_programList->currentRow();
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[i]->setEnabled(program >= 0 && program < m_programs.size() &&
                               m_programs.at(program).offers[BoxRight[i]]);
    // Without a full triple, a warning is shown and every box stays unchecked. Otherwise an
    // enabled box is checked only when GetRight returns UserAccounts::Yes, and disabled boxes stay
    // unchecked.
    if (m_shownUser.isEmpty())
        ShowWarning(QStringLiteral("用户编号为空"));
    else if (m_shownGroup == 0)
        ShowWarning(QStringLiteral("程序组编号为空"));
    else if (m_shownProgram == 0)
        ShowWarning(QStringLiteral("程序编号为空"));
    else
        for (int i = 0; i < BoxCount; ++i)
            if (m_boxes[i]->isEnabled())
                m_boxes[i]->setChecked(QnChild()->GetRight(m_shownUser, m_shownGroup, BoxRight[i], m_shownProgram) ==
                                       UserAccounts::Yes);
    m_refreshing = false;
}

void TUserForm::boxClicked(int box, bool checked)
{
    // Nothing is written while boxes are being refreshed or while the triple is incomplete.
    if (m_refreshing || m_shownUser.isEmpty() || m_shownGroup == 0 || m_shownProgram == 0)
        return;
    auto write = [this](int i, bool on) {
        QnChild()->SetRight(m_shownUser, m_shownGroup, on ? UserAccounts::Yes : UserAccounts::No, BoxRight[i],
                            m_shownProgram);
    };
    // The box states already include this click. Example: with " 编辑" on, unticking " 浏览" re-ticks
    // it and writes Yes for right 3, so the request is refused.
    const bool needsBrowse =
        m_boxes[BoxEdit]->isChecked() || m_boxes[BoxPrint]->isChecked() || m_boxes[BoxVerify]->isChecked();
    // Whoever may edit, print or verify in a program may always open it.
    if (box == BoxBrowse && !checked && needsBrowse) {
        m_boxes[BoxBrowse]->setChecked(true);
        write(BoxBrowse, true);
        return;
    }
    write(box, checked);
    // Ticking Edit, Print or Verify also turns on an enabled, unticked Browse box. Example:
    // ticking " 审核" writes Yes for right 5, then Yes for right 3.
    if (checked && (box == BoxEdit || box == BoxPrint || box == BoxVerify) && m_boxes[BoxBrowse]->isEnabled() &&
        !m_boxes[BoxBrowse]->isChecked()) {
        m_boxes[BoxBrowse]->setChecked(true);
        write(BoxBrowse, true);
    }
}

void TUserForm::setBox(int box, bool checked)
{
    // Does nothing when the box already has that state, so no right is written. Otherwise it acts
    // like a user click, because setChecked alone does not emit clicked.
    if (m_boxes[box]->isChecked() == checked)
        return;
    m_boxes[box]->setChecked(checked);
    boxClicked(box, checked);
}

void TUserForm::selectAll()
{
    if (!m_rightsBox->isEnabled())
        return;
    // Enabled boxes are ticked and disabled ones unticked. Following SelectOrder, Browse comes
    // after Edit, Print and Verify, so it is usually already ticked by then.
    for (int box : SelectOrder)
        setBox(box, m_boxes[box]->isEnabled());
}

void TUserForm::invert()
{
    if (!m_rightsBox->isEnabled())
        return;
    // Only enabled boxes flip. Because Browse comes last, unticking it is refused if any of the
    // other three ends up ticked. Example: with Edit and Browse on, Edit goes off, Print and
    // Verify go on, and Browse stays on.
    for (int box : SelectOrder)
        if (m_boxes[box]->isEnabled())
            setBox(box, !m_boxes[box]->isChecked());
}

void TUserForm::button_addClick()
{
    if (m_pages->currentIndex() != 0)
        return;
    // An empty hash means no default password is available, so only a warning is shown and no row
    // is added.
    const QString hashed = UserAccounts::defaultPasswordHash();
    if (hashed.isEmpty()) {
        ShowWarning(QStringLiteral("口令改变过程发生错误"));
        return;
    }
    const AppContext& ctx = AppContext::instance();
    // New rows start with the default password hash, the creator, the login date, the active
    // status, and no administrator flag.
    Query()->SetInsertData(
        {TInsertData::assign(QStringLiteral("USE_PASSWORD"), QStringLiteral("用户口令"), hashed),
         TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName),
         TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate),
         TInsertData::assign(QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), UserAccounts::Active),
         TInsertData::assign(QStringLiteral("SYS_USER"), QStringLiteral("是否系统用户"), UserAccounts::No)});
    Query()->setActiveControl(QStringLiteral("EditUseId"));
    TQnDForm::button_addClick();
}

void TUserForm::button_editClick()
{
    if (m_pages->currentIndex() != 0)
        return;
    Query()->setActiveControl(QStringLiteral("EditUseName"));
    TQnDForm::button_editClick();
}

void TUserForm::button_deleteClick()
{
    if (m_pages->currentIndex() != 0 || !Query()->isOpen() || Query()->isEmpty())
        return;
    // Administrators are refused here before the inherited delete runs; the delete hook refuses
    // them as well.
    if (UserAccounts::isAdministrator(Query()->text(QStringLiteral("USE_ID")))) {
        ShowWarning(UserAccounts::CannotDelete);
        return;
    }
    TQnDForm::button_deleteClick();
}

void TUserForm::button_saveClick()
{
    // When nothing is being edited, the inherited save handles the click unchanged.
    if (!Query()->isEditing()) {
        TQnDForm::button_saveClick();
        return;
    }
    ToolBar1()->setFocus(Qt::OtherFocusReason); // what is being typed reaches the record first
    const bool inserting = Query()->state() == TQnQuery::Insert;
    // The number and name are written back trimmed, so leading and trailing spaces are never
    // stored.
    Query()->setValue(QStringLiteral("USE_ID"), m_useId->text().trimmed());
    Query()->setValue(QStringLiteral("USE_NAME"), m_useName->text().trimmed());
    if (inserting) {
        // Only the first-run enrolment makes administrators.
        Query()->setValue(QStringLiteral("SYS_USER"), UserAccounts::No);
    } else {
        // Administrator status is looked up from the number as it was before editing. SYS_USER is
        // set from that lookup, and a stopped administrator is set back to active with a warning.
        const QString id = Query()->oldValue(QStringLiteral("USE_ID")).toString();
        const bool admin = UserAccounts::isAdministrator(id);
        Query()->setValue(QStringLiteral("SYS_USER"), admin ? UserAccounts::Yes : UserAccounts::No);
        if (admin && Query()->text(QStringLiteral("STOP_RIGHT")) != UserAccounts::Active) {
            ShowWarning(UserAccounts::CannotStop);
            Query()->setValue(QStringLiteral("STOP_RIGHT"), UserAccounts::Active);
        }
    }
    TQnDForm::button_saveClick();
    // The default password is shown only when the base save ended editing, which means the new row
    // was stored.
    if (inserting && !Query()->isEditing())
        ShowWarning(QStringLiteral("新用户的口令是: ") + UserAccounts::DefaultPassword + QStringLiteral(" "));
}

void TUserForm::button_findClick()
{
    if (m_pages->currentIndex() != 0 || Query()->isEditing())
        return;
    m_find->SetFields(Query()->fieldsData());
    if (!m_find->Execute())
        return;
    // "All data" or an empty condition reloads the full list. Otherwise the condition is placed
    // after WHERE, with the same ordering by USE_ID.
    const QString condition = m_find->AllData() ? QString() : m_find->Condition();
    RunFind(Query(), condition.isEmpty() ? ListSql
                                         : QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE ") + condition +
                                               QStringLiteral(" ORDER BY USE_ID"));
}

void TUserForm::button_printClick()
{
    if (m_pages->currentIndex() != 0 || !Query()->isOpen())
        return;
    // The current SQL is passed on, so the printout follows the last find.
    PrintUserList(this, Query()->sql());
}
