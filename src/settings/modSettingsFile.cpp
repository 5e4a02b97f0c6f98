#include "settings/modSettingsFile.h"

#include "records/AppSettings.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <variant>

namespace tormelle {

namespace {

// ---------------------------------------------------------------------------------------------
// The key table

enum class Kind {
    Integer,        ///< 16-bit signed
    Long,           ///< 32-bit signed
    Byte,           ///< 0 to 255
    Single,         ///< single precision, "." as decimal separator
    Double,         ///< double precision
    Text,           ///< the text as it stands
    Port,           ///< 32-bit, 1 to 65535
    EndChars,       ///< comma-separated character codes
};

enum class Rule {
    None,
    PrecisionSixIsFive,  ///< a stored 6 reads as 5
    Clamp1To20,          ///< below 1 gives 1, above 20 gives 20
    Clamp1To100,         ///< below 1 gives 1, above 100 gives 100
    KeepWhenEmpty,       ///< an empty value keeps the preset
};

using FieldRef = std::variant<int16_t AppSettings::*, int32_t AppSettings::*, uint8_t AppSettings::*,
                              float AppSettings::*, double AppSettings::*, QString AppSettings::*>;

struct KeyDef {
    const char* section;
    const char* key;
    const char* defaultText;
    int maxLength;
    Kind kind;
    FieldRef field;
    Rule rule = Rule::None;
};

// In the order in which the reader takes them; the folders and the actions are read in between
// (after INTERFACE and after INTERNATIONAL), the program password first of all.
const std::vector<KeyDef>& InterfaceKeys()
{
    static const std::vector<KeyDef> keys = {
        {"INTERFACE", "Port", "0", 5, Kind::Integer, &AppSettings::intPort},
        {"INTERFACE", "UseRegPorts", "1", 5, Kind::Integer, &AppSettings::intUseRegPorts},
        {"INTERFACE", "UseWindowsSock", "1", 5, Kind::Byte, &AppSettings::bytUseWindowsSock},
        {"INTERFACE", "IpPort", "8364", 100, Kind::Port, &AppSettings::lngIpPort},
        {"INTERFACE", "NetworkAdapterMac", "", 100, Kind::Text, &AppSettings::strNetworkAdapterMac},
        {"INTERFACE", "Baudrate", "5", 20, Kind::Integer, &AppSettings::intBaudrate},
        {"INTERFACE", "Blockcheck", "0", 5, Kind::Integer, &AppSettings::intBlockcheck},
        {"INTERFACE", "Dataformat", "0", 5, Kind::Integer, &AppSettings::intDataformat},
        {"INTERFACE", "SpsPort", "0", 5, Kind::Integer, &AppSettings::intSpsPort},
        {"INTERFACE", "SpsTcpPort", "4720", 20, Kind::Port, &AppSettings::lngSpsTcpPort},
        {"INTERFACE", "SpsBaudrate", "0", 20, Kind::Integer, &AppSettings::intSpsBaudrate},
        {"INTERFACE", "SpsSpontMsg", "0", 5, Kind::Byte, &AppSettings::bytSpsSpontMsg},
        {"INTERFACE", "SpsEndChar", "13,10", 50, Kind::EndChars, &AppSettings::strSpsEndChars},
        {"INTERFACE", "Priority", "0", 20, Kind::Long, &AppSettings::lngPriority},
        {"INTERFACE", "MeasTimeout", "1.0", 5, Kind::Single, &AppSettings::sngMeasTimeout},
        {"INTERFACE", "MeasTimeoutFactor", "7.0", 5, Kind::Single, &AppSettings::sngMeasTimeoutFactor},
        {"INTERFACE", "UdpTimeout", "5000", 10, Kind::Single, &AppSettings::sngUdpTimeout},
        {"INTERFACE", "TimeoutFactor", "1.0", 5, Kind::Single, &AppSettings::sngTimeoutFactor},
        {"INTERFACE", "TimeoutRetries", "1", 5, Kind::Integer, &AppSettings::intTimeoutRetries},
        {"INTERFACE", "EthernetReservationTime", "10", 50, Kind::Integer, &AppSettings::intEthernetReservationTime},
        {"INTERFACE", "SpsMode", "0", 5, Kind::Byte, &AppSettings::bytSpsMode},
        {"INTERFACE", "BroadcastAddress", "255.255.255.255", 100, Kind::Text, &AppSettings::strBroadcastAddress},
        {"INTERFACE", "SpsTcpAllowedHosts", "", 1000, Kind::Text, &AppSettings::strSpsTcpAllowedHosts},
        {"INTERFACE", "SpsTcpBindAddress", "", 100, Kind::Text, &AppSettings::strSpsTcpBindAddress},
    };
    return keys;
}

const std::vector<KeyDef>& InternationalKeys()
{
    static const std::vector<KeyDef> keys = {
        {"INTERNATIONAL", "Precision", "5", 10, Kind::Byte, &AppSettings::bytPrecision, Rule::PrecisionSixIsFive},
        {"INTERNATIONAL", "Language", "", 10, Kind::Byte, &AppSettings::bytLanguage, Rule::KeepWhenEmpty},
        {"INTERNATIONAL", "Help", "", 10, Kind::Byte, &AppSettings::bytHelpLanguage, Rule::KeepWhenEmpty},
        {"INTERNATIONAL", "CsvSeparator", "", 10, Kind::Text, &AppSettings::strCsvSeparator},
    };
    return keys;
}

const std::vector<KeyDef>& MeasureKeys()
{
    static const std::vector<KeyDef> keys = {
        {"MEASURE", "SerialNoFormat", "4", 2, Kind::Byte, &AppSettings::bytSerialNoFormat},
        {"MEASURE", "ManualScale", "0", 2, Kind::Byte, &AppSettings::bytManualScale},
        {"MEASURE", "ReadTrendCurves", "0", 2, Kind::Byte, &AppSettings::bytReadTrendCurves},
        {"MEASURE", "CurveMeasQuantity", "20", 10, Kind::Integer, &AppSettings::intCurveMeasQuantity, Rule::Clamp1To20},
        {"MEASURE", "MeasQuantity", "20", 10, Kind::Integer, &AppSettings::intMeasQuantity, Rule::Clamp1To100},
        {"MEASURE", "PlotColor1", "32768", 20, Kind::Long, &AppSettings::lngPlotColor1},
        {"MEASURE", "PlotColor2", "255", 20, Kind::Long, &AppSettings::lngPlotColor2},
        {"MEASURE", "PlotColor3", "12632256", 20, Kind::Long, &AppSettings::lngPlotColor3},
        {"MEASURE", "CursorColor1", "16776960", 20, Kind::Long, &AppSettings::lngCursorColor1},
        {"MEASURE", "CursorColor2", "8388608", 20, Kind::Long, &AppSettings::lngCursorColor2},
        {"MEASURE", "BackgroundColor1", "16777215", 20, Kind::Long, &AppSettings::lngBackgroundColor1},
        {"MEASURE", "GridColor1", "12632256", 20, Kind::Long, &AppSettings::lngGridColor1},
        {"MEASURE", "WindowColor1", "0", 20, Kind::Long, &AppSettings::lngWindowColor1},
        {"MEASURE", "EnvelopeColor", "8454016", 20, Kind::Long, &AppSettings::lngEnvelopeColor},
        {"MEASURE", "TrendCurveColor", "16744576", 20, Kind::Long, &AppSettings::lngTrendCurveColor},
        {"MEASURE", "ReferenceCurveColor", "4194432", 20, Kind::Long, &AppSettings::lngReferenceCurveColor},
        {"MEASURE", "ReferenceCurveColorMinMax", "32896", 20, Kind::Long, &AppSettings::lngReferenceCurveColorMinMax},
        {"MEASURE", "MeasdataAutoscale", "1", 5, Kind::Byte, &AppSettings::bytMeasdataAutoscale},
        {"MEASURE", "MeasdataXmin", "0.0", 20, Kind::Single, &AppSettings::sngMeasdataXmin},
        {"MEASURE", "MeasdataXmax", "100.0", 20, Kind::Single, &AppSettings::sngMeasdataXmax},
        {"MEASURE", "MeasdataYmin", "0", 20, Kind::Single, &AppSettings::sngMeasdataYmin},
        {"MEASURE", "MeasdataYmax", "100.0", 20, Kind::Single, &AppSettings::sngMeasdataYmax},
        {"MEASURE", "CheckDisk", "0", 20, Kind::Byte, &AppSettings::bytCheckDisk},
        {"MEASURE", "DiskWarn", "500", 20, Kind::Long, &AppSettings::lngDiskWarn},
        {"MEASURE", "DiskStop", "200", 20, Kind::Long, &AppSettings::lngDiskStop},
        // Read as a 32-bit number and narrowed: it must fit 16 bits.
        {"MEASURE", "MeasModeDelay", "30", 10, Kind::Integer, &AppSettings::intMeasModeDelay},
    };
    return keys;
}

const std::vector<KeyDef>& OtherKeys()
{
    static const std::vector<KeyDef> keys = {
        {"PARAM", "Noname", "1", 5, Kind::Byte, &AppSettings::bytNoname},
        {"RESULTSTORE", "Enabled", "1", 5, Kind::Byte, &AppSettings::bytResultStore},
        {"RESULTSTORE", "Line", "", 255, Kind::Text, &AppSettings::strResultStoreLine},
        {"RESULTSTORE", "Engine", "0", 5, Kind::Byte, &AppSettings::bytResultStoreEngine},
        {"RESULTSTORE", "Host", "", 255, Kind::Text, &AppSettings::strResultStoreHost},
        {"RESULTSTORE", "Port", "5432", 20, Kind::Port, &AppSettings::lngResultStorePort},
        {"RESULTSTORE", "Database", "tormelle", 255, Kind::Text, &AppSettings::strResultStoreDatabase},
        {"RESULTSTORE", "User", "", 255, Kind::Text, &AppSettings::strResultStoreUser},
        {"RESULTSTORE", "SslMode", "prefer", 20, Kind::Text, &AppSettings::strResultStoreSslMode},
        {"RESULTSTORE", "KeepMonths", "0", 20, Kind::Long, &AppSettings::lngResultStoreKeepMonths},
        {"PRINTING", "Designer", "0", 100, Kind::Byte, &AppSettings::bytDesigner},
        {"PRINTING", "Debug", "0", 100, Kind::Byte, &AppSettings::bytDebug},
        {"PRINTING", "FootnoteText", nullptr, 255, Kind::Text, &AppSettings::strFootnoteText},
        {"COMMAND", "Counter", "0", 100, Kind::Byte, &AppSettings::bytCommandCounter},
        {"COMMAND", "EncryptIpCommands", "1", 4, Kind::Byte, &AppSettings::bytEncryptIpCommands},
        {"MEMORY", "LoggMemoryInformation", "0", 100, Kind::Byte, &AppSettings::bytLoggMemoryInformation},
        {"TEST", "LogExtSearch", "0", 100, Kind::Byte, &AppSettings::bytLogExtSearch},
        {"TEST", "ShowTestDialogs", "0", 100, Kind::Byte, &AppSettings::bytShowTestDialogs},
        {"TEST", "LoggInterface", "0", 100, Kind::Byte, &AppSettings::bytLoggInterface},
        {"TEST", "CheckReady", "0", 2, Kind::Byte, &AppSettings::bytCheckReady},
        {"SERVICE", "DisableMessage", "0", 2, Kind::Byte, &AppSettings::bytDisableMessage},
        {"SERVICE", "EnhancedMenu", "0", 2, Kind::Byte, &AppSettings::bytEnhancedMenu},
        {"SERVICE", "ShowRbdRewardCurveTeachin", "0", 2, Kind::Byte, &AppSettings::bytShowRbdRewardCurveTeachin},
        {"MEASURE", "ReadRbdRewardCurveMeasure", "0", 2, Kind::Byte, &AppSettings::bytReadRbdRewardCurveMeasure},
        {"MEASURE", "ShowRbdRewardCurveMeasure", "0", 2, Kind::Byte, &AppSettings::bytShowRbdRewardCurveMeasure},
        {"SERVICE", "UseLastPointFromRewardCurve", "0", 2, Kind::Byte, &AppSettings::bytUseLastPointFromRewardCurve},
        {"MEASURE", "ComprimizeCurve", "1", 100, Kind::Byte, &AppSettings::bytComprimizeCurve},
        {"SCREEN", "MouseScreenDiv", "15", 20, Kind::Double, &AppSettings::dblMouseScreenDiv},
        {"SERVICE", "MasterPassword", "", 255, Kind::Text, &AppSettings::strMasterPassword},
        {"SERVICE", "ServiceAccessCode", "", 255, Kind::Text, &AppSettings::strServiceAccessCode},
        {"SERVICE", "ServiceTabWord", "", 255, Kind::Text, &AppSettings::strServiceTabWord},
        {"SERVICE", "ProgramPasswordDefault", "", 255, Kind::Text, &AppSettings::strDefaultProgramPassword},
        {"SERVICE", "MenuPasswordKey", "", 255, Kind::Text, &AppSettings::strMenuPasswordKey},
        {"SERVICE", "MenuMasterPasswordDefault", "", 255, Kind::Text, &AppSettings::strDefaultMenuMasterPassword},
        {"SERVICE", "MenuUserPasswordDefault", "", 255, Kind::Text, &AppSettings::strDefaultMenuUserPassword},
    };
    return keys;
}

// The keys that the save writes, in its order (the program password, the folders and the actions
// are written where these lists leave room for them).
const QStringList& WrittenInterfaceKeys()
{
    static const QStringList keys = {
        QStringLiteral("Port"), QStringLiteral("IpPort"), QStringLiteral("NetworkAdapterMac"), QStringLiteral("Baudrate"),
        QStringLiteral("Blockcheck"), QStringLiteral("Dataformat"), QStringLiteral("SpsPort"), QStringLiteral("SpsTcpPort"),
        QStringLiteral("UseWindowsSock"), QStringLiteral("SpsBaudrate"), QStringLiteral("SpsSpontMsg"),
    };
    return keys;
}
const QStringList& WrittenInternationalKeys()
{
    static const QStringList keys = {QStringLiteral("Precision"), QStringLiteral("Help"), QStringLiteral("Language")};
    return keys;
}
const QStringList& WrittenMeasureKeys()
{
    static const QStringList keys = {
        QStringLiteral("SerialNoFormat"), QStringLiteral("ManualScale"), QStringLiteral("MeasQuantity"),
        QStringLiteral("CurveMeasQuantity"), QStringLiteral("PlotColor1"), QStringLiteral("PlotColor2"),
        QStringLiteral("PlotColor3"), QStringLiteral("CursorColor1"), QStringLiteral("CursorColor2"),
        QStringLiteral("BackgroundColor1"), QStringLiteral("GridColor1"), QStringLiteral("WindowColor1"),
        QStringLiteral("EnvelopeColor"), QStringLiteral("TrendCurveColor"), QStringLiteral("ReferenceCurveColor"),
        QStringLiteral("ReferenceCurveColorMinMax"), QStringLiteral("MeasdataAutoscale"), QStringLiteral("MeasdataXmin"),
        QStringLiteral("MeasdataXmax"), QStringLiteral("MeasdataYmin"), QStringLiteral("MeasdataYmax"),
        QStringLiteral("CheckDisk"), QStringLiteral("DiskWarn"), QStringLiteral("DiskStop"), QStringLiteral("MeasModeDelay"),
    };
    return keys;
}

struct FolderDef {
    const char* section;
    QString AppSettings::*folder;
    QString AppSettings::*lastFolder;
    const char* defaultName;
    bool belowPluginRoot;
};

const std::vector<FolderDef>& FolderKeys()
{
    static const std::vector<FolderDef> folders = {
        {"PARAM", &AppSettings::strParamDir, &AppSettings::strLastParamDir, "Param", false},
        {"DATA", &AppSettings::strDataDir, &AppSettings::strLastDataDir, "Data", false},
        {"GRAPHIC", &AppSettings::strGraphicDir, &AppSettings::strLastGraphicDir, "Graphic", false},
        {"MEASDATA", &AppSettings::strMeasdataDir, &AppSettings::strLastMeasdataDir, "Measdata", false},
        {"STATISTICS", &AppSettings::strStatisticDir, &AppSettings::strLastStatisticDir, "Statistic", false},
        {"PLUGINS", &AppSettings::strPluginDir, &AppSettings::strLastPluginDir, "Plug-In", true},
    };
    return folders;
}

// Texts of a settings file that cannot be read whole.
constexpr int kTextLoadError = 7419;         ///< "Error while loading settings!"
constexpr int kTextLoadErrorTitle = 7420;    ///< "Error"
constexpr int kTextFileUnreadable = 9844;    ///< "The settings file '%%' cannot be read: %%"
constexpr int kTextDefaultsUsed = 9845;      ///< "The program uses the default settings."
constexpr int kTextValuesUnusable = 9846;    ///< "These values of the settings file '%%' cannot be used; …:"
constexpr int kTextValuesBeforeUsed = 9847;  ///< "The values before that line are used; …"

// A one-line notice of the maker for the footer of printouts.
const QString kDefaultFootnote = QStringLiteral("\u00A9 2024 Quarvel GmbH   -   Werkstra\u00DFe 14   -   D-72555 Tormelle");

// ---------------------------------------------------------------------------------------------
// Conversions

// A whole number written with digits (a sign and blanks around it allowed) from low to high; false
// for any other text: a fraction or an exponent in a whole-number key is damage, not a value to round.
bool ToWhole(const QString& text, double low, double high, double* out)
{
    int64_t value = 0;
    if (!FileWholeNumber(text, static_cast<int64_t>(low), static_cast<int64_t>(high), &value))
        return false;
    *out = static_cast<double>(value);
    return true;
}

// The PLC end characters: the numeric characters of each comma-separated field, up to the first
// empty field, each as the character with that Windows-1252 code.
bool ToEndChars(const QString& text, QString* out)
{
    QString chars;
    for (const QString& rawField : text.split(QLatin1Char(','))) {
        QString field;
        for (QChar c : rawField)
            if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))
                field += c;
        if (field.isEmpty())
            break;
        double code = 0;
        if (!ToWhole(field, 0, 255, &code))
            return false;
        chars += FromAnsi(QByteArray(1, static_cast<char>(static_cast<int>(code))));
    }
    *out = chars;
    return true;
}

