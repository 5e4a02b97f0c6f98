#include "protocols/modProtocolSearch.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformSystem.h"
#include "protocols/ProtocolRowModel.h"
#include "records/AppSettings.h"
#include "records/RuntimeError.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/ResultStoreSearch.h"
#include "resultstore/modResultStore.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modJobs.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <deque>
#include <future>
#include <vector>

namespace tormelle {

namespace {

// Texts of the lists and the progress dialog.
constexpr int kTextSearchingCycles = 9533;
constexpr int kTextSearchingGroups = 9531;
constexpr int kTextFoundOfPossible = 7692;
constexpr int kTextDevicesRead = 8422;
constexpr int kTextInstrumentSerial = 2806;
constexpr int kTextDamaged = 9850;  ///< "Damaged": the result column of a file that holds no protocol head
constexpr int kTextOtherLinesUnread = 9971;  ///< "The protocols of the other lines could not be read from …"
constexpr int kTextLineColumn = 9970;        ///< "Line": the title of the line column
// The group search's caption is this text in every language.
const char* const kGroupSearchCaption = "Suche Gruppenmessprotokolle...";

// Maximum characters of each key as the lists show it.
constexpr int kMaxResult = ListedMaxChars(kValueResult);
constexpr int kMaxTime = ListedMaxChars(kValueTime);
constexpr int kMaxComponent = ListedMaxChars(kValueComponent);
constexpr int kMaxBatch = ListedMaxChars(kValueBatch);
constexpr int kMaxIndex = ListedMaxChars(kValueIndex);
constexpr int kMaxProgramName = ListedMaxChars(kValueProgramName);
constexpr int kMaxProgramNo = ListedMaxChars(kValueProgramNo);
constexpr int kMaxDevice = ListedMaxChars(kValueDevice);
constexpr int kMaxCaption = ListedMaxChars(kValueCaption);
constexpr int kMaxGroupCaption = ListedMaxChars(kValueGroupCaption);
constexpr int kMaxRemark = ListedMaxChars(kValueRemark);
constexpr int kMaxDevices = ListedMaxChars(kValueDevices);
constexpr int kMaxCircle = ListedMaxChars(kValueCircle);

const QByteArray kBasic("BASIC");
const QByteArray kGroupA("GROUPA");

const QList<QByteArray>& CycleKeys() { return ListedKeys(ProtocolKind::Cycle); }

const QList<QByteArray>& GroupKeys() { return ListedKeys(ProtocolKind::Group); }

QString Separator() { return QString(QDir::separator()); }

bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator());
}

bool IsDigits(const QString& name, int count)
{
    if (name.size() != count)
        return false;
    for (const QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool HasExtension(const QString& name, const QString& extension)
{
    return name.endsWith(extension, Qt::CaseInsensitive);
}

/// A folder's entries in the order of their upper-case names (as the system that keeps names
/// without regard to case lists them); entries that differ only in case keep the order of their
/// names.
std::vector<FolderEntry> SortedListing(const QString& folder, bool* ok = nullptr)
{
    std::vector<FolderEntry> entries;
    const bool listed = PlatformListFolder(folder, &entries);
    if (ok)
        *ok = listed;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return ListedNameLess(a.name, b.name); });
    return entries;
}

/// A match pattern made when it is first needed, so that a malformed one fails where the old
/// program's comparison failed (at the first file that reaches its test).
class LazyPattern {
public:
    explicit LazyPattern(const QString& text)
        : text_(text)
    {
    }
    const QString& text() const { return text_; }
    bool matches(const QString& value)
    {
        if (!pattern_)
            pattern_.emplace(text_);
        return pattern_->matches(value);
    }
    /// The pattern made now for helper threads to match with (it does not change afterwards), or
    /// null when it is malformed: that is left to matches() at the first file that reaches it.
    const LikePattern* ready()
    {
        if (!pattern_ && !malformed_) {
            try {
                pattern_.emplace(text_);
            } catch (const RuntimeError&) {
                malformed_ = true;
            }
        }
        return pattern_ ? &*pattern_ : nullptr;
    }

private:
    QString text_;
    std::optional<LikePattern> pattern_;
    bool malformed_ = false;
};

int& PumpInterval()
{
    static int ms = kProtocolSearchPumpMs;
    return ms;
}

/// Lets pending messages run at most every ProtocolSearchPumpMs().
class Pump {
public:
    explicit Pump(ProtocolSearchSink& sink)
        : sink_(sink)
    {
        timer_.start();
    }
    bool due() const { return timer_.elapsed() >= PumpInterval(); }
    void restart() { timer_.restart(); }
    void maybe()
    {
        if (due())
            now();
    }
    void now()
    {
        sink_.pumpMessages();
        timer_.restart();
    }

private:
    ProtocolSearchSink& sink_;
    QElapsedTimer timer_;
};

bool ResultPasses(QStringView result, int16_t choice)
{
    if (choice == kResultOnlyOk)
        return !result.startsWith(QLatin1String("NI"));
    if (choice == kResultOnlyNok)
        return !result.startsWith(QLatin1String("IO"));
    return true;
}

/// The entries of a leaf folder that match the file pattern, in listing order: their names one after
/// the other in one text, and their kinds (a long walk keeps a few blocks per folder, not one per file).
class LeafFiles {
public:
    void add(const FolderEntry& e)
    {
        names_ += e.name;
        ends_.push_back(static_cast<quint32>(names_.size()));
        kinds_.push_back(e.kind);
    }
    /// Gives back what growing left unused.
    void squeeze()
    {
        names_.squeeze();
        ends_.shrink_to_fit();
        kinds_.shrink_to_fit();
    }
    size_t size() const { return ends_.size(); }
    EntryKind kind(size_t i) const { return kinds_[i]; }
    QString name(size_t i) const
    {
        const quint32 begin = i == 0 ? 0 : ends_[i - 1];
        return names_.mid(begin, ends_[i] - begin);
    }

private:
    QString names_;
    std::vector<quint32> ends_;
    std::vector<EntryKind> kinds_;
};

/// A leaf folder with its candidate files.
struct Leaf {
    QString relative;  ///< year, month-day and leaf folder, joined by the separator
    LeafFiles files;
    qint64 storeFolder = 0;  ///< the results store answers for the folder (its id there); its files are not listed
};

/// Pool threads that help reading heads: the reads wait on the system more than they compute, so a
/// few more than for other jobs.
constexpr int kHeadReadHelpers = 5;

/// The length of the next run of jobs done together: it grows while runs are quick and shrinks when
/// they are slow (a slow drive), so that a run lasts a few milliseconds and pending messages still
/// run in time between runs.
class RunLength {
public:
    RunLength(size_t first, size_t longest)
        : length_(first)
        , longest_(longest)
    {
    }
    size_t length() const { return length_; }
    /// Starts timing a run.
    void start() { took_.start(); }
    /// After a run of `done` jobs.
    void ended(size_t done)
    {
        const qint64 ms = took_.elapsed();
        if (ms < kQuickRunMs && done == length_)
            length_ = std::min(length_ * 2, longest_);
        else if (ms > kSlowRunMs)
            length_ = std::max<size_t>(length_ / 2, 1);
    }

private:
    static constexpr qint64 kQuickRunMs = 4;
    static constexpr qint64 kSlowRunMs = 12;
    size_t length_;
    size_t longest_;
    QElapsedTimer took_;
};

struct WalkCriteria {
    int32_t from = 0;  ///< yyyymmdd
    int32_t to = 0;
};

int32_t DateNumber(const QString& year, const QString& month, const QString& day)
{
    return CLng(year) * 10000 + CLng(month) * 100 + CLng(day);
}

