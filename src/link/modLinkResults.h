#pragma once
// Result codes of every procedure of the instrument link that talks to an instrument. Callers treat
// everything but kLinkDone as failure.

#include "toolbox/modConvert.h"

#include <cstdint>

namespace tormelle {

inline constexpr int16_t kLinkDone = 1;                 ///< the answer is complete, or the command was acknowledged
inline constexpr int16_t kLinkNothingDone = 0;          ///< negative slot, table command too short, or no measured data
inline constexpr int16_t kLinkFailed = -1;              ///< failure without a more specific code
inline constexpr int16_t kLinkSelectionError = -2;      ///< the separate selection stopped on a run-time error
inline constexpr int16_t kLinkInterfaceUnusable = -5;   ///< the interface cannot be used
inline constexpr int16_t kLinkBlockCheckError = -6;     ///< block-check error
inline constexpr int16_t kLinkProtocolError = -7;       ///< the instrument refused, or several instruments answered
inline constexpr int16_t kLinkSelectionTimeout = -9;    ///< the separate selection was not answered in time
inline constexpr int16_t kLinkTimeout = -11;            ///< no complete answer in time
/// A query waits aside for its answer (LinkQueryAside): the caller goes on and looks at it again
/// with LinkTransport::resumeQuery.
inline constexpr int16_t kLinkAnswerAwaited = -12;

/// Error number of the reporter for answer time-outs (kept silent while a query has attempts left).
inline constexpr int32_t kReportAnswerTimeout = 231;
/// Error numbers of the sender's reports.
inline constexpr int32_t kReportSendTimeout = 230;
inline constexpr int32_t kReportRefused = 300;

}  // namespace tormelle
