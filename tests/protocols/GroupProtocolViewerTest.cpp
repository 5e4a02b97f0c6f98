// The group-protocol viewer offscreen, on group files written as text beside member protocols written
// by the program's own writer: opening group hits from the search window (tab 1 and group files of
// the manual tab), the member list of a clicked row, "Open all Single Protocols" into the protocol
// viewer and the hand-over when it closes, sorting, double clicks, layout and the close. With
// TORMELLE_SCREENSHOT_DIR set the windows are saved there (group_viewer, group_viewer_de,
// group_open_all), and the print button's PDFs (group_print_pages.pdf, group_print_list.pdf).

#include "ProtocolFixtures.h"
#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "graph/CWGraph.h"
#include "cycledata/modMeasDataBits.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmGroupProtocol.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolPrintout.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modGroupProtocolMembers.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/HelpService.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

using Keys = QList<QPair<QByteArray, QByteArray>>;

// As each section ends with its own blank line end, Group() can append member sections in a loop
// without caring about separators.
QByteArray Section(const QByteArray& name, const Keys& keys) { return IniSection(name, keys) + "\r\n"; }

// The windows, the application state, the device list and the hooks are shared by the whole
// process, so the fixture sets them for each test and undoes them afterwards. Fixture() writes the
// files, OpenGroups() brings up the viewer through the search window, and Click() and Select()
// work on its lists.
class GroupViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        // The protocol writer has to be set up before Member() is called, because the member files
        // come from the program's own writer and not from text in this test.
        PrepareProtocolWriter(data);
        measStationState().arrDataBits(0) |= kDataCurve;
        deviceList().slot(0).bytDataCollectIO = 3;
        deviceList().slot(0).bytDataCollectNIO = 3;
        // PrepareSearchWindow() returns the recorder for message boxes. The tests read their texts
        // from ui->boxes instead of having a box wait for an answer.
        ui = &PrepareSearchWindow();
        // Both hooks capture this fixture, so TearDown has to take them away before it is
        // destroyed.
        HelpService::setContextObserver([this](int32_t context) { helpContexts << context; });
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        // The windows go from the innermost outwards: member viewer, group viewer, search window.
        // Each hands back to the one that opened it, which therefore still exists. The hooks are
        // removed after that, so an error during the hand-over is still caught.
        delete frmProtocol::instance();
        delete frmGroupProtocol::instance();
        // A QPointer becomes null when its window is deleted elsewhere, so a test that closed the
        // search window itself leaves nothing to delete twice.
        delete search.data();
        setProtocolSearchClock({});
        setErrorReporter({});
        HelpService::setContextObserver({});
        setUiServices(nullptr);
        intTextOffset() = kTextOffsetEnglish;
        IniEngine::instance().clearCache();
    }

    /// Member protocol n (result, 20 + n points) in 2024/0515/Door; its Path as the group file keeps it.
    QByteArray Member(int n, const QByteArray& result)
    {
        const QString name = QStringLiteral("K07~%1@1000000%1.qpo").arg(n);
        members << WriteCycleProtocol(data + QStringLiteral("/2024/0515/Door/") + name, QLatin1String(result),
                                      QStringLiteral("Door"), QStringLiteral("K07"), QString::number(n), 20 + n);
        // The Path is relative to the archive, with a leading backslash and the day folder first,
        // the form in which the viewer looks for the member beside the group file.
        return "\\2024\\0515\\Door\\" + name.toLatin1();
    }

    /// A group file in 2024/0515/_Group_ with the member sections given (m, result word, Path).
    QString Group(const QString& name, const QByteArray& index, const QByteArray& devices,
                  const QList<std::tuple<int, QByteArray, QByteArray>>& sections, bool checksum = true)
    {
        // The settings and results below are the same for each member apart from the first result
        // word: trend switch 1 with flags 5, RBD switch 0 and BPD switch 2. The trend column thus
        // names two limits, RBD reads Off and BPD stays blank.
        QByteArray text = Section("BASIC", {{"Time", "15.05.2024 10:00:00"}, {"Component", "Door"}, {"Batch", "K07"},
                                            {"Index", index}, {"Result", "IO"}, {"Circle", "1.5"}});
        text += Section("GROUPA", {{"Devices", devices}, {"Remark", "grp " + index}});
        for (const auto& [m, result, path] : sections)
            text += Section("A" + QByteArray::number(m),
                            {{"Time", "15.05.2024 10:00:0" + QByteArray::number(m)}, {"Device", "1000000" + QByteArray::number(m)},
                             {"Caption", "Press " + QByteArray::number(m)}, {"GroupCaption", "Member " + QByteArray::number(m)},
                             {"ProgramNo", "2"}, {"ProgramName", "Rivet"}, {"Settings", "0,1,0,a,b,c,0,0,2,0"},
                             {"Result", result + ",IO,5,IO,IO,IO,IO,IO"}, {"Path", path}});
        const QString path = WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/") + name, text);
        // The checksum comes after the whole text is written, as it has to cover it. Calling
        // Group() again with a name already used replaces that file.
        if (checksum)
            fkt_ToolsSetChecksumEntry(path);
        return path;
    }

    /// Two group files: G-0001 with three members, G-0002 ("3,2") with the first and the third.
    void Fixture()
    {
        const QByteArray m1 = Member(1, "IO");
        const QByteArray m2 = Member(2, "NIO");
        const QByteArray m3 = Member(3, "IOW");
        groups << Group(QStringLiteral("A~1.qpg"), "G-0001", "3,3", {{1, "IO", m1}, {2, "NIO", m2}, {3, "IOW", m3}});
        // Both groups point at the same member files. Member 3 is NIT here while its own file says
        // IOW, so a row that reads NOK shows that the word was taken from the group file.
        groups << Group(QStringLiteral("A~2.qpg"), "G-0002", "3,2", {{1, "IO", m1}, {3, "NIT", m3}});
    }

    frmProtocolSearch* OpenSearch()
    {
        // Show() returns the window, which is kept in a guarded pointer because several tests let
        // it close itself.
        search = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        return search.data();
    }

    /// Searches tab 1 and opens every hit.
    frmGroupProtocol* OpenGroups()
    {
        // A search window that is already open is used again, so a test can close the group viewer
        // and open it a second time, for example in another language, from the same window.
        frmProtocolSearch* s = search ? search.data() : OpenSearch();
        s->SSTab1->setCurrentIndex(1);
        s->cmdGroupProtocolSearch->click();
        s->cmdGroupOpen->click();
        return frmGroupProtocol::instance();
    }

    // The order of the hits is not taken for granted by the tests, so they look a row up by its
    // text. A text that is not there gives -1.
    static int RowOf(const ProtocolRowModel* rows, int column, const QString& text)
    {
        for (int r = 0; r < rows->count(); ++r)
            if (rows->text(r, column) == text)
                return r;
        return -1;
    }
    static QStringList Column(const ProtocolRowModel* rows, int column)
    {
        QStringList texts;
        for (int r = 0; r < rows->count(); ++r)
            texts << rows->text(r, column);
        return texts;
    }
    static void Select(QTreeView* list, std::initializer_list<int> rows)
    {
        // Rows are marked through the selection model, so no click handler is called. The current
        // index is moved with NoUpdate; a plain move could change the selection just made.
        QItemSelectionModel* s = list->selectionModel();
        s->clearSelection();
        for (int r : rows)
            s->select(list->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (rows.size() > 0)
            s->setCurrentIndex(list->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    /// Selects group row r alone and clicks it.
    static void Click(frmGroupProtocol* g, int r)
    {
        Select(g->lvwGroupProtocols, {r});
        // The handler is called directly with the row, which spares the test any mouse
        // coordinates. It goes by the selection too, so the row has to be the one selected before
        // the call.
        g->lvwGroupProtocols_ItemClick(r);
    }

    QTemporaryDir dir;
    QString data;
    QStringList members;
    QStringList groups;
    RecordingUiServices* ui = nullptr;
    QStringList reports;
    QList<int32_t> helpContexts;
    QPointer<frmProtocolSearch> search;
};

int PlotPointCount(frmProtocol* v, int plot) { return static_cast<int>(v->graph->Plots().Item(plot).XData().size()); }

}  // namespace

TEST_F(GroupViewer, OpeningGroupHitsListsThemAndTheMembersOfTheFirst)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Group Protocols"));
    EXPECT_EQ(g->fraProtocols->title(), QStringLiteral("appropriate Single Protocols"));
    EXPECT_EQ(g->cmdOpenProtocols->text(), QStringLiteral("Open all Single Protocols"));
    ProtocolRowModel* rows = g->groupRows();
    ASSERT_EQ(rows->count(), 2);
    ASSERT_EQ(rows->columnCount(), 10);
    ASSERT_EQ(g->memberRows()->columnCount(), 20);
    const int first = RowOf(rows, 4, QStringLiteral("G-0001"));
    ASSERT_GE(first, 0);
    const QStringList cells = rows->rowTexts(first);
    EXPECT_EQ(cells.mid(0, 8), (QStringList{"OK", ShownDateTimeText(QStringLiteral("15.05.2024 10:00:00")), "Door", "K07", "G-0001", "grp G-0001",
                                            "3 of 3 devices", "1.50 s"}));
    // Both sides are turned into canonical paths, since the temporary folder may be reached
    // through a link and the same file would then have two spellings.
    EXPECT_EQ(QFileInfo(cells[8]).canonicalFilePath(), QFileInfo(groups[0]).canonicalFilePath());
    EXPECT_EQ(cells[9], QStringLiteral("A~1.qpg"));
    EXPECT_EQ(rows->icon(first), 1);
    // The column with the full path is there for the program and has no width. The same goes for
    // columns 17 to 20 of the member list, which hold the path and the raw trend and settings
    // values.
    EXPECT_EQ(g->lvwGroupProtocols->header()->sectionSize(8), 0);
    EXPECT_EQ(g->memberRows()->headers().at(13), QStringLiteral("TARVENTIS 4720-SN"));
    for (int c : {16, 17, 18, 19})
        EXPECT_EQ(g->lvwProtocols->header()->sectionSize(c), 0) << c;
    EXPECT_GT(g->lvwProtocols->header()->sectionSize(5), 0);

    // The members of row 1, the first row selected; labCurrentlvwProtocol still "0".
    EXPECT_EQ(g->lvwGroupProtocols->currentIndex().row(), 0);
    // Which group stands first is not fixed, so the expected number of members is derived from the
    // row found there: three for G-0001, two for G-0002.
    const int shown = RowOf(rows, 4, Column(rows, 4).at(0));
    const int expectedMembers = rows->text(shown, 4) == QLatin1String("G-0001") ? 3 : 2;
    EXPECT_EQ(g->memberRows()->count(), expectedMembers);
    // Filling the list at opening does not count as a click: the label keeps "0" until a row is
    // clicked or reached by key, and then holds the row number counted from one.
    EXPECT_EQ(g->labCurrentlvwProtocol->text(), QStringLiteral("0"));
    EXPECT_EQ(g->labChecksum->text(), QStringLiteral("File Checksum: OK"));
    EXPECT_EQ(g->sbPanel1->text(), QStringLiteral("2 group protocols available."));
    EXPECT_EQ(g->sbPanel2->text(),
              QStringLiteral("%1 single protocols dedicated to the selected group protocol.").arg(expectedMembers));
    // While the group viewer is open the search window's tabs are locked, and the active form id
    // names the viewer. Both are undone when it goes, as checked after the delete below.
    EXPECT_FALSE(search->SSTab1->isEnabled());
    EXPECT_EQ(appState().bytActiveFormId, frmGroupProtocol::kFormId);
    EXPECT_FALSE(QApplication::overrideCursor());

    // The members of G-0001: results, trend from setting 1 and result 5, RBD off, BPD switch 2 empty.
    if (g->lvwGroupProtocols->currentIndex().row() != first)
        Click(g, first);
    ASSERT_EQ(g->memberRows()->count(), 3);
    EXPECT_EQ(Column(g->memberRows(), 0), (QStringList{"OK", "NOK", "OKW"}));
    EXPECT_EQ(g->memberRows()->icon(1), 2);
    EXPECT_EQ(g->memberRows()->icon(2), 3);
    const QStringList m = g->memberRows()->rowTexts(0);
    EXPECT_EQ(m[5], QStringLiteral("NOK (limit reach.: Hüllkurve, Block)"));
    EXPECT_EQ(m[6], QStringLiteral("Off"));
    EXPECT_EQ(m[7], QString());
    EXPECT_EQ(m[18], QStringLiteral("5"));
    EXPECT_EQ(m[15], QStringLiteral("K07~1@10000001.qpo"));
    EXPECT_EQ(QFileInfo(m[16]).canonicalFilePath(), QFileInfo(members[0]).canonicalFilePath());
    Click(g, first);
    DumpWindow(g, QStringLiteral("group_viewer"));

    // German: texts of the window, the lists and the panels.
    delete g;
    // Deleting the window runs the hand-over at once, with no timer tick or event needed in
    // between.
    EXPECT_TRUE(search->SSTab1->isEnabled());
    EXPECT_EQ(appState().bytActiveFormId, frmProtocolSearch::kFormId);
    // The language is switched while no group viewer exists, so the next one is built with the
    // German texts from the start.
    intTextOffset() = kTextOffsetGerman;
    g = OpenGroups();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Gruppenprotokolle"));
    EXPECT_EQ(g->cmdOpenProtocols->text(), QStringLiteral("Alle Einzelprotokolle Öffnen"));
    EXPECT_EQ(g->sbPanel1->text(), QStringLiteral("2 Gruppenprotokolle vorhanden."));
    EXPECT_EQ(g->labChecksum->text(), QStringLiteral("Datei-Prüfsumme: OK"));
    DumpWindow(g, QStringLiteral("group_viewer_de"));
}

