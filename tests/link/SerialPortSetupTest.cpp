/*
 * Exercises how the instrument line and the PLC line are set up from the application settings:
 * timeouts, settings text, opening, reopening, refusal and error reporting, then raw reads and
 * writes. Tests change the global settings, call fkt_SerialInitInterface or
 * fkt_SerialInitSpsInterface, and check the result code, the mock ports, the recorded message
 * boxes and the shared comm context. The two lines depend on each other, because they may not hold
 * the same COM number. The last test leaves the mocks and uses a real device path.
 */
#include "LinkTestSupport.h"
#include "common/TestSupport.h"

#include "link/EthernetLine.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSpsServer.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Adds access to the PLC port to the LinkTest fixture, which already supplies the instrument port,
// the recorded message boxes and the mock port system.
class PortSetup : public LinkTest {
protected:
    // The cast is unchecked, so it holds only while the PLC port comes from the mock port system.
    // The port object must exist before this is called.
    MockSerialPort& Plc() { return *static_cast<MockSerialPort*>(commContext().objPlcPort.get()); }
};

}  // namespace

// The base time comes from the baud index and is then changed by the timing mode. At index 5 and
// factor 1, mode 0 gives 6000, mode 1 a sixth (1000), mode 2 double (12000) and mode 3 a seventh
// (857). An unknown mode such as 9 counts like mode 0.
TEST(SerialTimeouts, ByBaudRateTimingModeFactorAndExtraTime)
{
    // Port -1 means Ethernet, where baud index and mode have no effect: factor 2 gives 10000 in
    // modes 0 and 3. An extra of -1 adds 8000 on both kinds of line, so the last row expects
    // 18000.
    struct Case {
        int16_t port;
        int16_t baud;
        int16_t mode;
        float factor;
        int16_t extra;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 5, 0, 1.0f, 0, 6000},   {0, 5, 1, 1.0f, 0, 1000},   {0, 5, 2, 1.0f, 0, 12000},
        {0, 5, 2, 1.0f, -1, 20000}, {0, 5, 3, 1.0f, 0, 857},    {0, 5, 4, 1.0f, 0, 6000},
        {0, 5, 9, 1.0f, 0, 6000},   {0, 0, 0, 1.0f, 0, 200000}, {0, 10, 1, 1.0f, 0, 58},
        {0, 11, 0, 1.0f, 0, 0},     {0, 11, 0, 1.0f, -1, 8000}, {0, 7, 0, 2.0f, 0, 3000},
        {-1, 5, 0, 2.0f, 0, 10000}, {-1, 5, 3, 2.0f, 0, 10000}, {-1, 0, 2, 2.0f, -1, 18000},
    };
    for (const Case& c : cases) {
        // Settings and context are global, so both are reset per row to keep one row's values out
        // of the next.
        resetAppSettings();
        resetCommContext();
        appSettings().intPort = c.port;
        appSettings().sngTimeoutFactor = c.factor;
        sub_SerialSetTimeouts(c.mode, c.baud, c.extra);
        EXPECT_EQ(commContext().lngAnswerTimeout, c.expected) << c.port << "/" << c.baud << "/" << c.mode;
        EXPECT_EQ(commContext().lngSelectTimeout, c.expected);
        EXPECT_EQ(commContext().intTimingMode, c.mode);
    }
    resetCommContext();
}

// Mode 4 multiplies the base by sngMeasTimeout: 6000 * 1.5 = 9000. Mode 3 divides it by
// sngMeasTimeoutFactor: 6000 / 4 = 1500, and the 1.5 still set from before plays no part.
TEST(SerialTimeouts, MeasurementModesUseTheirSettings)
{
    resetAppSettings();
    appSettings().sngMeasTimeout = 1.5f;
    sub_SerialSetTimeouts(4, 5, 0);
    EXPECT_EQ(commContext().lngAnswerTimeout, 9000);
    appSettings().sngMeasTimeoutFactor = 4.0f;
    sub_SerialSetTimeouts(3, 5, 0);
    EXPECT_EQ(commContext().lngAnswerTimeout, 1500);
    resetCommContext();
}

