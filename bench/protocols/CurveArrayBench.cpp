// Curve-array files of 100 curves of 4000 points, half of them with 500-point returning parts.
// Saving (fkt_FileWriteCurveArrayFile: encoding the point lists, building the text, one write through
// a temporary file) against writing the same bytes with QSaveFile: goal at most 3 times the baseline. Loading
// (fkt_FileReadCurveList: form detection, scalars, joining the split values, decoding into CurveList)
// against reading the file's bytes and decoding the same lists with the curve codec alone (the joined
// list texts taken out beforehand): goal at most 2 times the baseline.

#include "link/modCurveCodec.h"
#include "protocols/modCurveArrayFile.h"
#include "records/CurveList.h"
#include "support/RatioReporter.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tormelle;

namespace {

// The global curve list is filled with a repeatable pattern and saved once, and that file supplies
// both the bytes for the write baseline and the joined texts for the decode baseline. The
// benchmarks then run against this shared state: saving encodes the curve list, while both reading
// benchmarks open the file at SavePath. Hence main must finish its preparation before any
// benchmark runs, and the list must hold the same pattern again after a load.
constexpr int16_t kCurves = 100;
constexpr int16_t kPoints = 4000;
constexpr int16_t kReturning = 500;

// Created on the first call and removed with its contents at program exit, so the paths below stay
// valid throughout the run.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}
QString SavePath() { return Folder().path() + QStringLiteral("/saved.qpv"); }
QString CopyPath() { return Folder().path() + QStringLiteral("/copy.qpv"); }

// Curves and points count from 1. The pattern depends only on the indices, so refilling gives the
// same list.
void FillList()
{
    CurveList& l = curveList();
    l.redimAll(kCurves);
    for (int16_t i = 1; i <= kCurves; ++i) {
        l.arrSelected(i) = -1;
        l.arrCount(i) = kPoints;
        // Odd curves get the returning part: 1, 3, up to 99, which makes 50 of 100. The decode
        // baseline repeats this parity test and must change with it.
        l.arrCountR(i) = i % 2 ? kReturning : 0;
        l.arrDescript(i) = QStringLiteral("curve %1").arg(i);
        l.arrResult(i) = QStringLiteral("IO");
        l.arrIndex(i) = QString::number(i);
        l.arrXMaxScale(i) = 100.0F;
        l.arrYMaxScale(i) = 250.0F;
        l.arrKx(i) = 0.01F;
        l.arrKy(i) = 0.05F;
        for (int16_t k = 1; k <= kPoints; ++k) {
            // The largest value is 4000 * 5 + 6 = 20006, which still fits int16_t.
            l.arrKurx(i, k) = static_cast<int16_t>(k * 5 + (k * 13 + i) % 7);
            // The remainder scatters the values over -2000 to 2000, so neighbours differ widely:
            // curve 1 starts with 1949 (7950 % 4001 = 3949), then 1866.
            l.arrKury(i, k) = static_cast<int16_t>(((k * 7919 + i * 31) % 4001) - 2000);
        }
        for (int16_t k = 1; k <= l.arrCountR(i); ++k) {
            l.arrRuex(i, k) = static_cast<int16_t>(20000 - k * 3);
            l.arrRuey(i, k) = static_cast<int16_t>((k * 37) % 900);
        }
    }
}

// Empty until main has read the saved file back.
QByteArray& SavedBytes()
{
    static QByteArray bytes;
    return bytes;
}

/// The joined list texts of the saved file, in the order the read decodes them.
struct Lists {
    QStringList kurx, kury, ruex, ruey;
};
Lists& SavedLists()
{
    static Lists lists;
    return lists;
}

// Writes to its own path, so the file the reading benchmarks need stays untouched.
void BM_Baseline_Write(benchmark::State& state)
{
    for (auto _ : state) {
        QSaveFile f(CopyPath());
        if (!f.open(QIODevice::WriteOnly) || f.write(SavedBytes()) != SavedBytes().size() || !f.commit())
            state.SkipWithError("write failed");
    }
}

void BM_Save(benchmark::State& state)
{
    for (auto _ : state)
        fkt_FileWriteCurveArrayFile(SavePath());
}

void BM_Baseline_ReadDecode(benchmark::State& state)
{
    CurveTable<int16_t> rawX, rawY, retX, retY;
    CurveTable<float> x, y;
    // The tables are sized before the timed loop, so their allocation doesn't count towards the
    // baseline.
    for (CurveTable<int16_t>* t : {&rawX, &rawY, &retX, &retY})
        t->redim(kCurves);
    x.redim(kCurves);
    y.redim(kCurves);
    const Lists& lists = SavedLists();
    for (auto _ : state) {
        QFile f(SavePath());
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("read failed");
            break;
        }
        const QString text = FromAnsi(f.readAll());
        // Keeps the text conversion from being optimised away, since the decoding below uses the
        // prepared lists instead.
        benchmark::DoNotOptimize(text.size());
        for (int16_t i = 1; i <= kCurves; ++i) {
            // Curves count from 1 but the string lists from 0: curve 1 is entry 0.
            const auto c = static_cast<size_t>(i - 1);
            fkt_FormatConvComprHexBufIntoIntArray(lists.kurx[c], kPoints, 0, rawX, i);
            // The main lists are decoded twice, to raw integers and to scaled floats. The factors
            // 0.01 and 0.05 equal arrKx and arrKy in FillList.
            fkt_FormatConvComprHexBufIntoKSngArray(lists.kurx[c], kPoints, 0.01F, 0.0F, x, false, i);
            fkt_FormatConvComprHexBufIntoIntArray(lists.kury[c], kPoints, 0, rawY, i);
            fkt_FormatConvComprHexBufIntoKSngArray(lists.kury[c], kPoints, 0.05F, 0.0F, y, false, i);
            if (i % 2) {
                fkt_FormatConvComprHexBufIntoIntArray(lists.ruex[c], kReturning, 0, retX, i);
                fkt_FormatConvComprHexBufIntoIntArray(lists.ruey[c], kReturning, 0, retY, i);
            }
        }
    }
}

