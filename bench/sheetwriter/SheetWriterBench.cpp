// Appending a row to a full-sized workbook. Goal, as a ratio against a baseline measured beside it:
// one append to a workbook of 16,000 rows (the whole export: store values, protocol file, locked
// workbook, both record walks from the stream's start, the changed sectors, the header) against
// writing that workbook's bytes once with QSaveFile: at most 0.5 x.

#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"
#include "sheetwriter/modSheetRow.h"
#include "sheetwriter/modSheetWriter.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

using namespace tormelle;

namespace {

constexpr int kRows = 16000;

const QByteArray kProtocol =
    "[BASIC]\r\nProgramNo=3\r\nProgramName=Housing\r\nDevice=504711\r\nResult=NIO\r\nTime=10:00:00\r\n"
    "Index=17\r\nBatch=B7\r\n[CURVE]\r\nAKRV0=12.5\r\nAKRV1=1.25\r\nAKRV2=3.5\r\nAKRV3=130.25\r\n"
    "[WINDOW0]\r\nFTYP=BLOCK\r\nRESULT=IO\r\nFEINX=1.5\r\nFEINY=2.25\r\nFAUSX=3.5\r\nFAUSY=4.75\r\n"
    "[WINDOW1]\r\nFTYP=DURCH\r\nRESULT=IO\r\nFEINX=1.5\r\nFEINY=2.25\r\nFAUSX=3.5\r\nFAUSY=4.75\r\n"
    "[TREND]\r\nMode=1\r\nResBlock=1\r\n[RBD]\r\nFrbd=1\r\nRbfu=1\r\nBpfu=1\r\nDerg=IO,0,NIO\r\nRbwe=1.5\r\n";

QString Root() { return QDir::tempPath() + QStringLiteral("/tormelle-bench-sheetwriter"); }
QString Workbook() { return Root() + QStringLiteral("/data/Statistic/Housing@504711-3.xls"); }
QString ProtocolPath() { return Root() + QStringLiteral("/cycle.qpo"); }

// The file of a workbook with rows 14 to kRows + 13 of the protocol.
QByteArray BigWorkbook()
{
    SheetProtocol protocol;
    protocol.loadBytes(kProtocol);
    QByteArray book = SheetNewBookStream(protocol, "15.12.2026");
    book.chop(18);  // WINDOW2 and EOF
    SheetRecordWriter rows(book.size());
    for (int row = 15; row < kRows + 14; ++row)
        SheetWriteResultRow(rows, protocol, row);
    rows.window2();
    rows.eof();
    book += rows.bytes();
    const uint16_t limit = kRows + 14;
    book[1785] = char(limit);
    book[1786] = char(limit >> 8);
    CompoundMemoryIo io;
    CCompoundFile store(io);
    store.create();
    const int entry = store.createStream(QStringLiteral("Book"));
    store.write(entry, 0, book.constData(), book.size());
    store.commit();
    return io.bytes;
}

QByteArray& WorkbookBytes()
{
    static QByteArray bytes = BigWorkbook();
    return bytes;
}

// The workbook as it was before the last append, on the disk (so that the append's own syncs do not
// write the restored bytes).
void Restore()
{
    QSaveFile f(Workbook());
    f.open(QIODevice::WriteOnly);
    f.write(WorkbookBytes());
    f.commit();
}

void BM_Baseline_SaveWorkbookBytes(benchmark::State& state)
{
    const QString path = Root() + QStringLiteral("/baseline.xls");
    for (auto _ : state) {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(WorkbookBytes());
        benchmark::DoNotOptimize(f.commit());
    }
}

void BM_AppendOneRowTo16000Rows(benchmark::State& state)
{
    const QByteArray protocol = QFile::encodeName(ProtocolPath());
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        state.ResumeTiming();
        if (SheetExport(protocol, QByteArray()) != kSheetWritten)
            state.SkipWithError("the row was not written");
    }
}

BENCHMARK(BM_Baseline_SaveWorkbookBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendOneRowTo16000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QDir(Root()).removeRecursively();
    QDir().mkpath(Root() + QStringLiteral("/config"));
    // The program's store of this run, in both forms' folders, as the program and the plug-in find
    // its file in either.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Root() + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Root() + QStringLiteral("/config"));
    QSettings store(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
    store.setValue(QStringLiteral("Directories/Datafiles"), Root() + QStringLiteral("/data"));
    store.setValue(QStringLiteral("International/Language"), QStringLiteral("1"));
    store.sync();
    QFile p(ProtocolPath());
    p.open(QIODevice::WriteOnly);
    p.write(kProtocol);
    p.close();
    // The workbook lies in the data folder's "Statistic".
    QDir().mkpath(Root() + QStringLiteral("/data/Statistic"));
    std::printf("workbook of %d rows, %lld bytes\n", kRows, static_cast<long long>(WorkbookBytes().size()));
    bench::RatioReporter reporter(
        {{"BM_AppendOneRowTo16000Rows", "BM_Baseline_SaveWorkbookBytes", 0.5, "spreadsheet: one row to 16,000"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    QDir(Root()).removeRecursively();
    return 0;
}
