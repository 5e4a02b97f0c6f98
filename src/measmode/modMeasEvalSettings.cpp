/*
 * Reads the envelope and trend settings of a station's program and the envelope results of a
 * cycle, and keeps the PC's copy of the tracked trend curve in step with the instrument's. The
 * readers send one query at a time and parse its answer into the shared program model, envelope
 * edit state or cycle record; the first query that fails ends them with its status. These records
 * are not kept per station, so the results need the switches of the same station's program to be
 * in the model first. Station data bits are set once their block has been read, and conversion
 * faults are turned into a return value by the error trap.
 */
#include "measmode/modMeasEvalSettings.h"

#include "evaluation/modHkBand.h"
#include "evaluation/modHkTrend.h"
#include "link/modLinkResults.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "measmode/modCycleAnswers.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

bool firmwareAtLeast(int32_t version, int16_t slot) { return fkt_ToolsIsDeviceVersionValid(version, slot) == kTrue; }

/// The tracked trend curve's scaled copy computed again from its raw values.
void rescaleTrendCurve()
{
    // The scale comes from the shared cycle record, so that record must belong to the same station
    // as the curve in the edit state.
    EnvelopeEditState& e = envelopeEditState();
    fkt_DataConvIntArrayToSngArray(e.intHkRefY, e.sngHkRefY, measCycleData().sngKy, true);
}

}  // namespace

// Gives -1, the same value as an unknown counter, for text that is not a plain number. " 17 "
// gives 17, while text starting with "&" is refused even where IsNumeric accepts it as a
// hexadecimal or octal number.
int32_t MeasPieceCounterValue(const QString& text)
{
    const QString t = text.trimmed();
    if (!IsNumeric(t) || t.startsWith(QLatin1Char('&')))
        return -1;
    const double value = Val(t);
    // The range is checked on the double because the conversion to 32 bits cannot hold more:
    // "3000000000" gives -1 here instead of an overflow in CLng.
    if (value < -2147483648.0 || value > 2147483647.0)
        return -1;
    return CLng(value);
}

