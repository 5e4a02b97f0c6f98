// The cycle readers against a simulated UDP station: which queries each firmware and setting
// leads to, and how the answers are taken apart (general data, curve, windows, envelope pass).

#include "MeasModeTestSupport.h"

#include "link/modLinkResults.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

// Each test runs against one simulated UDP station that has already finished a cycle. A test sets
// the firmware, a station parameter or a fixed answer, calls a reader, then compares the record
// fields and the exact list of queries the station got.
class MeasReaders : public MeasModeTest {
protected:
    // The base set-up comes first because the station is added to what it prepares. The finished
    // cycle gives the readers something to fetch: the general data test expects its 500 points and
    // result "IO" without setting them.
    void SetUp() override
    {
        MeasModeTest::SetUp();
        station = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
        station->finishCycle();
    }
    // The version goes to the simulated instrument and to the program's device slot alike.
    // Changing just one would let the queries the program chooses and the instrument it believes
    // it talks to drift apart.
    void Firmware(const char* version)
    {
        station->config().version = QString::fromLatin1(version);
        deviceList().slot(0).strVersion = QString::fromLatin1(version);
    }
    // Adds a rule that replaces the station's answer to a command with this text. Rules are added,
    // not exchanged, so a test that gives the same command a second answer calls faults().clear()
    // first.
    void Answer(const char* command, const QByteArray& text)
    {
        FaultRule rule(FaultKind::ReplaceAnswer, command);
        rule.answerText = text;
        station->faults().add(rule);
    }
    sim::InstrumentStation* station = nullptr;
};

}  // namespace

// The queries must match in number and order, while the fields read must come out the same
// whichever way the firmware delivers them.
TEST_F(MeasReaders, GeneralDataByFirmware)
{
    struct Case { const char* version; QStringList queries; };
    // 200401 and 200402 are neighbours and pin the change from four single queries to the combined
    // "MALL?". The extra "EIZA?" is absent at 200402 and present at 201001; where between them it
    // starts is not pinned here.
    const Case cases[] = {
        {"200401", List({"KRVA?", "MERG?", "AKRV?", "OVER?"})},
        {"200402", List({"MALL?"})},
        {"201001", List({"MALL?", "EIZA?"})},
    };
    for (const Case& c : cases) {
        Firmware(c.version);
        // Received() hands over the queries logged so far and empties the log, so this bare call
        // drops earlier traffic and the comparison below sees this case alone.
        Received(station);
        EXPECT_EQ(fkt_MeasureReadMeasData(0, 0), 1) << c.version;
        EXPECT_EQ(Received(station), c.queries) << c.version;
        EXPECT_EQ(measCycleData().intPointCount, 500) << c.version;
        EXPECT_EQ(measCycleData().strResult, QStringLiteral("IO")) << c.version;
    }
}

// Checks how the comma list of "MALL?" is split: 10 leading items, then 12 values that fill
// sngAkrv, then the overrun marks.
TEST_F(MeasReaders, GeneralDataFieldsAndBrokenAnswers)
{
    MeasCycleData& cycle = measCycleData();
    const QByteArray base = "mm,kN,1,2,0.5,0.25,300,17,3,NIO,1,2,3,4,5,6,7,8,9,10,11,12";
    // After the 22 items of the base come X mark 1, Y mark 0 and bytMeasOver 1. A mark of 0 is
    // kept as empty text, and the three trailing 9s do not disturb the read.
    Answer("MALL?", base + ",1,0,1,9,9,9");
    ASSERT_EQ(fkt_MeasureReadMeasData(0, 0), 1);
    EXPECT_EQ(cycle.sngKy, 0.25F);
    EXPECT_EQ(cycle.intPointCount, 300);
    EXPECT_EQ(cycle.strPieceCounter, QStringLiteral("17"));
    EXPECT_EQ(cycle.sngAkrv[11], 12.0F);
    EXPECT_EQ(cycle.strOverX, QStringLiteral("1"));
    EXPECT_TRUE(cycle.strOverY.isEmpty());
    EXPECT_EQ(cycle.bytMeasOver, 1);
    station->faults().clear();
    // The third mark is left out here, so bytMeasOver must fall back to 0 instead of keeping the 1
    // from the read before.
    Answer("MALL?", base + ",0,1");
    ASSERT_EQ(fkt_MeasureReadMeasData(0, 0), 1);
    EXPECT_EQ(cycle.bytMeasOver, 0);
    EXPECT_EQ(cycle.strOverY, QStringLiteral("1"));

    // An answer that cannot be converted fails the read and leaves the fields as they were.
    for (const QByteArray& broken : {QByteArray("mm,kN,1,2,0.5,0.25,70000,18,3,IO"),
                                     QByteArray("mm,kN,1,2,0.5,0.25,300,18,3,IO,1,x")}) {
        station->faults().clear();
        Answer("MALL?", broken);
        EXPECT_EQ(fkt_MeasureReadMeasData(0, 0), -1) << broken.constData();
        // Both broken answers carry piece counter 18. In the second it stands ahead of the bad
        // item "x", so the 17 still found here shows that a good field is not stored before the
        // rest has been converted.
        EXPECT_EQ(cycle.strPieceCounter, QStringLiteral("17")) << broken.constData();
    }
}

