// The protocol search engine over fixture trees: which folders are walked and in which order, the
// result choice and the match patterns on every key, the columns of the three lists, values cut to
// their lengths, one open per candidate file, progress and cancel, and failures.

#include "ProtocolFixtures.h"
#include "common/ScopedTimeZone.h"
#include "common/TestSupport.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/modProtocolSearch.h"
#include "resultstore/modResultStore.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// Records what the engine asks of its window.
class RecordingSink : public ProtocolSearchSink {
public:
    // Every call appends, so the captions and maximums of several runs pile up within one test. A
    // test that checks a second run clears the list first or looks only at its last entry.
    void progressStart(const QString& caption, int32_t maximum) override
    {
        captions << caption;
        maximums << maximum;
    }
    // Records the step first and then answers whether to go on. A cancel condition that has just
    // become true therefore still leaves this step in the lists, and the false result tells the
    // caller to stop.
    bool progressStep(const QString& text, int32_t value) override
    {
        texts << text;
        values << value;
        return !cancelled();
    }
    void progressEnd() override { ++ends; }
    // The emptiness check has to come first: calling an empty std::function throws
    // std::bad_function_call. With no condition set, the sink reports that nothing is cancelled.
    bool cancelled() override { return cancelWhen && cancelWhen(); }
    void sizeColumns() override { ++sizings; }
    void setManualOpenEnabled(bool enabled) override { openEnabled << enabled; }
    // Notes the path and then hands over to the base class, so the header is really read and the
    // results stay genuine. The list of paths is what lets a test show that no file is read twice.
    IniSections readHeader(const QString& path, const QList<QByteArray>& sections,
                           const QList<QByteArray>& keys) override
    {
        readPaths << path;
        return ProtocolSearchSink::readHeader(path, sections, keys);
    }

    QStringList captions;
    QList<int32_t> maximums;
    QStringList texts;
    QList<int32_t> values;
    int ends = 0;
    int sizings = 0;
    QList<bool> openEnabled;
    QStringList readPaths;
    // Optional condition polled by cancelled() and progressStep(). Setting it also switches off
    // the comparison with the results store in ExpectStoreAgrees().
    std::function<bool()> cancelWhen;
};

using Keys = QList<QPair<QByteArray, QByteArray>>;

// Key and value pairs of a complete protocol head. Only the four values that tests vary are
// parameters; the rest is fixed, so expectations elsewhere depend on these literals, for example
// "Press 1" for the station and "Rivet" for the program. The time is the same for every file,
// whichever day folder it is put in.
Keys Basic(const QByteArray& result, const QByteArray& component, const QByteArray& batch, const QByteArray& index)
{
    return {{"Time", "15.03.2024 10:00:00"}, {"Component", component}, {"Batch", batch}, {"Index", index},
            {"Device", "12345678"},          {"Caption", "Press 1"},   {"ProgramNo", "2"}, {"ProgramName", "Rivet"},
            {"GroupCaption", "Left"},        {"Result", result},       {"Remark", "note"}};
}

// Fixture with a temporary tree, one list per kind of search and a recording sink. Search() and
// GroupSearch() run the engine twice, first as a walk over the folders into the fixture's own list
// and sink, then against a results store built from the same tree into separate ones. What a test
// reads from the sink therefore comes from the walk alone.
class ProtocolSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set here; the folder comes into being when a test writes its first file
        // or folder below it.
        root = dir.path() + QStringLiteral("/data");
        // The text offset, decimal separator and device kind are program-wide settings. They are
        // set again before each test, so one that changes them, as the group search test does with
        // the separator, does not affect the next test of this fixture.
        intTextOffset() = kTextOffsetEnglish;
        appPaths().strDecimalSep = QStringLiteral(".");
        // Has to be set before the headers are made below: the heading of column 9 in the single
        // list is built from it.
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        // The reporter is global and its lambda holds this fixture's address. TearDown() must take
        // it out again, or a later error would write into a destroyed object.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
        single.setHeaders(ProtocolSearchSingleHeaders());
        group.setHeaders(ProtocolSearchGroupHeaders());
        manual.setHeaders(ProtocolSearchManualHeaders());
    }
    void TearDown() override { setErrorReporter({}); }

    // Writes one cycle protocol below the root. The relative path decides year, day and leaf
    // folder, and nothing here makes them agree with the time in the head.
    void File(const QString& relative, const Keys& basic) { WriteTreeFile(root, relative, CycleProtocolText(basic)); }

    /// A single search over the whole range with these criteria; the results store built over the
    /// same tree must answer it with the same rows.
    int32_t Search(int16_t resultChoice = kResultBoth, const QString& component = QStringLiteral("*"),
                   const QString& charge = QStringLiteral("*"), const QString& serial = QStringLiteral("*"),
                   const QString& programName = QStringLiteral("*"), const QString& programNo = QStringLiteral("*"),
                   const QString& station = QStringLiteral("*"), uint8_t stationKind = kStationByName)
    {
        // The search is wrapped with its list and sink as parameters so that ExpectStoreAgrees()
        // can repeat it with identical criteria. It passes a copy of the root because the engine
        // appends a separator to the string it is given; the member stays without one.
        const auto search = [&](ProtocolRowModel& rows, ProtocolSearchSink& into) {
            QString r = root;
            return fkt_FileProtocolSearch(r, QStringLiteral("1990"), QStringLiteral("01"), QStringLiteral("01"),
                                          QStringLiteral("2099"), QStringLiteral("01"), QStringLiteral("01"), component,
                                          charge, serial, resultChoice, programName, programNo, station, stationKind,
                                          rows, into);
        };
        // Errors of earlier searches may still be in the list. Remembering its size lets
        // mid(before) pass on only the messages of this walk.
        const qsizetype before = reports.size();
        const int32_t hits = search(single, sink);
        ExpectStoreAgrees(search, single, hits, reports.mid(before));
        return hits;
    }
    /// The same for a group search over a range of days.
    int32_t GroupSearch(const char* yearFrom, const char* monthFrom, const char* dayFrom, const char* yearTo,
                        const char* monthTo, const char* dayTo, const QString& component, const QString& charge,
                        const QString& serial, int16_t resultChoice)
    {
        // Same arrangement as in Search(): a fresh copy of the root on each call, since the engine
        // changes it, and list and sink left open for the second run.
        const auto search = [&](ProtocolRowModel& rows, ProtocolSearchSink& into) {
            QString r = root;
            return fkt_FileGroupProtocolSearch(r, yearFrom, monthFrom, dayFrom, yearTo, monthTo, dayTo, component, charge,
                                               serial, resultChoice, rows, into);
        };
        const qsizetype before = reports.size();
        const int32_t hits = search(group, sink);
        ExpectStoreAgrees(search, group, hits, reports.mid(before));
        return hits;
    }
    /// The results store built over the tree answers the search with the rows the walk gave, in the
    /// same order, and with the same failures (a cancelled walk lists less and is not compared).
    template <typename F>
    void ExpectStoreAgrees(F&& search, const ProtocolRowModel& walked, int32_t walkedHits, const QStringList& walkedReports)
    {
        // Besides a cancelled walk, a root that is not a folder is skipped too, as there is no
        // tree to build a store from.
        if (sink.cancelWhen || !QFileInfo(root).isDir())
            return;
        ResultStoreConfig c;
        c.dataFolder = root;
        c.databasePath = ResultStoreFilePath(root);
        c.line = QStringLiteral("test");
        ResultStore& store = ResultStore::instance();
        store.startWith(c, false);
        // The ASSERT macros leave only this helper, not the test that called it. That is why the
        // helper returns void, and why the caller still gets the walk's hit count after a failure
        // here.
        ASSERT_TRUE(store.startBuild());
        // The build runs apart from this thread, so the search has to wait for its end; a
        // half-built store would list fewer rows than the walk.
        store.build()->wait();
        ASSERT_TRUE(store.build()->progress().done);
        ProtocolRowModel rows;
        rows.setHeaders(walked.headers());
        ProtocolSearchSink into;
        QStringList storeReports;
        // Errors of the store's search are caught in a list of their own, so they can be compared
        // with the walk's and do not add to the reports that the test counts. The fixture's
        // reporter is put back right after the search.
        setErrorReporter([&storeReports](const QString& message, int32_t, int16_t) { storeReports << message; });
        const int32_t hits = search(rows, into);
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
        // The store is a shared instance, so it is stopped before the next search, which has to
        // walk the folders again. Stopping also comes before the database files are removed.
        store.stop();
        // The suffixes name the write-ahead log and shared-memory files that SQLite keeps beside a
        // database. Removing all three makes the next build start from the tree as it is then.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(c.databasePath + suffix);
        EXPECT_EQ(hits, walkedHits) << "the results store's answer";
        // Guards the comparison itself: if the second run had merely walked the folders again, its
        // rows would agree without proving anything. With no hits there may be no folder to answer
        // for, so that case is let through.
        EXPECT_TRUE(into.storeFolders > 0 || walkedHits == 0) << "the results store answered for no folder";
        EXPECT_EQ(storeReports, walkedReports);
        // This has to be an ASSERT, because the loop below uses the same row index on both lists.
        ASSERT_EQ(rows.count(), walked.count());
        for (int i = 0; i < rows.count(); ++i)
            EXPECT_EQ(rows.rowTexts(i), walked.rowTexts(i)) << "row " << i << " of the results store's answer";
    }
    // Reads one column from top to bottom, so a single comparison checks which rows were found and
    // their order. Tests mostly use the index column 4, where each file carries its own number.
    QStringList Column(const ProtocolRowModel& list, int column) const
    {
        QStringList t;
        for (int r = 0; r < list.count(); ++r)
            t << list.text(r, column);
        return t;
    }

    QTemporaryDir dir;
    QString root;
    ProtocolRowModel single;
    ProtocolRowModel group;
    ProtocolRowModel manual;
    RecordingSink sink;
    QStringList reports;
};

}  // namespace

