/*
 * Exercises the blocking command layer: which commands reach a station, in what form, and which
 * status the caller gets back. A test sets the firmware text of a slot, the settings or the link
 * state first, then sends a command or query, and finally compares the requests the scripted
 * station took down with the expected ones. The firmware text decides whether a command is sent
 * and whether its values are translated, while table writes are cut into numbered blocks. The
 * Ethernet tests put a transport of their own in place of the serial line to count attempts. Link
 * state, settings and device table are shared records, so they must be set before the call that
 * reads them.
 */
#include "LinkTestSupport.h"

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "records/AppSettings.h"

#include <limits>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Opens a serial bus with one scripted station in slot 0. Requests pile up in the station during a
// test, so tests that look at several calls clear them in between.
class SerialCommand : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        OpenBus(5);
        station.attach(Instrument());
    }
    // Changes slot 0 alone; a test that needs a second firmware writes slot 1 itself.
    void SetFirmware(const char* version) { deviceList().slot(0).strVersion = QString::fromLatin1(version); }
    QStringList Requests() const
    {
        QStringList out;
        for (const QByteArray& r : station.requests)
            out << QString::fromLatin1(r);
        return out;
    }
    ScriptedStation station{5};
};

/// An Ethernet transport that never gets an answer: every read reports the time-out as the real
/// one does.
class SilentEthernet : public EthernetLink {
public:
    int16_t prepareInterface() override { return 1; }
    int16_t sendString(int16_t, const QString&) override
    {
        ++sends;
        return 1;
    }
    // Leaves the caller's text untouched and makes its report before it returns, so the report is
    // judged with the retry count of the attempt still running.
    int16_t readString(int16_t, QString&) override
    {
        ++reads;
        sub_SerialShowError(QStringLiteral("timeout"), kReportAnswerTimeout, 0);
        return readResult;
    }
    int sends = 0;
    int reads = 0;
    // A test can set another status here. The time-out report is made all the same, so a test that
    // does so should not judge the boxes.
    int16_t readResult = kLinkTimeout;
};

}  // namespace

// A negative slot ends the call before anything is sent. The old answer is emptied all the same,
// so a caller cannot take it for a new one, and the current device stays 3.
TEST_F(SerialCommand, NegativeSlotGivesZeroAndAnEmptyAnswer)
{
    commContext().intCurrentDevice = 3;
    QString answer = QStringLiteral("old");
    EXPECT_EQ(fkt_SerialSendQuery(-1, QStringLiteral("INFO?"), answer, -1), kLinkNothingDone);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(fkt_SerialSendCommand(-1, QStringLiteral("MAST! 0")), kLinkNothingDone);
    EXPECT_EQ(commContext().intCurrentDevice, 3);
    EXPECT_TRUE(station.requests.isEmpty());
}

TEST_F(SerialCommand, QueryReturnsTheAnswerAndSetsTheLinkState)
{
    station.answerBlocks = {"4720"};
    QString answer;
    // The last argument switches the firmware gate: -1 applies it, 0 sends whatever the version
    // says.
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("4720"));
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_EQ(commContext().strLastCommand, QStringLiteral("INFO?"));
}

// A command held back by the gate reports kLinkDone just like one that was sent. The caller sees
// the difference in the empty answer at most, which is why the test looks at the requests.
TEST_F(SerialCommand, EmptyVersionSuppressesGatedCommandsAndReportsDone)
{
    SetFirmware("");
    QString answer = QStringLiteral("old");
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RXWE! 1,2")), kLinkDone);
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("EIZA?"), answer, -1), kLinkDone);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(station.requests.isEmpty());

    // The two zeros switch off the firmware gate and the splitting into blocks, so the table write
    // goes out exactly as written.
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RXWE! 1,2"), 0, 0), kLinkDone);
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("EIZA?"), answer, 0), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{"RXWE! 1,2", "EIZA?"}));
}

