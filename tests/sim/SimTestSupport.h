#pragma once
// Clients for the simulator's tests: a raw pseudo-terminal client and a raw UDP client, both
// waiting on the event loop (never spinning), so the simulator answers in the same thread.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

#include <functional>

namespace tormelle::sim::test {

/// Runs the event loop until cond() holds or timeoutMs passed; returns cond().
bool waitUntil(const std::function<bool()>& cond, int timeoutMs);

/// The program's end of a serial line, opened by hand.
class RawPtyClient {
public:
    ~RawPtyClient();
    /// Opens the slave device at the given rate and format ('N'/'E'/'O', 7 or 8 bits, 1 or 2 stop bits).
    bool open(const QString& device, int baud = 9600, int dataBits = 8, char parity = 'N', int stopBits = 1);
    void write(const QByteArray& bytes);
    /// Reads until `bytes` holds at least `count` bytes or until the time is up; returns what came.
    QByteArray readAtLeast(qsizetype count, int timeoutMs);
    /// Reads until the received bytes contain `marker` or the time is up.
    QByteArray readUntil(char marker, int timeoutMs);
    /// Everything that arrives within timeoutMs.
    QByteArray readFor(int timeoutMs);
    /// One whole query: fast selection, ACK/NAK, EOT, polling with ACK after each block, EOT.
    /// Returns the joined block texts; *ack tells whether the request was acknowledged.
    QByteArray query(int address, const QByteArray& command, bool blockCheck, bool* ack, QList<QByteArray>* blocks = nullptr);

private:
    /// Reads whatever the line holds now into m_buffer.
    void drain();
    /// Collects arriving bytes into m_buffer until enough() holds or the time is up.
    void receiveUntil(const std::function<bool()>& enough, int timeoutMs);

    int m_fd = -1;
    QByteArray m_buffer;
};

struct Datagram {
    QByteArray bytes;
    QHostAddress sender;
    quint16 senderPort = 0;
};

/// The program's end of the UDP link.
class RawUdpClient {
public:
    explicit RawUdpClient(const QString& localAddress = QStringLiteral("127.0.0.1"));
    void send(const QByteArray& bytes, const QString& address, quint16 port);
    /// Waits for `count` datagrams (or the time); returns those that came.
    QList<Datagram> receive(int count, int timeoutMs);
    quint16 localPort() const { return m_socket.localPort(); }

private:
    QUdpSocket m_socket;
    QList<Datagram> m_queue;
};

/// Fields of a reply datagram: flag, sequence, status, block number, text (ETX/ENQ and block check removed).
struct ReplyFields {
    QByteArray flag, sequence, status, block, text;
    char endMark = 0;
    bool blockCheckOk = false;
};
ReplyFields parseReply(const QByteArray& datagram);

}  // namespace tormelle::sim::test
