#include "measmode/StationFetchScheduler.h"

#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureRanges.h"
#include "devices/modDataStatistic.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialTrace.h"
#include "link/modStationBackoff.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasClinch.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasGroup.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasTick.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modText.h"

#include <algorithm>

namespace tormelle {
namespace {

/// How often a station that rests is looked at again [ms]: it is polled once its pause has passed.
constexpr int kRestCheckMs = 20;

float secondsOfDay() { return static_cast<float>(Timevalue().GetCurrentTimevalueInMs() / 1000.0); }

bool inGroup() { return deviceGroup().bytGroupActive == 1; }

bool doneInGroup(int16_t station)
{
    const MeasStationState& st = measStationState();
    return st.arrDoneInGroup.isAllocated() && station <= st.arrDoneInGroup.ubound() && st.arrDoneInGroup(station) != 0;
}

/// Members in order whose first member's new measurement ends the round.
bool firstMemberEndsRound()
{
    const DeviceGroup& g = deviceGroup();
    return inGroup() && g.bytSequence == 1 && g.bytNewMeasurement == 1 && doneInGroup(0);
}

/// The poll's request: the polling waits, over the network no longer than a poll's short wait.
LinkRequest pollRequest(const LinkTransport& line, int16_t slot)
{
    LinkRequest r = MakeLinkRequest(slot, QStringLiteral("MSTA?"), kTimingMeasPolling);
    if (line.addressing() == StationAddressing::Ip) {
        const auto wait = static_cast<int32_t>(RoundHalfEven(appSettings().sngTimeoutFactor * kEthernetPollWaitMs));
        r.timeoutMs = std::min(r.timeoutMs, wait);
    }
    return r;
}

}  // namespace

StationFetchScheduler::StationFetchScheduler(LinkTransport& line, QObject* parent) : QObject(parent), m_line(line)
{
    m_watch = connect(&m_line, &LinkTransport::finished, this, &StationFetchScheduler::answered);
    // Measurement mode that stops running ends the fetches under way.
    m_stateWatch.setInterval(kRestCheckMs);
    connect(&m_stateWatch, &QTimer::timeout, this, [this] {
        if (appState().intMeasState != kMeasRunning)
            stop();
    });
    // A line that goes away takes its requests with it: nothing more is sent or cancelled on it.
    connect(&m_line, &QObject::destroyed, this, [this] {
        m_stateWatch.stop();
        m_lineGone = true;
        m_running = false;
        m_stopping = false;
        for (Station& s : m_stations) {
            s.next->stop();
            s.inFlight = 0;
            s.then = nullptr;
            s.delivering = false;
            s.phase = Phase::Idle;
        }
    });
}

StationFetchScheduler::~StationFetchScheduler()
{
    disconnect(m_watch);
    for (Station& s : m_stations) {
        if (s.inFlight != 0 && !m_lineGone)
            m_line.cancel(s.inFlight);
    }
}

bool StationFetchScheduler::start()
{
    if (m_running || m_lineGone)
        return false;
    m_running = true;
    m_stopping = false;
    m_closingRound = false;
    m_polls = 0;
    m_delivered = 0;
    m_stations.clear();
    const int count = measModeState().bytStationCount;
    m_stations.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Station& s = m_stations[static_cast<size_t>(i)];
        s.station = static_cast<int16_t>(i);
        s.slot = measStationState().arrDevice(s.station);
        s.fetch = std::make_unique<StationFetch>(m_line, s.slot, s.station);
        // What the start read of the station (or an earlier run kept) is not read again.
        s.fetch->takeStationState();
        // A cycle delivered before whose acknowledge did not come through: acknowledged again only.
        s.fetch->deliveredBefore = [station = s.station](int32_t piece) {
            const MeasStationState& st = measStationState();
            return st.arrReleasePending(station) == kTrue && piece == st.arrPieceCounter(station);
        };
        connect(s.fetch.get(), &StationFetch::ended, this, &StationFetchScheduler::fetchEnded);
        s.next = std::make_unique<QTimer>();
        s.next->setSingleShot(true);
        connect(s.next.get(), &QTimer::timeout, this, [this, i] { poll(m_stations[static_cast<size_t>(i)]); });
    }
    m_stateWatch.start();
    scheduleIdle();
    return true;
}

