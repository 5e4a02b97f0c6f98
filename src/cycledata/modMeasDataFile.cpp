#include "cycledata/modMeasDataFile.h"

#include "evaluation/modHkBandUtil.h"
#include "platform/PlatformFiles.h"
#include "evaluation/modRbd.h"
#include "link/modCurveCodec.h"
#include "cycledata/modDataProgram.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modProfile.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace tormelle {

namespace {

constexpr int kRowPieceLength = 500;
constexpr int kRowMaxPieces = 1200;
/// A curve text needs more than this many characters to be decoded.
constexpr int kShortestCurveText = 5;
constexpr int kTextPointCountOutOfRange = 9573;  ///< "The file '%%' is damaged: its point count %% lies outside 0 to 4000."
constexpr int kTextCurveShort = 9893;  ///< "The file '%%' is damaged: its curve does not hold the %% points it names. …"
constexpr int kTextProtocolCutShort = 9888;  ///< "The file '%%' is incomplete: a measurement protocol ends with its checksum …"
/// The bounds a single-precision number of a file is checked against (every finite single).
constexpr double kAnyNumber = 3.402823466e38;
const QString kTimeFunction = QStringLiteral("Y=F(T)");
const QString kComma = QStringLiteral(",");

/// One pass over one file: every value goes through here so that the running result follows it. The
/// file is taken from the ini engine once for all its keys.
class FileReader {
public:
    FileReader(const QString& path, int32_t& running, QString& damage)
        : m_path(path), m_file(path), m_running(running), m_damage(damage)
    {
    }

    /// Ends the read as damage: the message names the file and what is wrong.
    [[noreturn]] void damaged(const QString& message) const
    {
        m_damage = message;
        RaiseRuntimeError(kErrTypeMismatch, message);
    }
    /// The file's name as the user reads it.
    QString shownPath() const { return QDir::toNativeSeparators(m_path); }
    /// The file's bytes hold no NUL (no text file of this program does).
    void checkBytes() const
    {
        if (m_file.holdsNul())
            damaged(TextWith(kTextFileDamaged, QDir::toNativeSeparators(m_path), fkt_SystemGetText(kTextHoldsNul)));
    }
    /// What stands at the file's name instead of a regular file (a folder, a pipe, a device, a link
    /// loop) is damage named with what it is; a missing file is no protocol, as before.
    void checkReadable() const
    {
        if (m_file.opened() || PlatformFileProblem(m_path) == FileOpenProblem::Missing)
            return;
        FileCheck check(m_path);
        if (!check.readable())
            damaged(check.message());
    }
    /// A protocol ends with its checksum section: one without it was cut short (or is no protocol the
    /// program wrote), and nothing of it is taken.
    void checkEnd() const
    {
        if (!m_file.hasSection(QStringLiteral("SECURITY32")) && !m_file.hasSection(QStringLiteral("SECURITY")))
            damaged(TextWith(kTextProtocolCutShort, QDir::toNativeSeparators(m_path)));
    }
    /// A value that must be a whole number from min to max, written with digits only: damage when it
    /// is none (a fraction too: the program writes these keys as whole numbers).
    int64_t whole(const QString& section, const QString& key, const QString& value, int64_t min, int64_t max) const
    {
        FileCheck check(m_path);
        int64_t n = 0;
        if (!check.wholeNumber(section, key, value, min, max, &n))
            damaged(check.message());
        return n;
    }
    /// A value that must be a number a single holds: damage when it is none. The number is the one
    /// the check read, exponent included.
    double decimal(const QString& section, const QString& key, const QString& value) const
    {
        FileCheck check(m_path);
        double n = 0;
        if (!check.number(section, key, value, -kAnyNumber, kAnyNumber, &n))
            damaged(check.message());
        return n;
    }
    /// Two whole numbers "a,b" from min to max: damage naming the key and its whole value when either
    /// field is none or the value holds more or fewer fields.
    void wholePair(const QString& section, const QString& key, const QString& value, int64_t min, int64_t max,
                   int64_t& first, int64_t& second) const
    {
        const QStringList fields = value.split(QLatin1Char(','));
        if (fields.size() == 2 && FileWholeNumber(fields[0], min, max, &first)
            && FileWholeNumber(fields[1], min, max, &second))
            return;
        FileCheck check(m_path);
        check.fail(TextWith(kTextNoWholeNumber, FileKeyName(section, key), FileValueShown(value),
                            QString::number(min), QString::number(max)));
        damaged(check.message());
    }

