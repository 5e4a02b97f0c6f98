#pragma once
// The PLC host interface: a line controller reads and sets numbering fields, selects programs,
// passes instrument commands through, uploads parameter files, loads a device list and starts,
// pauses or stops measurement mode over one text line (a serial port or the TCP server of
// modSpsServer). Received commands and the lines to send wait in the two queues of SpsLinkState;
// the pump takes at most one command and sends at most one line per call.
//
// Two reply dialects ([INTERFACE] SpsMode): the colon dialect (":1", ":0", ":1 value") and the echo
// dialect (1), whose replies repeat the command line ("1 <GM>").

#include "link/modSpsLine.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

class SerialPort;

/// The refusal texts of the colon dialect.
inline const QString kSpsDialogOpenText = QStringLiteral("Illegal mode -> close opened window!");
inline const QString kSpsStopMeasModeText = QStringLiteral("First stop measurement mode!");

/// State of the PLC line (one per process, reached through spsLinkState()).
struct SpsLinkState {
    SpsInputBuffer input;            ///< received commands, oldest first, and the partial line
    SpsOutputQueue output;           ///< lines waiting to be sent, oldest first
    quint64 lngInputConnection = 0;  ///< PLC connection the waiting commands came from (0: serial port)
    quint64 lngReplyConnection = 0;  ///< connection of the command interpreted last: its replies go there
    int intPumpDepth = 0;            ///< pumps running (a pump entered again from a wait does nothing)
    int intLinkHolds = 0;            ///< operations that keep the PLC's instrument commands waiting
    bool bRepumpPending = false;     ///< a pump is asked for as soon as pending events have run
    int32_t lngHeldSince = -1;       ///< clock value since which the first command waits for the held link; -1: none waits
    qint64 lngRefusedCommands = 0;   ///< received commands answered as errors because the input was full
    qint64 lngLostLines = 0;         ///< lines to send dropped because the queue was full
    bool bPortFailureShown = false;  ///< a PLC port that cannot be opened was shown (once until it opens)
};

SpsLinkState& spsLinkState();
/// Empties both queues and clears the counters (tests, a new peer).
void resetSpsLinkState();

/// How the command "LD" loads a device list (empty path: the program's own list): 1 when loaded.
/// The device-list file belongs to the devices area above the link, so start-up installs its loader
/// (fkt_FileLoadDevicesIni); without one (an empty function) the command fails.
void setSpsDeviceListLoader(std::function<int16_t(const QString& path)> loader);

/// A PLC connected to the TCP server with the connection number: the commands of the previous
/// peer are forgotten, and a pump follows as soon as pending events have run, so the lines that
/// waited for a PLC go out.
void sub_SpsNewConnection(quint64 connection);

/// How long a PLC command that needs the instrument link waits for a held link [ms]: the answer
/// time of an ordinary exchange.
int32_t fkt_SpsHeldLinkWaitMs();

/// The characters that end every line sent ([INTERFACE] SpsEndChar), as bytes.
QByteArray fkt_SpsLineEnd();

/// Takes received bytes into the input (split into commands at the line end). connection names
/// the TCP connection they came from (0: the serial port); bytes of another connection than the
/// waiting commands' replace those commands. Commands that find the input full wait as refused, each
/// to be answered as an error in its turn; one log line a second at most says how many while a flood
/// lasts.
void subSpsQueueInput(const QByteArray& bytes, quint64 connection = 0);
/// Takes the serial PLC port's input as it arrives, as the TCP server takes its connection's: read
/// into the input and pumped at once (between measurement ticks: read only). While a command is
/// carried out the input waits in the port, whose buffer is bounded.
void sub_SpsWatchSerialPort(SerialPort& port);

/// Queues a line for the PLC. spontaneous: a line the program sends on its own ("@6 Sampling
/// active." and the other "@" lines), dropped unless [INTERFACE] SpsSpontMsg is set; such a line
/// waits until a PLC is connected to the TCP server. false for replies, which go only to the
/// connection whose command was interpreted last (a reply whose connection is gone is dropped and
/// logged). Nothing is queued while no PLC port is configured ([INTERFACE] SpsPort 0). The line is
/// traced as "SPSOUT". When the queue is full the oldest line goes and the loss is logged.
void sub_SerialSpsSendReply(const QString& text, bool spontaneous);