/// Steps 2 to 5 of the walk: the leaf folders in range with their candidate files. A leaf folder of a
/// day the results store covers is handed to the store, which makes its rows whole when it changed; the
/// files of those it answers for are not listed.
std::vector<Leaf> CollectLeaves(const QString& root, const WalkCriteria& range, const QString& extension,
                                ProtocolSearchSink& sink, Pump& pump, ResultStoreSearch* store)
{
    std::vector<Leaf> leaves;
    const QString sep = Separator();
    const int32_t yearFrom = range.from / 10000;
    const int32_t yearTo = range.to / 10000;
    bool listed = false;
    const std::vector<FolderEntry> years = SortedListing(root, &listed);
    if (!listed)
        return leaves;
    std::vector<QString> yearFolders;
    for (const FolderEntry& e : years) {
        pump.maybe();
        if (e.kind != EntryKind::Folder || !IsDigits(e.name, 4))
            continue;
        const int32_t y = e.name.toInt();
        if (y >= yearFrom && y <= yearTo)
            yearFolders.push_back(e.name);
    }
    std::vector<std::pair<int32_t, QString>> dayFolders;
    for (const QString& year : yearFolders) {
        const int y = year.toInt();
        for (const FolderEntry& e : SortedListing(root + year)) {
            pump.maybe();
            if (sink.cancelled())
                return {};
            if (e.kind != EntryKind::Folder || !IsDigits(e.name, 4))
                continue;
            const int m = e.name.left(2).toInt();
            const int d = e.name.mid(2).toInt();
            if (!QDate(y, m, d).isValid())
                continue;
            const int32_t date = y * 10000 + m * 100 + d;
            if (date >= range.from && date <= range.to)
                dayFolders.emplace_back(date, year + sep + e.name);
        }
    }
    if (store)
        store->setBetween([p = &pump, s = &sink] {
            p->maybe();
            return s->cancelled();
        });
    for (const auto& [date, day] : dayFolders) {
        const bool stored = store && store->covers(date);
        for (const FolderEntry& e : SortedListing(root + day)) {
            pump.maybe();
            if (e.kind != EntryKind::Folder || !IsLeafFolderName(e.name))
                continue;
            Leaf leaf{day + sep + e.name, {}};
            if (stored) {
                leaf.storeFolder = store->prepareLeaf(date, QDir::fromNativeSeparators(leaf.relative));
                pump.maybe();
            }
            leaves.push_back(std::move(leaf));
            if (sink.cancelled())
                return {};
        }
        if (sink.cancelled())
            return {};
    }
    // Counting pass: one listing per leaf folder, kept for the main pass; runs of folders are listed
    // together by this thread and a few helpers.
    RunLength run(4, 64);
    for (size_t first = 0; first < leaves.size();) {
        const size_t n = std::min(run.length(), leaves.size() - first);
        run.start();
        RunJobsConcurrently(static_cast<qsizetype>(n), [&](qsizetype k) {
            Leaf& leaf = leaves[first + static_cast<size_t>(k)];
            if (leaf.storeFolder != 0)
                return;
            for (const FolderEntry& e : SortedListing(root + leaf.relative))
                if (HasExtension(e.name, extension))
                    leaf.files.add(e);
            leaf.files.squeeze();
        }, kHeadReadHelpers);
        run.ended(n);
        for (size_t l = first; l < first + n; ++l)
            sink.candidates += static_cast<int32_t>(leaves[l].storeFolder != 0 ? store->files(leaves[l].storeFolder)
                                                                               : static_cast<qint64>(leaves[l].files.size()));
        first += n;
        pump.maybe();
        if (sink.cancelled())
            return {};
    }
    return leaves;
}

/// The criteria of one search and how a file's header becomes a row.
struct HeaderFilter {
    bool group = false;
    int16_t resultChoice = kResultBoth;
    LazyPattern component;
    LazyPattern charge;
    LazyPattern partSerialNo;
    LazyPattern programName;
    LazyPattern programNo;
    LazyPattern station;
    uint8_t stationKind = kStationByName;
};

/// Whether a file that carries a protocol's name holds no protocol head ([BASIC]): empty, garbage,
/// another kind of file. No criterion can be tested on it: it is listed, marked as damaged.
bool HoldsNoHead(const IniSections& h) { return !h.hasSection(kBasic); }

/// The value cells of a found row, one after the other in one text (a hit takes one block, not one
/// per cell).
class HitCells {
public:
    static constexpr int kMaxCells = 12;
    void clear()
    {
        text_.resize(0);
        count_ = 0;
        time = {};
    }
    /// Room for a row's usual texts.
    void reserve() { text_.reserve(160); }
    /// Appends a value of the head as the next cell (the section by its number, the key by its folded
    /// name); the new cell.
    QStringView appendValue(const IniSections& h, int section, const QByteArray& foldedKey, int maxChars)
    {
        h.appendFoldedValue(section, foldedKey, maxChars, &text_);
        return close();
    }
    QStringView append(QStringView text)
    {
        text_.append(text);
        return close();
    }
    int size() const { return count_; }
    QStringView at(int cell) const
    {
        const qsizetype begin = cell == 0 ? 0 : ends_[static_cast<size_t>(cell - 1)];
        return QStringView(text_).mid(begin, ends_[static_cast<size_t>(cell)] - begin);
    }
    /// A cell as a text that reads these characters in place (valid while the cells are unchanged).
    QString raw(int cell) const
    {
        const QStringView v = at(cell);
        return QString::fromRawData(v.data(), v.size());
    }

    /// The time cell read as a stored time where the row was found (a row found on a helper thread);
    /// its column is -1 when it was not read.
    ProtocolRowModel::ReadTime time;

private:
    QStringView close()
    {
        const qsizetype begin = count_ == 0 ? 0 : ends_[static_cast<size_t>(count_ - 1)];
        ends_[static_cast<size_t>(count_)] = static_cast<quint32>(text_.size());
        ++count_;
        return QStringView(text_).mid(begin);
    }
    QString text_;
    std::array<quint32, kMaxCells> ends_{};
    int count_ = 0;
};

/// The value columns of a damaged file's row: the mark in the result column, nothing of the file.
void DamagedRow(int valueColumns, HitCells* row)
{
    row->clear();
    row->append(fkt_SystemGetText(kTextDamaged));
    while (row->size() < valueColumns)
        row->append(QStringView());
}

/// The patterns of a filter, by the key they test.
enum PatternSlot { kComponentPattern, kChargePattern, kSerialPattern, kProgramNamePattern, kProgramNoPattern,
                   kStationPattern, kPatternSlots };

LazyPattern& PatternOf(HeaderFilter& filter, int slot)
{
    switch (slot) {
    case kComponentPattern: return filter.component;
    case kChargePattern: return filter.charge;
    case kSerialPattern: return filter.partSerialNo;
    case kProgramNamePattern: return filter.programName;
    case kProgramNoPattern: return filter.programNo;
    default: return filter.station;
    }
}

/// What a test of one file's header gives.
enum class Verdict : unsigned char { NoRow, Row, Undecided };

/// The keys of the listed values as the heads keep them (folded once).
const QByteArray& FoldedKeyOf(ListedValue v)
{
    static const std::array<QByteArray, kListedValueCount> keys = [] {
        std::array<QByteArray, kListedValueCount> k;
        for (int i = 0; i < kListedValueCount; ++i)
            k[static_cast<size_t>(i)] = IniSections::foldedName(kListedValues[static_cast<size_t>(i)].key);
        return k;
    }();
    return keys[static_cast<size_t>(v)];
}

/// The values of a file's head read now, as TestValues takes them.
class HeadSource {
public:
    HeadSource(const IniSections& h, bool group)
        : h_(h)
        , basic_(h.sectionOf(kBasic))
        , groupA_(group ? h.sectionOf(kGroupA) : -1)
        , group_(group)
    {
    }
    QStringView append(HitCells* row, ListedValue v) const
    {
        return row->appendValue(h_, inGroupA(v) ? groupA_ : basic_, FoldedKeyOf(v), ListedMaxChars(v));
    }
    QString value(ListedValue v) const
    {
        return h_.value(inGroupA(v) ? kGroupA : kBasic, kListedValues[static_cast<size_t>(v)].key, ListedMaxChars(v));
    }

private:
    bool inGroupA(ListedValue v) const { return group_ && (v == kValueRemark || v == kValueDevices); }
    const IniSections& h_;
    int basic_;
    int groupA_;
    bool group_;
};

/// The values of a file as the results store keeps them (read from its head and cut the same way).
class StoredSource {
public:
    explicit StoredSource(const StoredProtocol& p)
        : p_(p)
    {
    }
    QStringView append(HitCells* row, ListedValue v) const { return row->append(p_.values[v]); }
    QString value(ListedValue v) const { return p_.values[v]; }

private:
    const StoredProtocol& p_;
};

