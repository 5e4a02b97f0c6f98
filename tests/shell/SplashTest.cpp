// The splash window: its texts, the 16 steps of its progress bar, the logo animation, the custom
// picture, and the unload on the 17th tick.

#include "ShellTestSupport.h"

#include "shell/frmIntro.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Takes over the fresh records and English texts; no test here asks for the main window, so the
// splash runs alone.
class Splash : public ShellWindowTest {};

void Settle()
{
    QCoreApplication::processEvents();
    // Processing events alone does not carry out a deleteLater posted outside a running event
    // loop, so the deferred deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST_F(Splash, ShowsProductVersionDateAndLoading)
{
    frmIntro intro;
    EXPECT_EQ(intro.labProduct->text(), QStringLiteral("Tormelle 4720"));
    EXPECT_EQ(intro.labStartup->text(), Text(3453));
    EXPECT_EQ(intro.labVersion->text(), QStringLiteral("Version: %1.%2.%3 ")
                                            .arg(TORMELLE_VERSION_MAJOR)
                                            .arg(TORMELLE_VERSION_MINOR)
                                            .arg(TORMELLE_VERSION_PATCH));
    EXPECT_EQ(intro.labDate->text(), QStringLiteral("Date: 08.04.2015"));
    EXPECT_EQ(intro.pbStartup->maximum(), kIntroSteps);
    EXPECT_EQ(intro.imgLogo.size(), 14);
    // Both timers already run after construction, which is why the tests below stop the one they
    // step by hand.
    EXPECT_TRUE(intro.Timer1->isActive());
    EXPECT_EQ(intro.Timer1->interval(), 200);
    EXPECT_TRUE(intro.timLogo->isActive());
    EXPECT_EQ(intro.timLogo->interval(), 80);
    EXPECT_TRUE(intro.imgImage->isHidden());
    EXPECT_EQ(intro.size(), QSize(381, 143));
}

// Every text of the splash whole in each language ("Caricamento..." too).
TEST_F(Splash, ReadsWholeInEveryLanguage)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The offset has to change before the window is built, because the constructor fills in
        // the texts. Each language therefore gets its own window.
        intTextOffset() = static_cast<int16_t>(offset);
        frmIntro intro;
        intro.show();
        QCoreApplication::processEvents();
        // The title between its two lines and the frame over the window's edge are the design.
        QStringList cut;
        // Only findings about cut text count; the other kinds are dropped because the design
        // itself causes them.
        for (const LayoutFinding& f : AuditLayoutFindings(&intro, QStringLiteral("frmIntro"), LanguageSuffix(offset)))
            if (f.problem == QLatin1String("text"))
                cut << f.describe();
        EXPECT_LAYOUT_CLEAN(cut);
    }
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(Splash, RunsSixteenStepsAndUnloadsItselfOnTheSeventeenthTick)
{
    // The window deletes itself, so it is made with new and watched through a QPointer, which
    // turns null on deletion.
    QPointer<frmIntro> intro = new frmIntro;
    intro->Timer1->stop();
    // The first tick shows 0 and the sixteenth 15, so the bar never reaches its maximum of 16 in
    // this loop. The next tick unloads the window instead of moving the bar.
    for (int tick = 0; tick < kIntroSteps; ++tick) {
        intro->Timer1_Timer();
        EXPECT_EQ(intro->pbStartup->value(), tick);
    }
    EXPECT_NE(fkt_SystemIsFormLoaded(QStringLiteral("frmIntro")), 0);
    intro->Timer1_Timer();
    Settle();
    EXPECT_TRUE(intro.isNull());
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmIntro")), 0);
}

TEST_F(Splash, LogoAnimationComesRoundAfterFourteenPictures)
{
    frmIntro intro;
    intro.timLogo->stop();
    // Ticks 1 to 13 show the picture of the same index, and tick 14 wraps round to 0.
    for (int tick = 1; tick <= 14; ++tick) {
        intro.timLogo_Timer();
        EXPECT_EQ(intro.logoIndex(), tick % 14);
        EXPECT_FALSE(intro.imgLogo[intro.logoIndex()]->isHidden());
    }
}

// The picture is looked for in the system folder below the program directory while the window is
// built, so the file and the path must both be ready before that. With it found, the logo is
// hidden and its timer does not run.
TEST_F(Splash, CustomPictureReplacesTheLogoAnimation)
{
    const QString folder = tempRoot() + QStringLiteral("/program");
    QDir().mkpath(folder + QStringLiteral("/system"));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/system/CustomBitmap.bmp")));
    appPaths().strProgramDir = folder;
    frmIntro intro;
    EXPECT_FALSE(intro.imgImage->isHidden());
    EXPECT_FALSE(intro.timLogo->isActive());
    EXPECT_TRUE(intro.picLogo->isHidden());
}
