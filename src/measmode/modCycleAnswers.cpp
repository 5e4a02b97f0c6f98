/*
 * Builds the query texts for the data of a measuring cycle and converts the answers into fields of
 * MeasCycleData, ProgramModel, the window settings or the envelope state; sending and receiving
 * are left to the caller. Most conversions run as a lambda inside ParseAnswer, whose AnswerParse
 * goes back to the caller, while a few hand on the number returned by a splitting helper. The
 * curve parsers take point count, offsets and factors from the cycle, so ParseGeneralData has to
 * fill those before a curve is read. Clinch queries sit in tables that pair a request with the
 * function storing its answer, so a caller can walk them in a loop.
 */
#include "measmode/modCycleAnswers.h"

#include "link/modCurveCodec.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasureRead.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"

#include <QStringList>
#include <array>

namespace tormelle {

namespace {

const QString kComma = QStringLiteral(",");

QString numericOnly(const QString& text) { return fkt_FormatFilterOnlyNumericValue(text); }

/// A scaled curve value as the displays show it: four significant figures (a time axis four
/// decimals), rounded first, read back.
float displayRounded(float value, bool fourDecimals)
{
    // The value goes through text and back, so the stored single is the displayed number and not
    // the finer computed one. The flag is passed once negated and once plain, which makes the two
    // roundings exclude each other.
    return static_cast<float>(Val(fkt_FormatSngToStr(value, !fourDecimals, true, true, false, fourDecimals)));
}

/// A field of the plain hexadecimal curve as a 16-bit two's-complement value; anything but one to
/// four hexadecimal figures raises type mismatch.
int16_t hexItem16(const QString& item)
{
    const QString t = item.trimmed();
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    // toUInt reads into 32 bits, so five figures such as "12345" convert without complaint; the
    // comparison with 0xFFFF is what refuses them.
    if (!ok || t.isEmpty() || value > 0xFFFF)
        RaiseRuntimeError(kErrTypeMismatch);
    // The step through uint16_t keeps the bit pattern and the signed type then reads it: "7FFF"
    // stays 32767, "FFFE" is 65534 and becomes -2.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

/// The curve tables of the cycle's announced points, dimensioned [1..n].
void dimensionCurve(MeasCycleData& cycle, int16_t n)
{
    // All four tables get the same bounds, so one index from 1 to n addresses the raw and the
    // scaled value of the same point.
    cycle.sngCurveX.redim(1, n);
    cycle.sngCurveY.redim(1, n);
    cycle.intRawX.redim(1, n);
    cycle.intRawY.redim(1, n);
}

}  // namespace

// ---- Program ---------------------------------------------------------------------------------------

QString ProgramNumberRequest() { return QStringLiteral("PRNR?"); }
QString ProgramNameRequest() { return QStringLiteral("PNAM?"); }
QString MeasuringFunctionRequest() { return QStringLiteral("MFKT?"); }

// Reduces the 32-bit counter value to 16 bits. A number outside that range, such as 40000, gives
// -1 instead of wrapping round, so callers must treat -1 as no usable program number.
int16_t ParseProgramNumber(const QString& answer)
{
    const int32_t number = MeasPieceCounterValue(answer);
    return number >= -32768 && number <= 32767 ? static_cast<int16_t>(number) : int16_t{-1};
}

// ---- General data ----------------------------------------------------------------------------------

QString GeneralDataRequest() { return QStringLiteral("MALL?"); }
QString SwitchOnCounterRequest() { return QStringLiteral("EIZA?"); }
QString CountersRequest() { return QStringLiteral("MERG?"); }
QString CharacteristicPointsRequest() { return QStringLiteral("AKRV?"); }
QString OverloadRequest() { return QStringLiteral("OVER?"); }

// Takes the answer's fields by position: units (1, 2), offsets and factors (3 to 6), point count
// (7), counters and result (8 to 10), twelve characteristic values (11 to 22) and three marks (23
// to 25). A shorter answer is accepted, and the fields it lacks keep the cycle's present values.
// An empty answer still splits into one empty field, so it clears the X unit.
AnswerParse ParseGeneralData(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const QStringList f = answer.split(kComma);
        // Both helpers count fields from 1, as the answer does; field(n) may be called only after
        // has(n) was true, since QStringList::at requires a valid index.
        auto has = [&](int n) { return f.size() >= n; };
        auto field = [&](int n) { return f.at(n - 1); };
        // Only the fields of the answer are taken aside (not the whole cycle with its curves).
        struct GeneralFields {
            QString unitX, unitY;
            float mx, my, kx, ky;
            int16_t pointCount;
            QString pieceCounter, nioCounter, result;
            std::array<float, 12> akrv;
            QString overX, overY;
            uint8_t measOver;
        } next{cycle.strUnitX, cycle.strUnitY, cycle.sngMx, cycle.sngMy, cycle.sngKx,
               cycle.sngKy, cycle.intPointCount, cycle.strPieceCounter, cycle.strNioCounter,
               cycle.strResult, cycle.sngAkrv, cycle.strOverX, cycle.strOverY, cycle.bytMeasOver};
        if (has(1))
            next.unitX = field(1);
        if (has(2))
            next.unitY = field(2);
        if (has(3))
            next.mx = AnswerSingle(field(3));
        if (has(4))
            next.my = AnswerSingle(field(4));
        if (has(5))
            next.kx = AnswerSingle(field(5));
        if (has(6))
            next.ky = AnswerSingle(field(6));
        if (has(7))
            next.pointCount = AnswerInt(field(7));
        if (has(8))
            next.pieceCounter = field(8);
        if (has(9))
            next.nioCounter = field(9);
        if (has(10))
            next.result = field(10);
        // i = 0 reads field 11 and i = 11 reads field 22, directly before the marks that start at
        // 23.
        for (int i = 0; i < 12; ++i) {
            if (has(11 + i))
                next.akrv[static_cast<size_t>(i)] = AnswerSingle(field(11 + i));
        }
        // The three marks are set by "1" but not taken back by another value, so a mark already in
        // the cycle survives this answer. Clearing them for a new cycle is up to the caller.
        if (has(23) && field(23) == QLatin1String("1"))
            next.overX = QStringLiteral("1");
        if (has(24) && field(24) == QLatin1String("1"))
            next.overY = QStringLiteral("1");
        if (has(25) && field(25) == QLatin1String("1"))
            next.measOver = 1;
        // Storing starts after the last conversion, so a field that raises leaves the cycle with
        // its old values throughout and not with a mixture of two answers.
        cycle.strUnitX = std::move(next.unitX);
        cycle.strUnitY = std::move(next.unitY);
        cycle.sngMx = next.mx;
        cycle.sngMy = next.my;
        cycle.sngKx = next.kx;
        cycle.sngKy = next.ky;
        cycle.intPointCount = next.pointCount;
        cycle.strPieceCounter = std::move(next.pieceCounter);
        cycle.strNioCounter = std::move(next.nioCounter);
        cycle.strResult = std::move(next.result);
        cycle.sngAkrv = next.akrv;
        cycle.strOverX = std::move(next.overX);
        cycle.strOverY = std::move(next.overY);
        cycle.bytMeasOver = next.measOver;
    });
}

