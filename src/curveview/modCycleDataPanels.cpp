/*
 * Fills the controls of a curve window from two shared records, the measured cycle and the
 * program: value table, reference cursor and readout, results, clinch page, envelope and trend
 * page, status bar and evaluation marks. Controls are looked up by object name at each call, and
 * what must last between calls lives in the controls or the shared records. The panel methods
 * first hide or empty their marks, then show what the cycle and program call for. The envelope
 * panel also writes to the cycle record and the envelope state. sub_DataShowEvaluationResults
 * reads the trend picture that the envelope panel sets, so the panel must be filled first.
 */
#include "curveview/modCycleDataPanels.h"

#include "evaluation/modHkBand.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/CycleResultArea.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointF>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <cmath>

namespace tormelle {

namespace {

// Page numbers of SSTab1 count from 0, so 3 is the fourth page. Inserting or moving a page in the
// form shifts them, and ShowTab would then hide the wrong one.
constexpr int kEnvelopeTab = 3;
constexpr int kClinchTab = 4;
constexpr int32_t kBlack = 0x000000;
// Colours are held as blue-green-red with red in the lowest byte, so 0x0000FF is red, not blue.
// BgrToColor turns them into a QColor.
constexpr int32_t kRed = 0x0000FF;
constexpr int kStatusPanels = 3;

// The callers use the returned pointer without testing it, so each name passed to these four
// helpers must exist on the window with the type asked for.
QLabel* Lab(QWidget* window, const char* name) { return FormControl<QLabel>(window, QLatin1String(name)); }
QLineEdit* Txt(QWidget* window, const char* name) { return FormControl<QLineEdit>(window, QLatin1String(name)); }
QWidget* Ctl(QWidget* window, const char* name) { return FormControl<QWidget>(window, QLatin1String(name)); }
CWNumEdit* Num(QWidget* window, const char* name) { return FormControl<CWNumEdit>(window, QLatin1String(name)); }

// Sets the control's own show or hide state. This holds even while its tab page or window is not
// on screen, which the isHidden test on imgTrend relies on.
void Show(QWidget* window, const char* name, bool visible) { Ctl(window, name)->setVisible(visible); }

/// Shows or hides a page of a tab control only when that changes: the tab control lays itself out
/// and repaints whole at every call, also when the page already is as asked.
void ShowTab(QTabWidget* tabs, int index, bool visible)
{
    if (tabs->isTabVisible(index) != visible)
        tabs->setTabVisible(index, visible);
}

void SetTextColour(QLabel* label, int32_t colour)
{
    // Works on a copy of the label's palette, so that its other colour roles stay as they are;
    // WindowText is the role a QLabel draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, BgrToColor(colour));
    label->setPalette(palette);
}

/// Field n of the cycle's clinch result answer.
QString DergField(uint8_t n)
{
    // The answer is one comma-separated text. Fields 1 and 3 are read as the result words of the
    // two clinch evaluations; a "0" in field 2 or 4 makes the panel show "-" in place of txtRbwe
    // or txtBpwe.
    return fkt_FormatExtractSpecParameter(measCycleData().strDergAnswer, n, false, QStringLiteral(","));
}

/// A clinch value in a fixed number of decimals, a blank and the unit.
QString Fixed(float value, const char* format, const QString& unit)
{
    return CWNumEdit::FormatValue(SngToDblAsShown(value), QLatin1String(format)) + QLatin1Char(' ') + unit;
}

/// One clinch thickness result: its text box, its pictures by result word.
void ShowClinchResult(QWidget* window, const QString& result, const char* box, const char* io, const char* iow,
                      const char* nio)
{
    // The box gets the translated text, while the picture is chosen by the untranslated word.
    // "NIO" and "NIT" both match the prefix "NI"; an unknown or empty word shows no picture.
    // Nothing is hidden here, so the caller must hide the three pictures beforehand, or the one
    // from the last cycle stays beside the new one.
    Txt(window, box)->setText(fkt_FormatConvertExpressionToEnglish(result));
    if (result == QLatin1String("IO"))
        Show(window, io, true);
    else if (result == QLatin1String("IOW"))
        Show(window, iow, true);
    else if (result.startsWith(QLatin1String("NI")))
        Show(window, nio, true);
}

}  // namespace

// Copies the received curve points into the model behind lvwMeasValues. Both normal ways out
// return 1, also the one that only empties the table; -1 is the value given to TrapErrors. A list
// with a model other than MeasValuesModel raises error 438.
int16_t fkt_MeasureSetMeasdataTable(QWidget* window, bool timeCurve)
{
    return TrapErrors("fkt_MeasureSetMeasdataTable", int16_t(-1), [&] {
        // Override cursors are stacked in Qt, so none is pushed while one is already set.
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
        const MeasCycleData& d = measCycleData();
        // The label is looked up only while the measurement-data viewer is open. It shows
        // intPointCount, whereas the rows below are made from intReceivedCount; the two are
        // separate fields.
        if (IsCurveWindowOpen(CurveWindowKind::Measdata))
            Lab(window, "lblAnzahlMess")
                ->setText(fkt_SystemGetText(7750) + QLatin1Char(' ') + QString::number(d.intPointCount));
        auto* list = FormControl<QTreeView>(window, QStringLiteral("lvwMeasValues"));
        auto* model = qobject_cast<MeasValuesModel*>(list->model());
        if (!model)
            RaiseRuntimeError(438);
        // One point makes no curve: with 0 or 1 received points the table is emptied, so the rows
        // of the previous cycle do not stay.
        if (d.intReceivedCount < 2) {
            model->clear();
            return int16_t(1);
        }
        std::vector<float> x(static_cast<size_t>(d.intReceivedCount));
        std::vector<float> y(x.size());
        // The record counts its points from 1 and the vectors from 0: with 500 points, point 1
        // goes to index 0 and point 500 to index 499.
        for (int32_t i = 1; i <= d.intReceivedCount; ++i) {
            x[static_cast<size_t>(i - 1)] = d.sngCurveX(i);
            y[static_cast<size_t>(i - 1)] = d.sngCurveY(i);
        }
        model->setPoints(std::move(x), std::move(y), d.strUnitX, d.strUnitY, timeCurve);
        return int16_t(1);
    });
}

// Copies the position of cursor 1 into the reference fields, then works out the distances. The
// reference must be written first because the subtraction reads it back from the fields: position
// 12.5 and reference 10 give a distance of 2.5.
void subMeasureSetCursorValues(QWidget* window)
{
    const CWCursor& cursor = FormControl<CWGraph>(window, QStringLiteral("graph"))->Cursors().Item(1);
    Num(window, "txtRefX")->setValue(cursor.X());
    Num(window, "txtRefY")->setValue(cursor.Y());
    Num(window, "txtDistX")->setValue(Num(window, "txtPosX")->Value() - Num(window, "txtRefX")->Value());
    Num(window, "txtDistY")->setValue(Num(window, "txtPosY")->Value() - Num(window, "txtRefY")->Value());
}

// Lets the graph do the conversion. The last prepared annotation is placed in pixels, switched to
// axis coordinates and read back, so the result follows the current axis limits. That annotation
// is moved by each call and cannot hold a caption of its own.
QPointF fkt_MeasurePointerInAxisUnits(QWidget* window, double xTwips, double yTwips)
{
    CWGraph* graph = FormControl<CWGraph>(window, QStringLiteral("graph"));
    // A scale that is not positive is replaced by 15 twips per pixel, which also avoids dividing
    // by zero. With 15, a pointer at 3000 twips is at pixel 200.
    const double perPixel = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
    CWAnnotation& probe = graph->Annotations().Item(kPreparedAnnotationCount);
    probe.setCoordinateKind(kCoordPixels);
    probe.Caption().SetPosition(xTwips / perPixel, yTwips / perPixel);
    // The order matters: the position must be set while the annotation counts in pixels, and only
    // the switch made afterwards turns it into axis units.
    probe.setCoordinateKind(kCoordAxis);
    return {probe.Caption().X(), probe.Caption().Y()};
}

// Moves cursor 1 and the two reference fields together so that they agree. The distance fields are
// not touched; sub_MeasureCursorReadout works them out at its next call.
void sub_MeasureMoveReferenceCursor(QWidget* window, double x, double y)
{
    FormControl<CWGraph>(window, QStringLiteral("graph"))->Cursors().Item(1).SetPosition(x, y);
    Num(window, "txtRefX")->setValue(x);
    Num(window, "txtRefY")->setValue(y);
}

void sub_MeasureCursorReadout(QWidget* window, double x, double y)
{
    CWGraph* graph = FormControl<CWGraph>(window, QStringLiteral("graph"));
    const auto setIfChanged = [](CWNumEdit* field, double value) {
        if (field->Value() != value)
            field->setValue(value);
    };
    CWNumEdit* posX = Num(window, "txtPosX");
    CWNumEdit* posY = Num(window, "txtPosY");
    CWNumEdit* refX = Num(window, "txtRefX");
    CWNumEdit* refY = Num(window, "txtRefY");
    CWNumEdit* distX = Num(window, "txtDistX");
    CWNumEdit* distY = Num(window, "txtDistY");
    // Without a visible reference cursor there is nothing to measure from, so the distances and
    // the reference fields all go to 0.
    if (graph->Cursors().Item(1).Visible()) {
        setIfChanged(distX, posX->Value() - refX->Value());
        setIfChanged(distY, posY->Value() - refY->Value());
    } else {
        for (CWNumEdit* field : {distX, distY, refX, refY})
            setIfChanged(field, 0.0);
    }
    const CWAxis& xAxis = graph->Axes().Item(1);
    const CWAxis& yAxis = graph->Axes().Item(2);
    // The limits themselves count as outside, and one axis is enough: on an X axis from 0 to 100,
    // a pointer at exactly 100 sets both position fields to 0, even if its Y lies within the plot.
    const bool outside = x <= xAxis.Minimum() || x >= xAxis.Maximum() || y <= yAxis.Minimum() || y >= yAxis.Maximum();
    setIfChanged(posX, outside ? 0.0 : x);
    setIfChanged(posY, outside ? 0.0 : y);
}

// Reads the pair from the current row of the table, as shown there. Without a current row it
// returns false and leaves x and y unchanged.
bool fkt_MeasureSelectedValuePair(QWidget* window, double& x, double& y)
{
    const auto* list = FormControl<QTreeView>(window, QStringLiteral("lvwMeasValues"));
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return false;
    const QAbstractItemModel* model = list->model();
    // The shown texts carry the locale's separator and the unit; CSingle keeps the number part.
    const auto number = [&](int column) {
        return SngToDblAsShown(CSingle(
            fkt_FormatFilterOnlyNumericValue(model->index(current.row(), column).data().toString())));
    };
    // Column 0 is the hidden one and column 1 the first shown, so X and Y are in columns 2 and 3,
    // in the order sub_MeasureSetMeasValuesColumns sets up.
    x = number(2);
    y = number(3);
    return true;
}

// Puts the reference cursor on the selected value pair. With showCursor false it only moves a
// cursor that is already visible; with true it also makes a hidden one appear. An empty table
// changes nothing.
void sub_MeasureReferenceFromValuePair(QWidget* window, bool showCursor)
{
    if (FormControl<QTreeView>(window, QStringLiteral("lvwMeasValues"))->model()->rowCount() == 0)
        return;
    CWCursor& reference = FormControl<CWGraph>(window, QStringLiteral("graph"))->Cursors().Item(1);
    if (!showCursor && !reference.Visible())
        return;
    double x = 0.0;
    double y = 0.0;
    // The pair is read before the cursor is made visible, so that without a selected row no cursor
    // appears at an old position.
    if (!fkt_MeasureSelectedValuePair(window, x, y))
        return;
    if (!reference.Visible())
        reference.setVisible(true);
    sub_MeasureMoveReferenceCursor(window, x, y);
}

void sub_MeasureSetMeasValuesColumns(QWidget* window)
{
    auto* list = FormControl<QTreeView>(window, QStringLiteral("lvwMeasValues"));
    if (auto* model = qobject_cast<MeasValuesModel*>(list->model()))
        model->setTitles({QStringLiteral("Dmy"), fkt_SystemGetText(6477), fkt_SystemGetText(6475),
                          fkt_SystemGetText(6476)});
    list->setColumnHidden(0, true);
    // The widths are given in twips: at 15 twips per pixel, 1350 twips are 90 pixels.
    list->setColumnWidth(1, TwipsToPixels(950));
    list->setColumnWidth(2, TwipsToPixels(1350));
    list->setColumnWidth(3, TwipsToPixels(1350));
}

void sub_MeasureRefillWindowTabs(QWidget* window)
{
    auto* strip = FormControl<QTabBar>(window, QStringLiteral("tabWindows"));
    // Removing and adding tabs changes the current tab, and QTabBar would signal each change while
    // the strip is half filled. The blocker holds the signals back until the method ends, so code
    // that follows the tab choice is not told of the refill.
    const QSignalBlocker blocker(strip);
    while (strip->count() > 0)
        strip->removeTab(0);
    for (const char* caption : {" 1", " 2", " 3"})
        strip->addTab(QLatin1String(caption));
}

// Serves both the measurement window and the measurement-data viewer. They differ in the result
// control: the viewer has the label labResult in fraResult, the other window the text box
// txtResult.
void sub_MeasureShowResultPanels(QWidget* window)
{
    const MeasCycleData& d = measCycleData();
    const bool viewer = IsCurveWindowOpen(CurveWindowKind::Measdata);
    QLabel* over = Lab(window, "labOver");
    QLabel* memory = Lab(window, "labMesswerteUeberlauf");
    over->clear();
    memory->clear();
    for (const char* name : {"picNIO", "picIO", "picIOW"})
        Show(window, name, false);

    QString channels;
    // Collects the overflowed channels: X alone gives "X", Y alone "Y", and both are joined with
    // text 8115 between them. With neither, labOver stays empty as cleared above.
    if (d.strOverX == QLatin1String("1"))
        channels = QStringLiteral("X");
    if (d.strOverY == QLatin1String("1"))
        channels = channels.isEmpty() ? QStringLiteral("Y")
                                      : channels + QLatin1Char(' ') + fkt_SystemGetText(8115) + QStringLiteral(" Y");
    if (!channels.isEmpty())
        over->setText(fkt_SystemGetText(8116) + QLatin1Char(' ') + channels + QLatin1Char(' ') +
                      fkt_SystemGetText(8117) + QLatin1Char('!'));
    if (d.bytMeasOver != 0)
        memory->setText(fkt_SystemGetText(8118) + QLatin1Char('!'));
    if (viewer)
        Show(window, "fraResult", true);

    CWPlot& curve = FormControl<CWGraph>(window, QStringLiteral("graph"))->Plots().Item(10);
    const QString result = fkt_FormatConvertExpressionToEnglish(d.strResult);
    // The prefix takes in "IO" and "IOW": both get the first plot colour, but "IOW" has its own
    // picture. "NIO" and "NIT" share the second colour and picNIO. With another word, such as an
    // empty one, the curve keeps its colours and no picture shows.
    const bool good = d.strResult.startsWith(QLatin1String("IO"));
    const bool bad = d.strResult == QLatin1String("NIO") || d.strResult == QLatin1String("NIT");
    if (good || bad) {
        curve.setLineColor(good ? appSettings().lngPlotColor1 : appSettings().lngPlotColor2);
        curve.setPointColor(0);
        Show(window, good ? (d.strResult == QLatin1String("IOW") ? "picIOW" : "picIO") : "picNIO", true);
    }
    if (viewer) {
        QLabel* label = Lab(window, "labResult");
        label->setText(result);
        label->setVisible(good || bad);
    } else {
        Txt(window, "txtResult")->setText(result);
    }
    curve.setLineStyle(kLineSolid);
    // Each setting other than "0" turns the curve's points on; the default "0" draws the line
    // alone.
    const bool points =
        fkt_RegistryGetSetting(QStringLiteral("PresentationPlotsLineStyle"), QStringLiteral("0")) != QLatin1String("0");
    curve.setPointStyle(points ? appPaths().intPlotPointStyle : 0);

    const QString formatX = QStringLiteral(".##0 \"") + d.strUnitX + QLatin1Char('"');
    const QString formatY = QStringLiteral(".##0 \"") + d.strUnitY + QLatin1Char('"');
    for (const char* name : {"txtRefX", "txtDistX", "txtPosX", "txtZoomXMin", "txtZoomXMax"})
        Num(window, name)->setFormatString(formatX);
    for (const char* name : {"txtRefY", "txtDistY", "txtPosY", "txtZoomYMin", "txtZoomYMax"})
        Num(window, name)->setFormatString(formatY);
    subMeasureSetCursorValues(window);

    auto* strip = FormControl<QTabBar>(window, QStringLiteral("tabWindows"));
    const ImageList* smileys = FormControl<ImageList>(window, QStringLiteral("ilstSmiley"));
    // Checked before the loop, which uses tab numbers up to kMeasWindowCount.
    // sub_MeasureRefillWindowTabs provides three tabs, so the two must be changed together.
    if (strip->count() < kMeasWindowCount)
        RaiseRuntimeError(9);
    for (int n = 1; n <= kMeasWindowCount; ++n) {
        const QString& type = programModel().Windows[n - 1].FTYP;
        int32_t letter = 0;
        if (type == QLatin1String("DURCH"))
            letter = 8090;
        else if (type == QLatin1String("BLOCK"))
            letter = 8091;
        else if (type == QLatin1String("ONLINE"))
            letter = 8092;
        // Windows are numbered from 1 in the caption and from 0 in the arrays and the strip.
        // Window 2 of type "BLOCK" reads " 2 (", text 8091 and ")"; a type not listed above leaves
        // just " 2".
        QString caption = QLatin1Char(' ') + QString::number(n);
        if (letter != 0)
            caption += QStringLiteral(" (") + fkt_SystemGetText(letter) + QLatin1Char(')');
        // The strip repaints at every caption or icon set: each is set only when it changes.
        if (strip->tabText(n - 1) != caption)
            strip->setTabText(n - 1, caption);
        const QString& windowResult = d.strWindowResult[n - 1];
        const int image = windowResult.startsWith(QLatin1String("IO"))   ? 1
                          : windowResult.startsWith(QLatin1String("NI")) ? 2
                                                                          : 0;
        // The tab's data remembers which picture it carries, since icons cannot well be compared:
        // 1 for "IO" and "IOW", 2 for words starting with "NI", 0 for none. Code that sets the
        // icon elsewhere must set the data too.
        if (strip->tabData(n - 1) != QVariant(image)) {
            strip->setTabData(n - 1, image);
            strip->setTabIcon(n - 1, image == 0 ? QIcon() : QIcon(smileys->image(image)));
        }
    }
    sub_FormatShowWindowResults(static_cast<int16_t>(strip->currentIndex()), window);
}

// Fills the clinch page, which is there only when FRBD and CLIN are both 1; otherwise it is hidden
// and its fields keep their old texts. The limits come from the program, the results and
// percentages from the cycle.
void sub_MeasureShowRbdPanel(QWidget* window)
{
    for (const char* name : {"picRbdIo", "picRbdIow", "picRbdNio", "picBpdIo", "picBpdIow", "picBpdNio"})
        Show(window, name, false);
    const ProgramModel& p = programModel();
    const MeasCycleData& d = measCycleData();
    auto* tabs = FormControl<QTabWidget>(window, QStringLiteral("SSTab1"));
    if (p.FRBD != 1 || p.CLIN != 1) {
        ShowTab(tabs, kClinchTab, false);
        return;
    }
    ShowTab(tabs, kClinchTab, true);
    const QString& ux = d.strUnitX;
    const QString& uy = d.strUnitY;
    Txt(window, "txtRbgrMin")->setText(Fixed(p.RBGR1, "0.00", ux));
    Txt(window, "txtRbgrWarnMin")->setText(Fixed(p.RBGR2, "0.00", ux));
    Txt(window, "txtRbgrWarnMax")->setText(Fixed(p.RBGR3, "0.00", ux));
    Txt(window, "txtRbgrMax")->setText(Fixed(p.RBGR4, "0.00", ux));
    Txt(window, "txtBpgrMin")->setText(Fixed(p.BPGR1, "0.00", ux));
    Txt(window, "txtBpgrWarnMin")->setText(Fixed(p.BPGR2, "0.00", ux));
    Txt(window, "txtBpgrWarnMax")->setText(Fixed(p.BPGR3, "0.00", ux));
    Txt(window, "txtBpgrMax")->setText(Fixed(p.BPGR4, "0.00", ux));
    Txt(window, "txtRbwe")->setText(Fixed(p.RBWE, "0.00", ux));
    Txt(window, "txtBpwe")->setText(Fixed(p.BPWE, "0.00", ux));
    Txt(window, "txtRbys")->setText(Fixed(p.VAAE, "0.000", uy));
    Txt(window, "txtBpys")->setText(Fixed(p.BPYS, "0.000", uy));

    ShowClinchResult(window, DergField(1), "txtRbdErgebnis", "picRbdIo", "picRbdIow", "picRbdNio");
    Show(window, "fraRbdSettings", p.RBFU != 0);
    Show(window, "labRbdStatistic", p.RBBE != 0);
    Show(window, "txtRbdDstx", p.RBBE != 0);
    ShowClinchResult(window, DergField(3), "txtBpdErgebnis", "picBpdIo", "picBpdIow", "picBpdNio");
    for (const char* name : {"labBpdEinstellungen", "txtBpgrMin", "txtBpgrWarnMin", "txtBpgrWarnMax", "txtBpgrMax",
                             "txtBpwe", "txtBpys"})
        Show(window, name, p.BPFU != 0);
    Show(window, "txtBpdDstx", p.BPBE != 0);
    // Must come after the program values are written, as it replaces them: an RBWE of 1.5 first
    // reads "1.50" with the unit and becomes "-" when field 2 is "0".
    if (DergField(2) == QLatin1String("0"))
        Txt(window, "txtRbwe")->setText(QStringLiteral("-"));
    if (DergField(4) == QLatin1String("0"))
        Txt(window, "txtBpwe")->setText(QStringLiteral("-"));
    Txt(window, "txtRbdDstx")->setText(QString::number(d.intDstx1) + QStringLiteral(" %"));
    Txt(window, "txtBpdDstx")->setText(QString::number(d.intDstx2) + QStringLiteral(" %"));
}

// Starts from a neutral state: marks hidden, both curve boxes off and disabled, limit text black.
// Each later step switches on only what applies, so an early return leaves nothing of the previous
// cycle among the controls reset here.
void sub_MeasureShowEnvelopePanel(QWidget* window)
{
    MeasCycleData& d = measCycleData();
    const ProgramModel& p = programModel();
    Txt(window, "txtTgrz")->clear();
    for (const char* name : {"txtTgrz", "labTgrz", "labTnioLab", "txtTnioX", "txtTnioY", "labHnioLab", "txtHnioX",
                             "txtHnioY", "picEnvelopeIO", "picEnvelopeNIO", "labTrendResult", "imgTrend",
                             "labTrendGrenzeLab"})
        Show(window, name, false);
    QLabel* limit = Lab(window, "labTrendGrenzeLab");
    limit->setText(fkt_SystemGetText(8098));
    SetTextColour(limit, kBlack);
    for (const char* name : {"chkHkCurveOn", "chkTrendCurveOn"}) {
        auto* box = FormControl<QCheckBox>(window, QLatin1String(name));
        box->setEnabled(false);
        box->setChecked(false);
    }
    auto* tabs = FormControl<QTabWidget>(window, QStringLiteral("SSTab1"));
    if (p.HSTA == 0 || p.HKRV == 0) {
        // Without envelope monitoring the result is removed from the shared cycle record as well,
        // not just from the window, so later readers find it empty.
        d.strEnvelopeResult.clear();
        ShowTab(tabs, kEnvelopeTab, false);
        return;
    }
    ShowTab(tabs, kEnvelopeTab, true);
    QLabel* clinch = Lab(window, "labClinchState");
    clinch->setVisible(p.CLIN == 1);
    if (p.CLIN == 1)
        clinch->setText(fkt_SystemGetText(2303));
    Txt(window, "txtHerg")->setText(fkt_FormatConvertExpressionToEnglish(d.strEnvelopeResult));
    Txt(window, "txtHstx")->setText(QString::number(d.bytEnvelopeStatus) + QStringLiteral(" %"));

    // At least three points are needed. With fewer, the result texts still show, but no envelope
    // is calculated and the curve boxes stay disabled.
    const bool tables = envelopeEditState().intHkPointCount > 2;  // the program has envelope tables
    CWGraph* graph = FormControl<CWGraph>(window, QStringLiteral("graph"));
    if (tables) {
        EnvelopeEditState& hk = envelopeEditState();
        hk.intHkBandValid = kVbTrue;
        hk.intHkTrendBandValid = kVbTrue;
        auto* box = FormControl<QCheckBox>(window, QStringLiteral("chkHkCurveOn"));
        box->setEnabled(true);
        box->setChecked(true);
        int16_t ownRange = 0;
        fkt_HkBerechneHuellkurve(ownRange);
        if (p.TREN != 0)
            fkt_HkBerechneTrendKurve();
    }
    const QString& ux = d.strUnitX;
    const QString& uy = d.strUnitY;
    // Only the exact word "NIO" leads to the failure point; each other result shows picEnvelopeIO
    // and passes 0 for the marker.
    if (d.strEnvelopeResult != QLatin1String("NIO")) {
        sub_MeasureShowNioMarker(*graph, 0, 0.0F, 0.0F);
        Show(window, "picEnvelopeIO", true);
    } else {
        for (const char* name : {"txtHnioX", "txtHnioY", "labHnioLab", "picEnvelopeNIO"})
            Show(window, name, true);
        Txt(window, "txtHnioX")->setText(ResultNumberText(d.sngEnvelopeNio1, ux));
        Txt(window, "txtHnioY")->setText(ResultNumberText(d.sngEnvelopeNio2, uy));
        if (tables)
            sub_MeasureShowNioMarker(*graph, kVbTrue, FourFigures(d.sngEnvelopeNio1), FourFigures(d.sngEnvelopeNio2));
    }

    if (p.TREN == 0)
        return;
    if (tables) {
        auto* box = FormControl<QCheckBox>(window, QStringLiteral("chkTrendCurveOn"));
        box->setEnabled(true);
        box->setChecked(true);
    }
    Txt(window, "txtTstx")->setText(QString::number(d.intTrendStatus) + QStringLiteral(" %"));
    for (const char* name : {"txtTstx", "labTstxLab", "labTrendGrenzeLab", "linTrendGrenze", "linTrendGrenze1"})
        Show(window, name, true);

    // Collects the trend limits reached. With flags 1 and 3 set, the box reads text 8100, a comma
    // and text 8102. Only flag 1 brings coordinates with it, and these show only when CLIN is 1.
    QStringList reached;
    if (d.bytTrendFlag1 == 1) {
        reached << fkt_SystemGetText(8100);
        if (p.CLIN == 1) {
            for (const char* name : {"labTnioLab", "txtTnioX", "txtTnioY"})
                Show(window, name, true);
            Txt(window, "txtTnioX")->setText(ResultNumberText(d.sngTrendNio1, ux));
            Txt(window, "txtTnioY")->setText(ResultNumberText(d.sngTrendNio2, uy));
        }
    }
    if (d.bytTrendFlag2 == 1)
        reached << fkt_SystemGetText(8101);
    if (d.bytTrendFlag3 == 1)
        reached << fkt_SystemGetText(8102);
    // With no limit reached, the limit label keeps text 8098 in black and imgTrend stays hidden,
    // which sub_DataShowEvaluationResults takes as no trend warning.
    if (reached.isEmpty())
        return;
    Txt(window, "txtTgrz")->setText(reached.join(QStringLiteral(", ")));
    Show(window, "txtTgrz", true);
    Show(window, "labTgrz", true);
    limit->setText(fkt_SystemGetText(8099));
    SetTextColour(limit, kRed);
    Show(window, "labTrendResult", true);
    Show(window, "imgTrend", true);
}

void fkt_MeasureSetStatusBarText(QWidget* window, const QString& text1, const QString& text2, const QString& text3)
{
    TrapErrorsVoid("fkt_MeasureSetStatusBarText", [&] {
        auto* bar = FormControl<QStatusBar>(window, QStringLiteral("sbStatusBar"));
        // The panels are recognised by object name alone. The first call creates them as children
        // of the bar, which then owns them; later calls find them and only change the texts.
        auto panel = [bar](int i) { return bar->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(i)); };
        for (int i = 1; i <= kStatusPanels; ++i) {
            if (panel(i))
                continue;
            // The middle panel names the station or the file: a long name ends in "…" and shows whole
            // as the panel's tool tip, so that the state words beside it always show whole.
            auto* label = i == 2 ? new ElidingLabel(bar) : new QLabel(bar);
            label->setObjectName(QStringLiteral("sbStatusBar_%1").arg(i));
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            bar->addWidget(label, i == kStatusPanels ? 1 : 0);  // panel 3 takes the remaining width
        }
        panel(1)->setText(text1);
        panel(2)->setText(text2);
        panel(3)->setText(text3);
    });
}

