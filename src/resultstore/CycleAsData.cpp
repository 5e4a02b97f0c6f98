#include "resultstore/CycleAsData.h"

#include "platform/PlatformFiles.h"
#include "records/RuntimeError.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modIniSections.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <memory>
#include <optional>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace tormelle {

namespace {

constexpr int kTextNoProtocol = 9574;      ///< "The file '%%' is no measurement protocol."
constexpr int kTextCutShort = 9888;        ///< "The file '%%' is incomplete: a measurement protocol ends with its checksum …"
constexpr int kTextChecksumWrong = 9581;   ///< "The checksum of the file '%%' does not match its contents: …"
constexpr int kWindows = 3;

const QByteArray kBasic("BASIC");
const QByteArray kCurve("CURVE");
const QByteArray kChart("CCHART");
const QByteArray kEnvelope("ENVELOPE");
const QByteArray kTrend("TREND");
const QByteArray kRbd("RBD");
const QByteArray kGroupA("GROUPA");
const QByteArray kSecurity("SECURITY32");
const QByteArray kSecurityOld("SECURITY");
const QByteArray kValueKey("Value");

const std::array<QByteArray, kWindows> kWindowSections = {QByteArray("WINDOW0"), QByteArray("WINDOW1"),
                                                          QByteArray("WINDOW2")};

/// The sections of a cycle protocol read here, and their keys (the curve and table lists are not kept).
const QList<QByteArray>& CycleSections()
{
    static const QList<QByteArray> sections = {kBasic,   kCurve, kChart,    kWindowSections[0], kWindowSections[1],
                                               kWindowSections[2], kEnvelope, kTrend, kRbd, kSecurity, kSecurityOld};
    return sections;
}

const QList<QByteArray>& CycleKeys()
{
    // The reader remembers the first 64 keys asked for by bits: the frequent ones come first.
    static const QList<QByteArray> keys = [] {
        QList<QByteArray> k;
        for (int i = 0; i < 12; ++i)
            k.append("AKRV" + QByteArray::number(i));
        k += QList<QByteArray>{"Time",     "Device",    "Caption",  "GroupCaption", "ProgramNo",   "ProgramName",
                               "Component", "Batch",    "Index",    "Result",       "ResultNIO",   "ErrorCode",
                               "StoreCode", "UnitX",    "UnitY",    "Count",        "RCount",      "FTYP",
                               "FGRZ1",    "FGRZ2",     "FGRZ3",    "FGRZ4",        "FEINX",       "FEINY",
                               "FAUSX",    "FAUSY",     "FSTX",     "RESULT",       "MINX",        "MAXX",
                               "MINY",     "MAXY",      "Statistic", "NioX",        "NioY",        "Rbfu",
                               "Bpfu",     "Rbbe",      "Bpbe",     "Rbwe",         "Bpwe",        "Vaad",
                               "Vaab",     "Rbgr",      "Bpgr",     "Dstx",         "Derg",        "Value",
                               "OverX",    "OverY",     "MeasOver", "ResEnvelope",  "ResOnline",   "ResBlock"};
        return k;
    }();
    return keys;
}

/// What a read found wrong: the words, and false.
bool Fail(QString* error, const QString& words)
{
    if (error)
        *error = words;
    return false;
}

/// A number as the program writes it into files (FileNumber's rules: "." as decimal mark, an exponent
/// allowed, blanks around it; no "nan", "inf" or "1,5"), read without the locale machinery: a cycle
/// holds dozens of them and the store reads every cycle.
std::optional<double> NumberOf(QStringView text)
{
    text = text.trimmed();
    constexpr qsizetype kMostChars = 64;
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > kMostChars) {
        double n = 0;
        return FileNumber(text.toString(), &n) ? std::optional<double>(n) : std::nullopt;
    }
    char digits[kMostChars];
    qsizetype size = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return std::nullopt;
        digits[size++] = static_cast<char>(u);
    }
    const char* begin = digits;
    // A sign "+" in front, which the conversion below does not take (one after the exponent it does).
    if (*begin == '+' && size > 1 && digits[1] != '-' && digits[1] != '+')
        ++begin;
    double n = 0;
    const std::from_chars_result r = std::from_chars(begin, digits + size, n);
    if (r.ec != std::errc() || r.ptr != digits + size || !std::isfinite(n))
        return std::nullopt;
    return n;
}

