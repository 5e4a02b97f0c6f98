// The window seam: what the headless services and the recorder do with the main window's calls.

#include "toolbox/modServices.h"

#include <gtest/gtest.h>

using namespace tormelle;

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
    RecordingUiServices& rec = installRecordingUiServices();
    uiServices().deviceListChanged();
    uiServices().mainShowStatus();
    uiServices().mainEnableControls(false);
    uiServices().mainEnableControls(true);
    uiServices().mainShowInfoText(true, QStringLiteral("busy"));
    uiServices().mainShowInfoText(false, QStringLiteral("ignored"));
    uiServices().mainSetDeviceListColumns();
    uiServices().mainSetSearchProgress(42);
    EXPECT_TRUE(uiServices().showModalForm(QStringLiteral("frmA"), QString()));
    rec.onShowModalForm = [](const QString& name, const QString& argument) { return name == argument; };
    EXPECT_FALSE(uiServices().showModalForm(QStringLiteral("frmB"), QStringLiteral("x")));
    EXPECT_EQ(rec.deviceListChanges, 1);
    EXPECT_EQ(rec.statusRefreshes, 1);
    EXPECT_EQ(rec.controlsEnabled, (QList<bool>{false, true}));
    EXPECT_EQ(rec.infoTexts, (QStringList{QStringLiteral("busy"), QString()}));
    EXPECT_EQ(rec.columnSizings, 1);
    EXPECT_EQ(rec.searchProgress, (QList<int>{42}));
    ASSERT_EQ(rec.modalForms.size(), 2);
    EXPECT_EQ(rec.modalForms[1].first, QStringLiteral("frmB"));
    EXPECT_EQ(rec.modalForms[1].second, QStringLiteral("x"));
    setUiServices(nullptr);
}
