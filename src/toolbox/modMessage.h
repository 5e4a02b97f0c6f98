#pragma once
// The questions the program asks through its own message box that need no window of their own.

#include <cstdint>

namespace tormelle {

/// FormIds of the dialogs whose unsent changes the warning knows.
inline constexpr uint8_t kFormIdParameterize = 2;
inline constexpr uint8_t kFormIdProgram = 3;
inline constexpr uint8_t kFormIdMessage = 4;
inline constexpr uint8_t kFormIdValidation = 5;
inline constexpr uint8_t kFormIdPassword = 6;
inline constexpr uint8_t kFormIdEnvelope = 9;
inline constexpr uint8_t kFormIdRbd = 12;

/// True when the active dialog (AppState::bytActiveFormId) holds changes not yet sent.
bool ActiveDialogHasUnsentChanges();

/// Before an editor closes or discards: -1 to go on, 0 when the user keeps the unsent changes.
/// Warns (texts 7912 with the instrument kind and 7910, title 7911, "Yes"/"No", question icon, with the
/// show-next-time option "MessageSettingsChanged") only when the active dialog holds unsent changes
/// and that option is "1". The mouse pointer is reset in every case.
int16_t fkt_MessageSettingsNotTransferred();

}  // namespace tormelle
