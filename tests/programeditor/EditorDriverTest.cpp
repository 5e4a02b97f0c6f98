// The editor driver from the outside: a new program with its flags, help and dump, and a station's
// program (a simulated station served by this test) whose closing selects the active program again.

#include "TransferTestSupport.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "protocols/modCurveArrayFile.h"
#include "records/CurveList.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Starts the editor driver as a separate process and judges it by its exit code, its printed lines
// and the dump files it leaves. Each test builds an argument list in which options such as --set,
// --answer and --udp prepare the run, the --do steps follow in order and the command to open a
// program comes last. Run collects the outcome in a DriverRun, and DumpKey then reads single
// values from the dumps in the fixture's folder. Tests with a station add it before the run and
// can afterwards look at the commands it logged.
struct DriverRun {
    // Stays -1 for a run that had not ended when its time was up, so a test that expects 0 or 1
    // fails on it.
    int exitCode = -1;
    // Standard output without its empty lines, so the last entry is the last line that carries
    // text.
    QStringList lines;
};

class EditorDriver : public TransferTest {
protected:
    /// Runs the driver while this process keeps serving its simulated stations.
    DriverRun Run(const QStringList& arguments)
    {
        QProcess driver;
        // The child gets this process's environment, with the settings, data and dump folders
        // moved into the fixture's temporary folder. Without that the driver would work with the
        // settings of whoever runs the tests, and the expected values would depend on the machine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TORMELLE_SETTINGS_DIR"), folder.path() + QStringLiteral("/settings"));
        env.insert(QStringLiteral("TORMELLE_DATA_ROOT"), folder.path() + QStringLiteral("/data"));
        // Dumps land directly in the folder, not in a subfolder; DumpKey and the file checks build
        // their paths on that.
        env.insert(QStringLiteral("TORMELLE_SCREENSHOT_DIR"), folder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        driver.setProcessEnvironment(env);
        // A local event loop does the waiting because QProcess::waitForFinished would block this
        // thread's events, and the simulated stations could then not answer the driver. The signal
        // is connected before the start, so a quick end is not missed.
        QEventLoop loop;
        QObject::connect(&driver, &QProcess::finished, &loop, &QEventLoop::quit);
        // Gives up after 60 s, so a driver that hangs fails the test instead of stopping the whole
        // suite. The loop is the timer's context object, so a shot still pending is dropped when
        // the loop goes out of scope.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        driver.start(QStringLiteral(TORMELLE_EDITOR_DRIVER), arguments);
        loop.exec();
        DriverRun run;
        // A driver still running here was cut off by the timer and has no exit code yet, hence -1.
        // The QProcess destructor then kills it at the end of this method.
        run.exitCode = driver.state() == QProcess::NotRunning ? driver.exitCode() : -1;
        run.lines = QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // Looks up one "section/field" key in the dump a "dump name" step wrote, for example
    // chkM1/Checked in new3.ini. A dump that cannot be opened gives a null string, which compares
    // unequal to any text with characters in it and converts to 0 as a number.
    QString DumpKey(const QString& name, const QString& key)
    {
        QFile file(folder.path() + QLatin1Char('/') + name + QStringLiteral(".ini"));
        return file.open(QIODevice::ReadOnly) ? WindowDumpKey(file.readAll(), key) : QString();
    }

    // Made anew for each test and removed with it. Two runs within one test share it, so the
    // second starts with the settings and data the first left behind.
    QTemporaryDir folder;
};

TEST_F(EditorDriver, ANewProgramShowsItsFlagsHelpAndDump)
{
    // The steps run in the order given: the flags are printed before anything is touched, the page
    // is turned before help is asked for, and the dump comes last. The command edit-new with its
    // number follows after them.
    const DriverRun run = Run({QStringLiteral("--set"), QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--do"),
                               QStringLiteral("flags"), QStringLiteral("--do"), QStringLiteral("page SSTab1=5"),
                               QStringLiteral("--do"), QStringLiteral("click cmdHelp"), QStringLiteral("--do"),
                               QStringLiteral("dump new3"), QStringLiteral("edit-new"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    // For an untouched new program the first eight numbers are 0 and only the ninth is -1.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("flags: 0 0 0 0 0 0 0 0 -1"))) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("help: 1780")));
    // value() gives an empty string for an index out of range, so a driver that printed nothing
    // (index -1) fails this check instead of crashing the test.
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), QStringLiteral("result: 1"));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3.png")));
    // One dump step leaves several files: the picture, the window's own .ini and separate .ini
    // files for the graph and the parameter window.
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3_graph.ini")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/new3_parameterize.ini")));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("chkM1/Checked")), QStringLiteral("1"));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("cboFilX/Value")), QStringLiteral("4"));
    EXPECT_EQ(DumpKey(QStringLiteral("new3"), QStringLiteral("cboPiezoRangeY/Entry8")), QStringLiteral("400 nC"));

    // A step that names an unknown button has to show up in both places, as exit code 1 and as
    // "result: 0" in the last line.
    const DriverRun missing = Run({QStringLiteral("--do"), QStringLiteral("click cmdNoSuchButton"),
                                   QStringLiteral("edit-new"), QStringLiteral("0")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.lines.value(missing.lines.size() - 1), QStringLiteral("result: 0"));
}

