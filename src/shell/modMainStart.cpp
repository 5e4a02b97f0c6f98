#include "shell/modMainStart.h"

#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "platform/PlatformTermination.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "shell/LayerWiring.h"
#include "shell/ShellHooks.h"
#include "shell/ShellIcons.h"
#include "shell/ShellWiring.h"
#include "shell/frmIntro.h"
#include "shell/frmMain.h"
#include "shell/modMain.h"
#include "shell/modStartup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/frmProgress.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modSystemForms.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace tormelle {

namespace {
/// "%% runs already." (the answer to a second start that the running instance does not take)
constexpr int kTextProgramRuns = 9870;

/// What a request from outside acts on: the main window once the start is done, and whether a
/// request came before. Kept beyond the start itself, for a caller that runs the event loop.
struct EndRequests {
    QPointer<frmMain> running;
    bool requested = false;
};

EndRequests& endRequests()
{
    static EndRequests requests;
    return requests;
}
}  // namespace

void sub_MainStartAutostart(frmMain* form)
{
    form->show();
    if (form->isMinimized())
        appState().bytStartMinimized = 1;
    sub_MainEnableControls(false, false);
    form->timMessbetriebAutoStart->setInterval(1000);
    form->timMessbetriebAutoStart->start();
    appState().intMeasModeCountdown = appSettings().intMeasModeDelay;
    form->sbPanel[0]->setText(TextWith(7693, QString::number(appState().intMeasModeCountdown)));
    form->cmdQuitMeasmode->show();
    form->placeQuitMeasmodeButton();
    sub_MainEnableControls(false, false);
}

void sub_MainQuitFromOutside(frmMain* form)
{
    QPointer<frmMain> target = form;
    // Looks again every 100 ms until the steps before the close are done; it asks nothing meanwhile.
    auto* rounds = new QTimer;
    rounds->setInterval(100);
    QObject::connect(rounds, &QTimer::timeout, rounds, [rounds, target] {
        const UnattendedScope unattended;
        if (!target) {
            rounds->deleteLater();
            return;
        }
        // A dialog or message box that shows is closed as its Cancel closes it; the handler that showed
        // it goes on when control comes back to it.
        sub_SystemCloseModalDialogs();
        if (measModeControl().isMeasWindowLoaded()) {
            if (appState().intMeasState < kMeasStopRequested)
                measModeControl().quitMeasMode();
            return;
        }
        if (commContext().intTransferActive != 0 || fkt_SystemHandlersWaiting())
            return;
        rounds->stop();
        rounds->deleteLater();
        target->close();
    });
    rounds->start();
}

