/*
 * Reads one cycle from a station as a chain of queries, described by a constant step table and run
 * from the event loop. After start(), advance() walks the table: it skips steps whose condition is
 * false, works off those without a request on the spot and submits the next query. answered()
 * repeats a transfer that failed on the wire or passes the result to stepEnded(), where the step's
 * parser fills the records and the step's cost picks the next step. Steps hand results to later
 * ones through the fetch's members, so the table's order is part of the logic. A fetch read to its
 * end emits cycleRead() before ended().
 */
#include "measmode/StationFetch.h"

#include "cycledata/modMeasDataBits.h"
#include "evaluation/modRbd.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modEthernetLink.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "link/modSerialRead.h"
#include "link/modStationBackoff.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace tormelle {

namespace {

constexpr int16_t kDone = kLinkDone;

/// How often a request held back for an exchange that waits for its answer looks again [ms].
constexpr int kHoldMs = 20;

/// A parser's outcome as a step's status: kLinkDone, or -1 for an answer that cannot be taken apart
/// (the status the blocking readers give it).
int16_t parsed(const AnswerParse& p) { return p.ok() ? kDone : kLinkFailed; }

// Two words mean that a window is off; any other text, an unknown type included, counts as on and
// gets its limits queried.
bool windowOn(const ProgramWindowSettings& w)
{
    return w.FTYP != QLatin1String("NV") && w.FTYP != QLatin1String("AUS");
}

}  // namespace

/// The steps' conditions, requests and parsers, with access to the fetch.
struct StationFetchRows {
    using F = StationFetch;

    // Windows are numbered from 1 in the step table and from 0 in the array, so argument 3 gives
    // Windows[2]. An argument of 0 would wrap to a huge index: use this only from steps that carry
    // a window number.
    static ProgramWindowSettings& window(F& f, int n) { return f.m_program.Windows[static_cast<size_t>(n - 1)]; }
    static const ProgramWindowSettings& window(const F& f, int n)
    {
        return f.m_program.Windows[static_cast<size_t>(n - 1)];
    }
    // Defined behind kSteps, because it looks up the argument of the running step there.
    static int argument(const F& f);

    // ---- Program ---------------------------------------------------------------------------------

    static int16_t programNumber(F& f, const QString& answer)
    {
        // Unknown (refused, or failed in the last fetch) is -1: it matches no program.
        const int16_t number = f.m_lastStatus == kDone ? ParseProgramNumber(answer) : int16_t{-1};
        // A negative number counts as a change even after another negative one. The two would
        // compare equal, but nothing shows that the settings kept belong to the program now
        // running.
        if (number != f.m_programNo || number < 0)
            changeProgram(f);
        f.m_programNo = number;
        return kDone;
    }
    static int16_t programName(F& f, const QString& answer)
    {
        // A failed query counts as a changed program too, since the settings kept can no longer be
        // matched to a name.
        if (answer != f.m_programName || f.m_lastStatus != kDone)
            changeProgram(f);
        // After a failed query the answer handed in is empty. The next fetch that reads a real
        // name then finds it different and drops the kept settings once more.
        f.m_programName = answer;
        // The emptied set takes the slot's choices again: they describe this cycle as well.
        if (f.m_programChanged)
            f.prepareDataBits();
        return kDone;
    }
    static void changeProgram(F& f)
    {
        f.m_programChanged = true;
        // Clearing the bits is what makes the later blocks read again: each settings block tests
        // hasBits() before it asks anything. The bits for the slot's choices go with them, which
        // is why programName() prepares them anew once both program queries are through.
        f.m_dataBits = 0;
    }
    static bool functionAsked(const F& f)
    {
        const DeviceSlot& device = deviceList().slot(f.m_slot);
        // The function text belongs to the program, so it is asked after a change and kept
        // otherwise. Without a curve choice for either kind of result nobody needs it here:
        // takeCurve() is the step that compares it.
        return f.m_programChanged
               && (MeasRecordsCurve(device.bytDataCollectIO) || MeasRecordsCurve(device.bytDataCollectNIO));
    }
    static int16_t function(F& f, const QString& answer)
    {
        // A failed query must not leave the former program's function in place, or takeCurve()
        // would pick the number of decimals from it.
        f.m_functionText = f.m_lastStatus == kDone ? answer : QString();
        return kDone;
    }

    // ---- General data --------------------------------------------------------------------------------

    static bool general(const F& f) { return f.m_generalStatus == kDone; }
    // The firmware number splits the general data into two sets that exclude each other: from
    // 200402 on MALL? and EIZA? are sent, below it the four older queries. 200401 therefore takes
    // the older set.
    static bool generalBlock(const F& f) { return general(f) && f.firmwareAtLeast(200402); }
    static bool olderGeneral(const F& f) { return general(f) && !f.firmwareAtLeast(200402); }
    static int16_t generalData(F& f, const QString& answer) { return parsed(ParseGeneralData(answer, f.m_cycle)); }
    static int16_t switchOnCounter(F& f, const QString& answer)
    {
        int32_t counter = 0;
        if (!ParseSwitchOnCounter(answer, counter))
            return kLinkFailed;
        noteSwitchOnCounter(f, counter);
        return kDone;
    }
    /// A changed switch-on counter is said (message 270) and remembered.
    static void noteSwitchOnCounter(F& f, int32_t counter)
    {
        // A negative remembered counter means that none has been read yet, so the first reading is
        // stored without a message. After that 5 followed by 5 is silent, while 5 followed by 6 is
        // reported.
        if (f.m_switchOnCounter >= 0 && f.m_switchOnCounter != counter)
            f.m_messages.append({kMessageSwitchedOff, 9176, 0});
        f.m_switchOnCounter = counter;
    }
    static int16_t attributes(F& f, const QString& answer) { return parsed(ParseCurveAttributes(answer, f.m_cycle)); }
    static int16_t counters(F& f, const QString& answer) { return parsed(ParseCounters(answer, f.m_cycle)); }
    static int16_t points(F& f, const QString& answer) { return parsed(ParseCharacteristicPoints(answer, f.m_cycle)); }
    static int16_t overloads(F& f, const QString& answer) { return parsed(ParseOverloads(answer, f.m_cycle)); }

    /// Short or incomplete general data: "MERG?" and the curve attributes in their place.
    static bool shortAsked(const F& f) { return f.m_short; }
    static int16_t shortCounters(F& f, const QString& answer)
    {
        // Keeps the status of the query and not that of the parser: an answer that cannot be taken
        // apart still proves that the station answers, which is what "short data read" wants to
        // know.
        f.m_countersStatus = f.m_lastStatus;
        if (f.m_lastStatus == kDone)
            ParseCounters(answer, f.m_cycle);
        return kDone;
    }
    static int16_t shortAttributes(F& f, const QString& answer)
    {
        // Unlike the counters, attributes that arrive but cannot be parsed count as failed here.
        f.m_attributesStatus =
            f.m_lastStatus == kDone ? parsed(ParseCurveAttributes(answer, f.m_cycle)) : f.m_lastStatus;
        return kDone;
    }

    // ---- The data blocks -----------------------------------------------------------------------------

    static bool blocks(const F& f) { return f.m_blocks; }
    // m_blockOn is shared by the blocks one after another: each block's first step sets it for the
    // steps that follow. A step moved out of its block would be judged by another block's value.
    // The manual scale query, for example, relies on the value set for the curve.
    static bool on(const F& f) { return f.m_blocks && f.m_blockOn; }
    static int16_t curveAttributes(F& f, const QString& answer)
    {
        const int16_t status = attributes(f, answer);
        // The mark is set after a successful parse, so a refused or unreadable answer leaves the
        // general data unmarked. The step's cost then passes over the remaining blocks as well.
        if (status == kDone)
            f.m_dataBits |= kDataGeneral;
        return status;
    }