// The label with the shown row decides whether a click reads anything: the same row again is left
// alone, another row is read from its file. The test changes the files under the open viewer to
// tell the two apart.
TEST_F(GroupViewer, ARowClickListsItsMembersOnceAndSeveralSelectedRowsChangeNothing)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    const int one = RowOf(g->groupRows(), 4, QStringLiteral("G-0001"));
    const int two = RowOf(g->groupRows(), 4, QStringLiteral("G-0002"));
    Click(g, two);
    EXPECT_EQ(g->memberRows()->count(), 2);
    EXPECT_EQ(Column(g->memberRows(), 12), (QStringList{"Member 1", "Member 3"}));
    EXPECT_EQ(g->labCurrentlvwProtocol->text(), QString::number(two + 1));
    EXPECT_EQ(g->memberRows()->text(1, 0), QStringLiteral("NOK"));
    EXPECT_EQ(g->memberRows()->icon(1), 2);

    // The row shown is not read again: a changed file shows only after another row.
    Group(QStringLiteral("A~2.qpg"), "G-0002", "3,1", {{2, "IO", Member(2, "IO")}});
    // With the cache emptied, an old member list after the next click can come from nothing but
    // the viewer having skipped the reading.
    IniEngine::instance().clearCache();
    Click(g, two);
    EXPECT_EQ(g->memberRows()->count(), 2);
    Click(g, one);
    EXPECT_EQ(g->memberRows()->count(), 3);
    Click(g, two);
    // Only after row one was shown in between is the file read again. It now has a single section,
    // A2, so the count drops from two to one.
    EXPECT_EQ(g->memberRows()->count(), 1);

    // A row reached with the keyboard shows its members.
    Click(g, one);
    EXPECT_EQ(g->memberRows()->count(), 3);
    g->lvwGroupProtocols->setFocus();
    // The arrow key depends on which of the two groups stands higher in the list, so that the key
    // press ends on G-0002 either way.
    QTest::keyClick(g->lvwGroupProtocols, one < two ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(g->lvwGroupProtocols->currentIndex().row(), two);
    EXPECT_EQ(g->labCurrentlvwProtocol->text(), QString::number(two + 1));
    EXPECT_EQ(g->memberRows()->count(), 1);

    // Two rows selected: the member list stays.
    Select(g->lvwGroupProtocols, {one, two});
    // Two rows are selected, so the click has no single group to show and must leave both the list
    // and the label as they were.
    g->lvwGroupProtocols_ItemClick(one);
    EXPECT_EQ(g->memberRows()->count(), 1);
    EXPECT_EQ(g->labCurrentlvwProtocol->text(), QString::number(two + 1));
    // A click while one is handled is ignored.
    g->intItemClickBusy = -1;
    // The flag stands at -1 as if a click were still being handled. The ignored click does not
    // reset it, so the test puts it back to 0 itself.
    Click(g, one);
    EXPECT_EQ(g->memberRows()->count(), 1);
    g->intItemClickBusy = 0;

    // A group file whose member count is no word of numbers: said by its name, key and value, no
    // member listed, the list usable again.
    const QString damaged = Group(QStringLiteral("A~1.qpg"), "G-0001", "x,1", {});
    // The group file was replaced under the same name, so its earlier text has to leave the cache
    // before the click reads it again.
    IniEngine::instance().clearCache();
    ui->boxes.clear();
    Click(g, one);
    // A damaged count is told to the user in a message box; it must not turn up as a program error
    // in the error reporter.
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.value(0));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(damaged))) << qPrintable(ui->boxes[0].text);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("[GROUPA] Devices"))) << qPrintable(ui->boxes[0].text);
    EXPECT_EQ(g->memberRows()->count(), 0);
    // The busy flag has to be released on this path as well. If it stayed set, every later click
    // would be ignored.
    EXPECT_EQ(g->intItemClickBusy, 0);
    EXPECT_TRUE(g->lvwProtocols->isEnabled());
}

