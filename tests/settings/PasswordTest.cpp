/*
 * Exercises password handling from the bare cipher up to the device file. The cipher tests build a
 * keyed table and check that enciphering is reversible and gives characters an ini value can hold.
 * The hash and prompt tests cover salted hashes, stored values that are no hash, and the master
 * password. The menu password tests then write and read passwords through a file under the key in
 * the application settings. Those settings are shared by the process, so tests that use them begin
 * with resetAppSettings().
 */
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/clsANSIcryptOld.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::writeTempFile;

namespace {

// The menu password tests store this same key in strMenuPasswordKey, so Cipher() gives the
// enciphered form that the settings functions write.
const QString kKey = QStringLiteral("quintar5827RnWorkdesk");

clsANSIcryptOld Cipher(const QString& key = kKey)
{
    clsANSIcryptOld c;
    c.Init(key);
    return c;
}

// Gives the 221 codes from 32 to 252 as text. Codes outside this range do not survive the cipher,
// so a round trip can only be expected for these.
QString AllStorableCharacters()
{
    QByteArray codes;
    for (int c = 32; c <= 252; ++c)
        codes += static_cast<char>(c);
    return FromAnsi(codes);
}

}  // namespace

TEST(MenuPasswordCipher, TheTableIsAPermutation)
{
    // auto makes a copy of the table, which therefore outlives the temporary cipher.
    const auto table = Cipher().table();
    QSet<int32_t> values;
    for (int32_t v : table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
        values.insert(v);
    }
    // With the values held to 0 to 255, 256 different ones mean that no code is left out. A
    // repeated entry would make two characters encipher alike, and deciphering could not tell them
    // apart.
    EXPECT_EQ(values.size(), 256);
}

TEST(MenuPasswordCipher, DecryptUndoesEncryptForEveryStorableCharacter)
{
    const clsANSIcryptOld c = Cipher();
    const QString text = AllStorableCharacters();
    const QString enciphered = c.Encrypt(text);
    EXPECT_EQ(enciphered.size(), text.size());
    EXPECT_NE(enciphered, text);
    EXPECT_EQ(c.Decrypt(enciphered), text);
    EXPECT_EQ(c.Encrypt(text), enciphered) << "the same key and text give the same output";
}

TEST(MenuPasswordCipher, OutputIsSafeAsAnIniValue)
{
    // The doubled text has 442 characters, more than the table's 256 entries, so the output is
    // also checked after the table has wrapped. The one-letter key covers a key far shorter than
    // the table.
    for (const QString& key : {kKey, QStringLiteral("a"), QStringLiteral("another key")}) {
        const QString out = Cipher(key).Encrypt(AllStorableCharacters() + AllStorableCharacters());
        const QByteArray codes = ToAnsi(out);
        EXPECT_FALSE(codes.contains('"'));
        EXPECT_FALSE(codes.contains(','));
        EXPECT_FALSE(codes.contains('^'));
        // Where char is signed, codes from 128 up are negative; without the cast they would fail
        // the comparison with 32.
        for (char ch : codes)
            EXPECT_GE(static_cast<unsigned char>(ch), 32);
    }
}

TEST(MenuPasswordCipher, LongTextsWrapTheTableAndOddCharactersBecomeUnderscores)
{
    const clsANSIcryptOld c = Cipher();
    const QString text(300, QLatin1Char('x'));
    const QString out = c.Encrypt(text);
    EXPECT_EQ(out.size(), 300);
    // Equal letters make the position the only thing that changes the output: character 256 uses
    // entry 0 again, and 300 - 256 leaves 44 characters to compare.
    EXPECT_EQ(out.mid(256, 44), out.left(44)) << "entries 0 to 43 are used again";
    EXPECT_EQ(c.Decrypt(c.Encrypt(QStringLiteral("a\tb\u00FEc"))), QStringLiteral("a_b_c"));
}

TEST(MenuPasswordCipher, AnEmptyKeyLeavesTheTableUnchanged)
{
    clsANSIcryptOld c = Cipher();
    const auto before = c.table();
    // The cipher already holds the table of kKey here; an empty key must not reset or reshuffle
    // it.
    c.Init(QString());
    EXPECT_EQ(c.table(), before);
}

