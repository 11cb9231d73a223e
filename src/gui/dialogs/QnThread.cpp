/*
 * Shows a modal progress window that the user cannot close, while the caller runs a long loop on
 * the GUI thread. TQnThread keeps the caption, bar visibility, bar maxima, animation kind and
 * stop-button choice, and ShowWindow builds a fresh TThreadForm from them; the setters reach the
 * live form only while one exists. The loop moves the bars through setBarPosition and polls
 * Stopped, which runs pending events so the window repaints and a click on 停止 can set the form's
 * flag. QnAnimate repaints on a timer, stepping a 40-frame cycle that paintEvent draws as a copy,
 * delete or find picture. HideWindow stops the timer, lets the form close, deletes it and restores
 * the wait cursor.
 */
#include "gui/dialogs/QnThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Title used whenever the caption is empty, both at construction and in setCaption and ShowWindow.
const QString WindowCaption = QStringLiteral("提示窗口");

void drawFolder(QPainter& p, const QRect& r, const QColor& body)
{
    QPainterPath path;
    // The outline rises from the body at top+6 to a tab at top+2, starting a third of the way
    // across, then drops back; the lighter rectangle from top+12 down is the front panel drawn
    // over it.
    path.moveTo(r.left(), r.top() + 6);
    path.lineTo(r.left() + r.width() / 3, r.top() + 6);
    path.lineTo(r.left() + r.width() / 3 + 4, r.top() + 2);
    path.lineTo(r.left() + r.width() / 3 + 16, r.top() + 2);
    path.lineTo(r.left() + r.width() / 3 + 20, r.top() + 6);
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(body);
    p.drawPath(path);
    p.setBrush(body.lighter(115));
    p.drawRect(r.left(), r.top() + 12, r.width(), r.height() - 12);
}

void drawSheet(QPainter& p, const QPointF& centre, qreal angle)
{
    // save/restore keeps the translation and rotation from leaking into later drawing in
    // paintEvent.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // A 16×20 sheet centred on the origin, so the rotation turns it about its own middle; the four
    // lines are text rows 4 px apart.
    p.drawRect(QRectF(-8, -10, 16, 20));
    p.setPen(QColor(120, 140, 190));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(-5, -6 + i * 4), QPointF(5, -6 + i * 4));
    p.restore();
}

void drawBin(QPainter& p, const QRect& r)
{
    p.setPen(QPen(QColor(70, 80, 90), 1));
    p.setBrush(QColor(190, 200, 210));
    QPolygon body;
    // A trapezoid narrowing by 3 more pixels on each side at the bottom, under a 5 px high lid.
    body << QPoint(r.left() + 3, r.top() + 8) << QPoint(r.right() - 3, r.top() + 8) << QPoint(r.right() - 6, r.bottom())
         << QPoint(r.left() + 6, r.bottom());
    p.drawPolygon(body);
    p.drawRect(r.left(), r.top() + 3, r.width(), 5);
    for (int i = 1; i < 4; ++i) {
        // Three ribs at the quarter points of the inner width; for the 34 px bin used by
        // paintEvent, (34-12)=22 gives offsets 22/4=5, 44/4=11 and 66/4=16 from left+6.
        const int x = r.left() + 6 + i * (r.width() - 12) / 4;
        p.drawLine(x, r.top() + 12, x, r.bottom() - 3);
    }
}

} // namespace

QnAnimate::QnAnimate(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // 60 ms per frame and 40 frames per cycle give one full movement every 2.4 s.
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps 39 back to 0 so t in paintEvent stays in [0, 0.975].
        m_frame = (m_frame + 1) % 40;
        update();
    });
}

void QnAnimate::setKind(TOptionKind kind)
{
    m_kind = kind;
    update();
}

void QnAnimate::start()
{
    m_timer->start();
}

void QnAnimate::stop()
{
    m_timer->stop();
}

bool QnAnimate::isRunning() const
{
    return m_timer->isActive();
}

