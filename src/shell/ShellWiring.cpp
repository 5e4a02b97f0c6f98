/*
 * Fills the shared hook tables through which the shell and the PLC line reach the procedures of
 * the other areas, and carries their window requests back to the main window. A shell action calls
 * its entry in shellHooks(), whose lambda calls the procedure. A PLC request goes through
 * ShellMeasModeControl, which looks up the same table at each request. Windows opened by name must
 * first be registered, after which sub_MainShowModalForm finds them. The lambdas ask for the main
 * window when they run, not when they are installed, so sub_MainInstallHooks does not need that
 * window to exist.
 */
#include "shell/ShellWiring.h"

#include "devices/DeviceListView.h"
#include "devices/frmExtendedSerialSearch.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "devices/modEthernetSearch.h"
#include "devices/modFormatService.h"
#include "devices/modProperties.h"
#include "devices/modReservation.h"
#include "devices/modSerialSearch.h"
#include "link/CommContext.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialSps.h"
#include "link/modSerialTrace.h"
#include "link/modSpsServer.h"
#include "measmode/frmDeviceGroup.h"
#include "measmode/modDataActions.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasStart.h"
#include "measwindow/MeasWindowForms.h"
#include "measwindow/MeasdataReportHooks.h"
#include "measwindow/frmMeas.h"
#include "measwindow/frmMeasdata.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modParameterPrintout.h"
#include "programeditor/modProgram.h"
#include "evaleditor/frmCurveMeas.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/frmProcessCapability.h"
#include "protocols/frmResultStoreBuild.h"
#include "resultstore/modResultStore.h"
#include "records/AppState.h"
#include "reports/frmPrintParameter.h"
#include "reports/modReportMeasdata.h"
#include "service/ServiceForms.h"
#include "service/modStatistic.h"
#include "settings/modChartLayout.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/ShellHooks.h"
#include "shell/frmAbout.h"
#include "shell/frmGeneralSettings.h"
#include "shell/frmMain.h"
#include "shell/modMain.h"
#include "shell/modStartup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/HelpService.h"
#include "toolbox/frmMemory.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "reportengine/ReportEngine.h"
#include "toolbox/ModalDialog.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tormelle {

