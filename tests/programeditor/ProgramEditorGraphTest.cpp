// The editor's window page, zoom and graph mouse: switching windows on and off with their start
// limits, tab captions and drawing, tab changes that keep each window's values, limits exchanged
// when given the wrong way round, the zoom step and its repetition, manual and automatic zoom, and
// windows drawn and dragged on the graph with the mouse.

#include "EditorTestSupport.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "toolbox/WindowChecks.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "curveview/modProgramGraphWindows.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace tormelle;
using namespace tormelle::test;

namespace {


class ProgramEditorGraph : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ProgramModel& m = programModel();
        m.intSource = kSourceFile;
        m.PNAM = QStringLiteral("Rivet");
        m.BDEX = QStringLiteral("xxxx");
        m.BDEY = QStringLiteral("yyyy");
        m.EINX = 1;
        m.EINY = 1;
        for (ProgramWindowSettings& w : m.Windows)
            w.FTYP = QStringLiteral("AUS");
        commContext().intCurrentDevice = -1;
    }

    /// A window of the program as read: its type and limits X min, X max, Y min, Y max.
    static ProgramWindowSettings& StoreWindow(int w, const char* type, float x0, float x1, float y0, float y1)
    {
        ProgramWindowSettings& s = programModel().Windows[static_cast<size_t>(w - 1)];
        s.FTYP = QLatin1String(type);
        s.FGRZ1 = x0;
        s.FGRZ2 = x1;
        s.FGRZ3 = y0;
        s.FGRZ4 = y1;
        return s;
    }

    /// Opens the file program on the windows page with manual zoom X 0 to 100, Y 0 to 50.
    frmProgram* Open()
    {
        int16_t source = kSourceFile;
        EXPECT_EQ(fkt_ProgramFormLoad(source), kTrue);
        frmProgram* e = frmProgram::loaded();
        if (!e)
            return nullptr;
        // As the reader does after the fill: formats, units and forced values.
        fkt_ProgramSetDialogControlFormat();
        e->resize(1100, 760);
        e->SSTab1->setCurrentIndex(3);
        e->SSTab2->setCurrentIndex(1);
        QApplication::processEvents();
        e->optManualZoom->setChecked(true);
        Zoom(e, 0, 100, 0, 50);
        ClearFlags();
        return e;
    }

    static void Zoom(frmProgram* e, double x0, double x1, double y0, double y1)
    {
        e->txtZoomXMax->setValue(x1);
        e->txtZoomYMax->setValue(y1);
        e->txtZoomXMin->setValue(x0);
        e->txtZoomYMin->setValue(y0);
    }

    static void ClearFlags()
    {
        for (int i = 1; i <= 6; ++i)
            editorChanges().intProgramChanged[static_cast<size_t>(i)] = 0;
    }

    /// The window type chosen by the user: focus value first, then the list.
    static void ChooseType(frmProgram* e, int type)
    {
        e->intGotFocusValue = static_cast<int16_t>(e->cboFtyp->currentIndex());
        e->cboFtyp->setCurrentIndex(type);
    }

    /// A limit typed by the user (its focus, then the new value).
    static void TypeLimit(frmProgram* e, CWNumEdit* field, double value)
    {
        e->bolFgrzGotFocus = kTrue;
        e->strGotFocusString = field->Text();
        field->setValue(value);
    }

    static std::vector<double> Limits(const frmProgram* e)
    {
        return {e->txtFgrzXMin->Value(), e->txtFgrzXMax->Value(), e->txtFgrzYMin->Value(), e->txtFgrzYMax->Value()};
    }
    static std::vector<double> Stored(int w)
    {
        const ProgramWindowSettings& s = programModel().Windows[static_cast<size_t>(w - 1)];
        return {s.FGRZ1, s.FGRZ2, s.FGRZ3, s.FGRZ4};
    }
    static std::vector<double> Zoomed(const frmProgram* e)
    {
        return {e->txtZoomXMin->Value(), e->txtZoomXMax->Value(), e->txtZoomYMin->Value(), e->txtZoomYMax->Value()};
    }
    static void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                           const char* what)
    {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " value " << i;
    }

    static QString Panel(QWidget* f, int n)
    {
        auto* label = f->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(n));
        return label ? label->text() : QString();
    }

    /// One mouse event on the graph at a pixel.
    static void Send(CWGraph* g, QEvent::Type type, QPoint at, Qt::MouseButton which, Qt::MouseButtons held,
                     Qt::KeyboardModifiers keys)
    {
        QMouseEvent event(type, QPointF(at), g->mapToGlobal(QPointF(at)), which, held, keys);
        QApplication::sendEvent(g, &event);
        QApplication::processEvents();
    }
    static QPoint At(const frmProgram* e, QPointF axis) { return e->graph->model().AxisToPixel(axis).toPoint(); }

    /// A mouse action on the graph at points in axis units (taken before the press); while the button is
    /// held, the repeat timer runs out `repeats` times (the test fires it: a wait of the timer's interval
    /// would count the machine's speed, not the editor's steps).
    static void Mouse(frmProgram* e, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPointF from, QPointF to,
                      int repeats = 0)
    {
        CWGraph* g = e->graph;
        const QPoint a = At(e, from);
        const QPoint b = At(e, to);
        Send(g, QEvent::MouseButtonPress, a, button, button, keys);
        for (int i = 1; i <= 10 && a != b; ++i)
            Send(g, QEvent::MouseMove, a + (b - a) * i / 10, Qt::NoButton, button, keys);
        for (int i = 0; i < repeats; ++i)
            QMetaObject::invokeMethod(e->TimerButtonRepeat, "timeout", Qt::DirectConnection);
        Send(g, QEvent::MouseButtonRelease, b, button, Qt::NoButton, keys);
    }
    /// One pixel of the graph in axis units of X and of Y.
    static QPointF Pixel(const frmProgram* e)
    {
        const QPointF a = e->graph->model().PixelToAxis(QPointF(100, 100));
        const QPointF b = e->graph->model().PixelToAxis(QPointF(101, 101));
        return {std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y())};
    }
};

