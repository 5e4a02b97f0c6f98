#pragma once
// The tip window: one helpful tip at a time from the tip file of the user's language, protocol tips
// while a data or protocol viewer is open and program tips otherwise. The list and the tip number
// live on after the window closes (modTips).

#include "toolbox/FormDialog.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tormelle {

class frmProtocolTip : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 5415;
    static constexpr int kHeight = 3285;

    /// protocolTips: the tips of the protocol and measurement-data viewers, else those of the editors.
    explicit frmProtocolTip(QWidget* parent = nullptr, bool protocolTips = false);

    QFrame* Picture1;           ///< white area holding the heading and the tip
    QLabel* labYouShouldKnow;   ///< heading
    QLabel* lblTipText;         ///< the tip
    QPushButton* cmdNextTip;    ///< next tip
    QPushButton* cmdOK;         ///< closes the window (Enter and Esc)

    /// Puts the current tip into lblTipText; with an empty list it changes nothing.
    void DisplayCurrentTip();

public slots:
    void cmdNextTip_Click();
    void cmdOK_Click();

protected:
    void userClose() override { unload(); }
};

}  // namespace tormelle
