/*
 * A dialog for assigning a configured column to each numbered place of an entry form, with a
 * preview of the result. The constructor builds one tool button per place, a preview panel, a note
 * and a close button, then calls reload(). reload() reads the configuration rows, sets each
 * button's text to the stored caption or the Undefined text, and has rebuildPreview() lay out a
 * caption and a read-only control for each cell. Clicking a button opens TSelectArchiveFieldForm
 * for that place. An accepted dialog marks the form changed, reloads it and emits
 * configurationChanged(); edit() runs the whole form modally and reports Changed().
 */
#include "gui/archive/SetArchiveFieldForm.h"

#include "gui/archive/SelectArchiveFieldForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "gui/forms/QnSetForm.h"
#include "gui/widgets/QnComboEdit.h"
#include "gui/widgets/QnEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FieldConfig;

namespace {

const QString Undefined = QStringLiteral("未定义");
constexpr int ControlWidth = 135;

} // namespace

TSetArchiveFieldForm::TSetArchiveFieldForm(const Table& table, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_table(table)
{
    // An empty table prefix gives one object name and any prefix gives the other, so the two
    // designers can be told apart by name.
    setObjectName(table.prefix.isEmpty() ? QStringLiteral("SetArchiveFieldForm")
                                         : QStringLiteral("SetArchiveDetailFieldForm"));
    setWindowTitle(QStringLiteral("字段设置窗口"));
    setFont(QnForms::windowFont());

    auto* places = new QGridLayout;
    places->setHorizontalSpacing(6);
    places->setVerticalSpacing(4);
    // Places before NotePosition fill a grid of GridColumns columns in reading order. With three
    // columns, place 7 goes to row (7-1)/3 = 2, column (7-1)%3 = 0. Places from NotePosition on
    // span every column of grid row 5.
    for (int p = 1; p <= Positions; ++p) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(p));
        b->setToolTip(QStringLiteral("第 %1 个字段位置").arg(p));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(26);
        b->setFocusPolicy(Qt::TabFocus);
        if (p < NotePosition)
            places->addWidget(b, (p - 1) / GridColumns, (p - 1) % GridColumns);
        else
            places->addWidget(b, 5, 0, 1, GridColumns);
        // p is captured by value, so each button reports its own place number.
        connect(b, &QToolButton::clicked, this, [this, p] { SpeedButtonClick(p); });
        // Index p-1 holds place p; SpeedButton(position) depends on this order.
        m_buttons.append(b);
    }

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel_Preview"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, AppContext::instance().WindowColor);
    frame->setPalette(pal);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(10, 10, 10, 10);
    // Every caption and control of the preview is parented to m_preview, and rebuildPreview()
    // deletes its direct children to clear them.
    m_preview = new QWidget(frame);
    m_preview->setObjectName(QStringLiteral("Preview"));
    frameLayout->addWidget(m_preview);
    frameLayout->addStretch();

    auto* note = new QLabel(
        QStringLiteral("备注字段、字符字段11 和字符字段12 可以输入160英文字符,其他字符字段可以输入50个英文字符"), this);
    note->setObjectName(QStringLiteral("Label_Note"));
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(red);

    m_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    // With autoDefault off, Enter does not trigger the close button.
    m_close->setAutoDefault(false);
    m_close->setMinimumWidth(90);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // m_commands is kept so that commandRow() lets derived designers insert their own commands
    // before the close button.
    m_commands = new QHBoxLayout;
    m_commands->addWidget(note, 1);
    m_commands->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addLayout(places);
    layout->addWidget(frame, 1);
    layout->addLayout(m_commands);

    // reload() runs last because it writes into the buttons and the preview built above.
    reload();
}

bool TSetArchiveFieldForm::edit(QWidget* parent, const Table& table)
{
    // The form is destroyed when edit() returns, so the change flag is read before that.
    TSetArchiveFieldForm form(table, parent);
    form.exec();
    return form.Changed();
}

QWidget* TSetArchiveFieldForm::previewControl(int position) const
{
    // findChild searches recursively by object name and gives null when no preview control was
    // built for the place.
    return m_preview->findChild<QWidget*>(QStringLiteral("Preview%1").arg(position));
}

QLabel* TSetArchiveFieldForm::previewLabel(int position) const
{
    return m_preview->findChild<QLabel*>(QStringLiteral("PreviewLabel%1").arg(position));
}

