/*
 * Plays the serial line and a station in memory. What the link writes is recorded by the port and
 * handed to the station, which parses it and feeds its reply back into the port's input buffer.
 * The reply is announced through the event loop, so a test must let events run before the link is
 * notified. The station keeps unfinished input and its place in the answer blocks between writes.
 */
#include "MockSerialPort.h"

#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"

#include <QMetaObject>

namespace tormelle::test {

void MockSerialPort::setCommPort(int comNumber)
{
    if (m_open)
        RaiseRuntimeError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
    m_comNumber = comNumber;
}

void MockSerialPort::open()
{
    if (m_open)
        RaiseRuntimeError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
    // The injected error is cleared before it is raised, so it strikes one open and the next can
    // succeed.
    if (m_openError != 0) {
        const int number = m_openError;
        m_openError = 0;
        RaiseRuntimeError(number, QStringLiteral("injected"));
    }
    m_open = true;
    ++openCount;
}

void MockSerialPort::close()
{
    if (m_open) {
        m_open = false;
        ++closeCount;
    }
}

QByteArray MockSerialPort::readAll()
{
    if (!m_open)
        RaiseRuntimeError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    // Hands over the whole input and leaves the buffer empty, so no byte is read twice.
    return std::exchange(m_rx, QByteArray());
}

void MockSerialPort::write(const QByteArray& bytes)
{
    if (!m_open)
        RaiseRuntimeError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    // A failing write is neither recorded nor seen by the station.
    if (m_writeError != 0) {
        const int number = m_writeError;
        m_writeError = 0;
        RaiseRuntimeError(number, QStringLiteral("injected"));
    }
    m_written += bytes;
    if (onWrite)
        onWrite(*this, bytes);
}

void MockSerialPort::feedReceived(const QByteArray& bytes)
{
    m_rx += bytes;
    // Queued so that the signal never arrives inside the write() that triggered the reply.
    QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
}

std::unique_ptr<SerialPort> MockSerialPortSystem::createPort()
{
    auto port = std::make_unique<MockSerialPort>();
    // The list does not own the port; the entry is valid only while the caller keeps the returned
    // object.
    ports.append(port.get());
    return port;
}

MockSerialPortSystem& installMockSerialPorts()
{
    auto system = std::make_unique<MockSerialPortSystem>();
    MockSerialPortSystem& ref = *system;
    setSerialPortSystem(std::move(system));
    return ref;
}

void ScriptedStation::attach(MockSerialPort& port)
{
    // The port keeps a pointer to this station, which must therefore outlive the port's last
    // write.
    port.onWrite = [this](MockSerialPort& p, const QByteArray& bytes) { onBytes(p, bytes); };
}

QByteArray ScriptedStation::block(const QByteArray& text) const
{
    QByteArray b = QByteArray(1, STX) + text + QByteArray(1, ETX);
    if (blockCheck) {
        uint8_t check = 0;
        // The check covers the text and ETX but not STX. For the text "A" it is 0x41 ^ 0x03 =
        // 0x42, and 0xC2 with the top bit set; the wrong variant is 0xC3.
        for (qsizetype i = 1; i < b.size(); ++i)
            check ^= static_cast<uint8_t>(b[i]);
        check |= 0x80;
        if (wrongBlockCheck)
            check ^= 0x01;
        b.append(static_cast<char>(check));
    }
    return b;
}

void ScriptedStation::onBytes(MockSerialPort& port, const QByteArray& bytes)
{
    m_input += bytes;
    const QByteArray aa = QByteArray::number(m_address).rightJustified(2, '0');
    for (;;) {
        if (m_input.isEmpty())
            return;
        const char first = m_input[0];
        if (first == EOT) {
            m_input.remove(0, 1);
            m_nextBlock = -1;
            continue;
        }
        if (first == ACK) {
            m_input.remove(0, 1);
            // An ACK outside a running answer is dropped without a reply.
            if (m_nextBlock < 0)
                continue;
            ++acksReceived;
            if (m_nextBlock < answerBlocks.size())
                port.feedReceived(block(answerBlocks[m_nextBlock++]));
            else {
                // The ACK to the last block ends the answer with EOT. The blocks are used up, so
                // the next polling gets a bare EOT.
                m_nextBlock = -1;
                answerBlocks.clear();
                port.feedReceived(QByteArray(1, EOT));
            }
            continue;
        }
        if (m_input.startsWith(aa + "PO") ) {
            // A poll is five bytes long; an incomplete one waits for the next write.
            if (m_input.size() < 5)
                return;
            m_input.remove(0, 5);
            if (silent)
                continue;
            if (answerBlocks.isEmpty()) {
                port.feedReceived(QByteArray(1, EOT));
            } else {
                m_nextBlock = 1;
                const QByteArray b = block(answerBlocks[0]);
                if (bccSeparately && blockCheck) {
                    port.feedReceived(b.left(b.size() - 1));
                    const QByteArray last = b.right(1);
                    // Feeding from a queued call puts the check byte into the buffer after the
                    // block's own delivery.
                    QMetaObject::invokeMethod(&port, [&port, last] { port.feedReceived(last); }, Qt::QueuedConnection);
                } else {
                    port.feedReceived(b);
                }
            }
            continue;
        }
        if (m_input.startsWith(aa + "SR") && m_input.size() >= 5 && m_input[4] == ENQ) {
            m_input.remove(0, 5);
            if (!silent)
                port.feedReceived(QByteArray(1, selectionNak ? NAK : ACK));
            continue;
        }
        // A request frame: [aa SR] STX text ETX [BCC]
        qsizetype start = 0;
        if (m_input.startsWith(aa + "SR"))
            start = 4;
        if (m_input.size() <= start || m_input[start] != STX) {
            // Dropping a single byte lets the parser find the next frame start.
            m_input.remove(0, 1);  // not for this station, or noise
            continue;
        }
        const qsizetype etx = m_input.indexOf(ETX, start);
        // Without ETX, or without the check byte due after it, the frame stays in the input until
        // more arrives.
        if (etx < 0 || (blockCheck && m_input.size() < etx + 2))
            return;
        requests.append(m_input.mid(start + 1, etx - start - 1));
        m_input.remove(0, etx + (blockCheck ? 2 : 1));
        // The request is already in the list here, so refuseAfter = 2 accepts two and refuses the
        // third, which is recorded all the same.
        const bool refuse = refuseRequests || (refuseAfter >= 0 && requests.size() > refuseAfter);
        if (!silent)
            port.feedReceived(QByteArray(1, refuse ? NAK : ACK));
    }
}

}  // namespace tormelle::test
