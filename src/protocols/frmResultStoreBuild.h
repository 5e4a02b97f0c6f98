#pragma once
// "Build Results Store": the window of the results store's build from the protocol files already on
// disk. Start (or Continue, after a build of a server's store that was cancelled or cut short) runs
// the build on its own thread; the bar and the line below it follow it day by day; Cancel stops it (a
// store file stays as it was and the next start begins anew; on a server what it has read stays and
// the next start goes on from there). The window waits on nobody: measurement mode may start
// and run meanwhile, and closing the window leaves a running build running (the command shows it
// again). Below, the store's size and its oldest day, read in the background when the window opens,
// every few seconds while it is open and when a build ends.

#include "toolbox/FormDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tormelle {

class ElidingLabel;
struct ResultStoreFacts;

class frmResultStoreBuild : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 8400;
    static constexpr int kHeight = 4300;

    explicit frmResultStoreBuild(QWidget* parent = nullptr);
    ~frmResultStoreBuild() override;

    /// Shows the one window (made when there is none) and brings it to the front.
    static frmResultStoreBuild* Show(QWidget* parent);
    /// The window while it is open.
    static frmResultStoreBuild* instance();

    QLabel* labInfo;
    ElidingLabel* labFolder;
    QProgressBar* prgBuild;
    QLabel* labStatus;
    QLabel* labStore;        ///< the store's size and oldest day
    QPushButton* cmdStart;   ///< "Start", or "Continue" when a build is unfinished
    QPushButton* cmdCancel;
    QPushButton* cmdClose;
    QTimer* timProgress;     ///< follows the build every 200 ms

public slots:
    void cmdStart_Click();
    void cmdCancel_Click();
    void cmdClose_Click();
    /// Shows where the build stands.
    void timProgress_Timer();

public:
    /// The words of the store's size and oldest day.
    static QString StoreFactsText(const ResultStoreFacts& facts);
    /// Reads the store's size and oldest day again (in the background; labStore follows).
    void refreshStoreFacts();

protected:
    void userClose() override { cmdClose_Click(); }

private:
    bool m_unfinished = false;  ///< the store keeps a build that was cut short
    bool m_wasRunning = false;  ///< a build ran at the last look
    int m_ticks = 0;            ///< looks since the store's facts were last read
};

}  // namespace tormelle
