#pragma once
// The program editor's stand-in for the drivers: a window named frmProgram with the controls the
// evaluation editors and teach-ins read and write by name (curve graph and list, zoom, window tabs,
// curve buttons and labels, the channel settings and the clinch and envelope controls), installed
// as the program editor through ProgramEditorLink. Its buttons Save, Transmit and Cancel follow the
// link's enabling.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace tormelle::driver {

class DriverProgramEditor {
public:
    DriverProgramEditor();
    ~DriverProgramEditor();
    DriverProgramEditor(const DriverProgramEditor&) = delete;
    DriverProgramEditor& operator=(const DriverProgramEditor&) = delete;

    QWidget* window() const { return m_window; }
    /// Sets a control as "--field NAME=VALUE" says (a list takes a position, a check box or option
    /// 0/1, a numeric field a number, a text box or label a text); the problem, or empty.
    QString setField(const QString& assignment);
    /// The texts of a control as a driver prints them ("field: NAME = TEXT").
    QString fieldText(const QString& name) const;
    /// One line per row of lvwCurves: its four texts joined by " | ", the check state ("1" ticked, "0"
    /// not) standing for the first.
    QStringList rows() const;

private:
    QWidget* m_window = nullptr;
};

}  // namespace tormelle::driver