/// Tests one file's values in the order of the criteria; match(slot, value) gives 1 when the value
/// matches that pattern, 0 when not, -1 when it cannot tell (the test ends undecided). The row's value
/// cells go to `row` as they are read (kCycleColumnCells, kGroupColumnCells give their columns); its
/// first cell is the stored result (the caller shows it in the current language).
template <typename Source, typename Match>
Verdict TestValues(const Source& src, bool group, int16_t resultChoice, uint8_t stationKind, Match&& match,
                   HitCells* row)
{
    // A value is tested where it lies among the row's cells.
    const auto passes = [&match, row](int slot, int cell, Verdict* verdict) {
        const int m = match(slot, row->raw(cell));
        if (m == 1)
            return true;
        *verdict = m == 0 ? Verdict::NoRow : Verdict::Undecided;
        return false;
    };
    Verdict verdict = Verdict::NoRow;
    row->clear();
    if (!ResultPasses(src.append(row, kValueResult), resultChoice))
        return Verdict::NoRow;
    src.append(row, kValueBatch);
    if (!passes(kChargePattern, 1, &verdict))
        return verdict;
    src.append(row, kValueIndex);
    if (!passes(kSerialPattern, 2, &verdict))
        return verdict;
    src.append(row, kValueComponent);
    if (!passes(kComponentPattern, 3, &verdict))
        return verdict;
    if (group) {
        src.append(row, kValueTime);
        src.append(row, kValueRemark);
        row->append(ProtocolDevicesReadText(src.value(kValueDevices)));
        return Verdict::Row;
    }
    src.append(row, kValueProgramName);
    if (!passes(kProgramNamePattern, 4, &verdict))
        return verdict;
    src.append(row, kValueProgramNo);
    if (!passes(kProgramNoPattern, 5, &verdict))
        return verdict;
    src.append(row, kValueDevice);
    src.append(row, kValueCaption);
    src.append(row, kValueGroupCaption);
    const int stationCell = stationKind == kStationByName ? 7 : stationKind == kStationBySerial ? 6 : 8;
    if (!passes(kStationPattern, stationCell, &verdict))
        return verdict;
    src.append(row, kValueTime);
    src.append(row, kValueRemark);
    return Verdict::Row;
}

template <typename Match>
Verdict TestHeader(const IniSections& h, bool group, int16_t resultChoice, uint8_t stationKind, Match&& match,
                   HitCells* row)
{
    return TestValues(HeadSource(h, group), group, resultChoice, stationKind, std::forward<Match>(match), row);
}

/// The cells of a row read by TestHeader in the order of the list's value columns.
constexpr int kCycleColumnCells[] = {0, 9, 3, 1, 2, 4, 5, 7, 8, 6, 10};
/// The list's column of the stored time.
constexpr int kTimeColumn = 1;
constexpr int kGroupColumnCells[] = {0, 4, 3, 1, 2, 5, 6};

/// Tests one file's values here, where a malformed pattern fails the search; whether `row` holds the
/// row it matches.
template <typename Source>
bool TestSource(const Source& src, HeaderFilter& filter, HitCells* row)
{
    const Verdict v = TestValues(src, filter.group, filter.resultChoice, filter.stationKind,
                                 [&filter](int slot, const QString& value) {
                                     return PatternOf(filter, slot).matches(value) ? 1 : 0;
                                 },
                                 row);
    return v == Verdict::Row;
}

bool TestFile(const IniSections& h, HeaderFilter& filter, HitCells* row)
{
    return TestSource(HeadSource(h, filter.group), filter, row);
}

/// Every criterion of a filter as the store's one statement tests it; false when a pattern is
/// malformed (the rows are tested here then, so that it fails where the walk fails: at the first file
/// that reaches its test).
bool CriteriaFor(HeaderFilter& filter, StoreCriteria* criteria)
{
    for (int slot = 0; slot < kPatternSlots; ++slot)
        if (!PatternOf(filter, slot).ready())
            return false;
    criteria->results = filter.resultChoice == kResultOnlyOk    ? StoreCriteria::Results::NoNotGood
                        : filter.resultChoice == kResultOnlyNok ? StoreCriteria::Results::NoGood
                                                                : StoreCriteria::Results::All;
    const ListedValue station = filter.stationKind == kStationByName     ? kValueCaption
                                : filter.stationKind == kStationBySerial ? kValueDevice
                                                                         : kValueGroupCaption;
    const std::pair<int, ListedValue> values[] = {{kChargePattern, kValueBatch},       {kSerialPattern, kValueIndex},
                                                  {kComponentPattern, kValueComponent}, {kProgramNamePattern, kValueProgramName},
                                                  {kProgramNoPattern, kValueProgramNo}, {kStationPattern, station}};
    criteria->matches.clear();
    for (const auto& [slot, value] : values) {
        // The group search tests neither the program nor the station.
        if (filter.group && (slot == kStationPattern || slot == kProgramNamePattern || slot == kProgramNoPattern))
            continue;
        if (!PatternOf(filter, slot).ready()->matchesEverything())
            criteria->matches.push_back({value, PatternOf(filter, slot).text()});
    }
    return true;
}

/// The cells of a row the store found by every criterion (StoreCriteria): read as a file's head is
/// read by the test, without testing anything again.
template <typename Source>
void ListSource(const Source& src, HeaderFilter& filter, HitCells* row)
{
    TestValues(src, filter.group, kResultBoth, filter.stationKind, [](int, const QString&) { return 1; }, row);
}

/// A filter's patterns made for helper threads (null: malformed, left to the walk), and the rest of
/// its criteria. Only the cycle search tests on helper threads (the group search's rows ask the
/// texts of the current language).
struct ReadyFilter {
    const LikePattern* patterns[kPatternSlots] = {};
    int16_t resultChoice = kResultBoth;
    uint8_t stationKind = kStationByName;

    explicit ReadyFilter(HeaderFilter& filter)
        : resultChoice(filter.resultChoice)
        , stationKind(filter.stationKind)
    {
        for (int slot = 0; slot < kPatternSlots; ++slot)
            patterns[slot] = PatternOf(filter, slot).ready();
    }
    Verdict test(const IniSections& h, HitCells* row) const
    {
        const Verdict v = TestHeader(h, false, resultChoice, stationKind,
                                     [this](int slot, const QString& value) {
                                         return matchSlot(slot, value);
                                     },
                                     row);
        if (v == Verdict::Row) {
            // The time is read here too, in the forms that need nothing of the program's settings
            // (the others are left to the walk): the walk only adds the row.
            ProtocolRowModel::ReadTime& t = row->time;
            if (ReadPlainStoredDateTimeFields(row->raw(kCycleColumnCells[kTimeColumn]), &t.day, &t.time, &t.valid))
                t.column = kTimeColumn;
        }
        return v;
    }
    int matchSlot(int slot, const QString& value) const
    {
        const LikePattern* p = patterns[slot];
        return p ? (p->matches(value) ? 1 : 0) : -1;
    }
};

/// A file's head read ahead, and with a filter given, the test of it made at the same time.
/// The reader that fills a slot also frees what the slot held before: the walk frees nothing read
/// on helper threads.
struct HeadAhead {
    QString name;  ///< the file's name
    QString path;  ///< its folder's path and its name
    IniSections head;
    Verdict verdict = Verdict::Undecided;  ///< Undecided: not tested (or a malformed pattern reached)
    HitCells row;                          ///< the row when the verdict is Row
};

/// Reads the heads of the candidate files ahead of the walk, and tests them with the filter when one
/// is given: a few helper threads take the next files in the walk's order, each file once, while the
/// walk takes the heads in that order as they are ready (and reads the next ones itself while it
/// waits). At most kWindow files are read ahead of the walk. Each leaf folder is held open while its
/// files are read, so that a file is opened by its name alone.
class HeadsAhead {
public:
    /// folders: the path of each leaf (with its trailing separator), parallel to leaves. waiting: called
    /// while the walk waits for a head (it lets pending messages run when they are due).
    HeadsAhead(const std::vector<Leaf>& leaves, const std::vector<QString>& folders, const QList<QByteArray>& sections,
               const QList<QByteArray>& keys, const ReadyFilter* filter, std::function<void()> waiting)
        : leaves_(leaves)
        , folders_(folders)
        , sections_(sections)
        , keys_(keys)
        , filter_(filter)
        , waiting_(std::move(waiting))
        , open_(leaves.size())
        , slots_(kWindow)
    {
        for (size_t l = 0; l < leaves.size(); ++l)
            for (size_t f = 0; f < leaves[l].files.size(); ++f)
                if (leaves[l].files.kind(f) == EntryKind::File)
                    order_.push_back({static_cast<quint32>(l), static_cast<quint32>(f)});
        const int helpers = static_cast<int>(std::min<qsizetype>(std::min(QThread::idealThreadCount() - 1, kHeadReadHelpers),
                                                                 static_cast<qsizetype>(order_.size()) - 1));
        for (int h = 0; h < helpers; ++h) {
            running_.fetch_add(1);
            if (!QThreadPool::globalInstance()->tryStart([this] { help(); })) {
                running_.fetch_sub(1);
                break;
            }
        }
    }

