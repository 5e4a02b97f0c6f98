// Clinch thickness readout in measurement mode against simulated UDP stations: the settings read at
// the start and while "FRBD?" is not 1, the results of every cycle that asks for them, the extremes,
// the classes and the chart calls per thickness, the running statistics against a reference of the
// same recurrence, the reset on a changed program and the answers that cannot be converted.

#include "MeasModeTestSupport.h"

#include "link/modLinkResults.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasClinch.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasStart.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modFormatTransfer.h"

#include <cmath>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

// Drives the clinch readout through the measurement-mode entry points and compares what the
// station was asked with what ends up in the global records. Most tests set parameters on a
// simulated station, call Start and then Fetch cycles; each fetch returns the commands of that
// turn, while results are read from the shared station state, the cycle data and the recorded
// window calls. Others fill the program model by hand and call a read or statistics function
// directly. Parameters that the start should see must be set before Start, and recorded commands
// and display calls are drained on reading, so leftovers must be cleared before a step is judged.
const QStringList kSettingsQueries = List({"FRBD?", "RBFU?", "RBBE?", "VAAE?", "VAAC?", "RBGR?", "BPFU?", "BPBE?",
                                           "BPYS?", "VAAA?", "BPGR?"});
// The order is part of the check. "EIZA?" and "REDY!" are appended where a whole cycle is
// compared, because they belong to the cycle and not to the clinch block.
const QStringList kResultQueries = List({"RBWE?", "BPWE?", "VAAD?", "VAAB?", "DCNT?", "DSTX?", "DERG?"});

// Joins both lists with a bar and searches for a substring, so the part must appear without gaps:
// "RBWE?|BPWE?" is not found in "RBWE?|DCNT?|BPWE?". Other commands may come before or after the
// part.
bool ContainsInOrder(const QStringList& commands, const QStringList& part)
{
    return commands.join(QLatin1Char('|')).contains(part.join(QLatin1Char('|')));
}

class MeasClinch : public MeasModeTest {
protected:
    /// One station whose program 1 has both clinch thicknesses on and judged: RBD limits 1.0, 1.2,
    /// 1.8, 2.0 and BPD limits 3.0, 3.5, 4.5, 5.0.
    sim::InstrumentStation* ClinchStation(uint8_t level = 2)
    {
        // FRBD and DERG are not set here. The tests rely on the simulator's own answers, 1 and
        // "IO,1,IO,1,0", unless they override them.
        sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), level);
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"CLIN", "1"}, {"RBFU", "1"}, {"BPFU", "1"}, {"RBBE", "1"}, {"BPBE", "1"},
                 {"RBGR", "1.000,1.200,1.800,2.000"}, {"BPGR", "3.000,3.500,4.500,5.000"}, {"RBWE", "1.500"},
                 {"BPWE", "4.000"}, {"BPYS", "2.250"}, {"DCNT", "17,2"}, {"DSTX", "95%,80%"}})
            s->setParameter(1, key, value);
        // These two values go over the link in the transfer format, so the plain text is converted
        // first; the start test expects 2.5 and 0.75 back.
        s->setParameter(1, "VAAE", fkt_FormatConvTransferValue(QStringLiteral("2.500")).toLatin1());
        s->setParameter(1, "VAAC", fkt_FormatConvTransferValue(QStringLiteral("0.750")).toLatin1());
        return s;
    }
    void Start()
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // an empty startCommands.
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        startCommands = Received(stations.front());
    }
    /// A finished cycle fetched through the window's passes: the commands of its turn.
    QStringList Fetch(sim::InstrumentStation* s) { return FetchThroughPasses(s); }
    // Matches the beginning of each message's second element. value(1) gives an empty string for a
    // shorter list, so such a message simply does not match.
    bool HasMessage(const QString& start) const
    {
        for (const QStringList& m : window.messages) {
            if (m.value(1).startsWith(start))
                return true;
        }
        return false;
    }
    // Returns the clinch calls in the order they were made and empties the whole record, other
    // display calls included. A second call therefore reports only what was drawn since the first.
    QStringList ClinchCalls()
    {
        QStringList out;
        for (const QString& call : window.displayCalls) {
            if (call.startsWith(QLatin1String("clinch")))
                out << call;
        }
        window.displayCalls.clear();
        return out;
    }
    // Runs a start and two cycles with one of the preconditions for clinch missing. Whatever the
    // reason, no settings beyond "FRBD?" and no results may be asked, the settings mark stays
    // unset, nothing is drawn and the cycle ends without an error.
    void CheckGate(const char* firmware, const char* clin, const char* frbd, bool asksFrbd)
    {
        sim::InstrumentStation* s = ClinchStation();
        s->config().version = QLatin1String(firmware);
        // The version is held both by the simulated instrument and by the device slot; both are
        // set before Start so that they agree.
        deviceList().slot(0).strVersion = QLatin1String(firmware);
        s->setParameter(1, "CLIN", clin);
        s->setParameter("FRBD", frbd);
        Start();
        EXPECT_EQ(startCommands.contains(QStringLiteral("FRBD?")), asksFrbd);
        EXPECT_FALSE(startCommands.contains(QStringLiteral("RBFU?")));
        EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchSettings), 0);
        for (int cycle = 0; cycle < 2; ++cycle) {
            const QStringList fetch = Fetch(s);
            // Counted and not just searched for, so that a repeated query within one cycle fails
            // as well.
            EXPECT_EQ(fetch.count(QStringLiteral("FRBD?")), asksFrbd ? 1 : 0);
            EXPECT_FALSE(fetch.contains(QStringLiteral("RBFU?")));
            EXPECT_FALSE(fetch.contains(QStringLiteral("RBWE?")));
            // value() yields an empty string for an empty list, so a cycle without commands fails
            // the comparison instead of reading outside the list.
            EXPECT_EQ(fetch.value(fetch.size() - 1), QStringLiteral("REDY!"));
            EXPECT_EQ(measCycleData().lngErrorCode, 0);
        }
        EXPECT_TRUE(ClinchCalls().isEmpty());
    }
    QStringList startCommands;
};

}  // namespace

