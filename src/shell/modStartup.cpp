#include "shell/modStartup.h"

#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "shell/ShellHooks.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modUserForms.h"
#include "toolbox/modFile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <memory>

namespace tormelle {

namespace {

// Qt's own texts (the buttons of message boxes, the file dialogs, key names in menus) in the
// program's language: Qt's catalogue from beside the program (where an installation on Windows puts
// it) or from Qt's own folder. English needs none.
void LoadQtTranslations(int languageIndex)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString code = QtLanguageCode(languageIndex);
    if (code == QLatin1String("en") || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    const QStringList folders = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qt_") + code, folder)) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
            return;
        }
    }
}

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

QString QtLanguageCode(int languageIndex)
{
    switch (languageIndex) {
    case 0: return QStringLiteral("de");
    case 2: return QStringLiteral("fr");
    case 3: return QStringLiteral("it");
    default: return QStringLiteral("en");  // as the texts: any other index is English
    }
}

void sub_MainSetLanguage()
{
    sub_SystemApplyLanguage(appSettings().bytLanguage, appSettings().bytHelpLanguage);
    sub_SystemApplyUserForms(appSettings().bytLanguage);
    LoadQtTranslations(appSettings().bytLanguage);
}

void sub_MainSetReportLanguage()
{
    const int language = appSettings().bytLanguage;
    reportControl().intLanguage = language == 0 ? 0 : 1;
    if (shellHooks().applyReportControl)
        shellHooks().applyReportControl(reportControl().intLanguage, reportControl().bDebug);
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
        // A save that was killed left its temporary file beside the settings file or the device list.
        const AppPaths& p = appPaths();
        sub_FileRemoveLeftTemporaries({p.strSettingsDir + p.strIniFile, p.strSettingsDir + p.strDeviceFile,
                                       ChartLayoutFilePath(), registryStore().fileName()},
                                      QDateTime::currentDateTime());
        // So did one beside a backup, a statistic or another file of the folders the program saves into.
        const AppSettings& s = appSettings();
        for (const QString& folder : {s.strParamDir, s.strStatisticDir, s.strMeasdataDir, s.strGraphicDir, s.strDataDir})
            if (fkt_FileFolderExists(folder))
                PlatformCleanLeftTemporariesOnce(folder);
        Run(h.spsSendReply, PlcStartLine(), true);
        Run(h.readChartLayout);
        Run(h.setDeviceListColumns);
    }
    reportControl().bDebug = appSettings().bytDebug == 1;
    sub_MainSetReportLanguage();
    Run(h.trimMessageLog);
    // The results store: written by the main program, searched also by a protocol viewer.
    Run(h.startResultStore, normal);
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
    Run(h.stopResultStore);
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
