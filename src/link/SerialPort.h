#pragma once
// The serial-port object of the instrument link: one small interface with the properties the link
// uses (COM number, settings text, input buffer, open state, input count, input and output). The
// program's ports come from a SerialPortSystem, which tests replace with their own doubles.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace tormelle {

/// Run-time error numbers that the serial-port object raises.
enum SerialPortError : int {
    kErrPortInvalid = 8002,       ///< invalid port number (the device does not exist)
    kErrPortAlreadyOpen = 8005,   ///< the port is already open (here or by another program)
    kErrPortLocked = 8010,        ///< the hardware is not available (locked by another device)
    kErrPortCannotOpen = 8012,    ///< the device could not be opened
    kErrPortSettings = 8015,      ///< the settings could not be applied
    kErrPortNotOpen = 8018,       ///< operation valid only while the port is open
    kErrObjectMissing = 91,       ///< the port object does not exist
    kErrInvalidProperty = 380,    ///< invalid property value (a malformed settings text)
};

class SerialPort : public QObject {
    Q_OBJECT
public:
    ~SerialPort() override = default;

    /// COM number, 1 to 16 (a changed number takes effect at the next open).
    virtual int commPort() const = 0;
    /// Raises 8005 while the port is open, 8002 for a number below 1.
    virtual void setCommPort(int comNumber) = 0;
    /// Settings text "baud,parity,data bits,stop bits", e.g. "9600,N,8,1".
    virtual QString settings() const = 0;
    /// Raises 380 for a malformed text; applied at once when the port is open (8015 when refused).
    virtual void setSettings(const QString& settings) = 0;
    /// Size of the input buffer in bytes.
    virtual int inputBufferSize() const = 0;
    virtual void setInputBufferSize(int bytes) = 0;
    /// Bounded input (the PLC port, whose peer may send without end): the port keeps at most what
    /// a TCP line keeps (BoundReadBuffer), the rest waits in the system. Unbounded (the instrument
    /// port, the default): the port keeps all input until it is read. Applied at the next open.
    virtual void setBoundedInput(bool bounded) { (void)bounded; }

    virtual bool isOpen() const = 0;
    /// Whether the port is open on another device than its COM number names now: the COM numbers'
    /// devices were set anew while it stayed open.
    virtual bool isOpenOnAnotherDevice() const { return false; }
    /// Opens the port: raises 8005 when already open, 8002 when the device is missing, 8005 when
    /// another program holds it, 8012 when it cannot be opened, 8015 when the settings are refused.
    virtual void open() = 0;
    virtual void close() = 0;

    /// Bytes waiting in the input buffer (0 while closed).
    virtual qint64 bytesAvailable() const = 0;
    /// All waiting bytes at once; raises 8018 while closed.
    virtual QByteArray readAll() = 0;
    /// Hands the bytes to the line at once; raises 8018 while closed.
    virtual void write(const QByteArray& bytes) = 0;

signals:
    /// New input has arrived.
    void readyRead();
};

/// Where the ports come from and which COM numbers the system offers.
class SerialPortSystem {
public:
    virtual ~SerialPortSystem() = default;
    /// A new, closed port object.
    virtual std::unique_ptr<SerialPort> createPort() = 0;
    /// Whether COM n exists on this system.
    virtual bool isComPortPresent(int comNumber) = 0;
};

/// Ports on QSerialPort; COM n is the device that ComPortDevice(n) names.
class QtSerialPortSystem : public SerialPortSystem {
public:
    std::unique_ptr<SerialPort> createPort() override;
    bool isComPortPresent(int comNumber) override;
};

/// The process-wide port source (QtSerialPortSystem until a test sets another).
SerialPortSystem& serialPortSystem();
/// Replaces the port source; nullptr restores the Qt one.
void setSerialPortSystem(std::unique_ptr<SerialPortSystem> system);

/// The system device of COM n: "COMn" on Windows; elsewhere the [COMPORTS] setting COM<n>, by
/// default /dev/ttyS<n-1>.
QString ComPortDevice(int comNumber);

/// -1 when COM n is among the system's serial ports, else 0.
int16_t fkt_ToolsIsComPortPresent(int comNumber);

}  // namespace tormelle
