#pragma once
// One value of many cycles read from the store's cycles as data, for charting it over time: the
// value of each cycle of the chosen lines, stations and program in a time range or the last cycles,
// with the cycle's time, its judgement, its protocol file and the program's limits for the value; and
// what there is to choose from (stations, programs, value names). Read on a thread of the reader's
// own (ResultStoreSeriesReader), so that neither the window nor measurement mode waits on the store.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tormelle {

class ResultStoreDb;
struct ResultStoreConfig;

/// Which values to read.
struct ValueSeriesQuery {
    QStringList lines;                 ///< empty: every line the store holds
    QStringList stations;              ///< station serials; empty: every station
    std::optional<int> programNumber;  ///< none: every program
    QString valueName;                 ///< the value's stable name ("clinch.rbd.value" …)
    QDateTime fromUtc;                 ///< the first instant (invalid: no lower bound)
    QDateTime toUtc;                   ///< the instant after the last (invalid: no upper bound)
    int lastCycles = 0;                ///< > 0: only the last so many of the cycles that match
    qint64 afterCycleId = 0;           ///< > 0: only the cycles stored after that one (the rows since a read)
};

/// One cycle's value.
struct ValueSeriesRow {
    qint64 cycleId = 0;
    QDateTime takenUtc;                ///< invalid when the protocol's time did not read
    double value = 0;
    std::optional<bool> good;          ///< the cycle's judgement (none: neither)
    QString line;
    QString file;                      ///< the protocol file below the data folder ("/" separators)
    QString stationSerial;
    QString stationCaption;
    QString unit;
    std::optional<double> lowerLimit;  ///< the program's limits for the value, where it has them
    std::optional<double> upperLimit;
};

/// What there is to choose from among the cycles of lines in a time range.
struct SeriesChoices {
    struct Station {
        QString serial;
        QString caption;
    };
    struct Program {
        int number = 0;
        QString name;
    };
    QStringList lines;              ///< every line the store holds
    std::vector<Station> stations;  ///< by serial
    std::vector<Program> programs;  ///< by number
    QStringList valueNames;         ///< by name
};

/// The rows of a query in the order of the cycles' times (then of their ids). False on a failure
/// (the connection's fault tells it).
bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, std::vector<ValueSeriesRow>* out);
/// The stations, programs and value names of the cycles of those lines (empty: every line) in the time
/// range (invalid bounds: open), and every line of the store.
bool ReadSeriesChoices(ResultStoreDb& db, const QStringList& lines, const QDateTime& fromUtc, const QDateTime& toUtc,
                       SeriesChoices* out);

/// A connection of its own on a thread of its own: each piece of work runs there in the order given,
/// and what it hands back runs on the thread of its context object, which outlives the reader (the
/// window that owns it). Never makes the caller wait, whatever the store does; the destructor drops
/// the pieces not begun and waits for the one that runs (a server's statement is given up after its
/// limit). Cycles whose time did not read are left out: they have no place on a time axis.
class ResultStoreSeriesReader {
public:
    explicit ResultStoreSeriesReader(const ResultStoreConfig& config);
    ~ResultStoreSeriesReader();
    ResultStoreSeriesReader(const ResultStoreSeriesReader&) = delete;
    ResultStoreSeriesReader& operator=(const ResultStoreSeriesReader&) = delete;

    /// Work with the open connection (null when the store cannot be opened; `fault` has its words);
    /// returns what runs afterwards on the context's thread.
    using Work = std::function<std::function<void()>(ResultStoreDb* db, const QString& fault)>;
    void post(QObject* context, Work work);
    /// Pieces given and not yet handed back.
    int pending() const;

    struct State;

private:
    std::shared_ptr<State> s_;
};

}  // namespace tormelle