// Pairs on both sides of a limit show where the gate opens: EIZA? is held back at 201000 and sent
// at 201001. Arguments matter too, as KURX? goes out at 200305 but KURX? 1,100 needs 200402, and
// the language named after SPRA! sets its own limit. The lower-case "mall?" is held back like its
// upper-case form would be.
TEST_F(SerialCommand, FirmwareGateVectors)
{
    struct Case { const char* firmware; const char* query; bool sent; };
    const Case cases[] = {
        {"200305", "KURX? 1,100", false}, {"200305", "KURX?", true},
        {"200402", "KURX? 1,100", true},  {"200402", "KURX?", true},
        {"200303", "KURX? 1,100", false}, {"200303", "KURX?", false},
        {"200401", "mall?", false},        {"200402", "MALL?", true},
        {"200208", "SPRA! FRANZOESISCH", false}, {"200209", "SPRA! FRANZOESISCH", true},
        {"200208", "SPRA! ENGLISCH", true}, {"200203", "SPRA! ENGLISCH", false},
        {"201000", "EIZA?", false},        {"201001", "EIZA?", true},
        {"V2.00.4-05", "INFO?", true},
    };
    for (const Case& c : cases) {
        SetFirmware(c.firmware);
        station.requests.clear();
        QString answer;
        // The status is kLinkDone in each case, sent or not, so the next check has to tell the two
        // apart by the requests.
        EXPECT_EQ(fkt_SerialSendQuery(0, QString::fromLatin1(c.query), answer, -1), kLinkDone) << c.firmware << " " << c.query;
        EXPECT_EQ(!station.requests.isEmpty(), c.sent) << c.firmware << " " << c.query;
        // The same gate for a firmware named by its caller.
        // A version that is no number counts as the newest.
        int32_t firmware = std::numeric_limits<int32_t>::max();
        // When the text gives no number the exception leaves the largest value in place, and the
        // gate then lets the command pass.
        try {
            firmware = FirmwareNumberOf(QString::fromLatin1(c.firmware));
        } catch (const RuntimeError&) {
        }
        EXPECT_EQ(LinkCommandForFirmware(firmware, QString::fromLatin1(c.query)), c.sent) << c.firmware << " " << c.query;
    }
}

// Two ways of judging a result must agree: one takes the outcome with its own number, the other
// takes the status and reads the number from the link state. A time-out with number 0 means
// nothing was heard, whereas the same status with 509 came from the instrument, so the line itself
// worked.
TEST(LinkOutcomeJudged, ByItsOwnStatusAndNumberAsTheLinkStateJudgesTheLastOne)
{
    struct Case {
        int16_t status;
        int16_t errorNo;
        bool noted;
        bool onTheWire;
        bool nothingHeard;
    };
    const Case cases[] = {
        {kLinkDone, 0, true, false, false},
        {kLinkTimeout, 0, true, true, true},
        {kLinkTimeout, 509, true, false, false},  // the instrument's own "timed out"
        {kLinkBlockCheckError, 0, true, true, false},
        {kLinkFailed, 507, true, true, false},     // a wrong checksum
        {kLinkFailed, 528, true, true, false},     // blocks not in their numbers
        {kLinkFailed, 507, false, false, false},   // a number not its own
        {kLinkProtocolError, 300, true, false, false},
        {kLinkFailed, 101, true, true, false},     // the bus's NAK of a query
    };
    for (const Case& c : cases) {
        LinkOutcome o;
        o.status = c.status;
        o.errorNo = c.errorNo;
        o.noted = c.noted;
        EXPECT_EQ(LinkFailedOnTheWire(o), c.onTheWire) << c.status << " " << c.errorNo;
        EXPECT_EQ(LinkNothingHeard(o), c.nothingHeard) << c.status << " " << c.errorNo;
        // The link's last outcome judged the same way.
        commContext().intLastErrorNo = c.noted ? c.errorNo : int16_t{0};
        EXPECT_EQ(LinkFailedOnTheWire(c.status), c.onTheWire) << c.status << " " << c.errorNo;
        EXPECT_EQ(LinkNothingHeard(c.status), c.nothingHeard) << c.status << " " << c.errorNo;
    }
    // This test has no fixture to reset the link state, so it puts the number back itself.
    commContext().intLastErrorNo = 0;
}

