// A cycle fetched from a simulated station ends as a cycle protocol file through the data actions,
// labelled by the device's numbering; a data folder that cannot be made costs the file but neither
// the cycle nor the run.

#include "MeasModeTestSupport.h"

#include "common/TestSupport.h"

#include "link/modCurveCodec.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "cycledata/modMeasureProtocol.h"
#include "devices/modDeviceReady.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "settings/modChecksum.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <map>
#include <optional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class ProtocolRun : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // What a test before may have left where the data folder of a blocked one goes.
        QDir(appPaths().strSettingsDir + QStringLiteral("blocker")).removeRecursively();
        QFile::remove(appPaths().strSettingsDir + QStringLiteral("blocker"));
        WriteProtocolOfEveryCycle();
        appSettings().bytSerialNoFormat = 4;
    }
    QStringList Fetch(sim::InstrumentStation* s) { return FetchThroughPasses(s); }
    static QStringList Protocols(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    }
    static QString Read(const QString& path, const char* section, const char* key)
    {
        return fkt_SystemGetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                 QStringLiteral("<none>"), path);
    }
};

}  // namespace

TEST_F(ProtocolRun, AFetchedCycleEndsAsAProtocolFileWithItsLabels)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    DeviceSlot& d = deviceList().slot(0);
    d.bytComponent = 1;
    d.strManualComponent = QStringLiteral("Door");
    d.bytCharge = 2;
    d.strManualCharge = QStringLiteral("B7");
    d.bytSerial = 3;
    d.lngSerialCount = 4;
    d.strSerialP1 = QStringLiteral("A-");
    d.strSerialP2 = QStringLiteral("-X");
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    PlcLines();

    Fetch(s);
    const QString data = MeasureProtocolBaseFolder();
    QStringList files = Protocols(data);
    ASSERT_EQ(files.size(), 1);
    const QString sep = QString(QDir::separator());
    const QString relative = sep + QDate::currentDate().toString(QStringLiteral("yyyy")) + sep
                             + QDate::currentDate().toString(QStringLiteral("MMdd")) + sep + QStringLiteral("Door") + sep
                             + QStringLiteral("B7~A-0005-X@10000001.qpo");
    EXPECT_EQ(files[0], data + relative);
    EXPECT_EQ(measStationState().arrProtocolFile(0), relative);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(files[0]), kChecksumValid);
    EXPECT_EQ(Read(files[0], "BASIC", "Index"), QStringLiteral("A-0005-X"));
    EXPECT_EQ(Read(files[0], "BASIC", "Device"), QStringLiteral("10000001"));
    EXPECT_EQ(Read(files[0], "BASIC", "Result"), measCycleData().strResult);
    EXPECT_EQ(Read(files[0], "CCHART", "Count"), QString::number(measCycleData().intPointCount));
    // The profile reader joins the curve's pieces back into the samples the station sent.
    QString encoded;
    fkt_FormatConvIntArrayIntoComprHexBuf(measCycleData().intRawY, 0, encoded, measCycleData().intReceivedCount);
    EXPECT_GT(encoded.size(), 500);
    EXPECT_EQ(Read(files[0], "CCHART", "KURY"), encoded);
    // The device keeps its labels for the next run.
    EXPECT_EQ(d.lngSerialCount, 5);
    EXPECT_EQ(d.strManualCharge, QStringLiteral("B7"));
    // The PLC line quotes the protocol's path.
    const QStringList lines = PlcLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("B7~A-0005-X@10000001.qpo\""))) << lines[0].toStdString();

    // The same labels again (the counter set back): "#1", then "#2".
    for (int n = 1; n <= 2; ++n) {
        d.lngSerialCount = 4;
        Fetch(s);
        files = Protocols(data);
        ASSERT_EQ(files.size(), n + 1);
        EXPECT_TRUE(measStationState().arrProtocolFile(0).endsWith(
            QStringLiteral("B7~A-0005-X#%1@10000001.qpo").arg(n)));
    }
}

TEST_F(ProtocolRun, ADataFolderRemovedBetweenFetchedCyclesIsMadeAgainForTheNextFile)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    DeviceSlot& d = deviceList().slot(0);
    d.bytComponent = 1;
    d.strManualComponent = QStringLiteral("Door");
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    PlcLines();

    const QString data = MeasureProtocolBaseFolder();
    Fetch(s);
    const QString first = measStationState().arrProtocolFile(0);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(Protocols(data), QStringList{data + first});
    const qsizetype messages = window.messages.size();
    // Taken away behind the program's back: first the station's folder, then the whole data folder.
    for (const QString& removed : {QFileInfo(data + first).absolutePath(), data}) {
        ASSERT_TRUE(QDir(removed).removeRecursively());
        Fetch(s);
        const QString next = measStationState().arrProtocolFile(0);
        ASSERT_FALSE(next.isEmpty());
        EXPECT_EQ(QFileInfo(data + next).absolutePath(), QFileInfo(data + first).absolutePath());
        EXPECT_EQ(Protocols(data), QStringList{data + next});
        EXPECT_EQ(fkt_ToolsControlChecksumOK(data + next), kChecksumValid);
    }
    EXPECT_EQ(window.messages.size(), messages);
    EXPECT_EQ(PlcLines().size(), 3);
}

