/*
 * Turns a protocol file's head and path into the rows and places that the search lists.
 * ReadListedValues takes one value per ListedValue from a parsed head, choosing section and length
 * by kind. PackListedValues and UnpackListedValues carry such a set through a single text, relying
 * on both sides walking the values in enum order. ProtocolPlaceOf checks a path part by part with
 * the folder-name tests and the ending test. CompareListedNames gives the order within a folder.
 * No function here opens a file or keeps state beyond constant tables.
 */
#include "resultstore/ProtocolListedValues.h"

#include <QDate>
#include <QDir>
#include <QList>
#include <algorithm>

namespace tormelle {

namespace {

const QByteArray kBasic("BASIC");
const QByteArray kGroupA("GROUPA");

/// The section a listed value of a kind's head is read from.
const QByteArray& SectionOf(ListedValue v, ProtocolKind kind)
{
    // Must return the constants themselves, not copies: ReadListedValues tells the sections apart
    // by address.
    if (kind == ProtocolKind::Group && (v == kValueRemark || v == kValueDevices))
        return kGroupA;
    return kBasic;
}

/// Whether a kind's head lists the value.
bool KindLists(ListedValue v, ProtocolKind kind)
{
    switch (v) {
    case kValueProgramName:
    case kValueProgramNo:
    case kValueDevice:
    case kValueCaption:
    case kValueGroupCaption: return kind == ProtocolKind::Cycle;
    case kValueCircle:
    case kValueDevices: return kind == ProtocolKind::Group;
    default: return true;
    }
}

bool AllDigits(QStringView name)
{
    // An empty name passes, so callers test the size first. Other scripts' digits are refused.
    for (const QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

QString ProtocolKindEnding(ProtocolKind kind)
{
    return kind == ProtocolKind::Group ? QStringLiteral(".qpg") : QStringLiteral(".qpo");
}

bool ProtocolKindOfName(QStringView name, ProtocolKind* kind)
{
    // The kind is written only on a match; on false the caller's value stays as it was.
    if (name.endsWith(u".qpo", Qt::CaseInsensitive)) {
        *kind = ProtocolKind::Cycle;
        return true;
    }
    if (name.endsWith(u".qpg", Qt::CaseInsensitive)) {
        *kind = ProtocolKind::Group;
        return true;
    }
    return false;
}

const QList<QByteArray>& ListedSections(ProtocolKind kind)
{
    static const QList<QByteArray> cycle{kBasic};
    static const QList<QByteArray> group{kBasic, kGroupA};
    return kind == ProtocolKind::Group ? group : cycle;
}

const QList<QByteArray>& ListedKeys(ProtocolKind kind)
{
    static const QList<QByteArray> cycle = {"Result", "Time", "Component", "Batch", "Index", "ProgramName",
                                            "ProgramNo", "Device", "Caption", "GroupCaption", "Remark"};
    // Not in enum order, so a position here is no ListedValue. The program and caption keys are
    // named too, though ReadListedValues leaves those values empty for a group.
    static const QList<QByteArray> group = {"Result", "Time", "Component", "Batch", "Index", "Circle",
                                            "Remark", "Devices", "ProgramName", "ProgramNo", "Device",
                                            "Caption", "GroupCaption"};
    return kind == ProtocolKind::Group ? group : cycle;
}

QString PackListedValues(const ListedValues& values)
{
    qsizetype size = 0;
    // The 4 covers the colon and up to three length digits; a longer value only makes the text
    // grow.
    for (const QString& v : values.values)
        size += v.size() + 4;
    QString packed;
    packed.reserve(size);
    for (const QString& v : values.values) {
        char digits[12];
        int n = 0;
        qsizetype length = v.size();
        // Digits come out lowest first and are appended in reverse: length 25 is stored as 5, 2
        // and written "25:". The body runs once even for length 0, so an empty value still gives
        // "0:".
        do {
            digits[n++] = static_cast<char>('0' + length % 10);
            length /= 10;
        } while (length > 0 && n < 12);
        while (n > 0)
            packed += QLatin1Char(digits[--n]);
        packed += QLatin1Char(':');
        packed += v;
    }
    return packed;
}

bool UnpackListedValues(QStringView packed, ListedValues* values)
{
    qsizetype at = 0;
    for (QString& v : values->values) {
        qsizetype length = 0;
        qsizetype digits = 0;
        // Nine digits at most keep the length below 1,000,000,000; a tenth one stands where the
        // colon must be and fails the test below.
        while (at < packed.size() && packed[at] >= QLatin1Char('0') && packed[at] <= QLatin1Char('9') && digits < 9) {
            length = length * 10 + (packed[at].unicode() - u'0');
            ++at;
            ++digits;
        }
        // On false the values before this one have already been overwritten, so the caller must
        // not use the set.
        if (digits == 0 || at >= packed.size() || packed[at] != QLatin1Char(':') || at + 1 + length > packed.size())
            return false;
        v = packed.mid(at + 1, length).toString();
        at += 1 + length;
    }
    // Text left over means another count of values was packed.
    return at == packed.size();
}

bool HeadIsDamaged(const IniSections& head) { return !head.hasSection(kBasic); }

ListedValues ReadListedValues(const IniSections& head, ProtocolKind kind)
{
    // The keys folded once, the sections looked up once per head.
    static const std::array<QByteArray, kListedValueCount> folded = [] {
        std::array<QByteArray, kListedValueCount> k;
        for (size_t v = 0; v < k.size(); ++v)
            k[v] = IniSections::foldedName(kListedValues[v].key);
        return k;
    }();
    const int basic = head.sectionOf(kBasic);
    const int groupA = kind == ProtocolKind::Group ? head.sectionOf(kGroupA) : -1;
    ListedValues out;
    for (int v = 0; v < kListedValueCount; ++v) {
        const ListedValue value = static_cast<ListedValue>(v);
        if (KindLists(value, kind))
            head.appendFoldedValue(&SectionOf(value, kind) == &kGroupA ? groupA : basic, folded[static_cast<size_t>(v)],
                                   ListedMaxChars(value), &out.values[static_cast<size_t>(v)]);
    }
    return out;
}

int CompareListedNames(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar* pa = a.data();
    const QChar* pb = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = pa[i].unicode();
        char16_t y = pb[i].unicode();
        // Reached only while all earlier characters matched, so comparing the whole names agrees
        // with the loop so far.
        if (x >= 0x80 || y >= 0x80) {
            // Beyond plain letters an upper-case form may differ in length: the forms themselves.
            const QString ua = a.toString().toUpper();
            const QString ub = b.toString().toUpper();
            if (ua != ub)
                return ua < ub ? -1 : 1;
            return a < b ? -1 : b < a ? 1 : 0;
        }
        // Folding up rather than down decides where "_" (95) sorts: "ab" comes before "a_", as B
        // is 66.
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // The same upper-case names: the names themselves.
    return a < b ? -1 : b < a ? 1 : 0;
}

bool IsYearFolderName(QStringView name) { return name.size() == 4 && AllDigits(name); }

int32_t DayOfFolderName(int year, QStringView name)
{
    if (name.size() != 4 || !AllDigits(name))
        return 0;
    const int m = name.left(2).toInt();
    const int d = name.mid(2).toInt();
    // "0229" gives 0 in 2023 but 20240229 in 2024.
    if (!QDate(year, m, d).isValid())
        return 0;
    return year * 10000 + m * 100 + d;
}

bool IsLeafFolderName(QStringView name) { return !name.isEmpty() && !name.startsWith(QLatin1Char('.')); }

bool ProtocolPlaceOf(QStringView relativePath, ProtocolPlace* place)
{
    // The system's separators; elsewhere a backslash is a letter of a name.
    QString path = QDir::fromNativeSeparators(relativePath.toString());
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // The parts are views into path, which must stay unchanged from here on.
    const QList<QStringView> parts = QStringView(path).split(QLatin1Char('/'));
    if (parts.size() != 4 || !IsYearFolderName(parts[0]) || !IsLeafFolderName(parts[2]) || parts[3].isEmpty())
        return false;
    const int32_t day = DayOfFolderName(parts[0].toInt(), parts[1]);
    // The ending is tested last, so a refused path leaves the place untouched.
    if (day == 0 || !ProtocolKindOfName(parts[3], &place->kind))
        return false;
    place->day = day;
    place->folder = parts[0].toString() + QLatin1Char('/') + parts[1].toString() + QLatin1Char('/') + parts[2].toString();
    place->name = parts[3].toString();
    return true;
}

}  // namespace tormelle
