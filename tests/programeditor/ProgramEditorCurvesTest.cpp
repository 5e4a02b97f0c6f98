// The editor's curve page and envelope page: a curve array of a simulated station loaded, shown,
// checked and unchecked, saved, cleared and printed; the questions before curves go; measuring in
// with its transmit offer; New (with the wait for curves) and Change of the envelope; the check boxes
// of the envelope curves.

#include "EditorTestSupport.h"

#include "evaleditor/frmHk.h"
#include "evaluation/modCurveListCycle.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/modCurveDisplay.h"
#include "measmode/modMeasureRead.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modParameterize.h"
#include "protocols/modCurveArrayFile.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "reports/frmCurveArrayPrintout.h"
#include "reports/frmPrintParameter.h"
#include "reports/modReportJob.h"
#include "settings/modRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Runs the editor window inside the test process against a simulated station and checks its curve
// and envelope pages through widgets, shared records and files. Most tests let WriteStationCurves
// turn three cycles into a file, open program 1 with OpenStationProgram and bring the file in with
// Load. Boxes, messages and file dialogs are recorded on ui and answered from its queues, which
// must be filled before the click that needs them. The curve list, the envelope state and the
// change flags are shared with the editor, so tests read and preset them directly.
const QString kIp = QStringLiteral("127.0.0.2");

class ProgramEditorCurves : public EditorTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: it resets the shared program state and registers the
        // editor, and this method builds on its ui and station helpers.
        EditorTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        appSettings().sngUdpTimeout = 3000.0F;
        appSettings().strLastGraphicDir = dir.path() + QLatin1Char('/');
        // The curve list and the envelope state live outside the fixture, so they are emptied
        // here; otherwise curves of an earlier test would bring up questions this one does not
        // expect.
        resetCurveList();
        resetEnvelopeEditState();
        slot = AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("Press 1"), [](sim::StationConfig& c) {
            // Fixed station data keeps the runs comparable: 300 points per curve and three cycle
            // results, one for each cycle WriteStationCurves finishes.
            c.torm = {0, 12, 12, 1, 0, 0, 0};
            c.version = QByteArray("201203");
            c.curvePoints = 300;
            c.cycleResults = {"IO", "NIO", "IO"};
        });
    }
    void TearDown() override
    {
        // The envelope window goes before the base TearDown deletes the editor it was opened from.
        if (frmHk* f = frmHk::loaded())
            delete f;
        // The hook and the form handlers are set outside the fixture and would outlive the test.
        // The print test's hook captures local variables by reference, so a call after that test
        // would reach variables that no longer exist.
        ReportEngine::setOptionsDialogHook({});
        for (const char* name : {"frmCurveMeas", "frmCurveArrayPrintout"})
            sub_SystemRegisterModalForm(QLatin1String(name), {});
        ui->onShowModalForm = {};
        EditorTest::TearDown();
        // Cleared once more after the base TearDown, when the editor that shows these curves is
        // gone.
        resetCurveList();
    }

    /// Three cycles of the station taken over as a curve array and written by the curve-array writer
    /// (also kept as curvearray3.qpv in TORMELLE_SCREENSHOT_DIR).
    QString WriteStationCurves()
    {
        // Each round finishes one cycle, reads its values and its curve, and copies them into
        // place c of 3. The copy has to come before the next round, which reads a new cycle. The
        // descriptions "Cycle 1" to "Cycle 3" let the print test tell the curves apart later.
        for (int16_t c = 1; c <= 3; ++c) {
            Station(slot)->finishCycle();
            EXPECT_EQ(fkt_MeasureReadMeasData(slot, 0), 1);
            EXPECT_EQ(fkt_MeasureReadCurve(slot, 1, 1, 0), 1);
            fkt_FormatMeasvaluesCopyIntoArrays(c, 3);
            curveList().arrDescript(c) = QStringLiteral("Cycle %1").arg(c);
        }
        const QString path = dir.path() + QStringLiteral("/curvearray3.qpv");
        fkt_FileWriteCurveArrayFile(path);
        // The file is all that remains: with the list and the cycle data emptied, curves seen
        // later in the editor must have come through Load.
        resetCurveList();
        resetMeasCycleData();
        const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // QFile::copy does not overwrite, so a copy from an earlier run is removed first.
            QFile::remove(QDir(shots).filePath(QStringLiteral("curvearray3.qpv")));
            QFile::copy(path, QDir(shots).filePath(QStringLiteral("curvearray3.qpv")));
        }
        return path;
    }

    /// Program 1 of the station in the editor.
    frmProgram* OpenStationProgram()
    {
        // The order matters: the basic settings are read first, the parameter window is then set
        // up for the station, and its button for program 1 opens the editor.
        EXPECT_EQ(fkt_DataReadBasicSettings(slot), 1);
        sub_ParameterizeInit(slot);
        frmParameterize* p = frmParameterize::instance();
        EXPECT_NE(p, nullptr);
        // ASSERT macros need a function that returns void, so the failure is recorded by EXPECT
        // and the method leaves by hand. Callers get null here or when no editor opened, and each
        // checks for it.
        if (!p)
            return nullptr;
        p->cmdProgram[1]->click();
        return frmProgram::loaded();
    }

    /// Loads the file through Load (the file dialog answered with it).
    void Load(frmProgram* e, const QString& path)
    {
        // The answer is queued before the click because the dialog is shown and answered while
        // click() runs. With curves in the list a question comes first, and a No leaves the queued
        // path unused.
        ui->fileDialogAnswers << path;
        e->cmdCurveLoad->click();
    }

    // Plots count from 0 and the loaded curves start at index 10, so curve c is plot 9 + c: curves
    // 1 to 3 are plots 10 to 12.
    static bool PlotVisible(frmProgram* e, int plot) { return e->graph->Plots().Item(plot).Visible(); }

    // Joins title and text of the recorded messages, so a failed file check can show what the
    // editor reported instead.
    QStringList MessageTitles() const
    {
        QStringList titles;
        for (const MessageRequest& m : ui->messages)
            titles << m.title + QStringLiteral(" | ") + m.message;
        return titles;
    }

    QTemporaryDir dir;
    int16_t slot = 0;
};