template <typename T>
std::optional<T> WholeOf(const QString& text, int64_t min, int64_t max)
{
    int64_t n = 0;
    if (!FileWholeNumber(text, min, max, &n))
        return std::nullopt;
    return static_cast<T>(n);
}

/// Good (true), not good (false) or neither, as the program judges a result word: good begins with
/// "IO" ("IO", "IOW"), not good with "NI" ("NIO", "NIT").
std::optional<bool> GoodOf(const QString& word)
{
    if (word.startsWith(QLatin1String("IO")))
        return true;
    if (word.startsWith(QLatin1String("NI")))
        return false;
    return std::nullopt;
}

/// A path below the data folder with "/" separators and without a leading one: the system's separators
/// (elsewhere a backslash is a letter of a name, as the search walks the folders), or, for a path a
/// group file names, the separators of either system (it was written where the program ran).
QString PlainRelative(const QString& relativePath, bool eitherSeparator = false)
{
    QString path = QDir::fromNativeSeparators(relativePath);
    if (eitherSeparator)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

}  // namespace

// ---- the cycle's time -----------------------------------------------------------------------------

namespace {

/// The file's time text in the form the date reader takes whatever language the program runs in: the
/// blanks that some locales put before a clock mark ("1:36:20 PM" with a narrow or a no-break blank,
/// which Windows-1252 holds as "?" or as the no-break blank) become plain ones, and a time written
/// with unit letters ("14 h 07 min 09 s") takes colons.
QString PlainTimeText(const QString& text)
{
    QString t = text;
    for (QChar& c : t) {
        const char16_t u = c.unicode();
        if (u == 0x00A0 || u == 0x202F || u == 0x2009 || u == u'?' || u == u'\t')
            c = QLatin1Char(' ');
    }
    t = t.simplified();
    static const QRegularExpression units(
        QStringLiteral("(\\d{1,2}) ?h ?(\\d{2})(?: ?min(?: ?(\\d{2}) ?s)?)?$"));
    const QRegularExpressionMatch m = units.match(t);
    if (m.hasMatch()) {
        QString clock = m.captured(1) + QLatin1Char(':') + m.captured(2);
        if (m.hasCaptured(3) && !m.captured(3).isEmpty())
            clock += QLatin1Char(':') + m.captured(3);
        t = t.left(m.capturedStart()) + clock;
    }
    return t;
}

/// The instant of a local time of day and the offset of the local time then. A time the local clock
/// shows twice (the hour of a change back from summer time) is taken as the time zone gives it; a
/// time the clock skips (the hour of a change to summer time) is taken at the offset before the change.
void InstantOfLocal(const QDate& date, const QTime& time, QDateTime* utc, int* offset)
{
    QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) {
        const QDateTime before = QDateTime(date, time, Qt::UTC).addSecs(-3 * 3600);
        const QDateTime earlier(before.date(), before.time(), Qt::LocalTime);
        const int o = earlier.isValid() ? earlier.offsetFromUtc() : 0;
        *offset = o;
        *utc = QDateTime(date, time, Qt::UTC).addSecs(-o);
        return;
    }
    *offset = local.offsetFromUtc();
    *utc = local.toUTC();
}

/// InstantOfLocal, the offsets remembered by the quarter hour of the local time: the offsets of a time
/// zone change at whole quarter hours (since long before any protocol was written), so every time of
/// a quarter hour has its offset, and asking the system's time zone costs it a look at its file each
/// time. The offsets are the time zone's of the moment: they are forgotten when the zone named in the
/// environment changes, and every minute (the system's zone may be changed meanwhile).
void InstantOf(const QDate& date, const QTime& time, QDateTime* utc, int* offset)
{
    if (!date.isValid() || !time.isValid() || date.year() < 1980) {
        InstantOfLocal(date, time, utc, offset);
        return;
    }
    struct Remembered {
        QByteArray zone;
        qint64 since = 0;
        QHash<qint64, int> offsets;  ///< by the local time's day and quarter hour
    };
    thread_local Remembered r;
    const QByteArray zone = qgetenv("TZ");
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (zone != r.zone || now - r.since > 60'000 || r.offsets.size() > 100'000) {
        r.offsets.clear();
        r.zone = zone;
        r.since = now;
    }
    const qint64 quarter = date.toJulianDay() * 96 + time.hour() * 4 + time.minute() / 15;
    const auto it = r.offsets.constFind(quarter);
    if (it == r.offsets.constEnd()) {
        InstantOfLocal(date, time, utc, offset);
        r.offsets.insert(quarter, *offset);
        return;
    }
    *offset = *it;
    *utc = QDateTime(date, time, Qt::UTC).addSecs(-*it);
}

