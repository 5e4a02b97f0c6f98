// The panels of a window that shows one cycle, run on a stand-in window that carries the result
// area, a curve graph and the zoom fields: point table, cursor read-out, result and overload texts,
// window tabs, clinch thickness tab, envelope and trend tab, status bar, single evaluations and the
// program frame.

#include "CurveWindowStandIns.h"

#include "common/WindowDump.h"
#include "link/CommContext.h"
#include "curveview/CycleResultArea.h"
#include "curveview/modCycleDataPanels.h"
#include "curveview/modDataGraph.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A cycle window: the graph and zoom fields on the left, the result area beside and below them.
class PanelWindow {
public:
    // The form name decides which window kind HandCurveWindowOver announces, so a test passes
    // "frmProtocol" to get the protocol viewer's behaviour. Graph, zoom fields and result area are
    // all in place before the captions are set and the window is handed over.
    explicit PanelWindow(const QString& formName = QStringLiteral("frmMeasdata")) : m_window(new QWidget)
    {
        m_window->setObjectName(formName);
        m_window->resize(1100, 760);
        auto* grid = new QGridLayout(m_window.get());
        m_graph = new CWGraph(m_window.get());
        m_graph->setObjectName(QStringLiteral("graph"));
        m_graph->setMinimumSize(520, 360);
        sub_DataPrepareGraphPlots(*m_graph);
        grid->addWidget(m_graph, 0, 0);
        auto* zoom = new QGroupBox(m_window.get());
        auto* zoomGrid = new QGridLayout(zoom);
        int i = 0;
        for (const char* name : {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"}) {
            auto* field = new CWNumEdit(zoom);
            field->setObjectName(QLatin1String(name));
            // Two fields go into a row: XMin (0, 0), XMax (0, 1), YMin (1, 0), YMax (1, 1).
            zoomGrid->addWidget(field, i / 2, i % 2);
            ++i;
        }
        // The parts come back from the builder without a place in this grid, so they are laid out
        // here. The tabs span the first three rows of the right column; evaluations and status bar
        // span both columns.
        const CycleResultArea area = BuildCycleResultArea(m_window.get());
        grid->addWidget(area.tabs, 0, 1, 3, 1);
        grid->addWidget(area.cursors, 1, 0);
        grid->addWidget(zoom, 2, 0);
        grid->addWidget(area.result, 3, 0);
        grid->addWidget(area.evaluations, 4, 0, 1, 2);
        grid->addWidget(area.statusBar, 5, 0, 1, 2);
        sub_FormatSetTabCaptions(m_window.get());  // as the viewers do when they load
        // The zoom fields are children of the group box, not of the window itself; the handover
        // still finds them because findChild searches recursively.
        HandCurveWindowOver(m_window.get());
    }
    QWidget* window() { return m_window.get(); }
    CWGraph& graph() { return *m_graph; }
    // A wrong name and a wrong type both give null, as findChild checks the class as well.
    // EXPECT_NE records the failure with the name but does not stop the test, so a caller that
    // dereferences the result relies on the control being there.
    template <typename T = QWidget>
    T* get(const char* name)
    {
        T* control = m_window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QString text(const char* name) { return get<QLineEdit>(name)->text(); }
    QString label(const char* name) { return get<QLabel>(name)->text(); }
    // isHidden tells whether the control itself is hidden. isVisible would be false for every
    // control here as long as the window is not on screen.
    bool shown(const char* name) { return !get(name)->isHidden(); }
    QTabWidget* tabs() { return get<QTabWidget>("SSTab1"); }
    QTabBar* windowTabs() { return get<QTabBar>("tabWindows"); }

private:
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through Qt's parent link, so it lives exactly as long as the window does.
    CWGraph* m_graph = nullptr;
};

class CycleDataPanels : public CurveDisplayTest {
protected:
    // The base class runs first because it resets the cycle record, which would wipe units set
    // earlier. The texts and number formats expected below rest on the English offset and on "mm"
    // and "N".
    void SetUp() override
    {
        CurveDisplayTest::SetUp();
        intTextOffset() = kTextOffsetEnglish;
        measCycleData().strUnitX = QStringLiteral("mm");
        measCycleData().strUnitY = QStringLiteral("N");
    }
    // Text offset, device list and current device are global and outlive the fixture, and the base
    // class does not reset them. Without these lines, the English texts or the program name set in
    // one test would reach the next one.
    void TearDown() override
    {
        intTextOffset() = kTextOffsetGerman;
        resetDeviceList();
        commContext().intCurrentDevice = 0;
        CurveDisplayTest::TearDown();
    }
};

}  // namespace

TEST_F(CycleDataPanels, OverloadTextsNameTheChannelsAndTheFullMemory)
{
    struct Case {
        const char* name;
        const char* overX;
        const char* overY;
        uint8_t memoryFull;
        const char* over;
        const char* memory;
    };
    const Case cases[] = {
        {"panels_overload", "1", "1", 1, "Measuring channel X and Y overload!", "Measurement memory full!"},
        {"panels_overload_y", "", "1", 0, "Measuring channel Y overload!", ""},
        {"panels_overload_x", "1", "", 0, "Measuring channel X overload!", ""},
        {"panels_overload_none", "", "", 0, "", ""},
    };
    // The window is new in each round but the record is not, so a case writes all three inputs,
    // empty ones included, to clear what the case before left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelWindow w;
        MeasCycleData& d = measCycleData();
        d.strOverX = QLatin1String(c.overX);
        d.strOverY = QLatin1String(c.overY);
        d.bytMeasOver = c.memoryFull;
        sub_MeasureShowResultPanels(w.window());
        EXPECT_EQ(w.label("labOver"), QLatin1String(c.over));
        EXPECT_EQ(w.label("labMesswerteUeberlauf"), QLatin1String(c.memory));
        DumpWindow(w.window(), QLatin1String(c.name));
    }
}

