// The general data, curve attributes and program answers taken apart: the simulated station's own
// answers, and answers cut short, too long, empty, or with a text where a number must stand. A parse
// that fails leaves the record as it was.

#include "CycleAnswersTestSupport.h"

#include "link/modSerialRead.h"
#include "measmode/modCycleAnswers.h"
#include "records/MeasCycleData.h"
#include "records/RuntimeError.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A record whose every field the general block touches holds a value no answer gives.
MeasCycleData MarkedCycle()
{
    // The marks must stay outside what the test answers give for their fields: a -7, old or 7
    // found after a parse means the parser did not write that field. A field added to the general
    // block needs its mark here, or a parser that leaves it unset can go unnoticed.
    MeasCycleData c;
    c.strUnitX = QStringLiteral("ux");
    c.strUnitY = QStringLiteral("uy");
    c.sngMx = c.sngMy = c.sngKx = c.sngKy = -7.0F;
    c.intPointCount = -7;
    c.strPieceCounter = c.strNioCounter = c.strResult = QStringLiteral("old");
    c.sngAkrv.fill(-7.0F);
    c.strOverX = c.strOverY = QStringLiteral("old");
    c.bytMeasOver = 7;
    return c;
}

/// The fields the general block fills, for comparing whole records.
struct General {
    QString unitX, unitY;
    float mx, my, kx, ky;
    int16_t points;
    QString piece, nio, result;
    std::array<float, 12> akrv;
    QString overX, overY;
    uint8_t measOver;
    bool operator==(const General&) const = default;
};

General GeneralOf(const MeasCycleData& c)
{
    // The members are filled by position, so this list must keep the order of General. Swapping
    // two neighbours of one type, such as sngMx and sngMy, would still compile.
    return {c.strUnitX,        c.strUnitY,      c.sngMx,     c.sngMy,   c.sngKx,    c.sngKy,
            c.intPointCount,   c.strPieceCounter, c.strNioCounter, c.strResult, c.sngAkrv, c.strOverX,
            c.strOverY,        c.bytMeasOver};
}

sim::StationConfig GeneralStation()
{
    // With nioEvery at 2, the second of two finished cycles is the NIO one: counters 2 and 1,
    // result NIO. The krva text gives the units, the offsets 12 and -3 and the factors 0.005 and
    // 0.02; the point count of 4000 comes from curvePoints.
    sim::StationConfig config;
    config.curvePoints = 4000;
    config.nioEvery = 2;
    config.krva = "mm,kN,12,-3,0.005,0.02";
    return config;
}

}  // namespace

TEST(GeneralDataAnswers, TheSimulatedStationsGeneralBlock)
{
    sim::InstrumentStation station(GeneralStation());
    station.finishCycle();
    station.finishCycle();
    MeasCycleData cycle = MarkedCycle();
    // The general block sets the overload fields for a flag of 1 and leaves them otherwise.
    // Without clearing the marks, the checks for no overload would read old and 7 instead.
    cycle.strOverX.clear();
    cycle.strOverY.clear();
    cycle.bytMeasOver = 0;
    const QString answer = SimAnswer(station, "MALL?");
    ASSERT_TRUE(ParseGeneralData(answer, cycle)) << answer.toStdString();
    EXPECT_EQ(cycle.strUnitX, QStringLiteral("mm"));
    EXPECT_EQ(cycle.strUnitY, QStringLiteral("kN"));
    EXPECT_EQ(cycle.sngMx, 12.0F);
    EXPECT_EQ(cycle.sngMy, -3.0F);
    EXPECT_EQ(cycle.sngKx, 0.005F);
    EXPECT_EQ(cycle.sngKy, 0.02F);
    EXPECT_EQ(cycle.intPointCount, 4000);
    EXPECT_EQ(cycle.strPieceCounter, QStringLiteral("2"));
    EXPECT_EQ(cycle.strNioCounter, QStringLiteral("1"));
    EXPECT_EQ(cycle.strResult, QStringLiteral("NIO"));
    EXPECT_TRUE(cycle.strOverX.isEmpty());
    EXPECT_EQ(cycle.bytMeasOver, 0);

    // The older firmware's blocks give the same cycle.
    MeasCycleData older = MarkedCycle();
    older.strOverX.clear();
    older.strOverY.clear();
    older.bytMeasOver = 0;
    // Four older queries together cover what MALL? gives in one answer: KRVA? the units, offsets,
    // factors, point count and overflow byte, MERG? the counters and the result, AKRV? the
    // characteristic points and OVER? the two overload texts.
    ASSERT_TRUE(ParseCurveAttributes(SimAnswer(station, "KRVA?"), older));
    ASSERT_TRUE(ParseCounters(SimAnswer(station, "MERG?"), older));
    ASSERT_TRUE(ParseCharacteristicPoints(SimAnswer(station, "AKRV?"), older));
    ASSERT_TRUE(ParseOverloads(SimAnswer(station, "OVER?"), older));
    // This is also the only check of the characteristic points from the simulated MALL? answer;
    // the lines above do not look at them.
    EXPECT_EQ(GeneralOf(older), GeneralOf(cycle));
}

