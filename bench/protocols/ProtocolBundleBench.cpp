// Bundling 1000 cycle protocols of 1000 points in the protocol viewer (reading each file, one plot per
// curve, the zoom range and the header, the progress window, the viewer's paints while it bundles),
// against reading the same files with the protocol reader alone (header and curve, as the bundling
// reads them). The files are written once by the program's protocol writer and kept between runs (in
// the temporary folder). Every file is read before anything is measured, and the viewer's first
// bundle is made and undone, so that both sides find the files, the memory and the viewer alike; then
// the reads and the bundle run in turn in kRounds rounds (bench/support/PairedRounds.h: the order
// swapped each round, each side timed by wall and by the process's CPU time, instructions too where
// the system counts them, and the fresh pages of memory counted). Goal: the bundling takes at most
// 1.5 times the reads (x_read <= 1.5), judged on the median of the rounds' ratios of CPU time, which
// the other programs on the machine move least; the wall-time ratio is printed beside it, and so is
// the viewer's first bundle, which alone takes fresh memory for its plots and so swings with what the
// machine charges for it.
// Reported beside it: one pan of the bundle, axes moved and the graph painted (ms_redraw).

#include "graph/CWGraph.h"
#include "cycledata/modMeasDataBits.h"
#include "measwindow/modFileLoadMeasData.h"
#include "cycledata/modMeasureProtocol.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "support/PairedRounds.h"
#include "support/RatioReporter.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

using namespace tormelle;