// Walks down the switches HKRV, HSTA and TREN, asking for the next only while the one above is 1;
// fields below a switch that is off keep their previous values. Done is also returned when the
// firmware is too old and nothing was sent.
int16_t fkt_MeasReadEnvelopeSettings(int16_t slot, int16_t station, int16_t readCurves)
{
    return TrapErrors<int16_t>(
        "fkt_MeasReadEnvelopeSettings", kLinkFailed,
        [&]() -> int16_t {
            if (!firmwareAtLeast(200304, slot))
                return kLinkDone;
            ProgramModel& m = programModel();
            EnvelopeEditState& e = envelopeEditState();
            QString a;
            int16_t status = kLinkDone;
            // The answer text is shared by all queries here, so each answer has to be parsed
            // before the next one is asked.
            auto ask = [&](const char* query) {
                status = fkt_SerialSendQuery(slot, QString::fromLatin1(query), a, kTrue);
                return status == kLinkDone;
            };
            if (!ask(kEnvelopeSwitchRequest))
                return status;
            RaiseAnswerFault(ParseSwitchAnswer(a, m.HKRV));
            // Asked whether or not the envelope is on, because the clinch settings reader sends
            // nothing unless CLIN is 1.
            if (!ask(kClinchSwitchRequest))
                return status;
            RaiseAnswerFault(ParseSwitchAnswer(a, m.CLIN));
            if (m.HKRV == 1) {
                if (!ask(kEnvelopeStateRequest))
                    return status;
                RaiseAnswerFault(ParseSwitchAnswer(a, m.HSTA));
                if (m.HSTA == 1) {
                    if (!ask(kTrendSwitchRequest))
                        return status;
                    RaiseAnswerFault(ParseByteAnswer(a, m.TREN));
                    // Set before the tables are read, so the settings count as read even if a
                    // table fails afterwards; the tables have their own bit.
                    subMeasSetDataFlags(station, kDataEnvelopeSettings);
                    if (readCurves == kTrue) {
                        if (!ask(kEnvelopePointsRequest))
                            return status;
                        int16_t n = 0;
                        RaiseAnswerFault(ParseWholeAnswer(a, n));
                        // A table longer than the station cache holds cannot be tracked: the read fails.
                        if (n < 0 || n > kCachedEnvelopePoints)
                            return kLinkFailed;
                        e.intHkPointCount = n;
                        // With fewer than three points there are no tables to fetch: the count is
                        // kept, but the curve bit stays unset.
                        if (n < 3)
                            return kLinkDone;
                        if (!ask(kEnvelopeDeltaRequest))
                            return status;
                        RaiseAnswerFault(ParseRoundedAnswer(a, e.sngHkDeltaY));
                        if (!ask(kEnvelopeRangeRequest))
                            return status;
                        RaiseAnswerFault(ParseEnvelopeRange(a, e));
                        if (!ask(kTrendDeltaRequest))
                            return status;
                        RaiseAnswerFault(ParseRoundedAnswer(a, m.TDEY));
                        if (!ask(kTrendWeightRequest))
                            return status;
                        RaiseAnswerFault(ParseWholeAnswer(a, m.TGEW));
                        const bool compressed = firmwareAtLeast(200401, slot);
                        // The sums KYSU exist for this reader only from firmware 200401 and go
                        // through their own reader, because they are 32-bit values while the
                        // curves are 16-bit. A failure part way leaves the tables already read in
                        // place, without the curve bit.
                        for (const char* table : {"KXWE", "KYWE", "KYSU", "KYTR", "KYMI", "KYMA"}) {
                            const QString name = QString::fromLatin1(table);
                            if (name == QLatin1String("KYSU")) {
                                if (!compressed)
                                    continue;
                                status = MeasureReadEnvelopeSums(slot, n);
                            } else {
                                status = MeasureReadEnvelopeTable(slot, name, compressed, n);
                            }
                            if (status != kLinkDone)
                                return status;
                        }
                        if (compressed && m.TREN != 0)
                            subMeasSetDataFlags(station, kDataTrendValid);
                        subMeasSetDataFlags(station, kDataEnvelopeCurves);
                    }
                }
            }
            // Starting word for the cycle: fkt_MeasReadEnvelopeResults replaces it only when HKRV
            // and HSTA are both 1.
            measCycleData().strEnvelopeResult = QStringLiteral("AUS");
            return kLinkDone;
        },
        SilentTrap());
}

// Moves the reference curve first, if this cycle may do so, and then has the envelope and the
// trend curve calculated. The trend flags and the envelope result of the cycle must already be in
// the cycle record.
void MeasTrackEnvelope(int16_t slot, int16_t station, bool tracking)
{
    const ProgramModel& m = programModel();
    const MeasCycleData& cycle = measCycleData();
    const int16_t cachedPoints = measStationSettings().RANZ(station);
    if (cachedPoints <= 2)
        return;
    // A curve with gaps must not move the reference: with 200 points announced and 198 received
    // the envelope is still calculated, but nothing is tracked and the trend bit is not set here.
    const bool complete = firmwareAtLeast(200401, slot) && cycle.intPointCount > 3
                          && cycle.intReceivedCount == cycle.intPointCount;
    if (complete && m.TREN != 0 && tracking) {
        // A raised trend flag is tested first and selects the call with -1 whatever the result
        // words say. Otherwise the curve follows only good cycles: a result beginning with "IO",
        // so "IOW" too, and an envelope result of exactly "IO".
        const bool limitReached = cycle.bytTrendFlag1 != 0 || cycle.bytTrendFlag2 != 0 || cycle.bytTrendFlag3 != 0;
        if (limitReached) {
            fkt_TrendNachfuehrung(cycle.intRawX, cycle.intRawY, cycle.intPointCount, cachedPoints, -1);
            rescaleTrendCurve();
        } else if (cycle.strResult.startsWith(QLatin1String("IO")) && cycle.strEnvelopeResult == QLatin1String("IO")) {
            fkt_TrendNachfuehrung(cycle.intRawX, cycle.intRawY, cycle.intPointCount, cachedPoints, 0);
            rescaleTrendCurve();
        }
    }
    int16_t ownRange = 0;
    fkt_HkBerechneHuellkurve(ownRange);
    if (complete && m.TREN != 0) {
        fkt_HkBerechneTrendKurve();
        subMeasSetDataFlags(station, kDataTrendValid);
    }
}

