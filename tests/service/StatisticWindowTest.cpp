// The statistics dialog against the simulated station, its controls found by object name: the
// caption and button states after load, read and file load, the reservation held for one read, and
// the file round trip through its buttons. With TORMELLE_SCREENSHOT_DIR set the dialog is dumped
// after a read and after a load, with the saved file beside it and the print-out of the read.

#include "ServiceTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"

#include "devices/DeviceListView.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "reportengine/ReportEngine.h"
#include "service/frmStatistic.h"
#include "service/ServiceForms.h"
#include "service/modStatistic.h"
#include "records/AppState.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QRegularExpression>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Fixture for the dialog tests. SetUp prepares the simulated station, the selection and the
// settings, then shows a dialog built from them. A test that needs other starting values deletes w
// and builds the dialog again after changing them.
class StatisticWindow : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        deviceListView().intSelected = 0;
        deviceList().slot(0).strCaption = QStringLiteral("Press 1");
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs. It
        // then deletes a null pointer, which does nothing.
        ASSERT_TRUE(folder.isValid());
        appSettings().strLastStatisticDir = folder.path() + QLatin1Char('/');
        appSettings().bytDesigner = 1;
        station->config().name = QStringLiteral("Press 1");
        station->setParameter(0, "PNAM", "Housing");
        // These counters come back as 1520 and 12 in the first row, and the FSTX shares below as
        // 0.5 %, 0.2 % and 0 %.
        station->setProgramCounters(0, "1520,12,IO");
        station->setParameter(0, "FSTX", "0.5,0.2,0");
        station->setProgramCounters(1, "20000001,3");
        station->setParameter(3, "CLIN", "0");
        // Built last, because caption, read button and designer button depend on the selection and
        // settings made above.
        w = new frmStatistic;
        w->show();
    }
    void TearDown() override
    {
        // The QPointer is null if the test has already deleted the dialog, so this cannot delete
        // it twice.
        delete w.data();
        // The hook is set through a static call and would outlive the fixture, so it is cleared
        // here for the tests that follow.
        ReportEngine::setOptionsDialogHook({});
        ServiceTest::TearDown();
    }
    // Compares the three output buttons with the expected state. Designer has no argument of its
    // own because it must be enabled exactly when Print is. The text in where names the step in a
    // failure message.
    void ExpectButtons(bool save, bool print, const char* where)
    {
        EXPECT_EQ(w->cmdSave->isEnabled(), save) << where;
        EXPECT_EQ(w->cmdPrint->isEnabled(), print) << where;
        EXPECT_EQ(w->cmdDesigner->isEnabled(), print) << where;
    }

    QTemporaryDir folder;
    // Becomes null by itself when the dialog is deleted, which lets a test delete it early without
    // upsetting TearDown.
    QPointer<frmStatistic> w;
};

// Made of the caption of device slot 0 and, in brackets, the serial number that labSERN shows
// after a read.
const QString kStationCaption = QStringLiteral("Edit Statistic 'Station Press 1'  (20240001)");

}  // namespace

TEST_F(StatisticWindow, LoadsWithTheStationCaptionAndItsTexts)
{
    EXPECT_EQ(w->objectName(), "frmStatistic");
    EXPECT_EQ(w->windowTitle(), kStationCaption);
    EXPECT_EQ(w->fraStatisticValues->title(), "Statistic Values");
    EXPECT_EQ(w->cmdRead->text(), "Read Statistic");
    EXPECT_EQ(w->cmdLoad->text(), "Load");
    EXPECT_EQ(w->cmdSave->text(), "Save");
    EXPECT_EQ(w->cmdPrint->text(), "Print");
    EXPECT_EQ(w->cmdQuit->text(), "Quit");
    EXPECT_EQ(w->cmdDesigner->text(), "Designer");
    EXPECT_TRUE(w->cmdDesigner->isVisible());
    EXPECT_TRUE(w->cmdRead->isEnabled());
    ExpectButtons(false, false, "load");
    // These labels must stay hidden although their texts are filled; the read and load tests below
    // take the station name, serial number, path and checksum result from them.
    for (QLabel* label : {w->labSTAN, w->labSERN, w->labINFO, w->labDate, w->labFileName, w->labChecksum})
        EXPECT_FALSE(label->isVisible()) << label->objectName().toStdString();
}

TEST_F(StatisticWindow, WithoutSelectionOrDesignerSetting)
{
    delete w.data();
    // Index 0 is the first device, so -1 stands for no selection. The new dialog then has no
    // station in its caption and nothing to read from.
    deviceListView().intSelected = -1;
    appSettings().bytDesigner = 0;
    w = new frmStatistic;
    w->show();
    EXPECT_EQ(w->windowTitle(), "Edit Statistic");
    EXPECT_FALSE(w->cmdRead->isEnabled());
    EXPECT_FALSE(w->cmdDesigner->isVisible());
}

