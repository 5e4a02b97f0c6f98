/*
 * Judges numbers, addresses and the line structure of ini-form files, words the faults for the
 * user and keeps a copy of a damaged file before it is written over. A FileCheck reads one file
 * and tests single values; its tests funnel into fail(), and message() words the outcome.
 * IniCheckShape works on bytes already read and returns an IniShape that IniShapeText turns into a
 * sentence. DamagedFileGuard carries the state between a read that found damage and a later write:
 * keepCopy() comes first, and mayWrite() then decides whether the file may be replaced.
 */
#include "settings/modFileCheck.h"

#include "platform/PlatformFiles.h"
#include "settings/modIniEngine.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kValueShownLength = 40;
constexpr int kTextStrayLine = 9835;
constexpr int kTextForeign = 9836;
constexpr int kTextCutShort = 9837;
constexpr int kTextBadWhole = 9838;
constexpr int kTextBadAddress = 9839;
constexpr int kTextBadNumber = 9840;
constexpr int kTextCopyKept = 9848;
constexpr int kTextNoCopy = 9849;

// The caller splits at LF alone, so the CR of a CR LF pair is still on the line and has to count
// as blank.
bool IsBlankLine(const QByteArray& line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    return true;
}

bool IsComment(const QByteArray& line)
{
    const QByteArray t = IniDocument::trimmed(line);
    return t.startsWith(';');
}

// Works on its own copy of the shape. The section named is the last header read before the
// problem, or empty when none came yet; line counts from 1, and 0 stands for no particular line.
IniShape Found(IniShape shape, IniShape::Problem problem, int line, const QByteArray& text)
{
    shape.section = shape.sections.isEmpty() ? QString() : shape.sections.last();
    shape.problem = problem;
    shape.line = line;
    shape.text = (text.endsWith('\r') ? text.chopped(1) : text).left(IniShape::kShownLineBytes);
    return shape;
}

/// The text with each control character in place: a damaged value or line would break the
/// message's lines.
QString WithoutControlCharacters(QString text, QChar in)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = in;
    return text;
}

QString ShownLine(const QByteArray& text) { return WithoutControlCharacters(FromAnsi(text), QLatin1Char(' ')); }

