// The clinch thickness editor on one clinch curve: forward part X 0..5 mm, Y 0..10 kN in 201 equal
// steps, returning part of 50 points from (5 mm, 10 kN) to (4.02 mm, 0 kN). A new evaluation and a
// change, the enabling rule, the graph mouse, the threshold lines, the boxes of Accept and Cancel, and
// Accept into the program editor's stand-in.

#include "CurveWindowStandIns.h"

#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "evaleditor/ProgramEditorLink.h"
#include "evaleditor/frmRbd.h"
#include "evaluation/modRbd.h"
#include "curveview/modDataGraph.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The two counts set the step sizes every expected number below rests on: the forward part rises
// by 0.025 mm and 0.05 kN per point, the returning part goes back by 0.02 mm and about 0.204 kN
// per point. Changing either count moves the points at which the thresholds are crossed.
constexpr int16_t kForward = 201;
constexpr int16_t kReturning = 50;
// Colours are packed with blue in the high byte and red in the low one, so 0xFF0000 is blue here
// and not red.
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kMagenta = 0xFF00FF;
/// The graph's track mode in which it only reports the mouse.
constexpr int16_t kTrackPlainEvents = 1;
// Both keys at once must count as neither: the left button zooms with Shift and draws a zoom
// rectangle with Ctrl, but does nothing with this mask.
constexpr int16_t kShiftAndCtrl = kShiftKey | kCtrlKey;

const char* const kLimitNames[] = {"txtRbdGrenzeMin",    "txtRbdGrenzeMax",     "txtRbdGrenzeWarnMin",
                                   "txtRbdGrenzeWarnMax", "txtBpdGrenzeMin",     "txtBpdGrenzeMax",
                                   "txtBpdGrenzeWarnMin", "txtBpdGrenzeWarnMax"};

/// The clinch curve in the cycle data and as the one entry of the curve list.
void ScenarioCurve()
{
    MeasCycleData& cycle = measCycleData();
    cycle.intPointCount = kForward;
    cycle.intRewardCount = kReturning;
    cycle.strUnitX = QStringLiteral("mm");
    cycle.strUnitY = QStringLiteral("kN");
    cycle.strResult = QStringLiteral("IO");
    // The arrays are indexed from 1 and must be sized before the loops fill them. The joined pair
    // holds the 201 forward points followed by the 50 returning ones, 251 in all.
    cycle.sngCurveX.redim(kForward);
    cycle.sngCurveY.redim(kForward);
    cycle.sngRewardX.redim(kReturning);
    cycle.sngRewardY.redim(kReturning);
    cycle.sngJoinedX.redim(kForward + kReturning);
    cycle.sngJoinedY.redim(kForward + kReturning);
    for (int32_t i = 1; i <= kForward; ++i) {
        cycle.sngCurveX(i) = cycle.sngJoinedX(i) = 5.0F * static_cast<float>(i - 1) / 200.0F;
        cycle.sngCurveY(i) = cycle.sngJoinedY(i) = 10.0F * static_cast<float>(i - 1) / 200.0F;
    }
    // Returning point i lands at joined index 201 + i. The turning point (5 mm, 10 kN) therefore
    // stands twice in the joined arrays, at 201 and at 202.
    for (int32_t i = 1; i <= kReturning; ++i) {
        cycle.sngRewardX(i) = cycle.sngJoinedX(kForward + i) = 5.0F - 0.98F * static_cast<float>(i - 1) / 49.0F;
        cycle.sngRewardY(i) = cycle.sngJoinedY(kForward + i) = 10.0F - 10.0F * static_cast<float>(i - 1) / 49.0F;
    }
    // The list gets just its count and its current index; the points themselves are in the cycle
    // data.
    CurveList& list = curveList();
    list.intCurveCount = 1;
    list.intCurrentCurve = 1;
}