    // Envelope and trend settings, with their tables when the choices ask for them and they are not read.
    static int16_t envelopeBegin(F& f, const QString&)
    {
        // Whether the tables are wanted is settled before the first query and kept for the whole
        // block, where tablesOn() and envelopeEnd() look at it. Even if the tables alone are
        // missing the switches are asked first, because the tables depend on them.
        f.m_readTables = !f.hasBits(kDataEnvelopeCurves) && f.m_tables;
        const bool readSettings = !f.hasBits(kDataEnvelopeSettings) && f.m_settings;
        f.m_blockOn = (readSettings || f.m_readTables) && f.firmwareAtLeast(200304);
        f.m_shortTable = false;
        return kDone;
    }
    // These conditions are evaluated directly before their step and look at switches that earlier
    // steps have just read. HKRV? must therefore come before HSTA?, and HSTA? before TREN? and
    // RANZ?.
    static bool envelopeOn(const F& f) { return on(f) && f.m_program.HKRV == 1; }
    static bool envelopeValid(const F& f) { return envelopeOn(f) && f.m_program.HSTA == 1; }
    static bool tablesOn(const F& f) { return envelopeValid(f) && f.m_readTables && !f.m_shortTable; }
    static bool tablesAfterCount(const F& f) { return tablesOn(f) && f.m_envelope.intHkPointCount >= 3; }
    static int16_t envelopeSwitch(F& f, const QString& a) { return parsed(ParseSwitchAnswer(a, f.m_program.HKRV)); }
    static int16_t clinchSwitch(F& f, const QString& a) { return parsed(ParseSwitchAnswer(a, f.m_program.CLIN)); }
    static int16_t envelopeState(F& f, const QString& a) { return parsed(ParseSwitchAnswer(a, f.m_program.HSTA)); }
    static int16_t trendSwitch(F& f, const QString& a)
    {
        // The trend switch is the last of the plain settings, so the bit set below marks them as
        // complete. From then on a failure in this block, say of HDEY?, is charged by stepEnded()
        // to the tables, and the settings need not be read again.
        if (!ParseByteAnswer(a, f.m_program.TREN))
            return kLinkFailed;
        f.m_dataBits |= kDataEnvelopeSettings;
        return kDone;
    }
    static int16_t envelopePoints(F& f, const QString& a)
    {
        int16_t n = 0;
        if (!ParseWholeAnswer(a, n))
            return kLinkFailed;
        // A table longer than the station's cache holds cannot be tracked: the read fails.
        if (n < 0 || n > kCachedEnvelopePoints)
            return kLinkFailed;
        // The count is stored before the test for a short table, as envelopeResultsEnd() looks at
        // it too. With an answer of 2 the count becomes 2 and m_shortTable makes every remaining
        // table step fall away; 3 is the smallest count that goes on.
        f.m_envelope.intHkPointCount = n;
        // Fewer than three points: no tables, and the settings end here.
        if (n < 3)
            f.m_shortTable = true;
        return kDone;
    }
    static int16_t envelopeDelta(F& f, const QString& a)
    {
        return parsed(ParseRoundedAnswer(a, f.m_envelope.sngHkDeltaY));
    }
    static int16_t envelopeRange(F& f, const QString& a) { return parsed(ParseEnvelopeRange(a, f.m_envelope)); }
    static int16_t trendDelta(F& f, const QString& a) { return parsed(ParseRoundedAnswer(a, f.m_program.TDEY)); }
    static int16_t trendWeight(F& f, const QString& a) { return parsed(ParseWholeAnswer(a, f.m_program.TGEW)); }
    // The sums exist as a query of their own from 200401 on. Older stations get their tables
    // without them, and envelopeEnd() then leaves the trend unmarked.
    static bool sumsAsked(const F& f) { return tablesAfterCount(f) && f.firmwareAtLeast(200401); }
    static QString tableRequest(const F& f)
    {
        // The running step's argument is the place in kTables: 0 asks for KXWE, 2 for KYTR, 4 for
        // KYMA. The firmware decides the form of the request, and table() must judge it alike when
        // it parses the answer.
        return EnvelopeTableRequest(QString::fromLatin1(kTables[argument(f)].name), f.firmwareAtLeast(200401));
    }
    static int16_t table(F& f, const QString& a)
    {
        const Table& t = kTables[argument(f)];
        // Parsed into a local array, so that an answer that cannot be taken apart leaves the table
        // kept so far untouched.
        PointArray<int16_t> raw;
        const bool plain = !f.firmwareAtLeast(200401);
        if (!ParseEnvelopeTable(a, plain, f.m_envelope.intHkPointCount, raw))
            return kLinkFailed;
        f.m_envelope.*t.raw = std::move(raw);
        // The instrument's whole numbers are scaled with the factors of the cycle being read:
        // sngKx for KXWE, sngKy for the four Y tables. Raw and scaled values are replaced together
        // and stay in step.
        const float factor = t.x ? f.m_cycle.sngKx : f.m_cycle.sngKy;
        fkt_DataConvIntArrayToSngArray(f.m_envelope.*t.raw, f.m_envelope.*t.scaled, factor, true);
        return kDone;
    }
    static int16_t sums(F& f, const QString& a)
    {
        // The sums are held against the point count from RANZ?, so they can be parsed only after
        // that step or with a count kept from an earlier fetch.
        return parsed(ParseEnvelopeSums(a, f.m_envelope.intHkPointCount, f.m_envelope.lngHkYSum));
    }
    static int16_t envelopeEnd(F& f, const QString&)
    {
        // This step is asked whenever the cycle has data blocks, hence the test here: a block that
        // read nothing must not move the trend's piece number or the result word.
        if (!f.m_blockOn)
            return kDone;
        // The settings as the station's cache keeps them: the trend is in step up to this cycle.
        f.m_lastTrendPiece = f.pieceCounter();
        if (f.m_shortTable)
            return kDone;
        // A failed table query jumps past this step, so whoever gets here with m_readTables set
        // has read what was asked. With the envelope switched off no table was asked, and the mark
        // stays clear for a later cycle.
        if (f.m_readTables && envelopeValid(f)) {
            // A valid trend needs the sums, which are read from 200401 on, and a program that has
            // its trend switched on.
            if (f.firmwareAtLeast(200401) && f.m_program.TREN != 0)
                f.m_dataBits |= kDataTrendValid;
            f.m_dataBits |= kDataEnvelopeCurves;
        }
        // Stands until envelopeResult() overwrites it with the instrument's word. Where the
        // results are not asked for or the envelope is off, the cycle keeps this one.
        f.m_cycle.strEnvelopeResult = QStringLiteral("AUS");
        return kDone;
    }

    // Window settings, once per program.
    static int16_t windowSettingsBegin(F& f, const QString&)
    {
        f.m_blockOn = !f.hasBits(kDataWindowSettings) && f.m_settings;
        // The window parsers return kLinkDone themselves and leave the outcome of the one that ran
        // last in this member, for windowSettingsEnd() to judge. It has to be reset here because
        // the window results use the same member.
        f.m_blockOutcome = kDone;
        return kDone;
    }
    // on() is tested first, then the type that the step before has just stored. A window that is
    // off costs one query, FTYP?, and its other four steps are skipped.
    static bool typeOn(const F& f) { return on(f) && windowOn(window(f, argument(f))); }
    static int16_t windowType(F& f, const QString& a)
    {
        window(f, argument(f)).FTYP = a;
        f.m_blockOutcome = kDone;
        return kDone;
    }
    static int16_t windowLimits(F& f, const QString& a)
    {
        const int n = argument(f);
        ProgramWindowSettings& w = window(f, n);
        f.m_blockOutcome = ParseWindowLimits(a, w);
        // The same condition decides whether the next step sends FTRE?. Where it will not, limits
        // 3 and 4 just parsed serve as the trend limits, so that FTRE1 and FTRE2 do not keep
        // values from an earlier program.
        if (!trendLimitsAsked(f)) {
            w.FTRE1 = w.FGRZ3;
            w.FTRE2 = w.FGRZ4;
        }
        f.m_cycle.strWindowStatus[static_cast<size_t>(n - 1)].clear();
        // Entry and exit that will not be queried are filled in here. ONLINE gets LINKS and RECHTS
        // without a query; DURCH has both asked by the next steps; every other type has its entry
        // asked and gets "-" for its exit. The conditions entryAsked() and exitAsked() must agree
        // with this.
        if (w.FTYP == QLatin1String("ONLINE"))
            w.FEIN = QStringLiteral("LINKS");
        if (w.FTYP != QLatin1String("DURCH"))
            w.FAUS = w.FTYP == QLatin1String("ONLINE") ? QStringLiteral("RECHTS") : QStringLiteral("-");
        return kDone;
    }
    static bool trendLimitsAsked(const F& f)
    {
        // HSTA and TREN come from the envelope settings, read earlier in this fetch or kept from a
        // former one. The envelope block therefore stands before the window block in the table.
        return typeOn(f) && f.firmwareAtLeast(200304) && f.m_program.HSTA == 1 && f.m_program.TREN != 0;
    }
    static int16_t windowTrendLimits(F& f, const QString& a)
    {
        ParseWindowTrendLimits(a, window(f, argument(f)));
        f.m_blockOutcome = kDone;
        return kDone;
    }
    static bool entryAsked(const F& f) { return typeOn(f) && window(f, argument(f)).FTYP != QLatin1String("ONLINE"); }
    static int16_t windowEntry(F& f, const QString& a)
    {
        window(f, argument(f)).FEIN = a;
        f.m_blockOutcome = kDone;
        return kDone;
    }
    static bool exitAsked(const F& f) { return typeOn(f) && window(f, argument(f)).FTYP == QLatin1String("DURCH"); }
    static int16_t windowExit(F& f, const QString& a)
    {
        window(f, argument(f)).FAUS = a;
        f.m_blockOutcome = kDone;
        return kDone;
    }
    static int16_t windowSettingsEnd(F& f, const QString&)
    {
        // A status returned from this step without a request is treated like that of a failed
        // query: stepEnded() sets the error bit, says the message and leaves the data blocks. The
        // settings then stay unmarked and are read again with the next cycle.
        if (f.m_blockOutcome != kDone)
            return f.m_blockOutcome;
        f.m_dataBits |= kDataWindowSettings;
        return kDone;
    }

    // Window results.
    static int16_t windowResultsBegin(F& f, const QString&)
    {
        f.m_blockOn = f.m_results;
        if (f.m_blockOn) {
            // The cycle record is reused from fetch to fetch, so the last cycle's window results
            // are wiped before the first answer. A block that breaks off halfway then shows "NV"
            // and not the results of another part.
            for (size_t w = 0; w < kMeasWindowCount; ++w) {
                f.m_cycle.strWindowStatus[w].clear();
                f.m_cycle.strWindowResult[w] = QStringLiteral("NV");
            }
        }
        f.m_blockOutcome = kDone;
        return kDone;
    }
    static bool resultsBlock(const F& f) { return on(f) && f.firmwareAtLeast(200402); }
    static bool olderResults(const F& f) { return on(f) && !f.firmwareAtLeast(200402); }
    // While the teach-in of a curve is open, older stations are asked for the window status alone;
    // the result words and the three crossings are left out.
    static bool olderResultsAll(const F& f) { return olderResults(f) && !curveTeachInOpen(); }
    static int16_t windowResults(F& f, const QString& a) { return parsed(ParseWindowResults(a, f.m_cycle)); }
    static int16_t windowStatus(F& f, const QString& a) { return parsed(ParseWindowStatus(a, f.m_cycle)); }
    static int16_t windowWords(F& f, const QString& a) { return parsed(ParseWindowWords(a, f.m_cycle)); }
    static int16_t windowCrossing(F& f, const QString& a)
    {
        // The outcome is left for windowResultsEnd(), so that a crossing that cannot be parsed
        // does not keep the next ones from being read.
        f.m_blockOutcome = ParseWindowCrossing(a, argument(f), f.m_cycle);
        return kDone;
    }
    static int16_t windowResultsEnd(F& f, const QString&)
    {
        if (!f.m_blockOn)
            return kDone;
        // The results are marked as read behind this test alone, so the mark is missing for a
        // cycle whose block did not end well.
        if (f.m_blockOutcome != kDone)
            return f.m_blockOutcome;
        f.m_dataBits |= kDataWindowResults;
        return kDone;
    }

