/*
 * Checks which file the tips come from, how its lines become a list, how the shown tip moves
 * through that list, and which files are refused. The list and the position live in one shared
 * tipState(), and LoadTips appends to it, returning -1 when it took the file and 0 when it did
 * not. The position counts from 1, with 0 for no tip yet.
 */
#include "common/TestSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"
#include "toolbox/modTips.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
class TipFile : public ::testing::Test {
protected:
    // Loading appends, so tips left by an earlier test would otherwise be counted in the next one.
    void SetUp() override { resetTipState(); }
};
}  // namespace

TEST_F(TipFile, PathByKindAndLanguage)
{
    appPaths().strProgramDir = QStringLiteral("/opt/t");
    EXPECT_EQ(TipFilePath(true, 0), QStringLiteral("/opt/t/System/TipProtocolDE.txt"));
    EXPECT_EQ(TipFilePath(false, 1), QStringLiteral("/opt/t/System/TipProgramEN.txt"));
    EXPECT_EQ(TipFilePath(false, 2), QStringLiteral("/opt/t/System/TipProgramFR.txt"));
    EXPECT_EQ(TipFilePath(true, 3), QStringLiteral("/opt/t/System/TipProtocolIT.txt"));
    // An index past the last language gives the Italian file, unlike TextOffsetForLanguage, which
    // falls back to English.
    EXPECT_EQ(TipFilePath(true, 9), QStringLiteral("/opt/t/System/TipProtocolIT.txt"));
}

TEST_F(TipFile, ThreeLinesCycleAndAReadingAppends)
{
    const QString file = test::writeTempFile(QStringLiteral("tips.txt"), "eins\r\nzwei\r\ndrei\r\n");
    EXPECT_EQ(LoadTips(file), -1);
    EXPECT_EQ(CurrentTipText(), QStringLiteral("eins"));
    subProtocolTipNextTip();
    EXPECT_EQ(CurrentTipText(), QStringLiteral("zwei"));
    // Opening again reads the file once more, appends and goes on after the tip shown last.
    EXPECT_EQ(LoadTips(file), -1);
    // The file's three lines are now in the list twice. The position went on from 2 to 3, which is
    // "drei" of the first reading.
    EXPECT_EQ(tipState().arrTips.size(), 6);
    EXPECT_EQ(CurrentTipText(), QStringLiteral("drei"));
    for (int i = 0; i < 3; ++i)
        subProtocolTipNextTip();
    // Three steps from position 3 lead to 6, the last tip, so the next step has to wrap round.
    EXPECT_EQ(tipState().lngCurrentTip, 6);
    subProtocolTipNextTip();
    EXPECT_EQ(tipState().lngCurrentTip, 1) << "after the last tip comes the first";
}

TEST_F(TipFile, AnsiTextAndALastLineWithoutBreak)
{
    // The bytes FC and DF are "ü" and "ß" in the ANSI code page and are not valid UTF-8 here. The
    // literal is split because the "e" would otherwise be read as part of the hex escape.
    const QString file = test::writeTempFile(QStringLiteral("tips.txt"), "Gr\xFC\xDF" "e\n\nletzte");
    EXPECT_EQ(LoadTips(file), -1);
    // An empty line between two tips stays in the list as an empty tip, and the last line counts
    // without a line break.
    EXPECT_EQ(tipState().arrTips, (QStringList{QStringLiteral("Grüße"), QString(), QStringLiteral("letzte")}));
}

TEST_F(TipFile, MissingOrEmptyPathGivesFalseAndChangesNothing)
{
    EXPECT_EQ(LoadTips(QString()), 0);
    EXPECT_EQ(LoadTips(test::tempRoot() + QStringLiteral("/none.txt")), 0);
    EXPECT_EQ(tipState().lngCurrentTip, 0);
    EXPECT_EQ(TipFileMissingText(QStringLiteral("/p/x.txt")), QStringLiteral("Die Datei /p/x.txt wurde nicht gefunden!"));
}

