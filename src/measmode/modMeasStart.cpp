#include "measmode/modMeasStart.h"

#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasClinch.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasTick.h"
#include "cycledata/modDataProgram.h"
#include "measmode/modMeasureRead.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <optional>
#include <vector>

namespace tormelle {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool groupActive() { return deviceGroup().bytGroupActive == 1; }

/// Group mode with at least two members: the members' programs are switched on their instruments.
bool groupWithPrograms() { return groupActive() && deviceGroup().bytMemberCount >= 2; }

int16_t memberProgram(int station)
{
    const DeviceGroup& g = deviceGroup();
    return station >= 0 && station < static_cast<int>(g.intMemberProgram.size()) ? g.intMemberProgram[station]
                                                                                 : kGroupProgramActive;
}

int16_t memberDevice(int member)
{
    const DeviceGroup& g = deviceGroup();
    return member < static_cast<int>(g.intMemberDevice.size()) ? g.intMemberDevice[member] : kGroupMemberNoSlot;
}

bool slotListed(int16_t slot) { return slot >= 0 && slot < deviceList().bytCount; }

/// The captions of the group members whose instrument is in no slot of the device list.
QStringList membersNotListed()
{
    QStringList names;
    if (!groupActive())
        return names;
    const DeviceGroup& g = deviceGroup();
    for (int m = 0; m < g.bytMemberCount; ++m)
        if (!slotListed(memberDevice(m)))
            names.append(m < static_cast<int>(g.strMemberCaption.size()) && !g.strMemberCaption[m].isEmpty()
                             ? g.strMemberCaption[m]
                             : QString::number(m + 1));
    return names;
}

void restoreLinkReports()
{
    CommContext& ctx = commContext();
    ctx.intReportTimeouts = kTrue;
    ctx.intMultiAnswerOk = kFalse;
}

void clearDataBits(int16_t station) { measStationState().arrDataBits(station) = 0; }

/// Fills the station list and the station tabs: one row per member in group mode, otherwise one
/// row per device slot.
void fillStationRows(MeasWindowAccess& window)
{
    auto addRow = [&](int16_t slot, const QString& tabCaption) {
        const DeviceSlot& d = deviceList().slot(slot);
        QStringList items{d.strSerialNo, QString::number(slot), d.strCaption};
        for (int column = 3; column <= 13; ++column)
            items.append(QString());
        items.append(d.strRemark);
        window.addStationRow(items);
        window.addStationTab(tabCaption);
    };
    window.clearStationRows();
    if (groupActive()) {
        const DeviceGroup& g = deviceGroup();
        for (int m = 0; m < g.bytMemberCount; ++m)
            addRow(memberDevice(m), m < static_cast<int>(g.strMemberCaption.size()) ? g.strMemberCaption[m] : QString());
    } else {
        for (int16_t slot = 0; slot < deviceList().bytCount; ++slot)
            addRow(slot, deviceList().slot(slot).strCaption);
    }
}

/// Whether the start under way has written its refusal to the message file.
bool& refusalWritten()
{
    static bool written = false;
    return written;
}

/// Whether the person cancelled the start under way, and whether one runs.
bool& startCancelled()
{
    static bool cancelled = false;
    return cancelled;
}
bool& startRunning()
{
    static bool running = false;
    return running;
}

/// The start's wait window from the first exchange on; ended on every way out but the run's
/// (the measurement window's load ends it then).
class StartWait {
public:
    StartWait()
    {
        startCancelled() = false;
        startRunning() = true;
        if (measModeHooks().showStartWait)
            measModeHooks().showStartWait(true);
    }
    ~StartWait()
    {
        startRunning() = false;
        if (!m_kept && measModeHooks().showStartWait)
            measModeHooks().showStartWait(false);
    }
    StartWait(const StartWait&) = delete;
    StartWait& operator=(const StartWait&) = delete;
    /// The run begins: the window is the measurement window's to end.
    void keep() { m_kept = true; }

private:
    bool m_kept = false;
};

/// The wait window's line for station `index` (from 0) of `count`.
void showStationProgress(int index, int count, int16_t slot)
{
    if (measModeHooks().startProgress)
        measModeHooks().startProgress(index + 1, count,
                                      TextWith(kTextStartProgress, QString::number(index + 1), QString::number(count),
                                               deviceList().slot(slot).strCaption));
}

/// Writes the refusal of the start to the message file (once per start), whoever began it.
void writeRefusal(int32_t code, const QString& text)
{
    if (refusalWritten())
        return;
    refusalWritten() = true;
    sub_MeasAddEvent(code, text);
}

/// What became of the last exchange with the station, in words: the station, its serial number and
/// the command the link handed on last.
QString stationRefusalWords(int16_t slot)
{
    const bool known = slot >= 0 && slot < deviceList().capacity();
    const QString caption = known ? deviceList().slot(slot).strCaption : QString();
    const QString serial = known ? deviceList().slot(slot).strSerialNo : QString();
    const int16_t result = LinkLastResult();
    int text = kTextStartCommandRefused;
    if (result == kLinkDone)
        text = kTextStartNotReady;  // the instrument answered: its state refused the start
    else if (LinkNothingHeard(result) || result == kLinkSelectionTimeout)
        text = kTextStartNoAnswer;
    else if (LinkFailedOnTheWire(result))
        text = kTextStartCommandGarbled;
    else if (result == kLinkFailed)
        text = kTextStartNoAnswer;  // a separate selection that was not answered
    return TextWith(text, caption, serial, commContext().strLastCommand);
}

/// The start refused at a station: the words go to the message file; the box (a notice where nobody
/// attends) follows when `tell` holds, that is when no step said why already.
void refuseAtStation(int16_t slot, int32_t code, bool tell)
{
    const QString words = stationRefusalWords(slot);
    writeRefusal(kTextInitError, words + QLatin1Char(' ') + fkt_SystemGetText(kTextNotStarted));
    if (!tell)
        return;
    const QString kind = appPaths().strDeviceKind;
    const QString serial = slot >= 0 && slot < deviceList().capacity() ? deviceList().slot(slot).strSerialNo : QString();
    QString text = fkt_SystemGetText(kTextInitError);
    fkt_FormatInsertParam(text, kind, kCrLf, kCrLf, kind, QStringLiteral(" "), serial, kCrLf, QStringLiteral(" "),
                          QString::number(code), QString(), QString());
    text += QStringLiteral(" (") + commContext().strLastCommand + QLatin1Char(')');
    sub_SystemMsgBox(words + kCrLf + kCrLf + text, vbExclamation, fkt_SystemGetText(kTextInitErrorCaption),
                     kTextInitError);
}

/// The first station of the run on the slot's instrument, -1 when none.
int16_t firstStationOf(int16_t slot)
{
    const MeasStationState& st = measStationState();
    const int count = measModeState().bytStationCount;
    for (int16_t station = 0; station < count && st.arrDevice.isAllocated() && station <= st.arrDevice.ubound();
         ++station)
        if (st.arrDevice(station) == slot)
            return station;
    return -1;
}

enum class Waiting { None, Cycle, Unknown };

/// Whether the instrument holds a finished cycle ("MSTA?" answers "2"); Unknown when the question
/// was not answered.
Waiting cycleLeftWaiting(int16_t slot)
{
    QString answer;
    if (fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer, kTrue) != kLinkDone)
        return Waiting::Unknown;
    return answer == QLatin1String("2") ? Waiting::Cycle : Waiting::None;
}

}  // namespace