    // The measured curve.
    static int16_t curveBegin(F& f, const QString&)
    {
        f.m_blockOn = f.m_curve;
        // Both the setting and the firmware must allow the compressed form. It is fixed here for
        // the block, because the requests and the parser have to agree on it.
        f.m_compressed = appSettings().bytComprimizeCurve == 1 && f.firmwareAtLeast(200401);
        f.m_counts = MeasuredCurveCounts{};
        // This number goes into message 8431 and is also the outcome of a step whose curve could
        // not be converted. It is 0 until a compressed curve has been taken apart and -59 after
        // that, so a failure in the returning part can be told from one in the curve itself.
        f.m_curveStep = 0;
        f.m_answerX.clear();
        return kDone;
    }
    static bool compressedCurve(const F& f) { return on(f) && f.m_compressed; }
    static bool plainCurve(const F& f) { return on(f) && !f.m_compressed; }
    static int curveArgument(const F& f)
    {
        // The requests for X and for Y both take their argument from here, so the two halves are
        // asked for in the same way.
        return MeasuredCurveArgument(f.m_program.TREN == 0 && f.firmwareAtLeast(200402), f.firmwareAtLeast(200503));
    }
    static int16_t curveX(F& f, const QString& a)
    {
        // The X half is only put aside. The parser needs both halves, so curveY() hands them over
        // together and the X query must come first.
        f.m_answerX = a;
        return kDone;
    }
    static int16_t curveY(F& f, const QString& a) { return takeCurve(f, f.m_answerX, a); }
    static int16_t plainCurveAnswer(F& f, const QString& a) { return takeCurve(f, a, QString()); }
    static int16_t takeCurve(F& f, const QString& answerX, const QString& answerY)
    {
        MeasCycleData& cycle = f.m_cycle;
        // Without a single announced point there is nothing to fill. Both counts are set to 0, so
        // that what an earlier cycle left in the arrays is not taken for this one, and the step
        // fails.
        if (cycle.intPointCount < 1) {
            cycle.intPointCount = 0;
            cycle.intReceivedCount = 0;
            return kLinkFailed;
        }
        // The number of decimals follows from the measuring function and not from the answer. The
        // comparison is exact: an empty text after a failed query gives the usual form.
        const bool fourDecimals = f.m_functionText == QLatin1String("Y=F(T)");
        if (!f.m_compressed) {
            if (!ParsePlainCurve(answerX, fourDecimals, cycle, f.m_counts))
                return curveNotConverted(f);
        } else {
            if (!ParseCompressedCurve(answerX, answerY, fourDecimals, cycle, f.m_counts))
                return curveNotConverted(f);
            // Unequal numbers of X and Y points are reported but do not fail the step. Whether the
            // curve is usable is decided by curveEnd() from m_counts.whole.
            if (f.m_counts.x != f.m_counts.y)
                f.m_messages.append({kMessageCurveCounts, 8430, 0});
            f.m_curveStep = -59;
        }
        // A new curve starts without its returning part. The count shown is raised again in
        // rewardY(), once that part has been read and joined.
        cycle.intRewardShown = 0;
        return kDone;
    }
    static int16_t curveNotConverted(F& f)
    {
        f.m_messages.append({kMessageCurveConversion, 8431, f.m_curveStep});
        return f.m_curveStep;
    }
    static bool rewardAsked(const F& f)
    {
        return on(f) && appSettings().bytReadRbdRewardCurveMeasure == 1 && f.firmwareAtLeast(200501);
    }
    // The announcement read by DERG? just before gives the number of points. With 2 or fewer the
    // returning part is not asked for, with 3 it is.
    static bool rewardCurveAsked(const F& f) { return rewardAsked(f) && f.m_cycle.intRewardCount > 2; }
    static int16_t rewardAnnouncement(F& f, const QString& a)
    {
        if (!ParseRewardAnnouncement(a, f.m_cycle))
            return curveNotConverted(f);
        return kDone;
    }
    static int16_t rewardX(F& f, const QString& a)
    {
        if (!ParseRewardCurve(a, f.m_cycle.intRewardCount, f.m_cycle.intRewardRawX))
            return curveNotConverted(f);
        return kDone;
    }
    static int16_t rewardY(F& f, const QString& a)
    {
        MeasCycleData& c = f.m_cycle;
        if (!ParseRewardCurve(a, c.intRewardCount, c.intRewardRawY))
            return curveNotConverted(f);
        // Joining needs the measured curve and both raw halves of the returning part, so this can
        // happen no earlier than after RUEY?. The raw values are scaled with the factors of the
        // same cycle.
        fkt_RbdJoinCurveParts(c.intRewardCount, c.intPointCount, c.sngXorg, c.sngKx, c.sngMy, c.sngKy, c.intRawX,
                              c.sngCurveY, c.intRewardRawX, c.intRewardRawY, c.sngRewardX, c.sngRewardY, c.sngJoinedX,
                              c.sngJoinedY);
        // Set after the join, so that a returning part that failed on the way stays hidden.
        c.intRewardShown = c.intRewardCount;
        return kDone;
    }
    static int16_t curveEnd(F& f, const QString&)
    {
        if (!f.m_blockOn)
            return kDone;
        // A curve with fewer points than the cycle announced was not read whole: its block failed.
        if (!f.m_counts.whole)
            return kLinkFailed;
        f.m_dataBits |= kDataCurve;
        return kDone;
    }
    static bool scaleAsked(const F& f) { return on(f) && appSettings().bytManualScale != 0; }
    static int16_t manualScale(F& f, const QString& a)
    {
        // start() has emptied the scale, so a failed query leaves it empty instead of keeping the
        // last cycle's. The step's cost passes over the failure.
        if (f.m_lastStatus == kDone)
            ParseManualScale(a, f.m_scale);
        return kDone;
    }

