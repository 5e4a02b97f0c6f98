/*
 * Runs the program from the command line to the exit code. Settings, screen scale and
 * user-interface services are put in place before the window is built, since loading it relies on
 * them. Then either the window is shown and the event loop runs, or the other instance is called
 * to the front.
 */
#include "plottuner/modMain.h"

#include "plottuner/PlotTunerState.h"
#include "plottuner/frmMain.h"
#include "plottuner/modCommandLine.h"
#include "plottuner/modInstance.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modWindowUse.h"

#include <QApplication>
#include <QScreen>

namespace tormelle::plottuner {

int Main(QApplication& app)
{
    // The program's own path is dropped, so that /RegRoot= can be the second word, where
    // sub_MainReadCommandLine takes it from.
    sub_MainReadCommandLine(PlotTunerCommandLine(app.arguments().mid(1)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        appPaths().dblTwipsPerPixel = TwipsPerPixelForDpi(static_cast<int>(screen->logicalDotsPerInchX()));
    setUiServices(std::make_unique<WidgetUiServices>());
    sub_FormatKeepWindowsOnScreen();
    sub_FormatKeepClicksAcrossWindowChanges();

    int exitCode = 0;
    {
        // The inner block destroys the window while the services are still set.
        frmMain window;
        window.subMainLoadAllFormResStrings();
        if (plotTunerState().lngOtherInstance < 1) {
            sub_ToolsListenForOtherStarts([&window] { window.activateFromOtherInstance(); });
            window.show();
            exitCode = app.exec();
        } else {
            sub_ToolsActivateOtherInstance();
        }
    }
    sub_ToolsStopInstanceChannel();
    setUiServices(nullptr);
    return exitCode;
}

}  // namespace tormelle::plottuner
