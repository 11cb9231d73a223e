#pragma once

#include "gui/report/ReportDialog.h"

class QLineEdit;

// "请输入表格的行列的数目": the rows and columns of a new table (digits only; 10 rows and 6 columns unless
// changed).
class TfrmNewTable : public ReportDialog
{
    Q_OBJECT

public:
    explicit TfrmNewTable(QWidget* parent = nullptr);

    QLineEdit* rowsEdit() const { return m_rows; }
    QLineEdit* columnsEdit() const { return m_columns; }
    int rows() const;
    int columns() const;

public slots:
    void confirm() override;

private:
    QLineEdit* m_rows;
    QLineEdit* m_columns;
};
