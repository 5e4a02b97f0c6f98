#pragma once
// IPv4 address texts in their three forms: dotted (192.168.1.5), dotted with three-digit parts
// (192.168.001.005) and eight hexadecimal digits, first part first, as the instrument's commands and
// answers carry them (C0A80105); and the address as a number for comparing two addresses.

#include <QString>
#include <cstdint>

namespace tormelle {

/// The hexadecimal form read right-aligned in eight places (missing places count as "0", only the
/// last eight count) as four three-digit groups, joined by "." when withDots.
QString fkt_FormatHexToIpAddress(const QString& hexText, bool withDots);
/// The dotted form as eight hexadecimal digits; the parts are read right-aligned, so a missing part
/// counts as a leading 0 ("192.168.1" gives 00C0A801). A part that is no number raises type
/// mismatch (13) for the caller's trap.
QString fkt_FormatIpAddressToHex(const QString& dottedText);
/// part1 × 16777216 + part2 × 65536 + part3 × 256 + part4, without overflow.
qint64 fkt_FormatIpAddressToNumber(const QString& dottedText);
/// The dotted form with every part written with at least three digits (an empty part stays empty).
QString fkt_FormatIpAddressFixedWidth(const QString& dottedText);
/// Upper-case hexadecimal text of at least two digits (a negative value as its 32-bit pattern).
QString fkt_FormatHexByte(qint64 number);
/// count characters from the position `start` characters from the right end (1 is the last) on; a
/// position before the first character gives "0".
QString fkt_FormatGetCharsFromRight(const QString& text, int start, int count);

}  // namespace tormelle
