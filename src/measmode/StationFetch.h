#pragma once
// The fetch of one station's finished cycle as a small state machine on the asynchronous exchange
// (LinkTransport::submit and its `finished` signal): nothing waits, no event is pumped, and nothing
// of the fetch lives in a process-wide record. Each station has its own StationFetch, which keeps
// what belongs to the station across its cycles (its program as last read, its settings and tables,
// its data bit set, its switch-on counter, the fetches given up in a row) and, for the cycle under
// way, its own cycle record, the step, the request in flight and its repeats.
//
// The fetch runs down one table of steps (StationFetchSteps): each step names its request, the
// parser of its answer and what a failure costs. It asks the same queries in the same order as the
// blocking fetch of modMeasAcquire and follows its rules:
// - a query whose transfer failed on the wire is asked again (kTransferAttempts in all; an answer
//   time-out the Ethernet line has asked again itself already), and one that fails all the same gives
//   the fetch up: the cycle stays at the station, which rests as a station that did not answer
//   (modStationBackoff); only the fetch after kFetchGiveUpsInARow given up in a row goes on with what
//   it can read;
// - a block the instrument refuses or whose answer cannot be taken apart sets its error bit in the
//   cycle's error code, and the blocks after it are not read; the cycle is read all the same;
// - general data the instrument answers without any data end the fetch without data.
// Every request carries the waits of the cycle data (timing mode kTimingMeasData), whatever the
// link's other exchanges are set to. When its last step is done the fetch says `cycleRead` with its
// record. What follows (the
// acknowledge, part numbers, evaluation, files, the shared cycle record, the messages) is the
// caller's: the fetch only lists the messages it would say (messages()).

#include "link/LinkRequest.h"
#include "measmode/modCycleAnswers.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace tormelle {

class LinkTransport;
class StationFetch;

/// An exchange of the run with the slot's station answered whole: its next measurement message is
/// said even when it repeats the last one, as after every answer of the blocking line.
void MeasMessagesMayRepeat(int16_t slot, const LinkOutcome& outcome);

/// How a fetch ended.
enum class StationFetchEnd {
    Read,              ///< every step done: `cycleRead` was said with the record
    GivenUp,           ///< a query failed on the wire: the cycle stays at the station, which rests
    WithoutData,       ///< the instrument answered the general data without any: release it without data
    AlreadyDelivered,  ///< its piece counter is that of a cycle delivered before (deliveredBefore)
    Stopped,           ///< stop(): the cycle stays at the station
};

/// A message of the fetch for the caller to add (code and text number of modMeasAcquire and
/// modMeasureRead; status the outcome it names).
struct StationFetchMessage {
    int32_t code = 0;
    int text = 0;
    int16_t status = 0;
};

/// What a step's failure costs.
enum class StationFetchCost {
    /// Failed on the wire: the fetch gives up at once (not in the cycle's last fetch). Refused, or in
    /// the last fetch: the value is unknown and the fetch goes on (its parser is given an empty answer).
    GiveUp,
    /// Part of the general data: the rest of the general data is passed over; what follows is decided
    /// once all of it is done (give up, without data, or go on not complete).
    GeneralData,
    /// The curve attributes before the data blocks: no data block is read; the cycle is not complete.
    SkipBlocks,
    /// The block's error bit is set in the cycle's error code and no further data block is read.
    BlockBit,
    /// The block's error bit is set and the fetch goes on.
    BitAndGoOn,
    /// Passed over (a wire failure still gives the fetch up at its end).
    PassOver,
};

/// One step of the fetch. A step with a request asks it (where `asked` says so, and where the
/// station's firmware takes the command: else it counts as answered empty) and hands its answer to
/// `parse` (kLinkDone, or the status that fails the step); a step without a request is the fetch's
/// own bookkeeping between blocks (`parse` then gets an empty answer).
struct StationFetchStep {
    const char* name;
    bool (*asked)(const StationFetch& fetch);
    QString (*request)(const StationFetch& fetch);
    int16_t (*parse)(StationFetch& fetch, const QString& answer);
    StationFetchCost cost;
    int32_t errorBit;   ///< the block's bit of the cycle's error code (BlockBit, BitAndGoOn)
    int32_t message;    ///< the message of a failure (0: none)
    int text;           ///< its text
    int argument;       ///< the window, table or query the step is about
};

