#include "shell/ShellWiring.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/modSerialPort.h"
#include "link/modSerialTrace.h"
#include "settings/modChartLayout.h"
#include "settings/modDevicesIni.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/ShellHooks.h"
#include "shell/frmMain.h"
#include "shell/modMain.h"
#include "shell/modStartup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/HelpService.h"
#include "toolbox/frmMemory.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace tormelle {

void sub_MainInstallHooks()
{
    ShellHooks& h = shellHooks();
    h = ShellHooks{};

    // Start-up and shutdown
    h.loadSettingsIni = [] { return fkt_FileLoadSettingsIni(); };
    h.loadUserSettings = [] { sub_RegistryLoadUserSettings(); };
    h.isAlreadyRunning = [] { return fkt_FormatIsAlreadyRunning(); };
    h.deleteAllDevices = [] {
        sub_DataDeleteAllDevices();
        deviceListView().clear();
        sub_DeviceListViewChanged();
    };
    h.checkDecimalSeparator = [] {
        if (fkt_ToolsCheckDecimalSeparatorIsOk() == 0)
            sub_ToolsShowDecimalSeparatorError();
    };
    h.loadMainFormTexts = [] { sub_MainLoadMainFormTexts(); };
    h.loadDeviceList = [](const QString& path) { return fkt_FileLoadDevicesIni(path); };
    h.readChartLayout = [] { return fkt_FileReadChartLayout(); };
    h.setDeviceListColumns = [] { sub_MainSetDeviceListColumns(); };
    h.trimMessageLog = [] { fkt_FileTrimLogFile(kMessageLogLimit, appPaths().strSettingsDir + QStringLiteral("Messages.txt")); };
    h.deleteTraceFile = [] { fkt_FileDeleteFile(appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt")); };
    h.traceStart = [](const QString& path) {
        CommunicationTrace& trace = communicationTrace();
        trace.strInterfaceLogFile = path;
        trace.bytTraceOn = 1;
        fkt_FileWriteTextFile32(kLineBreak, path);
    };
    h.traceMenuOn = [] {
        if (frmMain* f = mainForm()) {
            f->mnuWriteLogFile->setChecked(true);
            f->mnuWriteLogFile->setEnabled(false);
        }
    };
    h.saveUserSettings = [](int16_t withUser) { sub_RegistrySaveUserSettings(withUser); };
    h.saveMeasmodeList = [] { return sub_DeviceSaveMeasmodeList(); };
    h.traceClose = [] { sub_SerialTraceClose(); };
    h.saveDeviceListAtExit = [] { return fkt_FileSaveDevicesIniAtExit(); };
    h.saveSettingsIni = [] { return fkt_FileSaveTormIni(); };
    h.writeChartLayout = [] { return fkt_FileWriteChartLayout(); };
    h.deleteTempFiles = [] {
        for (const QString& name : ExitTempFiles())
            QFile::remove(appPaths().strTempDir + name);
    };
    h.initInterface = [](int16_t timing, int16_t report) { return fkt_SerialInitInterface(timing, report); };
    h.initSpsInterface = [](int16_t report) { return fkt_SerialInitSpsInterface(report); };

    // Features that are part of the program
    h.showMemoryInformation = [] {
        frmMemory window(mainForm());
        window.exec();
    };
    h.showHelp = [] { return HelpService::show(0); };
    h.startPlotTuner = [] {
        if (!QFileInfo::exists(PlotTunerProgramPath()))
            return false;
        sub_ToolsStartPlotTuner();
        return true;
    };
}

void ShellUiServices::setStatusText(const QString& text)
{
    if (frmMain* f = mainForm())
        f->sbPanel[0]->setText(text);
}

void ShellUiServices::deviceListChanged()
{
    if (frmMain* f = mainForm())
        f->redrawDeviceList();
}

void ShellUiServices::mainShowStatus() { sub_MainShowStatus(); }
void ShellUiServices::mainEnableControls(bool enable) { sub_MainEnableControls(enable, enable); }
void ShellUiServices::mainShowInfoText(bool show, const QString&) { sub_MainShowInfoText(show); }

void ShellUiServices::mainSetSearchProgress(int value)
{
    if (frmMain* f = mainForm())
        f->prgProgressBar->setValue(value);
}

}  // namespace tormelle
