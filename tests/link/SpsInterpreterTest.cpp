// The PLC line without network: the PLC on a mocked COM port, one scripted station on the mocked
// instrument bus, measurement mode through the recording control.
#include "LinkTestSupport.h"

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "link/MeasModeControl.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QObject>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Fixture that drives the interpreter end to end: a test feeds bytes into the mocked COM port,
// polls until idle, and compares what was written back. Slot 0 answers to bus address 5 and slot 1
// to 7, while 9 serves throughout as the unknown address.
class Sps : public LinkTest {
protected:
    // The link state, device group, settings and station list are reached through global
    // accessors, so they are put into a known state before the port opens. If the ASSERT fails,
    // gtest skips the test body, so no test runs with meas still null.
    void SetUp() override
    {
        LinkTest::SetUp();
        resetSpsLinkState();
        resetDeviceGroup();
        OpenBus(5);
        station.attach(Instrument());
        DeviceList& devices = deviceList();
        devices.bytCount = 2;
        devices.slot(1).intAddress = 7;
        // A non-zero port number is needed for the whole fixture: with 0, replies aren't even
        // queued, as NoPortNoQueue shows.
        appSettings().intSpsPort = 2;
        ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
        meas = &installRecordingMeasModeControl();
    }
    void TearDown() override
    {
        // The recording control is unhooked and the link state reset before the base class takes
        // down the parts below them.
        setMeasModeControl(nullptr);
        resetSpsLinkState();
        LinkTest::TearDown();
    }
    // The cast is unchecked, so it holds only while objPlcPort is a MockSerialPort. It also needs
    // the port opened in SetUp, because the pointer is dereferenced without a null test.
    MockSerialPort& Plc() { return *static_cast<MockSerialPort*>(commContext().objPlcPort.get()); }

