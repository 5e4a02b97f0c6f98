/*
 * Shows one cycle protocol in the loaded viewer form: the reader fills shared records, then
 * display steps draw from them one after another. Much of the data passes through shared state
 * such as device slot 0 and the protocol header, so reading comes before every display step. A
 * rejected file or an empty path goes through the same steps, after the shown data have been
 * reset.
 */
#include "protocols/modProtocol.h"

#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modCycleDataPanels.h"
#include "measwindow/modFileLoadMeasData.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modResultViewFillers.h"
#include "records/DeviceSlot.h"
#include "records/ProtocolHeader.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace tormelle {

namespace {

const QString kTimeFunction = QStringLiteral("Y=F(T)");
constexpr int16_t kStepDone = 1;
constexpr int kTextViewerTitle = 8800;
constexpr int kTextNoProtocol = 9574;  ///< "The file '%%' is no measurement protocol."

/// The default pointer, whoever set the hourglass (the reader and the point table both do).
class DefaultPointerOnExit {
public:
    // Declared because the deleted copy constructor suppresses the implicit default one.
    DefaultPointerOnExit() = default;
    // A copy would reset the pointer at its own end, possibly while the work still runs.
    DefaultPointerOnExit(const DefaultPointerOnExit&) = delete;
    DefaultPointerOnExit& operator=(const DefaultPointerOnExit&) = delete;
    ~DefaultPointerOnExit()
    {
        // Runs on every return, and also when a run-time error unwinds through the owning
        // function.
        RestoreDefaultPointer();
        uiServices().setBusyCursor(false);
    }
};

/// The note that the protocol belongs to a group measurement, with the station's name in the group.
void ShowGroupNote(QWidget* viewer)
{
    const QString& caption = protocolHeader().strGroupCaption;
    const bool shown = !caption.isEmpty();
    for (const char* name : {"labGroupNote", "labGroupStation", "txtGroupStation", "linGroupProtocol1",
                             "linGroupProtocol2"})
        FormControl<QWidget>(viewer, QLatin1String(name))->setVisible(shown);
    // Emptied when hidden, so that no station name of an earlier protocol stays in the field.
    FormControl<QLineEdit>(viewer, QStringLiteral("txtGroupStation"))->setText(shown ? caption : QString());
}

/// What a rejected file leaves to show: no curve, no evaluations, no signature.
void ResetShownData(QWidget* viewer, CWGraph& graph)
{
    sub_MeasureShowNoCycle(graph);
    FormControl<QLineEdit>(viewer, QStringLiteral("txtSignature"))->clear();
    for (const char* name : {"imgChecksumIO", "imgChecksumNIO"})
        FormControl<QWidget>(viewer, QLatin1String(name))->setVisible(false);
}

}  // namespace

int16_t fkt_ProtocolLoadAndShow(QString& path, bool unused)
{
    (void)unused;
    // Created before the first return, so the early exits below restore the pointer as well.
    const DefaultPointerOnExit pointer;
    QWidget* viewer = LoadedForm(kFormProtocol);
    if (!viewer)
        return 0;
    auto* graph = FormControl<CWGraph>(viewer, QStringLiteral("graph"));
    commContext().intCurrentDevice = 0;
    int16_t slot = 0;
    QString damage;
    // The test for an empty path comes first and keeps the reader from being called with it.
    const bool read = !path.isEmpty() && fkt_FileLoadMeasDataFile(slot, path, false, &damage) != 0;
    if (!read) {
        ResetShownData(viewer, *graph);
        if (!path.isEmpty()) {
            // The empty display stays; the user learns why.
            RestoreDefaultPointer();
            // The guard object acts only when the function ends; without these two calls the
            // message box would stand under the hourglass.
            uiServices().setBusyCursor(false);
            // The reader's own account of the damage goes first; the general text serves when it
            // gave none.
            uiServices().msgBox(damage.isEmpty() ? ProtocolNotAProtocolText(path) : damage, vbOKOnly | vbExclamation,
                                fkt_SystemGetText(kTextViewerTitle));
        }
    }
    fkt_MeasureGetMinAndMaxWindowValues();
    if (fkt_MeasureShowCurveMeasure(viewer, *graph, 0, -1) != kStepDone)
        return 0;
    fkt_MeasureShowMeasData(*graph);
    sub_MeasureShowEnvelopePanel(viewer);
    sub_HkKurvenAnzeigenUndAktualisieren(viewer);
    sub_MeasureShowRbdPanel(viewer);
    sub_MeasureShowResultPanels(viewer);
    // Read only now, because slot 0 holds the program of the file just loaded.
    const bool timeCurve = deviceList().slot(0).strMeasFunction == kTimeFunction;
    if (fkt_MeasureSetMeasdataTable(viewer, timeCurve) != kStepDone)
        return 0;
    sub_FormatShowProgramInfo(viewer);
    if (fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen()) != kStepDone)
        return 0;
    ShowGroupNote(viewer);
    return read || path.isEmpty() ? int16_t(0) : int16_t(-1);
}

QString ProtocolNotAProtocolText(const QString& path)
{
    return TextWith(kTextNoProtocol, QDir::toNativeSeparators(path));
}

}  // namespace tormelle