TEST_F(ProtocolRun, TheClinchThicknessOfACycleIsInItsProtocol)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 2);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CLIN", "1"}, {"RBFU", "1"}, {"BPFU", "1"}, {"RBBE", "1"}, {"BPBE", "0"},
             {"RBGR", "1.000,1.200,1.800,2.000"}, {"BPGR", "3.000,3.500,4.500,5.000"}, {"RBWE", "1.900"},
             {"BPWE", "4.000"}, {"DCNT", "17,2"}, {"DSTX", "95,80"}})
        s->setParameter(1, key, value);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    Fetch(s);
    const QStringList files = Protocols(MeasureProtocolBaseFolder());
    ASSERT_EQ(files.size(), 1);
    const QString& file = files[0];
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Frbd", "1"}, {"Rbfu", "1"}, {"Bpfu", "1"}, {"Rbbe", "1"}, {"Bpbe", "0"}, {"Dcnt", "17,2"},
             {"Dstx", "95,80"}, {"Derg", "IOW,1,AUS,1,0"}})
        EXPECT_EQ(Read(file, "RBD", key), QLatin1String(value)) << key;
    EXPECT_DOUBLE_EQ(Read(file, "RBD", "Rbwe").toDouble(), 1.9);
    EXPECT_DOUBLE_EQ(Read(file, "RBD", "Bpwe").toDouble(), 4.0);
    const QStringList limits = Read(file, "RBD", "Rbgr").split(QLatin1Char(','));
    ASSERT_EQ(limits.size(), 4);
    EXPECT_DOUBLE_EQ(limits[1].toDouble(), 1.2);
    // The station keeps the answer of its own last read.
    EXPECT_EQ(measStationState().arrClinchResult(0), QStringLiteral("IOW,1,AUS,1,0"));
}

TEST_F(ProtocolRun, ThePlcLineQuotesTheFileWhereItWasWrittenForEveryFormOfTheDataFolder)
{
    // Data folders stored relative to the program folder are quoted as the folder the file went to,
    // never as stored.
    const QString program = appPaths().strSettingsDir + QStringLiteral("program");
    appPaths().strProgramDir = program;
    struct Case { const char* stored; QString base; };
    const Case cases[] = {
        {"\\Data", QDir::toNativeSeparators(program + QStringLiteral("/Data"))},
        {".", QDir::toNativeSeparators(program)},
        {nullptr, QDir::toNativeSeparators(appPaths().strSettingsDir + QStringLiteral("Abs"))},
    };
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 0);
    bool started = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absolute with a trailing separator");
        appSettings().strDataDir = c.stored ? QString::fromLatin1(c.stored) : c.base + QLatin1Char('/');
        if (!started) {
            ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
            started = true;
        }
        Received(s);
        PlcLines();
        Fetch(s);
        const QString relative = measStationState().arrProtocolFile(0);
        ASSERT_FALSE(relative.isEmpty());
        const QString quoted = c.base + relative;
        EXPECT_TRUE(QFileInfo(quoted).isFile()) << quoted.toStdString();
        const QStringList lines = PlcLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Sample result. \"") + quoted + QLatin1Char('"')))
            << lines[0].toStdString();
    }
    QDir(program).removeRecursively();
    QDir(appPaths().strSettingsDir + QStringLiteral("Abs")).removeRecursively();
}