AnswerParse ParseSwitchOnCounter(const QString& answer, int32_t& counter)
{
    return ParseAnswer([&] {
        // Tested before Val so that a text which is no number is refused and not converted;
        // counter then keeps its previous value.
        if (!IsNumeric(answer.trimmed()))
            RaiseRuntimeError(kErrTypeMismatch);
        counter = CLng(Val(answer));
    });
}

// Stores three texts without any numeric check. Unlike ParseGeneralData it overwrites all three
// fields, with whatever the extraction yields for a field that is not there.
AnswerParse ParseCounters(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        cycle.strPieceCounter = fkt_FormatExtractSpecParameter(answer, 1, false, kComma);
        cycle.strNioCounter = fkt_FormatExtractSpecParameter(answer, 2, false, kComma);
        cycle.strResult = fkt_FormatExtractSpecParameter(answer, 3, false, kComma);
    });
}

// Works on a copy of the twelve values: an answer with five fields replaces the first five and
// keeps the other seven, fields after the twelfth are ignored, and a conversion that raises
// changes nothing in the cycle. Characters that are not numeric are filtered out first, which
// ParseGeneralData does not do for the same values.
AnswerParse ParseCharacteristicPoints(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        std::array<float, 12> points = cycle.sngAkrv;
        const QStringList f = answer.split(kComma);
        for (int i = 0; i < 12 && i < f.size(); ++i)
            points[static_cast<size_t>(i)] = AnswerSingle(numericOnly(f.at(i)));
        cycle.sngAkrv = points;
    });
}

// Sets a mark on "1" and otherwise leaves it alone, as fields 23 and 24 of the general data do; an
// overload noted earlier in the cycle is therefore not withdrawn by a later "0".
AnswerParse ParseOverloads(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        if (fkt_FormatExtractSpecParameter(answer, 1, false, kComma) == QLatin1String("1"))
            cycle.strOverX = QStringLiteral("1");
        if (fkt_FormatExtractSpecParameter(answer, 2, false, kComma) == QLatin1String("1"))
            cycle.strOverY = QStringLiteral("1");
    });
}