TEST(PasswordHash, SaltedHashesVerify)
{
    // Letters outside the hex digits: the salt and key in hex never hold the password by chance.
    const QString a = fkt_PasswordMakeHash(QStringLiteral("Pw9462"));
    const QString b = fkt_PasswordMakeHash(QStringLiteral("Pw9462"));
    EXPECT_TRUE(fkt_PasswordIsHash(a));
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_FALSE(a.contains(QStringLiteral("Pw9462")));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("Pw9462"), a));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("Pw9462"), b));
    EXPECT_FALSE(fkt_PasswordMatches(QStringLiteral("Pw9463"), a));
    EXPECT_FALSE(fkt_PasswordMatches(QString(), a));
}

TEST(PasswordHash, ValuesThatAreNoHashAreComparedExactly)
{
    struct Case { const char* stored; const char* typed; bool match; };
    // The value with 0 in its second field looks like a hash but is not taken for one, so typing
    // exactly that text matches. Comparison is by case: Kaplunt and kaplunt differ.
    const Case cases[] = {{"Kaplunt", "Kaplunt", true}, {"Kaplunt", "kaplunt", false}, {"", "", true}, {"", "x", false},
                          {"PBKDF2-SHA256$0$00$00", "PBKDF2-SHA256$0$00$00", true},
                          {"PBKDF2-SHA256$100$zz$00", "x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(fkt_PasswordMatches(QString::fromLatin1(c.typed), QString::fromLatin1(c.stored)), c.match) << c.stored;
    EXPECT_FALSE(fkt_PasswordIsHash(QStringLiteral("PBKDF2-SHA256$0$00$00")));
}

TEST(PasswordPrompt, AcceptsTheExpectedOrTheMasterPassword)
{
    resetAppSettings();
    appSettings().strMasterPassword = fkt_PasswordMakeHash(QStringLiteral("_BravoKettle5827_"));
    const QString expected = fkt_PasswordMakeHash(QStringLiteral("1234"));
    EXPECT_TRUE(fkt_PasswordPromptAccepts(QStringLiteral("1234"), expected));
    EXPECT_TRUE(fkt_PasswordPromptAccepts(QStringLiteral("_BravoKettle5827_"), expected));
    EXPECT_FALSE(fkt_PasswordPromptAccepts(QStringLiteral("_bravokettle5827_"), expected)) << "other case is refused";
    EXPECT_FALSE(fkt_PasswordPromptAccepts(QStringLiteral("12345"), expected));
    // With nothing expected only an empty text closes the prompt; the master password cannot grant.
    EXPECT_TRUE(fkt_PasswordPromptAccepts(QString(), QString()));
    EXPECT_FALSE(fkt_PasswordPromptAccepts(QStringLiteral("_BravoKettle5827_"), QString()));
    // Without a master password setting there is none.
    appSettings().strMasterPassword.clear();
    EXPECT_FALSE(fkt_PasswordPromptAccepts(QStringLiteral("_BravoKettle5827_"), expected));
    // The empty master password must not count as a match for an empty text while a password is
    // expected.
    EXPECT_FALSE(fkt_PasswordPromptAccepts(QString(), expected));
}

TEST(PasswordPrompt, ServiceMenuCodeAndProgramPassword)
{
    resetAppSettings();
    EXPECT_TRUE(fkt_GetServiceAccessCode().isEmpty()) << "no setting: the service menu stays closed";
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(QStringLiteral("Kaplunt"));
    EXPECT_TRUE(fkt_PasswordPromptAccepts(QStringLiteral("Kaplunt"), fkt_GetServiceAccessCode()));
    EXPECT_FALSE(fkt_ProgramPasswordIsSet());
    sub_SetProgramPassword(QStringLiteral("abcd"));
    EXPECT_TRUE(fkt_ProgramPasswordIsSet());
    // The stored value is checked through the matcher and not as text, because a salted hash of
    // the same password differs from call to call.
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("abcd"), appSettings().strProgramPassword));
}