/// The table of steps, in the order they run.
std::span<const StationFetchStep> StationFetchSteps();

/// The request a fetch sends to the slot's station over the line: the command with the waits of the
/// cycle data. `brief` (whether the station restarted, asked where the fetch gives up) waits over
/// Ethernet no longer than a poll; the serial bus takes no notice.
LinkRequest StationFetchRequest(const LinkTransport& line, int16_t slot, const QString& command, bool brief);

class StationFetch : public QObject {
    Q_OBJECT
public:
    /// The fetch of the station in the slot (measurement mode's station number `station`) over the line.
    StationFetch(LinkTransport& line, int16_t slot, int16_t station, QObject* parent = nullptr);
    ~StationFetch() override;
    StationFetch(const StationFetch&) = delete;
    StationFetch& operator=(const StationFetch&) = delete;

    /// Begins the fetch of the cycle waiting at the station; its first request leaves at once, its end
    /// comes with `ended` (never from within this call). False when a fetch runs or the station rests.
    bool start();
    /// Takes over what measurement mode keeps of the station between its cycles (its program number,
    /// name and function, its data bit set, its settings and tables as the station's cache holds them,
    /// its trend's last piece): what the start of the run read, a cycle of the same program reads no
    /// more. Nothing while a fetch runs.
    void takeStationState();
    /// Ends the fetch under way: the request in flight is cancelled and the fetch ends as Stopped
    /// once control is back in the event loop; the cycle stays at the station. Nothing when none runs.
    void stop();

    bool running() const { return m_running; }
    /// Whether the station rests after failures (modStationBackoff): start() waits for its end.
    bool resting() const;
    int16_t slot() const { return m_slot; }
    int16_t station() const { return m_station; }
    /// The step under way (its index in StationFetchSteps()), or -1.
    int step() const { return m_running ? m_step : -1; }
    /// The name of the step under way ("" when none).
    QString stepName() const;

    /// The cycle record: the cycle under way, or the cycle read last.
    const MeasCycleData& cycle() const { return m_cycle; }
    /// The station's program as read: window settings, envelope, trend and clinch switches and
    /// settings, the clinch values of the cycle.
    const ProgramModel& program() const { return m_program; }
    /// The station's envelope settings and tables.
    const EnvelopeEditState& envelope() const { return m_envelope; }
    /// The station's data bit set (cycledata/modMeasDataBits.h).
    int32_t dataBits() const { return m_dataBits; }
    int16_t programNo() const { return m_programNo; }
    const QString& programName() const { return m_programName; }
    /// The measuring function ("MFKT?") of the station's program.
    const QString& functionText() const { return m_functionText; }
    /// Whether the cycle's program is another than the previous cycle's (its evaluation starts anew).
    bool programChanged() const { return m_programChanged; }
    /// The cycle's piece counter as a number (-1 when it is none).
    int32_t pieceCounter() const;
    /// The manual scaling read with the curve ("SCAL?"; a field that is no number is not there).
    const std::array<std::optional<float>, 4>& manualScale() const { return m_scale; }
    /// Whether the cycle's envelope tables are the instrument's own, read in this cycle (the tables, or
    /// the trend brought back in step): the station's trend does not follow the cycle on top of them.
    bool tablesFromInstrument() const { return m_readTables || m_resyncCurve; }
    /// Whether the cycle's clinch results were read (its statistics take them).
    bool clinchResultsRead() const { return m_clinchResultsRead; }
    /// The point counts of the curve as last taken apart.
    const MeasuredCurveCounts& curveCounts() const { return m_counts; }
    /// Fetches given up in a row for the cycle at the station.
    int16_t giveUps() const { return m_giveUps; }
    /// Whether the station restarted during the fetch (its switch-on counter changed).
    bool restarted() const { return m_restarted; }
    /// The messages of the cycle (each said once for the cycle, across its fetches given up).
    const QList<StationFetchMessage>& messages() const { return m_messages; }
    /// The queries sent (repeats included) since the fetch began.
    int requestsSent() const { return m_sent; }

