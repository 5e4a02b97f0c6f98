#include "resultstore/modResultStore.h"

#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "records/AppSettings.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreSession.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <QPointer>
#include <chrono>
#include <functional>

namespace tormelle {

namespace {

constexpr int kTextOutage = 9910;     ///< "The results store '%%' cannot be written: %%. …"
constexpr int kTextRecovered = 9911;  ///< "The results store '%%' is written again …"
constexpr int kTextDamaged = 9912;    ///< "The results store '%%' was damaged and is kept as '%%'. …"
constexpr int kTextTakenAway = 9913;  ///< "The results store '%%' was taken away. …"
constexpr int kTextNewer = 9915;      ///< "The results store '%%' was made by a newer version …"
constexpr int kTextCaption = 9914;    ///< "Results Store"
constexpr int kTextForeign = 9946;    ///< "The results store '%%' held the tables of another program and has been kept as '%%'. …"

/// How long the search waits for the writer's lock before it walks a folder instead [ms].
constexpr int kSearchBusyMs = 500;
/// Measurement mode counts as busy for this long after it handed over a protocol file [ms].
constexpr qint64 kMeasuringMs = 2000;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ResultStoreNotifier& notifierSlot()
{
    static ResultStoreNotifier notifier;
    return notifier;
}

/// Runs f on the main thread (the writer's words come from its own).
void OnMainThread(std::function<void()> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

QString CleanFolder(const QString& folder)
{
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

}  // namespace

QString ResultStoreFilePath(const QString& dataFolder)
{
    return QDir::toNativeSeparators(CleanFolder(dataFolder) + QStringLiteral("/ResultStore.sqlite"));
}

void setResultStoreNotifier(ResultStoreNotifier notifier) { notifierSlot() = std::move(notifier); }

ResultStore& ResultStore::instance()
{
    static ResultStore store;
    return store;
}

void ResultStore::notify(int32_t code, const QString& text)
{
    if (const ResultStoreNotifier& n = notifierSlot()) {
        n(code, text);
        return;
    }
    uiServices().notice(text, vbExclamation, fkt_SystemGetText(kTextCaption), code);
}

void ResultStore::start(bool writer)
{
    stop();
    const AppSettings& s = appSettings();
    if (s.bytResultStore == 0)
        return;
    startWith(ResultStoreConfigOf(s), writer);
}

ResultStoreConfig ResultStoreConfigOf(const AppSettings& s)
{
    ResultStoreConfig config;
    config.dataFolder = MeasureProtocolBaseFolder();
    config.databasePath = ResultStoreFilePath(config.dataFolder);
    config.line = s.strResultStoreLine.trimmed();
    config.engine = s.bytResultStoreEngine == 1 ? StoreEngineKind::Postgres : StoreEngineKind::Sqlite;
    config.server.host = s.strResultStoreHost.trimmed();
    config.server.port = s.lngResultStorePort;
    config.server.database = s.strResultStoreDatabase.trimmed();
    config.server.user = s.strResultStoreUser.trimmed();
    config.server.sslMode = s.strResultStoreSslMode;
    config.keepMonths = std::max<int32_t>(0, s.lngResultStoreKeepMonths);
    return config;
}

void ResultStore::startWith(const ResultStoreConfig& config, bool writer, bool background)
{
    stop();
    // Ended with the application at the latest: its threads and connections never outlive Qt.
    static const bool ended = [] {
        qAddPostRoutine([] { ResultStore::instance().stop(0); });
        return true;
    }();
    Q_UNUSED(ended);
    config_ = config;
    engine_ = MakeResultStoreEngine(config.engine);
    on_ = true;
    if (!writer)
        return;
    const QString shown = ResultStoreShownName(config);
    ResultStoreEvents events;
    events.outage = [this, shown](StoreFault fault, const QString& detail) {
        const QString text = fault == StoreFault::NewerSchema ? TextWith(kTextNewer, shown, detail)
                                                              : TextWith(kTextOutage, shown, StoreFaultWords(fault, detail));
        OnMainThread([this, text] { notify(kMessageStoreOutage, text); });
    };
    events.recovered = [this, shown] {
        OnMainThread([this, shown] { notify(kMessageStoreRecovered, TextWith(kTextRecovered, shown)); });
    };
    events.madeAnew = [this, shown](StoreFault fault, const QString& copy) {
        const QString text = fault == StoreFault::Damaged   ? TextWith(kTextDamaged, shown, QDir::toNativeSeparators(copy))
                             : fault == StoreFault::Foreign ? TextWith(kTextForeign, shown, QDir::toNativeSeparators(copy))
                                                            : TextWith(kTextTakenAway, shown);
        OnMainThread([this, text] {
            notify(kMessageStoreMadeAnew, text);
            // A build under way wrote into the file put aside (or its side file was made for it): the
            // days are built again in the background into the new one, while the search walks the
            // days not read yet.
            if (build_) {
                build_->cancel();
                build_->wait();
                build_.reset();
            }
            startBackgroundBuild();
        });
    };
    // What a build killed before left beside the store.
    if (engine_->isFile())
        ResultStoreBuild::removeSideFiles(config);
    writer_ = std::make_unique<ResultStoreWriter>(config, std::move(events));
    writer_->start();
    // The old months dropped in the background. On a server each line notes what it keeps, so a line
    // that keeps every month looks too: no month goes that it keeps.
    if (config.keepMonths > 0 || !engine_->oneLine()) {
        retention_ = std::make_unique<ResultStoreRetention>(config);
        retention_->start();
    }
    setProtocolWrittenHook([](ProtocolFileWritten&& file) { ResultStore::instance().protocolWritten(std::move(file)); });
    if (background)
        startBackgroundBuild();
}

void ResultStore::stop(int flushMs)
{
    setProtocolWrittenHook({});
    keptSession_.reset();
    if (build_) {
        build_->cancel();
        build_->wait();
        build_.reset();
    }
    if (retention_) {
        retention_->stop();
        retention_.reset();
    }
    if (writer_) {
        writer_->stop(flushMs);
        writer_.reset();
    }
    if (factsThread_.joinable())
        factsThread_.join();
    on_ = false;
}

void ResultStore::protocolWritten(ProtocolFileWritten&& file)
{
    lastHandedOverMs_.store(SteadyMs());
    if (writer_)
        writer_->add(std::move(file));
}

std::unique_ptr<ResultStoreSession> ResultStore::openSearchSession()
{
    if (!on_ || !engine_)
        return nullptr;
    if (engine_->isFile() && !QFileInfo::exists(config_.databasePath))
        return nullptr;
    if (std::unique_ptr<ResultStoreSession> kept = std::move(keptSession_)) {
        // Still answering, with the months and schema as they stand now: taken again. A connection
        // that broke meanwhile (the server restarted, the network) is closed and made anew.
        bool answers = false;
        kept->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) { answers = db.refresh(); });
        if (answers)
            return kept;
    }
    ResultStoreConfig config = config_;
    config.busyTimeoutMs = kSearchBusyMs;
    auto session = std::make_unique<ResultStoreSession>(config, false);
    if (!session->usable())
        return nullptr;
    return session;
}

ResultStoreConfig ResultStore::searchConfig() const
{
    ResultStoreConfig config = config_;
    config.busyTimeoutMs = kSearchBusyMs;
    return config;
}

void ResultStore::searchSessionDone(std::unique_ptr<ResultStoreSession> session)
{
    if (!session || !on_ || !engine_ || engine_->isFile() || keptSession_ || !session->usable())
        return;
    keptSession_ = std::move(session);
}

bool ResultStore::holdsManyLines() const { return on_ && engine_ && !engine_->oneLine(); }

bool ResultStore::hasDataFolder() const
{
    return on_ && !config_.dataFolder.isEmpty() && QFileInfo(config_.dataFolder).isDir();
}

bool ResultStore::isDataFolder(const QString& folder) const
{
    if (!on_)
        return false;
    const Qt::CaseSensitivity cs = PlatformPathsIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return CleanFolder(folder).compare(CleanFolder(config_.dataFolder), cs) == 0;
}

ResultStoreBuild* ResultStore::build()
{
    if (!on_)
        return nullptr;
    if (!build_) {
        build_ = std::make_unique<ResultStoreBuild>(config_);
        // The side file takes the store's place while the writer lets go of it, which catches up
        // afterwards.
        if (writer_) {
            ResultStoreWriter* w = writer_.get();
            build_->setStoreCloser([w](const std::function<bool()>& work) { return w->whileClosed(work); });
        }
    }
    return build_.get();
}

bool ResultStore::startBackgroundBuild()
{
    ResultStoreBuild* b = build();
    if (!b)
        return false;
    b->startBackground([this] { return measuring(); });
    return true;
}

bool ResultStore::measuring() const
{
    const qint64 last = lastHandedOverMs_.load();
    return last != 0 && SteadyMs() - last < kMeasuringMs;
}

bool ResultStore::startBuild()
{
    ResultStoreBuild* b = build();
    if (!b)
        return false;
    b->start();
    return true;
}

bool ResultStore::readFacts(QObject* context, std::function<void(const ResultStoreFacts&)> done)
{
    if (!on_ || factsRunning_)
        return false;
    if (factsThread_.joinable())
        factsThread_.join();
    factsRunning_ = true;
    const QPointer<QObject> target(context);
    factsThread_ = std::thread([this, config = config_, target, done = std::move(done)] {
        ResultStoreFacts facts;
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
        if (engine->isFile() && !QFileInfo::exists(config.databasePath)) {
            // No store yet: nothing in it.
            facts.read = true;
        } else {
            ResultStoreDb db(*engine);
            facts.read = db.open(config, false) && db.storeFacts(&facts.bytes, &facts.oldestDay);
            facts.fault = facts.read ? StoreFault::None : db.fault();
            db.close();
        }
        OnMainThread([target, done, facts] {
            if (target)
                done(facts);
        });
        factsRunning_ = false;
    });
    return true;
}

}  // namespace tormelle
