#pragma once
// Serial port names of the operating system behind the program's COM numbers.

#include <QString>
#include <optional>

namespace tormelle {

/// The system device of COM n: "COMn" on Windows; elsewhere the configured device when one is
/// given, else /dev/ttyS<n-1>.
QString PlatformComPortDevice(int comNumber, const QString& configuredDevice);
/// Whether the system offers that device as a serial port.
bool PlatformComPortExists(const QString& device);
/// The COM number that the system's name of a serial port gives: on Windows n of "COMn" (0 for any
/// other name); elsewhere none, as the names say nothing of it there (the settings decide).
std::optional<int> PlatformComPortNumberOfName(const QString& portName);
/// n of a Windows port name "COMn" (case ignored); 0 for any other name.
int ComPortNumberOfWindowsName(const QString& portName);

}  // namespace tormelle
