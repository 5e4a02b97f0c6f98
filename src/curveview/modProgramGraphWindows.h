#pragma once
// The evaluation windows of the measurement program drawn on any curve graph: window n is
// annotation n (1 to 3), its lower and upper trend line annotations n + 3 and n + 6. The program
// editor, curve teach-in, the viewers and the measurement display share these.

#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;
struct ProgramModel;

/// The look of an evaluation window on a graph.
enum WindowDrawState : uint8_t {
    kWindowHidden = 1,    ///< window type "AUS": no outline, caption or arrow
    kWindowShown = 2,     ///< on, in the evaluation-window colour, not draggable
    kWindowSelected = 4,  ///< on and being edited: blue, with its arrow, draggable
};
/// The colour of the window being edited (0x00BBGGRR: blue).
inline constexpr int32_t kSelectedWindowColor = 0xFF0000;

/// Gives annotation windowNo of the window's `graph` the look of the state (other states change
/// nothing); the corner points stay. Failures (no graph, no such annotation, a window number outside
/// 1 to 3) are reported.
void fkt_ProgramSetWindowActive(QWidget* window, int16_t windowNo, uint8_t state);

/// Places annotation windowNo at the window's limits FGRZ1 to FGRZ4 of the program (corners
/// (X min, Y min) and (X max, Y max), caption at (X max, Y min)); each limit is handed over as the
/// value its single's text shows. Nothing happens on a graph with fewer annotations. Failures are
/// reported.
void fkt_ProgramSetAnnotationAndCaptionFromVar(CWGraph& graph, int16_t windowNo);
/// The same with the limits of the program handed over (a cycle's own copy).
void fkt_ProgramSetAnnotationAndCaptionFromVar(CWGraph& graph, int16_t windowNo, const ProgramModel& program);

/// On a graph with at least 10 annotations: with show not 0 and a window type other than "AUS", draws
/// the window's lower trend line (annotation n + 3) at FTRE1 - TDEY and its upper one (n + 6) at
/// FTRE2 + TDEY across the window's X range, in [MEASURE] WindowColor1 with line style 5; with show 0
/// hides both whatever the type. Failures are reported.
void fkt_ProgramSetFtreWindow(CWGraph& graph, int16_t windowNo, int16_t show);
/// The same with the program handed over (a cycle's own copy).
void fkt_ProgramSetFtreWindow(CWGraph& graph, int16_t windowNo, int16_t show, const ProgramModel& program);

}  // namespace tormelle
