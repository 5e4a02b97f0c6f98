#include "measmode/modMeasAcquire.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modStationBackoff.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modCycleAnswers.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasClinch.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasGroup.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasTick.h"
#include "measmode/modPartNumbering.h"
#include "cycledata/modDataProgram.h"
#include "cycledata/modMeasureRanges.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDateTime>
#include <array>
#include <optional>

namespace tormelle {

namespace {

/// The station's cycle time set to now: its text and the moment itself, read from the clock once.
void stampCycleTime(int16_t station)
{
    MeasStationState& st = measStationState();
    const QDateTime now = QDateTime::currentDateTime();
    st.arrCycleTime(station) = GeneralDateTimeText(now);
    st.arrCycleMoment(station) = now;
}

/// A message of the fetch, said once for its cycle: a fetch of the same cycle given up before may
/// have said it already.
void addStatusMessage(int16_t station, int32_t code, int text, int16_t status)
{
    int32_t& said = measStationState().arrFetchMessages(station);
    const int32_t bit = code >= 100 && code < 131 ? int32_t{1} << (code - 100) : 0;
    if ((said & bit) != 0)
        return;
    said |= bit;
    sub_MeasAddMessage(station, code, TextWith(text, QString::number(status)));
}

/// A station whose program number or name changed starts its evaluation anew.
void resetChangedProgram(int16_t station)
{
    sub_MeasureResetStationScaling(station);
    subMeasResetClinchStatistics(station);
    subMeasResetStation(station);
    measStationState().arrReleasePending(station) = 0;
}

using Choices = MeasFetchChoices;

bool hasFlags(int16_t station, int32_t mask) { return fkt_MeasCheckDataFlags(station, mask) == kTrue; }

/// "SCAL?" fields 1 to 4 into the station's scaling; a failed query is passed over.
void readManualScale(int16_t slot, int16_t station)
{
    QString answer;
    if (fkt_SerialSendQuery(slot, ManualScaleRequest(), answer, kTrue) != kLinkDone)
        return;
    // A field that is no number keeps the station's value: the scaling is no reason to stop a fetch.
    std::array<std::optional<float>, 4> scale;
    RaiseAnswerFault(ParseManualScale(answer, scale));
    MeasStationState& st = measStationState();
    PointArray<float>* targets[] = {&st.arrScale1, &st.arrScale2, &st.arrScale3, &st.arrScale4};
    for (size_t i = 0; i < 4; ++i) {
        if (scale[i])
            (*targets[i])(station) = *scale[i];
    }
}

}  // namespace

namespace {

bool evaluates(uint8_t level) { return level == 2 || level == 3; }

}  // namespace

bool MeasRecordsCurve(uint8_t level) { return level == 1 || level == 3; }

MeasFetchChoices::MeasFetchChoices(const DeviceSlot& device, const QString& result)
{
    const uint8_t good = device.bytDataCollectIO;
    const uint8_t bad = device.bytDataCollectNIO;
    const bool io = result.startsWith(QLatin1String("IO"));
    const bool ni = result.startsWith(QLatin1String("NI"));
    settings = evaluates(good) || evaluates(bad);
    tables = good == 3 || bad == 3;
    results = (io && evaluates(good)) || (ni && evaluates(bad));
    curve = (io && MeasRecordsCurve(good)) || (ni && MeasRecordsCurve(bad));
    everything = (io && good == 3) || (ni && bad == 3);
}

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
    cycle.intShowTrendCurve = 0;
    cycle.intShowEnvelopeCurve = 0;
    cycle.intReceivedCount = 0;
    cycle.intPointCount = 0;
    cycle.strResult = QStringLiteral("NV");
    cycle.strEnvelopeResult = QStringLiteral("NV");
    measStationState().arrResult(station) = QStringLiteral("NV");
    sub_DataResetEvaluationSwitches();
}

