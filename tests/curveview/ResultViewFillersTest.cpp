// The shared result views: the frames of one evaluation window, the characteristic values and the
// program frame, the zoom fields and the evaluation windows on the graph.

#include "CurveWindowStandIns.h"

#include "common/WindowDump.h"
#include "link/CommContext.h"
#include "curveview/modResultViewFillers.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modText.h"

#include <QGroupBox>
#include <QLabel>

using namespace tormelle;
using namespace tormelle::test;

namespace {

const char* const kBoxes[] = {
    "txtSettingLimitMinX", "txtSettingLimitMinY", "txtSettingLimitMaxX", "txtSettingLimitMaxY",
    "txtSettingEntry",     "txtSettingExit",      "txtResultEntryX",     "txtResultEntryY",
    "txtResultExitX",      "txtResultExitY",      "txtResultBlockValueX", "txtResultBlockValueY",
    "txtResultMiniumX",    "txtResultMiniumY",    "txtResultMaxiumX",    "txtResultMaxiumY",
    "txtWindowStatistic",  "txtXminX",            "txtXminY",            "txtXmaxX",
    "txtXmaxY",            "txtYminX",            "txtYminY",            "txtYmaxX",
    "txtYmaxY",            "txtStartX",           "txtStartY",           "txtEndX",
    "txtEndY",             "txtIndex",            "txtResultNIO"};

/// A curve window that also carries the controls the result-view fillers address.
class ResultViewStandIn : public CurveWindowStandIn {
public:
    // The form name is a parameter because the program frame is filled for the default name but
    // left alone for frmProtocol, which the last program test passes.
    explicit ResultViewStandIn(const QString& formName = QStringLiteral("frmMeasdata"))
        : CurveWindowStandIn(formName)
    {
        // Each control is made a child of the window: that lets findChild reach it by name, and Qt
        // deletes it together with the window.
        QWidget* w = window();
        for (const char* name : {"fraWindowSetting", "fraWindowResults", "fraProgram"})
            (new QGroupBox(w))->setObjectName(QLatin1String(name));
        for (const char* name : {"labWindowStatistic", "labProgramInfo"})
            (new QLabel(w))->setObjectName(QLatin1String(name));
        for (const char* name : kBoxes)
            (new QLineEdit(w))->setObjectName(QLatin1String(name));
    }
    QString text(const char* name) { return window()->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    // Asks for the control's own hidden state. isVisible() would also be false for a child of a
    // window that is not on the screen, so it could not tell a control hidden by the filler from
    // one that was left alone.
    bool shown(const char* name) { return !window()->findChild<QWidget*>(QLatin1String(name))->isHidden(); }
    QString title(const char* name) { return window()->findChild<QGroupBox*>(QLatin1String(name))->title(); }
};

// Fixture for the fillers. It puts the process-wide records into a known state on top of the base
// fixture: English texts and the units mm and N, which the expected strings contain. TearDown
// undoes what outlives a test.
class ResultViewFillers : public CurveDisplayTest {
protected:
    void SetUp() override
    {
        CurveDisplayTest::SetUp();
        intTextOffset() = kTextOffsetEnglish;
        MeasCycleData& d = measCycleData();
        d.strUnitX = QStringLiteral("mm");
        d.strUnitY = QStringLiteral("N");
    }
    void TearDown() override
    {
        // The language, the device list and the current device are global, and the program test
        // changes slot 2 and the current device. They are put back before the base fixture is torn
        // down, so that the next test starts from the same state.
        intTextOffset() = kTextOffsetGerman;
        resetDeviceList();
        commContext().intCurrentDevice = 0;
        CurveDisplayTest::TearDown();
    }
};

/// Window w (1 to 3) with its result: entry (1.5, 10), exit or block point (2.25, 20).
void SetWindowResult(int w, const QString& type, const QString& result)
{
    // The limits are passed as X from, X to, Y from, Y to: 1 to 3 mm and 5 to 25 N.
    SetWindow(w, type, 1, 3, 5, 25);
    // w counts from 1 while the records count from 0, so window 2 is stored at index 1.
    ProgramWindowSettings& s = programModel().Windows[w - 1];
    s.FEIN = QStringLiteral("OBEN");
    s.FAUS = QStringLiteral("UNTEN");
    MeasCycleData& d = measCycleData();
    d.strWindowResult[w - 1] = result;
    d.sngEntryX[w - 1] = 1.5F;
    d.sngEntryY[w - 1] = 10;
    d.sngExitX[w - 1] = 2.25F;
    d.sngExitY[w - 1] = 20;
}

}  // namespace

// Window 2 is stored at index 1, so the filler is called with 1. For the type BLOCK the second
// recorded point belongs in the block boxes, and the exit boxes get a dash instead. The test sets
// neither extremes nor a statistic for this window: the four extreme boxes then read "n. a." and
// the statistic's label and box are hidden.
TEST_F(ResultViewFillers, BlockWindowFillsTheBlockBoxesAndShowsNotFoundExtremes)
{
    ResultViewStandIn w;
    SetWindowResult(2, QStringLiteral("BLOCK"), QStringLiteral("NV"));
    sub_FormatShowWindowResults(1, w.window());
    EXPECT_EQ(w.title("fraWindowSetting"), QStringLiteral("Settings: Window Type  Block"));
    // Limits and points are shown with four figures followed by the unit of their axis: 1 becomes
    // "1.000 mm" and 25 becomes "25.00 N".
    EXPECT_EQ(w.text("txtSettingLimitMinX"), QStringLiteral("1.000 mm"));
    EXPECT_EQ(w.text("txtSettingLimitMaxX"), QStringLiteral("3.000 mm"));
    EXPECT_EQ(w.text("txtSettingLimitMinY"), QStringLiteral("5.000 N"));
    EXPECT_EQ(w.text("txtSettingLimitMaxY"), QStringLiteral("25.00 N"));
    // The German keyword in the record is translated for display: OBEN is shown as Top and UNTEN
    // as Bottom.
    EXPECT_EQ(w.text("txtSettingEntry"), QStringLiteral("Top"));
    EXPECT_EQ(w.text("txtSettingExit"), QStringLiteral("Bottom"));
    EXPECT_EQ(w.text("txtResultEntryX"), QStringLiteral("1.500 mm"));
    EXPECT_EQ(w.text("txtResultEntryY"), QStringLiteral("10.00 N"));
    EXPECT_EQ(w.text("txtResultBlockValueX"), QStringLiteral("2.250 mm"));
    EXPECT_EQ(w.text("txtResultBlockValueY"), QStringLiteral("20.00 N"));
    EXPECT_EQ(w.text("txtResultExitX"), QStringLiteral("-"));
    EXPECT_EQ(w.text("txtResultExitY"), QStringLiteral("-"));
    for (const char* name : {"txtResultMiniumX", "txtResultMiniumY", "txtResultMaxiumX", "txtResultMaxiumY"})
        EXPECT_EQ(w.text(name), QStringLiteral("n. a.")) << name;
    EXPECT_FALSE(w.shown("labWindowStatistic"));
    EXPECT_FALSE(w.shown("txtWindowStatistic"));
    DumpWindow(w.window(), QStringLiteral("fillers_window_block"));
}

// The counterpart of the block test: the same second point (2.25, 20) now goes into the exit
// boxes, and the dash into the block boxes.
TEST_F(ResultViewFillers, OnlineWindowEntersLeftLeavesRightAndShowsItsStatistic)
{
    ResultViewStandIn w;
    SetWindowResult(1, QStringLiteral("ONLINE"), QStringLiteral("IO"));
    MeasCycleData& d = measCycleData();
    d.strWindowStatus[0] = QStringLiteral("87.5");
    // The flag is set with -1. With it the extremes below are shown as numbers, where the block
    // test expects "n. a.".
    d.intWindowHasPoints[0] = -1;
    d.sngWindowMinX[0] = 1.25F;
    d.sngWindowMinY[0] = 6;
    d.sngWindowMaxX[0] = 2.5F;
    d.sngWindowMaxY[0] = 24.5F;
    sub_FormatShowWindowResults(0, w.window());
    // SetWindowResult stored OBEN and UNTEN, yet Left and Right are expected: for an ONLINE window
    // the two sides follow from the type and not from the stored keywords.
    EXPECT_EQ(w.text("txtSettingEntry"), QStringLiteral("Left"));
    EXPECT_EQ(w.text("txtSettingExit"), QStringLiteral("Right"));
    EXPECT_EQ(w.title("fraWindowResults"), QStringLiteral("Evaluation: OK"));
    EXPECT_EQ(w.text("txtResultExitX"), QStringLiteral("2.250 mm"));
    EXPECT_EQ(w.text("txtResultExitY"), QStringLiteral("20.00 N"));
    EXPECT_EQ(w.text("txtResultBlockValueX"), QStringLiteral("-"));
    EXPECT_EQ(w.text("txtResultMiniumX"), QStringLiteral("1.250 mm"));
    EXPECT_EQ(w.text("txtResultMiniumY"), QStringLiteral("6.000 N"));
    EXPECT_EQ(w.text("txtResultMaxiumX"), QStringLiteral("2.500 mm"));
    EXPECT_EQ(w.text("txtResultMaxiumY"), QStringLiteral("24.50 N"));
    EXPECT_TRUE(w.shown("labWindowStatistic"));
    EXPECT_TRUE(w.shown("txtWindowStatistic"));
    // The statistic is kept as text, and the filler adds the percent sign.
    EXPECT_EQ(w.text("txtWindowStatistic"), QStringLiteral("87.5 %"));
}

TEST_F(ResultViewFillers, WindowOffEmptiesTheFramesAndAWindowWithoutTypeChangesNothing)
{
    ResultViewStandIn w;
    // Window 1 is shown first so that the boxes hold text. Otherwise the empty boxes expected
    // below could simply be boxes that had not been filled yet.
    SetWindowResult(1, QStringLiteral("BLOCK"), QStringLiteral("IO"));
    measCycleData().strWindowStatus[0] = QStringLiteral("50");
    sub_FormatShowWindowResults(0, w.window());
    // SetWindowResult gives this window limits and points as well, so the empty boxes come from
    // the type AUS and not from missing data.
    SetWindowResult(3, QStringLiteral("AUS"), QStringLiteral("NV"));
    sub_FormatShowWindowResults(2, w.window());
    EXPECT_EQ(w.title("fraWindowSetting"), QStringLiteral("Settings: Window Type  Block"));  // left as it was
    for (const char* name : {"txtSettingLimitMinX", "txtSettingLimitMinY", "txtSettingLimitMaxX", "txtSettingLimitMaxY"})
        EXPECT_EQ(w.text(name), QString()) << name;
    EXPECT_EQ(w.text("txtSettingEntry"), QStringLiteral("-"));
    EXPECT_EQ(w.text("txtSettingExit"), QStringLiteral("-"));
    EXPECT_EQ(w.title("fraWindowResults"), QStringLiteral("Evaluation"));
    for (const char* name : {"txtResultEntryX", "txtResultEntryY", "txtResultExitX", "txtResultExitY",
                             "txtResultBlockValueX", "txtResultBlockValueY", "txtResultMiniumX", "txtResultMiniumY",
                             "txtResultMaxiumX", "txtResultMaxiumY", "txtWindowStatistic"})
        EXPECT_EQ(w.text(name), QString()) << name;
    EXPECT_FALSE(w.shown("labWindowStatistic"));
    EXPECT_FALSE(w.shown("txtWindowStatistic"));
    DumpWindow(w.window(), QStringLiteral("fillers_window_aus"));

    // An empty type is a case of its own beside AUS. The title expected below is the one the
    // previous call left behind.
    programModel().Windows[1].FTYP.clear();
    sub_FormatShowWindowResults(1, w.window());
    EXPECT_EQ(w.title("fraWindowResults"), QStringLiteral("Evaluation"));
}

TEST_F(ResultViewFillers, WindowIndexOutsideTheThreeAndMissingControlsAreRunTimeErrors)
{
    ResultViewStandIn w;
    SetWindowResult(1, QStringLiteral("BLOCK"), QStringLiteral("IO"));
    // The two nearest indexes outside the valid range 0 to 2, one on each side.
    for (int16_t index : {int16_t(-1), int16_t(3)}) {
        try {
            sub_FormatShowWindowResults(index, w.window());
            // Reached only if the call returns without throwing, which would otherwise let the
            // test pass unnoticed.
            ADD_FAILURE() << index;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, 9);
        }
    }
    // A window without any child control. Index 0 is valid and its window is filled, so the error
    // can only come from the missing controls, and its number differs from the one for a bad
    // index.
    QWidget bare;
    try {
        sub_FormatShowWindowResults(0, &bare);
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 438);
    }
}

