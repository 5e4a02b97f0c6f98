#pragma once
// Program-wide run state shared by the windows and modules.

#include <QString>
#include <cstdint>

namespace tormelle {

/// State of measurement mode.
enum MeasState : int {
    kMeasRunning = 0,        ///< measurement mode runs
    kMeasPaused = 1,         ///< paused
    kMeasStopRequested = 2,  ///< end asked for, waiting for the tick
    kMeasNotActive = 3,      ///< measurement mode is off
};

struct AppState {
    int intMeasState = kMeasNotActive;  ///< a MeasState value
    bool bProtocolViewer = false;       ///< this process is a protocol-viewer instance
    bool bStartedUnattended = false;    ///< started with the start option "+": its end waits on nobody either
    qintptr lngOwnerHwnd = 0;           ///< owner window of message boxes (0: none)
    uint8_t bytActiveFormId = 0;        ///< FormId of the active dialog (1 to 15), 0 none
    qintptr lngSavedOwnerHwnd = 0;      ///< owner saved while a modal dialog is open
    uint8_t bytSavedFormId = 0;         ///< FormId saved while a modal dialog is open
    QString strExpectedPassword;        ///< password the prompts compare with; empty after a refusal
    bool bDeviceListChanged = false;    ///< the device list was changed since it was loaded or saved
    bool bDeviceListLoadFailed = false; ///< the last device-list load failed or was incomplete: the exit does not save over the file
    bool bDeviceListDamaged = false;    ///< the default list could not be read and no copy of it could be kept: it is not written over
    bool bMeasTickBusy = false;         ///< a measurement tick is running
    int16_t intProgressCancel = 0;      ///< -1 once Cancel was pressed in a progress window, 0 when one opens
    int16_t intPlcQuitRequest = 0;      ///< -1 after the PLC's "SM -1": the measurement window answers ":1" when it has closed
    int16_t intZoomStep = 15;           ///< curve graphs zoom each axis end by the axis span divided by this
    uint8_t bytStartMinimized = 0;      ///< 1: the autostart found the main window minimized; the measurement window opens minimized once
    int16_t intMeasModeCountdown = 0;   ///< seconds left of the measurement-mode autostart countdown
    int16_t intBusy = 0;                ///< -1 while the program editor runs a long command; its opening clears it
};

AppState& appState();
void resetAppState();

}  // namespace tormelle
