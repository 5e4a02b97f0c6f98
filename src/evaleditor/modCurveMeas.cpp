/*
 * Runs curve measuring on an instrument through a mode switch and a polling step that share
 * curveMeasState(). Switching on saves the envelope setting, sends the set-up commands and starts
 * the window's polling timer; switching off takes this back. A polling step asks whether a cycle
 * is to be read, brings its data, curve and returning part into the shared cycle record, lets the
 * window store and show them, and acknowledges with "REDY!". Long reads run in the transfer
 * timing, the questions between them in the polling timing. The functions at the end work out list
 * positions, the running light and the status texts without the instrument.
 */
#include "evaleditor/modCurveMeas.h"

#include "evaluation/CurveMeasState.h"
#include "evaluation/modRbd.h"
#include "link/CommContext.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

/// Firmware releases that brought the status display and envelope switch commands, and the returning
/// part of a clinch curve.
constexpr int32_t kFirmwareStatusDisplay = 200303;
constexpr int32_t kFirmwareEnvelopeSwitch = 200304;
constexpr int32_t kFirmwareReturnPart = 200502;
/// A curve-list row holds at most this many points.
constexpr int16_t kMostReturnPoints = 4000;
/// A curve needs more than this many points to be worth a teach-in entry; so does a returning part.
constexpr int16_t kFewestPoints = 3;
const QString kComma = QStringLiteral(",");

bool FirmwareAtLeast(int32_t release, int16_t slot)
{
    return fkt_ToolsIsDeviceVersionValid(release, slot) == kTrue;
}

/// The instrument port in a timing mode. The port stays open as it is where the line allows it, as
/// in measurement mode.
int16_t SetTiming(int16_t mode, int16_t report) { return fkt_SerialSetTiming(mode, report); }

int16_t Send(int16_t slot, const QString& command) { return fkt_SerialSendCommand(slot, command, kTrue, kTrue); }

// Takes back what StartMeasuring set up. It also runs for "OFF" when nothing was started; then
// intCurveMeasStarted keeps the instrument commands from being sent and just the window, timer and
// time-out reports are reset.
void StopMeasuring(CurveMeasWindow& window, int16_t slot)
{
    // When the transfer timing is refused, nothing else is touched: intCurveMeasStarted and
    // strHkrvSaved keep their values, so a later call can still put the instrument back, and the
    // caption goes on showing measuring.
    if (SetTiming(kTimingTransfer, kFalse) != kLinkDone) {
        window.setMeasCaption(true);
        return;
    }
    CurveMeasState& state = curveMeasState();
    // Only teach-in measuring that this program switched on is switched off again, and the saved
    // envelope switch goes back once: another instrument's or an empty answer would switch it wrongly.
    if (state.intCurveMeasStarted == kTrue) {
        if (FirmwareAtLeast(kFirmwareStatusDisplay, slot))
            Send(slot, QStringLiteral("STAT! 1"));
        if (FirmwareAtLeast(kFirmwareEnvelopeSwitch, slot) && !state.strHkrvSaved.isEmpty()) {
            Send(slot, QStringLiteral("HKRV! ") + state.strHkrvSaved);
            state.strHkrvSaved.clear();
        }
        Send(slot, QStringLiteral("RDYM! 0"));
        state.intCurveMeasStarted = kFalse;
    }
    window.resetRunningLight();
    commContext().intReportTimeouts = kTrue;
    window.setPollingTimer(false);
    window.setMeasCaption(false);
}