// ---- Measured curve --------------------------------------------------------------------------------

int MeasuredCurveArgument(bool trendOff, bool pointsArgument) { return (trendOff ? 1 : 0) + (pointsArgument ? 2 : 0); }

namespace {

// Argument 0 sends the bare mnemonic. MeasuredCurveArgument adds 1 and 2 for its two switches, so
// both together give 3 and a request such as "KURX? 3".
QString curveRequest(const char* mnemonic, int argument)
{
    const QString suffix = argument == 0 ? QString() : QLatin1Char(' ') + QString::number(argument);
    return QString::fromLatin1(mnemonic) + suffix;
}

}  // namespace

QString CompressedCurveXRequest(int argument) { return curveRequest("KURX?", argument); }
QString CompressedCurveYRequest(int argument) { return curveRequest("KURY?", argument); }
QString PlainCurveRequest() { return QStringLiteral("KURV?"); }

// Reads alternating X and Y items, two per point. Point count, offsets and factors must already be
// in the cycle. The counts are reset before parsing and filled after the last point, so after a
// bad item they do not describe an earlier curve, although the tables may hold the points read up
// to there.
AnswerParse ParsePlainCurve(const QString& answer, bool fourDecimals, MeasCycleData& cycle,
                            MeasuredCurveCounts& counts)
{
    counts = {};
    return ParseAnswer([&] {
        const int16_t n = cycle.intPointCount;
        if (n < 1)
            RaiseRuntimeError(kErrSubscript);
        dimensionCurve(cycle, n);
        const QStringList items = answer.split(kComma);
        // Three announced points need six items. Surplus items are tolerated and ignored; too few
        // are refused before the loop, whose at() calls rely on it.
        if (items.size() < 2 * static_cast<qsizetype>(n))
            RaiseRuntimeError(kErrSubscript);
        for (int16_t i = 1; i <= n; ++i) {
            // The tables count from 1 and the items from 0: point 1 uses items 0 and 1, point 2
            // uses items 2 and 3.
            const int16_t rawX = hexItem16(items.at(2 * (i - 1)));
            const int16_t rawY = hexItem16(items.at(2 * (i - 1) + 1));
            cycle.intRawX(i) = rawX;
            cycle.intRawY(i) = rawY;
            // Scaling subtracts the offset first and then multiplies: raw 10 with offset 2 and
            // factor 0.5 gives 4. The four-decimal form applies to X alone, since only that axis
            // can be a time axis.
            cycle.sngCurveX(i) = displayRounded((rawX - cycle.sngMx) * cycle.sngKx, fourDecimals);
            cycle.sngCurveY(i) = displayRounded((rawY - cycle.sngMy) * cycle.sngKy, false);
        }
        cycle.intReceivedCount = n;
        counts.x = counts.y = n;
        counts.whole = true;
    });
}

// Decodes X and Y from two separate answers into tables sized by the announced point count. A
// negative decoder result is a failure; a result from 0 to below n is accepted as a partial curve,
// which counts.whole reports as false. With 100 announced points, 100 X values and 98 Y values the
// parse succeeds but the curve is not whole.
AnswerParse ParseCompressedCurve(const QString& answerX, const QString& answerY, bool fourDecimals,
                                 MeasCycleData& cycle, MeasuredCurveCounts& counts)
{
    counts = {};
    return ParseAnswer([&] {
        const int16_t n = cycle.intPointCount;
        if (n < 1)
            RaiseRuntimeError(kErrSubscript);
        dimensionCurve(cycle, n);
        // Each curve is read once into its scaled and its raw points. A curve whose scaled points
        // can be read has raw points too (the same differences within the same 16 bits), so the
        // raw points stay as dimensioned whenever a curve fails.
        counts.x = fkt_FormatConvComprHexBufIntoIntAndKSngArray(answerX, n, cycle.sngKx, cycle.sngMx, cycle.intRawX,
                                                                cycle.sngCurveX, true, fourDecimals);
        if (counts.x < 0)
            RaiseRuntimeError(kErrTypeMismatch);
        // The received count follows the X curve alone and is stored before Y is decoded, so it
        // stays set when Y fails. Compare counts.x with counts.y where both coordinates are
        // needed.
        cycle.intReceivedCount = counts.x;
        counts.y = fkt_FormatConvComprHexBufIntoIntAndKSngArray(answerY, n, cycle.sngKy, cycle.sngMy, cycle.intRawY,
                                                                cycle.sngCurveY, true, false);
        if (counts.y < 0) {
            // X was already decoded when Y fails; dimensioning its raw table anew keeps raw X
            // values from standing beside a Y curve that could not be read.
            cycle.intRawX.redim(1, n);
            RaiseRuntimeError(kErrTypeMismatch);
        }
        counts.whole = counts.x == n && counts.y == n;
    });
}

