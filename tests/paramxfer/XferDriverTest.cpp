// The transfer driver from the outside, against the simulator program: a backup of one station,
// the commands the station carried out and the parameters it dumps when it ends.

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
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
    // Ends when the ready line has come, the process has stopped, or ten seconds pass without new
    // output. The ten seconds start again with each chunk read, so a slow but talking simulator is
    // still waited for.
    while (!out.contains("ready\n") && process.state() != QProcess::NotRunning)
        if (process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        else
            break;
    // The list includes "ready" itself when it arrived, and start() looks for exactly that entry
    // to tell success from failure.
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// One simulated UDP station on 127.0.0.2 that prints the commands it carried out.
struct SimulatedStation {
    // Owned here so that a test leaving early through an ASSERT still ends its simulator: the
    // QProcess destructor kills a process that is still running.
    QProcess process;
    QString station;   ///< "127.0.0.2:PORT", as the driver takes it
    // After a success the output up to "ready"; after a failure also what the attempt wrote to
    // standard error, which the tests print as their failure message.
    QStringList startLines;

    /// Another test on the machine can take the free port before the simulator binds it: then
    /// the simulator ends at once and a new port is tried.
    bool start(const QStringList& extra = {})
    {
        // An attempt that finds no free port counts as one of the five too.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 port = freeUdpPort({QStringLiteral("127.0.0.2")});
            if (port == 0)
                continue;
            // Set before the outcome is known, so it is meaningful to callers only once start()
            // has returned true.
            station = QStringLiteral("127.0.0.2:%1").arg(port);
            startLines = StartSimulator(process, QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.2"),
                                                             QStringLiteral("--port"), QString::number(port),
                                                             QStringLiteral("--no-broadcast"), QStringLiteral("--commands")}
                                                     + extra);
            // The whole entry must equal "ready"; a line that merely contains the word does not
            // count.
            if (startLines.contains(QStringLiteral("ready")))
                return true;
            // Reached when the simulator is alive but did not get ready in time. It has to be gone
            // before the next round, because QProcess refuses to start while its process is
            // running.
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(10000);
            }
            // The next attempt assigns startLines anew, so a final failure shows the output of the
            // last simulator started and not of the earlier ones.
            startLines << QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return false;
    }

    /// Ends the simulator; the commands it carried out since start, one "cmd SERIAL TEXT" a line.
    QStringList stop()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // An empty list stands for a simulator that did not end within ten seconds. Most tests
        // therefore assert that the list is not empty before they look into it.
        if (!process.waitForFinished(10000))
            return {};
        // StartSimulator has already consumed the output up to the ready line, so what is left
        // here is what was printed since, across every driver run made against this station.
        return QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// What a finished driver run leaves to check. Standard error is not collected, so the usage text
// of a refused call does not appear in lines; such a call shows by exit code 2.
struct DriverRun {
    int exitCode = -1;
    QStringList lines;
};

// Points the driver's settings and data at the test's own folder, so that runs given the same
// folder share them and the user's own stay untouched. Must be called before the driver starts,
// since a process receives its environment at start.
void SetDriverEnvironment(QProcess& driver, const QString& folder)
{
    // Builds on the inherited environment, because setProcessEnvironment replaces it as a whole
    // and the driver would otherwise lose variables such as the library path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORMELLE_SETTINGS_DIR"), folder + QStringLiteral("/settings"));
    env.insert(QStringLiteral("TORMELLE_DATA_ROOT"), folder + QStringLiteral("/data"));
    // The driver creates real Qt windows; the offscreen platform lets them open on a machine
    // without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
}

// Runs the driver to its end and collects its output. It blocks for the whole run, so it suits
// actions that end by themselves; the PLC test, whose driver must keep serving, starts its own
// process instead.
DriverRun RunDriver(const QStringList& arguments, const QString& folder)
{
    QProcess driver;
    SetDriverEnvironment(driver, folder);
    driver.start(QStringLiteral(TORMELLE_XFER_DRIVER), arguments);
    driver.waitForFinished(60000);
    DriverRun run;
    run.exitCode = driver.exitCode();
    // Dropping empty entries removes the one behind the final line break, so lines.last() is the
    // driver's closing "result: N" line.
    run.lines = QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

}  // namespace

