/*
 * Runs the file helpers against real files below the temp root and compares their results, and
 * where a write matters also the raw bytes left on disk. Existence, deletion and section removal
 * answer -1 for yes and 0 for no, while text reads and writes answer with a length or the text
 * itself. Failure shows as 0 or an empty string.
 */
#include "common/TestSupport.h"
#include "settings/modIniFile.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::writeTempFile;

TEST(IniFile, ExistsIsTrueForFilesOnly)
{
    const QString file = writeTempFile(QStringLiteral("f.txt"), "x");
    EXPECT_EQ(fkt_FileExists(file), -1);
    // A folder exists on disk but does not count as a file, and a null path is answered with 0
    // like a missing one.
    EXPECT_EQ(fkt_FileExists(test::tempRoot()), 0);
    EXPECT_EQ(fkt_FileExists(test::tempRoot() + QStringLiteral("/none")), 0);
    EXPECT_EQ(fkt_FileExists(QString()), 0);
}

TEST(IniFile, DeleteFileReportsWhetherAFileWasDeleted)
{
    const QString file = writeTempFile(QStringLiteral("f.txt"), "x");
    EXPECT_EQ(fkt_FileDeleteFile(file), -1);
    EXPECT_EQ(fkt_FileExists(file), 0);
    EXPECT_EQ(fkt_FileDeleteFile(file), 0);
}

TEST(IniFile, WholeTextRoundTripsInWindows1252)
{
    const QString file = test::tempRoot() + QStringLiteral("/t.txt");
    const QString text = QStringLiteral("Gr\u00F6\u00DFe \u20AC 5\r\nzweite Zeile\r\n");
    // The result counts characters: 9 in "Größe € 5", 12 in "zweite Zeile" and two line ends of 2
    // make 25.
    EXPECT_EQ(fkt_FileWriteTextFile32(text, file), text.size());
    // The literal is split before the "e" because a hex escape would otherwise take it in as a
    // further digit.
    EXPECT_EQ(readFile(file), QByteArray("Gr\xF6\xDF" "e \x80 5\r\nzweite Zeile\r\n"));
    EXPECT_EQ(fkt_FileReadTextFile32(file), text);
    EXPECT_EQ(fkt_FileReadTextFile32(test::tempRoot() + QStringLiteral("/missing.txt")), QString());
    EXPECT_FALSE(QFileInfo::exists(test::tempRoot() + QStringLiteral("/missing.txt"))) << "reading creates nothing";
}

TEST(IniFile, WholeTextWriteIntoAMissingFolderFailsWithZero)
{
    // A successful write of "x" would give 1, so 0 stands apart from it.
    EXPECT_EQ(fkt_FileWriteTextFile32(QStringLiteral("x"), test::tempRoot() + QStringLiteral("/no/such/t.txt")), 0);
}

TEST(IniFile, EngineEntryPointsKeepTheirResults)
{
    const QString file = test::tempRoot() + QStringLiteral("/e.ini");
    EXPECT_EQ(fkt_FileWritePrivateProfileString32(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("abc"), file), 3);
    EXPECT_EQ(fkt_FileWritePrivateProfileString32(QStringLiteral("A"), QStringLiteral("e"), QString(), file), 0);
    QString returned;
    EXPECT_EQ(fkt_FileGetPrivateProfileString32(QStringLiteral("A"), QStringLiteral("k"), QString(), returned, 1, file), 3);
    EXPECT_EQ(returned, QStringLiteral("abc"));
    EXPECT_EQ(fkt_FileDeleteSection32(QStringLiteral("A"), file), -1);
    // Both keys belonged to [A], so removing that section leaves no bytes.
    EXPECT_TRUE(readFile(file).isEmpty());
}

TEST(IniFile, DeleteSectionEntryOfAMissingFileIsDone)
{
    EXPECT_EQ(fkt_FileDeleteSectionEntry(QStringLiteral("A"), test::tempRoot() + QStringLiteral("/none.ini"), 0), -1);
    const QString file = writeTempFile(QStringLiteral("s.ini"), "[A]\r\nk=1\r\n[B]\r\nm=2\r\n");
    EXPECT_EQ(fkt_FileDeleteSectionEntry(QStringLiteral("A"), file, 0), -1);
    EXPECT_EQ(readFile(file), QByteArray("[B]\r\nm=2\r\n"));
}

TEST(IniFile, SectionNamesFromAText)
{
    struct Case { QString text; QString names; };
    const QChar nul(0);
    // The name SECURITY is left out in exactly this spelling, while "security" and "SECURITY32"
    // stay. A bracket pair inside a value also yields a name, and an unclosed "[B" yields none.
    const Case cases[] = {
        {QStringLiteral("[A]\r\nx=1\r\n[SECURITY]\r\nValue=1\r\n[B]\r\n"), QStringLiteral("A") + nul + QStringLiteral("B") + nul},
        {QStringLiteral("ab"), QString()},
        {QStringLiteral("[security]\r\n[SECURITY32]"), QStringLiteral("security") + nul + QStringLiteral("SECURITY32") + nul},
        {QStringLiteral("[A]\r\nk=v[x]w\r\n[B"), QStringLiteral("A") + nul + QStringLiteral("x") + nul},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FileGetSectionsFromBuffer(c.text), c.names) << c.text.toStdString();
}