void subMeasShowInitError(int16_t slot, int32_t code)
{
    // A cancelled start says that it was cancelled, not what the exchange cut short did.
    if (startCancelled())
        return;
    refuseAtStation(slot, code, true);
}

void sub_MeasCancelStart()
{
    if (!startRunning())
        return;
    startCancelled() = true;
    LinkTransferRepeats::stopAll();
}

bool fkt_MeasStartCancelled() { return startCancelled(); }

int16_t fkt_MeasStartMeasMode(int16_t reportPortErrors, int16_t answerPlc)
{
    constexpr int16_t kNotStarted = -1;
    // Every refusal goes to the message file; a start that nobody attends says why it did not start,
    // also where the step itself is silent.
    refusalWritten() = false;
    const uint64_t noticesBefore = fkt_SystemNoticeCount();
    const auto refused = [&](int textNumber) {
        writeRefusal(textNumber, fkt_SystemGetText(textNumber));
        if (fkt_SystemIsUnattended() && fkt_SystemNoticeCount() == noticesBefore)
            sub_SystemNotice(fkt_SystemGetText(textNumber), vbExclamation, fkt_SystemGetText(kTextInitErrorCaption),
                             textNumber);
        return kNotStarted;
    };
    if (fkt_SerialIsAnyDialogOpen() != 0)
        return refused(kTextNotStartedWindowOpen);
    if (fkt_CommCheckDoubleIpAddresses() == kTrue)
        return refused(kTextNotStarted);
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return refused(kTextNotStarted);
    if (fkt_DataGetSelectedDeviceIndex(true) < 0)
        return refused(kTextNotStarted);
    appState().bMeasTickBusy = false;
    if (deviceList().bytCount == 0)
        return refused(kTextNotStarted);
    // A member without an instrument could never be polled: refused before any instrument traffic.
    const QStringList missing = membersNotListed();
    if (!missing.isEmpty()) {
        const QString text = TextWith(kTextMembersNotListed, kCrLf + kCrLf + missing.join(kCrLf));
        writeRefusal(kTextMembersNotListed, text + QLatin1Char(' ') + fkt_SystemGetText(kTextNotStarted));
        sub_SystemMsgBox(text, vbExclamation, fkt_SystemGetText(kTextInitErrorCaption), kTextMembersNotListed);
        return refused(kTextNotStarted);
    }
    uiServices().mainEnableControls(false);
    // From here on the start talks to the instruments: its wait window shows how far it got, and
    // its Cancel ends the start after the exchange under way.
    StartWait wait;
    const auto cancelled = [&] {
        if (!startCancelled())
            return false;
        refused(kTextStartCancelled);
        return true;
    };
    {
        // A check whose transfer failed on the wire is asked again, as a fetch's query is: one
        // garbled answer does not refuse the start of the whole line. What the link could not do
        // the start says itself: the station and the command, in words.
        const LinkTransferRepeats transfers;
        const LinkReportsToCaller reports;
        for (int16_t slot = 0; slot < deviceList().bytCount; ++slot) {
            showStationProgress(slot, deviceList().bytCount, slot);
            const int16_t error = fkt_DataReadDeviceError(slot);
            const int16_t ready = error == kLinkDone ? fkt_DataCheckDeviceReady(slot) : kReadyStop;
            if (cancelled())
                return kNotStarted;
            if (error == kLinkDone && ready == kReadyGoOn)
                continue;
            // An instrument that answered has said why in its step (its error state, the question
            // about another PC's measurement mode); a link failure is told here.
            const bool told = LinkLastResult() == kLinkDone
                              && (!fkt_SystemIsUnattended() || fkt_SystemNoticeCount() != noticesBefore);
            refuseAtStation(slot, error != kLinkDone ? error : ready, !told);
            return kNotStarted;
        }
    }
    MeasModeHooks& hooks = measModeHooks();
    if (measWindow()) {
        if (hooks.raiseMeasWindow)
            hooks.raiseMeasWindow();
        return kNotStarted;
    }
    // Every data action's every-n-th count starts again with the run.
    sub_FileResetPluginCounters();
    const int16_t port = fkt_SerialInitInterface(kTimingTransfer, reportPortErrors);
    if (port == kLinkInterfaceUnusable) {
        if (measWindow() && hooks.unloadMeasWindow)
            hooks.unloadMeasWindow();
        return refused(kTextNotStarted);
    }
    if (port != kLinkDone)
        return refused(kTextNotStarted);
    // The measurement window pumps the PLC port itself from now on.
    commContext().timSpsPort().stop();
    uiServices().setBusyCursor(true);
    LinkPumpEvents();
    if (hooks.loadMeasWindow)
        hooks.loadMeasWindow();
    if (cancelled())
        return kNotStarted;
    if (appState().intMeasState >= kMeasStopRequested)
        return refused(kTextNotStarted);
    wait.keep();
    if (answerPlc != 0)
        sub_SerialSpsSendReply(QStringLiteral(":1"), false);
    if (hooks.showMainWindow)
        hooks.showMainWindow(false);
    return kLinkDone;
}