TEST_F(ProgramEditorCurves, LoadingShowsTheArrayAndEveryCommandAsksBeforeCurvesGo)
{
    const QString path = WriteStationCurves();
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->cmdCurveSave->isEnabled());
    EXPECT_FALSE(e->cmdCurveClear->isEnabled());

    // An empty list goes without a question.
    e->cmdCurveClear->setEnabled(true);
    e->cmdCurveClear->click();
    Load(e, path);
    // Covers both steps above: neither clearing an empty list nor loading into one may ask.
    EXPECT_TRUE(ui->boxes.isEmpty()) << BoxCaptions().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(e->lvwCurves->topLevelItemCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(e->lvwCurves->topLevelItem(r)->checkState(0), Qt::Checked);
    EXPECT_EQ(e->lvwCurves->headerItem()->text(0), QStringLiteral("Active"));
    EXPECT_EQ(e->lvwCurves->headerItem()->text(3), QStringLiteral("Result"));
    EXPECT_EQ(e->labCurveArrayFilename->text(), path);
    EXPECT_TRUE(e->labMeasCurves->text().contains(QStringLiteral("3")));
    for (QPushButton* b : {e->cmdCurveSave, e->cmdCurveClear, e->cmdPrintCurveArray})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (int p = 10; p <= 12; ++p)
        EXPECT_TRUE(PlotVisible(e, p)) << p;
    EXPECT_TRUE(e->cmdOK->isEnabled()) << "the command group is enabled again";

    // Clear, Load and Measure with curves ask; No keeps everything.
    for (QPushButton* command : {e->cmdCurveClear, e->cmdCurveLoad, e->cmdCurveMeas}) {
        ui->boxes.clear();
        ui->msgBoxAnswers = {vbNo};
        command->click();
        ASSERT_EQ(ui->boxes.size(), 1) << command->objectName().toStdString();
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Delete Array of Curves"));
        EXPECT_EQ(ui->boxes[0].text,
                  QStringLiteral("Do you really want to delete all present measurement curves in the list?"));
        // The lowest three bits of a message box style hold the set of buttons; the mask drops
        // icon and default-button flags before the comparison.
        EXPECT_EQ(ui->boxes[0].style & 0x7, vbYesNo);
        EXPECT_EQ(e->lvwCurves->topLevelItemCount(), 3);
        EXPECT_TRUE(e->cmdCurveClear->isEnabled());
    }
    // The one dialog is that of the first Load. The refusal has to come before the file dialog,
    // not after it.
    EXPECT_EQ(ui->fileDialogs.size(), 1) << "the refused Load shows no dialog";

    ui->boxes.clear();
    ui->msgBoxAnswers = {vbYes};
    e->cmdCurveClear->click();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(e->lvwCurves->topLevelItemCount(), 0);
    EXPECT_FALSE(e->lvwCurves->isEnabled());
    EXPECT_EQ(curveList().intCurveCount, 0);
    EXPECT_TRUE(e->labMeasCurves->text().isEmpty());
    for (QPushButton* b : {e->cmdCurveSave, e->cmdCurveClear, e->cmdPrintCurveArray, e->cmdDesigner})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Back to plots 0 to 9: the three curve plots are removed, not just hidden.
    EXPECT_EQ(e->graph->Plots().Count(), 10);
}

