/*
 * Read-only page view: it draws a TReportControl scaled by the zoom on a white sheet, falls back
 * to the default page size without one, and reports presses in design pixels.
 */
#include "gui/report/ReportPageView.h"

#include "core/report/ReportControl.h"

#include <QMouseEvent>
#include <QPainter>

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("ReportPage"));
}

void ReportPageView::setReport(const TReportControl* report)
{
    m_report = report;
    resize(pageSize());
    update();
}

void ReportPageView::setZoom(int percent)
{
    m_zoom = qBound(10, percent, 1000);
    resize(pageSize());
    update();
}

QSize ReportPageView::pageSize() const
{
    // With no report, the sheet keeps the control's default page size.
    const int w = m_report ? m_report->pageWidth() : TReportControl::DefaultPageWidth;
    const int h = m_report ? m_report->pageHeight() : TReportControl::DefaultPageHeight;
    return QSize(qMax(1, w * m_zoom / 100), qMax(1, h * m_zoom / 100));
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The sheet is filled before the null check, so an empty sheet still paints every pixel, as
    // the opaque-paint attribute needs.
    p.fillRect(rect(), Qt::white);
    if (!m_report)
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(m_zoom / 100.0, m_zoom / 100.0);
    m_report->draw(p, false);
}

void ReportPageView::mousePressEvent(QMouseEvent* event)
{
    // At 300%, a press at (90,30) is reported as design point (30,10).
    const QPointF pos = event->position() * 100.0 / m_zoom;
    emit clicked(pos.toPoint());
    QWidget::mousePressEvent(event);
}
