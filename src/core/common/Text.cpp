/*
 * Picks one piece of a string split at a separator, and pads text on the left with zeros.
 */
#include "core/common/Text.h"

#include <QStringList>

QString NthPart(const QString& text, const QString& separator, int n)
{
    const QStringList parts = text.split(separator);
    if (n < 0) {
        const int at = int(text.indexOf(separator));
        return at < 0 ? text : text.mid(at + separator.size());
    }
    return n < parts.size() ? parts.at(n) : QString();
}

QString ZeroPad(const QString& text, int n)
{
    const QString s = QStringLiteral("000000000") + text;
    // ZeroPad("42", 5) gives "00042".
    return n <= 0 ? QString() : s.right(n);
}
