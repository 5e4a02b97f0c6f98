// The service menu and the numeric test operation on the selected station, against the simulator's
// serial bus on a pseudo-terminal and a simulated Ethernet station on loopback, with the recording
// window seam standing in for the password prompt, the service menu and the PLC test window.

#include "DeviceTestSupport.h"
#include "common/TestSupport.h"

#include "InstrumentSimulator.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modFormatService.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "settings/modPassword.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modText.h"

#include <QObject>
#include <QUdpSocket>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Drives the service menu and the numeric test operation from the call down to the station.
// Typical tests fill the settings and one selected slot, call the function, then compare the
// commands the simulated station executed with the windows and message boxes recorded by the ui
// seam. OnTheBus prepares the serial case and Watch fills the command list, while the hook
// installed in SetUp decides by form name what a window reports back. That hook also notes the
// command count at each window, which lets a test tell what was sent before it and what after. The
// last test formats state texts in the station list and needs no station.
const QString kSerial = QStringLiteral("12345678");
const QString kCode = QStringLiteral("Kaplunt");

// Stand-ins of the modal windows: what a window "does" while it is shown.
enum class PromptAnswer { Grant, Refuse, NotShown };

}  // namespace

// gtest builds a new fixture object for every test, so the recordings start empty, the password
// prompt grants and the windows can be shown unless a test says otherwise.
class ServiceFunctions : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Two marker words that the firmware refusal message must contain again, each in its own
        // place.
        appPaths().strDeviceKind = QStringLiteral("KIND");
        appPaths().strProductTitle = QStringLiteral("PRODUCT");
        // The hook reads prompt and windowsShow when a window is shown, not when it is installed,
        // so a test may change them between two calls.
        ui->onShowModalForm = [this](const QString& form, const QString&) {
            // Counted before the window answers: an entry of 1 means that one command had been
            // executed by the time this window came up.
            windowsShownAfter << commands.size();
            if (form == QLatin1String("frmValidation")) {
                // The two failures look different to the caller. A refusal returns true, as the
                // window was shown, but leaves the expected password empty; a prompt that never
                // came up returns false and leaves the expected password standing.
                if (prompt == PromptAnswer::Refuse)
                    appState().strExpectedPassword.clear();
                return prompt != PromptAnswer::NotShown;
            }
            // Reached for the windows other than the prompt, in these tests frmService and
            // frmSpsTest.
            return windowsShow;
        };
    }
    void TearDown() override
    {
        resetCommContext();  // closes the port before the simulator goes
        resetWinsocks();
        // The link is shared by the whole process; without this the transport of the Ethernet test
        // would live on into the next test.
        setEthernetLink(nullptr);
        DeviceTest::TearDown();
    }

    // A station on the simulated bus at address 3, listed in slot 0 and selected in the list.
    sim::InstrumentStation* OnTheBus(const QString& version = QStringLiteral("201203"))
    {
        QString error;
        EXPECT_TRUE(sim.openSerialBus(&error)) << qPrintable(error);
        AppSettings& a = appSettings();
        // The port setting is an index from zero: 0 picks arrComPorts[0]. The Ethernet tests below
        // set -1 instead.
        a.intPort = 0;
        a.arrComPorts[0] = sim.serialPortName();
        a.intBaudrate = 5;
        a.sngTimeoutFactor = 1.0f;  // seconds for the station to answer, also on a loaded machine
        sim::StationConfig c;
        c.busAddress = 3;
        c.serialNumber = kSerial;
        c.name = QStringLiteral("Press");
        c.version = version;
        sim::InstrumentStation* station = sim.addSerialStation(c);
        // Connected before anything is sent, because a signal reaches just the slots that are
        // connected at that moment.
        Knows(station);
        Watch(station);
        AddStation(3, kSerial, QStringLiteral("Press"));
        // The slot is filled by hand and no identification has run yet, so the version has to be
        // entered here to agree with the station's own.
        deviceList().slot(0).strVersion = version;
        deviceListView().intSelected = 0;
        return station;
    }
    // The instrument's test mode and PLC-line switch.
    static void Knows(sim::InstrumentStation* station)
    {
        // Starting from 0 lets a test prove by the parameter alone that test mode was ended or
        // never begun.
        station->setParameter("TEST", "0");
        station->setParameter("PIKZ", "1");
    }
    void Watch(sim::InstrumentStation* station)
    {
        // Trimming takes off white space around the command, so the tests compare with bare text
        // such as "TEST! 1".
        QObject::connect(station, &sim::InstrumentStation::commandExecuted,
                         [this](const QByteArray& command, int) { commands << QString::fromLatin1(command.trimmed()); });
    }
    QStringList Forms() const
    {
        // Names in the order of showing. The argument of a window is the second half of the pair
        // and is checked directly on ui->modalForms.
        QStringList out;
        for (const auto& f : ui->modalForms)
            out << f.first;
        return out;
    }
    QStringList Without(const QString& head) const
    {
        // Drops the commands that begin with head and keeps the order of the rest, for queries
        // whose number a test does not want to fix.
        QStringList out;
        for (const QString& c : commands)
            if (!c.startsWith(head))
                out << c;
        return out;
    }

    sim::InstrumentSimulator sim;
    QStringList commands;
    QList<int> windowsShownAfter;  // commands executed when each window was shown
    PromptAnswer prompt = PromptAnswer::Grant;
    bool windowsShow = true;
};

