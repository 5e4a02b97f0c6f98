// The start procedure with the program's own wiring: the PLC line on its poll timer with the start
// and end lines, the PLC's way into measurement mode, the reservation renewal on the main window's
// 2-second tick over UDP, the instrument sockets at start-up and exit, and windows of other areas
// that are not part of the program yet.

#include "ShellTestSupport.h"

#include "../toolbox/WindowChecks.h"

#include "../link/MockSerialPort.h"
#include "InstrumentSimulator.h"

#include "common/TestSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceReady.h"
#include "devices/frmProperties.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "devices/modReservation.h"
#include "link/CSocketMaster.h"
#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modSerialSps.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/frmProcessCapability.h"
#include "protocols/frmResultStoreBuild.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "shell/ShellHooks.h"
#include "shell/ShellWiring.h"
#include "shell/modMain.h"
#include "shell/modMainStart.h"
#include "toolbox/AppPaths.h"
#include "toolbox/FormDialog.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/frmProgress.h"
#include "paramxfer/modDownload.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Fixture that runs the program's real Main against test settings and keeps the resulting main
// window until TearDown. A test goes in a fixed order: mock ports if it needs the PLC, then
// WriteSettings (and WriteDeviceList), then Run, because the start opens its ports and reads its
// files inside Run. Afterwards the test feeds the mocked port or clicks in the window and waits
// with qWaitFor, which keeps the timers and sockets served, since Run itself starts no event loop.
class Wiring : public ShellWindowTest {
protected:
    // The keys are pasted directly between two section headers, so interfaceKeys must end with
    // "\r\n"; otherwise "[INTERNATIONAL]" would be glued to the last key. What comes in more
    // follows the keys of [INTERNATIONAL] and therefore begins with a section header of its own,
    // as "[MEASURE]\r\nMeasModeDelay=0\r\n" does.
    void WriteSettings(const QByteArray& interfaceKeys, const QByteArray& more = {})
    {
        writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                      "[INTERFACE]\r\n" + interfaceKeys + "[INTERNATIONAL]\r\nLanguage=1\r\nHelp=1\r\n" + more);
    }

    /// The device list file of Ethernet stations (serial number, address).
    void WriteDeviceList(const QList<QPair<QString, QString>>& stations)
    {
        // The stations go through the in-memory list because the file is written by the program's
        // own save routine, which gives it the format the start reads.
        for (const auto& [serial, ip] : stations)
            AddStation(0, serial, QStringLiteral("Station ") + serial, ip);
        ASSERT_EQ(fkt_FileSaveDevicesIni(QString()), 1);
        // Memory is emptied after the save, so what the start lists can come only from the file.
        // Done before the save, the reset would leave nothing to write.
        resetDeviceList();
        resetDeviceListView();
    }

    /// The start procedure with every hook the program installs (only the instance check is the
    /// test's), without the event loop.
    void Run(const std::function<void(ShellHooks&)>& adjust = {}, const QStringList& arguments = {})
    {
        // Splash and event loop are off so that Main returns to the test, and the UI services are
        // not installed so that the test's recorder behind ui stays in place.
        StartOptions options;
        options.showSplash = false;
        options.runEventLoop = false;
        options.installUiServices = false;
        options.arguments = arguments;
        // The instance check is replaced first and the test's adjust runs last, so a test can
        // override any hook, this one included. adjust is captured by copy, which keeps it valid
        // whenever Main calls back.
        options.adjustHooks = [adjust](ShellHooks& h) {
            h.isAlreadyRunning = [] { return false; };
            if (adjust)
                adjust(h);
        };
        // Main hands the window over here, and the fixture takes ownership. That is why the window
        // is still alive after Main has returned.
        options.onStarted = [this](frmMain* f) { started.reset(f); };
        // The cast is unchecked, so the test process must have created a QApplication and not a
        // bare QCoreApplication.
        ASSERT_EQ(Main(*static_cast<QApplication*>(QCoreApplication::instance()), options), 0);
        ASSERT_TRUE(started);
    }

    // The order matters. Measurement mode ends first, while its main window still exists; the
    // global main form pointer is cleared before the window is destroyed, so nothing can reach it
    // through that pointer; the sockets and the measurement mode control are reset last, so the
    // next test starts without this one's.
    void TearDown() override
    {
        EndMeasMode();
        if (started)
            setMainForm(nullptr);
        started.reset();
        ShellWindowTest::TearDown();
        resetWinsocks();
        setMeasModeControl(nullptr);
    }

    /// Ends a running measurement mode as its end button does and waits until the window is gone.
    static void EndMeasMode()
    {
        // With no measurement window loaded there is nothing to do, which lets TearDown call this
        // after every test.
        if (!fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMeas"))
                if (auto* end = w->findChild<QPushButton*>(QStringLiteral("cmdMeas")))
                    end->click();
        // The click does not guarantee that the window is gone on return, so events run for up to
        // 20 seconds. An EXPECT, not an ASSERT, records a failure and lets the teardown go on.
        EXPECT_TRUE(QTest::qWaitFor([] { return !fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")); }, 20000));
    }

    /// The mocked PLC port (COM2) once the start has opened it.
    MockSerialPort* PlcPort(MockSerialPortSystem& ports)
    {
        // Only an open port counts, so the result is null before the start has opened COM2 and
        // again after the exit has closed it. Tests that look at the port after closing the window
        // fetch the pointer beforehand.
        for (MockSerialPort* port : ports.ports)
            if (port->isOpen() && port->commPort() == 2)
                return port;
        return nullptr;
    }

    // Owns the main window from onStarted until TearDown. Closing the window in a test does not
    // delete this pointer's object, so its members stay readable afterwards.
    std::unique_ptr<frmMain> started;
};

}  // namespace

// Covers both directions of the PLC line: the queued start line goes out, then a fed command comes
// back answered, both driven by the poll timer while qWaitFor runs the events.
TEST_F(Wiring, PlcPollTimerSendsTheStartLineAndAnswersCommands)
{
    // Installed before Run, because the start opens the PLC port and must find the mocked system
    // by then.
    MockSerialPortSystem& ports = installMockSerialPorts();
    WriteSettings("Port=-1\r\nSpsPort=2\r\nSpsSpontMsg=1\r\n");
    Run();
    EXPECT_TRUE(commContext().timSpsPort().isActive());
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);

    // The start line waited in the queue until the port was open; the timer's pump sends it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains("@1 Tormelle 4720 VORA started.\r\n"); }, 5000));
    // Without the start line in the buffer the answer can be compared as a whole: "GNA" must yield
    // exactly ":1 0\r\n" and nothing besides.
    plc->clearWritten();
    plc->feedReceived("GNA\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData() == ":1 0\r\n"; }, 5000)) << plc->writtenData().toStdString();
}

// Checks the order of the exit: the end line has to be written while the port is still open, since
// a queued line would be lost once the port is closed.
TEST_F(Wiring, EndLineLeavesBeforeThePlcPortCloses)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    WriteSettings("Port=-1\r\nSpsPort=2\r\nSpsSpontMsg=1\r\n");
    Run();
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);
    // Waits until the start line has left the queue. If it were still there, the exit could send
    // it after the recorder is in place and the exact comparison would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spsLinkState().output.isEmpty(); }, 5000));
    QByteArray writtenWhileOpen;
    // Collects bytes only while the port is open. An end line written after the close would be
    // dropped here, and writtenWhileOpen would stay empty.
    plc->onWrite = [&](MockSerialPort& port, const QByteArray& bytes) {
        if (port.isOpen())
            writtenWhileOpen += bytes;
    };

    started->close();
    EXPECT_EQ(writtenWhileOpen, QByteArray("@-1 Tormelle 4720 terminated.\r\n"));
    EXPECT_FALSE(plc->isOpen());
    EXPECT_FALSE(commContext().timSpsPort().isActive());
}

