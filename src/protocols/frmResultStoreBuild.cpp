/*
 * Drives the one window that starts, follows and cancels a build of the results store and shows
 * the store's size and oldest day. The build is polled: timProgress_Timer() takes a copy of its
 * progress and sets bar, buttons and texts from it, and the handlers of Start and Cancel call it
 * directly after acting. The store's facts come by a separate path, requested by
 * refreshStoreFacts() and delivered to a callback that fills labStore. m_unfinished and
 * m_wasRunning carry from one look to the next what a single copy of the progress does not tell.
 */
#include "protocols/frmResultStoreBuild.h"

#include "resultstore/ResultStoreBuild.h"
#include "resultstore/modResultStore.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tormelle {

namespace {

constexpr int kTextCaption = 9921;
constexpr int kTextInfo = 9922;
constexpr int kTextFolder = 9923;
constexpr int kTextStart = 9924;
constexpr int kTextContinue = 9925;
constexpr int kTextCancel = 9926;
constexpr int kTextClose = 9927;
constexpr int kTextDay = 9928;
constexpr int kTextDone = 9929;
constexpr int kTextCancelled = 9930;
constexpr int kTextStopped = 9931;
constexpr int kTextOff = 9932;
constexpr int kTextReady = 9933;
constexpr int kTextStoreFacts = 9402;   ///< "Size of the store: %% MB, oldest day: %%"
constexpr int kTextNoDay = 9403;        ///< "none"
constexpr int kTextFactsUnread = 9404;  ///< "The store's size and oldest day cannot be read: %%"
/// The store's facts are read again after this many looks at the build (of 200 ms).
constexpr int kFactsTicks = 25;

// A QPointer goes null by itself when the window is destroyed, for instance together with its
// parent, so Show() then makes a new window instead of using a dangling pointer.
QPointer<frmResultStoreBuild>& OpenWindow()
{
    static QPointer<frmResultStoreBuild> window;
    return window;
}

QString DayText(int32_t day)
{
    // The day is one packed number, year * 10000 + month * 100 + day: 20240315 gives 20240315 /
    // 10000 = 2024, 20240315 / 100 % 100 = 3 and 20240315 % 100 = 15.
    return ShortDateText(QDate(day / 10000, day / 100 % 100, day % 100));
}

}  // namespace

frmResultStoreBuild::frmResultStoreBuild(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmResultStoreBuild"), true)
{
    setModal(false);
    // Closing must keep the object, because the next Show() reuses it with its m_unfinished and
    // m_wasRunning.
    setAttribute(Qt::WA_DeleteOnClose, false);
    labInfo = new QLabel(this);
    labInfo->setObjectName(QStringLiteral("labInfo"));
    labInfo->setWordWrap(true);
    labFolder = new ElidingLabel(this);
    labFolder->setObjectName(QStringLiteral("labFolder"));
    prgBuild = new QProgressBar(this);
    prgBuild->setObjectName(QStringLiteral("prgBuild"));
    prgBuild->setRange(0, 1);
    prgBuild->setValue(0);
    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setWordWrap(true);
    labStore = new QLabel(this);
    labStore->setObjectName(QStringLiteral("labStore"));
    labStore->setWordWrap(true);
    cmdStart = new QPushButton(this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* b : {cmdStart, cmdCancel, cmdClose})
        b->setMinimumWidth(TwipsToPixels(1215));
    timProgress = new QTimer(this);
    timProgress->setObjectName(QStringLiteral("timProgress"));
    // This is also the unit of m_ticks: 25 looks of 200 ms make 5 seconds between two readings of
    // the facts, so a change here shifts that period too.
    timProgress->setInterval(200);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdClose);
    auto* main = new QVBoxLayout(this);
    main->addWidget(labInfo);
    main->addWidget(labFolder);
    main->addWidget(prgBuild);
    main->addWidget(labStatus);
    main->addStretch();
    main->addWidget(labStore);
    main->addLayout(buttons);

    connect(cmdStart, &QPushButton::clicked, this, &frmResultStoreBuild::cmdStart_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmResultStoreBuild::cmdCancel_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmResultStoreBuild::cmdClose_Click);
    connect(timProgress, &QTimer::timeout, this, &frmResultStoreBuild::timProgress_Timer);

    setWindowTitle(fkt_SystemGetText(kTextCaption));
    labInfo->setText(fkt_SystemGetText(kTextInfo));
    const ResultStore& store = ResultStore::instance();
    labFolder->setText(TextWith(kTextFolder, QDir::toNativeSeparators(store.config().dataFolder)));
    cmdCancel->setText(fkt_SystemGetText(kTextCancel));
    cmdClose->setText(fkt_SystemGetText(kTextClose));
    // The store is asked for this once, here; afterwards cmdStart_Click() and timProgress_Timer()
    // keep the flag up to date. With the store off, unfinished() is not called.
    m_unfinished = store.isOn() && ResultStoreBuild::unfinished(store.config());
    labStatus->setText(fkt_SystemGetText(kTextReady));
    OpenWindow() = this;
    refreshStoreFacts();
    timProgress_Timer();
    timProgress->start();
    setDesignSize(kWidth, kHeight);
}

frmResultStoreBuild::~frmResultStoreBuild() = default;

frmResultStoreBuild* frmResultStoreBuild::instance() { return OpenWindow(); }