namespace {

void InstallStartupAndShutdownHooks(ShellHooks& h)
{
    // Start-up and shutdown
    h.loadSettingsIni = [] { return fkt_FileLoadSettingsIni(); };
    h.loadUserSettings = [] { sub_RegistryLoadUserSettings(); };
    h.isAlreadyRunning = [] { return fkt_FormatIsAlreadyRunning(); };
    h.activateRunningInstance = [] { return fkt_FormatActivateRunningInstance(); };
    h.listenForOtherStarts = [](std::function<void()> onActivate) { return sub_FormatListenForOtherStarts(std::move(onActivate)); };
    // The device table is emptied before the view that displays it, and the change is announced
    // last, when both have been cleared.
    h.deleteAllDevices = [] {
        sub_DataDeleteAllDevices();
        deviceListView().clear();
        sub_DeviceListViewChanged();
    };
    // A result of 0 means that the separator does not fit; the error message is shown in that case
    // alone.
    h.checkDecimalSeparator = [] {
        if (fkt_ToolsCheckDecimalSeparatorIsOk() == 0)
            sub_ToolsShowDecimalSeparatorError();
    };
    h.loadMainFormTexts = [] { sub_MainLoadMainFormTexts(); };
    h.loadDeviceList = [](const QString& path) { return fkt_FileLoadDevicesIni(path); };
    // The start saves the station mirror right after: its count is the station list's.
    h.readChartLayout = [] { return fkt_FileReadChartLayout(ChartLayoutCount::LeftToStationMirror); };
    h.setDeviceListColumns = [] { sub_MainSetDeviceListColumns(); };
    // With debug false the engine's debug setting is left as it is, not switched off, so a later
    // call with false does not undo an earlier one with true.
    h.applyReportControl = [](int language, bool debug) {
        reportEngine().setLanguage(language);
        if (debug)
            reportEngine().setDebug(1);
    };
    // The file name is appended directly to the folder, so strSettingsDir has to end with a path
    // separator. The trace file and the temporary files below are built in the same way.
    h.trimMessageLog = [] { fkt_FileTrimLogFile(kMessageLogLimit, appPaths().strSettingsDir + QStringLiteral("Messages.txt")); };
    h.startResultStore = [](bool writer) { ResultStore::instance().start(writer); };
    h.stopResultStore = [] { ResultStore::instance().stop(); };
    h.deleteTraceFile = [] { fkt_FileDeleteFile(appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt")); };
    // The path is stored before the trace is switched on, so whatever is traced from that moment
    // already has its file name. The file then receives a line break as its first text from here.
    h.traceStart = [](const QString& path) {
        CommunicationTrace& trace = communicationTrace();
        trace.strInterfaceLogFile = path;
        trace.bytTraceOn = 1;
        fkt_FileWriteTextFile32(kLineBreak, path);
    };
    // The menu item is shown as checked and disabled as well, so the user sees that the trace runs
    // but cannot switch it off from the menu. Without a main window there is nothing to mark.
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
    // QFile::remove returns false for a file that does not exist or is still in use. The result is
    // ignored, so one such file does not keep the rest of the list from being deleted.
    h.deleteTempFiles = [] {
        for (const QString& name : ExitTempFiles())
            QFile::remove(appPaths().strTempDir + name);
    };
    h.initInterface = [](int16_t timing, int16_t report) { return fkt_SerialInitInterface(timing, report); };
    h.initSpsInterface = [](int16_t report) { return fkt_SerialInitSpsInterface(report); };
    h.spsSendReply = [](const QString& line, bool spontaneous) { sub_SerialSpsSendReply(line, spontaneous); };
    h.spsFlushOutput = [] { sub_SpsFlushOutput(); };
    h.closePorts = [] { sub_MainClosePorts(); };

    // Timers of the main window (the PLC poll timer is the link's own, started by the PLC port's
    // opening; its ticks pump the PLC line)
    h.refreshReservations = [] { return fkt_CommRefreshReservations(); };
}

void InstallDeviceAndLinkHooks(ShellHooks& h)
{
    // Features of the device list and the instrument link
    h.commDownloadSelectedDevice = [] { fkt_CommDownloadSelectedDevice(); };
    h.commUploadSelectedDevice = [] { fkt_CommUploadSelectedDevice(); };
    h.commParameterizeSelectedDevice = [] { fkt_CommParameterizeSelectedDevice(); };
    h.searchSerialDevices = [](bool extended) {
        if (extended)
            fkt_CommSearchSerialDevicesExtended();
        else
            fkt_CommSearchSerialDevices();
    };
    h.dataStartStatisticReset = [] { sub_DataStartStatisticReset(); };
    h.dataStartDefaultInit = [] { sub_DataStartDefaultInit(); };
    h.startCommandInterpreter = [] { fkt_DataStartCommandInterpreter(); };
    h.checkReadyModeAll = [] { fkt_SerialCheckReadyModeAll(); };
    h.dataReadDeviceInfo = [](int16_t slot) { return fkt_DataReadDeviceInfo(slot); };
    h.dataCheckDeviceReady = [](int16_t slot) { return fkt_DataCheckDeviceReady(slot); };
    h.dataReadBasicSettings = [](int16_t slot) { return fkt_DataReadBasicSettings(slot); };
    h.openParameterFile = [] { return fkt_FileOpenParameterFileForDialog(); };
    h.parameterizeInit = [](int16_t source) { sub_ParameterizeInit(source); };
    // The settings dialog's program buttons open the program editor; the evaluation editors reach it.
    sub_ProgramRegisterEditor();
    // Curve teach-in, which the program editor opens by name.
    sub_EvaluationRegisterModalForms();
    // The parameter print-out and its dialog, opened by name.
    h.dataPrintParameterFile = [] { sub_DataPrintParameterFile(); };
    sub_ReportsRegisterModalForms();
    h.fileStartCommonDownload = [] { fkt_FileStartCommonDownload(); };
    h.fileStartCommonUpload = [] { fkt_FileStartCommonUpload(); };
    // The PLC's "UF" restores a parameter file into a station.
    h.uploadDevice = [](int16_t slot, const QString& file, int16_t, int16_t, int16_t) {
        // Slot and file are all that the transfer takes. The three unnamed arguments, which
        // ShellMeasModeControl::uploadDevice fills with the error flag and the progress position
        // and count, end here.
        return fkt_SpsUploadParameterFile(slot, file);
    };
}

void InstallTransferActions()
{
    // What the reservation's actions start once the station is reserved (the backup and the restore
    // are wired with the layers; without them the action says the function is not available and
    // releases the station again).
    DeviceTransferActions& transfer = deviceTransferActions();
    transfer.openDeviceSettings = [](int16_t slot) { return fkt_MainCheckDeviceVersion(slot); };
    if (!transfer.startDownload)
        transfer.startDownload = [](int16_t) {
            // The message names the function by its menu caption: text 1003 with the device kind
            // put in, stripped by PlainCaption. The -1 that follows tells the reservation that
            // nothing was started, so that it can release the station.
            sub_MainNotAvailable(PlainCaption(TextWith(1003, appPaths().strDeviceKind)));
            return int16_t(-1);
        };
    if (!transfer.startUpload)
        transfer.startUpload = [](int16_t) {
            sub_MainNotAvailable(PlainCaption(TextWith(1004, appPaths().strDeviceKind)));
            return int16_t(-1);
        };
}

void InstallDeviceWindowsAndMeasModeHooks(ShellHooks& h)
{
    // Windows of the device area that its procedures open by name.
    sub_DevicesRegisterModalForms();
    // The service tools' windows that the device area's openers show by name.
    sub_ServiceRegisterModalForms();
    h.showStatistic = [] { sub_StatisticShow(); };
    // The name is looked up when the user asks for the window, not here. If no window is
    // registered under it by then, sub_MainShowModalForm shows the message that the function is
    // not available.
    h.showUpdate = [] { sub_MainShowModalForm(QStringLiteral("frmUpdate"), QString()); };
    // The device group dialog and the device selection of measurement mode.
    sub_MeasRegisterModalForms();
    h.showDeviceGroup = [] { sub_MainShowModalForm(QString::fromLatin1(kFormDeviceGroupName), QString()); };
    h.showEthernetSearch = [] { sub_MainShowModalForm(QString::fromLatin1(kFormEthernetSearch), QString()); };
    h.showProperties = [] { sub_MainShowModalForm(QString::fromLatin1(kFormProperties), QString()); };
    // Measurement mode: started from the main window and the PLC, ended by the measurement
    // window's end button; the engine loads the window and hides the main window meanwhile.
    h.startMeasMode = [](int16_t reportErrors, int16_t answerPlc) { return fkt_MeasStartMeasMode(reportErrors, answerPlc); };
    // Quitting goes through the button's click, so a quit from the PLC takes the same path as one
    // by the user. While the button is disabled, or when no measurement window exists, the request
    // has no effect.
    h.quitMeasMode = [] {
        if (frmMeas* f = frmMeas::instance(); f && f->cmdMeas->isEnabled())
            f->cmdMeas->click();
    };
    MeasModeHooks& meas = measModeHooks();
    meas.loadMeasWindow = [] { frmMeas::Load(); };
    meas.showStartWait = [](bool show) { frmMeas::ShowStartWait(show); };
    meas.startProgress = [](int station, int count, const QString& text) { frmMeas::ShowStartProgress(station, count, text); };
    meas.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
    // Three steps, because each does a different part: show makes a hidden window visible, raise
    // puts it above the other windows, and activateWindow asks for the keyboard focus. Raising
    // alone would leave a hidden window hidden.
    meas.raiseMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance()) {
            f->show();
            f->raise();
            f->activateWindow();
        }
    };
    meas.showMainWindow = [](bool show) {
        if (frmMain* f = mainForm())
            f->setVisible(show);
    };
    // Every fetched cycle ends with the data actions (protocol file, plug-ins).
    InstallDataActions();
    // The PLC line reaches measurement mode through the hooks above.
    setMeasModeControl(std::make_unique<ShellMeasModeControl>());
}

void InstallLaboratoryHooks(ShellHooks& h)
{
    // The laboratory operation: the measurement-data viewer, and its print-out on the report layer.
    sub_MeasWindowRegisterModalForms();
    h.showMeasdata = [] { frmMeasdata::ShowModal(mainForm()); };
    MeasdataReportHooks& measdataReports = measdataReportHooks();
    measdataReports.printProtocol = [](QWidget* window, bool autozoom, const QString& file, const QString& signature) {
        return fkt_ReportPrintoutProtocolExt(window, autozoom, file, signature);
    };
    measdataReports.openDesigner = [](QWidget* window, const QString& file, const QString& signature) {
        sub_ReportMeasdataDesigner(window, file, signature);
    };
}

void InstallProgramFeatureHooks(ShellHooks& h)
{
    // Features that are part of the program
    h.runNumericTestOperation = [] {
        TrapErrorsVoid("fkt_FormatRunNumericTestOperation", [] { fkt_FormatRunNumericTestOperation(); });
    };
    // The window lives on the stack, so it is created anew at each call and destroyed as soon as
    // exec returns. Nothing may keep a pointer to it beyond that.
    h.showMemoryInformation = [] {
        ModalDialog<frmMemory> window(mainForm());
        window.exec();
    };
    h.showHelp = [] { return HelpService::show(0); };
    h.showGeneralSettings = [] { sub_MainShowGeneralSettings(mainForm()); };
    h.showAbout = [] { sub_MainShowAbout(mainForm()); };
    // The protocol search: owned by the main window, or in a protocol-viewer instance the only window.
    h.showProtocolSearch = [] { frmProtocolSearch::Show(appState().bProtocolViewer ? nullptr : mainForm()); };
    h.showProtocolSearchForExport = [] {
        frmProtocolSearch::ShowForExport(appState().bProtocolViewer ? nullptr : mainForm());
    };
    h.showResultStoreBuild = [] { frmResultStoreBuild::Show(mainForm()); };
    h.showProcessCapability = [] { frmProcessCapability::Show(mainForm()); };
    // Makes the dialog reachable by name too, with the same procedure as the hook above. The
    // argument is not used, and true reports that the window was shown.
    sub_SystemRegisterModalForm(QStringLiteral("frmGeneralSettings"), [](const QString&) {
        sub_MainShowGeneralSettings(mainForm());
        return true;
    });
    sub_SystemRegisterModalForm(QStringLiteral("frmAbout"), [](const QString&) {
        sub_MainShowAbout(mainForm());
        return true;
    });
    // False means that the program file does not exist, or that the main window's starter reported
    // a failure. Without a main window the tool procedure starts it, and true is returned without
    // looking at an outcome.
    h.startPlotTuner = [] {
        if (!QFileInfo::exists(PlotTunerProgramPath()))
            return false;
        // Through the main window's program starter, which tests replace, so that no test leaves
        // a chart-settings window running.
        if (frmMain* f = mainForm())
            return f->startProgram(PlotTunerProgramPath(), PlotTunerArguments());
        sub_ToolsStartPlotTuner();
        return true;
    };
}

}  // namespace

