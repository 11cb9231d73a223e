/*
 * Lists the documents or pictures that belong to the current row of an owner data set, and lets
 * the user add, edit, view, delete them and step the owner. The constructor sets the list up from
 * Attachments::table(kind): its columns, a duplicate-key check, the grid layout and, for pictures,
 * a thumbnail cache and delegate. FormShow loads the list once, and loadList reads it again each
 * time moveOwner steps the owner, rebuilding the owner filter and the insert and edit stamps.
 * Deleting happens in two steps: the before-delete hook remembers the row's key, and the
 * recordDeleted handler removes the stored copy afterwards. Closing is refused while the list is
 * editing, and done saves the grid layout.
 */
#include "gui/archive/AttachmentListForm.h"

#include "gui/archive/AttachmentActions.h"
#include "gui/archive/EditArchivePictureForm.h"
#include "gui/archive/EditArchivesFileForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/data/QnNDBGrid.h"

#include "core/archive/Thumbnails.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/FunLib.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <memory>
#include <utility>

namespace {

// Each thumbnail is made at this size. Rows are this height plus 8 pixels, so a 48-pixel picture
// gets 4 pixels above and below it.
const QSize ThumbnailSize(64, 48);

// Makes one of the four owner-navigation buttons. Auto-default is off so the button never becomes
// the dialog's default button when it takes focus.
QPushButton* navButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(60);
    return b;
}

// Draws the picture of the row small at the left of the name cell; the text follows it. A picture not made
// yet leaves a grey frame until the cache has it.
class ThumbnailDelegate : public QnGridDelegate
{
public:
    // Keeps the grid, a cache it does not own, and its own copy of the table description, so it
    // can read the title and key columns of any row.
    ThumbnailDelegate(TQnNDBGrid* grid, ThumbnailCache* cache, const Attachments::Table& t)
        : QnGridDelegate(grid), m_grid(grid), m_cache(cache), m_table(t)
    {
    }

    // Reserves the thumbnail width plus 8 pixels at the left of the cell, which is 72 pixels for a
    // 64-pixel thumbnail. It fills the whole cell's background and selection with no text or icon,
    // then lets the base delegate draw the text in the narrowed rect, then draws the picture in a
    // box 4 pixels from the left, centred vertically. For a 56-pixel row and 48-pixel box, the box
    // starts 4 pixels down.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int room = m_cache->size().width() + 8;
        QStyleOptionViewItem text(option);
        text.rect.setLeft(option.rect.left() + room);
        // The background (and selection) of the whole cell first, then the text beside the picture.
        QStyleOptionViewItem back(option);
        initStyleOption(&back, index);
        back.text.clear();
        back.icon = QIcon();
        m_grid->style()->drawControl(QStyle::CE_ItemViewItem, &back, painter, m_grid);
        QnGridDelegate::paint(painter, text, index);

