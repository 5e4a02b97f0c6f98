/*
 * Lets a test play the part of the measurement window and its timer. SetUp brings the program's
 * shared state back to a fresh start, points the link at loopback and hooks window load and unload
 * to the fixture; stations are then added, and OnePass or Passes alternate one window pass with a
 * millisecond of events. What the stations received is read back from the simulator's frame
 * record, and the lines for the PLC from its queue. Both readers hand out each entry once, so
 * leftovers have to be taken before the step a test looks at. TearDown unhooks everything that
 * points into the fixture.
 */
#include "MeasModeTestSupport.h"

#include "common/TestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceReady.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "link/modSerialSps.h"
#include "cycledata/modMeasureProtocol.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasMessages.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace tormelle::test {

QStringList List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromLatin1(i);
    return out;
}

namespace {

void windowPass()
{
    // From the stop request on no pass runs, so a wait continues with events alone until its
    // condition holds or its time is up.
    if (appState().intMeasState < kMeasStopRequested)
        fkt_MeasWindowPass();
}

void eventsOfAMillisecond()
{
    QEventLoop events;
    // The timer is what ends exec(); until it fires, the socket and timer events of this thread
    // are delivered.
    QTimer::singleShot(1, &events, &QEventLoop::quit);
    events.exec();
    // Whether a loop carries out a deleteLater depends on the loop level it was posted at, so the
    // short loop may leave some pending. Sending them here keeps such objects from piling up
    // during a long wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

void OnePass()
{
    windowPass();
    eventsOfAMillisecond();
}

bool Passes(const std::function<bool()>& condition, int limitMs)
{
    // As the window's 1 ms timer: a pass, then the events of a millisecond; the condition is looked
    // at after every pass, however busy the stations keep the event loop.
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        windowPass();
        if (condition())
            return true;
        // Looked at after the condition: one met by the last pass still counts, and even a limit
        // of 0 gets one pass and one look.
        if (deadline.hasExpired())
            return false;
        eventsOfAMillisecond();
    }
}

void MeasModeTest::SetUp()
{
    DeviceTest::SetUp();
    resetMeasModeState();
    resetMeasStationState();
    resetMeasCycleData();
    resetMeasModeHooks();
    resetSpsLinkState();
    MeasDropFetches();
    setMeasWindow(nullptr);
    QStringList addresses;
    for (int i = 0; i < kMostUdpStations; ++i)
        addresses << QStringLiteral("127.0.0.%1").arg(2 + i);
    QFile::remove(appPaths().strSettingsDir + kMessageLogName);
    // The stored values outlive a test (the store keeps them on disk): no earlier run's instruments.
    sub_DeviceSetMeasModeInstruments({});
    // Nor protocol files an earlier test's data folder did not take.
    resetProtocolOutage();
    port = freeUdpPort(addresses);
    // A fatal failure here leaves SetUp at once and the test body is not run; TearDown still is.
    ASSERT_NE(port, 0);

    AppSettings& s = appSettings();
    s.intPort = kPortEthernet;
    s.lngIpPort = port;
    s.strBroadcastAddress = QStringLiteral("127.255.255.255");
    s.intTimeoutRetries = 1;
    s.bytEncryptIpCommands = 0;  // the frame record shows the commands in clear
    // Seconds for the simulated stations to answer, also on a heavily loaded machine; a test of an answer
    // that never comes waits for it.
    s.sngUdpTimeout = 3000;
    s.sngTimeoutFactor = 1.0f;
    s.intEthernetReservationTime = 10;
    s.intSpsPort = -1;           // the PLC lines are queued (nobody takes them in a headless test)
    s.bytSpsSpontMsg = 1;
    s.strDataDir = appPaths().strSettingsDir + QStringLiteral("Data");
    CommContext& ctx = commContext();
    ctx.lngAnswerTimeout = 3000;
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    setEthernetLink(CreateEthernetTransport());
    // The result of LoadWindow is dropped here; a failed initialisation shows in intMeasState
    // instead.
    measModeHooks().loadMeasWindow = [this] { LoadWindow(); };
    measModeHooks().unloadMeasWindow = [this] {
        sub_MeasUnloadReset();
        setMeasWindow(nullptr);
        windowLoaded = false;
    };
}

void MeasModeTest::TearDown()
{
    // The run's fetches end before the line they run on goes.
    MeasDropFetches();
    setMeasWindow(nullptr);
    // The hooks capture this fixture, so they must not outlive it.
    resetMeasModeHooks();
    setEthernetLink(nullptr);
    resetWinsocks();
    DeviceTest::TearDown();
}

sim::InstrumentStation* MeasModeTest::AddUdpStation(const QString& serial, const QString& caption, uint8_t dataCollect)
{
    sim::StationConfig config;
    config.serialNumber = serial;
    config.name = caption;
    config.ipAddress = QStringLiteral("127.0.0.%1").arg(2 + stations.size());
    config.udpPort = port;
    sim::InstrumentStation* station = simulator.addUdpStation(config);
    // EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_NE(station, nullptr);
    const int slot = AddStation(static_cast<int16_t>(stations.size() + 1), serial, caption, config.ipAddress);
    DeviceSlot& d = deviceList().slot(slot);
    d.strVersion = config.version;
    d.bytDataCollectIO = dataCollect;
    d.bytDataCollectNIO = dataCollect;
    deviceListView().intSelected = 0;
    stations.push_back(station);
    return station;
}

void MeasModeTest::AddBusStations(int n)
{
    QString error;
    ASSERT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
    UseSerialBus(simulator.serialPortName());
    // Both ends must agree on the block check: this is the program's side, config.blockCheck below
    // the station's.
    appSettings().intBlockcheck = 1;
    // A second and a half for an answer that does not come; the simulated stations answer at once.
    appSettings().sngMeasTimeout = 0.25f;
    for (int i = 0; i < n; ++i) {
        sim::StationConfig config;
        config.busAddress = i + 1;
        // The number is padded to two digits: station 1 gets 10000001, station 12 gets 10000012.
        config.serialNumber = QStringLiteral("100000%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        config.name = QStringLiteral("Press %1").arg(i + 1);
        config.blockCheck = true;
        config.curvePoints = 40;
        sim::InstrumentStation* s = simulator.addSerialStation(config);
        ASSERT_NE(s, nullptr);
        s->setParameter(1, "FTYP 1", "ONLINE");
        const int slot = AddStation(static_cast<int16_t>(i + 1), config.serialNumber, config.name);
        DeviceSlot& d = deviceList().slot(slot);
        // Copied from the simulated station's configuration, so that the slot and the station
        // cannot disagree.
        d.strVersion = config.version;
        d.intTormP3 = static_cast<int16_t>(config.torm[2]);
        d.bytDataCollectIO = 3;
        d.bytDataCollectNIO = 3;
        stations.push_back(s);
    }
}

QStringList MeasModeTest::Received(sim::InstrumentStation* station)
{
    // Only UDP frames are looked at; for a station on the serial bus the list stays empty.
    const QList<QByteArray> frames =
        simulator.frames().frames(sim::FrameRecord::Received, QStringLiteral("udp"), station->config().serialNumber);
    // A station not asked about before starts at 0, so its first call covers everything since it
    // was added. The reference writes the new position straight back into the table.
    qsizetype& seen = m_seen[station];
    const QStringList out = requestCommands(frames, seen);
    seen = frames.size();
    return out;
}

int Polls(const QStringList& received)
{
    int polls = 0;
    for (qsizetype i = 0; i < received.size(); ++i) {
        // For "MSTA? MERG? MSTA? REDY!" this counts 1. A poll at the very end counts too, as
        // value() gives an empty text past the end.
        if (received[i] == QLatin1String("MSTA?") && received.value(i + 1) != QLatin1String("REDY!"))
            ++polls;
    }
    return polls;
}

void MeasModeTest::ForgetReceived()
{
    for (sim::InstrumentStation* s : stations)
        Received(s);
}

QStringList MeasModeTest::PlcLines()
{
    QStringList lines;
    SpsLinkState& sps = spsLinkState();
    while (!sps.output.isEmpty())
        lines << sps.output.take();
    return lines;
}

int16_t MeasModeTest::LoadWindow()
{
    setMeasWindow(&window);
    windowLoaded = true;
    const int16_t result = fkt_MeasInitMeasMode();
    // Puts the state where windowPass() does nothing more, so no pass runs on a mode that was not
    // initialised.
    if (result != 1)
        appState().intMeasState = kMeasStopRequested;
    return result;
}

// Example: "MSTA? MERG? MSTA? PRNR? REDY! MSTA? MERG? MSTA?" becomes "MSTA? PRNR? REDY!". The poll
// that found the cycle stays, because no "MERG?" follows it.
QStringList TurnCommands(QStringList received)
{
    const QString poll = QStringLiteral("MSTA?");
    const QString counters = QStringLiteral("MERG?");
    // An idle poll is "MSTA?" answered without a cycle, and its look at the piece counter.
    while (received.size() >= 2 && received[0] == poll && received[1] == counters)
        received.remove(0, 2);
    // The list may break off between a poll and its "MERG?", so a lone poll at the end goes as
    // well as a whole pair. A list of idle polls only ends up empty.
    for (;;) {
        if (!received.isEmpty() && received.back() == poll)
            received.removeLast();
        else if (received.size() >= 2 && received.back() == counters && received[received.size() - 2] == poll)
            received.remove(received.size() - 2, 2);
        else
            return received;
    }
}

// Commands not yet taken from the station count as part of this turn. Call ForgetReceived() first,
// or an earlier "MALL?" with its "REDY!" can end the wait too soon.
QStringList MeasModeTest::FetchThroughPasses(sim::InstrumentStation* station)
{
    station->finishCycle();
    QStringList got;
    const bool done = Passes([&] {
        // Received() gives each command once, so the turn is gathered over the passes.
        got += Received(station);
        const qsizetype general = got.indexOf(QStringLiteral("MALL?"));
        const StationFetchScheduler* scheduler = MeasFetchScheduler();
        // The "REDY!" is searched for behind "MALL?", as one sent earlier releases nothing of this
        // cycle. Without a scheduler the condition does not hold.
        return general >= 0 && got.indexOf(QStringLiteral("REDY!"), general) > general && scheduler
               && !scheduler->busy();
    });
    EXPECT_TRUE(done) << "not fetched: " << got.join(QLatin1Char(' ')).toStdString();
    return TurnCommands(got);
}

QByteArray MeasModeTest::MessageLog() const
{
    QFile file(appPaths().strSettingsDir + kMessageLogName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString MeasModeTest::WriteProtocolOfEveryCycle()
{
    InstallDataActions();
    ResetProtocolNameNumbers();
    // Makes room for the one action that is filled in below.
    sub_DataRedimActions(1);
    ActionEntry& action = appSettings().arrActions[0];
    action.Active = 1;
    action.Protocol = 1;
    action.Sequence = 1;
    const QString folder = MeasureProtocolBaseFolder();
    // The folder goes with its contents, so a protocol found there later was written after this
    // call.
    QDir(folder).removeRecursively();
    return folder;
}

}  // namespace tormelle::test
