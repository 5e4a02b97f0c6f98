// The Ethernet search window and the Ethernet configuration window: their controls by object name,
// texts, loading and closing, the moves, and the whole flows against simulated stations on loopback
// addresses (discovery on 127.255.255.255, identification, acceptance, the address change "IPEX! ").

#include "../toolbox/WindowChecks.h"
#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"

#include "devices/DeviceListView.h"
#include "devices/frmEthernetSearch.h"
#include "devices/frmEthernetSettingsConfig.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modUserForms.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <memory>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;
using sim::FrameRecord;

namespace {

const QString kAdapterMac = QStringLiteral("02-00-00-00-00-01");
const QString kBroadcast = QStringLiteral("127.255.255.255");

/// Real windows, recorded message boxes with queued answers (Yes / OK by default).
class WindowsWithRecordedBoxes : public WidgetUiServices {
public:
    // Records the box before answering it, so a test can read text, style and caption even for an
    // answer it did not queue. Queued answers go out first in, first out. Without one, the low
    // three bits of the style decide: vbYesNo | vbQuestion is 4 | 32 = 36, and 36 & 7 = 4 gives
    // vbYes; a plain OK box gives vbOK.
    int msgBox(const QString& text, int style, const QString& caption) override
    {
        boxes << RecordingUiServices::Box{text, style, caption};
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (style & 7) == vbYesNo ? vbYes : vbOK;
    }
    void setBusyCursor(bool) override {}
    // Grows over the whole test. A test that counts the boxes of a single step clears the list
    // before that step.
    QList<RecordingUiServices::Box> boxes;
    QList<int> answers;
};

// Finds a child control at any depth by type and object name, so renaming a control in the window
// fails here with the name in the message. The check is an EXPECT because GoogleTest's ASSERT
// macros cannot stand in a function that returns a value.
template <typename T>
T* Control(QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

/// A cell's value as the row keeps it (the address column shows it shortened).
QString Cell(QTreeWidget* list, int row, int column) { return frmEthernetSearch::Cell(list->topLevelItem(row), column); }

/// The command of a request datagram: the text between the second comma and ETX.
QByteArray CommandOf(const QByteArray& request)
{
    // For STX "0,1,BUID?" ETX the commas stand at index 2 and 4 and ETX at 10, so mid(5, 5) gives
    // "BUID?". Commas after the second belong to the command, which keeps the parameters of "IPEX!
    // ..." in the result.
    const qsizetype first = request.indexOf(',');
    const qsizetype second = request.indexOf(',', first + 1);
    return request.mid(second + 1, request.indexOf('\x03') - second - 1);
}

// What a test states about a simulated station; StartStations fills in the rest. The address has
// to lie on loopback, since the simulator binds a socket to it, and the last two digits of the
// serial number become the end of the MAC address.
struct StationSpec {
    const char* serial;
    const char* address;
    const char* name;
};

}  // namespace

// Fixture for both windows. SetUp points the program's global settings, adapter list and link at
// loopback; StartStations puts simulated stations there; AddListed fills the device table, which
// Open then loads into the right list. Search and SearchUntil run a search, and Configure opens
// the configuration window. Results are read from the rows, the recorded boxes, the global tables
// and the simulator's frame record. The order is therefore StartStations, AddListed, Open, then
// the runs.
class EthernetSearchWindow : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Ownership goes to the installed services, while the fixture keeps a plain pointer to
        // read the recorded boxes and queue answers. The pointer has to be taken before the move,
        // which empties the unique_ptr.
        auto services = std::make_unique<WindowsWithRecordedBoxes>();
        boxes = services.get();
        setUiServices(std::move(services));
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
        // The collected answers are global and outlast a window, so replies of an earlier test
        // would otherwise count in this one.
        resetEthernetSearchAnswers();
        // The chosen adapter lies on loopback, so that every socket of the test binds there.
        setAdapterListProvider([] {
            return QList<NetworkAdapter>{{QStringLiteral("Loopback test adapter"), QStringLiteral("127.0.0.1"), kAdapterMac}};
        });
        AppSettings& s = appSettings();
        s.intPort = -1;
        // Has to equal the MAC address in the list above, because that is how the setting names
        // the adapter.
        s.strNetworkAdapterMac = kAdapterMac;
        s.strBroadcastAddress = kBroadcast;
        // One retry, a small time factor and a 400 ms answer timeout keep tests short in which a
        // station stays silent.
        s.intTimeoutRetries = 1;
        s.bytEncryptIpCommands = 0;  // the frame record shows the commands in clear
        s.sngTimeoutFactor = 0.1f;
        CommContext& ctx = commContext();
        ctx.strAdapterIp = QStringLiteral("127.0.0.1");
        ctx.lngAnswerTimeout = 400;
        setEthernetLink(CreateEthernetTransport());
        // The logging test counts lines in this file, so what an earlier test wrote must be gone.
        QFile::remove(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    }
    void TearDown() override
    {
        // The window goes first, while the link, the sockets and the adapter list it works with
        // still exist. Trace, link, sockets and adapter provider are global and are put back for
        // the next test before the base class cleans up. The simulator is a member and lives until
        // the fixture itself is destroyed.
        window.reset();
        communicationTrace().bytTraceOn = 0;
        setEthernetLink(nullptr);
        resetWinsocks();
        setAdapterListProvider({});
        DeviceTest::TearDown();
    }

    /// Simulated stations on their loopback addresses, all on one free port that also serves the
    /// program (127.0.0.1) and the address a test moves a station to (127.0.0.7).
    void StartStations(const QList<StationSpec>& wanted)
    {
        QStringList addresses = {QStringLiteral("127.0.0.7")};
        for (const StationSpec& s : wanted)
            addresses << QLatin1String(s.address);
        port = freeUdpPort(addresses);
        ASSERT_NE(port, 0);
        // Program and stations share one port number on different loopback addresses. The setting
        // must hold it before a window sends, as requests go to this port and also leave from it.
        appSettings().lngIpPort = port;
        for (const StationSpec& s : wanted) {
            sim::StationConfig config;
            config.serialNumber = QLatin1String(s.serial);
            config.name = QLatin1String(s.name);
            config.ipAddress = QLatin1String(s.address);
            config.udpPort = port;
            config.subnetMask = QStringLiteral("255.255.255.0");
            // The serial number "10000001" gives 00-50-C2-47-20-01, so stations whose serial
            // numbers differ in the last two digits have different MAC addresses.
            config.macAddress = QStringLiteral("00-50-C2-47-20-") + QLatin1String(s.serial).right(2);
            QString error;
            ASSERT_NE(simulator.addUdpStation(config, &error), nullptr) << error.toStdString();
        }
        QString error;
        // One listener takes the discovery for all stations, so a broadcast appears once in the
        // frame record however many stations answer it. Its frames carry the channel
        // "udp-broadcast"; those sent to a station's own address carry "udp".
        ASSERT_TRUE(simulator.listenBroadcast(port, kBroadcast, &error)) << error.toStdString();
    }

    /// A station of the device table with everything the search window shows of it.
    int AddListed(const QString& serial, const QString& caption, const QString& ip, const QString& mac = QString())
    {
        // The slot takes the port valid at this moment, so a test with stations calls
        // StartStations first; otherwise the slot holds the default of the member. Leaving out the
        // MAC address is a case of its own: the configuration window does not open for such a row.
        const int slot = AddStation(0, serial, caption, ip);
        DeviceSlot& d = deviceList().slot(slot);
        d.strMacAddress = mac;
        d.strSubnet = QStringLiteral("255.255.255.0");
        d.strGateway = QStringLiteral("127.0.0.1");
        d.lngUdpPort = port;
        d.strEthernetFw = QStringLiteral("E1.07");
        return slot;
    }

    // Builds and shows a new window, which loads the device table, the stored defaults and the
    // texts as they are now; later changes to the table do not belong in a test's preparation. A
    // second call builds the new window before the previous one is destroyed, and pointers to
    // controls of the previous one are invalid afterwards.
    frmEthernetSearch* Open()
    {
        window = std::make_unique<frmEthernetSearch>();
        window->show();
        QApplication::setActiveWindow(window.get());
        return window.get();
    }