TEST(GeneralDataAnswers, GeneralBlockFieldByField)
{
    // The base holds 22 fields: two units, two offsets, two factors, the point count, two
    // counters, the result and twelve points. Flags appended to it are therefore fields 23 to 25:
    // X overload, Y overload and the overflow byte.
    const QString base = QStringLiteral("mm,kN,1,2,0.5,0.25,300,17,3,NIO,1,2,3,4,5,6,7,8,9,10,11,12");
    const General marked = GeneralOf(MarkedCycle());
    const std::array<float, 12> points{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    General whole{QStringLiteral("mm"), QStringLiteral("kN"), 1, 2, 0.5F, 0.25F, 300, QStringLiteral("17"),
                  QStringLiteral("3"), QStringLiteral("NIO"), points, QStringLiteral("old"), QStringLiteral("old"), 7};
    auto with = [](General g, auto change) {
        change(g);
        return g;
    };
    struct Case {
        const char* name;
        QString answer;
        int error;  ///< 0: taken
        General expected;
    };
    // Rows with an error expect the marked record back in full: for 70000 as point count, the
    // units and factors before it were valid and still must not be stored. An answer that merely
    // ends early is taken instead, and the fields it does not reach keep their marks.
    const Case cases[] = {
        {"every field", base + QStringLiteral(",1,0,1"), 0, with(whole, [](General& g) {
             // In ,1,0,1 the first flag stores the text 1, the 0 leaves the Y text at old, and the
             // last sets the byte to 1.
             g.overX = QStringLiteral("1");
             g.measOver = 1;
         })},
        {"flags other than 1 leave the flags", base + QStringLiteral(",0,2,0"), 0, whole},
        {"fields past the 25th are passed over", base + QStringLiteral(",0,1,0,x,y,9"), 0,
         with(whole, [](General& g) { g.overY = QStringLiteral("1"); })},
        {"without the flags", base, 0, whole},
        {"the units only", QStringLiteral("mm,kN"), 0, with(marked, [](General& g) {
             g.unitX = QStringLiteral("mm");
             g.unitY = QStringLiteral("kN");
         })},
        {"an empty answer is one empty unit", QString(), 0, with(marked, [](General& g) { g.unitX.clear(); })},
        {"a blank around a number", QStringLiteral("mm,kN, 1 ,2,0.5,0.25, 300 "), 0, with(marked, [](General& g) {
             g.unitX = QStringLiteral("mm");
             g.unitY = QStringLiteral("kN");
             g.mx = 1;
             g.my = 2;
             g.kx = 0.5F;
             g.ky = 0.25F;
             g.points = 300;
         })},
        {"a text for a factor", QStringLiteral("mm,kN,1,2,x,0.25,300"), kErrTypeMismatch, marked},
        {"an empty offset", QStringLiteral("mm,kN,,2,0.5,0.25,300"), kErrTypeMismatch, marked},
        {"a point count beyond 16 bits", QStringLiteral("mm,kN,1,2,0.5,0.25,70000,18,3,IO"), kErrOverflow, marked},
        {"a text for a characteristic point", QStringLiteral("mm,kN,1,2,0.5,0.25,300,18,3,IO,1,x"), kErrTypeMismatch,
         marked},
        {"a hexadecimal constant", QStringLiteral("mm,kN,&H10,2,0.5,0.25,300"), kErrTypeMismatch, marked},
    };
    for (const Case& c : cases) {
        MeasCycleData cycle = MarkedCycle();
        const AnswerParse parse = ParseGeneralData(c.answer, cycle);
        EXPECT_EQ(parse.error, c.error) << c.name;
        EXPECT_EQ(GeneralOf(cycle), c.expected) << c.name;
    }
}

TEST(GeneralDataAnswers, CurveAttributes)
{
    struct Case {
        const char* name;
        QString answer;
        int error;
        QString unitX, unitY;
        float mx, my, kx, ky;
        int16_t points;
        uint8_t over;
    };
    // Unlike the general block, this parser overwrites fields that the answer lacks, with empty
    // text or 0. Foreign characters are filtered out, so a12 gives 12 and x300 gives 300, and a
    // field with no figures, such as many, gives 0. Only 40000 in this table fails, being above
    // 32767, and then the units before it are not stored either.
    const Case cases[] = {
        {"the simulator's form", QStringLiteral("mm,kN,0,0,0.01,0.01,500,0"), 0, QStringLiteral("mm"),
         QStringLiteral("kN"), 0, 0, 0.01F, 0.01F, 500, 0},
        {"overflow and filtered fields", QStringLiteral("s,N,a12,-3b,0.5 ,0.25,x300,1"), 0, QStringLiteral("s"),
         QStringLiteral("N"), 12, -3, 0.5F, 0.25F, 300, 1},
        {"too few fields: empty, 0", QStringLiteral("mm,kN,1,2"), 0, QStringLiteral("mm"), QStringLiteral("kN"), 1, 2,
         0, 0, 0, 0},
        {"extra fields", QStringLiteral("mm,kN,1,2,3,4,5,1,9,9"), 0, QStringLiteral("mm"), QStringLiteral("kN"), 1, 2,
         3, 4, 5, 1},
        {"an empty answer", QString(), 0, QString(), QString(), 0, 0, 0, 0, 0, 0},
        {"a text for the point count", QStringLiteral("mm,kN,1,2,3,4,many,0"), 0, QStringLiteral("mm"),
         QStringLiteral("kN"), 1, 2, 3, 4, 0, 0},
        {"the serial line's case", QStringLiteral("kN,mm,12.5,0,0.01,0.001,500,1"), 0, QStringLiteral("kN"),
         QStringLiteral("mm"), 12.5F, 0, 0.01F, 0.001F, 500, 1},
        {"a text for the count", QStringLiteral("kN,mm,1,2,3,4,abc,0"), 0, QStringLiteral("kN"), QStringLiteral("mm"), 1,
         2, 3, 4, 0, 0},
        {"letters and blanks", QStringLiteral("N,um,-3.5,x7,2,1,12 ,1 "), 0, QStringLiteral("N"), QStringLiteral("um"),
         -3.5F, 7, 2, 1, 12, 1},
        {"a point count beyond 16 bits", QStringLiteral("mm,kN,1,2,3,4,40000,1"), kErrOverflow, QStringLiteral("ux"),
         QStringLiteral("uy"), -7, -7, -7, -7, -7, 7},
    };
    for (const Case& c : cases) {
        MeasCycleData cycle = MarkedCycle();
        EXPECT_EQ(ParseCurveAttributes(c.answer, cycle).error, c.error) << c.name;
        EXPECT_EQ(cycle.strUnitX, c.unitX) << c.name;
        EXPECT_EQ(cycle.strUnitY, c.unitY) << c.name;
        EXPECT_EQ(cycle.sngMx, c.mx) << c.name;
        EXPECT_EQ(cycle.sngMy, c.my) << c.name;
        EXPECT_EQ(cycle.sngKx, c.kx) << c.name;
        EXPECT_EQ(cycle.sngKy, c.ky) << c.name;
        EXPECT_EQ(cycle.intPointCount, c.points) << c.name;
        EXPECT_EQ(cycle.bytMeasOver, c.over) << c.name;
    }
    EXPECT_EQ(CurveAttributesRequest(), QStringLiteral("KRVA?"));
}

TEST(GeneralDataAnswers, CountersPointsAndOverloads)
{
    struct Case {
        const char* name;
        QString merg;
        QString piece, nio, result;
    };
    // Missing texts are stored as empty, so old never survives the parse, and a fourth field is
    // ignored. The counters are kept as text, so no answer here can fail as a number.
    const Case counters[] = {
        {"the simulator's form", QStringLiteral("2,1,NIO"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("NIO")},
        {"no cycle yet", QStringLiteral("0,0,NV"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("NV")},
        {"too few fields", QStringLiteral("5"), QStringLiteral("5"), QString(), QString()},
        {"an empty answer", QString(), QString(), QString(), QString()},
        {"extra fields", QStringLiteral("5,2,IO,9"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("IO")},
    };
    for (const Case& c : counters) {
        MeasCycleData cycle = MarkedCycle();
        EXPECT_TRUE(ParseCounters(c.merg, cycle)) << c.name;
        EXPECT_EQ(cycle.strPieceCounter, c.piece) << c.name;
        EXPECT_EQ(cycle.strNioCounter, c.nio) << c.name;
        EXPECT_EQ(cycle.strResult, c.result) << c.name;
    }

    struct PointCase {
        const char* name;
        QString akrv;
        int error;
        std::array<float, 12> points;
    };
    std::array<float, 12> unchanged;
    unchanged.fill(-7.0F);
    // Two rows below share this expectation: 1.5,-2 and 1.5mm,-2 kN store the same two numbers,
    // and the ten entries after them keep -7.
    std::array<float, 12> twoThenOld = unchanged;
    twoThenOld[0] = 1.5F;
    twoThenOld[1] = -2.0F;
    std::array<float, 12> emptyIsZero = unchanged;
    emptyIsZero[0] = 0.0F;
    emptyIsZero[1] = 3.0F;
    // A thirteenth value is ignored. In the last row the minus in 3-4 survives the filter, so the
    // field is no number, and the valid 1 and 2 before it are not stored either.
    const PointCase points[] = {
        {"twelve points", QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13"), 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"too few points keep the others", QStringLiteral("1.5,-2"), 0, twoThenOld},
        {"an empty field is 0", QStringLiteral(",3"), 0, emptyIsZero},
        {"figures filtered from a field", QStringLiteral("1.5mm,-2 kN"), 0, twoThenOld},
        {"two points give a fault: nothing stored", QStringLiteral("1,2,3-4"), kErrTypeMismatch, unchanged},
    };
    for (const PointCase& c : points) {
        MeasCycleData cycle = MarkedCycle();
        EXPECT_EQ(ParseCharacteristicPoints(c.akrv, cycle).error, c.error) << c.name;
        EXPECT_EQ(cycle.sngAkrv, c.points) << c.name;
    }

    struct OverCase {
        QString over;
        QString x, y;
    };
    const OverCase overs[] = {
        {QStringLiteral("0,0"), QString(), QString()}, {QStringLiteral("1,0"), QStringLiteral("1"), QString()},
        {QStringLiteral("0,1"), QString(), QStringLiteral("1")}, {QStringLiteral("1"), QStringLiteral("1"), QString()},
        {QString(), QString(), QString()},          {QStringLiteral("yes,1,1"), QString(), QStringLiteral("1")},
    };
    for (const OverCase& c : overs) {
        // This record is default-made, not marked, so an empty text here shows only that nothing
        // was set, not that an old text was cleared.
        MeasCycleData cycle;
        EXPECT_TRUE(ParseOverloads(c.over, cycle));
        EXPECT_EQ(cycle.strOverX, c.x) << c.over.toStdString();
        EXPECT_EQ(cycle.strOverY, c.y) << c.over.toStdString();
    }
}

TEST(GeneralDataAnswers, SwitchOnCounter)
{
    sim::InstrumentStation station(GeneralStation());
    int32_t counter = -5;
    ASSERT_TRUE(ParseSwitchOnCounter(SimAnswer(station, "EIZA?"), counter));
    // The expected value is taken from the station itself, so the test does not depend on the
    // simulator's starting count.
    EXPECT_EQ(counter, station.switchOnCount());
    struct Case {
        QString answer;
        int error;
        int32_t counter;
    };
    // Nothing is filtered here: surrounding blanks are accepted, but an empty answer, a letter or
    // a list is a type mismatch. 3000000000 is above the 32-bit limit of 2147483647 and so an
    // overflow; the counter keeps -5 in each failing row.
    const Case cases[] = {
        {QStringLiteral("17"), 0, 17},
        {QStringLiteral(" 17 "), 0, 17},
        {QString(), kErrTypeMismatch, -5},
        {QStringLiteral("x"), kErrTypeMismatch, -5},
        {QStringLiteral("17,18"), kErrTypeMismatch, -5},
        {QStringLiteral("3000000000"), kErrOverflow, -5},
    };
    for (const Case& c : cases) {
        int32_t value = -5;
        EXPECT_EQ(ParseSwitchOnCounter(c.answer, value).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(value, c.counter) << c.answer.toStdString();
    }
}

TEST(GeneralDataAnswers, ProgramNumber)
{
    sim::InstrumentStation station(GeneralStation());
    // The number is set by command before it is read, and the ASSERT ends the test if the station
    // does not accept it, since the 3 below depends on it.
    ASSERT_EQ(station.execute("PRNR! 3").kind, sim::Exchange::Accepted);
    EXPECT_EQ(ParseProgramNumber(SimAnswer(station, "PRNR?")), 3);
    struct Case {
        QString answer;
        int16_t number;
    };
    // The parser returns the number itself, with -1 for a failure, so the answer -1 and an
    // unreadable one look alike to the caller. 40000 is beyond 16 bits and gives -1, while -32768,
    // the lowest 16-bit value, comes through, so a negative result is not always a failure.
    const Case cases[] = {
        {QStringLiteral("0"), 0},     {QStringLiteral(" 7 "), 7},     {QStringLiteral("-1"), -1},
        {QString(), -1},              {QStringLiteral("x"), -1},      {QStringLiteral("3,4"), -1},
        {QStringLiteral("40000"), -1}, {QStringLiteral("-32768"), -32768}, {QStringLiteral("&H3"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseProgramNumber(c.answer), c.number) << c.answer.toStdString();
    EXPECT_EQ(ProgramNumberRequest(), QStringLiteral("PRNR?"));
    EXPECT_EQ(ProgramNameRequest(), QStringLiteral("PNAM?"));
    EXPECT_EQ(MeasuringFunctionRequest(), QStringLiteral("MFKT?"));
    EXPECT_EQ(GeneralDataRequest(), QStringLiteral("MALL?"));
    EXPECT_EQ(SwitchOnCounterRequest(), QStringLiteral("EIZA?"));
}