    /// A value cut to `length` characters, or the default when the key is missing.
    QString text(const QString& section, const QString& key, int32_t length, const QString& defaultValue = {})
    {
        QString value;
        m_running = m_file.read(section, key, defaultValue, value, length);
        return value;
    }
    /// The file as this reader took it.
    const ProfileFileView& file() const { return m_file; }
    /// A joined list key.
    QString list(const QString& section, const QString& key) { return text(section, key, -1); }

    // The whole-number keys are checked as the file holds them, not cut to a field's length: a value
    // longer than its field is no value of the key (it was read as its first figures).
    int16_t integer(const QString& section, const QString& key, int32_t length, const QString& defaultValue)
    {
        text(section, key, length, defaultValue);
        return static_cast<int16_t>(whole(section, key, text(section, key, -1, defaultValue), INT16_MIN, INT16_MAX));
    }
    int32_t longValue(const QString& section, const QString& key, int32_t length, const QString& defaultValue)
    {
        text(section, key, length, defaultValue);
        return static_cast<int32_t>(whole(section, key, text(section, key, -1, defaultValue), INT32_MIN, INT32_MAX));
    }
    /// A point count: one outside the curve table (0 to kCurvePointCapacity) marks a damaged file and
    /// ends the read as a value that is no number does.
    int16_t pointCount(const QString& section, const QString& key, const QString& countText) const
    {
        const auto n = static_cast<int16_t>(whole(section, key, countText, INT16_MIN, INT16_MAX));
        if (n < 0 || n > kCurvePointCapacity)
            damaged(TextWith(kTextPointCountOutOfRange, QDir::toNativeSeparators(m_path), QString::number(n)));
        return n;
    }
    uint8_t byte(const QString& section, const QString& key, int32_t length, const QString& defaultValue)
    {
        text(section, key, length, defaultValue);
        return static_cast<uint8_t>(whole(section, key, text(section, key, -1, defaultValue), 0, UINT8_MAX));
    }
    /// A single: "." becomes the decimal separator, then four significant figures (unless rounded is
    /// false), then the value.
    float number(const QString& section, const QString& key, int32_t length, const QString& defaultValue,
                 bool rounded = true)
    {
        return numberFrom(section, key, text(section, key, length, defaultValue), rounded);
    }
    /// The same for a value already taken from the file.
    float numberFrom(const QString& section, const QString& key, const QString& value, bool rounded = true) const
    {
        return SingleOf(value, decimal(section, key, value), rounded);
    }
    /// A number the key holds in another form (one field of a list, an instrument-form value): damage
    /// naming the key and its value as the file holds it when the form holds no number.
    float numberIn(const QString& section, const QString& key, const QString& value, const QString& numberText) const
    {
        double n = 0;
        if (!FileNumber(numberText, &n) || std::fabs(n) > kAnyNumber) {
            FileCheck check(m_path);
            check.fail(TextWith(kTextNoNumber, FileKeyName(section, key), FileValueShown(value)));
            damaged(check.message());
        }
        return SingleOf(numberText, n, true);
    }
    /// A single stored in the instrument's transfer form.
    float transferNumber(const QString& section, const QString& key, int32_t length, const QString& defaultValue)
    {
        const QString value = text(section, key, length, defaultValue);
        // The form holds digits, one decimal point, signs and blanks only; anything else is no number.
        QString digits = value;
        digits.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        if (!FileNumber(digits) || digits.contains(QLatin1Char('e'), Qt::CaseInsensitive)
            || digits.contains(QLatin1Char('+')))
            numberIn(section, key, value, {});
        QString decoded = fkt_FormatConvTransferValue(value);
        // The decoded sign stands behind the number.
        if (decoded.endsWith(QLatin1Char('-')))
            decoded = QLatin1Char('-') + decoded.chopped(1);
        return numberIn(section, key, value, decoded);
    }

