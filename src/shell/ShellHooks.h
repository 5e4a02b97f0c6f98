#pragma once
// The shell's reach into the rest of the program: one hook per procedure of another area that the
// start-up, the shutdown and the main window's commands call. Start-up installs them
// (sub_MainInstallHooks, ShellWiring.h); tests replace single hooks with recorders.
// A feature hook left empty is a feature whose window is not part of the program yet: the main
// window then says that the function is not available. A step hook left empty is skipped.

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

struct ShellHooks {
    // ---- Steps of the start-up and the shutdown ----
    std::function<int16_t()> loadSettingsIni;                 ///< fkt_FileLoadSettingsIni
    std::function<void()> loadUserSettings;                   ///< sub_RegistryLoadUserSettings
    std::function<bool()> isAlreadyRunning;                   ///< fkt_FormatIsAlreadyRunning
    std::function<bool()> activateRunningInstance;            ///< fkt_FormatActivateRunningInstance
    std::function<bool(std::function<void()>)> listenForOtherStarts;  ///< sub_FormatListenForOtherStarts
    std::function<void()> deleteAllDevices;                   ///< sub_DataDeleteAllDevices
    std::function<void()> checkDecimalSeparator;              ///< the check and its warning box
    std::function<void()> loadMainFormTexts;                  ///< sub_MainLoadMainFormTexts (window)
    std::function<int16_t(const QString&)> loadDeviceList;    ///< fkt_FileLoadDevicesIni (empty: the default list)
    std::function<void(const QString&, bool)> spsSendReply;   ///< sub_SerialSpsSendReply(line, spontaneous)
    std::function<void()> spsFlushOutput;                     ///< sends the queued PLC lines now
    std::function<int16_t()> readChartLayout;                 ///< fkt_FileReadChartLayout
    std::function<void()> setDeviceListColumns;               ///< sub_MainSetDeviceListColumns (window)
    std::function<void()> trimMessageLog;                     ///< fkt_FileTrimLogFile on "Messages.txt"
    std::function<void(bool)> startResultStore;               ///< the results store (true: with its writer)
    std::function<void()> stopResultStore;                    ///< the results store ended (its writer commits)
    /// Hands the report language and debug switch of reportControl() to the report control.
    std::function<void(int language, bool debug)> applyReportControl;
    std::function<void()> deleteTraceFile;                    ///< deletes "LoggInterface.txt"
    std::function<void(const QString&)> traceStart;           ///< trace on for good, into that file
    std::function<void()> traceMenuOn;                        ///< mnuWriteLogFile checked and disabled (window)
    std::function<void(int16_t)> saveUserSettings;            ///< sub_RegistrySaveUserSettings(withUser)
    std::function<int16_t()> saveMeasmodeList;                ///< sub_DeviceSaveMeasmodeList
    std::function<void()> traceClose;                         ///< sub_SerialTraceClose
    std::function<int16_t()> saveDeviceListAtExit;            ///< the device list's save at exit (question when changed)
    std::function<int16_t()> saveSettingsIni;                 ///< fkt_FileSaveTormIni
    std::function<int16_t()> writeChartLayout;                ///< fkt_FileWriteChartLayout
    std::function<void()> deleteTempFiles;                    ///< the four "~….tmp" files of the temporary folder
    std::function<int16_t(int16_t, int16_t)> initInterface;   ///< fkt_SerialInitInterface(timingMode, reportErrors)
    std::function<int16_t(int16_t)> initSpsInterface;         ///< fkt_SerialInitSpsInterface(reportErrors)
    std::function<void()> closePorts;                         ///< closes the ports, the PLC server and the instrument sockets

    // ---- Timers of the main window ----
    std::function<int16_t()> refreshReservations;             ///< fkt_CommRefreshReservations

    // ---- Features (windows and transfers of other areas) ----
    std::function<void(int16_t)> parameterizeInit;            ///< sub_ParameterizeInit(source)
    std::function<int16_t()> openParameterFile;               ///< fkt_FileOpenParameterFileForDialog
    std::function<void()> commParameterizeSelectedDevice;     ///< fkt_CommParameterizeSelectedDevice
    std::function<void()> commDownloadSelectedDevice;         ///< fkt_CommDownloadSelectedDevice
    std::function<void()> commUploadSelectedDevice;           ///< fkt_CommUploadSelectedDevice
    std::function<void()> fileStartCommonDownload;            ///< fkt_FileStartCommonDownload
    std::function<void()> fileStartCommonUpload;              ///< fkt_FileStartCommonUpload
    std::function<void()> dataPrintParameterFile;             ///< sub_DataPrintParameterFile
    std::function<void()> showDeviceGroup;                    ///< frmDeviceGroup, modal
    std::function<void()> showEthernetSearch;                 ///< frmEthernetSearch, modal
    std::function<void(bool)> searchSerialDevices;            ///< fkt_CommSearchSerialDevices(Extended)
    std::function<void()> showGeneralSettings;                ///< frmGeneralSettings, modal
    std::function<void()> showStatistic;                      ///< sub_StatisticShow
    std::function<void()> dataStartStatisticReset;            ///< sub_DataStartStatisticReset
    std::function<void()> dataStartDefaultInit;               ///< sub_DataStartDefaultInit
    std::function<void()> runNumericTestOperation;            ///< fkt_FormatRunNumericTestOperation
    std::function<int16_t(int16_t, int16_t)> startMeasMode;   ///< fkt_MeasStartMeasMode(reportErrors, answerPlc)
    std::function<void()> quitMeasMode;                       ///< the measurement window's quit (PLC "SM -1")
    std::function<int16_t(int16_t, const QString&, int16_t, int16_t, int16_t)> uploadDevice;  ///< parameter file into a station (PLC "UF")
    std::function<void()> showMeasdata;                       ///< frmMeasdata, modal
    std::function<void()> showProtocolSearch;                 ///< frmProtocolSearch, not modal
    std::function<void()> showProtocolSearchForExport;        ///< frmProtocolSearch, to export the list it finds
    std::function<void()> showResultStoreBuild;               ///< frmResultStoreBuild, not modal
    std::function<void()> showProcessCapability;              ///< frmProcessCapability, not modal
    std::function<void()> startCommandInterpreter;            ///< fkt_DataStartCommandInterpreter
    std::function<void()> showMemoryInformation;              ///< frmMemory, modal
    std::function<void()> checkReadyModeAll;                  ///< fkt_SerialCheckReadyModeAll
    std::function<bool()> showHelp;                           ///< sub_FormatShowHelp; false when no help page was opened
    std::function<void()> showAbout;                          ///< frmAbout, modal
    std::function<void()> showUpdate;                         ///< frmUpdate, modal
    std::function<void()> showProperties;                     ///< frmProperties, modal
    std::function<bool()> startPlotTuner;                     ///< sub_ToolsStartPlotTuner; false when it is not there

    // ---- Checks before the instrument settings dialog ----
    std::function<int16_t(int16_t)> dataReadDeviceInfo;       ///< fkt_DataReadDeviceInfo ("INFO?")
    std::function<int16_t(int16_t)> dataCheckDeviceReady;     ///< fkt_DataCheckDeviceReady ("RDYM?")
    std::function<int16_t(int16_t)> dataReadBasicSettings;    ///< fkt_DataReadBasicSettings
};

/// The process-wide hooks.
ShellHooks& shellHooks();
/// Empties every hook (tests start from nothing and install what they need).
void resetShellHooks();

}  // namespace tormelle
