// Identification, station open and the serial searches against the simulator's serial bus on a
// pseudo-terminal.

#include "DeviceTestSupport.h"

#include "InstrumentSimulator.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modSerialSearch.h"
#include "devices/modStationOpen.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QRegularExpression>

#include <memory>

using namespace tormelle;
using namespace tormelle::test;

// Runs the device functions against simulated stations that are reached through a serial port like
// real ones. SetUp opens the simulator's bus, points the program at its port and initialises the
// interface. A test then puts stations on the bus with Station and names them in the device list
// with Listed. The two are independent: a station can answer without being listed, and a slot can
// name an address where nobody answers. What the stations execute is gathered in one list, which
// CommandsOf filters by serial number.
class OnTheBus : public DeviceTest {
protected:
    // The bus must be open before its port name is handed on, and the waiting and timeout fields
    // are set before the interface is initialised. A failed ASSERT in here makes GoogleTest skip
    // the test body, so no test runs without a working line.
    void SetUp() override
    {
        DeviceTest::SetUp();
        QString error;
        ASSERT_TRUE(sim.openSerialBus(&error)) << qPrintable(error);
        UseSerialBus(sim.serialPortName());
        appPaths().strDeviceKind = QStringLiteral("KIND");
        CommContext& ctx = commContext();
        ctx.intReportTimeouts = 0;
        // -1 lets a search go on from address to address. 0 is the cancelled state, which
        // CancelledSearchEndsWithoutSummary sets by hand and a blackbox at address 0 brings about.
        ctx.intWaitAnswers = -1;
        ASSERT_EQ(fkt_SerialInitInterface(kTimingTransfer, kTrue), kLinkDone);
    }
    void TearDown() override
    {
        resetCommContext();  // closes the port before the simulator goes
        DeviceTest::TearDown();
    }

    sim::InstrumentStation* Station(int address, const QString& serialNo, const QString& name = QStringLiteral("Press"))
    {
        sim::StationConfig c;
        c.busAddress = address;
        c.serialNumber = serialNo;
        c.name = name;
        sim::InstrumentStation* station = sim.addSerialStation(c);
        // The handler runs whenever the station executes a command, long after this call has
        // returned, so it keeps its own copy of the serial number. An entry reads like
        // "30000003:INFO?".
        QObject::connect(station, &sim::InstrumentStation::commandExecuted,
                         [this, serialNo](const QByteArray& command, int) { commands << serialNo + QLatin1Char(':') + QString::fromLatin1(command); });
        return station;
    }
    // A slot that names the station, as the device-list file would leave it.
    int Listed(int address, const QString& serialNo) { return AddStation(static_cast<int16_t>(address), serialNo); }

    // The colon belongs to the prefix, so serial number 123 does not pick up the commands of 1234.
    // Skipping one character more than the serial number drops the colon too: "30000003:INFO?"
    // gives "INFO?" from position 9 on.
    QStringList CommandsOf(const QString& serialNo) const
    {
        QStringList out;
        for (const QString& c : commands)
            if (c.startsWith(serialNo + QLatin1Char(':')))
                out << c.mid(serialNo.size() + 1);
        return out;
    }

    sim::InstrumentSimulator sim;
    // Shared by the stations of a test, in the order the commands were executed. Tests that look
    // at several calls in turn clear it before each, or an earlier call would satisfy a later
    // check.
    QStringList commands;
};

