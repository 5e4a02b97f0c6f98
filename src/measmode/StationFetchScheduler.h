#pragma once
// Measurement mode's stations driven on the asynchronous exchange (LinkTransport::submit and its
// `finished` signal), all on the main thread: nothing waits and no event is pumped. Every station of
// the run has its own round of a poll ("MSTA?"), the fetch of a finished cycle (StationFetch), its
// acknowledge ("REDY!") and the delivery of the cycle, one request in flight per station at a time
// (the serial bus puts the stations' requests in turns itself). A station whose poll or fetch finds
// no answer goes on at its next turn; it rests only once it has answered nothing for the time a
// silent station is judged by (link/modStationBackoff), and a fetch given up rests it as the
// blocking fetch does.
//
// What a cycle does after it is read runs for one station at a time, when its fetch has ended and
// its acknowledge is done: only then is its record copied into the shared cycle record, and the
// delivery of the blocking tick follows with its own functions (part numbers, the station's settings
// kept, the drawing, the data actions, the counts, the PLC's "@3" line, the station's row, the device
// group's rules and judgement). A station's cycles are delivered in the order it finished them.
//
// In a device group the stations polled follow the group's rules: members in order poll only the
// current member (and the first one where a new measurement there ends the round); in any order every
// member that has not delivered in the round. An instrument that members share with programs of their
// own is switched to the program of the member measured on it next ("PRNR! <program>", decided by
// the fetched cycle's result) before the cycle's acknowledge. Where the line shares its stations with other hosts
// the scheduler renews a station's reservation between its requests when it is due.
//
// stop() ends every fetch and request under way at its next event: a cycle half read stays at its
// station. So does measurement mode leaving its running state ("SM -1", the end button, a pause),
// which the scheduler looks at between its events.

#include "link/LinkRequest.h"
#include "measmode/StationFetch.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tormelle {

class LinkTransport;

/// The pause between two polls of one station that found no cycle [ms].
inline constexpr int kSchedulerPollPauseMs = 5;

class StationFetchScheduler : public QObject {
    Q_OBJECT
public:
    explicit StationFetchScheduler(LinkTransport& line, QObject* parent = nullptr);
    ~StationFetchScheduler() override;
    StationFetchScheduler(const StationFetchScheduler&) = delete;
    StationFetchScheduler& operator=(const StationFetchScheduler&) = delete;

    /// Begins polling the run's stations (measModeState().bytStationCount, their slots in
    /// measStationState().arrDevice). False when it runs already.
    bool start();
    /// Ends the run's exchanges: every fetch and request under way ends at its next event (never from
    /// within this call); `stopped` follows once none is left.
    void stop();
    bool running() const { return m_running; }
    /// Whether a station has a request or a fetch under way.
    bool busy() const;
    /// Whether the line went away under the scheduler (it then does nothing more).
    bool lineGone() const { return m_lineGone; }

    /// The station's fetch (nullptr outside the run).
    StationFetch* fetch(int16_t station) const;
    /// Polls answered since the start.
    int64_t pollsAnswered() const { return m_polls; }
    /// Cycles delivered since the start.
    int64_t cyclesDelivered() const { return m_delivered; }

signals:
    /// A station's cycle was delivered (after its PLC line and row).
    void delivered(int16_t station);
    /// stop() is done: nothing of the run is under way any more.
    void stopped();

private:
    enum class Phase { Idle, Polling, Fetching, Exchanging };
    struct Station {
        int16_t station = 0;
        int16_t slot = -1;
        Phase phase = Phase::Idle;
        std::unique_ptr<StationFetch> fetch;
        std::unique_ptr<QTimer> next;      ///< its next poll
        LinkRequestId inFlight = 0;
        /// Its cycle is read and being acknowledged: a stop lets the acknowledge and the delivery end.
        bool delivering = false;
        /// The acknowledge of its last delivered cycle was not heard: if the station still holds
        /// that cycle, the acknowledge did not arrive.
        bool releaseUnheard = false;
        /// What follows the request in flight (an exchange of the acknowledge or the renewal).
        std::function<void(int16_t status, const QString& answer)> then;
    };

