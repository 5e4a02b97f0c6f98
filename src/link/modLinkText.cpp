#include "link/modLinkText.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modText.h"

namespace tormelle {

QString AnsiChar(int code) { return FromAnsi(QByteArray(1, static_cast<char>(code))); }

QString LinkFunctionTag(const QString& procName)
{
    return kLineBreak + fkt_SystemGetText(9050) + QStringLiteral(": '") + procName + QLatin1Char('\'');
}

QString LinkDeviceKind() { return appPaths().strDeviceKind; }

}  // namespace tormelle
