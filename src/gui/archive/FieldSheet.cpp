/*
 * Lays out a record's configured columns as captioned data-aware controls on a grid of four places
 * a row, with one place per label-and-control pair. A Record names the table and its number, name
 * and note columns; archive() and detail() give the two kinds. The constructor makes a hidden
 * caption label for every place. build places the controls once, choosing each kind by mode, input
 * type and find type, and records each column's control, span and row for the lookups. Date and
 * list controls call back through onDate and onValueList, which the owning form sets.
 */
#include "gui/archive/FieldSheet.h"

#include "gui/data/QnDBComboEdit.h"
#include "gui/data/QnDBEdit.h"
#include "gui/data/QnDataSource.h"
#include "gui/dialogs/SelectForm.h"
#include "gui/widgets/InputLimits.h"

#include "core/archive/DetailFields.h"
#include "core/db/Schema.h"
#include "core/query/QnQuery.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// Text of an uncaptioned label, which stays hidden.
const QString Undefined = QStringLiteral("未定义");

} // namespace

FieldSheet::Record FieldSheet::archive()
{
    return {ArchiveFields::MasterTable, QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME"),
            QStringLiteral("TEXT_NOTE"), QStringLiteral("档案编号")};
}

FieldSheet::Record FieldSheet::detail()
{
    return {DetailFields::DetailTable, DetailFields::NumberColumn, DetailFields::NameColumn, DetailFields::NoteColumn,
            QStringLiteral("资料编号")};
}

FieldSheet::FieldSheet(QWidget* panel, QGridLayout* grid, TQnDataSource* source, const Record& record, Mode mode)
    : QObject(panel), m_panel(panel), m_grid(grid), m_source(source), m_record(record), m_mode(mode)
{
    // All labels exist from the start, hidden; build shows only those of places in use.
    for (int p = 0; p < Positions; ++p) {
        m_labels[p] = new QLabel(Undefined, panel);
        m_labels[p]->setObjectName(QStringLiteral("Label%1").arg(p + 1));
        m_labels[p]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[p]->hide();
    }
}

QLabel* FieldSheet::label(int position) const
{
    // Places count from 1; out-of-range places give null.
    return position >= 1 && position <= Positions ? m_labels[position - 1] : nullptr;
}

bool FieldSheet::hasValueList(const QString& column) const
{
    // The name and the twelve text columns, archive or detail, each have their own list.
    return !valueListTable(column).isEmpty();
}

QWidget* FieldSheet::makeControl(const ArchiveFields::Field& field)
{
    const QString column = field.name;
    const int bytes = Schema::textWidth(m_record.table, column);
    QWidget* w = nullptr;
    // ReadOnly mode overrides every input kind.
    if (m_mode == Mode::ReadOnly) {
        // Whatever the input kind: shown, never changed, nothing to open.
        auto* e = new TQnDBEdit(m_panel);
        e->setDataSource(m_source);
        e->setDataField(column);
        e->setControlReadOnly(true);
        w = e;
    } else if (ArchiveFields::isDateType(field.type)) {
        auto* e = new TQnDBComboEdit(m_panel);
        e->setEditType(etDate);
        e->setGlyphKind(gkDropDown);
        e->setDataSource(m_source);
        e->setDataField(column);
        // The button calls onDate even outside an edit; the owner decides whether to write.
        connect(e, &TQnDBComboEdit::buttonClicked, this, [this, column] {
            if (onDate)
                onDate(column);
        });
        // Selecting opens the picker only while editing and only when the field is empty.
        e->setOnSelect([this, e, column](bool& keep) {
            TQnQuery* q = m_source->DataSet();
            if (!q || !q->isEditing() || !e->text().trimmed().isEmpty() || !onDate)
                return;
            keep = !onDate(column);
        });
        w = e;
    } else if (field.findType.compare(QLatin1String("DT"), Qt::CaseInsensitive) == 0 && hasValueList(column)) {
        auto* e = new TQnDBComboEdit(m_panel);
        e->setGlyphKind(gkEllipsis);
        e->setDataSource(m_source);
        e->setDataField(column);
        if (bytes > 0)
            InputLimits::limitGbkBytes(e, bytes);
        const QString caption = field.caption;
        connect(e, &TQnDBComboEdit::buttonClicked, this, [this, column, caption] {
            if (onValueList)
                onValueList(column, caption);
        });
        e->setOnSelect([this, column, caption](bool& keep) {
            TQnQuery* q = m_source->DataSet();
            if (!q || !q->isEditing() || !onValueList)
                return;
            keep = !onValueList(column, caption);
        });
        w = e;
    } else {
        auto* e = new TQnDBEdit(m_panel);
        e->setDataSource(m_source);
        e->setDataField(column);
        // Numeric columns take float input up to 12 characters instead of the byte limit.
        if (ArchiveFields::valueKind(field.type) == FieldKind::Number) {
            e->setEditType(etFloat);
            e->setMaxLength(12);
        } else if (bytes > 0) {
            InputLimits::limitGbkBytes(e, bytes);
        }
        w = e;
    }
    w->setObjectName(QStringLiteral("Edit_") + column);
    w->setAccessibleName(field.caption);
    return w;
}

