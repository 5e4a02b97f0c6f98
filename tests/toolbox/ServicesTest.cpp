// The window seam: what the headless services and the recorder do with the main window's calls.

#include "toolbox/modServices.h"

#include <gtest/gtest.h>
#include <iterator>

using namespace tormelle;

// Without installed services a modal window is answered with false, since nobody could have
// confirmed it. The calls meant for the main window have no result to check; they only have to
// return.
TEST(UiServicesSeam, WithoutWindowsNoModalWindowCanBeShown)
{
    setUiServices(nullptr);
    EXPECT_FALSE(uiServices().showModalForm(QStringLiteral("frmValidation"), QStringLiteral("question")));
    uiServices().deviceListChanged();
    uiServices().mainShowStatus();
    uiServices().mainEnableControls(false);
    uiServices().mainShowInfoText(true, QStringLiteral("text"));
    uiServices().mainSetDeviceListColumns();
    uiServices().mainSetSearchProgress(5);
}

TEST(UiServicesSeam, RecorderKeepsTheMainWindowCallsAndAnswersModalWindowsFromItsHook)
{
    // The recorder becomes the current services, so what goes in through uiServices() can be read
    // back from rec.
    RecordingUiServices& rec = installRecordingUiServices();
    uiServices().deviceListChanged();
    uiServices().mainShowStatus();
    uiServices().mainEnableControls(false);
    uiServices().mainEnableControls(true);
    uiServices().mainShowInfoText(true, QStringLiteral("busy"));
    uiServices().mainShowInfoText(false, QStringLiteral("ignored"));
    uiServices().mainSetDeviceListColumns();
    uiServices().mainSetSearchProgress(42);
    // As long as no hook is set, the recorder answers true.
    EXPECT_TRUE(uiServices().showModalForm(QStringLiteral("frmA"), QString()));
    // The hook now decides: "frmB" and "x" differ, so the next call gets false. The call is
    // recorded all the same.
    rec.onShowModalForm = [](const QString& name, const QString& argument) { return name == argument; };
    EXPECT_FALSE(uiServices().showModalForm(QStringLiteral("frmB"), QStringLiteral("x")));
    EXPECT_EQ(rec.deviceListChanges, 1);
    EXPECT_EQ(rec.statusRefreshes, 1);
    EXPECT_EQ(rec.controlsEnabled, (QList<bool>{false, true}));
    // Hiding the info text is kept as an empty entry; the text passed along with false is dropped.
    EXPECT_EQ(rec.infoTexts, (QStringList{QStringLiteral("busy"), QString()}));
    EXPECT_EQ(rec.columnSizings, 1);
    EXPECT_EQ(rec.searchProgress, (QList<int>{42}));
    ASSERT_EQ(rec.modalForms.size(), 2);
    EXPECT_EQ(rec.modalForms[1].first, QStringLiteral("frmB"));
    EXPECT_EQ(rec.modalForms[1].second, QStringLiteral("x"));
    setUiServices(nullptr);
}

TEST(UiServicesSeam, ABoxWhereNobodyAttendsBecomesANoticeAnsweredWithTheButtonThatChangesNothing)
{
    RecordingUiServices& rec = installRecordingUiServices();
    EXPECT_FALSE(fkt_SystemIsUnattended());
    // A person began it: the box, with the recorder's default answer.
    EXPECT_EQ(sub_SystemMsgBox(QStringLiteral("asked"), vbYesNo, QStringLiteral("Caption"), 7), vbYes);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.notices.isEmpty());

    struct Case {
        int style;
        int answer;
    };
    // Expected answers: Cancel where the box offers it, otherwise No or Abort, and OK where it is
    // the only button. The icon flags added to two of the styles must not change the choice.
    const Case cases[] = {{vbOKOnly | vbInformation, vbOK}, {vbOKCancel, vbCancel},        {vbAbortRetryIgnore, vbAbort},
                          {vbYesNoCancel, vbCancel},        {vbYesNo | vbQuestion, vbNo}, {vbRetryCancel, vbCancel}};
    // The count may already stand above zero, so only its growth is compared: six cases must add
    // six.
    const uint64_t before = fkt_SystemNoticeCount();
    {
        // Holds until the end of the block. Scopes nest, and each one brings back the state it
        // found, as the checks after both blocks show.
        const UnattendedScope unattended;
        EXPECT_TRUE(fkt_SystemIsUnattended());
        for (const Case& c : cases)
            EXPECT_EQ(sub_SystemMsgBox(QStringLiteral("text"), c.style, QStringLiteral("Caption"), 42), c.answer) << c.style;
        {
            // A person's own action inside it asks again.
            const UnattendedScope attended(false);
            EXPECT_FALSE(fkt_SystemIsUnattended());
        }
        EXPECT_TRUE(fkt_SystemIsUnattended());
    }
    EXPECT_FALSE(fkt_SystemIsUnattended());
    // The single box is the one from the attended call at the top.
    EXPECT_EQ(rec.boxes.size(), 1) << "no box while nobody attends";
    ASSERT_EQ(rec.notices.size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_EQ(fkt_SystemNoticeCount(), before + std::size(cases));
    EXPECT_EQ(rec.notices[0].text, QStringLiteral("text"));
    EXPECT_EQ(rec.notices[0].caption, QStringLiteral("Caption"));
    EXPECT_EQ(rec.notices[0].code, 42);
    EXPECT_EQ(rec.notices[0].style, vbOKOnly | vbInformation);
    // Takes the recorder out again, so that later tests do not report into it.
    setUiServices(nullptr);
}
