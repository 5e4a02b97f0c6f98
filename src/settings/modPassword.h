#pragma once
// Passwords of the program and of the instruments.
//  - The program password, the master password of the password prompt, the service-menu access code
//    and the default program password are only ever compared: they are kept as salted PBKDF2 hashes
//    ("PBKDF2-SHA256$<iterations>$<salt hex>$<key hex>"). A stored value that is not in that form is
//    compared as it stands. No stored password is ever shown.
//  - The instrument's menu passwords (MPAS, UPAS) must be sent back to an instrument, so they are
//    kept reversible with the program's own cipher (clsANSIcryptOld) and the key of the settings.
// The secrets themselves live in the settings file's section [SERVICE]; where a key is absent, that
// secret does not exist (no master password, service menu closed, no default password).

#include <QString>
#include <cstdint>

class QObject;

namespace tormelle {

/// Iterations of a new hash.
inline constexpr int kPasswordHashIterations = 100000;

/// A new salted hash of a password.
QString fkt_PasswordMakeHash(const QString& password);
/// Whether a stored value has the hash form.
bool fkt_PasswordIsHash(const QString& stored);
/// Whether a typed text matches a stored value (a hash, or a plain value compared exactly).
/// An empty stored value matches only an empty text.
bool fkt_PasswordMatches(const QString& typed, const QString& stored);

/// The rule of the program-password prompt: with the expected value (stored form) in
/// strExpectedPassword, a typed text is accepted when it matches that value or the master password.
/// With an empty expected value only an empty text closes the prompt, and the master password
/// cannot grant.
bool fkt_PasswordPromptAccepts(const QString& typed, const QString& expected);
/// The password prompt tells it from its start until it ends (or is destroyed): meanwhile no second
/// prompt is shown, and no caller takes the open prompt's answer for its own.
void sub_PasswordPromptOpened(QObject* prompt);
/// Whether a password prompt is open.
bool fkt_PasswordPromptOpen();

/// Whether a program password is set (not empty).
bool fkt_ProgramPasswordIsSet();
/// Sets a new program password: its hash goes into strProgramPassword of AppSettings (saved with
/// the settings file).
void sub_SetProgramPassword(const QString& newPassword);
/// The stored form of the service-menu access code (for strExpectedPassword); empty when the
/// service menu is closed.
QString fkt_GetServiceAccessCode();

/// Writes the stored form of the program password into the settings file ([LICENCE] User).
/// The result of the write (1 written, 0 not).
int32_t fkt_SetUserPassword(const QString& storedPassword, const QString& file);

/// Stores an instrument menu password enciphered. With check -1 an empty password, or a key the
/// current station's firmware does not know, writes nothing and gives 0. Without a cipher key in
/// the settings nothing is written and the result is -1. Otherwise the result of the write.
/// allowOldCipher is kept for the callers' sake.
int32_t fkt_SetParameterPassword(int16_t check, const QString& section, const QString& key, const QString& password,
                                 const QString& file, int16_t allowOldCipher);
/// Reads an instrument menu password: the deciphered text, the default when the file holds no such
/// entry, or the empty text when there is no cipher key in the settings.
QString fkt_GetParameterPassword(const QString& section, const QString& key, const QString& defaultValue,
                                 const QString& file);

}  // namespace tormelle
