#include "paramxfer/modDeviceSettingsFile.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modProgramFileCheck.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFile.h"
#include "platform/PlatformFiles.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "settings/modIniEngine.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modIniFile.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <array>
#include <cctype>

namespace tormelle {

namespace {

constexpr int32_t kReadLength = 200;
/// The highest values the instrument settings dialog shows: the contrast slider and the Profibus address.
constexpr int64_t kLcdContrastMax = 9;
constexpr int64_t kProfibusAddressMax = 127;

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

    QString today = ShortDateText(QDate::currentDate());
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

QString Read(const QString& section, const QString& key, const QString& defaultValue, const QString& path)
{
    QString value;
    fkt_SystemGetPrivateProfileString(section, key, defaultValue, value, kReadLength, path);
    return value;
}

/// Whether the file holds a section of a parameter file (basic settings or a backup's program).
bool HoldsParameterSection(const QString& path)
{
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(path);
    if (!doc)
        return false;
    for (const char* section : {kSectionCommon, kSectionEthernet, kSectionProfibus})
        if (doc->hasSection(section))
            return true;
    for (int k = 0; k < kBackupPrograms; ++k)
        if (doc->hasSection(fkt_BackupProgramSection(k).toLatin1()))
            return true;
    return false;
}

/// The parameter file as File > Open took it: the bytes the user took (a digest of them), and whether it
/// was a backup, which carries a checksum.
struct OpenedParameterFile {
    QString path;
    QByteArray digest;
    bool backup = false;
};

OpenedParameterFile& openedParameterFile()
{
    static OpenedParameterFile opened;
    return opened;
}

QByteArray DigestOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

/// Notes the file as it was just taken.
void NoteParameterFileOpened(const QString& path)
{
    OpenedParameterFile& opened = openedParameterFile();
    opened = OpenedParameterFile{};
    QByteArray bytes;
    if (PlatformReadRegularFile(path, &bytes) != FileOpenProblem::None)
        return;
    IniEngine::instance().invalidate(path);
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(path);
    QByteArray source;
    opened.path = path;
    opened.digest = DigestOf(bytes);
    opened.backup = doc && doc->value(kSectionCommon, "SOURCE", &source) && source == kBackupSource;
}

}  // namespace

QString ParameterFileChangedSinceOpened(const QString& path, const QByteArray& bytes)
{
    const OpenedParameterFile& opened = openedParameterFile();
    if (opened.path.isEmpty() || opened.path != path || !opened.backup || DigestOf(bytes) == opened.digest)
        return {};
    if (fkt_ToolsControlChecksumOK(path) == kChecksumValid)
        return {};
    return TextWith(kTextChangedSinceOpened, QDir::toNativeSeparators(path));
}

namespace {

/// Whether a file chosen to be opened may be read: it holds a section of a parameter file, and a
/// backup still ends with its checksum section and that checksum fits, or the user takes it as it
/// is (*incompleteTaken then says whether it was taken cut short). Says why not.
bool MayReadParameterFile(const QString& path, bool* incompleteTaken, const QString& caption)
{
    *incompleteTaken = false;
    const QString name = QDir::toNativeSeparators(path);
    // What stands at the name instead of a regular file is named with what it is.
    if (FileCheck readable(path); !readable.readable()) {
        uiServices().msgBox(readable.message(), vbOKOnly | vbExclamation, caption);
        return false;
    }
    const bool parameterSection = HoldsParameterSection(path);
    if (!parameterSection) {
        uiServices().msgBox(TextWith(kTextNoParameterFile, name), vbOKOnly | vbExclamation, caption);
        return false;
    }
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(path);
    QByteArray source;
    const bool backup = doc && doc->value(kSectionCommon, "SOURCE", &source) && source == kBackupSource;
    if (!backup)
        return true;
    const QString question = QStringLiteral("\r\n\r\n") + fkt_SystemGetText(kTextOpenAnyway);
    if (!doc->hasSection("SECURITY32") && !doc->hasSection("SECURITY")) {
        const QString text = TextWith(kTextBackupCutShort, name) + question;
        *incompleteTaken = uiServices().msgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, caption) == vbYes;
        return *incompleteTaken;
    }
    if (fkt_ToolsControlChecksumOK(path) != kChecksumValid) {
        const QString text = TextWith(kTextChecksumDoesNotFit, name) + question;
        return uiServices().msgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, caption) == vbYes;
    }
    return true;
}