QString ClinchResultRequest() { return QStringLiteral("DERG?"); }
QString RewardCurveXRequest() { return QStringLiteral("RUEX?"); }
QString RewardCurveYRequest() { return QStringLiteral("RUEY?"); }

// Keeps the whole answer as text and takes the number of reward curve points from its fifth field;
// a field that is not numeric counts as 0 points. The text is stored first, so it remains even if
// converting the count raises.
AnswerParse ParseRewardAnnouncement(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        cycle.strDergAnswer = answer;
        const QString count = fkt_FormatExtractSpecParameter(answer, 5, true, kComma);
        cycle.intRewardCount = IsNumeric(count) ? CInt(Val(count)) : int16_t{0};
    });
}

// The decoder must deliver exactly the announced number of points. It writes straight into target,
// so after a failure the former contents of target cannot be relied on, in contrast to
// ParseEnvelopeTable.
AnswerParse ParseRewardCurve(const QString& answer, int16_t count, PointArray<int16_t>& target)
{
    return ParseAnswer([&] {
        // A count below 0 could equal the decoder's failure value: it holds no curve.
        if (count < 0 || fkt_FormatConvComprHexBufIntoIntArray(answer, count, 0, target) != count)
            RaiseRuntimeError(kErrTypeMismatch);
    });
}

QString ManualScaleRequest() { return QStringLiteral("SCAL?"); }

// Rebuilds all four scale values, so an entry from an earlier answer does not survive. A field
// that is not numeric or starts with "&" becomes an empty optional and no error: "0,10,x,5" gives
// 0, 10, no value and 5.
AnswerParse ParseManualScale(const QString& answer, std::array<std::optional<float>, 4>& scale)
{
    return ParseAnswer([&] {
        std::array<std::optional<float>, 4> next;
        for (uint8_t i = 0; i < 4; ++i) {
            const QString field = fkt_FormatExtractSpecParameter(answer, i + 1, true, kComma);
            if (IsNumeric(field) && !field.startsWith(QLatin1Char('&')))
                next[i] = AnswerSingle(field);
        }
        scale = next;
    });
}

// ---- Evaluation windows ----------------------------------------------------------------------------

QString WindowSettingRequest(const char* query, int window)
{
    return QString::fromLatin1(query) + QLatin1Char(' ') + QString::number(window);
}

// Passes the four limits by reference to the splitting helper and returns that helper's number,
// not an AnswerParse. No copy is taken here, so whether limits stay unchanged on a bad answer
// depends on the helper.
int16_t ParseWindowLimits(const QString& answer, ProgramWindowSettings& window)
{
    return fkt_FormatSplit4ParameterToSingle(answer, window.FGRZ1, window.FGRZ2, window.FGRZ3, window.FGRZ4);
}

int16_t ParseWindowTrendLimits(const QString& answer, ProgramWindowSettings& window)
{
    return fkt_FormatSplit2ParameterToSingle(answer, window.FTRE1, window.FTRE2);
}

QString WindowResultsRequest() { return QStringLiteral("FALL?"); }
QString WindowStatusRequest() { return QStringLiteral("FSTX?"); }
QString WindowWordsRequest() { return QStringLiteral("FERG?"); }
QString WindowCrossingRequest(int window) { return QStringLiteral("FEAU? ") + QString::number(window); }

// Skips the first two fields and then takes six per window: result, status, entry X, entry Y, exit
// X, exit Y. An answer of ten characters or fewer is passed over without an error, and the cycle
// keeps its window data. Fields missing at the end keep their old values as well.
AnswerParse ParseWindowResults(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        if (answer.size() <= 10)
            return;
        QStringList f = answer.split(kComma).mid(0, 20);
        for (qsizetype i = 2; i < f.size(); ++i)
            f[i].remove(QLatin1Char(' '));
        // Every value converted before any is stored.
        std::array<QString, kMeasWindowCount> result = cycle.strWindowResult;
        std::array<QString, kMeasWindowCount> status = cycle.strWindowStatus;
        auto entryX = cycle.sngEntryX, entryY = cycle.sngEntryY, exitX = cycle.sngExitX, exitY = cycle.sngExitY;
        for (int w = 0; w < kMeasWindowCount; ++w) {
            // Window index 0 starts at field 2, index 1 at field 8 and index 2 at field 14, whose
            // last value is field 19; this matches the cut to 20 fields above.
            const qsizetype first = 2 + 6 * w;
            const size_t k = static_cast<size_t>(w);
            // Returns a pointer into the list, or null past its end, so that a short answer skips
            // the assignment and does not index outside the list.
            auto at = [&](qsizetype i) { return i < f.size() ? &f[i] : nullptr; };
            if (const QString* v = at(first))
                result[k] = *v;
            if (const QString* v = at(first + 1))
                status[k] = numericOnly(*v);
            if (const QString* v = at(first + 2))
                entryX[k] = AnswerSingle(*v);
            if (const QString* v = at(first + 3))
                entryY[k] = AnswerSingle(*v);
            if (const QString* v = at(first + 4))
                exitX[k] = AnswerSingle(*v);
            if (const QString* v = at(first + 5))
                exitY[k] = AnswerSingle(*v);
        }
        cycle.strWindowResult = result;
        cycle.strWindowStatus = status;
        cycle.sngEntryX = entryX;
        cycle.sngEntryY = entryY;
        cycle.sngExitX = exitX;
        cycle.sngExitY = exitY;
    });
}