    Station& at(int16_t station) { return m_stations[static_cast<size_t>(station)]; }
    /// Whether the group's rules let the station be polled now.
    bool wantsPoll(int16_t station) const;
    /// The station's next poll after `ms` (when the rules let it be polled).
    void schedule(Station& s, int ms);
    /// Schedules every station that the rules let be polled and that waits for nothing.
    void scheduleIdle();
    void poll(Station& s);
    void polled(Station& s, int16_t status, const QString& answer);
    /// A poll found a finished cycle waiting ("2"): its fetch starts.
    void cycleWaits(Station& s, const QString& answer);
    /// One request of the station besides its poll and fetch; `then` follows its end. `brief`: a
    /// setting whose caller asks what became of it (over the network its acknowledgement is waited
    /// for briefly), and a station known silent waits no longer than its poll.
    void exchange(Station& s, const QString& command, bool query,
                  std::function<void(int16_t status, const QString& answer)> then, bool brief = false);
    /// In a device group: the station's instrument is switched to the program of the member measured
    /// on it next after the cycle with this result; `then` follows (whatever became of it).
    void sendMemberProgram(Station& s, const QString& result, std::function<void()> then);
    /// The program's selection, its `sent`th send: one not taken whole is sent again, one whose
    /// acknowledgement did not come is asked back (kTransferAttempts sends at most).
    void sendSetting(Station& s, const QString& command, int sent, std::function<void()> then);
    /// Asks back what the instrument holds after a selection whose acknowledgement did not come.
    void askSettingBack(Station& s, const QString& command, int sent, int asked, std::function<void()> then);
    void answered(LinkRequestId id, int16_t status, const QString& answer);
    void fetchEnded(int16_t station, StationFetchEnd how);
    /// The members of the device group's round not done from `from` on are given up: each counted as
    /// missing and, until an exchange with one of them fails, asked for its cycle ("MERG?") and
    /// released ("REDY!"), one after the other (a member known silent as briefly as its poll, one that
    /// rests not at all); `then` follows. No member is polled meanwhile.
    void giveUpPending(int16_t from, std::function<void()> then);
    void giveUpMember(std::vector<int16_t> members, size_t next, bool failed, std::function<void()> then);
    /// A poll found a finished cycle waiting: its fetch starts (after a round that it ends is closed).
    void fetchWaiting(Station& s);
    /// The acknowledge "REDY!", its acknowledgement waited for briefly (one that did not come leaves
    /// the release pending for the station's next poll); a refusal gives message 155 (unless `said` is
    /// false: the poll's release of a missed cycle fails silently) and one more after "RDYM! 1".
    void release(Station& s, std::function<void(int16_t status)> then, bool said = true);
    /// The cycle delivered before is still at the station: released once more. When its acknowledge
    /// was not heard, it did not arrive: message 155 with that status, "RDYM! 1" and "REDY!".
    void releaseAgain(Station& s, std::function<void(int16_t status)> then);
    /// What a cycle does after it is read and acknowledged, for that one station.
    void deliver(Station& s, int16_t releaseStatus);
    void sayMessages(const Station& s);
    /// The station is done with its turn: its next poll, or the end of a stop.
    void idle(Station& s, int ms);
    void checkStopped();

    LinkTransport& m_line;
    QMetaObject::Connection m_watch;
    QTimer m_stateWatch;  ///< measurement mode still running?
    std::vector<Station> m_stations;
    bool m_running = false;
    bool m_stopping = false;
    bool m_lineGone = false;
    bool m_closingRound = false;  ///< the group's round is being closed: no member is polled
    int64_t m_polls = 0;
    int64_t m_delivered = 0;
};

}  // namespace tormelle
