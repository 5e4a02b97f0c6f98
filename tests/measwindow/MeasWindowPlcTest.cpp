// The measurement window serves the PLC on its TCP line while one station's fetch waits for an
// answer that is kept back: the PLC's commands are answered at once, the other stations' cycles keep
// coming, and the PLC's end of measurement mode ends the waiting fetch, leaves its cycle at the
// station and gives the PLC the answers of its dialect.

#include "MeasModeTestSupport.h"
#include "PlcClient.h"

#include "link/MeasModeControl.h"
#include "link/modSerialPort.h"
#include "link/modLinkResults.h"
#include "link/modSpsServer.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measwindow/frmMeas.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/MeasModeState.h"
#include "toolbox/modSystemUi.h"

#include "SimUdpStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

/// Generous: the machine may be loaded; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

bool WaitWithPlc(const std::function<bool()>& condition, int limitMs = kWaitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool MeasWindowOpen() { return fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")) != 0; }

/// The PLC reaches the measurement window as start-up wires it: the end is the window's end button.
class WindowMeasModeControl : public MeasModeControl {
public:
    bool isMeasWindowLoaded() override { return MeasWindowOpen(); }
    int16_t startMeasMode(int16_t showErrors, int16_t answerPlc) override
    {
        return fkt_MeasStartMeasMode(showErrors, answerPlc);
    }
    void quitMeasMode() override
    {
        if (frmMeas* f = frmMeas::instance(); f && f->cmdMeas->isEnabled())
            f->cmdMeas->click();
    }
    int16_t uploadDevice(int16_t, const QString&, int16_t, int16_t, int16_t) override { return -1; }
};

/// What the PLC of one dialect sends and expects.
struct Dialect {
    const char* name;
    uint8_t mode;                       ///< [INTERFACE] SpsMode
    QList<QByteArray> stateReplies;     ///< "GM" while measurement mode runs (busy or not)
    QList<QByteArray> endReplies;       ///< every line after "SM -1" until the window has closed
};

void PrintTo(const Dialect& d, std::ostream* os) { *os << d.name; }

class MeasWindowPlc : public MeasModeTest, public ::testing::WithParamInterface<Dialect> {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // Stations 127.0.0.2 to .4: the PLC names them 2, 3 and 4; each reads its curve.
        for (int i = 0; i < 3; ++i)
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 1);
        // A kept-back answer is waited for longer than any test runs.
        appSettings().sngUdpTimeout = 600000;
        AppSettings& s = appSettings();
        s.intSpsPort = -1;
        s.lngSpsTcpPort = 0;  // a free port
        s.strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
        s.bytSpsMode = GetParam().mode;
        setMeasModeControl(std::make_unique<WindowMeasModeControl>());
        ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
        ASSERT_TRUE(WskSpsPort().isListening());
        QString error;
        ASSERT_TRUE(plc.connectTcp(QStringLiteral("127.0.0.1"), static_cast<quint16>(WskSpsPort().localPort()),
                                   kWaitMs, &error))
            << error.toStdString();
        ASSERT_TRUE(WaitWithPlc([] { return WskSpsPort().isConnected(); }));
        MeasModeHooks& hooks = measModeHooks();
        hooks.loadMeasWindow = [] { frmMeas::Load(); };
        hooks.unloadMeasWindow = [] {
            if (frmMeas* f = frmMeas::instance())
                f->Form_Unload();
        };
        frmMeas::setProgramStarter([](const QString&, const QStringList&) { return true; });
    }
    void TearDown() override
    {
        for (sim::InstrumentStation* s : stations)
            s->faults().clear();
        for (sim::InstrumentStation* s : stations)
            simulator.udpEndpoint(s)->releaseWithheld();
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
        QCoreApplication::processEvents();
        frmMeas::setProgramStarter({});
        plc.close();
        resetWskSpsPort();
        setMeasModeControl(nullptr);
        MeasModeTest::TearDown();
    }
    /// The next line from the program that is no spontaneous "@" line of a cycle or of the start.
    QByteArray Reply()
    {
        for (;;) {
            bool ok = false;
            const QByteArray line = plc.waitForLine(kWaitMs, &ok);
            if (!ok)
                return QByteArrayLiteral("(no line)");
            if (!line.startsWith("@3 ") && !line.startsWith("@6 "))
                return line;
        }
    }

    sim::PlcClient plc;
};