void StationFetchScheduler::stop()
{
    if (!m_running || m_stopping || m_lineGone)
        return;
    m_stopping = true;
    m_stateWatch.stop();
    for (Station& s : m_stations) {
        s.next->stop();
        if (s.phase == Phase::Fetching) {
            s.fetch->stop();  // ends as Stopped from the event loop
            continue;
        }
        // A cycle read whose acknowledge may have reached the station is delivered all the same.
        if (s.delivering)
            continue;
        if (s.inFlight != 0) {
            m_line.cancel(s.inFlight);
            s.inFlight = 0;
        }
        s.then = nullptr;
        s.phase = Phase::Idle;
    }
    // The end comes from the event loop, never from within stop().
    QTimer::singleShot(0, this, [this] { checkStopped(); });
}

bool StationFetchScheduler::busy() const
{
    return std::any_of(m_stations.begin(), m_stations.end(), [](const Station& s) { return s.phase != Phase::Idle; });
}

StationFetch* StationFetchScheduler::fetch(int16_t station) const
{
    if (station < 0 || static_cast<size_t>(station) >= m_stations.size())
        return nullptr;
    return m_stations[static_cast<size_t>(station)].fetch.get();
}

bool StationFetchScheduler::wantsPoll(int16_t station) const
{
    if (!inGroup())
        return true;
    if (m_closingRound)
        return false;
    const DeviceGroup& g = deviceGroup();
    if (g.bytSequence == 1) {
        // Members in order: the current member until it delivers; the first one where its new
        // measurement ends the round.
        return station == measModeState().intCurrentStation || (station == 0 && firstMemberEndsRound());
    }
    return !doneInGroup(station);
}

void StationFetchScheduler::schedule(Station& s, int ms)
{
    if (!m_running || m_stopping || s.phase != Phase::Idle)
        return;
    if (!wantsPoll(s.station)) {
        s.next->stop();
        return;
    }
    s.next->start(std::max(ms, 0));
}

void StationFetchScheduler::scheduleIdle()
{
    for (Station& s : m_stations) {
        if (s.phase == Phase::Idle && !s.next->isActive())
            schedule(s, 0);
    }
}

void StationFetchScheduler::idle(Station& s, int ms)
{
    s.phase = Phase::Idle;
    s.inFlight = 0;
    s.then = nullptr;
    s.delivering = false;
    if (m_stopping) {
        checkStopped();
        return;
    }
    schedule(s, ms);
}

void StationFetchScheduler::checkStopped()
{
    if (!m_running || !m_stopping || busy())
        return;
    m_running = false;
    m_stopping = false;
    emit stopped();
}

void StationFetchScheduler::poll(Station& s)
{
    if (m_lineGone || !m_running || m_stopping || s.phase != Phase::Idle || !wantsPoll(s.station))
        return;
    // One exchange at a time with the exchanges that wait for their answers (a dialog's, the main
    // window's renewal): the poll follows once they have ended.
    if (LinkStationResting(s.slot) || LinkExchangeWaiting()) {
        schedule(s, kRestCheckMs);
        return;
    }
    // The reservation held between the station's requests.
    if (m_line.sharesStations() && fkt_CommIsReservationDue(s.slot) != 0) {
        const int16_t slot = s.slot;
        exchange(s, CommReservationRenewalCommand(), false, [this, &s, slot](int16_t status, const QString&) {
            if (status == kLinkDone)
                CommNoteReservationRenewed(slot);
            idle(s, 0);
        });
        return;
    }
    s.phase = Phase::Polling;
    measStationState().arrTurnStartTime(s.station) = secondsOfDay();
    s.inFlight = m_line.submit(pollRequest(m_line, s.slot));
}

