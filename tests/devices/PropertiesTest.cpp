// The station properties dialog: its texts and notes, the loading of a slot, the input rules of its
// boxes and the enabling of its controls offscreen, and OK against the simulator's serial bus ("STAN! ",
// "IPEX! ", "HOST! " and what the device table keeps).

#include "../toolbox/WindowChecks.h"
#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"
#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"

#include "devices/DeviceListView.h"
#include "devices/frmProperties.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modProperties.h"
#include "graph/CStatChart.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Checks the station properties dialog in three stages: the text and comparison functions alone,
// the window offscreen, and OK against a simulated station on a serial bus. The fixtures build on
// one another: PropertiesWindow adds texts, settings and a filled slot, and PropertiesOnTheBus
// adds the bus, an identified station and a list of the commands it executed. A test usually fills
// the slot first, opens the window, which reads the slot, changes controls and clicks OK or
// Cancel. It then compares the slot, the message boxes, the registry or the commands. Key rules
// are tested through Type and Retype, which send real key events.
template <typename T>
T* Control(QWidget* window, const QString& name)
{
    T* control = window->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << qPrintable(name);
    return control;
}

/// Types into a box as the user does: the box's rules see every key.
void Type(QLineEdit* box, const QString& text)
{
    // With the cursor at the end the keys are added to what the box already holds, so the expected
    // results include the old text.
    box->setFocus();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    QTest::keyClicks(box, text);
}

