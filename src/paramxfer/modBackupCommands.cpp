#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modDeviceSettingsFile.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modSpecialVersion.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/MeasModeControl.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSps.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modUpload.h"
#include "settings/modChecksum.h"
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

/// The refusals of the one-station commands, each with its box: a sensor stage the program does not
/// support, the notice on newer firmware answered No, special software without the function.
bool InstrumentAllows(int16_t slot, int16_t function)
{
    const QString kind = appPaths().strDeviceKind;
    if (!fkt_DataSensorStageSupported(slot))
        return false;
    if (!fkt_DeviceFirmwareNoticeAllows(slot))
        return false;
    if (fkt_ToolsCheckValidity(slot, function) == kTrue) {
        uiServices().msgBox(TextWith(kTextSpecialSoftware, kind, kind), vbOKOnly | vbExclamation,
                            TextWith(kTextSpecialSoftwareTitle, kind));
        return false;
    }
    return true;
}

/// What a run over every station of the list needs first: no two stations on one address, every
/// station answering (else a warning), the port ready and a row selected.
bool CommonRunMayStart()
{
    if (fkt_CommCheckDoubleIpAddresses() != 0)
        return false;
    if (fkt_DataCheckAllStationsAvailable(false) != kTrue) {
        uiServices().msgBox(fkt_SystemGetText(kTextNotAllStations) + kLineBreak + fkt_SystemGetText(kTextCheckStations),
                            vbOKOnly | vbExclamation, fkt_SystemGetText(kTextCommunicationError));
        return false;
    }
    return fkt_SerialInitInterface(kTimingTransfer, kTrue) == kLinkDone && fkt_DataGetSelectedDeviceIndex(true) >= 0;
}

}  // namespace

QString fkt_FileChooseParameterFile(int titleText, int filterText)
{
    FileDialogRequest request;
    request.save = false;
    request.title = fkt_SystemGetText(titleText);
    request.folder = fkt_FileParameterDialogFolder();
    request.filter = TextWith(filterText, appPaths().strDeviceKind);
    const QString file = uiServices().fileDialog(request);
    if (!file.isEmpty())
        appSettings().strLastParamDir = QFileInfo(file).absolutePath();
    return file;
}

namespace {

/// "UPDA! 1" after a restore, unless the station could not be selected.
void EndDisplayHold(int16_t slot, int16_t result)
{
    // A refused file sent nothing, so there is no display update to switch on again.
    if (result == kLinkSelectionTimeout || result == kUploadRefused)
        return;
    CommContext& ctx = commContext();
    ctx.intMultiAnswerOk = kTrue;
    fkt_SerialSendCommand(slot, QStringLiteral("UPDA! 1"), kTrue, kTrue);
    ctx.intMultiAnswerOk = kFalse;
}

}  // namespace

bool fkt_DataSensorStageSupported(int16_t slot)
{
    if (deviceList().slot(slot).intTormP1 < 2)
        return true;
    const AppPaths& paths = appPaths();
    uiServices().msgBox(TextWith(kTextSensorStage, paths.strProductTitle, paths.strDeviceKind), vbOKOnly | vbExclamation,
                        TextWith(kTextSensorStageTitle, paths.strDeviceKind));
    return false;
}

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
        if (!InstrumentAllows(slot, kFunctionDownload))
            return -1;
        const DeviceSlot& device = deviceList().slot(slot);
        const QString kind = appPaths().strDeviceKind;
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
        if (!CommonRunMayStart())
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
                uiServices().msgBox(fkt_SystemGetText(kTextFolderNotCreated) + kLineBreak + fkt_FileWriteReason(folder),
                                    vbOKOnly | vbCritical, fkt_SystemGetText(kTextFileFolderError));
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

bool fkt_FileAskStartUpload(const QString& question, const QString& file)
{
    // A backup changed after it was made or cut short, or a file that cannot be read whole, is not
    // offered at all: the box says why, before anything is asked or sent. The restore itself checks
    // the same (fkt_DataBackupFileDefect), whoever starts it.
    if (const QString defect = fkt_DataBackupFileDefect(file); !defect.isEmpty()) {
        uiServices().msgBox(defect, vbOKOnly | vbCritical, fkt_SystemGetText(kTextStartUploadTitle));
        return false;
    }
    QString text = question;
    int icon = vbQuestion;
    switch (fkt_ToolsControlChecksumOK(file)) {
    case kChecksumValid:
        text += kLineBreak + kLineBreak + fkt_SystemGetText(kTextChecksumValid);
        break;
    case kChecksumChanged:
        text += kLineBreak + kLineBreak + fkt_SystemGetText(kTextChecksumChanged);
        icon = vbExclamation;
        break;
    case kChecksumNotComputable:
        break;
    default:
        text += kLineBreak + kLineBreak + fkt_SystemGetText(kTextChecksumMissing);
        icon = vbInformation;
        break;
    }
    return uiServices().msgBox(text, vbYesNo | icon, fkt_SystemGetText(kTextStartUploadTitle)) == vbYes;
}

