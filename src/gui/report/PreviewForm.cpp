/*
 * Shows a report's finished pages one at a time while the run time may still be counting them. The
 * constructor shows page 1 and, if counting is unfinished, starts a zero-interval timer. That
 * timer's countStep() counts a little more on each pass of the event loop, until the run time
 * reports every page counted or fails. showPage() loads the chosen page into m_pageReport, which
 * the page view draws. placePage() positions the view on the scroll canvas, and updateButtons()
 * matches the buttons and status line to the page, the count and the printing state.
 */
#include "gui/report/PreviewForm.h"

#include "core/common/MessageSink.h"
#include "core/report/ReportRunTime.h"
#include "gui/report/MarginForm.h"
#include "gui/report/ReportPageView.h"
#include "gui/report/ReportPrinting.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Path shared by every preview; it is set by setNextPdfPath() and used once by the next
// exportPdf().
QString g_nextPdfPath;
}

TPreviewForm::TPreviewForm(TReportRunTime& runTime, QWidget* parent) : QDialog(parent), m_runTime(runTime)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("打印预览"));
    setModal(true);
    resize(715, 550);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    m_first = button(QStringLiteral("button_first"), QStringLiteral("第一页"));
    m_prior = button(QStringLiteral("button_prior"), QStringLiteral("上一页"));
    m_next = button(QStringLiteral("button_next"), QStringLiteral("下一页"));
    m_last = button(QStringLiteral("button_last"), QStringLiteral("最后一页"));
    m_zoomIn = button(QStringLiteral("button_zoomIn"), QStringLiteral("放大"));
    m_zoomOut = button(QStringLiteral("button_zoomOut"), QStringLiteral("缩小"));
    m_fit = button(QStringLiteral("button_fit"), QStringLiteral("最适合的宿放比例"));
    m_setup = button(QStringLiteral("button_setup"), QStringLiteral("打印设置"));
    m_print = button(QStringLiteral("button_print"), QStringLiteral("打印"));
    m_stopButton = button(QStringLiteral("button_stop"), QStringLiteral("中止打印"));
    m_pdf = button(QStringLiteral("button_pdf"), QStringLiteral("导出PDF"));
    m_close = button(QStringLiteral("button_close"), QStringLiteral("关闭"));
    for (QToolButton* b :
         {m_first, m_prior, m_next, m_last, m_zoomIn, m_zoomOut, m_fit, m_setup, m_print, m_stopButton, m_pdf, m_close})
        bar->addWidget(b);
    bar->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageArea"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The canvas is sized by placePage(), not by the scroll area, so the page keeps its zoomed
    // size and can be scrolled.
    m_scroll->setWidgetResizable(false);
    m_canvas = new QWidget;
    m_canvas->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_canvas);
    m_view = new ReportPageView(m_canvas);
    m_view->setReport(&m_pageReport);
    // The page is placed in the area the layout gives the viewport, which it knows only after the dialog's
    // own resize event.
    m_scroll->viewport()->installEventFilter(this);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusBar"));
    m_status->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);

    connect(m_first, &QToolButton::clicked, this, &TPreviewForm::firstPage);
    connect(m_prior, &QToolButton::clicked, this, &TPreviewForm::priorPage);
    connect(m_next, &QToolButton::clicked, this, &TPreviewForm::nextPage);
    connect(m_last, &QToolButton::clicked, this, &TPreviewForm::lastPage);
    connect(m_zoomIn, &QToolButton::clicked, this, &TPreviewForm::zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &TPreviewForm::zoomOut);
    connect(m_fit, &QToolButton::clicked, this, &TPreviewForm::fit);
    connect(m_setup, &QToolButton::clicked, this, &TPreviewForm::pageSetup);
    connect(m_print, &QToolButton::clicked, this, &TPreviewForm::printAll);
    connect(m_stopButton, &QToolButton::clicked, this, &TPreviewForm::stopPrinting);
    connect(m_pdf, &QToolButton::clicked, this, &TPreviewForm::exportPdf);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    // A click on the page makes the next zoom step start from 100 percent; the page stays as it is.
    connect(m_view, &ReportPageView::clicked, this, [this] { m_zoom = 100; });

    // The warnings told before the preview opened are not told again.
    m_warningsShown = int(m_runTime.warnings().size());
    m_countTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else to do.
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &TPreviewForm::countStep);
    if (!m_runTime.pagesCounted())
        m_countTimer->start();

    showPage(1);
    fit();
}