/// The program editor's stand-in: its graph with the curve on plot 10, the RBD/BPD controls.
class ProgramStandIn {
public:
    // Reads the joined arrays of the cycle data, so ScenarioCurve must have run before. The
    // controls are children of the form's window, which owns them, and are found by object name
    // later. The link's callbacks capture this object and its window, so the object must stay at
    // its address while they are installed; the fixture holds it by pointer.
    ProgramStandIn() : form(QStringLiteral("frmProgram"))
    {
        QWidget* w = form.window();
        for (const char* name : {"chkRBFU", "chkRBBE", "chkBPFU", "chkBPBE"})
            (new QCheckBox(w))->setObjectName(QLatin1String(name));
        for (const char* name : {"txtRBWE", "txtBPWE", "txtBPYSWert"})
            (new CWNumEdit(w))->setObjectName(QLatin1String(name));
        for (const char* name : kLimitNames)
            (new CWNumEdit(w))->setObjectName(QLatin1String(name));
        auto* list = new QComboBox(w);
        list->setObjectName(QStringLiteral("cboRbdk"));
        for (int k = 2; k <= 9; ++k)
            list->addItem(QString::number(k));
        // A combo box selects its first entry as soon as it is filled. Clearing the selection
        // makes sure that the "2" found after Accept was written by the editor and was not there
        // from the start.
        list->setCurrentIndex(-1);
        (new QStatusBar(w))->setObjectName(QStringLiteral("sbStatusBar"));
        form.check(QStringLiteral("optAutozoom"));
        sub_DataAddGraphItem(form.graph());
        const MeasCycleData& cycle = measCycleData();
        form.graph().Plots().Item(10).PlotXvsY(cycle.sngJoinedX.values(), cycle.sngJoinedY.values());
        ProgramEditorLink& link = programEditorLink();
        link.form = [w] { return w; };
        link.fkt_ProgramEnableButtons = [this](int16_t enabled) { buttonStates.append(enabled); };
    }
    // The link is reset in the destructor's body, while the form still exists, so no callback
    // outlives what it captured.
    ~ProgramStandIn() { resetProgramEditorLink(); }

    template <typename C>
    C* control(const char* name)
    {
        // Yields null when no child has this name and this type, and the tests use the result
        // unchecked. The name must be one the constructor has created, asked for with the class it
        // was created with.
        return form.window()->findChild<C*>(QLatin1String(name));
    }

    CurveWindowStandIn form;
    QList<int16_t> buttonStates;
};

/// Panel 1 of a window's status bar (saved or changed), without its trailing gap.
QString StatusPanel1(QWidget* window)
{
    // A window without this panel gives an empty string, so the comparison in the test fails with
    // a readable text instead of a null access.
    auto* label = window->findChild<QLabel*>(QStringLiteral("sbStatusBar_1"));
    return label ? label->text().trimmed() : QString();
}

// While this variable is unset or empty, the tests write no pictures or text files, and their
// checks run the same.
QString Folder() { return qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR"); }

// Each test starts with fresh change flags and edit state, English texts, recorded message boxes
// and the question about discarded settings switched on. The test then opens the editor itself,
// because some must alter settings, curve or program first.
class RbdEditor : public CurveDisplayTest {
protected:
    void SetUp() override
    {
        CurveDisplayTest::SetUp();
        resetEditorChanges();
        resetRbdEditState();
        intTextOffset() = kTextOffsetEnglish;
        ui = &installRecordingUiServices();
        sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("1"));
        ScenarioCurve();
        program = std::make_unique<ProgramStandIn>();
    }
    void TearDown() override
    {
        if (frmRbd* f = frmRbd::loaded())
            delete f;
        program.reset();
        setUiServices(nullptr);
        CurveDisplayTest::TearDown();
    }

    // Opens the editor with -1 for a new evaluation or 0 for a change of the existing one. The
    // result is checked with EXPECT because a fatal assertion cannot be used in a function that
    // returns a value. The reference is dead once the window has closed, so tests that close it
    // watch it through a QPointer.
    frmRbd& Open(int16_t isNew)
    {
        EXPECT_EQ(fkt_RbdOpenEditor(isNew), 1);
        return *frmRbd::loaded();
    }

    void Save(frmRbd& f, const QString& name)
    {
        if (Folder().isEmpty())
            return;
        DumpWindow(&f, name);
        f.graph->ExportStyle(Folder() + QLatin1Char('/') + name + QStringLiteral("_graph.ini"));
    }

    // Index 3 is the BPD threshold line and index 4 the RBD one.
    static const CWAnnotation& Annotation(frmRbd& f, int32_t index) { return f.graph->Annotations().Item(index); }

    RecordingUiServices* ui = nullptr;
    std::unique_ptr<ProgramStandIn> program;
};

