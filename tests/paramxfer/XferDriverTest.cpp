// The transfer driver from the outside, against the simulator program: a backup of one station,
// the commands the station carried out and the parameters it dumps when it ends.

#include "common/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

using namespace tormelle::test;

namespace {

/// Starts the simulator and waits for its "ready" line; the lines printed before it.
QStringList StartSimulator(QProcess& process, const QStringList& arguments)
{
    process.start(QStringLiteral(TORMELLE_INSTRUMENT_SIM), arguments);
    QByteArray out;
    while (!out.contains("ready\n") && process.state() != QProcess::NotRunning)
        if (process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        else
            break;
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct DriverRun {
    int exitCode = -1;
    QStringList lines;
};

DriverRun RunDriver(const QStringList& arguments, const QString& folder)
{
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORMELLE_SETTINGS_DIR"), folder + QStringLiteral("/settings"));
    env.insert(QStringLiteral("TORMELLE_DATA_ROOT"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    driver.start(QStringLiteral(TORMELLE_XFER_DRIVER), arguments);
    driver.waitForFinished(60000);
    DriverRun run;
    run.exitCode = driver.exitCode();
    run.lines = QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

}  // namespace

TEST(XferDriver, BackupOfASimulatedStationAndItsDump)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const quint16 port = freeUdpPort({QStringLiteral("127.0.0.2")});
    ASSERT_NE(port, 0);
    const QString dump = folder.path() + QStringLiteral("/dump");
    QProcess sim;
    const QStringList simLines =
        StartSimulator(sim, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--no-broadcast"), QStringLiteral("--commands"),
                             QStringLiteral("--dump-dir"), dump});
    ASSERT_TRUE(simLines.contains(QStringLiteral("ready"))) << qPrintable(simLines.join(QLatin1Char('|')));

    const QString file = folder.path() + QStringLiteral("/backup.txt");
    const DriverRun run = RunDriver({QStringLiteral("--udp"), QStringLiteral("127.0.0.2:%1").arg(port),
                                     QStringLiteral("--set"), QStringLiteral("INTERNATIONAL/Language=1"),
                                     QStringLiteral("download"), file},
                                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_EQ(run.lines.last(), QStringLiteral("result: 1"));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress: open 760")));
    const QByteArray backup = readFile(file);
    EXPECT_TRUE(backup.contains("[PROGRAM7]\r\n"));
    EXPECT_TRUE(backup.contains("[SECURITY32]\r\n"));

    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    ASSERT_TRUE(sim.waitForFinished(10000));
    const QStringList commands = QString::fromLatin1(sim.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 MEFR! 0")));
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 PRNR! 7")));
    const QByteArray dumped = readFile(dump + QStringLiteral("/10000001.txt"));
    EXPECT_TRUE(dumped.startsWith("[COMMON]\n")) << dumped.left(200).constData();
    EXPECT_TRUE(dumped.contains("\nMPAS=1234\n"));
    EXPECT_TRUE(dumped.contains("[PROGRAM7]\n"));
    EXPECT_TRUE(dumped.contains("\nFTYP 2=AUS\n"));
}

TEST(XferDriver, RestoreOfABackupIntoTheSameStation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const quint16 port = freeUdpPort({QStringLiteral("127.0.0.2")});
    ASSERT_NE(port, 0);
    QProcess sim;
    const QStringList simLines =
        StartSimulator(sim, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--no-broadcast"), QStringLiteral("--commands")});
    ASSERT_TRUE(simLines.contains(QStringLiteral("ready"))) << qPrintable(simLines.join(QLatin1Char('|')));
    const QString station = QStringLiteral("127.0.0.2:%1").arg(port);
    const QString file = folder.path() + QStringLiteral("/backup.txt");
    ASSERT_EQ(RunDriver({QStringLiteral("--udp"), station, QStringLiteral("download"), file}, folder.path()).exitCode, 0);

    const DriverRun check = RunDriver({QStringLiteral("--udp"), station, QStringLiteral("check-sensors"), file}, folder.path());
    EXPECT_EQ(check.lines.last(), QStringLiteral("result: 1"));
    const DriverRun run = RunDriver({QStringLiteral("--udp"), station, QStringLiteral("--registry"),
                                     QStringLiteral("BackupUploadStatistic=2"), QStringLiteral("restore"), file},
                                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress: open 750")));

    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    ASSERT_TRUE(sim.waitForFinished(10000));
    const QStringList commands = QString::fromLatin1(sim.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 DEFP! 7")));
    EXPECT_FALSE(commands.contains(QStringLiteral("cmd 10000001 MERG! 0,0"))) << "counters left as they are";
    EXPECT_EQ(commands.last(), QStringLiteral("cmd 10000001 UPDA! 1"));
}
