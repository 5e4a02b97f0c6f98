// Fuzz target over the device-list file (Devices4720.inf and the lists a user loads from elsewhere).
// The input is the file's bytes. A crash, a sanitizer report or a broken invariant (abort) is a
// finding. Invariants: the table never holds more instruments than a list can; a list that loaded is
// written again, and the written list loads to the same instruments in the same order.

#include "common/FuzzSupport.h"
#include "devices/DeviceListView.h"
#include "devices/modDevicesIni.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

QString Folder()
{
    static QTemporaryDir folder;
    return folder.path() + QLatin1Char('/');
}

bool Init()
{
    fuzz::InitQuietApplication();
    AppPaths& p = appPaths();
    p.strSettingsDir = Folder();
    p.strDataRootDir = Folder();
    p.strTempDir = Folder();
    p.strDeviceFile = QStringLiteral("Devices4720.inf");
    p.strIniFile = QStringLiteral("Tormelle4720.ini");
    p.strDeviceKind = QStringLiteral("TARVENTIS 4720");
    return true;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
    file.close();
    IniEngine::instance().invalidate(path);
}

void ClearTable()
{
    DeviceList& devices = deviceList();
    for (int i = 0; i < devices.capacity(); ++i)
        devices.slot(i) = DeviceSlot{};
    devices.bytCount = 0;
    deviceListView().clear();
}

// Serial number, caption and address of every instrument in the table. A section without a bus
// address leaves its slot free: no instrument, neither listed nor saved, so it is not compared.
QStringList Table()
{
    QStringList rows;
    const DeviceList& devices = deviceList();
    Check(devices.bytCount <= kDeviceListFileMaxInstruments);
    for (int i = 0; i < devices.bytCount; ++i) {
        const DeviceSlot& d = devices.slot(i);
        if (d.isFree())
            continue;
        rows << d.strSerialNo + QLatin1Char('|') + d.strCaption + QLatin1Char('|') + QString::number(d.intAddress)
                    + QLatin1Char('|') + d.strIpAddress;
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = Init();
    (void)initialised;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first byte chooses the interface the list is read for (serial bus or Ethernet).
    appSettings().intPort = size > 0 && (data[0] & 1) ? -1 : 0;
    const QString path = Folder() + QStringLiteral("fuzz.inf");
    Write(path, bytes);
    ClearTable();
    const int16_t loaded = fkt_FileLoadDevicesIni(path);
    Check(loaded == 1 || loaded == 0 || loaded == -1);
    const QStringList first = Table();
    if (loaded != 1 || first.isEmpty())
        return 0;
    const QString copy = Folder() + QStringLiteral("copy.inf");
    QFile::remove(copy);
    IniEngine::instance().invalidate(copy);
    if (fkt_FileSaveDevicesIni(copy) != 1)
        return 0;  // refused with its message (two instruments with one serial number)
    ClearTable();
    Check(fkt_FileLoadDevicesIni(copy) == 1);
    Check(Table() == first);
    return 0;
}
