#pragma once
// The chart-settings program's start procedure.

class QApplication;

namespace tormelle::plottuner {

/// Reads the command line, creates and loads the window, loads its texts and shows it, unless
/// another instance shows its window in the same language: that one is asked to come to the front
/// and this program ends without a window. Returns the program's exit code.
int Main(QApplication& app);

}  // namespace tormelle::plottuner
