#pragma once
// The checksum section of the program's data files (parameter backups, statistics files, cycle and
// group protocols): section "SECURITY32", key "Value", a CRC-16 (polynomial 0x8005, initial value 0,
// no reflection, no final XOR; check value 65256 for "123456789") over the file's text before that
// section with NUL characters, blanks (character 32) and CR LF pairs left out. Files of earlier
// versions carry a section "SECURITY"; it is verified, never written. A damage check only.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Verdicts of fkt_ToolsControlChecksumOK.
enum ChecksumVerdict : uint8_t {
    kChecksumNotNumber = 0,     ///< the stored value is not a number (or an error came first)
    kChecksumValid = 1,         ///< the stored value equals the file's checksum
    kChecksumChanged = 2,       ///< the file was changed
    kChecksumMissing = 3,       ///< the file has no checksum
    kChecksumNotComputable = 4, ///< the checksum cannot be computed
};

/// The CRC-16 of a text's Windows-1252 bytes (0 to 65535).
int32_t fkt_ToolsCRC32(const QString& text);
int32_t ChecksumCrc16(const QByteArray& bytes);
/// The covered bytes of a file's text in the current form: NULs, blanks and CR LF pairs removed,
/// cut before the first "[SECURITY32]".
QByteArray ChecksumCoveredBytes(const QByteArray& fileBytes);
/// Whether nothing but the checksum's own line (and its line end) stands after the file's checksum
/// section header "[SECURITY32]": a file with any section, key or text behind its checksum fails the
/// check, as that text is not covered.
bool ChecksumEndsTheFile(const QByteArray& fileBytes);
/// The checksum of a file's bytes in the older form (section "SECURITY"; every section but that one
/// covered as the system's section reader handed it over). The caller keeps to the older form's size.
int32_t ChecksumOldFormOfBytes(const QByteArray& fileBytes);
/// The most bytes of a file in the older form whose checksum can be computed.
inline constexpr qint64 kChecksumOldFormMostBytes = 32000;
/// The file's checksum, or -1 when it cannot be computed. form is set to -1 for the current form,
/// 0 for the older one (looked for only when detectOldForm is -1).
int32_t fkt_ToolsCalculateFileChecksum(const QString& path, int16_t& form, int16_t detectOldForm);
/// Writes the checksum of a finished file into its section "SECURITY32": -1 when written. An earlier
/// section with text behind it moves to the end of the file, so that the checksum covers that text.
int16_t fkt_ToolsSetChecksumEntry(const QString& path);
/// Verifies a file: see ChecksumVerdict. A file with anything but its line end after the checksum
/// value is changed (2): the checksum does not cover it.
uint8_t fkt_ToolsControlChecksumOK(const QString& path);
/// A verdict as the group protocols show it: texts 3525 ("OK"), 3524 ("Not OK"), 3523 ("Not found")
/// for verdicts 1 to 3, "???" for 4, empty for any other.
QString ChecksumVerdictText(uint8_t verdict);

}  // namespace tormelle
