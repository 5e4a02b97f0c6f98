// The curve teach-in window against a simulated station over UDP, over the program editor's stand-in:
// what goes to the instrument from opening to Accept, Cancel, the close box and the program's end,
// how taught curves fill and reuse the curve list, the returning part's faults, the hand-over of the
// ticked curves and the layout at the least size.

#include "DriverProgramEditor.h"
#include "TransferTestSupport.h"

#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "evaluation/CurveMeasState.h"
#include "evaleditor/frmCurveMeas.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Upper limit for each wait, in milliseconds. The waits end as soon as their condition holds, so
// the full time passes only when something fails.
constexpr int kWaitMs = 15000;

/// The commands of the stop of teach-in measuring.
const QStringList kStopCommands = {QStringLiteral("STAT! 1"), QStringLiteral("HKRV! 1"), QStringLiteral("RDYM! 0")};

// Keeps order and repeats. An entry of `wanted` matches a whole command or its first five
// characters: "STAT!" takes both "STAT! 0" and "STAT! 1", while "HKRV!" leaves the query "HKRV?"
// out.
QStringList Only(const QStringList& commands, const QStringList& wanted)
{
    QStringList out;
    for (const QString& c : commands)
        if (wanted.contains(c) || wanted.contains(c.left(5)))
            out << c;
    return out;
}

// Fixture for a whole teach-in session. A test adds a station, opens the window, waits until it
// measures, finishes cycles, ends the window and waits for it to go before it reads the command
// log. `slot`, `stored` and `window` tie these helpers together, so Cycle() needs both
// AddTeachStation() and Open() first.
class CurveTeachIn : public TransferTest {
protected:
    // The curve list, the teach-in state and the settings are shared by the whole process, so each
    // test starts by putting them into a known state.
    void SetUp() override
    {
        TransferTest::SetUp();
        intTextOffset() = kTextOffsetEnglish;
        resetCurveList();
        resetCurveMeasState();
        // An index, not a rate: 5 lets teach-in start, while 4 is refused with the message about
        // 9600 Baud.
        appSettings().intBaudrate = 5;
        // The program's evaluation windows are off, as in the simulator's programs.
        for (ProgramWindowSettings& w : programModel().Windows)
            w.FTYP = QStringLiteral("AUS");
        sub_RegistrySaveSetting(QStringLiteral("CurveMeasShowWindows"), QStringLiteral("1"));
        sub_RegistrySaveSetting(QStringLiteral("CurveMeasReadOldCurve"), QStringLiteral("1"));
    }
    void TearDown() override
    {
        delete frmCurveMeas::loaded();
        program.reset();
        TransferTest::TearDown();
    }

    /// The station (firmware and faults by `adjust`) with its program's envelope switch on.
    void AddTeachStation(const QString& firmware = QStringLiteral("201203"),
                 const std::function<void(sim::StationConfig&)>& adjust = {}, const QString& ip = QStringLiteral("127.0.0.2"))
    {
        slot = AddUdpStation(ip, QStringLiteral("1000000") + ip.right(1), QStringLiteral("Press ") + ip.right(1),
                             [&](sim::StationConfig& c) {
                                 c.version = firmware;
                                 // These counts come back in the checks: 120 in the editor's rows,
                                 // 6 in arrCountR. `adjust` runs last and can override them.
                                 c.curvePoints = 120;
                                 c.rewardPoints = 6;
                                 if (adjust)
                                     adjust(c);
                             });
        // Starting from 1 makes both changes visible: opening has to send 0, and the stop has to
        // bring 1 back.
        Station(slot)->setParameter("HKRV", "1");
        commContext().intCurrentDevice = slot;
    }

    /// Opens the window over the program editor's stand-in with `preload` curves in the list.
    frmCurveMeas& Open()
    {
        program = std::make_unique<driver::DriverProgramEditor>();
        editor = program->window();
        EXPECT_TRUE(fkt_CurveMeasOpen());
        window = frmCurveMeas::loaded();
        // The window is also the context object, so the connection ends with it. The count itself
        // lives in the fixture and runs on into the next window unless a test sets it back.
        QObject::connect(window, &frmCurveMeas::curveStored, window, [this](int16_t) { ++stored; });
        return *window;
    }