// Every value is set on the station first and expected in the slot afterwards, so a field that is
// not read, or is filed in the wrong place, shows up as a difference.
TEST_F(OnTheBus, FullIdentificationFillsTheSlot)
{
    sim::InstrumentStation* st = Station(3, QStringLiteral("12345678"));
    st->config().version = QStringLiteral("201203");
    st->config().calibrationDate = QStringLiteral("03.04.2024");
    // The seven values arrive as intTormP1 to intTormP7. 0xA and 0xFF were given to the first and
    // fourth because those fields are read as hexadecimal: they have to come back as 10 and 255.
    st->config().torm = {0xA, 2, 12, 0xFF, 0, 1, 2};
    st->config().ipAddress = QStringLiteral("192.168.1.20");
    st->config().subnetMask = QStringLiteral("255.255.255.0");
    st->config().gateway = QStringLiteral("192.168.1.1");
    st->config().udpPort = 8364;
    Listed(3, QStringLiteral("12345678"));
    ASSERT_EQ(fkt_DataReadDeviceInfo(0), 1);
    const DeviceSlot& d = deviceList().slot(0);
    EXPECT_EQ(d.strVersion, QStringLiteral("201203"));
    EXPECT_EQ(d.strCalDate, QStringLiteral("03.04.2024"));
    EXPECT_EQ(d.intTormP1, 10);
    EXPECT_EQ(d.intTormP4, 255);
    EXPECT_EQ(d.intTormP7, 2);
    EXPECT_EQ(d.strIpAddress, QStringLiteral("192.168.001.020"));
    EXPECT_EQ(d.strSubnet, QStringLiteral("255.255.255.000"));
    EXPECT_EQ(d.strGateway, QStringLiteral("192.168.001.001"));
    EXPECT_EQ(d.lngUdpPort, 8364);
    EXPECT_EQ(d.strMacAddress, st->config().macAddress);
    EXPECT_EQ(d.strEthernetFw, st->config().ethernetFirmware);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Address 3 does answer, but with 87654321 where the slot expects 12345678. The result is -1 and
// the box names the serial number that was found. The marker text in strVersion shows that nothing
// of the other station's answer was written into the slot.
TEST_F(OnTheBus, AnotherStationAtTheAddressIsReportedAndChangesNothing)
{
    Station(3, QStringLiteral("87654321"));
    Listed(3, QStringLiteral("12345678"));
    deviceList().slot(0).strVersion = QStringLiteral("201001 before");
    EXPECT_EQ(fkt_DataReadDeviceInfo(0), -1);
    EXPECT_EQ(deviceList().slot(0).strVersion, QStringLiteral("201001 before"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7337) + QStringLiteral(" ..."));
    EXPECT_TRUE(ui->boxes[0].text.contains(TextWith(7334, QStringLiteral("87654321"))));
}

// Blanks are dropped before the comparison, so "1234 5678" in the slot matches "12345678" from the
// station and the identification goes through without a box.
TEST_F(OnTheBus, SerialNumbersThatDifferOnlyByBlanksAreTheSameStation)
{
    Station(3, QStringLiteral("12345678"));
    Listed(3, QStringLiteral("1234 5678"));
    EXPECT_EQ(fkt_DataReadDeviceInfo(0), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The comparison is one of texts, not of numbers. 0012345 and 12345 would be equal as numbers, yet
// they count as two instruments and lead to the same box as any other mismatch.
TEST_F(OnTheBus, LeadingZerosMakeAnotherSerialNumber)
{
    Station(3, QStringLiteral("0012345"));
    Listed(3, QStringLiteral("12345"));
    EXPECT_EQ(fkt_DataReadDeviceInfo(0), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7337) + QStringLiteral(" ..."));
}

// One error state of the station and what the query makes of it: 1 when the caller may go on, -1
// when the state was shown as an error.
struct ErrorCase {
    int bits;
    int code;
    int16_t result;
    int detailText;  // 0: box without bit text, -1: no box
};

// The first two cases carry the same bits 3 and differ only in the code: with 0 the box appears
// and the result is -1, with 1 there is no box and the result is 1. Bits 16 are still an error but
// have no text of their own. The slot takes over the bits in all five cases, also where nothing is
// shown.
TEST_F(OnTheBus, ErrorStateIsShownOnlyWhileTheCodeIsZero)
{
    sim::InstrumentStation* st = Station(3, QStringLiteral("12345678"));
    Listed(3, QStringLiteral("12345678"));
    // The version in the slot is set by hand because no identification has run before. It matters:
    // with 200512 the error state is not asked for, as the next test shows.
    deviceList().slot(0).strVersion = QStringLiteral("201203");
    const ErrorCase cases[] = {{3, 0, -1, 7366}, {3, 1, 1, -1}, {16, 0, -1, 0}, {4, 0, -1, 7368}, {0, 0, 1, -1}};
    for (const ErrorCase& c : cases) {
        ui->boxes.clear();
        st->setErrorBits(c.bits);
        st->setErrorCode(c.code);
        EXPECT_EQ(fkt_DataReadDeviceError(0), c.result) << c.bits << "/" << c.code;
        EXPECT_EQ(deviceList().slot(0).bytError, c.bits);
        if (c.detailText < 0) {
            EXPECT_TRUE(ui->boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString detail = c.detailText ? TextWith(c.detailText, QString::number(c.bits)) : QString();
        // Without a detail text the box still carries its "Details: " label with nothing behind
        // it. The dash holds the place of the empty argument while the expected text is put
        // together, and the replace takes it out again.
        EXPECT_EQ(ui->boxes[0].text, TextWith(7371, QStringLiteral("KIND"), QStringLiteral("12345678"), QStringLiteral("\r\n"),
                                              QStringLiteral("\r\n\r\n"), detail.isEmpty() ? QStringLiteral("-") : detail)
                                         .replace(QStringLiteral("Details: -"), QStringLiteral("Details: ")));
        EXPECT_EQ(ui->boxes[0].caption, Text(7370));
        EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbCritical);
    }
}

// The station does have an error bit set, so a result of 1 alone could also come from an ignored
// answer. The command list settles it: ERRO? was never executed.
TEST_F(OnTheBus, OldFirmwareIsNotAskedForItsErrorState)
{
    sim::InstrumentStation* st = Station(3, QStringLiteral("12345678"));
    st->config().version = QStringLiteral("200512");
    st->setErrorBits(1);
    Listed(3, QStringLiteral("12345678"));
    deviceList().slot(0).strVersion = QStringLiteral("200512");
    EXPECT_EQ(fkt_DataReadDeviceError(0), 1);
    EXPECT_FALSE(CommandsOf(QStringLiteral("12345678")).contains(QStringLiteral("ERRO?")));
}

// With bytEnhancedMenu at 1 the error box gets a further question at its end and Yes and No
// buttons in place of OK. Yes sends "CODE! WEITER" to the instrument and turns the result into 1,
// although the error bits are set. Without the setting the same kind of state gives -1, as in
// ErrorStateIsShownOnlyWhileTheCodeIsZero.
TEST_F(OnTheBus, ServiceMemberMayLetTheInstrumentGoOn)
{
    appSettings().bytEnhancedMenu = 1;
    sim::InstrumentStation* st = Station(3, QStringLiteral("12345678"));
    st->setErrorBits(2);
    Listed(3, QStringLiteral("12345678"));
    deviceList().slot(0).strVersion = QStringLiteral("201203");
    ui->msgBoxAnswers << vbYes;
    EXPECT_EQ(fkt_DataReadDeviceError(0), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("\r\n\r\n") + Text(7372)));
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbCritical);
    EXPECT_TRUE(CommandsOf(QStringLiteral("12345678")).contains(QStringLiteral("CODE! WEITER")));
}

// With these hardware fields the second one is 0, where FullIdentificationFillsTheSlot has 2 and
// does get its network data. None of the four network queries may go out, and leaving them out
// must not make the identification fail, hence the result of 1.
TEST_F(OnTheBus, StationWithoutEthernetIsAskedNoNetworkQuery)
{
    sim::InstrumentStation* st = Station(3, QStringLiteral("12345678"));
    st->config().torm = {0, 0, 12, 1, 0, 0, 0};
    Listed(3, QStringLiteral("12345678"));
    ASSERT_EQ(fkt_DataReadDeviceInfo(0), 1);
    for (const QString& c : CommandsOf(QStringLiteral("12345678")))
        EXPECT_FALSE(c.startsWith(QLatin1String("IPEX")) || c.startsWith(QLatin1String("HOST")) ||
                     c.startsWith(QLatin1String("MACA")) || c.startsWith(QLatin1String("IPVE")))
            << qPrintable(c);
}

// The slot is added empty and the open fills it from the station's answers: the name becomes the
// caption, and the hardware fields and calibration date are read along. Afterwards the slot is
// also the current device.
TEST_F(OnTheBus, StationOpenFilesTheAnsweringInstrument)
{
    sim::InstrumentStation* st = Station(7, QStringLiteral("55555555"), QStringLiteral("Riveter"));
    st->config().calibrationDate = QStringLiteral("02.02.2022");
    sub_DeviceAddSlot();
    EXPECT_EQ(fkt_SerialOpenDevice(7), 1);
    const DeviceSlot& d = deviceList().slot(0);
    EXPECT_EQ(d.intAddress, 7);
    EXPECT_EQ(d.strSerialNo, QStringLiteral("55555555"));
    EXPECT_EQ(d.strCaption, QStringLiteral("Riveter"));
    EXPECT_EQ(d.strCalDate, QStringLiteral("02.02.2022"));
    EXPECT_EQ(d.intActive, 1);
    EXPECT_EQ(d.intOnline, 1);
    EXPECT_EQ(d.bytDataCollectIO, 3);
    // A slot starts with bytLocked at 1, so the 0 here comes from the open, which has just
    // confirmed the station.
    EXPECT_EQ(d.bytLocked, 0);
    EXPECT_EQ(d.intTormP3, 12);
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The station sits at 7 and the open asks 8. The result is negative and the slot stays free, so it
// can take the next station that answers; a search over many silent addresses leaves no gaps in
// the list that way.
TEST_F(OnTheBus, SilentAddressLeavesTheSlotFree)
{
    Station(7, QStringLiteral("55555555"));
    sub_DeviceAddSlot();
    EXPECT_LT(fkt_SerialOpenDevice(8), 0);
    EXPECT_TRUE(deviceList().slot(0).isFree());
}

// Both findings are warnings only: the result is 1 and the station is filed. The version is
// reported first and the calibration second, and the date 00.00.0000 counts as no calibration.
// Only the beginning of each text is compared.
TEST_F(OnTheBus, OldAndUncalibratedStationsAreOpenedWithWarnings)
{
    sim::InstrumentStation* st = Station(7, QStringLiteral("55555555"));
    st->config().version = QStringLiteral("200205");
    st->config().calibrationDate = QStringLiteral("00.00.0000");
    sub_DeviceAddSlot();
    EXPECT_EQ(fkt_SerialOpenDevice(7), 1);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("55555555"));
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].caption, Text(9057));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(TextWith(9053, QStringLiteral("KIND"), QStringLiteral("55555555"),
                                                       QStringLiteral("200205"))));
    EXPECT_EQ(ui->boxes[1].caption, Text(7656));
    EXPECT_TRUE(ui->boxes[1].text.startsWith(TextWith(7652, QStringLiteral("KIND"), QStringLiteral("55555555"))));
}