int16_t fkt_MeasReadEnvelopeResults(int16_t slot, int16_t station, int16_t tracking)
{
    return TrapErrors<int16_t>(
        "fkt_MeasReadEnvelopeResults", kLinkFailed,
        [&]() -> int16_t {
            ProgramModel& m = programModel();
            MeasCycleData& cycle = measCycleData();
            // HSTA is asked only when HKRV is 1 and may be left from an earlier program, so both
            // are tested.
            if (m.HSTA != 1 || m.HKRV != 1)
                return kLinkDone;
            QString a;
            int16_t status = kLinkDone;
            auto ask = [&](const QString& query) {
                status = fkt_SerialSendQuery(slot, query, a, kTrue);
                return status == kLinkDone;
            };
            if (!ask(QString::fromLatin1(kEnvelopeResultRequest)))
                return status;
            cycle.strEnvelopeResult = a;
            if (!ask(QString::fromLatin1(kEnvelopeStatusRequest)))
                return status;
            RaiseAnswerFault(ParseEnvelopeStatus(a, cycle));
            if (cycle.strEnvelopeResult != QLatin1String("IO")) {
                if (!ask(QString::fromLatin1(kEnvelopeNioRequest)))
                    return status;
                ParseEnvelopeNio(a, cycle);
            }
            if (m.TREN != 0) {
                if (!ask(QString::fromLatin1(kTrendFlagsRequest)))
                    return status;
                RaiseAnswerFault(ParseTrendFlags(a, cycle));
                // The request counts windows from 1, the array from 0. Windows of type "NV" or
                // "AUS" are not asked and keep the limits they had.
                for (int n = 1; n <= kMeasWindowCount; ++n) {
                    ProgramWindowSettings& w = m.Windows[static_cast<size_t>(n - 1)];
                    if (w.FTYP == QLatin1String("NV") || w.FTYP == QLatin1String("AUS"))
                        continue;
                    if (!ask(WindowSettingRequest("FGRZ?", n)))
                        return status;
                    ParseWindowLimits(a, w);
                }
                if (!ask(QString::fromLatin1(kTrendStatusRequest)))
                    return status;
                RaiseAnswerFault(ParseTrendStatus(a, cycle));
                if (m.CLIN == 1 && cycle.bytTrendFlag1 == 1) {
                    if (!ask(QString::fromLatin1(kTrendNioRequest)))
                        return status;
                    ParseTrendNio(a, cycle);
                }
            }
            // Comes after all queries because the tracking decides by the answers just parsed; a
            // failed query therefore leaves the reference curve untouched.
            MeasTrackEnvelope(slot, station, tracking != 0);
            subMeasSetDataFlags(station, kDataEnvelopeResults);
            return kLinkDone;
        },
        SilentTrap());
}

