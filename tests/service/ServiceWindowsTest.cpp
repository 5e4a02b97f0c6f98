// The service windows against the simulated station, their controls found by object name: the
// command line, the PLC input/output test, the default initialisation and statistic reset dialogs
// and the service menu. With TORMELLE_SCREENSHOT_DIR set the windows are dumped there, with the
// commands the station received.

#include "ServiceTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"

#include "devices/DeviceListView.h"
#include "devices/modReservation.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "service/ServiceForms.h"
#include "service/frmReset.h"
#include "service/frmSCPI.h"
#include "service/frmService.h"
#include "service/frmSpsTest.h"
#include "settings/modRegistry.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Finds a control by its object name. A miss is reported with that name but does not end the test,
// and the null pointer goes back to the caller, so a renamed control must be renamed here too.
template <typename T>
T* Child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Read from the palette, where the windows put their status and lamp colours; a colour set by
// other means would not be seen here.
QColor TextColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }
QColor ButtonColor(QPushButton* b) { return b->palette().color(QPalette::Button); }

const QColor kGreen(0, 255, 0);
const QColor kGrey(128, 128, 128);

}  // namespace

// Adds the device list selection to the simulated station. The windows are built without naming a
// station, so the selected row 0 has to match slot 0, which the base class fills.
class ServiceWindows : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        deviceListView().intSelected = 0;
    }
    // Waits for events until the condition holds (or a generous limit for a stuck run).
    static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }
};

// ---- command line ----

TEST_F(ServiceWindows, CommandLineLoadsItsTextsAndHidesTheCounterControls)
{
    // The QPointer turns null when the window is deleted. That is how these tests recognise a
    // closed window, and why they wait on w.isNull() after a click on Quit.
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    EXPECT_EQ(w->windowTitle(), TextWith(7107, QStringLiteral("Press"), QStringLiteral("20240001")));
    EXPECT_EQ(w->labSend->text(), Text(4105));
    EXPECT_EQ(w->cmdSend->text(), Text(4102));
    EXPECT_EQ(w->lvwResponse->headerItem()->text(3), Text(4110));
    EXPECT_TRUE(w->chkCheckVersion->isChecked());
    EXPECT_TRUE(w->labStatus->text().isEmpty());
    for (QWidget* hidden : std::initializer_list<QWidget*>{w->txtAnzCount, w->txtDelay, w->cmdEncode, w->labError,
                                                           w->labCounter, w->labSeconds})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    w->cmdQuit->click();
    EXPECT_TRUE(WaitFor([&] { return w.isNull(); }));

    // Set before the second window is made, which then shows the controls the first one kept
    // hidden.
    appSettings().bytCommandCounter = 1;
    QPointer<frmSCPI> counter = new frmSCPI;
    counter->show();
    EXPECT_TRUE(counter->txtAnzCount->isVisible());
    EXPECT_EQ(counter->txtAnzCount->Value(), 1);
    EXPECT_TRUE(counter->cmdEncode->isVisible());
    // Values outside the range are pulled to its nearest end: 12000 becomes 9999, and a delay of
    // -5 becomes 0.
    counter->txtAnzCount->setValue(12000);
    EXPECT_EQ(counter->txtAnzCount->Value(), 9999);
    counter->txtDelay->setValue(-5);
    EXPECT_EQ(counter->txtDelay->Value(), 0);
    delete counter;
}

