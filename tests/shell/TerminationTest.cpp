// The program as a process against two simulated instruments and a PLC on loopback: a request from
// outside (SIGTERM, SIGINT) during measurement mode ends it as File > Exit does, and a second one
// ends it at once. A request that comes while a box of the start waits for a person closes the box
// and ends the program as File > Exit does too.

#include "InstrumentSimulator.h"
#include "PlcClient.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/types.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

const QString kProgram = QStringLiteral(TORMELLE_PROGRAM);
const QStringList kAddresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};

QString SettingsFile(const QString& name) { return qEnvironmentVariable("TORMELLE_SETTINGS_DIR") + QLatin1Char('/') + name; }

quint16 FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

/// Lets this process's events run (the simulator serves the program meanwhile) until the condition
/// holds or the deadline has passed.
bool RunUntil(const std::function<bool()>& condition, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

/// Starts the program offscreen, with this process's settings folder.
bool StartProgram(QProcess& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProgram(kProgram);
    program.start();
    return program.waitForStarted(10000);
}

class ProgramEnd : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const quint16 udpPort = freeUdpPort(kAddresses);
        const quint16 plcPort = FreeTcpPort();
        ASSERT_NE(udpPort, 0);
        ASSERT_NE(plcPort, 0);
        stations = simulator.addUdpStations(kAddresses, udpPort, 20240001, QStringLiteral("Press %1"));
        ASSERT_EQ(stations.size(), kAddresses.size());
        QByteArray devices;
        for (const sim::InstrumentStation* station : stations) {
            const sim::StationConfig& config = station->config();
            devices += "[" + config.serialNumber.toLatin1() + "]\r\nCaption=" + config.name.toLatin1()
                       + "\r\nAddress=0\r\nIpAddress=" + config.ipAddress.toLatin1()
                       + "\r\nUdpPort=" + QByteArray::number(udpPort) + "\r\n";
        }
        writeTempFile(QStringLiteral("settings/Devices4720.inf"), devices);
        writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                      "[INTERFACE]\r\nPort=-1\r\nIpPort=" + QByteArray::number(udpPort)
                          + "\r\nBroadcastAddress=127.255.255.255\r\nSpsPort=-1\r\nSpsTcpPort="
                          + QByteArray::number(plcPort)
                          + "\r\nSpsTcpBindAddress=127.0.0.1\r\nSpsSpontMsg=1\r\n[INTERNATIONAL]\r\nLanguage=1\r\n");

        ASSERT_TRUE(StartProgram(program)) << program.errorString().toStdString();
        // The program's PLC server is up once it has started.
        ASSERT_TRUE(RunUntil([&] { return plc.connectTcp(QStringLiteral("127.0.0.1"), plcPort, 200); }, 60000))
            << program.readAllStandardError().toStdString();
        ASSERT_TRUE(RunUntil([&] { return plc.received().contains("started.\r\n"); }, 30000));
        plc.send("SM 1");
        ASSERT_TRUE(RunUntil([&] { return plc.received().contains(":1\r\n"); }, 60000))
            << plc.received().toStdString() << readFile(SettingsFile(QStringLiteral("Messages.txt"))).toStdString();
        for (const sim::InstrumentStation* station : stations)
            ASSERT_TRUE(station->readyMode());
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    void Signal(int sig) { ::kill(static_cast<pid_t>(program.processId()), sig); }

    sim::InstrumentSimulator simulator;
    QList<sim::InstrumentStation*> stations;
    sim::PlcClient plc;
    QProcess program;
};

}  // namespace

TEST_P(ProgramEnd, ARequestFromOutsideEndsMeasurementModeAndWritesTheFiles)
{
    // Gone, so that the end must write them anew.
    ASSERT_TRUE(QFile::remove(SettingsFile(QStringLiteral("Devices4720.inf"))));
    ASSERT_TRUE(QFile::remove(SettingsFile(QStringLiteral("Tormelle4720.ini"))));
    Signal(GetParam());
    ASSERT_TRUE(RunUntil([&] { return program.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray lines = plc.received();
    const qsizetype samplingOff = lines.indexOf("@4 Sampling off.\r\n");
    const qsizetype terminated = lines.indexOf("@-1 Tormelle 4720 terminated.\r\n");
    EXPECT_GE(samplingOff, 0) << lines.toStdString();
    EXPECT_GT(terminated, samplingOff) << lines.toStdString();
    for (const sim::InstrumentStation* station : stations)
        EXPECT_FALSE(station->readyMode()) << "released as measurement mode's end releases it";
    const QByteArray devices = readFile(SettingsFile(QStringLiteral("Devices4720.inf")));
    EXPECT_TRUE(devices.contains("[20240001]")) << devices.toStdString();
    EXPECT_TRUE(devices.contains("[20240002]")) << devices.toStdString();
    const QByteArray settings = readFile(SettingsFile(QStringLiteral("Tormelle4720.ini")));
    EXPECT_TRUE(settings.contains("SpsSpontMsg=1")) << settings.toStdString();
}

TEST_P(ProgramEnd, ASecondRequestEndsItAtOnce)
{
    // The second instrument never leaves its ready mode: measurement mode's end would keep asking it.
    stations[1]->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "RDYM!"));
    bool releasing = false;
    QObject::connect(stations[0], &sim::InstrumentStation::commandExecuted, [&](const QByteArray& command, int) {
        releasing = releasing || command.startsWith("RDYM! 0");
    });
    Signal(GetParam());
    ASSERT_TRUE(RunUntil([&] { return releasing; }, 60000));
    Signal(GetParam());
    ASSERT_TRUE(RunUntil([&] { return program.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal, not by the end routine";
}

namespace {

/// Whether the process catches the signal (its SigCgt mask in /proc).
bool Catches(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1u;
    }
    return false;
}

}  // namespace

TEST(ProgramStart, ARequestFromOutsideWhileABoxOfTheStartWaitsEndsItAsFileExitDoes)
{
    // A setting out of its range: a normal start shows a box about it, which nobody closes.
    writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                  "[INTERFACE]\r\nPort=-1\r\nSpsPort=0\r\n[INTERNATIONAL]\r\nLanguage=1\r\n[MEASURE]\r\nMeasModeDelay=-1\r\n");
    QFile::remove(SettingsFile(QStringLiteral("Devices4720.inf")));
    QFile::remove(SettingsFile(QStringLiteral("PlotTuner.ini")));
    QProcess program;
    ASSERT_TRUE(StartProgram(program)) << program.errorString().toStdString();
    // Once it takes requests from outside, the start's first box is open or about to be.
    const bool caught = RunUntil([&] { return Catches(program.processId(), SIGTERM); }, 60000);
    if (!caught) {
        program.kill();
        program.waitForFinished(10000);
    }
    ASSERT_TRUE(caught) << "the start takes no request from outside while its box waits";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(RunUntil([&] { return program.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The end's saves were made.
    EXPECT_TRUE(QFile::exists(SettingsFile(QStringLiteral("PlotTuner.ini"))));
    EXPECT_TRUE(QFile::exists(SettingsFile(QStringLiteral("Devices4720.inf"))));
    EXPECT_TRUE(readFile(SettingsFile(QStringLiteral("Tormelle4720.ini"))).contains("SpsTcpPort="));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });
