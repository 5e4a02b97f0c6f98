#pragma once
// The main of a benchmark program that runs the program's own code: its settings, data and registry
// store go into a temporary folder of the run, so that no benchmark touches a user's files.

#include "support/EventLoopWatch.h"

#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tormelle::bench {

/// Runs the benchmarks offscreen (the application can watch its event loop, EventLoopWatch.h) with the settings folder, the data root and the registry store in a
/// temporary folder, which `folders` (where given) names while they run.
inline int RunInTemporaryFolders(int argc, char** argv, QTemporaryDir** folders = nullptr)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (folders)
        *folders = &dir;
    qputenv("TORMELLE_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    WatchedApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("qsettings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("qsettings")));
    sub_SystemInitPaths();
    sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (folders)
        *folders = nullptr;
    return 0;
}

}  // namespace tormelle::bench
