/*
 * Holds the logic behind the general settings without touching a widget: it builds the port
 * choice, checks and bounds typed numbers, words the texts to show, prepares the autostart link
 * and ties colour entries to their settings. Most functions turn plain values into plain values.
 * GeneralSettingsTakeActions and GeneralSettingsColourField instead work directly on the shared
 * AppSettings. GeneralSettingsWholeNumber is the common number check beneath the port fields, the
 * port value and the action rows.
 */
#include "shell/modGeneralSettings.h"

#include "measmode/modDataActions.h"
#include "platform/PlatformShell.h"
#include "records/AppSettings.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <limits>

namespace tormelle {

namespace {

constexpr int kFixedComPorts = 14;
constexpr int kTextEthernet = 3011;
constexpr int kTextCom = 3014;
constexpr int kTextNone = 3082;

/// A field of the port-list text that must be a number.
int16_t PortField(const QString& text)
{
    // Text that is no whole number and a number outside 16 bits raise the same error, so the cast
    // below cannot cut anything off.
    qint64 value = 0;
    if (!GeneralSettingsWholeNumber(text, &value) || value < std::numeric_limits<int16_t>::min()
        || value > std::numeric_limits<int16_t>::max())
        RaiseRuntimeError(kErrTypeMismatch);
    return static_cast<int16_t>(value);
}

}  // namespace

// Entry numbers depend on plc: COM3 is 3 with it and 2 without, while Ethernet is -1 in both
// cases. The progress record is kept up to date during the work, so that after a raised error the
// caller can still read the stage, the loop positions and the last text.
PortList GeneralSettingsPortList(const QString& portListText, int16_t useRegPorts, int16_t currentValue, bool plc,
                                 PortListProgress* progress)
{
    PortListProgress local;
    PortListProgress& p = progress ? *progress : local;
    p = PortListProgress{};
    PortList list;
    auto add = [&](const QString& text, int16_t number) {
        p.lastText = text;
        list.entries.push_back(PortListEntry{text, number});
    };
    // Number 0 is free for "none" only with plc, where COM1 is 1; without plc, 0 already means
    // COM1.
    if (plc)
        add(fkt_SystemGetText(kTextNone), 0);
    add(fkt_SystemGetText(kTextEthernet), -1);
    const QString separator(kComPortListSeparator);
    p.lastText = portListText;
    // The count is read even when useRegPorts is 0, so an unreadable count raises an error in that
    // case too.
    const int16_t count = PortField(fkt_FormatExtractSpecParameter(portListText, 1, false, separator));
    // Field numbers reach 255 at most: a longer list cannot be read.
    if (count < 0 || count > 127)
        RaiseRuntimeError(kErrSubscript);
    if (count != 0 && useRegPorts != 0) {
        // Field 1 is the count, then each port takes two fields, number and name: port 1 uses
        // fields 2 and 3, port 2 fields 4 and 5. The limit of 127 makes the last field 255, which
        // still fits the uint8_t index.
        for (int i = 1; i <= count; ++i) {
            p.outer = i;
            p.lastText = fkt_FormatExtractSpecParameter(portListText, static_cast<uint8_t>(2 * i), false, separator);
            const int16_t n = PortField(p.lastText);
            const QString name = fkt_FormatExtractSpecParameter(portListText, static_cast<uint8_t>(2 * i + 1), false, separator);
            add(TextWith(kTextCom, QString::number(n)) + QStringLiteral("  -  ") + name,
                static_cast<int16_t>(plc ? n : n - 1));
        }
        p.stage = 1;
        const int m = static_cast<int>(list.entries.size());
        // Exchange sort by number that leaves entry 0 in place. Without plc, numbers -1, 4, 2, 0
        // become -1, 2, 4, 0, then -1, 0, 4, 2 and finally -1, 0, 2, 4.
        for (int a = 1; a <= m - 2; ++a) {
            p.outer = a;
            for (int b = a + 1; b <= m - 1; ++b) {
                p.inner = b;
                if (list.entries[static_cast<size_t>(b)].number < list.entries[static_cast<size_t>(a)].number)
                    std::swap(list.entries[static_cast<size_t>(a)], list.entries[static_cast<size_t>(b)]);
            }
        }
    } else {
        for (int n = 1; n <= kFixedComPorts; ++n)
            add(TextWith(kTextCom, QString::number(n)), static_cast<int16_t>(plc ? n : n - 1));
    }
    p.stage = 2;
    // The first entry with the current number wins if a number occurs twice.
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].number == currentValue) {
            list.selected = static_cast<int>(i);
            return list;
        }
    p.stage = 3;
    // With plc the fallback is position 1, where Ethernet was added behind "none".
    if (plc) {
        list.selected = 1;
        return list;
    }
    p.stage = 4;
    // Without plc the fallback is the first COM entry, skipping Ethernet at position 0. If no
    // number is 0 or more, selected keeps its initial value.
    for (size_t i = 1; i < list.entries.size(); ++i)
        if (list.entries[i].number >= 0) {
            list.selected = static_cast<int>(i);
            break;
        }
    return list;
}

