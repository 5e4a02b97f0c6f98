/*
 * Holds the process-wide hook set; a reset empties it in place, so references from shellHooks()
 * stay valid.
 */
#include "shell/ShellHooks.h"

namespace tormelle {

ShellHooks& shellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

void resetShellHooks() { shellHooks() = ShellHooks{}; }

}  // namespace tormelle
