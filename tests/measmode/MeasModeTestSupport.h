#pragma once
// Measurement mode against simulated UDP stations on loopback: a fresh program state, a recording
// user interface, an in-memory measurement window whose "load" runs the mode initialisation, and the
// commands each station received.

#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"

#include "measmode/MeasWindowAccess.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tormelle::test {

/// The texts as a list (commands a station received, in order).
QStringList List(std::initializer_list<const char*> items);

/// The polls among a station's requests: every "MSTA?" but the one that asks again, just before a
/// missed cycle's release, whether a cycle waits after all.
int Polls(const QStringList& received);

/// The longest a test waits for a condition [ms]: generous, the machine may be loaded; a wait ends
/// as soon as its condition holds.
inline constexpr int kRunWaitMs = 120000;

/// One pass of the measurement window (its 1 ms timer, fkt_MeasWindowPass) while measurement mode
/// has not been asked to end, then the events of a millisecond.
void OnePass();

/// The measurement window's passes (its 1 ms timer, fkt_MeasWindowPass) while measurement mode has
/// not been asked to end, with the events between them, until the condition holds (true) or
/// `limitMs` has passed (false).
bool Passes(const std::function<bool()>& condition, int limitMs = kRunWaitMs);

/// A station's commands of one turn: the idle polls before the poll that found its cycle and those
/// after the turn's last command left out.
QStringList TurnCommands(QStringList received);

/// The most UDP stations a test adds (a run's most stations).
inline constexpr int kMostUdpStations = 32;

class MeasModeTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Adds a UDP station on 127.0.0.(2 + index) (up to kMostUdpStations) with its slot in the device list.
    sim::InstrumentStation* AddUdpStation(const QString& serial, const QString& caption, uint8_t dataCollect = 0);
    /// `n` stations on the simulated serial bus (addresses 1 …, curves of 40 points, window 1 online),
    /// each reading everything of a cycle; the line switched to the bus with block checks.
    void AddBusStations(int n);
    /// Commands the station received since the last call, in order.
    QStringList Received(sim::InstrumentStation* station);
    /// Every station's received commands forgotten.
    void ForgetReceived();
    /// The lines queued for the PLC, oldest first (taken from the queue).
    QStringList PlcLines();
    /// Registers the in-memory window and runs the mode initialisation, as the window's load does.
    int16_t LoadWindow();
    /// The station finishes a cycle; the window's passes run until it is fetched and released ("REDY!"
    /// after its general data) and nothing of the run is under way. Answers the commands of that turn.
    QStringList FetchThroughPasses(sim::InstrumentStation* station);
    /// The contents of "Messages.txt" (empty when there is none).
    QByteArray MessageLog() const;
    /// The first data action writes the protocol file of every cycle (the data actions installed,
    /// the protocol name numbers from the start); answers the protocol folder, emptied.
    QString WriteProtocolOfEveryCycle();

    sim::InstrumentSimulator simulator;
    std::vector<sim::InstrumentStation*> stations;
    RecordingMeasWindow window;
    bool windowLoaded = false;
    quint16 port = 0;

private:
    QHash<sim::InstrumentStation*, qsizetype> m_seen;
};

}  // namespace tormelle::test
