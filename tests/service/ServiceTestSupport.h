#pragma once
// Common set-up of the service tool tests: one simulated station on 127.0.0.2 over UDP (commands in
// clear, so the frame record shows them), in slot 0 of the device table and current device, English
// texts, a recording user interface. Received() gives the commands the station got since the last
// call; Silence() makes the station answer nothing at all.

#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"

#include <QStringList>

namespace tormelle::test {

/// The texts of one row of a list view (a QTreeWidget), column by column; empty when there is no
/// such row. A template, so that the tests without windows need no widget headers.
template <typename ListView>
QStringList Row(ListView* list, int row)
{
    QStringList out;
    auto* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        out << item->text(c);
    return out;
}

class ServiceTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Commands the station received since the last call, in order.
    QStringList Received();
    /// From now on no command gets an answer; answers time out quickly.
    void Silence();
    /// Every command beginning with prefix is refused from now on (count times; -1 for ever).
    void Refuse(const QByteArray& prefix, int count = -1);
    /// With TORMELLE_SCREENSHOT_DIR set: <name>_frames.txt with the commands the station received
    /// since the set-up, one a line.
    void DumpFrames(const QString& name);

    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* station = nullptr;
    qsizetype seen = 0;
};

}  // namespace tormelle::test
