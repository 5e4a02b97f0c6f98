// The demo of scripts/run in this process: the demo settings folder (resources/demo) with four
// simulated instruments as UDP stations on 127.0.0.2 to 127.0.0.5. The main window lists them, and
// each answers the program's identification over UDP. With TORMELLE_SCREENSHOT_DIR set, the window
// is saved there as demo-<language>.png. The demo's line: the simulator started as scripts/run starts
// it (its line running ten times faster), measurement mode fetches cycles of all four presses with
// their protocol files, good and not good, and "Laboratory Operation" fetches a press's last cycle.

#include "ShellTestSupport.h"

#include "InstrumentSimulator.h"

#include "common/TestSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "link/modEthernetLink.h"
#include "measwindow/frmMeas.h"
#include "measwindow/frmMeasdata.h"
#include "records/AppState.h"
#include "toolbox/modSystemForms.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/modMain.h"
#include "shell/modMainStart.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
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

/// The program started on the settings folder as the program's own start does (no splash, no event
/// loop of its own); false when it did not start.
bool StartProgram(std::unique_ptr<frmMain>& started)
{
    StartOptions options;
    options.showSplash = false;
    options.runEventLoop = false;
    options.installUiServices = false;
    options.arguments = QStringList{};
    options.adjustHooks = [](ShellHooks& h) { h.isAlreadyRunning = [] { return false; }; };
    options.onStarted = [&started](frmMain* f) { started.reset(f); };
    return Main(*static_cast<QApplication*>(QCoreApplication::instance()), options) == 0 && started;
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
    ASSERT_EQ(simulator.addUdpStations(kStations, port, 10000001, QStringLiteral("Station %1")).size(), kStations.size());
    writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                  DemoFile(QStringLiteral("Tormelle4720.ini"), port) + demo.languageKeys);
    writeTempFile(QStringLiteral("settings/Devices4720.inf"), DemoFile(QStringLiteral("Devices4720.inf"), port));

    ASSERT_TRUE(StartProgram(started));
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

namespace {

/// The cycle protocol files below a folder: "Device" and "Result" of each.
QList<QPair<QString, QString>> CycleProtocols(const QString& folder)
{
    QList<QPair<QString, QString>> found;
    QDirIterator it(folder, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString device;
        QString result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QByteArray l = line.trimmed();
            if (device.isEmpty() && l.startsWith("Device="))
                device = QString::fromLatin1(l.mid(7));
            if (result.isEmpty() && l.startsWith("Result="))
                result = QString::fromLatin1(l.mid(7));
        }
        found.append({device, result});
    }
    return found;
}

class DemoLine : public ShellWindowTest {
protected:
    void TearDown() override
    {
        if (frmMeas* meas = frmMeas::instance())
            meas->Form_Unload();
        if (started)
            setMainForm(nullptr);
        started.reset();
        simulator.kill();
        simulator.waitForFinished(10000);
        ShellWindowTest::TearDown();
        resetWinsocks();
        setMeasModeControl(nullptr);
    }

    /// The simulator as scripts/run starts it, its line ten times faster; false when it did not say "ready".
    bool StartSimulator(quint16 port)
    {
        simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        simulator.start(QStringLiteral(TORMELLE_INSTRUMENT_SIM),
                        {QStringLiteral("--stations"), QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/instruments.txt"),
                         QStringLiteral("--port"), QString::number(port), QStringLiteral("--period-factor"),
                         QStringLiteral("0.1")});
        QByteArray output;
        const QDeadlineTimer deadline(30000);
        while (!output.contains("ready") && !deadline.hasExpired() && simulator.state() != QProcess::NotRunning) {
            if (simulator.waitForReadyRead(1000))
                output += simulator.readAllStandardOutput();
        }
        return output.contains("ready");
    }

    QProcess simulator;
    std::unique_ptr<frmMain> started;
};

}  // namespace

TEST_F(DemoLine, MeasurementModeLogsGoodAndNotGoodCyclesOfAllFourAndLaboratoryOperationFetchesOne)
{
    const quint16 port = freeUdpPort(kStations);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(StartSimulator(port));
    writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                  DemoFile(QStringLiteral("Tormelle4720.ini"), port) + "[INTERNATIONAL]\r\nLanguage=1\r\n");
    writeTempFile(QStringLiteral("settings/Devices4720.inf"), DemoFile(QStringLiteral("Devices4720.inf"), port));
    ASSERT_TRUE(StartProgram(started));

    // The presses have worked a while (half a minute of the line) when the newcomer starts
    // measurement mode.
    QTest::qWait(3000);
    // Measurement mode from the menu, with a press marked in the list.
    QTreeWidget* list = started->lvwDeviceList;
    ASSERT_EQ(list->topLevelItemCount(), 4);
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    started->mnuMeasureStart->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmMeas::instance() != nullptr; }, 60000));
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();

    // Cycles arrive from every press, each with its protocol file, good ones and not good ones.
    const QString data = appSettings().strDataDir;
    const auto logged = [&] {
        const QList<QPair<QString, QString>> protocols = CycleProtocols(data);
        QSet<QString> devices;
        bool good = false;
        bool notGood = false;
        for (const auto& [device, result] : protocols) {
            devices.insert(device);
            good = good || result == QLatin1String("IO");
            notGood = notGood || result == QLatin1String("NIO");
        }
        return devices.size() == 4 && good && notGood;
    };
    EXPECT_TRUE(QTest::qWaitFor(logged, 100000)) << CycleProtocols(data).size() << " protocols in " << data.toStdString();

    // A newcomer's demo says nothing he cannot act on: no measurement message at all (no piece that a
    // press finished while the start set the stations up is left unseen, with the trend behind).
    QStringList messages;
    for (int row = 0; row < frmMeas::instance()->lvwMessages->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = frmMeas::instance()->lvwMessages->topLevelItem(row);
        QStringList cells;
        for (int column = 0; column < item->columnCount(); ++column)
            cells << item->text(column);
        messages << cells.join(QStringLiteral(" | "));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // The end of measurement mode releases the instruments.
    frmMeas::instance()->cmdMeas->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmMeas::instance() == nullptr; }, 60000));

    // Laboratory Operation on the first press: its last cycle, 2000 points, ready to be saved.
    deviceListView().intSelected = 0;
    commContext().intCurrentDevice = 0;
    {
        frmMeasdata lab;
        lab.show();
        lab.cmdAbholen->click();
        EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
        EXPECT_EQ(lab.lvwMeasValues->model()->rowCount(), 2000);
        EXPECT_TRUE(lab.cmdSaveData->isEnabled());
        EXPECT_TRUE(lab.labLoadedFile->text().isEmpty());
        lab.cmdCancel->click();
    }
}