TEST_F(MeasReaders, SwitchOnCounterChangeIsReportedWhileMeasurementModeRuns)
{
    // The station arrays must be sized before an element is set. The stored counter 5 against the
    // station's 6 then makes the difference to be reported.
    RedimMeasStationState(1);
    measStationState().arrEizaCounter(0) = 5;
    appState().intMeasState = kMeasRunning;
    setMeasWindow(&window);
    station->setSwitchOnCount(6);
    ASSERT_EQ(fkt_MeasureReadMeasData(0, 0, 0), 1);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0][1].endsWith(QStringLiteral(" (5 / 6).")));
    EXPECT_TRUE(window.messages[0][1].startsWith(QStringLiteral("[10000001/270] ")));
    EXPECT_EQ(measStationState().arrEizaCounter(0), 6);
    // The first read stored the 6, so this one compares 6 with 6 and adds no message: a change is
    // reported once.
    ASSERT_EQ(fkt_MeasureReadMeasData(0, 0, 0), 1);
    EXPECT_EQ(window.messages.size(), 1);
    appState().intMeasState = kMeasNotActive;
}

TEST_F(MeasReaders, CurveFormByFirmwareAndSettings)
{
    // The curve reader relies on the point count announced by the general data. These are not read
    // here, so the count is set by hand.
    measCycleData().intPointCount = 500;
    struct Case { const char* version; uint8_t compressed; uint8_t trendOff; QStringList queries; };
    // Compressed curves use form 3 or 2 on 200503 and form 1 or the bare query on 200402, the
    // higher number going with trendOff = 1. Without compression, or on 200305 even with it, the
    // plain "KURV?" is asked.
    const Case cases[] = {
        {"200503", 1, 1, List({"KURX? 3", "KURY? 3"})},
        {"200503", 1, 0, List({"KURX? 2", "KURY? 2"})},
        {"200402", 1, 1, List({"KURX? 1", "KURY? 1"})},
        {"200402", 1, 0, List({"KURX?", "KURY?"})},
        {"200503", 0, 1, List({"KURV?"})},
        {"200305", 1, 1, List({"KURV?"})},
    };
    for (const Case& c : cases) {
        Firmware(c.version);
        Received(station);
        EXPECT_EQ(fkt_MeasureReadCurve(0, c.compressed, c.trendOff, 0), 1) << c.version;
        EXPECT_EQ(Received(station), c.queries) << c.version << " " << int(c.compressed);
        EXPECT_EQ(measCycleData().intReceivedCount, 500) << c.version;
    }
}