TEST_F(StatisticWindow, ReadHoldsTheReservationForThatReadOnly)
{
    // The result is dropped so that the list fetched after the click begins with the first command
    // of this read.
    Received();
    w->cmdRead->click();
    const QStringList sent = Received();
    // One opening command and three closing ones are looked at below, so fewer than four entries
    // could not satisfy the checks.
    ASSERT_GE(sent.size(), 4);
    EXPECT_EQ(sent.first(), "RDYM?");
    // indexOf gives -1 for a missing entry, so a missing UPDA! 0 fails. Without a reservation at
    // the start the pattern would find just the closing MAST! 0, which lies behind UPDA! 0, and
    // that fails too.
    EXPECT_TRUE(sent.indexOf("UPDA! 0") > sent.indexOf(QRegularExpression(QStringLiteral("^MAST! \\S+"))));
    // The order matters: UPDA! 1 takes back UPDA! 0 while the station is still reserved, and MAST!
    // 0 gives up the reservation as the last command.
    EXPECT_EQ(sent.mid(sent.size() - 3), (QStringList{"PRNR! 3", "UPDA! 1", "MAST! 0"}));
    EXPECT_EQ(w->windowTitle(), kStationCaption);
    ExpectButtons(true, true, "read");
    EXPECT_TRUE(w->isEnabled());
    ASSERT_EQ(w->lvwStatistic->topLevelItemCount(), 8);
    // Column 0 is skipped. Of the counters 1520,12,IO the two numbers appear as they are, and the
    // FSTX values gain a per cent sign.
    EXPECT_EQ(Row(w->lvwStatistic, 0).mid(1, 7), (QStringList{"Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %"}));
    EXPECT_EQ(Row(w->lvwStatistic, 1).value(3), "20000001");
    EXPECT_EQ(w->lvwStatistic->headerItem()->text(9), "");
    EXPECT_EQ(w->labSTAN->text(), "Press 1");
    EXPECT_EQ(w->labSERN->text(), "20240001");
    DumpWindow(w, QStringLiteral("statistic_read"));
    DumpFrames(QStringLiteral("statistic_read"));

    // A cancelled open dialog keeps the table and the save button.
    ui->fileDialogAnswers = {QString()};
    w->cmdLoad->click();
    // Even a cancelled load takes the station out of the caption and switches Print and Designer
    // off, while the rows already read can still be saved.
    EXPECT_EQ(w->windowTitle(), "Edit Statistic");
    ExpectButtons(true, false, "cancelled load");
    EXPECT_EQ(w->lvwStatistic->topLevelItemCount(), 8);
}

TEST_F(StatisticWindow, FailedReadDisablesTheOutputButtons)
{
    // The station refuses the query for the program name, so the read breaks off after it has
    // begun.
    Refuse("PNAM?");
    w->cmdRead->click();
    EXPECT_EQ(w->windowTitle(), "Edit Statistic");
    ExpectButtons(false, false, "failed read");
    EXPECT_TRUE(w->isEnabled());
    // The reservation has to be given up on the failure path as well, or the station would stay
    // reserved after the broken read.
    EXPECT_EQ(Received().last(), "MAST! 0");
}

TEST_F(StatisticWindow, SavedFileLoadsIntoTheDialog)
{
    w->cmdRead->click();
    const QString path = folder.filePath(QStringLiteral("statistic_saved.stk"));
    // Two answers for two dialogs: Save takes the first path and Load the second, so the file just
    // written is the one loaded.
    ui->fileDialogAnswers = {path, path};
    w->cmdSave->click();
    ASSERT_TRUE(QFile::exists(path));
    w->cmdLoad->click();
    // The expected caption goes through the same shortening to 60 characters, because the length
    // of the temporary path differs between machines. labFileName holds the path unshortened.
    EXPECT_EQ(w->windowTitle(), "Edit Statistic from File '" + fkt_FileCompactPath(path, 60) + "'");
    // After a load the buttons differ from those after a read: the data can be printed but not
    // saved again.
    ExpectButtons(false, true, "load");
    EXPECT_EQ(w->labFileName->text(), path);
    EXPECT_EQ(w->labChecksum->text(), "OK");
    EXPECT_EQ(Row(w->lvwStatistic, 0).mid(1, 5), (QStringList{"Housing", "0", "1520", "12", "0.5 %"}));
    DumpWindow(w, QStringLiteral("statistic_loaded"));
    const QString out = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        // QFile::copy does not overwrite an existing file, so the copy of an earlier run has to go
        // first.
        QFile::remove(QDir(out).filePath(QStringLiteral("statistic_saved.stk")));
        QFile::copy(path, QDir(out).filePath(QStringLiteral("statistic_saved.stk")));
    }
}

