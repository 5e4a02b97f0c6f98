/*
 * Keeps the process-wide record of names, folders, registry keys and locale values, and fills it
 * at start-up. One shared AppPaths object holds it all, and sub_SystemInitPaths writes it in
 * dependency order: product names first, then the program folder, then the folders and files built
 * from both. The language presets go into the application settings, and sub_SystemApplyLanguage
 * turns them into a text offset and a help file, which can be repeated whenever the language
 * changes. The remaining functions are small conversions for locale, process priority and screen
 * scale, and a file copy that the first-run set-up uses.
 */
#include "toolbox/AppPaths.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformSystem.h"
#include "records/AppSettings.h"
#include "toolbox/StoredValues.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tormelle {

// The object is built on the first call and lives as long as the process. Callers get a reference,
// so a later change shows to everyone who holds one.
AppPaths& appPaths()
{
    static AppPaths paths;
    return paths;
}

// Assigns fresh values into the same object, so references taken earlier stay valid. The text
// offset and the language in the application settings are not touched.
void resetAppPaths() { appPaths() = AppPaths{}; }

// Several regional ids share one preset: 2055 gives {0, 0} just as 1031 does. An id that is not
// listed, such as 1033, gives {1, 1}.
LanguagePreset LanguagePresetForLcid(int lcid)
{
    switch (lcid) {
    case 1031: case 2055: case 3079: case 4103: case 5127:
        return {0, 0};
    case 1036: case 2060: case 3084: case 4108: case 5132: case 6156:
        return {2, 1};
    case 1040: case 2064:
        return {3, 1};
    default:
        return {1, 1};
    }
}

// Only the language counts, not the territory, so Swiss German and Austrian German get the same
// preset as German in Germany.
LanguagePreset LanguagePresetForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::German: return {0, 0};
    case QLocale::French: return {2, 1};
    case QLocale::Italian: return {3, 1};
    default: return {1, 1};
    }
}

// Takes the first character of the formatted 1.5 that is not a digit: "1,5" gives a comma. isDigit
// knows the digits of other scripts too, and the locale's decimalPoint remains only when no such
// character is found.
QString DecimalSeparatorFor(const QLocale& locale)
{
    QString sep = locale.decimalPoint();
    const QString text = locale.toString(1.5);
    for (QChar c : text) {
        if (!c.isDigit()) {
            sep = c;
            break;
        }
    }
    return sep;
}

// The result is "00" followed by the calling code, for example "0049" for Germany.
// fkt_SystemGetLocaleInfo cuts off these two characters, so the prefix must keep its length.
QString CountryCodeFor(const QLocale& locale)
{
    struct Entry { QLocale::Territory territory; int code; };
    static const Entry table[] = {
        {QLocale::UnitedStates, 1}, {QLocale::Canada, 1}, {QLocale::Russia, 7}, {QLocale::Egypt, 20},
        {QLocale::SouthAfrica, 27}, {QLocale::Greece, 30}, {QLocale::Netherlands, 31}, {QLocale::Belgium, 32},
        {QLocale::France, 33}, {QLocale::Spain, 34}, {QLocale::Hungary, 36}, {QLocale::Italy, 39},
        {QLocale::Romania, 40}, {QLocale::Switzerland, 41}, {QLocale::Austria, 43}, {QLocale::UnitedKingdom, 44},
        {QLocale::Denmark, 45}, {QLocale::Sweden, 46}, {QLocale::Norway, 47}, {QLocale::Poland, 48},
        {QLocale::Germany, 49}, {QLocale::Mexico, 52}, {QLocale::Brazil, 55}, {QLocale::Argentina, 54},
        {QLocale::Australia, 61}, {QLocale::Indonesia, 62}, {QLocale::Singapore, 65}, {QLocale::Thailand, 66},
        {QLocale::Japan, 81}, {QLocale::SouthKorea, 82}, {QLocale::Vietnam, 84}, {QLocale::China, 86},
        {QLocale::Turkey, 90}, {QLocale::India, 91}, {QLocale::Portugal, 351}, {QLocale::Luxembourg, 352},
        {QLocale::Ireland, 353}, {QLocale::Finland, 358}, {QLocale::Czechia, 420}, {QLocale::Slovakia, 421},
        {QLocale::Liechtenstein, 423}, {QLocale::Slovenia, 386}, {QLocale::Croatia, 385}, {QLocale::Serbia, 381},
        {QLocale::Bulgaria, 359}, {QLocale::Ukraine, 380}, {QLocale::Taiwan, 886}, {QLocale::HongKong, 852},
    };
    for (const Entry& e : table)
        if (e.territory == locale.territory())
            return QStringLiteral("00") + QString::number(e.code);
    // A territory outside the table leaves the bare prefix, which becomes an empty code in
    // fkt_SystemGetLocaleInfo.
    return QStringLiteral("00");
}

