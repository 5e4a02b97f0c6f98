// Searching 100,000 cycle protocol files. The tree is written once by the program's protocol writer
// and kept between runs (in the temporary folder): 2 years x 250 days x 4 components x 50 files,
// 1000-point cycles at data level 0, every tenth file at level 3 with envelope tables, and two group
// files a day. A single search over all dates for charge "K07" (one file in 20), through the row
// model and the progress callback, with a warm file cache, against the baseline
//   find <root> -type f -name '*.qpo' -exec grep -l -i -E '^Batch=K07[[:space:]]*$' {} +
// which must find as many files. Goals: the search takes at most half as long as the baseline
// (x_find_grep <= 0.5), opens each candidate at most once (opens_per_file <= 1) and never goes more
// than 100 ms without letting messages run (max_pause_ms <= 100). For comparison: the same search
// reading every key by itself through the ini engine (x_per_key), and the group search (ms_group).
// The search window over all 100,000 protocols: from its Search button to the full list at most 1.5
// times the search alone (x_window_search, against the single search above), and the memory the
// window's list takes at most the list's text (x_window_memory_text: resident growth over the cells'
// characters). It runs first, so that no earlier benchmark's freed memory hides what the list takes.
// For comparison: the search of every protocol into a list model without a window (x_all_alone).

#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"
#include "support/ProtocolWriterRecords.h"
#include "support/RatioReporter.h"
#include "support/ResidentMemory.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>

using namespace tormelle;