void subMeasResetClinchStatistics(int16_t station)
{
    MeasStationState& st = measStationState();
    auto zero = [station](auto& field) {
        if (field.isAllocated() && station <= field.ubound())
            field(station) = 0;
    };
    auto zeroClasses = [station](auto& classes) {
        if (classes.isAllocated() && station <= classes.ubound() && classes(station).isAllocated())
            classes(station).redim(1, kRbdClassCount);
    };
    for (PointArray<int32_t>* a : {&st.arrRbdStatCount, &st.arrRbdChartCount, &st.arrRbdMaxClassCount,
                                   &st.arrBpdStatCount, &st.arrBpdChartCount, &st.arrBpdMaxClassCount})
        zero(*a);
    for (PointArray<double>* a : {&st.arrRbdSum, &st.arrRbdSumSquares, &st.arrRbdMean, &st.arrBpdSum,
                                  &st.arrBpdSumSquares, &st.arrBpdMean})
        zero(*a);
    for (PointArray<float>* a : {&st.arrRbdStdDev, &st.arrRbdCpk, &st.arrRbdMin, &st.arrRbdMax, &st.arrBpdStdDev,
                                 &st.arrBpdCpk, &st.arrBpdMin, &st.arrBpdMax})
        zero(*a);
    zeroClasses(st.arrRbdClassBound);
    zeroClasses(st.arrRbdClassCount);
    zeroClasses(st.arrBpdClassBound);
    zeroClasses(st.arrBpdClassCount);
}