// Firmware up to 200205 knows other words for the reference. END is sent as BLOCK, and the answer
// BLOCK is turned back into END, so callers deal with the new words alone.
TEST_F(SerialCommand, OldFirmwareSpeaksTheOldBzugValues)
{
    SetFirmware("200205");
    QString command = QStringLiteral("BZUG! END");
    EXPECT_EQ(fkt_SerialSendCommand(0, command), kLinkDone);
    // The caller's own string is rewritten, not just the bytes on the line. Code that uses the
    // string after the call sees the old word.
    EXPECT_EQ(command, QStringLiteral("BZUG! BLOCK"));
    station.answerBlocks = {"BLOCK"};
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("BZUG?"), answer, -1), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("END"));

    SetFirmware("200101");
    // Lower case is recognised as well, and the rewritten command comes out in upper case.
    QString lower = QStringLiteral("bzug! abs");
    fkt_SerialSendCommand(0, lower);
    EXPECT_EQ(lower, QStringLiteral("BZUG! ABSOLUT"));
    EXPECT_EQ(Requests().last(), QStringLiteral("BZUG! ABSOLUT"));
}

// 200206 is the first version without translation, one above the 200205 of the test before. An
// answer of BLOCK then stays as it is.
TEST_F(SerialCommand, NewFirmwareKeepsTheBzugValues)
{
    SetFirmware("200206");
    QString command = QStringLiteral("BZUG! END");
    fkt_SerialSendCommand(0, command);
    EXPECT_EQ(command, QStringLiteral("BZUG! END"));
    station.answerBlocks = {"BLOCK"};
    QString answer;
    fkt_SerialSendQuery(0, QStringLiteral("BZUG?"), answer, -1);
    EXPECT_EQ(answer, QStringLiteral("BLOCK"));
}

// The block size depends on the command. 25 values for RYSU make three blocks of 10, numbered from
// 1, with the last one holding 21 to 25 and five zeros. 20 values for RYWE fit exactly into one
// block, and no empty second block follows.
TEST_F(SerialCommand, TableWritesGoOutInNumberedBlocks)
{
    const auto values = [](int n) {
        QStringList v;
        for (int i = 1; i <= n; ++i)
            v << QString::number(i);
        return v.join(QLatin1Char(','));
    };
    const auto zeros = [](int n) { return QStringList(n, QStringLiteral("0")).join(QLatin1Char(',')); };

    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RYSU! ") + values(25)), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("RYSU! 1,") + values(10),
                                       QStringLiteral("RYSU! 2,11,12,13,14,15,16,17,18,19,20"),
                                       QStringLiteral("RYSU! 3,21,22,23,24,25,") + zeros(5)}));
    station.requests.clear();
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RYWE! ") + values(20)), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("RYWE! 1,") + values(20)}));
    // The link state remembers the command as the caller gave it, not the numbered block that went
    // over the line.
    EXPECT_EQ(commContext().strLastCommand, QStringLiteral("RYWE! ") + values(20));
}

// A single value gives kLinkNothingDone and a gap in the list gives kLinkFailed. Both are found
// before the first block goes out, so the station is not left with half a table.
TEST_F(SerialCommand, TableWritesThatCannotBeSent)
{
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RYWE! 5")), kLinkNothingDone);
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RXWE! 1,,3")), kLinkFailed);
    EXPECT_TRUE(station.requests.isEmpty());
}

// The first block is taken and the second refused. The refusal's status comes back and no further
// block follows, so the blocks already taken stay in the station.
TEST_F(SerialCommand, TableWriteStopsAtTheFirstFailedBlockAndGivesItsStatus)
{
    station.refuseAfter = 1;  // the second block is refused
    const QString list = QStringList(45, QStringLiteral("7")).join(QLatin1Char(','));
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("KYWE! ") + list), kLinkProtocolError);
    EXPECT_EQ(station.requests.size(), 2);
}

// The closing comma does not count as a fourth value: 1, 2 and 3 are followed by 17 zeros to make
// up the 20.
TEST_F(SerialCommand, TableWriteWithAClosingCommaSendsNoEmptyValue)
{
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RYWE! 1,2,3,")), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("RYWE! 1,1,2,3,") + QStringList(17, "0").join(',')}));
}