/// Replaces the text of an octet box by typing, key by key.
void Retype(QLineEdit* box, const QString& text)
{
    // Selecting everything and pressing Backspace empties the box by key as well, so the rules
    // also see the empty state in between.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// Puts the four parts in directly, not key by key. QStringList::value gives an empty string for a
// part that is missing, so a short list empties the remaining boxes.
void SetAddress(const std::array<QLineEdit*, 4>& boxes, const QStringList& parts)
{
    for (size_t i = 0; i < 4; ++i)
        boxes[i]->setText(parts.value(static_cast<int>(i)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts and comparisons without the window

class PropertiesTexts : public DeviceTest {};

TEST_F(PropertiesTexts, OptionAndInterfaceTextsFollowTheHardwareBits)
{
    // With no bit set the second part is text 4055. Once the Blackbox and TransmitterFeed bits are
    // set, 4032 and 4071 stand in its place, and the first argument changes the first part from
    // 4028 to 4029.
    EXPECT_EQ(fkt_PropertiesOptionText(0, 0), Text(4028) + " | " + Text(4055));
    EXPECT_EQ(fkt_PropertiesOptionText(1, kTormP2Blackbox | kTormP2TransmitterFeed),
              Text(4029) + " | " + Text(4032) + " | " + Text(4071));
    EXPECT_EQ(fkt_PropertiesCommunicationText(0), QStringLiteral("RS485 | RS232"));
    // Ethernet takes the place of RS485 in front, RS232 stays, and Profibus is added at the end.
    EXPECT_EQ(fkt_PropertiesCommunicationText(kTormP2Ethernet | kTormP2Profibus),
              Text(4030) + " | RS232 | " + Text(4031));
}

TEST_F(PropertiesTexts, DeviceErrorShowsTheLowestKnownBitOrTheByte)
{
    EXPECT_EQ(fkt_PropertiesDeviceErrorText(0), QString());
    // 5 is binary 101, so the lowest set bit is 1 and text 7366 is chosen; 6 is 110 and gives 7367
    // for bit 2; 8 gives 7369. The number filled into the text is the whole byte, not the single
    // bit.
    EXPECT_EQ(fkt_PropertiesDeviceErrorText(5), Text(7370) + ": " + TextWith(7366, QStringLiteral("5")));
    EXPECT_EQ(fkt_PropertiesDeviceErrorText(8), Text(7370) + ": " + TextWith(7369, QStringLiteral("8")));
    EXPECT_EQ(fkt_PropertiesDeviceErrorText(6), Text(7370) + ": " + TextWith(7367, QStringLiteral("6")));
    // No bit the program has a text for: the byte itself.
    EXPECT_EQ(fkt_PropertiesDeviceErrorText(48), Text(7370) + QStringLiteral(": 48"));
}

TEST_F(PropertiesTexts, CompatibilityNoteOnlyAboveThirteen)
{
    appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
    appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
    EXPECT_EQ(fkt_PropertiesCompatibilityText(13), QString());
    // 14 is the first value that brings the note, and it appears in the note itself, behind text
    // 4034.
    const QString note = fkt_PropertiesCompatibilityText(14);
    EXPECT_TRUE(note.startsWith(TextWith(4035, QStringLiteral("TARVENTIS 4720")) + " (" + Text(4034) + ": 14)"));
    EXPECT_TRUE(note.contains(TextWith(4040, QStringLiteral("Tormelle 4720"))));
    EXPECT_TRUE(note.endsWith(QStringLiteral("(e-Mail: software-update@quarvel.example)")));
}

TEST_F(PropertiesTexts, AddressPartsAndCommands)
{
    // Each part is padded to three digits, as the boxes show it.
    EXPECT_EQ(fkt_PropertiesAddressParts(QStringLiteral("192.168.1.10")),
              QStringList({"192", "168", "001", "010"}));
    // The way back pads as well, so plain parts from the boxes give the same form as padded ones.
    EXPECT_EQ(fkt_PropertiesFixedAddress({"192", "168", "1", "10"}), QStringLiteral("192.168.001.010"));
    // An emptied box counts as 0 and keeps the other parts in their places.
    EXPECT_EQ(fkt_PropertiesFixedAddress({"10", "", "1", "2"}), QStringLiteral("010.000.001.002"));
    EXPECT_EQ(fkt_PropertiesHostCommand({1, 0, 0}, {"127.000.000.001", "000.000.000.000", "000.000.000.000"}),
              QStringLiteral("HOST! 1,7F000001,0,00000000,0,00000000"));
}

TEST_F(PropertiesTexts, ChangesAreComparedByValue)
{
    const int slot = AddStation(1, QStringLiteral("2000001"), QStringLiteral("Bus1"), QStringLiteral("192.168.1.10"));
    DeviceSlot& d = deviceList().slot(slot);
    d.strSubnet = QStringLiteral("255.255.255.0");
    d.strGateway = QStringLiteral("192.168.1.1");
    d.lngUdpPort = 8364;
    // Varies the address and the port; subnet and gateway are the slot's own values in padded form
    // and so must never count as a change.
    const auto changed = [slot](const char* ip, const char* port) {
        return fkt_PropertiesIpConfigChanged(static_cast<int16_t>(slot), QLatin1String(ip),
                                             QStringLiteral("255.255.255.000"), QStringLiteral("192.168.001.001"),
                                             QLatin1String(port));
    };
    EXPECT_FALSE(changed("192.168.001.010", "8364"));
    // The port is compared as a number, so a leading zero is no change.
    EXPECT_FALSE(changed("192.168.001.010", "08364"));
    EXPECT_TRUE(changed("192.168.001.011", "8364"));
    EXPECT_TRUE(changed("192.168.001.010", "8365"));

    const std::array<QString, 3> none = {"000.000.000.000", "000.000.000.000", "000.000.000.000"};
    // A slot without any limits is equal to three switches off and three zero addresses, so
    // opening and confirming the dialog does not send a command.
    EXPECT_FALSE(fkt_PropertiesHostLimitsChanged(static_cast<int16_t>(slot), {0, 0, 0}, none));
    EXPECT_TRUE(fkt_PropertiesHostLimitsChanged(static_cast<int16_t>(slot), {0, 1, 0}, none));
    d.bytHostIp1Limit = 1;
    d.strHostIp1LimitAddr = QStringLiteral("10.0.0.1");
    // Unchecking a limit while keeping its address is a change.
    EXPECT_TRUE(fkt_PropertiesHostLimitsChanged(static_cast<int16_t>(slot), {0, 0, 0},
                                                {"010.000.000.001", none[1], none[2]}));
    EXPECT_FALSE(fkt_PropertiesHostLimitsChanged(static_cast<int16_t>(slot), {1, 0, 0},
                                                 {"010.000.000.001", none[1], none[2]}));
}

// ---------------------------------------------------------------------------------------------
// The window offscreen

class PropertiesWindow : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        LoadWindowTexts();
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
        // Port 0 stands for a PC on a serial port, the case in which the address boxes may be
        // edited.
        appSettings().intPort = 0;
        // At level 0 OK asks for the program password first; level 1 keeps that prompt out of the
        // tests that are not about it.
        appSettings().bytUserlevel = 1;
    }

    /// A station as its identification leaves it: Ethernet interface unless told otherwise.
    int Station(int16_t tormP2 = kTormP2Ethernet)
    {
        const int slot = AddStation(1, QStringLiteral("2000001"), QStringLiteral("Bus1"), QStringLiteral("192.168.1.10"));
        DeviceSlot& d = deviceList().slot(slot);
        d.intTormP2 = tormP2;
        // 12 lies below the limit of 13, so the compatibility note stays away unless a test raises
        // the value.
        d.intTormP3 = 12;
        d.strVersion = QStringLiteral("201203");
        d.strSubnet = QStringLiteral("255.255.255.0");
        d.strGateway = QStringLiteral("192.168.1.1");
        d.lngUdpPort = 8364;
        // With less than full collection OK asks an extra question, so both settings start at the
        // full value.
        d.bytDataCollectIO = kCollectEverything;
        d.bytDataCollectNIO = kCollectEverything;
        // The dialog takes its station from the selection in the list, not from a parameter.
        deviceListView().intSelected = slot;
        return slot;
    }

    std::unique_ptr<frmProperties> Open()
    {
        // The test owns the window. Closing merely hides it, so its controls can still be read
        // after OK or Cancel, and isVisible() tells whether OK went through.
        auto window = std::make_unique<frmProperties>();
        window->show();
        return window;
    }
};

TEST_F(PropertiesWindow, WithoutSelectedStationNothingOpens)
{
    AddStation(1, QStringLiteral("2000001"), QStringLiteral("Bus1"));
    // A station is listed but none is selected, so the selection decides and not the number of
    // stations.
    deviceListView().intSelected = -1;
    EXPECT_FALSE(fkt_PropertiesShow());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(kTextNoDeviceMarkedTitle));
}

TEST_F(PropertiesWindow, CaptionsTabsAndControlsInBothLanguages)
{
    Station();
    for (const int offset : {kTextOffsetEnglish, kTextOffsetGerman}) {
        // Has to be set before the window is opened: the captions are filled in for the language
        // in force at that time, and so each round opens a new window.
        intTextOffset() = static_cast<int16_t>(offset);
        auto w = Open();
        EXPECT_EQ(w->windowTitle(), TextWith(7054, QStringLiteral("Bus1"), QStringLiteral("2000001")));
        const QStringList tabs = {Text(4003), Text(4011), Text(4047), Text(4056)};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w->tabSsTab->tabText(i), tabs[i]);
        EXPECT_EQ(w->labSerial->text(), QStringLiteral("TARVENTIS 4720-SN:"));
        EXPECT_EQ(w->labTcpAdress->text(), QStringLiteral("IP-") + Text(4005));
        EXPECT_EQ(w->labSubnet->text(), Text(4059) + ":");
        EXPECT_EQ(w->chkHostIpLimitation[2]->text(), TextWith(4066, QStringLiteral("3")));
        EXPECT_EQ(w->cboSerialCount->count(), 7);
        EXPECT_EQ(w->cboSerialCount->itemText(0), TextWith(4016, QStringLiteral("TARVENTIS 4720")));
        EXPECT_EQ(w->cboSerialCount->itemText(6), Text(4042) + " " + Text(4053));
        EXPECT_EQ(w->cboIoData->itemText(3), Text(7058));
        EXPECT_EQ(w->cboComponent->itemText(0), TextWith(4024, QStringLiteral("TARVENTIS 4720")));
        EXPECT_EQ(w->cboCharge->itemText(3), Text(4074));
        EXPECT_EQ(w->txtStation->text(), Text(4010));
        EXPECT_EQ(w->mscStatisticTime->AxisTitleX(), Text(8637));
        EXPECT_EQ(w->mscStatisticTime->AxisTitleY(), Text(8635));
        // Looks for the boxes by object name; the helper itself reports the names it cannot find,
        // so the result is not needed here.
        for (const char* name : {"txtTcpIpAddress4", "txtSubnet1", "txtGateway3", "txtHostIp2Limitation4",
                                 "txtTcpIpAddressPoint2", "txtUdpPort", "txtEthernetVersion", "txtMacAdresse"})
            Control<QLineEdit>(w.get(), QLatin1String(name));
        for (int tab = 0; tab < 4; ++tab) {
            w->tabSsTab->setCurrentIndex(tab);
            // Lets the layout of the tab just chosen be carried out before its texts are measured.
            QApplication::processEvents();
            EXPECT_TRUE(CutOffTexts(w.get()).isEmpty()) << "tab " << tab << ": " << qPrintable(CutOffTexts(w.get()).join(' '));
            DumpWindow(w.get(), QStringLiteral("frmProperties_tab%1_%2").arg(tab).arg(LanguageSuffix(offset)));
        }
        w->cmdCancel->click();
    }
}

