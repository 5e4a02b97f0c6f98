#pragma once
// Reception of the answer to a query: polling of the station, the answer blocks with their block
// check and acknowledgement, the separate selection, and the curve-attributes query.

#include "link/AnswerParse.h"

#include <QString>
#include <cstdint>

namespace tormelle {

struct MeasCycleData;

/// Collects the answer to the query just sent to the slot's station. 1 with the answer; -1 polling
/// not written or a trapped run-time error; -6 wrong block check; -11 time-out; on Ethernet the
/// status of the Ethernet transport (-5 while none is installed). On a serial failure the answer
/// keeps the blocks already accepted.
int16_t fkt_SerialReadString(int16_t slot, QString& answer);

/// The serial line's part of fkt_SerialReadString: polling and the answer blocks.
int16_t SerialReadAnswer(int16_t slot, QString& answer);

/// The last line of a report: the command that was sent.
QString SerialCommandTail(const QString& command);
/// The report of an answer that did not come in time from the slot's station: the time-out text with
/// the station's serial number, the note of text `noteNumber`, the command.
QString SerialAnswerTimeoutText(int16_t slot, int noteNumber, const QString& command);
/// The report of an answer block with a wrong block check: the block, the computed and the received
/// check.
QString SerialBlockCheckText(const QString& block, int computed, int got);
/// What the trace notes of a wrong block check.
QString SerialBlockCheckDiagnosis(int computed, int got, const QString& bccText, const QString& command);

/// Writes the polling sequence of the station addressed last. 1, or -1 after a trapped error.
int16_t fkt_SerialPolling();

/// The separate selection of the slot's station: EOT, the selection sequence, and the station's
/// ACK. 1 selected; -1 refused; -9 no reply in time; -2 a run-time error.
int16_t fkt_SerialSelection(int16_t slot);

/// Queries "KRVA?" (firmware gate on) and sets the curve attributes of the cycle being fetched
/// (units, offsets, factors, point count and overflow flag of MeasCycleData); 1, or the query's
/// result, which leaves them as they were. Has no trap of its own: a point count beyond 32767
/// raises overflow (6) for the caller's trap.
int16_t fkt_SerialReadCurveAttributes(int16_t slot);

/// The request of the curve attributes: "KRVA?".
QString CurveAttributesRequest();
/// The curve attributes answer ("unit X,unit Y,offset X,offset Y,factor X,factor Y,points,overflow",
/// numeric fields filtered to their figures) into the cycle record: units, offsets, factors, point
/// count (0 when the field holds no number) and the overflow flag (1 only for "1"). Every field is
/// converted before any is set, so a fault (overflow of a point count beyond 32767) leaves the
/// record as it was. Missing fields are empty, or 0.
AnswerParse ParseCurveAttributes(const QString& answer, MeasCycleData& cycle);

}  // namespace tormelle
