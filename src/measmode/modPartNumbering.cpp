/*
 * Writes the component, batch and part serial number of a fetched cycle into the station's
 * measurement state. The entry points choose between the device's rules and the group's, and both
 * ways go in the same order: component, batch, counter, serial text. The texts last used are
 * written back into the device or group record, so that the next cycle finds a change by comparing
 * with them, and the counters kept there carry the numbering on. The station's program name and
 * judgement must therefore be in the state before the call.
 */
#include "measmode/modPartNumbering.h"

#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

namespace {

QString ThreePlaces(int value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

/// The piece counter as a part number; a text that is no number within 32 bits gives 0, so the
/// cycle still reaches its acknowledge.
int32_t PieceCounterNumber(const QString& text)
{
    const QString t = text.trimmed();
    // A leading & is refused even where IsNumeric would take the text, so no prefixed notation
    // such as hexadecimal becomes a part number.
    if (!IsNumeric(t) || t.startsWith(QLatin1Char('&')))
        return 0;
    const double value = Val(t);
    // Checked on the double before CLng, so a text such as 3000000000 gives 0 instead of leaving
    // the 32-bit range.
    if (value < -2147483648.0 || value > 2147483647.0)
        return 0;
    return CLng(value);
}

// Looks at the start only: IO and any longer text beginning with it count as good, NIO does not.
bool Good(const QString& result) { return result.startsWith(QLatin1String("IO")); }

QString OrNotInit(const QString& text) { return text.isEmpty() ? kNotInit : text; }

void NumberSingleDevice(DeviceSlot& device, int16_t station, const QDate& date)
{
    MeasStationState& st = measStationState();
    const uint8_t rule = device.bytSerial;
    const bool perCharge = rule == kCounterPerCharge || rule == kCounterPerChargeGood;
    const bool perComponent = rule == kCounterPerComponent || rule == kCounterPerComponentGood;

    // Must be compared before the lines below make both texts equal; afterwards no change could be
    // seen.
    const bool componentChange = st.arrComponent(station) != device.strManualComponent && perComponent;
    if (device.bytComponent == kComponentProgramName)
        st.arrComponent(station) = st.arrProgramName(station);
    else if (device.bytComponent == kComponentManual)
        st.arrComponent(station) = OrNotInit(device.strManualComponent);
    device.strManualComponent = st.arrComponent(station);

    bool chargeChange = false;
    switch (device.bytCharge) {
    case kChargeDay:
    case kChargeWeek:
    case kChargeMonth:
        st.arrCharge(station) = MeasPeriodKey(device.bytCharge, date);
        break;
    case kChargeManual: {
        const QString charge = OrNotInit(device.strManualCharge);
        if (charge != st.arrCharge(station) && perCharge)
            chargeChange = true;
        st.arrCharge(station) = charge;
        break;
    }
    default:
        break;
    }
    // For the day, week and month rules a new period shows here: with 031 kept from the last cycle
    // and 032 today, a per-batch count restarts. The assignment that follows makes later cycles of
    // the same day compare equal.
    if (st.arrCharge(station) != device.strManualCharge && perCharge)
        chargeChange = true;
    device.strManualCharge = st.arrCharge(station);

    // Done before any counter + 1, so that the sum stays within 32 bits.
    if (device.lngSerialCount >= kPartCounterWrap)
        device.lngSerialCount = 1;
    const int32_t counter = device.lngSerialCount;
    const bool good = Good(st.arrResult(station));
    // A reference into the station's state: under the good-only rules a bad cycle leaves the
    // previous number standing, so after 7 a bad cycle is 7 again and the next good one 8. A batch
    // or component change gives 1 whatever the judgement.
    int32_t& part = st.arrPartCounter(station);
    switch (rule) {
    case kCounterPieceCounter: part = PieceCounterNumber(measCycleData().strPieceCounter); break;
    case kCounterPerCharge: part = chargeChange ? 1 : counter + 1; break;
    case kCounterPerComponent: part = componentChange ? 1 : counter + 1; break;
    case kCounterContinuous: part = counter + 1; break;
    case kCounterPerChargeGood: part = chargeChange ? 1 : good ? counter + 1 : part; break;
    case kCounterPerComponentGood: part = componentChange ? 1 : good ? counter + 1 : part; break;
    case kCounterContinuousGood: part = good ? counter + 1 : part; break;
    default: break;
    }
    st.arrPartSerial(station) = MeasPartSerialText(part, device.strSerialP1, device.strSerialP2);
    device.lngSerialCount = part;
}

void NumberGroupMember(int16_t station, const QDate& date)
{
    MeasStationState& st = measStationState();
    DeviceGroup& g = deviceGroup();

    // The group's component is one text for all members; a member whose previous component differs
    // from it restarts a per-component count.
    const bool componentChange = st.arrComponent(station) != g.strManualComponent;
    if (g.strManualComponent.isEmpty())
        g.strManualComponent = kNotInit;
    st.arrComponent(station) = g.strManualComponent;

    bool chargeChange = false;
    switch (g.bytChargeMode) {
    case kChargeDay:
    case kChargeWeek:
    case kChargeMonth:
        g.strCurrentCharge = MeasPeriodKey(g.bytChargeMode, date);
        break;
    case kChargeManual: {
        const QString charge = OrNotInit(g.strManualCharge);
        if (charge != g.strCurrentCharge)
            chargeChange = true;
        g.strCurrentCharge = charge;
        break;
    }
    default:
        break;
    }
    // A new period is seen by the first member of a group cycle only, since the next line makes
    // both texts equal; under the per-batch rule the others find the count already at 0.
    if (g.strCurrentCharge != g.strManualCharge)
        chargeChange = true;
    g.strManualCharge = g.strCurrentCharge;
    st.arrCharge(station) = g.strCurrentCharge;

    if (g.lngSerialCount == kPartCounterWrap)
        g.lngSerialCount = 0;
    switch (g.bytSerialCountMode) {
    case kGroupCounterPerCharge:
        if (chargeChange)
            g.lngSerialCount = 0;
        break;
    case kGroupCounterPerComponent:
        if (componentChange)
            g.lngSerialCount = 0;
        break;
    default:
        break;
    }
    // Every member of one group cycle gets the same number; the judgement advances the counter.
    if (g.bytSerialCountMode <= kGroupCounterContinuous)
        st.arrPartCounter(station) = g.lngSerialCount + 1;
    st.arrPartSerial(station) = MeasPartSerialText(st.arrPartCounter(station), g.strSerialP1, g.strSerialP2);
}

}  // namespace

QString MeasPeriodKey(uint8_t chargeRule, const QDate& date)
{
    switch (chargeRule) {
    case kChargeDay:
        return ThreePlaces(date.dayOfYear());
    case kChargeWeek: {
        // Weeks begin on Sunday; week 1 is the week that holds 1 January.
        const int firstWeekday = QDate(date.year(), 1, 1).dayOfWeek() % 7;  // Sunday 0 … Saturday 6
        // With 1 January on a Monday the offset is 1: Saturday the 6th gives (5 + 1) / 7 + 1 = 1,
        // Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
        return ThreePlaces((date.dayOfYear() - 1 + firstWeekday) / 7 + 1);
    }
    case kChargeMonth:
        return QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    default:
        return QString();
    }
}

QString MeasPartSerialText(int32_t partNumber, const QString& p1, const QString& p2)
{
    if (partNumber != 0 || (p1.isEmpty() && p2.isEmpty()))
        return p1 + fkt_FormatSerialNo(partNumber) + p2;
    return p1 + p2;
}

void subMeasUpdatePartNumbering(int16_t slot, int16_t station, uint8_t groupActive)
{
    subMeasUpdatePartNumberingOn(slot, station, groupActive, QDate::currentDate());
}

void subMeasUpdatePartNumberingOn(int16_t slot, int16_t station, uint8_t groupActive, const QDate& date)
{
    if (groupActive == 1)
        NumberGroupMember(station, date);
    else
        NumberSingleDevice(deviceList().slot(slot), station, date);
}

}  // namespace tormelle