int16_t fkt_MeasInitMeasMode()
{
    MeasWindowAccess* window = measWindow();
    if (!window)
        return -1;
    AppState& app = appState();
    MeasModeState& mode = measModeState();
    CommContext& ctx = commContext();
    // Before the set-up notes this run's instruments: those an earlier run left measuring.
    const QStringList leftMeasuring = fkt_DeviceMeasModeInstruments();
    app.intMeasState = kMeasRunning;
    mode.lngCycleCount = 0;
    mode.intDiskWarningGiven = 0;
    ctx.intReportTimeouts = kFalse;
    ctx.intMultiAnswerOk = kTrue;
    // Every instrument starts the run without a pause and without a poll that waits aside: a new
    // run asks each one.
    resetLinkStationBackoff();
    resetLinkQueriesAside();
    // Every station's row starts the run empty.
    resetMeasStationViews();

    window->clearMessages();
    sub_DeviceSaveMeasmodeList();
    window->clearStationTabs();
    const double selected = Val(fkt_RegistryGetSetting(QStringLiteral("MeasSelectedDeviceEntry"), QStringLiteral("1")));
    mode.bytSelectedStation = selected >= 0 && selected <= 255 ? static_cast<uint8_t>(selected) : 1;
    fillStationRows(*window);
    if (mode.bytSelectedStation > window->stationRowCount())
        mode.bytSelectedStation = 1;

    // A query or set command of the preparation whose transfer failed on the wire is sent again, as
    // a fetch's query is; a refusal of the instrument's own still ends the start, which says itself
    // which station and command refused it.
    LinkTransferRepeats transfers;
    std::optional<LinkReportsToCaller> reports(std::in_place);
    const int16_t slotCount = deviceList().bytCount;
    for (int16_t slot = 0; slot < slotCount; ++slot)
        if (fkt_SerialSendSetting(slot, QStringLiteral("UPDA! 0")) == kLinkDone)
            fkt_SerialSendSetting(slot, QStringLiteral("MEFR! 0"));

    if (fkt_MeasInitStations(0) != kLinkDone) {
        restoreLinkReports();
        return -1;
    }

    // The stations whose instrument holds a cycle that an earlier run of this program, which did not
    // end, left there: fetched once the run is set up, never released unfetched.
    std::vector<int16_t> leftWaiting;
    for (int16_t slot = 0; slot < slotCount; ++slot) {
        if (startCancelled()) {
            restoreLinkReports();
            return -1;
        }
        showStationProgress(slot, slotCount, slot);
        int16_t status = fkt_SerialSendSetting(slot, QStringLiteral("MEFR! 1"));
        if (status == kLinkDone)
            status = fkt_SerialSendSetting(slot, QStringLiteral("UPDA! 1"));
        const int16_t holder = leftMeasuring.contains(deviceList().slot(slot).strSerialNo.trimmed())
                                   ? firstStationOf(slot)
                                   : int16_t{-1};
        const Waiting waiting = status == kLinkDone && holder >= 0 ? cycleLeftWaiting(slot) : Waiting::None;
        if (waiting != Waiting::None) {
            // Not released: a cycle that waits is fetched below; one whose question went unanswered
            // is left to the first poll.
            if (waiting == Waiting::Cycle)
                leftWaiting.push_back(holder);
        } else if (status == kLinkDone) {
            const LinkBriefAcknowledgement brief;
            status = fkt_SerialSendCommand(slot, QStringLiteral("REDY!"), kTrue, kTrue);
            // An instrument without a waiting cycle may answer the release with an error status. A
            // release whose answer was lost is not repeated: a cycle it did not release is fetched
            // by the first poll.
            if (status == kLinkProtocolError || status == kLinkTimeout)
                status = kLinkDone;
        }
        if (status != kLinkDone) {
            subMeasShowInitError(slot, status);
            restoreLinkReports();
            return -1;
        }
    }

    transfers.end();
    reports.reset();

    window->prepareGraphs(mode.bytStationCount);
    LinkPumpEvents();
    window->setMeasureTimer(true);
    mode.sngStartTime = static_cast<float>(Timevalue().GetCurrentTimevalueInMs() / 1000.0);
    sub_SerialSpsSendReply(QStringLiteral("@6 Sampling active."), true);
    // The cycles the earlier run left waiting, fetched as the tick fetches any before the first
    // tick runs.
    for (const int16_t station : leftWaiting)
        fkt_MeasFetchWaitingCycle(station);
    return kLinkDone;
}

