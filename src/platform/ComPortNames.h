#pragma once
// Serial port names of the operating system behind the program's COM numbers.

#include <QString>

namespace tormelle {

/// The system device of COM n: "COMn" on Windows; elsewhere the configured device when one is
/// given, else /dev/ttyS<n-1>.
QString PlatformComPortDevice(int comNumber, const QString& configuredDevice);
/// Whether the system offers that device as a serial port.
bool PlatformComPortExists(const QString& device);

}  // namespace tormelle