    /// Pumps until nothing is left to do; the lines sent meanwhile, without their line end.
    QStringList Pump()
    {
        // One poll handles at most one command and one line, so several are needed. The limit of
        // 100 turns a poll that keeps reporting work into a failed comparison instead of a hang.
        for (int i = 0; i < 100 && sub_SerialSpsPoll(); ++i) {
        }
        const QByteArray written = Plc().writtenData();
        Plc().clearWritten();
        // Splitting ":1\r\n:1 12\r\n" gives ":1", ":1 12" and an empty tail, which is removed.
        // With nothing written, the split gives one empty text, so the same step turns silence
        // into an empty list.
        QStringList lines = FromAnsi(written).split(appSettings().strSpsEndChars);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    /// Sends one command line (CR LF appended) and gives the replies.
    QStringList Send(const QString& line)
    {
        // CR LF is sent whatever end is configured. Tests that need another end, or several
        // commands at once, feed the port directly.
        Plc().feedReceived(ToAnsi(line) + "\r\n");
        return Pump();
    }
    // Reading also clears the record, so each call shows just the requests since the previous one,
    // and an empty list means that no traffic happened in between.
    QStringList Requests()
    {
        QStringList out;
        for (const QByteArray& r : station.requests)
            out << QString::fromLatin1(r);
        station.requests.clear();
        return out;
    }

    // Plays the instrument at address 5. Tests script it through answerBlocks, refuseRequests and
    // silent.
    ScriptedStation station{5};
    RecordingMeasModeControl* meas = nullptr;
};

// One command with the complete list of lines it must cause. An empty list demands silence, which
// is different from a reply without text.
struct Exchange {
    const char* command;
    QStringList replies;
};

// gtest finds this by argument lookup when it prints a parameter. A failing sequence is then shown
// as its commands.
void PrintTo(const Exchange& e, std::ostream* os)
{
    *os << e.command;
}

/// A sequence of command lines and their replies, run in order on the same state.
class SpsColonSequence : public Sps, public ::testing::WithParamInterface<std::vector<Exchange>> {};

TEST_P(SpsColonSequence, EveryCommandGetsItsReply)
{
    // EXPECT lets the sequence go on after a mismatch. As later commands read what earlier ones
    // stored, the first failure is the one to look at.
    for (const Exchange& e : GetParam())
        EXPECT_EQ(Send(QString::fromLatin1(e.command)), e.replies) << e.command;
}

// Argument text starts one character after the word, whatever that character is: "SNA12" stores 2,
// and "SUPER" is SU with the name "ER". A refused value leaves the old one in place, as GP1 5
// shows after "AB+C". Group texts must not be empty ("SRA " gives ":0"), but a station text may
// be: "SP1 5" clears it, and GP1 5 then answers ":1 " with its blank. A station number may carry
// other characters around it, so "#77x" is read as 77.
INSTANTIATE_TEST_SUITE_P(
    Words, SpsColonSequence,
    ::testing::Values(
        std::vector<Exchange>{{"sna 12", {":1"}}, {"GNA", {":1 12"}}, {"SNA12", {":1"}}, {"gna", {":1 2"}},
                              {"SNA x", {":0"}}, {"SNA 99999999999", {":0"}}, {"SNA 1000", {":1"}},
                              {"GNA", {":1 1000"}}},
        std::vector<Exchange>{{"SRA a + b", {":1"}}, {"GRA", {":1 a + b"}}, {"SRA ", {":0"}}, {"SRA", {":0"}}},
        std::vector<Exchange>{{"SP1A AB_C-1", {":1"}}, {"SP1A AB+C", {":0"}}, {"GP1A", {":1 AB_C-1"}},
                              {"SP2A X 2", {":1"}}, {"GP2A", {":1 X 2"}}, {"SP2A ", {":0"}}},
        std::vector<Exchange>{{"SBA B1", {":1"}}, {"GBA", {":1 B1"}}, {"SBA B.1", {":0"}}, {"SCA C1", {":1"}},
                              {"GCA", {":1 C1"}}},
        std::vector<Exchange>{{"SP1 5 AB_C-1", {":1"}}, {"GP1 5", {":1 AB_C-1"}}, {"SP1 5 AB+C", {":0"}},
                              {"GP1 5", {":1 AB_C-1"}}, {"SP1 5", {":1"}}, {"GP1 5", {":1 "}},
                              {"SP2 7 P 2", {":1"}}, {"GP2 7", {":1 P 2"}}, {"SP1 9 X", {":0"}}, {"GP1 9", {":0"}},
                              {"GP1 x", {":0"}}},
        std::vector<Exchange>{{"SN 5 1000", {":1"}}, {"GN 5", {":1 1000"}}, {"SN 5 #77x", {":1"}},
                              {"GN 5", {":1 77"}}, {"SN 5 abc", {":0"}}, {"SN 5 99999999999", {":0"}},
                              {"SN 5 -2147483647", {":1"}}, {"GN 5", {":1 -2147483647"}}},
        std::vector<Exchange>{{"SB 5 L-1", {":1"}}, {"GB 5", {":1 L-1"}}, {"SC 5 K_2", {":1"}}, {"GC 5", {":1 K_2"}},
                              {"SC 5 K/2", {":0"}}, {"SR 5 any: text!", {":1"}}, {"GR 5", {":1 any: text!"}},
                              {"GR 7", {":1 "}}},
        std::vector<Exchange>{{"SUPER", {":1"}}, {"GU", {":1 ER"}}, {"SU", {":0"}}, {"SU Anna Maier", {":1"}},
                              {"GU", {":1 Anna Maier"}}},
        std::vector<Exchange>{{"XYZ", {":0"}}, {"", {":0"}}, {"GM", {":1 -1"}}, {"SM x", {":0"}}, {"SM 2", {":0"}},
                              {"SM 5", {":0"}}, {"SM -1", {":0"}}, {"SM 99999", {":0"}}}),
    [](const ::testing::TestParamInfo<std::vector<Exchange>>& info) { return "Sequence" + std::to_string(info.index); });

// The colon dialect wants the word at the very start of the line, while the echo dialect finds it
// anywhere. That is why " GNA" has no word in the first, but "1 gna" has one in the second.
TEST(SpsCommandWord, UpperCaseMatchingInBothDialects)
{
    struct Case {
        const char16_t* line;
        bool echo;
        const char* word;
    };
    // Matching works on the upper-case line, with Unicode rules. The long s (U+017F) becomes S, so
    // that line is SNA. The sharp s becomes "SS": "SSNA" doesn't start with a known word, but
    // "XSSNA" contains SNA, which is enough for the echo dialect. "Sp1a" must give SP1A and not
    // the shorter SP. SO and GU are no words of the echo dialect.
    const Case cases[] = {
        {u"gna", false, "GNA"},      {u"Sp1a x", false, "SP1A"},  {u"sP 2 3", false, "SP"},
        {u"super", false, "SU"},     {u"\u017Fna 5", false, "SNA"}, {u"\u00DFNA", false, ""},
        {u" GNA", false, ""},        {u"x", false, ""},           {u"", false, ""},
        {u"1 gna", true, "GNA"},     {u"x\r\nsna\n", true, "SNA"}, {u"x\u00DFNA", true, "SNA"},
        {u"\u00E9gr 3", true, "GR"}, {u"so 1", true, ""},         {u"gu", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_SpsCommandWord(QString::fromUtf16(c.line), c.echo), QLatin1String(c.word))
            << QString::fromUtf16(c.line).toStdString() << (c.echo ? " (echo)" : " (colon)");
}

// The group number is stored as sent, but a station number is stored one lower: SN 5 1000 leaves
// 999 in slot 0, and GN adds the one again. This also explains the lowest number in the sequences
// above: -2147483647 less one is the smallest signed 32-bit value.
TEST_F(Sps, StoredFieldsLandInTheGroupAndTheStation)
{
    Send(QStringLiteral("SNA 1000"));
    Send(QStringLiteral("SRA note"));
    Send(QStringLiteral("SN 5 1000"));
    Send(QStringLiteral("SP1 7 A"));
    Send(QStringLiteral("SU Op"));
    EXPECT_EQ(deviceGroup().lngSerialCount, 1000);
    EXPECT_EQ(deviceGroup().strComment, QStringLiteral("note"));
    EXPECT_EQ(deviceList().slot(0).lngSerialCount, 999);
    EXPECT_EQ(deviceList().slot(1).strSerialP1, QStringLiteral("A"));
    EXPECT_EQ(appSettings().strUsername, QStringLiteral("Op"));
    // The interpreter marks the user name as set by the PLC besides storing it.
    EXPECT_TRUE(appSettings().blnUsernameFromPlc);
}

// 7 is the highest program accepted. 8, -1, the huge 1e30 and the unknown station 9 are all turned
// down without a request on the bus.
TEST_F(Sps, ProgramSelectionChecksTheRangeBeforeAnyTraffic)
{
    EXPECT_EQ(Send(QStringLiteral("SP 5 8")), QStringList{":0"});
    EXPECT_EQ(Send(QStringLiteral("SP 5 -1")), QStringList{":0"});
    EXPECT_EQ(Send(QStringLiteral("SP 5 1e30")), QStringList{":0"});
    EXPECT_EQ(Send(QStringLiteral("SP 9 3")), QStringList{":0"});
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_EQ(Send(QStringLiteral("SP 5 7")), QStringList{":1"});
    EXPECT_EQ(Requests(), QStringList{"PRNR! 7"});
    // Program 2 is within the range, so this ":0" comes from the station's refusal and not from
    // the check.
    station.refuseRequests = true;
    EXPECT_EQ(Send(QStringLiteral("SP 5 2")), QStringList{":0"});
}

// SO hands the rest of the line to the station unchanged. A query returns its answer behind ":1 ",
// a command gets the bare ":1". GP sends the same PRNR? that the PLC could send through SO.
TEST_F(Sps, PassThroughQueryAndCommandAndProgramQuery)
{
    station.answerBlocks = {"3"};
    EXPECT_EQ(Send(QStringLiteral("SO 5 PRNR?")), QStringList{":1 3"});
    EXPECT_EQ(Send(QStringLiteral("SO 5 UPDA! 1")), QStringList{":1"});
    station.answerBlocks = {"4"};
    EXPECT_EQ(Send(QStringLiteral("GP 5")), QStringList{":1 4"});
    EXPECT_EQ(Requests(), (QStringList{"PRNR?", "UPDA! 1", "PRNR?"}));
    EXPECT_EQ(Send(QStringLiteral("SO 9 PRNR?")), QStringList{":0"});
    // The exchange now ends in a time-out. The PLC must learn of it by ":0" alone, since a message
    // box would wait for a user who may not be there.
    station.silent = true;
    EXPECT_EQ(Send(QStringLiteral("GP 5")), QStringList{":0"});
    EXPECT_TRUE(ui->boxes.isEmpty()) << "PLC commands put no time-out into a message box";
    // The report switches are back as they were.
    EXPECT_EQ(commContext().intReportTimeouts, -1);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

// SM 1 has two meanings: it starts when measurement mode is not loaded, and resumes when it is
// paused. The test therefore sets the window flag and the state by hand, as the recording control
// doesn't change them.
TEST_F(Sps, MeasurementModeStartPauseResumeAndQuit)
{
    // A start that works queues its own ":1" once measurement mode runs.
    meas->onStart = [](int16_t, int16_t answerPlc) -> int16_t {
        // The second argument says whether the start has to answer the PLC itself. The list below
        // holds exactly one ":1", so the interpreter must not add its own after a successful
        // start.
        if (answerPlc == kTrue)
            sub_SerialSpsSendReply(QStringLiteral(":1"), false);
        return kLinkDone;
    };
    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{":1"});
    EXPECT_EQ(meas->calls, QStringList{"start 0 -1"});
    meas->measWindowLoaded = true;
    appState().intMeasState = kMeasRunning;
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{":1 1"});
    EXPECT_EQ(Send(QStringLiteral("SM 2")), QStringList{":1"});
    EXPECT_EQ(appState().intMeasState, kMeasPaused);
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{":1 2"});
    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{":1"});
    EXPECT_EQ(appState().intMeasState, kMeasRunning);
    // Quitting gets no immediate reply in the colon dialect. Only the request flag is set, and the
    // control is told to quit.
    EXPECT_EQ(Send(QStringLiteral("SM -1")), QStringList{});
    EXPECT_EQ(appState().intPlcQuitRequest, kTrue);
    EXPECT_EQ(meas->calls.last(), QStringLiteral("quit"));
    appState().intMeasState = kMeasStopRequested;
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{}) << "no state while measurement mode is stopping";
}