TPreviewForm::~TPreviewForm()
{
    // A count not finished gives the data sets back; it goes on where it stopped when the pages are wanted.
    m_runTime.stopCounting();
}

void TPreviewForm::countStep()
{
    // No pages at all means nothing to count, so the timer stops without touching the page.
    if (m_runTime.countedPages() == 0) {
        m_countTimer->stop();
        return;
    }
    if (m_runTime.pagesCounted()) {
        // Counted to the end by something that needed every page (printing, PDF, the last page).
        m_countTimer->stop();
        showNewWarnings();
        // m_page + 1 is the current page as a 1-based number, so the same page is reloaded and its
        // status shows the final total.
        showPage(m_page + 1);
        return;
    }
    // Short steps: paging, zooming and closing answer at once while the count goes on.
    const bool ok = m_runTime.countMorePages(0, 40);
    // A failed count shows the pending warnings and the error, then closes the preview.
    if (!ok) {
        m_countTimer->stop();
        showNewWarnings();
        ShowWarning(m_runTime.errorText());
        reject();
        return;
    }
    if (m_runTime.pagesCounted()) {
        m_countTimer->stop();
        showNewWarnings();
        // The page shown gets its total.
        showPage(m_page + 1);
        return;
    }
    updateButtons();
}

void TPreviewForm::showNewWarnings()
{
    const QStringList warnings = m_runTime.warnings();
    // Only warnings added since the last call are shown; with 2 shown and 5 present, entries 2, 3
    // and 4 appear.
    for (int i = m_warningsShown; i < warnings.size(); ++i)
        ShowWarning(warnings.at(i));
    m_warningsShown = int(warnings.size());
}

bool TPreviewForm::pagesCounted() const
{
    return m_runTime.pagesCounted();
}

