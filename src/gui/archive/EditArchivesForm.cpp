/*
 * Builds and drives the archive record editor. The constructor lays out a red type-path label
 * above a grid, and on first show a FieldSheet fills that grid with one control per configured
 * column, with its value-list and date callbacks routed to this form. Add, edit, copy and type
 * change each call setScope before the record is written. setScope narrows the number's uniqueness
 * checks and the automatic-number default to the numbering scope of a type, and sets the insert
 * defaults. Save requires a number and a name, and decides whether a clashing number may be
 * renumbered. Showing, navigating and type changes refresh the type path, and the data source's
 * state drives the Type and Copy buttons.
 */
#include "gui/archive/EditArchivesForm.h"

#include "gui/archive/FieldSheet.h"
#include "gui/archive/SelectArchivesTypeForm.h"
#include "gui/data/QnDataSource.h"
#include "gui/dialogs/DateForm.h"
#include "gui/dialogs/SelectEditForm.h"
#include "gui/widgets/QnColor.h"
#include "gui/widgets/WindowTag.h"

#include "core/archive/ArchiveNumbering.h"
#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Lookups.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Record key column: skipped when a row is copied, and its own uniqueness check never gets the
// scope tail.
const QString RecordKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString NumberColumn = QStringLiteral("ARCHIVE_ID");
const QString NameColumn = QStringLiteral("ARCHIVE_NAME");
const QString NoteColumn = QStringLiteral("TEXT_NOTE");
const QString TypeColumn = QStringLiteral("ARCHIVE_TYPE_ID");
const QString TypeNameColumn = QStringLiteral("ARCHIVE_TYPE_NAME");
// Marks the number check's remembered value as changed, so a change of type alone checks the number again.
const QString TypeChanged = QStringLiteral("\x01");

} // namespace

TEditArchivesForm::TEditArchivesForm(QWidget* parent) : TQnBasePopEditShowForm(parent)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    Button_Print()->hide();
    button_Ok()->hide();

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    m_typePath = new QLabel(Panel1());
    m_typePath->setObjectName(QStringLiteral("LabelType"));
    m_typePath->setAlignment(Qt::AlignCenter);
    m_typePath->setStyleSheet(QStringLiteral("color: red;"));
    setQnTag(m_typePath, WindowTag::Independent);
    layout->addWidget(m_typePath);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    layout->addLayout(grid);
    layout->addStretch(1);
    // The sheet is only set up here; its controls exist after buildForm runs on first show.
    m_sheet = new FieldSheet(Panel1(), grid, DS(), FieldSheet::archive(), FieldSheet::Mode::Edit);
    // The sheet calls these when a list or date button is used; each writes into the record only
    // while editing and returns true when it wrote a value.
    m_sheet->onValueList = [this](const QString& column, const QString& caption) {
        return openValueList(column, caption);
    };
    m_sheet->onDate = [this](const QString& column) { return pickDate(column); };

    m_typeButton = new QPushButton(QStringLiteral("档案类别选择"));
    m_typeButton->setObjectName(QStringLiteral("Button_Type"));
    m_copyButton = new QPushButton(QStringLiteral("档案资料复制"));
    m_copyButton->setObjectName(QStringLiteral("Button_Copy"));
    addBarButton(m_typeButton, 4);
    addBarButton(m_copyButton, 5);
    connect(m_typeButton, &QPushButton::clicked, this, [this] { Button_TypeClick(); });
    connect(m_copyButton, &QPushButton::clicked, this, [this] { Button_CopyClick(); });
    // Re-run on every state change so that Type is usable only while editing, and Copy only when
    // Add is enabled and no edit is open.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshOwnButtons(); });
    setFixedWidth(990);
}

QLabel* TEditArchivesForm::positionLabel(int position) const
{
    return m_sheet->label(position);
}

QWidget* TEditArchivesForm::control(const QString& column) const
{
    return m_sheet->control(column);
}

