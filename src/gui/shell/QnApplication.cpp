/*
 * Sends any exception that escapes event delivery to one reporting function, which picks a message
 * by the exception's dynamic type. notify wraps QApplication::notify. On an exception it reports
 * the error and returns false, so the event counts as unhandled and the event loop keeps running.
 */
#include "gui/shell/QnApplication.h"

#include "core/common/AppError.h"
#include "core/common/MessageSink.h"
#include "core/db/EngineError.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

QString className(const std::exception& error)
{
    int status = 0;
    // Demangles the runtime type name. When demangling fails, the raw name from typeid is shown
    // instead. free accepts the null that a failure returns.
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return text;
}

void reportConversion(const QString& message)
{
    // Recognises conversion errors by substrings of their English text; anything unmatched is
    // shown as it is.
    if (message.contains(QLatin1String("is not a valid date")))
        ShowWarning(dateFormatHint());
    else if (message.contains(QLatin1String("Format '%d' invalid or incompatible with argument")))
        ShowWarning(QStringLiteral("指定的格式与参数类型不匹配!"));
    else
        ShowWarning(message);
}

} // namespace

void ReportException(const std::exception& error)
{
    try {
        // The type tests run in order and the first match wins; an EAbort returns without showing
        // anything.
        if (dynamic_cast<const EAbort*>(&error))
            return;
        if (const auto* engine = dynamic_cast<const EDBEngineError*>(&error)) {
            ReportEngineError(engine->sqlError(), engine->className());
            return;
        }
        if (const auto* convert = dynamic_cast<const EConvertError*>(&error)) {
            reportConversion(convert->message());
            return;
        }
        if (const auto* known = dynamic_cast<const EQnError*>(&error)) {
            ShowError(known->className() + QLatin1Char(':') + known->message());
            return;
        }
        // A standard exception: its class as the compiler names it, and its text.
        ShowError(className(error) + QLatin1Char(':') + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // The handler itself never raises; a failing box leaves the message unseen rather than end the program.
    }
}

QnApplication::QnApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QnApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportException(error);
    } catch (...) {
        // A non-standard exception is wrapped in an EQnError, so it shows as "Exception:unknown
        // error".
        ReportException(EQnError(QStringLiteral("Exception"), QStringLiteral("unknown error")));
    }
    return false;
}
