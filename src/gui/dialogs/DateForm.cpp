/*
 * A modal date picker: year and month buttons with a bold title showing the selected date stand in
 * for the calendar's hidden navigation bar, and OK and Close buttons close the dialog. setDate
 * keeps the selection, the shown month and the title in step. F3 accepts while F4 and F12 close,
 * both from the dialog and, through an event filter, from inside the calendar. PickDate opens it
 * at a date taken from text and returns the choice as "yyyy/MM/dd", or an empty string when
 * cancelled.
 */
#include "gui/dialogs/DateForm.h"

#include "core/common/Clock.h"
#include "core/db/Sql.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* smallButton(const QString& name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    // NoFocus keeps a click on these buttons from taking the focus away from the calendar.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TDateForm::TDateForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateForm"));
    setWindowTitle(QStringLiteral("日期选择窗口"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_prevYear = smallButton(QStringLiteral("button_PriorYear"), QStringLiteral("<<"), QStringLiteral("上一年"), this);
    m_nextYear = smallButton(QStringLiteral("button_NextYear"), QStringLiteral(">>"), QStringLiteral("下一年"), this);
    m_prevMonth = smallButton(QStringLiteral("button_PriorMonth"), QStringLiteral("<"), QStringLiteral("上一月"), this);
    m_nextMonth = smallButton(QStringLiteral("button_NextMonth"), QStringLiteral(">"), QStringLiteral("下一月"), this);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TitleLabel"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar's own navigation is hidden; the four buttons and the title take its place.
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setGridVisible(true);
    m_calendar->setAccessibleName(QStringLiteral("日历"));
    setCalendarColor(Qt::white);
    // Starts on today; PickDate then moves it with setDate.
    m_calendar->setSelectedDate(Clock::today());

    m_ok = new QPushButton(QStringLiteral("确定[F3]"), this);
    m_ok->setObjectName(QStringLiteral("button_ok"));
    // OK is the default button for Enter; Close is kept from becoming default when it has focus.
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("关闭[F4]"), this);
    m_close->setObjectName(QStringLiteral("button_close"));
    m_close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_prevYear);
    top->addWidget(m_nextYear);
    top->addWidget(m_title, 1);
    top->addWidget(m_prevMonth);
    top->addWidget(m_nextMonth);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    connect(m_prevYear, &QToolButton::clicked, this, [this] { setDate(date().addYears(-1)); });
    connect(m_nextYear, &QToolButton::clicked, this, [this] { setDate(date().addYears(1)); });
    // addMonths clamps to the month's last day, e.g. 2024-01-31 plus one month gives 2024-02-29.
    connect(m_prevMonth, &QToolButton::clicked, this, [this] { setDate(date().addMonths(-1)); });
    connect(m_nextMonth, &QToolButton::clicked, this, [this] { setDate(date().addMonths(1)); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &TDateForm::refreshTitle);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // Paging the month keeps the day where the month has it.
        const QDate d = date();
        // setDate's own setCurrentPage arrives here with matching year and month and does nothing;
        // on 2023-03-31, paging to February selects 2023-02-28.
        if (d.year() != year || d.month() != month)
            setDate(QDate(year, month, qMin(d.day(), QDate(year, month, 1).daysInMonth())));
    });
    // A double click or Enter on a day accepts through the OK button.
    connect(m_calendar, &QCalendarWidget::activated, m_ok, &QPushButton::click);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The calendar's own table sees the double click and the keys first.
    for (QWidget* w : m_calendar->findChildren<QWidget*>())
        w->installEventFilter(this);
    // The selection set above came before selectionChanged was connected, so the title is filled
    // here.
    refreshTitle();
}

QDate TDateForm::date() const
{
    return m_calendar->selectedDate();
}

void TDateForm::setDate(const QDate& d)
{
    // Invalid dates are ignored and the current selection stays.
    if (!d.isValid())
        return;
    m_calendar->setSelectedDate(d);
    m_calendar->setCurrentPage(d.year(), d.month());
    refreshTitle();
}

QString TDateForm::dateText() const
{
    // The title uses dashes, while PickDate returns slashes.
    return date().toString(QStringLiteral("yyyy-MM-dd"));
}

void TDateForm::setCalendarColor(const QColor& color)
{
    QPalette p = m_calendar->palette();
    // Both Base and Window get the colour, with auto-fill on, so the whole calendar background is
    // painted with it.
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    m_calendar->setPalette(p);
    m_calendar->setAutoFillBackground(true);
}

void TDateForm::refreshTitle()
{
    m_title->setText(dateText());
}

void TDateForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F3:
        m_ok->click();
        return;
    case Qt::Key_F4:
    case Qt::Key_F12:
        m_close->click();
        return;
    default:
        // Other keys keep QDialog's handling, such as Esc rejecting.
        QDialog::keyPressEvent(event);
    }
}

bool TDateForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F3, F4 and F12 pressed in the calendar's children are handled as on the dialog and
        // consumed, so the calendar never sees them.
        if (key == Qt::Key_F3 || key == Qt::Key_F4 || key == Qt::Key_F12) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QDate pickDateStart(const QString& text, const QString& fallback)
{
    QString t = text.trimmed();
    const int colon = t.indexOf(QLatin1Char(':'));
    // Text from two characters before the first colon is cut off: in "2024/05/06 13:45" the colon
    // is at 13, so left(11) gives "2024/05/06 ", which trims to the date.
    if (colon >= 0)
        t = t.left(qMax(0, colon - 2)).trimmed();
    QDate d = Sql::parseDate(t);
    if (!d.isValid())
        d = Sql::parseDate(fallback);
    // Falls back to the fallback text, then to today, when neither parses to a valid date.
    return d.isValid() ? d : Clock::today();
}

QString PickDate(const QString& text, const QString& fallback, QWidget* parent)
{
    TDateForm form(parent);
    form.setDate(pickDateStart(text, fallback));
    form.raise();
    form.activateWindow();
    // Close, F4, F12 or Esc give an empty string.
    if (form.exec() != QDialog::Accepted)
        return {};
    return form.date().toString(QStringLiteral("yyyy/MM/dd"));
}
