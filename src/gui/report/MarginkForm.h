#pragma once

#include "gui/report/ReportDialog.h"

class QLabel;
class QSpinBox;
class TReportControl;

// The page of a template as the margin and paper dialogs change it: applied to the template only on OK.
struct ReportPageSettings
{
    int pageWidth = 0;
    int pageHeight = 0;
    int paperSize = 0;
    int orientation = 0;
    int paperLength = 0;
    int paperWidth = 0;
    int leftMm = 0;
    int topMm = 0;
    int rightMm = 0;
    int bottomMm = 0;

    static ReportPageSettings of(const TReportControl& report);
    // Page size, paper and margins into the template (the layout pass is the caller's).
    void applyTo(TReportControl& report) const;
    bool operator==(const ReportPageSettings&) const = default;
};

// "报表属性设置" of the designer: the four margins in millimetres and the paper ("Setup": a custom size or
// a standard paper from the printer set-up). 取消 gives back the paper the template had.
class TMarginkForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TMarginkForm(const TReportControl& report, QWidget* parent = nullptr);

    // The page with the margins typed.
    ReportPageSettings settings() const;
    QSpinBox* marginBox(int i) const { return m_margin[i]; } // left, top, right, bottom
    QLabel* paperLabel() const { return m_paperLabel; }

public slots:
    // "设置选择窗口": custom size or standard paper.
    void setup();
    void customPaper();
    void standardPaper();

private:
    void showPaper();

    ReportPageSettings m_page;
    QSpinBox* m_margin[4];
    QLabel* m_paperLabel;
};

// "自定义纸张大小设置窗口": the paper's width and height in millimetres.
class TSetPrintPaperForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TSetPrintPaperForm(int widthMm, int heightMm, QWidget* parent = nullptr);

    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    int widthMm() const;
    int heightMm() const;

public slots:
    void confirm() override;

private:
    QSpinBox* m_width;
    QSpinBox* m_height;
};
