/*
 * A popup list of the detail items that belong to the owner query's current archive. On first
 * showing, FormShow reads the detail configuration and calls loadList. loadList takes the owner's
 * key, sets the label, the checks and inserts and the order, then reopens the list query. The
 * first/prior/next/last buttons move the owner query itself and call loadList again. Adding,
 * editing, attachments, Excel import, printing and settings each run a modal dialog and then
 * refresh. Deleting an item gathers its stored files before the row goes and removes them after
 * recordDeleted.
 */
#include "gui/archive/SelectArchivesDetailForm.h"

#include "gui/archive/ArchiveListForm.h"
#include "gui/archive/EditArchivesDetailForm.h"
#include "gui/archive/SelectArchiveDetailPictureForm.h"
#include "gui/archive/SelectArchivesDetailFileForm.h"
#include "gui/archive/SelectExcelIntoForm.h"
#include "gui/archive/SetArchiveDetailFieldForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/SelectItemForm.h"
#include "gui/dialogs/SetTitleNameForm.h"
#include "gui/report/SelectPrintTableForm.h"

#include "core/archive/ArchiveDelete.h"
#include "core/archive/DetailFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

// This column links an item to its archive: it is read from the owner and assigned on every
// insert.
const QString OwnerKey = QStringLiteral("ARCHIVE_RECORD_ID");