TEST_F(ProgramEditorCurves, UncheckingHidesTheCurveAndSavingNeedsAnActiveCurve)
{
    const QString path = WriteStationCurves();
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    Load(e, path);
    ASSERT_EQ(e->lvwCurves->topLevelItemCount(), 3);

    // Rows count from 0 and curves from 1, so row 1 is curve 2 and plot 11. The neighbours are
    // checked as well, because an index off by one would hide plot 10 or 12 instead.
    e->lvwCurves->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(curveList().arrSelected(2), 0);
    EXPECT_FALSE(PlotVisible(e, 11));
    EXPECT_TRUE(PlotVisible(e, 10));
    EXPECT_TRUE(PlotVisible(e, 12));
    EXPECT_EQ(curveList().intCurrentCurve, 2) << "the checked curve is the curve in hand";
    DumpWindow(e, QStringLiteral("editor_curves_en"));

    // Saving writes the active curves only.
    const QString saved = dir.path() + QStringLiteral("/saved.qpv");
    ui->fileDialogAnswers << saved;
    e->cmdCurveSave->click();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(e->cmdOK->isEnabled());

    // A click on a row makes its curve the one in hand.
    emit e->lvwCurves->itemClicked(e->lvwCurves->topLevelItem(2), 1);
    EXPECT_EQ(curveList().intCurrentCurve, 3);
    EXPECT_TRUE(e->lvwCurves->isEnabled());

    // Row 1 is already unchecked, so these two leave no active curve and Save has to answer with a
    // message.
    for (int r : {0, 2})
        e->lvwCurves->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    ui->messages.clear();
    // The number of dialogs so far; the same number after the click shows that the message came
    // instead of a dialog.
    const qsizetype dialogs = ui->fileDialogs.size();
    e->cmdCurveSave->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Save Curve Array ..."));
    EXPECT_TRUE(ui->messages[0].message.startsWith(QStringLiteral("Curve Array could not be saved")));
    EXPECT_EQ(ui->messages[0].button2, QStringLiteral("OK"));
    EXPECT_EQ(ui->fileDialogs.size(), dialogs);
    // Two, for curves 1 and 3: curve 2 was unchecked when the file was written. Unchecking the
    // others later does not touch the saved file.
    EXPECT_EQ(fkt_FileReadCurveList(saved), 2) << "the active curves were saved";
}

TEST_F(ProgramEditorCurves, TheCurvePageInGerman)
{
    const QString path = WriteStationCurves();
    // The language is switched before the editor opens, so the window is filled with German texts
    // from the start. The base SetUp puts English back for the next test.
    intTextOffset() = kTextOffsetGerman;
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    Load(e, path);
    ASSERT_EQ(e->lvwCurves->topLevelItemCount(), 3);
    e->lvwCurves->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(e->lvwCurves->headerItem()->text(0), QStringLiteral("Aktiv"));
    DumpWindow(e, QStringLiteral("editor_curves_de"));
}

