// Writing cycle protocol files. Two goals, each a ratio against a baseline measured beside it:
// - the level-3 protocol of a 4000-point cycle with five 200-point envelope tables (text built,
//   checksum, temporary file renamed into place) against writing the same bytes with QSaveFile
//   alone: at most 3 x;
// - the path of the 10,000th file of one name ("#9999" and on) against the path of the first: at
//   most 1.5 x. Both ask in the same folder of 9999 files, and each call of both asks the file
//   system about a name it was not asked about before: the baseline's first files are of a new part
//   serial each time, as the 10,000th's numbers go on. A name asked about again is answered from the
//   system's cache of names that are not there, at a fifth of the cost of a look into the folder, so
//   a baseline that asked about one name over and over set the program's one look against none.
// Beside them, without a goal: a cycle's protocol as measurement mode writes it (path, folders, text,
// file), the one call to count instructions and system calls of per cycle.

#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "measmode/modDataActions.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/AppPaths.h"
#include "support/ProtocolWriterRecords.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tormelle;

namespace {

/// A folder of this run alone, removed at its end: the files of earlier runs, other days and other
/// programs running the benchmark at the same time never land in the folder measured.
QString Root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tormelle-bench-protocols-XXXXXX"));
    return dir.path();
}

void PrepareCycle()
{
    sub_SystemInitPaths();
    appSettings().strDataDir = Root() + QStringLiteral("/data");
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QStringLiteral("12345678");
    d.strCaption = QStringLiteral("Press 1");
    d.bytDataCollectIO = 3;
    d.bytDataCollectNIO = 3;
    RedimMeasStationState(1);
    MeasStationState& st = measStationState();
    st.arrDevice(0) = 0;
    st.arrComponent(0) = QStringLiteral("Door");
    st.arrCharge(0) = QStringLiteral("348");
    st.arrPartSerial(0) = QStringLiteral("0001");
    st.arrDataBits(0) = 0x808 | 0x3FF0000;
    QRandomGenerator random(4720);
    MeasCycleData& c = measCycleData();
    c.strResult = QStringLiteral("IO");
    c.sngKx = 0.01F;
    c.sngKy = 0.05F;
    c.intPointCount = 4000;
    c.intReceivedCount = 4000;
    c.intRawX.redim(1, 4000);
    c.intRawY.redim(1, 4000);
    for (int i = 1; i <= 4000; ++i) {
        c.intRawX(i) = static_cast<int16_t>(i * 5 + random.bounded(3));
        // A measured curve: neighbouring raw values differ by far less than the 16-bit range.
        c.intRawY(i) = static_cast<int16_t>((i > 1 ? c.intRawY(i - 1) / 2 : 0) + random.bounded(-8000, 8000));
    }
    bench::SetLevel3Evaluation(200, [&random](int) { return static_cast<float>(random.bounded(-900, 900)); });
}

QString ProtocolPath() { return Root() + QStringLiteral("/level3.qpo"); }

void BM_Baseline_SaveFileSameBytes(benchmark::State& state)
{
    QFile in(ProtocolPath());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QString path = Root() + QStringLiteral("/copy.qpo");
    for (auto _ : state) {
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.commit();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_WriteLevel3Protocol(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fkt_MeasureWriteMeasDataFile(0, 0, ProtocolPath(), QStringLiteral("t"), -1, 0));
}

/// The folder of the path benchmarks holds 9999 files of one name: the plain one and "#1" to
/// "#9998", made once per run.
void MakeTheManyFiles()
{
    static bool made = false;
    if (made)
        return;
    measStationState().arrPartSerial(0) = QStringLiteral("many");
    QString relative;
    ResetProtocolNameNumbers();
    // No file of this name yet: the plain name.
    const QString plain = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    const QString stem = plain.left(plain.indexOf(QLatin1Char('@')));
    const QString tail = plain.mid(plain.indexOf(QLatin1Char('@')));
    QFile(plain).open(QIODevice::WriteOnly);
    for (int n = 1; n <= 9998; ++n)
        QFile(stem + QLatin1Char('#') + QString::number(n) + tail).open(QIODevice::WriteOnly);
    made = true;
}

void BM_Baseline_PathOfTheFirstFile(benchmark::State& state)
{
    MakeTheManyFiles();
    // A part serial of its own per call: each path is the first of its name, a name the folder was
    // not asked about before.
    static int serial = 0;
    QString relative;
    const QString first = QStringLiteral("first");
    for (auto _ : state) {
        measStationState().arrPartSerial(0) = first + QString::number(++serial);
        benchmark::DoNotOptimize(fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative));
    }
}

void BM_PathOfThe10000thFile(benchmark::State& state)
{
    MakeTheManyFiles();
    measStationState().arrPartSerial(0) = QStringLiteral("many");
    QString relative;
    // The first call finds "#9999".
    ResetProtocolNameNumbers();
    if (!fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative).contains(QStringLiteral("#9999@"))) {
        state.SkipWithError("the folder does not hold the 9999 files of one name");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative));
}

/// One cycle's protocol as measurement mode writes it: a free name below today's folders, then the
/// file. Every call writes a new file ("#n" on from the last).
void BM_MeasModeCycleProtocol(benchmark::State& state)
{
    measStationState().arrPartSerial(0) = QStringLiteral("cycle");
    measStationState().arrCycleTime(0) = QStringLiteral("15.12.2026 01:02:03");
    for (auto _ : state)
        benchmark::DoNotOptimize(fkt_FileWriteCycleProtocol(0, 0, 0));
}

BENCHMARK(BM_Baseline_SaveFileSameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteLevel3Protocol)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_PathOfTheFirstFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathOfThe10000thFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasModeCycleProtocol)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QDir().mkpath(Root());
    PrepareCycle();
    fkt_MeasureWriteMeasDataFile(0, 0, ProtocolPath(), QStringLiteral("t"), -1, 0);
    bench::RatioReporter reporter(
        {{"BM_WriteLevel3Protocol", "BM_Baseline_SaveFileSameBytes", 3.0, "level-3 cycle protocol: write"},
         {"BM_PathOfThe10000thFile", "BM_Baseline_PathOfTheFirstFile", 1.5, "path of the 10,000th protocol of a name"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