// The counterpart of the two tests above with SpsSpontMsg=0: the port opens just the same, but
// neither line may appear.
TEST_F(Wiring, WithoutSpontaneousLinesTheStartAndEndLinesStayUnsent)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    WriteSettings("Port=-1\r\nSpsPort=2\r\nSpsSpontMsg=0\r\n");
    Run();
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);
    // There is no event to wait for when nothing should be sent, so the poll timer simply gets 700
    // ms in which a queued line would show up.
    QTest::qWait(700);
    started->close();
    EXPECT_TRUE(plc->writtenData().isEmpty()) << plc->writtenData().toStdString();
}

// Follows "SM 1" from the port to the replaced hook. showErrors arrives as 0 and answerPlc as -1;
// the hook opens no window, and the PLC reads ":0".
TEST_F(Wiring, PlcStartOfMeasurementModeReachesTheMeasurementHook)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    WriteSettings("Port=-1\r\nSpsPort=2\r\n");
    QStringList calls;
    Run([&](ShellHooks& h) {
        h.startMeasMode = [&](int16_t showErrors, int16_t answerPlc) {
            calls << QStringLiteral("start %1 %2").arg(showErrors).arg(answerPlc);
            return int16_t(-1);
        };
    });
    // Shows that the start has installed the shell's own control, through which the PLC's command
    // reaches the hooks.
    EXPECT_NE(dynamic_cast<ShellMeasModeControl*>(&measModeControl()), nullptr);
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);
    plc->feedReceived("SM 1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":0\r\n"); }, 5000));
    EXPECT_EQ(calls, QStringList{"start 0 -1"});
}

