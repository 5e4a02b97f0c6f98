/*
 * Gives code outside the window direct access to its widgets through public pointers, which start
 * as null and are filled while frmProgram is constructed. The two pure virtual calls carry what a
 * pointer cannot: ending the window, and noting that the instrument now stands on another program.
 * Callers fetch the open editor, test it for null, and then read or set the controls directly. The
 * pointers follow the pages of the window from left to right, so a control is found here by the
 * page it stands on.
 */
#pragma once
// The program editor's window as the editor's procedures (modProgram, modProgramTransmit) see it:
// its controls and what they ask of the window itself. frmProgram builds the controls and is the one
// implementation; the procedures include this header and never the window's, and the window hands
// itself to them through loadedProgramEditor and openProgramEditor.

#include <QWidget>
#include <array>
#include <cstdint>

// Pointers need no full class, so the widget headers stay out of here; code that calls a member of
// a control includes that widget's header itself.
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

// Forward declared for the same reason as the Qt classes above.
class CWGraph;
class CWNumEdit;
class CWSlide;

// The controls are Qt children of the window and are destroyed with it, so these pointers own
// nothing. The window deletes itself on closing; code that lets events run in between must check
// that the editor still exists before it uses a pointer again.
class ProgramEditorControls : public QWidget {
public:
    using QWidget::QWidget;

    /// Ends the window as program code does (no question).
    virtual void unloadWindow() = 0;
    /// A new or file program was written (or its write begun) on the instrument chosen for it: closing
    /// the editor switches that instrument back to the program its "PRNR?" answered, which the
    /// instrument settings dialog shows as the active program.
    virtual void markInstrumentSwitched() = 0;

    // Below the pages.
    QLabel* labProgram = nullptr;
    // Takes at most 20 characters.
    QLineEdit* txtProgram = nullptr;
    // Shown while the evaluation page of SSTab1 is in front, hidden on the other pages.
    QPushButton* cmdTipp = nullptr;
    // Writes the settings to a file; sending them to the instrument is the task of cmdOK.
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdOK = nullptr;
    // Its enabled state also governs the close box: while this button is disabled, the window
    // refuses to close that way.
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QTimer* TimerButtonRepeat = nullptr;
    // Pages are hidden, not removed, so the page numbers 0 to 5 hold for every instrument.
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
    // Hidden, like its Y counterpart, for an instrument whose option bits lack the transmitter
    // feed.
    QCheckBox* chkTransmitterX = nullptr;
    QLabel* labSensorTypeY = nullptr;
    QComboBox* cboSensorTypeY = nullptr;
    QLabel* labPiezoRangeY = nullptr;
    QComboBox* cboPiezoRangeY = nullptr;
    QLabel* labRangeY = nullptr;
    // Read-only for the user; program code sets its text.
    QLineEdit* txtPiezoRange = nullptr;
    QLabel* labEinY = nullptr;
    QComboBox* cboEinY = nullptr;
    // An information icon beside the Y unit list, hidden when the window is built.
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
    // Teaches the lower calibration point of X; cmdTeachXUpper teaches the upper one.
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
    // Has four entries, or three when the instrument's firmware is too old for the last one; code
    // must not assume that index 3 exists.
    QComboBox* cboBzug = nullptr;
    QLabel* labTrgp = nullptr;
    CWNumEdit* txtTrgp = nullptr;
    QLabel* labUkpt = nullptr;
    QComboBox* cboUkpt = nullptr;
    QLabel* labTaraSps = nullptr;
    QComboBox* cboTaraSps = nullptr;
    QLabel* labStmd = nullptr;
    // Has three entries, or two on older firmware, where the one for Y is taken out.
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
    // Shares its parent with optAutozoom, so checking one clears the other; automatic zoom is the
    // state at the start.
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
    // Shows the X unit and cannot be edited; the Y field below works alike.
    QLineEdit* txtXCoordinateUnit = nullptr;
    QLineEdit* txtYCoordinateUnit = nullptr;
    // As in SSTab1, pages are hidden and not removed, so the page numbers 0 to 3 hold.
    QTabWidget* SSTab2 = nullptr;
    // SSTab2 page 0: measured curves.
    QTreeWidget* lvwCurves = nullptr;
    QLabel* labMeasCurves = nullptr;
    QLabel* labCurveArrayFilename = nullptr;
    QPushButton* cmdCurveLoad = nullptr;
    QPushButton* cmdCurveSave = nullptr;
    // Starts disabled and is released when the program belongs to a connected instrument.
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
    // Set to display mode, as are txtHkXmax, txtHkDeltaY and txtTrendDelta: these fields show
    // values of the envelope.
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
    // Releases the fields of its group; chkRBBE then releases the four limits. chkBPFU and chkBPBE
    // do the same in the other group.
    QCheckBox* chkRBFU = nullptr;
    QCheckBox* chkRBBE = nullptr;
    QLabel* labRBWE = nullptr;
    CWNumEdit* txtRBWE = nullptr;
    QLabel* labRbdKennwert = nullptr;
    // The entries are the digits 2 to 9, so the index is two less than the value: index 0 is 2,
    // index 7 is 9.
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
    // Hidden when the window is built.
    QPushButton* cmdRbdNew = nullptr;
    QPushButton* cmdRbdChange = nullptr;

    // Page 4: switch points.
    QGroupBox* fraSwitchPointA = nullptr;
    QGroupBox* fraSwitchPointB = nullptr;
    QGroupBox* fraSchaCanal = nullptr;
    QGroupBox* fraSchbCanal = nullptr;
    // The channel pair and the reference pair of a switch point stand in separate group boxes, so
    // a choice in one leaves the other alone.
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
    // Slot 0 stays null so that the index equals the number in the control's name; loops start at
    // 1.
    std::array<QCheckBox*, 9> chkM{};  ///< [1..8]: chkM1 to chkM8
    QGroupBox* fraDataReduction = nullptr;
    QLabel* labMredOff = nullptr;
    QLabel* labMred10 = nullptr;
    QLabel* labMred20 = nullptr;
    // Runs from 1 to 20 in steps of 1, where 1 means no reduction.
    CWSlide* sliMred = nullptr;
    QLabel* labMred = nullptr;
    QGroupBox* fraProgramDescription = nullptr;
    QLabel* labProgramDescription = nullptr;
    // Takes at most 256 characters.
    QLineEdit* txtProgramDescription = nullptr;
};

/// The open editor, nullptr when none.
ProgramEditorControls* loadedProgramEditor();
/// Ends an open editor and opens a new one over the instrument settings dialog, shown and active.
ProgramEditorControls& openProgramEditor();

}  // namespace tormelle
