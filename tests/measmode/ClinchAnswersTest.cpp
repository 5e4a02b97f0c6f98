// The clinch thickness answers taken apart: the simulated station's settings and results read through
// the query tables, and answers cut short, too long, empty, or with a text where a number must stand.

#include "CycleAnswersTestSupport.h"

#include "measmode/modCycleAnswers.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modFormatTransfer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A station whose program 1 has both clinch thicknesses on.
void MakeClinchProgram(sim::InstrumentStation& s)
{
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CLIN", "1"}, {"RBFU", "1"}, {"BPFU", "1"}, {"RBBE", "1"}, {"BPBE", "1"},
             {"RBGR", "1.000,1.200,1.800,2.000"}, {"BPGR", "3.000,3.500,4.500,5.000"}, {"RBWE", "1.500"},
             {"BPWE", "4.000"}, {"BPYS", "2.250"}, {"DCNT", "17,2"}, {"DSTX", "95%,80%"}})
        s.setParameter(1, key, value);
    // Set without a program number, unlike the others, which belong to program 1.
    s.setParameter("FRBD", "1");
    // VAAE, VAAC and VAAA are stored in the transfer form, which the queries must turn back: 2.500
    // put in here has to come out as 2.5F.
    s.setParameter(1, "VAAE", fkt_FormatConvTransferValue(QStringLiteral("2.500")).toLatin1());
    s.setParameter(1, "VAAC", fkt_FormatConvTransferValue(QStringLiteral("0.750")).toLatin1());
    s.setParameter(1, "VAAA", fkt_FormatConvTransferValue(QStringLiteral("6.125")).toLatin1());
}

// Turns a table into its request texts, so that one comparison covers content, number and order.
std::vector<QString> RequestsOf(std::span<const ClinchQuery> queries)
{
    std::vector<QString> out;
    for (const ClinchQuery& q : queries)
        out.push_back(QString::fromLatin1(q.request));
    return out;
}

// Each answer is parsed into the same model and cycle, so the results of several calls add up. A
// failing ASSERT leaves only this function; the calling test goes on with what was read so far.
void AskAll(sim::InstrumentStation& s, std::span<const ClinchQuery> queries, ProgramModel& m, MeasCycleData& cycle)
{
    for (const ClinchQuery& q : queries)
        ASSERT_TRUE(q.parse(SimAnswer(s, q.request), m, cycle)) << q.request;
}

}  // namespace

// The vectors are compared place by place, so a query that is added, dropped or moved in a table
// fails here.
TEST(ClinchAnswers, TheQueriesInTheirOrder)
{
    EXPECT_EQ(QString::fromLatin1(ClinchFunctionQuery().request), QStringLiteral("FRBD?"));
    EXPECT_EQ(QString::fromLatin1(RbdSwitchQuery().request), QStringLiteral("RBFU?"));
    EXPECT_EQ(QString::fromLatin1(BpdSwitchQuery().request), QStringLiteral("BPFU?"));
    EXPECT_EQ(RequestsOf(RbdSettingsQueries()), (std::vector<QString>{QStringLiteral("RBBE?"), QStringLiteral("VAAE?"),
                                                                      QStringLiteral("VAAC?"), QStringLiteral("RBGR?")}));
    EXPECT_EQ(RequestsOf(BpdSettingsQueries()), (std::vector<QString>{QStringLiteral("BPBE?"), QStringLiteral("BPYS?"),
                                                                      QStringLiteral("VAAA?"), QStringLiteral("BPGR?")}));
    EXPECT_EQ(RequestsOf(ClinchResultQueries()),
              (std::vector<QString>{QStringLiteral("RBWE?"), QStringLiteral("BPWE?"), QStringLiteral("VAAD?"),
                                    QStringLiteral("VAAB?"), QStringLiteral("DCNT?"), QStringLiteral("DSTX?"),
                                    QStringLiteral("DERG?")}));
}

