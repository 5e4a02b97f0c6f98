// Qt's own settings (QtProject.conf and the lock beside it), which its file and colour dialogs read as
// they are made and write as they go: what stands at one of those names instead of a regular file
// never holds a dialog, is named once, and stays as it stands.

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "platform/PlatformFiles.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/QtOwnSettings.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A file dialog made and ended as File > Open makes and ends it (without its run).
void OpenAndEndAFileDialog(const QString& folder)
{
    ModalDialog<QFileDialog> dialog(nullptr, QStringLiteral("Open"), folder);
    dialog->setFileMode(QFileDialog::ExistingFile);
}

}  // namespace

class QtOwnSettingsThing : public ::testing::TestWithParam<NotAFileCase> {
protected:
    void SetUp() override { intTextOffset() = kTextOffsetEnglish; }
};

TEST_P(QtOwnSettingsThing, NeverHoldsAFileOrColourDialogAndIsNamedOnce)
{
    const QStringList files = QtOwnSettingsFiles();
    ASSERT_EQ(files.size(), 3);
    const QString userFolder = QtOwnSettingsFolder();
    ASSERT_EQ(userFolder, QFileInfo(files.at(0)).absolutePath());
    const QString folder = tempRoot() + QStringLiteral("/dialog-folder");
    QDir().mkpath(folder);
    // The settings file and its lock: a link to nothing at the settings file's name is only nothing
    // to read (Qt makes the file through another name), at the lock's it holds the save for ever.
    for (const int which : {0, 1}) {
        if (which == 0 && GetParam().kind == NotAFileKind::DeadLink)
            continue;
        SCOPED_TRACE(which == 0 ? "the settings file" : "its lock");
        const QString path = files.at(which);
        QFile::remove(files.at(0));
        QFile::remove(files.at(1));
        auto& recorder = installRecordingUiServices();
        OpenAndEndAFileDialog(folder);  // nothing stands there yet
        EXPECT_TRUE(recorder.notices.isEmpty());
        {
            const NotAFile thing(path, GetParam().kind);
            ASSERT_TRUE(thing.made());
            OpenAndEndAFileDialog(folder);
            OpenAndEndAFileDialog(folder);
            {
                ModalDialog<QColorDialog> colours(Qt::red);
                colours->setCustomColor(0, Qt::blue);
            }
            EXPECT_FALSE(thing.readerWaited());
            EXPECT_EQ(PlatformMadeFileProblem(path), GetParam().problem) << "left as it stands";
            ASSERT_EQ(recorder.notices.size(), 1);
            EXPECT_EQ(recorder.notices[0].text,
                      TextWith(9821, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(GetParam().problem)));
            EXPECT_EQ(QtOwnSettingsFolder(), userFolder) << "Qt's settings point back once no dialog lives";
        }
        setUiServices(nullptr);
    }
    QFile::remove(files.at(0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtOwnSettingsThing, ::testing::ValuesIn(MadeFileCases()),
                         [](const auto& info) { return std::string(NotAFileName(info.param.kind)); });

// Where nothing stands in their way, the dialogs keep their settings where Qt keeps them.
TEST(QtOwnSettings, AFileDialogKeepsItsSettingsInQtsOwnFileWhereNothingStandsInTheWay)
{
    const QStringList files = QtOwnSettingsFiles();
    ASSERT_EQ(files.size(), 3);
    QFile::remove(files.at(0));
    QFile::remove(files.at(1));
    auto& recorder = installRecordingUiServices();
    const QString folder = tempRoot() + QStringLiteral("/dialog-folder");
    QDir().mkpath(folder);
    OpenAndEndAFileDialog(folder);
    EXPECT_TRUE(recorder.notices.isEmpty());
    QByteArray bytes;
    ASSERT_EQ(PlatformReadRegularFile(files.at(0), &bytes), FileOpenProblem::None);
    EXPECT_TRUE(bytes.contains("[FileDialog]")) << bytes.constData();
    setUiServices(nullptr);
    QFile::remove(files.at(0));
}
