#pragma once
// The ready-mode handshake on all stations: switching ready mode off at the end of measurement
// mode, and the check of ready mode, display update and measurement enable on every listed station.

#include <cstdint>
#include <functional>
#include <vector>

namespace tormelle {

/// Texts of the ready-mode reset.
inline constexpr int kTextReadyModeNotReset = 9116;  ///< "… not possible within 20 seconds with all %%."
inline constexpr int kTextReadyModeTitle = 9117;     ///< "Change-over Readymode 'Intern'"
/// How long the reset keeps trying [ms].
inline constexpr int32_t kReadyModeResetMs = 20000;

/// One station of measurement mode: its device slot and whether "RDYM! 1" succeeded for it at the
/// start of measurement mode.
struct ReadyModeStation {
    int16_t slot = -1;
    bool readyModeSet = false;
};

/// Switches ready mode off ("RDYM! 0", confirmed by "RDYM?" answering 0, then "MEFR! 1") on every
/// station of measurement mode, in passes until each is done or was never switched on, for at most
/// 20 seconds (then a warning box), and releases each station's reservation; a station known silent
/// (modStationBackoff) is asked as briefly as its poll, and what it answers moves its pause. Called by the
/// measurement window when measurement mode ends, before it queues "@4 Sampling off.". Gives the
/// slots whose instrument did not confirm that it left ready mode (each once).
std::vector<int16_t> sub_SerialSetReadyModeAll(const std::vector<ReadyModeStation>& stations);

/// Checks every station of the main device list ("RDYM?" 0, "UPDA?" 1, "MFRE?" 1) and shows the
/// stations that are not so, or that all are; returns 0.
int16_t fkt_SerialCheckReadyModeAll();

/// How a station's reservation is released after its ready-mode reset. The reservation belongs to
/// the devices area above the link: start-up installs its release (fkt_CommReserveDevice with
/// errors reported); tests put a recorder in. Without one (an empty function) nothing is released.
void setReadyModeReservationRelease(std::function<void(int16_t slot)> release);

}  // namespace tormelle
