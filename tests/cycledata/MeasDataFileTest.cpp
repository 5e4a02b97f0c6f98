// The cycle protocol reader: files the protocol writer wrote (both styles, every data-collection
// choice, a time curve) read back into the same records and write again to the same text; hand-made
// old and damaged files: missing program number, announced but unreceived curves, the old [CHART]
// rows, window types that keep their values, missing trend limits, envelope switches, two- and
// four-field clinch limits, checksum verdicts and keys that are no number.

#include "CycleFixture.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "link/modCurveDisplay.h"
#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasDataFile.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace tormelle;

namespace {

// Fixture for reading protocols back. SetUp fills the records with one complete cycle, Write or
// Hand makes a file in a temporary folder, ForgetRecords clears what the reader is to fill, and
// Read leaves its details in lastInfo. Messages sent to the error reporter are collected in
// reports, so that a test can require silence.
class MeasDataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before everything else here: it also sets up the paths again, and
        // the decimal separator below is stored with them.
        test::ResetCycleRecords();
        appPaths().strDecimalSep = QStringLiteral(".");
        resetProtocolHeader();
        resetPrintoutOptions();
        ui = &installRecordingUiServices();
        // The handler captures this fixture, which is why TearDown removes it before the object
        // and its list are gone.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
        ASSERT_TRUE(dir.isValid());
        test::FillCycleStation(dir.path() + QStringLiteral("/data"), "10000001", 3, 1, "Y=F(X)");
        DeviceSlot& d = deviceList().slot(0);
        d.strRemark = QStringLiteral("Line 4");
        d.intProgramNo = 2;
        d.strProgramName = QStringLiteral("Rivet");
        d.strMeasFunction = QStringLiteral("Y=F(X)");
        measStationState().arrPartSerial(0) = QStringLiteral("41");

        MeasCycleData& c = measCycleData();
        // The result NIO decides which data-collection choice applies to this cycle, so the test
        // of the choices changes the NIO one.
        c.strResult = QStringLiteral("NIO");
        c.strPieceCounter = QStringLiteral("41");
        c.strNioCounter = QStringLiteral("3");
        c.strUnitX = QStringLiteral("mm");
        c.strUnitY = QStringLiteral("kN");
        c.strOverY = QStringLiteral("1");
        // A reading is the raw value less the offset, times the factor: raw X 70 becomes (70 - 12)
        // * 0.01 = 0.58.
        c.sngMx = 12.0F;
        c.sngMy = -3.0F;
        c.sngKx = 0.01F;
        c.sngKy = 0.5F;
        c.bytMeasOver = 1;
        const int16_t n = 500;
        test::FillRawCurve(n);
        // The scaled curve only gets its size here and no values. The reader has to work the
        // values out from the raw points, offsets and factors.
        c.sngCurveX.redim(1, n);
        c.sngCurveY.redim(1, n);

        test::FillEvaluatingProgram({"ONLINE", "LINKS", "RECHTS", 1.0F, 2.5F, 3.0F, 40.25F}, "NV");
        ProgramModel& p = programModel();
        // The trend limits differ from the Y limits 3 and 40.25 on purpose. A reader that took the
        // Y limits in their place would be noticed.
        p.Windows[0].FTRE1 = 3.5F;
        p.Windows[0].FTRE2 = 39.0F;
        p.TDEY = 0.75F;
        p.TGEW = 12;
        p.RBWE = 1.234F;
        p.VAAE = 5.5F;
        p.VAAD = 1.25F;
        p.VAAC = 2.0F;
        p.RBGR1 = 1.0F;
        p.RBGR2 = 1.1F;
        p.RBGR3 = 1.9F;
        p.RBGR4 = 2.0F;
        p.BPWE = 3.25F;
        p.BPYS = 7.5F;
        p.BPGR1 = 3.0F;
        p.BPGR4 = 4.0F;
        c.strWindowResult[0] = QStringLiteral("IO");
        c.strWindowStatus[0] = QStringLiteral("12");
        c.sngEntryX[0] = 1.125F;
        c.sngEntryY[0] = 4.5F;
        c.sngExitX[0] = 2.25F;
        c.sngExitY[0] = 30.0F;
        c.strEnvelopeResult = QStringLiteral("NIO");
        c.bytEnvelopeStatus = 17;
        c.sngEnvelopeNio1 = 12.5F;
        c.sngEnvelopeNio2 = -4.25F;
        c.intTrendStatus = 9;
        c.bytTrendFlag1 = 1;
        c.sngTrendNio1 = 3.5F;
        c.sngTrendNio2 = 6.75F;
        c.strDergAnswer = QStringLiteral("IO,1.234,NIO,0.5");
        // 70000 does not fit into 16 bits, so this counter also shows that it is written and read
        // in full width.
        c.lngDcnt1 = 70000;
        c.lngDcnt2 = 3;
        c.intDstx1 = 40;
        c.intDstx2 = 2;
        test::FillEnvelopeTables(200);
        EnvelopeEditState& e = envelopeEditState();
        e.sngHkXMin = 0.5F;
        e.sngHkXMax = 99.5F;
        e.sngHkDeltaY = 1.5F;
    }
    void TearDown() override
    {
        // Both hooks are global and refer to this test's objects, so they are taken out before the
        // fixture is destroyed.
        setErrorReporter({});
        setUiServices(nullptr);
    }

    // Writes slot 0 and station 0 as they stand in the records. The time is fixed, so that two
    // protocols of the same records can be compared byte by byte.
    QString Write(const QString& name, int16_t style)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("15.12.2026 01:02:03"), style, 0),
                  kProtocolWritten);
        return path;
    }
    /// A protocol written by hand. Like every protocol it ends with its checksum (a protocol without
    /// one was cut short), added where the text has none.
    QString Hand(const QString& name, const QString& text)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes = ToAnsi(text);
        // Looks for "[SECURITY" without the closing bracket, so a text that brings its own
        // checksum section, even a wrong one, is left as it is. A text without [BASIC] gets no
        // checksum either. The sum is taken over the bytes before the section is added.
        if (bytes.contains("[BASIC]") && !bytes.contains("[SECURITY"))
            bytes += "\r\n[SECURITY32]\r\nValue=" + QByteArray::number(ChecksumCrc16(ChecksumCoveredBytes(bytes)));
        file.write(bytes);
        file.close();
        // Several tests write the same file name again and again. Without this the engine could
        // answer from what it holds of the earlier content.
        IniEngine::instance().invalidate(path);
        return path;
    }
    // Reads into slot 0 and returns the reader's code. For a full read this is the checksum
    // verdict; for a header-and-curve read the tests expect other codes, such as 1 for an
    // announced curve that was not received and -1 for no curve at all.
    int32_t Read(const QString& path, bool headerAndCurve = false)
    {
        MeasDataFileInfo info;
        const int32_t result = fkt_FileReadMeasDataFile(0, path, headerAndCurve, true, info);
        lastInfo = info;
        return result;
    }
    /// Every record the reader fills back at its start state, as in a freshly started program.
    static void ForgetRecords()
    {
        // A value left over from writing would hide a key the reader skips. The station state and
        // the settings stay, because the next Write still needs them.
        resetMeasCycleData();
        resetProgramModel();
        resetEnvelopeEditState();
        resetProtocolHeader();
        resetPrintoutOptions();
        DeviceSlot& d = deviceList().slot(0);
        d.intProgramNo = 0;
        d.strProgramName.clear();
        d.strMeasFunction.clear();
    }

    QTemporaryDir dir;
    QStringList reports;
    RecordingUiServices* ui = nullptr;
    MeasDataFileInfo lastInfo;
};

