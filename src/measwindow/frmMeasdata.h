#pragma once
// The laboratory-operation window: outside measurement mode it shows one cycle of one instrument,
// either the last cycle fetched from the instrument selected in the main window or a cycle protocol
// file loaded from disk. It shows the curve with a reference cursor and zoom, the cycle's results on
// the six tabs of the result area, the curve's value pairs, and it saves, exports and prints the
// cycle. The main window opens it modally; the curve display and the panel routines reach its
// controls by object name.

#include "toolbox/FormDialog.h"

#include <QString>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeView;

namespace tormelle {

class CWGraph;
class CWNumEdit;

class frmMeasdata : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 11835;       ///< least outer width laid out [twips]
    static constexpr int kMinHeight = 8700;       ///< least outer height laid out [twips]
    static constexpr int kDesignWidth = 11715;    ///< outer size at design [twips]
    static constexpr int kDesignHeight = 8190;
    static constexpr int kEvaluationsWidth = 14500;  ///< from this outer width the single evaluations show
    static constexpr int kTransmitMs = 200;       ///< animation step of a fetch
    static constexpr int kCurveMs = 50;           ///< cursor read-out
    static constexpr int kRepeatMs = 100;         ///< repeated zoom while Shift and a button are held

    explicit frmMeasdata(QWidget* parent = nullptr);
    ~frmMeasdata() override;

    /// Opens the window modally (the main window's laboratory command) and returns when it is closed.
    static void ShowModal(QWidget* parent);
    /// The open window, nullptr when none.
    static frmMeasdata* instance();

    // ---- Controls ----
    CWGraph* graph;
    QTabWidget* SSTab1;
    QGroupBox* fraCursors;
    QGroupBox* fraZoom;
    QRadioButton* optAutozoom;
    QRadioButton* optManualZoom;
    CWNumEdit *txtZoomXMin, *txtZoomXMax, *txtZoomYMin, *txtZoomYMax;
    CWNumEdit *txtRefX, *txtRefY, *txtDistX, *txtDistY, *txtPosX, *txtPosY;
    QGroupBox* fraResult;
    QGroupBox* fraSignature;
    QLabel *picPictureComputer, *picPictureTarventis, *txtMeasActive, *txtMeasActiveB;
    QLabel *picSignatureOk, *picSignatureFalse, *picSignatureUnknown, *labSignature;
    QGroupBox* fraBewertungen;
    QPushButton *cmdAbholen, *cmdSaveData, *cmdLoadData, *cmdSpeichern, *cmdHardcopy, *cmdCancel, *cmdDesigner,
        *cmdTipp, *cmdHelp;
    QTimer* timDataTransmit;
    QTimer* CurveTimer;
    QTimer* TimerButtonRepeat;
    QStatusBar* sbStatusBar;
    QLabel* labLoadedFile;
    QTreeView* lvwMeasValues;

    // ---- Window fields ----
    double dblMouseX = 0.0;       ///< last mouse position over the graph [twips]
    double dblMouseY = 0.0;
    int32_t lngDownX = 0;         ///< position of the last mouse-down in the graph [twips]
    int32_t lngDownY = 0;
    int16_t intMouseButton = -1;  ///< button of the last mouse-down; -1 after mouse-up
    int16_t intMouseShift = -1;   ///< shift state of the last mouse-down; -1 after mouse-up
    double varCursorX = 0.0;      ///< mouse position in axis units
    double varCursorY = 0.0;
    int16_t intRepeatMode = -1;   ///< what TimerButtonRepeat repeats: 5 zoom in, 6 zoom out, 1..4 pan
    uint8_t bytAnimPos = 0;       ///< position of the transfer animation's dot, 0 to 6
    int16_t intAnimForward = -1;  ///< -1 while the dot moves towards the instrument

    // ---- Interfaces ----
    /// Enables export and print (after a successful fetch).
    void fktMeasdataEnableZoomButtons();
    /// The six buttons' Enabled state; enabling leaves export, print and save off while the cycle
    /// announces no curve point.
    void subMeasdataEnableButtons(bool enabled);
    /// The layout for the window's size (only once the size may be used).
    void subMeasdataResizeForm();
    /// Every text of the window.
    void subMeasdataLoadAllFormResStrings();
    /// The transfer animation in fraSignature shown or hidden.
    void subMeasdataShowTransferAnimation(bool show);

    // ---- Events ----
    void Form_Load();
    void Form_Unload();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdTipp_Click();
    void cmdSpeichern_Click();
    void cmdAbholen_Click();
    void cmdSaveData_Click();
    void cmdLoadData_Click();
    void cmdHardcopy_Click();
    void cmdDesigner_Click();
    void SSTab1_Click();
    void tabWindows_Click();
    void timDataTransmit_Timer();
    void CurveTimer_Timer();
    void TimerButtonRepeat_Timer();
    void graph_MouseMove(int16_t button, int16_t shift, float x, float y);
    void graph_MouseDown(int16_t button, int16_t shift, float x, float y);
    void graph_MouseUp(int16_t button, int16_t shift, float x, float y);
    void optAutozoom_MouseDown();
    void optManualZoom_Click();
    void txtZoom_ValueChanged();
    void chkCurve_Click();
    void lvwMeasValues_DblClick();
    void lvwMeasValues_ItemClick();

    /// The suggested name of a saved cycle: date and time, "__", the serial number and
    /// " Measdata.qpo".
    static QString SuggestedSaveName(const QDateTime& now, const QString& serialNo);

protected:
    void userClose() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void placeDesign();
    /// Steps 1.15 to 1.17 and 2.3 to 2.9: the shown cycle into every panel; false at a failed step.
    bool fetchSteps(int16_t slot, bool timeCurve);
    void fetchEnd();
    QString signatureText() const;
    /// After a load that read nothing: the window shows no protocol, no curve and no values.
    void showNothingLoaded();

    bool m_fetching = false;     ///< a fetch is waiting for answers
    bool m_unloaded = false;
    bool m_laidOut = false;
};

}  // namespace tormelle
