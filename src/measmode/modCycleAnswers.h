#pragma once
// The cycle's answers taken apart: for every block a fetch reads, the request the instrument is asked
// and a parser of its answer into a record its caller gives (a cycle record, a program model, the
// envelope tables). The parsers touch nothing else: no link, no station state, no message, no
// process-wide record; what depends on the station's firmware or on the fetch's state comes in as an
// argument. The blocking readers (modMeasureRead, modMeasEvalSettings, modMeasClinch, modMeasAcquire)
// ask the request and hand the answer to the parser.

#include "link/AnswerParse.h"

#include "records/PointArray.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tormelle {

struct EnvelopeEditState;
struct MeasCycleData;
struct ProgramModel;
struct ProgramWindowSettings;

// ---- Program ---------------------------------------------------------------------------------------

/// "PRNR?", "PNAM?" (the answer is the name as it stands), "MFKT?" (the measuring function as it
/// stands).
QString ProgramNumberRequest();
QString ProgramNameRequest();
QString MeasuringFunctionRequest();
/// The program number of a "PRNR?" answer: -1 when it is no whole number within 16 bits (a number
/// that matches no program).
int16_t ParseProgramNumber(const QString& answer);

// ---- General data ----------------------------------------------------------------------------------

/// "MALL?": the general block from firmware 200402 on.
QString GeneralDataRequest();
/// "EIZA?": the switch-on counter from firmware 201001 on.
QString SwitchOnCounterRequest();
/// The general block of older firmware, after the curve attributes: "MERG?", "AKRV?", "OVER?".
QString CountersRequest();
QString CharacteristicPointsRequest();
QString OverloadRequest();

/// "MALL?": unit X, unit Y, offsets X and Y, factors X and Y, point count, piece counter, not-good
/// counter, result word, the 12 characteristic points, the overflow flags X, Y and of the measured
/// value ("1" sets them; anything else leaves them). A field that is not there leaves its value; one
/// after the 25th is passed over. Every field is converted before any is stored: a field that is no
/// number (type mismatch), or a point count beyond 16 bits (overflow), leaves the record as it was.
AnswerParse ParseGeneralData(const QString& answer, MeasCycleData& cycle);
/// "EIZA?": the switch-on counter, a whole number (type mismatch for anything else, overflow beyond
/// 32 bits); the counter is left as it was on a fault.
AnswerParse ParseSwitchOnCounter(const QString& answer, int32_t& counter);
/// "MERG?": piece counter, not-good counter and result word (fields 1 to 3, empty when missing).
AnswerParse ParseCounters(const QString& answer, MeasCycleData& cycle);
/// "AKRV?": up to 12 characteristic points, each field filtered to its figures (an empty field is 0);
/// points not in the answer keep their values. All are converted before any is stored.
AnswerParse ParseCharacteristicPoints(const QString& answer, MeasCycleData& cycle);
/// "OVER?": fields 1 and 2 of "1" set the overflow flags X and Y; anything else leaves them.
AnswerParse ParseOverloads(const QString& answer, MeasCycleData& cycle);

// ---- Measured curve --------------------------------------------------------------------------------

/// The argument of the compressed curve requests: 1 for the curve without the trend's share (asked
/// with trendOff where the firmware knows it, from 200402), and 2 more where the firmware knows the
/// announced points (from 200503); 0 asks without an argument.
int MeasuredCurveArgument(bool trendOff, bool pointsArgument);
/// "KURX?"/"KURY?" with the argument (" n" when it is not 0); "KURV?" for the plain form.
QString CompressedCurveXRequest(int argument);
QString CompressedCurveYRequest(int argument);
QString PlainCurveRequest();

/// What a curve parse read: the points of X and of Y (the compressed form: a count, or -1 for an axis
/// that could not be read; 0 when not read), and whether both came whole (every announced point).
struct MeasuredCurveCounts {
    int16_t x = 0;
    int16_t y = 0;
    bool whole = false;
};

