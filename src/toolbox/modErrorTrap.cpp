#include "toolbox/modErrorTrap.h"

#include "link/modSerialError.h"
#include "toolbox/modText.h"

namespace tormelle {

ErrorInfo& errorInfo()
{
    static ErrorInfo info;
    return info;
}

void resetErrorInfo() { errorInfo() = ErrorInfo{}; }

QString FormatTrappedError(const QString& procName, const QString& description, const TrapOptions& options)
{
    return fkt_SystemGetText(options.headTextNumber) + options.separator + procName + kLineBreak
        + fkt_SystemGetText(9104) + QStringLiteral(": ") + description + QLatin1Char('.');
}

void ReportTrappedError(const QString& procName, int number, const QString& description, const TrapOptions& options)
{
    if (options.fillErrorInfo) {
        errorInfo().strErrDescription = description;
        errorInfo().lngErrNumber = number;
    }
    if (!options.report)
        return;
    sub_SerialShowError(FormatTrappedError(procName, description, options), number, options.plcFlag);
}

}  // namespace tormelle