/// What a parameter file opened for the instrument settings dialog gives, read whole before any of it
/// is used.
struct ParameterFileValues {
    ProgramCommon common;
    int16_t hardwareP1 = 0;
    int16_t hardwareBits = 0;
    int16_t hardwareP3 = 0;
    std::array<QString, kBackupPrograms> programNames;
};

/// Reads the basic settings, the hardware numbers and the program names of a parameter file into
/// `values` (starting from the settings shown so far: PBAD and PBUE stay without PBIN). Each value
/// is checked: a number that is none or lies outside its range, a file with NUL characters, a file
/// with neither basic settings nor programs, and a device-settings file cut before its last common
/// key are faults in `check`; so is a program that fails the program check (programsWhole: a program
/// section this program wrote must end with its window keys; not so for a file taken cut short).
void ReadParameterFileValues(const QString& path, bool incompleteTaken, bool programsWhole, ParameterFileValues& values,
                             FileCheck& check)
{
    QByteArray bytes;
    if (!check.readWhole(&bytes))
        return;
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(path);
    const auto has = [&](const QString& section, const QString& key) {
        return doc && doc->value(section.toLatin1(), key.toLatin1(), nullptr);
    };
    AppSettings& settings = appSettings();
    values.common = programCommon();
    ProgramCommon& c = values.common;

    const QString torm = Read(kCommon, QStringLiteral("TORM"), QStringLiteral("0,0,0,0,0,0,0"), path);
    const QString comma = QStringLiteral(",");
    const QString p1 = fkt_FormatExtractSpecParameter(torm, 1, false, comma).trimmed();
    bool hex = !p1.isEmpty() && p1.size() <= 4;
    for (const QChar ch : p1)
        hex = hex && ch.unicode() < 0x80 && std::isxdigit(static_cast<unsigned char>(ch.unicode())) != 0;
    if (!hex) {
        check.wholeNumber(kCommon, QStringLiteral("TORM"), torm, 0, 0);
        return;
    }
    values.hardwareP1 = CInt(QStringLiteral("&H") + p1);
    int64_t number = 0;
    if (!check.wholeNumber(kCommon, QStringLiteral("TORM"), fkt_FormatExtractSpecParameter(torm, 2, false, comma),
                           INT16_MIN, INT16_MAX, &number))
        return;
    values.hardwareBits = static_cast<int16_t>(number);
    if (!check.wholeNumber(kCommon, QStringLiteral("TORM"), fkt_FormatExtractSpecParameter(torm, 3, false, comma),
                           INT16_MIN, INT16_MAX, &number))
        return;
    values.hardwareP3 = static_cast<int16_t>(number);

    c.strMPAS = fkt_GetParameterPassword(kCommon, QStringLiteral("MPAS"), settings.strDefaultMenuMasterPassword, path);
    c.strUPAS = fkt_GetParameterPassword(kCommon, QStringLiteral("UPAS"), settings.strDefaultMenuUserPassword, path);
    const auto byteKey = [&](const QString& section, const QString& key, const QString& defaultValue, int64_t max,
                             uint8_t& field) {
        int64_t n = 0;
        if (check.wholeNumber(section, key, Read(section, key, defaultValue, path), 0, max, &n))
            field = static_cast<uint8_t>(n);
    };
    byteKey(kCommon, QStringLiteral("PASP"), QStringLiteral("0"), 1, c.bytPASP);
    for (int g = 0; g < kAccessGroupCount; ++g)
        byteKey(kCommon, AccessKey(g), QStringLiteral("1"), UINT8_MAX, c.bytZUGR[static_cast<size_t>(g)]);
    byteKey(kCommon, QStringLiteral("LCDK"), QStringLiteral("5"), kLcdContrastMax, c.bytLCDK);
    c.strSPRA = Read(kCommon, QStringLiteral("SPRA"), QStringLiteral("DEUTSCH"), path);
    c.strINGR = Read(kCommon, QStringLiteral("INGR"), QStringLiteral("TEXT"), path);
    c.strNIOA = Read(kCommon, QStringLiteral("NIOA"), QStringLiteral("ABS"), path);
    c.strMENU = Read(kCommon, QStringLiteral("MENU"), QStringLiteral("M1"), path);
    byteKey(kCommon, QStringLiteral("ACTIVE_PRGN"), QStringLiteral("0"), kBackupPrograms - 1, c.bytPRNR);
    c.strPBIN = Read(kProfibus, QStringLiteral("PBIN"), QString(), path);
    if (!c.strPBIN.isEmpty()) {
        byteKey(kProfibus, QStringLiteral("PBAD"), QStringLiteral("0"), kProfibusAddressMax, c.bytPBAD);
        byteKey(kProfibus, QStringLiteral("PBUE"), QStringLiteral("0"), UINT8_MAX, c.bytPBUE);
    } else {
        // Not used without PBIN, but a damaged value is still damage.
        for (const char* key : {"PBAD", "PBUE"})
            if (has(kProfibus, QLatin1String(key)))
                check.wholeNumber(kProfibus, QLatin1String(key), Read(kProfibus, QLatin1String(key), {}, path), 0,
                                  QLatin1String(key) == QLatin1String("PBAD") ? kProfibusAddressMax : UINT8_MAX);
    }
    bool programs = false;
    for (int k = 0; k < kBackupPrograms; ++k) {
        // Every program is checked whole here: a damaged one is never offered to the editor or sent.
        if (!CheckProgramSection(path, fkt_BackupProgramSection(k), check, programsWhole))
            return;
        values.programNames[static_cast<size_t>(k)] = Read(fkt_BackupProgramSection(k), QStringLiteral("PNAM"), QString(), path);
        programs = programs || !values.programNames[static_cast<size_t>(k)].isEmpty();
    }
    if (programs || incompleteTaken || has(kCommon, QStringLiteral("ACTIVE_PRGN")))
        return;
    // Without programs the file is a device-settings file, whose common section always ends with
    // the active program: a file without it holds no settings or was cut short.
    bool settingsKey = false;
    for (const QString& key : CommonKeys())
        settingsKey = settingsKey || (key != QLatin1String("DATE") && key != QLatin1String("SOURCE") && has(kCommon, key));
    if (settingsKey)
        check.missing(kCommon, QStringLiteral("ACTIVE_PRGN"));
    else
        check.fail(fkt_SystemGetText(kTextNoSettingsNorPrograms));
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
        bool incompleteTaken = false;
        if (!MayReadParameterFile(path, &incompleteTaken, fkt_SystemGetText(kTextOpenTitle)))
            return int16_t(-1);
        // Everything is read and checked before anything is used: a file with one value that cannot
        // be read is refused whole, and the settings shown so far stay.
        ParameterFileValues values;
        FileCheck check(path);
        ReadParameterFileValues(path, incompleteTaken, !incompleteTaken, values, check);
        if (!check.ok()) {
            uiServices().msgBox(check.message(), vbOKOnly | vbExclamation, fkt_SystemGetText(kTextOpenTitle));
            return int16_t(-1);
        }
        settings.strParamFile = path;
        NoteParameterFileOpened(path);
        programCommon() = values.common;
        ParameterFileState& file = parameterFileState();
        file.intFileHardwareP1 = values.hardwareP1;
        file.intFileHardwareBits = values.hardwareBits;
        file.intFileHardwareP3 = values.hardwareP3;
        file.strFileProgramName = values.programNames;
        for (size_t k = 0; k < values.programNames.size(); ++k)
            file.intFileProgramPresent[k] = values.programNames[k].isEmpty() ? kFalse : kTrue;
        return int16_t(1);
    });
}

