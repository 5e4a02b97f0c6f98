// The backup commands: one station through the main window's Download (checks, question, save
// dialog), every station of the device list into the folder of the day.

#include "TransferTestSupport.h"
#include "common/TestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceReady.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "paramxfer/modBackupCommands.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "settings/modChecksum.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Both captures are unpadded text between fixed words: the first takes the serial number, which
// may hold no blank, and the second the station name, which may. The common download test reads
// capture 2 to see whose backup a file is.
const QRegularExpression kBackupName(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}__Backup (\\S+)__Station (.+)\\.txt$"));

// A folder that doesn't exist gives an empty list, so a run that made no folder shows up as a
// wrong file count.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class BackupCommands : public TransferTest {
protected:
    int16_t Press(const QString& ip, const QString& serialNo, const QString& name,
                  const std::function<void(sim::StationConfig&)>& more = {})
    {
        return AddUdpStation(ip, serialNo, name, more);
    }
};

TEST_F(BackupCommands, DefaultNameCarriesTimeSerialAndAFileSafeStationName)
{
    const int16_t slot = static_cast<int16_t>(AddStation(1, QStringLiteral("2024/1"), QStringLiteral("Line 3: press\\left")));
    // A fixed time lets the whole name be compared; hour 9, minute 5 and second 2 must come out
    // padded as 09-05-02.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 2));
    EXPECT_EQ(fkt_FileDefaultBackupName(slot, when),
              QStringLiteral("2024-03-07_09-05-02__Backup 2024_1__Station Line 3_ press_left.txt"));
}

TEST_F(BackupCommands, OneStationAfterYesAndTheSaveDialog)
{
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"));
    // The chosen folder differs from strParamDir, so the check of strLastParamDir below can tell a
    // remembered folder from the one the dialog started in.
    const QString chosen = appSettings().strParamDir + QStringLiteral("/chosen/backup.txt");
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    ui->fileDialogAnswers << chosen;
    // The two answer queues are separate: the question takes its Yes from here, and the save
    // dialog that follows takes the path queued above.
    ui->msgBoxAnswers << vbYes;

    EXPECT_EQ(fkt_FileStartDownload(slot), 1);

    ASSERT_EQ(ui->fileDialogs.size(), 1);
    const FileDialogRequest& dialog = ui->fileDialogs[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_TRUE(dialog.confirmOverwrite);
    EXPECT_EQ(dialog.folder, appSettings().strParamDir);
    EXPECT_TRUE(kBackupName.match(dialog.fileName).hasMatch()) << qPrintable(dialog.fileName);
    EXPECT_TRUE(dialog.fileName.contains(QStringLiteral("__Backup 20240001__Station Press")));
    EXPECT_EQ(dialog.title, Text(7404));
    EXPECT_EQ(dialog.filter, TextWith(7405, appPaths().strDeviceKind));
    // More boxes may follow the question during the backup, so the count is a lower bound and the
    // question is looked up as the first.
    ASSERT_GE(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7403));
    EXPECT_EQ(ui->boxes[0].text,
              TextWith(7400, QStringLiteral("Press"), QStringLiteral("20240001")) + QStringLiteral("\r\n\r\n") + Text(7564));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(chosen), kChecksumValid);
    EXPECT_EQ(appSettings().strLastParamDir, QFileInfo(chosen).absolutePath());
    EXPECT_EQ(ui->controlsEnabled, QList<bool>{false});
    const QStringList commands = Commands(slot);
    // indexOf gives -1 for a command that was never sent, so this comparison alone would also hold
    // without any INFO?. The check for an index of at least 0 below closes that gap.
    EXPECT_LT(commands.indexOf(QStringLiteral("INFO?")), commands.indexOf(QStringLiteral("MEFR! 0")))
        << "the station is identified first";
    EXPECT_GE(commands.indexOf(QStringLiteral("INFO?")), 0);
}

