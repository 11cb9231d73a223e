/*
 * Builds the window for lending records joined to their archives. fieldsData gives one fixed
 * column list, which supplies the grid columns, the find dialog fields and the print fields.
 * orderClauses holds the four orders askOrder chooses between. The first FormShow applies the
 * preset overdue condition or asks for a condition, then asks for the order and runs the list
 * through BranchQueryForm. The two extra buttons open the archive sheet or the archive's detail
 * items read-only, guarded by m_windowOpen.
 */
#include "gui/lending/QueryArchiveLendForm.h"

#include "gui/archive/LendRows.h"
#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/archive/ShowArchivesForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/SetTitleNameForm.h"
#include "gui/report/SelectPrintTableForm.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Prefix of every condition caption set in this window.
const QString CaptionHead = QStringLiteral("查找条件：");

// Builds one column. The find kind code and table alias are stored as given, and an empty alias
// leaves the column without a prefix.
TFieldsData column(const QString& name, const QString& caption, FieldKind kind, const char* find, const char* alias,
                   bool shown = true, bool required = false)
{
    TFieldsData f(name, caption, kind, shown);
    f.findKind = QString::fromLatin1(find);
    f.tablePrefix = QString::fromLatin1(alias);
    f.required = required;
    return f;
}

// Uses the caption the archive settings give the column, or the fixed fallback when they give
// none.
QString archiveCaption(const char* column, const char* fallback)
{
    const QString c = ArchiveCaptions::caption(QString::fromLatin1(column));
    return c.isEmpty() ? QString::fromUtf8(fallback) : c;
}

} // namespace

// STATUS comes first, is not shown, has no alias and picks between the two states. The last two
// hidden, required keys feed the archive and detail buttons.
TFieldsDataArray TQueryArchiveLendForm::fieldsData()
{
    using K = FieldKind;
    TFieldsData status = column(QStringLiteral("STATUS"), QStringLiteral("状态"), K::Text, "BF", "", false);
    status.pickList = QStringLiteral("已归还;未归还");
    // The find dialog offers the same two states as the pick list.
    status.findText = status.pickList;
    return {
        status,
        column(QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"), K::Text, "T", "A", true, true),
        column(QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), K::Date, "D", "A"),
        column(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), K::Text, "DT", "A"),
        column(QStringLiteral("ARCHIVE_ID"), archiveCaption("ARCHIVE_ID", "档案编号"), K::Text, "T", "B"),
        column(QStringLiteral("ARCHIVE_NAME"), archiveCaption("ARCHIVE_NAME", "档案名称"), K::Text, "T", "B"),
        column(QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("归还期限"), K::Date, "D", "A"),
        column(QStringLiteral("RETURN_DATE"), QStringLiteral("归还日期"), K::Date, "D", "A"),
        column(QStringLiteral("NOTE"), QStringLiteral("备注"), K::Text, "T", "A"),
        column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), K::Text, "T", "A"),
        column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), K::Date, "D", "A"),
        column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), K::Text, "T", "A"),
        column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), K::Date, "D", "A"),
        column(QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_RECORD_ID"), K::Text, "", "", false, true),
        column(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), K::Text, "", "", false, true),
    };
}

// Index 0–3 matches choices 1–4 of askOrder. Each order ends with the other keys as tie-breakers.
QStringList TQueryArchiveLendForm::orderClauses()
{
    return {QStringLiteral("  ORDER BY A.LEND_ID,A.LEND_DATE,B.ARCHIVE_ID"),
            QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID"),
            QStringLiteral("  ORDER BY B.ARCHIVE_ID,A.LEND_ID,A.LEND_DATE"),
            QStringLiteral("  ORDER BY B.ARCHIVE_NAME,A.LEND_ID,A.LEND_DATE")};
}