void StationFetchScheduler::exchange(Station& s, const QString& command, bool query,
                                     std::function<void(int16_t status, const QString& answer)> then, bool brief)
{
    s.phase = Phase::Exchanging;
    s.then = std::move(then);
    if (LinkExchangeWaiting()) {
        // Sent once the exchange that waits for its answer has ended.
        QTimer::singleShot(kRestCheckMs, this, [this, &s, command, query, brief] {
            if (m_lineGone || s.phase != Phase::Exchanging || s.inFlight != 0)
                return;
            if (m_stopping && !s.delivering) {
                idle(s, 0);
                return;
            }
            auto then = std::move(s.then);
            exchange(s, command, query, std::move(then), brief);
        });
        return;
    }
    LinkRequest r = MakeLinkRequest(s.slot, command, kTimingMeasData);
    r.query = query;
    if (brief && m_line.addressing() == StationAddressing::Ip) {
        const double factor = appSettings().sngTimeoutFactor;
        if (!query)
            r.timeoutMs = std::min(r.timeoutMs, static_cast<int32_t>(RoundHalfEven(factor * kEthernetBriefAcknowledgementMs)));
        if (LinkStationSilent(s.slot))
            r.timeoutMs = std::min(r.timeoutMs, static_cast<int32_t>(RoundHalfEven(factor * kEthernetPollWaitMs)));
        r.timeoutMs = std::max(r.timeoutMs, 1);
    }
    s.inFlight = m_line.submit(r);
}

void StationFetchScheduler::sendMemberProgram(Station& s, const QString& result, std::function<void()> then)
{
    const int16_t member = MeasNextProgramMember(s.station, result);
    if (member < 0) {
        then();
        return;
    }
    sendSetting(s, MeasMemberProgramCommand(member), 1, std::move(then));
}

void StationFetchScheduler::sendSetting(Station& s, const QString& command, int sent, std::function<void()> then)
{
    exchange(
        s, command, false,
        [this, &s, command, sent, then](int16_t status, const QString&) {
            if (status == kLinkTimeout) {
                // The acknowledgement did not come: whether the instrument took it is asked.
                askSettingBack(s, command, sent, 1, then);
                return;
            }
            // Not taken whole: sent again.
            if (status != kLinkDone && LinkFailedOnTheWire(m_line.finishingOutcome()) && sent < kTransferAttempts) {
                sendSetting(s, command, sent + 1, then);
                return;
            }
            then();
        },
        true);
}

void StationFetchScheduler::askSettingBack(Station& s, const QString& command, int sent, int asked,
                                           std::function<void()> then)
{
    exchange(
        s, command.left(4) + QLatin1Char('?'), true,
        [this, &s, command, sent, asked, then](int16_t status, const QString& held) {
            if (status != kLinkDone) {
                // Asked again, unless the line has asked an answer time-out again already.
                const bool lineRepeated = status == kLinkTimeout && m_line.repeatsAnswerTimeouts();
                if (LinkFailedOnTheWire(m_line.finishingOutcome()) && !lineRepeated && asked < kTransferAttempts)
                    askSettingBack(s, command, sent, asked + 1, then);
                else
                    then();
                return;
            }
            if (held.trimmed() == command.mid(5).trimmed() || sent >= kTransferAttempts) {
                then();
                return;
            }
            sendSetting(s, command, sent + 1, then);
        },
        true);
}

void StationFetchScheduler::answered(LinkRequestId id, int16_t status, const QString& answer)
{
    if (id == 0)
        return;
    const auto it = std::find_if(m_stations.begin(), m_stations.end(),
                                 [id](const Station& s) { return s.inFlight == id && s.phase != Phase::Fetching; });
    if (it == m_stations.end())
        return;
    Station& s = *it;
    s.inFlight = 0;
    LinkStationOutcome(s.slot, m_line.finishingOutcome());
    MeasMessagesMayRepeat(s.slot, m_line.finishingOutcome());
    if (m_stopping && !s.delivering) {
        idle(s, 0);
        return;
    }
    if (s.phase == Phase::Polling) {
        polled(s, status, answer);
        return;
    }
    auto then = std::move(s.then);
    s.then = nullptr;
    if (then)
        then(status, answer);
    else
        idle(s, 0);
}

