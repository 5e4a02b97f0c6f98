// The general settings dialog, offscreen: its ten tabs and every control by object name, loading a
// prepared settings file, the editors, OK's checks and questions, what OK writes into the settings
// file and the registry, the program password, and each text shown whole in German and English.
// With TORMELLE_SCREENSHOT_DIR set, every tab is also saved there (picture and control dump).

#include "ShellTestSupport.h"
#include "../toolbox/WindowChecks.h"

#include "common/DamagedPictures.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "devices/DeviceListView.h"
#include "records/DeviceSlot.h"
#include "link/CommContext.h"
#include "link/modSerialPort.h"
#include "link/modSpsServer.h"
#include "records/DeviceGroup.h"
#include "measmode/modDataActions.h"
#include "platform/PlatformFiles.h"
#include "reports/frmPluginProperties.h"
#include "records/AppSettings.h"
#include "settings/frmPassword.h"
#include "settings/frmValidation.h"
#include "devices/modDevicesIni.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/ShellIcons.h"
#include "shell/ShellWiring.h"
#include "shell/frmGeneralSettings.h"
#include "shell/modGeneralSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modPictureFile.h"
#include "records/AppState.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTcpServer>
#include <QThread>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Replaces the hooks through which the dialog acts on the rest of the program by recorders, so a
// test can compare what OK called and in which order. The two saving hooks also do their real
// work, which lets the tests read the settings file and the registry back. Initialising the
// interfaces is recorded but opens no port.
class GeneralSettings : public ShellWindowTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the hooks set further down are the ones that stay in force.
        ShellWindowTest::SetUp();
        // The settings file and the user's logo outlive a test on disk, so both are removed. The
        // cache of the ini engine has to be emptied too, or a read could still answer with values
        // from the file just deleted.
        QFile::remove(SettingsFilePath());
        QFile::remove(appPaths().strSettingsDir + QStringLiteral("Custom.bmp"));
        IniEngine::instance().clearCache();
        // With 0 the port lists offer COM1 to COM14 instead of this machine's ports, which fixes
        // the positions used below. In the instrument's box COMn stands at position n and is
        // stored as n-1. In the PLC's box it stands at n+1 and is stored as n.
        appSettings().intUseRegPorts = 0;
        ShellHooks& h = shellHooks();
        h.initInterface = [this](int16_t timing, int16_t report) {
            hookCalls << QStringLiteral("initInterface %1 %2").arg(timing).arg(report);
            // A result of 1 stands for success here, so OK goes on to its saving steps although no
            // interface was opened.
            return int16_t(1);
        };
        h.initSpsInterface = [this](int16_t report) {
            hookCalls << QStringLiteral("initSpsInterface %1").arg(report);
            return int16_t(1);
        };
        h.saveUserSettings = [this](int16_t withUser) {
            hookCalls << QStringLiteral("saveUserSettings");
            sub_RegistrySaveUserSettings(withUser);
        };
        h.saveSettingsIni = [this] {
            hookCalls << QStringLiteral("saveSettingsIni");
            return fkt_FileSaveTormIni();
        };
    }

    /// Reads a prepared settings file as the start-up does.
    void loadSettings(const QByteArray& text)
    {
        // The order matters: the file is written and closed so that its text is on disk, the cache
        // is emptied so that the engine reads it anew, and then the settings are loaded from it.
        QDir().mkpath(appPaths().strSettingsDir);
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        IniEngine::instance().clearCache();
        fkt_FileLoadSettingsIni();
        // Set again after loading, so that the fixed port positions hold whatever the load did to
        // this setting.
        appSettings().intUseRegPorts = 0;
    }

    /// The dialog, loaded, with its system dialogs answered by the test.
    std::unique_ptr<frmGeneralSettings> open()
    {
        // The three system dialogs are replaced, as a real one would wait for a user. The
        // replacements read the answer members when they are called, so a test may set or change
        // an answer after the dialog was opened. They hold the fixture's address, so the dialog
        // must not outlive the test.
        auto d = std::make_unique<frmGeneralSettings>();
        d->folderDialog = [this](const QString& title, const QString& start) {
            dialogCalls << title + QLatin1Char('|') + start;
            return folderAnswer;
        };
        d->fileDialog = [this](const QString& title, const QString& filter) {
            dialogCalls << title + QLatin1Char('|') + filter;
            return fileAnswer;
        };
        d->colourDialog = [this](const QString& title, int32_t preset, int32_t* picked) {
            dialogCalls << title + QLatin1Char('|') + QString::number(preset);
            // A negative answer plays Cancel: the picked value stays untouched and false goes
            // back. Colour values start at 0, so -1 is free for this.
            if (colourAnswer < 0)
                return false;
            *picked = colourAnswer;
            return true;
        };
        return d;
    }

    QString valueOf(const char* section, const char* key) const
    {
        // Reads from the settings file and not from appSettings(), so it proves what was written.
        // The default text tells a key that is absent from one that is there with an empty value.
        return fkt_SystemGetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                 QStringLiteral("<missing>"), SettingsFilePath());
    }

    // Holds title and start folder, filter or preset colour of each system dialog asked for,
    // joined by a bar, in the order of the calls.
    QStringList dialogCalls;
    // Empty plays Cancel, and so does an empty fileAnswer.
    QString folderAnswer;
    QString fileAnswer;
    int32_t colourAnswer = -1;
};

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

/// Every control of the dialog that its tabs hold, by object name.
const QStringList& ControlNames()
{
    // The names are looked up exactly as written, so the capital L of "LabColorCursor2" matters.
    // The test goes from this list to the dialog and not the other way round, so a new control is
    // covered once its name is added here.
    static const QStringList names = {
        "SSTab1", "cmdOk", "cmdCancel", "cmdHelp",
        // tab 0
        "fraInterface", "labPcPort", "cboPcPort", "cboPcPortTemp", "labBaudrate", "cboBaudrate", "txtTcpPort",
        "labBlockcheck", "cboBlockcheck", "labDataformat", "cboDataFormat", "cboNetworkAdapters",
        "cboNetworkAdaptersMacAddress", "chkUseWindowsWinsock", "labBlockcheckInfo", "sliTimeout", "labTimeout",
        "chkComprimizedCurve", "fraSpsInterface", "labSpsPcPort", "cboSpsPcPort", "cboSpsPcPortTemp",
        "labSpsBaudrate", "cboSpsBaudrate", "txtSpsTcpPort", "chkSpontaneousMsg", "labSpsDataformat",
        "labTextStandard",
        // tab 1
        "fraLanguage", "labLanguageProgram", "cboLanguageProgram", "labLanguageHelp", "cboLanguageHelp",
        "labLanguageSystem", "txtLanguageSystemId", "txtLanguageSystem", "fraDecimals", "labDecimalPos",
        "cboDecimalPos", "labDecimalSep", "txtDecimalSep",
        // tab 2
        "fraUserInformation", "labUserName", "txtRegUsername", "labCompany", "txtRegCompany", "labPassword",
        "txtRegPassword", "fraSecurity", "sliRegUserlevel", "labHighSecurity", "labLowSecurity", "cmdChange",
        // tab 3
        "fraDeviceSettings", "labDeviceSettings", "txtDeviceSettingsPath", "cmdChangeParameterSettingsPath",
        "cmdShowParameterSettingsPath", "labProtocols", "txtProtocolPath", "cmdChangeProtocolPath",
        "cmdShowProtocolPath", "labMeasdata", "txtMeasdataPath", "cmdChangeMeasdataPath", "cmdShowMeasdataPath",
        "labGraphic", "txtGraphicPath", "cmdChangeGraphicPath", "cmdShowGraphicPath", "labStatistics",
        "txtStatisticsPath", "cmdChangeStatisticsPath", "cmdShowStatisticsPath", "labPlugins", "txtPluginPath",
        "cmdChangePluginPath", "cmdShowPluginPath", "labProgramSettings", "txtSettingsPath", "cmdShowDir",
        "fraResultStore", "labResultStoreEngine", "cboResultStoreEngine", "labResultStoreLine", "txtResultStoreLine",
        "labResultStoreHost", "txtResultStoreHost", "labResultStorePort", "txtResultStorePort",
        "labResultStoreDatabase", "txtResultStoreDatabase", "labResultStoreUser", "txtResultStoreUser",
        "labResultStoreSslMode", "cboResultStoreSslMode", "labResultStorePassword", "cmdResultStoreTest",
        "labResultStoreCheck", "labResultStoreLines", "grdResultStoreLines",
        // tab 4
        "fraDownload", "chkSaveUnnamedPrograms", "fraUploadBackupfile", "labUploadReset", "labUploadFile",
        "labUploadDoNothing", "labStatistic", "optUploadStatisticReset", "optUploadStatisticFile",
        "optUploadStatisticDoNothing", "labTrend", "optUploadTrendReset", "optUploadTrendFile", "labInfoBackup",
        "labTextStandard1",
        // tab 5
        "lvwPlugins", "cmdPluginNew", "cmdPluginRemove", "cmdPluginProperties",
        // tab 6
        "fraProtocolIcon", "imgProtocolIcon", "cmdChangeIcon", "cmdDeleteIcon", "fraPrinter", "labPrinter",
        "cboPrinter", "fraFootnoteText", "txtFootnoteText",
        // tab 7
        "fraMessages", "chkCommunicationCountMessage", "chkSettingsChangedMessage", "labCurveStyle",
        "labKurvenSchar", "txtKurvenScharEinmessen", "labLineWidth", "cboLineWidth", "labPlotStyle", "cboPlotStyle",
        "chkFillEnvelopeBase", "cmdStandardPresentation",
        // tab 8
        "fraColors", "pboColorPlot1", "labColorPlot1", "pboColorPlot2", "labColorPlot2", "pboColorPlot3",
        "labColorPlot3", "pboColorCursor1", "labColorCursor1", "pboColorCursor2", "LabColorCursor2",
        "pboColorBackground1", "LabColorBackground1", "pboColorGrid1", "LabColorGrid1", "pboColorWindow1",
        "LabColorWindow1", "pboColorRefCurve", "labColorRefCurve", "pboColorRefMinMaxCurve",
        "labColorRefMinMaxCurve", "pboColorHuellCurve", "labColorHuellCurve", "pboColorTrendCurve",
        "labColorTrendCurve", "cmdStandardColors",
        // tab 9
        "fraMeasmode", "labMaxCurvesMeas", "txtKurvenScharMessbetrieb", "labFormatierung", "cboFormatierungTeileSN",
        "chkManuellSkalieren", "fraMeasmodeDrive", "chkCheckDir", "txtDirWarningSize", "labDirWarningSize",
        "txtDirQuitSize", "labDirQuitSize", "fraMeasmodeAutostart", "cmdCreateMeasmodeAutostart",
        "txtAutostartDelay", "labMeasmodeAutostartDelay",
    };
    return names;
}

const QStringList kHidden = {"cboPcPortTemp", "cboSpsPcPortTemp", "cboNetworkAdaptersMacAddress", "sliTimeout",
                             "labTimeout", "chkComprimizedCurve", "labSpsDataformat", "pboColorCursor2",
                             "LabColorCursor2"};

/// Controls that the instrument and PLC port kinds show or hide.
const QStringList kShownByPortKind = {"txtTcpPort", "cboNetworkAdapters", "chkUseWindowsWinsock", "labBlockcheckInfo",
                                      "txtSpsTcpPort", "cboBaudrate", "cboBlockcheck", "cboDataFormat",
                                      "labBlockcheck", "cboSpsBaudrate"};

/// Answers the next program-password prompt with the text (Cancel when it is null).
void AnswerValidation(const QString& password)
{
    // Has to be called before the click that opens the prompt: the prompt is modal, so the click
    // does not return until it is answered. It serves one prompt, and a test that meets two calls
    // it twice. A null text means Cancel, while an empty one would be typed in.
    WhenWindowOpens(QStringLiteral("frmValidation"), [password](QWidget* w) {
        auto* prompt = static_cast<frmValidation*>(w);
        if (password.isNull()) {
            prompt->cmdCancel->click();
            return;
        }
        prompt->txtPassword->setText(password);
        prompt->cmdOK->click();
    });
}