TEST_F(RbdEditor, NewEvaluationIsDerivedFromTheCurveWithItsBpdLine)
{
    frmRbd& f = Open(-1);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Residual and Total material thickness"));
    EXPECT_EQ(f.fraRbd->title(), QStringLiteral("RBT"));
    EXPECT_EQ(f.fraBpd->title(), QStringLiteral("TMT"));
    EXPECT_EQ(f.labRbdWert->text(), QStringLiteral("Value:"));
    EXPECT_EQ(f.labBpdGrenzeWarnMax->text(), QStringLiteral("Warning Max.:"));
    EXPECT_EQ(f.labBpdYSchwelle->text(), QStringLiteral("Threshold:"));
    EXPECT_EQ(f.labBpdYSchwelle->property("ForeColor").toInt(), kBlue);
    EXPECT_EQ(f.labRbdXRefWert->text(), QStringLiteral("X-Ref-Wert"));
    // Asks for the frame's own hidden state, which does not depend on whether the window around it
    // is on screen.
    EXPECT_TRUE(f.fraRbdSchwelle->isHidden());
    EXPECT_EQ(f.cboRbdk->currentText(), QStringLiteral("2"));
    EXPECT_EQ(StatusPanel1(&f), QStringLiteral("* Not saved/transmitted."));
    EXPECT_EQ(appState().bytActiveFormId, 12);
    EXPECT_EQ(editorChanges().intRbdChanged, -1);
    EXPECT_TRUE(f.isMaximized());

    EXPECT_TRUE(f.chkRbdFunktionEin->isChecked());
    EXPECT_TRUE(f.chkBpdFunktionEin->isChecked());
    // With Y from 0 to 10 kN, 1.25 is an eighth of the range. The RBD threshold lies a quarter of
    // the remaining way up: 1.25 + (10 - 1.25) / 4 = 3.4375.
    EXPECT_EQ(f.txtBpdYSchwelle->Value(), 1.25);
    EXPECT_EQ(f.txtRbdYSchwelle->Value(), 3.4375);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtBpdYSchwelle->Increment()), 0.025F);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdGrenzeMin->Increment()), 5.0F / 150.0F);
    EXPECT_EQ(f.txtBpdWert->FormatString(), QStringLiteral("0.00\" mm\""));
    EXPECT_EQ(f.txtBpdYSchwelle->FormatString(), QStringLiteral("0.000\" kN\""));
    EXPECT_EQ(f.txtBpdYSchwelle->Text(), QStringLiteral("1.250 kN"));
    // Y first rises above 1.25 kN at the 27th point (0.65 mm); the returning part first falls below
    // 3.4375 kN at its 34th point (4.34 mm).
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtBpdXWert->Value()), 0.65F);
    // The limits stand around the 0.65 mm found on the curve, the warnings 0.05 mm away and the
    // outer limits 0.10 mm away.
    EXPECT_NEAR(f.txtBpdGrenzeMin->Value(), 0.55, 1e-6);
    EXPECT_NEAR(f.txtBpdGrenzeWarnMin->Value(), 0.60, 1e-6);
    EXPECT_NEAR(f.txtBpdGrenzeWarnMax->Value(), 0.70, 1e-6);
    EXPECT_NEAR(f.txtBpdGrenzeMax->Value(), 0.75, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdXWert->Value()), 4.34F);
    // The reference value is the X value times the factor in the list: 2 * 4.34 = 8.68.
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdXRefWert->Value()), 8.68F);

    const CWAnnotation& line = Annotation(f, 3);
    EXPECT_EQ(line.Shape().Type(), kShapeLine);
    EXPECT_EQ(line.Shape().LineColor(), kBlue);
    EXPECT_TRUE(line.Enabled());
    ASSERT_EQ(line.Shape().axisY().size(), 2U);
    EXPECT_EQ(line.Shape().axisY()[0], 1.25);
    const CWAxis& x = f.graph->Axes().Item(1);
    // The line reaches one full axis span past either end of the axis: on an axis from 0 to 5 it
    // would run from -5 to 10. Its ends thus stay out of sight at the opening zoom.
    const double span = x.Maximum() - x.Minimum();
    EXPECT_DOUBLE_EQ(line.Shape().axisX()[0], x.Minimum() - span);
    EXPECT_DOUBLE_EQ(line.Shape().axisX()[1], x.Maximum() + span);
    EXPECT_EQ(Annotation(f, 4).Shape().Type(), kShapeNone) << "no RBD line without the service switch";

    // Only the current curve shows, in the colour of a good result.
    EXPECT_TRUE(f.graph->Plots().Item(10).Visible());
    EXPECT_EQ(f.graph->Plots().Item(10).LineColor(), appSettings().lngPlotColor1);
    EXPECT_FALSE(f.graph->Plots().Item(11).Visible());
    Save(f, QStringLiteral("rbd_new"));
}

