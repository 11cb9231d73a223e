/*
 * Lets the user browse, search, add, edit and delete the entries of a one-column value list and
 * pick one. A TQnQuery feeds both the grid and the value editor through one TQnDataSource;
 * SetupList configures the table, column, list statement, duplicate check and audit columns before
 * the dialog is shown, and showEvent opens the query if it is still closed. When the query starts
 * or stops editing, stateChanged swaps the search line and the value editor in one slot, and
 * showCurrent mirrors the current row into the search line while browsing. Function keys reach the
 * buttons through an event filter; editValueList runs the whole dialog for a column and returns
 * the row chosen with 确定.
 */
#include "gui/dialogs/SelectEditForm.h"

#include "core/common/AppContext.h"
#include "core/common/Clock.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/widgets/InputMethod.h"
#include "gui/widgets/QnEdit.h"
#include "gui/widgets/WindowTag.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Label text while browsing; while editing, the label shows the list's caption instead.
const QString SearchPrompt = QStringLiteral("按回车键进行查找");
}

TSelectEditForm::TSelectEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectEditForm"));
    setWindowTitle(QStringLiteral("数据选择编辑窗口"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const AppContext& ctx = AppContext::instance();

    m_query = new TQnQuery(this);
    m_query->setObjectName(QStringLiteral("Query"));
    m_ds = new TQnDataSource(this);
    m_ds->setObjectName(QStringLiteral("DS"));
    // The data source drives the grid and the value editor from the same query and takes over the
    // buttons registered below.
    m_ds->setOwnerWindow(this);
    m_ds->setDataSet(m_query);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    // The search line and the value editor share one slot; stateChanged decides which is shown.
    m_lines = new QStackedWidget(this);
    m_search = new TQnEdit(m_lines);
    m_search->setObjectName(QStringLiteral("QnEdit1"));
    setQnTag(m_search, WindowTag::OutOfTabOrder);
    m_search->setAccessibleName(QStringLiteral("查找"));
    m_value = new TQnDBEdit(m_lines);
    m_value->setObjectName(QStringLiteral("QnDBEdit1"));
    m_value->setDataSource(m_ds);
    m_value->setColor(ctx.WindowColor);
    m_value->setColorOnFocus(ctx.WindowFocusColor);
    m_lines->addWidget(m_search);
    m_lines->addWidget(m_value);
    m_label->setBuddy(m_search);

    m_grid = new TQnNDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setDataSource(m_ds);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColor(ctx.WindowColor);
    m_grid->setAccessibleName(QStringLiteral("数据"));

    auto* buttons = new QGridLayout;
    // LinkCount marks the one button not handed to the data source; the eight buttons fill two
    // rows of four, e.g. button_Ok (index 6) at row 1, column 2.
    const struct
    {
        const char* name;
        const char* caption;
        TQnDataSource::Link link;
    } defs[] = {
        {"button_add", "增加[F5]", TQnDataSource::Button_Add},
        {"button_edit", "编辑[F6]", TQnDataSource::Button_Edit},
        {"button_delete", "删除[F7]", TQnDataSource::Button_Delete},
        {"button_save", "保存[F8]", TQnDataSource::Button_Save},
        {"button_cancel", "取消[F9]", TQnDataSource::Button_Cancel},
        {"button_All", "全部数据", TQnDataSource::Button_Find},
        {"button_Ok", "确定[F3]", TQnDataSource::LinkCount},
        {"button_close", "关闭[F12]", TQnDataSource::Button_Close},
    };
    int i = 0;
    for (const auto& d : defs) {
        // addButton turns auto-default off, so no button takes a Return press.
        QPushButton* b = addButton(QString::fromLatin1(d.name), QString::fromUtf8(d.caption));
        if (d.link != TQnDataSource::LinkCount)
            m_ds->setButton(d.link, b);
        buttons->addWidget(b, i / 4, i % 4);
        ++i;
    }
    auto* line = new QHBoxLayout;
    line->addWidget(m_label);
    line->addWidget(m_lines, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(560, 460);

    // The buttons are found by objectName, so these names must match the table above.
    connect(button(QStringLiteral("button_add")), &QPushButton::clicked, this, &TSelectEditForm::button_addClick);
    connect(button(QStringLiteral("button_edit")), &QPushButton::clicked, this, &TSelectEditForm::button_editClick);
    connect(button(QStringLiteral("button_delete")), &QPushButton::clicked, this, &TSelectEditForm::button_deleteClick);
    connect(button(QStringLiteral("button_save")), &QPushButton::clicked, this, &TSelectEditForm::button_saveClick);
    connect(button(QStringLiteral("button_cancel")), &QPushButton::clicked, this, &TSelectEditForm::button_cancelClick);
    connect(button(QStringLiteral("button_All")), &QPushButton::clicked, this, &TSelectEditForm::button_AllClick);
    connect(button(QStringLiteral("button_Ok")), &QPushButton::clicked, this, &TSelectEditForm::button_OkClick);
    // Closing goes through the overridden reject, which refuses while a record is being edited.
    connect(button(QStringLiteral("button_close")), &QPushButton::clicked, this, &TSelectEditForm::reject);
    // A double-click chooses the row only when rows exist and nothing is being edited.
    connect(m_grid, &TQnNDBGrid::rowDoubleClicked, this, [this] {
        if (m_query->recordCount() > 0 && !m_query->isEditing())
            button_OkClick();
    });
    connect(m_ds, &TQnDataSource::stateChange, this, &TSelectEditForm::stateChanged);
    // Keeps the search line showing the current row's value after moving, saving or reopening.
    connect(m_query, &TQnQuery::currentRowChanged, this, &TSelectEditForm::showCurrent);
    connect(m_query, &TQnQuery::recordSaved, this, &TSelectEditForm::showCurrent);
    connect(m_query, &TQnQuery::opened, this, &TSelectEditForm::showCurrent);
    // The value column is 60 characters wide (the grid sizes only lists of several columns itself).
    connect(m_query, &TQnQuery::opened, this, [this] {
        // Nothing happens when the column is not shown in the grid (columnOf below 0).
        const int c = m_grid->columnOf(m_column);
        if (c >= 0)
            m_grid->setColumnWidth(c, m_grid->widthForCharacters(60));
    });
    // The filters on the search line, buttons, grid and editor let function keys act whichever
    // child has focus.
    m_search->installEventFilter(this);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_value->installEventFilter(this);
    ApplyInputMethod(this, ctx.ImeName);
}

TSelectEditForm::~TSelectEditForm()
{
    m_query->CloseQuery();
}

QPushButton* TSelectEditForm::addButton(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QPushButton* TSelectEditForm::button(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

void TSelectEditForm::SetupList(const QString& column, const QString& caption, const QString& table)
{
    // The trimmed column name is used for ordering, the key, the editor binding and the duplicate
    // check.
    m_column = column.trimmed();
    m_caption = caption;
    m_table = table;
    // The list in the order users expect of Chinese text.
    m_listSql = QStringLiteral("SELECT *  FROM ") + table + QStringLiteral(" ORDER BY ") + Sql::orderByText(m_column);
    m_query->setTableName(table.trimmed());
    m_query->setSql(m_listSql);
    // The value itself is the key column, so rows are identified by their text.
    m_query->setKeyColumns({m_column});
    m_value->setDataField(m_column);
    // The lists of this installation hold the value alone; the audit columns are kept where a list has them.
    m_audit = Schema::column(table.trimmed(), QStringLiteral("CREATE_NAME")) != nullptr;
    TFieldsDataArray fields{TFieldsData(m_column, caption)};
    fields.first().displayWidth = 60;
    if (m_audit)
        fields << TFieldsData(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), FieldKind::Text)
               << TFieldsData(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), FieldKind::Date)
               << TFieldsData(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), FieldKind::Text)
               << TFieldsData(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), FieldKind::Date);
    m_query->SetFieldsData(fields);
    // The check compares the value column with the same column in the table and reports the
    // caption followed by 重复 when it matches.
    TCheckData check;
    TCheckFieldsData cond;
    cond.queryColumn = m_column;
    cond.tableColumn = m_column;
    check.conditions << cond;
    check.checkedColumn = m_column;
    check.head = QStringLiteral("SELECT ") + m_column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ");
    check.message = caption + QStringLiteral("重复");
    check.noRenumber = true;
    m_query->SetCheckData({check});
    m_label->setText(caption);
    setWindowTitle(caption + QStringLiteral("数据选择编辑窗口"));
}

