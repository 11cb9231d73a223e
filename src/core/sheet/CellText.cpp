/*
 * Turns cell values into the text a spreadsheet shows for them. number writes a double with at
 * most fifteen significant digits, plain for exponents from -9 to 20 and in E notation outside
 * that range; numberFromStored keeps stored number text as it stands when it is already a plain
 * decimal and otherwise parses it and goes through number. A format kind, taken either from a
 * built-in format id or from a format code, makes serialText show a serial day number as a date,
 * date and time, time or duration. unescapeXmlString turns _xHHHH_ escapes back into characters.
 */
#include "core/sheet/CellText.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstring>

namespace CellText {

namespace {

// Largest serial a spreadsheet shows as a date: 9999-12-31.
constexpr double MaxSerial = 2958466.0;

void appendTwoDigits(QString& out, int v)
{
    // Callers pass 0 to 59, so two digits always suffice; 7 becomes "07".
    out += QLatin1Char(char('0' + v / 10));
    out += QLatin1Char(char('0' + v % 10));
}

} // namespace

QString number(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits: what a spreadsheet keeps of a typed number, so binary noise such as
    // 0.30000000000000004 reads as the 0.3 that was typed.
    char buf[64];
    // Scientific notation with 14 digits after the point gives exactly fifteen significant digits:
    // 0.1 + 0.2 comes out as 3.00000000000000e-01.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int nd = 0;
    // Collects the mantissa digits without the point, so the example above gives the fifteen
    // digits "300000000000000".
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    }
    int exponent = 0;
    // Skips an explicit '+' before the exponent, since from_chars does not accept one; in the
    // example the exponent is -1.
    std::from_chars(*p == 'e' ? (p[1] == '+' ? p + 2 : p + 1) : res.ptr, res.ptr, exponent);
    // Trailing zeros are dropped but one digit always remains, so "300000000000000" becomes "3".
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    QString out;
    out.reserve(32);
    if (negative)
        out += QLatin1Char('-');
    // Exponents above 20 or below -9 use E notation with at least two exponent digits: 1e21
    // becomes "1E+21" and 1.5e-10 becomes "1.5E-10".
    if (exponent > 20 || exponent < -9) {
        out += QLatin1Char(digits[0]);
        if (nd > 1) {
            out += QLatin1Char('.');
            out += QLatin1StringView(digits + 1, nd - 1);
        }
        out += exponent < 0 ? QLatin1StringView("E-") : QLatin1StringView("E+");
        const int e = std::abs(exponent);
        if (e < 10)
            out += QLatin1Char('0');
        out += QString::number(e);
        return out;
    }
    if (exponent >= 0) {
        // Pads with zeros when the value has fewer digits than its integer part: 1.2e5 with digits
        // "12" and exponent 5 gives "120000"; 1234.5 gives "1234" and then ".5".
        const int intDigits = exponent + 1;
        for (int i = 0; i < intDigits; ++i)
            out += QLatin1Char(i < nd ? digits[i] : '0');
        if (nd > intDigits) {
            out += QLatin1Char('.');
            out += QLatin1StringView(digits + intDigits, nd - intDigits);
        }
    } else {
        out += QLatin1StringView("0.");
        // Puts -exponent - 1 zeros after "0.", so 1.5e-5 with digits "15" becomes "0.000015", and
        // the earlier example becomes "0.3".
        for (int i = 0; i < -exponent - 1; ++i)
            out += QLatin1Char('0');
        out += QLatin1StringView(digits, nd);
    }
    return out;
}

