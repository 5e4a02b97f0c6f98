#pragma once
// Conversions with the old run time's rules: integer conversion rounds halves to even and raises
// overflow (6), text that is not a number raises type mismatch (13), single-precision numbers print
// with 7 significant digits, double with 15, dates are serial numbers counted from 1899-12-30.
// These rules live here and nowhere else.

#include "records/RuntimeError.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace tormelle {

/// Truth values as the program's procedures return them.
inline constexpr int kVbTrue = -1;
inline constexpr int kVbFalse = 0;
/// The same as 16-bit flags, where a record or a switch keeps them in an Integer.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

/// Banker's rounding of the old run time (halves go to the even neighbour).
double RoundHalfEven(double value);

/// Integer conversions: round halves to even, raise overflow (6) outside the target range.
int16_t CInt(double value);
int32_t CLng(double value);
uint8_t CByte(double value);
/// Text forms: the number must be numeric (IsNumeric) or type mismatch (13) is raised.
int16_t CInt(const QString& text);
int32_t CLng(const QString& text);
uint8_t CByte(const QString& text);
/// Single precision: overflow (6) beyond the float range.
float CSng(double value);
float CSng(const QString& text);
double CDbl(const QString& text);

/// The run time's numeric test, independent of the machine's locale: optional blanks, a sign,
/// digits with at most one point, an optional exponent (E or D), or a hexadecimal "&H" form.
bool IsNumeric(const QString& text);
/// Reads the leading number of a text as the run time's Val does: blanks are skipped anywhere,
/// reading stops at the first character that does not fit, "&H"/"&O" forms are read; never raises.
double Val(const QString& text);

/// Text of a single-precision number: 7 significant digits, no trailing zeros, "E+nn" for large
/// and tiny numbers, point as decimal separator ("1.5", "0.1", "1.234568E+07").
QString SngToStr(float value);
/// The value that the single's text (SngToStr) shows, as a double: what a single hands to a control
/// that takes doubles (12.34F gives 12.34, not 12.340000152587891).
double SngToDblAsShown(float value);
/// Text of a double: 15 significant digits, as SngToStr otherwise.
QString DblToStr(double value);
/// The run time's Str: as SngToStr/DblToStr, with a leading blank for numbers of 0 and more.
QString StrSng(float value);
QString StrDbl(double value);

/// Reads a number text by a locale's rules, as the run time's locale-aware conversions do: blanks
/// around it are ignored, a sign may stand before or after the number, every group separator is
/// dropped first (so a group separator equal to the decimal separator wins), one decimal separator,
/// an optional exponent (E or D). Returns false when the text is no number.
bool ParseLocaleNumber(const QString& text, const QString& decimalSep, const QString& groupSep, double& out);
/// The same, raising type mismatch (13) for a text that is no number and overflow (6) beyond double.
double CDblLocale(const QString& text, const QString& decimalSep, const QString& groupSep);

/// The run time's Format(value, "0"): a whole number, halves away from zero, every digit written.
QString FormatWholeNumber(double value);
/// The run time's Format(value, "000…") with `places` zeros: at least that many digits with leading
/// zeros, longer values in full, a negative value with "-" in front.
QString FormatZeroPadded(qint64 value, int places);

/// The run time's Like, with both sides turned into upper case one character for one (so case does
/// not matter; "ß" stays): the whole value must match; "*" any run of characters, "?" any one, "#"
/// one digit 0 to 9, "[list]" one character of the list ("a-z" a range, "-" first or last itself),
/// "[!list]" one character outside it, "[]" nothing; every other character itself. A malformed
/// pattern ("[" without "]", a range whose end lies before its start) raises 93.
class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    bool matches(const QString& value) const;
    /// Whether the pattern is "*" alone (matches every value).
    bool matchesEverything() const { return everything_; }

    /// One step of a pattern as it is matched against a value turned into upper case: a character (in
    /// upper case), any one, one digit, one of a set of ranges of upper-case characters (or one outside
    /// them), or any run of characters. Other matchers (a database's) are made from these.
    struct Token {
        enum Kind : unsigned char { Literal, Any, Digit, Set, Star } kind = Literal;
        bool negate = false;
        char16_t ch = 0;                                ///< Literal
        std::vector<std::pair<char16_t, char16_t>> ranges;  ///< Set
    };
    const std::vector<Token>& tokens() const { return tokens_; }
    /// The one character of a value the pattern compares (each character of a value is turned into
    /// upper case alone).
    static char16_t upperUnit(char16_t c);

private:
    bool tokenMatches(const Token& t, char16_t c) const;
    std::vector<Token> tokens_;
    bool everything_ = false;
};
bool Like(const QString& value, const QString& pattern);

/// Date serial numbers: days since 1899-12-30, the fraction is the time of day.
double DateToSerial(const QDateTime& dateTime);
/// The same for a day and a time of day as the local clock shows them (no time zone is asked).
double DateToSerial(const QDate& date, const QTime& time);
QDateTime SerialToDate(double serial);

/// A date and time in the system's general form, as the user's locale gives it: the short date, a
/// blank and the long time (without a time-zone name).
QString GeneralDateTimeText(const QDateTime& dateTime);
/// The same for a day and a time of day as the local clock shows them (no time zone is asked).
QString GeneralDateTimeText(const QDate& date, const QTime& time);

/// A stored date and time in whichever form the system that wrote it used: the general form of the
/// German, English, French or Italian system (short or long year, with or without seconds, 12- or
/// 24-hour clock), the year-first form, or this system's own general form; the time may be missing
/// (midnight). A two-digit year means 1950 to 2049. Where the numbers leave day and month open, a
/// 12-hour clock means month first, otherwise day first. Invalid when the text names no real time.
QDateTime ReadStoredDateTime(const QString& text);
/// The day and the time of day of a stored date and time as its text writes them, without asking the
/// time zone whether the local clock shows that time (see LocalClockDays); false when the text names
/// no real day and time.
bool ReadStoredDateTimeFields(const QString& text, QDate* date, QTime* time);
/// The same for the forms that ask neither the locale nor the settings (safe on any thread): false
/// when the text takes another form and needs ReadStoredDateTimeFields; else `*valid` says whether it
/// names a real day and time.
bool ReadPlainStoredDateTimeFields(const QString& text, QDate* date, QTime* time, bool* valid);

/// Whether the local clock shows a time of day on a day, as a local QDateTime of it is valid (a time
/// the clock skips at a change to summer time it never shows). The time zone is asked once per day
/// (the last day asked is kept), and for each time only on a day the clock changes.
class LocalClockDays {
public:
    bool shows(const QDate& date, const QTime& time);

private:
    QDate day_;
    bool steady_ = false;
};

/// A stored date and time shown in this system's general form; a text that is no time stays as it is.
QString ShownDateTimeText(const QString& stored);

}  // namespace tormelle