void TSelectEditForm::showEvent(QShowEvent* event)
{
    const AppContext& ctx = AppContext::instance();
    TInsertData user;
    user.fieldName = QStringLiteral("CREATE_NAME");
    user.value = ctx.UserName;
    TInsertData date;
    date.fieldName = QStringLiteral("CREATE_DATE");
    // The login date is stamped when there is one, otherwise today's date.
    date.value = ctx.LoginDate.isEmpty() ? Clock::todayText() : ctx.LoginDate;
    // An empty user name is no reason to refuse a new list entry.
    QList<TInsertData> inserts;
    // Without audit columns the insert list is empty and no edit data is set.
    if (m_audit) {
        if (!user.value.isEmpty())
            inserts << user;
        inserts << date;
        m_query->SetEditData({{QStringLiteral("EDIT_NAME"), QString(), ctx.UserName},
                              {QStringLiteral("EDIT_DATE"), QString(), date.value}});
    }
    m_query->SetInsertData(inserts);
    m_query->setColorOnFocus(ctx.WindowFocusColor);
    // All three rights are granted here; the data source still enables the buttons according to
    // its state.
    m_ds->setRightAdd(true);
    m_ds->setRightEdit(true);
    m_ds->setRightDelete(true);
    m_ds->setEditColor(ctx.WindowEditColor);
    m_ds->setBrowseColor(ctx.WindowColor);
    m_ds->setColorOnFocus(ctx.WindowFocusColor);
    // The state is applied once here because the dialog may be shown with the query already open
    // and unchanged.
    m_ds->HookStateChange();
    m_ds->StateChanged();
    m_value->setImeName(ctx.ImeName);
    // editValueList opens the query before exec, so this only matters for other callers.
    if (!m_query->isOpen())
        m_query->OpenQuery();
    QDialog::showEvent(event);
    // Called directly because the state and row signals may have fired before the dialog was
    // shown.
    stateChanged();
    showCurrent();
    raise();
    activateWindow();
    m_search->setFocus();
}

