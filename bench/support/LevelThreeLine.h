#pragma once
// A line of simulated level-3 UDP stations (the simulator program, its own process) and measurement
// mode over them through the measurement window, every cycle's protocol file written: the set-up the
// measurement-mode benchmarks share. Include only where tormelle_sim is linked.

#include "support/ProtocolActions.h"
#include "support/SimulatorProcess.h"
#include "support/UdpStationBench.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "measmode/MeasWindowAccess.h"
#include "measwindow/frmMeas.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"

#include <QByteArray>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tormelle::bench {

inline constexpr int kLevelThreePoints = 4000;
inline constexpr int kLevelThreeEnvelopePoints = 200;

/// A level-3 program: an envelope of 200 points and three windows.
inline void PrepareLevelThreeProgram(sim::InstrumentStation* s)
{
    s->setEnvelope(1, kLevelThreeEnvelopePoints);
    s->setParameter(1, "HXGR", "10.000,90.000,0.500,99.500");
    s->setParameter(1, "HDEY", "1.000");
    s->setParameter("HERG", "IO");
    const char* types[] = {"ONLINE", "BLOCK", "DURCH"};
    for (int w = 1; w <= 3; ++w) {
        const QByteArray n = " " + QByteArray::number(w);
        s->setParameter(1, "FTYP" + n, types[w - 1]);
        s->setParameter(1, "FGRZ" + n, QByteArray::number(20 * w) + ".000," + QByteArray::number(20 * w + 10)
                                             + ".000,0.000,200.000");
    }
}

/// The serial number of station `station` (from 0).
inline QString LevelThreeSerialOf(int station) { return QString::number(30000001 + station); }

/// `stations` level-3 stations of the simulator program on a free port, each finishing a cycle every
/// `periodMs` (0: only when told), station i of n i/n of a period after the first; their parameter
/// set written to `parametersFile`.
inline bool StartLevelThreeStations(SimulatorProcess& simulator, const QString& parametersFile, int stations,
                                    int periodMs, quint16* port, const QStringList& extra = {})
{
    *port = FreeStationPort(stations, false);
    if (*port == 0 || !SimulatorProcess::WriteParameterSet(parametersFile, PrepareLevelThreeProgram))
        return false;
    QList<SimStationEntry> entries;
    for (int i = 0; i < stations; ++i)
        entries.append({LevelThreeSerialOf(i), StationAddress(i), *port, kLevelThreePoints, periodMs,
                        periodMs * i / stations, parametersFile});
    return simulator.start(entries, extra);
}

/// The program's settings for `stations` level-3 stations on `port`, each its own device slot.
inline void SetUpLevelThreeLine(quint16 port, int stations)
{
    resetDeviceList();
    resetDeviceListView();
    AppSettings& s = appSettings();
    s.intPort = kPortEthernet;
    s.lngIpPort = port;
    s.bytEncryptIpCommands = 0;
    s.intTimeoutRetries = 1;
    s.sngUdpTimeout = 5000;
    s.sngTimeoutFactor = 1.0f;
    s.intSpsPort = 0;
    s.lngPriority = 1;  // normal priority, as the baseline runs
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = 0;
    setEthernetLink(CreateEthernetTransport());
    for (int i = 0; i < stations; ++i) {
        sub_DeviceAddSlot();
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
        d.strSerialNo = LevelThreeSerialOf(i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        d.bytDataCollectIO = 3;
        d.bytDataCollectNIO = 3;
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
    }
    deviceListView().intSelected = 0;
}

/// Measurement mode through the measurement window, its data actions writing every cycle's protocol
/// file into `dataDir`, each cycle handed to `delivered` (slot and station) first.
inline void UseMeasWindowWithProtocols(const QString& dataDir, std::function<void(int16_t, int16_t)> delivered)
{
    WriteEveryCycleProtocol(dataDir, std::move(delivered));
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] { frmMeas::Load(); };
    hooks.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
}

/// Ends measurement mode as the window's end button does.
inline void EndMeasMode()
{
    if (frmMeas* f = frmMeas::instance())
        f->cmdMeas->click();
    RunEventsUntil([] { return frmMeas::instance() == nullptr; }, 30000);
}

}  // namespace tormelle::bench