/// The plain curve ("KURV?": X1,Y1,X2,Y2,... each one to four hexadecimal figures as a 16-bit
/// two's-complement value) of the cycle's announced points (intPointCount, at least 1), scaled with
/// the cycle's offsets and factors and rounded as the displays show them (X with four decimals on a
/// time axis). The four curve tables are dimensioned [1..n] first. Fewer than 2n fields: subscript
/// (9); a field that is not such a number: type mismatch (13), the points before it taken. Taken, the
/// received count is n and the curve whole.
AnswerParse ParsePlainCurve(const QString& answer, bool fourDecimals, MeasCycleData& cycle,
                            MeasuredCurveCounts& counts);
/// The compressed curve ("KURX?" and "KURY?") of the announced points into the scaled and raw
/// tables, dimensioned [1..n] first; an answer may hold fewer points than announced, which are taken
/// and counted (the received count is X's). An axis that cannot be read: type mismatch, the raw
/// points as dimensioned (Y's failure also leaves X's raw points so).
AnswerParse ParseCompressedCurve(const QString& answerX, const QString& answerY, bool fourDecimals,
                                 MeasCycleData& cycle, MeasuredCurveCounts& counts);

/// "DERG?" (the clinch result, from 200501 with the returning part of the curve), "RUEX?", "RUEY?".
QString ClinchResultRequest();
QString RewardCurveXRequest();
QString RewardCurveYRequest();
/// "DERG?" as the announcement of the returning part: the answer kept as the cycle's clinch result,
/// field 5 its point count (0 when it is no number; overflow beyond 16 bits).
AnswerParse ParseRewardAnnouncement(const QString& answer, MeasCycleData& cycle);
/// One axis of the returning part ("RUEX?", "RUEY?") of `count` points; type mismatch when the
/// answer does not hold exactly that many (a count below 0 holds none).
AnswerParse ParseRewardCurve(const QString& answer, int16_t count, PointArray<int16_t>& target);

/// "SCAL?": the manual scaling.
QString ManualScaleRequest();
/// Fields 1 to 4 of "SCAL?" filtered to their figures; a field that then is no number (or an "&"
/// constant) is not there (nullopt). All are converted before any is stored.
AnswerParse ParseManualScale(const QString& answer, std::array<std::optional<float>, 4>& scale);

// ---- Evaluation windows ----------------------------------------------------------------------------

/// A window's setting: the mnemonic's query with the window's number ("FTYP? 1", "FGRZ? 2", …).
/// "FTYP?", "FEIN?" and "FAUS?" answer the window's type, entry and exit side as they stand.
QString WindowSettingRequest(const char* query, int window);
/// "FGRZ? n": the four limits (each cut to its band's decimals; a field that is no number is 0 and
/// reported by the splitter). kSplitOk with a fourth field, kSplitFailed with fewer (the fields
/// there are taken).
int16_t ParseWindowLimits(const QString& answer, ProgramWindowSettings& window);
/// "FTRE? n": the two trend limits, as the limits are read.
int16_t ParseWindowTrendLimits(const QString& answer, ProgramWindowSettings& window);

/// "FALL?" (from 200402), or the older "FSTX?", "FERG?" and "FEAU? n".
QString WindowResultsRequest();
QString WindowStatusRequest();
QString WindowWordsRequest();
QString WindowCrossingRequest(int window);
/// "FALL?": two leading fields, then per window its word, its status (figures only), entry X and Y,
/// exit X and Y (blanks removed); fields after the 20th are passed over, windows whose fields are
/// missing keep theirs. An answer of 10 characters or fewer holds no results: nothing is taken.
/// All values are converted before any is stored (type mismatch for a text where a number stands).
AnswerParse ParseWindowResults(const QString& answer, MeasCycleData& cycle);
/// "FSTX?": per window its status, the figures and points of its field (an answer of two
/// characters or fewer: nothing).
AnswerParse ParseWindowStatus(const QString& answer, MeasCycleData& cycle);
/// "FERG?": per window its word; fields after the third are passed over.
AnswerParse ParseWindowWords(const QString& answer, MeasCycleData& cycle);
/// "FEAU? n": the window's entry X and Y and exit X and Y, as the limits are read (kSplitOk, or
/// kSplitFailed with fewer than four fields).
int16_t ParseWindowCrossing(const QString& answer, int window, MeasCycleData& cycle);

// ---- Envelope and trend ----------------------------------------------------------------------------

