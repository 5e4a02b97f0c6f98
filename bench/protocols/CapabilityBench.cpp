// The process capability window over the results store: 10^5 cycles of one station in an SQLite store
// (TORMELLE_BENCH_CAPABILITY_CYCLES sets the count), charted with all figures: from the window's Show
// button to its charts and figures drawn. Beside it the store's own read of the same series (the
// values the window reads), measured in the same run. Goal: the window at most 0.5 s. Medians of 3.

#include "support/BenchGoals.h"

#include "protocols/frmProcessCapability.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/ResultStoreSeries.h"
#include "resultstore/modResultStore.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tormelle;

namespace {

constexpr int kRounds = 3;
const QString kValue = QStringLiteral("clinch.rbd.value");

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

/// The cycles of one station, one a minute from the start of a month on, each with its value.
bool FillStore(const ResultStoreConfig& config, int cycles)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    if (!db.open(config, true))
        return false;
    const QDateTime start(QDate(2026, 11, 1), QTime(6, 0), Qt::UTC);
    std::vector<StoredProtocol> rows(64);
    for (int first = 0; first < cycles;) {
        const QDateTime at = start.addSecs(60LL * first);
        const int32_t day = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
        const QString folder = at.date().toString(QStringLiteral("yyyy/MMdd")) + QStringLiteral("/Shaft");
        if (!db.prepareDays({day}) || !db.beginWrite())
            return false;
        const qint64 folderId = db.folderId(folder, day);
        if (folderId == 0)
            return false;
        std::vector<std::pair<qint64, const StoredProtocol*>> batch;
        for (size_t k = 0; k < rows.size() && first < cycles; ++k, ++first) {
            const QDateTime t = start.addSecs(60LL * first);
            if (t.date() != at.date())
                break;
            auto d = std::make_shared<CycleAsData>();
            d->takenUtc = t;
            d->utcOffsetSeconds = 3600;
            d->stationSerial = QStringLiteral("30000001");
            d->stationCaption = QStringLiteral("Press 1");
            d->programNumber = 2;
            d->programName = QStringLiteral("Rivet");
            d->good = first % 97 != 0;
            d->resultText = *d->good ? QStringLiteral("IO") : QStringLiteral("NIO");
            // A process that drifts a little and wanders, with a step half-way.
            const double value = 20.0 + 0.5 * std::sin(first * 0.001) + 0.2 * std::sin(first * 1.7)
                                 + (first > cycles / 2 ? 0.3 : 0.0);
            d->values.push_back({kValue, value, QStringLiteral("mm"), 18.5, 21.5, 19.0, 21.0, QString()});
            StoredProtocol& p = rows[k];
            p = StoredProtocol();
            p.name = QStringLiteral("c%1.qpo").arg(first);
            p.day = day;
            p.stamp = EntryStamp{1, 2, 3};
            p.data = std::move(d);
            batch.emplace_back(folderId, &p);
        }
        std::vector<bool> added;
        if (!db.insertRows(batch, &added) || !db.commit())
            return false;
    }
    db.close();
    return true;
}

/// The store's own read of the series [ms].
double ReadSeriesMs(const ResultStoreConfig& config, int cycles, size_t* rows)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    if (!db.open(config, false))
        return -1;
    ValueSeriesQuery q;
    q.valueName = kValue;
    q.lastCycles = cycles;
    std::vector<ValueSeriesRow> out;
    QElapsedTimer t;
    t.start();
    const bool ok = ReadValueSeries(db, q, &out);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    *rows = out.size();
    db.close();
    return ok ? ms : -1;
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
    const int cycles = qEnvironmentVariableIsSet("TORMELLE_BENCH_CAPABILITY_CYCLES")
                           ? qEnvironmentVariableIntValue("TORMELLE_BENCH_CAPABILITY_CYCLES")
                           : 100000;

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Data");
    QDir().mkpath(root);
    ResultStoreConfig config;
    config.dataFolder = root;
    config.databasePath = ResultStoreFilePath(root);
    config.line = QStringLiteral("bench");
    QElapsedTimer filling;
    filling.start();
    if (!FillStore(config, cycles)) {
        std::fprintf(stderr, "the store could not be filled\n");
        bench::ReportGoalNotMeasured("10^5 cycles of one station from an SQLite store charted with all figures", "<=",
                                     500);
        return 1;
    }
    std::printf("%d cycles stored in %.1f s\n", cycles, static_cast<double>(filling.elapsed()) / 1000.0);

    std::vector<double> reads;
    size_t read = 0;
    for (int i = 0; i < kRounds; ++i)
        reads.push_back(ReadSeriesMs(config, cycles, &read));

    ResultStore& store = ResultStore::instance();
    store.startWith(config, false, false);
    frmProcessCapability* w = frmProcessCapability::Show(nullptr);
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    const bool opened = waitFor([&] { return w->cboValue->count() > 0 && !w->reading(); });
    std::vector<double> shown;
    size_t charted = 0;
    if (opened) {
        w->cboValue->setCurrentIndex(w->cboValue->findData(kValue));
        w->optLast->setChecked(true);
        w->txtLast->setValue(cycles);
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(w->cmdShow, Qt::LeftButton);
            if (!waitFor([&] { return !w->reading() && w->rows().size() == static_cast<size_t>(cycles); }))
                break;
            // The charts and figures drawn.
            QCoreApplication::processEvents();
            w->repaint();
            shown.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            charted = w->rows().size();
        }
    }
    w->close();
    store.stop();
    const double readMs = Median(reads);
    const double shownMs = shown.size() == static_cast<size_t>(kRounds) ? Median(shown) : -1;
    std::printf("%zu of %d cycles read by the store's own query in %.1f ms (median of %d); the window charted %zu "
                "with all figures in %.1f ms (median of %d): %.2f x the read\n",
                read, cycles, readMs, kRounds, charted, shownMs, kRounds, readMs > 0 ? shownMs / readMs : -1.0);
    if (shownMs < 0)
        bench::ReportGoalNotMeasured("10^5 cycles of one station from an SQLite store charted with all figures", "<=",
                                     500);
    else
        bench::ReportGoal("10^5 cycles of one station from an SQLite store charted with all figures", shownMs, "ms",
                          "<=", 500);
    return 0;
}
