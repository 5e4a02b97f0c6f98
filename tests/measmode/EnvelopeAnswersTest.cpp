// The envelope and trend answers taken apart: the simulated station's settings, tables (compressed
// and the older plain lists give the same table) and results, and answers cut short, too long, empty,
// or with a text where a number must stand.

#include "CycleAnswersTestSupport.h"

#include "measmode/modCycleAnswers.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/RuntimeError.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatTransfer.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

// With the flag true the request is the table name plus a question mark; with it false the leading
// K becomes R, so KXWE is asked for as RXWE?.
TEST(EnvelopeAnswers, Requests)
{
    EXPECT_EQ(EnvelopeTableRequest(QStringLiteral("KXWE"), true), QStringLiteral("KXWE?"));
    EXPECT_EQ(EnvelopeTableRequest(QStringLiteral("KYMA"), true), QStringLiteral("KYMA?"));
    EXPECT_EQ(EnvelopeTableRequest(QStringLiteral("KXWE"), false), QStringLiteral("RXWE?"));
    EXPECT_EQ(EnvelopeTableRequest(QStringLiteral("KYTR"), false), QStringLiteral("RYTR?"));
}

TEST(EnvelopeAnswers, TheSimulatedStationsSettingsAndTables)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    station.setEnvelope(1, 30);
    station.setParameter(1, "HDEY", "12.34567");
    station.setParameter(1, "HXGR", "1.000,99.5,2.25,98.123456");
    station.setParameter(1, "TREN", "1");
    station.setParameter(1, "TDEY", "0.5");
    station.setParameter(1, "TGEW", "18");
    // 9 is none of the expected values, so a parser that reports success without storing anything
    // fails the checks below.
    uint8_t hkrv = 9, hsta = 9, clin = 9, tren = 9;
    ASSERT_TRUE(ParseSwitchAnswer(SimAnswer(station, kEnvelopeSwitchRequest), hkrv));
    ASSERT_TRUE(ParseSwitchAnswer(SimAnswer(station, kEnvelopeStateRequest), hsta));
    ASSERT_TRUE(ParseSwitchAnswer(SimAnswer(station, kClinchSwitchRequest), clin));
    ASSERT_TRUE(ParseByteAnswer(SimAnswer(station, kTrendSwitchRequest), tren));
    EXPECT_EQ(hkrv, 1);
    EXPECT_EQ(hsta, 1);
    EXPECT_EQ(clin, 0);
    EXPECT_EQ(tren, 1);
    int16_t points = 0, weight = 0;
    ASSERT_TRUE(ParseWholeAnswer(SimAnswer(station, kEnvelopePointsRequest), points));
    ASSERT_TRUE(ParseWholeAnswer(SimAnswer(station, kTrendWeightRequest), weight));
    EXPECT_EQ(points, 30);
    EXPECT_EQ(weight, 18);
    EnvelopeEditState envelope;
    ASSERT_TRUE(ParseRoundedAnswer(SimAnswer(station, kEnvelopeDeltaRequest), envelope.sngHkDeltaY));
    EXPECT_EQ(envelope.sngHkDeltaY, 12.35F);
    // One answer fills four fields by position: X minimum, X maximum, first and last reference X.
    // Each value is rounded to two decimals, so 98.123456 becomes 98.12 while 99.5 and 2.25 stay
    // as they are.
    ASSERT_TRUE(ParseEnvelopeRange(SimAnswer(station, kEnvelopeRangeRequest), envelope));
    EXPECT_EQ(envelope.sngHkXMin, 1.0F);
    EXPECT_EQ(envelope.sngHkXMax, 99.5F);
    EXPECT_EQ(envelope.sngHkRefXFirst, 2.25F);
    EXPECT_EQ(envelope.sngHkRefXLast, 98.12F);

    for (const char* table : {"KXWE", "KYWE", "KYTR", "KYMI", "KYMA"}) {
        const QString name = QString::fromLatin1(table);
        PointArray<int16_t> compressed;
        PointArray<int16_t> plain;
        const QByteArray compressedQuery = EnvelopeTableRequest(name, true).toLatin1();
        const QByteArray plainQuery = EnvelopeTableRequest(name, false).toLatin1();
        // The bool tells the parser which form the text has and must agree with the form asked
        // for: false for the compressed K answer, true for the plain R answer. The 30 is the count
        // given to setEnvelope above, and the table is indexed from 1.
        ASSERT_TRUE(ParseEnvelopeTable(SimAnswer(station, compressedQuery.constData()), false, 30, compressed)) << table;
        ASSERT_TRUE(ParseEnvelopeTable(SimAnswer(station, plainQuery.constData()), true, 30, plain)) << table;
        ASSERT_EQ(compressed.ubound(), 30) << table;
        for (int16_t i = 1; i <= 30; ++i)
            ASSERT_EQ(plain(i), compressed(i)) << table << " " << i;
        // The wrong count is no table.
        PointArray<int16_t> kept;
        // The target already has two entries and a mark of 77. After both refusals the size and
        // the mark must be unchanged, which shows that a failing parse neither resizes nor
        // overwrites the caller's table.
        kept.redim(1, 2);
        kept(1) = 77;
        EXPECT_EQ(ParseEnvelopeTable(SimAnswer(station, compressedQuery.constData()), false, 29, kept).error,
                  kErrTypeMismatch)
            << table;
        EXPECT_EQ(ParseEnvelopeTable(SimAnswer(station, plainQuery.constData()), true, 31, kept).error, kErrTypeMismatch)
            << table;
        EXPECT_EQ(kept.ubound(), 2) << table;
        EXPECT_EQ(kept(1), 77) << table;
    }
    // A count below 0 (a broken "RANZ?" the viewer takes as it is) holds no table.
    for (const bool plain : {true, false}) {
        for (const int16_t count : {int16_t{-1}, int16_t{-2}}) {
            PointArray<int16_t> none;
            EXPECT_FALSE(ParseEnvelopeTable(QString(), plain, count, none)) << plain << " " << count;
            EXPECT_FALSE(ParseEnvelopeTable(QStringLiteral("1,2"), plain, count, none)) << plain << " " << count;
        }
    }
    PointArray<int32_t> noSums;
    EXPECT_FALSE(ParseEnvelopeSums(QString(), -2, noSums));
    EXPECT_FALSE(ParseEnvelopeSums(QStringLiteral("1,2"), -1, noSums));
    PointArray<int32_t> sums;
    ASSERT_TRUE(ParseEnvelopeSums(SimAnswer(station, kEnvelopeSumsRequest), 30, sums));
    // The test sets no sums itself; 3 and 7 are the simulator's own data, so these two lines must
    // follow if that data changes.
    EXPECT_EQ(sums(1), 3);
    EXPECT_EQ(sums(2), 7);
    // This array is never sized, so isAllocated staying false shows that neither the 30 sums read
    // with a count of 31 nor the empty answer allocated anything.
    PointArray<int32_t> keptSums;
    EXPECT_FALSE(ParseEnvelopeSums(SimAnswer(station, kEnvelopeSumsRequest), 31, keptSums));
    EXPECT_FALSE(ParseEnvelopeSums(QString(), 30, keptSums));
    EXPECT_FALSE(keptSums.isAllocated());
}