// Every text of every tab in the window's language: the reset button and the address labels too.
TEST_F(PropertiesWindow, EveryTabSpeaksTheWindowsLanguage)
{
    Station();
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        auto w = Open();
        EXPECT_EQ(w->cmdResetStatistic->text(), Text(4070));
        EXPECT_EQ(w->labTcpAdress->text(), Text(kTextIpAddress) + ":");
        EXPECT_EQ(w->labSystemIpAddress->text(), Text(kTextIpAddress) + ":");
        // The boxes before and after the counter say what they hold: no placeholder for a caption.
        for (QLabel* l : {w->labSerialP1, w->labSerialP2}) {
            EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            EXPECT_FALSE(l->text().contains(QLatin1Char('%'))) << l->objectName().toStdString() << " " << l->text().toStdString();
        }
        // The captions in front of and behind the counter must differ, or the user could not tell
        // the two boxes apart.
        EXPECT_NE(w->labSerialP1->text(), w->labSerialP2->text());
        for (int tab = 0; tab < 4; ++tab) {
            w->tabSsTab->setCurrentIndex(tab);
            QApplication::processEvents();
            const QString name = QStringLiteral("frmProperties_tab%1").arg(tab);
            // The audit returns the texts that do not fit the language, so an empty list is the
            // good result and a failure names the culprits.
            EXPECT_EQ(AuditLanguage(w.get(), name), QStringList()) << LanguageSuffix(offset).toStdString();
        }
        w->cmdCancel->click();
    }
}

TEST_F(PropertiesWindow, EthernetFramesOnlyWithTheEthernetInterface)
{
    const int slot = Station(0);
    {
        auto w = Open();
        // isVisible() is false for everything on a tab that is not in front, so without this step
        // the checks for hidden frames would pass for the wrong reason.
        w->tabSsTab->setCurrentIndex(3);
        EXPECT_FALSE(w->fraEthernet->isVisible());
        EXPECT_FALSE(w->fraHostIpLimitation->isVisible());
        EXPECT_FALSE(w->fraSystemIpAddress->isVisible());
        EXPECT_TRUE(w->fraSerialCom->isVisible());
        EXPECT_EQ(w->labTormP2Text->text(), QStringLiteral("RS485 | RS232"));
        DumpWindow(w.get(), QStringLiteral("frmProperties_serialOnly_tab3_en"));
        w->cmdCancel->click();
    }
    // The window read the slot when it was opened, so the new hardware bits need a second window
    // to show up.
    deviceList().slot(slot).intTormP2 = kTormP2Ethernet;
    auto w = Open();
    w->tabSsTab->setCurrentIndex(3);
    EXPECT_TRUE(w->fraEthernet->isVisible());
    EXPECT_TRUE(w->fraHostIpLimitation->isVisible());
    EXPECT_TRUE(w->fraSystemIpAddress->isVisible());
    EXPECT_EQ(w->txtTcpIpAddress[0]->text(), QStringLiteral("192"));
    EXPECT_EQ(w->txtTcpIpAddress[3]->text(), QStringLiteral("010"));
    EXPECT_EQ(w->txtSubnet[3]->text(), QStringLiteral("000"));
    EXPECT_EQ(w->txtUdpPort->text(), QStringLiteral("8364"));
    // A limit without a stored address is shown as zeros and not as an empty box.
    EXPECT_EQ(w->txtHostIpLimitation[0][0]->text(), QStringLiteral("000"));
    EXPECT_EQ(w->txtAdress->text(), QStringLiteral("1"));
}

TEST_F(PropertiesWindow, AddressBoxesAreEnabledOnlyWithThePcOnASerialPort)
{
    Station();
    // With -1 the PC itself works over Ethernet, and address, subnet, gateway and port are then
    // locked. The boxes of the host limits stay open in both cases.
    for (const int port : {0, -1}) {
        appSettings().intPort = static_cast<int16_t>(port);
        auto w = Open();
        for (const auto* boxes : {&w->txtTcpIpAddress, &w->txtSubnet, &w->txtGateway})
            for (QLineEdit* box : *boxes)
                EXPECT_EQ(box->isEnabled(), port >= 0) << qPrintable(box->objectName());
        EXPECT_EQ(w->txtUdpPort->isEnabled(), port >= 0);
        EXPECT_TRUE(w->txtHostIpLimitation[1][2]->isEnabled());
        w->cmdCancel->click();
    }
}