QString ParameterFileDamage(const QString& path)
{
    IniEngine::instance().invalidate(path);
    // What stands at the name instead of a regular file is named with what it is.
    if (FileCheck readable(path); !readable.readable())
        return readable.message();
    if (!HoldsParameterSection(path))
        return TextWith(kTextNoParameterFile, QDir::toNativeSeparators(path));
    ParameterFileValues values;
    FileCheck check(path);
    ReadParameterFileValues(path, true, false, values, check);
    return check.ok() ? QString() : check.message();
}

bool ParameterFileUsable(const QString& path, const QString& caption)
{
    return TrapErrors<bool>("ParameterFileUsable", false, [&]() -> bool {
        IniEngine::instance().invalidate(path);
        bool incompleteTaken = false;
        if (!MayReadParameterFile(path, &incompleteTaken, caption))
            return false;
        ParameterFileValues values;
        FileCheck check(path);
        ReadParameterFileValues(path, incompleteTaken, !incompleteTaken, values, check);
        if (!check.ok())
            uiServices().msgBox(check.message(), vbOKOnly | vbExclamation, caption);
        return check.ok();
    });
}

int16_t fkt_FileOpenParameterFileForDialog()
{
    const QString file = fkt_FileChooseParameterFile();
    return file.isEmpty() ? int16_t(-1) : fkt_FileReadParameterFileForDialog(file);
}

}  // namespace tormelle
