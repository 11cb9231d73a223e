/*
 * Builds a dialog of six check boxes, one per diagonal flag, and converts between their ticks and
 * a bit set. setFlags() ticks each box whose bit is set. flags() ORs together the bits of the
 * ticked boxes, so bits outside the six flags are dropped on the way back.
 */
#include "gui/report/DiagonalForm.h"

#include "core/report/ReportCell.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

const quint32 Flags[6] = {CellDiagonal::Left1,  CellDiagonal::Left2,  CellDiagonal::Left3,
                          CellDiagonal::Right1, CellDiagonal::Right2, CellDiagonal::Right3};

} // namespace

TDiagonalForm::TDiagonalForm(QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("DiagonalForm"));
    setWindowTitle(QStringLiteral("斜线设置"));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        const QString caption =
            (i < 3 ? QStringLiteral("左斜线") : QStringLiteral("右斜线")) + QString::number(i % 3 + 1);
        m_check[i] = new QCheckBox(caption, this);
        m_check[i]->setObjectName(QStringLiteral("check_%1").arg(i));
        // Row is i % 3 and column is i / 3, so the three left diagonals stack in the first column
        // and the right ones in the second.
        grid->addWidget(m_check[i], i % 3, i / 3);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
}

void TDiagonalForm::setFlags(quint32 flags)
{
    for (int i = 0; i < 6; ++i)
        m_check[i]->setChecked(flags & Flags[i]);
}

quint32 TDiagonalForm::flags() const
{
    quint32 f = 0;
    for (int i = 0; i < 6; ++i)
        if (m_check[i]->isChecked())
            f |= Flags[i];
    return f;
}