// The smallest header that counts as a readable protocol. Offsets 0 and factors 1 make the scaled
// curve equal to the numbers in the file. The text ends with a line end while still inside
// [BASIC], so a test can append either further keys of this section or new sections.
const QString kBasic = QStringLiteral("[BASIC]\r\nTime=1.2.2010 07:08:09\r\nCaption=Press 2\r\nDevice=10000002\r\n"
                                      "ProgramNo=3\r\nProgramName=Old\r\nMfkt=Y=F(X)\r\nUnitX=mm\r\nUnitY=N\r\n"
                                      "Mx=0\r\nMy=0\r\nKx=1\r\nKy=1\r\nResult=IO\r\n");

}  // namespace

// Checks the round trip in two ways: selected values against what SetUp stored, and then the text
// of a second protocol written from the records just read. The second comparison also catches keys
// that have no check of their own.
TEST_F(MeasDataFile, ASavedCycleReadsBackIntoTheSameRecordsAndWritesTheSameTextAgain)
{
    const QString first = Write(QStringLiteral("first.qpo"), kProtocolStyleSaving);
    // A copy and not a reference, because ForgetRecords clears the record it comes from.
    const MeasCycleData before = measCycleData();
    const ProgramModel programBefore = programModel();
    ForgetRecords();

    EXPECT_EQ(Read(first), kChecksumValid);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    const MeasCycleData& c = measCycleData();
    const ProgramModel& p = programModel();
    const EnvelopeEditState& e = envelopeEditState();
    const ProtocolHeader& h = protocolHeader();
    EXPECT_EQ(h.strTime, QStringLiteral("15.12.2026 01:02:03"));
    EXPECT_EQ(h.strDeviceText, QStringLiteral("Station Press 1"));
    EXPECT_EQ(h.strSerialNo, QStringLiteral("10000001"));
    EXPECT_EQ(printoutOptions().strNote, QStringLiteral("Line 4"));
    EXPECT_EQ(deviceList().slot(0).intProgramNo, 2);
    EXPECT_EQ(deviceList().slot(0).strProgramName, QStringLiteral("Rivet"));
    EXPECT_EQ(deviceList().slot(0).strMeasFunction, QStringLiteral("Y=F(X)"));
    EXPECT_EQ(c.intPointCount, 500);
    EXPECT_EQ(c.intReceivedCount, 500);
    for (int i = 1; i <= 500; ++i) {
        ASSERT_EQ(c.intRawX(i), before.intRawX(i)) << i;
        ASSERT_EQ(c.intRawY(i), before.intRawY(i)) << i;
    }
    // Point 10 has the raw value 10 * 7 = 70, which gives 0.58 after offset and factor.
    EXPECT_FLOAT_EQ(c.sngCurveX(10), (70.0F - 12.0F) * 0.01F);
    EXPECT_EQ(c.strResult, QStringLiteral("NIO"));
    EXPECT_EQ(c.strPieceCounter, QStringLiteral("41"));
    EXPECT_EQ(c.strNioCounter, QStringLiteral("3"));
    EXPECT_EQ(c.strOverY, QStringLiteral("1"));
    EXPECT_EQ(c.strOverX, QString());
    EXPECT_EQ(c.bytMeasOver, 1);
    // Characteristic value i was filled with 1.5 * i, so index 5 holds 7.5.
    EXPECT_FLOAT_EQ(c.sngAkrv[5], 7.5F);
    EXPECT_EQ(p.Windows[0].FTYP, QStringLiteral("ONLINE"));
    EXPECT_FLOAT_EQ(p.Windows[0].FGRZ4, 40.25F);
    EXPECT_FLOAT_EQ(p.Windows[0].FTRE1, 3.5F);
    EXPECT_EQ(p.Windows[1].FTYP, QStringLiteral("AUS"));
    EXPECT_EQ(c.strWindowResult[0], QStringLiteral("IO"));
    EXPECT_EQ(c.strWindowStatus[0], QStringLiteral("12"));
    EXPECT_FLOAT_EQ(c.sngExitY[0], 30.0F);
    EXPECT_EQ(p.HKRV, 1);
    EXPECT_EQ(p.TREN, 1);
    EXPECT_FLOAT_EQ(p.TDEY, 0.75F);
    EXPECT_EQ(p.TGEW, 12);
    EXPECT_EQ(e.intHkPointCount, 200);
    // The last of the 200 table rows, 200 * 0.5, shows that the table was read to its end.
    EXPECT_FLOAT_EQ(e.sngHkRefX(200), 100.0F);
    EXPECT_FLOAT_EQ(e.sngHkRefMax(4), 4.0F);  // trend 2 + upper tolerance 2
    EXPECT_EQ(c.strEnvelopeResult, QStringLiteral("NIO"));
    EXPECT_EQ(c.bytEnvelopeStatus, 17);
    EXPECT_FLOAT_EQ(c.sngEnvelopeNio2, -4.25F);
    EXPECT_EQ(c.bytTrendFlag1, 1);
    EXPECT_FLOAT_EQ(c.sngTrendNio2, 6.75F);
    EXPECT_FLOAT_EQ(p.VAAE, 5.5F);
    EXPECT_FLOAT_EQ(p.RBGR2, 1.1F);
    EXPECT_FLOAT_EQ(p.RBGR3, 1.9F);
    EXPECT_FLOAT_EQ(p.BPYS, 7.5F);
    EXPECT_EQ(c.lngDcnt1, 70000);
    EXPECT_EQ(c.intDstx1, 40);
    EXPECT_EQ(c.strDergAnswer, QStringLiteral("IO,1.234,NIO,0.5"));
    EXPECT_EQ(lastInfo.storeCode, 0x3FF0000);
    EXPECT_EQ(lastInfo.creator, QStringLiteral("Tester"));
    (void)programBefore;

    const QString second = Write(QStringLiteral("second.qpo"), kProtocolStyleSaving);
    // Works only because Write uses a fixed time and the same style for both files.
    EXPECT_EQ(test::readFile(second), test::readFile(first));
}