    // Envelope and trend results.
    static int16_t envelopeResultsBegin(F& f, const QString&)
    {
        f.m_blockOn = f.m_results;
        return kDone;
    }
    static bool resultsOn(const F& f) { return on(f) && f.m_program.HSTA == 1 && f.m_program.HKRV == 1; }
    // Looks at the word that HERG? has just delivered: any result other than "IO" has the not-good
    // point asked for. The statistic step in between does not change this order.
    static bool nioAsked(const F& f) { return resultsOn(f) && f.m_cycle.strEnvelopeResult != QLatin1String("IO"); }
    static bool trendOn(const F& f) { return resultsOn(f) && f.m_program.TREN != 0; }
    static bool trendLimitsOn(const F& f) { return trendOn(f) && windowOn(window(f, argument(f))); }
    static bool trendNioAsked(const F& f)
    {
        // bytTrendFlag1 comes from TGRZ?, so the trend point can be asked for only after the trend
        // flags have been read.
        return trendOn(f) && f.m_program.CLIN == 1 && f.m_cycle.bytTrendFlag1 == 1;
    }
    static int16_t envelopeResult(F& f, const QString& a)
    {
        f.m_cycle.strEnvelopeResult = a;
        return kDone;
    }
    static int16_t envelopeStatus(F& f, const QString& a) { return parsed(ParseEnvelopeStatus(a, f.m_cycle)); }
    static int16_t envelopeNio(F& f, const QString& a)
    {
        ParseEnvelopeNio(a, f.m_cycle);
        return kDone;
    }
    static int16_t trendFlags(F& f, const QString& a) { return parsed(ParseTrendFlags(a, f.m_cycle)); }
    static int16_t trendLimits(F& f, const QString& a)
    {
        // The same query as for the settings, but sent with every cycle while the trend is on. The
        // window settings are otherwise read once per program, and limits kept that long would not
        // follow the trend.
        ParseWindowLimits(a, window(f, argument(f)));
        return kDone;
    }
    static int16_t trendStatus(F& f, const QString& a) { return parsed(ParseTrendStatus(a, f.m_cycle)); }
    static int16_t trendNio(F& f, const QString& a)
    {
        ParseTrendNio(a, f.m_cycle);
        return kDone;
    }
    static int16_t envelopeResultsEnd(F& f, const QString&)
    {
        if (!resultsOn(f))
            return kDone;
        const MeasCycleData& c = f.m_cycle;
        // The trend of a whole curve is valid for this cycle (the evaluation computes it after the fetch).
        const bool complete = f.firmwareAtLeast(200401) && c.intPointCount > 3 && c.intReceivedCount == c.intPointCount;
        // A valid trend asks for a usable table and a whole curve. With 200 points announced and
        // 200 received the mark is set; with 199 received it is not, though the envelope results
        // just read still count.
        if (f.m_envelope.intHkPointCount > 2 && complete && f.m_program.TREN != 0)
            f.m_dataBits |= kDataTrendValid;
        f.m_dataBits |= kDataEnvelopeResults;
        return kDone;
    }
    /// Cycles went by unseen: the instrument tracked its trend on them; its curve and sums are read again.
    static bool resyncAsked(const F& f)
    {
        // The example shows the limit: after piece 41 the next piece 42 is in step, since 42 is
        // not greater than 41 + 1. Piece 43 means that 42 went by unseen, and the reference curve
        // and sums are read again.
        return blocks(f) && f.m_results && f.m_everything && f.pieceCounter() > f.m_lastTrendPiece + 1
               && f.m_program.TREN != 0;
    }
    // The sums are asked for only if the curve was replaced in this fetch. New sums beside an old
    // curve would not belong together.
    static bool resyncSumsAsked(const F& f) { return resyncAsked(f) && f.m_resyncCurve; }
    static int16_t resyncBegin(F& f, const QString&)
    {
        f.m_resyncCurve = false;
        // Without a gap this cycle becomes the last one in step. With a gap the old number stays
        // until resyncSums() has succeeded, so a re-read that fails is tried again with the next
        // cycle.
        if (blocks(f) && f.m_results && !resyncAsked(f))
            f.m_lastTrendPiece = f.pieceCounter();
        return kDone;
    }
    static QString trendCurveRequest(const F&) { return EnvelopeTableRequest(QStringLiteral("KYWE"), true); }
    static QString trendSumsRequest(const F&) { return QString::fromLatin1(kEnvelopeSumsRequest); }
    static int16_t resyncCurve(F& f, const QString& a)
    {
        PointArray<int16_t> curve;
        if (!ParseEnvelopeTable(a, false, f.m_envelope.intHkPointCount, curve))
            return kLinkFailed;
        // Replaces the reference curve after the parse has succeeded, then rebuilds its scaled
        // twin. The flag below lets the sums follow.
        f.m_envelope.intHkRefY = std::move(curve);
        fkt_DataConvIntArrayToSngArray(f.m_envelope.intHkRefY, f.m_envelope.sngHkRefY, f.m_cycle.sngKy, true);
        f.m_resyncCurve = true;
        return kDone;
    }
    static int16_t resyncSums(F& f, const QString& a)
    {
        if (sums(f, a) != kDone)
            return kLinkFailed;
        f.m_messages.append({kMessageTrendResync, 8416, 0});
        f.m_lastTrendPiece = f.pieceCounter();
        // Curve and sums now come from the instrument, so the trend may be evaluated again. This
        // is the one place where the piece number moves on after a gap.
        f.m_dataBits |= kDataTrendValid;
        return kDone;
    }
    static int16_t bands(F& f, const QString&)
    {
        // start() has switched both bands off. They come on only for choices that ask for
        // everything and for data marked as valid, so this step must follow all those that set
        // these marks.
        if (f.hasBits(kDataEnvelopeResults) && f.m_everything)
            f.m_cycle.intShowEnvelopeCurve = kTrue;
        if (f.hasBits(kDataTrendValid) && f.m_everything)
            f.m_cycle.intShowTrendCurve = kTrue;
        return kDone;
    }
    /// The instrument's trend curve and sums compared with the station's (firmware 200403 to 200404, or
    /// [MEASURE] ReadTrendCurves 1); a failed query passes the comparison over.
    static bool checkAsked(const F& f)
    {
        const bool window = f.firmwareAtLeast(200403) && !f.firmwareAtLeast(200405);
        return blocks(f) && f.hasBits(kDataTrendValid) && f.m_program.TREN != 0
               && (window || appSettings().bytReadTrendCurves == 1);
    }
    // checkCurve() leaves the array unallocated when its query failed. Asking for the sums would
    // then be of no use, as checkSums() compares both in one pass.
    static bool checkSumsAsked(const F& f) { return checkAsked(f) && f.m_checkCurve.isAllocated(); }
    static int16_t checkCurve(F& f, const QString& a)
    {
        // Emptied before the status is looked at, or a failed query would leave the curve of an
        // earlier cycle to be compared.
        f.m_checkCurve = PointArray<int16_t>();
        if (f.m_lastStatus == kDone)
            ParseEnvelopeTable(a, false, f.m_envelope.intHkPointCount, f.m_checkCurve);
        return kDone;
    }
    static int16_t checkSums(F& f, const QString& a)
    {
        PointArray<int32_t> sums;
        if (f.m_lastStatus != kDone || !ParseEnvelopeSums(a, f.m_envelope.intHkPointCount, sums))
            return kDone;
        EnvelopeEditState& e = f.m_envelope;
        const int16_t n = e.intHkPointCount;
        // The loop below runs from 1 to n on both stored arrays. A shorter one is lengthened
        // first, with its values preserved, so that indexing stays within bounds.
        if (e.intHkRefY.uboundOrZero() < n)
            e.intHkRefY.redimPreserve(n);
        if (e.lngHkYSum.uboundOrZero() < n)
            e.lngHkYSum.redimPreserve(n);
        bool curveDiffers = false;
        bool sumsDiffer = false;
        // Each point is compared before it is overwritten; the other way round no difference could
        // be found. After the loop the station holds the instrument's curve and sums, whether they
        // differed or not.
        for (int16_t i = 1; i <= n; ++i) {
            curveDiffers = curveDiffers || e.intHkRefY(i) != f.m_checkCurve(i);
            sumsDiffer = sumsDiffer || e.lngHkYSum(i) != sums(i);
            e.intHkRefY(i) = f.m_checkCurve(i);
            e.lngHkYSum(i) = sums(i);
        }
        const bool window = f.firmwareAtLeast(200403) && !f.firmwareAtLeast(200405);
        // Differences are reported when the setting asks for the comparison. For firmware 200403
        // and 200404 the values are read as a matter of course and taken over silently.
        if (appSettings().bytReadTrendCurves == 1 && !window) {
            if (curveDiffers)
                f.m_messages.append({kMessageTrendCurveDiffers, 8419, 0});
            if (sumsDiffer)
                f.m_messages.append({kMessageTrendSumsDiffer, 8420, 0});
        }
        return kDone;
    }

    // Clinch thickness.
    static int16_t clinchSettingsBegin(F& f, const QString&)
    {
        // CLIN is read among the envelope settings, so this block has to follow them. Once the
        // settings are marked as read, the block stays off until the program changes.
        f.m_blockOn =
            !f.hasBits(kDataClinchSettings) && f.m_settings && f.firmwareAtLeast(200502) && f.m_program.CLIN == 1;
        return kDone;
    }
    static bool clinchOn(const F& f) { return on(f) && f.m_program.FRBD == 1; }
    // The conditions narrow step by step: the function first, then the RBD or BPD switch, then
    // that group's four settings. Each is evaluated after the query before it has been parsed into
    // the program record.
    static bool rbdOn(const F& f) { return clinchOn(f) && f.m_program.RBFU == 1; }
    static bool bpdOn(const F& f) { return clinchOn(f) && f.m_program.BPFU == 1; }
    static int16_t clinchQuery(F& f, const QString& a, const ClinchQuery& q)
    {
        // A query brings its own parser, which may write to the program or to the cycle. The step
        // therefore needs to know nothing but the query's place in its list.
        return parsed(q.parse(a, f.m_program, f.m_cycle));
    }
    static QString clinchRequest(const ClinchQuery& q) { return QString::fromLatin1(q.request); }
    static int16_t clinchSettingsEnd(F& f, const QString&)
    {
        // With the clinch function off the settings stay unmarked, so a later cycle asks again
        // whether it has been switched on.
        if (clinchOn(f))
            f.m_dataBits |= kDataClinchSettings;
        return kDone;
    }
    static int16_t clinchResultsBegin(F& f, const QString&)
    {
        const ProgramModel& m = f.m_program;
        // The evaluation must be switched on as a whole and have at least one of its two parts
        // active; otherwise the seven result queries are skipped.
        f.m_blockOn = f.m_results && m.FRBD != 0 && m.CLIN != 0 && (m.RBFU != 0 || m.BPFU != 0);
        // The mark is this cycle's: results that fail leave it off.
        if (f.m_results)
            f.m_dataBits &= ~kDataClinchResults;
        return kDone;
    }
    static int16_t clinchResultsEnd(F& f, const QString&)
    {
        // A failed result query jumps past this step, so the mark taken away at the start of the
        // block comes back only for a block that went through. It is also set when the program has
        // no clinch evaluation and nothing was asked.
        if (f.m_results) {
            f.m_dataBits |= kDataClinchResults;
            f.m_clinchResultsRead = true;
        }
        return kDone;
    }
    /// The station takes the cycle: what its data-collection choices ask of it, by its result word.
    static int16_t cycleTaken(F& f, const QString&)
    {
        // The choices differ by the result word, which is known once the general data has been
        // parsed. This is why the step stands between the general data and the first data block.
        const MeasFetchChoices choices(deviceList().slot(f.m_slot), f.m_cycle.strResult);
        f.m_settings = choices.settings;
        f.m_tables = choices.tables;
        f.m_results = choices.results;
        f.m_curve = choices.curve;
        f.m_everything = choices.everything;
        // The limit is the one stepEnded() uses for a short cycle: with 3 points every data block
        // is skipped, with 4 the blocks begin.
        f.m_blocks = f.m_cycle.intPointCount >= 4;
        return kDone;
    }
    static int16_t blocksRead(F& f, const QString&)
    {
        // The code still equals the value set by start() if no block has added an error bit. It is
        // cleared then, unless a step marked the cycle as incomplete. Cycles with fewer than four
        // points and those that jumped to "restart check" do not come by here and keep it.
        if (f.m_cycle.lngErrorCode == kCycleNotComplete && !f.m_incomplete)
            f.m_cycle.lngErrorCode = 0;
        return kDone;
    }

    // ---- The end ---------------------------------------------------------------------------------------

    /// Whether the station restarted during the fetch: its switch-on counter asked once more.
    static bool restartAsked(const F& f) { return f.firmwareAtLeast(201001) && f.m_station >= 0; }
    static int16_t restartCheck(F& f, const QString& a)
    {
        int32_t counter = 0;
        // A query that failed proves no restart, so the fetch ends as if the counter had not been
        // asked.
        if (f.m_lastStatus != kDone || !ParseSwitchOnCounter(a, counter))
            return kDone;
        // Copied first, because noteSwitchOnCounter() overwrites the member with the new value. If
        // 7 was remembered and 8 comes back, the station has restarted; with nothing remembered
        // there is nothing to compare.
        const int32_t remembered = f.m_switchOnCounter;
        noteSwitchOnCounter(f, counter);
        f.m_restarted = remembered >= 0 && counter != remembered;
        return kDone;
    }

    // ---- Helpers of the table -----------------------------------------------------------------------

