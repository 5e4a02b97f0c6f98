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
    /// SIGTERM and SIGINT (a console's Ctrl+C on Windows) end the program as File > Exit does
    /// (sub_MainQuitFromOutside); a second one ends it at once. The program itself sets it. Without
    /// the event loop the requests stay caught for the caller's loop: the caller releases them
    /// (PlatformReleaseTerminationRequests).
    bool catchTerminationRequests = false;
};

/// The start procedure. The result is the process's exit code (0 also when a second instance ends).
int Main(QApplication& app, const StartOptions& options = {});

/// Ends the program for a request from outside as File > Exit does, and asks nothing: a dialog or
/// message box that shows is closed as its Cancel closes it, a running measurement mode first ends as
/// its end button ends it (its window's end releases the instruments and tells the PLC), an exchange
/// with an instrument that runs and every handler that waits are let finish, then the main window
/// closes (the PLC's end line, the device list and the settings are written).
void sub_MainQuitFromOutside(frmMain* form);

/// The autostart of measurement mode: the main window shown with its controls disabled, the
/// countdown of [MEASURE] MeasModeDelay seconds in the status bar and its cancel button.
void sub_MainStartAutostart(frmMain* form);

/// Diagnostic aid: a message box naming the first of the program's data windows that is open.
void sub_FormatShowLoadedForms();

}  // namespace tormelle