// Twelve numbered protocols are written and five are found. The order 5, 3, 1, 2, 4 follows the
// years, then the days, then the leaf folders compared as A, B, B2. A plain comparison by
// character code would put "B2" before both "a" and "b".
TEST_F(ProtocolSearch, WalksYearAndDayFoldersInRangeInTheOrderOfTheirUpperCaseNames)
{
    File(QStringLiteral("2024/0315/b/2.qpo"), Basic("IO", "b", "1", "1"));
    // The ending is in capitals here and the file is still found, so the match on the ending
    // ignores case.
    File(QStringLiteral("2024/0315/B2/1.QPO"), Basic("IO", "B2", "1", "2"));
    File(QStringLiteral("2024/0315/a/3.qpo"), Basic("IO", "a", "1", "3"));
    File(QStringLiteral("2024/0316/a/4.qpo"), Basic("IO", "a", "1", "4"));
    File(QStringLiteral("2023/1231/a/5.qpo"), Basic("IO", "a", "1", "5"));
    File(QStringLiteral("2024/03150/a/6.qpo"), Basic("IO", "a", "1", "6"));  // five digits: no day folder
    File(QStringLiteral("2024/0230/a/7.qpo"), Basic("IO", "a", "1", "7"));   // no such date
    File(QStringLiteral("202/0315/a/8.qpo"), Basic("IO", "a", "1", "8"));    // three digits: no year folder
    File(QStringLiteral("x2024/0315/a/9.qpo"), Basic("IO", "a", "1", "9"));
    File(QStringLiteral("2024/0315/.hidden/10.qpo"), Basic("IO", "a", "1", "10"));
    // An ending that merely begins with the right letters does not count.
    File(QStringLiteral("2024/0315/a/11.qpox"), Basic("IO", "a", "1", "11"));
    File(QStringLiteral("2024/0315/12.qpo"), Basic("IO", "a", "1", "12"));  // not in a leaf folder
    WriteTreeFile(root, QStringLiteral("2024/0315/a/other.txt"), "x");

    EXPECT_EQ(Search(), 5);
    EXPECT_EQ(Column(single, 4), QStringList({"5", "3", "1", "2", "4"}));
    // The folder column holds the path below the root in the spelling found on disk; upper case is
    // used for ordering only.
    EXPECT_EQ(Column(single, 12), QStringList({"2023/1231/a", "2024/0315/a", "2024/0315/b", "2024/0315/B2",
                                               "2024/0316/a"}));
    EXPECT_EQ(single.text(0, 13), root + QLatin1Char('/'));

    // One day: only that day's folder, whatever the files' own times say.
    QString r = root;
    EXPECT_EQ(fkt_FileProtocolSearch(r, "2024", "03", "16", "2024", "03", "16", "*", "*", "*", kResultBoth, "*", "*",
                                     "*", 0, single, sink),
              1);
    EXPECT_EQ(single.text(0, 4), QStringLiteral("4"));
    EXPECT_EQ(r, root + QLatin1Char('/'));  // the caller's root gets the separator
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

// The eight results are numbered 1 to 8 in array order, so the index column tells which survived.
// Choosing OK drops 3 and 4 (NIO, NIT), choosing NOK drops 1 and 2 (IO, IOW). Whatever begins with
// neither word, such as NV, an empty result or AUS, is listed under both choices.
TEST_F(ProtocolSearch, ResultChoiceKeepsWhatDoesNotBeginWithTheOtherWord)
{
    const QByteArray results[] = {"IO", "IOW", "NIO", "NIT", "NV", "", "io", "AUS"};
    int n = 0;
    for (const QByteArray& r : results) {
        ++n;
        File(QStringLiteral("2024/0315/c/%1.qpo").arg(n), Basic(r, "c", "1", QByteArray::number(n)));
    }
    EXPECT_EQ(Search(kResultOnlyOk), 6);
    EXPECT_EQ(Column(single, 4), QStringList({"1", "2", "5", "6", "7", "8"}));
    // The list shows translated words: IO becomes OK, IOW becomes OKW, NV becomes "n. a." and AUS
    // becomes Off. Lower-case "io" is shown as stored, because this comparison respects case,
    // unlike the criteria patterns.
    EXPECT_EQ(Column(single, 0), QStringList({"OK", "OKW", "n. a.", "", "io", "Off"}));
    EXPECT_EQ(Search(kResultOnlyNok), 6);
    // NIO and NIT are both shown as NOK. The list holds exactly the six rows of this search, so a
    // search empties the list it is given before filling it.
    EXPECT_EQ(Column(single, 0), QStringList({"NOK", "NOK", "n. a.", "", "io", "Off"}));
    EXPECT_EQ(Search(kResultBoth), 8);
    // A choice outside the named ones filters nothing.
    EXPECT_EQ(Search(7), 8);
}

// Two files are enough: one has every key, the other only a result. A pattern that finds the
// missing key hits the second file, a pattern for a value hits the first, and "*" hits both
// because it also matches an empty value.
TEST_F(ProtocolSearch, EveryCriterionMatchesItsKeyAsAPattern)
{
    File(QStringLiteral("2024/0315/c/1.qpo"),
         {{"Component", "Door"}, {"Batch", "K07"}, {"Index", "A-0005"}, {"ProgramName", "Rivet"}, {"ProgramNo", "12"},
          {"Caption", "Press 1"}, {"Device", "12345678"}, {"GroupCaption", "Left"}, {"Result", "IO"}});
    File(QStringLiteral("2024/0315/c/2.qpo"), {{"Result", "IO"}});  // every key missing

    struct Case {
        const char* what;
        // The loop hands these on by position, so each list needs exactly six entries in this
        // order.
        QStringList criteria;  // component, charge, serial, programName, programNo, station
        uint8_t stationKind;
        int hits;
    };
    // The patterns work without regard to case: "?" stands for one character, "#" for one digit,
    // brackets for a choice of characters and "[!" for its opposite. "?-####" fits "A-0005".
    // "[!D]*" finds nothing, since Door begins with D and the missing component has no first
    // character to test. For the station, kind 0 tests Caption, kind 1 tests Device, and 2 and 9
    // test GroupCaption.
    const Case cases[] = {
        {"all stars", {"*", "*", "*", "*", "*", "*"}, 0, 2},
        {"charge exact, lower case", {"*", "k07", "*", "*", "*", "*"}, 0, 1},
        {"charge empty finds missing", {"*", "", "*", "*", "*", "*"}, 0, 1},
        {"serial with # and ?", {"*", "*", "?-####", "*", "*", "*"}, 0, 1},
        {"component list", {"[CD]oor", "*", "*", "*", "*", "*"}, 0, 1},
        {"component not in list", {"[!D]*", "*", "*", "*", "*", "*"}, 0, 0},
        {"program name", {"*", "*", "*", "riv*", "*", "*"}, 0, 1},
        {"program number", {"*", "*", "*", "*", "1#", "*"}, 0, 1},
        {"station by name", {"*", "*", "*", "*", "*", "Press ?"}, 0, 1},
        {"station name is not the serial", {"*", "*", "*", "*", "*", "1234*"}, 0, 0},
        {"station by serial", {"*", "*", "*", "*", "*", "1234*"}, 1, 1},
        {"serial kind ignores the name", {"*", "*", "*", "*", "*", "Press*"}, 1, 0},
        {"station by name in the group", {"*", "*", "*", "*", "*", "left"}, 2, 1},
        {"other kinds mean the name in the group", {"*", "*", "*", "*", "*", "left"}, 9, 1},
        {"empty station finds the missing one", {"*", "*", "*", "*", "*", ""}, 2, 1},
    };
    for (const Case& c : cases) {
        const QStringList& k = c.criteria;
        EXPECT_EQ(Search(kResultBoth, k[0], k[1], k[2], k[3], k[4], k[5], c.stationKind), c.hits) << c.what;
    }
}

// Each value is longer than its column takes and made of one repeated letter, so both the cut
// length and a mix-up of columns would show. The keys are written in another order than the
// columns, which proves that cells are filled by key and not by position.
TEST_F(ProtocolSearch, RowsShowEveryColumnCutToItsLength)
{
    const QByteArray index80 = QByteArray(80, '9');
    File(QStringLiteral("2024/0315/Door/f.qpo"),
         {{"Result", "NIO"}, {"Time", QByteArray(30, 'T')}, {"Component", QByteArray(40, 'C')},
          {"Batch", QByteArray(40, 'B')}, {"Index", index80}, {"ProgramName", QByteArray(20, 'P')},
          {"ProgramNo", "1234"}, {"Caption", QByteArray(20, 'S')}, {"GroupCaption", QByteArray(20, 'G')},
          {"Device", QByteArray(20, 'D')}, {"Remark", QByteArray(70, 'R')}});
    ASSERT_EQ(Search(), 1);
    // Some of the cuts: 30 characters of time become 25, 40 of component and batch become 33, 80
    // of index become 75, and program number 1234 becomes 123. The last three cells are file name,
    // folder below the root and the root itself.
    const QStringList expected = {"NOK",           QString(25, 'T'), QString(33, 'C'), QString(33, 'B'),
                                  QString(75, '9'), QString(13, 'P'), "123",           QString(11, 'S'),
                                  QString(17, 'G'), QString(11, 'D'), QString(65, 'R'), "f.qpo",
                                  "2024/0315/Door", root + QLatin1Char('/')};
    EXPECT_EQ(single.rowTexts(0), expected);
    // A found row starts with its check mark set.
    EXPECT_TRUE(single.isChecked(0));
    // The pattern sees the cut value: 75 nines match, 80 do not.
    EXPECT_EQ(Search(kResultBoth, "*", "*", QString(75, '9')), 1);
    // Eighty nines are what the file really contains, yet the search cannot find them, because
    // only 75 are left when the pattern is applied.
    EXPECT_EQ(Search(kResultBoth, "*", "*", QString(80, '9')), 0);
    EXPECT_EQ(single.headers().size(), 14);
    EXPECT_EQ(single.headers().at(9), QStringLiteral("TARVENTIS 4720-SN"));
}

// Counts by name and counts by opening are kept apart. Forty entries carry the ending: three
// files, a folder and a pipe on the first day and the files 4 to 38 on the second. All 40 are
// candidates, but only the 38 regular files are opened.
TEST_F(ProtocolSearch, OpensEachRegularCandidateOnceAndCountsTheOthers)
{
    File(QStringLiteral("2024/0315/c/1.qpo"), Basic("IO", "c", "K07", "1"));
    File(QStringLiteral("2024/0315/c/2.qpo"), Basic("IO", "c", "K08", "2"));
    File(QStringLiteral("2024/0315/c/3.qpo"), Basic("NIO", "c", "K07", "3"));
    // A folder with a protocol's ending is a candidate by its name, but there is nothing in it to
    // read as a head.
    MakeTreeFolder(root, QStringLiteral("2024/0315/c/folder.qpo"));
    const QString fifo = root + QStringLiteral("/2024/0315/c/pipe.qpo");
    // Opening a named pipe for reading blocks until someone writes to it. If the engine did not
    // check the file type first, the search would hang here rather than fail.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The bound is the 40 candidates less the two that are no regular files, so 35 files are added
    // to the three above.
    for (int i = 4; i <= 40 - 2; ++i)
        File(QStringLiteral("2024/0316/d/%1.qpo").arg(i), Basic("NIO", "d", "K08", QByteArray::number(i)));

    // Files 1 and 3 carry batch K07. The result does not matter, since both kinds are asked for.
    EXPECT_EQ(Search(kResultBoth, "*", "K07"), 2);
    EXPECT_EQ(sink.candidates, 40);
    EXPECT_EQ(sink.opened, 38);
    // Duplicates are removed from a copy; if its size is unchanged, no path was read twice.
    QStringList paths = sink.readPaths;
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), sink.readPaths.size());
    EXPECT_FALSE(sink.readPaths.contains(fifo));
    // Progress over all candidates: the dialog's range and its last text.
    EXPECT_EQ(sink.captions, QStringList{fkt_SystemGetText(9533)});
    // The range of the progress covers all candidates, including the folder and the pipe that are
    // never opened.
    EXPECT_EQ(sink.maximums, QList<int32_t>{40});
    ASSERT_FALSE(sink.texts.isEmpty());
    EXPECT_EQ(sink.texts.last(), QStringLiteral("2 of 40 possible (unfiltered) measurement protocols found... "));
    // The last value passed with the text is the number of hits, 2, and not the number of files
    // gone through.
    EXPECT_EQ(sink.values.last(), 2);
    EXPECT_EQ(sink.ends, 1);
}