// With a failed start the control queues nothing, so here the interpreter has to send ":0" itself
// and enable the main controls again.
TEST_F(Sps, FailedStartEnablesTheMainControlsAgainAndAnswersZero)
{
    meas->startResult = -1;
    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{":0"});
    EXPECT_EQ(ui->controlsEnabled, QList<bool>{true});
}

// GM only reads the state and still gets its normal answer, so the PLC can go on asking while a
// dialog is open.
TEST_F(Sps, OpenDialogRefusesOnlyMeasurementModeUploadAndLoad)
{
    QObject dialog;
    sub_SystemDialogOpened(&dialog);
    const QString refusal = QStringLiteral(":0 Illegal mode -> close opened window!");
    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{refusal});
    EXPECT_EQ(Send(QStringLiteral("UF 5 a.par")), QStringList{refusal});
    EXPECT_EQ(Send(QStringLiteral("LD x.inf")), QStringList{refusal});
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{":1 -1"});
    EXPECT_TRUE(meas->calls.isEmpty());
}

// The first line carries the reason and the second is the plain failure. A PLC program counting
// replies depends on both. For station 9 the address check comes first, which leaves a single
// ":0".
TEST_F(Sps, UploadAndLoadWhileMeasuringGiveTwoReplies)
{
    meas->measWindowLoaded = true;
    const QStringList twice{":0 First stop measurement mode!", ":0"};
    EXPECT_EQ(Send(QStringLiteral("LD x.inf")), twice);
    EXPECT_EQ(Send(QStringLiteral("UF 5 a.par")), twice);
    EXPECT_EQ(Send(QStringLiteral("UF 9 a.par")), QStringList{":0"}) << "an unknown station is refused first";
}

