#pragma once
// What every window of the program shares for its use by keyboard, mouse and on the screen: access
// keys of the menus, clicks that a window change between press and release does not lose, and windows
// kept on their screen.

#include <QList>
#include <QRect>
#include <QSize>

class QAction;
class QScrollArea;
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
/// The window's frame (title bar included) on the screen; before its first show, its geometry with the
/// frame a window manager adds.
QRect FrameOf(const QWidget* window);
/// The free area (without task bars) of the screen the window is on, or will open on.
QRect WindowScreenArea(const QWidget* window);
/// The largest client size the window can have with its frame within that area.
QSize ScreenRoom(const QWidget* window);
/// The size bounded by ScreenRoom: a window computes its size or least size from its contents, and
/// never beyond its screen (what does not fit then scrolls or gives way).
QSize FittingClientSize(const QWidget* window, const QSize& size);
/// A scroll area around a page of controls (a tab's page) that takes the page: it asks for the room the
/// page needs, so that its window opens as large as that where the screen has it, and gives way below
/// it, the page then scrolling; it takes no place of its own in the order of Tab, and a control reached
/// by Tab is scrolled into view.
QScrollArea* MakeScrollingPage(QWidget* page);

/// Keeps every window of the program on its screen: a window shown partly outside the free area of
/// its screen (the screen without its task bars), title bar included, is moved inside, and one that
/// may change its size and is larger than that area is made as large as the area; also when the program
/// moves or resizes a window already shown (a place restored, a size grown with its contents). A
/// dialog not placed yet first stands over its owner, as dialogs do. Start-up turns this on once;
/// later calls change nothing.
void sub_FormatKeepWindowsOnScreen();

/// A button pressed and released on itself is clicked, also when its window gave the keyboard to
/// another window between the two (another window of the program brought to the front by the window
/// system, for good or for a moment): Qt drops a button's press when its window loses the keyboard,
/// and the release then did nothing. A release that a modal window keeps from
/// the button, one beside it and one on a button disabled meanwhile stay without a click. Start-up
/// turns this on once; later calls change nothing.
void sub_FormatKeepClicksAcrossWindowChanges();

}  // namespace tormelle