// Covers the normal path: the settings are read once at the start, then two cycles ask only for
// results. All counts below are 2 because the start itself contributes no value.
TEST_F(MeasClinch, TheStartReadsTheSettingsOnceAndEveryGoodCycleItsResults)
{
    sim::InstrumentStation* s = ClinchStation();
    Start();
    EXPECT_TRUE(ContainsInOrder(startCommands, kSettingsQueries)) << startCommands.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchSettings), kTrue);
    const MeasStationSettings& c = measStationSettings();
    EXPECT_EQ(c.FRBD(0), 1);
    EXPECT_EQ(c.RBBE(0), 1);
    EXPECT_FLOAT_EQ(c.VAAE(0), 2.5F);
    EXPECT_FLOAT_EQ(c.VAAC(0), 0.75F);
    EXPECT_FLOAT_EQ(c.BPYS(0), 2.25F);
    EXPECT_FLOAT_EQ(c.RBGR1(0), 1.0F);
    EXPECT_FLOAT_EQ(c.RBGR2(0), 1.2F);
    EXPECT_FLOAT_EQ(c.RBGR3(0), 1.8F);
    EXPECT_FLOAT_EQ(c.RBGR4(0), 2.0F);
    EXPECT_FLOAT_EQ(c.BPGR4(0), 5.0F);

    for (int cycle = 0; cycle < 2; ++cycle) {
        const QStringList fetch = Fetch(s);
        EXPECT_FALSE(fetch.contains(QStringLiteral("FRBD?")));  // the settings come from the cache
        EXPECT_TRUE(ContainsInOrder(fetch, kResultQueries + List({"EIZA?", "REDY!"}))) << fetch.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(measCycleData().lngErrorCode, 0);
    }
    const MeasStationState& st = measStationState();
    // Both marks are tested in one mask, so settings and results must be complete at the same
    // time.
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchSettings | kDataClinchResults), kTrue);
    EXPECT_EQ(st.arrClinchResult(0), QStringLiteral("IO,1,IO,1,0"));
    EXPECT_EQ(st.arrRbdResult(0), QStringLiteral("IO"));
    EXPECT_EQ(st.arrBpdResult(0), QStringLiteral("IO"));
    EXPECT_FLOAT_EQ(st.arrRbdValue(0), 1.5F);
    EXPECT_FLOAT_EQ(st.arrBpdValue(0), 4.0F);
    EXPECT_EQ(st.arrRbdChartCount(0), 2);
    EXPECT_EQ(st.arrRbdStatCount(0), 2);
    EXPECT_EQ(st.arrBpdStatCount(0), 2);
    // "17,2" is split into two counts, and "95%,80%" loses its percent signs before conversion.
    EXPECT_EQ(measCycleData().lngDcnt1, 17);
    EXPECT_EQ(measCycleData().lngDcnt2, 2);
    EXPECT_EQ(measCycleData().intDstx1, 95);
    EXPECT_EQ(measCycleData().intDstx2, 80);
    EXPECT_EQ(measCycleData().strDergAnswer, QStringLiteral("IO,1,IO,1,0"));
}

