#include "link/modSerialReadyMode.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace tormelle {

namespace {

/// Pause between two passes of the reset, so that stations that fail at once are not asked in a tight loop [ms].
constexpr int32_t kPassPauseMs = 100;

std::function<void(int16_t)>& reservationRelease()
{
    static std::function<void(int16_t)> release;
    return release;
}

}  // namespace

void setReadyModeReservationRelease(std::function<void(int16_t slot)> release)
{
    reservationRelease() = std::move(release);
}

std::vector<int16_t> sub_SerialSetReadyModeAll(const std::vector<ReadyModeStation>& stations)
{
    // Until the passes have confirmed otherwise (also after a trapped error), no station counts as out of ready mode.
    std::vector<int16_t> notConfirmed;
    const auto addOnce = [&](int16_t slot) {
        if (std::find(notConfirmed.begin(), notConfirmed.end(), slot) == notConfirmed.end())
            notConfirmed.push_back(slot);
    };
    for (const ReadyModeStation& station : stations)
        addOnce(station.slot);
    TrapErrorsVoid("sub_SerialSetReadyModeAll", [&] {
        // The PLC's instrument commands wait until every station is released (not for the box).
        std::optional<SpsLinkHold> hold(std::in_place);
        const size_t count = stations.size();
        std::vector<bool> done(count, false);
        sub_SerialSetTimeouts(kTimingMeasData, appSettings().intBaudrate, 0);
        uiServices().setBusyCursor(true);
        uiServices().mainEnableControls(false);
        const int32_t start = Timevalue().GetCurrentTimevalueInMs();
        bool allHandled = false;
        for (bool firstPass = true;; firstPass = false) {
            if (!firstPass)
                LinkSleep(kPassPauseMs);
            for (size_t i = 0; i < count; ++i) {
                if (done[i])
                    continue;
                LinkPumpEvents();
                const int16_t slot = stations[i].slot;
                {
                    // A station known silent is asked as briefly as its poll: the passes go on
                    // while it does not answer, and every other station waits for them.
                    const LinkSilentStationWait briefly(slot);
                    // A setting whose acknowledgement was lost is checked by asking, not waited for.
                    const int16_t reset = fkt_SerialSendSetting(slot, QStringLiteral("RDYM! 0"));
                    LinkStationOutcome(slot, reset);
                    if (reset == kLinkDone) {
                        QString answer;
                        if (fkt_SerialSendQuery(slot, QStringLiteral("RDYM?"), answer, kTrue) == kLinkDone &&
                            answer.trimmed() == QLatin1String("0"))
                            done[i] = true;
                        fkt_SerialSendSetting(slot, QStringLiteral("MEFR! 1"));
                    }
                }
                // One exchange serves every station on the same instrument.
                for (size_t later = i + 1; later < count; ++later)
                    if (stations[later].slot == slot)
                        done[later] = true;
                if (reservationRelease()) {
                    const LinkSilentStationWait briefly(slot);
                    reservationRelease()(slot);
                }
            }
            allHandled = true;
            for (size_t i = 0; i < count; ++i)
                if (!done[i] && stations[i].readyModeSet)
                    allHandled = false;
            if (allHandled || Timevalue().GetTimeDiffNow(start) >= kReadyModeResetMs)
                break;
        }
        hold.reset();
        notConfirmed.clear();
        for (size_t i = 0; i < count; ++i)
            if (!done[i])
                addOnce(stations[i].slot);
        if (!allHandled)
            sub_SystemMsgBox(TextWith(kTextReadyModeNotReset, appPaths().strDeviceKind), vbExclamation,
                             fkt_SystemGetText(kTextReadyModeTitle), kTextReadyModeNotReset);
    });
    TrapErrorsVoid("sub_SerialSetReadyModeAll", [] { sub_SerialSetTimeouts(kTimingTransfer, appSettings().intBaudrate, 0); });
    uiServices().setBusyCursor(false);
    return notConfirmed;
}

int16_t fkt_SerialCheckReadyModeAll()
{
    const int rows = deviceList().bytCount;
    if (rows <= 0)
        return 0;
    std::optional<SpsLinkHold> hold(std::in_place);
    struct Pass {
        const char* query;
        const char* badAnswer;
        const char* line;
    };
    static const Pass passes[] = {
        {"RDYM?", "1", "Der Readymode ist bei folgenden Geräten noch nicht zurückgesetzt: "},
        {"UPDA?", "0", "Das Displayupdate ist bei folgenden Geräten noch nicht eingesschaltet: "},
        {"MFRE?", "0", "Die Messfreigabe ist bei folgenden Geräten noch nicht aktiviert: "},
    };
    QString report;
    for (const Pass& pass : passes) {
        QString list;
        for (int row = 1; row <= rows; ++row) {
            QString answer;
            const int16_t result = fkt_SerialSendQuery(static_cast<int16_t>(row - 1), QString::fromLatin1(pass.query), answer, kTrue);
            if (result != kLinkDone || answer.trimmed() == QLatin1String(pass.badAnswer))
                list += QString::number(row) + QStringLiteral(", ");
        }
        if (!list.isEmpty())
            report += QString::fromUtf8(pass.line) + list + kLineBreak;
    }
    hold.reset();
    const QString title = QStringLiteral("Überprüfung...");
    if (report.isEmpty())
        uiServices().msgBox(QStringLiteral("Überprüfung von Ready-Mode, Displayupdate und Messfreigabe OK!"), vbInformation, title);
    else
        uiServices().msgBox(report, vbCritical, title);
    return 0;
}

}  // namespace tormelle
