#pragma once
// The labels of every fetched cycle: component, batch (charge) and part serial number, by the
// numbering rules of the station's device or, while a device group is active, of the group. The
// batch is a period key of the date (day of the year, calendar week, month) or a text typed by hand;
// the part number follows the instrument's piece counter or runs in the PC.

#include <QDate>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Batch rules of a device and of the group.
enum ChargeRule : uint8_t {
    kChargeDay = 0,     ///< day of the year "001" to "366"
    kChargeWeek = 1,    ///< calendar week "001" to "054" (weeks from Sunday, week 1 holds 1 January)
    kChargeManual = 2,  ///< the text typed by hand ("Not Init" when empty)
    kChargeMonth = 3,   ///< month "01" to "12"
};

/// Component rules of a device.
enum ComponentRule : uint8_t {
    kComponentProgramName = 0,  ///< the program name read from the instrument
    kComponentManual = 1,       ///< the text typed by hand ("Not Init" when empty)
};

/// Counter rules of a device (`Serial`); rules 4 to 6 count good cycles only.
enum DeviceCounterRule : uint8_t {
    kCounterPieceCounter = 0,
    kCounterPerCharge = 1,
    kCounterPerComponent = 2,
    kCounterContinuous = 3,
    kCounterPerChargeGood = 4,
    kCounterPerComponentGood = 5,
    kCounterContinuousGood = 6,
};

/// Counter rules of the group (`bytSerialCountMode`).
enum GroupCounterRule : uint8_t {
    kGroupCounterPerCharge = 0,
    kGroupCounterPerComponent = 1,
    kGroupCounterContinuous = 2,
};

/// A counter that reaches this value starts again (1 for a device, 0 for the group).
inline constexpr int32_t kPartCounterWrap = 2147483646;

/// The text of an empty manual component or batch.
inline const QString kNotInit = QStringLiteral("Not Init");

/// The period key of a date by batch rule 0, 1 or 3; empty for any other rule.
QString MeasPeriodKey(uint8_t chargeRule, const QDate& date);

/// The part serial number: p1 + the number in SerialNoFormat places + p2; with number 0 and a text
/// part present only p1 + p2.
QString MeasPartSerialText(int32_t partNumber, const QString& p1, const QString& p2);

/// Labels the cycle just fetched for the station (today's date). groupActive 1: the group's rules.
void subMeasUpdatePartNumbering(int16_t slot, int16_t station, uint8_t groupActive);
/// The same for a given date.
void subMeasUpdatePartNumberingOn(int16_t slot, int16_t station, uint8_t groupActive, const QDate& date);

}  // namespace tormelle
