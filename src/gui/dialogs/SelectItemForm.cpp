/*
 * Offers options as radio buttons and returns the 1-based number of the chosen one. OptionGroup
 * rebuilds its buttons whenever the items or the column count change, and gives each button its
 * 0-based index as id. TSelectItemForm sizes the group and preselects an option when shown, and
 * accepts only with a choice. choose fills a form and runs it. The Choose functions pick the plain
 * or the query variant, and ChooseSortOrder turns the chosen option into an ORDER BY clause.
 */
#include "gui/dialogs/SelectItemForm.h"

#include "core/common/MessageSink.h"
#include "core/db/Sql.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

OptionGroup::OptionGroup(QWidget* parent) : QGroupBox(parent)
{
    m_group = new QButtonGroup(this);
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(12, 6, 12, 6);
    m_layout->setVerticalSpacing(4);
    // Each button's id is its 0-based index, so itemChosen carries the index.
    connect(m_group, &QButtonGroup::idClicked, this, &OptionGroup::itemChosen);
}

void OptionGroup::setItems(const QStringList& items)
{
    m_items = items;
    rebuild();
}

void OptionGroup::setColumns(int columns)
{
    // Keeping at least one column means rebuild never divides by zero.
    m_columns = qMax(1, columns);
    rebuild();
}

void OptionGroup::rebuild()
{
    // The choice is read before the old buttons go. Deleting a button also takes it out of the
    // button group, which frees the ids for the new buttons.
    const int keep = itemIndex();
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Rows are rounded up. For example, 5 items in 2 columns give 3 rows, and the fourth item
    // (index 3) lands in row 0, column 1.
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* b = new QRadioButton(m_items.at(i), this);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        m_group->addButton(b, i);
        // Filled column by column, as option groups are.
        m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        // A group already on screen shows its new options at once, not after the next event round.
        if (isVisible())
            b->show();
        m_buttons << b;
    }
    // The earlier choice survives only if its index still exists.
    if (keep >= 0 && keep < m_buttons.size())
        m_buttons.at(keep)->setChecked(true);
}

int OptionGroup::itemIndex() const
{
    return m_group->checkedId();
}

void OptionGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is turned
    // off for that moment. Any index out of range therefore clears the choice.
    if (QAbstractButton* b = m_group->checkedButton()) {
        m_group->setExclusive(false);
        b->setChecked(false);
        m_group->setExclusive(true);
    }
}

QRadioButton* OptionGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

TSelectItemForm::TSelectItemForm(bool query, QWidget* parent) : QDialog(parent)
{
    setObjectName(query ? QStringLiteral("SelectItemQueryForm") : QStringLiteral("SelectItemForm"));
    setWindowTitle(QStringLiteral("打印选择窗口"));
    // No border icons: the window is left through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   (query ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    m_group = new OptionGroup(this);
    m_group->setObjectName(QStringLiteral("RadioGroup"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("Button_ok"));
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    if (query) {
        m_closeButton = new QPushButton(QStringLiteral("关闭"), this);
        m_closeButton->setObjectName(QStringLiteral("Button_Close"));
        m_closeButton->setAutoDefault(false);
        buttons->addWidget(m_closeButton);
        connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12); // the buttons stand clear of the options' frame
    layout->addWidget(m_group);
    layout->addLayout(buttons);
    m_group->setMinimumWidth(220);
    connect(m_ok, &QPushButton::clicked, this, &TSelectItemForm::Button_okClick);
}

int TSelectItemForm::groupHeight(int options, int designed)
{
    // For example, 3 options always get 113 pixels, whatever the layout would ask for.
    switch (options) {
    case 2:
        return 89;
    case 3:
        return 113;
    case 4:
        return 129;
    default:
        return designed;
    }
}

void TSelectItemForm::showEvent(QShowEvent* event)
{
    const int n = int(m_group->items().size());
    // ChooseSortOrder sets designedHeight for its two-column layout; without it the group's own
    // size hint is used.
    const int designed = m_group->property("designedHeight").isValid() ? m_group->property("designedHeight").toInt()
                                                                       : m_group->sizeHint().height();
    m_group->setFixedHeight(groupHeight(n, designed));
    // With no choice yet, the first option is taken, so Enter or 确定 accepts at once.
    if (m_group->itemIndex() < 0 && n > 0)
        m_group->setItemIndex(0);
    // The height is fixed and the dialog resized before the base showEvent, so the window appears
    // at its final size.
    adjustSize();
    QDialog::showEvent(event);
    raise();
    activateWindow();
    // qMax falls back to the first button. With no items there is no button, and the group itself
    // takes the focus.
    if (QRadioButton* b = m_group->button(qMax(0, m_group->itemIndex())))
        b->setFocus();
    else
        m_group->setFocus();
}

void TSelectItemForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_ok->click();
        return;
    }
    // Other keys go to QDialog, where Escape rejects. That is how the plain variant, which has
    // only 确定, can still be left with the result 0.
    QDialog::keyPressEvent(event);
}

