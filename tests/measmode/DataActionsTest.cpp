// The data actions' plug-in kinds (against real libraries built for the tests), the reset of their
// every-n-th counters, and the run after a cycle: filter, every-n-th rule, one protocol file per
// cycle, plug-in calls and the messages of what failed.

#include "common/DamagedLibraries.h"
#include "CycleFixture.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasMessages.h"
#include "measmode/MeasWindowAccess.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

struct KindCase {
    const char* what;
    QString path;
    uint8_t kind;
};

}  // namespace

TEST(PluginKind, TheEntriesALibraryExportsDecideItsKind)
{
    const QString textFile = test::writeTempFile(QStringLiteral("plugins/notes.txt"), "no library");
    const KindCase cases[] = {
        {"empty path", QString(), kPluginNone},
        {"two characters", QStringLiteral("ab"), kPluginNone},
        {"two characters that name a library", QStringLiteral("C:"), kPluginNone},
        {"missing file", test::tempRoot() + QStringLiteral("/missing.so"), kPluginProgram},
        {"a file that is no library", textFile, kPluginProgram},
        {"library with neither entry", QStringLiteral(TEST_PLUGIN_PATH_NONE), kPluginProgram},
        {"library with the export entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORT), kPluginExport},
        {"library with the extended entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), kPluginExportEx},
        {"library with both entries", QStringLiteral(TEST_PLUGIN_PATH_BOTH), kPluginExportEx},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(fkt_FileGetPluginType(c.path), c.kind) << c.what;
}

TEST(PluginKind, TheKindIsReadFromTheFileWithoutLoadingIt)
{
    for (const char* path : {TEST_PLUGIN_PATH_EXPORTEX, TEST_PLUGIN_PATH_EXPORT, TEST_PLUGIN_PATH_NONE}) {
        qunsetenv("TORMELLE_TEST_PLUGIN_LOADED");
        fkt_FileGetPluginType(QString::fromUtf8(path));
        EXPECT_FALSE(qEnvironmentVariableIsSet("TORMELLE_TEST_PLUGIN_LOADED")) << path << " was loaded";
    }
}

TEST(PluginKind, ADamagedLibraryIsNamedWithWhatIsWrongAndCountsAsNoLibrary)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::DamagedLibraryCase& c : test::DamagedLibraryCases()) {
        const QString problem = PluginFileProblem(c.path);
        EXPECT_EQ(problem, TextWith(c.text, c.path)) << c.what;
        EXPECT_TRUE(problem.contains(c.path)) << c.what;
        EXPECT_EQ(fkt_FileGetPluginType(c.path), kPluginProgram) << c.what;
    }
    // A file that is neither a binary nor a program the system runs (a text it may not execute) is
    // named too: it was started, and failed, every cycle.
    const QString text = test::writeTempFile(QStringLiteral("plugins/notes.txt"), "no library");
    EXPECT_FALSE(PluginFileProblem(text).isEmpty());
    EXPECT_EQ(PluginFileProblem(text), TextWith(9889, text, fkt_SystemGetText(9890)));
    // Nothing to name: a script the system may execute (started as a program), a whole library, no file.
    const QString script = test::writeTempFile(QStringLiteral("plugins/export.sh"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    const struct { const char* what; QString path; } sound[] = {
        {"a script", script},
        {"a whole library", QStringLiteral(TEST_PLUGIN_PATH_EXPORT)},
        {"missing", test::tempRoot() + QStringLiteral("/plugins/missing.so")},
        {"two characters", QStringLiteral("ab")},
    };
    for (const auto& c : sound)
        EXPECT_EQ(PluginFileProblem(c.path), QString()) << c.what;
    const QString cut = test::DamagedLibraryCases().front().path;
    EXPECT_TRUE(TextWith(kTextPluginCutShort, cut).startsWith(QStringLiteral("The library '")));
}

TEST(PluginCounters, ResetCreatesTheStatisticFolderAndZeroesOneCounterPerAction)
{
    sub_SystemInitPaths();
    resetAppSettings();
    AppSettings& s = appSettings();
    s.strDataDir = test::tempRoot() + QStringLiteral("/data/Protocols");
    sub_DataRedimActions(3);
    actionCounters() = {5, 7};
    EXPECT_EQ(sub_FileResetPluginCounters(), -1);
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(QFileInfo(s.strDataDir + QStringLiteral("/Statistic")).isDir());
}

TEST(PluginCounters, WithoutActionsNoFolderIsMadeAndNoCounterKept)
{
    sub_SystemInitPaths();
    resetAppSettings();
    AppSettings& s = appSettings();
    s.strDataDir = test::tempRoot() + QStringLiteral("/data/NoActions");
    sub_DataRedimActions(0);
    actionCounters() = {1};
    EXPECT_EQ(sub_FileResetPluginCounters(), -1);
    EXPECT_TRUE(actionCounters().empty());
    EXPECT_FALSE(QFileInfo::exists(s.strDataDir + QStringLiteral("/Statistic")));
}

// ---- the data actions after a cycle -------------------------------------------------------------

namespace {

class AutoExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetCycleRecords();
        resetMeasModeState();
        ASSERT_TRUE(dir.isValid());
        // One station of its own measures on device slot 0, without data collection of its own.
        test::FillCycleStation(dir.path() + QStringLiteral("/data"), "12345678", 0, 1, "");
        measStationState().arrComponent(0) = QStringLiteral("Door");
        measStationState().arrCharge(0) = QStringLiteral("001");
        measStationState().arrPartSerial(0) = QStringLiteral("0001");
        setMeasWindow(&window);
        resetProtocolOutage();
        setPluginProgramStarter([this](const QString& program, const QStringList& arguments) {
            started.append(QStringList{program} + arguments);
            return startSucceeds;
        });
    }
    void TearDown() override
    {
        resetProtocolOutage();
        setMeasWindow(nullptr);
        setPluginProgramStarter({});
    }
    /// A plain file where the data folder must go: no protocol file can be written below it.
    QString BlockDataFolder()
    {
        const QString blocker = dir.path() + QStringLiteral("/blocker");
        QFile f(blocker);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        appSettings().strDataDir = blocker + QStringLiteral("/data");
        return blocker;
    }
    /// An active action with that filter, sequence, protocol switch and plug-in.
    static void Action(int i, uint8_t selection, uint8_t sequence, uint8_t protocol, const QString& plugin)
    {
        ActionEntry& a = appSettings().arrActions[i];
        a.Active = 1;
        a.Selection = selection;
        a.Sequence = sequence;
        a.Protocol = protocol;
        a.Execute = plugin;
        a.PluginKind = fkt_FileGetPluginType(plugin);
    }
    void Run(const char* result)
    {
        measCycleData().strResult = QString::fromLatin1(result);
        measStationState().arrProtocolFile(0).clear();
        fkt_FileRunAutoExports(0, 0, 0);
    }
    QStringList Lines() const
    {
        QStringList out;
        for (const QStringList& m : window.messages)
            out << m.value(1);
        return out;
    }
    static QStringList Protocols(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    QTemporaryDir dir;
    RecordingMeasWindow window;
    QList<QStringList> started;
    bool startSucceeds = true;
    const QString program = QStringLiteral("/opt/tools/export-tool");
};

}  // namespace

TEST_F(AutoExports, EveryNthRuleCountsMatchingCyclesOnly)
{
    sub_DataRedimActions(1);
    Action(0, 1, 3, 0, program);
    sub_FileResetPluginCounters();
    for (const char* r : {"IO", "NIO", "IO", "IO", "IO"})
        Run(r);
    // The first and the fifth cycle (the first and the fourth good one).
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(actionCounters()[0], 1);

    // "NV" matches only selection 0; sequence 0 runs once after a reset.
    sub_DataRedimActions(3);
    Action(0, 0, 0, 0, program);
    Action(1, 1, 1, 0, program);
    Action(2, 2, 1, 0, program);
    sub_FileResetPluginCounters();
    started.clear();
    Run("NV");
    Run("NV");
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{2, 0, 0}));
    // After a reset the next matching cycle runs every action again.
    sub_FileResetPluginCounters();
    Run("NV");
    EXPECT_EQ(started.size(), 2);
}