// The member viewer takes its rows from the member list but leaves out those whose file is gone.
// With member 2 deleted, rows 1 and 2 are members 1 and 3.
TEST_F(GroupViewer, OpenAllListsTheMembersWhoseFilesAreThereAndTheViewerHandsBack)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    const int one = RowOf(g->groupRows(), 4, QStringLiteral("G-0001"));
    Click(g, one);
    ASSERT_EQ(g->memberRows()->count(), 3);
    ASSERT_TRUE(QFile::remove(members[1]));
    // The writer left its values in the shared cycle data. They are cleared so that the 21 points
    // seen later must have been read from member 1's file, which has 20 + 1.
    resetMeasCycleData();
    g->cmdOpenProtocols->click();
    QPointer<frmProtocol> v = frmProtocol::instance();
    ASSERT_TRUE(v);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    EXPECT_TRUE(v->isVisible());
    ASSERT_EQ(v->rows()->count(), 2);
    EXPECT_EQ(v->rows()->rowTexts(0).mid(0, 11),
              (QStringList{"OK", ShownDateTimeText(QStringLiteral("15.05.2024 10:00:01")), "Door", "K07", "G-0001", "Rivet", "2", "Press 1", "Member 1",
                           "10000001", ""}));
    EXPECT_EQ(QFileInfo(v->rows()->text(1, 11)).canonicalFilePath(), QFileInfo(members[2]).canonicalFilePath());
    EXPECT_EQ(v->rows()->icon(1), 3);
    EXPECT_EQ(v->panelText(1), QStringLiteral("2 measurement protocols loaded."));
    EXPECT_EQ(PlotPointCount(v, 10), 21);
    EXPECT_EQ(v->lvwProtocols->header()->sectionSize(11), 0);
    // The group viewer locks its own controls while the member viewer is open, so a second open or
    // a close cannot get in between.
    for (QWidget* c : std::initializer_list<QWidget*>{g->fraGroupProtocols, g->fraProtocols, g->cmdCancel, g->cmdHelp})
        EXPECT_FALSE(c->isEnabled()) << qPrintable(c->objectName());
    EXPECT_EQ(appState().bytActiveFormId, frmProtocol::kFormId);
    EXPECT_FALSE(QApplication::overrideCursor());
    v->timProtocolTimer_Timer();
    DumpWindow(v, QStringLiteral("group_open_all"));

    // The viewer's close gives the group viewer back.
    v->cmdCancel->click();
    // The viewer closes by its timer over one or more ticks. The test calls the tick itself and
    // then carries out the deferred delete, as no event loop is running to do it; 20 ticks are the
    // limit before the test fails.
    for (int ticks = 0; v && ticks < 20; ++ticks) {
        v->timProtocolTimer_Timer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_FALSE(v);
    for (QWidget* c : std::initializer_list<QWidget*>{g->fraGroupProtocols, g->fraProtocols, g->cmdCancel, g->cmdHelp})
        EXPECT_TRUE(c->isEnabled()) << qPrintable(c->objectName());
    EXPECT_EQ(appState().bytActiveFormId, frmGroupProtocol::kFormId);
    // The owner handle for message boxes must point at the group viewer again, since the window it
    // named before no longer exists.
    EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(g));
    // The hand-over goes back one step only: the group viewer is still open, so the search window
    // stays locked.
    EXPECT_FALSE(search->SSTab1->isEnabled());
}

