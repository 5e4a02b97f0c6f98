// eval-case: runs one evaluation case given as a JSON object on stdin and writes its results as one
// JSON object on stdout, so that the envelope, trend, tracking, class and clinch computations can be
// compared from outside with another implementation. Floats are written with 9 significant digits
// (enough to give back the single exactly); "error" is the text the error reporter received, "" when
// it received none.
//
//   {"op":"band", "RANZ", "KXWE", "KYWE", "KYTR", "KYMI", "KYMA", "HDEY", "TDEY", "HXGR1", "HXGR2",
//    "Kx", "Ky", "My", "fromCurves", "useReferenceRange"}
//       → {"envelope": {...}, "trend": {...}}, each {"valid", "k", "w", "segWidth", "low", "high", "min",
//         "max", "plotX", "plotLow", "plotHigh", "error"}
//   {"op":"track", "KXWE", "KYWE", "KYSU" (optional), "RANZ" (optional), "TGEW", "Mx", "My",
//    "steps": [{"mode", "X", "Y"}]} → {"weight", "steps": [{"result", "KYWE", "KYSU", "error"}]}
//   {"op":"classes", "L", "U", "counts" and "max" (optional, set after the layout), "values"}
//       → {"bounds", "counts", "max", "error"}
//   {"op":"clinch", "X", "Y", "t", "YMax", "YMin", "B"}
//       → {"minY", "maxY", "returnXBelow", "forwardXAbove", "defaultRbd", "error"}
//   {"op":"clinch-open", "X", "Y" (forward part), "RX", "RY" (returning part), all scaled}
//       → {"YMin", "YMax", "thresholdMax", "bpdThreshold", "rbdThreshold", "thresholdStep", "valueStep",
//          "rbd": {"value", "x", "xRef", "limits"}, "bpd": {...}, "error"}: a new evaluation's values
//          (limits: min, warning min, warning max, max)
//   {"op":"clinch-accept", "X", "Y", "RX", "RY", "bpdThreshold", "rbdValue", "bpdValue", "unitY"}
//       → {"accepted", "bpdThreshold", "rbdThreshold", "rbdX", "rbdXRef", "bpdX", "bpdXRef", "rbdValue",
//          "bpdValue", "thresholdMax", "box", "error"}: what Accept derives; "box" the refusal as
//          "caption | text", "" when accepted
//   {"op":"limits", "bpd": [min, warn min, warn max, max], "rbd": [...]} → {"rule"} (0: none broken)
//   {"op":"tolerance", "int", "ref", "tolLow", "tolHigh", "n", "lower", "upper" (the last three
//    optional)} → {"result", "lower", "upper"}
//   {"op":"reference", "HSTA", "curves": [{"X", "Y" (raw), "Mx", "My", "Kx", "Ky", "ticked",
//    "SX" (scaled X, optional: (X - Mx) * Kx)}]} → {"result", "RANZ", "KXWE", "KYSU", "KYWE", "KYMI",
//       "KYMA", "refMin", "refMax", "sngRefX", "sngRefY", "sngRefMin", "sngRefMax", "sngTolLow",
//       "sngTolHigh", "XMinLimit", "XMaxLimit", "refValid", "bandMin", "bandMax", "curveCount", "notes",
//       "error"}: the curves go through the curve list and its copy procedure as in the program; tables
//       1..RANZ ("refMin"/"refMax" the raw extremes), "notes" the number of information boxes shown
//
// Input that is not such an object gives {"error": "..."} and exit code 2.

#include "evaluation/modHkBand.h"
#include "evaluation/modHkBandUtil.h"
#include "evaluation/modHkReference.h"
#include "evaluation/modHkState.h"
#include "evaluation/modHkTrend.h"
#include "evaluation/modRbd.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace tormelle;

