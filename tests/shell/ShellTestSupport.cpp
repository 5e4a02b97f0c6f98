/*
 * Gives every window test a fresh program state and a main window whose outside effects end up in
 * lists. Set-up clears the shared records first, then sets language, scale and a recording user
 * interface, which logs each of four window calls before passing it on to the real shell
 * functions. The main window is built only when a test first asks for it, so tests of other
 * windows run without one. Tear-down takes the window away before the services it uses and finally
 * clears a pending quit.
 */
#include "ShellTestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "shell/ShellHooks.h"
#include "shell/modMain.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tormelle::test {

namespace {

/// Closing the main window quits the program. In a test program running several tests in one process
/// that quit would stand, and every later event loop (a modal window's exec) would return at once; a
/// brief run of the application's own loop clears it.
void ClearStandingQuit()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    // With a quit standing, exec returns -1 at once without running the timer; otherwise the timer
    // ends the loop with 0 and nothing needs clearing. After -1 the probe's timer is still pending
    // and fires in the application loop below, where the probe still exists.
    if (probe.exec() != -1)
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace

void ShellRecordingUi::deviceListChanged()
{
    RecordingUiServices::deviceListChanged();
    // Stations can be added before a main window exists, so the redraw is skipped when none is
    // registered.
    if (frmMain* f = mainForm())
        f->redrawDeviceList();
}

void ShellRecordingUi::mainShowStatus()
{
    RecordingUiServices::mainShowStatus();
    sub_MainShowStatus();
}

void ShellRecordingUi::mainShowInfoText(bool show, const QString& text)
{
    RecordingUiServices::mainShowInfoText(show, text);
    sub_MainShowSearchInfo(show, text);
}

void ShellRecordingUi::mainEnableControls(bool enable)
{
    RecordingUiServices::mainEnableControls(enable);
    sub_MainEnableControls(enable, enable);
}

// The resets come first because the paths, language, user level and scale set afterwards would be
// lost again.
void ShellWindowTest::SetUp()
{
    resetAppState();
    resetAppSettings();
    resetAppPaths();
    resetDeviceList();
    resetDeviceListView();
    resetDeviceGroup();
    resetCommContext();
    resetCommunicationTrace();
    resetShellHooks();
    registryStore().reset();
    sub_SystemInitPaths();
    appSettings().bytLanguage = 1;
    appSettings().bytUserlevel = 1;
    intTextOffset() = kTextOffsetEnglish;
    appPaths().dblTwipsPerPixel = 15;
    auto recorder = std::make_unique<ShellRecordingUi>();
    // The plain pointer has to be taken before the move hands ownership to the services. It only
    // borrows the recorder and must not be deleted here.
    ui = recorder.get();
    setUiServices(std::move(recorder));
}

void ShellWindowTest::TearDown()
{
    // The window goes first, while the recorder and hooks are still installed for anything its
    // destruction calls. The registered main form is cleared next, so that no pointer to the
    // destroyed window remains.
    form.reset();
    setMainForm(nullptr);
    resetShellHooks();
    setUiServices(nullptr);
    resetCommContext();
    ClearStandingQuit();
}

frmMain& ShellWindowTest::window()
{
    if (!form) {
        form = std::make_unique<frmMain>();
        setMainForm(form.get());
        // Both callbacks are in place before the window loads, so that nothing started during
        // loading reaches a real dialog or program. Prepared answers are used up in order; once
        // they run out, the empty string stands for Cancel.
        form->fileDialog = [this](const frmMain::FileDialogRequest& request) {
            fileDialogs << request;
            return fileDialogAnswers.isEmpty() ? QString() : fileDialogAnswers.takeFirst();
        };
        form->startProgram = [this](const QString& program, const QStringList& arguments) {
            startedPrograms << (QStringList{program} + arguments).join(QLatin1Char(' '));
            return startSucceeds;
        };
        form->load();
        sub_MainLoadMainFormTexts();
    }
    return *form;
}

int ShellWindowTest::AddStation(int16_t address, const QString& serialNo, const QString& caption, const QString& ip)
{
    sub_DeviceAddSlot();
    // The new slot is the last one, so a count of 1 after adding gives slot 0. Its fields are
    // filled before the list row is made from it.
    const int16_t slot = static_cast<int16_t>(deviceList().bytCount - 1);
    DeviceSlot& device = deviceList().slot(slot);
    device.intAddress = address;
    device.strSerialNo = serialNo;
    device.strCaption = caption;
    device.strIpAddress = ip;
    device.strCalDate = QStringLiteral("01.01.2024");
    sub_DeviceListAddRowForSlot(slot, true);
    sub_DeviceListViewChanged();
    if (form)
        form->redrawDeviceList();
    return slot;
}

// Comparing the count before and after a command shows whether it did anything visible. Dialogs
// are kept in two lists, the window's own callback and the recorder, and both are added.
int ShellWindowTest::EffectCount() const
{
    return static_cast<int>(ui->boxes.size() + ui->messages.size() + ui->modalForms.size() + fileDialogs.size()
                            + ui->fileDialogs.size() + startedPrograms.size() + hookCalls.size());
}

const QStringList& MainWindowCommandNames()
{
    static const QStringList names = {
        "mnuFileNew", "mnuFileOpen", "mnuFileParameterize", "mnuFileDownload", "mnuFileUpload",
        "mnuFileCommonDownload", "mnuFileCommonUpload", "mnuPreview", "mnuDeviceSearch", "mnuDeviceGroup",
        "mnuDeviceListReload", "mnuDeviceListSave", "mnuDeviceListLoadAnother", "mnuDeviceListSaveAs",
        "mnuDeviceListDelete", "mnuMeasureConfigGraph", "mnuEditGeneralSettings", "mnuEditDelete", "mnuStatistic",
        "mnuStatisticReset", "mnuResetPrograms", "mnuNumericTestOperation1", "mnuMeasureStart", "mnuData1",
        "mnuProtocolSearch", "mnuExportResults", "mnuProcessCapability", "mnuResultStoreBuild", "mnuEditScpi", "mnuMemoryInformation",
        "mnuCheckReady", "mnuWriteLogFile",
        "mnuHelpContents", "mnuProgramInfo", "mnuReadMe", "mnuSoftwareUpdate", "mnuDownload", "mnuUpload",
        "mnuProperties", "mnuParameterize", "mnuNumericTestOperation", "mnuData", "mnuDelete",
        "mnuDeviceListDelete1", "Neu", "Öffnen", "Download", "Upload", "Voreinstellungen", "Data", "Start",
        "ProtocolSearch", "Parameterausdruck", "Info"};
    return names;
}

QString Text(int number) { return fkt_GetTextEnglish(number); }

}  // namespace tormelle::test