// Answers of one or two characters are passed over. Otherwise the digits and points of a field are
// kept and all else, signs included, is dropped, so " -1.5" is stored as "1.5". A missing field
// keeps the window's old status, while a present field without digits empties it.
AnswerParse ParseWindowStatus(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        if (answer.size() <= 2)
            return;
        const QStringList f = answer.split(kComma);
        for (int w = 0; w < kMeasWindowCount && w < f.size(); ++w) {
            QString digits;
            for (const QChar c : f.at(w)) {
                if (c.isDigit() || c == QLatin1Char('.'))
                    digits += c;
            }
            cycle.strWindowStatus[static_cast<size_t>(w)] = digits;
        }
    });
}

// Stores the words unfiltered, spaces included. There is no minimum length as in
// ParseWindowResults: an empty answer splits into one empty field and so clears the first window's
// result.
AnswerParse ParseWindowWords(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        // Fields after the third have no window to go to and are passed over.
        const QStringList f = answer.split(kComma);
        for (int w = 0; w < kMeasWindowCount && w < f.size(); ++w)
            cycle.strWindowResult[static_cast<size_t>(w)] = f.at(w);
    });
}

// window counts from 1 while the arrays count from 0. It must lie between 1 and the number of
// windows: 0 would wrap to a huge unsigned index, and at() runs outside ParseAnswer, so its range
// error would not come back as a parse result.
int16_t ParseWindowCrossing(const QString& answer, int window, MeasCycleData& cycle)
{
    const size_t k = static_cast<size_t>(window - 1);
    return fkt_FormatSplit4ParameterToSingle(answer, cycle.sngEntryX.at(k), cycle.sngEntryY.at(k), cycle.sngExitX.at(k),
                                             cycle.sngExitY.at(k));
}

// ---- Envelope and trend ----------------------------------------------------------------------------

namespace {

/// A delta or range value: numeric characters, rounded to four significant figures, as a single.
float roundedValue(const QString& field)
{
    const float value = AnswerSingle(numericOnly(field));
    // Uses the same format call as displayRounded without four decimals, so envelope values are
    // rounded like curve values: 12.3456 becomes 12.35.
    return static_cast<float>(Val(fkt_FormatSngToStr(value, true, true, true, false, false)));
}

}  // namespace

QString EnvelopeTableRequest(const QString& table, bool compressed)
{
    // The plain form of a table has the same name with its first letter replaced by R: a table
    // "ABCD" is requested as "ABCD?" compressed and as "RBCD?" plain.
    return (compressed ? table : QLatin1Char('R') + table.mid(1)) + QLatin1Char('?');
}

AnswerParse ParseSwitchAnswer(const QString& answer, uint8_t& value)
{
    // An answer of nothing but white space also means 0 here. ParseSwitchOrEmpty accepts just the
    // truly empty text as 0 and passes blanks on to AnswerByte, so the two are not
    // interchangeable.
    return ParseAnswer([&] { value = answer.trimmed().isEmpty() ? uint8_t{0} : AnswerByte(answer); });
}

AnswerParse ParseByteAnswer(const QString& answer, uint8_t& value)
{
    return ParseAnswer([&] { value = AnswerByte(answer); });
}

AnswerParse ParseWholeAnswer(const QString& answer, int16_t& value)
{
    return ParseAnswer([&] { value = AnswerInt(answer); });
}

AnswerParse ParseRoundedAnswer(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = roundedValue(answer); });
}

