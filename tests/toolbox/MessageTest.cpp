/*
 * Checks when leaving an editor with unsent changes brings up a warning, and what the answer leads
 * to. The fixture clears the change flags and installs a recorder in place of the user interface,
 * so a test sets the active form and a flag, calls the function and reads back the recorded
 * messages. A result of -1 means go on, 0 means stay.
 */
#include "records/AppState.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
class UnsentWarning : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        resetEditorChanges();
        recorder = &installRecordingUiServices();
        // Set beforehand so that a later false proves the call itself reset the pointer, even
        // where no message is shown.
        recorder->busy = true;
    }
    void TearDown() override { setUiServices(nullptr); }
    RecordingUiServices* recorder = nullptr;
};
}  // namespace

TEST_F(UnsentWarning, EachEditorIsAskedByItsOwnFlags)
{
    // The program editor also answers for envelope changes, but a program change does not make the
    // envelope editor warn.
    const struct { uint8_t formId; void (*set)(); bool warns; } cases[] = {
        {kFormIdParameterize, [] { editorChanges().intParameterizeChanged = -1; }, true},
        {kFormIdParameterize, [] { editorChanges().intEnvelopeChanged = -1; }, false},
        {kFormIdProgram, [] { editorChanges().intProgramChanged[4] = -1; }, true},
        {kFormIdProgram, [] { editorChanges().intEnvelopeChanged = -1; }, true},
        {kFormIdProgram, [] { editorChanges().intRbdChanged = -1; }, false},
        {kFormIdEnvelope, [] { editorChanges().intEnvelopeChanged = -1; }, true},
        {kFormIdEnvelope, [] { editorChanges().intProgramChanged[1] = -1; }, false},
        {kFormIdRbd, [] { editorChanges().intRbdChanged = -1; }, true},
        {1, [] { editorChanges().intRbdChanged = -1; editorChanges().intParameterizeChanged = -1; }, false},
    };
    for (const auto& c : cases) {
        // Without this the flag of the first row would still stand in the second, which expects no
        // warning for the same form.
        resetEditorChanges();
        c.set();
        appState().bytActiveFormId = c.formId;
        EXPECT_EQ(ActiveDialogHasUnsentChanges(), c.warns) << int(c.formId);
    }
}

TEST_F(UnsentWarning, YesGoesOnAndNoKeepsTheChanges)
{
    appState().bytActiveFormId = kFormIdProgram;
    editorChanges().intEnvelopeChanged = -1;
    // One answer per call: 1 gives -1, then 2 gives 0.
    recorder->messageAnswers = {1, 2};
    EXPECT_EQ(fkt_MessageSettingsNotTransferred(), -1);
    EXPECT_EQ(fkt_MessageSettingsNotTransferred(), 0);
    // Stops the test here if nothing was recorded, since element 0 is read next.
    ASSERT_EQ(recorder->messages.size(), 2);
    const MessageRequest& r = recorder->messages[0];
    EXPECT_EQ(r.message, TextWith(7912, appPaths().strDeviceKind) + QStringLiteral("\r\n") + fkt_SystemGetText(7910));
    EXPECT_EQ(r.title, fkt_SystemGetText(7911));
    EXPECT_EQ(r.button1, fkt_SystemGetText(4402));
    EXPECT_EQ(r.button2, fkt_SystemGetText(4403));
    EXPECT_TRUE(r.button3.isEmpty());
    EXPECT_EQ(r.style, 32);
    EXPECT_EQ(r.focusButton, 1);
    EXPECT_EQ(r.valueName, QStringLiteral("MessageSettingsChanged"));
    EXPECT_FALSE(recorder->busy);
}

TEST_F(UnsentWarning, TheMainWindowGoesOnAtOnceButThePointerIsReset)
{
    appState().bytActiveFormId = 1;
    EXPECT_EQ(fkt_MessageSettingsNotTransferred(), -1);
    EXPECT_TRUE(recorder->messages.isEmpty());
    EXPECT_FALSE(recorder->busy);
}

TEST_F(UnsentWarning, SwitchedOffWarningGoesOnWithoutAMessage)
{
    appState().bytActiveFormId = kFormIdRbd;
    editorChanges().intRbdChanged = -1;
    // The same value name the message request carries; with "0" stored, a changed flag that
    // otherwise warns gives -1 silently.
    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("0"));
    EXPECT_EQ(fkt_MessageSettingsNotTransferred(), -1);
    EXPECT_TRUE(recorder->messages.isEmpty());
}
