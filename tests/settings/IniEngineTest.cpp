/*
 * Exercises reading and writing of ini files on four levels: the profile functions, the document
 * that holds a parsed text, the cache of the engine and the write batch. The profile functions go
 * through the one shared IniEngine, whose cache outlives a single test. That is why some tests
 * clear it and others count disk reads as a difference. Tests of writing compare the whole file
 * byte for byte, so that a change to a neighbouring line shows up too.
 */
#include "common/TestSupport.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::writeTempFile;

namespace {

// The default is a text that no test file contains, which tells a missing key from a key with an
// empty value.
QString Read(const QString& file, const char* section, const char* key)
{
    return fkt_SystemGetPrivateProfileString(QString::fromUtf8(section), QString::fromUtf8(key),
                                             QStringLiteral("<default>"), file);
}

}  // namespace

TEST(IniEngine, ReadsKeysTheWayTheSystemsProfileFunctionsDo)
{
    // The text holds the raw Windows-1252 bytes of the file, while section, key and expected value
    // are UTF-8. In the last case the file has a capital A with umlaut as \xC4, and the key asks
    // for the small letter as \xC3\xA4.
    struct Case {
        const char* name;
        QByteArray text;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Where a name occurs twice, only its first place counts. This holds for whole sections too: a
    // key that stands only in the second [A] is not found.
    const Case cases[] = {
        {"names without regard to case", "[A]\r\nkey=5\r\n", "a", "KEY", "5"},
        {"blanks around name and value", "[A]\r\n  Key  =  5  \r\n", "A", "Key", "5"},
        {"blanks around the section name", "[ A ]\r\nk=1\r\n", "A", "k", "1"},
        {"whole-name match, first key wins", "[INTERFACE]\r\nSpsPort=2\r\nPort=1\r\nPort=9\r\n", "INTERFACE", "Port", "1"},
        {"present but empty", "[A]\r\nk=\r\n", "A", "k", ""},
        {"missing key", "[A]\r\nk=1\r\n", "A", "x", "<default>"},
        {"missing section", "[A]\r\nk=1\r\n", "B", "k", "<default>"},
        {"key in a later section only", "[A]\r\nx=1\r\n[B]\r\nk=2\r\n", "A", "k", "<default>"},
        {"comment line", "[A]\r\n;k=1\r\n", "A", "k", "<default>"},
        {"key before any section", "k=1\r\n[A]\r\n", "A", "k", "<default>"},
        {"bracket inside a value", "[A]\r\nk=a[b]\r\nn=2\r\n", "A", "n", "2"},
        {"equals sign inside a value", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"line feeds only", "[A]\nk=7\n", "A", "k", "7"},
        {"last line without line break", "[A]\r\nk=8", "A", "k", "8"},
        {"repeated section: the first counts", "[A]\r\nk=1\r\n[A]\r\nk=2\r\nm=3\r\n", "A", "m", "<default>"},
        {"Windows-1252 letters fold", "[A]\r\n\xC4rger=1\r\n", "A", "\xC3\xA4rger", "1"},
    };
    for (const Case& c : cases) {
        const QString file = writeTempFile(QStringLiteral("read.ini"), c.text);
        // All cases use the same path, so a cached text from the case before must not answer the
        // read.
        IniEngine::instance().clearCache();
        EXPECT_EQ(Read(file, c.section, c.key), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(IniEngine, MissingFileGivesTheDefault)
{
    EXPECT_EQ(Read(test::tempRoot() + QStringLiteral("/none.ini"), "A", "k"), QStringLiteral("<default>"));
}

// A file written by another program keeps every byte that the program did not change.
TEST(IniEngine, ForeignFileSurvivesAWriteByteForByte)
{
    // Mixes LF and CR LF line ends, blanks around names, a line of no form and a last line without
    // a line break, all of which a write elsewhere must leave alone.
    const QByteArray foreign =
        "; written by hand\n"
        "[interface]\r\n"
        "  SpsPort = 2\r\n"
        "port = 1\r\n"
        "Unknown=\tkeep me  \r\n"
        "\r\n"
        "[Extra Section]\n"
        "something=else\n"
        "no equals sign here\n"
        "[MEASURE]\r\n"
        "DiskWarn=500";
    const QString file = writeTempFile(QStringLiteral("foreign.ini"), foreign);

    // The key is found without regard to case, and the line keeps the file's own spelling of the
    // name. Only this line is written anew, so its blanks around the equals sign go: "port = 1"
    // becomes "port=7".
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(QStringLiteral("INTERFACE"), QStringLiteral("Port"), QStringLiteral("7"), file), 1);
    QByteArray expected = foreign;
    expected.replace("port = 1\r\n", "port=7\r\n");
    EXPECT_EQ(readFile(file), expected);

    // A new key follows the last key of its section, before the blank line.
    fkt_SystemWritePrivateProfileString(QStringLiteral("Interface"), QStringLiteral("IpPort"), QStringLiteral("8364"), file);
    expected.replace("Unknown=\tkeep me  \r\n", "Unknown=\tkeep me  \r\nIpPort=8364\r\n");
    EXPECT_EQ(readFile(file), expected);

    // A key in the last section of a file without a final line break.
    fkt_SystemWritePrivateProfileString(QStringLiteral("MEASURE"), QStringLiteral("DiskStop"), QStringLiteral("200"), file);
    // The last line first gets the line break it lacked; otherwise the new key would be joined to
    // the value 500.
    expected += "\r\nDiskStop=200\r\n";
    EXPECT_EQ(readFile(file), expected);

    // A new section goes at the end.
    fkt_SystemWritePrivateProfileString(QStringLiteral("NEW"), QStringLiteral("A"), QStringLiteral("1"), file);
    expected += "[NEW]\r\nA=1\r\n";
    EXPECT_EQ(readFile(file), expected);

    // Reading drops the tab and the blanks around the value, though they are still in the file.
    EXPECT_EQ(Read(file, "INTERFACE", "Unknown"), QStringLiteral("keep me"));
    EXPECT_EQ(Read(file, "INTERFACE", "SpsPort"), QStringLiteral("2"));
}

TEST(IniEngine, WritingAKeyToAMissingFileCreatesItWithCrLf)
{
    // The section header is created along with the key, and new lines end in CR LF.
    const QString file = test::tempRoot() + QStringLiteral("/new.ini");
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"), file), 1);
    EXPECT_EQ(readFile(file), QByteArray("[S]\r\nA=1\r\n"));
}

TEST(IniEngine, WritingPortLeavesSpsPortAlone)
{
    // SpsPort stands first and ends in the same letters, so a match on part of the name would
    // change the wrong line.
    const QString file = writeTempFile(QStringLiteral("p.ini"), "[INTERFACE]\r\nSpsPort=2\r\nPort=1\r\n");
    fkt_SystemWritePrivateProfileString(QStringLiteral("INTERFACE"), QStringLiteral("Port"), QStringLiteral("5"), file);
    EXPECT_EQ(readFile(file), QByteArray("[INTERFACE]\r\nSpsPort=2\r\nPort=5\r\n"));
}

TEST(IniEngine, EmptyValueIsWrittenAsAnEmptyKey)
{
    const QString file = writeTempFile(QStringLiteral("e.ini"), "[A]\r\nk=1\r\n");
    // An empty string stores an empty value; it does not remove the key.
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QString(), file), 1);
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=\r\n"));
}

TEST(IniEngine, NewKeyInASectionWithoutKeysFollowsItsHeader)
{
    // There is no last key to follow here, so the new line goes right behind the header and not in
    // front of the next section's keys.
    const QString file = writeTempFile(QStringLiteral("h.ini"), "[A]\r\n[B]\r\nx=1\r\n");
    fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), file);
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=2\r\n[B]\r\nx=1\r\n"));
}

