#include "shell/modStartup.h"

#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "settings/modRegistry.h"
#include "shell/ShellHooks.h"
#include "toolbox/AppPaths.h"

namespace tormelle {

namespace {

template <typename Hook, typename... Args>
void Run(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

}  // namespace

QString CommandLineText(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

CommandLine ParseCommandLine(const QString& text)
{
    CommandLine line;
    line.protocolViewer = text.toUpper() == QLatin1String("PROTOCOL");
    line.autostart = text == QLatin1String("+");
    return line;
}

ReportControlSettings& reportControl()
{
    static ReportControlSettings settings;
    return settings;
}

void sub_MainSetLanguage()
{
    sub_SystemApplyLanguage(appSettings().bytLanguage, appSettings().bytHelpLanguage);
}

void sub_MainSetReportLanguage()
{
    const int language = appSettings().bytLanguage;
    reportControl().intLanguage = language == 0 ? 0 : 1;
}

QString PlcStartLine() { return QStringLiteral("@1 ") + appPaths().strProductTitle + QStringLiteral(" VORA started."); }
QString PlcEndLine() { return QStringLiteral("@-1 ") + appPaths().strProductTitle + QStringLiteral(" terminated."); }

const QStringList& ExitTempFiles()
{
    static const QStringList files = {QStringLiteral("~MeasData.tmp"), QStringLiteral("~CurveMeasData.tmp"),
                                      QStringLiteral("~PrintOutGraphic.tmp"), QStringLiteral("~CurveMeasGraphic.tmp")};
    return files;
}

void sub_MainInitApplication()
{
    ShellHooks& h = shellHooks();
    const bool normal = !appState().bProtocolViewer;
    // The registry values of the steps below reach the disk together at the end.
    const RegistryWriteBatch batch;

    // The control characters are constants of modCtrlChars.h: nothing to set up.
    appState().intZoomStep = 15;
    appState().intMeasState = kMeasNotActive;
    Run(h.deleteAllDevices);
    Run(h.checkDecimalSeparator);
    Run(h.loadMainFormTexts);
    Run(h.loadDeviceList, QString());
    commContext().intReportTimeouts = -1;
    appState().bDeviceListChanged = false;
    if (normal) {
        Run(h.spsSendReply, PlcStartLine(), true);
        Run(h.readChartLayout);
        Run(h.setDeviceListColumns);
    }
    reportControl().bDebug = appSettings().bytDebug == 1;
    sub_MainSetReportLanguage();
    Run(h.trimMessageLog);
    if (normal) {
        Run(h.deleteTraceFile);
        if (appSettings().bytLoggInterface == 1) {
            Run(h.traceMenuOn);
            Run(h.traceStart, appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt"));
        }
    }
    Run(h.saveUserSettings, int16_t(-1));
    Run(h.saveMeasmodeList);
}

void sub_MainExitApplication()
{
    ShellHooks& h = shellHooks();
    const RegistryWriteBatch batch;
    Run(h.traceClose);
    if (appState().bProtocolViewer)
        return;
    Run(h.spsSendReply, PlcEndLine(), true);
    // The end line must leave before the port closes with the process.
    Run(h.spsFlushOutput);
    Run(h.saveDeviceListAtExit);
    Run(h.saveSettingsIni);
    Run(h.saveUserSettings, int16_t(0));
    Run(h.writeChartLayout);
    Run(h.deleteTempFiles);
    Run(h.closePorts);
}

}  // namespace tormelle