namespace {

// Folders that pass through here end in exactly the slash that callers rely on when they append a
// file name directly. An empty text becomes "/".
QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Reads maker, product title and program folder from p, so these must be set before the first
// call. The program folder stands in when the system names no writable location.
QString ProductFolder(QStandardPaths::StandardLocation location, const AppPaths& p)
{
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        base = p.strProgramDir;
    return WithSeparator(base) + p.strMaker + QLatin1Char('/') + p.strProductTitle + QLatin1Char('/');
}

// An empty variable counts as unset. A relative value is resolved against the current directory:
// "../cfg" seen from "/home/a" gives "/home/cfg/".
QString FolderFromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : WithSeparator(QDir::cleanPath(QDir(value).absolutePath()));
}

// strProgramDir normally carries no trailing slash, unlike the settings and data folders: "C:/App"
// needs one added, "C:/" does not.
QString ProgramFile(const AppPaths& p, const QString& name)
{
    // At a drive root the program folder already ends with its separator.
    return p.strProgramDir.size() < 4 && p.strProgramDir.endsWith(QLatin1Char('/'))
        ? p.strProgramDir + name
        : p.strProgramDir + QLatin1Char('/') + name;
}

}  // namespace

// Main runs this before the settings file is read, so the system's language serves as the preset
// until sub_MainSetLanguage applies the language again.
void sub_SystemInitPaths()
{
    AppPaths& p = appPaths();

    const LanguagePreset preset = LanguagePresetForLocale(QLocale::system());
    appSettings().bytLanguage = preset.language;
    appSettings().bytHelpLanguage = preset.helpLanguage;

    p.strProductTitle = QStringLiteral("Tormelle 4720");
    p.strMaker = QStringLiteral("Quarvel");
    p.strDeviceKind = QStringLiteral("TARVENTIS 4720");
    p.strModel = QStringLiteral("4720");
    p.strIniFile = QStringLiteral("Tormelle4720.ini");
    p.strDeviceFile = QStringLiteral("Devices4720.inf");
    // remove() changes the string it is called on, so it works on a copy and the title keeps its
    // blank. The registry name becomes "Tormelle4720".
    p.strProductRegName = QString(p.strProductTitle).remove(QLatin1Char(' '));

    p.strRegRoot = QStringLiteral("Software\\") + p.strMaker + QLatin1Char('\\') + p.strProductRegName;
    p.strRegKeyUser = p.strRegRoot + QStringLiteral("\\User");
    p.strRegSettings = p.strRegRoot + QStringLiteral("\\Settings");
    p.strRegDirectories = p.strRegRoot + QStringLiteral("\\Directories");
    p.strRegInternational = p.strRegRoot + QStringLiteral("\\International");
    p.strRegMeasDevices = p.strRegRoot + QStringLiteral("\\Measmode\\Devices");
    p.strRegMeasDisplay = p.strRegRoot + QStringLiteral("\\Measmode\\Display");

    // applicationDirPath needs an application object; without one the current directory is used.
    // ProductFolder and ProgramFile below depend on this value.
    p.strProgramDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();

    p.strSettingsDir = FolderFromEnvironment("TORMELLE_SETTINGS_DIR",
                                             ProductFolder(QStandardPaths::GenericConfigLocation, p));
    p.strDataRootDir = FolderFromEnvironment("TORMELLE_DATA_ROOT",
                                             ProductFolder(QStandardPaths::DocumentsLocation, p));
    p.strPluginRootDir = FolderFromEnvironment("TORMELLE_PLUGIN_ROOT",
                                               ProductFolder(QStandardPaths::GenericDataLocation, p));
    p.strWindowsDir = WithSeparator(QDir::rootPath());

    // First run: the program folder ships a default settings file and device list.
    const QString iniTarget = p.strSettingsDir + p.strIniFile;
    const QString iniSource = ProgramFile(p, p.strIniFile);
    // A settings file that exists is never replaced, so the user's values survive later starts.
    if (!QFileInfo::exists(iniTarget) && QFileInfo::exists(iniSource)) {
        if (fkt_FileCreatePath(p.strSettingsDir, 0) == -1) {
            // fkt_SystemCopyFile answers -1 for success and 0 for failure. The plug-in folder is
            // written only into a freshly copied file.
            if (fkt_SystemCopyFile(iniSource, iniTarget) == -1)
                WriteStoredProfileString(QStringLiteral("PLUGINS"), QStringLiteral("Directory"),
                                         p.strPluginRootDir + QStringLiteral("Plug-In"), iniTarget);
        }
    }
    // Checked apart from the settings file, so a missing device list is supplied even when the
    // settings file is already there.
    const QString devTarget = p.strSettingsDir + p.strDeviceFile;
    const QString devSource = ProgramFile(p, p.strDeviceFile);
    if (!QFileInfo::exists(devTarget) && QFileInfo::exists(devSource)) {
        if (fkt_FileCreatePath(p.strSettingsDir, 0) == -1)
            fkt_SystemCopyFile(devSource, devTarget);
    }
    const QString logoTarget = p.strSettingsDir + QStringLiteral("Custom.bmp");
    const QString logoSource = ProgramFile(p, QStringLiteral("System/Report/bmp/Icons/Custom.bmp"));
    if (!QFileInfo::exists(logoTarget) && QFileInfo::exists(logoSource))
        fkt_SystemCopyFile(logoSource, logoTarget);

    p.strTempDir = p.strSettingsDir + QStringLiteral("temp/");
    fkt_FileCreatePath(p.strTempDir, 0);

    const QLocale system = QLocale::system();
    p.strDecimalSep = DecimalSeparatorFor(system);
    p.strCountryCode = CountryCodeFor(system);
    p.strCountry = system.nativeTerritoryName();

    // The point style of the curve plots, kept by the user in the registry store.
    bool styleOk = false;
    const int style = StoredSetting(QStringLiteral("PresentationPlotsPointStyle"), QStringLiteral("21"))
                          .trimmed()
                          .toInt(&styleOk);
    // The range is tested before the cast because 40000 would turn into -25536 as a 16-bit value.
    // Text that is no number, or a number out of range, gives 21.
    p.intPlotPointStyle = styleOk && style >= -32768 && style <= 32767 ? static_cast<int16_t>(style) : int16_t(21);

    sub_SystemApplyLanguage(appSettings().bytLanguage, appSettings().bytHelpLanguage);
}