struct Parsed {
    double number = 0;
    QString text;
};

bool Parse(Kind kind, const QString& text, Parsed* out)
{
    switch (kind) {
    case Kind::Integer: return ToWhole(text, -32768, 32767, &out->number);
    case Kind::Long: return ToWhole(text, -2147483648.0, 2147483647.0, &out->number);
    case Kind::Byte: return ToWhole(text, 0, 255, &out->number);
    case Kind::Port: return ToWhole(text, 1, 65535, &out->number);
    case Kind::Single:
    case Kind::Double: {
        if (!IsNumeric(text))
            return false;
        const double value = Val(text);
        if (!std::isfinite(value) || (kind == Kind::Single && std::fabs(value) > FLT_MAX))
            return false;
        out->number = value;
        return true;
    }
    case Kind::Text: out->text = text; return true;
    case Kind::EndChars: return ToEndChars(text, &out->text);
    }
    return false;
}

void ApplyRule(Rule rule, Parsed* value)
{
    switch (rule) {
    case Rule::PrecisionSixIsFive:
        if (value->number == 6)
            value->number = 5;
        break;
    case Rule::Clamp1To20: value->number = std::clamp(value->number, 1.0, 20.0); break;
    case Rule::Clamp1To100: value->number = std::clamp(value->number, 1.0, 100.0); break;
    default: break;
    }
}