// The data folder takes no protocol file for a while: a disk that takes no more bytes (the write
// fails when the text is flushed, "-27"), or a file standing where the data folder must go ("-46").
// The cycles are fetched and released all the same, each keeps the path its file will have (the PLC
// line names it, and no other file is given it), the outage is said once in the window and in the
// message file, and the files are written at those paths once the folder takes them, before the next
// cycle's.
TEST_F(ProtocolRun, CyclesWhoseFolderTakesNoFileAreKeptAndWrittenOnceItDoes)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    DeviceSlot& d = deviceList().slot(0);
    d.bytSerial = 3;
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    PlcLines();
    const QString blocker = appPaths().strSettingsDir + QStringLiteral("blocker");
    std::optional<test::FileSizeLimit> limit;
    struct Case {
        const char* name;
        const char* failedStep;
        std::function<bool()> block;
        std::function<void()> unblock;
    };
    const Case cases[] = {
        {"a disk that takes no more bytes", "-27",
         [&] {
             limit.emplace(1024);
             return limit->active();
         },
         [&] { limit.reset(); }},
        {"a file where the data folder must go", "-46",
         [&] {
             QFile f(blocker);
             const bool made = f.open(QIODevice::WriteOnly);
             appSettings().strDataDir = blocker + QStringLiteral("/Data");
             return made;
         },
         [&] { QFile::remove(blocker); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received(s);
        PlcLines();
        window.messages.clear();
        measModeState().lngCycleCount = 0;
        if (!c.block()) {
            c.unblock();
            ADD_FAILURE() << "cannot be arranged here";
            continue;
        }
        const QString data = MeasureProtocolBaseFolder();
        QDir(data).removeRecursively();
        // A disk that fills up during the day has the day's folder already.
        if (limit)
            QDir().mkpath(MeasureProtocolFolder(0));
        QStringList named;
        QStringList results;
        for (int n = 0; n < 3; ++n) {
            d.lngSerialCount = 4;  // the same labels every time: the names after the first are numbered
            EXPECT_TRUE(Fetch(s).contains(QStringLiteral("REDY!")));
            EXPECT_FALSE(s->cycleWaiting());
            const QString relative = measStationState().arrProtocolFile(0);
            ASSERT_FALSE(relative.isEmpty()) << "cycle " << n;
            named << data + relative;
            results << measCycleData().strResult;
            const QStringList lines = PlcLines();
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Sample result. \"") + named.last() + QLatin1Char('"')))
                << lines[0].toStdString();
        }
        EXPECT_EQ(QStringList(named).removeDuplicates(), 0) << named.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(named[1].endsWith(QStringLiteral("#1@10000001.qpo"))) << named[1].toStdString();
        EXPECT_TRUE(Protocols(data).isEmpty());
        // Said once, of the mode as a whole: the file, the step that failed and what keeps the folder
        // from taking it; in the message file too.
        const QString folder = QFileInfo(named[0]).absolutePath();
        const QString said = QStringLiteral("[146] ")
                             + TextWith(8470, QDir::toNativeSeparators(named[0]), QString::fromLatin1(c.failedStep),
                                        fkt_FileWriteReason(folder));
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_EQ(window.messages.last().value(1), said);
        c.unblock();

        // The folder takes files again: the kept files are written first, then the next cycle's.
        d.lngSerialCount = 4;
        Fetch(s);
        named << data + measStationState().arrProtocolFile(0);
        results << measCycleData().strResult;
        QStringList sorted = named;
        sorted.sort();
        EXPECT_EQ(Protocols(data), sorted) << Protocols(data).join(QLatin1Char(' ')).toStdString();
        for (qsizetype i = 0; i < named.size(); ++i) {
            EXPECT_EQ(fkt_ToolsControlChecksumOK(named[i]), kChecksumValid) << named[i].toStdString();
            EXPECT_EQ(Read(named[i], "BASIC", "Result"), results[i]);
            EXPECT_EQ(Read(named[i], "BASIC", "Device"), QStringLiteral("10000001"));
        }
        ASSERT_EQ(window.messages.size(), 2);
        EXPECT_EQ(window.messages.last().value(1), QStringLiteral("[148] ") + TextWith(8472, QStringLiteral("3")));
        EXPECT_EQ(measModeState().lngCycleCount, 4);
        EXPECT_EQ(MessageLog().count(said.toUtf8()), 1) << MessageLog().toStdString();
        EXPECT_EQ(MessageLog().count("[148] "), cases[0].name == c.name ? 1 : 2);
    }
    QDir(blocker).removeRecursively();
}

// Kept files are written between the cycles once the folder takes them, without waiting for the
// next cycle; those still kept when the run ends are named, and the next run writes them.
TEST_F(ProtocolRun, KeptFilesAreWrittenBetweenTheCyclesAndThoseStillKeptAtTheEndAreNamed)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 0);
    const QString blocker = appPaths().strSettingsDir + QStringLiteral("blocker");
    const auto block = [&] { return QFile(blocker).open(QIODevice::WriteOnly); };
    ASSERT_TRUE(block());
    appSettings().strDataDir = blocker + QStringLiteral("/Data");
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    Fetch(s);
    const QString first = MeasureProtocolAbsolutePath(measStationState().arrProtocolFile(0));
    fkt_MeasWindowPass();
    EXPECT_FALSE(QFileInfo::exists(first));
    QFile::remove(blocker);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            fkt_MeasWindowPass();
            return QFileInfo(first).isFile();
        },
        20000));
    ASSERT_FALSE(window.messages.isEmpty());
    EXPECT_EQ(window.messages.last().value(1), QStringLiteral("[148] ") + TextWith(8472, QStringLiteral("1")));

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(block());
    Fetch(s);
    const QString second = MeasureProtocolAbsolutePath(measStationState().arrProtocolFile(0));
    sub_MeasStopSequence();
    EXPECT_FALSE(windowLoaded);
    const QString named =
        QStringLiteral("[149] ") + TextWith(8474, QStringLiteral("1"), QDir::toNativeSeparators(second));
    EXPECT_EQ(MessageLog().count(named.toUtf8()), 1) << MessageLog().toStdString();
    QFile::remove(blocker);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            fkt_MeasWindowPass();
            return QFileInfo(second).isFile();
        },
        20000));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(second), kChecksumValid);
    QDir(blocker).removeRecursively();
}