// The quotes allow a blank in the name. They are stripped and the parameter folder is put in front
// before the control gets the path. After a successful upload the station is sent UPDA! 1.
TEST_F(Sps, UploadTakesAPlainNameFromTheParameterFolderAndEndsTheUpload)
{
    appSettings().strParamDir = QStringLiteral("/params/");
    EXPECT_EQ(Send(QStringLiteral("UF 5 \"line 3.par\"")), QStringList{":1"});
    ASSERT_EQ(meas->uploads.size(), 1);
    EXPECT_EQ(meas->uploads[0].file, QStringLiteral("/params/line 3.par"));
    EXPECT_EQ(meas->uploads[0].showErrors, 0);
    EXPECT_EQ(meas->uploads[0].progressItem, 1);
    EXPECT_EQ(Requests(), QStringList{"UPDA! 1"});

    // The closing request goes out after success, but neither after this time-out nor after a
    // refused file. Both still give the PLC its ":0".
    meas->uploadResult = kLinkSelectionTimeout;
    EXPECT_EQ(Send(QStringLiteral("UF 5 b.par")), QStringList{":0"});
    EXPECT_TRUE(Requests().isEmpty()) << "no UPDA! 1 after -9";

    meas->uploadResult = kUploadRefused;
    EXPECT_EQ(Send(QStringLiteral("UF 5 c.par")), QStringList{":0"});
    EXPECT_TRUE(Requests().isEmpty()) << "a refused file sends nothing to the station";
}

// Backslash, slash and drive colon are each covered, for both commands that take a file name. The
// refusal must come before the upload control or the station is touched.
TEST_F(Sps, FileNamesWithFolderPartsAreRefused)
{
    for (const char* line : {"UF 5 ..\\x.inf", "UF 5 ../x.par", "UF 5 /etc/passwd", "LD ..\\x.inf", "LD C:x.inf",
                             "LD sub/Devices.inf"})
        EXPECT_EQ(Send(QString::fromLatin1(line)), QStringList{":0"}) << line;
    EXPECT_TRUE(meas->uploads.isEmpty());
    EXPECT_TRUE(Requests().isEmpty());
}