/// The requests of the envelope and trend settings: the envelope evaluation, the clinch evaluation,
/// the envelope's state, the trend; the point count, the envelope's delta and range, the trend's
/// delta and weight.
inline constexpr char kEnvelopeSwitchRequest[] = "HKRV?";
inline constexpr char kClinchSwitchRequest[] = "CLIN?";
inline constexpr char kEnvelopeStateRequest[] = "HSTA?";
inline constexpr char kTrendSwitchRequest[] = "TREN?";
inline constexpr char kEnvelopePointsRequest[] = "RANZ?";
inline constexpr char kEnvelopeDeltaRequest[] = "HDEY?";
inline constexpr char kEnvelopeRangeRequest[] = "HXGR?";
inline constexpr char kTrendDeltaRequest[] = "TDEY?";
inline constexpr char kTrendWeightRequest[] = "TGEW?";
/// The requests of the envelope and trend results: the envelope's word ("HERG?" answers it as it
/// stands), its statistic and not-good point; the trend's limit flags, statistic and point.
inline constexpr char kEnvelopeResultRequest[] = "HERG?";
inline constexpr char kEnvelopeStatusRequest[] = "HSTX?";
inline constexpr char kEnvelopeNioRequest[] = "HNIO?";
inline constexpr char kTrendFlagsRequest[] = "TGRZ?";
inline constexpr char kTrendStatusRequest[] = "TSTX?";
inline constexpr char kTrendNioRequest[] = "TNIO?";
/// "KYSU?": the trend's sums.
inline constexpr char kEnvelopeSumsRequest[] = "KYSU?";

/// An envelope table ("KXWE", "KYWE", "KYTR", "KYMI", "KYMA") in the compressed form ("KXWE?"), or
/// in the older plain hexadecimal list ("RXWE?" …).
QString EnvelopeTableRequest(const QString& table, bool compressed);

/// A switch of the instrument ("HKRV?", "CLIN?", "HSTA?"): a blank answer is 0, else a whole number
/// 0 to 255 (type mismatch, overflow).
AnswerParse ParseSwitchAnswer(const QString& answer, uint8_t& value);
/// A whole number 0 to 255 ("TREN?"; type mismatch, overflow).
AnswerParse ParseByteAnswer(const QString& answer, uint8_t& value);
/// A whole number within 16 bits ("RANZ?", "TGEW?"; type mismatch, overflow).
AnswerParse ParseWholeAnswer(const QString& answer, int16_t& value);
/// A delta ("HDEY?", "TDEY?"): the figures of the answer, rounded to four significant figures.
AnswerParse ParseRoundedAnswer(const QString& answer, float& value);
/// "HXGR?": the envelope's X range and the reference curve's first and last X, each as a delta is
/// read; values not in the answer keep theirs. All are converted before any is stored.
AnswerParse ParseEnvelopeRange(const QString& answer, EnvelopeEditState& envelope);
/// An envelope table of `count` points, compressed or (plain) the older hexadecimal list, into the
/// target; type mismatch, the target as it was, when the answer does not hold `count` values (a
/// count below 0 holds none).
AnswerParse ParseEnvelopeTable(const QString& answer, bool plain, int16_t count, PointArray<int16_t>& target);
/// "KYSU?" of `count` points into the target; as above.
AnswerParse ParseEnvelopeSums(const QString& answer, int16_t count, PointArray<int32_t>& target);

/// "HSTX?": the envelope's statistic, the figures of the answer as a number 0 to 255.
AnswerParse ParseEnvelopeStatus(const QString& answer, MeasCycleData& cycle);
/// "HNIO?": where the curve left the envelope band, as the limits are read (kSplitOk, kSplitFailed).
int16_t ParseEnvelopeNio(const QString& answer, MeasCycleData& cycle);
/// "TGRZ?": the trend's limit flags of the envelope, the online and the block windows: 1 for a field
/// "1", else 0.
AnswerParse ParseTrendFlags(const QString& answer, MeasCycleData& cycle);
/// "TSTX?": the trend's statistic, the figures of the answer as a whole number within 16 bits.
AnswerParse ParseTrendStatus(const QString& answer, MeasCycleData& cycle);
/// "TNIO?": where the trend reached its limit, as the limits are read.
int16_t ParseTrendNio(const QString& answer, MeasCycleData& cycle);

