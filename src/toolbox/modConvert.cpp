#include "toolbox/modConvert.h"
#include "toolbox/modUserForms.h"

#include <QLocale>
#include <QRegularExpression>
#include <optional>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tormelle {

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    double floorValue = std::floor(value);
    double diff = value - floorValue;
    if (diff > 0.5)
        return floorValue + 1.0;
    if (diff < 0.5)
        return floorValue;
    // Exactly half: go to the even neighbour.
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

namespace {

template <typename T>
T RoundToRange(double value)
{
    if (std::isnan(value))
        RaiseRuntimeError(kErrOverflow);
    double rounded = RoundHalfEven(value);
    if (rounded < static_cast<double>(std::numeric_limits<T>::min())
        || rounded > static_cast<double>(std::numeric_limits<T>::max()))
        RaiseRuntimeError(kErrOverflow);
    return static_cast<T>(rounded);
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads the digits from i up to n, with at most one decimal separator and an optional exponent
// ("E" or "D"), into plain in the form QByteArray::toDouble reads. False when there is no digit or
// something else is left before n.
bool ReadMantissaAndExponent(const QString& t, qsizetype i, qsizetype n, QStringView decimalSep, QByteArray& plain)
{
    int digits = 0;
    bool point = false;
    while (i < n) {
        const QChar c = t.at(i);
        if (IsDigit(c)) {
            plain.append(static_cast<char>(c.unicode()));
            ++digits;
            ++i;
        } else if (!point && !decimalSep.isEmpty() && QStringView(t).mid(i).startsWith(decimalSep)) {
            point = true;
            plain.append('.');
            i += decimalSep.size();
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t.at(i).toUpper() == QLatin1Char('E') || t.at(i).toUpper() == QLatin1Char('D'))) {
        plain.append('e');
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
            plain.append(static_cast<char>(t.at(i).unicode()));
            ++i;
        }
        int expDigits = 0;
        for (; i < n && IsDigit(t.at(i)); ++i, ++expDigits)
            plain.append(static_cast<char>(t.at(i).unicode()));
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// Out of the double range reads as a number that overflows on conversion.
double PlainToDouble(const QByteArray& plain)
{
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (ok)
        return value;
    return plain.startsWith('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

// Parses the decimal form accepted by IsNumeric. Returns false when the text is no number.
bool ParseDecimal(const QString& text, double& out)
{
    // A short run of plain digits, the most frequent case (stored settings, answer fields), is read
    // without the copies below; nine digits always fit exactly.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (!IsDigit(c)) {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (digits) {
            out = value;
            return true;
        }
    }
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    const int n = t.size();
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = t.at(1).toUpper() == QLatin1Char('H');
        if (n == 2)
            return false;
        bool ok = false;
        qulonglong v = t.mid(2).toULongLong(&ok, hex ? 16 : 8);
        if (!ok)
            return false;
        // 16-bit and 32-bit hexadecimal constants read as signed values, as the run time does.
        if (v <= 0xFFFF && t.size() - 2 <= 4)
            out = static_cast<double>(static_cast<int16_t>(v));
        else if (v <= 0xFFFFFFFFull)
            out = static_cast<double>(static_cast<int32_t>(v));
        else
            return false;
        return true;
    }
    QByteArray plain;
    plain.reserve(n);
    if (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')) {
        plain.append(static_cast<char>(t.at(i).unicode()));
        ++i;
        while (i < n && t.at(i) == QLatin1Char(' '))
            ++i;
    }
    if (!ReadMantissaAndExponent(t, i, n, u".", plain))
        return false;
    out = PlainToDouble(plain);
    return true;
}

double NumberOrMismatch(const QString& text)
{
    double v = 0;
    if (!ParseDecimal(text, v))
        RaiseRuntimeError(kErrTypeMismatch);
    if (!std::isfinite(v))
        RaiseRuntimeError(kErrOverflow);
    return v;
}

QString FormatSignificant(double value, int digits)
{
    if (value == 0.0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    QString s = QString::fromLatin1(buf);
    int e = s.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // The run time writes at least two exponent digits, with a sign, and drops a trailing point.
        QString mantissa = s.left(e);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
        QString exponent = s.mid(e + 1);
        QChar sign = exponent.at(0);
        QString expDigits = exponent.mid(1);
        while (expDigits.size() > 2 && expDigits.startsWith(QLatin1Char('0')))
            expDigits.remove(0, 1);
        s = mantissa + QLatin1Char('E') + sign + expDigits;
    }
    return s;
}

}  // namespace

int16_t CInt(double value) { return RoundToRange<int16_t>(value); }
int32_t CLng(double value) { return RoundToRange<int32_t>(value); }
uint8_t CByte(double value) { return RoundToRange<uint8_t>(value); }
int16_t CInt(const QString& text) { return CInt(NumberOrMismatch(text)); }
int32_t CLng(const QString& text) { return CLng(NumberOrMismatch(text)); }
uint8_t CByte(const QString& text) { return CByte(NumberOrMismatch(text)); }

float CSng(double value)
{
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        RaiseRuntimeError(kErrOverflow);
    return static_cast<float>(value);
}

float CSng(const QString& text) { return CSng(NumberOrMismatch(text)); }
double CDbl(const QString& text) { return NumberOrMismatch(text); }

bool IsNumeric(const QString& text)
{
    double v = 0;
    return ParseDecimal(text, v);
}

double Val(const QString& text)
{
    // Blanks, tabs and line feeds are skipped wherever they stand.
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            t.append(c);
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = t.at(1).toUpper() == QLatin1Char('H');
        int end = 2;
        while (end < t.size()) {
            QChar c = t.at(end).toUpper();
            bool fits = hex ? (IsDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
                            : (c >= QLatin1Char('0') && c <= QLatin1Char('7'));
            if (!fits)
                break;
            ++end;
        }
        double v = 0;
        ParseDecimal(t.left(end), v);
        return v;
    }
    // Longest prefix that reads as a decimal number.
    int i = 0;
    const int n = t.size();
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    bool point = false;
    int digits = 0;
    while (i < n && (IsDigit(t.at(i)) || (t.at(i) == QLatin1Char('.') && !point))) {
        if (t.at(i) == QLatin1Char('.'))
            point = true;
        else
            ++digits;
        ++i;
    }
    if (digits == 0)
        return 0.0;
    int mantissaEnd = i;
    if (i < n && (t.at(i).toUpper() == QLatin1Char('E') || t.at(i).toUpper() == QLatin1Char('D'))) {
        int j = i + 1;
        if (j < n && (t.at(j) == QLatin1Char('+') || t.at(j) == QLatin1Char('-')))
            ++j;
        int expStart = j;
        while (j < n && IsDigit(t.at(j)))
            ++j;
        if (j > expStart)
            mantissaEnd = j;
    }
    QString number = t.left(mantissaEnd);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    double v = 0;
    if (!ParseDecimal(number, v))
        return 0.0;
    return v;
}

QString SngToStr(float value) { return FormatSignificant(static_cast<double>(value), 7); }
QString DblToStr(double value) { return FormatSignificant(value, 15); }

double SngToDblAsShown(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    // The same singles come again and again (a program's window limits at every cycle of every
    // station): the last values handed on are kept by their bits, so that a value seen lately is
    // not written out and read back once more. A failed reading is never kept.
    struct Kept {
        uint32_t bits = 0;
        bool valid = false;
        double shown = 0.0;
    };
    // Room for the windows of a full line of stations, each program its own values.
    constexpr size_t kKept = 1024;
    thread_local std::array<Kept, kKept> kept{};
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Kept& slot = kept[((bits * 0x9E3779B1u) >> 22) % kKept];
    if (slot.valid && slot.bits == bits)
        return slot.shown;
    const double shown = CDbl(SngToStr(value));
    slot = Kept{bits, true, shown};
    return shown;
}

QString StrSng(float value)
{
    QString s = SngToStr(value);
    return value >= 0 ? QLatin1Char(' ') + s : s;
}

QString StrDbl(double value)
{
    QString s = DblToStr(value);
    return value >= 0 ? QLatin1Char(' ') + s : s;
}

bool ParseLocaleNumber(const QString& text, const QString& decimalSep, const QString& groupSep, double& out)
{
    QString t = text.trimmed();
    if (!groupSep.isEmpty())
        t.remove(groupSep);
    t = t.trimmed();
    if (t.isEmpty())
        return false;
    QByteArray plain;
    plain.reserve(t.size() + 2);
    qsizetype i = 0;
    qsizetype n = t.size();
    // A sign before the number, or one after it (the old run time accepts "12,5-").
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        if (t.at(0) == QLatin1Char('-'))
            plain.append('-');
        ++i;
        while (i < n && t.at(i) == QLatin1Char(' '))
            ++i;
    } else if (t.endsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('+'))) {
        if (t.endsWith(QLatin1Char('-')))
            plain.append('-');
        --n;
        while (n > i && t.at(n - 1) == QLatin1Char(' '))
            --n;
    }
    if (!ReadMantissaAndExponent(t, i, n, decimalSep, plain))
        return false;
    out = PlainToDouble(plain);
    return true;
}

