// The protocol search window offscreen: its load with and without stored view values, texts in two
// languages, the date presets, both searches over a fixture tree, the manual tab (folder step, toggle,
// path field), sorting, layout on resize, closing in the main program and in a protocol-viewer
// instance, and one walk at a time. With TORMELLE_SCREENSHOT_DIR set the window is saved there.

#include "ProtocolFixtures.h"
#include "common/TestSupport.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/HelpService.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

using Keys = QList<QPair<QByteArray, QByteArray>>;

// Builds the keys of one cycle protocol with fixed values except for the three the tests tell
// files apart by: result, batch and index. Time must stay the first entry, because
// FoundProtocolsAreInTheOrderOfTheirTimes replaces keys[0].
Keys Basic(const QByteArray& result, const QByteArray& batch, const QByteArray& index)
{
    return {{"Time", "15.05.2024 10:00:00"}, {"Component", "Door"}, {"Batch", batch},  {"Index", index},
            {"Device", "12345678"},          {"Caption", "Press 1"}, {"ProgramNo", "2"}, {"ProgramName", "Rivet"},
            {"Result", result}};
}

// Gives each test its own temporary data folder, a recorder for the calls to the user interface
// services and a list of the reported errors. The hooks it sets (clock, pump interval, reporter,
// services) are global, so SetUp and TearDown must stay in step.
class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        resetAppSettings();
        // Set after the reset, so that the window finds the test's own folder as the data folder.
        appSettings().strDataDir = data;
        ui = &PrepareSearchWindow();
        // The reporter writes into this fixture's list through this, so it must be taken out again
        // before the fixture is gone; TearDown does that.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        // The window goes first, while the services and the reporter it may still call are in
        // place. When a test has already closed it the pointer is null, and deleting null does
        // nothing.
        delete window.data();
        setProtocolSearchClock({});
        setProtocolSearchPumpMs(kProtocolSearchPumpMs);
        setErrorReporter({});
        setUiServices(nullptr);
        appState().bProtocolViewer = false;
    }

    // Writes the common file tree. The three cycle files and the group file under the date folders
    // are what the two searches find; top.qpo and top.qpg lie directly in the data folder, where
    // the manual list shows them and the searches don't. Counts in the tests rest on this: 3
    // cycles, 1 group, 1 file of each kind at the top.
    void Tree()
    {
        // This file lies in the folder of 14 May although its Time key says 15 May.
        // SingleSearchFillsTheListAndTheCountLine depends on that difference.
        WriteTreeFile(data, QStringLiteral("2024/0514/Door/a.qpo"), CycleProtocolText(Basic("IO", "K07", "1")));
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/b.qpo"), CycleProtocolText(Basic("NIO", "K08", "2")));
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/c.qpo"), CycleProtocolText(Basic("IO", "K07", "3")));
        WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/g.qpg"),
                      GroupProtocolText({{"Result", "IO"}, {"Component", "Door"}, {"Circle", "1.5"}},
                                        {{"Devices", "2,2"}, {"Remark", "grp"}}));
        WriteTreeFile(data, QStringLiteral("top.qpo"), CycleProtocolText(Basic("NV", "K09", "4")));
        WriteTreeFile(data, QStringLiteral("top.qpg"), GroupProtocolText({{"Result", "NIO"}, {"Circle", "2"}}, {}));
    }

    // Shows the window and runs the waiting events once, so what the load has queued is done
    // before a test looks. The fixture tracks one window, so the former one has to be gone before
    // the next Open.
    frmProtocolSearch* Open()
    {
        window = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        return window.data();
    }

    static QString Panel1(frmProtocolSearch* w) { return w->sbPanel1->text(); }

    QTemporaryDir dir;
    QString data;
    RecordingUiServices* ui = nullptr;
    QStringList reports;
    // Turns null by itself when the window is destroyed, which is how the tests see that a close
    // has really ended it.
    QPointer<frmProtocolSearch> window;
};

}  // namespace

// Checks the complete state after a load without stored view values, then opens a second window to
// see the German texts.
TEST_F(SearchWindow, FirstOpenShowsTheDefaultsAndListsTheDataFolder)
{
    Tree();
    frmProtocolSearch* w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Search Protocols"));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->SSTab1->tabText(0), QStringLiteral("Search Measurement Protocols"));
    EXPECT_EQ(w->SSTab1->tabText(2), QStringLiteral("Manual Selection"));
    EXPECT_EQ(w->cboDate->currentText(), QStringLiteral("any date"));
    // Index 8 is the last of the nine date entries, the one cboDate shows as "any date"; its range
    // starts on 1 January 2003.
    EXPECT_EQ(w->cboGroupDate->currentIndex(), 8);
    EXPECT_EQ(w->dtpDateFrom->date(), QDate(2003, 1, 1));
    // 15 May 2024 counts as today in these tests; the same day is handed to
    // ProtocolSearchDatePreset further down.
    EXPECT_EQ(w->dtpDateTo->date(), QDate(2024, 5, 15));
    EXPECT_TRUE(w->dtpDateFrom->isChecked());
    EXPECT_EQ(w->cboResult->currentText(), QStringLiteral("OK and NOK"));
    EXPECT_EQ(w->cboGroupResult->currentIndex(), 2);
    // The station kind is the row at the top of the scrolled list, so scroll value 0 means the
    // station name and 1 the serial number.
    EXPECT_EQ(w->lstStationType->verticalScrollBar()->value(), 0);
    EXPECT_EQ(w->lstStationType->item(0)->text(), QStringLiteral("Station name:"));
    EXPECT_EQ(w->lstStationType->item(1)->text(), QStringLiteral("TARVENTIS 4720-SN:"));
    for (QCheckBox* c : {w->chkOpenAllProtocols, w->chkOpenAllGroupProtocols, w->chkOpenAllManualProtocols})
        EXPECT_EQ(c->checkState(), Qt::Checked);
    for (QLineEdit* t : {w->txtComponent, w->txtCharge, w->txtSerialNo, w->txtProgramNo, w->txtProgramName,
                         w->txtStation, w->txtGroupComponent, w->txtGroupCharge, w->txtGroupSerialNo})
        EXPECT_EQ(t->text(), QStringLiteral("*"));
    EXPECT_EQ(w->tglProtocolTyp->text(), QStringLiteral("Single protocol files"));
    // No search has run yet, so there is nothing to open here, while the manual tab has already
    // listed the data folder during the load.
    EXPECT_FALSE(w->cmdOpen->isEnabled());
    EXPECT_TRUE(w->cmdManualOpen->isEnabled());
    // The manual list stays in one folder: of the whole tree it shows top.qpo, without the files
    // below 2024 and without the group file top.qpg.
    EXPECT_EQ(w->manualRows()->count(), 1);
    EXPECT_EQ(w->manualRows()->text(0, 11), QStringLiteral("top.qpo"));
    // The count line belongs to the tab in front. It says 0 for the search tab although the manual
    // list already has a row.
    EXPECT_EQ(Panel1(w), QStringLiteral("0 measurement protocols found."));
    EXPECT_EQ(w->sbPanel2->text(), QStringLiteral("Path: ") + data);
    EXPECT_EQ(w->strSearchPath, data);
    EXPECT_EQ(w->txtPath->text(), data);
    // -1 means that the lists are filled and may be sorted; the value is 0 while a search runs and
    // after a load that broke off.
    EXPECT_EQ(w->intListsReady, -1);
    EXPECT_EQ(appState().bytActiveFormId, frmProtocolSearch::kFormId);
    EXPECT_EQ(w->protocolRows()->headers().at(1), QStringLiteral("Measurement date"));
    // A column is hidden by giving it the width 0, so the checks for hidden columns read the
    // section size.
    EXPECT_EQ(w->lvwProtocols->header()->sectionSize(12), 0);
    EXPECT_EQ(w->lvwGroupProtocols->header()->sectionSize(9), 0);
    EXPECT_EQ(w->cmdTormelleDataDir->toolTip(), QStringLiteral("Back to  DATA standard directory..."));
    DumpWindow(w, QStringLiteral("search_loaded"));

    // The next check needs a window that loads after the language has changed, so this one has to
    // go first.
    delete w;
    intTextOffset() = 0;
    w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Protokolle suchen"));
    EXPECT_EQ(w->SSTab1->tabText(0), QStringLiteral("Messprotokolle Suchen"));
    EXPECT_EQ(w->tglProtocolTyp->text(), QStringLiteral("Einzelprotokolldateien"));
    DumpWindow(w, QStringLiteral("search_loaded_de"));
}

