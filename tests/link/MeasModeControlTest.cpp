/*
 * Checks the two controls that can stand behind measModeControl(). The default one knows whether a
 * measuring window has announced itself but answers -1 to starts and uploads; the recorder notes
 * calls as text and answers from hooks. The control is global, so the recorder has to be removed
 * at the end.
 */
#include "link/LinkWindows.h"
#include "link/MeasModeControl.h"
#include "toolbox/modServices.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(MeasModeControl, HeadlessControlSeesTheWindowAsItToldTheLinkAndCannotStart)
{
    installRecordingUiServices();
    MeasModeControl& control = measModeControl();
    EXPECT_FALSE(control.isMeasWindowLoaded());
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    EXPECT_TRUE(control.isMeasWindowLoaded());
    EXPECT_EQ(control.startMeasMode(0, -1), -1);
    EXPECT_EQ(control.uploadDevice(0, QStringLiteral("x.par"), 0, 1, 1), -1);
    setUiServices(nullptr);
}

TEST(MeasModeControl, RecorderKeepsEveryCallAndAnswersFromItsHooks)
{
    RecordingMeasModeControl& rec = installRecordingMeasModeControl();
    // Answers 1 just for a PLC answer of -1, so the two starts below prove that the hook receives
    // the arguments.
    rec.onStart = [](int16_t, int16_t answerPlc) -> int16_t { return answerPlc == -1 ? 1 : -1; };
    EXPECT_EQ(measModeControl().startMeasMode(0, -1), 1);
    EXPECT_EQ(measModeControl().startMeasMode(0, 0), -1);
    measModeControl().quitMeasMode();
    EXPECT_EQ(measModeControl().uploadDevice(2, QStringLiteral("a.par"), 0, 1, 1), 1);
    EXPECT_EQ(rec.calls, (QStringList{"start 0 -1", "start 0 0", "quit", "upload 2 a.par"}));
    ASSERT_EQ(rec.uploads.size(), 1);
    EXPECT_EQ(rec.uploads[0].progressItem, 1);
    setMeasModeControl(nullptr);
    EXPECT_EQ(measModeControl().startMeasMode(0, -1), -1);
}
