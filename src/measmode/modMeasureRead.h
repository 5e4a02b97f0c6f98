#pragma once
// The cycle readers: one finished cycle's general data, measured curve, evaluation-window settings
// and results, and (for the measurement-data viewer, in one pass) the envelope, trend and clinch data
// of the instrument's current program. They fill MeasCycleData, ProgramModel and EnvelopeEditState.
//
// Every request goes through the command layer with its firmware gate on, so a command that the
// station's firmware lacks is not sent and counts as answered with an empty text. An answer that
// cannot be taken apart (a field that is no number, a count past 16 bits, a broken table) makes the
// reader fail (-1, or the curve reader's step value), so that the caller never works on with the
// previous cycle's values as if they were this cycle's.

#include "records/PointArray.h"

#include <QString>
#include <cstdint>

class QObject;

namespace tormelle {

/// Measurement messages of the readers (texts 8430, 8431, 9176).
inline constexpr int32_t kMessageCurveCounts = 800;      ///< X and Y of a compressed curve differ in length
inline constexpr int32_t kMessageCurveConversion = 801;  ///< the curve could not be converted
inline constexpr int32_t kMessageSwitchedOff = 270;      ///< the switch-on counter changed
inline constexpr int32_t kMessageWindowSettings = 118;   ///< the window settings could not be read (text 8407)

/// The general block of the cycle ("MALL?" and, from 201001, "EIZA?"; older firmware "KRVA?",
/// "MERG?", "AKRV?", "OVER?"). `station` is measurement mode's station whose switch-on counter is
/// compared (a negative one: the slot's index). 1; the status of the first failed request; -1 when
/// an answer could not be converted (reported through the error reporter only with report -1).
int16_t fkt_MeasureReadMeasData(int16_t slot, int16_t report, int16_t station = -1);

/// The measured curve ("KURX?"/"KURY?" with their argument, or "KURV?"), scaled into the cycle
/// data, and the reward curve when [MEASURE] ReadRbdRewardCurveMeasure asks for it. 1; the status of
/// the first failed request (a block-check error is asked once more); -1 for no announced point; on
/// a conversion failure message 801 and the step reached (0, -57, -58, -59).
int16_t fkt_MeasureReadCurve(int16_t slot, uint8_t compressed, uint8_t trendOff, int16_t timeAxis);
/// Whether the last curve fkt_MeasureReadCurve read came whole: every announced point of X and of Y
/// (a compressed answer may hold fewer, which the reader takes and counts). False before any.
bool MeasureCurveReadWhole();

/// Asks the switch-on counter again ("EIZA?", firmware 201001 on) and compares it with the one the
/// station's cycle read last (fkt_MeasureReadMeasData; a change is said with message 270 and
/// remembered). True when it changed: the station restarted since. False when it did not, the firmware
/// has no counter or the query found no readable answer.
bool MeasureStationRestarted(int16_t slot, int16_t station);

/// Windows 1 to 3: type, limits, trend limits, entry and exit side into the program model. A failed
/// request gives message 118 for `messageStation` and ends the reader. With readSwitch other than -1
/// nothing is done (0). Otherwise the outcome of the last step: 1, -1 after a short limits answer, or
/// the failed request's status.
int16_t fkt_MeasureGetWindowSettings(int16_t slot, int16_t messageStation, int16_t readSwitch);

/// The window results of the cycle ("FALL?" from 200402, else "FSTX?", "FERG?", "FEAU? n"; while the
/// curve teach-in is open the older path reads "FSTX?" only). The "FALL?" status (a block-check error
/// asked once more), or the older path's outcome; -1 when a value could not be converted.
int16_t fkt_MeasureReadWindowResults(int16_t slot);

/// The curve teach-in tells the readers from its start until it ends (or is destroyed).
void sub_MeasCurveTeachInOpened(QObject* window);
void sub_MeasCurveTeachInClosed(QObject* window);
/// Whether the curve teach-in is open.
bool curveTeachInOpen();

/// The viewer's one pass over the envelope, trend and clinch data of the current program and the
/// last cycle's results. The status of the last request (1 after a complete pass), or of the first
/// that failed; -1 when an answer could not be converted.
int16_t fkt_MeasureReadHkData(int16_t slot);

/// One envelope table ("KXWE", "KYWE", "KYTR", "KYMI", "KYMA"; "KYSU" goes to readEnvelopeSums) of
/// `count` points: the compressed form, or with compressed false the older plain hexadecimal list
/// ("RXWE?" …), decoded into the raw table of EnvelopeEditState and scaled (X factor for KXWE, Y
/// factor for the others). The query's status; -1 when the answer does not hold `count` values.
int16_t MeasureReadEnvelopeTable(int16_t slot, const QString& mnemonic, bool compressed, int16_t count);
/// "KYSU?" of `count` points into the sum table of EnvelopeEditState. Status as above.
int16_t MeasureReadEnvelopeSums(int16_t slot, int16_t count);
/// "KYWE?" or "KYSU?" of `count` points decoded into a table of the caller; as above.
int16_t MeasureQueryTable(int16_t slot, const QString& query, int16_t count, PointArray<int16_t>& target);
int16_t MeasureQuerySums(int16_t slot, int16_t count, PointArray<int32_t>& target);

/// A number field of an instrument answer ("." as decimal mark); raises type mismatch (13) when the
/// field is no number and overflow (6) beyond the target's range.
float AnswerSingle(const QString& field);
int16_t AnswerInt(const QString& field);
uint8_t AnswerByte(const QString& field);

}  // namespace tormelle