    // `window` turns null when the window is destroyed, so the check on it makes the wait time out
    // instead of using a dead pointer. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    void WaitMeasuring() { ASSERT_TRUE(QTest::qWaitFor([&] { return window && window->measuring(); }, kWaitMs)); }

    /// A finished cycle, waited for until it is stored.
    void Cycle()
    {
        // Taken before the cycle is finished, so a curve stored at once still counts as new.
        const int before = stored;
        Station(slot)->finishCycle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored > before; }, kWaitMs));
    }

    /// Waits until the window has gone.
    void WaitClosed() { ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWaitMs)); }

    /// Three curves, the second unticked, for the hand-over.
    void PreloadTwo()
    {
        // Fills entries 1 and 2 directly, both selected, with 11 and 12 points. The values depend
        // on entry and point, so a mix-up shows: point 3 of entry 2 holds 32 in arrKurx and 6 in
        // arrCurveX.
        CurveList& list = curveList();
        list.redimAll(2);
        list.bolCurveListFilled = true;
        list.intCurveCount = 2;
        for (int16_t k = 1; k <= 2; ++k) {
            list.arrSelected(k) = -1;
            list.arrCount(k) = static_cast<int16_t>(10 + k);
            list.arrDescript(k) = QStringLiteral("Pre ") + QString::number(k);
            list.arrResult(k) = QStringLiteral("IO");
            for (int16_t i = 1; i <= list.arrCount(k); ++i) {
                list.arrKurx(k, i) = static_cast<int16_t>(i * 10 + k);
                list.arrCurveX(k, i) = static_cast<float>(i * k);
            }
        }
    }

    void Dump(QWidget* w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Lets queued layout and paint events run before the picture is taken.
        ProcessPendingEvents();
        SaveWindowDump(w, folder, name);
        if (auto* g = w->findChild<CWGraph*>(QStringLiteral("graph")))
            g->ExportStyle(folder + QLatin1Char('/') + name + QStringLiteral("_graph.ini"));
    }

    static void ProcessPendingEvents() { QCoreApplication::processEvents(); }

    int16_t slot = 0;
    // Number of curveStored signals so far. Cycle() waits for it to rise, and tests that open
    // several windows set it back to 0 between them.
    int stored = 0;
    std::unique_ptr<driver::DriverProgramEditor> program;  ///< the program editor's stand-in
    QWidget* editor = nullptr;                             ///< its window
    // Becomes null by itself when the window is destroyed, which is what WaitClosed() waits for.
    QPointer<frmCurveMeas> window;
};