TEST(MenuPasswords, AreStoredEncipheredAndReadBack)
{
    resetAppSettings();
    appSettings().strMenuPasswordKey = kKey;
    const QString file = writeTempFile(QStringLiteral("dev.txt"), "[COMMON]\r\nPASP=1\r\n");
    // The first argument -1 asks for the check that skips empty passwords and keys the firmware
    // lacks; the result 1 means the entry was written.
    EXPECT_EQ(fkt_SetParameterPassword(-1, QStringLiteral("COMMON"), QStringLiteral("MPAS"), QStringLiteral("4711"), file, -1), 1);
    EXPECT_FALSE(readFile(file).contains("4711"));
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("MPAS"), QStringLiteral("6148"), file),
              QStringLiteral("4711"));
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("UPAS"), QStringLiteral("7381"), file),
              QStringLiteral("7381")) << "a missing entry gives the default";
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("UPAS"), QString(), file), QString());
}

TEST(MenuPasswords, EveryPasswordSurvivesTheFileEvenWithBlanksAtTheEnds)
{
    resetAppSettings();
    appSettings().strMenuPasswordKey = kKey;
    const clsANSIcryptOld c = Cipher();
    // Find passwords whose enciphered form begins or ends with a blank.
    QStringList awkward;
    const QString chars = AllStorableCharacters();
    // Tries the 221 * 221 pairs of storable characters and keeps the first six awkward ones.
    // Reading an ini value trims blanks at its ends, so an enciphered blank there would be lost if
    // it were stored bare.
    for (QChar a : chars)
        for (QChar b : chars) {
            const QString password = QString(a) + b;
            const QString out = c.Encrypt(password);
            if ((out.startsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char(' '))) && awkward.size() < 6)
                awkward << password;
        }
    ASSERT_FALSE(awkward.isEmpty());
    const QString file = test::tempRoot() + QStringLiteral("/awkward.txt");
    for (const QString& password : awkward) {
        fkt_SetParameterPassword(0, QStringLiteral("COMMON"), QStringLiteral("UPAS"), password, file, -1);
        EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("UPAS"), QString(), file), password);
    }
}

TEST(MenuPasswords, CheckSkipsEmptyPasswordsAndUnknownKeys)
{
    resetAppSettings();
    appSettings().strMenuPasswordKey = kKey;
    const QByteArray original = "[COMMON]\r\nPASP=0\r\n";
    const QString file = writeTempFile(QStringLiteral("chk.txt"), original);
    EXPECT_EQ(fkt_SetParameterPassword(-1, QStringLiteral("COMMON"), QStringLiteral("MPAS"), QString(), file, -1), 0);
    // A gate that answers 0 declares each key unknown to the firmware, so the password is skipped
    // though it is not empty.
    setCommandVersionGate([](const QString&) -> int16_t { return 0; });
    EXPECT_EQ(fkt_SetParameterPassword(-1, QStringLiteral("COMMON"), QStringLiteral("MPAS"), QStringLiteral("1"), file, -1), 0);
    // The gate is shared by the process; left in place it would make later checked writes skip
    // their keys.
    setCommandVersionGate(nullptr);
    // Comparing the bytes shows that neither skipped call touched the file, not even to rewrite it
    // unchanged.
    EXPECT_EQ(readFile(file), original);
}

TEST(MenuPasswords, WithoutACipherKeyNothingIsStoredOrRead)
{
    resetAppSettings();
    const QByteArray original = "[COMMON]\r\nMPAS=xyz\r\n";
    const QString file = writeTempFile(QStringLiteral("nokey.txt"), original);
    // Without a key the result is -1, apart from the 0 of a skipped password and the 1 of a
    // written one.
    EXPECT_EQ(fkt_SetParameterPassword(0, QStringLiteral("COMMON"), QStringLiteral("UPAS"), QStringLiteral("1234"), file, -1), -1);
    EXPECT_EQ(readFile(file), original);
    // An entry exists and a default is given, yet the result is empty: without a key neither the
    // raw enciphered text nor the default is handed out.
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("MPAS"), QStringLiteral("6148"), file), QString());
}
