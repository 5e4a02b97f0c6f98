/*
 * Checks how ini-style profile files are written and read through the settings layer. Long values
 * of certain list keys are split into numbered pieces on writing and joined again on reading,
 * while other keys keep their value in one line. Writes can first ask an installed gate whether
 * the firmware knows a key; that gate is shared by the process, so tests that change it hold a
 * GateGuard. The read tests cover length limits, defaults and the byte view of a file.
 */
#include "common/TestSupport.h"
#include "link/modSerialCommand.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"

#include <gtest/gtest.h>
#include <string>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::writeTempFile;

namespace {

// Character i is the digit i % 10, so 13 characters give 0123456789012. A piece cut one character
// too early or too late therefore differs from the expected one.
QString Digits(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + i % 10);
    return text;
}

QString PieceOf(const QString& file, const QString& key)
{
    return fkt_SystemGetPrivateProfileString(QStringLiteral("P"), key, QStringLiteral("<none>"), file);
}

// Start-up installs the link's gate; a test that installs its own puts that one back.
struct GateGuard {
    // As a destructor this also runs when a failed ASSERT leaves the test early.
    ~GateGuard() { setCommandVersionGate(fkt_ToolsIsCommandForThisVersionOk); }
};

}  // namespace

TEST(ProfileListKeys, LongValuesAreStoredIn500CharacterPieces)
{
    struct Case { int length; QList<int> pieces; };
    // 1234 characters give pieces of 500, 500 and 234. 500 and 1000 are exact multiples, where a
    // wrong end condition would add an empty last piece.
    const Case cases[] = {{1234, {500, 500, 234}}, {500, {500}}, {1, {1}}, {1000, {500, 500}}};
    for (const Case& c : cases) {
        const QString file = test::tempRoot() + QStringLiteral("/list%1.ini").arg(c.length);
        QString value = Digits(c.length);
        // The write takes its value by reference and empties it, so the comparisons below need
        // this copy.
        const QString original = value;
        EXPECT_EQ(fkt_SystemWritePrivateProfileString(0, QStringLiteral("P"), QStringLiteral("KURX"), value, file, 0), 1);
        EXPECT_TRUE(value.isEmpty()) << "the value is consumed";
        int offset = 0;
        for (int n = 0; n < c.pieces.size(); ++n) {
            EXPECT_EQ(PieceOf(file, QStringLiteral("KURX%1").arg(n + 1)), original.mid(offset, c.pieces[n])) << c.length;
            offset += c.pieces[n];
        }
        // The key after the last piece must be missing, since reading goes on until it finds no
        // further piece.
        EXPECT_EQ(PieceOf(file, QStringLiteral("KURX%1").arg(c.pieces.size() + 1)), QStringLiteral("<none>"));
        EXPECT_EQ(PieceOf(file, QStringLiteral("KURX")), original) << "joined on reading";
        EXPECT_FALSE(readFile(file).contains("KURX=")) << "the unsplit key is never written";
    }
}

TEST(ProfileListKeys, ReadingStopsAtTheFirstMissingPiece)
{
    const QString file = writeTempFile(QStringLiteral("gap.ini"), "[P]\r\nKURX1=abc\r\nKURX3=xyz\r\nKURY2=q\r\n");
    // KURX2 is missing, so KURX3 is not joined although it exists. Leftover pieces behind a gap
    // thus do not get into the value.
    EXPECT_EQ(PieceOf(file, QStringLiteral("KURX")), QStringLiteral("abc"));
    EXPECT_EQ(PieceOf(file, QStringLiteral("KURY")), QStringLiteral("<none>")) << "without a first piece: the default";
}

TEST(ProfileListKeys, EveryListKeyIsSplitAndOtherCaseIsAnOrdinaryKey)
{
    EXPECT_EQ(ListKeyNames().size(), 16);
    for (const QString& key : ListKeyNames())
        EXPECT_TRUE(IsListKey(key)) << key.toStdString();
    EXPECT_FALSE(IsListKey(QStringLiteral("kurx")));
    EXPECT_FALSE(IsListKey(QStringLiteral("KURX1")));

    const QString file = test::tempRoot() + QStringLiteral("/lower.ini");
    // 700 characters exceed one piece of 500, so the value would be split if kurx were taken for a
    // list key.
    QString value = Digits(700);
    fkt_SystemWritePrivateProfileString(0, QStringLiteral("P"), QStringLiteral("kurx"), value, file, 0);
    EXPECT_EQ(PieceOf(file, QStringLiteral("kurx")), Digits(700));
    EXPECT_TRUE(readFile(file).contains("kurx=" + Digits(700).toLatin1()));
}

TEST(ProfileListKeys, AnEmptyListValueWritesNothing)
{
    const QString file = test::tempRoot() + QStringLiteral("/empty.ini");
    QString value;
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(0, QStringLiteral("P"), QStringLiteral("KURX"), value, file, 0), 0);
    EXPECT_TRUE(readFile(file).isEmpty());
}

TEST(ProfileListKeys, AtMost1200PiecesAreWrittenAndTheRestStaysInTheValue)
{
    const QString file = test::tempRoot() + QStringLiteral("/huge.ini");
    // Seven characters more than the pieces can hold: 500 * 1200 + 7 = 600007.
    QString value(kListKeyPieceLength * kListKeyMaxPieces + 7, QLatin1Char('7'));
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(0, QStringLiteral("P"), QStringLiteral("RUEY"), value, file, 0), 1);
    // The write still reports 1; what is left in the value is how a caller learns that not
    // everything was stored.
    EXPECT_EQ(value.size(), 7);
    EXPECT_EQ(PieceOf(file, QStringLiteral("RUEY")).size(), kListKeyPieceLength * kListKeyMaxPieces);
    EXPECT_EQ(PieceOf(file, QStringLiteral("RUEY1201")), QStringLiteral("<none>"));
}

