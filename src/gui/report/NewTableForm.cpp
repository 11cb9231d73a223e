/*
 * Asks for the row and column count of a new table. Each line edit starts at a default; confirm()
 * accepts only counts in range, which are read back through rows() and columns().
 */
#include "gui/report/NewTableForm.h"

#include "core/common/MessageSink.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewTable::TfrmNewTable(QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("frmNewTable"));
    setWindowTitle(QStringLiteral("请输入表格的行列的数目"));
    auto edit = [this](const QString& name, const QString& caption, int value) {
        auto* e = new QLineEdit(QString::number(value), this);
        e->setObjectName(name);
        e->setAccessibleName(caption);
        // Only digits; a table of more than 200 lines or 100 cells a line is no page.
        e->setValidator(new QIntValidator(1, 999, e));
        e->setMaxLength(3);
        addInput(e);
        return e;
    };
    m_rows = edit(QStringLiteral("edit_rows"), QStringLiteral("行："), 10);
    m_columns = edit(QStringLiteral("edit_columns"), QStringLiteral("列："), 6);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("行："), m_rows);
    form->addRow(QStringLiteral("列："), m_columns);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
    resize(260, 120);
}

int TfrmNewTable::rows() const
{
    // toInt() of empty text is 0, which confirm() rejects.
    return m_rows->text().toInt();
}

int TfrmNewTable::columns() const
{
    return m_columns->text().toInt();
}

void TfrmNewTable::confirm()
{
    // Rows are checked before columns; a failing field gets a warning and the focus, and the
    // dialog stays open.
    if (rows() < 1 || rows() > 200) {
        ShowWarning(QStringLiteral("行数必须在1到200之间"));
        m_rows->setFocus();
        return;
    }
    if (columns() < 1 || columns() > 100) {
        ShowWarning(QStringLiteral("列数必须在1到100之间"));
        m_columns->setFocus();
        return;
    }
    accept();
}