TEST_F(SearchWindow, AMissingDataFolderStartsAtTheProgramFolder)
{
    appSettings().strDataDir = dir.path() + QStringLiteral("/none");
    frmProtocolSearch* w = Open();
    // The search path is kept with the platform's own separators, so the expected folder is
    // converted before the comparison.
    EXPECT_EQ(w->strSearchPath, QDir::toNativeSeparators(appPaths().strProgramDir));
}

// Follows the view values both ways: values stored beforehand must show in the controls, and a
// close must write back the changed ones as well as those left alone.
TEST_F(SearchWindow, StoredViewValuesComeBackAndAreStoredAtClose)
{
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchDateIndex"), QStringLiteral("1"));
    // -1 is a value of its own, no entry selected, and must not be replaced by the default entry
    // 8.
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchGroupDateIndex"), QStringLiteral("-1"));
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchStationTypeIndex"), QStringLiteral("2"));
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchProtocolLoadOptions"), QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchGroupProtocolLoadOptions"), QStringLiteral("2"));
    frmProtocolSearch* w = Open();
    EXPECT_EQ(w->cboDate->currentIndex(), 1);
    EXPECT_EQ(w->dtpDateFrom->date(), QDate(2024, 5, 15));
    EXPECT_EQ(w->cboGroupDate->currentIndex(), -1);
    EXPECT_EQ(w->lstStationType->verticalScrollBar()->value(), 2);
    EXPECT_EQ(w->chkOpenAllProtocols->checkState(), Qt::Unchecked);
    // The stored 2 comes back as partially checked, although Qt's own number for that state is 1
    // and its 2 means checked. The stored number must therefore be translated and not cast to
    // Qt::CheckState.
    EXPECT_EQ(w->chkOpenAllGroupProtocols->checkState(), Qt::PartiallyChecked);
    // Nothing was stored for this box, so it keeps its default.
    EXPECT_EQ(w->chkOpenAllManualProtocols->checkState(), Qt::Checked);

    // Three controls are changed and the others left alone. The group date without a selection
    // must therefore be stored as -1 again and the group box as 2.
    w->cboDate->setCurrentIndex(6);
    w->lstStationType->verticalScrollBar()->setValue(1);
    w->chkOpenAllManualProtocols->setChecked(false);
    w->close();
    // Lets the close run to its end before the stored values are read.
    QApplication::processEvents();
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchDateIndex"), {}), QStringLiteral("6"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchGroupDateIndex"), {}), QStringLiteral("-1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchStationTypeIndex"), {}), QStringLiteral("1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchProtocolLoadOptions"), {}), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchGroupProtocolLoadOptions"), {}), QStringLiteral("2"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("ProtocolSearchManualProtocolLoadOptions"), {}), QStringLiteral("0"));
}

// The stored index 12 lies outside the nine date entries, so the load breaks off at that point
// with one report. What came before it stands (title, date entries), what comes after is missing:
// the manual list is empty although the folder holds top.qpo. The window itself stays open and
// usable.
TEST_F(SearchWindow, ABadStoredValueEndsTheLoadWithAReport)
{
    Tree();
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchDateIndex"), QStringLiteral("12"));
    frmProtocolSearch* w = Open();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("frmProtocolSearch - Form_Load"))) << reports[0].toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Search Protocols"));
    EXPECT_EQ(w->cboDate->count(), 9);
    EXPECT_EQ(w->manualRows()->count(), 0);
    EXPECT_EQ(w->intListsReady, 0);
    // Sorting stays refused until a search ends: the list keeps its order by time.
    w->lvw_ColumnClick(w->lvwProtocols, 4);
    // Column 1 is the measurement time, by which the lists are sorted from the start. The click on
    // column 4 must have changed neither column nor direction.
    EXPECT_EQ(w->protocolRows()->sortColumn(), 1);
    EXPECT_EQ(w->protocolRows()->sortOrder(), Qt::AscendingOrder);
    w->cmdProtocolSearch->click();
    // A search that ends sets the flag, so the window recovers from the broken load without being
    // opened again.
    EXPECT_EQ(w->intListsReady, -1);
}

