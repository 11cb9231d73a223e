/*
 * A pop-up editor for the detail items of an archive. A FieldSheet builds the data-bound controls
 * into a grid on the first show and sends value-list and date requests back to this form. m_start
 * decides whether showing the form starts an add or an edit. Saving requires the number column and
 * decides whether a clashing number may be drawn again. Copying appends a new item filled from the
 * current one, except for its key, number and audit columns.
 */
#include "gui/archive/EditArchivesDetailForm.h"

#include "gui/archive/FieldSheet.h"
#include "gui/data/QnDataSource.h"
#include "gui/dialogs/DateForm.h"
#include "gui/dialogs/SelectEditForm.h"
#include "gui/dialogs/SetTitleNameForm.h"

#include "core/archive/DetailFields.h"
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

using DetailFields::NumberColumn;
using DetailFields::RecordKey;

TEditArchivesDetailForm::TEditArchivesDetailForm(QWidget* parent) : TQnBasePopEditShowForm(parent)
{
    setObjectName(QStringLiteral("EditArchivesDetailForm"));
    TSetTitleNameForm::followDetailName(this, QStringLiteral("%1录入编辑窗口"));
    Button_Print()->hide();
    button_Ok()->hide();

    auto* layout = new QVBoxLayout(Panel1());
    layout->setContentsMargins(6, 8, 6, 4);
    layout->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    layout->addLayout(grid);
    layout->addStretch(1);
    // The sheet is made here but builds its controls only in FormShow, from m_fields.
    m_sheet = new FieldSheet(Panel1(), grid, DS(), FieldSheet::detail(), FieldSheet::Mode::Edit);
    m_sheet->onValueList = [this](const QString& column, const QString& caption) {
        return openValueList(column, caption);
    };
    m_sheet->onDate = [this](const QString& column) { return pickDate(column); };

    m_copyButton = new QPushButton;
    m_copyButton->setObjectName(QStringLiteral("Button_Copy"));
    TSetTitleNameForm::followDetailName(m_copyButton, QStringLiteral("%1复制"));
    addBarButton(m_copyButton, 4);
    connect(m_copyButton, &QPushButton::clicked, this, [this] { Button_CopyClick(); });
    // The copy button's state is worked out again on every change of the data source's state.
    connect(DS(), &TQnDataSource::stateChange, this, [this] { refreshOwnButtons(); });
    setFixedWidth(990);
}

QLabel* TEditArchivesDetailForm::positionLabel(int position) const
{
    return m_sheet->label(position);
}

QWidget* TEditArchivesDetailForm::control(const QString& column) const
{
    return m_sheet->control(column);
}

int TEditArchivesDetailForm::span(const QString& column) const
{
    return m_sheet->span(column);
}

int TEditArchivesDetailForm::row(const QString& column) const
{
    return m_sheet->row(column);
}

void TEditArchivesDetailForm::FormShow()
{
    TQnBasePopEditShowForm::FormShow();
    // The window keeps its x and sits 50 pixels below the top of the screen's available area.
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + 50);
    // The sheet is built once. The number edit becomes the query's active control, and the window
    // then shrinks to fit the controls.
    if (!m_built) {
        m_built = true;
        m_sheet->build(m_fields);
        EditSet()->setActiveControl(QStringLiteral("Edit_") + NumberColumn);
        DS()->RefreshControls();
        adjustSize();
    }
    refreshOwnButtons();
    if (m_start == Start::Add)
        Button_addClick();
    else if (m_start == Start::Edit)
        button_editClick();
}

void TEditArchivesDetailForm::refreshOwnButtons()
{
    // Copying is allowed only while adding is allowed and no edit is in progress.
    const bool editing = EditSet() && EditSet()->isEditing();
    m_copyButton->setEnabled(Button_add()->isEnabled() && !editing);
}

void TEditArchivesDetailForm::focusNumber()
{
    if (QWidget* w = control(NumberColumn))
        w->setFocus();
}

void TEditArchivesDetailForm::Button_addClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing())
        return;
    // The base class may refuse the add, so the number field gets focus only if the query really
    // is in Insert.
    TQnBasePopEditShowForm::Button_addClick();
    if (q->state() != TQnQuery::Insert)
        return;
    focusNumber();
}

void TEditArchivesDetailForm::button_editClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEmpty() || q->isEditing())
        return;
    TQnBasePopEditShowForm::button_editClick();
    if (q->state() != TQnQuery::Edit)
        return;
    focusNumber();
}

void TEditArchivesDetailForm::button_saveClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return;
    Panel2()->setFocus(Qt::OtherFocusReason); // what is being typed reaches the record
    // An item must have a number. A blank or all-space number stops the save and puts focus back
    // on the number field.
    if (q->text(NumberColumn).trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("必须输入") + DetailFields::captionOf(m_fields, NumberColumn));
        focusNumber();
        return;
    }
    // A new item's automatic number that someone took meanwhile is drawn again; a typed or edited number
    // that clashes is refused.
    const bool adding = q->state() == TQnQuery::Insert;
    // When adding with automatic numbering, noRenumber is false, so a clashing number is drawn
    // again. When editing, or when numbers are typed in, noRenumber is true and a clash is
    // refused.
    for (TCheckData& c : q->checkData())
        if (c.checkedColumn == NumberColumn)
            c.noRenumber = !adding || !m_autoNumber;
    TQnBasePopEditShowForm::button_saveClick();
}

void TEditArchivesDetailForm::Button_CopyClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing() || q->isEmpty() || !Button_add()->isEnabled())
        return;
    // The current record is read before AppendRecord moves the query onto the new row.
    const QVariantMap source = q->record();
    RefreshLoginDate();
    if (!q->AppendRecord())
        return;
    m_added = true;
    // The copy is a new item of the same archive: its own key, number and audit stamps.
    static const QStringList fresh{RecordKey,
                                   NumberColumn,
                                   QStringLiteral("CREATE_NAME"),
                                   QStringLiteral("CREATE_DATE"),
                                   QStringLiteral("EDIT_NAME"),
                                   QStringLiteral("EDIT_DATE")};
    // Column names are compared in upper case, so the fresh-column list matches whatever case the
    // record uses.
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        if (!fresh.contains(it.key().toUpper()))
            q->setValue(it.key(), it.value());
    // Without automatic numbering the copy keeps the source's number. Since noRenumber is then
    // true, saving it unchanged is refused as a duplicate.
    if (!m_autoNumber)
        q->setValue(NumberColumn, source.value(NumberColumn));
    focusNumber();
}

// Returns false when nothing is being edited or the value list is closed without a choice.
// Otherwise it writes the chosen value into the column.
bool TEditArchivesDetailForm::openValueList(const QString& column, const QString& caption)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    QString value;
    if (!editValueList(column, caption, &value, this))
        return false;
    q->setValue(column, value);
    return true;
}

bool TEditArchivesDetailForm::pickDate(const QString& column)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    // The picker starts from the column's current text, with the login date as a fallback. Text
    // that does not parse to a valid date returns false, and a valid date is stored in ISO form.
    const QString picked = PickDate(q->text(column), AppContext::instance().LoginDate, this);
    const QDate d = Sql::parseDate(picked);
    if (!d.isValid())
        return false;
    q->setValue(column, Sql::isoDate(d));
    return true;
}
