#pragma once
// One request to one station as the asynchronous exchange (LinkTransport::submit, LinkExchangeCore)
// takes it: everything the exchange needs travels in the record, nothing in the link's shared
// state. MakeLinkRequest fills it from the device list and today's settings.

#include "link/modUdpDatagram.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace tormelle {

/// Names one request the asynchronous exchange has taken (0 never names one).
using LinkRequestId = quint64;

struct LinkRequest {
    int16_t slot = -1;        ///< the station's slot in the device list (the trace's and the caller's)
    QString address;          ///< the station's IPv4 address in its normal form ("127.0.0.2")
    quint16 port = 0;         ///< its port ([INTERFACE] IpPort)
    QString serialNo;         ///< its serial number: the scrambler key, the texts of the reports
    QString command;          ///< the command as sent
    bool query = true;        ///< a query (its answer is awaited), else a set command (its acknowledgement)
    bool scramble = false;    ///< the payload goes scrambled
    /// How long one attempt waits for its answer or acknowledgement [ms].
    int32_t timeoutMs = 0;
    /// A query: the wait before its first repeat within an attempt [ms]; …
    int32_t firstRepeatMs = 0;
    /// … and the wait after it before the next, which doubles with every repeat [ms]. A set command
    /// is never sent again within its wait (the instrument might carry it out twice).
    int32_t repeatMs = 0;
    /// Attempts in all: an attempt whose wait ended without the answer is made anew (with fresh
    /// numbers) until these are used up; then the request ends with the time-out.
    int16_t attempts = 1;
    // The serial bus (SerialExchangeCore): the station's bus address, the frame and the waits.
    int16_t busAddress = -1;         ///< 0 … 99
    bool separateSelection = false;  ///< selected first ("aaSR" ENQ, its ACK), else by fast selection
    bool blockCheck = false;         ///< frames carry a block check ([INTERFACE] Blockcheck 1)
    bool longAnswer = false;         ///< a long-answer query: every answer block gets its own wait
    /// How long the separate selection waits for its ACK [ms].
    int32_t selectTimeoutMs = 0;
    // What the texts of the outcome name and whether they are reports (as CommContext holds them).
    QString deviceKind;
    QString masterHostIp;
    int16_t reportTimeouts = -1;
    int16_t multiAnswerOk = 0;
};

/// The end of one request: the status of today's exchanges (modLinkResults.h), the answer text of a
/// query, the outcome number and text the link's state would take (CommContext intLastErrorNo,
/// strLastErrorText), and the report the blocking exchange would have shown (the caller decides
/// whether to show it: nothing the exchange core does waits on a person).
struct LinkOutcome {
    int16_t status = -1;
    QString answer;
    int16_t errorNo = 0;
    QString errorText;
    /// Whether errorNo and errorText are this request's: a serial selection that failed and a run-time
    /// error leave the link's last outcome as it was.
    bool noted = true;
    int32_t runTimeError = 0;  ///< the number of the run-time error that ended it (0: none)
    bool rejected = false;   ///< the instrument refused the command
    bool report = false;
    QString reportText;
    int32_t reportNumber = 0;
};

/// The request of the command to the slot's station as today's settings give it. On the serial bus:
/// the station's bus address, the selection of the link (CommContext intSeparateSelection) and the
/// block check ([INTERFACE] Blockcheck); the answer and selection time-outs of the link (CommContext
/// lngAnswerTimeout, lngSelectTimeout; a command the instrument needs long for those of the timing
/// mode with 8000 ms more), each wait of one attempt (the acknowledgement, the whole answer; each
/// block of a long answer); one attempt (the bus does not ask again by itself). On Ethernet: the station's
/// address ([INTERFACE] IpPort), serial number and scrambling ([INTERFACE] EncryptIpCommands); the
/// answer time-out of the link (CommContext lngAnswerTimeout; a long answer 6000 ms more, "MAST!" 1000
/// ms for its acknowledgement); the repeats within a query's wait (kEthernetFirstRepeatMs,
/// kEthernetLongRepeatMs for a long answer, 200 ms at least for an identification, all times
/// [INTERFACE] TimeoutFactor); a query's attempts ([INTERFACE] TimeoutRetries, 1 at least), a set
/// command's one. An address that is none leaves `address` empty (the request then fails).
LinkRequest MakeLinkRequest(int16_t slot, const QString& command);
/// The same with the time-outs of the timing mode (CommContext.h) instead of those the link is set
/// to now: a request that carries its own waits whatever the link's other exchanges use meanwhile.
LinkRequest MakeLinkRequest(int16_t slot, const QString& command, int16_t timingMode);

}  // namespace tormelle
