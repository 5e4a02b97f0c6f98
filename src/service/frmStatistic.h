#pragma once
// The statistics dialog: reads the statistics of the station selected in the main window, saves them
// into a statistic file, loads such a file, prints what it shows and, when the settings allow it,
// opens the print template in the designer. The table and the six hidden header labels mirror
// modStatistic's statistics table; the statistic print-out reads them by name.

#include "toolbox/FormDialog.h"

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace tormelle {

class frmStatistic : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 11055;
    static constexpr int kHeight = 4065;

    explicit frmStatistic(QWidget* parent = nullptr);
    ~frmStatistic() override;

    QGroupBox* fraStatisticValues;
    QTreeWidget* lvwStatistic;
    QPushButton* cmdDesigner;
    QPushButton* cmdPrint;
    QPushButton* cmdRead;
    QPushButton* cmdLoad;
    QPushButton* cmdSave;
    QPushButton* cmdQuit;
    QPushButton* cmdHelp;
    QLabel* labSTAN;
    QLabel* labSERN;
    QLabel* labINFO;
    QLabel* labDate;
    QLabel* labFileName;
    QLabel* labChecksum;

public slots:
    void cmdRead_Click();
    void cmdLoad_Click();
    void cmdSave_Click();
    void cmdPrint_Click();
    void cmdDesigner_Click();
    void cmdQuit_Click();
    void cmdHelp_Click();

protected:
    void userClose() override { unload(); }

private:
    /// Shows the statistics table and its header labels anew.
    void showTable();
    /// Caption of the current station, or text 4800 alone without one.
    void showStationCaption();
    void setOutputButtons(bool enabled);
    /// The columns' widths for the captions of this language and the longest values; the list, its
    /// frame and the buttons made room for them.
    void fitColumns();

    std::array<int, 12> m_columnWidths{};
};

/// Shows the dialog modally; true once it has closed.
bool fkt_StatisticDialogShow(QWidget* parent = nullptr);

}  // namespace tormelle
