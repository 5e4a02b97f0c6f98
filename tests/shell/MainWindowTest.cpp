// The main window, offscreen: every menu item and toolbar button by object name, the group bar's
// actions and its enable rule, the status bar, the device-list file commands, the trace switch, the
// read-me command, the autostart countdown and the unload.

#include "ShellTestSupport.h"
#include "../toolbox/WindowChecks.h"
#include "common/WindowDump.h"

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/ShellIcons.h"
#include "shell/modMain.h"
#include "shell/modMainStart.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modUserForms.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"
#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSet>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The same list feeds the EveryCommand suite and the completeness test further down, so a command
// that is added to it gets a test case of its own without a change here.
const QStringList& CommandNames() { return MainWindowCommandNames(); }

class MainWindow : public ShellWindowTest {};

/// An Ethernet transport whose socket is always ready and that answers nothing.
class ReadyEthernet : public EthernetLink {
public:
    int16_t prepareInterface() override { return 1; }
    int16_t sendString(int16_t, const QString&) override { return -11; }
    int16_t readString(int16_t, QString&) override { return -11; }
};

// Each command name becomes one test case with a freshly set up fixture, so a box or an opened
// window left by one command cannot count as the effect of the next.
class EveryCommand : public ShellWindowTest, public ::testing::WithParamInterface<QString> {};

// Gives a null pointer for a name the window does not have. Most tests trigger the result at once
// and rely on the completeness test, which compares the listed names with the actions that really
// exist.
QAction* Command(frmMain& f, const QString& name) { return f.findChild<QAction*>(name); }

/// Today in that locale's date form with the year in four digits.
QString ShortDateTextIn(const QLocale& locale)
{
    // A form with a two-digit year is widened, for example d.M.yy to d.M.yyyy. The test for yyyy
    // has to come first: replace() works on each pair it finds, so a form that already has four
    // digits would end up with eight.
    QString form = locale.dateFormat(QLocale::ShortFormat);
    if (!form.contains(QLatin1String("yyyy")))
        form.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(QDate::currentDate(), form);
}

}  // namespace

TEST_F(MainWindow, LoadedFormsNamesTheFirstOpenWindow)
{
    sub_FormatShowLoadedForms();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString());
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("geladene Forms"));
    EXPECT_EQ(ui->boxes[0].style, vbInformation);
    // Neither widget is shown, and the box is expected to hold one name followed by a line break,
    // that of the widget declared second. Being visible is therefore no condition for being
    // listed, and the name is not picked for having been created first.
    QWidget protocol, progress;
    protocol.setObjectName(QStringLiteral("frmProtocol"));
    progress.setObjectName(QStringLiteral("frmProgress1"));
    sub_FormatShowLoadedForms();
    EXPECT_EQ(ui->boxes[1].text, QStringLiteral("frmProgress1\r\n"));
}

TEST_F(MainWindow, CommandListCoversEveryMenuItemAndToolbarButton)
{
    frmMain& f = window();
    QStringList found;
    // Separators, unnamed actions and the actions that merely open a submenu are no commands.
    // mnuFileExit is left out because it closes the window, which the EveryCommand cases could not
    // go on from; it is looked up separately below and triggered in the unload test.
    for (QAction* action : f.findChildren<QAction*>())
        if (!action->isSeparator() && !action->objectName().isEmpty() && !action->menu()
            && action->objectName() != QLatin1String("mnuFileExit"))
            found << action->objectName();
    // Both lists are sorted because the order in the window and the order in the list have no
    // meaning here. They are compared as lists and not as sets, so a name that occurs twice on one
    // side fails as well.
    found.sort();
    QStringList listed = CommandNames();
    listed.sort();
    EXPECT_EQ(found, listed);
    EXPECT_NE(Command(f, "mnuFileExit"), nullptr);
}