    /// One search run with the wait index; returns how long it took [ms].
    qint64 Search(int waitIndex = 0)
    {
        // The click returns when the run is over, since the window handles events while it waits;
        // that is why the time can be taken around it and why timers of a test fire during the
        // run. Index 0 stands for 1 s and index 9 for 10 s.
        window->cboWaitTime->setCurrentIndex(waitIndex);
        QElapsedTimer clock;
        clock.start();
        window->cmdSearchDevices->click();
        return clock.elapsed();
    }

    /// One search run that ends, by the second click, as soon as `replies` replies are in; at the
    /// latest after the longest wait, which a loaded machine may need.
    void SearchUntil(int replies)
    {
        // The timer fires inside the click that Search makes. While the run waits, intWaitAnswers
        // is -1, and the same button then means cancel; clicking at another time could start a new
        // run instead. The limit is compared with the answers collected, not with the rows shown.
        // The timer is local and stops with the function, so the captured references stay valid.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, window.get(), [&] {
            if (commContext().intWaitAnswers == -1 && ethernetSearchAnswers().intAnswerCount >= replies)
                window->cmdSearchDevices->click();
        });
        poll.start(10);
        // The last entry of the wait list, 10 s, is the upper limit of the run; with quick replies
        // the poll ends it far sooner.
        Search(window->cboWaitTime->count() - 1);
    }

    // Counts from the start of the test or from the last clear of the frame record, so a size of 1
    // after several steps means that the later steps broadcast nothing.
    QList<QByteArray> BroadcastFrames() { return simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp-broadcast")); }

    /// The commands the stations received one by one, in order, as "serial command".
    QStringList StationCommands()
    {
        // The channel filter leaves out discoveries and address changes sent by broadcast. A
        // special search to the second station gives the single entry "10000002 BUID?".
        QStringList commands;
        for (const FrameRecord& r : simulator.frames().entries())
            if (r.direction == FrameRecord::Received && r.channel == QLatin1String("udp"))
                commands << r.station + QLatin1Char(' ') + QString::fromLatin1(CommandOf(r.bytes));
        return commands;
    }

    /// Puts a row into a list of the window as the search would.
    void PutRow(QTreeWidget* list, const QString& serial, const QString& ip, const QString& mac = QStringLiteral("00-11"))
    {
        // The list becomes the parent of the new item and owns it. The icon number 5 is the one a
        // found station gets, and tests read it back under Qt::UserRole + 1. The row goes in
        // behind the window's back, so a test that uses the commands next calls
        // subEthernetSearchEnableControls to update their state.
        EthernetSearchRow row;
        row[kEsColIpAddress] = ip;
        row[kEsColSerialNo] = serial;
        row[kEsColStation] = QStringLiteral("S") + serial;
        row[kEsColMacAddress] = mac;
        row.bytIcon = 5;
        frmEthernetSearch::SetRow(new QTreeWidgetItem(list), row);
    }

    /// Opens the configuration of the first selected row; `edit` runs in it once it is shown.
    void Configure(std::function<void(frmEthernetSettingsConfig*)> edit)
    {
        // The hook has to be set before the click, because the click comes back after the
        // configuration window has been shown and closed again. For the same reason `edit` must
        // end with OK or Cancel in a way that closes the window: where OK refuses the entries, the
        // tests click Cancel after it.
        bool opened = false;
        WhenWindowOpens(QStringLiteral("frmEthernetSettingsConfig"), [&](QWidget* w) {
            opened = true;
            edit(static_cast<frmEthernetSettingsConfig*>(w));
        });
        // Selects row 0 of the right list whatever was selected before; a test for another row has
        // to select it and click the command itself.
        window->lvwDeviceListRight->setCurrentItem(window->lvwDeviceListRight->topLevelItem(0));
        window->cmdProperties->click();
        EXPECT_TRUE(opened);
    }

    static void SetParts(const std::array<QLineEdit*, 4>& parts, const QStringList& texts)
    {
        // value() yields an empty text past the end of the list, so a list shorter than four
        // clears the remaining parts.
        for (size_t k = 0; k < 4; ++k)
            parts[k]->setText(texts.value(static_cast<int>(k)));
    }

    // Not owned: it points into the services installed by SetUp and is of use as long as those
    // stay installed.
    WindowsWithRecordedBoxes* boxes = nullptr;
    sim::InstrumentSimulator simulator;
    // The value before StartStations picks a free port. Tests without stations keep it, as no
    // socket has to bind to it there; the configuration window test compares the shown port with
    // it.
    quint16 port = 8364;
    std::unique_ptr<frmEthernetSearch> window;
};

// ---- The window ----

TEST_F(EthernetSearchWindow, ControlsByNameWithTheirTextsAndFirstState)
{
    Open();
    QWidget* w = window.get();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmEthernetSearch"));
    EXPECT_EQ(w->windowTitle(), Text(5400));
    EXPECT_EQ(Control<QLabel>(w, "labNewDevices")->text(), Text(5401));
    EXPECT_EQ(Control<QLabel>(w, "labSelectedDevices")->text(), Text(5402));
    EXPECT_EQ(Control<QPushButton>(w, "cmdMoveRight")->text(), Text(5403));
    EXPECT_EQ(Control<QPushButton>(w, "cmdMoveLeft")->text(), Text(5404));
    EXPECT_EQ(Control<QPushButton>(w, "cmdSearchDevices")->text(), Text(5405));
    EXPECT_EQ(Control<QRadioButton>(w, "optBroadcastSearch")->text(), Text(5406));
    EXPECT_EQ(Control<QRadioButton>(w, "optManualSearch")->text(), Text(5407));
    EXPECT_EQ(Control<QPushButton>(w, "cmdProperties")->text(), Text(5408) + QStringLiteral("..."));
    EXPECT_EQ(Control<QLabel>(w, "labSpecialIpAddress")->text(), Text(5411) + QStringLiteral(":"));
    EXPECT_EQ(Control<QPushButton>(w, "cmdOk")->text(), Text(5409));
    EXPECT_EQ(Control<QPushButton>(w, "cmdCancel")->text(), Text(5410));
    EXPECT_EQ(Control<QLabel>(w, "labRebootInfo")->text(),
              QStringLiteral("TARVENTIS 4720 device performs a reboot and therefore it is temporarily not accessible!"));
    // The label's text before any run. It does not come from the text table, and a failed run
    // replaces it with the error and its code.
    EXPECT_EQ(Control<QLabel>(w, "labError")->text(), QStringLiteral("Fehler"));
    // The call is the check: Control reports a missing status bar.
    Control<QStatusBar>(w, "stbStatus");
    EXPECT_EQ(Control<QLabel>(w, "stbStatusPanel1")->text(),
              Text(3153) + QStringLiteral(": Loopback test adapter  |  MAC: 02-00-00-00-00-01  |  IP: 127.0.0.1"));
    for (const char* name : {"fraInfo", "fraDevices"})
        EXPECT_NE(w->findChild<QFrame*>(QLatin1String(name)), nullptr) << name;
    // isVisibleTo(w) asks whether the control would show if the window were shown, so the result
    // depends on the control's own state and not on the platform's handling of the window.
    for (const char* name : {"aniInfo", "labError", "labRebootInfo", "labSpecialIpAddress"})
        EXPECT_FALSE(Control<QWidget>(w, name)->isVisibleTo(w)) << name;
    EXPECT_FALSE(Control<QProgressBar>(w, "prgProgressBar")->isVisibleTo(w));
    EXPECT_FALSE(Control<QFrame>(w, "fraInfo")->isVisibleTo(w));
    for (const char* name : {"txtTcpIpAddress", "txtTcpIpAddress1", "txtTcpIpAddress4", "txtTcpIpAddressPoint1",
                             "txtTcpIpAddressPoint3"})
        EXPECT_FALSE(Control<QLineEdit>(w, name)->isVisibleTo(w)) << name << " shows only with the special search";
    EXPECT_TRUE(window->optBroadcastSearch->isChecked());
    QComboBox* wait = Control<QComboBox>(w, "cboWaitTime");
    // The entry at index n reads n + 1 seconds. The count is asserted because the stored default
    // and the tests address entries by index up to 9.
    ASSERT_EQ(wait->count(), 10);
    EXPECT_EQ(wait->itemText(0), QStringLiteral("1 s"));
    EXPECT_EQ(wait->itemText(9), QStringLiteral("10 s"));
    // The timer that hides the reboot notice after 30 s already runs when the window opens, before
    // a notice was shown.
    EXPECT_EQ(window->timInfo->interval(), 30000);
    EXPECT_TRUE(window->timInfo->isActive());
    // An empty device table: nothing to move, accept or configure.
    for (const char* name : {"cmdOk", "cmdMoveLeft", "cmdMoveRight", "cmdProperties"})
        EXPECT_FALSE(Control<QPushButton>(w, name)->isEnabled()) << name;
    EXPECT_TRUE(window->cmdCancel->isEnabled());

    for (QTreeWidget* list : {window->lvwDeviceListLeft, window->lvwDeviceListRight}) {
        // Header columns count from 0, while the kEsCol constants count from 1, hence the "- 1"
        // wherever a test uses a constant with an item directly. Columns 0 to 3 are visible; from
        // 4 on they are hidden and serve as storage that travels with the row.
        ASSERT_EQ(list->columnCount(), 28);
        const QTreeWidgetItem* header = list->headerItem();
        EXPECT_EQ(header->text(1), Text(5411));
        EXPECT_EQ(header->text(2), QStringLiteral("TARVENTIS 4720-SN"));
        EXPECT_EQ(header->text(3), Text(1066));
        EXPECT_EQ(header->text(4), QStringLiteral("Gesperrt von"));
        EXPECT_EQ(header->text(5), QString::fromUtf8("Torm Byte Param 1 (u.a. Geräteversion)"));
        EXPECT_EQ(header->text(27), QString::fromUtf8("Kommunikationszähler"));
        for (int c = 0; c < 28; ++c)
            EXPECT_EQ(list->isColumnHidden(c), c >= 4) << "column " << c + 1;
    }
    window->optManualSearch->click();
    for (const char* name : {"txtTcpIpAddress1", "txtTcpIpAddress4", "txtTcpIpAddressPoint2", "labSpecialIpAddress"})
        EXPECT_TRUE(Control<QWidget>(w, name)->isVisibleTo(w)) << name;
    window->optBroadcastSearch->click();
    EXPECT_FALSE(window->txtTcpIpAddressPart[0]->isVisibleTo(w));
}

