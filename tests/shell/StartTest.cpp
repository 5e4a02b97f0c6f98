// The start procedure in this process (offscreen, without the splash's wait): a normal start with a
// device list, the autostart countdown, the protocol-viewer instance, a second instance, the trace
// setting, and the device list's save at exit.

#include "ShellTestSupport.h"

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "measmode/modDataActions.h"
#include "link/modSerialTrace.h"
#include "protocols/frmProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/ShellHooks.h"
#include "shell/modMainStart.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class Start : public ShellWindowTest {
protected:
    /// A settings file and a device list of n Ethernet stations in the settings folder.
    void WriteSettings(int stations, const QByteArray& extraSettings = {})
    {
        writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                      "[INTERFACE]\r\nPort=-1\r\n[INTERNATIONAL]\r\nLanguage=1\r\nHelp=1\r\n" + extraSettings);
        for (int i = 0; i < stations; ++i)
            AddStation(0, QString::number(10000001 + i), QStringLiteral("Station %1").arg(i + 1),
                       QStringLiteral("127.0.0.%1").arg(i + 2));
        if (stations > 0) {
            ASSERT_EQ(fkt_FileSaveDevicesIni(QString()), 1);
        } else {
            // No list: not even one an earlier test of the same process left behind.
            QFile::remove(DefaultDeviceListPath());
        }
        resetDeviceList();
        resetDeviceListView();
    }

    /// Runs the start procedure without the event loop; the window it made is kept in `started`.
    int Run(const QStringList& arguments)
    {
        StartOptions options;
        options.showSplash = false;
        options.runEventLoop = false;
        options.installUiServices = false;
        options.arguments = arguments;
        options.adjustHooks = [this](ShellHooks& h) {
            h.isAlreadyRunning = [this] { return secondInstance; };
            h.activateRunningInstance = [this] {
                steps << QStringLiteral("activateRunningInstance");
                return runningOneAnswers;
            };
            h.listenForOtherStarts = [this](std::function<void()> onActivate) {
                laterStart = std::move(onActivate);
                return true;
            };
            h.initInterface = [this](int16_t timing, int16_t report) {
                steps << QStringLiteral("initInterface(%1,%2)").arg(timing).arg(report);
                return int16_t(1);
            };
            h.initSpsInterface = [this](int16_t report) {
                steps << QStringLiteral("initSpsInterface(%1)").arg(report);
                return int16_t(1);
            };
            h.spsSendReply = [this](const QString& line, bool) { steps << line; };
            if (protocolSearch)
                h.showProtocolSearch = [this] { steps << "showProtocolSearch"; };
            if (noSearchWindow)
                h.showProtocolSearch = nullptr;
        };
        options.onStarted = [this](frmMain* f) { started.reset(f); };
        return Main(*static_cast<QApplication*>(QCoreApplication::instance()), options);
    }

    void TearDown() override
    {
        if (started)
            setMainForm(nullptr);
        started.reset();
        ShellWindowTest::TearDown();
    }

    std::unique_ptr<frmMain> started;
    QStringList steps;
    bool secondInstance = false;
    bool runningOneAnswers = true;
    std::function<void()> laterStart;  ///< what a later start's request runs
    bool protocolSearch = false;
    bool noSearchWindow = false;
};

}  // namespace

TEST_F(Start, NormalStartShowsTheMainWindowWithTheListedInstrumentsThenOpensThePorts)
{
    WriteSettings(4);
    EXPECT_EQ(Run({}), 0);
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->isVisible());
    EXPECT_EQ(started->deviceRowCount(), 4);
    EXPECT_EQ(deviceList().bytCount, 4);
    EXPECT_EQ(started->windowTitle(), QStringLiteral("Tormelle 4720 for TARVENTIS 4720"));
    EXPECT_EQ(started->sbPanel[0]->text(), QStringLiteral("Status: Device(s) not locked."));
    EXPECT_TRUE(started->sbPanelPicture->isHidden());
    EXPECT_TRUE(started->timEthernetDeviceEnable->isActive());
    EXPECT_EQ(steps, (QStringList{"@1 Tormelle 4720 VORA started.", "initInterface(2,0)", "initSpsInterface(0)"}));
    EXPECT_FALSE(appState().bDeviceListChanged);
    EXPECT_EQ(appState().bytActiveFormId, 1);
}

