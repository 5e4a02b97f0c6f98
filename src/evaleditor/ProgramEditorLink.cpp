/*
 * Keeps the one link object of the program and passes calls on through it. Each member is tested
 * first, because calling an empty std::function throws; an empty one means no action, or nullptr
 * for the window.
 */
#include "evaleditor/ProgramEditorLink.h"

namespace tormelle {

namespace {
ProgramEditorLink g_link;
}  // namespace

ProgramEditorLink& programEditorLink() { return g_link; }

void resetProgramEditorLink() { g_link = {}; }

QWidget* ProgramEditorForm() { return g_link.form ? g_link.form() : nullptr; }

void ProgramEnableButtons(int16_t enabled)
{
    if (g_link.fkt_ProgramEnableButtons)
        g_link.fkt_ProgramEnableButtons(enabled);
}

void ProgramSetWindowFormFromVariables(int16_t window, int16_t mode)
{
    if (g_link.fkt_ProgramSetWindowFormFromVariables)
        g_link.fkt_ProgramSetWindowFormFromVariables(window, mode);
}

void ProgramShowSelectedWindow()
{
    if (g_link.fkt_ProgramShowSelectedWindow)
        g_link.fkt_ProgramShowSelectedWindow();
}

}  // namespace tormelle
