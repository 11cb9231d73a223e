/*
 * Shows and edits the lendings of the archive that is current in the owner's list, using rows of
 * QN_ARCHIVE_LEND_TABLE. The constructor sets up the columns, the bar buttons, the grid's saved
 * layout and the slip's print fields. FormShow does its setup on the first show only: it reads the
 * numbering setting, installs the unique-number check and the edit stamps, then calls loadList.
 * loadList takes the owner's ARCHIVE_RECORD_ID, sets the insert defaults for that key and reopens
 * the query filtered on it; the four navigation buttons move the owner and call loadList again.
 * Adding, editing and viewing go through openEditor, which runs the lending editor modally on this
 * form's query, and refreshButtons, run on each data-source state change, turns navigation and
 * printing off while a row is being edited.
 */
#include "gui/archive/SelectArchivesLendForm.h"

#include "gui/archive/EditArchivesLendForm.h"
#include "gui/archive/LendRows.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/report/SelectPrintTableForm.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"
#include "core/report/ReportRowSource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace {

const QString LendTable = QStringLiteral("QN_ARCHIVE_LEND_TABLE");
// Links a lending to its archive: it is read from the owner's current row and written into each
// new lending by the insert defaults.
const QString OwnerKey = QStringLiteral("ARCHIVE_RECORD_ID");
// Appended after the WHERE clause in loadList, so the rows are listed in LEND_ID order.
const QString OrderBy = QStringLiteral(" ORDER BY LEND_ID");

// find holds the find-kind letters, empty for a column with none; of the columns below, only
// ARCHIVE_RECORD_ID passes shown as false.
TFieldsData column(const char* name, const char* caption, FieldKind kind, const char* find, bool required,
                   bool shown = true)
{
    TFieldsData f(QString::fromLatin1(name), QString::fromUtf8(caption), kind, shown);
    f.findKind = QString::fromLatin1(find);
    f.required = required;
    return f;
}

QPushButton* barButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, none of the bar buttons becomes the default button that Enter presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The order matters: the constructor takes the first ten entries as slip fields, and
// combinedPrintFields takes the first six of those. ARCHIVE_RECORD_ID is last, so it stays out of
// both.
TFieldsDataArray TSelectArchivesLendForm::fieldsData()
{
    using K = FieldKind;
    return {
        column("LEND_ID", "借阅编号", K::Text, "", true),
        column("LEND_DATE", "借阅日期", K::Date, "D", true),
        column("LEND_NAME", "借阅人员", K::Text, "DT", true),
        column("RETURN_LIMIT_DATE", "归还期限", K::Date, "D", false),
        column("RETURN_DATE", "归还日期", K::Date, "D", false),
        column("NOTE", "备注", K::Text, "T", false),
        column("CREATE_NAME", "建档人员", K::Text, "T", false),
        column("CREATE_DATE", "建档日期", K::Date, "D", false),
        column("EDIT_NAME", "修改人员", K::Text, "T", false),
        column("EDIT_DATE", "修改日期", K::Date, "D", false),
        column("ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", K::Text, "", true, false),
    };
}