// Can be called again: every shell hook is then built afresh. Hooks that a caller wants to replace
// with its own must be set after this call, because the table is emptied first. The transfer
// actions live in a table of their own that is not emptied, so a startDownload or startUpload
// already present stays.
void sub_MainInstallHooks()
{
    ShellHooks& h = shellHooks();
    // Clearing first makes sure that a hook which no function below sets is empty, rather than
    // left over from an earlier installation. Callers test a hook for being empty before they call
    // it, as ShellMeasModeControl does.
    h = ShellHooks{};
    InstallStartupAndShutdownHooks(h);
    InstallDeviceAndLinkHooks(h);
    InstallTransferActions();
    InstallDeviceWindowsAndMeasModeHooks(h);
    InstallLaboratoryHooks(h);
    InstallProgramFeatureHooks(h);
}

void sub_MainClosePorts()
{
    CommContext& ctx = commContext();
    // The timer goes first: its ticks pump the PLC line, and none should arrive for a port that is
    // being closed. The port objects may be null or not open, for instance when no port was ever
    // set up, so both are tested before closing.
    ctx.timSpsPort().stop();
    if (ctx.objPlcPort && ctx.objPlcPort->isOpen())
        ctx.objPlcPort->close();
    if (ctx.objInstrumentPort && ctx.objInstrumentPort->isOpen())
        ctx.objInstrumentPort->close();
    WskSpsPort().close();
    sub_FormatCloseWinsocks();
}