// Checks one download from three sides: the driver's output, the backup file it wrote and, once
// the simulator has ended, the station's command log and parameter dump.
TEST(XferDriver, BackupOfASimulatedStationAndItsDump)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dump = folder.path() + QStringLiteral("/dump");
    SimulatedStation sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--dump-dir"), dump})) << qPrintable(sim.startLines.join(QLatin1Char('|')));

    const QString file = folder.path() + QStringLiteral("/backup.txt");
    const DriverRun run = RunDriver({QStringLiteral("--udp"), sim.station,
                                     QStringLiteral("--set"), QStringLiteral("INTERNATIONAL/Language=1"),
                                     QStringLiteral("download"), file},
                                    folder.path());
    // The driver exits with 0 when its result is 1, with 1 for other results and with 2 when it
    // refuses the arguments. The joined output is attached to show which of them happened.
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_EQ(run.lines.last(), QStringLiteral("result: 1"));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress: open 760")));
    const QByteArray backup = readFile(file);
    // Programs are numbered 0 to 7, so finding PROGRAM7 shows that the backup reached the last
    // one. The backup ends its lines with CR LF, while the dump checked below uses LF alone.
    EXPECT_TRUE(backup.contains("[PROGRAM7]\r\n"));
    EXPECT_TRUE(backup.contains("[SECURITY32]\r\n"));

    // The dump is written when the simulator ends, so this stop has to come before the dump file
    // is read.
    const QStringList commands = sim.stop();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 MEFR! 0")));
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 PRNR! 7")));
    // The dump file is named after the station's serial number, the same one that stands in each
    // "cmd" line.
    const QByteArray dumped = readFile(dump + QStringLiteral("/10000001.txt"));
    EXPECT_TRUE(dumped.startsWith("[COMMON]\n")) << dumped.left(200).constData();
    // The line breaks on both sides make this match a whole line, so a longer key or value
    // containing the same text would not pass.
    EXPECT_TRUE(dumped.contains("\nMPAS=1234\n"));
    EXPECT_TRUE(dumped.contains("[PROGRAM7]\n"));
    EXPECT_TRUE(dumped.contains("\nFTYP 2=AUS\n"));
}

// Takes a backup, runs the sensor check on it and restores it, as three separate driver processes
// against one simulator that keeps running. The command log at the end therefore covers all three.
TEST(XferDriver, RestoreOfABackupIntoTheSameStation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString station = sim.station;
    const QString file = folder.path() + QStringLiteral("/backup.txt");
    // An ASSERT because both later runs need this file; without it their failures would only hide
    // the cause.
    ASSERT_EQ(RunDriver({QStringLiteral("--udp"), station, QStringLiteral("download"), file}, folder.path()).exitCode, 0);

    const DriverRun check = RunDriver({QStringLiteral("--udp"), station, QStringLiteral("check-sensors"), file}, folder.path());
    EXPECT_EQ(check.lines.last(), QStringLiteral("result: 1"));
    // The registry value belongs to the check below that no "MERG! 0,0" was sent.
    const DriverRun run = RunDriver({QStringLiteral("--udp"), station, QStringLiteral("--registry"),
                                     QStringLiteral("BackupUploadStatistic=2"), QStringLiteral("restore"), file},
                                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("progress: open 750")));

    const QStringList commands = sim.stop();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 DEFP! 7")));
    EXPECT_FALSE(commands.contains(QStringLiteral("cmd 10000001 MERG! 0,0"))) << "counters left as they are";
    // In the driver's restore action this command is sent by the driver itself after the upload
    // returns, unless the result is the selection timeout. Seeing it last shows that the run got
    // past the upload.
    EXPECT_EQ(commands.last(), QStringLiteral("cmd 10000001 UPDA! 1"));
}