TEST_F(AutoExports, TwoProtocolActionsWriteOneFileAndHandTheSamePath)
{
    sub_DataRedimActions(3);
    Action(0, 0, 1, 1, program);
    Action(1, 0, 1, 1, program);
    Action(2, 0, 1, 0, QStringLiteral("ab"));  // no plug-in: nothing is called
    appSettings().arrActions[2].Active = 1;
    sub_FileResetPluginCounters();
    Run("IO");
    const QStringList files = Protocols(dir.path());
    ASSERT_EQ(files.size(), 1);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0], started[1]);
    EXPECT_EQ(started[0], (QStringList{program, files[0], QString()}));
    EXPECT_EQ(MeasureProtocolAbsolutePath(measStationState().arrProtocolFile(0)), files[0]);
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(AutoExports, ACycleProtocolGoesIntoTheDayFolderOfTheCycleTime)
{
    sub_DataRedimActions(1);
    Action(0, 0, 1, 1, QStringLiteral("ab"));  // the protocol only, no plug-in
    sub_FileResetPluginCounters();
    // Released a moment before midnight: the file goes with its time, whenever it is written.
    MeasStationState& st = measStationState();
    st.arrCycleMoment(0) = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
    st.arrCycleTime(0) = GeneralDateTimeText(st.arrCycleMoment(0));
    Run("IO");
    const QString sep = QString(QDir::separator());
    const QString relative = sep + QStringLiteral("2026") + sep + QStringLiteral("1231") + sep + QStringLiteral("Door") + sep
                             + QStringLiteral("001~0001@12345678.qpo");
    EXPECT_EQ(st.arrProtocolFile(0), relative);
    const QStringList files = Protocols(dir.path());
    ASSERT_EQ(files, QStringList{MeasureProtocolBaseFolder() + relative});
    EXPECT_TRUE(test::readFile(files[0]).contains("\r\nTime=" + st.arrCycleTime(0).toLatin1() + "\r\n"));
    EXPECT_TRUE(Lines().isEmpty());
}