// With a day folder present but nothing in it to look at, the progress is neither started nor
// ended; the two calls go in pairs.
TEST_F(ProtocolSearch, NoCandidateShowsNoProgressAndAMissingRootNothingAtAll)
{
    MakeTreeFolder(root, QStringLiteral("2024/0315/c"));
    EXPECT_EQ(Search(), 0);
    EXPECT_TRUE(sink.captions.isEmpty());
    EXPECT_EQ(sink.ends, 0);
    QString missing = dir.path() + QStringLiteral("/nowhere");
    // Called directly, because the helper searches the fixture's own root. A root that does not
    // exist gives zero hits and no error message.
    EXPECT_EQ(fkt_FileProtocolSearch(missing, "1990", "01", "01", "2099", "01", "01", "*", "*", "*", 2, "*", "*", "*", 0,
                                     single, sink),
              0);
    EXPECT_TRUE(reports.isEmpty());
}

// The condition turns true once the list holds two rows, so three of the five files are left out.
// Both the hit count and the list keep what was found before.
TEST_F(ProtocolSearch, CancelKeepsTheRowsSoFar)
{
    for (int i = 1; i <= 5; ++i)
        File(QStringLiteral("2024/0315/c/%1.qpo").arg(i), Basic("IO", "c", "1", QByteArray::number(i)));
    // count() includes rows that the views have not been told of yet. rowCount() would stay at 1
    // during the walk, and the condition would not be met.
    sink.cancelWhen = [this] { return single.count() >= 2; };
    EXPECT_EQ(Search(), 2);
    EXPECT_EQ(single.count(), 2);
    // A cancelled search still closes its progress.
    EXPECT_EQ(sink.ends, 1);
    EXPECT_GE(sink.sizings, 1);
}

