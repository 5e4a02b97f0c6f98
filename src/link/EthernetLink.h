#pragma once
// The Ethernet path of the instrument link (UDP datagrams to the stations). The UDP transport of
// modEthernetLink is in place from the start; without a transport (tests may remove it) every
// Ethernet exchange gives "interface unusable" (-5).

#include <QString>
#include <cstdint>
#include <memory>

namespace tormelle {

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

}  // namespace tormelle