int16_t fkt_MeasInitStations(int16_t unloadReset)
{
    return TrapErrors(
        "fkt_MeasInitStations", int16_t(-1),
        [&]() -> int16_t {
            MeasModeState& mode = measModeState();
            MeasWindowAccess* window = measWindow();
            const int rows = window ? window->stationRowCount() : 0;
            const int count = unloadReset == kTrue ? 1 : rows;
            if (count < 1 || count > 255)
                return -1;
            mode.bytStationCount = static_cast<uint8_t>(count);
            mode.intCurrentStation = 0;
            RedimMeasStationState(count);
            subMeasRedimWindowSettings(static_cast<uint8_t>(count - 1));
            subMeasRedimEnvelopeSettings(static_cast<uint8_t>(count - 1));
            subMeasRedimRbdSettings(static_cast<uint8_t>(count - 1));
            MeasStationState& st = measStationState();
            for (int16_t i = 0; i < count; ++i) {
                if (i < rows)
                    st.arrDevice(i) = CInt(window->stationRowItem(i + 1, 1));
                st.arrProgramNo(i) = -1;
                st.arrPieceCounter(i) = -1;
                st.arrEizaCounter(i) = -1;
            }
            if (unloadReset == kTrue)
                return kLinkDone;

            for (int16_t i = 0; i < count; ++i) {
                const int16_t slot = st.arrDevice(i);
                if (startCancelled())
                    return -1;
                showStationProgress(i, count, slot);
                if (groupWithPrograms() && memberProgram(i) >= 0) {
                    const int16_t status =
                        fkt_SerialSendSetting(slot, QStringLiteral("PRNR! ") + QString::number(memberProgram(i)));
                    if (status != kLinkDone) {
                        subMeasShowInitError(slot, status);
                        return -1;
                    }
                }
                const int16_t code = fkt_MeasGetBasicMeasSettigs(i, slot, static_cast<uint8_t>(count));
                if (code == 1 || code == 0)
                    continue;
                if (code != -7)
                    subMeasShowInitError(slot, code);
                return -1;
            }

            // An instrument shared by several members is left on its first member's program.
            if (groupWithPrograms()) {
                for (int16_t slot = 0; slot < deviceList().bytCount; ++slot) {
                    for (int16_t j = 0; j < count; ++j) {
                        if (st.arrDevice(j) != slot || memberProgram(j) < 0)
                            continue;
                        const int16_t status =
                            fkt_SerialSendSetting(slot, QStringLiteral("PRNR! ") + QString::number(memberProgram(j)));
                        if (status != kLinkDone) {
                            subMeasShowInitError(slot, status);
                            return -1;
                        }
                        break;
                    }
                }
            }
            return kLinkDone;
        },
        TrapOptions{.report = false});
}

