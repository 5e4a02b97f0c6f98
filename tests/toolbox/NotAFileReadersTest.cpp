// The readers of the toolbox and the save of every file over what stands at a file's name instead of a
// regular file (a folder, a pipe, a device, a link loop): nothing waits on a pipe, each reader names
// what stands there as it names other damage, and no save puts a plain file in its place.

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTips.h"
#include "toolbox/modTools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

class NotAFileReader : public ::testing::TestWithParam<NotAFileCase> {
protected:
    void SetUp() override { intTextOffset() = kTextOffsetEnglish; }
    QString Path(const char* name) const { return tempRoot() + QStringLiteral("/things/") + QLatin1String(name); }
};

// A tip file: refused by name, no tip added.
TEST_P(NotAFileReader, ATipFileIsRefusedByName)
{
    resetTipState();
    const QString path = Path("TipProgramEN.txt");
    const NotAFile thing(path, GetParam().kind);
    ASSERT_TRUE(thing.made());
    QString problem;
    EXPECT_EQ(LoadTips(path, &problem), 0);
    EXPECT_EQ(problem, TextWith(9851, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(GetParam().problem)));
    EXPECT_TRUE(tipState().arrTips.isEmpty());
    EXPECT_FALSE(thing.readerWaited());
}

// A log file is only trimmed: what is no regular file is left alone.
TEST_P(NotAFileReader, ALogIsLeftAloneAndACopyIsRefused)
{
    const QString path = Path("Messages.txt");
    const NotAFile thing(path, GetParam().kind);
    ASSERT_TRUE(thing.made());
    fkt_FileTrimLogFile(1, path);
    EXPECT_EQ(PlatformFileProblem(path), GetParam().problem);
    EXPECT_EQ(fkt_SystemCopyFile(path, Path("copy.txt")), 0);
    // A text added to the end of what stands there is not written (a pipe would hold the writer).
    fkt_FileSaveBufferIntoFile(path, QStringLiteral("more"), 0);
    EXPECT_EQ(PlatformFileProblem(path), GetParam().problem);
    EXPECT_FALSE(QFileInfo::exists(Path("copy.txt")));
    EXPECT_FALSE(thing.readerWaited());
}

// The store of window places: what stands at its file's name is never opened (a pipe would hold the
// start and every window's open for good), never written over, and named once in a message that waits
// on nobody; the places are then not kept.
TEST_P(NotAFileReader, TheWindowPlacementStoreNeitherWaitsNorWritesOverIt)
{
    auto& recorder = installRecordingUiServices();
    // A title of its own per case: a store of its own. Its file's name is taken, then the store of
    // another title is used, so that the thing is there when the store of the first is opened anew
    // (as at the start).
    const QString title = QStringLiteral("Placement ") + QLatin1String(NotAFileName(GetParam().kind));
    appPaths().strProductTitle = title;
    const QString path = ToolsWindowPlacementFile();
    ASSERT_FALSE(path.isEmpty());
    appPaths().strProductTitle = title + QStringLiteral(" other");
    ASSERT_NE(ToolsWindowPlacementFile(), path);
    const NotAFile thing(path, GetParam().kind);
    ASSERT_TRUE(thing.made());
    appPaths().strProductTitle = title;
    // Looked at as the program starts: named then, where its notice can be read (it was named only as
    // the program ended), with a code of its own that the message log keeps.
    sub_ToolsLookAtWindowPlacementStore();
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].code, 9892);
    for (int i = 0; i < 2; ++i) {
        sub_ToolsSaveWindowPlacement(QStringLiteral("fMainForm"), 150, 300, 12000, 9000, false);
        EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("LeftfMainForm")), QString());
    }
    EXPECT_FALSE(thing.readerWaited());
    EXPECT_EQ(PlatformFileProblem(path), GetParam().problem);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].text,
              TextWith(9892, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(GetParam().problem)));
    setUiServices(nullptr);
    appPaths().strProductTitle.clear();
}