    /// Asked once the general data is read, with its piece counter: whether that cycle was delivered
    /// before (its acknowledge refused). The fetch then ends as AlreadyDelivered.
    std::function<bool(int32_t piece)> deliveredBefore;

signals:
    /// The last step is done: the station's cycle with its error code.
    void cycleRead(int16_t station, const tormelle::MeasCycleData& cycle);
    /// The fetch ended (after cycleRead when it was read).
    void ended(int16_t station, tormelle::StationFetchEnd how);

private:
    friend struct StationFetchRows;

    /// Runs the steps that need no request and sends the next request.
    void advance();
    /// The step's request ended (or counted as answered): false when that ended the fetch.
    bool stepEnded(int16_t status, const QString& answer);
    void submit(const QString& command);
    void answered(LinkRequestId id, int16_t status, const QString& answer);
    void finish(StationFetchEnd how);
    void finishLater(StationFetchEnd how);
    void giveUp();
    void say(int32_t code, int text, int16_t status);
    int indexOf(const char* name) const;
    bool firmwareAtLeast(int32_t version) const { return m_firmware >= version; }
    bool hasBits(int32_t mask) const { return (m_dataBits & mask) == mask; }
    void prepareDataBits();

    LinkTransport& m_line;
    QMetaObject::Connection m_watch;
    bool m_lineGone = false;
    int16_t m_slot;
    int16_t m_station;

    // Kept across the station's cycles.
    ProgramModel m_program;
    EnvelopeEditState m_envelope;
    int32_t m_dataBits = 0;
    int16_t m_programNo = -1;
    QString m_programName;
    QString m_functionText;
    int32_t m_switchOnCounter = -1;
    int64_t m_lastTrendPiece = 0;
    int16_t m_giveUps = 0;
    int32_t m_said = 0;

    // The cycle under way.
    MeasCycleData m_cycle;
    bool m_running = false;
    bool m_ending = false;
    int m_step = 0;
    LinkRequestId m_inFlight = 0;
    QString m_command;
    int m_attempts = 0;
    int m_sent = 0;
    int32_t m_firmware = 0;
    bool m_last = false;           ///< the cycle's last fetch: it gives up no more
    bool m_failedOnWire = false;   ///< a query failed on the wire after all its attempts
    bool m_incomplete = false;     ///< a step failed in the last fetch: the cycle is not complete
    bool m_programChanged = false;
    int16_t m_lastStatus = 1;      ///< the status of the step's query (kLinkDone for a step without one)
    bool m_short = false;          ///< the general data came short: counters and attributes in its place
    int16_t m_generalStatus = 1;
    int16_t m_countersStatus = 1;
    int16_t m_attributesStatus = 1;
    bool m_restarted = false;
    bool m_clinchResultsRead = false;
    // What the data-collection choices ask of the cycle, and the state of the block under way.
    bool m_blocks = false;
    bool m_settings = false;
    bool m_tables = false;
    bool m_results = false;
    bool m_curve = false;
    bool m_everything = false;
    bool m_blockOn = false;
    bool m_readTables = false;
    bool m_shortTable = false;
    bool m_compressed = false;
    int16_t m_blockOutcome = 1;
    QString m_answerX;
    MeasuredCurveCounts m_counts;
    int16_t m_curveStep = 0;
    bool m_resyncCurve = false;
    PointArray<int16_t> m_checkCurve;
    std::array<std::optional<float>, 4> m_scale;
    QList<StationFetchMessage> m_messages;
};

}  // namespace tormelle