    struct Table {
        // The instrument's name for the table, put into the request by tableRequest().
        const char* name;
        // Member pointers let the one parser table() fill five different pairs of arrays, the raw
        // values through this one and the scaled ones through the next.
        PointArray<int16_t> EnvelopeEditState::* raw;
        PointArray<float> EnvelopeEditState::* scaled;
        // True for the table along X, which is scaled with sngKx; the others take sngKy.
        bool x;
    };
    // The steps refer to these rows by number, from 0 for KXWE to 4 for KYMA. Changing the order
    // here means changing the arguments in kSteps as well.
    static constexpr Table kTables[] = {
        {"KXWE", &EnvelopeEditState::intHkRefX, &EnvelopeEditState::sngHkRefX, true},
        {"KYWE", &EnvelopeEditState::intHkRefY, &EnvelopeEditState::sngHkRefY, false},
        {"KYTR", &EnvelopeEditState::intHkTrendY, &EnvelopeEditState::sngHkTrendY, false},
        {"KYMI", &EnvelopeEditState::intHkTolLow, &EnvelopeEditState::sngHkTolLow, false},
        {"KYMA", &EnvelopeEditState::intHkTolHigh, &EnvelopeEditState::sngHkTolHigh, false},
    };
};

namespace {

using R = StationFetchRows;
using F = StationFetch;
using C = StationFetchCost;

// Turns a constant command into a function with the signature of the request column. A string
// literal cannot be a template argument, so each command needs a named array with static storage.
template <const char* Text>
QString fixed(const F&)
{
    return QString::fromLatin1(Text);
}

constexpr char kPrnr[] = "PRNR?";
constexpr char kPnam[] = "PNAM?";
constexpr char kMfkt[] = "MFKT?";
constexpr char kMall[] = "MALL?";
constexpr char kEiza[] = "EIZA?";
constexpr char kKrva[] = "KRVA?";
constexpr char kMerg[] = "MERG?";
constexpr char kAkrv[] = "AKRV?";
constexpr char kOver[] = "OVER?";
constexpr char kFall[] = "FALL?";
constexpr char kFstx[] = "FSTX?";
constexpr char kFerg[] = "FERG?";
constexpr char kKurv[] = "KURV?";
constexpr char kDerg[] = "DERG?";
constexpr char kRuex[] = "RUEX?";
constexpr char kRuey[] = "RUEY?";
constexpr char kScal[] = "SCAL?";

// Builds a query for the window whose number the running step carries, so one function per command
// serves all three windows.
QString windowRequest(const char* query, const F& f) { return WindowSettingRequest(query, R::argument(f)); }
QString ftyp(const F& f) { return windowRequest("FTYP?", f); }
QString fgrz(const F& f) { return windowRequest("FGRZ?", f); }
QString ftre(const F& f) { return windowRequest("FTRE?", f); }
QString fein(const F& f) { return windowRequest("FEIN?", f); }
QString faus(const F& f) { return windowRequest("FAUS?", f); }
QString feau(const F& f) { return WindowCrossingRequest(R::argument(f)); }
QString kurx(const F& f) { return CompressedCurveXRequest(R::curveArgument(f)); }
QString kury(const F& f) { return CompressedCurveYRequest(R::curveArgument(f)); }

// The clinch queries by their place in the lists of modCycleAnswers.
const ClinchQuery& rbdSetting(const F& f) { return RbdSettingsQueries()[static_cast<size_t>(R::argument(f))]; }
const ClinchQuery& bpdSetting(const F& f) { return BpdSettingsQueries()[static_cast<size_t>(R::argument(f))]; }
const ClinchQuery& clinchResult(const F& f) { return ClinchResultQueries()[static_cast<size_t>(R::argument(f))]; }

bool always(const F&) { return true; }

// The five steps of one window, in the order their conditions need: the type decides about the
// rest, and the limits must be parsed before the trend limits can replace the values derived from
// them. The argument n is the window number, counted from 1.
#define WINDOW_SETTINGS(n)                                                                                         \
    {"window type " #n, R::on, ftyp, R::windowType, C::BlockBit, kErrorWindowSettings, kMessageWindowSettings,    \
     8407, n},                                                                                                     \
        {"window limits " #n, R::typeOn, fgrz, R::windowLimits, C::BlockBit, kErrorWindowSettings,                  \
         kMessageWindowSettings, 8407, n},                                                                          \
        {"window trend limits " #n, R::trendLimitsAsked, ftre, R::windowTrendLimits, C::BlockBit,                  \
         kErrorWindowSettings, kMessageWindowSettings, 8407, n},                                                    \
        {"window entry " #n, R::entryAsked, fein, R::windowEntry, C::BlockBit, kErrorWindowSettings,               \
         kMessageWindowSettings, 8407, n},                                                                          \
        {"window exit " #n, R::exitAsked, faus, R::windowExit, C::BlockBit, kErrorWindowSettings,                  \
         kMessageWindowSettings, 8407, n}

// The request given here is the name of a constant command, which the macro wraps into fixed<>.
// Every setting shares the error bit, and stepEnded() exchanges that bit for the one of the tables
// once the plain settings are marked as read.
#define ENVELOPE_SETTING(name, asked, request, parse, n)                                                          \
    {name, asked, fixed<request>, parse, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, n}

constexpr char kHkrv[] = "HKRV?";
constexpr char kClinS[] = "CLIN?";
constexpr char kHsta[] = "HSTA?";
constexpr char kTren[] = "TREN?";
constexpr char kRanz[] = "RANZ?";
constexpr char kHdey[] = "HDEY?";
constexpr char kHxgr[] = "HXGR?";
constexpr char kTdey[] = "TDEY?";
constexpr char kTgew[] = "TGEW?";
constexpr char kHerg[] = "HERG?";
constexpr char kHstx[] = "HSTX?";
constexpr char kHnio[] = "HNIO?";
constexpr char kTgrz[] = "TGRZ?";
constexpr char kTstx[] = "TSTX?";
constexpr char kTnio[] = "TNIO?";

// Takes a request function and not a command name, because the trend limits need the window number
// in their query.
#define ENVELOPE_RESULT(name, asked, request, parse, n)                                                           \
    {name, asked, request, parse, C::BlockBit, kErrorEnvelopeResults, kMessageEnvelopeResults, 8413, n}

// Here n counts from 0, as it is a place in the list of queries and not a window number. The
// lambdas capture nothing and find their query through the running step. The message is shared
// with the envelope settings, while the error bit is the clinch settings' own.
#define RBD_SETTING(n)                                                                                              \
    {"clinch setting RBD " #n, R::rbdOn, [](const F& f) { return R::clinchRequest(rbdSetting(f)); },             \
     [](F& f, const QString& a) { return R::clinchQuery(f, a, rbdSetting(f)); }, C::BlockBit, kErrorClinchSettings, \
     kMessageEnvelopeSettings, 8409, n}
#define BPD_SETTING(n)                                                                                              \
    {"clinch setting BPD " #n, R::bpdOn, [](const F& f) { return R::clinchRequest(bpdSetting(f)); },             \
     [](F& f, const QString& a) { return R::clinchQuery(f, a, bpdSetting(f)); }, C::BlockBit, kErrorClinchSettings, \
     kMessageEnvelopeSettings, 8409, n}
// Shares its message with the window results but has its own error bit, so the cycle's error code
// still tells the two apart.
#define CLINCH_RESULT(n)                                                                                            \
    {"clinch result " #n, R::on, [](const F& f) { return R::clinchRequest(clinchResult(f)); },                   \
     [](F& f, const QString& a) { return R::clinchQuery(f, a, clinchResult(f)); }, C::BlockBit, kErrorClinchResults, \
     kMessageWindowResults, 8408, n}

// clang-format off
/// The steps of a fetch, in order. A step that fails with cost BlockBit (or SkipBlocks) goes on at
/// "restart check"; the block-end steps (without a request) fail their block as a request would.
const StationFetchStep kSteps[] = {
    // The program; a changed one starts the station's evaluation anew and reads its function again.
    {"program number", always, fixed<kPrnr>, R::programNumber, C::GiveUp, 0, kMessageProgramNo, 8403, 0},
    {"program name", always, fixed<kPnam>, R::programName, C::GiveUp, 0, kMessageProgramName, 8404, 0},
    {"measuring function", R::functionAsked, fixed<kMfkt>, R::function, C::GiveUp, 0, 0, 0, 0},
    // The general data: "MALL?" and the switch-on counter, or the older firmware's four queries.
    {"general data", R::generalBlock, fixed<kMall>, R::generalData, C::GeneralData, 0, 0, 0, 0},
    {"switch-on counter", R::generalBlock, fixed<kEiza>, R::switchOnCounter, C::GeneralData, 0, 0, 0, 0},
    {"older attributes", R::olderGeneral, fixed<kKrva>, R::attributes, C::GeneralData, 0, 0, 0, 0},
    {"older counters", R::olderGeneral, fixed<kMerg>, R::counters, C::GeneralData, 0, 0, 0, 0},
    {"older points", R::olderGeneral, fixed<kAkrv>, R::points, C::GeneralData, 0, 0, 0, 0},
    {"older overloads", R::olderGeneral, fixed<kOver>, R::overloads, C::GeneralData, 0, 0, 0, 0},
    {"general data read", always, nullptr, nullptr, C::GeneralData, 0, kMessageGeneralData, 8405, 0},
    // A cycle short of points or not read whole: its counters and attributes in its place.
    {"short counters", R::shortAsked, fixed<kMerg>, R::shortCounters, C::PassOver, 0, 0, 0, 0},
    {"short attributes", R::shortAsked, fixed<kKrva>, R::shortAttributes, C::PassOver, 0, 0, 0, 0},
    {"short data read", R::shortAsked, nullptr, nullptr, C::GeneralData, 0, kMessageGeneralData, 8405, 0},
    {"cycle taken", always, nullptr, R::cycleTaken, C::PassOver, 0, 0, 0, 0},
    // The data blocks of a cycle with a curve (four points or more).
    {"curve attributes", R::blocks, fixed<kKrva>, R::curveAttributes, C::SkipBlocks, 0, kMessageCurveData, 8406, 0},
    {"envelope settings", R::blocks, nullptr, R::envelopeBegin, C::PassOver, 0, 0, 0, 0},
    ENVELOPE_SETTING("envelope switch", R::on, kHkrv, R::envelopeSwitch, 0),
    ENVELOPE_SETTING("clinch switch", R::on, kClinS, R::clinchSwitch, 0),
    ENVELOPE_SETTING("envelope state", R::envelopeOn, kHsta, R::envelopeState, 0),
    ENVELOPE_SETTING("trend switch", R::envelopeValid, kTren, R::trendSwitch, 0),
    ENVELOPE_SETTING("envelope points", R::tablesOn, kRanz, R::envelopePoints, 0),
    ENVELOPE_SETTING("envelope delta", R::tablesAfterCount, kHdey, R::envelopeDelta, 0),
    ENVELOPE_SETTING("envelope range", R::tablesAfterCount, kHxgr, R::envelopeRange, 0),
    ENVELOPE_SETTING("trend delta", R::tablesAfterCount, kTdey, R::trendDelta, 0),
    ENVELOPE_SETTING("trend weight", R::tablesAfterCount, kTgew, R::trendWeight, 0),
    {"table KXWE", R::tablesAfterCount, R::tableRequest, R::table, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 0},
    {"table KYWE", R::tablesAfterCount, R::tableRequest, R::table, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 1},
    {"table KYSU", R::sumsAsked, R::trendSumsRequest, R::sums, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 0},
    {"table KYTR", R::tablesAfterCount, R::tableRequest, R::table, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 2},
    {"table KYMI", R::tablesAfterCount, R::tableRequest, R::table, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 3},
    {"table KYMA", R::tablesAfterCount, R::tableRequest, R::table, C::BlockBit, kErrorEnvelopeSettings, kMessageEnvelopeSettings, 8409, 4},
    {"envelope settings read", R::blocks, nullptr, R::envelopeEnd, C::PassOver, 0, 0, 0, 0},
    {"window settings", R::blocks, nullptr, R::windowSettingsBegin, C::PassOver, 0, 0, 0, 0},
    WINDOW_SETTINGS(1),
    WINDOW_SETTINGS(2),
    WINDOW_SETTINGS(3),
    {"window settings read", R::on, nullptr, R::windowSettingsEnd, C::BlockBit, kErrorWindowSettings, kMessageWindowSettings, 8407, 0},
    {"window results", R::blocks, nullptr, R::windowResultsBegin, C::PassOver, 0, 0, 0, 0},
    {"window results all", R::resultsBlock, fixed<kFall>, R::windowResults, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 0},
    {"window status", R::olderResults, fixed<kFstx>, R::windowStatus, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 0},
    {"window words", R::olderResultsAll, fixed<kFerg>, R::windowWords, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 0},
    {"window crossing 1", R::olderResultsAll, feau, R::windowCrossing, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 1},
    {"window crossing 2", R::olderResultsAll, feau, R::windowCrossing, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 2},
    {"window crossing 3", R::olderResultsAll, feau, R::windowCrossing, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 3},
    {"window results read", R::on, nullptr, R::windowResultsEnd, C::BlockBit, kErrorWindowResults, kMessageWindowResults, 8408, 0},
    {"curve", R::blocks, nullptr, R::curveBegin, C::PassOver, 0, 0, 0, 0},
    {"curve X", R::compressedCurve, kurx, R::curveX, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"curve Y", R::compressedCurve, kury, R::curveY, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"plain curve", R::plainCurve, fixed<kKurv>, R::plainCurveAnswer, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"returning part", R::rewardAsked, fixed<kDerg>, R::rewardAnnouncement, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"returning X", R::rewardCurveAsked, fixed<kRuex>, R::rewardX, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"returning Y", R::rewardCurveAsked, fixed<kRuey>, R::rewardY, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"curve read", R::on, nullptr, R::curveEnd, C::BlockBit, kErrorCurve, kMessageCurve, 8412, 0},
    {"manual scaling", R::scaleAsked, fixed<kScal>, R::manualScale, C::PassOver, 0, 0, 0, 0},
    {"envelope results", R::blocks, nullptr, R::envelopeResultsBegin, C::PassOver, 0, 0, 0, 0},
    ENVELOPE_RESULT("envelope result", R::resultsOn, fixed<kHerg>, R::envelopeResult, 0),
    ENVELOPE_RESULT("envelope statistic", R::resultsOn, fixed<kHstx>, R::envelopeStatus, 0),
    ENVELOPE_RESULT("envelope not-good point", R::nioAsked, fixed<kHnio>, R::envelopeNio, 0),
    ENVELOPE_RESULT("trend flags", R::trendOn, fixed<kTgrz>, R::trendFlags, 0),
    ENVELOPE_RESULT("trend limits 1", R::trendLimitsOn, fgrz, R::trendLimits, 1),
    ENVELOPE_RESULT("trend limits 2", R::trendLimitsOn, fgrz, R::trendLimits, 2),
    ENVELOPE_RESULT("trend limits 3", R::trendLimitsOn, fgrz, R::trendLimits, 3),
    ENVELOPE_RESULT("trend statistic", R::trendOn, fixed<kTstx>, R::trendStatus, 0),
    ENVELOPE_RESULT("trend point", R::trendNioAsked, fixed<kTnio>, R::trendNio, 0),
    {"envelope results read", R::on, nullptr, R::envelopeResultsEnd, C::PassOver, 0, 0, 0, 0},
    {"trend in step", R::blocks, nullptr, R::resyncBegin, C::PassOver, 0, 0, 0, 0},
    {"trend curve again", R::resyncAsked, R::trendCurveRequest, R::resyncCurve, C::BitAndGoOn, kErrorTrendCurve, kMessageTrendCurve, 8414, 0},
    {"trend sums again", R::resyncSumsAsked, R::trendSumsRequest, R::resyncSums, C::BitAndGoOn, kErrorTrendSums, kMessageTrendSums, 8415, 0},
    {"bands shown", R::blocks, nullptr, R::bands, C::PassOver, 0, 0, 0, 0},
    {"trend curve compared", R::checkAsked, R::trendCurveRequest, R::checkCurve, C::PassOver, 0, 0, 0, 0},
    {"trend sums compared", R::checkSumsAsked, R::trendSumsRequest, R::checkSums, C::PassOver, 0, 0, 0, 0},
    {"clinch settings", R::blocks, nullptr, R::clinchSettingsBegin, C::PassOver, 0, 0, 0, 0},
    {"clinch function", R::on, [](const F&) { return R::clinchRequest(ClinchFunctionQuery()); },
     [](F& f, const QString& a) { return R::clinchQuery(f, a, ClinchFunctionQuery()); }, C::BlockBit, kErrorClinchSettings, kMessageEnvelopeSettings, 8409, 0},
    {"clinch RBD switch", R::clinchOn, [](const F&) { return R::clinchRequest(RbdSwitchQuery()); },
     [](F& f, const QString& a) { return R::clinchQuery(f, a, RbdSwitchQuery()); }, C::BlockBit, kErrorClinchSettings, kMessageEnvelopeSettings, 8409, 0},
    RBD_SETTING(0), RBD_SETTING(1), RBD_SETTING(2), RBD_SETTING(3),
    {"clinch BPD switch", R::clinchOn, [](const F&) { return R::clinchRequest(BpdSwitchQuery()); },
     [](F& f, const QString& a) { return R::clinchQuery(f, a, BpdSwitchQuery()); }, C::BlockBit, kErrorClinchSettings, kMessageEnvelopeSettings, 8409, 0},
    BPD_SETTING(0), BPD_SETTING(1), BPD_SETTING(2), BPD_SETTING(3),
    {"clinch settings read", R::on, nullptr, R::clinchSettingsEnd, C::PassOver, 0, 0, 0, 0},
    {"clinch results", R::blocks, nullptr, R::clinchResultsBegin, C::PassOver, 0, 0, 0, 0},
    CLINCH_RESULT(0), CLINCH_RESULT(1), CLINCH_RESULT(2), CLINCH_RESULT(3), CLINCH_RESULT(4), CLINCH_RESULT(5),
    CLINCH_RESULT(6),
    {"clinch results read", R::blocks, nullptr, R::clinchResultsEnd, C::PassOver, 0, 0, 0, 0},
    {"blocks read", R::blocks, nullptr, R::blocksRead, C::PassOver, 0, 0, 0, 0},
    // Has the station restarted during the fetch? Asked once, never again on its failure.
    {"restart check", R::restartAsked, fixed<kEiza>, R::restartCheck, C::PassOver, 0, 0, 0, 0},
};
// clang-format on

#undef WINDOW_SETTINGS
#undef ENVELOPE_SETTING
#undef ENVELOPE_RESULT
#undef RBD_SETTING
#undef BPD_SETTING
#undef CLINCH_RESULT

}  // namespace