void QnAnimate::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    // The folders stand at the foot of the area; the sheet's arc uses the room above them.
    const QRect left(16, std::max(2, h - 44), 52, 38);
    const QRect right(width() - 68, left.top(), 52, 38);
    // Room for the arc above the folders, capped at 22: top 18 gives 9, top 54 gives 22.
    const qreal lift = std::clamp(left.top() - 9.0, 0.0, 22.0);
    const qreal t = m_frame / 40.0;
    switch (m_kind) {
    case crCopy:
    case crDelete: {
        drawFolder(p, left, QColor(245, 205, 95));
        if (m_kind == crCopy)
            drawFolder(p, right, QColor(245, 205, 95));
        else
            drawBin(p, QRect(right.left() + 10, right.top() - 2, 34, 42));
        // x moves linearly from the left to the right folder centre, while arc = 4t(1−t) is 0 at
        // both ends and 1 at t = 0.5, so the sheet peaks `lift` pixels above its start halfway and
        // turns half a revolution per cycle.
        const qreal x = left.center().x() + t * (right.center().x() - left.center().x());
        const qreal arc = 4.0 * t * (1.0 - t);
        const qreal y = left.top() + 4 - arc * lift;
        drawSheet(p, QPointF(x, y), t * 360.0 / 2);
        break;
    }
    case crFind: {
        drawFolder(p, QRect(width() / 2 - 40, left.top(), 80, 38), QColor(245, 205, 95));
        const qreal phase = t * 2 * 3.14159265;
        // The magnifier runs once round an ellipse 40 px wide either side and 10 px high, centred
        // over the folder, each cycle; the handle is drawn first so the lens covers its inner end.
        const QPointF c(width() / 2 + 40 * std::cos(phase), left.top() + 22 + 10 * std::sin(phase));
        p.setPen(QPen(QColor(60, 60, 70), 3));
        p.drawLine(c + QPointF(7, 7), c + QPointF(16, 16));
        p.setPen(QPen(QColor(60, 60, 70), 2));
        p.setBrush(QColor(200, 230, 255, 170));
        p.drawEllipse(c, 10, 10);
        break;
    }
    }
}

TThreadForm::TThreadForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ThreadForm"));
    setWindowTitle(WindowCaption);
    // Application-modal, so no other window of the program takes input while the loop runs.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(TQnThread::Width, TQnThread::HeightWithStop);

    m_animate = new QnAnimate(this);
    m_animate->setObjectName(QStringLiteral("Animate1"));
    // Provisional geometry; layoutBars below replaces it once the bars' visibility is known.
    m_animate->setGeometry(40, 6, 275, 62);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_caption->setGeometry(16, 70, 323, 20);
    m_caption->setAlignment(Qt::AlignCenter);

    for (int i = 0; i < 3; ++i) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        bar->setTextVisible(false);
        bar->hide();
        m_bars[i] = bar;
    }
    layoutBars();

    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_stop->setObjectName(QStringLiteral("button_close"));
    // The button spans y 158–186, so HeightWithoutStop (158) cuts it off exactly and
    // HeightWithStop (194) shows it.
    m_stop->setGeometry((TQnThread::Width - 88) / 2, 158, 88, 28);
    m_stop->setAutoDefault(false);
    m_stop->setCursor(Qt::ArrowCursor);
    // The click only raises a flag; the loop sees it through TQnThread::Stopped, and ShowWindow
    // clears it with resetStop.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_stopped = true; });
}

void TThreadForm::layoutBars()
{
    // Bar 3 above bar 2 above bar 1, the lowest just above 停止; the caption sits over the highest bar shown
    // and the animation takes the rest, so a single bar leaves no hole in the window.
    constexpr int BarHeight = 14;
    constexpr int Step = 19;
    // Bars stack upward from y 146, 19 px apart. With only bar 1 shown: bar at 132, caption at
    // 108, animation 98 high; with all three: bars at 132, 113 and 94, caption at 70, animation 60
    // high.
    int bottom = 146;
    int highest = bottom;
    for (QProgressBar* bar : m_bars) {
        // Hidden bars take no slot, so the bars shown are packed without gaps whatever their
        // numbers.
        if (bar->isHidden())
            continue;
        bar->setGeometry(16, bottom - BarHeight, 323, BarHeight);
        highest = bottom - BarHeight;
        bottom -= Step;
    }
    m_caption->setGeometry(16, highest - 24, 323, 20);
    // The animation ends 10 px above the caption but is never shorter than 40 px.
    m_animate->setGeometry(40, 6, 275, std::max(40, highest - 24 - 10));
}