// Auto-default is off so Enter in the list never presses a bar button.
QPushButton* barButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TSelectArchivesDetailForm::TSelectArchivesDetailForm(TQnQuery* owner, QWidget* parent)
    : TQnAppPopForm(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailForm"));
    // The title is the current detail name put into the 显示窗口 pattern.
    TSetTitleNameForm::followDetailName(this, QStringLiteral("%1显示窗口"));
    setFixedSize(957, 550);

    auto* top = new QHBoxLayout(Panel3());
    top->setContentsMargins(4, 2, 4, 2);
    m_archiveLabel = new QLabel(Panel3());
    m_archiveLabel->setObjectName(QStringLiteral("Label240"));
    m_archiveLabel->setTextFormat(Qt::PlainText);
    m_archiveLabel->setStyleSheet(QStringLiteral("color: #0000a0;"));
    top->addWidget(m_archiveLabel, 1);
    m_busy = new QLabel(QStringLiteral("正在处理数据......"), Panel3());
    m_busy->setObjectName(QStringLiteral("Panel_Busy"));
    m_busy->setStyleSheet(QStringLiteral("color: red;"));
    m_busy->hide();
    top->addWidget(m_busy);

    // The base's find and 确定 buttons are reused as import and settings.
    button_find()->setText(QStringLiteral("导入Excel"));
    button_Ok()->setText(QStringLiteral("设置"));
    for (QPushButton* b :
         {button_add(), button_edit(), button_delete(), button_find(), Button_Print(), button_Ok(), button_close()})
        b->setMinimumWidth(64);
    m_picture = barButton(Panel2(), "button_Picture", "图片资料");
    m_file = barButton(Panel2(), "button_File", "电子文档");
    m_first = barButton(Panel2(), "button1_first", "首条");
    m_prior = barButton(Panel2(), "button1_prior", "前条");
    m_next = barButton(Panel2(), "button1_next", "下条");
    m_last = barButton(Panel2(), "button1_last", "末条");
    m_allDelete = barButton(Panel2(), "Button_AllDelete", "批量删除");
    m_buttonOrder = {button_add(), button_edit(), button_delete(), button_find(), Button_Print(),
                     button_Ok(),  m_picture,     m_file,          m_first,       m_prior,
                     m_next,       m_last,        m_allDelete,     button_close()};
    // Fourteen commands share the fixed width of the window: each may shrink to its caption.
    for (QPushButton* b : std::as_const(m_buttonOrder)) {
        b->setMinimumWidth(56);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Items are saved in the editor: the list itself never adds or edits in place.
    button_save()->hide();
    button_cancel()->hide();
    using L = TQnDataSource;
    DS()->setButton(L::Button_Save, nullptr);
    DS()->setButton(L::Button_Cancel, nullptr);
    // Import and printing follow their own rules below, not the list's state alone.
    DS()->setButton(L::Button_Find, nullptr);
    DS()->setButton(L::Button_Print, nullptr);
    m_keys.remove(Qt::Key_F3);
    m_keys.remove(Qt::Key_F8);
    m_keys.remove(Qt::Key_F9);

    connect(m_picture, &QPushButton::clicked, this, [this] { button_PictureClick(); });
    connect(m_file, &QPushButton::clicked, this, [this] { button_FileClick(); });
    connect(m_first, &QPushButton::clicked, this, [this] { button1_firstClick(); });
    connect(m_prior, &QPushButton::clicked, this, [this] { button1_priorClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { button1_nextClick(); });
    connect(m_last, &QPushButton::clicked, this, [this] { button1_lastClick(); });
    connect(m_allDelete, &QPushButton::clicked, this, [this] { Button_AllDeleteClick(); });
    // A double-click shows the item in the editor without starting an edit (not the base's 确定).
    disconnect(DBGrid(), &TQnNDBGrid::rowDoubleClicked, this, nullptr);
    connect(DBGrid(), &TQnNDBGrid::rowDoubleClicked, this, [this] { openEditor(EditorStart::View); });
    // Every state change of the data source enables or disables the buttons again.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshButtons(); });

    Query()->setTableName(DetailFields::DetailTable);
    Query()->setKeyColumns({DetailFields::RecordKey});
    Query()->setDeferredCount(true);
    // Before a delete, the item's stored files are collected into m_pendingFiles while its
    // dependent rows are deleted. Returning false on an error cancels the delete and shows the
    // warning.
    Query()->setBeforeDelete([this] {
        m_pendingFiles.clear();
        QString error;
        const QString where =
            DetailFields::RecordKey + QStringLiteral(" = ") + Sql::quote(Query()->text(DetailFields::RecordKey));
        if (!ArchiveDelete::cascadeDetails(where, false, &m_pendingFiles, &error)) {
            ShowWarning(error);
            return false;
        }
        return true;
    });
    // The stored copies go once the item's rows are gone for good.
    connect(Query(), &TQnQuery::recordDeleted, this, [this] {
        ArchiveDelete::removeStoredFiles(m_pendingFiles);
        m_pendingFiles.clear();
    });

    const AppContext& ctx = AppContext::instance();
    // The grid layout is saved per form, per user and per layout table.
    DBGrid()->setLayoutFormName(QStringLiteral("SelectArchivesDetailForm"));
    DBGrid()->setLayoutUserId(ctx.UserId);
    DBGrid()->setLayoutTable(QStringLiteral("SYS_ARCHIVE_DETAIL_TABLE"));
    DBGrid()->setRightClickRestores(true);
    DBGrid()->setAccessibleName(ctx.DetailName);
}

// The add right also covers editing, batch delete and import.
void TSelectArchivesDetailForm::setRights(bool add, bool print, bool documents)
{
    m_editRight = add;
    m_printRight = print;
    m_documents = documents;
}

// Read-only drops the edit and print rights and the archive print fields. It also forgets the
// creator button, so settings never relabel it.
void TSelectArchivesDetailForm::setReadOnly(bool documentsRight)
{
    m_readOnly = true;
    m_editRight = false;
    m_printRight = false;
    m_documents = documentsRight;
    m_archivePrintFields.clear();
    m_creatorButton = nullptr;
}

void TSelectArchivesDetailForm::showReadOnly(TQnQuery* owner, bool documentsRight, QWidget* parent)
{
    // The form lives on the stack and returns only after the modal run has ended.
    TSelectArchivesDetailForm form(owner, parent);
    form.setReadOnly(documentsRight);
    form.exec();
}

// With 30 archive entries, 17 blanks pad the list to 47. With 60, only the first 47 are kept, so
// the detail entries always start at 48.
TPrintFieldsArray TSelectArchivesDetailForm::combinedPrintFields() const
{
    // The detail entries start at entry 48, whatever the number of archive entries.
    TPrintFieldsArray out = m_archivePrintFields.mid(0, 47);
    while (out.size() < 47) {
        PrintField blank;
        blank.single = false;
        blank.rows = false;
        out << blank;
    }
    return out + m_printFields;
}

bool TSelectArchivesDetailForm::ownerEmpty() const
{
    // The owner counts as empty when it is missing, closed or has no rows.
    return !m_owner || !m_owner->isOpen() || m_owner->isEmpty();
}

void TSelectArchivesDetailForm::FormShow()
{
    TQnAppPopForm::FormShow();
    // The setup below runs once. Later showings only refresh the settings button and the command
    // buttons.
    if (!m_opened) {
        m_opened = true;
        // The command row is laid out on the first showing; the window's size is fixed, so it claims its
        // height here rather than waiting for a resize that never comes.
        Panel2()->setFixedHeight(Panel2()->sizeHint().height());
        layout()->activate();
        const AppContext& ctx = AppContext::instance();
        m_autoNumber = SettingIsOn(QStringLiteral("档案明细编号"));
        // The editing user and the login date are registered for the EDIT_NAME and EDIT_DATE
        // columns.
        Query()->SetEditData({TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                              TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
        // The archive captions of the label, also when the caller never read the archive configuration.
        if (ArchiveCaptions::all().isEmpty())
            if (const auto archive = ArchiveFields::read())
                ArchiveCaptions::store(*archive);
        QString error;
        // A failure to set up the default configuration only warns; the form goes on to read
        // whatever is there.
        if (!DetailFields::ensureDefaults(&error))
            ShowWarning(QStringLiteral("数据库操作过程发生错误"));
        readConfiguration();
        loadList();
    }
    button_Ok()->setVisible(AppContext::instance().IsAdmin && !m_readOnly);
    refreshButtons();
}

void TSelectArchivesDetailForm::done(int result)
{
    // While an item is being edited the window refuses to close. Otherwise the grid layout is
    // saved first.
    if (Query()->isEditing())
        return;
    DBGrid()->SaveLayout();
    TQnAppPopForm::done(result);
}

void TSelectArchivesDetailForm::readConfiguration()
{
    QString error;
    const auto fields = DetailFields::read(&error);
    if (!fields)
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
    // A failed read leaves an empty field set, so the list still opens.
    m_fields = fields.value_or(ArchiveFields::Fields());
    DetailCaptions::store(m_fields);
    Query()->SetFieldsData(DetailFields::declarations(m_fields));
    m_printFields = DetailFields::printFields(m_fields);
}

void TSelectArchivesDetailForm::setDefaultsForArchive()
{
    // The checks and inserts depend on the archive key, so they are rebuilt on each loadList when
    // the owner moves.
    Query()->SetCheckData(DetailFields::checks(m_fields, m_archiveKey));
    TInsertDataArray inserts = DetailFields::inserts(m_fields, m_archiveKey, m_autoNumber);
    inserts << TInsertData::assign(OwnerKey, QStringLiteral("档案记录编号"), m_archiveKey);
    Query()->SetInsertData(inserts);
}

void TSelectArchivesDetailForm::refreshLabel()
{
    if (ownerEmpty()) {
        m_archiveLabel->clear();
        return;
    }
    QString number = ArchiveCaptions::caption(QStringLiteral("ARCHIVE_ID"));
    if (number.isEmpty())
        number = QStringLiteral("档案编号");
    QString text = number + QStringLiteral(": ") + m_owner->text(QStringLiteral("ARCHIVE_ID"));
    const QString name = ArchiveCaptions::caption(QStringLiteral("ARCHIVE_NAME"));
    if (!name.isEmpty())
        text += QStringLiteral("  ") + name + QStringLiteral(": ") + m_owner->text(QStringLiteral("ARCHIVE_NAME"));
    m_archiveLabel->setText(text);
}

void TSelectArchivesDetailForm::loadList()
{
    // The key is empty when the owner is empty, and adding or importing is then refused.
    m_archiveKey = ownerEmpty() ? QString() : m_owner->text(OwnerKey);
    refreshLabel();
    setDefaultsForArchive();
    // The chosen order goes into m_orderBy, which both the list statement and printing use.
    chooseListOrder(m_fields, &m_orderBy, QStringLiteral("DETAIL_ARCHIVE_ID"), 2, this);
    Query()->CloseQuery();
    Query()->setSql(DetailFields::listStatement(m_fields, m_archiveKey, m_orderBy));
    Query()->OpenQuery();
    refreshButtons();
}

void TSelectArchivesDetailForm::refreshButtons()
{
    const bool browsing = !Query()->isEditing();
    m_allDelete->setEnabled(m_editRight && browsing);
    for (QPushButton* b : {m_first, m_prior, m_next, m_last})
        b->setEnabled(browsing);
    // The documents and pictures of an item follow the documents right; one of their windows at a time.
    const bool attachments = m_documents && browsing && !m_attachmentsOpen;
    m_picture->setEnabled(attachments);
    m_file->setEnabled(attachments);
    // Items are imported by those who may add them, into an archive that is there.
    button_find()->setEnabled(m_editRight && !m_readOnly && browsing);
    Button_Print()->setEnabled(m_printRight && browsing);
}

void TSelectArchivesDetailForm::configurationChanged()
{
    if (Query()->isEditing())
        return;
    readConfiguration();
    Query()->CloseQuery();
    // The saved grid layouts of all users are dropped, since the columns may have changed.
    DBGrid()->ResetLayoutAllUsers();
    loadList();
}

void TSelectArchivesDetailForm::openEditor(EditorStart start)
{
    // Nothing opens while the list is closed or an item is being edited.
    if (!Query()->isOpen() || Query()->isEditing())
        return;
    const QString detailName = AppContext::instance().DetailName;
    if (start == EditorStart::Add && m_archiveKey.isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录不能有档案的") + detailName);
        return;
    }
    if (start == EditorStart::Edit && Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + detailName);
        return;
    }
    // Viewing an empty list quietly does nothing, unlike Add and Edit, which warn.
    if (start == EditorStart::View && Query()->isEmpty())
        return;
    TEditArchivesDetailForm editor(this);
    // The editor is a stack object, so delete-on-close must stay off.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.setEditSet(Query());
    editor.setEditRight(m_editRight);
    // The editor never prints from here, whatever the print right.
    editor.setPrintRight(false);
    editor.setFields(m_fields);
    editor.setArchiveKey(m_archiveKey);
    editor.setAutomaticNumbers(m_autoNumber);
    editor.setStart(start == EditorStart::Add    ? TEditArchivesDetailForm::Start::Add
                    : start == EditorStart::Edit ? TEditArchivesDetailForm::Start::Edit
                                                 : TEditArchivesDetailForm::Start::View);
    editor.exec();
    // The list's own checks again (the editor set its renumbering flags on them).
    Query()->SetCheckData(DetailFields::checks(m_fields, m_archiveKey));
    DBGrid()->setFocus();
}

void TSelectArchivesDetailForm::button_addClick()
{
    openEditor(EditorStart::Add);
}

void TSelectArchivesDetailForm::button_editClick()
{
    openEditor(EditorStart::Edit);
}

void TSelectArchivesDetailForm::button_findClick()
{
    if (Query()->isEditing() || m_readOnly || !m_editRight)
        return;
    if (m_archiveKey.isEmpty()) {
        ShowWarning(QStringLiteral("没有档案记录不能有档案的") + AppContext::instance().DetailName);
        return;
    }
    TSelectExcelIntoForm dialog(TSelectExcelIntoForm::Kind::Detail, this);
    dialog.setOwner(m_archiveKey);
    // Grid repaints are held back during the import, and loadList then shows the imported rows.
    DBGrid()->setUpdatesEnabled(false);
    dialog.exec();
    DBGrid()->setUpdatesEnabled(true);
    loadList();
    DBGrid()->setFocus();
}

void TSelectArchivesDetailForm::Button_PrintClick()
{
    if (!Button_Print()->isEnabled() || Query()->isEditing() || ownerEmpty())
        return;
    // The reports read the archive list and the items from their own statements, each at the row the
    // windows show, so the grids stay as they are however long the lists are.
    StatementRowSource archives(m_owner->sql(), qMax(0, m_owner->currentRow()));
    StatementRowSource items(DetailFields::listStatement(m_fields, m_archiveKey, m_orderBy),
                             qMax(0, Query()->currentRow()));
    const AppContext& ctx = AppContext::instance();
    TSelectPrintTableForm chooser(this);
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("SelectArchivesDetailForm");
    r.newKind = 2;
    r.masterDetailFields = combinedPrintFields();
    r.masterBinding = QStringLiteral("M,ArchiveForm.Query");
    r.detailBinding = QStringLiteral("D,SelectArchivesDetailForm.Query");
    r.place.folder = ctx.DatabaseDir;
    r.dataSet = &items;
    r.components.insert(QStringLiteral("ArchiveForm.Query"), &archives);
    r.components.insert(QStringLiteral("SelectArchivesDetailForm.Query"), &items);
    r.excelEnabled = true;
    r.excelDataSet = &items;
    r.excelName = ctx.DetailName;
    // The Excel output gets the archive number and name as headings, each with its archive
    // caption, and one column for each detail print field.
    for (const QString& column : {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")})
        r.excelHeadings.append({m_owner->text(column), QString(), ArchiveCaptions::caption(column)});
    for (const PrintField& f : std::as_const(m_printFields))
        r.excelColumns.append({f.fieldName, QString(), f.caption});
    DBGrid()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid()->setUpdatesEnabled(true);
}

void TSelectArchivesDetailForm::button_OkClick()
{
    if (Query()->isEditing() || m_readOnly)
        return;
    if (!AppContext::instance().IsAdmin) {
        ShowWarning(QStringLiteral("只有系统管理员才能设置"));
        return;
    }
    // edit reports whether the configuration changed. The title and the creator button follow the
    // detail name either way.
    const bool changed = TSetArchiveDetailFieldForm::edit(this);
    // The name may have changed meanwhile, in the designer or elsewhere.
    TSetTitleNameForm::followDetailName(this, QStringLiteral("%1显示窗口"));
    if (m_creatorButton)
        m_creatorButton->setText(AppContext::instance().DetailName);
    if (!changed)
        return;
    // repaint draws the busy label at once, before the synchronous reload blocks the event loop.
    m_busy->show();
    m_busy->repaint();
    configurationChanged();
    m_busy->hide();
}

void TSelectArchivesDetailForm::button_PictureClick()
{
    const QString detailName = AppContext::instance().DetailName;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + detailName + QStringLiteral(",不能有") + detailName +
                    QStringLiteral("图片资料"));
        return;
    }
    TSelectArchiveDetailPictureForm form(this);
    openAttachments(&form);
}

void TSelectArchivesDetailForm::button_FileClick()
{
    const QString detailName = AppContext::instance().DetailName;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + detailName + QStringLiteral(",不能有") + detailName +
                    QStringLiteral("电子文档"));
        return;
    }
    TSelectArchivesDetailFileForm form(this);
    openAttachments(&form);
}

void TSelectArchivesDetailForm::openAttachments(AttachmentListForm* form)
{
    // The flag is set for the modal run, so both attachment buttons stay disabled until it ends.
    m_attachmentsOpen = true;
    refreshButtons();
    form->setFixedHeight(460);
    form->setOwner(Query());
    form->setEditRight(m_editRight);
    form->exec();
    m_attachmentsOpen = false;
    refreshButtons();
    DBGrid()->setFocus();
}

void TSelectArchivesDetailForm::button1_firstClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    m_owner->First();
    loadList();
}

