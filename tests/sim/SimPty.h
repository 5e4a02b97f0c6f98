#pragma once
// A pseudo-terminal whose master side the simulator keeps. It also keeps the slave side open, so
// that the master never sees end-of-file while no program has the port open, and so that it can
// read the line settings (rate, data bits, parity, stop bits) the program chose on its side.

#include <QByteArray>
#include <QString>

class QSocketNotifier;

namespace tormelle::sim {

struct LineSettings {
    int baudRate = 0;    ///< 0 when unknown
    int dataBits = 8;
    char parity = 'N';   ///< 'N', 'E' or 'O'
    int stopBits = 1;
    /// Index of the data format (0 8N1, 1 8E1, 2 8O1, 3 8N2, 4 7E1, 5 7O1, 6 7N2), -1 for others.
    int dataFormat() const;
};

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    /// Creates the pseudo-terminal (raw, 9600 8N1 until the other side changes it).
    bool open(QString* error);
    void close();
    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    /// Device name of the slave side, e.g. "/dev/pts/5".
    QString slaveName() const { return m_slaveName; }
    /// The line settings the slave side is set to now.
    LineSettings lineSettings() const;
    /// Appends what the master side holds now to `into`. When the line hung up, `notifier` (the
    /// read notifier on the master side) rests for a moment rather than spin.
    void readMaster(QByteArray& into, QSocketNotifier* notifier) const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
};

/// Baud rate of a terminal, also for rates without a symbolic constant.
int terminalBaudRate(int fd);

}  // namespace tormelle::sim
