#pragma once
// The protocol viewer: the list of loaded cycle protocols, the curve graph with the cursor read-out
// and zoom, the six result tabs and the buttons for bundling, export, print, tips, help and quit. The
// search window and the group-protocol viewer fill its list and show it; its protocol timer then
// shows the protocol of the selected row whenever exactly one other row is selected. Closing is asked
// for by Quit or the close box; the window is gone about 1.1 s later, once the graph has been
// emptied. The curve display and the panel routines reach its controls by object name.

#include "protocols/ProtocolListViews.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeView;

namespace tormelle {

class CWGraph;
class CWNumEdit;
class ImageList;
class ProtocolRowModel;

class frmProtocol : public ProtocolViewerWindow {
    Q_OBJECT
public:
    static constexpr uint8_t kFormId = 13;
    static constexpr int kDesignWidth = 11715;       ///< outer size at design [twips]
    static constexpr int kDesignHeight = 8190;
    static constexpr int kMinWidth = 11835;          ///< least outer size [twips]
    static constexpr int kMinHeight = 8700;
    static constexpr int kGraphLeastHeight = 4380;   ///< the graph's height at the least size [twips]
    static constexpr int kProtocolMs = 100;          ///< protocol timer
    static constexpr int kCurveMs = 50;              ///< cursor read-out
    static constexpr int kRepeatMs = 100;            ///< repeated zoom while Shift and a button are held
    static constexpr int kQuitPasses = 10;           ///< protocol-timer passes of a close after the plots went
    static constexpr int kColumns = 12;              ///< columns of lvwProtocols
    static constexpr int kHelpContext = 4800;

    /// The loaded viewer, created (hidden, with its list empty) at the first access; owner is the
    /// window that owns it when it is created (the search window, or none).
    static frmProtocol* Load(QWidget* owner);
    /// The loaded viewer, nullptr when none.
    static frmProtocol* instance();

    explicit frmProtocol(QWidget* owner = nullptr);
    ~frmProtocol() override;

    // ---- Controls ----
    QTreeView* lvwProtocols;
    CWGraph* graph;
    QTabWidget* SSTab1;
    QGroupBox* fraCursor;
    QLabel *labPos, *labDiff, *labCursor;
    CWNumEdit *txtRefX, *txtRefY, *txtDistX, *txtDistY, *txtPosX, *txtPosY;
    QGroupBox* fraZoom;
    QRadioButton *optAutozoom, *optManualZoom;
    CWNumEdit *txtZoomXMin, *txtZoomXMax, *txtZoomYMin, *txtZoomYMax;
    QGroupBox* fraBewertungen;
    QCheckBox *chkBundle, *chkBundleSelected;
    QLabel* labTrendResult;
    QPushButton *cmdExport, *cmdHardcopy, *cmdTipp, *cmdCancel, *cmdHelp;
    QStatusBar* sbStatusBar;
    QTimer *timProtocolTimer, *CurveTimer, *TimerButtonRepeat;
    QLabel* labCurrentlvwProtocol;
    ImageList* ilstSmiley;
    QTreeView* lvwMeasValues;
    QGroupBox* fraExtras;
    QLineEdit *txtSignature, *txtCreator, *txtCreatorVersion, *txtErrorcode, *txtGroupStation;
    QLabel *labChecksum, *labCreator, *labCreatorVersion, *labMeasDataStored, *labGroupNote, *labGroupStation;
    QLabel *imgChecksumIO, *imgChecksumNIO;
    QFrame *linGroupProtocol1, *linGroupProtocol2;

    /// The rows of lvwProtocols (column 12 the full path of the protocol file).
    ProtocolRowModel* rows() const { return m_rows; }

    // ---- Window fields ----
    int16_t intFormQuitCount = 0;  ///< passes of subFormQuit
    int16_t intButtonRepeat = 0;   ///< what TimerButtonRepeat repeats: 5 zoom in, 6 zoom out, 0 nothing
    double dblMouseX = 0.0;        ///< last pointer position over the graph [twips]
    double dblMouseY = 0.0;
    double varCursorX = 0.0;       ///< the pointer position in axis units, from the last read-out
    double varCursorY = 0.0;
    uint8_t bytBundleMode = 0;     ///< 0 no bundle, 1 every row bundled, 2 some rows