void FieldSheet::build(const ArchiveFields::Fields& fields)
{
    // A second build is ignored: the first always adds at least the number control.
    if (!m_order.isEmpty())
        return;
    // The configured places, the number always at 1 and the note at 21.
    QHash<int, ArchiveFields::Field> at;
    ArchiveFields::Field note;
    ArchiveFields::Field number;
    number.name = m_record.number;
    number.caption = ArchiveFields::captionOf(fields, m_record.number);
    number.type = QStringLiteral("String");
    bool hasNote = false;
    // The first column to claim a place keeps it. Orders outside 2 to 20 are dropped, as are the
    // number and the note, which have places of their own.
    for (const ArchiveFields::Field& f : fields) {
        if (f.name == m_record.number) {
            number = f;
        } else if (f.name == m_record.note) {
            note = f;
            hasNote = true;
        } else if (f.order >= 2 && f.order < NotePosition && !at.contains(f.order)) {
            at.insert(f.order, f);
        }
    }
    number.findType = QStringLiteral("T"); // the number is always typed
    number.order = 1;
    if (number.caption.isEmpty())
        number.caption = m_record.numberCaption;
    at.insert(1, number);

    int lastRow = 0;
    for (int p = 1; p < NotePosition; ++p) {
        if (!at.contains(p))
            continue;
        const ArchiveFields::Field& f = at.value(p);
        // Place 7, for example, gives row 1, column 2: its label goes in grid column 4 and its
        // control starts at column 5.
        const int r = (p - 1) / Columns, c = (p - 1) % Columns;
        // A control widens over the empty places to its right in its row; the number over one place at most.
        int span = 1;
        const int most = f.name == m_record.number ? 2 : Columns - c;
        while (span < most && !at.contains(p + span))
            ++span;
        QLabel* label = m_labels[p - 1];
        label->setText(f.caption.isEmpty() ? Undefined : f.caption);
        // An uncaptioned label keeps the Undefined text but stays hidden.
        label->setVisible(!f.caption.isEmpty());
        QWidget* w = makeControl(f);
        label->setBuddy(w);
        m_grid->addWidget(label, r, 2 * c);
        m_grid->addWidget(w, r, 2 * c + 1, 1, 2 * span - 1);
        m_controls.insert(f.name, w);
        m_spans.insert(f.name, span);
        m_rows.insert(f.name, r);
        m_order << w;
        lastRow = qMax(lastRow, r);
    }
    // The note is placed only when configured. Its label is shown even with an empty caption, and
    // it spans all 7 control columns.
    if (hasNote) {
        QLabel* label = m_labels[NotePosition - 1];
        label->setText(note.caption);
        label->setVisible(true);
        note.findType = QStringLiteral("T");
        QWidget* w = makeControl(note);
        label->setBuddy(w);
        // The note sits right below the last row in use.
        m_grid->addWidget(label, lastRow + 1, 0);
        m_grid->addWidget(w, lastRow + 1, 1, 1, 2 * Columns - 1);
        m_controls.insert(m_record.note, w);
        m_spans.insert(m_record.note, Columns);
        m_rows.insert(m_record.note, lastRow + 1);
        m_order << w;
    }
    // Only the control columns stretch, so the captions keep their natural width.
    for (int c = 0; c < Columns; ++c)
        m_grid->setColumnStretch(2 * c + 1, 1);
    // Tab moves in place order, with the note last.
    for (int i = 1; i < m_order.size(); ++i)
        QWidget::setTabOrder(m_order.at(i - 1), m_order.at(i));
}