    /// The single of a text that was read as the number n. The four figures are taken from the text as
    /// written; a text with an exponent (in any of its forms) is first written as this program writes
    /// the number, which the rounding reads whole.
    static float SingleOf(const QString& value, double n, bool rounded)
    {
        if (!rounded)
            return static_cast<float>(n);
        const bool exponent = value.contains(QLatin1Char('e'), Qt::CaseInsensitive);
        return NumberOf(exponent ? SngToStr(static_cast<float>(n)) : value.trimmed(), true);
    }
    static float NumberOf(const QString& fileText, bool rounded)
    {
        QString t = fkt_FormatSingleValueAndPrecisionToStr(fileText, kFormFile, kFormLocale, false, !rounded, false);
        if (rounded)
            t = fkt_FormatStr(t, false);
        return CSingle(t);
    }

    /// The old-form curve rows Row1, Row2 … joined up to the first missing or empty one.
    QString rows()
    {
        QString joined;
        for (int n = 1; n <= kRowMaxPieces; ++n) {
            const QString row = text(QStringLiteral("CHART"), QStringLiteral("Row") + QString::number(n), kRowPieceLength);
            if (row.isEmpty())
                break;
            joined += row;
        }
        return joined;
    }

private:
    QString m_path;
    ProfileFileView m_file;
    int32_t& m_running;
    QString& m_damage;
};

/// Decodes a compressed curve of n points into raw (offset 0) and scaled ((raw - offset) * factor,
/// display-rounded; four decimals with fourDecimals). True when both hold n points.
bool DecodeCurve(const QString& encoded, int16_t n, float factor, float offset, bool fourDecimals,
                 PointArray<int16_t>& raw, PointArray<float>& scaled)
{
    if (encoded.size() <= kShortestCurveText)
        return false;
    if (fkt_FormatConvComprHexBufIntoIntArray(encoded, n, 0, raw) != n)
        return false;
    return fkt_FormatConvComprHexBufIntoKSngArray(encoded, n, factor, offset, scaled, true, fourDecimals) == n;
}

/// Step 1: the state a read starts from.
void ResetForRead()
{
    EnvelopeEditState& hk = envelopeEditState();
    hk.intHkBandValid = 0;
    hk.intHkTrendBandValid = 0;
    MeasCycleData& cycle = measCycleData();
    cycle.intPointCount = 0;
    cycle.intReceivedCount = 0;
    cycle.strEnvelopeResult = QStringLiteral("AUS");
    cycle.strOverX.clear();
    cycle.strOverY.clear();
    cycle.intRewardCount = 0;
    cycle.intRewardShown = 0;
    sub_DataResetEvaluationSwitches();
}

/// Step 7: the measured curve, in [CCHART] or in the old [CHART] rows.
void ReadCurve(FileReader& r, bool timeCurve, int32_t& running)
{
    MeasCycleData& cycle = measCycleData();
    const QString cchart = QStringLiteral("CCHART");
    const QString countText = r.text(cchart, QStringLiteral("Count"), 16, QStringLiteral("0"));
    const int16_t announced = r.pointCount(cchart, QStringLiteral("Count"), countText);
    const int16_t n = r.pointCount(cchart, QStringLiteral("RCount"), r.text(cchart, QStringLiteral("RCount"), 16, countText));
    cycle.intPointCount = announced;
    cycle.intReceivedCount = n;
    if (n >= 2) {
        const QString xs = r.list(cchart, QStringLiteral("KURX"));
        const QString ys = r.list(cchart, QStringLiteral("KURY"));
        // A cycle whose curve was not collected is written with its counts and neither list.
        if (xs.isEmpty() && ys.isEmpty()) {
            cycle.intPointCount = 0;
            cycle.intReceivedCount = 0;
            return;
        }
        const bool x = DecodeCurve(xs, n, cycle.sngKx, cycle.sngMx, timeCurve, cycle.intRawX, cycle.sngCurveX);
        const bool y = DecodeCurve(ys, n, cycle.sngKy, cycle.sngMy, false, cycle.intRawY, cycle.sngCurveY);
        if (!x || !y) {
            // One list, or lists of fewer points than the count names: nothing of the curve is
            // taken, and the file is named as damaged (as cut short where its end is missing too).
            cycle.intPointCount = 0;
            cycle.intReceivedCount = 0;
            r.checkEnd();
            r.damaged(TextWith(kTextCurveShort, r.shownPath(), QString::number(n)));
        }
        return;
    }
    if (cycle.intPointCount != 0)
        return;  // announced but not received: no curve to read
    cycle.intPointCount = r.pointCount(QStringLiteral("CHART"), QStringLiteral("Count"),
                                       r.text(QStringLiteral("CHART"), QStringLiteral("Count"), 16, QStringLiteral("0")));
    const QString pairs = r.rows();
    if (pairs.size() > kShortestCurveText && fkt_FormatXYPairsHeld(pairs, cycle.intPointCount) < cycle.intPointCount) {
        // Rows of fewer pairs than the count names: nothing of the curve is taken, and the file is
        // named as damaged, as the newer form's short lists are.
        const int16_t named = cycle.intPointCount;
        cycle.intPointCount = 0;
        cycle.intReceivedCount = 0;
        r.checkEnd();
        r.damaged(TextWith(kTextCurveShort, r.shownPath(), QString::number(named)));
    }
    if (pairs.size() > kShortestCurveText
        && fkt_FormatConvSngBufXYIntoSngArrays(cycle.sngCurveX, cycle.sngCurveY, cycle.intPointCount, pairs) != 0) {
        cycle.intReceivedCount = cycle.intPointCount;
        return;
    }
    cycle.sngCurveX.redim(1);
    cycle.sngCurveY.redim(1);
    cycle.intPointCount = 0;
    cycle.intReceivedCount = 0;
    running = -1;
}

/// Step 9: evaluation windows 1 to 3.
void ReadWindows(FileReader& r)
{
    MeasCycleData& cycle = measCycleData();
    ProgramModel& p = programModel();
    for (int w = 0; w < kMeasWindowCount; ++w) {
        const QString s = QStringLiteral("WINDOW") + QString::number(w);
        ProgramWindowSettings& win = p.Windows[static_cast<size_t>(w)];
        cycle.strWindowResult[static_cast<size_t>(w)].clear();
        win.FTYP = r.text(s, QStringLiteral("FTYP"), 20, QStringLiteral("NV"));
        win.intWindowActive = win.FTYP == QLatin1String("AUS") ? 0 : -1;
        if (win.FTYP == QLatin1String("NV") || win.FTYP == QLatin1String("AUS"))
            continue;
        win.FGRZ1 = r.number(s, QStringLiteral("FGRZ1"), 20, {});
        win.FGRZ2 = r.number(s, QStringLiteral("FGRZ2"), 20, {});
        const QString grz3 = r.text(s, QStringLiteral("FGRZ3"), 20);
        win.FGRZ3 = r.numberFrom(s, QStringLiteral("FGRZ3"), grz3);
        const QString grz4 = r.text(s, QStringLiteral("FGRZ4"), 20);
        win.FGRZ4 = r.numberFrom(s, QStringLiteral("FGRZ4"), grz4);
        win.FTRE1 = r.number(s, QStringLiteral("FTRE1"), 20, grz3);
        win.FTRE2 = r.number(s, QStringLiteral("FTRE2"), 20, grz4);
        win.FEIN = r.text(s, QStringLiteral("FEIN"), 20);
        win.FAUS = r.text(s, QStringLiteral("FAUS"), 20);
        const auto i = static_cast<size_t>(w);
        cycle.sngEntryX[i] = r.number(s, QStringLiteral("FEINX"), 20, {});
        cycle.sngEntryY[i] = r.number(s, QStringLiteral("FEINY"), 20, {});
        cycle.sngExitX[i] = r.number(s, QStringLiteral("FAUSX"), 20, {});
        cycle.sngExitY[i] = r.number(s, QStringLiteral("FAUSY"), 20, {});
        cycle.strWindowStatus[i] = r.text(s, QStringLiteral("FSTX"), 20);
        cycle.strWindowResult[i] = r.text(s, QStringLiteral("RESULT"), 5);
    }
}

/// Step 11: envelope and trend settings, results and tables.
void ReadEnvelope(FileReader& r)
{
    MeasCycleData& cycle = measCycleData();
    ProgramModel& p = programModel();
    EnvelopeEditState& hk = envelopeEditState();
    const QString env = QStringLiteral("ENVELOPE");
    const QString trend = QStringLiteral("TREND");
    p.HKRV = r.byte(env, QStringLiteral("Mode"), 5, QStringLiteral("0"));
    p.HSTA = r.byte(env, QStringLiteral("Status"), 5, QStringLiteral("0"));
    p.CLIN = r.byte(env, QStringLiteral("Clinch"), 5, QStringLiteral("0"));
    if (p.HSTA != 1 || p.HKRV != 1)
        return;
    hk.intHkPointCount = r.integer(env, QStringLiteral("Ranz"), 20, QStringLiteral("0"));
    p.TREN = r.byte(trend, QStringLiteral("Mode"), 5, QStringLiteral("0"));
    cycle.strEnvelopeResult = r.text(env, QStringLiteral("Result"), 5);
    cycle.intEnvelopeCount = r.integer(env, QStringLiteral("NCount"), 20, QStringLiteral("0"));
    cycle.bytEnvelopeStatus = r.byte(env, QStringLiteral("Statistic"), 20, QStringLiteral("0"));
    cycle.sngEnvelopeNio1 = r.number(env, QStringLiteral("NioX"), 20, QStringLiteral("0.0"));
    cycle.sngEnvelopeNio2 = r.number(env, QStringLiteral("NioY"), 20, QStringLiteral("0.0"));
    cycle.intTrendStatus = r.integer(trend, QStringLiteral("Statistic"), 5, QStringLiteral("0"));
    cycle.bytTrendFlag1 = r.byte(trend, QStringLiteral("ResEnvelope"), 5, QStringLiteral("0"));
    cycle.bytTrendFlag2 = r.byte(trend, QStringLiteral("ResOnline"), 5, QStringLiteral("0"));
    cycle.bytTrendFlag3 = r.byte(trend, QStringLiteral("ResBlock"), 5, QStringLiteral("0"));
    cycle.sngTrendNio1 = r.number(trend, QStringLiteral("NioX"), 20, QStringLiteral("0.0"));
    cycle.sngTrendNio2 = r.number(trend, QStringLiteral("NioY"), 20, QStringLiteral("0.0"));
    const int16_t n = hk.intHkPointCount;
    if (n <= 2)
        return;
    hk.sngHkXMin = r.number(env, QStringLiteral("Xmin"), 20, {});
    hk.sngHkXMax = r.number(env, QStringLiteral("Xmax"), 20, {});
    hk.sngHkDeltaY = r.number(env, QStringLiteral("DeltaY"), 20, {});
    p.TDEY = r.number(trend, QStringLiteral("DeltaY"), 20, QStringLiteral("0.0"));
    p.TGEW = r.integer(trend, QStringLiteral("Weight"), 5, QStringLiteral("18"));
    const struct {
        const char* name;
        PointArray<int16_t>* raw;
        PointArray<float>* scaled;
        bool xFactor;
    } tables[] = {
        {"KXWE", &hk.intHkRefX, &hk.sngHkRefX, true},      {"KYWE", &hk.intHkRefY, &hk.sngHkRefY, false},
        {"KYTR", &hk.intHkTrendY, &hk.sngHkTrendY, false}, {"KYMI", &hk.intHkTolLow, &hk.sngHkTolLow, false},
        {"KYMA", &hk.intHkTolHigh, &hk.sngHkTolHigh, false},
    };
    for (const auto& t : tables) {
        const QString name = QString::fromLatin1(t.name);
        const QString encoded = r.list(name, name);
        fkt_FormatConvComprHexBufIntoIntArray(encoded, n, 0, *t.raw);
        fkt_FormatConvComprHexBufIntoKSngArray(encoded, n, t.xFactor ? cycle.sngKx : cycle.sngKy, 0.0F, *t.scaled,
                                               true);
    }
    fkt_HkCalcToleranceBand(n, hk.sngHkTrendY, hk.sngHkTolLow, hk.sngHkTolHigh, hk.sngHkRefMin, hk.sngHkRefMax);
    fkt_HkCalcToleranceBandInt(n, hk.intHkTrendY, hk.intHkTolLow, hk.intHkTolHigh, hk.intHkRefMin, hk.intHkRefMax);
}

/// Two or four limits: minimum, (warning minimum, warning maximum,) maximum. An empty field keeps its
/// limit; a field that is no number is damage naming the key and its whole value.
void ApplyLimits(FileReader& r, const QString& section, const QString& key, float& minimum, float& warnMin,
                 float& warnMax, float& maximum)
{
    const QString limits = r.text(section, key, 30);
    const auto field = [&](uint8_t n) { return fkt_FormatExtractSpecParameter(limits, n, false, kComma).trimmed(); };
    const auto apply = [&](const QString& text, float& limit) {
        if (!text.isEmpty())
            limit = r.numberIn(section, key, limits, text);
    };
    const QString f1 = field(1);
    const QString f2 = field(2);
    const QString f3 = field(3);
    const QString f4 = field(4);
    apply(f1, minimum);
    if (!f4.isEmpty()) {
        apply(f4, maximum);
        apply(f2, warnMin);
        apply(f3, warnMax);
        return;
    }
    apply(f2, maximum);
    warnMin = minimum;
    warnMax = maximum;
}

/// Step 12: clinch thickness settings, results and the return curve.
void ReadClinch(FileReader& r, bool timeCurve)
{
    MeasCycleData& cycle = measCycleData();
    ProgramModel& p = programModel();
    const QString rbd = QStringLiteral("RBD");
    p.FRBD = r.byte(rbd, QStringLiteral("Frbd"), 20, QStringLiteral("0"));
    if (p.FRBD != 1 || p.CLIN != 1)
        return;
    p.RBFU = r.byte(rbd, QStringLiteral("Rbfu"), 20, QStringLiteral("0"));
    p.BPFU = r.byte(rbd, QStringLiteral("Bpfu"), 20, QStringLiteral("0"));
    if (p.RBFU == 1) {
        p.RBBE = r.byte(rbd, QStringLiteral("Rbbe"), 20, QStringLiteral("0"));
        p.RBWE = r.number(rbd, QStringLiteral("Rbwe"), 20, QStringLiteral("0"));
        p.VAAE = r.transferNumber(rbd, QStringLiteral("Vaae"), 20, QStringLiteral("0"));
        p.VAAD = r.transferNumber(rbd, QStringLiteral("Vaad"), 20, QStringLiteral("0"));
        p.VAAC = r.transferNumber(rbd, QStringLiteral("Vaac"), 20, QStringLiteral("0"));
        ApplyLimits(r, rbd, QStringLiteral("Rbgr"), p.RBGR1, p.RBGR2, p.RBGR3, p.RBGR4);
    }
    if (p.BPFU == 1) {
        p.BPBE = r.byte(rbd, QStringLiteral("Bpbe"), 20, QStringLiteral("0"));
        p.BPWE = r.number(rbd, QStringLiteral("Bpwe"), 20, QStringLiteral("0"));
        p.BPYS = r.number(rbd, QStringLiteral("Bpys"), 20, QStringLiteral("0"));
        p.VAAB = r.transferNumber(rbd, QStringLiteral("Vaab"), 20, QStringLiteral("0"));
        p.VAAA = r.transferNumber(rbd, QStringLiteral("Vaaa"), 20, QStringLiteral("0"));
        ApplyLimits(r, rbd, QStringLiteral("Bpgr"), p.BPGR1, p.BPGR2, p.BPGR3, p.BPGR4);
    }
    int64_t first = 0;
    int64_t second = 0;
    r.wholePair(rbd, QStringLiteral("Dcnt"), r.text(rbd, QStringLiteral("Dcnt"), 20, QStringLiteral("0,0")), INT32_MIN,
                INT32_MAX, first, second);
    cycle.lngDcnt1 = static_cast<int32_t>(first);
    cycle.lngDcnt2 = static_cast<int32_t>(second);
    r.wholePair(rbd, QStringLiteral("Dstx"), r.text(rbd, QStringLiteral("Dstx"), 20, QStringLiteral("0,0")), INT16_MIN,
                INT16_MAX, first, second);
    cycle.intDstx1 = static_cast<int16_t>(first);
    cycle.intDstx2 = static_cast<int16_t>(second);
    cycle.strDergAnswer = r.text(rbd, QStringLiteral("Derg"), 30, QStringLiteral("AUS,0,AUS,0,0"));
    const QString rueCount = QStringLiteral("RueCount");
    const int16_t count = r.pointCount(rbd, rueCount, r.text(rbd, rueCount, 10, QStringLiteral("0")));
    if (count < 2)
        return;
    const bool x = DecodeCurve(r.list(rbd, QStringLiteral("RUEX")), count, cycle.sngKx, cycle.sngMx, timeCurve,
                               cycle.intRewardRawX, cycle.sngRewardX);
    const bool y = DecodeCurve(r.list(rbd, QStringLiteral("RUEY")), count, cycle.sngKy, cycle.sngMy, false,
                               cycle.intRewardRawY, cycle.sngRewardY);
    if (!x || !y)
        return;
    fkt_RbdJoinCurveParts(count, cycle.intReceivedCount, cycle.sngXorg, cycle.sngKx, cycle.sngMy, cycle.sngKy,
                          cycle.intRawX, cycle.sngCurveY, cycle.intRewardRawX, cycle.intRewardRawY, cycle.sngRewardX,
                          cycle.sngRewardY, cycle.sngJoinedX, cycle.sngJoinedY);
    cycle.intRewardCount = count;
    cycle.intRewardShown = count;
}

}  // namespace