// Sends the set-up in the timing in force at the call and changes to the polling timing only at
// the end. The firmware checks match those in StopMeasuring, so a command pair is either used on
// both sides or on neither.
void StartMeasuring(CurveMeasWindow& window, int16_t slot)
{
    CurveMeasState& state = curveMeasState();
    if (FirmwareAtLeast(kFirmwareStatusDisplay, slot))
        Send(slot, QStringLiteral("STAT! 0"));
    if (FirmwareAtLeast(kFirmwareEnvelopeSwitch, slot)) {
        QString answer;
        if (fkt_SerialSendQuery(slot, QStringLiteral("HKRV?"), answer, kTrue) != kLinkDone)
            answer.clear();
        // The answer is kept as received because it becomes the argument of the restoring command:
        // "1" is switched off here and goes back as "HKRV! 1". After a failed query the text is
        // empty and StopMeasuring sends no "HKRV!" at all.
        state.strHkrvSaved = answer;
        if (answer == QLatin1String("1"))
            Send(slot, QStringLiteral("HKRV! 0"));
    }
    Send(slot, QStringLiteral("RDYM! 1"));
    Send(slot, QStringLiteral("MEFR! 1"));
    Send(slot, QStringLiteral("REDY!"));
    state.intCurveMeasStarted = kTrue;
    // Time-out reports stay off while polling runs; StopMeasuring turns them on again.
    commContext().intReportTimeouts = kFalse;
    window.setMeasCaption(true);
    window.setPollingTimer(true);
    window.showRunningLight();
    SetTiming(kTimingMeasPolling, kTrue);
}

/// Acknowledges the cycle and goes back to the polling time-outs; the status of "REDY!".
int16_t Acknowledge(int16_t slot)
{
    const int16_t status = Send(slot, QStringLiteral("REDY!"));
    SetTiming(kTimingMeasPolling, kFalse);
    return status;
}

}  // namespace

// Any mode other than "OFF" works as a toggle: a measuring window is stopped, a paused one
// started, and a window that is neither is left alone.
void fkt_CurvemeasSwitchMeasMode(CurveMeasWindow& window, const QString& mode)
{
    TrapErrorsVoid("fkt_CurvemeasSwitchMeasMode", [&] {
        const int16_t slot = commContext().intCurrentDevice;
        const bool off = mode == QLatin1String("OFF");
        if (window.measuring() || off)
            StopMeasuring(window, slot);
        else if (window.paused())
            StartMeasuring(window, slot);
    });
}

// Decides from the "MSTA?" answer whether the cycle is read now. With readOldCurve an answer
// without "0" is enough, otherwise it must contain "2". So "1" is read with readOldCurve if no
// cycle was read before, and refused once one was; "2" is read in both cases.
bool CurveMeasReadsCycle(const QString& mstaAnswer, bool readOldCurve, bool cycleReadBefore)
{
    const bool seen = mstaAnswer.contains(QLatin1Char('1')) && cycleReadBefore;
    if (seen)
        return false;
    return readOldCurve ? !mstaAnswer.contains(QLatin1Char('0')) : mstaAnswer.contains(QLatin1Char('2'));
}

