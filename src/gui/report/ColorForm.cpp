/*
 * Dialog for a cell's text and back colours, kept as Windows colour values in m_text and m_back.
 * setColors loads them. The two buttons each open the colour dialog on the current value, and
 * every change repaints the sample label through its palette. The caller reads textColor and
 * backColor after acceptance.
 */
#include "gui/report/ColorForm.h"

#include "core/report/ReportCell.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TColorForm::TColorForm(QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("颜色设置"));
    auto* fore = new QPushButton(QStringLiteral("前景色"), this);
    fore->setObjectName(QStringLiteral("button_text"));
    fore->setAutoDefault(false);
    auto* back = new QPushButton(QStringLiteral("背景色"), this);
    back->setObjectName(QStringLiteral("button_back"));
    back->setAutoDefault(false);
    m_sample = new QLabel(QStringLiteral("汉字 AaBb 123"), this);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(160, 60);
    m_sample->setFrameShape(QFrame::Box);
    // Auto fill is what makes the label paint the palette's Window colour as its background.
    m_sample->setAutoFillBackground(true);
    connect(fore, &QPushButton::clicked, this, &TColorForm::chooseText);
    connect(back, &QPushButton::clicked, this, &TColorForm::chooseBack);
    auto* side = new QVBoxLayout;
    side->addWidget(fore);
    side->addWidget(back);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_sample, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
    // The sample shows the member defaults until setColors is called.
    showSample();
}

void TColorForm::setColors(quint32 text, quint32 back)
{
    m_text = text;
    m_back = back;
    showSample();
}

void TColorForm::chooseText()
{
    const QColor c = QColorDialog::getColor(colorFromWin(m_text), this, QStringLiteral("前景色"));
    // Cancelling the colour dialog gives an invalid colour, which leaves the stored value
    // unchanged.
    if (c.isValid()) {
        m_text = colorToWin(c);
        showSample();
    }
}

void TColorForm::chooseBack()
{
    const QColor c = QColorDialog::getColor(colorFromWin(m_back), this, QStringLiteral("背景色"));
    if (c.isValid()) {
        m_back = colorToWin(c);
        showSample();
    }
}

void TColorForm::showSample()
{
    QPalette p = m_sample->palette();
    // WindowText colours the sample text and Window its background, both converted from the
    // Windows values.
    p.setColor(QPalette::WindowText, colorFromWin(m_text));
    p.setColor(QPalette::Window, colorFromWin(m_back));
    m_sample->setPalette(p);
}
