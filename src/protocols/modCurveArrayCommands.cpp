/*
 * Loads and saves curve arrays for an editor window, taking its widgets by name and the curves
 * from the shared curve list and measuring record. A load asks for a path, refuses an unsuitable
 * file before the curves shown are touched, and then goes one of two ways: a picture's style is
 * imported into the graph, or fkt_FileLoadMeasCurves() reads the curves and plots them one after
 * the other. Both ways end in ShowGraphAndWindows(). A save asks for a path, confirms an overwrite
 * and writes the file. Run-time errors are trapped stage by stage, and the fallback value of a
 * stage decides how the command ends.
 */
#include "protocols/modCurveArrayCommands.h"

#include "evaluation/modCurveListCycle.h"
#include "graph/CWGraph.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "protocols/modCurveArrayFile.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modFileCheck.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <vector>

namespace tormelle {

namespace {

// Held without the dot: Filter() puts "*." in front, while the save dialog's defaultSuffix takes
// it bare.
const QString kExtension = QStringLiteral("qpv");
constexpr int kTextLoadTitle = 7546;
constexpr int kTextFilter = 7547;
constexpr int kTextMissing = 7548;
constexpr int kTextFileCaption = 7549;
constexpr int kTextNoCurveArray = 9575;  ///< "The file '%%' is no curve array file."
constexpr int kTextStyleUnreadable = 9852;  ///< "The graph style in the file '%%' cannot be read (%%). The graph keeps …"
constexpr int kTextSaveTitle = 7550;
constexpr int kTextExists = 7551;
constexpr int kTextReplace = 7552;
constexpr int kTextExistsCaption = 7412;
constexpr int kTextSaved = 7566;
constexpr int kTextSavedInfo = 7572;
constexpr int kTextLoading = 2235;
constexpr int kTextCurvesLoaded = 2236;
constexpr int kTextFile = 6905;
// The window states of fkt_ProgramSetWindowActive.
constexpr uint8_t kWindowOff = 1;
constexpr uint8_t kWindowShown = 2;
constexpr uint8_t kWindowActive = 4;


// The editor must hold a CWGraph named "graph", since the pointer found is dereferenced at once.
CWGraph& Graph(QWidget* editor) { return *FormControl<CWGraph>(editor, QStringLiteral("graph")); }
QLabel* Label(QWidget* editor, const char* name) { return FormControl<QLabel>(editor, QLatin1String(name)); }
QPushButton* Button(QWidget* editor, const char* name) { return FormControl<QPushButton>(editor, QLatin1String(name)); }

/// The filter entry "4720 Curve Array (*.qpv)" that lists the curve-array files.
QString Filter()
{
    // The part before the bar is the text for the user and the part after it the pattern, so the
    // example above is followed by "|*.qpv".
    return FormatInsertParam(fkt_SystemGetText(kTextFilter), appPaths().strModel) + QStringLiteral(" (*.") + kExtension
           + QStringLiteral(")|*.") + kExtension;
}

// Switches the four commands together: on after a curve array file was loaded, off after a
// picture, which leaves the curve list empty.
void SetCurveButtons(QWidget* editor, bool enabled)
{
    for (const char* name : {"cmdCurveSave", "cmdCurveClear", "cmdPrintCurveArray", "cmdDesigner"})
        Button(editor, name)->setEnabled(enabled);
}

/// The first `count` points of an array followed by the first `more` of a second.
std::vector<float> Joined(const PointArray<float>& first, int32_t count, const PointArray<float>& second, int32_t more)
{
    // PointArray counts from 1, so both loops run from 1 up to and including their count; 5 points
    // and 4 more give 9 values. A count of 0 adds nothing.
    std::vector<float> values;
    for (int32_t i = 1; i <= count; ++i)
        values.push_back(first(i));
    for (int32_t i = 1; i <= more; ++i)
        values.push_back(second(i));
    return values;
}

/// Imports a picture's graph state; a state the graph refuses leaves it as it was, and the user is
/// told which file's style could not be read and why.
void ImportPicture(CWGraph& graph, const QString& path)
{
    // The import works on a copy. If ImportStyle() raises an error, the lines after it are skipped
    // and the graph shown has not been touched.
    CWGraph copy;
    copy.CopyFrom(graph);
    TrapErrorsHandled(
        [&] {
            copy.ImportStyle(path);
            // The widget's size is taken before the copying and set again after it, so an imported
            // picture does not change the space the graph fills in the editor.
            const QSize size = graph.size();
            graph.CopyFrom(copy);
            graph.resize(size);
        },
        [&](const RuntimeError& e) {
            uiServices().msgBox(TextWith(kTextStyleUnreadable, QDir::toNativeSeparators(path), e.description),
                                vbExclamation, fkt_SystemGetText(kTextFileCaption));
        });
}

/// Steps 9 and 10 of the load: the graph shown and scaled, the three evaluation windows drawn.
void ShowGraphAndWindows(QWidget* editor)
{
    CWGraph& graph = Graph(editor);
    fkt_MeasureShowAndScaleGraphic(editor, graph, -1, 0);
    const int current = FormControl<QTabWidget>(editor, QStringLiteral("tabWindow"))->currentIndex();
    // Windows count from 1, while the tab index and the Windows array count from 0. With tab index
    // 1 current, window 2 becomes active and windows 1 and 3 are merely shown. The type "AUS" is
    // tested first, so such a window is off even when its tab is the current one.
    for (int16_t w = 1; w <= 3; ++w) {
        fkt_ProgramSetAnnotationAndCaptionFromVar(graph, w);
        uint8_t state = kWindowShown;
        if (programModel().Windows[static_cast<size_t>(w - 1)].FTYP == QLatin1String("AUS"))
            state = kWindowOff;
        else if (current == w - 1)
            state = kWindowActive;
        fkt_ProgramSetWindowActive(editor, w, state);
    }
    // Events caused by the new window states are handled first, so that the refresh draws into
    // windows already in their final state.
    ProcessPendingEvents();
    fkt_MeasureRefreshWindows(graph, fkt_MeasureIsDataWindowOpen());
}

}  // namespace

void fkt_FileLoadMeasCurves(QWidget* editor, const QString& path)
{
    TrapErrorsVoid("fkt_FileLoadMeasCurves", [&] {
        CWGraph& graph = Graph(editor);
        sub_DataPrepareGraphPlots(graph);
        fkt_FileReadCurveList(path);
        sub_DataClearCurveList(editor);
        QTreeWidget* list = FormControl<QTreeWidget>(editor, QStringLiteral("lvwCurves"));
        CurveList& curves = curveList();
        // This is a reference to the shared record, which is refilled for each curve by
        // fkt_FormatMeasvaluesCopyToArrays() in the loop. Its counts and points may therefore be
        // read only after that call.
        const MeasCycleData& d = measCycleData();
        const bool joinReturning = appSettings().bytShowRbdRewardCurveTeachin == 1;
        // A missing setting counts as "0", which means lines without point markers; any other
        // value turns the markers on.
        const bool pointMarkers =
            fkt_RegistryGetSetting(QStringLiteral("PresentationCurveArrayPlotsLineStyle"), QStringLiteral("0"))
            != QLatin1String("0");
        // Counts the selected curves only, while c runs over all entries. If entries 1 and 3 of
        // three are selected, entry 3 gets k = 2, so the plots have no gap for the entry left out.
        int32_t k = 0;
        for (int32_t c = 1; c <= curves.arrSelected.uboundOrZero(); ++c) {
            const auto i = static_cast<int16_t>(c);
            if (curves.arrSelected(i) == 0)
                continue;
            ++k;
            sub_DataAddGraphItem(graph);
            QTreeWidgetItem* row = sub_DataAddCurveListItem(editor);
            fkt_FormatMeasvaluesCopyToArrays(i, true);
            const int32_t count = curves.arrCount(i);
            std::vector<float> x;
            std::vector<float> y;
            // The returning curve is appended to the forward one as a single line, but only when
            // the setting asks for it and it has at least 4 points. Otherwise the arrays of the
            // forward curve go to the plot as they are.
            if (joinReturning && d.intRewardCount > 3) {
                x = Joined(d.sngCurveX, count, d.sngRewardX, d.intRewardCount);
                y = Joined(d.sngCurveY, count, d.sngRewardY, d.intRewardCount);
            } else {
                x = d.sngCurveX.values();
                y = d.sngCurveY.values();
            }
            // Each curve goes to its own plot and to the next one as well. The first curve fills
            // plots 10 and 11, the second 11 and 12, overwriting the first one's copy in 11. After
            // the loop the plot behind the last curve still holds a second copy of that curve.
            for (int32_t p : {9 + k, 10 + k})
                graph.Plots().Item(p).PlotXvsY(x, y);
            // Line and point style are set for the curve's own plot only; the extra copy in plot
            // 10 + k keeps the style it has until a further curve takes that plot over.
            CWPlot& plot = graph.Plots().Item(9 + k);
            plot.setLineStyle(kLineSolid);
            plot.setPointStyle(pointMarkers ? appPaths().intPlotPointStyle : kPointStyleNone);
            row->setCheckState(0, Qt::Checked);
            // The check box stands in the first column; count, description and result follow it.
            row->setText(1, QString::number(curves.arrCount(i)));
            row->setText(2, curves.arrDescript(i));
            row->setText(3, fkt_FormatConvertExpressionToEnglish(curves.arrResult(i)));
            // Making the new row current, scrolling to it and handling events lets the user watch
            // the list grow during a long load.
            list->setCurrentItem(row);
            list->scrollToItem(row);
            list->update();
            ProcessPendingEvents();
        }
        fkt_CurveMeasClicklvwCurveItem(1, editor);
    });
}

// Returns 1 when the load went through and -1 for a cancel, a refused file or a run-time error.
// The request is declared outside the traps because the first stage fills it and the second one
// uses it.
int16_t fkt_FileLoadCurveGraphic(QWidget* editor)
{
    AppSettings& settings = appSettings();
    FileDialogRequest request;
    const bool ready = TrapErrors<bool>("fkt_FileLoadCurveGraphic", false, [&] {
        fkt_FileCreatePath(settings.strLastGraphicDir, 0);
        request.title = fkt_SystemGetText(kTextLoadTitle);
        request.folder = settings.strLastGraphicDir;
        request.filter = Filter();
        return true;
    });
    if (!ready)
        return -1;
    // From the dialog on, a run-time error ends the command like a cancel.
    return TrapErrors<int16_t>("fkt_FileLoadCurveGraphic", int16_t(-1), [&]() -> int16_t {
        const QString path = uiServices().fileDialog(request);
        if (path.isEmpty())
            return -1;
        // The folder is remembered as soon as a file is chosen, so the next dialog opens there
        // even if the file is refused below.
        settings.strLastGraphicDir = fkt_FileGetFolderPart(path);
        // Tested before the general check, so that a file that is not there gets its own message.
        if (PlatformFileProblem(path) == FileOpenProblem::Missing) {
            uiServices().msgBox(fkt_SystemGetText(kTextMissing), vbCritical, fkt_SystemGetText(kTextFileCaption));
            return -1;
        }
        // What is no regular file (a folder, a pipe, a link loop) is refused by name with what it is.
        if (FileCheck check(path); !check.readable()) {
            uiServices().msgBox(check.message(), vbExclamation, fkt_SystemGetText(kTextFileCaption));
            return -1;
        }
        // A file of neither form (empty, foreign, damaged) is said to be none before the curves shown go.
        if (!IsCurveArrayPicturePath(path) && !IsCurveArrayFile(path)) {
            uiServices().msgBox(TextWith(kTextNoCurveArray, QDir::toNativeSeparators(path)), vbExclamation,
                                fkt_SystemGetText(kTextFileCaption));
            return -1;
        }
        // A damaged one too, naming what is damaged.
        if (const QString damage = IsCurveArrayPicturePath(path) ? CurveArrayPictureDamage(path) : CurveArrayFileDamage(path);
            !damage.isEmpty()) {
            uiServices().msgBox(damage, vbExclamation, fkt_SystemGetText(kTextFileCaption));
            return -1;
        }
        // The point of no return: each refusal above leaves list, arrays and graph as they were,
        // and from here on the old curves go.
        sub_DataClearCurveList(editor);
        sub_FormatMeasvalueArraysDelete();
        QLabel* caption = Label(editor, "labMeasCurves");
        caption->setText(fkt_SystemGetText(kTextLoading));
        sub_DataPrepareGraphPlots(Graph(editor));
        // Lets the loading text appear before the reading below keeps the program busy.
        ProcessPendingEvents();
        if (IsCurveArrayPicturePath(path)) {
            // The editor's clear command with an empty list: list and graph empty, curve buttons off.
            Button(editor, "cmdCurveClear")->click();
            SetCurveButtons(editor, false);
            fkt_FileFilterMinMaxInfoFromGraph(path);
            // ImportPicture() deals with an unreadable style itself, so the load goes on after its
            // message, names the file in the caption and returns 1.
            ImportPicture(Graph(editor), path);
            caption->setText(fkt_SystemGetText(kTextFile) + QStringLiteral(": '") + fkt_FileGetFileName(path)
                             + QLatin1Char('\''));
        } else {
            uiServices().setBusyCursor(true);
            ProcessPendingEvents();
            fkt_FileLoadMeasCurves(editor, path);
            caption->setText(fkt_SystemGetText(kTextCurvesLoaded) + QStringLiteral(": ")
                             + QString::number(curveList().intCurveCount));
            SetCurveButtons(editor, true);
            Label(editor, "labCurveArrayFilename")->setText(path);
            uiServices().setBusyCursor(false);
        }
        ShowGraphAndWindows(editor);
        return 1;
    }, SilentTrap());
}

// Returns true for a saved file and also for a cancelled dialog. False means that the preparation
// failed, the user declined to replace an existing file, or the write failed.
bool fkt_FileSaveCurveGraphic(QWidget* editor)
{
    AppSettings& settings = appSettings();
    FileDialogRequest request;
    const bool ready = TrapErrors<bool>("fkt_FileSaveCurveGraphic", false, [&] {
        fkt_FileCreatePath(settings.strLastGraphicDir, 0);
        request.save = true;
        request.title = fkt_SystemGetText(kTextSaveTitle);
        request.folder = settings.strLastGraphicDir;
        request.fileName = CurveArrayProposedFileName(QDateTime::currentDateTime());
        request.filter = Filter();
        request.defaultSuffix = kExtension;
        return true;
    });
    if (!ready) {
        uiServices().setBusyCursor(false);
        return false;
    }
    // An error in the dialog yields an empty path and is thus treated like a cancel.
    const QString path = TrapErrors<QString>("fkt_FileSaveCurveGraphic", QString(),
                                             [&] { return uiServices().fileDialog(request); }, SilentTrap());
    if (path.isEmpty())
        return true;  // cancelled
    settings.strLastGraphicDir = fkt_FileGetFolderPart(path);
    if (fkt_FileExists(path) != 0) {
        const int answer = uiServices().msgBox(fkt_SystemGetText(kTextExists) + QStringLiteral("\r\n")
                                                   + fkt_SystemGetText(kTextReplace),
                                               vbYesNo | vbQuestion, fkt_SystemGetText(kTextExistsCaption));
        if (answer != vbYes)
            return false;
        // The old file is replaced as a whole by the write below (it stays until the new one stands).
    }
    uiServices().setBusyCursor(true);
    // The inner true is reached only when the write ran to its end; a run-time error gives the
    // fallback false. The busy cursor is switched off after the trap, so that happens in both
    // cases.
    const bool written = TrapErrors<bool>("fkt_FileSaveCurveGraphic", false, [&] {
        fkt_FileWriteCurveArrayFile(path);
        return true;
    });
    uiServices().setBusyCursor(false);
    if (!written)
        return false;
    // The file is already written here. The caption has a trap of its own, so an error while
    // setting it does not turn the finished save into a failure.
    TrapErrorsVoid("fkt_FileSaveCurveGraphic", [&] {
        Label(editor, "labMeasCurves")
            ->setText(fkt_SystemGetText(kTextSaved) + QStringLiteral(": '") + fkt_FileGetFileName(path) + QLatin1Char('\''));
    });
    uiServices().msgBox(fkt_SystemGetText(kTextSavedInfo), vbInformation, fkt_SystemGetText(kTextSaveTitle));
    return true;
}

}  // namespace tormelle