// Here the hook is the program's own and the device list is empty. The refusal must reach the PLC
// as ":0" and the screen as a notice, not as a box: nobody may be there to close a box, and the
// PLC would wait behind it.
TEST_F(Wiring, PlcStartWithNoInstrumentListedIsRefusedAndTheControlsComeBack)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    WriteSettings("Port=-1\r\nSpsPort=2\r\n");
    Run();
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);
    plc->feedReceived("SM 1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":0\r\n"); }, 5000));
    EXPECT_FALSE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    // The start's own check of the device list says why, in a message that waits on nobody.
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    // An ASSERT, because the next line reads the first notice and would index into an empty list.
    ASSERT_EQ(ui->notices.size(), 1);
    EXPECT_TRUE(ui->notices[0].text.startsWith(TextWith(kTextNoDevices, appPaths().strDeviceKind)))
        << ui->notices[0].text.toStdString();
    EXPECT_TRUE(started->mnuMeasureStart->isEnabled());
    EXPECT_EQ(measModeControl().uploadDevice(0, QStringLiteral("A.prm"), 0, 0, 0), kUploadRefused)
        << "a file without a valid checksum goes into no station";
    EXPECT_TRUE(ui->boxes.isEmpty());
}

class WiringOverUdp : public Wiring {
protected:
    void SetUp() override
    {
        Wiring::SetUp();
        // The port is picked at run time, so that the test does not collide with another
        // program's; 0 means that none was found. Station and settings must carry the same number,
        // or the program would ask where nobody listens.
        port = freeUdpPort({QStringLiteral("127.0.0.2")});
        ASSERT_NE(port, 0);
        sim::StationConfig config;
        config.serialNumber = QStringLiteral("20240001");
        config.ipAddress = QStringLiteral("127.0.0.2");
        config.udpPort = port;
        station = simulator.addUdpStation(config);
        ASSERT_NE(station, nullptr);
        WriteSettings("Port=-1\r\nIpPort=" + QByteArray::number(port)
                      + "\r\nBroadcastAddress=127.255.255.255\r\nSpsPort=0\r\n");
        WriteDeviceList({{QStringLiteral("20240001"), QStringLiteral("127.0.0.2")}});
    }

    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* station = nullptr;
    quint16 port = 0;
};

// Follows the UDP socket from start to exit, and in between the renewal that the main window's
// timer sends without anybody's doing.
TEST_F(WiringOverUdp, ReservationTickRenewsADueReservationAndTheSocketsCloseAtExit)
{
    Run();
    Socket* socket = fkt_FormatGetWinsock();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->Protocol(), CSocketMaster::sckUDPProtocol);
    EXPECT_TRUE(started->timEthernetDeviceEnable->isActive());
    // No host may hold the station yet; otherwise the wait below would be met without a renewal.
    ASSERT_TRUE(station->masterHost().isEmpty());

    // A reservation whose renewal is due: the next tick sends "MAST! " to the instrument.
    DeviceSlot& slot = deviceList().slot(0);
    slot.blnReserved = true;
    // Dated 60 seconds back, the reservation is overdue at the next tick. With a tick every 2
    // seconds the 6000 ms below leave room for about three.
    slot.lngReservationRenewed = Timevalue().GetCurrentTimevalueInMs() - 60000;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !station->masterHost().isEmpty(); }, 6000));
    EXPECT_NE(socket->State(), CSocketMaster::sckClosed);

    started->close();
    EXPECT_EQ(fkt_FormatGetWinsock()->State(), CSocketMaster::sckClosed);
}