// Teaches three cycles, unticks the second and accepts, then checks the result from three sides:
// the commands sent, the station's state and what reached the program editor.
TEST_F(CurveTeachIn, AcceptHandsTheTickedCurvesOverAndSwitchesTheInstrumentBack)
{
    AddTeachStation();
    frmCurveMeas& f = Open();
    WaitMeasuring();
    // Idle ticks before any cycle: the instrument has no curve, so only "KRVA?" is asked.
    QTest::qWait(900);
    Cycle();
    Cycle();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Measure (Teach-in Array of Curves)"));
    EXPECT_EQ(f.cmdMeas->text(), QStringLiteral("Pause"));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("sbStatusBar_1"))->text(), QStringLiteral("Calibration is active ..."));
    // This panel alternates between the transfer text and the waiting text, so it is waited for,
    // whereas the other two are compared at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.findChild<QLabel*>(QStringLiteral("sbStatusBar_2"))->text() == QStringLiteral("  Wait for new measurements."); },
        kWaitMs));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("sbStatusBar_3"))->text(), QStringLiteral("2 of 2 measurements selected."));
    EXPECT_EQ(f.lvwCurves->topLevelItem(1)->text(2), QStringLiteral("Curve 2"));
    Dump(&f, QStringLiteral("teachin_two"));
    Cycle();

    // Rows count from 0 and list entries from 1, so row 1 is entry 2. The list has to follow the
    // tick at once, before Accept.
    f.lvwCurves->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(curveList().arrSelected(2), 0);
    f.cmdOK->click();
    WaitClosed();

    // Read only after the window has gone, so that the stop commands are in the log.
    const QStringList commands = Commands(slot);
    // Opening: teach-in measuring on, the envelope evaluation switched off and its state kept.
    EXPECT_EQ(commands.mid(0, 6), (QStringList{QStringLiteral("STAT! 0"), QStringLiteral("HKRV?"), QStringLiteral("HKRV! 0"),
                                               QStringLiteral("RDYM! 1"), QStringLiteral("MEFR! 1"), QStringLiteral("REDY!")}));
    EXPECT_EQ(commands.at(6), QStringLiteral("KRVA?"));
    // A cycle: general data, scaling, attributes, function, curve, returning part, acknowledgement.
    const qsizetype read = commands.indexOf(QStringLiteral("MALL?"));
    ASSERT_GT(read, 6);
    for (qsizetype i = 6; i < read - 1; ++i)
        EXPECT_TRUE(commands.at(i) == QStringLiteral("KRVA?")) << commands.at(i).toStdString();
    EXPECT_EQ(commands.at(read - 1), QStringLiteral("MSTA?"));
    EXPECT_EQ(commands.mid(read, 12),
              (QStringList{QStringLiteral("MALL?"), QStringLiteral("EIZA?"), QStringLiteral("SCAL?"), QStringLiteral("KRVA?"),
                           QStringLiteral("MFKT?"), QStringLiteral("KURX? 2"), QStringLiteral("KURY? 2"), QStringLiteral("XORG?"),
                           QStringLiteral("DERG?"), QStringLiteral("RUEX?"), QStringLiteral("RUEY?"), QStringLiteral("REDY!")}));
    // Over the whole session each switch appears once at opening and once at the stop, so the
    // three cycles in between send none. The query "HKRV?" drops out of this filter.
    EXPECT_EQ(Only(commands, {QStringLiteral("STAT!"), QStringLiteral("HKRV!"), QStringLiteral("RDYM!")}),
              (QStringList{QStringLiteral("STAT! 0"), QStringLiteral("HKRV! 0"), QStringLiteral("RDYM! 1")} + kStopCommands));
    EXPECT_EQ(commands.mid(commands.size() - 3), kStopCommands);
    EXPECT_EQ(Station(slot)->parameter("HKRV"), QByteArray("1"));
    EXPECT_EQ(Station(slot)->statusDisplay(), QByteArray("1"));

    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QFile file(folder + QStringLiteral("/teachin_frames.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((commands.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    }

    // The program editor: two rows in their order, plots 10 and 11, its labels and curve buttons.
    EXPECT_EQ(program->rows(), (QStringList{QStringLiteral("1 | 120 | Curve 1 | OK"), QStringLiteral("1 | 120 | Curve 3 | OK")}));
    EXPECT_EQ(program->fieldText(QStringLiteral("labMeasCurves")), QStringLiteral("Meas. curves loaded: 2"));
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("cmdCurveSave"))->isEnabled());
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("cmdSave"))->isEnabled());
    const CurveList& list = curveList();
    // Accept shrinks the shared list itself: the unticked curve is gone, and cycle 3 has moved up
    // to entry 2.
    EXPECT_EQ(list.intCurveCount, 2);
    EXPECT_EQ(list.arrCountR(1), 6);
    CWGraph* graph = editor->findChild<CWGraph*>(QStringLiteral("graph"));
    EXPECT_EQ(graph->Plots().Count(), 12);
    EXPECT_TRUE(graph->Plots().Item(10).Visible());
    EXPECT_TRUE(graph->Plots().Item(11).Visible());
    Dump(editor, QStringLiteral("teachin_accept_program"));
}

// The flag is set as soon as Open() returns, but it is checked for false only after WaitClosed(),
// because Cancel may take a while to finish.
TEST_F(CurveTeachIn, TheCycleReadersKnowItIsOpenUntilItEnds)
{
    AddTeachStation();
    EXPECT_FALSE(curveTeachInOpen());
    frmCurveMeas& f = Open();
    EXPECT_TRUE(curveTeachInOpen());
    f.cmdCancel->click();
    WaitClosed();
    EXPECT_FALSE(curveTeachInOpen());
}

