// The envelope state and the curve list on a curve graph: the bands, the reference curves and the
// curve-list plots shown by the window's check boxes, the boxes' enabling, and the picked entry of
// the curve list.

#include "CurveWindowStandIns.h"

#include "evaluation/modCurveListCycle.h"
#include "evaleditor/modHkEditor.h"
#include "evaluation/modHkReference.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modDataGraph.h"
#include "curveview/modHkDisplay.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Two different colours, so that a check on a plot's colour also tells which band it was drawn
// for.
constexpr int32_t kEnvelopeColour = 0x00C000;
constexpr int32_t kTrendColour = 0xC00000;

/// A computed envelope band over X 0 to 20, from Y 1 to 6, and a trend band from Y 0 to 8.
void ComputedBands()
{
    EnvelopeEditState& hk = envelopeEditState();
    hk.sngHkXMin = 0;
    hk.sngHkXMax = 20;
    // X 10 stands twice so that both edges step straight up there, the lower from 1 to 2 and the
    // upper from 5 to 6. A single point at 10 would give a slope instead.
    hk.sngHkPlotX = {0, 10, 10, 20};
    hk.sngHkPlotLow = {1, 1, 2, 2};
    hk.sngHkPlotHigh = {5, 5, 6, 6};
    // Nothing is computed here, so the range has to be set to fit the arrays by hand: 1 is the
    // smallest lower value, 6 the largest upper one. The axis limits expected in the first case
    // follow from it.
    hk.sngHkBandMin = 1;
    hk.sngHkBandMax = 6;
    hk.intHkBandValid = kVbTrue;
    hk.sngHkTrendPlotX = {0, 20};
    hk.sngHkTrendPlotLow = {0, 0};
    hk.sngHkTrendPlotHigh = {8, 8};
    hk.sngHkTrendBandMin = 0;
    hk.sngHkTrendBandMax = 8;
    hk.intHkTrendBandValid = kVbTrue;
    appSettings().lngEnvelopeColor = kEnvelopeColour;
    appSettings().lngTrendCurveColor = kTrendColour;
}

/// Reference data of three points with the envelope status on.
void ReferenceData()
{
    EnvelopeEditState& hk = envelopeEditState();
    // With HSTA at 0 the reference data below would count as absent, whatever the valid flag says.
    programModel().HSTA = 1;
    hk.intHkPointCount = 3;
    hk.sngHkRefX = {0, 5, 10};
    hk.sngHkTrendY = {2, 3, 4};
    // The extremes of both arrays, -1 here and 9 in the next, belong to the middle point. The
    // range -1 to 9 is therefore found only by going through the points, not by reading the first
    // or the last.
    hk.sngHkRefMin = {1, -1, 3};
    hk.sngHkRefMax = {3, 9, 5};
    hk.intHkRefValid = kVbTrue;
}

// Checks one side of a filled pair. The two plots of a pair name each other as fill base, so
// callers check both with the numbers swapped, such as 5 with base 6 and 6 with base 5. Line and
// fill must have the same colour. The plot number is added to each message because a failure does
// not stop the case.
void ExpectFilledPair(CWGraph& graph, int plot, int base, int32_t colour)
{
    const CWPlot& p = graph.Plots().Item(plot);
    EXPECT_TRUE(p.Visible()) << plot;
    EXPECT_EQ(p.LineColor(), colour) << plot;
    EXPECT_TRUE(p.FillToBase()) << plot;
    EXPECT_EQ(p.BasePlot(), base) << plot;
    EXPECT_EQ(p.FillColor(), colour) << plot;
}

/// Curve-list entry c: two points at Y c (X 0 and 1), with its result and selection.
void AddEntry(int16_t c, const char* result, bool selected)
{
    // The cycle data are one shared record, overwritten by each call. Y equals c at both points,
    // so a plot's Y value later tells which entry it shows.
    SetCurve({0, 1}, {static_cast<float>(c), static_cast<float>(c)});
    MeasCycleData& d = measCycleData();
    d.intRawX = {0, 1};
    d.intRawY = {c, c};
    d.strResult = QLatin1String(result);
    d.strDescript = QStringLiteral("Curve %1").arg(c);
    // Copies the cycle data into entry c, so the curve, raw values, result and description have to
    // be complete before this line.
    fkt_FormatMeasvaluesCopyIntoArrays(c, 3);
    curveList().arrSelected(c) = static_cast<int16_t>(selected ? kVbTrue : 0);
    // The count is set to c, not raised by one, so entries must be added in ascending order from
    // 1. Adding 3 and then 1 would leave a count of 1.
    curveList().intCurveCount = c;
}