/// Answers the next confirm-password dialog by typing the text again (Cancel when it is null).
void AnswerConfirmation(const QString& password)
{
    // Like the program-password prompt, this has to be arranged before the validation that opens
    // the dialog, since that call waits for the answer.
    WhenWindowOpens(QStringLiteral("frmPassword"), [password](QWidget* w) {
        auto* confirm = static_cast<frmPassword*>(w);
        if (password.isNull()) {
            confirm->CancelButton->click();
            return;
        }
        confirm->txtPassword->setText(password);
        confirm->cmdOK->click();
    });
}

}  // namespace

TEST_F(GeneralSettings, TenTabsWithTheirCaptionsAndEveryControlByName)
{
    auto d = open();
    EXPECT_EQ(d->objectName(), QStringLiteral("frmGeneralSettings"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("General Settings"));
    // The following loops use the tab count and the later tests address tabs by position, so a tab
    // added in the middle moves the expected captions, help contexts and error tabs with it.
    ASSERT_EQ(d->SSTab1->count(), 10);
    QStringList captions;
    for (int i = 0; i < d->SSTab1->count(); ++i)
        captions << d->SSTab1->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Interfaces", "International", "Security", "Data Storage", "Backup", "Actions",
                                     "Printing", "Presentation", "Colors", "Measurement mode"}));
    EXPECT_EQ(d->SSTab1->currentIndex(), 0);
    for (const QString& name : ControlNames()) {
        QWidget* control = d->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        // The rest shows or hides with the ports' kinds (COM1 for the instrument, no PLC port here).
        if (kHidden.contains(name) || !kShownByPortKind.contains(name)) {
            // isHidden() tells whether a control was hidden itself, not whether it can be seen at
            // the moment. That makes the check work for tabs that are not in front and for a
            // dialog that was not shown.
            EXPECT_EQ(control->isHidden(), kHidden.contains(name)) << name.toStdString();
        }
    }
    EXPECT_EQ(d->cmdOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(d->cmdCancel->text(), QStringLiteral("Cancel"));
    // The position in this list is what the settings store, so the order is fixed. The entry
    // marked with a star stands at position 5, which is also the default for a stored value
    // outside the list.
    EXPECT_EQ(Items(d->cboBaudrate), (QStringList{"300", "600", "1200", "2400", "4800", "9600 *", "19200", "38400",
                                                  "56000", "57600", "115200"}));
    EXPECT_EQ(Items(d->cboSpsBaudrate), (QStringList{"9600", "19200", "38400", "57600", "115200"}));
    EXPECT_EQ(Items(d->cboLineWidth), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(d->cboFormatierungTeileSN->count(), 10);
    EXPECT_EQ(d->cboFormatierungTeileSN->itemText(9), QStringLiteral("min. 10-digit"));
    EXPECT_EQ(d->labKurvenSchar->text(), QStringLiteral("Measure Curve Count Quantity:"));
    EXPECT_TRUE(d->labLineWidth->text().endsWith(QLatin1Char(':')));
    EXPECT_TRUE(d->labPlotStyle->text().endsWith(QLatin1Char(':')));
    EXPECT_EQ(d->labAutostartDelayUnit->text(), QStringLiteral("s"));
    EXPECT_EQ(d->cmdCreateMeasmodeAutostart->text(), QStringLiteral("Create auto start link for Tormelle 4720 measurement mode!"));
    EXPECT_EQ(d->chkCommunicationCountMessage->text(),
              QStringLiteral("Message in case of software version conflicts (Tormelle 4720 <-> TARVENTIS 4720)"));
    EXPECT_EQ(d->lvwPlugins->headerItem()->text(kActionColSelectionText), QStringLiteral("Selection"));
    EXPECT_EQ(d->lvwPlugins->headerItem()->text(kActionColPluginShort), QStringLiteral("Plug-ins"));
    EXPECT_EQ(d->cmdChangeProtocolPath->toolTip(), QStringLiteral("Select directory..."));
    EXPECT_EQ(d->cmdShowProtocolPath->toolTip(), QStringLiteral("Open directory with Windows Explorer..."));
    EXPECT_TRUE(d->cmdShowDir->toolTip().isEmpty());
}

TEST_F(GeneralSettings, TheLanguagesKeepTheirOwnNamesAndTheTabsTheirCaptionsInGerman)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish}) {
        intTextOffset() = static_cast<int16_t>(offset);
        auto d = open();
        // The names of the languages are written in their own language, so they stay the same in
        // both passes, while the tab captions below change with the offset.
        EXPECT_EQ(Items(d->cboLanguageProgram), (QStringList{"Deutsch", "English", "Français", "Italiano"})) << offset;
        EXPECT_EQ(Items(d->cboLanguageHelp), (QStringList{"Deutsch", "English"})) << offset;
        for (int i = 0; i < 10; ++i) {
            // One text number for each tab, in the order of the tabs. The entry for a language
            // lies at the number plus the language's offset, so the same table serves German and
            // English.
            const int numbers[] = {3003, 3047, 3088, 3036, 3133, 3065, 3132, 3097, 3134, 3073};
            EXPECT_EQ(d->SSTab1->tabText(i), textTable().entry(numbers[i] + offset)) << i;
        }
    }
}