int32_t fkt_FileReadMeasDataFile(int16_t slot, const QString& path, bool headerAndCurve, bool reportErrors,
                                 MeasDataFileInfo& info)
{
    info = MeasDataFileInfo{};
    int32_t running = 0;
    ResetForRead();
    ProtocolHeader& header = protocolHeader();
    header.strBatch.clear();
    header.strComponent.clear();
    QString damage;
    FileReader r(path, running, damage);
    info.file = r.file();
    const QString basic = QStringLiteral("BASIC");
    auto body = [&]() -> int32_t {
        header.strTime = r.text(basic, QStringLiteral("Time"), 25);
        header.strDeviceText = fkt_SystemGetText(4010) + QLatin1Char(' ') + r.text(basic, QStringLiteral("Caption"), 11);
        header.strGroupCaption = r.text(basic, QStringLiteral("GroupCaption"), 17);
        header.strSerialNo = r.text(basic, QStringLiteral("Device"), 11);
        r.checkReadable();
        if (r.text(basic, QStringLiteral("ProgramNo"), 3).isEmpty())
            return 0;
        r.checkBytes();
        DeviceSlot& device = deviceList().slot(slot);
        // Checked whole: a number beyond its field (beyond 64 bits too) is no program number.
        device.intProgramNo = static_cast<int16_t>(
            r.whole(basic, QStringLiteral("ProgramNo"), r.text(basic, QStringLiteral("ProgramNo"), -1), INT16_MIN, INT16_MAX));
        device.strProgramName = r.text(basic, QStringLiteral("ProgramName"), 13);
        device.strMeasFunction = r.text(basic, QStringLiteral("Mfkt"), 10);
        const bool timeCurve = device.strMeasFunction == kTimeFunction;

        MeasCycleData& cycle = measCycleData();
        if (!headerAndCurve) {
            cycle.strPieceCounter = r.text(basic, QStringLiteral("Index"), 75);
            printoutOptions().strNote = r.text(basic, QStringLiteral("Remark"), 65);
            header.strComponent = r.text(basic, QStringLiteral("Component"), 33);
            header.strBatch = r.text(basic, QStringLiteral("Batch"), 33);
            cycle.strNioCounter = r.text(basic, QStringLiteral("ResultNIO"), 10);
            cycle.strOverX = r.text(basic, QStringLiteral("OverX"), 2);
            cycle.strOverY = r.text(basic, QStringLiteral("OverY"), 2);
        }
        cycle.strUnitX = r.text(basic, QStringLiteral("UnitX"), 5);
        cycle.strUnitY = r.text(basic, QStringLiteral("UnitY"), 5);
        cycle.strResult = r.text(basic, QStringLiteral("Result"), 4);
        cycle.sngMx = r.number(basic, QStringLiteral("Mx"), 11, {}, false);
        cycle.sngMy = r.number(basic, QStringLiteral("My"), 11, {}, false);
        cycle.sngKx = r.number(basic, QStringLiteral("Kx"), 11, {}, false);
        cycle.sngKy = r.number(basic, QStringLiteral("Ky"), 11, {}, false);
        ReadCurve(r, timeCurve, running);
        if (headerAndCurve) {
            r.checkEnd();
            return running;
        }

        ReadWindows(r);
        const QString curve = QStringLiteral("CURVE");
        for (int i = 0; i < 12; ++i)
            cycle.sngAkrv[static_cast<size_t>(i)] =
                r.number(curve, QStringLiteral("AKRV") + QString::number(i), 20, QStringLiteral("0"));
        cycle.bytMeasOver = r.byte(curve, QStringLiteral("MEASOVER"), 2, QStringLiteral("0"));
        ReadEnvelope(r);
        ReadClinch(r, timeCurve);

        r.checkEnd();
        running = fkt_ToolsControlChecksumOK(path);
        info.verdict = static_cast<uint8_t>(running);
        const int32_t verdict = running;
        info.errorCode = r.longValue(basic, QStringLiteral("ErrorCode"), 32, QStringLiteral("0"));
        info.storeCode = r.longValue(basic, QStringLiteral("StoreCode"), 32, QStringLiteral("0"));
        info.fullRead = true;
        cycle.lngErrorCode = info.errorCode;
        cycle.lngStoreCode = info.storeCode;
        info.programVersion = r.text(basic, QStringLiteral("PROGRAM_VERSION"), 30);
        if (info.programVersion.isEmpty())
            info.programVersion = r.text(basic, QStringLiteral("TORMELLE_VERSION"), 30);
        info.creator = r.text(basic, QStringLiteral("Creator"), 32);
        running = verdict;
        return running;
    };
    return TrapErrorsHandled(body, [&](const RuntimeError& e) -> int32_t {
        // Damage is the caller's to say (it knows whether a person waits for it); anything else is
        // reported here when asked for.
        info.damage = damage;
        if (damage.isEmpty() && reportErrors)
            ReportTrappedError(QStringLiteral("fkt_FileLoadMeasDataFile"), e.number, e.description);
        return running;
    });
}

int32_t MeasDataDerivedStoreCode()
{
    const ProgramModel& p = programModel();
    if (p.HSTA == 1 && p.HKRV == 1)
        return p.TREN != 0 ? 0xFF0000 : 0x7F0000;
    return 0xF0000;
}

}  // namespace tormelle