// There are two ways to have nothing to open: G-0003 announces two devices but has no member
// sections, so its list is empty, while G-0002 lists two members whose files are deleted first.
// Both must end in the same message, with no viewer and the controls still usable.
TEST_F(GroupViewer, OpenAllWithoutAMemberFileOnlyTellsSo)
{
    Fixture();
    groups << Group(QStringLiteral("A~3.qpg"), "G-0003", "2,0", {});
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    const struct {
        const char* index;
        bool deleteFiles;
    } cases[] = {{"G-0003", false}, {"G-0002", true}};
    for (const auto& c : cases) {
        if (c.deleteFiles)
            for (const QString& m : members)
                QFile::remove(m);
        Click(g, RowOf(g->groupRows(), 4, QLatin1String(c.index)));
        ui->boxes.clear();
        g->cmdOpenProtocols->click();
        ASSERT_EQ(ui->boxes.size(), 1) << c.index;
        EXPECT_EQ(ui->boxes[0].text, QStringLiteral("For the selected group protocol there are no single protocols saved!"));
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("No Single Protocols saved"));
        EXPECT_EQ(ui->boxes[0].style, 48);
        EXPECT_FALSE(frmProtocol::instance());
        EXPECT_TRUE(g->cmdCancel->isEnabled());
    }
    // Without a selected group row nothing happens.
    ui->boxes.clear();
    // Clearing the selection leaves the current index where it was, so the button has to go by the
    // selected rows and not by the current one.
    g->lvwGroupProtocols->selectionModel()->clearSelection();
    g->cmdOpenProtocols->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(frmProtocol::instance());
}

// Each way into the protocol viewer: single protocols of the search window's protocol tab, single
// files of its folder tab, and "Open all Single Protocols" of the group viewer. Each lists its rows
// anew in the order of the list it came from with their result pictures, selects and shows the first,
// counts the rows in panel 1, shows the viewer maximized with the path column hidden, renames the
// result tabs for the protocol shown (its clinch tab shortens the others) and leaves the arrow.
TEST_F(GroupViewer, EachWayIntoTheProtocolViewerListsSelectsAndShowsItsRowsAlike)
{
    ProgramModel& program = programModel();
    // The clinch and other settings have to be on before Fixture() writes the protocols, so that
    // they get into the files.
    program.CLIN = 1;
    program.FRBD = 1;
    program.RBFU = 1;
    measStationState().arrDataBits(0) |= kDataClinchSettings | kDataClinchResults;
    Fixture();
    // Afterwards the program model is reset. What the viewer shows of these settings, such as the
    // clinch tab, must then come from the protocol it reads.
    resetProgramModel();
    const QString folder = QFileInfo(members[0]).absolutePath();
    const auto canonical = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    // The member files in the order of their numbers, so a position in this list plus one is the
    // member's number.
    QStringList written;
    for (const QString& m : members)
        written << canonical(m);
    // The name column may hold a bare name or a path, depending on the list. Only the file name is
    // taken and joined to the known folder, which makes the three lists comparable.
    const auto sourceFiles = [&](const ProtocolRowModel* rows, int nameColumn) {
        QStringList files;
        for (int r = 0; r < rows->count(); ++r)
            files << canonical(folder + QLatin1Char('/') + QFileInfo(rows->text(r, nameColumn)).fileName());
        return files;
    };
    const struct {
        const char* way;
        std::function<QStringList()> open;  ///< opens; the files in the order of the list they came from
        std::function<void()> again;        ///< the same open while the viewer shows
        bool ownedBySearch;
    } ways[] = {
        {"protocol tab",
         [&] {
             frmProtocolSearch* s = OpenSearch();
             s->cmdProtocolSearch->click();
             s->chkOpenAllProtocols->setChecked(true);
             s->cmdOpen->click();
             // The list is read after the viewer was opened, so the expected order is the one the
             // source list has at that moment and not an assumed one.
             return sourceFiles(s->protocolRows(), 11);
         },
         [&] { search->cmdOpen_Click(); }, true},
        {"folder tab",
         [&] {
             frmProtocolSearch* s = OpenSearch();
             s->SSTab1->setCurrentIndex(2);
             s->subProtocolSearchShowFolder(folder);
             s->chkOpenAllManualProtocols->setChecked(true);
             s->cmdManualOpen->click();
             return sourceFiles(s->manualRows(), 11);
         },
         [&] { search->cmdManualOpen_Click(); }, true},
        {"group viewer",
         [&] {
             frmGroupProtocol* g = OpenGroups();
             Click(g, RowOf(g->groupRows(), 4, QStringLiteral("G-0001")));
             g->cmdOpenProtocols->click();
             return sourceFiles(g->memberRows(), kGroupMemberPathColumn);
         },
         [] { frmGroupProtocol::instance()->cmdOpenProtocols_Click(); }, false},
    };
    // Each pass starts with no window open and ends that way, so a row, a lock or a title left by
    // one way cannot help the next.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        resetMeasCycleData();
        const QStringList files = way.open();
        QPointer<frmProtocol> v = frmProtocol::instance();
        ASSERT_TRUE(v);
        ASSERT_EQ(files.size(), 3);
        ASSERT_EQ(v->rows()->count(), 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(canonical(v->rows()->text(r, 11)), files[r]) << r;
            // The members were written as IO, NIO and IOW, whose pictures are 1, 2 and 3. The
            // expected picture is thus the member's number.
            EXPECT_EQ(v->rows()->icon(r), written.indexOf(files[r]) + 1) << r;
        }
        const QModelIndexList selected = v->lvwProtocols->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0].row(), 0);
        EXPECT_EQ(v->lvwProtocols->currentIndex().row(), 0);
        EXPECT_EQ(v->panelText(1), QStringLiteral("3 measurement protocols loaded."));
        EXPECT_TRUE(v->isVisible());
        EXPECT_TRUE(v->windowState().testFlag(Qt::WindowMaximized));
        // Opened from the search window, the viewer is its child; opened from the group viewer, it
        // has no parent and is handed back by other means.
        EXPECT_EQ(v->parentWidget(), way.ownedBySearch ? static_cast<QWidget*>(search.data()) : nullptr);
        EXPECT_EQ(v->lvwProtocols->header()->sectionSize(11), 0);
        for (int column = 0; column < 11; ++column)
            EXPECT_GT(v->lvwProtocols->header()->sectionSize(column), 0) << column;
        EXPECT_FALSE(QApplication::overrideCursor());
        // The first row's protocol is shown (member n has 20 + n points).
        const int first = static_cast<int>(written.indexOf(files[0])) + 1;
        // Which member comes first depends on the source list, so the number of points is derived
        // from it: member 2 first would mean 22.
        EXPECT_EQ(PlotPointCount(v, 10), 20 + first);
        EXPECT_EQ(v->txtSignature->text(), QStringLiteral("OK"));
        ASSERT_TRUE(v->SSTab1->isTabVisible(4));
        EXPECT_TRUE(v->SSTab1->tabText(1).endsWith(QStringLiteral("..."))) << v->SSTab1->tabText(1).toStdString();
        EXPECT_EQ(v->SSTab1->tabText(0), QStringLiteral("General"));
        // The window that opened it waits for it.
        EXPECT_FALSE(search->SSTab1->isEnabled());
        if (frmGroupProtocol* g = frmGroupProtocol::instance()) {
            for (QWidget* c : std::initializer_list<QWidget*>{g->fraGroupProtocols, g->fraProtocols, g->cmdCancel, g->cmdHelp})
                EXPECT_FALSE(c->isEnabled()) << qPrintable(c->objectName());
        }
        // The viewer's next tick marks the first row as shown and reads its signature and points.
        v->timProtocolTimer_Timer();
        // The timer does this part of the work after the open, so the label and the two panels are
        // checked only after a tick.
        EXPECT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("1"));
        EXPECT_EQ(v->panelText(2), QStringLiteral("File signature: OK."));
        EXPECT_EQ(v->panelText(3), QStringLiteral("%1 of %1 meas values.").arg(20 + first));
        EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));

        // A second open lists the rows anew, without the rows listed before.
        v->rows()->addRow(QStringList(12, QStringLiteral("x")), false);
        // The made-up row added before stands for an old entry. If the second open appended
        // instead of starting anew, the count would be more than three.
        way.again();
        ASSERT_EQ(frmProtocol::instance(), v.data());
        EXPECT_EQ(v->rows()->count(), 3);
        EXPECT_EQ(v->panelText(1), QStringLiteral("3 measurement protocols loaded."));

        // The viewers and the search window are ended from the inside out, and the deferred
        // deletes are carried out, before the next way opens its own.
        delete v.data();
        delete frmGroupProtocol::instance();
        delete search.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The hook takes the place of the program start: it notes the program and its arguments and
