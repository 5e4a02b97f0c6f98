#pragma once
// One value of many cycles read from the store's cycles as data, for charting it over time: the
// value of each cycle of the chosen lines, stations and program in a time range or the last cycles,
// with the cycle's time, its judgement, its protocol file and the program's limits for the value; and
// what there is to choose from (stations, programs, value names). Read on a thread of the reader's
// own (ResultStoreSeriesReader), so that neither the window nor measurement mode waits on the store.

#include <QByteArray>
#include <QByteArrayView>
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

/// The rows of a read held column by column, for series of a million cycles: a number a cycle for
/// the id, the time, the value, the judgement, and indexes into the few folders (line and path) and
/// sources (station, unit and limits) they share; the files' names one after the other in one block.
/// About 40 bytes and the name's a cycle, where rows of their own would take several hundred.
class ValueSeries {
public:
    struct Folder {
        QString line;
        QString path;
    };
    struct Source {
        QString stationSerial;
        QString stationCaption;
        QString unit;
        std::optional<double> lowerLimit;
        std::optional<double> upperLimit;
    };

    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    qint64 cycleId(size_t i) const { return m_ids[i]; }
    /// The cycle's time [ms since 1970-01-01 UTC].
    qint64 takenMs(size_t i) const { return m_ms[i]; }
    QDateTime takenUtc(size_t i) const;
    double value(size_t i) const { return m_values[i]; }
    std::optional<bool> good(size_t i) const
    {
        return m_good[i] < 0 ? std::nullopt : std::optional<bool>(m_good[i] != 0);
    }
    const QString& line(size_t i) const { return m_folders[m_folder[i]].line; }
    const Source& source(size_t i) const { return m_sources[m_source[i]]; }
    /// The protocol file below the data folder ("/" separators).
    QString file(size_t i) const;
    /// One row whole.
    ValueSeriesRow row(size_t i) const;
    ValueSeriesRow back() const { return row(size() - 1); }
    /// The values, and the judgements (1 good, 0 not good, -1 neither), in the rows' order.
    const std::vector<double>& values() const { return m_values; }
    const std::vector<int8_t>& goods() const { return m_good; }
    qint64 highestCycleId() const;

    void clear();
    void reserve(size_t rows);
    /// A row at the end (its folder and source found among those held, or added).
    void append(qint64 cycleId, qint64 takenMs, double value, int8_t good, const Folder& folder, const Source& source,
                QByteArrayView name);
    void append(const ValueSeriesRow& row);
    /// Another series' rows at the end.
    void append(const ValueSeries& other);
    /// Leaves out the rows of the files that `other` holds (a file stored again has a row made anew).
    void dropFilesOf(const ValueSeries& other);
    /// The rows in the order of their times (rows of one time in the order they stand in); nothing
    /// done when they are in order.
    void sortByTime();
    /// Keeps only the last `rows` rows.
    void keepLast(size_t rows);
    void reverse();
    /// The bytes the series holds.
    size_t bytes() const;

private:
    friend bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, ValueSeries* out);
    /// The rows at `order` (indexes of rows), in that order.
    void keepRows(const std::vector<uint32_t>& order);
    uint32_t folderIndex(const Folder& folder);
    uint32_t sourceIndex(const Source& source);
    QByteArrayView nameView(size_t i) const;

    std::vector<qint64> m_ids;
    std::vector<qint64> m_ms;
    std::vector<double> m_values;
    std::vector<int8_t> m_good;
    std::vector<uint32_t> m_folder;
    std::vector<uint32_t> m_source;
    std::vector<uint32_t> m_nameAt;  ///< where each row's name begins in m_names
    QByteArray m_names;              ///< the names in UTF-8, each ended by a zero byte
    std::vector<Folder> m_folders;
    std::vector<Source> m_sources;
    uint32_t m_lastFolder = 0;
    uint32_t m_lastSource = 0;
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
bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, ValueSeries* out);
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
