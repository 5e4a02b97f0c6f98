#pragma once
// The result counters of measurement mode: per device 24 hourly counters of good and of not-good
// cycles of the current day, and while a device group is active a daily counter of good, not-good and
// not-available cycles per member with the group's daily totals. A changed date restarts the day; a
// counter that reached the largest 32-bit value restarts all counters of its device (or of the group).

#include <QDateTime>
#include <cstdint>

namespace tormelle {

/// The day number of a date: whole days since 30 December 1899.
int32_t StatisticDayNumber(const QDate& date);

/// Counts a good cycle: the device slot, or in group mode the member index.
void sub_DataCountIo(int16_t index);
/// Counts a not-good cycle: the device slot, or in group mode the member index.
void sub_DataCountNio(int16_t index);
/// Counts a group cycle that the member did not deliver (group mode only; nothing otherwise).
void sub_DataCountNa(int16_t member);

/// Clears the 48 hourly counters of the device slot, whatever the group state; the date stays and the
/// group's counters are kept.
void sub_DataResetStatisticCounters(int16_t slot);
/// Clears every member's counters and the group's three totals; the date stays.
void sub_DataResetGroupStatisticCounters();

/// The counting above with the date and time given (the procedures take the present moment).
void DataCountAt(int16_t index, int kind, const QDateTime& now);
/// Kinds of DataCountAt.
inline constexpr int kCountIo = 0;
inline constexpr int kCountNio = 1;
inline constexpr int kCountNa = 2;

}  // namespace tormelle