TEST(ClinchAnswers, TheSimulatedStationsSettingsAndResults)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    MakeClinchProgram(station);
    // The cycle is finished after the program is set and before anything is asked, so the result
    // queries at the end have a cycle to report.
    station.finishCycle();
    ProgramModel m;
    MeasCycleData cycle;
    // The function and switch queries are single objects and not tables, so each is wrapped as a
    // span of one.
    AskAll(station, std::span<const ClinchQuery>(&ClinchFunctionQuery(), 1), m, cycle);
    AskAll(station, std::span<const ClinchQuery>(&RbdSwitchQuery(), 1), m, cycle);
    AskAll(station, std::span<const ClinchQuery>(&BpdSwitchQuery(), 1), m, cycle);
    AskAll(station, RbdSettingsQueries(), m, cycle);
    AskAll(station, BpdSettingsQueries(), m, cycle);
    EXPECT_EQ(m.FRBD, 1);
    EXPECT_EQ(m.RBFU, 1);
    EXPECT_EQ(m.BPFU, 1);
    EXPECT_EQ(m.RBBE, 1);
    EXPECT_EQ(m.BPBE, 1);
    EXPECT_FLOAT_EQ(m.VAAE, 2.5F);
    EXPECT_FLOAT_EQ(m.VAAC, 0.75F);
    EXPECT_FLOAT_EQ(m.VAAA, 6.125F);
    EXPECT_FLOAT_EQ(m.BPYS, 2.25F);
    // These are compared exactly, which works because 1.200 read from text must give the same
    // nearest float as the literal 1.2F.
    EXPECT_EQ((std::array<float, 4>{m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4}), (std::array<float, 4>{1.0F, 1.2F, 1.8F, 2.0F}));
    EXPECT_EQ((std::array<float, 4>{m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4}), (std::array<float, 4>{3.0F, 3.5F, 4.5F, 5.0F}));

    // The results are split between the two targets: RBWE and BPWE go into the model, the
    // counters, the statistics and the DERG text into the cycle. VAAD? and VAAB? were given no
    // value above, yet their answers have to parse as well.
    AskAll(station, ClinchResultQueries(), m, cycle);
    EXPECT_FLOAT_EQ(m.RBWE, 1.5F);
    EXPECT_FLOAT_EQ(m.BPWE, 4.0F);
    EXPECT_EQ(cycle.lngDcnt1, 17);
    EXPECT_EQ(cycle.lngDcnt2, 2);
    // The station sends 95%,80%; the percent signs are dropped on the way to the numbers.
    EXPECT_EQ(cycle.intDstx1, 95);
    EXPECT_EQ(cycle.intDstx2, 80);
    // The answer is kept as raw text. Asking again gives the same text as long as no further cycle
    // is finished in between.
    EXPECT_EQ(cycle.strDergAnswer, SimAnswer(station, "DERG?"));
    EXPECT_TRUE(cycle.strDergAnswer.startsWith(QStringLiteral("IO,")));
}

TEST(ClinchAnswers, Values)
{
    // Each answer is read both as a flag and as a value, as the two differ in strictness. 1.5 mm
    // is no flag but gives the value 1.5, and an empty answer is no flag but gives the value 0.
    // 1.500 is a flag of 2 by rounding, and 300 is too large for the byte of a flag yet fine as a
    // value.
    struct Case {
        QString answer;
        int flagError;
        uint8_t flag;
        int valueError;
        float value;
    };
    const Case cases[] = {
        {QStringLiteral("1"), 0, 1, 0, 1.0F},
        {QStringLiteral("1.500"), 0, 2, 0, 1.5F},
        {QStringLiteral(" 0 "), 0, 0, 0, 0.0F},
        {QString(), kErrTypeMismatch, 9, 0, 0.0F},
        {QStringLiteral("x"), kErrTypeMismatch, 9, kErrTypeMismatch, 9.0F},
        {QStringLiteral("1.5 mm"), kErrTypeMismatch, 9, 0, 1.5F},
        {QStringLiteral("300"), kErrOverflow, 9, 0, 300.0F},
        {QStringLiteral("1-2"), kErrTypeMismatch, 9, kErrTypeMismatch, 9.0F},
    };
    for (const Case& c : cases) {
        // The 9 is a marker: where an error is expected it must still be there afterwards, so a
        // failed parse may not touch its target.
        uint8_t flag = 9;
        float value = 9.0F;
        EXPECT_EQ(ParseClinchFlag(c.answer, flag).error, c.flagError) << c.answer.toStdString();
        EXPECT_EQ(flag, c.flag) << c.answer.toStdString();
        EXPECT_EQ(ParseClinchValue(c.answer, value).error, c.valueError) << c.answer.toStdString();
        EXPECT_EQ(value, c.value) << c.answer.toStdString();
    }
    // The transfer form comes back as the value it was made of.
    for (const char* text : {"0.750", "2.500", "6.125", "0.000"}) {
        // Set anew for each text, so that 0.000 has to be written and cannot pass on a zero left
        // from before.
        float value = 9.0F;
        ASSERT_TRUE(ParseClinchTransferValue(fkt_FormatConvTransferValue(QString::fromLatin1(text)), value)) << text;
        // The expected value is read from the plain text, not from the transfer form;
        // EXPECT_FLOAT_EQ lets the two differ by a few last places.
        EXPECT_FLOAT_EQ(value, QString::fromLatin1(text).toFloat()) << text;
    }
}