bool ShellMeasModeControl::isMeasWindowLoaded() { return fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")) != 0; }

int16_t ShellMeasModeControl::startMeasMode(int16_t showErrors, int16_t answerPlc)
{
    // The hook is read at the moment of the request, so one installed or replaced after this
    // object was created takes effect. An empty hook leads to the log line and -1, which the
    // caller must treat as not started.
    if (const auto& start = shellHooks().startMeasMode)
        return start(showErrors, answerPlc);
    sub_SpsLog(QStringLiteral("Measurement mode is not part of the program yet: start refused"));
    return -1;
}

void ShellMeasModeControl::quitMeasMode()
{
    // An empty hook makes this do nothing; unlike the start and the upload, a quit has no return
    // value with which to report it.
    if (const auto& quit = shellHooks().quitMeasMode)
        quit();
}

int16_t ShellMeasModeControl::uploadDevice(int16_t slot, const QString& file, int16_t showErrors,
                                           int16_t progressItem, int16_t progressCount)
{
    if (const auto& upload = shellHooks().uploadDevice)
        return upload(slot, file, showErrors, progressItem, progressCount);
    sub_SpsLog(QStringLiteral("Parameter transfer is not part of the program yet: upload refused"));
    return -1;
}

QString ModalFormFunctionName(const QString& formName)
{
    struct Entry { const char* form; int text; };
    static const Entry entries[] = {{"frmSCPI", 1014}, {"frmReset", 1034}, {"frmStatisticReset", 1035},
                                    {"frmExtendedSerialSearch", 1053}, {"frmDeviceSel", 1053},
                                    {"frmSpsTest", 1046}, {"frmService", 6357}, {"frmExport", 3502}};
    // The comparison ignores case, and the first match wins: "FRMRESET" gives the caption of text
    // 1034. A name outside the table, such as "frmUpdate", falls through and is returned
    // unchanged, so the message still names something. A new window opened by name needs an entry
    // here only if its message should show a caption.
    for (const Entry& e : entries)
        if (formName.compare(QLatin1String(e.form), Qt::CaseInsensitive) == 0)
            return PlainCaption(fkt_SystemGetText(e.text));
    return formName;
}

bool ShellUiServices::showModalForm(const QString& formName, const QString& argument)
{
    return sub_MainShowModalForm(formName, argument);
}

bool sub_MainShowModalForm(const QString& formName, const QString& argument)
{
    // The call goes to a temporary WidgetUiServices, not to the installed services.
    // ShellUiServices::showModalForm leads back to this function, so calling it from here would
    // recurse without end.
    if (fkt_SystemIsModalFormRegistered(formName))
        return WidgetUiServices().showModalForm(formName, argument);
    sub_MainNotAvailable(ModalFormFunctionName(formName));
    return false;
}

void ShellUiServices::addMeasMessage(int station, long code, const QString& text)
{
    // The window services pass int and long, the message list takes 16 and 32 bits. Station
    // numbers must therefore stay within -32768 to 32767; 40000 would arrive as -25536.
    sub_MeasAddMessage(static_cast<int16_t>(station), static_cast<int32_t>(code), text);
}

namespace {

/// The box of a notice, unless measurement mode runs in its window (whose message list shows it).
void ShowNoticeBox(WidgetUiServices& ui, const QString& text, int style, const QString& caption, long code)
{
    // A start that fails and an end show the box, which waits on nobody; what opens no window (the
    // PLC's commands) shows none (WidgetUiServices::notice).
    const QWidget* meas = LoadedForm(QStringLiteral("frmMeas"));
    // The box is held back only if the measurement window exists, is visible and the state is
    // running or paused. A window that is loaded but hidden, or visible in another state, such as
    // during a failing start, still gets the box. The class name in the call below bypasses the
    // virtual override; a plain ui.notice would come back to ShellUiServices::notice and recurse
    // without end.
    const int16_t state = appState().intMeasState;
    if (!meas || !meas->isVisible() || (state != kMeasRunning && state != kMeasPaused))
        ui.WidgetUiServices::notice(text, style, caption, code);
}

}  // namespace

void ShellUiServices::notice(const QString& text, int style, const QString& caption, long code)
{
    // The message is recorded before the box is decided on, so the notice is not lost when the box
    // is held back. noticeEvent keeps the same order and differs only in recording through
    // sub_MeasAddEvent.
    sub_MeasAddNotice(static_cast<int32_t>(code), text);
    ShowNoticeBox(*this, text, style, caption, code);
}

void ShellUiServices::noticeEvent(const QString& text, int style, const QString& caption, long code)
{
    sub_MeasAddEvent(static_cast<int32_t>(code), text);
    ShowNoticeBox(*this, text, style, caption, code);
}

void ShellUiServices::setStatusText(const QString& text)
{
    // Without a main window the text is dropped and not kept for later. The other requests below
    // that ask for mainForm() treat a missing window in the same way, so callers need no test of
    // their own.
    if (frmMain* f = mainForm())
        f->sbPanel[0]->setText(text);
}

void ShellUiServices::deviceListChanged()
{
    if (frmMain* f = mainForm())
        f->redrawDeviceList();
}

void ShellUiServices::mainShowStatus() { sub_MainShowStatus(); }
void ShellUiServices::mainActiveFormToFront() { sub_MainActiveFormToFront(); }
// sub_MainEnableControls takes two switches; this service has one, so both are set alike and
// cannot be controlled separately from here.
void ShellUiServices::mainEnableControls(bool enable) { sub_MainEnableControls(enable, enable); }
void ShellUiServices::mainShowInfoText(bool show, const QString& text) { sub_MainShowSearchInfo(show, text); }

void ShellUiServices::mainSetDeviceListColumns() { sub_MainSetDeviceListColumns(); }

void ShellUiServices::mainSetSearchProgress(int value)
{
    if (frmMain* f = mainForm())
        f->prgProgressBar->setValue(value);
}

void ShellUiServices::mainToFront()
{
    // Changes the stacking order and asks for the focus, but does not call show: a main window
    // hidden during measurement mode stays hidden.
    if (frmMain* f = mainForm()) {
        f->raise();
        f->activateWindow();
    }
}

void ShellUiServices::mainClose()
{
    // Uses the window's ordinary close, so its close event is handled just as when the user closes
    // it, and that handling can still refuse.
    if (frmMain* f = mainForm())
        f->close();
}

}  // namespace tormelle
