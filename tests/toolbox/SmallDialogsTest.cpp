/*
 * Checks the memory window and the tip window on fixed input: a replaced memory source supplies
 * the figures, and tip files written below a temporary program folder supply the tips. Paths,
 * language, text offset and the place in the tips are global state. The setup therefore gives each
 * test a known start, and a tip test sets its folder and language before it makes a window,
 * because the window has its first tip as soon as it is made.
 */
#include "WindowChecks.h"
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmMemory.h"
#include "toolbox/frmProtocolTip.h"
#include "toolbox/modMemory.h"
#include "toolbox/modText.h"
#include "toolbox/modTips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class SmallDialogs : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = static_cast<int16_t>(GetParam());
        // Set after the paths are initialised, so that a fixed point stands here whatever the
        // system uses.
        appPaths().strDecimalSep = QStringLiteral(".");
        // The place in the tips outlives a window; without the reset a test would start at the tip
        // where the one before it stopped.
        resetTipState();
    }
    // An empty function takes the test's source away. It must not stay, since a source may refer
    // to a local variable of the finished test.
    void TearDown() override { setMemoryStatusSource({}); }
};

constexpr uint64_t kMiB = 1024 * 1024;

// Only the free physical memory varies between calls; every other figure is fixed, so the expected
// texts can be written out.
MemoryStatus FakeStatus(uint64_t availPhys)
{
    MemoryStatus s;
    s.memoryLoad = 50;
    s.totalPhys = 1024 * kMiB;
    s.availPhys = availPhys;
    s.totalPageFile = 2048 * kMiB;
    s.availPageFile = 2000 * kMiB;
    // The shift is done in 64 bits, as 1 << 47 would not fit an int.
    s.totalVirtual = uint64_t{1} << 47;
    s.availVirtual = (uint64_t{1} << 47) - 100 * kMiB;
    return s;
}

}  // namespace