// The choice acts like two bits: 1 adds the curve, and 2 adds the results of windows and envelope.
// The envelope's tables are there only when both are set, hence the separate comparison with 3
// below.
TEST_F(MeasDataFile, EveryDataChoiceOfMeasurementModeReadsBackWhatItWrote)
{
    struct Case {
        uint8_t choice;
        bool curve;
        bool windows;
        bool envelope;
    };
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, true}, {3, true, true, true}};
    // The data bits are set for the station because this test writes in the measuring-mode style,
    // and not in the saving style used elsewhere.
    measStationState().arrDataBits(0) = 0x3FF0000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.choice);
        deviceList().slot(0).bytDataCollectNIO = k.choice;
        const QString path = Write(QStringLiteral("meas%1.qpo").arg(k.choice), kProtocolStyleMeasMode);
        ForgetRecords();
        // A marker that no file contains. If the protocol has no windows, the reader must replace
        // it by NV itself; a reader that skipped the windows would leave the marker standing.
        programModel().Windows[0].FTYP = QStringLiteral("before");
        EXPECT_EQ(Read(path), kChecksumValid);
        const MeasCycleData& c = measCycleData();
        EXPECT_EQ(c.intReceivedCount, k.curve ? 500 : 0);
        EXPECT_EQ(programModel().Windows[0].FTYP, k.windows ? QStringLiteral("ONLINE") : QStringLiteral("NV"));
        EXPECT_EQ(c.strEnvelopeResult, k.envelope ? QStringLiteral("NIO") : QStringLiteral("AUS"));
        EXPECT_EQ(envelopeEditState().intHkPointCount, k.choice == 3 ? 200 : 0);
        EXPECT_EQ(deviceList().slot(0).strProgramName, QStringLiteral("Rivet"));
        // Put back what the next write takes from the records.
        SetUp();
        // SetUp has reset the station state and with it the data bits, so they are needed again
        // for the next round.
        measStationState().arrDataBits(0) = 0x3FF0000;
    }
}

TEST_F(MeasDataFile, ATimeCurveKeepsFourDecimalsInXAndFourFiguresInY)
{
    deviceList().slot(0).strMeasFunction = QStringLiteral("Y=F(T)");
    MeasCycleData& c = measCycleData();
    c.sngMx = 0.0F;
    c.sngKx = 0.001F;
    c.sngMy = 0.0F;
    c.sngKy = 0.001F;
    // Raw 12346 times 0.001 is 12.346. With four decimals that stays 12.346, with four figures it
    // becomes 12.35, so this one number tells the two ways of rounding apart.
    c.intRawX(3) = 12346;
    c.intRawY(3) = 12346;
    const QString path = Write(QStringLiteral("time.qpo"), kProtocolStyleSaving);
    ForgetRecords();
    Read(path);
    EXPECT_FLOAT_EQ(measCycleData().sngCurveX(3), DisplayRoundedReading(12.346F, true));
    EXPECT_FLOAT_EQ(measCycleData().sngCurveY(3), DisplayRoundedReading(12.346F, false));
    // Makes sure the example is a useful one: if both roundings gave the same number, the two
    // checks above could not notice swapped axes.
    EXPECT_NE(DisplayRoundedReading(12.346F, true), DisplayRoundedReading(12.346F, false));
}

TEST_F(MeasDataFile, AReadLooksTheFileUpOnceForAllItsKeys)
{
    // The viewer and the curve bundling read one file after another: the file's stamp is looked at
    // once for the header, the curve and the rest, not for every key (the checksum check of a full
    // read looks at the file on its own).
    const QString path = Write(QStringLiteral("once.qpo"), kProtocolStyleSaving);
    IniEngine& engine = IniEngine::instance();
    // The second number is the upper limit of file lookups for that kind of read: one for header
    // and curve, three for a full read with its checksum check.
    for (const auto& [headerAndCurve, most] : {std::pair{true, 1}, std::pair{false, 3}}) {
        const qint64 before = engine.lookups();
        Read(path, headerAndCurve);
        // Rules out a low lookup count that comes from not having read the curve.
        EXPECT_EQ(measCycleData().intReceivedCount, 500) << headerAndCurve;
        EXPECT_LE(engine.lookups() - before, most) << headerAndCurve;
    }
}

TEST_F(MeasDataFile, HeaderAndCurveReadLeavesWindowsAndEnvelopeOfTheFileBefore)
{
    // The first file is read in full, so the program record holds its window of type ONLINE. The
    // second file names BLOCK for the same window, and the short read has to pass over it while
    // still taking the header.
    const QString path = Write(QStringLiteral("full.qpo"), kProtocolStyleSaving);
    ForgetRecords();
    Read(path);
    const QString other = Hand(QStringLiteral("other.qpo"), kBasic + QStringLiteral("[WINDOW0]\r\nFTYP=BLOCK\r\n"));
    EXPECT_EQ(Read(other, true), -1);  // no curve rows at all
    EXPECT_EQ(programModel().Windows[0].FTYP, QStringLiteral("ONLINE"));
    EXPECT_EQ(protocolHeader().strDeviceText, QStringLiteral("Station Press 2"));
    EXPECT_EQ(measCycleData().intPointCount, 0);
    // A table without points keeps one element, so its upper bound is 1 while the point count is
    // 0.
    EXPECT_EQ(measCycleData().sngCurveX.ubound(), 1);
    EXPECT_FALSE(lastInfo.fullRead);
}