// The protocol file cannot be written: it is kept, and the plug-ins of the cycle's actions wait for
// it; once the folder takes it, they are called with it, and one that fails becomes its message.
TEST_F(AutoExports, ThePluginsOfAKeptProtocolAreCalledWithItOnceItIsWritten)
{
    const QString blocker = BlockDataFolder();
    // The library plug-in reports a failure.
    test::useTestPluginLog(-10);
    sub_DataRedimActions(3);
    Action(0, 0, 1, 1, program);
    Action(1, 0, 1, 0, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    Action(2, 0, 1, 0, program);
    sub_FileResetPluginCounters();
    Run("IO");
    const QString relative = measStationState().arrProtocolFile(0);
    ASSERT_FALSE(relative.isEmpty());
    const QString path = MeasureProtocolAbsolutePath(relative);
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_TRUE(Lines()[0].startsWith(QStringLiteral("[146] "))) << Lines()[0].toStdString();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(test::testPluginLog().isEmpty());
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{1, 1, 1})) << "the cycle counts for every action";
    // Still nothing while the folder takes nothing.
    sub_FileWriteKeptProtocols(true);
    EXPECT_TRUE(started.isEmpty());

    QFile::remove(blocker);
    sub_FileWriteKeptProtocols(true);
    EXPECT_EQ(Protocols(dir.path()), QStringList{path});
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0], (QStringList{program, path, QString()}));
    EXPECT_EQ(started[1], started[0]);
    ASSERT_EQ(test::testPluginLog().size(), 1);
    EXPECT_EQ(test::testPluginLog()[0].value(2), QFile::encodeName(path));
    ASSERT_EQ(Lines().size(), 3);
    EXPECT_EQ(Lines()[1], QStringLiteral("[12345678/144] ") + TextWith(9173, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)));
    EXPECT_EQ(Lines()[2], QStringLiteral("[148] ") + TextWith(8472, QStringLiteral("1")));
}