TEST_F(RbdEditor, NewEvaluationInGerman)
{
    intTextOffset() = 0;
    // The separator is global and SetUp does not set it, so the test puts it back at its end. The
    // text offset needs no such care, as SetUp sets it to English each time. A fatal assertion
    // added in between would leave the comma to the tests that follow.
    const QString separator = appPaths().strDecimalSep;
    appPaths().strDecimalSep = QStringLiteral(",");
    frmRbd& f = Open(-1);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Restbodendicke und Blechpaketdicke"));
    EXPECT_EQ(f.fraRbdSchwelle->title(), QStringLiteral("RBD-Kennwerte"));
    EXPECT_EQ(f.labRbdYSchwelle->text(), QStringLiteral("Y-Schwelle"));
    Save(f, QStringLiteral("rbd_new_de"));
    appPaths().strDecimalSep = separator;
}

TEST_F(RbdEditor, ServiceSwitchShowsTheRbdLineAndItsFrame)
{
    appSettings().bytShowRbdRewardCurveTeachin = 1;
    frmRbd& f = Open(-1);
    EXPECT_FALSE(f.fraRbdSchwelle->isHidden());
    EXPECT_EQ(f.labRbdYSchwelle->property("ForeColor").toInt(), kMagenta);
    const CWAnnotation& line = Annotation(f, 4);
    EXPECT_EQ(line.Shape().Type(), kShapeLine);
    EXPECT_EQ(line.Shape().LineColor(), kMagenta);
    EXPECT_EQ(line.Shape().axisY()[0], 3.4375);
    Save(f, QStringLiteral("rbd_service"));

    // The lines follow their fields, not the zoom.
    f.txtBpdYSchwelle->setValue(2.0);
    EXPECT_EQ(Annotation(f, 3).Shape().axisY()[0], 2.0);
    // A copy, so that the comparison after the zoom is made against the old ends.
    const std::vector<double> before = Annotation(f, 3).Shape().axisX();
    // Shift with the left button zooms in by one step; the release follows at once to stop the
    // repeat timer.
    emit f.graph->MouseDown(kMouseLeft, kShiftKey, 0.0F, 0.0F);
    emit f.graph->MouseUp(kMouseLeft, kShiftKey, 0.0F, 0.0F);
    EXPECT_EQ(Annotation(f, 3).Shape().axisX(), before);
}