TEST_F(ProgramEditorGraph, AWindowSwitchedOnGetsStartLimitsItsTabCaptionAndItsDrawing)
{
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    struct Case {
        int window;
        std::vector<double> limits;
    };
    for (const Case& c : {Case{2, {40, 50, 5, 10}}, Case{1, {20, 30, 5, 10}}, Case{3, {60, 70, 5, 10}}}) {
        e->tabWindow->setCurrentIndex(c.window - 1);
        EXPECT_EQ(commContext().intWindowNo, c.window);
        ClearFlags();
        ChooseType(e, 1);
        ExpectNear(Limits(e), c.limits, 1e-4, "start limits");
        ExpectNear(Stored(c.window), c.limits, 1e-4, "stored at once");
        const ProgramWindowSettings& s = programModel().Windows[static_cast<size_t>(c.window - 1)];
        EXPECT_EQ(s.FTYP, QStringLiteral("DURCH"));
        EXPECT_EQ(s.intWindowActive, kTrue);
        EXPECT_EQ(s.intWindowLimitsEdited, 0) << "start limits are no edit";
        EXPECT_EQ(e->tabWindow->tabText(c.window - 1), QStringLiteral("Window %1 (P)").arg(c.window));
        const CWAnnotation& a = e->graph->Annotations().Item(c.window);
        EXPECT_EQ(a.Shape().LineColor(), kSelectedWindowColor);
        EXPECT_EQ(a.Caption().Text(), QStringLiteral(" %1>").arg(c.window));
        ExpectNear({a.Shape().XCoordinates()[0], a.Shape().XCoordinates()[1], a.Shape().YCoordinates()[0],
                    a.Shape().YCoordinates()[1]},
                   c.limits, 1e-4, "drawn");
        EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue);
        EXPECT_TRUE(e->txtFgrzXMin->isEnabled());
    }
    // Another on type keeps the limits; Block locks the exit at "Don't Care", stored at the next tab change.
    e->tabWindow->setCurrentIndex(1);
    ChooseType(e, 2);
    ExpectNear(Limits(e), {40, 50, 5, 10}, 1e-4, "block keeps the limits");
    EXPECT_EQ(e->cboFaus->currentIndex(), 4);
    EXPECT_FALSE(e->cboFaus->isEnabled());
    EXPECT_EQ(e->tabWindow->tabText(1), QStringLiteral("Window 2 (B)"));
    EXPECT_NE(programModel().Windows[1].FAUS, QStringLiteral("EGAL")) << "the exit is stored at the next tab change";
    e->tabWindow->setCurrentIndex(0);
    EXPECT_EQ(programModel().Windows[1].FAUS, QStringLiteral("EGAL"));
    EXPECT_EQ(e->graph->Annotations().Item(2).Shape().LineColor(), appSettings().lngWindowColor1)
        << "the window left behind is drawn as on";
    EXPECT_EQ(e->graph->Annotations().Item(2).Shape().LineStyle(), 1);
}