TEST(ProfileFirmwareCheck, SkipsEmptyValuesAndKeysTheFirmwareLacks)
{
    GateGuard guard;
    QStringList asked;
    // The gate answers -1 for a known key and 0 for an unknown one. It holds a reference to the
    // local list, so it must not stay installed after the test; the guard replaces it.
    setCommandVersionGate([&](const QString& key) -> int16_t {
        asked << key;
        return key == QLatin1String("NEWK") ? 0 : -1;
    });
    const QString file = test::tempRoot() + QStringLiteral("/fw.ini");
    QString empty;
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(-1, QStringLiteral("P"), QStringLiteral("OLDK"), empty, file, 0), 0);
    QString newer = QStringLiteral("1");
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(-1, QStringLiteral("P"), QStringLiteral("NEWK"), newer, file, 0), 0);
    EXPECT_TRUE(readFile(file).isEmpty());
    QString older = QStringLiteral("2");
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(-1, QStringLiteral("P"), QStringLiteral("OLDK"), older, file, 0), 1);
    EXPECT_EQ(readFile(file), QByteArray("[P]\r\nOLDK=2\r\n"));
    // OLDK appears once although it was written twice: the empty value was skipped before the gate
    // was asked.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("NEWK"), QStringLiteral("OLDK")}));
    // Without the check the gate is not asked.
    QString plain = QStringLiteral("3");
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(0, QStringLiteral("P"), QStringLiteral("NEWK"), plain, file, 0), 1);
    EXPECT_EQ(asked.size(), 2);
}

TEST(ProfileFirmwareCheck, WithoutAnInstalledGateEveryKeyIsKnown)
{
    GateGuard guard;
    setCommandVersionGate(nullptr);
    EXPECT_EQ(ProfileCommandVersionOk(QStringLiteral("KURX")), -1);
}

TEST(ProfileRead, FullFormCutsOrdinaryKeysToTheLengthAndReturnsIt)
{
    const QString file = writeTempFile(QStringLiteral("len.ini"), "[A]\r\nk=12345678\r\n");
    QString returned;
    // The full form returns the text through a parameter and its length as the result. Limit 5
    // cuts 12345678 to 12345.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QString(), returned, 5, file), 5);
    EXPECT_EQ(returned, QStringLiteral("12345"));
    // For a missing key the default is returned and counted, so dflt gives 4.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("dflt"), returned, 50, file), 4);
    EXPECT_EQ(returned, QStringLiteral("dflt"));
}

TEST(ProfileRead, EmptySectionOrKeyGivesTheDefaultAndZero)
{
    const QString file = writeTempFile(QStringLiteral("len.ini"), "[A]\r\nk=1\r\n");
    QString returned = QStringLiteral("junk");
    // Here the default is handed over too, but the result is 0 and not its length 1; compare the
    // missing key in the test above.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QString(), QStringLiteral("k"), QStringLiteral("d"), returned, 10, file), 0);
    EXPECT_EQ(returned, QStringLiteral("d"));
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("A"), QString(), QStringLiteral("d"), returned, 10, file), 0);
    EXPECT_EQ(returned, QStringLiteral("d"));
}

// The bytes of a key are the text's bytes: found by the same rules (names without regard to case,
// blanks trimmed), nothing where the text is the default.
TEST(ProfileRead, AViewsBytesOfAKeyAreItsTextsBytes)
{
    // The caption has blanks before and behind it, which are trimmed, and one inside, which stays.
    // The byte \x80 lies outside ASCII and shows whether the bytes come through unconverted.
    const QString file =
        writeTempFile(QStringLiteral("bytes.ini"), "[Basic]\r\n  Caption =  Pr\x80sse 1 \r\nEmpty=\r\n[Other]\r\nk=v\r\n");
    const ProfileFileView view(file);
    const struct {
        const char* section;
        const char* key;
        bool found;
        QByteArray bytes;
    } cases[] = {
        {"BASIC", "caption", true, "Pr\x80sse 1"},
        {"Basic", "Empty", true, ""},
        {"Other", "k", true, "v"},
        {"Basic", "k", false, ""},
        {"None", "Caption", false, ""},
        {"Basic", "", false, ""},
        {"", "Caption", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Filled beforehand, so that the cases without an entry show that the output is emptied
        // and not left as it was.
        QByteArray bytes = "junk";
        EXPECT_EQ(view.bytes(c.section, c.key, &bytes), c.found);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(FromAnsi(bytes), view.text(QLatin1String(c.section), QLatin1String(c.key), -1));
    }
    QByteArray bytes = "junk";
    // A view made without a file and one of a missing file behave like a missing key: false, and
    // no error.
    EXPECT_FALSE(ProfileFileView().bytes("Basic", "Caption", &bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(ProfileFileView(file + QStringLiteral(".missing")).bytes("Basic", "Caption", &bytes));
}

TEST(ProfileTools, TheProgramAlwaysTakesTheNewerSystemsPath)
{
    // -1 is the true value of these functions, as in the gate's answers.
    EXPECT_EQ(fkt_ToolsIsMinWin2000(), -1);
}