TEST_F(GeneralSettings, APreparedSettingsFileLoadsIntoTheControls)
{
    // The values are chosen to differ from the defaults or to collide with one another, so that a
    // control which was not filled, or was filled in the wrong order, shows up.
    loadSettings("[INTERFACE]\r\nPort=1\r\nBaudrate=7\r\nDataformat=4\r\nBlockcheck=1\r\nSpsPort=2\r\nIpPort=9000\r\n"
                 "SpsTcpPort=4800\r\n[INTERNATIONAL]\r\nLanguage=2\r\nHelp=0\r\nPrecision=2\r\n"
                 "[MEASURE]\r\nMeasQuantity=20\r\nCurveMeasQuantity=15\r\nSerialNoFormat=6\r\nMeasModeDelay=12\r\n"
                 "DiskWarn=800\r\nDiskStop=100\r\nCheckDisk=0\r\n"
                 "[ACTION0]\r\nActive=1\r\nSelection=2\r\nSequence=4\r\nProtocol=0\r\nExecute=\\Plug-In\\Sheet.dll\r\n");
    // Line width and backup choices live in the registry and not in the settings file. They have
    // to be set before the dialog is opened, because it reads them while it loads.
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("3"));
    sub_RegistrySaveSetting(QStringLiteral("BackupUploadStatistic"), QStringLiteral("2"));
    auto d = open();
    // The instrument's port is stored from 0, so 1 is COM2. The hidden second box holds the stored
    // number at the same position as the shown caption, and the two must be filled in step.
    EXPECT_EQ(d->cboPcPort->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(d->cboPcPortTemp->itemText(d->cboPcPort->currentIndex()), QStringLiteral("1"));
    EXPECT_EQ(d->cboBaudrate->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(d->cboDataFormat->currentIndex(), 4);
    EXPECT_EQ(d->cboBlockcheck->currentIndex(), 0) << "a 7-bit format switches the block check off";
    EXPECT_FALSE(d->cboBlockcheck->isEnabled());
    // SpsPort=2 and Port=1 mean the same port, because the PLC's numbers start at 1 and the
    // instrument's at 0. The instrument keeps it.
    EXPECT_EQ(d->cboSpsPcPort->currentIndex(), 0) << "the PLC's COM2 is the instrument's port: none";
    EXPECT_FALSE(d->chkSpontaneousMsg->isEnabled());
    EXPECT_EQ(d->txtTcpPort->text(), QStringLiteral("9000"));
    EXPECT_EQ(d->txtSpsTcpPort->text(), QStringLiteral("4800"));
    EXPECT_EQ(d->cboLanguageProgram->currentIndex(), 2);
    // Choosing program language 2 sets the help language to 1 by itself. The stored 0 survives
    // because it is put into its box afterwards.
    EXPECT_EQ(d->cboLanguageHelp->currentIndex(), 0) << "the help language is set after the program language";
    EXPECT_EQ(d->cboDecimalPos->currentIndex(), 2);
    // The stored count for the measurement mode is one higher than the box shows, so 20 appears as
    // 19. The other curve count is shown as stored.
    EXPECT_EQ(d->txtKurvenScharMessbetrieb->text(), QStringLiteral("19"));
    EXPECT_EQ(d->txtKurvenScharEinmessen->text(), QStringLiteral("15"));
    // The position is the number of digits less one: 6 stands at position 5, just as the last
    // entry, at position 9, means ten digits.
    EXPECT_EQ(d->cboFormatierungTeileSN->currentIndex(), 5);
    EXPECT_EQ(d->txtAutostartDelay->text(), QStringLiteral("12"));
    EXPECT_EQ(d->txtDirWarningSize->text(), QStringLiteral("800"));
    EXPECT_EQ(d->txtDirQuitSize->text(), QStringLiteral("100"));
    EXPECT_FALSE(d->txtDirWarningSize->isEnabled());
    EXPECT_EQ(d->cboLineWidth->currentIndex(), 2);
    // The stored 2 is the third choice. The trend was not stored, so its first choice, reset, is
    // taken.
    EXPECT_TRUE(d->optUploadStatisticDoNothing->isChecked());
    EXPECT_TRUE(d->optUploadTrendReset->isChecked());
    EXPECT_EQ(d->txtSettingsPath->text(), appPaths().strSettingsDir);
    EXPECT_EQ(d->txtProtocolPath->text(), fkt_FileGetRelPath(appSettings().strDataDir));
    ASSERT_EQ(d->lvwPlugins->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = d->lvwPlugins->topLevelItem(0);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    // A row keeps the readable text and the stored number in separate columns. OK needs the
    // number, so an editor that changes one column has to change the other.
    EXPECT_EQ(row->text(kActionColSelectionText), QStringLiteral("NOK"));
    EXPECT_EQ(row->text(kActionColSelection), QStringLiteral("2"));
    EXPECT_EQ(row->text(kActionColSequence), QStringLiteral("4"));
    EXPECT_EQ(row->text(kActionColProtocolText), QStringLiteral("Off"));
    EXPECT_EQ(row->text(kActionColProtocol), QStringLiteral("0"));
    // The plug-in's path hangs on the row as a tag, in the form relative to the program folder.
    EXPECT_EQ(PluginRowTag(row), fkt_FileGetRelPath(appSettings().arrActions[0].Execute));
    EXPECT_TRUE(d->cmdPluginRemove->isEnabled());
    EXPECT_TRUE(d->txtRegPassword->text().isEmpty());
    EXPECT_TRUE(d->txtRegUsername->isReadOnly()) << "the user information starts locked";
    EXPECT_FALSE(d->sliRegUserlevel->isEnabled());
}

TEST_F(GeneralSettings, StoredValuesOutsideTheirListsShowTheDefaults)
{
    // Each value lies beyond the end of its list, for example baud rate 12 with 11 entries. The
    // box then shows its default, which is not the same position for each list: 5 for the baud
    // rate and the decimals, 3 for the serial number and 0 for the others.
    loadSettings("[INTERFACE]\r\nPort=0\r\nBaudrate=12\r\nDataformat=9\r\nSpsBaudrate=8\r\n[INTERNATIONAL]\r\nPrecision=9\r\n"
                 "[MEASURE]\r\nSerialNoFormat=30\r\n");
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineStyle"), QStringLiteral("7"));
    auto d = open();
    EXPECT_EQ(d->cboBaudrate->currentIndex(), 5);
    EXPECT_EQ(d->cboDataFormat->currentIndex(), 0);
    EXPECT_EQ(d->cboSpsBaudrate->currentIndex(), 0);
    EXPECT_EQ(d->cboDecimalPos->currentIndex(), 5);
    EXPECT_EQ(d->cboFormatierungTeileSN->currentIndex(), 3);
    EXPECT_EQ(d->cboPlotStyle->currentIndex(), 0);
}

TEST_F(GeneralSettings, TheInterfaceKindShowsItsControlsAndTheBlockCheckHint)
{
    // -1 is Ethernet. It is set before opening because the dialog picks the controls to show from
    // the port it loads.
    appSettings().intPort = -1;
    auto d = open();
    // isVisible() is false for a child of a window that was not shown, so the checks below need
    // the dialog on screen, unlike those with isHidden().
    d->show();
    EXPECT_TRUE(d->txtTcpPort->isVisible());
    EXPECT_TRUE(d->cboNetworkAdapters->isVisible());
    EXPECT_FALSE(d->cboBaudrate->isVisible());
    EXPECT_FALSE(d->labBlockcheck->isVisible());
    EXPECT_EQ(d->labDataformat->text(), QStringLiteral("Used network adapter"));
    EXPECT_EQ(d->labBaudrate->text(), QStringLiteral("UDP-Port"));
    EXPECT_FALSE(d->labBlockcheckInfo->isVisible());
    // Going from Ethernet to COM3 changes the kind, so the serial boxes replace the network ones
    // and the two labels shared by both kinds change their text.
    d->cboPcPort->setCurrentIndex(3);
    EXPECT_TRUE(d->cboBaudrate->isVisible());
    EXPECT_FALSE(d->txtTcpPort->isVisible());
    EXPECT_EQ(d->labBaudrate->text(), QStringLiteral("Baud Rate"));
    EXPECT_EQ(d->labDataformat->text(), QStringLiteral("Data Format"));
    EXPECT_TRUE(d->labBlockcheckInfo->isVisible());
    EXPECT_EQ(d->labBlockcheckInfo->text(),
              QStringLiteral("Please switch block check ON (also in TARVENTIS 4720) to get a better transmission reliability!"));
    d->cboBlockcheck->setCurrentIndex(1);
    EXPECT_FALSE(d->labBlockcheckInfo->isVisible());
    // Format 6 forbids the block check: the box goes back to off and is disabled, and the hint
    // returns because it depends on the check being off. Format 3 frees the box again, but the
    // earlier "on" is not restored.
    d->cboDataFormat->setCurrentIndex(6);
    EXPECT_EQ(d->cboBlockcheck->currentIndex(), 0);
    EXPECT_FALSE(d->cboBlockcheck->isEnabled());
    EXPECT_TRUE(d->labBlockcheckInfo->isVisible());
    d->cboDataFormat->setCurrentIndex(3);
    EXPECT_TRUE(d->cboBlockcheck->isEnabled());
    EXPECT_EQ(d->cboBlockcheck->currentIndex(), 0);

    // One instrument without an operating panel: no hint.
    window();
    // The block check is still off, which showed the hint before, so the kind of the one
    // instrument listed is what takes it away. The check is called directly because the device
    // list changed behind the open dialog.
    const int slot = AddStation(1, QStringLiteral("10000001"), QStringLiteral("Press"));
    deviceList().slot(slot).intTormP2 = kTormP2Blackbox;
    d->subGeneralSettingsInterfaceCheck();
    EXPECT_FALSE(d->labBlockcheckInfo->isVisible());
}

TEST_F(GeneralSettings, ThePlcPortShowsItsControlsAndGivesWayToTheInstrumentPort)
{
    appSettings().intPort = 2;
    appSettings().intSpsPort = -1;
    auto d = open();
    d->show();
    // The PLC's Ethernet entry is at position 1, behind "none", whereas it is at position 0 in the
    // instrument's box.
    EXPECT_EQ(d->cboSpsPcPort->currentIndex(), 1);
    EXPECT_TRUE(d->txtSpsTcpPort->isVisible());
    EXPECT_FALSE(d->cboSpsBaudrate->isVisible());
    EXPECT_EQ(d->labSpsBaudrate->text(), QStringLiteral("IP-Port"));
    EXPECT_TRUE(d->chkSpontaneousMsg->isEnabled());
    d->cboSpsPcPort->setCurrentIndex(5);  // COM4
    EXPECT_TRUE(d->cboSpsBaudrate->isVisible());
    EXPECT_TRUE(d->cboSpsBaudrate->isEnabled());
    EXPECT_EQ(d->labSpsBaudrate->text(), QStringLiteral("Baud Rate"));
    d->cboSpsPcPort->setCurrentIndex(4);  // COM3: the instrument's port
    EXPECT_EQ(d->cboSpsPcPort->currentIndex(), 0);
    // Falling back to "none" leaves the baud rate in its place but disabled, together with its
    // label and the box for spontaneous messages.
    EXPECT_TRUE(d->cboSpsBaudrate->isVisible());
    EXPECT_FALSE(d->cboSpsBaudrate->isEnabled());
    EXPECT_FALSE(d->labSpsBaudrate->isEnabled());
    EXPECT_FALSE(d->chkSpontaneousMsg->isEnabled());
    d->cboSpsPcPort->setCurrentIndex(6);  // COM5
    // The clash is checked from this side as well. COM5 is at position 5 here and at position 6 in
    // the PLC's box, and the PLC gives way in both directions.
    d->cboPcPort->setCurrentIndex(5);     // the instrument takes COM5
    EXPECT_EQ(d->cboSpsPcPort->currentIndex(), 0);
    d->cboSpsPcPort->setCurrentIndex(1);
    d->cboPcPort->setCurrentIndex(0);
    EXPECT_EQ(d->cboSpsPcPort->currentIndex(), 1) << "Ethernet for both is allowed";
}

TEST_F(GeneralSettings, TheHelpLanguageFollowsTheProgramLanguage)
{
    auto d = open();
    // Indexed by program language: German keeps German help, and the three others lead to English,
    // as there are help texts in two languages. The sequence 2, 0, 3, 1 makes the help go to
    // English, to German and back.
    const int expected[] = {0, 1, 1, 1};
    for (int program : {2, 0, 3, 1}) {
        d->cboLanguageProgram->setCurrentIndex(program);
        EXPECT_EQ(d->cboLanguageHelp->currentIndex(), expected[program]) << program;
    }
}

TEST_F(GeneralSettings, TheHelpButtonOpensTheContextOfTheTabShown)
{
    // The help file itself is not created. The pages are found in the folder beside it that has
    // the same name without the ending, each named after its context number. Empty pages are
    // enough, since nothing displays them.
    const QString helpFile = tempRoot() + QStringLiteral("/help/Help01.chm");
    const QString folder = tempRoot() + QStringLiteral("/help/Help01");
    QDir().mkpath(folder);
    for (const char* page : {"index.html", "1210.html", "1240.html"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    appPaths().strHelpFile = helpFile;
    auto d = open();
    UrlCatcher catcher;
    // Catches the address instead of starting a browser. The handler is registered for the whole
    // process and points to a local object, so it has to be removed before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    d->cmdHelp->click();
    d->SSTab1->setCurrentIndex(5);
    d->cmdHelp->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_TRUE(catcher.urls[0].toLocalFile().endsWith(QStringLiteral("/1210.html")));
    EXPECT_TRUE(catcher.urls[1].toLocalFile().endsWith(QStringLiteral("/1240.html")));
    for (int tab = 0; tab < 10; ++tab) {
        // The contexts stand in the order of the tabs and do not rise evenly, so they cannot be
        // computed from the tab's position.
        const int contexts[] = {1210, 1230, 1250, 1220, 1265, 1240, 1275, 1260, 1270, 1280};
        EXPECT_EQ(GeneralSettingsHelpContext(tab), contexts[tab]);
    }
}

TEST_F(GeneralSettings, OkWritesWhatWasEnteredIntoTheSettingsFileAndTheRegistry)
{
    // Three actions with different sequences are loaded, so that after the middle one is removed
    // the file shows which of them moved up.
    loadSettings("[INTERFACE]\r\nPort=-1\r\nSpsPort=0\r\n"
                 "[ACTION0]\r\nActive=1\r\nSelection=0\r\nSequence=1\r\nProtocol=1\r\nExecute=\r\n"
                 "[ACTION1]\r\nActive=1\r\nSelection=1\r\nSequence=2\r\nProtocol=0\r\nExecute=\r\n"
                 "[ACTION2]\r\nActive=0\r\nSelection=2\r\nSequence=3\r\nProtocol=0\r\nExecute=\r\n");
    window();
    auto d = open();
    d->txtTcpPort->setText(QStringLiteral("65535"));
    // One is added for storing, so 99 reaches the upper bound of 100 exactly. The 25 in the next
    // box is above its bound and is cut to 20 without a message.
    d->txtKurvenScharMessbetrieb->setText(QStringLiteral("99"));
    d->txtKurvenScharEinmessen->setText(QStringLiteral("25"));
    d->txtAutostartDelay->setText(QStringLiteral("45"));
    d->txtDirWarningSize->setText(QStringLiteral("700"));
    d->txtDirQuitSize->setText(QStringLiteral("300"));
    d->chkCheckDir->setChecked(true);
    d->cboPlotStyle->setCurrentIndex(1);
    d->cboLineWidth->setCurrentIndex(2);
    d->chkSettingsChangedMessage->setChecked(false);
    d->optUploadStatisticFile->setChecked(true);
    d->optUploadTrendFile->setChecked(true);
    d->cboSpsPcPort->setCurrentIndex(1);
    // The blanks are dropped and 1 is the smallest port allowed, so this entry passes the check
    // and is stored as a plain 1.
    d->txtSpsTcpPort->setText(QStringLiteral(" 1 "));
    d->txtFootnoteText->setText(QStringLiteral("Footnote of the test"));
    d->cboDecimalPos->setCurrentIndex(1);
    // An emptied folder box does not store an empty path. OK puts the default folder in its place,
    // as checked below.
    d->txtProtocolPath->clear();
    d->lvwPlugins->setCurrentItem(d->lvwPlugins->topLevelItem(1));
    d->cmdPluginRemove->click();  // ACTION1 goes; the others close up
    d->cmdOk->click();

    EXPECT_FALSE(d->isVisible());
    // The interfaces are started with the new values first, then the user's settings and the
    // settings file are saved. The recorded text includes the arguments, so a changed argument
    // fails here as well.
    EXPECT_EQ(hookCalls, (QStringList{"initInterface 2 -1", "initSpsInterface -1", "saveUserSettings", "saveSettingsIni"}));
    EXPECT_EQ(valueOf("INTERFACE", "IpPort"), QStringLiteral("65535"));
    EXPECT_EQ(valueOf("INTERFACE", "SpsPort"), QStringLiteral("-1"));
    EXPECT_EQ(valueOf("INTERFACE", "SpsTcpPort"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("MEASURE", "MeasQuantity"), QStringLiteral("100"));
    EXPECT_EQ(valueOf("MEASURE", "CurveMeasQuantity"), QStringLiteral("20"));
    EXPECT_EQ(valueOf("MEASURE", "MeasModeDelay"), QStringLiteral("45"));
    EXPECT_EQ(valueOf("MEASURE", "DiskWarn"), QStringLiteral("700"));
    EXPECT_EQ(valueOf("MEASURE", "DiskStop"), QStringLiteral("300"));
    EXPECT_EQ(valueOf("MEASURE", "CheckDisk"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("INTERNATIONAL", "Precision"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("PRINTING", "FootnoteText"), QStringLiteral("Footnote of the test"));
    EXPECT_EQ(appSettings().strDataDir, SettingsDefaultFolder(QStringLiteral("DATA")));
    EXPECT_EQ(valueOf("ACTION0", "Sequence"), QStringLiteral("1"));
    // The former third action now fills ACTION1 with its selection 2 and sequence 3. The section
    // ACTION2 has to disappear from the file, or the removed row's place would be read as an
    // action at the next start.
    EXPECT_EQ(valueOf("ACTION1", "Selection"), QStringLiteral("2"));
    EXPECT_EQ(valueOf("ACTION1", "Sequence"), QStringLiteral("3"));
    EXPECT_EQ(valueOf("ACTION1", "Active"), QStringLiteral("0"));
    EXPECT_EQ(valueOf("ACTION2", "Active"), QStringLiteral("<missing>")) << "no stale action stays";
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PresentationPlotsLineStyle"), QString()), QStringLiteral("1"));
    // The width is stored as the number shown, so position 2 becomes 3, while the line style is
    // stored as its position.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PresentationPlotsLineWidth"), QString()), QStringLiteral("3"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageSettingsChanged"), QString()), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("BackupUploadStatistic"), QString()), QStringLiteral("1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("BackupUploadTrend"), QString()), QStringLiteral("1"));
    // The counters have to match the actions in number, so they are set up anew for the two that
    // are left.
    EXPECT_EQ(actionCounters().size(), 2u);
    EXPECT_TRUE(ui->busy == false);
}

TEST_F(GeneralSettings, OkKeepsTheAdapterThatWasChosenAndChoosesNoneByItself)
{
    // A down adapter first and one that holds neither the saved MAC nor the PC's address.
    const QList<NetworkAdapter> adapters = {
        {QStringLiteral("Ethernet 2 (cable unplugged)"), QStringLiteral("0.0.0.0"), QStringLiteral("00-00-00-00-00-01")},
        {QStringLiteral("Wireless network connection"), QStringLiteral("192.0.2.7"), QStringLiteral("00-00-00-00-00-02")},
    };
    // The list of adapters is supplied by the test, so the result does not depend on this
    // machine's network. The provider is global and is taken back at the end.
    setAdapterListProvider([adapters] { return adapters; });
    const struct {
        const char* what;
        QByteArray stored;
        // -1 means that no entry is selected. The first adapter must not be selected merely
        // because it stands first.
        int shown;
        QString kept;
    } cases[] = {
        {"the shipped settings: no adapter", "", -1, QString()},
        {"a chosen adapter", "NetworkAdapterMac=00-00-00-00-00-02\r\n", 1, QStringLiteral("00-00-00-00-00-02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadSettings("[INTERFACE]\r\nPort=-1\r\n" + c.stored);
        auto d = open();
        EXPECT_EQ(d->cboNetworkAdapters->currentIndex(), c.shown);
        d->cmdOk->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(appSettings().strNetworkAdapterMac, c.kept);
        // For the first case the key is expected to be present and empty. If it were absent,
        // valueOf would give "<missing>" instead.
        EXPECT_EQ(valueOf("INTERFACE", "NetworkAdapterMac"), c.kept);
    }
    setAdapterListProvider({});
}

TEST_F(GeneralSettings, ABoxWithoutAWholeNumberIsNamedAndNothingIsWritten)
{
    auto d = open();
    d->show();
    // The first message names no range, because that count is brought within its bounds and not
    // refused. The others name the limits of the 32-bit and 16-bit values they are stored in, so
    // 40000 is refused for the delay.
    const struct {
        QLineEdit* box;
        const char* text;
        const char* message;
    } cases[] = {
        {d->txtKurvenScharEinmessen, "abc", "The field 'Measure Curve Count Quantity' does not hold a whole number."},
        {d->txtDirWarningSize, "1.5", "The field '(MB) Display Warning' must hold a whole number from -2147483648 to 2147483647."},
        {d->txtAutostartDelay, "40000",
         "The field 'Tormelle 4720 measurement mode auto start delay' must hold a whole number from -32768 to 32767."},
    };
    for (const auto& c : cases) {
        const QString before = c.box->text();
        c.box->setText(QString::fromLatin1(c.text));
        ui->boxes.clear();
        d->cmdOk->click();
        ASSERT_EQ(ui->boxes.size(), 1) << c.text;
        EXPECT_EQ(ui->boxes[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(hookCalls.isEmpty());
        // SetUp removed the settings file and this test loads none, so its mere existence would
        // show that OK had begun to write.
        EXPECT_FALSE(QFileInfo::exists(SettingsFilePath()));
        // The good text goes back in, so that the next case fails on its own box and not on this
        // one.
        c.box->setText(before);
    }
}

TEST_F(GeneralSettings, APortThatIsNoWholeNumberFromOneTo65535IsNamedAndNothingIsStored)
{
    // The instrument on Ethernet and the PLC on its TCP server: both port boxes are shown.
    loadSettings("[INTERFACE]\r\nPort=-1\r\nSpsPort=-1\r\nIpPort=8400\r\nSpsTcpPort=4800\r\n");
    // The file's content is kept to compare the whole of it after each refusal, which also notices
    // a write to a key that this test does not ask about.
    const QString before = QString::fromLatin1(readFile(SettingsFilePath()));
    auto d = open();
    d->show();
    const struct {
        QLineEdit* box;
        const char* text;
        const char* message;
    } cases[] = {
        {d->txtTcpPort, "abc", "The field 'UDP-Port' must hold a whole number from 1 to 65535."},
        {d->txtTcpPort, "0", "The field 'UDP-Port' must hold a whole number from 1 to 65535."},
        {d->txtTcpPort, "65536", "The field 'UDP-Port' must hold a whole number from 1 to 65535."},
        {d->txtTcpPort, "8364.5", "The field 'UDP-Port' must hold a whole number from 1 to 65535."},
        {d->txtTcpPort, "", "The field 'UDP-Port' must hold a whole number from 1 to 65535."},
        {d->txtSpsTcpPort, "abc", "The field 'IP-Port' must hold a whole number from 1 to 65535."},
        {d->txtSpsTcpPort, "-4720", "The field 'IP-Port' must hold a whole number from 1 to 65535."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString kept = c.box->text();
        c.box->setText(QString::fromLatin1(c.text));
        // The last tab is put in front first. Otherwise finding tab 0 in front after the click
        // would prove nothing.
        d->SSTab1->setCurrentIndex(9);
        ui->boxes.clear();
        d->cmdOk->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->SSTab1->currentIndex(), 0) << "the tab of the field is shown";
        EXPECT_TRUE(hookCalls.isEmpty());
        EXPECT_EQ(QString::fromLatin1(readFile(SettingsFilePath())), before) << "nothing stored";
        // The loaded ports differ from the default 8364 and from the typed texts, so these lines
        // tell an untouched setting from one that was reset or half taken over.
        EXPECT_EQ(appSettings().lngIpPort, 8400);
        EXPECT_EQ(appSettings().lngSpsTcpPort, 4800);
        c.box->setText(kept);
    }
    // A port box that the chosen interface hides is not asked about.
    d->txtSpsTcpPort->setText(QStringLiteral("abc"));
    // Choosing "none" for the PLC hides its port box. The unreadable text in it is then passed
    // over, and the stored 4800 is written back in its place.
    d->cboSpsPcPort->setCurrentIndex(0);
    ui->boxes.clear();
    d->cmdOk->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(valueOf("INTERFACE", "SpsTcpPort"), QStringLiteral("4800")) << "the hidden box's port is kept";
}

TEST_F(GeneralSettings, NoToTheInterfaceQuestionOrTheQuestionAfterItKeepsTheDeviceList)
{
    // The single action is inactive, which brings a second question after the one about the
    // interface. That makes it possible to agree to the first and refuse the second.
    loadSettings("[INTERFACE]\r\nPort=-1\r\n[ACTION0]\r\nActive=0\r\nSelection=0\r\nSequence=1\r\nProtocol=1\r\n");
    window();
    AddStation(0, QStringLiteral("10000001"), QStringLiteral("Press 1"), QStringLiteral("127.0.0.2"));
    fkt_FileSaveDevicesIni(QString());
    // Taken as bytes from the file, so that the loop can tell an untouched device file from one
    // written anew.
    const QByteArray deviceFile = readFile(appPaths().strSettingsDir + appPaths().strDeviceFile);
    ASSERT_TRUE(deviceFile.contains("10000001"));
    const QByteArray settingsFile = readFile(SettingsFilePath());

    // The first pass refuses at once, the second agrees to losing the device list and refuses the
    // question after it. In both the list must be intact, so OK may delete nothing until its last
    // question is answered.
    for (const QList<int>& answers : {QList<int>{vbNo}, QList<int>{vbYes, vbNo}}) {
        auto d = open();
        d->cboPcPort->setCurrentIndex(1);  // COM1
        ui->boxes.clear();
        ui->msgBoxAnswers = answers;
        d->cmdOk->click();
        ASSERT_EQ(ui->boxes.size(), answers.size());
        // The wording depends on the direction of the change, here from Ethernet to serial.
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("You have changed the communication type from Ethernet-IP to serial.")));
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Device list will be deleted"));
        if (answers.size() > 1) {
            EXPECT_EQ(ui->boxes[1].caption, QStringLiteral("Limited storage of data"));
        }
        // After a refusal the list in memory, the device file, the settings file and the port in
        // use are compared one by one, since each is changed by a step of its own.
        EXPECT_EQ(deviceList().bytCount, 1);
        EXPECT_EQ(readFile(appPaths().strSettingsDir + appPaths().strDeviceFile), deviceFile);
        EXPECT_EQ(readFile(SettingsFilePath()), settingsFile);
        EXPECT_EQ(appSettings().intPort, -1);
        EXPECT_TRUE(hookCalls.isEmpty());
    }

    auto d = open();
    d->cboPcPort->setCurrentIndex(1);
    // With both questions granted the list, its view and the device file lose the instrument
    // together. The new port is stored as 0, which is COM1.
    ui->msgBoxAnswers = {vbYes, vbYes};
    d->cmdOk->click();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceListView().count(), 0);
    EXPECT_FALSE(readFile(appPaths().strSettingsDir + appPaths().strDeviceFile).contains("10000001"));
    EXPECT_EQ(appSettings().intPort, 0);
    EXPECT_EQ(valueOf("INTERFACE", "Port"), QStringLiteral("0"));
}

TEST_F(GeneralSettings, ChangingTheKindWithAnEmptyDeviceListOrBetweenComPortsAsksNothing)
{
    loadSettings("[INTERFACE]\r\nPort=1\r\n");
    window();
    AddStation(3, QStringLiteral("10000001"), QStringLiteral("Press 1"));
    auto d = open();
    // From COM2 to COM4, stored as 1 and 3. Both are serial, so the listed instrument stays and no
    // question comes.
    d->cboPcPort->setCurrentIndex(4);
    d->cmdOk->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(appSettings().intPort, 3);
    EXPECT_EQ(deviceList().bytCount, 1);
}

TEST_F(GeneralSettings, AGuardThatIsRefusedLeavesTheDialogOpenWithNothingTakenOver)
{
    // User level 0 together with a program password makes OK ask for that password before it takes
    // anything over.
    appSettings().bytUserlevel = 0;
    sub_SetProgramPassword(QStringLiteral("secret"));
    // The prompt, shown by name: refused first, then granted.
    bool grant = false;
    QStringList questions;
    // Answers the prompt without showing it. The variable grant is captured by reference, so the
    // same handler refuses the first click and grants the second.
    ui->onShowModalForm = [&](const QString& name, const QString& question) {
        questions << name + QLatin1Char('|') + question;
        if (!grant)
            appState().strExpectedPassword.clear();
        return grant;
    };
    auto d = open();
    d->show();
    d->txtTcpPort->setText(QStringLiteral("9999"));
    d->cmdOk->click();
    EXPECT_EQ(questions, (QStringList{"frmValidation|Do you want to accept the settings?"}));
    EXPECT_TRUE(d->isVisible());
    // The typed 9999 stays in its box, but the setting keeps the default until the prompt is
    // granted. The same dialog then stores it without being filled in again.
    EXPECT_EQ(appSettings().lngIpPort, 8364);
    EXPECT_TRUE(hookCalls.isEmpty());
    grant = true;
    d->cmdOk->click();
    EXPECT_EQ(appSettings().lngIpPort, 9999);
    EXPECT_TRUE(hookCalls.contains(QStringLiteral("saveSettingsIni")));
}

TEST_F(GeneralSettings, AProgramPasswordIsCheckedWhenItsBoxIsLeftNotWhenAnotherWindowComesToTheFront)
{
    auto d = open();
    d->show();
    d->activateWindow();
    // Keyboard focus goes to the active window, so the test waits for activation before it sets
    // the focus and types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    d->SSTab1->setCurrentIndex(2);
    // The user information starts locked, and a read-only box would swallow the typed letters.
    d->subGeneralSettingsUnlock(-1);
    QLineEdit* box = d->txtRegPassword;
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    QTest::keyClicks(box, QStringLiteral("abc"));

    // Another window coming to the front is no leaving of the box: nothing is said, nothing is lost.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The message behind the check is evaluated when the check fails, that is, when there is a
    // box, so first() does not run on an empty list.
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
    EXPECT_EQ(box->text(), QStringLiteral("abc"));
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    // Waits until the focus is back in the box. The Tab key below would otherwise go elsewhere and
    // the leaving of the box would not be tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));

    // Left within the dialog: checked once.
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    // Three letters are fewer than the four demanded, so leaving the box gives an error. Exactly
    // one box shows that the check did not also run when the other window came to the front.
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Program Password"));
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(appSettings().strProgramPassword.isEmpty());
}

TEST_F(GeneralSettings, ANewProgramPasswordIsConfirmedAndStoredAsAHashAtOnce)
{
    auto d = open();
    d->show();
    d->SSTab1->setCurrentIndex(2);
    d->subGeneralSettingsUnlock(-1);

    // Three characters: the error box, nothing changes.
    QTest::keyClicks(d->txtRegPassword, QStringLiteral("abc"));
    // Typing sets this mark, which is why the tests use key clicks and not setText here.
    EXPECT_TRUE(d->blnPasswordChanged);
    // Called directly, which makes the check independent of focus and window activation. The way
    // through the focus has a test of its own above.
    d->txtRegPassword_Validate();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The program password must consist of at least 4 characters!") + kLineBreak
                                     + kLineBreak + fkt_SystemGetText(6207));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Program Password"));
    EXPECT_TRUE(appSettings().strProgramPassword.isEmpty());
    // The box is emptied after a refused password, so the next typing starts afresh and does not
    // append to the old letters.
    EXPECT_TRUE(d->txtRegPassword->text().isEmpty());

    // Confirmation cancelled: nothing changes.
    QTest::keyClicks(d->txtRegPassword, QStringLiteral("abcd"));
    AnswerConfirmation(QString());
    d->txtRegPassword_Validate();
    EXPECT_TRUE(appSettings().strProgramPassword.isEmpty());

    // Confirmed: a hash at once, kept after Cancel, and the box empty.
    QTest::keyClicks(d->txtRegPassword, QStringLiteral("abcd"));
    AnswerConfirmation(QStringLiteral("abcd"));
    d->txtRegPassword_Validate();
    // Unlike the other fields of this dialog, the password takes effect when it is confirmed and
    // not at OK. The Cancel that follows therefore does not bring the former state back.
    const QString stored = appSettings().strProgramPassword;
    EXPECT_TRUE(fkt_PasswordIsHash(stored));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("abcd"), stored));
    EXPECT_TRUE(d->txtRegPassword->text().isEmpty());
    d->cmdCancel->click();
    EXPECT_EQ(appSettings().strProgramPassword, stored);

    // The next opening shows an empty box, and OK with it keeps the password; the file holds the hash.
    auto again = open();
    EXPECT_TRUE(again->txtRegPassword->text().isEmpty());
    // An empty password box means "unchanged" at OK and not "no password", because an existing
    // password is not shown in it.
    again->cmdOk->click();
    EXPECT_EQ(appSettings().strProgramPassword, stored);
    // The password's hash is kept under the key User in the section LICENCE, so a search of the
    // file for a key named after the password finds nothing.
    const QString file = valueOf("LICENCE", "User");
    EXPECT_TRUE(fkt_PasswordIsHash(file)) << file.toStdString();
    // The very hash of the settings, never the password (whose letters a random salt in hex may hold).
    EXPECT_EQ(file, stored);
}

TEST_F(GeneralSettings, ChangeSettingsUnlocksTheUserInformationOnlyWithThePromptsGrant)
{
    sub_SetProgramPassword(QStringLiteral("secret"));
    appSettings().blnUsernameFromPlc = true;
    auto d = open();
    d->show();
    // A null text plays Cancel. The fields then stay locked, and the mark that the user name came
    // from the PLC stays set.
    AnswerValidation(QString());
    d->cmdChange->click();
    EXPECT_TRUE(d->txtRegUsername->isReadOnly());
    EXPECT_FALSE(d->sliRegUserlevel->isEnabled());
    EXPECT_TRUE(appSettings().blnUsernameFromPlc);
    AnswerValidation(QStringLiteral("secret"));
    d->cmdChange->click();
    EXPECT_FALSE(d->txtRegUsername->isReadOnly());
    EXPECT_FALSE(d->txtRegCompany->isReadOnly());
    EXPECT_FALSE(d->txtRegPassword->isReadOnly());
    EXPECT_TRUE(d->sliRegUserlevel->isEnabled());
    // Once the fields are unlocked the name counts as entered by hand, so the mark for a name from
    // the PLC is dropped at that moment, before OK.
    EXPECT_FALSE(appSettings().blnUsernameFromPlc);
    // The white background shows the user that the box can be edited now.
    EXPECT_EQ(d->txtRegUsername->palette().color(QPalette::Base), QColor(Qt::white));

    d->txtRegUsername->setText(QStringLiteral("Operator"));
    d->txtRegCompany->setText(QStringLiteral("Works"));
    d->sliRegUserlevel->setValue(0);
    // With the security slider at 0, OK asks for the password again. The answer arranged earlier
    // was used up by the button, so a second one has to be ready before the click.
    AnswerValidation(QStringLiteral("secret"));
    d->cmdOk->click();
    EXPECT_EQ(appSettings().strUsername, QStringLiteral("Operator"));
    EXPECT_EQ(appSettings().bytUserlevel, 0);
    // The company goes into the registry below the user's key, so it is read back from there.
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, appPaths().strRegKeyUser, QStringLiteral("Company"), QString()),
              QStringLiteral("Works"));
}

TEST_F(GeneralSettings, APickedColourTakesEffectAtOnceAndTheStandardColoursOnlyAtOk)
{
    auto d = open();
    colourAnswer = 0x123456;
    ColourBox* grid = d->findChild<ColourBox*>(QStringLiteral("pboColorGrid1"));
    QTest::mouseClick(grid, Qt::LeftButton);
    ASSERT_EQ(dialogCalls.size(), 1);
    // The dialog is given the present colour as its preset. 12632256 is 0xC0C0C0, three bytes of
    // 192, the standard colour of the grid.
    EXPECT_EQ(dialogCalls[0], QStringLiteral("Colour Selection Lines|12632256"));
    EXPECT_EQ(appSettings().lngGridColor1, 0x123456);
    EXPECT_EQ(grid->colourValue(), 0x123456);
    colourAnswer = -1;
    QTest::mouseClick(d->findChild<ColourBox*>(QStringLiteral("pboColorCursor1")), Qt::LeftButton);
    // Cancelled this time: the dialog was asked with the cursor's colour as preset, and the
    // setting still holds it afterwards.
    EXPECT_EQ(dialogCalls[1], QStringLiteral("Colour Selection Cursor1|16776960"));
    EXPECT_EQ(appSettings().lngCursorColor1, 16776960);
    d->cboPlotStyle->setCurrentIndex(1);
    // The button changes what the boxes show, and it also sets the plot style back to its first
    // entry. The settings themselves wait for OK.
    d->cmdStandardColors->click();
    EXPECT_EQ(grid->colourValue(), 12632256);
    EXPECT_EQ(d->cboPlotStyle->currentIndex(), 0);
    d->cmdCancel->click();
    // The picked colour went straight into the settings, so Cancel does not take it back. The
    // standard value stood in the box alone and is lost with the dialog.
    EXPECT_EQ(appSettings().lngGridColor1, 0x123456) << "the picked colour stays, the standard ones do not";
}

TEST_F(GeneralSettings, StandardPresentationAndTheDiskFields)
{
    auto d = open();
    d->chkFillEnvelopeBase->setChecked(false);
    d->chkCommunicationCountMessage->setChecked(false);
    d->cmdStandardPresentation->click();
    EXPECT_EQ(d->txtKurvenScharEinmessen->text(), QStringLiteral("20"));
    // The box shows 10, and the setting stored at OK further down is 11, one more than shown.
    EXPECT_EQ(d->txtKurvenScharMessbetrieb->text(), QStringLiteral("10"));
    EXPECT_EQ(d->cboLineWidth->currentText(), QStringLiteral("2"));
    EXPECT_EQ(d->cboPlotStyle->currentIndex(), 0);
    EXPECT_TRUE(d->chkFillEnvelopeBase->isChecked());
    EXPECT_TRUE(d->chkCommunicationCountMessage->isChecked());
    EXPECT_TRUE(d->chkSettingsChangedMessage->isChecked());
    // The check box switches the two size fields and their labels together. Both directions are
    // tried, as the state found at opening could hide a missing one.
    d->chkCheckDir->setChecked(true);
    EXPECT_TRUE(d->txtDirQuitSize->isEnabled());
    EXPECT_TRUE(d->labDirWarningSize->isEnabled());
    d->chkCheckDir->setChecked(false);
    EXPECT_FALSE(d->txtDirQuitSize->isEnabled());
    d->cmdOk->click();
    EXPECT_EQ(appSettings().intMeasQuantity, 11);
}

TEST_F(GeneralSettings, TheProtocolBitmapIsCopiedCheckedAndRemovedAtOnce)
{
    // Writes the program's own logo into the settings folder. The dialog shows it while there is
    // no user's logo, so the checks on the picture need it to be there and readable.
    sub_MainProvideDefaultLogo();
    const QString defaultLogo = appPaths().strSettingsDir + QStringLiteral("Default.bmp");
    const QString custom = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    ASSERT_FALSE(QImage(defaultLogo).isNull());
    auto d = open();
    EXPECT_FALSE(d->cmdDeleteIcon->isEnabled());
    EXPECT_FALSE(d->imgProtocolIcon->pixmap().isNull());

    // A file that is no picture is not copied.
    fileAnswer = writeTempFile(QStringLiteral("pictures/broken.bmp"), "not a picture");
    d->cmdChangeIcon->click();
    // value(0) gives an empty text when no dialog was asked for, so the check fails plainly and
    // does not index an empty list.
    EXPECT_EQ(dialogCalls.value(0), QStringLiteral("Open|Bitmap (*.bmp)"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Bitmap File for Protocols"));
    // The chosen file is examined before it is copied, so a refused one leaves nothing behind and
    // the button for removing a logo stays off.
    EXPECT_FALSE(QFileInfo::exists(custom));
    EXPECT_FALSE(d->cmdDeleteIcon->isEnabled());

    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    fileAnswer = tempRoot() + QStringLiteral("/pictures/logo.bmp");
    ASSERT_TRUE(picture.save(fileAnswer, "BMP"));
    d->cmdChangeIcon->click();
    EXPECT_TRUE(QFileInfo::exists(custom));
    EXPECT_TRUE(d->cmdDeleteIcon->isEnabled());
    // The size of the test picture, 40 by 20, tells that the user's logo is shown now and not the
    // default one.
    EXPECT_EQ(d->imgProtocolIcon->pixmap().size(), QSize(40, 20));
    // -1 says that the user's own logo is in use, and 0, after it was removed, that the dialog
    // fell back to the default.
    EXPECT_EQ(d->fktGeneralSettingsLoadProtocolIcon(), -1);

    d->cmdDeleteIcon->click();
    EXPECT_FALSE(QFileInfo::exists(custom));
    EXPECT_FALSE(d->cmdDeleteIcon->isEnabled());
    EXPECT_EQ(d->fktGeneralSettingsLoadProtocolIcon(), 0);
    fileAnswer.clear();
    d->cmdChangeIcon->click();
    EXPECT_FALSE(QFileInfo::exists(custom)) << "a cancelled file dialog changes nothing";
}

TEST_F(GeneralSettings, ADamagedPictureIsNotTakenOverAndADamagedLogoIsNamedAtOpen)
{
    const QString custom = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    // Kept as bytes, so the logo in use can be compared exactly after a damaged picture was
    // refused.
    const QByteArray kept = PictureBytes("BMP", 40, 20);
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        for (const auto& c : DamagedPictureCases()) {
            // The user's picture in use is kept when the chosen file is damaged.
            QFile::remove(custom);
            writeTempFile(QStringLiteral("pictures/kept.bmp"), kept);
            // QFile::copy does not overwrite an existing file, which is why the target is removed
            // before each copy.
            ASSERT_TRUE(QFile::copy(tempRoot() + QStringLiteral("/pictures/kept.bmp"), custom));
            auto d = open();
            ASSERT_TRUE(ui->boxes.isEmpty()) << c.what << ": a whole logo says nothing";
            EXPECT_TRUE(d->cmdDeleteIcon->isEnabled());
            fileAnswer = writeTempFile(QStringLiteral("pictures/chosen.bmp"), c.bytes);
            d->cmdChangeIcon->click();
            ASSERT_EQ(ui->boxes.size(), 1) << c.what;
            // The message is made of two parts: what is wrong with the file, and what follows from
            // it. The second part differs between a picture refused on choosing and a damaged logo
            // found at opening.
            EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(fileAnswer, c.problem) + QLatin1Char(' ')
                                             + fkt_SystemGetText(9867)) << c.what;
            EXPECT_EQ(ui->boxes[0].caption, fkt_SystemGetText(3122));
            // The refused file must not have touched the logo in use, neither on disk nor in the
            // dialog. This fails if the copy is made before the check.
            EXPECT_EQ(readFile(custom), kept) << c.what << ": the logo in use stays";
            EXPECT_EQ(d->imgProtocolIcon->pixmap().size(), QSize(40, 20)) << c.what;
            d.reset();
            ui->boxes.clear();

            // A logo in use that is damaged is named when the dialog opens, and can be removed.
            QFile::remove(custom);
            // The damaged file is put in place by the test itself, since the dialog refuses to
            // take it over.
            ASSERT_TRUE(QFile::copy(fileAnswer, custom));
            d = open();
            ASSERT_EQ(ui->boxes.size(), 1) << c.what;
            EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(custom, c.problem) + QLatin1Char(' ')
                                             + fkt_SystemGetText(kTextPrintedWithout)) << c.what;
            EXPECT_TRUE(d->imgProtocolIcon->pixmap().isNull()) << c.what << ": nothing of it is shown";
            EXPECT_TRUE(d->cmdDeleteIcon->isEnabled()) << c.what;
            // A damaged logo can still be removed: the button depends on the file being there and
            // not on its picture being readable.
            d->cmdDeleteIcon->click();
            EXPECT_FALSE(QFileInfo::exists(custom));
            d.reset();
            ui->boxes.clear();
        }
    }
}

TEST_F(GeneralSettings, ADamagedDefaultLogoIsKeptAsACopyAndWrittenAnew)
{
    intTextOffset() = kTextOffsetEnglish;
    const QString defaultLogo = appPaths().strSettingsDir + QStringLiteral("Default.bmp");
    for (const auto& c : DamagedPictureCases()) {
        QDir settings(appPaths().strSettingsDir);
        // Copies left by the case before would be counted below, where exactly one is expected for
        // each case.
        for (const QString& old : settings.entryList({QStringLiteral("Default.bmp.damaged-*")}))
            settings.remove(old);
        writeTempFile(QStringLiteral("pictures/damaged.bmp"), c.bytes);
        QFile::remove(defaultLogo);
        ASSERT_TRUE(QFile::copy(tempRoot() + QStringLiteral("/pictures/damaged.bmp"), defaultLogo));
        ui->boxes.clear();
        sub_MainProvideDefaultLogo();
        // An empty problem text means that the picture is whole, so the damaged file was replaced
        // by a good one under the same name.
        EXPECT_EQ(PictureFileProblem(defaultLogo), QString()) << c.what << ": written anew";
        const QStringList copies = settings.entryList({QStringLiteral("Default.bmp.damaged-*")});
        ASSERT_EQ(copies.size(), 1) << c.what;
        // The copy holds the damaged file byte for byte, so nothing the user may have put there is
        // lost when the logo is written anew.
        EXPECT_EQ(readFile(settings.filePath(copies[0])), c.bytes) << c.what;
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(defaultLogo, c.problem) + QLatin1Char(' ')
                                         + IniDamagedCopyText(defaultLogo, settings.filePath(copies[0])) + QLatin1Char(' ')
                                         + fkt_SystemGetText(9869)) << c.what;
    }
    // A whole one stays as it is, without a word.
    ui->boxes.clear();
    // Compared byte by byte over a second call, so a whole logo is neither rewritten nor mentioned
    // at each start.
    const QByteArray whole = readFile(defaultLogo);
    sub_MainProvideDefaultLogo();
    EXPECT_EQ(readFile(defaultLogo), whole);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// What stands at the program's own logo's name instead of a file (a folder, a pipe, a socket, a link
// loop) is named at the start and left as it stands; nothing waits on it (a link loop got no word).
TEST_F(GeneralSettings, WhatStandsAtTheDefaultLogosNameIsNamedAndLeftAlone)
{
    intTextOffset() = kTextOffsetEnglish;
    const QString defaultLogo = appPaths().strSettingsDir + QStringLiteral("Default.bmp");
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        QFile::remove(defaultLogo);
        // Puts a folder, pipe, socket or link loop at the logo's name, so the removal before it
        // has to clear the file left there, or the name would be taken.
        const test::NotAFile thing(defaultLogo, c.kind);
        ASSERT_TRUE(thing.made());
        ui->boxes.clear();
        sub_MainProvideDefaultLogo();
        // Opening a pipe for reading can block until somebody writes to it. This checks that the
        // start looked at the kind of thing first and did not wait.
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_EQ(PlatformFileProblem(defaultLogo), c.problem) << "left as it stands";
        ASSERT_EQ(ui->boxes.size(), 1);
        // The copy's path is empty in the expected text because nothing is set aside here: the
        // thing stays at its name, and no new logo is written over it.
        EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(defaultLogo, fkt_FileOpenProblemText(c.problem))
                                         + QLatin1Char(' ') + IniDamagedCopyText(defaultLogo, QString()));
    }
    // The default logo is put right again, so that the single message expected in the second loop
    // comes from the user's logo.
    QFile::remove(defaultLogo);
    sub_MainProvideDefaultLogo();
    // The user's own logo likewise: named when the dialog opens (a link loop stood in for the program's
    // own logo without a word), and the button that removes it is there.
    const QString custom = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const test::NotAFile thing(custom, c.kind);
        ASSERT_TRUE(thing.made());
        // The user's name wins even when what stands there is no file. Falling back to the default
        // logo here would hide the trouble from the user.
        EXPECT_EQ(fkt_FileGetReportLogo(), custom);
        ui->boxes.clear();
        auto d = open();
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(custom, fkt_FileOpenProblemText(c.problem)) + QLatin1Char(' ')
                                         + fkt_SystemGetText(kTextPrintedWithout));
        // The button has to be on, because it is the user's way in the dialog to get rid of what
        // stands there.
        EXPECT_TRUE(d->cmdDeleteIcon->isEnabled());
        d.reset();
    }
}

