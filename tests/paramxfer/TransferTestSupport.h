#pragma once
// Common set-up of the transfer tests: the device tests' fresh state, a recording progress window,
// and simulated UDP stations on loopback addresses that the device table lists as the
// identification would leave them.

#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"

#include "toolbox/TransferWindow.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace tormelle::test {

/// The sections of an ini-form file in file order, each with its key lines in order.
struct IniSection {
    QString name;
    QList<QPair<QString, QString>> keys;
    QString value(const QString& key) const;
    bool has(const QString& key) const;
    QStringList keyNames() const;
};
QList<IniSection> ReadIniSections(const QByteArray& bytes);
QStringList SectionNames(const QList<IniSection>& sections);
const IniSection* FindSection(const QList<IniSection>& sections, const QString& name);

/// The commands that start with `prefix`, in order.
QStringList Starting(const QStringList& commands, const QString& prefix);

class TransferTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A simulated UDP station on `ip` with the simulator's defaults changed by `adjust`, listed in
    /// the next slot with its serial number, name, firmware and hardware fields.
    int16_t AddUdpStation(const QString& ip, const QString& serialNo, const QString& name,
                          const std::function<void(sim::StationConfig&)>& adjust = {});
    sim::InstrumentStation* Station(int16_t slot) const { return m_stations.at(slot); }
    /// The commands the slot's station carried out, in order.
    QStringList Commands(int16_t slot) const { return m_commands.at(slot); }
    /// A path in the parameter folder.
    QString ParamPath(const QString& name) const;
    /// The list texts of the system message boxes shown so far (caption and text).
    QStringList BoxCaptions() const;

    sim::InstrumentSimulator simulator;
    RecordingTransferWindow* window = nullptr;
    quint16 port = 0;

private:
    QList<sim::InstrumentStation*> m_stations;
    QList<QStringList> m_commands;
};

}  // namespace tormelle::test
