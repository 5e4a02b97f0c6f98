#pragma once
// What the evaluation editors reach of the program editor, which lies above them: its window, whose
// controls they find by object name, and three of its procedures. The program editor fills the link
// when it starts; tests put a stand-in window in. An empty member means the program editor is not
// there: its procedure is then left out.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace tormelle {

struct ProgramEditorLink {
    /// The loaded program editor window `frmProgram`, nullptr while it is not loaded.
    std::function<QWidget*()> form;
    /// Enables (-1) or disables (0) the program editor's Save, Transmit and Cancel buttons.
    std::function<void(int16_t enabled)> fkt_ProgramEnableButtons;
    /// Shows evaluation window n (1 to 3) of the program model in the program editor's window
    /// controls; mode 6 also selects the window type, mode 3 does not.
    std::function<void(int16_t window, int16_t mode)> fkt_ProgramSetWindowFormFromVariables;
    /// Draws the evaluation windows on the program editor's graph by the selected window tab.
    std::function<void()> fkt_ProgramShowSelectedWindow;
};

ProgramEditorLink& programEditorLink();
void resetProgramEditorLink();

/// The program editor's window, nullptr while it is not loaded (or the link is empty).
QWidget* ProgramEditorForm();
/// A control of the program editor by object name, nullptr when the editor or the control is not there.
/// (Only windows call it; the window type is a parameter so that this header needs no widget header.)
template <typename C, typename Window = QWidget>
C* ProgramEditorControl(const char* name)
{
    Window* form = ProgramEditorForm();
    return form ? form->template findChild<C*>(QLatin1String(name)) : nullptr;
}
/// The link's procedures; each does nothing while the link leaves it empty.
void ProgramEnableButtons(int16_t enabled);
void ProgramSetWindowFormFromVariables(int16_t window, int16_t mode);
void ProgramShowSelectedWindow();

}  // namespace tormelle