TEST_F(ProtocolRun, AnActionWithSequenceZeroRunsOnceAfterTheStart)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 0);
    appSettings().arrActions[0].Sequence = 0;
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    Fetch(s);
    Fetch(s);
    EXPECT_EQ(measModeState().lngCycleCount, 2);
    EXPECT_EQ(Protocols(MeasureProtocolBaseFolder()).size(), 1);
    EXPECT_TRUE(measStationState().arrProtocolFile(0).isEmpty());
}

// An earlier run of the program ended without its end (killed) while both stations measured: each
// holds a finished cycle, and the note names both instruments. The start fetches each waiting cycle
// as the tick fetches any (a protocol file, the PLC line) before the run goes on, and releases it
// only then; an instrument of the note without a waiting cycle is released as at every start.
TEST_F(ProtocolRun, TheStartFetchesTheCyclesAnEarlierRunThatDidNotEndLeftWaiting)
{
    sim::InstrumentStation* a = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    sim::InstrumentStation* b = AddUdpStation(QStringLiteral("10000002"), QStringLiteral("Press 2"), 1);
    sim::InstrumentStation* idle = AddUdpStation(QStringLiteral("10000003"), QStringLiteral("Press 3"), 1);
    for (sim::InstrumentStation* s : {a, b, idle})
        s->execute("RDYM! 1");
    for (sim::InstrumentStation* s : {a, b}) {
        s->finishCycle();
        ASSERT_TRUE(s->cycleWaiting());
    }
    sub_DeviceSetMeasModeInstruments({QStringLiteral("10000001"), QStringLiteral("10000002"), QStringLiteral("10000003")});
    {
        const UnattendedScope unattended;
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    }
    EXPECT_TRUE(ui->notices.isEmpty()) << ui->notices.value(0).text.toStdString();
    const QString data = MeasureProtocolBaseFolder();
    const QStringList files = Protocols(data);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    QStringList devices;
    for (const QString& file : files) {
        EXPECT_EQ(fkt_ToolsControlChecksumOK(file), kChecksumValid);
        devices << Read(file, "BASIC", "Device");
        EXPECT_EQ(Read(file, "CCHART", "Count"), QString::number(a->config().curvePoints));
    }
    devices.sort();
    EXPECT_EQ(devices, (QStringList{QStringLiteral("10000001"), QStringLiteral("10000002")}));
    for (sim::InstrumentStation* s : {a, b}) {
        EXPECT_FALSE(s->cycleWaiting());
        // Released once, after its data was read.
        const QStringList commands = Received(s);
        EXPECT_EQ(commands.count(QStringLiteral("REDY!")), 1) << commands.join(QLatin1Char(' ')).toStdString();
        qsizetype curve = -1;
        for (qsizetype i = 0; i < commands.size(); ++i)
            if (commands[i].startsWith(QLatin1String("KURY?")))
                curve = i;
        EXPECT_GE(curve, 0) << commands.join(QLatin1Char(' ')).toStdString();
        EXPECT_GT(commands.lastIndexOf(QStringLiteral("REDY!")), curve) << commands.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(Received(idle).contains(QStringLiteral("REDY!")));
    const QStringList lines = PlcLines();
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("@6 Sampling active."));
    for (int i : {1, 2}) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("@3 "))) << lines[i].toStdString();
        EXPECT_TRUE(files.contains(lines[i].section(QLatin1Char('"'), 1, 1))) << lines[i].toStdString();
    }
    EXPECT_EQ(lines[3], QStringLiteral(":1"));
    EXPECT_EQ(measModeState().lngCycleCount, 2);
    // The run goes on: its first polls of every station find nothing left to fetch.
    std::map<sim::InstrumentStation*, QStringList> polled;
    ASSERT_TRUE(Passes([&] {
        for (sim::InstrumentStation* s : {a, b, idle}) {
            polled[s] += Received(s);
            if (Polls(polled[s]) < 2)
                return false;
        }
        return true;
    }));
    EXPECT_EQ(Protocols(data).size(), 2);
    EXPECT_EQ(measModeState().lngCycleCount, 2);
}