TEST_F(EthernetSearchWindow, NoTextIsCutOffInEnglishOrGerman)
{
    for (int offset : {kTextOffsetEnglish, 0}) {
        // The offset selects the language and has to be set before the texts are loaded and the
        // window is built, since the controls take their texts from it.
        intTextOffset() = offset;
        LoadWindowTexts();
        AddListed(QStringLiteral("10000001"), QStringLiteral("Press 1"), QStringLiteral("127.0.0.2"), QStringLiteral("00-11"));
        Open();
        // The address fields, the reboot notice and the error line are hidden in the first state.
        // They are brought up here so that their texts are checked for cutting too.
        window->optManualSearch->click();
        window->subEthernetSettingsConfigShowRebootInfo();
        window->labError->show();
        const QString language = offset == 0 ? QStringLiteral("de") : QStringLiteral("en");
        EXPECT_EQ(CutOffTexts(window.get()), QStringList()) << "language offset " << offset;
        DumpWindow(window.get(), QStringLiteral("frmEthernetSearch_") + language);
        // A communication counter of 1 makes the configuration window show its firmware note, so
        // the longest form of that window is checked.
        window->lvwDeviceListRight->topLevelItem(0)->setText(kEsColCommCounter - 1, QStringLiteral("1"));
        Configure([&](frmEthernetSettingsConfig* config) {
            EXPECT_EQ(CutOffTexts(config), QStringList()) << "language offset " << offset;
            DumpWindow(config, QStringLiteral("frmEthernetSettingsConfig_") + language);
            config->cmdCancel->click();
        });
        window.reset();
        // The next pass adds the same station again; without the reset the table would hold it
        // twice.
        resetDeviceList();
        resetDeviceListView();
    }
}

TEST_F(EthernetSearchWindow, BothWindowsReadWholeWithTheLongestValuesInEveryLanguage)
{
    // An adapter with a long name; 32 listed stations and a found one, each with an address, serial
    // number and station name of the most characters they have.
    setAdapterListProvider([] {
        return QList<NetworkAdapter>{{QStringLiteral("Intel(R) Ethernet Connection (7) I219-LM #2"),
                                      QStringLiteral("127.0.0.1"), kAdapterMac}};
    });
    for (int k = 0; k < 32; ++k) {
        const int slot = AddListed(QString::number(20240001 + k), LongestName(8) + QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0')),
                                   QStringLiteral("127.100.200.%1").arg(200 + k), QStringLiteral("00-50-C2-47-20-%1").arg(k + 10));
        deviceList().slot(slot).strEthernetFw = QStringLiteral("V2.13.0045");
        deviceList().slot(slot).lngUdpPort = 65535;
    }
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        Open();
        // A found station, its columns sized as after a run.
        PutRow(window->lvwDeviceListLeft, QStringLiteral("20249999"), QStringLiteral("127.100.200.254"));
        // The long name is set after the row exists, and the columns are sized after that, as
        // sizing goes by the texts present at the time.
        window->lvwDeviceListLeft->topLevelItem(0)->setText(kEsColStation - 1, LongestName(10));
        window->subEthernetSearchAutoSizeColumns();
        window->optManualSearch->click();
        SetParts(window->txtTcpIpAddressPart, {QStringLiteral("127"), QStringLiteral("100"), QStringLiteral("200"),
                                               QStringLiteral("254")});
        window->subEthernetSettingsConfigShowRebootInfo();
        // Stands in for a long two-line error with a five-digit port and code, without having to
        // provoke one.
        window->labError->setText(QStringLiteral("Error: The UDP port 65535 on 127.0.0.1 is held by another program\nCode: 10048"));
        window->labError->show();
        // Lets the pending layout and show events take effect before positions are measured.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(window.get(), QStringLiteral("frmEthernetSearch_long"), {}, kCheckListCells));
        window->lvwDeviceListRight->topLevelItem(0)->setText(kEsColCommCounter - 1, QStringLiteral("1"));
        Configure([&](frmEthernetSettingsConfig* config) {
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(config, QStringLiteral("frmEthernetSettingsConfig_long")));
            config->cmdCancel->click();
        });
        window.reset();
    }
    // The offset is global, so the last language of the loop must not stay set.
    intTextOffset() = kTextOffsetEnglish;
}

// The lists show an address as the main window does ("127.0.33.2"), whatever form the instrument or
// the device list gave it in; the row keeps it as it was given.
TEST_F(EthernetSearchWindow, AddressesShowAsTheMainWindowShowsThem)
{
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.000.033.002"));
    Open();
    PutRow(window->lvwDeviceListLeft, QStringLiteral("10000002"), QStringLiteral("127.000.033.003"));
    for (QTreeWidget* list : {window->lvwDeviceListRight, window->lvwDeviceListLeft}) {
        QTreeWidgetItem* row = list->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(kEsColIpAddress - 1), IpAddressShown(frmEthernetSearch::RowOf(row)[kEsColIpAddress]));
        EXPECT_TRUE(row->text(kEsColIpAddress - 1).startsWith(QStringLiteral("127.0.33."))) << qPrintable(row->text(kEsColIpAddress - 1));
    }
    EXPECT_EQ(frmEthernetSearch::RowOf(window->lvwDeviceListLeft->topLevelItem(0))[kEsColIpAddress], QStringLiteral("127.000.033.003"));
}