/// The values a key may hold beyond its type, where a value outside them cannot work (a time-out
/// of no time, a divisor of 0, a priority the program does not know).
struct KeyRange {
    const char* section;
    const char* key;
    double low;
    double high;
};
constexpr KeyRange kKeyRanges[] = {
    {"INTERFACE", "UdpTimeout", 1, 3600000},
    {"INTERFACE", "MeasTimeout", 0.01, 1000},
    {"INTERFACE", "MeasTimeoutFactor", 0.01, 1000},
    {"INTERFACE", "TimeoutFactor", 0.01, 1000},
    {"INTERFACE", "TimeoutRetries", 0, 100},
    {"INTERFACE", "Priority", 0, 2},
    {"MEASURE", "DiskWarn", 0, 2147483647.0},
    {"MEASURE", "DiskStop", 0, 2147483647.0},
    {"MEASURE", "MeasModeDelay", 0, 32767},
    {"SCREEN", "MouseScreenDiv", 1, 1000},
    {"RESULTSTORE", "KeepMonths", 0, 1200},
};

/// The range of a key: its own where the table names one, else its type's.
std::pair<double, double> RangeOf(const KeyDef& d)
{
    for (const KeyRange& r : kKeyRanges)
        if (qstrcmp(r.section, d.section) == 0 && qstrcmp(r.key, d.key) == 0)
            return {r.low, r.high};
    switch (d.kind) {
    case Kind::Integer: return {-32768, 32767};
    case Kind::Long: return {-2147483648.0, 2147483647.0};
    case Kind::Byte:
    case Kind::EndChars: return {0, 255};
    case Kind::Port: return {1, 65535};
    case Kind::Single: return {-FLT_MAX, FLT_MAX};
    default: return {-DBL_MAX, DBL_MAX};
    }
}

