#pragma once
// What a folder below the windows knows of them: the windows that matter to it tell it, while they
// are open, what they are to it, and it keeps them in a set of its own. No window is looked up by
// name. A window counts from the moment it says so until it says it has ended or is destroyed.

#include <QPointer>
#include <vector>

class QObject;

namespace tormelle {

/// Open windows of one meaning to a folder (e.g. "the measurement window is there").
class OpenWindowSet {
public:
    /// The window counts as open; telling it again counts once.
    void opened(QObject* window);
    /// The window no longer counts; telling it again, or of a window never told, does nothing.
    void closed(QObject* window);
    /// Whether any window told it is open (a destroyed one is no longer).
    bool any() const;

private:
    std::vector<QPointer<QObject>> m_windows;
};

/// One of the program's dialogs is open, during which the PLC line's commands and a start of
/// measurement mode wait: each such dialog tells it from its start until it ends.
void sub_SystemDialogOpened(QObject* dialog);
void sub_SystemDialogClosed(QObject* dialog);
/// Whether such a dialog is open.
bool fkt_SystemIsDialogOpen();

}  // namespace tormelle
