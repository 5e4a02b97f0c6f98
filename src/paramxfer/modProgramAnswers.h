#pragma once
// The answers of a program read taken apart: each query's answer goes to a pure parser into the
// program model (or the envelope state) given, and nothing else; the program reader asks the query,
// steps its progress and hands the answer on. The number forms are the ones the program files use
// as well ("." as decimal mark, four significant figures).

#include "link/AnswerParse.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

struct EnvelopeEditState;
struct ProgramModel;
struct ProgramWindowSettings;

/// A number as the instrument and the files write it ("." as decimal mark, four significant figures).
float ProgramNumber(const QString& text);
/// The fields of a text, each keeping only "." "-" and 0-9 (a text without "," is one field).
QStringList ProgramScannedFields(const QString& text);
/// Field 1 into the first target, field 2 (when there is one) into the second.
void ProgramPair(const QString& text, float& first, float& second);
/// Four limits: numeric fields 1 to 4 into positions 1 to 4.
void ProgramFourLimits(const QString& text, float& a, float& b, float& c, float& d);
/// The locale-form text of a number read as the instrument writes it (RAST is held this way).
QString ProgramLocaleNumberText(const QString& text);

/// The whole answer a whole number 0 to 255 (type mismatch, overflow): "EINX?", "CLIN?", "HKRV?", …
AnswerParse ParseProgramByte(const QString& answer, uint8_t& value);
/// The same, an empty answer 0: "MFRE? MESS6" to "MESS8", "MRED?".
AnswerParse ParseProgramByteOrZero(const QString& answer, uint8_t& value);
/// The answer's figures a whole number 0 to 255: "INVX?", "INVY?", "TRAX?", "TRAY?".
AnswerParse ParseProgramFilteredByte(const QString& answer, uint8_t& value);
/// The whole answer a whole number within 16 bits: "TGEW?", "RANZ?".
AnswerParse ParseProgramWhole(const QString& answer, int16_t& value);
/// The answer's figures a whole number within 16 bits: "YPIE?".
AnswerParse ParseProgramFilteredWhole(const QString& answer, int16_t& value);
/// The answer's figures as a number: "TRGP?", "STWX?", "HDEY?", "RBWE?", …
AnswerParse ParseProgramValue(const QString& answer, float& value);
/// A value in the instrument's transfer form, its figures read as a number: "VAAE?", …
AnswerParse ParseProgramTransferValue(const QString& answer, float& value);
/// "RAST?": the sampling grid as the locale-form text of its number.
AnswerParse ParseProgramGrid(const QString& answer, QString& grid);
/// "MERG?": the piece and not-good counters' figures as "piece,not good" (an empty answer stays empty).
AnswerParse ParseProgramCounters(const QString& answer, QString& counters);
/// Two values ("STSP?", "STSY?", "SKAX?", "SKAY?", "KALX?", "KALY?"): fields 1 and 2 (when there).
AnswerParse ParseProgramPair(const QString& answer, float& first, float& second);
/// "SCAL?": the four scale values.
AnswerParse ParseProgramScale(const QString& answer, ProgramModel& program);
/// "YDMS?": the strain gauge's state, excitation, rating, end and use (fields not there keep theirs).
AnswerParse ParseProgramStrainGauge(const QString& answer, ProgramModel& program);
/// "XNOR?": the zeroing's state and voltage (a voltage not there keeps its value).
AnswerParse ParseProgramZeroing(const QString& answer, ProgramModel& program);
/// "HXGR?": the envelope's X range and the reference curve's first and last X (figures only).
AnswerParse ParseProgramEnvelopeRange(const QString& answer, EnvelopeEditState& envelope);
/// "RBDK?": the clinch classes; 4 when the answer is no number.
AnswerParse ParseProgramClinchClasses(const QString& answer, uint8_t& value);
/// "RBGR?", "BPGR?": four limits.
AnswerParse ParseProgramLimits(const QString& answer, float& a, float& b, float& c, float& d);
/// "FGRZ? n": a window's four limits.
AnswerParse ParseProgramWindowLimits(const QString& answer, ProgramWindowSettings& window);
/// "FTRE? n": a window's trend limits; an answer of fewer than six characters has none, and the
/// trend limits are the window's upper two limits (read before).
AnswerParse ParseProgramWindowTrend(const QString& answer, ProgramWindowSettings& window);

}  // namespace tormelle