// Reads a complete protocol first, so that there are old values which the second read could
// wrongly replace.
TEST_F(MeasDataFile, AFileWithoutProgramNumberReadsOnlyTheHeaderAndGivesZero)
{
    const QString path = Write(QStringLiteral("full.qpo"), kProtocolStyleSaving);
    ForgetRecords();
    Read(path);
    // A missing key and a key without a value have to be treated alike.
    for (const QString& programNo : {QStringLiteral(""), QStringLiteral("ProgramNo=\r\n")}) {
        const QString bare = Hand(QStringLiteral("bare.qpo"), QStringLiteral("[BASIC]\r\nTime=x\r\nCaption=Press 9\r\n")
                                                                  + programNo + QStringLiteral("[CCHART]\r\nCount=7\r\n"));
        // 0 is the code for a read that stopped after the header. The [CCHART] section in this
        // file would announce 7 points if it were reached.
        EXPECT_EQ(Read(bare), 0);
        EXPECT_EQ(protocolHeader().strTime, QStringLiteral("x"));
        EXPECT_EQ(deviceList().slot(0).strProgramName, QStringLiteral("Rivet"));
        // The last raw X of the earlier curve, 500 * 7, is still there, so the curve tables were
        // neither cleared nor resized.
        EXPECT_EQ(measCycleData().intRawX(500), 3500);
        EXPECT_EQ(programModel().Windows[0].FTYP, QStringLiteral("ONLINE"));
    }
}

