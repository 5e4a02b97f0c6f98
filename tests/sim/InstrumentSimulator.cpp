/*
 * Builds a set of simulated stations, finds them again by serial number and reads their settings
 * from a text list. loadStationList turns each [station] section into a StationEntry, with
 * applyKey checking one key at a time; addStations then hands the entries to addSerialStation or
 * addUdpStation. Serial stations share one bus, while each UDP station has its own endpoint, which
 * the broadcast listeners know as well. Bus, endpoints and listeners are all given the same frame
 * log. startCycles and stopCycles act on the stations present at the call, so stations are added
 * before the cycles start.
 */
#include "InstrumentSimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace tormelle::sim {

// The bus object exists from here on, before openSerialBus, so serial stations can be registered
// with it at any time. It takes the address of m_log, which is declared ahead of m_bus and is
// therefore already built.
InstrumentSimulator::InstrumentSimulator(QObject* parent)
    : QObject(parent), m_bus(std::make_unique<SerialBus>(&m_log))
{
}

InstrumentSimulator::~InstrumentSimulator()
{
    // Users go before what they point to: listeners hold endpoints, and bus and endpoints hold
    // stations. The stations are created without a parent, so qDeleteAll is what frees them. m_log
    // is a member and outlives this body.
    m_broadcast.clear();
    m_bus.reset();
    qDeleteAll(m_udp);
    m_udp.clear();
    qDeleteAll(m_stations);
    m_stations.clear();
}

bool InstrumentSimulator::openSerialBus(QString* error)
{
    return m_bus->open(error);
}

// Has no failure path of its own: the station is owned through m_stations, and the bus gets only
// the pointer.
InstrumentStation* InstrumentSimulator::addSerialStation(const StationConfig& config)
{
    auto* station = new InstrumentStation(config);
    m_stations.append(station);
    m_bus->addStation(station);
    return station;
}

InstrumentStation* InstrumentSimulator::addUdpStation(const StationConfig& config, QString* error)
{
    auto* station = new InstrumentStation(config);
    auto* endpoint = new UdpStation(station, &m_log);
    // The station enters the lists only after the bind succeeds, so a failed one can be deleted
    // here with nothing left pointing to it. The endpoint goes first because it holds the station.
    if (!endpoint->bind(error)) {
        delete endpoint;
        delete station;
        return nullptr;
    }
    m_stations.append(station);
    m_udp.append(endpoint);
    // Listeners opened earlier learn of the new endpoint here; listenBroadcast does the reverse
    // for endpoints that already exist. Together they make the order of the two calls irrelevant.
    for (const auto& listener : m_broadcast)
        listener->addStation(endpoint);
    return station;
}

QList<InstrumentStation*> InstrumentSimulator::addUdpStations(const QStringList& addresses, quint16 port,
                                                              qint64 firstSerial, const QString& namePattern)
{
    QList<InstrumentStation*> added;
    for (int i = 0; i < addresses.size(); ++i) {
        StationConfig config;
        // The serial number counts from 0 and the name from 1: with firstSerial 500 and the
        // pattern "S%1", the third address gets serial number 503 - 1 = 502 and the name "S3".
        config.serialNumber = QString::number(firstSerial + i);
        config.name = namePattern.arg(i + 1);
        config.ipAddress = addresses[i];
        config.udpPort = port;
        // Stations bound before a failure stay in the simulator, although the caller gets an empty
        // list.
        InstrumentStation* station = addUdpStation(config);
        if (!station)
            return {};
        added.append(station);
    }
    return added;
}

bool InstrumentSimulator::listenBroadcast(quint16 port, const QString& address, QString* error)
{
    // The listener is held by a unique_ptr until it is bound, so a failed bind frees it on return.
    // Each successful call adds one more listener.
    auto listener = std::make_unique<UdpBroadcastListener>(&m_log);
    if (!listener->bind(address, port, error))
        return false;
    for (UdpStation* endpoint : m_udp)
        listener->addStation(endpoint);
    m_broadcast.push_back(std::move(listener));
    return true;
}

