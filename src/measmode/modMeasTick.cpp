#include "measmode/modMeasTick.h"

#include "devices/modDataStatistic.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSerialTrace.h"
#include "link/modStationBackoff.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasGroup.h"
#include "measmode/modMeasMessages.h"
#include "cycledata/modMeasureProtocol.h"
#include "evaluation/modHkBandUtil.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QDateTime>

#include <cmath>
#include <memory>

namespace tormelle {

namespace {

/// How often a release whose answer was lost is sent again at most, each time only after the
/// station was found still holding the cycle.
constexpr int kReleaseRepeats = 3;

/// "REDY!": its acknowledgement is waited for only briefly where it may be lost, since a lost one is
/// found out by asking the station.
int16_t sendRelease(int16_t slot)
{
    const LinkBriefAcknowledgement brief;
    return fkt_SerialSendCommand(slot, QStringLiteral("REDY!"), kTrue, kTrue);
}

enum class Holding { Cycle, NoCycle, Unknown };

/// Whether the station still holds the cycle with that piece counter: "MSTA?" answers "2" and the
/// piece counter of "MERG?" (field 1) is the same. A station that holds no cycle, or a newer one,
/// has carried the release out. Unknown when a query fails, or when a cycle waits and the fetched
/// one's piece counter is not known.
Holding stillHolds(int16_t slot, int32_t piece)
{
    // Not worth the whole time-out: a question that finds no answer leaves the release to the next
    // fetch of the same cycle.
    const LinkPollWait shortWait;
    QString answer;
    if (fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer, kTrue) != kLinkDone)
        return Holding::Unknown;
    if (answer != QLatin1String("2"))
        return Holding::NoCycle;
    if (piece < 0)
        return Holding::Unknown;
    QString merg;
    if (fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), merg, kTrue) != kLinkDone)
        return Holding::Unknown;
    const int32_t now = MeasPieceCounterValue(fkt_FormatExtractSpecParameter(merg, 1, true, QStringLiteral(",")));
    return now == piece ? Holding::Cycle : Holding::NoCycle;
}

int16_t pollStation(LinkTransport& line, int16_t slot, int16_t station, bool awaited, bool& leftAside);

/// The poll of the station, unless its instrument rests after it did not answer: then no cycle
/// waits as far as this tick is concerned, and the tick moves on. `servedNone`: the tick served no
/// station (its poll waits aside for its answer, or the station rests).
bool pollUnlessResting(int16_t slot, int16_t station, bool& servedNone)
{
    servedNone = false;
    LinkTransport& line = linkTransport();
    // A station whose poll waits aside for its answer is looked at, not left alone.
    const bool awaited = line.queryAwaited(slot);
    if (!awaited && LinkStationResting(slot)) {
        servedNone = true;
        return false;
    }
    return pollStation(line, slot, station, awaited, servedNone) == kTrue;
}

bool pollUnlessResting(int16_t slot, int16_t station)
{
    bool servedNone = false;
    return pollUnlessResting(slot, station, servedNone);
}

float secondsOfDay() { return static_cast<float>(Timevalue().GetCurrentTimevalueInMs() / 1000.0); }

bool isGoodResult(const QString& result) { return result.startsWith(QLatin1String("IO")); }

/// The line as the tick last prepared it for polling, where the line keeps its port across timings
/// (the network): the time-outs it set and the settings they were computed from.
struct PollingPreparation {
    bool valid = false;
    const LinkTransport* line = nullptr;
    int32_t answerTimeout = 0;
    int32_t selectTimeout = 0;
    int baudIndex = 0;
    float udpTimeout = 0;
    float timeoutFactor = 0;
};

PollingPreparation& pollingPreparation()
{
    static PollingPreparation kept;
    return kept;
}

