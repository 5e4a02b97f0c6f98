#pragma once
// Common set-up of the device tests: fresh device table, list view, group, link state, settings and
// run state; a recording user interface; English texts; folders below the test's temporary root.

#include "records/DeviceSlot.h"
#include "toolbox/modServices.h"

#include <QString>
#include <gtest/gtest.h>

namespace tormelle::test {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Adds a slot in use with a bus address, serial number and caption (and a row in the list view).
    int AddStation(int16_t address, const QString& serialNo, const QString& caption = QString(),
                   const QString& ip = QStringLiteral("0.0.0.1"));
    RecordingUiServices* ui = nullptr;
};

/// Points the instrument port (COM1) at the simulator's serial bus on that pseudo-terminal with the
/// program's default line settings and its default time-outs (factor 1: a second to open a station,
/// twelve for a transfer), which an answering station meets also on a heavily loaded machine.
void UseSerialBus(const QString& portName);

/// The English text of a number (the test runs in English).
QString Text(int number);

}  // namespace tormelle::test