TQueryArchiveLendForm::TQueryArchiveLendForm(QWidget* parent) : BranchQueryForm(parent)
{
    setObjectName(QStringLiteral("QueryArchiveLendForm"));
    setWindowTitle(QStringLiteral("档案借阅记录查询管理窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("档案借阅记录查询管理"));
    // This window uses neither base button, so both are hidden.
    setButtonShown(Button_Other(), false);
    setButtonShown(button_check(), false);

    m_sheetButton = addButton("SpeedButton1", QStringLiteral("档案资料"));
    m_detailButton = addButton("SpeedButton2", AppContext::instance().DetailName);
    TSetTitleNameForm::followDetailName(m_detailButton, QStringLiteral("%1"));
    connect(m_sheetButton, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_detailButton, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

    DBGrid1()->setLayoutFormName(QStringLiteral("QueryArchiveLendForm"));
    DBGrid1()->setLayoutTable(QStringLiteral("SYS_QUERY_ARCHIVE_LEND_TABLE"));
    DBGrid1()->setAccessibleName(QStringLiteral("档案借阅记录"));
    // Row colouring for lending records is set up once here, on the grid itself.
    LendRows::colourRows(DBGrid1());

    m_find = new TFindFormDialog(this);
    m_find->Caption = QStringLiteral("档案借阅");
    m_find->ShowAllDataButton = true;
    // STATUS asks PickLendState for a state and a ready condition on alias A, which becomes the
    // id. LEND_NAME opens the pick list of borrowers. Any other field gets no popup.
    m_find->PopupWindow = [](QString& value, QString& id, const QString& fieldName) {
        const QString column = fieldName.trimmed().toUpper();
        if (column == QLatin1String("STATUS")) {
            QString state, condition;
            if (PickLendState(&state, &condition, QStringLiteral("A"), QApplication::activeModalWidget())) {
                value = state;
                id = condition;
            }
            return;
        }
        if (column != QLatin1String("LEND_NAME"))
            return;
        QString text = value, flag;
        if (PickListValue(column, &text, &flag, QStringLiteral("借阅人员"), QApplication::activeModalWidget())) {
            value = text;
            // A pick with no flag stores "0" as the id; a cancelled pick changes nothing.
            id = flag.isEmpty() ? QStringLiteral("0") : flag;
        }
    };
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshButtons(); });
}

QString TQueryArchiveLendForm::baseStatement() const
{
    // The columns named one by one, so that the list shows them in the order of its column list.
    return QStringLiteral(
        "SELECT A.LEND_ID,A.LEND_DATE,A.LEND_NAME,B.ARCHIVE_ID,B.ARCHIVE_NAME,A.RETURN_LIMIT_DATE,"
        "A.RETURN_DATE,A.NOTE,A.CREATE_NAME,A.CREATE_DATE,A.EDIT_NAME,A.EDIT_DATE,"
        "A.ARCHIVE_RECORD_ID,B.ARCHIVE_TYPE_ID FROM QN_ARCHIVE_LEND_TABLE A,QN_ARCHIVE_MASTER_TABLE B "
        "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ");
}

QString TQueryArchiveLendForm::noRowsCondition() const
{
    return QStringLiteral("A.LEND_ID = 'LEND_ID'");
}

void TQueryArchiveLendForm::FormShow()
{
    BranchQueryForm::FormShow();
    refreshButtons();
    if (opened())
        return;
    // The archive captions are loaded only when none are stored yet. This must happen before
    // fieldsData, whose archive columns read them.
    if (ArchiveCaptions::all().isEmpty())
        if (const auto archive = ArchiveFields::read())
            ArchiveCaptions::store(*archive);
    const TFieldsDataArray fields = fieldsData();
    setColumns(fields);
    m_find->SetFields(fields);
    for (const TFieldsData& f : fields) {
        // Hidden columns, which include the keys, are not printed.
        if (!f.visible || f.fieldName == QLatin1String("STATUS"))
            continue;
        PrintField p;
        p.fieldName = f.fieldName;
        p.caption = f.caption;
        m_printFields << p;
    }
    if (hasPreset()) {
        // With no preset caption, one is built from the login date in yyyy年MM月dd日 form.
        const QDate day = Sql::parseDate(AppContext::instance().LoginDate);
        setFindCondition(presetCondition(), presetCaption().isEmpty()
                                                ? CaptionHead + QStringLiteral("归还期限 小于 ") +
                                                      day.toString(QStringLiteral("yyyy年MM月dd日"))
                                                : presetCaption());
    } else if (treeEmpty() || !askCondition()) {
        setFindCondition(noRowsCondition(), CaptionHead + QStringLiteral("不显示资料"));
    }
    // The order is asked on first show even with a preset condition; closing the chooser leaves
    // the clause as it was.
    askOrder();
    setOpened();
    // Forced, because no list is open yet.
    runQuery(true);
}

bool TQueryArchiveLendForm::askCondition()
{
    if (!m_find->Execute())
        return false;
    setFindCondition(m_find->whereCondition(), CaptionHead + m_find->displayCondition());
    return true;
}

void TQueryArchiveLendForm::askOrder()
{
    // Example: choice 3 selects orderClauses().at(2), which sorts by archive id, then lending id,
    // then date.
    const int chosen =
        ChooseOne4(QStringLiteral("按借阅编号排序"), QStringLiteral("按借阅日期排序"),
                   QStringLiteral("按") + archiveCaption("ARCHIVE_ID", "档案编号") + QStringLiteral("排序"),
                   QStringLiteral("按") + archiveCaption("ARCHIVE_NAME", "档案名称") + QStringLiteral("排序"),
                   QStringLiteral("排序选择窗口"), this);
    // Closing the chooser keeps the order there was.
    if (chosen >= 1 && chosen <= 4)
        setOrderClause(orderClauses().at(chosen - 1));
}

void TQueryArchiveLendForm::button_findClick()
{
    // A cancelled find dialog keeps the condition, the order and the list.
    if (!askCondition())
        return;
    askOrder();
    // Forced, so the same condition is run again even when unchanged, for example with a new
    // order.
    runQuery(true);
}

void TQueryArchiveLendForm::button_printClick()
{
    TQnQuery* q = shownQuery();
    if (!canClick(button_print()) || !q)
        return;
    // The report reads the list from its own statement, so the grid's rows and record stay as they are.
    StatementRowSource rows(q->isOpen() ? q->sql() : baseStatement() + QStringLiteral(" AND ") + noRowsCondition(),
                            qMax(0, q->currentRow()));
    TSelectPrintTableForm chooser(this);
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("QueryArchiveLendForm");
    r.newKind = 1;
    r.singleFields = m_printFields;
    r.place.folder = AppContext::instance().DatabaseDir;
    r.dataSet = &rows;
    r.excelEnabled = true;
    r.excelDataSet = &rows;
    r.excelName = QStringLiteral("档案借阅资料");
    for (const PrintField& p : std::as_const(m_printFields))
        r.excelColumns.append({p.fieldName, QString(), p.caption});
    // The grid does not repaint while the modal report chooser is open.
    DBGrid1()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid1()->setUpdatesEnabled(true);
}

void TQueryArchiveLendForm::listChanged()
{
    refreshButtons();
}

// Neither button depends on a right, only on whether a window is already open.
void TQueryArchiveLendForm::refreshButtons()
{
    m_sheetButton->setEnabled(!m_windowOpen);
    m_detailButton->setEnabled(!m_windowOpen);
}

void TQueryArchiveLendForm::SpeedButton1Click()
{
    TQnQuery* q = shownQuery();
    // Checked before the empty test, so a click while a window is open is ignored without a
    // warning.
    if (m_windowOpen)
        return;
    if (!q || !q->isOpen() || q->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案借阅记录,不能显示档案资料"));
        return;
    }
    // Set before the modal window and cleared after it, so the buttons stay disabled while it is
    // open.
    m_windowOpen = true;
    refreshButtons();
    TShowArchivesForm::showArchive(q->text(QStringLiteral("ARCHIVE_RECORD_ID")),
                                   q->text(QStringLiteral("ARCHIVE_TYPE_ID")), Rights().documents, this);
    m_windowOpen = false;
    refreshButtons();
}

void TQueryArchiveLendForm::SpeedButton2Click()
{
    TQnQuery* q = shownQuery();
    if (m_windowOpen)
        return;
    if (!q || !q->isOpen() || q->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料,不能有档案明细记录"));
        return;
    }
    m_windowOpen = true;
    refreshButtons();
    // Shows the detail items of the archive in the current row, read-only; the documents right is
    // passed on to the window.
    TSelectArchivesDetailForm::showReadOnly(q, Rights().documents, this);
    m_windowOpen = false;
    refreshButtons();
}