/// The three entries of the list cases, entry 2 not selected, on a graph with their plots.
void ThreeEntries(CWGraph& graph)
{
    // The entries differ in what the cases look at: 1 is good and selected, 2 good but not
    // selected, 3 not good and selected.
    AddEntry(1, "IO", true);
    AddEntry(2, "IO", false);
    AddEntry(3, "NIO", true);
    // On a graph of ten plots three additions give 13. Entry c is drawn on plot 9 + c, that is on
    // 10 to 12, which leaves the last plot for the highlight or the editor's drawing.
    for (int i = 0; i < 3; ++i)
        sub_DataAddGraphItem(graph);
}

}  // namespace

using HkDisplay = CurveDisplayTest;

TEST_F(HkDisplay, ValidEnvelopeBandIsShownFilledAndFramed)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    w.check(QStringLiteral("chkHkCurveOn"));
    w.check(QStringLiteral("chkTrendCurveOn"));
    ComputedBands();
    // The trend box stays checked while its band is marked as not computed, so plots 1 to 4 have
    // to stay hidden for want of data, not for want of a check mark.
    envelopeEditState().intHkTrendBandValid = 0;
    sub_HkKurvenAnzeigenUndAktualisieren(w.window());
    CWGraph& graph = w.graph();
    ExpectFilledPair(graph, 5, 6, kEnvelopeColour);
    ExpectFilledPair(graph, 6, 5, kEnvelopeColour);
    // Plot 6 carries the upper edge. Both points at X 10 must arrive, or the step would be lost.
    EXPECT_EQ(PlotPoints(graph.Plots().Item(6)), (std::vector<std::pair<double, double>>{{0, 5}, {10, 5}, {10, 6}, {20, 6}}));
    EXPECT_EQ(envelopeEditState().intHkBandShown, kVbTrue);
    for (int p : {1, 2, 3, 4, 7, 8, 9})
        EXPECT_FALSE(graph.Plots().Item(p).Visible()) << p;
    // The band's Y range plus 5 % of it on each side, its X range likewise.
    EXPECT_DOUBLE_EQ(graph.Axes().Item(2).Minimum(), 0.75);
    // Y 1 to 6 spans 5, and 5 % of that is 0.25, which gives 0.75 and 6.25. X 0 to 20 spans 20,
    // which gives a margin of 1 and the limits -1 and 21.
    EXPECT_DOUBLE_EQ(graph.Axes().Item(2).Maximum(), 6.25);
    EXPECT_DOUBLE_EQ(graph.Axes().Item(1).Minimum(), -1);
    EXPECT_DOUBLE_EQ(graph.Axes().Item(1).Maximum(), 21);
    SaveCase(w, QStringLiteral("band_shown"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();

    // A band not computed stays hidden although its box is checked.
    envelopeEditState().intHkBandValid = 0;
    sub_HkKurvenAnzeigenUndAktualisieren(w.window());
    EXPECT_FALSE(graph.Plots().Item(5).Visible());
    EXPECT_FALSE(graph.Plots().Item(6).Visible());
    // The shown flag follows each refresh, so it goes back to 0 together with the plots.
    EXPECT_EQ(envelopeEditState().intHkBandShown, 0);
}

TEST_F(HkDisplay, BothBandsFilledFillTheTrendCurvesTowardsTheEnvelope)
{
    CurveWindowStandIn w(QStringLiteral("frmProtocol"));
    w.check(QStringLiteral("chkHkCurveOn"));
    w.check(QStringLiteral("chkTrendCurveOn"));
    ComputedBands();
    sub_HkKurvenAnzeigenUndAktualisieren(w.window());
    CWGraph& graph = w.graph();
    // With both bands shown, plots 1 and 3 form one pair and 2 and 4 the other. The trend colour
    // fills the strips between the trend band and the envelope, at X 20 from Y 0 to 2 and from 6
    // to 8, while plots 5 and 6 fill the envelope itself.
    ExpectFilledPair(graph, 1, 3, kTrendColour);
    ExpectFilledPair(graph, 2, 4, kTrendColour);
    ExpectFilledPair(graph, 3, 1, kTrendColour);
    ExpectFilledPair(graph, 4, 2, kTrendColour);
    ExpectFilledPair(graph, 5, 6, kEnvelopeColour);
    // The trend arrays have two points and the envelope arrays four, so the count tells that plot
    // 3 holds an envelope edge although it has the trend colour.
    EXPECT_EQ(graph.Plots().Item(3).PointCount(), 4);  // the envelope staircase as it stands
    EXPECT_EQ(envelopeEditState().intHkTrendBandShown, kVbTrue);

    // Fill base 0: no fill; the envelope's line style switch puts points of the start-up style on.
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopePlotsLineStyle"), QStringLiteral("1"));
    // The window stays open between the changes; a refresh is enough to make changed settings take
    // effect.
    sub_HkKurvenAnzeigenUndAktualisieren(w.window());
    for (int p = 1; p <= 6; ++p) {
        const CWPlot& plot = graph.Plots().Item(p);
        EXPECT_FALSE(plot.FillToBase()) << p;
        EXPECT_EQ(plot.PointStyle(), appPaths().intPlotPointStyle) << p;
        EXPECT_EQ(plot.PointColor(), 0) << p;
        EXPECT_EQ(plot.LineStyle(), kLineSolid) << p;
        // Without a fill the line colours still separate the groups: plots 1 to 4 belong to the
        // trend band, 5 and 6 to the envelope.
        EXPECT_EQ(plot.LineColor(), p <= 4 ? kTrendColour : kEnvelopeColour) << p;
    }

    // A fill base that is no byte is reported; the band keeps its shown state.
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("x"));
    sub_HkKurvenAnzeigenUndAktualisieren(w.window());
    // The failed conversion does not leave the routine as an exception but arrives in the report
    // list. The assertion ends the case if the list is empty, because the next line reads its
    // first element.
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports[0].contains(QLatin1String("sub_HkKurvenAnzeigenUndAktualisieren"))) << reports[0].toStdString();
}

