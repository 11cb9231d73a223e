#pragma once

#include "core/report/ReportCell.h"
#include "gui/report/ReportDialog.h"

class QCheckBox;
class QComboBox;

// "边框线": the four lines of the chosen cells, each on or off with a width of 1 or 2.
class TBorderForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TBorderForm(QWidget* parent = nullptr);

    // Filled from the current cell.
    void setBorders(const TReportCell& cell);
    CellBorder border(int edge) const; // 0 left, 1 top, 2 right, 3 bottom
    QCheckBox* check(int edge) const { return m_check[edge]; }
    QComboBox* widthBox(int edge) const { return m_width[edge]; }

public slots:
    void checkAll();
    void clearAll();

private:
    QCheckBox* m_check[4];
    QComboBox* m_width[4];
};