/// Prepares the line for polling, unless it stands as the tick's last preparation left it: the same
/// line keeping its port, both port objects made, the instrument's COM port closed, the polling
/// time-outs in force and the settings they follow unchanged. A tick that only polled changes none of
/// that; one that fetched, released or found the line changed by another exchange prepares it again.
void preparePollingUnlessPrepared()
{
    PollingPreparation& kept = pollingPreparation();
    const CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    LinkTransport& line = linkTransport();
    if (kept.valid && kept.line == &line && ctx.intTimingMode == kTimingMeasPolling
        && ctx.lngAnswerTimeout == kept.answerTimeout && ctx.lngSelectTimeout == kept.selectTimeout
        && s.intBaudrate == kept.baudIndex && s.sngUdpTimeout == kept.udpTimeout
        && s.sngTimeoutFactor == kept.timeoutFactor && ctx.objInstrumentPort && ctx.objPlcPort
        && !ctx.objInstrumentPort->isOpen() && line.keepsPortAcrossTimings())
        return;
    kept.valid = fkt_SerialInitInterface(kTimingMeasPolling, kFalse) == kLinkDone && line.keepsPortAcrossTimings()
                 && ctx.intTimingMode == kTimingMeasPolling;
    kept.line = &line;
    kept.answerTimeout = ctx.lngAnswerTimeout;
    kept.selectTimeout = ctx.lngSelectTimeout;
    kept.baudIndex = s.intBaudrate;
    kept.udpTimeout = s.sngUdpTimeout;
    kept.timeoutFactor = s.sngTimeoutFactor;
}

int64_t& pollsAnswered()
{
    static int64_t count = 0;
    return count;
}

/// Whether the last tick served no station (outside a device group): its poll was left waiting aside
/// for its answer, or its station rests.
bool& tickServedNone()
{
    static bool aside = false;
    return aside;
}

}  // namespace

namespace {

/// The scheduler of the run's fetches, made for the line it was started on.
struct RunFetches {
    std::unique_ptr<StationFetchScheduler> scheduler;
    const LinkTransport* line = nullptr;
    int64_t pollsBefore = 0;  ///< polls answered since the program started, before the scheduler's last start
};

RunFetches& runFetches()
{
    static RunFetches kept;
    return kept;
}

}  // namespace

int64_t MeasPollsAnswered()
{
    const RunFetches& f = runFetches();
    return pollsAnswered() + f.pollsBefore + (f.scheduler ? f.scheduler->pollsAnswered() : 0);
}

int16_t fkt_MeasPollStation(int16_t slot, int16_t station)
{
    LinkTransport& line = linkTransport();
    bool leftAside = false;
    return pollStation(line, slot, station, line.queryAwaited(slot), leftAside);
}