namespace {

constexpr int kFiles = 1000;
constexpr int kPoints = 1000;
constexpr int kRounds = 9;
const char* const kSetVersion = "protocol-bundle files 1";

QString Root() { return QDir::tempPath() + QStringLiteral("/tormelle-bench-protocol-bundle"); }
QString FilePath(int n) { return Root() + QStringLiteral("/Data/%1.qpo").arg(n, 4, 10, QLatin1Char('0')); }

/// Writes the files unless a complete set is there.
bool EnsureFiles()
{
    const QString marker = Root() + QStringLiteral("/complete");
    QFile m(marker);
    if (m.open(QIODevice::ReadOnly) && m.readAll() == kSetVersion)
        return true;
    m.close();
    QDir(Root()).removeRecursively();
    QDir().mkpath(Root() + QStringLiteral("/Data"));
    std::fprintf(stderr, "writing the benchmark files below %s (once)...\n", qPrintable(Root()));
    sub_SystemInitPaths();
    appSettings().strUsername = QStringLiteral("Bench");
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QStringLiteral("12345678");
    d.strCaption = QStringLiteral("Press 1");
    d.bytDataCollectIO = d.bytDataCollectNIO = 1;
    RedimMeasStationState(1);
    MeasStationState& st = measStationState();
    st.arrDevice(0) = 0;
    st.arrProgramNo(0) = 12;
    st.arrProgramName(0) = QStringLiteral("P12");
    st.arrDoneInGroup(0) = -1;
    st.arrDataBits(0) = 0x808 | kDataGeneral | kDataCurve;
    MeasCycleData& c = measCycleData();
    c.strUnitX = QStringLiteral("mm");
    c.strUnitY = QStringLiteral("kN");
    c.sngKx = 0.01F;
    c.sngKy = 0.05F;
    c.intPointCount = kPoints;
    c.intReceivedCount = kPoints;
    c.intRawX.redim(1, kPoints);
    c.intRawY.redim(1, kPoints);
    for (int n = 0; n < kFiles; ++n) {
        for (int i = 1; i <= kPoints; ++i) {
            c.intRawX(i) = static_cast<int16_t>(i * 10);
            c.intRawY(i) = static_cast<int16_t>(((i * 7919 + n * 31) % 4001) - 2000);
        }
        c.strResult = n % 7 == 0 ? QStringLiteral("NIO") : QStringLiteral("IO");
        st.arrPartSerial(0) = QString::number(n);
        if (fkt_MeasureWriteMeasDataFile(0, 0, FilePath(n), QStringLiteral("15.05.2024 10:00:00"),
                                         kProtocolStyleMeasMode, 0)
            != kProtocolWritten)
            return false;
    }
    if (!m.open(QIODevice::WriteOnly))
        return false;
    m.write(kSetVersion);
    return true;
}

frmProtocol* Viewer()
{
    static frmProtocol* viewer = nullptr;
    if (viewer)
        return viewer;
    viewer = frmProtocol::Load(nullptr);
    for (int n = 0; n < kFiles; ++n) {
        QStringList cells(frmProtocol::kColumns - 1);
        cells[0] = QStringLiteral("IO");
        cells << FilePath(n);
        viewer->rows()->addRow(cells, false);
    }
    viewer->resize(1280, 960);
    viewer->show();
    viewer->lvwProtocols->setCurrentIndex(viewer->rows()->index(0, 0));
    viewer->timProtocolTimer_Timer();
    // The viewer stands painted before anything is measured, as it does when a user clicks.
    QApplication::processEvents();
    return viewer;
}

void ReadAll()
{
    for (int n = 0; n < kFiles; ++n) {
        int16_t slot = 0;
        QString path = FilePath(n);
        fkt_FileLoadMeasDataFile(slot, path, true);
    }
}

void BM_BundleAgainstReads(benchmark::State& state)
{
    frmProtocol* v = Viewer();
    const auto bundle = [v] { v->fktProtocolBundleCurves(1, true, true); };
    // Before each bundle the viewer stands unbundled and painted: a user's click on the bundle box
    // never finds the paint of the last unbundling still waiting.
    const auto unbundle = [v] {
        v->fktProtocolBundleCurves(0, true, true);
        QApplication::processEvents();
    };
    for (auto _ : state) {
        // The viewer's first bundle makes the tables of its plots' points (16 MB of fresh memory);
        // every later one takes those its unbundling left. Its figure is told, not judged: what the
        // machine charges for fresh memory swings far more than the goal's margin on a virtual machine.
        ReadAll();
        unbundle();
        const double pageUs = bench::FreshPageMicroseconds();
        const bench::InstructionCounter uncounted;
        const bench::Cost first = bench::Measure(bundle, uncounted);
        std::printf("first bundle of the viewer (not judged): %.1f ms, CPU %.1f ms, %.0f pages of fresh memory "
                    "(%.1f us of CPU a fresh page on this machine just before)\n",
                    first.wallMs, first.cpuMs, first.pageFaults, pageUs);
        state.counters["first_cpu_ms"] = first.cpuMs;
        state.counters["plots"] = v->graph->Plots().Count();
        const bench::PairedRounds r = bench::RunPairedRounds(kRounds, ReadAll, unbundle, bundle);
        using C = bench::Cost;
        state.counters["read_ms"] = bench::PairedRounds::MedianOf(r.baseline, &C::wallMs);
        state.counters["bundle_ms"] = bench::PairedRounds::MedianOf(r.work, &C::wallMs);
        state.counters["read_cpu_ms"] = bench::PairedRounds::MedianOf(r.baseline, &C::cpuMs);
        state.counters["bundle_cpu_ms"] = bench::PairedRounds::MedianOf(r.work, &C::cpuMs);
        state.counters["x_wall"] = r.Ratio(&C::wallMs);
        state.counters["x_cpu"] = r.Ratio(&C::cpuMs);
        std::printf("x_read by wall time %.2f (rounds %.2f to %.2f), by CPU time %.2f (rounds %.2f to %.2f; the "
                    "goal's figure); fresh pages a round: reads %.0f, bundle %.0f\n",
                    r.Ratio(&C::wallMs), r.LowestRatio(&C::wallMs), r.HighestRatio(&C::wallMs), r.Ratio(&C::cpuMs),
                    r.LowestRatio(&C::cpuMs), r.HighestRatio(&C::cpuMs),
                    bench::PairedRounds::MedianOf(r.baseline, &C::pageFaults),
                    bench::PairedRounds::MedianOf(r.work, &C::pageFaults));
        if (r.Counted())
            std::printf("x_read by user-space instructions %.2f (reads %.3g, bundle %.3g)\n",
                        r.Ratio(&C::instructions), bench::PairedRounds::MedianOf(r.baseline, &C::instructions),
                        bench::PairedRounds::MedianOf(r.work, &C::instructions));
        else
            std::printf("instructions not counted: the system gives this program no instruction counter\n");
    }
}

void BM_Redraw(benchmark::State& state)
{
    frmProtocol* v = Viewer();
    v->fktProtocolBundleCurves(1, true, true);
    CWAxis& x = v->graph->Axes().Item(1);
    for (auto _ : state) {
        const double step = (x.Maximum() - x.Minimum()) / 10.0;
        x.setMinimum(x.Minimum() + step);
        x.setMaximum(x.Maximum() + step);
        v->graph->repaint();
    }
    v->fktProtocolBundleCurves(0, true, true);
}

BENCHMARK(BM_BundleAgainstReads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond)->Iterations(10);

class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string b = "BM_BundleAgainstReads/";
        const double read = Counter(b + "read_cpu_ms");
        const double bundle = Counter(b + "bundle_cpu_ms");
        std::printf("ms                 %.1f (reads alone %.1f), CPU ms %.1f (reads alone %.1f); medians of %d rounds\n",
                    Counter(b + "bundle_ms"), Counter(b + "read_ms"), bundle, read, kRounds);
        const std::string unit = "x reads alone (CPU time, median of " + std::to_string(kRounds) + " rounds)";
        if (read > 0 && bundle > 0 && Counter(b + "x_cpu") > 0)
            bench::ReportGoal("bundle of 1000 files x_read", Counter(b + "x_cpu"), unit.c_str(), "<=", 1.5);
        else
            bench::ReportGoalNotMeasured("bundle of 1000 files x_read", "<=", 1.5);
        std::printf("%-18s %.1f\n", "ms_redraw", Time("BM_Redraw"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!EnsureFiles()) {
        std::fprintf(stderr, "the benchmark files could not be written below %s\n", qPrintable(Root()));
        return 1;
    }
    sub_SystemInitPaths();
    intTextOffset() = kTextOffsetEnglish;
    installRecordingUiServices();
    // A warm file cache for both sides.
    ReadAll();
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