bool InRange(const KeyDef& d, const Parsed& value)
{
    if (d.kind == Kind::Text || d.kind == Kind::EndChars)
        return true;
    const auto [low, high] = RangeOf(d);
    return value.number >= low && value.number <= high;
}

/// "[section] key=text: not a (whole) number from … to …."
QString BadValueText(const KeyDef& d, const QString& text)
{
    const QString section = QString::fromLatin1(d.section);
    const QString key = QString::fromLatin1(d.key);
    const auto [low, high] = RangeOf(d);
    if (d.kind == Kind::Single || d.kind == Kind::Double)
        return IniBadNumberText(section, key, text, DblToStr(low), DblToStr(high));
    return IniBadWholeText(section, key, text, static_cast<qint64>(low), static_cast<qint64>(high));
}

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

void Store(AppSettings& s, const KeyDef& d, const Parsed& value)
{
    std::visit(Overloaded{
                   [&](int16_t AppSettings::*m) { s.*m = static_cast<int16_t>(value.number); },
                   [&](int32_t AppSettings::*m) { s.*m = static_cast<int32_t>(value.number); },
                   [&](uint8_t AppSettings::*m) { s.*m = static_cast<uint8_t>(value.number); },
                   [&](float AppSettings::*m) { s.*m = static_cast<float>(value.number); },
                   [&](double AppSettings::*m) { s.*m = value.number; },
                   [&](QString AppSettings::*m) { s.*m = value.text; },
               },
               d.field);
}