// Curve arrays count from 1, and the items of the plain curve alternate X and Y as hex numbers.
TEST_F(MeasReaders, PlainCurveIsScaledAndRounded)
{
    MeasCycleData& cycle = measCycleData();
    cycle.intPointCount = 2;
    cycle.sngMx = 0;
    cycle.sngKx = 0.5F;
    cycle.sngMy = 10;
    cycle.sngKy = 2;
    // Gives the raw points (2, 15) and (4, 16). The offset is taken off before the factor is
    // applied: Y1 = (15 - 10) * 2 = 10, Y2 = (16 - 10) * 2 = 12, X2 = (4 - 0) * 0.5 = 2. The FFFF
    // pair lies past the two announced points and is not counted.
    Answer("KURV?", "0002,000F,0004,0010,FFFF,FFFF");
    ASSERT_EQ(fkt_MeasureReadCurve(0, 0, 0, 0), 1);
    EXPECT_EQ(cycle.intRawX(2), 4);
    EXPECT_EQ(cycle.intRawY(1), 15);
    EXPECT_EQ(cycle.sngCurveX(2), 2.0F);
    EXPECT_EQ(cycle.sngCurveY(1), 10.0F);
    EXPECT_EQ(cycle.sngCurveY(2), 12.0F);
    EXPECT_EQ(cycle.intReceivedCount, 2);

    // Too few items, an item that is no 16-bit hex number: message 801 and the step reached.
    setMeasWindow(&window);
    appState().intMeasState = kMeasRunning;
    // Two points need four items and the first answer has three. In the second, 12345 hex is
    // 74565, above the 16-bit limit of 65535. Both give 0, which differs from the -1 for no
    // announced point below.
    for (const QByteArray& broken : {QByteArray("0002,000F,0004"), QByteArray("0002,000F,12345,0010")}) {
        station->faults().clear();
        Answer("KURV?", broken);
        EXPECT_EQ(fkt_MeasureReadCurve(0, 0, 0, 0), 0) << broken.constData();
    }
    ASSERT_FALSE(window.messages.isEmpty());
    EXPECT_TRUE(window.messages.last()[1].startsWith(QStringLiteral("[801] ")));
    appState().intMeasState = kMeasNotActive;

    // No announced point: -1 after the request, both counts 0.
    cycle.intPointCount = 0;
    station->faults().clear();
    EXPECT_EQ(fkt_MeasureReadCurve(0, 0, 0, 0), -1);
    EXPECT_EQ(cycle.intReceivedCount, 0);
}

TEST_F(MeasReaders, UnequalCompressedCountsAreReportedAndTheCurveKept)
{
    setMeasWindow(&window);
    appState().intMeasState = kMeasRunning;
    measCycleData().intPointCount = 5;
    // "1,M4*1" unpacks to one value plus four, 5 points, and "1,M3*1" to one plus three, 4 points.
    // The message names both counts, X first, and the received count stays at 5.
    Answer("KURX?", "1,M4*1");
    Answer("KURY?", "1,M3*1");
    EXPECT_EQ(fkt_MeasureReadCurve(0, 1, 1, 0), 1);
    EXPECT_EQ(measCycleData().intReceivedCount, 5);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0][1].endsWith(QStringLiteral(": 5 / 4")));
    appState().intMeasState = kMeasNotActive;
}

TEST_F(MeasReaders, RewardCurveCountFromTheClinchResult)
{
    appSettings().bytReadRbdRewardCurveMeasure = 1;
    measCycleData().intPointCount = 500;
    // A leftover count that the first case must replace, so that an unreadable number ends as 0
    // and not as the old 7.
    measCycleData().intRewardCount = 7;
    struct Case { QByteArray derg; int16_t count; bool reads; };
    // The count is the fifth item of "DERG?". Neither 0 nor 2 points lead to the reward curve
    // queries.
    const Case cases[] = {{"IO,0,0,0,x", 0, false}, {"IO,0,0,0,2", 2, false}};
    for (const Case& c : cases) {
        station->faults().clear();
        Answer("DERG?", c.derg);
        Received(station);
        EXPECT_EQ(fkt_MeasureReadCurve(0, 1, 1, 0), 1);
        EXPECT_EQ(measCycleData().intRewardCount, c.count) << c.derg.constData();
        EXPECT_EQ(Received(station).contains(QStringLiteral("RUEX?")), c.reads) << c.derg.constData();
    }
}

