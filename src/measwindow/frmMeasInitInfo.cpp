/*
 * Builds the wait window in code and drives its progress bar in two phases. The constructor places
 * the controls in twips, fills in the texts, stretches the layout to fit them and starts a timer.
 * Each tick runs pending events and then moves the bar, until the first usable showProgress call
 * sets m_progressGiven and hands the bar over to reported values for good. A click on the button
 * goes to sub_MeasCancelStart; nothing here closes the window.
 */
#include "measwindow/frmMeasInitInfo.h"

#include "curveview/modCurveWindows.h"
#include "measmode/modMeasStart.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace tormelle {

namespace {
constexpr int kTextCancel = 1054;  ///< "Cancel"
}  // namespace

frmMeasInitInfo::frmMeasInitInfo(QWidget* parent) : FormDialog(parent, QStringLiteral("frmMeasInitInfo"), false)
{
    sub_SystemDialogOpened(this);
    // CustomizeWindowHint switches off the default title bar buttons, so the title is the only
    // hint left.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    setDesignSize(kWidth, kHeight);

    fraFrame = new QFrame(this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    SetTwipsGeometry(fraFrame, 60, 0, kWidth - 240, kHeight - 480);
    aniWait = new QLabel(fraFrame);
    aniWait->setObjectName(QStringLiteral("aniWait"));
    SetTwipsGeometry(aniWait, 120, 240, 480, 600);
    labHeader = new QLabel(fraFrame);
    labHeader->setObjectName(QStringLiteral("labHeader"));
    QFont headerFont(QStringLiteral("MS Sans Serif"));
    headerFont.setPointSizeF(13.5);
    labHeader->setFont(headerFont);
    SetTwipsGeometry(labHeader, 720, 120, 4800, 360);
    labText = new QLabel(fraFrame);
    labText->setObjectName(QStringLiteral("labText"));
    labText->setWordWrap(true);
    SetTwipsGeometry(labText, 720, 480, 4800, 660);
    prgProgress = new QProgressBar(fraFrame);
    prgProgress->setObjectName(QStringLiteral("prgProgress"));
    prgProgress->setRange(0, 100);
    prgProgress->setValue(0);
    prgProgress->setTextVisible(false);
    SetTwipsGeometry(prgProgress, 720, 1200, 4800, 240);
    labStation = new QLabel(fraFrame);
    labStation->setObjectName(QStringLiteral("labStation"));
    SetTwipsGeometry(labStation, 720, 1500, 4800, 285);
    cmdCancel = new QPushButton(fraFrame);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The left edge is worked back from the right end of the text column: 720 + 4800 - 1455 = 4065
    // twips.
    SetTwipsGeometry(cmdCancel, 720 + 4800 - 1455, 1845, 1455, 375);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMeasInitInfo::cmdCancel_Click);
    timTimer = new QTimer(this);
    timTimer->setObjectName(QStringLiteral("timTimer"));
    timTimer->setInterval(50);
    connect(timTimer, &QTimer::timeout, this, &frmMeasInitInfo::timTimer_Timer);

    // Load
    sub_SystemRemoveCloseMenu(this);
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(1950));
    labHeader->setText(fkt_SystemGetText(1951));
    labText->setText(TextWith(1952, appPaths().strDeviceKind));
    cmdCancel->setText(fkt_SystemGetText(kTextCancel));
    // Each text has the room it needs in the window's language: the text grows downwards, and what
    // stands below it moves down with the frame and the window.
    int grow = std::max(0, labHeader->sizeHint().height() - labHeader->height());
    labHeader->resize(labHeader->width(), labHeader->height() + grow);
    labText->move(labText->x(), labText->y() + grow);
    // The height is measured for the wrapped text at its present width, so text and width must be
    // set before this.
    const int textGrow = std::max(0, labText->heightForWidth(labText->width()) - labText->height());
    labText->resize(labText->width(), labText->height() + textGrow);
    grow += textGrow;
    // By now grow holds both shares: if the header lacks 4 pixels and the text 10, the text has
    // moved by 4, while these controls move by 14, as much as the frame and window grow.
    for (QWidget* below : std::initializer_list<QWidget*>{prgProgress, labStation, cmdCancel})
        below->move(below->x(), below->y() + grow);
    fraFrame->resize(fraFrame->width(), fraFrame->height() + grow);
    setFixedSize(width(), height() + grow);
    // The animation is only decoration: a missing or unreadable file leaves the window without it.
    const QString animation = ProgramFileNoCase(QStringLiteral("System/Media/hourglass.avi"));
    if (!animation.isEmpty() && QFile::exists(animation)) {
        m_movie = new QMovie(animation, QByteArray(), this);
        if (m_movie->isValid()) {
            aniWait->setMovie(m_movie);
            m_movie->start();
        }
    }
    // Centred only now, because the final height is known after the growth above.
    CenterOnScreen(this);
    timTimer->start();
}

frmMeasInitInfo::~frmMeasInitInfo() { timTimer->stop(); }

void frmMeasInitInfo::cmdCancel_Click()
{
    // Disabled before the call, so that the button takes one click only; nothing here enables it
    // again.
    cmdCancel->setEnabled(false);
    sub_MeasCancelStart();
}

void frmMeasInitInfo::setStation(const QString& text) { labStation->setText(text); }

void frmMeasInitInfo::showProgress(int done, int total)
{
    // Leaving before the flag is set avoids a division by zero and keeps the timer's sweep going.
    if (total <= 0)
        return;
    m_progressGiven = true;
    // Multiplied before the integer division: 3 of 8 gives 300 / 8 = 37, whereas 3 / 8 first would
    // give 0. Results outside the range are clamped to its ends.
    prgProgress->setValue(std::clamp(done * prgProgress->maximum() / total, 0, prgProgress->maximum()));
    // Drawn at once: the start that reports it may let no events run before its next station.
    prgProgress->repaint();
    // Also draws a text given to setStation just before, which alone only schedules a repaint.
    labStation->repaint();
}

void frmMeasInitInfo::timTimer_Timer()
{
    // The start that shows this window may end it while pending events run.
    if (!ProcessPendingEventsKeeps(this))
        return;
    // Once the start tells how far it has come, the bar shows that.
    if (m_progressGiven)
        return;
    // The sweep climbs from 0 to 100 in about five seconds, then starts over at 0.
    if (prgProgress->value() < prgProgress->maximum())
        prgProgress->setValue(prgProgress->value() + 1);
    else
        prgProgress->setValue(0);
}

}  // namespace tormelle
