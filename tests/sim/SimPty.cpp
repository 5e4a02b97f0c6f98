#include "SimPty.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace tormelle::sim {

int LineSettings::dataFormat() const
{
    struct Row {
        int bits;
        char parity;
        int stop;
    };
    static const Row rows[] = {{8, 'N', 1}, {8, 'E', 1}, {8, 'O', 1}, {8, 'N', 2}, {7, 'E', 1}, {7, 'O', 1}, {7, 'N', 2}};
    for (int i = 0; i < 7; ++i) {
        if (rows[i].bits == dataBits && rows[i].parity == parity && rows[i].stop == stopBits)
            return i;
    }
    return -1;
}

Pty::~Pty()
{
    close();
}

void Pty::readMaster(QByteArray& into, QSocketNotifier* notifier) const
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO && notifier) {
            // The line hung up: look again a little later rather than spin on the notifier.
            notifier->setEnabled(false);
            QTimer::singleShot(100, notifier, [notifier] { notifier->setEnabled(true); });
        }
        break;
    }
}

namespace {

/// Whether a serial port's lock file (as the serial port library names it: "LCK.." and the device's
/// name below /dev with "/" as "_", in one of the usual lock folders) is there for this device.
bool PortLockFileExists(const char* device)
{
    static const char* const kLockFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                               "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    QString name = QString::fromLocal8Bit(device);
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* folder : kLockFolders)
        if (::access((QLatin1String(folder) + QLatin1String("/LCK..") + name).toLocal8Bit().constData(), F_OK) == 0)
            return true;
    return false;
}

}  // namespace

bool Pty::open(QString* error)
{
    close();
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    };
    // A terminal's number is given again as soon as its master is closed. A program that still has
    // the port of the terminal of that number open (another test process whose simulator ended a
    // moment before its program closed its port) still holds the port's lock file, and would refuse
    // the new terminal's port to this test's program: such a number is held here and passed over.
    std::vector<int> passedOver;
    const auto releasePassedOver = qScopeGuard([&passedOver] {
        for (int fd : passedOver)
            ::close(fd);
    });
    char name[128] = {};
    for (;;) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0)
            return fail("posix_openpt");
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return fail("grantpt/unlockpt");
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            return fail("ptsname");
        if (!PortLockFileExists(name) || passedOver.size() >= 16)
            break;
        passedOver.push_back(m_master);
        m_master = -1;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0)
        return fail("open slave");
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (::tcsetattr(m_slave, TCSANOW, &t) != 0)
        return fail("tcsetattr");
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void Pty::close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
    m_slaveName.clear();
}

LineSettings Pty::lineSettings() const
{
    LineSettings s;
    if (m_slave < 0)
        return s;
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0)
        return s;
    s.baudRate = terminalBaudRate(m_slave);
    s.dataBits = (t.c_cflag & CSIZE) == CS7 ? 7 : (t.c_cflag & CSIZE) == CS6 ? 6 : (t.c_cflag & CSIZE) == CS5 ? 5 : 8;
    s.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

}  // namespace tormelle::sim
