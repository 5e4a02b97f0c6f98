#pragma once
// The confirm-password dialog: when a user types a new password, it asks for the same text again and
// confirms the change only when both agree. The caller puts the new password into
// AppState::strExpectedPassword; the dialog leaves it there on a confirmation (rewritten to the plain
// number by the numeric check) and empties it when the change is withdrawn. confirmed() reports the
// outcome itself.

#include "toolbox/FormDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tormelle {

class frmPassword : public FormDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr);

    QLabel* Image1;              ///< the fixed picture
    QLabel* labDescript;         ///< text 3803
    QLineEdit* txtPassword;      ///< the repeated password, shown as "*"
    QPushButton* cmdOK;          ///< enabled only while both texts agree
    QPushButton* CancelButton;   ///< withdraws the change
    QLabel* NumCheck;            ///< hidden switch: "ON" asks for a number from 0 to 9999

    /// True once the change was confirmed.
    bool confirmed() const { return m_confirmed; }

public slots:
    void txtPassword_Change();
    void cmdOK_Click();
    void CancelButton_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void userClose() override;

private:
    bool m_confirmed = false;
};

/// Asks for the new password again; numeric asks for a number from 0 to 9999 (the instrument's menu
/// passwords). True when confirmed; *confirmedValue then holds the password to store (the plain
/// number for a numeric one). While the dialog is open already, no second one is shown (false).
bool fkt_PasswordConfirm(const QString& newPassword, bool numeric, QString* confirmedValue = nullptr,
                         QWidget* parent = nullptr);

}  // namespace tormelle
