/*
 * Runs the staging browser. The list form is pointed at StagingTable, and its command buttons are
 * renamed and rewired to import (add), batch (save), move (cancel) and verify (check); a
 * double-click or edit opens a modal TEditIntoArchivesForm on the same query. Single and batch
 * verification both go through StagingVerify::run, with options that verifyOptions builds from the
 * fields, the login context and the automatic numbers. Single verification is the free function
 * verifyCurrentStaged, which the editor shares. Batch commands read the keys or the count matching
 * listCondition, so they cover the rows the list holds.
 */
#include "gui/import/IntoArchiveForm.h"

#include "gui/archive/ArchiveTypeTree.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/SelectExcelIntoForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/MessageForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/import/EditIntoArchivesForm.h"
#include "gui/report/SelectPrintTableForm.h"
#include "gui/widgets/QnTreeView.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// The staged row's key column; its value is the one key handed to StagingVerify::run when a single
// row is verified.
const QString RecordKey = QStringLiteral("ARCHIVE_RECORD_ID");
// The list condition used where no rows are wanted: at the root node, and for the print statement
// when no query is open.
const QString NoRows = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString NoNode = QStringLiteral("必须选择一个档案类别节点");

} // namespace

bool verifyCurrentStaged(TQnQuery* query, const StagingVerify::Options& options)
{
    // A null, closed, empty or editing query returns false without showing any message.
    if (!query || !query->isOpen() || query->isEmpty() || query->isEditing())
        return false;
    StagingVerify::Result result;
    QString error;
    const QString key = query->text(RecordKey);
    // One key and no progress callback; success needs run to succeed and exactly one row to be
    // verified.
    const bool ok = StagingVerify::run({key}, options, {}, &result, &error);
    if (!ok || result.verified != 1) {
        // The first refusal is shown ahead of the generic save error unless it already is that
        // text, so the same text never appears twice; the generic warning always follows on
        // failure.
        if (!result.refusals.isEmpty() && result.refusals.first().message != QStringLiteral("数据保存过程发生错误"))
            ShowWarning(result.refusals.first().message);
        ShowWarning(QStringLiteral("数据保存过程发生错误"));
        return false;
    }
    // The row is gone from staging: the list shows the row that followed it.
    const int row = query->currentRow();
    query->refresh();
    // The old index now points at the row that followed; qMin clamps it to the last row. For
    // example, verifying row 4 of rows 0 to 4 leaves 4 rows, and qMin(4, 3) selects row 3. A list
    // that empties gets -1.
    query->setCurrentRow(qMin(row, query->recordCount() - 1));
    return true;
}

