#pragma once
// Finding logged protocol files below the data folder and turning them into list rows:
// - fkt_FileProtocolSearch walks the year and month-day folders for cycle protocol files ("*.qpo")
//   in a date range and lists those whose result and header keys match the criteria;
// - fkt_FileGroupProtocolSearch does the same for group protocol files ("*.qpg");
// - fkt_FileListFolderProtocols lists every protocol file of one folder, without filters.
// The folder layout: <root>/<year, four digits>/<month and day, four digits>/<leaf folder>/files.
// Each level is walked in the order of its upper-case names; a year folder counts when its four
// digits lie in the range, a month-day folder when its four digits name a real date of that year in
// the range; the folder dates decide, never the files' times. Each candidate file is opened once:
// its [BASIC] section (group files also [GROUPA]) is read from the file's start, every value cut to
// the length the list shows; the heads of the next files are read together by the calling thread
// and a few helper threads, in runs short enough that pending messages still run in time, and are
// tested and listed in the walk's order. Only regular files are opened; a folder, pipe or device that carries a
// protocol name counts among the candidates and gives no row, as does a file gone meanwhile. A
// file that holds no [BASIC] section (empty, garbage, another kind of file) is listed whatever the
// criteria, with "Damaged" in its result column and nothing else of it: opening it names the damage.
// Where the results store (src/resultstore) is on and root is its data folder, the days it covers are
// answered from it: a leaf folder whose entries changed since its rows were stored is read again first,
// and one statement with every criterion in it gives the rows (the patterns translated to the engine's
// own, exactly as this search matches them), listed by the same code as the files' heads, so that the
// rows, their order and their columns are the walk's; the days it does not cover are walked.
// The procedures write into a row model and reach the window (progress dialog, pending messages,
// column sizes, open button) through a ProtocolSearchSink; they keep nothing between calls.

#include "settings/modIniSections.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

class ProtocolRowModel;
class ReadOnlyFolder;

/// What the search procedures need of the window they fill. The defaults do nothing (a search
/// without a window, as the test tool and the benchmark run it).
class ProtocolSearchSink {
public:
    virtual ~ProtocolSearchSink() = default;
    /// Shows the progress dialog with the caption and a bar from 0 to maximum.
    virtual void progressStart(const QString& /*caption*/, int32_t /*maximum*/) {}
    /// Shows the text and the bar's value and lets pending messages run; false once the user has
    /// cancelled.
    virtual bool progressStep(const QString& /*text*/, int32_t /*value*/) { return !cancelled(); }
    /// Closes the progress dialog and brings the window to the front.
    virtual void progressEnd() {}
    /// Whether the user has cancelled (read at every entry; cheap).
    virtual bool cancelled() { return false; }
    /// Lets pending window messages run.
    virtual void pumpMessages() {}
    /// Sizes every column of the filled list to its contents and header.
    virtual void sizeColumns() {}
    /// The mouse pointer back to the normal arrow.
    virtual void normalPointer() {}
    /// Enables or disables the manual tab's open button (the folder listing).
    virtual void setManualOpenEnabled(bool /*enabled*/) {}
    /// Reads a file's header sections; the default hands out the head the search read ahead, or
    /// reads them in one pass (IniReadSections).
    virtual IniSections readHeader(const QString& path, const QList<QByteArray>& sections,
                                   const QList<QByteArray>& keys);

    /// Whether the search reads the candidates' heads ahead, a run of files at a time on helper
    /// threads, for the default readHeader to hand out. A sink whose readHeader reads the file by
    /// itself sets false, so that no file is opened twice.
    bool readAhead = true;
    /// The head read ahead for the file readHeader is called for next (null when none).
    IniSections* headAhead = nullptr;