namespace {

/// Whether the text is that one character (as == with it): every poll's answer is looked at so.
bool IsJust(const QString& text, char16_t c) { return text.size() == 1 && text.front().unicode() == c; }

/// Whether the text holds the character (as contains): a poll's answer is a few characters.
bool Holds(const QString& text, char16_t c)
{
    const QChar* data = text.constData();
    for (qsizetype i = 0, size = text.size(); i < size; ++i)
        if (data[i].unicode() == c)
            return true;
    return false;
}

/// fkt_MeasPollStation on the line, `awaited` telling whether the station's poll waits aside.
int16_t pollStation(LinkTransport& line, int16_t slot, int16_t station, bool awaited, bool& leftAside)
{
    int16_t result = 0;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            QString answer;
            int16_t status = kLinkFailed;
            const bool waitedAside = awaited;
            {
                // A poll is asked again at the next round: one without an answer holds the other
                // stations no longer than a short wait, and its station rests for a while.
                const LinkPollWait shortWait;
                if (awaited) {
                    // A poll whose answer did not come at once waits aside where the line lets it,
                    // while the tick polls the others; at the station's turn it is looked at again.
                    status = line.resumeQuery(slot, answer);
                } else {
                    // What waits in the input is discarded and pending events run before the
                    // poll, where the line has such input (LinkTransport::discardInput).
                    line.discardInput();
                    const LinkQueryAside aside;
                    status = fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer, kTrue);
                }
            }
            // No other exchange with the station until its answer has come or its wait ended.
            leftAside = status == kLinkAnswerAwaited;
            LinkStationAwaited(slot, leftAside);
            if (leftAside)
                return result;
            if (status != kLinkDone) {
                // Nothing heard: the station rests. An answer that came but failed (garbled on the
                // line, refused) is asked again at the next round, but one that fails for ever would
                // be asked at every round: after a few in a row the station rests as a silent one
                // does, and is named once.
                if (LinkNothingHeard(status))
                    LinkStationFailed(slot);
                else if (LinkStationAnswerFailed(slot))
                    sub_MeasAddMessage(station, kMessagePollsFailing,
                                       TextWith(kTextPollsFailing, QString::number(kStationFailedAnswersInARow),
                                                QString::number(status)));
                return result;
            }
            LinkStationAnswered(slot);
            ++pollsAnswered();
            if (IsJust(answer, u'2')) {
                sub_SerialTraceWrite(0, 0, QStringLiteral("MEAS 1"), answer, slot);
                result = kTrue;
                return result;
            }
            // An answer that waited aside may be old by now: a cycle may have ended since, which the
            // release below would give away unfetched. Only a waiting cycle ("2", which nothing but
            // this program releases) counts; anything else is left to the next poll.
            if (waitedAside || !Holds(answer, u'0'))
                return result;
            // A cycle the instrument finished without the PC fetching it: released, never fetched.
            sub_SerialSetTimeouts(kTimingMeasData, static_cast<int16_t>(appSettings().intBaudrate), 0);
            QString merg;
            if (fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), merg, kTrue) == kLinkDone) {
                const QString counter = fkt_FormatExtractSpecParameter(merg, 1, true, QStringLiteral(","));
                MeasStationState& st = measStationState();
                // The new piece may be a cycle that ended after the poll's "0" and waits now: the
                // release would give it away unfetched. Asked once more; a waiting one is fetched.
                QString again;
                const bool differs = Val(counter) != static_cast<double>(st.arrPieceCounter(station));
                const int16_t asked = differs ? fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), again, kTrue) : kLinkDone;
                if (differs && asked == kLinkDone && IsJust(again, u'2')) {
                    sub_SerialSetTimeouts(kTimingMeasPolling, static_cast<int16_t>(appSettings().intBaudrate), 0);
                    sub_SerialTraceWrite(0, 0, QStringLiteral("MEAS 1"), again, slot);
                    result = kTrue;
                    return result;
                }
                // Not answered: the counter stays, and the next poll looks again.
                if (differs && asked == kLinkDone) {
                    const int16_t ready = sendRelease(slot);
                    if (ready == kLinkDone) {
                        st.arrPieceCounter(station) = CLng(counter);
                    } else if (ready == kLinkFailed || ready == kLinkProtocolError) {
                        // Refused (over UDP the refusal is the instrument's error status): ready mode
                        // on again and one more release; the counter stays, so that the next poll
                        // compares again.
                        if (fkt_SerialSendCommand(slot, QStringLiteral("RDYM! 1"), kTrue, kTrue) == kLinkDone)
                            sendRelease(slot);
                    }
                    // A lost or late answer: nothing more. The counter stays, so the next poll asks
                    // the station again before it releases anything: a cycle that finished behind
                    // the release waits there ("2") and is fetched.
                }
            }
            sub_SerialSetTimeouts(kTimingMeasPolling, static_cast<int16_t>(appSettings().intBaudrate), 0);
            return result;
        },
        [&](const RuntimeError&) { return result; });
}

}  // namespace

int16_t fkt_MeasSendReady(int16_t slot, int16_t station)
{
    return fkt_MeasSendReady(slot, station, measStationState().arrPieceCounter(station));
}

int16_t fkt_MeasSendReady(int16_t slot, int16_t station, int32_t fetchedPiece)
{
    int16_t status = 0;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            status = sendRelease(slot);
            // Ready mode on again and one more release; its status is the result.
            const auto releaseAgain = [&] {
                sub_MeasAddMessage(station, kMessageReadyRefused, TextWith(kTextReadyError, QString::number(status)));
                status = fkt_SerialSendCommand(slot, QStringLiteral("RDYM! 1"), kTrue, kTrue);
                if (status == kLinkDone)
                    status = sendRelease(slot);
            };
            if (status == kLinkDone)
                return status;
            if (status != kLinkTimeout) {
                // Refused: the instrument answered and kept the cycle.
                releaseAgain();
                return status;
            }
            // The answer was lost or is late: the instrument may have carried the release out and
            // hold the next finished cycle already, which a second release would give away unfetched.
            for (int repeat = 0;; ++repeat) {
                const Holding holding = stillHolds(slot, fetchedPiece);
                if (holding == Holding::NoCycle)
                    return status = kLinkDone;
                if (holding == Holding::Unknown || repeat == kReleaseRepeats)
                    return status;
                releaseAgain();
                if (status != kLinkTimeout)
                    return status;
            }
        },
        [&](const RuntimeError&) {
            sub_MeasAddMessage(station, kMessageReadyError, TextWith(kTextReadyError, QString::number(status)));
            return status;
        });
}

