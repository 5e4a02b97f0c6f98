/*
 * Maps COM numbers to the system's serial port names and back, with the platform's rules chosen at
 * compile time and no state kept between calls.
 */
#include "platform/ComPortNames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace tormelle {

QString PlatformComPortDevice(int comNumber, const QString& configuredDevice)
{
#ifdef Q_OS_WIN
    Q_UNUSED(configuredDevice);
    return QStringLiteral("COM") + QString::number(comNumber);
#else
    // A configured device of blanks alone counts as none given.
    if (!configuredDevice.trimmed().isEmpty())
        return configuredDevice.trimmed();
    // COM numbers start at 1 but ttyS numbers at 0, so COM 1 becomes /dev/ttyS0.
    return QStringLiteral("/dev/ttyS") + QString::number(comNumber - 1);
#endif
}

bool PlatformComPortExists(const QString& device)
{
#ifdef Q_OS_WIN
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        if (info.portName().compare(device, Qt::CaseInsensitive) == 0)
            return true;
    return false;
#else
    // Pseudo-terminals and adapters that the port list does not name are still usable ports.
    return QFileInfo::exists(device);
#endif
}

std::optional<int> PlatformComPortNumberOfName(const QString& portName)
{
#ifdef Q_OS_WIN
    return ComPortNumberOfWindowsName(portName);
#else
    Q_UNUSED(portName);
    return std::nullopt;
#endif
}

int ComPortNumberOfWindowsName(const QString& portName)
{
    // One to three digits without a leading zero: "com12" gives 12, while "COM0", "COM01" and
    // "COM1000" give 0. The length limit also keeps toInt from overflowing.
    static const QRegularExpression name(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(portName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace tormelle
