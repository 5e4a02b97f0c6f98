#pragma once
// The Ethernet network as the instruments' line: the UDP datagrams of the installed EthernetLink
// (modEthernetLink), the stations' IP addresses, the reservations other hosts respect.

#include "link/LinkTransport.h"

#include <memory>

namespace tormelle {

class LinkExchangeCore;

/// The datagram exchange under EthernetLine. The UDP transport of modEthernetLink is in place from
/// the start; without a transport (tests may remove or replace it) every Ethernet exchange gives
/// "interface unusable" (-5).
class EthernetLink {
public:
    virtual ~EthernetLink() = default;
    /// Prepares the instrument socket when the instrument port is set up on Ethernet; 1 or a
    /// negative link status.
    virtual int16_t prepareInterface() = 0;
    /// Sends one request to the slot's station (a set command also waits for its acknowledgement);
    /// the sender's common start has already run.
    virtual int16_t sendString(int16_t slot, const QString& command) = 0;
    /// Collects the answer to the query sent last.
    virtual int16_t readString(int16_t slot, QString& answer) = 0;
};

/// The installed Ethernet transport, or nullptr.
EthernetLink* ethernetLink();
/// Installs the Ethernet transport (nullptr removes it).
void setEthernetLink(std::unique_ptr<EthernetLink> link);

/// The exchange core of the Ethernet line (EthernetLine::submit) once it has taken a request, else
/// nullptr. It sends from the instrument socket, whose receive handler hands it what is its own.
LinkExchangeCore* ethernetExchangeCore();

class EthernetLine final : public LinkTransport {
public:
    EthernetLine();
    ~EthernetLine() override;

    int16_t prepareInterface(int16_t timingMode) override;
    bool keepsPortAcrossTimings() const override;
    double answerTimeout(int16_t timingMode, int16_t baudIndex) const override;
    int16_t sendString(int16_t slot, const QString& command, bool longCommand, int16_t& result) override;
    int16_t readString(int16_t slot, QString& answer) override;
    int16_t writeRaw(const QString& text) override;
    void discardInput() override;
    bool repeatsAnswerTimeouts() const override;
    bool reportsIntoMeasMessages() const override;

    StationAddressing addressing() const override;
    bool sharesStations() const override;
    bool fixedSpeed() const override;
    QString plcStationId(const DeviceSlot& station) const override;
    int16_t findPlcStation(const QString& text) const override;
    QStringList traceStationFields(const DeviceSlot& station) const override;

    bool queryAwaited(int16_t slot) const override;
    int16_t resumeQuery(int16_t slot, QString& answer) override;
    void forgetQueriesAside() override;

    LinkRequestId submit(const LinkRequest& request) override;
    bool cancel(LinkRequestId id) override;
    const LinkOutcome& finishingOutcome() const override;

private:
    LinkExchangeCore& core();

    std::unique_ptr<LinkExchangeCore> m_core;
};

}  // namespace tormelle
