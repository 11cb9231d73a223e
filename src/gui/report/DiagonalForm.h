#pragma once

#include "gui/report/ReportDialog.h"

class QCheckBox;

// "斜线设置": the six diagonals of the chosen cells as one set of flags.
class TDiagonalForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TDiagonalForm(QWidget* parent = nullptr);

    void setFlags(quint32 flags);
    quint32 flags() const;
    QCheckBox* check(int i) const { return m_check[i]; } // in the order 左斜线1..3, 右斜线1..3

private:
    QCheckBox* m_check[6];
};