    ~HeadsAhead()
    {
        stop_.store(true);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.notify_all();
            changed_.wait(lock, [this] { return running_.load() == 0; });
        }
        for (std::atomic<ReadOnlyFolder*>& f : open_)
            delete f.load();
    }

    HeadsAhead(const HeadsAhead&) = delete;
    HeadsAhead& operator=(const HeadsAhead&) = delete;

    /// The head of leaves[leaf].files[file], a regular file by its listing; files are asked for in the
    /// walk's order, each once.
    HeadAhead* next(size_t leaf, size_t file)
    {
        if (taken_ > 0)
            release();
        const size_t index = consumed_.load();
        if (index >= order_.size() || order_[index].first != leaf || order_[index].second != file)
            return nullptr;  // not the walk's order: the caller reads it itself
        Slot& slot = slots_[index % kWindow];
        QElapsedTimer waited;
        waited.start();
        while (slot.state.load() != kDone) {
            if (claimAndRead())
                continue;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                mainWaiting_.store(true);
                changed_.wait_for(lock, std::chrono::milliseconds(2), [&slot] { return slot.state.load() == kDone; });
                mainWaiting_.store(false);
            }
            if (waiting_ && waited.elapsed() >= 2) {
                waiting_();
                waited.restart();
            }
        }
        // Leaves before this file's leaf are read whole: their folders are no longer needed.
        while (closedBefore_ < leaf) {
            delete open_[closedBefore_].exchange(nullptr);
            ++closedBefore_;
        }
        taken_ = 1;
        return &slot.ahead;
    }

private:
    static constexpr size_t kWindow = 1024;
    static constexpr size_t kRefill = 256;  ///< free slots that wake the waiting helpers
    static constexpr int kFree = 0;
    static constexpr int kReading = 1;
    static constexpr int kDone = 2;

    struct Slot {
        HeadAhead ahead;
        std::atomic<int> state{kFree};
    };

    /// The walk is done with the head it took last: its slot is free for the file kWindow further on.
    void release()
    {
        const size_t index = consumed_.load();
        Slot& slot = slots_[index % kWindow];
        slot.state.store(kFree);
        consumed_.store(index + 1);
        taken_ = 0;
        // Waiting helpers wake once a run of slots is free, not for each one.
        if ((index + 1) % kRefill == 0 && helpersWaiting_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.notify_all();
        }
    }

    /// Takes the next file within the window and reads its head; false when there is none to take.
    bool claimAndRead()
    {
        size_t index = claimed_.load();
        do {
            if (index >= order_.size() || index >= consumed_.load() + kWindow || stop_.load())
                return false;
        } while (!claimed_.compare_exchange_weak(index, index + 1));
        Slot& slot = slots_[index % kWindow];
        slot.state.store(kReading);
        const auto [leaf, file] = order_[index];
        HeadAhead& a = slot.ahead;
        a.name = leaves_[leaf].files.name(file);
        a.path = folders_[leaf] + a.name;
        a.verdict = Verdict::Undecided;
        const ReadOnlyFolder* folder = folderOf(leaf);
        a.head = folder ? IniReadSections(*folder, a.name, sections_, keys_) : IniReadSections(a.path, sections_, keys_);
        if (filter_ && a.head.read && !HoldsNoHead(a.head))
            a.verdict = filter_->test(a.head, &a.row);
        slot.state.store(kDone);
        if (mainWaiting_.load()) {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.notify_all();
        }
        return true;
    }

    /// The leaf's folder, opened by the first thread that needs it; null when it cannot be opened.
    const ReadOnlyFolder* folderOf(size_t leaf)
    {
        ReadOnlyFolder* f = open_[leaf].load();
        if (!f) {
            std::lock_guard<std::mutex> lock(openMutex_);
            f = open_[leaf].load();
            if (!f) {
                f = new ReadOnlyFolder;
                f->open(folders_[leaf]);
                open_[leaf].store(f);
            }
        }
        return f->isOpen() ? f : nullptr;
    }

    /// A helper thread: reads ahead until every file is taken or the walk ends.
    void help()
    {
        while (!stop_.load() && claimed_.load() < order_.size()) {
            if (claimAndRead())
                continue;
            std::unique_lock<std::mutex> lock(mutex_);
            helpersWaiting_.fetch_add(1);
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] {
                return stop_.load() || claimed_.load() + kRefill <= consumed_.load() + kWindow;
            });
            helpersWaiting_.fetch_sub(1);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        running_.fetch_sub(1);
        changed_.notify_all();
    }

    const std::vector<Leaf>& leaves_;
    const std::vector<QString>& folders_;
    const QList<QByteArray>& sections_;
    const QList<QByteArray>& keys_;
    const ReadyFilter* filter_;
    std::function<void()> waiting_;
    std::vector<std::pair<quint32, quint32>> order_;  ///< leaf and file of every regular file, walk order
    std::vector<std::atomic<ReadOnlyFolder*>> open_;  ///< by leaf: its folder while its files are read
    size_t closedBefore_ = 0;                         ///< leaves before this one have their folders closed
    std::vector<Slot> slots_;
    std::atomic<size_t> claimed_{0};                  ///< files taken by a reader
    std::atomic<size_t> consumed_{0};                 ///< files the walk is done with
    int taken_ = 0;                                   ///< 1 while the walk holds the head it took last
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};                     ///< helper threads at work
    std::atomic<bool> mainWaiting_{false};
    std::atomic<int> helpersWaiting_{0};
    std::mutex mutex_;
    std::mutex openMutex_;
    std::condition_variable changed_;
};

/// Hands a head read ahead to the sink for the next readHeader call; whether the sink took it.
class HeadAheadScope {
public:
    HeadAheadScope(ProtocolSearchSink& sink, HeadAhead* ahead)
        : sink_(sink)
        , given_(ahead != nullptr)
    {
        sink_.headAhead = ahead ? &ahead->head : nullptr;
    }
    ~HeadAheadScope() { sink_.headAhead = nullptr; }
    HeadAheadScope(const HeadAheadScope&) = delete;
    HeadAheadScope& operator=(const HeadAheadScope&) = delete;
    /// Whether the sink's readHeader handed out the head read ahead (the default does).
    bool taken() const { return given_ && sink_.headAhead == nullptr; }

private:
    ProtocolSearchSink& sink_;
    bool given_;
};

/// The six date texts: year, month and day of the first and of the last day.
struct DateTexts {
    const QString& yearFrom;
    const QString& monthFrom;
    const QString& dayFrom;
    const QString& yearTo;
    const QString& monthTo;
    const QString& dayTo;
};

/// Adds the rows a search finds to its list as the lists show them: the value cells in the list's
/// columns (the result in the current language), the file's name, its leaf folder and the root (and
/// its line where the list shows the lines).
class FoundRows {
public:
    FoundRows(ProtocolRowModel& list, bool group, bool lineColumn)
        : list_(list)
        , group_(group)
        , lineColumn_(lineColumn)
        , columnCells_(group ? kGroupColumnCells : kCycleColumnCells)
        , valueColumns_(group ? 7 : 11)
        , lastResultText_(ProtocolResultText(QString()))
    {
    }
    int valueColumns() const { return valueColumns_; }
    int32_t hits() const { return hits_; }
    void add(const HitCells& row, bool damaged, QStringView name, QStringView relative, QStringView rootText,
             QStringView line, const QString& circleText)
    {
        ++hits_;
        QStringView result = row.at(0);
        if (!damaged) {
            // Few result words: each is looked up once.
            if (result != lastResult_) {
                lastResult_ = result.toString();
                lastResultText_ = ProtocolResultText(lastResult_);
            }
            result = lastResultText_;
        }
        QStringView cells[16];
        int n = 0;
        cells[n++] = result;
        for (int c = 1; c < valueColumns_ && c < row.size(); ++c)
            cells[n++] = damaged ? QStringView() : row.at(columnCells_[c]);
        cells[n++] = name;
        cells[n++] = relative;
        cells[n++] = rootText;
        if (group_)
            cells[n++] = circleText;
        if (lineColumn_)
            cells[n++] = line;
        list_.addRowViews(cells, n, true, -1, damaged ? nullptr : &row.time);
    }

private:
    ProtocolRowModel& list_;
    bool group_;
    bool lineColumn_;
    const int* columnCells_;
    int valueColumns_;
    QString lastResult_;
    QString lastResultText_;
    int32_t hits_ = 0;
};

