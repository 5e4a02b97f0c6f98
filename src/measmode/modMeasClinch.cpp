#include "measmode/modMeasClinch.h"

#include "evaluation/modRbd.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modCycleAnswers.h"
#include "measmode/modMeasAcquire.h"
#include "evaluation/modDataCounter.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"

#include <cmath>
#include <span>

namespace tormelle {

namespace {

const QString kComma = QStringLiteral(",");

/// The queries in order (firmware check on), each answer handed to its parser; the first whose
/// status is not 1 ends them with it, an answer that cannot be converted raises for the reader's trap.
int16_t askEach(int16_t slot, std::span<const ClinchQuery> queries)
{
    QString answer;
    for (const ClinchQuery& q : queries) {
        const int16_t status = fkt_SerialSendQuery(slot, QString::fromLatin1(q.request), answer, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(q.parse(answer, programModel(), measCycleData()));
    }
    return kLinkDone;
}

int16_t ask(int16_t slot, const ClinchQuery& query) { return askEach(slot, std::span<const ClinchQuery>(&query, 1)); }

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
        int16_t status = ask(slot, ClinchFunctionQuery());
        if (status != kLinkDone || m.FRBD != 1)
            return status;
        status = ask(slot, RbdSwitchQuery());
        if (status == kLinkDone && m.RBFU == 1)
            status = askEach(slot, RbdSettingsQueries());
        if (status != kLinkDone)
            return status;
        status = ask(slot, BpdSwitchQuery());
        if (status == kLinkDone && m.BPFU == 1)
            status = askEach(slot, BpdSettingsQueries());
        if (status != kLinkDone)
            return status;
        subMeasSetDataFlags(station, kDataClinchSettings);
        return kLinkDone;
    });
}

int16_t fkt_MeasReadRbdResults(int16_t slot, int16_t station)
{
    return clinchReader("fkt_MeasReadRbdResults", [&]() -> int16_t {
        const ProgramModel& m = programModel();
        if (m.FRBD == 0 || m.CLIN == 0 || (m.RBFU == 0 && m.BPFU == 0))
            return kLinkDone;
        const int16_t status = askEach(slot, ClinchResultQueries());
        if (status != kLinkDone)
            return status;
        MeasTakeRbdResults(station);
        return kLinkDone;
    });
}

void MeasTakeRbdResults(int16_t station)
{
    const ProgramModel& m = programModel();
    const MeasCycleData& cycle = measCycleData();
    if (m.FRBD == 0 || m.CLIN == 0 || (m.RBFU == 0 && m.BPFU == 0))
        return;
    const QString derg = cycle.strDergAnswer;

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
