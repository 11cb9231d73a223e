/*
 * Turns values into SQL literals and builds condition fragments as text. quote() is the base that
 * every literal goes through: quoteDate() sends any accepted date through parseDate() and
 * isoDate(), and number() and numberOrNull() go through decimal(). Date conditions compare stored
 * ISO text with half-open ranges, so the column stays bare and an index can serve them. Column
 * expressions are pasted as given; only isIdentifier() and identifier() check a name.
 */
#include "core/db/Sql.h"

#include <QRegularExpression>

#include <cmath>

namespace Sql {

QString quote(const QString& value)
{
    // A null QString becomes SQL NULL, whereas an empty but non-null one becomes the empty literal
    // ''.
    if (value.isNull())
        return QStringLiteral("NULL");
    QString v = value;
    v.remove(QChar(0));
    // Doubling keeps the value inside one literal: it's becomes 'it''s'.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString isoDate(const QDate& d)
{
    // An invalid date gives a null string, which quote() then turns into NULL.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression ymd(QStringLiteral("^(\\d{2}|\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T].*)?$"));
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:[ T].*)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // Two-digit years use a window at 70: 69 becomes 2069 and 70 becomes 1970.
    auto century = [](int y, int digits) {
        if (digits == 2)
            return y < 70 ? 2000 + y : 1900 + y;
        return y;
    };
    // An impossible day such as 2021-02-30 makes QDate invalid, which callers read as not a date;
    // text after a space or T is ignored by the first two forms.
    if (auto m = mdy.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (auto m = ymd.match(t); m.hasMatch())
        return QDate(century(m.captured(1).toInt(), int(m.captured(1).size())), m.captured(2).toInt(),
                     m.captured(3).toInt());
    if (auto m = compact.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

QString quoteDate(const QString& value)
{
    const QDate d = parseDate(value);
    return d.isValid() ? quote(isoDate(d)) : QStringLiteral("NULL");
}

QString number(double value)
{
    // Ten decimals, trimmed by decimal(); NaN and infinities become NULL instead of text SQL
    // cannot read.
    return std::isfinite(value) ? decimal(value, 10) : QStringLiteral("NULL");
}

QString decimal(double value, int places)
{
    if (!std::isfinite(value))
        return {};
    // Fixed notation avoids exponent form: 1.25 at 10 places prints 1.2500000000 and trims to
    // 1.25, and 3.0 ends as 3 once the bare point goes.
    QString s = QString::number(value, 'f', places);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative such as -1e-12 at 10 places prints -0.0000000000, trims to -0 and is shown
    // as 0.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString numberOrNull(const QString& text)
{
    QString t = text;
    // Thousands separators are dropped first, so 1,234.5 is written as 1234.5.
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? number(v) : QStringLiteral("NULL");
}

bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString identifier(const QString& name)
{
    return isIdentifier(name) ? name : QString();
}

QString substring(const QString& expr, int start, int length)
{
    return QStringLiteral("substr(%1, %2, %3)").arg(expr).arg(start).arg(length);
}

QString prefixCondition(const QString& column, const QString& prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("1=1");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-]+$"));
    if (plain.match(prefix).hasMatch()) // GLOB on a literal prefix is served by the column's index
        return QStringLiteral("%1 GLOB %2").arg(column, quote(prefix + QLatin1Char('*')));
    // Any other prefix may hold a wildcard, so it is matched by a lower bound plus an exact substr
    // comparison of its length; the >= bound still lets an index narrow the scan.
    return QStringLiteral("(%1 >= %2 AND substr(%1, 1, %3) = %2)").arg(column, quote(prefix)).arg(prefix.size());
}

QString dateRangeCondition(const QString& column, const QDate& from, const QDate& toInclusive)
{
    // The upper bound is the day after toInclusive, so a value with a time after its date still
    // falls inside: year 2020 gives >= '2020-01-01' AND < '2021-01-01'.
    return QStringLiteral("(%1 >= %2 AND %1 < %3)")
        .arg(column, quote(isoDate(from)), quote(isoDate(toInclusive.addDays(1))));
}

QString yearCondition(const QString& column, int year)
{
    return dateRangeCondition(column, QDate(year, 1, 1), QDate(year, 12, 31));
}

QString monthCondition(const QString& column, int year, int month)
{
    const QDate first(year, month, 1);
    // For February 2020 the last day is the 29th and the bound becomes '2020-03-01'.
    return dateRangeCondition(column, first, first.addMonths(1).addDays(-1));
}

QString digitsShape(const QString& column, const QString& prefix, int digits)
{
    // GLOB has no repetition: one class per digit. Wildcards in the prefix are matched as themselves.
    QString pattern;
    for (const QChar c : prefix) {
        // A bracketed wildcard is matched literally: prefix A*B with 3 digits gives
        // A[*]B[0-9][0-9][0-9].
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    for (int i = 0; i < digits; ++i)
        pattern += QStringLiteral("[0-9]");
    return QStringLiteral("%1 GLOB %2").arg(column, quote(pattern));
}

QString likeCondition(const QString& expr, const QString& pattern)
{
    return QStringLiteral("%1 LIKE %2").arg(expr, quote(pattern));
}

QString containsCondition(const QString& expr, const QString& text)
{
    QString t = text;
    // The backslash is doubled first; otherwise the escapes added for % and _ would be doubled
    // too.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(expr, quote(QLatin1Char('%') + t + QLatin1Char('%')));
}

QString unindexed(const QString& column)
{
    // A unary + makes the column an expression, which SQLite's planner does not serve from an
    // index.
    return QLatin1Char('+') + column;
}

QString orderByText(const QString& column)
{
    // SQLite refuses the statement unless a collation named GBK is registered on the connection.
    return column + QStringLiteral(" COLLATE GBK");
}

QString yearOf(const QString& column)
{
    // Both read stored text laid out as YYYY-MM-DD: characters 1–4 are the year, 6–7 the month.
    return QStringLiteral("CAST(substr(%1, 1, 4) AS INTEGER)").arg(column);
}

QString monthOf(const QString& column)
{
    return QStringLiteral("CAST(substr(%1, 6, 2) AS INTEGER)").arg(column);
}

} // namespace Sql