/// Lists a row the store gave: a damaged file's row as the walk marks it; a protocol's row read as a
/// file's head is read, untested where the store's statement tested every criterion (exact), else
/// tested here. `own` holds the cells meanwhile. Whether it was listed.
bool ListStoredRow(const StoredProtocol& p, bool exact, HeaderFilter& filter, HitCells* own, FoundRows& found,
                   QStringView relative, QStringView rootText, QStringView line)
{
    if (p.state == StoredState::Damaged) {
        DamagedRow(found.valueColumns(), own);
        found.add(*own, true, p.name, relative, rootText, line, QString());
        return true;
    }
    if (p.state != StoredState::Protocol)
        return false;
    const StoredSource src(p);
    if (exact)
        ListSource(src, filter, own);
    if (!exact && !TestSource(src, filter, own))
        return false;
    found.add(*own, false, p.name, relative, rootText, line,
              filter.group ? ProtocolCycleTimeText(src.value(kValueCircle)) : QString());
    return true;
}

int32_t RunSearch(const char* procName, QString& root, const DateTexts& dates, HeaderFilter& filter,
                  ProtocolRowModel& list, ProtocolSearchSink& sink)
{
    int32_t hits = 0;
    bool progressShown = false;
    sink.candidates = 0;
    sink.opened = 0;
    sink.storeFolders = 0;
    list.clear();
    // The rows found are shown to the list's views once, at the end (the first one also at once, for
    // the first sizing of the columns): a view told of rows while the walk goes on lays out all of
    // its rows again each time messages run.
    HeldProtocolRows hold(list);
    TrapErrorsVoid(procName, [&] {
        const int32_t from = DateNumber(dates.yearFrom, dates.monthFrom, dates.dayFrom);
        const int32_t to = DateNumber(dates.yearTo, dates.monthTo, dates.dayTo);
        if (!EndsWithSeparator(root))
            root += Separator();
        sink.normalPointer();
        Pump pump(sink);
        const ProtocolKind kind = filter.group ? ProtocolKind::Group : ProtocolKind::Cycle;
        const QString extension = ProtocolKindEnding(kind);
        // The results store answers for the days it covers when root is its data folder.
        std::optional<ResultStoreSearch> store;
        if (ResultStore::instance().answersSearches()) {
            store.emplace(root, kind, from, to);
            StoreCriteria criteria;
            if (store->usable() && CriteriaFor(filter, &criteria))
                store->setCriteria(std::move(criteria));
            else if (!store->usable())
                store.reset();
        }
        // The lines of a store of many lines: this line's files (the walk, helped by the store), and the
        // other lines' rows from the store.
        const QString thisLine = store ? store->line() : QString();
        const bool ownLine = sink.lines.isEmpty() || sink.lines == QLatin1String("*") || sink.lines == thisLine;
        QStringList otherLines;
        if (store && sink.lines == QLatin1String("*"))
            otherLines = store->otherLines();
        else if (store && !ownLine)
            otherLines << sink.lines;
        const std::vector<Leaf> leaves =
            ownLine ? CollectLeaves(root, {from, to}, extension, sink, pump, store ? &*store : nullptr) : std::vector<Leaf>();
        if (store)
            sink.storeFolders = store->foldersAnswered();
        const int32_t total = sink.candidates;
        if (sink.cancelled() || (total == 0 && otherLines.isEmpty()))
            return;
        sink.progressStart(filter.group ? QString::fromLatin1(kGroupSearchCaption) : fkt_SystemGetText(kTextSearchingCycles),
                           total);
        progressShown = true;
        const QString progressText = fkt_SystemGetText(kTextFoundOfPossible);
        const QString totalText = QString::number(total);
        const QList<QByteArray> sections = filter.group ? QList<QByteArray>{kBasic, kGroupA} : QList<QByteArray>{kBasic};
        const QList<QByteArray>& keys = filter.group ? GroupKeys() : CycleKeys();
        const QString sep = Separator();
        // Messages run here once: the listing may have gone most of an interval without them.
        pump.now();
        ReadOnlyFolder open;
        struct OpenFolderScope {
            ProtocolSearchSink& sink;
            ~OpenFolderScope() { sink.openFolder = nullptr; }
        } openScope{sink};
        std::vector<QString> folders;
        folders.reserve(leaves.size());
        for (const Leaf& leaf : leaves)
            folders.push_back(root + leaf.relative + sep);
        // The cycle search tests the heads where it reads them; the group search here.
        std::optional<ReadyFilter> ready;
        if (sink.readAhead && !filter.group)
            ready.emplace(filter);
        std::optional<HeadsAhead> ahead;
        if (sink.readAhead)
            ahead.emplace(leaves, folders, sections, keys, ready ? &*ready : nullptr, [&pump] { pump.maybe(); });
        HitCells own;  ///< a row tested or marked here
        own.reserve();
        FoundRows found(list, filter.group, sink.lineColumn);
        const int valueColumns = found.valueColumns();

        // Adds a found row: its value cells, the file's name, its leaf folder and the root (and its line
        // where the list shows the lines).
        const auto addLineFound = [&](const HitCells& row, bool damaged, QStringView name, QStringView relative,
                                      QStringView rootText, QStringView line, const QString& circleText) {
            found.add(row, damaged, name, relative, rootText, line, circleText);
            ++hits;
            if (hits == 1) {
                list.showNewRows();
                sink.sizeColumns();
            }
        };
        // A row the store gave.
        const auto addStored = [&](const StoredProtocol& p, QStringView relative, QStringView rootText, QStringView line) {
            const int32_t before = found.hits();
            ListStoredRow(p, store->exact(), filter, &own, found, relative, rootText, line);
            if (found.hits() != before) {
                ++hits;
                if (hits == 1) {
                    list.showNewRows();
                    sink.sizeColumns();
                }
            }
        };
        const auto addFound = [&](const HitCells& row, bool damaged, QStringView name, const Leaf& leaf,
                                  const QString& circleText) {
            addLineFound(row, damaged, name, leaf.relative, root, thisLine, circleText);
        };
        // Messages and the progress between files; false once the user has cancelled.
        const auto step = [&]() -> bool {
            if (pump.due()) {
                const bool goOn = sink.progressStep(FormatInsertParam(progressText, QString::number(hits), totalText),
                                                    hits);
                pump.restart();
                return goOn;
            }
            return !sink.cancelled();
        };
        // One file of a walked folder: its head (read ahead, or read now), tested and listed.
        const auto walkFile = [&](const Leaf& leaf, const QString& folder, HeadAhead* read, const QString& ownName) {
            ++sink.opened;
            // A head read ahead comes with its name and path, made on the helper thread.
            const QString& name = read ? read->name : ownName;
            const HeadAheadScope given(sink, read);
            IniSections header = sink.readHeader(read ? read->path : folder + name, sections, keys);
            if (header.read) {
                const bool damaged = HoldsNoHead(header);
                // The row's value cells: the test's own row read ahead stays in its slot.
                const HitCells* row = nullptr;
                if (damaged) {
                    DamagedRow(valueColumns, &own);
                    row = &own;
                } else if (given.taken() && read->verdict == Verdict::Row) {
                    row = &read->row;
                } else if (!given.taken() || read->verdict == Verdict::Undecided) {
                    if (TestFile(header, filter, &own))
                        row = &own;
                }
                if (row) {
                    QString circleText;
                    if (filter.group)
                        circleText = damaged ? QString()
                                             : ProtocolCycleTimeText(header.value(kBasic, "Circle", kMaxCircle));
                    addFound(*row, damaged, name, leaf, circleText);
                }
            }
            // The head goes back to its slot: the helper that fills the slot next frees it.
            if (given.taken())
                read->head = std::move(header);
        };

        std::vector<StoredProtocol> storedRows;
        for (size_t l = 0; l < leaves.size(); ++l) {
            const Leaf& leaf = leaves[l];
            const QString& folder = folders[l];
            if (leaf.storeFolder != 0) {
                if (store->rows(leaf.storeFolder, &storedRows)) {
                    // The rows the store keeps of the folder, tested as the files' heads are.
                    for (const StoredProtocol& p : storedRows) {
                        addStored(p, leaf.relative, root, thisLine);
                        if (!step())
                            return;
                    }
                    continue;
                }
                // The store could not give them: the folder's files are read here.
                sink.openFolder = open.open(folder) ? &open : nullptr;
                for (const FolderEntry& e : SortedListing(folder)) {
                    if (e.kind == EntryKind::File && HasExtension(e.name, extension))
                        walkFile(leaf, folder, nullptr, e.name);
                    if (!step())
                        return;
                }
                sink.openFolder = nullptr;
                continue;
            }
            if (!ahead)
                sink.openFolder = open.open(folder) ? &open : nullptr;
            for (size_t f = 0; f < leaf.files.size(); ++f) {
                if (leaf.files.kind(f) == EntryKind::File) {
                    HeadAhead* read = ahead ? ahead->next(l, f) : nullptr;
                    walkFile(leaf, folder, read, read ? QString() : leaf.files.name(f));
                }
                if (!step())
                    return;
            }
        }
        // The other lines' rows, tested as this line's; each opens through the folder by which this
        // computer reaches that line's data folder (empty when none is set: the window names the line).
        if (!otherLines.isEmpty()) {
            bool stopped = false;
            store->setBetween([p = &pump, s = &sink] {
                p->maybe();
                return s->cancelled();
            });
            const bool given = store->otherLineRows(otherLines, [&](const StoredFolder& folder,
                                                                    std::vector<StoredProtocol>& rows) {
                const QString lineRoot = ProtocolSearchLineFolder(folder.line);
                const QString relative = QDir::toNativeSeparators(folder.path);
                for (const StoredProtocol& p : rows) {
                    addStored(p, relative, lineRoot, folder.line);
                    if (!step()) {
                        stopped = true;
                        return false;
                    }
                }
                return true;
            });
            if (stopped)
                return;
            if (!given)
                RaiseRuntimeError(kErrPathFileAccess,
                                  TextWith(kTextOtherLinesUnread, ResultStoreShownName(ResultStore::instance().config())));
        }
        // The last count stays readable however fast the walk was.
        sink.progressStep(FormatInsertParam(progressText, QString::number(hits), totalText), hits);
    });
    hold.end();
    // The walk's listings and the heads read on helper threads are freed: their memory goes back.
    PlatformReleaseFreeMemory();
    sink.sizeColumns();
    if (progressShown)
        sink.progressEnd();
    return hits;
}

}  // namespace