TEST_P(MeasWindowPlc, CommandsAreAnsweredWhileAFetchWaitsAndTheEndLeavesItsCycleAtTheStation)
{
    const Dialect& d = GetParam();
    constexpr int16_t kWaiting = 1;
    FaultRule held(FaultKind::Withhold, "KURY?");
    stations[kWaiting]->faults().add(held);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    ASSERT_TRUE(MeasWindowOpen());
    for (sim::InstrumentStation* s : stations)
        s->finishCycle();
    ASSERT_TRUE(WaitWithPlc([] {
        const StationFetchScheduler* scheduler = MeasFetchScheduler();
        const StationFetch* f = scheduler ? scheduler->fetch(kWaiting) : nullptr;
        return f && f->stepName() == QStringLiteral("curve Y") && measModeState().lngCycleCount == 2;
    }));
    const StationFetch* waiting = MeasFetchScheduler()->fetch(kWaiting);
    const auto stillWaits = [&] { return waiting->running() && waiting->stepName() == QStringLiteral("curve Y"); };

    // The state, a numbering field and the program of another station: answered at once.
    plc.takeLines();
    ASSERT_TRUE(plc.send("GM"));
    const QByteArray state = Reply();
    EXPECT_TRUE(d.stateReplies.contains(state)) << state.toStdString();
    EXPECT_TRUE(stillWaits());
    ASSERT_TRUE(plc.send("GNA"));
    EXPECT_EQ(Reply(), d.mode == 1 ? QByteArray("GNA 0") : QByteArray(":1 0"));
    // The program of a station asked over the line: another one, and the waiting one itself.
    for (const QByteArray& command : {QByteArray("GP 4"), QByteArray("GP 3")}) {
        SCOPED_TRACE(command.toStdString());
        ASSERT_TRUE(plc.send(command));
        EXPECT_EQ(Reply(), d.mode == 1 ? "1 1 <" + command + '>' : QByteArray(":1 1"));
        EXPECT_TRUE(stillWaits());
    }

    // The other stations' cycles keep coming.
    stations[0]->finishCycle();
    stations[2]->finishCycle();
    ASSERT_TRUE(WaitWithPlc([] { return measModeState().lngCycleCount == 4; }));
    EXPECT_TRUE(stillWaits());

    // The PLC ends measurement mode: the waiting fetch ends without its answer, its cycle stays.
    ForgetReceived();
    ASSERT_TRUE(plc.send("SM -1"));
    QList<QByteArray> lines;
    ASSERT_TRUE(WaitWithPlc([&] {
        for (const QByteArray& line : plc.takeLines()) {
            if (!line.startsWith("@3 "))
                lines << line;
        }
        return !MeasWindowOpen() && lines.size() >= d.endReplies.size();
    })) << QByteArrayList(lines).join(" | ").toStdString();
    EXPECT_EQ(lines, d.endReplies);
    EXPECT_TRUE(stations[kWaiting]->cycleWaiting());
    EXPECT_FALSE(stations[0]->cycleWaiting());
    EXPECT_FALSE(stations[2]->cycleWaiting());
    EXPECT_FALSE(Received(stations[kWaiting]).contains(QStringLiteral("REDY!")));
    EXPECT_EQ(measModeState().lngCycleCount, 4);
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
    // Nothing more comes for the PLC.
    plc.send("GM");
    EXPECT_EQ(Reply(), d.mode == 1 ? QByteArray("GM -1") : QByteArray(":1 -1"));
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, MeasWindowPlc,
    ::testing::Values(Dialect{"Colon", 0, {":1 0", ":1 1"}, {"@4 Sampling off.", ":1"}},
                      Dialect{"Echo", 1, {"GM 0", "GM 1"}, {"1 <SM -1>", "@4 Sampling off."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