// Compares the piece counter with the last one tracked. After 120, piece 121 follows directly and
// is only noted; piece 124 means 121 to 123 were missed, and curve and sums are read again. The
// last piece is 64-bit so that adding 1 cannot overflow at the largest counter.
void subMeasResyncTrend(int16_t slot, int16_t station, bool levelThree, int32_t& errorCode)
{
    MeasStationState& st = measStationState();
    MeasStationSettings& cache = measStationSettings();
    EnvelopeEditState& e = envelopeEditState();
    const int32_t piece = st.arrPieceCounter(station);
    const int64_t last = cache.lngLastTrendPiece(station);
    if (levelThree && piece > last + 1 && cache.TREN(station) != 0) {
        // Cycles went by unseen: the instrument tracked its trend on them, the PC did not.
        const int16_t n = e.intHkPointCount;
        PointArray<int16_t> curve;
        int16_t status = MeasureQueryTable(slot, EnvelopeTableRequest(QStringLiteral("KYWE"), true), n, curve);
        if (status != kLinkDone) {
            // This is kErrorTrendCurve, and 0x4000 below is kErrorTrendSums. In both cases the
            // last tracked piece is not advanced, so the gap is still there for the next call.
            errorCode |= 0x1000;
            sub_MeasAddMessage(station, kMessageTrendCurve, TextWith(8414, QString::number(status)));
        } else {
            e.intHkRefY = std::move(curve);
            rescaleTrendCurve();
            status = MeasureReadEnvelopeSums(slot, n);
            if (status != kLinkDone) {
                errorCode |= 0x4000;
                sub_MeasAddMessage(station, kMessageTrendSums, TextWith(8415, QString::number(status)));
            } else {
                sub_MeasAddMessage(station, kMessageTrendResync,
                                   TextWith(8416, deviceList().slot(slot).strCaption));
                cache.lngLastTrendPiece(station) = piece;
                subMeasSetDataFlags(station, kDataTrendValid);
            }
        }
    } else {
        cache.lngLastTrendPiece(station) = piece;
    }
    // Runs on every path, also after a failed read.
    subMeasSaveEnvelopeResults(station);
}

// Compares the PC's trend curve and sums with the instrument's and takes over the instrument's
// values where they differ. False comes back only for a difference that is also reported; a failed
// query or a conversion fault counts as agreement.
int16_t fkt_MeasCheckTrendTracking(int16_t slot, int16_t station)
{
    return TrapErrors<int16_t>(
        "fkt_MeasCheckTrendTracking", kTrue,
        [&]() -> int16_t {
            if (programModel().TREN == 0)
                return kTrue;
            // True for firmware 200403 up to but not including 200405. There the comparison runs
            // even with the setting off, and differences are taken over without a message.
            const bool window = firmwareAtLeast(200403, slot) && !firmwareAtLeast(200405, slot);
            const bool readCurves = appSettings().bytReadTrendCurves == 1;
            if (!window && !readCurves)
                return kTrue;
            const bool report = readCurves && !window;
            EnvelopeEditState& e = envelopeEditState();
            const int16_t n = e.intHkPointCount;
            PointArray<int16_t> curve;
            PointArray<int32_t> sums;
            // Both tables are fetched before anything is changed, so a failure of either leaves
            // the PC's values as they were.
            if (MeasureQueryTable(slot, EnvelopeTableRequest(QStringLiteral("KYWE"), true), n, curve) != kLinkDone)
                return kTrue;
            if (MeasureQuerySums(slot, n, sums) != kLinkDone)
                return kTrue;
            // The loop below indexes 1 to n, so arrays that are too short are grown first, keeping
            // their contents.
            if (e.intHkRefY.uboundOrZero() < n)
                e.intHkRefY.redimPreserve(n);
            if (e.lngHkYSum.uboundOrZero() < n)
                e.lngHkYSum.redimPreserve(n);
            bool curveDiffers = false;
            bool sumsDiffer = false;
            for (int16_t i = 1; i <= n; ++i) {
                if (e.intHkRefY(i) != curve(i)) {
                    e.intHkRefY(i) = curve(i);
                    curveDiffers = true;
                }
                if (e.lngHkYSum(i) != sums(i)) {
                    e.lngHkYSum(i) = sums(i);
                    sumsDiffer = true;
                }
            }
            if (!report)
                return kTrue;
            if (curveDiffers)
                sub_MeasAddMessage(station, kMessageTrendCurveDiffers, fkt_SystemGetText(8419));
            if (sumsDiffer)
                sub_MeasAddMessage(station, kMessageTrendSumsDiffer, fkt_SystemGetText(8420));
            return curveDiffers || sumsDiffer ? kFalse : kTrue;
        },
        SilentTrap());
}

}  // namespace tormelle