TSelectArchivesLendForm::TSelectArchivesLendForm(TQnQuery* owner, QWidget* parent)
    : TQnAppPopForm(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("SelectArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    setComposeName(QStringLiteral("档案管理"));
    setProgramName(QStringLiteral("档案借阅管理"));
    setFixedSize(830, 500);

    auto* top = new QHBoxLayout(Panel3());
    top->setContentsMargins(4, 2, 4, 2);
    m_archiveLabel = new QLabel(QStringLiteral("查找条件："), Panel3());
    m_archiveLabel->setObjectName(QStringLiteral("Label1"));
    m_archiveLabel->setTextFormat(Qt::PlainText);
    m_archiveLabel->setAlignment(Qt::AlignCenter);
    m_archiveLabel->setStyleSheet(QStringLiteral("color: #0000a0;"));
    top->addWidget(m_archiveLabel, 1);

    m_first = barButton(Panel2(), "button1_first", "首条");
    m_prior = barButton(Panel2(), "button1_prior", "前条");
    m_next = barButton(Panel2(), "button1_next", "下条");
    m_last = barButton(Panel2(), "button1_last", "末条");
    // Find and settings are hidden, and their keys F3 and F10 are taken out of m_keys with them.
    button_find()->hide();
    button_Ok()->hide();
    m_keys.remove(Qt::Key_F3);
    m_keys.remove(Qt::Key_F10);
    // The navigation buttons come first, ahead of the editing buttons the base form provides.
    m_buttonOrder = {m_first,         m_prior,       m_next,          m_last,         button_add(),  button_edit(),
                     button_delete(), button_save(), button_cancel(), Button_Print(), button_close()};
    for (QPushButton* b : std::as_const(m_buttonOrder)) {
        b->setMinimumWidth(56);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    using L = TQnDataSource;
    // The data source no longer drives the find button.
    DS()->setButton(L::Button_Find, nullptr);
    // The lending slip follows the print right and the editing state (refreshButtons).
    DS()->setButton(L::Button_Print, nullptr);

    connect(m_first, &QPushButton::clicked, this, [this] { button1_firstClick(); });
    connect(m_prior, &QPushButton::clicked, this, [this] { button1_priorClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { button1_nextClick(); });
    connect(m_last, &QPushButton::clicked, this, [this] { button1_lastClick(); });
    // A double click shows the lending without starting an edit.
    disconnect(DBGrid(), &TQnNDBGrid::rowDoubleClicked, this, nullptr);
    connect(DBGrid(), &TQnNDBGrid::rowDoubleClicked, this, [this] { openEditor(EditorStart::View); });
    // Keeps navigation and printing in step with whether a row is being edited.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshButtons(); });

    Query()->setTableName(LendTable);
    // Rows are found by the pair they had.
    Query()->setKeyColumns({QStringLiteral("LEND_ID"), OwnerKey});
    Query()->SetFieldsData(fieldsData());

    const AppContext& ctx = AppContext::instance();
    DBGrid()->setLayoutFormName(QStringLiteral("SelectArchivesLendForm"));
    // The column layout is stored per user under this form's name, and it is saved in done.
    DBGrid()->setLayoutUserId(ctx.UserId);
    DBGrid()->setLayoutTable(QStringLiteral("SYS_ARCHIVE_LEND_TABLE"));
    DBGrid()->setSaveOrder(true);
    DBGrid()->setRightClickRestores(true);
    DBGrid()->setAccessibleName(QStringLiteral("档案借阅记录"));
    LendRows::colourRows(DBGrid());

    // What a lending slip offers beside the archive's fields: the first ten columns, the note as "借阅备注".
    const TFieldsDataArray fields = fieldsData();
    // Takes LEND_ID through EDIT_DATE. The "D" data set matches the detail binding that
    // Button_PrintClick gives the report.
    for (int i = 0; i < 10; ++i) {
        PrintField p;
        p.fieldName = fields.at(i).fieldName;
        p.caption = p.fieldName == QLatin1String("NOTE") ? QStringLiteral("借阅备注") : fields.at(i).caption;
        p.dataSet = QStringLiteral("D");
        m_printFields << p;
    }
}

bool TSelectArchivesLendForm::ownerEmpty() const
{
    // Because m_owner is a QPointer, a deleted owner reads as null here and counts as empty.
    return !m_owner || !m_owner->isOpen() || m_owner->isEmpty();
}

void TSelectArchivesLendForm::FormShow()
{
    TQnAppPopForm::FormShow();
    // FormShow runs on every show, but the setup below runs once; refreshButtons runs every time.
    if (!m_opened) {
        m_opened = true;
        // Fixes the button bar at its natural height.
        Panel2()->setFixedHeight(Panel2()->sizeHint().height());
        layout()->activate();
        const AppContext& ctx = AppContext::instance();
        // The numbering setting is read once; loadList and openEditor use the stored value.
        m_autoNumber = SettingIsOn(QStringLiteral("档案借阅编号"));
        TCheckData unique;
        // A lending number must not already exist in the table.
        unique.conditions << TCheckFieldsData::same(QStringLiteral("LEND_ID"));
        unique.checkedColumn = QStringLiteral("LEND_ID");
        unique.head = QStringLiteral("SELECT LEND_ID FROM QN_ARCHIVE_LEND_TABLE WHERE ");
        unique.message = QStringLiteral("借阅编号重复");
        // A generated number that someone took meanwhile is drawn again; a typed one is refused.
        unique.noRenumber = !m_autoNumber;
        Query()->SetCheckData({unique});
        Query()->SetEditData({TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                              TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
        // The captions are read only when none are stored. If the read fails, refreshLabel falls
        // back to its own caption.
        if (ArchiveCaptions::all().isEmpty())
            if (const auto archive = ArchiveFields::read())
                ArchiveCaptions::store(*archive);
        loadList();
    }
    refreshButtons();
}

void TSelectArchivesLendForm::done(int result)
{
    if (Query()->isEditing())
        return;
    DBGrid()->SaveLayout();
    TQnAppPopForm::done(result);
}

// Example: with no stored ARCHIVE_ID caption, an empty ARCHIVE_NAME caption and an archive
// numbered A-7, the label reads "档案编号: A-7".
void TSelectArchivesLendForm::refreshLabel()
{
    if (ownerEmpty()) {
        m_archiveLabel->setText(QStringLiteral("查找条件："));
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

void TSelectArchivesLendForm::loadList()
{
    // If the owner is empty, the key is empty: the select then uses the quoted empty string, and
    // openEditor refuses to add.
    m_archiveKey = ownerEmpty() ? QString() : m_owner->text(OwnerKey);
    refreshLabel();
    const AppContext& ctx = AppContext::instance();
    // The working date of the moment the lending is added.
    TInsertDataArray inserts{
        TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName),
        TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate),
        TInsertData::assign(QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), ctx.LoginDate),
        TInsertData::assign(OwnerKey, QStringLiteral("档案记录编号"), m_archiveKey),
    };
    // With automatic numbering on, LEND_ID also gets an insert entry of kind "Y" and width 12.
    if (m_autoNumber) {
        TInsertData number;
        number.fieldName = QStringLiteral("LEND_ID");
        number.caption = QStringLiteral("借阅编号");
        number.kind = QStringLiteral("Y");
        number.width = 12;
        inserts << number;
    }
    // The insert defaults are replaced before the reopen, so rows added afterwards carry this
    // archive's key.
    Query()->SetInsertData(inserts);
    Query()->CloseQuery();
    Query()->setSql(QStringLiteral("SELECT * FROM QN_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = ") +
                    Sql::quote(m_archiveKey) + QLatin1Char(' ') + OrderBy);
    Query()->OpenQuery();
    refreshButtons();
}

void TSelectArchivesLendForm::refreshButtons()
{
    const bool browsing = !Query()->isEditing();
    for (QPushButton* b : {m_first, m_prior, m_next, m_last})
        b->setEnabled(browsing);
    // Printing needs both the print right and no edit in progress.
    Button_Print()->setEnabled(m_printRight && browsing);
}

void TSelectArchivesLendForm::openEditor(EditorStart start)
{
    // The checks run in order; a view on an empty list is skipped without a message.
    if (!Query()->isOpen() || Query()->isEditing())
        return;
    if (start == EditorStart::Add && m_archiveKey.isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料,不能有档案借阅记录"));
        return;
    }
    if (start == EditorStart::Edit && Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料"));
        return;
    }
    if (start == EditorStart::View && Query()->isEmpty())
        return;
    // Counts every lending of this archive that has no return date.
    if (start == EditorStart::Add) {
        // An archive that is still out is lent again only when the user says so.
        const QString out = QStringLiteral("SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = ") +
                            Sql::quote(m_archiveKey) + QStringLiteral(" AND RETURN_DATE IS NULL");
        if (LookupNumber(out) > 0 && !AskYesNo(QStringLiteral("这个档案还没有归还,是否继续借阅")))
            return;
    }
    TEditArchivesLendForm editor(this);
    // The editor lives on the stack, so it must not be deleted when it closes.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.setEditSet(Query());
    editor.setEditRight(m_editRight);
    // The editor never prints; slips are printed from this window only.
    editor.setPrintRight(false);
    editor.setArchiveKey(m_archiveKey);
    editor.setAutomaticNumbers(m_autoNumber);
    editor.setStart(start == EditorStart::Add    ? TEditArchivesLendForm::Start::Add
                    : start == EditorStart::Edit ? TEditArchivesLendForm::Start::Edit
                                                 : TEditArchivesLendForm::Start::View);
    editor.exec();
    DBGrid()->setFocus();
}

void TSelectArchivesLendForm::button_addClick()
{
    openEditor(EditorStart::Add);
}

void TSelectArchivesLendForm::button_editClick()
{
    openEditor(EditorStart::Edit);
}

TPrintFieldsArray TSelectArchivesLendForm::combinedPrintFields() const
{
    // The archive's entries take places 1 to 48, the lending's first six 49 to 54, whatever the number of
    // archive entries, so a slip's fields keep their places when the archive configuration changes.
    TPrintFieldsArray out = m_archivePrintFields.mid(0, 48);
    while (out.size() < 48) {
        PrintField blank;
        blank.single = false;
        blank.rows = false;
        out << blank;
    }
    return out + m_printFields.mid(0, 6);
}

void TSelectArchivesLendForm::Button_PrintClick()
{
    // Guards against calls made by key or code while the button is disabled.
    if (!Button_Print()->isEnabled() || Query()->isEditing() || ownerEmpty())
        return;
    // The slip reads the archive list and the lendings from their own statements, each at the row the windows
    // show, so the grids stay as they are while a report walks the rows.
    StatementRowSource archives(m_owner->sql(), qMax(0, m_owner->currentRow()));
    // qMax maps a current row of -1 to 0.
    StatementRowSource lendings(Query()->sql(), qMax(0, Query()->currentRow()));
    TSelectPrintTableForm chooser(this);
    TReportRequest& r = chooser.request();
    r.printIndex = QStringLiteral("SelectArchivesLend");
    r.newKind = 2;
    r.masterDetailFields = combinedPrintFields();
    r.masterBinding = QStringLiteral("M,ArchiveForm.Query");
    r.detailBinding = QStringLiteral("D,SelectArchivesLendForm.Query");
    r.place.folder = AppContext::instance().DatabaseDir;
    r.dataSet = &lendings;
    r.components.insert(QStringLiteral("ArchiveForm.Query"), &archives);
    r.components.insert(QStringLiteral("SelectArchivesLendForm.Query"), &lendings);
    r.excelEnabled = true;
    r.excelDataSet = &lendings;
    r.excelName = QStringLiteral("档案借阅单");
    // The Excel sheet gets two heading cells, holding the owner's current archive number and name
    // with their captions.
    for (const QString& column : {QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")})
        r.excelHeadings.append({m_owner->text(column), QString(), ArchiveCaptions::caption(column)});
    for (const PrintField& f : std::as_const(m_printFields))
        r.excelColumns.append({f.fieldName, QString(), f.caption});
    // The grid stops repainting while the chooser is open and starts again when it closes.
    DBGrid()->setUpdatesEnabled(false);
    chooser.exec();
    DBGrid()->setUpdatesEnabled(true);
}

void TSelectArchivesLendForm::button1_firstClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    // Moves the owner, then shows the lendings of the archive it lands on.
    m_owner->First();
    loadList();
}

void TSelectArchivesLendForm::button1_priorClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    // Moved or not, reaching the first archive is told.
    const bool moved = m_owner->prior();
    if (moved)
        loadList();
    // Example: from the second archive, prior moves to the first, reloads and warns; from the
    // first, it does not move and warns only.
    if (!moved || m_owner->isFirst())
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void TSelectArchivesLendForm::button1_nextClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    const bool moved = m_owner->next();
    if (moved)
        loadList();
    // As with prior: the warning comes when the move fails or when it lands on the last archive.
    if (!moved || m_owner->isLast())
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}

void TSelectArchivesLendForm::button1_lastClick()
{
    if (ownerEmpty() || Query()->isEditing())
        return;
    m_owner->Last();
    loadList();
}