TEST_F(EthernetSearchWindow, StationsOfTheTableStandInTheSelectedListInSlotOrder)
{
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.2"));
    AddListed(QStringLiteral("10000002"), QStringLiteral("Two"), QStringLiteral("127.0.0.3"));
    const int third = AddListed(QStringLiteral("10000003"), QStringLiteral("Three"), QStringLiteral("127.0.0.4"));
    // An error flag and a parameter value on the third slot alone, to see that both reach the row
    // of that slot and no neighbour. The icon number is then 3 where an ordinary listed station
    // has 1.
    deviceList().slot(third).bytError = 1;
    deviceList().slot(third).intTormP1 = 26;
    Open();
    QTreeWidget* right = window->lvwDeviceListRight;
    ASSERT_EQ(right->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(right, 0, kEsColSerialNo), QStringLiteral("10000001"));
    EXPECT_EQ(Cell(right, 2, kEsColStation), QStringLiteral("Three"));
    EXPECT_EQ(Cell(right, 2, kEsColTormP1), QStringLiteral("26"));
    EXPECT_EQ(Cell(right, 1, kEsColSubnet), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(right->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(right->topLevelItem(2)->data(0, Qt::UserRole + 1).toInt(), 3) << "error state";
    for (const char* name : {"cmdOk", "cmdMoveLeft", "cmdProperties"})
        EXPECT_TRUE(Control<QPushButton>(window.get(), name)->isEnabled()) << name;
    // The left list is empty before a search, so there is nothing to move right although the other
    // commands are available.
    EXPECT_FALSE(window->cmdMoveRight->isEnabled());
}

TEST_F(EthernetSearchWindow, MovesInsertBehindTheSelectedRowOrAppend)
{
    Open();
    QTreeWidget* left = window->lvwDeviceListLeft;
    QTreeWidget* right = window->lvwDeviceListRight;
    for (const char* serial : {"1", "2", "3"})
        PutRow(left, QLatin1String(serial), QStringLiteral("127.0.0.") + QLatin1String(serial));
    PutRow(right, QStringLiteral("A"), QStringLiteral("127.0.0.10"));
    PutRow(right, QStringLiteral("B"), QStringLiteral("127.0.0.11"));
    // PutRow does not touch the commands, and a disabled button ignores click(), so without this
    // call the moves below would not happen.
    window->subEthernetSearchEnableControls();
    // No row selected: nothing moves.
    left->clearSelection();
    window->cmdMoveRight->click();
    EXPECT_EQ(left->topLevelItemCount(), 3);
    // The destination has rows but none selected: the row goes to the end.
    left->setCurrentItem(left->topLevelItem(1));
    right->clearSelection();
    window->cmdMoveRight->click();
    ASSERT_EQ(right->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(right, 2, kEsColSerialNo), QStringLiteral("2"));
    EXPECT_TRUE(right->topLevelItem(2)->isSelected());
    EXPECT_TRUE(left->topLevelItem(1)->isSelected()) << "the row now at the removed row's place";
    EXPECT_EQ(Cell(left, 1, kEsColSerialNo), QStringLiteral("3"));
    // Behind the destination's selected row, with every hidden column.
    right->setCurrentItem(right->topLevelItem(0));
    // The lists stand at 1, 3 on the left and A, B, 2 on the right. With A selected, 3 goes
    // between A and B, giving A, 3, B, 2. On the left, row 1 is now past the end, so the selection
    // falls back to row 0, which is serial number 1.
    window->cmdMoveRight->click();
    EXPECT_EQ(Cell(right, 1, kEsColSerialNo), QStringLiteral("3"));
    EXPECT_EQ(Cell(right, 1, kEsColMacAddress), QStringLiteral("00-11"));
    EXPECT_EQ(right->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 5);
    EXPECT_TRUE(left->topLevelItem(0)->isSelected()) << "the last row when the removed one was the last";
    window->cmdMoveRight->click();
    EXPECT_EQ(left->topLevelItemCount(), 0);
    EXPECT_FALSE(window->cmdMoveRight->isEnabled());
    // And back.
    while (right->topLevelItemCount() > 0) {
        // A move needs a selected row, so the first one is selected anew on every pass; the loop
        // ends because each move takes one row away. All five rows end up on the left, including
        // the two that started on the right.
        right->setCurrentItem(right->topLevelItem(0));
        window->cmdMoveLeft->click();
    }
    EXPECT_EQ(left->topLevelItemCount(), 5);
    for (const char* name : {"cmdOk", "cmdMoveLeft", "cmdProperties"})
        EXPECT_FALSE(Control<QPushButton>(window.get(), name)->isEnabled()) << name;
}

TEST_F(EthernetSearchWindow, DefaultsAreLoadedAndWrittenAtEveryClose)
{
    sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), QStringLiteral("10.0.0.7"));
    sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime), QStringLiteral("3"));
    Open();
    QStringList shown;
    for (QLineEdit* part : window->txtTcpIpAddressPart)
        shown << part->text();
    EXPECT_EQ(shown, QStringList({"010", "000", "000", "007"}));
    EXPECT_EQ(window->cboWaitTime->currentIndex(), 3);
    window->txtTcpIpAddressPart[0]->setText(QStringLiteral("192"));
    window->cboWaitTime->setCurrentIndex(5);
    // Cancel drops the changes to the station lists but still stores the address and wait time,
    // here with the parts as they stand in the fields.
    window->cmdCancel->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), QString()),
              QStringLiteral("192.000.000.007"));
    EXPECT_EQ(fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime), QString()), QStringLiteral("5"));

    // Stored after the first window has closed, since closing wrote the index 5 and would have
    // replaced this value.
    sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime), QStringLiteral("12"));
    Open();
    EXPECT_EQ(window->cboWaitTime->currentIndex(), 0) << "a stored index outside 0 to 9 reads as 0";
    // The close box writes them too.
    window->txtTcpIpAddressPart[3]->setText(QStringLiteral("9"));
    window->close();
    EXPECT_EQ(fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), QString()),
              QStringLiteral("192.000.000.9"));
}

TEST_F(EthernetSearchWindow, RebootNoticeShowsTheClipAndTheTimerHidesIt)
{
    Open();
    window->subEthernetSettingsConfigShowRebootInfo();
    EXPECT_TRUE(window->fraInfo->isVisibleTo(window.get()));
    EXPECT_TRUE(window->labRebootInfo->isVisibleTo(window.get()));
    ASSERT_TRUE(window->aniInfo->isVisibleTo(window.get())) << "the clip ships with the program";
    ASSERT_NE(window->aniInfo->movie(), nullptr);
    EXPECT_GT(window->aniInfo->movie()->frameCount(), 1);
    EXPECT_TRUE(window->timInfo->isActive());
    // Calls the timer's handler directly instead of waiting 30 s. Besides hiding the notice it
    // stops the timer, so one notice is hidden once.
    window->timInfo_Timer();
    EXPECT_FALSE(window->fraInfo->isVisibleTo(window.get()));
    EXPECT_FALSE(window->aniInfo->isVisibleTo(window.get()));
    EXPECT_FALSE(window->timInfo->isActive());

    // Without its clip the notice does not appear, and nothing is said.
    appPaths().strProgramDir = tempRoot();
    Open();
    window->subEthernetSettingsConfigShowRebootInfo();
    EXPECT_FALSE(window->fraInfo->isVisibleTo(window.get()));
    EXPECT_FALSE(window->labRebootInfo->isVisibleTo(window.get()));
    EXPECT_TRUE(boxes->boxes.isEmpty());
}

