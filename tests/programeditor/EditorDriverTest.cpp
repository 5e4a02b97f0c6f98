// The editor driver from the outside: a new program with its flags, help and dump, and a station's
// program (a simulated station served by this test) whose closing selects the active program again.

#include "TransferTestSupport.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

struct DriverRun {
    int exitCode = -1;
    QStringList lines;
};

class EditorDriver : public TransferTest {
protected:
    /// Runs the driver while this process keeps serving its simulated stations.
    DriverRun Run(const QStringList& arguments)
    {
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TORMELLE_SETTINGS_DIR"), folder.path() + QStringLiteral("/settings"));
        env.insert(QStringLiteral("TORMELLE_DATA_ROOT"), folder.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("TORMELLE_SCREENSHOT_DIR"), folder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        driver.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&driver, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        driver.start(QStringLiteral(TORMELLE_EDITOR_DRIVER), arguments);
        loop.exec();
        DriverRun run;
        run.exitCode = driver.state() == QProcess::NotRunning ? driver.exitCode() : -1;
        run.lines = QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    QString DumpKey(const QString& name, const QString& key)
    {
        QFile file(folder.path() + QLatin1Char('/') + name + QStringLiteral(".ini"));
        return file.open(QIODevice::ReadOnly) ? WindowDumpKey(file.readAll(), key) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(EditorDriver, ANewProgramShowsItsFlagsHelpAndDump)
{
    const DriverRun run = Run({QStringLiteral("--set"), QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--do"),
                               QStringLiteral("flags"), QStringLiteral("--do"), QStringLiteral("page SSTab1=5"),
                               QStringLiteral("--do"), QStringLiteral("click cmdHelp"), QStringLiteral("--do"),
                               QStringLiteral("dump new3"), QStringLiteral("edit-new"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("flags: 0 0 0 0 0 0 0 0 -1"))) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("help: 1780")));
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), QStringLiteral("result: 1"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3.png")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3_graph.ini")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3_parameterize.ini")));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("chkM1/Checked")), QStringLiteral("1"));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("cboFilX/Value")), QStringLiteral("4"));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("cboPiezoRangeY/Entry8")), QStringLiteral("400 nC"));

    const DriverRun missing = Run({QStringLiteral("--do"), QStringLiteral("click cmdNoSuchButton"),
                                   QStringLiteral("edit-new"), QStringLiteral("0")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.lines.value(missing.lines.size() - 1), QStringLiteral("result: 0"));
}

TEST_F(EditorDriver, ClosingAStationProgramSelectsTheActiveProgramAgain)
{
    const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press1"),
                                       [](sim::StationConfig& c) { c.version = QStringLiteral("201203"); });
    Station(slot)->setParameter(3, "PNAM", "Rivet");
    Station(slot)->setParameter("PRNR", "1");
    const qsizetype before = Commands(slot).size();
    const DriverRun run = Run({QStringLiteral("--udp"), QStringLiteral("127.0.0.2:%1").arg(port), QStringLiteral("--set"),
                               QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--do"),
                               QStringLiteral("dump station3"), QStringLiteral("--do"), QStringLiteral("close"),
                               QStringLiteral("edit"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(DumpKey(QStringLiteral("station3"), QStringLiteral("WINDOW/Caption")),
              QStringLiteral("Program 3 'Rivet' from Station Press1 ..."));
    EXPECT_EQ(DumpKey(QStringLiteral("station3"), QStringLiteral("sbStatusBar_3/Text")), QStringLiteral("Online   "));
    EXPECT_EQ(Starting(Commands(slot).mid(before), QStringLiteral("PRNR!")).value(1), QStringLiteral("PRNR! 1"))
        << "the read selects program 3, the closing the active program";
}

}  // namespace
