/*
 * Lets the user choose archives to remove, without removing anything itself. The form runs the
 * find dialog, lists the matching archives and, after a confirmation, closes with accept so the
 * caller can read searchCondition(). On first show, FormShow reads the archive field definitions
 * into m_fields, passes them to the query and the find dialog, asks the first condition and loads
 * the list; later shows do nothing more. The find dialog's PopupWindow hook offers the type
 * chooser for the type column and value lists for the text columns. m_condition feeds the caption,
 * the list query and the final question.
 */
#include "gui/maintenance/DeleteArchivesForm.h"

#include "gui/archive/ArchiveListForm.h"
#include "gui/archive/PickTypeCondition.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnNDBGrid.h"
#include "gui/dialogs/FindForm.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/dialogs/SelectItemForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/query/QnQuery.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Used when the first find dialog is cancelled, so the list opens on this fixed comparison instead
// of no condition, which would select every archive.
const QString NoRows = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString CaptionHead = QStringLiteral("查找条件：");
// Appended to both confirmation questions.
const QString Advice = QStringLiteral("(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                                      "在删除了不该删除的资料有用刚做的数据备份恢复)");

} // namespace

TDeleteArchivesForm::TDeleteArchivesForm(QWidget* parent) : TQnAppPopForm(parent)
{
    setObjectName(QStringLiteral("DeleteArchivesForm"));
    setWindowTitle(QStringLiteral("档案删除窗口"));
    // Only finding and the OK button, renamed 删除, stay in use; add, edit, delete, save, cancel and
    // print are hidden.
    for (QPushButton* b :
         {button_add(), button_edit(), button_delete(), button_save(), button_cancel(), Button_Print()})
        b->hide();
    button_Ok()->setText(QStringLiteral("删除"));
    button_Ok()->setAccessibleName(QStringLiteral("删除"));

    m_caption = new QLabel(CaptionHead, Panel3());
    m_caption->setObjectName(QStringLiteral("Label24"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFixedWidth(810);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setFrameShadow(QFrame::Sunken);
    auto* top = new QHBoxLayout(Panel3());
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    top->addWidget(m_caption);
    top->addStretch();

    // Query over the archive field table in field order; it is opened on first show.
    m_fieldQuery = new TQnQuery(this);
    m_fieldQuery->setObjectName(QStringLiteral("QyFieldName"));
    m_fieldQuery->setSql(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE  ORDER BY FIELD_ORDER"));

    Query()->setTableName(QStringLiteral("QN_ARCHIVE_MASTER_TABLE"));
    Query()->setKeyColumns({QStringLiteral("ARCHIVE_RECORD_ID")});
    Query()->setDeferredCount(true);

    const AppContext& ctx = AppContext::instance();
    // The grid layout is stored per form name and user in the layout table, and the destructor
    // saves it again.
    DBGrid()->setLayoutFormName(QStringLiteral("DeleteArchivesForm"));
    DBGrid()->setLayoutTable(QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"));
    DBGrid()->setLayoutDatabase(QStringLiteral("QnArchivesDataBase"));
    DBGrid()->setLayoutUserId(ctx.UserId);
    DBGrid()->setSaveOrder(true);
    DBGrid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid()->setRightClickRestores(true);
    DBGrid()->setAccessibleName(QStringLiteral("档案资料"));

    m_find = new TFindFormDialog(this);
    m_find->Caption = QStringLiteral("档案");
    m_find->ShowAllDataButton = true;
    // Called by the find dialog to pick a field's value. value and id are filled in only when
    // something is picked, and other columns are left alone.
    m_find->PopupWindow = [this](QString& value, QString& id, const QString& fieldName) {
        const QString column = fieldName.trimmed().toUpper();
        // The type column goes through the type chooser and never reaches the text-column lists
        // below.
        if (column == QLatin1String("ARCHIVE_TYPE_NAME")) {
            QString name, condition;
            if (!PickTypeCondition(typeChooser(), &name, &condition)) {
                value = name;
                id = condition;
            }
            return;
        }
        // Only TEXT_FIELD1 to TEXT_FIELD12 get a value list, read from the number after the
        // 10-letter prefix. TEXT_FIELD7 gives 7 and passes; TEXT_FIELD13, or a non-number read as
        // 0, returns.
        if (!column.startsWith(QLatin1String("TEXT_FIELD")) || column.mid(10).toInt() < 1 ||
            column.mid(10).toInt() > 12)
            return;
        QString text = value, flag;
        if (PickListValue(column, &text, &flag, ArchiveFields::captionOf(m_fields, column),
                          QApplication::activeModalWidget())) {
            value = text;
            // An empty flag is sent as 0.
            id = flag.isEmpty() ? QStringLiteral("0") : flag;
        }
    };

    resize(mainClientAreaSize(QSize(860, 480)));
}

TDeleteArchivesForm::~TDeleteArchivesForm()
{
    DBGrid()->SaveLayout();
}

// Created on first use and kept; because it is held in a QPointer, a deleted chooser is created
// again.
TSelectArchivesTypeForm* TDeleteArchivesForm::typeChooser()
{
    if (!m_typeChooser)
        m_typeChooser = new TSelectArchivesTypeForm(this);
    return m_typeChooser;
}

void TDeleteArchivesForm::FormShow()
{
    TQnAppPopForm::FormShow();
    // Everything below runs once per window.
    if (m_opened)
        return;
    m_opened = true;
    QString error;
    // Missing default field definitions are added first; a failure is only reported, and the
    // fields are still read.
    if (!ArchiveFields::ensureDefaults(&error))
        ShowWarning(error);
    m_fieldQuery->OpenQuery();
    const auto fields = ArchiveFields::read(&error);
    if (!fields)
        ShowWarning(QStringLiteral("数据库操作过程发生错误"));
    // A failed read leaves an empty field set, so the query and the find dialog get no declared
    // columns.
    m_fields = fields.value_or(ArchiveFields::Fields());
    ArchiveCaptions::store(m_fields);
    TFieldsDataArray declared = ArchiveFields::declarations(m_fields);
    // The type is searched through the type chooser: its condition takes the type and every type below it.
    for (TFieldsData& d : declared)
        if (d.fieldName == QLatin1String("ARCHIVE_TYPE_NAME"))
            d.findKind = QStringLiteral("BS");
    Query()->SetFieldsData(declared);
    m_find->SetFields(declared);
    // Cancelling this first search opens the list on NoRows.
    askCondition(NoRows);
    loadList();
}

void TDeleteArchivesForm::askCondition(const QString& cancelledCondition)
{
    if (!m_find->Execute()) {
        m_condition = cancelledCondition;
        // On cancel the caption falls back to the bare heading; otherwise it shows the condition
        // in readable form.
        m_caption->setText(CaptionHead);
        return;
    }
    m_condition = m_find->whereCondition();
    m_caption->setText(CaptionHead + m_find->displayCondition());
}

void TDeleteArchivesForm::loadList()
{
    // The order is chosen once per window and kept across searches.
    chooseListOrder(m_fields, &m_orderBy, QStringLiteral("ARCHIVE_ID"), 1, this);
    // The grid is disabled while the query is closed and reopened, then the saved layout is
    // applied to the new columns.
    DBGrid()->setEnabled(false);
    Query()->CloseQuery();
    Query()->setSql(ArchiveFields::listStatement(m_fields, m_condition, m_orderBy));
    Query()->OpenQuery();
    DBGrid()->setEnabled(true);
    DBGrid()->ApplyLayout();
}

void TDeleteArchivesForm::button_findClick()
{
    // A later cancel passes an empty condition, which lists every archive and makes the
    // confirmation ask about all of them.
    askCondition(QString());
    loadList();
}

void TDeleteArchivesForm::button_OkClick()
{
    // With nothing listed there is nothing to remove, and the form stays open.
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(QStringLiteral("没有要被删除的档案记录"));
        return;
    }
    // An empty condition selects every archive, so the question then names all archive data.
    const QString question = m_condition.isEmpty() ? QStringLiteral("是否要删除全部档案资料") + Advice
                                                   : QStringLiteral("是否要删除这些档案资料") + Advice;
    if (AskYesNo(question))
        accept();
}