TEST(IniEngine, ValueWithLineBreaksStaysOneLine)
{
    const QString file = test::tempRoot() + QStringLiteral("/lb.ini");
    // CR and LF each become one blank, hence two between the words. Written as they are, they
    // would end the line and leave "two" as a stray line in the file.
    fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("one\r\ntwo"), file);
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=one  two\r\n"));
}

TEST(IniEngine, RemovingASectionTakesItsLinesOnly)
{
    const QString file = writeTempFile(QStringLiteral("d.ini"), "[A]\r\na=1\r\n[B]\r\nb=2\r\n\r\n[C]\r\nc=3\r\n");
    // The section is found without regard to case and reaches up to the next header, so the blank
    // line behind b=2 goes with it.
    EXPECT_TRUE(IniEngine::instance().removeSection(file, QStringLiteral("b")));
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\na=1\r\n[C]\r\nc=3\r\n"));
    // Removing a section that is not there counts as success and leaves the file as it was.
    EXPECT_TRUE(IniEngine::instance().removeSection(file, QStringLiteral("missing")));
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\na=1\r\n[C]\r\nc=3\r\n"));
}

// A document keeps its index up to date as keys go in; every write must land, and every read must
// find, exactly what a fresh parse of the same text gives.
TEST(IniDocument, WritesInARowAgreeWithAFreshParseAfterEachWrite)
{
    struct Write {
        const char* section;
        const char* key;
    };
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<Write> writes;
    };
    // The cases aim at places where an index kept up to date by hand can drift from the text:
    // insertions in the middle, repeated sections, equal keys and a missing last line break. Names
    // like "[X]" or ";c" would look like a header or a comment to a fresh parse, so the kept
    // document must treat them the same way.
    const Case cases[] = {
        {"sections filled one after another", "",
         {{"COMMON", "A"}, {"COMMON", "B"}, {"P0", "A"}, {"P0", "B"}, {"P1", "A"}, {"COMMON", "C"}, {"P0", "C"}}},
        {"a middle section with a comment and blank lines after its keys",
         "[A]\r\na=1\r\n;note\r\n\r\n[B]\r\nb=2\r\n[C]\r\nc=3\r\n",
         {{"A", "x"}, {"A", "y"}, {"B", "x"}, {"C", "x"}, {"A", "a"}, {"B", "b"}, {"D", "d"}, {"A", "z"}}},
        {"a repeated section stays unseen", "[A]\r\na=1\r\n[B]\r\n[A]\r\nr=2\r\n",
         {{"A", "r"}, {"A", "s"}, {"B", "r"}, {"A", "t"}, {"C", "c"}, {"A", "u"}}},
        {"a repeated section appended", "[A]\r\na=1\r\n", {{"B", "b"}, {"A", "x"}, {"B", "y"}}},
        {"sections without keys and lines before the first header", "k=0\r\n[A]\r\n[B]\r\n",
         {{"B", "k"}, {"A", "k"}, {"A", "m"}, {"B", "m"}}},
        {"equal keys: the first counts", "[A]\r\nk=1\r\nk=2\r\n[B]\r\nk=3\r\n",
         {{"A", "k"}, {"A", "K"}, {"A", "n"}, {"B", "n"}, {"A", "k"}}},
        {"last line without line break", "[A]\r\na=1", {{"A", "b"}, {"B", "c"}, {"A", "d"}}},
        {"key names that are no keys", "[A]\r\na=1\r\n", {{"A", "[X]"}, {"A", ";c"}, {"A", "b"}, {"X", "x"}}},
    };
    for (const Case& c : cases) {
        IniDocument kept = IniDocument::fromBytes(c.text);
        kept.sectionNames();  // the index is built once, before the writes
        std::vector<Write> asked(c.writes);
        // Key a of section A is asked for in every case, even where no write touches it, so a
        // write that damages or hides it is noticed.
        asked.push_back({"A", "a"});
        int value = 0;
        for (const Write& w : c.writes) {
            // Each write gets a value of its own (v1, v2 and so on), so a value that lands in the
            // wrong line cannot pass for the right one.
            const QByteArray text = "v" + QByteArray::number(++value);
            // Parsed from the text as it was before this write. Both documents then do the same
            // write, one with its kept index and one with a new index.
            IniDocument fresh = IniDocument::fromBytes(kept.toBytes());
            EXPECT_EQ(kept.setValue(w.section, w.key, text), fresh.setValue(w.section, w.key, text))
                << c.name << ": " << w.section << "/" << w.key;
            // Stops the test at the first difference, because each later step builds on this text.
            ASSERT_EQ(kept.toBytes(), fresh.toBytes()) << c.name << ": " << w.section << "/" << w.key;
            // Parsed from the text after the write, to judge what the kept index now finds.
            const IniDocument parsed = IniDocument::fromBytes(kept.toBytes());
            EXPECT_EQ(kept.sectionNames(), parsed.sectionNames()) << c.name;
            for (const Write& a : asked) {
                // Both sides start from the same marker. It stays if the key is not found, so
                // found on one side and missing on the other shows as a difference.
                QByteArray mine = "<none>";
                QByteArray theirs = "<none>";
                kept.value(a.section, a.key, &mine);
                parsed.value(a.section, a.key, &theirs);
                EXPECT_EQ(mine, theirs) << c.name << ": after " << w.section << "/" << w.key << ", reading "
                                        << a.section << "/" << a.key;
                EXPECT_EQ(kept.sectionEntries(a.section), parsed.sectionEntries(a.section)) << c.name;
            }
        }
    }
}