QString MeasPlcResultLine(int16_t station)
{
    const MeasStationState& st = measStationState();
    const MeasCycleData& cycle = measCycleData();
    const DeviceSlot& slot = deviceList().slot(st.arrDevice(station));
    const QString id = linkTransport().plcStationId(slot);
    return QStringLiteral("@3 ") + id + QLatin1Char(' ') + QString::number(st.arrProgramNo(station))
           + QLatin1Char(' ') + (isGoodResult(cycle.strResult) ? QLatin1Char('0') : QLatin1Char('1'))
           + QLatin1Char(' ') + QString::number(cycle.lngErrorCode) + QStringLiteral(" Sample result. ")
           + QLatin1Char('"')
           + (st.arrProtocolFile(station).isEmpty() ? QString() : MeasureProtocolAbsolutePath(st.arrProtocolFile(station)))
           + QLatin1Char('"');
}

void subMeasWriteStationRow(int16_t station, int& step)
{
    const MeasStationState& st = measStationState();
    const MeasCycleData& cycle = measCycleData();
    MeasStationView& view = measStationView(station);
    view.transferring = false;
    ++view.cycles;
    view.programNo = st.arrProgramNo(station);
    view.programName = st.arrProgramName(station);
    view.component = st.arrComponent(station);
    view.charge = st.arrCharge(station);
    view.partSerial = st.arrPartSerial(station);
    view.result = cycle.strResult;
    view.receivedCount = cycle.intReceivedCount;
    view.pointCount = cycle.intPointCount;
    const int32_t start = static_cast<int32_t>(std::lround(st.arrTurnStartTime(station) * 1000.0));
    const int32_t end = static_cast<int32_t>(std::lround(st.arrTurnEndTime(station) * 1000.0));
    view.turnSeconds = Timevalue().GetTimeDiff(start, end) / 1000.0;
    view.nioCounter = cycle.strNioCounter;
    view.pieceCounter = cycle.strPieceCounter;
    view.remark = deviceList().slot(st.arrDevice(station)).strRemark;
    if (st.arrTrendLimit(station) != 0 && programModel().TREN != 0)
        view.trend = fkt_SystemGetText(8421) + QStringLiteral(" (") + fkt_HkGetTrendWindowNames() + QLatin1Char(')');
    else
        view.trend.clear();
    step = 25;
    if (MeasWindowAccess* window = measWindow())
        window->showStation(view);
}

void MeasDeliverCycle(int16_t station, bool group, int& step)
{
    MeasStationState& st = measStationState();
    const MeasCycleData& cycle = measCycleData();
    // Counted per member in group mode, else on the station's instrument; in the hour of the
    // cycle's time.
    const int16_t counted = group ? station : st.arrDevice(station);
    const QDateTime& moment = st.arrCycleMoment(station);
    const QDateTime when = moment.isValid() ? moment : QDateTime::currentDateTime();
    if (isGoodResult(cycle.strResult)) {
        step = 17;
        DataCountAt(counted, kCountIo, when);
        step = 18;
    } else {
        step = 19;
        DataCountAt(counted, kCountNio, when);
        step = 20;
    }
    sub_SerialSpsSendReply(MeasPlcResultLine(station), true);
    step = 22;
    ++measModeState().lngCycleCount;
    step = 24;
    st.arrTurnEndTime(station) = secondsOfDay();
    subMeasWriteStationRow(station, step);
    step = 39;
}

/// Ends a group round: judges it, clears the done marks and goes back to station 0; `step` takes
/// firstStep, firstStep + 1 and firstStep + 2 on the way.
void MeasCloseGroupRound(int& step, int firstStep)
{
    step = firstStep;
    subMeasEvaluateGroup();
    step = firstStep + 1;
    subMeasResetGroupFlags();
    step = firstStep + 2;
    measModeState().intCurrentStation = 0;
}