TEST(ClinchAnswers, LimitsCountersAndStatistics)
{
    // Limits are lenient about their number: 1,2 leaves the third and fourth at 0, a fifth is
    // ignored, and an empty answer gives four zeros. A field that is no number refuses the whole
    // answer.
    struct LimitCase {
        QString answer;
        int error;
        std::array<float, 4> limits;
    };
    const LimitCase limits[] = {
        {QStringLiteral("1.000,1.200,1.800,2.000"), 0, {1.0F, 1.2F, 1.8F, 2.0F}},
        {QStringLiteral("1,2,3,4,5"), 0, {1, 2, 3, 4}},
        {QStringLiteral("1,2"), 0, {1, 2, 0, 0}},
        {QString(), 0, {0, 0, 0, 0}},
        {QStringLiteral("1,2,x,4"), kErrTypeMismatch, {9, 9, 9, 9}},
    };
    for (const LimitCase& c : limits) {
        // In 1,2,x,4 the first two fields are good, yet all four must stay 9: nothing is stored
        // until every limit has been read.
        std::array<float, 4> v{9, 9, 9, 9};
        EXPECT_EQ(ParseClinchLimits(c.answer, v[0], v[1], v[2], v[3]).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.limits) << c.answer.toStdString();
    }
    // Counters need both fields, so 17 alone is a type mismatch, unlike a short list of limits.
    // Blanks around a number and a third field do no harm, 3000000000 is beyond the 2147483647 of
    // an int32_t, and the hex form &H11 is refused.
    struct CounterCase {
        QString answer;
        int error;
        int32_t first, second;
    };
    const CounterCase counters[] = {
        {QStringLiteral("17,2"), 0, 17, 2},
        {QStringLiteral(" 17 , 2 ,9"), 0, 17, 2},
        {QStringLiteral("3000000000,2"), kErrOverflow, -1, -1},
        {QStringLiteral("17"), kErrTypeMismatch, -1, -1},
        {QString(), kErrTypeMismatch, -1, -1},
        {QStringLiteral("17,x"), kErrTypeMismatch, -1, -1},
        {QStringLiteral("&H11,2"), kErrTypeMismatch, -1, -1},
    };
    for (const CounterCase& c : counters) {
        MeasCycleData cycle;
        // -1 marks both counters as not written; in 17,x the good 17 must not be stored either.
        cycle.lngDcnt1 = cycle.lngDcnt2 = -1;
        EXPECT_EQ(ParseClinchCounters(c.answer, cycle).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(cycle.lngDcnt1, c.first) << c.answer.toStdString();
        EXPECT_EQ(cycle.lngDcnt2, c.second) << c.answer.toStdString();
    }
    // Statistics fall between the two: a missing field counts as 0, so 95 gives 95 and 0 and an
    // empty answer two zeros, but a text is refused. 40000 overflows because an int16_t ends at
    // 32767.
    struct StatisticsCase {
        QString answer;
        int error;
        int16_t first, second;
    };
    const StatisticsCase statistics[] = {
        {QStringLiteral("95%,80%"), 0, 95, 80},
        {QStringLiteral("95"), 0, 95, 0},
        {QString(), 0, 0, 0},
        {QStringLiteral("95,80,70"), 0, 95, 80},
        {QStringLiteral("95,x"), kErrTypeMismatch, -1, -1},
        {QStringLiteral("40000,1"), kErrOverflow, -1, -1},
    };
    for (const StatisticsCase& c : statistics) {
        MeasCycleData cycle;
        // The same marker as for the counters: after 95,x both fields must still be -1.
        cycle.intDstx1 = cycle.intDstx2 = -1;
        EXPECT_EQ(ParseClinchStatistics(c.answer, cycle).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(cycle.intDstx1, c.first) << c.answer.toStdString();
        EXPECT_EQ(cycle.intDstx2, c.second) << c.answer.toStdString();
    }
}