// Accepts surrounding blanks, one sign and ASCII digits: " +5 " gives 5, while "-", "1e3" and "1
// 2" are refused. On these refusals the caller's value is left untouched.
bool GeneralSettingsWholeNumber(const QString& text, qint64* value)
{
    const QString t = text.trimmed();
    qsizetype start = 0;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        start = 1;
    // Eighteen digits at most always fit a qint64, so the conversion below cannot overflow.
    if (t.size() <= start || t.size() - start > 18)
        return false;
    for (qsizetype i = start; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    *value = t.toLongLong(&ok);
    return ok;
}

// The fallback is returned as given, without a check against the port range.
int32_t GeneralSettingsPortValue(const QString& text, int32_t fallback)
{
    qint64 value = 0;
    if (GeneralSettingsWholeNumber(text, &value) && value >= kPortMinimum && value <= kPortMaximum)
        return static_cast<int32_t>(value);
    return fallback;
}

int16_t GeneralSettingsClamp(qint64 value, int16_t minimum, int16_t maximum)
{
    // Clamping comes before narrowing: 40000 with a maximum of 100 gives 100, whereas a cast first
    // would make it -25536 and yield the minimum. The minimum must not exceed the maximum.
    return static_cast<int16_t>(std::clamp<qint64>(value, minimum, maximum));
}

QString GeneralSettingsDecimalSeparatorText(const QString& separator)
{
    if (separator == QLatin1String(","))
        return separator + fkt_SystemGetText(6204);
    if (separator == QLatin1String("."))
        return separator + fkt_SystemGetText(6205);
    return separator;
}

int GeneralSettingsListPosition(qint64 value, int count, int defaultPosition)
{
    // With a count of 3, values 0 to 2 pass and 3 gives the default, which is not checked itself.
    return value >= 0 && value < count ? static_cast<int>(value) : defaultPosition;
}

QString ActionSelectionText(int selection)
{
    return selection >= 0 && selection <= 2 ? fkt_SystemGetText(4509 + selection) : QString();
}

QString ActionProtocolText(int protocol) { return fkt_SystemGetText(protocol != 0 ? 4513 : 4512); }

bool ActionRowsSaveEveryCycle(const std::vector<ActionRowValues>& rows)
{
    // One checked row with exactly these texts is enough. The comparison is by text, so "01" does
    // not count as "1".
    for (const ActionRowValues& row : rows)
        if (row.checked && row.selection == QLatin1String("0") && row.sequence == QLatin1String("1")
            && row.protocol == QLatin1String("1"))
            return true;
    return false;
}

void GeneralSettingsTakeActions(const std::vector<ActionRowValues>& rows)
{
    AppSettings& s = appSettings();
    // Unreadable text becomes 0 and numbers are held to a byte: 300 gives 255, -1 gives 0.
    auto byteOf = [](const QString& text) {
        qint64 value = 0;
        if (!GeneralSettingsWholeNumber(text, &value))
            return uint8_t{0};
        return static_cast<uint8_t>(std::clamp<qint64>(value, 0, 255));
    };
    // The action array must have its new size before the loop writes to it by index.
    sub_DataRedimActions(static_cast<int16_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        ActionEntry& entry = s.arrActions[i];
        const ActionRowValues& row = rows[i];
        entry.Active = row.checked ? 1 : 0;
        entry.Selection = byteOf(row.selection);
        entry.Sequence = byteOf(row.sequence);
        entry.Protocol = byteOf(row.protocol);
        entry.Execute = fkt_FileGetAbsPath(row.tag);
        // The kind is determined from the absolute path stored just before, so these two lines
        // must keep their order.
        entry.PluginKind = fkt_FileGetPluginType(entry.Execute);
        // The values now stand for what the dialog showed.
        entry.unreadKeys.clear();
    }
}

// Asks only when the port changes between Ethernet (-1) and a COM port (0 or more) while devices
// exist. Going from -1 to 2 with three devices and no members uses text 3141 and caption 3146;
// going from COM port 0 to 2 asks nothing. Message and caption are written only when the answer is
// true.
bool GeneralSettingsInterfaceQuestion(int16_t newPort, int16_t oldPort, int deviceCount, int memberCount,
                                      QString* message, QString* caption)
{
    if (deviceCount <= 0)
        return false;
    int textA = 0;
    if (newPort >= 0 && oldPort == -1)
        textA = 3141;
    else if (newPort == -1 && oldPort >= 0)
        textA = 3147;
    else
        return false;
    QString text = TextWith(textA, kLineBreak) + kLineBreak;
    if (memberCount > 0)
        text += fkt_SystemGetText(3142) + kLineBreak;
    text += kLineBreak + fkt_SystemGetText(3143) + kLineBreak + kLineBreak + fkt_SystemGetText(3144) + kLineBreak;
    *message = text;
    *caption = fkt_SystemGetText(memberCount > 0 ? 3145 : 3146);
    return true;
}

QString MeasmodeAutostartLinkName()
{
    return QStringLiteral("Autostart ") + appPaths().strProductTitle + QStringLiteral(" - Measurement Mode");
}

QString MeasmodeAutostartFolder()
{
    const QString name = fkt_RegistryGetStartupFolder();
    const QString parent = PlatformAutostartParentFolder();
    // Both parts are needed: an empty parent would make QDir stand for the current directory.
    if (name.isEmpty() || parent.isEmpty())
        return QString();
    return QDir(parent).filePath(name);
}

// Returns 1 when the link was made and 0 when it failed or no folder is known. The link starts
// this same executable with "+" as its only argument.
int16_t fkt_GeneralSettingsCreateAutostartLink()
{
    const QString folder = MeasmodeAutostartFolder();
    if (folder.isEmpty())
        return 0;
    return PlatformCreateShellLink(folder, MeasmodeAutostartLinkName(), QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("+")})
        ? 1
        : 0;
}