// ---------------------------------------------------------------- service menu

struct TabCase {
    const char* word;     // the service-tab word in the settings
    const char* keyText;  // what was typed in the about box
    const char* argument; // what the service menu is told to hide
};

TEST_F(ServiceFunctions, TheAccessCodeOpensTheServiceMenuAndTheTypedWordShowsTheDeviceTypeTab)
{
    OnTheBus();
    // The setting holds the hash of the code, not the code itself.
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(kCode);
    // The typed text has to contain the word of the settings, whatever the letter case and
    // whatever stands around it: "aTABWORDb" contains "Tabword" and gives an empty argument,
    // "XXTABWORXX" lacks the D and gives "3". An empty word in the settings must not match,
    // although an empty string is contained in every text.
    const TabCase cases[] = {
        {"", "", "3"},
        {"", "ANYTHING", "3"},
        {"Tabword", "", "3"},
        {"Tabword", "XXTABWORXX", "3"},
        {"Tabword", "\x10" "TABWORD", ""},
        {"Tabword", "aTABWORDb", ""},
        {"TABWORD", "tabword", ""},
    };
    for (const TabCase& c : cases) {
        ui->modalForms.clear();
        commands.clear();
        appSettings().strServiceTabWord = QString::fromLatin1(c.word);
        sub_FormatOpenServiceMenu(QString::fromLatin1(c.keyText));
        // Asserted, not expected, because the next lines read entries 0 and 1.
        ASSERT_EQ(ui->modalForms.size(), 2) << c.keyText;
        EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmValidation"));
        EXPECT_EQ(ui->modalForms[0].second, Text(7264));
        EXPECT_EQ(ui->modalForms[1].first, QStringLiteral("frmService"));
        EXPECT_EQ(ui->modalForms[1].second, QString::fromLatin1(c.argument)) << c.word << " / " << c.keyText;
        ASSERT_FALSE(commands.isEmpty());
        // The identification goes out first for every row of the table, ahead of anything else
        // sent to the station.
        EXPECT_EQ(commands.first(), QStringLiteral("INFO?"));
    }
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_TRUE(appState().strExpectedPassword.isEmpty()) << "the code does not stay in the run state";
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ServiceFunctions, ARefusedOrUnshownPromptOpensNothing)
{
    OnTheBus();
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(kCode);
    // Both ways to fail are tried: shown but refused, and not shown at all. Either way the prompt
    // is the last window, so frmService must be missing from the list.
    for (PromptAnswer answer : {PromptAnswer::Refuse, PromptAnswer::NotShown}) {
        ui->modalForms.clear();
        prompt = answer;
        sub_FormatOpenServiceMenu(QStringLiteral("TABWORD"));
        EXPECT_EQ(Forms(), QStringList{QStringLiteral("frmValidation")});
    }
}

TEST_F(ServiceFunctions, WithoutAnAccessCodeInTheSettingsTheServiceMenuStaysShut)
{
    // The access code keeps the value the base set-up leaves, and the prompt answers Grant. What
    // stops the menu must therefore be its own look at the setting.
    OnTheBus();
    // The prompt lets an empty entry through when nothing is expected; that is no access code.
    sub_FormatOpenServiceMenu(QString());
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("frmValidation")});
}

TEST_F(ServiceFunctions, APromptThatIsOpenAlreadyIsNotTakenAsTheAnswer)
{
    OnTheBus();
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(kCode);
    // This local object hides the fixture's prompt member, so the hook would still grant. That no
    // window is recorded at all shows that the menu gave up before asking.
    QObject prompt;
    sub_PasswordPromptOpened(&prompt);
    sub_FormatOpenServiceMenu(QString());
    EXPECT_TRUE(ui->modalForms.isEmpty());
    EXPECT_TRUE(appState().strExpectedPassword.isEmpty());
}

