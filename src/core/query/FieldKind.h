#pragma once

#include <QString>

// The kind of value a column holds. Field declarations and configuration rows give it as a one-letter code:
// "N" number, "D" date, anything else text ("C").
enum class FieldKind
{
    Text,
    Number,
    Date
};

inline FieldKind fieldKindFromCode(const QString& code)
{
    const QString c = code.trimmed();
    if (c.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
        return FieldKind::Number;
    if (c.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return FieldKind::Date;
    return FieldKind::Text;
}

// The control a field is edited with. Codes: "T" text, "B" pick list, "D" date, "C" code.
enum class EditKind
{
    Text,
    PickList,
    Date,
    Code
};

inline EditKind editKindFromCode(const QString& code)
{
    const QString c = code.trimmed();
    if (c.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0)
        return EditKind::PickList;
    if (c.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return EditKind::Date;
    if (c.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        return EditKind::Code;
    return EditKind::Text;
}