// Both arguments are table indexes, not literal values. An index outside its table still yields
// valid text: baud 11 becomes 9600 and format 9 the same O,7,1 as format 5. The PLC line has its
// own shorter baud numbering, in which 1 is 19200 and 4 is 115200, with 9600 for anything else
// tried here.
TEST(SerialSettingsText, BaudRateAndDataFormat)
{
    EXPECT_EQ(SerialSettingsText(5, 0), QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(SerialSettingsText(10, 1), QStringLiteral("115200,E,8,1"));
    EXPECT_EQ(SerialSettingsText(0, 2), QStringLiteral("300,O,8,1"));
    EXPECT_EQ(SerialSettingsText(8, 3), QStringLiteral("56000,N,8,2"));
    EXPECT_EQ(SerialSettingsText(6, 4), QStringLiteral("19200,E,7,1"));
    EXPECT_EQ(SerialSettingsText(7, 5), QStringLiteral("38400,O,7,1"));
    EXPECT_EQ(SerialSettingsText(9, 6), QStringLiteral("57600,N,7,2"));
    EXPECT_EQ(SerialSettingsText(11, 9), QStringLiteral("9600,O,7,1"));
    EXPECT_EQ(SpsBaudText(1), QStringLiteral("19200"));
    EXPECT_EQ(SpsBaudText(4), QStringLiteral("115200"));
    EXPECT_EQ(SpsBaudText(0), QStringLiteral("9600"));
    EXPECT_EQ(SpsBaudText(5), QStringLiteral("9600"));
}

TEST_F(PortSetup, OpensTheConfiguredComPortWithItsSettings)
{
    // intPort counts from zero, so 15 is COM 16, the highest number accepted.
    appSettings().intPort = 15;
    appSettings().intBaudrate = 10;
    appSettings().intDataformat = 1;
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_TRUE(Instrument().isOpen());
    EXPECT_EQ(Instrument().commPort(), 16);
    EXPECT_EQ(Instrument().settings(), QStringLiteral("115200,E,8,1"));
    EXPECT_EQ(Instrument().inputBufferSize(), 512);
    EXPECT_EQ(commContext().lngAnswerTimeout, 350);
}

// Setting 16 would be COM 17. It is refused with kLinkFailed, unlike a port within the range that
// is merely absent, which gives kLinkInterfaceUnusable.
TEST_F(PortSetup, PortAboveCom16IsRefused)
{
    appSettings().intPort = 16;
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkFailed);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, fkt_SystemGetText(9093) + QStringLiteral("\r\n\r\n") + fkt_SystemGetText(9095));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error [TARVENTIS]"));
    EXPECT_EQ(ui->boxes[0].style, vbCritical);
}

TEST_F(PortSetup, MissingComPortIsUnusable)
{
    appSettings().intPort = 2;
    // The mock's set of present ports holds COM numbers counted from one, so setting 2 matches
    // entry 3.
    ports->presentPorts.remove(3);
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkInterfaceUnusable);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected Interface (COM 3) cannot not be used! [TARVENTIS]"));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error"));
}

// Switching to Ethernet must release the COM port even though the call itself reports the
// interface as unusable.
TEST_F(PortSetup, EthernetClosesTheComPortAndIsUnusableUntilItsTransportComes)
{
    appSettings().intPort = 0;
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    appSettings().intPort = -1;
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkInterfaceUnusable);
    EXPECT_FALSE(Instrument().isOpen());
}