// The window type decides what else is asked: "AUS" nothing, "ONLINE" the limits, "BLOCK" the
// limits and the entry side.
TEST_F(MeasReaders, WindowSettingsByType)
{
    station->setParameter(1, "FTYP 1", "AUS");
    station->setParameter(1, "FTYP 2", "ONLINE");
    station->setParameter(1, "FTYP 3", "BLOCK");
    station->setParameter(1, "FGRZ 3", "1.000,2.000,3.000,4.000");
    programModel().HSTA = 1;
    programModel().TREN = 0;
    ASSERT_EQ(fkt_MeasureGetWindowSettings(0, 0, kTrue), 1);
    EXPECT_EQ(Received(station), List({"FTYP? 1", "FTYP? 2", "FGRZ? 2", "FTYP? 3", "FGRZ? 3", "FEIN? 3"}));
    // Windows counts from 0 while the queries count from 1, so w[1] is window 2 and w[2] is window
    // 3.
    const auto& w = programModel().Windows;
    // The sides of an "ONLINE" window are filled in by the reader itself; the list above holds no
    // "FEIN? 2" or "FAUS? 2".
    EXPECT_EQ(w[1].FEIN, QStringLiteral("LINKS"));
    EXPECT_EQ(w[1].FAUS, QStringLiteral("RECHTS"));
    EXPECT_EQ(w[2].FAUS, QStringLiteral("-"));
    // With trend off no "FTRE?" is sent, and the moved limits are taken from the set ones: 4.0 is
    // the fourth limit given for window 3.
    EXPECT_EQ(w[2].FTRE2, 4.0F);
    // A window through which the curve must pass asks its exit side; trend on asks the moved limits.
    station->setParameter(1, "FTYP 3", "DURCH");
    programModel().TREN = 1;
    ASSERT_EQ(fkt_MeasureGetWindowSettings(0, 0, kTrue), 1);
    EXPECT_EQ(Received(station), List({"FTYP? 1", "FTYP? 2", "FGRZ? 2", "FTRE? 2", "FTYP? 3", "FGRZ? 3",
                                       "FTRE? 3", "FEIN? 3", "FAUS? 3"}));
    EXPECT_EQ(fkt_MeasureGetWindowSettings(0, 0, 0), 0);

    // A failed limits request of window 2: one message, window 3 not read.
    setMeasWindow(&window);
    appState().intMeasState = kMeasRunning;
    RedimMeasStationState(1);
    measStationState().arrDevice(0) = 0;
    // The rule names the window number too, so "FGRZ? 3" would still be answered. That it is not
    // asked shows the reader stopping by itself.
    FaultRule fail(FaultKind::ErrorStatus, "FGRZ? 2");
    fail.status = 3;
    station->faults().add(fail);
    EXPECT_NE(fkt_MeasureGetWindowSettings(0, 0, kTrue), 1);
    EXPECT_EQ(Received(station).last(), QStringLiteral("FGRZ? 2"));
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0][1].contains(QStringLiteral(" (FGRZ? 2)")));
    appState().intMeasState = kMeasNotActive;
}

TEST_F(MeasReaders, WindowResults)
{
    MeasCycleData& cycle = measCycleData();
    // After two leading items come six per window: result, status, entry X and Y, exit X and Y.
    // Blanks are removed, so "1 2" becomes "12" and "2. 5" becomes 2.5. The two 99s follow the
    // third window and must not reach its exit point.
    Answer("FALL?", "IO,5,NIO ,1 2,1.5,2. 5,3,4,IO,0,1,1,1,1,NV,0,0,0,0,0,99,99");
    ASSERT_EQ(fkt_MeasureReadWindowResults(0), 1);
    EXPECT_EQ(cycle.strWindowResult[0], QStringLiteral("NIO"));
    EXPECT_EQ(cycle.strWindowStatus[0], QStringLiteral("12"));
    EXPECT_EQ(cycle.sngEntryY[0], 2.5F);
    EXPECT_EQ(cycle.strWindowResult[1], QStringLiteral("IO"));
    EXPECT_EQ(cycle.sngExitY[2], 0.0F);
    // Ten characters or fewer: nothing parsed, still a success.
    station->faults().clear();
    Answer("FALL?", "IO,1,IO,0,");
    ASSERT_EQ(fkt_MeasureReadWindowResults(0), 1);
    // The earlier "NIO" is gone: the results are set back to "NV" even when the answer is too
    // short to be parsed.
    EXPECT_EQ(cycle.strWindowResult[0], QStringLiteral("NV"));
    // Older firmware: status, results (fields past the third passed over), entry and exit points.
    station->faults().clear();
    Firmware("200401");
    // This older answer has no overall result in front, so its second item belongs to the second
    // window.
    Answer("FERG?", "IO,NIO,NV,IO,IO");
    Received(station);
    ASSERT_EQ(fkt_MeasureReadWindowResults(0), 1);
    EXPECT_EQ(Received(station), List({"FSTX?", "FERG?", "FEAU? 1", "FEAU? 2", "FEAU? 3"}));
    EXPECT_EQ(cycle.strWindowResult[1], QStringLiteral("NIO"));
}

