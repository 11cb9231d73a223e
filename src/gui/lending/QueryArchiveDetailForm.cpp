/*
 * Builds the window that lists the detail items of every archive. readConfiguration reads the item
 * and archive field definitions and derives four things from them: the select list, the grid
 * columns, the two lists the find dialog switches between, and the print fields. BranchQueryForm
 * runs the list from baseStatement plus the find condition. On first show, either the preset
 * condition or the user's answers to the mode chooser and the find dialog set the condition, then
 * runQuery(true) opens the list. m_windowOpen blocks a second child window while one is open, and
 * refreshButtons updates the buttons to match that flag and the documents right.
 */
#include "gui/lending/QueryArchiveDetailForm.h"

#include "gui/archive/SelectArchiveDetailPictureForm.h"
#include "gui/archive/SelectArchivesDetailFileForm.h"
#include "gui/archive/ShowArchivesForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/platform/QnExcel.h"
#include "gui/report/SelectPrintTableForm.h"

#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

namespace {

// Prefix of every condition caption this window sets above the grid.
const QString CaptionHead = QStringLiteral("查找条件：");

// True for ARCHIVE_NAME and TEXT_FIELD1 to TEXT_FIELD12, with or without the DETAIL_ prefix. For
// example, " detail_text_field3" becomes "TEXT_FIELD3" and then 3, so true; TEXT_FIELD13 and a
// bare TEXT_FIELD (toInt gives 0) are false.
bool hasValueList(const QString& column)
{
    QString c = column.trimmed().toUpper();
    // Drops the seven characters of "DETAIL_" so item and archive columns are tested alike.
    if (c.startsWith(QLatin1String("DETAIL_")))
        c = c.mid(7);
    if (c == QLatin1String("ARCHIVE_NAME"))
        return true;
    // mid(10) is what follows the ten characters of "TEXT_FIELD"; a non-numeric rest converts to 0
    // and fails the range.
    return c.startsWith(QLatin1String("TEXT_FIELD")) && c.mid(10).toInt() >= 1 && c.mid(10).toInt() <= 12;
}

} // namespace