TEST_F(RbdEditor, EnablingFollowsTheFunctionAndEvaluationSwitches)
{
    frmRbd& f = Open(-1);
    struct Case {
        bool function;
        bool evaluation;
    };
    // The limits need both switches, the value fields just the function. With function on and
    // evaluation off, txtBpdWert is enabled and txtBpdGrenzeMin is not; with function off and
    // evaluation ticked, both are disabled.
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        f.chkBpdFunktionEin->setChecked(c.function);
        // Setting the tick from code works on a disabled box too, which the case of function off
        // and evaluation on relies on.
        f.chkBpdBewertungEin->setChecked(c.evaluation);
        f.chkRbdFunktionEin->setChecked(c.function);
        f.chkRbdBewertungEin->setChecked(c.evaluation);
        const bool limits = c.function && c.evaluation;
        const std::string tag = std::to_string(c.function) + "/" + std::to_string(c.evaluation);
        // The element type is spelled out because the list mixes check boxes, number fields and
        // labels, from which no common type can be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{f.chkBpdBewertungEin, f.txtBpdWert, f.labBpdWert,
                                                          f.labBpdYSchwelle, f.chkRbdBewertungEin, f.txtRbdWert,
                                                          f.labRbdWert, f.labRbdYSchwelle})
            EXPECT_EQ(w->isEnabled(), c.function) << w->objectName().toStdString() << ' ' << tag;
        for (const char* name : kLimitNames) {
            EXPECT_EQ(f.findChild<QWidget*>(QLatin1String(name))->isEnabled(), limits) << name << ' ' << tag;
            QString label = QLatin1String(name);
            // Turns "txtRbdGrenzeMin" into "labRbdGrenzeMin", the label beside that field.
            label.replace(0, 3, QStringLiteral("lab"));
            EXPECT_EQ(f.findChild<QWidget*>(label)->isEnabled(), limits) << label.toStdString() << ' ' << tag;
        }
        // The threshold and the factor stay editable whatever the switches say.
        EXPECT_TRUE(f.txtBpdYSchwelle->isEnabled()) << tag;
        EXPECT_TRUE(f.cboRbdk->isEnabled()) << tag;
    }
}

TEST_F(RbdEditor, GraphMouseZoomsPansOrDoesNothing)
{
    frmRbd& f = Open(-1);
    CWAxis& x = f.graph->Axes().Item(1);
    const auto span = [&] { return x.Maximum() - x.Minimum(); };
    struct Case {
        int16_t button;
        int16_t shift;
        int16_t trackMode;  ///< during the press
        int zoom;           ///< -1 in, 1 out, 0 none
    };
    // One row for each combination of button and keys. The axes are not reset between rows, so
    // each row measures its own starting span and a zoom builds on the one before.
    for (const Case& c : {Case{kMouseLeft, kCtrlKey, kTrackZoomRectXY, 0}, Case{kMouseLeft, 0, kTrackPanXY, 0},
                          Case{kMouseLeft, kShiftKey, kTrackPlainEvents, -1},
                          Case{kMouseRight, kShiftKey, kTrackPlainEvents, 1},
                          Case{kMouseMiddle, kShiftKey, kTrackPlainEvents, 0},
                          Case{kMouseRight, kCtrlKey, kTrackPlainEvents, 0},
                          Case{kMouseLeft, kShiftAndCtrl, kTrackPlainEvents, 0}}) {
        const std::string tag = std::to_string(c.button) + "/" + std::to_string(c.shift);
        f.graph->setTrackMode(kTrackPlainEvents);
        const double before = span();
        // The signal is emitted directly and handled before the call returns, so the track mode
        // and the first zoom step can be checked at once, without the event loop running.
        emit f.graph->MouseDown(c.button, c.shift, 0.0F, 0.0F);
        EXPECT_EQ(f.graph->TrackMode(), c.trackMode) << tag;
        if (c.zoom == 0) {
            EXPECT_EQ(span(), before) << tag;
        } else {
            const double first = span();
            // One step changes the span by 2/15: 5 mm becomes about 4.333 mm zooming in and about
            // 5.667 mm zooming out.
            EXPECT_NEAR(first, before * (1.0 + c.zoom * 2.0 / 15.0), before * 1e-9) << tag;
            // The repeat timer goes on zooming until the release.
            EXPECT_TRUE(QTest::qWaitFor([&] { return span() != first; }, 2000)) << tag;
        }
        emit f.graph->MouseUp(c.button, c.shift, 0.0F, 0.0F);
        EXPECT_EQ(f.graph->TrackMode(), kTrackPlainEvents) << tag;
        EXPECT_EQ(f.graph->cursor().shape(), Qt::ArrowCursor) << tag;
        const double released = span();
        // Several hundred milliseconds of running event loop would show a zoom that goes on after
        // the release. The rows without zoom are held to the same rule.
        QTest::qWait(250);
        EXPECT_EQ(span(), released) << tag << ": the timer keeps ticking idle";
        EXPECT_NEAR(f.txtZoomXMax->Value(), x.Maximum(), 1e-3) << tag << ": the zoom fields follow";
    }
}

