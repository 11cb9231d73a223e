/*
 * Builds the exception texts: what() carries "className:message" in UTF-8, kept in a member so the
 * returned pointer lives as long as the error.
 */
#include "core/common/AppError.h"

EQnError::EQnError(const QString& className, const QString& message)
    : m_className(className), m_message(message), m_what((className + QLatin1Char(':') + message).toUtf8())
{
}

EConvertError EConvertError::invalidDate(const QString& text)
{
    return EConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid date"));
}

QString dateFormatHint()
{
    return QStringLiteral("请按格式YYYY%1MM%1DD 输入日期").arg(QLatin1Char('-'));
}