// reports success, so nothing is launched. A note of exactly two entries shows that the path was
// handed over as one argument.
TEST_F(GroupViewer, DoubleClicksHandTheFileToTheEditorAsOneArgument)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    QList<QStringList> started;
    g->startProgram = [&](const QString& program, const QStringList& arguments) {
        started << (QStringList{program} + arguments);
        return true;
    };
    const int one = RowOf(g->groupRows(), 4, QStringLiteral("G-0001"));
    Click(g, one);
    g->lvwGroupProtocols_DblClick();
    Select(g->lvwProtocols, {2});
    g->lvwProtocols_DblClick();
    ASSERT_EQ(started.size(), 2);
#ifdef Q_OS_WIN
    const QString editor = QStringLiteral("notepad");
#else
    const QString editor = QStringLiteral("xdg-open");
#endif
    EXPECT_EQ(started[0], (QStringList{editor, g->groupRows()->text(one, 8)}));
    EXPECT_EQ(started[1], (QStringList{editor, g->memberRows()->text(2, 16)}));
    // Without a selected row nothing starts.
    g->lvwProtocols->selectionModel()->clearSelection();
    // The lists still have a current row, but with nothing selected a double click must not start
    // the editor for it.
    g->lvwProtocols_DblClick();
    g->lvwGroupProtocols->selectionModel()->clearSelection();
    g->lvwGroupProtocols_DblClick();
    EXPECT_EQ(started.size(), 2);
    // Help at its topic.
    g->cmdHelp->click();
    EXPECT_EQ(helpContexts, (QList<int32_t>{4400}));
}

TEST_F(GroupViewer, SortingLayoutAndTheCloseByTheTimer)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    // The first click on a column sorts it downwards and the second upwards. A click on another
    // column starts downwards again, as the file name column shows.
    g->lvwGroupProtocols_ColumnClick(4);
    EXPECT_EQ(Column(g->groupRows(), 4), (QStringList{"G-0002", "G-0001"}));
    g->lvwGroupProtocols_ColumnClick(4);
    EXPECT_EQ(Column(g->groupRows(), 4), (QStringList{"G-0001", "G-0002"}));
    g->lvwGroupProtocols_ColumnClick(9);
    EXPECT_EQ(g->groupRows()->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(Column(g->groupRows(), 9), (QStringList{"A~2.qpg", "A~1.qpg"}));
    Click(g, RowOf(g->groupRows(), 4, QStringLiteral("G-0001")));
    g->lvwProtocols_ColumnClick(12);
    EXPECT_EQ(Column(g->memberRows(), 12), (QStringList{"Member 3", "Member 2", "Member 1"}));

    // A restored window that is too small grows to the least size; the controls follow the size.
    g->setWindowState(Qt::WindowNoState);
    // The viewer opens maximized, so it has to be restored first; only then does a size of its own
    // apply.
    g->resize(400, 300);
    QApplication::processEvents();
    QApplication::processEvents();
    // The least size holds for the window with its frame, so the frame's geometry is compared and
    // not the inner width and height.
    EXPECT_EQ(g->frameGeometry().width(), TwipsToPixels(frmGroupProtocol::kMinWidth));
    EXPECT_EQ(g->frameGeometry().height(), TwipsToPixels(frmGroupProtocol::kMinHeight));
    g->resize(TwipsToPixels(15000), TwipsToPixels(10000));
    QApplication::processEvents();
    // The size is read back and converted instead of reusing 15000 and 10000, because twips are
    // rounded to whole pixels on the way and the window may not have taken the size exactly.
    const double w = PixelsToTwips(g->width());
    const double h = PixelsToTwips(g->height());
    EXPECT_EQ(g->cmdCancel->x(), TwipsToPixels(w - 1540));
    EXPECT_EQ(g->cmdHelp->x(), TwipsToPixels(w - 2980));
    EXPECT_LT(g->cmdHelp->x(), g->cmdCancel->x());
    // The upper frame takes up the change in height while the lower one keeps its 3495 twips. At a
    // height of 10000 the upper one is 5055 high and the lower one begins at 5220.
    EXPECT_EQ(g->fraGroupProtocols->height(), TwipsToPixels(h - 4945));
    EXPECT_EQ(g->fraProtocols->y(), TwipsToPixels(h - 4780));
    EXPECT_EQ(g->fraProtocols->height(), TwipsToPixels(3495));

    // The close box only asks; the timer closes the window and hands back to the search window.
    QPointer<frmGroupProtocol> kept = g;
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_TRUE(kept);
    // Escape sets the flag to -1 and leaves the window alive. The timer sees the flag and closes
    // it, so code still running in the window is not left without its object.
    EXPECT_EQ(g->intFormQuit, -1);
    g->timFormQuit_Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(search->SSTab1->isEnabled());
    EXPECT_EQ(appState().bytActiveFormId, frmProtocolSearch::kFormId);
    EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(search.data()));
}