TEST_F(ServiceFunctions, TheServiceMenuNeedsASelectedStationThatAnswersItsIdentification)
{
    sim::InstrumentStation* station = OnTheBus();
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(kCode);
    // -1 means that no row is selected. The menu must stop with the selection message and must not
    // ask the bus anything.
    deviceListView().intSelected = -1;
    sub_FormatOpenServiceMenu(QString());
    EXPECT_TRUE(ui->modalForms.isEmpty());
    EXPECT_TRUE(commands.isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(kTextNoDeviceMarkedTitle));

    deviceListView().intSelected = 0;
    station->faults().add(sim::FaultRule{sim::FaultKind::Refuse, "INFO?"});
    commContext().intReportTimeouts = 0;
    sub_FormatOpenServiceMenu(QString());
    EXPECT_TRUE(ui->modalForms.isEmpty());
    // A refused command does not raise commandExecuted, so the INFO? itself is missing here too
    // and the list is completely empty.
    EXPECT_TRUE(commands.isEmpty()) << "nothing after the refused identification";
}

TEST_F(ServiceFunctions, AnInstrumentPortThatCannotBeOpenedStopsTheServiceMenuBeforeAnyQuestion)
{
    OnTheBus();
    appSettings().strServiceAccessCode = fkt_PasswordMakeHash(kCode);
    // OnTheBus just fills the settings and opens the simulator's end, so the port can still be
    // changed here before the program opens it.
    appSettings().intPort = 16;  // COM17: no such port
    sub_FormatOpenServiceMenu(QString());
    EXPECT_TRUE(ui->modalForms.isEmpty());
    EXPECT_TRUE(commands.isEmpty());
}

// ---------------------------------------------------------------- numeric test operation

TEST_F(ServiceFunctions, TheTestOperationAsksThenRunsTheTestWindowInTestModeAndReleases)
{
    OnTheBus();
    ui->msgBoxAnswers << vbYes;
    // In these tests 1 stands for a run that was carried out and -1 for one that ended early or
    // failed.
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    // Text 7269 has two places to fill: two line breaks and one break for the message box, one
    // break and a blank for the password prompt in a later test.
    EXPECT_EQ(ui->boxes[0].text, TextWith(7269, kLineBreak + kLineBreak, kLineBreak));
    // The second button is No, so pressing Enter without reading does not start the test
    // operation.
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbExclamation | vbDefaultButton2);
    EXPECT_EQ(ui->boxes[0].caption, Text(7268));
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("frmSpsTest")});
    EXPECT_EQ(ui->modalForms[0].second, QString());
    // The test window ends the test mode itself when it closes.
    EXPECT_EQ(commands, QStringList{QStringLiteral("TEST! 1")});
    // The window came after one command, so test mode was already on when it opened. The message
    // box is not counted, as it does not pass through the hook.
    EXPECT_EQ(windowsShownAfter, QList<int>{1});
    // Shared link state that later commands work with: the selected slot stays current, and the
    // two switches end at these fixed values after the run.
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_EQ(commContext().intReportTimeouts, kTrue);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

TEST_F(ServiceFunctions, StationsWithSwitchablePlcLinesAreSwitchedAroundTheTestWindow)
{
    OnTheBus();
    // 0x11 and the plain 1 used further down have bit 0 in common. With either value the PIKZ
    // commands appear; the test before this one leaves the field alone and sees none.
    deviceList().slot(0).intTormP1 = 0x11;
    ui->msgBoxAnswers << vbYes;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), 1);
    EXPECT_EQ(commands, (QStringList{QStringLiteral("TEST! 1"), QStringLiteral("PIKZ! 0"), QStringLiteral("PIKZ! 1")}));
    // Two commands, "TEST! 1" and "PIKZ! 0", precede the window, so "PIKZ! 1" can have followed
    // just after it closed.
    EXPECT_EQ(windowsShownAfter, QList<int>{2});
}

TEST_F(ServiceFunctions, AnsweringNoOrARefusedPasswordEndsBeforeTheInstrumentIsTouched)
{
    OnTheBus();
    ui->msgBoxAnswers << vbNo;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(ui->modalForms.isEmpty());

    // High security: the program password instead of the question.
    appSettings().bytUserlevel = 0;
    sub_SetProgramPassword(QStringLiteral("secret"));
    // The question answered No above is still recorded; without clearing it the check that no
    // question is asked this time would fail.
    ui->boxes.clear();
    prompt = PromptAnswer::Refuse;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("frmValidation")});
    EXPECT_EQ(ui->modalForms[0].second, TextWith(7269, kLineBreak, QStringLiteral(" ")));
    EXPECT_TRUE(commands.isEmpty());

    ui->modalForms.clear();
    prompt = PromptAnswer::Grant;
    // No message box answer is queued here: the granted password takes the place of the question.
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), 1);
    EXPECT_EQ(Forms(), (QStringList{QStringLiteral("frmValidation"), QStringLiteral("frmSpsTest")}));
    EXPECT_EQ(commands, QStringList{QStringLiteral("TEST! 1")});
}

