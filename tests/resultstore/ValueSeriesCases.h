/*
 * Checks how one named value is read back across many stored cycles, both as separate rows and as
 * a series held in columns. Store writes hand-made cycles over one connection and closes it, and
 * the reads open another, so they see only what was committed. The expected numbers follow from
 * the cycles themselves: in the common series the cycle at minute m has the value 10 + m. The
 * methods are plain protected functions, so a test of a deriving suite has to call them.
 */
#pragma once
// The cases of the reader of a value over many cycles, run on each engine (a fixture of StoreTest for
// SQLite, of ServerStoreTest for the test server): cycles made by hand are stored by the connection's
// own statements, and the series read back must be those of the choices, in the order of their times.

#include "StoreFixture.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreSeries.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tormelle::test {

/// The instant of the first hand-made cycle; cycle i is taken a minute after cycle i - 1.
inline QDateTime SeriesStart() { return QDateTime(QDate(2026, 12, 3), QTime(8, 0, 0), QTimeZone::utc()); }

/// One hand-made cycle of the series.
struct SeriesCycle {
    int minute = 0;                 ///< after SeriesStart(); < 0: the cycle's time did not read
    double value = 0;               ///< its "clinch.rbd.value"
    QString station = QStringLiteral("111");
    int program = 2;
    // Three states: true is stored with the text IO, false with NIO, and no value with NV, a
    // judgement that is neither.
    std::optional<bool> good = true;
    ProtocolKind kind = ProtocolKind::Cycle;
};

// The base class depends on the template parameter, so its members are not found by plain name;
// that is why the code writes this->config.
template <typename Fixture>
class ValueSeriesCases : public Fixture {
protected:
    /// Stores the cycles as rows of the folder "2026/1203/Shaft" of the line the config names.
    void Store(const ResultStoreConfig& config, const std::vector<SeriesCycle>& cycles, int firstName)
    {
        // The engine is declared before the connection that refers to it, so it is destroyed after
        // it.
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
        ResultStoreDb db(*engine);
        // An ASSERT leaves only this function; the calling check goes on with whatever was stored.
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        // The day number has to agree with the folder's text and with the date of SeriesStart. The
        // day is prepared before the write begins, and the folder's id is fetched inside the write
        // because each row is inserted under it.
        ASSERT_TRUE(db.prepareDays({20261203}));
        ASSERT_TRUE(db.beginWrite());
        const qint64 folder = db.folderId(QStringLiteral("2026/1203/Shaft"), 20261203);
        ASSERT_NE(folder, 0);
        // Names count up from here: firstName 0 gives c0.qpo, c1.qpo and so on. A second call for
        // the same folder needs a start beyond the names already used.
        int name = firstName;
        for (const SeriesCycle& c : cycles) {
            auto d = std::make_shared<CycleAsData>();
            d->kind = c.kind;
            // A negative minute leaves the time null, which stands for a cycle whose time could
            // not be read.
            d->takenUtc = c.minute < 0 ? QDateTime() : SeriesStart().addSecs(60LL * c.minute);
            d->utcOffsetSeconds = 3600;
            d->stationSerial = c.station;
            d->stationCaption = QStringLiteral("Press ") + c.station;
            d->programNumber = c.program;
            d->programName = QStringLiteral("Program ") + QString::number(c.program);
            d->good = c.good;
            d->resultText = c.good ? (*c.good ? QStringLiteral("IO") : QStringLiteral("NIO")) : QStringLiteral("NV");
            // The reader is expected to give 9.5 and 30.0 back as the lower and upper limit, not
            // the inner pair 10.0 and 29.0.
            d->values.push_back({QStringLiteral("clinch.rbd.value"), c.value, QStringLiteral("mm"), 9.5, 30.0, 10.0,
                                 29.0, QString()});
            // A second value without limits, shifted by 100 so that it cannot be mistaken for the
            // first: the cycle with value 10 has the peak 110.
            d->values.push_back({QStringLiteral("curve.peak.y"), 100 + c.value, QStringLiteral("kN"), std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt, QString()});
            StoredProtocol p;
            p.name = QStringLiteral("c%1.qpo").arg(name++);
            p.kind = c.kind;
            p.day = 20261203;
            p.stamp = EntryStamp{1, 2, 3};
            p.data = std::move(d);
            ASSERT_TRUE(db.insertRow(folder, p)) << db.faultText().toStdString();
        }
        ASSERT_TRUE(db.commit());
        db.close();
    }

