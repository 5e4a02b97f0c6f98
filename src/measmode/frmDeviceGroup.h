#pragma once
// The device group dialog: the user composes the device group from the instruments of the device
// list (members in order, each with its name in the group and its program), sets the read order,
// the early-end rules and the group protocol switch, the group's part numbering and its batch and
// component designations, and sees and resets the group's daily statistics. Everything stays in the
// controls until "Accept"; only then is the group record written, the device list marked as changed
// and the station list for the chart-settings program rewritten. The dialog never talks to an
// instrument.

#include "toolbox/FormDialog.h"

#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class CStatChart;
struct TextBoxState;

inline constexpr char kFormDeviceGroupName[] = "frmDeviceGroup";
inline constexpr uint8_t kFormIdDeviceGroup = 11;

class frmDeviceGroup : public FormDialog {
    Q_OBJECT
public:
    /// Columns of the group list (1-based as the list's users count them).
    enum Column : int {
        kColEmpty = 1,
        kColSlot = 2,
        kColSequence = 3,
        kColAddress = 4,
        kColIpAddress = 5,
        kColSerial = 6,
        kColStation = 7,
        kColName = 8,
        kColProgram = 9,
    };
    static constexpr int kColumns = 9;

    /// Creates and loads the dialog from the group record.
    explicit frmDeviceGroup(QWidget* parent = nullptr);
    ~frmDeviceGroup() override;

    // ---- Settings ----
    QTabWidget* tabDeviceGroup;           ///< "Settings" (2801) and "Statistic" (2802)
    QCheckBox* chkDeviceGroupActive;      ///< 2803
    QLabel* labGroupList;                 ///< 2829
    QTreeWidget* lvwDeviceList;           ///< one row per member; columns kColEmpty … kColProgram
    QRadioButton* optOberhalb;            ///< insert above (2809)
    QRadioButton* optUnterhalb;           ///< insert below (2810), at start
    QRadioButton* optAllDevices;          ///< 2811
    QRadioButton* optOneDevice;           ///< 2812, at start
    QPushButton* cmdAdd;                  ///< 2814
    QPushButton* cmdRemove;               ///< 2815
    QLabel* labProgram;                   ///< 3536
    QComboBox* cboProgram;                ///< entry 0 "Active Program", entries 1 … 8 programs 0 … 7
    QLabel* labDeviceCaption;             ///< 2808
    QLineEdit* txtDeviceCaption;          ///< name of the edited row, at most 16 characters
    QCheckBox* chkGroupResult;            ///< 2813; its text red while unchecked
    QGroupBox* fraSerial;                 ///< 4043
    QLabel* labCounter;                   ///< 4044
    QComboBox* cboSerialCount;            ///< 4017, 4041, 4042
    QLabel* labSerialLast;                ///< 4045
    QLineEdit* txtSerialLast;             ///< last part number, read only
    QLabel* labSerialP1;                  ///< "%1"
    QLineEdit* txtSerialP1;               ///< at most 32 characters, right-aligned
    QLabel* labSerialNext;                ///< 4046
    QLineEdit* txtSerialNext;             ///< next counter, at most 10 digits, centred
    QLabel* labSerialP2;                  ///< "%2"
    QLineEdit* txtSerialP2;               ///< at most 32 characters
    QGroupBox* fraComponent;              ///< 2828
    QLabel* labManualComponent;           ///< 4013
    QLineEdit* txtManualComponent;        ///< at most 32 characters
    QLabel* labCharge;                    ///< 4014
    QComboBox* cboCharge;                 ///< 4021, 4022, 4023, 4074
    QLabel* labManualCharge;              ///< 4023 and 4014
    QLineEdit* txtManualCharge;           ///< at most 32 characters
    QLabel* labComment;                   ///< 4018
    QLineEdit* txtComment;                ///< at most 64 characters
    QGroupBox* fraSequence;               ///< 2816
    QRadioButton* optSequenceSuccessive;  ///< 2817
    QRadioButton* optSequenceFree;        ///< 2818
    QGroupBox* fraGroupeDetail;           ///< 2819
    QCheckBox* chkBreakAtNIO;             ///< 2820
    QCheckBox* chkDeviceNewMeasurement;   ///< 2821

    // ---- Statistic ----
    CStatChart* mscStatisticGroup;        ///< per-member counters
    CStatChart* mscStatisticGroupAll;     ///< group totals
    QCheckBox* chkStatisticGroupStacking; ///< 4048; checked: side by side
    QPushButton* cmdResetStatistic;       ///< 2822

    QPushButton* cmdOk;                   ///< 2823
    QPushButton* cmdCancel;               ///< 2824, also Esc
    QPushButton* cmdHelp;                 ///< 4110 on "Settings", 4120 on "Statistic"
    QStatusBar* stbDeviceGroup;
    QLabel* stbPanel1;                    ///< 2825 or 2826
    QLabel* stbPanel2;                    ///< 2827

    // ---- State ----
    int16_t intStatisticReset = 0;        ///< -1: the counters are zeroed at Accept
    int16_t intLoaded = 0;                ///< -1 once loading finished
    int16_t intEditRow = 1;               ///< 1-based row that the name and program boxes edit

    // ---- Procedures ----
    void subDeviceGroupLoadAllFormResStrings();
    void subDeviceGroupRefresh();
    void subDeviceGroupCheckSequence();
    void subDeviceGroupSetColumnWidths();
    /// The program of a row (1-based): the last character of its column 9 when it is a digit, else -1.
    int16_t fktDeviceGroupGetRowProgram(int row) const;
    /// The text of a program-box entry (entry = program + 1).
    QString fktDeviceGroupGetProgramText(int entry) const;

    // ---- Events ----
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdResetStatistic_Click();
    void lvwDeviceList_ItemClick();
    void cboProgram_Click();
    void txtDeviceCaption_Change();
    void cboCharge_Click();
    void chkGroupResult_Click();
    void chkStatisticGroupStacking_Click();

protected:
    void userClose() override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* row(int index) const;  ///< 1-based; nullptr outside the list
    int selectedRow() const;                ///< 1-based; 0 without a selection
    QString cell(int index, int column) const;
    void setCell(int index, int column, const QString& text);
    /// A new row for the slot at 1-based position `position`, selected.
    void insertMemberRow(int position, int16_t slot);
    void renumberRows();
    /// The text checks: length and character set, or digits only for the next counter.
    void checkText(QLineEdit* box, int16_t maxLength, QString& kept);
    void checkNumeric(QLineEdit* box, QString& kept);
    void applyCheck(QLineEdit* box, const std::function<void(TextBoxState&)>& check);
    void drawGroupCharts();

    QButtonGroup* m_insertPosition = nullptr;
    QButtonGroup* m_scope = nullptr;
    QButtonGroup* m_sequence = nullptr;
    QString m_keptSerialP1;
    QString m_keptSerialP2;
    QString m_keptSerialNext;
    QString m_keptManualCharge;
    QString m_keptManualComponent;
    bool m_checking = false;
    bool m_closed = false;
};

/// Shows the device group dialog modally over the active window; returns once it has closed.
bool fkt_DeviceGroupShow();

/// Registers the dialogs of measurement mode (device group, device selection) by name.
void sub_MeasRegisterModalForms();

}  // namespace tormelle