TEST_F(GeneralSettings, TheAutostartButtonWritesTheLinkAndSaysSo)
{
    auto d = open();
    d->cmdCreateMeasmodeAutostart->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("A Tormelle 4720 measurement mode autostart link was added into this system user account."));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Tormelle 4720 measurement mode autostart"));
    EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbInformation);
    // The message alone would not prove a link, so the entry itself is looked for in the autostart
    // folder under the name the program gives it.
    EXPECT_TRUE(QFileInfo::exists(MeasmodeAutostartFolder() + QLatin1Char('/') + MeasmodeAutostartLinkName()
                                  + QStringLiteral(".desktop")));
}

TEST_F(GeneralSettings, AFolderRowTakesTheChosenFolderOrPutsTheSettingBack)
{
    auto d = open();
    appSettings().strGraphicDir = appPaths().strProgramDir + QStringLiteral("/Graphic");
    // Typed text that was not taken over yet. Cancelling the folder dialog puts the setting back
    // into the box and drops this text.
    d->txtGraphicPath->setText(QStringLiteral("typed"));
    folderAnswer.clear();
    d->cmdChangeGraphicPath->click();
    EXPECT_EQ(dialogCalls.value(0), QStringLiteral("Measure Curve Graphics Path|") + appSettings().strGraphicDir);
    // A folder below the program folder is shown in short form, without the program's path. The
    // folder chosen next lies outside and is shown whole.
    EXPECT_EQ(d->txtGraphicPath->text(), QStringLiteral("\\Graphic"));
    folderAnswer = tempRoot() + QStringLiteral("/elsewhere");
    d->cmdChangePluginPath->click();
    EXPECT_EQ(dialogCalls.value(1).section(QLatin1Char('|'), 0, 0), QStringLiteral("Plug-ins Path"));
    EXPECT_EQ(d->txtPluginPath->text(), folderAnswer);
    EXPECT_EQ(appSettings().strGraphicDir, appPaths().strProgramDir + QStringLiteral("/Graphic")) << "taken at OK only";

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // This folder does not exist yet. Showing it creates it first, which the check below relies
    // on, and uses the path in the box although it was not stored.
    d->txtMeasdataPath->setText(tempRoot() + QStringLiteral("/new/measdata"));
    d->cmdShowMeasdataPath->click();
    d->cmdShowDir->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(QFileInfo(tempRoot() + QStringLiteral("/new/measdata")).isDir());
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), tempRoot() + QStringLiteral("/new/measdata"));
}

