#pragma once
// The command line dialog: commands of the instrument's command language typed by service staff,
// sent to the current device, and every answer listed with its duration and the link's error state.
// A line holds several commands separated by "#" and can be repeated with a pause.

#include "toolbox/FormDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tormelle {

class CWNumEdit;
struct ScpiRow;

class frmSCPI : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 9900;
    static constexpr int kHeight = 7200;
    /// Columns of lvwResponse.
    enum Column { kColTime = 0, kColRequest, kColAnswer, kColState, kColError };

    explicit frmSCPI(QWidget* parent = nullptr);
    ~frmSCPI() override;

    QLabel* labSend;
    QLineEdit* txtUebertragung;   ///< the command line
    QLabel* labAntwort;
    QTreeWidget* lvwResponse;     ///< Time, Request, Answer, State, Error Message
    QCheckBox* chkCheckVersion;   ///< only commands the firmware knows
    QLabel* labAnzCount;
    CWNumEdit* txtAnzCount;       ///< repetitions (0 to 9999)
    QLabel* labDelay;
    CWNumEdit* txtDelay;          ///< pause after each repetition [ms] (0 to 60000)
    QPushButton* cmdEncode;
    QPushButton* cmdSend;
    QPushButton* cmdQuit;
    QPushButton* cmdDelete;
    QPushButton* cmdHelp;
    QLabel* labStatus;            ///< "OK" green or "Error" red
    QLabel* labError;             ///< failures of the run
    QLabel* labCounter;           ///< repetition number during a run
    QLabel* labSeconds;           ///< time of the last run

    /// True while a run goes.
    bool running() const { return m_running; }

public slots:
    void cmdSend_Click();
    void cmdQuit_Click();
    void cmdDelete_Click();
    void cmdEncode_Click();
    void cmdHelp_Click();
    void lvwResponse_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void userClose() override;
    void done(int result) override;

private:
    void loadTexts();
    /// A run of the line; false when the window went away meanwhile.
    bool run(double& seconds);
    void addRows(const QList<ScpiRow>& rows, int repetition);
    void setStatus(bool ok);

    bool m_running = false;
    bool m_cancel = false;
    bool m_contextSet = false;
    int m_failures = 0;
};

/// Shows the command line dialog modally for the current device.
bool fkt_ScpiShow(QWidget* parent = nullptr);

}  // namespace tormelle
