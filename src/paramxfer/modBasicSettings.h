#pragma once
// The instrument's basic settings (ProgramCommon) read from a station and written into it, each
// inside the progress window: measurement is switched off ("MEFR! 0") for the exchanges and on
// again ("MEFR! 1") at the end, also after a cancel or a refusal; only a failed link ends a
// transfer without it.

#include <cstdint>

namespace tormelle {

/// The progress bar's maximum of both transfers.
inline constexpr int kBasicSettingsSteps = 24;

/// Reads the basic settings of the slot's instrument into ProgramCommon and the clinch and RBD flags
/// (CLIN, FRBD) of the program model. 1 when every query was answered; otherwise the failing status
/// of the link, -10 when the user cancelled, or after a reported run-time error (an answer that is no
/// number where a number is held) the status of the last exchange, -1 when that one had succeeded.
int16_t fkt_DataReadBasicSettings(int16_t slot);

/// Writes ProgramCommon into the slot's instrument: every setting, changed or not; the menu settings
/// only to an instrument with operating panel, the Profibus settings only where the interface is
/// fitted, an empty menu password never (the instrument keeps its own). A refused command is listed
/// and the write goes on. 1 when the sequence ran to its end; the link status (-11, -9, -6, -5) that
/// stopped it; -10 when the user cancelled.
int16_t fkt_DataWriteBasicSettings(int16_t slot);

}  // namespace tormelle