TEST_F(CurveTeachIn, GermanWindowTexts)
{
    AddTeachStation();
    // Has to come before Open(), since SetUp() has chosen English.
    intTextOffset() = kTextOffsetGerman;
    frmCurveMeas& f = Open();
    WaitMeasuring();
    Cycle();
    Cycle();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Einmessen (Teach-in einer Kurvenschar)"));
    Dump(&f, QStringLiteral("teachin_two_de"));
}

// The three versions differ in what they are sent: 200302 gets no switch commands, 200303 only
// "STAT!", and 200501 "HKRV!" as well. None is asked for a returning part, unlike 201203 in the
// Accept test.
TEST_F(CurveTeachIn, FirmwareDecidesTheSwitchCommandsAndTheReturningPart)
{
    const struct {
        const char* firmware;
        QStringList switches;
        bool returningPart;
    } cases[] = {
        {"200303", {QStringLiteral("STAT! 0"), QStringLiteral("STAT! 1")}, false},
        {"200302", {}, false},
        {"200501", {QStringLiteral("STAT! 0"), QStringLiteral("HKRV! 0"), QStringLiteral("STAT! 1"), QStringLiteral("HKRV! 1")}, false},
    };
    // Each round gets its own address and so its own station, which keeps the rounds' command logs
    // apart.
    int ip = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        AddTeachStation(QString::fromLatin1(c.firmware), {}, QStringLiteral("127.0.0.") + QString::number(ip++));
        frmCurveMeas& f = Open();
        WaitMeasuring();
        Cycle();
        f.cmdOK->click();
        WaitClosed();
        const QStringList commands = Commands(slot);
        EXPECT_EQ(Only(commands, {QStringLiteral("STAT!"), QStringLiteral("HKRV!")}), c.switches);
        EXPECT_EQ(commands.contains(QStringLiteral("XORG?")), c.returningPart);
        EXPECT_EQ(curveList().intCurveCount, 1);
        EXPECT_EQ(curveList().arrCountR(1), 0);
        // SetUp() and TearDown() run once for the whole test, so each round clears the editor, the
        // list, the state and the counter itself.
        program.reset();
        resetCurveList();
        resetCurveMeasState();
        stored = 0;
    }
}

TEST_F(CurveTeachIn, BaudRateBelow9600RefusesTeachInAndSendsNoSwitch)
{
    AddTeachStation();
    // Changed after SetUp(), which sets 5, and before Open(), so the window meets the refused rate
    // from its start.
    appSettings().intBaudrate = 4;
    frmCurveMeas& f = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui->boxes.isEmpty(); }, kWaitMs));
    EXPECT_EQ(ui->boxes.at(0).caption, QStringLiteral("Enlarge baudrate"));
    EXPECT_EQ(ui->boxes.at(0).text,
              QStringLiteral("The function 'Measure' was supported only with a baudrate from 9600 Baud and higher!"));
    EXPECT_TRUE(f.paused());
    f.cmdOK->setEnabled(true);  // an empty list keeps Accept off: the close box ends it here
    // Closing through the window handle reaches the widget as a close from the window system, like
    // a click on the close box, whereas the widget's own close() counts as a call from the
    // program.
    f.windowHandle()->close();
    WaitClosed();
    EXPECT_TRUE(Only(Commands(slot), {QStringLiteral("STAT!"), QStringLiteral("HKRV!"), QStringLiteral("HKRV?"),
                                      QStringLiteral("RDYM!")})
                    .isEmpty());
}

TEST_F(CurveTeachIn, AFullListReusesTheOldestEntriesAndAcceptKeepsTheirOrder)
{
    AddTeachStation();
    appSettings().intCurveMeasQuantity = 3;
    frmCurveMeas& f = Open();
    WaitMeasuring();
    for (int cycle = 1; cycle <= 5; ++cycle)
        Cycle();
    // A reference to the live list, so the checks after Accept see it already reduced.
    const CurveList& list = curveList();
    EXPECT_EQ(list.intCurveCount, 3);
    EXPECT_EQ(f.lvwCurves->topLevelItemCount(), 3);
    // Ten plots remain when the list is empty, and each entry adds one: 10 + 3 = 13. Reused
    // entries add none.
    EXPECT_EQ(f.graph->Plots().Count(), 13);
    // Entries 1 and 2 hold cycles 4 and 5; entry 3 still cycle 3.
    EXPECT_EQ(list.arrIndex(1), QStringLiteral("4"));
    EXPECT_EQ(list.arrIndex(2), QStringLiteral("5"));
    EXPECT_EQ(list.arrIndex(3), QStringLiteral("3"));
    // Row 1 is entry 2 and holds cycle 5. What remains is cycle 4 followed by cycle 3: Accept
    // keeps the order of the entries, not that of the cycles.
    f.lvwCurves->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    f.cmdOK->click();
    WaitClosed();
    EXPECT_EQ(list.intCurveCount, 2);
    EXPECT_EQ(list.arrIndex(1), QStringLiteral("4"));
    EXPECT_EQ(list.arrIndex(2), QStringLiteral("3"));
    EXPECT_EQ(program->fieldText(QStringLiteral("labMeasCurves")), QStringLiteral("Meas. curves loaded: 2"));
}