// Firmware before 200502 and a program without clinch mode send nothing; a program without the
// clinch functions answers "FRBD?" at the start and at every cycle, and nothing more.
TEST_F(MeasClinch, FirmwareBefore200502AsksNothing) { CheckGate("200501", "1", "1", false); }
TEST_F(MeasClinch, AProgramWithoutClinchModeAsksNothing) { CheckGate("201203", "0", "1", false); }
TEST_F(MeasClinch, AProgramWithoutTheFunctionsIsAskedForThemAtEveryCycle) { CheckGate("201203", "1", "0", true); }

// Calls the settings read directly, with RBFU answered as 0. The RBD queries that depend on it are
// left out while the BPD block is read in full.
TEST_F(MeasClinch, AFunctionThatIsOffKeepsItsSettings)
{
    sim::InstrumentStation* s = ClinchStation();
    s->setParameter(1, "RBFU", "0");
    s->setParameter(1, "RBGR", "0.200,0.300,0.700,0.800");
    s->setParameter(1, "BPGR", "0.200,0.300,0.700,0.800");
    Start();
    ProgramModel& m = programModel();
    m.CLIN = 1;
    // Marker values that the station would not send. RBGR on the station is 0.200 to 0.800, so a
    // 9.0 that survives in RBGR1 proves the limits were not read, whereas BPGR1 must change from
    // 9.0 to 0.2.
    m.RBGR1 = 9.0F;
    m.RBBE = 7;
    m.BPGR1 = 9.0F;
    // Start has already set the settings mark; without clearing it the check after the read would
    // pass even if the read set nothing.
    measStationState().arrDataBits(0) = 0;
    // Discards the commands of the start, so that the comparison below sees only this one read.
    Received(s);
    ASSERT_EQ(fkt_MeasReadRbdSettings(0, 0), kLinkDone);
    EXPECT_EQ(Received(s), List({"FRBD?", "RBFU?", "BPFU?", "BPBE?", "BPYS?", "VAAA?", "BPGR?"}));
    EXPECT_EQ(m.RBFU, 0);
    EXPECT_FLOAT_EQ(m.RBGR1, 9.0F);
    EXPECT_EQ(m.RBBE, 7);
    EXPECT_FLOAT_EQ(m.BPGR1, 0.2F);
    EXPECT_FLOAT_EQ(m.BPGR2, 0.3F);
    EXPECT_FLOAT_EQ(m.BPGR3, 0.7F);
    EXPECT_FLOAT_EQ(m.BPGR4, 0.8F);
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchSettings), kTrue);

    // A failed query ends the read with its status and sets no mark.
    measStationState().arrDataBits(0) = 0;
    // The fault hits a query in the middle of the block, after "FRBD?", "RBFU?" and "BPFU?" have
    // been answered, so the mark must depend on the whole read and not on its beginning.
    FaultRule fail(FaultKind::ErrorStatus, "BPBE?");
    fail.status = 3;
    fail.count = 1;
    s->faults().add(fail);
    EXPECT_NE(fkt_MeasReadRbdSettings(0, 0), kLinkDone);
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchSettings), 0);
}

