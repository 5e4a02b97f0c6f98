#pragma once
// The instrument simulator (instrument-sim, built beside the benchmarks) as a process of its own, as
// the instruments of a line are to the program: started on a station list, steered by its control
// lines (tests/sim/README.md), its output kept in a file, so that nothing of it is read, and nothing
// of it costs the measured process, while a measurement runs. Include only where tormelle_sim is
// linked (the station list's parameter sets are made with the simulator's own station).

#include "InstrumentSimulator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace tormelle::bench {

/// Lets the event loop run for `ms` milliseconds, with no wake-up of its own meanwhile (the measured
/// process does only its own work).
inline void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Lets the event loop run for up to `ms` milliseconds, or until `done` holds (looked at every 2 ms).
inline bool RunEventsUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// One station of a station list file.
struct SimStationEntry {
    QString serialNumber;
    QString address;
    quint16 port = 0;
    int points = 500;
    int periodMs = 0;
    int startDelayMs = 0;
    QString parametersFile;  ///< a parameter set file, or empty
    bool serial = false;     ///< a station on the serial bus (115200 baud, with block check), `address` its
                             ///< bus address; else a UDP station
};

class SimulatorProcess {
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;
    ~SimulatorProcess() { stop(); }

    /// Writes a parameter set file with the parameters `prepare` gives a station of the simulator.
    static bool WriteParameterSet(const QString& path, const std::function<void(sim::InstrumentStation*)>& prepare)
    {
        sim::InstrumentStation station{sim::StationConfig{}};
        prepare(&station);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(sim::parameterSetText(station.parameterSet())) > 0;
    }

    /// Starts the simulator on these stations: UDP stations that measure in the ready mode as
    /// measurement mode's profile has it ("MSTA?" idle answer 1, a waiting cycle holds the next back).
    /// `extra` are further options (e.g. --commands). False when it did not say "ready" in 20 s.
    bool start(const QList<SimStationEntry>& stations, const QStringList& extra = {})
    {
        if (!m_dir.isValid())
            return false;
        QString list;
        for (const SimStationEntry& s : stations) {
            list += QStringLiteral("[station]\ntransport = %7\nserial = %1\nname = Station %1\naddress = %2\nport = %3\n"
                                   "points = %4\nperiod = %5\nstart-delay = %6\nmsta-idle = 1\nhold-back = 1\n")
                        .arg(s.serialNumber, s.address)
                        .arg(s.port)
                        .arg(s.points)
                        .arg(s.periodMs)
                        .arg(s.startDelayMs)
                        .arg(s.serial ? QStringLiteral("serial") : QStringLiteral("udp"));
            if (s.serial)
                list += QStringLiteral("baud = 115200\nblockcheck = 1\n");
            if (!s.parametersFile.isEmpty())
                list += QStringLiteral("parameters = %1\n").arg(s.parametersFile);
            list += QLatin1Char('\n');
        }
        const QString listPath = m_dir.filePath(QStringLiteral("stations.txt"));
        QFile listFile(listPath);
        if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list.toUtf8()) < 0)
            return false;
        listFile.close();
        m_output.setFileName(m_dir.filePath(QStringLiteral("output.txt")));
        m_process.setStandardOutputFile(m_output.fileName());
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/instrument-sim"),
                        QStringList{QStringLiteral("--stations"), listPath, QStringLiteral("--no-broadcast"),
                                    QStringLiteral("--control")}
                            + extra);
        if (!m_process.waitForStarted(10000))
            return false;
        const bool ready = RunEventsUntil(
            [this] {
                takeOutput();
                return m_text.startsWith("ready\n") || m_text.contains("\nready\n");
            },
            20000);
        if (ready) {
            // The serial bus's line comes before the station lines.
            const qsizetype end = m_text.indexOf("ready\n");
            for (const QByteArray& line : m_text.left(end).split('\n'))
                if (line.startsWith("serial: "))
                    m_serialPort = QString::fromLocal8Bit(line.mid(8).trimmed());
            m_text.remove(0, end + 6);  // the station lines
        }
        return ready;
    }

    /// Sends a control line and waits (the event loop running) for its "done": the lines the
    /// simulator printed since the last look, up to it. Empty when no answer came in `ms`.
    QList<QByteArray> control(const QByteArray& line, int ms = 20000)
    {
        m_process.write(line + '\n');
        const QByteArray done = "done " + line.split(' ').first() + '\n';
        if (!RunEventsUntil(
                [&] {
                    takeOutput();
                    return m_text.contains(done);
                },
                ms))
            return {};
        const qsizetype end = m_text.indexOf(done);
        const QByteArray before = m_text.left(end);
        m_text.remove(0, end + done.size());
        return before.split('\n');
    }

    /// The pseudo-terminal of the serial bus (stations with `serial`), or empty.
    QString serialPort() const { return m_serialPort; }

    /// The whole lines printed since the last look.
    QList<QByteArray> newLines()
    {
        takeOutput();
        const qsizetype end = m_text.lastIndexOf('\n');
        if (end < 0)
            return {};
        const QByteArray lines = m_text.left(end);
        m_text.remove(0, end + 1);
        return lines.split('\n');
    }

    /// Ends the simulator (the end of its control input ends it).
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    void takeOutput()
    {
        if (!m_output.isOpen() && !m_output.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return;
        m_text += m_output.readAll();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QFile m_output;
    QByteArray m_text;  ///< output read but not yet taken
    QString m_serialPort;
};

}  // namespace tormelle::bench
