#include "protocols/modCurveArrayFile.h"

#include "platform/PlatformFiles.h"
#include "link/modCurveCodec.h"
#include "cycledata/modMeasureRanges.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modFile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modJobs.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tormelle {

namespace {

const char* const kReadTrapName = "fkt_FileLoadMeasCurves";
constexpr int kTextNoPictureRange = 9588;  ///< "Its last 16 bytes hold no curve range ..."
constexpr int kScalarChars = 20;
constexpr int kDescriptChars = 40;
constexpr int kPictureRangeBytes = 16;
const QString kCrLf = QStringLiteral("\r\n");

/// The file read once: its ini text for the scalar keys (read by the ini engine's rules: names without
/// regard to case, the first section and key of a name count, values trimmed) and its whole text for
/// the split values.
class CurveArrayText {
public:
    explicit CurveArrayText(const QString& path)
    {
        // Only a regular file is read: a pipe in its place never blocks the editor.
        if (PlatformReadRegularFile(path, &bytes_) != FileOpenProblem::None)
            return;
        doc_ = IniDocument::fromBytes(bytes_);
        text_ = FromAnsi(bytes_);
    }
    /// A key's value cut to length characters; the default when the section or key is missing.
    QString scalar(const QString& section, const QString& key, const QString& defaultValue, int length) const
    {
        QByteArray raw;
        if (!doc_.value(ToAnsi(section), ToAnsi(key), &raw))
            return defaultValue.left(length);
        QString value = FromAnsi(raw);
        if (value.size() > length)
            value.truncate(length);
        return value;
    }
    /// Whether the file holds the key (with any value).
    bool has(const char* section, const char* key) const { return doc_.value(section, key, nullptr); }
    const IniDocument& doc() const { return doc_; }
    const QString& text() const { return text_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    IniDocument doc_;
    QString text_;
};

/// The form of a curve-array file: the older one ([CHART1] Count), the newer one ([CCHART1] Count and
/// [TOTAL] CurveCount), or neither.
enum class CurveArrayForm { kNone, kOld, kNew };

CurveArrayForm FormOf(const CurveArrayText& file)
{
    // The keys decide, whatever they hold: a damaged count is damage of a curve-array file.
    if (file.has("CHART1", "Count"))
        return CurveArrayForm::kOld;
    if (!file.has("CCHART1", "Count") || !file.has("TOTAL", "CurveCount"))
        return CurveArrayForm::kNone;
    return CurveArrayForm::kNew;
}

/// A single stored with "." as decimal mark, read as the run time read it after putting the system's
/// decimal separator in place of the point (type mismatch for a text that is no number).
float FileSingle(QString text)
{
    const QString sep = LocaleDecimalSep();
    text.replace(QLatin1Char('.'), sep);
    return CSng(CDblLocale(text, sep, LocaleGroupSep()));
}

/// The highest number n of a section "<stem>n" the file holds (0 none).
int32_t HighestSection(const IniDocument& doc, const QString& stem)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([0-9]{1,9})\\s*$"));
    int32_t highest = 0;
    for (const QByteArray& name : doc.sectionNames()) {
        const QString text = FromAnsi(name).trimmed();
        if (!text.startsWith(stem, Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch m = number.match(text.mid(stem.size()));
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    return highest;
}

/// Checks every curve of a curve-array file before anything of it is used: the file's bytes hold no
/// NUL; [TOTAL] CurveCount is a whole number; each curve's Count and CountR are whole numbers from 0
/// to the 4000-point table where given; a curve of two points or more carries its factors Kx and Ky,
/// and each of its numbers (factors, offsets, origin, scale) that the file holds is a number.
void CheckCurveArray(const CurveArrayText& file, CurveArrayForm form, const QByteArray& bytes, FileCheck& check)
{
    if (!check.noNul(bytes))
        return;
    const bool oldForm = form == CurveArrayForm::kOld;
    const QString stem = oldForm ? QStringLiteral("CHART") : QStringLiteral("CCHART");
    int64_t n = kCurveArrayOldFormCurves;
    if (!oldForm) {
        const QString total = file.scalar(QStringLiteral("TOTAL"), QStringLiteral("CurveCount"), QString(), kScalarChars);
        if (!check.wholeNumber(QStringLiteral("TOTAL"), QStringLiteral("CurveCount"), total, 0, INT32_MAX, &n))
            return;
        n = std::min<int64_t>(n, HighestSection(file.doc(), stem));
    }
    const auto present = [&](const QString& section, const QString& key, QString* value) {
        QByteArray raw;
        if (!file.doc().value(ToAnsi(section), ToAnsi(key), &raw))
            return false;
        *value = FromAnsi(raw);
        return true;
    };
    for (int64_t c = 1; c <= n && check.ok(); ++c) {
        const QString section = stem + QString::number(c);
        const QString basic = QStringLiteral("BASIC") + QString::number(c);
        QString value;
        int64_t count = 0;
        if (present(section, QStringLiteral("Count"), &value)
            && !check.wholeNumber(section, QStringLiteral("Count"), value, 0, kCurvePointCapacity, &count))
            return;
        if (!oldForm && present(section, QStringLiteral("CountR"), &value)
            && !check.wholeNumber(section, QStringLiteral("CountR"), value, 0, kCurvePointCapacity))
            return;
        if (count < 2)
            continue;
        for (const char* key : {"Kx", "Ky"})
            if (!present(basic, QLatin1String(key), &value)) {
                check.missing(basic, QLatin1String(key));
                return;
            }
        for (const char* key : {"Mx", "My", "Kx", "Ky", "Xorg"})
            if (present(basic, QLatin1String(key), &value) && !check.number(basic, QLatin1String(key), value))
                return;
        for (const char* key : {"XMinScale", "XMaxScale", "YMinScale", "YMaxScale"})
            if (present(section, QLatin1String(key), &value) && !check.number(section, QLatin1String(key), value))
                return;
    }
}

/// A count of points: a whole number that fits the 4000-point table (subscript out of range above).
int16_t PointCount(const QString& text)
{
    const int16_t n = CInt(text);
    if (n > kCurvePointCapacity)
        RaiseRuntimeError(kErrSubscript);
    return n;
}

/// Where the pieces of a split value of `size` characters stand: kCurveArrayPieceChars each, the last
/// taking the rest, kCurveArrayMaxPieces at the most; piece(j, start, length) for j = 1, 2, ….
template <typename F>
void ForEachPiece(qsizetype size, F&& piece)
{
    qsizetype at = 0;
    int j = 1;
    while (j < kCurveArrayMaxPieces && size - at > kCurveArrayPieceChars) {
        piece(j++, at, kCurveArrayPieceChars);
        at += kCurveArrayPieceChars;
    }
    piece(j, at, size - at);
}

/// The file is written as bytes: the lists are plain ASCII, the texts go through the codec.
const QByteArray kCrLfBytes = QByteArrayLiteral("\r\n");
/// Room for the section heads and the short keys of one curve.
constexpr qsizetype kCurveKeysBytes = 512;

/// Room for `more` bytes behind the text, made by doubling: appending alone grows the array by no more
/// than each piece needs, which copies the whole text for every line.
void MakeRoom(QByteArray& text, qsizetype more)
{
    const qsizetype needed = text.size() + more;
    if (text.capacity() < needed)
        text.reserve(2 * needed);
}

/// The lines "key<j>=piece" of a split value.
void AppendSplitValue(QByteArray& text, const char* key, const QByteArray& value)
{
    // The value and, for each piece, its name, number, "=" and line end.
    MakeRoom(text, value.size() + (value.size() / kCurveArrayPieceChars + 1) * 16);
    ForEachPiece(value.size(), [&](int j, qsizetype start, qsizetype length) {
        text += key;
        text += QByteArray::number(j);
        text += '=';
        text.append(value.constData() + start, length);
        text += kCrLfBytes;
    });
}

void AppendKey(QByteArray& text, const char* key, const QString& value)
{
    // One line per key, as the ini writer keeps it.
    const QByteArray line = ToAnsi(IniOneLine(value));
    MakeRoom(text, qstrlen(key) + line.size() + 3);
    text += key;
    text += '=';
    text += line;
    text += kCrLfBytes;
}

/// The point lists of the curves a save writes, in the order the file takes them. They are encoded
/// before the text is built, spread over a few threads by the codec's writer without a report; a list
/// that failed there is written again in its place through the reporting writer, so a failure is
/// reported, and leaves its value empty, as in a save that encodes one list after the other.
class EncodedLists {
public:
    void add(const CurveTable<int16_t>& table, int16_t count, int16_t curve)
    {
        lists_.push_back({&table, count, curve, true, {}});
    }

    void encode()
    {
        RunJobsConcurrently(static_cast<qsizetype>(lists_.size()), [this](qsizetype k) {
            List& l = lists_[static_cast<size_t>(k)];
            if (l.count < 1)
                return;
            QByteArray room;
            l.encoded = CurveRowIntoComprHexBytes(*l.table, 0, room, l.count, l.curve);
            if (l.encoded)
                l.text = QByteArray(room.constData(), room.size());  // the text alone, not the writer's room
        });
    }

    /// Sum of the encoded texts' lengths.
    qsizetype size() const
    {
        qsizetype total = 0;
        for (const List& l : lists_)
            total += l.text.size();
        return total;
    }

    /// The next list's text (the first on the first call).
    const QByteArray& next()
    {
        List& l = lists_[next_++];
        if (!l.encoded)
            fkt_FormatConvIntArrayIntoComprHexBuf(*l.table, 0, l.text, l.count, l.curve);
        return l.text;
    }

private:
    struct List {
        const CurveTable<int16_t>* table;
        int16_t count;
        int16_t curve;
        bool encoded = true;  ///< false: failed on a thread, written again in its place
        QByteArray text;
    };
    std::vector<List> lists_;
    size_t next_ = 0;
};

/// Finds names in one text from front to back, compared without regard to case (ASCII names): the
/// first place at or after `from` where the name stands. The list texts hold no letter of most names,
/// so only the places of the name's first character are tried; the next place of that character in
/// either case is kept between searches, so a run of searches with growing `from` reads the text once.
class NameFinder {
public:
    explicit NameFinder(QStringView text) : text_(text) {}

    qsizetype find(QStringView name, qsizetype from)
    {
        if (name.isEmpty())
            return from <= text_.size() ? from : -1;
        if (name.front() != first_) {
            first_ = name.front();
            nextUpper_ = nextLower_ = kUnknown;
        }
        const QChar upper = first_.toUpper();
        const QChar lower = first_.toLower();
        for (;;) {
            const qsizetype u = next(upper, nextUpper_, from);
            const qsizetype l = upper == lower ? u : next(lower, nextLower_, from);
            if (u < 0 && l < 0)
                return -1;
            const qsizetype p = u < 0 ? l : l < 0 ? u : std::min(u, l);
            if (p + name.size() > text_.size())
                return -1;
            if (text_.mid(p, name.size()).compare(name, Qt::CaseInsensitive) == 0)
                return p;
            from = p + 1;
        }
    }

private:
    static constexpr qsizetype kUnknown = -2;

    /// The next place of c at or after `from`; a place found before stays valid until `from` passes it,
    /// and none found stays none.
    qsizetype next(QChar c, qsizetype& kept, qsizetype from) const
    {
        if (kept == kUnknown || (kept >= 0 && kept < from))
            kept = text_.indexOf(c, from);
        return kept;
    }

    QStringView text_;
    QChar first_;
    qsizetype nextUpper_ = kUnknown;
    qsizetype nextLower_ = kUnknown;
};

/// The first CR LF at or after `from` (-1 none): looked for by its CR, which is quicker to find than
/// the pair.
qsizetype LineEnd(QStringView text, qsizetype from)
{
    for (qsizetype p = text.indexOf(u'\r', from); p >= 0; p = text.indexOf(u'\r', p + 1)) {
        if (p + 1 < text.size() && text[p + 1] == u'\n')
            return p;
    }
    return -1;
}

/// The pieces key1, key2 … of a split value joined from a section's text (from its head to the next
/// "["): each piece is looked for from behind the line of the one before, so pieces count only in
/// ascending order, and a missing number ends the value.
QString JoinPieces(QStringView body, const QString& key, bool letMessagesRun)
{
    QString value;
    value.reserve(body.size());
    NameFinder finder(body);
    QString name = key;
    qsizetype at = 0;
    for (int j = 1; j <= kCurveArrayMaxPieces; ++j) {
        name.truncate(key.size());
        name += QString::number(j) + QLatin1Char('=');
        const qsizetype found = finder.find(name, at);
        if (found < 0)
            break;
        const qsizetype start = found + name.size();
        const qsizetype end = LineEnd(body, start);
        value += body.mid(start, end < 0 ? -1 : end - start);
        at = end < 0 ? body.size() : end + kCrLf.size();
        if (letMessagesRun)
            ProcessPendingEvents();
    }
    return value;
}

/// Where each section's text stands in a whole file's text, found in one pass: the text from the first
/// "[name]" (any case) to the next "[" — what a search of the whole text for "[name]" finds.
class SectionTexts {
public:
    explicit SectionTexts(const QString& text)
        : text_(text)
    {
        for (qsizetype p = text.indexOf(QLatin1Char('[')); p >= 0; p = text.indexOf(QLatin1Char('['), p + 1)) {
            brackets_.push_back(p);
            const qsizetype close = text.indexOf(QLatin1Char(']'), p + 1);
            if (close < 0)
                continue;
            const QString name = text.mid(p + 1, close - p - 1).toUpper();
            if (!name.contains(QLatin1Char('[')) && !first_.contains(name))
                first_.insert(name, brackets_.size() - 1);
        }
    }
    /// The section's text, or an empty view when the file has no such head.
    QStringView body(const QString& section) const
    {
        const auto hit = first_.constFind(section.toUpper());
        if (hit == first_.cend())
            return {};
        const qsizetype start = brackets_[static_cast<size_t>(*hit)];
        const size_t nextIndex = static_cast<size_t>(*hit) + 1;
        const qsizetype end = nextIndex < brackets_.size() ? brackets_[nextIndex] : text_.size();
        return QStringView(text_).mid(start, end - start);
    }

private:
    const QString& text_;
    std::vector<qsizetype> brackets_;
    QHash<QString, qsizetype> first_;
};

QString ScaleText(float value) { return fkt_FormatSngToStr(value, true, true, false, false, false); }
QString PlainText(float value) { return fkt_FormatSngToStr(value, false, true, false, false, false); }

}  // namespace

bool IsCurveArrayFile(const QString& path) { return FormOf(CurveArrayText(path)) != CurveArrayForm::kNone; }

QString CurveArrayPictureDamage(const QString& path)
{
    QByteArray tail;
    if (PlatformReadRegularFile(path, &tail) == FileOpenProblem::None && tail.size() >= kPictureRangeBytes)
        tail = tail.right(kPictureRangeBytes);
    bool range = tail.size() == kPictureRangeBytes;
    float values[4] = {};
    for (int k = 0; k < 4 && range; ++k) {
        values[k] = qFromLittleEndian<float>(tail.constData() + 4 * k);
        range = std::isfinite(values[k]);
    }
    if (range && values[0] <= values[1] && values[2] <= values[3])
        return {};
    FileCheck check(path);
    check.fail(fkt_SystemGetText(kTextNoPictureRange));
    return check.message();
}

QString CurveArrayFileDamage(const QString& path)
{
    const CurveArrayText file(path);
    const CurveArrayForm form = FormOf(file);
    if (form == CurveArrayForm::kNone)
        return {};
    FileCheck check(path);
    CheckCurveArray(file, form, file.bytes(), check);
    return check.ok() ? QString() : check.message();
}

QStringList CurveArraySplitPieces(const QString& value)
{
    QStringList pieces;
    ForEachPiece(value.size(), [&](int, qsizetype start, qsizetype length) { pieces << value.mid(start, length); });
    return pieces;
}

int16_t fkt_FileReadCurveList(const QString& path)
{
    int16_t taken = 0;
    TrapErrorsVoid(kReadTrapName, [&] {
        const CurveArrayText file(path);
        const CurveArrayForm form = FormOf(file);
        const bool oldForm = form == CurveArrayForm::kOld;
        int32_t n = 0;
        QString stem;
        if (form == CurveArrayForm::kNone)
            return;
        // A damaged file is reported by name and nothing of it is taken: no curve of made-up values.
        FileCheck check(path);
        CheckCurveArray(file, form, file.bytes(), check);
        if (!check.ok())
            RaiseRuntimeError(kErrTypeMismatch, check.message());
        if (oldForm) {
            n = kCurveArrayOldFormCurves;
            stem = QStringLiteral("CHART");
        } else {
            const QString total = file.scalar(QStringLiteral("TOTAL"), QStringLiteral("CurveCount"), QString(), kScalarChars);
            stem = QStringLiteral("CCHART");
            // A count beyond the curve sections the file holds brings no further curve: it counts as
            // the highest section present (so a forged count cannot ask for gigabytes of tables).
            n = std::min(CLng(total), HighestSection(file.doc(), stem));
            if (n > INT16_MAX)
                RaiseRuntimeError(kErrOverflow);
        }
        CurveList& list = curveList();
        list.redimAll(n);
        list.bolCurveListFilled = true;
        ProcessPendingEvents();
        // The split values are joined from the whole text (one search for all section heads).
        const SectionTexts sections(file.text());
        const auto join = [&](const QString& section, const char* key) {
            return TrapErrors<QString>("fkt_FileReadCurveAsRows", QString(),
                                       [&] { return JoinPieces(sections.body(section), QLatin1String(key), false); });
        };
        const auto scalar = [&](const QString& section, const QString& key, const QString& defaultValue, int length) {
            return file.scalar(section, key, defaultValue, length);
        };
        for (int32_t c = 1; c <= n; ++c) {
            const auto i = static_cast<int16_t>(c);
            const QString section = stem + QString::number(i);
            const QString basic = QStringLiteral("BASIC") + QString::number(i);
            const int16_t count = PointCount(scalar(section, QStringLiteral("Count"), QStringLiteral("0"), kScalarChars));
            list.arrCount(i) = count;
            if (count < 2) {
                list.arrSelected(i) = 0;
                list.arrCount(i) = 0;
                list.arrDescript(i).clear();
                continue;
            }
            list.arrSelected(i) = -1;
            ++taken;
            const auto single = [&](const QString& s, const char* key) {
                return FileSingle(scalar(s, QLatin1String(key), QStringLiteral("0.0"), kScalarChars));
            };
            list.arrXMinScale(i) = single(section, "XMinScale");
            list.arrXMaxScale(i) = single(section, "XMaxScale");
            list.arrYMinScale(i) = single(section, "YMinScale");
            list.arrYMaxScale(i) = single(section, "YMaxScale");
            list.arrMx(i) = single(basic, "Mx");
            list.arrMy(i) = single(basic, "My");
            list.arrKx(i) = single(basic, "Kx");
            list.arrKy(i) = single(basic, "Ky");
            list.arrXorg(i) = single(basic, "Xorg");
            list.arrResult(i) = scalar(basic, QStringLiteral("Result"), QString(), kScalarChars);
            list.arrIndex(i) = scalar(basic, QStringLiteral("Index"), QString(), kScalarChars);
            if (oldForm) {
                list.arrDescript(i) = QString::number(i);
                const QString joined = join(section, "Row");
                fkt_FormatConvSngBufXYIntoSngArrays(list.arrCurveX, list.arrCurveY, count, joined, i);
                fkt_FormatConvSngBufXYIntoIntArrays(list.arrKurx, list.arrKury, list.arrKx(i), list.arrKy(i),
                                                    list.arrMx(i), list.arrMy(i), count, joined, i);
                continue;
            }
            list.arrDescript(i) = scalar(section, QStringLiteral("Descript"), QString(), kDescriptChars);
            // The raw values and the physical ones from one reading of each list.
            fkt_FormatConvComprHexBufIntoIntAndKSngArray(join(section, "KURX"), list.arrKx(i), list.arrMx(i), list.arrKurx,
                                                         list.arrCurveX, i);
            fkt_FormatConvComprHexBufIntoIntAndKSngArray(join(section, "KURY"), list.arrKy(i), list.arrMy(i), list.arrKury,
                                                         list.arrCurveY, i);
            const int16_t countR = PointCount(scalar(section, QStringLiteral("CountR"), QStringLiteral("0"), kScalarChars));
            list.arrCountR(i) = countR;
            if (countR > 3) {
                fkt_FormatConvComprHexBufIntoIntArray(join(section, "RUEX"), countR, 0, list.arrRuex, i);
                fkt_FormatConvComprHexBufIntoIntArray(join(section, "RUEY"), countR, 0, list.arrRuey, i);
            }
            ProcessPendingEvents();
        }
    });
    return taken;
}

bool fkt_FileReadCurveAsRows(const QString& fileText, const QString& section, QString& value, const QString& key)
{
    value.clear();
    return TrapErrors<bool>("fkt_FileReadCurveAsRows", false, [&] {
        const qsizetype head = fileText.indexOf(QLatin1Char('[') + section + QLatin1Char(']'), 0, Qt::CaseInsensitive);
        if (head < 0)
            return true;
        const qsizetype next = fileText.indexOf(QLatin1Char('['), head + 1);
        value = JoinPieces(QStringView(fileText).mid(head, next < 0 ? -1 : next - head), key, true);
        return true;
    });
}

void fkt_FileWriteCurveArrayFile(const QString& path)
{
    const CurveList& list = curveList();
    const int32_t curves = list.arrSelected.uboundOrZero();
    EncodedLists lists;
    int32_t written = 0;
    for (int32_t c = 1; c <= curves; ++c) {
        const auto i = static_cast<int16_t>(c);
        if (list.arrSelected(i) == 0)
            continue;
        ++written;
        lists.add(list.arrKurx, list.arrCount(i), i);
        lists.add(list.arrKury, list.arrCount(i), i);
        if (list.arrCountR(i) > 3) {
            lists.add(list.arrRuex, list.arrCountR(i), i);
            lists.add(list.arrRuey, list.arrCountR(i), i);
        }
    }
    lists.encode();

    QByteArray text;
    // The lists with their piece names, and the keys of each curve.
    text.reserve(lists.size() + lists.size() / kCurveArrayPieceChars * 16 + (written + 1) * kCurveKeysBytes);
    text += "[COMMON]" + kCrLfBytes;
    AppendKey(text, "DATE", GeneralDateTimeText(QDateTime::currentDateTime()));
    int16_t number = 0;
    for (int32_t c = 1; c <= curves; ++c) {
        const auto i = static_cast<int16_t>(c);
        if (list.arrSelected(i) == 0)
            continue;
        ++number;
        const int16_t count = list.arrCount(i);
        const int16_t countR = list.arrCountR(i);
        const QByteArray section = QByteArray::number(number);
        text += "[CCHART" + section + ']' + kCrLfBytes;
        AppendSplitValue(text, "KURX", lists.next());
        AppendSplitValue(text, "KURY", lists.next());
        AppendKey(text, "Count", QString::number(count));
        if (countR > 3) {
            AppendKey(text, "CountR", QString::number(countR));
            AppendSplitValue(text, "RUEX", lists.next());
            AppendSplitValue(text, "RUEY", lists.next());
        }
        AppendKey(text, "Descript", list.arrDescript(i));
        AppendKey(text, "XMinScale", ScaleText(list.arrXMinScale(i)));
        AppendKey(text, "XMaxScale", ScaleText(list.arrXMaxScale(i)));
        AppendKey(text, "YMinScale", ScaleText(list.arrYMinScale(i)));
        AppendKey(text, "YMaxScale", ScaleText(list.arrYMaxScale(i)));
        text += "[BASIC" + section + ']' + kCrLfBytes;
        AppendKey(text, "Mx", PlainText(list.arrMx(i)));
        AppendKey(text, "My", PlainText(list.arrMy(i)));
        AppendKey(text, "Kx", PlainText(list.arrKx(i)));
        AppendKey(text, "Ky", PlainText(list.arrKy(i)));
        AppendKey(text, "Xorg", PlainText(list.arrXorg(i)));
        AppendKey(text, "Result", list.arrResult(i));
        AppendKey(text, "Index", list.arrIndex(i));
    }
    text += "[TOTAL]" + kCrLfBytes;
    AppendKey(text, "CurveCount", QString::number(number));

    if (!PlatformWriteWholeFile(path, text))
        RaiseFileWriteError(path);
    IniEngine::instance().invalidate(path);
}

bool fkt_FileSaveCurveAsRaws(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return TrapErrors<bool>("fkt_FileSaveCurveAsRaws", false, [&] {
        // Every piece goes to the file in the one write that ends the batch.
        IniWriteBatch batch(file);
        bool written = true;
        const QStringList pieces = CurveArraySplitPieces(value);
        for (qsizetype j = 0; j < pieces.size() && written; ++j) {
            QString piece = pieces[j];
            written = fkt_SystemWritePrivateProfileString(0, section, key + QString::number(j + 1), piece, file, 0) >= 1;
        }
        return batch.commit() && written;
    });
}

void fkt_FileFilterMinMaxInfoFromGraph(const QString& path)
{
    TrapErrorsVoid("fkt_FileFilterMinMaxInfoFromGraph", [&] {
        QByteArray bytes;
        if (PlatformReadRegularFile(path, &bytes) != FileOpenProblem::None)
            RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + path);
        const QByteArray tail = bytes.right(kPictureRangeBytes);
        if (tail.size() != kPictureRangeBytes)
            RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path);
        float values[4];
        for (int k = 0; k < 4; ++k)
            values[k] = qFromLittleEndian<float>(tail.constData() + 4 * k);
        GraphScaleState& s = graphScaleState();
        s.sngRangeXMin = values[0];
        s.sngRangeXMax = values[1];
        s.sngRangeYMin = values[2];
        s.sngRangeYMax = values[3];
        measCycleData().intPointCount = kPointCountNoCurve;
    });
}

bool IsCurveArrayPicturePath(const QString& path)
{
    return path.right(4).contains(QLatin1String("qpi"), Qt::CaseInsensitive);
}

QString CurveArrayProposedFileName(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(" CurveArray.qpv");
}

}  // namespace tormelle
