/*
 * Parses decimal text after dropping every comma and the outer blanks.
 */
#include "core/common/Numbers.h"

#include <QRegularExpression>

bool isNumber(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    if (t.isEmpty())
        return false;
    // Accepts "12", "12.", ".5" and "-1,234.5e3"; rejects ".", "1e" and hex.
    static const QRegularExpression decimal(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return decimal.match(t).hasMatch();
}

double ParseNumber(const QString& text)
{
    if (!isNumber(text))
        return 0;
    QString t = text;
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0;
}