// A station still named 0123456789 is given its serial number as name. The last check reads the
// station's own configuration, which shows that the new name was sent to the instrument and not
// just put into the slot.
TEST_F(OnTheBus, DefaultNameBecomesTheSerialNumberOnTheInstrumentToo)
{
    sim::InstrumentStation* st = Station(7, QStringLiteral("55555555"), QStringLiteral("0123456789"));
    sub_DeviceAddSlot();
    EXPECT_EQ(fkt_SerialOpenDevice(7), 1);
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("55555555"));
    EXPECT_EQ(st->config().name, QStringLiteral("55555555"));
}

// The station talks at 19200 baud, so it is found only because address 0 is tried with other line
// settings as well. Being a blackbox, it ends the search by setting intWaitAnswers to 0, and the
// settings it answered with are kept: rate index 6 without block check.
TEST_F(OnTheBus, BlackboxAtAddressZeroStopsTheSearchAndKeepsItsLineSettings)
{
    sim::InstrumentStation* st = Station(0, QStringLiteral("99999999"));
    st->config().baudRate = 19200;
    // The second hardware field is 2 | 4 = 6. The station in the next test sits at the same
    // address but keeps the simulator's default fields, and it is not treated as a blackbox.
    st->config().torm = {0, 2 | 4, 12, 1, 0, 0, 0};
    sub_DeviceAddSlot();
    EXPECT_EQ(fkt_SerialOpenDevice(0), 1);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes[0].text, TextWith(1098, QStringLiteral("KIND")));
    EXPECT_EQ(ui->boxes[0].caption, Text(1053));
    EXPECT_EQ(commContext().intWaitAnswers, 0);
    EXPECT_EQ(appSettings().intBaudrate, 6);
    EXPECT_EQ(appSettings().intBlockcheck, 0);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("99999999"));
}