// Runs the forms a curve can have through the header-and-curve read. A curve announced but not
// received keeps its announced count and returns 1, one with half its data gives no points and
// returns 0, and a file without any curve section returns -1.
TEST_F(MeasDataFile, CurveFormsOfHandMadeFiles)
{
    struct Case {
        const char* name;
        QString sections;
        int16_t count;
        int16_t received;
        int32_t result;
    };
    // In the old form the rows are joined before they are split into pairs, which is why Row2
    // starts with a comma: the two rows together give 1,10,2,20,3,30, that is the three points
    // (1,10), (2,20) and (3,30).
    const Case cases[] = {
        {"announced but one received", QStringLiteral("[CCHART]\r\nCount=500\r\nRCount=1\r\n"), 500, 1, 1},
        {"Y curve missing", QStringLiteral("[CCHART]\r\nCount=600\r\nRCount=600\r\nKURX1=0,1,M598*1\r\n"), 0, 0, 0},
        {"old rows", QStringLiteral("[CHART]\r\nCount=3\r\nRow1=1,10,2,20\r\nRow2=,3,30\r\n"), 3, 3, 0},
        {"nothing", QString(), 0, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = Hand(QStringLiteral("curve.qpo"), kBasic + k.sections);
        EXPECT_EQ(Read(path, true), k.result);
        EXPECT_EQ(measCycleData().intPointCount, k.count);
        EXPECT_EQ(measCycleData().intReceivedCount, k.received);
    }
    const MeasCycleData& c = measCycleData();
    // The loop ended with the case that has no curve and used the same file name, so the old form
    // is written and read again before its points are checked.
    Hand(QStringLiteral("curve.qpo"), kBasic + cases[2].sections);
    Read(dir.path() + QStringLiteral("/curve.qpo"), true);
    EXPECT_FLOAT_EQ(c.sngCurveX(3), 3.0F);
    EXPECT_FLOAT_EQ(c.sngCurveY(3), 30.0F);
    EXPECT_FLOAT_EQ(c.sngCurveY(1), 10.0F);
}

TEST_F(MeasDataFile, WindowsOfTypeOffOrUnknownKeepTheirValuesAndMissingTrendLimitsTakeTheYLimits)
{
    // Window 2 gets a limit the file does not contain. The file offers 5 for it, but under the
    // type AUS, so 77 has to remain.
    programModel().Windows[1].FGRZ1 = 77.0F;
    const QString path = Hand(QStringLiteral("windows.qpo"),
                              kBasic
                                  + QStringLiteral("[WINDOW0]\r\nFTYP=BLOCK\r\nFGRZ1=1\r\nFGRZ2=2\r\nFGRZ3=3.5\r\n"
                                                   "FGRZ4=4.5\r\nFEIN=LINKS\r\nFAUS=OBEN\r\nFEINX=1\r\nFEINY=2\r\n"
                                                   "FAUSX=3\r\nFAUSY=4\r\nRESULT=NIO\r\n"
                                                   "[WINDOW1]\r\nFTYP=AUS\r\nFGRZ1=5\r\nRESULT=IO\r\n"));
    // A result left in the third window, for which the file has no section. It has to be cleared,
    // or the window would show the verdict of an earlier cycle.
    measCycleData().strWindowResult[2] = QStringLiteral("IO");
    Read(path);
    const ProgramModel& p = programModel();
    // The file has no trend limits for this window, so the lower one takes FGRZ3 (3.5) and the
    // upper one FGRZ4 (4.5).
    EXPECT_FLOAT_EQ(p.Windows[0].FTRE1, 3.5F);
    EXPECT_FLOAT_EQ(p.Windows[0].FTRE2, 4.5F);
    EXPECT_EQ(measCycleData().strWindowResult[0], QStringLiteral("NIO"));
    EXPECT_EQ(p.Windows[1].FTYP, QStringLiteral("AUS"));
    EXPECT_FLOAT_EQ(p.Windows[1].FGRZ1, 77.0F);
    // The section says RESULT=IO, but the result of a window that is off is cleared and not taken
    // over. Only its limits are kept.
    EXPECT_EQ(measCycleData().strWindowResult[1], QString());
    EXPECT_EQ(p.Windows[2].FTYP, QStringLiteral("NV"));
    EXPECT_EQ(measCycleData().strWindowResult[2], QString());
    EXPECT_EQ(lastInfo.verdict, kChecksumValid);
}

TEST_F(MeasDataFile, EnvelopeOnlyWithStatusAndModeOneAndClinchLimitsOfTwoOrFourFields)
{
    // Status is 1 but Mode is 0, so one of the two switches alone is not enough: the 40 points and
    // the result IO in the section are passed over and the envelope counts as off. In the same
    // way, trend mode 2 does not switch the trend on here.
    const QString off = Hand(QStringLiteral("env.qpo"),
                             kBasic + QStringLiteral("[ENVELOPE]\r\nMode=0\r\nStatus=1\r\nRanz=40\r\nResult=IO\r\n"
                                                     "[TREND]\r\nMode=2\r\n"));
    Read(off);
    EXPECT_EQ(envelopeEditState().intHkPointCount, 0);
    EXPECT_EQ(measCycleData().strEnvelopeResult, QStringLiteral("AUS"));
    EXPECT_EQ(programModel().TREN, 0);

    struct Case {
        QString limits;
        float min, max, warnMin, warnMax;
    };
    // Four fields are minimum, lower warning limit, upper warning limit, maximum. With two fields
    // the warning limits fall onto the outer ones, so "2,8" gives 2, 2, 8, 8 in RBGR1 to RBGR4.
    // The third row holds the same numbers as the second with exponents: 0.3e1 is 3 and 70E-1 is
    // 7.
    const Case cases[] = {{QStringLiteral("2,8"), 2, 8, 2, 8},
                          {QStringLiteral("2,3,7,8"), 2, 8, 3, 7},
                          {QStringLiteral("2e0,0.3e1,70E-1,8E+00"), 2, 8, 3, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.limits.toStdString());
        const QString path = Hand(QStringLiteral("rbd.qpo"),
                                  kBasic + QStringLiteral("[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nRbfu=1\r\nRbgr=")
                                      + k.limits + QStringLiteral("\r\n"));
        Read(path);
        const ProgramModel& p = programModel();
        EXPECT_FLOAT_EQ(p.RBGR1, k.min);
        EXPECT_FLOAT_EQ(p.RBGR4, k.max);
        EXPECT_FLOAT_EQ(p.RBGR2, k.warnMin);
        EXPECT_FLOAT_EQ(p.RBGR3, k.warnMax);
        // The file holds no answer text, so the reader fills in one that states both evaluations
        // as off.
        EXPECT_EQ(measCycleData().strDergAnswer, QStringLiteral("AUS,0,AUS,0,0"));
    }
}

TEST_F(MeasDataFile, ChecksumVerdictsOfChangedAndOlderFiles)
{
    const QString path = Write(QStringLiteral("sum.qpo"), kProtocolStyleSaving);
    EXPECT_EQ(Read(path), kChecksumValid);
    QByteArray bytes = test::readFile(path);
    // One digit inside the covered part changes while the stored checksum stays. Hand adds no new
    // checksum, because the text already has its section.
    bytes.replace("Index=41", "Index=42");
    Hand(QStringLiteral("sum.qpo"), FromAnsi(bytes));
    EXPECT_EQ(Read(path), kChecksumChanged);
    // A checksum that does not fit is a verdict and not damage: the changed value is still read.
    EXPECT_EQ(measCycleData().strPieceCounter, QStringLiteral("42"));
    // Puts a letter in front of the stored value. This gives a verdict of its own, different from
    // a number that does not match.
    bytes.replace("[SECURITY32]\r\nValue=", "[SECURITY32]\r\nValue=x");
    Hand(QStringLiteral("sum.qpo"), FromAnsi(bytes));
    EXPECT_EQ(Read(path), kChecksumNotNumber);
}

TEST_F(MeasDataFile, AKeyThatIsNoNumberEndsTheReadAsDamageNamingTheFileTheKeyAndTheValue)
{
    // Each row holds one bad value and the part of the message that has to name it, so that a user
    // can find the place in the file.
    const struct {
        const char* what;
        const char* sections;
        const char* shown;
    } cases[] = {
        {"count no number", "[CCHART]\r\nCount=many\r\n", "[CCHART] Count"},
        {"factor no number", "[BASIC]\r\nKx=abc\r\n", "[BASIC] Kx"},
        {"factor empty", "[BASIC]\r\nKx=\r\n", "[BASIC] Kx"},
        {"factor not a number", "[BASIC]\r\nKy=nan\r\n", "[BASIC] Ky"},
        {"byte no number", "[CURVE]\r\nMEASOVER=x\r\n", "[CURVE] MEASOVER"},
        {"curve value no number", "[CURVE]\r\nAKRV3=1.5.7\r\n", "[CURVE] AKRV3"},
        {"window limit no number", "[WINDOW0]\r\nFTYP=BLOCK\r\nFGRZ1=1\r\nFGRZ2=2\r\nFGRZ3=abc\r\nFGRZ4=4\r\n",
         "[WINDOW0] FGRZ3 holds \"abc\""},
        {"window limit empty", "[WINDOW0]\r\nFTYP=BLOCK\r\nFGRZ1=1\r\nFGRZ2=2\r\nFGRZ3=3\r\nFGRZ4=\r\nFTRE2=4\r\n",
         "[WINDOW0] FGRZ4 holds \"\""},
        {"clinch limit with letters", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nRbfu=1\r\nRbgr=1,x5\r\n",
         "[RBD] Rbgr holds \"1,x5\""},
        {"clinch limit no number", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nBpfu=1\r\nBpgr=2,abc,3,4\r\n",
         "[RBD] Bpgr holds \"2,abc,3,4\""},
        {"instrument-form value no number", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nRbfu=1\r\nVaae=abc\r\n",
         "[RBD] Vaae holds \"abc\""},
        {"instrument-form value empty", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nBpfu=1\r\nVaab=\r\n",
         "[RBD] Vaab holds \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text = kBasic + QString::fromLatin1(c.sections);
        // A bad [BASIC] key is placed directly below the section line, ahead of the header's own
        // Kx or Ky. mid(9) drops the row's own "[BASIC]" and line end, 7 + 2 characters, so the
        // section does not appear twice.
        if (QByteArray(c.sections).startsWith("[BASIC]"))
            text = kBasic.left(kBasic.indexOf(QStringLiteral("\r\n")) + 2) + QString::fromLatin1(c.sections).mid(9)
                   + kBasic.mid(kBasic.indexOf(QStringLiteral("\r\n")) + 2);
        const QString path = Hand(QStringLiteral("bad.qpo"), text);
        // The outcome must not depend on the report switch: in both settings the damage text is
        // filled and nothing goes to the error reporter.
        for (const bool reportErrors : {false, true}) {
            reports.clear();
            MeasDataFileInfo info;
            fkt_FileReadMeasDataFile(0, path, false, reportErrors, info);
            EXPECT_FALSE(info.fullRead);
            // Damage is the caller's to say: the reader reports nothing, in any language.
            EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(info.damage.contains(QDir::toNativeSeparators(path))) << info.damage.toStdString();
            EXPECT_TRUE(info.damage.contains(QLatin1String(c.shown))) << info.damage.toStdString();
        }
        // The program number is taken from the header before the bad value ends the read, so slot
        // 0 shows 3 although fullRead is false.
        EXPECT_EQ(deviceList().slot(0).intProgramNo, 3);
    }
    // NUL characters anywhere end the read before anything is taken.
    QByteArray nul = ToAnsi(kBasic);
    // The NUL goes in front of the last line end, far behind the section line and the program
    // number. The whole file therefore has to be looked at before any key is used.
    nul.insert(nul.size() - 2, '\0');
    const QString path = Hand(QStringLiteral("nul.qpo"), QString());
    {
        // Written directly and not through Hand, which would add a checksum. The inner block ends
        // the life of the file object, and so closes the file before it is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(nul);
    }
    MeasDataFileInfo info;
    fkt_FileReadMeasDataFile(0, path, false, true, info);
    EXPECT_TRUE(info.damage.contains(QStringLiteral("NUL"))) << info.damage.toStdString();
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(MeasDataFile, AFractionInAWholeNumberKeyIsDamageWhileDecimalKeysKeepTheirFractions)
{
    // Each case puts one value into a file that reads whole otherwise.
    const struct {
        const char* what;
        const char* sections;
        const char* shown;  ///< the key and value as the message names them
    } cases[] = {
        {"program number", "ProgramNo=1.5", "[BASIC] ProgramNo holds \"1.5\""},
        {"program number no number", "ProgramNo=x", "[BASIC] ProgramNo holds \"x\""},
        {"point count", "[CCHART]\r\nCount=1.5\r\nRCount=1\r\n", "[CCHART] Count holds \"1.5\""},
        {"received count", "[CCHART]\r\nCount=10\r\nRCount=2.5\r\n", "[CCHART] RCount holds \"2.5\""},
        {"old form count", "[CHART]\r\nCount=0.5\r\nRow1=1,10,2,20\r\n", "[CHART] Count holds \"0.5\""},
        // Named as the file holds the value, not cut to the two characters its field reads.
        {"overload byte", "[CURVE]\r\nMEASOVER=1.5\r\n", "[CURVE] MEASOVER holds \"1.5\""},
        {"byte with an exponent", "[CURVE]\r\nMEASOVER=1e0\r\n", "[CURVE] MEASOVER holds \"1e0\""},
        {"program number beyond 64 bits", "ProgramNo=99999999999999999999",
         "[BASIC] ProgramNo holds \"99999999999999999999\""},
        {"program number beyond its field", "ProgramNo=1234567", "[BASIC] ProgramNo holds \"1234567\""},
        {"error bits beyond 64 bits", "[BASIC]\r\nErrorCode=123456789012345678901234\r\n",
         "[BASIC] ErrorCode holds \"123456789012345678901234\""},
        {"envelope mode", "[ENVELOPE]\r\nMode=0.5\r\n", "[ENVELOPE] Mode holds \"0.5\""},
        {"envelope points", "[ENVELOPE]\r\nMode=1\r\nStatus=1\r\nRanz=2.5\r\n", "[ENVELOPE] Ranz holds \"2.5\""},
        {"trend weight", "[ENVELOPE]\r\nMode=1\r\nStatus=1\r\nRanz=3\r\nXmin=0\r\nXmax=1\r\nDeltaY=0\r\n[TREND]\r\nWeight=18.5\r\n",
         "[TREND] Weight holds \"18.5\""},
        {"clinch switch", "[RBD]\r\nFrbd=0.5\r\n", "[RBD] Frbd holds \"0.5\""},
        {"error bits", "[BASIC]\r\nErrorCode=1.5\r\n", "[BASIC] ErrorCode holds \"1.5\""},
        {"store code", "[BASIC]\r\nStoreCode=2.25\r\n", "[BASIC] StoreCode holds \"2.25\""},
        // The clinch counters and statistics hold two whole numbers; each field is checked.
        {"clinch counter first field", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDcnt=1.5,2\r\n",
         "[RBD] Dcnt holds \"1.5,2\""},
        {"clinch counter second field", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDcnt=70000,2.5\r\n",
         "[RBD] Dcnt holds \"70000,2.5\""},
        {"clinch counter text", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDcnt=abc,3\r\n",
         "[RBD] Dcnt holds \"abc,3\""},
        {"clinch counter one field", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDcnt=7\r\n",
         "[RBD] Dcnt holds \"7\""},
        {"clinch statistic first field", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDstx=40.5,2\r\n",
         "[RBD] Dstx holds \"40.5,2\""},
        {"clinch statistic second field", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDstx=40,x\r\n",
         "[RBD] Dstx holds \"40,x\""},
        {"clinch statistic beyond its range", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nDstx=40,40000\r\n",
         "[RBD] Dstx holds \"40,40000\""},
        {"return curve count", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nRueCount=2.5\r\n",
         "[RBD] RueCount holds \"2.5\""},
        {"return curve count text", "[ENVELOPE]\r\nClinch=1\r\n[RBD]\r\nFrbd=1\r\nRueCount=abc\r\n",
         "[RBD] RueCount holds \"abc\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text = kBasic + QString::fromLatin1(c.sections);
        // ErrorCode and StoreCode are not in the basic header, so these lines can simply be added
        // at its end, where the text is still inside [BASIC].
        if (QByteArray(c.sections).startsWith("[BASIC]"))
            text = kBasic + QString::fromLatin1(c.sections).mid(9);
        // The header already has a ProgramNo, so the line is replaced. An added second one would
        // leave it open which of the two is read.
        if (QByteArray(c.sections).startsWith("ProgramNo"))
            text = QString(kBasic).replace(QStringLiteral("ProgramNo=3"), QString::fromLatin1(c.sections));
        const QString path = Hand(QStringLiteral("fraction.qpo"), text);
        reports.clear();
        MeasDataFileInfo info;
        // Damage must not return 0, because that is the code for a file without a program number.
        EXPECT_NE(fkt_FileReadMeasDataFile(0, path, false, true, info), 0);
        EXPECT_FALSE(info.fullRead);
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(info.damage.contains(QDir::toNativeSeparators(path))) << info.damage.toStdString();
        EXPECT_TRUE(info.damage.contains(QLatin1String(c.shown))) << info.damage.toStdString();
        // The same wording covers more than fractions: an exponent (1e0), a missing second field
        // (Dcnt=7) and a number too large for its field (40000 in Dstx) are refused in the same
        // way.
        EXPECT_TRUE(info.damage.contains(QStringLiteral("no whole number"))) << info.damage.toStdString();
    }
    // Keys that hold decimals take them as they are.
    const QString path = Hand(QStringLiteral("decimals.qpo"),
                              kBasic + QStringLiteral("[CURVE]\r\nAKRV3=1.5\r\nAKRV4=-25.5\r\n"));
    MeasDataFileInfo info;
    fkt_FileReadMeasDataFile(0, path, false, true, info);
    // The counter-check: fractions, also negative ones, are ordinary values for the characteristic
    // values, so the strict rule must not spread to them.
    EXPECT_TRUE(info.damage.isEmpty()) << info.damage.toStdString();
    EXPECT_TRUE(info.fullRead);
    EXPECT_FLOAT_EQ(measCycleData().sngAkrv[3], 1.5F);
    EXPECT_FLOAT_EQ(measCycleData().sngAkrv[4], -25.5F);
}

TEST_F(MeasDataFile, ADecimalKeyWithAnExponentReadsTheNumberItHolds)
{
    // Other programs and the program itself (for very small or large factors) write exponents.
    const struct {
        const char* key;
        const char* value;
        // The value expected to within a thousandth of its size. 12345.678e-2 is 123.45678;
        // rounded to four figures it is 123.5, which is 0.043 off where 0.123 is allowed.
        double number;
    } cases[] = {
        {"AKRV4", "-2.5e1", -25},
        {"AKRV4", "-2.5E1", -25},
        {"AKRV4", "2.5e+1", 25},
        {"AKRV4", "12345.678e-2", 123.45678},
        {"AKRV4", "1.5E-07", 1.5e-7},
        {"AKRV4", "1.5e-7", 1.5e-7},
        {"AKRV4", "1.5E+09", 1.5e9},
        {"AKRV4", " 4E0 ", 4},
        {"Kx", "1e-2", 0.01},
        {"Kx", "2.5E-07", 2.5e-7},
        {"My", "-3.5e3", -3500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const QString key = QLatin1String(c.key);
        // Kx and My are in the basic header already. AKRV4 is not, so a line for it is added that
        // the replacement below can find.
        QString text = kBasic + QStringLiteral("[CURVE]\r\nAKRV4=0\r\n");
        const QString line = key + QLatin1Char('=');
        // Searching with the line end in front makes sure the key stands at the start of a line.
        // The + 1 steps over that line end, and the replacement runs up to the next carriage
        // return, so "Kx=1" becomes "Kx=1e-2" and the lines around it stay whole.
        const qsizetype at = text.indexOf(QStringLiteral("\n") + line) + 1;
        text.replace(at, text.indexOf(QLatin1Char('\r'), at) - at, line + QLatin1String(c.value));
        const QString path = Hand(QStringLiteral("exponent.qpo"), text);
        reports.clear();
        MeasDataFileInfo info;
        fkt_FileReadMeasDataFile(0, path, false, true, info);
        EXPECT_TRUE(info.damage.isEmpty()) << info.damage.toStdString();
        EXPECT_TRUE(info.fullRead);
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        const MeasCycleData& m = measCycleData();
        // Picks the field that belongs to the key of this row. Any key other than Kx and My is
        // taken as AKRV4.
        const float read = key == QLatin1String("Kx") ? m.sngKx : key == QLatin1String("My") ? m.sngMy : m.sngAkrv[4];
        // Four figures at least: the curve values are rounded so, the factors not at all.
        EXPECT_NEAR(static_cast<double>(read), c.number, std::fabs(c.number) * 1e-3);
    }
}

// A count of 3 needs six numbers. The first row has four of them and the second five, so its last
// point has an X but no Y. The third announces 400 points and brings three. A part of a curve must
// not be passed off as the whole one.
TEST_F(MeasDataFile, OldFormRowsOfFewerPairsThanTheCountAreDamageNamingTheFile)
{
    const struct {
        const char* what;
        const char* sections;
    } cases[] = {
        {"a pair missing", "[CHART]\r\nCount=3\r\nRow1=1,10,2,20\r\n"},
        {"a pair cut after its x", "[CHART]\r\nCount=3\r\nRow1=1,10,2,20,3\r\n"},
        {"rows of the first pairs only", "[CHART]\r\nCount=400\r\nRow1=1,10,2,20\r\nRow2=,3,30\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Hand(QStringLiteral("rows.qpo"), kBasic + QString::fromLatin1(c.sections));
        reports.clear();
        MeasDataFileInfo info;
        fkt_FileReadMeasDataFile(0, path, false, true, info);
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(info.fullRead);
        EXPECT_TRUE(info.damage.contains(QDir::toNativeSeparators(path))) << info.damage.toStdString();
        // Both counts go back to 0, so the points that could be read are not shown as a curve.
        EXPECT_EQ(measCycleData().intPointCount, 0);
        EXPECT_EQ(measCycleData().intReceivedCount, 0);
    }
}

// A count may lie between 0 and 4000. The rows step just outside this range or below zero, for the
// announced and the received count and for the old form, because the count decides how far the
// tables are filled.
TEST_F(MeasDataFile, APointCountOutsideTheCurveTableIsDamageReportedWithTheFileName)
{
    const struct {
        const char* what;
        const char* sections;
        // The count as the message has to show it. For the rows with a bad received count this is
        // that number and not the valid Count=10.
        const char* count;
    } cases[] = {
        {"negative count", "[CCHART]\r\nCount=-5\r\n", "-5"},
        {"count beyond the table", "[CCHART]\r\nCount=4001\r\nRCount=1\r\n", "4001"},
        {"received count beyond the table", "[CCHART]\r\nCount=10\r\nRCount=4001\r\nKURX1=0,1,M3999*1\r\n", "4001"},
        {"negative received count", "[CCHART]\r\nCount=10\r\nRCount=-3\r\n", "-3"},
        {"old form, negative count", "[CHART]\r\nCount=-5\r\nRow1=1,10,2,20\r\n", "-5"},
        {"old form, count beyond the table", "[CHART]\r\nCount=4001\r\nRow1=1,10,2,20\r\n", "4001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Hand(QStringLiteral("count.qpo"), kBasic + QString::fromLatin1(c.sections));
        reports.clear();
        MeasDataFileInfo info;
        // Chosen in the open dialog: the read ends without a report, as for other damage.
        EXPECT_NE(fkt_FileReadMeasDataFile(0, path, false, false, info), 0);
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_FALSE(info.fullRead);
        EXPECT_EQ(measCycleData().intPointCount, 0);
        EXPECT_EQ(measCycleData().intReceivedCount, 0);
        // A path given by the caller: the damage names the file and the count, for the caller to say.
        EXPECT_NE(fkt_FileReadMeasDataFile(0, path, false, true, info), 0);
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_TRUE(info.damage.contains(QDir::toNativeSeparators(path))) << info.damage.toStdString();
        EXPECT_TRUE(info.damage.contains(QStringLiteral("point count ") + QLatin1String(c.count))) << info.damage.toStdString();
        EXPECT_EQ(measCycleData().intPointCount, 0);
        EXPECT_EQ(measCycleData().intReceivedCount, 0);
    }
    // The table's ends are counts like any other.
    for (const char* count : {"0", "4000"}) {
        SCOPED_TRACE(count);
        reports.clear();
        const QString path = Hand(QStringLiteral("count.qpo"), kBasic + QStringLiteral("[CCHART]\r\nCount=%1\r\nRCount=1\r\n").arg(QLatin1String(count)));
        // With RCount=1 no curve data is needed, so both ends can be tested with the count alone.
        EXPECT_NE(Read(path), 0);
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_EQ(measCycleData().intPointCount, QByteArray(count).toInt());
    }
}

TEST_F(MeasDataFile, TheViewerDerivesAStoreCodeFromTheEnvelopeSwitches)
{
    ProgramModel& p = programModel();
    // The fixture has HKRV and TREN switched on, so this also shows that HSTA = 0 alone is enough
    // to leave the envelope's part out of the code.
    p.HSTA = 0;
    EXPECT_EQ(MeasDataDerivedStoreCode(), 0xF0000);
    p.HSTA = 1;
    p.HKRV = 1;
    // Without the trend the envelope adds 0x700000 to the basic 0xF0000. Switching the trend on
    // below adds 0x800000 more, and the value 2 counts as on just as 1 would.
    p.TREN = 0;
    EXPECT_EQ(MeasDataDerivedStoreCode(), 0x7F0000);
    p.TREN = 2;
    EXPECT_EQ(MeasDataDerivedStoreCode(), 0xFF0000);
}

// A protocol cut short (it lacks its checksum section, with which every protocol ends) is damage named
// with the file: nothing of it is taken. It read as a protocol of 0 points without a word.
TEST_F(MeasDataFile, AProtocolCutShortIsDamageNamingTheFile)
{
    // The expected message is built with TextWith in the language set here, so the language has to
    // be fixed before the read.
    intTextOffset() = kTextOffsetEnglish;
    const QString whole = Write(QStringLiteral("whole.qpo"), kProtocolStyleSaving);
    const QByteArray bytes = test::readFile(whole);
    // Several cutting points, so that the finding does not depend on which section happens to be
    // the last one left.
    for (const double fraction : {0.33, 0.5, 0.9}) {
        SCOPED_TRACE(fraction);
        const QString path = dir.path() + QStringLiteral("/cut.qpo");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(test::CutFileBytes(bytes, fraction));
        file.close();
        // The same name is written again for each fraction, so the engine has to forget the
        // previous content.
        IniEngine::instance().invalidate(path);
        // The short read has to notice the cut as well, although it does not look at the windows
        // and the envelope.
        for (const bool headerAndCurve : {false, true}) {
            reports.clear();
            Read(path, headerAndCurve);
            EXPECT_FALSE(lastInfo.fullRead);
            EXPECT_EQ(lastInfo.damage, TextWith(9888, QDir::toNativeSeparators(path))) << lastInfo.damage.toStdString();
            EXPECT_TRUE(reports.isEmpty());
        }
    }
}

// A folder, a pipe, a device or a link loop at the protocol's name: nothing waits on it, and it is
// damage named with the file and what stands there.
TEST_F(MeasDataFile, WhatIsNoRegularFileIsDamageNamingWhatItIs)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/thing.qpo");
        // Puts the thing of this case at the path and has to stay alive until the read and its
        // checks are done.
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        IniEngine::instance().invalidate(path);
        reports.clear();
        Read(path);
        // Opening a pipe that nobody writes to can block for good, so the reader has to find out
        // what stands at the path before it opens it.
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_FALSE(lastInfo.fullRead);
        EXPECT_FALSE(lastInfo.damage.isEmpty());
        // The second part of the message comes from the kind of problem, so a folder and a pipe
        // are described differently.
        EXPECT_EQ(lastInfo.damage, TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)))
            << lastInfo.damage.toStdString();
        EXPECT_TRUE(reports.isEmpty());
    }
}

// Text after the checksum is not covered by it: a protocol with a section moved behind its checksum
// and changed there reads with a checksum that does not fit (it read as intact, "Signature: OK").
TEST_F(MeasDataFile, ASectionBehindTheChecksumMakesTheChecksumFail)
{
    const QString path = Write(QStringLiteral("moved.qpo"), kProtocolStyleSaving);
    // The untouched file has to be valid first; otherwise the changed verdict at the end would
    // prove nothing.
    ASSERT_EQ(Read(path), kChecksumValid);
    const QByteArray before = test::readFile(path);
    ASSERT_TRUE(before.contains("\r\n[WINDOW0]\r\n"));
    QByteArray bytes = test::WithSectionBehindChecksum(before, "WINDOW0");
    // Checks the rearranged text itself: the window's section must really stand behind the
    // checksum, or the change would lie in the covered part and the test would show something
    // else.
    ASSERT_TRUE(bytes.indexOf("[WINDOW0]") > bytes.indexOf("[SECURITY32]"));
    // The window's result changed where the checksum does not reach.
    const qsizetype window = bytes.indexOf("[WINDOW0]");
    // Searches from the window's section onwards, because other sections may have a key that ends
    // in the same letters.
    const qsizetype result = bytes.indexOf("RESULT=", window);
    ASSERT_GT(result, window);
    // "RESULT=" has 7 characters, so the letter lands in front of the value and turns IO into NIO.
    bytes.insert(result + 7, 'N');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    IniEngine::instance().invalidate(path);
    EXPECT_EQ(Read(path), kChecksumChanged);
    EXPECT_EQ(lastInfo.verdict, kChecksumChanged);
}

// The writer ends the checksum's line without a line end, so that text added to a protocol joins the
// checksum's value: such a protocol is read whole and named as changed, as any other change is (it was
// taken for no protocol at all).
TEST_F(MeasDataFile, TextJoinedToTheChecksumsLineIsAChange)
{
    // Three of the additions continue the checksum's line. The last one starts with a line end and
    // so begins a line of its own, and it has to count as a change too.
    for (const QByteArray& added : {QByteArray("x"), QByteArray(" appended"), QByteArray("[MORE]\r\nx=1\r\n"),
                                   QByteArray("\r\n[MORE]\r\nx=1\r\n")}) {
        SCOPED_TRACE(added.constData());
        const QString path = Write(QStringLiteral("joined.qpo"), kProtocolStyleSaving);
        ASSERT_EQ(Read(path), kChecksumValid);
        // The case rests on this: if the protocol ended with a line end, the added text would not
        // join the checksum's value.
        ASSERT_FALSE(test::readFile(path).endsWith("\r\n")) << "the writer's form";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(added);
        file.close();
        IniEngine::instance().invalidate(path);
        EXPECT_EQ(Read(path), kChecksumChanged);
        EXPECT_EQ(lastInfo.verdict, kChecksumChanged);
        // Unlike a protocol that was cut short, this one has all its content. It is read to the
        // end, leaves the damage text empty, and still gives the piece counter 41.
        EXPECT_TRUE(lastInfo.fullRead);
        EXPECT_TRUE(lastInfo.damage.isEmpty());
        EXPECT_EQ(measCycleData().strPieceCounter, QStringLiteral("41"));
    }
}
