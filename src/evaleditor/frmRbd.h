#pragma once
// The clinch thickness editor: the clinch curve picked in the program editor (forward part and
// returning part) in a curve graph with the BPD measuring threshold as a blue line and, under the
// service switch [SERVICE] ShowRbdRewardCurveTeachin, the RBD threshold as a magenta line; per
// evaluation (residual bottom thickness RBD, sheet-stack thickness BPD) the function and evaluation
// switches, the measured value and the limits, the BPD threshold and the RBD characteristic number.
// Opened modeless over the program editor by fkt_RbdOpenEditor; Accept checks the limits and the BPD
// threshold, derives the RBD threshold and the X values from the curve and writes everything into the
// program and the program editor's RBD/BPD controls; Cancel (after its question) and the title-bar
// close discard the edits.

#include "evaleditor/modEditorWindow.h"

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;

namespace tormelle {

class frmRbd : public QWidget, public EvaluationEditorControls {
    Q_OBJECT
public:
    explicit frmRbd(QWidget* parent = nullptr);
    ~frmRbd() override;

    /// The loaded editor, nullptr when none.
    static frmRbd* loaded();
    /// The loaded editor, loading it first when needed.
    static frmRbd& load();

    /// Minimum size and layout of the controls.
    void subRbdFormResize();
    /// Fits the frames of the right column and their rows to their captions; returns the frames' width
    /// [twips] (3435 as designed).
    double fitColumn();
    /// Icon and captions in the user's language.
    void subRbdLoadAllFormResStrings();
    /// Draws the BPD threshold as annotation 3, a blue line one axis span beyond each side of the graph.
    void subRbdShowBpdThreshold(float threshold);
    /// Under the service switch only: draws the RBD threshold as annotation 4 in magenta and shows the
    /// frame of the derived RBD values.
    void subRbdShowRbdThreshold(float threshold);
    /// Enables the evaluation switch, the measured value and the threshold label by the function
    /// switch, the limits by both switches; BPD first, then RBD.
    void subRbdEnableControls();
    /// Derives the thresholds and X values into the fields and checks the BPD threshold against the
    /// curve: -1 accepted, 0 refused (after a warning, with the focus on the threshold).
    int16_t fktRbdCheckThresholdValues();

    // Controls, named like their objects (the zoom frame, its options, the buttons, the status bar
    // and the repeat timer in EvaluationEditorControls).
    CWGraph* graph = nullptr;
    QGroupBox* fraRbd = nullptr;
    QCheckBox* chkRbdFunktionEin = nullptr;
    QLabel* labRbdWert = nullptr;
    CWNumEdit* txtRbdWert = nullptr;
    QLabel* labRbdKennwert = nullptr;
    QComboBox* cboRbdk = nullptr;
    QCheckBox* chkRbdBewertungEin = nullptr;
    QLabel* labRbdGrenzeMin = nullptr;
    CWNumEdit* txtRbdGrenzeMin = nullptr;
    QLabel* labRbdGrenzeMax = nullptr;
    CWNumEdit* txtRbdGrenzeMax = nullptr;
    QLabel* labRbdGrenzeWarnMin = nullptr;
    CWNumEdit* txtRbdGrenzeWarnMin = nullptr;
    QLabel* labRbdGrenzeWarnMax = nullptr;
    CWNumEdit* txtRbdGrenzeWarnMax = nullptr;
    QGroupBox* fraBpd = nullptr;
    QCheckBox* chkBpdFunktionEin = nullptr;
    QLabel* labBpdYSchwelle = nullptr;
    CWNumEdit* txtBpdYSchwelle = nullptr;
    QLabel* labBpdWert = nullptr;
    CWNumEdit* txtBpdWert = nullptr;
    QCheckBox* chkBpdBewertungEin = nullptr;
    QLabel* labBpdGrenzeMin = nullptr;
    CWNumEdit* txtBpdGrenzeMin = nullptr;
    QLabel* labBpdGrenzeMax = nullptr;
    CWNumEdit* txtBpdGrenzeMax = nullptr;
    QLabel* labBpdGrenzeWarnMin = nullptr;
    CWNumEdit* txtBpdGrenzeWarnMin = nullptr;
    QLabel* labBpdGrenzeWarnMax = nullptr;
    CWNumEdit* txtBpdGrenzeWarnMax = nullptr;
    QLabel* labBpdXWert = nullptr;
    CWNumEdit* txtBpdXWert = nullptr;
    QLabel* labBpdXRefWert = nullptr;
    CWNumEdit* txtBpdXRefWert = nullptr;
    QGroupBox* fraRbdSchwelle = nullptr;
    QLabel* labRbdYSchwelle = nullptr;
    CWNumEdit* txtRbdYSchwelle = nullptr;
    QLabel* labRbdXRefWert = nullptr;
    CWNumEdit* txtRbdXRefWert = nullptr;
    QLabel* labRbdXWert = nullptr;
    CWNumEdit* txtRbdXWert = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void setDisplayFormats();
    void graphMouseDown(int16_t button, int16_t shift);
    void graphMouseUp();
    void repeatTick();
    void cancelClicked();
    void okClicked();
    void unloadWindow();
    /// What every way out does: the program editor's buttons on again, and it owns the message boxes.
    void giveBackToProgramEditor();

    EditorGraphMouse m_mouse;
    bool m_unloading = false;
};

/// Opens the clinch thickness editor over the program editor on the clinch curve of the cycle data:
/// the program editor's graph look with its annotations emptied, the current curve of the curve list,
/// for isNew -1 a new evaluation derived from the curve, else the program's values; the steps, the
/// zoom of the program editor and the status bar. Shown modeless and maximised; result 1.
int16_t fkt_RbdOpenEditor(int16_t isNew);
/// Shows only the current curve of the curve list on the editor's graph, in the colour of its result.
void sub_RbdShowCurrentCurvePlot();

}  // namespace tormelle
