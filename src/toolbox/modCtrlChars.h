#pragma once
// Control characters of the instrument line and the line break of texts and files.

#include <QString>

namespace tormelle {

inline constexpr char NUL = 0;
inline constexpr char SOH = 1;
inline constexpr char STX = 2;
inline constexpr char ETX = 3;
inline constexpr char EOT = 4;
inline constexpr char ENQ = 5;
inline constexpr char ACK = 6;
inline constexpr char LF = 10;
inline constexpr char CR = 13;
inline constexpr char NAK = 21;
inline constexpr char ESC = 27;

/// Line break of texts, files and the PLC line: CR LF.
inline const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace tormelle