namespace {

// ---- Reports -------------------------------------------------------------------------------------

/// What the error reporter received during the current step.
QStringList reports;

/// Runs a step and gives the reports it caused, joined by line breaks ("" when none).
QString reportsOf(const std::function<void()>& step)
{
    // The list is shared by all steps and filled by the reporter that main installs, so it is
    // emptied first; otherwise the text of an earlier step would show up again as the error of
    // this one. A call must not be nested inside another, since the inner clear would drop what
    // the outer step had reported so far.
    reports.clear();
    step();
    return reports.join(kLineBreak);
}

// ---- Input ---------------------------------------------------------------------------------------

struct BadInput {
    // Text for the "error" key. The readers below throw this type at the first problem they meet,
    // and main turns it into the error object and exit code 2, so no operation has to pass input
    // errors back itself.
    QString what;
};

// Fetches a member that must be present. A key that is there with the value null passes here,
// because only a missing key reads as undefined; the conversion that follows then decides, and
// number() refuses null as not being a number.
QJsonValue field(const QJsonObject& in, const char* name)
{
    const QJsonValue value = in.value(QLatin1String(name));
    if (value.isUndefined())
        throw BadInput{QStringLiteral("missing \"%1\"").arg(QLatin1String(name))};
    return value;
}

// Accepts a JSON boolean as well as a number. True becomes -1 and false 0, the convention
// runClinchAccept also uses when it writes "accepted", so {"fromCurves": true} reaches the state
// as -1 and not as 1.
double number(const QJsonValue& value, const char* name)
{
    if (value.isBool())
        return value.toBool() ? -1.0 : 0.0;
    if (!value.isDouble())
        throw BadInput{QStringLiteral("\"%1\" is not a number").arg(QLatin1String(name))};
    return value.toDouble();
}

// Reads a number as single precision. The bound is the largest finite single and is tested while
// the value is still a double, because converting a double beyond it has no defined result. Inside
// the range the cast rounds to a neighbouring single, so 0.1 is written back by jsonFloat as
// 0.100000001.
float single(const QJsonObject& in, const char* name)
{
    const double v = number(field(in, name), name);
    if (std::fabs(v) > 3.4028234663852886e38)
        throw BadInput{QStringLiteral("\"%1\" lies beyond single precision").arg(QLatin1String(name))};
    return static_cast<float>(v);
}

// Converts to an integer type only when nothing would be lost. For int16_t, 2.5 fails the floor
// test and 32768 fails the upper bound, while 32767 passes. A boolean true arrives here as -1,
// which the signed types accept but uint8_t refuses because its minimum is 0.
template <typename T>
T whole(const QJsonValue& value, const char* name)
{
    const double v = number(value, name);
    if (v != std::floor(v) || v < static_cast<double>(std::numeric_limits<T>::min())
        || v > static_cast<double>(std::numeric_limits<T>::max()))
        throw BadInput{QStringLiteral("\"%1\" holds %2, which is no %3-bit whole number")
                           .arg(QLatin1String(name))
                           .arg(v)
                           .arg(sizeof(T) * 8)};
    return static_cast<T>(v);
}

template <typename T>
T whole(const QJsonObject& in, const char* name)
{
    return whole<T>(field(in, name), name);
}

/// A list as a table [1..size]; an empty list gives a table that is not dimensioned.
template <typename T>
PointArray<T> table(const QJsonValue& value, const char* name)
{
    // Anything but a list is refused, also a single number; a table of one element has to be given
    // as [5].
    if (!value.isArray())
        throw BadInput{QStringLiteral("\"%1\" is not a list").arg(QLatin1String(name))};
    const QJsonArray list = value.toArray();
    PointArray<T> out;
    if (list.isEmpty())
        return out;
    out.redim(static_cast<int32_t>(list.size()));
    // JSON lists count from 0 and the tables from 1, hence the shift by one. The list [7, 8, 9]
    // gives out(1) = 7 and out(3) = 9.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The element type decides at compile time how an entry is read. Integer tables go through
        // whole, so one fractional or out-of-range entry refuses the whole case instead of being
        // rounded or wrapped.
        if constexpr (std::is_floating_point_v<T>)
            out(static_cast<int32_t>(i + 1)) = static_cast<T>(number(list[i], name));
        else
            out(static_cast<int32_t>(i + 1)) = whole<T>(list[i], name);
    }
    return out;
}

template <typename T>
PointArray<T> table(const QJsonObject& in, const char* name)
{
    return table<T>(field(in, name), name);
}

// Narrows a list length to the 16-bit count that the evaluation routines take. Without the test a
// length of 32768 would no longer fit and would typically turn into -32768; the name is needed
// only for the message.
int16_t countOf(qsizetype size, const char* name)
{
    if (size > std::numeric_limits<int16_t>::max())
        throw BadInput{QStringLiteral("\"%1\" has more than 32767 points").arg(QLatin1String(name))};
    return static_cast<int16_t>(size);
}

// ---- Output --------------------------------------------------------------------------------------

