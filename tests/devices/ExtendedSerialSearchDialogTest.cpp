// The extended serial search's dialog: texts, presets, the combination count, OK and Cancel, and the
// search opening it through the window services.

#include "common/LayoutAudit.h"
#include "../toolbox/WindowChecks.h"
#include "DeviceTestSupport.h"

#include "devices/frmExtendedSerialSearch.h"
#include "devices/modDeviceTable.h"
#include "devices/modSerialSearch.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "settings/modPassword.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Looks the control up by object name among all descendants, so boxes nested in a group box are
// found too. A wrong name or type is reported with that name; a non-fatal check is used because
// fatal gtest assertions only compile in functions returning void, so the null pointer still goes
// back to the caller.
template <typename T>
T* Control(QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Window services with real modal windows but recorded message boxes.
class WindowsWithRecordedBoxes : public WidgetUiServices {
public:
    int msgBox(const QString& text, int style, const QString& caption) override
    {
        // Answers at once instead of opening a box, so a test never has to press OK on a message;
        // modal forms still go through the inherited implementation.
        boxes << RecordingUiServices::Box{text, style, caption};
        return vbOK;
    }
    void setBusyCursor(bool) override {}
    // Boxes in the order they were raised, each with text, style and caption.
    QList<RecordingUiServices::Box> boxes;
};

// Runs the action on the named window once it is open.
void OnceOpen(const QString& name, std::function<void(QWidget*)> action)
{
    // The zero timer fires only when an event loop runs. Call this before the blocking call that
    // opens the window: the modal loop then delivers the timer while that call is still waiting.
    // Captures are by value because this function has returned by then.
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                action(w);
                // Stops after one window, since the action usually closes it and must run only
                // once.
                return;
            }
        // The window is not visible yet, so the check is queued again for the next pass of the
        // event loop.
        OnceOpen(name, action);
    });
}

// Once the dialog is open, ticks the named boxes as given and presses the button.
void AnswerDialogOnceOpen(const QMap<QString, bool>& ticks, const char* button)
{
    // Like OnceOpen, this has to be armed before the search is started. The button name is
    // captured as a bare pointer, so it must outlive the timer, as string literals do.
    QTimer::singleShot(0, [=] {
        QWidget* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmExtendedSerialSearch") && w->isVisible())
                dialog = w;
        if (!dialog) {
            AnswerDialogOnceOpen(ticks, button);
            return;
        }
        // Only boxes named in the map are touched; the others keep their presets, and an empty map
        // changes nothing.
        for (auto it = ticks.begin(); it != ticks.end(); ++it) {
            QCheckBox* box = dialog->findChild<QCheckBox*>(it.key());
            // click() toggles, so it is sent only when the state differs. It also fires the
            // dialog's click handling as a user's press would.
            if (box->isChecked() != it.value())
                box->click();
        }
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    });
}

}  // namespace

class ExtendedSearchDialog : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The search state is shared by the whole program, so it is reset for each test to keep
        // one test's options out of the next.
        resetSerialSearch();
    }
};

TEST_F(ExtendedSearchDialog, LoadShowsTheTextsThePresetsAndTheirTwelveHundredCombinations)
{
    // Starts from the value that OK leaves behind, so the 0 expected further down proves that
    // loading the dialog clears it.
    serialSearch().intSearchOk = -1;
    frmExtendedSerialSearch dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("frmExtendedSerialSearch"));
    EXPECT_EQ(dialog.windowTitle(), Text(kTextSearchDialogTitle));
    EXPECT_EQ(Control<QPushButton>(&dialog, "cmdOK")->text(), Text(kTextSearchOk));
    EXPECT_EQ(Control<QPushButton>(&dialog, "cmdCancel")->text(), Text(kTextSearchCancel));
    EXPECT_EQ(Control<QPushButton>(&dialog, "cmdHelp")->text(), Text(kTextSearchHelp));
    EXPECT_EQ(Control<QGroupBox>(&dialog, "fraParameters")->title(), Text(kTextSearchFrame));
    struct Box { const char* name; int text; bool preset; };
    for (const Box& b : {Box{"chkBlockcheck", kTextSearchBlockcheck, true}, Box{"chkBaudrate2", kTextSearchBaudLow, false},
                         Box{"chkBaudrate1", kTextSearchBaudHigh, true}, Box{"chkDataformat", kTextSearchDataformat, false}}) {
        QCheckBox* box = Control<QCheckBox>(&dialog, b.name);
        EXPECT_EQ(box->text(), Text(b.text)) << b.name;
        EXPECT_EQ(box->isChecked(), b.preset) << b.name;
    }
    EXPECT_EQ(Control<QLabel>(&dialog, "labNote")->text(), Text(kTextSearchNote));
    // The presets tick the block check and the high baud rates, which gives 100 x 2 x 6 = 1200.
    EXPECT_EQ(Control<QLabel>(&dialog, "labCombinations")->text(), Text(kTextCombinations) + QStringLiteral(" 1200"));
    EXPECT_EQ(Control<QLabel>(&dialog, "labTime")->text(), Text(kTextEstimatedTime) + QLatin1Char(' ') + Text(kTextTimeUnknown));
    EXPECT_EQ(serialSearch().intSearchOk, 0);
    EXPECT_EQ(serialSearch().lngSearchCombinations, 1200);
}