// Plays a PLC that asks for three restores over TCP while the driver serves the line. The changed
// file and the one named by a path must be refused, the untouched backup under its plain name must
// be restored.
TEST(XferDriver, PlcRestoresOnlyAnUnchangedPlainFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QTcpServer probe;
    // Listening on port 0 makes the system pick a free port. The probe is closed again before the
    // driver starts, as the driver has to bind that same port.
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 plcPort = probe.serverPort();
    probe.close();
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString station = sim.station;
    const QString params = folder.path() + QStringLiteral("/params");
    // The temporary folder starts out empty, and the download below writes into this subfolder.
    QDir().mkpath(params);
    const QString file = params + QStringLiteral("/backup.txt");
    ASSERT_EQ(RunDriver({QStringLiteral("--udp"), station, QStringLiteral("download"), file}, folder.path()).exitCode, 0);
    QByteArray changed = readFile(file);
    // The replacement has the same length as the original, so the file size stays the same and
    // only the content can give the change away.
    changed.replace("PNAM=PROGRAM 3", "PNAM=PROGRAM 4");
    // replace() does nothing when the text is not found. Without this check an unchanged copy
    // would be offered as the changed file and the expected refusal would have no basis.
    ASSERT_NE(changed, readFile(file)) << "one character of the backup differs";
    QFile out(params + QStringLiteral("/changed.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(changed);
    out.close();

    // Started by hand because the driver must go on running while the PLC client talks to it;
    // RunDriver would wait for its end.
    QProcess driver;
    SetDriverEnvironment(driver, folder.path());
    driver.start(QStringLiteral(TORMELLE_XFER_DRIVER),
                 {QStringLiteral("--udp"), station, QStringLiteral("--set"), QStringLiteral("INTERFACE/SpsPort=-1"),
                  QStringLiteral("--set"), QStringLiteral("INTERFACE/SpsTcpPort=%1").arg(plcPort), QStringLiteral("--set"),
                  QStringLiteral("INTERFACE/SpsTcpBindAddress=127.0.0.1"), QStringLiteral("--set"),
                  QStringLiteral("PARAM/Directory=") + params, QStringLiteral("plc")});
    QByteArray driverOut;
    // The driver prints this line only after it has opened the PLC line, so the client is not
    // started before there is something to connect to. The loop also ends when the driver stops or
    // stays silent for 30 seconds.
    while (!driverOut.contains("plc: serving") && driver.state() != QProcess::NotRunning && driver.waitForReadyRead(30000))
        driverOut += driver.readAllStandardOutput();
    ASSERT_TRUE(driverOut.contains("plc: serving")) << driverOut.constData();

    QProcess plc;
    // The three commands go out in this order, and the replies are compared in the same order. The
    // second names the very file that the third restores, but through "../params/", so its refusal
    // comes from the way it is named and not from its content.
    plc.start(QStringLiteral(TORMELLE_PLC_CLIENT),
              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(plcPort), QStringLiteral("--wait"),
               QStringLiteral("60000"), QStringLiteral("-c"), QStringLiteral("UF 2 changed.txt"), QStringLiteral("-c"),
               QStringLiteral("UF 2 ../params/backup.txt"), QStringLiteral("-c"), QStringLiteral("UF 2 backup.txt")});
    ASSERT_TRUE(plc.waitForFinished(120000));
    const QStringList replies = QString::fromLatin1(plc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // ":0" for the changed file, ":0" for the path and ":1" for the plain name. The parentheses
    // are needed because the preprocessor would otherwise split the braced list at its commas into
    // extra macro arguments.
    EXPECT_EQ(replies, (QStringList{":0", ":0", ":1"}));
    // Closing the driver's standard input is what ends the serving: its read returns 0, it quits
    // the event loop and reports result 1. Without this the wait below would run into its timeout.
    driver.closeWriteChannel();
    ASSERT_TRUE(driver.waitForFinished(30000));

    const QStringList commands = sim.stop();
    ASSERT_FALSE(commands.isEmpty());
    // One "UPDA! 0" for three requests shows that a single restore reached the station.
    EXPECT_EQ(commands.count(QStringLiteral("cmd 10000001 UPDA! 0")), 1) << "the refused files sent nothing";
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 DEFP! 7")));
    EXPECT_EQ(commands.last(), QStringLiteral("cmd 10000001 UPDA! 1"));
}

// Reads program 3 into a file and writes it into program 6, so that source and target can be told
// apart in the station's commands.
TEST(XferDriver, ProgramReadIntoAFileAndWrittenIntoAnotherProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString file = folder.path() + QStringLiteral("/program.txt");
    // Options common to both runs; each run appends its action and that action's arguments.
    const QStringList station{QStringLiteral("--udp"), sim.station, QStringLiteral("--set"),
                              QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--registry"),
                              QStringLiteral("UploadResetProgramBefore=0")};

    const DriverRun read = RunDriver(station + QStringList{QStringLiteral("read-program"), QStringLiteral("3"), file}, folder.path());
    EXPECT_EQ(read.exitCode, 0) << qPrintable(read.lines.join(QLatin1Char('\n')));
    // "read:" reports the reading from the station, whereas the exit code follows the writing of
    // the file. Both are checked because they can fail separately.
    EXPECT_TRUE(read.lines.contains(QStringLiteral("read: 1")));
    EXPECT_TRUE(read.lines.contains(QStringLiteral("progress: open 81")));
    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains("[PROGRAM3]\r\nSOURCE=-3\r\n")) << text.left(300).constData();

    // The target comes first and the source last: program 3 of the file goes into program 6 of the
    // station. "--limits-edited 2" marks the second measuring window as edited after the file is
    // read and before the program is sent.
    const DriverRun write = RunDriver(station + QStringList{QStringLiteral("--limits-edited"), QStringLiteral("2"), QStringLiteral("write-program"),
                                                            QStringLiteral("6"), file, QStringLiteral("3")},
                                      folder.path());
    EXPECT_EQ(write.exitCode, 0) << qPrintable(write.lines.join(QLatin1Char('\n')));
    ASSERT_FALSE(write.lines.isEmpty());
    EXPECT_EQ(write.lines.last(), QStringLiteral("result: 1"));

    const QStringList commands = sim.stop();
    // The number is the target's and the name in the next check is the source's; together they
    // show that the content of program 3 went to program 6.
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 PRNR! 6")));
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 PNAM! PROGRAM 3")));
    EXPECT_EQ(commands.last(), QStringLiteral("cmd 10000001 MEFR! 1"));
}

// Writes program 2 from a file that has no program section. No source program is given, so the
// driver takes the target's number for the source as well.
TEST(XferDriver, AWriteFromAFileWithoutTheProgramUsesItsDefaults)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start());
    const QString file = folder.path() + QStringLiteral("/empty.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COMMON]\r\nDATE=1.1.2024\r\n");
    f.close();
    const DriverRun run = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("write-program"), QStringLiteral("2"), file},
                                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    const QStringList commands = sim.stop();
    // The capitalisation matters: the station's own names read "PROGRAM 3" in the other tests, so
    // "Program 2" points to the default and not to a name taken from a station.
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 PNAM! Program 2"))) << "the default name of a missing program";
}