// An action that names a plug-in library cut short (a copy on a full disk): the start reads the
// file only, never maps it, and names it; mapping it faulted every start before any window.
TEST_F(Start, AnActionWithALibraryCutShortStartsAndNamesIt)
{
    QFile whole(QStringLiteral(TEST_SHEETWRITER_LIBRARY_PATH));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = writeTempFile(QStringLiteral("plugins/SheetWriter.so"), whole.readAll().left(5000));
    WriteSettings(1, "[ACTION0]\r\nActive=1\r\nProtocol=1\r\nSelection=0\r\nSequence=1\r\nExecute=" + cut.toUtf8() + "\r\n");
    EXPECT_EQ(Run({}), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(appSettings().arrActions[0].PluginKind, kPluginProgram);
    bool named = false;
    for (const auto& box : ui->boxes)
        named = named || box.text.contains(QStringLiteral("[ACTION0] Execute: ") + TextWith(9830, cut));
    EXPECT_TRUE(named);
}

// What the reads at a start with the start option find waits on nobody: notices, no boxes.
TEST_F(Start, PlusReadsDamagedFilesWithNoticesOnly)
{
    WriteSettings(0, "[MEASURE]\r\nMeasModeDelay=-1\r\n");
    writeTempFile(QStringLiteral("settings/Devices4720.inf"), "\r\n[10000001]\r\nAddress=-5\r\n");
    Run({QStringLiteral("+")});
    ASSERT_TRUE(started);
    EXPECT_TRUE(ui->boxes.isEmpty());
    QStringList notices;
    for (const auto& notice : ui->notices)
        notices << notice.text;
    EXPECT_TRUE(notices.join(QLatin1Char('|')).contains(QStringLiteral("[MEASURE] MeasModeDelay=-1"))) << notices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(notices.join(QLatin1Char('|')).contains(QStringLiteral("[10000001] Address=-5")));
}

TEST_F(Start, PlusWithInstrumentsRunsTheCountdownWithEveryControlDisabled)
{
    WriteSettings(1);
    Run({QStringLiteral("+")});
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->isVisible());
    EXPECT_TRUE(started->timMessbetriebAutoStart->isActive());
    EXPECT_FALSE(started->cmdQuitMeasmode->isHidden());
    EXPECT_FALSE(started->sbPanelPicture->isHidden());
    EXPECT_EQ(started->sbPanel[0]->text(), TextWith(7693, QStringLiteral("30")));
    EXPECT_FALSE(started->frmOutlook->isEnabled());
    EXPECT_FALSE(started->cmdSearchDevices->isEnabled());
    EXPECT_FALSE(started->mnuFile->menuAction()->isEnabled());
    EXPECT_EQ(appState().intMeasModeCountdown, 30);
}

TEST_F(Start, PlusWithAnEmptyListStartsNormally)
{
    WriteSettings(0);
    Run({QStringLiteral("+")});
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->timMessbetriebAutoStart->isActive());
    EXPECT_TRUE(started->cmdQuitMeasmode->isHidden());
    EXPECT_TRUE(started->sbPanelPicture->isHidden());
    EXPECT_TRUE(started->frmOutlook->isEnabled());
}

TEST_F(Start, ProtocolViewerShowsTheSearchWindowOnlyAndOpensNoPort)
{
    WriteSettings(2);
    protocolSearch = true;
    Run({QStringLiteral("Protocol")});
    ASSERT_TRUE(started);
    EXPECT_TRUE(appState().bProtocolViewer);
    EXPECT_FALSE(started->isVisible());
    EXPECT_EQ(steps, QStringList{"showProtocolSearch"});
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), Text(9500));
    EXPECT_FALSE(started->timEthernetDeviceEnable->isActive() && appSettings().intPort != -1);
}

TEST_F(Start, ProtocolViewerShowsTheRealSearchWindowWithoutOwner)
{
    WriteSettings(0);
    Run({QStringLiteral("protocol")});
    ASSERT_TRUE(started);
    QPointer<frmProtocolSearch> search = frmProtocolSearch::instance();
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->parentWidget(), nullptr);
    EXPECT_FALSE(started->isVisible());
    delete search.data();
}

TEST_F(Start, ProtocolViewerWithoutTheSearchWindowSaysSoAndEnds)
{
    WriteSettings(0);
    noSearchWindow = true;
    EXPECT_EQ(Run({QStringLiteral("protocol")}), 0);
    EXPECT_FALSE(started);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(9590, Text(1090).remove(QStringLiteral("..."))));
}

