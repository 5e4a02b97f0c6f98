#pragma once
// Start-up's wiring of the shell hooks to the procedures of the other areas, and the window services
// that drive the main window.

#include "link/MeasModeControl.h"
#include "toolbox/modSystemUi.h"

namespace tormelle {

/// Installs every hook whose procedure is part of the program; the others stay empty (the main
/// window says that their function is not available yet).
void sub_MainInstallHooks();

/// Closes the instrument port, the PLC port (stopping its poll timer), the PLC's TCP server and the
/// instrument sockets: the last step of the shutdown.
void sub_MainClosePorts();

/// Measurement mode as the PLC line reaches it: through the shell's hooks, which the measurement
/// and transfer areas install; without them a start, quit or upload does not happen (-1).
class ShellMeasModeControl : public HeadlessMeasModeControl {
public:
    /// The measurement window itself, whichever window services are installed.
    bool isMeasWindowLoaded() override;
    int16_t startMeasMode(int16_t showErrors, int16_t answerPlc) override;
    void quitMeasMode() override;
    int16_t uploadDevice(int16_t slot, const QString& file, int16_t showErrors, int16_t progressItem,
                         int16_t progressCount) override;
};

/// Window services with the main window behind the device list's and status bar's requests.
class ShellUiServices : public WidgetUiServices {
public:
    /// A measurement message of the link or the sockets: into the measurement window's list and log.
    void addMeasMessage(int station, long code, const QString& text) override;
    /// A notice: a measurement message (only its log line outside measurement mode) and, unless
    /// measurement mode runs in its window, the box that is not modal.
    void notice(const QString& text, int style, const QString& caption, long code) override;
    /// The same for a notice that is an event of its own: its line is written whatever came before it.
    void noticeEvent(const QString& text, int style, const QString& caption, long code) override;
    void setStatusText(const QString& text) override;
    void deviceListChanged() override;
    void mainShowStatus() override;
    void mainActiveFormToFront() override;
    void mainEnableControls(bool enable) override;
    void mainShowInfoText(bool show, const QString& text) override;
    void mainSetDeviceListColumns() override;
    void mainSetSearchProgress(int value) override;
    void mainToFront() override;
    void mainClose() override;
    /// A window that another area registered (sub_SystemRegisterModalForm); a window that is not part of the program yet gets the
    /// message that its function is not available (and false).
    bool showModalForm(const QString& formName, const QString& argument) override;
};

/// Shows a window of another area by name (sub_SystemRegisterModalForm); a window that is not part of
/// the program yet gets the message that its function is not available, and false.
bool sub_MainShowModalForm(const QString& formName, const QString& argument);

/// The function a window of another area stands for, as the user knows it (its menu caption);
/// the window's name when it has none.
QString ModalFormFunctionName(const QString& formName);

}  // namespace tormelle
