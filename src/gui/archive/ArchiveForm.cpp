/*
 * Runs the archive browser over QN_ARCHIVE_MASTER_TABLE on top of ArchiveListForm. The save and
 * cancel buttons become batch processing and move, and four added buttons open modal detail,
 * lending, document and picture dialogs on the current record. While a dialog runs, an open flag
 * keeps its button disabled through refreshCommandButtons(). Single deletes cascade through
 * ArchiveDelete from the query's before-delete hook, and the stored files go only after the row is
 * gone. Batch move and delete collect the keys of the rows the list shows, then work through them
 * with a progress window that can stop them.
 */
#include "gui/archive/ArchiveForm.h"

#include "gui/archive/ArchiveTypeTree.h"
#include "gui/archive/EditArchivesForm.h"
#include "gui/archive/SelectArchiveMasterPictureForm.h"
#include "gui/archive/SelectArchivesDetailForm.h"
#include "gui/archive/SelectArchivesLendForm.h"
#include "gui/archive/SelectArchivesMasterFileForm.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/archive/SetArchiveFieldForm.h"
#include "gui/archive/SetArchivesDatePromptForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/QnThread.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/SetTitleNameForm.h"
#include "gui/report/SelectPrintTableForm.h"
#include "gui/widgets/QnTreeView.h"

#include "core/archive/ArchiveDelete.h"
#include "core/archive/ArchiveNumbering.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/db/Rights.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

const QString Master = QStringLiteral("QN_ARCHIVE_MASTER_TABLE");
const QString RecordKey = QStringLiteral("ARCHIVE_RECORD_ID");
// The condition used in place of the list statement when printing while the query is not open.
const QString NoRows = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString NoNode = QStringLiteral("必须选择一个档案类别节点");

} // namespace