TIntoArchiveForm::TIntoArchiveForm(QWidget* parent) : ArchiveListForm(StagingTable, QStringLiteral("临时档案"), parent)
{
    setObjectName(QStringLiteral("IntoArchiveForm"));
    setWindowTitle(QStringLiteral("EXCEL资料导入管理窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("EXCEL资料导入管理"));

    auto caption = [](QToolButton* b, const QString& text) {
        b->setText(text);
        b->setAccessibleName(text);
    };
    // The buttons keep their slots but take new captions: add imports, save opens the batch
    // choice, cancel moves a row to another type, and check verifies.
    caption(button_add(), QStringLiteral("导入F5"));
    caption(button_save(), QStringLiteral("批处理F8"));
    caption(button_cancel(), QStringLiteral("移动F9"));
    caption(button_check(), QStringLiteral("审核"));
    button_save()->setFixedWidth(58);
    for (QToolButton* b : {button_First(), button_Prior(), button_next(), button_Last(), button_check()})
        setButtonShown(b, true);
    setButtonShown(Button_Other(), false);
    // 批处理, 移动 and 审核 follow the import right, not the editing state.
    DS()->setButton(TQnDataSource::ButtonSave, nullptr);
    DS()->setButton(TQnDataSource::ButtonCancel, nullptr);
    DS()->setButton(TQnDataSource::ButtonCheck, nullptr);

    auto* note = new QLabel(QStringLiteral("审核后的临时档案数据库中档案将移动到正式的档案数据库中"), Panel1());
    note->setObjectName(QStringLiteral("Label_Note"));
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    listColumn()->addWidget(note);

    DBGrid1()->setLayoutFormName(QStringLiteral("IntoArchiveForm"));
    // A double-click opens the editor without starting an edit.
    connect(DBGrid1(), &TQnNDBGrid::rowDoubleClicked, this, [this] { openEditor(false); });
    findDialog()->Caption = QStringLiteral("临时档案");
    // A single sort entry is taken without asking.
    setOrderChoiceMinimum(2);
}

TIntoArchiveForm::~TIntoArchiveForm() = default;

// Defaults for new staging rows: a text key with prefix B, plus the creator's name and the date
// from the login context. They are put back after each editor session.
TInsertDataArray TIntoArchiveForm::insertDefaults() const
{
    const AppContext& ctx = AppContext::instance();
    TInsertData key;
    key.fieldName = RecordKey;
    key.caption = QStringLiteral("记录编号");
    key.kind = QStringLiteral("T");
    key.prefix = QStringLiteral("B");
    return {key, TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName),
            TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate)};
}

void TIntoArchiveForm::prepareFirstShowing()
{
    Query()->SetInsertData(insertDefaults());
}

QString TIntoArchiveForm::nodeCondition(const QString& typeKey) const
{
    // The root shows nothing: every staged row waits under its own type.
    if (typeKey.isEmpty() || typeKey == QLatin1String("G001"))
        return NoRows;
    // Any other type falls back to the base list condition for that type.
    return ArchiveListForm::nodeCondition(typeKey);
}

void TIntoArchiveForm::refreshCommandButtons()
{
    // All three renamed commands follow the add button's enabled state.
    const bool can = button_add()->isEnabled();
    button_save()->setEnabled(can);
    button_cancel()->setEnabled(can);
    button_check()->setEnabled(can);
}

void TIntoArchiveForm::button_addClick()
{
    // Nothing is imported while the list is editing or when checkNode refuses.
    if (Query()->isEditing() ||
        !checkNode(false, QStringLiteral("1 您没有看任何类别档案的权限,请与系统管理员联系给您授权!\r\n2 ")))
        return;
    TSelectExcelIntoForm dialog(TSelectExcelIntoForm::Kind::Archive, this);
    dialog.setType(m_typeKey, m_typeName);
    dialog.setTypePicker(typePicker());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // After an accepted import the query is closed and the search cleared before reloading, so the
    // new rows show without the old search condition.
    Query()->CloseQuery();
    clearSearch();
    loadList(true);
}

void TIntoArchiveForm::openEditor(bool editing)
{
    if (!checkNode() || !Query()->isOpen())
        return;
    // The editor lives on the stack and runs modally, so WA_DeleteOnClose is turned off to keep Qt
    // from deleting a stack object when it closes.
    TEditIntoArchivesForm editor(this);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    // The editor works on this form's own query, so its changes and verifications show in the list
    // directly.
    editor.setEditSet(Query());
    editor.setEditRight(m_editRight);
    editor.setPrintRight(m_printRight);
    editor.setFields(m_fields);
    editor.setChecks(Query()->checkData());
    editor.setCurrentType(m_typeKey, m_typeName);
    editor.setAutomaticNumbers(automaticNumbers());
    editor.setTypePicker(typePicker());
    editor.setStartAdding(false);
    editor.setStartEditing(editing);
    editor.setVerifyOptions(verifyOptions());
    editor.exec();
    // The staging list's own insert defaults again (the editor scoped its numbers).
    Query()->SetInsertData(insertDefaults());
    DBGrid1()->setFocus();
}

void TIntoArchiveForm::button_editClick()
{
    if (!checkNode())
        return;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(true);
}