TEST_F(BackupCommands, NoAndCancelEndQuietly)
{
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"));
    // No at the question must end the command before the save dialog is shown, which is why the
    // dialog list is still empty afterwards.
    ui->msgBoxAnswers << vbNo;
    EXPECT_EQ(fkt_FileStartDownload(slot), -1);
    EXPECT_TRUE(ui->fileDialogs.isEmpty());

    ui->msgBoxAnswers << vbYes;
    // An empty path is how the dialog reports a cancel. The dialog count below covers both runs,
    // so 1 means that the second run alone got that far.
    ui->fileDialogAnswers << QString();
    EXPECT_EQ(fkt_FileStartDownload(slot), -1);
    EXPECT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_FALSE(Commands(slot).contains(QStringLiteral("MEFR! 0")));
}

// One instrument that must be refused: torm is what the simulated station reports about itself,
// and captionText is the number of the text expected as the box caption, with the device kind
// filled in.
struct RefusalCase {
    const char* name;
    std::array<int, 7> torm;
    int captionText;
};

class BackupRefusal : public BackupCommands, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BackupRefusal, RefusedBeforeAnythingIsSent)
{
    const RefusalCase& c = GetParam();
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"),
                               [&](sim::StationConfig& config) { config.torm = c.torm; });
    // A refusal returns the same -1 as No or a cancelled dialog, so the caption of the single box
    // is what tells which check stopped the command.
    EXPECT_EQ(fkt_FileStartDownload(slot), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, TextWith(c.captionText, appPaths().strDeviceKind)) << qPrintable(ui->boxes[0].text);
    EXPECT_FALSE(Commands(slot).contains(QStringLiteral("MEFR! 0")));
    EXPECT_TRUE(ui->fileDialogs.isEmpty());
}

// The two cases differ in the first torm field (2 or 0) and the fourth (1 or 0x20), and each leads
// to its own caption. The last argument turns the case name into the end of the test name, so it
// must consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Checks, BackupRefusal,
                         ::testing::Values(RefusalCase{"SensorStage", {2, 2, 12, 1, 0, 0, 0}, 7559},
                                           RefusalCase{"SpecialSoftware", {0, 2, 12, 0x20, 0, 0, 0}, 7558}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupCommands, FirmwareNoticeForANewerCommunicationVersion)
{
    // The third torm field is 14 here, where the refusal cases have 12; that raises the notice.
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"),
                               [](sim::StationConfig& config) { config.torm = {0, 2, 14, 1, 0, 0, 0}; });
    ui->messageAnswers << 2;
    EXPECT_EQ(fkt_FileStartDownload(slot), -1) << "No ends the command";
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, TextWith(4037, appPaths().strDeviceKind));
    EXPECT_EQ(ui->messages[0].valueName, QString::fromLatin1(kValueFirmwareNotice));

    // With the notice switched off the command runs on to the ordinary question, whose No gives
    // the -1. The result is therefore the same as before, and the unchanged message count is what
    // proves the point.
    appSettings().bytDisableMessage = 1;
    ui->msgBoxAnswers << vbNo;
    EXPECT_EQ(fkt_FileStartDownload(slot), -1);
    EXPECT_EQ(ui->messages.size(), 1) << "DisableMessage keeps the notice away";
}

TEST_F(BackupCommands, ReadyCheckAsksOnlyAboutAnInstrumentThatMeasures)
{
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"));
    EXPECT_EQ(fkt_DataCheckDeviceReady(slot), kReadyGoOn);
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The command is executed in the simulated station itself and not sent over the link, as if
    // someone had started the measurement at the instrument.
    Station(slot)->execute("RDYM! 1");
    // The answers are used up in order: the first check gets No and stops, the second gets Yes and
    // goes on.
    ui->msgBoxAnswers << vbNo << vbYes;
    EXPECT_EQ(fkt_DataCheckDeviceReady(slot), kReadyStop);
    EXPECT_EQ(fkt_DataCheckDeviceReady(slot), kReadyGoOn);
    ASSERT_EQ(ui->boxes.size(), 2);
    // The second button of a Yes/No box is No, so pressing Enter without reading doesn't interrupt
    // a running measurement.
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbCritical | vbDefaultButton2);
    EXPECT_EQ(ui->boxes[0].caption, TextWith(4545, appPaths().strDeviceKind));
    // Port 0 makes the same slot count as serial. The station still measures, so the unchanged box
    // count shows that the port decides.
    appSettings().intPort = 0;
    EXPECT_EQ(fkt_DataCheckDeviceReady(slot), kReadyGoOn) << "a serial station is not asked";
    EXPECT_EQ(ui->boxes.size(), 2);
}