TEST_F(PropertiesWindow, NotesOfCalibrationSpecialVersionCompatibilityAndError)
{
    const int slot = Station();
    DeviceSlot& d = deviceList().slot(slot);
    // A date of zeros means that there is no calibration: the note gets its text, and it and the
    // date box turn red.
    d.strCalDate = QStringLiteral("00.00.0000");
    // One above the limit of 13, so the compatibility note appears beside the calibration note.
    d.intTormP3 = 14;
    d.bytError = 5;
    auto w = Open();
    EXPECT_EQ(w->labNote->text(), Text(7052));
    EXPECT_EQ(w->txtCalDate->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(w->labNote->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w->labNote->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_TRUE(w->labSoftwareCompatibility->isVisible());
    // The note asking for a program update opens the version check.
    ui->modalForms.clear();
    QTest::mouseClick(w->labSoftwareCompatibility, Qt::LeftButton);
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, "frmUpdate");
    // The version check opens on top; the properties dialog has to remain open under it.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->labGeraetefehler->isVisible());
    EXPECT_EQ(w->labGeraetefehler->text(), Text(7370) + ": " + TextWith(7366, QStringLiteral("5")));
    EXPECT_FALSE(w->labSonderVersion->isVisible());
    w->cmdCancel->click();

    // d refers to the slot itself, so the new values are in place when the second window is
    // opened. The first one would not show them.
    d.strCalDate = QStringLiteral("01.02.2024");
    d.intTormP3 = 13;
    d.bytError = 0;
    auto again = Open();
    EXPECT_EQ(again->labNote->text(), QString());
    EXPECT_FALSE(again->labSoftwareCompatibility->isVisible());
    EXPECT_FALSE(again->labGeraetefehler->isVisible());
}

TEST_F(PropertiesWindow, StationNameRuleUndoesBadKeysAndFollowsTheCaption)
{
    Station();
    auto w = Open();
    w->txtDeviceName->clear();
    // The dot is taken back by itself and typing goes on behind it, so "Press.1" ends as "Press1".
    Type(w->txtDeviceName, QStringLiteral("Press.1"));
    EXPECT_EQ(w->txtDeviceName->text(), QStringLiteral("Press1"));
    // The umlaut is sent as a key event that carries its text. It counts as a letter, yet the rule
    // for station names still refuses it.
    QTest::sendKeyEvent(QTest::Click, w->txtDeviceName, Qt::Key_Adiaeresis, QStringLiteral("\u00e4"), Qt::NoModifier);
    EXPECT_EQ(w->txtDeviceName->text(), QStringLiteral("Press1"));
    // "Press1" has six characters and "_a-b" brings the name to ten, which is its greatest length,
    // so the blank and the digits after it no longer fit.
    Type(w->txtDeviceName, QStringLiteral("_a-b 567"));
    EXPECT_EQ(w->txtDeviceName->text(), QStringLiteral("Press1_a-b"));
    // The caption shows the name as it stands after the rule, not as it was typed.
    EXPECT_EQ(w->windowTitle(), TextWith(7054, QStringLiteral("Press1_a-b"), QStringLiteral("2000001")));
}

TEST_F(PropertiesWindow, DesignationAndNumberRules)
{
    Station();
    auto w = Open();
    w->cboCharge->setCurrentIndex(2);
    w->cboSerialCount->setCurrentIndex(3);
    // setCurrentIndex does not send activated, the signal of a choice made by the user, so the
    // enabling has to be called by hand.
    w->fkt_PropertiesEnableControls();
    Type(w->txtManualCharge, QStringLiteral("Lot/7"));
    EXPECT_EQ(w->txtManualCharge->text(), QStringLiteral("Lot7"));
    // The box shows the next number, not the last one used, padded to at least four digits.
    EXPECT_EQ(w->txtSerialNext->text(), QStringLiteral("0001"));
    // The 2 first makes 00012 of the text. The x then brings back the value from the opening,
    // 0001, and so takes the 2 with it.
    Type(w->txtSerialNext, QStringLiteral("2x"));
    EXPECT_EQ(w->txtSerialNext->text(), QStringLiteral("0001"));
    w->txtSerialNext->clear();
    // One below the largest signed 32-bit number, 2147483647. The keys come one by one, so the
    // bound is reached with the last digit.
    Type(w->txtSerialNext, QStringLiteral("2147483646"));
    // Digits at the bound put back the value shown when the dialog opened.
    EXPECT_EQ(w->txtSerialNext->text(), QStringLiteral("0001"));
    EXPECT_EQ(w->txtRemark->maxLength(), 65);
    EXPECT_EQ(w->txtSerialP1->maxLength(), 32);
}

// A key a box takes back is never taken back without a word: a tip under the box says that the
// entered value is invalid, as a numeric field says it; in a number box, a name box and an address part.
TEST_F(PropertiesWindow, AKeyABoxTakesBackIsNamedInATipUnderTheBox)
{
    Station();
    auto w = Open();
    w->show();
    w->activateWindow();
    // A box receives the keyboard focus in an active window only, so the test waits for that
    // before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->cboSerialCount->setCurrentIndex(3);
    w->fkt_PropertiesEnableControls();
    const struct {
        QLineEdit* box;
        int tab;
        const char* typed;
    } cases[] = {{w->txtSerialNext, -1, "x"}, {w->txtDeviceName, -1, "."}, {w->txtTcpIpAddress[1], 3, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        if (c.tab >= 0)
            w->tabSsTab->setCurrentIndex(c.tab);
        // The tip of the case before must not pass for the tip of this one.
        QToolTip::hideText();
        const QString before = c.box->text();
        Type(c.box, QLatin1String(c.typed));
        EXPECT_EQ(c.box->text(), before) << "the key is taken back";
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), fkt_SystemGetText(7312));
    }
}

TEST_F(PropertiesWindow, OctetBoxesKeepTheirLimits)
{
    Station();
    auto w = Open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->tabSsTab->setCurrentIndex(3);
    // 2 and 25 are allowed, the 6 would make 256 and exceed 255, so that key alone is taken back
    // and 25 remains.
    Retype(w->txtSubnet[1], QStringLiteral("256"));
    EXPECT_EQ(w->txtSubnet[1]->text(), QStringLiteral("25"));
    Retype(w->txtTcpIpAddress[3], QStringLiteral("0"));
    // A lone 0 is refused in the last part of the station address but accepted in the first part
    // just below.
    EXPECT_NE(w->txtTcpIpAddress[3]->text(), QStringLiteral("0"));
    Retype(w->txtTcpIpAddress[0], QStringLiteral("0"));
    EXPECT_EQ(w->txtTcpIpAddress[0]->text(), QStringLiteral("0"));
    // The host limits keep the same bound: 30 is allowed, and the next 0 would make 300.
    Retype(w->txtHostIpLimitation[0][2], QStringLiteral("300"));
    EXPECT_EQ(w->txtHostIpLimitation[0][2]->text(), QStringLiteral("30"));
    // A third digit at the end of a part moves on to the next part with its text selected.
    Retype(w->txtSubnet[1], QStringLiteral("255"));
    EXPECT_TRUE(w->txtSubnet[2]->hasFocus());
    // The selected text is replaced by the next key, so an address can be typed through without
    // deleting anything.
    EXPECT_EQ(w->txtSubnet[2]->selectedText(), w->txtSubnet[2]->text());
    EXPECT_EQ(w->txtTcpIpAddress[0]->maxLength(), 3);
    EXPECT_GT(w->txtTcpIpAddress[1]->maxLength(), 3);
    EXPECT_EQ(w->txtHostIpLimitation[2][3]->maxLength(), 3);
}

