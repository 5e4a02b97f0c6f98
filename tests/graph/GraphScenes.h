#pragma once
// The graph scenes the tests draw, and their saving: with TORMELLE_SCREENSHOT_DIR set, a scene is
// saved there as <scene>.png (the widget's picture) and <scene>.ini (its style export).

#include "graph/CWGraph.h"

#include <QString>

namespace tormelle::test {

/// Colours of the scenes.
inline constexpr int32_t kSceneBack = 0x404040;
inline constexpr int32_t kScenePlotArea = 14745599;
inline constexpr int32_t kSceneGrid = 12632256;
inline constexpr int32_t kSceneDiagonal = 32768;
inline constexpr int32_t kSceneLine = 255;
inline constexpr int32_t kSceneWindow = 0;
inline constexpr int32_t kSceneCursor = 16776960;
inline constexpr int32_t kSceneFill = 8454016;
inline constexpr int32_t kSceneBand = 16744576;

/// graph_basic, 640 × 480: a prepared graph with one added plot; axes 0 to 100; plot 10 the diagonal
/// from (0, 0) to (100, 100), plot 11 a line at Y 25; annotation 1 the window X 20–40, Y 60–80;
/// cursor 1 at (50, 50).
void BuildBasicScene(CWGraph& graph);
/// graph_fill, 640 × 480: plots 5 and 6 at Y 20 and 40 from X 0 to 100, filled towards each other;
/// annotation 2 a band from Y 60 to 80 with its fill shown.
void BuildFillScene(CWGraph& graph);
/// Saves a scene when TORMELLE_SCREENSHOT_DIR is set.
void SaveScene(CWGraph& graph, const QString& name);

}  // namespace tormelle::test
