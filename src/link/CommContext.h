#pragma once
// The instrument link's process-wide state, shared by port setup, sending, reception, the command
// layer, the error reporter and the PLC line. Used from the user-interface thread only.

#include "link/SerialPort.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QTimer;

namespace tormelle {

/// Timing modes of the time-out computation.
enum TimingMode : int16_t {
    kTimingOrdinary = 0,     ///< ordinary exchanges: the base value
    kTimingSearch = 1,       ///< station open and searches: base / 6
    kTimingTransfer = 2,     ///< transfers, extended search: base × 2
    kTimingMeasPolling = 3,  ///< measurement mode polling: base / MeasTimeoutFactor
    kTimingMeasData = 4,     ///< measurement mode cycle data: base × MeasTimeout
};

struct CommContext {
    std::unique_ptr<SerialPort> objInstrumentPort;  ///< serial port of the instruments, created at the first port setup
    std::unique_ptr<SerialPort> objPlcPort;         ///< serial port of the PLC, created the same way
    int16_t intTimingMode = kTimingOrdinary;        ///< TimingMode of the last time-out computation
    int32_t lngAnswerTimeout = 0;                   ///< how long the transport waits for an answer [ms]
    int32_t lngSelectTimeout = 0;                   ///< how long it waits for the reply to a separate selection [ms]
    int16_t intSeparateSelection = 0;               ///< -1: some station needs the separate serial selection; 0: fast selection
    QString strSelectSequence;                      ///< selection sequence of the station addressed last
    QString strPollSequence;                        ///< polling sequence of the station addressed last
    int16_t intCurrentDevice = 0;                   ///< device slot addressed last
    int16_t intWindowNo = 0;                        ///< the program editor's current evaluation window 1 to 3, 0 before it set one
    int16_t intRetryCount = 0;                      ///< attempt counter of the running query
    QString strLastCommand;                         ///< last command handed to the command layer
    int16_t intLongAnswer = 0;                      ///< -1 while the command sent last is a long-answer query
    int16_t intLastErrorNo = 0;                     ///< number of the last outcome of the transport (0 success)
    QString strLastErrorText;                       ///< text of the last outcome
    int16_t intCommandRejected = 0;                 ///< -1 when an instrument rejected a command
    QString strRejectedCommand;                     ///< that command
    int16_t intReportTimeouts = -1;                 ///< -1: time-outs and block-check failures are reported in boxes
    int16_t intMultiAnswerOk = 0;                   ///< non-zero: refusals, protocol statuses and several answers stay silent
    uint8_t bytUdpSequence = 0;                     ///< sequence number of the last UDP request, 1 to 255 (0 before the first)
    QByteArray arrRxBytes;                          ///< receive buffer of the Ethernet link
    QString strAdapterIp;                           ///< local adapter address the instrument socket is bound to
    QString strMasterHostIp;                        ///< host that holds an instrument (8 hexadecimal figures)
    int16_t intWaitAnswers = 0;                     ///< -1 while a device search runs
    int16_t intTransferActive = 0;                  ///< -1 from the sending of a request until its answer is complete

    /// The PLC poll timer (300 ms; started whenever a PLC port is open; each tick pumps the PLC
    /// line through subSpsPortPoll). Created at first use.
    QTimer& timSpsPort();

    CommContext();
    ~CommContext();
    CommContext(const CommContext&) = delete;
    CommContext& operator=(const CommContext&) = delete;

private:
    std::unique_ptr<QTimer> m_timSpsPort;
};

namespace detail {
/// The link state once made (nullptr before and after): every step of an exchange asks for it.
extern CommContext* g_commContext;
/// Makes the link state at the first use.
CommContext& MakeCommContext();
}  // namespace detail

/// The process-wide link state.
inline CommContext& commContext()
{
    CommContext* ctx = detail::g_commContext;
    return ctx ? *ctx : detail::MakeCommContext();
}
/// Closes and drops the ports and the PLC timer, and gives every field its start value.
void resetCommContext();

}  // namespace tormelle
