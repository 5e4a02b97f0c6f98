#pragma once
// The tools of modTools that need windows: the pointer redraw, window places, list-view columns, the
// adapter boxes, and mail and web links through the desktop.

#include <QString>
#include <cstdint>

class QAbstractItemView;
class QComboBox;
class QWidget;

namespace tormelle {

/// Width codes of the list-view column sizing.
inline constexpr int kListViewAutoSize = -1;             ///< the column's contents
inline constexpr int kListViewAutoSizeUseHeader = -2;    ///< the wider of contents and header

/// Takes off every pointer set over the program's windows (the hourglass of long operations, however
/// often it was set), so that the default pointer shows again.
void RestoreDefaultPointer();
/// Puts the default mouse pointer back at once (after long operations).
void fkt_ToolsSetMouseIcon0();
/// Saves a window's place and size in twips under the key ("fMainForm"); nothing when minimized.
void sub_ToolsSaveWindowPos(QWidget* window, const QString& key);
/// Does nothing: the window keeps the place its caller gives it.
void sub_ToolsLoadWindowPos(QWidget* window, const QString& key);
/// Sizes column (from 1) of a list or table view: a width code above, or a width in pixels (0 and up).
/// Columns outside 1 to the column count are left alone.
void sub_ToolsListViewAutoSize(QAbstractItemView* list, int column, int widthCode);
void sub_ToolsListViewAutoSizeAll(QAbstractItemView* list, int widthCode);
/// Fills the adapter box (one line per adapter) and the MAC box (its MAC text) in the same order,
/// selects the adapter with the wanted MAC (the last such), else the one with the PC's own address,
/// and widens the adapter box's drop-down to its longest line.
void fkt_ToolsGetAdapterList(QComboBox* adapterBox, QComboBox* macBox, const QString& wantedMac);
/// A new mail to the address in the default mail program, subject and body percent-encoded.
void sub_ToolsSendMail(QWidget* window, const QString& address, const QString& subject, const QString& body);
/// The web address (without scheme) in the default browser; failures are ignored.
void sub_ToolsOpenUrl(QWidget* window, const QString& address);
/// A new mail to the address; failures are ignored.
void sub_ToolsOpenMail(QWidget* window, const QString& address);

}  // namespace tormelle