// The list fixes the order of the whole pass: envelope, trend, the curves and last the clinch part
// from "FRBD?" on.
TEST_F(MeasReaders, EnvelopePassOfTheViewer)
{
    station->setEnvelope(1, 20);
    station->setParameter(1, "CLIN", "1");
    station->setParameter(1, "TREN", "1");
    Answer("TGRZ?", "1,0,0");
    ASSERT_EQ(fkt_MeasureReadHkData(0), 1);
    EXPECT_EQ(Received(station),
              List({"HKRV?", "HSTA?", "CLIN?", "HDEY?", "HXGR?", "HERG?", "HCNT?", "HSTX?", "HNIO?", "TREN?", "TDEY?",
                    "TGEW?", "TGRZ?", "TSTX?", "TNIO?", "RANZ?", "KXWE?", "KYWE?", "KYTR?", "KYMI?", "KYMA?", "FRBD?",
                    "RBFU?", "BPFU?", "DCNT?", "DSTX?", "DERG?"}));
    const EnvelopeEditState& e = envelopeEditState();
    EXPECT_EQ(e.intHkPointCount, 20);
    // The lower limit is worked out by the program from the trend curve and the lower tolerance.
    // Point 20 is the last one, so the calculation must run to the end of the arrays, which count
    // from 1.
    EXPECT_EQ(e.intHkRefMin(20), e.intHkTrendY(20) - e.intHkTolLow(20));
    EXPECT_EQ(measCycleData().bytTrendFlag1, 1);
    // Envelope state 0: straight to the clinch part; an empty FRBD ends the pass.
    station->setParameter(1, "HSTA", "0");
    station->setParameter("FRBD", "");
    ASSERT_EQ(fkt_MeasureReadHkData(0), 1);
    // State 0 drops everything between "CLIN?" and "FRBD?", and the empty "FRBD" drops the five
    // queries after it. The pass still counts as a success.
    EXPECT_EQ(Received(station), List({"HKRV?", "HSTA?", "CLIN?", "FRBD?"}));
}

TEST_F(MeasReaders, EnvelopeSettingsReaderByFirmware)
{
    RedimMeasStationState(1);
    measStationState().arrDevice(0) = 0;
    station->setEnvelope(1, 30);
    struct Case { const char* version; int16_t curves; QStringList queries; int32_t bits; const char* result; };
    // 200303 asks nothing and leaves bits and result alone. Otherwise 0x100000 marks the settings
    // as read, and 0x200000 joins it when the curves are read too, giving 0x300000.
    const Case cases[] = {
        {"200303", kTrue, {}, 0, "NV"},
        {"201203", 0, List({"HKRV?", "CLIN?", "HSTA?", "TREN?"}), 0x100000, "AUS"},
        {"200305", kTrue,
         List({"HKRV?", "CLIN?", "HSTA?", "TREN?", "RANZ?", "HDEY?", "HXGR?", "TDEY?", "TGEW?", "RXWE?", "RYWE?",
               "RYTR?", "RYMI?", "RYMA?"}),
         0x300000, "AUS"},
    };
    for (const Case& c : cases) {
        Firmware(c.version);
        Received(station);
        // Bits and result are set back for each case, so that what the last one left cannot pass
        // for the work of this one. The preset "NV" also makes an untouched result visible.
        measStationState().arrDataBits(0) = 0;
        measCycleData().strEnvelopeResult = QStringLiteral("NV");
        EXPECT_EQ(fkt_MeasReadEnvelopeSettings(0, 0, c.curves), 1) << c.version;
        EXPECT_EQ(Received(station), c.queries) << c.version;
        EXPECT_EQ(measStationState().arrDataBits(0), c.bits) << c.version;
        EXPECT_EQ(measCycleData().strEnvelopeResult, QLatin1String(c.result)) << c.version;
    }
    // Two points: "RANZ?" is the last query and the result stays.
    Firmware("201203");
    station->setParameter(1, "RANZ", "2");
    measCycleData().strEnvelopeResult = QStringLiteral("NV");
    Received(station);
    EXPECT_EQ(fkt_MeasReadEnvelopeSettings(0, 0, kTrue), 1);
    EXPECT_EQ(Received(station).last(), QStringLiteral("RANZ?"));
    EXPECT_EQ(measCycleData().strEnvelopeResult, QStringLiteral("NV"));
}

