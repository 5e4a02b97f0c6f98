#pragma once
// The program editor: one measurement program of the program model on six pages (channel settings,
// measuring mode, sensor test, evaluation with graph, curves, windows, envelope and clinch thickness,
// switch points, presentation), the program name, Save, Transmit, Quit, Help and Tip, and a status
// bar that says where the program comes from. One instance, shown without blocking over the
// instrument settings dialog; it is opened and filled by fkt_ProgramFormLoad.

#include "programeditor/ProgramEditorControls.h"

#include <QHash>
#include <functional>

namespace tormelle {

class frmProgram : public ProgramEditorControls {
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
    void unloadWindow() override;
    void markInstrumentSwitched() override { m_instrumentSwitched = true; }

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
