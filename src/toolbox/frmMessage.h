#pragma once
// The program's own message box: the caller's message and title, up to three buttons with the caller's
// texts, an icon, and optionally a check box "show this message next time" whose state is kept in a
// "\Settings" value. Every question gets a window of its own, shown modally, with its own result, so two
// questions open at the same time never swap their answers.

#include "toolbox/FormDialog.h"
#include "toolbox/modServices.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tormelle {

class frmMessage : public FormDialog {
    Q_OBJECT
public:
    /// Design size and places in twips.
    static constexpr int kDesignWidth = 5430;
    static constexpr int kDesignHeight = 1770;
    static constexpr int kButtonHeight = 375;

    explicit frmMessage(QWidget* parent = nullptr);

    QLabel* pboIconQuestion;
    QLabel* pboIconExclamation;
    QLabel* pboIconInformation;
    QLabel* labText;           ///< the message; sizes itself to its text
    QScrollArea* scrText = nullptr;  ///< holds the message where it needs more room than the screen has
    QPushButton* Button1;      ///< result 1
    QPushButton* Button2;      ///< result 2
    QPushButton* Button3;      ///< result 3
    QCheckBox* chkDoNotShow;   ///< "show this message next time"

    /// Lays the window out around the request's texts (the option shows the check box, checked).
    void LayOut(const MessageRequest& request, bool showNextTimeOption);
    /// Stores the pressed button and the check box's state (called by the button handlers).
    void sub_MessageSetResult(uint8_t result, uint8_t checkState);
    /// The pressed button (1 to 3), 0 while none was pressed.
    uint8_t result() const { return m_result; }
    /// The check box's state when the button was pressed (1 checked).
    uint8_t checkState() const { return m_checkState; }
    /// The label width (twips) a text needs in this window's label.
    double TextWidthTwips(const QString& text) const;

public slots:
    void Button1_Click();
    void Button2_Click();
    void Button3_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ButtonClick(uint8_t number);
    uint8_t m_result = 0;
    uint8_t m_checkState = 0;
    int m_focusButton = 0;
};

/// Shows the own message box and returns the number of the pressed button, 1 to 3. Style 32, 48 or 64
/// shows the question, exclamation or information icon; focus 1 to 3 gives that button the focus; an
/// empty text 1 or 3 hides that button. With a value name the check box shows the stored choice
/// ("\Settings", default "1") and its state is written back as "0" or "1" after the answer.
int16_t fkt_MessageShow(const QString& message, const QString& title, const QString& text1, const QString& text2,
                        const QString& text3, int16_t style, int16_t focusButton, const QString& valueName);
int16_t fkt_MessageShow(const MessageRequest& request);

}  // namespace tormelle
