/*
 * Plays the PLC side of a line protocol over either a TCP socket or a pseudo-terminal. Opening one
 * closes the other, so at most one is in use. Bytes from both end up in take, which cuts them into
 * lines, queues them in m_lines and emits lineReceived; waitForLine and takeLines empty that
 * queue. Receiving depends on a running Qt event loop, which connectTcp and waitForLine run
 * themselves while they wait.
 */
#include "PlcClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace tormelle::sim {

PlcClient::PlcClient(QObject* parent) : QObject(parent) {}

PlcClient::~PlcClient()
{
    close();
}

bool PlcClient::connectTcp(const QString& host, quint16 port, int timeoutMs, QString* error)
{
    close();
    // QHostAddress parses literal addresses and looks up no names, so "localhost" is replaced by
    // hand.
    const QHostAddress address(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host);
    if (address.isNull() || !address.isLoopback()) {
        if (error)
            *error = QStringLiteral("%1 is no loopback address; the PLC client talks to loopback only").arg(host);
        return false;
    }
    m_tcp = std::make_unique<QTcpSocket>();
    connect(m_tcp.get(), &QTcpSocket::readyRead, this, [this] { take(m_tcp->readAll()); });
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Success, error and timeout all just end the loop; the socket state afterwards tells which it
    // was.
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_tcp.get(), &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_tcp.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_tcp->connectToHost(address, port);
    deadline.start(timeoutMs);
    loop.exec();
    if (m_tcp->state() != QAbstractSocket::ConnectedState) {
        if (error)
            *error = QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(m_tcp->errorString());
        // Dropping the socket leaves the client closed after a failure.
        m_tcp.reset();
        return false;
    }
    return true;
}

bool PlcClient::openPty(QString* error)
{
    close();
    m_pty = std::make_unique<Pty>();
    if (!m_pty->open(error)) {
        m_pty.reset();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pty->masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PlcClient::readPty);
    return true;
}

void PlcClient::close()
{
    // The notifier watches the terminal's descriptor, so it goes before the terminal that owns it.
    // Lines already queued stay and can still be taken.
    m_notifier.reset();
    m_pty.reset();
    if (m_tcp) {
        // Cut off first, so that abort cannot call back into this client.
        m_tcp->disconnect(this);
        m_tcp->abort();
        m_tcp.reset();
    }
}

bool PlcClient::isOpen() const
{
    return (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState) || (m_pty && m_pty->isOpen());
}

bool PlcClient::send(const QByteArray& command) { return sendRaw(command + m_lineEnd); }

bool PlcClient::sendRaw(const QByteArray& line)
{
    if (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState) {
        if (m_tcp->write(line) != line.size())
            return false;
        // Hands the bytes to the system now instead of at the next turn of the event loop.
        m_tcp->flush();
        return true;
    }
    if (m_pty && m_pty->isOpen()) {
        // The terminal takes only so much at a time: while it is full, events run (the program on the
        // other side reads it) for up to a minute.
        QElapsedTimer waited;
        waited.start();
        qsizetype done = 0;
        while (done < line.size()) {
            // A write may take only part: if 4096 of 5000 bytes go out, the next round starts at
            // offset 4096.
            const ssize_t n = ::write(m_pty->masterFd(), line.constData() + done, static_cast<size_t>(line.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited.elapsed() < 60000) {
                // Replies can arrive during these events, so lines may be queued before the send
                // returns.
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                continue;
            }
            if (n <= 0)
                return false;
            done += n;
            // The minute runs from the last progress, not from the start, so a slow reader does
            // not fail a long line.
            waited.restart();
        }
        return true;
    }
    return false;
}

void PlcClient::readPty()
{
    QByteArray bytes;
    m_pty->readMaster(bytes, m_notifier.get());
    if (!bytes.isEmpty())
        take(bytes);
}

// Searches the old rest and the new bytes together, so a line end split over two reads is still
// found. ":1\r\n@6 Sa" queues ":1" and leaves "@6 Sa" in m_partial.
void PlcClient::take(const QByteArray& bytes)
{
    m_received += bytes;
    m_partial += bytes;
    // An empty line end would match at 0 and remove nothing, so the loop would never finish; the
    // bytes are only collected.
    if (m_lineEnd.isEmpty())
        return;
    for (;;) {
        const qsizetype end = m_partial.indexOf(m_lineEnd);
        if (end < 0)
            break;
        const QByteArray line = m_partial.left(end);
        // Removed and queued before the signal, so a slot finds the line in m_lines and not in
        // m_partial.
        m_partial.remove(0, end + m_lineEnd.size());
        m_lines.append(line);
        emit lineReceived(line);
    }
}

QList<QByteArray> PlcClient::takeLines()
{
    QList<QByteArray> out;
    out.swap(m_lines);
    return out;
}

QByteArray PlcClient::waitForLine(int timeoutMs, bool* ok)
{
    // A queued line is returned at once, without running events.
    if (m_lines.isEmpty()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &PlcClient::lineReceived, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        loop.exec();
    }
    // ok separates a received empty line from a timeout, since both return empty bytes.
    if (ok)
        *ok = !m_lines.isEmpty();
    return m_lines.isEmpty() ? QByteArray() : m_lines.takeFirst();
}

}  // namespace tormelle::sim
