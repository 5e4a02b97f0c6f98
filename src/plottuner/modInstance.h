#pragma once
// One window per user and language: a running instance listens on a local socket whose name is made
// from the user, the user's registry store and the window caption (text 1000 in its language). A
// later start in the same language finds it there, asks it to bring its window to the front and
// ends; a start in the other language finds nobody and opens its own window.

#include <QString>
#include <functional>

namespace tormelle::plottuner {

/// The local socket name of the instance whose window has that caption, for this user and store.
QString InstanceServerName(const QString& caption);

/// Another instance in the current language: a non-zero handle when one answers, else 0. The
/// connection stays open for sub_ToolsActivateOtherInstance.
qintptr fkt_ToolsFindOtherInstance();
/// Asks the instance found by fkt_ToolsFindOtherInstance to bring its window to the front, and
/// closes the connection. Nothing happens when none was found.
void sub_ToolsActivateOtherInstance();

/// Listens for later starts in the current language; each one that asks runs onActivate. False
/// when the socket cannot be opened (the program then runs without the check).
bool sub_ToolsListenForOtherStarts(std::function<void()> onActivate);
/// Closes the listening socket and any connection (the window ends; tests).
void sub_ToolsStopInstanceChannel();

}  // namespace tormelle::plottuner