TEST_P(EveryCommand, OpensItsWindowOrSaysItIsNotAvailable)
{
    frmMain& f = window();
    // With an empty list some commands take another path, as mnuDeviceListSave does when it
    // refuses to save. One station is therefore added before the command runs.
    AddStation(1, QStringLiteral("10000001"), QStringLiteral("One"));
    QAction* action = Command(f, GetParam());
    ASSERT_NE(action, nullptr) << GetParam().toStdString();
    action->trigger();
    // Any recorded effect is enough: the case shows that the command is not silent, not that it
    // opened the right window. The loop below passes when there are no boxes at all, so this check
    // has to stand beside it.
    EXPECT_GT(EffectCount(), 0) << "nothing happened for " << GetParam().toStdString();
    // An action without a text is named by its tool tip, and the message has to name the command
    // by that same caption.
    const QString caption = PlainCaption(action->text().isEmpty() ? action->toolTip() : action->text());
    for (const RecordingUiServices::Box& box : ui->boxes) {
        // Boxes with other texts are let through, since a command may well have something else to
        // say. The prefix is English, so this comparison works only while the texts are the
        // English ones.
        if (box.text.startsWith(QStringLiteral("The function"))) {
            EXPECT_EQ(box.text, TextWith(kTextNotAvailable, caption)) << GetParam().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(CommandNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             // Googletest accepts only ASCII letters, digits and underscores in a
                             // generated case name and stops on others. Another special letter in
                             // a command name needs its own replacement here, and two names must
                             // not become the same after it.
                             name.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
                             return name.toStdString();
                         });

TEST_F(MainWindow, AvailableFeatureRunsInsteadOfTheMessage)
{
    // A hook that is set runs in place of the message. The next test leaves showAbout unset and
    // gets the not-available box from the same menu item, so the two tests cover both sides of
    // that choice.
    shellHooks().showAbout = [this] { hookCalls << "showAbout"; };
    shellHooks().showStatistic = [this] { hookCalls << "showStatistic"; };
    frmMain& f = window();
    Command(f, "mnuProgramInfo")->trigger();
    Command(f, "mnuStatistic")->trigger();
    EXPECT_EQ(hookCalls, (QStringList{"showAbout", "showStatistic"}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(MainWindow, NotAvailableMessageNamesTheFunction)
{
    frmMain& f = window();
    Command(f, "mnuProgramInfo")->trigger();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The function 'Program Info' is not available yet in this version."));
    EXPECT_EQ(ui->boxes[0].caption, appPaths().strProductTitle);
}

TEST_F(MainWindow, EmptyListShowsTipsHidesTheGroupButtonAndKeepsDeviceButtonsDisabled)
{
    // Group state as it could remain from an earlier list. Without stations there can be no group,
    // so after the status was shown the active flag must have gone from 1 to 0 and the member
    // count from 2 to 0.
    deviceGroup().bytGroupActive = 1;
    deviceGroup().setMemberCount(2);
    frmMain& f = window();
    sub_MainShowStatus();
    EXPECT_EQ(f.sbPanel[0]->text(), Text(7272));
    EXPECT_EQ(f.sbPanel[1]->text(), QStringLiteral("0 ") + Text(7663));
    EXPECT_FALSE(f.rtfText->isHidden());
    EXPECT_TRUE(f.rtfText->toPlainText().startsWith(Text(7667)));
    EXPECT_TRUE(f.cmdSetupDeviceGroup->isHidden());
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    // The call asks for enabled controls, yet the three device buttons stay off because there is
    // no station they could work on. The search stays available, as it is a way to fill the list.
    // With stations the same call does enable cmdProperties, as the reserved-stations test shows.
    sub_MainEnableControls(true, true);
    EXPECT_FALSE(f.cmdProperties->isEnabled());
    EXPECT_FALSE(f.cmdParameterize->isEnabled());
    EXPECT_FALSE(f.cmdDownload->isEnabled());
    EXPECT_TRUE(f.cmdSearchDevices->isEnabled());
    // The link is shared by the whole program, so it is cleared here and no later test starts with
    // it. In tests that contain an ASSERT, a failed one returns before this line is reached.
    setEthernetLink(nullptr);
}

// The tips are written when they show: a list with rows hides them (every start with stations does),
// and the hidden box holds none; the empty list shows them whole again.
TEST_F(MainWindow, TheTipsAreWrittenWhenTheyShow)
{
    frmMain& f = window();
    sub_MainShowStatus();
    ASSERT_FALSE(f.rtfText->isHidden());
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    sub_MainShowStatus();
    EXPECT_TRUE(f.rtfText->isHidden());
    EXPECT_EQ(f.rtfText->toPlainText(), QString());
    // Asked for directly, the tips show although the list holds a row. The box was emptied when it
    // was hidden, so the text checked next must have been written by this call.
    sub_MainShowInfoText(true);
    EXPECT_FALSE(f.rtfText->isHidden());
    EXPECT_TRUE(f.rtfText->toPlainText().startsWith(Text(7667)));
    EXPECT_TRUE(f.rtfText->toPlainText().contains(TextWith(7677, appPaths().strProductTitle)));
    setEthernetLink(nullptr);
}

// While the start reads the station list, the status shows once, as the start leaves it: the empty
// list between the clearing and the reading writes no tips into a box that the rows hide at once.
TEST_F(MainWindow, TheStartShowsTheStatusOnceAsItLeavesIt)
{
    frmMain& f = window();
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    sub_MainShowStatus();
    ASSERT_TRUE(f.rtfText->isHidden());
    ASSERT_EQ(f.rtfText->toPlainText(), QString());
    // The list cleared, as the start clears it.
    const auto clearList = [&f] {
        // The stations and the rows of the list view go first, so the redraw finds nothing to
        // draw. The status call at the end then meets an empty list, which without a hold would
        // write the tips and show their box.
        sub_DataDeleteAllDevices();
        deviceListView().clear();
        sub_DeviceListViewChanged();
        f.redrawDeviceList();
        sub_MainShowStatus();
    };
    int tipsWritten = 0;
    // The end state alone could not tell whether tips were written: a box that was filled and
    // emptied again reads the same as one never touched. Counting each change of the document does
    // show the difference.
    QObject::connect(f.rtfText->document(), &QTextDocument::contentsChanged, &f, [&tipsWritten] { ++tipsWritten; });
    {
        // While this object lives, calls of sub_MainShowStatus leave the window as it is; the
        // status is shown when the object goes out of scope. That is why the block closes before
        // the panels are checked, and why the single shown status counts one station and not the
        // empty list in between.
        const MainStatusHold hold;
        clearList();
        EXPECT_TRUE(f.rtfText->isHidden()) << "nothing shows before the start is through";
        // The list read.
        AddStation(6, QStringLiteral("40000002"), QStringLiteral("Press 2"));
        sub_MainShowStatus();
    }
    EXPECT_EQ(tipsWritten, 0);
    EXPECT_TRUE(f.rtfText->isHidden());
    EXPECT_EQ(f.sbPanel[1]->text(), MainDeviceCountText(1));
    EXPECT_FALSE(f.cmdSetupDeviceGroup->isHidden());
    // A start that ends with an empty list shows the tips whole.
    {
        // The same hold with the other outcome: nothing is read after the clearing, so the one
        // status shown at the end of the block is that of an empty list, and the tips that were
        // held back now appear.
        const MainStatusHold hold;
        clearList();
        EXPECT_TRUE(f.rtfText->isHidden());
    }
    EXPECT_FALSE(f.rtfText->isHidden());
    EXPECT_TRUE(f.rtfText->toPlainText().startsWith(Text(7667)));
    EXPECT_EQ(f.sbPanel[0]->text(), Text(7272));
    setEthernetLink(nullptr);
}

// The main window with its device list in each language: the column of the IP addresses too.
TEST_F(MainWindow, EveryTextAndColumnIsInTheWindowsLanguage)
{
    AddStation(1, QStringLiteral("20000001"), QStringLiteral("Einpresslinie Nord"), QStringLiteral("192.168.100.201"));
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The window reads its texts when it is built, so the offset is set first, then the old
        // window is dropped and window() builds a new one. The station is added once before the
        // loop because the device list does not belong to the window.
        form.reset();
        frmMain& f = window();
        f.show();
        sub_MainShowStatus();
        QApplication::processEvents();
        const std::string language = LanguageSuffix(offset).toStdString();
        EXPECT_EQ(f.lvwDeviceList->headerItem()->text(2), fkt_SystemGetText(kTextIpAddress)) << language;
        // The audit returns its findings as a list. Comparing with an empty list, instead of
        // checking for emptiness, makes a failing run print the findings themselves.
        EXPECT_EQ(AuditLanguage(&f, QStringLiteral("frmMain")), QStringList()) << language;
    }
    form.reset();
    setEthernetLink(nullptr);
}

TEST_F(MainWindow, SearchTextGoesIntoTheInfoLineAndAFindUncoversTheRows)
{
    frmMain& f = window();
    sub_MainShowStatus();
    ASSERT_FALSE(f.rtfText->isHidden()) << "an empty list shows the tips";
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    // These calls take the way the device search takes, through the services object. False removes
    // the tips so that the rows are visible; true with a text writes that text into txtInfoText
    // and leaves the tips hidden, unlike sub_MainShowInfoText(true) without a text, which brings
    // them back.
    ui->mainShowInfoText(false, QString());
    EXPECT_TRUE(f.rtfText->isHidden());
    ui->mainShowInfoText(true, TextWith(7257, QStringLiteral("15"), QStringLiteral("1200")));
    EXPECT_TRUE(f.rtfText->isHidden()) << "the search's text leaves the rows found visible";
    EXPECT_EQ(f.txtInfoText->toPlainText(), QStringLiteral("Combination 15 of 1200 was checked ..."));
    ui->mainShowStatus();
    EXPECT_EQ(f.sbPanel[1]->text(), MainDeviceCountText(1));
}

TEST_F(MainWindow, DeleteWithNoRowHighlightedSaysThatNoDeviceIsMarked)
{
    frmMain& f = window();
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    AddStation(7, QStringLiteral("40000002"), QStringLiteral("Press 2"));
    // Making the second row current also highlights it, and clearSelection then removes the
    // highlight alone. A delete that went by the current row would take station 7 away; here the
    // command must report that no device is marked, and both counts must stay at 2.
    f.lvwDeviceList->setCurrentItem(f.lvwDeviceList->topLevelItem(1));
    EXPECT_EQ(deviceListView().intSelected, 1);
    f.lvwDeviceList->clearSelection();  // the row keeps the focus, but nothing is highlighted
    Command(f, "mnuDelete")->trigger();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7300, appPaths().strDeviceKind));
    EXPECT_EQ(ui->boxes[0].caption, Text(7301));
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(f.deviceRowCount(), 2);
}

TEST_F(MainWindow, EthernetListCountsTheReservedStations)
{
    // In these tests a port of -1 stands for Ethernet and 0 for a serial port. The port is set
    // before the window is built, and the stations carry the address 0 together with an IP
    // address.
    appSettings().intPort = -1;
    frmMain& f = window();
    AddStation(0, QStringLiteral("10000001"), QStringLiteral("A"), QStringLiteral("127.0.0.2"));
    AddStation(0, QStringLiteral("10000002"), QStringLiteral("B"), QStringLiteral("127.0.0.3"));
    AddStation(0, QStringLiteral("10000003"), QStringLiteral("C"), QStringLiteral("127.0.0.4"));
    // Slots count from 0, so the first and the third of the three stations are reserved. The first
    // panel then has to say 2 and the second 3: reserved stations are counted apart from the
    // total.
    deviceList().slot(0).blnReserved = true;
    deviceList().slot(2).blnReserved = true;
    sub_MainShowStatus();
    EXPECT_EQ(f.sbPanel[0]->text(), QStringLiteral("Status: 2 Device(s) reserved!"));
    EXPECT_EQ(f.sbPanel[1]->text(), QStringLiteral("3 ") + Text(7663));
    EXPECT_TRUE(f.rtfText->isHidden());
    EXPECT_FALSE(f.cmdSetupDeviceGroup->isHidden());
    sub_MainEnableControls(true, true);
    EXPECT_TRUE(f.cmdProperties->isEnabled());
}

TEST_F(MainWindow, DeviceGroupButtonShowsStateAndColour)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    deviceGroup().bytGroupActive = 1;
    sub_MainShowStatus();
    EXPECT_EQ(f.cmdSetupDeviceGroup->text(), QStringLiteral("Device Group for Measurement Mode: On"));
    EXPECT_EQ(f.cmdSetupDeviceGroup->palette().color(QPalette::Button), QColor(192, 255, 192));
    deviceGroup().bytGroupActive = 0;
    // The number of members is shown only while the group is off: active gives plain On, inactive
    // with 4 members gives Off (4 devices). The normal colour is compared with that of an
    // untouched neighbour, because its value depends on the style and palette in use.
    deviceGroup().setMemberCount(4);
    sub_MainShowStatus();
    EXPECT_EQ(f.cmdSetupDeviceGroup->text(), QStringLiteral("Device Group for Measurement Mode: Off (4 devices)"));
    EXPECT_EQ(f.cmdSetupDeviceGroup->palette().color(QPalette::Button),
              f.cmdParameterize->palette().color(QPalette::Button));
}

TEST_F(MainWindow, GroupButtonsLayTheBarOutForTheirGroup)
{
    frmMain& f = window();
    // Buttons count from 0 and groups from 1, so cmdMain[2] selects group 3. This group leaves its
    // fifth place empty, and such a place must lose text, picture and enabled state together, or
    // something of the group shown before would stay visible there.
    f.cmdMain[2]->click();
    EXPECT_EQ(f.bytSelectedGroup, 3);
    EXPECT_EQ(f.labMainDetailText[0]->text(), TextWith(1003, QStringLiteral("TARVENTIS 4720")));
    EXPECT_TRUE(f.labMainDetailText[4]->text().isEmpty());
    EXPECT_FALSE(f.labMainDetail[4]->isEnabled());
    EXPECT_FALSE(f.labMainDetailText[4]->isEnabled());
    EXPECT_TRUE(f.imgMainDetail[4]->pixmap().isNull());
    // The first item panel stands right below the selected button; later buttons at the bar's foot.
    EXPECT_EQ(f.labMainDetail[0]->y(), f.cmdMain[2]->y() + f.cmdMain[2]->height());
    EXPECT_GT(f.cmdMain[3]->y(), f.labMainDetail[4]->y());
    EXPECT_EQ(f.cmdMain[5]->y() + f.cmdMain[5]->height(), f.frmOutlook->height() + f.frmOutlook->y() - 0);
}

TEST_F(MainWindow, StoredGroupIsShownAtLoadAndSavedAtUnload)
{
    // The setting is stored before the first call of window(), because the window reads it while
    // loading. It holds the group number counted from 1: the stored 5 gives group 5, and the click
    // on cmdMain[1] leads to a stored 2 when the window closes.
    sub_RegistrySaveSetting(QStringLiteral("DockButton"), QStringLiteral("5"));
    frmMain& f = window();
    EXPECT_EQ(f.bytSelectedGroup, 5);
    f.cmdMain[1]->click();
    f.close();
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("DockButton"), QString()), QStringLiteral("2"));
}

