#include "link/modSerialError.h"

#include "toolbox/modCtrlChars.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

void sub_SerialShowError(const QString& message, int32_t number, int16_t /*plcFlag*/)
{
    uiServices().setBusyCursor(false);
    const QString text = fkt_SystemGetText(9102) + QStringLiteral(": ") + message + kLineBreak
        + fkt_SystemGetText(9079) + QStringLiteral(": ") + QString::number(number);
    uiServices().msgBox(text, vbExclamation, fkt_SystemGetText(9104));
}

}  // namespace tormelle
