#include "protocols/modProtocolSearch.h"

#include "platform/PlatformFiles.h"
#include "protocols/ProtocolRowModel.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDir>
#include <algorithm>
#include <optional>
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
// The group search's caption is this text in every language.
const char* const kGroupSearchCaption = "Suche Gruppenmessprotokolle...";

// Maximum characters of each key as the lists show it.
constexpr int kMaxResult = 10;
constexpr int kMaxTime = 25;
constexpr int kMaxComponent = 33;
constexpr int kMaxBatch = 33;
constexpr int kMaxIndex = 75;
constexpr int kMaxProgramName = 13;
constexpr int kMaxProgramNo = 3;
constexpr int kMaxDevice = 11;
constexpr int kMaxCaption = 11;
constexpr int kMaxGroupCaption = 17;
constexpr int kMaxRemark = 65;
constexpr int kMaxDevices = 20;
constexpr int kMaxCircle = 20;

const QByteArray kBasic("BASIC");
const QByteArray kGroupA("GROUPA");

const QList<QByteArray>& CycleKeys()
{
    static const QList<QByteArray> keys = {"Result", "Time", "Component", "Batch", "Index", "ProgramName",
                                           "ProgramNo", "Device", "Caption", "GroupCaption", "Remark"};
    return keys;
}

const QList<QByteArray>& GroupKeys()
{
    static const QList<QByteArray> keys = {"Result", "Time", "Component", "Batch", "Index", "Circle",
                                           "Remark", "Devices", "ProgramName", "ProgramNo", "Device",
                                           "Caption", "GroupCaption"};
    return keys;
}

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
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(entries[i].name.toUpper(), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return entries[a.second].name < entries[b.second].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(entries[k.second]));
    return sorted;
}