// Valid while m_step lies within the table, which holds for the conditions, requests and parsers
// of the running step. advance() tests the end of the table before it calls any of them.
int StationFetchRows::argument(const F& f) { return kSteps[f.m_step].argument; }

std::span<const StationFetchStep> StationFetchSteps() { return kSteps; }

LinkRequest StationFetchRequest(const LinkTransport& line, int16_t slot, const QString& command, bool brief)
{
    LinkRequest r = MakeLinkRequest(slot, command, kTimingMeasData);
    if (brief && line.addressing() == StationAddressing::Ip) {
        // The brief wait grows with the configured time-out factor: at a factor of 2 it is twice
        // the poll wait. Taking the smaller value means that it can shorten the normal time-out
        // but not lengthen it.
        const auto poll = static_cast<int32_t>(RoundHalfEven(appSettings().sngTimeoutFactor * kEthernetPollWaitMs));
        r.timeoutMs = std::min(r.timeoutMs, poll);
    }
    return r;
}

// ---- The fetch -----------------------------------------------------------------------------------------

StationFetch::StationFetch(LinkTransport& line, int16_t slot, int16_t station, QObject* parent)
    : QObject(parent), m_line(line), m_slot(slot), m_station(station)
{
    // The connection is kept so that the destructor can cut it before it cancels the request.
    m_watch = connect(&m_line, &LinkTransport::finished, this, &StationFetch::answered);
    // A line that goes away takes its requests with it: nothing more is sent or cancelled on it.
    connect(&m_line, &QObject::destroyed, this, [this] {
        m_lineGone = true;
        m_inFlight = 0;
        // The fetch ends here without an ended() signal. With these members cleared, stop() and
        // the destructor leave the vanished line alone, and start() refuses from now on.
        m_running = false;
        m_ending = false;
    });
}