TEST_F(GeneralSettings, TheActionListAddsEditsAndRemovesRowsThroughTheirProperties)
{
    auto d = open();
    d->lvwPlugins->clear();
    d->onPluginProperties = [](QDialog* dialog) {
        auto* p = static_cast<frmPluginProperties*>(dialog);
        // The handler runs before the properties dialog waits for input. A timer of 0 puts the
        // entries off until that dialog's own event loop runs, so they act on a dialog that is
        // ready and can close it with OK.
        QTimer::singleShot(0, p, [p] {
            p->txtSequence->setText(QStringLiteral("6"));
            p->cboResult->setCurrentIndex(1);
            p->cmdOk->click();
        });
    };
    d->cmdPluginNew->click();
    ASSERT_EQ(d->lvwPlugins->topLevelItemCount(), 1);
    QTreeWidgetItem* row = d->lvwPlugins->topLevelItem(0);
    // Sequence and result come from the entries made in the properties dialog. The protocol was
    // not touched there and shows what a new row starts with.
    EXPECT_EQ(row->text(kActionColSequence), QStringLiteral("6"));
    EXPECT_EQ(row->text(kActionColProtocolText), QStringLiteral("Save"));
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_TRUE(d->cmdPluginRemove->isEnabled());
    EXPECT_TRUE(d->cmdPluginProperties->isEnabled());

    // The properties of a row with a plug-in list it with its version.
    SetPluginRowTag(row, QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    QString listed;
    d->onPluginProperties = [&listed](QDialog* dialog) {
        auto* p = static_cast<frmPluginProperties*>(dialog);
        QTimer::singleShot(0, p, [p, &listed] {
            // The text is picked up inside the dialog, as its list is gone once it has closed. The
            // variable stays empty if the handler did not run, which the comparison below then
            // notices.
            listed = p->lvwPlugins->topLevelItemCount() == 1 ? p->lvwPlugins->topLevelItem(0)->text(kPluginColVersion)
                                                              : QStringLiteral("none");
            // The dialog is told the row's number counted from 1, so the first row, at position 0,
            // arrives as 1.
            EXPECT_EQ(p->labfrmGeneralSettingsIndex->text(), QStringLiteral("1"));
            EXPECT_EQ(p->txtSequence->text(), QStringLiteral("6"));
            EXPECT_EQ(p->cboResult->currentIndex(), 1);
            EXPECT_FALSE(p->cmdAdd->isEnabled());
            p->cmdCancel->click();
        });
    };
    d->lvwPlugins->setCurrentItem(row);
    d->cmdPluginProperties->click();
    EXPECT_EQ(listed, QStringLiteral("V0.0.0.0"));

    d->cmdPluginRemove->click();
    // With the last row gone, both buttons that need a row are switched off.
    EXPECT_EQ(d->lvwPlugins->topLevelItemCount(), 0);
    EXPECT_FALSE(d->cmdPluginRemove->isEnabled());
    EXPECT_FALSE(d->cmdPluginProperties->isEnabled());

    // An empty action list asks question 3083; Yes leaves no action at all.
    ui->msgBoxAnswers = {vbYes};
    d->cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(3083, kLineBreak));
    // Yes accepts the empty list as it is, and no default action is put in its place.
    EXPECT_EQ(appSettings().intActionCount(), 0);
}