TEST_F(MeasReaders, EnvelopeResultsReader)
{
    RedimMeasStationState(1);
    measStationState().arrDevice(0) = 0;
    RedimMeasStationEnvelopeSettings(1);
    ProgramModel& m = programModel();
    m.HKRV = 1;
    m.HSTA = 1;
    // The settings are put straight into the model, because this reader chooses its queries by
    // them. Of the three windows just the "ONLINE" one has its limits fetched again when trend is
    // on.
    m.Windows[0].FTYP = QStringLiteral("AUS");
    m.Windows[1].FTYP = QStringLiteral("ONLINE");
    m.Windows[2].FTYP = QStringLiteral("NV");
    struct Case { QByteArray herg; uint8_t tren; uint8_t clin; QStringList queries; };
    // "HNIO?" follows when the envelope result is "NIO". Trend adds the limit flags, the limits of
    // window 2 and "TSTX?"; the last two rows differ in CLIN alone, which brings "TNIO?".
    const Case cases[] = {
        {"IO", 0, 0, List({"HERG?", "HSTX?"})},
        {"NIO", 0, 0, List({"HERG?", "HSTX?", "HNIO?"})},
        {"IO", 1, 0, List({"HERG?", "HSTX?", "TGRZ?", "FGRZ? 2", "TSTX?"})},
        {"IO", 1, 1, List({"HERG?", "HSTX?", "TGRZ?", "FGRZ? 2", "TSTX?", "TNIO?"})},
    };
    station->setParameter("TGRZ", "1,0,1");
    for (const Case& c : cases) {
        station->setParameter("HERG", c.herg);
        m.TREN = c.tren;
        m.CLIN = c.clin;
        Received(station);
        EXPECT_EQ(fkt_MeasReadEnvelopeResults(0, 0, kTrue), 1) << c.herg.constData();
        EXPECT_EQ(Received(station), c.queries) << c.herg.constData() << int(c.tren) << int(c.clin);
        EXPECT_EQ(measCycleData().strEnvelopeResult, QString::fromLatin1(c.herg));
    }
    // The third item of the "TGRZ" answer "1,0,1" ends up in this flag.
    EXPECT_EQ(measCycleData().bytTrendFlag3, 1);
    EXPECT_NE(measStationState().arrDataBits(0) & 0x400000, 0);
    // Envelope off: nothing is read.
    m.HSTA = 0;
    // An envelope that is switched off is no failure: the reader returns 1 without a query.
    EXPECT_EQ(fkt_MeasReadEnvelopeResults(0, 0, kTrue), 1);
    EXPECT_TRUE(Received(station).isEmpty());
}

TEST_F(MeasReaders, TrendCheckByFirmwareAndSetting)
{
    RedimMeasStationState(1);
    measStationState().arrDevice(0) = 0;
    setMeasWindow(&window);
    appState().intMeasState = kMeasRunning;
    station->setEnvelope(1, 10);
    programModel().TREN = 1;
    EnvelopeEditState& e = envelopeEditState();
    struct Case { const char* version; uint8_t readCurves; bool asks; int16_t result; int messages; };
    // 201203 asks for the curves according to bytReadTrendCurves, while 200403 asks although the
    // setting is 0. Differences make the result 0 only in the last row.
    const Case cases[] = {
        {"201203", 0, false, kTrue, 0},
        {"200403", 0, true, kTrue, 0},   // compared and corrected, never reported
        {"201203", 1, true, 0, 2},       // differences reported
    };
    for (const Case& c : cases) {
        Firmware(c.version);
        appSettings().bytReadTrendCurves = c.readCurves;
        e.intHkPointCount = 10;
        // The arrays are set up anew in each round. Values corrected in the second round would
        // otherwise match the station in the third, and there would be no difference left to
        // report.
        e.intHkRefY.redim(1, 10);
        e.lngHkYSum.redim(1, 10);
        window.messages.clear();
        Received(station);
        EXPECT_EQ(fkt_MeasCheckTrendTracking(0, 0), c.result) << c.version;
        EXPECT_EQ(Received(station).contains(QStringLiteral("KYSU?")), c.asks) << c.version;
        EXPECT_EQ(window.messages.size(), c.messages) << c.version;
        if (c.asks) {
            // Point 10 is the last, so a value other than 0 shows that the correction from the
            // station's curve reached the end of the array.
            EXPECT_NE(e.intHkRefY(10), 0) << c.version;
        }
    }
    appState().intMeasState = kMeasNotActive;
    appSettings().bytReadTrendCurves = 0;
}
