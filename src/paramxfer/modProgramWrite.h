#pragma once
// Writing the program model into one program of an instrument: a fixed sequence of set commands
// framed by "MEFR! 0", "UPDA! 0" and "UPDA! 1", "MEFR! 1", inside the progress window. The envelope
// tables travel as lists of differences, rescaled first when the instrument's curve scaling differs
// from the one the tables are held in.

#include <cstdint>

namespace tormelle {

/// Texts of the program writer.
inline constexpr int kTextPartlyWritten = 7927;   ///< "Station %%: … program %% … partly written program …"

/// Writes the program model into program `program` (0 to 7) of the slot's instrument.
/// Result: 0 when the port could not be made ready (nothing sent, no window); 1 after a complete
/// run (refused single commands are listed, tagged with the program number, and leave it at 1); -10 when the user cancelled: the
/// program was not transmitted; the link status that stopped the run (-11, -9, -6, -5); the failing
/// status of the default-program reset; after a run-time error (reported) the status recorded last.
/// After a cancel, an abort or an error once the program was touched, a box says that the station's
/// program now holds a partly written program.
int16_t fkt_DataWriteProgram(int16_t& slot, int16_t program);

}  // namespace tormelle