TEST_F(GeneralSettings, OkInGermanSwitchesTheMainWindowAtOnce)
{
    frmMain& f = window();
    f.show();
    const QString englishCaption = f.windowTitle();
    // Opened from the main window's menu, as the user does.
    shellHooks().showGeneralSettings = [this] { open()->exec(); };
    // Arranged before the menu is triggered, since exec() does not return until the dialog is
    // closed. The dialog belongs to the hook's expression and is destroyed once exec() has
    // returned.
    WhenWindowOpens(QStringLiteral("frmGeneralSettings"), [](QWidget* w) {
        auto* d = static_cast<frmGeneralSettings*>(w);
        d->cboLanguageProgram->setCurrentIndex(0);
        d->cmdOk->click();
    });
    f.mnuEditGeneralSettings->trigger();
    EXPECT_FALSE(QApplication::activeModalWidget());
    // One choice in the box changes several things that must agree: both languages in the
    // settings, the offset for texts already in use, and the help file's name.
    EXPECT_EQ(appSettings().bytLanguage, 0);
    EXPECT_EQ(appSettings().bytHelpLanguage, 0);
    EXPECT_EQ(intTextOffset(), kTextOffsetGerman);
    EXPECT_TRUE(appPaths().strHelpFile.endsWith(QStringLiteral("Help00.chm")));
    EXPECT_EQ(WithoutAccessKey(f.mnuEditGeneralSettings->text()), textTable().entry(1019))
        << f.mnuEditGeneralSettings->text().toStdString();
    EXPECT_NE(f.windowTitle(), englishCaption);
    // The group bar is rebuilt in German once the dialog has closed.
    const GroupItem& first = GroupTable()[f.bytSelectedGroup - 1].items[0];
    // The first text of group 3 has a place for the kind of device, so it has to be filled in
    // before it can be compared with the label.
    const QString german = f.bytSelectedGroup == 3 ? TextWith(first.textNumber, appPaths().strDeviceKind)
                                                   : textTable().entry(first.textNumber);
    EXPECT_EQ(f.labMainDetailText[0]->text(), german);
    // The language is also kept in the registry, as the number of its entry in the box, so German
    // is 0.
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, appPaths().strRegInternational, QStringLiteral("Language"), QString()),
              QStringLiteral("0"));
}