TEST_F(ExtendedSearchDialog, EveryTickRecountsTheCombinations)
{
    struct Case { bool blockcheck, low, high, format; int32_t combinations; };
    // The expected counts are products on a base of 100: low baud rates give x5, high x6, both
    // x30. Block check alone gives x2 and data format alone x7, but the two together give x11, not
    // x14. All four ticked is therefore 100 x 30 x 11 = 33000, and everything but the high rates
    // is 100 x 5 x 11 = 5500.
    const Case cases[] = {
        {true, true, true, true, 33000}, {false, false, false, true, 700}, {false, false, false, false, 100},
        {true, false, false, false, 200}, {false, true, false, false, 500}, {true, true, false, true, 5500},
    };
    // One dialog serves all cases, so each case starts from the ticks the previous one left and
    // clicks only the boxes that differ.
    frmExtendedSerialSearch dialog;
    for (const Case& c : cases) {
        const std::pair<QCheckBox*, bool> wanted[] = {{dialog.chkBlockcheck, c.blockcheck}, {dialog.chkBaudrate2, c.low},
                                                      {dialog.chkBaudrate1, c.high}, {dialog.chkDataformat, c.format}};
        for (const auto& [box, on] : wanted)
            if (box->isChecked() != on)
                box->click();
        // The stored count and the label are checked separately, as both must follow each click.
        EXPECT_EQ(serialSearch().lngSearchCombinations, c.combinations);
        EXPECT_EQ(dialog.labCombinations->text(), Text(kTextCombinations) + QLatin1Char(' ') + QString::number(c.combinations));
    }
}

TEST_F(ExtendedSearchDialog, OkStoresTheTickedOptionsAndCancelStoresNothing)
{
    {
        frmExtendedSerialSearch dialog;
        // This click unticks a preset box while the next one ticks an empty box, so the stored
        // values cover both directions. The high baud rates and the data format stay at their
        // presets, and a ticked option is stored as -1.
        dialog.chkBlockcheck->click();
        dialog.chkBaudrate2->click();
        dialog.cmdOK->click();
        const SerialSearch& s = serialSearch();
        EXPECT_EQ(s.intSearchOk, -1);
        EXPECT_EQ(s.intSearchBlockcheck, 0);
        EXPECT_EQ(s.intSearchBaudLow, -1);
        EXPECT_EQ(s.intSearchBaudHigh, -1);
        EXPECT_EQ(s.intSearchDataformat, 0);
    }
    // Clears what OK stored above; otherwise the zeros expected after Cancel could not be told
    // from leftovers.
    resetSerialSearch();
    frmExtendedSerialSearch dialog;
    dialog.chkDataformat->click();
    dialog.cmdCancel->click();
    EXPECT_EQ(serialSearch().intSearchOk, 0);
    EXPECT_EQ(serialSearch().intSearchDataformat, 0);
}