TEST(IniEngine, TextIsWindows1252)
{
    const QString file = test::tempRoot() + QStringLiteral("/cp.ini");
    // In the file the letters become the single bytes F6 and DF, and the euro sign becomes 80. The
    // expected literal is split after \xDF because the e that follows is a hex digit.
    fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("Gr\u00F6\u00DFe \u20AC"), file);
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=Gr\xF6\xDF" "e \x80\r\n"));
    // Forces the next read to decode the bytes on disk instead of using the text kept from the
    // write.
    IniEngine::instance().clearCache();
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("Gr\u00F6\u00DFe \u20AC"));
}

TEST(IniEngineCache, AnUnchangedFileIsReadFromDiskOnce)
{
    const QString file = writeTempFile(QStringLiteral("c.ini"), "[A]\r\nk=1\r\nm=2\r\n");
    IniEngine& engine = IniEngine::instance();
    // The counter belongs to the shared engine and includes reads of earlier tests, so only the
    // difference counts. Two keys may cost one read of the file.
    const qint64 before = engine.diskReads();
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("1"));
    EXPECT_EQ(Read(file, "A", "m"), QStringLiteral("2"));
    EXPECT_EQ(engine.diskReads(), before + 1);
}

TEST(IniEngineCache, OwnWritesRefreshTheCacheWithoutAReread)
{
    const QString file = writeTempFile(QStringLiteral("w.ini"), "[A]\r\nk=1\r\n");
    IniEngine& engine = IniEngine::instance();
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("1"));
    fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), file);
    // Taken after the write, so only reads caused by the lookup below would show.
    const qint64 before = engine.diskReads();
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("2"));
    EXPECT_EQ(engine.diskReads(), before);
}