// The values start as copies of the present range, so an answer with two fields changes minimum
// and maximum and keeps both reference limits. Writing back in a second loop leaves the range
// untouched if any field raises.
AnswerParse ParseEnvelopeRange(const QString& answer, EnvelopeEditState& envelope)
{
    return ParseAnswer([&] {
        float* outs[] = {&envelope.sngHkXMin, &envelope.sngHkXMax, &envelope.sngHkRefXFirst, &envelope.sngHkRefXLast};
        std::array<float, 4> values{*outs[0], *outs[1], *outs[2], *outs[3]};
        const QStringList range = answer.split(kComma);
        for (int i = 0; i < 4 && i < range.size(); ++i)
            values[static_cast<size_t>(i)] = roundedValue(range.at(i));
        for (size_t i = 0; i < 4; ++i)
            *outs[i] = values[i];
    });
}

// Decodes into a local table and moves it to target once the count is right, so a failed answer
// leaves the existing table as it was.
AnswerParse ParseEnvelopeTable(const QString& answer, bool plain, int16_t count, PointArray<int16_t>& target)
{
    return ParseAnswer([&] {
        // A count below 0 (a broken point count) could equal a decoder's failure value: no table.
        if (count < 0)
            RaiseRuntimeError(kErrTypeMismatch);
        PointArray<int16_t> table;
        // The readers report success differently. For a count of 50 the plain reader has to return
        // 51, which the subtraction brings to 50, while the compressed reader returns 50 itself.
        // Without the subtraction a complete plain table would be refused.
        const int16_t decoded = plain ? static_cast<int16_t>(fkt_FormatConvHexListIntoIntArray(table, answer, 0, count) - 1)
                                      : fkt_FormatConvComprHexBufIntoIntArray(answer, count, 0, table);
        if (decoded != count)
            RaiseRuntimeError(kErrTypeMismatch);
        target = std::move(table);
    });
}

AnswerParse ParseEnvelopeSums(const QString& answer, int16_t count, PointArray<int32_t>& target)
{
    return ParseAnswer([&] {
        PointArray<int32_t> sums;
        // This 32-bit decoder has to return count + 1, unlike the 16-bit one above. Negative
        // counts are refused first because, for example, -2 would make the expected result -1 and
        // could match a failure value.
        if (count < 0 || fkt_FormatConvComprHexBufIntoLngArray(answer, count, 0, sums) != count + 1)
            RaiseRuntimeError(kErrTypeMismatch);
        target = std::move(sums);
    });
}

AnswerParse ParseEnvelopeStatus(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] { cycle.bytEnvelopeStatus = AnswerByte(numericOnly(answer)); });
}

int16_t ParseEnvelopeNio(const QString& answer, MeasCycleData& cycle)
{
    return fkt_FormatSplit2ParameterToSingle(answer, cycle.sngEnvelopeNio1, cycle.sngEnvelopeNio2);
}

// Maps exactly "1" to 1 and any other text to 0, so old flags are cleared too.
// ParseTrendFlagNumbers instead takes the fields as byte numbers through a splitter and reports no
// result.
AnswerParse ParseTrendFlags(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        auto flag = [&](uint8_t n) {
            return fkt_FormatExtractSpecParameter(answer, n, false, kComma) == QLatin1String("1") ? uint8_t{1}
                                                                                                 : uint8_t{0};
        };
        cycle.bytTrendFlag1 = flag(1);
        cycle.bytTrendFlag2 = flag(2);
        cycle.bytTrendFlag3 = flag(3);
    });
}

AnswerParse ParseTrendStatus(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] { cycle.intTrendStatus = AnswerInt(numericOnly(answer)); });
}

int16_t ParseTrendNio(const QString& answer, MeasCycleData& cycle)
{
    return fkt_FormatSplit2ParameterToSingle(answer, cycle.sngTrendNio1, cycle.sngTrendNio2);
}

// ---- Clinch thickness -------------------------------------------------------------------------------