TEST_F(EditorDriver, TheMouseDrawsAWindowAndAHeldShiftClickZoomsUntilTheRelease)
{
    QStringList args;
    // The zoom fields fix the graph at 0 to 100 in X and 0 to 50 in Y before the mouse is used, so
    // the points in the mouse steps can be compared directly with the values that arrive in the
    // window fields. The last step is wrong on purpose; both dumps are already written by then.
    for (const char* step : {"page SSTab1=3", "page SSTab2=1", "set optManualZoom=1", "set txtZoomXMax=100",
                             "set txtZoomYMax=50", "set txtZoomXMin=0", "set txtZoomYMin=0", "set cboFtyp=2",
                             "flags", "mouse right 20,10 60,40", "flags", "dump drawn", "hold left+shift 50,25 350",
                             "dump zoomed", "mouse sideways 1,1 2,2"})
        args << QStringLiteral("--do") << QString::fromLatin1(step);
    args << QStringLiteral("edit-new") << QStringLiteral("1");
    const DriverRun run = Run(args);
    const QString out = run.lines.join(QLatin1Char('\n'));
    // Exit code 1 is the expected outcome here, since the run ends on the button named "sideways".
    // The checks below rest on the dumps made before it.
    EXPECT_EQ(run.exitCode, 1) << "an unknown button ends the steps" << out.toStdString();
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), QStringLiteral("result: 0"));
    // The zoom choice and fields mark the presentation group, the type the windows.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("flags: 0 -1 0 0 -1 0 0 0 -1"))) << out.toStdString();
    // Reads a field of a dump as a number. A missing dump or key gives 0, which is outside the
    // tolerance of all four window checks below.
    const auto value = [this](const QString& dump, const char* field) {
        return DumpKey(dump, QString::fromLatin1(field) + QStringLiteral("/Value")).toDouble();
    };
    // The window spans the two points (within a pixel or two of the graph).
    EXPECT_NEAR(value(QStringLiteral("drawn"), "txtFgrzXMin"), 20, 1.0);
    EXPECT_NEAR(value(QStringLiteral("drawn"), "txtFgrzXMax"), 60, 1.0);
    EXPECT_NEAR(value(QStringLiteral("drawn"), "txtFgrzYMin"), 10, 1.0);
    EXPECT_NEAR(value(QStringLiteral("drawn"), "txtFgrzYMax"), 40, 1.0);
    // Held 350 ms: more than one step in (one step alone leaves 86.667 of the 100).
    const double span = value(QStringLiteral("zoomed"), "txtZoomXMax") - value(QStringLiteral("zoomed"), "txtZoomXMin");
    // One step keeps 13/15 of the range, 100 * 13 / 15 = 86.667; a second step of the same ratio
    // would leave about 75.1. The small margin keeps a single step from passing through rounding.
    EXPECT_LT(span, 100.0 * 13 / 15 - 1e-3) << out.toStdString();
    // Needed beside the upper bound: a missing dump would give 0 - 0 = 0, which is below 86.667
    // and would pass that check alone.
    EXPECT_GT(span, 0.0);
}