int16_t fkt_CurveMeasPollDevice(CurveMeasWindow& window, int16_t slot)
{
    int16_t result = 0;
    bool waitCursor = false;
    // A run-time error ends the step without acknowledging the cycle, with the status of the last
    // instrument call that completed.
    TrapErrorsVoid(
        "fkt_CurveMeasPollDevice",
        [&] {
            QString answer;
            result = fkt_SerialSendQuery(slot, QStringLiteral("KRVA?"), answer, kTrue);
            if (result != kLinkDone)
                return;
            const QStringList fields = answer.split(kComma);
            // The seventh field must be at least 4 before the cycle is looked at: "0,0,0,0,0,0,4"
            // goes on, while a 3 there or a shorter answer ends the step with 0.
            if (fields.size() < 7 || Val(fields.at(6)) < 4) {
                result = 0;
                return;
            }
            result = fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer, kTrue);
            if (result != kLinkDone)
                return;
            CurveMeasState& state = curveMeasState();
            if (!CurveMeasReadsCycle(answer, window.readOldCurve(), state.intCurveMeasCurveRead == kTrue)) {
                result = 0;
                return;
            }

            window.setWaitCursor(true);
            // Remembered outside the trapped block, so the cursor is put back after every early
            // return and after a run-time error, but not when it was never set.
            waitCursor = true;
            window.setStatusBar();
            SetTiming(kTimingTransfer, kFalse);
            result = fkt_MeasureReadMeasData(slot, kFalse);
            if (result != kLinkDone) {
                // Without measurement data the cycle is not acknowledged; only the polling timing
                // comes back, and the failed status is returned.
                SetTiming(kTimingMeasPolling, kFalse);
                return;
            }
            // Set before the point count is checked, so a cycle too short to keep also counts as
            // read for CurveMeasReadsCycle.
            state.intCurveMeasCurveRead = kTrue;
            MeasCycleData& cycle = measCycleData();
            if (cycle.intPointCount <= kFewestPoints) {
                result = Acknowledge(slot);
                return;
            }
            window.enableButtons(false);

            result = fkt_SerialSendQuery(slot, QStringLiteral("SCAL?"), answer, kTrue);
            if (result == kLinkDone) {
                result = fkt_FormatSplit4ParameterToSingle(answer, state.sngScalXMin, state.sngScalXMax,
                                                           state.sngScalYMin, state.sngScalYMax);
                if (result == kLinkDone)
                    result = fkt_SerialReadCurveAttributes(slot);
            }
            if (result != kLinkDone) {
                // From here on a failed read still acknowledges the cycle, and the status returned
                // is that of "REDY!", not of the read that failed.
                result = Acknowledge(slot);
                return;
            }
            result = fkt_SerialSendQuery(slot, QStringLiteral("MFKT?"), answer, kTrue);
            if (result != kLinkDone) {
                result = Acknowledge(slot);
                return;
            }
            const int16_t timeBased = answer == QLatin1String("Y=F(T)") ? kTrue : kFalse;
            result = fkt_MeasureReadCurve(slot, appSettings().bytComprimizeCurve, 0, timeBased);
            if (result != kLinkDone) {
                result = Acknowledge(slot);
                return;
            }
            // A curve without a returning part also gives kLinkDone and is stored. Only a failed
            // "XORG?" or "DERG?" prevents storing; the measurement data is shown either way.
            if (fkt_CurveMeasReadReturnCurve(slot) == kLinkDone)
                window.storeCurve();
            window.showMeasData();
            window.processEvents();
            result = Acknowledge(slot);
        },
        SilentTrap());
    if (waitCursor)
        window.setWaitCursor(false);
    return result;
}

// Reads the returning part and joins it to the curve already in measCycleData(), so
// fkt_MeasureReadCurve has to run first. Once "XORG?" and "DERG?" are answered, whatever is
// missing or unusable means no returning part, not an error.
int16_t fkt_CurveMeasReadReturnCurve(int16_t slot)
{
    MeasCycleData& cycle = measCycleData();
    CurveMeasState& state = curveMeasState();
    // The counts are cleared first, so each early return leaves no returning part of an earlier
    // cycle behind.
    state.intJoinedReturnCount = 0;
    cycle.intRewardCount = 0;
    cycle.intRewardShown = 0;
    if (!FirmwareAtLeast(kFirmwareReturnPart, slot))
        return kLinkDone;
    QString answer;
    int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("XORG?"), answer, kTrue);
    if (status != kLinkDone)
        return status;
    if (!IsNumeric(answer.trimmed()))
        return kLinkDone;
    cycle.sngXorg = static_cast<float>(Val(answer.trimmed()));
    status = fkt_SerialSendQuery(slot, QStringLiteral("DERG?"), answer, kTrue);
    if (status != kLinkDone)
        return status;
    cycle.strDergAnswer = answer;
    // The fifth field is the point count; 4 to 4000 is accepted, which also keeps the conversion
    // to int16_t in range.
    const QString countText = fkt_FormatExtractSpecParameter(answer, 5, true, kComma);
    // A count beyond what a curve-list row holds is no returning part.
    if (!IsNumeric(countText) || Val(countText) > kMostReturnPoints || Val(countText) <= kFewestPoints)
        return kLinkDone;
    const auto count = static_cast<int16_t>(Val(countText));
    QString answerX;
    QString answerY;
    if (fkt_SerialSendQuery(slot, QStringLiteral("RUEX?"), answerX, kTrue) != kLinkDone
        || fkt_SerialSendQuery(slot, QStringLiteral("RUEY?"), answerY, kTrue) != kLinkDone)
        return kLinkDone;
    // Only a returning part decoded in full is joined: nothing is made up past what came.
    if (fkt_FormatConvComprHexBufIntoIntArray(answerX, count, 0, cycle.intRewardRawX) != count
        || fkt_FormatConvComprHexBufIntoIntArray(answerY, count, 0, cycle.intRewardRawY) != count)
        return kLinkDone;
    // Set only after both axes are decoded: an incomplete decode may have written to the raw
    // arrays, but the count of 0 keeps them out of use.
    cycle.intRewardCount = count;
    fkt_RbdJoinCurveParts(cycle.intRewardCount, cycle.intPointCount, cycle.sngXorg, cycle.sngKx, cycle.sngMy,
                          cycle.sngKy, cycle.intRawX, cycle.sngCurveY, cycle.intRewardRawX, cycle.intRewardRawY,
                          cycle.sngRewardX, cycle.sngRewardY, cycle.sngJoinedX, cycle.sngJoinedY);
    cycle.intRewardShown = count;
    state.intJoinedReturnCount = count;
    return kLinkDone;
}