    // Uses EXPECT instead of ASSERT because GoogleTest's fatal assertions need a function
    // returning void. After a failure the caller gets whatever rows were read, possibly none.
    std::vector<ValueSeriesRow> Read(const ValueSeriesQuery& query, const ResultStoreConfig& config)
    {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
        ResultStoreDb db(*engine);
        std::vector<ValueSeriesRow> rows;
        EXPECT_TRUE(db.open(config, false)) << db.faultText().toStdString();
        EXPECT_TRUE(ReadValueSeries(db, query, &rows)) << db.faultText().toStdString();
        db.close();
        return rows;
    }
    std::vector<ValueSeriesRow> Read(const ValueSeriesQuery& query) { return Read(query, this->config); }

    // The two overloads let the checks compare rows and column-held series with the same list of
    // numbers.
    static std::vector<double> Values(const std::vector<ValueSeriesRow>& rows)
    {
        std::vector<double> v;
        for (const ValueSeriesRow& r : rows)
            v.push_back(r.value);
        return v;
    }
    static std::vector<double> Values(const ValueSeries& rows) { return rows.values(); }

    /// Ten cycles stored out of time order, a not-good one, one of another station, one of another
    /// program, one whose judgement is neither, a group protocol and a cycle whose time did not read.
    void StoreTheSeries()
    {
        std::vector<SeriesCycle> cycles;
        // The minutes are shuffled so that the order of storing differs from the order of time.
        // Minute 5 comes first and so becomes c0.qpo with the value 15.
        for (int minute : {5, 0, 9, 1, 2, 8, 3, 4, 6, 7})
            cycles.push_back({minute, 10.0 + minute});
        cycles[0].good = false;                                           // minute 5
        cycles[3].station = QStringLiteral("222");                        // minute 1
        cycles[4].program = 3;                                            // minute 2
        cycles[5].good = std::nullopt;                                    // minute 8
        // The values 99 and 98 lie outside 10 to 19, so either of these two cycles would stand out
        // if it slipped into a series.
        cycles.push_back({11, 99, QStringLiteral("111"), 2, true, ProtocolKind::Group});
        cycles.push_back({-1, 98});
        Store(this->config, cycles, 0);
    }