TEST_F(EthernetSearchWindow, ConfigurationWindowShowsTheRowAndTheFirmwareNote)
{
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.7"), QStringLiteral("00-50-C2"));
    // Added without a MAC address, for the last case of this test, in which the configuration must
    // not open.
    AddListed(QStringLiteral("10000002"), QStringLiteral("Two"), QStringLiteral("127.0.0.8"));
    Open();
    QTreeWidget* right = window->lvwDeviceListRight;
    // Height without the note, taken in the first opening and compared in the second; it lives
    // outside the lambdas because each opening builds its own window.
    int plainHeight = 0;
    Configure([&](frmEthernetSettingsConfig* c) {
        EXPECT_EQ(c->windowTitle(), Text(5600));
        EXPECT_EQ(c->fraEthernet->title(), Text(5601));
        EXPECT_EQ(c->labTcpAdress->text(), Text(5602));
        EXPECT_EQ(c->labSubnet->text(), Text(5603));
        EXPECT_EQ(c->labGateway->text(), Text(5604));
        EXPECT_EQ(c->labUdpPort->text(), Text(5605));
        EXPECT_EQ(c->labEthernetVersion->text(), Text(5606));
        EXPECT_EQ(c->labMacAdresse->text(), Text(5607));
        EXPECT_EQ(c->cmdOk->text(), Text(5608));
        EXPECT_EQ(c->cmdCancel->text(), Text(5609));
        QStringList ip;
        for (QLineEdit* part : c->txtTcpIpAddressPart)
            ip << part->text();
        EXPECT_EQ(ip, QStringList({"127", "000", "000", "007"}));
        EXPECT_EQ(c->txtSubnetPart[3]->text(), QStringLiteral("000"));
        EXPECT_EQ(c->txtGatewayPart[3]->text(), QStringLiteral("001"));
        EXPECT_EQ(c->txtUdpPort->text(), QString::number(port));
        EXPECT_EQ(c->txtMacAdresse->text(), QStringLiteral("00-50-C2"));
        EXPECT_EQ(c->txtEthernetVersion->text(), QStringLiteral("E1.07"));
        EXPECT_TRUE(c->txtMacAdresse->isReadOnly());
        for (const char* name : {"txtSubnet", "txtGateway", "txtSubnetPoint3", "txtGatewayPoint1", "txtSubnet4"})
            EXPECT_NE(c->findChild<QLineEdit*>(QLatin1String(name)), nullptr) << name;
        EXPECT_FALSE(c->labNote->isVisibleTo(c));
        EXPECT_FALSE(c->FirmwareNoteShown());
        plainHeight = c->height();
        c->cmdCancel->click();
    });
    // The counter is read from the row when the configuration window opens, so changing the hidden
    // cell is enough to switch the note on.
    right->topLevelItem(0)->setText(kEsColCommCounter - 1, QStringLiteral("1"));
    Configure([&](frmEthernetSettingsConfig* c) {
        EXPECT_TRUE(c->FirmwareNoteShown());
        EXPECT_TRUE(c->labNote->isVisibleTo(c));
        EXPECT_TRUE(c->labNote->text().startsWith(QStringLiteral("This firmware version isn't supported completely from this Tormelle 4720")));
        // The window grows by the 800 twips the note needs, about 53 pixels at 96 dpi; one pixel
        // is allowed for rounding.
        EXPECT_GE(c->height() - plainHeight, TwipsToPixels(800) - 1);
        c->cmdCancel->click();
    });
    // Zero, an empty cell, a text that is no number and a negative number all leave the note off,
    // so a row without a usable counter is treated as one without the note.
    for (const char* counter : {"0", "", "x", "-2"}) {
        right->topLevelItem(0)->setText(kEsColCommCounter - 1, QLatin1String(counter));
        Configure([&](frmEthernetSettingsConfig* c) {
            EXPECT_FALSE(c->FirmwareNoteShown()) << counter;
            c->cmdCancel->click();
        });
    }
    // A double-click on a row opens its configuration too.
    bool doubleClicked = false;
    WhenWindowOpens(QStringLiteral("frmEthernetSettingsConfig"), [&](QWidget* w) {
        doubleClicked = true;
        static_cast<frmEthernetSettingsConfig*>(w)->cmdCancel->click();
    });
    // The signal is emitted directly, which needs no mouse position on the row. The hook is set
    // before it, as the window opens within the emit.
    emit right->itemDoubleClicked(right->topLevelItem(0), 1);
    EXPECT_TRUE(doubleClicked);
    // A row without MAC address opens no window.
    right->setCurrentItem(right->topLevelItem(1));
    bool opened = false;
    // The hook closes the window if one opens, so a failure shows as a failed check and not as a
    // test that hangs. The wait of 350 ms below outlasts the 300 ms given here, so the hook is
    // finished while `opened` still exists.
    WhenWindowOpens(QStringLiteral("frmEthernetSettingsConfig"), [&](QWidget* w) {
        opened = true;
        w->close();
    }, 300);
    window->cmdProperties->click();
    QTest::qWait(350);
    EXPECT_FALSE(opened);
}

// ---- Search runs against simulated stations ----

TEST_F(EthernetSearchWindow, AutomaticSearchFindsNewStationsAndRefreshesTheListedOne)
{
    // Four stations for four outcomes: One sends a bad reply once and is found in the second run,
    // Two is already listed and gets refreshed, Three is new, and Busy never yields a row.
    StartStations({{"10000001", "127.0.0.2", "One"}, {"10000002", "127.0.0.3", "Two"}, {"10000003", "127.0.0.4", "Three"},
                   {"10000005", "127.0.0.5", "Busy"}});
    // The first station answers its first discovery with an empty second parameter byte.
    FaultRule empty{FaultKind::ReplaceAnswer, "BUID?"};
    // With a count of 1 the rule is used up by the first discovery, and the station answers
    // normally in the next run. In the answer text the empty byte is the gap between the commas in
    // "10,,12".
    empty.count = 1;
    empty.answerText = "4720,10000001,One,00000000,7F000002,00-50-C2-47-20-01,0,FFFFFF00,7F000001,E1.07,"
        + QByteArray::number(port) + ",10,,12,01,00,00,00";
    simulator.station(QStringLiteral("10000001"))->faults().add(empty);
    simulator.station(QStringLiteral("10000005"))->faults().add(FaultRule{FaultKind::Busy, "BUID?"});
    AddListed(QStringLiteral("10000002"), QStringLiteral("Two"), QStringLiteral("127.0.0.9"), QStringLiteral("00-11"));
    Open();

    SearchUntil(4);
    const QList<QByteArray> sent = BroadcastFrames();
    ASSERT_EQ(sent.size(), 1);
    // The bytes are STX, the text "0,1,BUID?", ETX and one closing byte, a7. Comparing the hex
    // form pins the whole datagram, framing included.
    EXPECT_EQ(sent[0].toHex(), QByteArray("02302c312c425549443f03a7"));
    const QList<FrameRecord>& entries = simulator.frames().entries();
    const auto request = std::find_if(entries.begin(), entries.end(), [](const FrameRecord& r) {
        return r.channel == QLatin1String("udp-broadcast");
    });
    ASSERT_NE(request, entries.end());
    // Stations answer to the sender, so the request has to leave from the port on which the
    // program listens.
    EXPECT_EQ(request->peer, QStringLiteral("127.0.0.1:") + QString::number(port)) << "sent from the program's port";

    QTreeWidget* left = window->lvwDeviceListLeft;
    QTreeWidget* right = window->lvwDeviceListRight;
    ASSERT_EQ(left->topLevelItemCount(), 1) << "bad reply and BUSY add no row";
    EXPECT_EQ(Cell(left, 0, kEsColIpAddress), QStringLiteral("127.000.000.004"));
    EXPECT_EQ(Cell(left, 0, kEsColSerialNo), QStringLiteral("10000003"));
    EXPECT_EQ(Cell(left, 0, kEsColStation), QStringLiteral("Three"));
    EXPECT_EQ(Cell(left, 0, kEsColSubnet), QStringLiteral("255.255.255.000"));
    EXPECT_EQ(Cell(left, 0, kEsColUdpPort), QString::number(port));
    EXPECT_EQ(left->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(left->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), 5);
    // The listed station is matched by its serial number: it stays in the right list with its
    // address corrected and its presence mark set, and no second row appears on the left.
    EXPECT_EQ(Cell(right, 0, kEsColIpAddress), QStringLiteral("127.000.000.003"));
    EXPECT_EQ(Cell(right, 0, kEsColPresent), QStringLiteral("1"));
    EXPECT_FALSE(window->labError->isVisibleTo(window.get()));
    EXPECT_FALSE(window->prgProgressBar->isVisibleTo(window.get()));
    EXPECT_EQ(window->cmdSearchDevices->text(), Text(1053));
    EXPECT_TRUE(window->cmdMoveRight->isEnabled());
    EXPECT_EQ(ethernetSearchAnswers().intCollecting, 0);
    EXPECT_EQ(commContext().intWaitAnswers, 0);

    // The next run finds the first station as well.
    SearchUntil(4);
    // Station One joins Three. Three answers again but gets no second row, and Busy still adds
    // none.
    EXPECT_EQ(left->topLevelItemCount(), 2);

    // Without a second click the run waits the whole time chosen.
    EXPECT_GE(Search(0), 1000);
    EXPECT_EQ(window->prgProgressBar->maximum(), 100);
    EXPECT_EQ(window->prgProgressBar->value(), window->prgProgressBar->maximum()) << "to its end";
}