int Main(QApplication& app, const StartOptions& options)
{
    ShellHooks& hooks = shellHooks();

    sub_MainWireLayers();
    sub_SystemInitPaths();
    if (options.installUiServices) {
        setUiServices(std::make_unique<ShellUiServices>());
        setTransferWindow(std::make_unique<FormTransferWindow>());
    }
    sub_MainInstallHooks();
    if (options.adjustHooks)
        options.adjustHooks(hooks);
    QApplication::setWindowIcon(ProgramIcon());
    sub_FormatKeepWindowsOnScreen();
    sub_FormatKeepClicksAcrossWindowChanges();
    const QString commandLine = CommandLineText(options.arguments ? *options.arguments : app.arguments().mid(1));
    const CommandLine line = ParseCommandLine(commandLine);
    appState().bStartedUnattended = line.autostart;
    // From the first box of the start on, a request from outside ends the program as File > Exit
    // does: a box open then is closed, none waits afterwards, and the end comes once the main
    // window runs.
    EndRequests& ends = endRequests();
    ends = EndRequests();
    // Released on every way out but the hand-over to a caller that runs the event loop itself.
    struct Requests {
        bool caught = false;
        ~Requests()
        {
            if (caught)
                PlatformReleaseTerminationRequests();
        }
    } requests{options.catchTerminationRequests};
    if (requests.caught)
        PlatformCatchTerminationRequests([] {
            EndRequests& now = endRequests();
            sub_SystemEndRequested();
            now.requested = true;
            // Each box that waits is closed as its Cancel closes it; the code that waits on it goes
            // on with that answer.
            sub_SystemCloseModalDialogs();
            if (now.running)
                sub_MainQuitFromOutside(now.running);
        });
    {
        // A start that the start option began waits on nobody: what the reads find is a notice.
        const UnattendedScope unattended(line.autostart);
        if (hooks.loadSettingsIni)
            hooks.loadSettingsIni();
        // What the reads after the settings file find is told in the user's language, in a box.
        sub_MainSetLanguage();
        if (hooks.loadUserSettings)
            hooks.loadUserSettings();
        sub_MainProvideDefaultLogo();
        sub_ToolsLookAtWindowPlacementStore();
    }

    if (line.protocolViewer) {
        appState().bProtocolViewer = true;
        QGuiApplication::setApplicationDisplayName(fkt_SystemGetText(9500));
    } else if (hooks.isAlreadyRunning && hooks.isAlreadyRunning()) {
        // The running window comes to the front; when that instance does not answer, the person
        // who started this one is told that the program runs.
        if (!hooks.activateRunningInstance || !hooks.activateRunningInstance()) {
            const UnattendedScope unattended(line.autostart);
            sub_SystemMsgBox(TextWith(kTextProgramRuns, appPaths().strProductTitle), vbOKOnly | vbInformation,
                             appPaths().strProductTitle, kTextProgramRuns);
        }
        return 0;
    } else if (hooks.listenForOtherStarts) {
        // At once, while this start holds the instance lock: a later start finds the channel open.
        hooks.listenForOtherStarts([] {
            if (frmMain* running = mainForm())
                running->activateFromOtherInstance();
        });
    }
    commContext().intMultiAnswerOk = 0;

    // The screen's scale comes first: every window is laid out in twips.
    fkt_SystemCheckDpi();
    auto* form = new frmMain;
    form->setAttribute(Qt::WA_DeleteOnClose, false);

    if (!appState().bProtocolViewer) {
        form->load();
        form->hide();
        if (options.showSplash) {
            QPointer<frmIntro> splash = new frmIntro;
            splash->setWindowOpacity(0.0);
            splash->show();
            ProcessPendingEvents();
            sub_FormatFadeIn(splash, 5);
            while (fkt_SystemIsFormLoaded(QStringLiteral("frmIntro")) != 0) {
                ProcessPendingEvents(QEventLoop::WaitForMoreEvents);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    } else {
        form->load();
    }

    {
        const UnattendedScope unattended(line.autostart);
        // The status shows once, as the start leaves it (the station list is cleared and read).
        const MainStatusHold status;
        sub_MainInitApplication();
    }

    if (appState().bProtocolViewer) {
        if (!hooks.showProtocolSearch) {
            sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(1090)));
            form->close();
            delete form;
            return 0;
        }
        hooks.showProtocolSearch();
    } else {
        if (line.autostart && form->deviceRowCount() > 0) {
            sub_MainStartAutostart(form);
        } else {
            form->sbPanelPicture->clear();
            form->sbPanelPicture->hide();
            form->show();
        }
        if (hooks.initInterface)
            hooks.initInterface(kTimingTransfer, 0);
        if (hooks.initSpsInterface)
            hooks.initSpsInterface(0);
    }

    if (options.onStarted)
        options.onStarted(form);
    ends.running = form;
    if (!options.runEventLoop) {
        // The caller runs the event loop: a request from outside keeps ending the program it runs
        // until the caller releases the requests.
        requests.caught = false;
        return 0;
    }
    if (ends.requested)
        sub_MainQuitFromOutside(form);
    const int code = app.exec();
    sub_FormatStopInstanceChannel();
    if (requests.caught) {
        PlatformReleaseTerminationRequests();
        requests.caught = false;
    }
    delete form;
    return code;
}

void sub_FormatShowLoadedForms()
{
    static const char* const forms[] = {
        "frmMeas", "frmMeasdata", "frmParameterize", "frmProgram", "frmCurveMeas", "frmDeviceGroup", "frmDeviceSel",
        "frmExport", "frmGroupProtocol", "frmGroupProtocolPrintout", "frmHk", "frmMeasdataPrintout",
        "frmMeasInitInfo", "frmPluginProperties", "frmPrintParameter", "frmProgress", "frmProgress1",
        "frmProperties", "frmProtocol", "frmProtocolPrintout", "frmProtocolSearch"};
    QString text;
    for (const char* name : forms) {
        if (fkt_SystemIsFormLoaded(QLatin1String(name))) {
            text = QLatin1String(name) + kLineBreak;
            break;
        }
    }
    uiServices().msgBox(text, vbInformation, QStringLiteral("geladene Forms"));
}

}  // namespace tormelle