// Goes through each preset on four different days. The expected dates come from
// ProtocolSearchDatePreset itself, so the test proves that the pickers take over its results; the
// dates as such can be read in the text file written at the end.
TEST_F(SearchWindow, DatePresetsFillBothPickers)
{
    frmProtocolSearch* w = Open();
    // The days stress the calendar arithmetic: a Wednesday, a Sunday, a day so early in January
    // that a month back lies in the former year, and 31 March, where the month before has just 29
    // days.
    const QDate days[] = {QDate(2024, 5, 15), QDate(2024, 5, 19), QDate(2024, 1, 10), QDate(2024, 3, 31)};
    QByteArray lines;
    for (const QDate& today : days) {
        setProtocolSearchClock([today] { return today; });
        for (int i = 0; i < kDatePresetCount; ++i) {
            // The box is cleared first, since the check below would otherwise pass even if the
            // preset left the box alone.
            w->dtpGroupDateTo->setChecked(false);
            w->cboGroupDate->setCurrentIndex(i);
            // Changing the index in code does not make a combo box emit activated, so the handler
            // is called directly.
            w->cboGroupDate_Click();
            QDate from, to;
            ASSERT_TRUE(ProtocolSearchDatePreset(i, today, &from, &to));
            EXPECT_EQ(w->dtpGroupDateFrom->date(), from);
            EXPECT_EQ(w->dtpGroupDateTo->date(), to);
            EXPECT_TRUE(w->dtpGroupDateTo->isChecked());
            // One line for each day and preset: the day, the preset's index, the first and the
            // last date, all dates in ISO form.
            lines += (today.toString(Qt::ISODate) + QStringLiteral(" %1 ").arg(i) + from.toString(Qt::ISODate)
                      + QLatin1Char(' ') + to.toString(Qt::ISODate) + QLatin1Char('\n'))
                         .toLatin1();
        }
    }
    // No entry selected: the pickers keep their dates.
    w->cboDate->setCurrentIndex(-1);
    const QDate before = w->dtpDateFrom->date();
    w->cboDate_Click();
    EXPECT_EQ(w->dtpDateFrom->date(), before);
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QFile f(folder + QStringLiteral("/search_presets.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
}

// Runs one window through several searches in a row, so each step keeps the criteria of the step
// before it unless it sets them again. The From date of 15 May, for example, stays in force down
// to the station checks.
TEST_F(SearchWindow, SingleSearchFillsTheListAndTheCountLine)
{
    Tree();
    frmProtocolSearch* w = Open();
    // The pattern is in lower case and the files say K07, so a hit shows that case is ignored.
    // Files a and c match, b with K08 does not.
    w->txtCharge->setText(QStringLiteral("k07"));
    QTest::keyClick(w->txtCharge, Qt::Key_Return);  // Enter in a criteria field searches
    ASSERT_EQ(w->protocolRows()->count(), 2);
    EXPECT_EQ(w->protocolRows()->text(0, 4), QStringLiteral("1"));
    EXPECT_EQ(w->protocolRows()->text(1, 4), QStringLiteral("3"));
    EXPECT_EQ(Panel1(w), QStringLiteral("2 measurement protocols found."));
    EXPECT_TRUE(w->cmdOpen->isEnabled());
    EXPECT_TRUE(w->cmdProtocolSearch->isEnabled());
    // Columns 12 and 13 must still be hidden after the search has filled the list, while a visible
    // one such as column 2 has a width.
    EXPECT_EQ(w->lvwProtocols->header()->sectionSize(12), 0);
    EXPECT_EQ(w->lvwProtocols->header()->sectionSize(13), 0);
    EXPECT_GT(w->lvwProtocols->header()->sectionSize(2), 0);
    EXPECT_EQ(w->intListsReady, -1);
    DumpWindow(w, QStringLiteral("search_found"));

    // One day with a picker's box cleared gives an open bound.
    w->dtpDateFrom->setDate(QDate(2024, 5, 15));
    // With From on 15 May, a.qpo drops out although its Time key names that day: the range is
    // compared with the day of the folder, and a.qpo lies in 0514. Files b and c remain, hence the
    // count of 2.
    w->dtpDateTo->setChecked(false);
    w->txtCharge->setText(QStringLiteral("*"));
    w->cmdProtocolSearch->click();
    EXPECT_EQ(w->protocolRows()->count(), 2);
    // Of the two rows left just b.qpo has the result NIO.
    w->cboResult->setCurrentIndex(kResultOnlyNok);
    w->cmdProtocolSearch->click();
    EXPECT_EQ(w->protocolRows()->count(), 1);

    // Nothing found: the count line says 0 and Open is disabled.
    w->txtCharge->setText(QStringLiteral("none"));
    w->cmdProtocolSearch->click();
    EXPECT_EQ(Panel1(w), QStringLiteral("0 measurement protocols found."));
    EXPECT_FALSE(w->cmdOpen->isEnabled());

    // Station kind from the top row of the station list.
    w->txtCharge->setText(QStringLiteral("*"));
    w->cboResult->setCurrentIndex(kResultBoth);
    // The list still stands on the station name, which is "Press 1" in each file, so this pattern
    // finds nothing.
    w->txtStation->setText(QStringLiteral("1234*"));
    w->cmdProtocolSearch->click();
    EXPECT_EQ(w->protocolRows()->count(), 0);
    // Row 1 turns the same pattern into one for the serial number, and "12345678" matches it in
    // both files of 15 May.
    w->lstStationType->verticalScrollBar()->setValue(1);
    w->cmdProtocolSearch->click();
    EXPECT_EQ(w->protocolRows()->count(), 2);

    // Open fills the protocol viewer (its own tests are in ProtocolViewerTest).
    w->cmdOpen->click();
    // The viewer does not go through the modal forms of the services. The search window locks its
    // tabs instead for as long as the viewer exists.
    EXPECT_TRUE(ui->modalForms.isEmpty());
    ASSERT_TRUE(frmProtocol::instance());
    // Both rows are handed over without a selection, because the box for opening all protocols is
    // checked by default.
    EXPECT_EQ(frmProtocol::instance()->rows()->count(), 2);
    EXPECT_FALSE(w->SSTab1->isEnabled());
    // The end of the viewer must reach the search window, or its tabs would stay locked.
    delete frmProtocol::instance();
    EXPECT_TRUE(w->SSTab1->isEnabled());
}

// There is one direction for the whole list and each click reverses it, whatever column is
// clicked. From ascending by column 1 the clicks on 4, 1 and 4 give descending, ascending,
// descending.
TEST_F(SearchWindow, SortingFlipsAtEveryClickAndSurvivesASearch)
{
    Tree();
    frmProtocolSearch* w = Open();
    w->cmdProtocolSearch->click();
    ASSERT_EQ(w->protocolRows()->count(), 3);
    w->lvw_ColumnClick(w->lvwProtocols, 4);
    EXPECT_TRUE(w->protocolRows()->sorted());
    EXPECT_EQ(w->protocolRows()->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(w->protocolRows()->text(0, 4), QStringLiteral("3"));
    w->lvw_ColumnClick(w->lvwProtocols, 1);
    EXPECT_EQ(w->protocolRows()->sortOrder(), Qt::AscendingOrder);
    w->lvw_ColumnClick(w->lvwProtocols, 4);
    EXPECT_EQ(w->protocolRows()->sortOrder(), Qt::DescendingOrder);
    // The new search refills the list, yet the chosen order must hold for the new rows too:
    // indexes 3, 2, 1.
    w->cmdProtocolSearch->click();
    EXPECT_TRUE(w->protocolRows()->sorted());
    EXPECT_EQ(w->protocolRows()->sortColumn(), 4);
    EXPECT_EQ(w->protocolRows()->text(0, 4), QStringLiteral("3"));
    EXPECT_EQ(w->protocolRows()->text(2, 4), QStringLiteral("1"));
}

TEST_F(SearchWindow, GroupSearchShowsItsCountOnItsTab)
{
    Tree();
    frmProtocolSearch* w = Open();
    w->SSTab1->setCurrentIndex(1);
    // Changing the tab rewrites the count line for the list on that tab.
    EXPECT_EQ(Panel1(w), QStringLiteral("0 group measurement protocols found."));
    // Key_Enter is the key of the number pad; the single search is tested with Key_Return. Both
    // must start a search.
    QTest::keyClick(w->txtGroupCharge, Qt::Key_Enter);
    ASSERT_EQ(w->groupRows()->count(), 1);
    // The file says 1.5; the list shows two decimals and the unit.
    EXPECT_EQ(w->groupRows()->text(0, 10), QStringLiteral("1.50 s"));
    EXPECT_EQ(Panel1(w), QStringLiteral("1 group measurement protocols found."));
    EXPECT_TRUE(w->cmdGroupOpen->isEnabled());
    EXPECT_TRUE(w->cmdGroupOpen->isVisible());
    EXPECT_EQ(w->lvwGroupProtocols->header()->sectionSize(8), 0);
    w->SSTab1->setCurrentIndex(0);
    // The group search must not have touched the other tab's count, which is still 0 because no
    // single search has run.
    EXPECT_EQ(Panel1(w), QStringLiteral("0 measurement protocols found."));
}

// Follows the search path and the list together through the ways of changing them: the toggle, the
// path field, the data folder button and the folder list. Each step starts from the folder and
// file kind the step before it left.
TEST_F(SearchWindow, ManualTabListsOneFolderOfEitherKind)
{
    Tree();
    frmProtocolSearch* w = Open();
    w->SSTab1->setCurrentIndex(2);
    EXPECT_TRUE(w->lvwFileManual->isVisible());
    EXPECT_EQ(Panel1(w), QStringLiteral("1 measurement protocols found."));
    // Columns 14 and 15 belong to group files: hidden here, in use once the toggle is pressed.
    EXPECT_EQ(w->lvwFileManual->header()->sectionSize(14), 0);
    // Pressing the toggle lists the same folder again for the other file kind.
    w->tglProtocolTyp->click();
    EXPECT_EQ(w->tglProtocolTyp->text(), QStringLiteral("Group protocol files"));
    ASSERT_EQ(w->manualRows()->count(), 1);
    EXPECT_EQ(w->manualRows()->text(0, 11), QStringLiteral("top.qpg"));
    EXPECT_EQ(w->manualRows()->text(0, 15), QStringLiteral("2.00 s"));
    EXPECT_EQ(Panel1(w), QStringLiteral("1 group measurement protocols found."));
    // Columns without a use for group files are closed, so one list serves both kinds.
    for (int c : {5, 6, 7, 8, 9, 12, 13})
        EXPECT_EQ(w->lvwFileManual->header()->sectionSize(c), 0) << c;
    EXPECT_GT(w->lvwFileManual->header()->sectionSize(14), 0);
    DumpWindow(w, QStringLiteral("search_manual_group"));

    // A folder typed into the path field: Enter lists it; a folder that does not exist changes nothing.
    const QString group = QDir::toNativeSeparators(data + QStringLiteral("/2024/0515/_Group_"));
    w->txtPath->setText(group);
    QTest::keyClick(w->txtPath, Qt::Key_Return);
    EXPECT_EQ(w->strSearchPath, group);
    EXPECT_EQ(w->manualRows()->text(0, 11), QStringLiteral("g.qpg"));
    EXPECT_EQ(w->dirManual->path(), group);
    // The folder does not exist, so path and rows stay as they are. The typed text stays in the
    // field as well, where the user can correct it.
    w->txtPath->setText(group + QStringLiteral("/missing"));
    QTest::keyClick(w->txtPath, Qt::Key_Return);
    EXPECT_EQ(w->strSearchPath, group);
    EXPECT_EQ(w->txtPath->text(), group + QStringLiteral("/missing"));
    EXPECT_EQ(w->manualRows()->count(), 1);

    // A text in brackets without a colon names the folder inside them.
    w->subProtocolSearchShowFolder(QStringLiteral("[") + data + QStringLiteral("]"));
    EXPECT_EQ(w->strSearchPath, data);
    // Back to the data folder, released toggle: single files again.
    w->tglProtocolTyp->click();
    w->cmdTormelleDataDirManual->click();
    EXPECT_EQ(w->manualRows()->text(0, 11), QStringLiteral("top.qpo"));
    EXPECT_EQ(w->lvwFileManual->header()->sectionSize(15), 0);
    // The folder list: choosing a subfolder lists it.
    for (int i = 0; i < w->dirManual->count(); ++i) {
        // trimmed() makes the comparison independent of blanks around the entry's text.
        if (w->dirManual->item(i)->text().trimmed() == QStringLiteral("2024")) {
            emit w->dirManual->itemActivated(w->dirManual->item(i));
            break;
        }
    }
    EXPECT_EQ(w->strSearchPath, QDir::toNativeSeparators(data + QStringLiteral("/2024")));
    // The folder 2024 holds just subfolders, so the list is empty and Open is locked. This also
    // shows that the list does not go into subfolders.
    EXPECT_EQ(w->manualRows()->count(), 0);
    EXPECT_FALSE(w->cmdManualOpen->isEnabled());
}

// Shrinks the window below its smallest size, then enlarges it and compares the controls with the
// sizes worked out from the window that really resulted.
TEST_F(SearchWindow, TheLayoutFollowsTheWindowSize)
{
    // Sizes are outer sizes (frame included), in twips.
    frmProtocolSearch* w = Open();
    const auto outer = [w] { return w->frameGeometry().size(); };
    w->resize(500, 400);
    // Two rounds, so that events posted while the first one runs are handled before the size is
    // read.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(outer().width(), TwipsToPixels(frmProtocolSearch::kMinWidth));
    EXPECT_EQ(outer().height(), TwipsToPixels(frmProtocolSearch::kMinHeight));
    // Adds to the present size, so the result is surely above the minimum and the controls have
    // room to move.
    w->resize(w->size() + QSize(TwipsToPixels(3000), TwipsToPixels(2000)));
    QApplication::processEvents();
    // The expected places are computed from the measured outer size and not from the requested
    // one. Pixels and twips are converted both ways with rounding, which is why the checks allow
    // one pixel.
    const double W = PixelsToTwips(outer().width());
    const double H = PixelsToTwips(outer().height());
    EXPECT_NEAR(w->lvwProtocols->width(), TwipsToPixels(W - 345), 1);
    EXPECT_NEAR(w->lvwProtocols->height(), TwipsToPixels(H - 3705), 1);
    EXPECT_NEAR(w->sbStatusBar->y(), TwipsToPixels(H - 840), 1);
    EXPECT_NEAR(w->cmdOpen->x(), TwipsToPixels(W - 3720), 1);
    // The file list takes half of the width beyond 9120 twips. With W = 12120 that is 3000 / 2 +
    // 4575 = 6075 twips.
    EXPECT_NEAR(w->lvwFileManual->width(), TwipsToPixels((W - 9120) / 2 + 4575), 1);
    // The criteria fields keep their width however large the window is.
    EXPECT_EQ(w->txtComponent->width(), TwipsToPixels(1815));
}

TEST_F(SearchWindow, CancelClosesTheWindowAndGivesTheMainWindowBack)
{
    frmProtocolSearch* w = Open();
    // The key goes to the window itself, so this covers the way from Escape to the cancel button
    // as well.
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    // Exactly one call that enables the main window's controls: a second one, or one that disables
    // them, would make the list differ.
    EXPECT_EQ(ui->controlsEnabled, QList<bool>{true});
    EXPECT_EQ(ui->mainToFrontCount, 1);
    EXPECT_EQ(appState().bytActiveFormId, 0);
    // Closing the search in the main program must not end the program.
    EXPECT_EQ(ui->mainCloseCount, 0);
}

// The same close has two meanings. In the main program it gives the main window's controls back;
// in a viewer instance it ends the program, seen here as a call that closes the main window.
TEST_F(SearchWindow, TheCloseBoxEnablesTheMainWindowOrEndsAViewerInstance)
{
    frmProtocolSearch* w = Open();
    w->close();  // as the close box does
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ui->controlsEnabled, QList<bool>{true});

    appState().bProtocolViewer = true;
    w = Open();
    w->close();  // as the close box does
    QApplication::processEvents();
    EXPECT_EQ(ui->mainCloseCount, 1);
    // The quit button of the manual tab must end the instance like the close box does. The counter
    // runs on, so the second end makes it 2.
    w = Open();
    w->cmdQuitManual->click();
    EXPECT_EQ(ui->mainCloseCount, 2);
}

// The search handles events while it runs, so clicks and closes can arrive in the middle of it.
// The test holds the window to two rules: a second search waits until the first has ended, and a
// close stops the walk before the window goes.
TEST_F(SearchWindow, ASecondActionWaitsForTheRunningWalkAndACloseCancelsIt)
{
    Tree();
    // With the three cycle files of the tree this makes the 203 rows expected below, and enough
    // work for events to be handled in between.
    for (int i = 0; i < 200; ++i)
        WriteTreeFile(data, QStringLiteral("2024/0514/Many/%1.qpo").arg(i), CycleProtocolText(Basic("IO", "K10", "x")));
    frmProtocolSearch* w = Open();
    // Messages that arrive while the search runs: a group search and a tab change.
    QStringList order;
    // The timer is due at once but fires when events are next handled, and that happens inside the
    // search started by the click below.
    QTimer::singleShot(0, w, [&] {
        EXPECT_TRUE(w->isBusy());
        EXPECT_EQ(w->intListsReady, 0);
        // This click returns without having searched; the empty group list proves it. The request
        // is kept and carried out later.
        w->cmdGroupProtocolSearch->click();
        order << QStringLiteral("clicked while busy");
        EXPECT_EQ(w->groupRows()->count(), 0);
    });
    // Returns when the waiting group search is done too, so both lists can be checked right after
    // it.
    w->cmdProtocolSearch->click();
    EXPECT_EQ(order, QStringList{QStringLiteral("clicked while busy")});
    EXPECT_EQ(w->protocolRows()->count(), 203);
    EXPECT_EQ(w->groupRows()->count(), 1);  // ran once the first search had ended
    EXPECT_FALSE(w->isBusy());

    // A close while a walk runs stops it; the window closes once it has stopped.
    setProtocolSearchPumpMs(0);
    // With the pump interval at 0 the walk gets to the waiting events as early as it can, so the
    // close arrives when one row at most has been added.
    QTimer::singleShot(0, w, [&] { w->close(); });
    w->cmdProtocolSearch->click();
    EXPECT_LE(w->protocolRows()->count(), 1);
    // The window must outlive the click, because its own search is still on the call stack when
    // the close comes. It goes in the event rounds that follow.
    EXPECT_FALSE(window.isNull());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

// While a search fills a list the list is not painted (the progress window shows how far it is);
// the filled list is painted once the search has ended, on either tab.
TEST_F(SearchWindow, AListIsPaintedOnlyOnceItsSearchHasEnded)
{
    Tree();
    frmProtocolSearch* w = Open();
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group ? "group" : "single");
        QTreeView* list = group ? w->lvwGroupProtocols : w->lvwProtocols;
        bool ranDuringSearch = false;
        // The checks run from inside the search. The flag records that they ran at all; without it
        // the test would pass even if the search never handled an event.
        QTimer::singleShot(0, w, [&] {
            ranDuringSearch = true;
            EXPECT_TRUE(w->isBusy());
            // Updates are switched off for the list while rows are added and must be on again
            // afterwards, or the filled list would stay unpainted.
            EXPECT_FALSE(list->updatesEnabled());
        });
        (group ? w->cmdGroupProtocolSearch : w->cmdProtocolSearch)->click();
        EXPECT_TRUE(ranDuringSearch);
        EXPECT_TRUE(list->updatesEnabled());
        EXPECT_GT((group ? w->groupRows() : w->protocolRows())->count(), 0);
    }
}

// Fills the lists with long texts and then has the layout of each tab audited at two window sizes
// in four languages.
TEST_F(SearchWindow, EveryTabReadsWholeInEveryLanguageWithTheLongestValues)
{
    // The values are long where users can type freely, such as component, batch and index, so that
    // captions and cells compete for the space.
    const Keys longest = {{"Time", "15.05.2024 23:59:59"},
                          {"Component", "Lagerschild Antriebsseite AS-2024"},
                          {"Batch", "Charge 2024-11-28 Linie 3 Los 177"},
                          {"Index", "AS2024-0000123456"},
                          {"Device", "10000032"},
                          {"Caption", "Einpress32"},
                          {"ProgramNo", "7"},
                          {"ProgramName", "WELLENDICHTM"},
                          {"Result", "NIO"}};
    for (int k = 0; k < 3; ++k)
        WriteTreeFile(data, QStringLiteral("2024/0515/Lagerschild Antriebsseite AS-2024/%1.qpo").arg(k), CycleProtocolText(longest));
    WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/g.qpg"),
                  GroupProtocolText({{"Result", "NIO"}, {"Component", "Lagerschild Antriebsseite AS-2024"}, {"Circle", "12.5"}},
                                    {{"Devices", "32,32"}, {"Remark", "Werkzeug getauscht 28.11."}}));
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The language is set before the window is opened, since the window takes its texts when
        // it loads.
        intTextOffset() = static_cast<int16_t>(language);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cmdProtocolSearch->click();
        w->cmdGroupProtocolSearch->click();
        EXPECT_EQ(w->protocolRows()->count(), 3);
        for (int tab = 0; tab < w->SSTab1->count(); ++tab) {
            w->SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmProtocolSearch_tab%1").arg(tab)));
        }
        // The lists' export menus speak the language, each entry its own text; the cycle list's also
        // opens the capability window for its cycles.
        for (bool group : {false, true}) {
            const QList<QAction*> entries = w->exportMenu(group)->actions();
            // The cycle list has a third entry for the capability window, which the group list
            // lacks.
            ASSERT_EQ(entries.size(), group ? 2 : 3);
            EXPECT_FALSE(entries[0]->text().isEmpty());
            EXPECT_NE(entries[0]->text(), entries[1]->text());
            // Compared with the text table and not with a fixed word, so the check holds in each
            // language of the loop.
            EXPECT_EQ(entries[0]->text(), fkt_SystemGetText(9280));
            if (!group) {
                EXPECT_EQ(entries[2]->text(), fkt_SystemGetText(9300));
            }
        }
        delete w;
    }
    // The offset is global and TearDown does not reset it, so the test puts English back itself.
    intTextOffset() = kTextOffsetEnglish;
}

