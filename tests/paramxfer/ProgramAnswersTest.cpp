// The answers of a program read taken apart: the simulated station's program answers, and answers
// cut short, too long, empty, or with a text where a number must stand. A parse that fails leaves its
// target as it was.

#include "InstrumentSimulator.h"

#include "paramxfer/modProgramAnswers.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modFormatTransfer.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Sends one query straight to the simulated station, with no link in between, and returns the
// answer text. Any other outcome becomes "<refused>", a text without a digit: a strict parser such
// as ParseProgramByte fails on it, while a lenient one reads zero, so the value checks after each
// parse count as much as its result.
QString Ask(sim::InstrumentStation& station, const char* query)
{
    const sim::Exchange e = station.execute(QByteArray(query), QStringLiteral("127.0.0.1"));
    return e.kind == sim::Exchange::Answer ? QString::fromLatin1(e.text) : QStringLiteral("<refused>");
}

}  // namespace

// Takes a default station's answers through one parser per kind of answer and checks the values
// that reach the model. The queries name no program, so the test relies on the default
// configuration answering from program 1, the one whose parameters are set here.
TEST(ProgramAnswers, TheSimulatedStationsProgram)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    // VAAE travels in a converted form, so the value is encoded here and ParseProgramTransferValue
    // has to undo it: 2.500 goes in and 2.5 must come out.
    station.setParameter(1, "VAAE", fkt_FormatConvTransferValue(QStringLiteral("2.500")).toLatin1());
    station.setParameter(1, "RBGR", "1.000,1.200,1.800,2.000");
    station.setParameter(1, "HXGR", "1.000,99.500,2.250,98.000");
    station.setParameter(1, "MERG", "17,3,IO");
    ProgramModel m;
    EnvelopeEditState env;
    ASSERT_TRUE(ParseProgramByte(Ask(station, "EINX?"), m.EINX));
    EXPECT_EQ(m.EINX, 1);
    ASSERT_TRUE(ParseProgramByteOrZero(Ask(station, "MRED?"), m.MRED));
    EXPECT_EQ(m.MRED, 1);
    ASSERT_TRUE(ParseProgramScale(Ask(station, "SCAL?"), m));
    EXPECT_EQ(m.SCAL4, 250.0F);
    QString grid;
    ASSERT_TRUE(ParseProgramGrid(Ask(station, "RAST?"), grid));
    // The grid stays a text that may carry a decimal comma, while toFloat() takes a point. The
    // replacement works on a copy, so "0,015" and "0.015" both compare as 0.015.
    EXPECT_FLOAT_EQ(QString(grid).replace(QLatin1Char(','), QLatin1Char('.')).toFloat(), 0.015F);
    ASSERT_TRUE(ParseProgramPair(Ask(station, "KALX?"), m.KALX1, m.KALX2));
    EXPECT_FLOAT_EQ(m.KALX1, 0.035F);
    EXPECT_FLOAT_EQ(m.KALX2, 2.547F);
    ASSERT_TRUE(ParseProgramStrainGauge(Ask(station, "YDMS?"), m));
    EXPECT_EQ(m.YDMS_STATE, 1);
    EXPECT_EQ(m.YDMS_EXCITATION, QStringLiteral("5"));
    EXPECT_FLOAT_EQ(m.YDMS_RATING, 1.5F);
    ASSERT_TRUE(ParseProgramZeroing(Ask(station, "XNOR?"), m));
    EXPECT_EQ(m.XNOR_STATE, 0);
    EXPECT_EQ(m.XNOR_VOLT, 5);
    // The filtered parser tolerates a unit behind the number, which the plain whole-number parser
    // refuses.
    int16_t ypie = 0;
    ASSERT_TRUE(ParseProgramFilteredWhole(Ask(station, "YPIE?"), ypie));
    EXPECT_EQ(ypie, 5000);
    ASSERT_TRUE(ParseProgramTransferValue(Ask(station, "VAAE?"), m.VAAE));
    EXPECT_FLOAT_EQ(m.VAAE, 2.5F);
    ASSERT_TRUE(ParseProgramLimits(Ask(station, "RBGR?"), m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4));
    EXPECT_FLOAT_EQ(m.RBGR2, 1.2F);
    ASSERT_TRUE(ParseProgramEnvelopeRange(Ask(station, "HXGR?"), env));
    EXPECT_FLOAT_EQ(env.sngHkXMax, 99.5F);
    QString merg;
    ASSERT_TRUE(ParseProgramCounters(Ask(station, "MERG?"), merg));
    EXPECT_FALSE(merg.isEmpty());
    // One comma means two counters: the third field of "17,3,IO" is dropped.
    EXPECT_EQ(merg.count(QLatin1Char(',')), 1);
}