TEST_F(RbdEditor, AcceptAndCancelBoxes)
{
    frmRbd& f = Open(-1);
    QStringList boxes;
    // Limits out of order: BPD is reported before RBD, and nothing is derived.
    f.txtRbdGrenzeMin->setValue(9.0);
    f.txtBpdGrenzeMin->setValue(9.0);
    // Has more figures than Accept keeps. It must survive this refusal untouched and is rounded at
    // the next attempt, which gets past the limits.
    f.txtRbdWert->setValue(1.23456);
    f.cmdOK->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Error Program Name"));
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("The value of 'TMT Minimum' may not be greather than the value of 'TMT Maximum'!"));
    EXPECT_EQ(f.txtRbdWert->Value(), 1.23456) << "no field changed";
    ASSERT_NE(frmRbd::loaded(), nullptr);
    // A minimum equal to its warning minimum passes the order check; otherwise the next click
    // would not get as far as the threshold.
    f.txtRbdGrenzeMin->setValue(f.txtRbdGrenzeWarnMin->Value());
    f.txtBpdGrenzeMin->setValue(f.txtBpdGrenzeWarnMin->Value());

    // A BPD threshold above a quarter of the curve's Y range is refused; the derived values stand.
    f.txtBpdYSchwelle->setValue(2.51);
    f.cmdOK->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].caption, QStringLiteral("TMT threshold"));
    EXPECT_EQ(ui->boxes[1].text, QStringLiteral("The entered value for TMT threshold is invalid!\r\n"
                                                "The value must range between ' 0.0 kN ' and ' 2.5 kN '."));
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdWert->Value()), 1.235F);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdYSchwelle->Value()), 4.383F) << "2.51 + 7.49 / 4, rounded";
    EXPECT_EQ(programModel().RBDK, 0) << "nothing written";
    ASSERT_NE(frmRbd::loaded(), nullptr);
    for (const RecordingUiServices::Box& b : ui->boxes)
        boxes << b.caption + QStringLiteral(" | ") + b.text;

    // Cancel asks although nothing was edited; "No" keeps the window.
    ui->messageAnswers = {2};
    f.cmdCancel->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Discard Settings"));
    EXPECT_NE(frmRbd::loaded(), nullptr);
    for (const MessageRequest& m : ui->messages)
        boxes << m.title + QStringLiteral(" | ") + m.message;
    if (!Folder().isEmpty()) {
        QFile file(Folder() + QStringLiteral("/rbd_boxes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << boxes.join(QLatin1Char('\n')) << '\n';
    }

    // Without the question Cancel closes at once.
    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("0"));
    QPointer<frmRbd> window(&f);
    f.cmdCancel->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    // A single entry: neither the refused Accepts nor the Cancel answered with "No" gave the
    // program editor its buttons back, just the actual close.
    EXPECT_EQ(program->buttonStates, QList<int16_t>{-1});
}