IniSections ProtocolSearchSink::readHeader(const QString& path, const QList<QByteArray>& sections,
                                           const QList<QByteArray>& keys)
{
    if (headAhead) {
        IniSections head = std::move(*headAhead);
        headAhead = nullptr;
        return head;
    }
    if (openFolder) {
        const QString& folder = openFolder->path();
        if (path.size() > folder.size() && path.startsWith(folder))
            return IniReadSections(*openFolder, path.mid(folder.size()), sections, keys);
    }
    return IniReadSections(path, sections, keys);
}

bool ProtocolSearchDatePreset(int index, const QDate& today, QDate* from, QDate* to)
{
    const int w = today.dayOfWeek();  // Monday 1 … Sunday 7
    switch (index) {
    case 0: *from = *to = today.addDays(-1); return true;
    case 1: *from = *to = today; return true;
    case 2:
        *from = today.addDays(-(w + 6));
        *to = from->addDays(6);
        return true;
    case 3:
        *from = today.addDays(1 - w);
        *to = today;
        return true;
    case 4: {
        const QDate monthBefore = today.addMonths(-1);
        *from = QDate(monthBefore.year(), monthBefore.month(), 1);
        *to = from->addMonths(1).addDays(-1);
        return true;
    }
    case 5:
        *from = QDate(today.year(), today.month(), 1);
        *to = today;
        return true;
    case 6:
        *from = QDate(today.year() - 1, 1, 1);
        *to = QDate(today.year() - 1, 12, 31);
        return true;
    case 7:
        *from = QDate(today.year(), 1, 1);
        *to = today;
        return true;
    case 8:
        *from = QDate(2003, 1, 1);
        *to = today;
        return true;
    default: return false;
    }
}

namespace {

std::function<QDate()>& ClockSlot()
{
    static std::function<QDate()> clock;
    return clock;
}

}  // namespace

int ProtocolSearchPumpMs() { return PumpInterval(); }

void setProtocolSearchPumpMs(int ms) { PumpInterval() = ms; }

QDate ProtocolSearchToday()
{
    const std::function<QDate()>& clock = ClockSlot();
    return clock ? clock() : QDate::currentDate();
}

void setProtocolSearchClock(std::function<QDate()> clock) { ClockSlot() = std::move(clock); }

QString ProtocolSearchLineHeader() { return fkt_SystemGetText(kTextLineColumn); }

QString ProtocolSearchLineFolder(const QString& line)
{
    for (const auto& [name, folder] : appSettings().arrResultStoreLineFolders) {
        if (name != line || folder.trimmed().isEmpty())
            continue;
        const QString f = QDir::toNativeSeparators(folder.trimmed());
        return EndsWithSeparator(f) ? f : f + Separator();
    }
    return QString();
}

QStringList ProtocolSearchSingleHeaders()
{
    const QString serial = FormatInsertParam(fkt_SystemGetText(kTextInstrumentSerial), appPaths().strDeviceKind);
    QStringList t;
    for (int n : {5105, 5106, 5107, 5108, 5109, 5118, 5119, 5120, 5121})
        t << fkt_SystemGetText(n);
    t << serial;
    for (int n : {5110, 5114, 9508, 9509})
        t << fkt_SystemGetText(n);
    return t;
}

QStringList ProtocolSearchGroupHeaders()
{
    QStringList t;
    for (int n : {5105, 5106, 5107, 5108, 5109, 5110, 5111, 5114, 9508, 9509, 5112})
        t << fkt_SystemGetText(n);
    return t;
}

QStringList ProtocolSearchManualHeaders()
{
    QStringList t = ProtocolSearchSingleHeaders();
    t << fkt_SystemGetText(5111) << fkt_SystemGetText(5112);
    return t;
}

QString ProtocolResultText(const QString& result) { return fkt_FormatConvertExpressionToEnglish(result); }

QString ProtocolCycleTimeText(const QString& circle)
{
    const QString sep = appPaths().strDecimalSep.isEmpty() ? QStringLiteral(".") : appPaths().strDecimalSep;
    QString text = circle;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.replace(QLatin1Char('.'), sep);
    double value = 0;
    if (!ParseLocaleNumber(text, sep, QString(), value))
        return text + QStringLiteral(" s");
    QString shown = QString::number(value, 'f', 2);
    if (shown == QLatin1String("-0.00"))
        shown = QStringLiteral("0.00");
    shown.replace(QLatin1Char('.'), sep);
    return shown + QStringLiteral(" s");
}

QString ProtocolDevicesReadText(const QString& devices)
{
    const QString sep = QStringLiteral(",");
    return FormatInsertParam(fkt_SystemGetText(kTextDevicesRead), fkt_FormatExtractSpecParameter(devices, 2, false, sep),
                             fkt_FormatExtractSpecParameter(devices, 1, false, sep));
}

int32_t fkt_FileProtocolSearch(QString& root, const QString& yearFrom, const QString& monthFrom,
                               const QString& dayFrom, const QString& yearTo, const QString& monthTo,
                               const QString& dayTo, const QString& component, const QString& charge,
                               const QString& partSerialNo, int16_t resultChoice, const QString& programName,
                               const QString& programNo, const QString& station, uint8_t stationKind,
                               ProtocolRowModel& list, ProtocolSearchSink& sink)
{
    HeaderFilter filter{false, resultChoice, LazyPattern(component), LazyPattern(charge), LazyPattern(partSerialNo),
                    LazyPattern(programName), LazyPattern(programNo), LazyPattern(station), stationKind};
    return RunSearch("fkt_FileProtocolSearch", root, {yearFrom, monthFrom, dayFrom, yearTo, monthTo, dayTo}, filter, list,
                     sink);
}

int32_t fkt_FileGroupProtocolSearch(QString& root, const QString& yearFrom, const QString& monthFrom,
                                    const QString& dayFrom, const QString& yearTo, const QString& monthTo,
                                    const QString& dayTo, const QString& component, const QString& charge,
                                    const QString& partSerialNo, int16_t resultChoice, ProtocolRowModel& list,
                                    ProtocolSearchSink& sink)
{
    const QString any = QStringLiteral("*");
    HeaderFilter filter{true, resultChoice, LazyPattern(component), LazyPattern(charge), LazyPattern(partSerialNo),
                    LazyPattern(any), LazyPattern(any), LazyPattern(any), kStationByName};
    return RunSearch("fkt_FileGroupProtocolSearch", root, {yearFrom, monthFrom, dayFrom, yearTo, monthTo, dayTo}, filter,
                     list, sink);
}

// ---------------------------------------------------------------------------------------------
// The search the store answers, on a thread of its own