// The second cycle changes the BPD word to "NIO" and the figure after it to 0, while RBD stays
// good. The two thicknesses must be handled independently: RBD reaches a statistics count of 2,
// BPD stays at 1.
TEST_F(MeasClinch, ACycleWithoutABpdValueCountsTheMarkerButLeavesTheStatistics)
{
    sim::InstrumentStation* s = ClinchStation();
    Start();
    Fetch(s);  // BPD 4.0 judged "IO"
    // Drops the set-up and update calls of the first cycle, leaving only those of the second for
    // the comparison at the end.
    window.displayCalls.clear();
    s->setParameter(1, "BPWE", "5.500");
    s->setParameter("DERG", "IO,1,NIO,0");
    Fetch(s);
    const MeasStationState& st = measStationState();
    EXPECT_EQ(st.arrBpdResult(0), QStringLiteral("NIO"));
    EXPECT_FLOAT_EQ(st.arrBpdValue(0), 5.5F);
    EXPECT_FLOAT_EQ(st.arrBpdMin(0), 4.0F);
    EXPECT_FLOAT_EQ(st.arrBpdMax(0), 5.5F);  // the extremes take every value
    EXPECT_EQ(st.arrBpdStatCount(0), 1);     // the statistics only the first
    EXPECT_DOUBLE_EQ(st.arrBpdMean(0), 4.0);
    // The marker L - 5 step (step = 2 / 40) lies below the lower limit: class 1.
    EXPECT_EQ(st.arrBpdClassCount(0)(1), 1);
    EXPECT_EQ(st.arrBpdChartCount(0), 2);
    EXPECT_EQ(st.arrRbdStatCount(0), 2);
    // With a lower limit of 3.0 and a step of 0.05 the marker is 3.0 - 5 * 0.05 = 2.75, which is
    // drawn in place of the measured 5.5.
    EXPECT_EQ(ClinchCalls(), List({"clinch update 0 RBD 1.5 0.05", "clinch update 0 BPD 2.75 0.05"}));
}

// Only the outer limits, the first and fourth, shape the classes. Each case renames the program so
// that its limits are fetched and its value becomes the first one again.
TEST_F(MeasClinch, TheFirstValueLaysOutTheClassesFromTheLimitsOfThatMoment)
{
    // Reference layout of the classes: w = (U - L) / 97 in single precision, bound 1 = L - 6w,
    // bound 2 = L, each next bound w further up to 98, bound 99 = U, bound 100 = U + 6w.
    auto reference = [](float l, float u) {
        // Index 0 stays unused, so the indices match the bounds, which count from 1.
        std::vector<float> b(101);
        // The bounds are compared for exact equality, so the reference must round to single
        // precision at the same places. Computing bound i directly as L + (i - 2) * w could differ
        // in the last digit from the step-by-step sum.
        const float w = static_cast<float>((static_cast<double>(u) - l) / 97.0);
        const float six = static_cast<float>(6.0 * w);
        b[1] = static_cast<float>(static_cast<double>(l) - six);
        b[2] = l;
        for (int i = 3; i <= 98; ++i)
            b[i] = static_cast<float>(static_cast<double>(b[i - 1]) + w);
        b[99] = u;
        b[100] = static_cast<float>(static_cast<double>(u) + six);
        return b;
    };
    struct Case {
        const char* limits;
        float lower, upper;
        const char* value;
        int32_t classOfValue;
    };
    // For limits 1.0 and 2.0, w is about 0.01031; bound 50 is 1 + 48w = 1.4948 and bound 51 is
    // 1.5052, so 1.5 falls into class 50. With equal limits w is 0 and all bounds coincide: a
    // value below goes to class 1, one on the limit to class 2 and one above to class 99.
    const Case cases[] = {
        {"1.000,1.200,1.800,2.000", 1.0F, 2.0F, "1.500", 50},
        {"1.500,1.500,1.500,1.500", 1.5F, 1.5F, "1.500", 2},   // equal limits: every bound is the limit
        {"1.500,1.500,1.500,1.500", 1.5F, 1.5F, "1.400", 1},
        {"1.500,1.500,1.500,1.500", 1.5F, 1.5F, "1.600", 99},
        {"0.000,0.000,0.000,0.000", 0.0F, 0.0F, "0.000", 2},
    };
    sim::InstrumentStation* s = ClinchStation();
    Start();
    int renamed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limits) + " " + c.value);
        s->setParameter(1, "RBGR", c.limits);
        s->setParameter(1, "RBWE", c.value);
        // A changed program: its settings are read again and the statistics restart.
        s->setParameter(1, "PNAM", QByteArray("CLINCH") + QByteArray::number(++renamed));
        Fetch(s);
        const MeasStationState& st = measStationState();
        const std::vector<float> b = reference(c.lower, c.upper);
        for (int i = 1; i <= kRbdClassCount; ++i)
            ASSERT_EQ(st.arrRbdClassBound(0)(i), b[i]) << "bound " << i;
        for (int i = 1; i <= kRbdClassCount; ++i)
            EXPECT_EQ(st.arrRbdClassCount(0)(i), i == c.classOfValue ? 1 : 0) << "class " << i;
        EXPECT_EQ(st.arrRbdMaxClassCount(0), 1);
        EXPECT_EQ(st.arrRbdChartCount(0), 1);
    }
}