void TSelectEditForm::stateChanged()
{
    const bool editing = m_query->isEditing();
    m_label->setText(editing ? m_caption : SearchPrompt);
    // The casts give both branches of the conditional the common type QWidget*.
    m_lines->setCurrentWidget(editing ? static_cast<QWidget*>(m_value) : static_cast<QWidget*>(m_search));
    m_label->setBuddy(m_lines->currentWidget());
    m_value->setControlReadOnly(!editing);
    // 确定 follows the enabled state the data source gives the add button, so it is off exactly when
    // adding is.
    button(QStringLiteral("button_Ok"))->setEnabled(button(QStringLiteral("button_add"))->isEnabled());
}

void TSelectEditForm::showCurrent()
{
    // During an edit the search line is hidden and keeps the value it had before the edit.
    if (m_query->isEditing())
        return;
    m_search->setText(m_query->isOpen() && m_query->currentRow() >= 0 ? m_query->text(m_column) : QString());
}

bool TSelectEditForm::reopen(const QString& sql)
{
    // The result of OpenQuery is returned, but search and button_AllClick ignore it.
    m_query->CloseQuery();
    m_query->setSql(sql);
    return m_query->OpenQuery();
}

void TSelectEditForm::search()
{
    // The trimmed text goes to Sql::containsCondition, and the result keeps the same ordering as
    // the full list.
    const QString text = m_search->text().trimmed();
    reopen(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ") +
           Sql::containsCondition(m_column, text) + QStringLiteral(" ORDER BY ") + Sql::orderByText(m_column));
    m_search->setFocus();
}

void TSelectEditForm::button_AllClick()
{
    reopen(m_listSql);
}

void TSelectEditForm::button_addClick()
{
    // Adding is refused while the query is closed or a record is already being edited; the editor
    // gets focus only if the append succeeded.
    if (!m_query->isOpen() || m_query->isEditing())
        return;
    if (m_query->AppendRecord())
        m_value->setFocus();
}

void TSelectEditForm::button_editClick()
{
    if (!m_query->isOpen() || m_query->isEditing() || m_query->recordCount() == 0)
        return;
    if (m_query->EditRecord())
        m_value->setFocus();
}

