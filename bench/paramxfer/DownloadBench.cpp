// A backup of one simulated UDP station with eight programs, each with an envelope of 4000 points
// (six tables), through the program's download, beside the baseline: the very commands the download
// sent (the station's record of them), sent again by a minimal client with a blocking socket that
// waits for each whole answer and discards it. The station runs in its own thread, so that neither
// side pays for its work. Goal: download time below 1.5 times the baseline's with the link's
// identification pause added (see below).
// The link looks at the answer of an identification ("INFO?", "IDEN?", "BUID?") only after a pause
// of TimeoutFactor x 200 ms, since several instruments may answer one; the download asks "INFO?"
// once. The baseline client makes no such pause, so the pause alone sets a floor under the ratio.
// The goal therefore measures the program's own work: the download against the baseline with the
// pause added; the ratio against the baseline alone is printed beside it.

#include "support/BenchGoals.h"
#include "support/UdpStationBench.h"
#include "link/CommContext.h"
#include "paramxfer/modDownload.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <string>

using namespace tormelle;

namespace {

constexpr int kPoints = 4000;
const QString kStationAddress = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// Seconds for the commands sent by the baseline client, each answer received whole (up to the
/// datagram that closes it, ETX before the block check) and discarded; negative when one did not come.
double RunBaseline(bench::BlockingUdpClient& client, const QList<QByteArray>& commands)
{
    char answer[4096];
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& command : commands) {
        client.Send(command);
        for (;;) {
            const ssize_t n = client.Receive(answer, sizeof answer);
            if (n <= 1)
                return -1;
            if (answer[n - 2] == '\x03')
                break;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetUpProgram(quint16 port)
{
    AppSettings& settings = appSettings();
    settings.intPort = -1;
    settings.lngIpPort = port;
    settings.bytEncryptIpCommands = 0;
    settings.intTimeoutRetries = 1;
    settings.sngUdpTimeout = 5000.0f;
    settings.sngTimeoutFactor = 1.0f;
    settings.strMenuPasswordKey = QStringLiteral("bench");
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = 0;
    DeviceSlot& slot = deviceList().slot(0);
    slot.intAddress = 1;
    slot.strIpAddress = kStationAddress;
    slot.strSerialNo = kSerial;
    slot.strCaption = QStringLiteral("Bench");
    slot.strVersion = QStringLiteral("201203");
    slot.intTormP1 = 0;
    slot.intTormP2 = 1 | 2;
    slot.intTormP3 = 12;
}

/// A run that ended without its figure: the error, and the goal's line that says it was not measured.
void NotMeasured(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    bench::ReportGoalNotMeasured("backup of 8 programs with tables", "<", 1.5);
}

void BM_DownloadOfEightProgramsWithTables(benchmark::State& state)
{
    sim::StationConfig config;
    config.serialNumber = kSerial;
    config.ipAddress = kStationAddress;
    config.torm = {0, 1 | 2, 12, 1, 0, 0, 0};
    bench::CommandLog log;
    bench::StationThread station(config, [&log](sim::InstrumentStation* s) {
        for (int p = 0; p < sim::kPrograms; ++p)
            s->setEnvelope(p, kPoints);
        QObject::connect(s, &sim::InstrumentStation::commandExecuted, s,
                         [&log](const QByteArray& command, int) { log.add(command); });
    });
    if (station.port() == 0) {
        NotMeasured(state, "the station could not bind");
        return;
    }
    SetUpProgram(station.port());
    QTemporaryDir folder;
    bench::BlockingUdpClient client(kStationAddress, station.port());
    constexpr int kRounds = 5;
    double programSeconds = 0;
    double baselineSeconds = 0;
    qsizetype commandCount = 0;
    double pauseMs = 0;
    // One round of each side before the clock runs: neither pays for its first-time set-up (the
    // baseline's socket exists beforehand too; the program loads its texts and binds its socket).
    log.take();
    if (fkt_DataDownloadDevice(0, folder.filePath(QStringLiteral("bench.txt")), 1, 1) != 1
        || RunBaseline(client, log.take()) < 0) {
        NotMeasured(state, "the warm-up round failed");
        return;
    }
    for (auto _ : state) {
        // Both sides take turns, so that a change in the machine's load meets both alike.
        for (int round = 0; round < kRounds; ++round) {
            log.take();
            const auto start = std::chrono::steady_clock::now();
            const int16_t result = fkt_DataDownloadDevice(0, folder.filePath(QStringLiteral("bench.txt")), 1, 1);
            programSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const QList<QByteArray> commands = log.take();
            if (result != 1) {
                NotMeasured(state, "the download failed");
                return;
            }
            commandCount = commands.size();
            pauseMs = bench::IdentificationPauseMs(commands, appSettings().sngTimeoutFactor);
            const double b = RunBaseline(client, commands);
            if (b < 0) {
                NotMeasured(state, "the station did not answer the baseline");
                return;
            }
            baselineSeconds += b;
        }
    }
    state.counters["commands"] = static_cast<double>(commandCount);
    state.counters["download_ms"] = programSeconds * 1000.0 / kRounds;
    state.counters["baseline_ms"] = baselineSeconds * 1000.0 / kRounds;
    state.counters["identification_pause_ms"] = pauseMs;
    const double ratio = programSeconds / baselineSeconds;
    state.counters["ratio"] = ratio;
    const double besidePause = programSeconds / (baselineSeconds + pauseMs * kRounds / 1000.0);
    state.counters["ratio_beside_pause"] = besidePause;
    std::printf("download %.1f ms, baseline %.1f ms, identification pause %.0f ms: %.2f x the baseline alone\n",
                programSeconds * 1000.0 / kRounds, baselineSeconds * 1000.0 / kRounds, pauseMs, ratio);
    bench::ReportGoal("backup of 8 programs with tables", besidePause, "x baseline with the identification pause", "<",
                      1.5);
}
BENCHMARK(BM_DownloadOfEightProgramsWithTables)->Unit(benchmark::kMillisecond)->Iterations(1);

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