// Counterpart of the blackbox test. Address 0 is tried with several line settings here too, but
// once the station is filed the rate index is back at 5 and intWaitAnswers is still -1, so a
// search would carry on with address 1.
TEST_F(OnTheBus, OrdinaryStationAtAddressZeroRestoresTheLineSettings)
{
    Station(0, QStringLiteral("12121212"));
    sub_DeviceAddSlot();
    EXPECT_EQ(fkt_SerialOpenDevice(0), 1);
    EXPECT_EQ(appSettings().intBaudrate, 5);
    EXPECT_EQ(commContext().intWaitAnswers, -1);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("12121212"));
}

TEST_F(OnTheBus, NormalSearchAsksEveryAddressAndFilesTheAnsweringInstruments)
{
    Station(5, QStringLiteral("50000005"), QStringLiteral("Five"));
    Station(17, QStringLiteral("50000017"), QStringLiteral("Seventeen"));
    // 98 silent addresses at 80 ms each; the answering two get the default seconds, which they meet
    // also on a heavily loaded machine. The search shows the busy cursor before each address.
    class PacedSearch : public RecordingUiServices {
    public:
        // The search sets intSearchAddress before it shows the cursor, so the factor chosen here
        // already applies to the address asked next. At 80 ms each the 98 silent addresses take
        // about 7.8 seconds altogether.
        void setBusyCursor(bool busy) override
        {
            RecordingUiServices::setBusyCursor(busy);
            const int16_t address = serialSearch().intSearchAddress;
            appSettings().sngTimeoutFactor = address == 5 || address == 17 ? 1.0f : 0.08f;
        }
    };
    auto paced = std::make_unique<PacedSearch>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    // Without this line the checks below would look at the fixture's recorder and not at the one
    // the search has used.
    ui = paced.get();
    setUiServices(std::move(paced));
    fkt_CommSearchSerialDevices();
    // Every address 0 to 99 was asked "INFO?".
    const QByteArray sent = sim.frames().joined(sim::FrameRecord::Received, QStringLiteral("serial"));
    QSet<int> asked;
    // A request carries its address as two digits in front of "SR", so "05SR" yields 5. Repeated
    // requests to one address fall together in the set, and its size counts different addresses.
    const QRegularExpression request(QStringLiteral("(\\d\\d)SR"));
    for (auto it = request.globalMatch(QString::fromLatin1(sent)); it.hasNext();)
        asked.insert(it.next().captured(1).toInt());
    EXPECT_EQ(asked.size(), 100);
    EXPECT_TRUE(asked.contains(0) && asked.contains(99));

    ASSERT_EQ(deviceListView().count(), 2);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("50000005"));
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("Five"));
    EXPECT_EQ(deviceList().slot(1).intAddress, 17);
    EXPECT_EQ(deviceList().slot(1).strCaption, QStringLiteral("Seventeen"));
    EXPECT_EQ(deviceListView().row(1).arrText[kColSerial], QStringLiteral("50000017"));
    EXPECT_EQ(deviceListView().row(1).arrText[kColStation], Text(7251) + QStringLiteral(" Seventeen"));
    ASSERT_FALSE(ui->boxes.isEmpty());
    // The summary is the last box whatever was shown before it, and it carries the number of
    // stations found.
    EXPECT_EQ(ui->boxes.last().text, TextWith(7252, QStringLiteral("2")));
    EXPECT_EQ(ui->boxes.last().caption, Text(7253));
    EXPECT_EQ(ui->searchProgress.last(), 99);
}

