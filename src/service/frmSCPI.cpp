/*
 * Sends typed commands to the selected device and lists the answers. The send button starts run(),
 * which splits the line, sends the commands one after another for the wanted number of
 * repetitions, and hands each result to addRows() and setStatus(). Events are pumped between
 * commands, so the same button can be clicked again during a run; that nested call only sets
 * m_cancel, which run() tests after the next pump. m_running also blocks closing by the user,
 * because run() is still on the call stack. The link switches changed by a run are set back in
 * done().
 */
#include "service/frmSCPI.h"

#include "devices/modDeviceTable.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "service/modCommandLine.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tormelle {

namespace {

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// A number field kept inside its range: a value outside it is put back to the nearest end.
void keepInRange(CWNumEdit* field, double low, double high)
{
    // Rounds to a whole number before limiting: with a range of 0 to 60000, 12.4 becomes 12 and
    // 70000 becomes 60000. If setValue() reports the change in turn, the second pass finds kept
    // equal to value and stops, so the handler does not call itself endlessly.
    QObject::connect(field, &CWNumEdit::ValueChanged, field, [field, low, high](double value, double) {
        const double whole = std::nearbyint(value);
        const double kept = std::clamp(whole, low, high);
        if (kept != value)
            field->setValue(kept);
    });
}

}  // namespace

frmSCPI::frmSCPI(QWidget* parent) : FormDialog(parent, QStringLiteral("frmSCPI"), true)
{
    sub_SystemDialogOpened(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Sets the object name and returns the widget with its own type, so that creating, naming and
    // assigning fit in one statement.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    labSend = named(new QLabel(this), "labSend");
    txtUebertragung = named(new QLineEdit(this), "txtUebertragung");
    labAntwort = named(new QLabel(this), "labAntwort");
    lvwResponse = named(new QTreeWidget(this), "lvwResponse");
    lvwResponse->setColumnCount(5);
    lvwResponse->setRootIsDecorated(false);
    lvwResponse->setUniformRowHeights(true);
    lvwResponse->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwResponse->header()->setStretchLastSection(false);
    // The station's answers and error messages may be longer than the list is wide: the list scrolls
    // sideways, and each such cell shows its whole text as its tip.
    lvwResponse->setProperty(kElidesOnPurposeProperty, QVariantList{kColAnswer, kColError});
    chkCheckVersion = named(new QCheckBox(this), "chkCheckVersion");
    chkCheckVersion->setChecked(true);
    labAnzCount = named(new QLabel(this), "labAnzCount");
    txtAnzCount = named(new CWNumEdit(this), "txtAnzCount");
    txtAnzCount->setFormatString(QStringLiteral("0"));
    txtAnzCount->setValue(1);
    keepInRange(txtAnzCount, 0, kScpiMaxRepetitions);
    labDelay = named(new QLabel(this), "labDelay");
    txtDelay = named(new CWNumEdit(this), "txtDelay");
    txtDelay->setFormatString(QStringLiteral("0"));
    txtDelay->setValue(0);
    txtDelay->setIncrement(100);
    keepInRange(txtDelay, 0, kScpiMaxDelayMs);
    cmdEncode = named(new QPushButton(QStringLiteral("Encoding"), this), "cmdEncode");
    cmdSend = named(new QPushButton(this), "cmdSend");
    cmdSend->setDefault(true);
    cmdQuit = named(new QPushButton(this), "cmdQuit");
    cmdDelete = named(new QPushButton(this), "cmdDelete");
    cmdHelp = named(new QPushButton(QStringLiteral("?"), this), "cmdHelp");
    // In a Qt dialog an auto-default button becomes the default while it has the focus. Switching
    // that off keeps Enter bound to the send button, wherever the focus is among these buttons.
    for (QPushButton* b : {cmdEncode, cmdQuit, cmdDelete, cmdHelp})
        b->setAutoDefault(false);
    labStatus = named(new QLabel(this), "labStatus");
    QFont bold = labStatus->font();
    bold.setBold(true);
    bold.setPointSize(12);
    labStatus->setFont(bold);
    labStatus->setMinimumWidth(TwipsToPixels(1500));
    labError = named(new QLabel(this), "labError");
    labError->hide();
    labCounter = named(new QLabel(this), "labCounter");
    labCounter->hide();
    labSeconds = named(new QLabel(this), "labSeconds");
    labSeconds->setMinimumWidth(TwipsToPixels(2700));
    labSeconds->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labSeconds->hide();

    auto* top = new QGridLayout;
    top->addWidget(labSend, 0, 0, 1, 4);
    top->addWidget(txtUebertragung, 1, 0, 1, 4);
    top->addWidget(chkCheckVersion, 2, 0);
    top->addWidget(labAnzCount, 2, 1);
    top->addWidget(txtAnzCount, 2, 2);
    top->addWidget(cmdEncode, 2, 3);
    top->addWidget(labDelay, 3, 1);
    top->addWidget(txtDelay, 3, 2);
    top->setColumnStretch(0, 1);
    auto* states = new QHBoxLayout;
    states->addWidget(labStatus);
    states->addWidget(labError);
    states->addStretch();
    states->addWidget(labCounter);
    states->addWidget(labSeconds);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSend);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdQuit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(labAntwort);
    main->addWidget(lvwResponse, 1);
    main->addLayout(states);
    main->addLayout(buttons);

    connect(cmdSend, &QPushButton::clicked, this, &frmSCPI::cmdSend_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &frmSCPI::cmdQuit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSCPI::cmdDelete_Click);
    connect(cmdEncode, &QPushButton::clicked, this, &frmSCPI::cmdEncode_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSCPI::cmdHelp_Click);
    connect(lvwResponse, &QTreeWidget::itemDoubleClicked, this, &frmSCPI::lvwResponse_DblClick);

    enterOwner(0);
    loadTexts();
    // The sizing function counts columns from 1, whereas the Column enum counts from 0.
    for (int c = 1; c <= 5; ++c)
        sub_ToolsListViewAutoSize(lvwResponse, c, kListViewAutoSizeUseHeader);
    // The repetition, delay and Encoding controls are for the service department only.
    const bool counter = appSettings().bytCommandCounter == 1;
    // Hidden fields keep the values set above, 1 repetition and 0 ms delay, so without these
    // controls a line is sent once and without a pause.
    for (QWidget* w : std::initializer_list<QWidget*>{labAnzCount, txtAnzCount, labDelay, txtDelay, cmdEncode})
        w->setVisible(counter);
    setDesignSize(kWidth, kHeight);
}