void BM_Load(benchmark::State& state)
{
    for (auto _ : state) {
        if (fkt_FileReadCurveList(SavePath()) != kCurves)
            state.SkipWithError("not every curve read");
    }
    // Runs after the timed loop and puts the pattern back into the list that loading has
    // overwritten.
    FillList();
}

BENCHMARK(BM_Baseline_Write)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Baseline_ReadDecode)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(0.5);


}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!Folder().isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The program's paths and number settings as start-up leaves them, kept in the temporary folder.
    qputenv("TORMELLE_SETTINGS_DIR", (Folder().path() + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", (Folder().path() + QStringLiteral("/data")).toLocal8Bit());
    sub_SystemInitPaths();
    FillList();
    fkt_FileWriteCurveArrayFile(SavePath());
    QFile f(SavePath());
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the curve array could not be written\n");
        return 1;
    }
    SavedBytes() = f.readAll();
    const QString text = FromAnsi(SavedBytes());
    Lists& lists = SavedLists();
    for (int16_t i = 1; i <= kCurves; ++i) {
        const QString section = QStringLiteral("CCHART%1").arg(i);
        for (auto [list, key] : {std::pair{&lists.kurx, "KURX"}, std::pair{&lists.kury, "KURY"},
                                 std::pair{&lists.ruex, "RUEX"}, std::pair{&lists.ruey, "RUEY"}}) {
            QString joined;
            // A text is appended for even curves too, although they have no returning points. This
            // keeps entry i - 1 belonging to curve i in all four lists.
            fkt_FileReadCurveAsRows(text, section, joined, QLatin1String(key));
            *list << joined;
        }
    }
    std::fprintf(stderr, "file: %lld bytes\n", static_cast<long long>(SavedBytes().size()));
    // The names must match those the benchmark library builds, including the suffix that
    // MinTime(0.5) adds. Changing the minimum time means changing these strings as well.
    bench::RatioReporter reporter(
        {{"BM_Save/min_time:0.500", "BM_Baseline_Write/min_time:0.500", 3.0, "curve array of 100 curves: save"},
         {"BM_Load/min_time:0.500", "BM_Baseline_ReadDecode/min_time:0.500", 2.0, "curve array of 100 curves: load"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