TEST_F(ExtendedSearchDialog, SearchOpensTheDialogThroughTheWindowServices)
{
    auto services = std::make_unique<WindowsWithRecordedBoxes>();
    // Ownership moves to the installed services in the next line, so this plain pointer is kept to
    // read the recorded boxes and is valid only while those services stay installed.
    WindowsWithRecordedBoxes* windows = services.get();
    setUiServices(std::move(services));
    // Forms are opened by name, so they have to be registered before the search asks for its
    // dialog.
    sub_DevicesRegisterModalForms();

    // Cancelled: the search ends at once, without its summary.
    commContext().intWaitAnswers = -1;
    // Queued first, because the search call below blocks inside the modal dialog until this answer
    // closes it.
    AnswerDialogOnceOpen({}, "cmdCancel");
    fkt_CommSearchSerialDevicesExtended();
    EXPECT_EQ(serialSearch().intSearchOk, 0);
    EXPECT_TRUE(windows->boxes.isEmpty());
    // The modal form must be gone again once the search returns.
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmExtendedSerialSearch")), 0);

    // Closed with OK: the search takes the ticked options (here cancelled before its first attempt).
    commContext().intWaitAnswers = 0;
    // With the preset high baud rates left on, data format on and block check off, the count
    // becomes 100 x 6 x 7 = 4200.
    AnswerDialogOnceOpen({{QStringLiteral("chkDataformat"), true}, {QStringLiteral("chkBlockcheck"), false}}, "cmdOK");
    fkt_CommSearchSerialDevicesExtended();
    const SerialSearch& s = serialSearch();
    EXPECT_EQ(s.intSearchOk, -1);
    EXPECT_EQ(s.intSearchDataformat, -1);
    EXPECT_EQ(s.intSearchBlockcheck, 0);
    EXPECT_EQ(s.intSearchBaudHigh, -1);
    EXPECT_EQ(s.lngSearchCombinations, 4200);
    // Fatal on purpose: the lines below index the first box and must not run on an empty list.
    ASSERT_EQ(windows->boxes.size(), 1);
    EXPECT_EQ(windows->boxes[0].text, TextWith(kTextDevicesFound, QStringLiteral("0")));
    EXPECT_EQ(windows->boxes[0].caption, Text(kTextDeviceSearch));
}

TEST_F(ExtendedSearchDialog, UnregisteredWindowCannotBeShown)
{
    // No forms are registered in this test. The call has to come back with false instead of
    // waiting on a window.
    setUiServices(std::make_unique<WindowsWithRecordedBoxes>());
    EXPECT_FALSE(uiServices().showModalForm(QStringLiteral("frmNoSuchWindow"), QString()));
}

TEST_F(ExtendedSearchDialog, PasswordGuardAsksThroughTheRealPrompt)
{
    setUiServices(std::make_unique<WindowsWithRecordedBoxes>());
    sub_DevicesRegisterModalForms();
    appSettings().bytUserlevel = 0;
    sub_SetProgramPassword(QStringLiteral("secret"));
    struct Case { const char* typed; const char* button; int16_t result; };
    // The right password with OK is granted, and Cancel with an empty field is refused.
    for (const Case& c : {Case{"secret", "cmdOK", kGuardGranted}, Case{"", "cmdCancel", kGuardRefused}}) {
        // Armed anew in each round because the action runs only once. The case is copied into the
        // lambda, which runs later, from inside the prompt's own event loop.
        OnceOpen(QStringLiteral("frmValidation"), [c](QWidget* prompt) {
            EXPECT_EQ(prompt->findChild<QLabel*>(QStringLiteral("labText"))->text(), QStringLiteral("Delete?"));
            prompt->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QLatin1String(c.typed));
            prompt->findChild<QPushButton*>(QLatin1String(c.button))->click();
        });
        EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("Delete?")), c.result) << c.button;
    }
}

TEST_F(ExtendedSearchDialog, EveryTextIsShownWholeInEveryLanguage)
{
    for (const int16_t offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // Set before the dialog is built, since the dialog takes its texts while being
        // constructed; hence a new dialog for each language.
        intTextOffset() = offset;
        frmExtendedSerialSearch dialog;
        // Adds the two boxes that are not preset, so all four are ticked and the label shows
        // 33000, five digits instead of four.
        for (QCheckBox* box : {dialog.chkBaudrate2, dialog.chkDataformat})
            box->click();  // the longest count
        dialog.show();
        // Lets the pending show and layout events run, so that the texts are measured at their
        // final sizes.
        QCoreApplication::processEvents();
        EXPECT_EQ(CutOffTexts(&dialog), QStringList()) << offset;
        EXPECT_FALSE(dialog.windowTitle().isEmpty());
        // With TORMELLE_SCREENSHOT_DIR set, the audit saves the window's pictures too.
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&dialog, QStringLiteral("frmExtendedSerialSearch")));
    }
    // The offset is shared state, and the loop would otherwise leave it on Italian.
    intTextOffset() = kTextOffsetEnglish;
}