namespace {

/// A run is handed over once it holds kRunRows rows, or once this long went by since the last one
/// (the first rows show soon) [ms].
constexpr qint64 kStoreRunMs = 50;
/// Folders whose files are looked at on helper threads while the store gives the next folders' rows.
constexpr size_t kFoldersAhead = 6;

std::atomic<int>& RunRows()
{
    static std::atomic<int> rows{0};
    return rows;
}

std::function<void()>& RunHandedOver()
{
    static std::function<void()> hook;
    return hook;
}

int& AliveSearches()
{
    static int alive = 0;
    return alive;
}

HeaderFilter FilterOf(const ProtocolStoreSearch::Form& f)
{
    const QString any = QStringLiteral("*");
    if (f.group)
        return HeaderFilter{true, f.resultChoice, LazyPattern(f.component), LazyPattern(f.charge),
                            LazyPattern(f.partSerialNo), LazyPattern(any), LazyPattern(any), LazyPattern(any),
                            kStationByName};
    return HeaderFilter{false,
                        f.resultChoice,
                        LazyPattern(f.component),
                        LazyPattern(f.charge),
                        LazyPattern(f.partSerialNo),
                        LazyPattern(f.programName),
                        LazyPattern(f.programNo),
                        LazyPattern(f.station),
                        f.stationKind};
}

}  // namespace

struct ProtocolStoreSearch::Run {
    /// Rows of one folder (a run takes a folder's rows as they are, or a part of them).
    struct Slice {
        std::shared_ptr<const std::vector<StoredProtocol>> rows;
        size_t begin = 0;
        size_t end = 0;
        QString relative;  ///< the leaf folder, as the list shows it
        QString line;      ///< the rows' line (its name where it is another line's)
        bool otherLine = false;
    };
    std::vector<Slice> slices;
    size_t count = 0;  ///< rows of the slices
    bool last = false;  ///< the search's end comes with it
    End end = End::Listed;
    int32_t storeFolders = 0;
    int32_t candidates = 0;
};

struct ProtocolStoreSearch::State {
    State(const Form& f, ProtocolRowModel& rows)
        : form(f)
        , filter(FilterOf(f))
        , list(&rows)
        , found(rows, f.group, f.lineColumn)
    {
    }
    Form form;
    HeaderFilter filter;
    StoreCriteria criteria;
    ResultStoreConfig config;
    bool ownFolder = false;
    QString root;  ///< with its separator
    int32_t from = 0;
    int32_t to = 0;
    QPointer<ProtocolRowModel> list;
    FoundRows found;
    HitCells own;
    QHash<QString, QString> lineRoots;  ///< the folders through which other lines' files are reached
    std::atomic<bool> stop{false};
    std::thread thread;
};

ProtocolStoreSearch::ProtocolStoreSearch(const Form& form, ProtocolRowModel& list)
    : s_(std::make_unique<State>(form, list))
{
    ++AliveSearches();
}

ProtocolStoreSearch::~ProtocolStoreSearch()
{
    s_->stop.store(true);
    if (s_->thread.joinable())
        s_->thread.join();
    --AliveSearches();
}

int ProtocolStoreSearch::alive() { return AliveSearches(); }

void ProtocolStoreSearch::setRunRows(int rows) { RunRows().store(rows); }

void ProtocolStoreSearch::setRunHandedOver(std::function<void()> hook) { RunHandedOver() = std::move(hook); }

ProtocolStoreSearch* ProtocolStoreSearch::start(const Form& form, ProtocolRowModel& list)
{
    ResultStore& store = ResultStore::instance();
    if (!store.answersSearches())
        return nullptr;
    QString root = form.root;
    if (!EndsWithSeparator(root))
        root += Separator();
    // As the walk takes the store's help: over its data folder, or the other lines of a store of many
    // from a computer without a data folder of its own.
    const bool ownFolder = store.isDataFolder(root);
    if (!ownFolder && (!store.holdsManyLines() || store.hasDataFolder()))
        return nullptr;
    std::unique_ptr<ProtocolStoreSearch> search(new ProtocolStoreSearch(form, list));
    State& s = *search->s_;
    // A malformed pattern fails where the walk fails: the walk is left to it.
    if (!CriteriaFor(s.filter, &s.criteria))
        return nullptr;
    s.config = store.searchConfig();
    s.ownFolder = ownFolder;
    s.root = root;
    s.from = DateNumber(form.yearFrom, form.monthFrom, form.dayFrom);
    s.to = DateNumber(form.yearTo, form.monthTo, form.dayTo);
    s.own.reserve();
    list.clear();
    ProtocolStoreSearch* started = search.release();
    s.thread = std::thread([started] { started->work(); });
    return started;
}

int32_t ProtocolStoreSearch::hits() const { return s_->found.hits(); }

void ProtocolStoreSearch::cancel()
{
    s_->stop.store(true);
    finish(End::Cancelled);
}

void ProtocolStoreSearch::finish(End end)
{
    if (ended_)
        return;
    ended_ = true;
    if (s_->list)
        s_->list->showNewRows();
    emit ended(end, hits());
}

void ProtocolStoreSearch::work()
{
    State& s = *s_;
    const auto stopped = [&s] { return s.stop.load(); };
    int32_t storeFolders = 0;
    int32_t candidates = 0;
    auto run = std::make_shared<Run>();
    QElapsedTimer sinceRun;
    sinceRun.start();
    const std::function<void()> handedOver = RunHandedOver();
    const auto post = [this, &handedOver](std::shared_ptr<Run> r) {
        const bool last = r->last;
        QMetaObject::invokeMethod(this, [this, r] { takeRun(*r); }, Qt::QueuedConnection);
        if (handedOver && !last)
            handedOver();
    };
    const size_t runRows = static_cast<size_t>(RunRows().load() > 0 ? RunRows().load() : kRunRows);
    // A run goes once it is long enough, or has waited long enough.
    const auto handOver = [&] {
        if (run->count == 0 || (run->count < runRows && sinceRun.elapsed() < kStoreRunMs))
            return;
        run->candidates = candidates;
        post(std::move(run));
        run = std::make_shared<Run>();
        sinceRun.restart();
    };
    // The rows handed over are freed here once listed (where they were made: the list's thread frees
    // nothing it did not make, and never waits for this thread's memory).
    std::vector<std::shared_ptr<const std::vector<StoredProtocol>>> handed;
    const auto freeListed = [&handed] {
        handed.erase(std::remove_if(handed.begin(), handed.end(), [](const auto& r) { return r.use_count() == 1; }),
                     handed.end());
    };
    // A folder's rows go into the runs as they are, in parts where a run is full.
    const auto add = [&](std::vector<StoredProtocol>&& taken, const QString& relative, const QString& line, bool other) {
        freeListed();
        auto rows = std::make_shared<const std::vector<StoredProtocol>>(std::move(taken));
        handed.push_back(rows);
        for (size_t begin = 0; begin < rows->size();) {
            const size_t n = std::min(rows->size() - begin, runRows - run->count);
            run->slices.push_back({rows, begin, begin + n, relative, line, other});
            run->count += n;
            begin += n;
            handOver();
        }
    };
    const ProtocolKind kind = s.form.group ? ProtocolKind::Group : ProtocolKind::Cycle;
    End end = End::Listed;
    {
        ResultStoreSearch store(s.config, s.ownFolder, kind, s.from, s.to);
        end = [&]() -> End {
            if (!store.usable())
                return End::Walk;
            store.setCriteria(s.criteria);
            store.setBetween(stopped);
            const QString thisLine = store.line();
            const QString& lines = s.form.lines;
            const bool ownLine = lines.isEmpty() || lines == QLatin1String("*") || lines == thisLine;
            QStringList otherLines;
            if (lines == QLatin1String("*"))
                otherLines = store.otherLines();
            else if (!ownLine)
                otherLines << lines;
            // This line's leaf folders in the walk's order, each made whole where its stamp says so; a
            // day the store does not cover, or a folder it cannot answer for, is left to the walk.
            std::vector<std::pair<qint64, QString>> leaves;
            if (ownLine) {
                if (!s.ownFolder)
                    return End::Walk;
                const QString& dataFolder = s.config.dataFolder;
                for (const DayFolder& day : ListDayFolders(dataFolder, s.from, s.to)) {
                    QStringList names;
                    if (!store.covers(day.day) || !ListDayLeaves(dataFolder, day.path, &names))
                        return End::Walk;
                    for (const QString& name : names) {
                        const QString path = day.path + QLatin1Char('/') + name;
                        const qint64 id = store.prepareLeaf(day.day, path);
                        if (stopped())
                            return End::Cancelled;
                        if (id == 0)
                            return End::Walk;
                        leaves.emplace_back(id, QDir::toNativeSeparators(path));
                    }
                }
            }
            storeFolders = static_cast<int32_t>(leaves.size());
            for (const auto& leaf : leaves)
                candidates += static_cast<int32_t>(store.files(leaf.first));
            // While the store gives a folder's rows, the files of the folders before are looked at (and
            // their rows put in the walk's order) on helper threads; the folders are handed out in order.
            struct Pending {
                qint64 id = 0;
                const QString* relative = nullptr;
                std::vector<StoredProtocol> rows;
                std::future<bool> changed;
            };
            std::deque<Pending> pending;
            const auto handOut = [&](size_t keep) -> bool {
                while (pending.size() > keep) {
                    Pending& p = pending.front();
                    if (p.changed.get() && !store.rowsAgain(p.id, &p.rows))
                        return false;
                    add(std::move(p.rows), *p.relative, thisLine, false);
                    pending.pop_front();
                }
                return true;
            };
            for (const auto& [id, relative] : leaves) {
                if (stopped())
                    return End::Cancelled;
                Pending& p = pending.emplace_back();
                p.id = id;
                p.relative = &relative;
                if (!store.storedRows(id, &p.rows))
                    return stopped() ? End::Cancelled : End::Walk;
                // A folder without rows of the result is not looked at: nothing goes to a helper.
                const auto policy = p.rows.empty() ? std::launch::deferred : std::launch::async;
                p.changed = std::async(policy, [&store, folder = &p] {
                    const bool changed = store.filesChanged(folder->id, folder->rows);
                    if (!changed)
                        ResultStoreSearch::sortAsWalked(&folder->rows);
                    return changed;
                });
                if (!handOut(kFoldersAhead))
                    return stopped() ? End::Cancelled : End::Walk;
            }
            if (!handOut(0))
                return stopped() ? End::Cancelled : End::Walk;
            if (otherLines.isEmpty())
                return End::Listed;
            const bool given = store.otherLineRows(otherLines, [&](const StoredFolder& folder,
                                                                   std::vector<StoredProtocol>& taken) {
                add(std::move(taken), QDir::toNativeSeparators(folder.path), folder.line, true);
                return !stopped();
            });
            if (stopped())
                return End::Cancelled;
            return given ? End::Listed : End::Walk;
        }();
    }
    // The connection is closed on this thread before the end is told.
    run->last = true;
    // What the list's thread still holds it lets go of there.
    handed.clear();
    run->end = end;
    run->storeFolders = storeFolders;
    run->candidates = candidates;
    post(std::move(run));
}