TEST_F(Sps, LoadTakesADeviceListFromTheSettingsFolder)
{
    // The name is simply appended, so strSettingsDir has to end in a separator for LD to find this
    // file.
    QFile file(appPaths().strSettingsDir + QStringLiteral("Line2.inf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[654321]\r\nAddress=9\r\nCaption=Press 9\r\n");
    file.close();
    EXPECT_EQ(Send(QStringLiteral("LD \"Line2.inf\"")), QStringList{":1"});
    // The loaded list replaces the old one instead of adding to it: the two stations of the
    // fixture are gone and one is left.
    EXPECT_EQ(deviceList().bytCount, 1);
    EXPECT_EQ(deviceList().slot(0).intAddress, 9);
    EXPECT_EQ(Send(QStringLiteral("LD Missing.inf")), QStringList{":0"});
}

// A folder, a pipe or a link loop named by LD: refused (":0"), and the PLC's log and a notice say which
// file and why (there was no log line, and the notice said neither file nor reason).
TEST_F(Sps, LoadOfWhatIsNoRegularFileSaysWhichFileAndWhyInTheLog)
{
    intTextOffset() = kTextOffsetEnglish;
    // This local ui hides the fixture's pointer of the same name. The notices are read from this
    // one.
    auto& ui = installRecordingUiServices();
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = appPaths().strSettingsDir + QStringLiteral("Thing.inf");
        // Every pass builds its object under the same path, so the object must go out of scope
        // before the next kind can take its place.
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        test::LogCapture log("tormelle.plc");
        // The notices outlive a pass. Without clearing them, the check for exactly one would fail
        // from the second kind on.
        ui.notices.clear();
        EXPECT_EQ(Send(QStringLiteral("LD Thing.inf")), QStringList{":0"});
        // Opening a pipe for reading can block until somebody writes to it, which would stall the
        // whole PLC line. The file kind has to be checked before such an open.
        EXPECT_FALSE(thing.readerWaited());
        // Log and notice are checked against the same text, built from the native path and the
        // reason for this kind.
        const QString said = TextWith(9842, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem));
        EXPECT_TRUE(log.contains(said)) << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(ui.notices.size(), 1);
        EXPECT_TRUE(ui.notices[0].text.contains(said)) << ui.notices[0].text.toStdString();
    }
    setUiServices(nullptr);
}

// LD without a name calls the loader with an empty path, leaving the choice of file to the loader.
// Its result 1 becomes ":1", and with no loader installed the reply is ":0".
TEST_F(Sps, LoadGoesThroughTheInstalledLoaderAndFailsWithoutOne)
{
    QStringList paths;
    // The callback holds paths by reference, so it has to be replaced before this test returns.
    setSpsDeviceListLoader([&](const QString& path) {
        paths << path;
        return int16_t(1);
    });
    EXPECT_EQ(Send(QStringLiteral("LD")), QStringList{":1"});
    EXPECT_EQ(paths, QStringList{QString()});
    setSpsDeviceListLoader({});
    EXPECT_EQ(Send(QStringLiteral("LD")), QStringList{":0"});
    // Puts the normal wiring back. Otherwise LD would find no loader in whichever test runs next.
    sub_MainWireLayers();
}

TEST_F(Sps, EthernetStationIsTheLastAddressPartAsANumber)
{
    // With port -1 stations are found by IP address instead of bus address.
    appSettings().intPort = -1;
    DeviceList& devices = deviceList();
    devices.bytCount = 4;
    devices.slot(0).strIpAddress = QStringLiteral("192.168.000.012");
    devices.slot(1).strIpAddress = QStringLiteral("10.0.0.2");
    devices.slot(2).strIpAddress = QStringLiteral("10.0.0.12");
    devices.slot(3).strIpAddress = QStringLiteral("10.0.0.10");
    // Parts are compared as numbers and the first match wins: "12" finds slot 0 (.012) although
    // slot 2 also ends in 12. "2" must not match the tail of "12", and "10" finds slot 3 by its
    // last part, not slot 1 by its first. 256, "1.2" and texts that are no number give -1.
    const std::pair<const char*, int> cases[] = {{"12", 0}, {"012", 0}, {"2", 1}, {"10", 3}, {"3", -1},
                                                 {"256", -1}, {"x", -1}, {"", -1}, {"1.2", -1}};
    for (const auto& [text, slot] : cases)
        EXPECT_EQ(fkt_SpsFindStation(QString::fromLatin1(text)), slot) << text;
}

TEST_F(Sps, SerialStationIsTheBusAddress)
{
    // The text is read as a number, so "05" and " 7" match. An empty text gives -1 and is not
    // taken as address 0.
    const std::pair<const char*, int> cases[] = {{"5", 0}, {"05", 0}, {" 7", 1}, {"9", -1}, {"x", -1}, {"", -1}};
    for (const auto& [text, slot] : cases)
        EXPECT_EQ(fkt_SpsFindStation(QString::fromLatin1(text)), slot) << text;
}

// GNA needs no instrument, yet it must wait behind GP: replies carry no reference to their command
// in the colon dialect, so the PLC can only match them by order.
TEST_F(Sps, InstrumentCommandWaitsWhileTheLinkIsInUse)
{
    station.answerBlocks = {"4"};
    Plc().feedReceived("GP 5\r\nGNA\r\n");
    commContext().intTransferActive = kTrue;
    EXPECT_EQ(Pump(), QStringList{}) << "GP waits, and GNA behind it";
    EXPECT_TRUE(Requests().isEmpty());
    commContext().intTransferActive = kFalse;
    {
        // The hold is the second way to mark the link as in use. It is released at the end of this
        // block, and only then are both commands carried out.
        SpsLinkHold hold;
        EXPECT_EQ(Pump(), QStringList{});
    }
    EXPECT_EQ(Pump(), (QStringList{":1 4", ":1 0"}));
}