        // Without a query there is no row data to find a picture from, so only the text is drawn.
        TQnQuery* q = m_grid->query();
        if (!q)
            return;
        const QRect box(option.rect.left() + 4,
                        option.rect.top() + (option.rect.height() - m_cache->size().height()) / 2,
                        m_cache->size().width(), m_cache->size().height());
        // A row with an empty title gets no path, so it only ever shows the grey frame. The same
        // rule stops the delete hook from removing a stored copy.
        const QString title = q->valueAt(index.row(), m_table.titleColumn).toString();
        const QString path = title.isEmpty()
                                 ? QString()
                                 : Attachments::storedPath(q->valueAt(index.row(), m_table.keyColumn).toString());
        // A null image means the cache has no thumbnail yet. The frame is drawn instead, and the
        // ready signal connected in the constructor repaints the viewport later.
        const QImage image = path.isEmpty() ? QImage() : m_cache->thumbnail(path);
        // Saves and restores the painter so the grey pen does not carry over into other cells.
        painter->save();
        if (!image.isNull()) {
            // Centres an image smaller than the box. A 64×30 image in a 64×48 box sits (48−30)/2 =
            // 9 pixels below the box top.
            const QRect at(
                QPoint(box.left() + (box.width() - image.width()) / 2, box.top() + (box.height() - image.height()) / 2),
                image.size());
            painter->drawImage(at, image);
        } else {
            painter->setPen(QColor(190, 190, 190));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TQnNDBGrid* m_grid;
    ThumbnailCache* m_cache;
    Attachments::Table m_table;
};

// Looks up the display name set for a column, in the detail field table or the master field table,
// and trims it. The column name goes through Sql::quote before it is put into the WHERE clause.
QString configuredCaption(bool detail, const QString& column)
{
    return LookupText(
               QStringLiteral("SELECT FIELD_DISPLAY_NAME FROM ") +
               (detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE")) +
               QStringLiteral(" WHERE FIELD_NAME = ") + Sql::quote(column))
        .trimmed();
}

// Builds a list column. Date columns get find kind "D" and every other kind gets "T".
TFieldsData field(const QString& name, const QString& caption, FieldKind kind = FieldKind::Text, bool required = false)
{
    TFieldsData f(name, caption, kind);
    f.required = required;
    f.findKind = kind == FieldKind::Date ? QStringLiteral("D") : QStringLiteral("T");
    return f;
}

// Builds a text column captioned with its own name and given display width -2. It is used for the
// key and owner columns, which each row needs but which get no caption of their own.
TFieldsData hidden(const QString& name)
{
    TFieldsData f(name, name, FieldKind::Text, false);
    f.displayWidth = -2;
    return f;
}

} // namespace

AttachmentListForm::AttachmentListForm(Attachments::Kind kind, QWidget* parent) : TQnAppPopForm(parent), m_kind(kind)
{
    const Attachments::Table& t = Attachments::table(kind);
    const bool picture = t.picture;
    const QString detailName = AppContext::instance().DetailName;
    // The object name and title depend on the kind. The detail kinds start the title with the
    // configured DetailName.
    switch (kind) {
    case Attachments::Kind::ArchiveFile:
        setObjectName(QStringLiteral("SelectArchivesMasterFileForm"));
        setWindowTitle(QStringLiteral("档案电子文档保存浏览窗口"));
        break;
    case Attachments::Kind::ArchivePicture:
        setObjectName(QStringLiteral("SelectArchiveMasterPictureForm"));
        setWindowTitle(QStringLiteral("档案图片保存浏览窗口"));
        break;
    case Attachments::Kind::DetailFile:
        setObjectName(QStringLiteral("SelectArchivesDetailFileForm"));
        setWindowTitle(detailName + QStringLiteral("电子文档保存浏览窗口"));
        break;
    case Attachments::Kind::DetailPicture:
        setObjectName(QStringLiteral("SelectArchiveDetailPictureForm"));
        setWindowTitle(detailName + QStringLiteral("图片保存浏览窗口"));
        break;
    }

    auto* top = new QHBoxLayout(Panel3());
    top->setContentsMargins(2, 2, 2, 2);
    // Plain text keeps owner values from being read as rich text. The Ignored horizontal policy
    // stops a long owner name from widening the window.
    m_ownerLabel = new QLabel(Panel3());
    m_ownerLabel->setObjectName(QStringLiteral("Label1"));
    m_ownerLabel->setTextFormat(Qt::PlainText);
    m_ownerLabel->setFrameShape(QFrame::StyledPanel);
    m_ownerLabel->setFrameShadow(QFrame::Sunken);
    m_ownerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_ownerLabel);