// However often messages run during the walk, the list's views are told of the found rows once, when
// the walk ends (the search tells them of its first row at once, to size the columns to it): a view
// lays out all of its rows anew each time it is told of new ones.
TEST_F(ProtocolSearch, TheListsViewsAreToldOfTheFoundRowsOnceAfterTheFirst)
{
    for (int i = 1; i <= 6; ++i)
        File(QStringLiteral("2024/0315/c/%1.qpo").arg(i), Basic("IO", "c", "1", QByteArray::number(i)));
    // An interval of 0 lets messages run as often as the walk allows, the hardest case for holding
    // rows back. The setting is program-wide, so the default is put back at the end of the test.
    setProtocolSearchPumpMs(0);
    struct Case {
        const char* what;
        ProtocolRowModel* list;
        std::function<int32_t()> run;
        // Expected first and last row of each insertion the views hear of. {0, 0} followed by {1,
        // 5} means the first row alone and then the other five together.
        QList<QPair<int, int>> told;
    };
    const QString folder = root + QStringLiteral("/2024/0315/c");
    // The search announces its first row separately, while the folder listing announces all six in
    // one go. The store comparison inside Search() fills another list, so its insertions are not
    // counted here.
    const Case cases[] = {
        {"search", &single, [this] { return Search(); }, {{0, 0}, {1, 5}}},
        {"folder", &manual, [&] { return fkt_FileListFolderProtocols(folder, false, manual, sink); }, {{0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPair<int, int>> told;
        // The lambda refers to the told list of this loop turn. It is disconnected before that
        // list goes out of scope, as the models live on.
        const QMetaObject::Connection counting = QObject::connect(
            c.list, &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last) { told.append({first, last}); });
        sink.texts.clear();
        EXPECT_EQ(c.run(), 6);
        QObject::disconnect(counting);
        EXPECT_EQ(told, c.told);
        // rowCount() is what the views see, so this shows that no row is still held back after the
        // walk.
        EXPECT_EQ(c.list->rowCount(), 6);
        EXPECT_GE(sink.texts.size(), 6);  // a progress step per file all the same
    }
    setProtocolSearchPumpMs(kProtocolSearchPumpMs);
}

// Patterns are judged only when they are applied. "[z-a]" is a range that runs backwards: the
// first file passes the other criteria, reaches the station test and ends the search with one
// message, so the second file does not add another.
TEST_F(ProtocolSearch, AMalformedPatternIsReportedWhenAFileReachesItsTest)
{
    File(QStringLiteral("2024/0315/c/1.qpo"), Basic("IO", "c", "K07", "1"));
    File(QStringLiteral("2024/0315/c/2.qpo"), Basic("NIO", "c", "K07", "2"));
    // The station test comes last: the first file that reaches it fails the search.
    EXPECT_EQ(Search(kResultBoth, "*", "*", "*", "*", "*", "[z-a]"), 0);
    ASSERT_EQ(reports.size(), 1);
    // The message begins with a general error text followed by the name of the engine function
    // that failed.
    EXPECT_TRUE(reports[0].startsWith(fkt_SystemGetText(9103) + QStringLiteral(" fkt_FileProtocolSearch")))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("Invalid pattern string")));
    // The progress is closed after a failure as well, so the window is not left with an open
    // dialog.
    EXPECT_EQ(sink.ends, 1);
    // A pattern that no file reaches is never looked at.
    reports.clear();
    // "[" is malformed too, but neither file has the batch NONE, so the station pattern is not
    // applied and the search ends normally with no hits.
    EXPECT_EQ(Search(kResultOnlyOk, "*", "NONE", "*", "*", "*", "["), 0);
    EXPECT_TRUE(reports.isEmpty());
}

// The three group files are found in ordinary and group folders alike, and the single protocol
// beside them is left out. Door comes before _Group_ because names are compared in upper case: "D"
// has a lower code than "_", while "d" has a higher one. Row 0 is therefore x.qpg.
TEST_F(ProtocolSearch, GroupSearchListsGroupFilesWithDevicesAndCycleTime)
{
    WriteTreeFile(root, QStringLiteral("2024/0315/_Group_/g1.qpg"),
                  GroupProtocolText({{"Time", "t1"}, {"Index", "S1"}, {"Component", "Frame"}, {"Batch", "G1"},
                                     {"Result", "IO"}, {"Circle", "1.5"}},
                                    {{"Devices", "3,2"}, {"Remark", "grp"}}));
    WriteTreeFile(root, QStringLiteral("2024/0315/_Group_/g2.qpg"),
                  GroupProtocolText({{"Index", "S2"}, {"Component", "Other"}, {"Result", "NIO"}, {"Circle", "2,25"}},
                                    {{"Devices", "4"}}));
    WriteTreeFile(root, QStringLiteral("2024/0315/Door/x.qpg"),
                  GroupProtocolText({{"Component", "Frame"}, {"Result", "IO"}, {"Circle", "abc"}}, {}));
    File(QStringLiteral("2024/0315/_Group_/single.qpo"), Basic("IO", "Frame", "1", "1"));
    // Only the component changes between the calls; the range covers the whole year.
    const auto search = [&](const QString& component) {
        return GroupSearch("2024", "01", "01", "2024", "12", "31", component, "*", "*", kResultBoth);
    };
    EXPECT_EQ(search(QStringLiteral("*")), 3);
    EXPECT_EQ(sink.captions, QStringList{QStringLiteral("Suche Gruppenmessprotokolle...")});
    // Devices holds the total first and then the count shown before it: "3,2" reads "2 of 3
    // devices". The cycle time gets two decimals and its unit.
    EXPECT_EQ(group.rowTexts(1), QStringList({"OK", "t1", "Frame", "G1", "S1", "grp", "2 of 3 devices", "g1.qpg",
                                              "2024/0315/_Group_", root + QLatin1Char('/'), "1.50 s"}));
    // With "4" alone the second number is missing and its place stays empty; the text is still
    // built.
    EXPECT_EQ(group.text(2, 6), QStringLiteral(" of 4 devices"));
    // The file has "2,25" with a comma. Either separator is understood on reading, and the
    // program's own is used for showing.
    EXPECT_EQ(group.text(2, 10), QStringLiteral("2.25 s"));
    // A cycle time that is no number is shown as it stands, with the unit after it.
    EXPECT_EQ(group.text(0, 10), QStringLiteral("abc s"));
    EXPECT_EQ(search(QStringLiteral("fr*")), 2);
    EXPECT_EQ(Column(group, 7), QStringList({"x.qpg", "g1.qpg"}));

    // Changed only after the searches, so it affects just the three direct calls below: both
    // spellings of 1.5 now come out with a comma.
    appPaths().strDecimalSep = QStringLiteral(",");
    EXPECT_EQ(ProtocolCycleTimeText(QStringLiteral("1.5")), QStringLiteral("1,50 s"));
    EXPECT_EQ(ProtocolCycleTimeText(QStringLiteral("1,5")), QStringLiteral("1,50 s"));
    EXPECT_EQ(ProtocolCycleTimeText(QString()), QStringLiteral(" s"));
}