TArchiveForm::TArchiveForm(QWidget* parent) : ArchiveListForm(Master, QStringLiteral("档案资料"), parent)
{
    setObjectName(QStringLiteral("ArchiveForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("档案资料录入编辑管理"));
    // The main window's archive and numbering entries stay locked while the browser is open.
    if (auto* main = qobject_cast<QMainWindow*>(parent)) {
        setLockMenu(main->menuBar());
        setLockToolBar(main->findChild<QToolBar*>());
    }

    button_save()->setText(QStringLiteral("批处理F8"));
    button_save()->setAccessibleName(QStringLiteral("批处理F8"));
    button_save()->setFixedWidth(58); // the caption is a character longer than the others
    button_cancel()->setText(QStringLiteral("移动F9"));
    button_cancel()->setAccessibleName(QStringLiteral("移动F9"));
    Button_Other()->setText(QStringLiteral("设 置"));
    Button_Other()->setAccessibleName(QStringLiteral("设 置"));
    for (QToolButton* b : {button_First(), button_Prior(), button_next(), button_Last()})
        setButtonShown(b, true);
    setButtonShown(button_check(), false);
    // 批处理 and 移动 follow the add right, not the editing state.
    DS()->setButton(TQnDataSource::ButtonSave, nullptr);
    DS()->setButton(TQnDataSource::ButtonCancel, nullptr);

    auto* buttons = new QWidget(Panel1());
    buttons->setObjectName(QStringLiteral("Panel3"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 2, 0, 2);
    row->addStretch();
    // The first caption is the current detail name. followDetailName keeps it current afterwards.
    const QString captions[4] = {AppContext::instance().DetailName, QStringLiteral("档案借阅记录"),
                                 QStringLiteral("档案电子文档"), QStringLiteral("档案图片资料")};
    for (int i = 0; i < 4; ++i) {
        m_speed[i] = new QToolButton(buttons);
        m_speed[i]->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        m_speed[i]->setText(captions[i]);
        m_speed[i]->setMinimumWidth(120);
        row->addWidget(m_speed[i]);
    }
    // The detail button carries the detail name and follows every rename of it.
    TSetTitleNameForm::followDetailName(m_speed[0], QStringLiteral("%1"));
    connect(m_speed[0], &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_speed[1], &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(m_speed[2], &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(m_speed[3], &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    row->addStretch();
    listColumn()->addWidget(buttons);

    Query()->setBeforeDelete([this] {
        m_pendingFiles.clear(); // only this archive's copies: an earlier delete that failed keeps its files
        // During a batch delete the hook lets the row go at once, because deleteBatch does the
        // cascading itself.
        if (m_batchDelete)
            return true;
        ArchiveDelete::Options o;
        o.archives = false; // the query removes the row itself
        o.sweepOrphans = true;
        QString error;
        // The cascade records the files to remove in m_pendingFiles. Returning false cancels the
        // row's delete.
        if (!ArchiveDelete::cascade({Query()->text(RecordKey)}, o, &m_pendingFiles, &error)) {
            ShowWarning(error);
            return false;
        }
        return true;
    });
    // Files are removed only after the row's delete succeeds, so a failed delete leaves them on
    // disk.
    connect(Query(), &TQnQuery::recordDeleted, this, [this] {
        ArchiveDelete::removeStoredFiles(m_pendingFiles);
        m_pendingFiles.clear();
    });

    DBGrid1()->setLayoutFormName(QStringLiteral("ArchiveForm"));
    connect(DBGrid1(), &TQnNDBGrid::rowDoubleClicked, this, [this] { openEditor(false); });

    // The pick list is offered only for ARCHIVE_NAME and TEXT_FIELD1 to TEXT_FIELD12. "
    // text_field7" becomes "TEXT_FIELD7", whose part after the first 10 characters is 7, while
    // "TEXT_FIELD13" is refused. An empty flag is returned as id "0".
    findDialog()->PopupWindow = [this](QString& value, QString& id, const QString& fieldName) {
        const QString column = fieldName.trimmed().toUpper();
        if (column != QLatin1String("ARCHIVE_NAME") && !(column.startsWith(QLatin1String("TEXT_FIELD")) &&
                                                         column.mid(10).toInt() >= 1 && column.mid(10).toInt() <= 12))
            return;
        QString text = value, flag;
        if (PickListValue(column, &text, &flag, ArchiveFields::captionOf(m_fields, column),
                          QApplication::activeModalWidget())) {
            value = text;
            id = flag.isEmpty() ? QStringLiteral("0") : flag;
        }
    };
}

TArchiveForm::~TArchiveForm() = default;

void TArchiveForm::prepareFirstShowing()
{
    const AppContext& ctx = AppContext::instance();
    // The settings button is shown only to administrators.
    setButtonShown(Button_Other(), ctx.IsAdmin);
    QString rightError;
    // The lending right is looked up once. A lookup error is shown, and the returned value is
    // still used.
    m_lendRight = HasProgramRight(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"), ctx.UserId, &rightError);
    if (!rightError.isEmpty())
        ShowWarning(rightError);
}

void TArchiveForm::readConfiguration()
{
    ArchiveListForm::readConfiguration();
    // Two print field lists are built from the same fields: one for the list with true and one for
    // the detail dialog with false.
    m_printFields = ArchiveFields::printFields(m_fields, true);
    m_detailPrintFields = ArchiveFields::printFields(m_fields, false);
}

void TArchiveForm::configurationChanged()
{
    // While a record is being edited, the change is not applied. Otherwise the fields are reread,
    // the query closed, every user's grid layout reset and the list reloaded.
    if (Query()->isEditing())
        return;
    readConfiguration();
    Query()->CloseQuery();
    DBGrid1()->ResetLayoutAllUsers();
    loadList(true);
}

void TArchiveForm::openEditor(bool adding)
{
    if (!checkNode() || !Query()->isOpen())
        return;
    // Editing needs a current row. Adding does not.
    if (!adding && Query()->isEmpty())
        return;
    TEditArchivesForm editor(this);
    // The editor lives on the stack, so it must not delete itself when it closes.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.setEditSet(Query());
    editor.setEditRight(m_editRight);
    editor.setPrintRight(m_printRight);
    editor.setFields(m_fields);
    editor.setChecks(ArchiveFields::checks(m_fields, AppContext::instance().NumberingScheme));
    editor.setCurrentType(m_typeKey, m_typeName);
    editor.setAutomaticNumbers(automaticNumbers());
    editor.setTypePicker(typePicker());
    editor.setStartAdding(adding);
    editor.exec();
    // The browser's own checks again (the editor scoped its copies).
    Query()->SetCheckData(ArchiveFields::checks(m_fields, AppContext::instance().NumberingScheme));
    DBGrid1()->setFocus();
}

void TArchiveForm::button_addClick()
{
    openEditor(true);
}

void TArchiveForm::button_editClick()
{
    if (!checkNode())
        return;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(false);
}

void TArchiveForm::button_deleteClick()
{
    // Cleared before and after, so the list holds only this delete's files while the hook and
    // recordDeleted run.
    m_pendingFiles.clear();
    TQnDForm::button_deleteClick();
    m_pendingFiles.clear();
}

void TArchiveForm::refreshCommandButtons()
{
    // Batch and move follow the add button's state. Each dialog button is off while its dialog is
    // open or a record is being edited.
    const bool can = button_add()->isEnabled();
    button_save()->setEnabled(can);
    button_cancel()->setEnabled(can);
    m_speed[0]->setEnabled(!m_detailOpen && !Query()->isEditing());
    m_speed[1]->setEnabled(m_lendRight && !m_lendOpen && !Query()->isEditing());
    // Documents and pictures follow the documents right while browsing.
    const bool attachments = Rights().documents && !Query()->isEditing() && !m_attachmentsOpen;
    m_speed[2]->setEnabled(attachments);
    m_speed[3]->setEnabled(attachments);
}

void TArchiveForm::SpeedButton1Click()
{
    if (m_detailOpen || Query()->isEditing())
        return;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录不能有档案的") + AppContext::instance().DetailName);
        return;
    }
    TSelectArchivesDetailForm details(Query(), this);
    details.setRights(m_editRight, m_printRight, Rights().documents);
    details.setArchivePrintFields(m_detailPrintFields);
    details.setCreatorButton(m_speed[0]);
    // The flag is set before exec() so the button stays disabled while the modal dialog runs, and
    // cleared afterwards.
    m_detailOpen = true;
    refreshCommandButtons();
    details.exec();
    m_detailOpen = false;
    refreshCommandButtons();
    DBGrid1()->setFocus();
}

void TArchiveForm::SpeedButton2Click()
{
    if (m_lendOpen || Query()->isEditing() || !m_lendRight)
        return;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料,不能有档案借阅记录"));
        return;
    }
    TSelectArchivesLendForm lendings(Query(), this);
    lendings.setArchivePrintFields(m_printFields);
    m_lendOpen = true;
    refreshCommandButtons();
    lendings.exec();
    m_lendOpen = false;
    refreshCommandButtons();
    DBGrid1()->setFocus();
}

// Shared by the document and picture dialogs. One flag covers both, so both buttons are off while
// either is open.
void TArchiveForm::openAttachments(AttachmentListForm* form, const QString& emptyMessage)
{
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(emptyMessage);
        return;
    }
    m_attachmentsOpen = true;
    refreshCommandButtons();
    form->setOwner(Query());
    form->setEditRight(m_editRight);
    form->exec();
    m_attachmentsOpen = false;
    refreshCommandButtons();
    DBGrid1()->setFocus();
}

void TArchiveForm::SpeedButton3Click()
{
    TSelectArchivesMasterFileForm form(this);
    openAttachments(&form, QStringLiteral("没有档案资料,不能有档案电子文档"));
}

void TArchiveForm::SpeedButton4Click()
{
    TSelectArchiveMasterPictureForm form(this);
    openAttachments(&form, QStringLiteral("没有档案资料,不能有档案图片资料"));
}

void TArchiveForm::button_cancelClick()
{
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录"));
        return;
    }
    if (Query()->isEditing() || !typePicker()->choose())
        return;
    const QString target = typePicker()->selectedKey();
    const int mode = AppContext::instance().NumberingScheme;
    // Duplicate numbers are counted only for numbering schemes 1 and 2. A count above zero asks
    // before moving.
    if (mode == 1 || mode == 2) {
        qint64 clashes = 0;
        const ArchiveNumbering::Scope scope = ArchiveNumbering::scope(mode, target);
        const QString one = RecordKey + QStringLiteral(" = ") + Sql::quote(Query()->text(RecordKey));
        if (ArchiveDelete::countMoveClashes(one, scope.numberCondition, &clashes, nullptr) && clashes > 0) {
            QString caption = ArchiveFields::captionOf(m_fields, QStringLiteral("ARCHIVE_ID"));
            if (!AskYesNo(QStringLiteral("目标档案类别中已有相同的") + caption + QStringLiteral(",是否继续移动")))
                return;
        }
    }
    // Stays silent through both the save path and the cancel path, then is switched back.
    Query()->setSilent(true); // moved as it is: the field checks do not run
    if (Query()->EditRecord()) {
        Query()->setValue(QStringLiteral("ARCHIVE_TYPE_ID"), target);
        Query()->setValue(QStringLiteral("ARCHIVE_TYPE_NAME"), typePicker()->selectedName());
        // A refused save cancels the edit, so the record is not left being edited.
        if (!Query()->SaveRecord())
            Query()->CancelRecord();
    }
    Query()->setSilent(false);
}

void TArchiveForm::button_saveClick()
{
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录"));
        return;
    }
    if (Query()->isEditing())
        return;
    if (!AskYesNo(QStringLiteral(
            "请在批处理前做个数据备份，以便批处理过程中发生错误时用数据备份恢复数据，是否已经备份过数据")))
        return;
    // 1 and 2 are the two offered operations. Any other value does nothing.
    switch (ChooseOne2(0, QStringLiteral("批量移动"), QStringLiteral("批量删除"), QStringLiteral("操作选择"), this)) {
    case 1:
        batchMove();
        break;
    case 2:
        batchDelete();
        break;
    default:
        break;
    }
}

void TArchiveForm::batchMove()
{
    if (!typePicker()->choose())
        return;
    const QString target = typePicker()->selectedKey();
    // The list's own condition, so the batch covers exactly the rows the list shows.
    const QString where = listCondition();
    const AppContext& ctx = AppContext::instance();
    const int mode = ctx.NumberingScheme;
    if (mode == 1 || mode == 2) {
        qint64 clashes = 0;
        QString error;
        const ArchiveNumbering::Scope scope = ArchiveNumbering::scope(mode, target);
        if (!ArchiveDelete::countMoveClashes(where, scope.numberCondition, &clashes, &error)) {
            ShowWarning(QStringLiteral("数据库操作过程发生错误"));
            return;
        }
        if (clashes > 0) {
            QString caption = ArchiveFields::captionOf(m_fields, QStringLiteral("ARCHIVE_ID"));
            if (!AskYesNo(QStringLiteral("移动后有 %1 个档案的").arg(clashes) + caption +
                          QStringLiteral("在目标档案类别中重复,是否继续移动")))
                return;
        }
    }
    QByteArray keys;
    qint64 count = 0;
    QString error;
    if (!ArchiveDelete::collectKeys(where, orderClause(), &keys, &count, &error)) {
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
        return;
    }
    // ctx is a reference, so moveBatch receives the refreshed login date.
    RefreshLoginDate();
    TQnThread thread;
    thread.setCaption(QStringLiteral("正在移动....."));
    thread.setKind(crCopy);
    thread.setShowStopButton(true);
    thread.setProgressBar1(true);
    // The progress maximum is clamped to the int range.
    thread.SetMax(int(qMin<qint64>(count, INT_MAX)));
    thread.ShowWindow();
    ArchiveDelete::BatchResult result;
    const bool ok = ArchiveDelete::moveBatch(
        keys, target, ctx.UserName, ctx.LoginDate, batchChunk(),
        [&thread](qint64 done) {
            thread.SetPosition(int(done));
            // The callback returns false once stop is pressed, which ends the batch.
            return !thread.Stopped();
        },
        &result, &error);
    thread.HideWindow();
    if (!ok)
        ShowWarning(error);
    // The list is reloaded on success and on failure alike.
    loadList(true);
}

void TArchiveForm::batchDelete()
{
    if (!AskYesNo(QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除")))
        return;
    const QString where = listCondition();
    QByteArray keys;
    qint64 count = 0;
    QString error;
    if (!ArchiveDelete::collectKeys(where, orderClause(), &keys, &count, &error)) {
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
        return;
    }
    // While set, the before-delete hook skips its own cascade.
    m_batchDelete = true;
    TQnThread thread;
    thread.setCaption(QStringLiteral("正在删除....."));
    thread.setKind(crDelete);
    thread.setShowStopButton(true);
    thread.setProgressBar1(true);
    thread.SetMax(int(qMin<qint64>(count, INT_MAX)));
    thread.ShowWindow();
    ArchiveDelete::BatchResult result;
    const bool ok = ArchiveDelete::deleteBatch(
        keys, batchChunk(),
        [&thread](qint64 done) {
            thread.SetPosition(int(done));
            return !thread.Stopped();
        },
        &result, &error);
    thread.HideWindow();
    m_batchDelete = false;
    if (!ok)
        ShowWarning(error);
    else if (result.filesLeft > 0)
        ShowWarning(QStringLiteral("有 %1 个电子文件未能删除,请检查DataFile文件夹").arg(result.filesLeft));
    loadList(true);
}

void TArchiveForm::Button_OtherClick()
{
    TSelectItemForm choice(this);
    choice.setWindowTitle(QStringLiteral("操作选择"));
    choice.RadioGroup()->setItems({QStringLiteral("设置档案字段"), QStringLiteral("设置档案提醒字段")});
    if (choice.exec() != QDialog::Accepted)
        return;
    // The reminder setting is open to every user. Field setup needs an administrator, a selected
    // type node and no edit in progress.
    if (choice.chosen() == 2) {
        setReminderField();
        return;
    }
    if (choice.chosen() != 1)
        return;
    if (!AppContext::instance().IsAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    if (!nodeSelected() || !QnTreeView()->currentItem()) {
        ShowWarning(NoNode);
        return;
    }
    if (Query()->isEditing())
        return;
    if (TSetArchiveFieldForm::edit(this))
        configurationChanged();
}

void TArchiveForm::setReminderField()
{
    QStringList captions;
    // Only date-type fields can carry a reminder.
    for (const ArchiveFields::Field& f : std::as_const(m_fields))
        if (ArchiveFields::isDateType(f.type))
            captions << f.caption;
    // A setting the database refuses is named and the reminder stays as it was.
    auto save = [](const QString& name, const QString& value) {
        QString error;
        if (WriteSetting(name, value, &error))
            return true;
        ShowWarning(error);
        return false;
    };
    if (captions.isEmpty()) {
        ShowWarning(QStringLiteral("档案字段没有日期字段,不能设置提醒字段"));
        // With no date field, the reminder is turned off in the settings and in the context.
        save(QStringLiteral("提醒字段"), QStringLiteral("否"));
        AppContext::instance().ReminderField.clear();
        return;
    }
    // Two empty entries are added to the choices. An empty caption turns the reminder off below.
    captions << QString() << QString();
    TSetArchivesDatePromptForm dialog(this);
    dialog.setChoices(captions, ReadSetting(QStringLiteral("提醒名称")), ReadSetting(QStringLiteral("提醒天数")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.chosenCaption();
    QString column;
    for (const ArchiveFields::Field& f : std::as_const(m_fields))
        if (ArchiveFields::isDateType(f.type) && !chosen.isEmpty() && f.caption == chosen)
            column = f.name;
    AppContext& ctx = AppContext::instance();
    // An empty choice turns the reminder off.
    if (column.isEmpty()) {
        if (save(QStringLiteral("提醒字段"), QStringLiteral("否")))
            ctx.ReminderField.clear();
        return;
    }
    const int days = dialog.days();
    // The settings are saved in order and stop at the first refusal. The context changes only when
    // all three are saved, and settings already saved stay saved.
    if (save(QStringLiteral("提醒名称"), chosen) && save(QStringLiteral("提醒字段"), column) &&
        save(QStringLiteral("提醒天数"), QString::number(days))) {
        ctx.ReminderField = column;
        ctx.ReminderDays = days;
    }
}

void TArchiveForm::button_printClick()
{
    if (!nodeSelected()) {
        ShowWarning(NoNode);
        return;
    }
    if (!button_print()->isEnabled() || Query()->isEditing())
        return;
    // The report reads the list as the grid shows it, from its own statement: the grid's record and rows
    // stay as they are however long the list is.
    StatementRowSource rows(Query()->isOpen()
                                ? listStatement()
                                : QStringLiteral("SELECT * FROM ") + Master + QStringLiteral(" WHERE ") + NoRows,
                            qMax(0, Query()->currentRow()));
    TSelectPrintTableForm chooser(this);
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("ArchiveForm");
    r.newKind = 1;
    r.singleFields = m_printFields;
    r.masterBinding = QStringLiteral("M,ArchiveForm.Query");
    r.place.folder = AppContext::instance().DatabaseDir;
    r.dataSet = &rows;
    r.components.insert(QStringLiteral("ArchiveForm.Query"), &rows);
    r.excelEnabled = true;
    r.excelDataSet = &rows;
    r.excelName = QStringLiteral("档案资料");
    for (const PrintField& f : std::as_const(m_printFields))
        r.excelColumns.append({f.fieldName, QString(), f.caption});
    r.excelClosings.append({QStringLiteral("合计"), QString(), QString()});
    // The grid stops repainting while the print dialog runs.
    DBGrid1()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid1()->setUpdatesEnabled(true);
}
