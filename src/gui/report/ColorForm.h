#pragma once

#include "gui/report/ReportDialog.h"

class QLabel;
class QPushButton;

// "颜色设置": the text colour ("前景色") and back colour ("背景色") of the chosen cells, each from the colour
// dialog, with a sample of the text on the back colour.
class TColorForm : public ReportDialog
{
    Q_OBJECT

public:
    explicit TColorForm(QWidget* parent = nullptr);

    // Windows colour values (0x00BBGGRR); back colour 0x00FFFFFF is no fill.
    void setColors(quint32 text, quint32 back);
    quint32 textColor() const { return m_text; }
    quint32 backColor() const { return m_back; }
    QLabel* sample() const { return m_sample; }

public slots:
    void chooseText();
    void chooseBack();

private:
    void showSample();

    quint32 m_text = 0;
    quint32 m_back = 0x00FFFFFF;
    QLabel* m_sample;
};
