#pragma once
// Start-up's wiring of the shell hooks to the procedures of the other areas, and the window services
// that drive the main window.

#include "toolbox/modSystemUi.h"

namespace tormelle {

/// Installs every hook whose procedure is part of the program; the others stay empty (the main
/// window says that their function is not available yet).
void sub_MainInstallHooks();

/// Window services with the main window behind the device list's and status bar's requests.
class ShellUiServices : public WidgetUiServices {
public:
    void setStatusText(const QString& text) override;
    void deviceListChanged() override;
    void mainShowStatus() override;
    void mainEnableControls(bool enable) override;
    void mainShowInfoText(bool show, const QString& text) override;
    void mainSetSearchProgress(int value) override;
};

}  // namespace tormelle
