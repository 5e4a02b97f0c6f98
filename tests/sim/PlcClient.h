#pragma once
// A PLC as the program's host interface sees it: it sends command lines over TCP (loopback) or a
// pseudo-terminal and collects the program's lines and replies.

#include "SimPty.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <memory>

namespace tormelle::sim {

class PlcClient : public QObject {
    Q_OBJECT
public:
    explicit PlcClient(QObject* parent = nullptr);
    ~PlcClient() override;

    /// Connects to the program's PLC server; loopback only. Waits on the event loop up to timeoutMs.
    bool connectTcp(const QString& host, quint16 port, int timeoutMs, QString* error = nullptr);
    /// Creates a pseudo-terminal; the program opens portName() as its PLC port.
    bool openPty(QString* error = nullptr);
    QString portName() const { return m_pty ? m_pty->slaveName() : QString(); }
    void close();
    bool isOpen() const;

    /// Characters that end every line, both ways (default CR LF).
    void setLineEnd(const QByteArray& end) { m_lineEnd = end; }
    /// Sends one command (the line end appended) in one write: the program takes one burst as one command.
    bool send(const QByteArray& command);
    /// Sends the bytes as they are, without a line end (a line that goes on, or several at once).
    bool sendRaw(const QByteArray& bytes);
    /// Lines received since the last take (without their line end).
    QList<QByteArray> takeLines();
    /// Waits on the event loop until a line is there (or the time is up) and takes it; ok tells which.
    QByteArray waitForLine(int timeoutMs, bool* ok = nullptr);
    /// Every byte received so far.
    QByteArray received() const { return m_received; }

signals:
    void lineReceived(const QByteArray& line);

private:
    void take(const QByteArray& bytes);
    void readPty();

    std::unique_ptr<QTcpSocket> m_tcp;
    std::unique_ptr<Pty> m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_lineEnd = "\r\n";
    QByteArray m_partial;
    QByteArray m_received;
    QList<QByteArray> m_lines;
};

}  // namespace tormelle::sim