void StationFetchScheduler::polled(Station& s, int16_t status, const QString& answer)
{
    if (status != kLinkDone) {
        // An answer that came but failed is asked again at the next turn; after a few in a row the
        // station rests as a silent one does, and is named once. Nothing heard: the outcome has
        // told the station's pause already.
        if (!LinkNothingHeard(m_line.finishingOutcome()) && LinkStationAnswerFailed(s.slot))
            sub_MeasAddMessage(s.station, kMessagePollsFailing,
                               TextWith(kTextPollsFailing, QString::number(kStationFailedAnswersInARow),
                                        QString::number(status)));
        idle(s, kSchedulerPollPauseMs);
        return;
    }
    ++m_polls;
    if (answer == QLatin1String("2")) {
        cycleWaits(s, answer);
        return;
    }
    if (!answer.contains(QLatin1Char('0'))) {
        idle(s, kSchedulerPollPauseMs);
        return;
    }
    // A cycle the instrument finished without the PC fetching it: released, never fetched.
    exchange(s, QStringLiteral("MERG?"), true, [this, &s](int16_t merg, const QString& counters) {
        if (merg != kLinkDone) {
            idle(s, kSchedulerPollPauseMs);
            return;
        }
        const QString counter = fkt_FormatExtractSpecParameter(counters, 1, true, QStringLiteral(","));
        if (Val(counter) == static_cast<double>(measStationState().arrPieceCounter(s.station))) {
            idle(s, kSchedulerPollPauseMs);
            return;
        }
        // The new piece may be a cycle that ended after the poll's "0" and waits now: the release
        // would give it away unfetched. Asked once more; a waiting one is fetched instead.
        exchange(s, QStringLiteral("MSTA?"), true, [this, &s, counter](int16_t status, const QString& again) {
            if (status != kLinkDone) {
                // The counter stays: the next poll looks again before anything is released.
                idle(s, kSchedulerPollPauseMs);
                return;
            }
            if (again == QLatin1String("2")) {
                cycleWaits(s, again);
                return;
            }
            // A release refused here fails as silently as the poll does.
            const bool said = false;
            release(
                s,
                [this, &s, counter](int16_t ready) {
                    // A lost or late answer: the counter stays, so the next poll asks the station
                    // again before it releases anything.
                    if (ready == kLinkDone)
                        measStationState().arrPieceCounter(s.station) = CLng(counter);
                    idle(s, kSchedulerPollPauseMs);
                },
                said);
        });
    });
}

void StationFetchScheduler::cycleWaits(Station& s, const QString& answer)
{
    sub_SerialTraceWrite(0, 0, QStringLiteral("MEAS 1"), answer, s.slot);
    if (inGroup() && s.station == 0 && measModeState().intCurrentStation != 0 && firstMemberEndsRound()) {
        // A new result at the first member ends the round: the members still missing are given
        // up, the broken round is judged, and the first member's cycle opens the next round.
        s.phase = Phase::Exchanging;
        giveUpPending(1, [this, &s] {
            int step = 7;
            TrapErrorsHandled(
                [&] {
                    subMeasEvaluateGroup();
                    step = 8;
                    subMeasResetGroupFlags();
                    step = 9;
                    measModeState().intCurrentStation = 0;
                    return 0;
                },
                [&](const RuntimeError&) {
                    MeasAddTickError(s.station, step);
                    return 0;
                });
            if (m_stopping) {
                idle(s, 0);
                return;
            }
            fetchWaiting(s);
            scheduleIdle();
        });
        return;
    }
    fetchWaiting(s);
}

void StationFetchScheduler::fetchWaiting(Station& s)
{
    MeasStampCycleTime(s.station);
    if (s.fetch->start()) {
        s.phase = Phase::Fetching;
        return;
    }
    idle(s, kSchedulerPollPauseMs);
}

