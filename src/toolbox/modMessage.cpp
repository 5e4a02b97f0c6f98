/*
 * Decides whether closing or discarding in an editor may go on: the active form's id selects which
 * change flags count, and the user is asked only when one of them is set.
 */
#include "toolbox/modMessage.h"

#include "records/AppState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/StoredValues.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

bool ActiveDialogHasUnsentChanges()
{
    const EditorChanges& c = editorChanges();
    switch (appState().bytActiveFormId) {
    case kFormIdParameterize: return c.intParameterizeChanged == -1;
    case kFormIdProgram:
        for (int i = 1; i <= 6; ++i)
            if (c.intProgramChanged[i] == -1)
                return true;
        // The program dialog also answers for envelope changes, even when none of its flags 1 to 6
        // is set.
        return c.intEnvelopeChanged == -1;
    case kFormIdEnvelope: return c.intEnvelopeChanged == -1;
    case kFormIdRbd: return c.intRbdChanged == -1;
    default: return false;
    }
}

int16_t fkt_MessageSettingsNotTransferred()
{
    const bool unsent = ActiveDialogHasUnsentChanges();
    // Done before the early return, so the pointer is reset even when no question follows.
    uiServices().setBusyCursor(false);
    const QString valueName = QStringLiteral("MessageSettingsChanged");
    if (!unsent || StoredSetting(valueName, QStringLiteral("1")) != QStringLiteral("1"))
        return -1;
    MessageRequest request;
    request.message = TextWith(7912, appPaths().strDeviceKind) + kLineBreak + fkt_SystemGetText(7910);
    request.title = fkt_SystemGetText(7911);
    request.button1 = fkt_SystemGetText(4402);
    request.button2 = fkt_SystemGetText(4403);
    request.style = vbQuestion;
    request.focusButton = 1;
    request.valueName = valueName;
    // Only the second button (text 4403) gives 0; any other result lets the caller go on.
    return uiServices().messageShow(request) == 2 ? 0 : -1;
}

}  // namespace tormelle