// The third argument keeps the firmware gate on while the fourth switches splitting off. The
// command then has neither block number nor filling.
TEST_F(SerialCommand, TableCommandsGoWholeWhenSplittingIsOff)
{
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("RYWE! 1,2,3"), -1, 0), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{"RYWE! 1,2,3"}));
}

// In this form a value counts once its comma has been read. "1,2,3" therefore sends 1 and 2 with
// 18 fillers, while "1,2,3," sends all three with 17. The filler is "00", not the "0" of the other
// table writes, and an empty list still sends one block made of fillers.
TEST_F(SerialCommand, CommandLineListsGoInBlocksOfTwentyFilledWith00)
{
    struct Case { const char* values; QStringList blocks; };
    const QString twenty = QStringList(20, QStringLiteral("9")).join(QLatin1Char(','));
    const Case cases[] = {
        {"1,2,3", {QStringLiteral("RYWE! 1,1,2,") + QStringList(18, "00").join(',')}},
        {"1,2,3,", {QStringLiteral("RYWE! 1,1,2,3,") + QStringList(17, "00").join(',')}},
        {"", {QStringLiteral("RYWE! 1,") + QStringList(20, "00").join(',')}},
    };
    for (const Case& c : cases) {
        station.requests.clear();
        EXPECT_EQ(fkt_SerialSendListBlocks(0, QStringLiteral("RYWE"), 0, QString::fromLatin1(c.values)), kLinkDone);
        EXPECT_EQ(Requests(), c.blocks) << c.values;
    }
    station.requests.clear();
    // Here RYSU goes in blocks of 20 too, unlike the 10 used by fkt_SerialSendCommand. The closing
    // comma after the twentieth value starts a second block, which holds nothing but fillers.
    EXPECT_EQ(fkt_SerialSendListBlocks(0, QStringLiteral("RYSU"), 0, twenty + QLatin1Char(',')), kLinkDone);
    EXPECT_EQ(Requests(), (QStringList{QStringLiteral("RYSU! 1,") + twenty,
                                       QStringLiteral("RYSU! 2,") + QStringList(20, "00").join(',')}));
}

// 30 values would need two blocks. As the first is refused, one request is all the station sees.
TEST_F(SerialCommand, CommandLineListStopsAtTheFirstFailedBlock)
{
    station.refuseRequests = true;
    commContext().intMultiAnswerOk = -1;
    EXPECT_EQ(fkt_SerialSendListBlocks(0, QStringLiteral("RYWE"), 0, QStringList(30, "1").join(',') + ","),
              kLinkFailed);
    EXPECT_EQ(station.requests.size(), 1);
}

TEST_F(SerialCommand, EthernetQueryThatTimesOutIsTriedTimeoutRetriesTimesAndReportedOnce)
{
    auto ethernet = std::make_unique<SilentEthernet>();
    // The reference is taken before the pointer is moved away. The object itself stays where it
    // is, now owned by the link, so its counters can still be read.
    SilentEthernet& eth = *ethernet;
    setEthernetLink(std::move(ethernet));
    // Port -1 selects Ethernet instead of an entry of the COM port list.
    appSettings().intPort = -1;
    // The setting counts all attempts, the first included: 3 gives three sends, not four. The
    // reports of the first two stay silent, which leaves one box.
    appSettings().intTimeoutRetries = 3;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkTimeout);
    EXPECT_EQ(eth.sends, 3);
    EXPECT_EQ(eth.reads, 3);
    EXPECT_EQ(ui->boxes.size(), 1);
}

// Something did arrive, though damaged, so the query ends with the first attempt even though three
// are allowed.
TEST_F(SerialCommand, EthernetBlockCheckErrorIsNotRepeated)
{
    auto ethernet = std::make_unique<SilentEthernet>();
    ethernet->readResult = kLinkBlockCheckError;
    SilentEthernet& eth = *ethernet;
    setEthernetLink(std::move(ethernet));
    appSettings().intPort = -1;
    appSettings().intTimeoutRetries = 3;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkBlockCheckError);
    EXPECT_EQ(eth.sends, 1);
}

