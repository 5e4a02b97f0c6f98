#pragma once
// Framing and sending of one request on the instrument link: selection of the station, the text
// frame with its block check, and the ACK/NAK handshake that ends the request.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Sends one request to the slot's station. 1 accepted; 0 NAK to "MALL?"/"AKRV?" or to a
/// long-answer query; -1 selection failed, refusal kept silent, or a trapped run-time error; -7
/// refusal reported; -11 no ACK/NAK in time; on Ethernet the status of the Ethernet transport
/// (-5 while none is installed).
int16_t fkt_SerialSendString(int16_t slot, const QString& command);

/// The serial line's part of fkt_SerialSendString: selection, the frame, the ACK/NAK handshake.
/// result holds the status set so far for a run-time error the caller traps.
int16_t SerialSendRequest(int16_t slot, const QString& command, bool longCommand, int16_t& result);

/// Block check character of a text: exclusive-or of the codes after the first STX through the
/// end (all codes when there is no STX), bit 7 set; 128 to 255.
int16_t fkt_SerialBlockCheck(const QString& text);
/// The same over bytes: everything after the first STX byte to the end.
int16_t fkt_SerialBlockCheckBytes(const QByteArray& bytes);

/// The two-character bus address text: "05" for 5, "12" for 12.
QString SerialAddressText(int16_t address);
/// Whether the command is one the instrument needs long to carry out ("DOHX!", "RACC!", …): its
/// acknowledgement and selection waits get 8000 ms more.
bool SerialIsLongCommand(const QString& command);

/// The report of a station that did not acknowledge the command (its caption, serial number, the
/// command and the notes).
QString SerialSendTimeoutText(int16_t slot, const QString& command);
/// The report of a command the instrument refused.
QString SerialRefusalText(const QString& command);

/// The line of the measurement window's messages for a command the instrument refused.
QString SerialRefusalMeasText(const QString& command);

/// -1 when the command starts with a long-answer query ("KURV?", "RYWE?", …), else 0.
int16_t SerialIsLongAnswerCommand(const QString& command);

}  // namespace tormelle
