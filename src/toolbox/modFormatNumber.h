#pragma once
// Number texts in the program's two dialects: the instrument, the command line and every file write
// numbers with "." as decimal mark, the user sees the locale's decimal separator (strDecimalSep of
// AppPaths). This is the one place where numbers become texts and texts become numbers; cutting to a
// count of decimals never rounds, rounding happens only where a routine says so.
//
// "Locale form" below: the decimal separator of AppPaths (the locale's when AppPaths has none yet)
// and the group separator of the default QLocale; start-up sets both from the system locale, tests
// set both (AppPaths::strDecimalSep and QLocale::setDefault).

#include <QString>
#include <cstdint>

namespace tormelle {

/// Number-text forms of fkt_FormatSingleValueAndPrecisionToStr.
enum NumberTextForm : uint8_t {
    kFormLocale = 1,      ///< the locale's decimal separator, as shown to the user
    kFormInstrument = 2,  ///< "." as decimal mark, instrument answers (as a target: cut to 3 decimals)
    kFormFile = 4,        ///< "." as decimal mark, file values
};

/// The decimal separator of number texts shown to the user.
QString LocaleDecimalSep();
/// The group separator that locale-form reading ignores.
QString LocaleGroupSep();
/// Reads a locale-form number text; raises type mismatch (13) or overflow (6).
double LocaleTextToDouble(const QString& text);
/// Whether a text reads as a number in the locale form (the run time's numeric test).
bool IsNumericLocale(const QString& text);
/// The run time's text of a single in the locale form (7 significant digits, "E" exponent).
QString SngToLocaleStr(float value);
/// The run time's text of a double in the locale form (15 significant digits).
QString DblToLocaleStr(double value);

/// The number text with exactly `decimals` decimals: surplus decimals are cut off (never rounded),
/// missing ones filled with "0"; 0 decimals drops the separator and what follows. A text in exponent
/// form keeps its exponent and gets its decimals on the mantissa. orFewer does not change the result.
QString CFormat(const QString& value, int16_t decimals, bool orFewer);
QString CFormat(float value, int16_t decimals, bool orFewer);
QString CFormat(double value, int16_t decimals, bool orFewer);
QString CFormat(int32_t value, int16_t decimals, bool orFewer);

/// Single-precision value of a locale-form text after fkt_FormatFilterOnlyNumericValue; a text that
/// cannot be read is reported and gives 0.
float CSingle(const QString& text);

/// Text of a single: two or four decimals, or four significant figures by magnitude band (3 decimals
/// below 9.9999, 2 below 99.999, 1 below 999.99, else a whole number rounded half away from zero);
/// roundFirst rounds for the band before the cut; pointMark writes "." instead of the separator.
QString fkt_FormatSngToStr(float value, bool significant, bool pointMark, bool roundFirst, bool twoDecimals,
                           bool fourDecimals);
/// The value with half a unit of its band's last decimal added (away from zero); 999.99 and more unchanged.
float fkt_FormatRoundBevoreFormat(float value);
/// A locale-form number text cut (not rounded) to its band's decimals, or to 4; empty stays empty.
QString fkt_FormatStr(const QString& text, bool fourDecimals);
/// Converts a number text between the forms (kFormLocale, kFormInstrument, kFormFile) and applies the
/// decimals: two, none (unformatted), the decimals setting (useSetting) or the band's.
QString fkt_FormatSingleValueAndPrecisionToStr(const QString& text, uint8_t sourceForm, uint8_t targetForm,
                                               bool useSetting, bool unformatted, bool twoDecimals);

/// Decimals of the decimals setting bytPrecision: 3, 2, 1, 1, 2, 3 for 0 to 5 (any other: 3).
int16_t fkt_FormatGetAppDecimalPrecision();
/// kVbTrue when bytPrecision is below 3 ("n or fewer" decimals), else kVbFalse.
int fkt_FormatGetDecimalsOrLessMode();
/// Display format of the dialogs' numeric fields: "0.###", "0.##", "0.#", "0.0", "0.00", "0.000".
QString fkt_FormatMakeDialogFormatString();
/// The counter with leading zeros to at least SerialNoFormat places (1 to 11; any other value: 4).
QString fkt_FormatSerialNo(const int32_t& value);

/// kVbTrue when "22", the decimal separator and "222" read back as 22.222, else kVbFalse.
int fkt_ToolsCheckDecimalSeparatorIsOk();
/// The start-up's box for a failed check: error icon, caption text 7674, text 7675 (product title),
/// an empty line and text 7676 (product title and decimal separator). Start-up goes on after it.
void sub_ToolsShowDecimalSeparatorError();

}  // namespace tormelle