// A whole measurement run by PLC commands alone: "SM 1" opens the window, "GM" asks for the state,
// "SM -1" ends it. No box may appear at any point.
TEST_F(WiringOverUdp, PlcStartOpensTheMeasurementWindowWithoutABoxAndThePlcEndsIt)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    // Replaces the settings from SetUp, which have SpsPort=0, so that the start opens COM2. Port
    // and broadcast address are repeated because the file is written as a whole.
    WriteSettings("Port=-1\r\nIpPort=" + QByteArray::number(port)
                  + "\r\nBroadcastAddress=127.255.255.255\r\nSpsPort=2\r\n");
    Run();
    MockSerialPort* plc = PlcPort(ports);
    ASSERT_NE(plc, nullptr);
    deviceListView().intSelected = 0;
    plc->feedReceived("SM 1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":1\r\n"); }, 10000))
        << plc->writtenData().toStdString();
    EXPECT_FALSE(plc->writtenData().contains(":0\r\n"));
    EXPECT_TRUE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(started->isVisible()) << "the measurement window takes the main window's place";

    // The buffer is emptied before each new command. The ":1\r\n" that answered "SM 1" would
    // otherwise satisfy the wait for the answer to "SM -1" before the program had done anything.
    plc->clearWritten();
    plc->feedReceived("GM\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":1 1\r\n"); }, 5000))
        << plc->writtenData().toStdString();
    plc->clearWritten();
    plc->feedReceived("SM -1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([] { return !fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":1\r\n"); }, 5000))
        << plc->writtenData().toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The end gives back what the start took: the station's reservation and the main window's
    // place on the screen.
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
    EXPECT_TRUE(started->isVisible());
}

/// Two stations listed in a fresh settings folder: nothing stored, no row marked by anybody.
class FreshTwoStations : public Wiring {
protected:
    // Writes the device list but no settings; those come with StartWithPlc, so each test can add
    // sections. Serial numbers count up from 20240001, which makes the second station 20240002.
    void SetUp() override
    {
        Wiring::SetUp();
        port = freeUdpPort(kAddresses);
        ASSERT_NE(port, 0);
        stations = simulator.addUdpStations(kAddresses, port, 20240001, QStringLiteral("Press %1"));
        ASSERT_EQ(stations.size(), kAddresses.size());
        QList<QPair<QString, QString>> listed;
        for (const sim::InstrumentStation* station : stations)
            listed << qMakePair(station->config().serialNumber, station->config().ipAddress);
        WriteDeviceList(listed);
    }

    /// The settings with the PLC on COM2 (and what else the test adds), then the start.
    MockSerialPort* StartWithPlc(MockSerialPortSystem& ports, const QByteArray& more = {},
                                 const QStringList& arguments = {})
    {
        WriteSettings("Port=-1\r\nIpPort=" + QByteArray::number(port)
                          + "\r\nBroadcastAddress=127.255.255.255\r\nSpsPort=2\r\nSpsSpontMsg=1\r\n",
                      more);
        Run({}, arguments);
        return PlcPort(ports);
    }

    /// The start with the PLC, whose first line is "SM 1"; true once the PLC has the answer.
    bool SmOneAnswers(MockSerialPortSystem& ports, const QByteArray& answer)
    {
        // Kept in the member, so that the test can go on with the same port after this returns.
        plc = StartWithPlc(ports);
        if (!plc)
            return false;
        plc->feedReceived("SM 1\r\n");
        // Searches for the answer instead of comparing the whole buffer, because with
        // SpsSpontMsg=1 lines such as "@6 Sampling active." stand around it.
        const bool answered = QTest::qWaitFor([&] { return plc->writtenData().contains(answer); }, 20000);
        EXPECT_TRUE(answered) << plc->writtenData().toStdString();
        EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
        return answered;
    }

    MockSerialPort* plc = nullptr;
    const QStringList kAddresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
    sim::InstrumentSimulator simulator;
    QList<sim::InstrumentStation*> stations;
    quint16 port = 0;
};

// Nobody marks a row or clicks before the PLC's first command, so the start has to find its
// selection and prepare both stations by itself.
TEST_F(FreshTwoStations, PlcStartAsTheFirstLineRunsMeasurementModeAndItsStopLeavesNoBox)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    ASSERT_TRUE(SmOneAnswers(ports, ":1\r\n"));
    EXPECT_EQ(deviceListView().intSelected, 0) << "the filled list marks its first row";
    EXPECT_FALSE(plc->writtenData().contains(":0\r\n"));
    EXPECT_TRUE(plc->writtenData().contains("@6 Sampling active.\r\n"));
    EXPECT_TRUE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    EXPECT_EQ(appState().intMeasState, kMeasRunning);
    for (const sim::InstrumentStation* station : stations)
        EXPECT_TRUE(station->readyMode());

    // The ":1\r\n" of the start must go, as the stop is answered with the same text.
    plc->clearWritten();
    plc->feedReceived("SM -1\r\n");
    EXPECT_TRUE(QTest::qWaitFor([] { return !fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":1\r\n"); }, 5000))
        << plc->writtenData().toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_TRUE(ui->notices.isEmpty()) << ui->notices.value(0).text.toStdString();
    // The note of measuring instruments is empty after a regular end. Had it stayed, the next
    // start would take the stations for the remains of a broken run, as the takeover tests below
    // set it up.
    EXPECT_TRUE(fkt_DeviceMeasModeInstruments().isEmpty());
}

