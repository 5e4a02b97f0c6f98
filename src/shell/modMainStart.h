#pragma once
// The program's start procedure: configuration, language, command line and single instance, the
// main window created hidden, the splash window, the start-up initialisation, the main window (or
// the protocol search of a protocol-viewer instance) and the ports; then the event loop.

#include <QStringList>
#include <functional>
#include <optional>

class QApplication;

namespace tormelle {

class frmMain;
struct ShellHooks;

struct StartOptions {
    std::optional<QStringList> arguments;       ///< the command line's arguments; default: the process's
    std::function<void(ShellHooks&)> adjustHooks;  ///< runs once the hooks are installed (tests, benchmark)
    bool showSplash = true;                     ///< the splash window and the wait for it
    std::function<void(frmMain*)> onStarted;    ///< runs once the start is done, before the event loop
    bool runEventLoop = true;                   ///< false: return after the start (tests)
    bool installUiServices = true;              ///< false: keep the services a test installed
};

/// The start procedure. The result is the process's exit code (0 also when a second instance ends).
int Main(QApplication& app, const StartOptions& options = {});

/// The autostart of measurement mode: the main window shown with its controls disabled, the
/// countdown of [MEASURE] MeasModeDelay seconds in the status bar and its cancel button.
void sub_MainStartAutostart(frmMain* form);

}  // namespace tormelle