TEST_F(EthernetSearchWindow, SpecialSearchGoesOnlyToTheTypedAddress)
{
    StartStations({{"10000001", "127.0.0.2", "One"}, {"10000002", "127.0.0.3", "Two"}});
    AddListed(QStringLiteral("10000009"), QStringLiteral("Nine"), QStringLiteral("127.0.0.9"));
    Open();
    // Sets the presence mark by hand on a station that will not answer, so that a reset by the
    // search would be visible.
    window->lvwDeviceListRight->topLevelItem(0)->setText(kEsColPresent - 1, QStringLiteral("1"));
    window->optManualSearch->click();
    SetParts(window->txtTcpIpAddressPart, {"127", "0", "0", "3"});
    SearchUntil(1);
    EXPECT_TRUE(BroadcastFrames().isEmpty());
    // The request went to the typed address over its own channel; the first station, though
    // running on the same port, received nothing.
    EXPECT_EQ(StationCommands(), QStringList({"10000002 BUID?"}));
    ASSERT_EQ(window->lvwDeviceListLeft->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(window->lvwDeviceListLeft, 0, kEsColSerialNo), QStringLiteral("10000002"));
    EXPECT_EQ(Cell(window->lvwDeviceListRight, 0, kEsColPresent), QStringLiteral("1")) << "not reset by a special search";

    // A part that is empty starts no run.
    window->txtTcpIpAddressPart[2]->clear();
    // The run is refused before anything is sent, so the command count stays at the one request of
    // the earlier run, and the message box names the reason.
    Search(0);
    EXPECT_EQ(StationCommands().size(), 1);
    ASSERT_FALSE(boxes->boxes.isEmpty());
    EXPECT_EQ(boxes->boxes.last().caption, Text(7266));
    EXPECT_EQ(window->lvwDeviceListLeft->topLevelItemCount(), 1) << "what was found stays";
}

TEST_F(EthernetSearchWindow, AFailureBeforeTheSendShowsTheErrorLineAndSkipsTheWait)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    // Set after StartStations, which writes the valid port into the same setting. A port number
    // goes up to 65535.
    appSettings().lngIpPort = 70000;  // no port: the socket refuses it
    Open();
    // Created after the window has opened, so it counts changes of this run alone. With index 2
    // the wait would last 3 s and move the bar; no change means that it was never entered.
    QSignalSpy progress(window->prgProgressBar, &QProgressBar::valueChanged);
    Search(2);
    EXPECT_EQ(progress.count(), 0) << "the wait is skipped";
    EXPECT_TRUE(window->labError->isVisibleTo(window.get()));
    EXPECT_NE(errorInfo().lngErrNumber, 0);
    EXPECT_EQ(window->labError->text(), QStringLiteral("Error: ") + errorInfo().strErrDescription
                                            + QStringLiteral("\r\nCode: ") + QString::number(errorInfo().lngErrNumber));
    EXPECT_EQ(window->labError->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(BroadcastFrames().isEmpty());
    EXPECT_EQ(window->cmdSearchDevices->text(), Text(1053));
    EXPECT_FALSE(window->prgProgressBar->isVisibleTo(window.get()));
    EXPECT_EQ(ethernetSearchAnswers().intCollecting, 0);
    // With a valid port again, the next run clears both the error line and the stored error
    // number, and finds the station as usual.
    appSettings().lngIpPort = port;
    SearchUntil(1);
    EXPECT_FALSE(window->labError->isVisibleTo(window.get()));
    EXPECT_EQ(errorInfo().lngErrNumber, 0);
    EXPECT_EQ(window->lvwDeviceListLeft->topLevelItemCount(), 1);
}

TEST_F(EthernetSearchWindow, APortHeldByAnotherProgramEndsTheRunWithItsErrorAndSendsNothing)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    QUdpSocket holder;
    // DontShareAddress keeps the program from binding the same address and port. The station is
    // not affected, since it uses the port on 127.0.0.2.
    ASSERT_TRUE(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), port, QAbstractSocket::DontShareAddress));
    Open();
    Search(2);
    EXPECT_TRUE(window->labError->isVisibleTo(window.get()));
    // 10048 is the Windows socket code for an address in use; the user sees it whatever the
    // platform's own number is.
    EXPECT_EQ(window->labError->text(), QStringLiteral("Error: Address already in use.\r\nCode: 10048"));
    EXPECT_EQ(errorInfo().lngErrNumber, 10048);
    // Gives the simulator the chance to take in a datagram that was sent after all; without it the
    // empty frame record would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(BroadcastFrames().isEmpty()) << "nothing left from a port of the system's choosing";
    EXPECT_EQ(window->lvwDeviceListLeft->topLevelItemCount(), 0);
}

TEST_F(EthernetSearchWindow, ASecondClickCancelsTheWaitAndTheRepliesSoFarCount)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    Open();
    // The second click comes once the station's reply is in and the wait has shown progress.
    QTimer poll;
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, window.get(), [&] {
        // Waits for both conditions, because a reply can come in before the bar has moved. The
        // flag lets the block run once, although the timer goes on firing while the run winds
        // down.
        if (clicked || ethernetSearchAnswers().intAnswerCount < 1 || window->prgProgressBar->value() <= 0)
            return;
        clicked = true;
        EXPECT_EQ(window->cmdSearchDevices->text(), Text(1054));
        EXPECT_TRUE(window->prgProgressBar->isVisible());
        EXPECT_EQ(window->prgProgressBar->maximum(), 1000);
        // While the run waits, the other commands do nothing.
        for (QPushButton* b : {window->cmdOk, window->cmdCancel, window->cmdMoveRight, window->cmdProperties})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // Closing is refused as long as the run waits, since the run is still working inside this
        // window's click handler.
        window->close();
        EXPECT_TRUE(window->isVisible());
        window->cmdSearchDevices->click();
    });
    poll.start(10);
    Search(9);
    poll.stop();
    // The checks in the lambda count for nothing if it never got past its first line, so this
    // makes sure that it did.
    EXPECT_TRUE(clicked);
    EXPECT_LT(window->prgProgressBar->value(), window->prgProgressBar->maximum()) << "the wait ended early";
    EXPECT_EQ(window->lvwDeviceListLeft->topLevelItemCount(), 1);
    EXPECT_EQ(window->cmdSearchDevices->text(), Text(1053));
    EXPECT_TRUE(window->cmdCancel->isEnabled());
}

