/*
 * Turns a trapped error into a two-line message and passes it to one replaceable reporter, or to
 * Qt's warning log while none is set. On request, the error's number and description also go into
 * a shared record.
 */
#include "toolbox/modErrorTrap.h"

#include "toolbox/modText.h"

#include <QtGlobal>

namespace tormelle {

namespace {

// Built on first call, so a reporter can be set even during another file's static initialisation.
ErrorReporter& errorReporter()
{
    static ErrorReporter reporter;
    return reporter;
}

}  // namespace

void setErrorReporter(ErrorReporter reporter) { errorReporter() = std::move(reporter); }

void ReportError(const QString& message, int32_t number, int16_t plcFlag)
{
    if (errorReporter())
        errorReporter()(message, number, plcFlag);
    else
        qWarning("Error %d: %s", static_cast<int>(number), qUtf8Printable(message));
}

ErrorInfo& errorInfo()
{
    static ErrorInfo info;
    return info;
}

void resetErrorInfo() { errorInfo() = ErrorInfo{}; }

QString FormatTrappedError(const QString& procName, const QString& description, const TrapOptions& options)
{
    // The full stop is added even when the description already ends with one.
    return fkt_SystemGetText(options.headTextNumber) + options.separator + procName + kLineBreak
        + fkt_SystemGetText(9104) + QStringLiteral(": ") + description + QLatin1Char('.');
}

void ReportTrappedError(const QString& procName, int number, const QString& description, const TrapOptions& options)
{
    // Comes before the report check, so the record is filled even with reporting off, and a
    // reporter can already read it.
    if (options.fillErrorInfo) {
        errorInfo().strErrDescription = description;
        errorInfo().lngErrNumber = number;
    }
    if (!options.report)
        return;
    ReportError(FormatTrappedError(procName, description, options), number, static_cast<int16_t>(options.plcFlag));
}

}  // namespace tormelle
