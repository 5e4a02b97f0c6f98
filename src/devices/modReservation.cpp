#include "devices/modReservation.h"

#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <cmath>

namespace tormelle {

namespace {

int32_t holdingSeconds() { return appSettings().intEthernetReservationTime; }

// The renewal comes after a third of the holding time, so the reservation never lapses between
// two renewals even when a pass has to skip it once.
int32_t renewalSpanMs() { return static_cast<int32_t>(std::lround(holdingSeconds() * 1000.0 / 3.0)); }

void showReservationStatus(int16_t slot)
{
    const bool reserved = slot >= 0 && slot < deviceList().capacity() && deviceList().slot(slot).blnReserved;
    const QString state = reserved ? TextWith(kTextDevicesReserved, QStringLiteral("1")) : fkt_SystemGetText(kTextDevicesNotLocked);
    uiServices().setStatusText(TextWith(kTextReservationStatus, state));
}

QString renewalCommand() { return QStringLiteral("MAST! ") + QString::number(holdingSeconds() * 10); }

/// The instrument accepted the reservation just now.
void noteRenewed(int16_t slot)
{
    DeviceSlot& device = deviceList().slot(slot);
    device.lngReservationRenewed = Timevalue().GetCurrentTimevalueInMs();
    sub_CommSetReservationExpiry(slot);
    device.blnReserved = true;
}

/// How often the renewal pass sends "MAST! " to a station whose acknowledgement does not come.
constexpr int kRenewalSends = 3;

/// The renewal of the 2-second pass, which holds every other exchange while it runs (measurement
/// mode's polls among them): "MAST! " with the holding time, each waiting for its acknowledgement only
/// until a reply is overdue, and sent again while nothing is heard, up to `sends` times (a reservation
/// renewed twice is only renewed). A station that does not answer costs the pass these brief waits,
/// never the answer time-out; what became of its reservation is found out at its next renewal.
/// Results as fkt_CommRenewReservation.
int16_t renewBriefly(int16_t slot, int sends)
{
    if (commContext().intTransferActive != kFalse)
        return 0;
    const QString command = renewalCommand();
    const LinkBriefAcknowledgement brief;
    int16_t result = kLinkFailed;
    for (int sent = 0; sent < sends; ++sent) {
        result = fkt_SerialSendCommand(slot, command, kTrue, kTrue);
        if (!LinkNothingHeard(result))
            break;
    }
    if (result == kLinkDone)
        noteRenewed(slot);
    return result;
}

enum class Action { Download, Upload, Parameterize };

/// Reserves or releases the station; the PLC's instrument commands wait for the exchanges.
int16_t reserveHeld(int16_t slot, int16_t reserve)
{
    SpsLinkHold hold;
    return fkt_CommReserveDevice(slot, reserve, kTrue);
}

void runSelectedDeviceAction(Action action)
{
    // The PLC's instrument commands wait only for the exchanges of the reservation and its release:
    // the windows between them wait for the user, and the transfer holds the link for its own
    // exchanges.
    TrapErrorsVoid("fkt_CommReserveSelectedDevice", [&] {
        if (fkt_CommCheckDoubleIpAddresses() != 0)
            return;
        if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
            return;
        const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
        if (slot < 0)
            return;
        uiServices().mainEnableControls(false);
        const DeviceTransferActions& actions = deviceTransferActions();
        if (reserveHeld(slot, kReserve) != kLinkDone) {
            uiServices().mainEnableControls(true);
            return;
        }
        if (action == Action::Parameterize) {
            // An open settings dialog keeps the controls disabled and the reservation; it releases
            // the instrument itself when it closes.
            if (!actions.openDeviceSettings || actions.openDeviceSettings(slot) != 1) {
                uiServices().mainEnableControls(true);
                reserveHeld(slot, kRelease);
            }
            return;
        }
        const auto& transfer = action == Action::Download ? actions.startDownload : actions.startUpload;
        if (transfer)
            transfer(slot);
        reserveHeld(slot, kRelease);
        uiServices().mainEnableControls(true);
    });
}

}  // namespace

QString CommReservationRenewalCommand() { return renewalCommand(); }

void CommNoteReservationRenewed(int16_t slot) { noteRenewed(slot); }

DeviceTransferActions& deviceTransferActions()
{
    static DeviceTransferActions actions;
    return actions;
}

int16_t fkt_CommReserveDevice(int16_t slot, int16_t reserve, int16_t reportErrors)
{
    if (!linkTransport().sharesStations() || slot < 0)
        return kLinkDone;
    CommContext& ctx = commContext();
    const int16_t savedReportTimeouts = ctx.intReportTimeouts;
    const int16_t savedMultiAnswerOk = ctx.intMultiAnswerOk;
    if (reportErrors == kTrue) {
        ctx.intReportTimeouts = kTrue;
        ctx.intMultiAnswerOk = kFalse;
    }
    const int16_t result = TrapErrors<int16_t>("fkt_CommReserveDevice", kLinkFailed, [&]() -> int16_t {
        DeviceSlot& device = deviceList().slot(slot);
        if (reserve == kRelease)
            return device.blnReserved ? fkt_CommReleaseReservation(slot) : kLinkDone;
        QString answer;
        const int16_t query = fkt_SerialSendQuery(slot, QStringLiteral("BUID?"), answer, kTrue);
        ctx.strMasterHostIp = fkt_FormatExtractSpecParameter(answer, 4, false, QStringLiteral(","));
        if (query != kLinkDone)
            return query;
        // The master address is not compared with our own: an instrument held by another master
        // refuses "MAST! ", and the command layer reports that.
        return device.blnReserved ? kLinkDone : fkt_CommRenewReservation(slot);
    });
    if (reportErrors == kTrue) {
        ctx.intReportTimeouts = savedReportTimeouts;
        ctx.intMultiAnswerOk = savedMultiAnswerOk;
    }
    showReservationStatus(slot);
    return result;
}

int16_t fkt_CommRefreshReservations()
{
    // A pass that falls due while another exchange waits for its answer renews nothing now (0, the
    // result of a skipped renewal) and runs once that exchange has ended.
    if (LinkDeferPass(nullptr, "fkt_CommRefreshReservations", [] { fkt_CommRefreshReservations(); }))
        return 0;
    return TrapErrors<int16_t>("fkt_CommRefreshReservations", kLinkFailed, [&]() -> int16_t {
        int16_t result = kLinkDone;
        for (int s = 0; s < deviceList().bytCount; ++s) {
            const auto slot = static_cast<int16_t>(s);
            // An instrument that did not answer rests: it is asked again once its pause has passed.
            if (fkt_CommIsReservationDue(slot) != kTrue || LinkStationResting(slot))
                continue;
            // Once known silent, one brief exchange after each pause finds out whether it is back.
            // Otherwise the brief waits tell the pause nothing but an answer: a loaded peer may answer
            // later than they wait, and whether a station is silent is for the exchanges that wait for
            // it as long as its poll does.
            const bool silent = LinkStationSilent(slot);
            result = renewBriefly(slot, silent ? 1 : kRenewalSends);
            if (silent || result == kLinkDone)
                LinkStationOutcome(slot, result);
        }
        return result;
    });
}

int16_t fkt_CommIsReservationDue(int16_t slot)
{
    const DeviceSlot& device = deviceList().slot(slot);
    if (!device.blnReserved)
        return kFalse;
    const int32_t span = renewalSpanMs();
    int32_t end = device.lngReservationRenewed + span;
    return Timevalue().timedout(end, span) ? kTrue : kFalse;
}

int16_t fkt_CommRenewReservation(int16_t slot)
{
    if (commContext().intTransferActive != kFalse)
        return 0;
    const QString command = renewalCommand();
    int16_t result = kLinkFailed;
    {
        const LinkBriefAcknowledgement brief;
        result = fkt_SerialSendCommand(slot, command, kTrue, kTrue);
    }
    if (result == kLinkTimeout) {
        // The answer was lost or is late: the instrument says who holds it ("BUID?" field 4). Held
        // by this PC, the reservation was taken; otherwise it is asked for once more.
        QString answer;
        const CommContext& ctx = commContext();
        if (fkt_SerialSendQuery(slot, QStringLiteral("BUID?"), answer, kTrue) == kLinkDone && !ctx.strAdapterIp.isEmpty()
            && fkt_FormatExtractSpecParameter(answer, 4, false, QStringLiteral(",")).trimmed().toUpper()
                   == TrapErrorsHandled([&] { return fkt_FormatIpAddressToHex(ctx.strAdapterIp).toUpper(); },
                                        [](const RuntimeError&) { return QString(); }))
            result = kLinkDone;
        else
            result = fkt_SerialSendCommand(slot, command, kTrue, kTrue);
    }
    if (result != kLinkDone)
        return result;
    noteRenewed(slot);
    return kLinkDone;
}

int16_t fkt_CommReleaseReservation(int16_t slot)
{
    if (commContext().intTransferActive == kTrue)
        return kLinkFailed;
    const int16_t result = fkt_SerialSendCommand(slot, QStringLiteral("MAST! 0"), kTrue, kTrue);
    if (result == kLinkDone)
        deviceList().slot(slot).blnReserved = false;
    return result;
}

void fkt_CommDownloadSelectedDevice() { runSelectedDeviceAction(Action::Download); }
void fkt_CommUploadSelectedDevice() { runSelectedDeviceAction(Action::Upload); }
void fkt_CommParameterizeSelectedDevice() { runSelectedDeviceAction(Action::Parameterize); }

}  // namespace tormelle