void TSelectEditForm::button_deleteClick()
{
    if (!m_query->isOpen() || m_query->isEditing() || m_query->recordCount() == 0)
        return;
    // The search line then shows whichever row became current.
    m_query->DeleteRecord();
    showCurrent();
}

void TSelectEditForm::button_saveClick()
{
    if (!m_query->isEditing())
        return;
    // The editor text is written into the column before saving; a failed save leaves focus in the
    // editor so the value can be corrected.
    m_query->setValue(m_column, m_value->text());
    if (m_query->SaveRecord())
        m_grid->setFocus();
}

void TSelectEditForm::button_cancelClick()
{
    if (!m_query->isEditing())
        return;
    // Focus returns to the grid and the search line shows the current row again.
    m_query->CancelRecord();
    m_grid->setFocus();
    showCurrent();
}

void TSelectEditForm::button_OkClick()
{
    if (m_query->isEditing())
        return;
    // Accepting needs an open query with a current row; otherwise the user is warned and the
    // dialog stays open.
    if (!m_query->isOpen() || m_query->recordCount() == 0 || m_query->currentRow() < 0) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    accept();
}

QString TSelectEditForm::chosenValue() const
{
    // Empty when the query is closed or has no current row, e.g. after deleting its last record.
    return m_query->isOpen() && m_query->currentRow() >= 0 ? m_query->text(m_column) : QString();
}

void TSelectEditForm::keyPressEvent(QKeyEvent* event)
{
    auto press = [this](const char* name) {
        QPushButton* b = button(QString::fromLatin1(name));
        // A disabled button ignores its key, so the keys follow the same rules as the mouse.
        if (b && b->isEnabled())
            b->click();
    };
    switch (event->key()) {
    case Qt::Key_F5:
        press("button_add");
        return;
    case Qt::Key_F6:
        press("button_edit");
        return;
    case Qt::Key_F7:
        press("button_delete");
        return;
    case Qt::Key_F8:
        press("button_save");
        return;
    case Qt::Key_F9:
        press("button_cancel");
        return;
    case Qt::Key_F3:
        // 确定 is never pressed from the keyboard while editing.
        if (!m_query->isEditing())
            press("button_Ok");
        return;
    case Qt::Key_F12:
        press("button_close");
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowing Return and Enter keeps QDialog from accepting the dialog through a default
        // button.
        return; // never a default button
    default:
        QDialog::keyPressEvent(event);
    }
}

// The window sees the keys first (key preview); Enter in the search line searches.
bool TSelectEditForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return in the search line runs the search and goes no further.
        if (watched == m_search && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            search();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_F3:
        case Qt::Key_F5:
        case Qt::Key_F6:
        case Qt::Key_F7:
        case Qt::Key_F8:
        case Qt::Key_F9:
        case Qt::Key_F12:
            // The function keys are handled here and consumed, so the focused child never acts on
            // them.
            keyPressEvent(key);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSelectEditForm::closeEvent(QCloseEvent* event)
{
    // Closing the window is refused while a record is being added or edited.
    if (m_query->isEditing()) {
        ShowWarning(QStringLiteral("必须保存或取消新增、修改的数据"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TSelectEditForm::reject()
{
    // Escape and 关闭 both come here and are refused while editing, with the same warning.
    if (m_query->isEditing()) {
        ShowWarning(QStringLiteral("必须保存或取消新增、修改的数据"));
        return;
    }
    QDialog::reject();
}

bool editValueList(const QString& column, const QString& caption, QString* value, QWidget* parent)
{
    // Columns without a value list table get no dialog and a false result.
    const QString table = valueListTable(column);
    if (table.isEmpty())
        return false;
    TSelectEditForm form(parent);
    // The lending name list is handed over with blanks around its name, as its callers always did.
    form.SetupList(column, caption,
                   column.trimmed().toUpper() == QLatin1String("LEND_NAME")
                       ? QLatin1Char(' ') + table + QLatin1Char(' ')
                       : table + QLatin1Char(' '));
    // Opened before exec, so showEvent finds the query already open.
    form.Query()->OpenQuery();
    // Returns false and leaves *value untouched when the dialog was closed rather than accepted.
    if (form.exec() != QDialog::Accepted)
        return false;
    // A null value pointer is allowed; the result then only says whether a row was chosen.
    if (value)
        *value = form.chosenValue();
    return true;
}
