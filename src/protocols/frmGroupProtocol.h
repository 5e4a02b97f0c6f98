#pragma once
// The group-protocol viewer: the list of group protocols that the search window's open buttons hand
// over, and the members of one of them (fkt_FileLoadGroupProtocolMembers fills that list, the
// checksum label and the status bar). From here the user opens all members of a group in the
// protocol viewer, prints the group protocols and opens a group or member file in the text editor.
// Closing is asked for by Quit or the close box; the close timer ends the window within 200 ms.

#include "protocols/ProtocolListViews.h"

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeView;

namespace tormelle {

class ImageList;
class ProtocolRowModel;

class frmGroupProtocol : public ProtocolViewerWindow {
    Q_OBJECT
public:
    static constexpr uint8_t kFormId = 15;
    static constexpr int kDesignWidth = 11385;  ///< outer size at design [twips]
    static constexpr int kDesignHeight = 8040;
    static constexpr int kMinWidth = 11500;     ///< least outer size [twips]
    static constexpr int kMinHeight = 8500;
    static constexpr int kQuitMs = 200;         ///< close timer
    static constexpr int kGroupColumns = 10;    ///< columns of lvwGroupProtocols
    static constexpr int kGroupPathColumn = 8;  ///< column 9, the group file's full path (from 0)
    static constexpr int kHelpContext = 4400;

    /// The loaded viewer, created (hidden, with empty lists) at the first access; owner is the
    /// window that owns it when it is created.
    static frmGroupProtocol* Load(QWidget* owner);
    /// The loaded viewer, nullptr when none.
    static frmGroupProtocol* instance();

    explicit frmGroupProtocol(QWidget* owner = nullptr);
    ~frmGroupProtocol() override;

    // ---- Controls ----
    QGroupBox* fraGroupProtocols;
    QTreeView* lvwGroupProtocols;
    QLabel* labChecksum;
    QLabel* labCurrentlvwProtocol;
    QPushButton* cmdPrintGroupProtocol;
    QGroupBox* fraProtocols;
    QTreeView* lvwProtocols;
    QPushButton* cmdOpenProtocols;
    QPushButton *cmdCancel, *cmdHelp;
    QStatusBar* sbStatusBar;
    QLabel *sbPanel1, *sbPanel2;
    QTimer* timFormQuit;
    ImageList* ilstSmiley;

    /// The rows of lvwGroupProtocols (10 columns) and of the member list lvwProtocols (20 columns).
    ProtocolRowModel* groupRows() const { return m_groups; }
    ProtocolRowModel* memberRows() const { return m_members; }

    // ---- Window fields ----
    int16_t intItemClickBusy = 0;   ///< -1 while a row click of lvwGroupProtocols is handled

    // ---- Procedures of the window ----
    void subGroupProtocolSizeColumns();
    void subGroupProtocolFormResize();
    void subGroupProtocolLoadAllFormResStrings();
    /// While the protocol viewer opened by "Open all Single Protocols" shows, the lists and the buttons
    /// of this window wait for it (waiting); its close gives them back.
    void waitForViewer(bool waiting);

    // ---- Events ----
    void Form_Load();
    void Form_Unload() override;
    void timFormQuit_Timer();
    void cmdHelp_Click();
    void cmdOpenProtocols_Click();
    void cmdPrintGroupProtocol_Click();
    /// A click on group row `row` (from 0).
    void lvwGroupProtocols_ItemClick(int row);
    void lvwGroupProtocols_ColumnClick(int column);
    void lvwProtocols_ColumnClick(int column);
    void lvwGroupProtocols_DblClick();
    void lvwProtocols_DblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    ProtocolRowModel* m_groups;
    ProtocolRowModel* m_members;
    bool m_unloaded = false;
};

/// Fills the member list of the group-protocol viewer for its group row `row` (from 1) from the group
/// file named in the row's column 9, and writes the checksum label and both status-bar panels.
/// Returns the number of member rows. It traps nothing: a run-time error reaches the caller (the
/// member rows added so far stay). Raises when the viewer is not loaded or the row is not there.
int16_t fkt_FileLoadGroupProtocolMembers(int32_t row);

}  // namespace tormelle