TEST_F(HkDisplay, ReferenceCurvesFollowTheirBoxesAndFillOnlyInTheEditorWithEditingOff)
{
    CurveWindowStandIn editor(QStringLiteral("frmHk"));
    editor.check(QStringLiteral("chkRefCurveOn"));
    editor.check(QStringLiteral("chkRefMinMaxCurveOn"));
    ReferenceData();
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    // A reference and not a copy, so the checks after the later refreshes read the state as it
    // then is.
    const EnvelopeEditState& hk = envelopeEditState();
    EXPECT_EQ(hk.intHkRefValid, kVbTrue);
    // The case never sets the range itself: the refresh works it out from the lower and upper
    // reference arrays.
    EXPECT_EQ(hk.sngHkRefBandMin, -1.0F);
    EXPECT_EQ(hk.sngHkRefBandMax, 9.0F);
    CWGraph& graph = editor.graph();
    EXPECT_TRUE(graph.Plots().Item(9).Visible());
    // The reference curve takes its Y values from sngHkTrendY, paired with sngHkRefX.
    EXPECT_EQ(PlotPoints(graph.Plots().Item(9)), (std::vector<std::pair<double, double>>{{0, 2}, {5, 3}, {10, 4}}));
    EXPECT_EQ(graph.Plots().Item(9).LineColor(), appSettings().lngReferenceCurveColor);
    // Plots 7 and 8 are the lower and upper reference curves. Both are shown, but not filled, as
    // the box that turns editing off is not checked yet.
    for (int p : {7, 8}) {
        EXPECT_TRUE(graph.Plots().Item(p).Visible()) << p;
        EXPECT_FALSE(graph.Plots().Item(p).FillToBase()) << p;
        EXPECT_EQ(graph.Plots().Item(p).LineColor(), appSettings().lngReferenceCurveColorMinMax) << p;
    }
    EXPECT_EQ(hk.intHkRefShown, kVbTrue);
    EXPECT_EQ(hk.intHkRefMinMaxShown, kVbTrue);

    editor.check(QStringLiteral("optEditOff"));
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    EXPECT_TRUE(graph.Plots().Item(7).FillToBase());
    // Plot 7 fills towards plot 8, which colours the area between the lower and the upper curve.
    EXPECT_EQ(graph.Plots().Item(7).BasePlot(), 8);

    // Without the envelope status the reference data count as absent: the refresh finds that out
    // while it draws the reference curve, hides the lower and upper curves, and the reference curve
    // with the next refresh.
    programModel().HSTA = 0;
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    EXPECT_EQ(hk.intHkRefValid, 0);
    EXPECT_FALSE(graph.Plots().Item(7).Visible());
    EXPECT_FALSE(graph.Plots().Item(8).Visible());
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    EXPECT_FALSE(graph.Plots().Item(9).Visible());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(HkDisplay, EnvelopeEditorShowsOnlyTheSelectedCurvesOfItsList)
{
    CurveWindowStandIn editor(QStringLiteral("frmHk"));
    editor.check(QStringLiteral("chkMeasCurveOn"));
    appSettings().lngPlotColor3 = 0x777777;
    ThreeEntries(editor.graph());  // plot 13, after the list, is the editor's drawing plot
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    // No entry has been picked, so none has a result colour, and all the list's plots are expected
    // in lngPlotColor3, including the hidden ones.
    const CWPlots& plots = editor.graph().Plots();
    EXPECT_TRUE(plots.Item(10).Visible());
    EXPECT_FALSE(plots.Item(11).Visible());
    EXPECT_TRUE(plots.Item(12).Visible());
    EXPECT_FALSE(plots.Item(13).Visible());
    for (int p = 10; p <= 13; ++p)
        EXPECT_EQ(plots.Item(p).LineColor(), 0x777777) << p;
    SaveCase(editor, QStringLiteral("curvelist_three"));

    // The box goes before the selection: once it is unchecked, the selected entries 1 and 3
    // disappear as well.
    editor.check(QStringLiteral("chkMeasCurveOn"), false);
    sub_HkKurvenAnzeigenUndAktualisieren(editor.window());
    for (int p = 10; p <= 13; ++p)
        EXPECT_FALSE(plots.Item(p).Visible()) << p;
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(HkDisplay, ProgramEditorHidesPlotTenWhileItsListIsEmpty)
{
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    // Made visible first, so that the hidden state below has to come from the refresh.
    program.graph().Plots().Item(10).setVisible(true);
    sub_HkKurvenAnzeigenUndAktualisieren(program.window());
    EXPECT_FALSE(program.graph().Plots().Item(10).Visible());

    // A graph of fewer than ten plots is left alone.
    program.graph().Plots().Remove(10);
    // Plot 9 is the reference curve and its box is not checked, so a refresh that went on would
    // hide it. That it stays visible shows that the routine stopped at the plot count of nine.
    program.graph().Plots().Item(9).setVisible(true);
    sub_HkKurvenAnzeigenUndAktualisieren(program.window());
    EXPECT_TRUE(program.graph().Plots().Item(9).Visible());
}

TEST_F(HkDisplay, CheckBoxesAreEnabledByWhatWasComputed)
{
    CurveWindowStandIn w(QStringLiteral("frmProgram"));
    EnvelopeEditState& hk = envelopeEditState();
    // The flags are mixed on purpose, so that a box tied to the wrong flag shows up: reference
    // data and trend band are valid, the envelope band is not.
    hk.intHkRefValid = kVbTrue;
    hk.intHkBandValid = 0;
    hk.intHkTrendBandValid = kVbTrue;
    w.check(QStringLiteral("chkHkCurveOn"));
    sub_HkAktuellenHkModusAnzeigen(w.window());
    const auto enabled = [&](const char* name) {
        return w.window()->findChild<QCheckBox*>(QLatin1String(name))->isEnabled();
    };
    EXPECT_FALSE(enabled("chkRefCurveOn"));  // the envelope status is off, reference data or not
    EXPECT_TRUE(enabled("chkRefMinMaxCurveOn"));
    EXPECT_FALSE(enabled("chkHkCurveOn"));
    EXPECT_TRUE(enabled("chkTrendCurveOn"));
    // Disabling leaves the check mark in place, so the choice still stands when the band becomes
    // valid.
    EXPECT_TRUE(w.window()->findChild<QCheckBox*>(QStringLiteral("chkHkCurveOn"))->isChecked());
    // Nothing but HSTA changes before the second call, so the enabled box is due to it alone.
    programModel().HSTA = 1;
    sub_HkAktuellenHkModusAnzeigen(w.window());
    EXPECT_TRUE(enabled("chkRefCurveOn"));
}

TEST_F(HkDisplay, ReferenceRangeNeedsTheEnvelopeStatusAndTwoPoints)
{
    ReferenceData();
    EnvelopeEditState& hk = envelopeEditState();
    fkt_HkMinMaxReference();
    EXPECT_EQ(hk.intHkRefValid, kVbTrue);
    EXPECT_EQ(hk.sngHkRefBandMin, -1.0F);
    EXPECT_EQ(hk.sngHkRefBandMax, 9.0F);

    // Each pair breaks one condition and keeps the other: 0 and 3 have enough points without the
    // status, 1 and 1 have the status with a single point.
    for (auto [hsta, points] : {std::pair{0, 3}, std::pair{1, 1}}) {
        programModel().HSTA = static_cast<uint8_t>(hsta);
        hk.intHkPointCount = static_cast<int16_t>(points);
        // 42 occurs nowhere in the reference data. If it is still there afterwards, the refused
        // call has not written the range.
        hk.sngHkRefBandMin = 42;
        // Has to be set again in each round, because the round before ends with the flag cleared.
        hk.intHkRefValid = kVbTrue;
        fkt_HkMinMaxReference();
        EXPECT_EQ(hk.intHkRefValid, 0) << hsta << "/" << points;
        EXPECT_EQ(hk.sngHkRefBandMin, 42.0F) << hsta << "/" << points;
    }

    // A table shorter than the point count is reported.
    programModel().HSTA = 1;
    // The arrays still hold three points, so a loop up to the count of 5 runs past their end.
    hk.intHkPointCount = 5;
    fkt_HkMinMaxReference();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_HkMinMaxReference")));
}

using CurveListPlots = CurveDisplayTest;

TEST_F(CurveListPlots, PickingAnEntryHighlightsItAndGreysTheOthers)
{
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    AppSettings& a = appSettings();
    a.lngPlotColor1 = 0x00FF00;
    a.lngPlotColor2 = 0x0000FF;
    a.lngPlotColor3 = 0x777777;
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("2"));
    ThreeEntries(program.graph());
    const CWPlots& plots = program.graph().Plots();
    ASSERT_EQ(plots.Count(), 13);

    fkt_CurveMeasClicklvwCurveItem(1, program.window());
    EXPECT_TRUE(plots.Item(10).Visible());
    EXPECT_FALSE(plots.Item(11).Visible());
    EXPECT_TRUE(plots.Item(12).Visible());
    EXPECT_TRUE(plots.Item(13).Visible());
    EXPECT_EQ(plots.Item(10).LineColor(), 0x00FF00);
    // Plot 13, the last one, repeats the picked entry in its result colour. Its Y values of 1
    // below prove that entry 1 was copied there.
    EXPECT_EQ(plots.Item(13).LineColor(), 0x00FF00);
    // Entry 2 is hidden but is greyed all the same, so its colour is right if it is shown later.
    EXPECT_EQ(plots.Item(11).LineColor(), 0x777777);
    EXPECT_EQ(plots.Item(12).LineColor(), 0x777777);
    EXPECT_EQ(plots.Item(13).LineWidth(), 2.0);
    EXPECT_EQ(PlotPoints(plots.Item(13)), (std::vector<std::pair<double, double>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(curveList().intCurrentCurve, 1);

    // A not-good entry takes the not-good colour; an unselected pick hides its plots.
    fkt_CurveMeasClicklvwCurveItem(3, program.window());
    EXPECT_EQ(plots.Item(12).LineColor(), 0x0000FF);
    EXPECT_EQ(plots.Item(13).LineColor(), 0x0000FF);
    // Entry 1 falls back to grey with the next pick, so a single entry has a result colour at a
    // time.
    EXPECT_EQ(plots.Item(10).LineColor(), 0x777777);
    fkt_CurveMeasClicklvwCurveItem(2, program.window());
    EXPECT_FALSE(plots.Item(11).Visible());
    // Entry 2 is not selected, so the highlight goes too; otherwise its curve would still be seen
    // on plot 13.
    EXPECT_FALSE(plots.Item(13).Visible());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(CurveListPlots, APickedEntryWithoutAResultKeepsItsColours)
{
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    AddEntry(1, "NV", true);
    sub_DataAddGraphItem(program.graph());
    CWPlot& plot = program.graph().Plots().Item(10);
    // A colour that no setting in this case has, so any recolouring by the pick would show.
    plot.setLineColor(0x123456);
    fkt_CurveMeasClicklvwCurveItem(1, program.window());
    EXPECT_EQ(plot.LineColor(), 0x123456);
    // With one entry the list takes plot 10, and plot 11 is the highlight. It gets the entry's two
    // points even though no colour is chosen.
    EXPECT_EQ(program.graph().Plots().Item(11).PointCount(), 2);
}

TEST_F(CurveListPlots, TeachInShowsTheReturningPartAndTheDescriptionAndHidesItsFirstNinePlots)
{
    CurveWindowStandIn teachIn(QStringLiteral("frmCurveMeas"));
    appSettings().bytShowRbdRewardCurveTeachin = 1;
    MeasCycleData& d = measCycleData();
    d.sngKx = 1;
    d.sngKy = 1;
    d.intRewardCount = 4;
    d.intRewardRawX = {3, 2, 1, 0};
    d.intRewardRawY = {2, 1, 0, 0};
    // Comes after the returning values, since AddEntry copies the cycle data into the list and
    // would miss what is set later.
    AddEntry(1, "IO", true);
    sub_DataAddGraphItem(teachIn.graph());
    teachIn.graph().Plots().Item(3).setVisible(true);
    fkt_CurveMeasClicklvwCurveItem(1, teachIn.window());
    // Two forward points from AddEntry plus four returning ones make six.
    EXPECT_EQ(teachIn.graph().Plots().Item(10).PointCount(), 6);
    EXPECT_EQ(teachIn.graph().Plots().Item(11).PointCount(), 2);  // the highlight: the forward part only
    EXPECT_EQ(teachIn.window()->findChild<QLineEdit*>(QStringLiteral("txtCurveDescription"))->text(),
              QStringLiteral("Curve 1"));
    for (int p = 1; p <= 9; ++p)
        EXPECT_FALSE(teachIn.graph().Plots().Item(p).Visible()) << p;
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(CurveListPlots, PlotStyleShowsSelectedEntriesAndTheCurrentOnesHighlight)
{
    CWGraph graph;
    sub_DataPrepareGraphPlots(graph);
    ThreeEntries(graph);
    // The current entry is the one not selected, so its own plot 11 and the highlight 13 must both
    // be hidden while 10 and 12 stay visible.
    curveList().intCurrentCurve = 2;
    sub_CurveMeasSetPlotStyle(graph);
    EXPECT_TRUE(graph.Plots().Item(10).Visible());
    EXPECT_FALSE(graph.Plots().Item(11).Visible());
    EXPECT_TRUE(graph.Plots().Item(12).Visible());
    EXPECT_FALSE(graph.Plots().Item(13).Visible());

    // No current curve: the update ends silently.
    curveList().intCurrentCurve = 0;
    sub_CurveMeasSetPlotStyle(graph);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(HkDisplay, RedrawEnvelopeComputesBothBandsUnlessTheXRangeIsEmpty)
{
    struct Case {
        const char* name;
        float xMin;
        float xMax;
        bool computed;
    };
    // 40.0001 and 40.0004 are different float values, but both round to 40.000. The second case
    // would pass a plain test for equality and is refused only when the limits are compared to
    // three decimals.
    const Case cases[] = {
        {"a range of whole segments is computed and drawn", 10.0F, 80.0F, true},
        {"X min and X max the same to three decimals are refused", 40.0001F, 40.0004F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are shared by the process, so each round starts from a clean state; the
        // second would otherwise find the band flags left on by the first.
        ResetRecords();
        // Collects message boxes and the busy state, so the refusal can be checked without a
        // dialog waiting for an answer.
        RecordingUiServices& ui = installRecordingUiServices();
        CurveWindowStandIn w(QStringLiteral("frmProgram"));
        w.check(QStringLiteral("chkHkCurveOn"));
        EnvelopeEditState& hk = envelopeEditState();
        programModel().HSTA = 1;
        measCycleData().sngKx = 1.0F;
        measCycleData().sngKy = 1.0F;
        hk.intHkPointCount = 10;
        hk.intHkRefX = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
        hk.intHkRefY = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        hk.intHkTrendY = hk.intHkRefY;
        hk.intHkTolLow = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        hk.intHkTolHigh = hk.intHkTolLow;
        hk.sngHkXMin = c.xMin;
        hk.sngHkXMax = c.xMax;

        EXPECT_EQ(fkt_ProgramRedrawEnvelope(w.window()), c.computed ? -1 : 0);
        EXPECT_EQ(hk.intHkBandValid, c.computed ? kVbTrue : 0);
        EXPECT_EQ(hk.intHkTrendBandValid, c.computed ? kVbTrue : 0);
        EXPECT_EQ(w.graph().Plots().Item(5).Visible(), c.computed);
        // Checked in both rounds: the refusal must switch the busy state off too, not just the
        // full run.
        EXPECT_FALSE(ui.busy);
        if (c.computed) {
            EXPECT_TRUE(ui.boxes.isEmpty());
        } else {
            ASSERT_EQ(ui.boxes.size(), 1);
            EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Abbruch, weil XMin und XMax der Hüllkurve sind gleich!"));
            EXPECT_EQ(ui.boxes[0].style, vbCritical);
        }
        setUiServices(nullptr);
    }
}