QString Format(const AppSettings& s, const KeyDef& d)
{
    return std::visit(Overloaded{
                          [&](int16_t AppSettings::*m) { return QString::number(s.*m); },
                          [&](int32_t AppSettings::*m) { return QString::number(s.*m); },
                          [&](uint8_t AppSettings::*m) { return QString::number(s.*m); },
                          [&](float AppSettings::*m) { return SngToStr(s.*m); },
                          [&](double AppSettings::*m) { return DblToStr(s.*m); },
                          [&](QString AppSettings::*m) { return s.*m; },
                      },
                      d.field);
}

QString KeyId(const QString& section, const QString& key) { return section + QLatin1Char('\\') + key; }

QString DefaultTextOf(const KeyDef& d)
{
    return d.defaultText ? QString::fromUtf8(d.defaultText) : kDefaultFootnote;
}

QStringList& unreadList()
{
    static QStringList list;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Reading

class Reader {
public:
    /// defaultsOnly: the file is no settings file at all; every key reads as missing.
    /// cutSection and cutKey: the key on the line where the file was cut, which reads as missing.
    Reader(const QString& file, bool defaultsOnly, const QString& cutSection, const QString& cutKey)
        : file_(file), defaultsOnly_(defaultsOnly), cutSection_(cutSection), cutKey_(cutKey) {}

    QString read(const QString& section, const QString& key, const QString& defaultValue, int maxLength) const
    {
        if (defaultsOnly_ || isCut(section, key))
            return defaultValue;
        QString text;
        fkt_SystemGetPrivateProfileString(section, key, defaultValue, text, maxLength, file_);
        return text;
    }
    bool present(const QString& section, const QString& key) const
    {
        return !defaultsOnly_ && !isCut(section, key) && IniEngine::instance().readValue(file_, section, key, nullptr);
    }

    void readKey(AppSettings& s, const KeyDef& d)
    {
        const QString section = QString::fromLatin1(d.section);
        const QString key = QString::fromLatin1(d.key);
        const QString defaultText = DefaultTextOf(d);
        const QString text = read(section, key, defaultText, d.maxLength);
        if (d.rule == Rule::KeepWhenEmpty && text.isEmpty())
            return;
        Parsed value;
        if (Parse(d.kind, text, &value) && InRange(d, value)) {
            ApplyRule(d.rule, &value);
            Store(s, d, value);
            return;
        }
        // The key keeps its default (or its preset) and the file keeps its text.
        Parsed fallback;
        if (d.rule != Rule::KeepWhenEmpty && Parse(d.kind, defaultText, &fallback)) {
            ApplyRule(d.rule, &fallback);
            Store(s, d, fallback);
        }
        s.unreadKeys[KeyId(section, key)] = UnreadKey{text, Format(s, d)};
        unreadList() << BadValueText(d, text);
    }

    void note(const QString& section, const QString& key, const QString& text)
    {
        unreadList() << QLatin1Char('[') + section + QStringLiteral("] ") + key + QLatin1Char('=') + text;
    }

    const QString& file() const { return file_; }

private:
    bool isCut(const QString& section, const QString& key) const
    {
        return !cutKey_.isEmpty() && section.compare(cutSection_, Qt::CaseInsensitive) == 0
            && key.compare(cutKey_, Qt::CaseInsensitive) == 0;
    }

    QString file_;
    bool defaultsOnly_ = false;
    QString cutSection_;
    QString cutKey_;
};

/// What the load found of the file as a whole, for its message and for the next save.
struct LoadState {
    QString problem;          ///< the file as a whole: what is wrong and what the program does
    bool damaged = false;     ///< the file could not be read whole (or a value of it not at all)
    bool copied = false;      ///< a copy of it is kept beside it
    bool writeAnew = false;   ///< no settings file: the next save writes the file anew
    bool dropCutLine = false; ///< cut short: the next save drops what is left of its last line
    bool notAFile = false;    ///< a folder, a pipe, a device or a link loop stands at its name
};

LoadState& loadState()
{
    static LoadState state;
    return state;
}

/// The sections of a settings file; a file with none of them is some other file.
bool IsSettingsSection(const QString& name)
{
    static const QStringList known = {
        QStringLiteral("LICENCE"), QStringLiteral("INTERFACE"), QStringLiteral("PARAM"), QStringLiteral("DATA"),
        QStringLiteral("GRAPHIC"), QStringLiteral("MEASDATA"), QStringLiteral("STATISTICS"), QStringLiteral("PLUGINS"),
        QStringLiteral("INTERNATIONAL"), QStringLiteral("MEASURE"), QStringLiteral("PRINTING"), QStringLiteral("COMMAND"),
        QStringLiteral("MEMORY"), QStringLiteral("TEST"), QStringLiteral("SERVICE"), QStringLiteral("SCREEN"),
        QStringLiteral("COMPORTS"), QStringLiteral("UPDATE"), QStringLiteral("RESULTSTORE"),
    };
    return known.contains(name, Qt::CaseInsensitive) || name.startsWith(QLatin1String("ACTION"), Qt::CaseInsensitive);
}

/// Looks at the file as a whole before a key is read: the reader that fits it, and the load state.
Reader ReaderFor(const QString& file)
{
    LoadState& state = loadState();
    state = LoadState{};
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
    const QString shown = QDir::toNativeSeparators(file);
    if (!doc) {
        // A folder, a pipe, a device or a link loop at the file's name: the defaults are used, the
        // start says so, and nothing is written at that name (no copy of it can be kept).
        std::error_code error;
        QByteArray bytes;
        const FileOpenProblem problem = PlatformReadRegularFile(file, &bytes, &error);
        if (problem != FileOpenProblem::Missing && problem != FileOpenProblem::None) {
            state.problem = IniText(kTextFileUnreadable, {shown, fkt_FileOpenProblemText(problem, error)}) + QLatin1Char(' ')
                            + fkt_SystemGetText(kTextDefaultsUsed);
            state.damaged = true;
            state.notAFile = true;
        }
        return Reader(file, false, QString(), QString());
    }
    const IniShape shape = IniCheckShape(doc->toBytes());
    if (shape.problem == IniShape::CutShort) {
        // What stands before the cut line is used; the key on it is not (its value may be cut too).
        QByteArray name;
        qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
        if (IniDocument::keyBounds(shape.text, &nb, &ne, &vb, &ve))
            name = shape.text.mid(nb, ne - nb);
        state.problem = IniText(kTextFileUnreadable, {shown, IniShapeText(shape)}) + QLatin1Char(' ') +
                        fkt_SystemGetText(kTextValuesBeforeUsed);
        state.damaged = true;
        state.dropCutLine = true;
        return Reader(file, false, shape.section, FromAnsi(name));
    }
    QString reason;
    if (shape.problem != IniShape::None)
        reason = IniShapeText(shape);
    else if (std::none_of(shape.sections.begin(), shape.sections.end(), IsSettingsSection))
        reason = IniForeignText();
    if (reason.isEmpty())
        return Reader(file, false, QString(), QString());
    state.problem = IniText(kTextFileUnreadable, {shown, reason}) + QLatin1Char(' ') + fkt_SystemGetText(kTextDefaultsUsed);
    state.damaged = true;
    state.writeAnew = true;
    return Reader(file, true, QString(), QString());
}

PluginProblemProvider& pluginProblemSlot()
{
    static PluginProblemProvider provider;
    return provider;
}

QString PluginRootReplaced(const QString& path)
{
    const QString& programDir = appPaths().strProgramDir;
    const QString& pluginRoot = appPaths().strPluginRootDir;
    if (programDir.isEmpty())
        return path;
    QString moved = path;
    const QString slash = programDir + QLatin1Char('/');
    QString backslash = programDir;
    backslash.replace(QLatin1Char('/'), QLatin1Char('\\'));
    backslash += QLatin1Char('\\');
    moved.replace(slash, pluginRoot, Qt::CaseSensitive);
    moved.replace(backslash, pluginRoot, Qt::CaseSensitive);
    return moved;
}

void ReadActions(Reader& r, AppSettings& s)
{
    s.arrActions.clear();
    for (int16_t count = 0;; ++count) {
        const QString section = QStringLiteral("ACTION") + QString::number(count);
        const QString active = r.read(section, QStringLiteral("Active"), QString(), 10);
        if (active.isEmpty())
            break;
        sub_DataRedimActions(static_cast<int16_t>(count + 1));
        ActionEntry& entry = s.arrActions.back();
        struct ByteKey { const char* key; uint8_t ActionEntry::*field; };
        const ByteKey byteKeys[] = {
            {"Active", &ActionEntry::Active},
            {"Selection", &ActionEntry::Selection},
            {"Sequence", &ActionEntry::Sequence},
            {"Protocol", &ActionEntry::Protocol},
        };
        for (const ByteKey& k : byteKeys) {
            const QString key = QString::fromLatin1(k.key);
            const QString text = r.read(section, key, QStringLiteral("0"), 10);
            Parsed value;
            if (Parse(Kind::Byte, text, &value)) {
                entry.*k.field = static_cast<uint8_t>(value.number);
            } else {
                entry.*k.field = 0;
                entry.unreadKeys[key] = UnreadKey{text, QStringLiteral("0")};
                unreadList() << IniBadWholeText(section, key, text, 0, 255);
            }
        }
        QString execute = fkt_FileGetAbsPath(r.read(section, QStringLiteral("Execute"), QString(), 256));
        if (!fkt_FileExists(execute))
            execute = PluginRootReplaced(execute);
        entry.Execute = execute;
        entry.PluginKind = SettingsPluginType(execute);
        // A plug-in library that must not be loaded is named with the action.
        if (const PluginProblemProvider& problem = pluginProblemSlot(); problem) {
            const QString why = problem(execute);
            if (!why.isEmpty())
                unreadList() << QLatin1Char('[') + section + QStringLiteral("] Execute: ") + why;
        }
    }
    if (s.arrActions.empty()) {
        // Without actions every cycle is still written as a protocol file.
        ActionEntry entry;
        entry.Active = 1;
        entry.Selection = 0;
        entry.Sequence = 1;
        entry.Protocol = 1;
        s.arrActions.push_back(entry);
    }
}

void ReadProgramPassword(Reader& r, AppSettings& s)
{
    const QString section = QStringLiteral("LICENCE");
    const QString key = QStringLiteral("User");
    const QString stored = r.read(section, key, QString(), 255);
    const QString fallback = s.strDefaultProgramPassword;
    if (!r.present(section, key)) {
        s.strProgramPassword = fallback;
    } else if (stored.isEmpty() || fkt_PasswordIsHash(stored)) {
        s.strProgramPassword = stored;
    } else {
        // A password enciphered by an earlier version cannot be read: the default stands in.
        s.strProgramPassword = fallback;
        s.unreadKeys[KeyId(section, key)] = UnreadKey{stored, fallback};
        r.note(section, key, QStringLiteral("…"));
    }
}

void ReadAll(const QString& file)
{
    AppSettings& s = appSettings();
    s.unreadKeys.clear();
    unreadList().clear();
    Reader r = ReaderFor(file);

    // The secrets first: the program password's default is one of them.
    for (const KeyDef& d : OtherKeys())
        if (qstrcmp(d.section, "SERVICE") == 0 && d.kind == Kind::Text)
            r.readKey(s, d);
    ReadProgramPassword(r, s);

    for (const KeyDef& d : InterfaceKeys())
        r.readKey(s, d);

    for (const FolderDef& f : FolderKeys()) {
        const QString section = QString::fromLatin1(f.section);
        const QString folder = fkt_FileGetAbsPath(
            r.read(section, QStringLiteral("Directory"), SettingsDefaultFolder(section), 256));
        s.*f.folder = folder;
        s.*f.lastFolder = folder;
    }

    for (const KeyDef& d : InternationalKeys())
        r.readKey(s, d);

    ReadActions(r, s);

    for (const KeyDef& d : MeasureKeys())
        r.readKey(s, d);
    s.bytSettingsRead = 1;

    for (const KeyDef& d : OtherKeys())
        if (!(qstrcmp(d.section, "SERVICE") == 0 && d.kind == Kind::Text))
            r.readKey(s, d);

    for (int n = 1; n <= kComPortCount; ++n)
        s.arrComPorts[static_cast<size_t>(n - 1)] =
            r.read(QStringLiteral("COMPORTS"), QStringLiteral("COM") + QString::number(n),
                   DefaultComPorts()[static_cast<size_t>(n - 1)], 256);

    // The other lines of the results store, until the first number without a line.
    s.arrResultStoreLineFolders.clear();
    for (int n = 1;; ++n) {
        const QString line = r.read(QStringLiteral("RESULTSTORE"), QStringLiteral("OtherLine") + QString::number(n),
                                    QString(), 255);
        if (line.isEmpty())
            break;
        s.arrResultStoreLineFolders.emplace_back(
            line, r.read(QStringLiteral("RESULTSTORE"), QStringLiteral("OtherLineFolder") + QString::number(n),
                         QString(), 256));
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

const KeyDef& FindKey(const std::vector<KeyDef>& keys, const QString& key)
{
    for (const KeyDef& d : keys)
        if (key == QLatin1String(d.key))
            return d;
    RaiseRuntimeError(kErrInvalidCall);
}

class Writer {
public:
    explicit Writer(const QString& file) : file_(file) {}

    void write(const QString& section, const QString& key, const QString& value)
    {
        QString copy = value;
        if (fkt_SystemWritePrivateProfileString(0, section, key, copy, file_, 0) < 1)
            RaiseFileWriteError(file_);
    }

    // Writes one key of the table, unless the file holds a text for it that could not be read and
    // the program did not change the value taken in its place.
    void writeKey(AppSettings& s, const KeyDef& d)
    {
        const QString section = QString::fromLatin1(d.section);
        const QString key = QString::fromLatin1(d.key);
        const QString text = Format(s, d);
        auto it = s.unreadKeys.find(KeyId(section, key));
        if (it != s.unreadKeys.end()) {
            if (text == it->second.fallbackText)
                return;
            s.unreadKeys.erase(it);
        }
        write(section, key, text);
    }

    const QString& file() const { return file_; }

private:
    QString file_;
};

void WriteActions(Writer& w, AppSettings& s)
{
    for (int i = 0;; ++i) {
        const QString section = QStringLiteral("ACTION") + QString::number(i);
        QString active;
        fkt_SystemGetPrivateProfileString(section, QStringLiteral("Active"), QString(), active, 10, w.file());
        if (active.isEmpty())
            break;
        if (fkt_FileDeleteSectionEntry(section, w.file(), 0) != -1)
            RaiseFileWriteError(w.file());
    }
    for (size_t i = 0; i < s.arrActions.size(); ++i) {
        ActionEntry& entry = s.arrActions[i];
        const QString section = QStringLiteral("ACTION") + QString::number(i);
        auto byteText = [&](const char* name, uint8_t value) {
            const QString key = QString::fromLatin1(name);
            const QString text = QString::number(value);
            auto it = entry.unreadKeys.find(key);
            if (it != entry.unreadKeys.end()) {
                if (text == it->second.fallbackText)
                    return it->second.fileText;
                entry.unreadKeys.erase(it);
            }
            return text;
        };
        w.write(section, QStringLiteral("Active"), byteText("Active", entry.Active));
        w.write(section, QStringLiteral("Protocol"), byteText("Protocol", entry.Protocol));
        w.write(section, QStringLiteral("Selection"), byteText("Selection", entry.Selection));
        w.write(section, QStringLiteral("Sequence"), byteText("Sequence", entry.Sequence));
        w.write(section, QStringLiteral("Execute"), fkt_FileGetRelPath(entry.Execute));
    }
}

/// The results store's keys that the general settings set: each one the file holds or whose value is
/// not its default (a file that never named the store gets no section of it), and the other lines.
void WriteResultStore(Writer& w, AppSettings& s)
{
    const QString section = QStringLiteral("RESULTSTORE");
    const auto present = [&](const QString& key) {
        QString text;
        const QString absent(QChar(1));
        fkt_SystemGetPrivateProfileString(section, key, absent, text, 300, w.file());
        return text != absent;
    };
    for (const char* key : {"Engine", "Host", "Port", "Database", "User", "SslMode", "Line", "KeepMonths"}) {
        const KeyDef& d = FindKey(OtherKeys(), QLatin1String(key));
        if (present(QLatin1String(key)) || Format(s, d) != QLatin1String(d.defaultText))
            w.writeKey(s, d);
    }
    int n = 1;
    for (const auto& [line, folder] : s.arrResultStoreLineFolders) {
        if (line.isEmpty())
            continue;
        w.write(section, QStringLiteral("OtherLine") + QString::number(n), line);
        w.write(section, QStringLiteral("OtherLineFolder") + QString::number(n), folder);
        ++n;
    }
    // Lines the list no longer names.
    for (;; ++n) {
        const QString key = QStringLiteral("OtherLine") + QString::number(n);
        if (!present(key))
            break;
        if (!IniEngine::instance().removeKey(w.file(), section, key)
            || !IniEngine::instance().removeKey(w.file(), section, QStringLiteral("OtherLineFolder") + QString::number(n)))
            RaiseFileWriteError(w.file());
    }
}

void WriteAll(const QString& file)
{
    AppSettings& s = appSettings();
    Writer w(file);

    // The program password first of all (its stored form: a salted hash).
    const QString passwordId = QStringLiteral("LICENCE\\User");
    auto unread = s.unreadKeys.find(passwordId);
    if (unread == s.unreadKeys.end() || s.strProgramPassword != unread->second.fallbackText) {
        if (unread != s.unreadKeys.end())
            s.unreadKeys.erase(unread);
        if (fkt_SetUserPassword(s.strProgramPassword, file) < 1)
            RaiseFileWriteError(file);
    }

    for (const QString& key : WrittenInterfaceKeys())
        w.writeKey(s, FindKey(InterfaceKeys(), key));
    for (const FolderDef& f : FolderKeys())
        w.write(QString::fromLatin1(f.section), QStringLiteral("Directory"), fkt_FileGetRelPath(s.*f.folder));
    for (const QString& key : WrittenInternationalKeys())
        w.writeKey(s, FindKey(InternationalKeys(), key));
    WriteActions(w, s);
    for (const QString& key : WrittenMeasureKeys())
        w.writeKey(s, FindKey(MeasureKeys(), key));
    w.writeKey(s, FindKey(OtherKeys(), QStringLiteral("Noname")));
    w.writeKey(s, FindKey(OtherKeys(), QStringLiteral("FootnoteText")));
    WriteResultStore(w, s);
}

PluginTypeProvider& pluginTypeSlot()
{
    static PluginTypeProvider provider;
    return provider;
}

}  // namespace

QString SettingsFilePath() { return appPaths().strSettingsDir + appPaths().strIniFile; }

const QStringList& SettingsUnreadKeys() { return unreadList(); }

QString SettingsDefaultFolder(const QString& section)
{
    for (const FolderDef& f : FolderKeys())
        if (section.compare(QLatin1String(f.section), Qt::CaseInsensitive) == 0)
            return (f.belowPluginRoot ? appPaths().strPluginRootDir : appPaths().strDataRootDir)
                + QLatin1String(f.defaultName);
    return QString();
}

void setPluginTypeProvider(PluginTypeProvider provider) { pluginTypeSlot() = std::move(provider); }

void setPluginProblemProvider(PluginProblemProvider provider) { pluginProblemSlot() = std::move(provider); }

const QString& SettingsLoadProblem() { return loadState().problem; }

uint8_t SettingsPluginType(const QString& path)
{
    const PluginTypeProvider& provider = pluginTypeSlot();
    if (provider)
        return provider(path);
    // Without the plug-in host's classifier every plug-in path counts as a program.
    return path.size() < 3 ? 0 : 1;
}

int16_t fkt_FileLoadSettingsIni()
{
    return TrapErrors<int16_t>("fkt_FileLoadSettingsIni", -1, [&]() -> int16_t {
        const QString file = SettingsFilePath();
        ReadAll(file);
        LoadState& state = loadState();
        if (state.problem.isEmpty() && unreadList().isEmpty())
            return fkt_FileExists(file) ? 1 : 0;
        // The box speaks the language the file sets (or the default one): the read is made again in it.
        if (TextOffsetForLanguage(appSettings().bytLanguage) != intTextOffset()) {
            sub_SystemApplyLanguage(appSettings().bytLanguage, appSettings().bytHelpLanguage);
            ReadAll(file);
        }
        // The file is written at the end: what could not be read is kept first, and the box says where.
        state.damaged = true;
        const QString copy = IniKeepDamagedCopy(file);
        state.copied = !copy.isEmpty();
        QStringList parts;
        if (!state.problem.isEmpty())
            parts << state.problem;
        if (!unreadList().isEmpty())
            parts << IniText(kTextValuesUnusable, {QDir::toNativeSeparators(file)}) + kLineBreak + unreadList().join(kLineBreak);
        parts << IniDamagedCopyText(file, copy);
        sub_SystemMsgBox(fkt_SystemGetText(kTextLoadError) + kLineBreak + kLineBreak + parts.join(kLineBreak + kLineBreak),
                         vbCritical, fkt_SystemGetText(kTextLoadErrorTitle), 0);
        return fkt_FileExists(file) ? 1 : 0;
    });
}

int16_t fkt_FileSaveTormIni()
{
    TrapOptions options;
    options.headTextNumber = 7421;
    options.separator = QStringLiteral(": ");
    return TrapErrors<int16_t>(
        "fkt_FileSaveTormIni", -1,
        [&]() -> int16_t {
            const QString& dir = appPaths().strSettingsDir;
            if (!fkt_FileFolderExists(dir))
                fkt_FileCreatePath(dir, 0);
            const QString file = SettingsFilePath();
            LoadState& state = loadState();
            // A file that could not be read whole is never written over before a copy of it is kept;
            // without a copy (and never over what is no regular file) it stays as it is, as the start
            // said: nothing is written, and nothing more is said.
            if (state.damaged && !state.copied && PlatformFileProblem(file) != FileOpenProblem::Missing) {
                if (state.notAFile || IniKeepDamagedCopy(file).isEmpty())
                    return 0;
                state.copied = true;
            }
            // Every key goes to the file in one replacement: an interrupted save leaves the old file.
            // A file that was no settings file is written anew; of a file cut short, what is left of
            // its last line goes.
            IniWriteBatch batch(file, state.writeAnew ? IniWriteBatch::Replace : IniWriteBatch::Edit);
            if (state.dropCutLine)
                IniEngine::instance().dropUnendedLastLine(file);
            WriteAll(file);
            if (!batch.commit())
                RaiseFileWriteError(file);
            state.writeAnew = false;
            state.dropCutLine = false;
            return 1;
        },
        options);
}

}  // namespace tormelle
