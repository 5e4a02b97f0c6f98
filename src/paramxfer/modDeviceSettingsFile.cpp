#include "paramxfer/modDeviceSettingsFile.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFile.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tormelle {

namespace {

constexpr int32_t kReadLength = 200;

const QString kCommon = QString::fromLatin1(kSectionCommon);
const QString kProfibus = QString::fromLatin1(kSectionProfibus);

QString AccessKey(int group) { return QStringLiteral("ZUGR_") + QLatin1String(kAccessGroups[static_cast<size_t>(group)]); }

/// The keys of COMMON that the device-settings file holds; a supplemented file has these replaced.
QStringList CommonKeys()
{
    QStringList keys = {QStringLiteral("DATE"), QStringLiteral("SOURCE"), QStringLiteral("MPAS"), QStringLiteral("UPAS"),
                        QStringLiteral("PASP")};
    for (int g = 0; g < kAccessGroupCount; ++g)
        keys << AccessKey(g);
    keys << QStringLiteral("LCDK") << QStringLiteral("SPRA") << QStringLiteral("INGR") << QStringLiteral("NIOA")
         << QStringLiteral("MENU") << QStringLiteral("ACTIVE_PRGN");
    return keys;
}

class SettingsFileWriter {
public:
    explicit SettingsFileWriter(const QString& path) : m_path(path) {}

    void run();

private:
    void key(const QString& section, const QString& name, const QString& value)
    {
        QString copy = value;
        fkt_SystemWritePrivateProfileString(kTrue, section, name, copy, m_path, kTrue);
    }
    QString m_path;
};

void SettingsFileWriter::run()
{
    const ProgramCommon& c = programCommon();
    IniEngine& engine = IniEngine::instance();
    for (const QString& name : CommonKeys())
        engine.removeKey(m_path, kCommon, name);
    for (const char* name : {"PBAD", "PBUE", "PBIN"})
        engine.removeKey(m_path, kProfibus, QString::fromLatin1(name));

    QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    key(kCommon, QStringLiteral("DATE"), today);
    const int16_t source = programModel().intSource;
    const int16_t addressed = commContext().intCurrentDevice;
    int16_t bits = 0;
    QString sourceText;
    if (source == kSourceFile) {
        sourceText = QString::number(kSourceFile);
        bits = parameterFileState().intFileHardwareBits;
    } else if (source == kSourceNewProgram) {
        sourceText = QString::number(kSourceNewProgram);
    } else if (addressed >= 0) {
        sourceText = QStringLiteral("-3");
        bits = deviceList().slot(addressed).intTormP2;
    }
    if (!sourceText.isEmpty()) {
        QString copy = sourceText;
        fkt_SystemWritePrivateProfileString(kFalse, kCommon, QStringLiteral("SOURCE"), copy, m_path, kTrue);
    }
    if ((bits & kTormP2Blackbox) == 0) {
        fkt_SetParameterPassword(kTrue, kCommon, QStringLiteral("MPAS"), c.strMPAS, m_path, kTrue);
        fkt_SetParameterPassword(kTrue, kCommon, QStringLiteral("UPAS"), c.strUPAS, m_path, kTrue);
        key(kCommon, QStringLiteral("PASP"), QString::number(c.bytPASP));
        for (int g = 0; g < kAccessGroupCount; ++g)
            key(kCommon, AccessKey(g), QString::number(c.bytZUGR[static_cast<size_t>(g)]));
        key(kCommon, QStringLiteral("LCDK"), QString::number(c.bytLCDK));
        key(kCommon, QStringLiteral("SPRA"), c.strSPRA);
        key(kCommon, QStringLiteral("INGR"), c.strINGR);
        key(kCommon, QStringLiteral("NIOA"), c.strNIOA);
        key(kCommon, QStringLiteral("MENU"), c.strMENU);
    }
    key(kCommon, QStringLiteral("ACTIVE_PRGN"), QString::number(c.bytPRNR));
    key(kProfibus, QStringLiteral("PBAD"), QString::number(c.bytPBAD));
    key(kProfibus, QStringLiteral("PBUE"), QString::number(c.bytPBUE));
    key(kProfibus, QStringLiteral("PBIN"), c.strPBIN);
}

/// Whether a file chosen to be opened may be read: it holds a section of a parameter file, and a
/// backup still ends with its checksum section or the user takes it as it is. Says why not.
bool MayReadParameterFile(const QString& path)
{
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(path);
    bool parameterSection = false;
    if (doc) {
        for (const char* section : {kSectionCommon, kSectionEthernet, kSectionProfibus})
            parameterSection = parameterSection || doc->hasSection(section);
        for (int k = 0; k < kBackupPrograms && !parameterSection; ++k)
            parameterSection = doc->hasSection(fkt_BackupProgramSection(k).toLatin1());
    }
    const QString caption = fkt_SystemGetText(kTextOpenTitle);
    const QString name = QDir::toNativeSeparators(path);
    if (!parameterSection) {
        uiServices().msgBox(TextWith(kTextNoParameterFile, name), vbOKOnly | vbExclamation, caption);
        return false;
    }
    QByteArray source;
    const bool backup = doc->value(kSectionCommon, "SOURCE", &source) && source == kBackupSource;
    if (backup && !doc->hasSection("SECURITY32") && !doc->hasSection("SECURITY")) {
        const QString text = TextWith(kTextBackupCutShort, name) + QStringLiteral("\r\n\r\n") + fkt_SystemGetText(kTextOpenAnyway);
        return uiServices().msgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, caption) == vbYes;
    }
    return true;
}