// The argument "+" takes the place of the PLC's command: the port is fed nothing here, yet the run
// starts. MeasModeDelay=0 removes the waiting time from the test.
TEST_F(FreshTwoStations, TheStartOptionPlusStartsMeasurementModeWithoutABox)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    plc = StartWithPlc(ports, "[MEASURE]\r\nMeasModeDelay=0\r\n", {QStringLiteral("+")});
    ASSERT_NE(plc, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return appState().intMeasState == kMeasRunning; }, 20000));
    EXPECT_TRUE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    // Waited for separately, because the line leaves with the PLC poll timer and may come after
    // the state has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains("@6 Sampling active.\r\n"); }, 5000));
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

// One station held by another host is enough to refuse the whole start; the first station, though
// free, must not be put into ready mode.
TEST_F(FreshTwoStations, APlcStartRefusedForAnotherPcsInstrumentAnswersZeroAndNamesTheStation)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    stations[1]->execute("RDYM! 1", QStringLiteral("127.0.0.99"));
    ASSERT_TRUE(SmOneAnswers(ports, ":0\r\n"));
    EXPECT_FALSE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    ASSERT_EQ(ui->notices.size(), 1);
    EXPECT_TRUE(ui->notices[0].text.contains(QStringLiteral("'20240002'"))) << ui->notices[0].text.toStdString();
    EXPECT_FALSE(stations[0]->readyMode()) << "nothing was prepared";
    EXPECT_TRUE(started->mnuMeasureStart->isEnabled());
}

// Differs from the refusal above in two points: the ready mode was set from this PC's address, and
// the note lists both serial numbers. The start then goes on without a notice.
TEST_F(FreshTwoStations, APlcStartTakesOverWhatThisProgramsEarlierRunLeftMeasuring)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    // The earlier run ended without its end: both instruments still measure, and the note says so.
    for (sim::InstrumentStation* station : stations)
        station->execute("RDYM! 1", QStringLiteral("127.0.0.1"));
    sub_DeviceSetMeasModeInstruments({QStringLiteral("20240001"), QStringLiteral("20240002")});
    ASSERT_TRUE(SmOneAnswers(ports, ":1\r\n"));
    EXPECT_TRUE(fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")));
    EXPECT_TRUE(ui->notices.isEmpty()) << ui->notices.value(0).text.toStdString();
}

