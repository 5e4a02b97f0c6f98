/*
 * Turns the texts an instrument sends back for program queries into numbers and strings, written
 * straight into the caller's variables or records. Each ParseProgram function puts its work into a
 * lambda run by ParseAnswer and returns only the AnswerParse that comes out. Single-precision
 * values pass through ProgramNumber, and comma lists are cut up by ProgramScannedFields or the
 * toolbox's split functions. Nothing is remembered between calls, but ParseProgramWindowTrend may
 * need limits that ParseProgramWindowLimits has put into the same window before.
 */
#include "paramxfer/modProgramAnswers.h"

#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"

namespace tormelle {

namespace {

QString numericOnly(const QString& text) { return fkt_FormatFilterOnlyNumericValue(text); }

}  // namespace

float ProgramNumber(const QString& text)
{
    // The text is brought from the instrument's form into the locale's form first, so that CSingle
    // gets the decimal mark it reads.
    return CSingle(fkt_FormatSingleValueAndPrecisionToStr(text, kFormInstrument, kFormLocale, false, false, false));
}

// Splits at commas and drops every other character that is not kept: "1.5 V,-2" gives "1.5" and
// "-2". Empty positions count, so "1,,2" gives three fields, and an empty text gives one empty
// field; callers can rely on field 0 being there.
QStringList ProgramScannedFields(const QString& text)
{
    QStringList fields;
    QString field;
    for (qsizetype j = 0; j <= text.size(); ++j) {
        // The end of the text closes the last field just as a comma does. Its test must stand
        // first, since at() must not be called with the index text.size().
        if (j == text.size() || text.at(j) == QLatin1Char(',')) {
            fields << field;
            field.clear();
            continue;
        }
        const QChar c = text.at(j);
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            field += c;
    }
    return fields;
}

// With one field only, second keeps what the caller had in it; first is written in either case.
void ProgramPair(const QString& text, float& first, float& second)
{
    const QStringList fields = ProgramScannedFields(text);
    first = ProgramNumber(fields.value(0));
    if (fields.size() > 1)
        second = ProgramNumber(fields.value(1));
}

void ProgramFourLimits(const QString& text, float& a, float& b, float& c, float& d)
{
    float* targets[4] = {&a, &b, &c, &d};
    // The extraction counts its fields from 1 and the target array from 0. All four targets are
    // written, unlike the optional second value of ProgramPair.
    for (uint8_t k = 1; k <= 4; ++k)
        *targets[k - 1] = ProgramNumber(fkt_FormatExtractSpecParameter(text, k, true, QStringLiteral(",")));
}

// Going through a float gives equal numbers one text, so "0.50" and "0.5" end up the same.
QString ProgramLocaleNumberText(const QString& text) { return SngToLocaleStr(ProgramNumber(text)); }

AnswerParse ParseProgramByte(const QString& answer, uint8_t& value)
{
    // The assignment comes after the conversion, so an answer CByte rejects leaves value as it
    // was.
    return ParseAnswer([&] { value = CByte(answer); });
}

AnswerParse ParseProgramByteOrZero(const QString& answer, uint8_t& value)
{
    return ParseAnswer([&] { value = answer.isEmpty() ? uint8_t(0) : CByte(answer); });
}

AnswerParse ParseProgramFilteredByte(const QString& answer, uint8_t& value)
{
    return ParseAnswer([&] { value = CByte(numericOnly(answer)); });
}

AnswerParse ParseProgramWhole(const QString& answer, int16_t& value)
{
    return ParseAnswer([&] { value = CInt(answer); });
}

AnswerParse ParseProgramFilteredWhole(const QString& answer, int16_t& value)
{
    return ParseAnswer([&] { value = CInt(numericOnly(answer)); });
}

AnswerParse ParseProgramValue(const QString& answer, float& value)
{
    return ParseAnswer([&] { value = ProgramNumber(numericOnly(answer)); });
}

AnswerParse ParseProgramTransferValue(const QString& answer, float& value)
{
    // The filter comes first, then the transfer form is undone, and only that result is read as a
    // number.
    return ParseAnswer([&] { value = ProgramNumber(fkt_FormatConvTransferValue(numericOnly(answer))); });
}

AnswerParse ParseProgramGrid(const QString& answer, QString& grid)
{
    return ParseAnswer([&] { grid = ProgramLocaleNumberText(numericOnly(answer)); });
}

AnswerParse ParseProgramCounters(const QString& answer, QString& counters)
{
    return ParseAnswer([&] {
        // An empty answer is kept as it is instead of becoming a lone ","; any other is rebuilt
        // from fields 1 and 2, which drops further fields.
        counters = answer;
        if (!counters.isEmpty())
            counters = fkt_FormatExtractSpecParameter(answer, 1, true, QStringLiteral(",")) + QLatin1Char(',')
                       + fkt_FormatExtractSpecParameter(answer, 2, true, QStringLiteral(","));
    });
}

AnswerParse ParseProgramPair(const QString& answer, float& first, float& second)
{
    return ParseAnswer([&] { ProgramPair(answer, first, second); });
}

AnswerParse ParseProgramScale(const QString& answer, ProgramModel& program)
{
    return ParseAnswer(
        [&] { fkt_FormatSplit4ParameterToSingle(answer, program.SCAL1, program.SCAL2, program.SCAL3, program.SCAL4); });
}

AnswerParse ParseProgramStrainGauge(const QString& answer, ProgramModel& program)
{
    // Fields are stored from left to right as far as they go: "1,5,2" sets state 1, excitation "5"
    // (held as text) and rating 2, while end and use stay.
    return ParseAnswer([&] {
        const QStringList ydms = ProgramScannedFields(answer);
        program.YDMS_STATE = CByte(ydms.value(0));
        if (ydms.size() > 1)
            program.YDMS_EXCITATION = ydms.value(1);
        if (ydms.size() > 2)
            program.YDMS_RATING = ProgramNumber(ydms.value(2));
        if (ydms.size() > 3)
            program.YDMS_END = ProgramNumber(ydms.value(3));
        if (ydms.size() > 4)
            program.YDMS_USE = ProgramNumber(ydms.value(4));
    });
}

AnswerParse ParseProgramZeroing(const QString& answer, ProgramModel& program)
{
    return ParseAnswer([&] {
        const QStringList xnor = ProgramScannedFields(answer);
        program.XNOR_STATE = CByte(xnor.value(0));
        if (xnor.size() > 1)
            program.XNOR_VOLT = CByte(xnor.value(1));
    });
}

AnswerParse ParseProgramEnvelopeRange(const QString& answer, EnvelopeEditState& envelope)
{
    return ParseAnswer([&] {
        fkt_FormatSplit4ParameterToSingle(numericOnly(answer), envelope.sngHkXMin, envelope.sngHkXMax,
                                          envelope.sngHkRefXFirst, envelope.sngHkRefXLast);
    });
}

AnswerParse ParseProgramClinchClasses(const QString& answer, uint8_t& value)
{
    // Only a text that is no number becomes 4; "300" is numeric, goes to CByte and fails there as
    // out of range.
    return ParseAnswer([&] { value = IsNumeric(answer) ? CByte(answer) : uint8_t(4); });
}

AnswerParse ParseProgramLimits(const QString& answer, float& a, float& b, float& c, float& d)
{
    return ParseAnswer([&] { ProgramFourLimits(answer, a, b, c, d); });
}

AnswerParse ParseProgramWindowLimits(const QString& answer, ProgramWindowSettings& window)
{
    return ParseAnswer(
        [&] { fkt_FormatSplit4ParameterToSingle(answer, window.FGRZ1, window.FGRZ2, window.FGRZ3, window.FGRZ4); });
}

AnswerParse ParseProgramWindowTrend(const QString& answer, ProgramWindowSettings& window)
{
    return ParseAnswer([&] {
        // The length decides, not the number of fields: "0,0" has three characters and takes over
        // FGRZ3 and FGRZ4, "1.5,2.5" has seven and is split.
        if (answer.size() < 6) {
            window.FTRE1 = window.FGRZ3;
            window.FTRE2 = window.FGRZ4;
        } else {
            fkt_FormatSplit2ParameterToSingle(answer, window.FTRE1, window.FTRE2);
        }
    });
}

}  // namespace tormelle