void TSelectItemForm::Button_okClick()
{
    // showEvent preselects whenever there are options, so this mainly guards an empty group.
    if (m_group->itemIndex() < 0) {
        ShowWarning(QStringLiteral("必须选择一个选项"));
        m_group->setFocus();
        return;
    }
    m_chosen = m_group->itemIndex() + 1;
    accept();
}

namespace {

int choose(TSelectItemForm& form, const QStringList& options, int preselect, const QString& title)
{
    form.setWindowTitle(title);
    form.RadioGroup()->setItems(options);
    // The 1-based preselect has to follow setItems, which creates the buttons. Out of range, it is
    // ignored and showEvent selects the first option.
    if (preselect >= 1 && preselect <= options.size())
        form.RadioGroup()->setItemIndex(preselect - 1);
    form.raise();
    return form.exec() == QDialog::Accepted ? form.chosen() : 0;
}

} // namespace

int ChooseOne4(const QString& a, const QString& b, const QString& c, const QString& d, const QString& title,
               QWidget* parent)
{
    TSelectItemForm form(parent);
    return choose(form, {a, b, c, d}, 0, title);
}

int ChooseOne2(int preselect, const QString& a, const QString& b, const QString& title, QWidget* parent)
{
    TSelectItemForm form(parent);
    return choose(form, {a, b}, preselect, title);
}

int ChooseQuery2(const QString& a, const QString& b, const QString& title, QWidget* parent)
{
    TSelectItemQueryForm form(parent);
    return choose(form, {a, b}, 0, title);
}

int ChooseQuery2Pre(int preselect, const QString& a, const QString& b, const QString& title, QWidget* parent)
{
    TSelectItemQueryForm form(parent);
    return choose(form, {a, b}, preselect, title);
}

bool ChooseSortOrder(const QStringList& columns, const QStringList& captions, const QString& alias, QString* orderBy,
                     const QString& title, QWidget* parent)
{
    // Clearing first means that every false result leaves orderBy empty.
    if (orderBy)
        orderBy->clear();
    QStringList options;
    for (int i = 0; i < captions.size() && i < 12; ++i)
        options << QStringLiteral("按") + captions.at(i) + QStringLiteral("排序");
    TSelectItemQueryForm form(parent);
    // Above 8 options the group uses two columns, so 10 options give 5 rows; the group and the
    // window get fixed heights to fit.
    if (options.size() > 8) {
        form.RadioGroup()->setProperty("designedHeight", 166);
        form.RadioGroup()->setColumns(2);
        form.setFixedHeight(252);
    }
    const int n = choose(form, options, 0, title);
    // A closed window (0), or a choice beyond the columns given when captions outnumber them,
    // gives false.
    if (n < 1 || n > columns.size())
        return false;
    // Column and alias come from the screen's configuration; anything but a plain name is refused.
    const QString column = Sql::identifier(columns.at(n - 1).trimmed());
    const QString prefix = alias.trimmed();
    if (column.isEmpty() || (!prefix.isEmpty() && !Sql::isIdentifier(prefix)))
        return false;
    if (orderBy)
        *orderBy = QStringLiteral(" ORDER BY ") + (prefix.isEmpty() ? column : prefix + QLatin1Char('.') + column);
    return true;
}