namespace {

// The last four entries are labels, not pictures: they too show only when their evaluation
// applies. These names are hidden as a whole, while the labels in kEvaluationValues are only
// emptied.
const char* const kEvaluationPictures[] = {
        "picBewertungGesamtIo",   "picBewertungGesamtIow",   "picBewertungGesamtNio",  "picBewertungFenster1Io",
        "picBewertungFenster1Nio", "picBewertungFenster2Io",  "picBewertungFenster2Nio", "picBewertungFenster3Io",
        "picBewertungFenster3Nio", "picBewertungEnvelopeIo",  "picBewertungEnvelopeNio", "picBewertungTrendWarn",
        "picBewertungRbdIo",      "picBewertungRbdIow",      "picBewertungRbdNio",     "picBewertungBpdIo",
        "picBewertungBpdIow",     "picBewertungBpdNio",      "labBewertungEnvelope",   "labBewertungTrend",
        "labBewertungRbd",        "labBewertungBpd"};
const char* const kEvaluationValues[] = {
        "labBewertungGesamtWert",   "labBewertungFenster1Wert", "labBewertungFenster2Wert",
        "labBewertungFenster3Wert", "labBewertungEnvelopeWert", "labBewertungTrendWert",
        "labBewertungRbdWert",      "labBewertungBpdWert"};

/// The single evaluations' marks hidden and their texts empty.
void ClearSingleEvaluations(QWidget* window)
{
    for (const char* name : kEvaluationPictures)
        Show(window, name, false);
    for (const char* name : kEvaluationValues)
        Lab(window, name)->clear();
    SetTextColour(Lab(window, "labBewertungRbdWert"), kBlack);
    SetTextColour(Lab(window, "labBewertungBpdWert"), kBlack);
}

}  // namespace

