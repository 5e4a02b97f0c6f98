/*
 * Puts a COM port on QSerialPort and holds the process-wide source that makes such ports. A
 * settings text is parsed into QSerialPort values that are kept beside it; open() turns the COM
 * number into a device name, opens that device and applies the kept values, while a settings
 * change on an open port is applied at once. Failures leave as run-time errors carrying the
 * numbers of SerialPortError. The COM number has to be set while the port is closed, and the input
 * bound takes effect only at open().
 */
#include "link/SerialPort.h"

#include "link/modSocketPlatform.h"
#include "platform/ComPortNames.h"
#include "records/AppSettings.h"
#include "toolbox/modConvert.h"

#include <QSerialPort>

namespace tormelle {

namespace {

// The defaults are the parsed form of the text m_settings starts with, so a port opened without
// setSettings() runs as its text says; the two have to change together.
struct ParsedSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Gives false for anything but four valid fields, and may by then have filled part of out, so
// callers parse into a scratch object. Spaces around a field and the case of the parity letter do
// not matter: "19200, e, 7, 2" gives 19200 baud, even parity, 7 data bits and two stop bits.
bool parseSettings(const QString& text, ParsedSettings& out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    out.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || out.baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toUpper();
    if (parity == QLatin1String("N")) out.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E")) out.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O")) out.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M")) out.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S")) out.parity = QSerialPort::SpaceParity;
    else return false;
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    // The cast holds because QSerialPort's DataBits enumerators have the bit counts 5 to 8 as
    // their values, the range just checked.
    out.dataBits = static_cast<QSerialPort::DataBits>(bits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1")) out.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5")) out.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2")) out.stopBits = QSerialPort::TwoStop;
    else return false;
    return true;
}

[[noreturn]] void raisePortError(int number, const QString& detail)
{
    RaiseRuntimeError(number, detail);
}

/// The instrument or PLC port on QSerialPort: no handshake, binary input, input delivered as it
/// arrives (no notification thresholds, no end-of-file handling).
class QtSerialPort : public SerialPort {
public:
    QtSerialPort()
    {
        connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    }

    int commPort() const override { return m_comNumber; }

    void setCommPort(int comNumber) override
    {
        if (m_port.isOpen())
            raisePortError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        if (comNumber < 1)
            raisePortError(kErrPortInvalid, QStringLiteral("Invalid port number"));
        m_comNumber = comNumber;
    }

    QString settings() const override { return m_settings; }

    void setSettings(const QString& settings) override
    {
        // Parsing into a local first keeps the old text and the old values together when the new
        // text is malformed.
        ParsedSettings parsed;
        if (!parseSettings(settings, parsed))
            raisePortError(kErrInvalidProperty, QStringLiteral("Invalid property value"));
        m_settings = settings;
        m_parsed = parsed;
        if (m_port.isOpen())
            applySettings();
    }

    int inputBufferSize() const override { return m_inputBufferSize; }
    void setInputBufferSize(int bytes) override { m_inputBufferSize = bytes; }
    void setBoundedInput(bool bounded) override { m_boundedInput = bounded; }

    bool isOpen() const override { return m_port.isOpen(); }
    bool isOpenOnAnotherDevice() const override
    {
        // setCommPort() refuses to change the number while the port is open, so a difference here
        // comes from the device name now configured for the same number. A closed port answers
        // false whatever m_openDevice still holds.
        return m_port.isOpen() && m_openDevice != ComPortDevice(m_comNumber);
    }