TEST_F(CycleDataPanels, ResultWordChoosesPictureLabelAndCurveColour)
{
    struct Case {
        const char* result;
        const char* picture;  // nullptr: none
        const char* text;
        bool labelShown;
    };
    // The record holds the internal words, and the window shows their English forms: "NIO" becomes
    // "NOK". For "NV" the label is hidden, so its text is not compared.
    const Case cases[] = {{"IO", "picIO", "OK", true},
                          {"IOW", "picIOW", "OKW", true},
                          {"NIO", "picNIO", "NOK", true},
                          {"NV", nullptr, "n. a.", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        PanelWindow w;
        measCycleData().strResult = QLatin1String(c.result);
        sub_MeasureShowResultPanels(w.window());
        EXPECT_TRUE(w.shown("fraResult"));
        // Checking all three pictures proves that the others are hidden as well. With a null
        // picture the condition is false each time, so "NV" expects none of them.
        for (const char* picture : {"picIO", "picIOW", "picNIO"})
            EXPECT_EQ(w.shown(picture), c.picture && QLatin1String(picture) == QLatin1String(c.picture)) << picture;
        EXPECT_EQ(w.shown("labResult"), c.labelShown);
        if (c.labelShown) {
            EXPECT_EQ(w.label("labResult"), QLatin1String(c.text));
        }
        const CWPlot& curve = w.graph().Plots().Item(10);
        // "IO" and "IOW" share the first plot colour and "NIO" takes the second. The colour for
        // "NV" is left open, while line and point style are checked for every word.
        if (c.picture) {
            EXPECT_EQ(curve.LineColor(), QLatin1String(c.result) == QLatin1String("NIO")
                                             ? appSettings().lngPlotColor2
                                             : appSettings().lngPlotColor1);
        }
        EXPECT_EQ(curve.LineStyle(), kLineSolid);
        EXPECT_EQ(curve.PointStyle(), 0);
        // The unit from the cycle record becomes quoted literal text in the format, so "mm" gives
        // .##0 "mm" and its letters are not read as format signs.
        EXPECT_EQ(w.get<CWNumEdit>("txtZoomXMax")->FormatString(), QStringLiteral(".##0 \"mm\""));
        EXPECT_EQ(w.get<CWNumEdit>("txtPosY")->FormatString(), QStringLiteral(".##0 \"N\""));
    }
}

// The same call treats this window kind differently: the word goes into the text box and the
// result frame stays hidden, whereas the default window shows its frame even for "NV".
TEST_F(CycleDataPanels, ProtocolViewerWritesTheResultIntoItsBox)
{
    PanelWindow w(QStringLiteral("frmProtocol"));
    measCycleData().strResult = QStringLiteral("NV");
    sub_MeasureShowResultPanels(w.window());
    EXPECT_EQ(w.text("txtResult"), QStringLiteral("n. a."));
    EXPECT_TRUE(w.get("fraResult")->isHidden());
}

TEST_F(CycleDataPanels, WindowTabsCarryTypeLetterAndResultImage)
{
    PanelWindow w;
    SetWindow(1, QStringLiteral("ONLINE"), 1, 2, 3, 4);
    SetWindow(2, QStringLiteral("BLOCK"), 10, 20, 100, 500);
    SetWindow(3, QStringLiteral("AUS"), 0, 0, 0, 0);
    MeasCycleData& d = measCycleData();
    d.strWindowResult = {QStringLiteral("IO"), QStringLiteral("NV"), QStringLiteral("NV")};
    d.strWindowResult[1] = QStringLiteral("NV");
    // The selected tab decides which evaluation window fills the settings and results, so it is
    // set before the call. Index 1 is window 2, the "BLOCK" one.
    w.windowTabs()->setCurrentIndex(1);
    sub_MeasureShowResultPanels(w.window());
    QTabBar* strip = w.windowTabs();
    EXPECT_EQ(strip->tabText(0), QStringLiteral(" 1 (O)"));
    EXPECT_EQ(strip->tabText(1), QStringLiteral(" 2 (B)"));
    EXPECT_EQ(strip->tabText(2), QStringLiteral(" 3"));
    // The tab's data holds the number of its result image: 0 for "NV", which has no icon, 1 for
    // "IO" and, further down, 2 for "NIO".
    EXPECT_EQ(strip->tabData(0).toInt(), 1);
    EXPECT_EQ(strip->tabData(1).toInt(), 0);
    EXPECT_FALSE(strip->tabIcon(0).isNull());
    EXPECT_TRUE(strip->tabIcon(1).isNull());
    EXPECT_EQ(w.get<QGroupBox>("fraWindowSetting")->title(), QStringLiteral("Settings: Window Type  Block"));
    // Placeholders differ by field: a block window has "-" for the exit point and "n. a." for the
    // extremes, while its block value is a number even at zero.
    EXPECT_EQ(w.text("txtResultExitX"), QStringLiteral("-"));
    EXPECT_EQ(w.text("txtResultBlockValueX"), QStringLiteral("0.000 mm"));
    EXPECT_EQ(w.text("txtResultMiniumX"), QStringLiteral("n. a."));
    EXPECT_EQ(w.text("txtResultMaxiumY"), QStringLiteral("n. a."));
    // Brings the page under test to the front for the saved picture.
    w.tabs()->setCurrentIndex(1);
    DumpWindow(w.window(), QStringLiteral("panels_windows"));

    d.strWindowResult[0] = QStringLiteral("NIO");
    // Selects the window that is switched off. Its limits must turn empty, and entry and exit must
    // show "-", so nothing of the block window shown before may remain.
    strip->setCurrentIndex(2);
    sub_MeasureShowResultPanels(w.window());
    EXPECT_EQ(strip->tabData(0).toInt(), 2);
    for (const char* name : {"txtSettingLimitMinX", "txtSettingLimitMaxY"})
        EXPECT_EQ(w.text(name), QString()) << name;
    EXPECT_EQ(w.text("txtSettingEntry"), QStringLiteral("-"));
    EXPECT_EQ(w.text("txtSettingExit"), QStringLiteral("-"));
    EXPECT_EQ(w.get<QGroupBox>("fraWindowResults")->title(), QStringLiteral("Evaluation"));
    DumpWindow(w.window(), QStringLiteral("panels_windows_aus"));
}

// The distance is signed, pointer minus reference: 4 - 2.5 = 1.5 and 30 - 40 = -10. Swapped
// operands would fail on the sign.
TEST_F(CycleDataPanels, CursorReadOutIsTheReferenceCursorAndTheDistanceToThePointer)
{
    PanelWindow w;
    w.graph().Cursors().Item(1).SetPosition(2.5, 40);
    w.get<CWNumEdit>("txtPosX")->setValue(4);
    w.get<CWNumEdit>("txtPosY")->setValue(30);
    subMeasureSetCursorValues(w.window());
    EXPECT_DOUBLE_EQ(w.get<CWNumEdit>("txtRefX")->Value(), 2.5);
    EXPECT_DOUBLE_EQ(w.get<CWNumEdit>("txtRefY")->Value(), 40);
    EXPECT_DOUBLE_EQ(w.get<CWNumEdit>("txtDistX")->Value(), 1.5);
    EXPECT_DOUBLE_EQ(w.get<CWNumEdit>("txtDistY")->Value(), -10);
}

// Three rounds run on one window, so the later ones also prove that controls set by an earlier
// round are put back.
TEST_F(CycleDataPanels, EnvelopeTabShowsResultDeviationAndReachedTrendLimits)
{
    PanelWindow w;
    ProgramModel& p = programModel();
    p.HKRV = 1;
    p.HSTA = 1;
    envelopeEditState().intHkPointCount = 3;
    p.TREN = 1;
    p.CLIN = 1;
    MeasCycleData& d = measCycleData();
    d.strEnvelopeResult = QStringLiteral("NIO");
    d.sngEnvelopeNio1 = 12.3456F;
    d.sngEnvelopeNio2 = 45.678F;
    d.bytTrendFlag1 = 1;
    d.bytTrendFlag2 = 1;
    d.bytTrendFlag3 = 1;
    d.bytEnvelopeStatus = 12;
    d.intTrendStatus = 34;
    sub_MeasureShowEnvelopePanel(w.window());
    EXPECT_TRUE(w.tabs()->isTabVisible(3));
    EXPECT_EQ(w.text("txtHerg"), QStringLiteral("NOK"));
    EXPECT_EQ(w.text("txtHstx"), QStringLiteral("12 %"));
    EXPECT_EQ(w.text("txtTstx"), QStringLiteral("34 %"));
    // Extra decimals are cut off, not rounded: 12.3456 gives 12.34, where rounding would give
    // 12.35, and 45.678 gives 45.67.
    EXPECT_EQ(w.text("txtHnioX"), QStringLiteral("12.34 mm"));
    EXPECT_EQ(w.text("txtHnioY"), QStringLiteral("45.67 N"));
    // One name is listed per trend flag set. The next round clears flags 1 and 3 and keeps "Online
    // Window", so that name belongs to flag 2.
    EXPECT_EQ(w.text("txtTgrz"), QStringLiteral("Envelope, Online Window, Block Window"));
    EXPECT_EQ(w.label("labTrendGrenzeLab"), QStringLiteral("Trend limit reached!"));
    EXPECT_EQ(w.label("labClinchState"), QStringLiteral("Clinch Function activated"));
    for (const char* name : {"picEnvelopeNIO", "labHnioLab", "txtTgrz", "labTgrz", "imgTrend", "labTrendResult",
                             "labTnioLab", "txtTnioX", "linTrendGrenze", "linTrendGrenze1"})
        EXPECT_TRUE(w.shown(name)) << name;
    EXPECT_FALSE(w.shown("picEnvelopeIO"));
    for (const char* name : {"chkHkCurveOn", "chkTrendCurveOn"}) {
        EXPECT_TRUE(w.get<QCheckBox>(name)->isEnabled()) << name;
        EXPECT_TRUE(w.get<QCheckBox>(name)->isChecked()) << name;
    }
    // The graph is prepared with ten plots, so the panel has to add further ones. ASSERT ends the
    // test here if it did not, before Item(11) is asked for.
    ASSERT_GE(w.graph().Plots().Count(), 12);
    EXPECT_TRUE(w.graph().Plots().Item(11).Visible());
    w.tabs()->setCurrentIndex(3);
    DumpWindow(w.window(), QStringLiteral("panels_envelope"));

    d.strEnvelopeResult = QStringLiteral("IO");
    d.bytTrendFlag1 = 0;
    d.bytTrendFlag3 = 0;
    sub_MeasureShowEnvelopePanel(w.window());
    EXPECT_FALSE(w.graph().Plots().Item(11).Visible());
    EXPECT_TRUE(w.shown("picEnvelopeIO"));
    EXPECT_EQ(w.text("txtTgrz"), QStringLiteral("Online Window"));

    // Switching the envelope off also empties the result in the cycle record itself, which `d`
    // refers to. The trend text returns to "not reached" although bytTrendFlag2 is still 1.
    p.HKRV = 0;
    sub_MeasureShowEnvelopePanel(w.window());
    EXPECT_FALSE(w.tabs()->isTabVisible(3));
    EXPECT_TRUE(d.strEnvelopeResult.isEmpty());
    EXPECT_EQ(w.label("labTrendGrenzeLab"), QStringLiteral("Trend limit not reached."));
    EXPECT_FALSE(w.get<QCheckBox>("chkHkCurveOn")->isEnabled());
}

TEST_F(CycleDataPanels, ClinchTabShowsLimitsResultsAndStatistics)
{
    PanelWindow w;
    ProgramModel& p = programModel();
    p.FRBD = 1;
    p.CLIN = 1;
    p.RBFU = 1;
    p.BPFU = 1;
    p.RBBE = 1;
    p.RBGR1 = 1.5F;
    p.RBGR4 = 2.25F;
    p.BPWE = 3.456F;
    p.VAAE = 0.1234F;
    MeasCycleData& d = measCycleData();
    // The answer is a comma-separated list: its first entry gives the result in txtRbdErgebnis,
    // "IO" shown as "OK", and its third the one in txtBpdErgebnis, "NIO" shown as "NOK".
    d.strDergAnswer = QStringLiteral("IO,0,NIO,1");
    d.intDstx1 = 87;
    sub_MeasureShowRbdPanel(w.window());
    EXPECT_TRUE(w.tabs()->isTabVisible(4));
    EXPECT_EQ(w.text("txtRbdErgebnis"), QStringLiteral("OK"));
    EXPECT_EQ(w.text("txtBpdErgebnis"), QStringLiteral("NOK"));
    EXPECT_EQ(w.text("txtRbwe"), QStringLiteral("-"));
    // Values on this tab are rounded, unlike those of the envelope tab: 3.456 gives 3.46. Most
    // have two decimals, but 0.1234 in txtRbys keeps three and reads 0.123.
    EXPECT_EQ(w.text("txtBpwe"), QStringLiteral("3.46 mm"));
    EXPECT_EQ(w.text("txtRbgrMin"), QStringLiteral("1.50 mm"));
    EXPECT_EQ(w.text("txtRbgrMax"), QStringLiteral("2.25 mm"));
    EXPECT_EQ(w.text("txtRbys"), QStringLiteral("0.123 N"));
    EXPECT_EQ(w.text("txtRbdDstx"), QStringLiteral("87 %"));
    EXPECT_TRUE(w.shown("picRbdIo"));
    EXPECT_TRUE(w.shown("picBpdNio"));
    EXPECT_FALSE(w.shown("picRbdNio"));
    EXPECT_TRUE(w.shown("labRbdStatistic"));
    EXPECT_FALSE(w.shown("txtBpdDstx"));
    w.tabs()->setCurrentIndex(4);
    DumpWindow(w.window(), QStringLiteral("panels_clinch"));

    // "NIT" shows the same picture as "NIO" on this tab. With BPFU at 0 the second group
    // disappears, whatever the answer holds for it.
    d.strDergAnswer = QStringLiteral("NIT,1,NV,1");
    p.BPFU = 0;
    sub_MeasureShowRbdPanel(w.window());
    EXPECT_TRUE(w.shown("picRbdNio"));
    EXPECT_FALSE(w.shown("txtBpwe"));
    EXPECT_FALSE(w.shown("labBpdEinstellungen"));

    // The picture was shown in the round before, so this checks that it is hidden along with the
    // tab and does not linger.
    p.FRBD = 0;
    sub_MeasureShowRbdPanel(w.window());
    EXPECT_FALSE(w.tabs()->isTabVisible(4));
    EXPECT_FALSE(w.shown("picRbdNio"));
}

TEST_F(CycleDataPanels, PointTableListsEveryReceivedPointThroughItsModel)
{
    PanelWindow w;
    // The fractions show that the table cuts off too: 1.23456 becomes 1.234 with three decimals
    // for X, and 12.3456 becomes 12.34 with two for Y.
    SetCurve({1.23456F, 2.5F}, {12.3456F, 20});
    ASSERT_EQ(fkt_MeasureSetMeasdataTable(w.window(), false), 1);
    QTreeView* list = w.get<QTreeView>("lvwMeasValues");
    EXPECT_TRUE(list->isColumnHidden(0));
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QStringList rows[] = {{"", "1", "1.234 mm", "12.34 N"}, {"", "2", "2.500 mm", "20.00 N"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(model->index(r, c).data().toString(), rows[r][c]) << r << "," << c;
    EXPECT_EQ(w.label("lblAnzahlMess"), QStringLiteral("Measure Values 2"));
    w.tabs()->setCurrentIndex(2);
    DumpWindow(w.window(), QStringLiteral("panels_table"));

    // The flag adds a fourth decimal to X, again cut: 1.2345, not 1.2346. `model` was fetched
    // before this call, so the test also relies on the list keeping its model when it is refilled.
    ASSERT_EQ(fkt_MeasureSetMeasdataTable(w.window(), true), 1);
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1.2345 mm"));

    // A single point is not listed: the table is emptied, yet the call still counts as a success
    // and returns 1.
    SetCurve({1.0F}, {2.0F});
    ASSERT_EQ(fkt_MeasureSetMeasdataTable(w.window(), false), 1);
    EXPECT_EQ(model->rowCount(), 0);
    // An override cursor belongs to the whole application and would outlast this window. Restoring
    // when none is set does nothing.
    QApplication::restoreOverrideCursor();

    // A window without the list makes the call return -1 and report an error. Finding exactly one
    // report afterwards also proves that the three calls before it raised none.
    QWidget bare;
    EXPECT_EQ(fkt_MeasureSetMeasdataTable(&bare, false), -1);
    QApplication::restoreOverrideCursor();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("fkt_MeasureSetMeasdataTable")));
}

TEST_F(CycleDataPanels, LongestCurveListsWithoutOneItemPerPoint)
{
    PanelWindow w;
    // The highest count a 16-bit signed integer holds, and so the longest curve SetCurve can
    // announce. A 16-bit counter that runs one past the end would overflow here.
    std::vector<float> x(32767);
    std::vector<float> y(32767);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(i) / 100.0F;
        y[i] = static_cast<float>(i % 500);
    }
    SetCurve(x, y);
    ASSERT_EQ(fkt_MeasureSetMeasdataTable(w.window(), false), 1);
    QApplication::restoreOverrideCursor();
    const QAbstractItemModel* model = w.get<QTreeView>("lvwMeasValues")->model();
    ASSERT_EQ(model->rowCount(), 32767);
    // Rows count from 0 and points from 1, so the last row, 32766, must show 32767.
    EXPECT_EQ(model->index(32766, 1).data().toString(), QStringLiteral("32767"));
}