int TEditArchivesForm::span(const QString& column) const
{
    return m_sheet->span(column);
}

int TEditArchivesForm::row(const QString& column) const
{
    return m_sheet->row(column);
}

void TEditArchivesForm::setCurrentType(const QString& key, const QString& name)
{
    m_typeKey = key;
    m_typeName = name;
}

void TEditArchivesForm::FormShow()
{
    TQnBasePopEditShowForm::FormShow();
    // Keeps the horizontal position but puts the window 50 pixels below the top of the screen's
    // available area.
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + 50);
    // Controls are built once per form. The checks from setChecks reach the query only here, so a
    // later setChecks does not change them. RefreshControls then loads the current row into the
    // new controls.
    if (!m_built) {
        m_built = true;
        buildForm();
        EditSet()->SetCheckData(m_checks);
        DS()->RefreshControls();
    }
    updateTypePath();
    refreshOwnButtons();
    // Adding wins over editing. m_startEditing defaults to true, so without either setter the form
    // opens an edit of the current row.
    if (m_startAdding)
        Button_addClick();
    else if (m_startEditing)
        button_editClick();
}

void TEditArchivesForm::buildForm()
{
    m_sheet->build(m_fields);
    // Edit_ARCHIVE_ID is the object name FieldSheet gives the number control.
    EditSet()->setActiveControl(QStringLiteral("Edit_") + NumberColumn);
    adjustSize();
}

// The current row's type wins over m_typeKey; a closed or empty list falls back to m_typeKey. An
// empty key or G001 leaves the label blank.
void TEditArchivesForm::updateTypePath()
{
    QString key;
    if (EditSet() && EditSet()->isOpen() && !EditSet()->isEmpty())
        key = EditSet()->text(TypeColumn);
    if (key.isEmpty())
        key = m_typeKey;
    m_typePath->setText(key.isEmpty() || key == QLatin1String("G001") ? QString() : TypePath(key));
}

void TEditArchivesForm::refreshOwnButtons()
{
    const bool editing = EditSet() && EditSet()->isEditing();
    m_typeButton->setEnabled(editing);
    m_copyButton->setEnabled(Button_add()->isEnabled() && !editing);
}

void TEditArchivesForm::setScope(const QString& typeKey)
{
    TQnQuery* q = EditSet();
    if (!q)
        return;
    // Each numbering scope comes from the app's numbering scheme and the given type key.
    const ArchiveNumbering::Scope scope = ArchiveNumbering::scope(AppContext::instance().NumberingScheme, typeKey);
    QString own;
    // When editing, every check gets a clause that excludes the row whose record key equals the
    // key it had before the edit.
    if (q->state() == TQnQuery::Edit)
        // The archive being changed never clashes with itself.
        own = QStringLiteral(" AND NOT (") + RecordKey + QStringLiteral(" = ") +
              Sql::quote(q->oldValue(RecordKey).toString()) + QLatin1Char(')');
    // When the scope sets nothing, the check tails keep their old text.
    if (scope.set) {
        for (TCheckData& c : q->checkData())
            if (c.checkedColumn != RecordKey)
                c.tail = scope.uniquenessTail + own;
    }
    TInsertDataArray inserts;
    // New rows get a record key built from m_keyPrefix, and the creator's name and login date from
    // the app context.
    inserts << [this] {
        TInsertData key;
        key.fieldName = RecordKey;
        key.caption = QStringLiteral("记录编号");
        key.kind = QStringLiteral("T");
        key.prefix = m_keyPrefix;
        return key;
    }();
    const AppContext& ctx = AppContext::instance();
    inserts << TInsertData::assign(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), ctx.UserName)
            << TInsertData::assign(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), ctx.LoginDate);
    if (scope.set) // mode 3 sets nothing: the last scope stays
        m_numberCondition = scope.numberCondition;
    // The automatic default takes the first four characters of the query's year-month as its year,
    // and the last scope's number condition. The caption falls back to 档案编号 when the configuration
    // has none.
    if (m_autoNumber) {
        QString caption = ArchiveFields::captionOf(m_fields, NumberColumn);
        if (caption.isEmpty())
            caption = QStringLiteral("档案编号");
        inserts << ArchiveNumbering::archiveIdDefault(caption, q->yearMonth().left(4), m_numberCondition);
    }
    q->SetInsertData(inserts);
}