frmSCPI::~frmSCPI() = default;

void frmSCPI::loadTexts()
{
    setWindowTitle(fkt_SystemGetText(kTextScpiTitle));
    labSend->setText(fkt_SystemGetText(kTextScpiSendLabel));
    labAntwort->setText(fkt_SystemGetText(kTextScpiReceiveLabel));
    lvwResponse->setHeaderLabels({fkt_SystemGetText(kTextScpiColTime), fkt_SystemGetText(kTextScpiColRequest),
                                  fkt_SystemGetText(kTextScpiColAnswer), fkt_SystemGetText(kTextScpiColState),
                                  fkt_SystemGetText(kTextScpiColError)});
    chkCheckVersion->setText(fkt_SystemGetText(kTextScpiOnlyAccepted));
    labAnzCount->setText(fkt_SystemGetText(kTextScpiRepetitions));
    labDelay->setText(fkt_SystemGetText(kTextScpiDelay));
    cmdSend->setText(fkt_SystemGetText(kTextScpiSend));
    cmdQuit->setText(fkt_SystemGetText(kTextScpiQuit));
    cmdDelete->setText(fkt_SystemGetText(kTextScpiDeleteList));
}

// Replaces the general title from loadTexts() with one naming the station and its serial number.
// With a current device outside the list, the general title stays.
void frmSCPI::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    const int16_t current = commContext().intCurrentDevice;
    if (current >= 0 && current < deviceList().capacity()) {
        const DeviceSlot& device = deviceList().slot(current);
        setWindowTitle(TextWith(kTextScpiCaption, device.strCaption, device.strSerialNo));
    }
    labStatus->clear();
    txtUebertragung->setFocus();
}