TEST_F(ResultViewFillers, ProgramInfoShowsEachCharacteristicPointAndTheProgram)
{
    ResultViewStandIn w;
    MeasCycleData& d = measCycleData();
    // Gives each of the twelve values its own number, so that a value shown in the wrong box is
    // noticed. Even indexes are X values and odd ones Y values: index 10 holds 10.5 and has to
    // appear as "10.50 mm" in txtStartX.
    for (int i = 0; i < 12; ++i)
        d.sngAkrv[static_cast<size_t>(i)] = static_cast<float>(i) + 0.5F;
    d.strPieceCounter = QStringLiteral("123");
    d.strNioCounter = QStringLiteral("4");
    // A received count of 1 stands for a cycle without a curve, so the frame shows the notice
    // instead of a program.
    d.intReceivedCount = 1;
    sub_FormatShowProgramInfo(w.window());
    const std::pair<const char*, const char*> expected[] = {
        {"txtYminX", "0.500 mm"}, {"txtYminY", "1.500 N"},  {"txtYmaxX", "2.500 mm"},  {"txtYmaxY", "3.500 N"},
        {"txtXminX", "4.500 mm"}, {"txtXminY", "5.500 N"},  {"txtXmaxX", "6.500 mm"},  {"txtXmaxY", "7.500 N"},
        {"txtEndX", "8.500 mm"},  {"txtEndY", "9.500 N"},   {"txtStartX", "10.50 mm"}, {"txtStartY", "11.50 N"},
        {"txtIndex", "123"},      {"txtResultNIO", "4"}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(w.text(name), QLatin1String(text)) << name;
    EXPECT_EQ(w.title("fraProgram"), QStringLiteral("Information"));
    auto* info = w.window()->findChild<QLabel*>(QStringLiteral("labProgramInfo"));
    EXPECT_EQ(info->text(), QStringLiteral("*** No Measurements Recorded ***"));

    // The same window is filled a second time, now with a curve and a program in slot 2. This
    // checks that the notice and the title of the first call are replaced, and that the program
    // comes from the current device's slot.
    d.intReceivedCount = 500;
    commContext().intCurrentDevice = 2;
    deviceList().slot(2).intProgramNo = 5;
    deviceList().slot(2).strProgramName = QStringLiteral("abc");
    sub_FormatShowProgramInfo(w.window());
    EXPECT_EQ(w.title("fraProgram"), QStringLiteral("Program"));
    EXPECT_EQ(info->text(), QStringLiteral("Program: 5   [ abc ]"));
}

TEST_F(ResultViewFillers, ProgramFrameIsLeftAloneOutsideTheMeasurementDataViewer)
{
    ResultViewStandIn w(QStringLiteral("frmProtocol"));
    // On the default form this count would set the title to "Information", so an empty title shows
    // that the form name decided. The characteristic values are still written, as the zero in
    // txtXminX proves.
    measCycleData().intReceivedCount = 1;
    sub_FormatShowProgramInfo(w.window());
    EXPECT_EQ(w.title("fraProgram"), QString());
    EXPECT_EQ(w.text("txtXminX"), QStringLiteral("0.000 mm"));
}

TEST_F(ResultViewFillers, ManualZoomFieldsAreWhiteAndEditableAutomaticOnesReadOnly)
{
    ResultViewStandIn w;
    // Only txtZoomYMax gets this button colour here, but after the change to automatic all four
    // fields are expected to have it as their background.
    w.zoom(QStringLiteral("txtZoomYMax")).setButtonColor(0xC0C0C0);
    sub_FormatSetZoomFields(w.window(), true);
    for (const char* name : {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"}) {
        EXPECT_EQ(w.zoom(QLatin1String(name)).Mode(), kNumEditInput) << name;
        EXPECT_EQ(w.zoom(QLatin1String(name)).BackColorText(), 0xFFFFFF) << name;
    }
    // Called on the fields just made editable, so that both the mode and the colour have to change
    // back.
    sub_FormatSetZoomFields(w.window(), false);
    for (const char* name : {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"}) {
        EXPECT_EQ(w.zoom(QLatin1String(name)).Mode(), kNumEditDisplay) << name;
        EXPECT_EQ(w.zoom(QLatin1String(name)).BackColorText(), 0xC0C0C0) << name;
    }
}

TEST_F(ResultViewFillers, GraphWindowsFollowTheWindowsBoxAndTheWindowTypes)
{
    ResultViewStandIn w;
    // Only window 1 gets a type and limits. Its annotation is expected to be drawn, and that of
    // window 2 to have no line.
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 100, 500);
    w.check(QStringLiteral("chkWindowsOn"));
    sub_FormatShowGraphWindows(w.window());
    // Annotations are counted from 1. The reference is used again after the second call, so that
    // call has to change this annotation and not put another in its place.
    const CWAnnotation& first = w.graph().Annotations().Item(1);
    EXPECT_EQ(first.Caption().Text(), QStringLiteral(" 1>"));
    EXPECT_EQ(first.Shape().LineStyle(), kLineSolid);
    // The shape spans the window's X limits, 10 to 20.
    EXPECT_EQ(first.Shape().XCoordinates(), (std::vector<double>{10, 20}));
    EXPECT_EQ(w.graph().Annotations().Item(2).Shape().LineStyle(), kLineNone);

    // Unticking the box has to remove both line and caption although window 1 still has its type.
    w.check(QStringLiteral("chkWindowsOn"), false);
    sub_FormatShowGraphWindows(w.window());
    EXPECT_EQ(first.Shape().LineStyle(), kLineNone);
    EXPECT_EQ(first.Caption().Text(), QString());
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}