void TSetArchiveFieldForm::reload()
{
    QString error;
    // If reading fails, a warning is shown and the form continues with no rows, so every button
    // shows Undefined and the preview stays empty.
    const std::optional<QList<Row>> rows = readRows(m_table, &error);
    if (!rows)
        ShowWarning(QStringLiteral("数据库打开错误"));
    m_rows = rows.value_or(QList<Row>());
    for (int p = 1; p <= Positions; ++p) {
        bool stored = false;
        // A place counts as stored only when rowAt gives a non-empty row and some row that was
        // read has the same name.
        const Row r = rowAt(m_table, m_rows, p);
        for (const Row& s : m_rows)
            stored = stored || (!r.isEmpty() && s.name == r.name);
        m_buttons[p - 1]->setText(stored ? r.caption : Undefined);
    }
    rebuildPreview();
}

void TSetArchiveFieldForm::rebuildPreview()
{
    // The old captions and controls are deleted first. The old layout must be deleted too, because
    // Qt installs a new layout on a widget only when it has none.
    for (QWidget* w : m_preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    delete m_previewGrid;
    m_previewGrid = new QGridLayout(m_preview);
    m_previewGrid->setContentsMargins(0, 0, 0, 0);
    m_previewGrid->setHorizontalSpacing(6);
    m_previewGrid->setVerticalSpacing(4);
    // Captions take at most six Chinese characters; every caption column is as wide as the widest can be.
    const int labelWidth = fontMetrics().horizontalAdvance(QString(6, QChar(0x5B57))) + 4;
    // Each grid column c takes two layout columns: 2c for the caption and 2c+1 for the control.
    // Only the control columns stretch.
    for (int c = 0; c < GridColumns; ++c) {
        m_previewGrid->setColumnMinimumWidth(2 * c, labelWidth);
        m_previewGrid->setColumnMinimumWidth(2 * c + 1, ControlWidth);
        m_previewGrid->setColumnStretch(2 * c + 1, 1);
    }

    const AppContext& ctx = AppContext::instance();
    int lastRow = 0;
    for (const Cell& cell : cells(m_table, m_rows)) {
        const Row r = rowAt(m_table, m_rows, cell.position);
        // This may be null, in which case the placeholder falls back to the row's name.
        const CatalogueEntry* e = catalogueEntry(m_table, r.name);
        // Find types "DT" and "D" get a drop-down combo edit and every other type gets a plain
        // edit. Both are read-only and take no focus, because the preview is never typed into.
        const bool dropDown = r.findType == QLatin1String("DT") || r.findType == QLatin1String("D");
        QLineEdit* control;
        if (dropDown) {
            auto* combo = new TQnComboEdit(m_preview);
            combo->setGlyphKind(gkDropDown);
            combo->setControlReadOnly(true);
            combo->button()->setFocusPolicy(Qt::NoFocus);
            combo->setColor(ctx.WindowColor);
            control = combo;
        } else {
            auto* edit = new TQnEdit(m_preview);
            edit->setReadOnly(true);
            edit->setColor(ctx.WindowColor);
            control = edit;
        }
        control->setObjectName(QStringLiteral("Preview%1").arg(cell.position));
        control->setFocusPolicy(Qt::NoFocus);
        // The column behind the caption, as a grey hint inside the control.
        control->setPlaceholderText(e ? e->choice : r.name);
        control->setAccessibleName(r.caption);
        // An empty caption is shown as the Undefined text.
        auto* label = new QLabel(r.caption.isEmpty() ? Undefined : r.caption, m_preview);
        label->setObjectName(QStringLiteral("PreviewLabel%1").arg(cell.position));
        label->setBuddy(control);
        // A cell spanning s grid columns covers its own control plus the s-1 following caption and
        // control pairs. For example, span 2 gives 2*2-1 = 3 layout columns.
        const int span = 2 * cell.span - 1;
        m_previewGrid->addWidget(label, cell.row, 2 * cell.column, Qt::AlignRight | Qt::AlignVCenter);
        m_previewGrid->addWidget(control, cell.row, 2 * cell.column + 1, 1, span);
        lastRow = cell.row;
    }
    // A stretch row after the last row placed keeps the preview rows packed at the top.
    m_previewGrid->setRowStretch(lastRow + 1, 1);
}

void TSetArchiveFieldForm::SpeedButtonClick(int position)
{
    // Places outside 1..Positions are ignored.
    if (position < 1 || position > Positions)
        return;
    TSelectArchiveFieldForm dialog(m_table, position, rowAt(m_table, m_rows, position), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only an accepted field dialog counts as a change, and once set the flag stays set for the
    // life of the form.
    m_changed = true;
    reload();
    emit configurationChanged();
}

void TSetArchiveFieldForm::keyPressEvent(QKeyEvent* event)
{
    // F4, F12 and Escape, alone or from the keypad, accept the dialog; edit() reports changes
    // through Changed() and not through this result.
    if ((event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) &&
        (event->key() == Qt::Key_F4 || event->key() == Qt::Key_F12 || event->key() == Qt::Key_Escape)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