TEST_F(MainWindow, StoredGroupOutsideTheSixGivesGroupOne)
{
    // Group numbers run from 1 to 6. Taken over as it is, 9 would point to a ninth group button,
    // which does not exist, so the window falls back to group 1.
    sub_RegistrySaveSetting(QStringLiteral("DockButton"), QStringLiteral("9"));
    EXPECT_EQ(window().bytSelectedGroup, 1);
}

TEST_F(MainWindow, TwoItemsWithTheSameIconRunTheSameAction)
{
    shellHooks().showProtocolSearch = [this] { hookCalls << "showProtocolSearch"; };
    frmMain& f = window();
    f.cmdMain[3]->click();
    // The two clicks hit different items in different groups, the fourth and the fifth. They run
    // the same hook because an item's picture decides what it does, not its group or its place, as
    // PictureDecidesTheAction shows.
    f.labMainDetail_Click(2);
    f.cmdMain[4]->click();
    f.labMainDetail_Click(3);
    EXPECT_EQ(hookCalls, (QStringList{"showProtocolSearch", "showProtocolSearch"}));
}

TEST_F(MainWindow, EmptyItemRunsNothing)
{
    frmMain& f = window();
    f.cmdMain[5]->click();
    // The controls are switched on first, so that a click without effect cannot be put down to a
    // disabled bar. What is left as the reason is the missing picture, and a null pixmap passed
    // directly must do nothing either.
    sub_MainEnableControls(true, true);
    f.labMainDetail_Click(5);
    f.subMainOutlookAction(QPixmap());
    EXPECT_EQ(EffectCount(), 0);
}

TEST_F(MainWindow, ItemActionEnablesTheControlsAfterwards)
{
    // The hook leaves the controls switched off when it returns, as an opened window may do. The
    // item action has to switch them on again afterwards, or the user would be left with a dead
    // main window.
    shellHooks().showStatistic = [this] {
        hookCalls << "showStatistic";
        sub_MainEnableControls(false, false);
    };
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    f.cmdMain[3]->click();
    f.labMainDetail_Click(3);
    EXPECT_EQ(hookCalls, QStringList{"showStatistic"});
    EXPECT_TRUE(f.frmOutlook->isEnabled());
    EXPECT_TRUE(f.cmdProperties->isEnabled());
}

TEST_F(MainWindow, ItemActionLeavesTheControlsDisabledWhileAModelessDialogIsOpen)
{
    QDialog* modeless = nullptr;
    // The counterpart to the test before: the hook returns while its dialog is still open.
    // Switching the controls on after the return, as for a finished action, would let the user
    // work in the main window behind the dialog, so they have to stay off.
    shellHooks().parameterizeInit = [&](int16_t source) {
        hookCalls << QStringLiteral("parameterizeInit(%1)").arg(source);
        // As the instrument settings dialog does: not modal, the main window's controls off.
        modeless = new QDialog;
        modeless->setObjectName(QStringLiteral("frmParameterize"));
        modeless->show();
        sub_MainEnableControls(false, false);
    };
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    f.cmdMain[1]->click();
    f.labMainDetail_Click(1);
    EXPECT_EQ(hookCalls, QStringList{"parameterizeInit(-5)"});
    EXPECT_FALSE(f.frmOutlook->isEnabled());
    EXPECT_FALSE(f.cmdProperties->isEnabled());
    // The hook created the dialog without a parent, so the test has to delete it. Left open, it
    // would be a top-level window that later tests find, and an open dialog influences whether the
    // controls are enabled again.
    delete modeless;
}