// The # separates the commands of a line, and each command gets a row of its own. The rows collect
// over several runs until cmdDelete empties the list.
TEST_F(ServiceWindows, CommandLineSendsEveryCommandOfTheLine)
{
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->txtUebertragung->setText(QStringLiteral("INFO?#PRNR?"));
    w->cmdSend->click();
    EXPECT_EQ(Received(), (QStringList{"INFO?", "PRNR?"}));
    ASSERT_EQ(w->lvwResponse->topLevelItemCount(), 2);
    // Row 1 is the second command; mid(1, 2) takes columns 1 and 2, the command and its answer.
    // The 3 is the program the station starts on.
    EXPECT_EQ(Row(w->lvwResponse, 1).mid(1, 2), (QStringList{"PRNR?", "3"}));
    EXPECT_EQ(w->labStatus->text(), Text(7105));
    EXPECT_EQ(TextColor(w->labStatus), kGreen);
    EXPECT_TRUE(w->labSeconds->isVisible());
    EXPECT_TRUE(w->labSeconds->text().startsWith(Text(7111) + QStringLiteral(": ")));
    EXPECT_FALSE(w->labCounter->isVisible());
    EXPECT_EQ(w->cmdSend->text(), Text(4102));
    EXPECT_TRUE(w->cmdQuit->isEnabled());
    // While the window is open these two settings differ from the normal ones; unload() must put
    // back -1 and 0, as checked at the end of the test.
    EXPECT_EQ(commContext().intReportTimeouts, 0);
    EXPECT_EQ(commContext().intMultiAnswerOk, -1);
    DumpWindow(w, QStringLiteral("scpi_rows"));
    DumpFrames(QStringLiteral("scpi_rows"));

    // The empty part between the two # ends the line, so PRNR? is not sent. One row joins the two
    // from before, which gives three.
    w->txtUebertragung->setText(QStringLiteral("INFO?##PRNR?"));
    w->cmdSend->click();
    EXPECT_EQ(Received(), QStringList{"INFO?"});
    EXPECT_EQ(w->lvwResponse->topLevelItemCount(), 3) << "rows stay from run to run";

    w->cmdDelete->click();
    EXPECT_EQ(w->lvwResponse->topLevelItemCount(), 0);
    EXPECT_TRUE(w->labStatus->text().isEmpty());

    w->unload();
    EXPECT_EQ(commContext().intReportTimeouts, -1);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

// A command the station's version does not know is refused by the program itself: it gets a row
// with the code -2 but never reaches the station. Such a refusal neither counts as a failure nor
// changes the status text.
TEST_F(ServiceWindows, CommandLineRefusalKeepsTheStatusAndSendsNothing)
{
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->txtUebertragung->setText(QStringLiteral("PRNR?"));
    w->cmdSend->click();
    Received();
    // Replaces the version in the device table, not in the simulated station. The check therefore
    // works from the table, and the version box is ticked by default.
    deviceList().slot(0).strVersion = QStringLiteral("200302");
    w->txtUebertragung->setText(QStringLiteral("CLIN?#CLIN! 1"));
    w->cmdSend->click();
    EXPECT_TRUE(Received().isEmpty());
    ASSERT_EQ(w->lvwResponse->topLevelItemCount(), 3);
    // Row 0 belongs to the accepted PRNR? of the first run; rows 1 and 2 are the two refused
    // commands.
    for (int row : {1, 2}) {
        const QStringList r = Row(w->lvwResponse, row);
        EXPECT_EQ(r[1], QStringLiteral("< ! ! ! >"));
        EXPECT_EQ(r[3], QStringLiteral("-2"));
        EXPECT_TRUE(r[4].startsWith(Text(7102) + QStringLiteral(" -> ")));
    }
    EXPECT_EQ(w->labStatus->text(), Text(7105)) << "kept from the run before";
    EXPECT_FALSE(w->labError->isVisible()) << "a refusal is no failure";
    delete w;
}

// Three of the four commands begin with TEST! and are refused, while PRNR? in between still runs,
// so a failure does not stop the line. The second run shows 1 and not 4, because the count starts
// anew with each run.
TEST_F(ServiceWindows, CommandLineCountsFailuresPerRun)
{
    Refuse("TEST!");
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->txtUebertragung->setText(QStringLiteral("TEST! 1#PRNR?#TEST! 0#TEST! 1"));
    w->cmdSend->click();
    EXPECT_EQ(w->labError->text(), QStringLiteral("3 ") + Text(7106));
    EXPECT_TRUE(w->labError->isVisible());
    EXPECT_EQ(w->labStatus->text(), Text(7106));
    EXPECT_EQ(TextColor(w->labStatus), QColor(255, 0, 0));
    w->txtUebertragung->setText(QStringLiteral("TEST! 1"));
    w->cmdSend->click();
    EXPECT_EQ(w->labError->text(), QStringLiteral("1 ") + Text(7106));
    delete w;
}

// Covers two ways of sending nothing. An empty line brings up a warning box; a repetition count of
// 0 adds no row and gives no further warning, but still shows the time of the run.
TEST_F(ServiceWindows, CommandLineEmptyLineWarnsAndNoRepetitionSendsNothing)
{
    // The counter setting makes the repetition field and the encode button, both used further
    // down, part of the visible window.
    appSettings().bytCommandCounter = 1;
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->cmdSend->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Text(7100));
    EXPECT_EQ(ui->boxes[0].caption, Text(7101));
    EXPECT_TRUE(Received().isEmpty());

    w->txtUebertragung->setText(QStringLiteral("PRNR?"));
    w->txtAnzCount->setValue(0);
    w->cmdSend->click();
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_EQ(w->lvwResponse->topLevelItemCount(), 0);
    EXPECT_TRUE(w->labSeconds->text().startsWith(Text(7111)));

    // Encoding: a text without a number stays, a number becomes its transfer form.
    w->txtUebertragung->setText(QStringLiteral("abc"));
    w->cmdEncode->click();
    EXPECT_EQ(w->txtUebertragung->text(), QStringLiteral("abc"));
    w->txtUebertragung->setText(QStringLiteral("12"));
    w->cmdEncode->click();
    EXPECT_NE(w->txtUebertragung->text(), QStringLiteral("12"));
    EXPECT_FALSE(w->txtUebertragung->text().isEmpty());
    delete w;
}

