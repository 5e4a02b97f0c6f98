#include "common/TestSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(PrinterList, NamedPrinterElseDefaultElseNothing)
{
    const QStringList printers{QStringLiteral("Office"), QStringLiteral("Shop floor"), QStringLiteral("PDF")};
    EXPECT_EQ(PrinterListSelection(printers, QStringLiteral("PDF"), QStringLiteral("Office")), 2);
    EXPECT_EQ(PrinterListSelection(printers, QStringLiteral("Gone"), QStringLiteral("Shop floor")), 1);
    EXPECT_EQ(PrinterListSelection(printers, QStringLiteral("Gone"), QStringLiteral("Also gone")), -1);
}

TEST(PrinterList, ComboHoldsAnEntryEvenWithoutPrinters)
{
    QComboBox combo;
    sub_SystemFillPrinterList(&combo, QStringLiteral("none"));
    EXPECT_GE(combo.count(), 1);
}

TEST(MinimumSize, TooNarrowWindowIsWidenedAndNotLaidOut)
{
    appPaths().dblTwipsPerPixel = 15;
    QWidget form;
    form.resize(500, 600);
    form.show();
    // 7500 twips wide, minimum 11055: widened, caller skips its layout this time. The sizes are outer
    // sizes: the frame counts.
    EXPECT_EQ(fkt_SystemCheckFormMinSize(&form, 11055, 7800, 7500, 9000), -1);
    EXPECT_EQ(form.frameGeometry().width(), 737);
    EXPECT_EQ(fkt_SystemCheckFormMinSize(&form, 11055, 7800, 11055, 9000), 1);
    EXPECT_EQ(fkt_SystemCheckFormMinSize(&form, 11055, 7800, 2000, 9000), -1) << "minimized or being built";
    EXPECT_EQ(fkt_SystemCheckFormMinSize(&form, 11055, 7800, 11055, 7000), -1);
    EXPECT_EQ(form.frameGeometry().height(), 520);
}

TEST(RemoveCloseMenu, TitleBarLosesItsCloseButton)
{
    QWidget form;
    sub_SystemRemoveCloseMenu(&form);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(OpenFolder, UncreatableFolderIsReportedWithThePathAsGiven)
{
    auto& rec = installRecordingUiServices();
    const QString blocker = test::writeTempFile(QStringLiteral("file"), "x");
    EXPECT_EQ(fkt_FileOpenFolderInExplorer(blocker + QStringLiteral("/sub")), -1);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes[0].text.contains(blocker + QStringLiteral("/sub")));
    EXPECT_EQ(rec.boxes[0].caption, fkt_SystemGetText(4073));
    setUiServices(nullptr);
}

TEST(LocaleInfo, SeparatorsCountryAndUnknownTypes)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(fkt_SystemGetLocaleInfo(german, 0x0E), QStringLiteral(","));
    EXPECT_EQ(fkt_SystemGetLocaleInfo(german, 0x05), QStringLiteral("49"));
    EXPECT_TRUE(fkt_SystemGetLocaleInfo(german, 0x7777).isEmpty());
}
