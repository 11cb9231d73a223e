/*
 * Dialog for the four border lines of a cell. Each edge index 0 to 3 (left, top, right, bottom)
 * has a check box for on or off and a width box offering 1 or 2. setBorders fills the controls
 * from one cell before exec, and after acceptance the caller reads border(edge) for each edge. The
 * two side buttons only set or clear all four check boxes at once.
 */
#include "gui/report/BorderForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBorderForm::TBorderForm(QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("BorderForm"));
    setWindowTitle(QStringLiteral("边框线"));
    const QString captions[4] = {QStringLiteral("左边线"), QStringLiteral("上边线"), QStringLiteral("右边线"),
                                 QStringLiteral("下边线")};
    const QString names[4] = {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"),
                              QStringLiteral("bottom")};
    auto* grid = new QGridLayout;
    // Index e is shared by captions, object names and both arrays, so border(e) and check(e) refer
    // to the same edge.
    for (int e = 0; e < 4; ++e) {
        m_check[e] = new QCheckBox(captions[e], this);
        m_check[e]->setObjectName(QStringLiteral("check_") + names[e]);
        // Every edge starts checked, so a form shown without setBorders returns all four lines on.
        m_check[e]->setChecked(true);
        m_width[e] = new QComboBox(this);
        m_width[e]->setObjectName(QStringLiteral("width_") + names[e]);
        m_width[e]->addItems({QStringLiteral("1"), QStringLiteral("2")});
        m_width[e]->setAccessibleName(captions[e] + QStringLiteral("宽度"));
        grid->addWidget(m_check[e], e, 0);
        grid->addWidget(new QLabel(QStringLiteral("宽度:"), this), e, 1);
        grid->addWidget(m_width[e], e, 2);
    }
    auto* all = new QPushButton(QStringLiteral("添加全部"), this);
    all->setObjectName(QStringLiteral("button_all"));
    // Not auto-default, so pressing Enter does not trigger these side buttons.
    all->setAutoDefault(false);
    auto* none = new QPushButton(QStringLiteral("取消全部"), this);
    none->setObjectName(QStringLiteral("button_none"));
    none->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, &TBorderForm::checkAll);
    connect(none, &QPushButton::clicked, this, &TBorderForm::clearAll);
    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addSpacing(16);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
}

void TBorderForm::setBorders(const TReportCell& cell)
{
    for (int e = 0; e < 4; ++e) {
        const CellBorder b = cell.border(e);
        m_check[e]->setChecked(b.isOn());
        // Widths of 2 or more show as "2" and anything lower, including 0, shows as "1"; for
        // example width 3 reads back as 2.
        m_width[e]->setCurrentIndex(b.width >= 2 ? 1 : 0);
    }
}

CellBorder TBorderForm::border(int edge) const
{
    // The width is the combo index plus one, so index 0 gives 1 and index 1 gives 2. An unchecked
    // edge still carries its chosen width. The edge must be 0 to 3, as both arrays have four
    // slots.
    return {quint8(m_check[edge]->isChecked() ? 1 : 0), m_width[edge]->currentIndex() + 1};
}

void TBorderForm::checkAll()
{
    for (QCheckBox* c : m_check)
        c->setChecked(true);
}

void TBorderForm::clearAll()
{
    for (QCheckBox* c : m_check)
        c->setChecked(false);
}
