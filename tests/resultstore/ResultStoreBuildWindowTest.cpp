// "Build Results Store": the window starts the build and follows it to its end, says when the store is
// switched off, keeps a running build running when it is closed, and reads whole in every language with
// its longest texts. The protocol search says which days it still walks over the files while the store
// is built in the background, and reads whole with the widest of those words in every language.

#include "BuildCases.h"
#include "StoreFixture.h"
#include "common/LayoutAudit.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/frmResultStoreBuild.h"
#include "resultstore/modResultStore.h"
#include "toolbox/WindowChecks.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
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

class SearchWhileBuilt : public BuildCases<StoreTest> {
protected:
    void SetUp() override
    {
        BuildCases<StoreTest>::SetUp();
        LoadWindowTexts();
        intTextOffset() = kTextOffsetEnglish;
    }
    void TearDown() override
    {
        delete frmProtocolSearch::instance();
        intTextOffset() = kTextOffsetEnglish;
        BuildCases<StoreTest>::TearDown();
    }
};

}  // namespace

TEST_F(SearchWhileBuilt, TheSearchSaysWhichDaysItStillWalksWhileTheStoreIsBuiltAndReadsWhole)
{
    WriteArchive(4, 2);
    HoldAt(today.addDays(-8));
    StartStore(true, true);
    ResultStoreBuild* b = ResultStore::instance().build();
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    frmProtocolSearch* w = frmProtocolSearch::Show(nullptr);
    w->strSearchPath = root;
    w->showStoreDays();
    QLabel* panel = w->sbStatusBar->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel_3"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The latest day is read; the three before it are still walked.
    EXPECT_EQ(panel->text(), TextWith(9288, QStringLiteral("3"), ShortDateText(today.addDays(-10)),
                                      ShortDateText(today.addDays(-8))));
    EXPECT_EQ(panel->toolTip(), fkt_SystemGetText(9289));
    // Another folder than the store's: nothing to say.
    w->strSearchPath = dir.path();
    w->showStoreDays();
    EXPECT_FALSE(panel->isVisible());
    w->strSearchPath = root;
    w->showStoreDays();
    EXPECT_TRUE(panel->isVisible());

    EXPECT_FALSE(w->sbPanel2->isVisible()) << "the folder's panel gives its place";
    delete w;

    // The widest of its words in every language, with the widest count of the search beside it.
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(language);
        w = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        w->strSearchPath = root;
        w->showStoreDays();
        panel = w->sbStatusBar->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel_3"));
        ASSERT_TRUE(panel->isVisible());
        panel->setText(TextWith(9288, QStringLiteral("99999"), ShortDateText(QDate(2099, 12, 28)),
                                ShortDateText(QDate(2099, 12, 28))));
        w->sbPanel1->setText(TextWith(9534, QStringLiteral("999999")));
        // The search tabs (the status bar is the window's own, below every tab).
        for (int tab : {0, 1}) {
            w->SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmProtocolSearch_tab%1").arg(tab)));
        }
        delete w;
    }
    intTextOffset() = kTextOffsetEnglish;

    // Built: the panel goes, and the folder's comes back.
    w = frmProtocolSearch::Show(nullptr);
    w->strSearchPath = root;
    w->showStoreDays();
    panel = w->sbStatusBar->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel_3"));
    letGo.store(true);
    ASSERT_TRUE(WaitFor([&] { return !b->running(); }));
    EXPECT_TRUE(b->progress().done);
    w->showStoreDays();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(w->sbPanel2->isVisible());
}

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

// The store's size and its oldest day, read in the background, in every language; a store without
// rows has no oldest day.
TEST_F(BuildWindow, ShowsTheStoresSizeAndItsOldestDayInEveryLanguage)
{
    ResultStoreFacts facts;
    facts.read = true;
    facts.bytes = 3 * 1024 * 1024 + 100;
    facts.oldestDay = 20240501;
    const struct {
        int offset;
        const char* text;
    } cases[] = {{kTextOffsetGerman, "Größe des Speichers: 3 MB, ältester Tag: "},
                 {kTextOffsetEnglish, "Size of the store: 3 MB, oldest day: "},
                 {kTextOffsetFrench, "Taille de la base : 3 Mo, jour le plus ancien : "},
                 {kTextOffsetItalian, "Dimensione dell'archivio: 3 MB, giorno più vecchio: "}};
    for (const auto& c : cases) {
        intTextOffset() = static_cast<int16_t>(c.offset);
        EXPECT_EQ(frmResultStoreBuild::StoreFactsText(facts),
                  QString::fromUtf8(c.text) + ShortDateText(QDate(2024, 5, 1)));
    }
    intTextOffset() = kTextOffsetEnglish;
    ResultStoreFacts empty;
    empty.read = true;
    EXPECT_EQ(frmResultStoreBuild::StoreFactsText(empty), QStringLiteral("Size of the store: 0 MB, oldest day: none"));
    ResultStoreFacts small = empty;
    small.bytes = 4096;
    small.oldestDay = 20240501;
    EXPECT_TRUE(frmResultStoreBuild::StoreFactsText(small).startsWith(QStringLiteral("Size of the store: 1 MB,")));
    ResultStoreFacts unread;
    unread.fault = StoreFault::Busy;
    EXPECT_EQ(frmResultStoreBuild::StoreFactsText(unread), TextWith(9404, StoreFaultText(StoreFault::Busy)));

    // The window reads them from the store: the oldest day of its rows (those the writer stored).
    StartStore();
    for (int d = 0; d < 3; ++d)
        Write(QDate(2024, 5, 3 - d), QStringLiteral("A"), QStringLiteral("K"), QString::number(d));
    ASSERT_TRUE(WaitIdle());
    frmResultStoreBuild* w = frmResultStoreBuild::Show(nullptr);
    ASSERT_TRUE(WaitFor([&] { return w->labStore->text().endsWith(ShortDateText(QDate(2024, 5, 1))); }))
        << w->labStore->text().toStdString();
    EXPECT_TRUE(w->labStore->text().startsWith(QStringLiteral("Size of the store: ")));
    EXPECT_FALSE(w->labStore->text().startsWith(QStringLiteral("Size of the store: 0 MB")));
}

TEST_F(BuildWindow, AStoreSwitchedOffIsSaidAndCannotBeBuilt)
{
    frmResultStoreBuild* w = frmResultStoreBuild::Show(nullptr);
    EXPECT_EQ(w->labStatus->text(), fkt_SystemGetText(9932));
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_TRUE(w->labStore->text().isEmpty());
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
        // With the widest of the store's facts: ten terabytes and the widest day, or the longest fault.
        ResultStoreFacts big;
        big.read = true;
        big.bytes = 9'999'999LL * 1024 * 1024;
        big.oldestDay = 20991228;
        ResultStoreFacts unread;
        unread.fault = StoreFault::NewerSchema;
        for (const QString& status : statuses) {
            for (const ResultStoreFacts& facts : {big, unread}) {
                w.labStatus->setText(status);
                w.labStore->setText(frmResultStoreBuild::StoreFactsText(facts));
                w.cmdStart->setText(fkt_SystemGetText(9925));
                EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&w, QStringLiteral("frmResultStoreBuild")));
            }
        }
    }
}