// Builds the help path from the program folder, which must be known by then. Text and help
// language are independent; any help language other than 0 selects Help01.chm.
void sub_SystemApplyLanguage(int languageIndex, int helpLanguage)
{
    AppPaths& p = appPaths();
    intTextOffset() = TextOffsetForLanguage(languageIndex);
    p.strHelpFile = ProgramFile(p, helpLanguage == 0 ? QStringLiteral("Help/Help00.chm")
                                                      : QStringLiteral("Help/Help01.chm"));
}

// The date and time cases return format patterns, not formatted values. An infoType without a case
// gives a null string.
QString fkt_SystemGetLocaleInfo(const QLocale& locale, int infoType)
{
    switch (infoType) {
    case 0x0E: case 0x16: return locale.decimalPoint();
    case 0x05: return CountryCodeFor(locale).mid(2);
    case 0x06: return locale.nativeTerritoryName();
    case 0x1F: return locale.dateFormat(QLocale::ShortFormat);
    case 0x1003: return locale.timeFormat(QLocale::LongFormat);
    default: return QString();
    }
}

// Both numbers are indexes into the tables of sub_SystemSetPriority and must stay within 0 to 2. A
// closed window overrides the setting; with the window open, any value other than 1 or 2 gives {1,
// 1}.
PriorityChoice PriorityForMeasWindow(bool measWindowOpen, int32_t priority)
{
    if (!measWindowOpen || priority == 1)
        return {0, 0};
    if (priority == 2)
        return {2, 2};
    return {1, 1};
}

void sub_SystemSetPriority(bool measWindowOpen)
{
    const PriorityChoice c = PriorityForMeasWindow(measWindowOpen, appSettings().lngPriority);
    // The order of both tables is tied to PriorityForMeasWindow: with the window open, setting 2
    // picks Idle and BelowNormal, and once it is closed index 0 brings back Normal for both.
    static const ProcessPriority processes[] = {ProcessPriority::Normal, ProcessPriority::High, ProcessPriority::Idle};
    static const ThreadPriority threads[] = {ThreadPriority::Normal, ThreadPriority::AboveNormal, ThreadPriority::BelowNormal};
    PlatformSetPriority(processes[c.process], threads[c.thread]);
}

int fkt_SystemCopyFile(const QString& source, const QString& target)
{
    // Only a regular file is copied (a pipe in its place never blocks), and written beside the target
    // and renamed over it: a failed copy keeps the old file.
    ReadOnlyFile in;
    if (!in.open(source))
        return 0;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const long long got = in.read(chunk.data(), chunk.size());
        // Leaving before the commit makes QSaveFile discard its temporary file. A read error must
        // therefore return here and not end the loop like the end of the file.
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        if (out.write(chunk.constData(), got) != got)
            return 0;
    }
    return PlatformCommitSaveFile(out) ? -1 : 0;
}

// A twip is 1/1440 inch, so 96 dpi gives 1440 / 96 = 15 and 120 dpi gives 12. Any other value,
// such as 144, returns 15 and sets unusual, which may be null if the caller does not need it.
double TwipsPerPixelForDpi(int dpi, bool* unusual)
{
    if (unusual)
        *unusual = false;
    if (dpi == 96)
        return 15;
    if (dpi == 120)
        return 12;
    if (unusual)
        *unusual = true;
    return 15;
}

}  // namespace tormelle
