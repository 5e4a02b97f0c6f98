#pragma once
// The transfer window of the instrument-parameter transfers: a progress bar, the line that names what
// is being transferred, a cancel button that becomes a close button at the end, and a message list
// shown only once the instrument refuses something. Pressing the button sets intProgressCancel to -1;
// the transfer code polls it between steps.

#include "toolbox/FormDialog.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tormelle {

class frmProgress : public FormDialog {
    Q_OBJECT
public:
    /// Window heights in twips: bar, line and button only; with the message list.
    static constexpr int kCompactHeight = 1220;
    static constexpr int kMessagesHeight = 3100;
    static constexpr int kWidth = 6450;

    /// Creates the window (deleted when it closes); the load sets its texts and clears the cancel flag.
    explicit frmProgress(QWidget* parent = nullptr);

    QProgressBar* ProgressBar1;   ///< progress; the transfer code sets range and value
    QLabel* labTransmitText;      ///< names the item being transferred
    QPushButton* cmdCancel;       ///< Cancel during the transfer, Close after one with messages
    QLabel* labMessages;          ///< heading of the message list (hidden until the first message)
    QPlainTextEdit* txtText;      ///< the message list
    QLabel* labValue;             ///< the bar's value as text (always hidden)
    QTimer* Timer1;               ///< keeps the window in front

    /// The transfer code's use of the window:
    /// the compact height, shown modeless without an owner, the bar at 0 of the number of steps.
    void StartTransfer(int steps);
    /// One step on: bar + 1, labValue, and the line naming the item.
    void StepTransfer(const QString& itemText);
    /// A refusal of the instrument: appended to the list, which is shown at the larger height.
    void AddMessage(const QString& message);
    /// True once a message has been listed.
    bool HasMessages() const;
    /// The user cancelled: texts back to 7002/7001, the line cleared, the window ends.
    void CancelTransfer();
    /// The end of a transfer: without messages the window ends at once; with messages it stays with
    /// caption 7003, the bar full and the button's Close text 7323.
    void EndTransfer();

public slots:
    void cmdCancel_Click();
    void Timer1_Timer();
};

}  // namespace tormelle