/// The file's time text read as the instant it names (invalid when it names none).
void ReadTime(const QString& text, QDateTime* utc, int* offset)
{
    *utc = QDateTime();
    *offset = 0;
    QDate date;
    QTime time;
    if (text.trimmed().isEmpty() || !ReadStoredDateTimeFields(PlainTimeText(text), &date, &time))
        return;
    InstantOf(date, time, utc, offset);
}

}  // namespace

// ---- the values ----------------------------------------------------------------------------------

namespace {

/// Adds the values of one file under their names.
class Values {
public:
    explicit Values(std::vector<CycleValue>* out) : m_out(out) {}

    /// A figure given by the file's text; nothing when the text is no number. The added value, or null.
    CycleValue* figure(const QString& name, const QString& text, const QString& unit,
                       std::optional<double> lower = {}, std::optional<double> upper = {})
    {
        const std::optional<double> n = NumberOf(text);
        if (!n)
            return nullptr;
        CycleValue v;
        v.name = name;
        v.value = *n;
        v.unit = unit;
        v.lower = lower;
        v.upper = upper;
        m_out->push_back(std::move(v));
        return &m_out->back();
    }
    CycleValue* figure(const char* name, const QString& text, const QString& unit, std::optional<double> lower = {},
                       std::optional<double> upper = {})
    {
        return figure(QString::fromLatin1(name), text, unit, lower, upper);
    }
    /// A verdict by its word: 1 good, 0 not good; nothing for a word of neither ("AUS", "NV", none).
    void verdict(const QString& name, const QString& word)
    {
        const std::optional<bool> good = GoodOf(word);
        if (!good)
            return;
        CycleValue v;
        v.name = name;
        v.value = *good ? 1 : 0;
        v.text = word;
        m_out->push_back(std::move(v));
    }
    /// A flag: 1 or 0.
    void flag(const char* name, bool on)
    {
        CycleValue v;
        v.name = QLatin1String(name);
        v.value = on ? 1 : 0;
        m_out->push_back(std::move(v));
    }

private:
    std::vector<CycleValue>* m_out;
};

/// Reads a head's values by section and key.
class Head {
public:
    explicit Head(const IniSections& s) : m_s(s) {}
    QString operator()(const QByteArray& section, const char* key) const { return m_s.value(section, key); }
    bool has(const QByteArray& section, const char* key) const
    {
        const int at = m_s.sectionOf(section);
        if (at < 0)
            return false;
        const QByteArray folded = IniSections::foldedName(key);
        return m_s.hasKey(at, folded.constData(), folded.size());
    }
    bool hasSection(const QByteArray& section) const { return m_s.hasSection(section); }

private:
    const IniSections& m_s;
};

const char* const kCurvePoints[6] = {"low", "peak", "x_min", "x_max", "end", "start"};

void CurveValues(const Head& h, const QString& unitX, const QString& unitY, Values& v)
{
    v.figure("curve.points", h(kChart, "Count"), QString());
    v.figure("curve.points_received", h(kChart, "RCount"), QString());
    // The six characteristic points: minimum Y, maximum Y, minimum X, maximum X, end and start.
    for (int p = 0; p < 6; ++p) {
        const QString stem = QStringLiteral("curve.") + QLatin1String(kCurvePoints[p]);
        v.figure(stem + QStringLiteral(".x"), h(kCurve, ("AKRV" + QByteArray::number(2 * p)).constData()), unitX);
        v.figure(stem + QStringLiteral(".y"), h(kCurve, ("AKRV" + QByteArray::number(2 * p + 1)).constData()), unitY);
    }
    // Overloads are written only when they happened.
    if (h(kBasic, "OverX") == QLatin1String("1"))
        v.flag("curve.overload.x", true);
    if (h(kBasic, "OverY") == QLatin1String("1"))
        v.flag("curve.overload.y", true);
    if (h(kCurve, "MeasOver") == QLatin1String("1"))
        v.flag("curve.memory_full", true);
}

void WindowValues(const Head& h, const QString& unitX, const QString& unitY, Values& v)
{
    for (int w = 0; w < kWindows; ++w) {
        const QByteArray& s = kWindowSections[static_cast<size_t>(w)];
        const QString type = h(s, "FTYP");
        if (!h.has(s, "FTYP") || type == QLatin1String("NV") || type == QLatin1String("AUS"))
            continue;
        const QString stem = QStringLiteral("window.%1.").arg(w + 1);
        const std::optional<double> xLow = NumberOf(h(s, "FGRZ1"));
        const std::optional<double> xHigh = NumberOf(h(s, "FGRZ2"));
        const std::optional<double> yLow = NumberOf(h(s, "FGRZ3"));
        const std::optional<double> yHigh = NumberOf(h(s, "FGRZ4"));
        v.verdict(stem + QStringLiteral("verdict"), h(s, "RESULT"));
        const auto point = [&](const QString& name, const char* x, const char* y) {
            v.figure(stem + name + QStringLiteral(".x"), h(s, x), unitX, xLow, xHigh);
            v.figure(stem + name + QStringLiteral(".y"), h(s, y), unitY, yLow, yHigh);
        };
        point(QStringLiteral("entry"), "FEINX", "FEINY");
        // A block window's exit is the point where the curve was stopped.
        point(type == QLatin1String("BLOCK") ? QStringLiteral("block") : QStringLiteral("exit"), "FAUSX", "FAUSY");
        point(QStringLiteral("min"), "MINX", "MINY");
        point(QStringLiteral("max"), "MAXX", "MAXY");
        QString statistic = h(s, "FSTX").trimmed();
        statistic.replace(QLatin1Char(','), QLatin1Char('.'));
        v.figure(stem + QStringLiteral("statistic"), statistic, QStringLiteral("%"));
    }
}

void EnvelopeValues(const Head& h, const QString& unitX, const QString& unitY, Values& v)
{
    // The envelope's results stand in its full section only (the short one holds the clinch switch).
    if (!h.has(kEnvelope, "Result"))
        return;
    v.verdict(QStringLiteral("envelope.verdict"), h(kEnvelope, "Result"));
    v.figure("envelope.statistic", h(kEnvelope, "Statistic"), QStringLiteral("%"));
    v.figure("envelope.exit.x", h(kEnvelope, "NioX"), unitX);
    v.figure("envelope.exit.y", h(kEnvelope, "NioY"), unitY);
    if (!h.hasSection(kTrend))
        return;
    v.figure("trend.statistic", h(kTrend, "Statistic"), QStringLiteral("%"));
    // The limit flags are written only when set.
    v.flag("trend.reached.envelope", h(kTrend, "ResEnvelope").trimmed() == QLatin1String("1"));
    v.flag("trend.reached.online", h(kTrend, "ResOnline").trimmed() == QLatin1String("1"));
    v.flag("trend.reached.block", h(kTrend, "ResBlock").trimmed() == QLatin1String("1"));
    v.figure("trend.limit_point.x", h(kTrend, "NioX"), unitX);
    v.figure("trend.limit_point.y", h(kTrend, "NioY"), unitY);
}

/// A number in the instrument's transfer form ("Vaad", "Vaab"), as the protocol reader decodes it.
QString TransferNumberText(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    if (!FileNumber(digits) || digits.contains(QLatin1Char('e'), Qt::CaseInsensitive) || digits.contains(QLatin1Char('+')))
        return QString();
    QString decoded = fkt_FormatConvTransferValue(text);
    if (decoded.endsWith(QLatin1Char('-')))
        decoded = QLatin1Char('-') + decoded.chopped(1);
    return decoded;
}

void ClinchValues(const Head& h, const QString& unitX, Values& v)
{
    if (!h.hasSection(kRbd))
        return;
    const QStringList derg = h(kRbd, "Derg").split(QLatin1Char(','));
    const QStringList dstx = h(kRbd, "Dstx").split(QLatin1Char(','));
    struct Thickness {
        const char* stem;
        const char* on;
        const char* rated;
        const char* value;
        const char* x;
        const char* limits;
        int word;  ///< field of the verdict word in "Derg"; the next says whether the cycle has a value
        int statistic;
    };
    static constexpr Thickness kThicknesses[] = {{"rbd", "Rbfu", "Rbbe", "Rbwe", "Vaad", "Rbgr", 0, 0},
                                                 {"bpd", "Bpfu", "Bpbe", "Bpwe", "Vaab", "Bpgr", 2, 1}};
    for (const Thickness& t : kThicknesses) {
        const QString stem = QStringLiteral("clinch.") + QLatin1String(t.stem) + QLatin1Char('.');
        v.verdict(stem + QStringLiteral("verdict"), derg.value(t.word).trimmed());
        if (h(kRbd, t.on).trimmed() != QLatin1String("1"))
            continue;
        // "0" in the field after the word: the cycle has no value of this thickness.
        if (derg.value(t.word + 1).trimmed() != QLatin1String("0")) {
            // Two limits (lower, upper) or four (lower, lower warning, upper warning, upper).
            const QStringList limits = h(kRbd, t.limits).split(QLatin1Char(','));
            const bool four = limits.size() >= 4 && !limits.value(3).trimmed().isEmpty();
            const std::optional<double> lower = NumberOf(limits.value(0));
            const std::optional<double> upper = NumberOf(limits.value(four ? 3 : 1));
            CycleValue* value = v.figure(stem + QStringLiteral("value"), h(kRbd, t.value), unitX, lower, upper);
            if (value && four) {
                value->lowerWarning = NumberOf(limits.value(1));
                value->upperWarning = NumberOf(limits.value(2));
            }
            v.figure(stem + QStringLiteral("x"), TransferNumberText(h(kRbd, t.x)), unitX);
        }
        if (h(kRbd, t.rated).trimmed() == QLatin1String("1"))
            v.figure(stem + QStringLiteral("statistic"), dstx.value(t.statistic).trimmed(), QStringLiteral("%"));
    }
}

}  // namespace

