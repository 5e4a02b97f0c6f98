#pragma once
// One simulated TARVENTIS 4720: identity, parameters by mnemonic, reservation, error state and work
// cycles with their curve. Transport-independent: the serial bus and the UDP endpoint hand it the
// command text and turn what it makes of it into frames.

#include "SimFaults.h"
#include "SimProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

namespace tormelle::sim {

/// The curve a station measures. Press, Ramp, Sine and Flat are fixed test shapes; PressFit (a
/// bearing pressed into its housing up to the shoulder), SnapFit (a snap ring pressed over its
/// edge) and Clinch (two sheets joined by a punch) are the work of a press on a line: each cycle's
/// part differs a little from the last, and a faulty part (StationConfig::faultEvery) gives its
/// typical faulty curve.
enum class CurveShape { Press, Ramp, Sine, Flat, PressFit, SnapFit, Clinch };

/// Parses "press", "ramp", "sine", "flat", "press-fit", "snap-fit", "clinch"; false when unknown.
bool parseCurveShape(const QString& name, CurveShape* shape);

/// How many measurement programs an instrument holds.
inline constexpr int kPrograms = 8;

/// A station's parameters, each under the key its query is asked by: the mnemonic, or the
/// mnemonic, a blank and the query's argument ("FTYP 2", "ZUGR GRUND", "MFRE MESS7"). The values are
/// the answers as the station gives them (passwords in plain). Instrument-wide settings are in
/// `common`, the settings of program n in `programs[n]`.
struct ParameterSet {
    QHash<QByteArray, QByteArray> common;
    std::array<QHash<QByteArray, QByteArray>, kPrograms> programs;
};

/// Whether a mnemonic belongs to a measurement program (else it is instrument-wide; "MFRE" alone is
/// the instrument's measurement release, "MFRE MESSn" a program's menu release).
bool isProgramMnemonic(const QByteArray& mnemonic);

/// Reads a parameter set file: sections [COMMON] and [PROGRAM0] to [PROGRAM7], "key=value" lines
/// (blanks around "=" are ignored, ";" and "#" start a comment). False with an error text for a
/// missing file, an unknown section or a line that is no key.
bool loadParameterSet(const QString& path, ParameterSet* set, QString* error);
/// The set in the file form, keys sorted in each section.
QByteArray parameterSetText(const ParameterSet& set);

struct StationConfig {
    QString serialNumber = QStringLiteral("10000001");
    QString name = QStringLiteral("Station");
    QString version = QStringLiteral("201203");       ///< firmware version text; its first six figures are year and month
    QString calibrationDate = QStringLiteral("01.01.2024");
    // Serial bus
    int busAddress = 1;                  ///< 0..99
    int baudRate = 9600;                 ///< rate the station listens at; 0: any
    int dataFormat = 0;                  ///< 0 8N1, 1 8E1, 2 8O1, 3 8N2, 4 7E1, 5 7O1, 6 7N2; -1: any.
                                         ///< On a pseudo-terminal only its stop bits can be told apart.
    bool blockCheck = false;             ///< block check after ETX expected and sent (the program's default is off)
    int serialBlockSize = 128;           ///< characters per block of an ordinary answer
    int longBlockItems = 64;             ///< values per LF-ended block of a long answer
    // UDP
    QString ipAddress = QStringLiteral("127.0.0.2");
    quint16 udpPort = kDefaultUdpPort;   ///< 0: a free port is chosen when the station is bound
    QString subnetMask = QStringLiteral("255.0.0.0");
    QString gateway = QStringLiteral("127.0.0.1");
    QString macAddress = QStringLiteral("00-50-C2-47-20-01");
    QString ethernetFirmware = QStringLiteral("E1.07");
    std::array<int, 3> hostLimitOn{0, 0, 0};          ///< host-IP limits on (1) or off (0)
    std::array<QString, 3> hostLimitAddress{};        ///< allowed host addresses (dotted)
    int scrambleConstant = kDefaultScrambleConstant;
    bool requireScrambled = false;       ///< plain payloads (other than INFO?, IDEN?, BUID?) get status C
    bool scrambleAnswers = true;         ///< a scrambled request gets a scrambled answer
    int udpBlockSize = 512;              ///< answer text characters per datagram
    int udpBlockPauseMs = 0;             ///< pause between the datagrams of one answer [ms]
    // Hardware fields of "TORM?": 1 hex (the sensor stage: 0 strain gauge, 1 piezo; the program
    // refuses 2 and above for transfers), 2 bit set (1 Profibus, 2 Ethernet, 4 blackbox, 8
    // transmitter feed), 3 selection (below 10: the station understands the separate selection
    // only), 4..7 hex.
    std::array<int, 7> torm{0, 2, 12, 1, 0, 0, 0};
    /// The curve scaling "KRVA?" answers before the point count: unit X, unit Y, offset X, offset Y,
    /// factor X, factor Y. Empty: "mm,kN,0,0" and the factors kFactorX and kFactorY.
    QByteArray krva;
    // Work cycles
    CurveShape curveShape = CurveShape::Press;
    int curvePoints = 500;               ///< points per curve, 0..4000
    int cyclePeriodMs = 0;               ///< a cycle finishes every period; 0: only on request
    int nioEvery = 0;                    ///< every n-th cycle is not good ("NIO"); 0: never
    int rewardPoints = 0;                ///< points of the returning part of the curve
    int program = 1;                     ///< program selected at start (0 to 7)
    int startDelayMs = 0;                ///< the first periodic cycle ends this long after the period would end it
    /// One part in this many is faulty (one at a pseudo-random place in every run of that many
    /// pieces); 0: none. Only the line shapes (PressFit, SnapFit, Clinch) have faulty parts.
    int faultEvery = 0;
    /// The program judges each cycle as the instrument does: its evaluation windows, its envelope
    /// (with the trend following the good parts) and its clinch thickness limits give the result
    /// words, the window, envelope, trend and clinch results and the program's not-good counters.
    /// Off: the result words come from nioEvery or cycleResults.
    bool judge = false;
    /// At start the selected program's envelope is taught from good parts of the station's own
    /// curve (its reference, tolerance and trend tables) over the program's reference range (HXGR
    /// values 3 and 4, else its envelope range, values 1 and 2); the program's HXGR and HDEY are kept.
    bool teachEnvelope = false;
    /// Outside the ready mode the instrument releases itself after every cycle and keeps it as its
    /// last one: "MSTA?" answers the idle answer, not "0". Off: such a cycle counts as missed.
    bool selfRelease = false;
    // The present signal of each channel (what a sensor test or calibration point measures)
    double signalX = 1.5;
    double signalY = 0.5;
    // Measurement mode
    QByteArray idleStatus = "0";         ///< "MSTA?" answer while no cycle waits and none was missed
    bool refuseIdleReady = false;        ///< "REDY!" with no cycle waiting is refused
    bool holdBack = false;               ///< in the ready mode a waiting cycle holds the next back
    QList<QByteArray> cycleResults;      ///< result words of successive cycles, repeated (replaces nioEvery)
    // Curve teach-in
    QByteArray xorg = "0.000";           ///< "XORG?" answer: X origin of the returning part
    /// Parameters that replace or add to the station's defaults (the station list's parameters
    /// file); applied when the station is made.
    ParameterSet parameters;
};

/// What a station makes of one command.
struct Exchange {
    enum Kind {
        Answer,    ///< a query answered with `text`
        Accepted,  ///< a set command accepted
        Refused,   ///< unknown command or invalid values: NAK / status 1
        Status,    ///< refused with the protocol status `status` (reservation, host limit, ...): NAK on the bus
    };
    Kind kind = Refused;
    QByteArray text;
    int status = 0;
    bool longAnswer = false;   ///< sent in LF-ended blocks on the serial bus
};

class InstrumentStation : public QObject {
    Q_OBJECT
public:
    explicit InstrumentStation(const StationConfig& config, QObject* parent = nullptr);