// While a line runs, the send button works as Cancel. The click has to arrive in the middle of the
// run, so the station's own signal triggers it when the first command has been executed.
TEST_F(ServiceWindows, CommandLineCancelStopsAfterTheCommandUnderWay)
{
    appSettings().bytCommandCounter = 1;
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->txtUebertragung->setText(QStringLiteral("PRNR?"));
    w->txtAnzCount->setValue(10);
    bool clicked = false;
    QObject::connect(station, &sim::InstrumentStation::commandExecuted, w, [&] {
        // The flag keeps it to a single click; without it, another executed command would press
        // the button again and could start a new run.
        if (!clicked) {
            clicked = true;
            // Queued, so the click is handled when the running send loop next processes events and
            // not inside the station's signal.
            QMetaObject::invokeMethod(w->cmdSend, "click", Qt::QueuedConnection);
        }
    });
    w->cmdSend->click();
    // Ten repetitions were asked for. The command under way is finished and gets its row, the
    // other nine are dropped, and the button has its normal text back.
    EXPECT_EQ(Received(), QStringList{"PRNR?"});
    EXPECT_EQ(w->lvwResponse->topLevelItemCount(), 1);
    EXPECT_EQ(w->cmdSend->text(), Text(4102));
    EXPECT_TRUE(w->labSeconds->text().startsWith(Text(7111)));
    delete w;
}

// A station that does not answer shows up only as a row whose code in column 3 is not 0; a box
// would hold up an unattended run of commands.
TEST_F(ServiceWindows, CommandLineSilentStationShowsNoMessageBox)
{
    Silence();
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->txtUebertragung->setText(QStringLiteral("INFO?"));
    w->cmdSend->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(w->lvwResponse->topLevelItemCount(), 1);
    EXPECT_NE(Row(w->lvwResponse, 0)[3], QStringLiteral("0"));
    delete w;
}

// Opens the answer in an input dialog, from which it can be copied. The dialog only lends its text
// field: changing the text and accepting must leave the row as it was.
TEST_F(ServiceWindows, CommandLineDoubleClickShowsTheAnswerToCopy)
{
    QPointer<frmSCPI> w = new frmSCPI;
    w->show();
    w->lvwResponse_DblClick();  // an empty list: nothing opens
    w->txtUebertragung->setText(QStringLiteral("PRNR?"));
    w->cmdSend->click();
    w->lvwResponse->setCurrentItem(w->lvwResponse->topLevelItem(0));
    QString shown;
    QString prompt;
    // lvwResponse_DblClick() returns only after the dialog is closed, so the timer is started
    // beforehand and fires inside the dialog's event loop, where it reads the texts and accepts.
    QTimer::singleShot(0, w, [&] {
        auto* box = w->findChild<QInputDialog*>(QStringLiteral("inputAnswer"));
        ASSERT_NE(box, nullptr);
        shown = box->textValue();
        prompt = box->labelText();
        box->setTextValue(QStringLiteral("typed"));
        box->accept();
    });
    w->lvwResponse_DblClick();
    EXPECT_EQ(shown, QStringLiteral("3"));
    EXPECT_EQ(prompt, Text(4106));
    EXPECT_EQ(w->lvwResponse->topLevelItem(0)->text(2), QStringLiteral("3")) << "what was typed is not used";
    delete w;
}

