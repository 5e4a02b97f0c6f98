#pragma once
// The channel input test: the raw readings of the instrument's four input channels (potentiometer,
// standard signal X and Y, strain gauge) of the current device slot, read every 300 ms while the user
// has started the readings.

#include "toolbox/FormDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tormelle {

class frmMeasXY : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 5430;
    static constexpr int kHeight = 3705;
    static constexpr int kReadInterval = 300;  ///< [ms]

    explicit frmMeasXY(QWidget* parent = nullptr);
    ~frmMeasXY() override;

    QGroupBox* frmMeas;       ///< holds the readings
    QLabel* labMPot;
    QLineEdit* txtMPot;       ///< answer of "MPOT?"
    QLabel* labMNox;
    QLineEdit* txtMNox;       ///< answer of "MNOX?"
    QLabel* labMNoy;
    QLineEdit* txtMNOY;       ///< answer of "MNOY?"
    QLabel* labMDms;
    QLineEdit* txtMDms;       ///< answer of "MDMS?"
    QPushButton* cmdMeas;     ///< starts and stops the readings
    QLabel* labMessage;       ///< communication error (red)
    QTimer* Timer;            ///< reads the four channels
    QPushButton* cmdCancel;   ///< closes the dialog

    /// Sets the window's texts by number.
    void subMeasXYLoadAllFormResStrings();

public slots:
    void cmdMeas_Click();
    void cmdCancel_Click();
    void Timer_Timer();

protected:
    void userClose() override { unload(); }
    void done(int result) override;
};

}  // namespace tormelle