// The search is cancelled before it begins. The station at address 0 would answer, so an empty
// list shows that nobody was filed, and the missing box shows that a cancelled search reports no
// count.
TEST_F(OnTheBus, CancelledSearchEndsWithoutSummary)
{
    Station(0, QStringLiteral("12121212"));
    commContext().intWaitAnswers = 0;
    fkt_CommSearchSerialDevices();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceListView().count(), 0);
}

// The station differs from the program's settings in both rate and block check, so a normal search
// would not reach it. Once it is found, the settings it answered with stay in force, rate index 6
// and block check 1.
TEST_F(OnTheBus, ExtendedSearchFindsAStationAtAnotherRateAndBlockCheck)
{
    sim::InstrumentStation* st = Station(1, QStringLiteral("40000001"));
    st->config().baudRate = 19200;
    st->config().blockCheck = true;
    appSettings().bytLogExtSearch = 1;
    // Plays the user's part in the window for the search settings: it ticks the block check and
    // the higher rates, sets the number of combinations to match, and confirms.
    ui->onShowModalForm = [](const QString&, const QString&) {
        SerialSearch& s = serialSearch();
        s.intSearchOk = -1;
        s.intSearchBlockcheck = -1;
        s.intSearchBaudHigh = -1;
        s.lngSearchCombinations = SearchCombinationCount(true, false, true, false);
        return true;
    };
    ui->msgBoxAnswers << vbNo;  // do not search on with these settings
    fkt_CommSearchSerialDevicesExtended();
    ASSERT_EQ(deviceListView().count(), 1);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("40000001"));
    EXPECT_EQ(appSettings().intBaudrate, 6);
    EXPECT_EQ(appSettings().intBlockcheck, 1);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text, Text(7254) + QStringLiteral("\r\n") + Text(7255));
    EXPECT_EQ(ui->boxes[0].caption, Text(7256));
    EXPECT_EQ(ui->boxes[1].text, TextWith(7252, QStringLiteral("1")));
    // 12 attempts at address 0, then 9600 and 19200 with both block checks at address 1.
    EXPECT_EQ(serialSearch().lngSearchTries, 15);
    // The info box counted the attempts until the found one hid it.
    ASSERT_GE(ui->infoTexts.size(), 2);
    // The last info text is the empty one that hides the box, so the final count stands one before
    // it. The size check above keeps this index from going below zero.
    EXPECT_EQ(ui->infoTexts[ui->infoTexts.size() - 2], TextWith(7257, QStringLiteral("15"), QStringLiteral("1200")));
    EXPECT_TRUE(ui->infoTexts.last().isEmpty());
    // The find sized the columns to its row and counted it in the status bar.
    EXPECT_GE(ui->columnSizings, 1);
    EXPECT_GE(ui->statusRefreshes, 1);
}

