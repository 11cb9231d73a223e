/*
 * Edits one lending row in a fixed grid of data-aware controls bound to the form's data source:
 * number, lending date, borrower, return limit, note and return date. Text lengths are limited to
 * the byte widths of the lending table's columns. Date fields and the borrower field open pickers
 * from their button, or when selected (a date field only while it is empty). FormShow prepares the
 * number field once, then starts an add or an edit as set by setStart. Add links the new lending
 * to the archive key. Save checks the required fields and the date order before the base save.
 */
#include "gui/archive/EditArchivesLendForm.h"

#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/dialogs/DateForm.h"
#include "gui/dialogs/SelectEditForm.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/WindowTag.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "core/db/Schema.h"
#include "core/db/Sql.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString LendTable = QStringLiteral("QN_ARCHIVE_LEND_TABLE");

// Makes a right-aligned caption that is the control's buddy. It names the label Label_<column> and
// the control Edit_<column>, and gives the control the caption as its accessible name.
QLabel* captionFor(QWidget* panel, QWidget* control, const QString& column, const QString& caption)
{
    auto* label = new QLabel(caption, panel);
    label->setObjectName(QStringLiteral("Label_") + column);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(control);
    control->setObjectName(QStringLiteral("Edit_") + column);
    control->setAccessibleName(caption);
    return label;
}

} // namespace

