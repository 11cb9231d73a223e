/*
 * Dialog listing the templates of one group and kind from TemplateStore, for choosing one,
 * renaming its title or deleting it. m_rows holds the entries in grid order, so a grid row is also
 * an index into m_rows. reload refills both and keeps the chosen template when it still exists.
 * editRow starts an edit mode that locks the grid, OK and close until saveRow or cancelRow ends
 * it, and updateState keeps the buttons in step with it. m_modified records that a rename or
 * delete went through, and confirm stores the chosen entry in m_chosen.
 */
#include "gui/report/SavePrintTableEditForm.h"

#include "core/common/MessageSink.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TSavePrintTableEditForm::TSavePrintTableEditForm(const QString& group, const QString& kind, const TemplatePlace& place,
                                                 QWidget* parent)
    : ReportDialog(parent), m_group(group), m_kind(kind), m_place(place)
{
    setObjectName(QStringLiteral("SavePrintTableEditForm"));
    setWindowTitle(QStringLiteral("报表模板资料录入编辑窗口"));
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setAccessibleName(QStringLiteral("报表模板"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("报表名称"), QStringLiteral("序号")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 300);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("edit_title"));
    m_title->setAccessibleName(QStringLiteral("报表模板标题"));
    m_title->setMaxLength(TemplateStore::MaxTitleLength);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("报表模板标题"), m_title);

    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_edit = button(QStringLiteral("button_edit"), QStringLiteral("编辑[F6]"));
    m_delete = button(QStringLiteral("button_delete"), QStringLiteral("删除[F7]"));
    m_save = button(QStringLiteral("button_save"), QStringLiteral("保存[F8]"));
    m_cancel = button(QStringLiteral("button_cancel"), QStringLiteral("取消[F9]"));
    connect(m_edit, &QPushButton::clicked, this, &TSavePrintTableEditForm::editRow);
    connect(m_delete, &QPushButton::clicked, this, &TSavePrintTableEditForm::deleteRow);
    connect(m_save, &QPushButton::clicked, this, &TSavePrintTableEditForm::saveRow);
    connect(m_cancel, &QPushButton::clicked, this, &TSavePrintTableEditForm::cancelRow);
    // buttonRow gives stretch, OK, close. Inserting four times at 0 puts edit, delete, save and
    // cancel first, and the stretch inserted at 4 lands beside the existing one, so these buttons
    // sit left and OK and close sit right.
    auto* row = buttonRow();
    row->insertWidget(0, m_cancel);
    row->insertWidget(0, m_save);
    row->insertWidget(0, m_delete);
    row->insertWidget(0, m_edit);
    row->insertStretch(4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(form);
    layout->addLayout(row);
    resize(620, 380);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, &TSavePrintTableEditForm::showCurrent);
    // The grid is disabled while editing; the check also keeps a double click from choosing then.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!m_editing)
            confirm();
    });
    reload();
}

QPushButton* TSavePrintTableEditForm::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void TSavePrintTableEditForm::reload()
{
    // The printId is read before m_rows is replaced, because the row index may point elsewhere
    // afterwards.
    const QString current = currentRow() >= 0 ? m_rows.value(currentRow()).printId : QString();
    QString error;
    m_rows = TemplateStore::list(m_group, m_kind, &error);
    // A listing error is shown, but the returned list, possibly empty, is still put in the grid.
    if (!error.isEmpty())
        ShowError(error);
    m_grid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_rows[i].printName));
        m_grid->setItem(i, 1, new QTableWidgetItem(m_rows[i].printId));
    }
    // Row 0 is chosen first, so a remembered template that has gone, such as one just deleted,
    // leaves the first row chosen.
    if (!m_rows.isEmpty())
        m_grid->selectRow(0);
    if (!current.isEmpty())
        selectTemplate(current);
    showCurrent();
    updateState();
}

// Without a match the selection stays as it was; with single selection, a repeated id ends on its
// last row.
void TSavePrintTableEditForm::selectTemplate(const QString& printId)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].printId == printId)
            m_grid->selectRow(i);
}