TEST_P(SmallDialogs, MemoryWindowShowsTheFiguresAndFollowsThem)
{
    uint64_t free = 512 * kMiB;
    // Captures the variable by reference, so that a later change of free reaches the window with
    // its next refresh, without setting a new source.
    setMemoryStatusSource([&] { return FakeStatus(free); });
    frmMemory w;
    w.show();
    EXPECT_EQ(w.windowTitle(), fkt_SystemGetText(1500));
    EXPECT_EQ(w.fraMemoryInformation->title(), fkt_SystemGetText(1501));
    EXPECT_EQ(w.labAvailVirtual->text(), fkt_SystemGetText(1508));
    EXPECT_EQ(w.cmdOk->text(), fkt_SystemGetText(1514));
    EXPECT_EQ(w.txtMemoryLoad->text(), QStringLiteral("50 %"));
    // 512 MiB are 512 * 1024 = 524288 K; the 256 MiB set further down make 262144 K.
    EXPECT_EQ(w.txtAvailPhys->text(), QStringLiteral("524288 K") + fkt_SystemGetText(1509));
    EXPECT_FALSE(w.cmdOptimize->isVisible());
    EXPECT_FALSE(w.pgbProgress->isVisible());
    EXPECT_EQ(test::CutOffTexts(&w), QStringList());

    free = 256 * kMiB;
    QElapsedTimer t;
    t.start();
    // Lets the window's timer run and stops as soon as the new figure stands. The 1000 ms are only
    // an upper limit, which leaves a slow machine room beyond the 100 ms of one refresh.
    while (t.elapsed() < 1000 && !w.txtAvailPhys->text().startsWith(QStringLiteral("262144")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(w.txtAvailPhys->text(), QStringLiteral("262144 K") + fkt_SystemGetText(1509)) << "the 100 ms refresh";
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(SmallDialogs, MemoryOptimisationShowsItsProgressInTheWindow)
{
    setMemoryStatusSource([] {
        MemoryStatus s = FakeStatus(64 * kMiB);
        // Lowers the reported total to 61440 bytes for this run; the free figure stays at 64 MiB,
        // so the two do not fit together.
        s.totalPhys = 60 * 1024;
        return s;
    });
    frmMemory w;
    w.show();
    QStringList captions;
    // The percentages stand in the title only in passing, so every change is collected for the
    // checks after the run.
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { captions.append(t); });
    w.cmdOptimize_Click();
    // Entry n carries n * 5 percent: entry 1 shows 5%, entry 20 shows 100%. With entry 0 before
    // them and the closing title after them that makes at least 22.
    ASSERT_GE(captions.size(), 22);
    EXPECT_EQ(captions[1], fkt_SystemGetText(1510) + QStringLiteral(".... [5%] ") + fkt_SystemGetText(1511) + QStringLiteral("..."));
    EXPECT_EQ(captions[20], fkt_SystemGetText(1510) + QStringLiteral(".... [100%] ") + fkt_SystemGetText(1511) + QStringLiteral("..."));
    EXPECT_EQ(w.windowTitle(), fkt_SystemGetText(1512));
    EXPECT_FALSE(w.pgbProgress->isVisible());
}

TEST_P(SmallDialogs, TipWindowCyclesTheTipsAndKeepsItsPlace)
{
    const QString folder = test::tempRoot() + QStringLiteral("/program");
    appPaths().strProgramDir = folder;
    appSettings().bytLanguage = GetParam() == kTextOffsetGerman ? 0 : 1;
    const QString file = TipFilePath(false, appSettings().bytLanguage);
    // writeTempFile takes a path below the temporary root, so the root and the slash after it are
    // cut off the full path.
    test::writeTempFile(file.mid(test::tempRoot().size() + 1), "Tipp eins\r\nTipp zwei\r\nTipp drei\r\n");
    {
        frmProtocolTip w;
        w.show();
        EXPECT_EQ(w.windowTitle(), fkt_SystemGetText(9450));
        EXPECT_EQ(w.labYouShouldKnow->text(), fkt_SystemGetText(9451));
        EXPECT_EQ(w.lblTipText->text(), QStringLiteral("Tipp eins"));
        EXPECT_EQ(test::CutOffTexts(&w), QStringList());
        QTest::mouseClick(w.cmdNextTip, Qt::LeftButton);
        EXPECT_EQ(w.lblTipText->text(), QStringLiteral("Tipp zwei"));
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible()) << "Esc closes the window";
    }
    frmProtocolTip again;
    // The first window showed tips one and two. The next one goes on with three instead of
    // repeating two, so the place is moved on for the following window.
    EXPECT_EQ(again.lblTipText->text(), QStringLiteral("Tipp drei"));
    QTest::mouseClick(again.cmdNextTip, Qt::LeftButton);
    QTest::mouseClick(again.cmdNextTip, Qt::LeftButton);
    QTest::mouseClick(again.cmdNextTip, Qt::LeftButton);
    // Three clicks over three tips pass one and two and arrive at three again; the fourth click
    // then gives one.
    EXPECT_EQ(again.lblTipText->text(), QStringLiteral("Tipp drei"));
    QTest::mouseClick(again.cmdNextTip, Qt::LeftButton);
    EXPECT_EQ(again.lblTipText->text(), QStringLiteral("Tipp eins"));
}

TEST_P(SmallDialogs, TipWindowShowsTheTipsItsOpenerAsksFor)
{
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    // The same language in both runs, since only the English files are written here; the test
    // parameter changes nothing but the window's own texts.
    appSettings().bytLanguage = 1;
    test::writeTempFile(QStringLiteral("program/System/TipProtocolEN.txt"), "protocol tip\n");
    test::writeTempFile(QStringLiteral("program/System/TipProgramEN.txt"), "program tip\n");
    // The viewers ask for the protocol tips; the editors for theirs, also while a viewer is open.
    QWidget viewer;
    // This object only has to exist: the second round must show the program tip in spite of it,
    // because the flag given to the constructor chooses the file.
    viewer.setObjectName(QStringLiteral("frmProtocol"));
    for (const bool protocolTips : {true, false}) {
        frmProtocolTip w(nullptr, protocolTips);
        EXPECT_EQ(w.lblTipText->text(), protocolTips ? QStringLiteral("protocol tip") : QStringLiteral("program tip"));
    }
}

TEST_P(SmallDialogs, TipWindowNamesADamagedFileAndShowsNothingOfIt)
{
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    appSettings().bytLanguage = GetParam() == kTextOffsetGerman ? 0 : 1;
    const QString file = TipFilePath(false, appSettings().bytLanguage);
    // The length is given because the data holds zero bytes; taken as a plain C string it would
    // end at the first of them.
    test::writeTempFile(file.mid(test::tempRoot().size() + 1), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    frmProtocolTip w;
    w.show();
    // The message takes the place of the tip and is built in two steps: the inner text gives the
    // reason, the outer one adds the file's path.
    EXPECT_EQ(w.lblTipText->text(), TextWith(9851, QDir::toNativeSeparators(file), TextWith(9834, QStringLiteral("2"))));
    EXPECT_EQ(test::CutOffTexts(&w), QStringList());
    QTest::mouseClick(w.cmdNextTip, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible()) << "the buttons stay usable";
}

TEST_P(SmallDialogs, TipWindowNamesAnEmptyFile)
{
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    appSettings().bytLanguage = GetParam() == kTextOffsetGerman ? 0 : 1;
    const QString file = TipFilePath(true, appSettings().bytLanguage);
    // A lone line end holds no tip, so the file is reported as empty although it is two bytes
    // long.
    test::writeTempFile(file.mid(test::tempRoot().size() + 1), "\r\n");
    frmProtocolTip w(nullptr, true);
    w.show();
    EXPECT_EQ(w.lblTipText->text(), TextWith(9851, QDir::toNativeSeparators(file), fkt_SystemGetText(9833)));
    EXPECT_EQ(test::CutOffTexts(&w), QStringList());
    QTest::mouseClick(w.cmdNextTip, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible()) << "the buttons stay usable";
}

TEST_P(SmallDialogs, TipWindowNamesAMissingFileInGerman)
{
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    // No tip file is written for this language. The message is expected in German in both runs, so
    // it does not follow the text offset.
    appSettings().bytLanguage = 2;
    frmProtocolTip w;
    w.show();
    EXPECT_EQ(w.lblTipText->text(), QStringLiteral("Die Datei ") + TipFilePath(false, 2) + QStringLiteral(" wurde nicht gefunden!"));
    EXPECT_EQ(test::CutOffTexts(&w), QStringList());
    QTest::mouseClick(w.cmdNextTip, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible()) << "the buttons stay usable";
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// The offset serves twice: SetUp selects the window texts with it, and several tip tests derive
// the language of the tip file from it.
INSTANTIATE_TEST_SUITE_P(Languages, SmallDialogs, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });
