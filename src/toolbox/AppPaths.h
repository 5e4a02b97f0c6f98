#pragma once
// Fixed names, registry paths, folders and locale texts of the program, set once at start-up.
// Every folder ends with a separator.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace tormelle {

struct AppPaths {
    QString strProductTitle;      ///< "Tormelle 4720"
    QString strMaker;             ///< "Quarvel"
    QString strDeviceKind;        ///< "TARVENTIS 4720"
    QString strModel;             ///< "4720"
    QString strIniFile;           ///< "Tormelle4720.ini"
    QString strDeviceFile;        ///< "Devices4720.inf"
    QString strProductRegName;    ///< product title without blanks: "Tormelle4720"
    QString strRegRoot;           ///< "Software\Quarvel\Tormelle4720"
    QString strRegKeyUser;        ///< root + "\User"
    QString strRegSettings;       ///< root + "\Settings"
    QString strRegDirectories;    ///< root + "\Directories"
    QString strRegInternational;  ///< root + "\International"
    QString strRegMeasDevices;    ///< root + "\Measmode\Devices"
    QString strRegMeasDisplay;    ///< root + "\Measmode\Display"
    QString strProgramDir;        ///< folder of the running program, without a trailing separator
    QString strSettingsDir;       ///< settings file, device list, chart layout, logs
    QString strDataRootDir;       ///< base of the user folders; "SerialTest.txt", "Memory.log"
    QString strPluginRootDir;     ///< base of the default plug-in folder
    QString strWindowsDir;        ///< the system folder (file browser start)
    QString strTempDir;           ///< settings folder + "temp/"
    QString strDecimalSep;        ///< decimal separator of texts shown to the user
    QString strCountryCode;       ///< "00" + the country's calling code, e.g. "0049"
    QString strCountry;           ///< the country's name in the system language
    int16_t intPlotPointStyle = 21;  ///< point style of curve plots
    QString strHelpFile;          ///< program folder + "/Help/Help00.chm" or "Help01.chm"
    double dblTwipsPerPixel = 15; ///< twips per screen pixel: 15, or 12 at 120 dpi
};

AppPaths& appPaths();
void resetAppPaths();

/// Language presets from a system locale identifier (1031 German, 2064 Italian (Switzerland) …):
/// the text language index and the help language (0 German, 1 English).
struct LanguagePreset { uint8_t language; uint8_t helpLanguage; };
LanguagePreset LanguagePresetForLcid(int lcid);
LanguagePreset LanguagePresetForLocale(const QLocale& locale);

/// The separator that a locale puts into the number 1.5 (falls back to the locale's decimal point).
QString DecimalSeparatorFor(const QLocale& locale);
/// "00" followed by the international calling code of the locale's country ("0049"); "00" when unknown.
QString CountryCodeFor(const QLocale& locale);

/// Fills AppPaths and presets the language of AppSettings from the system locale; copies the
/// settings file and the device list from the program folder on the first run.
void sub_SystemInitPaths();
/// Sets the text offset and the help file from the language settings.
void sub_SystemApplyLanguage(int languageIndex, int helpLanguage);

/// Locale information by the system's information numbers (0x0E decimal separator, 0x16 monetary
/// decimal separator, 0x05 country code, 0x06 country name, 0x1F short date, 0x1003 time format);
/// an empty text when the system has none.
QString fkt_SystemGetLocaleInfo(const QLocale& locale, int infoType);

/// Process priority while the measurement window is open: [INTERFACE] Priority 1 normal, 2 idle,
/// any other value high; closed: normal.
struct PriorityChoice { int process; int thread; };  ///< 0 normal, 1 high/above, 2 idle/below
PriorityChoice PriorityForMeasWindow(bool measWindowOpen, int32_t priority);
void sub_SystemSetPriority(bool measWindowOpen);

/// Copies a file, replacing the target. -1 on success, 0 on failure.
int fkt_SystemCopyFile(const QString& source, const QString& target);

/// Twips per pixel for a screen's logical dpi: 15 at 96, 12 at 120; any other value gives 15 and
/// sets *unusual.
double TwipsPerPixelForDpi(int dpi, bool* unusual = nullptr);

}  // namespace tormelle