TEST_F(ProgramEditorCurves, MeasuringInOffersToTransmitOnlyWhatTheInstrumentMeasuresWith)
{
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->cmdCurveMeas->isEnabled());
    struct Case { int group; bool offered; };
    // One change group is marked at a time. Groups 1, 3 and 5 bring the offer to transmit, groups
    // 4 and 6 go on without it.
    for (const Case c : {Case{6, false}, Case{4, false}, Case{1, true}, Case{3, true}, Case{5, true}}) {
        for (int i = 1; i <= 6; ++i)
            editorChanges().intProgramChanged[i] = i == c.group ? kTrue : 0;
        ui->messages.clear();
        ui->boxes.clear();
        // Assigned, not appended, so an answer left unused in a round without an offer does not
        // pile up for the next one.
        ui->messageAnswers = {2};  // "No": no transmission
        e->cmdCurveMeas->click();
        ASSERT_EQ(ui->messages.size(), c.offered ? 1 : 0) << c.group;
        if (c.offered) {
            EXPECT_EQ(ui->messages[0].title, QStringLiteral("Measure"));
            EXPECT_EQ(ui->messages[0].button1, QStringLiteral("Yes"));
        }
        // The box comes with or without an offer, since declining the transmission does not stop
        // the measuring. It says "not available yet" because no opener for frmCurveMeas is
        // registered at this point.
        ASSERT_EQ(ui->boxes.size(), 1) << "the measure-in window is not there yet";
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("not available yet")));
        EXPECT_TRUE(e->cmdOK->isEnabled()) << c.group;
    }

    // With the measure-in window there, it opens and the command group waits for its closing.
    sub_SystemRegisterModalForm(QStringLiteral("frmCurveMeas"), [](const QString&) { return true; });
    // With no group marked there is nothing to offer, so the click goes straight to the window.
    for (int i = 1; i <= 6; ++i)
        editorChanges().intProgramChanged[i] = 0;
    ui->boxes.clear();
    e->cmdCurveMeas->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_FALSE(ui->modalForms.isEmpty());
    EXPECT_EQ(ui->modalForms.last().first, QStringLiteral("frmCurveMeas"));
    // In contrast to the rounds above, the buttons stay disabled after the click, because the
    // window counts as open.
    EXPECT_FALSE(e->cmdOK->isEnabled());
}

