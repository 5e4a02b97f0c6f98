#pragma once
// The program editor: one measurement program of the program model on six pages (channel settings,
// measuring mode, sensor test, evaluation with graph, curves, windows, envelope and clinch thickness,
// switch points, presentation), the program name, Save, Transmit, Quit, Help and Tip, and a status
// bar that says where the program comes from. One instance, shown without blocking over the
// instrument settings dialog; it is opened and filled by fkt_ProgramFormLoad.

#include <QHash>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class CWGraph;
class CWNumEdit;
class CWSlide;

class frmProgram : public QWidget {
    Q_OBJECT
public:
    /// Creates the window and runs its load handler (texts, gates, status bar) for the source.
    explicit frmProgram(QWidget* owner);
    ~frmProgram() override;

    /// The loaded editor, nullptr when none.
    static frmProgram* loaded();

    /// Sets the caption for a source and a slot (a device source with a negative slot keeps it).
    void subProgramSetCaption(int16_t source, int16_t slot);
    void subProgramLoadAllFormResStrings();
    void subProgramShowDataReductionText();
    void subProgramSetTabsByFirmware();
    void subProgramSetEvaluationTabCaptions();
    void subProgramEnableRbdBpdControls();
    /// The close procedure of Quit and the close box: asks about unsent changes, then unloads.
    void subProgramQuit();
    /// Ends the window as program code does (no question).
    void unloadWindow();
    /// A new or file program was written (or its write begun) on the instrument chosen for it: closing
    /// the editor switches that instrument back to the program its "PRNR?" answered, which the
    /// instrument settings dialog shows as the active program.
    void markInstrumentSwitched() { m_instrumentSwitched = true; }

    /// The value the last focused control of each kind had when it got the focus: text-kind controls
    /// (numeric fields, text boxes, check boxes, switch-point options) and value-kind ones (lists,
    /// excitation options, the data-reduction slider). All controls of a kind share one.
    QString strGotFocusString;
    int16_t intGotFocusValue = 0;
    /// Records a change (sets flag, shows the changed state) when the two values differ and change
    /// tracking is on.
    void fktProgramCheckControlValue(int16_t& gotFocusValue, int16_t& lostFocusValue, int16_t& flag);
    /// The same for texts (exact comparison); -1 when a change was recorded, else 0.
    int16_t fktProgramCheckControlString(QString& gotFocusString, QString& lostFocusString, int16_t& flag);

    /// -1 while the new-envelope command waits for a curve array to be loaded or measured.
    int16_t bolNewEnvelopeButton = 0;

    /// -1 from the moment a window limit field gets the focus until its first value change.
    int16_t bolFgrzGotFocus = 0;
    /// -1 while fktProgramCheckFgrzMinMax exchanges limits (their value handling then does nothing).
    int16_t bolFgrzSwapActive = 0;
    /// Exchanges a window's minimum and maximum limit field where the maximum is below the minimum,
    /// without a message.
    void fktProgramCheckFgrzMinMax();

    /// The graph's last mouse press: position in twips, button and shift state (-1 after the release).
    double dblMouseDownX = 0;
    double dblMouseDownY = 0;
    int16_t intMouseButton = 0;
    int16_t intMouseShift = 0;
    /// -1 while the mouse-move handling runs.
    int16_t intMouseMoveBusy = 0;
    /// What the repeat timer repeats: 5 zoom in, 6 zoom out, -1 nothing.
    int16_t intRepeatAction = 0;

