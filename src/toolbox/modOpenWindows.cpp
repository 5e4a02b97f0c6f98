/*
 * Tracks open windows through weak pointers, so one destroyed without reporting its end stops
 * counting by itself. The free functions share one process-wide set that is created on first use.
 */
#include "toolbox/modOpenWindows.h"

#include <QObject>
#include <algorithm>

namespace tormelle {

void OpenWindowSet::opened(QObject* window)
{
    if (!window)
        return;
    // Removing an earlier entry first keeps each window listed once, and the same pass drops
    // entries whose window was destroyed.
    std::erase_if(m_windows, [window](const QPointer<QObject>& w) { return w.isNull() || w == window; });
    m_windows.emplace_back(window);
}

void OpenWindowSet::closed(QObject* window)
{
    std::erase_if(m_windows, [window](const QPointer<QObject>& w) { return w.isNull() || w == window; });
}

bool OpenWindowSet::any() const
{
    return std::ranges::any_of(m_windows, [](const QPointer<QObject>& w) { return !w.isNull(); });
}

namespace {

OpenWindowSet& openDialogs()
{
    static OpenWindowSet dialogs;
    return dialogs;
}

}  // namespace

void sub_SystemDialogOpened(QObject* dialog) { openDialogs().opened(dialog); }

void sub_SystemDialogClosed(QObject* dialog) { openDialogs().closed(dialog); }

bool fkt_SystemIsDialogOpen() { return openDialogs().any(); }

}  // namespace tormelle