TEST_F(ProgramEditorCurves, ANewEnvelopeWaitsForCurvesAndRunsOnceTheyCame)
{
    const QString path = WriteStationCurves();
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    // The window is really shown, since the activations further down need a visible window.
    e->show();
    e->SSTab1->setCurrentIndex(3);
    e->SSTab2->setCurrentIndex(2);
    ASSERT_TRUE(e->cmdHkNew->isEnabled());
    e->cmdHkNew->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Create new envelope..."));
    EXPECT_TRUE(ui->messages[0].message.contains(QStringLiteral("\r\n")));
    // New on an empty list turns to the first inner page, where the curves are loaded, and
    // remembers the request in bolNewEnvelopeButton.
    EXPECT_EQ(e->SSTab2->currentIndex(), 0);
    EXPECT_EQ(e->bolNewEnvelopeButton, kTrue);
    // The highlight is the palette's tool tip colour used as the button colour. Comparing palette
    // roles keeps the check independent of the style in use.
    const QColor highlight = e->cmdCurveLoad->palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(e->cmdCurveLoad->palette().color(QPalette::Button), highlight);
    EXPECT_EQ(e->cmdCurveMeas->palette().color(QPalette::Button), highlight);

    // Activations without curves do not repeat the note.
    QWidget other;
    // A second window takes the activation away, because activating a window that is already
    // active causes no event. Each round waits for both changes, so the editor really is activated
    // three times.
    other.show();
    for (int i = 0; i < 3; ++i) {
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other, 1000));
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e, 1000));
        QApplication::processEvents();
    }
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(e->bolNewEnvelopeButton, kTrue);

    // The load runs New again by itself; "No" leaves the envelope as it was.
    ui->messageAnswers = {2};
    // Only Load is clicked here. The second message can therefore only come from the remembered
    // New, which runs once the curves are in the list.
    Load(e, path);
    ASSERT_EQ(ui->messages.size(), 2);
    EXPECT_EQ(ui->messages[1].message,
              QStringLiteral("Do you want to use the displayed measurement curve(s) as basis \r\n for the envelope to be created?"));
    EXPECT_EQ(ui->messages[1].title, QStringLiteral("Create new envelope..."));
    EXPECT_EQ(e->bolNewEnvelopeButton, 0);
    EXPECT_EQ(e->SSTab2->currentIndex(), 2);
    // cmdCurveSave was not highlighted, so its colour stands for a normal button and shows that
    // the highlight is gone again.
    EXPECT_EQ(e->cmdCurveLoad->palette().color(QPalette::Button), e->cmdCurveSave->palette().color(QPalette::Button));
    EXPECT_EQ(frmHk::loaded(), nullptr);

    // Curves but none active.
    for (int r = 0; r < 3; ++r)
        e->lvwCurves->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    // Here the list has curves but none is checked. That case ends with a message and sets no
    // pending request, unlike the empty list.
    e->cmdHkNew->click();
    ASSERT_EQ(ui->messages.size(), 3);
    EXPECT_TRUE(ui->messages[2].message.contains(QStringLiteral("no envelope can be created")));
    EXPECT_EQ(e->bolNewEnvelopeButton, 0);

    // A pending New dropped by the windows page.
    ui->msgBoxAnswers = {vbYes};
    // The list must be empty again for New to wait. The Yes queued above answers the question
    // Clear asks about the three curves.
    e->cmdCurveClear->click();
    ASSERT_EQ(curveList().intCurveCount, 0);
    e->cmdHkNew->click();
    EXPECT_EQ(e->bolNewEnvelopeButton, kTrue);
    // Leaving for inner page 1 gives the request up, so curves loaded later would not start New by
    // themselves.
    e->SSTab2->setCurrentIndex(1);
    EXPECT_EQ(e->bolNewEnvelopeButton, 0);
}

TEST_F(ProgramEditorCurves, AcceptedNewEnvelopeIsSavedWithFreshTrendTables)
{
    const QString path = WriteStationCurves();
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    Load(e, path);
    ASSERT_EQ(curveList().intCurveCount, 3);
    // 1 is the first button: the displayed curves are accepted as the basis and the envelope
    // window opens.
    ui->messageAnswers = {1};
    e->cmdHkNew->click();
    frmHk* hk = frmHk::loaded();
    ASSERT_NE(hk, nullptr);
    EXPECT_FALSE(e->cmdOK->isEnabled());
    const EnvelopeEditState& s = envelopeEditState();
    // A copy, while s refers to the live state. The loop and the size check below use the count as
    // it was right after New.
    const int16_t n = s.intHkPointCount;
    ASSERT_GT(n, 2);
    EXPECT_EQ(s.intHkRefValid, kTrue);
    EXPECT_EQ(s.intHkRefFromCurves, kTrue);
    EXPECT_EQ(editorChanges().intTrendTrackingReset, kTrue);
    EXPECT_EQ(programModel().HSTA, 1);
    // The envelope tables count from 1. A new trend starts equal to the reference at each point,
    // and rounding a reference value a second time must not change it, which shows that the stored
    // values are already the rounded ones.
    for (int32_t i = 1; i <= n; ++i) {
        EXPECT_EQ(s.intHkTrendY(i), s.intHkRefY(i)) << i;
        EXPECT_EQ(s.sngHkRefY(i), DisplayRoundedCut(s.sngHkRefY(i))) << i;
        EXPECT_EQ(s.sngHkRefX(i), DisplayRoundedCut(s.sngHkRefX(i))) << i;
    }
    // The table ends exactly at the last point, with no entries left over from a larger envelope.
    EXPECT_EQ(s.sngHkRefY.ubound(), n);

    // The QPointer turns null when the window is destroyed. That may happen later in the event
    // loop, so the test waits up to 3 s instead of checking right after the click.
    QPointer<frmHk> window(hk);
    hk->cmdOK->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 3000));
    EXPECT_TRUE(e->cmdOK->isEnabled());

    const QString programFile = dir.path() + QStringLiteral("/envelope.prg");
    ui->fileDialogAnswers << programFile;
    e->cmdSave->click();
    ASSERT_TRUE(QFile::exists(programFile)) << MessageTitles().join(QLatin1Char('\n')).toStdString();
    QFile file(programFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // The leading line break ties the match to the start of a line, so a longer key that merely
    // ends in the same letters does not count.
    EXPECT_TRUE(text.contains(QStringLiteral("\nHSTA=1")));
    const QRegularExpression count(QStringLiteral("\nRANZ=(\\d+)"));
    const QRegularExpressionMatch ranz = count.match(text);
    ASSERT_TRUE(ranz.hasMatch());
    EXPECT_GT(ranz.captured(1).toInt(), 2);
    for (const char* key : {"KXWE1=", "KYMI1=", "KYMA1=", "KYTR1="})
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QLatin1String(key))) << key;
    // These two keys are tested without an index or equals sign, so an entry for any point would
    // be found.
    for (const char* key : {"KYWE", "KYSU"})
        EXPECT_FALSE(text.contains(QLatin1Char('\n') + QLatin1String(key))) << key;
}