TEST_F(EditorDriver, ClosingAStationProgramSelectsTheActiveProgramAgain)
{
    const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press1"),
                                       [](sim::StationConfig& c) { c.version = QStringLiteral("201203"); });
    // Program 3 gets a name so the caption can prove which program was read, while program 1 is
    // made the active one. Because the two differ, closing the editor has something to select
    // again.
    Station(slot)->setParameter(3, "PNAM", "Rivet");
    Station(slot)->setParameter("PRNR", "1");
    // Marks the end of the station's log before the driver starts, so mid(before) later holds only
    // commands that came after this point.
    const qsizetype before = Commands(slot).size();
    const DriverRun run = Run({QStringLiteral("--udp"), QStringLiteral("127.0.0.2:%1").arg(port), QStringLiteral("--set"),
                               QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--do"),
                               QStringLiteral("dump station3"), QStringLiteral("--do"), QStringLiteral("close"),
                               QStringLiteral("edit"), QStringLiteral("3")});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(DumpKey(QStringLiteral("station3"), QStringLiteral("WINDOW/Caption")),
              QStringLiteral("Program 3 'Rivet' from Station Press1 ..."));
    EXPECT_EQ(DumpKey(QStringLiteral("station3"), QStringLiteral("sbStatusBar_3/Text")), QStringLiteral("Online   "));
    // Entry 0 of the filtered list is the selection of program 3 for reading, entry 1 the return
    // to program 1. If the second command were missing, value(1) would be empty and the check
    // would fail.
    EXPECT_EQ(Starting(Commands(slot).mid(before), QStringLiteral("PRNR!")).value(1), QStringLiteral("PRNR! 1"))
        << "the read selects program 3, the closing the active program";
}

TEST_F(EditorDriver, ATransmissionWithARefusedCommandListsItAndStaysUnsaved)
{
    const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press1"),
                                       [](sim::StationConfig& c) { c.version = QStringLiteral("201203"); });
    // The station refuses only the command the test provokes by changing cboFilY; the rest of the
    // transmission runs normally.
    Station(slot)->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "FILY!"));
    const qsizetype before = Commands(slot).size();
    const DriverRun run = Run({QStringLiteral("--udp"), QStringLiteral("127.0.0.2:%1").arg(port), QStringLiteral("--set"),
                               QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--answer"), QStringLiteral("yes"),
                               QStringLiteral("--do"), QStringLiteral("set cboFilY=3"), QStringLiteral("--do"),
                               QStringLiteral("click cmdOK"), QStringLiteral("--do"), QStringLiteral("flags"),
                               QStringLiteral("--do"), QStringLiteral("dump sent"), QStringLiteral("edit"), QStringLiteral("1")});
    const std::string out = run.lines.join(QLatin1Char('\n')).toStdString();
    // A refused command does not make the run fail: the driver still ends with 0, and the refusal
    // shows in the listed line and in the flags.
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_TRUE(run.lines.contains(QStringLiteral(
        "box: Transmit Device Parameter Settings | Would you like to transmit the parameter settings to the device?")))
        << out;
    EXPECT_TRUE(run.lines.contains(
        QStringLiteral("listed: Station Press1 didn't understand following parameter:  - \"FILY! 25Hz\" [P 1]")))
        << out;
    // The trailing space belongs to the pattern: it ties the match to a first number of exactly
    // -1, which means the change is still marked after the transmission.
    EXPECT_FALSE(run.lines.filter(QStringLiteral("flags: -1 ")).isEmpty()) << out;
    EXPECT_NE(DumpKey(QStringLiteral("sent"), QStringLiteral("sbStatusBar_1/Text")), QStringLiteral("Parameter saved.   "));
    // The transmission goes on past the refused command and still sends its UPDA! for program 1.
    EXPECT_TRUE(Commands(slot).mid(before).contains(QStringLiteral("UPDA! 1")));
}