    button_find()->setText(picture ? QStringLiteral("浏览图片") : QStringLiteral("浏览电子文档"));
    button_find()->setAccessibleName(button_find()->text());
    // Adding and editing happen in a separate editor, so this form's save, cancel, print and OK
    // buttons are not shown.
    for (QPushButton* b : {button_save(), button_cancel(), Button_Print(), button_Ok()})
        b->hide();
    m_first = navButton(Panel2(), "button1_first", "首条");
    m_prior = navButton(Panel2(), "button1_prior", "前条");
    m_next = navButton(Panel2(), "button1_next", "下条");
    m_last = navButton(Panel2(), "button1_last", "末条");
    m_buttonOrder = {m_first,         m_prior,         m_next,        m_last,         button_add(),
                     button_edit(),   button_delete(), button_find(), button_close(), button_save(),
                     button_cancel(), Button_Print(),  button_Ok()};
    connect(m_first, &QPushButton::clicked, this, [this] { button1_firstClick(); });
    connect(m_prior, &QPushButton::clicked, this, [this] { button1_priorClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { button1_nextClick(); });
    connect(m_last, &QPushButton::clicked, this, [this] { button1_lastClick(); });
    using L = TQnDataSource;
    // Hands the four navigation buttons to the data source under its first, prior, next and last
    // roles.
    DS()->setButton(L::Button_First, m_first);
    DS()->setButton(L::Button_Prior, m_prior);
    DS()->setButton(L::Button_Next, m_next);
    DS()->setButton(L::Button_Last, m_last);
    // A double click views or exports, as the find button does.
    connect(DBGrid(), &TQnNDBGrid::rowDoubleClicked, this, [this] {
        // The double click only acts while find is enabled, so it cannot get past a disabled find
        // button.
        if (button_find()->isEnabled())
            button_findClick();
    });

    // The columns of the list.
    const QString title = picture ? QStringLiteral("图片名称") : QStringLiteral("文件名称");
    TFieldsDataArray fields;
    // The order column is visible for pictures, where it is required, and for archive files. For
    // detail files it is added as a hidden column further down, so every kind has it in its field
    // list.
    if (picture || kind == Attachments::Kind::ArchiveFile)
        fields << field(t.orderColumn, QStringLiteral("序号"), FieldKind::Number, picture);
    TFieldsData titleField = field(t.titleColumn, title, FieldKind::Text, true);
    // Wide enough for the name beside the small picture.
    titleField.displayWidth = picture ? 36 : 30;
    fields << titleField << field(QStringLiteral("NOTE"), QStringLiteral("备注"))
           << field(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"))
           << field(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), FieldKind::Date)
           << field(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"))
           << field(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), FieldKind::Date) << hidden(t.keyColumn)
           << hidden(t.ownerColumn);
    if (!picture && kind != Attachments::Kind::ArchiveFile)
        fields << hidden(t.orderColumn);
    Query()->setTableName(t.table);
    Query()->setKeyColumns({t.keyColumn});
    Query()->SetFieldsData(fields);
    // Before a row is saved, the key column is checked against the table. A key that already
    // exists is refused with the given message.
    TCheckData unique;
    unique.conditions = {TCheckFieldsData::same(t.keyColumn)};
    unique.checkedColumn = t.keyColumn;
    unique.head = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(t.keyColumn, t.table);
    unique.message = QStringLiteral("纪录编号重复");
    Query()->SetCheckData({unique});

    // The row goes first (in its transaction); its stored copy only once that is done.
    Query()->setBeforeDelete([this] {
        const Attachments::Table& tt = Attachments::table(m_kind);
        // Only rows with a title have a stored copy, so other rows leave the pending key empty.
        // Returning true lets the delete go ahead.
        m_pendingKey = Query()->text(tt.titleColumn).isEmpty() ? QString() : Query()->text(tt.keyColumn);
        return true;
    });
    connect(Query(), &TQnQuery::recordDeleted, this, [this] {
        // Taking the key with exchange clears it, so each stored copy is removed at most once,
        // even if another delete fires later.
        const QString key = std::exchange(m_pendingKey, QString());
        // The row is already gone by this point, so a failed removal is only reported, with the
        // path in native form.
        if (!key.isEmpty() && !Attachments::removeStored(key))
            ShowWarning(QStringLiteral("文件 ") + QDir::toNativeSeparators(Attachments::storedPath(key)) +
                        QStringLiteral(" 未能删除，请检查DataFile文件夹"));
    });

    const AppContext& ctx = AppContext::instance();
    // The layout is kept per form name, per user and in a table chosen by kind. Both picture kinds
    // share one table.
    DBGrid()->setLayoutFormName(picture ? QStringLiteral("SelectArchivePictureForm")
                                        : QStringLiteral("SelectArchivesFileForm"));
    DBGrid()->setLayoutUserId(ctx.UserId);
    switch (kind) {
    case Attachments::Kind::ArchiveFile:
        DBGrid()->setLayoutTable(QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE"));
        break;
    case Attachments::Kind::DetailFile:
        DBGrid()->setLayoutTable(QStringLiteral("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE"));
        break;
    default:
        DBGrid()->setLayoutTable(QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE"));
        break;
    }

    if (picture) {
        m_thumbnails = new ThumbnailCache(ThumbnailSize, this);
        // The table description is copied into the lambda by value, so the delegate made later
        // gets its own copy.
        const Attachments::Table copy = t;
        // The delegate is installed when the query opens, once the grid has its columns. loadList
        // reopens the query on every owner move, and the existing-delegate check stops a second
        // delegate being stacked on the column each time.
        connect(Query(), &TQnQuery::opened, this, [this, copy] {
            const int column = DBGrid()->columnOf(copy.titleColumn);
            if (column >= 0 && !DBGrid()->itemDelegateForColumn(column))
                DBGrid()->setItemDelegateForColumn(column, new ThumbnailDelegate(DBGrid(), m_thumbnails, copy));
        });
        // When a thumbnail has been made, the whole viewport repaints so the grey frames give way
        // to the pictures.
        connect(m_thumbnails, &ThumbnailCache::ready, DBGrid()->viewport(), qOverload<>(&QWidget::update));
        // Rows become 48 + 8 = 56 pixels high, both by default and at minimum, so the picture box
        // always fits.
        DBGrid()->verticalHeader()->setDefaultSectionSize(ThumbnailSize.height() + 8);
        DBGrid()->verticalHeader()->setMinimumSectionSize(ThumbnailSize.height() + 8);
    }
    resize(picture ? 720 : 680, 460);
}

AttachmentListForm::~AttachmentListForm() = default;

// m_owner is a QPointer, so if the owner data set is destroyed it reads as null and every owner
// check treats it as having no owner.
void AttachmentListForm::setOwner(TQnQuery* owner)
{
    m_owner = owner;
}

// The list is loaded only on the first show. Later shows keep the current list and position.
void AttachmentListForm::FormShow()
{
    TQnAppPopForm::FormShow();
    if (m_loaded)
        return;
    m_loaded = true;
    loadList();
    DBGrid()->setFocus(Qt::OtherFocusReason);
}

void AttachmentListForm::loadList()
{
    const Attachments::Table& t = Attachments::table(m_kind);
    // With no owner, a closed owner or an empty owner, the key is empty. The filter then becomes
    // the owner column equal to a quoted empty string.
    const QString key = m_owner && m_owner->isOpen() && !m_owner->isEmpty() ? m_owner->text(t.ownerColumn) : QString();
    const AppContext& ctx = AppContext::instance();
    const QString ofOwner = t.ownerColumn + QStringLiteral(" = ") + Sql::quote(key);
    // New rows get the creator and login date, a key built with the table's prefix, an order
    // number worked out within this owner's rows (the condition), and the owner column copied from
    // the owner data set.
    TInsertData recordKey;
    recordKey.fieldName = t.keyColumn;
    recordKey.caption = QStringLiteral("纪录编号");
    recordKey.kind = QStringLiteral("T");
    recordKey.prefix = t.prefix;
    TInsertData order;
    order.fieldName = t.orderColumn;
    order.caption = QStringLiteral("序号");
    order.kind = QStringLiteral("C");
    order.condition = ofOwner;
    TInsertData ownerKey;
    ownerKey.fieldName = t.ownerColumn;
    ownerKey.caption = t.ownerColumn;
    ownerKey.kind = QStringLiteral("B");
    ownerKey.source = m_owner;
    ownerKey.value = t.ownerColumn;
    // The insert data is set again on every load, because the order condition names the current
    // owner key.
    Query()->SetInsertData(
        {TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName),
         TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate), recordKey,
         order, ownerKey});
    Query()->SetEditData({TEditData{QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), ctx.UserName},
                          TEditData{QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), ctx.LoginDate}});
    // The query is closed before its SQL changes and then reopened, with the rows sorted by the
    // order column.
    Query()->CloseQuery();
    Query()->setSql(QStringLiteral("SELECT * FROM ") + t.table + QStringLiteral(" WHERE ") + ofOwner +
                    QStringLiteral("  ORDER BY ") + t.orderColumn);
    Query()->OpenQuery();
    // The label is refreshed after every load, so it names the owner whose attachments are listed.
    updateOwnerLabel();
}