// A list of more rows than a list view measures of itself: the row with the widest texts comes
// last, after many narrow ones, and each of its cells is whole in its column, in every language.
TEST_F(SearchWindow, TheWidestRowOfALongListIsWholeInEveryColumn)
{
    // One letter or digit in each free field keeps these rows as narrow as possible, so a column
    // sized by them alone would cut the wide row's texts.
    const Keys narrow = {{"Time", "01.01.2024 01:00:00"}, {"Component", "i"}, {"Batch", "1"},      {"Index", "1"},
                         {"Device", "1"},                 {"Caption", "i"},   {"ProgramNo", "1"}, {"ProgramName", "i"},
                         {"GroupCaption", "i"},           {"Result", "IO"},   {"Remark", "i"}};
    // Wide letters fill the text fields. The time in December, against 1 January in the narrow
    // files, puts this row last in the list, which is sorted by time.
    const Keys widest = {{"Time", "28.12.2024 23:58:58"},
                         {"Component", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
                         {"Batch", "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"},
                         {"Index", "WWWWWWWWWWWWWWWWW"},
                         {"Device", "88888888"},
                         {"Caption", "WWWWWWWWWW"},
                         {"ProgramNo", "888"},
                         {"ProgramName", "MMMMMMMMMMMM"},
                         {"GroupCaption", "WWWWWWWWWW"},
                         {"Result", "NIO"},
                         {"Remark", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}};
    const QByteArray narrowText = CycleProtocolText(narrow);
    // By default a Qt header looks at 1000 rows at most when it fits a column to its contents.
    // With 1100 narrow rows in front, the wide row lies beyond that limit.
    for (int k = 0; k < 1100; ++k)
        WriteTreeFile(data, QStringLiteral("2024/0515/i/%1.qpo").arg(k, 4, 10, QLatin1Char('0')), narrowText);
    WriteTreeFile(data, QStringLiteral("2024/0515/i/WWWWWWWWWWWWWWWW.qpo"), CycleProtocolText(widest));
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        SCOPED_TRACE(language);
        intTextOffset() = static_cast<int16_t>(language);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cmdProtocolSearch->click();
        const ProtocolRowModel* rows = w->protocolRows();
        ASSERT_EQ(rows->count(), 1101);
        // Finds the wide row by its component text, then compares each visible column with the
        // width that row's cell asks for. The same check serves the search list and the viewer.
        const auto expectWhole = [](QTreeView* list, const ProtocolRowModel* rows, const char* name) {
            int wide = -1;
            for (int r = 0; r < rows->count() && wide < 0; ++r)
                if (rows->rowTexts(r).contains(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")))
                    wide = r;
            // Makes sure the row really stands behind the first 1000; nearer to the top the width
            // checks would prove nothing.
            ASSERT_GE(wide, 1000) << name;
            const QHeaderView* header = list->header();
            for (int c = 0; c < header->count(); ++c) {
                if (header->sectionSize(c) == 0)
                    continue;  // a column the list keeps hidden
                // The view's own size hint for the cell includes the margins of the item, which
                // the bare width of the text would not.
                const int need = list->sizeHintForIndex(rows->index(wide, c)).width();
                EXPECT_GE(header->sectionSize(c), need)
                    << name << " column " << c << ": " << rows->text(wide, c).toStdString();
            }
        };
        expectWhole(w->lvwProtocols, rows, "search list");
        // The protocol viewer with every row of the list.
        w->chkOpenAllProtocols->setCheckState(Qt::Checked);
        w->cmdOpen->click();
        ASSERT_TRUE(frmProtocol::instance());
        expectWhole(frmProtocol::instance()->lvwProtocols, frmProtocol::instance()->rows(), "viewer");
        // The viewer is deleted before the window that opened it, and both before the next
        // language is set.
        delete frmProtocol::instance();
        delete w;
    }
    intTextOffset() = kTextOffsetEnglish;
}

// The list shows when each part was made: it is in the order of those times, whatever the files'
// names, until the user sorts by another column.
TEST_F(SearchWindow, FoundProtocolsAreInTheOrderOfTheirTimes)
{
    // The names run against the times: in order of names the indexes would read 1, 2, 3.
    const struct { const char* file; const char* time; const char* index; } made[] = {
        {"a.qpo", "15.05.2024 12:00:00", "1"}, {"b.qpo", "15.05.2024 09:00:00", "2"}, {"c.qpo", "15.05.2024 10:30:00", "3"}};
    for (const auto& m : made) {
        Keys keys = Basic("IO", "K07", m.index);
        // Time is the first key Basic returns.
        keys[0].second = m.time;
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/") + QLatin1String(m.file), CycleProtocolText(keys));
    }
    WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/g1.qpg"),
                  GroupProtocolText({{"Result", "IO"}, {"Time", "15.05.2024 11:00:00"}, {"Index", "7"}}, {}));
    WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/g2.qpg"),
                  GroupProtocolText({{"Result", "IO"}, {"Time", "15.05.2024 08:00:00"}, {"Index", "8"}}, {}));
    frmProtocolSearch* w = Open();
    ASSERT_TRUE(w);
    w->cmdProtocolSearch->click();
    w->cmdGroupProtocolSearch->click();
    ProtocolRowModel* rows = w->protocolRows();
    ASSERT_EQ(rows->count(), 3);
    // 09:00, 10:30 and 12:00 belong to the indexes 2, 3 and 1.
    EXPECT_EQ((QStringList{rows->text(0, 4), rows->text(1, 4), rows->text(2, 4)}), (QStringList{"2", "3", "1"}));
    ProtocolRowModel* groups = w->groupRows();
    ASSERT_EQ(groups->count(), 2);
    // The group list keeps the same rule: 08:00 with index 8 comes before 11:00 with index 7.
    EXPECT_EQ((QStringList{groups->text(0, 4), groups->text(1, 4)}), (QStringList{"8", "7"}));
}

