// Reading the head sections of a file in one pass gives what the ini engine gives for every key of
// those sections, and stops reading once they have ended.

#include "common/TestSupport.h"
#include "platform/PlatformFiles.h"
#include "settings/modIniEngine.h"
#include "settings/modIniSections.h"
#include "settings/modProfile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tormelle;
using tormelle::test::writeTempFile;

namespace {

QString EngineValue(const QString& file, const char* section, const char* key)
{
    IniEngine::instance().clearCache();
    return fkt_SystemGetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                             QStringLiteral("<none>"), file);
}

}  // namespace

TEST(IniSections, GivesTheEnginesValueForEveryKeyOfTheNamedSections)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    const QByteArray longValue = QByteArray(300, 'v');
    const Case cases[] = {
        {"plain", "[BASIC]\r\nResult=IO\r\nBatch=K07\r\n\r\n[CURVE]\r\nResult=NIO\r\n"},
        {"case and blanks", "  [ basic ]  \r\n  result  =  IO  \r\nBATCH=\tK07\t\r\n"},
        {"comments", "[BASIC]\r\n;Result=NIO\r\n ; Batch=x\r\nResult=IO\r\n"},
        {"first key counts", "[BASIC]\r\nResult=IO\r\nresult=NIO\r\n"},
        {"first section counts", "[BASIC]\r\nBatch=A\r\n[X]\r\n[BASIC]\r\nResult=NIO\r\nBatch=B\r\n"},
        {"keys before a section", "Result=NIO\r\n[BASIC]\r\nBatch=A\r\n"},
        {"bare line ends", "[BASIC]\nResult=IO\nBatch=K07"},
        {"empty value and no equals", "[BASIC]\r\nResult=\r\nBatch\r\n=x\r\n"},
        {"header with text behind", "[BASIC] text\r\nResult=IO\r\n[CURVE]junk\r\nBatch=no\r\n"},
        {"unclosed bracket is no header", "[BASIC]\r\n[CURVE\r\nResult=IO\r\n"},
        {"equals in value", "[BASIC]\r\nIndex=a=b\r\n"},
        {"long value", "[BASIC]\r\nIndex=" + longValue + "\r\n"},
        {"Windows-1252", "[BASIC]\r\nComponent=T\xfcr \xdf\x80\r\n"},
        {"stray carriage returns", "[BASIC]\r\r\nResult=IO\r\r\n"},
        {"missing section", "[OTHER]\r\nResult=IO\r\n"},
        // The file is read in blocks (the first of 1 KiB, then 4 KiB each): key lines and long runs of
        // blanks across the seams.
        {"lines across the read blocks", "[BASIC]\r\n;" + QByteArray(4080, 'c') + "\r\nBatch=" + QByteArray(200, ' ')
                                             + "K07\r\nIndex=" + QByteArray(3700, ' ') + "x y\r\nResult=IO\r\n"},
        {"lines across the first read block", "[BASIC]\r\n;" + QByteArray(1005, 'c') + "\r\nBatch=" + QByteArray(4090, ' ')
                                                  + "K07\r\nRes" + "ult=IO\r\nIndex=" + QByteArray(300, ' ') + "x\r\n"},
    };
    for (const Case& c : cases) {
        const QString file = writeTempFile(QStringLiteral("sections/%1.qpo").arg(QString::fromLatin1(c.name)), c.text);
        const IniSections s = IniReadSections(file, {"BASIC"});
        EXPECT_TRUE(s.read) << c.name;
        for (const char* key : {"Result", "Batch", "Index", "Component", ""}) {
            const QString engine = EngineValue(file, "BASIC", key);
            // Values are kept to their first kIniSectionValueChars characters.
            EXPECT_EQ(s.value("BASIC", key, QStringLiteral("<none>")),
                      key[0] ? engine.left(kIniSectionValueChars) : QStringLiteral("<none>"))
                << c.name << " " << key;
        }
    }
}

TEST(IniSections, CutsValuesAndKeepsOnlyTheAskedKeys)
{
    const QString file = writeTempFile(QStringLiteral("cut.qpo"),
                                       "[BASIC]\r\nIndex=" + QByteArray(80, '7') + "\r\nBatch=K07\r\n");
    const IniSections all = IniReadSections(file, {"BASIC"});
    EXPECT_EQ(all.value("BASIC", "Index", 75), QString(75, QLatin1Char('7')));
    EXPECT_EQ(all.value("BASIC", "Index", 0), QString());
    const IniSections some = IniReadSections(file, {"BASIC"}, {"batch"});
    EXPECT_EQ(some.value("BASIC", "Batch"), QStringLiteral("K07"));
    EXPECT_EQ(some.value("BASIC", "Index", QStringLiteral("-")), QStringLiteral("-"));
}

