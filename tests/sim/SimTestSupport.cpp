/*
 * Drives the simulator from the test's own thread: every timed wait goes through waitUntil(),
 * which keeps events flowing so the simulator can answer meanwhile. The pseudo-terminal client
 * gathers incoming bytes in m_buffer and the UDP client gathers datagrams in m_queue; the read
 * calls take from the front, and what they don't take stays for the next call. query() builds a
 * full serial dialogue out of those reads, so bytes left over from earlier traffic would be taken
 * for its reply. parseReply() undoes the framing of one UDP reply.
 */
#include "SimTestSupport.h"

#include "SimProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tormelle::sim::test {

// The condition is tested before any event is processed, so one that already holds returns at
// once. It is tested again at the end, so a condition met in the same pass in which the time ran
// out still counts.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    bool expired = false;
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    // The timer also wakes the loop below: WaitForMoreEvents sleeps until some event comes, and
    // without the deadline a quiet line would block it for good.
    deadline.start(timeoutMs);
    while (!cond() && !expired)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return cond();
}

RawPtyClient::~RawPtyClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawPtyClient::open(const QString& device, int baud, int dataBits, char parity, int stopBits)
{
    // O_NONBLOCK lets drain() read until nothing is left without hanging; O_NOCTTY keeps the
    // device from becoming the test process's controlling terminal.
    m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios t{};
    ::tcgetattr(m_fd, &t);
    ::cfmakeraw(&t);
    // Rates not listed below fall back to 9600.
    speed_t speed = B9600;
    switch (baud) {
    case 300: speed = B300; break;
    case 4800: speed = B4800; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    case 57600: speed = B57600; break;
    case 115200: speed = B115200; break;
    default: speed = B9600; break;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // The format bits are cleared first, because the lines below only set bits and settings
    // already on the device would otherwise remain.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    // CLOCAL ignores the modem control lines and CREAD enables reception.
    t.c_cflag |= (dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    // Any parity letter other than 'N' and 'O' gives even parity.
    if (parity != 'N')
        t.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0);
    if (stopBits == 2)
        t.c_cflag |= CSTOPB;
    return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
}

void RawPtyClient::write(const QByteArray& bytes)
{
    const ssize_t n = ::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    Q_UNUSED(n);
}

void RawPtyClient::drain()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // Zero or a negative result ends the loop, which includes the ordinary case of a
        // non-blocking read with nothing waiting.
        if (n <= 0)
            break;
        m_buffer.append(buffer, n);
    }
}

void RawPtyClient::receiveUntil(const std::function<bool()>& enough, int timeoutMs)
{
    QSocketNotifier notifier(m_fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [this] { drain(); });
    // Takes in what is already there, so enough() can hold without waiting for a notification.
    drain();
    waitUntil(enough, timeoutMs);
}

QByteArray RawPtyClient::readFor(int timeoutMs)
{
    // The condition never holds, so this always lasts the full time.
    receiveUntil([] { return false; }, timeoutMs);
    QByteArray out;
    out.swap(m_buffer);
    return out;
}

QByteArray RawPtyClient::readAtLeast(qsizetype count, int timeoutMs)
{
    receiveUntil([&] { return m_buffer.size() >= count; }, timeoutMs);
    // Returns at most count bytes; with 5 buffered and count 1, the other 4 stay for the next
    // read.
    const QByteArray out = m_buffer.left(count);
    m_buffer.remove(0, out.size());
    return out;
}

QByteArray RawPtyClient::readUntil(char marker, int timeoutMs)
{
    receiveUntil([&] { return m_buffer.contains(marker); }, timeoutMs);
    const qsizetype at = m_buffer.indexOf(marker);
    // The marker is part of the result. If it did not come in time, everything received so far is
    // returned and the buffer is left empty.
    const QByteArray out = at < 0 ? m_buffer : m_buffer.left(at + 1);
    m_buffer.remove(0, out.size());
    return out;
}

// ack must point to a bool, as it is written without a null check; blocks may be null.
QByteArray RawPtyClient::query(int address, const QByteArray& command, bool blockCheck, bool* ack,
                               QList<QByteArray>* blocks)
{
    QByteArray frame;
    frame += kStx;
    frame += command;
    frame += kEtx;
    if (blockCheck)
        frame += static_cast<char>(sim::blockCheck(frame));
    // The address is padded to two digits, so 5 goes out as "05".
    write(QByteArray(1, kEot) + QByteArray::number(address).rightJustified(2, '0') + "SR" + frame);
    const QByteArray reply = readAtLeast(1, 2000);
    *ack = reply == QByteArray(1, kAck);
    write(QByteArray(1, kEot));
    if (!*ack)
        return {};
    write(QByteArray::number(address).rightJustified(2, '0') + "PO" + QByteArray(1, kEnq));
    QByteArray answer;
    for (;;) {
        // A single byte decides what follows: EOT or silence ends the polling, anything else is
        // taken as the start of a block.
        const QByteArray first = readAtLeast(1, 2000);
        if (first.isEmpty() || first.at(0) == kEot)
            break;
        QByteArray block = first + readUntil(kEtx, 2000);
        if (blockCheck)
            block += readAtLeast(1, 2000);
        if (blocks)
            blocks->append(block);
        // Strips the start byte and everything from ETX on: for STX A B ETX the index is 3, so
        // mid(1, 2) gives "AB".
        answer += block.mid(1, block.indexOf(kEtx) - 1);
        write(QByteArray(1, kAck));
    }
    return answer;
}

RawUdpClient::RawUdpClient(const QString& localAddress)
{
    // Port 0 lets the system choose a free port, which localPort() then reports.
    m_socket.bind(QHostAddress(localAddress), 0);
    QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            m_queue.append(Datagram{d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())});
        }
    });
}

void RawUdpClient::send(const QByteArray& bytes, const QString& address, quint16 port)
{
    m_socket.writeDatagram(bytes, QHostAddress(address), port);
}

QList<Datagram> RawUdpClient::receive(int count, int timeoutMs)
{
    waitUntil([&] { return m_queue.size() >= count; }, timeoutMs);
    // Surplus datagrams stay queued for the next call; after a timeout the list is shorter than
    // count.
    QList<Datagram> out = m_queue.mid(0, std::min<qsizetype>(count, m_queue.size()));
    m_queue.remove(0, out.size());
    return out;
}

ReplyFields parseReply(const QByteArray& datagram)
{
    ReplyFields f;
    if (datagram.size() < 2 || datagram.at(0) != kStx)
        return f;
    // Drops the leading STX and the trailing block check, leaving the end mark as the last byte.
    const QByteArray body = datagram.mid(1, datagram.size() - 2);
    f.endMark = body.isEmpty() ? 0 : body.back();
    const QByteArray inner = body.left(body.size() - 1);
    QList<QByteArray> parts;
    qsizetype from = 0;
    // Only the first four commas separate fields, so the text may hold commas itself:
    // "0,7,0,0,A,B" gives sequence 7, block 0 and text "A,B". With fewer commas only endMark is
    // filled in.
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = inner.indexOf(',', from);
        if (comma < 0)
            return f;
        parts.append(inner.mid(from, comma - from));
        from = comma + 1;
    }
    f.flag = parts[0];
    f.sequence = parts[1];
    f.status = parts[2];
    f.block = parts[3];
    f.text = inner.mid(from);
    f.blockCheckOk = static_cast<quint8>(datagram.back()) == sim::blockCheck(datagram.left(datagram.size() - 1));
    return f;
}

}  // namespace tormelle::sim::test