TEST_F(GeneralSettings, WithThePlcOnTcpItsNewPortListensAtOnce)
{
    // Binds the PLC server to the loopback address, so the test opens no port to the network.
    appSettings().strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
    // Replaces the recorder by the real function for this test, because a port has to be opened
    // that a client can reach.
    shellHooks().initSpsInterface = [](int16_t report) { return fkt_SerialInitSpsInterface(report); };
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe is closed again before OK, since the
    // PLC server has to listen on that same number.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    auto d = open();
    d->cboSpsPcPort->setCurrentIndex(1);
    d->txtSpsTcpPort->setText(QString::number(port));
    d->cmdOk->click();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(client.waitForConnected(3000));
    client.abort();
    // The server and its timer belong to the program and not to the dialog, so they would run on
    // into the next test if they were not stopped here.
    WskSpsPort().close();
    commContext().timSpsPort().stop();
}

TEST_F(GeneralSettings, EveryTabShowsItsTextsWholeInEveryLanguage)
{
    window();
    AddStation(1, QStringLiteral("10000001"), QStringLiteral("Press"));
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // Two passes bring both sets of controls on screen, as Ethernet and serial show different
        // ones. The PLC takes the opposite kind in each pass, so the two ports do not clash.
        for (int port : {-1, 0}) {
            appSettings().intPort = static_cast<int16_t>(port);
            appSettings().intSpsPort = static_cast<int16_t>(port == -1 ? 3 : -1);
            // A new dialog for each language, opened after the offset was set, because its
            // captions are taken from the text table while it is built.
            auto d = open();
            d->show();
            for (int tab = 0; tab < d->SSTab1->count(); ++tab) {
                d->SSTab1->setCurrentIndex(tab);
                // Lets the newly shown tab finish its layout. Measured before that, sizes could be
                // those from before the change.
                QCoreApplication::processEvents();
                EXPECT_EQ(CutOffTexts(d.get()), QStringList()) << "tab " << tab << " language " << offset;
                // The file name holds tab and language but not the port, so one of the two passes
                // is saved, or the second would overwrite the first.
                if (port == 0)
                    DumpWindow(d.get(), QStringLiteral("frmGeneralSettings_tab%1_%2")
                                            .arg(tab)
                                            .arg(LanguageSuffix(offset)));
            }
        }
    }
}


TEST_F(GeneralSettings, EveryTabReadsWholeWithTheLongestValuesInEveryLanguage)
{
    window();
    AppSettings& s = appSettings();
    // The longest user name and company, folders deep in a line's share, every action with a plug-in.
    s.strUsername = QStringLiteral("Maximilian Mustermann-Schneider");  // 32 characters
    s.strCompany = QStringLiteral("Pressenwerk Süd GmbH & Co. KG 03");
    const QString root = QStringLiteral("/srv/pruefstaende/Linie-03/Einpressstation-Lagerschild-AS/");
    s.strParamDir = root + QStringLiteral("Geraeteeinstellungen");
    s.strDataDir = root + QStringLiteral("Protokolle");
    s.strMeasdataDir = root + QStringLiteral("Messdaten");
    s.strGraphicDir = root + QStringLiteral("Grafiken");
    s.strStatisticDir = root + QStringLiteral("Statistik");
    s.strPluginDir = root + QStringLiteral("Plugins");
    s.strFootnoteText = QStringLiteral("Prüfprotokoll Einpressen Lagerschild AS-2024, freigegeben QS Werk 3");
    // The default actions are removed first, so the list shows the long rows built here and
    // nothing else.
    s.arrActions.clear();
    for (uint8_t k = 0; k < 3; ++k) {
        ActionEntry a;
        a.Active = 1;
        a.Selection = k;
        // The widest values are used for the numbers too, such as 255, 32767 and 65535, since a
        // box that fits a usual value may cut these off.
        a.Sequence = 255;
        a.Protocol = 1;
        a.Execute = root + QStringLiteral("Plugins/SheetWriter-Auswertung-Schicht%1.so").arg(k);
        s.arrActions.push_back(a);
    }
    s.intCurveMeasQuantity = 20;
    s.intMeasQuantity = 100;
    s.intMeasModeDelay = 32767;
    s.lngDiskStop = 99999;
    s.lngDiskWarn = 99999;
    // The results store on a plant's server, with the other lines reached through their shares.
    s.bytResultStoreEngine = 1;
    s.strResultStoreHost = QStringLiteral("pg-qualitaetsdaten-cluster-01.werk3.pressenwerk-sued.example");
    s.lngResultStorePort = 65535;
    s.strResultStoreDatabase = QStringLiteral("pruefergebnisse_einpressen_werk3");
    s.strResultStoreUser = QStringLiteral("linie03_einpressstation_lagerschild");
    s.strResultStoreSslMode = QStringLiteral("verify-full");
    s.strResultStoreLine = QStringLiteral("Einpresslinie-Lagerschild-AS-03");
    s.lngResultStoreKeepMonths = 1200;
    s.arrResultStoreLineFolders.clear();
    // Seven lines with long names and share paths, enough to see how the table of the other lines
    // deals with both its width and its height.
    for (int n = 1; n <= 7; ++n)
        s.arrResultStoreLineFolders.emplace_back(QStringLiteral("Einpresslinie-Lagerschild-AS-0%1").arg(n),
                                                 QStringLiteral("//pruefstand-0%1.werk3/Protokolle/Einpressstation-Lagerschild-AS")
                                                     .arg(n));
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The list in braces needs one type for both values, which is why the 0 is converted to
        // int16_t.
        for (int port : {kPortEthernet, int16_t(0)}) {
            s.intPort = static_cast<int16_t>(port);
            s.intSpsPort = static_cast<int16_t>(port == kPortEthernet ? 3 : kPortEthernet);
            auto d = open();
            // The printer is added by hand and selected, so that the longest name is measured
            // whatever printers this machine has.
            d->cboPrinter->addItem(QStringLiteral("Laserdrucker Qualitätssicherung Halle 3 (Farbe)"));
            d->cboPrinter->setCurrentIndex(d->cboPrinter->count() - 1);
            // The box may be disabled, depending on the adapters found. It is enabled so that the
            // added line is measured as a user with an adapter would see it.
            d->cboNetworkAdapters->setEnabled(true);
            d->cboNetworkAdapters->addItem(QStringLiteral("Intel(R) Ethernet Connection (7) I219-LM (MAC: "
                                                          "00-1B-21-3A-4F-5C | IP: 192.168.100.200)"));
            d->cboNetworkAdapters->setCurrentIndex(d->cboNetworkAdapters->count() - 1);
            d->show();
            for (int tab = 0; tab < d->SSTab1->count(); ++tab) {
                d->SSTab1->setCurrentIndex(tab);
                QCoreApplication::processEvents();
                // The name carries the kind of port, so findings and pictures of the two passes
                // can be told apart.
                const QString name = QStringLiteral("frmGeneralSettings_%1tab%2").arg(port == 0 ? "" : "ethernet_").arg(tab);
                EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(d.get(), name, {}, kCheckListCells));
                // The folders of a line's share show whole; only the adapter's long line may be
                // shortened (its tool tip shows it whole).
                QStringList elided = ElidedTexts(d.get(), name);
                // Removes the findings for the adapter box and leaves the rest, so another
                // shortened text on the same tab still fails.
                elided.removeIf([](const QString& line) { return line.contains(QLatin1String("cboNetworkAdapters:")); });
                EXPECT_LAYOUT_CLEAN(elided);
            }
        }
    }
}

// ---- the results store's fields