void frmSCPI::setStatus(bool ok)
{
    labStatus->setText(fkt_SystemGetText(ok ? kTextScpiOk : kTextScpiError));
    setTextColor(labStatus, ok ? kGreen : kRed);
}

// The tree widget owns the items created here and appends them at its end. A result without rows
// leaves the scroll position alone, but the counter still shows the repetition.
void frmSCPI::addRows(const QList<ScpiRow>& rows, int repetition)
{
    QTreeWidgetItem* last = nullptr;
    for (const ScpiRow& row : rows) {
        last = new QTreeWidgetItem(lvwResponse, {row.time, row.request, row.answer, row.state, row.errorMessage});
        // The tips carry the full text of the two columns that may be cut off on screen.
        last->setToolTip(kColAnswer, row.answer);
        last->setToolTip(kColError, row.errorMessage);
    }
    if (last)
        lvwResponse->scrollToItem(last);
    labCounter->setText(QString::number(repetition));
}

// Has two roles, told apart by m_running: start a run, or ask the current one to stop. The second
// call arrives while the first is still inside run(), through the event pump, so it must return
// quickly and leave the buttons and labels for the first call to put back.
void frmSCPI::cmdSend_Click()
{
    if (m_running) {
        // Looked at after the command that is under way.
        m_cancel = true;
        LinkPumpEvents();
        return;
    }
    const QPointer<frmSCPI> self(this);
    labCounter->show();
    cmdSend->setText(fkt_SystemGetText(kTextScpiCancel));
    m_cancel = false;
    m_running = true;
    // Quit is locked for the whole run and released at the end of this method, together with the
    // other controls.
    cmdQuit->setEnabled(false);
    labSeconds->clear();
    labSeconds->show();
    double seconds = 0;
    const bool alive = TrapErrors("frmSCPI::cmdSend_Click", true, [&] { return run(seconds); });
    // false from run() means that the window has been deleted, so not even m_running may be
    // written any more.
    if (!alive || !self)
        return;
    m_running = false;
    uiServices().setBusyCursor(false);
    labSeconds->setText(fkt_SystemGetText(kTextScpiTimeUsed) + QStringLiteral(": ") + fkt_ScpiSecondsText(seconds));
    cmdSend->setText(fkt_SystemGetText(kTextScpiSend));
    labCounter->hide();
    cmdQuit->setEnabled(true);
}

// The result tells only whether the window still exists; a run without a command, without a
// connection or without a device also returns true. seconds is set to 0 first, so such an early
// end shows zero as the time used.
bool frmSCPI::run(double& seconds)
{
    const QPointer<frmSCPI> self(this);
    // From the first run on, time-outs become rows instead of message boxes.
    CommContext& ctx = commContext();
    ctx.intReportTimeouts = 0;
    ctx.intMultiAnswerOk = kTrue;
    m_contextSet = true;
    seconds = 0;

    const QString line = txtUebertragung->text();
    if (line.isEmpty()) {
        uiServices().msgBox(fkt_SystemGetText(kTextScpiNoCommand), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextScpiEnterCommand));
        // The message box lets events through, so the window may have gone before it returns.
        return !self.isNull();
    }
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return !self.isNull();
    if (!self)
        return false;
    const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
    if (slot < 0)
        return !self.isNull();
    // The check box, both numbers and the line are read once before the loop. Changing them during
    // a run therefore takes effect only in the next one.
    const bool firmwareCheck = chkCheckVersion->isChecked();
    QElapsedTimer clock;  // monotonic: a run across midnight keeps a true time
    clock.start();
    const int repetitions = static_cast<int>(txtAnzCount->Value());
    const int delay = static_cast<int>(txtDelay->Value());
    const QStringList commands = fkt_ScpiSplitLine(line);
    m_failures = 0;
    // Each repetition sends the whole line and then pauses, also after the last one. Two commands
    // with 3 repetitions make 6 transmissions and 3 pauses, and the pauses count in the measured
    // time. With 0 repetitions the loop is skipped and nothing is sent.
    for (int repetition = 1; repetition <= repetitions; ++repetition) {
        LinkPumpEvents();
        if (!self)
            return false;
        for (const QString& command : commands) {
            uiServices().setBusyCursor(true);
            const ScpiResult result = fkt_ScpiSendCommand(slot, command, firmwareCheck);
            // Sending waits for the instrument, and the window can be deleted meanwhile; the rows
            // may be added only if it still exists.
            if (!self)
                return false;
            addRows(result.rows, repetition);
            // An outcome other than Done or Failed still adds its rows but changes neither the
            // status label nor the failure count.
            if (result.outcome == ScpiOutcome::Done) {
                setStatus(true);
            } else if (result.outcome == ScpiOutcome::Failed) {
                setStatus(false);
                ++m_failures;
                labError->setText(QString::number(m_failures) + QLatin1Char(' ') + fkt_SystemGetText(kTextScpiError));
                labError->show();
            }
            // Lets a click on the cancel button through, so that m_cancel is up to date when it is
            // tested below. The order matters: tested before the pump, a click would be noticed
            // only one command later.
            LinkPumpEvents();
            if (!self)
                return false;
            if (m_cancel) {
                uiServices().setBusyCursor(false);
                // A cancelled run also reports its time. It leaves here directly, so the columns
                // are not resized to the new content.
                seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                return true;
            }
        }
        if (delay > 0)
            LinkSleep(delay);
        if (!self)
            return false;
    }
    // The request column is left out and keeps its width. The + 1 turns the enum's count from 0
    // into the sizing function's count from 1: kColError, 4, becomes 5.
    for (int column : {kColTime, kColAnswer, kColState, kColError})
        sub_ToolsListViewAutoSize(lvwResponse, column + 1, kListViewAutoSizeUseHeader);
    seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return true;
}

