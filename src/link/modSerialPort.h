#pragma once
// Setup of the instrument port and the PLC port, the answer and selection time-outs, and the raw
// input and output of the instrument port.

#include "link/SerialPort.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace tormelle {

/// Base value of the serial time-outs for a baud-rate index [ms]; 0 outside 0 to 10.
int32_t SerialBaseTimeout(int baudIndex);
/// Baud rate text of the instrument port for a baud-rate index ("9600" outside 0 to 10).
QString SerialBaudText(int baudIndex);
/// The instrument port's settings text for a baud-rate and data-format index, e.g. "9600,N,8,1".
QString SerialSettingsText(int baudIndex, int dataFormat);
/// Baud rate text of the PLC port: 1 "19200", 2 "38400", 3 "57600", 4 "115200", else "9600".
QString SpsBaudText(int spsBaudIndex);

/// Creates the port object when it is missing and sets its COM number to 1. 0, or -1 after a
/// run-time error.
int16_t fkt_SerialCreatePort(std::unique_ptr<SerialPort>& port);

/// Opens or reconfigures the instrument port for a timing mode. 1, -1 (setting unusable, failure)
/// or -5 (port unusable). showErrors -1 reports run-time failures through the error reporter.
int16_t fkt_SerialInitInterface(int16_t timingMode, int16_t showErrors);

/// Opens or reconfigures the COM port of the settings for the instrument (the serial line's part
/// of fkt_SerialInitInterface): 1, -1 (port number beyond COM16) or -5 (port not present); raises
/// run-time errors for the caller's trap.
int16_t SerialOpenInstrumentPort();

/// Sets the instrument port to a timing mode: where the line keeps its port across timings (a
/// socket on UDP) only the time-outs follow the mode, else as fkt_SerialInitInterface. 1, or -1
/// when the time-outs cannot be computed, or the status of fkt_SerialInitInterface.
int16_t fkt_SerialSetTiming(int16_t timingMode, int16_t showErrors);

/// The answer time-out of a timing mode at a baud rate [ms]; extraTime other than 0 adds 8000 ms.
/// Raises division by zero (11) or overflow (6) for unusable factors.
int32_t fkt_SerialAnswerTimeout(int16_t timingMode, int16_t baudIndex, int16_t extraTime);

/// Sets intTimingMode, lngAnswerTimeout and lngSelectTimeout; extraTime other than 0 adds 8000 ms.
/// Raises division by zero (11) or overflow (6) for unusable factors.
void sub_SerialSetTimeouts(int16_t timingMode, int16_t baudIndex, int16_t extraTime);

/// Opens the PLC port (a COM port or the TCP server). 1, -1 or -5.
int16_t fkt_SerialInitSpsInterface(int16_t showErrors);

/// The port, or a run-time error (91) when it is missing.
SerialPort& SerialRequirePort(const std::unique_ptr<SerialPort>& port);

/// Writes the text unchanged (one byte per character) to the instrument port; writes nothing on
/// Ethernet (LinkTransport::writeRaw). Always 1; a refused write raises a run-time error for the caller's trap.
int16_t fkt_SerialWriteRaw(const QString& text);

/// Everything waiting in the instrument port's input, one character per byte; empty when nothing
/// waits or the read fails.
QString fkt_SerialReadInput();

/// Number and text of the last outcome of the transport.
int16_t fkt_SerialGetLastErrorNo();
QString fkt_SerialGetLastErrorText();

/// -1 while one of the program's dialogs during which the PLC line and a start of measurement mode
/// wait is open (as the dialogs tell toolbox's modOpenWindows), else 0.
int16_t fkt_SerialIsAnyDialogOpen();

}  // namespace tormelle