// The retry setting belongs to Ethernet; on the serial port the same 3 leads to one request and
// one box.
TEST_F(SerialCommand, SerialQueryIsTriedOnce)
{
    appSettings().intTimeoutRetries = 3;
    // A short wait in milliseconds, as the silent station makes the query use it up in full.
    commContext().lngAnswerTimeout = 80;
    station.silent = true;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkTimeout);
    EXPECT_EQ(station.requests.size(), 1);
    EXPECT_EQ(ui->boxes.size(), 1);
}

// Ethernet is selected but no transport has been installed, so query and command both end with a
// status of their own instead of falling back to the serial line.
TEST_F(SerialCommand, EthernetWithoutItsTransportIsUnusable)
{
    appSettings().intPort = -1;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkInterfaceUnusable);
    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("MAST! 0")), kLinkInterfaceUnusable);
}

// A slot of -1 is replaced by the slot addressed last, and the caller's variable receives it. The
// version needed counts as reached when it is equal: 200402 passes and 200403 does not. If no slot
// was addressed before, the result is valid even for 999999.
TEST_F(SerialCommand, VersionTestWithANegativeSlotUsesTheSlotAddressedLast)
{
    SetFirmware("200402");
    commContext().intCurrentDevice = 0;
    int16_t slot = -1;
    EXPECT_EQ(fkt_ToolsIsDeviceVersionValid(200402, slot), -1);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(fkt_ToolsIsDeviceVersionValid(200403, -1), 0);
    commContext().intCurrentDevice = -1;
    EXPECT_EQ(fkt_ToolsIsDeviceVersionValid(999999, -1), -1);
}

// The failed conversion is caught inside the function and shown as a box. The result is still
// valid (-1), so an odd version text does not block commands.
TEST_F(SerialCommand, UnreadableVersionIsReportedAndCountsAsValid)
{
    SetFirmware("abc");
    EXPECT_EQ(fkt_ToolsIsDeviceVersionValid(200402, 0), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("Unknown exception in function: fkt_ToolsIsDeviceVersionValid")));
}

// Letters are skipped and reading stops after six digits, so the seventh digit of 2004021 is
// dropped. An empty text gives 0 instead of an exception.
TEST(FirmwareNumber, FirstSixNumericCharacters)
{
    EXPECT_EQ(FirmwareNumberOf(QStringLiteral("200402")), 200402);
    EXPECT_EQ(FirmwareNumberOf(QStringLiteral("V200305b")), 200305);
    EXPECT_EQ(FirmwareNumberOf(QStringLiteral("2004021")), 200402);
    EXPECT_EQ(FirmwareNumberOf(QString()), 0);
}

// The answer must follow both the current device and its firmware text at the moment of the call.
// Each question is therefore repeated and mixed with changes of slot and version, so an answer
// kept from an earlier call would show.
TEST_F(SerialCommand, TheVersionGateFollowsTheFirmwareOfTheStationAskedForAtEveryAsking)
{
    // The same command asked again and again, for stations of other firmware and for a station
    // whose firmware text changes meanwhile.
    SetFirmware("201203");
    deviceList().slot(1).strVersion = QStringLiteral("200101");
    CommContext& ctx = commContext();
    const QString eiza = QStringLiteral("EIZA?");
    const QString buid = QStringLiteral("BUID?");
    ctx.intCurrentDevice = 0;
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kTrue);
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kTrue);
    ctx.intCurrentDevice = 1;
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kFalse);
    // A newly built string with the same text must give the same answer as the one used before.
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(QStringLiteral("EIZA?")), kFalse);
    ctx.intCurrentDevice = 0;
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kTrue);
    // This version lies between two limits: high enough for BUID?, too low for EIZA?. One answer
    // therefore cannot stand for the other.
    SetFirmware("200601");
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kFalse);
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(buid), kTrue);
    SetFirmware("200502");
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(buid), kFalse);
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(buid), kFalse);
    SetFirmware("201203");
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(buid), kTrue);
    EXPECT_EQ(fkt_ToolsIsCommandForThisVersionOk(eiza), kTrue);
    deviceList().slot(1).strVersion.clear();
}