    // Below the pages.
    QLabel* labProgram = nullptr;
    QLineEdit* txtProgram = nullptr;
    QPushButton* cmdTipp = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QTimer* TimerButtonRepeat = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // Page 0: channel settings.
    QGroupBox* fraSettingsChannelX = nullptr;
    QGroupBox* fraSettingsChannelY = nullptr;
    QGroupBox* fraCalibrationChannelX = nullptr;
    QGroupBox* fraCalibrationChannelY = nullptr;
    QLabel* labSensorTypeX = nullptr;
    QComboBox* cboSensorTypeX = nullptr;
    QLabel* labSensorRangeX = nullptr;
    QComboBox* cboSensorRangeX = nullptr;
    QLabel* labEinX = nullptr;
    QComboBox* cboEinX = nullptr;
    QLabel* labUserUnitX = nullptr;
    QLineEdit* txtUnitUserX = nullptr;
    QLabel* labFilX = nullptr;
    QComboBox* cboFilX = nullptr;
    QLabel* labINVX = nullptr;
    QComboBox* cboINVX = nullptr;
    QCheckBox* chkTransmitterX = nullptr;
    QLabel* labSensorTypeY = nullptr;
    QComboBox* cboSensorTypeY = nullptr;
    QLabel* labPiezoRangeY = nullptr;
    QComboBox* cboPiezoRangeY = nullptr;
    QLabel* labRangeY = nullptr;
    QLineEdit* txtPiezoRange = nullptr;
    QLabel* labEinY = nullptr;
    QComboBox* cboEinY = nullptr;
    QLabel* imgUnitY = nullptr;
    QLabel* labUserUnitY = nullptr;
    QLineEdit* txtUnitUserY = nullptr;
    QLabel* labExcitationY = nullptr;
    QRadioButton* optExcitationY1 = nullptr;
    QRadioButton* optExcitationY2 = nullptr;
    QLabel* labYdmsRating = nullptr;
    CWNumEdit* txtYdmsRating = nullptr;
    QLabel* labYdmsEnd = nullptr;
    CWNumEdit* txtYdmsEnd = nullptr;
    QLabel* labYdmsUse = nullptr;
    CWNumEdit* txtYdmsUse = nullptr;
    QLabel* labFilY = nullptr;
    QComboBox* cboFilY = nullptr;
    QLabel* labINVY = nullptr;
    QComboBox* cboINVY = nullptr;
    QCheckBox* chkTransmitterY = nullptr;
    QLabel* labSkaxLow = nullptr;
    CWNumEdit* txtSkaxLow = nullptr;
    QLabel* labSkaxHigh = nullptr;
    CWNumEdit* txtSkaxHigh = nullptr;
    QLabel* labKalxLow = nullptr;
    CWNumEdit* txtKalxLow = nullptr;
    QLabel* labKalxHigh = nullptr;
    CWNumEdit* txtKalxHigh = nullptr;
    QPushButton* cmdTeachXDown = nullptr;
    QPushButton* cmdTeachXUpper = nullptr;
    QLabel* labSkayLow = nullptr;
    CWNumEdit* txtSkayLow = nullptr;
    QLabel* labSkayHigh = nullptr;
    CWNumEdit* txtSkayHigh = nullptr;
    QLabel* labKalyLow = nullptr;
    CWNumEdit* txtKalyLow = nullptr;
    QLabel* labKalyHigh = nullptr;
    CWNumEdit* txtKalyHigh = nullptr;
    QPushButton* cmdTeachYDown = nullptr;
    QPushButton* cmdTeachYUpper = nullptr;

    // Page 1: measuring mode.
    QGroupBox* fraMeasuringMode = nullptr;
    QLabel* labMfkt = nullptr;
    QComboBox* cboMfkt = nullptr;
    QLabel* labFunctionDescription = nullptr;
    QLabel* labRast = nullptr;
    CWNumEdit* txtRast = nullptr;
    QLabel* labBzug = nullptr;
    QComboBox* cboBzug = nullptr;
    QLabel* labTrgp = nullptr;
    CWNumEdit* txtTrgp = nullptr;
    QLabel* labUkpt = nullptr;
    QComboBox* cboUkpt = nullptr;
    QLabel* labTaraSps = nullptr;
    QComboBox* cboTaraSps = nullptr;
    QLabel* labStmd = nullptr;
    QComboBox* cboStmd = nullptr;
    QLabel* labStart = nullptr;
    CWNumEdit* txtStart = nullptr;
    QLabel* labStop = nullptr;
    CWNumEdit* txtStop = nullptr;