frmResultStoreBuild* frmResultStoreBuild::Show(QWidget* parent)
{
    // A new window enters itself in OpenWindow() and reads the facts in its constructor. One that
    // exists may have been hidden, and the timer skips the periodic reading for a hidden window,
    // so its facts are asked for anew here.
    frmResultStoreBuild* w = OpenWindow();
    if (!w)
        w = new frmResultStoreBuild(parent);
    else
        w->refreshStoreFacts();
    w->timProgress_Timer();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void frmResultStoreBuild::cmdStart_Click()
{
    // Set as soon as a build starts, so that one ended by a fault leaves the button at Continue.
    // Only a look that finds the build done clears the flag again.
    if (ResultStore::instance().startBuild())
        m_unfinished = true;
    timProgress_Timer();
}

void frmResultStoreBuild::cmdCancel_Click()
{
    if (ResultStoreBuild* b = ResultStore::instance().isOn() ? ResultStore::instance().build() : nullptr)
        b->cancel();
    timProgress_Timer();
}

void frmResultStoreBuild::cmdClose_Click()
{
    // A running build goes on; the command shows it again.
    hide();
}

// Rounds to the nearest megabyte: 1572864 bytes (1.5 MB) plus 524288 make 2097152, which gives 2,
// while 1000 bytes give 0 and are lifted to 1. An oldest day of 0 or less is shown as none.
QString frmResultStoreBuild::StoreFactsText(const ResultStoreFacts& facts)
{
    if (!facts.read)
        return TextWith(kTextFactsUnread, StoreFaultText(facts.fault));
    // Whole megabytes, a store that holds anything at least one; no group separators, as elsewhere.
    const qint64 megabytes = facts.bytes <= 0 ? 0 : std::max<qint64>(1, (facts.bytes + 512 * 1024) / (1024 * 1024));
    return TextWith(kTextStoreFacts, QString::number(megabytes),
                    facts.oldestDay > 0 ? DayText(facts.oldestDay) : fkt_SystemGetText(kTextNoDay));
}

void frmResultStoreBuild::refreshStoreFacts()
{
    // Any reading restarts the count, whoever asked for it, so the timer's next one comes a full
    // period later.
    m_ticks = 0;
    // The answer may come when the window is already gone; the guarded pointer is null then and
    // the answer is dropped.
    const QPointer<frmResultStoreBuild> self(this);
    ResultStore::instance().readFacts(this, [self](const ResultStoreFacts& facts) {
        if (self)
            self->labStore->setText(StoreFactsText(facts));
    });
}

void frmResultStoreBuild::timProgress_Timer()
{
    ResultStore& store = ResultStore::instance();
    if (++m_ticks >= kFactsTicks && isVisible())
        refreshStoreFacts();
    if (!store.isOn()) {
        labStore->clear();
        labStatus->setText(fkt_SystemGetText(kTextOff));
        cmdStart->setText(fkt_SystemGetText(kTextStart));
        cmdStart->setEnabled(false);
        cmdCancel->setEnabled(false);
        return;
    }
    ResultStoreBuild* build = store.build();
    // One copy serves the whole look, so bar, buttons and text agree with each other although the
    // build moves on meanwhile.
    const ResultStoreBuild::Progress p = build ? build->progress() : ResultStoreBuild::Progress();
    // Catches the moment a build ends, once. The test needs the flag of the previous look, so it
    // must stand before the assignment below.
    if (m_wasRunning && !p.running)
        refreshStoreFacts();
    m_wasRunning = p.running;
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so the maximum is at least
    // 1 even while the number of days is 0.
    prgBuild->setRange(0, static_cast<int>(std::max<qint64>(p.days, 1)));
    prgBuild->setValue(static_cast<int>(std::min<qint64>(p.daysDone, std::max<qint64>(p.days, 1))));
    if (p.running) {
        cmdStart->setEnabled(false);
        cmdCancel->setEnabled(true);
        // The day shown is the one after those finished: with 4 of 10 done the text says 5 of 10.
        // When all 10 are done and the build still runs, the cap keeps it at 10 instead of 11.
        // With 0 days the previous text stays.
        if (p.days > 0)
            labStatus->setText(TextWith(kTextDay, QString::number(std::min(p.daysDone + 1, p.days)),
                                        QString::number(p.days), p.day ? DayText(p.day) : QString(),
                                        QString::number(p.headsRead)));
        return;
    }
    cmdCancel->setEnabled(false);
    cmdStart->setEnabled(true);
    // If no branch applies, the status text stays as it was, such as the ready text from the
    // constructor. A fault does not touch m_unfinished.
    if (p.done) {
        m_unfinished = false;
        labStatus->setText(TextWith(kTextDone, QString::number(p.days)));
    } else if (p.cancelled) {
        m_unfinished = true;
        labStatus->setText(TextWith(kTextCancelled, QString::number(p.daysDone), QString::number(p.days)));
    } else if (p.fault != StoreFault::None) {
        // With what the fault's details name (the right the user lacks, the line's binding).
        labStatus->setText(TextWith(kTextStopped, StoreFaultWords(p.fault, p.faultText)));
    }
    // Must follow the branches above, since they may change m_unfinished.
    cmdStart->setText(fkt_SystemGetText(m_unfinished ? kTextContinue : kTextStart));
}

}  // namespace tormelle