double CDblLocale(const QString& text, const QString& decimalSep, const QString& groupSep)
{
    double v = 0;
    if (!ParseLocaleNumber(text, decimalSep, groupSep, v))
        RaiseRuntimeError(kErrTypeMismatch);
    if (!std::isfinite(v))
        RaiseRuntimeError(kErrOverflow);
    return v;
}

QString FormatWholeNumber(double value)
{
    if (!std::isfinite(value))
        return DblToStr(value);
    double rounded = std::round(value);  // halves away from zero
    if (rounded == 0.0)
        rounded = 0.0;  // no "-0"
    return QString::number(rounded, 'f', 0);
}

QString FormatZeroPadded(qint64 value, int places)
{
    // The magnitude as unsigned, so the smallest 64-bit value has a text as well.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QString digits = QString::number(magnitude);
    if (digits.size() < places)
        digits.prepend(QString(places - digits.size(), QLatin1Char('0')));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

namespace {
const QDate kSerialEpoch(1899, 12, 30);
}

double DateToSerial(const QDateTime& dateTime) { return DateToSerial(dateTime.date(), dateTime.time()); }

double DateToSerial(const QDate& date, const QTime& time)
{
    const double days = static_cast<double>(kSerialEpoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight, as the run time stores it.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime SerialToDate(double serial)
{
    double whole = std::trunc(serial);
    double fraction = std::fabs(serial - whole);
    QDate date = kSerialEpoch.addDays(static_cast<qint64>(whole));
    int ms = static_cast<int>(std::llround(fraction * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(serial >= 0 ? 1 : -1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

QString GeneralDateTimeText(const QDateTime& dateTime) { return GeneralDateTimeText(dateTime.date(), dateTime.time()); }

QString GeneralDateTimeText(const QDate& date, const QTime& time)
{
    // A list shows many times of one locale, often of one day: the forms are made once per locale
    // and the date's text once per day.
    struct Forms {
        QLocale locale;
        QString dateFormat;
        QString timeFormat;
        QDate date;
        QString dateText;
    };
    thread_local std::optional<Forms> forms;
    const QLocale locale;
    if (!forms || !(forms->locale == locale)) {
        // The long time form may name the time zone ("t"); the general form leaves it out.
        static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
        forms = Forms{locale, UserDateFormat(),
                      locale.timeFormat(QLocale::LongFormat).replace(zone, QStringLiteral(" ")).trimmed(), {}, {}};
    }
    if (!forms->date.isValid() || forms->date != date) {
        forms->dateText = locale.toString(date, forms->dateFormat);
        forms->date = date;
    }
    return forms->dateText + QLatin1Char(' ') + locale.toString(time, forms->timeFormat);
}

namespace {

/// A two-digit year means 1950 to 2049.
int FullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

/// This system's own forms: the general one, the locale's short and long ones.
QDateTime ReadSystemForm(const QString& text)
{
    const QLocale locale;
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    const QString longTime = locale.timeFormat(QLocale::LongFormat).replace(zone, QStringLiteral(" ")).trimmed();
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    QStringList forms;
    for (const QString& dateForm : {UserDateFormat(), locale.dateFormat(QLocale::ShortFormat)})
        forms << dateForm + QLatin1Char(' ') + longTime << dateForm + QLatin1Char(' ') + shortTime;
    forms << locale.dateTimeFormat(QLocale::LongFormat);
    for (const QString& form : forms) {
        QDateTime time = locale.toDateTime(text, form);
        if (!time.isValid())
            continue;
        if (!form.contains(QLatin1String("yyyy")) && time.date().year() < 1950)
            time = time.addYears(100);
        return time;
    }
    return {};
}

}  // namespace

namespace {

/// Reads ASCII digits from i on (at most maxDigits); the count read.
int Digits(const QString& text, qsizetype& i, int maxDigits, int* value)
{
    int n = 0;
    int v = 0;
    while (i < text.size() && n < maxDigits) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c - u'0');
        ++i;
        ++n;
    }
    *value = v;
    return n;
}

/// A day and a time of day as a text writes them (an invalid day: the text names no real time).
struct StoredFields {
    QDate date;
    QTime time;
};

/// The common stored forms without the pattern engine: ASCII digits, day, month and year (or year,
/// month and day) with one separator, optionally a 24-hour time. Empty for any other text (the full
/// reader decides it); otherwise the day and time of day the full reader gives, before the local
/// clock is asked whether it shows that time.
std::optional<StoredFields> ReadPlainStoredFields(const QString& text)
{
    qsizetype i = 0;
    int a = 0, b = 0, c = 0;
    const int firstDigits = Digits(text, i, 5, &a);
    if (firstDigits < 1 || firstDigits > 4 || i >= text.size())
        return std::nullopt;
    const QChar sep = text.at(i++);
    if (sep != QLatin1Char('.') && sep != QLatin1Char('/') && sep != QLatin1Char('-'))
        return std::nullopt;
    const int secondDigits = Digits(text, i, 3, &b);
    if (secondDigits < 1 || secondDigits > 2 || i >= text.size() || text.at(i++) != sep)
        return std::nullopt;
    const int yearDigits = Digits(text, i, 5, &c);
    if (yearDigits != 2 && yearDigits != 4)
        return std::nullopt;
    int hour = -1, minute = 0, second = 0;
    if (i < text.size()) {
        if (text.at(i) == QLatin1Char(','))
            ++i;
        const qsizetype blanks = i;
        while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('T')))
            ++i;
        if (i == blanks)
            return std::nullopt;
        const int hourDigits = Digits(text, i, 3, &hour);
        if (hourDigits < 1 || hourDigits > 2 || i >= text.size() || text.at(i++) != QLatin1Char(':'))
            return std::nullopt;
        if (Digits(text, i, 3, &minute) != 2)
            return std::nullopt;
        if (i < text.size()) {
            if (text.at(i++) != QLatin1Char(':') || Digits(text, i, 3, &second) != 2)
                return std::nullopt;
        }
        if (i != text.size())
            return std::nullopt;  // a 12-hour mark or anything else: the full reader
    }
    int year = 0, month = 0, day = 0;
    if (firstDigits == 4) {
        if (yearDigits > 2)
            return StoredFields{};
        year = a;
        month = b;
        day = c;
    } else {
        if (firstDigits > 2)
            return StoredFields{};
        year = yearDigits > 2 ? c : (c < 50 ? 2000 + c : 1900 + c);
        // Dots: always day first; otherwise the numbers decide where they can (no clock mark here).
        const bool monthFirst = sep != QLatin1Char('.') && a <= 12 && b > 12;
        month = monthFirst ? a : b;
        day = monthFirst ? b : a;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return StoredFields{};
    if (hour < 0)
        return StoredFields{date, QTime(0, 0)};
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return StoredFields{};
    return StoredFields{date, time};
}

}  // namespace

QDateTime ReadStoredDateTime(const QString& text)
{
    if (const std::optional<StoredFields> plain = ReadPlainStoredFields(text))
        return plain->date.isValid() ? QDateTime(plain->date, plain->time) : QDateTime();
    // Day, month and year (or year, month and day) with one separator, then optionally the time with
    // an optional 12-hour mark ("PM", "p.m.").
    static const QRegularExpression numeric(QStringLiteral(
        "^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{2}|\\d{4})"
        "(?:,?[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp])\\.?\\s?[Mm]\\.?)?)?$"));
    const QRegularExpressionMatch m = numeric.match(text);
    if (!m.hasMatch())
        return ReadSystemForm(text);
    const QString first = m.captured(1);
    const int a = first.toInt();
    const int b = m.captured(3).toInt();
    const QString mark = m.captured(8).toUpper();
    int year = 0;
    int month = 0;
    int day = 0;
    if (first.size() == 4) {
        if (m.captured(4).size() > 2)
            return {};
        year = a;
        month = b;
        day = m.captured(4).toInt();
    } else {
        if (first.size() > 2)
            return {};
        year = FullYear(m.captured(4));
        // Dots: always day first. Otherwise the numbers decide where they can, then the clock.
        bool monthFirst = m.captured(2) != QLatin1String(".") && !mark.isEmpty();
        if (m.captured(2) != QLatin1String(".")) {
            if (a > 12)
                monthFirst = false;
            else if (b > 12)
                monthFirst = true;
        }
        month = monthFirst ? a : b;
        day = monthFirst ? b : a;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    if (m.captured(5).isEmpty())
        return QDateTime(date, QTime(0, 0));
    int hour = m.captured(5).toInt();
    if (!mark.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        hour = hour % 12 + (mark == QLatin1String("P") ? 12 : 0);
    }
    const QTime time(hour, m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

bool ReadPlainStoredDateTimeFields(const QString& text, QDate* date, QTime* time, bool* valid)
{
    const std::optional<StoredFields> plain = ReadPlainStoredFields(text);
    if (!plain)
        return false;
    *date = plain->date;
    *time = plain->time;
    *valid = plain->date.isValid();
    return true;
}

bool ReadStoredDateTimeFields(const QString& text, QDate* date, QTime* time)
{
    bool valid = false;
    if (ReadPlainStoredDateTimeFields(text, date, time, &valid))
        return valid;
    // The other forms are rare: the full reader, whose time the local clock shows.
    const QDateTime full = ReadStoredDateTime(text);
    *date = full.date();
    *time = full.time();
    return full.isValid();
}

bool LocalClockDays::shows(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return false;
    if (date != day_) {
        // A day whose clock runs from midnight to midnight without a jump shows every time of day;
        // on any other day (a change to or from summer time) each time is asked for by itself.
        const QDateTime start = date.startOfDay();
        const QDateTime end = date.endOfDay();
        steady_ = start.isValid() && end.isValid() && start.time() == QTime(0, 0) && end.time() == QTime(23, 59, 59, 999)
                  && start.msecsTo(end) == 86399999;
        day_ = date;
    }
    return steady_ || QDateTime(date, time).isValid();
}

QString ShownDateTimeText(const QString& stored)
{
    const QDateTime time = ReadStoredDateTime(stored);
    return time.isValid() ? GeneralDateTimeText(time) : stored;
}

// ---- Like ---------------------------------------------------------------------------------------

namespace {

inline char16_t UpperUnit(QChar c) { return c.toUpper().unicode(); }

}  // namespace

LikePattern::LikePattern(const QString& pattern)
{
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        Token t;
        t.kind = Token::Literal;
        if (c == QLatin1Char('*')) {
            if (!tokens_.empty() && tokens_.back().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == QLatin1Char('?')) {
            t.kind = Token::Any;
        } else if (c == QLatin1Char('#')) {
            t.kind = Token::Digit;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                RaiseRuntimeError(kErrInvalidPattern);
            qsizetype j = i + 1;
            t.kind = Token::Set;
            if (j < close && pattern.at(j) == QLatin1Char('!')) {
                t.negate = true;
                ++j;
            }
            const bool empty = j == close;
            while (j < close) {
                const char16_t first = UpperUnit(pattern.at(j));
                if (j + 2 < close && pattern.at(j + 1) == QLatin1Char('-')) {
                    const char16_t last = UpperUnit(pattern.at(j + 2));
                    if (pattern.at(j + 2).unicode() < pattern.at(j).unicode())
                        RaiseRuntimeError(kErrInvalidPattern);
                    t.ranges.emplace_back(std::min(first, last), std::max(first, last));
                    j += 3;
                } else {
                    t.ranges.emplace_back(first, first);
                    ++j;
                }
            }
            i = close;
            if (empty && !t.negate)
                continue;  // "[]" stands for nothing
            if (empty)
                t.kind = Token::Any;  // "[!]": any one character
        } else {
            t.ch = UpperUnit(c);
        }
        tokens_.push_back(std::move(t));
    }
    everything_ = tokens_.size() == 1 && tokens_.front().kind == Token::Star;
}

bool LikePattern::tokenMatches(const Token& t, char16_t c) const
{
    switch (t.kind) {
    case Token::Literal: return t.ch == c;
    case Token::Any: return true;
    case Token::Digit: return c >= u'0' && c <= u'9';
    case Token::Set: {
        bool in = false;
        for (const auto& r : t.ranges)
            if (c >= r.first && c <= r.second) {
                in = true;
                break;
            }
        return in != t.negate;
    }
    case Token::Star: return false;
    }
    return false;
}

bool LikePattern::matches(const QString& value) const
{
    if (everything_)
        return true;
    // Every token but "*" takes exactly one character, so going back to the last "*" is enough.
    const qsizetype n = value.size();
    const size_t m = tokens_.size();
    qsizetype v = 0;
    size_t p = 0;
    size_t starP = SIZE_MAX;
    qsizetype starV = 0;
    while (v < n) {
        if (p < m && tokens_[p].kind == Token::Star) {
            starP = p++;
            starV = v;
        } else if (p < m && tokenMatches(tokens_[p], UpperUnit(value.at(v)))) {
            ++p;
            ++v;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    while (p < m && tokens_[p].kind == Token::Star)
        ++p;
    return p == m;
}

char16_t LikePattern::upperUnit(char16_t c) { return UpperUnit(QChar(c)); }

bool Like(const QString& value, const QString& pattern) { return LikePattern(pattern).matches(value); }

}  // namespace tormelle