TEditArchivesLendForm::TEditArchivesLendForm(QWidget* parent) : TQnBasePopEditShowForm(parent)
{
    setObjectName(QStringLiteral("EditArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    Button_Print()->hide();
    button_Ok()->hide();
    // The record navigation buttons are hidden, so the editor stays on the lending it was opened
    // on.
    for (QPushButton* b : {button1_first(), button1_prior(), button1_next(), button1_last()})
        b->hide();

    auto* outer = new QVBoxLayout(Panel1());
    outer->setContentsMargins(10, 10, 10, 6);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    outer->addLayout(grid);
    outer->addStretch(1);

    m_lendId = new TQnDBEdit(Panel1());
    m_lendId->setDataSource(DS());
    m_lendId->setDataField(QStringLiteral("LEND_ID"));
    // Input is capped at the column's byte width as read from the schema, measured in GBK bytes.
    InputLimits::limitGbkBytes(m_lendId, Schema::textWidth(LendTable, QStringLiteral("LEND_ID")));
    m_lendDate = dateControl(QStringLiteral("LEND_DATE"));
    m_lendName = new TQnDBComboEdit(Panel1());
    m_lendName->setGlyphKind(gkEllipsis);
    m_lendName->setDataSource(DS());
    m_lendName->setDataField(QStringLiteral("LEND_NAME"));
    InputLimits::limitGbkBytes(m_lendName, Schema::textWidth(LendTable, QStringLiteral("LEND_NAME")));
    connect(m_lendName, &TQnDBComboEdit::buttonClicked, this, [this] { pickBorrower(); });
    // Only while editing: keep becomes false when a borrower was written and true when the list
    // was cancelled. Outside an edit the flag is left as it is.
    m_lendName->setOnSelect([this](bool& keep) {
        if (EditSet() && EditSet()->isEditing())
            keep = !pickBorrower();
    });
    m_limitDate = dateControl(QStringLiteral("RETURN_LIMIT_DATE"));
    m_note = new TQnDBEdit(Panel1());
    m_note->setDataSource(DS());
    m_note->setDataField(QStringLiteral("NOTE"));
    InputLimits::limitGbkBytes(m_note, Schema::textWidth(LendTable, QStringLiteral("NOTE")));
    m_returnDate = dateControl(QStringLiteral("RETURN_DATE"));

    m_lendIdLabel = captionFor(Panel1(), m_lendId, QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"));
    grid->addWidget(m_lendIdLabel, 0, 0);
    grid->addWidget(m_lendId, 0, 1);
    grid->addWidget(captionFor(Panel1(), m_lendDate, QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期")), 0, 2);
    grid->addWidget(m_lendDate, 0, 3);
    grid->addWidget(captionFor(Panel1(), m_lendName, QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员")), 1, 0);
    grid->addWidget(m_lendName, 1, 1);
    grid->addWidget(captionFor(Panel1(), m_limitDate, QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("归还期限")),
                    1, 2);
    grid->addWidget(m_limitDate, 1, 3);
    grid->addWidget(captionFor(Panel1(), m_note, QStringLiteral("NOTE"), QStringLiteral("备注")), 2, 0);
    // The note spans grid columns 1 to 3, under both date fields.
    grid->addWidget(m_note, 2, 1, 1, 3);
    grid->addWidget(captionFor(Panel1(), m_returnDate, QStringLiteral("RETURN_DATE"), QStringLiteral("归还日期")), 3,
                    0);
    grid->addWidget(m_returnDate, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Tab order follows the grid's reading order.
    QWidget::setTabOrder(m_lendId, m_lendDate);
    QWidget::setTabOrder(m_lendDate, m_lendName);
    QWidget::setTabOrder(m_lendName, m_limitDate);
    QWidget::setTabOrder(m_limitDate, m_note);
    QWidget::setTabOrder(m_note, m_returnDate);
    setFixedWidth(640);
}

TQnDBComboEdit* TEditArchivesLendForm::dateControl(const QString& column)
{
    auto* e = new TQnDBComboEdit(Panel1());
    e->setEditType(etDate);
    e->setGlyphKind(gkDropDown);
    e->setDataSource(DS());
    e->setDataField(column);
    // The button always offers the picker; focus moves on only when a date was written.
    connect(e, &TQnDBComboEdit::buttonClicked, this, [this, column] {
        if (pickDate(column))
            focusAfterDate(column);
    });
    // Selecting the field opens the picker only during an edit and only while the field is empty,
    // so a typed date is not replaced.
    e->setOnSelect([this, e, column](bool& keep) {
        if (!EditSet() || !EditSet()->isEditing() || !e->text().trimmed().isEmpty())
            return;
        keep = !pickDate(column);
    });
    return e;
}

void TEditArchivesLendForm::FormShow()
{
    TQnBasePopEditShowForm::FormShow();
    if (const QScreen* s = screen())
        move(x(), s->availableGeometry().top() + 50);
    // Done once per form. With automatic numbers the number is drawn blue, read-only and tagged
    // display-only, and click focus keeps Tab from entering it.
    if (!m_prepared) {
        m_prepared = true;
        if (m_autoNumber) {
            // The number is drawn when the lending is added and is never typed.
            m_lendIdLabel->setStyleSheet(QStringLiteral("color: #0000ff;"));
            m_lendId->setStyleSheet(QStringLiteral("color: #0000ff;"));
            setQnTag(m_lendId, WindowTag::DisplayOnly);
            m_lendId->setControlReadOnly(true);
            m_lendId->setFocusPolicy(Qt::ClickFocus);
        }
        DS()->RefreshControls();
        adjustSize();
    }
    // View starts nothing and just shows the current lending.
    if (m_start == Start::Add)
        Button_addClick();
    else if (m_start == Start::Edit)
        button_editClick();
}

void TEditArchivesLendForm::Button_addClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEditing())
        return;
    TQnBasePopEditShowForm::Button_addClick();
    if (q->state() != TQnQuery::Insert)
        return;
    // An empty archive key leaves ARCHIVE_RECORD_ID as the base add set it.
    if (!m_archiveKey.isEmpty())
        q->setValue(QStringLiteral("ARCHIVE_RECORD_ID"), m_archiveKey);
    // With a drawn number the borrower is the first thing to type.
    if (m_autoNumber)
        m_lendName->setFocus();
    else
        m_lendId->setFocus();
}

void TEditArchivesLendForm::button_editClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isOpen() || q->isEmpty() || q->isEditing())
        return;
    TQnBasePopEditShowForm::button_editClick();
    if (q->state() != TQnQuery::Edit)
        return;
    if (m_autoNumber)
        m_lendName->setFocus();
    else
        m_lendId->setFocus();
}

void TEditArchivesLendForm::button_saveClick()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return;
    Panel2()->setFocus(Qt::OtherFocusReason); // what is being typed reaches the record
    struct Required
    {
        const char* column;
        const char* message;
        QWidget* control;
    };
    // The checks run in this order; the first empty column warns, takes focus and stops the save.
    const Required required[] = {
        {"LEND_ID", "必须输入借阅编号", m_lendId},
        {"LEND_DATE", "必须选择借阅日期", m_lendDate},
        {"LEND_NAME", "必须输入借阅人员", m_lendName},
    };
    for (const Required& r : required) {
        if (q->text(QString::fromLatin1(r.column)).trimmed().isEmpty()) {
            ShowWarning(QString::fromUtf8(r.message));
            r.control->setFocus();
            return;
        }
    }
    // Stored dates are ISO text, so the texts compare as the days do.
    const QString lent = q->text(QStringLiteral("LEND_DATE")).trimmed();
    const QString back = q->text(QStringLiteral("RETURN_DATE")).trimmed();
    // An empty return date or limit skips its check. The lending date cannot be empty here, since
    // it was required above.
    if (!back.isEmpty() && back < lent) {
        ShowWarning(QStringLiteral("归还日期不能早于借阅日期"));
        m_returnDate->setFocus();
        return;
    }
    const QString limit = q->text(QStringLiteral("RETURN_LIMIT_DATE")).trimmed();
    if (!limit.isEmpty() && limit < lent) {
        ShowWarning(QStringLiteral("归还期限不能早于借阅日期"));
        m_limitDate->setFocus();
        return;
    }
    TQnBasePopEditShowForm::button_saveClick();
}

bool TEditArchivesLendForm::pickDate(const QString& column)
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    // Stores the picked day as ISO text; a cancel or unparsable pick writes nothing and returns
    // false.
    const QString picked = PickDate(q->text(column), AppContext::instance().LoginDate, this);
    const QDate d = Sql::parseDate(picked);
    if (!d.isValid())
        return false;
    q->setValue(column, Sql::isoDate(d));
    return true;
}

void TEditArchivesLendForm::focusAfterDate(const QString& column)
{
    // After the lending date the borrower is next; after the limit or the return date, focus goes
    // to the note.
    if (column == QLatin1String("LEND_DATE"))
        m_lendName->setFocus();
    else
        m_note->setFocus();
}

bool TEditArchivesLendForm::pickBorrower()
{
    TQnQuery* q = EditSet();
    if (!q || !q->isEditing())
        return false;
    QString value;
    // The borrower comes from the LEND_NAME value list. On a pick it is written and focus jumps to
    // the return date; a cancel returns false.
    if (!editValueList(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), &value, this))
        return false;
    q->setValue(QStringLiteral("LEND_NAME"), value);
    m_returnDate->setFocus();
    return true;
}