namespace {

/// A number text in the system's number rules after its "." became the decimal separator.
float localeNumber(QString text)
{
    // The conversion that follows obeys the system's number rules: where the decimal separator is
    // a comma, "1.25" must first become "1,25" to be read as one and a quarter. The text is taken
    // by value because it is altered here.
    text.replace(QLatin1Char('.'), LocaleDecimalSep());
    return CSng(LocaleTextToDouble(text));
}

/// Field k of a limit answer.
float limitFieldOf(const QString& answer, uint8_t k)
{
    QString field = fkt_FormatExtractSpecParameter(answer, k, false, kComma);
    // The separator is exchanged before filtering, so the filter sees the system's separator;
    // callers of localeNumber filter first and exchange afterwards.
    field.replace(QLatin1Char('.'), LocaleDecimalSep());
    return CSng(LocaleTextToDouble(numericOnly(field)));
}

/// Field k as a 32-bit counter.
int32_t counterFieldOf(const QString& answer, uint8_t k)
{
    const QString field = fkt_FormatExtractSpecParameter(answer, k, false, kComma).trimmed();
    // Refuses a field starting with "&" even if IsNumeric accepts it, so a counter has to arrive
    // as an ordinary number.
    if (!IsNumeric(field) || field.startsWith(QLatin1Char('&')))
        RaiseRuntimeError(kErrTypeMismatch);
    return CLng(Val(field));
}

/// Field k, numeric characters only, as a 16-bit number.
int16_t shortFieldOf(const QString& answer, uint8_t k)
{
    return AnswerInt(numericOnly(fkt_FormatExtractSpecParameter(answer, k, false, kComma)));
}

// Adapters like this give every clinch parser the same signature, which lets the query tables hold
// them as plain function pointers. The template argument picks the model field at compile time;
// the unnamed cycle parameter is there to fit that signature.
template <uint8_t ProgramModel::*Field>
AnswerParse flagInto(const QString& answer, ProgramModel& m, MeasCycleData&)
{
    return ParseClinchFlag(answer, m.*Field);
}

template <float ProgramModel::*Field>
AnswerParse valueInto(const QString& answer, ProgramModel& m, MeasCycleData&)
{
    return ParseClinchValue(answer, m.*Field);
}

// Differs from valueInto in that the number first passes through fkt_FormatConvTransferValue. A
// field entered with the wrong adapter would compile just as well, so check the form of the answer
// when adding a table row.
template <float ProgramModel::*Field>
AnswerParse transferValueInto(const QString& answer, ProgramModel& m, MeasCycleData&)
{
    return ParseClinchTransferValue(answer, m.*Field);
}

AnswerParse rbdLimitsInto(const QString& answer, ProgramModel& m, MeasCycleData&)
{
    return ParseClinchLimits(answer, m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4);
}

AnswerParse bpdLimitsInto(const QString& answer, ProgramModel& m, MeasCycleData&)
{
    return ParseClinchLimits(answer, m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4);
}

AnswerParse countersInto(const QString& answer, ProgramModel&, MeasCycleData& cycle)
{
    return ParseClinchCounters(answer, cycle);
}

AnswerParse statisticsInto(const QString& answer, ProgramModel&, MeasCycleData& cycle)
{
    return ParseClinchStatistics(answer, cycle);
}

// Keeps the answer as text, with no conversion that could fail, and so returns a default
// AnswerParse. It shares strDergAnswer with ParseRewardAnnouncement but leaves intRewardCount as
// it is.
AnswerParse resultInto(const QString& answer, ProgramModel&, MeasCycleData& cycle)
{
    cycle.strDergAnswer = answer;
    return {};
}

constexpr ClinchQuery kClinchFunction{"FRBD?", &flagInto<&ProgramModel::FRBD>};
constexpr ClinchQuery kRbdSwitch{"RBFU?", &flagInto<&ProgramModel::RBFU>};
constexpr ClinchQuery kBpdSwitch{"BPFU?", &flagInto<&ProgramModel::BPFU>};

// A row joins a request to the function that stores its answer, so request and field must be
// changed together. The switch query RBFU? is kept outside and can be asked separately.
constexpr ClinchQuery kRbdSettings[] = {
    {"RBBE?", &flagInto<&ProgramModel::RBBE>},
    {"VAAE?", &transferValueInto<&ProgramModel::VAAE>},
    {"VAAC?", &transferValueInto<&ProgramModel::VAAC>},
    {"RBGR?", &rbdLimitsInto},
};

constexpr ClinchQuery kBpdSettings[] = {
    {"BPBE?", &flagInto<&ProgramModel::BPBE>},
    {"BPYS?", &valueInto<&ProgramModel::BPYS>},
    {"VAAA?", &transferValueInto<&ProgramModel::VAAA>},
    {"BPGR?", &bpdLimitsInto},
};

// The first four rows store into the program model and the last three into the measuring cycle; a
// caller therefore has to supply both objects for the whole pass.
constexpr ClinchQuery kClinchResults[] = {
    {"RBWE?", &valueInto<&ProgramModel::RBWE>},
    {"BPWE?", &valueInto<&ProgramModel::BPWE>},
    {"VAAD?", &transferValueInto<&ProgramModel::VAAD>},
    {"VAAB?", &transferValueInto<&ProgramModel::VAAB>},
    {"DCNT?", &countersInto},
    {"DSTX?", &statisticsInto},
    {"DERG?", &resultInto},
};

}  // namespace

