#pragma once
// The common set-up of the link's tests: fresh link state, settings, device table and trace, a
// recording user interface, mocked serial ports, English texts with the wording the tests compare.

#include "MockSerialPort.h"

#include "link/CommContext.h"
#include "records/DeviceSlot.h"
#include "toolbox/modServices.h"

#include <QString>
#include <gtest/gtest.h>

namespace tormelle::test {

/// The English texts of the link that the tests compare with.
void SetLinkTexts();

/// The link's state as a program starts: communication state, settings, program state, device table,
/// trace and error information fresh, no Ethernet transport, no serial port system, the program's paths.
void ResetLinkState();

/// Bytes as the tests write them: "<EOT>05SR<STX>abc<ETX>" with the control characters named.
QByteArray Ctl(const QString& readable);

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// One station at slot 0 with this bus address (hardware field 3 of 10 or more: fast selection
    /// unless `separate`); the instrument port COM1 opened; short time-outs.
    void OpenBus(int address, bool separate = false, int32_t timeoutMs = 300);
    MockSerialPort& Instrument();
    MockSerialPortSystem* ports = nullptr;
    RecordingUiServices* ui = nullptr;
};

}  // namespace tormelle::test
