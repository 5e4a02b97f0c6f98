#pragma once
// What every window of the program shares for its use by keyboard and on the screen: access keys
// of the menus, and windows kept on their screen.

#include <QList>
#include <QRect>

class QAction;
class QWidget;

namespace tormelle {

/// Gives the captions of these menu entries, and of every menu under them, access keys that are
/// unique in each menu (WithAccessKeys): after every change of the captions' texts.
void sub_FormatSetAccessKeys(const QList<QAction*>& actions);

/// Gives the keyboard to the window's first control that takes it by Tab (shown, enabled, its focus not
/// passed on to a hidden part of it), unless one of its shown controls has it already: a window opens
/// with a control that has the keyboard, so that Tab moves on from the first moment.
void sub_FormatFocusFirstControl(QWidget* window);

/// The frame moved (never resized) so that it lies in `area`; a frame larger than the area keeps its
/// top left corner in it.
QRect KeptInArea(const QRect& frame, const QRect& area);
/// Keeps every window of the program on its screen: a window shown partly outside the free area of
/// its screen (the screen without its task bars), title bar included, is moved inside, and one that
/// may change its size and is larger than that area is made as large as the area. Start-up turns this
/// on once; later calls change nothing.
void sub_FormatKeepWindowsOnScreen();

}  // namespace tormelle
