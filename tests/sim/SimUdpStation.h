#pragma once
// One station on UDP: its own socket on a loopback address. A request is one datagram
// (STX, "0"/"1" scramble flag, ",", sequence number, ",", payload, ETX, block check); the station
// answers a query with one or more numbered datagrams (STX, flag, ",", sequence, ",", status, ",",
// block number, ",", text, ENQ or ETX in the last one, block check) and confirms a set command with
// one datagram of the same form and an empty text.

#include "SimFrameLog.h"
#include "SimStation.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUdpSocket>

#include <memory>

namespace tormelle::sim {

class UdpStation : public QObject {
    Q_OBJECT
public:
    UdpStation(InstrumentStation* station, FrameLog* log, QObject* parent = nullptr);
    ~UdpStation() override;

    /// Binds the station's socket at its configured address and port; port 0 picks a free port and
    /// writes it into the station's configuration. Only loopback addresses are allowed.
    bool bind(QString* error);
    void close();
    InstrumentStation* station() const { return m_station; }
    QHostAddress address() const { return m_socket.localAddress(); }
    quint16 port() const { return m_socket.localPort(); }

    /// Handles one request datagram (also those that arrive on the broadcast address).
    void handleDatagram(const QByteArray& bytes, const QHostAddress& peer, quint16 peerPort, bool broadcast);

    /// Sends the replies a Withhold fault kept back, in the order they were kept, and forgets them.
    void releaseWithheld();
    /// How many replies are kept back.
    int withheldCount() const { return static_cast<int>(m_withheld.size()); }

private:
    struct Outgoing {
        QByteArray bytes;
        int delayMs = 0;
        QString fromAddress;   ///< empty: the station's own socket
    };
    void readPending();
    void sendAll(const QList<Outgoing>& datagrams, const QHostAddress& peer, quint16 peerPort);
    void sendOne(const Outgoing& datagram, const QHostAddress& peer, quint16 peerPort);
    QUdpSocket* socketFor(const QString& address);
    void record(FrameRecord::Direction direction, const QByteArray& bytes, const QString& peer, const QString& local,
                const QString& serialNumber, const QString& channel);
    void rebindIfMoved();

    /// A reply kept back and where it was to go.
    struct Withheld {
        Outgoing datagram;
        QHostAddress peer;
        quint16 peerPort = 0;
    };

    QPointer<InstrumentStation> m_station;
    FrameLog* m_log;
    QList<Withheld> m_withheld;
    QUdpSocket m_socket;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_otherSockets;
    QString m_boundAddress;
    quint16 m_boundPort = 0;
};

/// Listens on the loopback broadcast address and hands every datagram to all UDP stations.
class UdpBroadcastListener : public QObject {
    Q_OBJECT
public:
    UdpBroadcastListener(FrameLog* log, QObject* parent = nullptr);
    bool bind(const QString& address, quint16 port, QString* error);
    void addStation(UdpStation* station) { m_stations.append(station); }
    void removeStation(UdpStation* station) { m_stations.removeAll(station); }

private:
    void readPending();
    FrameLog* m_log;
    QUdpSocket m_socket;
    QList<QPointer<UdpStation>> m_stations;
};

/// One reply datagram of the instrument.
QByteArray udpReplyDatagram(char flag, int sequence, int status, int block, const QByteArray& text, bool last,
                            bool corruptBlockCheck = false);
/// One request datagram as the program sends it (for clients and tests).
QByteArray udpRequestDatagram(const QByteArray& command, int sequence, bool scrambled, const QString& serialNumber = {},
                              int constant = kDefaultScrambleConstant);

}  // namespace tormelle::sim