    void TheSeriesIsTheChosenCyclesValuesInTheOrderOfTheirTimes()
    {
        StoreTheSeries();
        ValueSeriesQuery all;
        all.valueName = QStringLiteral("clinch.rbd.value");
        const std::vector<ValueSeriesRow> rows = Read(all);
        // Ten of the twelve stored cycles are expected: the group protocol and the cycle without a
        // time stay out, while the not-good and the unjudged one stay in.
        EXPECT_EQ(Values(rows), (std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
        ASSERT_EQ(rows.size(), 10u);
        // Index and minute agree in this series, so row 5 is the cycle 300 seconds after the
        // start, the first one stored and the one marked not good.
        const ValueSeriesRow& five = rows[5];
        EXPECT_EQ(five.takenUtc, SeriesStart().addSecs(300));
        EXPECT_EQ(five.good, std::optional<bool>(false));
        EXPECT_EQ(rows[8].good, std::nullopt);
        EXPECT_EQ(rows[0].good, std::optional<bool>(true));
        EXPECT_EQ(five.file, QStringLiteral("2026/1203/Shaft/c0.qpo"));
        EXPECT_EQ(five.unit, QStringLiteral("mm"));
        EXPECT_EQ(five.lowerLimit, std::optional<double>(9.5));
        EXPECT_EQ(five.upperLimit, std::optional<double>(30.0));
        EXPECT_EQ(five.stationSerial, QStringLiteral("111"));
        EXPECT_EQ(five.stationCaption, QStringLiteral("Press 111"));
        EXPECT_EQ(five.line, QStringLiteral("L1"));
        EXPECT_GT(five.cycleId, 0);

        // A value without limits has none.
        ValueSeriesQuery peak = all;
        peak.valueName = QStringLiteral("curve.peak.y");
        const std::vector<ValueSeriesRow> peaks = Read(peak);
        ASSERT_EQ(peaks.size(), 10u);
        EXPECT_EQ(peaks[0].value, 110);
        EXPECT_FALSE(peaks[0].lowerLimit);
        EXPECT_FALSE(peaks[0].upperLimit);

        // Each choice narrows the series; a text that would end a statement is only a value.
        struct Case {
            const char* what;
            ValueSeriesQuery query;
            std::vector<double> values;
        };
        std::vector<Case> cases;
        // Each case starts from a fresh copy of the unrestricted query, so the choices do not add
        // up from case to case. The change is a generic parameter because every lambda has a type
        // of its own.
        auto with = [&](const char* what, auto change, std::vector<double> values) {
            ValueSeriesQuery q = all;
            change(q);
            cases.push_back({what, q, std::move(values)});
        };
        // Only minute 1 was moved to station 222, which leaves the value 11.
        with("a station", [](ValueSeriesQuery& q) { q.stations = {QStringLiteral("222")}; }, {11});
        with("two stations", [](ValueSeriesQuery& q) { q.stations = {QStringLiteral("222"), QStringLiteral("111")}; },
             {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
        with("a program", [](ValueSeriesQuery& q) { q.programNumber = 3; }, {12});
        // The start counts and the end does not: 120 seconds is minute 2 with value 12, and 300
        // seconds is minute 5, whose 15 is left out.
        with("a time range, its end left out",
             [](ValueSeriesQuery& q) {
                 q.fromUtc = SeriesStart().addSecs(120);
                 q.toUtc = SeriesStart().addSecs(300);
             },
             {12, 13, 14});
        // The newest three are chosen but still come back in ascending time. The group protocol at
        // minute 11 does not use up one of the three places.
        with("the last three", [](ValueSeriesQuery& q) { q.lastCycles = 3; }, {17, 18, 19});
        with("the last three of a program", [](ValueSeriesQuery& q) {
            q.lastCycles = 3;
            q.programNumber = 2;
            q.stations = {QStringLiteral("111")};
        }, {17, 18, 19});
        // The count runs back from the end of the range: before minute 5 the last three are
        // minutes 2, 3 and 4.
        with("the last three before a time",
             [](ValueSeriesQuery& q) {
                 q.lastCycles = 3;
                 q.toUtc = SeriesStart().addSecs(300);
             },
             {12, 13, 14});
        with("a line", [](ValueSeriesQuery& q) { q.lines = {QStringLiteral("L1")}; },
             {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
        with("another line", [](ValueSeriesQuery& q) { q.lines = {QStringLiteral("L9")}; }, {});
        with("a value no cycle has", [](ValueSeriesQuery& q) { q.valueName = QStringLiteral("x'); DROP TABLE cycles; --"); }, {});
        // Joined into the statement as text, the OR would hold for every row and give all ten; an
        // empty series shows that it is compared as a plain station serial.
        with("a station that would end the statement",
             [](ValueSeriesQuery& q) { q.stations = {QStringLiteral("111' OR '1'='1")}; }, {});
        for (const Case& c : cases)
            EXPECT_EQ(Values(Read(c.query)), c.values) << c.what;
        EXPECT_EQ(Read(all).size(), 10u);  // nothing dropped
    }

    void TheRowsSinceAReadAreTheCyclesStoredAfterIt()
    {
        StoreTheSeries();
        ValueSeriesQuery all;
        all.valueName = QStringLiteral("clinch.rbd.value");
        const std::vector<ValueSeriesRow> first = Read(all);
        ASSERT_FALSE(first.empty());
        qint64 last = 0;
        // The rows are ordered by time and not by id, so the highest id has to be searched for:
        // the last row, minute 9, was stored third.
        for (const ValueSeriesRow& r : first)
            last = std::max(last, r.cycleId);
        // Names start at 100 to keep clear of c0 to c11. Minute 19 is stored last but has to be
        // read first.
        Store(this->config, {{20, 30}, {21, 31}, {19, 29, QStringLiteral("222")}}, 100);
        ValueSeriesQuery since = all;
        since.afterCycleId = last;
        // The group protocol and the cycle without a time were stored after the ten and may have
        // higher ids than last; the expected list shows that they stay out here too.
        EXPECT_EQ(Values(Read(since)), (std::vector<double>{29, 30, 31}));
        since.stations = {QStringLiteral("111")};
        EXPECT_EQ(Values(Read(since)), (std::vector<double>{30, 31}));
    }

    void TheChoicesAreThoseOfTheCyclesInTheRange()
    {
        StoreTheSeries();
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(this->config.engine);
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(this->config, false));
        SeriesChoices choices;
        // An empty list of lines and null times mean no restriction.
        ASSERT_TRUE(ReadSeriesChoices(db, {}, QDateTime(), QDateTime(), &choices)) << db.faultText().toStdString();
        EXPECT_EQ(choices.lines, QStringList{QStringLiteral("L1")});
        ASSERT_EQ(choices.stations.size(), 2u);
        EXPECT_EQ(choices.stations[0].serial, QStringLiteral("111"));
        EXPECT_EQ(choices.stations[0].caption, QStringLiteral("Press 111"));
        EXPECT_EQ(choices.stations[1].serial, QStringLiteral("222"));
        ASSERT_EQ(choices.programs.size(), 2u);
        EXPECT_EQ(choices.programs[0].number, 2);
        EXPECT_EQ(choices.programs[0].name, QStringLiteral("Program 2"));
        EXPECT_EQ(choices.programs[1].number, 3);
        EXPECT_EQ(choices.valueNames, (QStringList{QStringLiteral("clinch.rbd.value"), QStringLiteral("curve.peak.y")}));
        // Only the cycles of the range count.
        ASSERT_TRUE(ReadSeriesChoices(db, {}, SeriesStart().addSecs(60), SeriesStart().addSecs(180), &choices));
        // Minute 1 brings station 222 with program 2, and minute 2 brings station 111 with program
        // 3, so this short range already holds two of each.
        EXPECT_EQ(choices.stations.size(), 2u);
        EXPECT_EQ(choices.programs.size(), 2u);
        ASSERT_TRUE(ReadSeriesChoices(db, {}, SeriesStart().addSecs(240), SeriesStart().addSecs(480), &choices));
        // Minutes 4 to 7 all belong to station 111 and program 2. The same object is filled again,
        // so a count of one also shows that the earlier choices were replaced and not added to.
        EXPECT_EQ(choices.stations.size(), 1u);
        EXPECT_EQ(choices.programs.size(), 1u);
        ASSERT_TRUE(ReadSeriesChoices(db, {QStringLiteral("L9")}, QDateTime(), QDateTime(), &choices));
        EXPECT_TRUE(choices.stations.empty());
        EXPECT_TRUE(choices.valueNames.empty());
        db.close();
    }

    /// The series held column by column is the rows read one by one, and a cycle takes some tens of
    /// bytes of it, not the hundreds of a row of its own: a chart of a million cycles fits in memory.
    void TheSeriesHeldColumnByColumnIsItsRowsInFewBytesEach()
    {
        std::vector<SeriesCycle> cycles;
        // Values, stations and judgements repeat with periods 7, 3 and 5, which mixes their
        // combinations. Cycle 5, for example, has the value 15, station 111 and is not good.
        for (int i = 0; i < 2000; ++i)
            cycles.push_back({i, 10.0 + i % 7, i % 3 == 0 ? QStringLiteral("222") : QStringLiteral("111"), 2,
                              i % 5 == 0 ? std::optional<bool>(false) : std::optional<bool>(true)});
        cycles[7].good = std::nullopt;
        Store(this->config, cycles, 0);
        ValueSeriesQuery all;
        all.valueName = QStringLiteral("clinch.rbd.value");
        const std::vector<ValueSeriesRow> rows = Read(all);
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(this->config.engine);
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(this->config, false));
        ValueSeries series;
        ASSERT_TRUE(ReadValueSeries(db, all, &series)) << db.faultText().toStdString();
        db.close();
        // The sizes are compared first because the loop below uses one index for both.
        ASSERT_EQ(series.size(), rows.size());
        ASSERT_EQ(series.size(), 2000u);
        // Compares every field separately, so a text or limit lost in the columns shows up, not
        // just a wrong value.
        const auto same = [](const ValueSeriesRow& a, const ValueSeriesRow& b) {
            return a.cycleId == b.cycleId && a.takenUtc == b.takenUtc && a.value == b.value && a.good == b.good
                   && a.line == b.line && a.file == b.file && a.stationSerial == b.stationSerial
                   && a.stationCaption == b.stationCaption && a.unit == b.unit && a.lowerLimit == b.lowerLimit
                   && a.upperLimit == b.upperLimit;
        };
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(same(series.row(i), rows[i])) << i;
        // Minute 1999 falls on the following day at 17:19 UTC, though Store files the cycle under
        // 20261203: the series takes its time from the cycle, not from the folder.
        EXPECT_EQ(series.takenUtc(1999), SeriesStart().addSecs(60 * 1999));
        EXPECT_EQ(series.good(7), std::nullopt);
        EXPECT_EQ(series.good(5), std::optional<bool>(false));
        // The division is in whole numbers, so this holds while the 2000 cycles together take less
        // than 128,000 bytes.
        EXPECT_LT(series.bytes() / series.size(), 64u);

        // Rows appended one by one come back as they were; a file stored again replaces its row; the
        // rows stand in the order of their times; the last ones are kept.
        ValueSeries made;
        for (size_t i = 0; i < 5; ++i)
            made.append(rows[i]);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_TRUE(same(made.row(i), rows[i])) << i;
        // The same file as row 2 with a new id and value, and a time one minute before row 0, so
        // it has to move to the front after sorting.
        ValueSeriesRow again = rows[2];
        again.cycleId = 99999;
        again.value = -1;
        again.takenUtc = rows[0].takenUtc.addSecs(-60);
        ValueSeries fresh;
        fresh.append(again);
        // The same file name as row 3 but on another line, which makes it a different file.
        ValueSeriesRow otherLine = rows[3];
        otherLine.line = QStringLiteral("L9");
        fresh.append(otherLine);
        made.dropFilesOf(fresh);
        // Row 2 is gone because line and file both match; row 3 stays because only its file name
        // does.
        EXPECT_EQ(Values(made), (std::vector<double>{rows[0].value, rows[1].value, rows[3].value, rows[4].value}));
        made.append(fresh);
        made.sortByTime();
        // The value of row 3 stands twice, once for each line, at the same time.
        EXPECT_EQ(Values(made), (std::vector<double>{-1, rows[0].value, rows[1].value, rows[3].value, rows[3].value,
                                                     rows[4].value}));
        // The highest id now belongs to the first row, so it cannot be taken from the end of the
        // series.
        EXPECT_EQ(made.highestCycleId(), 99999);
        EXPECT_EQ(made.row(0).file, rows[2].file);
        made.keepLast(2);
        EXPECT_EQ(Values(made), (std::vector<double>{rows[3].value, rows[4].value}));
        EXPECT_TRUE(same(made.back(), rows[4]));
    }

    /// The reader's work runs on a thread other than the caller's, which goes on meanwhile; its answer
    /// comes back on the caller's thread.
    void TheReaderReadsOnAThreadOfItsOwnAndAnswersOnTheCallers()
    {
        StoreTheSeries();
        QObject context;
        ResultStoreSeriesReader reader(this->config);
        ValueSeriesQuery all;
        all.valueName = QStringLiteral("clinch.rbd.value");
        QThread* workThread = nullptr;
        QThread* answerThread = nullptr;
        std::vector<ValueSeriesRow> rows;
        bool answered = false;
        // The outer function runs on the reader's thread with its connection and returns a second
        // function, the answer, which runs on the caller's thread.
        reader.post(&context, [&](ResultStoreDb* db, const QString& fault) -> std::function<void()> {
            workThread = QThread::currentThread();
            // The rows are held by a shared pointer because they must outlive the work function,
            // whose locals are gone when the answer runs.
            auto got = std::make_shared<std::vector<ValueSeriesRow>>();
            const bool ok = db && ReadValueSeries(*db, all, got.get());
            // What belongs to the work function is copied; the rest refers to this method's
            // locals. rows and answered are written only in the answer, on the thread that reads
            // them, so they need no lock.
            return [&, got, ok, fault] {
                EXPECT_TRUE(ok) << fault.toStdString();
                answerThread = QThread::currentThread();
                rows = *got;
                answered = true;
            };
        });
        // No events have been run since post, so the answer cannot have arrived even if the
        // reading is already finished.
        EXPECT_FALSE(answered);  // the answer waits for the caller's events
        QElapsedTimer t;
        t.start();
        while (!answered && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(answered);
        EXPECT_EQ(reader.pending(), 0);
        EXPECT_NE(workThread, QThread::currentThread());
        EXPECT_EQ(answerThread, QThread::currentThread());
        EXPECT_EQ(rows.size(), 10u);
    }
};

}  // namespace tormelle::test