// The date fields and the listed times in the form of the program's language.
TEST_F(SearchWindow, DatesReadInTheFormOfEachLanguage)
{
    Tree();
    // Two settings make up a language here: the offset selects the texts, the language number goes
    // to sub_SystemApplyUserForms for the forms of dates and numbers. Both have to change
    // together.
    const struct { int language; int offset; const char* from; const char* time; } cases[] = {
        {0, kTextOffsetGerman, "01.01.2003", "15.05.2024 10:00:00"},
        {1, kTextOffsetEnglish, "1/1/2003", "5/15/2024 10:00:00 AM"},
        {2, kTextOffsetFrench, "01/01/2003", "15/05/2024 10:00:00"},
        {3, kTextOffsetItalian, "01/01/2003", "15/05/2024 10:00:00"},
    };
    for (const auto& c : cases) {
        intTextOffset() = static_cast<int16_t>(c.offset);
        sub_SystemApplyUserForms(c.language, QLocale::c());
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->dtpDateFrom->text(), QLatin1String(c.from)) << c.language;
        EXPECT_EQ(w->dtpGroupDateFrom->text(), QLatin1String(c.from)) << c.language;
        w->cmdProtocolSearch->click();
        ASSERT_GE(w->protocolRows()->count(), 1);
        // Newer locale data puts a narrow no-break space (U+202F) before AM and PM. It is replaced
        // by a plain blank, so the expected text fits either form.
        EXPECT_EQ(w->protocolRows()->text(0, 1).replace(QChar(0x202f), QLatin1Char(' ')), QLatin1String(c.time)) << c.language;
        delete w;
    }
    intTextOffset() = kTextOffsetEnglish;
    // The default locale and the decimal separator hold for the whole process, so they are put
    // back for the tests that run after this one.
    QLocale::setDefault(QLocale::c());
    appPaths().strDecimalSep = QStringLiteral(".");
}

