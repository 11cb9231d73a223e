/*
 * Shows one archive record read-only, with the record's documents and pictures available through
 * the two buttons that remain visible. The constructor binds m_master to the master table,
 * relabels and hides buttons of the pop-edit base form, and places a FieldSheet in read-only mode
 * under a label for the type path. The first FormShow() opens the query for the record key set
 * beforehand, reads the field configuration and builds the sheet. The two buttons then open
 * attachment forms without edit rights, and only when the documents right is set.
 */
#include "gui/archive/ShowArchivesForm.h"

#include "gui/archive/FieldSheet.h"
#include "gui/archive/SelectArchiveMasterPictureForm.h"
#include "gui/archive/SelectArchivesMasterFileForm.h"
#include "gui/data/QnDataSource.h"

#include "core/archive/ArchiveFields.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TShowArchivesForm::TShowArchivesForm(QWidget* parent) : TQnBasePopEditShowForm(parent)
{
    setObjectName(QStringLiteral("ShowArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料显示窗口"));
    m_master = new TQnQuery(this);
    m_master->setObjectName(QStringLiteral("QyMaster"));
    m_master->setTableName(ArchiveFields::MasterTable);
    // The key column is the same one that FormShow() filters on.
    m_master->setKeyColumns({QStringLiteral("ARCHIVE_RECORD_ID")});
    setEditSet(m_master);

    Button_add()->setText(QStringLiteral("电子文档"));
    button_edit()->setText(QStringLiteral("图片资料"));
    // Only the relabelled add and edit buttons stay visible.
    for (QPushButton* b : {button_delete(), button_save(), button_cancel(), Button_Print(), button_Ok(),
                           button1_first(), button1_prior(), button1_next(), button1_last()})
        b->hide();
    // The sheet never adds or edits: no state of the record decides what its buttons do.
    using L = TQnDataSource;
    // With every link set to null, refreshButtons() alone decides which buttons are enabled.
    for (L::Link b : {L::Button_Add, L::Button_Find, L::Button_Edit, L::Button_Delete, L::Button_Save, L::Button_Cancel,
                      L::Button_Print, L::Button_First, L::Button_Prior, L::Button_Next, L::Button_Last})
        DS()->setButton(b, nullptr);

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    m_typePath = new QLabel(Panel1());
    m_typePath->setObjectName(QStringLiteral("Label24"));
    m_typePath->setAlignment(Qt::AlignCenter);
    m_typePath->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(m_typePath);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    layout->addLayout(grid);
    layout->addStretch(1);
    // The sheet builds its captions and controls into the grid, bound to DS(), in read-only mode.
    m_sheet = new FieldSheet(Panel1(), grid, DS(), FieldSheet::archive(), FieldSheet::Mode::ReadOnly);
    setFixedWidth(990);
}

void TShowArchivesForm::showArchive(const QString& recordKey, const QString& typeKey, bool documentsRight,
                                    QWidget* parent)
{
    TShowArchivesForm sheet(parent);
    // The sheet lives on the stack, so closing it must not delete it; it is freed when
    // showArchive() returns.
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.setRecordKey(recordKey);
    sheet.setTypeKey(typeKey);
    sheet.setDocumentsRight(documentsRight);
    sheet.exec();
}

QLabel* TShowArchivesForm::positionLabel(int position) const
{
    return m_sheet->label(position);
}

QWidget* TShowArchivesForm::control(const QString& column) const
{
    return m_sheet->control(column);
}

int TShowArchivesForm::span(const QString& column) const
{
    return m_sheet->span(column);
}

int TShowArchivesForm::row(const QString& column) const
{
    return m_sheet->row(column);
}

void TShowArchivesForm::FormShow()
{
    // After the base show handling runs, the window keeps its x position and is moved 50 pixels
    // below the top of the screen's available area.
    TQnBasePopEditShowForm::FormShow();
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + 50);
    // The query and sheet are built on the first show only, so the record key and type key must be
    // set before then.
    if (!m_built) {
        m_built = true;
        m_master->CloseQuery();
        m_master->setSql(QStringLiteral("SELECT  *  FROM  QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ") +
                         Sql::quote(m_recordKey));
        m_master->OpenQuery();
        // A failed read and an empty configuration both fall through to the three-field fallback
        // below.
        ArchiveFields::Fields fields = ArchiveFields::read().value_or(ArchiveFields::Fields());
        if (fields.isEmpty()) {
            // Normally the browser has written the configuration long before a query finds an archive.
            auto field = [](const char* name, const char* caption, int order) {
                ArchiveFields::Field f;
                f.name = QString::fromLatin1(name);
                f.caption = QString::fromUtf8(caption);
                f.type = QStringLiteral("String");
                f.findType = QStringLiteral("T");
                f.order = order;
                return f;
            };
            // The fallback fields are ordered 1, 2 and 21, and each is a plain text string.
            fields = {field("ARCHIVE_ID", "资料编号", 1), field("ARCHIVE_NAME", "资料名称", 2),
                      field("TEXT_NOTE", "备注", 21)};
        }
        m_sheet->build(fields);
        // The controls are refreshed after build() so that the new controls show the opened
        // record.
        DS()->RefreshControls();
        // An empty type key or "G001" leaves the type path blank.
        m_typePath->setText(m_typeKey.isEmpty() || m_typeKey == QLatin1String("G001") ? QString()
                                                                                      : TypePath(m_typeKey));
        // The window is resized to fit now that the sheet is filled.
        adjustSize();
    }
    refreshButtons();
}

void TShowArchivesForm::refreshButtons()
{
    // Both attachment buttons follow the documents right on every show.
    for (QPushButton* b : {Button_add(), button_edit()})
        b->setEnabled(m_documents);
}

// The sheet only shows: its documents and pictures are viewed, never added to.
void TShowArchivesForm::openAttachments(AttachmentListForm* form, QPushButton* button)
{
    // The button stays disabled while the form is open, so it cannot be pressed again, and is
    // enabled again after exec() returns.
    button->setEnabled(false);
    form->setOwner(m_master);
    form->setEditRight(false);
    form->raise();
    form->exec();
    button->setEnabled(true);
}

void TShowArchivesForm::Button_addClick()
{
    // When the button is disabled, a call to the slot from any source does nothing.
    if (!Button_add()->isEnabled())
        return;
    // No attachments are opened unless the master query is open and holds the record.
    if (!m_master->isOpen() || m_master->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料,不能有档案电子文档"));
        return;
    }
    TSelectArchivesMasterFileForm form(this);
    openAttachments(&form, Button_add());
}

void TShowArchivesForm::button_editClick()
{
    if (!button_edit()->isEnabled())
        return;
    if (!m_master->isOpen() || m_master->isEmpty()) {
        ShowWarning(QStringLiteral("没有档案资料,不能有档案图片资料"));
        return;
    }
    TSelectArchiveMasterPictureForm form(this);
    openAttachments(&form, button_edit());
}