TEST_F(MainWindow, PictureDecidesTheAction)
{
    shellHooks().showUpdate = [this] { hookCalls << "showUpdate"; };
    frmMain& f = window();
    // The identity of the picture is the key. Each call of ToolbarIcon(23) gives the same picture
    // of the list, while copy() gives equal pixels under another identity and finds no action. An
    // item's picture must therefore come straight from ToolbarIcon and must not be scaled or
    // copied on the way to the comparison.
    f.subMainOutlookAction(ToolbarIcon(23));
    EXPECT_EQ(hookCalls, QStringList{"showUpdate"});
    // A picture that is equal but not the same picture of the list runs nothing.
    f.subMainOutlookAction(ToolbarIcon(23).copy());
    EXPECT_EQ(hookCalls, QStringList{"showUpdate"});
}

TEST_F(MainWindow, HoverHighlightsOneItemAtATime)
{
    frmMain& f = window();
    // Items count from 1 here and 0 means none, so 2 highlights labMainDetail[1]. The colours are
    // compared with those of a neighbour item, which makes the check independent of the palette.
    f.subMainResetHighlight(2);
    EXPECT_EQ(f.bytHighlightedItem, 2);
    EXPECT_NE(f.labMainDetail[1]->palette().color(QPalette::Window), f.labMainDetail[0]->palette().color(QPalette::Window));
    f.subMainResetHighlight(0);
    EXPECT_EQ(f.bytHighlightedItem, 0);
    EXPECT_EQ(f.labMainDetail[1]->palette().color(QPalette::Window), f.labMainDetail[0]->palette().color(QPalette::Window));
}

TEST_F(MainWindow, AltAloneAsksForTheExtendedSearchCtrlAltDoesNot)
{
    frmMain& f = window();
    f.show();
    // The events go to the device list and not to the window, as they do when the list has the
    // focus. The whole set of modifiers is kept, so Ctrl and Alt together give a value that
    // differs from kAltMask alone, and a test for equality tells the two apart.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(f.lvwDeviceList, &alt);
    EXPECT_EQ(f.intLastKeyShift, kAltMask);
    QKeyEvent ctrlAlt(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier | Qt::ControlModifier);
    QCoreApplication::sendEvent(f.lvwDeviceList, &ctrlAlt);
    EXPECT_EQ(f.intLastKeyShift, kAltMask | kCtrlMask);
}

TEST_F(MainWindow, EthernetSearchOpensTheSearchWindowWithoutAQuestion)
{
    appSettings().intPort = -1;
    setEthernetLink(std::make_unique<ReadyEthernet>());
    shellHooks().showEthernetSearch = [this] { hookCalls << "showEthernetSearch"; };
    frmMain& f = window();
    AddStation(0, QStringLiteral("10000001"), QStringLiteral("A"), QStringLiteral("127.0.0.2"));
    // Alt is recorded as held, yet over Ethernet it must not lead to a question. The search uses
    // the value up: it has to be 0 afterwards, or the next click would still count as one with
    // Alt. The station already in the list stays.
    f.intLastKeyShift = kAltMask;
    f.cmdSearchDevices->click();
    EXPECT_EQ(hookCalls, QStringList{"showEthernetSearch"});
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceList().bytCount, 1);
    EXPECT_EQ(f.intLastKeyShift, 0);
    EXPECT_EQ(f.cmdSearchDevices->text(), Text(kTextSearchDevices));
    EXPECT_TRUE(f.cmdSearchDevices->isEnabled());
}

TEST_F(MainWindow, ReloadReportsTheLoadOfTheDefaultList)
{
    frmMain& f = window();
    // The first reload finds the default list file and reports success; the second runs after the
    // file was removed and reports failure. Neither may mark the list as changed, since the user
    // edited nothing.
    Command(f, "mnuDeviceListReload")->trigger();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(1081));
    EXPECT_EQ(ui->boxes.last().text, Text(1086));
    QFile::remove(DefaultDeviceListPath());
    Command(f, "mnuDeviceListReload")->trigger();
    EXPECT_EQ(ui->boxes.last().text, Text(1087));
    EXPECT_FALSE(appState().bDeviceListChanged);
}

TEST_F(MainWindow, SaveNeedsAMarkedStationAndClearsTheChangedFlag)
{
    // The file is removed first, so that its existence later proves that the last save wrote it.
    // The command passes three stages: an empty list and a list without a marked station both give
    // a message, and only the marked station leads to a saved file.
    QFile::remove(DefaultDeviceListPath());
    frmMain& f = window();
    Command(f, "mnuDeviceListSave")->trigger();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7304));
    EXPECT_FALSE(QFile::exists(DefaultDeviceListPath()));

    AddStation(1, QStringLiteral("10000001"), QStringLiteral("A"));
    // The user took the mark away.
    deviceListView().intSelected = -1;
    f.redrawDeviceList();
    // Set by hand, because otherwise the flag could be false at the end without the save having
    // cleared it. The refused save in between is not what clears it: the flag is checked after the
    // successful one.
    appState().bDeviceListChanged = true;
    Command(f, "mnuDeviceListSave")->trigger();
    EXPECT_EQ(ui->boxes.last().caption, Text(7301));
    f.lvwDeviceList->setCurrentItem(f.lvwDeviceList->topLevelItem(0));
    Command(f, "mnuDeviceListSave")->trigger();
    EXPECT_EQ(ui->boxes.last().text, Text(1082));
    EXPECT_TRUE(QFile::exists(DefaultDeviceListPath()));
    EXPECT_FALSE(appState().bDeviceListChanged);
}

TEST_F(MainWindow, LoadAnotherMarksTheListChangedAndSaveAsLeavesTheFlag)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("10000001"), QStringLiteral("A"));
    f.lvwDeviceList->setCurrentItem(f.lvwDeviceList->topLevelItem(0));
    const QString other = tempRoot() + QStringLiteral("/Other.inf");
    // Each file dialog takes one answer from this queue, and a dialog that finds the queue empty
    // counts as cancelled. The file written by Save As here is the one loaded again further down,
    // which is why one row is expected at the end.
    fileDialogAnswers << other;
    Command(f, "mnuDeviceListSaveAs")->trigger();
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_TRUE(fileDialogs[0].save);
    EXPECT_EQ(fileDialogs[0].fileName, QStringLiteral("NewDeviceList.inf"));
    EXPECT_EQ(ui->boxes.last().text, Text(1082));
    EXPECT_FALSE(appState().bDeviceListChanged);

    Command(f, "mnuDeviceListLoadAnother")->trigger();  // cancelled: nothing changes
    EXPECT_FALSE(appState().bDeviceListChanged);
    fileDialogAnswers << other;
    Command(f, "mnuDeviceListLoadAnother")->trigger();
    // The rows now come from a file other than the default list, so the default list no longer
    // matches what is shown and the change must be flagged. A cancelled dialog must not do this,
    // hence the check just before.
    EXPECT_TRUE(appState().bDeviceListChanged);
    EXPECT_EQ(ui->boxes.last().text, Text(1086));
    EXPECT_EQ(f.deviceRowCount(), 1);
}

TEST_F(MainWindow, LoadAnotherOfADamagedListNamesItsFileAndValueAndKeepsTheRows)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("10000001"), QStringLiteral("A"));
    // The address -5 is the value the loader has to turn down. The box must name the file and
    // quote section, key and value as [10000002] Address=-5, so that the user can find the entry.
    const QString other = writeTempFile(QStringLiteral("lists/Damaged.inf"),
                                        "\r\n[10000002]\r\nAddress=-5\r\n\r\n[GROUPA]\r\nResult=1\r\n");
    fileDialogAnswers << other;
    Command(f, "mnuDeviceListLoadAnother")->trigger();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.startsWith(Text(1087)));
    EXPECT_TRUE(ui->boxes.last().text.contains(other));
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("[10000002] Address=-5")));
    EXPECT_EQ(f.deviceRowCount(), 1);
}