void TThreadForm::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window; only the loop does.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape keeps QDialog from treating it as a reject that would hide the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TThreadForm::closeEvent(QCloseEvent* event)
{
    // Every close request is refused until allowClose, which HideWindow calls before it hides and
    // deletes the form.
    if (!m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

TQnThread::TQnThread(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QnThread"));
}

TQnThread::~TQnThread()
{
    // Hides and deletes any form still shown and restores the cursor if this object changed it.
    HideWindow();
}

void TQnThread::setCaption(const QString& caption)
{
    m_caption = caption;
    if (m_form) {
        // The window title falls back to WindowCaption, while the label shows the caption as
        // given, empty included.
        m_form->setWindowTitle(caption.isEmpty() ? WindowCaption : caption);
        m_form->captionLabel()->setText(caption);
    }
}

void TQnThread::setActive(bool on)
{
    if (on)
        ShowWindow();
    else
        HideWindow();
}

void TQnThread::setBarShown(int bar, bool on)
{
    // Bar numbers outside 1–3 are ignored.
    if (bar < 1 || bar > 3)
        return;
    // Remembered, so a later ShowWindow shows the same bars even when no form exists now.
    m_showBar[bar - 1] = on;
    if (m_form) {
        m_form->bar(bar)->setVisible(on);
        // Relayout moves the caption and animation to follow the new set of bars.
        m_form->layoutBars();
    }
}

void TQnThread::setBarMax(int bar, int n)
{
    if (bar < 1 || bar > 3)
        return;
    // The raw value is kept for the next ShowWindow; the bar itself gets at least 0 and its
    // position goes back to 0.
    m_max[bar - 1] = n;
    if (m_form) {
        m_form->bar(bar)->setMaximum(std::max(0, n));
        m_form->bar(bar)->setValue(0);
    }
}

void TQnThread::setBarPosition(int bar, int n)
{
    // Positions are not stored, so calls made while no window is shown are lost.
    if (bar < 1 || bar > 3 || !m_form)
        return;
    // QProgressBar leaves its value unchanged when n is outside 0..maximum.
    m_form->bar(bar)->setValue(n);
}

void TQnThread::ShowWindow()
{
    // A second ShowWindow while a form exists does nothing, so caption and bar changes must go
    // through the setters.
    if (m_active && m_form)
        return;
    // The window active at this moment becomes the form's parent, and the form is centred on it
    // below.
    QWidget* owner = QApplication::activeWindow();
    auto* form = new TThreadForm(owner);
    // The form is never deleted by Qt on close; HideWindow deletes it explicitly.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Each bar starts at 0 with the remembered visibility and maximum; negative maxima become 0.
    for (int i = 1; i <= 3; ++i) {
        form->bar(i)->setVisible(m_showBar[i - 1]);
        form->bar(i)->setMaximum(std::max(0, m_max[i - 1]));
        form->bar(i)->setValue(0);
    }
    form->layoutBars();
    form->setWindowTitle(m_caption.isEmpty() ? WindowCaption : m_caption);
    form->captionLabel()->setText(m_caption);
    // The stop choice only changes the height, hiding or showing the button at the bottom.
    form->setFixedSize(Width, m_showStop ? HeightWithStop : HeightWithoutStop);
    form->animate()->setKind(m_kind);
    form->animate()->start();
    form->resetStop();
    if (owner) {
        const QRect g = owner->frameGeometry();
        form->move(g.center() - QPoint(Width / 2, form->height() / 2));
    }
    form->show();
    // If show did not make the form visible, it is discarded and no state changes, so Stopped
    // keeps returning false.
    if (!form->isVisible()) {
        delete form;
        m_active = false;
        return;
    }
    m_form = form;
    m_active = true;
    // The flag makes the override cursor set once per show and restored once in HideWindow,
    // however often ShowWindow is called.
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    // Lets the window paint before the caller's loop starts blocking the event loop.
    QApplication::processEvents();
}

void TQnThread::HideWindow()
{
    if (m_form) {
        m_form->animate()->stop();
        m_form->allowClose();
        m_form->hide();
        // Deleting through the QPointer sets m_form to null, so the setters and Stopped stop
        // touching the form.
        delete m_form.data();
    }
    m_active = false;
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

bool TQnThread::Stopped()
{
    // Returns false without running events when no window is shown.
    if (!m_form)
        return false;
    QApplication::processEvents();
    // m_form is checked again because the events just run may have deleted the form, which nulls
    // the QPointer.
    return m_form && m_form->stopPressed();
}