void frmSCPI::cmdQuit_Click()
{
    if (!m_running)
        unload();
}

// Closing the window by other means than the quit button follows the same rule: during a run the
// request is ignored, and the run has to be cancelled first.
void frmSCPI::userClose()
{
    if (!m_running)
        unload();
}

void frmSCPI::done(int result)
{
    // Without a run the switches were not touched by this dialog and are left alone. After one,
    // fixed values are written, not values saved earlier; clearing the flag keeps a repeated
    // done() from writing them again.
    if (m_contextSet) {
        CommContext& ctx = commContext();
        ctx.intMultiAnswerOk = 0;
        ctx.intReportTimeouts = kTrue;
        m_contextSet = false;
    }
    FormDialog::done(result);
}

void frmSCPI::cmdDelete_Click()
{
    lvwResponse->clear();
    labStatus->clear();
}

// Takes the number out of the typed text and converts it to the transfer form. Empty text, or text
// that yields no number by the locale's rules, leaves the line unchanged.
void frmSCPI::cmdEncode_Click()
{
    const QString text = txtUebertragung->text();
    if (text.isEmpty())
        return;
    const QString number = fkt_FormatFilterOnlyNumericValue(text);
    if (!IsNumericLocale(number))
        return;
    const QString encoded =
        TrapErrors("frmSCPI::cmdEncode_Click", text, [&] { return fkt_FormatConvTransferValue(number); });
    // The result replaces the whole line, not just the part the number was taken from.
    txtUebertragung->setText(encoded);
}

void frmSCPI::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpScpi); }

void frmSCPI::lvwResponse_DblClick()
{
    if (lvwResponse->topLevelItemCount() == 0)
        return;
    // The answer column is shown whichever column was clicked. Without a current item the box
    // opens empty.
    QTreeWidgetItem* item = lvwResponse->currentItem();
    // Shown in an input box so that it can be copied; what is typed there is not used.
    ModalDialog<QInputDialog> box(this);
    box->setObjectName(QStringLiteral("inputAnswer"));
    box->setWindowTitle(fkt_SystemGetText(kTextScpiTitle));
    box->setLabelText(fkt_SystemGetText(kTextScpiReceiveLabel));
    box->setTextValue(item ? item->text(kColAnswer) : QString());
    box.exec();
}

// Returns true after the dialog closes, whatever the commands sent from it resulted in.
bool fkt_ScpiShow(QWidget* parent)
{
    ModalDialog<frmSCPI> window(DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
