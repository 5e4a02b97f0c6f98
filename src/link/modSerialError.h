#pragma once
// The program-wide error reporter: every error trap and every failure of the instrument link ends here.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Reports one failure: a message box by number (or a measurement message while measurement mode
/// runs) and, on the serial line, EOT so that a broken exchange is ended.
void sub_SerialShowError(const QString& message, int32_t number, int16_t plcFlag);

}  // namespace tormelle
