/*
 * Builds and takes down the bench the service tests run on, and gives access to what the station
 * received. SetUp() starts a simulated UDP station, points the application settings and the
 * communication context at it, enters it in the device table and only then creates the link. The
 * frame record of the simulator is the shared source for Received() and DumpFrames(). Silence()
 * and Refuse() add fault rules to the running station, so they act from the moment they are
 * called.
 */
#include "ServiceTestSupport.h"

#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "records/AppSettings.h"

#include <QDir>
#include <QFile>

namespace tormelle::test {

namespace {

const QString kStationIp = QStringLiteral("127.0.0.2");

}  // namespace

void ServiceTest::SetUp()
{
    DeviceTest::SetUp();
    const quint16 port = freeUdpPort({kStationIp});
    ASSERT_NE(port, 0);
    sim::StationConfig config;
    config.serialNumber = QStringLiteral("20240001");
    config.ipAddress = kStationIp;
    config.udpPort = port;
    // Tests that expect a final PRNR! 3 or the answer "3" to PRNR? rely on this program.
    config.program = 3;
    station = simulator.addUdpStation(config);
    ASSERT_NE(station, nullptr);

    AppSettings& s = appSettings();
    s.intPort = -1;
    s.lngIpPort = port;
    s.strBroadcastAddress = QStringLiteral("127.255.255.255");
    s.intTimeoutRetries = 1;
    s.bytEncryptIpCommands = 0;  // the frame record shows the commands in clear
    // Seconds for the station to answer, also on a heavily loaded machine; Silence() shortens the wait
    // for answers that never come.
    s.sngTimeoutFactor = 1.0f;
    CommContext& ctx = commContext();
    ctx.lngAnswerTimeout = 5000;
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = -1;
    AddStation(1, config.serialNumber, QStringLiteral("Press"), kStationIp);
    deviceList().slot(0).strVersion = config.version;
    setEthernetLink(CreateEthernetTransport());
    ctx.intCurrentDevice = 0;
}

void ServiceTest::TearDown()
{
    // The link goes before the base class cleans up, so that it does not outlive what it was set
    // up with.
    setEthernetLink(nullptr);
    resetWinsocks();
    DeviceTest::TearDown();
}

QStringList ServiceTest::Received()
{
    const QList<QByteArray> frames = simulator.frames().frames(sim::FrameRecord::Received, QStringLiteral("udp"));
    const QStringList out = requestCommands(frames, seen);
    // Remembering the record's length makes the next call start behind these frames.
    seen = frames.size();
    return out;
}

void ServiceTest::Silence()
{
    appSettings().sngUdpTimeout = 200.0f;
    commContext().lngAnswerTimeout = 200;
    station->faults().add(sim::FaultRule(sim::FaultKind::NoAnswer));
}

void ServiceTest::Refuse(const QByteArray& prefix, int count)
{
    sim::FaultRule rule(sim::FaultKind::Refuse, prefix);
    // A positive count limits the refusals: with 1, the next matching command fails and the one
    // after it is answered.
    rule.count = count;
    station->faults().add(rule);
}

void ServiceTest::DumpFrames(const QString& name)
{
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name + QStringLiteral("_frames.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QList<QByteArray> frames = simulator.frames().frames(sim::FrameRecord::Received, QStringLiteral("udp"));
    // Starts at frame 0 and leaves seen alone, so a dump does not change what Received() returns
    // next.
    for (const QString& command : requestCommands(frames, 0))
        file.write(command.toLatin1() + '\n');
}

}  // namespace tormelle::test