/// After a member delivered its cycle: the group page's picture, the member's done mark and the
/// group overview; then the round ends (at a not-good member under the round-break rule, or when
/// every member is done) or the tick moves on to the next member (steps 42 to 54).
void MeasMoveOnAfterMember(int16_t station, int& step, bool* breaksRound)
{
    const DeviceGroup& g = deviceGroup();
    const QString& result = measCycleData().strResult;
    MeasStationState& st = measStationState();
    if (MeasWindowAccess* window = measWindow()) {
        if (isGoodResult(result) && station == 0)
            window->setGroupPagePicture(2);
        else if (result.startsWith(QLatin1String("NI")))
            window->setGroupPagePicture(4);
    }
    step = 42;
    st.arrDoneInGroup(station) = -1;
    step = 43;
    if (MeasWindowAccess* window = measWindow())
        window->showStatisticGroupOverview();
    step = 44;
    if (g.bytBreakAtNio == 1 && MeasIsGroupFailure(result)) {
        // A not-good member ends the round: the members still missing are given up first.
        step = 45;
        if (breaksRound) {
            *breaksRound = true;
            return;
        }
        int16_t from = 0;
        fkt_MeasAcknowledgePending(from);
        MeasCloseGroupRound(step, 46);
        return;
    }
    step = 49;
    if (fkt_MeasAllStationsDone() == kTrue) {
        MeasCloseGroupRound(step, 50);
        return;
    }
    step = 53;
    subMeasNextStation();
    step = 54;
}

namespace {

/// Fetches the station's waiting cycle and delivers it (steps 16 to 39). Only a cycle that the
/// acquisition delivered counts: one that stopped before its acknowledge stays at the instrument and
/// is fetched by the next poll, and one that was only acknowledged again had been delivered before.
/// True when it was delivered.
bool fetchAndDeliver(int16_t station, bool group, int& step)
{
    step = 16;
    const bool fetched = fkt_MeasReadStationResult(station) == kTrue;
    if (fetched)
        MeasDeliverCycle(station, group, step);
    // A fetch that stopped early leaves its station marked as transferring: the mark goes.
    if (!fetched && measStationView(station).transferring) {
        measStationView(station).transferring = false;
        reportMeasStation(station);
    }
    return fetched;
}

}  // namespace

void MeasAddTickError(int16_t station, int step)
{
    QString text = fkt_SystemGetText(kTextUnknownMeasError) + QStringLiteral(" (Code ") + QString::number(step)
                   + QLatin1Char(')');
    sub_MeasAddMessage(station, kMessageTickError, fkt_FormatInsertParam(text, QStringLiteral("-1")));
}

bool fkt_MeasFetchWaitingCycle(int16_t station)
{
    AppState& app = appState();
    if (app.bMeasTickBusy)
        return false;
    // A tick: no other tick runs meanwhile, and the end of the run waits for it.
    app.bMeasTickBusy = true;
    int step = 0;
    const bool fetched = TrapErrorsHandled(
        [&] {
            measStationState().arrTurnStartTime(station) = secondsOfDay();
            return fetchAndDeliver(station, deviceGroup().bytGroupActive == 1, step);
        },
        [&](const RuntimeError&) {
            MeasAddTickError(station, step);
            return false;
        });
    preparePollingUnlessPrepared();
    app.bMeasTickBusy = false;
    return fetched;
}