    /// Counters of the last call: candidate files (entries that match the file pattern) and files
    /// opened.
    int32_t candidates = 0;
    int32_t opened = 0;
    /// Leaf folders of the last search that the results store answered for (their files unread).
    int32_t storeFolders = 0;
    /// The lines a search takes where the results store holds many (on a server): empty this line's
    /// files alone (as ever), "*" every line the store holds, or one line's name. Another line's rows
    /// come from the store, after this line's, line by line; their root is the folder through which
    /// this computer reaches that line's data folder (ProtocolSearchLineFolder).
    QString lines;
    /// Whether every row gets its line's name as its last cell (the window's line column).
    bool lineColumn = false;
    /// The folder whose files the search reads, held open meanwhile (null outside): the default
    /// readHeader opens a file in it by its name, without looking up the folder's path again.
    const ReadOnlyFolder* openFolder = nullptr;
};

/// Pending messages run at most this often where the walks let them run per entry [ms].
inline constexpr int kProtocolSearchPumpMs = 50;
/// The interval in force (tests set 0 to let messages run at every entry).
int ProtocolSearchPumpMs();
void setProtocolSearchPumpMs(int ms);

/// The result choices of the result lists.
inline constexpr int16_t kResultOnlyOk = 0;
inline constexpr int16_t kResultOnlyNok = 1;
inline constexpr int16_t kResultBoth = 2;

/// Station kinds: what the station pattern is matched against.
inline constexpr uint8_t kStationByName = 0;      ///< Caption
inline constexpr uint8_t kStationBySerial = 1;    ///< Device
inline constexpr uint8_t kStationByGroupName = 2; ///< GroupCaption (and any other value)

/// Column titles of the three lists in the current language (14, 11 and 16 columns).
QStringList ProtocolSearchSingleHeaders();
/// The title of the line column that the two search lists get after their columns where the results
/// store holds many lines.
QString ProtocolSearchLineHeader();
/// The folder (with its trailing separator) through which this computer reaches the data folder of
/// another line of the store, as the general settings name it; empty when none is set.
QString ProtocolSearchLineFolder(const QString& line);
QStringList ProtocolSearchGroupHeaders();
QStringList ProtocolSearchManualHeaders();

/// The result word as the lists show it (the keyword's text in the current language).
QString ProtocolResultText(const QString& result);
/// The group file's cycle time as shown: Circle with "," and "." as the user's decimal separator,
/// two decimals, and " s"; a text that is no number stays as it is.
QString ProtocolCycleTimeText(const QString& circle);
/// The group file's devices-read text: text 8422 with the second and the first field of Devices.
QString ProtocolDevicesReadText(const QString& devices);

/// The date lists' entries: yesterday, today, last week, this week, last month, this month, last
/// year, this year, any date (from 1 January 2003).
inline constexpr int kDatePresetCount = 9;
/// The range of a date list entry (weeks begin on Monday); false for any other index.
bool ProtocolSearchDatePreset(int index, const QDate& today, QDate* from, QDate* to);
/// Today's date for the date lists; tests set the clock (an empty function: the system's clock).
QDate ProtocolSearchToday();
void setProtocolSearchClock(std::function<QDate()> clock);

/// The single-protocol search into `list` (14 columns). root gets a trailing separator when it has
/// none. Returns the hit count; a run-time failure is reported under the procedure's name and gives
/// the hits so far.
int32_t fkt_FileProtocolSearch(QString& root, const QString& yearFrom, const QString& monthFrom,
                               const QString& dayFrom, const QString& yearTo, const QString& monthTo,
                               const QString& dayTo, const QString& component, const QString& charge,
                               const QString& partSerialNo, int16_t resultChoice, const QString& programName,
                               const QString& programNo, const QString& station, uint8_t stationKind,
                               ProtocolRowModel& list, ProtocolSearchSink& sink);

/// The group-protocol search into `list` (11 columns).
int32_t fkt_FileGroupProtocolSearch(QString& root, const QString& yearFrom, const QString& monthFrom,
                                    const QString& dayFrom, const QString& yearTo, const QString& monthTo,
                                    const QString& dayTo, const QString& component, const QString& charge,
                                    const QString& partSerialNo, int16_t resultChoice, ProtocolRowModel& list,
                                    ProtocolSearchSink& sink);