const std::vector<ColourSetting>& GeneralSettingsColours()
{
    // The position in this table is the index GeneralSettingsColourField expects: entry 4,
    // pboColorCursor2, belongs to lngCursorColor2. A new or moved entry needs the same change in
    // that switch.
    static const std::vector<ColourSetting> colours = {
        {"pboColorPlot1", "labColorPlot1", 3100, 6211, "", 32768, false},
        {"pboColorPlot2", "labColorPlot2", 3101, 6212, "", 255, false},
        {"pboColorPlot3", "labColorPlot3", 3113, 6217, "", 12632256, false},
        {"pboColorCursor1", "labColorCursor1", 3102, 6210, "1", 16776960, false},
        {"pboColorCursor2", "LabColorCursor2", 3103, 6210, "2", 8388608, true},
        {"pboColorBackground1", "LabColorBackground1", 3104, 6213, "", 16777215, false},
        {"pboColorGrid1", "LabColorGrid1", 3105, 6214, "", 12632256, false},
        {"pboColorWindow1", "LabColorWindow1", 3106, 6215, "", 0, false},
        {"pboColorRefCurve", "labColorRefCurve", 3126, 6218, "", 4194432, false},
        {"pboColorRefMinMaxCurve", "labColorRefMinMaxCurve", 3127, 6218, "", 32896, false},
        {"pboColorHuellCurve", "labColorHuellCurve", 3128, 6220, "", 8454016, false},
        {"pboColorTrendCurve", "labColorTrendCurve", 3129, 6219, "", 16744576, false},
    };
    return colours;
}

// Hands out a reference into the shared settings, so assigning to it changes the setting at once.
// An index outside 0 to 11 raises the subscript error.
int32_t& GeneralSettingsColourField(int index)
{
    AppSettings& s = appSettings();
    switch (index) {
    case 0: return s.lngPlotColor1;
    case 1: return s.lngPlotColor2;
    case 2: return s.lngPlotColor3;
    case 3: return s.lngCursorColor1;
    case 4: return s.lngCursorColor2;
    case 5: return s.lngBackgroundColor1;
    case 6: return s.lngGridColor1;
    case 7: return s.lngWindowColor1;
    case 8: return s.lngReferenceCurveColor;
    case 9: return s.lngReferenceCurveColorMinMax;
    case 10: return s.lngEnvelopeColor;
    case 11: return s.lngTrendCurveColor;
    default: RaiseRuntimeError(kErrSubscript);
    }
}

}  // namespace tormelle