// The two search tabs are built alike: each page holds its controls in the same order (the order
// the Tab key walks) at the places of the design, and each tab's buttons, date list and criteria
// fields act on that tab.
TEST_F(SearchWindow, BothSearchTabsHoldTheirControlsInOrderAtTheirPlaces)
{
    // One control as designed. The order of the entries counts as well, because the lists of names
    // are compared as a whole.
    struct Place {
        const char* name;
        int top;     ///< [twips] on the tab page as designed; -1 where the window's size decides
        int height;  ///< [twips]; -1 where the text or the window's size decides
    };
    const std::vector<Place> single = {
        {"labComponent", 480, -1},      {"txtComponent", 480, 285},     {"labCharge", 840, -1},
        {"txtCharge", 840, 285},        {"labSerialNo", 1200, -1},      {"txtSerialNo", 1200, 285},
        {"labProgramNo", 1560, -1},     {"txtProgramNo", 1560, 285},    {"labProgramName", 1920, -1},
        {"txtProgramName", 1920, 285},  {"labDate", 480, -1},           {"cboDate", 480, 315},
        {"labDateFrom", 840, -1},       {"dtpDateFrom", 840, 315},      {"labDateTo", 1200, -1},
        {"dtpDateTo", 1200, 315},       {"labResult", 480, -1},         {"cboResult", 480, 315},
        {"labLine", 1560, -1},          {"cboLine", 1560, 315},
        {"lstStationType", 960, 225},   {"txtStation", 1260, 285},      {"cmdTormelleDataDir", 1800, 315},
        {"cmdProtocolSearch", 1800, 315}, {"lvwProtocols", 2280, -1},   {"cmdChangeDir", -1, 375},
        {"chkOpenAllProtocols", -1, 255}, {"cmdOpen", -1, 375},         {"cmdCancel", -1, 375},
        {"cmdHelp", -1, 375},
    };
    const std::vector<Place> group = {
        {"labGroupComponent", 480, -1},    {"txtGroupComponent", 480, 285},  {"labGroupCharge", 840, -1},
        {"txtGroupCharge", 840, 285},      {"labGroupSerialNo", 1200, -1},   {"txtGroupSerialNo", 1200, 285},
        {"labGroupDate", 480, -1},         {"cboGroupDate", 480, 315},       {"labGroupDateFrom", 840, -1},
        {"dtpGroupDateFrom", 840, 315},    {"labGroupDateTo", 1200, -1},     {"dtpGroupDateTo", 1200, 315},
        {"labGroupResult", 480, -1},       {"cboGroupResult", 480, 315},     {"labGroupLine", 840, -1},
        {"cboGroupLine", 840, 315},        {"cmdTormelleDataDirGroup", 1140, 315},
        {"cmdGroupProtocolSearch", 1140, 315}, {"lvwGroupProtocols", 1560, -1}, {"cmdChangeDirGroup", -1, 375},
        {"chkOpenAllGroupProtocols", -1, 255}, {"cmdGroupOpen", -1, 375},    {"cmdGroupCancel", -1, 375},
        {"cmdHelpGroup", -1, 375},
    };
    frmProtocolSearch* w = Open();
    ASSERT_TRUE(w);
    int tab = 0;
    for (const std::vector<Place>* places : {&single, &group}) {
        SCOPED_TRACE(tab);
        QWidget* page = w->SSTab1->widget(tab++);
        QStringList shown;
        // children() lists the controls in the order in which they were added to the page, which
        // is also the default order of the Tab key. Layouts, other plain objects and widgets
        // without a name are passed over.
        for (QObject* child : page->children())
            if (child->isWidgetType() && !child->objectName().isEmpty())
                shown << child->objectName();
        QStringList designed;
        for (const Place& p : *places)
            designed << QLatin1String(p.name);
        // A missing, additional or misplaced control makes the lists differ, so a new control on a
        // page needs an entry in the table above.
        EXPECT_EQ(shown, designed);
        // The tops as designed, counted from the first caption's (the page's own top lies under the tabs).
        auto* first = page->findChild<QWidget*>(designed.first());
        ASSERT_TRUE(first);
        for (const Place& p : *places) {
            auto* c = page->findChild<QWidget*>(QLatin1String(p.name));
            ASSERT_TRUE(c) << p.name;
            if (p.top >= 0) {
                // Both sides are distances from the first caption, designed at 480. A control at
                // 840 must lie 360 twips below it, give or take a pixel of rounding.
                EXPECT_NEAR(c->y() - first->y(), TwipsToPixels(p.top) - TwipsToPixels(480), 1) << p.name;
            }
            if (p.height >= 0) {
                EXPECT_NEAR(c->height(), TwipsToPixels(p.height), 1) << p.name;
            }
        }
    }
}

