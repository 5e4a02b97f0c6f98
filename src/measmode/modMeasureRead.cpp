/*
 * Reads a station's finished cycle by text queries and puts the parsed answers into shared
 * records: the cycle data, the program model and the envelope edit state. Each reader sends its
 * requests through fkt_SerialSendQuery, stops at the first link status other than kLinkDone and
 * hands the answer to a parser, whose faults a trap or catch turns into a return value. The
 * firmware version decides between combined or compressed requests and the older single ones. The
 * general data must be read before the curve and the envelope tables, because these use its point
 * count or scale factors. While measurement mode runs, the switch-on counter is also compared with
 * the remembered one to notice a restarted station.
 */
#include "measmode/modMeasureRead.h"

#include "evaluation/modHkBandUtil.h"
#include "evaluation/modRbd.h"
#include "link/modLinkResults.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "link/modSerialRead.h"
#include "measmode/modCycleAnswers.h"
#include "measmode/modMeasMessages.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

// Any result other than kTrue counts as firmware that is too old, so the callers then take the
// older request form or leave the extra query out.
bool firmwareAtLeast(int32_t version, int16_t slot) { return fkt_ToolsIsDeviceVersionValid(version, slot) == kTrue; }

/// The query, asked once more when the answer came with a block-check error (within a cycle fetch
/// and the start of measurement mode the command layer asks again itself, after any transfer error).
int16_t queryWithResend(int16_t slot, const QString& query, QString& answer)
{
    // At most two sends happen here, and the second status is returned as it stands, even if it is
    // another block-check error. While LinkTransferRepeats is active the command layer repeats by
    // itself, and asking again here would multiply the tries.
    int16_t status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    if (status == kLinkBlockCheckError && !LinkTransferRepeats::active())
        status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    return status;
}

/// Trapped conversion failures of a reader become -1; with `report` the error reporter hears of it.
template <typename F>
int16_t convertingReader(const char* name, bool report, F&& body)
{
    // The -1 appears only when the body throws. A link status that the body returns passes through
    // unchanged.
    TrapOptions options = report ? TrapOptions{} : SilentTrap();
    return TrapErrors<int16_t>(name, -1, std::forward<F>(body), options);
}

}  // namespace