// Both viewers end alike: the close box only asks, and the window stays until its timer ends it; the
// program closing its windows ends one at once, with its hand-over.
TEST_F(GroupViewer, TheCloseBoxOfEitherViewerOnlyAsksAndTheProgramsCloseEndsItAtOnce)
{
    Fixture();
    // The two viewers share the steps below and differ in how they are opened, where the quit flag
    // is found and what counts as handed back: the search window's tabs for the group viewer, the
    // group viewer's own buttons for the member viewer.
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        std::function<int16_t()> quitAsked;
        std::function<bool()> handedBack;
    } viewers[] = {
        {"the group viewer", [this] { return static_cast<QWidget*>(OpenGroups()); },
         [] { return frmGroupProtocol::instance()->intFormQuit; },
         [this] { return search->SSTab1->isEnabled() && appState().bytActiveFormId == frmProtocolSearch::kFormId; }},
        {"the member viewer",
         [this]() -> QWidget* {
             frmGroupProtocol* g = OpenGroups();
             Click(g, RowOf(g->groupRows(), 4, QStringLiteral("G-0001")));
             resetMeasCycleData();
             g->cmdOpenProtocols->click();
             return frmProtocol::instance();
         },
         [] { return frmProtocol::instance()->intFormQuit; },
         [] {
             return frmGroupProtocol::instance()->cmdCancel->isEnabled() &&
                    appState().bytActiveFormId == frmGroupProtocol::kFormId;
         }},
    };
    for (const auto& viewer : viewers) {
        QPointer<QWidget> w = viewer.open();
        ASSERT_TRUE(w) << viewer.what;
        // The close box: the window system's close request.
        QCloseEvent closeBox;
        // The flag marks the event as coming from the window system. It is what separates the
        // user's close box from a close() by the program.
        QSpontaneKeyEvent::setSpontaneous(&closeBox);
        // Delivered as the window system delivers it (sendEvent would take the flag away).
        QCoreApplication::instance()->notify(w, &closeBox);
        // Any delete asked for by the close request would be carried out here, so the window found
        // alive afterwards was really kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(closeBox.isAccepted()) << viewer.what;
        ASSERT_TRUE(w) << viewer.what;
        EXPECT_TRUE(w->isVisible()) << viewer.what;
        EXPECT_EQ(viewer.quitAsked(), -1) << viewer.what;
        EXPECT_FALSE(viewer.handedBack()) << viewer.what;
        // The program's close.
        w->close();
        // A close() by the program is not spontaneous. It is accepted at once, and after the
        // deferred delete the window is gone without a timer tick.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << viewer.what;
        EXPECT_TRUE(viewer.handedBack()) << viewer.what;
        EXPECT_TRUE(reports.isEmpty()) << viewer.what << ": " << reports.join(QLatin1Char('|')).toStdString();
    }
}

// Group files opened from the manual tab join the list of a viewer that is already open instead of
// replacing it. They also leave the search window's tabs usable, unlike an open from tab 1.
TEST_F(GroupViewer, ManualGroupFilesGoAheadAndLeaveTheSearchWindowUsable)
{
    Fixture();
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    frmProtocolSearch* s = search.data();
    // The viewer's close gave the tab control back; the manual tab lists the group folder.
    subProtocolSearchEnableTabs(true);
    // Tab 2 is the folder tab. The type button switches it from single protocols to group
    // protocols before the folder is listed, so its two group files count.
    s->SSTab1->setCurrentIndex(2);
    s->tglProtocolTyp->click();
    s->subProtocolSearchShowFolder(QFileInfo(groups[0]).absolutePath());
    ASSERT_EQ(s->manualRows()->count(), 2);
    // Nothing taken: nothing changes.
    s->chkOpenAllManualProtocols->setChecked(false);
    // With the "open all" box off and no row marked, the open has nothing to work on and must
    // leave the viewer's list alone.
    s->lvwFileManual->selectionModel()->clearSelection();
    s->cmdManualOpen->click();
    EXPECT_EQ(g->groupRows()->count(), 2);
    const int second = RowOf(s->manualRows(), 11, QStringLiteral("A~2.qpg"));
    Select(s->lvwFileManual, {second});
    s->cmdManualOpen->click();
    // G-0002 is now listed twice: the new row goes to the top and is selected, and the two earlier
    // ones stay. Its members are shown straight away.
    ASSERT_EQ(g->groupRows()->count(), 3);
    const QStringList row = g->groupRows()->rowTexts(0);
    EXPECT_EQ(row.mid(0, 8), (QStringList{"OK", ShownDateTimeText(QStringLiteral("15.05.2024 10:00:00")), "Door", "K07", "G-0002", "grp G-0002",
                                          "2 of 3 devices", "1.50 s"}));
    EXPECT_EQ(QFileInfo(row[8]).canonicalFilePath(), QFileInfo(groups[1]).canonicalFilePath());
    EXPECT_EQ(row[9], QStringLiteral("A~2.qpg"));
    EXPECT_EQ(g->lvwGroupProtocols->currentIndex().row(), 0);
    EXPECT_EQ(g->memberRows()->count(), 2);
    EXPECT_EQ(g->sbPanel1->text(), QStringLiteral("3 group protocols available."));
    EXPECT_TRUE(s->SSTab1->isEnabled());
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));

    // A group open from tab 1 that takes no row changes nothing either.
    s->SSTab1->setCurrentIndex(1);
    s->chkOpenAllGroupProtocols->setChecked(false);
    s->lvwGroupProtocols->selectionModel()->clearSelection();
    // An open that takes no row must not lock the tabs either, or the search window would stay
    // locked with no viewer to release it.
    s->cmdGroupOpen->click();
    EXPECT_EQ(g->groupRows()->count(), 3);
    EXPECT_TRUE(s->SSTab1->isEnabled());

    // Closing the search window takes the viewer with it and leaves the owner it handed back.
    QPointer<frmGroupProtocol> kept = g;
    // The handles are noted while the windows exist; afterwards there is nothing left to ask. The
    // application state may not go on naming either of them.
    const qintptr gone[] = {WindowHandle(s), WindowHandle(g)};
    s->cmdGroupCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(search);
    EXPECT_FALSE(kept);
    EXPECT_NE(appState().bytActiveFormId, frmProtocolSearch::kFormId);
    EXPECT_NE(appState().bytActiveFormId, frmGroupProtocol::kFormId);
    for (qintptr handle : gone)
        EXPECT_NE(appState().lngOwnerHwnd, handle);
}

