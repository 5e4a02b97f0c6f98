#pragma once
// Which settings of the program being edited were changed and not yet sent to the instrument, and
// whether change tracking is on. Shared by the instrument settings dialog, the program editor, the
// envelope editor and the clinch thickness editor; read by the unsent-changes warning.
// All fields are truth values: -1 true, 0 false.

#include <cstdint>

namespace tormelle {

struct EditorChanges {
    int16_t intProgramLoaded = 0;         ///< change tracking of the program editor is on
    int16_t intProgramChanged[7] = {};    ///< [1] channels, [2] name and menu, [3] measuring mode,
                                          ///< [4] sensor test, [5] evaluation windows, [6] switch points
    int16_t intEnvelopeChanged = 0;       ///< envelope or trend settings changed in the envelope editor
    int16_t intTrendTrackingReset = 0;    ///< the reference, envelope or trend-tracking curves were computed anew
                                          ///< or reset since the program was loaded: the trend-tracking tables
                                          ///< (KYWE, KYSU) are void and neither written to a station nor saved
    int16_t intParameterizeChanged = 0;   ///< the instrument settings dialog holds unsent changes
    int16_t intParameterizeLoaded = 0;    ///< change tracking of the instrument settings dialog is on
    int16_t intRbdChanged = 0;            ///< the clinch thickness settings are not yet sent
};

EditorChanges& editorChanges();
void resetEditorChanges();

}  // namespace tormelle