TEST_F(Sps, CommandForAHeldLinkGetsTheFailureReplyAfterAnOrdinaryAnswerTime)
{
    int32_t now = 1000;
    // The fake clock makes the waiting time exact and the test fast. The provider refers to a
    // local variable, so it's removed before the test ends.
    clsTimevalue::setNowProvider([&] { return now; });
    struct Case { int mode; QString refusal; };
    for (const Case& c : {Case{0, QStringLiteral(":0")}, Case{1, QStringLiteral("0 <GP 5>")}}) {
        appSettings().bytSpsMode = static_cast<uint8_t>(c.mode);
        Plc().feedReceived("GP 5\r\nGNA\r\n");
        {
            // A transfer's exchanges hold the link (a window waiting for the user never does).
            SpsLinkHold hold;
            EXPECT_EQ(Pump(), QStringList{});
            // The wait counts from the first poll that found the link held. Exactly the full time
            // is still waiting, and one millisecond more brings the refusal. GNA is then answered
            // in the same pump, although the link is still held.
            now += fkt_SpsHeldLinkWaitMs();
            EXPECT_EQ(Pump(), QStringList{}) << "it waits a whole answer time";
            now += 1;
            EXPECT_EQ(Pump(), (QStringList{c.refusal, c.mode == 0 ? QStringLiteral(":1 0") : QStringLiteral("GNA 0")}));
        }
        EXPECT_TRUE(Requests().isEmpty()) << "the refused command never reached the instrument";
    }
    clsTimevalue::setNowProvider({});
}

TEST_F(Sps, ControlCharactersInStoredTextsAreRefused)
{
    const QString before = QStringLiteral("kept");
    deviceList().slot(0).strRemark = before;
    deviceGroup().strComment = before;
    appSettings().strUsername = before;
    // CR and LF are left out because they would end the command line instead of becoming part of
    // the text.
    const char* controls[] = {"\x01", "\x0B", "\x0C", "\x1A", "\x7F", "\t"};
    for (const char* control : controls) {
        const QString c = QString::fromLatin1(control);
        for (const QString& line : {QStringLiteral("SR 5 a") + c + QStringLiteral("b"), QStringLiteral("SRA a") + c,
                                    QStringLiteral("SU x") + c + QStringLiteral("y")})
            EXPECT_EQ(Send(line), QStringList{":0"}) << line.toStdString();
        // The literal macro takes the size from the array, so the zero byte stays inside. Built
        // from a plain character pointer, the text would stop at "nul".
        Plc().feedReceived(QByteArrayLiteral("SR 5 nul\0x\r\n"));
        EXPECT_EQ(Pump(), QStringList{":0"});
    }
    EXPECT_EQ(deviceList().slot(0).strRemark, before);
    EXPECT_EQ(deviceGroup().strComment, before);
    EXPECT_EQ(appSettings().strUsername, before);

    appSettings().bytSpsMode = 1;
    // The echo dialect repeats the refused line in full, control character included. These are its
    // words that store a text; SU is not among them.
    for (const QString& word : {QStringLiteral("SRA "), QStringLiteral("SBA "), QStringLiteral("SCA "),
                                QStringLiteral("SP1A "), QStringLiteral("SP2A "), QStringLiteral("SP1 5 "),
                                QStringLiteral("SP2 5 "), QStringLiteral("SB 5 "), QStringLiteral("SC 5 "),
                                QStringLiteral("SR 5 ")}) {
        const QString line = word + QStringLiteral("x\x0By");
        EXPECT_EQ(Send(line), QStringList{QStringLiteral("0 <") + line + QLatin1Char('>')}) << word.toStdString();
    }
    EXPECT_EQ(deviceList().slot(0).strRemark, before);
    EXPECT_EQ(deviceGroup().strComment, before);
}

// A tick may be in the middle of using the state that a command would change. Waiting replies
// touch none of it, so they still go out, and GM stays in the input until the flag is cleared.
TEST_F(Sps, NothingIsInterpretedWhileAMeasurementTickRunsButLinesStillGo)
{
    sub_SerialSpsSendReply(QStringLiteral(":1"), false);
    Plc().feedReceived("GM\r\n");
    appState().bMeasTickBusy = true;
    EXPECT_EQ(Pump(), QStringList{":1"});
    appState().bMeasTickBusy = false;
    EXPECT_EQ(Pump(), QStringList{":1 -1"});
}

// The command is interpreted before the sending step, so its reply leaves in the same poll. GU is
// still waiting afterwards, which keeps the work of one poll small.
TEST_F(Sps, OnePumpInterpretsOneCommandAndSendsOneLine)
{
    Plc().feedReceived("GM\r\nGU\r\n");
    EXPECT_TRUE(sub_SerialSpsPoll());
    EXPECT_EQ(spsLinkState().input.commandCount(), 1);
    EXPECT_EQ(FromAnsi(Plc().writtenData()), QStringLiteral(":1 -1\r\n"));
}