// Feeds the same texts to four byte parsers that differ in how much they forgive, then checks the
// stricter 16-bit one on its own table.
TEST(ProgramAnswers, WholeNumbers)
{
    struct Case {
        QString answer;
        int byteError;
        uint8_t byteValue;
        int orZeroError;
        uint8_t orZeroValue;
        int filteredError;
        uint8_t filteredValue;
        int classesError;
        uint8_t classes;
    };
    // Each row gives error and value per parser, where 9 means the target kept its start value. An
    // empty answer fails the plain parser, reads 0 in the next two and 4 in the clinch classes. "1
    // V" is a number to the filtered parser alone. 256 is one more than a byte holds and fails in
    // all four, even in the classes, which turn other unusable texts into 4.
    const Case cases[] = {
        {QStringLiteral("1"), 0, 1, 0, 1, 0, 1, 0, 1},
        {QString(), kErrTypeMismatch, 9, 0, 0, 0, 0, 0, 4},
        {QStringLiteral("x"), kErrTypeMismatch, 9, kErrTypeMismatch, 9, kErrTypeMismatch, 9, 0, 4},
        {QStringLiteral("1 V"), kErrTypeMismatch, 9, kErrTypeMismatch, 9, 0, 1, 0, 4},
        {QStringLiteral("256"), kErrOverflow, 9, kErrOverflow, 9, kErrOverflow, 9, kErrOverflow, 9},
        {QStringLiteral("1,2"), kErrTypeMismatch, 9, kErrTypeMismatch, 9, kErrTypeMismatch, 9, 0, 4},
    };
    for (const Case& c : cases) {
        // Every parser gets its own target, set to 9, so a write by a failed parse shows up and
        // cannot be hidden by another parser's result.
        uint8_t a = 9, b = 9, f = 9, k = 9;
        EXPECT_EQ(ParseProgramByte(c.answer, a).error, c.byteError) << c.answer.toStdString();
        EXPECT_EQ(a, c.byteValue) << c.answer.toStdString();
        EXPECT_EQ(ParseProgramByteOrZero(c.answer, b).error, c.orZeroError) << c.answer.toStdString();
        EXPECT_EQ(b, c.orZeroValue) << c.answer.toStdString();
        EXPECT_EQ(ParseProgramFilteredByte(c.answer, f).error, c.filteredError) << c.answer.toStdString();
        EXPECT_EQ(f, c.filteredValue) << c.answer.toStdString();
        EXPECT_EQ(ParseProgramClinchClasses(c.answer, k).error, c.classesError) << c.answer.toStdString();
        EXPECT_EQ(k, c.classes) << c.answer.toStdString();
    }
    struct WholeCase {
        QString answer;
        int error;
        int16_t value;
    };
    // The sign is kept, text behind the number is refused, and 40000 lies above 32767, the largest
    // 16-bit value.
    const WholeCase wholes[] = {
        {QStringLiteral("18"), 0, 18}, {QStringLiteral("-3"), 0, -3}, {QString(), kErrTypeMismatch, 9},
        {QStringLiteral("18 points"), kErrTypeMismatch, 9}, {QStringLiteral("40000"), kErrOverflow, 9},
    };
    for (const WholeCase& c : wholes) {
        int16_t v = 9;
        EXPECT_EQ(ParseProgramWhole(c.answer, v).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
}

TEST(ProgramAnswers, ValuesAndFields)
{
    struct Case {
        QString answer;
        float value;
    };
    // This parser succeeds on every row: it takes the leading number and writes 0 when there is
    // none, so the start value 9 must be gone even for "x" and the empty answer.
    const Case values[] = {
        {QStringLiteral("1.500"), 1.5F}, {QStringLiteral("1.5 mm"), 1.5F}, {QString(), 0.0F}, {QStringLiteral("x"), 0.0F},
    };
    for (const Case& c : values) {
        float v = 9.0F;
        EXPECT_TRUE(ParseProgramValue(c.answer, v)) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
    struct PairCase {
        QString answer;
        float first, second;
    };
    // A field that is not there leaves its target at 9 and a third field is ignored. The empty
    // answer still counts as one empty first field, so the first value becomes 0 and the second
    // stays 9.
    const PairCase pairs[] = {
        {QStringLiteral("0.035,2.547"), 0.035F, 2.547F},
        {QStringLiteral("1"), 1.0F, 9.0F},
        {QStringLiteral("1,2,3"), 1.0F, 2.0F},
        {QString(), 0.0F, 9.0F},
    };
    for (const PairCase& c : pairs) {
        float a = 9.0F, b = 9.0F;
        EXPECT_TRUE(ParseProgramPair(c.answer, a, b)) << c.answer.toStdString();
        EXPECT_FLOAT_EQ(a, c.first) << c.answer.toStdString();
        EXPECT_FLOAT_EQ(b, c.second) << c.answer.toStdString();
    }
    struct CounterCase {
        QString answer;
        QString counters;
    };
    // The first two fields are reduced to their digits and joined by a comma: "a1,b2" gives "1,2",
    // and "17" gives "17," with an empty second counter. An empty answer clears the old text.
    const CounterCase counters[] = {
        {QStringLiteral("17,3,IO"), QStringLiteral("17,3")},
        {QStringLiteral("17"), QStringLiteral("17,")},
        {QString(), QString()},
        {QStringLiteral("a1,b2"), QStringLiteral("1,2")},
    };
    for (const CounterCase& c : counters) {
        QString merg = QStringLiteral("old");
        EXPECT_TRUE(ParseProgramCounters(c.answer, merg));
        EXPECT_EQ(merg, c.counters) << c.answer.toStdString();
    }
    // The strain gauge and the zeroing: fields not there keep theirs; a state that is no number fails.
    ProgramModel m;
    m.YDMS_EXCITATION = QStringLiteral("old");
    m.YDMS_RATING = 9.0F;
    m.XNOR_VOLT = 9;
    EXPECT_TRUE(ParseProgramStrainGauge(QStringLiteral("1"), m));
    EXPECT_EQ(m.YDMS_STATE, 1);
    EXPECT_EQ(m.YDMS_EXCITATION, QStringLiteral("old"));
    EXPECT_EQ(m.YDMS_RATING, 9.0F);
    EXPECT_TRUE(ParseProgramZeroing(QStringLiteral("1"), m));
    EXPECT_EQ(m.XNOR_STATE, 1);
    EXPECT_EQ(m.XNOR_VOLT, 9);
    EXPECT_EQ(ParseProgramZeroing(QString(), m).error, kErrTypeMismatch);
    // 300 does not fit the state's range, and the usable excitation behind it does not rescue the
    // parse.
    EXPECT_EQ(ParseProgramStrainGauge(QStringLiteral("300,5"), m).error, kErrOverflow);
}

TEST(ProgramAnswers, WindowLimits)
{
    struct Case {
        QString limits, trend;
        float g3, g4, t1, t2;
    };
    // A trend answer of "5.000,6.000" is taken; "5,6" and an empty one leave the trend limits
    // equal to limits 3 and 4. With "1,2" there is no third or fourth limit, so everything stays
    // at 9.
    const Case cases[] = {
        {QStringLiteral("1,2,3,4"), QStringLiteral("5.000,6.000"), 3, 4, 5, 6},
        {QStringLiteral("1,2,3,4"), QStringLiteral("5,6"), 3, 4, 3, 4},
        {QStringLiteral("1,2,3,4"), QString(), 3, 4, 3, 4},
        {QStringLiteral("1,2"), QString(), 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        ProgramWindowSettings w;
        w.FGRZ3 = w.FGRZ4 = w.FTRE1 = w.FTRE2 = 9.0F;
        // The limits must be parsed before the trend, because the trend limits fall back to them.
        // In the other order one of the first two rows would end with wrong trend limits.
        EXPECT_TRUE(ParseProgramWindowLimits(c.limits, w));
        EXPECT_TRUE(ParseProgramWindowTrend(c.trend, w));
        EXPECT_EQ(w.FGRZ3, c.g3) << c.limits.toStdString();
        EXPECT_EQ(w.FGRZ4, c.g4) << c.limits.toStdString();
        EXPECT_EQ(w.FTRE1, c.t1) << c.trend.toStdString();
        EXPECT_EQ(w.FTRE2, c.t2) << c.trend.toStdString();
    }
}