// Each way out has to restore the two preloaded curves after two cycles were taught, send the stop
// commands and hand nothing to the program editor.
TEST_F(CurveTeachIn, CancelCloseBoxAndProgramEndGiveTheListBack)
{
    const QString ends[] = {QStringLiteral("cancel"), QStringLiteral("close"), QStringLiteral("quit")};
    int ip = 2;
    for (const QString& end : ends) {
        SCOPED_TRACE(end.toStdString());
        AddTeachStation(QStringLiteral("201203"), {}, QStringLiteral("127.0.0.") + QString::number(ip++));
        PreloadTwo();
        // An object of its own, taken before the window opens, to compare with the live list that
        // `list` refers to below.
        const CurveList before = curveList();
        frmCurveMeas& f = Open();
        WaitMeasuring();
        Cycle();
        Cycle();
        if (end == QLatin1String("cancel"))
            f.cmdCancel->click();
        else if (end == QLatin1String("close"))
            f.windowHandle()->close();
        else
            f.close();
        WaitClosed();
        const CurveList& list = curveList();
        ASSERT_EQ(list.intCurveCount, 2);
        for (int16_t k = 1; k <= 2; ++k) {
            EXPECT_EQ(list.arrCount(k), before.arrCount(k));
            EXPECT_EQ(list.arrDescript(k), before.arrDescript(k));
            EXPECT_EQ(list.arrSelected(k), -1);
            for (int16_t i = 1; i <= list.arrCount(k); ++i)
                EXPECT_EQ(list.arrKurx(k, i), before.arrKurx(k, i));
            // Taught curves have 120 points and the preloaded ones 11 and 12, so the point after
            // the last one, 12 or 13, would show values left over from teaching.
            EXPECT_EQ(list.arrKurx(k, list.arrCount(k) + 1), 0);
        }
        // Teach-in measuring is switched off on every way out.
        EXPECT_EQ(Commands(slot).mid(Commands(slot).size() - 3), kStopCommands);
        EXPECT_TRUE(program->rows().isEmpty());
        program.reset();
        resetCurveList();
        resetCurveMeasState();
        stored = 0;
    }
}

TEST_F(CurveTeachIn, PauseThenAcceptSendsTheStopCommandsOnce)
{
    AddTeachStation();
    frmCurveMeas& f = Open();
    WaitMeasuring();
    Cycle();
    f.cmdMeas->click();
    // The click only requests the pause. Waiting until no request is pending and the window is
    // paused makes sure that Accept meets a finished stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.quitMode() == kRequestNone && f.paused(); }, kWaitMs));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("sbStatusBar_1"))->text(), QStringLiteral("Calibration paused."));
    f.cmdOK->click();
    WaitClosed();
    // The pause has already sent the three stop commands, so Accept must not add a second set.
    EXPECT_EQ(Only(Commands(slot), {QStringLiteral("STAT!"), QStringLiteral("HKRV!"), QStringLiteral("RDYM!")}),
              (QStringList{QStringLiteral("STAT! 0"), QStringLiteral("HKRV! 0"), QStringLiteral("RDYM! 1")} + kStopCommands));
}

