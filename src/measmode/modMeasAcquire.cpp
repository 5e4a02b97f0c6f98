#include "measmode/modMeasAcquire.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasTick.h"
#include "measwindow/modDataProgram.h"
#include "measwindow/modMeasureRanges.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modText.h"

#include <QDateTime>

namespace tormelle {

namespace {

QString nowText() { return GeneralDateTimeText(QDateTime::currentDateTime()); }

void addStatusMessage(int16_t station, int32_t code, int text, int16_t status)
{
    sub_MeasAddMessage(station, code, TextWith(text, QString::number(status)));
}

/// A station whose program number or name changed starts its evaluation anew.
void resetChangedProgram(int16_t station)
{
    sub_MeasureResetStationScaling(station);
    subMeasResetStation(station);
}

}  // namespace

void subMeasSetDataFlags(int16_t station, int32_t mask) { measStationState().arrDataBits(station) |= mask; }

int16_t fkt_MeasCheckDataFlags(int16_t station, int32_t mask)
{
    return fkt_MeasCheckFlags(measStationState().arrDataBits(station), mask);
}

int16_t fkt_MeasCheckFlags(int32_t bits, int32_t mask) { return (bits & mask) == mask ? kTrue : kFalse; }

void subMeasPrepareDataFlags(int16_t slot, int16_t station)
{
    const DeviceSlot& device = deviceList().slot(slot);
    int32_t& bits = measStationState().arrDataBits(station);
    bits &= ~kDataPerCycleMarks;
    if (device.bytDataCollectIO <= 3)
        bits |= 0x1 << device.bytDataCollectIO;
    if (device.bytDataCollectNIO <= 3)
        bits |= 0x100 << device.bytDataCollectNIO;
}

void subMeasResetStation(int16_t station)
{
    MeasStationState& st = measStationState();
    st.arrPieceCounter(station) = -1;
    st.arrDataBits(station) = 0;
}

void subMeasResetCycleData(int16_t station)
{
    MeasCycleData& cycle = measCycleData();
    cycle.intReceivedCount = 0;
    cycle.intPointCount = 0;
    cycle.strResult = QStringLiteral("NV");
    cycle.strEnvelopeResult = QStringLiteral("NV");
    measStationState().arrResult(station) = QStringLiteral("NV");
    sub_DataResetEvaluationSwitches();
}

int16_t fkt_MeasReadStationResult(int16_t station)
{
    MeasStationState& st = measStationState();
    MeasCycleData& cycle = measCycleData();
    return TrapErrorsHandled(
        [&]() -> int16_t {
            const int16_t slot = st.arrDevice(station);
            for (int w = 0; w < kMeasWindowCount; ++w) {
                cycle.sngWindowMinX[w] = kWindowExtremeUnset;
                cycle.sngWindowMinY[w] = kWindowExtremeUnset;
                cycle.sngWindowMaxX[w] = -kWindowExtremeUnset;
                cycle.sngWindowMaxY[w] = -kWindowExtremeUnset;
            }
            subMeasResetCycleData(station);
            st.arrCycleTime(station) = nowText();
            cycle.lngErrorCode = kCycleNotComplete;
            subMeasPrepareDataFlags(slot, station);

            // The fetch runs with the cycle-data time-outs; the tick switches back after it.
            const int16_t init = fkt_SerialInitInterface(kTimingMeasData, kFalse);
            if (init != kLinkDone) {
                addStatusMessage(station, kMessageInterface, 8402, init);
                return kFalse;
            }

            QString answer;
            int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("PRNR?"), answer, kTrue);
            if (status != kLinkDone) {
                addStatusMessage(station, kMessageProgramNo, 8403, status);
                return kFalse;
            }
            const int16_t programNo = CInt(answer);
            if (programNo != st.arrProgramNo(station))
                resetChangedProgram(station);
            st.arrProtocolFile(station).clear();
            st.arrProgramNo(station) = programNo;

            status = fkt_SerialSendQuery(slot, QStringLiteral("PNAM?"), answer, kTrue);
            if (status != kLinkDone) {
                addStatusMessage(station, kMessageProgramName, 8404, status);
                return kFalse;
            }
            if (answer != st.arrProgramName(station))
                resetChangedProgram(station);
            st.arrProgramName(station) = answer;

            // General data: piece counter, not-good counter and result word, then the curve
            // attributes (units, scaling, announced points).
            QString merg;
            if (fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), merg, kTrue) == kLinkDone) {
                const QString comma = QStringLiteral(",");
                cycle.strPieceCounter = fkt_FormatExtractSpecParameter(merg, 1, false, comma);
                cycle.strNioCounter = fkt_FormatExtractSpecParameter(merg, 2, false, comma);
                cycle.strResult = fkt_FormatExtractSpecParameter(merg, 3, false, comma);
            }
            fkt_SerialReadCurveAttributes(slot);

            st.arrUnitX(station) = cycle.strUnitX;
            st.arrUnitY(station) = cycle.strUnitY;
            if (MeasWindowAccess* window = measWindow())
                window->setBusyPointer(true);
            st.arrResult(station) = cycle.strResult;
            st.arrPieceCounter(station) = CLng(cycle.strPieceCounter);

            if (cycle.intPointCount >= 4) {
                status = fkt_SerialReadCurveAttributes(slot);
                if (status != kLinkDone) {
                    addStatusMessage(station, kMessageCurveData, 8406, status);
                    return fkt_MeasSendReady(slot, station) == kLinkDone ? kTrue : kFalse;
                }
                subMeasSetDataFlags(station, kDataGeneral);
                if (cycle.lngErrorCode == kCycleNotComplete)
                    cycle.lngErrorCode = 0;
            }

            const int16_t ready = fkt_MeasSendReady(slot, station);
            st.arrCycleTime(station) = nowText();
            return ready == kLinkDone ? kTrue : kFalse;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_MeasAddMessage(station, kMessageFetchError,
                               TextWith(8418, QString::number(e.number), QString::number(cycle.lngErrorCode),
                                        e.description));
            return kFalse;
        });
}

}  // namespace tormelle