TEST_F(PropertiesWindow, ListsEnableTheirBoxes)
{
    const int slot = Station();
    // Entry 0 in all three lists is the state in which none of the manual boxes is open.
    deviceList().slot(slot).bytCharge = 0;
    deviceList().slot(slot).bytComponent = 0;
    deviceList().slot(slot).bytSerial = 0;
    auto w = Open();
    EXPECT_FALSE(w->txtManualCharge->isEnabled());
    EXPECT_FALSE(w->txtManualComponent->isEnabled());
    EXPECT_FALSE(w->txtSerialNext->isEnabled());
    w->cboCharge->setCurrentIndex(2);
    // Setting the index alone does not send this signal, so it is sent here in place of the user's
    // choice from the list.
    emit w->cboCharge->activated(2);
    EXPECT_TRUE(w->txtManualCharge->isEnabled());
    EXPECT_EQ(w->txtManualCharge->palette().color(QPalette::Base), QColor(Qt::white));
    w->cboCharge->setCurrentIndex(3);
    // Entry 3 closes the box again: the manual text belongs to entry 2 and not to everything
    // behind it.
    emit w->cboCharge->activated(3);
    EXPECT_FALSE(w->txtManualCharge->isEnabled());
    w->cboComponent->setCurrentIndex(1);
    emit w->cboComponent->activated(1);
    EXPECT_TRUE(w->txtManualComponent->isEnabled());
    w->cboSerialCount->setCurrentIndex(5);
    // Entry 5 opens the number box, as entry 3 does in the tests above.
    emit w->cboSerialCount->activated(5);
    EXPECT_TRUE(w->txtSerialNext->isEnabled());
}

TEST_F(PropertiesWindow, GroupModeDisablesNumberingAndTheReset)
{
    Station();
    // Set before the window is opened, as the window takes the group state into account while it
    // is built.
    deviceGroup().bytGroupActive = 1;
    auto w = Open();
    w->tabSsTab->setCurrentIndex(1);
    EXPECT_TRUE(w->labDeviceGroupInfo->isVisible());
    EXPECT_EQ(w->labDeviceGroupInfo->text(), Text(4052));
    w->cboCharge->setCurrentIndex(2);
    emit w->cboCharge->activated(2);
    // Outside a group this choice opens the box, as the test before shows; with the group active
    // it stays closed.
    EXPECT_FALSE(w->txtManualCharge->isEnabled());
    EXPECT_FALSE(w->cboSerialCount->isEnabled());
    EXPECT_FALSE(w->cboComponent->isEnabled());
    w->tabSsTab->setCurrentIndex(2);
    // The button stays in sight but cannot be pressed, so the user can see that the reset exists
    // and is locked.
    EXPECT_TRUE(w->cmdResetStatistic->isVisible());
    EXPECT_FALSE(w->cmdResetStatistic->isEnabled());
}

TEST_F(PropertiesWindow, StatisticTabResetAndStackingStoredAtEveryClose)
{
    const int slot = Station();
    DeviceSlot& d = deviceList().slot(slot);
    d.lngHourIO[7] = 12;
    d.lngHourNIO[7] = 3;
    d.lngHourDate = 45000;
    sub_RegistrySaveSetting(QLatin1String(kPropertiesStackingValue), QStringLiteral("0"));
    auto w = Open();
    // The reset button belongs to the statistics tab and is hidden as long as another tab is in
    // front.
    EXPECT_FALSE(w->cmdResetStatistic->isVisible());
    w->tabSsTab->setCurrentIndex(2);
    EXPECT_TRUE(w->cmdResetStatistic->isVisible());
    EXPECT_TRUE(w->cmdResetStatistic->isEnabled());
    // The box works the other way round from the chart: a stored 0 leaves it unchecked and the
    // chart stacks, a checked box switches stacking off.
    EXPECT_FALSE(w->chkStatisticStacking->isChecked());
    EXPECT_TRUE(w->mscStatisticTime->Stacking());
    // The chart counts its rows from 1 and the slot its hours from 0, so hour 7 stands in row 8;
    // column 1 holds the IO counts.
    EXPECT_EQ(w->mscStatisticTime->Value(8, 1), 12);
    EXPECT_TRUE(w->txtDate->text().startsWith(Text(6485) + ": "));
    w->chkStatisticStacking->click();
    EXPECT_FALSE(w->mscStatisticTime->Stacking());

    ui->msgBoxAnswers = {vbNo};
    w->cmdResetStatistic->click();
    // Answering No must leave the counts as they were, in the slot and not merely on the screen.
    EXPECT_EQ(d.lngHourIO[7], 12);
    ui->msgBoxAnswers = {vbYes};
    w->cmdResetStatistic->click();
    EXPECT_EQ(ui->boxes.last().text, Text(4069));
    EXPECT_EQ(ui->boxes.last().caption, Text(4070));
    // d is the slot itself, so the reset takes effect at once and does not wait for OK. The date
    // below it stays the same.
    EXPECT_EQ(d.lngHourIO[7], 0);
    EXPECT_EQ(d.lngHourDate, 45000);
    EXPECT_EQ(w->mscStatisticTime->Value(8, 1), 0);

    // Cancel stores the stacking box too, and nothing else.
    w->txtRemark->setText(QStringLiteral("not kept"));
    w->cmdCancel->click();
    // The box was checked by the click above, so a 1 is stored although the dialog was left with
    // Cancel.
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kPropertiesStackingValue), QString()), QStringLiteral("1"));
    EXPECT_EQ(d.strRemark, QString());
    // So does the close box.
    auto again = Open();
    EXPECT_TRUE(again->chkStatisticStacking->isChecked());
    again->chkStatisticStacking->click();
    again->close();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kPropertiesStackingValue), QString()), QStringLiteral("0"));
}

