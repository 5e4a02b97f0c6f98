// The curve page of the program editor: the curve array (a curve-array file loaded or curves measured
// in), its list with one check box per curve, and the commands that clear, load, measure in, save
// and print it. Curve k of the list is drawn on plot k + 9 of the graph, shown while it is checked.

#include "programeditor/frmProgram.h"

#include "evaluation/modCurveListCycle.h"
#include "graph/CWGraph.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/modProgram.h"
#include "programeditor/modProgramTransmit.h"
#include "protocols/modCurveArrayCommands.h"
#include "records/CurveList.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reports/modReportStatistic.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

namespace tormelle {

namespace {

constexpr int kInformationIcon = 64;


/// A note under the caller's caption with one "OK" button in the second place.
void Note(int text, int caption)
{
    MessageRequest request;
    request.message = T(text);
    request.title = T(caption);
    request.button2 = T(2233);
    request.style = kInformationIcon;
    request.focusButton = 2;
    uiServices().messageShow(request);
}

/// Shows a window of another area by its registered name and tells whether it was shown. A window
/// that is not part of this version says so under the command's caption.
bool ShowRegisteredWindow(const QString& name, const QPushButton* command)
{
    if (fkt_SystemIsModalFormRegistered(name))
        return uiServices().showModalForm(name, QString());
    uiServices().msgBox(TextWith(kTextFunctionNotAvailable, command->text()), vbOKOnly | vbInformation,
                        appPaths().strProductTitle);
    return false;
}

/// Holds the graph's painting while a handler redraws its curves step by step, so that the graph
/// shows the finished drawing in one paint instead of a half-drawn one first.
class GraphPaintHold {
public:
    explicit GraphPaintHold(QWidget* graph) : m_graph(graph) { m_graph->setUpdatesEnabled(false); }
    ~GraphPaintHold() { m_graph->setUpdatesEnabled(true); }
    GraphPaintHold(const GraphPaintHold&) = delete;
    GraphPaintHold& operator=(const GraphPaintHold&) = delete;

private:
    QWidget* m_graph;
};

}  // namespace

void frmProgram::connectCurvePage()
{
    connect(cmdCurveClear, &QPushButton::clicked, this, [this] { cmdCurveClear_Click(); });
    connect(cmdCurveLoad, &QPushButton::clicked, this, [this] { cmdCurveLoad_Click(); });
    connect(cmdCurveMeas, &QPushButton::clicked, this, [this] { cmdCurveMeas_Click(); });
    connect(cmdCurveSave, &QPushButton::clicked, this, [this] { cmdCurveSave_Click(); });
    connect(cmdPrintCurveArray, &QPushButton::clicked, this, [this] { cmdPrintCurveArray_Click(); });
    connect(cmdDesigner, &QPushButton::clicked, this, [this] { cmdDesigner_Click(); });
    connect(lvwCurves, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            lvwCurves_ItemCheck(item);
    });
    connect(lvwCurves, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvwCurves_ItemClick(item); });
}

bool frmProgram::curvesMayGo()
{
    if (curveList().intCurveCount <= 0)
        return true;
    return uiServices().msgBox(T(6919), vbYesNo | vbQuestion, T(6920)) == vbYes;
}

int frmProgram::checkedCurveCount() const
{
    const int count = std::min<int>(curveList().intCurveCount, lvwCurves->topLevelItemCount());
    int checked = 0;
    for (int k = 0; k < count; ++k)
        if (lvwCurves->topLevelItem(k)->checkState(0) != Qt::Unchecked)
            ++checked;
    return checked;
}

void frmProgram::highlightCurveButtons()
{
    for (QPushButton* button : {cmdCurveLoad, cmdCurveMeas}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, palette.color(QPalette::ToolTipBase));
        button->setPalette(palette);
    }
}

void frmProgram::cmdCurveClear_Click()
{
    if (!curvesMayGo())
        return;
    labMeasCurves->setText(QString());
    for (QPushButton* b : {cmdCurveClear, cmdCurveSave, cmdPrintCurveArray, cmdDesigner})
        b->setEnabled(false);
    sub_DataClearCurveList(this);
    sub_DataPrepareGraphPlots(*graph);
    sub_FormatMeasvalueArraysDelete();
    for (int16_t w = 1; w <= kMeasWindowCount; ++w) {
        fkt_ProgramSetAnnotationAndCaptionFromVar(*graph, w);
        const bool off = programModel().Windows[static_cast<size_t>(w - 1)].FTYP == QLatin1String("AUS");
        fkt_ProgramSetWindowActive(this, w, off ? kWindowHidden : kWindowShown);
        if (!ProcessPendingEventsKeeps(this))
            return;
        fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen());
    }
    sub_HkKurvenAnzeigenUndAktualisieren(this);
}