namespace {

constexpr int kYears = 2;
constexpr int kDaysPerYear = 250;
constexpr int kComponents = 4;
constexpr int kFilesPerFolder = 50;
constexpr int kPoints = 1000;
const char* const kTreeVersion = "protocol-search tree 1";

QString Root() { return QDir::tempPath() + QStringLiteral("/tormelle-bench-protocol-search"); }
QString DataRoot() { return Root() + QStringLiteral("/Data"); }

void PrepareRecords()
{
    sub_SystemInitPaths();
    appSettings().strDataDir = DataRoot();
    appSettings().strUsername = QStringLiteral("Bench");
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QStringLiteral("12345678");
    d.strCaption = QStringLiteral("Press 1");
    RedimMeasStationState(1);
    MeasStationState& st = measStationState();
    st.arrDevice(0) = 0;
    st.arrProgramNo(0) = 2;
    st.arrProgramName(0) = QStringLiteral("Rivet");
    st.arrDoneInGroup(0) = -1;
    MeasCycleData& c = measCycleData();
    c.sngKx = 0.01F;
    c.sngKy = 0.05F;
    c.intPointCount = kPoints;
    c.intReceivedCount = kPoints;
    c.intRawX.redim(1, kPoints);
    c.intRawY.redim(1, kPoints);
    for (int i = 1; i <= kPoints; ++i) {
        c.intRawX(i) = static_cast<int16_t>(i * 5);
        c.intRawY(i) = static_cast<int16_t>(((i * 7919) % 4001) - 2000);
    }
    bench::SetLevel3Evaluation(200, [](int i) { return static_cast<float>((i * 37) % 900); });
    DeviceGroup& g = deviceGroup();
    g.bytMemberCount = 1;
    g.strManualComponent = QStringLiteral("Frame");
    g.strCurrentCharge = QStringLiteral("G1");
}

/// Writes the tree unless a complete one is there.
bool EnsureTree()
{
    const QString marker = Root() + QStringLiteral("/complete");
    QFile m(marker);
    if (m.open(QIODevice::ReadOnly) && m.readAll() == kTreeVersion)
        return true;
    QDir(Root()).removeRecursively();
    PrepareRecords();
    std::fprintf(stderr, "writing the benchmark tree below %s (once)...\n", qPrintable(Root()));
    DeviceSlot& d = deviceList().slot(0);
    MeasStationState& st = measStationState();
    int n = 0;
    for (int y = 0; y < kYears; ++y) {
        const int year = 2023 + y;
        QDate day(year, 1, 1);
        for (int dayIndex = 0; dayIndex < kDaysPerYear; ++dayIndex, day = day.addDays(1)) {
            const QString dayFolder = DataRoot() + QStringLiteral("/%1/%2").arg(year).arg(day.toString(QStringLiteral("MMdd")));
            for (int c = 0; c < kComponents; ++c) {
                const QString component = QStringLiteral("Part%1").arg(c + 1);
                const QString folder = dayFolder + QLatin1Char('/') + component;
                QDir().mkpath(folder);
                for (int f = 0; f < kFilesPerFolder; ++f, ++n) {
                    const bool level3 = n % 10 == 0;
                    d.bytDataCollectIO = d.bytDataCollectNIO = level3 ? 3 : 0;
                    st.arrDataBits(0) = level3 ? (0x808 | 0x3FF0000) : (0x808 | kDataGeneral);
                    st.arrComponent(0) = component;
                    st.arrCharge(0) = QStringLiteral("K%1").arg(n % 20, 2, 10, QLatin1Char('0'));
                    st.arrPartSerial(0) = QString::number(n);
                    measCycleData().strResult = n % 7 == 0 ? QStringLiteral("NIO") : QStringLiteral("IO");
                    const QString path = folder + QStringLiteral("/%1.qpo").arg(n);
                    if (fkt_MeasureWriteMeasDataFile(0, 0, path, day.toString(QStringLiteral("dd.MM.yyyy 10:00:00")),
                                                     kProtocolStyleMeasMode, 0)
                        != kProtocolWritten)
                        return false;
                }
            }
            QDir().mkpath(dayFolder + QStringLiteral("/_Group_"));
            for (int g = 0; g < 2; ++g)
                if (fkt_MeasureWriteGroupFile(dayFolder + QStringLiteral("/_Group_/g%1.qpg").arg(g), QStringLiteral("IO"),
                                              QStringLiteral("S%1").arg(g), 1.5F)
                    != kGroupFileWritten)
                    return false;
        }
    }
    if (!m.open(QIODevice::WriteOnly))
        return false;
    m.write(kTreeVersion);
    return true;
}

/// The progress callback of a window, without one: it measures the longest time between two
/// chances for pending messages to run.
class MeasuringSink : public ProtocolSearchSink {
public:
    void start()
    {
        clock.start();
        last = 0;
        maxPause = 0;
    }
    void mark()
    {
        const qint64 now = clock.elapsed();
        maxPause = std::max(maxPause, now - last);
        last = now;
    }
    bool progressStep(const QString&, int32_t) override
    {
        mark();
        return true;
    }
    void pumpMessages() override { mark(); }
    void progressEnd() override { mark(); }
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxPause = 0;
};

/// The same search reading each key by itself through the ini engine, in the order of the tests:
/// Result and Batch of every file, the other keys of the files whose charge matches.
class PerKeySink : public MeasuringSink {
public:
    PerKeySink() { readAhead = false; }  // it reads each file itself
    IniSections readHeader(const QString& path, const QList<QByteArray>&, const QList<QByteArray>&) override
    {
        IniSections s;
        s.read = true;
        const int basic = s.addSection("basic", 5);
        const auto read = [&](const char* key, int length) {
            QString value;
            fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QLatin1String(key), QString(), value, length, path);
            const QByteArray folded = IniDocument::foldName(key);
            const QByteArray bytes = value.toLatin1();
            s.addKey(basic, folded.constData(), folded.size(), bytes.constData(), bytes.size());
            return value;
        };
        read("Result", 10);
        if (!charge.matches(read("Batch", 33)))
            return s;
        read("Index", 75);
        read("Component", 33);
        read("ProgramName", 13);
        read("ProgramNo", 3);
        read("Device", 11);
        read("Caption", 11);
        read("GroupCaption", 17);
        read("Time", 25);
        read("Remark", 65);
        return s;
    }
    LikePattern charge{QStringLiteral("K07")};
};

