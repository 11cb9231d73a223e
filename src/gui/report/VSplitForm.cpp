/*
 * Asks into how many side-by-side pieces a cell is split. A spin box limits the answer to 2 to 50
 * and starts at 2, and the caller reads count() once the dialog is accepted.
 */
#include "gui/report/VSplitForm.h"

#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

TVSplitForm::TVSplitForm(QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("VSplitForm"));
    setWindowTitle(QStringLiteral("横向拆分单元格"));
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("edit_count"));
    // The spin box keeps its value in this range, so count() never returns less than 2 or more
    // than 50.
    m_count->setRange(2, 50);
    m_count->setValue(2);
    m_count->setAccessibleName(QStringLiteral("拆分个数"));
    addInput(m_count);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("拆分个数"), m_count);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
    resize(240, 100);
}

int TVSplitForm::count() const
{
    return m_count->value();
}
