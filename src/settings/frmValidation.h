#pragma once
// The program-password prompt: before a protected action it asks for the program password and lifts
// the security restriction for that one action when the typed text is right. The caller puts the
// stored form of the password that grants into AppState::strExpectedPassword; the prompt keeps it on
// a grant and empties it on a refusal, and also reports the grant itself (granted()), so that "no
// password set" can grant: with an empty expected password an empty entry grants.

#include "toolbox/FormDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tormelle {

class frmValidation : public FormDialog {
    Q_OBJECT
public:
    explicit frmValidation(QWidget* parent = nullptr);

    QLabel* Image1;          ///< the fixed picture
    QLabel* labText;         ///< the caller's text
    QLineEdit* txtPassword;  ///< the typed password, shown as "*"
    QLabel* labNote;         ///< text 4401
    QPushButton* cmdOK;      ///< "Yes" (Enter)
    QPushButton* cmdCancel;  ///< "No"
    QToolButton* cmdHelp;    ///< help at context 1255

    /// True once the typed text was accepted.
    bool granted() const { return m_granted; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void userClose() override;

private:
    bool m_granted = false;
};

/// Help context of the prompt.
inline constexpr int kValidationHelpContext = 1255;

/// Shows the prompt modally with the caller's text; expected (the stored form of the granting
/// password) goes into strExpectedPassword. True when granted. While a prompt is open already, no
/// second one is shown and the result is false.
bool fkt_ValidationAsk(const QString& callerText, const QString& expected, QWidget* parent = nullptr);

}  // namespace tormelle