// Runs the same steps on both search tabs and checks after the searches and the date choice that
// the other tab has stayed as it was. A handler connected to the wrong tab's control shows up
// here.
TEST_F(SearchWindow, EachTabsButtonsDateListAndCriteriaActOnThatTab)
{
    Tree();
    QList<int32_t> helpShown;
    // The observer writes into a local list, so it has to be removed before the test ends.
    HelpService::setContextObserver([&](int32_t context) { helpShown << context; });
    // Names a tab's controls by pointers to members, not by pointers to objects, because each
    // round opens a new window.
    struct Tab {
        int index;
        QPushButton* frmProtocolSearch::*search;
        QPushButton* frmProtocolSearch::*dataFolder;
        QPushButton* frmProtocolSearch::*otherFolder;
        QPushButton* frmProtocolSearch::*cancel;
        QPushButton* frmProtocolSearch::*help;
        QComboBox* frmProtocolSearch::*dates;
        CheckableDateEdit* frmProtocolSearch::*from;
        CheckableDateEdit* frmProtocolSearch::*to;
        std::vector<QLineEdit* frmProtocolSearch::*> criteria;
        ProtocolRowModel* (frmProtocolSearch::*rows)() const;
        int32_t helpContext;
    };
    using W = frmProtocolSearch;
    const Tab tabs[] = {
        {0, &W::cmdProtocolSearch, &W::cmdTormelleDataDir, &W::cmdChangeDir, &W::cmdCancel, &W::cmdHelp, &W::cboDate,
         &W::dtpDateFrom, &W::dtpDateTo,
         {&W::txtComponent, &W::txtCharge, &W::txtSerialNo, &W::txtProgramNo, &W::txtProgramName, &W::txtStation},
         &W::protocolRows, 4310},
        {1, &W::cmdGroupProtocolSearch, &W::cmdTormelleDataDirGroup, &W::cmdChangeDirGroup, &W::cmdGroupCancel,
         &W::cmdHelpGroup, &W::cboGroupDate, &W::dtpGroupDateFrom, &W::dtpGroupDateTo,
         {&W::txtGroupComponent, &W::txtGroupCharge, &W::txtGroupSerialNo}, &W::groupRows, 4320},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.index);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->SSTab1->setCurrentIndex(t.index);
        // The list of the other tab, which must stay empty throughout the searches.
        ProtocolRowModel* other = (w->*(t.index == 0 ? &W::groupRows : &W::protocolRows))();
        // Enter in each criteria field searches this tab only.
        for (QLineEdit* W::*field : t.criteria) {
            (w->*t.rows)()->clear();
            // The list was cleared just before, so the rows found next can come from this key
            // press alone.
            QTest::keyClick(w->*field, Qt::Key_Return);
            EXPECT_GT((w->*t.rows)()->count(), 0) << (w->*field)->objectName().toStdString();
            EXPECT_EQ(other->count(), 0);
        }
        (w->*t.rows)()->clear();
        (w->*t.search)->click();
        EXPECT_GT((w->*t.rows)()->count(), 0);
        EXPECT_EQ(other->count(), 0);
        // An entry chosen in the date list fills this tab's pickers.
        CheckableDateEdit* otherFrom = t.index == 0 ? w->dtpGroupDateFrom : w->dtpDateFrom;
        const QDate otherBefore = otherFrom->date();
        (w->*t.to)->setChecked(false);
        (w->*t.dates)->setCurrentIndex(1);
        // Emitted by hand, as setCurrentIndex does not emit activated; this way the connection to
        // the handler is tested too.
        emit(w->*t.dates)->activated(1);
        QDate from, to;
        ASSERT_TRUE(ProtocolSearchDatePreset(1, QDate(2024, 5, 15), &from, &to));
        EXPECT_EQ((w->*t.from)->date(), from);
        EXPECT_EQ((w->*t.to)->date(), to);
        EXPECT_TRUE((w->*t.to)->isChecked());
        EXPECT_EQ(otherFrom->date(), otherBefore);
        // Help shows this tab's topic.
        helpShown.clear();
        (w->*t.help)->click();
        // Comparing the whole list demands exactly one help call with this tab's topic.
        EXPECT_EQ(helpShown, QList<int32_t>{t.helpContext});
        // The data folder button goes back to the data folder.
        w->subProtocolSearchShowFolder(data + QStringLiteral("/2024"));
        // Without a folder to come back from, the check of the button would prove nothing.
        ASSERT_NE(w->strSearchPath, data);
        (w->*t.dataFolder)->click();
        EXPECT_EQ(w->strSearchPath, data);
        // The other folder button asks for a folder; when none is chosen the folder stays.
        QString asked;
        // The folder dialog blocks inside the click with an event loop of its own. The timer fires
        // in that loop, notes the dialog's title and rejects it, so the click can return.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                asked = modal->windowTitle();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        poll.start(10);
        (w->*t.otherFolder)->click();
        poll.stop();
        EXPECT_EQ(asked, fkt_SystemGetText(9529));
        // The folder is the same as before, but the path now ends with a separator.
        EXPECT_EQ(w->strSearchPath, data + QDir::separator());
        // Cancel closes the window and gives the main window back.
        ui->controlsEnabled.clear();
        (w->*t.cancel)->click();
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(ui->controlsEnabled, QList<bool>{true});
        // Does nothing when cancel has destroyed the window; otherwise it clears the way for the
        // next round.
        delete window.data();
    }
    HelpService::setContextObserver({});
}