// ---- PLC input/output test ----

TEST_F(ServiceWindows, PlcTestShowsLampsDrivesOutputsAndRestoresTheProgram)
{
    // The number is read as hexadecimal: 0x105 is binary 1 0000 0101, so inputs 0, 2 and 8 light
    // up and input 1 stays grey.
    station->setParameter("SPSI", "105");
    // The raw number 2045 is enough to show the X overload label, while 0 leaves the Y label
    // hidden.
    station->setParameter("ROHW", "2045,0,V,0,0,mV");
    // Starts from an empty registry, since the check box is expected at its default and an earlier
    // test may have stored another value.
    registryStore().reset();
    QPointer<frmSpsTest> w = new frmSpsTest;
    // The constructor already asks for both tares and the active program. The answer 3 selects the
    // entry in cboProgram and is the program that Quit goes back to.
    EXPECT_EQ(Received(), (QStringList{"TARA? X", "TARA? Y", "PRNR?"}));
    EXPECT_EQ(commContext().intReportTimeouts, 0);
    EXPECT_TRUE(w->chkResetProgram->isChecked()) << "registry default";
    EXPECT_EQ(w->cboProgram->count(), 8);
    EXPECT_EQ(w->cboProgram->currentIndex(), 3);
    w->show();
    // The lamps are set by the window's timer, so the test waits for one of them; the others can
    // be checked straight after it.
    ASSERT_TRUE(WaitFor([&] { return ButtonColor(Child<QPushButton>(w, "cmdIn8")) == kGreen; }));
    EXPECT_EQ(ButtonColor(Child<QPushButton>(w, "cmdIn0")), kGreen);
    EXPECT_EQ(ButtonColor(Child<QPushButton>(w, "cmdIn2")), kGreen);
    EXPECT_EQ(ButtonColor(Child<QPushButton>(w, "cmdIn1")), kGrey);
    EXPECT_TRUE(WaitFor([&] { return w->labXOver->isVisible(); }));
    EXPECT_FALSE(w->labYOver->isVisible());
    EXPECT_TRUE(Received().contains(QStringLiteral("SPSO! 0")));
    DumpWindow(w, QStringLiteral("spstest_lamps"));

    // Enabling the outputs asks first.
    EXPECT_FALSE(Child<QCheckBox>(w, "chk0")->isEnabled());
    // The answer is queued before the click, because the question is answered during the click.
    ui->msgBoxAnswers << vbYes;
    w->cmdEnableOutputs->click();
    EXPECT_EQ(ui->boxes.last().text, Text(4210));
    EXPECT_EQ(w->cmdEnableOutputs->text(), Text(4213));
    ASSERT_TRUE(Child<QCheckBox>(w, "chk0")->isEnabled());
    Child<QCheckBox>(w, "chk0")->click();
    Child<QCheckBox>(w, "chk10")->click();
    // Empties the list first, so the wait below can only be met by a command sent after the two
    // clicks. Outputs 0 and 10 give 0x001 + 0x400 = 0x401, written as SPSO! 401.
    Received();
    ASSERT_TRUE(WaitFor([&] { return Received().contains(QStringLiteral("SPSO! 401")); }));
    w->cmdEnableOutputs->click();
    EXPECT_FALSE(Child<QCheckBox>(w, "chk10")->isEnabled());
    // Emptied again: the 401 found next must have been sent after the boxes were disabled.
    Received();
    ASSERT_TRUE(WaitFor([&] { return Received().contains(QStringLiteral("SPSO! 401")); })) << "disabled boxes keep their bits";

    // Program 5.
    w->cboProgram->setCurrentIndex(5);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test emits it itself. The same pair of calls stands wherever a combo box is used here.
    emit w->cboProgram->activated(5);
    ASSERT_TRUE(WaitFor([&] { return w->windowTitle().endsWith(TextWith(4204, QStringLiteral("5"))); }));
    EXPECT_EQ(w->windowTitle(), Text(4200) + QStringLiteral(" - ") + TextWith(4204, QStringLiteral("5")));
    EXPECT_TRUE(w->chkResetProgram->isVisible());
    EXPECT_EQ(w->chkResetProgram->text(), TextWith(4212, QStringLiteral("3"), Text(4201)));
    EXPECT_EQ(station->program(), 5);

    // Quit: test mode off, then the program at start.
    Received();
    // The click only asks for the end; the window disappears later, after TEST! 0 and PRNR! 3 have
    // gone out. Leaving the test mode has to come before the change of program.
    w->CancelButton->click();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    const QStringList last = Received();
    ASSERT_GE(last.size(), 2);
    // Commands of the last tick may still precede them, so only the final two are compared.
    EXPECT_EQ(last.mid(last.size() - 2), (QStringList{"TEST! 0", "PRNR! 3"}));
    EXPECT_EQ(station->program(), 3);
    EXPECT_EQ(commContext().intReportTimeouts, -1);
    // Closing stores the state of the check box, here the default "1", for the next time the
    // window opens.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("NumericTestOperationResetProgram"), QString()), QStringLiteral("1"));
    DumpFrames(QStringLiteral("spstest_lamps"));
}

