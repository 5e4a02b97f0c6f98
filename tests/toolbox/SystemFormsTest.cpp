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

// The least size a window checks is its own from then on: a user cannot drag it smaller, however
// small (also below the 3000 twips under which the check takes the window for minimised), and the
// window takes no layout pass at a size that cuts its controls.
TEST(MinimumSize, TheCheckedLeastSizeHoldsForEveryLaterSize)
{
    appPaths().dblTwipsPerPixel = 15;
    QWidget form;
    form.resize(800, 600);
    form.show();
    const int frameWidth = form.frameGeometry().width() - form.width();
    const int frameHeight = form.frameGeometry().height() - form.height();
    ASSERT_EQ(fkt_SystemCheckFormMinSize(&form, 11055, 7800, (800 + frameWidth) * 15, (600 + frameHeight) * 15), 1);
    for (const QSize asked : {QSize(100, 100), QSize(1, 1), QSize(700, 40)}) {
        form.resize(asked);
        EXPECT_GE(form.frameGeometry().width(), 737) << asked.width() << "x" << asked.height();
        EXPECT_GE(form.frameGeometry().height(), 520) << asked.width() << "x" << asked.height();
    }
    // A smaller least size asked later lets the window be made that small.
    ASSERT_EQ(fkt_SystemCheckFormMinSize(&form, 6000, 3000, form.frameGeometry().width() * 15, form.frameGeometry().height() * 15), 1);
    form.resize(100, 100);
    EXPECT_EQ(form.frameGeometry().width(), 400);
    EXPECT_EQ(form.frameGeometry().height(), 200);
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