TEST_F(Sps, SpontaneousLinesOnlyWithSpontMsgAndEveryLineWithTheConfiguredEnd)
{
    // The second argument marks a line as spontaneous. With the setting off it is dropped at once
    // and isn't kept for later.
    sub_SerialSpsSendReply(QStringLiteral("@6 Sampling active."), true);
    EXPECT_TRUE(spsLinkState().output.isEmpty());
    appSettings().bytSpsSpontMsg = 1;
    appSettings().strSpsEndChars = QStringLiteral(";");
    sub_SerialSpsSendReply(QStringLiteral("@6 Sampling active."), true);
    Plc().feedReceived("GM;");
    // Two polls are needed for two lines. The first interprets GM but sends the older "@6" line,
    // the second sends the reply. Both end in ";", which also ended the incoming command.
    sub_SerialSpsPoll();
    sub_SerialSpsPoll();
    EXPECT_EQ(FromAnsi(Plc().writtenData()), QStringLiteral("@6 Sampling active.;:1 -1;"));
}

TEST_F(Sps, NoPortNoQueue)
{
    // Spontaneous messages are switched on here, so the empty queue can only come from the missing
    // port.
    appSettings().intSpsPort = 0;
    appSettings().bytSpsSpontMsg = 1;
    sub_SerialSpsSendReply(QStringLiteral(":1"), false);
    sub_SerialSpsSendReply(QStringLiteral("@4 Sampling off."), true);
    EXPECT_TRUE(spsLinkState().output.isEmpty());
    EXPECT_FALSE(sub_SerialSpsPoll());
}

TEST_F(Sps, FullOutputQueueDropsTheOldestAndCountsTheLoss)
{
    for (int i = 0; i < SpsOutputQueue::kMaxLines + 3; ++i)
        sub_SerialSpsSendReply(QString::number(i), false);
    EXPECT_EQ(spsLinkState().output.size(), SpsOutputQueue::kMaxLines);
    EXPECT_EQ(spsLinkState().lngLostLines, 3);
    EXPECT_EQ(spsLinkState().output.front(), QStringLiteral("3"));
}

TEST_F(Sps, TraceHoldsTheCommandInAndTheReplyOut)
{
    communicationTrace().bytTraceOn = 1;
    Send(QStringLiteral("GM"));
    // The trace has to be closed first, so that everything is in the file when it is read.
    sub_SerialTraceClose();
    const QByteArray all = readFile(DefaultInterfaceLogFile());
    QStringList records;
    QByteArray pending;
    // Starts behind the first line of the file, which isn't part of the records.
    for (const char c : all.mid(all.indexOf("\r\n") + 2)) {
        // A scrambled record may contain the ETX byte itself. It therefore counts as the end only
        // if the bytes so far unscramble to a text with "SPS"; otherwise it is kept as data and
        // the search goes on.
        if (c == ETX) {
            const QString text = FromAnsi(TraceUnscramble(pending));
            if (text.contains(QStringLiteral("SPS"))) {
                records << text.simplified();
                pending.clear();
                continue;
            }
        }
        pending.append(c);
    }
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].contains(QStringLiteral("SPS IN")) && records[0].endsWith(QStringLiteral("GM")));
    EXPECT_TRUE(records[1].contains(QStringLiteral("SPSOUT")) && records[1].endsWith(QStringLiteral(":1 -1")));
}

// ---- echo dialect --------------------------------------------------------------------------------

class SpsEchoSequence : public Sps, public ::testing::WithParamInterface<std::vector<Exchange>> {
protected:
    // Mode 1 selects the echo dialect. It is set after the common set-up, which leaves the colon
    // dialect in force.
    void SetUp() override
    {
        Sps::SetUp();
        appSettings().bytSpsMode = 1;
    }
};

TEST_P(SpsEchoSequence, EveryCommandGetsItsReply)
{
    for (const Exchange& e : GetParam())
        EXPECT_EQ(Send(QString::fromLatin1(e.command)), e.replies) << e.command;
}