namespace {

/// The cycle data and the station's marks made ready for a new fetch.
void prepareFetch(int16_t slot, int16_t station)
{
    MeasCycleData& cycle = measCycleData();
    for (int w = 0; w < kMeasWindowCount; ++w) {
        cycle.sngWindowMinX[w] = kWindowExtremeUnset;
        cycle.sngWindowMinY[w] = kWindowExtremeUnset;
        cycle.sngWindowMaxX[w] = -kWindowExtremeUnset;
        cycle.sngWindowMaxY[w] = -kWindowExtremeUnset;
    }
    subMeasResetCycleData(station);
    stampCycleTime(station);
    cycle.lngErrorCode = kCycleNotComplete;
    subMeasPrepareDataFlags(slot, station);
}

/// The repeats of the fetch's queries, and whether the fetch gives up, leaving the cycle at the
/// instrument for the next poll: a query failed on the wire all the same, or the program could not be
/// read. The last fetch a cycle gets (after kFetchGiveUpsInARow in a row) gives up no more: it goes on
/// with what it can read, and the cycle is delivered as not complete.
class FetchTransfer {
public:
    explicit FetchTransfer(int16_t station)
        : m_last(measStationState().arrFetchGiveUps(station) >= kFetchGiveUpsInARow)
    {
        // The first fetch of a cycle: nothing said of it yet.
        if (measStationState().arrFetchGiveUps(station) == 0)
            measStationState().arrFetchMessages(station) = 0;
    }
    /// The last fetch the cycle gets.
    bool last() const { return m_last; }
    /// A query of the fetch failed on the wire after all its attempts.
    bool failedOnWire() const { return m_repeats.gaveUp(); }
    /// The fetch gives up: a query failed on the wire, and this is not the cycle's last fetch.
    bool gaveUp() const { return !m_last && m_repeats.gaveUp(); }
    void end() { m_repeats.end(); }
    /// A step failed in the last fetch: the cycle is delivered with what was read, not complete.
    void noteIncomplete() { m_incomplete = true; }
    bool incomplete() const { return m_incomplete; }

private:
    LinkTransferRepeats m_repeats;
    bool m_last = false;
    bool m_incomplete = false;
};

/// The fetch gives up: the cycle stays at the instrument, and the station rests for the pause of a
/// station that did not answer before it is polled and fetched again. Answers the fetch's result.
int16_t giveUpFetch(int16_t slot, int16_t station)
{
    ++measStationState().arrFetchGiveUps(station);
    LinkStationRest(slot);
    return kFalse;
}

/// Program number and name ("PRNR?", "PNAM?"); a station whose program changed starts its evaluation
/// anew and reads the program's measuring function ("MFKT?") again. False when the fetch gives up
/// because number or name failed on the wire (the message is added); one the instrument refused, or
/// any in the cycle's last fetch, is unknown (number -1, empty name): the station starts its
/// evaluation anew and the cycle is written with what is read, not complete.
bool readProgram(int16_t slot, int16_t station, FetchTransfer& transfer)
{
    MeasStationState& st = measStationState();
    const DeviceSlot& device = deviceList().slot(slot);
    QString answer;
    int16_t status = fkt_SerialSendQuery(slot, ProgramNumberRequest(), answer, kTrue);
    if (status != kLinkDone) {
        addStatusMessage(station, kMessageProgramNo, 8403, status);
        if (transfer.gaveUp())
            return false;
        transfer.noteIncomplete();
        answer.clear();
    }
    bool programChanged = false;
    // A program number that is no number cannot match any: the station starts its evaluation anew.
    const int16_t programNo = status == kLinkDone ? ParseProgramNumber(answer) : int16_t{-1};
    if (programNo != st.arrProgramNo(station) || programNo < 0) {
        resetChangedProgram(station);
        programChanged = true;
    }
    st.arrProtocolFile(station).clear();
    st.arrProgramNo(station) = programNo;

    status = fkt_SerialSendQuery(slot, ProgramNameRequest(), answer, kTrue);
    if (status != kLinkDone) {
        addStatusMessage(station, kMessageProgramName, 8404, status);
        if (transfer.gaveUp())
            return false;
        transfer.noteIncomplete();
        answer.clear();
    }
    if (answer != st.arrProgramName(station) || status != kLinkDone) {
        resetChangedProgram(station);
        programChanged = true;
    }
    st.arrProgramName(station) = answer;
    // The emptied set takes the slot's choices again: they describe this cycle as well.
    if (programChanged)
        subMeasPrepareDataFlags(slot, station);
    // The measuring function belongs to the program: read again for the new one (time-axis
    // rounding of the curve, the protocol's function).
    if (programChanged && (MeasRecordsCurve(device.bytDataCollectIO) || MeasRecordsCurve(device.bytDataCollectNIO))) {
        if (fkt_SerialSendQuery(slot, MeasuringFunctionRequest(), answer, kTrue) == kLinkDone)
            st.arrFunctionText(station) = answer;
        else
            st.arrFunctionText(station).clear();
    }
    return true;
}

/// The general data of the cycle, with "MERG?" and the curve attributes in its place when it is short
/// or incomplete. Nothing when the fetch goes on; else what the fetch returns: the cycle released
/// without data when the instrument answered the general data without any, 0 when the fetch gives
/// up (the cycle stays at the instrument for the next poll). In the cycle's last fetch it goes on
/// with what could be read, however little.
std::optional<int16_t> readGeneralData(int16_t slot, int16_t station, FetchTransfer& transfer)
{
    MeasCycleData& cycle = measCycleData();
    const int16_t status = fkt_MeasureReadMeasData(slot, kFalse, station);
    if (transfer.gaveUp()) {
        // The answer was lost or garbled on the wire however often it was asked.
        addStatusMessage(station, kMessageGeneralData, 8405, status);
        return giveUpFetch(slot, station);
    }
    if (status == kLinkFailed && !transfer.failedOnWire()) {
        addStatusMessage(station, kMessageGeneralData, 8405, status);
        transfer.end();
        measStationState().arrFetchGiveUps(station) = 0;
        // The cycle's piece counter was not read.
        return fkt_MeasSendReady(slot, station, -1) == kLinkDone ? kTrue : kFalse;
    }
    // Not read whole (failed on the wire in the cycle's last fetch, or refused by the instrument):
    // the cycle goes on with what the queries below give, and is written not complete.
    if (status != kLinkDone) {
        addStatusMessage(station, kMessageGeneralData, 8405, status);
        transfer.noteIncomplete();
    }
    if (cycle.intPointCount < 4 || status != kLinkDone) {
        QString merg;
        const int16_t mergStatus = fkt_SerialSendQuery(slot, CountersRequest(), merg, kTrue);
        if (mergStatus == kLinkDone)
            ParseCounters(merg, cycle);
        const int16_t attributes = fkt_SerialReadCurveAttributes(slot);
        if (transfer.gaveUp()) {
            addStatusMessage(station, kMessageGeneralData, 8405, status != kLinkDone ? status : mergStatus);
            return giveUpFetch(slot, station);
        }
        if (status != kLinkDone && mergStatus != kLinkDone && attributes != kLinkDone) {
            // The instrument stopped answering: nothing of this cycle could be read, so it stays at
            // the instrument for the next poll rather than being delivered with another cycle's data
            // (until its last fetch, which delivers it with nothing but its error code).
            addStatusMessage(station, kMessageGeneralData, 8405, status);
            if (!transfer.last())
                return giveUpFetch(slot, station);
            transfer.noteIncomplete();
        }
    }
    return std::nullopt;
}

/// The station takes the cycle whose general data was read: units, result, piece counter and the
/// labels of the part; the window shows the transfer of this station.
void takeCycle(int16_t slot, int16_t station, int32_t piece)
{
    MeasStationState& st = measStationState();
    const MeasCycleData& cycle = measCycleData();
    st.arrUnitX(station) = cycle.strUnitX;
    st.arrUnitY(station) = cycle.strUnitY;
    measStationView(station).transferring = true;
    reportMeasStation(station);
    st.arrResult(station) = cycle.strResult;
    st.arrPieceCounter(station) = piece;
    // The day of the fetch's start (its cycle time until the release).
    subMeasUpdatePartNumberingOn(slot, station, deviceGroup().bytGroupActive, st.arrCycleMoment(station).date());
}

// The data blocks after the general data, in the order the instrument gives them. Each step is
// false when its block could not be read: the block's bit is set in the cycle's error code, its
// message added, and the blocks after it are not read.

/// Envelope and trend settings (with their tables when `readTables`), then the window settings,
/// each once per program.
bool readSettingsBlocks(int16_t slot, int16_t station, const Choices& choices, bool readTables)
{
    MeasCycleData& cycle = measCycleData();
    const bool readSettings = !hasFlags(station, kDataEnvelopeSettings) && choices.settings;
    if (readSettings || readTables) {
        int16_t status = fkt_MeasReadEnvelopeSettings(slot, station, readTables ? kTrue : kFalse);
        if (status != kLinkDone) {
            cycle.lngErrorCode |= hasFlags(station, kDataEnvelopeSettings) ? kErrorEnvelopeCurves
                                                                          : kErrorEnvelopeSettings;
            addStatusMessage(station, kMessageEnvelopeSettings, 8409, status);
            return false;
        }
        status = fkt_MeasSaveEnvelopeSettings(station);
        if (status != 1) {
            cycle.lngErrorCode |= kErrorEnvelopeSave;
            addStatusMessage(station, kMessageEnvelopeSave, 8410, status);
            return false;
        }
    }
    if (!hasFlags(station, kDataWindowSettings) && choices.settings) {
        const int16_t status = fkt_MeasureGetWindowSettings(slot, station, kTrue);
        if (status != kLinkDone) {
            cycle.lngErrorCode |= kErrorWindowSettings;
            addStatusMessage(station, kMessageWindowSettings, 8407, status);
            return false;
        }
        subMeasSaveWindowSettings(station);
        subMeasSetDataFlags(station, kDataWindowSettings);
    }
    return true;
}

/// The window results with the station's own window settings; the envelope settings are put back
/// after them.
bool readWindowResults(int16_t slot, int16_t station, const Choices& choices)
{
    if (!choices.results)
        return true;
    MeasCycleData& cycle = measCycleData();
    subMeasRestoreWindowSettings(station);
    int16_t status = fkt_MeasureReadWindowResults(slot);
    if (status != kLinkDone) {
        cycle.lngErrorCode |= kErrorWindowResults;
        addStatusMessage(station, kMessageWindowResults, 8408, status);
        return false;
    }
    subMeasSaveWindowSettings(station);
    subMeasSetDataFlags(station, kDataWindowResults);
    status = fkt_MeasRestoreEnvelopeSettings(station);
    if (status < 0) {
        cycle.lngErrorCode |= kErrorEnvelopeRestore;
        addStatusMessage(station, kMessageEnvelopeRestore, 8411, status);
        return false;
    }
    return true;
}

/// The measured curve, the manual scaling and the extremes of the curve in the evaluation windows.
bool readMeasuredCurve(int16_t slot, int16_t station, const Choices& choices)
{
    if (!choices.curve)
        return true;
    MeasStationState& st = measStationState();
    const int16_t status =
        fkt_MeasureReadCurve(slot, appSettings().bytComprimizeCurve, programModel().TREN == 0 ? 1 : 0,
                             st.arrFunctionText(station) == QLatin1String("Y=F(T)") ? kTrue : kFalse);
    // A curve with fewer points than the cycle announced (an answer cut short, another's datagram
    // taken for it) was not read whole: its block failed.
    const int16_t outcome = status == kLinkDone && !MeasureCurveReadWhole() ? kLinkFailed : status;
    if (outcome != kLinkDone) {
        measCycleData().lngErrorCode |= kErrorCurve;
        addStatusMessage(station, kMessageCurve, 8412, outcome);
        return false;
    }
    if (appSettings().bytManualScale != 0)
        readManualScale(slot, station);
    if (hasFlags(station, kDataWindowResults))
        fkt_MeasureGetMinAndMaxWindowValues();
    subMeasSetDataFlags(station, kDataCurve);
    return true;
}

/// Envelope and trend results, the trend kept in step with the instrument's, and which of the
/// envelope and trend curves the cycle shows.
bool readEnvelopeResults(int16_t slot, int16_t station, const Choices& choices, bool readTables)
{
    MeasCycleData& cycle = measCycleData();
    if (choices.results) {
        const int16_t status = fkt_MeasReadEnvelopeResults(slot, station, readTables ? kFalse : kTrue);
        if (status != kLinkDone) {
            cycle.lngErrorCode |= kErrorEnvelopeResults;
            addStatusMessage(station, kMessageEnvelopeResults, 8413, status);
            return false;
        }
        subMeasResyncTrend(slot, station, choices.everything, cycle.lngErrorCode);
    }
    if (hasFlags(station, kDataEnvelopeResults) && choices.everything)
        cycle.intShowEnvelopeCurve = kTrue;
    if (hasFlags(station, kDataTrendValid)) {
        fkt_MeasCheckTrendTracking(slot, station);
        if (choices.everything)
            cycle.intShowTrendCurve = kTrue;
    }
    return true;
}

/// Clinch thickness settings, once per program (again at every cycle while "FRBD?" is not 1), then
/// the results with the station's own settings and the station's statistics.
bool readClinchBlocks(int16_t slot, int16_t station, const Choices& choices)
{
    MeasCycleData& cycle = measCycleData();
    if (!hasFlags(station, kDataClinchSettings) && choices.settings) {
        int16_t status = fkt_MeasReadRbdSettings(slot, station);
        if (status != kLinkDone) {
            if (!hasFlags(station, kDataClinchSettings))
                cycle.lngErrorCode |= kErrorClinchSettings;
            addStatusMessage(station, kMessageEnvelopeSettings, 8409, status);
            return false;
        }
        status = fkt_MeasSaveRbdSettings(station);
        if (status != 1) {
            cycle.lngErrorCode |= kErrorClinchSave;
            addStatusMessage(station, kMessageEnvelopeSave, 8410, status);
            return false;
        }
    }
    if (choices.results) {
        fkt_MeasRestoreRbdSettings(station);
        const int16_t status = fkt_MeasReadRbdResults(slot, station);
        if (status != kLinkDone) {
            cycle.lngErrorCode |= kErrorClinchResults;
            addStatusMessage(station, kMessageWindowResults, 8408, status);
            return false;
        }
        fkt_MeasSaveRbdSettings(station);
        sub_MeasUpdateRbdStatistics(station);
        subMeasSetDataFlags(station, kDataClinchResults);
    }
    return true;
}

/// How the envelope and trend bands are filled ("PresentationEnvelopeFillBase"), read again only
/// once the settings may have changed.
uint8_t envelopeFill()
{
    static std::optional<RegistryStamp> stamp;
    static uint8_t fill = 1;
    const std::optional<RegistryStamp> now = RegistryFollowedStamp();
    if (!now || now != stamp) {
        const double setting =
            Val(fkt_RegistryGetSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("1")));
        fill = setting >= 0.0 && setting < 255.5 ? CByte(setting) : uint8_t{1};
        stamp = now;
    }
    return fill;
}

