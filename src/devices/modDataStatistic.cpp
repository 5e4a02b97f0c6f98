/*
 * Every count runs through DataCountAt, which chooses between the group's member counters and a
 * slot's hourly counters, restarts them when the stored day number differs, and then increments
 * one counter. The public counting functions only add the kind and the present moment. The
 * counters and dates live in the shared device list and device group, so a reset here is visible
 * to everything that reads them.
 */
#include "devices/modDataStatistic.h"

#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/modErrorTrap.h"

#include <limits>

namespace tormelle {

namespace {

constexpr int32_t kCounterMax = std::numeric_limits<int32_t>::max();

bool groupMode() { return deviceGroup().bytGroupActive == 1; }

void resetHourCounters(DeviceSlot& slot)
{
    slot.lngHourIO.fill(0);
    slot.lngHourNIO.fill(0);
}

std::vector<int32_t>& memberCounters(DeviceGroup& g, int kind)
{
    // Any kind other than good or not-good selects the not-available counters.
    return kind == kCountIo ? g.lngMemberIoCount : kind == kCountNio ? g.lngMemberNioCount : g.lngMemberNaCount;
}

/// One more in the counter; at the largest value everything restarts and the counter shows 1.
template <typename Restart>
void countOne(int32_t& counter, Restart restart)
{
    if (counter < kCounterMax) {
        ++counter;
        return;
    }
    // The restart must come first because it also zeroes this counter. At 2147483647 the next
    // count leaves this one at 1 and its siblings at 0.
    restart();
    counter = 1;
}

}  // namespace

// Day 0 is 30 December 1899, so 1 January 1900 gives 2.
int32_t StatisticDayNumber(const QDate& date) { return static_cast<int32_t>(QDate(1899, 12, 30).daysTo(date)); }

void DataCountAt(int16_t index, int kind, const QDateTime& now)
{
    TrapErrors(
        "sub_DataCount",
        0,
        [&] {
            const int32_t today = StatisticDayNumber(now.date());
            if (groupMode()) {
                DeviceGroup& g = deviceGroup();
                std::vector<int32_t>& counters = memberCounters(g, kind);
                // Negative values are tested before the cast, which would turn -1 into a huge
                // index. Checking ahead of the date keeps a bad index from starting a new day.
                if (index < 0 || static_cast<size_t>(index) >= counters.size())
                    RaiseRuntimeError(kErrSubscript);
                // Any change of the date, also backwards, starts a new day.
                if (g.lngStatisticDate != today) {
                    sub_DataResetGroupStatisticCounters();
                    g.lngStatisticDate = today;
                }
                countOne(counters[static_cast<size_t>(index)], sub_DataResetGroupStatisticCounters);
                return 0;
            }
            // A slot has no not-available counter, so its date stays untouched too.
            if (kind == kCountNa)
                return 0;
            DeviceSlot& slot = deviceList().slot(index);
            if (slot.lngHourDate != today) {
                resetHourCounters(slot);
                slot.lngHourDate = today;
            }
            // Date and hour come from the same moment, so a count near midnight cannot mix two
            // days. 14:59 goes to index 14.
            const auto hour = static_cast<size_t>(now.time().hour());
            int32_t& counter = kind == kCountIo ? slot.lngHourIO[hour] : slot.lngHourNIO[hour];
            countOne(counter, [&] { resetHourCounters(slot); });
            return 0;
        },
        SilentTrap());
}

void sub_DataCountIo(int16_t index) { DataCountAt(index, kCountIo, QDateTime::currentDateTime()); }

void sub_DataCountNio(int16_t index) { DataCountAt(index, kCountNio, QDateTime::currentDateTime()); }

void sub_DataCountNa(int16_t member) { DataCountAt(member, kCountNa, QDateTime::currentDateTime()); }

void sub_DataResetStatisticCounters(int16_t slot)
{
    TrapErrors(
        "sub_DataResetStatisticCounters",
        0,
        [&] {
            resetHourCounters(deviceList().slot(slot));
            return 0;
        },
        SilentTrap());
}

void sub_DataResetGroupStatisticCounters()
{
    DeviceGroup& g = deviceGroup();
    // Filling keeps the vector sizes, so the reference countOne holds across this reset stays
    // valid.
    for (std::vector<int32_t>* counters : {&g.lngMemberIoCount, &g.lngMemberNioCount, &g.lngMemberNaCount})
        std::fill(counters->begin(), counters->end(), 0);
    g.lngStatisticTotalIo = 0;
    g.lngStatisticTotalNio = 0;
    g.lngStatisticTotalNa = 0;
}

}  // namespace tormelle