// Two things must come together for the warning: the bit in the slot's second hardware field and
// the answer PRO from the instrument. The result is 0 only if the user then cancels. The other
// ways out give 1, a refused query included.
TEST_F(OnTheBus, ProfibusWarningOnlyWhenTheInstrumentConfirmsProfibusInput)
{
    struct Case {
        int16_t hardwareBits;   ///< the slot's second hardware field
        const char* answer;     ///< what the instrument keeps for "PBIN?" (nullptr: refuses it)
        int pressed;            ///< the user's answer to the warning
        int16_t result;
        bool warned;
    };
    const Case cases[] = {
        {0, "PRO", vbOK, 1, false},       // no Profibus input in the hardware: not even asked
        {1, "PRO", vbOK, 1, true},
        {1, "PRO", vbCancel, 0, true},
        {1, "DIG", vbCancel, 1, false},   // inputs from elsewhere
        {1, nullptr, vbCancel, 1, false}, // a failed query does not stop the caller
    };
    sim::InstrumentStation* station = Station(3, QStringLiteral("30000003"));
    const int slot = Listed(3, QStringLiteral("30000003"));
    deviceList().slot(slot).strVersion = QStringLiteral("201203");
    for (const Case& c : cases) {
        ui->boxes.clear();
        commands.clear();
        // The list is replaced, so no answer is left over from the case before. The answer is
        // queued twice so that a further box, such as the command layer's report of a refused
        // query, still finds one.
        ui->msgBoxAnswers = {c.pressed, c.pressed};
        // A fault rule stays with the station until it is removed, and a refusal left from another
        // case would suppress the warning expected here.
        station->faults().clear();
        if (c.answer)
            station->setParameter("PBIN", c.answer);
        else
            station->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "PBIN?"));
        deviceList().slot(slot).intTormP2 = c.hardwareBits;
        EXPECT_EQ(fkt_DeviceCheckProfibusInput(static_cast<int16_t>(slot)), c.result) << c.hardwareBits << c.answer;
        // (A refused query is reported by the command layer itself; the warning is the box with its title.)
        QList<RecordingUiServices::Box> warnings;
        for (const RecordingUiServices::Box& box : ui->boxes)
            if (box.caption == Text(7363))
                warnings << box;
        ASSERT_EQ(warnings.size(), c.warned ? 1 : 0) << c.hardwareBits << c.answer;
        // Whether the query went out is checked only where the instrument answers it. There, PBIN?
        // must have been executed exactly when the hardware bit is set.
        if (c.answer) {
            EXPECT_EQ(CommandsOf(QStringLiteral("30000003")).contains(QStringLiteral("PBIN?")), c.hardwareBits != 0);
        }
        if (c.warned) {
            EXPECT_EQ(warnings[0].text, TextWith(7362, QStringLiteral("KIND"), QStringLiteral("\r\n"), QStringLiteral("\r\n"),
                                                  QStringLiteral("\r\n")));
            EXPECT_EQ(warnings[0].style, vbOKCancel | vbExclamation);
        }
    }
}

