#pragma once
// The PLC input/output test: the instrument's PLC inputs as lamps, its PLC outputs driven from twelve
// boxes, the X and Y measured values with an overload warning, program and tare switches, polled
// every 100 ms while the instrument is in its numeric test mode. The work is SpsTestSession's; the
// window copies the user's changes into it and shows its panel after each tick.

#include "service/modSpsTest.h"
#include "service/PollingForm.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tormelle {

class frmSpsTest : public PollingForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 8400;
    static constexpr int kHeight = 6600;

    explicit frmSpsTest(QWidget* parent = nullptr);
    ~frmSpsTest() override;

    QLabel* labProgram;
    QComboBox* cboProgram;
    QGroupBox* fraValue;
    QLabel* labXValue;
    QLineEdit* txtXWert;
    QLabel* labYValue;
    QLineEdit* txtYWert;
    QCheckBox* chkTaraX;
    QCheckBox* chkTaraY;
    QLabel* labXOver;
    QLabel* labYOver;
    QGroupBox* fraSpsi;
    std::array<QPushButton*, kSpsInputLamps> cmdIn{};  ///< cmdIn0 … cmdIn8
    QGroupBox* fraSpso;
    std::array<QCheckBox*, kSpsOutputs> chk{};          ///< chk0 … chk11
    QPushButton* cmdEnableOutputs;
    QCheckBox* chkResetProgram;
    QPushButton* CancelButton;
    QPushButton* cmdHelp;
    QLabel* labDeviceError;

    SpsTestSession& session() { return *m_session; }

public slots:
    void Timer1_Timer();
    void cboProgram_Click();
    void chkTaraX_Click();
    void chkTaraY_Click();
    void cmdEnableOutputs_Click();
    void CancelButton_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;
    void done(int result) override;

private:
    void loadTexts();
    void showPanel();

    std::unique_ptr<SpsTestSession> m_session;
    bool m_showing = false;  ///< the panel is being shown: control signals are not the user's
    bool m_settingSaved = false;
};

/// Shows the PLC input/output test modally for the current device.
bool fkt_SpsTestShow(QWidget* parent = nullptr);

}  // namespace tormelle
