#pragma once
// The request datagram of the Ethernet link: sequence numbers, the payload scrambling that the
// instrument speaks, and the block check. Pure functions; the sending lives in modEthernetLink.

#include "link/modLinkText.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Added to each of the three serial-number figures that make the scrambler key. The instrument
/// and every peer that speaks to it use the same number.
inline constexpr uint8_t kScramblerConstant = 17;

/// The three key bytes of one station.
using ScramblerKey = std::array<uint8_t, 3>;

/// Key of the station with this serial number: figures 6, 5 and 4 of the text (0 for a missing
/// or non-figure character) plus kScramblerConstant, each taken as a byte.
ScramblerKey ScramblerKeyFor(const QString& serialNo);
/// Scrambles in place: add, subtract, add … the key bytes in rotation, then bit 7 set.
void ScrambleBytes(QByteArray& bytes, const ScramblerKey& key);
/// Unscrambles in place: subtract, add, subtract … the key bytes in rotation, then bit 7 cleared.
void UnscrambleBytes(QByteArray& bytes, const ScramblerKey& key);

/// The block check of the link over bytes: exclusive-or of every byte after the first STX to the
/// end (all bytes when there is no STX), bit 7 set.
uint8_t BlockCheckOfBytes(const QByteArray& bytes);
/// The exclusive-or of `size` bytes (0 for none), eight at a time.
uint8_t XorOfBytes(const char* data, qsizetype size);

/// True when the command is a query: "?" at position 5 or 6 of its first six characters.
bool IsEthernetQuery(const QString& command);
/// True when the payload goes scrambled: the setting is 1 and the whole upper-cased command is
/// neither "INFO?" nor "IDEN?".
bool ShouldScramblePayload(const QString& command, int encryptSetting);
/// The same from the command's marks.
bool ShouldScramblePayload(const CommandMarks& marks, int encryptSetting);
/// True for a command that goes to the broadcast address ("IPEX! " anywhere, upper-cased).
bool IsBroadcastCommand(const QString& command);
/// The number that follows: 1 … 255, then 1 again (0 is never sent).
uint8_t NextUdpSequence(uint8_t current);
/// The sequence number's figures as a datagram carries it (no leading zeros) into `figures`; answers
/// how many (1 to 3).
int UdpSequenceFigures(uint8_t sequence, char (&figures)[3]);

/// STX, "0"/"1", ",", sequence, ",", payload (scrambled with the key when asked), ETX, block check.
QByteArray BuildRequestDatagram(const QString& command, uint8_t sequence, bool scramble, const ScramblerKey& key);
/// The same into `datagram`, whose room is used again where it is its own.
void BuildRequestDatagramInto(QByteArray& datagram, const QString& command, uint8_t sequence, bool scramble,
                              const ScramblerKey& key);

/// A station's stored address in the form the socket takes: each of the four dot-separated fields
/// reduced to its figures and minus signs and written as a whole number (192.168.001.010 gives
/// 192.168.1.10). A field without figures raises type mismatch (13).
QString NormaliseStationIp(const QString& storedAddress);

}  // namespace tormelle