bool TEditArchivesForm::chooseType()
{
    // Created on first need and parented to this form. Because m_picker is a QPointer, a picker
    // from setTypePicker that has since been destroyed is replaced by a new one.
    if (!m_picker)
        m_picker = new TSelectArchivesTypeForm(this);
    return m_picker->choose();
}

// Only with automatic numbers: when the drawn number counts as exhausted, the new row is cancelled
// and a warning shown. A true result tells the caller to stop.
bool TEditArchivesForm::numberUsedUp()
{
    if (!m_autoNumber || !ArchiveNumbering::exhausted(EditSet()->text(NumberColumn)))
        return false;
    EditSet()->CancelRecord();
    QString caption = ArchiveFields::captionOf(m_fields, NumberColumn);
    if (caption.isEmpty())
        caption = QStringLiteral("档案编号");
    ShowWarning(QStringLiteral("本年度的") + caption + QStringLiteral("已经用完,不能再自动编号"));
    return true;
}

void TEditArchivesForm::Button_addClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing())
        return;
    // A type must be known before setScope, because the scope and the defaults depend on it. A
    // cancelled choice warns and adds nothing.
    if (m_typeKey.isEmpty() || m_typeKey == QLatin1String("G001")) {
        if (!chooseType()) {
            ShowWarning(QStringLiteral("必须选择一个档案类别"));
            return;
        }
        m_typeKey = m_picker->selectedKey();
        m_typeName = m_picker->selectedName();
        updateTypePath();
    }
    // The scope is set before the base add, so the insert defaults and the number condition apply
    // to the row it inserts.
    setScope(m_typeKey);
    TQnBasePopEditShowForm::Button_addClick();
    // If the base add did not reach Insert, nothing is written; otherwise the type columns are
    // filled on the new row.
    if (q->state() != TQnQuery::Insert)
        return;
    q->setValue(TypeColumn, m_typeKey);
    q->setValue(TypeNameColumn, m_typeName);
    if (numberUsedUp())
        return;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

void TEditArchivesForm::button_editClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEmpty() || q->isEditing())
        return;
    TQnBasePopEditShowForm::button_editClick();
    if (q->state() != TQnQuery::Edit)
        return;
    // The scope follows the row's own type, not m_typeKey.
    setScope(q->text(TypeColumn));
    // An edited archive keeps the number its user typed: a clash is refused, not renumbered.
    for (TCheckData& c : q->checkData())
        if (c.checkedColumn == NumberColumn)
            c.noRenumber = true;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

void TEditArchivesForm::button_saveClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return;
    Panel2()->setFocus(Qt::OtherFocusReason); // what is being typed reaches the record
    auto required = [&](const QString& column) {
        if (!q->text(column).trimmed().isEmpty())
            return true;
        QString caption = ArchiveFields::captionOf(m_fields, column);
        if (caption.isEmpty())
            caption = column == NumberColumn ? QStringLiteral("档案编号") : QStringLiteral("档案名称");
        ShowWarning(QStringLiteral("必须输入") + caption);
        if (QWidget* w = control(column); w && w->isVisible() && w->isEnabled())
            w->setFocus();
        return false;
    };
    // The number is checked first; the first empty field warns, takes focus when visible and
    // enabled, and stops the save.
    if (!required(NumberColumn) || !required(NameColumn))
        return;
    const bool adding = q->state() == TQnQuery::Insert;
    // Renumbering on a clash is allowed only for a new row with automatic numbers; a typed number
    // or an edit is refused instead.
    for (TCheckData& c : q->checkData())
        if (c.checkedColumn == NumberColumn)
            c.noRenumber = !adding || !m_autoNumber;
    TQnBasePopEditShowForm::button_saveClick();
}