int16_t fkt_MeasGetBasicMeasSettigs(int16_t station, int16_t slot, uint8_t stationCount)
{
    int16_t code = -1;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            MeasStationState& st = measStationState();
            if (station == 0)
                st.arrSettingsRead.redim(1, stationCount);
            sub_DataResetProgramVars();
            code = -1;
            if (st.arrSettingsRead(station + 1) == kTrue)
                return 1;

            code = -7;
            const int16_t info = fkt_DataReadDeviceInfo(slot);
            if (info != kLinkDone) {
                subMeasShowInitError(slot, info);
                return code;
            }

            const DeviceSlot& device = deviceList().slot(slot);
            auto evaluates = [](uint8_t level) { return level == 2 || level == 3; };
            if (evaluates(device.bytDataCollectIO) || evaluates(device.bytDataCollectNIO)) {
                QString programAtStart;
                code = -9;
                if (fkt_SerialSendQuery(slot, QStringLiteral("PRNR?"), programAtStart, kTrue) != kLinkDone) {
                    clearDataBits(station);
                    return code;
                }
                code = -26;
                QString merg;
                if (fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), merg, kTrue) != kLinkDone) {
                    clearDataBits(station);
                    return code;
                }
                const int32_t pieceCounter = CLng(fkt_FormatExtractSpecParameter(merg, 1, true, QStringLiteral(",")));
                st.arrPieceCounter(station) = pieceCounter;
                measCycleData().strPieceCounter = QString::number(pieceCounter);
                if (fkt_SerialReadCurveAttributes(slot) != kLinkDone) {
                    clearDataBits(station);
                    return code;
                }

                // The stations that share this instrument and have not taken settings over yet.
                auto sharing = [&](auto&& each) {
                    for (int16_t k = station; k < stationCount; ++k) {
                        if (st.arrDevice(k) == slot && st.arrSettingsRead(k + 1) == 0)
                            each(k);
                    }
                };
                code = -20;
                const bool tables = device.bytDataCollectIO == 3 || device.bytDataCollectNIO == 3;
                if (fkt_MeasReadEnvelopeSettings(slot, station, tables ? kTrue : kFalse) != kLinkDone) {
                    clearDataBits(station);
                    return -12;
                }
                code = -21;
                sharing([&](int16_t k) {
                    code = -22;
                    fkt_MeasSaveEnvelopeSettings(k);
                    for (int32_t mark : {kDataEnvelopeSettings, kDataTrendValid, kDataEnvelopeCurves}) {
                        if (fkt_MeasCheckDataFlags(station, mark) == kTrue)
                            subMeasSetDataFlags(k, mark);
                    }
                });
                code = -23;
                if (fkt_MeasureGetWindowSettings(slot, station, kTrue) != kLinkDone) {
                    clearDataBits(station);
                    return -13;
                }
                code = -24;
                sharing([&](int16_t k) {
                    subMeasSaveWindowSettings(k);
                    subMeasSetDataFlags(k, kDataWindowSettings);
                });
                code = -25;
                if (fkt_MeasReadRbdSettings(slot, station) != kLinkDone) {
                    clearDataBits(station);
                    return -27;
                }
                code = -28;
                // The mark goes on only when the read set it: a program without the clinch functions
                // ("FRBD?" not 1) is asked again at its next cycle.
                const bool clinchRead = fkt_MeasCheckDataFlags(station, kDataClinchSettings) == kTrue;
                sharing([&](int16_t k) {
                    fkt_MeasSaveRbdSettings(k);
                    code = -29;
                    if (clinchRead)
                        subMeasSetDataFlags(k, kDataClinchSettings);
                });

                QString answer;
                code = -19;
                if (fkt_SerialSendQuery(slot, QStringLiteral("MFKT?"), answer, kTrue) != kLinkDone) {
                    st.arrFunctionText(station).clear();
                    return code;
                }
                st.arrFunctionText(station) = answer;
                code = -14;
                if (fkt_SerialSendQuery(slot, QStringLiteral("PNAM?"), answer, kTrue) != kLinkDone) {
                    clearDataBits(station);
                    return code;
                }
                st.arrProgramName(station) = answer;
                code = -15;
                if (fkt_SerialSendQuery(slot, QStringLiteral("PRNR?"), answer, kTrue) != kLinkDone) {
                    clearDataBits(station);
                    return code;
                }
                st.arrProgramNo(station) = CInt(answer);
                code = -16;
                if (answer != programAtStart) {
                    // The program was changed on the instrument during the read.
                    st.arrProgramName(station).clear();
                    clearDataBits(station);
                    return code;
                }

                // Later members on the same instrument with the same program take these over.
                if (groupWithPrograms()) {
                    for (int16_t q = station + 1; q < stationCount; ++q) {
                        if (st.arrDevice(q) == slot && memberProgram(q) == memberProgram(station)
                            && st.arrSettingsRead(q + 1) == 0) {
                            st.arrPieceCounter(q) = pieceCounter;
                            st.arrProgramNo(q) = st.arrProgramNo(station);
                            st.arrProgramName(q) = st.arrProgramName(station);
                            st.arrFunctionText(q) = st.arrFunctionText(station);
                            st.arrSettingsRead(q + 1) = kTrue;
                        }
                    }
                }
            }

            // A station that records its curve without evaluating it still needs the measuring
            // function (time-axis rounding of the curve, the protocol's function).
            auto recordsCurve = [](uint8_t level) { return level == 1 || level == 3; };
            if (!evaluates(device.bytDataCollectIO) && !evaluates(device.bytDataCollectNIO)
                && (recordsCurve(device.bytDataCollectIO) || recordsCurve(device.bytDataCollectNIO))) {
                QString function;
                code = -19;
                if (fkt_SerialSendQuery(slot, QStringLiteral("MFKT?"), function, kTrue) != kLinkDone) {
                    st.arrFunctionText(station).clear();
                    return code;
                }
                st.arrFunctionText(station) = function;
            }

            code = -8;
            // Noted before it is sent: a run that ends without its end (a crash, a kill) leaves the
            // note, so that the next unattended start may take the instrument over.
            sub_DeviceNoteMeasModeInstrument(device.strSerialNo);
            if (fkt_SerialSendSetting(slot, QStringLiteral("RDYM! 1")) != kLinkDone)
                return code;
            st.arrReadyMode(station) = kTrue;
            if (fkt_CommReserveDevice(slot, kTrue, kTrue) != kLinkDone)
                return code;
            code = 1;
            return code;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_SerialShowError(e.description + QStringLiteral(" (") + QString::number(code) + QStringLiteral(")."),
                                e.number, 0);
            return code;
        });
}