TEST_F(ProgramEditorCurves, ChangeHandsTheStoredReferenceRangeToTheEnvelopeEditor)
{
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    EnvelopeEditState& s = envelopeEditState();
    // The range 2.5 to 40 is preset and the limits are zeroed, so the values found afterwards can
    // only have been copied by the click.
    s.sngHkRefXFirst = 2.5F;
    s.sngHkRefXLast = 40.0F;
    s.sngHkXMinLimit = 0.0F;
    s.sngHkXMaxLimit = 0.0F;
    // Copied before the click because s is a reference; comparing it with itself afterwards would
    // prove nothing.
    const int16_t points = s.intHkPointCount;
    // click() has no effect on a disabled button, so it is enabled whatever the station's program
    // contains.
    e->cmdHkChange->setEnabled(true);
    e->cmdHkChange->click();
    EXPECT_EQ(s.sngHkXMinLimit, 2.5F);
    EXPECT_EQ(s.sngHkXMaxLimit, 40.0F);
    EXPECT_EQ(s.intHkPointCount, points) << "nothing is computed before the editor opens";
    EXPECT_NE(frmHk::loaded(), nullptr);
    EXPECT_FALSE(e->cmdOK->isEnabled());
}

TEST_F(ProgramEditorCurves, TheCurveCheckBoxesDoNothingWhileTheEditorFillsItself)
{
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    EnvelopeEditState& s = envelopeEditState();
    s.intHkRefShown = 0;
    // With this flag at 0 the editor counts as still filling its fields. The click changes the
    // check box itself, but the handler has to leave the envelope state alone.
    editorChanges().intProgramLoaded = 0;
    e->chkRefCurveOn->setEnabled(true);
    e->chkRefCurveOn->click();
    EXPECT_EQ(s.intHkRefShown, 0);
}

/// Answers the curve-array print options window once it is shown: "Next" with a description, or
/// "Cancel". The timer ends with the answer (or after 5 s).
void AnswerPrintOptions(bool next)
{
    // Timer and clock live on the heap because this function returns before the window exists: the
    // caller clicks Print next, and that click stays in the window's modal loop, where the timer
    // keeps firing. The function must therefore be called before the click.
    auto* timer = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, next] {
        // Null while no modal window is open or another one is on top; the timer then simply tries
        // again 10 ms later.
        auto* options = qobject_cast<frmCurveArrayPrintout*>(QApplication::activeModalWidget());
        if (options) {
            if (next) {
                options->txtComment->setPlainText(QStringLiteral("Line A"));
                options->cmdOk->click();
            } else {
                options->cmdCancel->click();
            }
        }
        // Stopped before anything is released, so no further tick can use the deleted clock. The
        // timer goes through deleteLater because this code runs inside its own signal.
        if (options || started->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete started;
        }
    });
    timer->start(10);
}