// Saves the basic settings to a file and sends them back from it, following the menu password,
// which must not be readable in the file and must still reach the station unchanged.
TEST(XferDriver, BasicSettingsReadIntoAFileAndWrittenBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString file = folder.path() + QStringLiteral("/settings.txt");
    // Both runs get the same key, since the second has to recover the password from what the first
    // one saved.
    const QStringList key = {QStringLiteral("--set"), QStringLiteral("SERVICE/MenuPasswordKey=outside")};
    DriverRun run = RunDriver(QStringList{QStringLiteral("--udp"), sim.station} + key + QStringList{QStringLiteral("read-basic"), file},
                              folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("read: 1")));
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.contains("[COMMON]\r\n"));
    EXPECT_TRUE(saved.contains("\r\nPASP=0\r\n"));
    EXPECT_FALSE(saved.contains("MPAS=1234")) << "the menu password is never in plain text";

    run = RunDriver(QStringList{QStringLiteral("--udp"), sim.station} + key + QStringList{QStringLiteral("write-basic"), file},
                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    const QStringList commands = sim.stop();
    // The log also holds the commands of the earlier read, so the search runs from the end to find
    // where the write begins.
    const qsizetype write = commands.lastIndexOf(QStringLiteral("cmd 10000001 MEFR! 0"));
    // A missing command gives -1, and write + 1 would then point at the first command of the log
    // and make the next check meaningless.
    ASSERT_GE(write, 0);
    EXPECT_EQ(commands.value(write + 1), QStringLiteral("cmd 10000001 MPAS! 1234"));
    EXPECT_EQ(commands.last(), QStringLiteral("cmd 10000001 MEFR! 1"));
}