// Visible name, window title and program name all come from title(), so they follow DetailName;
// the program name is what the rights are looked up by.
TQueryArchiveDetailForm::TQueryArchiveDetailForm(QWidget* parent) : BranchQueryForm(parent)
{
    setObjectName(QStringLiteral("QueryArchiveDetailForm"));
    const QString name = title();
    setWindowTitle(name + QStringLiteral("查询窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(name + QStringLiteral("查询管理"));
    Button_Other()->setText(QStringLiteral("设 置"));
    Button_Other()->setAccessibleName(QStringLiteral("设 置"));
    Button_Other()->setToolTip(QStringLiteral("恢复列表原来的列宽和顺序"));
    button_check()->setText(QStringLiteral("导出Excel"));
    button_check()->setAccessibleName(QStringLiteral("导出Excel"));
    button_check()->setFixedWidth(70); // the caption is longer than the others
    // Both base buttons are repurposed here, as 设 置 and 导出Excel, so they are shown explicitly.
    setButtonShown(Button_Other(), true);
    setButtonShown(button_check(), true);
    // Exporting follows the rows, not the verify right the button otherwise stands for.
    DS()->setButton(TQnDataSource::ButtonCheck, nullptr);

    // The object names match the SpeedButton1–3 accessors in the header.
    m_sheetButton = addButton("SpeedButton1", QStringLiteral("档案资料"));
    m_fileButton = addButton("SpeedButton2", QStringLiteral("电子文档资料"));
    m_pictureButton = addButton("SpeedButton3", QStringLiteral("图片资料"));
    connect(m_sheetButton, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_fileButton, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(m_pictureButton, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });

    DBGrid1()->setLayoutFormName(QStringLiteral("QueryArchiveDetailForm"));
    DBGrid1()->setLayoutTable(QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE"));
    DBGrid1()->setAccessibleName(name);

    m_find = new TFindFormDialog(this);
    m_find->Caption = name;
    m_find->ShowAllDataButton = true;
    // Called by the find dialog for a field. Only columns with a value list open a pick list,
    // whose caption is taken from the list of the current find mode. A cancelled pick leaves value
    // and id as they were; a pick with no flag stores "0" as the id.
    m_find->PopupWindow = [this](QString& value, QString& id, const QString& fieldName) {
        const QString column = fieldName.trimmed().toUpper();
        if (!hasValueList(column))
            return;
        QString caption;
        // Searches the whole list, so if a column appeared twice its last caption would win.
        for (const TFieldsData& f : m_mode == FindMode::Archive ? m_archiveList : m_detailList)
            if (f.fieldName.compare(column, Qt::CaseInsensitive) == 0)
                caption = f.caption;
        QString text = value, flag;
        if (PickListValue(column, &text, &flag, caption, QApplication::activeModalWidget())) {
            value = text;
            id = flag.isEmpty() ? QStringLiteral("0") : flag;
        }
    };
    // The buttons are refreshed on every data-source state change, as well as on list changes
    // through listChanged.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshButtons(); });
}

// An empty DetailName falls back to the fixed caption, so titles and messages never start with
// nothing.
QString TQueryArchiveDetailForm::title() const
{
    const QString name = AppContext::instance().DetailName;
    return name.isEmpty() ? QStringLiteral("档案明细资料") : name;
}

// The trailing space lets the base class append " AND ..." conditions. m_columns is empty until
// readConfiguration has run, which FormShow does before its first runQuery.
QString TQueryArchiveDetailForm::baseStatement() const
{
    return QStringLiteral("SELECT ") + m_columns +
           QStringLiteral(" FROM QN_ARCHIVE_DETAIL_TABLE A,QN_ARCHIVE_MASTER_TABLE B WHERE A.ARCHIVE_RECORD_ID = "
                          "B.ARCHIVE_RECORD_ID ");
}

// The condition used when there is no search (empty tree or cancelled dialog): the list opens with
// its columns but no rows.
QString TQueryArchiveDetailForm::noRowsCondition() const
{
    return QStringLiteral("A.DETAIL_RECORD_ID = 'DETAIL_RECORD_ID'");
}

void TQueryArchiveDetailForm::readConfiguration()
{
    QString error;
    // The archive defaults are only ensured when the detail defaults succeeded; a failure warns
    // but the window still opens.
    if (!DetailFields::ensureDefaults(&error) || !ArchiveFields::ensureDefaults(&error))
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
    // A failed read leaves an empty field set, so the lists and the select list then hold only the
    // fixed key and type columns.
    m_detailFields = DetailFields::read().value_or(ArchiveFields::Fields());
    m_archiveFields = ArchiveFields::read().value_or(ArchiveFields::Fields());
    DetailCaptions::store(m_detailFields);
    ArchiveCaptions::store(m_archiveFields);

    // The items' columns (alias A) with their footers: the count under the name, the sums under numbers.
    m_detailList.clear();
    QStringList columns;
    // f is copied, so the prefix, footer and caption changes affect only this window's list.
    for (TFieldsData f : DetailFields::declarations(m_detailFields)) {
        f.tablePrefix = QStringLiteral("A");
        // Footers: the label 合计 under the number column, a row count under the name column, a sum
        // under each other numeric column.
        if (f.fieldName == DetailFields::NumberColumn)
            f.footerKind = QStringLiteral("合计");
        else if (f.fieldName == DetailFields::NameColumn)
            f.footerKind = QStringLiteral("@Count");
        else if (f.valueKind == FieldKind::Number)
            f.footerKind = QStringLiteral("@Sum");
        if (f.fieldName == DetailFields::RecordKey)
            f.caption = QStringLiteral("记录编号");
        m_detailList << f;
        columns << QStringLiteral("A.") + f.fieldName;
    }
    // The documents and pictures windows name the item by its number and name, shown or not.
    for (const QString& c :
         {DetailFields::NumberColumn, DetailFields::NameColumn, DetailFields::RecordKey, DetailFields::OwnerKey})
        if (!columns.contains(QStringLiteral("A.") + c))
            columns << QStringLiteral("A.") + c;
    // The archive type comes from the master table (alias B). It is added to the list as not shown
    // but required, and SpeedButton1 reads it from the current row.
    TFieldsData type(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), FieldKind::Text, false);
    type.required = true;
    type.tablePrefix = QStringLiteral("B");
    m_detailList << type;
    columns << QStringLiteral("B.ARCHIVE_TYPE_ID");
    // Example: item fields X and Y give
    // "A.X,A.Y,A.<number>,A.<name>,A.<key>,A.<owner>,B.ARCHIVE_TYPE_ID", with the fixed item
    // columns added only when not already listed.
    m_columns = columns.join(QLatin1Char(','));

    // The archives' columns (alias B) for the second find mode.
    m_archiveList.clear();
    for (TFieldsData f : ArchiveFields::declarations(m_archiveFields)) {
        // Archive declarations that are not columns of the master table are left out, because a
        // condition on them could not run against alias B.
        if (!Schema::column(ArchiveFields::MasterTable, f.fieldName))
            continue; // the type's name is no column of the archive table
        f.tablePrefix = QStringLiteral("B");
        if (f.fieldName == QLatin1String("ARCHIVE_RECORD_ID"))
            f.caption = QStringLiteral("记录编号");
        m_archiveList << f;
    }

    // Only the item list becomes grid columns; the archive list serves only the find dialog.
    setColumns(m_detailList);
    m_printFields.clear();
    // Print and export columns are taken from every item field definition, not from the grid list,
    // so the added type and key columns are not printed.
    for (const ArchiveFields::Field& f : std::as_const(m_detailFields)) {
        PrintField p;
        p.fieldName = f.name;
        p.caption = f.caption;
        p.dataSet = QStringLiteral("D");
        m_printFields << p;
    }
}

// The base show and the button refresh run on every show; configuration, condition and the first
// run happen only once, guarded by opened().
void TQueryArchiveDetailForm::FormShow()
{
    BranchQueryForm::FormShow();
    refreshButtons();
    if (opened())
        return;
    readConfiguration();
    if (hasPreset())
        setFindCondition(presetCondition(), presetCaption());
    else if (treeEmpty() || !askCondition())
        setFindCondition(noRowsCondition(), CaptionHead + QStringLiteral("不显示资料"));
    setOpened();
    // Forced, because nothing is open yet for the base class to compare against.
    runQuery(true);
}

bool TQueryArchiveDetailForm::askCondition()
{
    const QString name = title();
    // ChooseOne2 is taken to return 1 or 2 for its two choices; any other value counts as closed.
    const int chosen = ChooseOne2(0, QStringLiteral("按") + name + QStringLiteral("查找"),
                                  QStringLiteral("按档案资料查找"), QStringLiteral("操作选择"), this);
    if (chosen != 1 && chosen != 2)
        return false;
    const FindMode mode = chosen == 1 ? FindMode::Detail : FindMode::Archive;
    // The dialog keeps its conditions while the mode stays.
    if (mode != m_mode) {
        m_mode = mode;
        // Reloading the fields only on a mode change keeps the conditions typed in earlier for the
        // same mode.
        m_find->SetFields(mode == FindMode::Detail ? m_detailList : m_archiveList);
    }
    if (!m_find->Execute())
        return false;
    setFindCondition(m_find->whereCondition(), CaptionHead + m_find->displayCondition());
    return true;
}

// Does nothing when an order exists, so only a new search, which clears it, asks again. After it
// runs the clause is never empty: no sortable fields or a closed chooser give ORDER BY
// A.DETAIL_ARCHIVE_ID.
void TQueryArchiveDetailForm::chooseOrder()
{
    if (!orderClause().isEmpty())
        return;
    QStringList columns, captions;
    for (const ArchiveFields::SortEntry& e : ArchiveFields::sortList(m_detailFields)) {
        columns << e.column;
        captions << e.caption;
    }
    QString orderBy;
    // At most the first twelve sort entries are offered; with fifteen sortable fields, entries
    // 13–15 cannot be chosen.
    if (!columns.isEmpty())
        ChooseSortOrder(columns.mid(0, 12), captions.mid(0, 12), QStringLiteral("A"), &orderBy,
                        QStringLiteral("排序方式选择"), this);
    setOrderClause(orderBy.isEmpty() ? QStringLiteral(" ORDER BY A.DETAIL_ARCHIVE_ID") : orderBy);
}

void TQueryArchiveDetailForm::button_findClick()
{
    // Saved so a failed or stopped search does not leave the clause empty for the next run.
    const QString keptOrder = orderClause();
    if (!askCondition())
        return;                // a closed chooser or dialog keeps the condition and the list
    setOrderClause(QString()); // a new search asks for the order again
    // runQuery puts back the shown order on failure; the saved value covers the case where it left
    // none.
    if (!runQuery(true) && orderClause().isEmpty())
        setOrderClause(keptOrder);
}

void TQueryArchiveDetailForm::button_printClick()
{
    TQnQuery* q = shownQuery();
    if (!canClick(button_print()) || !q)
        return;
    // The report reads the list from its own statement, so the grid's rows and record stay as they are.
    StatementRowSource rows(q->isOpen() ? q->sql() : baseStatement() + QStringLiteral(" AND ") + noRowsCondition(),
                            qMax(0, q->currentRow()));
    TSelectPrintTableForm chooser(this);
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("QueryArchiveDetail");
    r.newKind = 1;
    r.singleFields = m_printFields;
    r.place.folder = AppContext::instance().DatabaseDir;
    r.dataSet = &rows;
    r.excelEnabled = true;
    r.excelDataSet = &rows;
    r.excelName = title() + QStringLiteral("查询");
    for (const PrintField& p : std::as_const(m_printFields))
        r.excelColumns.append({p.fieldName, QString(), p.caption});
    // The grid does not repaint while the modal report chooser is open; updates come back once it
    // closes.
    DBGrid1()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid1()->setUpdatesEnabled(true);
}

void TQueryArchiveDetailForm::button_checkClick()
{
    TQnQuery* q = shownQuery();
    // An empty or missing list is refused with a warning before any workbook is made.
    if (!q || !q->isOpen() || q->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + title() + QStringLiteral(",不能导出"));
        return;
    }
    TExcelFieldArray columns;
    for (const PrintField& p : std::as_const(m_printFields))
        columns << TExcelFieldName{p.fieldName, p.caption, QString()};
    TQnExcel excel;
    excel.setDataSet(q);
    excel.setReportName(title() + QStringLiteral("查询"));
    // The row count is loaded in the background, so it is finished first so the export covers
    // every row.
    q->finishCount();
    // The export walks the rows; the row the user was on is put back afterwards.
    const int row = q->currentRow();
    excel.ExportToExcel(columns);
    q->setCurrentRow(row);
    m_lastExport = excel.lastFile();
}

void TQueryArchiveDetailForm::Button_OtherClick()
{
    DBGrid1()->RestoreDefaults();
}

void TQueryArchiveDetailForm::listChanged()
{
    refreshButtons();
}

// 导出Excel and 档案资料 only wait for the open window; documents and pictures also need the documents
// right.
void TQueryArchiveDetailForm::refreshButtons()
{
    button_check()->setEnabled(!m_windowOpen); // 导出Excel needs no right of its own
    m_sheetButton->setEnabled(!m_windowOpen);
    const bool documents = Rights().documents && !m_windowOpen;
    m_fileButton->setEnabled(documents);
    m_pictureButton->setEnabled(documents);
}

void TQueryArchiveDetailForm::SpeedButton1Click()
{
    TQnQuery* q = shownQuery();
    // Checked before the empty test, so a click while a window is open gives no warning.
    if (m_windowOpen)
        return;
    if (!q || !q->isOpen() || q->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + title() + QStringLiteral(",不能显示档案资料"));
        return;
    }
    // Set before the modal window and cleared after it, so the buttons stay disabled and
    // re-entrant clicks are ignored while it is open.
    m_windowOpen = true;
    refreshButtons();
    TShowArchivesForm::showArchive(q->text(QStringLiteral("ARCHIVE_RECORD_ID")),
                                   q->text(QStringLiteral("ARCHIVE_TYPE_ID")), Rights().documents, this);
    m_windowOpen = false;
    refreshButtons();
}