TEST_F(ProgramEditorCurves, PrintingListsTheActiveCurvesAfterItsOptions)
{
    const QString path = WriteStationCurves();
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    Load(e, path);
    ASSERT_EQ(curveList().intCurveCount, 3);

    // Without its print options window nothing is printed.
    e->cmdPrintCurveArray->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("not available yet")));
    EXPECT_TRUE(ui->modalForms.isEmpty());
    // From here on the window can be opened, and the handler below passes requests to the real
    // widget services, so the actual options window appears and AnswerPrintOptions can operate it.
    sub_ReportsRegisterModalForms();
    ui->onShowModalForm = [](const QString& name, const QString& argument) {
        return WidgetUiServices().showModalForm(name, argument);
    };

    // None active: the note, no options window.
    for (int r = 0; r < 3; ++r)
        e->lvwCurves->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
    e->cmdPrintCurveArray->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Print-out / Preview / Export of a curve array..."));
    EXPECT_TRUE(ui->messages[0].message.contains(QStringLiteral("no curve array can be printed")));
    EXPECT_TRUE(ui->modalForms.isEmpty());
    // Rows 0 and 2 become active again, which leaves curve 2 out of the print-out checked below.
    for (int r : {0, 2})
        e->lvwCurves->topLevelItem(r)->setCheckState(0, Qt::Checked);

    // Cancelled options: no job, no copy of the template.
    const QString copy = appPaths().strTempDir + QStringLiteral("CurveArray.lst");
    // A copy left from earlier would spoil the check that cancelling creates none.
    QFile::remove(copy);
    int jobs = 0;
    // The hook stands in for the print options dialog and counts its calls. After a cancel in the
    // window before it, it must not be reached at all, so jobs stays 0.
    ReportEngine::setOptionsDialogHook([&](ReportPrintOptions&) { ++jobs; return -99; });
    AnswerPrintOptions(false);
    e->cmdPrintCurveArray->click();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmCurveArrayPrintout"));
    EXPECT_EQ(printoutOptions().strDescription, kPrintoutCancelled);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(jobs, 0);

    // Accepted: the PDF lists curves 1 and 3 under the array's header and the table's headings.
    const QString pdf = dir.path() + QStringLiteral("/editor_curvearray_en.pdf");
    // The second hook picks PDF as the destination, names the file and returns 0 to go on. The
    // count continues from 0, so 1 afterwards means exactly one job.
    ReportEngine::setOptionsDialogHook([&](ReportPrintOptions& options) {
        ++jobs;
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        return 0;
    });
    AnswerPrintOptions(true);
    e->cmdPrintCurveArray->click();
    EXPECT_EQ(jobs, 1);
    ASSERT_TRUE(QFile::exists(pdf)) << MessageTitles().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(printoutOptions().strDescription, QStringLiteral("Line A"));
    const QString job = reportEngine().pageTexts().join(QLatin1Char('\n'));
    EXPECT_TRUE(job.contains(QStringLiteral("Cycle 1")));
    // Curve 2 is unchecked, so its description must be missing from the text of the pages while
    // its neighbours are there.
    EXPECT_FALSE(job.contains(QStringLiteral("Cycle 2")));
    EXPECT_TRUE(job.contains(QStringLiteral("Cycle 3")));
    for (const char* text : {"Array of Curves", "Curve", "Description", "Meas. Values", "Result", "Color", "Line A"})
        EXPECT_TRUE(job.contains(QLatin1String(text))) << text;
    // The job may not leave its working files in the temporary folder.
    for (const char* leftover : {".lsv", ".~lst", ".lsp"})
        EXPECT_FALSE(QFile::exists(appPaths().strTempDir + QStringLiteral("CurveArray") + QLatin1String(leftover))) << leftover;
    // The sheet as a reader sees it: its head, its number and the array's graph.
    const QList<test::ReportSheet> sheets = test::ReportSheets(reportEngine(), QStringLiteral("editor_curvearray_en"));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].graphs, 1);
    EXPECT_TRUE(sheets[0].head.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_LAYOUT_CLEAN(test::AuditReportLayout(reportEngine(), QStringLiteral("EditorCurveArray"), QStringLiteral("en")));
    // The destination chosen is offered again next time.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayDestination"), QStringLiteral("1")),
              QString::number(kReportDestPdf));
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile::remove(QDir(shots).filePath(QStringLiteral("editor_curvearray_en.pdf")));
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("editor_curvearray_en.pdf")));
    }

    // The designer opens the template in the program folder.
    UrlCatcher catcher;
    // File links are caught instead of handed to the desktop, so no outside program starts. The
    // handler is removed right after the click because the catcher is a local object.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    e->cmdDesigner->setEnabled(true);
    e->cmdDesigner->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), ReportTemplatePath(QStringLiteral("CurveArray.lst")));
}

}  // namespace