/// A match pattern made when it is first needed, so that a malformed one fails where the old
/// program's comparison failed (at the first file that reaches its test).
class LazyPattern {
public:
    explicit LazyPattern(const QString& text)
        : text_(text)
    {
    }
    bool matches(const QString& value)
    {
        if (!pattern_)
            pattern_.emplace(text_);
        return pattern_->matches(value);
    }

private:
    QString text_;
    std::optional<LikePattern> pattern_;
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

bool ResultPasses(const QString& result, int16_t choice)
{
    if (choice == kResultOnlyOk)
        return !result.startsWith(QLatin1String("NI"));
    if (choice == kResultOnlyNok)
        return !result.startsWith(QLatin1String("IO"));
    return true;
}

/// A leaf folder with the names of its candidate files.
struct Leaf {
    QString relative;               ///< year, month-day and leaf folder, joined by the separator
    std::vector<FolderEntry> files;  ///< entries that match the file pattern, in listing order
};

struct WalkCriteria {
    int32_t from = 0;  ///< yyyymmdd
    int32_t to = 0;
};

int32_t DateNumber(const QString& year, const QString& month, const QString& day)
{
    return CLng(year) * 10000 + CLng(month) * 100 + CLng(day);
}

/// Steps 2 to 5 of the walk: the leaf folders in range with their candidate files.
std::vector<Leaf> CollectLeaves(const QString& root, const WalkCriteria& range, const QString& extension,
                                ProtocolSearchSink& sink, Pump& pump)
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
    std::vector<QString> dayFolders;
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
                dayFolders.push_back(year + sep + e.name);
        }
    }
    for (const QString& day : dayFolders) {
        for (const FolderEntry& e : SortedListing(root + day)) {
            pump.maybe();
            if (e.kind != EntryKind::Folder || e.name.startsWith(QLatin1Char('.')))
                continue;
            leaves.push_back({day + sep + e.name, {}});
        }
        if (sink.cancelled())
            return {};
    }
    // Counting pass: one listing per leaf folder, kept for the main pass.
    for (Leaf& leaf : leaves) {
        for (FolderEntry& e : SortedListing(root + leaf.relative))
            if (HasExtension(e.name, extension))
                leaf.files.push_back(std::move(e));
        sink.candidates += static_cast<int32_t>(leaf.files.size());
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

/// The value columns of a damaged file's row: the mark in the result column, nothing of the file.
QStringList DamagedRow(qsizetype valueColumns)
{
    QStringList row{fkt_SystemGetText(kTextDamaged)};
    while (row.size() < valueColumns)
        row << QString();
    return row;
}

/// Tests one file's header; the row when it matches.
std::optional<QStringList> TestFile(const IniSections& h, HeaderFilter& filter)
{
    const QString result = h.value(kBasic, "Result", kMaxResult);
    if (!ResultPasses(result, filter.resultChoice))
        return std::nullopt;
    const QString batch = h.value(kBasic, "Batch", kMaxBatch);
    if (!filter.charge.matches(batch))
        return std::nullopt;
    const QString index = h.value(kBasic, "Index", kMaxIndex);
    if (!filter.partSerialNo.matches(index))
        return std::nullopt;
    const QString component = h.value(kBasic, "Component", kMaxComponent);
    if (!filter.component.matches(component))
        return std::nullopt;
    if (filter.group) {
        return QStringList{ProtocolResultText(result),
                           h.value(kBasic, "Time", kMaxTime),
                           component,
                           batch,
                           index,
                           h.value(kGroupA, "Remark", kMaxRemark),
                           ProtocolDevicesReadText(h.value(kGroupA, "Devices", kMaxDevices))};
    }
    const QString programName = h.value(kBasic, "ProgramName", kMaxProgramName);
    if (!filter.programName.matches(programName))
        return std::nullopt;
    const QString programNo = h.value(kBasic, "ProgramNo", kMaxProgramNo);
    if (!filter.programNo.matches(programNo))
        return std::nullopt;
    const QString device = h.value(kBasic, "Device", kMaxDevice);
    const QString caption = h.value(kBasic, "Caption", kMaxCaption);
    const QString groupCaption = h.value(kBasic, "GroupCaption", kMaxGroupCaption);
    const QString& stationValue = filter.stationKind == kStationByName     ? caption
                                  : filter.stationKind == kStationBySerial ? device
                                                                         : groupCaption;
    if (!filter.station.matches(stationValue))
        return std::nullopt;
    return QStringList{ProtocolResultText(result),
                       h.value(kBasic, "Time", kMaxTime),
                       component,
                       batch,
                       index,
                       programName,
                       programNo,
                       caption,
                       groupCaption,
                       device,
                       h.value(kBasic, "Remark", kMaxRemark)};
}

/// The six date texts: year, month and day of the first and of the last day.
struct DateTexts {
    const QString& yearFrom;
    const QString& monthFrom;
    const QString& dayFrom;
    const QString& yearTo;
    const QString& monthTo;
    const QString& dayTo;
};

int32_t RunSearch(const char* procName, QString& root, const DateTexts& dates, HeaderFilter& filter,
                  ProtocolRowModel& list, ProtocolSearchSink& sink)
{
    int32_t hits = 0;
    bool progressShown = false;
    sink.candidates = 0;
    sink.opened = 0;
    list.clear();
    TrapErrorsVoid(procName, [&] {
        const int32_t from = DateNumber(dates.yearFrom, dates.monthFrom, dates.dayFrom);
        const int32_t to = DateNumber(dates.yearTo, dates.monthTo, dates.dayTo);
        if (!EndsWithSeparator(root))
            root += Separator();
        sink.normalPointer();
        Pump pump(sink);
        const QString extension = filter.group ? QStringLiteral(".qpg") : QStringLiteral(".qpo");
        const std::vector<Leaf> leaves = CollectLeaves(root, {from, to}, extension, sink, pump);
        const int32_t total = sink.candidates;
        if (total == 0 || sink.cancelled())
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
        for (const Leaf& leaf : leaves) {
            const QString folder = root + leaf.relative + sep;
            sink.openFolder = open.open(folder) ? &open : nullptr;
            for (const FolderEntry& e : leaf.files) {
                if (e.kind == EntryKind::File) {
                    ++sink.opened;
                    const IniSections header = sink.readHeader(folder + e.name, sections, keys);
                    if (header.read) {
                        const bool damaged = HoldsNoHead(header);
                        std::optional<QStringList> row =
                            damaged ? std::optional<QStringList>(DamagedRow(filter.group ? 7 : 11)) : TestFile(header, filter);
                        if (row) {
                            ++hits;
                            if (filter.group) {
                                const QString circle = header.value(kBasic, "Circle", kMaxCircle);
                                *row << e.name << leaf.relative << root << (damaged ? QString() : ProtocolCycleTimeText(circle));
                            } else {
                                *row << e.name << leaf.relative << root;
                            }
                            list.addRow(*row, true);
                            if (hits == 1)
                                sink.sizeColumns();
                        }
                    }
                }
                if (pump.due()) {
                    const bool goOn = sink.progressStep(FormatInsertParam(progressText, QString::number(hits), totalText),
                                                        hits);
                    pump.restart();
                    if (!goOn)
                        return;
                } else if (sink.cancelled()) {
                    return;
                }
            }
        }
        // The last count stays readable however fast the walk was.
        sink.progressStep(FormatInsertParam(progressText, QString::number(hits), totalText), hits);
    });
    sink.sizeColumns();
    if (progressShown)
        sink.progressEnd();
    return hits;
}

}  // namespace