// ---- the files ---------------------------------------------------------------------------------

namespace {

/// A text key of [BASIC] in full: the section reader keeps a value's first kIniSectionValueChars
/// characters, and a value that long is taken from the whole text.
class FullTexts {
public:
    FullTexts(const QByteArray& bytes, const IniSections& s) : m_bytes(bytes), m_s(s) {}
    QString operator()(const QByteArray& section, const char* key)
    {
        const QString kept = m_s.value(section, key);
        if (kept.size() < kIniSectionValueChars)
            return kept;
        if (!m_doc)
            m_doc = std::make_unique<IniDocument>(IniDocument::fromBytes(m_bytes));
        QByteArray whole;
        return m_doc->value(section, key, &whole) ? FromAnsi(whole) : kept;
    }

private:
    const QByteArray& m_bytes;
    const IniSections& m_s;
    std::unique_ptr<IniDocument> m_doc;
};

/// Whether the file's checksum fits what it covers and nothing stands behind it.
bool ChecksumFits(const QByteArray& bytes, const Head& h)
{
    if (h.hasSection(kSecurity)) {
        const std::optional<int32_t> stored = WholeOf<int32_t>(h(kSecurity, "Value"), 0, 65535);
        return stored && *stored == ChecksumCrc16(ChecksumCoveredBytes(bytes)) && ChecksumEndsTheFile(bytes);
    }
    // The older form, of files of earlier versions.
    const std::optional<int32_t> stored = WholeOf<int32_t>(h(kSecurityOld, "Value"), 0, 65535);
    return stored && bytes.size() <= kChecksumOldFormMostBytes && *stored == ChecksumOldFormOfBytes(bytes);
}

void ReadCycle(const QByteArray& bytes, const IniSections& s, CycleAsData* out)
{
    const Head h(s);
    FullTexts full(bytes, s);
    ReadTime(h(kBasic, "Time"), &out->takenUtc, &out->utcOffsetSeconds);
    out->stationSerial = full(kBasic, "Device");
    out->stationCaption = full(kBasic, "Caption");
    out->groupCaption = full(kBasic, "GroupCaption");
    out->programNumber = WholeOf<int>(h(kBasic, "ProgramNo"), INT16_MIN, INT16_MAX);
    out->programName = full(kBasic, "ProgramName");
    out->component = full(kBasic, "Component");
    out->batch = full(kBasic, "Batch");
    // A cycle saved by hand carries no labels: its "Index" is the instrument's piece counter; in
    // measurement mode it is the part serial.
    if (h.has(kBasic, "Component") || h.has(kBasic, "Batch"))
        out->partSerial = full(kBasic, "Index");
    else
        out->pieceCounter = WholeOf<qint64>(h(kBasic, "Index"), INT64_MIN, INT64_MAX);
    out->resultText = full(kBasic, "Result");
    out->good = GoodOf(out->resultText);
    out->errorCode = WholeOf<qint64>(h(kBasic, "ErrorCode"), INT32_MIN, INT32_MAX);
    out->storeCode = WholeOf<int>(h(kBasic, "StoreCode"), INT32_MIN, INT32_MAX);

    const QString unitX = h(kBasic, "UnitX");
    const QString unitY = h(kBasic, "UnitY");
    Values v(&out->values);
    v.figure("counter.not_good", h(kBasic, "ResultNIO"), QString());
    CurveValues(h, unitX, unitY, v);
    WindowValues(h, unitX, unitY, v);
    EnvelopeValues(h, unitX, unitY, v);
    ClinchValues(h, unitX, v);
}

/// A group member's verdicts from its "Result" fields: result, envelope word, trend flags, the three
/// windows' words, the two thickness words ("NV" where the member's data did not hold them).
void MemberValues(const QStringList& fields, std::vector<CycleValue>* out)
{
    Values v(out);
    v.verdict(QStringLiteral("envelope.verdict"), fields.value(1).trimmed());
    if (const std::optional<int> flags = WholeOf<int>(fields.value(2), 0, 255)) {
        v.flag("trend.reached.envelope", (*flags & 1) != 0);
        v.flag("trend.reached.online", (*flags & 2) != 0);
        v.flag("trend.reached.block", (*flags & 4) != 0);
    }
    for (int w = 0; w < kWindows; ++w)
        v.verdict(QStringLiteral("window.%1.verdict").arg(w + 1), fields.value(3 + w).trimmed());
    v.verdict(QStringLiteral("clinch.rbd.verdict"), fields.value(6).trimmed());
    v.verdict(QStringLiteral("clinch.bpd.verdict"), fields.value(7).trimmed());
}

void ReadGroup(const QByteArray& bytes, CycleAsData* out)
{
    // Group files are small and name their member sections by station number: read whole.
    const IniDocument doc = IniDocument::fromBytes(bytes);
    const auto text = [&doc](const QByteArray& section, const char* key) {
        QByteArray value;
        return doc.value(section, key, &value) ? FromAnsi(value) : QString();
    };
    ReadTime(text(kBasic, "Time"), &out->takenUtc, &out->utcOffsetSeconds);
    out->component = text(kBasic, "Component");
    out->batch = text(kBasic, "Batch");
    out->partSerial = text(kBasic, "Index");
    out->resultText = text(kBasic, "Result");
    out->good = GoodOf(out->resultText);
    Values v(&out->values);
    v.figure("group.cycle_time", text(kBasic, "Circle"), QStringLiteral("s"));
    const QStringList devices = text(kGroupA, "Devices").split(QLatin1Char(','));
    v.figure("group.members", devices.value(0), QString());
    v.figure("group.members_read", devices.value(1), QString());
    for (const QByteArray& name : doc.sectionNames()) {
        if (name.size() < 2 || (name[0] != 'A' && name[0] != 'a'))
            continue;
        const std::optional<int> number = WholeOf<int>(QString::fromLatin1(name.mid(1)), 1, INT32_MAX);
        if (!number || name.mid(1).startsWith('+') || name.mid(1).startsWith('-'))
            continue;
        GroupMemberAsData m;
        m.number = *number;
        ReadTime(text(name, "Time"), &m.takenUtc, &m.utcOffsetSeconds);
        m.stationSerial = text(name, "Device");
        m.stationCaption = text(name, "Caption");
        m.groupCaption = text(name, "GroupCaption");
        m.programNumber = WholeOf<int>(text(name, "ProgramNo"), INT16_MIN, INT16_MAX);
        m.programName = text(name, "ProgramName");
        m.relativePath = PlainRelative(text(name, "Path"), true);
        const QStringList results = text(name, "Result").split(QLatin1Char(','));
        m.resultText = results.value(0).trimmed();
        m.good = GoodOf(m.resultText);
        MemberValues(results, &m.values);
        out->members.push_back(std::move(m));
    }
}

bool FromBytes(const QByteArray& bytes, const QString& relative, const QString& shown, CycleAsData* out,
               QString* error)
{
    if (FileBytesHoldNul(bytes))
        return Fail(error, TextWith(kTextFileDamaged, shown, fkt_SystemGetText(kTextHoldsNul)));
    const bool group = out->kind == ProtocolKind::Group;
    static const QList<QByteArray> kGroupSections = {kBasic, kSecurity, kSecurityOld};
    static const QList<QByteArray> kGroupKeys = {"Value"};
    const IniSections s = group ? IniReadSectionsFromBytes({bytes}, kGroupSections, kGroupKeys)
                                : IniReadSectionsFromBytes({bytes}, CycleSections(), CycleKeys());
    const Head h(s);
    if (!h.hasSection(kBasic))
        return Fail(error, TextWith(kTextNoProtocol, shown));
    if (!h.hasSection(kSecurity) && !h.hasSection(kSecurityOld))
        return Fail(error, TextWith(kTextCutShort, shown));
    if (!ChecksumFits(bytes, h))
        return Fail(error, TextWith(kTextChecksumWrong, shown));
    out->relativePath = relative;
    if (group)
        ReadGroup(bytes, out);
    else
        ReadCycle(bytes, s, out);
    return true;
}

/// The kind of the file by its name; false with the words when it is no protocol's name.
bool KindOf(const QString& relative, const QString& shown, CycleAsData* out, QString* error)
{
    const QString name = relative.section(QLatin1Char('/'), -1);
    if (!ProtocolKindOfName(name, &out->kind))
        return Fail(error, TextWith(kTextNoProtocol, shown));
    return true;
}

}  // namespace