// "Load another…" of a folder, a pipe or a link loop: the message names the file and what stands there
// (it said only that loading failed), and the rows stay.
TEST_F(MainWindow, LoadAnotherOfWhatIsNoRegularFileNamesItsFileAndWhy)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("10000001"), QStringLiteral("A"));
    for (const NotAFileCase& c : NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString other = tempRoot() + QStringLiteral("/lists/Thing.inf");
        // Made anew in each pass and destroyed at the end of it, so the next kind can be put at
        // the same path. made() is checked first, because a thing that could not be created would
        // make the checks below speak about a missing file.
        const NotAFile thing(other, c.kind);
        ASSERT_TRUE(thing.made());
        // Emptied in each pass, so that the size check below counts the boxes of this case alone.
        ui->boxes.clear();
        fileDialogAnswers << other;
        Command(f, "mnuDeviceListLoadAnother")->trigger();
        // Opening a pipe for reading normally blocks until somebody opens it for writing, which
        // would freeze the window. The load therefore has to find out what stands at the path
        // before it opens it.
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(Text(1087)));
        EXPECT_TRUE(ui->boxes[0].text.contains(TextWith(9842, QDir::toNativeSeparators(other), fkt_FileOpenProblemText(c.problem))))
            << ui->boxes[0].text.toStdString();
        EXPECT_EQ(f.deviceRowCount(), 1);
    }
}

TEST_F(MainWindow, DeleteListAsksWithTheGroupNoteAndLeavesGroupMode)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    AddStation(2, QStringLiteral("2"), QStringLiteral("B"));
    deviceGroup().bytGroupActive = 1;
    deviceGroup().setMemberCount(2);
    // One No is queued, and it answers the first question: both rows stay. The second question
    // finds no queued answer and gets the recorder's default, which lets the deletion run. The
    // rows, the stations, the group flag and the member count are then all 0.
    ui->msgBoxAnswers << vbNo;
    Command(f, "mnuDeviceListDelete")->trigger();
    EXPECT_EQ(f.deviceRowCount(), 2);
    ASSERT_EQ(ui->boxes.size(), 1);
    // The second paragraph, Text(1096), is the note about the group; it belongs to the question
    // here because group mode is active when the command runs.
    EXPECT_EQ(ui->boxes[0].text, Text(1093) + kLineBreak + kLineBreak + Text(1096));
    EXPECT_EQ(ui->boxes[0].caption, Text(1094));
    Command(f, "mnuDeviceListDelete")->trigger();
    EXPECT_EQ(f.deviceRowCount(), 0);
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    EXPECT_TRUE(appState().bDeviceListChanged);
}

TEST_F(MainWindow, TraceSwitchCancelLeavesItOffAChosenFileSwitchesItOnForGood)
{
    // The hook does what the window reads back afterwards: it stores the path and sets bytTraceOn.
    // The menu item has to follow that flag and not the click, because Qt toggles a checkable
    // action as soon as it is triggered.
    shellHooks().traceStart = [](const QString& path) {
        communicationTrace().strInterfaceLogFile = path;
        communicationTrace().bytTraceOn = 1;
    };
    frmMain& f = window();
    Command(f, "mnuWriteLogFile")->trigger();
    ASSERT_EQ(fileDialogs.size(), 1);
    EXPECT_EQ(fileDialogs[0].title, QStringLiteral("Logdatei erstellen"));
    // No answer was queued, so the dialog was cancelled. The check mark set by the click must be
    // gone again and the item must remain usable for another try. Once a file is chosen the item
    // is checked and disabled, so the menu offers no way to switch the trace off.
    EXPECT_EQ(communicationTrace().bytTraceOn, 0);
    EXPECT_TRUE(f.mnuWriteLogFile->isEnabled());
    EXPECT_FALSE(f.mnuWriteLogFile->isChecked());
    fileDialogAnswers << tempRoot() + QStringLiteral("/trace.txt");
    Command(f, "mnuWriteLogFile")->trigger();
    EXPECT_EQ(communicationTrace().bytTraceOn, 1);
    EXPECT_EQ(communicationTrace().strInterfaceLogFile, tempRoot() + QStringLiteral("/trace.txt"));
    EXPECT_TRUE(f.mnuWriteLogFile->isChecked());
    EXPECT_FALSE(f.mnuWriteLogFile->isEnabled());
}

TEST_F(MainWindow, ReadMeFollowsTheLanguageAndStartsWithAnArgumentList)
{
    // Language 3 is Italian, which is why the Italian read-me file is expected.
    appSettings().bytLanguage = 3;
    frmMain& f = window();
    Command(f, "mnuReadMe")->trigger();
    ASSERT_EQ(startedPrograms.size(), 1);
    EXPECT_TRUE(startedPrograms[0].endsWith(QStringLiteral("/ReadMe/Leggimi.txt"))) << startedPrograms[0].toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Without a program that shows text files the box says so and names the file.
    startSucceeds = false;
    Command(f, "mnuReadMe")->trigger();
    ASSERT_EQ(ui->boxes.size(), 1);
    // A started program is recorded as one text, program and argument with a blank between them.
    // Everything after the first blank is the file, even if its path contains blanks itself. The
    // entry of the first, successful start is used, since both starts concern the same file.
    const QString file = startedPrograms[0].mid(startedPrograms[0].indexOf(QLatin1Char(' ')) + 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("No program was found to show the file '%1'.").arg(file));
}

TEST_F(MainWindow, ProtocolSearchStartsASecondInstanceWhileAProtocolWindowIsOpen)
{
    shellHooks().showProtocolSearch = [this] { hookCalls << "showProtocolSearch"; };
    frmMain& f = window();
    // While a measuring window is loaded, the search is not opened in this process: the program is
    // started a second time with the argument protocol, and the hook stays untouched. Once the
    // window is gone from the list, the same command opens the search here.
    ui->loadedForms << QStringLiteral("FRMMEAS");
    Command(f, "mnuProtocolSearch")->trigger();
    ASSERT_EQ(startedPrograms.size(), 1);
    EXPECT_TRUE(startedPrograms[0].endsWith(QStringLiteral(" protocol")));
    EXPECT_TRUE(hookCalls.isEmpty());
    ui->loadedForms.clear();
    Command(f, "mnuProtocolSearch")->trigger();
    EXPECT_EQ(hookCalls, QStringList{"showProtocolSearch"});
    EXPECT_FALSE(f.frmOutlook->isEnabled());  // the search window enables them again when it is left
}