TEST_F(EthernetSearchWindow, InterfaceLoggingWritesTheRunAndEveryDatagram)
{
    StartStations({{"10000001", "127.0.0.2", "One"}, {"10000002", "127.0.0.3", "Two"}});
    // Switched on before the search, which is what writes the log; TearDown switches it off again.
    communicationTrace().bytTraceOn = 1;
    Open();
    SearchUntil(2);
    const QByteArray log = readFile(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    const QByteArray p = QByteArray::number(port);
    // The literals are split after \x02 because a hex escape takes in every hex digit that
    // follows, and the "0" of the text would become part of it.
    for (const QByteArray& line : {QByteArray("\r\n*** OPEN WINSOCK SEARCH *** \r\n"),
                                   QByteArray("NetzworkAdapterMacAddress: 02-00-00-00-00-01\r\n"),
                                   QByteArray("RemoteHost: 127.255.255.255\r\n"), QByteArray("RemotePort: " + p + "\r\n"),
                                   QByteArray("LocalIP: 127.0.0.1\r\n"), QByteArray("LocalPort: " + p + "\r\n"),
                                   QByteArray("***\r\n"), QByteArray(" | 127.0.0.1]: \x02" "0,1,BUID?\x03")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
    // One run writes one time stamp; the two stations' replies then give one received line apiece.
    EXPECT_EQ(log.count("Time: "), 1);
    EXPECT_EQ(log.count("[Received="), 2) << "one line per datagram";
    EXPECT_TRUE(log.contains(" | 127.0.0.2]: \x02" "0,1,0,0,4720,10000001,"));
}

// ---- Acceptance ----

TEST_F(EthernetSearchWindow, AcceptIdentifiesEveryRowInListOrderAndRebuildsTheTable)
{
    StartStations({{"10000001", "127.0.0.2", "One"}, {"10000002", "127.0.0.3", "Two"}, {"10000003", "127.0.0.4", "Three"}});
    // The station calls itself "Three" but is listed as "Old name", which shows below that the
    // user's caption outlives an acceptance. The collect flag of 1 on the same slot shows that the
    // acceptance sets it to 3.
    AddListed(QStringLiteral("10000003"), QStringLiteral("Old name"), QStringLiteral("127.0.0.4"));
    deviceList().slot(0).bytDataCollectIO = 1;
    sub_RegistrySaveSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QStringLiteral("0"));
    Open();
    SearchUntil(3);
    QTreeWidget* left = window->lvwDeviceListLeft;
    ASSERT_EQ(left->topLevelItemCount(), 2);
    // 10000002 behind the listed station, then 10000001 at the end.
    for (const char* serial : {"10000002", "10000001"}) {
        // The rows on the left stand in the order the replies arrived, which can differ from run
        // to run, so they are looked up by serial number.
        const QList<QTreeWidgetItem*> found = left->findItems(QLatin1String(serial), Qt::MatchExactly, kEsColSerialNo - 1);
        ASSERT_EQ(found.size(), 1);
        left->setCurrentItem(found[0]);
        // A moved row goes behind the selected one, so selecting the last row appends. The right
        // list ends as 10000003, 10000002, 10000001, an order unlike both the serial numbers and
        // the start order.
        window->lvwDeviceListRight->setCurrentItem(
            window->lvwDeviceListRight->topLevelItem(window->lvwDeviceListRight->topLevelItemCount() - 1));
        window->cmdMoveRight->click();
    }
    // From here on the frame record holds the acceptance alone.
    simulator.frames().clear();
    window->txtTcpIpAddressPart[0]->setText(QStringLiteral("127"));
    window->cmdOk->click();
    EXPECT_FALSE(window->isVisible());

    // Every station gets INFO?, ERRO? and IDEN? before the next one is asked, in the order of the
    // right list.
    EXPECT_EQ(StationCommands(), QStringList({"10000003 INFO?", "10000003 ERRO?", "10000003 IDEN?", "10000002 INFO?",
                                              "10000002 ERRO?", "10000002 IDEN?", "10000001 INFO?", "10000001 ERRO?",
                                              "10000001 IDEN?"}));
    const DeviceList& table = deviceList();
    ASSERT_EQ(table.bytCount, 3);
    const QStringList order = {"10000003", "10000002", "10000001"};
    for (int s = 0; s < 3; ++s) {
        const DeviceSlot& d = table.slot(s);
        EXPECT_EQ(d.strSerialNo, order[s]);
        EXPECT_EQ(d.intAddress, 0);
        EXPECT_EQ(d.intActive, 1);
        EXPECT_EQ(d.bytDataCollectIO, 3);
        EXPECT_EQ(d.bytDataCollectNIO, 3);
        EXPECT_EQ(d.lngUdpPort, port);
        EXPECT_EQ(d.strVersion, QStringLiteral("201203")) << "from the identification";
        EXPECT_FALSE(d.strMacAddress.isEmpty());
    }
    EXPECT_EQ(table.slot(0).strCaption, QStringLiteral("Old name"));
    EXPECT_EQ(table.slot(1).strIpAddress, QStringLiteral("127.000.000.003"));
    EXPECT_EQ(deviceListView().count(), 3);
    EXPECT_TRUE(appState().bDeviceListChanged);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), QString()).startsWith("127."));
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("10000003")) << "the scratch slot was given back";

    // Saves the rebuilt table and reads the file back, so the values are checked in the device
    // file too: one section per station, and three times the address 0 and each collect flag.
    const QString file = tempRoot() + QStringLiteral("/accepted.inf");
    ASSERT_EQ(fkt_FileSaveDevicesIni(file), 1);
    const QByteArray saved = readFile(file);
    for (const char* section : {"[10000001]", "[10000002]", "[10000003]"})
        EXPECT_TRUE(saved.contains(section)) << section;
    EXPECT_EQ(saved.count("Address=0\r\n"), 3) << saved.toStdString();
    EXPECT_EQ(saved.count("DataCollectIO=3\r\n"), 3);
    EXPECT_EQ(saved.count("DataCollectNIO=3\r\n"), 3);
}

TEST_F(EthernetSearchWindow, AcceptRefusesWhatTheDeviceListCannotKeepBeforeAnyQuery)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    Open();
    QTreeWidget* right = window->lvwDeviceListRight;
    for (int i = 0; i < 33; ++i)
        PutRow(right, QString::number(20000000 + i), QStringLiteral("127.0.1.") + QString::number(i + 1));
    window->subEthernetSearchEnableControls();
    window->cmdOk->click();
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].text, TextWith(5414, QStringLiteral("32"), QStringLiteral("33")));
    // takeTopLevelItem hands the item over to the caller, hence the delete. The 32 rows left pass
    // the count, and the next check comes to bear.
    delete right->takeTopLevelItem(32);
    // Row 31 takes the serial number of row 3, which makes a duplicate within the list.
    right->topLevelItem(31)->setText(kEsColSerialNo - 1, QStringLiteral("20000003"));
    window->cmdOk->click();
    ASSERT_EQ(boxes->boxes.size(), 2);
    EXPECT_EQ(boxes->boxes[1].text, TextWith(5415, QStringLiteral("20000003")));
    right->topLevelItem(31)->setText(kEsColSerialNo - 1, QStringLiteral("29999999"));
    frmEthernetSearch::SetCell(right->topLevelItem(31), kEsColIpAddress, QStringLiteral("127.000.001.004"));
    window->cmdOk->click();
    ASSERT_EQ(boxes->boxes.size(), 3);
    EXPECT_EQ(boxes->boxes[2].caption, Text(2411));
    // The address as the user reads it everywhere.
    EXPECT_TRUE(boxes->boxes[2].text.contains(QStringLiteral("'127.0.1.4'"))) << boxes->boxes[2].text.toStdString();
    EXPECT_TRUE(boxes->boxes[2].text.contains(Text(5408) + QStringLiteral("...")));
    // All three refusals came before the first query, and the device table is as empty as at the
    // start.
    EXPECT_TRUE(StationCommands().isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(deviceList().bytCount, 0);
}

TEST_F(EthernetSearchWindow, AStationThatDoesNotAnswerStopsTheAcceptanceUntilItIsMovedBack)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.2"));
    // No simulated station has this address. The first row answers and the second does not, so the
    // acceptance fails halfway through the list.
    AddListed(QStringLiteral("10000008"), QStringLiteral("Off"), QStringLiteral("127.0.0.8"));
    Open();
    window->cmdOk->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(boxes->boxes.isEmpty()) << "the link reports the failed query";
    // The table is replaced after all rows have been identified, so a failure on the second leaves
    // both old entries, and slot 0, used for the queries, has its station back.
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(deviceList().slot(1).strCaption, QStringLiteral("Off"));
    EXPECT_TRUE(window->cmdOk->isEnabled());
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("10000001"));

    window->lvwDeviceListRight->setCurrentItem(window->lvwDeviceListRight->topLevelItem(1));
    window->cmdMoveLeft->click();
    window->cmdOk->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(deviceList().bytCount, 1);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("10000001"));
}

