/*
 * Builds and drives the editor of one attachment kind. The constructor lays out the order, name
 * and note fields, bound to the form's data source with the columns of the kind's table. FormShow
 * starts adding or editing on its first showing only, and only when m_editRight is set. While the
 * query is editing, the name's button attaches a file through attachFile; while browsing, it hands
 * the row to AttachmentActions. button_saveClick refuses to save an editing row that has no title.
 */
#include "gui/archive/AttachmentEditForm.h"

#include "gui/archive/AttachmentActions.h"
#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/platform/DesktopServices.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/query/QnQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Each caption is right-aligned and tied to its field as buddy, and it gives its text to the field
// as accessible name.
QLabel* caption(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buddy->setAccessibleName(text);
    return l;
}

} // namespace

AttachmentEditForm::AttachmentEditForm(Attachments::Kind kind, QWidget* parent)
    : TQnBasePopEditShowForm(parent), m_kind(kind)
{
    const Attachments::Table& t = Attachments::table(kind);
    // The object name and title choose the picture or document wording from the table's picture
    // flag.
    setObjectName(t.picture ? QStringLiteral("EditArchivePictureForm") : QStringLiteral("EditArchivesFileForm"));
    setWindowTitle(t.picture ? QStringLiteral("档案图片保存窗口") : QStringLiteral("档案电子文档保存窗口"));
    button_Ok()->hide();
    Button_Print()->hide();

    m_order = new TQnDBEdit(Panel1());
    m_order->setObjectName(QStringLiteral("Edit_Order"));
    m_order->setDataSource(DS());
    m_order->setDataField(t.orderColumn);
    m_order->setEditType(etInteger);
    // 序号 accepts integers from 0 to Schema::IntegerMax.
    InputLimits::limitInteger(m_order, 0, Schema::IntegerMax);
    m_order->setFixedWidth(90);

    m_name = new TQnDBComboEdit(Panel1());
    m_name->setObjectName(QStringLiteral("Edit_Name"));
    m_name->setDataSource(DS());
    m_name->setDataField(t.titleColumn);
    // The name is chosen, never typed; its button works in every state (choose while editing, view while
    // browsing), so the data source leaves it alone.
    m_name->setDirectInput(false);
    m_name->setGlyphKind(gkEllipsis);
    m_name->setButtonHint(t.picture ? QStringLiteral("选择或浏览图片") : QStringLiteral("选择或浏览电子文档"));
    setQnTag(m_name, WindowTag::AlwaysEditable);
    connect(m_name, &TQnDBComboEdit::buttonClicked, this, [this] { nameButtonClick(); });

    m_note = new TQnDBEdit(Panel1());
    m_note->setObjectName(QStringLiteral("Edit_Note"));
    m_note->setDataSource(DS());
    m_note->setDataField(QStringLiteral("NOTE"));
    // The note limit is the column's schema width counted in GBK bytes; a width of zero or less
    // leaves the note unlimited.
    const int noteBytes = Schema::textWidth(t.table, QStringLiteral("NOTE"));
    if (noteBytes > 0)
        InputLimits::limitGbkBytes(m_note, noteBytes);

    auto* grid = new QGridLayout(Panel1());
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(caption(Panel1(), "Label1", QStringLiteral("序号"), m_order), 0, 0);
    grid->addWidget(m_order, 0, 1, Qt::AlignLeft);
    grid->addWidget(
        caption(Panel1(), "Label2", t.picture ? QStringLiteral("图片名称") : QStringLiteral("文件名称"), m_name), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(caption(Panel1(), "Label3", QStringLiteral("备注"), m_note), 2, 0);
    grid->addWidget(m_note, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    resize(760, 200);
}

void AttachmentEditForm::FormShow()
{
    TQnBasePopEditShowForm::FormShow();
    // The button is enabled again on every showing, while the start below runs once, guarded by
    // m_started.
    m_name->setButtonEnabled(true);
    if (m_started)
        return;
    m_started = true;
    // Without m_editRight the form stays browsing; with it, setStartAdding decides between adding
    // a row and editing the current one.
    if (m_editRight) {
        if (m_startAdding)
            Button_addClick();
        else
            button_editClick();
    }
    // Focus goes to the name only when the start actually put the query into editing.
    if (EditSet() && EditSet()->isEditing())
        m_name->setFocus(Qt::OtherFocusReason);
}

void AttachmentEditForm::refreshName()
{
    // Copies the title column into the combo so a newly attached title shows at once.
    if (EditSet())
        m_name->setText(EditSet()->text(Attachments::table(m_kind).titleColumn));
}

void AttachmentEditForm::nameButtonClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen())
        return;
    // The query's editing state decides the button's meaning, matching the hint 选择或浏览.
    if (q->isEditing())
        attachFile();
    else
        AttachmentActions::viewOrExport(m_kind, q, true, this);
}