StationFetch::~StationFetch()
{
    // Cut first, so that nothing reported during the cancelling reaches an object that is being
    // destroyed.
    disconnect(m_watch);
    if (m_inFlight != 0 && !m_lineGone)
        m_line.cancel(m_inFlight);
}

bool StationFetch::resting() const { return LinkStationResting(m_slot); }

QString StationFetch::stepName() const
{
    return m_running ? QString::fromLatin1(kSteps[m_step].name) : QString();
}

int32_t StationFetch::pieceCounter() const { return MeasPieceCounterValue(m_cycle.strPieceCounter); }

int StationFetch::indexOf(const char* name) const
{
    // The step names are part of the control flow: stepEnded() jumps to "general data read" and
    // "restart check" by name, so renaming one in the table means changing it here and there. An
    // unknown name gives the size of the table, which advance() takes as the end.
    for (size_t i = 0; i < std::size(kSteps); ++i)
        if (qstrcmp(kSteps[i].name, name) == 0)
            return static_cast<int>(i);
    return static_cast<int>(std::size(kSteps));
}

void StationFetch::prepareDataBits()
{
    const DeviceSlot& device = deviceList().slot(m_slot);
    // Marks that hold for one cycle are dropped first, while those for settings survive from cycle
    // to cycle. Then each choice from 0 to 3 sets one bit: a choice of 2 for IO gives 0x4, a
    // choice of 3 for NIO gives 0x800. Higher choices set none.
    m_dataBits &= ~kDataPerCycleMarks;
    if (device.bytDataCollectIO <= 3)
        m_dataBits |= 0x1 << device.bytDataCollectIO;
    if (device.bytDataCollectNIO <= 3)
        m_dataBits |= 0x100 << device.bytDataCollectNIO;
}

bool StationFetch::start()
{
    // False means that nothing was begun and no signal will follow. That is the case without a
    // line, during a running fetch and while the slot rests after one that was given up.
    if (m_lineGone || m_running || resting())
        return false;
    m_running = true;
    m_ending = false;
    m_step = 0;
    m_sent = 0;
    // A version that is no number counts as the newest, as the firmware gate counts it.
    m_firmware = TrapErrorsHandled([&] { return FirmwareNumberOf(deviceList().slot(m_slot).strVersion); },
                                   [](const RuntimeError&) { return std::numeric_limits<int32_t>::max(); });
    // The first fetch of a cycle has said nothing of it yet; the last one it gets gives up no more.
    if (m_giveUps == 0)
        m_said = 0;
    m_last = m_giveUps >= kFetchGiveUpsInARow;
    m_failedOnWire = false;
    m_incomplete = false;
    m_programChanged = false;
    // The three statuses begin as done, because steps that are not asked leave them alone. "short
    // data read" would otherwise take a query that was never sent for a failed one.
    m_generalStatus = kDone;
    m_countersStatus = kDone;
    m_attributesStatus = kDone;
    m_restarted = false;
    m_short = false;
    m_blocks = false;
    m_blockOn = false;
    m_readTables = false;
    m_resyncCurve = false;
    m_clinchResultsRead = false;
    m_messages.clear();
    m_scale = {};

    // The record made ready as the blocking fetch makes the shared one ready.
    MeasCycleData& c = m_cycle;
    // Minima take the unset mark and maxima its negative, so extremes of the last cycle cannot
    // remain where no answer replaces them.
    for (size_t w = 0; w < kMeasWindowCount; ++w) {
        c.sngWindowMinX[w] = kWindowExtremeUnset;
        c.sngWindowMinY[w] = kWindowExtremeUnset;
        c.sngWindowMaxX[w] = -kWindowExtremeUnset;
        c.sngWindowMaxY[w] = -kWindowExtremeUnset;
    }
    c.intShowTrendCurve = 0;
    c.intShowEnvelopeCurve = 0;
    c.intReceivedCount = 0;
    c.intPointCount = 0;
    // cycleTaken() chooses by this word. Unless the general data replaces it, the choices are made
    // for "NV".
    c.strResult = QStringLiteral("NV");
    c.strEnvelopeResult = QStringLiteral("NV");
    // The cycle counts as incomplete from the start, and blocksRead() takes that back at the very
    // end. Whatever way a fetch breaks off, the record cannot pass for a whole one.
    c.lngErrorCode = kCycleNotComplete;
    // What the general data sets only when the instrument says so.
    c.strOverX.clear();
    c.strOverY.clear();
    c.bytMeasOver = 0;
    prepareDataBits();
    // The first request leaves from the event loop, so that the end never comes from within start().
    QTimer::singleShot(0, this, [this] {
        // Between start() and this call the fetch may have been stopped or the line may have gone,
        // so both flags are tested again.
        if (m_running && !m_ending)
            advance();
    });
    return true;
}

void StationFetch::takeStationState()
{
    // A running fetch writes to the same members, so the kept state is not allowed to overwrite
    // them halfway.
    if (m_running)
        return;
    const MeasStationState& st = measStationState();
    if (!st.arrProgramNo.isAllocated() || m_station > st.arrProgramNo.ubound())
        return;
    // Takes over what is known of the station, so that the first fetch can recognise the program
    // and need not read its settings again if it is unchanged.
    m_programNo = st.arrProgramNo(m_station);
    m_programName = st.arrProgramName(m_station);
    m_functionText = st.arrFunctionText(m_station);
    m_dataBits = st.arrDataBits(m_station);
    const MeasStationSettings& kept = measStationSettings();
    // Stations beyond the end of this list have no piece number kept; the member then stays as it
    // is.
    if (kept.lngLastTrendPiece.isAllocated() && m_station <= kept.lngLastTrendPiece.ubound())
        m_lastTrendPiece = kept.lngLastTrendPiece(m_station);
    // The station's cache restores into the shared records: they are put back as they were.
    const ProgramModel program = programModel();
    const EnvelopeEditState envelope = envelopeEditState();
    const MeasCycleData cycle = measCycleData();
    TrapErrorsHandled(
        [&] {
            // Only blocks whose mark is set are restored. The marks and the restored values must
            // stay together, because a set mark keeps the block from being read.
            if ((m_dataBits & kDataWindowSettings) != 0)
                subMeasRestoreWindowSettings(m_station);
            if ((m_dataBits & kDataEnvelopeSettings) != 0)
                fkt_MeasRestoreEnvelopeSettings(m_station);
            if ((m_dataBits & kDataClinchSettings) != 0)
                fkt_MeasRestoreRbdSettings(m_station);
            m_program = programModel();
            m_envelope = envelopeEditState();
            return 0;
        },
        [&](const RuntimeError&) {
            // Nothing kept that can be taken: the first cycle reads the settings.
            m_dataBits = 0;
            // No program matches -1, so programNumber() finds a change and every settings block is
            // read.
            m_programNo = -1;
            return 0;
        });
    // Reached after a restore that failed as well, since the error has been trapped above. The
    // shared records thus get their former contents back either way.
    programModel() = program;
    envelopeEditState() = envelope;
    measCycleData() = cycle;
}

void StationFetch::stop()
{
    if (!m_running || m_ending)
        return;
    // The number of the request is cleared along with it, so a late answer no longer matches in
    // answered(). The end itself is signalled from the event loop, not from within this call.
    if (m_inFlight != 0) {
        m_line.cancel(m_inFlight);
        m_inFlight = 0;
    }
    finishLater(StationFetchEnd::Stopped);
}

void StationFetch::advance()
{
    // Steps without a request are worked off in this loop. A step that sends one leaves the
    // function, and answered() comes back here once it has ended. When stepEnded() returns false
    // the fetch is already over and its members must not be used further.
    while (m_running && !m_ending) {
        if (m_step >= static_cast<int>(std::size(kSteps))) {
            // Every step done. A station that restarted lost its cycle: what was read is all there is.
            if (m_restarted) {
                m_cycle.lngErrorCode |= kCycleNotComplete;
                m_messages.append({kMessageFetchRestarted, 8441, 0});
            } else if (m_failedOnWire && !m_last) {
                giveUp();
                return;
            }
            m_giveUps = 0;
            // Sent while m_running is still set, so a receiver cannot begin the next fetch and
            // overwrite m_cycle while others are still reading it. From ended() on, start() is
            // accepted again.
            emit cycleRead(m_station, m_cycle);
            finish(StationFetchEnd::Read);
            return;
        }
        const StationFetchStep& step = kSteps[m_step];
        // Evaluated immediately before the step, so a condition sees what the step just before has
        // parsed.
        if (!step.asked(*this)) {
            ++m_step;
            continue;
        }
        if (!step.request) {
            // Without an exchange there is no status, yet some parsers look at m_lastStatus. It is
            // set to done, or they would see the failure of an earlier query.
            m_lastStatus = kDone;
            if (!stepEnded(kDone, QString()))
                return;
            continue;
        }
        const QString command = step.request(*this);
        // A command the station's firmware lacks is not sent and counts as answered empty.
        if (!LinkCommandForFirmware(m_firmware, command)) {
            m_lastStatus = kDone;
            if (!stepEnded(kDone, QString()))
                return;
            continue;
        }
        // The attempts count per step: a repeat goes through submit() directly and does not come
        // by here.
        m_attempts = 0;
        submit(command);
        return;
    }
}