// Clears the overall result too. Its controls are looked up with a null test because windows
// differ: one has txtResult, another labResult, and a missing one is skipped.
void sub_DataClearEvaluationResults(QWidget* window)
{
    ClearSingleEvaluations(window);
    for (const char* name : {"picIO", "picIOW", "picNIO"})
        if (QWidget* picture = window->findChild<QWidget*>(QLatin1String(name)))
            picture->setVisible(false);
    if (auto* result = window->findChild<QLineEdit*>(QStringLiteral("txtResult")))
        result->clear();
    if (auto* result = window->findChild<QLabel*>(QStringLiteral("labResult")))
        result->clear();
}

// Shows the overall result, then each single evaluation the program has switched on. It needs the
// cycle record filled and sub_MeasureShowEnvelopePanel run beforehand, since the trend warning is
// taken from that panel's picture.
void sub_DataShowEvaluationResults(QWidget* window)
{
    ClearSingleEvaluations(window);

    const MeasCycleData& d = measCycleData();
    const ProgramModel& p = programModel();
    // Each word other than "IO" and "IOW", also an empty one, shows the Nio picture.
    Show(window,
         d.strResult == QLatin1String("IO")    ? "picBewertungGesamtIo"
         : d.strResult == QLatin1String("IOW") ? "picBewertungGesamtIow"
                                                : "picBewertungGesamtNio",
         true);
    Lab(window, "labBewertungGesamtWert")->setText(fkt_FormatConvertExpressionToEnglish(d.strResult));

    const QString io = fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO"));
    const QString nio = fkt_FormatConvertExpressionToEnglish(QStringLiteral("NIO"));
    for (int n = 1; n <= kMeasWindowCount; ++n) {
        const QString prefix = QStringLiteral("labBewertungFenster%1").arg(n);
        QLabel* value = FormControl<QLabel>(window, prefix + QStringLiteral("Wert"));
        const QString& type = p.Windows[n - 1].FTYP;
        // A window without a type, or with a type that is not on, was not evaluated: it gets "-"
        // and no picture, whatever the record holds for it.
        if (type.isEmpty() || !IsWindowTypeOn(type)) {
            value->setText(QStringLiteral("-"));
            continue;
        }
        value->setText(fkt_FormatConvertExpressionToEnglish(d.strWindowResult[n - 1]));
        const QString pictures = QStringLiteral("picBewertungFenster%1").arg(n);
        // Both sides of the comparison are translated texts. A result that matches neither, such
        // as "IOW", shows as text without a picture.
        if (value->text() == io)
            FormControl<QWidget>(window, pictures + QStringLiteral("Io"))->setVisible(true);
        else if (value->text() == nio)
            FormControl<QWidget>(window, pictures + QStringLiteral("Nio"))->setVisible(true);
    }

    if (p.HSTA == 1 && p.HKRV == 1) {
        Show(window, "labBewertungEnvelope", true);
        QLabel* value = Lab(window, "labBewertungEnvelopeWert");
        value->setVisible(true);
        value->setText(fkt_FormatConvertExpressionToEnglish(d.strEnvelopeResult));
        if (d.strEnvelopeResult == QLatin1String("IO"))
            Show(window, "picBewertungEnvelopeIo", true);
        else if (d.strEnvelopeResult == QLatin1String("NIO"))
            Show(window, "picBewertungEnvelopeNio", true);
    }

    // isHidden asks only whether the picture itself was switched off. isVisible would also be
    // false while its tab page is in the background, and the warning would be lost.
    if (p.TREN != 0 && !Ctl(window, "imgTrend")->isHidden()) {
        QLabel* value = Lab(window, "labBewertungTrendWert");
        value->setText(fkt_SystemGetText(4543));
        SetTextColour(value, kRed);
        value->setVisible(true);
        Show(window, "labBewertungTrend", true);
        Show(window, "picBewertungTrendWarn", true);
    }

    if (p.FRBD != 1)
        return;
    struct Clinch {
        uint8_t on;
        uint8_t field;
        const char* name;
    };
    // Pairs each evaluation's switch with its field in the clinch answer and the name part of its
    // controls: "Rbd" reads field 1, "Bpd" field 3.
    for (const Clinch& c : {Clinch{p.RBFU, 1, "Rbd"}, Clinch{p.BPFU, 3, "Bpd"}}) {
        if (c.on != 1)
            continue;
        const QString result = DergField(c.field);
        const QString base = QStringLiteral("Bewertung") + QLatin1String(c.name);
        FormControl<QLabel>(window, QStringLiteral("lab") + base + QStringLiteral("Wert"))
            ->setText(fkt_FormatConvertExpressionToEnglish(result));
        FormControl<QWidget>(window, QStringLiteral("lab") + base)->setVisible(true);
        // The picture's name is built from the word: "IOW" for "Rbd" keeps its "I", lowers the
        // rest to "ow" and gives picBewertungRbdIow. The test lets through only the three words
        // that have a picture; another word would give a name with no control.
        if (result == QLatin1String("IO") || result == QLatin1String("IOW") || result == QLatin1String("NIO"))
            FormControl<QWidget>(window, QStringLiteral("pic") + base + result.at(0) + result.mid(1).toLower())
                ->setVisible(true);
    }
}

}  // namespace tormelle