namespace {

/// A loopback port that nothing listens on (it was free a moment ago).
int FreeLoopbackPort()
{
    // Listening on port 0 makes the system pick a free number. Once the probe is closed, a
    // connection to that number on this machine is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

/// Clicks "Test connection" and waits for what it found (the check runs on a thread of its own).
QString TestConnection(frmGeneralSettings* d)
{
    d->cmdResultStoreTest->click();
    // The click sets this interim text at once, and the loop takes the first different text for
    // the answer. An answer with the same wording would therefore look like a test still running.
    const QString testing = d->labResultStoreCheck->text();
    QElapsedTimer t;
    t.start();
    // The result arrives from another thread through the event loop, so events have to be
    // processed while waiting. After two minutes the loop gives up and returns the interim text,
    // and the caller's checks then fail.
    while (d->labResultStoreCheck->text() == testing && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return d->labResultStoreCheck->text();
}

}  // namespace

TEST_F(GeneralSettings, TheResultStoreFieldsLoadAndOkKeepsThemWithoutAnyPassword)
{
    loadSettings("[RESULTSTORE]\r\nEngine=1\r\nHost=db.plant.example\r\nPort=6543\r\nDatabase=results\r\n"
                 "User=line3\r\nSslMode=require\r\nLine=L3\r\nOtherLine1=L1\r\nOtherLineFolder1=//srv/l1/data\r\n");
    QStringList started;
    // The hook writes into a local list, so it has to be cleared before the test ends.
    shellHooks().startResultStore = [&](bool writer) { started << QStringLiteral("startResultStore %1").arg(writer); };
    auto d = open();
    d->show();
    EXPECT_EQ(d->cboResultStoreEngine->currentIndex(), 1);
    EXPECT_EQ(d->txtResultStoreHost->text(), QStringLiteral("db.plant.example"));
    EXPECT_EQ(d->txtResultStorePort->text(), QStringLiteral("6543"));
    EXPECT_EQ(d->txtResultStoreDatabase->text(), QStringLiteral("results"));
    EXPECT_EQ(d->txtResultStoreUser->text(), QStringLiteral("line3"));
    EXPECT_EQ(d->cboResultStoreSslMode->currentText(), QStringLiteral("require"));
    EXPECT_EQ(d->txtResultStoreLine->text(), QStringLiteral("L3"));
    // The empty last row is where the user enters the next line. It belongs to the display and
    // must not reach the file, as the check on OtherLine3 shows.
    ASSERT_EQ(d->grdResultStoreLines->rowCount(), 2) << "the line and an empty row for the next";
    EXPECT_EQ(d->grdResultStoreLines->item(0, 0)->text(), QStringLiteral("L1"));
    EXPECT_EQ(d->grdResultStoreLines->item(0, 1)->text(), QStringLiteral("//srv/l1/data"));
    EXPECT_TRUE(d->txtResultStoreHost->isEnabled());
    EXPECT_TRUE(d->cmdResultStoreTest->isEnabled());
    // Nothing in the window takes a password.
    for (QLineEdit* box : d->fraResultStore->findChildren<QLineEdit*>())
        EXPECT_EQ(box->echoMode(), QLineEdit::Normal) << box->objectName().toStdString();

    // A port outside 1 to 65535 is named and nothing is stored.
    d->txtResultStorePort->setText(QStringLiteral("65536"));
    ui->boxes.clear();
    d->cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The field 'Port' must hold a whole number from 1 to 65535."));
    // The refused port lies on the data storage tab, which is brought to the front, and the
    // setting keeps the loaded 6543.
    EXPECT_EQ(d->SSTab1->currentIndex(), 3);
    EXPECT_EQ(appSettings().lngResultStorePort, 6543);

    d->txtResultStorePort->setText(QStringLiteral("5433"));
    // The blanks around the host are dropped when it is stored, while the quotes and the umlaut in
    // the line's name below must come back from the file unchanged.
    d->txtResultStoreHost->setText(QStringLiteral(" 127.0.0.1 "));
    d->txtResultStoreLine->setText(QStringLiteral("L3 'Süd'"));
    // Filling the last row makes the table add another empty one, so the count goes from 2 to 3.
    // Rows are written to the file counted from 1, so table row 1 becomes OtherLine2.
    d->grdResultStoreLines->setItem(1, 0, new QTableWidgetItem(QStringLiteral("L2")));
    d->grdResultStoreLines->setItem(1, 1, new QTableWidgetItem(QStringLiteral("/mnt/l2")));
    EXPECT_EQ(d->grdResultStoreLines->rowCount(), 3) << "a new empty row follows the filled one";
    d->cmdOk->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(valueOf("RESULTSTORE", "Engine"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("RESULTSTORE", "Host"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(valueOf("RESULTSTORE", "Port"), QStringLiteral("5433"));
    EXPECT_EQ(valueOf("RESULTSTORE", "Line"), QStringLiteral("L3 'Süd'"));
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLine2"), QStringLiteral("L2"));
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLineFolder2"), QStringLiteral("/mnt/l2"));
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLine3"), QStringLiteral("<missing>"));
    // Looks for the word without its first letter and without regard to case, so that a key for a
    // password would be found in either spelling.
    EXPECT_FALSE(QString::fromUtf8(readFile(SettingsFilePath())).contains(QStringLiteral("assword"), Qt::CaseInsensitive));
    EXPECT_EQ(started, QStringList{QStringLiteral("startResultStore 1")}) << "the store starts anew on its server";

    // SQLite: the server's fields rest, and a port that is no number there is not asked about.
    auto again = open();
    again->show();
    again->cboResultStoreEngine->setCurrentIndex(0);
    // With the file-based store the server's fields are disabled. OK then passes over the
    // unreadable port and writes the earlier 5433 back.
    EXPECT_FALSE(again->txtResultStoreHost->isEnabled());
    EXPECT_FALSE(again->cmdResultStoreTest->isEnabled());
    again->txtResultStorePort->setText(QStringLiteral("abc"));
    ui->boxes.clear();
    started.clear();
    again->cmdOk->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(valueOf("RESULTSTORE", "Engine"), QStringLiteral("0"));
    EXPECT_EQ(valueOf("RESULTSTORE", "Port"), QStringLiteral("5433")) << "the resting box's port is kept";
    // Changing the engine counts as a change of the store as well, so it is started anew exactly
    // once.
    EXPECT_EQ(started, QStringList{QStringLiteral("startResultStore 1")});
    shellHooks().startResultStore = nullptr;
}

// The months the store keeps: loaded into their box (0 shows "all" in the window's language), a box
// that takes nothing outside 0 to 1200, and OK writes them and starts the store anew with them.
TEST_F(GeneralSettings, TheStoresMonthsKeptLoadShowAllForEveryMonthAndOkStartsTheStoreAnew)
{
    loadSettings("[RESULTSTORE]\r\nKeepMonths=6\r\n");
    QStringList started;
    shellHooks().startResultStore = [&](bool writer) { started << QStringLiteral("startResultStore %1").arg(writer); };
    auto d = open();
    d->show();
    // The box alone enforces the range from 0 to 1200, so OK needs no message for this field.
    EXPECT_EQ(d->spnResultStoreKeepMonths->value(), 6);
    EXPECT_EQ(d->spnResultStoreKeepMonths->minimum(), 0);
    EXPECT_EQ(d->spnResultStoreKeepMonths->maximum(), 1200);
    EXPECT_EQ(d->labResultStoreKeepMonths->text(), fkt_SystemGetText(9400));
    EXPECT_TRUE(d->spnResultStoreKeepMonths->isEnabled()) << "for a file as for a server";
    d->spnResultStoreKeepMonths->setValue(0);
    // At its minimum the box shows a word in place of the number, while value() and the settings
    // file keep the 0.
    EXPECT_EQ(d->spnResultStoreKeepMonths->text(), QStringLiteral("all"));
    d->cmdOk->click();
    EXPECT_EQ(valueOf("RESULTSTORE", "KeepMonths"), QStringLiteral("0"));
    EXPECT_EQ(appSettings().lngResultStoreKeepMonths, 0);
    EXPECT_EQ(started, QStringList{QStringLiteral("startResultStore 1")});

    started.clear();
    auto again = open();
    again->show();
    again->spnResultStoreKeepMonths->setValue(24);
    again->cmdOk->click();
    EXPECT_EQ(valueOf("RESULTSTORE", "KeepMonths"), QStringLiteral("24"));
    EXPECT_EQ(started, QStringList{QStringLiteral("startResultStore 1")});
    // Nothing changed: the store goes on as it is.
    started.clear();
    auto unchanged = open();
    unchanged->show();
    unchanged->cmdOk->click();
    // The store is started anew because a setting of it changed, not because OK was pressed.
    // Without this, each OK would interrupt a store that is at work.
    EXPECT_TRUE(started.isEmpty());
    const struct {
        int offset;
        const char* all;
    } languages[] = {{kTextOffsetGerman, "alle"}, {kTextOffsetEnglish, "all"}, {kTextOffsetFrench, "tous"},
                     {kTextOffsetItalian, "tutti"}};
    for (const auto& l : languages) {
        // The word is chosen while the dialog is built, so the offset has to be set before a new
        // one is opened.
        intTextOffset() = static_cast<int16_t>(l.offset);
        auto w = open();
        w->show();
        w->spnResultStoreKeepMonths->setValue(0);
        EXPECT_EQ(w->spnResultStoreKeepMonths->text(), QString::fromUtf8(l.all));
        w->cmdCancel->click();
    }
    intTextOffset() = kTextOffsetEnglish;
    shellHooks().startResultStore = nullptr;
}

// The other lines' list: its line column has room for a line's name while it is empty, a folder typed
// without its line's name is named at OK (nothing is written), and Tab leaves the list.
TEST_F(GeneralSettings, TheOtherLinesListNamesAFolderWithoutItsLineAndTabLeavesIt)
{
    loadSettings("[RESULTSTORE]\r\nEngine=1\r\nHost=127.0.0.1\r\nLine=L3\r\n");
    auto d = open();
    d->show();
    d->SSTab1->setCurrentIndex(3);
    QApplication::processEvents();
    QTableWidget* list = d->grdResultStoreLines;
    // The column is measured in the table's own font, so the check holds for other fonts and sizes
    // too.
    EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance(QStringLiteral("LINE-NORTH-03")))
        << "the line column with room for a name";

    // Column 0 holds the line's name and column 1 its folder. Here the folder is there and the
    // name is missing, which OK must not pass over in silence.
    list->setItem(0, 1, new QTableWidgetItem(QStringLiteral("//srv/l7/data")));
    ui->boxes.clear();
    d->cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("//srv/l7/data"))) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("no line's name"))) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->SSTab1->currentIndex(), 3);
    // Besides naming the folder, OK puts the cursor into the empty name cell, so the user can type
    // what is missing straight away.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->currentColumn(), 0);
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLineFolder1"), QStringLiteral("<missing>")) << "nothing written";

    // Tab moves on from the list to the next control.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    // A table normally uses Tab to go from cell to cell, which would hold a keyboard user inside
    // the list.
    QTest::keyClick(list, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(list->hasFocus()) << "Tab stays in the list";

    // With the name filled in, the same row passes and is stored with both its parts under the
    // number 1.
    list->setItem(0, 0, new QTableWidgetItem(QStringLiteral("L7")));
    ui->boxes.clear();
    d->cmdOk->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLine1"), QStringLiteral("L7"));
    EXPECT_EQ(valueOf("RESULTSTORE", "OtherLineFolder1"), QStringLiteral("//srv/l7/data"));
}

TEST_F(GeneralSettings, TestConnectionSaysWhatIsWrongInWordsInEveryLanguage)
{
    // Taken once for all passes, so each language meets the same refused port.
    const int refused = FreeLoopbackPort();
    const struct {
        const char* name;
        QString host;
        int port;
        const char* english;  ///< what the English text says
    } cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), refused, "refuses the connection"},
        {"unknown host", unknownHostName(), 5432, "name is not known"},
    };
    for (const auto& c : cases) {
        QStringList texts;
        for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(offset));
            intTextOffset() = static_cast<int16_t>(offset);
            auto d = open();
            d->show();
            d->SSTab1->setCurrentIndex(3);
            // The button for the test is enabled for a server, so the engine is chosen before it
            // is clicked.
            d->cboResultStoreEngine->setCurrentIndex(1);
            d->txtResultStoreHost->setText(c.host);
            d->txtResultStorePort->setText(QString::number(c.port));
            // Long names make an answer of several lines.
            d->txtResultStoreDatabase->setText(QStringLiteral("pruefergebnisse_einpressen_werk3_lagerschild_antriebsseite"));
            d->txtResultStoreUser->setText(QStringLiteral("linie03_einpressstation_lagerschild_antriebsseite"));
            const QString text = TestConnection(d.get());
            // The host is part of the answer in each language, which makes it a check that needs
            // no translated text. The wording itself is compared for English.
            EXPECT_TRUE(text.contains(c.host)) << text.toStdString();
            if (offset == kTextOffsetEnglish) {
                EXPECT_TRUE(text.contains(QLatin1String(c.english))) << text.toStdString();
            }
            // The button has to come back after a failed test, so that the user can correct an
            // entry and try again.
            EXPECT_TRUE(d->cmdResultStoreTest->isEnabled());
            // The answer reads whole in the window, above the label that follows it.
            QCoreApplication::processEvents();
            QLabel* answer = d->labResultStoreCheck;
            // The text wraps, so the height it needs depends on the width it was given. A label
            // lower than that would cut off its last lines.
            EXPECT_GE(answer->height(), answer->heightForWidth(answer->width())) << text.toStdString();
            QWidget* shown = answer;  // the answer, or the box it stands in
            // Climbs to the ancestor that is a direct child of the frame. Its geometry then counts
            // from the same corner as that of the label below, and the two can be compared. If the
            // answer stands in the frame itself, the loop does not run.
            while (shown->parentWidget() && shown->parentWidget() != d->fraResultStore)
                shown = shown->parentWidget();
            EXPECT_LE(shown->geometry().bottom(), d->labResultStoreLines->geometry().top()) << text.toStdString();
            EXPECT_GE(shown->height(), answer->heightForWidth(answer->width())) << "a four-line answer shows whole";
            EXPECT_EQ(CutOffTexts(d.get()), QStringList());
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(d.get(), QStringLiteral("frmGeneralSettings_store_%1").arg(offset), {},
                                                       kCheckListCells));
            texts << text;
        }
        texts.removeDuplicates();
        // Four different texts must be left. A text missing in one language and replaced by
        // another's would make two of them equal.
        EXPECT_EQ(texts.size(), 4) << "each language its own words";
    }
}

TEST_F(GeneralSettings, ClosingTheWindowWhileTheConnectionIsTestedWaitsForTheTestAndTakesNothing)
{
    auto d = open();
    d->cboResultStoreEngine->setCurrentIndex(1);
    d->txtResultStoreHost->setText(QStringLiteral("127.0.0.1"));
    d->txtResultStorePort->setText(QString::number(FreeLoopbackPort()));
    // No events are processed between this click and the Cancel, so the answer cannot have reached
    // the dialog yet when it is closed and destroyed. A thread that still reported to the dialog
    // afterwards would reach freed memory.
    d->cmdResultStoreTest->click();
    d->cmdCancel->click();
    d.reset();
    // The server was chosen in the box alone. Cancel leaves the stored engine at 0, and starting a
    // test must not have stored it.
    EXPECT_EQ(appSettings().bytResultStoreEngine, 0);
}

// The dialog opens with a control that has the keyboard, so that Tab moves on from the first moment.
TEST_F(GeneralSettings, OpensWithAControlThatHasTheKeyboard)
{
    window();
    auto d = open();
    d->show();
    d->activateWindow();
    // Without an active window no control holds the keyboard focus, so the audit would find none
    // whatever the dialog does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    EXPECT_LAYOUT_CLEAN(AuditFirstFocus(d.get(), QStringLiteral("frmGeneralSettings")));
}