// The list's context menu writes the list, or the values of its cycles, as CSV files; the values are
// read on a thread of their own while the window stays usable.
TEST_F(SearchWindow, TheListAndTheValuesOfItsCyclesGoToCsvFiles)
{
    Tree();
    frmProtocolSearch* w = Open();
    QMenu* menu = w->exportMenu(false);
    ASSERT_TRUE(menu);
    QAction* list = menu->findChild<QAction*>(QStringLiteral("mnuExportList"));
    QAction* values = menu->findChild<QAction*>(QStringLiteral("mnuExportValues"));
    ASSERT_TRUE(list && values);
    EXPECT_EQ(list->text(), QStringLiteral("As CSV file: the list..."));
    // An empty list has nothing to export.
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(values->isEnabled());

    w->cmdProtocolSearch->click();
    ASSERT_EQ(w->protocolRows()->count(), 3);
    // Asking for the menu again brings its entries up to date with the list. The entries found
    // earlier stay the same objects, so the pointers remain good.
    w->exportMenu(false);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(values->isEnabled());

    // The list: its titles and its rows as shown.
    const QString listFile = dir.filePath(QStringLiteral("list.csv"));
    // The recorder hands out this path as the user's choice, so no real dialog appears.
    ui->fileDialogAnswers = {listFile};
    list->trigger();
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_TRUE(ui->fileDialogs.back().save);
    EXPECT_TRUE(ui->fileDialogs.back().confirmOverwrite);
    QFile f(listFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end with CR LF. Dropping the empty part after the last one leaves a title line and
    // three rows, 4 in all.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(w->protocolRows()->headers().first() + QLatin1Char(',')));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("K07")));
    EXPECT_EQ(Panel1(w), QStringLiteral("3 rows written to %1").arg(QDir::toNativeSeparators(listFile)));

    // A cancelled dialog writes nothing and says nothing.
    ui->fileDialogAnswers = {QString()};
    const QString before = Panel1(w);
    list->trigger();
    EXPECT_EQ(Panel1(w), before);

    // The values: a header and a row for each file at least; the window answers meanwhile.
    const QString valuesFile = dir.filePath(QStringLiteral("values.csv"));
    ui->fileDialogAnswers = {valuesFile};
    values->trigger();
    // The values are read on another thread. The wait keeps handling events, so the thread's
    // messages reach the window, and gives up after a minute.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->exportRunning(); }, 60000));
    QApplication::processEvents();
    QFile v(valuesFile);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(v.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 4);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("file,kind,taken_utc,")));
    // The rows name the files relative to the data folder with forward slashes. Their order isn't
    // checked, just that each file has at least one row.
    for (const QString& name : {QStringLiteral("2024/0514/Door/a.qpo"), QStringLiteral("2024/0515/Door/b.qpo"),
                                QStringLiteral("2024/0515/Door/c.qpo")})
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& r) { return r.startsWith(name); }))
            << name.toStdString();
    EXPECT_EQ(Panel1(w), QStringLiteral("3 rows written to %1").arg(QDir::toNativeSeparators(valuesFile)));

    // A file that cannot be written is named with its reason, and what stands there stays.
    const QString taken = dir.filePath(QStringLiteral("taken.csv"));
    // A folder with the name of the target file makes the writing fail; it must still be a folder
    // afterwards.
    ASSERT_TRUE(QDir().mkpath(taken));
    ui->fileDialogAnswers = {taken};
    list->trigger();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.back().text.contains(QDir::toNativeSeparators(taken)));
    EXPECT_TRUE(QFileInfo(taken).isDir());
}

// A window closed while its export of values runs ends the export: nothing is written, nothing waits.
TEST_F(SearchWindow, ClosingTheWindowEndsARunningExportOfValues)
{
    for (int i = 0; i < 300; ++i)
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/%1.qpo").arg(i), CycleProtocolText(Basic("IO", "K07", "1")));
    frmProtocolSearch* w = Open();
    w->cmdProtocolSearch->click();
    ASSERT_EQ(w->protocolRows()->count(), 300);
    const QString valuesFile = dir.filePath(QStringLiteral("values.csv"));
    ui->fileDialogAnswers = {valuesFile};
    // Starts the export and returns while the thread is still reading, so the delete that follows
    // meets it at work.
    w->exportValues(false);
    delete w;
    // Handles what the ended thread may have left in the queue; none of it may reach the deleted
    // window.
    QApplication::processEvents();
    // Either the thread had finished all 300 files before the close, or nothing was written.
    if (QFileInfo::exists(valuesFile)) {
        QFile v(valuesFile);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        // A complete file has a title line and at least one row for each of the 300 files, so 301
        // line ends. Fewer would mean that a half-written file was left behind.
        EXPECT_GE(QString::fromUtf8(v.readAll()).count(QStringLiteral("\r\n")), 301);
    }
}
