#pragma once
// The envelope editor: one curve graph with the curve list, the reference curve, the lower and upper
// reference curves, the envelope and trend bands and the evaluation windows; tab "Parameter" with the
// envelope and trend values, the trend switches and the clinch reset, tab "Edit" where the lower or
// upper reference curve is redrawn freehand (ten undo states); display options, zoom, help and tip.
// Opened modeless over the program editor by sub_HkOpenEditor; Accept writes the envelope settings
// into the program and the program editor's controls, Cancel restores the state taken at opening.

#include "evaleditor/modEditorWindow.h"
#include "records/PointArray.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace tormelle {

/// 0 while the opening fills the editor, -1 afterwards; the change handlers that test it stay idle at 0.
int16_t& intHkEditorReady();

class frmHk : public QWidget, public EvaluationEditorControls {
    Q_OBJECT
public:
    explicit frmHk(QWidget* parent = nullptr);
    ~frmHk() override;

    /// The loaded editor, nullptr when none.
    static frmHk* loaded();
    /// The loaded editor, loading it first when needed.
    static frmHk& load();

    /// Marks the program changed when the editor is ready and the value differs from the one at focus.
    void fktHkCheckControlValue(int16_t focusValue, int16_t currentValue, int16_t& changeFlag);
    /// Marks the program changed on this window's status bar.
    void markProgramChanged();
    /// The window's status bar through the status-bar service.
    void showProgramState(uint8_t state);

    /// Minimum size and layout of the controls.
    void subHkArrangeControls();
    /// Automatic zoom: zoom fields locked, the graph scaled automatically.
    void subHkSetAutoZoom();
    /// Pointer position in twips to curve coordinates.
    void subHkMouseToCurveXY(int32_t x, int32_t y, float& curveX, float& curveY);

    /// Accept's deferred part (the tick of timFormQuit).
    void acceptNow();
    /// Ends the window without asking (after Accept or a confirmed Cancel).
    void unloadWindow();

    /// Undo states stored (0 to 10).
    uint8_t undoLevel() const { return m_bytUndoLevel; }

    // Controls, named like their objects (the zoom frame, its options, the buttons, the status bar
    // and the repeat timer in EvaluationEditorControls).
    CWGraph* graph = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QGroupBox* fraEnvelope = nullptr;
    QCheckBox* chkEnvelopeOn = nullptr;
    CWNumEdit* txtEnvelopeXMin = nullptr;
    CWNumEdit* txtEnvelopeXMax = nullptr;
    CWNumEdit* txtEnvelopeDeltaY = nullptr;
    QLabel* labEnvelopeXMin = nullptr;
    QLabel* labEnvelopeXMax = nullptr;
    QLabel* labEnvelopeDeltaY = nullptr;
    QGroupBox* fraTrendCurve = nullptr;
    QCheckBox* chkTrendEnvelope = nullptr;
    QCheckBox* chkTrendOnline = nullptr;
    QCheckBox* chkTrendBlock = nullptr;
    CWNumEdit* txtTrendDelta = nullptr;
    QLabel* labTrendDelta = nullptr;
    QComboBox* cboTrendWeight = nullptr;
    QLabel* labTrendWeight = nullptr;
    QGroupBox* fraClinch = nullptr;
    QPushButton* chkResetClinch = nullptr;
    QGroupBox* fraEditor1 = nullptr;
    QRadioButton* optEditOff = nullptr;
    QRadioButton* optEditOben = nullptr;
    QRadioButton* optEditUnten = nullptr;
    QLabel* labEditor1 = nullptr;
    QPushButton* cmdBack = nullptr;
    QGroupBox* fraEdit = nullptr;
    QCheckBox* chkMeasCurveOn = nullptr;
    QCheckBox* chkRefCurveOn = nullptr;
    QCheckBox* chkRefMinMaxCurveOn = nullptr;
    QCheckBox* chkHkCurveOn = nullptr;
    QCheckBox* chkTrendCurveOn = nullptr;
    QCheckBox* chkWindowsOn = nullptr;
    QTimer* timRefDraw = nullptr;
    QTimer* timFormQuit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Fits the right column's frames and their controls to their captions; returns the tab control's width
    /// [twips] (3615 as designed).
    double fitColumn();
    void buildControls();
    void subHkLoadAllFormResStrings();
    void connectHandlers();
    void redraw();
    void recomputeAndRedraw();

    // Handlers.
    void tabChanged(int tab);
    void windowsOnClicked();
    void manualZoomClicked();
    void zoomFieldChanged();
    void graphMouseDown(int16_t button, int16_t shift, float x, float y);
    void graphMouseMove(int16_t button, int16_t shift, float x, float y);
    void graphMouseUp(int16_t button, int16_t shift, float x, float y);
    void repeatTick();
    void editOptionClicked();
    void startDrawing();
    void refDrawTick();
    void finishDrawing();
    void copyDrawnPoints();
    void backClicked();
    void resetClinchClicked();
    void trendWeightClicked();
    void deltaChanged(CWNumEdit* field);
    void xLimitChanged(CWNumEdit* field, double previous);
    /// Puts a value into a field by code; the field's value check does not run on it.
    void restoreField(CWNumEdit* field, double value);
    /// Says why an entry was refused (once) and gives the field the focus back.
    void refuseEntry(CWNumEdit* field, const QString& text, int style, const QString& caption);
    void cancelClicked();
    void okClicked();

    int16_t m_intMouseButton = 0;
    int16_t m_intMouseShift = 0;
    int16_t m_intRepeatMode = 0;
    int32_t m_lngMouseX = 0;
    int32_t m_lngMouseY = 0;
    int16_t m_intDrawing = 0;
    PointArray<float> m_sngDrawX;
    PointArray<float> m_sngDrawY;
    int16_t m_intDrawCount = 1;
    float m_sngLastDrawX = 0.0F;
    float m_sngDrawStepX = 0.0F;
    int16_t m_intRefDrawBusy = 0;
    std::array<PointArray<float>, 10> m_sngUndoRefMin;
    std::array<PointArray<float>, 10> m_sngUndoRefMax;
    uint8_t m_bytUndoLevel = 0;
    int16_t m_intGotFocusValue = 0;
    QString m_strGotFocusText;
    int m_shownTab = 0;
    bool m_unloading = false;
    /// True while restoreField puts a value back.
    bool m_restoring = false;
};

/// Shows the envelope editor and fills it from the envelope state and the program: isNew -1 a new
/// envelope (X range at its limits, envelope on, trend off, program marked changed), else the
/// program's envelope. The editor is ready when the call returns.
void sub_HkOpenEditor(int16_t& isNew);
/// Enables the editor's envelope and trend controls by chkEnvelopeOn and chkTrendEnvelope, then
/// shows the clinch frame.
void sub_HkEnableControls();
/// Shows fraClinch only while the program's clinch function is on; its reset button is enabled while
/// both the envelope and the trend envelope are on and the reset was not done yet.
void sub_HkShowClinch();

/// The 20 entries of the trend weight list.
extern const char* const kHkTrendWeightEntries[20];

}  // namespace tormelle
