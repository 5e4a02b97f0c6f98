/*
 * Shows how far a transfer has come, with a bar, the current item's text, a button and a message
 * list that appears with the first message. FormTransferWindow is the side a transfer works with:
 * open creates or reuses the window, and the other calls reach it only while it is visible. The
 * button stops nothing by itself; it sets the shared intProgressCancel to -1, which a new window
 * and ResumeTransfer put back to 0. At the end the window closes, or stays open as a report when
 * messages were listed.
 */
#include "toolbox/frmProgress.h"

#include "records/AppState.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

frmProgress::frmProgress(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmProgress"), false)
{
    sub_SystemDialogOpened(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // A window that has ended no longer counts as open, though it goes only once the events run:
    // the command right after a transfer (the PLC's next restore) must not find it.
    connect(this, &QDialog::finished, this, [this] { sub_SystemDialogClosed(this); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    labTransmitText = new QLabel(this);
    labTransmitText->setObjectName(QStringLiteral("labTransmitText"));
    labTransmitText->setTextFormat(Qt::PlainText);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdCancel->setMinimumWidth(TwipsToPixels(1215));
    labMessages = new QLabel(this);
    labMessages->setObjectName(QStringLiteral("labMessages"));
    labMessages->hide();
    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setReadOnly(true);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette yellow = txtText->palette();
    yellow.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1));
    txtText->setPalette(yellow);
    txtText->hide();
    // Hidden and left out of the layout; it only mirrors the bar's value as text.
    labValue = new QLabel(this);
    labValue->setObjectName(QStringLiteral("labValue"));
    labValue->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);

    auto* line = new QHBoxLayout;
    line->addWidget(labTransmitText, 1);
    line->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(ProgressBar1);
    main->addLayout(line);
    main->addWidget(labMessages);
    // The stretch gives the message list the height gained when the window grows.
    main->addWidget(txtText, 1);

    connect(cmdCancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);
    connect(Timer1, &QTimer::timeout, this, &frmProgress::Timer1_Timer);

    // Load: the first texts give way at once to those of a running transfer.
    setWindowTitle(fkt_SystemGetText(3980));
    labMessages->setText(fkt_SystemGetText(3982));
    cmdCancel->setText(fkt_SystemGetText(3983));
    setWindowTitle(fkt_SystemGetText(7002));
    cmdCancel->setText(fkt_SystemGetText(7001));
    enterOwner(0);
    // A -1 left by an earlier transfer would otherwise count as a cancel of this one.
    appState().intProgressCancel = 0;
    Timer1->start();
    setDesignSize(kWidth, kCompactHeight);
}

void frmProgress::StartTransfer(int steps)
{
    setDesignSize(kWidth, kCompactHeight);
    m_buttonCloses = false;
    ProgressBar1->setMinimum(0);
    // A negative count becomes 0. With minimum and maximum both 0, Qt shows a busy bar without a
    // position, and StepTransfer then changes only the text.
    ProgressBar1->setMaximum(std::max(steps, 0));
    ProgressBar1->setValue(0);
    labValue->setText(QStringLiteral("0"));
    show();
}

void frmProgress::StepTransfer(const QString& itemText)
{
    labTransmitText->setText(itemText);
    // Steps beyond the announced number still change the text but not the bar: after
    // StartTransfer(3), a fourth step leaves it at 3.
    if (ProgressBar1->value() < ProgressBar1->maximum())
        SetTransferValue(ProgressBar1->value() + 1);
}

void frmProgress::SetTransferValue(int value)
{
    // QProgressBar ignores a value outside its range, so it is clamped first: with a range of 0 to
    // 10, 12 fills the bar. The repaint draws it at once, without waiting for the event loop.
    ProgressBar1->setValue(std::clamp(value, ProgressBar1->minimum(), ProgressBar1->maximum()));
    ProgressBar1->repaint();
    labValue->setText(QString::number(ProgressBar1->value()));
}

void frmProgress::AddMessage(const QString& message)
{
    txtText->appendPlainText(message);
    // The window takes its larger size only when the list is not yet visible, so later messages do
    // not resize it.
    if (!labMessages->isVisible() || !txtText->isVisible()) {
        labMessages->show();
        txtText->show();
        setDesignSize(kWidth, kMessagesHeight);
    }
}

// Unlike AddMessage, this starts no new paragraph, so an entry has to bring its own line breaks.
void frmProgress::AppendToMessages(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Text is inserted at the cursor, which the user may have moved by clicking into the list. The
    // second move, after the insertion, keeps the newest text in view.
    txtText->moveCursor(QTextCursor::End);
    txtText->insertPlainText(plain);
    txtText->moveCursor(QTextCursor::End);
    if (!labMessages->isVisible() || !txtText->isVisible()) {
        labMessages->show();
        txtText->show();
        setDesignSize(kWidth, kMessagesHeight);
    }
}

// isHidden asks whether the list itself was hidden, so the answer does not depend on the window
// being shown, as it would with isVisible.
bool frmProgress::HasMessages() const { return !txtText->isHidden(); }

// Closes the window even when messages are listed, unlike EndTransfer.
void frmProgress::CancelTransfer()
{
    setWindowTitle(fkt_SystemGetText(7002));
    cmdCancel->setText(fkt_SystemGetText(7001));
    labTransmitText->clear();
    unload();
}

void frmProgress::EndTransfer()
{
    if (!HasMessages()) {
        unload();
        return;
    }
    setWindowTitle(fkt_SystemGetText(7003));
    SetTransferValue(ProgressBar1->maximum());
    cmdCancel->setText(fkt_SystemGetText(7323));
    // From here on a click on the button also closes the window, until StartTransfer or
    // ResumeTransfer takes this back.
    m_buttonCloses = true;
}

// Returns a finished window to the running state; the bar and the listed messages stay as they
// are.
void frmProgress::ResumeTransfer()
{
    setWindowTitle(fkt_SystemGetText(7002));
    cmdCancel->setText(fkt_SystemGetText(7001));
    m_buttonCloses = false;
    appState().intProgressCancel = 0;
}

void frmProgress::cmdCancel_Click()
{
    // The button's role is a state of the window, not its caption: Close and Cancel read alike in
    // some languages.
    appState().intProgressCancel = -1;
    // While a transfer runs, the click only leaves the flag, and the window stays until
    // CancelTransfer or EndTransfer closes it.
    if (m_buttonCloses)
        unload();
}

void frmProgress::Timer1_Timer()
{
    // The timer runs only while this window is open.
    raise();
}

// A closed window is deleted a little later, so the pointer alone does not show that it is open.
// Visibility is checked too, and a window on its way out counts as none.
frmProgress* FormTransferWindow::window() const
{
    return m_window && m_window->isVisible() ? m_window.data() : nullptr;
}

bool FormTransferWindow::isLoaded() const { return window() != nullptr; }

void FormTransferWindow::open(int maximum)
{
    // A visible window is used again for the next transfer; otherwise a new one is made, which
    // also clears the cancel flag.
    if (!window()) {
        m_window = new frmProgress;
        m_window->setObjectName(QStringLiteral("frmProgress"));
    }
    m_window->StartTransfer(maximum);
}

void FormTransferWindow::resume()
{
    if (frmProgress* w = window())
        w->ResumeTransfer();
}

// 0 also stands for no window, so isLoaded has to tell that apart from a bar at its start.
int FormTransferWindow::value() const
{
    const frmProgress* w = window();
    return w ? w->ProgressBar1->value() : 0;
}

int FormTransferWindow::maximum() const
{
    const frmProgress* w = window();
    return w ? w->ProgressBar1->maximum() : 0;
}

void FormTransferWindow::setValue(int value)
{
    if (frmProgress* w = window())
        w->SetTransferValue(value);
}

void FormTransferWindow::advance()
{
    // Passing the present text back in moves the bar on while the item text stays the same.
    if (frmProgress* w = window())
        w->StepTransfer(w->labTransmitText->text());
}

void FormTransferWindow::setItemText(const QString& text)
{
    if (frmProgress* w = window())
        w->labTransmitText->setText(text);
}

QString FormTransferWindow::caption() const
{
    const frmProgress* w = window();
    return w ? w->windowTitle() : QString();
}

void FormTransferWindow::setCaption(const QString& caption)
{
    if (frmProgress* w = window())
        w->setWindowTitle(caption);
}

void FormTransferWindow::listMessage(const QString& entry)
{
    if (frmProgress* w = window())
        w->AppendToMessages(entry);
}

QString FormTransferWindow::messages() const
{
    const frmProgress* w = window();
    if (!w || !w->HasMessages())
        return {};
    // Turns the line breaks back into the form that AppendToMessages replaced on the way in.
    return w->txtText->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

bool FormTransferWindow::isEnlarged() const
{
    const frmProgress* w = window();
    return w && w->HasMessages();
}

// True once endTransfer has kept the window open for its messages; isEnlarged is true as soon as
// the first message is listed.
bool FormTransferWindow::isErrorReport() const
{
    const frmProgress* w = window();
    return w && w->ButtonCloses();
}

void FormTransferWindow::cancelClose()
{
    if (frmProgress* w = window())
        w->CancelTransfer();
}

void FormTransferWindow::endTransfer()
{
    if (frmProgress* w = window())
        w->EndTransfer();
}

}  // namespace tormelle