IniSections ProtocolSearchSink::readHeader(const QString& path, const QList<QByteArray>& sections,
                                           const QList<QByteArray>& keys)
{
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

int32_t fkt_FileListFolderProtocols(const QString& folder, bool groupFiles, ProtocolRowModel& list,
                                    ProtocolSearchSink& sink)
{
    list.clear();
    sink.candidates = 0;
    sink.opened = 0;
    const QString extension = groupFiles ? QStringLiteral(".qpg") : QStringLiteral(".qpo");
    std::vector<FolderEntry> entries;
    for (FolderEntry& e : SortedListing(folder))
        if (HasExtension(e.name, extension))
            entries.push_back(std::move(e));
    const int32_t total = static_cast<int32_t>(entries.size());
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
    Pump pump(sink);
    ReadOnlyFolder open;
    struct OpenFolderScope {
        ProtocolSearchSink& sink;
        ~OpenFolderScope() { sink.openFolder = nullptr; }
    } openScope{sink};
    if (total > 0 && open.open(folder + sep))
        sink.openFolder = &open;
    for (const FolderEntry& e : entries) {
        if (e.kind == EntryKind::File) {
            ++sink.opened;
            const IniSections h = sink.readHeader(folder + sep + e.name, sections, keys);
            if (h.read && HoldsNoHead(h)) {
                ++files;
                list.addRow(DamagedRow(11) << e.name << folder << QString() << QString() << QString(), true);
            } else if (h.read) {
                ++files;
                const QByteArray remarkSection = groupFiles ? kGroupA : kBasic;
                QStringList row{ProtocolResultText(h.value(kBasic, "Result", kMaxResult)),
                                h.value(kBasic, "Time", kMaxTime),
                                h.value(kBasic, "Component", kMaxComponent),
                                h.value(kBasic, "Batch", kMaxBatch),
                                h.value(kBasic, "Index", kMaxIndex),
                                h.value(kBasic, "ProgramName", kMaxProgramName),
                                h.value(kBasic, "ProgramNo", kMaxProgramNo),
                                h.value(kBasic, "Caption", kMaxCaption),
                                h.value(kBasic, "GroupCaption", kMaxGroupCaption),
                                h.value(kBasic, "Device", kMaxDevice),
                                h.value(remarkSection, "Remark", kMaxRemark),
                                e.name,
                                folder,
                                QString()};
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
