/*
 * Puts the program's global records into a known state before a device test and offers helpers to
 * fill them. SetUp clears the records, the registry store and the INI cache, then switches to
 * English texts and hands the test a recording user interface. TearDown removes that interface and
 * drops the link state. AddStation appends to the table that SetUp emptied, so the first station
 * lands in slot 0.
 */
#include "DeviceTestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

namespace tormelle::test {

QString Text(int number) { return fkt_SystemGetText(number); }

void DeviceTest::SetUp()
{
    resetAppSettings();
    resetAppState();
    resetAppPaths();
    sub_SystemInitPaths();
    resetCommContext();
    resetDeviceList();
    resetDeviceListView();
    resetDeviceGroup();
    resetErrorInfo();
    registryStore().reset();
    IniEngine::instance().clearCache();
    intTextOffset() = kTextOffsetEnglish;
    ui = &installRecordingUiServices();
}

void DeviceTest::TearDown()
{
    setUiServices(nullptr);
    resetCommContext();
}

void UseSerialBus(const QString& portName)
{
    AppSettings& a = appSettings();
    a.intPort = 0;
    a.arrComPorts[0] = portName;
    a.intBaudrate = 5;
    a.intDataformat = 0;
    a.intBlockcheck = 0;
    a.sngTimeoutFactor = 1.0f;
}

int DeviceTest::AddStation(int16_t address, const QString& serialNo, const QString& caption, const QString& ip)
{
    sub_DeviceAddSlot();
    const int slot = deviceList().bytCount - 1;
    DeviceSlot& d = deviceList().slot(slot);
    d.intAddress = address;
    d.strSerialNo = serialNo;
    d.strCaption = caption;
    d.strIpAddress = ip;
    d.strCalDate = QStringLiteral("01.01.2024");
    // A negative address leaves the slot in the table but gives it no row in the list view.
    if (address >= 0)
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(slot), true);
    return slot;
}

}  // namespace tormelle::test