/// One or more of the digits 0 to 9 and nothing else.
bool AllDigits(QStringView text)
{
    // An empty text must fail: it is what remains of a lone "-" in FileWholeNumber and of the gap
    // in "1..2.3" in IniIsIpAddress.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

QString FileKeyName(const QString& section, const QString& key)
{
    return QLatin1Char('[') + section + QStringLiteral("] ") + key;
}

QString FileValueShown(const QString& value) { return QLatin1Char('"') + IniValueShown(value) + QLatin1Char('"'); }

// A value of 41 characters comes out as its first 40 and "...", so one overlong entry cannot swamp
// a message.
QString IniValueShown(const QString& value)
{
    const QString shown = value.size() > kValueShownLength ? value.left(kValueShownLength) + QStringLiteral("...") : value;
    return WithoutControlCharacters(shown, QLatin1Char('?'));
}

// Takes an optional sign and plain digits, with blanks around them allowed: " -12 " is trimmed to
// "-12", i becomes 1 and two digits are left to test. out may be null and is written on success
// alone, so a caller's default survives a bad value.
bool FileWholeNumber(const QString& text, int64_t min, int64_t max, int64_t* out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Eighteen digits always fit into 64 bits, so the conversion below cannot overflow. Leading
    // zeros count towards the eighteen.
    if (t.size() - i > 18 || !AllDigits(QStringView(t).mid(i)))
        return false;
    bool converted = false;
    const qlonglong value = t.toLongLong(&converted);
    if (!converted || value < min || value > max)
        return false;
    if (out)
        *out = value;
    return true;
}

bool FileNumber(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Digits, one "." and an exponent only: "nan", "inf", hexadecimal and "1,5" are no numbers here.
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    bool converted = false;
    const double value = t.toDouble(&converted);
    // An exponent out of range, such as "1e999", passes the character test and is stopped here.
    if (!converted || !std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

bool FileBytesHoldNul(const QByteArray& bytes) { return bytes.contains('\0'); }

QString FileCheck::message() const
{
    // Makes sense once a check has failed; before that the fault put into the text is empty.
    return TextWith(m_unreadable ? kTextFileNotRead : kTextFileDamaged, QDir::toNativeSeparators(m_path), m_fault);
}

void FileCheck::fail(const QString& fault)
{
    // The first fault wins. Checks can therefore run on after a failure and still return their own
    // result, while the message keeps naming the earliest one.
    if (m_fault.isEmpty())
        m_fault = fault;
}

bool FileCheck::wholeNumber(const QString& section, const QString& key, const QString& value, int64_t min,
                            int64_t max, int64_t* out)
{
    if (FileWholeNumber(value, min, max, out))
        return true;
    fail(TextWith(kTextNoWholeNumber, FileKeyName(section, key), FileValueShown(value), QString::number(min),
                  QString::number(max)));
    return false;
}

bool FileCheck::number(const QString& section, const QString& key, const QString& value, double* out)
{
    if (FileNumber(value, out))
        return true;
    fail(TextWith(kTextNoNumber, FileKeyName(section, key), FileValueShown(value)));
    return false;
}

bool FileCheck::number(const QString& section, const QString& key, const QString& value, double min, double max,
                       double* out)
{
    // Read into a local first, so that a number outside min to max leaves *out untouched. Such a
    // number gets the same text as one that cannot be read, without the limits.
    double n = 0;
    if (FileNumber(value, &n) && n >= min && n <= max) {
        if (out)
            *out = n;
        return true;
    }
    fail(TextWith(kTextNoNumber, FileKeyName(section, key), FileValueShown(value)));
    return false;
}

void FileCheck::missing(const QString& section, const QString& key)
{
    fail(TextWith(kTextKeyMissing, FileKeyName(section, key)));
}

bool FileCheck::noNul(const QByteArray& bytes)
{
    if (!FileBytesHoldNul(bytes))
        return true;
    fail(fkt_SystemGetText(kTextHoldsNul));
    return false;
}

bool FileCheck::readWhole(QByteArray* bytes)
{
    QString why;
    if (!fkt_FileReadRegular(m_path, bytes, &why)) {
        // Has to come before fail(), which fills m_fault: the flag is to be true when this read
        // error is the fault kept, so that message() picks the matching text.
        m_unreadable = m_fault.isEmpty();
        fail(why);
        return false;
    }
    // The caller's buffer is already filled at this point, even when a NUL makes the result false.
    return noNul(*bytes);
}

// Reads the file and drops the bytes; unlike readWhole() it does not look for NULs.
bool FileCheck::readable()
{
    QByteArray bytes;
    QString why;
    if (fkt_FileReadRegular(m_path, &bytes, &why))
        return true;
    m_unreadable = m_fault.isEmpty();
    fail(why);
    return false;
}

// The shape of ini-form files

QString IniText(int number, const QStringList& values) { return IniFillText(fkt_SystemGetText(number), values); }

// Fills the "%%" places from left to right. Values beyond the last place are ignored, and places
// without a value stay in the text.
QString IniFillText(QString text, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%%"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%%" inside it is not taken for a
        // place. With "%% at %%" and the values "a%%b" and "3", from becomes 4, the next place is
        // found at 8 and the result is "a%%b at 3".
        from = at + value.size();
    }
    return text;
}

// Stops at the first problem, so sections then holds just the headers above it, in file order and
// with repeats. Without a problem it holds them all.
IniShape IniCheckShape(const QByteArray& bytes)
{
    IniShape shape;
    const QList<QByteArray> lines = bytes.split('\n');
    // A file that ends with a line end splits into one more, empty piece.
    const bool endsWithLineEnd = bytes.endsWith('\n');
    const qsizetype count = endsWithLineEnd ? lines.size() - 1 : lines.size();
    // Tested ahead of the line loop, so that bytes which are no text are reported as such and not
    // as a stray line. LineNotText counts from 1, the list from 0.
    if (const int line = LineNotText(bytes); line > 0)
        return Found(shape, IniShape::NotText, line, lines[line - 1]);
    // Comments are not blank: a file of nothing but finished comment lines passes with an empty
    // section list.
    bool blank = true;
    for (qsizetype i = 0; i < count; ++i)
        blank = blank && IsBlankLine(lines[i]);
    if (blank)
        return Found(shape, IniShape::Empty, 0, QByteArray());
    bool inSection = false;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray& line = lines[i];
        const bool last = i == count - 1;
        if (last && !endsWithLineEnd && !IsBlankLine(line))
            return Found(shape, IniShape::CutShort, static_cast<int>(i + 1), line);
        QByteArray name;
        // keyBounds needs somewhere to put the bounds; here just its verdict matters. A key line
        // above the first header counts as stray too.
        qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
        if (IsBlankLine(line) || IsComment(line))
            continue;
        if (IniDocument::parseHeader(line, &name)) {
            inSection = true;
            shape.sections << FromAnsi(name);
        } else if (!inSection || !IniDocument::keyBounds(line, &nb, &ne, &vb, &ve)) {
            return Found(shape, IniShape::StrayLine, static_cast<int>(i + 1), line);
        }
    }
    return shape;
}

QString IniShapeText(const IniShape& shape)
{
    switch (shape.problem) {
    case IniShape::Empty: return fkt_SystemGetText(kTextFileEmpty);
    case IniShape::NotText: return IniText(kTextLineNotText, {QString::number(shape.line)});
    case IniShape::StrayLine: return IniText(kTextStrayLine, {QString::number(shape.line), ShownLine(shape.text)});
    case IniShape::CutShort: return IniText(kTextCutShort, {QString::number(shape.line), ShownLine(shape.text)});
    case IniShape::None: break;
    }
    return QString();
}

QString IniForeignText() { return fkt_SystemGetText(kTextForeign); }

// The value goes in as given; shortening and replacing control characters is IniValueShown's work.
QString IniBadWholeText(const QString& section, const QString& key, const QString& value, qint64 low, qint64 high)
{
    return IniText(kTextBadWhole, {section, key, value, QString::number(low), QString::number(high)});
}

QString IniBadNumberText(const QString& section, const QString& key, const QString& value, const QString& low,
                         const QString& high)
{
    return IniText(kTextBadNumber, {section, key, value, low, high});
}

QString IniBadAddressText(const QString& section, const QString& key, const QString& value)
{
    return IniText(kTextBadAddress, {section, key, value});
}

bool IniIsIpAddress(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    // The length test also guards the conversion: toInt gives 0 for a number too large for an int,
    // which would pass as a valid part. Blanks are not trimmed and fail, while leading zeros as in
    // "001" are accepted.
    for (const QString& part : parts)
        if (part.size() > 3 || !AllDigits(part) || part.toInt() > 255)
            return false;
    return true;
}

// Returns the path of the copy, be it a new one or an earlier one with the same bytes, and an
// empty string when there is none.
QString IniKeepDamagedCopy(const QString& path)
{
    // Only a regular file has bytes to keep: a folder, a pipe or a link loop in the file's place has
    // none, and is never replaced by the program's file (DamagedFileGuard).
    QByteArray bytes;
    if (PlatformReadRegularFile(path, &bytes) != FileOpenProblem::None)
        return QString();
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    // The same damage found at the next start is not copied again.
    for (const QFileInfo& earlier : folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        QByteArray earlierBytes;
        // Comparing sizes first spares reading earlier copies that cannot match.
        if (earlier.size() == bytes.size()
            && PlatformReadRegularFile(earlier.absoluteFilePath(), &earlierBytes) == FileOpenProblem::None
            && earlierBytes == bytes)
            return earlier.absoluteFilePath();
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = folder.absoluteFilePath(prefix + stamp);
    // The stamp is exact to the second, so a further copy within that second gets "-2", then "-3".
    // Anything standing at the name, even something unreadable, moves the search on.
    for (int n = 2; PlatformFileProblem(target) != FileOpenProblem::Missing; ++n)
        target = folder.absoluteFilePath(prefix + stamp + QLatin1Char('-') + QString::number(n));
    if (!PlatformWriteWholeFile(target, bytes))
        return QString();
    return target;
}

QString IniDamagedCopyText(const QString& path, const QString& copyPath)
{
    return copyPath.isEmpty() ? IniText(kTextNoCopy, {QDir::toNativeSeparators(path)})
                              : IniText(kTextCopyKept, {QDir::toNativeSeparators(copyPath)});
}

QString DamagedFileGuard::keepCopy(const QString& path)
{
    m_damaged = true;
    const QString copy = IniKeepDamagedCopy(path);
    m_copyPath = copy;
    // A file that is gone has nothing left to lose and counts as copied. If the copy failed while
    // the file is still there, m_copied stays false and mayWrite() tries again.
    m_copied = !copy.isEmpty() || PlatformFileProblem(path) == FileOpenProblem::Missing;
    return IniDamagedCopyText(path, copy);
}

bool DamagedFileGuard::mayWrite(const QString& path)
{
    // Whatever stands at the path (a link loop too) counts; only a name that nothing carries is free.
    const bool there = PlatformFileProblem(path) != FileOpenProblem::Missing;
    // A second chance just before the write, for instance after a full disk has been cleared. Once
    // it succeeds, m_copied stays set and later writes make no further copy.
    if (m_damaged && !m_copied && there)
        m_copied = !IniKeepDamagedCopy(path).isEmpty();
    // Refuses in one case: damage was found, no copy exists and something still stands at the
    // path.
    return !m_damaged || m_copied || !there;
}

}  // namespace tormelle