TEST_F(RbdEditor, AcceptWritesTheProgramAndTheProgramEditor)
{
    frmRbd& f = Open(-1);
    QPointer<frmRbd> window(&f);
    f.cmdOK->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The window is deleted through the event loop, not inside the click, so the test waits for it
    // before reading the results.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    const ProgramModel& p = programModel();
    EXPECT_EQ(p.RBFU, 1);
    EXPECT_EQ(p.BPFU, 1);
    EXPECT_EQ(p.RBBE, 0);
    EXPECT_EQ(p.BPBE, 0);
    EXPECT_EQ(p.RBDK, 2);
    EXPECT_EQ(p.BPYS, 1.25F);
    EXPECT_EQ(p.VAAE, 3.438F) << "3.4375 rounded to four figures";
    EXPECT_EQ(p.VAAB, 0.65F);
    // The BPD reference value, 2 * 0.65.
    EXPECT_EQ(p.VAAA, 1.3F);
    EXPECT_FLOAT_EQ(p.VAAD, 4.34F);
    // The outer RBD minimum, 0.10 mm below the 4.34 mm found on the returning part.
    EXPECT_FLOAT_EQ(p.RBGR1, 4.24F);
    EXPECT_FLOAT_EQ(p.BPGR4, 0.75F);
    EXPECT_TRUE(program->control<QCheckBox>("chkRBFU")->isChecked());
    EXPECT_TRUE(program->control<QCheckBox>("chkBPFU")->isChecked());
    EXPECT_FALSE(program->control<QCheckBox>("chkRBBE")->isChecked());
    EXPECT_EQ(program->control<CWNumEdit>("txtBPYSWert")->Value(), 1.25);
    EXPECT_EQ(program->control<QComboBox>("cboRbdk")->currentText(), QStringLiteral("2"));
    // The model holds a float and the field a double, so the float is widened for an exact
    // comparison.
    EXPECT_EQ(program->control<CWNumEdit>("txtBpdGrenzeMax")->Value(), static_cast<double>(p.BPGR4));
    EXPECT_EQ(StatusPanel1(program->form.window()), QStringLiteral("* Not saved/transmitted."));
    EXPECT_EQ(program->buttonStates, QList<int16_t>{-1});
    EXPECT_EQ(appState().bytActiveFormId, 3);

    if (!Folder().isEmpty()) {
        SaveCase(program->form, QStringLiteral("rbd_accept_program"));
        QFile file(Folder() + QStringLiteral("/rbd_model.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out << "RBFU=" << p.RBFU << "\nBPFU=" << p.BPFU << "\nRBBE=" << p.RBBE << "\nBPBE=" << p.BPBE
            << "\nRBWE=" << p.RBWE << "\nBPWE=" << p.BPWE << "\nBPYS=" << p.BPYS << "\nVAAE=" << p.VAAE
            << "\nVAAD=" << p.VAAD << "\nVAAC=" << p.VAAC << "\nVAAB=" << p.VAAB << "\nVAAA=" << p.VAAA
            << "\nRBDK=" << p.RBDK << "\nRBGR=" << p.RBGR1 << ',' << p.RBGR2 << ',' << p.RBGR3 << ',' << p.RBGR4
            << "\nBPGR=" << p.BPGR1 << ',' << p.BPGR2 << ',' << p.BPGR3 << ',' << p.BPGR4 << '\n';
    }
}

// A change has two sources: switches, values, limits, BPD threshold and factor come from the
// program editor's controls, the derived values from the program model. Nothing is derived again
// from the curve: a threshold of 2.0 kN would give 1.025 mm on it, yet the stored 1.1 mm is shown.
TEST_F(RbdEditor, ChangeTakesTheProgramEditorsFieldsAndTheProgramsDerivedValues)
{
    program->control<QCheckBox>("chkRBFU")->setChecked(true);
    program->control<QCheckBox>("chkRBBE")->setChecked(true);
    program->control<CWNumEdit>("txtRBWE")->setValue(0.8);
    program->control<CWNumEdit>("txtBPYSWert")->setValue(2.0);
    program->control<CWNumEdit>("txtRbdGrenzeWarnMax")->setValue(0.9);
    // The list starts at 2, so index 3 is the factor 5.
    program->control<QComboBox>("cboRbdk")->setCurrentIndex(3);
    ProgramModel& p = programModel();
    p.VAAE = 4.0F;
    p.VAAD = 4.2F;
    p.VAAC = 5.0F;
    p.VAAB = 1.1F;
    p.VAAA = 2.2F;
    // Cleared first, so that the "not saved" text checked below can come just from opening the
    // window.
    editorChanges().intRbdChanged = 0;
    frmRbd& f = Open(0);
    EXPECT_TRUE(f.chkRbdFunktionEin->isChecked());
    EXPECT_TRUE(f.chkRbdBewertungEin->isChecked());
    // The BPD function was left unticked in the program editor. Its value field is disabled, yet
    // its threshold is still taken over and its line drawn.
    EXPECT_FALSE(f.chkBpdFunktionEin->isChecked());
    EXPECT_FALSE(f.txtBpdWert->isEnabled());
    EXPECT_TRUE(f.txtRbdGrenzeMin->isEnabled());
    EXPECT_EQ(f.txtRbdWert->Value(), 0.8);
    EXPECT_EQ(f.txtRbdGrenzeWarnMax->Value(), 0.9);
    EXPECT_EQ(f.txtBpdYSchwelle->Value(), 2.0);
    EXPECT_EQ(Annotation(f, 3).Shape().axisY()[0], 2.0);
    EXPECT_EQ(f.txtRbdYSchwelle->Value(), 4.0);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtRbdXWert->Value()), 4.2F);
    EXPECT_EQ(f.txtRbdXRefWert->Value(), 5.0);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtBpdXWert->Value()), 1.1F);
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtBpdXRefWert->Value()), 2.2F);
    EXPECT_EQ(f.cboRbdk->currentText(), QStringLiteral("5"));
    // The curve's peak is taken from the cycle data on a change as well; the limit for the BPD
    // threshold depends on the Y range.
    EXPECT_EQ(rbdEditState().sngRbdCurveYMax, 10.0F);
    // The window's load already marks the clinch settings changed.
    EXPECT_EQ(StatusPanel1(&f), QStringLiteral("* Not saved/transmitted."));

    // The title-bar close asks nothing, gives the buttons back and writes nothing.
    QPointer<frmRbd> window(&f);
    f.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(program->buttonStates, QList<int16_t>{-1});
    // The program editor's field held 0.8, but the model keeps its 0 because just Accept writes
    // there.
    EXPECT_EQ(p.RBWE, 0.0F);
    EXPECT_EQ(appState().bytActiveFormId, 3);
}