// The earlier run was killed while both stations measured, and each still holds the cycle it
// finished: the PLC's start fetches both as any cycle is fetched (a protocol file each, the result
// line to the PLC) before the run goes on, and releases them only then.
TEST_F(FreshTwoStations, APlcStartFetchesTheCyclesThisProgramsEarlierRunLeftWaiting)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    for (sim::InstrumentStation* station : stations) {
        // The order is that of a real run: ready mode first, then a finished cycle, which the
        // station holds until it is fetched. The ASSERT makes sure there is something to fetch.
        station->execute("RDYM! 1", QStringLiteral("127.0.0.1"));
        station->finishCycle();
        ASSERT_TRUE(station->cycleWaiting());
    }
    sub_DeviceSetMeasModeInstruments({QStringLiteral("20240001"), QStringLiteral("20240002")});
    const QString data = tempRoot() + QStringLiteral("/wiring-data");
    // Emptied beforehand, so that the count of two files below is this run's alone.
    QDir(data).removeRecursively();
    // The [DATA] and [ACTION0] sections give the fetched cycles a known folder and switch on an
    // action with Protocol=1, so every fetch leaves a file that can be counted.
    plc = StartWithPlc(ports, "[DATA]\r\nDirectory=" + data.toUtf8()
                                  + "\r\n[ACTION0]\r\nActive=1\r\nSelection=0\r\nSequence=1\r\nProtocol=1\r\nExecute=\r\n");
    ASSERT_NE(plc, nullptr);
    plc->feedReceived("SM 1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return plc->writtenData().contains(":1\r\n"); }, 20000))
        << plc->writtenData().toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_TRUE(ui->notices.isEmpty()) << ui->notices.value(0).text.toStdString();
    // Checked right after the answer without further waiting: by the time the PLC reads ":1" the
    // old cycles must already have been fetched.
    for (const sim::InstrumentStation* station : stations)
        EXPECT_FALSE(station->cycleWaiting()) << station->config().serialNumber.toStdString();
    QStringList files;
    QDirIterator it(data, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    const QByteArray written = plc->writtenData();
    // One result line per station. Each file found on disk must also be named in the output, in
    // native path form and followed by the closing quote, which ties the lines to the files.
    EXPECT_EQ(written.count("@3 "), 2) << written.toStdString();
    for (const QString& file : std::as_const(files))
        EXPECT_TRUE(written.contains(QDir::toNativeSeparators(file).toUtf8() + "\"")) << file.toStdString();
}

/// The windows shown besides the main window, by object name (class name when it has none).
QStringList OtherShownWindows(const QWidget* main)
{
    // Qt also lists hidden top-level widgets, so visibility is checked. An empty list means that
    // the main window stands alone.
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            shown << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return shown;
}

// Restores the same file three times over the PLC line with the real windows installed. Each run
// is incomplete, must answer ":0" once, add one listing to the message file and leave no window
// open.
TEST_F(FreshTwoStations, APlcRestoreOpensNoWindowListsEveryIncompleteRunInTheMessageFileAndLeavesNoDialogToTheNext)
{
    MockSerialPortSystem& ports = installMockSerialPorts();
    plc = StartWithPlc(ports);
    ASSERT_NE(plc, nullptr);
    ASSERT_TRUE(QDir().mkpath(appSettings().strParamDir));
    const QString backup = appSettings().strParamDir + QStringLiteral("/good.txt");
    // The file to restore is made by a download from the first station, so its content and
    // checksum are the program's own. A file without a valid checksum would be refused before the
    // transfer.
    ASSERT_EQ(fkt_DataDownloadDevice(0, backup, 1, 1), kLinkDone);
    // The program's own windows and notices, as a start without a test's recorder installs them.
    setUiServices(std::make_unique<ShellUiServices>());
    // The recorder has just been replaced, so the pointer to it is dropped. From here on the test
    // looks at the shown windows and the message file instead.
    ui = nullptr;
    setTransferWindow(std::make_unique<FormTransferWindow>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return OtherShownWindows(started.get()).isEmpty(); }, 5000))
        << OtherShownWindows(started.get()).join(QLatin1Char(',')).toStdString();
    const QString messages = appPaths().strSettingsDir + QStringLiteral("/Messages.txt");
    const auto listings = [&] { return static_cast<int>(readFile(messages).count("[9808]")); };
    // Counted from here, so listings already in the file do not matter. With 0 before, the three
    // runs must leave 1, 2 and 3.
    const int before = listings();

    struct Run {
        const char* what;
        bool lostKey;          ///< the station leaves one key of the file unanswered: the run stops
        QByteArray reply;
        int listingsAfter;     ///< restore listings in the message file after the run
    };
    // (The simulator's stations take no "BZUG!" of the file, so each run lists that as well; that a
    // whole restore after incomplete ones says nothing is UploadTest's.)
    const Run runs[] = {{"a transfer error", true, ":0\r\n", before + 1},
                        {"the same transfer error again", true, ":0\r\n", before + 2},
                        {"the refused keys alone", false, ":0\r\n", before + 3}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        // Faults stay with the station between runs; without this the third run would still lose
        // the key that the second one lost.
        stations[0]->faults().clear();
        if (run.lostKey)
            stations[0]->faults().add(sim::FaultRule(sim::FaultKind::NoAnswer, "MRED!"));
        plc->clearWritten();
        plc->feedReceived("UF 2 good.txt\r\n");
        // The reply among the lines the program sends on its own ("@4 Sampling off." …).
        const auto replies = [&] {
            // Splitting takes the "\n" away, so it is put back for the comparison. From "@4
            // Sampling off.\r\n:0\r\n" the list holds the single entry ":0\r\n".
            QList<QByteArray> lines;
            for (const QByteArray& line : plc->writtenData().split('\n'))
                if (line.startsWith(':'))
                    lines << line + '\n';
            return lines;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !replies().isEmpty(); }, 60000)) << plc->writtenData().toStdString();
        EXPECT_EQ(replies(), QList<QByteArray>{run.reply});
        // A window opened through the event queue after the answer gets 50 ms to appear before the
        // check.
        QTest::qWait(50);
        EXPECT_TRUE(OtherShownWindows(started.get()).isEmpty())
            << OtherShownWindows(started.get()).join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(listings(), run.listingsAfter) << readFile(messages).toStdString();
    }
    // The transfer window is global and would outlast this test, so it is taken out again.
    setTransferWindow(nullptr);
}

// Checks the reservation at two moments: set before the window opens, released after it has
// closed.
TEST_F(WiringOverUdp, StatisticResetHoldsTheInstrumentWhileItsWindowIsOpen)
{
    Run();
    QStringList holders;
    // Notes who holds the station at the moment the window is requested, then calls the real
    // routine, so the window does open. An empty entry would mean that it was requested before the
    // reservation.
    ui->onShowModalForm = [&](const QString& name, const QString& argument) {
        holders << station->masterHost();
        return sub_MainShowModalForm(name, argument);
    };
    bool opened = false;
    // Armed before the menu command, because a modal window keeps trigger() from returning until
    // it is closed.
    WhenWindowOpens(QStringLiteral("frmStatisticReset"), [&](QWidget* w) {
        opened = true;
        static_cast<FormDialog*>(w)->unload();
    });
    deviceListView().intSelected = 0;
    started->findChild<QAction*>(QStringLiteral("mnuStatisticReset"))->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui->boxes.isEmpty()) << "the window is part of the program";
    // Reserved for the window, released by the window when it closes.
    ASSERT_EQ(holders.size(), 1);
    EXPECT_FALSE(holders[0].isEmpty());
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
    // The slot's flag changes at once, but the release travels to the station over UDP and is
    // therefore waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return station->masterHost().isEmpty(); }, 3000));
}