namespace {

/// Answers the next group print-options dialog once it is shown: page or list print of the marked
/// or of all group protocols, then OK.
void AnswerGroupPrintOptions(bool pages, bool all)
{
    // The print-options dialog waits inside the click on the print button, so the answer has to be
    // armed before that click. The timer with 0 ms fires in the dialog's own event loop, finds it
    // among the top-level windows and presses OK.
    QTimer::singleShot(0, [pages, all] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmGroupProtocolPrintout*>(w); d && d->isVisible()) {
                (pages ? d->optPrintPage : d->optPrintList)->setChecked(true);
                (all ? d->optAllProtocols : d->optMarkedProtocols)->setChecked(true);
                d->cmdOk->click();
                return;
            }
    });
}

// Without the environment variable nothing is kept. The old copy is removed first because
// QFile::copy() does not overwrite an existing file.
void KeepPdf(const QString& pdf, const QString& name)
{
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QFile::remove(QDir(shots).filePath(name));
    QFile::copy(pdf, QDir(shots).filePath(name));
}

}  // namespace

TEST_F(GroupViewer, ThePrintButtonPrintsTheMarkedGroupsWithTheirMembersIntoAPdf)
{
    Fixture();
    // Saved print choices from an earlier run would preset the dialog. They are deleted before the
    // options are reset, so the reset cannot pick them up again.
    for (const char* name : {"PrintoutGroupProtocolPageType", "PrintoutGroupProtocolSelection",
                             "PrintoutGroupProtocolSaveDescription", "PrintoutGroupProtocolDescription",
                             "PrintoutGroupProtocolDestination", "PrintoutGroupProtocolListDestination"})
        sub_RegistryDeleteValue(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"), QLatin1String(name));
    resetPrintoutOptions();
    resetReportEngine();
    resetReportPictures();
    QString pdf;
    int asked = 0;
    // The hook replaces the report engine's own dialog and sends the print to a PDF. It holds pdf
    // by reference, so giving that variable a new name later is enough to redirect the next print.
    ReportEngine::setOptionsDialogHook([&](ReportPrintOptions& options) {
        ++asked;
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        return 0;
    });
    frmGroupProtocol* g = OpenGroups();
    ASSERT_TRUE(g);
    const int one = RowOf(g->groupRows(), 4, QStringLiteral("G-0001"));
    const int two = RowOf(g->groupRows(), 4, QStringLiteral("G-0002"));
    Click(g, two);
    // G-0002 is shown first and then both rows are marked, so the member list has to change during
    // the print whenever G-0001 stands higher.
    Select(g->lvwGroupProtocols, {one, two});

    // One page per marked group with its members; afterwards the first marked group's members.
    pdf = dir.path() + QStringLiteral("/group_print_pages.pdf");
    // The answer applies to one dialog, so it is armed anew before each print. The arguments ask
    // for pages of the marked rows here and for the list of all rows further down.
    AnswerGroupPrintOptions(true, false);
    g->cmdPrintGroupProtocol->click();
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    KeepPdf(pdf, QStringLiteral("group_print_pages.pdf"));
    QStringList pages = reportEngine().pageTexts();
    ASSERT_EQ(pages.size(), 2);
    // The pages follow the order of the rows in the list, so which page belongs to G-0001 depends
    // on which row stands higher.
    const QString ofOne = pages[one < two ? 0 : 1];
    const QString ofTwo = pages[one < two ? 1 : 0];
    for (const char* station : {"Station Press 1", "Station Press 2", "Station Press 3"})
        EXPECT_TRUE(ofOne.contains(QLatin1String(station))) << station;
    EXPECT_TRUE(ofOne.contains(QStringLiteral("File Checksum: OK")));
    EXPECT_TRUE(ofTwo.contains(QStringLiteral("Station Press 3")));
    // G-0002 has no section for member 2. Finding that station on its page would mean that members
    // of the other group were carried over.
    EXPECT_FALSE(ofTwo.contains(QStringLiteral("Station Press 2")));
    // Printing loads the members of one group after the other. At the end the list shows those of
    // the upper marked row: three if that is G-0001, two otherwise.
    EXPECT_EQ(g->memberRows()->count(), std::min(one, two) == one ? 3 : 2);
    // The controls are locked or left alone during the print; what counts is that they can be used
    // once it is over.
    for (QWidget* c : std::initializer_list<QWidget*>{g->cmdPrintGroupProtocol, g->cmdCancel, g->lvwGroupProtocols})
        EXPECT_TRUE(c->isEnabled());

    // The list of all group protocols.
    pdf = dir.path() + QStringLiteral("/group_print_list.pdf");
    AnswerGroupPrintOptions(false, true);
    g->cmdPrintGroupProtocol->click();
    ASSERT_TRUE(QFile::exists(pdf));
    KeepPdf(pdf, QStringLiteral("group_print_list.pdf"));
    // The engine's page texts now belong to the list alone: one page, not added to the two of the
    // print before.
    pages = reportEngine().pageTexts();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("List of the Group Protocols")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("G-0001")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("G-0002")));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    // The hook refers to local variables of this test, so it has to go before they do.
    ReportEngine::setOptionsDialogHook({});
}