QString jsonFloat(float value)
{
    // JSON has no number for NaN or the infinities, so they are written as quoted strings. A
    // reader of the results must therefore expect either a number or one of the three texts "nan",
    // "inf" and "-inf" in a float field.
    if (std::isnan(value))
        return QStringLiteral("\"nan\"");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("\"inf\"") : QStringLiteral("\"-inf\"");
    // Nine significant digits as "%.9g" gives them, an exact tie rounded to even as C and Python
    // print it (a staircase X of 3076.890625 is 3076.89062), whatever the locale.
    char text[32];
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer. The buffer is ample: nine digits with sign, point and exponent, as in
    // -1.23456789e-38, take 15 characters.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                   std::chars_format::general, 9).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

/// A double (a numeric field's value) as the shortest text that reads back exactly.
QString jsonDouble(double value)
{
    // The cast to single keeps NaN and both infinities as they are, so jsonFloat can supply the
    // same quoted texts for doubles.
    if (!std::isfinite(value))
        return jsonFloat(static_cast<float>(value));
    char text[32];
    // Without a format or precision to_chars picks the shortest text that reads back to the same
    // double: 0.1 stays 0.1 here, whereas the single nearest to 0.1 goes out through jsonFloat as
    // 0.100000001. The longest double needs 24 characters, which fits the buffer.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

QString jsonString(const QString& text)
{
    // Leaves quoting and escaping to Qt by writing a list of one string and cutting off its
    // brackets: the text a"b becomes ["a\"b"] and then "a\"b". The compact form matters, because
    // the indented one would put line breaks and spaces next to the brackets.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

/// Writes one JSON object with its keys in the order they are added.
class JsonObject {
public:
    // The value must already be valid JSON text, since it is inserted unchanged; this is how
    // nested objects and lists get in. Plain text has to go through str() instead, or it would
    // appear without quotes. Keys are not checked for duplicates, so each may be added only once
    // per object.
    JsonObject& add(const char* key, const QString& rawJson)
    {
        m_parts.append(jsonString(QLatin1String(key)) + QLatin1Char(':') + rawJson);
        return *this;
    }
    // The 64-bit parameter takes the 8, 16 and 32-bit integers of the results without loss, so one
    // method serves them all.
    JsonObject& num(const char* key, qint64 value) { return add(key, QString::number(value)); }
    JsonObject& flt(const char* key, float value) { return add(key, jsonFloat(value)); }
    JsonObject& dbl(const char* key, double value) { return add(key, jsonDouble(value)); }
    JsonObject& str(const char* key, const QString& value) { return add(key, jsonString(value)); }
    template <typename T>
    JsonObject& list(const char* key, const PointArray<T>& values)
    {
        // Float elements follow the same nine-digit rule as flt(), including the quoted texts for
        // NaN and the infinities, so a list may mix numbers and strings. Integers are written in
        // plain decimal.
        QStringList items;
        for (const T& v : values.values()) {
            if constexpr (std::is_floating_point_v<T>)
                items.append(jsonFloat(v));
            else
                items.append(QString::number(v));
        }
        return add(key, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    QString text() const { return QLatin1Char('{') + m_parts.join(QLatin1Char(',')) + QLatin1Char('}'); }

private:
    // Finished "key":value texts in the order of the calls. A QJsonObject would sort its keys,
    // which is why the object is put together from text.
    QStringList m_parts;
};

// ---- Operations ----------------------------------------------------------------------------------

QString bandResult(int16_t valid, int16_t k, int16_t w, float segWidth, const PointArray<float>& low,
                   const PointArray<float>& high, float bandMin, float bandMax, const PointArray<float>& plotX,
                   const PointArray<float>& plotLow, const PointArray<float>& plotHigh, const QString& error)
{
    // Both halves of a band result are built here, so the envelope and the trend carry the same
    // keys in the same order and can be compared by the same code.
    return JsonObject()
        .num("valid", valid)
        .num("k", k)
        .num("w", w)
        .flt("segWidth", segWidth)
        .list("low", low)
        .list("high", high)
        .flt("min", bandMin)
        .flt("max", bandMax)
        .list("plotX", plotX)
        .list("plotLow", plotLow)
        .list("plotHigh", plotHigh)
        .str("error", error)
        .text();
}

QString runBand(const QJsonObject& in)
{
    EnvelopeEditState& s = envelopeEditState();
    // The reset has to come before the inputs are stored, since they live in the same shared state
    // and a later reset could wipe them.
    sub_HkResetGlobals();
    // The point count is taken from the input and not from the table lengths, so a case can give a
    // count that differs from its tables.
    s.intHkPointCount = whole<int16_t>(in, "RANZ");
    s.intHkRefX = table<int16_t>(in, "KXWE");
    s.intHkRefY = table<int16_t>(in, "KYWE");
    s.intHkTrendY = table<int16_t>(in, "KYTR");
    s.intHkTolLow = table<int16_t>(in, "KYMI");
    s.intHkTolHigh = table<int16_t>(in, "KYMA");
    s.sngHkDeltaY = single(in, "HDEY");
    programModel().TDEY = single(in, "TDEY");
    s.sngHkXMin = single(in, "HXGR1");
    s.sngHkXMax = single(in, "HXGR2");
    measCycleData().sngKx = single(in, "Kx");
    measCycleData().sngKy = single(in, "Ky");
    measCycleData().sngMy = single(in, "My");
    s.intHkRefFromCurves = whole<int16_t>(in, "fromCurves");
    int16_t useReferenceRange = whole<int16_t>(in, "useReferenceRange");

    // The call stands in a statement of its own because the result is read from the shared state
    // afterwards. As an argument of bandResult it could be evaluated after the tables had been
    // read, the order of arguments being unspecified.
    const QString envelopeError = reportsOf([&] { fkt_HkBerechneHuellkurve(useReferenceRange); });
    const QString envelope = bandResult(s.intHkBandValid, s.intHkSegmentCount, s.intHkSegWidthRaw,
                                        s.sngHkSegmentWidth, s.sngHkBandLow, s.sngHkBandHigh, s.sngHkBandMin,
                                        s.sngHkBandMax, s.sngHkPlotX, s.sngHkPlotLow, s.sngHkPlotHigh,
                                        envelopeError);
    // The trend runs on the state the envelope calculation leaves behind. The envelope is already
    // turned into text at this point, so nothing the trend changes can alter it, and the new
    // reportsOf call keeps the errors of the two apart.
    const QString trendError = reportsOf([] { fkt_HkBerechneTrendKurve(); });
    const QString trend = bandResult(s.intHkTrendBandValid, s.intHkTrendSegmentCount, s.intHkTrendSegWidthRaw,
                                     s.sngHkTrendSegmentWidth, s.sngHkTrendBandLow, s.sngHkTrendBandHigh,
                                     s.sngHkTrendBandMin, s.sngHkTrendBandMax, s.sngHkTrendPlotX,
                                     s.sngHkTrendPlotLow, s.sngHkTrendPlotHigh, trendError);
    return JsonObject().add("envelope", envelope).add("trend", trend).text();
}

QString runTrack(const QJsonObject& in)
{
    EnvelopeEditState& s = envelopeEditState();
    // The reference tables are set once, before the steps, and are not reloaded between them. A
    // later step thus works on whatever the earlier ones left in the state, which makes the order
    // of the steps part of the case.
    s.intHkRefX = table<int16_t>(in, "KXWE");
    s.intHkRefY = table<int16_t>(in, "KYWE");
    s.lngHkYSum = in.contains(QLatin1String("KYSU")) ? table<int32_t>(in, "KYSU") : PointArray<int32_t>{};
    // Without "RANZ" the count is the length of "KXWE". The same refCount goes into the shared
    // state and, as an argument, into every tracking call, so both always agree.
    const int16_t refCount = in.contains(QLatin1String("RANZ")) ? whole<int16_t>(in, "RANZ")
                                                                  : countOf(s.intHkRefX.values().size(), "KXWE");
    s.intHkPointCount = refCount;
    programModel().TGEW = whole<int16_t>(in, "TGEW");
    measCycleData().sngMx = single(in, "Mx");
    measCycleData().sngMy = single(in, "My");

    const QJsonValue steps = field(in, "steps");
    if (!steps.isArray())
        throw BadInput{QStringLiteral("\"steps\" is not a list")};
    QStringList results;
    for (const QJsonValue& stepValue : steps.toArray()) {
        // One malformed step refuses the whole case: the exception discards the results already
        // collected, and only the error object is written.
        if (!stepValue.isObject())
            throw BadInput{QStringLiteral("a step is not an object")};
        const QJsonObject step = stepValue.toObject();
        const int16_t mode = whole<int16_t>(step, "mode");
        const PointArray<int16_t> x = table<int16_t>(step, "X");
        const PointArray<int16_t> y = table<int16_t>(step, "Y");
        const int16_t pointCount = countOf(x.values().size(), "X");
        int16_t result = 0;
        // The result starts at 0 for each step and keeps that value if the call ends before
        // assigning it. The tables are listed only after this statement, so each entry shows them
        // as they stand after its own step.
        const QString error = reportsOf([&] { result = fkt_TrendNachfuehrung(x, y, pointCount, refCount, mode); });
        results.append(JsonObject()
                           .num("result", result)
                           .list("KYWE", s.intHkRefY)
                           .list("KYSU", s.lngHkYSum)
                           .str("error", error)
                           .text());
    }
    return JsonObject()
        .num("weight", fkt_HkGetTrendWeight(programModel().TGEW))
        .add("steps", QLatin1Char('[') + results.join(QLatin1Char(',')) + QLatin1Char(']'))
        .text();
}

/// Runs a routine that traps nothing of its own, as its caller would: a run-time error is reported
/// under the routine's name.
QString trapped(const char* name, const std::function<void()>& step)
{
    // TrapErrorsVoid turns a run-time error into a report and reportsOf collects it. A step that
    // is broken off leaves the variables it should have assigned at their starting values, so
    // callers initialise them beforehand and can still write a complete result.
    return reportsOf([&] { TrapErrorsVoid(name, step); });
}

/// The clinch curve of a case: forward part X/Y, returning part RX/RY.
struct ClinchCurve {
    PointArray<float> x;
    PointArray<float> y;
    // Number of points of the forward part; m below is that of the returning part. Either may be 0
    // when its lists are empty.
    int16_t n = 0;
    PointArray<float> returnX;
    PointArray<float> returnY;
    int16_t m = 0;
};

ClinchCurve clinchCurve(const QJsonObject& in)
{
    // The counts start at 0 and are filled in next, when the lengths of the tables are known.
    ClinchCurve c{table<float>(in, "X"), table<float>(in, "Y"), 0, table<float>(in, "RX"), table<float>(in, "RY"), 0};
    c.n = countOf(c.y.values().size(), "Y");
    c.m = countOf(c.returnY.values().size(), "RY");
    // The counts come from the Y lists, so an X list of another length would not match them. Three
    // X values with two Y values are refused here, while two empty lists pass with a count of 0.
    if (c.x.values().size() != c.y.values().size() || c.returnX.values().size() != c.returnY.values().size())
        throw BadInput{QStringLiteral("\"X\" and \"Y\", \"RX\" and \"RY\" must have as many points")};
    return c;
}

QString clinchEvaluation(const RbdEvaluationValues& v)
{
    return JsonObject()
        .dbl("value", v.value)
        .dbl("x", v.x)
        .dbl("xRef", v.xRef)
        .add("limits", QStringLiteral("[%1,%2,%3,%4]")
                           .arg(jsonDouble(v.min), jsonDouble(v.warnMin), jsonDouble(v.warnMax), jsonDouble(v.max)))
        .text();
}

QString runClinchOpen(const QJsonObject& in)
{
    const ClinchCurve c = clinchCurve(in);
    // Stays as constructed when the calculation is broken off; the fields are then still written,
    // next to the error text.
    RbdNewEvaluation e;
    // The trap reports under the name fkt_RbdOpenEditor although fkt_RbdNewEvaluation is what
    // runs, so an error text that carries the name has to be looked up under the former.
    const QString error =
        trapped("fkt_RbdOpenEditor", [&] { e = fkt_RbdNewEvaluation(c.x, c.y, c.n, c.returnX, c.returnY, c.m); });
    return JsonObject()
        .flt("YMin", e.yMin)
        .flt("YMax", e.yMax)
        .flt("thresholdMax", e.thresholdMax)
        .dbl("bpdThreshold", e.bpdThreshold)
        .dbl("rbdThreshold", e.rbdThreshold)
        .dbl("thresholdStep", e.thresholdStep)
        .dbl("valueStep", e.valueStep)
        .add("rbd", clinchEvaluation(e.rbd))
        .add("bpd", clinchEvaluation(e.bpd))
        .str("error", error)
        .text();
}

QString runClinchAccept(const QJsonObject& in)
{
    const ClinchCurve c = clinchCurve(in);
    // The threshold and the two values stay doubles, as in a numeric field, and are not rounded to
    // single on reading. The derived values are written as singles.
    const double bpdThreshold = number(field(in, "bpdThreshold"), "bpdThreshold");
    const double rbdValue = number(field(in, "rbdValue"), "rbdValue");
    const double bpdValue = number(field(in, "bpdValue"), "bpdValue");
    // A "unitY" that is present but not a string reads as an empty unit, because toString gives an
    // empty text for other types; only a missing key is refused.
    const QString unitY = field(in, "unitY").toString();
    RbdAcceptValues v;
    const QString error = trapped("fktRbdCheckThresholdValues", [&] {
        v = fktRbdDeriveAcceptValues(c.x, c.y, c.n, c.returnX, c.returnY, c.m, bpdThreshold, rbdValue, bpdValue,
                                     unitY);
    });
    return JsonObject()
        .num("accepted", v.accepted ? -1 : 0)
        .flt("bpdThreshold", v.bpdThreshold)
        .flt("rbdThreshold", v.rbdThreshold)
        .flt("rbdX", v.rbdX)
        .flt("rbdXRef", v.rbdXRef)
        .flt("bpdX", v.bpdX)
        .flt("bpdXRef", v.bpdXRef)
        .flt("rbdValue", v.rbdValue)
        .flt("bpdValue", v.bpdValue)
        .flt("thresholdMax", v.thresholdMax)
        .str("box", v.accepted ? QString() : v.refusalCaption + QStringLiteral(" | ") + v.refusalText)
        .str("error", error)
        .text();
}

QString runClasses(const QJsonObject& in)
{
    MeasStationState& state = measStationState();
    MeasStationSettings& settings = measStationSettings();
    constexpr int16_t station = 0;
    // The outer tables are cut down to the single element 0, the station used here. They must be
    // sized before the inner tables, which are their elements, can be given their classes.
    state.arrRbdClassBound.redim(0, 0);
    state.arrRbdClassCount.redim(0, 0);
    state.arrRbdMaxClassCount.redim(0, 0);
    state.arrRbdClassBound(station).redim(kRbdClassCount);
    state.arrRbdClassCount(station).redim(kRbdClassCount);
    settings.RBGR1.redim(0, 0);
    settings.RBGR4.redim(0, 0);
    settings.RBGR1(station) = single(in, "L");
    settings.RBGR4(station) = single(in, "U");
    // These references point into the station tables and are taken only after every redim, since
    // resizing a table could replace the element they refer to.
    PointArray<float>& bounds = state.arrRbdClassBound(station);
    PointArray<int32_t>& counts = state.arrRbdClassCount(station);
    int32_t& largest = state.arrRbdMaxClassCount(station);

    // The layout runs before any preset is applied, because it is handed the counts table too and
    // could otherwise overwrite the preset counts.
    QString error = trapped("sub_RbdLayoutClasses",
                            [&] { sub_RbdLayoutClasses(settings.RBGR1(station), settings.RBGR4(station), bounds, counts); });
    if (in.contains(QLatin1String("counts"))) {
        const PointArray<int32_t> preset = table<int32_t>(in, "counts");
        if (preset.uboundOrZero() > kRbdClassCount)
            throw BadInput{QStringLiteral("\"counts\" has more than 100 classes")};
        // A shorter list sets only the first classes: with three entries classes 1 to 3 are
        // replaced, and the rest keep what the layout left. The upper limit was checked above, so
        // k stays within the table.
        for (int32_t k = 1; k <= preset.uboundOrZero(); ++k)
            counts(k) = preset(k);
    }
    // Taken as given and not derived from the counts, so a case that presets "counts" has to give
    // a matching "max" itself if the two are to agree.
    if (in.contains(QLatin1String("max")))
        largest = whole<int32_t>(in, "max");
    const PointArray<float> values = table<float>(in, "values");
    // The loop ends at the first error, also one from the layout. The counts written then show the
    // state at the failing value, and the later values are not classified.
    for (int32_t i = 1; i <= values.uboundOrZero() && error.isEmpty(); ++i) {
        const float v = values(i);
        error = trapped("fkt_RbdClassStatistic1", [&] { fkt_RbdClassStatistic1(station, v); });
    }
    return JsonObject()
        .list("bounds", bounds)
        .list("counts", counts)
        .num("max", largest)
        .str("error", error)
        .text();
}

QString runClinch(const QJsonObject& in)
{
    const PointArray<float> x = table<float>(in, "X");
    const PointArray<float> y = table<float>(in, "Y");
    const int16_t count = countOf(y.values().size(), "Y");
    const float threshold = single(in, "t");
    const float yMax = single(in, "YMax");
    const float yMin = single(in, "YMin");
    const float bpdThreshold = single(in, "B");
    float smallest = 0.0F;
    float largest = 0.0F;
    float below = 0.0F;
    float above = 0.0F;
    float defaultRbd = 0.0F;
    QStringList errors;
    // Each of the four routines has its own trap, so an error in one leaves its result at 0 and
    // the others still run. They are independent of each other: none receives a result of another.
    errors.append(trapped("fkt_RbdGetCurveMinMax", [&] { fkt_RbdGetCurveMinMax(x, y, count, smallest, largest); }));
    errors.append(trapped("fkt_RbdGetReturnXBelow", [&] { below = fkt_RbdGetReturnXBelow(x, y, count, threshold); }));
    errors.append(
        trapped("fkt_RbdGetForwardXAbove", [&] { above = fkt_RbdGetForwardXAbove(x, y, count, threshold); }));
    errors.append(trapped("fkt_RbdDefaultRbdThreshold",
                          [&] { defaultRbd = fkt_RbdDefaultRbdThreshold(yMax, yMin, bpdThreshold); }));
    // A routine without an error adds an empty text. These are removed so that the joined text has
    // no blank lines and is empty when all four succeed.
    errors.removeAll(QString());
    return JsonObject()
        .flt("minY", smallest)
        .flt("maxY", largest)
        .flt("returnXBelow", below)
        .flt("forwardXAbove", above)
        .flt("defaultRbd", defaultRbd)
        .str("error", errors.join(kLineBreak))
        .text();
}

RbdLimitValues limits(const QJsonObject& in, const char* name)
{
    const PointArray<float> values = table<float>(in, name);
    // Exactly four values are required, because the elements 1 to 4 are read next without a
    // further check; an empty list counts as 0 and is refused as well.
    if (values.uboundOrZero() != 4)
        throw BadInput{QStringLiteral("\"%1\" needs four limits").arg(QLatin1String(name))};
    return {values(1), values(2), values(3), values(4)};
}

QString runLimits(const QJsonObject& in)
{
    return JsonObject().num("rule", RbdFirstBrokenLimitRule(limits(in, "bpd"), limits(in, "rbd"))).text();
}

// Runs one case for either element type; the band routine is passed in and its signature must
// match T. "lower" and "upper" are both input and output: given values let a case show what the
// routine does with tables that are already filled, and without them it starts with undimensioned
// ones.
template <typename T>
QString toleranceCase(const QJsonObject& in, int16_t (*band)(const int16_t&, const PointArray<T>&,
                                                             const PointArray<T>&, const PointArray<T>&,
                                                             PointArray<T>&, PointArray<T>&))
{
    const PointArray<T> ref = table<T>(in, "ref");
    const PointArray<T> tolLow = table<T>(in, "tolLow");
    const PointArray<T> tolHigh = table<T>(in, "tolHigh");
    PointArray<T> lower = in.contains(QLatin1String("lower")) ? table<T>(in, "lower") : PointArray<T>{};
    PointArray<T> upper = in.contains(QLatin1String("upper")) ? table<T>(in, "upper") : PointArray<T>{};
    const int16_t n = in.contains(QLatin1String("n")) ? whole<int16_t>(in, "n") : countOf(ref.values().size(), "ref");
    // Kept apart from the output line, because the routine changes lower and upper through
    // references and they may be listed only afterwards.
    const int16_t result = band(n, ref, tolLow, tolHigh, lower, upper);
    return JsonObject().num("result", result).list("lower", lower).list("upper", upper).text();
}

QString runTolerance(const QJsonObject& in)
{
    // Any value other than 0 selects the integer version, so true (-1) and 1 mean the same.
    const bool integer = number(field(in, "int"), "int") != 0.0;
    return integer ? toleranceCase<int16_t>(in, fkt_HkCalcToleranceBandInt)
                   : toleranceCase<float>(in, fkt_HkCalcToleranceBand);
}

/// Elements 1..n of a table (fewer when the table is shorter).
template <typename T>
PointArray<T> firstOf(const PointArray<T>& values, int32_t n)
{
    PointArray<T> out;
    // The shorter of the two lengths wins: from a table of 5 elements n = 3 gives 3 and n = 7
    // gives 5. With n = 0, a negative n or an empty table the result stays undimensioned.
    const int32_t count = std::min(n, values.uboundOrZero());
    if (count < 1)
        return out;
    out.redim(count);
    for (int32_t i = 1; i <= count; ++i)
        out(i) = values(i);
    return out;
}

QString runReference(const QJsonObject& in)
{
    EnvelopeEditState& s = envelopeEditState();
    // The envelope state and the curve list are both cleared before anything is filled, so that
    // only the curves of this case enter the reference.
    sub_HkResetGlobals();
    resetCurveList();
    programModel().HSTA = whole<uint8_t>(in, "HSTA");
    const QJsonValue curvesValue = field(in, "curves");
    if (!curvesValue.isArray() || curvesValue.toArray().isEmpty())
        throw BadInput{QStringLiteral("\"curves\" is no list of curves")};
    const QJsonArray curves = curvesValue.toArray();
    // Checked before the list is sized; the limit also keeps the curve count well inside the
    // 16-bit field it is cast to.
    if (curves.size() > 100)
        throw BadInput{QStringLiteral("\"curves\" holds more than 100 curves")};
    CurveList& list = curveList();
    list.bolCurveListFilled = true;
    list.redimAll(static_cast<int32_t>(curves.size()));
    list.intCurveCount = static_cast<int16_t>(curves.size());
    for (qsizetype c = 0; c < curves.size(); ++c) {
        if (!curves[c].isObject())
            throw BadInput{QStringLiteral("a curve is not an object")};
        const QJsonObject curve = curves[c].toObject();
        const auto i = static_cast<int16_t>(c + 1);
        const PointArray<int16_t> x = table<int16_t>(curve, "X");
        const PointArray<int16_t> y = table<int16_t>(curve, "Y");
        const int32_t n = x.uboundOrZero();
        // Both lengths are checked before the copy, so the point index stays within the capacity
        // of a curve and n fits the 16-bit count stored below.
        if (y.uboundOrZero() != n || n > kCurvePointCapacity)
            throw BadInput{QStringLiteral("\"X\" and \"Y\" of a curve need the same length, at most 4000")};
        list.arrMx(i) = single(curve, "Mx");
        list.arrMy(i) = single(curve, "My");
        list.arrKx(i) = single(curve, "Kx");
        list.arrKy(i) = single(curve, "Ky");
        // Ticked curves are stored as -1, whatever non-zero number or true the input holds.
        list.arrSelected(i) = number(field(curve, "ticked"), "ticked") != 0.0 ? -1 : 0;
        list.arrCount(i) = static_cast<int16_t>(n);
        const PointArray<float> sx = curve.contains(QLatin1String("SX")) ? table<float>(curve, "SX") : PointArray<float>{};
        if (curve.contains(QLatin1String("SX")) && sx.uboundOrZero() != n)
            throw BadInput{QStringLiteral("\"SX\" of a curve needs the length of \"X\"")};
        // Raw and scaled values are filled side by side. With X = 150, Mx = 100 and Kx = 0.5 the
        // scaled X is (150 - 100) * 0.5 = 25. A given "SX" replaces this for X alone, for curves
        // whose scaled X does not follow from the raw one in this way; the scaled Y is always
        // calculated.
        for (int32_t k = 1; k <= n; ++k) {
            list.arrKurx(i, k) = x(k);
            list.arrKury(i, k) = y(k);
            list.arrCurveX(i, k) = sx.isAllocated() ? sx(k) : (static_cast<float>(x(k)) - list.arrMx(i)) * list.arrKx(i);
            list.arrCurveY(i, k) = (static_cast<float>(y(k)) - list.arrMy(i)) * list.arrKy(i);
        }
    }

    // The recorder must be in place before the calculation, because the number of boxes it
    // collects is part of the result.
    auto& ui = installRecordingUiServices();
    int16_t result = 0;
    const QString error = reportsOf([&] { result = fkt_HkCalcReferenceCurveData(); });
    // The count set by the calculation limits all the tables below; a negative one is treated as 0
    // and gives empty lists, while "RANZ" itself is written unchanged.
    const int32_t n = std::max<int32_t>(s.intHkPointCount, 0);
    // Read while the recorder is still installed, since ui refers to that object and the next line
    // takes it out of use.
    const int32_t notes = static_cast<int32_t>(ui.boxes.size());
    setUiServices(nullptr);
    return JsonObject()
        .num("result", result)
        .num("RANZ", s.intHkPointCount)
        .list("KXWE", firstOf(s.intHkRefX, n))
        .list("KYSU", firstOf(s.lngHkYSum, n))
        .list("KYWE", firstOf(s.intHkRefY, n))
        .list("KYMI", firstOf(s.intHkTolLow, n))
        .list("KYMA", firstOf(s.intHkTolHigh, n))
        .list("refMin", firstOf(s.intHkRefMin, n))
        .list("refMax", firstOf(s.intHkRefMax, n))
        .list("sngRefX", firstOf(s.sngHkRefX, n))
        .list("sngRefY", firstOf(s.sngHkRefY, n))
        .list("sngRefMin", firstOf(s.sngHkRefMin, n))
        .list("sngRefMax", firstOf(s.sngHkRefMax, n))
        .list("sngTolLow", firstOf(s.sngHkTolLow, n))
        .list("sngTolHigh", firstOf(s.sngHkTolHigh, n))
        .flt("XMinLimit", s.sngHkXMinLimit)
        .flt("XMaxLimit", s.sngHkXMaxLimit)
        .num("refValid", s.intHkRefValid)
        .flt("bandMin", s.sngHkRefBandMin)
        .flt("bandMax", s.sngHkRefBandMax)
        .num("curveCount", s.intHkRefCurveCount)
        .num("notes", notes)
        .str("error", error)
        .text();
}

// Chooses the operation and returns its complete JSON text. An "op" that is not a string reads as
// empty, matches none of the names and ends in the same error as an unknown one.
QString run(const QJsonObject& in)
{
    const QString op = field(in, "op").toString();
    if (op == QLatin1String("band"))
        return runBand(in);
    if (op == QLatin1String("track"))
        return runTrack(in);
    if (op == QLatin1String("classes"))
        return runClasses(in);
    if (op == QLatin1String("clinch"))
        return runClinch(in);
    if (op == QLatin1String("clinch-open"))
        return runClinchOpen(in);
    if (op == QLatin1String("clinch-accept"))
        return runClinchAccept(in);
    if (op == QLatin1String("limits"))
        return runLimits(in);
    if (op == QLatin1String("tolerance"))
        return runTolerance(in);
    if (op == QLatin1String("reference"))
        return runReference(in);
    throw BadInput{
        QStringLiteral("unknown \"op\" \"%1\" (band, track, classes, clinch, clinch-open, clinch-accept, limits, tolerance, reference)").arg(op)};
}

void write(const QString& json)
{
    // The text goes out as UTF-8 whatever the locale, ended by a line break, and is flushed at
    // once so that a calling process gets the whole line.
    const QByteArray bytes = json.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Fixes the language of the program texts, so that messages in the results do not depend on a
    // setting and can be compared as text.
    intTextOffset() = kTextOffsetEnglish;
    // Must be installed before run(), as every "error" field is filled from this list. Only the
    // message is kept; the two numbers passed with it are ignored.
    setErrorReporter([](const QString& message, int32_t, int16_t) { reports.append(message); });

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        write(JsonObject().str("error", QStringLiteral("stdin cannot be read")).text());
        return 2;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parseError);
    // Two cases are told apart: text that does not parse, reported with its offset, and valid JSON
    // of another kind, such as a list, for which the parser gives no error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = parseError.error != QJsonParseError::NoError
                                ? QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)
                                : QStringLiteral("the input is not one JSON object");
        write(JsonObject().str("error", why).text());
        return 2;
    }
    try {
        // The result is built completely before anything is written, so input refused halfway
        // through gives only the error object and never half a result. An error reported by a
        // computation is no BadInput: it stands in the "error" field of a normal result, and the
        // exit code is still 0.
        write(run(document.object()));
    } catch (const BadInput& bad) {
        write(JsonObject().str("error", bad.what).text());
        return 2;
    }
    return 0;
}