// The first cycle has its "RUEX?" refused, the second gets a changed "DERG?" answer and the third
// runs undisturbed. All three curves are stored, but only the last keeps its 6 returning points.
TEST_F(CurveTeachIn, ReturningPartFaultsLeaveTheCurveWithoutOne)
{
    AddTeachStation(QStringLiteral("201203"), [](sim::StationConfig&) {});
    sim::InstrumentStation* s = Station(slot);
    sim::FaultRule refuse(sim::FaultKind::Refuse, "RUEX?");
    refuse.count = 1;
    s->faults().add(refuse);
    sim::FaultRule tooMany(sim::FaultKind::ReplaceAnswer, "DERG?");
    // "DERG?" is asked once per cycle, so skipping one lets the first cycle pass and hits the
    // second.
    tooMany.skip = 1;
    tooMany.count = 1;
    tooMany.answerText = "IO,0.000,0.000,0,5000";
    s->faults().add(tooMany);
    Open();
    WaitMeasuring();
    Cycle();
    Cycle();
    Cycle();
    const CurveList& list = curveList();
    EXPECT_EQ(list.arrCountR(1), 0);
    EXPECT_EQ(list.arrCountR(2), 0);
    EXPECT_EQ(list.arrCountR(3), 6);
    EXPECT_TRUE(window->measuring());

    // A curve of three points: "MSTA?" is not asked.
    const qsizetype before = Commands(slot).size();
    sim::FaultRule short3(sim::FaultKind::ReplaceAnswer, "KRVA?");
    short3.answerText = "mm,kN,0,0,0.01,0.01,3,0";
    s->faults().add(short3);
    s->finishCycle();
    // A fixed wait, since no curve is expected here: Cycle() would run into its time limit.
    QTest::qWait(1000);
    EXPECT_FALSE(Commands(slot).mid(before).contains(QStringLiteral("MSTA?")));
    EXPECT_EQ(list.intCurveCount, 3);
}

TEST_F(CurveTeachIn, LeastSizeGivesTheDesignLayout)
{
    AddTeachStation();
    frmCurveMeas& f = Open();
    f.showNormal();
    QTest::qWait(20);
    // The least size is the outer size, frame included.
    const QSize frame = f.frameGeometry().size() - f.size();
    // resize() takes the inner size, so the frame is subtracted from the outer one.
    f.resize(TwipsToPixels(11835) - frame.width(), TwipsToPixels(8685) - frame.height());
    QTest::qWait(50);
    // The cast drops fractions, so the exact comparisons rely on whole pixels. At 96 dpi a pixel
    // is 15 twips, and all figures here are multiples of 15: 11835 is 789 pixels, 8295 is 553.
    const auto twips = [](int pixels) { return static_cast<int>(PixelsToTwips(pixels)); };
    EXPECT_EQ(twips(f.graph->width()), 8295);
    EXPECT_EQ(twips(f.graph->height()), 7695);
    EXPECT_EQ(twips(f.fraMeas->x()), 8520);
    EXPECT_EQ(twips(f.fraMeas->y()), 120);
    EXPECT_EQ(twips(f.fraMeas->height()), 4455);
    for (QPushButton* b : {f.cmdOK, f.cmdCancel, f.cmdHelp})
        EXPECT_EQ(twips(b->y()), 7440);
    Dump(&f, QStringLiteral("teachin_11835"));
}

