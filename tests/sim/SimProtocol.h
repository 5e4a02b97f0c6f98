#pragma once
// Byte-level pieces of the instrument's two line protocols, written from the instrument's side:
// the block check, the payload scrambler, the compressed hexadecimal curve form and field helpers.
// Deliberately independent of the program's own link code, so that a misreading cannot hide on both
// sides at once.

#include <array>

#include <QByteArray>
#include <QList>
#include <QString>

namespace tormelle::sim {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kLf = 0x0A;
inline constexpr char kNak = 0x15;

/// Model number that opens the discovery answer.
inline constexpr const char* kModelNumber = "4720";
/// UDP port the instruments listen on unless told otherwise.
inline constexpr quint16 kDefaultUdpPort = 8364;
/// Number added to each serial-number digit to form the scrambler key.
inline constexpr int kDefaultScrambleConstant = 17;

/// Block check: exclusive-or of every byte after the first STX to the end (all bytes when there is
/// no STX), bit 7 set. Always 0x80..0xFF.
quint8 blockCheck(const QByteArray& bytes);

/// The three key bytes of a station: the 6th, 5th and 4th character of its serial number (0 when
/// missing or not a digit) plus the constant, each taken as a byte.
std::array<quint8, 3> scrambleKey(const QString& serialNumber, int constant);
/// Scrambles a payload (add, subtract, add, ... with the key cycle), every byte ORed with 0x80.
QByteArray scramble(const QByteArray& plain, const QString& serialNumber, int constant);
/// Reverses scramble() for 7-bit text.
QByteArray unscramble(const QByteArray& scrambled, const QString& serialNumber, int constant);

/// Upper-case hexadecimal of a difference in a 16-bit stream (two's complement in four places for
/// negative values, no leading zeros otherwise).
QByteArray hex16(int value);
/// Plain 16-bit hexadecimal of a raw sample, always four places ("KURV?" items).
QByteArray hex16Fixed(int value);

/// Compressed hexadecimal form of 16-bit samples: first value, then differences; three or more
/// equal differences in a row (never at the start) become "M" run-length "*" difference.
QByteArray encodeCompressedHex(const QList<int>& values);
/// Reads the compressed form back (the simulator's own reader, used for table writes and tests).
/// Returns false on a malformed text.
bool decodeCompressedHex(const QByteArray& text, QList<int>* values);

/// Splits at every comma; an empty text gives one empty field.
QList<QByteArray> splitFields(const QByteArray& text);

/// IPv4 address as eight upper-case hexadecimal places ("127.0.0.2" -> "7F000002").
QByteArray ipToHex(const QString& dotted);
/// Eight hexadecimal places back to a dotted address; empty on malformed input.
QString hexToIp(const QByteArray& hex);

}  // namespace tormelle::sim