// The three windows refer to one another for locking and handing back. Each case ends one of them
// first while the other two are open, then deletes the rest; no window may be left and no error
// reported.
TEST_F(GroupViewer, TheSearchWindowTheGroupViewerAndTheMemberViewerEndInAnyOrder)
{
    Fixture();
    using Windows = std::tuple<frmProtocolSearch*, frmGroupProtocol*, frmProtocol*>;
    const struct {
        const char* what;
        std::function<void(const Windows&)> end;
    } orders[] = {
        {"the search window's close box", [](const Windows& w) { std::get<0>(w)->close(); }},
        {"the search window deleted first", [](const Windows& w) { delete std::get<0>(w); }},
        {"the group viewer deleted first", [](const Windows& w) { delete std::get<1>(w); }},
        {"the member viewer deleted first", [](const Windows& w) { delete std::get<2>(w); }},
    };
    for (const auto& order : orders) {
        // Guarded pointers tell which windows the first step took with it: they are null by then,
        // and deleting a null pointer does nothing.
        QPointer<frmProtocolSearch> s = OpenSearch();
        QPointer<frmGroupProtocol> g = OpenGroups();
        ASSERT_TRUE(g) << order.what;
        Click(g, RowOf(g->groupRows(), 4, QStringLiteral("G-0001")));
        resetMeasCycleData();
        g->cmdOpenProtocols->click();
        QPointer<frmProtocol> v = frmProtocol::instance();
        ASSERT_TRUE(v) << order.what;
        order.end({s.data(), g.data(), v.data()});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Whatever is left ends next, as the program's end does it.
        delete v.data();
        // The member viewer goes before the group viewer and the search window last, so each
        // window left still finds the one it hands back to.
        delete g.data();
        delete s.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frmProtocol::instance()) << order.what;
        EXPECT_FALSE(frmGroupProtocol::instance()) << order.what;
        EXPECT_FALSE(frmProtocolSearch::instance()) << order.what;
        EXPECT_TRUE(reports.isEmpty()) << order.what << ": " << reports.join(QLatin1Char('|')).toStdString();
    }
}

// Every text of the group viewer in the window's language: its status bar before anything is listed,
// and the trend column's names of the limits reached.
TEST_F(GroupViewer, EveryTextIsInTheWindowsLanguage)
{
    Fixture();
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        const std::string language = LanguageSuffix(offset).toStdString();
        // Load() with no group file gives the window as it is before anything is listed. Both
        // panels must already show their sentence in the chosen language with a count of 0.
        QPointer<frmGroupProtocol> empty = frmGroupProtocol::Load(nullptr);
        ASSERT_TRUE(empty);
        empty->show();
        EXPECT_EQ(empty->sbPanel1->text(), TextWith(5130, QStringLiteral("0"))) << language;
        EXPECT_EQ(empty->sbPanel2->text(), TextWith(5131, QStringLiteral("0"))) << language;
        EXPECT_EQ(AuditLanguage(empty, QStringLiteral("frmGroupProtocol_empty")), QStringList()) << language;
        // The empty window is removed first, so OpenGroups() builds a new one and does not go on
        // with this one.
        delete empty.data();

        QPointer<frmGroupProtocol> g = OpenGroups();
        ASSERT_TRUE(g) << language;
        const int first = RowOf(g->groupRows(), 4, QStringLiteral("G-0001"));
        Click(g, first);
        // The trend limits' names are the same in every language, in the window's sentence.
        EXPECT_EQ(g->memberRows()->text(0, 5), TextWith(4869, QStringLiteral("Hüllkurve, Block"))) << language;
        EXPECT_EQ(AuditLanguage(g, QStringLiteral("frmGroupProtocol")), QStringList()) << language;
        delete g.data();
    }
}

// A line's group of 32 stations as the viewer shows it in each language: the longest component,
// batch and part number, 8-digit serial numbers, long station and group names, the full program
// name, at the window's size and at its least size.
TEST_F(GroupViewer, ThirtyTwoMembersWithTheLongestValuesReadWholeInEveryLanguage)
{
    const QString component = QStringLiteral("Lagerschild Antriebsseite AS-2024");
    const QString batch = QStringLiteral("Charge 2024-11-28 Linie 3 Los 177");
    QList<std::tuple<int, QByteArray, QByteArray>> sections;
    QByteArray text = Section("BASIC", {{"Time", "15.05.2024 23:59:59"}, {"Component", component.toLatin1()},
                                        {"Batch", batch.toLatin1()}, {"Index", "AS2024-0000123456"},
                                        {"Result", "NIO"}, {"Circle", "12.35"}});
    text += Section("GROUPA", {{"Devices", "32,32"}, {"Remark", "Werkzeug getauscht 28.11."}});
    // The members are numbered with two digits from 10 on, which the one-digit Member() and
    // Group() helpers cannot write, so this test puts its sections together itself.
    for (int m = 1; m <= 32; ++m) {
        // Adding to 10000000 keeps the serial number at eight digits for every member, from
        // 10000001 to 10000032.
        const QString serial = QString::number(10000000 + m);
        const QString name = QStringLiteral("%1~AS2024-0000123456@%2.qpo").arg(batch, serial);
        members << WriteCycleProtocol(data + QStringLiteral("/2024/0515/%1/").arg(component) + name,
                                      QStringLiteral("NIO"), component, batch, QStringLiteral("AS2024-0000123456"), 40);
        const QByteArray n = QByteArray::number(m);
        // A station name of the ten characters the properties allow, a name in the group of seventeen.
        const QByteArray n2 = QByteArray::number(m).rightJustified(2, '0');
        // The member's Path repeats the component as its folder and the long file name, matching
        // the place where the writer was told to put the protocol.
        text += Section("A" + n, {{"Time", "15.05.2024 23:59:59"}, {"Device", serial.toLatin1()},
                                  {"Caption", "Einpress" + n2}, {"GroupCaption", "Einpresslinie N" + n2},
                                  {"ProgramNo", "7"}, {"ProgramName", "WELLENDICHTM"}, {"Settings", "0,1,0,a,b,c,0,0,2,0"},
                                  {"Result", "NIO,NIO,5,IO,IO,IO,IO,IO"},
                                  {"Path", ("\\2024\\0515\\" + component + "\\" + name).toLatin1()}});
    }
    // The file is the only group protocol in this archive, as Fixture() is not called here. That
    // is why row 0 can be clicked below without looking it up.
    fkt_ToolsSetChecksumEntry(WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/A~32.qpg"), text));
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        QPointer<frmGroupProtocol> g = OpenGroups();
        ASSERT_TRUE(g) << offset;
        Click(g, 0);
        ASSERT_EQ(g->memberRows()->count(), 32);
        EXPECT_EQ(g->memberRows()->text(31, 11), QStringLiteral("Einpress32"));
        EXPECT_EQ(g->memberRows()->text(31, 12), QStringLiteral("Einpresslinie N32"));
        QApplication::processEvents();
        // Texts differ in length between the languages, so the layout is checked in each of them.
        // The cells of the lists are included, as the long names are most likely to be cut there.
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(g, QStringLiteral("frmGroupProtocol_32"), {}, kCheckListCells));
        delete g.data();
    }
}
