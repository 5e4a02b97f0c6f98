// Bundling 1000 cycle protocols of 1000 points in the protocol viewer (reading each file, one plot per
// curve, the zoom range and the header, the progress window, the viewer's paints while it bundles),
// against reading the same files with the protocol reader alone (header and curve, as the bundling
// reads them). The files are written once by the program's protocol writer and kept between runs (in
// the temporary folder). Goal: the bundling takes at most 1.5 times the reads (x_read <= 1.5).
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
#include "support/RatioReporter.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tormelle;

namespace {

constexpr int kFiles = 1000;
constexpr int kPoints = 1000;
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

void BM_Baseline_Read(benchmark::State& state)
{
    for (auto _ : state)
        ReadAll();
}

void BM_Bundle(benchmark::State& state)
{
    frmProtocol* v = Viewer();
    for (auto _ : state) {
        v->fktProtocolBundleCurves(1, true, true);
        state.PauseTiming();
        state.counters["plots"] = v->graph->Plots().Count();
        v->fktProtocolBundleCurves(0, true, true);
        // The unbundled viewer is painted before the next bundle is measured: a user's click on the
        // bundle box never finds the paint of the last unbundling still waiting.
        QApplication::processEvents();
        state.ResumeTiming();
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

BENCHMARK(BM_Baseline_Read)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bundle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond)->Iterations(10);

class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double read = Time("BM_Baseline_Read");
        const double bundle = Time("BM_Bundle");
        const double ratio = read > 0 ? bundle / read : 0;
        std::printf("ms                 %.1f (reads alone %.1f)\n", bundle, read);
        if (read > 0 && bundle > 0)
            bench::ReportGoal("bundle of 1000 files x_read", ratio, "x reads alone", "<=", 1.5);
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
