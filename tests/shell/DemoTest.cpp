// The demo of scripts/run in this process: the demo settings folder (resources/demo) with four
// simulated instruments as UDP stations on 127.0.0.2 to 127.0.0.5. The main window lists them, and
// each answers the program's identification over UDP. With TORMELLE_SCREENSHOT_DIR set, the window
// is saved there as demo-<language>.png.

#include "ShellTestSupport.h"

#include "InstrumentSimulator.h"

#include "common/TestSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "link/MeasModeControl.h"
#include "link/modWinsock.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/modMain.h"
#include "shell/modMainStart.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

const QStringList kStations = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4"),
                               QStringLiteral("127.0.0.5")};

/// A demo file with the port put in, as scripts/run writes it.
QByteArray DemoFile(const QString& name, quint16 port)
{
    QFile file(QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll().replace("@PORT@", QByteArray::number(port));
}

struct DemoCase {
    const char* name;
    const char* languageKeys;   ///< added to the demo settings
    const char* title;          ///< the main window's caption in that language
};

class Demo : public ShellWindowTest, public ::testing::WithParamInterface<DemoCase> {
protected:
    void TearDown() override
    {
        if (started)
            setMainForm(nullptr);
        started.reset();
        ShellWindowTest::TearDown();
        resetWinsocks();
        setMeasModeControl(nullptr);
    }

    sim::InstrumentSimulator simulator;
    std::unique_ptr<frmMain> started;
};

}  // namespace

TEST_P(Demo, MainWindowShowsTheFourSimulatedInstrumentsIdentifiedOverUdp)
{
    const DemoCase& demo = GetParam();
    const quint16 port = freeUdpPort(kStations);
    ASSERT_NE(port, 0);
    for (int i = 0; i < kStations.size(); ++i) {
        sim::StationConfig config;
        config.serialNumber = QString::number(10000001 + i);
        config.name = QStringLiteral("Station %1").arg(i + 1);
        config.ipAddress = kStations[i];
        config.udpPort = port;
        ASSERT_NE(simulator.addUdpStation(config), nullptr);
    }
    writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                  DemoFile(QStringLiteral("Tormelle4720.ini"), port) + demo.languageKeys);
    writeTempFile(QStringLiteral("settings/Devices4720.inf"), DemoFile(QStringLiteral("Devices4720.inf"), port));

    StartOptions options;
    options.showSplash = false;
    options.runEventLoop = false;
    options.installUiServices = false;
    options.arguments = QStringList{};
    options.adjustHooks = [](ShellHooks& h) { h.isAlreadyRunning = [] { return false; }; };
    options.onStarted = [this](frmMain* f) { started.reset(f); };
    ASSERT_EQ(Main(*static_cast<QApplication*>(QCoreApplication::instance()), options), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->windowTitle(), QString::fromUtf8(demo.title));
    EXPECT_EQ(appSettings().strBroadcastAddress, QStringLiteral("127.255.255.255"));

    QTreeWidget* list = started->lvwDeviceList;
    ASSERT_EQ(list->topLevelItemCount(), 4);
    for (int16_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(fkt_DataReadDeviceInfo(slot), 1) << "station " << slot + 1;
        const DeviceSlot& device = deviceList().slot(slot);
        EXPECT_EQ(device.strSerialNo, QString::number(10000001 + slot));
        EXPECT_EQ(device.strVersion, QStringLiteral("201203"));
        const QTreeWidgetItem* row = list->topLevelItem(slot);
        EXPECT_TRUE(row->text(kColStation).endsWith(QStringLiteral("Press %1").arg(slot + 1))) << row->text(kColStation).toStdString();
        EXPECT_EQ(row->text(kColSerial), QString::number(10000001 + slot));
        EXPECT_EQ(row->text(kColIp), kStations[slot]);
    }
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();

    const QString dir = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The rows and columns as a list refresh shows them once every station is identified.
        sub_DataRefreshDeviceListView();
        sub_MainSetDeviceListColumns();
        started->resize(1000, 640);
        QTest::qWait(200);
        QDir().mkpath(dir);
        EXPECT_TRUE(started->grab().save(dir + QStringLiteral("/demo-%1.png").arg(QLatin1String(demo.name))));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Demo,
                         ::testing::Values(DemoCase{"en", "[INTERNATIONAL]\r\nLanguage=1\r\n",
                                                    "Tormelle 4720 for TARVENTIS 4720"},
                                           DemoCase{"de", "[INTERNATIONAL]\r\nLanguage=0\r\n",
                                                    "Tormelle 4720 für TARVENTIS 4720"}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) { return std::string(info.param.name); });