void TSelectArchivesDetailForm::button1_priorClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    // At the first archive, or when prior fails, the warning is shown and the list is not
    // reloaded.
    if (m_owner->isFirst() || !m_owner->prior()) {
        ShowWarning(QStringLiteral("已到第一个纪录"));
        return;
    }
    loadList();
}

void TSelectArchivesDetailForm::button1_nextClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    if (m_owner->isLast() || !m_owner->next()) {
        ShowWarning(QStringLiteral("已到最后一个纪录"));
        return;
    }
    loadList();
}

void TSelectArchivesDetailForm::button1_lastClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    m_owner->Last();
    loadList();
}

void TSelectArchivesDetailForm::Button_AllDeleteClick()
{
    if (Query()->isEditing() || !m_editRight)
        return;
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有") + AppContext::instance().DetailName);
        return;
    }
    if (!AskYesNo(
            QStringLiteral("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细")))
        return;
    qint64 deleted = 0;
    int filesLeft = 0;
    QString error;
    // The wait cursor is restored before any message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ArchiveDelete::deleteAllDetails(m_archiveKey, &deleted, &filesLeft, &error);
    QApplication::restoreOverrideCursor();
    // The list is reopened whether or not the delete succeeded, so it shows what is left.
    Query()->CloseQuery();
    Query()->OpenQuery();
    refreshButtons();
    if (!ok) {
        ShowWarning(QStringLiteral("数据删除过程发生错误"));
        return;
    }
    // Files that could not be removed are counted and reported, and the completion message still
    // follows.
    if (filesLeft > 0)
        ShowWarning(QStringLiteral("有 %1 个电子文件未能删除,请检查DataFile文件夹").arg(filesLeft));
    ShowWarning(QStringLiteral("数据删除完成"));
}