TEST_F(ServiceFunctions, FirmwareOlderThan200601IsRefusedWithoutReservingTheInstrument)
{
    // 200512 lies just below the limit of 200601, while the default version of OnTheBus lies well
    // above it.
    OnTheBus(QStringLiteral("200512"));
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7267, QStringLiteral("KIND"), QStringLiteral("Press"), kSerial, QStringLiteral("PRODUCT")));
    // A plain notice with an OK button, because there is nothing to decide: the run ends either
    // way.
    EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbExclamation);
    EXPECT_EQ(ui->boxes[0].caption, Text(7268));
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(ui->modalForms.isEmpty());
}

TEST_F(ServiceFunctions, WithoutASelectedStationTheTestOperationStopsWithTheSelectionMessage)
{
    OnTheBus();
    deviceListView().intSelected = -1;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(kTextNoDeviceMarkedTitle));
    // The current slot must go back to none, so that a command sent later does not reach a station
    // nobody selected.
    EXPECT_EQ(commContext().intCurrentDevice, -1);
    EXPECT_TRUE(commands.isEmpty());
}

TEST_F(ServiceFunctions, WhenTheTestWindowCannotRunTheTestModeIsEndedAndTheRunCountsAsFailed)
{
    OnTheBus();
    // Makes frmSpsTest report that it could not be shown, while nothing is wrong with the station.
    windowsShow = false;
    ui->msgBoxAnswers << vbYes;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    // A window that ran ends test mode itself; this one never did, so the caller has to send
    // "TEST! 0".
    EXPECT_EQ(commands, (QStringList{QStringLiteral("TEST! 1"), QStringLiteral("TEST! 0")}));
    EXPECT_EQ(sim.stations().first()->parameter("TEST"), QByteArray("0"));

    // Switchable PLC lines that refuse to switch: no test window, test mode ended, lines back.
    commands.clear();
    windowsShow = true;
    ui->modalForms.clear();
    sim::InstrumentStation* station = sim.stations().first();
    // The rule carries the value as well, so "PIKZ! 1", which switches the lines back, still gets
    // through.
    station->faults().add(sim::FaultRule{sim::FaultKind::Refuse, "PIKZ! 0"});
    deviceList().slot(0).intTormP1 = 1;
    commContext().intReportTimeouts = 0;
    ui->msgBoxAnswers << vbYes;
    // Test mode was already on when the switching failed, so both steps are undone before the -1:
    // first "TEST! 0", then "PIKZ! 1".
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    EXPECT_TRUE(ui->modalForms.isEmpty());
    // (A refused command does not reach the station's record.)
    EXPECT_EQ(commands, (QStringList{QStringLiteral("TEST! 1"), QStringLiteral("TEST! 0"), QStringLiteral("PIKZ! 1")}));
}

TEST_F(ServiceFunctions, AnInstrumentThatRefusesTestModeGetsNoTestWindow)
{
    sim::InstrumentStation* station = OnTheBus();
    station->faults().add(sim::FaultRule{sim::FaultKind::Refuse, "TEST! 1"});
    ui->msgBoxAnswers << vbYes;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    EXPECT_TRUE(ui->modalForms.isEmpty());
    // The one command that was tried was refused and so is not recorded, and no "TEST! 0" follows,
    // since test mode never began.
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(sim.stations().first()->parameter("TEST"), QByteArray("0"));
}

TEST_F(ServiceFunctions, TwoListedEthernetInstrumentsWithOneAddressStopTheTestOperationFirst)
{
    appSettings().intPort = -1;
    // The same address written twice, once padded to three digits and once plain. A comparison of
    // the bare strings would miss the conflict.
    AddStation(1, QStringLiteral("11111111"), QStringLiteral("A"), QStringLiteral("192.168.001.020"));
    AddStation(2, QStringLiteral("22222222"), QStringLiteral("B"), QStringLiteral("192.168.1.20"));
    deviceListView().intSelected = 0;
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(2411));
    // section() returns the part in front of the first "%%", which is the piece of the message
    // that does not depend on the values filled in.
    EXPECT_TRUE(ui->boxes[0].text.startsWith(Text(2412).section(QStringLiteral("%%"), 0, 0)));
    EXPECT_TRUE(ui->modalForms.isEmpty());
}

