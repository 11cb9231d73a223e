#pragma once

#include "gui/report/ReportDialog.h"

class QSpinBox;

// "横向拆分单元格": into how many pieces (2 to 50) the chosen cell is split side by side.
class TVSplitForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TVSplitForm(QWidget* parent = nullptr);

    QSpinBox* countBox() const { return m_count; }
    int count() const;

private:
    QSpinBox* m_count;
};
