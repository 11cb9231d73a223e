/*
 * Desktop preview and printing for report run times. install registers one static
 * GuiReportPrintHost with ReportPrintHost, so its preview and print go through the free functions
 * here. buildWithNotice builds pages behind a small notice window and then shows the run time's
 * warnings and, on failure, its error text. print prepares a high-resolution printer from the
 * template and takes the range from the system dialog or the test hook. A set hook also counts as
 * an installed printer.
 */
#include "gui/report/ReportPrinting.h"

#include "core/common/MessageSink.h"
#include "core/report/ReportRunTime.h"
#include "gui/report/PreviewForm.h"

#include <QApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace ReportPrinting {

namespace {

// A function-local static, created on first use, so every call sees the same hook.
std::function<bool(QPrinter&, int)>& dialogHook()
{
    static std::function<bool(QPrinter&, int)> hook;
    return hook;
}

class GuiReportPrintHost : public ReportPrintHost
{
public:
    bool preview(TReportRunTime& runTime, int startPage) override
    {
        return ReportPrinting::preview(runTime, startPage, QApplication::activeWindow());
    }
    bool print(TReportRunTime& runTime, bool showDialog) override
    {
        // Pages left from an earlier preview may show data that has changed since: printing builds anew.
        if (!hasPrinter()) {
            ShowWarning(QStringLiteral("未安装打印机"));
            return false;
        }
        if (!buildWithNotice(runTime, QApplication::activeWindow()))
            return false;
        return ReportPrinting::print(runTime, showDialog, QApplication::activeWindow());
    }
};

} // namespace

void install()
{
    static GuiReportPrintHost host;
    ReportPrintHost::setInstance(&host);
}

bool hasPrinter()
{
    return dialogHook() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

void setPrintDialogHook(std::function<bool(QPrinter&, int)> hook)
{
    dialogHook() = std::move(hook);
}

bool buildWithNotice(TReportRunTime& runTime, QWidget* parent, int firstPages)
{
    // A title bar without close buttons, so the notice cannot be dismissed while the build runs.
    QDialog notice(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    notice.setObjectName(QStringLiteral("BuildNotice"));
    notice.setWindowTitle(QStringLiteral("提示"));
    auto* label = new QLabel(QStringLiteral("正在形成报表，请稍候......"), &notice);
    auto* layout = new QVBoxLayout(&notice);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(label);
    notice.show();
    // Lets the notice paint before the blocking build, without handling clicks or keys meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool ok = runTime.buildFirstPages(firstPages);
    notice.hide();
    // Warnings are shown even when the build succeeded.
    for (const QString& warning : runTime.warnings())
        ShowWarning(warning);
    if (!ok)
        ShowWarning(runTime.errorText());
    return ok;
}

void preparePrinter(QPrinter& printer, const TReportControl& tpl)
{
    printer.setPageLayout(TReportRunTime::pageLayout(tpl));
    printer.setFullPage(false);
}

bool preview(TReportRunTime& runTime, int startPage, QWidget* parent)
{
    // The preview needs no printer: the pages are drawn on the screen and can go to a PDF file.
    // Only the pages up to the first one shown are counted before it shows; the preview counts the rest.
    if (!buildWithNotice(runTime, parent, qMax(1, startPage) + 1))
        return false;
    TPreviewForm form(runTime, parent);
    form.showPage(startPage);
    form.exec();
    return true;
}

bool print(TReportRunTime& runTime, bool showDialog, QWidget* parent, const std::function<bool()>& cancelled)
{
    if (!hasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return false;
    }
    // Pages already built are printed as they are; a build happens only when there are none.
    if (runTime.pageCount() == 0 && !buildWithNotice(runTime, parent))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, runTime.templateControl());
    printer.setDocName(runTime.title());
    // Without the dialog, or when the dialog's range is not a page range, every page from 1 to the
    // count is printed.
    int from = 1, to = runTime.pageCount();
    if (showDialog) {
        printer.setFromTo(1, to);
        if (dialogHook()) {
            // A hook returning false cancels printing just as a rejected dialog does.
            if (!dialogHook()(printer, to))
                return false;
        } else {
            QPrintDialog dialog(&printer, parent);
            dialog.setMinMax(1, to);
            dialog.setOption(QAbstractPrintDialog::PrintPageRange);
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
        if (printer.printRange() == QPrinter::PageRange) {
            from = printer.fromPage();
            to = printer.toPage();
        }
    }
    return runTime.printPages(printer, from, to, cancelled);
}

} // namespace ReportPrinting