TEST_F(ProgramEditorGraph, TabChangesKeepEachWindowAndMarkNothing)
{
    StoreWindow(1, "ONLINE", 10.0F, 30.0F, 5.0F, 25.0F);
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cboFtyp->currentIndex(), 3);
    e->tabWindow->setCurrentIndex(2);
    // An off window's tab: Off, Left, Right and zeros, everything but the type list disabled.
    EXPECT_EQ(e->cboFtyp->currentIndex(), 0);
    EXPECT_EQ(e->cboFein->currentIndex(), 0);
    EXPECT_EQ(e->cboFaus->currentIndex(), 1);
    ExpectNear(Limits(e), {0, 0, 0, 0}, 0, "off window");
    for (QWidget* w : std::initializer_list<QWidget*>{e->cboFein, e->cboFaus, e->txtFgrzXMin, e->txtFgrzYMax})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(e->cboFtyp->isEnabled());
    EXPECT_EQ(e->tabWindow->tabText(2), QStringLiteral("Window 3"));
    EXPECT_EQ(e->graph->Annotations().Item(3).Shape().LineStyle(), 0);
    // Back on window 1: its type, sides and limits again, highlighted; nothing marked on the way.
    e->tabWindow->setCurrentIndex(0);
    EXPECT_EQ(e->cboFtyp->currentIndex(), 3);
    ExpectNear(Limits(e), {10, 30, 5, 25}, 1e-6, "window 1 again");
    EXPECT_EQ(e->graph->Annotations().Item(1).Shape().LineColor(), kSelectedWindowColor);
    EXPECT_TRUE(e->graph->Annotations().Item(1).Arrow().Visible());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(editorChanges().intProgramChanged[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);

    // Switched off: the page resets and the zeroed limits are stored; the tab says so.
    ChooseType(e, 0);
    EXPECT_EQ(programModel().Windows[0].FTYP, QStringLiteral("AUS"));
    EXPECT_EQ(programModel().Windows[0].intWindowActive, 0);
    ExpectNear(Stored(1), {0, 0, 0, 0}, 0, "off stores zeros");
    EXPECT_EQ(e->tabWindow->tabText(0), QStringLiteral("Window 1"));
    EXPECT_EQ(e->graph->Annotations().Item(1).Shape().LineStyle(), 0);
    EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue);
}

TEST_F(ProgramEditorGraph, LimitsGivenTheWrongWayRoundAreExchangedAndTypedLimitsLeadTheTrendRange)
{
    ProgramWindowSettings& stored = StoreWindow(1, "DURCH", 20.0F, 50.0F, 10.0F, 40.0F);
    stored.FTRE1 = 11.0F;
    stored.FTRE2 = 39.0F;
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    struct Row {
        const char* what;
        int field;  // 0 X min, 1 X max, 2 Y min, 3 Y max
        double value;
        std::vector<double> limits;
    };
    const Row rows[] = {
        {"X min above X max", 0, 80, {50, 80, 10, 40}},
        {"Y max below Y min", 3, 5, {50, 80, 5, 10}},
        {"X min equal to X max", 0, 80, {80, 80, 5, 10}},
    };
    CWNumEdit* fields[] = {e->txtFgrzXMin, e->txtFgrzXMax, e->txtFgrzYMin, e->txtFgrzYMax};
    for (const Row& r : rows) {
        TypeLimit(e, fields[r.field], r.value);
        ExpectNear(Limits(e), r.limits, 1e-6, r.what);
        ExpectNear(Stored(1), r.limits, 1e-6, r.what);
    }
    const ProgramWindowSettings& s = programModel().Windows[0];
    EXPECT_EQ(s.intWindowLimitsEdited, kTrue);
    EXPECT_FLOAT_EQ(s.FTRE1, 5.0F);
    EXPECT_FLOAT_EQ(s.FTRE2, 10.0F);
    EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue);
    EXPECT_EQ(Panel(e, 1), QStringLiteral("* Not saved/transmitted.   "));
    const CWAnnotation& a = e->graph->Annotations().Item(1);
    EXPECT_DOUBLE_EQ(a.Shape().YCoordinates()[1], 10.0);

    // The same limits once more: no change recorded, the trend range of another window stays.
    ClearFlags();
    programModel().Windows[1].FTRE1 = 3.0F;
    TypeLimit(e, e->txtFgrzYMax, 10);
    EXPECT_EQ(editorChanges().intProgramChanged[5], 0);
    EXPECT_FLOAT_EQ(programModel().Windows[1].FTRE1, 3.0F);
    // The limit store ignores a fourth window; the type store reports it and stores nothing.
    resetErrorInfo();
    fkt_ProgramSetVarFgrzFromCtrlFgrz(3);
    EXPECT_EQ(errorInfo().lngErrNumber, 0);
    fkt_ProgramSetVarFtypFromCtrlFtyp(3);
    EXPECT_EQ(errorInfo().lngErrNumber, kErrSubscript);
}