// These accessors return references and spans to constants with static storage, so callers may
// keep them without copying.
const ClinchQuery& ClinchFunctionQuery() { return kClinchFunction; }
const ClinchQuery& RbdSwitchQuery() { return kRbdSwitch; }
const ClinchQuery& BpdSwitchQuery() { return kBpdSwitch; }
std::span<const ClinchQuery> RbdSettingsQueries() { return kRbdSettings; }
std::span<const ClinchQuery> BpdSettingsQueries() { return kBpdSettings; }
std::span<const ClinchQuery> ClinchResultQueries() { return kClinchResults; }

AnswerParse ParseClinchFlag(const QString& answer, uint8_t& value)
{
    return ParseAnswer([&] { value = AnswerByte(answer); });
}

AnswerParse ParseClinchValue(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = localeNumber(numericOnly(answer)); });
}

// The order matters: filter to numeric characters, convert from transfer form, then read with the
// system's separator. ParseTransferFormValue shares the first two steps but ends in AnswerSingle,
// without the locale.
AnswerParse ParseClinchTransferValue(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = localeNumber(fkt_FormatConvTransferValue(numericOnly(answer))); });
}

// All four fields are converted into locals before the first limit is assigned, so a bad last
// field cannot leave new lower limits beside old upper ones.
AnswerParse ParseClinchLimits(const QString& answer, float& lower, float& warnLower, float& warnUpper, float& upper)
{
    return ParseAnswer([&] {
        const float l = limitFieldOf(answer, 1);
        const float wl = limitFieldOf(answer, 2);
        const float wu = limitFieldOf(answer, 3);
        const float u = limitFieldOf(answer, 4);
        lower = l;
        warnLower = wl;
        warnUpper = wu;
        upper = u;
    });
}

// A field that is not numeric raises, and both counters then keep their old values.
// ParseClinchCountersRead leaves that test out and converts whatever Val makes of the text.
AnswerParse ParseClinchCounters(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const int32_t first = counterFieldOf(answer, 1);
        const int32_t second = counterFieldOf(answer, 2);
        cycle.lngDcnt1 = first;
        cycle.lngDcnt2 = second;
    });
}

AnswerParse ParseClinchStatistics(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const int16_t first = shortFieldOf(answer, 1);
        const int16_t second = shortFieldOf(answer, 2);
        cycle.intDstx1 = first;
        cycle.intDstx2 = second;
    });
}

// ---- The viewer's envelope, trend and clinch pass --------------------------------------------------

AnswerParse ParseSwitchOrEmpty(const QString& answer, uint8_t& value)
{
    return ParseAnswer([&] { value = answer.isEmpty() ? uint8_t{0} : AnswerByte(answer); });
}

AnswerParse ParseFilteredValue(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = AnswerSingle(numericOnly(answer)); });
}

AnswerParse ParseTransferFormValue(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = AnswerSingle(fkt_FormatConvTransferValue(numericOnly(answer))); });
}

// Fields the answer lacks keep the caller's values, since the local array starts with them.
// ParseClinchLimits, in contrast, converts four fields in any case.
AnswerParse ParseFourValues(const QString& answer, float& v1, float& v2, float& v3, float& v4)
{
    return ParseAnswer([&] {
        float* outs[] = {&v1, &v2, &v3, &v4};
        std::array<float, 4> values{v1, v2, v3, v4};
        const QStringList f = answer.split(kComma);
        for (int i = 0; i < 4 && i < f.size(); ++i)
            values[static_cast<size_t>(i)] = AnswerSingle(numericOnly(f.at(i)));
        for (size_t i = 0; i < 4; ++i)
            *outs[i] = values[i];
    });
}

void ParseTrendFlagNumbers(const QString& answer, MeasCycleData& cycle)
{
    fkt_FormatSplit3BytParam(answer, cycle.bytTrendFlag1, cycle.bytTrendFlag2, cycle.bytTrendFlag3);
}

AnswerParse ParseClinchCountersRead(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const int32_t first = CLng(Val(fkt_FormatExtractSpecParameter(answer, 1, true, kComma)));
        const int32_t second = CLng(Val(fkt_FormatExtractSpecParameter(answer, 2, true, kComma)));
        cycle.lngDcnt1 = first;
        cycle.lngDcnt2 = second;
    });
}

// Converts both fields before storing either, so an error on the second does not change the first.
// Unlike ParseClinchStatistics it does not filter the text to numeric characters itself.
AnswerParse ParseClinchStatisticsRead(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const int16_t first = CInt(Val(fkt_FormatExtractSpecParameter(answer, 1, true, kComma)));
        const int16_t second = CInt(Val(fkt_FormatExtractSpecParameter(answer, 2, true, kComma)));
        cycle.intDstx1 = first;
        cycle.intDstx2 = second;
    });
}

}  // namespace tormelle