/// One pump of the PLC line: reads the serial PLC port's input, interprets one command when no
/// measurement tick runs and the queue of lines to send has room for its replies (so a PLC that reads
/// slowly loses no reply; a command refused at the input's bound or cut off gets the error reply of its
/// dialect; for a command that needs the instrument link, when the link is free; a command that has
/// found the link held for longer than an ordinary answer time gets the failure reply and a log
/// line), then sends one queued line. Never raises. Called by the main window's 300 ms timer (through
/// subSpsPortPoll) and by every measurement tick before it runs. Gives true when it interpreted a
/// command or sent a line.
bool sub_SerialSpsPoll();

/// Sends every queued line at once, without interpreting commands (the shutdown's "@-1" line must go
/// out before the port closes). Never raises; lines that cannot be sent are lost as in the pump.
void sub_SpsFlushOutput();

/// The main window's PLC timer tick (and the TCP server's data arrival): nothing in a protocol-viewer
/// instance (the timer stops) or while the measurement window is open (its tick pumps); otherwise
/// stops the timer, lets pending events run once, pumps, and starts the timer again when it ran.
/// While commands or lines wait after a pump that did something, the next pump follows at once, up
/// to a full queue of commands or 50 ms, and until the measurement window opens; the lines of such
/// a pass leave the TCP server in one write. When work still waits after the pass, another pass
/// follows as soon as pending events have run, so a burst of commands is answered without waiting
/// 300 ms each.
void subSpsPortPoll();

/// Interpret one received command in the colon / echo dialect and queue its replies. 1 when a
/// command was taken, 0 when none waited.
int16_t fkt_SpsInterpretCommand();
int16_t fkt_SpsInterpretCommandEcho();

/// The command word a command line reaches in a dialect (empty: none).
QString fkt_SpsCommandWord(const QString& command, bool echo);
/// Whether a command word needs the instrument link (it waits while an exchange, a search or a
/// transfer runs).
bool fkt_SpsWordNeedsLink(const QString& word);
/// Whether the instrument link is in use now: an exchange or a device search runs, or an operation
/// holds it (SpsLinkHold).
bool fkt_SpsLinkInUse();

/// Device slot of the station a PLC text names, or -1. On Ethernet the text is a number that must
/// equal the last part of the station's IP address; on a serial bus a number equal to its address.
int16_t fkt_SpsFindStation(const QString& text);

/// Measurement-mode state as GM reports it: -1 window not open; 0 running with a tick busy; 1
/// running; 2 paused; any other state gives kSpsNoState (no reply).
inline constexpr int16_t kSpsNoState = -99;
int16_t fkt_SpsMeasModeState();

/// Writes a line into the program's log of the PLC line (the system log and the communication trace).
void sub_SpsLog(const QString& text);

/// Keeps the PLC's instrument commands waiting while it lives: operations that use the link in
/// several exchanges (parameter transfers, ready-mode passes) hold it for those exchanges, never
/// while a window waits for the user. A command waits at most an ordinary answer time for it.
class SpsLinkHold {
public:
    SpsLinkHold();
    ~SpsLinkHold();
    SpsLinkHold(const SpsLinkHold&) = delete;
    SpsLinkHold& operator=(const SpsLinkHold&) = delete;
};

/// Lets the PLC's instrument commands through while it lives, whatever holds the link: a box or
/// dialog that waits for the user in the middle of an operation never keeps them waiting. The holds
/// come back when it ends.
class SpsLinkHoldPause {
public:
    SpsLinkHoldPause();
    ~SpsLinkHoldPause();
    SpsLinkHoldPause(const SpsLinkHoldPause&) = delete;
    SpsLinkHoldPause& operator=(const SpsLinkHoldPause&) = delete;

private:
    int m_holds = 0;
};

}  // namespace tormelle