TEST_F(Start, SecondInstanceBringsTheRunningOneToTheFrontAndEndsWithoutAMessage)
{
    WriteSettings(1);
    secondInstance = true;
    EXPECT_EQ(Run({}), 0);
    EXPECT_FALSE(started);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(steps, QStringList{"activateRunningInstance"});
}

TEST_F(Start, SecondInstanceThatHearsNoAnswerSaysPlainlyThatTheProgramRuns)
{
    WriteSettings(1);
    secondInstance = true;
    runningOneAnswers = false;
    EXPECT_EQ(Run({}), 0);
    EXPECT_FALSE(started);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(9870, QStringLiteral("Tormelle 4720")));
    // Started by the start option, it waits on nobody: the same words are a notice.
    ui->boxes.clear();
    ui->notices.clear();
    Run({QStringLiteral("+")});
    EXPECT_FALSE(started);
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(ui->notices.size(), 1);
    EXPECT_EQ(ui->notices[0].text, TextWith(9870, QStringLiteral("Tormelle 4720")));
}

TEST_F(Start, ALaterStartBringsTheMainWindowBackToTheFront)
{
    WriteSettings(1);
    Run({});
    ASSERT_TRUE(started);
    ASSERT_TRUE(laterStart);
    started->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->isMinimized(); }, 10000));
    laterStart();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started->isMinimized() && started->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == started.get(); }, 10000));
}

TEST_F(Start, ProtocolViewerStartsBesideARunningInstance)
{
    WriteSettings(0);
    secondInstance = true;
    protocolSearch = true;
    Run({QStringLiteral("PROTOCOL")});
    EXPECT_TRUE(started);
    EXPECT_EQ(steps, QStringList{"showProtocolSearch"});
}

