#include "shell/LayerWiring.h"

#include "devices/modDevicesIni.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "devices/modReservation.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialSps.h"
#include "measmode/modDataActions.h"
#include "paramxfer/modBackupCommands.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "toolbox/StoredValues.h"
#include "toolbox/modErrorTrap.h"

namespace tormelle {

void sub_MainWireLayers()
{
    setErrorReporter(sub_SerialShowError);

    StoredValues& stores = storedValues();
    stores.getSetting = fkt_RegistryGetSetting;
    stores.saveSetting = sub_RegistrySaveSetting;
    stores.getProfileString = [](const QString& section, const QString& key, const QString& defaultValue,
                                 const QString& file) {
        return fkt_SystemGetPrivateProfileString(section, key, defaultValue, file);
    };
    stores.writeProfileString = [](const QString& section, const QString& key, const QString& value,
                                   const QString& file) {
        return fkt_SystemWritePrivateProfileString(section, key, value, file);
    };

    // The profile write routine leaves out keys the current station's firmware does not know.
    setCommandVersionGate(fkt_ToolsIsCommandForThisVersionOk);

    setReadyModeReservationRelease([](int16_t slot) { fkt_CommReserveDevice(slot, kRelease, kTrue); });
    // A list the PLC names that cannot be read is said in a notice, which waits on nobody, and in the
    // PLC's log with the file and why.
    setSpsDeviceListLoader([](const QString& path) {
        const int16_t result = fkt_FileLoadDevicesIni(path);
        if (result == -1 && !DeviceListLoadProblem().isEmpty()) {
            sub_SpsLog(DeviceListLoadProblem());
            sub_SystemNotice(DeviceListLoadProblem(), vbExclamation, fkt_SystemGetText(kTextDeviceListTitle), 0);
        }
        return result;
    });

    // The main window's Download backs the reserved station up into a parameter file, its Upload
    // restores one into it.
    deviceTransferActions().startDownload = fkt_FileStartDownload;
    deviceTransferActions().startUpload = fkt_FileStartUpload;

    // The settings file keeps each data action's plug-in kind.
    setPluginTypeProvider(fkt_FileGetPluginType);
    setPluginProblemProvider(PluginFileProblem);
}

}  // namespace tormelle