TEST_F(WiringOverUdp, DeviceSearchOnEthernetOpensTheSearchWindowWithTheListedStation)
{
    Run();
    // Starts at -1 to tell a window or list that was never found from a list with 0 rows.
    int listed = -1;
    WhenWindowOpens(QStringLiteral("frmEthernetSearch"), [&](QWidget* w) {
        if (auto* list = w->findChild<QTreeWidget*>(QStringLiteral("lvwDeviceListRight")))
            listed = list->topLevelItemCount();
        static_cast<FormDialog*>(w)->unload();
    });
    started->cmdSearchDevices->click();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << "the window is part of the program";
    EXPECT_EQ(deviceList().bytCount, 1) << "quitting leaves the device table";
}

// Records the commands that reach the station while the dialog is confirmed, and checks that the
// host limit is the only setting among them although the address field was altered too.
TEST_F(WiringOverUdp, PropertiesFromTheButtonSendTheHostLimitsButNeverTheAddressOverEthernet)
{
    Run();
    // As the identification leaves an instrument with an Ethernet interface (the firmware gate lets
    // "HOST! " through from 200601).
    deviceList().slot(0).intTormP2 = kTormP2Ethernet;
    deviceList().slot(0).strVersion = QStringLiteral("201203");
    QStringList commands;
    QObject::connect(station, &sim::InstrumentStation::commandExecuted,
                     [&](const QByteArray& command, int) { commands << QString::fromLatin1(command); });
    bool opened = false;
    WhenWindowOpens(QStringLiteral("frmProperties"), [&](QWidget* w) {
        opened = true;
        auto* p = static_cast<frmProperties*>(w);
        EXPECT_FALSE(p->txtTcpIpAddress[3]->isEnabled());
        p->txtTcpIpAddress[3]->setText(QStringLiteral("9"));
        p->chkHostIpLimitation[0]->setChecked(true);
        const QStringList limit = {"127", "0", "0", "1"};
        for (size_t i = 0; i < 4; ++i)
            p->txtHostIpLimitation[0][i]->setText(limit[static_cast<int>(i)]);
        p->cmdOk->click();
        // Should OK leave the dialog open, it is closed here, so that the click that opened it
        // returns.
        if (p->isVisible())
            p->unload();
    });
    // Yes to the data-collection question and to the host-limit question.
    ui->msgBoxAnswers = {vbYes, vbYes};
    deviceListView().intSelected = 0;
    started->cmdProperties->click();
    EXPECT_TRUE(opened);
    QStringList sets;
    // Picks the commands with "!" as their fifth character, such as "HOST! ...", and leaves out
    // "MAST!", which belongs to the reservation. The size check comes first, because at(4) needs
    // at least five characters.
    for (const QString& c : commands)
        if (c.size() > 4 && c.at(4) == QLatin1Char('!') && !c.startsWith(QLatin1String("MAST")))
            sets << c;
    EXPECT_EQ(sets, QStringList{"HOST! 1,7F000001,0,00000000,0,00000000"});
    EXPECT_EQ(station->config().hostLimitOn[0], 1);
    EXPECT_EQ(deviceList().slot(0).strIpAddress, QStringLiteral("127.0.0.2"));
}

// With nothing selected the command must stop at one message box; no properties dialog may open.
TEST_F(WiringOverUdp, PropertiesWithoutASelectedStationShowTheSelectionMessageOnly)
{
    Run();
    // A dialog that opened all the same is closed again, so that the test ends.
    bool opened = false;
    // The timer also fires inside the event loop of a modal dialog, so a dialog opened by mistake
    // is closed and reported instead of blocking the test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmProperties") && w->isVisible()) {
                opened = true;
                static_cast<FormDialog*>(w)->unload();
            }
    });
    closer.start(20);
    deviceListView().intSelected = -1;
    started->findChild<QAction*>(QStringLiteral("mnuProperties"))->trigger();
    EXPECT_FALSE(opened);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(kTextNoDeviceMarkedTitle));
}