    // ---- Procedures of the window ----
    /// One pass of the close: the graph emptied first, the window unloaded at the tenth pass after.
    void subFormQuit();
    void subProtocolFormResize();
    /// The width of the right column and the least client height it needs [twips].
    QSize columnNeeds() const;
    void subProtocolLoadAllFormResStrings();
    /// The column widths of the list: 1 to 11 fitted to header and contents, 12 (the path) hidden.
    void subProtocolSizeColumns(bool pathColumnToo);
    /// Lists `count` rows anew, cellsOf(i) giving row i's kColumns texts (none: row i is left out) with
    /// the picture of its result; pending events run after each row. Then the first row is selected,
    /// the columns fit with the path hidden, the window shows maximized with the row count in panel 1,
    /// `beforeShowing` runs (what the opener does while the viewer shows), pending events run, and
    /// the first row's protocol is shown with the result tabs named for it. False when the opener or
    /// this window ended while events ran: from then on nothing of either is touched.
    bool listProtocols(const QObject* opener, int count, const std::function<QStringList(int)>& cellsOf,
                       const std::function<void()>& beforeShowing = {});
    /// Status-bar panel n (1 to 3).
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    /// Lays the curves of every row (allRows) or of the selected rows over each other (bundle 1), or
    /// takes the bundle away (bundle 0); setAxes puts the zoom range on the axes.
    void fktProtocolBundleCurves(uint8_t bundle, bool allRows, bool setAxes);
    /// The date of a protocol's time text: the date part before the first blank, or the whole text
    /// when that reads as a date and time; the zero date (0) when the date part does not read. A
    /// time the local clock does not show counts as not read. clock: kept by a caller that converts
    /// many texts (the time zone is asked once per day); without one each call asks.
    static double fktProtocolTimeTextToDate(const QString& time, LocalClockDays* clock = nullptr);

    // ---- Print jobs (the print button runs them after its options dialog) ----
    /// One page per protocol with its graph and results ("Protocol.lst"); the viewer shows the
    /// protocol it showed before afterwards.
    void fkt_ReportPrintoutProtocolExt();
    /// One table line per protocol, 40 lines a page ("ProtocolList.lst"); changes nothing in the viewer.
    void fkt_ReportPrintoutProtocolListExt();
    /// The curves of the printed rows bundled into one graph on one page ("ProtocolArray.lst").
    void subProtocolPrintArray();

    // ---- Events ----
    void Form_Load();
    void Form_Unload() override;
    void timProtocolTimer_Timer();
    void CurveTimer_Timer();
    void TimerButtonRepeat_Timer();
    void graph_MouseMove(int16_t button, int16_t shift, float x, float y);
    void graph_MouseDown(int16_t button, int16_t shift, float x, float y);
    void graph_MouseUp(int16_t button, int16_t shift, float x, float y);
    void optAutozoom_MouseDown();
    void optManualZoom_Click();
    void txtZoom_ValueChanged();
    void lvwProtocols_ColumnClick(int column);
    void lvwProtocols_DblClick();
    void lvwMeasValues_DblClick();
    void lvwMeasValues_ItemClick();
    void tabWindows_Click();
    void SSTab1_Click();
    void chkBundle_Click();
    void chkBundleSelected_Click();
    void chkCurve_Click();
    void cmdHelp_Click();
    void cmdTipp_Click();
    void cmdExport_Click();
    void cmdHardcopy_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildExtras(QWidget* page);
    /// The selected row numbers (from 1) in list order.
    QList<int> selectedRowNumbers() const;
    void subProtocolBundleBoxesExclusive();
    /// Widens ProtocolZoom by the curve just read; started is the run's flag.
    void subProtocolZoomWiden(bool& started);
    /// Shows row `row` (from 1) through fkt_ProtocolLoadAndShow and marks it shown.
    void showRow(int row);

    ProtocolRowModel* m_rows;
    /// True while the window is being deleted.
    bool m_destroying = false;
    bool m_unloaded = false;
};

}  // namespace tormelle