int16_t fkt_MeasTimerCycle()
{
    AppState& app = appState();
    tickServedNone() = false;
    // One exchange with the instruments at a time: a tick that falls due while another exchange
    // waits for its answer (a reservation renewal, say) does nothing; the measurement pass runs it
    // after that exchange.
    if (app.intMeasState != kMeasRunning || app.bMeasTickBusy || LinkExchangeWaiting())
        return 0;
    app.bMeasTickBusy = true;
    // Pending events run once in the poll just below, in its answer wait (over a serial line at
    // its start); not twice in a row: the pass runs every millisecond.
    MeasModeState& mode = measModeState();
    // The station this tick serves; a new result at the first member of a group in order turns it to
    // the first member.
    int16_t station = mode.intCurrentStation;
    int step = 0;
    TrapErrorsHandled(
        [&] {
            MeasStationState& st = measStationState();
            const DeviceGroup& g = deviceGroup();
            step = 1;
            st.arrTurnStartTime(station) = secondsOfDay();
            step = 2;
            const bool group = g.bytGroupActive == 1;
            bool newCycle = false;
            if (!group) {
                step = 14;
                bool servedNone = false;
                newCycle = pollUnlessResting(st.arrDevice(station), station, servedNone);
                tickServedNone() = !newCycle && servedNone;
                step = 15;
            } else {
                step = 3;
                if (g.bytSequence != 1) {
                    step = 12;
                    newCycle = pollUnlessResting(st.arrDevice(station), station);
                } else {
                    step = 4;
                    if (st.arrDoneInGroup(0) != 0 && g.bytNewMeasurement == 1) {
                        step = 5;
                        if (pollUnlessResting(st.arrDevice(0), 0)) {
                            // A new result at the first member ends the round: the members still
                            // missing are given up, the broken round is judged, and the first
                            // member's waiting cycle opens the next round in this very tick.
                            step = 6;
                            int16_t from = 1;
                            fkt_MeasAcknowledgePending(from);
                            step = 7;
                            subMeasEvaluateGroup();
                            step = 8;
                            subMeasResetGroupFlags();
                            step = 9;
                            station = 0;
                            mode.intCurrentStation = 0;
                            st.arrTurnStartTime(station) = secondsOfDay();
                            newCycle = true;
                        } else {
                            step = 10;
                            newCycle = pollUnlessResting(st.arrDevice(station), station);
                        }
                    } else {
                        step = 11;
                        newCycle = pollUnlessResting(st.arrDevice(station), station);
                    }
                }
                step = 13;
            }
            bool fetched = false;
            if (newCycle)
                fetched = fetchAndDeliver(station, group, step);
            if (!group) {
                step = 61;
                subMeasNextStation();
            } else if (fetched) {
                MeasMoveOnAfterMember(station, step);
            } else {
                step = 55;
                if (fkt_MeasAllStationsDone() == kTrue) {
                    MeasCloseGroupRound(step, 56);
                } else {
                    step = 59;
                    // Members in order wait for the current member.
                    if (g.bytSequence == 0) {
                        step = 60;
                        subMeasNextStation();
                    }
                }
            }
            return 0;
        },
        [&](const RuntimeError&) {
            MeasAddTickError(station, step);
            return 0;
        });
    preparePollingUnlessPrepared();
    app.bMeasTickBusy = false;
    return 0;
}

bool MeasFetchesScheduled(const LinkTransport&)
{
    // Both lines: the network with one request in flight per station, the serial bus with the
    // stations' requests in turns.
    return true;
}

StationFetchScheduler* MeasFetchScheduler() { return runFetches().scheduler.get(); }

bool MeasFetchesUnderWay()
{
    const RunFetches& f = runFetches();
    return f.scheduler && f.scheduler->running();
}

void MeasDropFetches()
{
    RunFetches& f = runFetches();
    if (!f.scheduler)
        return;
    // Every fetch and request under way ends now: a cycle half read stays at its station.
    f.scheduler->stop();
    f.pollsBefore += f.scheduler->pollsAnswered();
    f.scheduler.reset();
    f.line = nullptr;
}

void fkt_MeasWindowPass()
{
    LinkTransport& line = linkTransport();
    if (!MeasFetchesScheduled(line)) {
        MeasDropFetches();
        fkt_MeasTimerPass();
        return;
    }
    // Protocol files the data folder did not take are tried again between the stations' events.
    if (appState().intMeasState == kMeasRunning)
        sub_FileWriteKeptProtocols(false);
    // The stations are polled and fetched by their own events; the pass only starts and ends them.
    RunFetches& f = runFetches();
    if (appState().intMeasState != kMeasRunning) {
        if (f.scheduler && f.scheduler->running())
            f.scheduler->stop();
        return;
    }
    if (f.scheduler && (f.scheduler->lineGone() || f.line != &line))
        MeasDropFetches();
    if (!f.scheduler) {
        f.scheduler = std::make_unique<StationFetchScheduler>(line);
        f.line = &line;
    }
    if (!f.scheduler->running()) {
        // A scheduler counts its polls from its start: those of its runs before a pause stay counted.
        f.pollsBefore += f.scheduler->pollsAnswered();
        f.scheduler->start();
    }
}

void fkt_MeasTimerPass()
{
    // Protocol files the data folder did not take are tried again between the ticks.
    if (appState().intMeasState == kMeasRunning && !appState().bMeasTickBusy)
        sub_FileWriteKeptProtocols(false);
    const int stations = measModeState().bytStationCount;
    for (int tick = 1;; ++tick) {
        fkt_MeasTimerCycle();
        if (!tickServedNone() || tick >= stations)
            return;
    }
}

}  // namespace tormelle
