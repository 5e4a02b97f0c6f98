// Test helper: saves the settings file over and over, each generation with other values, until it
// is killed (or after a bounded number of saves). Prints "saved" once the first save is done.

#include "records/AppSettings.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tormelle;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    sub_SystemInitPaths();
    fkt_FileLoadSettingsIni();
    AppSettings& s = appSettings();
    for (int generation = 1; generation <= 200000; ++generation) {
        s.strFootnoteText = QStringLiteral("generation %1 ").arg(generation) + QString(200, QLatin1Char('x'));
        s.lngDiskWarn = generation;
        s.lngPlotColor1 = generation;
        s.intMeasModeDelay = static_cast<int16_t>(generation % 30000);
        if (fkt_FileSaveTormIni() != 1)
            return 1;
        if (generation == 1) {
            std::printf("saved\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
