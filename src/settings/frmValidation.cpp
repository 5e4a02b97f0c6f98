/*
 * Asks for a password before an action and reports whether it was accepted. fkt_ValidationAsk
 * stores the expected form in the application state, builds the dialog, sets the caller's text and
 * runs it modally. OK leaves the comparison to fkt_PasswordPromptAccepts: a match sets m_granted
 * and closes the window, a mismatch shows a message and lets the user try again. Cancelling or
 * closing empties the shared text and leaves m_granted false.
 */
#include "settings/frmValidation.h"

#include "records/AppState.h"
#include "settings/PasswordBox.h"
#include "settings/modPassword.h"
#include "toolbox/modMessage.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tormelle {

frmValidation::frmValidation(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmValidation"), true)
{
    sub_SystemDialogOpened(this);
    // A second prompt is refused while this one exists.
    sub_PasswordPromptOpened(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PasswordPicture(TwipsToPixels(480)));
    Image1->setAlignment(Qt::AlignTop);
    labText = new QLabel(this);
    labText->setObjectName(QStringLiteral("labText"));
    // Shows the caller's words literally; text with markup in angle brackets could otherwise be
    // taken for rich text.
    labText->setTextFormat(Qt::PlainText);
    labText->setWordWrap(true);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    SetPasswordBox(txtPassword);
    labNote = new QLabel(this);
    labNote->setObjectName(QStringLiteral("labNote"));
    labNote->setWordWrap(true);
    labNote->setTextFormat(Qt::PlainText);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    for (QPushButton* b : {cmdOK, cmdCancel})
        b->setMinimumWidth(TwipsToPixels(1215));
    cmdHelp = new QToolButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setText(QStringLiteral("?"));
    QFont bold = cmdHelp->font();
    bold.setBold(true);
    cmdHelp->setFont(bold);
    cmdHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click on the help button leaves the keyboard focus in the password box.
    cmdHelp->setFocusPolicy(Qt::NoFocus);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(labText, 0, 1);
    grid->addWidget(txtPassword, 1, 1);
    grid->addWidget(labNote, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    labText->setMinimumWidth(TwipsToPixels(5400));

    connect(cmdOK, &QPushButton::clicked, this, &frmValidation::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmValidation::cmdCancel_Click);
    connect(cmdHelp, &QToolButton::clicked, this, &frmValidation::cmdHelp_Click);

    // Load: this window owns message boxes while it is open; texts by number.
    enterOwner(kFormIdValidation);
    setWindowTitle(fkt_SystemGetText(4400));
    labNote->setText(fkt_SystemGetText(4401).trimmed());
    cmdOK->setText(fkt_SystemGetText(4402));
    cmdCancel->setText(fkt_SystemGetText(4403));
}

void frmValidation::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // Fixed here and not in the constructor, because fkt_ValidationAsk sets the caller's text
    // after construction and the wrapped label needs room for it.
    setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
    raise();
    activateWindow();
    txtPassword->setFocus();
}

void frmValidation::cmdOK_Click()
{
    if (fkt_PasswordPromptAccepts(txtPassword->text(), appState().strExpectedPassword)) {
        m_granted = true;
        // The typed password is cleared from the box before the window closes, while the expected
        // form stays in the state to mark the grant.
        txtPassword->clear();
        unload();
        return;
    }
    uiServices().msgBox(fkt_SystemGetText(7200), vbInformation, fkt_SystemGetText(7201));
    // The prompt stays open with an empty box, and the expected form is kept for the next try.
    txtPassword->clear();
    txtPassword->setFocus();
}

void frmValidation::cmdCancel_Click()
{
    // Code that looks at the shared text instead of granted() must find it empty after a refusal.
    appState().strExpectedPassword.clear();
    unload();
}

void frmValidation::userClose()
{
    appState().strExpectedPassword.clear();
    unload();
}

void frmValidation::cmdHelp_Click() { sub_FormatShowHelpContext(this, kValidationHelpContext); }

bool fkt_ValidationAsk(const QString& callerText, const QString& expected, QWidget* parent)
{
    // Tested before the assignment below, which would otherwise change the expected password under
    // the prompt that is open.
    if (fkt_PasswordPromptOpen())
        return false;
    appState().strExpectedPassword = expected;
    ModalDialog<frmValidation> prompt(DialogOwner(parent));
    prompt->labText->setText(callerText);
    prompt.exec();
    // The flag decides and not the shared text, since that text is also empty after a grant for
    // which an empty password was expected.
    return prompt && prompt->granted();
}

}  // namespace tormelle