int16_t fkt_FileStartUpload(int16_t slot)
{
    TrapErrorsVoid("fkt_FileStartUpload", [&] {
        commContext().intCurrentDevice = slot;
        if (fkt_DataReadDeviceInfo(slot) != 1 || fkt_DeviceCheckProfibusInput(slot) != 1
            || fkt_DataCheckDeviceReady(slot) != kReadyGoOn)
            return;
        uiServices().mainEnableControls(false);
        if (!InstrumentAllows(slot, kFunctionUpload))
            return;
        const DeviceSlot& device = deviceList().slot(slot);
        const QString file = fkt_FileChooseParameterFile();
        if (file.isEmpty())
            return;
        if (!fkt_FileAskStartUpload(TextWith(kTextStartUploadQuestion, device.strCaption, device.strSerialNo), file))
            return;
        if (fkt_DataUploadCheckSensoric(slot, file) != 1)
            return;
        EndDisplayHold(slot, fkt_DataUploadDevice(slot, file, kTrue, 1, 1));
    });
    return -1;
}

int16_t fkt_FileStartCommonUpload()
{
    int16_t result = -1;
    TrapErrorsVoid("fkt_FileStartCommonUpload", [&] {
        if (!CommonRunMayStart())
            return;
        if (fkt_DataCheckUserPassword(fkt_SystemGetText(kTextReplaceSettings)) != 1)
            return;
        const QString file = fkt_FileChooseParameterFile();
        if (file.isEmpty())
            return;
        if (!fkt_FileAskStartUpload(TextWith(kTextCommonUploadQuestion, appPaths().strDeviceKind), file))
            return;
        DeviceListView& list = deviceListView();
        const int rows = list.count();
        auto selectRow = [&](int row) {
            list.intSelected = row;
            sub_DeviceListViewChanged();
            return fkt_DataGetSelectedDeviceIndex(true);
        };
        // Every instrument must be ready and fit the file before any of them is written.
        for (int row = 0; row < rows; ++row) {
            const int16_t slot = selectRow(row);
            if (slot < 0 || fkt_DataCheckDeviceReady(slot) != kReadyGoOn || fkt_DataUploadCheckSensoric(slot, file) != 1)
                return;
        }
        for (int row = 0; row < rows; ++row) {
            const int16_t slot = selectRow(row);
            if (slot < 0)
                return;
            commContext().intCurrentDevice = slot;
            const int16_t upload =
                fkt_DataUploadDevice(slot, file, kTrue, static_cast<int16_t>(row + 1), static_cast<int16_t>(rows));
            EndDisplayHold(slot, upload);
            if (upload == kStepCancelled) {
                uiServices().msgBox(fkt_SystemGetText(kTextUploadAborted), vbOKOnly | vbExclamation,
                                    fkt_SystemGetText(kTextAbortTitle));
                return;
            }
        }
        result = 1;
    });
    // A run that stopped before its last instrument leaves the window of the earlier ones: it ends
    // as after a transfer (closed, or open with its messages).
    if (transferWindow().isLoaded() && !transferWindow().isErrorReport())
        sub_DataCloseProgress();
    return result;
}

int16_t fkt_SpsUploadParameterFile(int16_t slot, const QString& file)
{
    // Nobody reads a box here: errors go to the PLC log like the refusals.
    return TrapErrorsHandled([&]() -> int16_t {
        const DeviceSlot& device = deviceList().slot(slot);
        auto refuse = [&](const QString& reason) {
            sub_SpsLog(QStringLiteral("UF into station %1 refused: %2").arg(device.strCaption, reason));
            return kUploadRefused;
        };
        // Only an unchanged backup that fits the station goes in.
        if (!QFileInfo(file).isFile())
            return refuse(QStringLiteral("%1 is no file").arg(file));
        if (fkt_ToolsControlChecksumOK(file) != kChecksumValid)
            return refuse(QStringLiteral("%1 has no valid checksum (missing, changed or unreadable)").arg(file));
        if (const QString damage = ParameterFileDamage(file); !damage.isEmpty())
            return refuse(damage);
        const SensorConflict conflict = fkt_DataUploadSensorConflict(slot, file);
        if (!conflict.programs.isEmpty())
            return refuse(QStringLiteral("programs %1 of %2 need %3, the station has %4")
                              .arg(conflict.programs, file, conflict.fileKind, conflict.instrumentKind));
        // Only what this run lists is its own: a list that a window still shows from before is not.
        TransferWindow& window = transferWindow();
        const QString before = window.isLoaded() ? window.messages() : QString();
        const int16_t result = fkt_DataUploadDevice(slot, file, kFalse, 1, 1);
        // Nobody is there to read the window's list and close it: what it lists goes to the message
        // file, every run's list as a line of its own, the window closes, and a run that listed
        // anything was not whole.
        QString listed = window.messages();
        if (!before.isEmpty() && listed.startsWith(before))
            listed.remove(0, before.size());
        if (window.isLoaded())
            window.cancelClose();
        if (listed.trimmed().isEmpty())
            return result;
        sub_SystemNoticeEvent(TextWith(kTextRestoreListed, device.strCaption, QDir::toNativeSeparators(file)) + kLineBreak
                                  + listed.trimmed(),
                              vbExclamation, fkt_SystemGetText(kTextUpload), kTextRestoreListed);
        return result == kLinkDone ? kUploadNotWhole : result;
    }, [&](const RuntimeError& e) -> int16_t {
        sub_SpsLog(QStringLiteral("UF into station %1 refused: %2 (%3)").arg(slot).arg(e.description).arg(e.number));
        return kUploadRefused;
    });
}

}  // namespace tormelle
