/*
 * Checks how the platform layer tells a regular file from whatever else can stand at a path, and
 * that it answers without blocking. Parameterised tests put one kind of non-file at a path and put
 * the same question to the path check, the whole read, the read-only handle and the toolbox
 * wrapper, which must agree on one FileOpenProblem. Plain tests then cover links, missing paths,
 * permissions, problem texts and folder listings. The tests work in shared folders below
 * tempRoot() and in part leave files there, so some of them first remove what an earlier run left.
 * The text offset is global state and has to be back at 0 when the language test ends.
 */
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "platform/PlatformFiles.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace tormelle;
using namespace tormelle::test;

// The parameter carries the kind of thing to create, the problem expected for it and a text for
// failure messages. Both TEST_P bodies below run once for each case.
class RegularFileOpener : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(RegularFileOpener, RefusesWhatIsNoRegularFileByWhatItIsWithoutWaiting)
{
    const NotAFileCase& c = GetParam();
    const QString path = tempRoot() + QStringLiteral("/opener/file.txt");
    // Stays in scope to the end of the test, so that each call below meets the same thing at path.
    const NotAFile thing(path, c.kind);
    ASSERT_TRUE(thing.made()) << c.what;

    EXPECT_EQ(PlatformFileProblem(path), c.problem) << c.what;
    // Filled beforehand so that the isEmpty check proves that a refused read clears the buffer; an
    // untouched one would still hold "left over".
    QByteArray bytes("left over");
    EXPECT_EQ(PlatformReadRegularFile(path, &bytes), c.problem) << c.what;
    EXPECT_TRUE(bytes.isEmpty()) << c.what;
    ReadOnlyFile file;
    EXPECT_FALSE(file.open(path)) << c.what;
    EXPECT_EQ(file.problem(), c.problem) << c.what;
    // The second way to open takes an opened folder and a bare name. It must refuse with the same
    // problem as the full path did, on the same file object.
    ReadOnlyFolder folder;
    ASSERT_TRUE(folder.open(tempRoot() + QStringLiteral("/opener")));
    EXPECT_FALSE(file.open(folder, QStringLiteral("file.txt"))) << c.what;
    EXPECT_EQ(file.problem(), c.problem) << c.what;
    // Asked after the platform calls above, so that a wait in one of them shows up here.
    EXPECT_FALSE(thing.readerWaited()) << c.what;