// Beyond the bound of the kept files a protocol is not kept: the first one is named once, the
// station has no protocol path, and the plug-ins are called at once with the data folder alone (no
// file), as for any protocol not written; the end of the outage counts the cycles without a file.
TEST_F(AutoExports, AProtocolBeyondTheBoundIsNamedOnceAndThePluginsGetNoFile)
{
    const QString blocker = BlockDataFolder();
    SetKeptProtocolBounds(1, kKeptProtocolBytesMost);
    test::useTestPluginLog(-10);
    sub_DataRedimActions(3);
    Action(0, 0, 1, 1, program);
    Action(1, 0, 1, 0, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    Action(2, 0, 1, 0, program);
    sub_FileResetPluginCounters();
    Run("IO");
    const QString kept = MeasureProtocolAbsolutePath(measStationState().arrProtocolFile(0));
    measStationState().arrPartSerial(0) = QStringLiteral("0002");
    Run("IO");
    EXPECT_TRUE(measStationState().arrProtocolFile(0).isEmpty());
    measStationState().arrPartSerial(0) = QStringLiteral("0003");
    Run("NIO");
    EXPECT_TRUE(measStationState().arrProtocolFile(0).isEmpty());
    const QString notKept = QDir::toNativeSeparators(MeasureProtocolFolder(0) + QStringLiteral("/001~0002@12345678.qpo"));
    ASSERT_EQ(Lines().size(), 3) << Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Lines()[0].startsWith(QStringLiteral("[146] ")));
    EXPECT_EQ(Lines()[1], QStringLiteral("[147] ") + TextWith(8471, QStringLiteral("1"), QStringLiteral("1"), notKept));
    EXPECT_EQ(Lines()[2], QStringLiteral("[12345678/144] ") + TextWith(9173, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)));
    // The two cycles not kept: the programs get an empty text for the data folder, which is not there.
    ASSERT_EQ(started.size(), 4);
    EXPECT_EQ(started[0], (QStringList{program, QString(), QString()}));
    ASSERT_EQ(test::testPluginLog().size(), 2);
    EXPECT_EQ(test::testPluginLog()[0].value(2), QFile::encodeName(MeasureProtocolBaseFolder()));

    QFile::remove(blocker);
    started.clear();
    sub_FileWriteKeptProtocols(true);
    EXPECT_EQ(Protocols(dir.path()), QStringList{kept});
    EXPECT_EQ(started.size(), 2);
    // The library's failure again only repeats the station's last message.
    ASSERT_EQ(Lines().size(), 4);
    EXPECT_EQ(Lines()[3], QStringLiteral("[148] ") + TextWith(8472, QStringLiteral("1")) + QLatin1Char(' ')
                              + TextWith(8473, QStringLiteral("2")));
}

TEST_F(AutoExports, WithoutTheLoaderLibraryEveryLibraryPluginFails)
{
    test::useTestPluginLog(0);
    sub_DataRedimActions(3);
    Action(0, 0, 1, 1, program);
    Action(1, 0, 1, 0, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    Action(2, 0, 1, 0, program);
    sub_FileResetPluginCounters();
    appPaths().strProgramDir = dir.path();
    Run("IO");
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_EQ(Lines()[0], QStringLiteral("[12345678/144] ") + TextWith(9173, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)));
    EXPECT_TRUE(test::testPluginLog().isEmpty());
}