// -1 means that no station failed to answer, which holds for an empty list too, and 0 that one was
// silent. The selection moves along with the check: after a full pass it rests on the last row,
// after a failure on the silent station. Without readInfo the stations get only the short INFO?
// check, with it the identification queries such as TORM? follow.
TEST_F(OnTheBus, EveryStationAnsweringLeavesTheLastSelected)
{
    Station(3, QStringLiteral("30000003"));
    Station(4, QStringLiteral("40000004"));
    EXPECT_EQ(fkt_DataCheckAllStationsAvailable(false), -1);  // an empty list
    Listed(3, QStringLiteral("30000003"));
    Listed(4, QStringLiteral("40000004"));
    for (const bool readInfo : {false, true}) {
        commands.clear();
        EXPECT_EQ(fkt_DataCheckAllStationsAvailable(readInfo), -1) << readInfo;
        EXPECT_EQ(deviceListView().intSelected, 1);
        EXPECT_EQ(commContext().intCurrentDevice, 1);
        EXPECT_TRUE(CommandsOf(QStringLiteral("30000003")).contains(QStringLiteral("INFO?")));
        EXPECT_EQ(CommandsOf(QStringLiteral("40000004")).contains(QStringLiteral("TORM?")), readInfo);
    }
    // A station that does not answer stops the check there.
    Listed(9, QStringLiteral("90000009"));
    EXPECT_EQ(fkt_DataCheckAllStationsAvailable(false), 0);
    EXPECT_EQ(deviceListView().intSelected, 2);
}

// A cancelled selection gives -1 just like a station that answered, so the result alone does not
// tell them apart: a caller has to look at intCurrentDevice, which is -1 after a cancel. 0 means
// that the chosen station did not answer, and it stays the current device all the same.
TEST_F(OnTheBus, DeviceSelectionIdentifiesTheChosenStationOrNothingAfterCancel)
{
    Station(3, QStringLiteral("30000003"));
    Listed(3, QStringLiteral("30000003"));
    Listed(9, QStringLiteral("90000009"));  // silent
    struct Case { int16_t chosen; int16_t result; };
    for (const Case c : {Case{0, -1}, Case{-1, -1}, Case{1, 0}}) {
        commContext().intCurrentDevice = 0;
        ui->modalForms.clear();
        // Does what the selection window does on closing: it stores the choice first and then
        // reports that the selection is done. The handler refers to this round's case and is
        // therefore set anew in each round.
        ui->onShowModalForm = [&](const QString& name, const QString&) {
            EXPECT_EQ(name, QStringLiteral("frmDeviceSel"));
            commContext().intCurrentDevice = c.chosen;
            sub_DataDeviceSelDone();
            return true;
        };
        EXPECT_EQ(fkt_DataSelectDevice(true), c.result) << c.chosen;
        EXPECT_EQ(commContext().intCurrentDevice, c.chosen);
        EXPECT_EQ(ui->modalForms.size(), 1);
    }
    // Slot 0 was listed without an identification, so a version equal to the station's own shows
    // that the selection has read it.
    EXPECT_EQ(deviceList().slot(0).strVersion, sim.station(QStringLiteral("30000003"))->config().version);
}