    // The toolbox wrapper must return the text of the same problem. Comparing with the text
    // function instead of fixed words keeps this independent of the language set.
    QString why;
    EXPECT_FALSE(fkt_FileReadRegular(path, &bytes, &why));
    EXPECT_EQ(why, fkt_FileOpenProblemText(c.problem)) << c.what;
    EXPECT_FALSE(why.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegularFileOpener,
                         ::testing::ValuesIn([] {
                             // Built in a lambda called on the spot because a case is appended to
                             // the shared list. The kind names become test names, so gtest needs
                             // them to be unique and made of letters, digits and underscores.
                             std::vector<NotAFileCase> cases = NotAFileCases();
                             cases.push_back(DeviceLinkCase());  // the opener writes nothing
                             return cases;
                         }()),
                         [](const auto& info) { return std::string(NotAFileName(info.param.kind)); });

// A file that a lock or a database makes at its own name (and reads when one is there) is looked at
// before: nothing or a regular file there lets it go on; what else stands there is told by what it is,
// a link to nothing too (no new file can take its name, and no old one can be read).
TEST_P(RegularFileOpener, WhatStandsWhereAFileIsMadeIsToldWithoutWaiting)
{
    const NotAFileCase& c = GetParam();
    const QString path = tempRoot() + QStringLiteral("/made/file.lock");
    const NotAFile thing(path, c.kind);
    ASSERT_TRUE(thing.made()) << c.what;
    EXPECT_EQ(PlatformMadeFileProblem(path), c.problem) << c.what;
    EXPECT_FALSE(thing.readerWaited()) << c.what;
}

TEST(RegularFile, WhereAFileIsMadeNothingOrARegularFileIsUsableAndALinkToNothingIsNot)
{
    const QString folder = tempRoot() + QStringLiteral("/made");
    QDir().mkpath(folder);
    const QString missing = folder + QStringLiteral("/missing.lock");
    // The result is ignored: nothing to remove is the usual state, and a leftover would spoil the
    // missing case.
    QFile::remove(missing);
    EXPECT_EQ(PlatformMadeFileProblem(missing), FileOpenProblem::None);
    // A missing folder counts as nothing standing there too. None therefore says only that nothing
    // is in the way, not that the file can be created.
    EXPECT_EQ(PlatformMadeFileProblem(folder + QStringLiteral("/nofolder/x.lock")), FileOpenProblem::None);
    const QString real = writeTempFile(QStringLiteral("made/real.lock"), "123\n");
    EXPECT_EQ(PlatformMadeFileProblem(real), FileOpenProblem::None);
    const QString link = folder + QStringLiteral("/link.lock");
    // QFile::link does not replace an existing name, so a link from an earlier run has to go
    // first. Removing it leaves its target alone.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(PlatformMadeFileProblem(link), FileOpenProblem::None);
    const QString dead = folder + QStringLiteral("/dead.lock");
    QFile::remove(dead);
    ASSERT_TRUE(QFile::link(missing, dead));
    EXPECT_EQ(PlatformMadeFileProblem(dead), FileOpenProblem::DeadLink);
    // The same dead link has two answers: DeadLink for someone who wants to make the file, Missing
    // for someone who wants to read it.
    EXPECT_EQ(PlatformFileProblem(dead), FileOpenProblem::Missing) << "a reader finds nothing there";
}

TEST(RegularFile, IsReadWholeAlsoThroughALinkAndAMissingOneIsToldApart)
{
    const QString path = writeTempFile(QStringLiteral("opener/real.txt"), "[A]\r\nx=1\r\n");
    QByteArray bytes;
    EXPECT_EQ(PlatformReadRegularFile(path, &bytes), FileOpenProblem::None);
    // The line ends must come back as \r\n, so the read may not translate text.
    EXPECT_EQ(bytes, QByteArray("[A]\r\nx=1\r\n"));
    EXPECT_EQ(PlatformFileProblem(path), FileOpenProblem::None);

    const QString link = tempRoot() + QStringLiteral("/opener/link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(PlatformReadRegularFile(link, &bytes), FileOpenProblem::None);
    EXPECT_EQ(bytes, QByteArray("[A]\r\nx=1\r\n"));

    const QString empty = writeTempFile(QStringLiteral("opener/empty.txt"), QByteArray());
    // An empty file is a success without bytes. Only the returned problem tells it from a refused
    // read, which empties the buffer as well.
    EXPECT_EQ(PlatformReadRegularFile(empty, &bytes), FileOpenProblem::None);
    EXPECT_TRUE(bytes.isEmpty());

    const QString missing = tempRoot() + QStringLiteral("/opener/missing.txt");
    EXPECT_EQ(PlatformReadRegularFile(missing, &bytes), FileOpenProblem::Missing);
    EXPECT_EQ(PlatformFileProblem(missing), FileOpenProblem::Missing);
    EXPECT_EQ(PlatformFileProblem(QString()), FileOpenProblem::Missing);
    const QString dangling = tempRoot() + QStringLiteral("/opener/dangling.txt");
    ASSERT_TRUE(QFile::link(missing, dangling));
    EXPECT_EQ(PlatformReadRegularFile(dangling, &bytes), FileOpenProblem::Missing);
    EXPECT_EQ(PlatformFileProblem(path + QStringLiteral("/below")), FileOpenProblem::Missing) << "a file as a folder";
}

TEST(RegularFile, AFileWithoutReadPermissionIsDeniedAccess)
{
    // The effective user id decides file access, so that is the one to ask.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the system lets its administrator read every file";
    const QString path = writeTempFile(QStringLiteral("opener/locked.txt"), "x");
    // The owner may write but not read: the file is there, yet opening it for reading fails, which
    // must give NoAccess and not Missing.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QByteArray bytes;
    EXPECT_EQ(PlatformReadRegularFile(path, &bytes), FileOpenProblem::NoAccess);
    QString why;
    EXPECT_FALSE(fkt_FileReadRegular(path, &bytes, &why));
    // Fetched by number instead of through fkt_FileOpenProblemText, which ties NoAccess to text
    // 9883 itself.
    EXPECT_EQ(why, fkt_SystemGetText(9883));
}

TEST(RegularFile, EveryProblemIsSaidInEveryLanguage)
{
    for (const int offset : {0, 10000, 20000, 30000}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // None is left out because it has no text; that is checked after the loop.
        for (const FileOpenProblem p : {FileOpenProblem::Missing, FileOpenProblem::Folder, FileOpenProblem::NotAFile,
                                        FileOpenProblem::LinkLoop, FileOpenProblem::NoAccess, FileOpenProblem::Failed,
                                        FileOpenProblem::DeadLink}) {
            const QString text = fkt_FileOpenProblemText(p);
            EXPECT_FALSE(text.isEmpty()) << offset << ' ' << int(p);
            EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
        }
        // A system error code given along must show up with its message in the text. The message
        // is in the local encoding, hence fromLocal8Bit.
        EXPECT_TRUE(fkt_FileOpenProblemText(FileOpenProblem::Failed, std::make_error_code(std::errc::io_error))
                        .contains(QString::fromLocal8Bit(std::make_error_code(std::errc::io_error).message())));
    }
    // Without this the tests that follow in the same process would run with the last offset,
    // 30000.
    intTextOffset() = 0;
    EXPECT_TRUE(fkt_FileOpenProblemText(FileOpenProblem::None).isEmpty());
}

// A folder's listing: every entry with its kind, or only those whose names begin with a prefix.
TEST(FolderListing, EveryEntryOrThoseOfAPrefixWithTheirKinds)
{
    const QString folder = tempRoot() + QStringLiteral("/listing");
    // The lists below are compared as a whole, so a file left from an earlier run would make them
    // differ.
    QDir(folder).removeRecursively();
    writeTempFile(QStringLiteral("listing/store-1.txt"), "1");
    writeTempFile(QStringLiteral("listing/store-2.txt"), "2");
    writeTempFile(QStringLiteral("listing/other.txt"), "3");
    // Written only to get a subfolder; inside.txt must not appear, since a listing does not go
    // into subfolders.
    writeTempFile(QStringLiteral("listing/store-folder/inside.txt"), "4");
    // Folds name and kind into one string, "store-folder/" for a folder, and sorts, so that the
    // order in which the system lists entries does not matter.
    const auto names = [&](const QString& prefix) {
        std::vector<FolderEntry> entries;
        EXPECT_TRUE(PlatformListFolder(folder, &entries, prefix));
        QStringList listed;
        for (const FolderEntry& e : entries)
            listed << e.name + (e.kind == EntryKind::Folder ? QStringLiteral("/") : QString());
        listed.sort();
        return listed;
    };
    EXPECT_EQ(names(QString()), (QStringList{"other.txt", "store-1.txt", "store-2.txt", "store-folder/"}));
    EXPECT_EQ(names(QStringLiteral("store-")), (QStringList{"store-1.txt", "store-2.txt", "store-folder/"}));
    // A prefix that fits nothing is still a success with an empty list, unlike the missing folder
    // below, which returns false.
    EXPECT_EQ(names(QStringLiteral("none-")), QStringList());
    // Starts with an entry so that the check proves that a failed listing clears the vector.
    std::vector<FolderEntry> entries{{QStringLiteral("left"), EntryKind::File}};
    EXPECT_FALSE(PlatformListFolder(folder + QStringLiteral("/missing"), &entries, QStringLiteral("store-")));
    EXPECT_TRUE(entries.empty());
    QDir(folder).removeRecursively();
}