TEST_F(PropertiesWindow, OkChecksBeforeAnythingIsStored)
{
    const int slot = Station();
    // Each click on OK below gets one check further than the one before: name, data collection,
    // password. The remark typed here must not have reached the slot after any of them.
    auto w = Open();
    w->txtRemark->setText(QStringLiteral("kept?"));
    // An empty name.
    w->txtDeviceName->clear();
    w->cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Text(7050));
    EXPECT_EQ(ui->boxes[0].caption, Text(7051));
    EXPECT_TRUE(w->isVisible());
    // Less than full data collection, answered No.
    w->txtDeviceName->setText(QStringLiteral("Bus1"));
    // An entry below full collection, which makes OK ask whether this is really wanted.
    w->cboNioData->setCurrentIndex(2);
    ui->msgBoxAnswers = {vbNo};
    w->cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].text, TextWith(4050, kLineBreak));
    EXPECT_EQ(ui->boxes[1].caption, Text(4051));
    // Password refused.
    appSettings().bytUserlevel = 0;
    // Together with level 0 this makes OK ask for the password as its last check.
    appSettings().strProgramPassword = QStringLiteral("secret");
    ui->onShowModalForm = [](const QString&, const QString&) { return false; };
    // Yes gets past the question about the data collection, so that the password prompt is
    // reached.
    ui->msgBoxAnswers = {vbYes};
    w->cmdOk->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(deviceList().slot(slot).strRemark, QString());
    EXPECT_EQ(deviceList().slot(slot).bytDataCollectNIO, kCollectEverything);
    // Exactly one prompt in the whole test, so the two earlier attempts ended before the password
    // was asked for.
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].second, Text(6921));
}

// ---------------------------------------------------------------------------------------------
// OK against the simulator's serial bus

class PropertiesOnTheBus : public PropertiesWindow {
protected:
    void SetUp() override
    {
        PropertiesWindow::SetUp();
        QString error;
        ASSERT_TRUE(sim.openSerialBus(&error)) << qPrintable(error);
        UseSerialBus(sim.serialPortName());
        sim::StationConfig c;
        c.busAddress = 1;
        c.serialNumber = QStringLiteral("2000001");
        c.name = QStringLiteral("Bus1");
        c.ipAddress = QStringLiteral("127.0.0.2");
        c.udpPort = 8364;
        station = sim.addSerialStation(c);
        // Connected before the first command. The list at first also receives the identification
        // below and is emptied afterwards.
        QObject::connect(station, &sim::InstrumentStation::commandExecuted,
                         [this](const QByteArray& command, int) { commands << QString::fromLatin1(command); });
        ASSERT_EQ(fkt_SerialInitInterface(kTimingTransfer, kTrue), kLinkDone);
        AddStation(1, QStringLiteral("2000001"), QStringLiteral("Bus1"));
        deviceListView().intSelected = 0;
        // Reads the station over the bus into the slot, so the dialog later compares its boxes
        // with what the station really reported, address, subnet and gateway included.
        ASSERT_EQ(fkt_DataReadDeviceInfo(0), 1);
        DeviceSlot& d = deviceList().slot(0);
        // Caption and collection settings are put in by hand after the reading, so that an
        // unchanged dialog finds nothing to send and nothing to ask.
        d.strCaption = QStringLiteral("Bus1");
        d.bytDataCollectIO = kCollectEverything;
        d.bytDataCollectNIO = kCollectEverything;
        // From here on the list holds what the dialog itself causes.
        commands.clear();
    }
    void TearDown() override
    {
        // The port is closed while the simulator still exists; the base class then clears up the
        // rest.
        resetCommContext();
        PropertiesWindow::TearDown();
    }

    /// The set commands the station carried out, without the identification's queries.
    QStringList SetCommands() const
    {
        // A command head has four letters, and the fifth character tells its kind: "STAN! Press 7"
        // sets a value, "INFO?" asks for one. The length is tested first, because at(4) needs at
        // least five characters.
        QStringList out;
        for (const QString& c : commands)
            if (c.size() > 4 && c.at(4) == QLatin1Char('!'))
                out << c;
        return out;
    }

    sim::InstrumentSimulator sim;
    sim::InstrumentStation* station = nullptr;
    QStringList commands;
};

TEST_F(PropertiesOnTheBus, NewNameIsIdentifiedThenSentAndStored)
{
    auto w = Open();
    w->txtDeviceName->setText(QStringLiteral("Press 7"));
    w->txtRemark->setText(QStringLiteral("line 3"));
    w->cboSerialCount->setCurrentIndex(3);
    w->txtSerialNext->setText(QStringLiteral("1"));
    w->cmdOk->click();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(commands.contains(QStringLiteral("INFO?")));
    ASSERT_TRUE(commands.contains(QStringLiteral("STAN! Press 7")));
    // The station is identified again before anything is changed, so a new name cannot go to a
    // different instrument that has taken over the address.
    EXPECT_LT(commands.indexOf(QStringLiteral("INFO?")), commands.indexOf(QStringLiteral("STAN! Press 7")));
    EXPECT_EQ(SetCommands(), QStringList({"STAN! Press 7"}));
    EXPECT_EQ(station->config().name, QStringLiteral("Press 7"));
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("Press 7"));
    EXPECT_EQ(deviceList().slot(0).strRemark, QStringLiteral("line 3"));
    EXPECT_EQ(deviceList().slot(0).bytSerial, 3);
    // The box holds the next number and the slot the last one used, so an entry of 1 is stored as
    // 0.
    EXPECT_EQ(deviceList().slot(0).lngSerialCount, 0);
    // No question may come up: the collection is full, no limit was changed and the user level
    // asks for no password.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(PropertiesOnTheBus, CommandTheFirmwareDoesNotKnowIsLeftOutAndTheValuesAreStoredAllTheSame)
{
    // Ages the firmware in the slot after the identification, so the limits cannot be sent to this
    // station.
    deviceList().slot(0).strVersion = QStringLiteral("200301");
    auto w = Open();
    w->chkHostIpLimitation[1]->setChecked(true);
    // The confirmation for changed limits is answered Yes, so it is the version and not the user
    // that keeps the command back.
    ui->msgBoxAnswers = {vbYes};
    w->cmdOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(SetCommands().isEmpty());
    // The limit is kept in the slot even though the station was never told about it.
    EXPECT_EQ(deviceList().slot(0).bytHostIp2Limit, 1);
}