// Builds the label as "<id caption>: <id>", then adds "  <name caption>: <name>" only when a name
// caption is configured. For example, "Caption: A01  Name: Ledger".
void AttachmentListForm::updateOwnerLabel()
{
    const bool detail = Attachments::isDetail(m_kind);
    const QString idColumn = detail ? QStringLiteral("DETAIL_ARCHIVE_ID") : QStringLiteral("ARCHIVE_ID");
    const QString nameColumn = detail ? QStringLiteral("DETAIL_ARCHIVE_NAME") : QStringLiteral("ARCHIVE_NAME");
    auto valueOf = [this](const QString& column) {
        // A column the owner data set does not have gives an empty value instead of an error.
        return m_owner && m_owner->isOpen() && m_owner->hasColumn(column) ? m_owner->text(column) : QString();
    };
    QString text = configuredCaption(detail, idColumn) + QStringLiteral(": ") + valueOf(idColumn);
    const QString nameCaption = configuredCaption(detail, nameColumn);
    if (!nameCaption.isEmpty())
        text += QStringLiteral("  ") + nameCaption + QStringLiteral(": ") + valueOf(nameColumn);
    m_ownerLabel->setText(text);
}

// Chooses the picture editor or the file editor by kind and shows it modally on this list's query.
// Delete-on-close is turned off so the unique_ptr alone frees the editor when this method returns.
void AttachmentListForm::openEditor(bool adding)
{
    if (!Query()->isOpen())
        return;
    std::unique_ptr<AttachmentEditForm> editor;
    if (Attachments::isPicture(m_kind))
        editor = std::make_unique<TEditArchivePictureForm>(this, m_kind);
    else
        editor = std::make_unique<TEditArchivesFileForm>(this, m_kind);
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->setEditSet(Query());
    editor->setEditRight(m_editRight);
    editor->setStartAdding(adding);
    editor->exec();
    DBGrid()->setFocus(Qt::OtherFocusReason);
}