// Bypasses the link: each step writes the judgement word and extremes into the station state and
// the value into the program model, then calls the update and compares it with the reference after
// every value, not just at the end.
TEST_F(MeasClinch, TheRunningStatisticsFollowTheirRecurrence)
{
    // Reference: the sum of squares grows by the squared distance of each value from the mean that
    // already includes it; the standard deviation divides by n - 1; Cpk takes the nearer extreme.
    struct Reference {
        int n = 0;
        double sum = 0, squares = 0, mean = 0;
        float sd = 0, cpk = 0, lo = 0, hi = 0;
        void add(float x, bool counted)
        {
            // The seen flag is needed besides n, because a value that is not counted still moves
            // the extremes while n remains 0.
            lo = n == 0 && !seen ? x : std::min(lo, x);
            hi = n == 0 && !seen ? x : std::max(hi, x);
            seen = true;
            if (!counted)
                return;
            ++n;
            sum += x;
            mean = sum / n;
            // The mean must be updated before this line. For 1.0 and then 2.0 the mean is 1.5, the
            // squares grow from 0 to 0.25, the deviation is sqrt(0.25 / 1) = 0.5 and Cpk is 0.5 /
            // (3 * 0.5) = 0.3333.
            squares += (mean - x) * (mean - x);
            if (n > 1) {
                sd = static_cast<float>(std::sqrt(squares / (n - 1)));
                // Equal values give a deviation of 0; the division is then skipped and Cpk keeps
                // its earlier value, 0 in the case of two equal values.
                if (sd > 0)
                    cpk = static_cast<float>(std::min(mean - lo, hi - mean) / (3.0 * sd));
            }
        }
        bool seen = false;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<float, const char*>> values;
        float sd, cpk;  ///< expected at the end (-1: only the reference)
    };
    const std::vector<Case> cases = {
        {"two good values", {{1.0F, "IO"}, {2.0F, "IO"}}, 0.5F, 0.333333F},
        {"equal values", {{1.5F, "IO"}, {1.5F, "IO"}}, 0.0F, 0.0F},
        {"a not-good value stays out", {{1.0F, "IO"}, {5.0F, "NIO"}, {2.0F, "IOW"}}, 0.5F, -1},
        {"AUS counts, other words do not", {{1.0F, "AUS"}, {1.2F, "io"}, {1.4F, "NV"}, {1.8F, "IO"}}, -1, -1},
        {"a longer run", {{1.0F, "IO"}, {1.3F, "IO"}, {1.1F, "IOW"}, {1.9F, "IO"}, {1.6F, "AUS"}}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh station state, so no count, sum or extreme carries over from the
        // case before.
        RedimMeasStationState(1);
        ProgramModel& m = programModel();
        m.CLIN = 1;
        m.FRBD = 1;
        m.RBFU = 1;
        m.BPFU = 0;
        MeasStationState& st = measStationState();
        Reference ref;
        for (const auto& [x, word] : c.values) {
            // Exact, case-sensitive comparison: "io" and "NV" are not counted, so the case with
            // four values ends with n = 2 and a mean of (1.0 + 1.8) / 2 = 1.4.
            const bool counted = QLatin1String(word) == QLatin1String("IO") || QLatin1String(word) == QLatin1String("IOW")
                                 || QLatin1String(word) == QLatin1String("AUS");
            // The extremes come from the results read, over every word.
            st.arrRbdMin(0) = ref.seen ? std::min(st.arrRbdMin(0), x) : x;
            st.arrRbdMax(0) = ref.seen ? std::max(st.arrRbdMax(0), x) : x;
            ref.add(x, counted);
            st.arrRbdResult(0) = QLatin1String(word);
            m.RBWE = x;
            sub_MeasUpdateRbdStatistics(0);
            EXPECT_EQ(st.arrRbdStatCount(0), ref.n);
            EXPECT_DOUBLE_EQ(st.arrRbdMean(0), ref.mean);
            EXPECT_DOUBLE_EQ(st.arrRbdSumSquares(0), ref.squares);
            EXPECT_FLOAT_EQ(st.arrRbdStdDev(0), ref.sd);
            EXPECT_FLOAT_EQ(st.arrRbdCpk(0), ref.cpk);
        }
        if (c.sd >= 0) {
            EXPECT_NEAR(st.arrRbdStdDev(0), c.sd, 1e-6);
        }
        if (c.cpk >= 0) {
            EXPECT_NEAR(st.arrRbdCpk(0), c.cpk, 1e-6);
        }
        EXPECT_EQ(st.arrBpdStatCount(0), 0);  // BPD function off
    }

    // A count that reached its limit starts the sums afresh.
    MeasStationState& st = measStationState();
    // Two below the largest 32-bit signed integer. The large sums beside it make a missed restart
    // obvious: afterwards only the new value 2.0 may remain, with count 1 and squares 0.
    st.arrRbdStatCount(0) = 2147483645;
    st.arrRbdSum(0) = 1e9;
    st.arrRbdSumSquares(0) = 1e9;
    st.arrRbdResult(0) = QStringLiteral("IO");
    programModel().RBWE = 2.0F;
    sub_MeasUpdateRbdStatistics(0);
    EXPECT_EQ(st.arrRbdStatCount(0), 1);
    EXPECT_DOUBLE_EQ(st.arrRbdSum(0), 2.0);
    EXPECT_DOUBLE_EQ(st.arrRbdMean(0), 2.0);
    EXPECT_DOUBLE_EQ(st.arrRbdSumSquares(0), 0.0);

    // Without CLIN 1 and FRBD 1 nothing changes.
    programModel().FRBD = 0;
    // The word is still "IO" and the value still valid, so only the FRBD gate can keep the count
    // at 1.
    sub_MeasUpdateRbdStatistics(0);
    EXPECT_EQ(st.arrRbdStatCount(0), 1);
}

// A set-up call is expected for both thicknesses before the first update, then updates alone, and
// the set-up again once the name has changed.
TEST_F(MeasClinch, TheChartsAreSetUpAtTheFirstValueAndAfterAChangedProgramName)
{
    sim::InstrumentStation* s = ClinchStation();
    Start();
    window.displayCalls.clear();
    Fetch(s);
    EXPECT_EQ(ClinchCalls(), List({"clinch set-up 0 RBD 1.5", "clinch set-up 0 BPD 4", "clinch update 0 RBD 1.5 0.05",
                                   "clinch update 0 BPD 4 0.05"}));
    s->setParameter(1, "RBWE", "1.700");
    Fetch(s);
    EXPECT_EQ(ClinchCalls(), List({"clinch update 0 RBD 1.7 0.05", "clinch update 0 BPD 4 0.05"}));
    EXPECT_FLOAT_EQ(measStationState().arrRbdMax(0), 1.7F);

    // Same number, another name: the next value is a first value again.
    s->setParameter(1, "PNAM", "RENAMED");
    s->setParameter(1, "RBWE", "1.100");
    const QStringList fetch = Fetch(s);
    EXPECT_TRUE(fetch.contains(QStringLiteral("FRBD?")));
    EXPECT_EQ(ClinchCalls(), List({"clinch set-up 0 RBD 1.1", "clinch set-up 0 BPD 4", "clinch update 0 RBD 1.1 0.05",
                                   "clinch update 0 BPD 4 0.05"}));
    const MeasStationState& st = measStationState();
    // 1.5 and 1.7 were measured before the renaming. A minimum and maximum of 1.1 show that the
    // old extremes were discarded and not merely extended.
    EXPECT_FLOAT_EQ(st.arrRbdMin(0), 1.1F);
    EXPECT_FLOAT_EQ(st.arrRbdMax(0), 1.1F);
    EXPECT_EQ(st.arrRbdChartCount(0), 1);
    EXPECT_EQ(st.arrRbdStatCount(0), 1);
    EXPECT_EQ(st.arrRbdStdDev(0), 0.0F);
}

// Separates recording from drawing: the station with index 16 must get its values, classes and
// statistics, but no chart call.
TEST_F(MeasClinch, AStationBeyondSixteenKeepsItsDataButDrawsNothing)
{
    ClinchStation();
    Start();
    // Seventeen stations in the records, the seventeenth on the simulated instrument.
    RedimMeasStationState(17);
    // Takes the highest index, 16, while the call above takes the number of stations, 17.
    subMeasRedimRbdSettings(16);
    ProgramModel& m = programModel();
    m.CLIN = 1;
    m.FRBD = 1;
    m.RBFU = 1;
    m.BPFU = 1;
    m.RBGR1 = 1.0F;
    m.RBGR4 = 2.0F;
    m.BPGR1 = 3.0F;
    m.BPGR4 = 5.0F;
    // Stores the limits filled in above as the settings of index 16, since no settings read has
    // been made for that station.
    fkt_MeasSaveRbdSettings(16);
    window.displayCalls.clear();
    // The first argument stays 0 for the one simulated instrument; only the second selects the
    // station in the records.
    ASSERT_EQ(fkt_MeasReadRbdResults(0, 16), kLinkDone);
    sub_MeasUpdateRbdStatistics(16);
    EXPECT_TRUE(ClinchCalls().isEmpty());
    const MeasStationState& st = measStationState();
    EXPECT_FLOAT_EQ(st.arrRbdValue(16), 1.5F);
    EXPECT_FLOAT_EQ(st.arrBpdMin(16), 4.0F);
    EXPECT_EQ(st.arrRbdClassCount(16)(50), 1);
    EXPECT_EQ(st.arrRbdStatCount(16), 1);
    EXPECT_EQ(fkt_MeasCheckDataFlags(16, kDataClinchResults), kTrue);
    // Station 16 (index 15) still draws.
    ASSERT_EQ(fkt_MeasReadRbdResults(0, 15), kLinkDone);
    // Four calls are a set-up and an update for each of the two thicknesses, as for any first
    // value.
    EXPECT_EQ(ClinchCalls().size(), 4);
}

// Each case spoils one answer once, then checks the failing cycle and the one after it. The
// failure must show up as an error bit and a message, yet the station must still receive "REDY!".
TEST_F(MeasClinch, AnswersThatCannotBeConvertedFailTheirBlockAndTheCycleIsStillReleased)
{
    struct Case {
        const char* query;
        const char* answer;
        int32_t errorBit;
        const char* message;
        bool settings;  ///< a settings query: asked after a changed program (the statistics restart)
    };
    // The answers fail in different ways: text where a number belongs, a number with two points,
    // and 256, which is numeric but one more than a byte can hold.
    const Case cases[] = {
        {"DCNT?", "x,1", kErrorClinchResults, "[10000001/119]", false},
        {"RBWE?", "1.2.3", kErrorClinchResults, "[10000001/119]", false},
        {"RBFU?", "abc", kErrorClinchSettings, "[10000001/120]", true},
        {"BPBE?", "256", kErrorClinchSettings, "[10000001/120]", true},
    };
    sim::InstrumentStation* s = ClinchStation();
    Start();
    int renamed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        window.messages.clear();
        // A changed program: its settings are read again.
        if (c.settings)
            s->setParameter(1, "PNAM", QByteArray("CLINCH") + QByteArray::number(++renamed));
        FaultRule replace(FaultKind::ReplaceAnswer, c.query);
        replace.answerText = c.answer;
        // One replacement only, so the following cycle gets the station's regular answer and can
        // show that reading recovers.
        replace.count = 1;
        s->faults().add(replace);
        // Taken before the fetch. A failed results block must leave the count as it was, whereas
        // the renaming in the settings cases resets it to 0 even though the new settings cannot be
        // read.
        const int32_t statistics = c.settings ? 0 : measStationState().arrRbdStatCount(0);
        const QStringList fetch = Fetch(s);
        EXPECT_EQ(fetch.last(), QStringLiteral("REDY!"));
        EXPECT_EQ(measCycleData().lngErrorCode & c.errorBit, c.errorBit);
        EXPECT_TRUE(HasMessage(QLatin1String(c.message))) << window.messages.value(0).value(1).toStdString();
        EXPECT_EQ(measStationState().arrRbdStatCount(0), statistics);
        EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataClinchResults), 0);
        // Polling goes on: the next cycle is read whole.
        const QStringList next = Fetch(s);
        EXPECT_TRUE(ContainsInOrder(next, kResultQueries + List({"EIZA?", "REDY!"}))) << next.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(measCycleData().lngErrorCode, 0);
    }
}
