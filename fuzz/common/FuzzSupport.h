#pragma once
// What the fuzz targets share: message boxes and reports that answer at once and keep nothing, the
// check that turns a broken invariant into a finding, and the application object that timers, event
// loops and sockets need.

#include "toolbox/modServices.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

namespace tormelle::fuzz {

/// Message boxes answer with their first button; a fuzz run produces millions of reports.
class QuietUiServices : public UiServices {
public:
    int msgBox(const QString&, int, const QString&) override { return 1; }
    int messageShow(const MessageRequest&) override { return 1; }
    bool isFormLoaded(const QString&) override { return false; }
    void addMeasMessage(int, long, const QString&) override {}
    void setStatusText(const QString&) override {}
    void setBusyCursor(bool) override {}
};

/// A broken invariant is a finding: abort, so that the fuzzer (or the seed test) reports it.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

/// Installs the quiet services and, once, an application object. Call it from the target's first run.
inline bool InitQuietApplication()
{
    setUiServices(std::make_unique<QuietUiServices>());
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);  // lives as long as the process
    }
    return true;
}

}  // namespace tormelle::fuzz