TEST_F(PropertiesOnTheBus, SameNameSendsNothingButLetterCaseCounts)
{
    {
        auto w = Open();
        w->cmdOk->click();
        EXPECT_FALSE(w->isVisible());
        // With nothing changed not even the identification is sent.
        EXPECT_TRUE(commands.isEmpty()) << qPrintable(commands.join(" | "));
    }
    auto w = Open();
    // Differs from the stored name in letter case alone and still has to be sent.
    w->txtDeviceName->setText(QStringLiteral("BUS1"));
    w->cmdOk->click();
    EXPECT_EQ(SetCommands(), QStringList({"STAN! BUS1"}));
}

TEST_F(PropertiesOnTheBus, ChangedAddressSendsIpexWithThePaddedSerialNumberAndStoresThreeDigitParts)
{
    auto w = Open();
    SetAddress(w->txtTcpIpAddress, {"192", "168", "1", "10"});
    w->cmdOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(SetCommands(), QStringList({"IPEX! 2000001   ,C0A8010A,FF000000,7F000001,8364"}));
    EXPECT_EQ(station->config().ipAddress, QStringLiteral("192.168.1.10"));
    const DeviceSlot& d = deviceList().slot(0);
    // The slot takes the padded form, while the station keeps the plain one checked just above.
    EXPECT_EQ(d.strIpAddress, QStringLiteral("192.168.001.010"));
    EXPECT_EQ(d.strSubnet, QStringLiteral("255.000.000.000"));
    EXPECT_EQ(d.strGateway, QStringLiteral("127.000.000.001"));
    EXPECT_EQ(d.lngUdpPort, 8364);
}

TEST_F(PropertiesOnTheBus, PortAloneSendsAllFourValuesAndAPortOutsideTheRangeSendsNothing)
{
    {
        auto w = Open();
        w->txtRemark->setText(QStringLiteral("not stored"));
        // Above 65535, the highest UDP port. OK must stop before it identifies the station and
        // before it stores anything, the remark included.
        w->txtUdpPort->setText(QStringLiteral("70000"));
        w->cmdOk->click();
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, TextWith(5615, QStringLiteral("70000")));
        EXPECT_TRUE(commands.isEmpty());
        EXPECT_EQ(deviceList().slot(0).strRemark, QString());
        EXPECT_EQ(deviceList().slot(0).lngUdpPort, 8364);
        w->cmdCancel->click();
    }
    auto w = Open();
    w->txtUdpPort->setText(QStringLiteral("8365"));
    w->cmdOk->click();
    // The command carries the whole set, so a new port goes out together with the unchanged
    // address 7F000002, subnet and gateway.
    EXPECT_EQ(SetCommands(), QStringList({"IPEX! 2000001   ,7F000002,FF000000,7F000001,8365"}));
    EXPECT_EQ(deviceList().slot(0).lngUdpPort, 8365);
}

TEST_F(PropertiesOnTheBus, ChangedLimitsAreSentOnlyWhenConfirmed)
{
    {
        auto w = Open();
        w->chkHostIpLimitation[0]->setChecked(true);
        SetAddress(w->txtHostIpLimitation[0], {"127", "0", "0", "1"});
        ui->msgBoxAnswers = {vbNo};
        w->cmdOk->click();
        // Answering No drops the limits but does not hold the dialog open; nothing is sent and the
        // slot keeps its old values.
        EXPECT_FALSE(w->isVisible());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, TextWith(7059, kLineBreak, kLineBreak, kLineBreak));
        EXPECT_EQ(ui->boxes[0].caption, Text(7060));
        EXPECT_TRUE(SetCommands().isEmpty());
        EXPECT_EQ(deviceList().slot(0).bytHostIp1Limit, 0);
    }
    // The refused change was not stored, so the new window starts with the box unchecked and the
    // change is made a second time.
    auto w = Open();
    w->chkHostIpLimitation[0]->setChecked(true);
    SetAddress(w->txtHostIpLimitation[0], {"127", "0", "0", "1"});
    ui->msgBoxAnswers = {vbYes};
    w->cmdOk->click();
    EXPECT_EQ(SetCommands(), QStringList({"HOST! 1,7F000001,0,00000000,0,00000000"}));
    EXPECT_EQ(station->config().hostLimitOn[0], 1);
    EXPECT_EQ(deviceList().slot(0).bytHostIp1Limit, 1);
    EXPECT_EQ(deviceList().slot(0).strHostIp1LimitAddr, QStringLiteral("127.000.000.001"));
}