    void open() override
    {
        if (m_port.isOpen())
            raisePortError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        // The name is looked up anew at each open, so a changed device setting takes effect after
        // closing and opening again.
        const QString device = ComPortDevice(m_comNumber);
        if (!PlatformComPortExists(device))
            raisePortError(kErrPortInvalid, QStringLiteral("Invalid port number (%1)").arg(device));
        m_port.setPortName(device);
        // Noted before the outcome is known; isOpenOnAnotherDevice() reads it only while the port
        // is open, so a failed open does no harm.
        m_openDevice = device;
        if (!m_port.open(QIODevice::ReadWrite)) {
            const QString why = m_port.errorString() + QStringLiteral(" (") + device + QLatin1Char(')');
            // No case runs into the next, since raisePortError() never returns.
            switch (m_port.error()) {
            case QSerialPort::DeviceNotFoundError:
                raisePortError(kErrPortInvalid, why);
            case QSerialPort::PermissionError:
            case QSerialPort::OpenError:
                raisePortError(kErrPortAlreadyOpen, why);
            default:
                raisePortError(kErrPortCannotOpen, why);
            }
        }
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        // The instrument line never loses input (the size property is advisory); the PLC line's
        // input is bounded as its TCP line's is.
        if (m_boundedInput)
            BoundReadBuffer(m_port);
        else
            m_port.setReadBufferSize(0);
        try {
            applySettings();
        } catch (...) {
            // Refused settings must not leave the port half set up and open: the caller sees the
            // error with the port closed, and the next open() does not stop at "Port already
            // open".
            m_port.close();
            throw;
        }
    }

    void close() override
    {
        if (m_port.isOpen())
            m_port.close();
    }

    qint64 bytesAvailable() const override { return m_port.isOpen() ? m_port.bytesAvailable() : 0; }

    QByteArray readAll() override
    {
        if (!m_port.isOpen())
            raisePortError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
        return m_port.readAll();
    }

    void write(const QByteArray& bytes) override
    {
        if (!m_port.isOpen())
            raisePortError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
        if (m_port.write(bytes) != bytes.size())
            raisePortError(kErrPortNotOpen, m_port.errorString());
        // The line's timing matters (EOT after a 1 ms pause): hand the bytes over now, not at
        // the next turn of the event loop.
        m_port.flush();
    }

private:
    // Needs an open port to report refusals by the device. The chain stops at the first refused
    // value, and those set before it stay set.
    void applySettings()
    {
        const bool ok = m_port.setBaudRate(m_parsed.baud) && m_port.setParity(m_parsed.parity)
            && m_port.setDataBits(m_parsed.dataBits) && m_port.setStopBits(m_parsed.stopBits);
        if (!ok)
            raisePortError(kErrPortSettings, m_port.errorString());
    }

    QSerialPort m_port;
    int m_comNumber = 1;
    QString m_openDevice;  ///< the device the port was last opened on
    QString m_settings = QStringLiteral("9600,N,8,1");
    ParsedSettings m_parsed;
    int m_inputBufferSize = 1024;
    bool m_boundedInput = false;
};

// Made at the first call, so it does not depend on the order in which static objects of other
// files are built. The holder itself is returned by reference to let setSerialPortSystem() swap
// its content.
std::unique_ptr<SerialPortSystem>& systemHolder()
{
    static std::unique_ptr<SerialPortSystem> system = std::make_unique<QtSerialPortSystem>();
    return system;
}

}  // namespace

std::unique_ptr<SerialPort> QtSerialPortSystem::createPort() { return std::make_unique<QtSerialPort>(); }

bool QtSerialPortSystem::isComPortPresent(int comNumber)
{
    return comNumber >= 1 && PlatformComPortExists(ComPortDevice(comNumber));
}

SerialPortSystem& serialPortSystem() { return *systemHolder(); }

void setSerialPortSystem(std::unique_ptr<SerialPortSystem> system)
{
    // The former source is destroyed here, so a reference obtained earlier from serialPortSystem()
    // must not be used afterwards.
    systemHolder() = system ? std::move(system) : std::make_unique<QtSerialPortSystem>();
}

QString ComPortDevice(int comNumber)
{
    const auto& configured = appSettings().arrComPorts;
    // Guards the array access below: COM 1 reads element 0, and a number outside 1 to
    // kComPortCount is passed on without a configured name.
    const bool known = comNumber >= 1 && comNumber <= kComPortCount;
    return PlatformComPortDevice(comNumber, known ? configured[static_cast<size_t>(comNumber - 1)] : QString());
}

int16_t fkt_ToolsIsComPortPresent(int comNumber)
{
    // Asks the source in force, so a replaced one decides the answer here too.
    return serialPortSystem().isComPortPresent(comNumber) ? -1 : 0;
}

}  // namespace tormelle
