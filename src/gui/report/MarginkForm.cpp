/*
 * Keeps the designer's page settings as a value copy while the dialog is open and writes nothing
 * to the template itself. ReportPageSettings copies page size, paper code, orientation, paper
 * dimensions and margins out of a TReportControl, and applyTo() writes them back. The dialog edits
 * its own copy through the margin boxes and through two paper paths, customPaper() and
 * standardPaper(), both reached from setup(). settings() is what the caller applies, so a
 * cancelled dialog leaves the template untouched.
 */
#include "gui/report/MarginkForm.h"

#include "core/common/MessageSink.h"
#include "core/report/ReportRunTime.h"
#include "gui/dialogs/SelectItemForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

ReportPageSettings ReportPageSettings::of(const TReportControl& r)
{
    return {r.pageWidth(),  r.pageHeight(),   r.paperSize(),   r.orientation(),   r.paperLength(),
            r.paperWidth(), r.leftMarginMm(), r.topMarginMm(), r.rightMarginMm(), r.bottomMarginMm()};
}

void ReportPageSettings::applyTo(TReportControl& r) const
{
    r.setPageSize(pageWidth, pageHeight);
    r.setPaper(paperSize, orientation, paperLength, paperWidth);
    r.setMarginsMm(leftMm, topMm, rightMm, bottomMm);
}

TMarginkForm::TMarginkForm(const TReportControl& report, QWidget* parent)
    : ReportDialog(parent), m_page(ReportPageSettings::of(report))
{
    setObjectName(QStringLiteral("MarginkForm"));
    setWindowTitle(QStringLiteral("报表属性设置"));
    const QString captions[4] = {QStringLiteral("左边距:"), QStringLiteral("上边距:"), QStringLiteral("右边距:"),
                                 QStringLiteral("下边距:")};
    const QString names[4] = {QStringLiteral("edit_left"), QStringLiteral("edit_top"), QStringLiteral("edit_right"),
                              QStringLiteral("edit_bottom")};
    // Starting margins come from the copied settings; each box is limited to 0–200 mm and
    // registered through addInput.
    const int values[4] = {m_page.leftMm, m_page.topMm, m_page.rightMm, m_page.bottomMm};
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("单位:毫米"), this));
    for (int i = 0; i < 4; ++i) {
        m_margin[i] = new QSpinBox(this);
        m_margin[i]->setObjectName(names[i]);
        m_margin[i]->setRange(0, 200);
        m_margin[i]->setValue(values[i]);
        m_margin[i]->setAccessibleName(captions[i]);
        addInput(m_margin[i]);
        form->addRow(captions[i], m_margin[i]);
    }
    m_paperLabel = new QLabel(this);
    m_paperLabel->setObjectName(QStringLiteral("paper"));
    auto* setupButton = new QPushButton(QStringLiteral("Setup"), this);
    setupButton->setObjectName(QStringLiteral("button_setup"));
    // Not auto-default, so the button does not become the dialog's default when it gets focus, and
    // Enter does not press it.
    setupButton->setAutoDefault(false);
    connect(setupButton, &QPushButton::clicked, this, &TMarginkForm::setup);
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(m_paperLabel, 1);
    paperRow->addWidget(setupButton);
    form->addRow(QStringLiteral("打印纸:"), paperRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
    showPaper();
}

ReportPageSettings TMarginkForm::settings() const
{
    // Starts from m_page so that a paper chosen in either paper path is kept; only the margins are
    // taken from the boxes.
    ReportPageSettings s = m_page;
    s.leftMm = m_margin[0]->value();
    s.topMm = m_margin[1]->value();
    s.rightMm = m_margin[2]->value();
    s.bottomMm = m_margin[3]->value();
    return s;
}

void TMarginkForm::showPaper()
{
    const int w = int(std::lround(m_page.pageWidth / TReportControl::PixelsPerMmX));
    const int h = int(std::lround(m_page.pageHeight / TReportControl::PixelsPerMmY));
    QString name;
    // Code 256 is what customPaper() writes and 0 carries no paper code, so both are named 自定义
    // (custom). Any other code gets its name from the page layout the run time builds for a probe
    // control with that paper.
    if (m_page.paperSize == 256 || m_page.paperSize == 0)
        name = QStringLiteral("自定义");
    else {
        TReportControl probe;
        probe.setPaper(m_page.paperSize, m_page.orientation, m_page.paperLength, m_page.paperWidth);
        name = TReportRunTime::pageLayout(probe).pageSize().name();
    }
    // A paper with code 0 that measures exactly 210 × 297 mm is still labelled A4.
    if (m_page.paperSize == 0 && w == 210 && h == 297)
        name = QStringLiteral("A4");
    m_paperLabel->setText(QStringLiteral("%1  %2 × %3 毫米").arg(name).arg(w).arg(h));
}

