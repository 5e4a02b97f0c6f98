#pragma once
// The instrument simulator: any number of stations on one serial bus (a pseudo-terminal) and on UDP
// (each on its own loopback address), a record of every frame, and periodic work cycles. Runs on the
// caller's Qt event loop, so a test can hold it beside the program code in one thread.

#include "SimFrameLog.h"
#include "SimSerialBus.h"
#include "SimStation.h"
#include "SimUdpStation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace tormelle::sim {

/// One entry of a station list file.
struct StationEntry {
    bool serial = false;     ///< on the serial bus (else UDP)
    bool portGiven = false;  ///< the list named the station's UDP port
    StationConfig config;
};

/// Reads a station list file: one "[station]" section per station with "key = value" lines
/// ("#" or ";" start a comment). Keys: transport (udp|serial), serial, name, address (IP address
/// or bus address), port, version, calibration, ethernet-firmware, mac, baud, format, blockcheck,
/// torm (seven comma-separated values), curve (press|ramp|sine|flat|press-fit|snap-fit|clinch), points, period (ms),
/// nio-every, reward-points, program (0 to 7), start-delay (ms), fault-every, judge, teach-envelope,
/// self-release (0|1 each), block-size, long-block-items, block-pause (ms),
/// scramble-constant, require-scrambled, parameters (a parameter set file, loadParameterSet, named
/// relative to the list). Unknown keys and bad values are errors.
bool loadStationList(const QString& path, QList<StationEntry>* entries, QString* error);

class InstrumentSimulator : public QObject {
    Q_OBJECT
public:
    explicit InstrumentSimulator(QObject* parent = nullptr);
    ~InstrumentSimulator() override;

    FrameLog& frames() { return m_log; }

    /// Creates the pseudo-terminal of the serial bus.
    bool openSerialBus(QString* error = nullptr);
    SerialBus* serialBus() { return m_bus.get(); }
    QString serialPortName() const { return m_bus->portName(); }
    InstrumentStation* addSerialStation(const StationConfig& config);

    /// Binds a UDP station at config.ipAddress:config.udpPort (loopback only; port 0 picks a free
    /// port, readable afterwards from the station's configuration). nullptr when it cannot bind.
    InstrumentStation* addUdpStation(const StationConfig& config, QString* error = nullptr);
    /// One UDP station on each address, all on one port, with the serial numbers firstSerial,
    /// firstSerial + 1, … and the names namePattern with "%1" replaced by 1, 2, …; the stations in
    /// order, or an empty list when one cannot bind.
    QList<InstrumentStation*> addUdpStations(const QStringList& addresses, quint16 port, qint64 firstSerial,
                                             const QString& namePattern);
    /// Receives broadcasts (discovery, address changes) on the loopback broadcast address.
    bool listenBroadcast(quint16 port, const QString& address = QStringLiteral("127.255.255.255"),
                         QString* error = nullptr);

    /// Adds the stations of a station list; false with an error text on the first failure.
    bool addStations(const QList<StationEntry>& entries, QString* error = nullptr);

    QList<InstrumentStation*> stations() const;
    InstrumentStation* station(const QString& serialNumber) const;
    UdpStation* udpEndpoint(const InstrumentStation* station) const;

    /// Starts the periodic cycles of every station whose cyclePeriodMs is set.
    void startCycles();
    void stopCycles();

private:
    FrameLog m_log;
    std::unique_ptr<SerialBus> m_bus;
    std::vector<std::unique_ptr<UdpBroadcastListener>> m_broadcast;
    QList<InstrumentStation*> m_stations;   // owned as children
    QList<UdpStation*> m_udp;               // owned as children
};

}  // namespace tormelle::sim
