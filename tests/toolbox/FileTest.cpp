/*
 * Checks the file helpers partly on real files under tempRoot() and partly on path strings that
 * need no file at all. The numeric flags and results follow one convention, -1 for yes or success
 * and 0 for no or failure. Failures are provoked with a plain file standing where a folder would
 * be needed, because that stops even a privileged user. Expected messages are put together from
 * the same text table the helpers use, so those checks do not depend on the wording. The program
 * folder, the UI services and the previous log stamp are shared state that the tests set
 * themselves.
 */
#include "common/TestSupport.h"
#include "records/RuntimeError.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <system_error>

using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::tempRoot;
using tormelle::test::writeTempFile;

TEST(CreatePath, CreatesEveryMissingLevel)
{
    const QString base = tempRoot() + QStringLiteral("/a");
    QDir().mkpath(base);
    // Two levels, b and c, are missing below the folder made above, so creating just the last one
    // would not be enough.
    const QString deep = base + QStringLiteral("/b/c");
    EXPECT_EQ(fkt_FileCreatePath(deep, -1), -1);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(fkt_FileCreatePath(deep, -1), -1) << "an existing folder";
}

TEST(CreatePath, UnwritableFolderFailsWithTwoMessagesOrSilently)
{
    // A folder cannot be created below a plain file, whatever the permissions are.
    const QString file = writeTempFile(QStringLiteral("blocker"), "x");
    auto& rec = installRecordingUiServices();
    EXPECT_EQ(fkt_FileCreatePath(file + QStringLiteral("/sub/deeper"), -1), 0);
    ASSERT_EQ(rec.boxes.size(), 2);
    EXPECT_EQ(rec.boxes[0].style, vbCritical);
    // Emptied so that the check below speaks for the silent call alone.
    rec.boxes.clear();
    EXPECT_EQ(fkt_FileCreatePath(file + QStringLiteral("/sub"), 0), 0);
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

TEST(SaveBuffer, ReplacesOrAppendsInWindows1252)
{
    const QString path = tempRoot() + QStringLiteral("/buffer.txt");
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "\x9fe" would be read as one character. The last argument -1 replaces the
    // content, 0 appends to it.
    fkt_FileSaveBufferIntoFile(path, QString::fromUtf8("Grö\xc3\x9f""e"), -1);
    // One byte per letter: F6 and DF are the two non-ASCII letters in Windows-1252, where UTF-8
    // would need two bytes for each.
    EXPECT_EQ(readFile(path), QByteArray("Gr\xf6\xdf""e"));
    fkt_FileSaveBufferIntoFile(path, QStringLiteral("+1"), 0);
    EXPECT_EQ(readFile(path), QByteArray("Gr\xf6\xdf""e+1"));
    fkt_FileSaveBufferIntoFile(path, QStringLiteral("new"), -1);
    EXPECT_EQ(readFile(path), QByteArray("new"));
}

TEST(SaveBuffer, FailedWriteIsReportedAndKeepsNothingBroken)
{
    auto& rec = installRecordingUiServices();
    // The parent folder does not exist, so the file cannot be opened. The caller gets one box and
    // no exception.
    fkt_FileSaveBufferIntoFile(tempRoot() + QStringLiteral("/missing-folder/x.txt"), QStringLiteral("a"), -1);
    EXPECT_EQ(rec.boxes.size(), 1);
    setUiServices(nullptr);
}

TEST(StoredFolders, RelativeToTheProgramFolderBothWays)
{
    appPaths().strProgramDir = QStringLiteral("/opt/Prog/App");
    struct Case { const char* absolute; const char* stored; };
    // A folder below the program folder is stored as the rest of its path with backslashes, and
    // the program folder itself as ".". App2 begins with the same letters as App but is another
    // folder, so the match has to end at a separator. Paths elsewhere and network shares are
    // stored unchanged, and a path that is already relative gives an empty string.
    const Case toStored[] = {
        {"/opt/Prog/App/Data", "\\Data"},
        {"/opt/Prog/App/Data/2024", "\\Data\\2024"},
        {"/opt/Prog/App", "."},
        {"/opt/Prog/App2/Data", "/opt/Prog/App2/Data"},
        {"/srv/Data", "/srv/Data"},
        {"\\\\server\\share", "\\\\server\\share"},
        {".\\x", ""},
    };
    for (const Case& c : toStored)
        EXPECT_EQ(fkt_FileGetRelPath(QString::fromLatin1(c.absolute)), QString::fromLatin1(c.stored)) << c.absolute;
    struct Back { const char* stored; const char* absolute; };
    // A leading dot stands for the program folder whatever follows it. One leading backslash means
    // "below the program folder", two mean a network share that stays as it is, so the double one
    // has to be told apart first.
    const Back toAbsolute[] = {
        {".", "/opt/Prog/App"},
        {".anything", "/opt/Prog/App"},
        {"\\Data", "/opt/Prog/App/Data"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"/srv/Data", "/srv/Data"},
        {"", ""},
    };
    for (const Back& c : toAbsolute)
        EXPECT_EQ(fkt_FileGetAbsPath(QString::fromLatin1(c.stored)), QString::fromLatin1(c.absolute)) << c.stored;
}

// The forms of both systems, whichever system runs the test: names ignore case on Windows only, and
// a stored "\" separates there as it is, elsewhere it becomes "/".
TEST(StoredFolders, EachSystemsPathForm)
{
    const QString programDir = QStringLiteral("C:/Programme/Quarvel/Tormelle");
    struct Case { PathForm form; const char* absolute; const char* stored; };
    // The same lower-case path is below the program folder under Windows rules and a foreign path
    // under POSIX rules. Tormelle2 is foreign even when case is ignored.
    const Case toStored[] = {
        {kWindowsPathForm, "c:/programme/quarvel/tormelle/Data", "\\Data"},
        {kWindowsPathForm, "C:/Programme/Quarvel/Tormelle/Data/2024", "\\Data\\2024"},
        {kWindowsPathForm, "C:/PROGRAMME/Quarvel/Tormelle", "."},
        {kWindowsPathForm, "C:/Programme/Quarvel/Tormelle2/Data", "C:/Programme/Quarvel/Tormelle2/Data"},
        {kPosixPathForm, "c:/programme/quarvel/tormelle/Data", "c:/programme/quarvel/tormelle/Data"},
        {kPosixPathForm, "C:/Programme/Quarvel/Tormelle/Data", "\\Data"},
    };
    for (const Case& c : toStored)
        EXPECT_EQ(FileRelPathFor(QString::fromLatin1(c.absolute), programDir, c.form), QString::fromLatin1(c.stored))
            << c.absolute << (c.form.ignoreCase ? " (Windows)" : " (POSIX)");
    struct Back { PathForm form; const char* stored; const char* absolute; };
    // Under Windows rules the stored part is appended as it stands, which leaves mixed separators:
    // "C:/Programme/Quarvel/Tormelle" plus "\Data\2024". Code that compares such results as text
    // has to allow for that.
    const Back toAbsolute[] = {
        {kWindowsPathForm, "\\Data\\2024", "C:/Programme/Quarvel/Tormelle\\Data\\2024"},
        {kPosixPathForm, "\\Data\\2024", "C:/Programme/Quarvel/Tormelle/Data/2024"},
        {kWindowsPathForm, "\\\\server\\share", "\\\\server\\share"},
        {kWindowsPathForm, ".", "C:/Programme/Quarvel/Tormelle"},
    };
    for (const Back& c : toAbsolute)
        EXPECT_EQ(FileAbsPathFor(QString::fromLatin1(c.stored), programDir, c.form), QString::fromLatin1(c.absolute))
            << c.stored << (c.form.ignoreCase ? " (Windows)" : " (POSIX)");
    struct Below { PathForm form; const char* path; const char* folder; bool below; };
    // Below is meant strictly: a folder is not below itself. Separators at the end of the folder
    // do not matter, and ".." is resolved before comparing, so "C:/Data/../Other/x.qpo" counts as
    // "C:/Other/x.qpo" and lies outside "C:/Data".
    const Below below[] = {
        {kWindowsPathForm, "C:\\Data\\2024\\x.qpo", "c:/data", true},
        {kPosixPathForm, "C:\\Data\\2024\\x.qpo", "c:/data", false},
        {kPosixPathForm, "/srv/Data/2024/x.qpo", "/srv/Data/", true},
        {kWindowsPathForm, "C:/Data", "C:\\Data", false},
        {kWindowsPathForm, "C:/Data/../Other/x.qpo", "C:/Data", false},
    };
    for (const Below& c : below)
        EXPECT_EQ(FilePathIsBelowFor(QString::fromLatin1(c.path), QString::fromLatin1(c.folder), c.form), c.below)
            << c.path << " in " << c.folder << (c.form.ignoreCase ? " (Windows)" : " (POSIX)");
    // Ties the form used at run time to the host system, since the tables above pass their form
    // explicitly.
    EXPECT_EQ(PlatformPathForm().ignoreCase, PlatformPathsIgnoreCase());
}

TEST(PathPieces, SplitAtTheLastSeparator)
{
    EXPECT_EQ(fkt_FileStripPath(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(fkt_FileStripPath(QStringLiteral("b.txt")), QStringLiteral("b.txt"));
    // The two calls differ on a bare name: fkt_FileStripPath returns it whole, fkt_FileGetFileName
    // finds no separator and returns an empty string.
    EXPECT_EQ(fkt_FileGetFileName(QStringLiteral("b.txt")), QString());
    EXPECT_EQ(fkt_FileGetFileName(QStringLiteral("/x/y/b.txt")), QStringLiteral("b.txt"));
    // This folder part keeps its closing separator, unlike the one from sub_FileSplitPathCurDir
    // below, which gives "\Data" and not "\Data\".
    EXPECT_EQ(fkt_FileGetFolderPart(QStringLiteral("/x/y/b.txt")), QStringLiteral("/x/y/"));
    EXPECT_EQ(fkt_FileGetFolderPart(QStringLiteral("b.txt")), QString());

    QString drive, folder, name;
    sub_FileSplitPathCurDir(QStringLiteral("C:\\Data\\file.qpo"), drive, folder, name);
    EXPECT_EQ(drive, QStringLiteral("C:"));
    EXPECT_EQ(folder, QStringLiteral("\\Data"));
    EXPECT_EQ(name, QStringLiteral("file.qpo"));
    // For a network path the server takes the place of the drive letter.
    sub_FileSplitPathCurDir(QStringLiteral("\\\\srv\\share\\f.txt"), drive, folder, name);
    EXPECT_EQ(drive, QStringLiteral("\\\\srv"));
    EXPECT_EQ(name, QStringLiteral("f.txt"));
    // Directly below the root the separator is the whole folder, so here it is not dropped.
    sub_FileSplitPathCurDir(QStringLiteral("/f.txt"), drive, folder, name);
    EXPECT_EQ(folder, QStringLiteral("/"));
}

TEST(CompactPath, DropsLeadingFoldersUntilItFits)
{
    // The path has 41 characters, one too many. Replacing "Programs" with "..." brings it to 36,
    // so no further folder has to go, and the drive stays in front.
    EXPECT_EQ(fkt_FileCompactPath(QStringLiteral("C:\\Programs\\Alpha\\Beta\\Data\\2024\\file.txt"), 40),
              QStringLiteral("C:\\...\\Alpha\\Beta\\Data\\2024\\file.txt"));
    EXPECT_EQ(fkt_FileCompactPath(QStringLiteral("C:\\a\\file.txt"), 40), QStringLiteral("C:\\a\\file.txt"));
    // The result has 14 characters against a limit of 12, so the limit is no hard maximum for a
    // caller with a fixed width.
    EXPECT_EQ(fkt_FileCompactPath(QStringLiteral("/home/user/data/x.txt"), 12), QStringLiteral(".../data/x.txt"));
}

TEST(TrimLog, LeavesFilesBelowFourThirdsOfTheLimitAlone)
{
    // Lines of 100 bytes.
    const QByteArray line = QByteArray(98, 'x') + "\r\n";
    QByteArray content;
    while (content.size() < 1333333)
        content += line;
    // Four thirds of 1000000 is 1333333.3, so this is the largest whole size that is left alone.
    // The margin keeps a log near its limit from being rewritten again and again.
    content.truncate(1333333);
    const QString path = writeTempFile(QStringLiteral("Messages.txt"), content);
    fkt_FileTrimLogFile(1000000, path);
    EXPECT_EQ(readFile(path).size(), 1333333);
}

TEST(TrimLog, OneByteMoreKeepsAtLeastTheLimitFromALineStart)
{
    const QByteArray line = QByteArray(98, 'x') + "\r\n";
    QByteArray content;
    while (content.size() < 1333334)
        content += line;
    // Leaves 13333 full lines and a last piece of 34 bytes.
    content.truncate(1333334);
    const QString path = writeTempFile(QStringLiteral("Messages.txt"), content);
    fkt_FileTrimLogFile(1000000, path);
    const QByteArray kept = readFile(path);
    EXPECT_GE(kept.size(), 1000000);
    // Less than one line above the limit: the cut goes to a line start, here dropping 3333 lines
    // or 333300 bytes and keeping 1000034. Cutting one line later would leave 999934, which is
    // below the limit.
    EXPECT_LT(kept.size(), 1000000 + 100);
    EXPECT_TRUE(content.endsWith(kept));
    EXPECT_EQ(content.at(content.size() - kept.size() - 1), '\n') << "starts after a line feed";
}

TEST(TrimLog, WithoutLineBreakKeepsEverything)
{
    // 40 bytes are well above four thirds of 10, so trimming is due, but there is no line start to
    // cut at.
    const QString path = writeTempFile(QStringLiteral("Messages.txt"), QByteArray(40, 'y'));
    fkt_FileTrimLogFile(10, path);
    EXPECT_EQ(readFile(path).size(), 40);
}

TEST(LogTimeStamp, CountsSecondsAndMillisecondsSinceThePreviousStamp)
{
    // The previous stamp is kept between calls, so without the reset the first difference would
    // depend on what ran before.
    ResetLogTimeStamp();
    FileLogTimeStampAt(14, 3, 5, 925);
    // From 05.925 to 07.045 is 1.120 seconds; the milliseconds borrow from the seconds.
    EXPECT_EQ(FileLogTimeStampAt(14, 3, 7, 45), QStringLiteral("14:03:07:045  01:120 "));
    EXPECT_EQ(FileLogTimeStampAt(14, 3, 8, 295), QStringLiteral("14:03:08:295  01:250 "));
    // 61 seconds have passed, yet the stamp says 01:000. The difference shows seconds within a
    // minute and drops whole minutes, so it cannot be used to measure longer gaps.
    EXPECT_EQ(FileLogTimeStampAt(14, 4, 9, 295), QStringLiteral("14:04:09:295  01:000 "));
}

// What a killed save left beside the settings file and the device list goes at the next start; files
// of other names, a suffix that reads as a word, and files written since the start stay.
TEST(LeftTemporaries, OnlyOlderTemporariesOfTheNamedFilesAreRemoved)
{
    const QString folder = tempRoot() + QStringLiteral("/left/");
    ASSERT_EQ(fkt_FileCreatePath(folder, 0), -1);
    const QStringList names = {QStringLiteral("Tormelle4720.ini"), QStringLiteral("Devices4720.inf")};
    // Taken once and used both for dating the files and for the call, so that the outcome does not
    // depend on how long the loop takes.
    const QDateTime start = QDateTime::currentDateTime();
    struct Case { const char* name; bool old; bool removed; };
    // A file goes when its name is a listed name, a dot and six letters or digits that do not read
    // as a word, and when it is older than the start. The first three rows meet all of this.
    // K9m2Pq fits by name and is saved by its time alone, while "backup" has six letters but is
    // all lower case.
    const Case cases[] = {
        {"Devices4720.inf.aB3xYz", true, true},
        {"Tormelle4720.ini.Q1w2E3", true, true},
        {"Tormelle4720.ini.QWERTY", true, true},    // capitals: no word
        {"Devices4720.inf.K9m2Pq", false, false},   // written after the start: a save running now
        {"Devices4720.inf.backup", true, false},    // a word a user may have chosen
        {"Devices4720.inf.aB3xY", true, false},     // five places
        {"Devices4720.inf.aB3xYzz", true, false},   // seven places
        {".aB3xYz", true, false},                   // no name before the dot
        {"Devices4720.inf.aB3-Yz", true, false},
        {"Other.inf.aB3xYz", true, false},
        {"Devices4720.inf", true, false},
    };
    for (const Case& c : cases) {
        const QString path = folder + QString::fromLatin1(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // An hour before or a minute after the start, far enough apart that coarse file times
        // cannot blur the two.
        const QDateTime stamp = c.old ? start.addSecs(-3600) : start.addSecs(60);
        // Qt sets file times only on an open file. Reopening after the write has been closed keeps
        // the flushed write from putting the current time back.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
    }
    // The listed paths name the files whose temporaries may go. Those files themselves stay, as
    // the last row shows.
    EXPECT_EQ(sub_FileRemoveLeftTemporaries({folder + names[0], folder + names[1]}, start), 3);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + QString::fromLatin1(c.name)), !c.removed) << c.name;
}

TEST(WriteReason, EachSystemErrorInTheProgramsWords)
{
    const struct {
        std::errc error;
        int text;
    } cases[] = {
        {std::errc::no_space_on_device, 9811},       {std::errc::file_too_large, 9811},
        {std::errc::read_only_file_system, 9812},    {std::errc::permission_denied, 9813},
        {std::errc::operation_not_permitted, 9813},  {std::errc::not_a_directory, 9814},
        {std::errc::file_exists, 9814},              {std::errc::no_such_file_or_directory, 9815},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fkt_FileWriteReasonText(std::make_error_code(c.error)), fkt_SystemGetText(c.text)) << c.text;
    // An error outside the table falls back to text 9816, which carries the system's own message
    // converted from the local encoding.
    const std::error_code other = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(fkt_FileWriteReasonText(other), TextWith(9816, QString::fromLocal8Bit(other.message())));
    // A default error_code means no error, so there is no reason to give and callers need not test
    // for it first.
    EXPECT_TRUE(fkt_FileWriteReasonText(std::error_code()).isEmpty());
}

TEST(WriteReason, NamesTheFolderAndWhatKeepsItFromTakingAFile)
{
    // The tests run as root, whom permission bits do not stop: the folders that refuse a file are one
    // below a plain file, and the kernel's /proc, which takes no new file from anyone.
    const QString plain = writeTempFile(QStringLiteral("plain"), "x");
    const QString below = plain + QStringLiteral("/sub");
    // The answer has two parts, the text naming the folder and, after a blank, the reason.
    EXPECT_EQ(fkt_FileWriteReason(below), TextWith(9810, QDir::toNativeSeparators(below)) + QLatin1Char(' ') + fkt_SystemGetText(9814));
    // Asking for the reason must not create the folder it asks about.
    EXPECT_FALSE(QFileInfo::exists(below));
    // A folder that takes files: only the folder is named, and the check leaves nothing behind.
    const QString fine = tempRoot() + QStringLiteral("/fine");
    EXPECT_EQ(fkt_FileWriteReason(fine), TextWith(9810, QDir::toNativeSeparators(fine)));
    // Hidden entries are listed as well, so that a left-over test file whose name begins with a
    // dot would be noticed.
    EXPECT_TRUE(QDir(fine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    if (QFileInfo(QStringLiteral("/proc/self")).isDir()) {
        const QString reason = fkt_FileWriteReason(QStringLiteral("/proc"));
        EXPECT_TRUE(reason.startsWith(TextWith(9810, QStringLiteral("/proc")) + QLatin1Char(' '))) << reason.toStdString();
        // The extra 1 is the blank, so at least one character of an actual reason has to follow.
        EXPECT_GT(reason.size(), TextWith(9810, QStringLiteral("/proc")).size() + 1) << "a reason is given";
    }
}

TEST(WriteReason, AFileThatCannotBeWrittenIsError75WithItsFolderAndWhy)
{
    // The tests run as root, whom permission bits do not stop: the folder that refuses a file lies below
    // a plain file; /proc is there and takes no new file from anyone.
    const QString plain = writeTempFile(QStringLiteral("plain75"), "x");
    // The error names the whole file path, the reason only its folder, so the folder has to be
    // derived from the file name.
    const QString below = plain + QStringLiteral("/sub/x.txt");
    const QString expected = QStringLiteral("Path/File access error: ") + below + QLatin1Char(' ')
                             + TextWith(9810, QDir::toNativeSeparators(plain + QStringLiteral("/sub"))) + QLatin1Char(' ')
                             + fkt_SystemGetText(9814);
    EXPECT_EQ(fkt_FileWriteErrorText(below), expected);
    try {
        RaiseFileWriteError(below);
        // Reached only if the call returns, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 75);
        EXPECT_EQ(e.description, expected);
    }
    if (QFileInfo(QStringLiteral("/proc/self")).isDir()) {
        // Linux answers an attempt to create a file in /proc with "no such file or directory",
        // which on its own would give text 9815. As the folder exists, 9860 has to take its place.
        EXPECT_EQ(fkt_FileWriteReason(QStringLiteral("/proc")),
                  TextWith(9810, QStringLiteral("/proc")) + QLatin1Char(' ') + fkt_SystemGetText(9860))
            << "a folder that is there is not said to be missing";
    }
}