// Copies program 2 onto program 5 within the station and compares the two sections in the
// station's own dump, which exists once the simulator has been stopped.
TEST(XferDriver, CopyOfAProgramInsideTheStation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dump = folder.path() + QStringLiteral("/dump");
    SimulatedStation sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--dump-dir"), dump})) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const DriverRun run = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("copy-program"), QStringLiteral("2"),
                                     QStringLiteral("5")},
                                    folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    EXPECT_EQ(run.lines.filter(QStringLiteral("box: ")).size(), 2) << "the question and the confirmation";
    const QStringList commands = sim.stop();
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 CMPR! 2,5,5")));
    const QByteArray dumped = readFile(dump + QStringLiteral("/10000001.txt"));
    // Splitting at the opening bracket gives pieces that start with the section name and run up to
    // the next section: "[PROGRAM2]\n..." becomes "PROGRAM2]\n...".
    const QList<QByteArray> sections = dumped.split('[');
    QByteArray program2;
    QByteArray program5;
    for (const QByteArray& s : sections) {
        // The closing bracket keeps longer section names from matching. "PROGRAM2]" has nine
        // characters, so mid(9) leaves the body without its name and the two programs can be
        // compared directly.
        if (s.startsWith("PROGRAM2]"))
            program2 = s.mid(9);
        if (s.startsWith("PROGRAM5]"))
            program5 = s.mid(9);
    }
    // Two missing sections would compare as equal, so the source must be shown to hold something
    // first.
    EXPECT_FALSE(program2.isEmpty());
    EXPECT_EQ(program5, program2);
}

// Prints from a backup file alone; the station is needed only to produce that file and is stopped
// before the print.
TEST(XferDriver, PrintOutOfABackupIntoAPdfFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString backup = folder.path() + QStringLiteral("/backup.txt");
    DriverRun run = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("download"), backup}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    sim.stop();

    const QString pdf = folder.path() + QStringLiteral("/print.pdf");
    // The last argument picks the entries to print: 8 for the basic settings, then programs 0 and
    // 3. The driver unticks the boxes of all the others, and the page count expected for these
    // three is 3.
    run = RunDriver({QStringLiteral("print-parameter"), backup, pdf, QStringLiteral("8,0,3")}, folder.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("pages: 3")));
    EXPECT_TRUE(run.lines.contains(QStringLiteral("checksum: OK")));
    const QByteArray bytes = readFile(pdf);
    // PDF files begin with this signature, so the check shows that a PDF was written without
    // depending on its content.
    EXPECT_TRUE(bytes.startsWith("%PDF"));

    // Without stations only; a station with it is refused.
    run = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("print-parameter"), backup, pdf}, folder.path());
    // The driver refuses this combination while checking its arguments, before it contacts a
    // station, so it does not matter that the simulator has already ended.
    EXPECT_EQ(run.exitCode, 2);
}

// Runs a sensor teach, a calibration teach and a refused channel against one station, then
// compares the relevant commands with an exact sequence. The order of the runs is therefore part
// of what is expected.
TEST(XferDriver, ChannelTeachInsOnTheStandInEditor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SimulatedStation sim;
    ASSERT_TRUE(sim.start()) << qPrintable(sim.startLines.join(QLatin1Char('|')));
    const QString english = QStringLiteral("INTERNATIONAL/Language=1");

    // The sensor-test reference value, both questions answered Yes.
    const DriverRun sensor = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("--set"), english,
                                        QStringLiteral("--answer"), QStringLiteral("yes"), QStringLiteral("--answer"),
                                        QStringLiteral("yes"), QStringLiteral("sensor-teach"), QStringLiteral("X")},
                                       folder.path());
    EXPECT_EQ(sensor.exitCode, 0) << qPrintable(sensor.lines.join(QLatin1Char('\n')));
    // The driver prints a "field:" line for each control the teach writes, which makes the value
    // put into the editor visible from outside.
    EXPECT_TRUE(sensor.lines.contains(QStringLiteral("field: txtSensorTestRefValX = 1.5")))
        << qPrintable(sensor.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(sensor.lines.filter(QStringLiteral("box: Teach-In channel X executed | ")).size() == 1);

    // The lower calibration value of a strain gauge at 2.5 V.
    const DriverRun calibration = RunDriver(
        {QStringLiteral("--udp"), sim.station, QStringLiteral("--set"), english, QStringLiteral("--field"),
         QStringLiteral("cboSensorTypeY=1"), QStringLiteral("--field"), QStringLiteral("optExcitationY1=1"),
         QStringLiteral("--field"), QStringLiteral("txtYdmsRating=2.0"), QStringLiteral("--field"),
         QStringLiteral("txtYdmsEnd=50"), QStringLiteral("--field"), QStringLiteral("txtYdmsUse=40"),
         QStringLiteral("calibration-teach"), QStringLiteral("Y"), QStringLiteral("lower")},
        folder.path());
    EXPECT_EQ(calibration.exitCode, 0) << qPrintable(calibration.lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(calibration.lines.contains(QStringLiteral("field: txtKalyLow = 0.5")))
        << qPrintable(calibration.lines.join(QLatin1Char('\n')));
    EXPECT_EQ(calibration.lines.last(), QStringLiteral("result: 1"));

    const DriverRun wrong = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("calibration-teach"),
                                       QStringLiteral("Z"), QStringLiteral("lower")},
                                      folder.path());
    // Exit code 2 is the driver's answer to wrong arguments. The channel is examined only after
    // the station has been identified, so this run can still leave commands in the log; the exact
    // comparison below shows none of the listed kinds came from it.
    EXPECT_EQ(wrong.exitCode, 2);

    QStringList commands = sim.stop();
    // Keeps the commands the teach-ins are judged by and drops other traffic, such as that of the
    // identification, so that the rest can be compared as a complete list.
    commands = commands.filter(QRegularExpression(QStringLiteral("^cmd 10000001 (MEFR|SET|STW|KAL|SKA|YDMS|MKL|DOH)")));
    // The first row is the sensor teach, the others the calibration. The fields set above reappear
    // in the first "YDMS!": rating 2.0, end 50 and use 40 at 2.5 V become
    // "2.5V,2.000,50.000,40.000".
    const QStringList expected = {
        "MEFR! 0", "SETX?", "SETX!", "SETX?", "STWX! 0", "MEFR! 1",
        "MEFR! 0", "KALY?", "SKAY?", "YDMS?", "YDMS! 2.5V,2.000,50.000,40.000", "SKAY! 0.000,100.000",
        "KALY! 0.048,0.919", "MKLY! UNTEN", "DOHY!", "KALY?", "YDMS! 5,1.500,100.000,100.000", "SKAY! 0.000,100.000",
        "KALY! 0.048,0.919", "DOHY!", "MEFR! 1"};
    QStringList sent;
    for (const QString& line : commands) {
        const QString command = line.mid(QStringLiteral("cmd 10000001 ").size());
        // A query whose answer is late (a loaded machine) is sent again over Ethernet and the station
        // carries it out again: still the one exchange.
        if (command.endsWith(QLatin1Char('?')) && !sent.isEmpty() && sent.last() == command)
            continue;
        // Dropping repeats cannot hide an expected command, because the expected list has no query
        // directly followed by the same query.
        sent << command;
    }
    EXPECT_EQ(sent, expected);
}