    StationConfig& config() { return m_config; }
    const StationConfig& config() const { return m_config; }
    FaultList& faults() { return m_faults; }

    /// Carries out one command. `host` is the requesting host's address over UDP (reservation and
    /// host limits apply), empty on the serial bus.
    Exchange execute(const QByteArray& command, const QString& host = {});

    /// Parameters by key: the mnemonic ("SCAL") or the mnemonic, a blank and the query's argument
    /// ("FGRZ 2"); a query with an argument looks up the indexed key first. Keys of a program
    /// mnemonic (isProgramMnemonic) are those of the selected program, others the instrument's.
    QByteArray parameter(const QByteArray& key) const;
    void setParameter(const QByteArray& key, const QByteArray& value);
    /// The same for a program's key, whichever program is selected.
    QByteArray parameter(int program, const QByteArray& key) const;
    void setParameter(int program, const QByteArray& key, const QByteArray& value);
    /// Every parameter the station holds (for the dump at the end of a run).
    ParameterSet parameterSet() const;
    /// Gives a program an envelope of `points` reference points (HKRV and HSTA 1, RANZ and the six
    /// tables KXWE, KYWE, KYTR, KYMI, KYMA, KYSU in the compressed form).
    void setEnvelope(int program, int points);

    // Work cycles
    /// A work cycle ends now. In the ready mode it waits for the PC's "REDY!"; with holdBack, while
    /// one waits the next is held back and ends at that release (none is lost). Outside the ready
    /// mode it is missed: "MSTA?" answers "0" until a "REDY!" is accepted.
    void finishCycle();
    int heldBackCycles() const { return m_heldBack; }
    /// Whether piece `piece` (by the piece counter) is one of the faulty parts (faultEvery).
    bool faultyPiece(qint64 piece) const;
    bool cycleMissed() const { return m_missed; }
    /// The instrument's own changes behind the PC's back: another program, a piece counter that
    /// jumps, the answer of a fault-free "MSTA?" while idle.
    void selectProgram(int program) { m_program = program; }
    void setPieceCounter(qint64 piece) { m_piece = piece; }
    void startCycles();                       ///< periodic cycles when cyclePeriodMs > 0
    void stopCycles();
    qint64 pieceCounter() const { return m_piece; }
    qint64 nioCounter() const { return m_nio; }
    /// Gives a program its own answer to "MERG?" (piece counter, not-good counter, result), as a
    /// station shows the statistics of each program; without one the station's counters answer.
    void setProgramCounters(int program, const QByteArray& merg) { m_programCounters.insert(program, merg); }
    QByteArray result() const { return m_result; }
    bool cycleWaiting() const { return m_cycleWaiting; }
    bool readyMode() const { return m_readyMode; }
    /// The numeric test operation ("TEST! 1" until "TEST! 0").
    bool testMode() const { return m_testMode; }
    /// The piezo amplifier's zeroing ("PIKZ! 0" holds it until "PIKZ! 1").
    bool piezoZeroHeld() const { return m_piezoZeroHeld; }
    /// The status display ("STAT! n", read back by "STAT?"): 0 while the PC teaches curves in.
    QByteArray statusDisplay() const { return m_status; }
    const QList<int>& rawX() const { return m_rawX; }
    const QList<int>& rawY() const { return m_rawY; }
    int program() const { return m_program; }