/// A search that the results store answers alone, run on a thread of its own for a window that goes on
/// with its events meanwhile (nothing there waits for the store). Where the store answers searches over
/// root (its data folder, or the other lines of a store of many), covers every day folder of the range
/// and every criterion reaches its statement, the thread reads the store's rows folder by folder in the
/// walk's order (each folder of the result looked at once: a file changed in place is read again) and
/// hands them to the list in runs of at most kRunRows rows, queued to the thread that started the
/// search, which lists them as the walk lists them (same rows, order and columns). Ending the search
/// (cancel(), or a new search started) lists nothing more of it at once; its thread stops at its next
/// folder or run of rows, and the object deletes itself once the thread has ended.
class ProtocolStoreSearch : public QObject {
    Q_OBJECT
public:
    /// The criteria as fkt_FileProtocolSearch and fkt_FileGroupProtocolSearch take them.
    struct Form {
        bool group = false;
        QString root;
        QString yearFrom, monthFrom, dayFrom, yearTo, monthTo, dayTo;
        QString component, charge, partSerialNo;
        int16_t resultChoice = kResultBoth;
        QString programName = QStringLiteral("*");
        QString programNo = QStringLiteral("*");
        QString station = QStringLiteral("*");
        uint8_t stationKind = kStationByName;
        /// The lines and the line column, as ProtocolSearchSink::lines and lineColumn.
        QString lines;
        bool lineColumn = false;
    };
    /// How a search ended: every row listed; the store cannot answer it whole (nothing more is listed:
    /// the caller walks); cancelled.
    enum class End { Listed, Walk, Cancelled };
    /// Rows a run hands to the list at most.
    static constexpr int kRunRows = 4096;

    /// Starts the search into list (cleared now) when the store may answer it; null when it cannot (the
    /// caller walks). Called on the thread that owns the list.
    static ProtocolStoreSearch* start(const Form& form, ProtocolRowModel& list);
    ~ProtocolStoreSearch() override;

    /// Ends the search now: ended(Cancelled) is told at once and nothing more reaches the list.
    void cancel();
    /// Whether it has not ended yet.
    bool running() const { return !ended_; }
    int32_t hits() const;
    /// The protocol files of the folders the store answers for (known with the first run).
    int32_t candidates() const { return candidates_; }
    /// Leaf folders of this line the store answered for.
    int32_t storeFolders() const { return storeFolders_; }

    /// Searches not deleted yet (their threads may still run).
    static int alive();
    /// Tests: the rows of a run at most from now on (0: kRunRows), and what the search's thread calls
    /// each time it has handed a run over (empty: nothing).
    static void setRunRows(int rows);
    static void setRunHandedOver(std::function<void()> hook);

signals:
    /// A run of rows was listed (the list shows them); hits: rows listed so far.
    void listed(int32_t hits);
    /// The search ended (once).
    void ended(tormelle::ProtocolStoreSearch::End end, int32_t hits);

private:
    struct State;
    struct Run;
    ProtocolStoreSearch(const Form& form, ProtocolRowModel& list);
    /// On the search's thread: the store's rows in runs, and the end.
    void work();
    /// On the starting thread: a run of rows listed (the last one ends the search).
    void takeRun(const Run& run);
    void finish(End end);
    std::unique_ptr<State> s_;
    bool ended_ = false;
    int32_t storeFolders_ = 0;
    int32_t candidates_ = 0;
};

/// The eleven cells of a cycle protocol file's row as a folder's listing shows them (the protocol
/// viewer's list takes them with the file's path): read from its head, a damaged file's cells when it
/// holds none.
QStringList ProtocolListCellsOfFile(const QString& path);

/// Lists the group protocol files (groupFiles) or the cycle protocol files of one folder into `list`
/// (16 columns), enables the open button when it listed a row and returns the number of rows. A
/// run-time failure goes to the caller.
int32_t fkt_FileListFolderProtocols(const QString& folder, bool groupFiles, ProtocolRowModel& list,
                                    ProtocolSearchSink& sink);

}  // namespace tormelle