// Both starts go through the same stages: a selected station, the password guard, the link to the
// station, and only then the window. Each stage is made to fail or pass in turn, and the number of
// windows shown tells how far the start came.
TEST_F(OnTheBus, ResetWindowsOpenForTheSelectedStationOnceGuardAndLinkAllow)
{
    Station(3, QStringLiteral("30000003"));
    Listed(3, QStringLiteral("30000003"));
    struct Case { void (*start)(); const char* form; int guardText; };
    const Case cases[] = {{&sub_DataStartDefaultInit, "frmReset", 7110}, {&sub_DataStartStatisticReset, "frmStatisticReset", 7109}};
    for (const Case& c : cases) {
        // Nothing selected: the selection message and no window.
        deviceListView().intSelected = -1;
        ui->boxes.clear();
        ui->modalForms.clear();
        appSettings().bytUserlevel = 1;
        c.start();
        EXPECT_TRUE(ui->modalForms.isEmpty()) << c.form;
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].caption, Text(7301));

        // High security: the password prompt asks the guard's question first.
        deviceListView().intSelected = 0;
        appSettings().bytUserlevel = 0;
        appSettings().strProgramPassword = QStringLiteral("stored");
        ui->modalForms.clear();
        ui->onShowModalForm = [](const QString&, const QString&) { return true; };  // granted
        c.start();
        ASSERT_EQ(ui->modalForms.size(), 2) << c.form;
        EXPECT_EQ(ui->modalForms[0], qMakePair(QStringLiteral("frmValidation"), Text(c.guardText)));
        EXPECT_EQ(ui->modalForms[1].first, QLatin1String(c.form));
        EXPECT_EQ(commContext().intCurrentDevice, 0);

        // Refused at the prompt: no window.
        ui->modalForms.clear();
        // The prompt reports a refusal by emptying strExpectedPassword, not by its return value,
        // which is true here as in the granted case. Only the prompt itself is then counted.
        ui->onShowModalForm = [](const QString&, const QString&) {
            appState().strExpectedPassword.clear();
            return true;
        };
        c.start();
        EXPECT_EQ(ui->modalForms.size(), 1) << c.form;
        ui->onShowModalForm = {};
    }
}

// A question and the password prompt replace each other: level 1 asks with a box, level 0 with the
// prompt and no box. The result is 1 when the interpreter window was opened and 0 when the user
// said no. The window names are compared in order, so the prompt has to come before the
// interpreter.
TEST_F(OnTheBus, CommandInterpreterAsksAtLowSecurityAndOpensAtOnceAfterThePassword)
{
    Station(3, QStringLiteral("30000003"));
    Listed(3, QStringLiteral("30000003"));
    deviceListView().intSelected = 0;
    appSettings().strProgramPassword = QStringLiteral("stored");
    struct Case { uint8_t userlevel; QList<int> answers; int boxes; QStringList forms; int16_t result; };
    const Case cases[] = {
        {1, {vbYes}, 1, {QStringLiteral("frmSCPI")}, 1},
        {1, {vbNo}, 1, {}, 0},
        {0, {}, 0, {QStringLiteral("frmValidation"), QStringLiteral("frmSCPI")}, 1},
    };
    for (const Case& c : cases) {
        appSettings().bytUserlevel = c.userlevel;
        ui->boxes.clear();
        ui->modalForms.clear();
        ui->msgBoxAnswers = c.answers;
        EXPECT_EQ(fkt_DataStartCommandInterpreter(), c.result);
        ASSERT_EQ(ui->boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(ui->boxes[0].text, TextWith(7373, Text(1014), QStringLiteral("\r\n\r\n")));
            EXPECT_EQ(ui->boxes[0].caption, Text(7374));
        }
        QStringList forms;
        for (const auto& f : ui->modalForms)
            forms << f.first;
        EXPECT_EQ(forms, c.forms);
    }
}
