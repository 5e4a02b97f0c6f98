#include "link/modSerialError.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

QString codeLine(int32_t number)
{
    return fkt_SystemGetText(9079) + QStringLiteral(": ") + QString::number(number);
}

QString portText(int comNumber)
{
    return TextWith(9092, QString::number(comNumber));
}

}  // namespace

SerialErrorBox SerialErrorBoxFor(const QString& message, int32_t number, int comNumber)
{
    const QString& br = kLineBreak;
    const QString interfaceError = fkt_SystemGetText(9088);
    switch (number) {
    case kLinkBlockCheckError:
        return {interfaceError, fkt_SystemGetText(9089) + br + br + TextWith(9090, br) + br + br + codeLine(number)};
    case 8002:
        return {interfaceError, portText(comNumber) + br + fkt_SystemGetText(9094) + br + fkt_SystemGetText(9096)
                                    + br + br + codeLine(number)};
    case 8005:
        return {interfaceError, portText(comNumber) + br + fkt_SystemGetText(9097) + br + br
                                    + fkt_SystemGetText(9098) + br + br + codeLine(number)};
    case 8010:
        return {interfaceError, portText(comNumber) + br + fkt_SystemGetText(9099) + br + br + codeLine(number)};
    case 8012:
        return {interfaceError, TextWith(9100, QString::number(comNumber)) + br + fkt_SystemGetText(9101) + br + br
                                    + codeLine(number)};
    case kReportSendTimeout:
    case kReportAnswerTimeout:
        // A station that did not answer (in whole) in time: the report says so in words.
        return {interfaceError, message + br + br + codeLine(number)};
    default:
        // The report's words; its number only as the detail at the end.
        return {fkt_SystemGetText(9104), message + br + br + codeLine(number)};
    }
}

namespace {

bool& reportsToCaller()
{
    static bool active = false;
    return active;
}

}  // namespace

LinkReportsToCaller::LinkReportsToCaller() : m_outer(reportsToCaller()) { reportsToCaller() = true; }

LinkReportsToCaller::~LinkReportsToCaller() { reportsToCaller() = m_outer; }

bool LinkReportsToCaller::active() { return reportsToCaller(); }

void sub_SerialShowError(const QString& message, int32_t number, int16_t plcFlag)
{
    // The reporter must never fail its caller: its own run-time errors are skipped.
    const auto skip = [](const RuntimeError&) {};
    const AppSettings& s = appSettings();
    CommContext& ctx = commContext();

    if (number == kReportAnswerTimeout && linkTransport().repeatsAnswerTimeouts()
        && ctx.intRetryCount + 1 < s.intTimeoutRetries)
        return;  // the query will try again

    if (LinkReportsToCaller::active()) {
        TrapErrorsHandled(
            [&] {
                sub_SerialTraceWrite(0, 0, QStringLiteral("REPORT"),
                                     QString::number(number) + QStringLiteral(": ") + message.simplified(),
                                     commContext().intCurrentDevice);
            },
            skip);
        TrapErrorsHandled([] { fkt_SerialWriteRaw(QString(QChar(EOT))); }, skip);
        return;
    }
    TrapErrorsHandled(
        [&] {
            const int comNumber = plcFlag != 0 ? s.intSpsPort : s.intPort + 1;
            uiServices().setBusyCursor(false);
            if (measurementDisplayOpen()) {
                if (linkTransport().reportsIntoMeasMessages())
                    uiServices().addMeasMessage(-1, number, message);
            } else if (fkt_SystemIsUnattended()) {
                // Nobody waits for a box here: the report becomes a message.
                const SerialErrorBox box = SerialErrorBoxFor(message, number, comNumber);
                sub_SystemNotice(box.text, vbExclamation, box.caption, number);
            } else {
                const SerialErrorBox box = SerialErrorBoxFor(message, number, comNumber);
                // The PLC is not kept waiting while the user reads the report, nor are the timer
                // passes: the exchange reported on has ended.
                const SpsLinkHoldPause pause;
                const LinkExchangePause exchangeOver;
                uiServices().msgBox(box.text, vbExclamation, box.caption);
            }
        },
        skip);
    TrapErrorsHandled([] { fkt_SerialWriteRaw(QString(QChar(EOT))); }, skip);
}

}  // namespace tormelle