// Picks the list row for the next curve, from 1 to quantity, going round when the list is full.
// With quantity 5, count 3 and last 3 append row 4; count 5 and last 5 overwrite row 1; count 5
// and last 2 overwrite row 3.
int16_t CurveMeasNextEntry(int16_t count, int16_t last, int16_t quantity, bool& append)
{
    append = count < quantity;
    if (append)
        return static_cast<int16_t>(last + 1);
    return last >= quantity ? int16_t(1) : static_cast<int16_t>(last + 1);
}

// Moves the light one step between 0 and 6 and turns at the ends: 5 rising becomes 6 and falling,
// 1 falling becomes 0 and rising. Both ends lie outside the five visible places.
void CurveMeasLightStep(uint8_t& position, bool& rising)
{
    if (rising) {
        if (position < 6) {
            ++position;
            if (position == 6)
                rising = false;
        } else {
            rising = false;
            --position;
        }
    } else if (position > 0) {
        --position;
        if (position == 0)
            rising = true;
    }
}

// Position 3 gives ".. .."; at 0 and 6 no place is blanked and all five dots show.
QString CurveMeasLightDots(uint8_t position)
{
    QString dots(5, QLatin1Char('.'));
    if (position >= 1 && position <= 5)
        dots[position - 1] = QLatin1Char(' ');
    return dots;
}

// The counterpart of CurveMeasLightDots: the single dot stands exactly where the other text has
// its gap, and at 0 and 6 the text is blank.
QString CurveMeasLightDot(uint8_t position)
{
    QString dot(5, QLatin1Char(' '));
    if (position >= 1 && position <= 5)
        dot[position - 1] = QLatin1Char('.');
    return dot;
}

CurveMeasStatusTexts CurveMeasStatus(bool measuring, bool pollingTimerOn)
{
    CurveMeasStatusTexts t;
    const QString gap = QStringLiteral("  ");
    if (!measuring) {
        t.panel1 = fkt_SystemGetText(8107);
        t.panel2 = gap + fkt_SystemGetText(8106);
    } else {
        t.panel1 = fkt_SystemGetText(8105);
        t.panel2 = gap + fkt_SystemGetText(pollingTimerOn ? 8103 : 8104);
    }
    const CurveList& list = curveList();
    if (list.intCurveCount < 1) {
        t.panel3 = fkt_SystemGetText(8110);
    } else {
        int selected = 0;
        // Curve-list rows count from 1. With three curves and rows 1 and 3 selected, the text gets
        // "2" and "3".
        for (int16_t k = 1; k <= list.intCurveCount; ++k)
            if (list.arrSelected(k) != 0)
                ++selected;
        t.panel3 = TextWith(8108, QString::number(selected), QString::number(list.intCurveCount));
    }
    return t;
}

}  // namespace tormelle