TEST_F(EditorDriver, ANewEnvelopeWaitsThroughActivationsForTheCurvesOfALoad)
{
    const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press1"),
                                       [](sim::StationConfig& c) { c.version = QStringLiteral("201203"); });
    ASSERT_GE(slot, 0);
    // Three curves written by the curve-array writer.
    CurveList& l = curveList();
    l.redimAll(3);
    for (int16_t c = 1; c <= 3; ++c) {
        // All three curves are marked as selected, with -1 as the true value.
        l.arrSelected(c) = -1;
        l.arrCount(c) = 100;
        l.arrDescript(c) = QStringLiteral("Curve %1").arg(c);
        l.arrResult(c) = QStringLiteral("IO");
        l.arrKx(c) = 0.1F;
        l.arrKy(c) = 0.1F;
        for (int16_t k = 1; k <= 100; ++k) {
            l.arrKurx(c, k) = k;
            // The factor c gives each curve its own slope: the last raw points are 100, 200 and
            // 300. The product is an int in C++, hence the cast back.
            l.arrKury(c, k) = static_cast<int16_t>(k * c);
        }
    }
    const QString file = folder.path() + QStringLiteral("/three.qpv");
    fkt_FileWriteCurveArrayFile(file);
    resetCurveList();

    // The answers are used up in order: "ok" closes the note that curves are missing, "2" declines
    // the question that follows the load. The file given with --dialog answers the file dialog of
    // cmdCurveLoad.
    QStringList args{QStringLiteral("--udp"), QStringLiteral("127.0.0.2:%1").arg(port), QStringLiteral("--set"),
                     QStringLiteral("INTERNATIONAL/Language=1"), QStringLiteral("--answer"), QStringLiteral("ok"),
                     QStringLiteral("--answer"), QStringLiteral("2"), QStringLiteral("--dialog"), file};
    // New is clicked while the list is empty, then the window is activated five times before the
    // curves come. Row 2 is unchecked and row 3 chosen only after the load, since the rows do not
    // exist earlier.
    for (const char* step : {"page SSTab1=3", "page SSTab2=2", "click cmdHkNew", "activate", "activate", "activate",
                             "activate", "activate", "click cmdCurveLoad", "check lvwCurves=2,0", "row lvwCurves=3",
                             "dump loaded"})
        args << QStringLiteral("--do") << QString::fromLatin1(step);
    args << QStringLiteral("edit") << QStringLiteral("1");
    const DriverRun run = Run(args);
    const std::string out = run.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.exitCode, 0) << out;
    const QStringList boxes = run.lines.filter(QStringLiteral("box: "));
    // Exactly two boxes prove that the five activations did not repeat the note. It is an ASSERT
    // because the next lines index both entries.
    ASSERT_EQ(boxes.size(), 2) << out;
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("box: Create new envelope... | You have to 'Load ...'"))) << out;
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("box: Create new envelope... | Do you want to use"))) << out;
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("lvwCurves/RowCount")), QStringLiteral("3"));
    // Rows count from 1 in the dump: only row 2, unchecked by the step "check lvwCurves=2,0", may
    // read 0.
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("lvwCurves/Row1Checked")), QStringLiteral("1"));
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("lvwCurves/Row2Checked")), QStringLiteral("0"));
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("lvwCurves/Row3Checked")), QStringLiteral("1"));
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("labCurveArrayFilename/Text")), file);
    EXPECT_EQ(DumpKey(QStringLiteral("loaded"), QStringLiteral("cmdCurveSave/Enabled")), QStringLiteral("1"));
}

}  // namespace