TEST_F(Start, TraceSettingLeavesALineBreakAndAFixedMenuItem)
{
    WriteSettings(0, "[TEST]\r\nLoggInterface=1\r\n");
    writeTempFile(QStringLiteral("settings/LoggInterface.txt"), "old trace");
    Run({});
    ASSERT_TRUE(started);
    EXPECT_EQ(readFile(appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt")), QByteArray("\r\n"));
    EXPECT_TRUE(started->mnuWriteLogFile->isChecked());
    EXPECT_FALSE(started->mnuWriteLogFile->isEnabled());
    EXPECT_EQ(communicationTrace().bytTraceOn, 1);
}

TEST_F(Start, WithoutTheTraceSettingTheOldTraceIsDeleted)
{
    WriteSettings(0);
    writeTempFile(QStringLiteral("settings/LoggInterface.txt"), "old trace");
    Run({});
    EXPECT_FALSE(QFile::exists(appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt")));
    EXPECT_TRUE(started->mnuWriteLogFile->isEnabled());
}

TEST_F(Start, QuitAfterAChangeAndNoLeavesTheDeviceListFileAsItWas)
{
    WriteSettings(2);
    const QByteArray before = readFile(DefaultDeviceListPath());
    Run({});
    ASSERT_TRUE(started);
    started->mnuDeviceListDelete->trigger();  // the question is answered Yes by default
    EXPECT_EQ(started->deviceRowCount(), 0);
    ui->msgBoxAnswers << vbNo;
    started->mnuFileExit->trigger();
    EXPECT_EQ(ui->boxes.last().text, Text(7657));
    EXPECT_EQ(readFile(DefaultDeviceListPath()), before);
    EXPECT_TRUE(steps.contains(QStringLiteral("@-1 Tormelle 4720 terminated.")));
}

TEST_F(Start, AfterPlusAnExitThatCannotWriteTheSettingsFileWaitsOnNoBoxAndMakesTheOtherSaves)
{
    WriteSettings(2);
    Run({QStringLiteral("+")});
    ASSERT_TRUE(started);
    // A folder where the settings file goes: it cannot be written.
    const QString settings = appPaths().strSettingsDir + QStringLiteral("Tormelle4720.ini");
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings));
    QFile::remove(DefaultDeviceListPath());
    QFile::remove(appPaths().strSettingsDir + QStringLiteral("PlotTuner.ini"));
    ui->boxes.clear();
    ui->notices.clear();
    started->mnuFileExit->trigger();
    QDir(settings).removeRecursively();
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_FALSE(ui->notices.isEmpty()) << "the failed write is said where nobody waits for it";
    EXPECT_TRUE(QFile::exists(DefaultDeviceListPath()));
    EXPECT_TRUE(QFile::exists(appPaths().strSettingsDir + QStringLiteral("PlotTuner.ini")));
    EXPECT_TRUE(steps.contains(QStringLiteral("@-1 Tormelle 4720 terminated.")));
}

TEST_F(Start, QuitWithoutChangesRewritesTheDeviceListWithoutAQuestion)
{
    WriteSettings(2);
    QFile::remove(appPaths().strSettingsDir + QStringLiteral("Tormelle4720.ini.bak"));
    Run({});
    ASSERT_TRUE(started);
    QFile::remove(DefaultDeviceListPath());
    const int boxes = static_cast<int>(ui->boxes.size());
    started->close();
    EXPECT_EQ(ui->boxes.size(), boxes);
    EXPECT_TRUE(QFile::exists(DefaultDeviceListPath()));
    EXPECT_TRUE(QFile::exists(appPaths().strSettingsDir + QStringLiteral("PlotTuner.ini")));
}

TEST_F(Start, AStartThatChangesNothingLeavesTheUserStoreAsItWas)
{
    // The first starts write what the store lacks (the folders, the stations' mirror, the chart
    // layout's positions); a later start with the same files has nothing to change there, and the
    // store's file is not saved again: after starts that ended with their exit steps (which write the
    // chart layout file) and after starts that were ended without them (no chart layout file).
    for (const bool exitSteps : {true, false}) {
        SCOPED_TRACE(exitSteps ? "after starts with their exit steps" : "after starts ended without them");
        QFile::remove(ChartLayoutFilePath());
        WriteSettings(4);
        const QString store = registryStore().settings().fileName();
        for (int start = 1; start <= 3; ++start) {
            const QByteArray before = readFile(store);
            const FileSaveWitness witness(store);
            Run({});
            ASSERT_TRUE(started);
            EXPECT_EQ(started->deviceRowCount(), 4);
            if (start == 3) {
                EXPECT_FALSE(witness.saved());
                EXPECT_EQ(readFile(store), before);
            }
            if (exitSteps)
                started->close();
            setMainForm(nullptr);
            started.reset();
            resetDeviceList();
            resetDeviceListView();
        }
    }
}

namespace {

/// A file the start reads, with what stands at its name, and the title of the box that names it.
struct StartFileCase {
    const char* file;
    NotAFileKind kind;
};

QString StartFilePath(const char* file)
{
    const QString name = QLatin1String(file);
    if (name == QLatin1String("store"))
        return registryStore().fileName();
    if (name == QLatin1String("settings"))
        return SettingsFilePath();
    if (name == QLatin1String("devices"))
        return DefaultDeviceListPath();
    if (name == QLatin1String("layout"))
        return ChartLayoutFilePath();
    return appPaths().strSettingsDir + QStringLiteral("Default.bmp");
}

class StartWithNoFile : public Start, public ::testing::WithParamInterface<StartFileCase> {};

/// The boxes that name the file, each checked to open as the text does (up to its first "%%") and,
/// where one is given, to carry the caption: their number.
int BoxesNaming(const auto& boxes, const QString& path, const QString& text, const QString& caption = {})
{
    const QString opening = text.left(text.indexOf(QLatin1String("%%")));
    int naming = 0;
    for (const auto& box : boxes) {
        if (!box.text.contains(QDir::toNativeSeparators(path)))
            continue;
        ++naming;
        EXPECT_TRUE(box.text.startsWith(opening)) << box.text.toStdString();
        EXPECT_FALSE(box.caption.isEmpty()) << box.text.toStdString();
        if (!caption.isEmpty()) {
            EXPECT_EQ(box.caption, caption);
        }
    }
    return naming;
}

}  // namespace

// A folder, a pipe, a device or a link loop where the start reads the store, the settings file, the
// device list, the chart layout or the logo: the start goes on (a pipe held it for good, no window
// appeared), a box names the file and what stands there in the user's language under a title, and the
// end neither puts a plain file in its place nor shows an error box of its own.
TEST_P(StartWithNoFile, TheStartNamesItAndTheEndLeavesItAlone)
{
    const StartFileCase& c = GetParam();
    const bool settingsFile = QLatin1String(c.file) == QLatin1String("settings");
    if (!settingsFile)
        WriteSettings(1);
    registryStore().reset();
    const QString path = StartFilePath(c.file);
    registryStore().reset();
    QFile::remove(path);
    const NotAFile thing(path, c.kind);
    ASSERT_TRUE(thing.made());
    EXPECT_EQ(Run({}), 0);
    ASSERT_TRUE(started);
    EXPECT_FALSE(thing.readerWaited());
    FileOpenProblem problem = FileOpenProblem::None;
    for (const NotAFileCase& k : NotAFileCases())
        if (k.kind == c.kind)
            problem = k.problem;
    const QString told = fkt_FileOpenProblemText(problem);
    int naming = 0;
    for (const auto& box : ui->boxes) {
        if (!box.text.contains(QDir::toNativeSeparators(path)))
            continue;
        ++naming;
        EXPECT_TRUE(box.text.contains(told)) << box.text.toStdString();
        EXPECT_FALSE(box.caption.isEmpty()) << box.text.toStdString();
        if (!settingsFile) {
            EXPECT_TRUE(box.text.contains(TextWith(9849, QDir::toNativeSeparators(path)))) << box.text.toStdString();
        }
    }
    EXPECT_EQ(naming, 1);
    if (QLatin1String(c.file) == QLatin1String("store")) {
        for (const auto& box : ui->boxes) {
            if (box.text.contains(QDir::toNativeSeparators(path))) {
                EXPECT_EQ(box.caption, Text(9886));
            }
        }
    }
    const qsizetype before = ui->boxes.size();
    started->close();
    for (qsizetype i = before; i < ui->boxes.size(); ++i) {
        EXPECT_FALSE(ui->boxes[i].text.contains(QStringLiteral("75"))) << ui->boxes[i].text.toStdString();
        EXPECT_FALSE(ui->boxes[i].text.contains(QDir::toNativeSeparators(path))) << ui->boxes[i].text.toStdString();
    }
    EXPECT_EQ(PlatformFileProblem(path), problem) << "replaced at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartWithNoFile,
    ::testing::Values(StartFileCase{"store", NotAFileKind::Fifo}, StartFileCase{"store", NotAFileKind::LinkLoop},
                      StartFileCase{"store", NotAFileKind::Folder}, StartFileCase{"settings", NotAFileKind::Fifo},
                      StartFileCase{"settings", NotAFileKind::LinkLoop}, StartFileCase{"settings", NotAFileKind::Folder},
                      StartFileCase{"devices", NotAFileKind::Fifo}, StartFileCase{"devices", NotAFileKind::LinkLoop},
                      StartFileCase{"devices", NotAFileKind::Folder}, StartFileCase{"layout", NotAFileKind::Fifo},
                      StartFileCase{"layout", NotAFileKind::LinkLoop}, StartFileCase{"logo", NotAFileKind::Fifo},
                      StartFileCase{"logo", NotAFileKind::Folder}, StartFileCase{"logo", NotAFileKind::Socket},
                      StartFileCase{"logo", NotAFileKind::LinkLoop}),
    [](const auto& info) { return std::string(info.param.file) + NotAFileName(info.param.kind); });

// The store damaged: the start tells it in the language the settings file sets, under a title (it was
// told in German, without a title, before the language was known).
TEST_F(Start, ADamagedStoreIsToldInTheLanguageOfTheSettingsFile)
{
    WriteSettings(1);
    registryStore().reset();
    const QString path = registryStore().fileName();
    registryStore().reset();
    writeTempFile(QDir(tempRoot()).relativeFilePath(path), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    intTextOffset() = kTextOffsetGerman;
    EXPECT_EQ(Run({}), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(BoxesNaming(ui->boxes, path, Text(9853), Text(9886)), 1);
}

// A damaged logo of the program's own (Default.bmp) is told in a box in the language the settings file
// sets, once the boxes are there; it was looked at before either (the program said it on standard
// error, in the system's language).
TEST_F(Start, ADamagedDefaultLogoIsToldInABoxInTheUsersLanguage)
{
    WriteSettings(0);
    writeTempFile(QStringLiteral("settings/Tormelle4720.ini"), "[INTERFACE]\r\nPort=-1\r\n[INTERNATIONAL]\r\nLanguage=0\r\nHelp=0\r\n");
    const QString path = appPaths().strSettingsDir + QStringLiteral("Default.bmp");
    writeTempFile(QDir(tempRoot()).relativeFilePath(path), "BM this is no picture");
    EXPECT_EQ(Run({}), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(BoxesNaming(ui->boxes, path, fkt_GetTextGerman(9861)), 1);
}