// ---- Clinch thickness -------------------------------------------------------------------------------

/// One query of the clinch thickness blocks: its request and the parser of its answer into the
/// program model and the cycle record given.
struct ClinchQuery {
    const char* request;
    AnswerParse (*parse)(const QString& answer, ProgramModel& program, MeasCycleData& cycle);
};

/// The clinch evaluation's gates: "FRBD?" (the function), "RBFU?" (residual bottom thickness on),
/// "BPFU?" (sheet-stack thickness on), each a whole number 0 to 255 into the program model.
const ClinchQuery& ClinchFunctionQuery();
const ClinchQuery& RbdSwitchQuery();
const ClinchQuery& BpdSwitchQuery();
/// The settings of the residual bottom thickness ("RBBE?", "VAAE?", "VAAC?", "RBGR?") and of the
/// sheet-stack thickness ("BPBE?", "BPYS?", "VAAA?", "BPGR?"), in the order they are asked.
std::span<const ClinchQuery> RbdSettingsQueries();
std::span<const ClinchQuery> BpdSettingsQueries();
/// The results of a cycle: both values, their transfer values, the counters, the statistics and the
/// result ("RBWE?", "BPWE?", "VAAD?", "VAAB?", "DCNT?", "DSTX?", "DERG?"), in the order they are asked.
std::span<const ClinchQuery> ClinchResultQueries();

/// A flag: the whole answer a whole number 0 to 255 (type mismatch, overflow).
AnswerParse ParseClinchFlag(const QString& answer, uint8_t& value);
/// A value: the answer's figures read as a number with "." as decimal mark (an empty answer is 0).
AnswerParse ParseClinchValue(const QString& answer, float& value);
/// A value the instrument sends in its transfer form, read as a value.
AnswerParse ParseClinchTransferValue(const QString& answer, float& value);
/// Four limits (lower, lower warning, upper warning, upper): fields 1 to 4, each read as a value
/// (a missing field is 0). All are converted before any is stored.
AnswerParse ParseClinchLimits(const QString& answer, float& lower, float& warnLower, float& warnUpper, float& upper);
/// "DCNT?": the two clinch counters, whole numbers within 32 bits (type mismatch for a field that
/// is no number, a missing one included). Both are converted before either is stored.
AnswerParse ParseClinchCounters(const QString& answer, MeasCycleData& cycle);
/// "DSTX?": the two statistics in percent, each field's figures a whole number within 16 bits.
AnswerParse ParseClinchStatistics(const QString& answer, MeasCycleData& cycle);

// ---- The viewer's envelope, trend and clinch pass --------------------------------------------------
// The viewer reads the same answers in forms of its own (the blocks above keep theirs).

/// A switch: an empty answer is 0, else a whole number 0 to 255 (type mismatch, overflow).
AnswerParse ParseSwitchOrEmpty(const QString& answer, uint8_t& value);
/// A value: the answer's figures with "." as decimal mark ("HDEY?", "TDEY?", "RBWE?", …; an empty
/// answer is 0).
AnswerParse ParseFilteredValue(const QString& answer, float& value);
/// A value the instrument sends in its transfer form ("VAAE?", …), read as above.
AnswerParse ParseTransferFormValue(const QString& answer, float& value);
/// Up to four values ("HXGR?", "RBGR?", "BPGR?"), each field read as above; values not in the
/// answer keep theirs. All are converted before any is stored.
AnswerParse ParseFourValues(const QString& answer, float& v1, float& v2, float& v3, float& v4);
/// "TGRZ?" as whole numbers 0 to 255 (an empty or missing field keeps its flag; a field that is no
/// such number is reported by the splitter and ends the split).
void ParseTrendFlagNumbers(const QString& answer, MeasCycleData& cycle);
/// "DCNT?" and "DSTX?" with each field's figures read as far as they are a number (none: 0);
/// overflow beyond 32 (counters) or 16 bits (statistics).
AnswerParse ParseClinchCountersRead(const QString& answer, MeasCycleData& cycle);
AnswerParse ParseClinchStatisticsRead(const QString& answer, MeasCycleData& cycle);

}  // namespace tormelle