void StationFetchScheduler::giveUpPending(int16_t from, std::function<void()> then)
{
    m_closingRound = true;
    for (Station& m : m_stations)
        m.next->stop();
    std::vector<int16_t> members;
    for (int16_t i = std::max<int16_t>(from, 0); static_cast<size_t>(i) < m_stations.size(); ++i) {
        if (!doneInGroup(i))
            members.push_back(i);
    }
    giveUpMember(std::move(members), 0, false, [this, then = std::move(then)] {
        m_closingRound = false;
        then();
    });
}

void StationFetchScheduler::giveUpMember(std::vector<int16_t> members, size_t next, bool failed,
                                         std::function<void()> then)
{
    if (next >= members.size() || m_lineGone || m_stopping) {
        then();
        return;
    }
    const int16_t member = members[next];
    sub_DataCountNa(member);
    Station& m = at(member);
    // Its poll under way (or its look at a missed cycle) gives way: it is asked afresh later.
    if (m.phase == Phase::Polling || (m.phase == Phase::Exchanging && !m.delivering)) {
        if (m.inFlight != 0)
            m_line.cancel(m.inFlight);
        m.inFlight = 0;
        m.then = nullptr;
        m.phase = Phase::Idle;
    }
    // A member whose instrument rests after it did not answer is not asked: it would hold the others.
    // One with its own exchange under way (a fetch, in any order) is only counted.
    if (failed || LinkStationResting(m.slot) || m.phase != Phase::Idle) {
        const bool stillFailed = failed || LinkStationResting(m.slot);
        giveUpMember(std::move(members), next + 1, stillFailed, std::move(then));
        return;
    }
    exchange(
        m, QStringLiteral("MERG?"), true,
        [this, &m, members, next, then](int16_t merg, const QString&) mutable {
            // The release goes out also after a failed "MERG?" of the same member.
            const bool silent = LinkStationSilent(m.slot);
            exchange(
                m, QStringLiteral("REDY!"), false,
                [this, &m, members = std::move(members), next, then = std::move(then), merg](int16_t ready,
                                                                                          const QString&) mutable {
                    m.phase = Phase::Idle;
                    m.then = nullptr;
                    giveUpMember(std::move(members), next + 1, merg != kLinkDone || ready != kLinkDone,
                                 std::move(then));
                },
                silent);
        },
        true);
}

void StationFetchScheduler::release(Station& s, std::function<void(int16_t status)> then, bool said)
{
    // Its acknowledgement is waited for briefly: a release whose acknowledgement did not come leaves
    // the release pending, and the station's next poll finds out what became of it (the same cycle
    // still waiting is acknowledged again only).
    exchange(s, QStringLiteral("REDY!"), false, [this, &s, then, said](int16_t ready, const QString&) {
        if (ready == kLinkDone || LinkNothingHeard(ready)) {
            then(ready);
            return;
        }
        // Refused: the instrument answered and kept the cycle. Ready mode on again and one more.
        if (said)
            sub_MeasAddMessage(s.station, kMessageReadyRefused, TextWith(kTextReadyError, QString::number(ready)));
        exchange(s, QStringLiteral("RDYM! 1"), false, [this, &s, then](int16_t mode, const QString&) {
            if (mode != kLinkDone) {
                then(mode);
                return;
            }
            exchange(s, QStringLiteral("REDY!"), false, [then](int16_t again, const QString&) { then(again); }, true);
        });
    }, true);
}

void StationFetchScheduler::releaseAgain(Station& s, std::function<void(int16_t status)> then)
{
    if (!s.releaseUnheard) {
        release(s, std::move(then));
        return;
    }
    // Its acknowledge never arrived: said, and the station is released once more in ready mode.
    s.releaseUnheard = false;
    sub_MeasAddMessage(s.station, kMessageReadyRefused, TextWith(kTextReadyError, QString::number(kLinkTimeout)));
    exchange(s, QStringLiteral("RDYM! 1"), false, [this, &s, then](int16_t mode, const QString&) {
        if (mode != kLinkDone) {
            then(mode);
            return;
        }
        exchange(s, QStringLiteral("REDY!"), false, [then](int16_t again, const QString&) { then(again); }, true);
    });
}

