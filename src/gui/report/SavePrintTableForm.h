#pragma once

#include "gui/report/ReportDialog.h"

class QLineEdit;

// "报表模板标题录入编辑选择窗口": the title under which a template is registered (at most 50 characters).
class TSavePrintTableForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TSavePrintTableForm(const QString& title, QWidget* parent = nullptr);

    QLineEdit* titleEdit() const { return m_edit; }
    QString title() const;

public slots:
    void confirm() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
};