TEST_F(CycleDataPanels, TabCaptionsShortenWhileTheClinchTabIsShown)
{
    PanelWindow w;
    programModel().FRBD = 1;
    programModel().CLIN = 1;
    sub_MeasureShowRbdPanel(w.window());
    // The selected tab keeps its whole caption, "Windows", while the others are cut to four
    // characters and "...". The blank counts as one of the four, hence "RBT ...".
    w.tabs()->setCurrentIndex(1);
    sub_FormatSetTabCaptions(w.window());
    const QStringList shortCaptions{"Gene...", "Windows", "Meas...", "Enve...", "RBT ...", "Extr..."};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(w.tabs()->tabText(t), shortCaptions[t]) << t;
    DumpWindow(w.window(), QStringLiteral("panels_tabs"));
    programModel().FRBD = 0;
    // The panel call hides the clinch tab before the captions are set again, in the same order as
    // in the first round; the full captions must then come back.
    sub_MeasureShowRbdPanel(w.window());
    sub_FormatSetTabCaptions(w.window());
    const QStringList full{"General", "Windows", "Meas. Values", "Envelope", "RBT / TMT", "Extras"};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(w.tabs()->tabText(t), full[t]) << t;
}

TEST_F(CycleDataPanels, SingleEvaluationsFollowTheCycleResults)
{
    PanelWindow w;
    // The other windows stay at "AUS" from the reset, which is why window 2 reads "-" below.
    SetWindow(1, QStringLiteral("ONLINE"), 1, 2, 3, 4);
    MeasCycleData& d = measCycleData();
    d.strResult = QStringLiteral("IOW");
    d.strWindowResult[0] = QStringLiteral("IOW");
    sub_DataShowEvaluationResults(w.window());
    EXPECT_TRUE(w.shown("picBewertungGesamtIow"));
    EXPECT_FALSE(w.shown("picBewertungGesamtNio"));
    EXPECT_EQ(w.label("labBewertungGesamtWert"), QStringLiteral("OKW"));
    EXPECT_EQ(w.label("labBewertungFenster1Wert"), QStringLiteral("OKW"));
    // "IOW" has a picture of its own, so both the good and the bad one must be hidden.
    EXPECT_FALSE(w.shown("picBewertungFenster1Io"));
    EXPECT_FALSE(w.shown("picBewertungFenster1Nio"));
    EXPECT_EQ(w.label("labBewertungFenster2Wert"), QStringLiteral("-"));
    w.get("fraBewertungen")->setVisible(true);
    DumpWindow(w.window(), QStringLiteral("panels_icons"));

    ProgramModel& p = programModel();
    p.HSTA = 1;
    p.HKRV = 1;
    p.TREN = 1;
    p.FRBD = 1;
    p.RBFU = 1;
    p.BPFU = 1;
    // An overall "NV" shows the same picture as "NIO", although elsewhere its text is "n. a.".
    d.strResult = QStringLiteral("NV");
    d.strWindowResult[0] = QStringLiteral("NIO");
    d.strEnvelopeResult = QStringLiteral("IO");
    // The entries are read as on the clinch tab, first and third. "NIT" differs, though: it shows
    // the bad picture there and no picture here.
    d.strDergAnswer = QStringLiteral("NIT,1,IOW,1");
    // No trend flag is set in this test. The trend image is shown by hand instead, a state that
    // sub_MeasureShowEnvelopePanel produces in the envelope test.
    w.get("imgTrend")->setVisible(true);
    sub_DataShowEvaluationResults(w.window());
    EXPECT_TRUE(w.shown("picBewertungGesamtNio"));
    EXPECT_TRUE(w.shown("picBewertungFenster1Nio"));
    EXPECT_TRUE(w.shown("picBewertungEnvelopeIo"));
    EXPECT_TRUE(w.shown("labBewertungEnvelope"));
    EXPECT_EQ(w.label("labBewertungTrendWert"), QStringLiteral("Limit reach.!"));
    EXPECT_TRUE(w.shown("picBewertungTrendWarn"));
    EXPECT_TRUE(w.shown("labBewertungRbd"));
    EXPECT_FALSE(w.shown("picBewertungRbdIo"));
    EXPECT_FALSE(w.shown("picBewertungRbdNio"));  // "NIT" shows no picture
    EXPECT_TRUE(w.shown("picBewertungBpdIow"));
}