void StationFetchScheduler::sayMessages(const Station& s)
{
    const StationFetch& f = *s.fetch;
    for (const StationFetchMessage& m : f.messages()) {
        const MeasuredCurveCounts& counts = f.curveCounts();
        switch (m.code) {
        case kMessageCurveConversion:
            // The curve's messages are the mode's, with the counts it was taken apart with.
            sub_MeasAddMessage(-1, m.code,
                               fkt_SystemGetText(m.text) + QStringLiteral(": ") + QString::number(f.cycle().intReceivedCount)
                                   + QStringLiteral(" / ") + QString::number(counts.y) + QStringLiteral(" / ")
                                   + QString::number(m.status));
            break;
        case kMessageCurveCounts:
            sub_MeasAddMessage(-1, m.code,
                               fkt_SystemGetText(m.text) + QStringLiteral(": ") + QString::number(counts.x)
                                   + QStringLiteral(" / ") + QString::number(counts.y));
            break;
        case kMessageTrendResync:
            // Names the station.
            sub_MeasAddMessage(s.station, m.code, TextWith(m.text, deviceList().slot(s.slot).strCaption));
            break;
        case kMessageFetchRestarted:
            // Names the cycle's error code.
            sub_MeasAddMessage(s.station, m.code, TextWith(m.text, QString::number(f.cycle().lngErrorCode)));
            break;
        default:
            sub_MeasAddMessage(s.station, m.code, TextWith(m.text, QString::number(m.status)));
            break;
        }
    }
}

void StationFetchScheduler::fetchEnded(int16_t station, StationFetchEnd how)
{
    if (station < 0 || static_cast<size_t>(station) >= m_stations.size())
        return;
    Station& s = at(station);
    s.phase = Phase::Idle;
    sayMessages(s);
    if (m_stopping || how == StationFetchEnd::Stopped) {
        idle(s, 0);
        return;
    }
    switch (how) {
    case StationFetchEnd::Read:
        // Acknowledged first; the record stays the fetch's until the delivery.
        s.delivering = true;
        // An instrument that members share is switched to the next member's program before its
        // release, after the fetched cycle's result.
        sendMemberProgram(s, s.fetch->cycle().strResult,
                          [this, &s] { release(s, [this, &s](int16_t ready) { deliver(s, ready); }); });
        return;
    case StationFetchEnd::WithoutData:
    case StationFetchEnd::AlreadyDelivered: {
        auto released = [this, &s, how](int16_t ready) {
            if (how == StationFetchEnd::AlreadyDelivered && ready == kLinkDone)
                measStationState().arrReleasePending(s.station) = 0;
            MeasStampCycleTime(s.station);
            idle(s, kSchedulerPollPauseMs);
        };
        if (how == StationFetchEnd::AlreadyDelivered)
            releaseAgain(s, released);
        else
            release(s, released);
        return;
    }
    case StationFetchEnd::GivenUp:
    case StationFetchEnd::Stopped:
        // The cycle stays at the station, which rests; its next poll fetches it again.
        if (measStationView(s.station).transferring) {
            measStationView(s.station).transferring = false;
            reportMeasStation(s.station);
        }
        idle(s, kSchedulerPollPauseMs);
        return;
    }
}