/// The cycle just read drawn into the station's graph of the measurement window.
void showFetchedCycle(int16_t station)
{
    if (!measWindow())
        return;
    std::shared_ptr<MeasCycleDrawing> drawing = MakeMeasCycleDrawing();
    drawing->curve = hasFlags(station, kDataCurve);
    drawing->windows = drawing->curve && hasFlags(station, kDataWindowResults);
    drawing->showEnvelope = drawing->cycle.intShowEnvelopeCurve;
    drawing->showTrend = drawing->cycle.intShowTrendCurve;
    drawing->fill = envelopeFill();
    reportMeasStation(station, std::move(drawing));
}

/// The data blocks of a cycle with a curve (four points or more). A cycle whose blocks were all read
/// is shown and loses its "not complete" error code; one whose block failed keeps its code, and so
/// does one whose step failed in its last fetch. Curve attributes that the instrument refused leave
/// the cycle without its blocks, written with its general data and not complete; attributes that
/// failed on the wire leave the cycle for the next poll, and in its last fetch deliver it so.
void readDataBlocks(int16_t slot, int16_t station, const Choices& choices, FetchTransfer& transfer)
{
    MeasCycleData& cycle = measCycleData();
    if (cycle.intPointCount < 4)
        return;
    const int16_t status = fkt_SerialReadCurveAttributes(slot);
    if (status != kLinkDone) {
        addStatusMessage(station, kMessageCurveData, 8406, status);
        transfer.noteIncomplete();
        return;
    }
    subMeasSetDataFlags(station, kDataGeneral);

    // Asked before the settings are read, which mark the tables read.
    const bool readTables = !hasFlags(station, kDataEnvelopeCurves) && choices.tables;
    if (!readSettingsBlocks(slot, station, choices, readTables) || !readWindowResults(slot, station, choices)
        || !readMeasuredCurve(slot, station, choices) || !readEnvelopeResults(slot, station, choices, readTables)
        || !readClinchBlocks(slot, station, choices))
        return;

    showFetchedCycle(station);
    if (cycle.lngErrorCode == kCycleNotComplete && !transfer.incomplete())
        cycle.lngErrorCode = 0;
}