    // Page 2: sensor test.
    QGroupBox* fraSensorTestX = nullptr;
    QGroupBox* fraSensorTestY = nullptr;
    QGroupBox* fraSensorTestRefValueX = nullptr;
    QGroupBox* fraSensorTestRefValueY = nullptr;
    QGroupBox* fraSensorTestTolValX = nullptr;
    QGroupBox* fraSensorTestTolValY = nullptr;
    CWNumEdit* txtSensorTestRefValX = nullptr;
    CWNumEdit* txtSensorTestRefValY = nullptr;
    CWNumEdit* txtSensorTestTolValX = nullptr;
    CWNumEdit* txtSensorTestTolValY = nullptr;
    QLabel* Label2 = nullptr;  ///< "+/-" before the Y tolerance
    QPushButton* cmdSensorTestRefValX = nullptr;
    QPushButton* cmdSensorTestRefValY = nullptr;
    QGroupBox* fraSensortest = nullptr;
    QFrame* shaSensortestX = nullptr;
    QFrame* shaSensortestY = nullptr;
    QLabel* labSensortestX = nullptr;
    QLabel* labSensortestY = nullptr;
    QPushButton* cmdSensortest = nullptr;

    // Page 3: evaluation.
    CWGraph* graph = nullptr;
    QGroupBox* fraZoom = nullptr;
    QRadioButton* optManualZoom = nullptr;
    QRadioButton* optAutozoom = nullptr;
    QLabel* labZoomXmin = nullptr;
    QLabel* labZoomXmax = nullptr;
    QLabel* labZoomYmin = nullptr;
    QLabel* labZoomYmax = nullptr;
    CWNumEdit* txtZoomXMin = nullptr;
    CWNumEdit* txtZoomXMax = nullptr;
    CWNumEdit* txtZoomYMin = nullptr;
    CWNumEdit* txtZoomYMax = nullptr;
    QLineEdit* txtXCoordinateUnit = nullptr;
    QLineEdit* txtYCoordinateUnit = nullptr;
    QTabWidget* SSTab2 = nullptr;
    // SSTab2 page 0: measured curves.
    QTreeWidget* lvwCurves = nullptr;
    QLabel* labMeasCurves = nullptr;
    QLabel* labCurveArrayFilename = nullptr;
    QPushButton* cmdCurveLoad = nullptr;
    QPushButton* cmdCurveSave = nullptr;
    QPushButton* cmdCurveMeas = nullptr;
    QPushButton* cmdCurveClear = nullptr;
    QPushButton* cmdPrintCurveArray = nullptr;
    QPushButton* cmdDesigner = nullptr;
    // SSTab2 page 1: windows.
    QTabWidget* tabWindow = nullptr;
    QGroupBox* fraEvaluation = nullptr;
    QLabel* labFtyp = nullptr;
    QComboBox* cboFtyp = nullptr;
    QLabel* labFein = nullptr;
    QComboBox* cboFein = nullptr;
    QLabel* labFaus = nullptr;
    QComboBox* cboFaus = nullptr;
    QGroupBox* fraWindowValues = nullptr;
    QLabel* labFgrzXMin = nullptr;
    QLabel* labFgrzXMax = nullptr;
    QLabel* labFgrzYMin = nullptr;
    QLabel* labFgrzYMax = nullptr;
    CWNumEdit* txtFgrzXMin = nullptr;
    CWNumEdit* txtFgrzXMax = nullptr;
    CWNumEdit* txtFgrzYMin = nullptr;
    CWNumEdit* txtFgrzYMax = nullptr;
    // SSTab2 page 2: envelope.
    QPushButton* cmdHkNew = nullptr;
    QPushButton* cmdHkChange = nullptr;
    QCheckBox* chkRefMinMaxCurveOn = nullptr;
    QGroupBox* fraHk = nullptr;
    QLabel* labHkLab = nullptr;
    QLabel* labHkState = nullptr;
    QLabel* labHkXminLab = nullptr;
    CWNumEdit* txtHkXmin = nullptr;
    QLabel* labHkXmaxLab = nullptr;
    CWNumEdit* txtHkXmax = nullptr;
    QLabel* labHkDeltaYLab = nullptr;
    CWNumEdit* txtHkDeltaY = nullptr;
    QCheckBox* chkHkCurveOn = nullptr;
    QLabel* labTrendLab = nullptr;
    QLabel* labTrendEnvelope = nullptr;
    QLabel* labTrendOnline = nullptr;
    QLabel* labTrendBlock = nullptr;
    QLabel* labTrendDeltaTrendLab = nullptr;
    CWNumEdit* txtTrendDelta = nullptr;
    QLabel* labTrendGewichtungLab = nullptr;
    QLineEdit* txtTrendGewichtung = nullptr;
    QCheckBox* chkTrendCurveOn = nullptr;
    QCheckBox* chkRefCurveOn = nullptr;
    QLabel* labClinchState = nullptr;
    // SSTab2 page 3: clinch thickness.
    QGroupBox* fraRbd = nullptr;
    QCheckBox* chkRBFU = nullptr;
    QCheckBox* chkRBBE = nullptr;
    QLabel* labRBWE = nullptr;
    CWNumEdit* txtRBWE = nullptr;
    QLabel* labRbdKennwert = nullptr;
    QComboBox* cboRbdk = nullptr;
    QLabel* labRbdGrenzeMinMax = nullptr;
    CWNumEdit* txtRbdGrenzeMin = nullptr;
    CWNumEdit* txtRbdGrenzeMax = nullptr;
    QLabel* labRbdGrenzeWarnMinMax = nullptr;
    CWNumEdit* txtRbdGrenzeWarnMin = nullptr;
    CWNumEdit* txtRbdGrenzeWarnMax = nullptr;
    QGroupBox* fraBpd = nullptr;
    QCheckBox* chkBPFU = nullptr;
    QCheckBox* chkBPBE = nullptr;
    QLabel* labBPWE = nullptr;
    CWNumEdit* txtBPWE = nullptr;
    QLabel* labBPYSWert = nullptr;
    CWNumEdit* txtBPYSWert = nullptr;
    QLabel* labBpdGrenzeMinMax = nullptr;
    CWNumEdit* txtBpdGrenzeMin = nullptr;
    CWNumEdit* txtBpdGrenzeMax = nullptr;
    QLabel* labBpdGrenzeWarnMinMax = nullptr;
    CWNumEdit* txtBpdGrenzeWarnMin = nullptr;
    CWNumEdit* txtBpdGrenzeWarnMax = nullptr;
    QPushButton* cmdRbdNew = nullptr;
    QPushButton* cmdRbdChange = nullptr;