void ProtocolStoreSearch::takeRun(const Run& run)
{
    State& s = *s_;
    candidates_ = run.candidates;
    if (!ended_ && s.list && run.end != End::Walk) {
        for (const Run::Slice& slice : run.slices) {
            QString rootText = s.root;
            if (slice.otherLine) {
                auto it = s.lineRoots.find(slice.line);
                if (it == s.lineRoots.end())
                    it = s.lineRoots.insert(slice.line, ProtocolSearchLineFolder(slice.line));
                rootText = *it;
            }
            for (size_t i = slice.begin; i < slice.end; ++i)
                ListStoredRow((*slice.rows)[i], true, s.filter, &s.own, s.found, slice.relative, rootText, slice.line);
        }
        s.list->showNewRows();
        if (run.count > 0)
            emit listed(hits());
    }
    if (!run.last)
        return;
    storeFolders_ = run.storeFolders;
    finish(run.end);
    // The thread has handed over its last run: it ends now.
    deleteLater();
}

namespace {

/// The eleven cells a folder's listing shows of a protocol's head (result, time, component, batch,
/// index, program name and number, caption, group caption, device, remark).
QStringList ListedCells(const IniSections& h, bool groupFiles)
{
    const QByteArray remarkSection = groupFiles ? kGroupA : kBasic;
    return {ProtocolResultText(h.value(kBasic, "Result", kMaxResult)),
            h.value(kBasic, "Time", kMaxTime),
            h.value(kBasic, "Component", kMaxComponent),
            h.value(kBasic, "Batch", kMaxBatch),
            h.value(kBasic, "Index", kMaxIndex),
            h.value(kBasic, "ProgramName", kMaxProgramName),
            h.value(kBasic, "ProgramNo", kMaxProgramNo),
            h.value(kBasic, "Caption", kMaxCaption),
            h.value(kBasic, "GroupCaption", kMaxGroupCaption),
            h.value(kBasic, "Device", kMaxDevice),
            h.value(remarkSection, "Remark", kMaxRemark)};
}

}  // namespace

QStringList ProtocolListCellsOfFile(const QString& path)
{
    ProtocolSearchSink sink;
    const IniSections h = sink.readHeader(path, {kBasic}, CycleKeys());
    if (!h.read || HoldsNoHead(h)) {
        HitCells damaged;
        DamagedRow(11, &damaged);
        QStringList cells;
        for (int n = 0; n < 11; ++n)
            cells << damaged.at(n).toString();
        return cells;
    }
    return ListedCells(h, false);
}

int32_t fkt_FileListFolderProtocols(const QString& folder, bool groupFiles, ProtocolRowModel& list,
                                    ProtocolSearchSink& sink)
{
    list.clear();
    sink.candidates = 0;
    sink.opened = 0;
    const QString extension = groupFiles ? QStringLiteral(".qpg") : QStringLiteral(".qpo");
    std::vector<Leaf> leaves(1);
    for (const FolderEntry& e : SortedListing(folder))
        if (HasExtension(e.name, extension))
            leaves[0].files.add(e);
    const int32_t total = static_cast<int32_t>(leaves[0].files.size());
    sink.candidates = total;
    struct ProgressScope {
        ProtocolSearchSink& sink;
        bool shown = false;
        ~ProgressScope()
        {
            if (shown)
                sink.progressEnd();
        }
    } progress{sink};
    if (total > 0) {
        sink.progressStart(fkt_SystemGetText(groupFiles ? kTextSearchingGroups : kTextSearchingCycles), total);
        progress.shown = true;
    }
    const QString sep = EndsWithSeparator(folder) ? QString() : Separator();
    const QList<QByteArray> sections = groupFiles ? QList<QByteArray>{kBasic, kGroupA} : QList<QByteArray>{kBasic};
    const QList<QByteArray>& keys = groupFiles ? GroupKeys() : CycleKeys();
    const QString progressText = fkt_SystemGetText(kTextFoundOfPossible);
    const QString totalText = QString::number(total);
    int32_t files = 0;
    bool cancelled = false;
    // The rows reach the list's views once, at the end: a view told of rows while the listing goes
    // on lays out all of its rows again each time messages run.
    const HeldProtocolRows held(list);
    Pump pump(sink);
    ReadOnlyFolder open;
    struct OpenFolderScope {
        ProtocolSearchSink& sink;
        ~OpenFolderScope() { sink.openFolder = nullptr; }
    } openScope{sink};
    const std::vector<QString> folders{folder + sep};
    std::optional<HeadsAhead> ahead;
    if (sink.readAhead)
        ahead.emplace(leaves, folders, sections, keys, nullptr, [&pump] { pump.maybe(); });
    else if (total > 0 && open.open(folder + sep))
        sink.openFolder = &open;
    for (size_t f = 0; f < leaves[0].files.size(); ++f) {
        if (leaves[0].files.kind(f) == EntryKind::File) {
            const QString name = leaves[0].files.name(f);
            ++sink.opened;
            const HeadAheadScope given(sink, ahead ? ahead->next(0, f) : nullptr);
            const IniSections h = sink.readHeader(folder + sep + name, sections, keys);
            if (h.read && HoldsNoHead(h)) {
                ++files;
                HitCells damaged;
                DamagedRow(11, &damaged);
                QStringView cells[16];
                int n = 0;
                for (; n < 11; ++n)
                    cells[n] = damaged.at(n);
                for (const QStringView more : {QStringView(name), QStringView(folder), QStringView(), QStringView(),
                                               QStringView()})
                    cells[n++] = more;
                list.addRowViews(cells, n, true);
            } else if (h.read) {
                ++files;
                QStringList row = ListedCells(h, groupFiles);
                row << name << folder << QString();
                if (groupFiles)
                    row << ProtocolDevicesReadText(h.value(kGroupA, "Devices", kMaxDevices))
                        << ProtocolCycleTimeText(h.value(kBasic, "Circle", kMaxCircle));
                else
                    row << QString() << QString();
                list.addRow(row, true);
            }
        }
        if (pump.due()) {
            const bool goOn = sink.progressStep(FormatInsertParam(progressText, QString::number(files), totalText), files);
            pump.restart();
            if (!goOn) {
                cancelled = true;
                break;
            }
        } else if (sink.cancelled()) {
            cancelled = true;
            break;
        }
    }
    if (total > 0 && !cancelled)
        sink.progressStep(FormatInsertParam(progressText, QString::number(files), totalText), files);
    sink.setManualOpenEnabled(list.count() > 0);
    return list.count();
}

}  // namespace tormelle