// The folder holds one file of each kind, a folder named like a protocol and a file one level
// deeper. Each listing finds exactly one row: it keeps to its own kind and does not go into
// subfolders.
TEST_F(ProtocolSearch, FolderListingShowsEveryFileOfOneKindWithoutFilters)
{
    const QString folder = root + QStringLiteral("/2024/0315/_Group_");
    WriteTreeFile(root, QStringLiteral("2024/0315/_Group_/g.qpg"),
                  GroupProtocolText({{"Result", "NIT"}, {"Index", "S"}, {"Circle", "3"}, {"Remark", "basic remark"}},
                                    {{"Devices", "2,1"}, {"Remark", "group remark"}}));
    File(QStringLiteral("2024/0315/_Group_/c.qpo"), Basic("IO", "c", "1", "1"));
    File(QStringLiteral("2024/0315/_Group_/sub/deeper.qpo"), Basic("IO", "c", "1", "2"));
    MakeTreeFolder(root, QStringLiteral("2024/0315/_Group_/dir.qpo"));

    EXPECT_EQ(fkt_FileListFolderProtocols(folder, false, manual, sink), 1);
    EXPECT_EQ(sink.captions, QStringList{fkt_SystemGetText(9533)});
    // The two candidates are c.qpo and the folder dir.qpo, which counts by its name but gives no
    // row.
    EXPECT_EQ(sink.maximums, QList<int32_t>{2});
    // Unlike in the searches, the folder column holds the full path here. The last three columns
    // stay empty for a single protocol; devices and cycle time are filled only for groups.
    EXPECT_EQ(manual.rowTexts(0), QStringList({"OK", "15.03.2024 10:00:00", "c", "1", "1", "Rivet", "2", "Press 1",
                                               "Left", "12345678", "note", "c.qpo", folder, "", "", ""}));
    // Opening is enabled because the listing found something; the empty listing at the end of the
    // test turns it off.
    EXPECT_EQ(sink.openEnabled, QList<bool>{true});

    sink.captions.clear();
    EXPECT_EQ(fkt_FileListFolderProtocols(folder, true, manual, sink), 1);
    EXPECT_EQ(sink.captions, QStringList{fkt_SystemGetText(9531)});
    EXPECT_EQ(manual.text(0, 0), QStringLiteral("NOK"));
    // Both sections have a remark, and the one from the group section is shown.
    EXPECT_EQ(manual.text(0, 10), QStringLiteral("group remark"));
    EXPECT_EQ(manual.text(0, 14), QStringLiteral("1 of 2 devices"));
    EXPECT_EQ(manual.text(0, 15), QStringLiteral("3.00 s"));

    sink.captions.clear();
    // The root contains only year folders, so there is no candidate: no progress appears, and
    // opening is disabled.
    EXPECT_EQ(fkt_FileListFolderProtocols(root, false, manual, sink), 0);
    EXPECT_TRUE(sink.captions.isEmpty());
    EXPECT_EQ(sink.openEnabled.last(), false);
}

