// The results store against the walk over the protocol files, each measured beside its baseline in the
// same run:
// (a) adding a cycle with its values while 32 stations finish one cycle a second each, every file a level 3
//     protocol (curve, windows, envelope and trend, clinch thickness) written by the program's protocol
//     writer: the processor time per cycle of the store's writer thread, plus what handing the file over
//     costs the writing thread (the same writes with and without the store, interleaved second by
//     second). Goal: at most 60 µs per cycle. Then the bytes a level 1 cycle (its curve, no evaluation)
//     with its values takes in the store: the growth of the store's file (its log folded in) over many
//     such cycles of 32 stations, divided by their number, the pages' slack included. Goal: at most 600.
// (b) the search for one part serial over a month of one line, 10^7 rows (30 days x 32 stations), through
//     the protocol search with the store answering (its look at every day and leaf folder of the month
//     included), against the walk over 10^6 protocol files of a month (30 days x 8 components) for one
//     part serial. Goals: at most 50 ms, and at least 100 times faster than the walk.
// (c) building the store from those 10^6 files against the walk over them. Goal: at most 2 x the walk.
// (d) the search window over a date range that lists 100,000 rows of the built store, from its Search
//     button to the full list (the store's thread hands the rows over in runs while the window's events
//     go on; the measurement runs the events until the search has ended), against the store's own query
//     of those rows. Goals: at most 1.2 x the query, and at most 0.5 s.
// (e) the rows the store gives equal the rows the walk gives, for several criteria over the 10^6 files.
// The trees are written once and kept in the temporary folder between runs (the files by the program's
// protocol writer's text, the 10^7 rows straight into a store whose leaf folders exist, empty, with the
// stamps the store keeps of them). Sizes: TORMELLE_BENCH_STORE_ROWS (10000000) and
// TORMELLE_BENCH_STORE_FILES (1000000); "--smoke" (or TORMELLE_BENCH_STORE_SMOKE=1) takes 200,000 rows
// and 20,000 files for a quick run; "--only-build" (or TORMELLE_BENCH_STORE_ONLY=build) measures row (c)
// alone, with the walk it is measured against; "--only-window" (or TORMELLE_BENCH_STORE_ONLY=window) row (d)
// alone over the store an earlier run built (else as a whole run); "--only-add" (or
// TORMELLE_BENCH_STORE_ONLY=add) row (a) alone. Wall-clock figures need a quiet machine and a warm file
// cache.

#include "StoreBenchShared.h"

#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/modResultStore.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace tormelle;
using namespace tormelle::storebench;

