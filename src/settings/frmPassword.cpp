/*
 * Asks for a new password a second time and accepts it only if both entries match.
 * fkt_PasswordConfirm puts the expected text into the application state before it builds the
 * dialog; the slots compare against that text and leave the outcome in it and in m_confirmed. In
 * numeric mode the hidden label NumCheck sends the entry through a range check that may rewrite
 * the text, so a caller must store the returned value and not what the user typed.
 */
#include "settings/frmPassword.h"

#include "records/AppState.h"
#include "settings/PasswordBox.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tormelle {

namespace {

/// How many of these prompts exist: a second one is refused while one is open.
int& openPrompts()
{
    static int count = 0;
    return count;
}

}  // namespace

frmPassword::frmPassword(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmPassword"), true)
{
    ++openPrompts();
    // Counts down when the object is destroyed, however the dialog ended, so that the next prompt
    // is let through.
    connect(this, &QObject::destroyed, [] { --openPrompts(); });
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PasswordPicture(TwipsToPixels(480)));
    Image1->setAlignment(Qt::AlignTop);
    labDescript = new QLabel(this);
    labDescript->setObjectName(QStringLiteral("labDescript"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    SetPasswordBox(txtPassword);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // An untouched box sends no textChanged, so the button must start disabled; txtPassword_Change
    // enables it on a match.
    cmdOK->setEnabled(false);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    for (QPushButton* b : {cmdOK, CancelButton})
        b->setMinimumWidth(TwipsToPixels(1215));
    NumCheck = new QLabel(QStringLiteral("-"), this);
    NumCheck->setObjectName(QStringLiteral("NumCheck"));
    NumCheck->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(labDescript, 0, 1);
    grid->addWidget(txtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    txtPassword->setMinimumWidth(TwipsToPixels(3000));

    connect(txtPassword, &QLineEdit::textChanged, this, &frmPassword::txtPassword_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmPassword::CancelButton_Click);

    enterOwner(kFormIdPassword);
    setWindowTitle(fkt_SystemGetText(3800));
    labDescript->setText(fkt_SystemGetText(3803));
    cmdOK->setText(fkt_SystemGetText(3801));
    CancelButton->setText(fkt_SystemGetText(3802));
}

void frmPassword::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
    raise();
    activateWindow();
    txtPassword->setFocus();
}

void frmPassword::txtPassword_Change() { cmdOK->setEnabled(txtPassword->text() == appState().strExpectedPassword); }

void frmPassword::cmdOK_Click()
{
    // The slot is public and can run without the button, so it compares again.
    if (txtPassword->text() != appState().strExpectedPassword)
        return;
    if (NumCheck->text() == QStringLiteral("ON")) {
        TextBoxState box;
        box.text = txtPassword->text();
        box.cursorPosition = static_cast<int>(box.text.size());
        // The check works on a copy of the password. The state takes the copy over only if the
        // check accepts it and is emptied otherwise, so that the line after this block reports no
        // confirmation.
        QString kept = appState().strExpectedPassword;
        const int result = fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("9999"), true, kept,
                                                            fkt_SystemGetText(6752));
        if (result == kCheckAccepted)
            appState().strExpectedPassword = kept;
        else
            appState().strExpectedPassword.clear();
    }
    // An empty password never counts as confirmed, even though two empty texts match.
    m_confirmed = !appState().strExpectedPassword.isEmpty();
    unload();
}

void frmPassword::CancelButton_Click()
{
    appState().strExpectedPassword.clear();
    unload();
    // Shown after the dialog has gone, owned by the window that owned message boxes before it.
    uiServices().msgBox(TextWith(6750, kLineBreak), vbInformation, fkt_SystemGetText(6752));
}

// Withdraws the change as CancelButton_Click does, but shows no message.
void frmPassword::userClose()
{
    appState().strExpectedPassword.clear();
    unload();
}

bool fkt_PasswordConfirm(const QString& newPassword, bool numeric, QString* confirmedValue, QWidget* parent)
{
    // Must come before the assignment: the open prompt compares with the same shared text, which a
    // second call would replace.
    if (openPrompts() > 0)
        return false;
    appState().strExpectedPassword = newPassword;
    ModalDialog<frmPassword> dialog(DialogOwner(parent));
    // cmdOK_Click reads this switch, so it has to be set before the dialog runs.
    if (numeric)
        dialog->NumCheck->setText(QStringLiteral("ON"));
    dialog.exec();
    const bool confirmed = dialog && dialog->confirmed();
    // Read only after the dialog has ended, because the numeric check may have rewritten the text;
    // without a confirmation the caller gets an empty string.
    if (confirmedValue)
        *confirmedValue = confirmed ? appState().strExpectedPassword : QString();
    return confirmed;
}

}  // namespace tormelle