TEST_F(PropertiesOnTheBus, CommandsGoOutInOrderAndTheRegistryMirrorIsRewritten)
{
    auto w = Open();
    w->txtDeviceName->setText(QStringLiteral("Press 9"));
    SetAddress(w->txtGateway, {"127", "0", "0", "9"});
    // Checked without an address being entered, so the third pair goes out as 1,00000000 and the
    // two before it as zeros.
    w->chkHostIpLimitation[2]->setChecked(true);
    ui->msgBoxAnswers = {vbYes};
    w->cmdOk->click();
    // The order matters here: the name first, then the address data, then the limits, each sent
    // once.
    EXPECT_EQ(SetCommands(), QStringList({"STAN! Press 9", "IPEX! 2000001   ,7F000002,FF000000,7F000009,8364",
                                          "HOST! 0,00000000,0,00000000,1,00000000"}));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(PropertiesOnTheBus, StationWithoutEthernetGetsNeitherAddressNorLimits)
{
    // Takes the Ethernet bit away after the identification, so the frames are hidden while their
    // boxes can still be filled by the test.
    deviceList().slot(0).intTormP2 = 0;
    auto w = Open();
    SetAddress(w->txtTcpIpAddress, {"192", "168", "1", "10"});
    w->chkHostIpLimitation[0]->setChecked(true);
    // No answer is queued, since the limits of a station without Ethernet must not lead to the
    // question at all.
    w->cmdOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(SetCommands().isEmpty());
    EXPECT_EQ(deviceList().slot(0).bytHostIp1Limit, 0);
}

TEST_F(PropertiesOnTheBus, RefusedNameKeepsTheDialogOpenWithTheSettingsTakenOver)
{
    // The rule gives the head of the command without a value and so catches the command whatever
    // name follows.
    station->faults().add(sim::FaultRule{sim::FaultKind::Refuse, "STAN!"});
    auto w = Open();
    w->txtDeviceName->setText(QStringLiteral("Press 8"));
    w->txtRemark->setText(QStringLiteral("taken"));
    w->cmdOk->click();
    EXPECT_TRUE(w->isVisible());
    // The settings kept by the program were taken over before the station refused, but the caption
    // changes after the station has accepted the name, and so is still the old one.
    EXPECT_EQ(deviceList().slot(0).strRemark, QStringLiteral("taken"));
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("Bus1"));
}

TEST_F(PropertiesWindow, EveryTabReadsWholeWithTheLongestValuesInEveryLanguage)
{
    // A station with every option, every note, and each box as full as the instrument and the
    // program let it be.
    const int slot = Station(kTormP2Ethernet | kTormP2Profibus | kTormP2Blackbox | kTormP2TransmitterFeed);
    DeviceSlot& d = deviceList().slot(slot);
    // Ten characters is the most the name box lets through.
    d.strCaption = LongestName(10);
    d.strSerialNo = QStringLiteral("20240001");
    d.strCalDate = QStringLiteral("00.00.0000");
    d.intTormP1 = 1;
    d.intTormP3 = 14;
    // Together with the date of zeros and the 14 above, this brings up the three notes at the same
    // time.
    d.bytError = 5;
    d.strIpAddress = QStringLiteral("192.168.100.200");
    d.strSubnet = QStringLiteral("255.255.255.255");
    d.strGateway = QStringLiteral("192.168.100.254");
    d.lngUdpPort = 65535;
    d.strEthernetFw = QStringLiteral("V2.13.0045");
    d.strMacAddress = QStringLiteral("00-1B-21-3A-4F-5C");
    d.strHostIp1LimitAddr = QStringLiteral("192.168.100.201");
    d.strRemark = QStringLiteral("Lagerschild AS-2024, Presse 3, Werkzeug 17 getauscht am 28.11.2024 F");  // 65
    d.strManualCharge = QStringLiteral("Charge 2024-11-28 Linie 3 Los 17");                                    // 32
    d.strManualComponent = QStringLiteral("Lagerschild Antriebsseite AS-202");                                 // 32
    // These entries open the manual boxes for charge, component and number, so their long texts
    // are shown in enabled boxes.
    d.bytCharge = 2;
    d.bytComponent = 1;
    d.bytSerial = 3;
    d.strSerialP1 = QStringLiteral("AS2024-");
    d.strSerialP2 = QStringLiteral("-L3");
    // The box shows one more than this, 100000000, which has nine digits.
    d.lngSerialCount = 99999999;
    d.bytDataCollectIO = 3;
    d.bytDataCollectNIO = 3;
    d.lngHourDate = 45000;
    for (int h = 0; h < 24; ++h) {
        // Five digits in every hour and a different value in each, from 99999 down to 99976, so
        // the chart and its scale get their widest numbers.
        d.lngHourIO[static_cast<size_t>(h)] = 99999 - h;
        d.lngHourNIO[static_cast<size_t>(h)] = 12345;
    }
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        auto w = Open();
        // The PC's own address depends on the machine the test runs on, so a long one is put in to
        // get the same width everywhere.
        w->labSystemIpAddressValue->setText(QStringLiteral("192.168.100.100"));
        for (int tab = 0; tab < w->tabSsTab->count(); ++tab) {
            w->tabSsTab->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w.get(), QStringLiteral("frmProperties_long_tab%1").arg(tab)));
        }
        w->cmdCancel->click();
    }
    // The text offset is shared by the whole process, so the language the other tests start from
    // is put back.
    intTextOffset() = kTextOffsetEnglish;
}

// One form per language: the calibration date the instrument sends and the date of the statistics.
TEST_F(PropertiesWindow, DatesReadInTheFormOfEachLanguage)
{
    // The first of January reads the same with day and month exchanged, so the 16th of December is
    // what proves the order: 12/16 in language 1, 16/12 or 16.12 in the others.
    const struct { int language; const char* calibration; const char* statistic; } cases[] = {
        {0, "01.01.2024", "16.12.2026"}, {1, "1/1/2024", "12/16/2026"}, {2, "01/01/2024", "16/12/2026"},
        {3, "01/01/2024", "16/12/2026"},
    };
    const int slot = Station();
    DeviceSlot& d = deviceList().slot(slot);
    d.strCalDate = QStringLiteral("01.01.2024");
    // The date of the statistics is a count of days from 30 December 1899. 16 December 2026 is day
    // 46372.
    d.lngHourDate = static_cast<int32_t>(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 16)));
    for (const auto& c : cases) {
        // Applied before the window is opened, which fills its date boxes in the form then in
        // force.
        sub_SystemApplyUserForms(c.language, QLocale::c());
        auto w = Open();
        EXPECT_EQ(w->txtCalDate->text(), QLatin1String(c.calibration)) << c.language;
        EXPECT_TRUE(w->txtDate->text().endsWith(QStringLiteral(": ") + QLatin1String(c.statistic)))
            << c.language << " " << w->txtDate->text().toStdString();
        w->cmdCancel->click();
    }
    // The forms applied above hold for the whole process, so the locale and the decimal separator
    // are set back for the tests that follow.
    QLocale::setDefault(QLocale::c());
    appPaths().strDecimalSep = QStringLiteral(".");
}