// Closing while the station is silent. close() does not remove the window at once: the tick first
// tries to end the test mode and lets the window go after the fourth failure.
TEST_F(ServiceWindows, PlcTestCloseBoxWaitsForTheTickAndSilenceShowsTheLabel)
{
    deviceList().slot(0).intTormP1 = 1;  // piezo: no Y tare
    QPointer<frmSpsTest> w = new frmSpsTest;
    // isVisibleTo() also works before show(), when isVisible() would be false for every control.
    EXPECT_FALSE(w->chkTaraY->isVisibleTo(w));
    w->show();
    // Silenced only after the constructor has had its answers, so the device error comes from the
    // running ticks.
    Silence();
    ASSERT_TRUE(WaitFor([&] { return w->labDeviceError->isVisible(); }));
    EXPECT_EQ(w->labDeviceError->text(), Text(4214));
    w->chkResetProgram->setChecked(false);
    w->close();  // the close box: refused while the test is active
    EXPECT_FALSE(w.isNull());
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); })) << "closes after the fourth failed exit";
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The unticked box is stored as "0" even though the test mode could not be ended properly.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("NumericTestOperationResetProgram"), QString()), QStringLiteral("0"));
    for (const QString& c : Received())
        EXPECT_FALSE(c.startsWith(QStringLiteral("TARA? Y")));
}

// ---- default initialisation and statistic reset ----

TEST_F(ServiceWindows, ResetDialogSelectionRules)
{
    // The kind decides title, texts and object name of the shared dialog class; here it is the
    // default initialisation.
    QPointer<frmReset> w = new frmReset(frmReset::Kind::DefaultInit);
    w->show();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmReset"));
    EXPECT_EQ(w->windowTitle(), Text(4860));
    EXPECT_EQ(w->labStation->text(),
              Text(4860) + QStringLiteral(" '") + Text(4853) + QStringLiteral(" Press'  (20240001)"));
    EXPECT_FALSE(w->cmdStartReset->isEnabled());
    for (int k = 0; k < 8; ++k) {
        // The temporary byte array lives until the end of this statement, long enough for the
        // lookup by name.
        QCheckBox* box = Child<QCheckBox>(w, QStringLiteral("chkProgram_%1").arg(k).toLatin1().constData());
        EXPECT_EQ(box->text(), Text(4851) + QStringLiteral(" %1").arg(k));
        box->click();
        EXPECT_TRUE(w->cmdStartReset->isEnabled());
        EXPECT_EQ(w->chkAllPrograms->isChecked(), k == 7) << k;
    }
    // Unticking one program clears the box for all. Clicking that box then ticks program 4 again,
    // and a second click clears all eight and disables the start.
    w->chkProgram[4]->click();
    EXPECT_FALSE(w->chkAllPrograms->isChecked());
    w->chkAllPrograms->click();
    EXPECT_TRUE(w->chkProgram[4]->isChecked());
    w->chkAllPrograms->click();
    EXPECT_FALSE(w->cmdStartReset->isEnabled());
    for (QCheckBox* box : w->chkProgram)
        EXPECT_FALSE(box->isChecked());
    w->chkProgram[2]->click();
    w->chkProgram[5]->click();
    DumpWindow(w, QStringLiteral("reset_selection"));
    delete w;
}