bool AttachmentEditForm::attachFile()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    const Attachments::Table& t = Attachments::table(m_kind);
    const bool picture = t.picture;
    const QString oldTitle = q->text(t.titleColumn);
    // Replacing an existing attachment needs the user's consent; declining leaves the row
    // unchanged.
    if (!oldTitle.isEmpty()) {
        const QString question = picture ? QStringLiteral("以前保存的图片文件") + QLatin1Char('"') + oldTitle +
                                               QLatin1Char('"') + QStringLiteral("将被新选的图片文件替换，是否继续")
                                         : QStringLiteral("以前保存的电子文档") + QLatin1Char('"') + oldTitle +
                                               QLatin1Char('"') + QStringLiteral("将被新选的电子文档替换，是否继续");
        if (!AskYesNo(question))
            return false;
    }
    // The file is chosen before anything is written, so a cancelled dialog leaves no row behind.
    const QString chosen = DesktopServices::getOpenFileName(
        this, picture ? QStringLiteral("选择要保存的图片文件") : QStringLiteral("选择要保存的电子文档"), QString(),
        picture ? QStringLiteral("BMP JPG JPEG (*.BMP *.JPG *.JPEG *.bmp *.jpg *.jpeg)")
                : QStringLiteral("所有文件 (*)"));
    if (chosen.isEmpty())
        return false;
    const QFileInfo info(chosen);
    // A chosen path with no file name, or one naming a folder, is refused.
    if (info.fileName().isEmpty() || info.isDir()) {
        ShowWarning(picture ? QStringLiteral("必须选择要保存的图片文件") : QStringLiteral("必须选择要保存的电子文档"));
        return false;
    }
    // Pictures must also pass Attachments::isPictureName, so a file picked outside the dialog's
    // filter is still refused.
    if (picture && !Attachments::isPictureName(chosen)) {
        ShowWarning(QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式"));
        return false;
    }
    // The folder of stored copies must exist before any row is saved.
    if (!Attachments::ensureDataFileDir(nullptr)) {
        ShowWarning(QStringLiteral("文件夹 ") + QDir::toNativeSeparators(Attachments::dataFileDir()) +
                    QStringLiteral(" 建立过程发生错误"));
        return false;
    }
    // A row still being added is saved first (without the field checks): the stored copy is named after the
    // key of a row the table holds. When that save fails (it said why), nothing is attached.
    bool savedHere = false;
    if (q->state() == TQnQuery::Insert) {
        q->setSilent(true);
        const bool saved = q->SaveRecord();
        q->setSilent(false);
        if (!saved)
            return false;
        // After the save the row is reopened for editing so the title can still be written below;
        // a failed reopen leaves the saved row without a file.
        q->setNotEdit(true);
        if (!q->EditRecord())
            return false;
        savedHere = true;
    }
    // An empty stored path counts as a failed copy, and nothing is copied.
    const QString stored = Attachments::storedPath(q->text(t.keyColumn));
    const Attachments::CopyResult result =
        stored.isEmpty() ? Attachments::CopyResult::Failed
                         : AttachmentActions::copy(chosen, stored, QStringLiteral("正在保存....."), this);
    if (result != Attachments::CopyResult::Copied) {
        // A new row goes again; a replaced one keeps its old file and title.
        if (savedHere) {
            // Only the row saved in this call is deleted, without asking; a row that was in the
            // table before stays.
            q->setNoDeleteConfirm(true);
            q->DeleteRecord();
        }
        // Only Failed gets an error message; other unsuccessful results, such as a stopped copy,
        // end quietly.
        if (result == Attachments::CopyResult::Failed)
            ShowError(picture ? QStringLiteral("图片文件保存过程发生错误")
                              : QStringLiteral("电子文档保存过程发生错误"));
        return false;
    }
    // The title comes from the chosen file through titleFor and is written only after the copy
    // succeeded.
    q->setValue(t.titleColumn, Attachments::titleFor(chosen));
    refreshName();
    // The stored copy is the new file now: the row must be saved.
    button_cancel()->setEnabled(false);
    return true;
}

void AttachmentEditForm::button_saveClick()
{
    TQnQuery* q = EditSet();
    // Rows that are only browsed, or that already have a title, go straight to the base save.
    if (q && q->isEditing() && q->text(Attachments::table(m_kind).titleColumn).isEmpty()) {
        ShowWarning(Attachments::isPicture(m_kind) ? QStringLiteral("必须选择要保存的图片文件")
                                                   : QStringLiteral("必须选择要保存的电子文档"));
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    TQnBasePopEditShowForm::button_saveClick();
}
