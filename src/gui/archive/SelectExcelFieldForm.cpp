/*
 * Runs the dialog that maps sheet headings to configured columns for one import kind. setUp fills
 * the two drop-downs and loads the stored pairs into two parallel lists, where row i of one list
 * belongs with row i of the other. Add and Delete change both lists together, so they always have
 * the same length. pairs() turns the listed captions back into column names, and okButtonClick
 * writes those pairs to the mapping table chosen by the kind. The kind also picks the captions and
 * warning texts.
 */
#include "gui/archive/SelectExcelFieldForm.h"

#include "core/common/AppContext.h"
#include "core/common/MessageSink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectExcelFieldForm::TSelectExcelFieldForm(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("SelectExcelFieldForm"));
    setWindowTitle(QStringLiteral("EXCEL导入字段设置窗口"));
    const QString detail = AppContext::instance().DetailName;
    // For detail items, the caption starts with AppContext's DetailName, so the wording follows
    // whatever the detail items are called.
    const QString fieldCaption = kind == Kind::Archive ? QStringLiteral("档案字段") : detail + QStringLiteral("字段");

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    outer->addLayout(grid);
    auto* headingLabel = new QLabel(QStringLiteral("EXCEL字段"), this);
    auto* fieldLabel = new QLabel(fieldCaption, this);
    m_headings = new QComboBox(this);
    m_headings->setObjectName(QStringLiteral("ComboBox1"));
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("ComboBox2"));
    headingLabel->setBuddy(m_headings);
    fieldLabel->setBuddy(m_fields);
    m_headings->setAccessibleName(headingLabel->text());
    m_fields->setAccessibleName(fieldCaption);
    m_headingList = new QListWidget(this);
    m_headingList->setObjectName(QStringLiteral("ListBox1"));
    m_headingList->setAccessibleName(QStringLiteral("已设置的EXCEL字段"));
    m_fieldList = new QListWidget(this);
    m_fieldList->setObjectName(QStringLiteral("ListBox2"));
    m_fieldList->setAccessibleName(QStringLiteral("已设置的") + fieldCaption);
    for (QComboBox* c : {m_headings, m_fields})
        c->setMinimumWidth(200);
    grid->addWidget(headingLabel, 0, 0);
    grid->addWidget(fieldLabel, 0, 1);
    grid->addWidget(m_headings, 1, 0);
    grid->addWidget(m_fields, 1, 1);
    grid->addWidget(m_headingList, 2, 0);
    grid->addWidget(m_fieldList, 2, 1);

    auto* note1 = new QLabel(this);
    auto* note2 = new QLabel(this);
    if (kind == Kind::Archive) {
        note1->setText(QStringLiteral("注意: 档案的日期字段只能导入Excel 里的日期资料,数据字段只能导入Excel 里"));
        note2->setText(QStringLiteral("的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。"));
    } else {
        note1->setText(QStringLiteral("注意: ") + detail +
                       QStringLiteral("的日期字段只能导入Excel 里的日期资料,数据字段只能导入"));
        note2->setText(QStringLiteral("Excel 里的数据资料,字符字段可以导入任意类型的资料,包括日期和数据资料。"));
    }
    for (QLabel* n : {note1, note2}) {
        n->setStyleSheet(QStringLiteral("color: #a00000;"));
        outer->addWidget(n);
    }

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    m_add = new QPushButton(QStringLiteral("增加导入字段"), this);
    m_add->setObjectName(QStringLiteral("Button_Add"));
    m_delete = new QPushButton(QStringLiteral("删除导入字段"), this);
    m_delete->setObjectName(QStringLiteral("Button_Delete"));
    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    buttons->addStretch();
    // None of the buttons is auto-default, so pressing Enter in a drop-down or list does not press
    // one; F3 and F12 are handled in keyPressEvent instead.
    for (QPushButton* b : {m_add, m_delete, m_ok, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(m_add, &QPushButton::clicked, this, &TSelectExcelFieldForm::Button_AddClick);
    connect(m_delete, &QPushButton::clicked, this, &TSelectExcelFieldForm::Button_DeleteClick);
    connect(m_ok, &QPushButton::clicked, this, &TSelectExcelFieldForm::okButtonClick);
    // Closing rejects straight away, and nothing is written to the stored mapping.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // A line chosen in either list is the same pair in the other.
    connect(m_headingList, &QListWidget::currentRowChanged, this, &TSelectExcelFieldForm::selectRow);
    // Setting the current row of the other list emits currentRowChanged again. The checks in
    // selectRow stop this from looping, because the row is already current the second time round.
    connect(m_fieldList, &QListWidget::currentRowChanged, this, &TSelectExcelFieldForm::selectRow);
    resize(520, 400);
}

QString TSelectExcelFieldForm::mappingTable() const
{
    return m_kind == Kind::Archive ? ImportMapping::ArchiveTable : ImportMapping::DetailTable;
}

void TSelectExcelFieldForm::setUp(const QStringList& headings, const QList<QPair<QString, QString>>& columns)
{
    // The ARCHIVE_TYPE_NAME column is never offered, so it cannot be mapped.
    m_columns.clear();
    for (const auto& c : columns)
        if (c.first != QLatin1String("ARCHIVE_TYPE_NAME"))
            m_columns << c;
    m_headings->clear();
    m_headings->addItems(headings);
    m_fields->clear();
    QStringList names;
    // Index i of m_fields, m_columns and names all describe the same column; the stored-pair
    // lookup below relies on this.
    for (const auto& c : std::as_const(m_columns)) {
        m_fields->addItem(c.second);
        names << c.first;
    }
    m_headingList->clear();
    m_fieldList->clear();
    // If read returns nothing, both lists stay empty and the user starts with no pairs.
    if (const auto stored = ImportMapping::read(mappingTable(), names)) {
        for (const ImportMapping::Pair& p : *stored) {
            m_headingList->addItem(p.heading);
            // A stored pair keeps the column name, but the list shows its caption, found at that
            // name's index in names.
            m_fieldList->addItem(m_columns.at(int(names.indexOf(p.column))).second);
        }
    }
    // Add is enabled only when both drop-downs have entries. Delete stays enabled and does nothing
    // when no row is current.
    const bool both = m_headings->count() > 0 && m_fields->count() > 0;
    m_add->setEnabled(both);
}

ImportMapping::Pairs TSelectExcelFieldForm::pairs() const
{
    ImportMapping::Pairs out;
    // Rows are paired by index, up to the shorter list's length.
    for (int i = 0; i < m_headingList->count() && i < m_fieldList->count(); ++i) {
        const QString caption = m_fieldList->item(i)->text();
        // A caption is turned back into a column name through the first column with that caption.
        // A caption that matches no column gives no pair.
        for (const auto& c : m_columns)
            if (c.second == caption) {
                out << ImportMapping::Pair{c.first, m_headingList->item(i)->text()};
                break;
            }
    }
    return out;
}

void TSelectExcelFieldForm::selectRow(int row)
{
    // The current-row checks make selectRow a no-op when it is re-entered from the
    // currentRowChanged it caused.
    if (m_headingList->currentRow() != row)
        m_headingList->setCurrentRow(row);
    if (m_fieldList->currentRow() != row)
        m_fieldList->setCurrentRow(row);
}

void TSelectExcelFieldForm::Button_AddClick()
{
    // The same guard as the disabled Add button, for when the slot is called directly.
    if (m_headings->count() == 0 || m_fields->count() == 0)
        return;
    const bool archive = m_kind == Kind::Archive;
    auto refuse = [](const QString& text, QWidget* focus) {
        ShowWarning(text);
        focus->setFocus();
    };
    const QString heading = m_headings->currentText();
    const QString field = m_fields->currentText();
    if (m_headings->currentIndex() < 0 || heading.isEmpty())
        return refuse(QStringLiteral("必须选择EXCEL导入字段"), m_headings);
    if (m_fields->currentIndex() < 0 || field.isEmpty())
        return refuse(archive ? QStringLiteral("必须选择档案资料导入字段")
                              : QStringLiteral("必须选择档案明细资料导入字段"),
                      m_fields);
    // Each heading and each field caption can appear at most once in the lists, so a column is
    // never filled from two headings and a heading never fills two columns.
    for (int i = 0; i < m_headingList->count(); ++i)
        if (m_headingList->item(i)->text() == heading)
            return refuse(QStringLiteral("已有此项EXCEL导入字段"), m_headings);
    for (int i = 0; i < m_fieldList->count(); ++i)
        if (m_fieldList->item(i)->text() == field)
            return refuse(archive ? QStringLiteral("已有此项档案导入字段") : QStringLiteral("已有此项档案明细导入字段"),
                          m_fields);
    m_headingList->addItem(heading);
    m_fieldList->addItem(field);
    // The new pair becomes current in both lists.
    selectRow(m_headingList->count() - 1);
}

void TSelectExcelFieldForm::Button_DeleteClick()
{
    const int row = m_headingList->currentRow();
    if (row < 0)
        return;
    delete m_headingList->takeItem(row);
    delete m_fieldList->takeItem(row);
    // The row that moves into the deleted slot is selected, or the new last row. For example,
    // deleting row 2 of three selects row 1. Emptying the lists passes -1, which leaves no row
    // current.
    selectRow(qMin(row, m_headingList->count() - 1));
}

void TSelectExcelFieldForm::okButtonClick()
{
    const ImportMapping::Pairs chosen = pairs();
    if (chosen.isEmpty()) {
        ShowWarning(QStringLiteral("没有设置要导入的字段"));
        return;
    }
    QString error;
    // On failure, write's error text is shown and the dialog stays open for another try.
    if (!ImportMapping::write(mappingTable(), chosen, &error)) {
        ShowWarning(error);
        return;
    }
    accept();
}

void TSelectExcelFieldForm::keyPressEvent(QKeyEvent* event)
{
    // F3 confirms, as 确定 does. F4 and F12 close, as 关闭 does.
    switch (event->key()) {
    case Qt::Key_F3:
        okButtonClick();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