TEST_F(ProgramEditorGraph, ZoomStepsRepeatWhileHeldAndManualOrAutomaticZoomDecidesTheFields)
{
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    e->SSTab2->setCurrentIndex(0);
    // The step repeats every 100 ms while the button is held. The test runs the timer out itself, so
    // that a slow machine cannot slip a repeat between a press and its release.
    EXPECT_EQ(e->TimerButtonRepeat->interval(), 100);
    e->TimerButtonRepeat->setInterval(24 * 3600 * 1000);
    const QPointF mid(50, 25);
    Mouse(e, Qt::LeftButton, Qt::ShiftModifier, mid, mid);
    ExpectNear(Zoomed(e), {6.667, 93.333, 3.333, 46.667}, 1e-3, "one step in");
    Mouse(e, Qt::RightButton, Qt::ShiftModifier, mid, mid);
    ExpectNear(Zoomed(e), {0.889, 99.111, 0.444, 49.556}, 1e-3, "one step out");
    EXPECT_EQ(e->intRepeatAction, -1);
    EXPECT_EQ(e->graph->TrackMode(), 9);
    EXPECT_TRUE(e->TimerButtonRepeat->isActive()) << "the release ends the repetition, not the timer";

    // Held: the step repeats until the release.
    Zoom(e, 0, 150, 0, 30);
    Mouse(e, Qt::LeftButton, Qt::ShiftModifier, mid, mid, 2);
    const double span = e->txtZoomXMax->Value() - e->txtZoomXMin->Value();
    EXPECT_NEAR(span, 150 * 13.0 / 15 * 13.0 / 15 * 13.0 / 15, 1e-3) << "the press's step and one a repeat";
    const std::vector<double> released = Zoomed(e);
    QMetaObject::invokeMethod(e->TimerButtonRepeat, "timeout", Qt::DirectConnection);
    ExpectNear(Zoomed(e), released, 0, "nothing after the release");

    // Ctrl and a left drag zoom to the rectangle; a plain left drag off the windows page pans.
    Zoom(e, 0, 100, 0, 50);
    const QPointF px = Pixel(e);
    Mouse(e, Qt::LeftButton, Qt::ControlModifier, QPointF(20, 10), QPointF(60, 40));
    ExpectNear(Zoomed(e), {20, 60, 10, 40}, 2 * std::max(px.x(), px.y()), "zoom frame");
    Zoom(e, 0, 100, 0, 50);
    Mouse(e, Qt::LeftButton, Qt::NoModifier, QPointF(50, 25), QPointF(40, 20));
    ExpectNear(Zoomed(e), {10, 110, 5, 55}, 2 * std::max(px.x(), px.y()), "panned");
    // Ctrl with Shift and the left button, Alt with the left button: nothing special.
    Zoom(e, 0, 100, 0, 50);
    Mouse(e, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, mid, mid);
    Mouse(e, Qt::LeftButton, Qt::AltModifier, mid, mid);
    ExpectNear(Zoomed(e), {0, 100, 0, 50}, 1e-9, "no zoom");

    // Manual zoom took the typed ranges and marked the presentation group; automatic zoom takes no typing.
    EXPECT_EQ(e->txtZoomXMin->Mode(), kNumEditInput);
    ClearFlags();
    e->strGotFocusString = QStringLiteral("1");
    QTest::mousePress(e->optAutozoom, Qt::LeftButton);
    EXPECT_EQ(e->txtZoomXMin->Mode(), kNumEditDisplay) << "acts on the press";
    EXPECT_EQ(editorChanges().intProgramChanged[2], kTrue) << "the option's value before the click differs";
    QTest::mouseRelease(e->optAutozoom, Qt::LeftButton);
    EXPECT_TRUE(e->optAutozoom->isChecked());
    ClearFlags();
    const std::vector<double> automatic = Zoomed(e);
    e->txtZoomXMax->setValue(automatic[1] + 500);
    EXPECT_EQ(editorChanges().intProgramChanged[2], 0);
    EXPECT_DOUBLE_EQ(e->graph->Axes().Item(1).Maximum(), automatic[1]) << "no rescale in automatic zoom";
    // A zoom step still changes the view and the fields follow.
    Mouse(e, Qt::LeftButton, Qt::ShiftModifier, mid, mid);
    EXPECT_LT(e->txtZoomXMax->Value() - e->txtZoomXMin->Value(), automatic[1] - automatic[0]);
    // Manual again: the fields are editable, the change recorded.
    e->strGotFocusString = QStringLiteral("0");
    e->optManualZoom->setChecked(true);
    EXPECT_EQ(e->txtZoomXMin->Mode(), kNumEditInput);
    EXPECT_EQ(editorChanges().intProgramChanged[2], kTrue);
}

