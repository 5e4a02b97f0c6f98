/*
 * Builds the surroundings of a transfer test and offers small readers for ini-form bytes and
 * command lists. SetUp clears shared state, installs the recording window, picks a UDP port, fills
 * the settings and only then opens the link; TearDown removes the link first and runs the base
 * class last. AddUdpStation starts a simulated station on that port, lists it in the device table
 * and records the commands it carries out. Station() and Commands() use the slot number as index
 * into their own lists, so a test that uses them must add its stations through AddUdpStation
 * alone.
 */
#include "TransferTestSupport.h"

#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"

#include <QDir>

namespace tormelle::test {

// The first match counts when a key occurs twice. A missing key gives an empty text just like a
// key without a value; has() tells the two apart.
QString IniSection::value(const QString& key) const
{
    for (const auto& [k, v] : keys)
        if (k == key)
            return v;
    return {};
}

bool IniSection::has(const QString& key) const
{
    for (const auto& entry : keys)
        if (entry.first == key)
            return true;
    return false;
}

QStringList IniSection::keyNames() const
{
    QStringList names;
    for (const auto& entry : keys)
        names << entry.first;
    return names;
}

// Reads the bytes directly, so order and repeated keys stay visible to a test. Lines before the
// first section and lines without a key are dropped; only the first "=" divides, so "A=1=2" gives
// A and "1=2".
QList<IniSection> ReadIniSections(const QByteArray& bytes)
{
    QList<IniSection> sections;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[')) {
            sections.append(IniSection{QString::fromLatin1(line.mid(1, line.indexOf(']') - 1)), {}});
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !sections.isEmpty())
            sections.last().keys.append({QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1))});
    }
    return sections;
}

QStringList SectionNames(const QList<IniSection>& sections)
{
    QStringList names;
    for (const IniSection& s : sections)
        names << s.name;
    return names;
}

// Points into the list passed in, so the result holds only while that list lives unchanged;
// nullptr when no section has the name.
const IniSection* FindSection(const QList<IniSection>& sections, const QString& name)
{
    for (const IniSection& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

QStringList Starting(const QStringList& commands, const QString& prefix)
{
    QStringList out;
    for (const QString& c : commands)
        if (c.startsWith(prefix))
            out << c;
    return out;
}

void TransferTest::SetUp()
{
    DeviceTest::SetUp();
    resetTransferProgressState();
    resetProgramModel();
    window = &installRecordingTransferWindow();
    // One port has to be free on all three addresses, because the settings carry a single port for
    // the stations.
    port = freeUdpPort({QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")});
    ASSERT_NE(port, 0);
    AppSettings& s = appSettings();
    s.intPort = -1;
    s.lngIpPort = port;
    s.strBroadcastAddress = QStringLiteral("127.255.255.255");
    s.intTimeoutRetries = 1;
    s.bytEncryptIpCommands = 0;
    // Time enough for the simulated stations to answer also on a heavily loaded machine; a test of a
    // missing answer waits for it.
    s.sngUdpTimeout = 3000.0f;
    s.sngTimeoutFactor = 1.0f;
    s.strMenuPasswordKey = QStringLiteral("test key");
    // A parameter folder of the test's own, also when the tests of a program run in one process.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A "/" in a suite or test name, as parameterized tests have it, would open a further folder
    // level; it becomes "_".
    s.strParamDir = tempRoot() + QStringLiteral("/data/Param/") + QString::fromLatin1(test->test_suite_name()).replace(QLatin1Char('/'), QLatin1Char('_'))
                    + QLatin1Char('.') + QString::fromLatin1(test->name()).replace(QLatin1Char('/'), QLatin1Char('_'));
    s.strLastParamDir = s.strParamDir;
    QDir().mkpath(s.strParamDir);
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = -1;
    setEthernetLink(CreateEthernetTransport());
    // As the main window does before its commands.
    ASSERT_EQ(fkt_SerialInitInterface(kTimingTransfer, kTrue), kLinkDone);
}

void TransferTest::TearDown()
{
    setEthernetLink(nullptr);
    resetWinsocks();
    setTransferWindow(nullptr);
    DeviceTest::TearDown();
}

int16_t TransferTest::AddUdpStation(const QString& ip, const QString& serialNo, const QString& name,
                                    const std::function<void(sim::StationConfig&)>& adjust)
{
    sim::StationConfig config;
    config.serialNumber = serialNo;
    config.name = name;
    config.ipAddress = ip;
    config.udpPort = port;
    // Runs before the station is created, so its changes reach the simulator as well as the
    // version and hardware fields of the slot. Address, serial number and name in the table come
    // from the arguments, so adjust must leave those alone.
    if (adjust)
        adjust(config);
    sim::InstrumentStation* station = simulator.addUdpStation(config);
    EXPECT_NE(station, nullptr);
    const int16_t slot = static_cast<int16_t>(AddStation(1, serialNo, name, ip));
    DeviceSlot& d = deviceList().slot(slot);
    d.strVersion = config.version;
    d.lngUdpPort = port;
    d.intTormP1 = static_cast<int16_t>(config.torm[0]);
    d.intTormP2 = static_cast<int16_t>(config.torm[1]);
    d.intTormP3 = static_cast<int16_t>(config.torm[2]);
    m_stations.append(station);
    m_commands.append(QStringList());
    // The handler keeps the index, not a reference to the list entry: a later append may move the
    // entries.
    const int index = static_cast<int>(m_commands.size()) - 1;
    QObject::connect(station, &sim::InstrumentStation::commandExecuted, station,
                     [this, index](const QByteArray& command, int) { m_commands[index] << QString::fromLatin1(command.trimmed()); });
    return slot;
}

QString TransferTest::ParamPath(const QString& name) const { return appSettings().strParamDir + QLatin1Char('/') + name; }

QStringList TransferTest::BoxCaptions() const
{
    QStringList captions;
    for (const auto& box : ui->boxes)
        captions << box.caption;
    return captions;
}

}  // namespace tormelle::test