QString Read(const QString& section, const QString& key, const QString& defaultValue, const QString& path)
{
    QString value;
    fkt_SystemGetPrivateProfileString(section, key, defaultValue, value, kReadLength, path);
    return value;
}

}  // namespace

int16_t fkt_FileSaveParameterizeFromDialog(QString& path)
{
    return fkt_FileSaveIntoParameterFile(path, false, "fkt_FileSaveParameterizeFromDialog",
                                         [&] { SettingsFileWriter(path).run(); });
}

int16_t fkt_FileDialogSaveParameterize()
{
    return TrapErrors<int16_t>("fkt_FileDialogSaveParameterize", int16_t(0), [&]() -> int16_t {
        bool replace = false;
        const QString file = fkt_FileChooseSaveParameterFile(fkt_SystemGetText(kTextSaveSettingsTitle), &replace);
        if (file.isEmpty())
            return int16_t(0);
        if (fkt_FileSaveIntoParameterFile(file, replace, "fkt_FileSaveParameterizeFromDialog",
                                          [&] { SettingsFileWriter(file).run(); }) != 1)
            return int16_t(0);
        uiServices().msgBox(fkt_SystemGetText(kTextSettingsSaved), vbOKOnly | vbInformation,
                            fkt_SystemGetText(kTextSettingsSavedTitle));
        return int16_t(1);
    });
}

int16_t fkt_FileReadParameterFileForDialog(const QString& path)
{
    return TrapErrors<int16_t>("fkt_FileOpenParameterFileForDialog", int16_t(-1), [&]() -> int16_t {
        AppSettings& settings = appSettings();
        settings.strLastParamDir = QFileInfo(path).absolutePath();
        IniEngine::instance().invalidate(path);
        if (!MayReadParameterFile(path))
            return int16_t(-1);
        settings.strParamFile = path;
        ParameterFileState& file = parameterFileState();
        const QString torm = Read(kCommon, QStringLiteral("TORM"), QStringLiteral("0,0,0,0,0,0,0"), path);
        const QString comma = QStringLiteral(",");
        file.intFileHardwareP1 = CInt(QStringLiteral("&H") + fkt_FormatExtractSpecParameter(torm, 1, false, comma).trimmed());
        file.intFileHardwareBits = CInt(fkt_FormatExtractSpecParameter(torm, 2, false, comma));
        file.intFileHardwareP3 = CInt(fkt_FormatExtractSpecParameter(torm, 3, false, comma));

        ProgramCommon& c = programCommon();
        c.strMPAS = fkt_GetParameterPassword(kCommon, QStringLiteral("MPAS"), settings.strDefaultMenuMasterPassword, path);
        c.strUPAS = fkt_GetParameterPassword(kCommon, QStringLiteral("UPAS"), settings.strDefaultMenuUserPassword, path);
        c.bytPASP = CByte(Read(kCommon, QStringLiteral("PASP"), QStringLiteral("0"), path));
        for (int g = 0; g < kAccessGroupCount; ++g)
            c.bytZUGR[static_cast<size_t>(g)] = CByte(Read(kCommon, AccessKey(g), QStringLiteral("1"), path));
        c.bytLCDK = CByte(Read(kCommon, QStringLiteral("LCDK"), QStringLiteral("5"), path));
        c.strSPRA = Read(kCommon, QStringLiteral("SPRA"), QStringLiteral("DEUTSCH"), path);
        c.strINGR = Read(kCommon, QStringLiteral("INGR"), QStringLiteral("TEXT"), path);
        c.strNIOA = Read(kCommon, QStringLiteral("NIOA"), QStringLiteral("ABS"), path);
        c.strMENU = Read(kCommon, QStringLiteral("MENU"), QStringLiteral("M1"), path);
        c.bytPRNR = CByte(Read(kCommon, QStringLiteral("ACTIVE_PRGN"), QStringLiteral("0"), path));
        c.strPBIN = Read(kProfibus, QStringLiteral("PBIN"), QString(), path);
        if (!c.strPBIN.isEmpty()) {
            c.bytPBAD = CByte(Read(kProfibus, QStringLiteral("PBAD"), QStringLiteral("0"), path));
            c.bytPBUE = CByte(Read(kProfibus, QStringLiteral("PBUE"), QStringLiteral("0"), path));
        }
        for (int k = 0; k < kBackupPrograms; ++k) {
            const QString name = Read(fkt_BackupProgramSection(k), QStringLiteral("PNAM"), QString(), path);
            file.strFileProgramName[static_cast<size_t>(k)] = name;
            file.intFileProgramPresent[static_cast<size_t>(k)] = name.isEmpty() ? kFalse : kTrue;
        }
        return int16_t(1);
    }, SilentTrap());
}

int16_t fkt_FileOpenParameterFileForDialog()
{
    const QString file = fkt_FileChooseParameterFile();
    return file.isEmpty() ? int16_t(-1) : fkt_FileReadParameterFileForDialog(file);
}

}  // namespace tormelle
