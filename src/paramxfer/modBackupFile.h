#pragma once
// The parameter backup file: one text file in ini form per instrument with its basic settings
// (section COMMON), its interface settings (ETHERNET, PROFIBUS), up to eight measurement programs
// (PROGRAM0 to PROGRAM7) and the checksum section SECURITY32, each setting under the instrument's
// own mnemonic. The download writes it key by key; here are its names and the forms its values take.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Sections in file order.
inline constexpr char kSectionCommon[] = "COMMON";
inline constexpr char kSectionEthernet[] = "ETHERNET";
inline constexpr char kSectionProfibus[] = "PROFIBUS";
inline constexpr char kSectionProgramPrefix[] = "PROGRAM";
/// "PROGRAM" and the program number.
QString fkt_BackupProgramSection(int program);

/// The value of SOURCE in a whole-instrument backup.
inline constexpr char kBackupSource[] = "0";
/// How many programs an instrument holds.
inline constexpr int kBackupPrograms = 8;

/// Numeric form: the answer with only 0-9 "." "-" "," kept (an exponent form passes whole); an
/// empty answer gives "0".
QString fkt_BackupNumericForm(const QString& answer);
/// Number form: four significant figures with "." (3 decimals below 9.9999, 2 below 99.999, 1
/// below 999.99, none above), cut, not rounded; 5 gives "5.000".
QString fkt_BackupNumberForm(float value);
/// Four numbers (and two numbers): the first fields of the answer, each reduced to 0-9 "." "-",
/// in number form joined by ","; the values go to `values` too. A missing field counts as 0.
QString fkt_BackupFourNumbers(const QString& answer, float values[4]);
QString fkt_BackupTwoNumbers(const QString& answer, float values[2]);
/// Switch-point form: field 1, field 2 in numeric form, field 3; an answer of fewer fields as it is.
QString fkt_BackupSwitchPointForm(const QString& answer);
/// BZUG: "ABSOLUT" as "ABS", "BLOCK" as "END", "TRIGGER" as "TRI" (whole-text matches), else as answered.
QString fkt_BackupBzugForm(const QString& answer);
/// MERG: numeric form without one trailing ",".
QString fkt_BackupMergForm(const QString& answer);
/// A field of an answer reduced to 0-9 "." "-" (field from 1).
QString fkt_BackupNumericField(const QString& answer, int field);
/// Byte: a field reduced to 0-9 "." "-" as a whole number 0 to 255 in decimal. A field that is no
/// such number (an empty one among them) raises the run-time error of the conversion.
QString fkt_BackupByteField(const QString& answer, int field, uint8_t* value = nullptr);
/// A field of an answer (field from 1) in number form; a field that is no number counts as 0.
QString fkt_BackupNumberField(const QString& answer, int field, float* value = nullptr);

/// Whether a program is left out of the backup: only with Noname 0, when its name is "Programm"
/// followed by its own number (no blank) or nine minus signs.
bool fkt_BackupProgramSkipped(const QString& name, int program, uint8_t noname);

/// An envelope table of the older firmware (a plain list of absolute hexadecimal values) as a
/// compressed hexadecimal curve list of `count` values (missing values count as 0). Empty when the
/// list cannot be read.
QString fkt_BackupConvertOldTable(const QString& hexList, int16_t count);

}  // namespace tormelle