StagingVerify::Options TIntoArchiveForm::verifyOptions() const
{
    StagingVerify::Options o;
    o.fields = m_fields;
    // The numbering year is the first four characters of LoginDate.
    o.numberingMode = AppContext::instance().NumberingScheme;
    o.automaticNumbers = automaticNumbers();
    o.year = AppContext::instance().LoginDate.left(4);
    o.chunk = batchChunk();
    // Questions raised during verification go to a yes/no box.
    o.ask = [](const QString& question) { return AskYesNo(question); };
    return o;
}

void TIntoArchiveForm::button_checkClick()
{
    // The base handler runs first; verification follows only on an open, non-empty query that is
    // not being edited.
    TQnDForm::button_checkClick();
    if (!Query()->isOpen() || Query()->isEmpty() || Query()->isEditing())
        return;
    // The login date is refreshed before the options are built, because verifyOptions reads
    // LoginDate.
    RefreshLoginDate();
    verifyCurrentStaged(Query(), verifyOptions());
    refreshCommandButtons();
}

void TIntoArchiveForm::button_cancelClick()
{
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录"));
        return;
    }
    // The type picker runs before the edit starts; cancelling it changes nothing.
    if (Query()->isEditing() || !typePicker()->choose())
        return;
    // Moving is an ordinary edit of the row's two type columns; a failed save cancels the edit so
    // the row is not left in editing state.
    if (Query()->EditRecord()) {
        Query()->setValue(QStringLiteral("ARCHIVE_TYPE_ID"), typePicker()->selectedKey());
        Query()->setValue(QStringLiteral("ARCHIVE_TYPE_NAME"), typePicker()->selectedName());
        if (!Query()->SaveRecord())
            Query()->CancelRecord();
    }
}

void TIntoArchiveForm::button_saveClick()
{
    if (!Query()->isOpen() || Query()->isEmpty() || Query()->isEditing())
        return;
    // Result 1 runs the batch verify and 2 the batch delete; any other value does nothing.
    switch (
        ChooseOne2(0, QStringLiteral("批量导入审核"), QStringLiteral("批量删除"), QStringLiteral("操作选择"), this)) {
    case 1:
        batchVerify();
        break;
    case 2:
        batchDelete();
        break;
    default:
        break;
    }
}

void TIntoArchiveForm::showRefusals(const StagingVerify::Result& result)
{
    if (result.refusals.isEmpty())
        return;
    // Captions from the field setup title the report columns; an empty caption falls back to a
    // fixed heading.
    QString number = ArchiveFields::captionOf(m_fields, QStringLiteral("ARCHIVE_ID"));
    QString name = ArchiveFields::captionOf(m_fields, QStringLiteral("ARCHIVE_NAME"));
    // Only one message window is kept: the previous one is closed before a new one is made, and
    // the QPointer goes null once a closed window has deleted itself.
    if (m_messages)
        m_messages->close();
    m_messages = new MessageForm(this);
    m_messages->setAttribute(Qt::WA_DeleteOnClose);
    m_messages->setLines(StagingVerify::reportLines(result, number.isEmpty() ? QStringLiteral("档案编号") : number,
                                                    name.isEmpty() ? QStringLiteral("档案名称") : name));
    m_messages->setFileName(QStringLiteral("没有审核的档案.txt"));
    m_messages->show();
}

