// "Build Results Store": the window starts the build and follows it to its end, says when the store is
// switched off, keeps a running build running when it is closed, and reads whole in every language with
// its longest texts.

#include "StoreFixture.h"
#include "common/LayoutAudit.h"
#include "protocols/frmResultStoreBuild.h"
#include "resultstore/modResultStore.h"
#include "toolbox/WindowChecks.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class BuildWindow : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        LoadWindowTexts();
        intTextOffset() = kTextOffsetEnglish;
    }
    void TearDown() override
    {
        delete frmResultStoreBuild::instance();
        StoreTest::TearDown();
    }
};

}  // namespace

TEST_F(BuildWindow, StartBuildsEveryDayAndTheWindowFollowsItToTheEnd)
{
    for (int d = 0; d < 3; ++d)
        Write(QDate(2024, 5, 1 + d), QStringLiteral("A"), QStringLiteral("K"), QString::number(d));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    frmResultStoreBuild* w = frmResultStoreBuild::Show(nullptr);
    EXPECT_EQ(w->windowTitle(), fkt_SystemGetText(9921));
    EXPECT_EQ(w->cmdStart->text(), fkt_SystemGetText(9924));
    EXPECT_EQ(w->labStatus->text(), fkt_SystemGetText(9933));
    EXPECT_TRUE(w->labFolder->text().contains(QDir::toNativeSeparators(root)));
    QTest::mouseClick(w->cmdStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return w->labStatus->text() == TextWith(9929, QStringLiteral("3")); }));
    EXPECT_EQ(w->prgBuild->maximum(), 3);
    EXPECT_EQ(w->prgBuild->value(), 3);
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_EQ(Search(true).storeFolders, 3);
    // Closed, it is the same window the command shows again.
    QTest::mouseClick(w->cmdClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(frmResultStoreBuild::Show(nullptr), w);
}

TEST_F(BuildWindow, AStoreSwitchedOffIsSaidAndCannotBeBuilt)
{
    frmResultStoreBuild* w = frmResultStoreBuild::Show(nullptr);
    EXPECT_EQ(w->labStatus->text(), fkt_SystemGetText(9932));
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
}

TEST_F(BuildWindow, ReadsWholeInEveryLanguageWithItsLongestTexts)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmResultStoreBuild w;
        w.show();
        w.timProgress->stop();
        // The longest of its lines: a build cancelled late in a long archive, the day being read.
        const QStringList statuses = {
            TextWith(9928, QStringLiteral("99999"), QStringLiteral("99999"), ShortDateText(QDate(2099, 12, 28)),
                     QStringLiteral("9999999999")),
            TextWith(9930, QStringLiteral("99999"), QStringLiteral("99999")),
            TextWith(9931, StoreFaultText(StoreFault::NewerSchema)), fkt_SystemGetText(9932)};
        for (const QString& status : statuses) {
            w.labStatus->setText(status);
            w.cmdStart->setText(fkt_SystemGetText(9925));
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&w, QStringLiteral("frmResultStoreBuild")));
        }
    }
}