TEST_F(AutoExports, ALibraryThatSucceedsGetsTheNewProtocolAndAddsNoMessage)
{
    test::useTestPluginLog(0);
    sub_DataRedimActions(1);
    Action(0, 0, 1, 1, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    sub_FileResetPluginCounters();
    Run("IO");
    const QStringList files = Protocols(dir.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(test::testPluginLog(),
              (QList<QByteArrayList>{{"TormelleExportEx", "1", QFile::encodeName(files[0]), "", "0"}}));
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(AutoExports, ActionsAreFoundByTheirPluginPath)
{
    sub_DataRedimActions(2);
    appSettings().arrActions[0].Execute = QStringLiteral("/opt/a/One.so");
    appSettings().arrActions[1].Execute = QStringLiteral("/opt/b/Two.so");
    EXPECT_EQ(fkt_FileFindActionByPath(QStringLiteral("/OPT/B/TWO.SO")), 2);
    EXPECT_EQ(fkt_FileFindActionByPath(QStringLiteral("/opt/c/Two.so")), 0);
    // A plug-in path of two characters calls nothing and counts as done.
    EXPECT_EQ(fkt_FileCallPlugin(QStringLiteral("ab"), QStringLiteral("x"), QString()), -1);
    EXPECT_TRUE(started.isEmpty());
    // A program that cannot be started fails the call.
    startSucceeds = false;
    EXPECT_EQ(fkt_FileCallPlugin(program, QStringLiteral("x"), QString()), 0);
}

TEST_F(AutoExports, EachKindIsCalledItsWayAndANegativeLibraryResultFails)
{
    const QString data = test::writeTempFile(QStringLiteral("data/Press 1/0001.qpo"), "[BASIC]\r\n");
    const QString folder = test::tempRoot() + QStringLiteral("/out");
    struct Case {
        const char* what;
        QString plugin;
        int result;
        int16_t expected;
        QByteArrayList logged;  ///< empty: nothing reached a library
    };
    const QByteArray d = QFile::encodeName(data);
    const QByteArray o = QFile::encodeName(folder);
    const Case cases[] = {
        {"extended entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), 0, -1, {"TormelleExportEx", "1", d, o, "0"}},
        {"both entries: the extended one", QStringLiteral(TEST_PLUGIN_PATH_BOTH), 5, -1, {"TormelleExportEx", "1", d, o, "0"}},
        {"plain entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORT), 12345, -1, {"TormelleExport", "1", d}},
        {"wrote nothing", QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), -10, 0, {"TormelleExportEx", "1", d, o, "0"}},
        {"plain entry reports -1", QStringLiteral(TEST_PLUGIN_PATH_EXPORT), -1, 0, {"TormelleExport", "1", d}},
        {"no plug-in", QStringLiteral("ab"), 0, -1, {}},
    };
    sub_DataRedimActions(0);
    for (const Case& c : cases) {
        test::useTestPluginLog(c.result);
        EXPECT_EQ(fkt_FileCallPlugin(c.plugin, data, folder), c.expected) << c.what;
        const QList<QByteArrayList> log = test::testPluginLog();
        EXPECT_EQ(log, c.logged.isEmpty() ? QList<QByteArrayList>{} : QList<QByteArrayList>{c.logged}) << c.what;
    }
    EXPECT_TRUE(started.isEmpty());

    // A program gets the short forms of data file and folder: the absolute path of what exists,
    // an empty text for what does not (the single blank of the default folder among them).
    const QString script = test::writeTempFile(QStringLiteral("plugins/export.sh"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    EXPECT_EQ(fkt_FileCallPlugin(script, data, QStringLiteral(" ")), -1);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], (QStringList{script, data, QString()}));

    // The kind cached in an action wins over the file's own: a library of both entries called by
    // the plain one.
    sub_DataRedimActions(1);
    Action(0, 0, 1, 0, QStringLiteral(TEST_PLUGIN_PATH_BOTH));
    appSettings().arrActions[0].PluginKind = kPluginExport;
    test::useTestPluginLog(0);
    EXPECT_EQ(fkt_FileCallPlugin(QStringLiteral(TEST_PLUGIN_PATH_BOTH), data, folder), -1);
    EXPECT_EQ(test::testPluginLog(), (QList<QByteArrayList>{{"TormelleExport", "1", d}}));
    EXPECT_EQ(started.size(), 1);
}

TEST_F(AutoExports, ALibraryWithoutThePluginEntriesFailsEveryCycleWithMessage144AndIsNeverStarted)
{
    const QString library = QStringLiteral(TEST_PLUGIN_PATH_NONE);
    ASSERT_EQ(fkt_FileGetPluginType(library), kPluginProgram);
    // Taken for a program by its kind, in an action or not: a library is no program to start.
    EXPECT_EQ(fkt_FileCallPlugin(library, QStringLiteral("x"), QString()), 0);
    // An export library whose action says program, too.
    sub_DataRedimActions(2);
    Action(0, 0, 1, 0, library);
    Action(1, 0, 1, 0, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    appSettings().arrActions[1].PluginKind = kPluginProgram;
    sub_FileResetPluginCounters();
    for (int cycle = 0; cycle < 2; ++cycle) {
        window.messages.clear();
        deviceList().slot(0).lngLastMessage = 0;  // a repeated message is shown once
        Run("IO");
        // One message per station and code: the first failing plug-in's.
        // It says what is wrong with the file.
        EXPECT_EQ(Lines(), (QStringList{QStringLiteral("[12345678/144] ") + TextWith(9173, library) + QLatin1Char(' ')
                                        + TextWith(9889, library, fkt_SystemGetText(9891))}))
            << cycle;
    }
    EXPECT_EQ(fkt_FileCallPlugin(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), QStringLiteral("x"), QString()), 0);
    EXPECT_TRUE(started.isEmpty());
    // A kind no plug-in has fails too; no plug-in at all calls nothing and is done.
    appSettings().arrActions[1].PluginKind = 7;
    EXPECT_EQ(fkt_FileCallPlugin(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), QStringLiteral("x"), QString()), 0);
    EXPECT_EQ(fkt_FileCallPlugin(QString(), QStringLiteral("x"), QString()), -1);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(AutoExports, ADamagedLibraryIsNeitherLoadedNorStartedAndBecomesAMessage)
{
    QFile whole(QStringLiteral(TEST_SHEETWRITER_LIBRARY_PATH));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = test::writeTempFile(QStringLiteral("plugins/actions/SheetWriter.so"), whole.readAll().left(5000));
    QFile::setPermissions(cut, QFile::permissions(cut) | QFileDevice::ExeOwner);
    sub_DataRedimActions(1);
    Action(0, 0, 1, 0, cut);
    EXPECT_EQ(appSettings().arrActions[0].PluginKind, kPluginProgram);
    Run("IO");
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_EQ(Lines()[0], QStringLiteral("[12345678/144] ") + TextWith(9173, cut) + QLatin1Char(' ') + TextWith(9830, cut));
}

// A data action whose plug-in file is no program and no plug-in (empty, random bytes, a picture), a
// pipe or a folder, or is missing: nothing is started or waited for, and message 144 says what is
// wrong with the file (it said only that the plug-in failed).
TEST_F(AutoExports, APluginFileThatCannotBeUsedIsNotStartedAndMessage144SaysWhy)
{
    intTextOffset() = kTextOffsetEnglish;
    const QString folder = dir.path() + QStringLiteral("/plugins/");
    QDir().mkpath(folder);
    std::vector<test::NoPluginCase> cases = test::NoPluginFileCases();
    cases.push_back({"missing", folder + QStringLiteral("missing.so"), fkt_FileOpenProblemText(FileOpenProblem::Missing)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sub_DataRedimActions(1);
        Action(0, 0, 1, 0, c.path);
        started.clear();
        window.messages.clear();
        deviceList().slot(0).lngLastMessage = 0;  // a repeated message is shown once
        startSucceeds = false;                    // as the system fails to start a missing file
        Run("IO");
        if (QLatin1String(c.what) != QLatin1String("missing")) {
            EXPECT_TRUE(started.isEmpty());
        }
        ASSERT_EQ(Lines().size(), 1);
        EXPECT_EQ(Lines()[0], QStringLiteral("[12345678/144] ") + TextWith(9173, c.path) + QLatin1Char(' ')
                                  + TextWith(9889, c.path, c.reason));
    }
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QStringLiteral("thing.so");
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        sub_DataRedimActions(1);
        Action(0, 0, 1, 0, path);
        started.clear();
        window.messages.clear();
        deviceList().slot(0).lngLastMessage = 0;  // a repeated message is shown once
        Run("IO");
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_TRUE(started.isEmpty());
        ASSERT_EQ(Lines().size(), 1);
        EXPECT_EQ(Lines()[0], QStringLiteral("[12345678/144] ") + TextWith(9173, path) + QLatin1Char(' ')
                                  + TextWith(9889, path, fkt_FileOpenProblemText(c.problem)));
    }
}

TEST(ShortPath, ExistingPathsBecomeAbsoluteOthersEmpty)
{
    const QString file = test::writeTempFile(QStringLiteral("short/a b.qpo"), "x");
    const std::pair<QString, QString> table[] = {
        {file, file},
        {QStringLiteral("."), QDir::currentPath()},
        {test::tempRoot() + QStringLiteral("/short/missing.qpo"), QString()},
        {QStringLiteral(" "), QString()},
        {QString(), QString()},
    };
    for (const auto& [path, expected] : table)
        EXPECT_EQ(fkt_FileGetShortPath(path), expected) << path.toStdString();
}

#ifndef Q_OS_WIN
TEST_F(AutoExports, AScriptGetsTwoArgumentsAndIsNotWaitedFor)
{
    setPluginProgramStarter({});
    const QString out = dir.path() + QStringLiteral("/arguments.txt");
    const QString go = dir.path() + QStringLiteral("/go");
    // The script writes its arguments only once the test says so, after the call has returned.
    const QString script = dir.path() + QStringLiteral("/export.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n"
                           "i=0\n"
                           "while [ ! -e '%1' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                           "printf '%s|' \"$#\" \"$1\" \"$2\" > '%2.part' && mv '%2.part' '%2'\n")
                .arg(go, out)
                .toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    sub_DataRedimActions(1);
    Action(0, 0, 1, 1, script);
    ASSERT_EQ(appSettings().arrActions[0].PluginKind, kPluginProgram);
    sub_FileResetPluginCounters();
    Run("IO");
    EXPECT_FALSE(QFileInfo::exists(out));
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 20000));
    const QStringList files = Protocols(dir.path() + QStringLiteral("/data"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QString::fromUtf8(test::readFile(out)), QStringLiteral("2|") + files[0] + QStringLiteral("||"));
}
#endif

TEST_F(AutoExports, AJudgedGroupIsWrittenUnderItsSerialAndBatch)
{
    DeviceGroup& g = deviceGroup();
    g.bytMemberCount = 1;
    g.strSerialP1 = QStringLiteral("G");
    g.strSerialP2 = QStringLiteral("-z");
    g.lngSerialCount = 12;
    g.strCurrentCharge = QStringLiteral("348");
    appSettings().bytSerialNoFormat = 4;
    measStationState().arrDoneInGroup(0) = -1;
    g.bytResult = 0;
    EXPECT_EQ(subMeasWriteGroupProtocol(true, 1.5F), 0);
    g.bytResult = 2;  // every value but 0 asks for the protocol
    EXPECT_EQ(subMeasWriteGroupProtocol(true, 1.5F), kGroupFileWritten);
    QDirIterator it(dir.path(), {QStringLiteral("*.qpg")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString path = it.next();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/_Group_/348~G0012-z.qpg"))) << path.toStdString();

    // A folder that takes no file: the group protocol is kept as a cycle's is, and written once the
    // folder takes it.
    const QString blocker = BlockDataFolder();
    g.lngSerialCount = 13;
    EXPECT_EQ(subMeasWriteGroupProtocol(false, 1.5F), kGroupFileKept);
    ASSERT_EQ(KeptProtocolFileCount(), 1);
    const QString kept = KeptProtocolFilePaths()[0];
    EXPECT_TRUE(kept.endsWith(QStringLiteral("/_Group_/348~G0013-z.qpg"))) << kept.toStdString();
    ASSERT_EQ(Lines().size(), 1);
    const QString folder = QDir::toNativeSeparators(MeasureGroupProtocolFolder());
    EXPECT_EQ(Lines()[0], MeasMessageLine(QString(), 146,
                                          TextWith(8470, QDir::toNativeSeparators(kept), QStringLiteral("-46"),
                                                   TextWith(9810, folder) + QLatin1Char(' ') + fkt_SystemGetText(9814)),
                                          false));
    QFile::remove(blocker);
    sub_FileWriteKeptProtocols(true);
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_EQ(fkt_ToolsControlChecksumOK(kept), kChecksumValid);
    EXPECT_TRUE(test::readFile(kept).contains("\r\nResult=NIO\r\n"));
    EXPECT_EQ(KeptProtocolFileCount(), 0);
}