TEST_F(ServiceWindows, DefaultInitAsksRunsAndReleases)
{
    // Reserves the station first; that is why closing the dialog later sends MAST! 0 to release
    // it. The Received() after it drops the commands of the reservation.
    ASSERT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    Received();
    QPointer<frmReset> w = new frmReset(frmReset::Kind::DefaultInit);
    w->show();
    w->chkProgram[2]->click();
    w->chkProgram[5]->click();
    // No: nothing is sent.
    w->cmdStartReset->click();
    EXPECT_EQ(Received(), QStringList{"RDYM?"});
    ui->msgBoxAnswers << vbYes;
    w->cmdStartReset->click();
    // After RDYM? comes the same sequence that ProgramResetTest checks without the dialog, ending
    // with the program that was active before.
    EXPECT_EQ(Received(), (QStringList{"RDYM?", "PRNR?", "DEFP! 2", "DEFP! 5", "PRNR! 3"}));
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text, Text(4861));
    EXPECT_EQ(ui->boxes.last().caption, Text(4860));
    // The window can be used again after the run and stays open until it is cancelled.
    EXPECT_TRUE(w->isEnabled());
    w->cmdCancel->click();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(Received(), QStringList{"MAST! 0"});
    DumpFrames(QStringLiteral("reset_selection"));
}

TEST_F(ServiceWindows, StatisticResetRunsTheSixteenCommands)
{
    ASSERT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    station->execute("PRNR! 4");
    Received();
    QPointer<frmReset> w = new frmReset(frmReset::Kind::StatisticReset);
    w->show();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmStatisticReset"));
    w->chkProgram[0]->click();
    w->chkProgram[7]->click();
    ui->msgBoxAnswers << vbYes;
    w->cmdStartReset->click();
    const QStringList sent = Received();
    // Seventeen in all: RDYM? comes first, then UPDA! 0 and PRNR?, six commands for each of the
    // two programs, and at the end UPDA! 1 and PRNR! 4, so 1 + 2 + 12 + 2.
    ASSERT_EQ(sent.size(), 17);
    EXPECT_EQ(sent.first(), QStringLiteral("RDYM?"));
    EXPECT_EQ(sent.mid(1, 3), (QStringList{"UPDA! 0", "PRNR?", "PRNR! 0"}));
    // The index 15 skips RDYM?, the two opening commands and the twelve for programs 0 and 7,
    // which leaves the last two.
    EXPECT_EQ(sent.mid(15), (QStringList{"UPDA! 1", "PRNR! 4"}));
    EXPECT_EQ(ui->boxes.last().text, Text(4856));
    EXPECT_TRUE(w->cmdStartReset->isEnabled());
    // The close box releases the station just as the Cancel button does in the test before.
    w->close();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(Received(), QStringList{"MAST! 0"});
}

// ---- service menu ----