void TEditArchivesForm::Button_TypeClick()
{
    TQnQuery* q = EditSet();
    // Only while editing, and only when a type was actually chosen; the new type is written to the
    // row and its scope applied.
    if (!q || !q->isEditing() || !chooseType())
        return;
    m_typeKey = m_picker->selectedKey();
    m_typeName = m_picker->selectedName();
    q->setValue(TypeColumn, m_typeKey);
    q->setValue(TypeNameColumn, m_typeName);
    setScope(m_typeKey);
    // During an edit the number's remembered old value is replaced, so the check sees the number
    // as changed.
    if (q->state() == TQnQuery::Edit)
        for (TCheckData& c : q->checkData())
            for (TCheckFieldsData& cf : c.conditions)
                if (cf.queryColumn == NumberColumn)
                    cf.oldValue = TypeChanged;
    updateTypePath();
}

void TEditArchivesForm::Button_CopyClick()
{
    TQnQuery* q = EditSet();
    // Copying needs a current row and an enabled Add, and no open edit.
    if (!q || !q->isOpen() || q->isEditing() || q->isEmpty() || !Button_add()->isEnabled())
        return;
    // The source row is read before AppendRecord moves the query to the new row.
    const QVariantMap source = q->record();
    const QString sourceType = source.value(TypeColumn).toString();
    // The copy is numbered within its own type's scope: it lands in that type.
    setScope(sourceType);
    RefreshLoginDate();
    if (!q->AppendRecord())
        return;
    m_added = true;
    static const QStringList fresh{RecordKey,
                                   NumberColumn,
                                   QStringLiteral("CREATE_NAME"),
                                   QStringLiteral("CREATE_DATE"),
                                   QStringLiteral("EDIT_NAME"),
                                   QStringLiteral("EDIT_DATE")};
    // Column names are compared in upper case, so the key, number and creator/editor columns stay
    // fresh whatever case the record map uses.
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        const QString column = it.key().toUpper();
        if (fresh.contains(column))
            continue;
        q->setValue(it.key(), it.value());
    }
    // With typed numbers the copy starts with the source's number; with automatic numbers the
    // drawn default stays.
    if (!m_autoNumber)
        q->setValue(NumberColumn, source.value(NumberColumn));
    m_typeKey = sourceType;
    m_typeName = source.value(TypeNameColumn).toString();
    if (numberUsedUp())
        return;
    updateTypePath();
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

bool TEditArchivesForm::openValueList(const QString& column, const QString& caption)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    QString value;
    // A cancelled list returns false and writes nothing. The sheet turns the result into the
    // control's keep flag.
    if (!editValueList(column, caption, &value, this))
        return false;
    q->setValue(column, value);
    return true;
}

bool TEditArchivesForm::pickDate(const QString& column)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    // The picker opens on the column's current text, with the login date as its fallback; the
    // value is stored as ISO text, and a cancel or unparsable pick writes nothing.
    const QString picked = PickDate(q->text(column), AppContext::instance().LoginDate, this);
    const QDate d = Sql::parseDate(picked);
    if (!d.isValid())
        return false;
    q->setValue(column, Sql::isoDate(d));
    return true;
}

// Each navigation step refreshes the path, since the new row may have a different type.
void TEditArchivesForm::button1_firstClick()
{
    TQnBasePopEditShowForm::button1_firstClick();
    updateTypePath();
}

void TEditArchivesForm::button1_priorClick()
{
    TQnBasePopEditShowForm::button1_priorClick();
    updateTypePath();
}

void TEditArchivesForm::button1_nextClick()
{
    TQnBasePopEditShowForm::button1_nextClick();
    updateTypePath();
}

void TEditArchivesForm::button1_lastClick()
{
    TQnBasePopEditShowForm::button1_lastClick();
    updateTypePath();
}