bool parseNumber(QByteArrayView stored, double* value)
{
    // Trims whitespace and drops one leading '+', which from_chars refuses; the whole rest must
    // parse, so "12abc" fails.
    QByteArrayView v = stored.trimmed();
    if (v.startsWith('+'))
        v = v.sliced(1);
    if (v.isEmpty())
        return false;
    double d = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
    // Overflow to infinity, a NaN and any trailing text all count as failure, and *value is left
    // untouched.
    if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

QString numberFromStored(QByteArrayView stored)
{
    // Most stored numbers already are the typed text ("42", "1234.5"): keep them when they are plain
    // decimals of at most fifteen significant digits without padding zeros.
    const qsizetype n = stored.size();
    // Seventeen characters cover fifteen digits plus a sign and a point; longer text always goes
    // through parsing.
    if (n > 0 && n <= 17) {
        qsizetype i = stored[0] == '-' ? 1 : 0;
        const qsizetype intStart = i;
        while (i < n && stored[i] >= '0' && stored[i] <= '9')
            ++i;
        const qsizetype intEnd = i;
        qsizetype fracStart = -1;
        if (i < n && stored[i] == '.') {
            fracStart = ++i;
            while (i < n && stored[i] >= '0' && stored[i] <= '9')
                ++i;
        }
        const qsizetype intLen = intEnd - intStart;
        // Plain means only digits with an optional sign and point, at least one integer digit, no
        // leading zero such as "007", and no trailing fractional zero such as "1.50"; "1." fails
        // too.
        const bool plain = i == n && intLen > 0 && !(intLen > 1 && stored[intStart] == '0') &&
                           (fracStart < 0 || (n > fracStart && stored[n - 1] != '0'));
        if (plain) {
            qsizetype significant = intLen + (fracStart < 0 ? 0 : n - fracStart);
            // A lone integer zero and the zeros that follow the point are not significant:
            // "0.0012" counts 1 + 4 digits, minus 1, minus 2 leading fraction zeros, giving 2.
            if (intLen == 1 && stored[intStart] == '0') {
                significant -= 1;
                if (fracStart >= 0) {
                    qsizetype k = fracStart;
                    while (k < n && stored[k] == '0') {
                        --significant;
                        ++k;
                    }
                }
            }
            // "-0" or "-0.0" would keep a minus sign the spreadsheet does not show; parsing gives
            // -0.0, which number writes as "0".
            const bool negativeZero = intStart == 1 && significant <= 0;
            if (significant <= 15 && !negativeZero)
                return QString::fromLatin1(stored.data(), n);
        }
    }
    double d = 0;
    if (!parseNumber(stored, &d))
        return QString();
    return number(d);
}

FormatKind builtinFormatKind(int id)
{
    // Maps built-in format ids to a kind; any id not listed is General.
    switch (id) {
    case 14:
    case 15:
    case 16:
    case 17:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
        return FormatKind::Date;
    case 22:
        return FormatKind::DateTime;
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 47:
    case 32:
    case 33:
    case 34:
    case 35:
    case 55:
    case 56:
        return FormatKind::Time;
    case 46:
        return FormatKind::Duration;
    case 49:
        return FormatKind::Text;
    default:
        return FormatKind::General;
    }
}

FormatKind formatKind(const QString& code)
{
    bool date = false;
    bool time = false;
    bool elapsed = false;
    bool monthOrMinute = false;
    bool text = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = code.at(i).unicode();
        switch (c) {
        case u';':
            // Only the first section decides, so "0;[Red]-0" is read only as "0".
            i = n; // only the first section decides
            continue;
        case u'"': {
            // Quoted text is skipped whole; an unclosed quote ends the scan.
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? n : end;
            continue;
        }
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is a literal, a padding width or a fill
            continue;
        case u'[': {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            // A bracket holding one letter repeated, such as [h], [mm] or [ss], marks elapsed
            // time; any other bracket content, such as a colour or condition, is skipped.
            const QString inside = code.mid(i + 1, (end < 0 ? n : end) - i - 1).toLower();
            if (!inside.isEmpty() && (inside.count(inside.at(0)) == inside.size()) &&
                (inside.at(0) == QLatin1Char('h') || inside.at(0) == QLatin1Char('m') ||
                 inside.at(0) == QLatin1Char('s'))) {
                time = true;
                elapsed = true;
            }
            i = end < 0 ? n : end;
            continue;
        }
        case u'@':
            text = true;
            continue;
        default:
            break;
        }
        const char16_t lower = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        // The word General is skipped so that its 'e' and 'a' letters are not read as codes.
        if (lower == u'g' && code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            i += 6;
            continue;
        }
        // E+ or E- is scientific notation and sets no flag, so "0.00E+00" stays General.
        if (lower == u'e' && i + 1 < n && (code.at(i + 1) == QLatin1Char('+') || code.at(i + 1) == QLatin1Char('-'))) {
            ++i; // scientific notation
            continue;
        }
        // AM/PM or A/P marks a clock time; the index moves past the whole marker so its 'm' and
        // 'p' are not counted.
        if (lower == u'a' && (code.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                              code.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0)) {
            time = true;
            i += code.at(i + 1) == QLatin1Char('/') ? 2 : 4;
            continue;
        }
        switch (lower) {
        case u'y':
        case u'd':
            date = true;
            break;
        case u'h':
        case u's':
            time = true;
            break;
        // An 'm' alone could be month or minute; it only matters when no other date or time letter
        // is found.
        case u'm':
            monthOrMinute = true;
            break;
        default:
            break;
        }
    }
    // Date letters win over time letters, so "yyyy-mm-dd hh:mm" is DateTime and "[h]:mm" is
    // Duration.
    if (date)
        return time ? FormatKind::DateTime : FormatKind::Date;
    if (time)
        return elapsed ? FormatKind::Duration : FormatKind::Time;
    if (monthOrMinute)
        return FormatKind::Date; // "mmm" or "mmmm": a month name
    return text ? FormatKind::Text : FormatKind::General;
}

