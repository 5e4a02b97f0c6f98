// The two lines behind LinkTransport: what each answers, and that the settings' port chooses it.

#include "LinkTestSupport.h"

#include "link/LinkRequest.h"
#include "link/LinkTransport.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"

namespace tormelle::test {
namespace {

// The numbers of the two stations cross over: slot 0 has bus address 7 and an IP address ending in
// 012, slot 1 has bus address 12 and one ending in 007. The number 12 therefore means slot 1 on
// the serial line and slot 0 on Ethernet.
class LinkTransportTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it supplies the fresh device table that the lines
        // below fill.
        LinkTest::SetUp();
        DeviceList& devices = deviceList();
        devices.bytCount = 2;
        DeviceSlot& a = devices.slot(0);
        a.intAddress = 7;
        a.strIpAddress = QStringLiteral("192.168.000.012");
        a.strSerialNo = QStringLiteral("123456");
        a.strVersion = QStringLiteral("201001");
        a.strEthernetFw = QStringLiteral("E1.07");
        DeviceSlot& b = devices.slot(1);
        b.intAddress = 12;
        b.strIpAddress = QStringLiteral("192.168.000.007");
    }
};

struct LineCase {
    const char* name;
    int16_t port;
    StationAddressing addressing;
    bool sharesStations, fixedSpeed, repeatsAnswerTimeouts, reportsIntoMeasMessages;
    const char* plcIdOfSlot0;
    int16_t slotOfPlcId12;
    QStringList traceFields;
};

TEST_F(LinkTransportTest, EachLineAnswersWhatDiffersAndTheSettingsChooseIt)
{
    const LineCase cases[] = {
        {"serial", 0, StationAddressing::Bus, false, false, false, false, "7", 1,
         {QStringLiteral("7"), QStringLiteral("123456"), QStringLiteral("201001"), QString()}},
        {"ethernet", kPortEthernet, StationAddressing::Ip, true, true, true, true, "012", 0,
         {QStringLiteral("192.168.000.012"), QStringLiteral("123456"), QStringLiteral("201001"),
          QStringLiteral("E1.07")}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        appSettings().intPort = c.port;
        // Fetched after the port is set, and again in each pass, because the port in the settings
        // decides which line comes back.
        const LinkTransport& line = linkTransport();
        EXPECT_EQ(line.addressing(), c.addressing);
        EXPECT_EQ(line.sharesStations(), c.sharesStations);
        EXPECT_EQ(line.fixedSpeed(), c.fixedSpeed);
        EXPECT_EQ(line.repeatsAnswerTimeouts(), c.repeatsAnswerTimeouts);
        EXPECT_EQ(line.reportsIntoMeasMessages(), c.reportsIntoMeasMessages);
        // The serial id is the plain bus address, 7, while the Ethernet id is the last part of the
        // IP address with its leading zero, 012.
        EXPECT_EQ(line.plcStationId(deviceList().slot(0)), QLatin1String(c.plcIdOfSlot0));
        // 12 must also find the id written 012, so the Ethernet search cannot be a plain text
        // comparison.
        EXPECT_EQ(line.findPlcStation(QStringLiteral("12")), c.slotOfPlcId12);
        // Text that is no number and a number without a station both give -1, since 0 is a valid
        // slot.
        EXPECT_EQ(line.findPlcStation(QStringLiteral("x")), -1);
        EXPECT_EQ(line.findPlcStation(QStringLiteral("99")), -1);
        EXPECT_EQ(line.traceStationFields(deviceList().slot(0)), c.traceFields);
    }
}

TEST_F(LinkTransportTest, TheSerialTimeoutFollowsBaudAndModeTheEthernetOneIsTheUdpWait)
{
    AppSettings& s = appSettings();
    s.sngUdpTimeout = 750.0f;
    s.intPort = 0;
    // With the same baud value 5 the mode alone moves the wait: 1000 for the search, 6000 for
    // ordinary traffic, 12000 for a transfer. The UDP time-out of 750 must not show here.
    EXPECT_EQ(linkTransport().answerTimeout(kTimingOrdinary, 5), 6000.0);
    EXPECT_EQ(linkTransport().answerTimeout(kTimingSearch, 5), 1000.0);
    EXPECT_EQ(linkTransport().answerTimeout(kTimingTransfer, 5), 12000.0);
    s.intPort = kPortEthernet;
    for (const int16_t mode : {kTimingOrdinary, kTimingSearch, kTimingTransfer, kTimingMeasPolling, kTimingMeasData})
        EXPECT_EQ(linkTransport().answerTimeout(mode, 5), 750.0) << mode;
}

TEST_F(LinkTransportTest, OnlyTheSerialLineWritesToTheInstrumentPort)
{
    OpenBus(5);
    Instrument().clearWritten();
    appSettings().intPort = kPortEthernet;
    // The return value is 1 on both lines, so it cannot tell where the text went; the port's
    // record can.
    EXPECT_EQ(fkt_SerialWriteRaw(QStringLiteral("05PO")), 1);
    EXPECT_TRUE(Instrument().writtenData().isEmpty());
    appSettings().intPort = 0;
    EXPECT_EQ(fkt_SerialWriteRaw(QStringLiteral("05PO")), 1);
    EXPECT_EQ(Instrument().writtenData(), QByteArray("05PO"));
}


TEST_F(LinkTransportTest, ARequestOfATimingModeCarriesItsWaitsWhateverTheLinkIsSetTo)
{
    AppSettings& s = appSettings();
    s.sngUdpTimeout = 750.0f;
    s.sngMeasTimeout = 0.5f;
    s.sngTimeoutFactor = 2.0f;
    s.intBaudrate = 5;
    for (const int16_t port : {int16_t{0}, kPortEthernet}) {
        s.intPort = port;
        for (const char* command : {"MALL?", "KURX? 3", "REDY!", "PRNR! 2"}) {
            SCOPED_TRACE(std::to_string(port) + " " + command);
            const QString text = QString::fromLatin1(command);
            // What the link set to the cycle data's waits gives …
            sub_SerialSetTimeouts(kTimingMeasData, s.intBaudrate, 0);
            const LinkRequest set = MakeLinkRequest(0, text);
            // … the request of that timing mode carries while the link is set to other waits.
            CommContext& ctx = commContext();
            // These waits of 1 are planted so that a request reading them from the context,
            // instead of deriving them from its timing mode, would fail the comparisons below.
            ctx.intTimingMode = kTimingSearch;
            ctx.lngAnswerTimeout = 1;
            ctx.lngSelectTimeout = 1;
            const LinkRequest carried = MakeLinkRequest(0, text, kTimingMeasData);
            EXPECT_EQ(carried.timeoutMs, set.timeoutMs);
            EXPECT_EQ(carried.selectTimeoutMs, set.selectTimeoutMs);
            EXPECT_EQ(carried.attempts, set.attempts);
            // Without a timing mode the request takes the link's current waits, which shows that
            // the planted values took effect.
            EXPECT_NE(MakeLinkRequest(0, text).timeoutMs, set.timeoutMs);
        }
    }
}

}  // namespace
}  // namespace tormelle::test