    // Error state ("ERRO?", "CODE?")
    void setErrorBits(int bits) { m_errorBits = bits; }
    void setErrorCode(int code) { m_errorCode = code; }

    // Reservation
    QString masterHost() const;               ///< host that holds the reservation, empty when free
    int switchOnCount() const { return m_switchOn; }
    void setSwitchOnCount(int count) { m_switchOn = count; }
    /// The instrument is switched off and on again: the cycle that waited for the PC (and those held
    /// back behind it) and its measured data are gone, so that the measured-data queries are refused
    /// as by an instrument that has not measured since its start, and the switch-on counter ("EIZA?")
    /// counts one up. Settings, programs and counters are kept.
    void restart();

    /// Scaling of the raw curve: value = (raw - offset) * factor.
    static constexpr double kFactorX = 0.01;
    static constexpr double kFactorY = 0.01;
    /// The curve scaling the station answers ("KRVA?" fields 3 to 6): value = (raw - offset) * factor.
    struct Scaling {
        double offsetX = 0.0;
        double offsetY = 0.0;
        double factorX = kFactorX;
        double factorY = kFactorY;
        double x(int raw) const { return (raw - offsetX) * factorX; }
        double y(int raw) const { return (raw - offsetY) * factorY; }
        int rawX(double value) const;
        int rawY(double value) const;
    };
    Scaling scaling() const;

signals:
    void cycleFinished(qint64 pieceCounter);
    void commandExecuted(const QByteArray& command, int kind);

private:
    /// The service tools' parameters (SimServiceCommands.cpp).
    void addServiceParameters();
    /// A service command with an effect ("MERG! 0,0", "DEFA!", "DEFP! k", "LGRK!"): true with its
    /// result, false when the command is none of them.
    bool serviceCommand(const QByteArray& mnemonic, QByteArray args, Exchange* result);
    Exchange query(const QByteArray& mnemonic, const QByteArray& args);
    Exchange set(const QByteArray& mnemonic, const QByteArray& args, const QString& host);
    bool knownAtFirmware(const QByteArray& command) const;
    int firmwareNumber() const;
    QByteArray identity(bool discovery) const;
    QByteArray akrvFields() const;
    QByteArray numberText(double v) const;
    void makeCurve();
    /// The curve of a line shape for piece `piece` (SimLine.cpp); `faulty` gives the part's fault.
    void makeLineCurve(qint64 piece, bool faulty, QList<int>* x, QList<int>* y, QList<int>* rewardX,
                       QList<int>* rewardY) const;
    /// The program's judgement of the cycle just measured (SimJudge.cpp): window, envelope, trend
    /// and clinch results, the program's counters and shares, and the result word.
    QByteArray judgeCycle();
    QByteArray judgeWindow(int window, qint64 piece);
    QByteArray judgeEnvelope(bool* trendLimit);
    QByteArray judgeClinch();
    /// One clinch thickness judged: its word and "1", or "AUS,0" when its function is off.
    /// Evaluation off gives "AUS,1"; else the value against the limits (lower, lower warning, upper
    /// warning, upper): "NIO" outside the limits, "IOW" outside the warning limits, else "IO".
    QByteArray clinchWord(const char* function, const char* evaluation, const char* value, const char* limits) const;
    void trackTrend();
    /// Counts one piece of the program into its not-good counter `counterKey` (field `field` of
    /// its comma list) and renews the share `shareKey` (percent of the program's pieces).
    void countNotGood(const QByteArray& counterKey, const QByteArray& shareKey, int field, int fields, bool notGood);
    void teachEnvelopeFromCurve(int program);
    /// A program's envelope: switched on and there, its point count and its six tables.
    void storeEnvelope(int program, const QList<int>& x, const QList<int>& reference, const QList<int>& trend,
                       const QList<int>& low, const QList<int>& high, const QList<int>& sums);
    bool reservedForOther(const QString& host) const;

