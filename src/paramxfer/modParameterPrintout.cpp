/*
 * Collects what a parameter file says about itself, its basic settings and its programs in the
 * shared parameterPrintout() record, and then opens the print dialog on it. Control runs from
 * choosing the file through the usability check and the preparation to the modal dialog. The
 * dialog call carries only the path, so the record has to be filled before it. Keys are read one
 * at a time, and an empty value is how missing data and missing programs are recognised.
 */
#include "paramxfer/modParameterPrintout.h"

#include "link/modLinkResults.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QFileInfo>

namespace tormelle {

namespace {

/// A key of the file cut to `length` characters; empty when absent.
QString Key(const QString& section, const QString& key, int length, const QString& path)
{
    // An absent key and a key without a value look the same to the callers, which test with
    // isEmpty() alone.
    QString value;
    fkt_SystemGetPrivateProfileString(section, key, QString(), value, length, path);
    return value;
}

}  // namespace

QString fkt_DataChecksumStateText(int verdict)
{
    // The changed verdict joins two texts, in English "Not OK (manipulated)". A verdict outside
    // the four cases gives an empty text.
    switch (verdict) {
    case kChecksumValid:
        return fkt_SystemGetText(kTextChecksumOk);
    case kChecksumChanged:
        return fkt_SystemGetText(kTextChecksumNotOk) + QStringLiteral(" (") + fkt_SystemGetText(kTextChecksumManipulated)
               + QLatin1Char(')');
    case kChecksumMissing:
        return fkt_SystemGetText(kTextChecksumNotFound);
    case kChecksumNotComputable:
        return QStringLiteral("-");
    default:
        return {};
    }
}

QString fkt_DataPrintPagesText(int count)
{
    return fkt_SystemGetText(kTextPrintPages) + QStringLiteral(": ") + QString::number(count);
}

bool fkt_DataPrepareParameterPrintout(const QString& path)
{
    // A run-time error inside makes the result false, and the caller then opens no dialog. The
    // last used file and directory may already have been changed by then.
    return TrapErrors<bool>("sub_DataPrintParameterFile", false, [&]() -> bool {
        AppSettings& settings = appSettings();
        settings.strLastParamFile = path;
        settings.strLastParamDir = QFileInfo(path).absolutePath();
        IniEngine::instance().invalidate(path);
        // Needed because the code below fills many fields only when the file has the data. Without
        // the reset, the date or the programs of the file prepared before would still show.
        resetParameterPrintout();
        ParameterPrintout& p = parameterPrintout();
        p.labFilename = fkt_SystemGetText(kTextPrintFile) + QStringLiteral(": ") + fkt_FileCompactPath(path, 60);
        p.labFullFilename = path;
        p.labSignatureInfo = fkt_SystemGetText(kTextPrintSignature) + QStringLiteral(": ");
        p.labSignatureInfoValue = fkt_DataChecksumStateText(fkt_ToolsControlChecksumOK(path));

        const QString common = QString::fromLatin1(kSectionCommon);
        const QString date = Key(common, QStringLiteral("DATE"), 20, path);
        // A date shorter than seven characters counts as none, and then its label stays unset as
        // well.
        if (date.size() >= 7) {
            p.labFileDate = fkt_SystemGetText(kTextPrintFileDate) + QStringLiteral(": ");
            p.labFileDateValue = date;
        }
        const QString kind = appPaths().strDeviceKind;
        const QString station = Key(common, QStringLiteral("STAN"), 20, path);
        const QString serial = Key(common, QStringLiteral("SERN"), 20, path);
        const QString info = Key(common, QStringLiteral("INFO"), 50, path);
        QString text;
        if (!station.isEmpty())
            text = kind + kLineBreak + fkt_SystemGetText(kTextPrintName) + QStringLiteral(": ")
                   + fkt_SystemGetText(kTextPrintStation) + QLatin1Char(' ') + station + kLineBreak;
        // The device kind heads the text once: the station branch writes it, and this branch adds
        // it only when there was no station.
        if (!serial.isEmpty()) {
            if (text.isEmpty())
                text = kind + kLineBreak;
            text += TextWith(kTextPrintSerialNo, kind) + QStringLiteral(": ") + serial + kLineBreak;
        }
        // The firmware is the part before the first ","; a value without one is the firmware whole.
        if (!info.isEmpty())
            text += fkt_SystemGetText(kTextPrintFirmware) + QStringLiteral(": ") + info.section(QLatin1Char(','), 0, 0) + kLineBreak;
        p.labFileInfo = text.isEmpty() ? fkt_SystemGetText(kTextPrintNoInformation) : text;

        // Only the presence of this key counts, not its value. Basic settings make one page and
        // each named program another, so basic settings with three programs give 4.
        const bool basic = !Key(common, QStringLiteral("ACTIVE_PRGN"), 20, path).isEmpty();
        p.intPageCount = basic ? 1 : 0;
        p.intFileProgramPresent[kPrintEntryBasicSettings] = basic ? kTrue : kFalse;
        p.intPrintoutSelection[kPrintEntryBasicSettings] = basic ? kTrue : kFalse;
        for (int n = 0; n < kBackupPrograms; ++n) {
            const QString section = fkt_BackupProgramSection(n);
            const QString name = Key(section, QStringLiteral("PNAM"), 20, path);
            // The name decides whether a program exists. With an empty name its date, presence
            // flag and selection stay as the reset left them, whatever else its section holds.
            p.strFileProgramName[static_cast<size_t>(n)] = name;
            if (name.isEmpty())
                continue;
            p.strFileProgramDate[static_cast<size_t>(n)] = Key(section, QStringLiteral("DATE"), 20, path);
            p.intFileProgramPresent[static_cast<size_t>(n)] = kTrue;
            p.intPrintoutSelection[static_cast<size_t>(n)] = kTrue;
            ++p.intPageCount;
        }
        return true;
    }, SilentTrap());
}

void sub_DataPrintParameterFile()
{
    const QString file = fkt_FileChooseParameterFile(kTextPrintOpenTitle, kTextPrintFilter);
    if (file.isEmpty())
        return;
    // A file that is none or is damaged is named with what is wrong, and one cut short is asked for,
    // as File > Open does; no print dialog opens on a file that is not taken.
    if (!ParameterFileUsable(file, fkt_SystemGetText(kTextPrintOpenTitle)))
        return;
    // The preparation returns false on a trapped error, so the cursor is set back in that case
    // too, and before the modal dialog takes over.
    uiServices().setBusyCursor(true);
    const bool prepared = fkt_DataPrepareParameterPrintout(file);
    uiServices().setBusyCursor(false);
    if (prepared)
        uiServices().showModalForm(QString::fromLatin1(kFormPrintParameter), file);
}

}  // namespace tormelle