// Works in list order and stops at the first UDP station that cannot bind; the entries before it
// stay added.
bool InstrumentSimulator::addStations(const QList<StationEntry>& entries, QString* error)
{
    for (const StationEntry& entry : entries) {
        if (entry.serial) {
            addSerialStation(entry.config);
        } else if (!addUdpStation(entry.config, error)) {
            return false;
        }
    }
    return true;
}

// The list is a copy, but the stations in it still belong to the simulator and end with it.
QList<InstrumentStation*> InstrumentSimulator::stations() const
{
    return m_stations;
}

InstrumentStation* InstrumentSimulator::station(const QString& serialNumber) const
{
    // The first match in the order of adding wins. Serial numbers are not checked for duplicates
    // when stations are added, so a second station with the same number is not found this way.
    for (InstrumentStation* s : m_stations) {
        if (s->config().serialNumber == serialNumber)
            return s;
    }
    return nullptr;
}

// Compares pointers, not serial numbers; a station on the serial bus has no endpoint and gives
// nullptr.
UdpStation* InstrumentSimulator::udpEndpoint(const InstrumentStation* station) const
{
    for (UdpStation* u : m_udp) {
        if (u->station() == station)
            return u;
    }
    return nullptr;
}

void InstrumentSimulator::startCycles()
{
    // No station is filtered out here by its period; the call goes to each one.
    for (InstrumentStation* s : m_stations)
        s->startCycles();
}

void InstrumentSimulator::stopCycles()
{
    for (InstrumentStation* s : m_stations)
        s->stopCycles();
}