void StationFetch::submit(const QString& command)
{
    if (m_lineGone)
        return;
    if (LinkExchangeWaiting()) {
        // One exchange at a time with those that wait for their answers (a dialog's, the main
        // window's renewal): the request leaves once they have ended.
        m_command = command;
        QTimer::singleShot(kHoldMs, this, [this, command] {
            // The fetch may have been stopped during the wait, or another request may have left;
            // the held one is dropped then.
            if (m_running && !m_ending && m_inFlight == 0)
                submit(command);
        });
        return;
    }
    m_command = command;
    // Counted when the request really leaves, so waiting for another exchange uses up no attempt.
    ++m_attempts;
    ++m_sent;
    // With the waits of the cycle data, whatever the link's other exchanges are set to; whether the
    // station restarted is asked briefly where the fetch gives up.
    const bool brief = qstrcmp(kSteps[m_step].name, "restart check") == 0 && m_failedOnWire && !m_last;
    // The number returned is how answered() recognises the end of this request among others on the
    // same line.
    m_inFlight = m_line.submit(StationFetchRequest(m_line, m_slot, command, brief));
}

void MeasMessagesMayRepeat(int16_t slot, const LinkOutcome& outcome)
{
    // The slot's last message is cleared by a successful exchange and by no other outcome. The
    // range test is needed because the slot goes straight into the device list.
    if (outcome.status == kLinkDone && slot >= 0 && slot < deviceList().capacity())
        deviceList().slot(slot).lngLastMessage = 0;
}

void StationFetch::answered(LinkRequestId id, int16_t status, const QString& answer)
{
    // The line reports the end of other requests as well. Zero means that nothing is in flight and
    // must not match.
    if (id == 0 || id != m_inFlight)
        return;
    m_inFlight = 0;
    const LinkOutcome& outcome = m_line.finishingOutcome();
    LinkStationOutcome(m_slot, outcome);
    MeasMessagesMayRepeat(m_slot, outcome);
    if (!m_running || m_ending)
        return;
    const StationFetchStep& step = kSteps[m_step];
    const bool restartCheck = qstrcmp(step.name, "restart check") == 0;
    // Only failures of the transfer are repeated. A refusal by the instrument is an answer and
    // goes on to stepEnded() at once, as does the restart check, which is asked a single time.
    if (status != kDone && LinkFailedOnTheWire(outcome) && !restartCheck) {
        // Asked again, unless the line has asked an answer time-out again already.
        const bool lineRepeated = status == kLinkTimeout && m_line.repeatsAnswerTimeouts();
        // m_attempts is already 1 when the first answer arrives. With an allowance of 3, the first
        // and the second failure send the command again and the third goes on as failed.
        if (m_attempts < kTransferAttempts && !lineRepeated) {
            submit(m_command);
            return;
        }
        // Stays set for the rest of the fetch. Later steps may succeed, but the cycle is then
        // given up at the end and fetched anew, unless this is the last try.
        m_failedOnWire = true;
    }
    m_lastStatus = status;
    if (stepEnded(status, answer))
        advance();
}

bool StationFetch::stepEnded(int16_t status, const QString& answer)
{
    // The result tells advance() whether to go on: false means that the fetch has been finished in
    // here and its signal sent. A true result has always moved m_step, or the same step would run
    // again.
    const StationFetchStep& step = kSteps[m_step];
    // The step's own status: the query's, else its parser's.
    int16_t outcome = status;
    // Parsers of these two costs also run after a failed query, with an empty answer. They look at
    // m_lastStatus and record the failure: programNumber() turns it into -1, checkCurve() into an
    // empty array. Parsers of the other costs see answers that arrived and nothing else.
    const bool parseAlways = step.cost == StationFetchCost::GiveUp || step.cost == StationFetchCost::PassOver;
    if (step.parse && status == kDone)
        outcome = step.parse(*this, answer);
    else if (step.parse && parseAlways)
        step.parse(*this, QString());
    // True when a transfer has failed and another fetch of the same cycle may still follow. On the
    // last try it is false, so the fetch delivers what it could read.
    const bool gaveUp = m_failedOnWire && !m_last;

    switch (step.cost) {
    case StationFetchCost::GiveUp:
        if (status != kDone) {
            if (step.message != 0)
                say(step.message, step.text, status);
            if (gaveUp) {
                giveUp();
                return false;
            }
            // Reached by a refused query and by the last try: the fetch goes on, but the cycle
            // will keep its mark as not complete.
            m_incomplete = true;
        }
        // The program read: a query of it that failed on the wire gives the fetch up.
        if (step.request && gaveUp) {
            giveUp();
            return false;
        }
        ++m_step;
        return true;

    case StationFetchCost::GeneralData:
        if (step.request) {
            if (outcome != kDone) {
                // The rest of the general data is passed over.
                m_generalStatus = outcome;
                // The jump leads to the step that judges the general data, so the failure is
                // reported once and not for each query that did not follow.
                m_step = indexOf("general data read");
                return true;
            }
            ++m_step;
            return true;
        }
        // Two steps without a request share this cost, and the name tells them apart.
        if (qstrcmp(step.name, "general data read") == 0) {
            if (gaveUp) {
                say(step.message, step.text, m_generalStatus);
                giveUp();
                return false;
            }
            if (m_generalStatus == kLinkFailed && !m_failedOnWire) {
                // The instrument answered without data: released without it.
                say(step.message, step.text, m_generalStatus);
                m_giveUps = 0;
                finish(StationFetchEnd::WithoutData);
                return false;
            }
            if (m_generalStatus != kDone) {
                say(step.message, step.text, m_generalStatus);
                m_incomplete = true;
            }
            // A cycle of 3 points is short even if its general data was read well; a failed read
            // is short whatever the count says. Both lead to MERG? and KRVA? as a second source.
            m_short = m_cycle.intPointCount < 4 || m_generalStatus != kDone;
            ++m_step;
            return true;
        }
        // "short data read"
        if (gaveUp) {
            say(step.message, step.text, m_generalStatus != kDone ? m_generalStatus : m_countersStatus);
            giveUp();
            return false;
        }
        // All three must have failed. For a cycle that merely has too few points the general
        // status is done, so it goes on with what it has.
        if (m_generalStatus != kDone && m_countersStatus != kDone && m_attributesStatus != kDone) {
            // The instrument stopped answering: nothing of this cycle could be read.
            say(step.message, step.text, m_generalStatus);
            if (!m_last) {
                giveUp();
                return false;
            }
            m_incomplete = true;
        }
        ++m_step;
        return true;

    case StationFetchCost::SkipBlocks:
        if (outcome != kDone) {
            say(step.message, step.text, outcome);
            m_incomplete = true;
            // Without the curve attributes no later block can be judged, so the fetch goes
            // directly to the last question.
            m_step = indexOf("restart check");
            return true;
        }
        ++m_step;
        return true;

    case StationFetchCost::BlockBit:
    case StationFetchCost::BitAndGoOn:
        if (outcome != kDone) {
            int32_t bit = step.errorBit;
            // The envelope settings: once they are read, what failed is the tables.
            if (bit == kErrorEnvelopeSettings && hasBits(kDataEnvelopeSettings))
                bit = kErrorEnvelopeCurves;
            m_cycle.lngErrorCode |= bit;
            say(step.message, step.text, outcome);
            // BlockBit leaves every later block as well, not just its own. BitAndGoOn records the
            // same error bit and takes the next step, whose own condition then decides whether it
            // still makes sense.
            if (step.cost == StationFetchCost::BlockBit) {
                m_step = indexOf("restart check");
                return true;
            }
        }
        ++m_step;
        return true;

    case StationFetchCost::PassOver:
        if (qstrcmp(step.name, "cycle taken") == 0) {
            // A cycle delivered before whose acknowledge the instrument refused: not read again.
            const int32_t piece = pieceCounter();
            // Asked as soon as the piece number is known and before any data block, so a repeated
            // cycle costs no curve transfer. A negative number identifies no piece and is not
            // looked up, and without a callback nothing is.
            if (deliveredBefore && piece >= 0 && deliveredBefore(piece)) {
                m_giveUps = 0;
                finish(StationFetchEnd::AlreadyDelivered);
                return false;
            }
        }
        ++m_step;
        return true;
    }
    // Moves on for a cost that the switch does not list, so that advance() cannot run the same
    // step forever.
    ++m_step;
    return true;
}

void StationFetch::say(int32_t code, int text, int16_t status)
{
    if (code == 0)
        return;
    // Said once for its cycle: a fetch of the same cycle given up before may have said it already.
    const int32_t bit = code >= 100 && code < 131 ? int32_t{1} << (code - 100) : 0;
    // Codes 100 to 130 have one bit each: 100 takes bit 0, 130 takes bit 30, which keeps the sign
    // bit free. Any other code gives 0, passes this test and is appended each time.
    if ((m_said & bit) != 0)
        return;
    m_said |= bit;
    m_messages.append({code, text, status});
}

void StationFetch::giveUp()
{
    // The count decides in start() whether the next fetch is the last one allowed. The slot is put
    // to rest before the signal goes out, so a receiver that calls start() at once is refused
    // until the rest is over. No cycleRead() is sent.
    ++m_giveUps;
    LinkStationRest(m_slot);
    finish(StationFetchEnd::GivenUp);
}

void StationFetch::finish(StationFetchEnd how)
{
    // Both flags are cleared before the signal, so a receiver of ended() can start the next fetch
    // from within its slot.
    m_running = false;
    m_ending = false;
    emit ended(m_station, how);
}

void StationFetch::finishLater(StationFetchEnd how)
{
    // m_running stays set until the timer fires: start() keeps refusing, while advance() and
    // answered() stand still because of this flag.
    m_ending = true;
    QTimer::singleShot(0, this, [this, how] {
        // The line may go away in the meantime; it has ended the fetch itself then, and no signal
        // follows.
        if (m_running)
            finish(how);
    });
}

}  // namespace tormelle