/// The closing of a delivered cycle: an instrument shared by several members is switched to the next
/// one's program, the instrument released for its next cycle (a refused acknowledge is repeated at
/// the next poll), then the data actions run.
int16_t releaseCycle(int16_t slot, int16_t station)
{
    MeasStationState& st = measStationState();
    subMeasSendNextMemberProgram(station);
    const int16_t ready = fkt_MeasSendReady(slot, station);
    st.arrReleasePending(station) = ready == kLinkDone ? 0 : kTrue;
    stampCycleTime(station);
    if (measModeHooks().runDataActions)
        measModeHooks().runDataActions(slot, station, measCycleData().lngErrorCode);
    return kTrue;
}

/// What taking a cycle changes of the station's and its device's part numbering, kept so that a
/// fetch given up on the wire leaves them as they were: the next poll fetches the cycle again.
class NumberingSnapshot {
public:
    NumberingSnapshot(int16_t slot, int16_t station) : m_slot(slot), m_station(station)
    {
        const MeasStationState& st = measStationState();
        const DeviceSlot& device = deviceList().slot(slot);
        const DeviceGroup& g = deviceGroup();
        m_piece = st.arrPieceCounter(station);
        m_result = st.arrResult(station);
        m_component = st.arrComponent(station);
        m_charge = st.arrCharge(station);
        m_partSerial = st.arrPartSerial(station);
        m_partCounter = st.arrPartCounter(station);
        m_deviceComponent = device.strManualComponent;
        m_deviceCharge = device.strManualCharge;
        m_deviceCount = device.lngSerialCount;
        m_groupComponent = g.strManualComponent;
        m_groupCharge = g.strManualCharge;
        m_groupCurrentCharge = g.strCurrentCharge;
        m_groupCount = g.lngSerialCount;
    }
    void restore() const
    {
        MeasStationState& st = measStationState();
        DeviceSlot& device = deviceList().slot(m_slot);
        DeviceGroup& g = deviceGroup();
        st.arrPieceCounter(m_station) = m_piece;
        st.arrResult(m_station) = m_result;
        st.arrComponent(m_station) = m_component;
        st.arrCharge(m_station) = m_charge;
        st.arrPartSerial(m_station) = m_partSerial;
        st.arrPartCounter(m_station) = m_partCounter;
        device.strManualComponent = m_deviceComponent;
        device.strManualCharge = m_deviceCharge;
        device.lngSerialCount = m_deviceCount;
        g.strManualComponent = m_groupComponent;
        g.strManualCharge = m_groupCharge;
        g.strCurrentCharge = m_groupCurrentCharge;
        g.lngSerialCount = m_groupCount;
    }

private:
    int16_t m_slot;
    int16_t m_station;
    int32_t m_piece = 0;
    QString m_result, m_component, m_charge, m_partSerial;
    int32_t m_partCounter = 0;
    QString m_deviceComponent, m_deviceCharge;
    int32_t m_deviceCount = 0;
    QString m_groupComponent, m_groupCharge, m_groupCurrentCharge;
    int32_t m_groupCount = 0;
};