// Shared by the documents and pictures buttons. The caller keeps ownership of form, and the form
// is given the shown query so it works on the current item.
void TQueryArchiveDetailForm::openAttachments(AttachmentListForm* form, const QString& emptyMessage)
{
    TQnQuery* q = shownQuery();
    // Without the documents right it returns silently; the buttons are disabled in that case
    // anyway.
    if (m_windowOpen || !Rights().documents)
        return;
    if (!q || !q->isOpen() || q->isEmpty()) {
        ShowWarning(emptyMessage);
        return;
    }
    m_windowOpen = true;
    refreshButtons();
    form->setOwner(q);
    form->setEditRight(false); // viewed and exported, never changed from here
    form->exec();
    m_windowOpen = false;
    refreshButtons();
}

void TQueryArchiveDetailForm::SpeedButton2Click()
{
    TSelectArchivesDetailFileForm form(this);
    // The form is built before the checks, so it is constructed even when the list is empty.
    openAttachments(&form, QStringLiteral("没有") + title() + QStringLiteral(",不能有") + title() +
                               QStringLiteral("电子文档"));
}

void TQueryArchiveDetailForm::SpeedButton3Click()
{
    TSelectArchiveDetailPictureForm form(this);
    // Same flow as SpeedButton2Click, with the pictures form and its own empty-list message.
    openAttachments(&form, QStringLiteral("没有") + title() + QStringLiteral(",不能有") + title() +
                               QStringLiteral("图片资料"));
}