namespace {

bool toInt(const QString& text, int min, int max, int* value)
{
    bool ok = false;
    // Base 0 lets the prefix choose the base as in C: "0x10" is 16 and "010" is 8. Both limits are
    // allowed values, and *value is left alone on failure.
    const int v = text.trimmed().toInt(&ok, 0);
    if (!ok || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// Checks one value and stores it in the entry. On false, *problem holds a text without file or
// line, which loadStationList puts in front. A key given twice in a section overwrites the earlier
// value.
bool applyKey(StationEntry* entry, const QString& key, const QString& value, QString* problem)
{
    StationConfig& c = entry->config;
    int v = 0;
    // Shared by the whole-number keys: it writes *target only when the value is in range and
    // otherwise fills in the problem text with the key and both limits.
    auto integer = [&](int min, int max, int* target) {
        if (!toInt(value, min, max, &v)) {
            *problem = QStringLiteral("%1 must be a whole number from %2 to %3").arg(key).arg(min).arg(max);
            return false;
        }
        *target = v;
        return true;
    };
    if (key == QLatin1String("transport")) {
        if (value != QLatin1String("udp") && value != QLatin1String("serial")) {
            *problem = QStringLiteral("transport must be udp or serial");
            return false;
        }
        // entry->serial is the transport flag; the key "serial" below sets the serial number in
        // the configuration instead.
        entry->serial = value == QLatin1String("serial");
        return true;
    }
    if (key == QLatin1String("serial")) {
        c.serialNumber = value;
        // The comma expression stores the text and then yields false, so an empty value both
        // reports and fails.
        return !value.isEmpty() || (*problem = QStringLiteral("empty serial number"), false);
    }
    if (key == QLatin1String("name")) {
        c.name = value;
        return true;
    }
    if (key == QLatin1String("address")) {
        // A dotted address is an IP address, a plain number a bus address.
        const QHostAddress a(value);
        if (value.contains(QLatin1Char('.')) || value.contains(QLatin1Char(':'))) {
            if (a.isNull()) {
                *problem = QStringLiteral("%1 is no address").arg(value);
                return false;
            }
            if (!a.isLoopback()) {
                *problem = QStringLiteral("%1 is no loopback address; the simulator serves loopback only").arg(value);
                return false;
            }
            c.ipAddress = value;
            return true;
        }
        return integer(0, 99, &c.busAddress);
    }
    if (key == QLatin1String("port")) {
        // Read into an int first because udpPort is a quint16; the range check makes the cast
        // lossless.
        int port = 0;
        if (!integer(0, 65535, &port))
            return false;
        c.udpPort = static_cast<quint16>(port);
        entry->portGiven = true;
        return true;
    }
    if (key == QLatin1String("version")) {
        c.version = value;
        return true;
    }
    if (key == QLatin1String("calibration")) {
        c.calibrationDate = value;
        return true;
    }
    if (key == QLatin1String("ethernet-firmware")) {
        c.ethernetFirmware = value;
        return true;
    }
    if (key == QLatin1String("mac")) {
        c.macAddress = value;
        return true;
    }
    if (key == QLatin1String("baud"))
        return integer(0, 4000000, &c.baudRate);
    if (key == QLatin1String("format"))
        return integer(-1, 6, &c.dataFormat);
    if (key == QLatin1String("blockcheck")) {
        int on = 0;
        if (!integer(0, 1, &on))
            return false;
        c.blockCheck = on == 1;
        return true;
    }
    if (key == QLatin1String("torm")) {
        // Empty parts are kept, so "1,,3,4,5,6,7" has the right count but fails at value 2. Values
        // before the failing one are already stored by then.
        const QStringList parts = value.split(QLatin1Char(','));
        if (parts.size() != 7) {
            *problem = QStringLiteral("torm needs seven values");
            return false;
        }
        for (int i = 0; i < 7; ++i) {
            if (!toInt(parts[i], 0, 0xFFFF, &v)) {
                *problem = QStringLiteral("torm value %1 is not a number").arg(i + 1);
                return false;
            }
            c.torm[static_cast<size_t>(i)] = v;
        }
        return true;
    }
    if (key == QLatin1String("krva")) {
        // unit X, unit Y, offset X, offset Y, factor X, factor Y (a curve's point count follows)
        if (value.count(QLatin1Char(',')) < 5) {
            *problem = QStringLiteral("krva needs unit X, unit Y, offset X, offset Y, factor X and factor Y");
            return false;
        }
        c.krva = value.toLatin1();
        return true;
    }
    if (key == QLatin1String("curve")) {
        if (!parseCurveShape(value, &c.curveShape)) {
            *problem = QStringLiteral("curve must be press, ramp, sine, flat, press-fit, snap-fit or clinch");
            return false;
        }
        return true;
    }
    if (key == QLatin1String("points"))
        return integer(0, 4000, &c.curvePoints);
    if (key == QLatin1String("period"))
        return integer(0, 86400000, &c.cyclePeriodMs);
    if (key == QLatin1String("nio-every"))
        return integer(0, 1000000, &c.nioEvery);
    if (key == QLatin1String("start-delay"))
        return integer(0, 86400000, &c.startDelayMs);
    if (key == QLatin1String("fault-every"))
        return integer(0, 1000000, &c.faultEvery);
    // Pairs each key with a pointer to the bool member it sets, so one loop serves all these 0 or
    // 1 switches. A key not in the table falls through to the tests below.
    const QList<QPair<QString, bool StationConfig::*>> switches = {{QStringLiteral("judge"), &StationConfig::judge},
                                                                   {QStringLiteral("teach-envelope"), &StationConfig::teachEnvelope},
                                                                   {QStringLiteral("self-release"), &StationConfig::selfRelease}};
    for (const auto& [name, field] : switches) {
        if (key == name) {
            int on = 0;
            if (!integer(0, 1, &on))
                return false;
            c.*field = on == 1;
            return true;
        }
    }
    if (key == QLatin1String("reward-points"))
        return integer(0, 4000, &c.rewardPoints);
    if (key == QLatin1String("program"))
        return integer(0, kPrograms - 1, &c.program);
    if (key == QLatin1String("signal-x") || key == QLatin1String("signal-y")) {
        bool ok = false;
        const double signal = value.toDouble(&ok);
        if (!ok) {
            *problem = key + QStringLiteral(" must be a number");
            return false;
        }
        (key == QLatin1String("signal-x") ? c.signalX : c.signalY) = signal;
        return true;
    }
    if (key == QLatin1String("xorg")) {
        bool ok = false;
        // The parsed number is dropped: this only checks the value. The text itself is kept, so
        // "1.50" stays "1.50" and does not become "1.5".
        value.toDouble(&ok);
        if (!ok) {
            *problem = QStringLiteral("xorg must be a number");
            return false;
        }
        c.xorg = value.trimmed().toLatin1();
        return true;
    }
    if (key == QLatin1String("msta-idle")) {
        if (value.isEmpty()) {
            *problem = QStringLiteral("msta-idle needs an answer");
            return false;
        }
        c.idleStatus = value.toLatin1();
        return true;
    }
    if (key == QLatin1String("refuse-idle-ready")) {
        int on = 0;
        if (!integer(0, 1, &on))
            return false;
        c.refuseIdleReady = on == 1;
        return true;
    }
    if (key == QLatin1String("hold-back")) {
        int on = 0;
        if (!integer(0, 1, &on))
            return false;
        c.holdBack = on == 1;
        return true;
    }
    if (key == QLatin1String("results")) {
        // A results line replaces the whole list. Parts with nothing between the commas are
        // skipped, so "a,,b" gives two entries.
        c.cycleResults.clear();
        for (const QString& word : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            c.cycleResults.append(word.trimmed().toLatin1());
        return true;
    }
    if (key == QLatin1String("block-size"))
        return integer(1, 60000, &c.udpBlockSize) && integer(1, 60000, &c.serialBlockSize);
    if (key == QLatin1String("long-block-items"))
        return integer(1, 100000, &c.longBlockItems);
    if (key == QLatin1String("block-pause"))
        return integer(0, 60000, &c.udpBlockPauseMs);
    if (key == QLatin1String("scramble-constant"))
        return integer(0, 255, &c.scrambleConstant);
    if (key == QLatin1String("require-scrambled")) {
        int on = 0;
        if (!integer(0, 1, &on))
            return false;
        c.requireScrambled = on == 1;
        return true;
    }
    *problem = QStringLiteral("unknown key %1").arg(key);
    return false;
}

}  // namespace

bool loadStationList(const QString& path, QList<StationEntry>* entries, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Cleared only once the file is open, so an unreadable file leaves the caller's list as it
    // was. After a later error the list holds the sections read up to there.
    entries->clear();
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++lineNumber;
        QString line = QString::fromLatin1(file.readLine()).trimmed();
        // A comment mark counts only at the start of a line; in "name = Press #2" it belongs to
        // the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // Returns false so that each caller can report and leave in one statement.
        auto fail = [&](const QString& problem) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(problem);
            return false;
        };
        if (line.startsWith(QLatin1Char('['))) {
            if (line.compare(QLatin1String("[station]"), Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("only [station] sections are known"));
            StationEntry entry;
            // Defaults come from the size before appending: the first section gets 10000001 and
            // "Station 1", the second 10000002 and "Station 2".
            entry.config.serialNumber = QString::number(10000001 + entries->size());
            entry.config.name = QStringLiteral("Station %1").arg(entries->size() + 1);
            entries->append(entry);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Refuses a line without "=" (-1) and one with no key before it (0). The first "=" splits,
        // so a value may contain more of them.
        if (eq <= 0)
            return fail(QStringLiteral("expected key = value"));
        if (entries->isEmpty())
            return fail(QStringLiteral("key outside a [station] section"));
        // Only the key is lowered; values keep their case, so "Transport = udp" works and
        // "transport = UDP" is refused.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // Handled here and not in applyKey because it needs the path of the list. An absolute
        // value is used as it is.
        if (key == QLatin1String("parameters")) {
            // A parameter set file, named relative to the station list.
            const QString setPath = QFileInfo(path).dir().filePath(value);
            QString problem;
            if (!loadParameterSet(setPath, &entries->last().config.parameters, &problem))
                return fail(problem);
            continue;
        }
        QString problem;
        if (!applyKey(&entries->last(), key, value, &problem))
            return fail(problem);
    }
    return true;
}

}  // namespace tormelle::sim