TEST_F(ProgramEditorCurves, TheDemosEnvelopeMovesWithinItsTaughtReferenceAndABoxComesOnlyBeyondIt)
{
    // The demo's press with a taught envelope, as the demo's simulator serves it.
    QList<sim::StationEntry> entries;
    QString error;
    ASSERT_TRUE(sim::loadStationList(QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/instruments.txt"), &entries, &error))
        << error.toStdString();
    // Takes the first station of the demo list that teaches an envelope, so the test depends
    // neither on its name nor on its place in the list.
    const auto press = std::find_if(entries.cbegin(), entries.cend(),
                                    [](const sim::StationEntry& entry) { return entry.config.teachEnvelope; });
    ASSERT_NE(press, entries.cend());
    // A second station beside the one from SetUp, hence the other loopback address. slot now
    // refers to this one, and OpenStationProgram opens its program.
    slot = AddUdpStation(QStringLiteral("127.0.0.3"), press->config.serialNumber, press->config.name,
                         [&](sim::StationConfig& c) {
                             // Copying the demo's configuration overwrites the whole structure,
                             // including the address and port already set for this test. Both are
                             // saved first and put back afterwards.
                             const QString ip = c.ipAddress;
                             const quint16 port = c.udpPort;
                             c = press->config;
                             c.ipAddress = ip;
                             c.udpPort = port;
                             c.cyclePeriodMs = 0;
                         });
    frmProgram* e = OpenStationProgram();
    ASSERT_NE(e, nullptr);
    e->SSTab1->setCurrentIndex(3);
    e->SSTab2->setCurrentIndex(2);
    ASSERT_TRUE(e->cmdHkChange->isEnabled());
    e->cmdHkChange->click();
    frmHk* hk = frmHk::loaded();
    ASSERT_NE(hk, nullptr);
    // The two labels show the taught reference range, 0.5 to 9.2; the values typed below are
    // chosen around these limits.
    EXPECT_EQ(hk->labEnvelopeXMin->text(), QStringLiteral("X-min (min. 0.5)"));
    EXPECT_EQ(hk->labEnvelopeXMax->text(), QStringLiteral("X-max (max. 9.2)"));
    hk->activateWindow();
    // A field gets the keyboard focus only in an active window, and the typing below depends on
    // that focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(hk));
    ui->boxes.clear();
    // Enters a value as a user would: the old text is selected so that the keys replace it, and
    // Tab leaves the field, which makes the editor take or refuse the value.
    const auto type = [](CWNumEdit* field, const char* text) {
        QLineEdit* edit = field->lineEdit();
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    };
    // Within the reference: taken without a word.
    type(hk->txtEnvelopeXMax, "8.75");
    // The streamed text is evaluated only when the check fails, so first() is not called on an
    // empty list.
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
    EXPECT_DOUBLE_EQ(hk->txtEnvelopeXMax->Value(), 8.75);
    EXPECT_FLOAT_EQ(envelopeEditState().sngHkXMax, 8.75F);
    // 1 lies above the lower limit of 0.5, so it is taken silently as well.
    type(hk->txtEnvelopeXMin, "1");
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
    EXPECT_FLOAT_EQ(envelopeEditState().sngHkXMin, 1.0F);
    // Beyond it: said once, the previous value put back as the message says, the field still in focus.
    type(hk->txtEnvelopeXMax, "9.5");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("X-Maximum Limit Envelope"));
    EXPECT_NEAR(hk->txtEnvelopeXMax->Value(), 8.75, 1e-4);
    EXPECT_FLOAT_EQ(envelopeEditState().sngHkXMax, 8.75F);
    EXPECT_TRUE(hk->txtEnvelopeXMax->lineEdit()->hasFocus());
}
