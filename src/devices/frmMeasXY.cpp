/*
 * Polls one instrument for four raw input values and shows the answers in read-only boxes for as
 * long as the user lets the readings run. The caption of cmdMeas is the run state: cmdMeas_Click
 * swaps it between texts 3706 and 3708 together with the timer, and Timer_Timer looks at it before
 * it arms the next tick. A tick stops the timer, sends its queries one after another and restarts
 * the timer at the end, so kReadInterval is the pause after a finished round and not a fixed rate.
 */
#include "devices/frmMeasXY.h"

#include "link/CommContext.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

frmMeasXY::frmMeasXY(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmMeasXY"), true)
{
    sub_SystemDialogOpened(this);
    // Unloaded is gone: the dialog no longer counts among the open ones once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    frmMeas = new QGroupBox(this);
    frmMeas->setObjectName(QStringLiteral("frmMeas"));
    auto* grid = new QGridLayout(frmMeas);
    // Label and box come in as references to the member pointers, so one call both builds a row
    // and sets the two members.
    auto pair = [&](QLabel*& label, QLineEdit*& box, const char* labelName, const char* boxName, int row) {
        label = new QLabel(frmMeas);
        label->setObjectName(QLatin1String(labelName));
        box = new QLineEdit(frmMeas);
        box->setObjectName(QLatin1String(boxName));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    };
    pair(labMPot, txtMPot, "labMPot", "txtMPot", 0);
    pair(labMNox, txtMNox, "labMNox", "txtMNox", 1);
    pair(labMNoy, txtMNOY, "labMNoy", "txtMNOY", 2);
    pair(labMDms, txtMDms, "labMDms", "txtMDms", 3);
    grid->setColumnStretch(1, 1);

    labMessage = new QLabel(this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    QPalette red = labMessage->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    labMessage->setPalette(red);
    labMessage->setWordWrap(true);
    // One text line stays reserved while the label is empty, so the layout does not jump when an
    // error appears or goes away.
    labMessage->setMinimumHeight(labMessage->fontMetrics().lineSpacing());
    cmdMeas = new QPushButton(this);
    cmdMeas->setObjectName(QStringLiteral("cmdMeas"));
    cmdMeas->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without this the focused Cancel button would become the default button and Enter would close
    // the window instead of switching the readings.
    cmdCancel->setAutoDefault(false);
    for (QPushButton* b : {cmdMeas, cmdCancel})
        b->setMinimumWidth(TwipsToPixels(1215));
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kReadInterval);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdMeas);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frmMeas);
    main->addWidget(labMessage);
    main->addLayout(buttons);

    connect(cmdMeas, &QPushButton::clicked, this, &frmMeasXY::cmdMeas_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMeasXY::cmdCancel_Click);
    connect(Timer, &QTimer::timeout, this, &frmMeasXY::Timer_Timer);

    // Has to run before the first click: it gives cmdMeas the caption that stands for "stopped".
    subMeasXYLoadAllFormResStrings();
    labMessage->clear();
    setDesignSize(kWidth, kHeight);
}

// The timer is a child of the dialog and still exists here, because QObject deletes the children
// after this body has run.
frmMeasXY::~frmMeasXY() { Timer->stop(); }

// Also puts cmdMeas back to text 3706, so a call while the readings run lets them end after one
// more tick.
void frmMeasXY::subMeasXYLoadAllFormResStrings()
{
    setWindowTitle(fkt_SystemGetText(3700));
    frmMeas->setTitle(fkt_SystemGetText(3701));
    labMPot->setText(fkt_SystemGetText(3702));
    labMNox->setText(fkt_SystemGetText(3703));
    labMNoy->setText(fkt_SystemGetText(3704));
    labMDms->setText(fkt_SystemGetText(3705));
    cmdMeas->setText(fkt_SystemGetText(3706));
    cmdCancel->setText(fkt_SystemGetText(3707));
}

// Texts 3706 and 3708 must differ in every language; if they were equal, the first branch would
// match each time and the readings could not be stopped.
void frmMeasXY::cmdMeas_Click()
{
    const QString caption = cmdMeas->text();
    if (caption == fkt_SystemGetText(3706)) {
        Timer->start();
        cmdMeas->setText(fkt_SystemGetText(3708));
    } else if (caption == fkt_SystemGetText(3708)) {
        // During a tick the timer is stopped already; then it is the new caption that keeps the
        // tick from starting it again.
        Timer->stop();
        cmdMeas->setText(fkt_SystemGetText(3706));
    }
}

void frmMeasXY::cmdCancel_Click() { unload(); }

void frmMeasXY::done(int result)
{
    Timer->stop();
    FormDialog::done(result);
}

void frmMeasXY::Timer_Timer()
{
    // One tick at a time: the queries wait for their answers in the event loop, where the user may
    // stop the readings or close the dialog; a closed dialog ends the tick at once.
    Timer->stop();
    // One exchange with the instruments at a time: a tick that falls due while another exchange
    // waits for its answer (a reservation renewal, say) runs when that exchange has ended.
    if (LinkDeferPass(this, "Timer", [this] {
            // The user may have stopped the readings while the pass was put off, so the caption
            // decides again; a restart waits a full interval before it reads.
            if (cmdMeas->text() == fkt_SystemGetText(3708))
                Timer->start();
        }))
        return;
    const QPointer<frmMeasXY> self(this);
    // Taken once per tick, so that the four queries go to the same instrument even if the current
    // device changes during a wait.
    const int16_t slot = commContext().intCurrentDevice;
    auto shown = [](const QString& answer) {
        return fkt_FormatSingleValueAndPrecisionToStr(answer, kFormInstrument, kFormLocale, true, false, false);
    };
    QString answer;
    // This first query also serves as the link test: the other three are sent only on status 1.
    const int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("MPOT?"), answer, -1);
    if (!self || isUnloading())
        return;
    if (status != 1) {
        // The boxes keep their last readings, and the status follows the text in quotes, 0 as "0".
        // The readings go on, and the next good answer clears the message.
        labMessage->setText(fkt_SystemGetText(6600) + QStringLiteral(" \"") + QString::number(status) + QLatin1Char('"'));
    } else {
        labMessage->clear();
        txtMPot->setText(shown(answer));
        const struct { const char* query; QLineEdit* frmMeasXY::*box; } others[] = {
            {"MNOX?", &frmMeasXY::txtMNox}, {"MNOY?", &frmMeasXY::txtMNOY}, {"MDMS?", &frmMeasXY::txtMDms}};
        for (const auto& o : others) {
            fkt_SerialSendQuery(slot, QLatin1String(o.query), answer, -1);
            if (!self || isUnloading())
                return;
            (this->*o.box)->setText(shown(answer));
        }
    }
    // Still reading (not stopped meanwhile): the next tick.
    if (cmdMeas->text() == fkt_SystemGetText(3708))
        Timer->start();
}

}  // namespace tormelle
