#pragma once
// Small window services shared by many dialogs: printer list, close command, minimum size, folder
// dialog and showing a folder in the desktop's file browser.

#include <QString>
#include <cstdint>
#include <functional>

class QComboBox;
class QWidget;

namespace tormelle {

/// Fills the combo box with the installed printers and selects the given one, else the default
/// printer, else nothing; with no printer at all the only entry is text 6222.
void sub_SystemFillPrinterList(QComboBox* combo, const QString& printerName);
/// The same selection rule on plain names (the combo filler uses it).
int PrinterListSelection(const QStringList& printers, const QString& wanted, const QString& defaultPrinter);
/// Takes the close command away from a window's title bar.
void sub_SystemRemoveCloseMenu(QWidget* form);
/// Keeps a resizable window at its minimum size (outer sizes, frame included, in twips), a minimum never
/// larger than the free area of the window's screen. 1: the caller may lay out its controls; -1: the
/// form was resized here or is too small to be laid out.
int fkt_SystemCheckFormMinSize(QWidget* form, int32_t minWidth, int32_t minHeight, int32_t currentWidth,
                               int32_t currentHeight);
/// The minimum-size check of a window's layout routine, from the window's own outer size: true when
/// the routine may place its controls now. A window enlarged here may get no second resize event, so
/// relayout is queued to run once more.
bool FormReadyForLayout(QWidget* form, int32_t minWidth, int32_t minHeight, const std::function<void()>& relayout);
/// Ends every modal dialog and message box that is open, innermost first, as a Cancel ends it (a
/// message box gives its declined answer, DeclinedAnswer); the handlers that showed them go on when
/// control comes back to them. The program's end does this before it closes its windows.
void sub_SystemCloseModalDialogs();
/// The folder dialog: the chosen folder, or an empty text when cancelled.
QString fkt_BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);
/// The folder dialog for a folder setting: the chosen folder, or the start folder when cancelled.
QString fkt_FileGetFolder(const QString& startFolder, const QString& title, QWidget* owner = nullptr);
/// Makes a stored or absolute folder, creates it and shows it in the file browser: 1 when shown,
/// -1 when it cannot be created (text 4072, caption 4073).
int fkt_FileOpenFolderInExplorer(const QString& folder);

}  // namespace tormelle
