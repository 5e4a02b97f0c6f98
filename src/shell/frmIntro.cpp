/*
 * Builds the splash window from fixed design measures in twips and lets two timers run it. The
 * constructor does the whole loading: it makes the labels and the bar, chooses between the user's
 * picture and the logo animation, fills in the texts, centres the window and starts Timer1 last.
 * Timer1_Timer then moves the bar along with m_step and ends in unload, while timLogo_Timer steps
 * m_logoIndex through the logo frames. Showing the window is left to its creator.
 */
#include "shell/frmIntro.h"

#include "shell/ShellIcons.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

namespace tormelle {

namespace {

// Centres the line on y: the frame is 30 twips high and starts 15 above, so y = 840 covers 825 to
// 855.
QFrame* HorizontalLine(QWidget* parent, const QString& name, double x1, double x2, double y)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SetTwipsGeometry(line, x1, y - 15, x2 - x1, 30);
    return line;
}

}  // namespace

frmIntro::frmIntro(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    sub_SystemDialogOpened(this);
    setObjectName(QStringLiteral("frmIntro"));
    // unload just calls close(); this attribute is what then frees the window, so the object has
    // to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(appPaths().strProductTitle);
    setFixedSize(TwipsToPixels(5715), TwipsToPixels(2145));

    fraFrame = new QFrame(this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    fraFrame->setFrameShape(QFrame::Box);
    SetTwipsGeometry(fraFrame, 45, -45, 5630, 2150);

    labProduct = new QLabel(fraFrame);
    labProduct->setObjectName(QStringLiteral("labProduct"));
    labProduct->setAlignment(Qt::AlignCenter);
    labProduct->setAttribute(Qt::WA_TranslucentBackground);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(33.75);
    titleFont.setBold(true);
    labProduct->setFont(titleFont);
    SetTwipsGeometry(labProduct, 120, 120, 5445, 855);

    linLine1 = HorizontalLine(fraFrame, QStringLiteral("linLine1"), 150, 750, 840);
    linLine2 = HorizontalLine(fraFrame, QStringLiteral("linLine2"), 1230, 5460, 840);

    picLogo = new QLabel(fraFrame);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    SetTwipsGeometry(picLogo, 120, 1020, 1095, 1005);
    picLogo->hide();
    imgLogo = CreateLogoFrameLabels(picLogo);

    imgImage = new QLabel(fraFrame);
    imgImage->setObjectName(QStringLiteral("imgImage"));
    imgImage->setScaledContents(true);
    imgImage->setFrameShape(QFrame::Box);
    SetTwipsGeometry(imgImage, 120, 990, 1095, 1035);
    imgImage->hide();

    labStartup = new QLabel(fraFrame);
    labStartup->setObjectName(QStringLiteral("labStartup"));
    SetTwipsGeometry(labStartup, 4260, 1380, 1035, 255);

    pbStartup = new QProgressBar(fraFrame);
    pbStartup->setObjectName(QStringLiteral("pbStartup"));
    pbStartup->setTextVisible(false);
    SetTwipsGeometry(pbStartup, 4260, 1620, 1215, 180);

    QFont smallFont(QStringLiteral("Arial"));
    smallFont.setPointSizeF(8.25);
    labDate = new QLabel(fraFrame);
    labDate->setObjectName(QStringLiteral("labDate"));
    labDate->setFont(smallFont);
    SetTwipsGeometry(labDate, 1320, 1590, 3495, 255);

    labVersion = new QLabel(fraFrame);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setFont(smallFont);
    labVersion->move(TwipsToPixels(1320), TwipsToPixels(1830));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &frmIntro::Timer1_Timer);
    timLogo = new QTimer(this);
    timLogo->setObjectName(QStringLiteral("timLogo"));
    timLogo->setInterval(80);
    connect(timLogo, &QTimer::timeout, this, &frmIntro::timLogo_Timer);

    // Load: the custom picture replaces the logo animation.
    if (fkt_FileSetCustomBitmap(imgImage) != 0) {
        imgImage->show();
    } else {
        // 12 twips per pixel is a screen of 120 DPI (1440 / 120), where the logo frames sit
        // further in.
        const bool largeFonts = appPaths().dblTwipsPerPixel == 12;
        for (QLabel* image : imgLogo) {
            image->move(TwipsToPixels(largeFonts ? 150 : 60), TwipsToPixels(largeFonts ? 180 : 90));
            image->hide();
        }
        m_logoIndex = 0;
        timLogo->start();
        picLogo->show();
    }
    pbStartup->setMaximum(kIntroSteps);
    pbStartup->setValue(0);
    setWindowIcon(ProgramIcon());
    fkt_FileSetCustomIcon(this);
    labProduct->setText(appPaths().strProductTitle);
    labStartup->setText(fkt_SystemGetText(3453));
    // As designed, or as wide as the language's text needs, ending where the progress bar ends.
    const int startupRight = pbStartup->geometry().right();
    const int startupWidth = std::max(labStartup->width(), CaptionRoom(labStartup).width());
    // The label keeps its designed left edge while its text fits. At 15 twips per pixel the bar
    // covers pixels 284 to 364, so a text of 100 pixels starts at 364 + 1 - 100 = 265 and grows to
    // the left.
    labStartup->setGeometry(std::min(labStartup->x(), startupRight + 1 - startupWidth), labStartup->y(), startupWidth,
                            labStartup->height());
    labVersion->setText(VersionText());
    labVersion->adjustSize();
    labDate->setText(DateText());

    CenterOnScreen(this);
    Timer1->start();
}

QString frmIntro::VersionText()
{
    return fkt_SystemGetText(6300) + QLatin1Char(' ')
        + QStringLiteral("%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH)
        + QLatin1Char(' ');
}

QString frmIntro::DateText() { return fkt_SystemGetText(6301) + QLatin1Char(' ') + QLatin1String(kReleaseDate); }

void frmIntro::Timer1_Timer()
{
    // The bar gets m_step before it is raised, so the first 16 ticks show 0 to 15 and the tick
    // that finds 16 unloads, 3.4 seconds after the start. Raising the step before the events run
    // keeps a tick handled in between from repeating one.
    if (m_step < kIntroSteps) {
        pbStartup->setValue(m_step);
        ++m_step;
        ProcessPendingEvents();
        return;
    }
    unload();
}

void frmIntro::timLogo_Timer()
{
    if (imgLogo.isEmpty())
        return;
    imgLogo[m_logoIndex]->hide();
    // With 14 frames, 13 is followed by 0. The very first tick hides frame 0, which was not shown
    // yet, and shows frame 1.
    m_logoIndex = m_logoIndex >= imgLogo.size() - 1 ? 0 : m_logoIndex + 1;
    imgLogo[m_logoIndex]->show();
}

void frmIntro::unload()
{
    // Both timers stop first, because the window lives on until the event loop deletes it and a
    // tick in between would still be handled.
    Timer1->stop();
    timLogo->stop();
    close();
}

}  // namespace tormelle
