// 10,000 "MSTA?" round trips to one simulated UDP station on loopback, through the program's query
// call and through a minimal client with a blocking socket, measured side by side, with the
// program's requests scrambled (the shipped default) and plain. The station runs in its own thread,
// so that neither side pays for its work. Goal: program rate / baseline rate >= 0.95 with scrambled
// requests, >= 0.9 with plain ones.

#include "support/BenchGoals.h"
#include "support/UdpStationBench.h"
#include "link/CommContext.h"
#include "link/modSerialCommand.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace tormelle;

namespace {

constexpr int kRoundTrips = 10000;
const QString kStationAddress = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// Seconds for `count` round trips of the baseline client; a negative value when an answer did not come.
double RunBaseline(bench::BlockingUdpClient& client, int count)
{
    char answer[2048];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        client.Send("MSTA?");
        if (client.Receive(answer, sizeof answer) <= 0)
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The program: the query call of the command layer, as every feature makes it.
void SetUpProgram(quint16 port, bool scrambled)
{
    AppSettings& settings = appSettings();
    settings.intPort = -1;
    settings.lngIpPort = port;
    settings.bytEncryptIpCommands = scrambled ? 1 : 0;
    settings.intTimeoutRetries = 1;
    CommContext& ctx = commContext();
    ctx.lngAnswerTimeout = 5000;
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    DeviceSlot& slot = deviceList().slot(0);
    slot.intAddress = 1;
    slot.strIpAddress = kStationAddress;
    slot.strSerialNo = kSerial;
    slot.strVersion = QStringLiteral("201203");
}

/// Seconds for `count` round trips; a negative value when a query failed.
double RunProgram(int count)
{
    QString answer;
    const QString query = QStringLiteral("MSTA?");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (fkt_SerialSendQuery(0, query, answer, 0) != 1)
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MstaRoundTrips(benchmark::State& state)
{
    const bool scrambled = state.range(0) != 0;
    sim::StationConfig config;
    config.serialNumber = kSerial;
    config.ipAddress = kStationAddress;
    bench::StationThread station(config);
    SetUpProgram(station.port(), scrambled);
    bench::BlockingUdpClient client(kStationAddress, station.port());
    // Both sides take turns in ten rounds, so that a change in the machine's load meets both alike.
    constexpr int kRounds = 10;
    double programSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double p = RunProgram(kRoundTrips / kRounds);
            const double b = RunBaseline(client, kRoundTrips / kRounds);
            if (p < 0 || b < 0) {
                state.SkipWithError("the station did not answer");
                bench::ReportGoalNotMeasured(scrambled ? "one station's MSTA? round trips, scrambled requests"
                                                       : "one station's MSTA? round trips, plain requests",
                                             ">=", scrambled ? 0.95 : 0.9);
                return;
            }
            programSeconds += p;
            baselineSeconds += b;
        }
    }
    const double program = kRoundTrips / programSeconds;
    const double baseline = kRoundTrips / baselineSeconds;
    state.counters["program_per_s"] = program;
    state.counters["baseline_per_s"] = baseline;
    const double ratio = program / baseline;
    state.counters["ratio"] = ratio;
    bench::ReportGoal(scrambled ? "one station's MSTA? round trips, scrambled requests"
                                : "one station's MSTA? round trips, plain requests",
                      ratio, "x blocking client", ">=", scrambled ? 0.95 : 0.9);
}
BENCHMARK(BM_MstaRoundTrips)->ArgName("scrambled")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
