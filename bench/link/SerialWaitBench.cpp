// CPU time of the program while it waits for an answer that never comes: the link's wait must sleep
// in the event loop, so the process stays near idle. The baseline beside it is a bare event loop
// that sleeps the same time on a timer. Reports "cpu_percent" (user + system time over wall time);
// the goal for the link's wait is below 5 % of one core.

#include "InstrumentSimulator.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSend.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "support/RatioReporter.h"
#include "toolbox/modServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

using namespace tormelle;

namespace {

constexpr int kWaitMs = 10000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <typename F>
void measure(benchmark::State& state, F&& wait)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        wait();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += cpuSeconds() - cpu0;
        wall += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}

void BM_IdleEventLoopBaseline(benchmark::State& state)
{
    measure(state, [] {
        QEventLoop loop;
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

void BM_SerialRequestWaitingForAnAckThatNeverComes(benchmark::State& state)
{
    // A bus with one station at address 1; the request goes to address 2, where nobody answers.
    tormelle::sim::InstrumentSimulator simulator;
    QString error;
    if (!simulator.openSerialBus(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    tormelle::sim::StationConfig config;
    config.busAddress = 1;
    simulator.addSerialStation(config);

    sub_SystemInitPaths();
    setUiServices(std::make_unique<RecordingUiServices>());  // the time-out report goes nowhere
    appSettings().arrComPorts[0] = simulator.serialPortName();
    appSettings().intPort = 0;
    deviceList().bytCount = 1;
    deviceList().slot(0).intAddress = 2;
    deviceList().slot(0).intTormP3 = 12;
    if (fkt_SerialInitInterface(0, -1) != kLinkDone) {
        state.SkipWithError("the instrument port did not open");
        return;
    }
    commContext().lngAnswerTimeout = kWaitMs;
    int16_t result = 0;
    measure(state, [&] { result = fkt_SerialSendString(0, QStringLiteral("INFO?")); });
    if (result != kLinkTimeout)
        state.SkipWithError("the request did not time out");
    resetCommContext();
    setUiServices(nullptr);
}

}  // namespace

BENCHMARK(BM_IdleEventLoopBaseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialRequestWaitingForAnAckThatNeverComes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

class GoalReporter : public tormelle::bench::RunTimesReporter {
public:
    void Finalize() override
    {
        RunTimesReporter::Finalize();
        CounterGoal("serial wait for an answer that never comes: CPU",
                    "BM_SerialRequestWaitingForAnAckThatNeverComes/cpu_percent", "% of a core", "<", 5.0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