// Three ways of not being a protocol are covered: no content at all, binary data, and readable
// sections that belong to something else. Each is found by its ending and must stay visible, as
// dropping it would hide a lost measurement.
TEST_F(ProtocolSearch, ADamagedFileIsListedWithItsDamageMarkWhateverTheCriteria)
{
    File(QStringLiteral("2024/0315/c/whole.qpo"), Basic("IO", "c", "K07", "1"));
    // Files that carry a protocol's name and hold no protocol head: listed as damaged, nothing of them shown.
    WriteTreeFile(root, QStringLiteral("2024/0315/c/empty.qpo"), QByteArray());
    // The length is given because the data contains zero bytes; taken as a C string it would end
    // at the first of them. Eight signature bytes, four for the length and four letters make 16.
    WriteTreeFile(root, QStringLiteral("2024/0315/c/garbage.qpo"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WriteTreeFile(root, QStringLiteral("2024/0315/c/foreign.qpo"), "[Window]\r\nLeft=10\r\n");
    const QString damaged = fkt_SystemGetText(9850);
    // Joins the first three cells and the file name of each row and sorts the result, so the
    // comparison does not depend on the listing order. The name is in column 11 of the single and
    // manual lists and in column 7 of the group list.
    const auto rows = [&](const ProtocolRowModel& list, int nameColumn) {
        QStringList t;
        for (int r = 0; r < list.count(); ++r)
            t << list.text(r, 0) + QLatin1Char('|') + list.text(r, 1) + QLatin1Char('|') + list.text(r, 2)
                    + QLatin1Char('|') + list.text(r, nameColumn);
        t.sort();
        return t;
    };
    // An expected row such as damage text|||empty.qpo shows that the time and component cells are
    // empty. The literals must themselves be in sorted order, damage rows before the OK row, and
    // mid(0, 3) further down relies on that too.
    const QStringList all = {damaged + QStringLiteral("|||empty.qpo"), damaged + QStringLiteral("|||foreign.qpo"),
                             damaged + QStringLiteral("|||garbage.qpo"),
                             QStringLiteral("OK|15.03.2024 10:00:00|c|whole.qpo")};
    EXPECT_EQ(Search(), 4);
    EXPECT_EQ(rows(single, 11), all);
    // No criterion can be tested on a file that holds no head: it is listed whatever they are.
    EXPECT_EQ(Search(kResultOnlyNok, "other"), 3);
    EXPECT_EQ(rows(single, 11), all.mid(0, 3));
    // The folder listing marks it the same way.
    EXPECT_EQ(fkt_FileListFolderProtocols(root + QStringLiteral("/2024/0315/c"), false, manual, sink), 4);
    EXPECT_EQ(rows(manual, 11), all);
    // The group search and listing too.
    WriteTreeFile(root, QStringLiteral("2024/0315/_Group_/g.qpg"),
                  GroupProtocolText({{"Result", "IO"}, {"Component", "Frame"}}, {{"Devices", "2,2"}}));
    // Four zero bytes, again with an explicit length, since the literal would otherwise count as
    // empty.
    WriteTreeFile(root, QStringLiteral("2024/0315/_Group_/bad.qpg"), QByteArray("\0\0\0\0", 4));
    EXPECT_EQ(GroupSearch("2024", "01", "01", "2024", "12", "31", "Frame", "*", "*", kResultBoth), 2);
    EXPECT_EQ(rows(group, 7), (QStringList{damaged + QStringLiteral("|||bad.qpg"), QStringLiteral("OK||Frame|g.qpg")}));
    EXPECT_EQ(fkt_FileListFolderProtocols(root + QStringLiteral("/2024/0315/_Group_"), true, manual, sink), 2);
    // Does not assume which of the two rows comes first: it looks for the one with the damage mark
    // and checks its file name.
    EXPECT_EQ(manual.text(0, 0) == damaged ? manual.text(0, 11) : manual.text(1, 11), QStringLiteral("bad.qpg"));
}

// Closes the loop between writing and searching: the files come from the program's own writer
// rather than from fixture text, so a key that one side names differently from the other would
// show as an empty cell or a missing hit.
TEST_F(ProtocolSearch, FindsTheFilesThatTheProtocolWriterWrites)
{
    PrepareProtocolWriter(root);
    // Set again after the preparation, so that the result words and device texts expected below
    // are the English ones.
    intTextOffset() = kTextOffsetEnglish;
    // An empty return value counts as a failed write; without the file the later expectations
    // would mislead.
    ASSERT_FALSE(WriteCycleProtocol(root + QStringLiteral("/2024/0315/Door/a.qpo"), QStringLiteral("IO"),
                                    QStringLiteral("Door"), QStringLiteral("K07"), QStringLiteral("0001"), 1000)
                     .isEmpty());
    ASSERT_FALSE(WriteCycleProtocol(root + QStringLiteral("/2024/0315/Door/b.qpo"), QStringLiteral("NIO"),
                                    QStringLiteral("Door"), QStringLiteral("K08"), QStringLiteral("0002"), 1000)
                     .isEmpty());
    ASSERT_FALSE(WriteGroupProtocol(root + QStringLiteral("/2024/0315/_Group_/g.qpg"), QStringLiteral("IO"),
                                    QStringLiteral("S9"), 1.5F)
                     .isEmpty());
    // The component is asked for in lower case although it was written as "Door"; the batch then
    // separates a.qpo from b.qpo.
    EXPECT_EQ(Search(kResultBoth, "door", "K07"), 1);
    // Compares only the first twelve cells. The two empty ones are the station's name in the group
    // and the remark.
    EXPECT_EQ(single.rowTexts(0).mid(0, 12),
              QStringList({"OK", "15.03.2024 10:00:00", "Door", "K07", "0001", "Rivet", "2", "Press 1", "", "12345678",
                           "", "a.qpo"}));
    // First and last day are the same, and that day is included at both ends.
    EXPECT_EQ(GroupSearch("2024", "03", "15", "2024", "03", "15", "Frame", "G1", "S9", kResultOnlyOk), 1);
    EXPECT_EQ(group.text(0, 5), QStringLiteral("group remark"));
    EXPECT_EQ(group.text(0, 6), QStringLiteral("1 of 1 devices"));
    EXPECT_EQ(group.text(0, 10), QStringLiteral("1.50 s"));
}

TEST(ProtocolRows, SortingKeepsRowsInTextOrderAndNewRowsFindTheirPlace)
{
    ProtocolRowModel m;
    m.setHeaders({"A", "B"});
    m.addRow({"b", "2"});
    m.addRow({"C", "1"});
    m.addRow({"a", "3"});
    m.setSorting(true, 0, Qt::AscendingOrder);
    // Order without regard to case: by character code, "C" would come before "a" and "b".
    EXPECT_EQ(m.text(0, 0) + m.text(1, 0) + m.text(2, 0), QStringLiteral("abC"));
    // Sorting stays switched on, so the new row is put in its place at once: a, b, B, C.
    m.addRow({"B", "4"});
    EXPECT_EQ(m.text(2, 1), QStringLiteral("4"));  // after the equal "b"
    m.setSorting(true, 1, Qt::DescendingOrder);
    EXPECT_EQ(m.text(0, 1), QStringLiteral("4"));
    // Switching sorting off leaves the rows where they are. From then on new rows go to the end,
    // here to row 4.
    m.setSorting(false, 1, Qt::DescendingOrder);
    m.addRow({"z", "9"});
    EXPECT_EQ(m.text(4, 0), QStringLiteral("z"));
    m.setChecked(0, false);
    // The mark is also checked through data(), which is the way a view reads it.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m.data(m.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.rowTexts(1).size(), 2);
}

// Rows that repeat most of the row before them, differ from it in a few cells or in most, hold long
// or wide texts, empty cells and check marks: each reads back as it was added, also after sorting.
TEST(ProtocolRows, EveryRowReadsBackAsAddedWhateverItSharesWithTheRowsBefore)
{
    const int columns = 14;
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << QString::number(c);
    ProtocolRowModel m;
    m.setHeaders(headers);
    QList<QStringList> added;
    QStringList row;
    for (int c = 0; c < columns; ++c)
        row << QStringLiteral("root %1").arg(c);
    // The row is carried from one turn to the next and changed in places. Rows 1 and 2 meet none
    // of the conditions and equal row 0 completely, row 3 differs in one cell, and row 7 in all
    // even columns. Together the divisors give runs of equal rows as well as abrupt changes.
    for (int r = 0; r < 300; ++r) {
        if (r % 3 == 0)
            row[r % columns] = QStringLiteral("v%1").arg(r);  // one cell differs
        if (r % 7 == 0)
            for (int c = 0; c < columns; c += 2)
                row[c] = QStringLiteral("many %1 %2").arg(r).arg(c);  // most cells differ
        if (r % 11 == 0)
            row[5] = QString();
        if (r % 13 == 0)
            row[6] = QString(200, QLatin1Char('x')) + QString::number(r);  // longer than a short head
        if (r % 17 == 0)
            row[7] = QStringLiteral("\u0141\u00f3d\u017a %1").arg(r);  // beyond Latin-1
        added << row;
        m.addRow(row, r % 4 != 0);
    }
    ASSERT_EQ(m.count(), added.size());
    for (int r = 0; r < m.count(); ++r) {
        EXPECT_EQ(m.rowTexts(r), added[r]) << r;
        EXPECT_EQ(m.isChecked(r), r % 4 != 0) << r;
    }
    // Rows 0 and 1 were added with the opposite marks, so both directions are tried; the texts of
    // a row must not change with its mark.
    m.setChecked(1, false);
    m.setChecked(0, true);
    EXPECT_FALSE(m.isChecked(1));
    EXPECT_TRUE(m.isChecked(0));
    EXPECT_EQ(m.rowTexts(1), added[1]);
    // Sorted by the first column the rows keep their cells and marks.
    m.setSorting(true, 0, Qt::AscendingOrder);
    QList<QStringList> seen;
    for (int r = 0; r < m.count(); ++r)
        seen << m.rowTexts(r);
    for (int r = 1; r < m.count(); ++r)
        EXPECT_LE(seen[r - 1][0].compare(seen[r][0], Qt::CaseInsensitive), 0) << r;
    // The first cell changes only in rows divisible by 7, so up to seven rows in a run share the
    // same key. Only a stable sort gives the same order as the list, which shows that equal rows
    // keep the order they were added in.
    QList<QStringList> sortedAdded = added;
    std::stable_sort(sortedAdded.begin(), sortedAdded.end(),
                     [](const QStringList& a, const QStringList& b) { return a[0].compare(b[0], Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(seen, sortedAdded);
}

// Cells given by reference make the same rows as the same cells given as a list: missing and null
// cells are empty, extra ones are dropped, a time column keeps its time.
TEST(ProtocolRows, RowsGivenByReferenceReadBackAsRowsGivenAsLists)
{
    const QStringList headers{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    ProtocolRowModel byList;
    ProtocolRowModel byRef;
    for (ProtocolRowModel* m : {&byList, &byRef}) {
        m->setHeaders(headers);
        m->setTimeColumn(1);
    }
    const QString a = QStringLiteral("IO");
    const QString time = QStringLiteral("15.03.2024 10:00:00");
    const QString wide = QStringLiteral("\u0141\u00f3d\u017a");
    const QString extra = QStringLiteral("dropped");
    const QString empty;
    struct Case {
        // Pointers to the strings declared above; those have to outlive the calls that read them.
        std::vector<const QString*> cells;
        bool checked;
    };
    const std::vector<Case> cases{
        {{&a, &time, &wide, &a}, true},
        {{&a, &time, &wide, &a}, false},          // the same cells again
        {{&a, &time}, true},                      // fewer cells than columns
        {{&a, nullptr, &wide, nullptr}, true},    // null cells
        {{&wide, &a, &a, &time, &extra}, false},  // more cells than columns, no time in the time column
        {{}, true},
    };
    for (const Case& k : cases) {
        QStringList list;
        // A list cannot hold a missing cell, so a null pointer becomes an empty string. That is
        // the result expected from the version by reference too.
        for (const QString* s : k.cells)
            list << (s ? *s : empty);
        byList.addRow(list, k.checked);
        // For the last case the vector is empty and data() may be null; the count of 0 means that
        // nothing is read through it.
        byRef.addRow(k.cells.data(), static_cast<int>(k.cells.size()), k.checked);
    }
    ASSERT_EQ(byRef.count(), static_cast<int>(cases.size()));
    for (int r = 0; r < byRef.count(); ++r) {
        EXPECT_EQ(byRef.rowTexts(r), byList.rowTexts(r)) << r;
        EXPECT_EQ(byRef.isChecked(r), cases[static_cast<size_t>(r)].checked) << r;
    }
    // These three compare with fixed values, since two lists that are wrong in the same way would
    // still agree with each other. In row 4 the time stands in an ordinary column and stays as it
    // was given.
    EXPECT_EQ(byRef.text(0, 2), wide);
    EXPECT_EQ(byRef.text(3, 3), QString());
    EXPECT_EQ(byRef.text(4, 3), time);
}

// The list is flat: every cell tells its views it never has children, so that a view that lays out
// its rows anew need not ask for each row's children.
TEST(ProtocolRows, CellsTellTheirViewsTheyNeverHaveChildren)
{
    ProtocolRowModel m;
    m.setHeaders({QStringLiteral("a"), QStringLiteral("b")});
    m.addRow({QStringLiteral("IO"), QStringLiteral("x")});
    for (int c = 0; c < 2; ++c) {
        const Qt::ItemFlags f = m.flags(m.index(0, c));
        EXPECT_TRUE(f.testFlag(Qt::ItemNeverHasChildren)) << c;
        EXPECT_TRUE(f.testFlag(Qt::ItemIsEnabled)) << c;
        EXPECT_TRUE(f.testFlag(Qt::ItemIsSelectable)) << c;
        // Only the first column carries the check mark, so only its cells may be checkable.
        EXPECT_EQ(f.testFlag(Qt::ItemIsUserCheckable), c == 0) << c;
    }
}

// A list that keeps its widest rows names, per column, the rows of its widest texts by the given
// advances (not by their lengths) and of each form of its times, and follows them when rows are
// sorted or put in between.
TEST(ProtocolRows, TheWidestRowsOfEachColumnFollowTheirRows)
{
    ProtocolRowModel m;
    m.setHeaders({"Result", "Time", "Name"});
    m.setTimeColumn(1);
    // Advance widths by character code: each counts 1 except "W" with 4. The second argument of
    // keepWidestRows() is the width of a character outside the table, such as the Chinese one used
    // below: four of them make 20.
    std::vector<float> advances(256, 1.0F);
    advances['W'] = 4.0F;
    m.keepWidestRows(advances, 5.0F);
    // Turns the row numbers into texts and sorts them, so that the checks do not depend on the
    // order in which the rows are named, nor on where they stand after sorting.
    const auto widestTexts = [&m](int column) {
        QStringList texts;
        for (int row : m.widestRows(column))
            texts << m.text(row, column);
        texts.sort();
        return texts;
    };
    m.addRow({"IO", "01.01.2024 01:00:00", "iiiiiiiiii"});       // 10
    m.addRow({"NIO", "01.01.2024 02:00:00", "WWW"});             // 12
    m.addRow({"IO", "28.12.2024 23:00:00", "aaaaaaaaaaa"});      // 11
    m.addRow({"IO", "02.01.2024 03:00:00", "bbbbbbbbb"});        // 9
    m.addRow({"IO", "01.01.2024 04:00:00", QString(4, QChar(0x4E2D))});  // 20
    EXPECT_TRUE(widestTexts(0).contains("NIO"));
    // With widths 10, 12, 11, 9 and 20 the three widest are named. "WWW" is among them although it
    // is the shortest text, while the ten letters "i" drop out.
    EXPECT_EQ(widestTexts(2), (QStringList{"WWW", "aaaaaaaaaaa", QString(4, QChar(0x4E2D))}));
    // One row of each form: the January mornings of one-digit days and hours, and a December evening.
    QStringList times;
    for (int row : m.widestRows(1))
        times << m.text(row, 0) + m.text(row, 2);
    times.sort();
    EXPECT_EQ(times.size(), 2);
    // Any of the four January rows may stand for its form, so only the December row, the single
    // one of its kind, is checked by name.
    EXPECT_TRUE(times.contains("IOaaaaaaaaaaa")) << times.join(' ').toStdString();

    // Sorting moves the rows, so remembered row numbers must move with them; the same three texts
    // have to come out.
    m.setSorting(true, 2, Qt::DescendingOrder);
    EXPECT_EQ(widestTexts(2), (QStringList{"WWW", "aaaaaaaaaaa", QString(4, QChar(0x4E2D))}));
    m.setSorting(false, 2, Qt::DescendingOrder);
    // The last argument puts the row at position 0, and sorting is off so that this position
    // holds. All other rows move down by one. Its width of 16 pushes out the eleven letters "a",
    // leaving 20, 16 and 12.
    m.addRow({"IO", "01.01.2024 05:00:00", "WWWW"}, true, 0);  // 16, before every row
    EXPECT_EQ(widestTexts(2), (QStringList{"WWW", "WWWW", QString(4, QChar(0x4E2D))}));
    EXPECT_TRUE(widestTexts(0).contains("NIO"));

    m.clear();
    EXPECT_TRUE(m.widestRows(2).empty());
    // An empty table switches the keeping off, so the row added next is not named although it is
    // the only one.
    m.keepWidestRows({}, 0);
    m.addRow({"IO", "01.01.2024 01:00:00", "x"});
    EXPECT_TRUE(m.widestRows(2).empty());
}

// Rows held back from the views take their pictures and marks without being shown; the end of
// holding shows them all in one step, with what they took.
TEST(ProtocolRows, HeldRowsTakePicturesAndMarksWithoutBeingShown)
{
    ProtocolRowModel m;
    m.setHeaders({"Result", "Name"});
    QList<QPair<int, int>> told;
    QObject::connect(&m, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { told.append({first, last}); });
    m.holdNewRows(true);
    for (int i = 0; i < 3; ++i) {
        // addRow() returns the row number even while rows are held, so picture and mark can be set
        // at once. Every row is added unchecked, and only row 1 gets its mark afterwards.
        const int row = m.addRow({"IO", QString::number(i)}, false);
        m.setIcon(row, i + 1);
        m.setChecked(row, i == 1);
    }
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_TRUE(told.isEmpty());
    m.holdNewRows(false);
    // One insertion covering rows 0 to 2 instead of three separate ones.
    EXPECT_EQ(told, (QList<QPair<int, int>>{{0, 2}}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.icon(i), i + 1);
        EXPECT_EQ(m.isChecked(i), i == 1);
        EXPECT_EQ(m.data(m.index(i, 0), ProtocolRowModel::kIconRole).toInt(), i + 1);
    }
}

// A list's time column shows every stored time in the program's form and sorts by the time, not by
// the text; a text that is no time goes before all times.
TEST(ProtocolRows, ATimeColumnShowsOneFormAndSortsByTime)
{
    ProtocolRowModel m;
    m.setHeaders({"Result", "Time"});
    m.setTimeColumn(1);
    m.addRow({"a", "15.12.26 19:07"});
    m.addRow({"b", "12/15/26 6:49 PM"});
    m.addRow({"c", "01/12/2027 08:00:00"});
    m.addRow({"d", "broken"});
    m.addRow({"e", "2/1/2026 9:15:00 AM"});
    // Each row is stored in another form. The afternoon mark turns 6:49 PM into 18:49 and goes
    // with the month first, while "01/12/2027" with a 24-hour time is read day first, as 1
    // December.
    EXPECT_EQ(m.text(0, 1), GeneralDateTimeText(QDateTime(QDate(2026, 12, 15), QTime(19, 7))));
    EXPECT_EQ(m.text(1, 1), GeneralDateTimeText(QDateTime(QDate(2026, 12, 15), QTime(18, 49))));
    EXPECT_EQ(m.text(2, 1), GeneralDateTimeText(QDateTime(QDate(2027, 12, 1), QTime(8, 0))));
    EXPECT_EQ(m.text(3, 1), QStringLiteral("broken"));
    const auto order = [&m] {
        QString o;
        for (int r = 0; r < m.count(); ++r)
            o += m.text(r, 0);
        return o;
    };
    m.setSorting(true, 1, Qt::AscendingOrder);
    // The text that is no time comes first, then e early in 2026, b at 18:49, a at 19:07 on the
    // same day, and c in 2027. Sorted as text, the row beginning "01/12/2027" would come before
    // all of these.
    EXPECT_EQ(order(), QStringLiteral("debac"));
    m.setSorting(true, 1, Qt::DescendingOrder);
    EXPECT_EQ(order(), QStringLiteral("cabed"));
    m.addRow({"f", "15.12.2026 18:50:00"});
    // The new row at 18:50 falls between 19:07 and 18:49, so it lands between a and b in the
    // descending order.
    EXPECT_EQ(order(), QStringLiteral("cafbed"));
    // The shown text of a time reads back as the same time (a copied row keeps its place).
    ProtocolRowModel copy;
    copy.setHeaders({"Result", "Time"});
    copy.setTimeColumn(1);
    copy.setSorting(true, 1, Qt::AscendingOrder);
    for (int r = 0; r < m.count(); ++r)
        copy.addRow(m.rowTexts(r));
    // The copy sorts upwards and the source downwards, so row r of the copy must equal the source
    // row counted from the end.
    for (int r = 0; r < m.count(); ++r)
        EXPECT_EQ(copy.rowTexts(r), m.rowTexts(m.count() - 1 - r)) << r;
}


// A time column keeps the local clock on the days around a daylight-saving change: a time the clock
// skips is no time (its text stands and sorts first), a time the clock shows twice is one time, and
// the days before and after show and sort as any other day. Times of one day and of equal value
// keep the order they were added in.
TEST(ProtocolRows, ATimeColumnFollowsTheLocalClockAcrossDaylightSavingChanges)
{
    for (const tormelle::test::DaylightSavingZone& c : tormelle::test::kDaylightSavingZones) {
        SCOPED_TRACE(c.zone);
        // Holds for one turn of the loop. The model is filled and sorted inside that scope, so its
        // times are interpreted in the zone being tested.
        const ScopedTimeZone zone(c.zone);
        const auto stored = [](const QDate& day, const char* time) {
            return day.toString(QStringLiteral("dd.MM.yyyy ")) + QLatin1String(time);
        };
        struct Row {
            QString name;
            QDate day;
            QTime time;
            const char* text;
        };
        // Deliberately out of time order, so that sorting has work to do. Name, day and clock time
        // are given beside the text, which lets the expected display be built without parsing that
        // text.
        const QList<Row> rows = {
            {"after", c.spring.addDays(1), QTime(2, 30), "02:30:00"},
            {"skipped", c.spring, QTime(2, 30), "02:30:00"},
            {"before", c.spring.addDays(-1), QTime(2, 30), "02:30:00"},
            {"late", c.spring, QTime(23, 59, 59), "23:59:59"},
            {"lastBefore", c.spring, QTime(1, 59, 59), "01:59:59"},
            {"firstAfter", c.spring, QTime(3, 0), "03:00:00"},
            {"twice", c.autumn, QTime(1, 30), "01:30:00"},
            {"twiceToo", c.autumn, QTime(1, 30), "01:30:00"},
            {"autumnDayBefore", c.autumn.addDays(-1), QTime(1, 30), "01:30:00"},
            {"autumnDayAfter", c.autumn.addDays(1), QTime(1, 30), "01:30:00"},
        };
        ProtocolRowModel m;
        m.setHeaders({"Name", "Time"});
        m.setTimeColumn(1);
        for (const Row& r : rows)
            m.addRow({r.name, stored(r.day, r.text)});
        for (int i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // Half past two exists on the spring day in some of the zones, so the row counts as
            // skipped only where the zone's entry says so.
            const bool skipped = r.name == QLatin1String("skipped") && c.skipsTwoThirty;
            EXPECT_EQ(m.text(i, 1), skipped ? stored(r.day, r.text) : GeneralDateTimeText(QDateTime(r.day, r.time)))
                << qPrintable(r.name);
        }
        m.setSorting(true, 1, Qt::AscendingOrder);
        QStringList order;
        for (int i = 0; i < m.count(); ++i)
            order << m.text(i, 0);
        // Where 02:30 is skipped, that row has no time and goes to the top. Elsewhere it is an
        // ordinary time and stands between 01:59:59 and 03:00:00. The two rows at 01:30 in autumn
        // are equal and stay in the order of adding.
        const QStringList expected =
            c.skipsTwoThirty
                ? QStringList{"skipped", "before", "lastBefore", "firstAfter", "late", "after", "autumnDayBefore", "twice",
                              "twiceToo", "autumnDayAfter"}
                : QStringList{"before", "lastBefore", "skipped", "firstAfter", "late", "after", "autumnDayBefore", "twice",
                              "twiceToo", "autumnDayAfter"};
        EXPECT_EQ(order, expected);
    }
}

TEST(ProtocolDatePresets, GiveTheNamedRanges)
{
    // Turns a preset into one text; a refused index gives an empty string, which cannot be
    // confused with a range.
    const auto range = [](int index, QDate today) {
        QDate from, to;
        if (!ProtocolSearchDatePreset(index, today, &from, &to))
            return QString();
        return from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-') + to.toString(QStringLiteral("dd.MM.yyyy"));
    };
    const QDate wednesday(2024, 5, 15);
    // Seen from Wednesday, 15 May 2024: the day before, the day itself, the full week before from
    // Monday to Sunday, the current week up to today, the full month before, the current month up
    // to today, the full year before, the current year up to today, and a range reaching back to
    // 2003. The loop reads one entry per preset, so a new preset needs a new entry.
    const QStringList expected = {"14.05.2024-14.05.2024", "15.05.2024-15.05.2024", "06.05.2024-12.05.2024",
                                  "13.05.2024-15.05.2024", "01.04.2024-30.04.2024", "01.05.2024-15.05.2024",
                                  "01.01.2023-31.12.2023", "01.01.2024-15.05.2024", "01.01.2003-15.05.2024"};
    for (int i = 0; i < kDatePresetCount; ++i)
        EXPECT_EQ(range(i, wednesday), expected[i]) << i;
    // A Sunday still belongs to the week that began on the Monday before it, so the current week
    // is 13 to 19 May and the previous one ends on the 12th.
    EXPECT_EQ(range(3, QDate(2024, 5, 19)), QStringLiteral("13.05.2024-19.05.2024"));
    EXPECT_EQ(range(2, QDate(2024, 5, 19)), QStringLiteral("06.05.2024-12.05.2024"));
    // From January the previous month lies in the year before.
    EXPECT_EQ(range(4, QDate(2024, 1, 10)), QStringLiteral("01.12.2023-31.12.2023"));
    // The 31st has no counterpart in February; the range must end on the month's own last day, the
    // 29th in the leap year 2024.
    EXPECT_EQ(range(4, QDate(2024, 3, 31)), QStringLiteral("01.02.2024-29.02.2024"));
    // Nine presets have the indexes 0 to 8, so 9 and -1 lie just outside on either side and are
    // refused.
    EXPECT_EQ(range(9, wednesday), QString());
    EXPECT_EQ(range(-1, wednesday), QString());
}
