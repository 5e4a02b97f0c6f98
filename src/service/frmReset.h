#pragma once
// The two dialogs of one design that act on the measurement programs 0 to 7 of the current device:
// the default initialisation (frmReset) sets the chosen programs, or the whole instrument, back to
// their defaults; the statistic reset (frmStatisticReset) sets the chosen programs' counters to zero.
// The sequences are modProgramReset's. Each dialog releases the station's reservation when it closes.

#include "toolbox/FormDialog.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tormelle {

class frmReset : public FormDialog {
    Q_OBJECT
public:
    enum class Kind { DefaultInit, StatisticReset };
    static constexpr int kWidth = 4800;
    static constexpr int kHeight = 4400;

    explicit frmReset(Kind kind, QWidget* parent = nullptr);
    ~frmReset() override;

    Kind kind() const { return m_kind; }

    QLabel* labStation;
    QGroupBox* fraPrograms;
    std::array<QCheckBox*, 8> chkProgram{};  ///< chkProgram(0) … chkProgram(7): "chkProgram_0" …
    QCheckBox* chkAllPrograms;
    QPushButton* cmdStartReset;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

public slots:
    void chkAllPrograms_Click();
    void chkProgram_Click(int index);
    void cmdStartReset_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void userClose() override { unload(); }
    void done(int result) override;

private:
    void startDefaultInit();
    void startStatisticReset();

    Kind m_kind;
    int16_t m_slot;
    bool m_guard = false;     ///< a handler is changing other boxes: their changes trigger nothing
    bool m_released = false;
};

/// Show the dialogs modally for the current device.
bool fkt_ResetShow(QWidget* parent = nullptr);
bool fkt_StatisticResetShow(QWidget* parent = nullptr);

}  // namespace tormelle