bool ReadCycleAsData(const QString& dataFolder, const QString& relativePath, CycleAsData* out, QString* error)
{
    *out = CycleAsData{};
    if (error)
        error->clear();
    const QString relative = PlainRelative(relativePath);
    QString folder = QDir::fromNativeSeparators(dataFolder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString path = folder + QLatin1Char('/') + relative;
    const QString shown = QDir::toNativeSeparators(path);
    // A relative path that leads out of the data folder names no protocol of it.
    if (relative.isEmpty() || relative.split(QLatin1Char('/')).contains(QStringLiteral(".."))
        || !FilePathIsBelow(path, folder))
        return Fail(error, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + shown);
    if (!KindOf(relative, shown, out, error))
        return false;
    QByteArray bytes;
    std::error_code code;
    const FileOpenProblem problem = PlatformReadRegularFile(path, &bytes, &code);
    if (problem != FileOpenProblem::None)
        return Fail(error, TextWith(kTextFileNotRead, shown, fkt_FileOpenProblemText(problem, code)));
    return FromBytes(bytes, relative, shown, out, error);
}

bool ReadCycleAsDataFromBytes(const QByteArray& fileBytes, const QString& relativePath, CycleAsData* out,
                              QString* error)
{
    *out = CycleAsData{};
    if (error)
        error->clear();
    const QString relative = PlainRelative(relativePath);
    const QString shown = QDir::toNativeSeparators(relative);
    if (!KindOf(relative, shown, out, error))
        return false;
    return FromBytes(fileBytes, relative, shown, out, error);
}

}  // namespace tormelle