TEST_F(StatisticWindow, ReadStatisticsPrintIntoPdf)
{
    w->cmdRead->click();
    ASSERT_TRUE(w->cmdPrint->isEnabled());
    // Reset before printing, so that the page texts examined below belong to this report.
    resetReportEngine();
    const QString pdf = folder.filePath(QStringLiteral("report_statistic_read_en.pdf"));
    // Takes the place of the options dialog and sends the report to a PDF file. The path is
    // captured by value because the hook stays set until TearDown, after the local variable is
    // gone.
    ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        return 0;
    });
    w->cmdPrint->click();
    ASSERT_TRUE(QFile::exists(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with this signature, which tells a real document from an empty or foreign
    // file.
    EXPECT_TRUE(file.read(4) == "%PDF");
    // The wording is checked in the engine's page texts, since text inside a PDF is usually
    // compressed and cannot be searched as plain bytes.
    const QString text = reportEngine().pageTexts().join(QLatin1Char('\n'));
    for (const char* expected : {"Edit Statistic", "Press 1", "20240001", "Housing", "1520", "0.5 %", "20000001"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    EXPECT_TRUE(w->isEnabled());
    const QString out = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        QFile::remove(QDir(out).filePath(QStringLiteral("report_statistic_read_en.pdf")));
        QFile::copy(pdf, QDir(out).filePath(QStringLiteral("report_statistic_read_en.pdf")));
    }
}

TEST_F(StatisticWindow, EveryColumnReadsWholeWithTheLongestValuesInEveryLanguage)
{
    // Every column shown (trend and clinch evaluations), each program named with the most characters a
    // name has, counters of eight digits and shares of a hundred per cent.
    deviceList().slot(0).strCaption = LongestName(10);
    // Eight programs fill the eight rows of the table. The names run from WELLENDICHT0 to
    // WELLENDICHT7, twelve characters each.
    for (int n = 0; n < 8; ++n) {
        station->setParameter(n, "PNAM", QStringLiteral("WELLENDICHT%1").arg(n).toLatin1());
        station->setProgramCounters(n, "99999999,99999999");
        station->setParameter(n, "FSTX", "100.0,100.0,100.0");
        station->setParameter(n, "HSTX", "100.0");
        station->setParameter(n, "TSTX", "100.0");
        station->setParameter(n, "DSTX", "100.0,100.0");
        station->setParameter(n, "CLIN", "1");
        station->setParameter(n, "FRBD", "1");
    }
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The dialog is built anew after the language change, so that its captions and column
        // headings are those of the language under test.
        delete w.data();
        w = new frmStatistic;
        w->show();
        w->cmdRead->click();
        ASSERT_EQ(w->lvwStatistic->topLevelItemCount(), 8);
        // Lets pending layout and paint events finish before the positions are measured.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmStatistic_long"), {}, kCheckListCells));
    }
    // The offset is shared by the whole program, and other tests compare English texts.
    intTextOffset() = kTextOffsetEnglish;
}

// Opened by name from the main window, the statistics window stands over it, and what it opens itself
// (the file dialog of Load, a message box) stands over the statistics window, not behind it.
TEST_F(StatisticWindow, OpenedByNameItStandsOverItsWindowAndItsBoxesOverIt)
{
    // The fixture's dialog has to go, so that the frmStatistic looked up by name below is the one
    // showModalForm opens.
    delete w.data();
    QDialog main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.show();
    QApplication::processEvents();
    appState().lngOwnerHwnd = WindowHandle(&main);
    // Replaces the scripted answers used by the other tests with real dialogs and boxes, since
    // only real windows have an owner to check.
    setUiServices(std::make_unique<WidgetUiServices>());
    sub_ServiceRegisterModalForms();
    // Gives the object name of a window's parent, or an empty string without window or parent, so
    // a window that never appeared fails the comparison at the end.
    const auto ownerOf = [](QWidget* window) { return window && window->parentWidget() ? window->parentWidget()->objectName() : QString(); };
    QString statisticOwner, fileDialogOwner, boxOwner;
    // Queued before showModalForm, which blocks until the window closes; its event loop then runs
    // this whole sequence.
    QTimer::singleShot(0, [&] {
        const auto shown = [] { return qobject_cast<frmStatistic*>(LoadedForm(QStringLiteral("frmStatistic"))); };
        (void)QTest::qWaitFor([&] { return shown() && shown()->isVisible(); }, 5000);
        frmStatistic* statistic = shown();
        if (!statistic)
            return;
        statisticOwner = ownerOf(statistic);
        // Queued before the click for the same reason: the click returns after the file dialog has
        // closed, so whatever closes it must already be waiting.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                fileDialogOwner = ownerOf(dialog);
                // Cancelling ends the file dialog's loop and lets the click on Load return.
                dialog->reject();
            }
        });
        statistic->cmdLoad->click();
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxOwner = ownerOf(box);
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Raised through the UI services rather than by the window itself, so the box has to find
        // the statistics window as its owner.
        uiServices().msgBox(QStringLiteral("Error"), vbExclamation, QStringLiteral("Statistic"));
        // Closes the window, which lets showModalForm return to the test.
        statistic->cmdQuit->click();
    });
    EXPECT_TRUE(uiServices().showModalForm(QStringLiteral("frmStatistic"), QString()));
    EXPECT_EQ(statisticOwner, QStringLiteral("frmMain"));
    EXPECT_EQ(fileDialogOwner, QStringLiteral("frmStatistic"));
    EXPECT_EQ(boxOwner, QStringLiteral("frmStatistic"));
    // The main dialog is a local object and is destroyed on return, so its handle must not remain
    // as owner.
    appState().lngOwnerHwnd = 0;
}