/// The fetch proper, step by step; its result is fkt_MeasReadStationResult's.
int16_t readStationResult(int16_t station)
{
    MeasStationState& st = measStationState();
    const int16_t slot = st.arrDevice(station);
    prepareFetch(slot, station);
    // A query whose transfer fails is asked again; one that fails all the same gives the fetch up
    // before its acknowledge, so the cycle stays at the instrument and the next poll fetches it, but
    // only for a few fetches: the last one delivers what it could read. Only an answer of the
    // instrument's own that carries no data leads to the acknowledge without data.
    FetchTransfer transfer(station);

    // The fetch runs with the cycle-data time-outs; the tick switches back after it.
    const int16_t init = fkt_SerialInitInterface(kTimingMeasData, kFalse);
    if (init != kLinkDone) {
        addStatusMessage(station, kMessageInterface, 8402, init);
        return kFalse;
    }
    if (!readProgram(slot, station, transfer))
        return giveUpFetch(slot, station);
    if (transfer.gaveUp())
        return giveUpFetch(slot, station);
    if (const std::optional<int16_t> ended = readGeneralData(slot, station, transfer))
        return *ended;

    const int32_t piece = MeasPieceCounterValue(measCycleData().strPieceCounter);
    // A cycle delivered before whose acknowledge the instrument refused: acknowledged again only.
    if (st.arrReleasePending(station) == kTrue && piece >= 0 && piece == st.arrPieceCounter(station)) {
        transfer.end();
        st.arrFetchGiveUps(station) = 0;
        if (fkt_MeasSendReady(slot, station) == kLinkDone)
            st.arrReleasePending(station) = 0;
        stampCycleTime(station);
        return kFalse;
    }
    const NumberingSnapshot before(slot, station);
    takeCycle(slot, station, piece);

    const Choices choices(deviceList().slot(slot), measCycleData().strResult);
    readDataBlocks(slot, station, choices, transfer);
    transfer.end();
    // A station that restarted during the fetch lost its cycle: what was read before is all there
    // is, so it is written as read, not complete, and not left for a next poll that would find no
    // cycle. Asked once, briefly, where the fetch would give up.
    bool restarted = false;
    {
        std::optional<LinkPollWait> brief;
        if (transfer.gaveUp())
            brief.emplace();
        restarted = MeasureStationRestarted(slot, station);
    }
    if (restarted) {
        MeasCycleData& cycle = measCycleData();
        cycle.lngErrorCode |= kCycleNotComplete;
        sub_MeasAddMessage(station, kMessageFetchRestarted, TextWith(8441, QString::number(cycle.lngErrorCode)));
    } else if (transfer.gaveUp()) {
        before.restore();
        return giveUpFetch(slot, station);
    }
    st.arrFetchGiveUps(station) = 0;
    return releaseCycle(slot, station);
}

}  // namespace

void MeasStampCycleTime(int16_t station) { stampCycleTime(station); }

void MeasResetChangedProgram(int16_t station) { resetChangedProgram(station); }

void MeasTakeCycle(int16_t slot, int16_t station, int32_t piece) { takeCycle(slot, station, piece); }

void MeasShowFetchedCycle(int16_t station) { showFetchedCycle(station); }

int16_t fkt_MeasReadStationResult(int16_t station)
{
    MeasCycleData& cycle = measCycleData();
    return TrapErrorsHandled([&]() -> int16_t { return readStationResult(station); },
                             [&](const RuntimeError& e) -> int16_t {
                                 errorInfo().strErrDescription = e.description;
                                 errorInfo().lngErrNumber = e.number;
                                 sub_MeasAddMessage(station, kMessageFetchError,
                                                    TextWith(8418, QString::number(e.number),
                                                             QString::number(cycle.lngErrorCode), e.description));
                                 return kFalse;
                             });
}

}  // namespace tormelle
