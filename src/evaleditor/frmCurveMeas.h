#pragma once
// The curve teach-in window: while it is open the instrument measures in teach-in mode, each finished
// cycle's curve becomes an entry of the curve list and is drawn in the graph. The user pauses and
// resumes, ticks, describes, deletes and zooms, and either hands the ticked curves to the program
// editor (Accept) or gives the curve list back as it was at opening (Cancel, the close box). Accept,
// Cancel and Pause are carried out by a timer between two polling steps, never inside one.

#include "evaleditor/modCurveMeas.h"
#include "evaleditor/modEditorWindow.h"
#include "records/CurveList.h"

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QFrame;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

/// Pending requests of the window, carried out by the form-quit tick.
enum CurveMeasRequest : uint8_t { kRequestNone = 0, kRequestCancel = 1, kRequestAccept = 2, kRequestPause = 3 };

class frmCurveMeas : public QWidget, public CurveMeasWindow, public EditorWindowControls {
    Q_OBJECT
public:
    explicit frmCurveMeas(QWidget* parent = nullptr);
    ~frmCurveMeas() override;

    /// The loaded window, nullptr when none.
    static frmCurveMeas* loaded();

    // What the teach-in procedures use of the window.
    bool measuring() const override;
    bool paused() const override;
    void setMeasCaption(bool pause) override;
    bool pollingTimerOn() const override;
    void setPollingTimer(bool on) override;
    void showRunningLight() override;
    void resetRunningLight() override;
    bool readOldCurve() const override;
    void setWaitCursor(bool wait) override;
    void setStatusBar() override;
    void enableButtons(bool enabled) override;
    void storeCurve() override;
    void showMeasData() override;
    void processEvents() override;

    /// Zoom fields read-only by option (automatic, the instrument's scaling) or editable (manual);
    /// then the graph is scaled again.
    void subCurveMeasSetScaling();
    /// One step of the running light.
    void subCurveMeasShowActivity();
    /// Minimum size and layout of the controls.
    void subCurveMeasResizeForm();
    /// Widens the right column of frames (and the window) where the texts of the language need it.
    void fitColumn();

    /// The pending request (0 none, 1 cancel, 2 accept, 3 pause).
    uint8_t quitMode() const { return m_bytQuitMode; }

    // Controls, named like their objects (the zoom frame and fields, the buttons, the status bar
    // and the repeat timer in EditorWindowControls).
    CWGraph* graph = nullptr;
    QGroupBox* fraMeas = nullptr;
    QCheckBox* chkWindowsOn = nullptr;
    QCheckBox* chkReadOldCurve = nullptr;
    QLabel* txtMeasActive = nullptr;
    QLabel* txtMeasActiveB = nullptr;
    QFrame* Signal = nullptr;
    // Decoration only: two icons beside the running light and two divider lines.
    QLabel* Picture1 = nullptr;
    QLabel* Picture2 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QTreeWidget* lvwCurves = nullptr;
    QLineEdit* txtCurveDescription = nullptr;
    QPushButton* cmdMeas = nullptr;
    QPushButton* cmdCurveDelete = nullptr;
    QRadioButton* optZoomAuto = nullptr;
    QRadioButton* optZoomTarventis = nullptr;
    QRadioButton* optZoomManual = nullptr;
    QTimer* timStartTimer = nullptr;
    QTimer* timCalibrationTimer = nullptr;
    QTimer* timFormQuit = nullptr;

signals:
    /// A taught curve was stored as entry `entry` of the curve list.
    void curveStored(int16_t entry);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void subCurveMeasLoadAllFormResStrings();
    void formLoad();
    void cmdMeas_Click();
    void request(CurveMeasRequest request);
    void pollingTick();
    void formQuitTick();
    void cmdCurveDelete_Click();
    void chkWindowsOn_Click();
    void rowChecked(QTreeWidgetItem* item);
    void rowClicked(QTreeWidgetItem* item);
    void descriptionEdited();
    void zoomOptionChosen();
    void graphMouseDown(int16_t button, int16_t shift);
    void graphMouseUp();
    void repeatTick();
    void setSignal(int32_t colour);
    QTreeWidgetItem* row(int16_t entry) const;

    // The curve list put aside at opening and given back on Cancel.
    void subCurveMeasSaveCurveList();
    void subCurveMeasRestoreCurveList();
    void subCurveMeasResetCurveList();
    void subCurveMeasCancel();
    void subCurveMeasTakeCurves();
    /// A close that was not the deferred close (the program ending): teach-in measuring off and,
    /// unless Accept ran, the curve list back as at opening.
    void closeUnplanned();
    /// What every way out does (the window's unload).
    void formUnload();

    uint8_t m_bytQuitMode = kRequestNone;
    uint8_t m_bytQuitDelay = 0;
    bool m_pollBusy = false;
    bool m_quitBusy = false;
    double m_column = 3195;       ///< width of the right column of frames [twips]: as designed or as its texts need
    uint8_t m_bytLightPos = 0;
    bool m_lightRising = true;
    EditorGraphMouse m_mouse;     ///< the graph's last press and the zoom its repeat timer repeats
    bool m_filling = false;       ///< rows are being filled: their check changes are not the user's
    bool m_unloading = false;     ///< the deferred close (or Closing) runs
    bool m_accepted = false;      ///< the hand-over to the program editor ran
    bool m_closed = false;        ///< the Closing steps ran
    QString m_descriptionKept;    ///< the last accepted description text
    CurveList m_backup;           ///< the curve list as it was at opening
};

/// Opens the teach-in window over the program editor (not modal) and returns at once; true when it
/// was opened.
bool fkt_CurveMeasOpen();

/// Registers frmCurveMeas with the window registry, so that the program editor opens it by name
/// (start-up calls it).
void sub_EvaluationRegisterModalForms();

}  // namespace tormelle