TEST_F(MainWindow, AutostartCountsDownAndStartsMeasurementModeAtZero)
{
    appSettings().intMeasModeDelay = 3;
    QList<int> starts;
    shellHooks().startMeasMode = [&](int16_t reportErrors, int16_t answerPlc) {
        starts << reportErrors << answerPlc;
        return int16_t(1);
    };
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    sub_MainStartAutostart(&f);
    // During the countdown the group bar and the search are switched off, so no other action can
    // start in between, and the Cancel button is the way out.
    EXPECT_FALSE(f.frmOutlook->isEnabled());
    EXPECT_FALSE(f.cmdSearchDevices->isEnabled());
    EXPECT_FALSE(f.cmdQuitMeasmode->isHidden());
    EXPECT_EQ(f.sbPanel[0]->text(), TextWith(7693, QStringLiteral("3")));
    QStringList shown;
    // The timer's handler is called directly, so the test does not wait for real seconds. With a
    // delay of 3 the ticks show 3, 2 and 1, and the fourth starts the measurement mode. The check
    // at the top of the loop proves that none of the first three did.
    for (int tick = 0; tick < 4; ++tick) {
        EXPECT_TRUE(starts.isEmpty()) << tick;
        f.timMessbetriebAutoStart_Timer();
        shown << f.sbPanel[0]->text();
    }
    // Four texts were collected. The last one was read after the start and belongs no longer to
    // the countdown, so it is left out of the comparison.
    EXPECT_EQ(shown.mid(0, 3), (QStringList{TextWith(7693, "3"), TextWith(7693, "2"), TextWith(7693, "1")}));
    EXPECT_EQ(starts, (QList<int>{-1, 0}));
    EXPECT_TRUE(f.cmdQuitMeasmode->isHidden());
    EXPECT_FALSE(f.timMessbetriebAutoStart->isActive());
    EXPECT_TRUE(f.frmOutlook->isEnabled());
    EXPECT_EQ(commContext().intReportTimeouts, -1);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

TEST_F(MainWindow, CancelButtonStopsTheCountdown)
{
    frmMain& f = window();
    AddStation(1, QStringLiteral("1"), QStringLiteral("A"));
    sub_MainStartAutostart(&f);
    // Cancelling has to undo everything the countdown put up: the timer, the button itself, the
    // picture in the status bar, the text and the disabled group bar.
    f.cmdQuitMeasmode->click();
    EXPECT_FALSE(f.timMessbetriebAutoStart->isActive());
    EXPECT_TRUE(f.cmdQuitMeasmode->isHidden());
    EXPECT_TRUE(f.sbPanelPicture->pixmap().isNull());
    EXPECT_EQ(f.sbPanel[0]->text(), Text(7271));
    EXPECT_TRUE(f.frmOutlook->isEnabled());
}

TEST_F(MainWindow, ReservationTimerRenewsOverEthernetOnly)
{
    int renewals = 0;
    shellHooks().refreshReservations = [&] {
        ++renewals;
        return int16_t(1);
    };
    frmMain& f = window();
    // The handler decides at each tick whether the timer goes on. Port 0 gives no renewal and
    // stops it, port -1 renews and has it running again, and the protocol viewer stops it although
    // the port is still Ethernet. The count accordingly goes 0, 1, 1.
    appSettings().intPort = 0;
    f.timEthernetDeviceEnable_Timer();
    EXPECT_EQ(renewals, 0);
    EXPECT_FALSE(f.timEthernetDeviceEnable->isActive());
    appSettings().intPort = -1;
    f.timEthernetDeviceEnable_Timer();
    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(f.timEthernetDeviceEnable->isActive());
    appState().bProtocolViewer = true;
    f.timEthernetDeviceEnable_Timer();
    EXPECT_EQ(renewals, 1);
    EXPECT_FALSE(f.timEthernetDeviceEnable->isActive());
}

TEST_F(MainWindow, ReservationTimerGoesOnAfterAnError)
{
    shellHooks().refreshReservations = []() -> int16_t {
        RaiseRuntimeError(5);
        return 1;
    };
    appSettings().intPort = -1;
    frmMain& f = window();
    // An error in one renewal has to end inside the handler: no box, and the timer keeps running.
    // Otherwise a single failure would end all later renewals and the stations would no longer be
    // kept reserved.
    f.timEthernetDeviceEnable_Timer();
    EXPECT_TRUE(f.timEthernetDeviceEnable->isActive());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(MainWindow, UnloadRunsTheShutdownAndEndsTheEventLoop)
{
    // The hooks write into one list, so the comparison below checks their order as well: the trace
    // is closed before the settings are saved.
    QStringList steps;
    shellHooks().traceClose = [&] { steps << "traceClose"; };
    shellHooks().saveSettingsIni = [&] { steps << "saveSettingsIni"; return int16_t(1); };
    frmMain& f = window();
    f.show();
    auto* other = new QDialog;
    // Qt deletes such a dialog with a delay, through the event loop. The pointer can therefore
    // still be asked right after the trigger, and the test must not process events before that
    // last check.
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->setObjectName(QStringLiteral("frmOther"));
    other->show();
    Command(f, "mnuFileExit")->trigger();
    EXPECT_TRUE(f.isHidden());
    EXPECT_EQ(steps, (QStringList{"traceClose", "saveSettingsIni"}));
    EXPECT_TRUE(other->isHidden());
}

TEST_F(MainWindow, ActiveDialogComesBackToTheFront)
{
    window();
    // The ids 0 and 1 are tried while no dialog is open, and the call has to come back without
    // doing harm. Id 11 belongs to frmDeviceGroup and finds the dialog by its object name; an id
    // without a window, such as 16, gives an empty name.
    appState().bytActiveFormId = 0;
    sub_MainActiveFormToFront();
    appState().bytActiveFormId = 1;
    sub_MainActiveFormToFront();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmDeviceGroup"));
    dialog.show();
    appState().bytActiveFormId = 11;
    sub_MainActiveFormToFront();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(FormIdWindowName(11), QStringLiteral("frmDeviceGroup"));
    EXPECT_TRUE(FormIdWindowName(16).isEmpty());
}

TEST_F(MainWindow, TextsFollowTheLanguage)
{
    intTextOffset() = kTextOffsetGerman;
    frmMain& f = window();
    sub_MainLoadMainFormTexts();
    EXPECT_EQ(WithoutAccessKey(f.mnuFile->title()), fkt_GetTextGerman(1000));
    EXPECT_EQ(f.windowTitle(),
              FormatInsertParam(fkt_GetTextGerman(1010), QStringLiteral("Tormelle 4720"), QStringLiteral("TARVENTIS 4720")));
    // The language changes on the living window here: the texts are loaded again without building
    // the window anew, so a text set only during construction would stay German and fail below.
    intTextOffset() = kTextOffsetEnglish;
    sub_MainLoadMainFormTexts();
    EXPECT_EQ(WithoutAccessKey(f.mnuFile->title()), QStringLiteral("File"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tormelle 4720 for TARVENTIS 4720"));
    EXPECT_EQ(WithoutAccessKey(f.mnuFileNew->text()), Text(1040) + QStringLiteral("..."));
    EXPECT_EQ(WithoutAccessKey(f.mnuDeviceListDelete1->text()), Text(1024) + QLatin1Char(' ') + Text(1092));
    EXPECT_EQ(f.lvwDeviceList->headerItem()->text(2), QStringLiteral("IP-") + Text(1064));
    EXPECT_EQ(WithoutAccessKey(f.mnuCheckReady->text()), QStringLiteral("Ready-Freigabe, Statistik-Freigabe, Messfreigabe prüfen"));
    // The position counts all actions of the toolbar, separators included, so a button or
    // separator inserted before it shifts this number.
    EXPECT_EQ(f.tbToolBar->actions()[13]->toolTip(), Text(1026));
}

TEST_F(MainWindow, CheckReadyItemFollowsTheTestSetting)
{
    // Has to be set before the first call of window(), which builds the window; the second call
    // returns the same one.
    appSettings().bytCheckReady = 1;
    EXPECT_TRUE(window().mnuCheckReady->isVisible());
    EXPECT_FALSE(window().mnuMemoryInformation->isVisible());
}

TEST_F(MainWindow, DeviceListShowsTheModelsRowsAndWritesTicksBack)
{
    frmMain& f = window();
    AddStation(3, QStringLiteral("10000003"), QStringLiteral("Press"));
    ASSERT_EQ(f.deviceRowCount(), 1);
    QTreeWidgetItem* item = f.lvwDeviceList->topLevelItem(0);
    EXPECT_EQ(item->text(kColSerial), QStringLiteral("10000003"));
    // The change goes from the tree to the model: unticking the item in the widget must reach
    // blnChecked of the same row, and making it current must reach intSelected.
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(deviceListView().row(0).blnChecked);
    f.lvwDeviceList->setCurrentItem(item);
    EXPECT_EQ(deviceListView().intSelected, 0);
}

/// Records the columns whose widths the list asked for.
class ColumnWidthProbe : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        asked.insert(index.column());
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const in the base class. A set is enough, since a column is
    // asked for once per row and only the column matters.
    mutable QSet<int> asked;
};

// A shown column of the device list that holds what it held when it was last sized, and kept that
// width, is not measured again when the columns are set (as right after the redraw at the start).
// Anything that changes what its width is measured from measures it again.
TEST_F(MainWindow, ADeviceColumnIsMeasuredAgainOnlyWhenWhatItsWidthDependsOnChanged)
{
    frmMain& f = window();
    AddStation(3, QStringLiteral("10000003"), QStringLiteral("Press"));
    // A view does not take ownership of its delegate, so the list is given as the parent and
    // deletes it.
    auto* probe = new ColumnWidthProbe(f.lvwDeviceList);
    f.lvwDeviceList->setItemDelegate(probe);
    QHeaderView* header = f.lvwDeviceList->header();
    const auto widths = [&] {
        QList<int> w;
        for (int c = 0; c < kDeviceListColumns; ++c)
            w << header->sectionSize(c);
        return w;
    };
    // The redraw sizes the columns for the first time. The record is then cleared, so whatever the
    // next setting of the columns asks for is a repeated measuring. Hidden columns are passed over
    // because the rule is about shown ones.
    f.redrawDeviceList();
    const QList<int> sized = widths();
    probe->asked.clear();
    sub_MainSetDeviceListColumns();
    for (int c = 0; c < kDeviceListColumns; ++c) {
        if (!f.lvwDeviceList->isColumnHidden(c)) {
            EXPECT_FALSE(probe->asked.contains(c)) << "column " << c;
        }
    }
    EXPECT_EQ(widths(), sized);
    // The same rows drawn anew keep their widths.
    f.redrawDeviceList();
    EXPECT_EQ(widths(), sized);

    struct Change {
        const char* what;
        int column;
        std::function<void()> make;
        bool wider;  ///< the column must come out wider than it was
    };
    const QString longSerial = QStringLiteral("10000003 10000003 10000003");
    // The changes are made one after the other on the same list and are not undone, so each starts
    // from the widths the ones before left. For that reason the old width is read again in each
    // pass.
    const std::vector<Change> changes = {
        {"a longer text", kColSerial, [&] { f.lvwDeviceList->topLevelItem(0)->setText(kColSerial, longSerial); }, true},
        {"a longer caption", kColStation,
         [&] { f.lvwDeviceList->headerItem()->setText(kColStation, QStringLiteral("Station name, station name")); }, true},
        {"a width set by hand", kColStatus, [&] { header->resizeSection(kColStatus, 3); }, false},
        {"a larger font", kColStation, [&] {
             QFont font = f.lvwDeviceList->font();
             font.setPointSizeF(font.pointSizeF() * 2);
             f.lvwDeviceList->setFont(font);
         }, true},
        {"a new row", kColStation, [&] {
             auto* item = new QTreeWidgetItem(f.lvwDeviceList);
             item->setText(kColStation, QStringLiteral("Station with a much longer name than any other one"));
         }, true},
    };
    for (const Change& change : changes) {
        const int before = header->sectionSize(change.column);
        change.make();
        // Cleared after the change and before the columns are set, because a change such as a new
        // font may already make the list ask for sizes by itself.
        probe->asked.clear();
        sub_MainSetDeviceListColumns();
        EXPECT_TRUE(probe->asked.contains(change.column)) << change.what;
        // For a column set by hand, the width before the change is the one it should return to, so
        // growing beyond it cannot be asked for. It is enough that it no longer has the 3 pixels
        // it was squeezed to.
        EXPECT_GT(header->sectionSize(change.column), change.wider ? before : 3) << change.what;
    }
}

/// Counts the sizes of list cells the style is asked for.
class CellSizeCountingStyle : public QProxyStyle {
public:
    // A fixed base style keeps the measured sizes from depending on the platform's own style. The
    // proxy takes ownership of the style it is given.
    CellSizeCountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            ++asked;
        if (type == CT_HeaderSection)
            ++captionsAsked;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable int asked = 0;
    mutable int captionsAsked = 0;
};

// The device list lays out its rows and measures its columns again and again (each redraw, each
// setting of the columns): a cell asks the style for its size once for as long as it shows the same
// text in the same look, and the widths are those that asking every time gives.
TEST_F(MainWindow, EachDeviceListCellAsksTheStyleForItsSizeOncePerTextAndLook)
{
    frmMain& f = window();
    AddStation(3, QStringLiteral("10000003"), QStringLiteral("Press"));
    AddStation(5, QStringLiteral("10000005"), QStringLiteral("Press with a longer name"));
    CellSizeCountingStyle style;
    f.lvwDeviceList->setStyle(&style);
    const auto widths = [&] {
        QList<int> w;
        for (int c = 0; c < kDeviceListColumns; ++c)
            w << f.lvwDeviceList->header()->sectionSize(c);
        return w;
    };
    // Two rows times the number of columns. Three rounds with three steps each would ask far more
    // often if nothing were remembered. It is an upper limit and not an exact number, since a
    // hidden column need not be measured.
    const int cells = f.deviceRowCount() * kDeviceListColumns;
    for (int round = 0; round < 3; ++round) {
        f.redrawDeviceList();
        sub_MainSetDeviceListColumns();
        f.lvwDeviceList->doItemsLayout();
    }
    EXPECT_LE(style.asked, cells);
    const QList<int> kept = widths();

    // Asked every time, the style gives the same widths.
    QAbstractItemDelegate* own = f.lvwDeviceList->itemDelegate();
    f.lvwDeviceList->setItemDelegate(new QStyledItemDelegate(f.lvwDeviceList));
    sub_MainSetDeviceListColumns();
    EXPECT_EQ(widths(), kept);

    // In a larger font every cell asks again, and the columns come out wider.
    f.lvwDeviceList->setItemDelegate(own);
    f.redrawDeviceList();
    style.asked = 0;
    QFont font = f.lvwDeviceList->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    f.lvwDeviceList->setFont(font);
    sub_MainSetDeviceListColumns();
    // A remembered size must not outlive the font it was measured in. At least one question per
    // row has to come again, and the station column must really be wider than in the small font.
    EXPECT_GE(style.asked, f.deviceRowCount());
    EXPECT_GT(widths()[kColStation], kept[kColStation]);
    // A widget does not own the style it is given, and this one is a local variable. It has to be
    // taken off before the function ends, or the list would keep a pointer to a destroyed style.
    f.lvwDeviceList->setStyle(nullptr);
}

// The device list's header measures its captions for its own height whenever a column's width
// changed: each caption asks the style for its size once for as long as it reads the same in the same
// font. The header is set up as a tree list's own.
TEST_F(MainWindow, EachDeviceListCaptionAsksTheStyleForItsSizeOncePerTextAndFont)
{
    frmMain& f = window();
    AddStation(3, QStringLiteral("10000003"), QStringLiteral("Press"));
    QHeaderView* header = f.lvwDeviceList->header();
    // A tree widget sets its own header up differently from a header created alone, for instance
    // with movable sections. The list's header is therefore compared with that of an untouched
    // tree, property by property, instead of with fixed values.
    const QTreeWidget plain;
    const QHeaderView* own = plain.header();
    EXPECT_EQ(header->sectionsMovable(), own->sectionsMovable());
    EXPECT_EQ(header->stretchLastSection(), own->stretchLastSection());
    EXPECT_EQ(header->defaultAlignment(), own->defaultAlignment());
    EXPECT_EQ(header->sectionsClickable(), own->sectionsClickable());
    EXPECT_EQ(header->highlightSections(), own->highlightSections());
    EXPECT_EQ(header->isFirstSectionMovable(), own->isFirstSectionMovable());
    EXPECT_EQ(header->parentWidget(), f.lvwDeviceList);

    CellSizeCountingStyle style;
    header->setStyle(&style);
    for (int round = 0; round < 3; ++round) {
        f.redrawDeviceList();
        sub_MainSetDeviceListColumns();
        // The width grows by 5 in each round, because a changed section width makes the header
        // work out its height again, and that is what measures the captions. Without the change
        // the rounds would prove little.
        header->resizeSection(kColStatus, header->sectionSize(kColStatus) + 5);
        (void)header->sizeHint();
    }
    EXPECT_LE(style.captionsAsked, kDeviceListColumns);

    // A caption that reads otherwise asks again, and its column comes out as wide as it.
    const int before = header->sectionSize(kColStation);
    f.lvwDeviceList->headerItem()->setText(kColStation, QStringLiteral("Station name, station name, station name"));
    style.captionsAsked = 0;
    sub_MainSetDeviceListColumns();
    EXPECT_GE(style.captionsAsked, 1);
    EXPECT_GT(header->sectionSize(kColStation), before);
    header->setStyle(nullptr);
}

// Every text of the main window shows whole in each language on a 1024 x 768 screen: the controls'
// texts, the search button's tip in the info line, the "+" start's countdown beside its Cancel button,
// and the items of every group of the group bar, each clear of the next item or button.
class MainWindowTexts : public ShellWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowTexts, ShowWholeAt1024x768)
{
    intTextOffset() = static_cast<int16_t>(GetParam());
    frmMain& f = window();
    sub_MainLoadMainFormTexts();
    // Set before show(), and the events are processed before the audit, so that the texts are
    // judged in the final layout at this size.
    f.resize(1024, 768 - 30);  // the screen less a title bar
    f.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(CutOffTexts(&f), QStringList());
    DumpWindow(&f, QStringLiteral("frmMain_1024_") + LanguageSuffix(GetParam()));

    f.setInfoLine(ButtonTipText(QStringLiteral("cmdSearchDevices")));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.txtInfoText->verticalScrollBar()->maximum(), 0) << "the search button's tip fits its box";

    for (int group = 1; group <= 6; ++group) {
        // Groups count from 1 and the item places from 0. A group need not fill all places, so
        // those without a text are skipped below.
        f.subMainSetOutlookButtons(group);
        for (size_t n = 0; n < f.labMainDetailText.size(); ++n) {
            QLabel* text = f.labMainDetailText[n];
            if (text->text().isEmpty())
                continue;
            // The label wraps its text, so the height it needs depends on its width. A lower label
            // would cut off the last line.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << group << "/" << n;
            // Icon and text stay inside the item's panel, the icon above the text: nothing reaches the
            // item or group button before it.
            const QRect panel = f.labMainDetail[n]->geometry();
            const QRect icon = f.imgMainDetail[n]->geometry();
            EXPECT_GE(icon.top(), panel.top()) << "group " << group << " item " << n;
            EXPECT_LE(icon.bottom(), text->geometry().top()) << "group " << group << " item " << n;
        }
    }

    appSettings().intMeasModeDelay = 30;
    // The countdown's state is put up by hand, without a timer, and the button is placed after the
    // text is set. Thirty gives a two-digit number and so a longer text than the single digits
    // near the end.
    appState().intMeasModeCountdown = 30;
    f.sbPanel[0]->setText(TextWith(7693, QStringLiteral("30")));
    f.cmdQuitMeasmode->show();
    f.placeQuitMeasmodeButton();
    const QLabel* status = f.sbPanel[0];
    // The label's left edge is converted to window coordinates and the width of the text is added,
    // because the label itself may be wider than its text and its right edge would say nothing
    // about where the text ends.
    const int textEnd = status->mapTo(&f, QPoint(0, 0)).x() + status->fontMetrics().horizontalAdvance(status->text());
    EXPECT_LT(textEnd, f.cmdQuitMeasmode->x()) << "the countdown shows whole left of its Cancel button";
    f.cmdQuitMeasmode->hide();
}

// A line's main window: 32 stations with 8-digit serial numbers, long names and full addresses, each
// row whole in its columns, in each language, at the size the window opens with and at its least size.
TEST_P(MainWindowTexts, ThirtyTwoStationsShowWholeAtTheOpeningAndTheLeastSize)
{
    intTextOffset() = static_cast<int16_t>(GetParam());
    frmMain& f = window();
    sub_MainLoadMainFormTexts();
    // The values run in step: station 1 to 32, serial number 10000001 to 10000032, names ending in
    // 01 to 32, and addresses ending in 201 to 232, so the last part has three digits throughout
    // and stays below 255.
    for (int i = 0; i < 32; ++i)
        AddStation(static_cast<int16_t>(i + 1), QString::number(10000001 + i),
                   QStringLiteral("Einpresslinie Nord %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("192.168.100.%1").arg(201 + i));
    ASSERT_EQ(f.deviceRowCount(), 32);
    f.show();
    sub_MainShowStatus();
    QCoreApplication::processEvents();
    EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&f, QStringLiteral("frmMain_32st"), {}, kCheckListCells));
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowTexts,
                         ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian),
                         [](const auto& info) {
                             // Italian is the default branch. A fifth language needs its own case,
                             // as it would otherwise get the same name, and googletest does not
                             // accept two cases of one suite with equal names.
                             switch (info.param) {
                             case kTextOffsetGerman: return "German";
                             case kTextOffsetEnglish: return "English";
                             case kTextOffsetFrench: return "French";
                             default: return "Italian";
                             }
                         });

