#pragma once
// The chart-settings program's command line: "/Language=", "/RegRoot=" and "/HelpFile=" as the
// main program writes them, read into the module state.

#include <QString>
#include <QStringList>

namespace tormelle::plottuner {

/// The command line as the program sees it: its arguments joined by single blanks.
QString PlotTunerCommandLine(const QStringList& arguments);

/// Reads the language, the registry root (with the three registry paths, the customer edition and
/// the window icon) and the help file from the command line into the module state. Anything
/// missing or malformed keeps the defaults; nothing here fails.
void sub_MainReadCommandLine(const QString& commandLine);

}  // namespace tormelle::plottuner
