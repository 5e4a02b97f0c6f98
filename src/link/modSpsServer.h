#pragma once
// The PLC's TCP server ("WskSpsPort"): listens on [INTERFACE] SpsTcpPort at [INTERFACE]
// SpsTcpBindAddress (empty: every address) and serves one connection; a new connection replaces
// the current one. Only the hosts that [INTERFACE] SpsTcpAllowedHosts names may connect (absent or
// empty: any); every accepted and every refused connection is logged with its address, and the first
// refusal of an address is named in the messages. Received bytes go into
// the PLC input and the PLC line is pumped at once. Each accepted connection has a number of its
// own, so that a reply reaches only the connection whose command it answers. The port is opened
// with address reuse, so a restart listens at once even while the last run's connection lingers
// in the system; a port that cannot be opened is tried again now and then.

#include <QByteArray>
#include <QObject>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace tormelle {

class CSocketMaster;

/// The hosts that may connect to the PLC server, as [INTERFACE] SpsTcpAllowedHosts names them: entries
/// separated by commas, semicolons or blanks, each an IPv4 address (dotted, four parts, leading zeros
/// allowed), an IPv6 address, a range in CIDR form (192.168.10.0/24, fd00::/8) or a host name,
/// which is resolved when the list is read and stands for every address it had then. An entry of
/// none of these forms, or a name that cannot be resolved, is unreadable; while the list holds one, no
/// host may connect (the list is to be mended, not guessed at). A list that is empty or blank lets
/// every host in; one of separators only is unreadable.
struct SpsAllowedHosts {
    bool anyHost = true;                      ///< the list is empty: every host may connect
    QList<QPair<QHostAddress, int>> ranges;   ///< networks that may connect: address and prefix length
    QStringList unreadable;                   ///< the entries that could not be read, as written

    /// Whether a peer of that address (as the socket gives it) may connect.
    bool allows(const QString& peer) const;
};

/// Reads a list of allowed hosts; host names are resolved now (the system's resolver: a name it
/// cannot find is unreadable).
SpsAllowedHosts fkt_SpsReadAllowedHosts(const QString& list);

class SpsTcpServer : public QObject {
    Q_OBJECT
public:
    SpsTcpServer();
    ~SpsTcpServer() override;

    /// Closes everything and listens on the port (0: a free port) at the bind address. Raises a
    /// RuntimeError (the socket's error number and text) when it cannot listen.
    void listen(int32_t port, const QString& bindAddress);
    /// The hosts that may connect from now on (every host until it is set). The addresses refused
    /// before are named again when they are refused again.
    void setAllowedHosts(const SpsAllowedHosts& hosts);
    const SpsAllowedHosts& allowedHosts() const { return m_allowed; }
    /// Drops the connection and stops listening.
    void close();

    bool isListening() const;
    bool isConnected() const;
    /// The port listened on (the chosen one after port 0).
    int32_t localPort() const;
    /// Address of the connected peer; empty when none.
    QString peerAddress() const;
    /// Sends bytes to the connected peer (nothing when none). While a batch is open they are gathered
    /// and go out together when it closes.
    void send(const QByteArray& bytes);
    /// Opens a batch: the lines sent until the matching endBatch() leave in one write, in their
    /// order. Batches nest; the outermost one sends.
    void beginBatch();
    /// Closes a batch; the outermost one sends what was gathered.
    void endBatch();
    /// Number of the connected peer's connection (counted from 1 over the process); 0 when none.
    quint64 connectionId() const;
    /// Whether a line can be sent now: a peer is connected, everything sent before has gone out and
    /// an open batch holds less than kMaxBatchBytes.
    bool canSend() const;
    /// While the server should listen and does not: listens again when the last attempt is at least
    /// kListenRetryMs old. Gives true when it listens now. Never raises.
    bool retryListen();

    /// How often a port that could not be opened is tried again [ms].
    static constexpr int kListenRetryMs = 10000;
    /// Most bytes a batch gathers before the lines wait in the PLC line's queue again.
    static constexpr qsizetype kMaxBatchBytes = 16 * 1024;

private:
    void onConnectionRequest(int32_t requestId);
    void onDataArrival(int32_t bytesTotal);
    void onPeerClosed();
    void dropConnection();
    /// Sends what the batch gathered (to the connection it was gathered for).
    void sendBatched();

    std::unique_ptr<CSocketMaster> m_listener;
    std::unique_ptr<CSocketMaster> m_connection;
    quint64 m_connectionId = 0;        ///< number of the current (or last) connection
    bool m_wantListening = false;      ///< listen() was asked for and close() was not
    int32_t m_lastListenAttempt = 0;   ///< clock value when listen() last tried
    bool m_listenFailureLogged = false; ///< the failure to listen was logged (once until it listens)
    int m_batchDepth = 0;              ///< batches open
    QByteArray m_batched;              ///< lines gathered by the open batch
    int m_lastErrorNumber = 0;
    QString m_lastErrorText;
    SpsAllowedHosts m_allowed;
    QStringList m_refusedNamed;  ///< refused addresses named in the messages (bounded)
};

/// The process-wide PLC server.
SpsTcpServer& WskSpsPort();
/// Closes and drops the server (tests, exit).
void resetWskSpsPort();

/// Whether a peer address may connect by the list (read now, as fkt_SpsReadAllowedHosts reads it).
bool fkt_SpsIsHostAllowed(const QString& address, const QString& allowedHosts);

/// Reads [INTERFACE] SpsTcpAllowedHosts into the PLC server. Entries it cannot read are named in a
/// notice (the messages, and where a person started it a box that waits on nobody) and in the log;
/// then no PLC is let in until the list is mended.
void sub_SpsReadAllowedHosts();

/// Opens the PLC's TCP server from the settings; raises a RuntimeError when it cannot listen.
void sub_SpsServerListen();

}  // namespace tormelle
