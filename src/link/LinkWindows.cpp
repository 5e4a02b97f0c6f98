/*
 * Keeps two separate sets of open windows, one per kind, each made at first use; the notices of
 * opening and closing change a set, and the questions ask whether it holds any window.
 */
#include "link/LinkWindows.h"

#include "toolbox/modOpenWindows.h"

namespace tormelle {

namespace {

OpenWindowSet& measurementDisplays()
{
    static OpenWindowSet windows;
    return windows;
}

OpenWindowSet& measuredDataViewers()
{
    static OpenWindowSet windows;
    return windows;
}

}  // namespace

void sub_LinkMeasurementDisplayOpened(QObject* window) { measurementDisplays().opened(window); }

void sub_LinkMeasurementDisplayClosed(QObject* window) { measurementDisplays().closed(window); }

bool measurementDisplayOpen() { return measurementDisplays().any(); }

void sub_LinkMeasuredDataViewerOpened(QObject* window) { measuredDataViewers().opened(window); }

bool measuredDataViewerOpen() { return measuredDataViewers().any(); }

}  // namespace tormelle