    StationConfig m_config;
    FaultList m_faults;
    QHash<QByteArray, QByteArray>& mapOf(const QByteArray& key, int program);
    const QHash<QByteArray, QByteArray>& mapOf(const QByteArray& key, int program) const;
    bool lookup(const QByteArray& mnemonic, const QByteArray& args, QByteArray* value) const;
    QByteArray plainTable(const QByteArray& compressedKey) const;

    Exchange setSpecial(const QByteArray& mnemonic, const QByteArray& args, bool* handled);
    Exchange setTableBlock(const QByteArray& mnemonic, const QByteArray& args);

    QHash<QByteArray, QByteArray> m_parameters;   ///< instrument-wide
    std::array<QHash<QByteArray, QByteArray>, kPrograms> m_programs;
    std::array<QHash<QByteArray, QByteArray>, kPrograms> m_defaultPrograms;  ///< what "DEFP! n" restores
    /// The differences of the table blocks written so far, per program and table.
    std::array<QHash<QByteArray, QList<qint64>>, kPrograms> m_tableBlocks;
    QTimer m_cycleTimer;
    qint64 m_piece = 0;
    qint64 m_nio = 0;
    QHash<int, QByteArray> m_programCounters;
    QByteArray m_result = "NV";
    bool m_hasData = false;
    bool m_cycleWaiting = false;
    bool m_missed = false;        ///< a cycle ended outside the ready mode and was not released
    int m_heldBack = 0;           ///< cycles held back behind the waiting one
    bool m_readyMode = false;
    bool m_testMode = false;
    bool m_piezoZeroHeld = false;
    QByteArray m_status = "1";    ///< "STAT! n": 0 while curves are taught in
    bool m_acknowledged = false;  ///< a waiting cycle was released by "REDY!" since the last cycle
    int m_program = 1;
    QList<int> m_rawX;
    QList<int> m_rawY;
    QList<int> m_rewardX;
    QList<int> m_rewardY;
    /// The window results of the last cycle as "FALL?" gives them per window (6 fields each), when
    /// the program judged it; empty otherwise.
    std::array<QByteArray, 3> m_windowResults;
    /// Pieces the selected program measured (its not-good shares are counted over them).
    std::array<qint64, kPrograms> m_programPieces{};
    std::array<qint64, kPrograms> m_programNotGood{};  ///< not-good pieces of each program (judged)
    int m_cycleProgram = -1;                           ///< the program of the last judged cycle
    QTimer m_startTimer;
    int m_errorBits = 0;
    int m_errorCode = 0;
    int m_switchOn = 1;
    QString m_master;
    qint64 m_masterExpiryMs = 0;
};

}  // namespace tormelle::sim