void StationFetchScheduler::deliver(Station& s, int16_t releaseStatus)
{
    const StationFetch& f = *s.fetch;
    const int16_t station = s.station;
    const int16_t slot = s.slot;
    const bool group = inGroup();
    bool breaksRound = false;
    int step = 16;
    TrapErrorsHandled(
        [&] {
            MeasStationState& st = measStationState();
            // The station's program, settings and cycle become the shared ones for this delivery.
            if (f.programChanged())
                MeasResetChangedProgram(station);
            st.arrProtocolFile(station).clear();
            st.arrProgramNo(station) = f.programNo();
            st.arrProgramName(station) = f.programName();
            st.arrFunctionText(station) = f.functionText();
            st.arrDataBits(station) = f.dataBits();
            measCycleData() = f.cycle();
            programModel() = f.program();
            envelopeEditState() = f.envelope();
            PointArray<float>* scales[] = {&st.arrScale1, &st.arrScale2, &st.arrScale3, &st.arrScale4};
            for (size_t i = 0; i < 4; ++i) {
                if (f.manualScale()[i])
                    (*scales[i])(station) = *f.manualScale()[i];
            }
            MeasTakeCycle(slot, station, f.pieceCounter());
            // The station's settings kept as the blocking fetch keeps them.
            const int32_t bits = f.dataBits();
            if ((bits & kDataWindowSettings) != 0)
                subMeasSaveWindowSettings(station);
            if ((bits & kDataEnvelopeSettings) != 0)
                fkt_MeasSaveEnvelopeSettings(station);
            // The trend follows the cycle, and the bands are computed, as after the blocking fetch's
            // envelope results.
            if ((bits & kDataEnvelopeResults) != 0 && programModel().HSTA == 1 && programModel().HKRV == 1)
                MeasTrackEnvelope(slot, station, !f.tablesFromInstrument());
            if ((bits & kDataEnvelopeResults) != 0) {
                // The trend as the station's cache keeps it: in step up to this cycle, unless
                // bringing it back in step failed.
                if ((f.cycle().lngErrorCode & (kErrorTrendCurve | kErrorTrendSums)) == 0)
                    measStationSettings().lngLastTrendPiece(station) = f.pieceCounter();
                subMeasSaveEnvelopeResults(station);
            }
            if ((bits & kDataClinchSettings) != 0)
                fkt_MeasSaveRbdSettings(station);
            // Only results read in this cycle go into the statistics.
            if ((bits & kDataClinchResults) != 0 && f.clinchResultsRead()) {
                MeasTakeRbdResults(station);
                sub_MeasUpdateRbdStatistics(station);
            }
            if ((bits & kDataCurve) != 0 && (bits & kDataWindowResults) != 0)
                fkt_MeasureGetMinAndMaxWindowValues();
            // Drawn when every block it asks for was read, as the blocking fetch draws it.
            const bool blocksRead = (measCycleData().lngErrorCode & ~kCycleNotComplete) == 0;
            if (measCycleData().intPointCount >= 4 && (bits & kDataGeneral) != 0 && blocksRead)
                MeasShowFetchedCycle(station);
            st.arrReleasePending(station) = releaseStatus == kLinkDone ? 0 : kTrue;
            s.releaseUnheard = LinkNothingHeard(releaseStatus);
            MeasStampCycleTime(station);
            if (measModeHooks().runDataActions)
                measModeHooks().runDataActions(slot, station, measCycleData().lngErrorCode);
            MeasDeliverCycle(station, group, step);
            if (group)
                MeasMoveOnAfterMember(station, step, &breaksRound);
            return 0;
        },
        [&](const RuntimeError&) {
            MeasAddTickError(station, step);
            return 0;
        });
    s.delivering = false;
    if (breaksRound) {
        // The members still missing are given up before the round is judged and closed; the
        // delivery is done with it.
        m_closingRound = true;
        idle(s, kSchedulerPollPauseMs);
        giveUpPending(0, [this, station] {
            int closing = 46;
            TrapErrorsHandled(
                [&] {
                    MeasCloseGroupRound(closing, 46);
                    return 0;
                },
                [&](const RuntimeError&) {
                    MeasAddTickError(station, closing);
                    return 0;
                });
            ++m_delivered;
            emit delivered(station);
            scheduleIdle();
        });
        return;
    }
    ++m_delivered;
    emit delivered(station);
    idle(s, kSchedulerPollPauseMs);
    // The group's rules may let other members be polled now.
    if (group)
        scheduleIdle();
}

}  // namespace tormelle
