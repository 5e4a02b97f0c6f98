// PlotTuner: the chart-settings program beside Tormelle4720.

#include "plottuner/modMain.h"

#include <QApplication>

// Creates the Qt application, sets its names and hands over to Main, whose result becomes the exit
// code.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PlotTuner"));
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    return tormelle::plottuner::Main(app);
}