TEST_F(ServiceWindows, ServiceMenuPollsWritesAndQuits)
{
    station->setParameter("RESE", "1");
    // With the argument "3" the tab with index 3 is hidden; the test after this one passes no
    // argument and finds it visible.
    QPointer<frmService> w = new frmService(QStringLiteral("3"));
    // The constructor already switches the test mode on. Polling has not begun, so this is the one
    // command so far and the tabs are still locked.
    EXPECT_EQ(Received(), QStringList{"TEST! 1"});
    EXPECT_FALSE(w->SSTab1->isTabVisible(3));
    EXPECT_FALSE(w->SSTab1->isEnabled());
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_TRUE(w->cboVerstaerkertestYBereichsEndwertDMS->isVisibleTo(w));
    EXPECT_FALSE(w->cboVerstaerkertestYBereichsEndwertPiezo->isVisibleTo(w));
    w->show();
    // Enabled tabs mean that a first complete tick is through, so the RESE answer 1 has already
    // turned the lamp green.
    ASSERT_TRUE(WaitFor([&] { return w->SSTab1->isEnabled(); }));
    EXPECT_EQ(ButtonColor(w->cmdRESE), kGreen);
    DumpWindow(w, QStringLiteral("service_tab0"));

    w->cboVerstaerkertestXBereichsEndwert->setCurrentIndex(1);
    emit w->cboVerstaerkertestXBereichsEndwert->activated(1);
    Received();
    // Waits for the value in the station itself, which proves that the write arrived and not
    // merely that the control changed.
    ASSERT_TRUE(WaitFor([&] { return station->parameter("BERX") == "1"; }));
    // The calibration tab has its own combo box for the X range; it follows once the value has
    // been read back.
    ASSERT_TRUE(WaitFor([&] { return w->cboKalTestXKanalMessbereich->currentIndex() == 1; }));

    w->cboGeraetetypRbd->setCurrentIndex(1);
    emit w->cboGeraetetypRbd->activated(1);
    // Clinch changes at once, before any tick, because the choice of RBD pulls it along. Both
    // values then reach the station.
    EXPECT_EQ(w->cboGeraetetypClinch->currentText(), QStringLiteral("Ein"));
    ASSERT_TRUE(WaitFor([&] { return station->parameter("FRBD") == "1" && station->parameter("CLIN") == "1"; }));

    // Default initialisation asks first; No is the default.
    w->cmdInit->click();
    EXPECT_EQ(ui->boxes.last().caption, QStringLiteral("Grundinitialisierung druchführen"));
    ui->msgBoxAnswers << vbYes;
    w->cmdInit->click();
    ASSERT_TRUE(WaitFor([&] { return !w->labDefa->isHidden(); }));

    // OK only requests the end. The next tick sends TEST! 0 and closes the window, so that must be
    // the last command received.
    w->cmdOk->click();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(Received().last(), QStringLiteral("TEST! 0"));
    EXPECT_EQ(station->parameter("TEST"), QByteArray("0"));
    EXPECT_EQ(commContext().intReportTimeouts, -1);
    DumpFrames(QStringLiteral("service_tab0"));
}