TEST_F(ProgramEditorGraph, TheRightButtonDrawsTheSelectedWindowAndALeftDragMovesIt)
{
    StoreWindow(1, "BLOCK", 70.0F, 80.0F, 30.0F, 45.0F);
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    e->tabWindow->setCurrentIndex(1);
    e->tabWindow->setCurrentIndex(0);
    const QPointF px = Pixel(e);
    const double tolerance = std::max(px.x(), px.y()) * 1.01;
    // Whatever the direction of the drag, the rectangle spans the two points.
    for (auto [from, to] : {std::pair{QPointF(20, 10), QPointF(60, 40)}, std::pair{QPointF(60, 10), QPointF(20, 40)}}) {
        ClearFlags();
        Mouse(e, Qt::RightButton, Qt::NoModifier, from, to);
        ExpectNear(Limits(e), {20, 60, 10, 40}, tolerance, "drawn");
        ExpectNear(Stored(1), Limits(e), 1e-4, "stored at the release");
        EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue);
        EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);
        EXPECT_EQ(Panel(e, 1), QStringLiteral("* Not saved/transmitted.   "));
    }
    // A drag that ends in the press column, or a click: the stored window comes back, no flag.
    const std::vector<double> stored = Stored(1);
    ClearFlags();
    Mouse(e, Qt::RightButton, Qt::NoModifier, QPointF(30, 20), QPointF(30, 45));
    ExpectNear(Limits(e), stored, 1e-4, "back in the press column");
    Mouse(e, Qt::RightButton, Qt::NoModifier, QPointF(30, 20), QPointF(30, 20));
    ExpectNear(Limits(e), stored, 1e-4, "a click");
    EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue) << "set by the moves of the first drag";
    ClearFlags();
    Mouse(e, Qt::RightButton, Qt::NoModifier, QPointF(30, 20), QPointF(30, 20));
    EXPECT_EQ(editorChanges().intProgramChanged[5], 0) << "a click alone sets no flag";
    // Shift with the right button zooms out and draws nothing.
    Mouse(e, Qt::RightButton, Qt::ShiftModifier, QPointF(10, 10), QPointF(90, 40));
    ExpectNear(Limits(e), stored, 1e-4, "shift and right");
    // A shift key pressed during a drawing: tracking still comes back at the release.
    Zoom(e, 0, 100, 0, 50);
    Send(e->graph, QEvent::MouseButtonPress, At(e, QPointF(20, 10)), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    Send(e->graph, QEvent::MouseMove, At(e, QPointF(40, 30)), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(editorChanges().intProgramLoaded, 0) << "off while the window is drawn";
    Send(e->graph, QEvent::MouseButtonRelease, At(e, QPointF(40, 30)), Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);

    // A left drag moves the selected window; in automatic zoom it marks the windows changed as well.
    Zoom(e, 0, 100, 0, 50);
    e->optAutozoom->setChecked(true);
    e->txtFgrzXMin->setValue(20);
    e->txtFgrzXMax->setValue(60);
    e->txtFgrzYMin->setValue(10);
    e->txtFgrzYMax->setValue(40);
    ClearFlags();
    e->SSTab2->setCurrentIndex(0);
    e->SSTab2->setCurrentIndex(1);
    Mouse(e, Qt::LeftButton, Qt::NoModifier, QPointF(40, 25), QPointF(50, 30));
    ExpectNear(Limits(e), {30, 70, 15, 45}, 2 * tolerance, "moved");
    ExpectNear(Stored(1), Limits(e), 1e-4, "stored with every step");
    EXPECT_EQ(editorChanges().intProgramChanged[5], kTrue);
    EXPECT_EQ(programModel().Windows[0].intWindowLimitsEdited, kTrue);
    EXPECT_FLOAT_EQ(programModel().Windows[0].FTRE2, programModel().Windows[0].FGRZ4);
}

TEST_F(ProgramEditorGraph, AnOffWindowIsNeitherDrawnNorStored)
{
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    ClearFlags();
    Mouse(e, Qt::RightButton, Qt::NoModifier, QPointF(20, 10), QPointF(60, 40));
    ExpectNear(Limits(e), {0, 0, 0, 0}, 0, "off");
    ExpectNear(Stored(1), {0, 0, 0, 0}, 0, "off");
    EXPECT_EQ(e->graph->Annotations().Item(1).Shape().LineStyle(), 0);
    EXPECT_EQ(editorChanges().intProgramChanged[5], 0);
    EXPECT_EQ(e->graph->TrackMode(), 9);
}

TEST_F(ProgramEditorGraph, TheMouseDivisorIsTheGraphsTwipsPerPixel)
{
    appSettings().dblMouseScreenDiv = 12;
    fkt_SystemCheckDpi();
    EXPECT_DOUBLE_EQ(appSettings().dblMouseScreenDiv, appPaths().dblTwipsPerPixel);

    // At 120 dpi both are 12: the drawn window still spans the points under the pointer.
    StoreWindow(1, "BLOCK", 70.0F, 80.0F, 30.0F, 45.0F);
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    const double before = appPaths().dblTwipsPerPixel;
    appPaths().dblTwipsPerPixel = 12;
    appSettings().dblMouseScreenDiv = 12;
    Mouse(e, Qt::RightButton, Qt::NoModifier, QPointF(20, 10), QPointF(60, 40));
    appPaths().dblTwipsPerPixel = before;
    appSettings().dblMouseScreenDiv = before;
    const QPointF px = Pixel(e);
    ExpectNear(Limits(e), {20, 60, 10, 40}, std::max(px.x(), px.y()) * 1.01, "at 12 twips per pixel");
}

TEST_F(ProgramEditorGraph, BeforeAnyWindowIsCurrentATypeOnlySetsTheSidesAndWritesNoWindow)
{
    frmProgram* e = Open();
    ASSERT_NE(e, nullptr);
    commContext().intWindowNo = 0;
    ChooseType(e, 2);
    EXPECT_EQ(e->cboFaus->currentIndex(), 4);
    EXPECT_FALSE(e->cboFaus->isEnabled());
    for (const ProgramWindowSettings& w : programModel().Windows) {
        EXPECT_EQ(w.FTYP, QStringLiteral("AUS"));
        EXPECT_EQ(w.intWindowActive, 0);
    }
    ExpectNear(Stored(1), {0, 0, 0, 0}, 0, "nothing stored");
    EXPECT_EQ(e->tabWindow->tabText(0), QStringLiteral("Window 1"));
}

TEST_F(ProgramEditorGraph, WindowPageDumps)
{
    for (int offset : {kTextOffsetEnglish, kTextOffsetGerman}) {
        intTextOffset() = offset;
        frmProgram* e = Open();
        ASSERT_NE(e, nullptr);
        e->tabWindow->setCurrentIndex(1);
        ChooseType(e, 1);
        EXPECT_EQ(e->tabWindow->tabText(1),
                  offset == kTextOffsetGerman ? QStringLiteral("Fenster 2 (D)") : QStringLiteral("Window 2 (P)"));
        DumpWindow(e, QStringLiteral("editor_windows_") + LanguageSuffix(offset));
        delete e;
    }
}

}  // namespace