void sub_MeasStopSequence()
{
    // The fetches under way end: their cycles stay at the stations, which are asked afresh below.
    MeasDropFetches();
    // A poll that waits aside for its answer is over: the stations are asked afresh below.
    resetLinkQueriesAside();
    // The protocol files the data folder did not take get one more try; those still kept are named.
    sub_FileEndKeptProtocols();
    const MeasModeState& mode = measModeState();
    const MeasStationState& st = measStationState();
    std::vector<ReadyModeStation> stations;
    for (int i = 0; st.arrDevice.isAllocated() && i < mode.bytStationCount && i <= st.arrDevice.ubound(); ++i)
        stations.push_back(ReadyModeStation{st.arrDevice(i), st.arrReadyMode(i) == kTrue});
    // The note keeps only the instruments that did not confirm that they left ready mode.
    QStringList stillMeasuring;
    for (const int16_t slot : sub_SerialSetReadyModeAll(stations))
        if (slot >= 0 && slot < deviceList().capacity())
            stillMeasuring.append(deviceList().slot(slot).strSerialNo.trimmed());
    sub_DeviceSetMeasModeInstruments(stillMeasuring);
    sub_SerialSpsSendReply(QStringLiteral("@4 Sampling off."), true);
    if (measModeHooks().unloadMeasWindow)
        measModeHooks().unloadMeasWindow();
    AppState& app = appState();
    if (app.intPlcQuitRequest == kTrue) {
        sub_SerialSpsSendReply(QStringLiteral(":1"), false);
        app.intPlcQuitRequest = 0;
    }
}

void sub_MeasUnloadReset()
{
    MeasDropFetches();
    resetLinkQueriesAside();
    fkt_MeasInitStations(kTrue);
    restoreLinkReports();
    appState().intMeasState = kMeasNotActive;
}

}  // namespace tormelle