// Replies come in three shapes: "1 <line>" or "0 <line>" for a result, "GNA 12" with the word
// first, and "1000 <GN 5>" with the value first. Unknown words, SU and GU among them, get silence
// instead of ":0". The rules for names differ too: "AB+C" is stored here, and "SP1 5" without a
// text is an error instead of clearing the field. SM 1 fails because the recording control refuses
// a start unless told otherwise.
INSTANTIATE_TEST_SUITE_P(
    Words, SpsEchoSequence,
    ::testing::Values(
        std::vector<Exchange>{{"SNA 12", {"1 <SNA 12>"}}, {"GNA", {"GNA 12"}}, {"SNA x", {"0 <SNA x>"}},
                              {"GR 3 SNA", {"0 <GR 3 SNA>"}}, {"XYZ", {}}, {"SU x", {}}, {"GU", {}}},
        std::vector<Exchange>{{"SRA a+b", {"1 <SRA a+b>"}}, {"GRA", {"GRA a+b"}}, {"SRA", {"0 <SRA>"}},
                              {"SP1A Q+1", {"1 <SP1A Q+1>"}}, {"GP1A", {"GP1A Q+1"}}, {"SP2A", {"0 <SP2A>"}},
                              {"SBA b", {"1 <SBA b>"}}, {"GBA", {"GBA b"}}, {"SCA c", {"1 <SCA c>"}},
                              {"GCA", {"GCA c"}}},
        std::vector<Exchange>{{"SP1 5 AB+C", {"1 <SP1 5 AB+C>"}}, {"GP1 5", {"GP1 AB+C"}},
                              {"SP2 7 x y", {"1 <SP2 7 x y>"}}, {"GP2 7", {"GP2 x y"}}, {"GP1 9", {"0 <GP1 9>"}},
                              {"SP1 9 X", {"0 <SP1 9 X>"}}, {"SP1 5", {"0 <SP1 5>"}}},
        std::vector<Exchange>{{"SN 5 1000", {"1 <SN 5 1000>"}}, {"GN 5", {"1000 <GN 5>"}},
                              {"SN 5 x", {"0 <SN 5 x>"}}, {"SB 5 b1", {"1 <SB 5 b1>"}}, {"GB 5", {"b1 <GB 5>"}},
                              {"SC 5 c1", {"1 <SC 5 c1>"}}, {"GC 5", {"c1 <GC 5>"}}, {"SR 5 r 1", {"1 <SR 5 r 1>"}},
                              {"GR 5", {"r 1 <GR 5>"}}, {"GB 9", {"0 <GB 9>"}}, {"GB x", {"0 <GB x>"}}},
        std::vector<Exchange>{{"GM", {"GM -1"}}, {"SM 2", {"0 <SM 2>"}}, {"SM -1", {"0 <SM -1>"}},
                              {"SM 1", {"0 <SM 1>"}}, {"SP 5 8", {"0 <SP 5 8>"}}, {"UF 5 ..\\x.par", {"0 <UF 5 ..\\x.par>"}}}),
    [](const ::testing::TestParamInfo<std::vector<Exchange>>& info) { return "Sequence" + std::to_string(info.index); });

TEST_F(Sps, EchoProgramCommandsAndMeasurementMode)
{
    appSettings().bytSpsMode = 1;
    EXPECT_EQ(Send(QStringLiteral("SP 5 7")), QStringList{"1 <SP 5 7>"});
    station.answerBlocks = {"7"};
    EXPECT_EQ(Send(QStringLiteral("GP 5")), QStringList{"1 7 <GP 5>"});
    EXPECT_EQ(Requests(), (QStringList{"PRNR! 7", "PRNR?"}));

    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{"0 <SM 1>"});
    // The second figure is 0 here: the start is not asked to answer, and the interpreter forms the
    // reply from its result. A failed start also leaves the main controls alone, unlike in the
    // colon dialect.
    EXPECT_EQ(meas->calls, QStringList{"start 0 0"});
    EXPECT_TRUE(ui->controlsEnabled.isEmpty());
    meas->startResult = kLinkDone;
    EXPECT_EQ(Send(QStringLiteral("SM 1")), QStringList{"1 <SM 1>"});
    meas->measWindowLoaded = true;
    appState().intMeasState = kMeasRunning;
    EXPECT_EQ(Send(QStringLiteral("SM 2")), QStringList{"1 <SM 2>"});
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{"GM 2"});
    EXPECT_EQ(Send(QStringLiteral("SM -1")), QStringList{"1 <SM -1>"});
    // The echo dialect confirms the quit at once, so it must not leave a request flag behind that
    // would promise the PLC a later answer.
    EXPECT_EQ(appState().intPlcQuitRequest, 0);
    EXPECT_EQ(Send(QStringLiteral("UF 5 a.par")), QStringList{"0 <UF 5 a.par> First stop measurement mode!"});
    QObject dialog;
    sub_SystemDialogOpened(&dialog);
    EXPECT_EQ(Send(QStringLiteral("GM")), QStringList{"GM 2"}) << "the echo dialect refuses nothing for dialogs";
}

TEST_F(Sps, EchoUploadAnswersEveryOutcome)
{
    appSettings().bytSpsMode = 1;
    appSettings().strParamDir = QStringLiteral("/p/");
    EXPECT_EQ(Send(QStringLiteral("UF 5 a.par")), QStringList{"1 <UF 5 a.par>"});
    EXPECT_EQ(meas->uploads.last().file, QStringLiteral("/p/a.par"));
    EXPECT_EQ(Requests(), QStringList{"UPDA! 1"});
    meas->uploadResult = -3;
    EXPECT_EQ(Send(QStringLiteral("UF 5 a.par")), QStringList{"0 <UF 5 a.par>"});
    // The switch has to be back at 0 after a failed upload too, or it would affect the next
    // exchange.
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

}  // namespace
