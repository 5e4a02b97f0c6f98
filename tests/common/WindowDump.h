#pragma once
// Saves any window for a look from outside: <name>.png (its picture) and <name>.ini with a section
// [WINDOW] (name, class, caption, size in twips) and one section per named child control (class,
// visible, enabled, text, value, checked, geometry in twips relative to the window, whether the window
// hid the control itself; combo boxes their entries; list views their
// column titles and first 20 rows, tab controls their captions and visibility; the inner parts of a
// control, such as the scroll buttons of a tab bar, are not controls of their own). Numbers use ".";
// texts are written as they are shown, line breaks as "\n". A control's dynamic properties (what a
// window keeps on it itself, such as OLE colours) follow as keys of their own names, and a list row
// whose first column carries a number in kListIconRole (the number of the row's icon, as the
// program's list views keep it) adds Row<n>Icon; a list row with a check box adds Row<n>Checked (1 or 0).

#include <QByteArray>
#include <QString>

class QWidget;

namespace tormelle::test {

/// The ini text of a window.
QByteArray WindowDumpText(QWidget* window);
/// The value of "section/key" in a dump's ini text, read line by line as an ini reader does; empty
/// when the section has no such key.
QString WindowDumpKey(const QByteArray& iniText, const QString& sectionAndKey);
/// Saves <name>.png and <name>.ini into the folder; false when either could not be written.
bool SaveWindowDump(QWidget* window, const QString& folder, const QString& name);
/// The same into TORMELLE_SCREENSHOT_DIR when it is set; nothing otherwise. There the ini also gets a
/// section [LAYOUT] with what the layout audit finds (Findings=<count>, Finding<n>=<what>), and a
/// window with findings a second picture <name>_layout.png with each finding framed in red.
void DumpWindow(QWidget* window, const QString& name);
/// Whether the widget is a part of another control (the scroll buttons of a tab bar, the text box of a
/// numeric field) rather than a control of the window.
bool IsPartOfAControl(const QWidget* window, const QWidget* w);

}  // namespace tormelle::test