TEST_F(EthernetSearchWindow, TheGroupQuestionComesOnceAndNoKeepsEverything)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.2"));
    deviceGroup().bytGroupActive = 1;
    deviceGroup().setMemberCount(2);
    Open();
    // Answers the first question with No. The queue is empty for the second click, which then gets
    // Yes by default and lets the acceptance go on.
    boxes->answers = {vbNo};
    window->cmdOk->click();
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].text, Text(5412) + kLineBreak + kLineBreak + Text(1096));
    EXPECT_EQ(boxes->boxes[0].caption, Text(1061));
    EXPECT_TRUE(window->isVisible());
    // After No the window stays open with the group and the table as before, and OK can be clicked
    // again.
    EXPECT_EQ(deviceGroup().bytMemberCount, 2);
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("One"));
    EXPECT_TRUE(window->cmdOk->isEnabled());
    window->cmdOk->click();
    EXPECT_FALSE(window->isVisible());
    // Accepting the new table dissolves the group, as its members refer to the old one.
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
}

// ---- Ethernet configuration ----

TEST_F(EthernetSearchWindow, ConfiguringAStationSendsIpexOnTheBroadcastAddress)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.2"), QStringLiteral("00-50-C2-47-20-01"));
    Open();
    Configure([&](frmEthernetSettingsConfig* c) {
        SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
        c->cmdOk->click();
    });
    const QList<QByteArray> sent = BroadcastFrames();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(CommandOf(sent[0]), "IPEX! 10000001  ,7F000007,FFFFFF00,7F000001," + QByteArray::number(port));
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].caption, Text(5611));
    EXPECT_EQ(boxes->boxes[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(simulator.station(QStringLiteral("10000001"))->config().ipAddress, QStringLiteral("127.0.0.7"));
    QTreeWidget* right = window->lvwDeviceListRight;
    EXPECT_EQ(Cell(right, 0, kEsColIpAddress), QStringLiteral("127.000.000.007"));
    EXPECT_EQ(Cell(right, 0, kEsColSubnet), QStringLiteral("255.255.255.000"));
    EXPECT_EQ(Cell(right, 0, kEsColGateway), QStringLiteral("127.000.000.001"));
    EXPECT_TRUE(window->fraInfo->isVisibleTo(window.get()));
    EXPECT_TRUE(window->labRebootInfo->isVisibleTo(window.get()));
    const DeviceSlot& slot0 = deviceList().slot(0);
    EXPECT_EQ(slot0.strIpAddress, QStringLiteral("127.0.0.2")) << "slot 0 is given back";
    // An empty version shows that nothing learned from the station during the change was left
    // behind in the slot.
    EXPECT_EQ(slot0.strVersion, QString());

    // An untouched window sends nothing and asks nothing.
    Configure([&](frmEthernetSettingsConfig* c) { c->cmdOk->click(); });
    EXPECT_EQ(BroadcastFrames().size(), 1);
    EXPECT_EQ(boxes->boxes.size(), 1);
}

TEST_F(EthernetSearchWindow, BadPortsDuplicateSerialNumbersAndNoAreNotSent)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    AddListed(QStringLiteral("10000001"), QStringLiteral("One"), QStringLiteral("127.0.0.2"), QStringLiteral("00-50-C2-47-20-01"));
    Open();
    // Below the range, no number, above the range and empty. The valid new address makes sure that
    // there is a change to send, so the port alone stops it; the message quotes the text as typed.
    for (const char* bad : {"0", "abc", "70000", ""}) {
        boxes->boxes.clear();
        Configure([&](frmEthernetSettingsConfig* c) {
            SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
            c->txtUdpPort->setText(QLatin1String(bad));
            c->cmdOk->click();
            EXPECT_TRUE(c->isVisible()) << bad << ": the window stays open with its entries";
            c->cmdCancel->click();
        });
        ASSERT_EQ(boxes->boxes.size(), 1) << bad;
        EXPECT_EQ(boxes->boxes[0].text, TextWith(5615, QLatin1String(bad)));
    }
    // A gateway part out of range is refused like an address part.
    boxes->boxes.clear();
    Configure([&](frmEthernetSettingsConfig* c) {
        // 300 is above the 255 a part can hold. The message counts parts from 1, so index 1 is
        // named as part 2.
        c->txtGatewayPart[1]->setText(QStringLiteral("300"));
        c->cmdOk->click();
        EXPECT_TRUE(c->isVisible());
        c->cmdCancel->click();
    });
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].text, TextWith(7265, QStringLiteral("2"), Text(5604), kLineBreak));
    // The answer No.
    boxes->boxes.clear();
    // The window asks before sending; No ends it with that one box and without a datagram.
    boxes->answers = {vbNo};
    Configure([&](frmEthernetSettingsConfig* c) {
        SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
        c->cmdOk->click();
    });
    EXPECT_EQ(boxes->boxes.size(), 1);
    // The same serial number in the new-devices list: both would take the address.
    boxes->boxes.clear();
    PutRow(window->lvwDeviceListLeft, QStringLiteral("10000001"), QStringLiteral("127.0.0.5"));
    Configure([&](frmEthernetSettingsConfig* c) {
        SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
        c->cmdOk->click();
    });
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].text, TextWith(5614, QStringLiteral("10000001")));
    // A row without serial number.
    boxes->boxes.clear();
    // Removes the duplicate of the step before, which would otherwise be refused first and hide
    // the missing serial number.
    window->lvwDeviceListLeft->clear();
    window->lvwDeviceListRight->topLevelItem(0)->setText(kEsColSerialNo - 1, QString());
    Configure([&](frmEthernetSettingsConfig* c) {
        SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
        c->cmdOk->click();
    });
    ASSERT_EQ(boxes->boxes.size(), 1);
    EXPECT_EQ(boxes->boxes[0].text, Text(5613));
    // Checked once at the end for all the cases above: nothing was broadcast, and the station
    // still has its first address.
    EXPECT_TRUE(BroadcastFrames().isEmpty());
    EXPECT_EQ(simulator.station(QStringLiteral("10000001"))->config().ipAddress, QStringLiteral("127.0.0.2"));
}

TEST_F(EthernetSearchWindow, WithAnEmptyTableTheConfigurationLeavesItEmpty)
{
    StartStations({{"10000001", "127.0.0.2", "One"}});
    // A group marked active without stations, to see that the configuration leaves it switched
    // off.
    deviceGroup().bytGroupActive = 1;
    Open();
    PutRow(window->lvwDeviceListRight, QStringLiteral("10000001"), QStringLiteral("127.0.0.2"), QStringLiteral("00-50"));
    window->subEthernetSearchEnableControls();
    Configure([&](frmEthernetSettingsConfig* c) {
        // PutRow gives the row no subnet, gateway or port, so all fields have to be filled in here
        // for the entries to be accepted.
        SetParts(c->txtTcpIpAddressPart, {"127", "000", "000", "007"});
        SetParts(c->txtSubnetPart, {"255", "0", "0", "0"});
        SetParts(c->txtGatewayPart, {"127", "0", "0", "1"});
        c->txtUdpPort->setText(QString::number(port));
        c->cmdOk->click();
    });
    EXPECT_EQ(BroadcastFrames().size(), 1);
    // Slot 0 served the change although the table had no station. Afterwards the count is 0 again
    // and the slot is blank, while the new address stands in the row alone.
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
    EXPECT_TRUE(deviceList().slot(0).strSerialNo.isEmpty());
    EXPECT_EQ(Cell(window->lvwDeviceListRight, 0, kEsColIpAddress), QStringLiteral("127.000.000.007"));
}