TEST_F(CycleDataPanels, StatusBarGetsThreePanels)
{
    PanelWindow w;
    // The blanks at the end are part of the text and must arrive unchanged in the first label.
    fkt_MeasureSetStatusBarText(w.window(), QStringLiteral("Status: No measurement data loaded.   "),
                                QStringLiteral("    "), QStringLiteral("    "));
    auto* bar = w.get<QStatusBar>("sbStatusBar");
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("sbStatusBar_1"))->text(),
              QStringLiteral("Status: No measurement data loaded.   "));
    // A second call has to reuse the labels: there must still be three afterwards, where adding
    // new ones would give six.
    fkt_MeasureSetStatusBarText(w.window(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_EQ(bar->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^sbStatusBar_"))).size(), 3);
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("sbStatusBar_3"))->text(), QStringLiteral("c"));
    // Without a status bar the call reports an error once. As the reports are counted for the
    // whole test, the two calls before it must have raised none.
    QWidget bare;
    fkt_MeasureSetStatusBarText(&bare, {}, {}, {});
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(CycleDataPanels, ProgramFrameNamesTheProgramOnceACurveArrived)
{
    PanelWindow w;
    // One received point does not count as a recorded curve, just as the point table lists nothing
    // for a single point.
    measCycleData().intReceivedCount = 1;
    sub_FormatShowProgramInfo(w.window());
    EXPECT_EQ(w.get<QGroupBox>("fraProgram")->title(), QStringLiteral("Information"));
    EXPECT_EQ(w.label("labProgramInfo"), QStringLiteral("*** No Measurements Recorded ***"));
    DumpWindow(w.window(), QStringLiteral("panels_program"));
    measCycleData().intReceivedCount = 500;
    // Number and name come from the device list, not from the program record. TearDown empties the
    // list again so that no later test sees "abc".
    deviceList().slot(0).intProgramNo = 5;
    deviceList().slot(0).strProgramName = QStringLiteral("abc");
    sub_FormatShowProgramInfo(w.window());
    EXPECT_EQ(w.label("labProgramInfo"), QStringLiteral("Program: 5   [ abc ]"));
}