QString serialText(double serial, FormatKind kind, bool date1904)
{
    // General, Text, non-finite, negative or too large serials are shown as plain numbers rather
    // than dates.
    if (kind == FormatKind::General || kind == FormatKind::Text || !std::isfinite(serial) || serial < 0 ||
        serial >= MaxSerial)
        return number(serial);
    double whole = std::floor(serial);
    // The fraction is rounded to whole seconds; a fraction that rounds up to 86400 carries into
    // the next day, so 0.9999999 becomes day 1 at 00:00:00.
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    const qint64 days = qint64(whole);

    QString out;
    out.reserve(20);
    if (kind == FormatKind::Date || kind == FormatKind::DateTime) {
        // Day 60 of the 1900 system is a 29 February the calendar never had and day 0 is shown as
        // day 0 of January, so both are written directly.
        if (!date1904 && days == 60) {
            // The 1900 system counts a 29 February 1900 that never was; show it as the spreadsheet does.
            out = QStringLiteral("1900-02-29");
        } else if (!date1904 && days == 0) {
            out = QStringLiteral("1900-01-00");
        } else {
            QDate d;
            if (date1904)
                d = QDate(1904, 1, 1).addDays(days);
            else if (days < 60)
                d = QDate(1899, 12, 31).addDays(days);
            else
                d = QDate(1899, 12, 30).addDays(days);
            out = d.toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (kind == FormatKind::Date)
            return out;
        out += QLatin1Char(' ');
    }
    qint64 hours = seconds / 3600;
    // A duration adds whole days into the hours, so 1.25 shows as "30:00:00"; a time of day shows
    // only the hours within the day.
    if (kind == FormatKind::Duration)
        hours += days * 24;
    if (hours < 10)
        out += QLatin1Char('0');
    out += QString::number(hours);
    out += QLatin1Char(':');
    appendTwoDigits(out, int(seconds / 60 % 60));
    out += QLatin1Char(':');
    appendTwoDigits(out, int(seconds % 60));
    return out;
}

QString unescapeXmlString(const QString& text)
{
    qsizetype at = text.indexOf(QLatin1StringView("_x"));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        // An escape is exactly "_x", four hex digits and '_'; "_x0041_" becomes "A", and anything
        // else is left as it stands.
        bool ok = at + 6 < text.size() && text.at(at + 6) == QLatin1Char('_');
        uint code = 0;
        for (qsizetype k = at + 2; ok && k < at + 6; ++k) {
            const char16_t c = text.at(k).unicode();
            if (c >= u'0' && c <= u'9')
                code = code * 16 + uint(c - u'0');
            else if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
                code = code * 16 + uint((c | 0x20) - u'a' + 10);
            else
                ok = false;
        }
        if (ok) {
            out += QStringView(text).mid(from, at - from);
            out += QChar(char16_t(code));
            from = at + 7;
            at = text.indexOf(QLatin1StringView("_x"), from);
        } else {
            // On a failed match the search resumes two characters on, so a later valid escape in
            // the same text is still found.
            at = text.indexOf(QLatin1StringView("_x"), at + 2);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace CellText