TEST_F(BackupCommands, CommonDownloadOfThreeStationsIntoTheFolderOfTheDay)
{
    Press(QStringLiteral("127.0.0.2"), QStringLiteral("30000001"), QStringLiteral("One"));
    Press(QStringLiteral("127.0.0.3"), QStringLiteral("30000002"), QStringLiteral("Two"));
    Press(QStringLiteral("127.0.0.4"), QStringLiteral("30000003"), QStringLiteral("Three"));
    deviceListView().intSelected = 0;
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    const QString folder = appSettings().strParamDir + QStringLiteral("/Common/") + day;
    // A file of that name puts the run into a folder beside it.
    QDir().mkpath(appSettings().strParamDir + QStringLiteral("/Common"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui->msgBoxAnswers << vbYes;

    int16_t last = 0;
    // The return value is -1 even after a complete run; how the backups went is read from last. It
    // holds a result and not a row: with three stations the last row would be 2, while 1 is what a
    // successful single download returns.
    EXPECT_EQ(fkt_FileStartCommonDownload(&last), -1);
    EXPECT_EQ(last, 1);

    EXPECT_EQ(window->opens, 1);
    // Each station takes 760 steps of one shared bar: 3 * 760 = 2280. The bar is set to 760 and
    // 1520 when the second and third station begin.
    EXPECT_EQ(window->barMaximum, 2280);
    EXPECT_EQ(window->setValues, (QList<int>{760, 1520}));
    EXPECT_FALSE(window->loaded);
    const QStringList files = FilesIn(folder + QStringLiteral("-A"));
    ASSERT_EQ(files.size(), 3);
    QStringList stations;
    for (const QString& name : files) {
        const auto match = kBackupName.match(name);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(name);
        stations << match.captured(2);
        EXPECT_EQ(fkt_ToolsControlChecksumOK(folder + QStringLiteral("-A/") + name), kChecksumValid);
    }
    // The files are listed by time and serial number, so the station names are sorted before they
    // are compared.
    stations.sort();
    EXPECT_EQ(stations, (QStringList{"One", "Three", "Two"}));
    // The first box is the question at the start, so the folder beside the blocking file is
    // already settled when the user is asked.
    EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(folder + QStringLiteral("-A"))));
    EXPECT_EQ(deviceListView().intSelected, 2) << "the last row handled stays selected";
    EXPECT_EQ(BoxCaptions().count(Text(7328)), 1) << "one completion message after the last station";
}

TEST_F(BackupCommands, CommonDownloadStopsAtAStationThatMeasures)
{
    Press(QStringLiteral("127.0.0.2"), QStringLiteral("30000001"), QStringLiteral("One"));
    const int16_t second = Press(QStringLiteral("127.0.0.3"), QStringLiteral("30000002"), QStringLiteral("Two"));
    Press(QStringLiteral("127.0.0.4"), QStringLiteral("30000003"), QStringLiteral("Three"));
    Station(second)->execute("RDYM! 1");
    deviceListView().intSelected = 0;
    // Yes starts the run and No answers the ready check of the second station, the one that
    // measures.
    ui->msgBoxAnswers << vbYes << vbNo;

    fkt_FileStartCommonDownload();

    const QString folder = fkt_FileCommonDownloadFolder();
    // One file means that the run ended at the second station and didn't pass on to the third.
    EXPECT_EQ(FilesIn(folder).size(), 1);
    EXPECT_FALSE(window->loaded) << "the window of the first station is closed";
    EXPECT_FALSE(Commands(second).contains(QStringLiteral("MEFR! 0")));
}