TEST_F(TipFile, AnEmptyFileIsRefusedByNameAndAddsNoTip)
{
    // A file that holds no tip at all is no tip file anyone meant: it is named, as a damaged one is.
    intTextOffset() = kTextOffsetEnglish;
    // Line ends and blanks alone count as empty, although a blank line between real tips is kept.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"empty", QByteArray()}, {"line ends only", QByteArray("\r\n\r\n\n")}, {"blanks only", QByteArray(" \t \r\n  ")}};
    for (const auto& c : cases) {
        resetTipState();
        const QString file = test::writeTempFile(QStringLiteral("empty.txt"), c.bytes);
        QString problem;
        EXPECT_EQ(LoadTips(file, &problem), 0) << c.what;
        // The expected message is put together from the same table entries, the path first and
        // then the reason, so the test does not depend on their wording.
        EXPECT_EQ(problem, TextWith(9851, QDir::toNativeSeparators(file), fkt_SystemGetText(9833))) << c.what;
        EXPECT_TRUE(tipState().arrTips.isEmpty()) << c.what;
        EXPECT_EQ(CurrentTipText(), QString()) << c.what;
    }
}

TEST_F(TipFile, TheProgramShipsTipsInFourLanguages)
{
    // Sets the program folder anew, since an earlier test may have left "/opt/t" in it.
    sub_SystemInitPaths();
    for (bool protocol : {false, true}) {
        for (int language = 0; language < 4; ++language) {
            // Without this the count below would include the tips of the files read before.
            resetTipState();
            EXPECT_EQ(LoadTips(TipFilePath(protocol, language)), -1) << TipFilePath(protocol, language).toStdString();
            EXPECT_GE(tipState().arrTips.size(), 3);
            for (const QString& tip : tipState().arrTips)
                EXPECT_FALSE(tip.trimmed().isEmpty());
        }
    }
}

TEST_F(TipFile, ADamagedFileIsRefusedByNameAndAddsNoTip)
{
    intTextOffset() = kTextOffsetEnglish;
    // The first two byte arrays give their length because they contain NULs, at which a plain
    // literal would be cut off. In the picture the first line passes and the control character 1A
    // at the start of the second is what gets named.
    const struct {
        const char* what;
        QByteArray bytes;
        int line;  ///< the line named
    } cases[] = {
        {"NUL characters", QByteArray("eins\r\nzw\0\0ei\r\ndrei\r\n", 20), 2},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 2},
        {"a control code", QByteArray("eins\r\nzwei\r\n\x1b[2Jdrei\r\n"), 3},
    };
    for (const auto& c : cases) {
        resetTipState();
        // One good tip is loaded first, so that the checks below can tell a list left alone from
        // one that was emptied.
        LoadTips(test::writeTempFile(QStringLiteral("whole.txt"), "eins\r\n"));
        const QString file = test::writeTempFile(QStringLiteral("damaged.txt"), c.bytes);
        QString problem;
        EXPECT_EQ(LoadTips(file, &problem), 0) << c.what;
        // The reason carries the line number and is itself inserted into the message that names
        // the file.
        EXPECT_EQ(problem, TextWith(9851, QDir::toNativeSeparators(file), TextWith(9834, QString::number(c.line)))) << c.what;
        // Nothing of it is shown: the tips read before stay, and the tip shown.
        EXPECT_EQ(tipState().arrTips, QStringList{QStringLiteral("eins")}) << c.what;
        EXPECT_EQ(CurrentTipText(), QStringLiteral("eins")) << c.what;
    }
    // A sound file says nothing.
    QString problem;
    // A tab is a control character too, but it is allowed inside a tip, as are ANSI letters.
    EXPECT_EQ(LoadTips(test::writeTempFile(QStringLiteral("sound.txt"), "Gr\xFC\xDF" "e\tdir\r\n"), &problem), -1);
    EXPECT_TRUE(problem.isEmpty());
}
