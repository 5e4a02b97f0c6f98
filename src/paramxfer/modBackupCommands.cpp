#include "paramxfer/modBackupCommands.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modSpecialVersion.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFileInfo>

namespace tormelle {

namespace {

/// A name that stays one file name in the chosen folder: separators, the characters file systems
/// refuse and control characters become "_".
QString FileNamePart(const QString& text)
{
    QString part = text;
    for (QChar& c : part) {
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return part;
}

/// The question of a backup and the note on the checksum it writes, Yes or No.
bool AskStart(const QString& question)
{
    const QString text = question + kLineBreak + kLineBreak + fkt_SystemGetText(kTextChecksumWritten);
    return uiServices().msgBox(text, vbYesNo | vbQuestion, fkt_SystemGetText(kTextStartDownloadTitle)) == vbYes;
}

}  // namespace

QString fkt_FileDefaultBackupName(int16_t slot, const QDateTime& when)
{
    const DeviceSlot& device = deviceList().slot(slot);
    return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("__") + fkt_SystemGetText(kTextBackup)
           + QLatin1Char(' ') + FileNamePart(device.strSerialNo) + QStringLiteral("__")
           + fkt_SystemGetText(kTextStationWord) + QLatin1Char(' ') + FileNamePart(device.strCaption)
           + QStringLiteral(".txt");
}

QString fkt_FileParameterDialogFolder()
{
    const QString& last = appSettings().strLastParamDir;
    if (!last.isEmpty() && fkt_FileCreatePath(last, 0) == -1)
        return last;
    return fkt_FileGetAbsPath(QStringLiteral("\\Param"));
}

QString fkt_FileCommonDownloadFolder(const QDate& day)
{
    const QString base = appSettings().strParamDir + QStringLiteral("/Common/") + day.toString(QStringLiteral("yyyy_MM_dd"));
    QString folder = base;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QFileInfo info(folder);
        if (!info.exists() || info.isDir())
            break;
        folder = base + QLatin1Char('-') + QLatin1Char(letter);
    }
    return folder;
}

int16_t fkt_FileStartDownload(int16_t slot)
{
    return TrapErrors<int16_t>("fkt_FileStartDownload", -1, [&]() -> int16_t {
        commContext().intCurrentDevice = slot;
        if (fkt_DataReadDeviceInfo(slot) != 1 || fkt_DataCheckDeviceReady(slot) != kReadyGoOn
            || fkt_DeviceCheckProfibusInput(slot) != 1)
            return -1;
        uiServices().mainEnableControls(false);
        const DeviceSlot& device = deviceList().slot(slot);
        const AppPaths& paths = appPaths();
        const QString kind = paths.strDeviceKind;
        if (device.intTormP1 >= 2) {
            uiServices().msgBox(TextWith(kTextSensorStage, paths.strProductTitle, kind), vbOKOnly | vbExclamation,
                                TextWith(kTextSensorStageTitle, kind));
            return -1;
        }
        if (!fkt_DeviceFirmwareNoticeAllows(slot))
            return -1;
        if (fkt_ToolsCheckValidity(slot, kFunctionDownload) == kTrue) {
            uiServices().msgBox(TextWith(kTextSpecialSoftware, kind, kind), vbOKOnly | vbExclamation,
                                TextWith(kTextSpecialSoftwareTitle, kind));
            return -1;
        }
        if (!AskStart(TextWith(kTextStartDownloadQuestion, device.strCaption, device.strSerialNo)))
            return -1;
        FileDialogRequest request;
        request.save = true;
        request.title = fkt_SystemGetText(kTextSaveTitle);
        request.folder = fkt_FileParameterDialogFolder();
        request.fileName = fkt_FileDefaultBackupName(slot);
        request.filter = TextWith(kTextParameterFilter, kind);
        request.defaultSuffix = QStringLiteral("txt");
        request.confirmOverwrite = true;
        const QString file = uiServices().fileDialog(request);
        if (file.isEmpty())
            return -1;
        appSettings().strLastParamDir = QFileInfo(file).absolutePath();
        return fkt_DataDownloadDevice(slot, file, 1, 1);
    });
}

int16_t fkt_FileStartCommonDownload(int16_t* lastDownload)
{
    if (lastDownload)
        *lastDownload = -1;
    TrapErrorsVoid("fkt_FileStartCommonDownload", [&] {
        if (fkt_CommCheckDoubleIpAddresses() != 0)
            return;
        if (fkt_DataCheckAllStationsAvailable(false) != kTrue) {
            uiServices().msgBox(fkt_SystemGetText(kTextNotAllStations) + kLineBreak + fkt_SystemGetText(kTextCheckStations),
                                vbOKOnly | vbExclamation, fkt_SystemGetText(kTextCommunicationError));
            return;
        }
        if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone || fkt_DataGetSelectedDeviceIndex(true) < 0)
            return;
        const QString folder = fkt_FileCommonDownloadFolder();
        const QString question = TextWith(kTextCommonDownloadQuestion, appPaths().strDeviceKind) + kLineBreak + kLineBreak
                                 + QDir::toNativeSeparators(folder);
        if (!AskStart(question))
            return;
        DeviceListView& list = deviceListView();
        const int rows = list.count();
        for (int row = 0; row < rows; ++row) {
            list.intSelected = row;
            sub_DeviceListViewChanged();
            const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
            if (slot < 0)
                break;
            commContext().intCurrentDevice = slot;
            if (fkt_DataCheckDeviceReady(slot) != kReadyGoOn)
                break;
            if (fkt_FileCreatePath(folder, 0) != -1) {
                uiServices().msgBox(fkt_SystemGetText(kTextFolderNotCreated), vbOKOnly | vbCritical,
                                    fkt_SystemGetText(kTextFileFolderError));
                break;
            }
            const QString file = folder + QLatin1Char('/') + fkt_FileDefaultBackupName(slot);
            const int16_t result =
                fkt_DataDownloadDevice(slot, file, static_cast<int16_t>(row + 1), static_cast<int16_t>(rows));
            if (lastDownload)
                *lastDownload = result;
            if (result == kStepCancelled) {
                uiServices().msgBox(fkt_SystemGetText(kTextDownloadAborted), vbOKOnly | vbExclamation,
                                    fkt_SystemGetText(kTextAbortTitle));
                break;
            }
        }
        // A run that stopped before its last instrument leaves the window of the earlier ones: it ends
        // as after a transfer (closed, or open with its messages).
        if (transferWindow().isLoaded() && !transferWindow().isErrorReport())
            sub_DataCloseProgress();
    });
    return -1;
}

}  // namespace tormelle