void frmProgram::cmdCurveLoad_Click()
{
    if (!curvesMayGo())
        return;
    fkt_ProgramEnableButtons(0);
    {
        // The loader checks the rows it adds: those are no user's checks.
        m_fillingCurves = true;
        const QSignalBlocker blocker(lvwCurves);
        fkt_FileLoadCurveGraphic(this);
        m_fillingCurves = false;
    }
    lvwCurves->viewport()->update();
    sub_HkKurvenAnzeigenUndAktualisieren(this);
    fkt_ProgramEnableButtons(kTrue);
    fkt_ProgramShowSelectedWindow();
    if (bolNewEnvelopeButton == kTrue) {
        // A new envelope waited for curves: it runs again (with none, it says so again).
        bolNewEnvelopeButton = 0;
        SSTab2->setCurrentIndex(2);
        endCurveButtonHighlight();
        cmdHkNew_Click();
    }
}

void frmProgram::cmdCurveMeas_Click()
{
    if (!curvesMayGo())
        return;
    fkt_ProgramEnableButtons(0);
    const EditorChanges& changes = editorChanges();
    // Channel, measuring-mode and window settings decide what the instrument measures.
    if (changes.intProgramChanged[1] == kTrue || changes.intProgramChanged[3] == kTrue
        || changes.intProgramChanged[5] == kTrue)
        fktProgramOfferTransmit(8054);
    // The measure-in window runs beside the editor and enables the command group when it closes.
    if (!ShowRegisteredWindow(kFormCurveMeas, cmdCurveMeas))
        fkt_ProgramEnableButtons(kTrue);
    sub_HkKurvenAnzeigenUndAktualisieren(this);
}

void frmProgram::cmdCurveSave_Click()
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    if (checkedCurveCount() == 0) {
        Note(4868, 7550);
        return;
    }
    fkt_ProgramEnableButtons(0);
    fkt_FileSaveCurveGraphic(this);
    fkt_ProgramEnableButtons(kTrue);
}

void frmProgram::lvwCurves_ItemCheck(QTreeWidgetItem* item)
{
    if (m_fillingCurves)
        return;
    TrapErrorsVoid("lvwCurves_ItemCheck", [&] {
        const int row = lvwCurves->indexOfTopLevelItem(item);
        CurveList& curves = curveList();
        if (row < 0 || row >= curves.intCurveCount || row >= curves.arrSelected.uboundOrZero())
            return;
        const auto k = static_cast<int16_t>(row + 1);
        const int16_t selected = item->checkState(0) != Qt::Unchecked ? kTrue : 0;
        // Qt reports text changes of the row too: only a changed mark is a check.
        if (curves.arrSelected(k) == selected)
            return;
        curves.arrSelected(k) = selected;
        const GraphPaintHold hold(graph);
        sub_CurveMeasSetPlotStyle(*graph);
        fkt_CurveMeasClicklvwCurveItem(k, this);
        sub_HkKurvenAnzeigenUndAktualisieren(this);
    });
}

void frmProgram::lvwCurves_ItemClick(QTreeWidgetItem* item)
{
    TrapErrorsVoid("lvwCurves_ItemClick", [&] {
        const int row = lvwCurves->indexOfTopLevelItem(item);
        if (row < 0 || row >= curveList().intCurveCount)
            return;
        // No second click may arrive while the curves are drawn anew.
        lvwCurves->setEnabled(false);
        if (!ProcessPendingEventsKeeps(this))
            return;
        {
            const GraphPaintHold hold(graph);
            fkt_CurveMeasClicklvwCurveItem(static_cast<int16_t>(row + 1), this);
            sub_HkKurvenAnzeigenUndAktualisieren(this);
        }
        lvwCurves->setEnabled(true);
        if (!ProcessPendingEventsKeeps(this))
            return;
        lvwCurves->setFocus();
        if (QTreeWidgetItem* current = lvwCurves->currentItem()) {
            current->setSelected(true);
            lvwCurves->scrollToItem(current);
        }
    });
}

void frmProgram::cmdPrintCurveArray_Click()
{
    if (!lvwCurves->isEnabled())
        return;
    if (!ProcessPendingEventsKeeps(this))
        return;
    if (checkedCurveCount() == 0) {
        Note(4867, 4817);
        return;
    }
    // Without the print options window (not shown, or cancelled) nothing is printed.
    if (!ShowRegisteredWindow(QStringLiteral("frmCurveArrayPrintout"), cmdPrintCurveArray)
        || printoutOptions().strDescription == kPrintoutCancelled)
        return;
    fkt_ReportPrintoutCurveArrayExt(this);
}

void frmProgram::cmdDesigner_Click() { sub_ReportCurveArrayDesigner(this); }

}  // namespace tormelle
