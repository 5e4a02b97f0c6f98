#pragma once
// Every key of the settings file Tormelle4720.ini as a typed field, the list of data actions, the
// last folders of the file dialogs and the user information. One process-wide instance, filled by
// fkt_FileLoadSettingsIni (modSettingsFile.h) at start-up.

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tormelle {

/// A settings key whose stored text could not be read: the text in the file and the text of the
/// value that was taken in its place.
struct UnreadKey {
    QString fileText;
    QString fallbackText;
};

/// One data action: after each measurement cycle, measurement mode writes the cycle protocol and
/// runs a plug-in as the entry asks. Action i (counted from 0) is the section "ACTION" followed by i.
struct ActionEntry {
    uint8_t Active = 0;      ///< 1 = the action runs
    uint8_t Selection = 0;   ///< result filter: 0 every cycle, 1 good cycles, 2 not-good cycles
    uint8_t Sequence = 0;    ///< the action runs on every n-th matching cycle
    uint8_t Protocol = 0;    ///< 1 = write the cycle protocol file
    QString Execute;         ///< absolute path of the plug-in to run; empty for none
    uint8_t PluginKind = 0;  ///< 0 no plug-in (path shorter than 3), 1 program, 2 library with the
                             ///< export entry, 3 library with the extended export entry (not stored)

    /// Keys of this entry whose stored text could not be read (key name -> texts). While the field
    /// still holds its fallback value, the save writes the file's text back unchanged.
    std::map<QString, UnreadKey> unreadKeys;
};

/// [INTERFACE] Port of the Ethernet interface; 0 to 15 name COM1 to COM16.
inline constexpr int16_t kPortEthernet = -1;

/// Number of COM ports the program knows (COM1 to COM16).
inline constexpr int kComPortCount = 16;
/// The default devices of COM1 to COM16 on systems without COM names: /dev/ttyS0 to /dev/ttyS15.
std::array<QString, kComPortCount> DefaultComPorts();

struct AppSettings {
    // [LICENCE]
    QString strProgramPassword;  ///< User: salted hash of the program password; empty when none is set

    // [INTERFACE]
    int16_t intPort = 0;                     ///< Port: 0 to 15 = COM1 to COM16, kPortEthernet = Ethernet (UDP)
    int16_t intUseRegPorts = 1;              ///< UseRegPorts: 1 = offer the COM ports the system lists
    uint8_t bytUseWindowsSock = 1;           ///< UseWindowsSock: which socket control carries the UDP traffic
    int32_t lngIpPort = 8364;                ///< IpPort: UDP port of the instruments (1 to 65535)
    QString strNetworkAdapterMac;            ///< NetworkAdapterMac: local adapter of the Ethernet search
    int16_t intBaudrate = 5;                 ///< Baudrate: index 0 300 … 5 9600 … 10 115200
    int16_t intBlockcheck = 0;               ///< Blockcheck: 1 = serial frames carry a block check
    int16_t intDataformat = 0;               ///< Dataformat: 0 8N1, 1 8E1, 2 8O1, 3 8N2, 4 7E1, 5 7O1, 6 7N2
    int16_t intSpsPort = 0;                  ///< SpsPort: 0 none, -1 TCP server, n COM n
    int32_t lngSpsTcpPort = 4720;            ///< SpsTcpPort: TCP port of the PLC server (1 to 65535)
    int16_t intSpsBaudrate = 0;              ///< SpsBaudrate: 1 19200, 2 38400, 3 57600, 4 115200, else 9600
    uint8_t bytSpsSpontMsg = 0;              ///< SpsSpontMsg: 1 = the program queues its own PLC lines
    QString strSpsEndChars = QStringLiteral("\r\n");  ///< SpsEndChar ("13,10"): characters ending a PLC message
    int32_t lngPriority = 0;                 ///< Priority: 0 high, 1 normal, 2 idle while measuring
    float sngMeasTimeout = 1.0f;             ///< MeasTimeout: multiplier of the serial time-out (timing mode 4)
    float sngMeasTimeoutFactor = 7.0f;       ///< MeasTimeoutFactor: divisor of the serial time-out (mode 3)
    float sngUdpTimeout = 5000.0f;           ///< UdpTimeout: answer time-out of an Ethernet query in ms
    float sngTimeoutFactor = 1.0f;           ///< TimeoutFactor: factor on every answer time-out
    int16_t intTimeoutRetries = 1;           ///< TimeoutRetries: repetitions of an Ethernet query
    int16_t intEthernetReservationTime = 10; ///< EthernetReservationTime: seconds
    uint8_t bytSpsMode = 0;                  ///< SpsMode: 1 = PLC replies repeat the command word
    QString strSpsTcpAllowedHosts;           ///< SpsTcpAllowedHosts: addresses that may connect to the PLC server (empty: any)
    QString strSpsTcpBindAddress;            ///< SpsTcpBindAddress: local address the PLC server listens on (empty: all)
    QString strBroadcastAddress = QStringLiteral("255.255.255.255");  ///< BroadcastAddress: target of searches and "IPEX! "

    // Folder sections ([PARAM], [DATA], … "Directory"), absolute; the last folders are not stored.
    QString strParamDir;        ///< [PARAM] Directory: parameter, program and device-settings files
    QString strLastParamDir;
    QString strLastParamFile;   ///< the parameter file chosen last for a print-out
    QString strDataDir;         ///< [DATA] Directory: cycle and group protocols
    QString strLastDataDir;
    QString strGraphicDir;      ///< [GRAPHIC] Directory: curve-array files
    QString strLastGraphicDir;
    QString strMeasdataDir;     ///< [MEASDATA] Directory: laboratory measurement data
    QString strLastMeasdataDir;
    QString strStatisticDir;    ///< [STATISTICS] Directory: statistics files
    QString strLastStatisticDir;
    QString strPluginDir;       ///< [PLUGINS] Directory: export plug-ins
    QString strLastPluginDir;
    QString strParamFile;       ///< the parameter or device-settings file opened last, which the instrument
                                ///< settings dialog shows and the program reader reads (not stored)

    // [INTERNATIONAL]
    uint8_t bytPrecision = 5;     ///< Precision: decimals shown (a stored 6 reads as 5)
    uint8_t bytLanguage = 1;      ///< Language: 0 German, 1 English, 2 French, 3 Italian (preset from the locale)
    uint8_t bytHelpLanguage = 1;  ///< Help: 0 German help, other values English help (preset from the locale)
    QString strCsvSeparator;      ///< CsvSeparator: the separator of exported CSV files (empty: the language's; read only)

    // [ACTION0], [ACTION1], … The system's parallel arrays arrActionActive, arrActionSelection,
    // arrActionSequence, arrActionProtocol, arrActionExecute and arrActionPluginKind (indexed 1 to
    // intActionCount) are the fields of arrActions[i - 1] here.
    std::vector<ActionEntry> arrActions;  ///< the data actions; entry i is stored in section "ACTION" & i
    int16_t intActionCount() const { return static_cast<int16_t>(arrActions.size()); }

    // [MEASURE]
    uint8_t bytSerialNoFormat = 4;               ///< SerialNoFormat: places of the part serial-number counter
    uint8_t bytManualScale = 0;                  ///< ManualScale: 1 = curve reading also asks "SCAL?"
    uint8_t bytReadTrendCurves = 0;              ///< ReadTrendCurves: 1 = measurement mode reads trend curves
    int16_t intCurveMeasQuantity = 20;           ///< CurveMeasQuantity: curves kept by teach-in (1 to 20)
    int16_t intMeasQuantity = 20;                ///< MeasQuantity: curves kept in measurement mode (1 to 100)
    int32_t lngPlotColor1 = 32768;               ///< PlotColor1: good curve (colours: red in the low byte)
    int32_t lngPlotColor2 = 255;                 ///< PlotColor2: not-good curve
    int32_t lngPlotColor3 = 12632256;            ///< PlotColor3: previous curves
    int32_t lngCursorColor1 = 16776960;          ///< CursorColor1
    int32_t lngCursorColor2 = 8388608;           ///< CursorColor2
    int32_t lngBackgroundColor1 = 16777215;      ///< BackgroundColor1: graph background
    int32_t lngGridColor1 = 12632256;            ///< GridColor1: graph grid
    int32_t lngWindowColor1 = 0;                 ///< WindowColor1: evaluation windows
    int32_t lngEnvelopeColor = 8454016;          ///< EnvelopeColor
    int32_t lngTrendCurveColor = 16744576;       ///< TrendCurveColor
    int32_t lngReferenceCurveColor = 4194432;    ///< ReferenceCurveColor
    int32_t lngReferenceCurveColorMinMax = 32896;  ///< ReferenceCurveColorMinMax
    uint8_t bytMeasdataAutoscale = 1;            ///< MeasdataAutoscale: the measurement-data viewer scales itself
    float sngMeasdataXmin = 0.0f;                ///< MeasdataXmin
    float sngMeasdataXmax = 100.0f;              ///< MeasdataXmax
    float sngMeasdataYmin = 0.0f;                ///< MeasdataYmin
    float sngMeasdataYmax = 100.0f;              ///< MeasdataYmax
    uint8_t bytCheckDisk = 0;                    ///< CheckDisk: watch the free space of the data drive
    int32_t lngDiskWarn = 500;                   ///< DiskWarn: MB below which the program warns
    int32_t lngDiskStop = 200;                   ///< DiskStop: MB below which measurement mode stops
    int16_t intMeasModeDelay = 30;               ///< MeasModeDelay: seconds of the autostart countdown
    uint8_t bytSettingsRead = 0;                 ///< 1 once the reader got past the MEASURE keys
    uint8_t bytReadRbdRewardCurveMeasure = 0;    ///< ReadRbdRewardCurveMeasure
    uint8_t bytShowRbdRewardCurveMeasure = 0;    ///< ShowRbdRewardCurveMeasure
    uint8_t bytComprimizeCurve = 1;              ///< ComprimizeCurve: curves in the compressed form

    // [RESULTSTORE]
    uint8_t bytResultStore = 1;        ///< Enabled: 1 = the results store is kept and the search answers from it
    QString strResultStoreLine;        ///< Line: this line's name in the store (empty: SQLite the one the store was
                                       ///< made with, a server the computer's name)
    uint8_t bytResultStoreEngine = 0;  ///< Engine: 0 SQLite (a file in the data folder), 1 PostgreSQL (a server)
    QString strResultStoreHost;        ///< Host: the server's name or address
    int32_t lngResultStorePort = 5432;  ///< Port: the server's port
    QString strResultStoreDatabase = QStringLiteral("tormelle");  ///< Database: the database on the server
    QString strResultStoreUser;        ///< User: the server's user (empty: the system user's name); the
                                       ///< password is never kept here (PGPASSFILE, ~/.pgpass, PGPASSWORD)
    QString strResultStoreSslMode = QStringLiteral("prefer");  ///< SslMode: the connection's TLS mode
    int32_t lngResultStoreKeepMonths = 0;  ///< KeepMonths: the store keeps the rows of this month and the
                                           ///< months before it, this many in all (0: every month); never a file
    /// OtherLine<n>, OtherLineFolder<n> (n from 1): each other line of the store and the folder through
    /// which this computer reaches its data folder (its protocol files open from there).
    std::vector<std::pair<QString, QString>> arrResultStoreLineFolders;

    // Other sections
    uint8_t bytNoname = 1;                     ///< [PARAM] Noname: backups also save default-named programs
    uint8_t bytDesigner = 0;                   ///< [PRINTING] Designer: print dialogs offer the template designer
    uint8_t bytDebug = 0;                      ///< [PRINTING] Debug: debug output of the report generator
    QString strFootnoteText;                   ///< [PRINTING] FootnoteText: footnote of printouts
    uint8_t bytCommandCounter = 0;             ///< [COMMAND] Counter: command-line dialog shows repetition controls
    uint8_t bytEncryptIpCommands = 1;          ///< [COMMAND] EncryptIpCommands: Ethernet payloads are scrambled
    uint8_t bytLoggMemoryInformation = 0;      ///< [MEMORY] LoggMemoryInformation: write "Memory.log"
    uint8_t bytLogExtSearch = 0;               ///< [TEST] LogExtSearch: extended serial search writes "SerialTest.txt"
    uint8_t bytShowTestDialogs = 0;            ///< [TEST] ShowTestDialogs: teach-in shows its signal lamp
    uint8_t bytLoggInterface = 0;              ///< [TEST] LoggInterface: communication trace from the start
    uint8_t bytCheckReady = 0;                 ///< [TEST] CheckReady: menu item that checks the releases
    uint8_t bytDisableMessage = 0;             ///< [SERVICE] DisableMessage: no firmware warning (text 4035)
    uint8_t bytEnhancedMenu = 0;               ///< [SERVICE] EnhancedMenu: internal instrument errors may be ignored
    uint8_t bytShowRbdRewardCurveTeachin = 0;  ///< [SERVICE] ShowRbdRewardCurveTeachin
    uint8_t bytUseLastPointFromRewardCurve = 0;  ///< [SERVICE] UseLastPointFromRewardCurve
    double dblMouseScreenDiv = 15.0;           ///< [SCREEN] MouseScreenDiv: twips per screen pixel

    // [SERVICE] secrets; an absent key means that secret does not exist. Stored as salted hashes
    // (compare-only secrets) or plain where the value must be used as it is.
    QString strMasterPassword;            ///< MasterPassword: accepted by the password prompt besides the expected one
    QString strServiceAccessCode;         ///< ServiceAccessCode: opens the service menu
    QString strServiceTabWord;            ///< ServiceTabWord: typed in the about box, shows the service menu's device-type tab
    QString strDefaultProgramPassword;    ///< ProgramPasswordDefault: program password when the file holds none
    QString strMenuPasswordKey;           ///< MenuPasswordKey: key of the instrument menu-password cipher
    QString strDefaultMenuMasterPassword; ///< MenuMasterPasswordDefault: MPAS when a file holds none
    QString strDefaultMenuUserPassword;   ///< MenuUserPasswordDefault: UPAS when a file holds none

    // [COMPORTS] COM1 … COM16: the device behind COM n on systems without COM names
    // (default /dev/ttyS0 … /dev/ttyS15); index 0 is COM1.
    std::array<QString, kComPortCount> arrComPorts = DefaultComPorts();

    // User information (registry "\User", not the settings file)
    uint8_t bytUserlevel = 1;         ///< 0 high security (program password), 1 low security (confirmation)
    QString strCompany;
    QString strUsername;
    bool blnUsernameFromPlc = false;  ///< the PLC's user-name command set strUsername

    /// Keys whose stored text could not be read ("SECTION\Key" -> texts). While the field still
    /// holds its fallback value, the save leaves the file's text as it is.
    std::map<QString, UnreadKey> unreadKeys;
};

namespace detail {
/// The settings once made (nullptr before): nearly every step asks for them.
extern AppSettings* g_appSettings;
/// Makes the settings at the first use.
AppSettings& MakeAppSettings();
}  // namespace detail

/// The process-wide settings.
inline AppSettings& appSettings()
{
    AppSettings* settings = detail::g_appSettings;
    return settings ? *settings : detail::MakeAppSettings();
}
void resetAppSettings();

/// Whether the instruments are reached over Ethernet (UDP datagrams, [INTERFACE] Port = kPortEthernet)
/// rather than over a serial port.
bool IsOnEthernet();

/// Re-dimensions the action list to `count` entries, keeping those that are there; new entries are 0 and empty.
void sub_DataRedimActions(int16_t count);

}  // namespace tormelle
