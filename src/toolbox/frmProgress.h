#pragma once
// The transfer window of the instrument-parameter transfers: a progress bar, the line that names what
// is being transferred, a cancel button that becomes a close button at the end, and a message list
// shown only once the instrument refuses something. Pressing the button sets intProgressCancel to -1;
// the transfer code polls it between steps. FormTransferWindow is the transfers' seam
// (TransferWindow.h) over this window.

#include "toolbox/FormDialog.h"
#include "toolbox/TransferWindow.h"

#include <QPointer>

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
    /// One step on: bar + 1 while below its maximum (at the maximum it stays), labValue, and the
    /// line naming the item.
    void StepTransfer(const QString& itemText);
    /// Sets the bar (clipped to its range) and labValue.
    void SetTransferValue(int value);
    /// A refusal of the instrument: appended to the list, which is shown at the larger height.
    void AddMessage(const QString& message);
    /// Appends text to the list as it stands (the text ends its own lines); the list is shown at the
    /// larger height.
    void AppendToMessages(const QString& text);
    /// True once a message has been listed.
    bool HasMessages() const;
    /// The user cancelled: texts back to 7002/7001, the line cleared, the window ends.
    void CancelTransfer();
    /// The end of a transfer: without messages the window ends at once; with messages it stays with
    /// caption 7003, the bar full and the button's Close text 7323.
    void EndTransfer();
    /// A window left open after a transfer with messages takes up a new transfer: caption 7002, the
    /// button a Cancel button (text 7001) again, the cancel flag cleared; the messages stay.
    void ResumeTransfer();
    /// True while the button closes the window (after EndTransfer with messages), false while it cancels.
    bool ButtonCloses() const { return m_buttonCloses; }

public slots:
    void cmdCancel_Click();
    void Timer1_Timer();

private:
    bool m_buttonCloses = false;
};

/// The transfers' seam over frmProgress: loads the window on open and drives it; a window that the
/// user closed counts as not loaded.
class FormTransferWindow : public TransferWindow {
public:
    bool isLoaded() const override;
    void open(int maximum) override;
    void resume() override;
    int value() const override;
    int maximum() const override;
    void setValue(int value) override;
    void advance() override;
    void setItemText(const QString& text) override;
    QString caption() const override;
    void setCaption(const QString& caption) override;
    void listMessage(const QString& entry) override;
    QString messages() const override;
    bool isEnlarged() const override;
    bool isErrorReport() const override;
    void cancelClose() override;
    void endTransfer() override;

    /// The window, or nullptr when it is not loaded.
    frmProgress* window() const;

private:
    QPointer<frmProgress> m_window;
};

}  // namespace tormelle
