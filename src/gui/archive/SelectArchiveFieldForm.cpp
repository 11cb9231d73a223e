/*
 * A modal dialog for one place of a field configuration. The constructor builds the caption,
 * column and input-kind controls. FormShow loads them from the current row on each showing, and
 * columnChanged keeps the input kind and the duplicates box in step with the chosen column. 确定
 * gathers everything into a Change for apply, which either refuses with a message and a focus
 * target or returns the written row that Result reports. F3, F4/F12/Esc and Enter are mapped in
 * keyPressEvent.
 */
#include "gui/archive/SelectArchiveFieldForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"
#include "gui/forms/QnSetForm.h"
#include "gui/widgets/InputLimits.h"
#include "gui/widgets/QnComboBox.h"
#include "gui/widgets/QnEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace FieldConfig;

namespace {

// Direct sits at index 0 and Choose at index 1, and FormShow and columnChanged pick the input kind
// by those indexes.
const QString Direct = QStringLiteral("直接输入");
const QString Choose = QStringLiteral("选择输入");

} // namespace

TSelectArchiveFieldForm::TSelectArchiveFieldForm(const Table& table, int position, const Row& current, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_table(table), m_position(position), m_current(current)
{
    // An empty table prefix gives the archive object name; any other prefix gives the detail one.
    setObjectName(table.prefix.isEmpty() ? QStringLiteral("SelectArchiveFieldForm")
                                         : QStringLiteral("SelectArchiveDetailFieldForm"));
    setWindowTitle(QStringLiteral("字段选择窗口"));
    setFont(QnForms::windowFont());
    const AppContext& ctx = AppContext::instance();

    m_place = new QLabel(QStringLiteral("第 %1 个字段位置").arg(position), this);
    m_place->setObjectName(QStringLiteral("Label_Position"));

    m_caption = new TQnEdit(this);
    m_caption->setObjectName(QStringLiteral("QnEdit1"));
    // The caption is limited by its length in GBK bytes, not in characters.
    InputLimits::limitGbkBytes(m_caption, CaptionBytes);

    m_column = new TQnComboBox(this);
    m_column->setObjectName(QStringLiteral("QnComboBox1"));
    m_column->setEditable(false);
    // Each entry shows its choice text and carries the bare column name as item data, which
    // findData and chosenColumn read back.
    for (const CatalogueEntry& e : catalogue())
        m_column->addItem(e.choice, e.name);

    m_input = new TQnComboBox(this);
    m_input->setObjectName(QStringLiteral("QnComboBox2"));
    m_input->setEditable(false);
    m_input->addItems({Direct, Choose});

    for (InputControl* c : std::initializer_list<InputControl*>{m_caption, m_column, m_input}) {
        c->setColor(ctx.WindowEditColor);
        c->setColorOnFocus(ctx.WindowFocusColor);
        c->setRememberedColor(ctx.WindowEditColor);
    }

    m_sort = new QCheckBox(QStringLiteral("是排序字段"), this);
    m_sort->setObjectName(QStringLiteral("CheckBox1"));
    m_duplicates = new QCheckBox(QStringLiteral("是否重复提示"), this);
    m_duplicates->setObjectName(QStringLiteral("CheckBox2"));

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    auto addRow = [&](int row, const QString& text, QWidget* control) {
        auto* label = new QLabel(text, this);
        label->setBuddy(control);
        control->setAccessibleName(text);
        form->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(control, row, 1);
    };
    addRow(0, QStringLiteral("字段名称"), m_caption);
    addRow(1, QStringLiteral("对应字段"), m_column);
    addRow(2, QStringLiteral("输入方式"), m_input);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_sort);
    flags->addWidget(m_duplicates);
    flags->addStretch();
    form->addLayout(flags, 3, 1);
    form->setColumnStretch(1, 1);

    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    m_close->setObjectName(QStringLiteral("Button_Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_ok, m_close}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_place);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The width is fixed, but the height comes from the finished layout, so this has to run after
    // every widget is added.
    setFixedSize(340, sizeHint().height());

    connect(m_ok, &QPushButton::clicked, this, &TSelectArchiveFieldForm::Button_okClick);
    connect(m_close, &QPushButton::clicked, this, &TSelectArchiveFieldForm::Button_CloseClick);
    // Changing the column works out the input kind again.
    connect(m_column, &QComboBox::currentIndexChanged, this, &TSelectArchiveFieldForm::columnChanged);
}

void TSelectArchiveFieldForm::showEvent(QShowEvent* event)
{
    // The controls are reloaded from the current row every time the dialog is shown, before it is
    // raised and the caption takes focus.
    FormShow();
    QDialog::showEvent(event);
    raise();
    activateWindow();
    m_caption->setFocus();
}

void TSelectArchiveFieldForm::FormShow()
{
    m_caption->setText(m_current.caption);
    m_sort->setChecked(m_current.sortOffered);
    m_duplicates->setChecked(m_current.iteration == 1);
    // A stored find type of DT or D means choose input.
    const bool chosen = m_current.findType == QLatin1String("DT") || m_current.findType == QLatin1String("D");
    // Stored names carry the table prefix, but the combo's item data does not, so the prefix is
    // stripped before the lookup.
    const QString bare = m_current.name.mid(m_table.prefix.size());
    {
        // Signals are blocked here because setting the column would otherwise run columnChanged
        // before the stored input kind is set. It is called explicitly afterwards, so the column's
        // rules override the stored kind.
        const QSignalBlocker block(m_column);
        // An empty current row leaves no column selected.
        m_column->setCurrentIndex(m_current.isEmpty() ? -1 : m_column->findData(bare));
    }
    m_input->setCurrentIndex(chosen ? 1 : 0);
    columnChanged();
    // The columns of the fixed places cannot be exchanged.
    m_column->setEnabled(fixedColumn(m_table, m_position).isEmpty());
}

QString TSelectArchiveFieldForm::chosenColumn() const
{
    const QString bare = m_column->currentData().toString();
    // With no column chosen the result is empty rather than the bare prefix.
    return bare.isEmpty() ? QString() : m_table.prefix + bare;
}

void TSelectArchiveFieldForm::columnChanged()
{
    // With no column chosen e is null, so the input stays enabled and the duplicates box stays
    // visible.
    const CatalogueEntry* e = catalogueEntry(m_table, chosenColumn());
    const QString column = chosenColumn();
    const bool date = e && e->type == QLatin1String("Date");
    // Float columns and the columns fixed at place 1 and at the note place force direct input. For
    // example, choosing the number column sets index 0 and locks the combo.
    const bool direct = e && (e->type == QLatin1String("Float") || column == fixedColumn(m_table, 1) ||
                              column == fixedColumn(m_table, NotePosition));
    if (date)
        m_input->setCurrentIndex(1);
    else if (direct)
        m_input->setCurrentIndex(0);
    m_input->setEnabled(!date && !direct);
    // Asking on duplicates only makes sense for text columns.
    m_duplicates->setVisible(!e || e->type == QLatin1String("String"));
}

void TSelectArchiveFieldForm::Button_okClick()
{
    Change change;
    change.position = m_position;
    change.previous = m_current.name;
    change.column = chosenColumn();
    change.caption = m_caption->text();
    // An input index of -1 gives Input::None.
    change.input = m_input->currentIndex() < 0        ? Input::None
                   : m_input->currentText() == Choose ? Input::Choose
                                                      : Input::Direct;
    change.sortOffered = m_sort->isChecked();
    // A hidden duplicates box never asks, even if it was left checked.
    change.askDuplicates = !m_duplicates->isHidden() && m_duplicates->isChecked();
    Refusal refusal;
    Row written;
    // apply checks the change against the whole configuration. On refusal the warning is shown and
    // the focus goes to the input it names, but the column only while that is enabled, since fixed
    // places disable it.
    if (!apply(m_table, change, &refusal, &written)) {
        ShowWarning(refusal.message);
        if (refusal.focus == Focus::Caption)
            m_caption->setFocus();
        else if (refusal.focus == Focus::Column && m_column->isEnabled())
            m_column->setFocus();
        return;
    }
    // Result() returns this row after the dialog is accepted.
    m_result = written;
    accept();
}

void TSelectArchiveFieldForm::Button_CloseClick()
{
    reject();
}

void TSelectArchiveFieldForm::keyPressEvent(QKeyEvent* event)
{
    // Only plain or keypad keys are mapped; anything with another modifier goes to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_F3:
            Button_okClick();
            return;
        // F4, F12 and Esc all close the dialog the same way 关闭 does.
        case Qt::Key_F4:
        case Qt::Key_F12:
        case Qt::Key_Escape:
            Button_CloseClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter walks the fields as in the data screens; on a button it presses it.
            if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
                b->click();
            else
                focusNextChild();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}