TEST(IniEngineCache, AFileChangedByAnotherProgramIsReadAgain)
{
    const QString file = writeTempFile(QStringLiteral("x.ini"), "[A]\r\nk=1\r\n");
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("1"));
    // Same length, other content, another modification time.
    writeTempFile(QStringLiteral("x.ini"), "[A]\r\nk=2\r\n");
    // The time is set an hour back, not forward: the cache has to notice that the time is
    // different, not only that it is newer. The file must be open for setFileTime to work.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("2"));
    // A longer text.
    writeTempFile(QStringLiteral("x.ini"), "[A]\r\nk=333\r\n");
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("333"));
}

TEST(IniEngineCache, ASameSizeRewriteRightAfterAReadIsSeen)
{
    const QString file = writeTempFile(QStringLiteral("r.ini"), "[A]\r\nk=1\r\n");
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("1"));
    // Size stays the same and the time is left to the file system, which may give both versions
    // nearly the same stamp. The new content has to be seen all the same.
    writeTempFile(QStringLiteral("r.ini"), "[A]\r\nk=2\r\n");
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("2"));
}

TEST(IniEngineCache, CacheIsKeyedByPath)
{
    const QString a = writeTempFile(QStringLiteral("a.ini"), "[A]\r\nk=1\r\n");
    const QString b = writeTempFile(QStringLiteral("b.ini"), "[A]\r\nk=2\r\n");
    // Both files get the same size and the same time, so only the path can tell their cached texts
    // apart.
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(Read(a, "A", "k"), QStringLiteral("1"));
    EXPECT_EQ(Read(b, "A", "k"), QStringLiteral("2"));
}

TEST(IniWriteBatch, WritesTheFileOnceAtCommit)
{
    const QString file = writeTempFile(QStringLiteral("b.ini"), "[A]\r\nk=1\r\n");
    {
        // While the batch is open, writes to this file are collected. Reads through the engine
        // already show them, while the file itself changes only at commit, in one go with both
        // keys.
        IniWriteBatch batch(file);
        fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), file);
        fkt_SystemWritePrivateProfileString(QStringLiteral("B"), QStringLiteral("m"), QStringLiteral("3"), file);
        EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=1\r\n")) << "nothing on disk before the commit";
        EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("2")) << "reads see the batch";
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=2\r\n[B]\r\nm=3\r\n"));
}

TEST(IniWriteBatch, ABatchLeftWithoutCommitKeepsTheFile)
{
    const QString file = writeTempFile(QStringLiteral("b.ini"), "[A]\r\nk=1\r\n");
    {
        // The block ends without a commit, so the pending write is dropped. It must vanish from
        // the engine's view as well as from the disk, which the read after the block checks.
        IniWriteBatch batch(file);
        fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"), file);
    }
    EXPECT_EQ(readFile(file), QByteArray("[A]\r\nk=1\r\n"));
    EXPECT_EQ(Read(file, "A", "k"), QStringLiteral("1"));
}

TEST(IniWriteBatch, AFailedWriteKeepsTheOldFile)
{
    // The target is a folder: nothing can replace it, and the write reports failure.
    const QString folder = test::tempRoot() + QStringLiteral("/folder.ini");
    QDir().mkpath(folder);
    // Failure is told by 0, where the successful writes above return 1.
    EXPECT_EQ(fkt_SystemWritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"), folder), 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
