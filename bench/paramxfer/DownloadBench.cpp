// A backup of one simulated UDP station with eight programs, each with an envelope of 4000 points
// (six tables), through the program's download, beside the baseline: the very commands the download
// sent (the station's record of them), sent again by a minimal client with a blocking socket that
// waits for each whole answer and discards it. The station runs in its own thread, so that neither
// side pays for its work. Goal: download time / baseline time below 1.5.

#include "InstrumentSimulator.h"
#include "link/CommContext.h"
#include "paramxfer/modDownload.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tormelle;

namespace {

constexpr int kPoints = 4000;
const QString kStationAddress = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// The simulated station in a thread of its own; it records every command it carries out.
class StationThread {
public:
    StationThread()
    {
        std::promise<quint16> bound;
        std::future<quint16> port = bound.get_future();
        m_thread.reset(QThread::create([this, &bound] {
            sim::InstrumentSimulator simulator;
            simulator.frames().setLimit(64);
            sim::StationConfig config;
            config.serialNumber = kSerial;
            config.ipAddress = kStationAddress;
            config.udpPort = 0;
            config.torm = {0, 1 | 2, 12, 1, 0, 0, 0};
            sim::InstrumentStation* station = simulator.addUdpStation(config);
            if (station) {
                for (int p = 0; p < sim::kPrograms; ++p)
                    station->setEnvelope(p, kPoints);
                QObject::connect(station, &sim::InstrumentStation::commandExecuted, station,
                                 [this](const QByteArray& command, int) {
                                     QMutexLocker lock(&m_mutex);
                                     m_commands.append(command);
                                 });
            }
            bound.set_value(station ? station->config().udpPort : 0);
            QEventLoop loop;
            loop.exec();
        }));
        m_thread->start();
        m_port = port.get();
    }
    ~StationThread()
    {
        m_thread->quit();
        m_thread->wait();
    }
    quint16 port() const { return m_port; }
    QList<QByteArray> takeCommands()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_commands, {});
    }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    QMutex m_mutex;
    QList<QByteArray> m_commands;
};

QByteArray PlainRequest(const QByteArray& command, int sequence)
{
    QByteArray d;
    d.append('\x02').append("0,").append(QByteArray::number(sequence)).append(',').append(command).append('\x03');
    quint8 x = 0;
    for (qsizetype i = 1; i < d.size(); ++i)
        x ^= static_cast<quint8>(d.at(i));
    d.append(static_cast<char>(x | 0x80));
    return d;
}

/// The baseline: a plain blocking socket that sends each command and receives its answer up to the
/// datagram that closes it (ETX before the block check), discarding it.
class BlockingClient {
public:
    BlockingClient()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        timeval timeout{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~BlockingClient() { ::close(m_fd); }
    BlockingClient(const BlockingClient&) = delete;
    BlockingClient& operator=(const BlockingClient&) = delete;

    /// Seconds for the commands; a negative value when an answer did not come.
    double Run(quint16 port, const QList<QByteArray>& commands)
    {
        sockaddr_in station{};
        station.sin_family = AF_INET;
        station.sin_port = htons(port);
        ::inet_pton(AF_INET, kStationAddress.toLatin1().constData(), &station.sin_addr);
        char answer[4096];
        const auto start = std::chrono::steady_clock::now();
        for (const QByteArray& command : commands) {
            const QByteArray request = PlainRequest(command, m_sequence);
            m_sequence = m_sequence % 255 + 1;
            ::sendto(m_fd, request.constData(), static_cast<size_t>(request.size()), 0,
                     reinterpret_cast<const sockaddr*>(&station), sizeof station);
            for (;;) {
                const ssize_t n = ::recv(m_fd, answer, sizeof answer, 0);
                if (n <= 1)
                    return -1;
                if (answer[n - 2] == '\x03')
                    break;
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    int m_fd = -1;
    int m_sequence = 1;
};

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

void BM_DownloadOfEightProgramsWithTables(benchmark::State& state)
{
    StationThread station;
    if (station.port() == 0) {
        state.SkipWithError("the station could not bind");
        return;
    }
    SetUpProgram(station.port());
    QTemporaryDir folder;
    BlockingClient client;
    constexpr int kRounds = 5;
    double programSeconds = 0;
    double baselineSeconds = 0;
    qsizetype commandCount = 0;
    for (auto _ : state) {
        // Both sides take turns, so that a change in the machine's load meets both alike.
        for (int round = 0; round < kRounds; ++round) {
            station.takeCommands();
            const auto start = std::chrono::steady_clock::now();
            const int16_t result = fkt_DataDownloadDevice(0, folder.filePath(QStringLiteral("bench.txt")), 1, 1);
            programSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const QList<QByteArray> commands = station.takeCommands();
            if (result != 1) {
                state.SkipWithError("the download failed");
                return;
            }
            commandCount = commands.size();
            const double b = client.Run(station.port(), commands);
            if (b < 0) {
                state.SkipWithError("the station did not answer the baseline");
                return;
            }
            baselineSeconds += b;
        }
    }
    state.counters["commands"] = static_cast<double>(commandCount);
    state.counters["download_ms"] = programSeconds * 1000.0 / kRounds;
    state.counters["baseline_ms"] = baselineSeconds * 1000.0 / kRounds;
    const double ratio = programSeconds / baselineSeconds;
    state.counters["ratio"] = ratio;  // goal: below 1.5
    state.SetLabel(ratio < 1.5 ? "goal holds (ratio < 1.5)" : "goal missed (ratio >= 1.5)");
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
