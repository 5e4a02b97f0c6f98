#pragma once
// An in-memory serial port for tests: records what the link writes, feeds what a test (or a
// scripted station) answers, and raises the port errors a test asks for.

#include "link/SerialPort.h"

#include <QList>
#include <QSet>
#include <functional>

namespace tormelle::test {

class MockSerialPort : public SerialPort {
public:
    int commPort() const override { return m_comNumber; }
    void setCommPort(int comNumber) override;
    QString settings() const override { return m_settings; }
    void setSettings(const QString& settings) override { m_settings = settings; }
    int inputBufferSize() const override { return m_inputBufferSize; }
    void setInputBufferSize(int bytes) override { m_inputBufferSize = bytes; }
    bool isOpen() const override { return m_open; }
    void open() override;
    void close() override;
    qint64 bytesAvailable() const override { return m_open ? m_rx.size() : 0; }
    QByteArray readAll() override;
    void write(const QByteArray& bytes) override;

    /// Input arriving from the line: waits in the buffer, readyRead follows from the event loop.
    void feedReceived(const QByteArray& bytes);
    /// Everything written since the port was made (or since clearWritten).
    const QByteArray& writtenData() const { return m_written; }
    void clearWritten() { m_written.clear(); }
    /// The next open (or write) raises this run-time error number (0: none).
    void injectOpenError(int number) { m_openError = number; }
    void injectWriteError(int number) { m_writeError = number; }
    /// Called after each write with the bytes written (a scripted station answers from here).
    std::function<void(MockSerialPort&, const QByteArray&)> onWrite;

    int openCount = 0;   ///< times the port was opened
    int closeCount = 0;  ///< times an open port was closed

private:
    int m_comNumber = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_inputBufferSize = 1024;
    bool m_open = false;
    QByteArray m_rx;
    QByteArray m_written;
    int m_openError = 0;
    int m_writeError = 0;
};

/// Hands out MockSerialPorts; the ports made stay reachable through `ports`.
class MockSerialPortSystem : public SerialPortSystem {
public:
    std::unique_ptr<SerialPort> createPort() override;
    bool isComPortPresent(int comNumber) override { return presentPorts.contains(comNumber); }

    QList<MockSerialPort*> ports;  ///< in the order made (owned by whoever holds them)
    QSet<int> presentPorts{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

/// Installs a MockSerialPortSystem and returns it (owned by the accessor).
MockSerialPortSystem& installMockSerialPorts();

/// A station on the mocked bus as the link's tests need it: answers selections, requests and
/// polling by bus address, with block checks when asked, and can refuse, stay silent or send a
/// wrong block check.
class ScriptedStation {
public:
    explicit ScriptedStation(int address) : m_address(address) {}
    /// Connects the station to a port: it listens to every write.
    void attach(MockSerialPort& port);

    bool blockCheck = false;          ///< blocks carry a block-check byte
    bool refuseRequests = false;      ///< NAK to every request
    int refuseAfter = -1;             ///< NAK to every request once this many were accepted (-1: never)
    bool silent = false;              ///< no reply at all
    bool selectionNak = false;        ///< NAK to a separate selection
    bool wrongBlockCheck = false;     ///< answer blocks carry a wrong block-check byte
    bool bccSeparately = false;       ///< the block-check byte follows the block in a later delivery
    QList<QByteArray> answerBlocks;   ///< texts of the answer blocks to the next polling
    QList<QByteArray> requests;       ///< command texts received (between STX and ETX)
    int acksReceived = 0;             ///< ACKs from the PC after answer blocks

private:
    void onBytes(MockSerialPort& port, const QByteArray& bytes);
    QByteArray block(const QByteArray& text) const;
    int m_address;
    QByteArray m_input;
    int m_nextBlock = -1;             ///< index of the next block to send after an ACK; -1 none
};

}  // namespace tormelle::test