int32_t Search(ProtocolSearchSink& sink, ProtocolRowModel& rows)
{
    QString root = DataRoot();
    return fkt_FileProtocolSearch(root, QStringLiteral("1990"), QStringLiteral("01"), QStringLiteral("01"),
                                  QStringLiteral("2099"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("*"),
                                  QStringLiteral("K07"), QStringLiteral("*"), kResultBoth, QStringLiteral("*"),
                                  QStringLiteral("*"), QStringLiteral("*"), kStationByName, rows, sink);
}

int FindGrepHits()
{
    QProcess p;
    p.start(QStringLiteral("find"), {DataRoot(), QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-name"),
                                     QStringLiteral("*.qpo"), QStringLiteral("-exec"), QStringLiteral("grep"),
                                     QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-E"),
                                     QStringLiteral("^Batch=K07[[:space:]]*$"), QStringLiteral("{}"), QStringLiteral("+")});
    p.waitForFinished(-1);
    return static_cast<int>(p.readAllStandardOutput().count('\n'));
}

int g_findHits = 0;
int g_searchHits = 0;

void BM_Baseline_FindGrep(benchmark::State& state)
{
    for (auto _ : state)
        g_findHits = FindGrepHits();
    state.counters["hits"] = g_findHits;
}

void BM_SingleSearch(benchmark::State& state)
{
    ProtocolRowModel rows;
    rows.setHeaders(ProtocolSearchSingleHeaders());
    MeasuringSink sink;
    qint64 maxPause = 0;
    for (auto _ : state) {
        sink.start();
        g_searchHits = Search(sink, rows);
        sink.mark();
        maxPause = std::max(maxPause, sink.maxPause);
    }
    state.counters["hits"] = g_searchHits;
    state.counters["candidates"] = sink.candidates;
    state.counters["opens_per_file"] = sink.candidates > 0 ? double(sink.opened) / sink.candidates : 0;
    state.counters["max_pause_ms"] = static_cast<double>(maxPause);
}

void BM_PerKeySearch(benchmark::State& state)
{
    ProtocolRowModel rows;
    rows.setHeaders(ProtocolSearchSingleHeaders());
    PerKeySink sink;
    int32_t hits = 0;
    for (auto _ : state) {
        IniEngine::instance().clearCache();
        sink.start();
        hits = Search(sink, rows);
    }
    state.counters["hits"] = hits;
}

void BM_GroupSearch(benchmark::State& state)
{
    ProtocolRowModel rows;
    rows.setHeaders(ProtocolSearchGroupHeaders());
    MeasuringSink sink;
    int32_t hits = 0;
    for (auto _ : state) {
        QString root = DataRoot();
        hits = fkt_FileGroupProtocolSearch(root, QStringLiteral("1990"), QStringLiteral("01"), QStringLiteral("01"),
                                           QStringLiteral("2099"), QStringLiteral("01"), QStringLiteral("01"),
                                           QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*"), kResultBoth,
                                           rows, sink);
    }
    state.counters["hits"] = hits;
}

int32_t SearchAll(ProtocolSearchSink& sink, ProtocolRowModel& rows)
{
    QString root = DataRoot();
    return fkt_FileProtocolSearch(root, QStringLiteral("1990"), QStringLiteral("01"), QStringLiteral("01"),
                                  QStringLiteral("2099"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("*"),
                                  QStringLiteral("*"), QStringLiteral("*"), kResultBoth, QStringLiteral("*"),
                                  QStringLiteral("*"), QStringLiteral("*"), kStationByName, rows, sink);
}

int32_t g_allHits = 0;
int32_t g_windowRows = 0;
double g_windowMemoryKb = 0;
double g_listTextKb = 0;

/// The search of every protocol alone, into a list model without a window (the time column as the
/// window's lists have it).
void BM_SearchAllAlone(benchmark::State& state)
{
    for (auto _ : state) {
        ProtocolRowModel rows;
        rows.setHeaders(ProtocolSearchSingleHeaders());
        rows.setTimeColumn(1);
        MeasuringSink sink;
        g_allHits = SearchAll(sink, rows);
    }
    state.counters["hits"] = g_allHits;
}

/// The window's Search button over every protocol until the full list stands; the resident memory
/// the list added, against the characters of its cells.
void BM_WindowSearchAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        frmProtocolSearch* w = frmProtocolSearch::Show(nullptr);
        w->strSearchPath = DataRoot();
        w->dtpDateFrom->setChecked(false);
        w->dtpDateTo->setChecked(false);
        for (QLineEdit* e : {w->txtComponent, w->txtCharge, w->txtSerialNo, w->txtProgramNo, w->txtProgramName,
                             w->txtStation})
            e->setText(QStringLiteral("*"));
        QCoreApplication::processEvents();
        const long before = bench::ResidentKb();
        state.ResumeTiming();
        w->cmdProtocolSearch->click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        g_windowMemoryKb = static_cast<double>(bench::ResidentKb() - before);
        const ProtocolRowModel* rows = w->protocolRows();
        g_windowRows = rows->count();
        qint64 chars = 0;
        for (int r = 0; r < rows->count(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c)
                chars += rows->text(r, c).size();
        g_listTextKb = static_cast<double>(chars) / 1024.0;
        delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = g_windowRows;
    state.counters["memory_kb"] = g_windowMemoryKb;
    state.counters["text_kb"] = g_listTextKb;
}

BENCHMARK(BM_WindowSearchAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baseline_FindGrep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SingleSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PerKeySearch)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchAllAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = Time("BM_Baseline_FindGrep");
        const double search = Time("BM_SingleSearch");
        const double perKey = Time("BM_PerKeySearch");
        const double opens = Counter("BM_SingleSearch/opens_per_file");
        const double pause = Counter("BM_SingleSearch/max_pause_ms");
        std::printf("ms                 %.1f (find+grep %.1f)\n", search, base);
        std::printf("hits               %d (find+grep %d): %s\n", g_searchHits, g_findHits,
                    g_searchHits == g_findHits ? "equal" : "DIFFERENT");
        bench::ReportGoal("search finds what find+grep finds", g_searchHits == g_findHits ? 1 : 0, "", ">=", 1);
        Goal("x_find_grep", base > 0 && search > 0 ? search / base : -1, 0.5);
        Goal("opens_per_file", opens, 1.0);
        std::printf("x_per_key          %.3f (for comparison)\n", base > 0 ? perKey / base : 0);
        std::printf("ms_group           %.1f\n", Time("BM_GroupSearch"));
        Goal("max_pause_ms", pause, 100.0);
        const double alone = Time("BM_SearchAllAlone");
        const double window = Time("BM_WindowSearchAll");
        std::printf("window rows        %d (search alone %d)\n", g_windowRows, g_allHits);
        bench::ReportGoal("window lists what the search finds", g_windowRows == g_allHits && g_allHits > 0 ? 1 : 0, "",
                          ">=", 1);
        Goal("x_window_search", search > 0 && window > 0 ? window / search : -1, 1.5);
        std::printf("x_all_alone        %.3f (the window over every protocol against the same search without a window)\n",
                    alone > 0 ? window / alone : 0);
        std::printf("window memory      %.0f kB for %.0f kB of text\n", g_windowMemoryKb, g_listTextKb);
        Goal("x_window_memory_text", g_listTextKb > 0 ? g_windowMemoryKb / g_listTextKb : -1, 1.0);
    }

private:
    // A value below zero was not measured: that never counts as holding.
    static void Goal(const char* name, double value, double limit)
    {
        if (value < 0)
            bench::ReportGoalNotMeasured(name, "<=", limit);
        else
            bench::ReportGoal(name, value, "", "<=", limit);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window stores its view values: in a settings folder of the benchmark's own.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!EnsureTree()) {
        std::fprintf(stderr, "the benchmark tree could not be written below %s\n", qPrintable(Root()));
        return 1;
    }
    sub_SystemInitPaths();
    intTextOffset() = kTextOffsetEnglish;
    // A warm cache for both sides.
    FindGrepHits();
    {
        ProtocolRowModel rows;
        rows.setHeaders(ProtocolSearchSingleHeaders());
        MeasuringSink sink;
        Search(sink, rows);
    }
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