// The order matters: computing with index 11 would give a timeout of 0, as the table in the first
// test shows. The corrected index 5 is written back to the settings and leads to 6000.
TEST_F(PortSetup, BaudRateOutsideTheTableIsCorrectedBeforeTheTimeoutsAreComputed)
{
    appSettings().intBaudrate = 11;
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(Instrument().settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(appSettings().intBaudrate, 5);
    EXPECT_EQ(commContext().lngAnswerTimeout, 6000);
    EXPECT_EQ(commContext().lngSelectTimeout, 6000);
}

// The first argument is the timing mode. A change of mode alone updates the context but leaves the
// open port untouched.
TEST_F(PortSetup, UnchangedSettingsDoNotReopenThePort)
{
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    ASSERT_EQ(fkt_SerialInitInterface(1, -1), kLinkDone);
    EXPECT_EQ(Instrument().openCount, 1);
    EXPECT_EQ(Instrument().closeCount, 0);
    EXPECT_EQ(commContext().intTimingMode, 1);
}

TEST_F(PortSetup, ChangedSettingsReopenThePort)
{
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    appSettings().intBaudrate = 6;
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(Instrument().openCount, 2);
    EXPECT_EQ(Instrument().closeCount, 1);
    EXPECT_EQ(Instrument().settings(), QStringLiteral("19200,N,8,1"));
}

// A single station with a value below 10 is enough to set the flag for the whole bus. The flag is
// worked out again on the second call although the port settings have not changed.
TEST_F(PortSetup, OneStationBelowTenSwitchesTheBusToSeparateSelection)
{
    DeviceList& devices = deviceList();
    devices.bytCount = 3;
    for (int i = 0; i < 3; ++i) {
        devices.slot(i).intAddress = static_cast<int16_t>(i + 1);
        devices.slot(i).intTormP3 = 10;
    }
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(commContext().intSeparateSelection, 0);
    devices.slot(2).intTormP3 = 9;
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(commContext().intSeparateSelection, -1);
}

TEST_F(PortSetup, PortErrorsGiveMinus5OrMinus1AndAreReportedWhenAsked)
{
    struct Case { int error; int16_t showErrors; int16_t result; int boxes; };
    const Case cases[] = {
        {8005, -1, kLinkInterfaceUnusable, 1},
        {8002, 0, kLinkInterfaceUnusable, 0},
        {8012, -1, kLinkInterfaceUnusable, 1},
        {8015, -1, kLinkFailed, 1},
    };
    for (const Case& c : cases) {
        resetCommContext();
        ui->boxes.clear();
        // The port is created ahead of the init call because the error has to be injected into the
        // very object which that call then opens.
        fkt_SerialCreatePort(commContext().objInstrumentPort);
        Instrument().injectOpenError(c.error);
        // With showErrors 0 the result code stays the same and only the message box is left out,
        // as the 8002 row checks.
        EXPECT_EQ(fkt_SerialInitInterface(0, c.showErrors), c.result) << c.error;
        ASSERT_EQ(ui->boxes.size(), c.boxes) << c.error;
        if (c.boxes && c.error == 8015) {
            EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
            EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Error code: 8015")));
        }
    }
}

// In viewer mode both init calls report success without asking the port system for a port, so its
// list stays empty.
TEST_F(PortSetup, ProtocolViewerOpensNoPorts)
{
    appState().bProtocolViewer = true;
    EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_TRUE(ports->ports.isEmpty());
}

TEST_F(PortSetup, PlcPortOnTheInstrumentsComNumberBecomesNone)
{
    // The two settings count differently: intPort 2 and intSpsPort 3 both mean COM 3. The PLC side
    // gives way, its setting becomes 0 for none, and the call still succeeds.
    appSettings().intPort = 2;
    appSettings().intSpsPort = 3;
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_EQ(appSettings().intSpsPort, 0);
    EXPECT_FALSE(Plc().isOpen());
    EXPECT_FALSE(commContext().timSpsPort().isActive());
}

TEST_F(PortSetup, PlcComPortOpensWithItsBaudRateAndStartsThePollTimer)
{
    appSettings().intSpsPort = 5;
    appSettings().intSpsBaudrate = 4;
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_TRUE(Plc().isOpen());
    EXPECT_EQ(Plc().commPort(), 5);
    EXPECT_EQ(Plc().settings(), QStringLiteral("115200,N,8,1"));
    EXPECT_TRUE(commContext().timSpsPort().isActive());
    // The timer interval is in milliseconds, so the PLC line is polled about three times a second.
    EXPECT_EQ(commContext().timSpsPort().interval(), 300);
}

// Three failures in turn: a number above 16, a port that is absent, and a port that is present but
// fails to open. After the last one the poll timer must not run.
TEST_F(PortSetup, PlcPortRefusalsAndErrors)
{
    appSettings().intSpsPort = 17;
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkFailed);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error [PLC]"));

    ui->boxes.clear();
    appSettings().intSpsPort = 4;
    ports->presentPorts.remove(4);
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkInterfaceUnusable);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected Interface (COM 4) cannot not be used! [PLC]"));

    ui->boxes.clear();
    ports->presentPorts.insert(4);
    // The earlier call has left a PLC port object behind, which is what makes it possible to
    // inject the error here.
    Plc().injectOpenError(8002);
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkInterfaceUnusable);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("The selected Interface (COM 4) cannot not be used!")));
    EXPECT_FALSE(commContext().timSpsPort().isActive());
}

TEST_F(PortSetup, PlcTcpServerListensAndStartsThePollTimer)
{
    appSettings().intSpsPort = -1;
    appSettings().lngSpsTcpPort = 0;  // any free port
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_TRUE(WskSpsPort().isListening());
    EXPECT_TRUE(commContext().timSpsPort().isActive());
    // Going from the TCP server (-1) to no PLC port (0) has to stop the poll timer as well.
    appSettings().intSpsPort = 0;
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_FALSE(commContext().timSpsPort().isActive());
}

TEST_F(PortSetup, PlcTcpServerListensOnTheConfiguredAddressOnly)
{
    appSettings().intSpsPort = -1;
    appSettings().lngSpsTcpPort = 0;
    appSettings().strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    // The system picked the port because the setting is 0, so the actual number is read back from
    // the listening server.
    const auto port = static_cast<quint16>(WskSpsPort().localPort());
    QTcpSocket bound;
    bound.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    EXPECT_TRUE(bound.waitForConnected(2000));
    QTcpSocket other;
    // A server listening on all interfaces could also be reached at this second loopback address,
    // so the failed connection shows that the bind address was honoured.
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    EXPECT_FALSE(other.waitForConnected(2000));

    appSettings().strSpsTcpBindAddress = unknownHostName();
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkFailed);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    // Unlike a COM port that fails to open, a failed listen keeps the timer running, since the
    // poll is what makes the next attempt.
    EXPECT_TRUE(commContext().timSpsPort().isActive()) << "the pump tries the port again";
}