// The description field belongs to the newest curve after a cycle, so typing changes entry 2 and
// its row with each key.
TEST_F(CurveTeachIn, DescriptionRulesRowClickAndDelete)
{
    AddTeachStation();
    frmCurveMeas& f = Open();
    WaitMeasuring();
    Cycle();
    Cycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.txtCurveDescription->isEnabled(); }, kWaitMs));
    f.txtCurveDescription->selectAll();
    // The selection is replaced, and of the 41 characters typed the last one is refused.
    QTest::keyClicks(f.txtCurveDescription, QString(41, QLatin1Char('a')));
    EXPECT_EQ(f.txtCurveDescription->text(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(curveList().arrDescript(2), QString(40, QLatin1Char('a')));
    EXPECT_EQ(f.lvwCurves->topLevelItem(1)->text(2), QString(40, QLatin1Char('a')));
    // Makes room first: with 39 characters left, the umlaut is refused for what it is and not
    // because the field is full.
    QTest::keyClick(f.txtCurveDescription, Qt::Key_Backspace);
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00E4)));
    QApplication::sendEvent(f.txtCurveDescription, &umlaut);
    EXPECT_EQ(f.txtCurveDescription->text(), QString(39, QLatin1Char('a')));

    // A click on another row keeps the field's text for the entry it belonged to.
    emit f.lvwCurves->itemClicked(f.lvwCurves->topLevelItem(0), 1);
    EXPECT_EQ(f.txtCurveDescription->text(), QStringLiteral("Curve 1"));
    EXPECT_EQ(curveList().arrDescript(2), QString(39, QLatin1Char('a')));

    // The answers are used up in order: the first click is declined and leaves both curves, the
    // second clears the list. Two boxes show that each click asked.
    ui->msgBoxAnswers << vbNo << vbYes;
    f.cmdCurveDelete->click();
    EXPECT_EQ(curveList().intCurveCount, 2);
    f.cmdCurveDelete->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes.at(0).caption, QStringLiteral("Delete Array of Curves"));
    EXPECT_EQ(curveList().intCurveCount, 0);
    EXPECT_EQ(f.lvwCurves->topLevelItemCount(), 0);
    EXPECT_EQ(f.graph->Plots().Count(), 10);
    // Teach-in goes on after the delete, and the numbering starts again at 1.
    Cycle();
    EXPECT_EQ(f.lvwCurves->topLevelItem(0)->text(2), QStringLiteral("Curve 1"));
}

TEST_F(CurveTeachIn, ShiftZoomRepeatsWhileHeldAndManualFieldsScaleTheGraph)
{
    AddTeachStation();
    frmCurveMeas& f = Open();
    WaitMeasuring();
    Cycle();
    // A reference to the axis, so each later reading gives its current range.
    CWAxis& x = f.graph->Axes().Item(1);
    const double span = x.Maximum() - x.Minimum();
    // Emitting the signal presses without a release. The first step narrows the range at once, for
    // instance from 15 to 13; the wait below then needs a further step without another press.
    emit f.graph->MouseDown(kMouseLeft, kShiftKey, 10.0F, 10.0F);
    const double once = x.Maximum() - x.Minimum();
    EXPECT_NEAR(once, span * 13.0 / 15.0, span * 1e-6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.Maximum() - x.Minimum() < once * 0.95; }, kWaitMs));
    emit f.graph->MouseUp(kMouseLeft, kShiftKey, 10.0F, 10.0F);
    const double released = x.Maximum() - x.Minimum();
    // Time in which a repeat still running after the release would change the range.
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(x.Maximum() - x.Minimum(), released);
    EXPECT_DOUBLE_EQ(f.txtZoomXMax->Value(), x.Maximum());
    EXPECT_DOUBLE_EQ(f.txtZoomXMin->Value(), x.Minimum());

    QTest::mouseClick(f.optZoomManual, Qt::LeftButton);
    EXPECT_TRUE(f.optZoomManual->isChecked());
    // Until here the fields followed the axis; in manual mode the axis has to follow the field.
    f.txtZoomXMax->setValue(7.0);
    EXPECT_DOUBLE_EQ(x.Maximum(), 7.0);
}

}  // namespace

// The teach-in window with its list of curves in each language, at its size and its least size.
TEST_F(CurveTeachIn, ReadsWholeInEveryLanguage)
{
    int ip = 2;
    // The text offset is set before each window is opened. Each language also gets a new station,
    // a refilled list and a new editor, so no round inherits another's state.
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        AddTeachStation(QStringLiteral("10000032"), {}, QStringLiteral("127.0.0.") + QString::number(ip++));
        PreloadTwo();
        frmCurveMeas& f = Open();
        WaitMeasuring();
        Cycle();
        Cycle();
        // The widest numbers go in before the audit, so that cut-off text shows at both sizes.
        FillWidestValues(&f, {{QStringLiteral("txtZoomXMax"), 0.0, 99999.0}, {QStringLiteral("txtZoomYMax"), 0.0, 99999.0}});
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&f, QStringLiteral("frmCurveMeas"), {}, kCheckListCells));
        f.cmdCancel->click();
        WaitClosed();
        program.reset();
        resetCurveList();
        resetCurveMeasState();
        stored = 0;
    }
    // The offset is global and the last round leaves it on Italian.
    intTextOffset() = kTextOffsetEnglish;
}
