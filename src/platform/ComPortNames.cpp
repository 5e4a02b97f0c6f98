#include "platform/ComPortNames.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace tormelle {

QString PlatformComPortDevice(int comNumber, const QString& configuredDevice)
{
#ifdef Q_OS_WIN
    Q_UNUSED(configuredDevice);
    return QStringLiteral("COM") + QString::number(comNumber);
#else
    if (!configuredDevice.trimmed().isEmpty())
        return configuredDevice.trimmed();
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

}  // namespace tormelle