namespace {

/// A plain decimal field: blanks around an optional sign and one to fifteen figures with at most one
/// point. Its value is the decimal rounded once to a double, as the general reading gives it: the
/// figures as an integer are exact (below 2^53), and so is a power of ten up to 10^15, so that the one
/// division is the only rounding. False for any other field, which then takes the general reading.
bool readPlainDecimal(QStringView field, double& value)
{
    // Indexed by the number of decimals, which cannot exceed the fifteen figures allowed below, so
    // the sixteen entries cover every index.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const char16_t* p = field.utf16();
    const char16_t* end = p + field.size();
    while (p < end && blank(*p))
        ++p;
    while (end > p && blank(end[-1]))
        --end;
    bool negative = false;
    // The sign must stand directly before the figures: "- 5" has a blank in the middle, which the
    // loop rejects, so that field takes the general reading.
    if (p < end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    uint64_t figures = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= u'0' && c <= u'9') {
            // Checked before the figure is added, so the integer stays at or below 999999999999999
            // and converts to a double exactly. Leading zeros count too: a field of sixteen zeros
            // goes to the general reading.
            if (++count > 15)
                return false;
            figures = figures * 10 + static_cast<uint64_t>(c - u'0');
            if (point)
                ++decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // An empty field, a lone sign and a lone point come through the loop without a figure. They
    // are not taken as zero here; the general reading decides about them.
    if (count == 0)
        return false;
    // " -12.50 " gives the figures 1250 with two decimals, so 1250 / 100 = 12.5, and the sign
    // makes it -12.5. The sign is applied last, because the figures are gathered unsigned.
    const double magnitude = static_cast<double>(figures) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

/// The number of an answer field: Val of the trimmed field, which must be numeric and no "&" constant
/// (type mismatch otherwise).
double answerNumber(const QString& field)
{
    double value = 0.0;
    // The quick path for ordinary fields. Exponents, more than fifteen figures or stray characters
    // fall through to the slower check below, which raises the type mismatch if the field is no
    // number.
    if (readPlainDecimal(field, value))
        return value;
    const QString t = field.trimmed();
    if (!IsNumeric(t) || t.startsWith(QLatin1Char('&')))
        RaiseRuntimeError(kErrTypeMismatch);
    return Val(t);
}

}  // namespace

// Like its two siblings below it raises a type mismatch for a field that is no number, so a caller
// needs a trap around it, such as convertingReader.
float AnswerSingle(const QString& field) { return CSng(answerNumber(field)); }

int16_t AnswerInt(const QString& field) { return CInt(answerNumber(field)); }

uint8_t AnswerByte(const QString& field) { return CByte(answerNumber(field)); }

// ---- General data ----------------------------------------------------------------------------------

namespace {

/// The switch-on counter of the station compared with the one remembered while measurement mode
/// runs; a change is reported, the new counter remembered.
void checkSwitchOnCounter(int16_t station, int32_t counter)
{
    MeasStationState& st = measStationState();
    // Outside measurement mode, or for a station the array does not cover, nothing is compared and
    // nothing stored. MeasureStationRestarted relies on this: an unchanged entry means no restart
    // was noticed.
    if (appState().intMeasState == kMeasNotActive || !st.arrEizaCounter.isAllocated()
        || station > st.arrEizaCounter.ubound() || station < 0)
        return;
    // A negative entry means that no counter is known yet, so the first reading is stored without
    // a message. With 7 remembered and 8 read, the message ends in "(7 / 8)."; with -1 remembered,
    // 8 is just stored.
    const int32_t remembered = st.arrEizaCounter(station);
    if (remembered >= 0 && remembered != counter)
        sub_MeasAddMessage(station, kMessageSwitchedOff,
                           fkt_SystemGetText(9176) + QStringLiteral(" (") + QString::number(remembered)
                               + QStringLiteral(" / ") + QString::number(counter) + QStringLiteral(")."));
    // Stored after the comparison, so one restart is reported once and the next read compares with
    // the new counter.
    st.arrEizaCounter(station) = counter;
}

/// Whether the last curve read came whole (MeasureCurveReadWhole).
bool& curveReadWhole()
{
    // One flag for the whole program, not one per station: it describes the latest
    // fkt_MeasureReadCurve call, whichever slot that was for. The reference lets the reader set it
    // through the same function.
    static bool whole = false;
    return whole;
}

}  // namespace

bool MeasureStationRestarted(int16_t slot, int16_t station)
{
    // False here also covers "cannot tell": firmware without the counter, a failed query, an
    // unreadable answer or a station outside the array. Only true is a definite statement.
    if (!firmwareAtLeast(201001, slot) || station < 0)
        return false;
    QString answer;
    if (fkt_SerialSendQuery(slot, SwitchOnCounterRequest(), answer, kTrue) != kLinkDone)
        return false;
    int32_t counter = 0;
    if (!ParseSwitchOnCounter(answer, counter))
        return false;
    MeasStationState& st = measStationState();
    if (!st.arrEizaCounter.isAllocated() || station > st.arrEizaCounter.ubound())
        return false;
    // Taken before checkSwitchOnCounter overwrites the entry; afterwards the old value would be
    // gone and no change could be seen.
    const int32_t remembered = st.arrEizaCounter(station);
    return TrapErrors<bool>("MeasureStationRestarted", false, [&] {
        checkSwitchOnCounter(station, counter);
        // Compares the stored entry, not the counter just read, so a change counts only if
        // checkSwitchOnCounter accepted it. With 7 remembered and 8 read in measurement mode the
        // entry becomes 8 and the result is true; outside measurement mode it stays 7 and the
        // result is false. A second call with the same counter gives false.
        return remembered >= 0 && st.arrEizaCounter(station) != remembered;
    }, SilentTrap());
}

// Ask this right after fkt_MeasureReadCurve; the next curve read, for any station, resets it.
bool MeasureCurveReadWhole() { return curveReadWhole(); }

int16_t fkt_MeasureReadMeasData(int16_t slot, int16_t report, int16_t station)
{
    return convertingReader("fkt_MeasureReadMeasData", report == kTrue, [&]() -> int16_t {
        MeasCycleData& cycle = measCycleData();
        // Reset before the first query, so that nothing of the previous cycle survives a failed
        // read in these fields. With the point count at 0, a curve read that follows gives -1
        // instead of pairing a new curve with an old count.
        cycle.strOverX.clear();
        cycle.strOverY.clear();
        cycle.bytMeasOver = 0;
        cycle.intPointCount = 0;
        QString answer;
        if (firmwareAtLeast(200402, slot)) {
            int16_t status = fkt_SerialSendQuery(slot, GeneralDataRequest(), answer, kTrue);
            if (status != kLinkDone)
                return status;
            // Every field is converted before any is stored: a broken answer leaves the cycle data
            // as it was (and fails the read).
            RaiseAnswerFault(ParseGeneralData(answer, cycle));
            // Asked only after the general data are stored. A failure from here on still fails the
            // whole read, although the cycle record already holds the new values.
            if (firmwareAtLeast(201001, slot)) {
                status = fkt_SerialSendQuery(slot, SwitchOnCounterRequest(), answer, kTrue);
                if (status != kLinkDone)
                    return status;
                int32_t counter = 0;
                RaiseAnswerFault(ParseSwitchOnCounter(answer, counter));
                // A negative station means the caller gave none; the slot number then serves as
                // the index of the remembered counter.
                checkSwitchOnCounter(station < 0 ? slot : station, counter);
            }
            return kLinkDone;
        }

        // Older firmware: the attributes, the counters and result, the characteristic points and the
        // overload flags one by one.
        int16_t status = fkt_SerialReadCurveAttributes(slot);
        if (status != kLinkDone)
            return status;
        status = fkt_SerialSendQuery(slot, CountersRequest(), answer, kTrue);
        if (status != kLinkDone)
            return status;
        // Each answer is parsed before the next query, because they share one string. Unlike the
        // combined request above, a failure further down leaves the record partly filled from the
        // new cycle, so its values belong together only after kLinkDone.
        RaiseAnswerFault(ParseCounters(answer, cycle));
        status = fkt_SerialSendQuery(slot, CharacteristicPointsRequest(), answer, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseCharacteristicPoints(answer, cycle));
        status = fkt_SerialSendQuery(slot, OverloadRequest(), answer, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseOverloads(answer, cycle));
        return kLinkDone;
    });
}

// ---- Curve ---------------------------------------------------------------------------------------

int16_t fkt_MeasureReadCurve(int16_t slot, uint8_t compressed, uint8_t trendOff, int16_t timeAxis)
{
    MeasCycleData& cycle = measCycleData();
    int16_t step = 0;
    MeasuredCurveCounts counts;
    const bool fourDecimals = timeAxis == kTrue;
    // Cleared first, so that every early return and every conversion error below leaves the curve
    // marked as not whole.
    curveReadWhole() = false;
    try {
        // The caller's wish alone is not enough: older firmware gets the plain request even when
        // compression was asked for.
        const bool useCompressed = compressed == 1 && firmwareAtLeast(200401, slot);
        QString answerX;
        QString answerY;
        if (useCompressed) {
            const int argument = MeasuredCurveArgument(trendOff == 1 && firmwareAtLeast(200402, slot),
                                                       firmwareAtLeast(200503, slot));
            // The compressed form needs two answers, X and then Y, each with its own resend after
            // a block-check error. The plain form brings the curve in a single answer and is not
            // resent here.
            int16_t status = queryWithResend(slot, CompressedCurveXRequest(argument), answerX);
            if (status != kLinkDone)
                return status;
            status = queryWithResend(slot, CompressedCurveYRequest(argument), answerY);
            if (status != kLinkDone)
                return status;
        } else {
            const int16_t status = fkt_SerialSendQuery(slot, PlainCurveRequest(), answerX, kTrue);
            if (status != kLinkDone)
                return status;
        }

        // The count comes from the general data read before, not from the curve answer. Without at
        // least one point the answers just fetched are dropped and the received count is set to 0
        // as well, so no count of an older curve remains.
        if (cycle.intPointCount < 1) {
            cycle.intPointCount = 0;
            cycle.intReceivedCount = 0;
            return -1;
        }
        if (!useCompressed) {
            RaiseAnswerFault(ParsePlainCurve(answerX, fourDecimals, cycle, counts));
        } else {
            RaiseAnswerFault(ParseCompressedCurve(answerX, answerY, fourDecimals, cycle, counts));
            // Unequal counts are only reported; the read goes on. Whether the curve counts as
            // whole is taken from the parser's own verdict below.
            if (counts.x != counts.y)
                sub_MeasAddMessage(-1, kMessageCurveCounts,
                                   fkt_SystemGetText(8430) + QStringLiteral(": ") + QString::number(counts.x)
                                       + QStringLiteral(" / ") + QString::number(counts.y));
            // Marks how far the conversion came. An error while parsing the main curve gives 0, an
            // error in the returning part after a compressed curve gives -59; the catch below
            // returns this value and puts it into its message.
            step = -59;
        }
        // Set before the returning part is read, so it speaks for the main curve only: a failure
        // further down leaves it as it is.
        curveReadWhole() = counts.whole;

        // The returning part of a clinch curve.
        cycle.intRewardShown = 0;
        if (appSettings().bytReadRbdRewardCurveMeasure != 1 || !firmwareAtLeast(200501, slot))
            return kLinkDone;
        QString derg;
        int16_t status = fkt_SerialSendQuery(slot, ClinchResultRequest(), derg, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseRewardAnnouncement(derg, cycle));
        // One or two announced points are treated like none, and the read ends as done with
        // nothing to show; from three points on the returning part is fetched.
        if (cycle.intRewardCount <= 2)
            return kLinkDone;
        QString reward;
        status = fkt_SerialSendQuery(slot, RewardCurveXRequest(), reward, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseRewardCurve(reward, cycle.intRewardCount, cycle.intRewardRawX));
        status = fkt_SerialSendQuery(slot, RewardCurveYRequest(), reward, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseRewardCurve(reward, cycle.intRewardCount, cycle.intRewardRawY));
        // Joining needs both raw parts of the returning curve together with the main curve and its
        // scale factors, so it comes after both answers are parsed.
        fkt_RbdJoinCurveParts(cycle.intRewardCount, cycle.intPointCount, cycle.sngXorg, cycle.sngKx, cycle.sngMy,
                              cycle.sngKy, cycle.intRawX, cycle.sngCurveY, cycle.intRewardRawX, cycle.intRewardRawY,
                              cycle.sngRewardX, cycle.sngRewardY, cycle.sngJoinedX, cycle.sngJoinedY);
        // Set only after the join. It was cleared above, so a returning part that failed halfway
        // is never announced as ready to show.
        cycle.intRewardShown = cycle.intRewardCount;
        return kLinkDone;
    } catch (const RuntimeError&) {
        // Only conversion errors arrive here and give this message; a failed link has already
        // returned its status above without one.
        sub_MeasAddMessage(-1, kMessageCurveConversion,
                           fkt_SystemGetText(8431) + QStringLiteral(": ") + QString::number(cycle.intReceivedCount)
                               + QStringLiteral(" / ") + QString::number(counts.y) + QStringLiteral(" / ")
                               + QString::number(step));
        return step;
    }
}

// ---- Windows -------------------------------------------------------------------------------------

int16_t fkt_MeasureGetWindowSettings(int16_t slot, int16_t messageStation, int16_t readSwitch)
{
    // With the switch off the instrument is not asked at all, and the window settings in the
    // program model stay as they are.
    if (readSwitch != kTrue)
        return 0;
    int16_t outcome = kLinkDone;
    return TrapErrors<int16_t>(
        "fkt_MeasureGetWindowSettings", outcome,
        [&]() -> int16_t {
            ProgramModel& model = programModel();
            MeasCycleData& cycle = measCycleData();
            // Sends one request for window n and leaves its status in the outcome, which the
            // callers return when it gives false. The message names the status and the request, so
            // it shows which window failed.
            auto ask = [&](const char* mnemonic, int n, QString& answer) {
                outcome = fkt_SerialSendQuery(slot, WindowSettingRequest(mnemonic, n), answer, kTrue);
                if (outcome != kLinkDone)
                    sub_MeasAddMessage(messageStation, kMessageWindowSettings,
                                       TextWith(8407, QString::number(outcome) + QStringLiteral(" (")
                                                          + WindowSettingRequest(mnemonic, n) + QLatin1Char(')')));
                return outcome == kLinkDone;
            };
            for (int n = 1; n <= kMeasWindowCount; ++n) {
                // The instrument numbers its windows from 1, the model's array from 0.
                ProgramWindowSettings& w = model.Windows[static_cast<size_t>(n - 1)];
                QString answer;
                w.FTYP.clear();
                if (!ask("FTYP?", n, answer))
                    return outcome;
                w.FTYP = answer;
                // These two types end the work for the window after one query. Its other fields
                // keep whatever they held before, so the type must be looked at before the limits
                // are used.
                if (w.FTYP == QLatin1String("NV") || w.FTYP == QLatin1String("AUS"))
                    continue;
                if (!ask("FGRZ?", n, answer))
                    return outcome;
                outcome = ParseWindowLimits(answer, w);
                // HSTA and TREN are not asked here but taken from the model, so they must be
                // current before this call. When no trend applies, the trend limits repeat the
                // third and fourth plain limits, and both fields are always filled.
                if (firmwareAtLeast(200304, slot) && model.HSTA == 1 && model.TREN != 0) {
                    if (!ask("FTRE?", n, answer))
                        return outcome;
                    ParseWindowTrendLimits(answer, w);
                } else {
                    w.FTRE1 = w.FGRZ3;
                    w.FTRE2 = w.FGRZ4;
                }
                cycle.strWindowStatus[static_cast<size_t>(n - 1)].clear();
                // An ONLINE window has a fixed entry and exit side, LINKS and RECHTS, and so saves
                // both queries. The entry side is asked for the other types; the exit side only
                // for DURCH, while the rest get "-".
                if (w.FTYP != QLatin1String("ONLINE")) {
                    if (!ask("FEIN?", n, answer))
                        return outcome;
                    w.FEIN = answer;
                } else {
                    w.FEIN = QStringLiteral("LINKS");
                }
                if (w.FTYP == QLatin1String("DURCH")) {
                    if (!ask("FAUS?", n, answer))
                        return outcome;
                    w.FAUS = answer;
                } else {
                    w.FAUS = w.FTYP == QLatin1String("ONLINE") ? QStringLiteral("RECHTS") : QStringLiteral("-");
                }
            }
            return outcome;
        });
}

namespace {

OpenWindowSet& curveTeachIns()
{
    static OpenWindowSet windows;
    return windows;
}

}  // namespace

void sub_MeasCurveTeachInOpened(QObject* window) { curveTeachIns().opened(window); }

void sub_MeasCurveTeachInClosed(QObject* window) { curveTeachIns().closed(window); }

// While this is true, fkt_MeasureReadWindowResults on older firmware stops after the window
// status. Each window reported as opened must therefore be reported as closed too.
bool curveTeachInOpen() { return curveTeachIns().any(); }

int16_t fkt_MeasureReadWindowResults(int16_t slot)
{
    return convertingReader("fkt_MeasureReadWindowResults", false, [&]() -> int16_t {
        MeasCycleData& cycle = measCycleData();
        // Every window starts at "NV" with an empty status, so after a failed or shortened read no
        // window shows the result of the cycle before.
        for (int w = 0; w < kMeasWindowCount; ++w) {
            cycle.strWindowStatus[static_cast<size_t>(w)].clear();
            cycle.strWindowResult[static_cast<size_t>(w)] = QStringLiteral("NV");
        }
        QString answer;
        if (firmwareAtLeast(200402, slot)) {
            const int16_t status = queryWithResend(slot, WindowResultsRequest(), answer);
            if (status != kLinkDone)
                return status;
            RaiseAnswerFault(ParseWindowResults(answer, cycle));
            return status;
        }

        int16_t status = fkt_SerialSendQuery(slot, WindowStatusRequest(), answer, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseWindowStatus(answer, cycle));
        // During a curve teach-in the result words and the crossings are not asked, which saves
        // one query plus one per window.
        if (curveTeachInOpen())
            return status;
        status = fkt_SerialSendQuery(slot, WindowWordsRequest(), answer, kTrue);
        if (status != kLinkDone)
            return status;
        RaiseAnswerFault(ParseWindowWords(answer, cycle));
        for (int n = 1; n <= kMeasWindowCount; ++n) {
            status = fkt_SerialSendQuery(slot, WindowCrossingRequest(n), answer, kTrue);
            if (status != kLinkDone)
                return status;
            status = ParseWindowCrossing(answer, n, cycle);
        }
        return status;
    });
}

// ---- Envelope tables -----------------------------------------------------------------------------

int16_t MeasureQueryTable(int16_t slot, const QString& query, int16_t count, PointArray<int16_t>& target)
{
    QString answer;
    const int16_t status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    if (status != kLinkDone)
        return status;
    // The table format is told from the first letter of the request: "R" means plain, anything
    // else compressed. A request built differently would be parsed in the wrong format.
    const bool plain = query.startsWith(QLatin1Char('R'));
    return ParseEnvelopeTable(answer, plain, count, target) ? kLinkDone : kLinkFailed;
}

int16_t MeasureQuerySums(int16_t slot, int16_t count, PointArray<int32_t>& target)
{
    QString answer;
    const int16_t status = fkt_SerialSendQuery(slot, QString::fromLatin1(kEnvelopeSumsRequest), answer, kTrue);
    if (status != kLinkDone)
        return status;
    // An answer that came but cannot be parsed gives kLinkFailed, so the caller treats it like a
    // failed transfer.
    return ParseEnvelopeSums(answer, count, target) ? kLinkDone : kLinkFailed;
}

int16_t MeasureReadEnvelopeTable(int16_t slot, const QString& mnemonic, bool compressed, int16_t count)
{
    EnvelopeEditState& e = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    struct Table {
        const char* name;
        PointArray<int16_t>* raw;
        PointArray<float>* scaled;
        bool x;
    };
    // Ties each mnemonic to its raw array, its scaled array and its axis. "KYMI", for example,
    // fills intHkTolLow and, with the Y factor, sngHkTolLow; only "KXWE" uses the X factor.
    const Table tables[] = {
        {"KXWE", &e.intHkRefX, &e.sngHkRefX, true},
        {"KYWE", &e.intHkRefY, &e.sngHkRefY, false},
        {"KYTR", &e.intHkTrendY, &e.sngHkTrendY, false},
        {"KYMI", &e.intHkTolLow, &e.sngHkTolLow, false},
        {"KYMA", &e.intHkTolHigh, &e.sngHkTolHigh, false},
    };
    for (const Table& t : tables) {
        if (mnemonic != QLatin1String(t.name))
            continue;
        // Read into a local array first, so a failed query or parse leaves the previous raw and
        // scaled tables in step with each other.
        PointArray<int16_t> raw;
        const int16_t status = MeasureQueryTable(slot, EnvelopeTableRequest(mnemonic, compressed), count, raw);
        if (status != kLinkDone)
            return status;
        *t.raw = std::move(raw);
        // The factors belong to the cycle record, so the general data must have been read before;
        // otherwise the table is scaled with the factors of an earlier cycle.
        fkt_DataConvIntArrayToSngArray(*t.raw, *t.scaled, t.x ? cycle.sngKx : cycle.sngKy, true);
        return kLinkDone;
    }
    // Reached only for a mnemonic that is not in the table; nothing was sent to the instrument.
    return kLinkFailed;
}

int16_t MeasureReadEnvelopeSums(int16_t slot, int16_t count)
{
    return MeasureQuerySums(slot, count, envelopeEditState().lngHkYSum);
}

// ---- The viewer's envelope, trend and clinch pass ------------------------------------------------

int16_t fkt_MeasureReadHkData(int16_t slot)
{
    int16_t status = kLinkFailed;
    return convertingReader("fkt_MeasureReadHkData", true, [&]() -> int16_t {
        ProgramModel& m = programModel();
        MeasCycleData& cycle = measCycleData();
        EnvelopeEditState& e = envelopeEditState();
        QString a;
        // All answers share one string, so each must be parsed or copied before the next ask. The
        // status is shared as well, which is why a plain return of it reports the query that
        // failed.
        auto ask = [&](const char* query) {
            status = fkt_SerialSendQuery(slot, QString::fromLatin1(query), a, kTrue);
            return status == kLinkDone;
        };

        if (!ask(kEnvelopeSwitchRequest))
            return status;
        RaiseAnswerFault(ParseSwitchOrEmpty(a, m.HKRV));
        if (!ask(kEnvelopeStateRequest))
            return status;
        RaiseAnswerFault(ParseSwitchOrEmpty(a, m.HSTA));
        if (!ask(kClinchSwitchRequest))
            return status;
        RaiseAnswerFault(ParseSwitchOrEmpty(a, m.CLIN));
        // The three switches read above decide how much follows. Unless both of these are 1, the
        // whole envelope and trend part is skipped and its fields keep their former values.
        if (m.HSTA == 1 && m.HKRV == 1) {
            if (!ask(kEnvelopeDeltaRequest))
                return status;
            RaiseAnswerFault(ParseFilteredValue(a, e.sngHkDeltaY));
            if (!ask(kEnvelopeRangeRequest))
                return status;
            RaiseAnswerFault(ParseFourValues(a, e.sngHkXMin, e.sngHkXMax, e.sngHkRefXFirst, e.sngHkRefXLast));
            if (!ask(kEnvelopeResultRequest))
                return status;
            cycle.strEnvelopeResult = a;
            if (!ask("HCNT?"))
                return status;
            RaiseAnswerFault(ParseWholeAnswer(a, cycle.intEnvelopeCount));
            if (!ask(kEnvelopeStatusRequest))
                return status;
            RaiseAnswerFault(ParseEnvelopeStatus(a, cycle));
            if (!ask(kEnvelopeNioRequest))
                return status;
            ParseEnvelopeNio(a, cycle);
            if (!ask(kTrendSwitchRequest))
                return status;
            RaiseAnswerFault(ParseByteAnswer(a, m.TREN));
            if (m.TREN != 0) {
                if (!ask(kTrendDeltaRequest))
                    return status;
                RaiseAnswerFault(ParseFilteredValue(a, m.TDEY));
                if (!ask(kTrendWeightRequest))
                    return status;
                RaiseAnswerFault(ParseWholeAnswer(a, m.TGEW));
                if (!ask(kTrendFlagsRequest))
                    return status;
                ParseTrendFlagNumbers(a, cycle);
                if (!ask(kTrendStatusRequest))
                    return status;
                RaiseAnswerFault(ParseTrendStatus(a, cycle));
                if (cycle.bytTrendFlag1 == 1 && m.CLIN == 1) {
                    if (!ask(kTrendNioRequest))
                        return status;
                    ParseTrendNio(a, cycle);
                }
            }
            if (!ask(kEnvelopePointsRequest))
                return status;
            int16_t n = 0;
            RaiseAnswerFault(ParseWholeAnswer(a, n));
            // The count is needed before the tables, because each of the five is parsed against
            // it.
            e.intHkPointCount = n;
            const bool compressed = firmwareAtLeast(200401, slot) && appSettings().bytComprimizeCurve == 1;
            for (const char* table : {"KXWE", "KYWE", "KYTR", "KYMI", "KYMA"}) {
                status = MeasureReadEnvelopeTable(slot, QString::fromLatin1(table), compressed, n);
                if (status != kLinkDone)
                    return status;
            }
            // The band is built from the trend curve and the two tolerance tables, so it must wait
            // until the loop has read them. It is calculated twice, for the scaled and for the raw
            // values, so that both forms exist side by side.
            fkt_HkCalcToleranceBand(n, e.sngHkTrendY, e.sngHkTolLow, e.sngHkTolHigh, e.sngHkRefMin, e.sngHkRefMax);
            fkt_HkCalcToleranceBandInt(n, e.intHkTrendY, e.intHkTolLow, e.intHkTolHigh, e.intHkRefMin,
                                       e.intHkRefMax);
        }
        // Without the clinch function the pass ends here; the status is that of the last query,
        // which succeeded.
        if (m.CLIN != 1)
            return status;
        if (!ask(ClinchFunctionQuery().request))
            return status;
        RaiseAnswerFault(ParseSwitchOrEmpty(a, m.FRBD));
        if (m.FRBD != 1)
            return status;
        if (!ask(RbdSwitchQuery().request))
            return status;
        RaiseAnswerFault(ParseByteAnswer(a, m.RBFU));
        if (m.RBFU == 1) {
            if (!ask("RBBE?"))
                return status;
            RaiseAnswerFault(ParseByteAnswer(a, m.RBBE));
            if (!ask("RBWE?"))
                return status;
            RaiseAnswerFault(ParseFilteredValue(a, m.RBWE));
            // Each request is paired with its target field, so a value cannot end up in the wrong
            // one; the loop stops at the first failure and leaves the later fields untouched.
            for (auto [query, target] : {std::pair{"VAAE?", &m.VAAE}, std::pair{"VAAD?", &m.VAAD},
                                         std::pair{"VAAC?", &m.VAAC}}) {
                if (!ask(query))
                    return status;
                RaiseAnswerFault(ParseTransferFormValue(a, *target));
            }
            if (!ask("RBGR?"))
                return status;
            RaiseAnswerFault(ParseFourValues(a, m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4));
        }
        if (!ask(BpdSwitchQuery().request))
            return status;
        RaiseAnswerFault(ParseByteAnswer(a, m.BPFU));
        if (m.BPFU == 1) {
            if (!ask("BPBE?"))
                return status;
            RaiseAnswerFault(ParseByteAnswer(a, m.BPBE));
            if (!ask("BPWE?"))
                return status;
            RaiseAnswerFault(ParseFilteredValue(a, m.BPWE));
            if (!ask("BPYS?"))
                return status;
            RaiseAnswerFault(ParseFilteredValue(a, m.BPYS));
            for (auto [query, target] : {std::pair{"VAAB?", &m.VAAB}, std::pair{"VAAA?", &m.VAAA}}) {
                if (!ask(query))
                    return status;
                RaiseAnswerFault(ParseTransferFormValue(a, *target));
            }
            if (!ask("BPGR?"))
                return status;
            RaiseAnswerFault(ParseFourValues(a, m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4));
        }
        // The counters, the statistics and the result are asked whatever RBFU and BPFU hold; only
        // CLIN and FRBD decide whether this point is reached.
        if (!ask("DCNT?"))
            return status;
        RaiseAnswerFault(ParseClinchCountersRead(a, cycle));
        if (!ask("DSTX?"))
            return status;
        RaiseAnswerFault(ParseClinchStatisticsRead(a, cycle));
        if (!ask("DERG?"))
            return status;
        // Kept as raw text, without parsing, so an odd answer here cannot fail the pass.
        cycle.strDergAnswer = a;
        return status;
    });
}

}  // namespace tormelle
