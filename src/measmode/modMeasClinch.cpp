#include "measmode/modMeasClinch.h"

#include "evaluation/modRbd.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasAcquire.h"
#include "evaluation/modDataCounter.h"
#include "measmode/modMeasureRead.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"

#include <cmath>
#include <functional>
#include <initializer_list>

namespace tormelle {

namespace {

const QString kComma = QStringLiteral(",");

// ---- Answer forms ----------------------------------------------------------------------------------
// A text that cannot be converted raises a run-time error; the readers turn it into -1.

/// The whole answer as an 8-bit unsigned number (0 to 255).
uint8_t flagOf(const QString& answer) { return AnswerByte(answer); }

/// A number text in the system's number rules after its "." became the decimal separator.
float localeNumber(QString text)
{
    text.replace(QLatin1Char('.'), LocaleDecimalSep());
    return CSng(LocaleTextToDouble(text));
}

/// Numeric characters of the answer, read as a number.
float plainNumberOf(const QString& answer) { return localeNumber(fkt_FormatFilterOnlyNumericValue(answer)); }

/// A value the instrument sends in the transfer form.
float transferNumberOf(const QString& answer)
{
    return localeNumber(fkt_FormatConvTransferValue(fkt_FormatFilterOnlyNumericValue(answer)));
}

/// Field k of a limit answer.
float limitFieldOf(const QString& answer, uint8_t k)
{
    QString field = fkt_FormatExtractSpecParameter(answer, k, false, kComma);
    field.replace(QLatin1Char('.'), LocaleDecimalSep());
    return CSng(LocaleTextToDouble(fkt_FormatFilterOnlyNumericValue(field)));
}

/// Field k as a 32-bit counter.
int32_t counterFieldOf(const QString& answer, uint8_t k)
{
    const QString field = fkt_FormatExtractSpecParameter(answer, k, false, kComma).trimmed();
    if (!IsNumeric(field) || field.startsWith(QLatin1Char('&')))
        RaiseRuntimeError(kErrTypeMismatch);
    return CLng(Val(field));
}

/// Field k, numeric characters only, as a 16-bit number.
int16_t shortFieldOf(const QString& answer, uint8_t k)
{
    return AnswerInt(fkt_FormatFilterOnlyNumericValue(fkt_FormatExtractSpecParameter(answer, k, false, kComma)));
}

/// The four limits of a limit answer.
void limitsOf(const QString& answer, float& lower, float& warnLower, float& warnUpper, float& upper)
{
    lower = limitFieldOf(answer, 1);
    warnLower = limitFieldOf(answer, 2);
    warnUpper = limitFieldOf(answer, 3);
    upper = limitFieldOf(answer, 4);
}

/// One query and what takes its answer.
struct Query {
    const char* query;
    std::function<void(const QString&)> take;
};

/// The queries in order (firmware check on); the first whose status is not 1 ends them with it.
int16_t askEach(int16_t slot, std::initializer_list<Query> queries)
{
    QString answer;
    for (const Query& q : queries) {
        const int16_t status = fkt_SerialSendQuery(slot, QString::fromLatin1(q.query), answer, kTrue);
        if (status != kLinkDone)
            return status;
        q.take(answer);
    }
    return kLinkDone;
}

/// Runs a reader; a conversion failure ends it with -1 (the caller reports the block as not read).
template <typename F>
int16_t clinchReader(const char* name, F&& body)
{
    return TrapErrors<int16_t>(name, kLinkFailed, std::forward<F>(body), SilentTrap());
}

// ---- Extremes and classes of one thickness ---------------------------------------------------------

/// The per-station fields of one thickness.
struct Thickness {
    bool bpd;
    float value;                      ///< the value as read
    QString flag;                     ///< "DERG?" field 2 or 4: "0" when the cycle has no value
    float lower;                      ///< L of the station's cached limits
    float upper;                      ///< U
    float divisor;                    ///< 20 for RBD, 40 for BPD
    PointArray<int32_t>& chartCount;
    PointArray<float>& minimum;
    PointArray<float>& maximum;
    PointArray<PointArray<float>>& bounds;
    PointArray<PointArray<int32_t>>& counts;
    void (*countIntoClass)(const int16_t&, const float&);
};

Thickness rbdOf(int16_t s, const QString& derg)
{
    MeasStationState& st = measStationState();
    const MeasStationSettings& c = measStationSettings();
    return {false,          programModel().RBWE, fkt_FormatExtractSpecParameter(derg, 2, false, kComma),
            c.RBGR1(s),     c.RBGR4(s),          20.0F,
            st.arrRbdChartCount, st.arrRbdMin, st.arrRbdMax, st.arrRbdClassBound, st.arrRbdClassCount,
            &fkt_RbdClassStatistic1};
}

Thickness bpdOf(int16_t s, const QString& derg)
{
    MeasStationState& st = measStationState();
    const MeasStationSettings& c = measStationSettings();
    return {true,           programModel().BPWE, fkt_FormatExtractSpecParameter(derg, 4, false, kComma),
            c.BPGR1(s),     c.BPGR4(s),          40.0F,
            st.arrBpdChartCount, st.arrBpdMin, st.arrBpdMax, st.arrBpdClassBound, st.arrBpdClassCount,
            &fkt_RbdClassStatistic2};
}

MeasWindowAccess* chartWindow(int16_t s) { return s < kClinchChartStations ? measWindow() : nullptr; }

/// The first value after a start or a reset: the extremes start at it, the classes are laid out from
/// the limits valid now, and the charts are set up.
void firstValue(int16_t s, Thickness& t)
{
    if (t.chartCount(s) != 0)
        return;
    t.minimum(s) = t.value;
    t.maximum(s) = t.value;
    sub_RbdLayoutClasses(t.lower, t.upper, t.bounds(s), t.counts(s));
    if (MeasWindowAccess* window = chartWindow(s))
        window->setUpClinchChart(s, t.bpd, t.value);
}

/// Every value: the extremes over all words, the class of the value (a cycle without a value counts
/// a marker below the lower limit) and the charts.
void nextValue(int16_t s, Thickness& t)
{
    if (t.value < t.minimum(s))
        t.minimum(s) = t.value;
    if (t.value > t.maximum(s))
        t.maximum(s) = t.value;
    const float step = MeasClinchStep(t.lower, t.upper, t.divisor);
    float charted = t.value;
    if (t.flag == QLatin1String("0"))
        charted = CSng(static_cast<double>(t.lower) - 5.0 * static_cast<double>(step));
    t.countIntoClass(s, charted);
    t.chartCount(s) = CLng(static_cast<double>(t.chartCount(s)) + 1.0);
    if (MeasWindowAccess* window = chartWindow(s))
        window->updateClinchChart(s, t.bpd, charted, step);
}

// ---- Running statistics of one thickness -----------------------------------------------------------

struct Statistics {
    PointArray<int32_t>& count;
    PointArray<double>& sum;
    PointArray<double>& sumSquares;
    PointArray<double>& mean;
    PointArray<float>& stdDev;
    PointArray<float>& cpk;
    const PointArray<float>& minimum;
    const PointArray<float>& maximum;
};

/// Adds x; the squared deviation is taken from the running mean that already includes x.
void addToStatistics(int16_t s, const Statistics& t, double x)
{
    t.count(s) = fkt_DataCheckCounterOverflow(t.count(s));
    if (t.count(s) == 0) {
        t.sum(s) = 0.0;
        t.sumSquares(s) = 0.0;
    }
    const int32_t n = t.count(s) + 1;
    t.count(s) = n;
    t.sum(s) += x;
    t.mean(s) = t.sum(s) / n;
    const double deviation = t.mean(s) - x;
    t.sumSquares(s) += deviation * deviation;
    if (n <= 1)
        return;
    t.stdDev(s) = CSng(std::sqrt(t.sumSquares(s) / (n - 1)));
    if (t.stdDev(s) > 0.0F) {
        const double a = t.mean(s) - t.minimum(s);
        const double b = t.maximum(s) - t.mean(s);
        t.cpk(s) = CSng((b > a ? a : b) / (3.0 * static_cast<double>(t.stdDev(s))));
    }
}

bool takesPartInStatistics(const QString& word)
{
    return word == QLatin1String("IO") || word == QLatin1String("IOW") || word == QLatin1String("AUS");
}

}  // namespace

float MeasClinchStep(float lower, float upper, float divisor)
{
    const float step = CSng(std::fabs(static_cast<double>(upper) - lower) / divisor);
    return step == 0.0F ? 0.5F : step;
}

int16_t fkt_MeasReadRbdSettings(int16_t slot, int16_t station)
{
    return clinchReader("fkt_MeasReadRbdSettings", [&]() -> int16_t {
        ProgramModel& m = programModel();
        if (fkt_ToolsIsDeviceVersionValid(200502, slot) != kTrue || m.CLIN != 1)
            return kLinkDone;
        int16_t status = askEach(slot, {{"FRBD?", [&](const QString& a) { m.FRBD = flagOf(a); }}});
        if (status != kLinkDone || m.FRBD != 1)
            return status;
        status = askEach(slot, {{"RBFU?", [&](const QString& a) { m.RBFU = flagOf(a); }}});
        if (status == kLinkDone && m.RBFU == 1)
            status = askEach(slot, {{"RBBE?", [&](const QString& a) { m.RBBE = flagOf(a); }},
                                    {"VAAE?", [&](const QString& a) { m.VAAE = transferNumberOf(a); }},
                                    {"VAAC?", [&](const QString& a) { m.VAAC = transferNumberOf(a); }},
                                    {"RBGR?", [&](const QString& a) { limitsOf(a, m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4); }}});
        if (status != kLinkDone)
            return status;
        status = askEach(slot, {{"BPFU?", [&](const QString& a) { m.BPFU = flagOf(a); }}});
        if (status == kLinkDone && m.BPFU == 1)
            status = askEach(slot, {{"BPBE?", [&](const QString& a) { m.BPBE = flagOf(a); }},
                                    {"BPYS?", [&](const QString& a) { m.BPYS = plainNumberOf(a); }},
                                    {"VAAA?", [&](const QString& a) { m.VAAA = transferNumberOf(a); }},
                                    {"BPGR?", [&](const QString& a) { limitsOf(a, m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4); }}});
        if (status != kLinkDone)
            return status;
        subMeasSetDataFlags(station, kDataClinchSettings);
        return kLinkDone;
    });
}

int16_t fkt_MeasReadRbdResults(int16_t slot, int16_t station)
{
    return clinchReader("fkt_MeasReadRbdResults", [&]() -> int16_t {
        ProgramModel& m = programModel();
        MeasCycleData& cycle = measCycleData();
        if (m.FRBD == 0 || m.CLIN == 0 || (m.RBFU == 0 && m.BPFU == 0))
            return kLinkDone;
        QString derg;
        const int16_t status = askEach(
            slot, {{"RBWE?", [&](const QString& a) { m.RBWE = plainNumberOf(a); }},
                   {"BPWE?", [&](const QString& a) { m.BPWE = plainNumberOf(a); }},
                   {"VAAD?", [&](const QString& a) { m.VAAD = transferNumberOf(a); }},
                   {"VAAB?", [&](const QString& a) { m.VAAB = transferNumberOf(a); }},
                   {"DCNT?",
                    [&](const QString& a) {
                        cycle.lngDcnt1 = counterFieldOf(a, 1);
                        cycle.lngDcnt2 = counterFieldOf(a, 2);
                    }},
                   {"DSTX?",
                    [&](const QString& a) {
                        cycle.intDstx1 = shortFieldOf(a, 1);
                        cycle.intDstx2 = shortFieldOf(a, 2);
                    }},
                   {"DERG?", [&](const QString& a) { derg = a; }}});
        if (status != kLinkDone)
            return status;
        cycle.strDergAnswer = derg;

        MeasStationState& st = measStationState();
        st.arrClinchResult(station) = derg;
        st.arrRbdResult(station) = fkt_FormatExtractSpecParameter(derg, 1, false, kComma);
        st.arrBpdResult(station) = fkt_FormatExtractSpecParameter(derg, 3, false, kComma);
        st.arrBpdValue(station) = m.BPWE;
        st.arrRbdValue(station) = m.RBWE;

        Thickness rbd = rbdOf(station, derg);
        Thickness bpd = bpdOf(station, derg);
        firstValue(station, rbd);
        firstValue(station, bpd);
        nextValue(station, rbd);
        nextValue(station, bpd);
        subMeasSetDataFlags(station, kDataClinchResults);
        return kLinkDone;
    });
}

void sub_MeasUpdateRbdStatistics(int16_t station)
{
    const ProgramModel& m = programModel();
    if (m.CLIN != 1 || m.FRBD != 1)
        return;
    MeasStationState& st = measStationState();
    if (m.RBFU == 1 && takesPartInStatistics(st.arrRbdResult(station)))
        addToStatistics(station,
                        {st.arrRbdStatCount, st.arrRbdSum, st.arrRbdSumSquares, st.arrRbdMean, st.arrRbdStdDev,
                         st.arrRbdCpk, st.arrRbdMin, st.arrRbdMax},
                        m.RBWE);
    if (m.BPFU == 1 && takesPartInStatistics(st.arrBpdResult(station)))
        addToStatistics(station,
                        {st.arrBpdStatCount, st.arrBpdSum, st.arrBpdSumSquares, st.arrBpdMean, st.arrBpdStdDev,
                         st.arrBpdCpk, st.arrBpdMin, st.arrBpdMax},
                        m.BPWE);
}

}  // namespace tormelle