// One form per language: the addresses of the list and the date of the status bar.
TEST_F(MainWindow, AddressesAndTheDateReadInTheFormOfEachLanguage)
{
    appSettings().intPort = -1;
    // The expected dates are formed from explicitly named locales before the loop starts, so the
    // default locale that each pass changes has no influence on them.
    const struct { int language; QString date; } cases[] = {
        {0, ShortDateTextIn(QLocale(QLocale::German, QLocale::Germany))},
        {1, ShortDateTextIn(QLocale(QLocale::English, QLocale::UnitedStates))},
        {2, ShortDateTextIn(QLocale(QLocale::French, QLocale::France))},
        {3, ShortDateTextIn(QLocale(QLocale::Italian, QLocale::Italy))},
    };
    for (const auto& c : cases) {
        // Applied before the window is built, because the addresses and the date are formatted
        // while it fills itself.
        sub_SystemApplyUserForms(c.language, QLocale::c());
        form.reset();
        frmMain& f = window();
        AddStation(0, QStringLiteral("10000001"), QStringLiteral("A"), QStringLiteral("127.000.000.002"));
        AddStation(0, QStringLiteral("10000002"), QStringLiteral("B"), QStringLiteral("127.0.0.5"));
        ASSERT_EQ(f.lvwDeviceList->topLevelItemCount(), 2);
        EXPECT_EQ(f.lvwDeviceList->topLevelItem(0)->text(2), QStringLiteral("127.0.0.2")) << c.language;
        EXPECT_EQ(f.lvwDeviceList->topLevelItem(1)->text(2), QStringLiteral("127.0.0.5")) << c.language;
        EXPECT_EQ(f.sbPanel[2]->text(), c.date) << c.language;
        // The list outlives the window. Without this reset the second pass would find four rows
        // instead of two.
        resetDeviceList();
        resetDeviceListView();
    }
    form.reset();
    // Locale, decimal separator and link hold for the whole process, so they are put back after
    // the last language; otherwise later tests would read and write numbers and dates in the
    // Italian form.
    QLocale::setDefault(QLocale::c());
    appPaths().strDecimalSep = QStringLiteral(".");
    setEthernetLink(nullptr);
}
