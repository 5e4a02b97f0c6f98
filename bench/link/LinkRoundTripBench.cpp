// 10,000 "MSTA?" round trips to one simulated UDP station on loopback, through the program's query
// call and through a minimal client with a blocking socket, measured side by side. The station runs
// in its own thread, so that neither side pays for its work. Goal: program rate / baseline rate >= 0.5.

#include "InstrumentSimulator.h"
#include "link/CommContext.h"
#include "link/modSerialCommand.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"

#include <QCoreApplication>
#include <QEventLoop>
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

constexpr int kRoundTrips = 10000;
const QString kStationAddress = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// The simulated station in a thread of its own.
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
            sim::InstrumentStation* station = simulator.addUdpStation(config);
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

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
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

/// The baseline: a plain blocking socket of the system that sends a request and blocks in the
/// receive call until its answer is in, again and again.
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

    /// Seconds for `count` round trips; a negative value when an answer did not come.
    double Run(quint16 port, int count)
    {
        sockaddr_in station{};
        station.sin_family = AF_INET;
        station.sin_port = htons(port);
        ::inet_pton(AF_INET, kStationAddress.toLatin1().constData(), &station.sin_addr);
        char answer[2048];
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            const QByteArray request = PlainRequest("MSTA?", m_sequence);
            m_sequence = m_sequence % 255 + 1;
            ::sendto(m_fd, request.constData(), static_cast<size_t>(request.size()), 0,
                     reinterpret_cast<const sockaddr*>(&station), sizeof station);
            if (::recv(m_fd, answer, sizeof answer, 0) <= 0)
                return -1;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    int m_fd = -1;
    int m_sequence = 1;
};

/// The program: the query call of the command layer, as every feature makes it.
void SetUpProgram(quint16 port)
{
    AppSettings& settings = appSettings();
    settings.intPort = -1;
    settings.lngIpPort = port;
    settings.bytEncryptIpCommands = 0;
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
    StationThread station;
    SetUpProgram(station.port());
    BlockingClient client;
    // Both sides take turns in ten rounds, so that a change in the machine's load meets both alike.
    constexpr int kRounds = 10;
    double programSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double p = RunProgram(kRoundTrips / kRounds);
            const double b = client.Run(station.port(), kRoundTrips / kRounds);
            if (p < 0 || b < 0) {
                state.SkipWithError("the station did not answer");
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
    state.counters["ratio"] = program / baseline;  // goal: at least 0.5
}
BENCHMARK(BM_MstaRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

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