// Each parser gets a table of answers with the expected error, 0 meaning accepted, and the
// expected value. The targets start at 9, so a 9 in a row means the parser left the target alone.
TEST(EnvelopeAnswers, NumberAnswers)
{
    struct SwitchCase {
        QString answer;
        int switchError;
        uint8_t switchValue;  ///< ParseSwitchAnswer
        int byteError;
        uint8_t byteValue;    ///< ParseByteAnswer
    };
    // The two parsers part only at the empty and the blank answer: ParseSwitchAnswer stores 0,
    // ParseByteAnswer reports a type mismatch. Text and a comma list are type mismatches for both,
    // while 256 and -1 are numbers outside 0 to 255 and so count as overflow.
    const SwitchCase switches[] = {
        {QStringLiteral("1"), 0, 1, 0, 1},
        {QStringLiteral(" 0 "), 0, 0, 0, 0},
        {QString(), 0, 0, kErrTypeMismatch, 9},
        {QStringLiteral("  "), 0, 0, kErrTypeMismatch, 9},
        {QStringLiteral("x"), kErrTypeMismatch, 9, kErrTypeMismatch, 9},
        {QStringLiteral("1,0"), kErrTypeMismatch, 9, kErrTypeMismatch, 9},
        {QStringLiteral("256"), kErrOverflow, 9, kErrOverflow, 9},
        {QStringLiteral("-1"), kErrOverflow, 9, kErrOverflow, 9},
    };
    for (const SwitchCase& c : switches) {
        uint8_t a = 9, b = 9;
        EXPECT_EQ(ParseSwitchAnswer(c.answer, a).error, c.switchError) << c.answer.toStdString();
        EXPECT_EQ(a, c.switchValue) << c.answer.toStdString();
        EXPECT_EQ(ParseByteAnswer(c.answer, b).error, c.byteError) << c.answer.toStdString();
        EXPECT_EQ(b, c.byteValue) << c.answer.toStdString();
    }
    struct WholeCase {
        QString answer;
        int error;
        int16_t value;
    };
    // The target has 16 bits, so 40000 is beyond the limit of 32767. A fraction is accepted, with
    // 2.5 giving 2, but trailing text is not: 30 points is refused, although the rounding parser
    // below takes 1.5 kN.
    const WholeCase wholes[] = {
        {QStringLiteral("30"), 0, 30}, {QStringLiteral("-5"), 0, -5},    {QStringLiteral("2.5"), 0, 2},
        {QString(), kErrTypeMismatch, 9}, {QStringLiteral("30 points"), kErrTypeMismatch, 9},
        {QStringLiteral("40000"), kErrOverflow, 9},
    };
    for (const WholeCase& c : wholes) {
        int16_t v = 9;
        EXPECT_EQ(ParseWholeAnswer(c.answer, v).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
    struct RoundedCase {
        QString answer;
        int error;
        float value;
    };
    // This parser drops characters that cannot belong to a number before converting, so 1.5 kN
    // gives 1.5, and an empty answer gives 0 without an error. A minus sign survives the filter,
    // so 1-2 is still no number and the target keeps its 9.
    const RoundedCase rounded[] = {
        {QStringLiteral("0.5"), 0, 0.5F},   {QStringLiteral("12.34567"), 0, 12.35F},
        {QStringLiteral("1.5 kN"), 0, 1.5F}, {QString(), 0, 0.0F},
        {QStringLiteral("1-2"), kErrTypeMismatch, 9.0F},
    };
    for (const RoundedCase& c : rounded) {
        float v = 9.0F;
        EXPECT_EQ(ParseRoundedAnswer(c.answer, v).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
    struct RangeCase {
        QString answer;
        int error;
        std::array<float, 4> values;
    };
    // Fields are stored by position: a fifth is ignored, and with two the last two targets keep
    // their 9. An empty answer counts as one empty field, so only the first target becomes 0. The
    // 3- in the third field makes the parse fail before anything is stored, hence 1 and 2 are
    // missing from that row.
    const RangeCase ranges[] = {
        {QStringLiteral("1,2,3,4"), 0, {1, 2, 3, 4}},
        {QStringLiteral("1,2,3,4,5"), 0, {1, 2, 3, 4}},
        {QStringLiteral("1,2"), 0, {1, 2, 9, 9}},
        {QString(), 0, {0, 9, 9, 9}},
        {QStringLiteral("1,2,3-,4"), kErrTypeMismatch, {9, 9, 9, 9}},
    };
    for (const RangeCase& c : ranges) {
        EnvelopeEditState e;
        e.sngHkXMin = e.sngHkXMax = e.sngHkRefXFirst = e.sngHkRefXLast = 9.0F;
        EXPECT_EQ(ParseEnvelopeRange(c.answer, e).error, c.error) << c.answer.toStdString();
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas inside them would otherwise split the macro's arguments.
        EXPECT_EQ((std::array<float, 4>{e.sngHkXMin, e.sngHkXMax, e.sngHkRefXFirst, e.sngHkRefXLast}), c.values)
            << c.answer.toStdString();
    }
}

// Results are set without a program number, unlike the settings above. The five parsers write into
// one shared cycle record, and the checks come after the last of them, so a parser that overwrote
// another's field would show.
TEST(EnvelopeAnswers, Results)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    station.setParameter("HSTX", "37");
    station.setParameter("HNIO", "1.500,2.250");
    station.setParameter("TGRZ", "1,0,1");
    station.setParameter("TSTX", "12");
    station.setParameter("TNIO", "3.000,4.000");
    MeasCycleData cycle;
    ASSERT_TRUE(ParseEnvelopeStatus(SimAnswer(station, kEnvelopeStatusRequest), cycle));
    EXPECT_EQ(ParseEnvelopeNio(SimAnswer(station, kEnvelopeNioRequest), cycle), kSplitOk);
    ASSERT_TRUE(ParseTrendFlags(SimAnswer(station, kTrendFlagsRequest), cycle));
    ASSERT_TRUE(ParseTrendStatus(SimAnswer(station, kTrendStatusRequest), cycle));
    EXPECT_EQ(ParseTrendNio(SimAnswer(station, kTrendNioRequest), cycle), kSplitOk);
    EXPECT_EQ(cycle.bytEnvelopeStatus, 37);
    EXPECT_EQ(cycle.sngEnvelopeNio1, 1.5F);
    EXPECT_EQ(cycle.sngEnvelopeNio2, 2.25F);
    EXPECT_EQ(cycle.bytTrendFlag1, 1);
    EXPECT_EQ(cycle.bytTrendFlag2, 0);
    EXPECT_EQ(cycle.bytTrendFlag3, 1);
    EXPECT_EQ(cycle.intTrendStatus, 12);
    EXPECT_EQ(cycle.sngTrendNio1, 3.0F);
    EXPECT_EQ(cycle.sngTrendNio2, 4.0F);

    struct StatusCase {
        QString answer;
        int envelopeError;
        uint8_t envelope;
        int trendError;
        int16_t trend;
    };
    // 300 overflows the byte of the envelope status but fits the 16 bits of the trend status. The
    // percent sign in 37% is dropped, and an empty answer is stored as 0.
    const StatusCase statuses[] = {
        {QStringLiteral("37%"), 0, 37, 0, 37},
        {QString(), 0, 0, 0, 0},
        {QStringLiteral("300"), kErrOverflow, 9, 0, 300},
        {QStringLiteral("1,2"), kErrTypeMismatch, 9, kErrTypeMismatch, 9},
        {QStringLiteral("x"), kErrTypeMismatch, 9, kErrTypeMismatch, 9},
    };
    for (const StatusCase& c : statuses) {
        MeasCycleData marked;
        marked.bytEnvelopeStatus = 9;
        marked.intTrendStatus = 9;
        EXPECT_EQ(ParseEnvelopeStatus(c.answer, marked).error, c.envelopeError) << c.answer.toStdString();
        EXPECT_EQ(marked.bytEnvelopeStatus, c.envelope) << c.answer.toStdString();
        EXPECT_EQ(ParseTrendStatus(c.answer, marked).error, c.trendError) << c.answer.toStdString();
        EXPECT_EQ(marked.intTrendStatus, c.trend) << c.answer.toStdString();
    }
    struct FlagCase {
        QString answer;
        uint8_t f1, f2, f3;
    };
    // Only the field 1 sets a flag: yes and 2 both give 0. Missing fields are written as 0 too, so
    // the old 9 never survives, and a fourth field is ignored. No text in this table makes the
    // parser fail.
    const FlagCase flags[] = {
        {QStringLiteral("0,1,0"), 0, 1, 0}, {QStringLiteral("1"), 1, 0, 0},     {QString(), 0, 0, 0},
        {QStringLiteral("1,1,1,1"), 1, 1, 1}, {QStringLiteral("yes,2,1"), 0, 0, 1},
    };
    for (const FlagCase& c : flags) {
        MeasCycleData marked;
        marked.bytTrendFlag1 = marked.bytTrendFlag2 = marked.bytTrendFlag3 = 9;
        EXPECT_TRUE(ParseTrendFlags(c.answer, marked));
        EXPECT_EQ(marked.bytTrendFlag1, c.f1) << c.answer.toStdString();
        EXPECT_EQ(marked.bytTrendFlag2, c.f2) << c.answer.toStdString();
        EXPECT_EQ(marked.bytTrendFlag3, c.f3) << c.answer.toStdString();
    }
    // A not-good point of one value keeps the second.
    MeasCycleData marked;
    marked.sngEnvelopeNio2 = 9.0F;
    // kSplitFailed does not mean an untouched record here: the first value has already been
    // stored. This differs from the parsers that store nothing on a bad answer.
    EXPECT_EQ(ParseEnvelopeNio(QStringLiteral("1.5"), marked), kSplitFailed);
    EXPECT_EQ(marked.sngEnvelopeNio1, 1.5F);
    EXPECT_EQ(marked.sngEnvelopeNio2, 9.0F);
}

// The parsers used here keep the digits that ParseRoundedAnswer and ParseEnvelopeRange round away:
// from the same station settings 12.34567 and 98.123456 come back in full.
TEST(EnvelopeAnswers, TheViewersForms)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    station.setEnvelope(1, 20);
    station.setParameter(1, "HDEY", "12.34567");
    station.setParameter(1, "HXGR", "1.000,99.5,2.25,98.123456");
    // The value is put into its transfer form first, so the station holds what
    // fkt_FormatConvTransferValue makes of 0.750; ParseTransferFormValue must turn that back into
    // 0.75.
    station.setParameter(1, "VAAE", fkt_FormatConvTransferValue(QStringLiteral("0.750")).toLatin1());
    station.setParameter("DCNT", "17,2");
    station.setParameter("DSTX", "95%,80%");
    float delta = 0.0F;
    ASSERT_TRUE(ParseFilteredValue(SimAnswer(station, kEnvelopeDeltaRequest), delta));
    EXPECT_EQ(delta, 12.34567F);  // the viewer shows the value whole
    std::array<float, 4> range{};
    ASSERT_TRUE(ParseFourValues(SimAnswer(station, kEnvelopeRangeRequest), range[0], range[1], range[2], range[3]));
    EXPECT_EQ(range, (std::array<float, 4>{1.0F, 99.5F, 2.25F, 98.123456F}));
    uint8_t hkrv = 9;
    ASSERT_TRUE(ParseSwitchOrEmpty(SimAnswer(station, kEnvelopeSwitchRequest), hkrv));
    EXPECT_EQ(hkrv, 1);
    MeasCycleData cycle;
    ASSERT_TRUE(ParseClinchCountersRead(SimAnswer(station, "DCNT?"), cycle));
    ASSERT_TRUE(ParseClinchStatisticsRead(SimAnswer(station, "DSTX?"), cycle));
    EXPECT_EQ(cycle.lngDcnt1, 17);
    EXPECT_EQ(cycle.lngDcnt2, 2);
    EXPECT_EQ(cycle.intDstx1, 95);
    EXPECT_EQ(cycle.intDstx2, 80);

    struct SwitchCase {
        QString answer;
        int error;
        uint8_t value;
    };
    // Only an empty answer is 0 here; a blank one is no number.
    const SwitchCase switches[] = {
        {QString(), 0, 0}, {QStringLiteral("1"), 0, 1}, {QStringLiteral(" "), kErrTypeMismatch, 9},
        {QStringLiteral("x"), kErrTypeMismatch, 9}, {QStringLiteral("256"), kErrOverflow, 9},
    };
    for (const SwitchCase& c : switches) {
        uint8_t v = 9;
        EXPECT_EQ(ParseSwitchOrEmpty(c.answer, v).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
    struct ValueCase {
        QString answer;
        int error;
        float value;
    };
    const ValueCase values[] = {
        {QStringLiteral("1.5 mm"), 0, 1.5F}, {QString(), 0, 0.0F}, {QStringLiteral("x"), kErrTypeMismatch, 9.0F},
        {QStringLiteral("1-2"), kErrTypeMismatch, 9.0F},
    };
    for (const ValueCase& c : values) {
        float v = 9.0F;
        EXPECT_EQ(ParseFilteredValue(c.answer, v).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.value) << c.answer.toStdString();
    }
    float transfer = 9.0F;
    ASSERT_TRUE(ParseTransferFormValue(SimAnswer(station, "VAAE?"), transfer));
    EXPECT_FLOAT_EQ(transfer, 0.75F);
    struct FourCase {
        QString answer;
        int error;
        std::array<float, 4> values;
    };
    const FourCase fours[] = {
        {QStringLiteral("1,2,3,4,5"), 0, {1, 2, 3, 4}},
        {QStringLiteral("1,2"), 0, {1, 2, 9, 9}},
        {QString(), 0, {0, 9, 9, 9}},
        {QStringLiteral("1,2,x,4"), kErrTypeMismatch, {9, 9, 9, 9}},
    };
    for (const FourCase& c : fours) {
        std::array<float, 4> v{9, 9, 9, 9};
        EXPECT_EQ(ParseFourValues(c.answer, v[0], v[1], v[2], v[3]).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(v, c.values) << c.answer.toStdString();
    }
    struct CounterCase {
        QString answer;
        int error;
        int32_t first, second;
        int16_t statFirst, statSecond;
    };
    // Each row runs through both parsers, whose targets differ in width. 40000 fits the 32-bit
    // counters but not the 16-bit statistics, so the statistics keep both -1 marks, even for the
    // valid 1 in the second field; 3000000000 fits neither. Fields without figures and missing
    // fields are stored as 0.
    const CounterCase counters[] = {
        {QStringLiteral("17,2"), 0, 17, 2, 17, 2},
        {QStringLiteral("17"), 0, 17, 0, 17, 0},
        {QString(), 0, 0, 0, 0, 0},
        {QStringLiteral("x,y"), 0, 0, 0, 0, 0},
        {QStringLiteral("40000,1"), 0, 40000, 1, -1, -1},
        {QStringLiteral("3000000000,1"), kErrOverflow, -1, -1, -1, -1},
    };
    for (const CounterCase& c : counters) {
        MeasCycleData marked;
        marked.lngDcnt1 = marked.lngDcnt2 = -1;
        marked.intDstx1 = marked.intDstx2 = -1;
        EXPECT_EQ(ParseClinchCountersRead(c.answer, marked).error, c.error) << c.answer.toStdString();
        // The return value is not compared because c.error describes the counters only; for
        // 40000,1 the two parsers differ, and the statistics outcome shows in the two fields
        // below.
        ParseClinchStatisticsRead(c.answer, marked);
        EXPECT_EQ(marked.lngDcnt1, c.first) << c.answer.toStdString();
        EXPECT_EQ(marked.lngDcnt2, c.second) << c.answer.toStdString();
        EXPECT_EQ(marked.intDstx1, c.statFirst) << c.answer.toStdString();
        EXPECT_EQ(marked.intDstx2, c.statSecond) << c.answer.toStdString();
    }
    MeasCycleData flags;
    // The empty middle field keeps its place: it stores 0 in the second flag, and the last 1 still
    // lands in the third instead of moving up.
    ParseTrendFlagNumbers(QStringLiteral("1,,1"), flags);
    EXPECT_EQ(flags.bytTrendFlag1, 1);
    EXPECT_EQ(flags.bytTrendFlag2, 0);
    EXPECT_EQ(flags.bytTrendFlag3, 1);
}
