#pragma once
// The instrument settings dialog: the basic settings of one instrument (ProgramCommon) on three tabs
// (basic settings, access permission, programs), the program buttons that open a program or, dragged
// onto another, copy it inside the instrument, and Transmit, Save, Quit, Help and the numeric test
// operation. One instance, shown without blocking; it is filled by sub_ParameterizeInit
// (modParameterize) for a station, a new set (-5) or a device-settings file (-4).

#include "toolbox/FormDialog.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTabWidget;

namespace tormelle {

inline constexpr char kFormParameterize[] = "frmParameterize";

class frmParameterize : public FormDialog {
    Q_OBJECT
public:
    /// The loaded dialog, or nullptr.
    static frmParameterize* instance();
    /// The dialog, created and loaded at its first use (Form_Load runs then).
    static frmParameterize* Load();

    QTabWidget* SSTab1;
    // Tab 0: basic settings.
    QGroupBox* fraLanguage;
    QComboBox* cboLanguageSel;
    QGroupBox* fraIoNio;
    QLabel* labNioa;
    QComboBox* cboNioa;
    QLabel* labIngr;
    QComboBox* cboIngr;
    QGroupBox* fraDisplay;
    QLabel* labLcd_1;
    QSlider* sliLcd;
    QLabel* labLcdMinimum;
    QLabel* labLcdMaximum;
    QGroupBox* fraMeasMenu;
    QLabel* labMeasmode;
    QComboBox* cboMeasmenu;
    QLabel* labMeasMenuNote;
    QGroupBox* fraProfibus;
    QLabel* labPbad;
    QLineEdit* txtPBAD;
    QLabel* labPBIN;
    QComboBox* cboPBIN;
    QLabel* labPBUE;
    QComboBox* cboPBUE;
    QLabel* labPbVersion;
    // Tab 1: access permission.
    QGroupBox* fraPasswordAssignment;
    QLabel* labMasterPassword;
    QLineEdit* txtMasterPassword;
    QLabel* labUserPassword;
    QLineEdit* txtUserPassword;
    QGroupBox* fraPasp;
    QCheckBox* chkEnablePassword;
    QGroupBox* fraAccessLevels;
    /// The access levels of the menu groups in index order of bytZUGR (chkBasic … chkTestOperation).
    std::array<QCheckBox*, 8> chkAccess{};
    QCheckBox* chkBasic;
    QCheckBox* chkMeasProgram;
    QCheckBox* chkResetStatistic;
    QCheckBox* chkChannel;
    QCheckBox* chkMeasMode;
    QCheckBox* chkEvaluation;
    QCheckBox* chkSwitchPoints;
    QCheckBox* chkTestOperation;
    // Tab 2: programs.
    QGroupBox* fraActiveProgram;
    QLabel* labProgramNo;
    QLineEdit* txtProgramNo;
    QGroupBox* fraTestOperation;
    QPushButton* cmdTestOperation;
    QGroupBox* fraPrograms_0;
    std::array<QPushButton*, 8> cmdProgram{};
    std::array<QCheckBox*, 8> chkPrg{};
    QLabel* labCopyPrograms;
    // Below the tabs.
    QPushButton* cmdSave;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* cmdHelp;
    QStatusBar* sbStatusBar;
    QLabel* labActiveProgramNo;  ///< hidden: the active program as last transmitted or loaded

    // Form variables.
    int16_t intDragSource = -1;
    int16_t intDragOverProgram = -1;
    int16_t intCopyRunning = 0;
    int16_t intMasterPasswordChanged = 0;
    int16_t intUserPasswordChanged = 0;
    int16_t intGotFocusValue = 0;
    QString strGotFocusString;

    /// Mark the dialog changed when the two values differ (nothing while it is being filled).
    void fktParameterizeCheckControlValue(int16_t& gotFocusValue, int16_t& lostFocusValue, int16_t& flag);
    void fktParameterizeCheckControlString(QString& gotFocusString, QString& lostFocusString, int16_t& flag);
    /// The hidden label and the mirror the program transfers read.
    void setActiveProgramLabel(const QString& text);

public slots:
    void OKButton_Click();
    void cmdSave_Click();
    void CancelButton_Click();
    void cmdHelp_Click();
    void cmdTestOperation_Click();
    void cmdProgram_Click(int k);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void userClose() override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    explicit frmParameterize(QWidget* parent);
    void Form_Load();
    void Form_Unload();
    void subParameterizeLoadAllFormResStrings();
    void subParameterizeSetCaption();
    void listClicked(QComboBox* list);
    void checkClicked(QCheckBox* box);
    void textChanged(QLineEdit* box);
    bool numberBoxLostFocus(QLineEdit* box);
    void passwordCheck(QLineEdit* box);
    void passwordReveal(QLineEdit* box);
    int programButtonAt(const QPoint& globalPos) const;

    bool m_unloaded = false;
    bool m_checking = false;
    int16_t m_pressedProgram = -1;
};

}  // namespace tormelle