void TMarginkForm::setup()
{
    // Choice 1 opens a custom size and choice 2 a standard paper; any other answer leaves the page
    // unchanged.
    const int choice = ChooseQuery2Pre(1, QStringLiteral("设置自定义纸张大小"), QStringLiteral("设置标准纸张大小"),
                                       QStringLiteral("设置选择窗口"), this);
    if (choice == 1)
        customPaper();
    else if (choice == 2)
        standardPaper();
}

void TMarginkForm::customPaper()
{
    // The form opens with the current page size in millimetres; on OK those millimetres are turned
    // back into pixels.
    TSetPrintPaperForm form(int(std::lround(m_page.pageWidth / TReportControl::PixelsPerMmX)),
                            int(std::lround(m_page.pageHeight / TReportControl::PixelsPerMmY)), this);
    if (form.exec() != QDialog::Accepted)
        return;
    m_page.pageWidth = int(std::lround(form.widthMm() * TReportControl::PixelsPerMmX));
    m_page.pageHeight = int(std::lround(form.heightMm() * TReportControl::PixelsPerMmY));
    m_page.paperSize = 256;
    // A custom paper is always recorded with orientation 1, the value standardPaper() uses for
    // portrait.
    m_page.orientation = 1;
    // The paper the printer is told: the typed size, in tenths of a millimetre.
    m_page.paperLength = form.heightMm() * 10;
    // For example, 210 × 297 typed gives paperWidth 2100 and paperLength 2970.
    m_page.paperWidth = form.widthMm() * 10;
    showPaper();
}

void TMarginkForm::standardPaper()
{
    // A default control receives the current settings only so that the run time can turn them into
    // a QPageLayout to preset the printer dialog.
    TReportControl probe;
    ReportPageSettings current = m_page;
    current.applyTo(probe);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(TReportRunTime::pageLayout(probe));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout paper = printer.pageLayout();
    const QSize px = TReportRunTime::designPageSize(paper);
    m_page.pageWidth = px.width();
    m_page.pageHeight = px.height();
    QSizeF mm = paper.pageSize().size(QPageSize::Millimeter);
    // Paper dimensions are stored short side first, so 297 × 210 mm becomes 210 × 297, giving
    // paperWidth 2100 and paperLength 2970. Landscape is recorded separately as orientation 2.
    if (mm.width() > mm.height())
        mm.transpose();
    m_page.paperSize = TReportRunTime::paperCode(paper.pageSize());
    m_page.orientation = paper.orientation() == QPageLayout::Landscape ? 2 : 1;
    m_page.paperLength = int(std::lround(mm.height() * 10));
    m_page.paperWidth = int(std::lround(mm.width() * 10));
    showPaper();
}

TSetPrintPaperForm::TSetPrintPaperForm(int widthMm, int heightMm, QWidget* parent) : ReportDialog(parent)
{
    setObjectName(QStringLiteral("SetPrintPaperForm"));
    setWindowTitle(QStringLiteral("自定义纸张大小设置窗口"));
    auto box = [this](const QString& name, const QString& caption, int value) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        // 0 stands for "nothing typed"; a sheet is at least 20 mm and at most 2 m.
        s->setRange(0, 2000);
        s->setSpecialValueText(QStringLiteral(" "));
        s->setValue(value);
        s->setAccessibleName(caption);
        addInput(s);
        return s;
    };
    m_width = box(QStringLiteral("edit_width"), QStringLiteral("纸张宽度:"), widthMm);
    m_height = box(QStringLiteral("edit_height"), QStringLiteral("纸张高度:"), heightMm);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("单位:毫米"), this));
    form->addRow(QStringLiteral("纸张宽度:"), m_width);
    form->addRow(QStringLiteral("纸张高度:"), m_height);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(QStringLiteral("确定[F3]"), QStringLiteral("取消[F12]")));
}

int TSetPrintPaperForm::widthMm() const
{
    return m_width->value();
}

int TSetPrintPaperForm::heightMm() const
{
    return m_height->value();
}

// Values under 20, including 0 shown as blank, are refused with a warning and the focus moves to
// that box. Width is checked before height.
void TSetPrintPaperForm::confirm()
{
    if (m_width->value() < 20) {
        ShowWarning(QStringLiteral("必须输入纸张宽度"));
        m_width->setFocus();
        return;
    }
    if (m_height->value() < 20) {
        ShowWarning(QStringLiteral("必须输入纸张高度"));
        m_height->setFocus();
        return;
    }
    accept();
}
