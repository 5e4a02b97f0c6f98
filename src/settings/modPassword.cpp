/*
 * Makes and checks salted password hashes, keeps track of open password prompts, and stores
 * instrument menu passwords enciphered in an ini file. A new hash is one text that ParseHash later
 * takes apart, so fkt_PasswordMakeHash and ParseHash must agree on the tag, the separator and the
 * field order. The stored secrets and the cipher key come from the shared appSettings(). Menu
 * passwords are written through the profile functions and read straight from the ini engine, with
 * the same cipher key setting on both ways.
 */
#include "settings/modPassword.h"

#include "records/AppSettings.h"
#include "settings/clsANSIcryptOld.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modOpenWindows.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace tormelle {

namespace {

const QString kHashTag = QStringLiteral("PBKDF2-SHA256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A higher count makes ParseHash refuse the text, which bounds the work a stored value can demand
// of one check.
constexpr int kMaxIterations = 10000000;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations, int keyBytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              static_cast<quint64>(keyBytes));
}

// Gathers the differences of all bytes instead of stopping at the first one, so the time taken
// does not tell where two keys of equal length part.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool SameText(const QString& a, const QString& b) { return SameBytes(a.toUtf8(), b.toUtf8()); }

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Takes a stored text apart and fills out only when every field holds; out may be null when just
// the form is asked for. A new hash has 32 hex digits of salt (16 bytes) and 64 of key (32 bytes).
bool ParseHash(const QString& stored, ParsedHash* out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kHashTag)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromHex(parts.at(3).toLatin1());
    // fromHex skips characters that are not hex digits, so the bytes are turned back into hex and
    // compared: "zz0a" decodes to one byte, gives "0a" again and is refused. Capital digits pass.
    if (salt.isEmpty() || key.isEmpty() || salt.toHex() != parts.at(2).toLatin1().toLower()
        || key.toHex() != parts.at(3).toLatin1().toLower())
        return false;
    if (out) {
        out->iterations = iterations;
        out->salt = salt;
        out->key = key;
    }
    return true;
}

// The cipher output never holds a double quote; one that begins or ends with a blank is stored in
// quotes, since the ini engine trims blanks around values.
QString QuoteIfNeeded(const QString& cipherText)
{
    if (cipherText.startsWith(QLatin1Char(' ')) || cipherText.endsWith(QLatin1Char(' ')))
        return QLatin1Char('"') + cipherText + QLatin1Char('"');
    return cipherText;
}

// Undoes QuoteIfNeeded. The size test keeps a lone quote, which both begins and ends the text,
// from being cut to nothing.
QString Unquote(const QString& stored)
{
    if (stored.size() >= 2 && stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')))
        return stored.mid(1, stored.size() - 2);
    return stored;
}

}  // namespace

QString fkt_PasswordMakeHash(const QString& password)
{
    QByteArray salt(kSaltBytes, '\0');
    // Fills the salt as four 32-bit words (16 / 4), so kSaltBytes must stay a multiple of 4 or the
    // last bytes would remain zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray key = Derive(password, salt, kPasswordHashIterations, kKeyBytes);
    return kHashTag + QLatin1Char('$') + QString::number(kPasswordHashIterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool fkt_PasswordIsHash(const QString& stored) { return ParseHash(stored, nullptr); }

bool fkt_PasswordMatches(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    ParsedHash hash;
    if (!ParseHash(stored, &hash))
        return SameText(typed, stored);
    // Iterations and key length come from the stored hash, so hashes made with other values still
    // match after the constants change.
    return SameBytes(Derive(typed, hash.salt, hash.iterations, static_cast<int>(hash.key.size())), hash.key);
}

bool fkt_PasswordPromptAccepts(const QString& typed, const QString& expected)
{
    if (expected.isEmpty())
        return typed.isEmpty();
    if (fkt_PasswordMatches(typed, expected))
        return true;
    const QString& master = appSettings().strMasterPassword;
    // An empty master password or an empty typed text ends here without a match, whatever the
    // stored master form is.
    return !master.isEmpty() && !typed.isEmpty() && fkt_PasswordMatches(typed, master);
}

namespace {

// One set for the whole program, built at its first use and shared by the two prompt functions
// below.
OpenWindowSet& openPrompts()
{
    static OpenWindowSet prompts;
    return prompts;
}

}  // namespace

void sub_PasswordPromptOpened(QObject* prompt) { openPrompts().opened(prompt); }

bool fkt_PasswordPromptOpen() { return openPrompts().any(); }

bool fkt_ProgramPasswordIsSet() { return !appSettings().strProgramPassword.isEmpty(); }

void sub_SetProgramPassword(const QString& newPassword)
{
    AppSettings& s = appSettings();
    // An empty password is kept as an empty text, not as the hash of one, because
    // fkt_ProgramPasswordIsSet tests only for emptiness.
    s.strProgramPassword = newPassword.isEmpty() ? QString() : fkt_PasswordMakeHash(newPassword);
    // A new password replaces whatever the file held.
    s.unreadKeys.erase(QStringLiteral("LICENCE\\User"));
}

QString fkt_GetServiceAccessCode() { return appSettings().strServiceAccessCode; }

int32_t fkt_SetUserPassword(const QString& storedPassword, const QString& file)
{
    // The write takes its value by a changeable reference and can use it up, so it gets a copy.
    QString value = storedPassword;
    return fkt_SystemWritePrivateProfileString(0, QStringLiteral("LICENCE"), QStringLiteral("User"), value, file, 0);
}

int32_t fkt_SetParameterPassword(int16_t check, const QString& section, const QString& key, const QString& password,
                                 const QString& file, int16_t /*allowOldCipher*/)
{
    return TrapErrors<int32_t>("fkt_SetParameterPassword", 0, [&]() -> int32_t {
        // This comes before the cipher key test: with check -1 an empty password gives 0 even when
        // no key is set.
        if (check == -1 && (password.isEmpty() || ProfileCommandVersionOk(key) != -1))
            return 0;
        const QString& cipherKey = appSettings().strMenuPasswordKey;
        if (cipherKey.isEmpty())
            return -1;
        clsANSIcryptOld cipher;
        cipher.Init(cipherKey);
        QString value = QuoteIfNeeded(cipher.Encrypt(password));
        // The firmware check is passed as 0 because it was already made above, on the plain
        // password; here the value is cipher text.
        return fkt_SystemWritePrivateProfileString(0, section, key, value, file, -1);
    });
}

QString fkt_GetParameterPassword(const QString& section, const QString& key, const QString& defaultValue,
                                 const QString& file)
{
    return TrapErrors<QString>("fkt_GetParameterPassword", QString(), [&]() -> QString {
        const QString& cipherKey = appSettings().strMenuPasswordKey;
        // Tested before the file is read, so without a cipher key the caller gets the empty text
        // and not the default.
        if (cipherKey.isEmpty())
            return QString();
        QString stored;
        // The default is handed back as it stands, without deciphering, so callers give it as
        // plain text.
        if (!IniEngine::instance().readValue(file, section, key, &stored))
            return defaultValue;
        clsANSIcryptOld cipher;
        cipher.Init(cipherKey);
        return cipher.Decrypt(Unquote(stored));
    });
}

}  // namespace tormelle