TEST_F(ServiceWindows, ServiceMenuSilentStationShowsTheDeviceError)
{
    QPointer<frmService> w = new frmService;
    EXPECT_TRUE(w->SSTab1->isTabVisible(3));
    w->show();
    // The first tick has to be complete before the station falls silent, so that the error shown
    // later comes from polling and not from loading.
    ASSERT_TRUE(WaitFor([&] { return w->SSTab1->isEnabled(); }));
    Silence();
    ASSERT_TRUE(WaitFor([&] { return w->labDeviceError->isVisible(); }));
    EXPECT_EQ(w->labDeviceError->text(), QStringLiteral("Gerätefehler!"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    w->cmdOk->click();
    EXPECT_FALSE(w.isNull()) << "the tick tries to end the test mode first";
    // The session counts the failed attempts to end the test mode. Once kExitAttempts is reached,
    // the next click on OK closes the window without another exchange.
    ASSERT_TRUE(WaitFor([&] { return w->session().exitFailures() >= ServiceMenuSession::kExitAttempts; }));
    w->cmdOk->click();
    EXPECT_TRUE(WaitFor([&] { return w.isNull(); }));
}

// One entry for each window name. frmReset and frmStatisticReset are two names of one class, so
// both have to be registered.
TEST_F(ServiceWindows, WindowsAreRegisteredByTheirNames)
{
    sub_ServiceRegisterModalForms();
    for (const char* name : {"frmSCPI", "frmSpsTest", "frmReset", "frmStatisticReset", "frmService"})
        EXPECT_TRUE(fkt_SystemIsModalFormRegistered(QLatin1String(name))) << name;
}

// ---- layout ----

TEST_F(ServiceWindows, EveryWindowReadsWholeWithLongValuesInEveryLanguage)
{
    // A station named with the most characters a name has, every optional control shown and the values
    // as long as the station sends them.
    deviceList().slot(0).strCaption = LongestName(10);
    appSettings().bytCommandCounter = 1;
    station->setParameter("SPSI", "511");
    // The highest raw number on both channels brings up both overload labels, which the PLC part
    // below waits for; the long values also fill the raw value fields.
    station->setParameter("ROHW", "65535,-10000.000,V,65535,-10000.000,mV");
    station->setParameter("MESX", "-10000.000");
    station->setParameter("MESY", "-10000.000");
    station->setParameter("UINT", "-10.000,-10.000,-10.000,-10.000");
    station->setParameter("TOLX", "99999");
    station->setParameter("TOLY", "99999");
    // The full text TEST! 9 limits the refusal to the command line part; the TEST! 1 and TEST! 0
    // of the other windows still work.
    Refuse("TEST! 9");
    // The windows are built anew for each language, inside the loop, so that they load their texts
    // with the offset just set.
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        {
            // The command line with its counter controls, a failed and a good row, the failures and
            // the time of the run.
            QPointer<frmSCPI> w = new frmSCPI;
            w->show();
            // Of the four commands only TEST! 9 is refused, which gives the list a failed row
            // among good ones and makes the failure label visible.
            w->txtUebertragung->setText(QStringLiteral("INFO?#TEST! 9#PRNR?#RAWT? 1"));
            w->txtAnzCount->setValue(9999);
            // The count goes back to 1 before sending; otherwise the line would be repeated 9999
            // times. The widest values are filled in after the run for the same reason.
            w->txtAnzCount->setValue(1);
            w->cmdSend->click();
            ASSERT_TRUE(w->labError->isVisible());
            // Then every numeric field at the widest value it takes.
            FillWidestValues(w, {{QStringLiteral("txtAnzCount"), 0.0, 9999.0}, {QStringLiteral("txtDelay"), 0.0, 60000.0}});
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmSCPI_long"), {}, kCheckListCells));
            delete w;
        }
        {
            // The PLC test with the outputs enabled, an overload on both channels and the program
            // changed (so that the box to put the program back is shown).
            QPointer<frmSpsTest> w = new frmSpsTest;
            w->show();
            // Both labels have to be visible before the audit, since a hidden control would not
            // show whether it has room.
            ASSERT_TRUE(WaitFor([&] { return w->labXOver->isVisible() && w->labYOver->isVisible(); }));
            ui->msgBoxAnswers << vbYes;
            w->cmdEnableOutputs->click();
            w->cboProgram->setCurrentIndex(7);
            emit w->cboProgram->activated(7);
            // The box for putting the program back appears only after a change of program, so the
            // audit has to wait for it.
            ASSERT_TRUE(WaitFor([&] { return w->chkResetProgram->isVisible(); }));
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmSpsTest_long")));
            w->chkResetProgram->setChecked(false);
            w->CancelButton->click();
            ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
        }
        for (const auto kind : {frmReset::Kind::DefaultInit, frmReset::Kind::StatisticReset}) {
            QPointer<frmReset> w = new frmReset(kind);
            w->show();
            // The object name differs between the two kinds, which keeps their audit results
            // apart.
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, w->objectName() + QStringLiteral("_long")));
            delete w;
        }
        {
            // The service menu: its texts are German in every language; its values as long as they come.
            QPointer<frmService> w = new frmService;
            w->show();
            ASSERT_TRUE(WaitFor([&] { return w->SSTab1->isEnabled(); }));
            ui->msgBoxAnswers << vbYes;
            w->cmdInit->click();
            // The label for the finished initialisation is one of the optional controls and takes
            // up room on its tab only after the command has run.
            ASSERT_TRUE(WaitFor([&] { return !w->labDefa->isHidden(); }));
            FillWidestValues(w, {{QStringLiteral("txtToleranzbandBreiteWertX"), 0.0, 99999.0},
                                 {QStringLiteral("txtToleranzbandBreiteWertY"), 0.0, 99999.0}});
            // A tab widget shows one page at a time, so each page is brought to the front and
            // checked by itself. The window was made without an argument, so tab 3 is among them.
            for (int tab = 0; tab < w->SSTab1->count(); ++tab) {
                w->SSTab1->setCurrentIndex(tab);
                // Lets the new page be laid out before its controls are measured.
                QApplication::processEvents();
                EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmService_long_tab%1").arg(tab), {},
                                                           kCheckOneLanguage));
            }
            // The station answers here, so a single click is enough: the next tick ends the test
            // mode and closes the window before the next language begins.
            w->cmdOk->click();
            ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
        }
    }
    // The offset is global state that outlives the test; left on Italian, it would change the
    // texts later tests compare with.
    intTextOffset() = kTextOffsetEnglish;
}