TEST_F(WiringOverUdp, TheDeviceGroupButtonAndMenuOpenTheDeviceGroupDialog)
{
    Run();
    int opened = 0;
    // Armed anew before each of the two openings. The shared counter must reach 2, so a button or
    // menu entry without effect is noticed.
    const auto closeWhenOpen = [&] {
        WhenWindowOpens(QStringLiteral("frmDeviceGroup"), [&](QWidget* w) {
            ++opened;
            static_cast<FormDialog*>(w)->unload();
        });
    };
    closeWhenOpen();
    started->cmdSetupDeviceGroup->click();
    closeWhenOpen();
    started->findChild<QAction*>(QStringLiteral("mnuDeviceGroup"))->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(ui->boxes.isEmpty()) << "the window is part of the program";
}

TEST_F(Wiring, ModalFormOfAnotherAreaOpensThroughItsEntry)
{
    QStringList shown;
    // Registered as "frmSCPI" and opened as "frmScpi": the lookup must not depend on upper and
    // lower case. The argument is passed through, and the entry's true becomes the caller's
    // result.
    sub_SystemRegisterModalForm(QStringLiteral("frmSCPI"), [&](const QString& argument) {
        shown << argument;
        return true;
    });
    EXPECT_TRUE(sub_MainShowModalForm(QStringLiteral("frmScpi"), QStringLiteral("x")));
    EXPECT_EQ(shown, QStringList{"x"});
    EXPECT_TRUE(ui->boxes.isEmpty());
    // A window that is not part of the program yet.
    EXPECT_FALSE(sub_MainShowModalForm(QStringLiteral("frmNoSuchWindow"), QString()));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(kTextNotAvailable, QStringLiteral("frmNoSuchWindow")));
}

namespace {

/// Every command with the program's own wiring, on a station that answers over UDP.
class EveryWiredCommand : public WiringOverUdp, public ::testing::WithParamInterface<QString> {};

}  // namespace

// Runs once for each command of the main window. It does not check what a command does, only that
// it leaves some observable effect: a recorded one or a window.
TEST_P(EveryWiredCommand, OpensItsWindowOrSaysItIsNotAvailable)
{
    Run();
    // File dialogs and program starts are recorded instead of carried out, so no command waits for
    // a person or launches anything. The empty string stands for no file chosen.
    started->fileDialog = [this](const frmMain::FileDialogRequest& request) {
        fileDialogs << request;
        return QString();
    };
    started->startProgram = [this](const QString& program, const QStringList& arguments) {
        startedPrograms << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    };
    ui->onShowModalForm = [](const QString& name, const QString& argument) {
        return sub_MainShowModalForm(name, argument);
    };
    // Windows of the program that open modally are closed again at once.
    QStringList windows;
    // Must run before the command is triggered, since a modal window blocks trigger(). Every 50 ms
    // it closes the visible modal windows and leaves the others to the code below.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->isModal())
                continue;
            windows << w->objectName();
            // The program's own forms are closed through unload, other dialogs are rejected, and
            // what is neither is closed as a plain window.
            if (auto* form = qobject_cast<FormDialog*>(w))
                form->unload();
            else if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->done(QDialog::Rejected);
            else
                w->close();
        }
    });
    closer.start(50);
    deviceListView().intSelected = 0;
    QAction* action = started->findChild<QAction*>(GetParam());
    ASSERT_NE(action, nullptr);
    // Qt ignores trigger() on a disabled action, and some commands may be disabled in this state.
    action->setEnabled(true);
    action->trigger();
    // Measurement mode runs in a window of its own that is not modal: ended again here.
    if (fkt_SystemIsFormLoaded(QStringLiteral("frmMeas"))) {
        windows << QStringLiteral("frmMeas");
        EndMeasMode();
    }
    // So does the instrument settings dialog.
    if (auto* settings = qobject_cast<FormDialog*>(LoadedForm(QStringLiteral("frmParameterize")))) {
        windows << settings->objectName();
        settings->unload();
    }
    // And the protocol search.
    if (frmProtocolSearch* search = frmProtocolSearch::instance()) {
        windows << search->objectName();
        // Deleted and not merely closed, so that instance() does not hand this window to the next
        // command's test.
        delete search;
    }
    // And the results store's build window.
    if (frmResultStoreBuild* build = frmResultStoreBuild::instance()) {
        windows << build->objectName();
        delete build;
    }
    // And the capability window.
    if (frmProcessCapability* capability = frmProcessCapability::instance()) {
        windows << capability->objectName();
        delete capability;
    }
    // Either kind of effect is enough. A command connected to nothing gives 0 on both sides and
    // fails under its own name.
    EXPECT_GT(EffectCount() + windows.size(), 0) << "nothing happened for " << GetParam().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryWiredCommand, ::testing::ValuesIn(MainWindowCommandNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // these names, so "Ö" is written as "Oe".
                             QString name = info.param;
                             name.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
                             return name.toStdString();
                         });
