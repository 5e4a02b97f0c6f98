#pragma once
// The command layer: every exchange with an instrument goes through fkt_SerialSendQuery or
// fkt_SerialSendCommand. It adds the firmware gate, the translation of "BZUG" values for old
// firmware, the repetition of Ethernet queries that timed out and, within a cycle fetch or the start
// of measurement mode, of queries whose transfer failed, and block-wise curve-table writes.

#include "link/LinkRequest.h"

#include <QString>
#include <cstdint>

namespace tormelle {

/// Sends a query and collects its answer. 1 with the answer (or when the gate suppressed the query:
/// the answer is then empty); 0 for a negative slot; else the transport's negative status. The
/// answer is always set. gate -1 applies the firmware gate.
int16_t fkt_SerialSendQuery(int16_t slot, const QString& query, QString& answer, int16_t gate = -1);

/// How often in all a query of a cycle fetch or of the start of measurement mode is sent when its
/// transfer fails.
inline constexpr int kTransferAttempts = 3;

/// Whether the exchange that just ended with this result failed on the wire: no answer, a corrupted
/// or incomplete answer, a wrong block check, or a request the instrument refused because it arrived
/// garbled (a NAK on the serial bus; over Ethernet a framing or checksum status). A whole answer of
/// the instrument's own is none: a command it refused or a status it reported over Ethernet (busy,
/// measuring, timed out), "no measured data" (a NAK of "MALL?" or "AKRV?"), several instruments.
bool LinkFailedOnTheWire(int16_t result);
/// The same for a request of the asynchronous exchange, judged by its own outcome (its status and
/// outcome number) instead of the link's last one.
bool LinkFailedOnTheWire(const LinkOutcome& outcome);
/// Whether the exchange that just ended with this result heard nothing from the instrument in time.
bool LinkNothingHeard(int16_t result);
/// The same for a request of the asynchronous exchange, judged by its own outcome.
bool LinkNothingHeard(const LinkOutcome& outcome);

/// Whether a set command that just ended with this result certainly did not reach the instrument
/// whole, so that sending it again cannot carry it out twice: failed on the wire, and not for want
/// of an acknowledgement (which may have been lost after the instrument took the command).
bool LinkCommandNotTaken(int16_t result);

/// The result of the last fkt_SerialSendQuery or fkt_SerialSendCommand; after fkt_SerialSendSetting,
/// that of the setting (its question back aside).
int16_t LinkLastResult();

/// While it lives (the fetch of a finished cycle; the checks and the preparation of the stations at
/// the start of measurement mode), a query whose transfer fails is sent again, up to
/// kTransferAttempts times in all, on both lines, and so is a set command that the instrument
/// certainly did not take (LinkCommandNotTaken). Over Ethernet the wait for an answer asks again
/// within its time-out by itself, so a query that found no answer in it is not sent once more. A
/// query or command that failed on the wire all the same is noted: gaveUp() then holds.
class LinkTransferRepeats {
public:
    LinkTransferRepeats();
    ~LinkTransferRepeats();
    LinkTransferRepeats(const LinkTransferRepeats&) = delete;
    LinkTransferRepeats& operator=(const LinkTransferRepeats&) = delete;
    /// Whether a query failed on the wire after all its attempts while this lived.
    bool gaveUp() const { return m_gaveUp; }
    /// Ends the repeats before this goes out of scope (the acknowledge after the data, which finds
    /// a lost answer out by asking); gaveUp() keeps its value.
    void end();
    /// The innermost one alive, or none.
    static LinkTransferRepeats* active();
    /// No more repeats for any that lives now (the person cancelled what they serve).
    static void stopAll();
    void noteGaveUp() { m_gaveUp = true; }

private:
    LinkTransferRepeats* m_outer = nullptr;
    bool m_gaveUp = false;
    bool m_ended = false;

public:
    /// Whether stopAll() stopped its repeats.
    bool stopped() const { return m_stopped; }

private:
    bool m_stopped = false;
};

/// Sends a set command (again within LinkTransferRepeats, see there). 1 acknowledged (or suppressed
/// by the gate); 0 for a negative slot or a
/// table command too short to carry values; else the negative status of the transport or, for a
/// block-wise table write, of the first block that failed. splitLists -1 writes the twelve curve
/// tables block-wise. A "BZUG!" command translated for old firmware is left in `command`.
int16_t fkt_SerialSendCommand(int16_t slot, QString& command, int16_t gate = -1, int16_t splitLists = -1);
/// The same for a command the caller does not keep.
int16_t fkt_SerialSendCommand(int16_t slot, const QString& command, int16_t gate = -1, int16_t splitLists = -1);

/// Sends a setting ("MEFR! 1", "RDYM! 0", "PRNR! 3", ...): a set command whose mnemonic, asked as a
/// query, gives the value back. When its acknowledgement was lost or is late, the instrument is asked
/// what it holds; the setting is sent once more only when it was not taken (within
/// LinkTransferRepeats as often as a query is asked, else once). Its acknowledgement is waited for
/// briefly over Ethernet, since the question finds a lost one out. gate as fkt_SerialSendCommand's.
/// The last command and LinkLastResult are the setting's when it returns.
int16_t fkt_SerialSendSetting(int16_t slot, const QString& command, int16_t gate = -1);

/// Writes one curve-table set command in numbered blocks of 20 values (10 for "RYSU"/"KYSU"). Stops
/// at the first block that fails and gives its status; 1 when every block was accepted; 0 for a
/// command shorter than 9 characters; -1 for a block holding an empty value (not sent).
int16_t fkt_SerialSendTableBlocks(int16_t slot, const QString& command);

/// Writes a comma-terminated value list typed in the command-line window as numbered blocks of 20
/// values ("00" fills the last block). The first block that fails ends the write with its status.
int16_t fkt_SerialSendListBlocks(int16_t slot, const QString& mnemonic, int16_t unused, const QString& values);

/// -1 when the station's firmware number reaches the threshold, else 0. A negative slot means
/// intCurrentDevice (the caller's variable is set to it); -1 when that is negative too. A valid
/// slot becomes intCurrentDevice.
int16_t fkt_ToolsIsDeviceVersionValid(int32_t threshold, int16_t& slot);
int16_t fkt_ToolsIsDeviceVersionValid(int32_t threshold, int16_t&& slot);

/// -1 when the command may be sent to the station intCurrentDevice, 0 when the firmware gate refuses it.
int16_t fkt_ToolsIsCommandForThisVersionOk(const QString& command);
/// Whether a station of that firmware number takes the command (the gate above, for a firmware the
/// caller names; the link's current station is not touched).
bool LinkCommandForFirmware(int32_t firmware, const QString& command);

/// The firmware number of a version text: its numeric characters, the first six read as a whole
/// number (0 for an empty text). Raises type mismatch (13) when they are no number.
int32_t FirmwareNumberOf(const QString& versionText);

}  // namespace tormelle
