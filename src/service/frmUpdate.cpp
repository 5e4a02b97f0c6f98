/*
 * Runs a version check on request and shows its findings in a fixed-size dialog that adapts its
 * height to the number of lines. The check button starts the check, the findings go into the list,
 * and fitList then changes the height in small steps through stepSize. The enabled state of that
 * button doubles as the running mark: while it is disabled, neither OK nor closing has an effect.
 * Each step processes pending events, so the code tests a guard pointer before it touches the
 * dialog again.
 */
#include "service/frmUpdate.h"

#include "link/modLinkWait.h"
#include "records/RuntimeError.h"
#include "service/modUpdate.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace tormelle {

namespace {


}  // namespace

frmUpdate::frmUpdate(QWidget* parent) : FormDialog(parent, QStringLiteral("frmUpdate"), true)
{
    sub_SystemDialogOpened(this);
    setAttribute(Qt::WA_DeleteOnClose);
    fraFrame = new QGroupBox(this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    SetTwipsGeometry(fraFrame, 120, 60, 8835, 1395);
    lstText = new QListWidget(fraFrame);
    lstText->setObjectName(QStringLiteral("lstText"));
    SetTwipsGeometry(lstText, 120, 180, 8595, 255);
    labNote = new QLabel(fraFrame);
    labNote->setObjectName(QStringLiteral("labNote"));
    labNote->setWordWrap(true);
    SetTwipsGeometry(labNote, 120, 480, 8595, 675);
    labContact = new QLabel(this);
    labContact->setObjectName(QStringLiteral("labContact"));
    SetTwipsGeometry(labContact, 120, 1530, 1300, 255);
    labMailLink = new QLabel(this);
    labMailLink->setObjectName(QStringLiteral("labMailLink"));
    labMailLink->setCursor(Qt::PointingHandCursor);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    labMailLink->setFont(font);
    QPalette palette = labMailLink->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    labMailLink->setPalette(palette);
    SetTwipsGeometry(labMailLink, 1440, 1500, 4000, 255);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    labMailLink->installEventFilter(this);
    cmdCheck = new QPushButton(this);
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    cmdCheck->setAutoDefault(false);
    SetTwipsGeometry(cmdCheck, 120, 1860, 4755, 375);
    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAutoDefault(false);
    SetTwipsGeometry(OKButton, 7260, 1860, 1215, 375);
    cmdHelp = new QPushButton(QStringLiteral("?"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    SetTwipsGeometry(cmdHelp, 8580, 1860, 375, 375);

    connect(cmdCheck, &QPushButton::clicked, this, &frmUpdate::cmdCheck_Click);
    connect(OKButton, &QPushButton::clicked, this, &frmUpdate::OKButton_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmUpdate::cmdHelp_Click);

    enterOwner(0);
    // One step is 195 twips, 13 pixels at 96 dpi. fitList and stepSize count in this unit.
    m_lineStep = TwipsToPixels(255 - 60);
    fkt_FileSetCustomIcon(this);
    setWindowTitle(T(kTextUpdateCaption));
    lstText->addItem(T(kTextUpdateNotYet));
    // The text marks its line breaks with "%%". This has to happen before the height of the note
    // is measured.
    labNote->setText(T(kTextUpdateNote).replace(QStringLiteral("%%"), QStringLiteral("\n")));
    labContact->setText(T(kTextUpdateContact));
    // The contact line stays hidden until a check delivers a mail address.
    labContact->setVisible(false);
    labMailLink->setVisible(false);
    cmdCheck->setText(T(kTextUpdateCheck));
    OKButton->setText(T(kTextUpdateQuit));
    // The note and the contact label keep their whole texts: what they need beyond the design moves
    // the controls below them down, and the dialog grows to hold everything.
    const int extra = std::max(0, labNote->heightForWidth(labNote->width()) - labNote->height());
    // The extra height is what the wrapped note needs beyond its design: a label 45 pixels high
    // whose text needs 60 gives 15, and a text that fits gives 0. The frame around it grows by the
    // same amount.
    labNote->resize(labNote->width(), labNote->height() + extra);
    fraFrame->resize(fraFrame->width(), fraFrame->height() + extra);
    // Sizes the label to its text, because the mail link is placed by its right edge below.
    labContact->adjustSize();
    for (QWidget* control : {static_cast<QWidget*>(labContact), static_cast<QWidget*>(labMailLink),
                             static_cast<QWidget*>(OKButton), static_cast<QWidget*>(cmdCheck),
                             static_cast<QWidget*>(cmdHelp)})
        control->move(control->x(), control->y() + extra);
    // Keeps the designed position unless the contact text reaches further; then the link starts 90
    // twips to the right of it.
    labMailLink->move(std::max(labMailLink->x(), labContact->geometry().right() + TwipsToPixels(90)), labMailLink->y());
    const QSize design = DialogClientSize(kWidth, kHeight);
    // The design plus the extra height is the minimum; the step after it can only enlarge the
    // dialog.
    setFixedSize(design.width(), design.height() + extra);
    const QRect used = childrenRect();
    setFixedSize(size().expandedTo(QSize(used.right() + TwipsToPixels(120), used.bottom() + TwipsToPixels(120))));
}

frmUpdate::~frmUpdate() = default;

bool frmUpdate::FileDownload(const QString& url, const QString& localPath, bool)
{
    // The download never reads from or stores into a cache, so there is no entry to clear.
    return fkt_UpdateFileDownload(url, localPath);
}

void frmUpdate::cmdCheck_Click()
{
    const QPointer<frmUpdate> self(this);
    // Marks the check as running until the end of this method. OKButton_Click and userClose go by
    // it.
    cmdCheck->setEnabled(false);
    TrapErrorsHandled(
        [&] {
            const UpdateInfo info = fkt_UpdateCheck();
            if (!self)
                return;
            lstText->clear();
            lstText->addItems(info.lines);
            // The link is sized to the address before it is shown, and labMailLink_Click later
            // takes the recipient from its text.
            if (!info.mailAddress.isEmpty()) {
                labMailLink->setText(info.mailAddress);
                labMailLink->adjustSize();
                labMailLink->setToolTip(FormatInsertParam(T(kTextUpdateMailTip), info.mailAddress));
                labContact->setVisible(true);
                labMailLink->setVisible(true);
            }
            // Comes last because the dialog may be gone when it returns; nothing in this block
            // touches a member afterwards.
            fitList();
        },
        [&](const RuntimeError& error) { uiServices().msgBox(error.description, vbOKOnly, appPaths().strProductTitle); });
    // Stands outside the trapped block so that the button comes back after a reported error as
    // well. Otherwise the dialog could no longer be closed.
    if (self)
        cmdCheck->setEnabled(true);
}

// Aims at one line step more than there are lines. With steps of 13 pixels, four lines give a
// target of 65, and a list of 17 pixels grows through 30, 43 and 56 to 69. With one line or none
// the height stays as it is.
void frmUpdate::fitList()
{
    const int lines = lstText->count();
    if (lines <= 1)
        return;
    const QPointer<frmUpdate> self(this);
    const int target = m_lineStep * (lines + 1);
    if (target > lstText->height()) {
        while (self && lstText->height() < target) {
            LinkSleep(20);
            if (self)
                stepSize(m_lineStep);
        }
    } else {
        // Stops as soon as the rest is no more than one step, so the list never drops below the
        // target. From 69 pixels to a target of 39 it goes to 56 and 43 and ends there.
        while (self && lstText->height() - target > m_lineStep) {
            LinkSleep(20);
            if (self)
                stepSize(-m_lineStep);
        }
    }
}

void frmUpdate::stepSize(int delta)
{
    // Half the change goes to the top edge, which keeps the centre in place. Integer division cuts
    // towards zero, so 13 moves the dialog up by 6 and -13 moves it down by 6, and growing and
    // shrinking cancel out.
    move(x(), y() - delta / 2);
    lstText->resize(lstText->width(), lstText->height() + delta);
    fraFrame->resize(fraFrame->width(), fraFrame->height() + delta);
    // The size is fixed, so the limits have to move with it; a plain resize would be held at the
    // old ones.
    setFixedSize(width(), height() + delta);
    // The note's position counts from the frame and the others' from the dialog, but all of them
    // lie below the list and move by the same amount.
    for (QWidget* control : {static_cast<QWidget*>(labNote), static_cast<QWidget*>(labContact),
                             static_cast<QWidget*>(labMailLink), static_cast<QWidget*>(OKButton),
                             static_cast<QWidget*>(cmdCheck), static_cast<QWidget*>(cmdHelp)})
        control->move(control->x(), control->y() + delta);
    // Lets the step be painted before the next wait. Events handled here may close the dialog,
    // which is why fitList tests its pointer after each step.
    ProcessPendingEvents();
}

void frmUpdate::OKButton_Click()
{
    if (cmdCheck->isEnabled())
        unload();
}

void frmUpdate::userClose()
{
    // A running check keeps the dialog open.
    if (cmdCheck->isEnabled())
        unload();
}

void frmUpdate::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpUpdate); }

void frmUpdate::labMailLink_Click()
{
    sub_ToolsSendMail(this, labMailLink->text(), UpdateMailSubject(), UpdateMailBody());
}

bool frmUpdate::eventFilter(QObject* watched, QEvent* event)
{
    // The release of any mouse button on the link counts as a click and is consumed; other events
    // go on to the base class.
    if (watched == labMailLink && event->type() == QEvent::MouseButtonRelease) {
        labMailLink_Click();
        return true;
    }
    return FormDialog::eventFilter(watched, event);
}

// True only says that the dialog was shown and has closed, not that a check was made or succeeded.
bool fkt_UpdateShow(QWidget* parent)
{
    ModalDialog<frmUpdate> window(DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