TEST_F(BackupCommands, CommonDownloadGoesOnAfterAStationThatStopped)
{
    const int16_t first = Press(QStringLiteral("127.0.0.2"), QStringLiteral("30000001"), QStringLiteral("One"));
    Press(QStringLiteral("127.0.0.3"), QStringLiteral("30000002"), QStringLiteral("Two"));
    sim::FaultRule rule(sim::FaultKind::NoAnswer, "MFKT?");
    // The first MFKT? is still answered and the second isn't, so the station drops out after its
    // backup has begun and leaves an .incomplete file behind.
    rule.skip = 1;
    Station(first)->faults().add(rule);
    deviceListView().intSelected = 0;
    ui->msgBoxAnswers << vbYes;
    int16_t last = 0;
    fkt_FileStartCommonDownload(&last);
    EXPECT_EQ(last, 1) << "the second station is backed up";
    const QString folder = fkt_FileCommonDownloadFolder();
    const QStringList files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.filter(QStringLiteral(".incomplete")).size() == 1);
    EXPECT_EQ(window->opens, 1) << "the error report of the first station is taken up again";
    // With two stations the bar is set once, to 760, where the second begins.
    EXPECT_EQ(window->setValues, QList<int>{760});
    EXPECT_TRUE(window->loaded) << "it lists what the first station was left with";
    EXPECT_TRUE(window->messageText.startsWith(TextWith(7916, QStringLiteral("One"), QStringLiteral("1"))));
    // The completion message is left out when one of the stations stopped, even though the last
    // one succeeded.
    EXPECT_FALSE(BoxCaptions().contains(Text(7328)));
}

TEST_F(BackupCommands, CommonDownloadNeedsEveryStationToAnswer)
{
    Press(QStringLiteral("127.0.0.2"), QStringLiteral("30000001"), QStringLiteral("One"));
    // This station is entered in the list without a simulated instrument behind its address, so
    // nothing answers there.
    AddStation(1, QStringLiteral("30000009"), QStringLiteral("Gone"), QStringLiteral("127.0.0.9"));
    deviceList().slot(1).strVersion = QStringLiteral("201203");
    deviceListView().intSelected = 0;
    commContext().intReportTimeouts = 0;
    fkt_FileStartCommonDownload();
    EXPECT_TRUE(BoxCaptions().contains(Text(7344)));
    // Station One does answer, yet no window opens: the stations are asked before the first backup
    // begins, so one missing station holds back the whole run.
    EXPECT_EQ(window->opens, 0);
}

TEST_F(BackupCommands, TheMainWindowsDownloadStartsTheBackupOnTheReservedStation)
{
    const int16_t slot = Press(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"));
    ASSERT_TRUE(deviceTransferActions().startDownload) << "start-up wires the backup";
    // The command takes no argument and works on the selected row, so the selection must be set
    // before the call.
    deviceListView().intSelected = slot;
    ui->msgBoxAnswers << vbYes;
    ui->fileDialogAnswers << ParamPath(QStringLiteral("main.txt"));
    fkt_CommDownloadSelectedDevice();
    EXPECT_EQ(fkt_ToolsControlChecksumOK(ParamPath(QStringLiteral("main.txt"))), kChecksumValid);
    const QStringList commands = Commands(slot);
    EXPECT_TRUE(commands.contains(QStringLiteral("MAST! 0"))) << "the station is released afterwards";
}

TEST_F(BackupCommands, ACommonDownloadFolderThatCannotBeMadeNamesTheFolderAndWhy)
{
    Press(QStringLiteral("127.0.0.2"), QStringLiteral("30000001"), QStringLiteral("One"));
    deviceListView().intSelected = 0;
    // The parameter folder lies below a plain file (the tests run as root, whom permission bits do
    // not stop): the folder of the day cannot be made.
    const QString plain = ParamPath(QStringLiteral("plain"));
    QFile blocker(plain);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    appSettings().strParamDir = plain + QStringLiteral("/param");
    // The expected folder is worked out after strParamDir was changed, because it is built from
    // that setting.
    const QString folder = fkt_FileCommonDownloadFolder();
    ui->msgBoxAnswers << vbYes;
    fkt_FileStartCommonDownload();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(7578));
    // The message has three parts: the general sentence, then on a new line the folder in the
    // system's notation, then the reason.
    EXPECT_EQ(ui->boxes.last().text, Text(7577) + QStringLiteral("\r\n") + TextWith(9810, QDir::toNativeSeparators(folder))
                                         + QLatin1Char(' ') + Text(9814));
    EXPECT_EQ(window->opens, 0) << "nothing was read";
}
