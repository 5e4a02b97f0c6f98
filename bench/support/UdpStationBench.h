#pragma once
// What the benchmarks that talk to a simulated UDP station share: the station in a thread of its
// own, so that neither side pays for its work, and the baseline side, a plain blocking socket of the
// system on loopback that sends the instrument's unscrambled request frames and receives the
// answers, with nothing of the program in between. Include only where tormelle_sim is linked.

#include "InstrumentSimulator.h"

#include <QByteArray>
#include <QHostAddress>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tormelle::bench {

/// Loopback address of simulated station `i` (127.0.0.2, 127.0.0.3, …).
inline QString StationAddress(int i) { return QStringLiteral("127.0.0.%1").arg(2 + i); }

/// A UDP port free on the first `stations` station addresses, and on 127.0.0.1 too when `withHost`.
inline quint16 FreeStationPort(int stations, bool withHost)
{
    for (quint16 port = 41000; port < 60000; port += 7) {
        bool free = true;
        for (int i = withHost ? -1 : 0; i < stations && free; ++i) {
            QUdpSocket probe;
            free = probe.bind(QHostAddress(i < 0 ? QStringLiteral("127.0.0.1") : StationAddress(i)), port);
        }
        if (free)
            return port;
    }
    return 0;
}

/// CPU seconds (user and system) of the process (RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD).
inline double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Milliseconds the link pauses for the identification commands among `commands` ("INFO?", "IDEN?",
/// "BUID?": it looks at their answers only after 200 ms times the time-out factor, since several
/// instruments may answer one).
inline double IdentificationPauseMs(const QList<QByteArray>& commands, double timeoutFactor)
{
    double ms = 0;
    for (const QByteArray& command : commands) {
        const QByteArray upper = command.toUpper();
        if (upper.contains("INFO?") || upper.contains("IDEN?") || upper.contains("BUID?"))
            ms += std::round(timeoutFactor * 200.0);
    }
    return ms;
}

/// The unscrambled request frame: STX, "0,", the sequence number, ",", the command, ETX and the
/// block check (the XOR of everything after STX, its high bit set).
inline QByteArray PlainRequest(const QByteArray& command, int sequence)
{
    QByteArray d;
    d.append('\x02').append("0,").append(QByteArray::number(sequence)).append(',').append(command).append('\x03');
    quint8 x = 0;
    for (qsizetype i = 1; i < d.size(); ++i)
        x ^= static_cast<quint8>(d.at(i));
    d.append(static_cast<char>(x | 0x80));
    return d;
}

/// A plain socket of the system bound to 127.0.0.1 (a port of the system's choice) whose receive waits
/// `receiveSeconds` at most; -1 when none could be made.
inline int OpenLoopbackSocket(int receiveSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    timeval timeout{receiveSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

/// The IPv4 address and port as the system's calls take them.
inline sockaddr_in SocketAddress(const QString& address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    return a;
}

/// The plain polling loop, the floor of measurement mode's polls: a precise 1 ms timer whose slot
/// sends one "MSTA?" with sendto on a plain socket of the system and blocks in recv (2 s at most)
/// until its answer, the `stations` stations at StationAddress(0 …) on `port` in turn, for `ms`
/// milliseconds of the event loop. Answers the polls answered; `cpuSeconds` gets the process's CPU
/// time (every thread) and `wallSeconds` the time it ran.
inline long RunPlainPollLoop(quint16 port, int stations, int ms, double* cpuSeconds, double* wallSeconds)
{
    *cpuSeconds = 0;
    *wallSeconds = 0;
    const int fd = OpenLoopbackSocket(2);
    if (fd < 0)
        return 0;
    std::vector<sockaddr_in> targets(static_cast<std::size_t>(stations));
    for (int i = 0; i < stations; ++i)
        targets[static_cast<std::size_t>(i)] = SocketAddress(StationAddress(i), port);
    long polls = 0;
    int station = 0;
    int sequence = 1;
    char answer[2048];
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QByteArray request = PlainRequest("MSTA?", sequence);
        sequence = sequence % 255 + 1;
        const sockaddr_in& to = targets[static_cast<std::size_t>(station)];
        if (::sendto(fd, request.constData(), static_cast<size_t>(request.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to)
                > 0
            && ::recv(fd, answer, sizeof answer, 0) > 0)
            ++polls;
        station = (station + 1) % stations;
    });
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    *wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpu;
    ::close(fd);
    return polls;
}

/// A simulated UDP station of `config` (its port picked freely) running in a thread of its own.
/// `prepare` runs in that thread once the station is made, before the first request can reach it.
class StationThread {
public:
    explicit StationThread(sim::StationConfig config, std::function<void(sim::InstrumentStation*)> prepare = {})
    {
        config.udpPort = 0;
        std::promise<quint16> bound;
        std::future<quint16> port = bound.get_future();
        m_thread.reset(QThread::create([config, prepare = std::move(prepare), &bound] {
            sim::InstrumentSimulator simulator;
            simulator.frames().setLimit(64);
            sim::InstrumentStation* station = simulator.addUdpStation(config);
            if (station && prepare)
                prepare(station);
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
    StationThread(const StationThread&) = delete;
    StationThread& operator=(const StationThread&) = delete;
    /// The station's port; 0 when it could not bind.
    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

/// The commands a station carried out, collected from the station's thread.
class CommandLog {
public:
    void add(const QByteArray& command)
    {
        QMutexLocker lock(&m_mutex);
        m_commands.append(command);
    }
    QList<QByteArray> take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_commands, {});
    }

private:
    QMutex m_mutex;
    QList<QByteArray> m_commands;
};

class BlockingUdpClient {
public:
    /// A socket on 127.0.0.1 that talks to the station at `address`:`port`; a receive waits 5 s at most.
    BlockingUdpClient(const QString& address, quint16 port)
        : m_fd(OpenLoopbackSocket(5)), m_station(SocketAddress(address, port))
    {
    }
    ~BlockingUdpClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BlockingUdpClient(const BlockingUdpClient&) = delete;
    BlockingUdpClient& operator=(const BlockingUdpClient&) = delete;

    /// Sends the command with the next sequence number (1 to 255, then 1 again).
    void Send(const QByteArray& command)
    {
        const QByteArray request = PlainRequest(command, m_sequence);
        m_sequence = m_sequence % 255 + 1;
        ::sendto(m_fd, request.constData(), static_cast<size_t>(request.size()), 0,
                 reinterpret_cast<const sockaddr*>(&m_station), sizeof m_station);
    }

    /// One datagram into `buffer`: its length, 0 or less when none came in time.
    ssize_t Receive(char* buffer, size_t size) { return ::recv(m_fd, buffer, size, 0); }

private:
    int m_fd = -1;
    sockaddr_in m_station{};
    int m_sequence = 1;
};

}  // namespace tormelle::bench
