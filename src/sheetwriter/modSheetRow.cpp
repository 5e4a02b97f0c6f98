/*
 * Turns one cycle protocol into the cells of a single worksheet row. The overall result first
 * fixes the row's text format and the shift of its number formats; then the values, looked up by
 * section and key, go straight to the record writer in ascending column order. Measured values are
 * parsed, and the parsed number also picks its own format. Columns 5, 18, 28, 38, 48, 52, 57 and
 * 60 get no cell record at all, not even a blank.
 */
#include "sheetwriter/modSheetRow.h"

#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"
#include "sheetwriter/modSheetTexts.h"

namespace tormelle {

namespace {

constexpr int kValueBuffer = 11;

// The formats of one row.
struct RowFormat {
    uint16_t text;   ///< every LABEL and BLANK cell
    // Zero in a normal row. In a not-good row it is 26, so 43, 44 and 45 become 17, 18 and 19.
    uint16_t shift;  ///< subtracted from the number formats
};

// A value of two characters or more becomes a number; shorter ones (empty, or "5") a blank cell.
void NumberValue(SheetRecordWriter& w, int row, int column, const RowFormat& f, const QByteArray& value)
{
    if (value.size() < 2) {
        w.blank(row, column, f.text);
        return;
    }
    const double number = SheetParseNumber(value);
    w.number(row, column, SheetNumberXf(number, f.shift), number);
}

// Field k (from 1) of a comma-separated list: the text after the (k-1)th comma up to the next one.
QByteArray ListField(const QByteArray& list, int k)
{
    // A list that is too short gives an empty field instead of an out-of-range access: "AUS,0" has
    // no field 3.
    const QList<QByteArray> fields = list.split(',');
    return k - 1 < fields.size() ? fields.at(k - 1) : QByteArray();
}

}  // namespace

void SheetWriteResultRow(SheetRecordWriter& w, const SheetProtocol& p, int row)
{
    const QByteArray result = p.value("BASIC", "Result", 5);
    // The comparison uses the raw keyword from the protocol, so the red formats do not depend on
    // the language. Any other result, an empty one included, gets the normal formats.
    const bool notGood = result == "NIO" || result == "NIT";
    const RowFormat f{notGood ? kXfTextRed : kXfText, notGood ? kXfRedShift : uint16_t(0)};

    w.label(row, 0, f.text, p.value("BASIC", "Time", 22));
    w.blank(row, 1, f.text);
    w.label(row, 2, f.text, p.value("BASIC", "Batch", 33));
    w.label(row, 3, f.text, p.value("BASIC", "Index", 75));
    w.label(row, 4, f.text, result);

    // The order here is the column order: AKRV4 lands in column 6, AKRV0 in 10 and AKRV9 in 17.
    // Reordering the keys would put new values under other columns than the rows already in a
    // workbook.
    static const char* const kCurveKeys[] = {"AKRV4", "AKRV5", "AKRV6",  "AKRV7",  "AKRV0", "AKRV1",
                                             "AKRV2", "AKRV3", "AKRV10", "AKRV11", "AKRV8", "AKRV9"};
    int column = 6;
    for (const char* key : kCurveKeys) {
        // These cells bypass NumberValue, so a one-character value such as "5" is written as a
        // number here, while in the window columns it leaves a blank.
        const double number = SheetParseNumber(p.value("CURVE", key, kValueBuffer, "0.0"));
        w.number(row, column++, SheetNumberXf(number, f.shift), number);
    }

    static const char* const kWindowKeys[] = {"FEINX", "FEINY", "FAUSX", "FAUSY", "MINX", "MINY", "MAXX", "MAXY"};
    for (int k = 0; k < 3; ++k) {
        const QByteArray section = "WINDOW" + QByteArray::number(k);
        // Windows start at columns 19, 29 and 39. Each fills nine cells, the result and eight
        // coordinates, so window 0 ends at column 27.
        column = 19 + 10 * k;
        w.label(row, column++, f.text, p.value(section.constData(), "RESULT", 5));
        for (const char* key : kWindowKeys)
            NumberValue(w, row, column++, f, p.value(section.constData(), key, kValueBuffer));
    }

    const QByteArray envelope = p.value("ENVELOPE", "Result", 5);
    if (envelope.isEmpty())
        w.blank(row, 49, f.text);
    else
        w.label(row, 49, f.text, envelope);
    NumberValue(w, row, 50, f, p.value("ENVELOPE", "NioX", kValueBuffer));
    NumberValue(w, row, 51, f, p.value("ENVELOPE", "NioY", kValueBuffer));

    if (p.value("TREND", "Mode", 3).isEmpty()) {
        w.blank(row, 53, f.text);
        w.blank(row, 54, f.text);
    } else {
        // Each text after the first needs its variant with a leading comma, chosen by whether the
        // cause is still empty. In English, envelope plus block gives 1046 and 1049, "Envelope,
        // Block Window"; block alone gives 1050, "Block Window".
        QByteArray cause;
        if (!p.value("TREND", "ResEnvelope", 3).isEmpty())
            cause += SheetGetText(1046);
        if (!p.value("TREND", "ResOnline", 3).isEmpty())
            cause += SheetGetText(cause.isEmpty() ? 1048 : 1047);
        if (!p.value("TREND", "ResBlock", 3).isEmpty())
            cause += SheetGetText(cause.isEmpty() ? 1050 : 1049);
        // Yes or no follows from the cause, so the cause must be complete before this cell is
        // written.
        w.label(row, 53, f.text, SheetGetText(cause.isEmpty() ? 1052 : 1051));
        w.label(row, 54, f.text, cause);
    }
    w.blank(row, 55, f.text);
    w.blank(row, 56, f.text);

    const bool clinch = SheetParseWhole(p.value("RBD", "Frbd", 3, "0")) == 1;
    const QByteArray verdicts = p.value("RBD", "Derg", 35, "AUS,0,AUS,0,0");
    const struct {
        int column;
        const char* functionKey;
        const char* valueKey;
        int field;
    } kGroups[] = {{58, "Rbfu", "Rbwe", 1}, {61, "Bpfu", "Bpwe", 3}};
    // A group is filled only when both Frbd and its own function key parse to 1; otherwise both of
    // its cells are blanks in the row's text format. The verdicts are fields 1 and 3 of the Derg
    // list.
    for (const auto& g : kGroups) {
        if (clinch && SheetParseWhole(p.value("RBD", g.functionKey, 3, "0")) == 1) {
            NumberValue(w, row, g.column, f, p.value("RBD", g.valueKey, kValueBuffer));
            w.label(row, g.column + 1, f.text, SheetTranslateKeyword(ListField(verdicts, g.field)));
        } else {
            w.blank(row, g.column, f.text);
            w.blank(row, g.column + 1, f.text);
        }
    }
}

}  // namespace tormelle