void AttachmentListForm::button_addClick()
{
    // New rows take their owner column from the owner's current row, so adding needs an open owner
    // with rows.
    if (!m_owner || !m_owner->isOpen() || m_owner->isEmpty())
        return;
    openEditor(true);
}

void AttachmentListForm::button_editClick()
{
    if (!Query()->isOpen() || Query()->isEmpty()) {
        ShowWarning(Attachments::isPicture(m_kind) ? QStringLiteral("没有图片资料") : QStringLiteral("没有档案资料"));
        return;
    }
    openEditor(false);
}

void AttachmentListForm::button_findClick()
{
    // Views or exports the current attachment of the list's query.
    AttachmentActions::viewOrExport(m_kind, Query(), false, this);
}

// how is 0 for first, 1 for prior, 2 for next and any other value for last. The move is refused
// while the list is editing or when there is no owner row. It returns true only when the owner
// moved and the list was loaded again.
bool AttachmentListForm::moveOwner(int how)
{
    if (!m_owner || !m_owner->isOpen() || m_owner->isEmpty() || Query()->isEditing())
        return false;
    switch (how) {
    case 0:
        m_owner->First();
        break;
    case 1:
        m_owner->prior();
        break;
    case 2:
        m_owner->next();
        break;
    default:
        m_owner->Last();
        break;
    }
    loadList();
    return true;
}

void AttachmentListForm::button1_firstClick()
{
    moveOwner(0);
}

void AttachmentListForm::button1_priorClick()
{
    // The position is read before the move. Stepping back from the first row still reloads the
    // list, then warns that the first record was already reached.
    const bool atFirst = m_owner && m_owner->isFirst();
    if (moveOwner(1) && atFirst)
        ShowWarning(QStringLiteral("已到第一个纪录"));
}

void AttachmentListForm::button1_nextClick()
{
    // Same as prior, but reads whether the owner is on its last row before the move.
    const bool atLast = m_owner && m_owner->isLast();
    if (moveOwner(2) && atLast)
        ShowWarning(QStringLiteral("已到最后一个纪录"));
}

void AttachmentListForm::button1_lastClick()
{
    moveOwner(3);
}

void AttachmentListForm::closeEvent(QCloseEvent* event)
{
    // Closing in the middle of an edit would drop the unsaved row, so the close is ignored until
    // the user saves or cancels.
    if (Query()->isEditing()) {
        ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        event->ignore();
        return;
    }
    TQnAppPopForm::closeEvent(event);
}

void AttachmentListForm::done(int result)
{
    // The grid layout is saved on every close of the dialog, whether it was accepted or rejected.
    DBGrid()->SaveLayout();
    TQnAppPopForm::done(result);
}