void TIntoArchiveForm::batchVerify()
{
    // One pass over the rows the list holds now: rows that stay are never met again in this run.
    QStringList keys;
    QString error;
    // Keys are read once, up front; if the read fails, its error is shown and nothing is verified.
    if (!StagingVerify::stagedKeys(listCondition(), &keys, &error)) {
        ShowWarning(error);
        return;
    }
    // The login date is refreshed before verifyOptions reads it.
    RefreshLoginDate();
    TQnThread thread;
    thread.setCaption(QStringLiteral("正在审核....."));
    thread.setKind(crCopy);
    thread.setShowStopButton(true);
    thread.setProgressBar1(true);
    // The maximum is clamped to INT_MAX because the progress takes an int.
    thread.SetMax(int(qMin<qint64>(keys.size(), INT_MAX)));
    thread.ShowWindow();
    StagingVerify::Result result;
    const bool ok = StagingVerify::run(
        keys, verifyOptions(),
        [&thread](qint64 done) {
            // The position is updated and events processed once every 64 rows, since done & 63 is
            // zero at 0, 64, 128 and so on. The callback returns false once the stop button has
            // been pressed.
            if ((done & 63) == 0) {
                thread.SetPosition(int(done));
                QApplication::processEvents();
            }
            return !thread.Stopped();
        },
        &result, &error);
    thread.HideWindow();
    // The list is reloaded before ok is checked, so it shows what run did whether or not it
    // succeeded.
    loadList(true);
    if (!ok) {
        ShowWarning(error);
        return;
    }
    showRefusals(result);
    // A summary always follows; any messages are joined below the completion text.
    const QStringList texts = result.messages();
    if (texts.isEmpty())
        ShowWarning(QStringLiteral("数据导入审核完成"));
    else
        ShowWarning(QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r") +
                    texts.join(QStringLiteral("\n\r")));
}

void TIntoArchiveForm::batchDelete()
{
    QString error;
    const QString condition = listCondition();
    const qint64 count = StagingVerify::countStaged(condition, &error);
    // A negative count means the count itself failed.
    if (count < 0) {
        ShowWarning(QStringLiteral("数据删除过程发生错误"));
        return;
    }
    // The user confirms against the exact count, and the delete uses the same condition.
    if (!AskYesNo(QStringLiteral("将删除临时中转库中列表里的 %1 条档案记录,是否删除").arg(count)))
        return;
    const bool ok = StagingVerify::deleteStaged(condition, nullptr, &error);
    loadList(true);
    ShowWarning(ok ? QStringLiteral("数据删除完成") : QStringLiteral("数据删除过程发生错误"));
}

void TIntoArchiveForm::button_printClick()
{
    // Printing needs a selected node, a clickable print button and no edit in progress.
    if (!nodeSelected()) {
        ShowWarning(NoNode);
        return;
    }
    if (!canClick(button_print()) || Query()->isEditing())
        return;
    // The staged rows have their own reports, kept in the template table, bound to this list; the report
    // reads the list from its own statement, so the grid's rows and record stay as they are.
    StatementRowSource rows(Query()->isOpen() ? Query()->sql()
                                              : ArchiveFields::listStatement(m_fields, NoRows, QString(), StagingTable),
                            qMax(0, Query()->currentRow()));
    // rows reads the open query's statement or, when none is open, a list statement on NoRows that
    // yields no rows, starting at qMax(0, currentRow).
    const TPrintFieldsArray fields = ArchiveFields::printFields(m_fields, true);
    TSelectPrintTableForm chooser(this);
    // rows lives on this stack frame and serves as the data set, the bound component and the
    // spreadsheet source, so it must outlive chooser.exec().
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("IntoArchiveForm");
    r.newKind = 1;
    r.singleFields = fields;
    r.masterBinding = QStringLiteral("M,IntoArchiveForm.Query");
    r.place.table = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
    r.dataSet = &rows;
    r.components.insert(QStringLiteral("IntoArchiveForm.Query"), &rows);
    r.excelEnabled = true;
    r.excelDataSet = &rows;
    r.excelName = QStringLiteral("档案资料");
    // Each print field becomes a spreadsheet column carrying its field name and caption.
    for (const PrintField& f : fields)
        r.excelColumns.append({f.fieldName, QString(), f.caption});
    // Grid repaints are held off while the chooser runs and turned back on after it closes.
    DBGrid1()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid1()->setUpdatesEnabled(true);
}