    // Page 4: switch points.
    QGroupBox* fraSwitchPointA = nullptr;
    QGroupBox* fraSwitchPointB = nullptr;
    QGroupBox* fraSchaCanal = nullptr;
    QGroupBox* fraSchbCanal = nullptr;
    QRadioButton* optSchaCanalX = nullptr;
    QRadioButton* optSchaCanalY = nullptr;
    QRadioButton* optSchbCanalX = nullptr;
    QRadioButton* optSchbCanalY = nullptr;
    QGroupBox* fraSchaRef = nullptr;
    QGroupBox* fraSchbRef = nullptr;
    QRadioButton* optSchaRefAbsolute = nullptr;
    QRadioButton* optSchaRefTrigger = nullptr;
    QRadioButton* optSchbRefAbsolute = nullptr;
    QRadioButton* optSchbRefTrigger = nullptr;
    QLabel* labSchaValue = nullptr;
    CWNumEdit* txtSchaValue = nullptr;
    QLabel* labSchbValue = nullptr;
    CWNumEdit* txtSchbValue = nullptr;

    // Page 5: presentation.
    QGroupBox* fraMeasMenu_1 = nullptr;
    std::array<QCheckBox*, 9> chkM{};  ///< [1..8]: chkM1 to chkM8
    QGroupBox* fraDataReduction = nullptr;
    QLabel* labMredOff = nullptr;
    QLabel* labMred10 = nullptr;
    QLabel* labMred20 = nullptr;
    CWSlide* sliMred = nullptr;
    QLabel* labMred = nullptr;
    QGroupBox* fraProgramDescription = nullptr;
    QLabel* labProgramDescription = nullptr;
    QLineEdit* txtProgramDescription = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildChannelPage(QWidget* page);
    void buildMeasuringPage(QWidget* page);
    void buildSensorTestPage(QWidget* page);
    void buildEvaluationPage(QWidget* page);
    void buildSwitchPointPage(QWidget* page);
    void buildPresentationPage(QWidget* page);
    void connectHandlers();
    /// The change handlers of the parameter controls (focus value, check, formatting).
    void connectTracking();
    /// The handlers of the window page, the zoom frame, the repeat timer and the graph's mouse.
    void connectWindowsAndZoom();
    void tabWindow_Click();
    void cboFtyp_Click();
    void txtFgrz_Change(CWNumEdit* field);
    void TimerButtonRepeat_Timer();
    void optManualZoom_Click();
    void optAutozoom_MouseDown();
    void txtZoom_Change(CWNumEdit* field);
    void graph_MouseDown(int16_t button, int16_t shift, float x, float y);
    void graph_MouseMove(int16_t button, int16_t shift, float x, float y);
    void graph_MouseUp(int16_t button, int16_t shift, float x, float y);
    void graph_AnnotationChanged(int32_t index);
    bool windowsPageShown() const;
    /// Whether a right-button drag draws the selected window (windows page, no shift key, a type).
    bool drawsSelectedWindow(int16_t shift) const;
    int16_t selectedWindowNo() const;
    /// Sets the selected window's rectangle from the press point to the pointer (twips of the graph);
    /// with onlyWithArea false when the two share a column or row, and then nothing is set.
    bool placeSelectedWindow(double x, double y, bool onlyWithArea);
    void onFocus(QObject* control, std::function<void()> handler);
    void formLoad();
    void formActivate();
    void formUnload();
    void SSTab1_Click();
    void SSTab2_Click();
    void cmdHelp_Click();
    void cmdTipp_Click();
    /// The RBD/BPD page's "Change ...": the clinch thickness editor on the curve in hand, after its checks.
    void cmdRbdChange_Click();
    /// The handlers of the curve page (frmProgramCurves.cpp).
    void connectCurvePage();
    void cmdCurveClear_Click();
    void cmdCurveLoad_Click();
    void cmdCurveMeas_Click();
    void cmdCurveSave_Click();
    void cmdPrintCurveArray_Click();
    void cmdDesigner_Click();
    void lvwCurves_ItemCheck(QTreeWidgetItem* item);
    void lvwCurves_ItemClick(QTreeWidgetItem* item);
    /// True when the curve list holds curves; then asks whether they may go (text 6919); true when so.
    bool curvesMayGo();
    /// The number of checked rows of the curve list.
    int checkedCurveCount() const;
    /// The handlers of the envelope page (frmProgramEnvelope.cpp).
    void connectEnvelopePage();
    void cmdHkNew_Click();
    void cmdHkChange_Click();
    /// Gives the curve load and measure buttons the tool-tip colour: they point the user to the curve page.
    void highlightCurveButtons();
    void cmdOK_Click();
    void cmdSave_Click();
    void cmdSensortest_Click();
    /// A teach-in button: the editor's buttons off, the channel teach-in, the buttons on again.
    void teachIn(const std::function<void()>& teach);
    /// Gives the curve load and measure buttons the colour of the save button (ends their highlight).
    void endCurveButtonHighlight();
    /// The question of Quit and the close box: true when the window may go (envelope state reset).
    bool quitAgreed();

    bool m_unloading = false;
    /// Set by markInstrumentSwitched.
    bool m_instrumentSwitched = false;
    /// True while the editor fills the curve list itself (loading): its check marks are no user's checks.
    bool m_fillingCurves = false;
    /// A right-button drawing switched change tracking off.
    bool m_trackingOffForDrawing = false;
    QHash<QObject*, std::function<void()>> m_focusIn;
    QHash<QObject*, std::function<void()>> m_focusOut;
};

}  // namespace tormelle