TEST_F(ServiceFunctions, OnEthernetTheInstrumentIsReservedForTheTestAndReleasedAfter)
{
    // A port free on the program's and the station's loopback address.
    const quint16 port = tormelle::test::freeUdpPort({QStringLiteral("127.0.0.2")});
    // Zero means that no port free on both addresses was found, and the test cannot go on without
    // one.
    ASSERT_NE(port, 0);
    sim::StationConfig config;
    config.serialNumber = kSerial;
    config.ipAddress = QStringLiteral("127.0.0.2");
    config.udpPort = port;
    sim::InstrumentStation* station = sim.addUdpStation(config);
    ASSERT_NE(station, nullptr);
    Knows(station);
    Watch(station);
    AppSettings& s = appSettings();
    s.intPort = -1;
    s.lngIpPort = port;
    // The broadcast address of the loopback net, so searches stay on this machine.
    s.strBroadcastAddress = QStringLiteral("127.255.255.255");
    s.intTimeoutRetries = 1;
    s.sngTimeoutFactor = 1.0f;
    s.intEthernetReservationTime = 10;
    commContext().strAdapterIp = QStringLiteral("127.0.0.1");
    setEthernetLink(CreateEthernetTransport());
    AddStation(1, kSerial, QStringLiteral("Press"), QStringLiteral("127.000.000.002"));
    deviceList().slot(0).strVersion = QStringLiteral("201203");
    deviceListView().intSelected = 0;

    ui->msgBoxAnswers << vbYes;
    QString masterDuringTest;
    // Replaces the fixture's hook for this test. It asks the station for its master while the
    // window is up, which proves that the reservation is in force during the test and not merely
    // that the command was sent.
    ui->onShowModalForm = [&](const QString&, const QString&) {
        masterDuringTest = station->masterHost();
        return true;
    };
    EXPECT_EQ(fkt_FormatRunNumericTestOperation(), 1);
    // The BUID? queries are left out, so the three commands that matter can be checked by
    // position.
    const QStringList sent = Without(QStringLiteral("BUID?"));
    ASSERT_EQ(sent.size(), 3) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sent[0].startsWith(QLatin1String("MAST! ")));
    // The value sent with the reservation is not fixed by the test, just that it is not the 0 that
    // releases the station.
    EXPECT_NE(sent[0], QStringLiteral("MAST! 0"));
    EXPECT_EQ(sent[1], QStringLiteral("TEST! 1"));
    EXPECT_EQ(sent[2], QStringLiteral("MAST! 0"));
    EXPECT_EQ(masterDuringTest, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(station->masterHost().isEmpty());
}

// ---------------------------------------------------------------- device state texts

struct StateTextCase {
    uint8_t icon;
    bool notCalibrated;  // station text carries "(not calibrated!!!)"
    int detail;          // 0: the recording description, else that text
};

TEST_F(ServiceFunctions, StateTextsForEveryIconValueAndNoDetailWithoutADetailColumn)
{
    AddStation(1, QStringLiteral("1"), QStringLiteral("Cap"));
    DeviceListView& list = deviceListView();
    const QString station = Text(7251) + QStringLiteral(" Cap");
    // Icon 3 alone adds the calibration remark to the station text, and icons 5 and 7 replace the
    // recording description with text 7259.
    const StateTextCase cases[] = {{1, false, 0}, {2, false, 0}, {3, true, 0}, {4, false, 0},
                                   {5, false, 7259}, {6, false, 0}, {7, false, 7259}};
    for (const StateTextCase& c : cases) {
        // A marker that has to be gone after the call with a detail column and still be there
        // after the call without one.
        list.row(0).arrText[kColDetail] = QStringLiteral("old");
        fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, c.icon, QStringLiteral("Cap"), kColDetail);
        EXPECT_EQ(list.row(0).arrText[kColStation], c.notCalibrated ? station + QLatin1Char(' ') + Text(7250) : station)
            << int(c.icon);
        EXPECT_EQ(list.row(0).arrText[kColDetail], c.detail ? Text(c.detail) : fkt_DataGetDataCollectDescription(0))
            << int(c.icon);
        list.row(0).arrText[kColDetail] = QStringLiteral("old");
        // Column 0 as the last argument means that there is no detail column, so the marker must
        // survive for every icon.
        fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, c.icon, QStringLiteral("Cap"), 0);
        EXPECT_EQ(list.row(0).arrText[kColDetail], QStringLiteral("old")) << int(c.icon);
    }
}