int TSavePrintTableEditForm::currentRow() const
{
    // -1 when nothing is selected or the grid has no selection model.
    const auto rows = m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TSavePrintTableEditForm::showCurrent()
{
    // Skipped while editing, so a selection change does not overwrite the title being typed.
    if (m_editing)
        return;
    const int row = currentRow();
    m_title->setText(row >= 0 ? m_rows[row].printName : QString());
}

void TSavePrintTableEditForm::updateState()
{
    const bool any = currentRow() >= 0;
    m_grid->setEnabled(!m_editing);
    m_title->setReadOnly(!m_editing);
    m_edit->setEnabled(!m_editing && any);
    m_delete->setEnabled(!m_editing && any);
    m_save->setEnabled(m_editing);
    m_cancel->setEnabled(m_editing);
    okButton()->setEnabled(!m_editing);
}

void TSavePrintTableEditForm::editRow()
{
    if (m_editing || currentRow() < 0)
        return;
    m_editing = true;
    updateState();
    m_title->setFocus();
    m_title->selectAll();
}

void TSavePrintTableEditForm::saveRow()
{
    if (!m_editing)
        return;
    // Surrounding spaces are trimmed, and a title that is empty after trimming is refused with the
    // focus back in the box.
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        ShowWarning(QStringLiteral("必须输入报表模板标题"));
        m_title->setFocus();
        return;
    }
    const TemplateEntry row = m_rows[currentRow()];
    QString error;
    // On failure the form stays in edit mode, so the title can be corrected or the edit cancelled.
    if (!TemplateStore::renameTemplate(row.printIndex, row.printId, title, &error)) {
        ShowError(QStringLiteral("报表模板标题保存过程发生错误") + QLatin1Char('\n') + error);
        return;
    }
    m_editing = false;
    m_modified = true;
    reload();
    // Selected again by id, as the rename may have moved the entry in the reloaded list.
    selectTemplate(row.printId);
}

void TSavePrintTableEditForm::cancelRow()
{
    if (!m_editing)
        return;
    m_editing = false;
    showCurrent();
    updateState();
}

void TSavePrintTableEditForm::deleteRow()
{
    const int row = currentRow();
    if (m_editing || row < 0)
        return;
    const TemplateEntry entry = m_rows[row];
    if (!AskYesNo(QStringLiteral("确实要删除报表模板“") + entry.printName + QStringLiteral("”吗")))
        return;
    QString error;
    // The row leaves the grid only after the store reports success.
    if (!TemplateStore::deleteTemplate(m_place, entry.printIndex, entry.printId, &error)) {
        ShowError(QStringLiteral("报表模板删除过程发生错误") + QLatin1Char('\n') + error);
        return;
    }
    m_modified = true;
    reload();
}

void TSavePrintTableEditForm::confirm()
{
    // Choosing is refused while editing, since the typed title is not yet stored.
    if (m_editing)
        return;
    const int row = currentRow();
    if (row < 0) {
        ShowWarning(QStringLiteral("必须选择一个记录"));
        return;
    }
    m_chosen = m_rows[row];
    accept();
}

// ReportDialog's Escape, F4 and F12 call this, and so does the close button through
// QDialog::reject, so none of them can leave an unsaved edit.
void TSavePrintTableEditForm::reject()
{
    if (m_editing) {
        ShowWarning(QStringLiteral("必须保存或取消新增、修改的数据"));
        return;
    }
    ReportDialog::reject();
}

void TSavePrintTableEditForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F6:
        editRow();
        return;
    case Qt::Key_F7:
        deleteRow();
        return;
    case Qt::Key_F8:
        saveRow();
        return;
    case Qt::Key_F9:
        cancelRow();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter saves during an edit and otherwise chooses. No boxes are registered with addInput,
        // so ReportDialog's Enter walk is not used here.
        if (m_editing)
            saveRow();
        else
            confirm();
        return;
    default:
        ReportDialog::keyPressEvent(event);
    }
}