namespace {

struct Sizes {
    qint64 rows = 10'000'000;
    qint64 files = 1'000'000;
};

constexpr int kFileDays = 30;
constexpr int kComponents = 8;

/// The files of a month: the program's protocol text with each file's own values.
bool EnsureFiles(qint64 n)
{
    const QString root = FilesRoot(n);
    if (Marked(root, kFilesTreeVersion))
        return true;
    QDir(root + QStringLiteral("/..")).removeRecursively();
    QDir().mkpath(root);
    std::fprintf(stderr, "writing %lld protocol files below %s (once)...\n", static_cast<long long>(n), qPrintable(root));
    // The text as the writer writes it, with marks where each file's values go.
    const QString templatePath = Root() + QStringLiteral("/template.qpo");
    QDir().mkpath(Root());
    PrepareWriter(root);
    deviceList().slot(0).strSerialNo = QStringLiteral("@@DEV@@");
    measCycleData().strResult = QStringLiteral("@@RES@@");
    MeasStationState& st = measStationState();
    st.arrComponent(0) = QStringLiteral("@@COMP@@");
    st.arrCharge(0) = QStringLiteral("@@BATCH@@");
    st.arrPartSerial(0) = QStringLiteral("@@SERIAL@@");
    if (fkt_MeasureWriteMeasDataFile(0, 0, templatePath, QStringLiteral("01.03.2025 10:00:00"), kProtocolStyleMeasMode, 0)
        != kProtocolWritten)
        return false;
    QFile t(templatePath);
    if (!t.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = t.readAll();
    const qint64 perLeaf = (n + kFileDays * kComponents - 1) / (kFileDays * kComponents);
    for (int d = 0; d < kFileDays; ++d)
        for (int c = 0; c < kComponents; ++c)
            QDir().mkpath(root + QLatin1Char('/') + DayPath(kFileMonth.addDays(d)) + QStringLiteral("/C%1").arg(c + 1));
    std::atomic<qint64> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (;;) {
            const qint64 i = next.fetch_add(1);
            if (i >= n)
                return;
            const qint64 leaf = i / perLeaf;
            const int d = static_cast<int>(leaf / kComponents);
            const int c = static_cast<int>(leaf % kComponents);
            const QByteArray batch = QByteArray("K") + QByteArray::number(i % 50).rightJustified(2, '0');
            const QByteArray serial = QByteArray("S") + QByteArray::number(i).rightJustified(8, '0');
            const QByteArray device = QByteArray::number(30000001 + i % kStations);
            QByteArray body = text;
            body.replace("@@COMP@@", "C" + QByteArray::number(c + 1))
                .replace("@@BATCH@@", batch)
                .replace("@@SERIAL@@", serial)
                .replace("@@DEV@@", device)
                .replace("@@RES@@", i % 10 == 7 ? "NIO" : "IO");
            // Each file's own checksum, as the writer gives it: the files are read as data whole.
            const qsizetype value = body.lastIndexOf("[SECURITY32]");
            const qsizetype digits = value < 0 ? -1 : body.indexOf("Value=", value);
            if (digits < 0) {
                failed.store(true);
                return;
            }
            body.truncate(digits + 6);
            body += QByteArray::number(ChecksumCrc16(ChecksumCoveredBytes(body)));
            const QString path = root + QLatin1Char('/') + DayPath(kFileMonth.addDays(d)) + QStringLiteral("/C%1/").arg(c + 1)
                                 + QString::fromLatin1(batch + '~' + serial + '@' + device + ".qpo");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
                failed.store(true);
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back(work);
    for (std::thread& th : threads)
        th.join();
    if (failed.load())
        return false;
    Mark(root, kFilesTreeVersion);
    return true;
}


/// The bytes of the store's file with its log beside it.
qint64 StoreFileBytes(const QString& root)
{
    const QString path = ResultStoreFilePath(root);
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

/// The records of station 0 so that the protocol writer writes a cycle of a data-collection level: 1 its
/// curve alone; 3 its curve and every evaluation (three windows, the envelope with trend, the clinch
/// thickness with both evaluations), as an evaluating program of the instrument gives them.
void PrepareLevel(int level)
{
    DeviceSlot& d = deviceList().slot(0);
    d.bytDataCollectIO = d.bytDataCollectNIO = static_cast<uint8_t>(level);
    MeasCycleData& c = measCycleData();
    c.strUnitX = QStringLiteral("mm");
    c.strUnitY = QStringLiteral("kN");
    c.strPieceCounter = QStringLiteral("41");
    c.strNioCounter = QStringLiteral("3");
    for (size_t i = 0; i < 12; ++i)
        c.sngAkrv[i] = 1.5F * static_cast<float>(i) + 0.25F;
    ProgramModel& p = programModel();
    const bool evaluates = level == 3;
    p.HKRV = p.HSTA = p.TREN = p.CLIN = p.FRBD = p.RBFU = p.BPFU = p.RBBE = p.BPBE = evaluates ? 1 : 0;
    const struct {
        const char* type;
        float x1, x2, y1, y2;
        const char* result;
    } windows[3] = {{"DURCH", 1, 2, 3, 4, "IO"}, {"BLOCK", 5, 6, 7, 8, "IO"}, {"ONLINE", 10, 20, 30, 40, "IOW"}};
    for (size_t w = 0; w < 3; ++w) {
        ProgramWindowSettings& s = p.Windows[w];
        s.FTYP = evaluates ? QString::fromLatin1(windows[w].type) : QStringLiteral("AUS");
        s.FEIN = QStringLiteral("LINKS");
        s.FAUS = QStringLiteral("RECHTS");
        s.FGRZ1 = windows[w].x1;
        s.FGRZ2 = windows[w].x2;
        s.FGRZ3 = s.FTRE1 = windows[w].y1;
        s.FGRZ4 = s.FTRE2 = windows[w].y2;
        c.strWindowResult[w] = evaluates ? QString::fromLatin1(windows[w].result) : QString();
        c.sngEntryX[w] = windows[w].x1 + 0.25F;
        c.sngEntryY[w] = windows[w].y1 + 0.5F;
        c.sngExitX[w] = windows[w].x2 - 0.25F;
        c.sngExitY[w] = windows[w].y2 - 0.25F;
        c.intWindowHasPoints[w] = evaluates ? -1 : 0;
        c.sngWindowMinX[w] = windows[w].x1 + 0.5F;
        c.sngWindowMinY[w] = windows[w].y1 + 0.25F;
        c.sngWindowMaxX[w] = windows[w].x1 + 0.625F;
        c.sngWindowMaxY[w] = windows[w].y2 - 0.125F;
        c.strWindowStatus[w] = QStringLiteral("12.5");
    }
    c.strEnvelopeResult = evaluates ? QStringLiteral("IO") : QString();
    c.bytEnvelopeStatus = 80;
    c.intTrendStatus = 40;
    EnvelopeEditState& e = envelopeEditState();
    constexpr int16_t kEnvelopePoints = 50;
    e.intHkPointCount = kEnvelopePoints;
    for (PointArray<float>* t : {&e.sngHkRefX, &e.sngHkRefY, &e.sngHkTrendY, &e.sngHkTolLow, &e.sngHkTolHigh}) {
        t->redim(1, kEnvelopePoints);
        for (int i = 1; i <= kEnvelopePoints; ++i)
            (*t)(i) = 0.5F * static_cast<float>(i);
    }
    p.RBWE = 1.25F;
    p.VAAD = 2.5F;
    p.RBGR1 = 1.0F;
    p.RBGR2 = 1.1F;
    p.RBGR3 = 1.4F;
    p.RBGR4 = 1.5F;
    p.BPWE = 0.75F;
    p.VAAB = 3.5F;
    p.BPGR1 = 0.5F;
    p.BPGR2 = 0.6F;
    p.BPGR3 = 0.9F;
    p.BPGR4 = 1.0F;
    c.intDstx1 = 90;
    c.intDstx2 = 80;
    c.strDergAnswer = QStringLiteral("IO,1,IO,1");
    measStationState().arrDataBits(0) = (0x1 << level) | (0x100 << level) | kDataGeneral | kDataCurve
                                        | (evaluates ? 0x3FF0000 : 0);
}

/// Station k of the 32 (its serial number and caption) measures the next cycle.
void AsStation(int k)
{
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QString::number(30000001 + k);
    d.strCaption = QStringLiteral("Press %1").arg(k + 1);
}

/// (a) The store's processor time per level 3 cycle at 32 cycles a second; the bytes a level 1 cycle
/// takes in it.
void MeasureRowAdd(int seconds, int bytesCycles)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Data");
    QDir().mkpath(root);
    PrepareWriter(root);
    PrepareLevel(3);
    ResetProtocolNameNumbers();
    ResultStore& store = ResultStore::instance();
    store.startWith(ConfigOf(root, QStringLiteral("bench")), true, false);
    ResultStoreWriter* writer = store.writer();
    RunEventsUntil([&] { return writer->idle(); }, 30000);
    const QString day = root + QLatin1Char('/') + DayPath(QDate::currentDate());
    QDir().mkpath(day + QStringLiteral("/Stored"));
    QDir().mkpath(day + QStringLiteral("/Plain"));
    const qint64 writerBefore = writer->cpuMicroseconds();
    const qint64 level3Before = StoreFileBytes(root);
    double withStore = 0;
    double without = 0;
    int cycles = 0;
    for (int s = 0; s < seconds; ++s) {
        QElapsedTimer second;
        second.start();
        // A second's cycles handed to the store, and as many written without it (the files beside them),
        // the one or the other first by turns (the first writes of a second find colder caches).
        const auto stored = [&] {
            const double c0 = ThreadCpuSeconds();
            for (int k = 0; k < kStations; ++k, ++cycles) {
                AsStation(k);
                const QString serial = QStringLiteral("S%1").arg(cycles, 8, 10, QLatin1Char('0'));
                WriteProtocol(day + QStringLiteral("/Stored/K~%1@%2.qpo").arg(serial).arg(30000001 + k),
                              QStringLiteral("Stored"), QStringLiteral("K"), serial, true);
            }
            withStore += ThreadCpuSeconds() - c0;
        };
        const auto plain = [&] {
            setProtocolWrittenHook({});
            const double c0 = ThreadCpuSeconds();
            for (int k = 0; k < kStations; ++k) {
                AsStation(k);
                const QString serial = QStringLiteral("S%1").arg(s * kStations + k, 8, 10, QLatin1Char('0'));
                WriteProtocol(day + QStringLiteral("/Plain/K~%1@%2.qpo").arg(serial).arg(30000001 + k),
                              QStringLiteral("Plain"), QStringLiteral("K"), serial, true);
            }
            without += ThreadCpuSeconds() - c0;
            setProtocolWrittenHook([](ProtocolFileWritten&& f) { ResultStore::instance().protocolWritten(std::move(f)); });
        };
        if (s % 2 == 0) {
            stored();
            plain();
        } else {
            plain();
            stored();
        }
        RunEventsFor(static_cast<int>(std::max<qint64>(0, 1000 - second.elapsed())));
    }
    RunEventsUntil([&] { return writer->idle() && writer->rowsStored() >= cycles; }, 60000);
    const bool allStored = writer->rowsStored() >= cycles;
    const double writerUs = static_cast<double>(writer->cpuMicroseconds() - writerBefore);
    const double handUs = (withStore - without) * 1e6;
    const double perCycle = (writerUs + std::max(0.0, handUs)) / cycles;
    std::printf("32 stations x 1 cycle/s for %d s, level 3: %d cycles stored (%lld rows), writer thread %.1f ms, "
                "hand-over %.1f ms (writes %.1f ms with the store, %.1f ms without): %.1f us per cycle\n",
                seconds, cycles, static_cast<long long>(writer->rowsStored()), writerUs / 1000, handUs / 1000,
                withStore * 1000, without * 1000, perCycle);
    store.stop();
    std::printf("the store's file grew by %.0f bytes a level 3 cycle (%d cycles)\n",
                static_cast<double>(StoreFileBytes(root) - level3Before) / cycles, cycles);
    Goal("adding a cycle with its values (level 3 protocol), 32 stations x 1 cycle/s: CPU a cycle",
         allStored ? perCycle : -1, "us", "<=", 60);

    // The bytes of level 1 cycles: a store of their own, the 32 stations' cycles handed over three
    // seconds' worth at a time (a batch of the writer as at 32 cycles a second), none waiting out its
    // batch's time.
    QTemporaryDir bytesDir;
    const QString bytesRoot = bytesDir.path() + QStringLiteral("/Data");
    QDir().mkpath(bytesRoot);
    PrepareWriter(bytesRoot);
    PrepareLevel(1);
    store.startWith(ConfigOf(bytesRoot, QStringLiteral("bench")), true, false);
    writer = store.writer();
    writer->setBatchMs(20);
    RunEventsUntil([&] { return writer->idle(); }, 30000);
    const QString bytesDay = bytesRoot + QLatin1Char('/') + DayPath(QDate::currentDate()) + QStringLiteral("/Shaft");
    QDir().mkpath(bytesDay);
    store.stop();
    const qint64 bytesBefore = StoreFileBytes(bytesRoot);
    store.startWith(ConfigOf(bytesRoot, QStringLiteral("bench")), true, false);
    writer = store.writer();
    writer->setBatchMs(20);
    RunEventsUntil([&] { return writer->idle(); }, 30000);
    const qint64 rowsBefore = writer->rowsStored();
    int written = 0;
    while (written < bytesCycles) {
        for (int n = 0; n < 3 * kStations && written < bytesCycles; ++n, ++written) {
            AsStation(written % kStations);
            const QString serial = QStringLiteral("S%1").arg(written, 8, 10, QLatin1Char('0'));
            WriteProtocol(bytesDay + QStringLiteral("/K%1~%2@%3.qpo").arg(written / 500).arg(serial).arg(30000001 + written % kStations),
                          QStringLiteral("Shaft"), QStringLiteral("K%1").arg(written / 500), serial, written % 10 != 7);
        }
        RunEventsUntil([&] { return writer->idle() && writer->rowsStored() - rowsBefore >= written; }, 60000);
    }
    const bool bytesStored = writer->rowsStored() - rowsBefore >= bytesCycles;
    store.stop();
    const qint64 bytesAfter = StoreFileBytes(bytesRoot);
    const double bytesPerCycle = bytesCycles > 0 ? static_cast<double>(bytesAfter - bytesBefore) / bytesCycles : -1;
    std::printf("the store's file: %lld bytes before, %lld after %d level 1 cycles of 32 stations with their values: "
                "%.0f bytes a cycle\n",
                static_cast<long long>(bytesBefore), static_cast<long long>(bytesAfter), bytesCycles, bytesPerCycle);
    Goal("bytes a level-1 cycle with its values (the store's file on SQLite)", bytesStored ? bytesPerCycle : -1,
         "bytes", "<=", 600);
}

/// (d) A date range of 100,000 rows through the window against the store's own query of them (the store
/// built over the files and on).
void MeasureWindow(const Sizes& sizes, const QString& files)
{
    const qint64 perDay = (sizes.files + kFileDays - 1) / kFileDays;
    const int days = static_cast<int>(std::min<qint64>(kFileDays, (100'000 + perDay - 1) / perDay));
    const QDate rangeLast = kFileMonth.addDays(days - 1);
    const auto dayNumber = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    std::vector<double> queries;
    qint64 queried = 0;
    for (int i = 0; i < 4; ++i) {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
        ResultStoreDb db(*engine);
        QElapsedTimer t;
        t.start();
        if (!db.open(ConfigOf(files, QStringLiteral("bench")), false))
            break;
        QHash<QString, StoredFolder> folders;
        db.foldersOfDays(dayNumber(kFileMonth), dayNumber(rangeLast), &folders);
        std::vector<StoredProtocol> rows;
        queried = 0;
        for (const StoredFolder& f : folders) {
            db.rowsOfFolder(f.id, ProtocolKind::Cycle, &rows);
            queried += static_cast<qint64>(rows.size());
        }
        if (i > 0)
            queries.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    const double queryMs = Median(queries);
    std::vector<double> windows;
    int windowRows = 0;
    for (int i = 0; i < 4; ++i) {
        frmProtocolSearch* w = frmProtocolSearch::Show(nullptr);
        w->strSearchPath = files;
        w->dtpDateFrom->setChecked(true);
        w->dtpDateTo->setChecked(true);
        w->dtpDateFrom->setValue(kFileMonth);
        w->dtpDateTo->setValue(rangeLast);
        for (QLineEdit* e : {w->txtComponent, w->txtCharge, w->txtSerialNo, w->txtProgramNo, w->txtProgramName,
                             w->txtStation})
            e->setText(QStringLiteral("*"));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w->cmdProtocolSearch->click();
        QCoreApplication::processEvents();
        while (w->isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (i > 0)
            windows.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        windowRows = w->protocolRows()->count();
        delete w;
        QCoreApplication::processEvents();
    }
    const double windowMs = Median(windows);
    std::printf("date range of %d days: the store's query %.1f ms for %lld rows, the window filled %.1f ms with %d rows\n",
                days, queryMs, static_cast<long long>(queried), windowMs, windowRows);
    const bool listed = windowRows == queried && queried > 0;
    Goal("search over a date range listing 100,000 rows, window filled / the store's query",
         listed ? windowMs / queryMs : -1, "x", "<=", 1.2);
    Goal("search over a date range listing 100,000 rows, window filled", listed ? windowMs : -1, "ms", "<=", 500);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    sub_SystemInitPaths();
    intTextOffset() = kTextOffsetEnglish;

    Sizes sizes;
    bool smoke = qEnvironmentVariableIntValue("TORMELLE_BENCH_STORE_SMOKE") != 0;
    bool onlyBuild = qEnvironmentVariable("TORMELLE_BENCH_STORE_ONLY") == QStringLiteral("build");
    bool onlyWindow = qEnvironmentVariable("TORMELLE_BENCH_STORE_ONLY") == QStringLiteral("window");
    bool onlyAdd = qEnvironmentVariable("TORMELLE_BENCH_STORE_ONLY") == QStringLiteral("add");
    for (int i = 1; i < argc; ++i) {
        smoke = smoke || QByteArray(argv[i]) == "--smoke";
        onlyBuild = onlyBuild || QByteArray(argv[i]) == "--only-build";
        onlyWindow = onlyWindow || QByteArray(argv[i]) == "--only-window";
        onlyAdd = onlyAdd || QByteArray(argv[i]) == "--only-add";
    }
    if (smoke) {
        sizes.rows = 200'000;
        sizes.files = 20'000;
    }
    if (qEnvironmentVariableIsSet("TORMELLE_BENCH_STORE_ROWS"))
        sizes.rows = qEnvironmentVariable("TORMELLE_BENCH_STORE_ROWS").toLongLong();
    if (qEnvironmentVariableIsSet("TORMELLE_BENCH_STORE_FILES"))
        sizes.files = qEnvironmentVariable("TORMELLE_BENCH_STORE_FILES").toLongLong();
    std::printf("sizes: %lld rows, %lld files%s\n", static_cast<long long>(sizes.rows),
                static_cast<long long>(sizes.files), smoke ? " (smoke run)" : "");

    // (a) Rows added while 32 stations measure.
    if (!onlyBuild && !onlyWindow)
        MeasureRowAdd(smoke ? 5 : 30, smoke ? 960 : 9600);
    if (onlyAdd)
        return 0;

    if (!EnsureFiles(sizes.files) || (!onlyBuild && !onlyWindow && !EnsureRows(sizes.rows))) {
        std::fprintf(stderr, "the benchmark trees could not be written below %s\n", qPrintable(Root()));
        return 1;
    }
    ResultStore& store = ResultStore::instance();
    const QString files = FilesRoot(sizes.files);
    const QString rowsRoot = RowsRoot(sizes.rows);
    const QDate fileLast = kFileMonth.addDays(kFileDays - 1);
    const QDate rowLast = kRowMonth.addDays(kRowDays - 1);

    if (onlyWindow && QFile::exists(ResultStoreFilePath(files))) {
        // The store built by an earlier run.
        store.startWith(ConfigOf(files, QStringLiteral("bench")), false);
        MeasureWindow(sizes, files);
        store.stop();
        return 0;
    }

    // (b) One part serial: the walk over the files (store off) against the store over the month's rows.
    store.stop();
    const QString fileSerial = QStringLiteral("S%1").arg(sizes.files / 2, 8, 10, QLatin1Char('0'));
    Search(files, kFileMonth, fileLast, QStringLiteral("*"), fileSerial, kResultBoth);  // a warm cache
    std::vector<double> walks;
    int32_t walkHits = 0;
    rusage walkBefore{};
    getrusage(RUSAGE_SELF, &walkBefore);
    for (int i = 0; i < 3; ++i) {
        const Outcome o = Search(files, kFileMonth, fileLast, QStringLiteral("*"), fileSerial, kResultBoth);
        walks.push_back(o.ms);
        walkHits = o.hits;
    }
    rusage walkAfter{};
    getrusage(RUSAGE_SELF, &walkAfter);
    const auto cpuSeconds = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
               + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double walkMs = Median(walks);
    std::printf("walk over %lld files for one part serial: %.1f ms, %d hit(s), %.1f us of processor time a file\n",
                static_cast<long long>(sizes.files), walkMs, walkHits,
                (cpuSeconds(walkAfter) - cpuSeconds(walkBefore)) * 1e6 / (3.0 * static_cast<double>(sizes.files)));

    if (!onlyBuild) {
        store.startWith(ConfigOf(rowsRoot, QString()), false);
        const qint64 perLeaf = (sizes.rows + kRowDays * kStations - 1) / (kRowDays * kStations);
        const QString rowSerial = QStringLiteral("P%1").arg(perLeaf * kStations * (kRowDays / 2) + 17, 8, 10, QLatin1Char('0'));
        Search(rowsRoot, kRowMonth, rowLast, QStringLiteral("*"), rowSerial, kResultBoth);
        std::vector<double> stored;
        Outcome serialOutcome;
        for (int i = 0; i < 5; ++i) {
            serialOutcome = Search(rowsRoot, kRowMonth, rowLast, QStringLiteral("*"), rowSerial, kResultBoth);
            stored.push_back(serialOutcome.ms);
        }
        const double storeMs = Median(stored);
        std::printf("store over %lld rows for one part serial: %.2f ms, %d hit(s), %d leaf folders answered\n",
                    static_cast<long long>(sizes.rows), storeMs, serialOutcome.hits, serialOutcome.storeFolders);
        const bool serialFound = serialOutcome.hits == 1 && walkHits == 1 && serialOutcome.storeFolders == kRowDays * kStations;
        Goal("search for one part serial in a month of one line (10^7 rows)", serialFound ? storeMs : -1, "ms", "<=", 50);
        Goal("search for one part serial: walk over 10^6 files / store", serialFound ? walkMs / storeMs : -1, "x", ">=", 100);
        store.stop();
    }

    // (c) The build from the files against the walk over them.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(ResultStoreFilePath(files) + suffix);
    store.startWith(ConfigOf(files, QStringLiteral("bench")), false);
    QElapsedTimer buildClock;
    buildClock.start();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    store.startBuild();
    store.build()->wait();
    const double buildMs = static_cast<double>(buildClock.nsecsElapsed()) / 1e6;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    std::printf("build: %.1f ms of processor time (user %.1f, system %.1f)\n",
                (seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime)) * 1000,
                (seconds(after.ru_utime) - seconds(before.ru_utime)) * 1000, (seconds(after.ru_stime) - seconds(before.ru_stime)) * 1000);
    const ResultStoreBuild::Progress built = store.build()->progress();
    std::printf("build from %lld files: %.1f ms (%lld heads read, %lld read as data, %lld days), the walk %.1f ms\n",
                static_cast<long long>(sizes.files), buildMs, static_cast<long long>(built.headsRead),
                static_cast<long long>(StoredCycles(files)), static_cast<long long>(built.days), walkMs);
    // The build's own thread writes every row (one writer: the store is one file); helpers read the files.
    const double processMs =
        (seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime)) * 1000;
    std::printf("the build's writing thread: %.1f ms of processor time (%.1f us a file, busy %.0f %% of the build); "
                "the threads that read the files: %.1f ms (%.1f us a file); the walk: %.1f us a file of wall-clock time\n",
                built.threadCpuSeconds * 1000, built.threadCpuSeconds * 1e6 / static_cast<double>(sizes.files),
                built.threadCpuSeconds * 1e5 / buildMs, processMs - built.threadCpuSeconds * 1000,
                (processMs - built.threadCpuSeconds * 1000) * 1000 / static_cast<double>(sizes.files),
                walkMs * 1000 / static_cast<double>(sizes.files));
    Goal("building the store from 10^6 files / the walk over them", built.done ? buildMs / walkMs : -1, "x", "<=", 2);
    if (onlyBuild) {
        store.stop();
        return 0;
    }

    // (e) The same rows as the walk.
    struct Check {
        QDate from, to;
        QString charge, serial;
        int16_t result;
    };
    const Check checks[] = {{kFileMonth, fileLast, QStringLiteral("*"), fileSerial, kResultBoth},
                            {kFileMonth, kFileMonth.addDays(1), QStringLiteral("K07"), QStringLiteral("*"), kResultBoth},
                            {kFileMonth.addDays(3), kFileMonth.addDays(3), QStringLiteral("*"), QStringLiteral("*"),
                             kResultOnlyNok},
                            {kFileMonth.addDays(5), kFileMonth.addDays(5), QStringLiteral("k1*"), QStringLiteral("*"),
                             kResultOnlyOk}};
    bool equal = true;
    for (const Check& c : checks) {
        store.setAnswersSearches(false);
        const Outcome w = Search(files, c.from, c.to, c.charge, c.serial, c.result, true);
        store.setAnswersSearches(true);
        const Outcome s = Search(files, c.from, c.to, c.charge, c.serial, c.result, true);
        const bool same = w.rows == s.rows && s.storeFolders > 0 && w.hits > 0;
        std::printf("rows of %s..%s %s %s %d: walk %d, store %d (%d folders): %s\n", qPrintable(c.from.toString(Qt::ISODate)),
                    qPrintable(c.to.toString(Qt::ISODate)), qPrintable(c.charge), qPrintable(c.serial), c.result, w.hits,
                    s.hits, s.storeFolders, same ? "equal" : "DIFFERENT");
        equal = equal && same;
    }
    bench::ReportGoal("the store's rows equal the walk's rows", equal ? 1 : 0, "", ">=", 1);

    // (d) A date range of 100,000 rows through the window against the store's own query of them.
    MeasureWindow(sizes, files);
    store.stop();
    return 0;
}