// Every save of a whole file refuses to put a plain file where a folder, a pipe, a device or a link loop
// stands, with the reason; the thing stays.
TEST_P(NotAFileReader, NoSaveReplacesWhatStandsThere)
{
    const QString path = Path("saved.ini");
    const NotAFile thing(path, GetParam().kind);
    ASSERT_TRUE(thing.made());
    QString reason;
    EXPECT_FALSE(PlatformWriteWholeFile(path, "[A]\r\nx=1\r\n", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(PlatformFileProblem(path), GetParam().problem);
    if (GetParam().kind == NotAFileKind::Folder)
        return;  // a save file cannot even be opened on a folder's name
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    reason.clear();
    EXPECT_FALSE(PlatformCommitSaveFile(file, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(PlatformFileProblem(path), GetParam().problem);
    EXPECT_TRUE(QDir(tempRoot() + QStringLiteral("/things")).entryList({QStringLiteral("saved.ini.*")}, QDir::Files).isEmpty());
}

// The look whether a folder takes files writes a small file of its own: what stands at that file's
// name is neither opened nor removed.
TEST_P(NotAFileReader, TheFolderWriteCheckPassesOverWhatStandsAtItsFilesName)
{
    const QString folder = tempRoot() + QStringLiteral("/checked");
    const NotAFile thing(folder + QStringLiteral("/.write-check-%1").arg(QCoreApplication::applicationPid()),
                         GetParam().kind);
    ASSERT_TRUE(thing.made());
    EXPECT_FALSE(PlatformFolderWriteError(folder));
    EXPECT_FALSE(thing.readerWaited());
    EXPECT_EQ(PlatformFileProblem(folder + QStringLiteral("/.write-check-%1").arg(QCoreApplication::applicationPid())),
              GetParam().problem);
}

// What stands at the name of a lock file that a lock makes and reads when it finds one there.
class LockFileThing : public ::testing::TestWithParam<NotAFileCase> {
protected:
    void SetUp() override { intTextOffset() = kTextOffsetEnglish; }
};

// The lock that keeps a second start from running: a pipe at its name held the start for good, a
// folder or a link loop made it refuse to start as if the program ran. What stands there is named in a
// message that waits on nobody, and the start runs.
TEST_P(LockFileThing, TheOneInstanceLockNeitherWaitsNorRefusesTheStart)
{
    auto& recorder = installRecordingUiServices();
    const QString folder = tempRoot() + QStringLiteral("/instance-") + QLatin1String(NotAFileName(GetParam().kind)) + QLatin1Char('/');
    appPaths().strSettingsDir = folder;
    appPaths().strProductRegName.clear();
    const QString lock = folder + QStringLiteral("Tormelle4720.lock");
    ReleaseInstanceLock();
    {
        const NotAFile thing(lock, GetParam().kind);
        ASSERT_TRUE(thing.made());
        EXPECT_FALSE(fkt_FormatIsAlreadyRunning());
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_EQ(PlatformMadeFileProblem(lock), GetParam().problem) << "left as it stands";
        ASSERT_EQ(recorder.notices.size(), 1);
        EXPECT_EQ(recorder.notices[0].text,
                  TextWith(9819, QDir::toNativeSeparators(lock), fkt_FileOpenProblemText(GetParam().problem)));
        EXPECT_FALSE(fkt_FormatIsAlreadyRunning());
        EXPECT_EQ(recorder.notices.size(), 1) << "told once";
    }
    // Once it is gone, the lock is taken again.
    EXPECT_FALSE(fkt_FormatIsAlreadyRunning());
    EXPECT_EQ(PlatformFileProblem(lock), FileOpenProblem::None);
    ReleaseInstanceLock();
    setUiServices(nullptr);
    appPaths().strSettingsDir.clear();
}

// The store of window places takes the lock beside its file when it saves: what stands at the lock's
// name never holds the save (File > Exit saved the places and never ended), is named once, and the
// places are then not kept.
TEST_P(LockFileThing, TheWindowPlacementStoresLockNeitherHoldsTheSaveNorIsWaitedFor)
{
    auto& recorder = installRecordingUiServices();
    const QString title = QStringLiteral("Placement lock ") + QLatin1String(NotAFileName(GetParam().kind));
    appPaths().strProductTitle = title;
    const QString path = ToolsWindowPlacementFile();
    ASSERT_FALSE(path.isEmpty());
    const QString lock = path + QStringLiteral(".lock");
    const NotAFile thing(lock, GetParam().kind);
    ASSERT_TRUE(thing.made());
    for (int i = 0; i < 2; ++i)
        sub_ToolsSaveWindowPlacement(QStringLiteral("fMainForm"), 150, 300, 12000, 9000, false);
    EXPECT_FALSE(thing.readerWaited());
    EXPECT_EQ(PlatformMadeFileProblem(lock), GetParam().problem) << "left as it stands";
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices[0].text,
              TextWith(9818, QDir::toNativeSeparators(lock), QDir::toNativeSeparators(path),
                       fkt_FileOpenProblemText(GetParam().problem)));
    setUiServices(nullptr);
    appPaths().strProductTitle.clear();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockFileThing, ::testing::ValuesIn(MadeFileCases()),
                         [](const auto& info) { return std::string(NotAFileName(info.param.kind)); });

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileReader, ::testing::ValuesIn(NotAFileCases()),
                         [](const auto& info) { return std::string(NotAFileName(info.param.kind)); });

// A save killed between writing its temporary file and renaming it left "<file>.XXXXXX" beside the
// file (a statistic file, a backup): the first save into that folder in a later run removes it, and
// one beside a file of the same kind never saved (the first save was killed); a temporary file of a
// save running now, files of other names and a suffix that is a word stay.
TEST(LeftTemporaries, TheFirstSaveIntoAFolderRemovesWhatKilledSavesOfEarlierRunsLeft)
{
    const QString folder = tempRoot() + QStringLiteral("/saves/");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeTempFile(QStringLiteral("saves/Line1.stk"), "old");
    writeTempFile(QStringLiteral("saves/Backup7.qpp"), "old");
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(PlatformProcessStartMs());
    struct Case { const char* name; bool earlierRun; bool removed; };
    const Case cases[] = {
        {"Line1.stk.aB3xYz", true, true},     // beside the file saved now
        {"Backup7.qpp.Q1w2E3", true, true},   // beside another file of the folder
        {"Line9.stk.K9m2Pq", true, true},     // a first save of a file of the same kind, killed
        {"Line1.stk.Zz9Yy8", false, false},   // written in this run: a save running now
        {"Line1.stk.backup", true, false},    // a word a user may have chosen
        {"Notes.txt.aB3xYz", true, false},    // beside no file, and of another kind
        {"Line1.stk.aB3-Yz", true, false},
    };
    for (const Case& c : cases) {
        const QString path = folder + QString::fromLatin1(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("whole");
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(c.earlierRun ? started.addSecs(-3600) : started.addSecs(60),
                                     QFileDevice::FileModificationTime));
        file.close();
    }
    ASSERT_TRUE(PlatformWriteWholeFile(folder + QStringLiteral("Line1.stk"), "new"));
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + QString::fromLatin1(c.name)), !c.removed) << c.name;
    EXPECT_EQ(readFile(folder + QStringLiteral("Line1.stk")), QByteArray("new"));
}

// The start cleans the folders the program saves into the same way, without a save: only the temporary
// files beside a file of their name go.
TEST(LeftTemporaries, AFolderIsCleanedOfWhatIsLeftBesideItsFiles)
{
    const QString folder = tempRoot() + QStringLiteral("/backups/");
    writeTempFile(QStringLiteral("backups/Press1.qpp"), "whole");
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(PlatformProcessStartMs()).addSecs(-60);
    for (const char* name : {"Press1.qpp.aB3xYz", "Press2.qpp.aB3xYz"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
    }
    PlatformCleanLeftTemporariesOnce(folder);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Press1.qpp.aB3xYz")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("Press2.qpp.aB3xYz")));
}