// Starts with one curve already in the list, teaches two more and clears the second one's tick
// before accepting. One taught curve must remain, and the preloaded one must be gone.
TEST(XferDriver, TeachInOfTwoCurvesWithTheSecondUnticked)
{
    SimulatedStation sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--period"), QStringLiteral("300"), QStringLiteral("--points"), QStringLiteral("40")}))
        << sim.startLines.join(QLatin1Char('\n')).toStdString();
    QTemporaryDir folder;
    // No finish is named, so the window ends by Accept. The driver asks for that after the second
    // stored curve and clears row 2 just before it clicks.
    const DriverRun run = RunDriver({QStringLiteral("--udp"), sim.station, QStringLiteral("--preload"), QStringLiteral("1"),
                                     QStringLiteral("--taught"), QStringLiteral("2"), QStringLiteral("--untick"),
                                     QStringLiteral("2"), QStringLiteral("teach-in")},
                                    folder.path());
    const QStringList commands = sim.stop();
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.lines.filter(QStringLiteral("taught: ")),
              (QStringList{QStringLiteral("taught: 1 40 IO"), QStringLiteral("taught: 2 40 IO")}));
    // The fields are entry number, ticked (-1), points, the second count, description and result.
    // The preloaded curve would show as "Pre 1" with 11 points, so 40 points and "Curve 1" prove
    // that the taught curve took its place.
    EXPECT_EQ(run.lines.filter(QStringLiteral("entry: ")), QStringList{QStringLiteral("entry: 1 -1 40 0 Curve 1 IO")});
    EXPECT_EQ(run.lines.filter(QStringLiteral("row: ")), QStringList{QStringLiteral("row: 1 | 40 | Curve 1 | OK")});
    EXPECT_TRUE(run.lines.contains(QStringLiteral("label: labMeasCurves = Meas. curves loaded: 1")));
    // value() gives an empty string when there is no output at all, so the check fails normally
    // where last() would need a list that is not empty.
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), QStringLiteral("result: 1"));
    EXPECT_TRUE(commands.contains(QStringLiteral("cmd 10000001 STAT! 0")));
    EXPECT_EQ(commands.value(commands.size() - 1), QStringLiteral("cmd 10000001 RDYM! 0"));
}