QToolButton* TPreviewForm::button(const QString& name, const QString& caption)
{
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setObjectName(name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

int TPreviewForm::pageCount() const
{
    return m_runTime.countedPages();
}

QString TPreviewForm::statusText() const
{
    // Shows 0 of 0 for an empty report, and … as the total while counting goes on; page index 2
    // with counting unfinished gives 第3／…页.
    return QStringLiteral("第%1／%2页")
        .arg(pageCount() == 0 ? 0 : m_page + 1)
        .arg(pagesCounted() || pageCount() == 0 ? QString::number(pageCount()) : QStringLiteral("…"));
}

void TPreviewForm::showPage(int number)
{
    // A page beyond those counted so far is counted first.
    if (!pagesCounted() && number > pageCount() && pageCount() > 0)
        m_runTime.countMorePages(number + 1, 0);
    if (pageCount() == 0) {
        m_pageReport.clear();
        m_page = 0;
    } else {
        // Clamps to the counted pages: with 5 counted, number 9 shows page 5 and 0 shows page 1.
        m_page = qBound(0, number - 1, pageCount() - 1);
        m_runTime.loadPage(m_page, m_pageReport);
    }
    m_view->setReport(&m_pageReport);
    placePage();
    updateButtons();
}

void TPreviewForm::firstPage()
{
    showPage(1);
}

void TPreviewForm::priorPage()
{
    // m_page is 0-based, so passing it as a 1-based number means the previous page, and m_page + 2
    // means the next; the clamp in showPage keeps both in range.
    showPage(m_page);
}

void TPreviewForm::nextPage()
{
    showPage(m_page + 2);
}

void TPreviewForm::lastPage()
{
    // The last page needs every page counted.
    if (!pagesCounted()) {
        // The wait cursor covers the counting of all remaining pages, which has to finish before
        // the last page number is known.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_runTime.pageCount();
        QApplication::restoreOverrideCursor();
    }
    showPage(pageCount());
}

void TPreviewForm::zoomIn()
{
    // Zoom moves in steps of 10 percent between 10 and 1000.
    m_zoom = qMin(1000, m_zoom + 10);
    m_view->setZoom(m_zoom);
    placePage();
}

void TPreviewForm::zoomOut()
{
    m_zoom = qMax(10, m_zoom - 10);
    m_view->setZoom(m_zoom);
    placePage();
}

int TPreviewForm::fitZoom() const
{
    // Falls back to the default page size for an empty page.
    const int pw = m_pageReport.pageWidth() > 0 ? m_pageReport.pageWidth() : TReportControl::DefaultPageWidth;
    const int ph = m_pageReport.pageHeight() > 0 ? m_pageReport.pageHeight() : TReportControl::DefaultPageHeight;
    const int availH = height() - 110;
    const int availW = width() - 170;
    // Take a 794 × 1123 page in a 715 × 650 window: availW is 545 and availH is 540, so byWidth is
    // round(68.6) = 69 and byHeight is round(48.1) = 48, giving a zoom of 48. A page that fits
    // both ways stays at 100.
    const int byHeight = ph > availH ? int(std::lround(100.0 * availH / ph)) : 100;
    const int byWidth = pw > availW ? int(std::lround(100.0 * availW / pw)) : 100;
    return qBound(10, qMin(byHeight, byWidth), 100);
}

void TPreviewForm::fit()
{
    m_zoom = fitZoom();
    m_view->setZoom(m_zoom);
    placePage();
}

void TPreviewForm::placePage()
{
    const QSize page = m_view->pageSize();
    const QSize port = m_scroll->viewport()->size();
    // A page narrower than the viewport is centred (400 in 600 gives left 100). A wider one starts
    // 23 pixels in, and the canvas grows to leave 23 after it.
    const int left = page.width() < port.width() ? (port.width() - page.width()) / 2 : 23;
    // Top centres the page against the dialog height less 110, but the page never sits closer than
    // 10 pixels to the top.
    const int top = qMax(10, (height() - page.height() - 110) / 2 + 10);
    m_view->move(left, top);
    m_canvas->resize(qMax(port.width(), left + page.width() + 23), qMax(port.height(), top + page.height() + 10));
}

void TPreviewForm::updateButtons()
{
    const int n = pageCount();
    m_first->setEnabled(!m_printing && m_page > 0);
    m_prior->setEnabled(!m_printing && m_page > 0);
    // Next and last stay enabled while counting is unfinished, since more pages may follow the
    // counted ones.
    m_next->setEnabled(!m_printing && (m_page < n - 1 || (n > 0 && !pagesCounted())));
    m_last->setEnabled(!m_printing && (m_page < n - 1 || (n > 0 && !pagesCounted())));
    m_print->setEnabled(!m_printing && n > 0);
    m_pdf->setEnabled(!m_printing && n > 0);
    m_setup->setEnabled(!m_printing);
    m_close->setEnabled(!m_printing);
    // While printing, only the stop button is usable.
    m_stopButton->setEnabled(m_printing);
    m_status->setText(statusText());
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Every resize refits, so a zoom set by hand is replaced when the window size changes.
    fit();
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placePage();
    return QDialog::eventFilter(watched, event);
}

void TPreviewForm::pageSetup()
{
    TMarginForm form(m_runTime, this);
    if (form.exec() != QDialog::Accepted)
        return;
    // After the template is changed, the pages are rebuilt; if that fails, the shown page is
    // cleared before page 1 is requested again.
    if (ReportPrinting::buildWithNotice(m_runTime, this)) {
        showPage(1);
        fit();
    } else {
        m_pageReport.clear();
        showPage(1);
    }
}

void TPreviewForm::printAll()
{
    if (!ReportPrinting::hasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return;
    }
    m_printing = true;
    m_stop = false;
    updateButtons();
    // The callback runs the event loop so the stop button can be clicked, and its result, m_stop,
    // tells printing to abort. Meanwhile m_printing keeps the other buttons disabled.
    ReportPrinting::print(m_runTime, false, this, [this] {
        QApplication::processEvents();
        return m_stop;
    });
    m_printing = false;
    updateButtons();
}

void TPreviewForm::stopPrinting()
{
    m_stop = true;
}

void TPreviewForm::setNextPdfPath(const QString& path)
{
    g_nextPdfPath = path;
}

void TPreviewForm::exportPdf()
{
    // The preset path is taken and cleared first, so it serves one export only. Without it the
    // user is asked, with the report title as the file name, and an empty answer cancels.
    QString path = g_nextPdfPath;
    g_nextPdfPath.clear();
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), m_runTime.title() + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!m_runTime.writePdf(path, &error))
        ShowWarning(QStringLiteral("PDF文件写入错误：") + error);
}