TEST_F(RbdEditor, CurrentCurveIsDrawnInTheColourOfItsResult)
{
    for (const char* result : {"IOW", "NIO", "NIT", "NV"}) {
        measCycleData().strResult = QLatin1String(result);
        frmRbd& f = Open(-1);
        // The start of the text decides, not its content: "IOW" counts as good, while "NIO" also
        // contains "IO" and is bad.
        const bool good = QLatin1String(result).startsWith(QLatin1String("IO"));
        EXPECT_EQ(f.graph->Plots().Item(10).LineColor(), good ? appSettings().lngPlotColor1 : appSettings().lngPlotColor2)
            << result;
        EXPECT_FALSE(f.graph->Plots().Item(11).Visible()) << result;
        // Removed by hand in each round so that the next Open builds a new window that reads the
        // new result.
        delete &f;
    }
}

// A new evaluation as the editor shows it in each language, at its size and its least size, with every
// field at the widest value of the instrument's range.
TEST_F(RbdEditor, ReadsWholeInEveryLanguage)
{
    // The offset is set before opening, and each language gets a window of its own, deleted at the
    // end of its round.
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmRbd& f = Open(-1);
        // The editor opens maximised; the tests' screen (800 px) is narrower than any the program
        // runs on, so the window is audited restored, at its designed size and at its least size.
        f.showNormal();
        f.subRbdFormResize();  // restored to the size it had, the window is laid out once more
        // Manual zoom is chosen before the zoom fields are filled, and the wide limits are set in
        // both directions, so these fields are audited with long numbers.
        f.optManualZoom->setChecked(true);
        f.txtZoomXMin->setValue(-10000.0);
        f.txtZoomXMax->setValue(10000.0);
        f.txtZoomYMin->setValue(-10000.0);
        f.txtZoomYMax->setValue(10000.0);
        // Every field at the widest value of the instrument's range, each maximum above its minimum.
        FillWidestValues(&f, {{QStringLiteral("txtZoomXMax"), 0.0, 99999.0}, {QStringLiteral("txtZoomYMax"), 0.0, 99999.0}});
        // Lets pending layout work finish before the window is measured.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&f, QStringLiteral("frmRbd")));
        delete &f;
    }
    intTextOffset() = kTextOffsetEnglish;
}

}  // namespace