TEST(IniSections, StopsReadingOnceEveryNamedSectionHasEnded)
{
    // Everything after the sections is never looked at: a malformed tail changes nothing, and a
    // section repeated later is not read.
    QByteArray text = "[BASIC]\r\nResult=IO\r\n[GROUPA]\r\nDevices=3,2\r\n[A1]\r\n";
    text += QByteArray(1 << 20, 'x');
    text += "\r\n[BASIC]\r\nBatch=late\r\n";
    const QString file = writeTempFile(QStringLiteral("stop.qpg"), text);
    const IniSections s = IniReadSections(file, {"BASIC", "GROUPA"});
    EXPECT_EQ(s.value("GROUPA", "Devices"), QStringLiteral("3,2"));
    EXPECT_EQ(s.value("BASIC", "Batch", QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_TRUE(s.hasSection("groupa"));
}

TEST(IniSections, LongLinesKeepTheirMeaningWithBoundedMemory)
{
    // A head whose "]" lies far out still ends the section; blanks of any length around a value are
    // trimmed; a very long value keeps its first characters.
    QByteArray text = "[BASIC]\r\nResult=IO\r\n[" + QByteArray(100000, 'n') + "]\r\nBatch=after\r\n";
    const QString a = writeTempFile(QStringLiteral("long-head.qpo"), text);
    EXPECT_EQ(IniReadSections(a, {"BASIC"}).value("BASIC", "Batch", QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(EngineValue(a, "BASIC", "Batch"), QStringLiteral("<none>"));

    text = "[BASIC]\r\nBatch" + QByteArray(70000, ' ') + "=" + QByteArray(5000, ' ') + "K07" + QByteArray(90000, ' ')
           + "\r\nIndex=" + QByteArray(200000, 'i') + "\r\n";
    const QString b = writeTempFile(QStringLiteral("long-lines.qpo"), text);
    const IniSections s = IniReadSections(b, {"BASIC"});
    EXPECT_EQ(s.value("BASIC", "Batch"), EngineValue(b, "BASIC", "Batch"));
    EXPECT_EQ(s.value("BASIC", "Batch"), QStringLiteral("K07"));
    EXPECT_EQ(s.value("BASIC", "Index", 75), EngineValue(b, "BASIC", "Index").left(75));
}

TEST(IniSections, OpensOnlyRegularFiles)
{
    const QString fifo = tormelle::test::tempRoot() + QStringLiteral("/pipe.qpo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(IniReadSections(fifo, {"BASIC"}).read);  // returns at once, no writer needed
    EXPECT_FALSE(IniReadSections(tormelle::test::tempRoot(), {"BASIC"}).read);
    EXPECT_FALSE(IniReadSections(tormelle::test::tempRoot() + QStringLiteral("/missing.qpo"), {"BASIC"}).read);
}

TEST(IniSections, ReadsFilesByNameInAnOpenFolderAlike)
{
    // Opened by name in a folder held open, a file gives what its path gives; a pipe, a folder and a
    // missing name are refused the same way, and a file read whole needs no read past its length.
    const QString folderPath = tormelle::test::tempRoot() + QStringLiteral("/held/");
    ASSERT_TRUE(QDir().mkpath(folderPath + QStringLiteral("sub.qpo")));
    writeTempFile(QStringLiteral("held/whole.qpo"), "[BASIC]\r\nResult=IO\r\nBatch=K07");
    writeTempFile(QStringLiteral("held/two.qpo"), "[BASIC]\r\nResult=NIO\r\n[CURVE]\r\nA=1\r\n");
    ASSERT_EQ(mkfifo(QFile::encodeName(folderPath + QStringLiteral("pipe.qpo")).constData(), 0600), 0);
    ReadOnlyFolder folder;
    ASSERT_TRUE(folder.open(folderPath));
    EXPECT_EQ(folder.path(), folderPath);
    for (const char* name : {"whole.qpo", "two.qpo", "pipe.qpo", "sub.qpo", "missing.qpo"}) {
        const QString n = QString::fromLatin1(name);
        const IniSections byName = IniReadSections(folder, n, {"BASIC"});
        const IniSections byPath = IniReadSections(folderPath + n, {"BASIC"});
        EXPECT_EQ(byName.read, byPath.read) << name;
        for (const char* key : {"Result", "Batch", "A"})
            EXPECT_EQ(byName.value("BASIC", key, QStringLiteral("<none>")), byPath.value("BASIC", key, QStringLiteral("<none>")))
                << name << " " << key;
    }
    EXPECT_EQ(IniReadSections(folder, QStringLiteral("whole.qpo"), {"BASIC"}).value("BASIC", "Batch"), QStringLiteral("K07"));
    ReadOnlyFile file;
    ASSERT_TRUE(file.open(folder, QStringLiteral("whole.qpo")));
    EXPECT_EQ(file.sizeWhenOpened(), 29);
    EXPECT_FALSE(ReadOnlyFolder().isOpen());
    EXPECT_FALSE(ReadOnlyFolder().open(folderPath + QStringLiteral("whole.qpo")));
    EXPECT_FALSE(file.open(ReadOnlyFolder(), QStringLiteral("whole.qpo")));
}
