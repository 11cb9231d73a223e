/*
 * Generates keys made of a prefix, the local time as yyMMddHHmmss and a three-digit serial, and
 * keeps them increasing within the process. observe feeds keys already in use into the same state,
 * so later keys sort after them. g_second and g_serial are shared by all three functions and are
 * only touched under g_mutex.
 */
#include "core/db/KeyGenerator.h"

#include "core/common/Clock.h"

#include <QMutex>
#include <QTimeZone>

namespace {

QMutex g_mutex;
qint64 g_second = 0; // seconds since the epoch, local time, of the last key
// -1 together with g_second 0 means no key has been issued or observed yet.
int g_serial = -1;

qint64 secondsOf(const QDateTime& t)
{
    // Local wall-clock fields are read as if they were UTC, so timeText turns the seconds back
    // into the same digits with no time-zone shift.
    return QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch();
}

QString timeText(qint64 second)
{
    return QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(QStringLiteral("yyMMddHHmmss"));
}

} // namespace

namespace KeyGenerator {

QString next(const QString& prefix)
{
    QMutexLocker lock(&g_mutex);
    const qint64 now = secondsOf(Clock::now());
    // When the clock has not moved past the last key, because it is the same second, an observed
    // key lies ahead or the clock went back, the serial keeps counting instead of restarting.
    if (now > g_second) {
        g_second = now;
        g_serial = 0;
    } else if (++g_serial > 999) {
        ++g_second;
        g_serial = 0;
    }
    return prefix + timeText(g_second) + QStringLiteral("%1").arg(g_serial, 3, 10, QLatin1Char('0'));
}

void observe(const QString& key)
{
    // key = prefix + 12 time digits + 3 serial digits
    if (key.size() < 15)
        return;
    const QString digits = key.right(15);
    // The two-digit year is read as 20yy.
    const QDateTime t = QDateTime::fromString(QStringLiteral("20") + digits.left(12), QStringLiteral("yyyyMMddHHmmss"));
    bool ok = false;
    const int serial = digits.right(3).toInt(&ok);
    if (!t.isValid() || !ok)
        return;
    QMutexLocker lock(&g_mutex);
    const qint64 second = secondsOf(t);
    // State only moves forward. For example, state 12:00:00 serial 3 followed by observing serial
    // 5 of that second makes the next key end in 006.
    if (second > g_second || (second == g_second && serial > g_serial)) {
        g_second = second;
        g_serial = serial;
    }
}

void reset()
{
    QMutexLocker lock(&g_mutex);
    g_second = 0;
    g_serial = -1;
}

} // namespace KeyGenerator
