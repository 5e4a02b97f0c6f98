#pragma once
// The chart-settings program's module state: what the command line set (language, registry paths,
// customer edition, help file), the window of another running instance and the layout mode of the
// last arrangement. One instance per process, reached through the accessor.

#include <QString>
#include <cstdint>

namespace tormelle::plottuner {

/// Registry paths that apply when the command line names no registry root.
inline constexpr const char* kDefaultRegDevices = "Software\\Quarvel\\Tormelle4720\\Measmode\\Devices";
inline constexpr const char* kDefaultRegDisplay = "Software\\Quarvel\\Tormelle4720\\Measmode\\Display";
inline constexpr const char* kDefaultRegSettings = "Software\\Quarvel\\Tormelle4720\\Settings";

/// The window's icon as the command line chose it.
enum WindowIconChoice : uint8_t {
    kWindowIconBuiltIn = 0,   ///< no registry root given: the screen with the green curve
    kWindowIconMaker = 1,     ///< icon 1 of imlProgramIcon16
    kWindowIconCustomer = 2,  ///< icon 2 of imlProgramIcon16 (customer edition)
};

struct PlotTunerState {
    uint8_t bytLanguage = 1;                                      ///< 0 German, 1 English
    QString strRegDevices = QString::fromLatin1(kDefaultRegDevices);    ///< station list
    QString strRegDisplay = QString::fromLatin1(kDefaultRegDisplay);    ///< chart layout
    QString strRegSettings = QString::fromLatin1(kDefaultRegSettings);  ///< the main program's settings
    bool blnCustomer = false;                                     ///< the registry root names the customer firm
    QString strHelpFile;                                          ///< help file path; empty: none
    qintptr lngOtherInstance = 0;                                 ///< another instance's window, 0 when none
    uint8_t bytWindowIcon = kWindowIconBuiltIn;                   ///< a WindowIconChoice
    QString strRegRoot;                                           ///< "Software\" + the root; empty without "/RegRoot="
    uint8_t bytLayoutMode = 1;                                    ///< mode of the last arrangement
};

PlotTunerState& plotTunerState();
void resetPlotTunerState();

}  // namespace tormelle::plottuner