// The PLC gets COM 2 first, then intPort 1 claims the same COM 2. The instrument wins here too, so
// initialising it closes the PLC port.
TEST_F(PortSetup, InstrumentPortTakesOverTheComPortOfThePlc)
{
    appSettings().intSpsPort = 2;
    appSettings().intPort = 5;
    ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    ASSERT_TRUE(Plc().isOpen());
    appSettings().intPort = 1;
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_FALSE(Plc().isOpen());
    EXPECT_TRUE(Instrument().isOpen());
}

TEST_F(PortSetup, RawWriteAndInputRead)
{
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    EXPECT_EQ(fkt_SerialWriteRaw(QStringLiteral("05PO") + QChar(ENQ)), 1);
    EXPECT_EQ(Instrument().writtenData(), Ctl("05PO<ENQ>"));
    EXPECT_EQ(fkt_SerialReadInput(), QString());
    // Received bytes are decoded as Windows-1252, not Latin-1: 0x80 becomes the euro sign U+20AC,
    // while 0xE4 keeps its value.
    Instrument().feedReceived(QByteArray("\x02\xe4\x80\x03", 4));
    EXPECT_EQ(fkt_SerialReadInput(), QString(QChar(STX)) + QChar(0xE4) + QChar(0x20AC) + QChar(ETX));

    // With Ethernet selected a raw write still returns 1, but nothing may reach the COM port. The
    // buffer is cleared first because it holds the bytes from above.
    appSettings().intPort = -1;
    Instrument().clearWritten();
    EXPECT_EQ(fkt_SerialWriteRaw(QStringLiteral("x")), 1);
    EXPECT_TRUE(Instrument().writtenData().isEmpty());
}

// Failure is raised as a RuntimeError, not returned as a code, so callers must catch it. Creating
// the port object without opening it makes no difference.
TEST_F(PortSetup, RawWriteToAClosedPortRaisesForTheCallersTrap)
{
    EXPECT_THROW(fkt_SerialWriteRaw(QStringLiteral("x")), RuntimeError);
    fkt_SerialCreatePort(commContext().objInstrumentPort);
    EXPECT_THROW(fkt_SerialWriteRaw(QStringLiteral("x")), RuntimeError);
}

TEST_F(PortSetup, AnyDialogOpen)
{
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), 0);
    // The measurement window is no dialog during which the PLC line waits.
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), 0);
    QObject scpi;
    sub_SystemDialogOpened(&scpi);
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), -1);
}

TEST_F(PortSetup, LastErrorAccessors)
{
    commContext().intLastErrorNo = 203;
    commContext().strLastErrorText = QStringLiteral("t");
    EXPECT_EQ(fkt_SerialGetLastErrorNo(), 203);
    EXPECT_EQ(fkt_SerialGetLastErrorText(), QStringLiteral("t"));
}

// COM n reads entry n - 1 of arrComPorts. Where no device is configured, the name falls back to
// /dev/ttyS with the same n - 1, so COM 17 gives ttyS16.
TEST_F(PortSetup, ComNumbersMapToConfiguredDevices)
{
#ifndef Q_OS_WIN
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("/dev/ttyS2"));
    appSettings().arrComPorts[2] = QStringLiteral("/dev/pts/7");
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(ComPortDevice(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(ComPortDevice(17), QStringLiteral("/dev/ttyS16"));
#else
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("COM3"));
#endif
}

TEST_F(PortSetup, QtPortsReportMissingDevices)
{
    // Dropping the mock system makes the calls below work on a real device path. Entry 8 belongs
    // to COM 9.
    setSerialPortSystem(nullptr);
    appSettings().arrComPorts[8] = QStringLiteral("/nonexistent/tty-for-test");
    EXPECT_EQ(fkt_ToolsIsComPortPresent(9), 0);
    auto port = serialPortSystem().createPort();
    port->setCommPort(9);
    try {
        port->open();
        FAIL() << "opened a missing device";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrPortInvalid);
    }
    // Settings text that cannot be parsed and a write to a port that never opened both raise, so
    // neither passes silently.
    EXPECT_THROW(port->setSettings(QStringLiteral("fast")), RuntimeError);
    EXPECT_THROW(port->write("x"), RuntimeError);
}
