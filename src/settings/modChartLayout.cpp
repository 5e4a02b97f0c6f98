#include "settings/modChartLayout.h"

#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QList>
#include <QPair>

namespace tormelle {

namespace {

constexpr int kTextNoChartLayout = 9587;  ///< "It holds none of the sections [Devices], [Display] and [Setting0] ..."
/// "The chart layout file '%%' was not written anew and keeps what it held, because this value of the user settings file '%%' cannot be used:"
constexpr int kTextLayoutNotWritten = 9871;
constexpr int kTextChartLayoutTitle = 9887;  ///< "Chart Layout"

const QString kFileName = QStringLiteral("PlotTuner.ini");

QString DevicesKey()
{
    return appPaths().strRegRoot.isEmpty() ? RegistryProgramRoot() + QStringLiteral("\\Measmode\\Devices") : appPaths().strRegMeasDevices;
}
QString DisplayKey()
{
    return appPaths().strRegRoot.isEmpty() ? RegistryProgramRoot() + QStringLiteral("\\Measmode\\Display") : appPaths().strRegMeasDisplay;
}
QString SettingKey() { return DisplayKey() + QStringLiteral("\\Setting0"); }

/// The layout file found damaged at start-up is kept as a copy before the end writes it anew.
DamagedFileGuard& layoutGuard()
{
    static DamagedFileGuard guard;
    return guard;
}

// Reads one value of the file; false when it is not a number from 0 to 255.
bool ReadByte(const QString& file, const QString& section, const QString& key, const QString& defaultValue,
              int32_t* out)
{
    QString text;
    fkt_SystemGetPrivateProfileString(section, key, defaultValue, text, 250, file);
    // A whole number only: a fraction is no value of these keys (it was rounded).
    int64_t value = 0;
    if (!FileWholeNumber(text, 0, 255, &value))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// A registry value of the layout as a byte: values outside 0 to 255 become the nearest of the two.
// A value that is no number stops the write of the file; the user is told which one (a notice
// where nobody attends the end), and the file keeps what it held.
bool ReadRegistryByte(const QString& subkey, const QString& name, int32_t defaultValue, int* out)
{
    int32_t value = 0;
    if (!RegistryTryReadLong(kHkeyCurrentUser, subkey, name, defaultValue, &value)) {
        const auto [section, key] = RegistryStoreEntryName(subkey, name);
        const QString stored = fkt_RegistryReadString(kHkeyCurrentUser, subkey, name, QString());
        sub_SystemMsgBox(IniText(kTextLayoutNotWritten,
                                 {QDir::toNativeSeparators(ChartLayoutFilePath()),
                                  QDir::toNativeSeparators(registryStore().fileName())})
                             + kLineBreak + IniBadWholeText(section, key, IniValueShown(stored), 0, 255),
                         vbOKOnly | vbExclamation, fkt_SystemGetText(kTextChartLayoutTitle), 0);
        return false;
    }
    *out = value < 0 ? 0 : (value > 255 ? 255 : value);
    return true;
}

}  // namespace

QString MeasmodeDisplayKey() { return DisplayKey(); }

QString ChartLayoutFilePath() { return appPaths().strSettingsDir + kFileName; }

int16_t fkt_FileWriteChartLayout()
{
    const QString& dir = appPaths().strSettingsDir;
    if (!fkt_FileFolderExists(dir))
        fkt_FileCreatePath(dir, 0);
    int count = 0;
    int scaling = 1;
    int mode = 1;
    if (!ReadRegistryByte(DevicesKey(), QStringLiteral("Count"), 0, &count)
        || !ReadRegistryByte(DisplayKey(), QStringLiteral("Scaling"), 1, &scaling))
        return -1;
    QString positions;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("Device") + QString::number(i);
        int position = 0;
        if (!ReadRegistryByte(SettingKey(), name, 0, &position))
            return -1;
        positions += name + QLatin1Char('=') + QString::number(position) + kLineBreak;
    }
    if (!ReadRegistryByte(SettingKey(), QStringLiteral("Mode"), 1, &mode))
        return -1;

    // A file that could not be read whole is never written over before a copy of it is kept.
    if (!layoutGuard().mayWrite(ChartLayoutFilePath()))
        return -1;
    const QString text = kLineBreak + QStringLiteral("[Devices]") + kLineBreak + QStringLiteral("Count=")
        + QString::number(count) + kLineBreak + kLineBreak + QStringLiteral("[Display]") + kLineBreak
        + QStringLiteral("Changed=1") + kLineBreak + QStringLiteral("Scaling=") + QString::number(scaling) + kLineBreak
        + kLineBreak + QStringLiteral("[Setting0]") + kLineBreak + positions + QStringLiteral("Mode=")
        + QString::number(mode) + kLineBreak;
    if (fkt_FileWriteTextFile32(text, ChartLayoutFilePath()) != text.size())
        return -1;
    layoutGuard().clear();
    return 1;
}

int16_t fkt_FileReadChartLayout(ChartLayoutCount countWrite)
{
    const QString file = ChartLayoutFilePath();
    const QString devices = QStringLiteral("Devices");
    const QString display = QStringLiteral("Display");
    const QString setting = QStringLiteral("Setting0");
    // Every value is read and checked first: a damaged file changes nothing of the layout and is
    // named with what is wrong.
    FileCheck check(file);
    // Only a regular file is read: a pipe at its name never blocks the start, and what stands there
    // instead of a file is named.
    QByteArray bytes;
    if (PlatformFileProblem(file) != FileOpenProblem::Missing && check.readWhole(&bytes)) {
        const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
        if (!(doc && (doc->hasSection("Devices") || doc->hasSection("Display") || doc->hasSection("Setting0"))))
            check.fail(fkt_SystemGetText(kTextNoChartLayout));
    }
    QList<QPair<QString, QString>> keys = {{devices, QStringLiteral("Count")},
                                           {display, QStringLiteral("Changed")},
                                           {display, QStringLiteral("Scaling")},
                                           {setting, QStringLiteral("Mode")}};
    const QStringList defaults = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
    QList<int32_t> values;
    for (qsizetype k = 0; k < keys.size() && check.ok(); ++k) {
        int32_t value = 0;
        if (!ReadByte(file, keys[k].first, keys[k].second, defaults[k], &value)) {
            QString text;
            fkt_SystemGetPrivateProfileString(keys[k].first, keys[k].second, defaults[k], text, 250, file);
            check.wholeNumber(keys[k].first, keys[k].second, text, 0, 255);
        }
        values << value;
    }
    const int32_t count = values.value(0);
    for (int i = 1; i <= count && check.ok(); ++i) {
        const QString name = QStringLiteral("Device") + QString::number(i);
        int32_t value = 0;
        if (!ReadByte(file, setting, name, QStringLiteral("0"), &value)) {
            QString text;
            fkt_SystemGetPrivateProfileString(setting, name, QStringLiteral("0"), text, 250, file);
            check.wholeNumber(setting, name, text, 0, 255);
        }
        keys << qMakePair(setting, name);
        values << value;
    }
    if (!check.ok()) {
        // The end writes the file anew: what could not be read is kept first, and the message says where.
        const QString kept = PlatformFileProblem(file) != FileOpenProblem::Missing ? kLineBreak + layoutGuard().keepCopy(file)
                                                                                    : QString();
        sub_SystemMsgBox(check.message() + kept, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextChartLayoutTitle), 0);
        return -1;
    }
    layoutGuard().clear();
    if (countWrite == ChartLayoutCount::Copied)
        sub_RegistryWriteLong(kHkeyCurrentUser, DevicesKey(), QStringLiteral("Count"), values[0]);
    sub_RegistryWriteLong(kHkeyCurrentUser, DisplayKey(), QStringLiteral("Changed"), values[1]);
    sub_RegistryWriteLong(kHkeyCurrentUser, DisplayKey(), QStringLiteral("Scaling"), values[2]);
    std::vector<RegistryKeyValue> positions{{QStringLiteral("Mode"), static_cast<int>(values[3])}};
    for (qsizetype k = 4; k < keys.size(); ++k)
        positions.push_back({keys[k].second, static_cast<int>(values[k])});
    // Every start reads the file: positions the store holds already are not written again.
    if (RegistryKeyHoldsExactly(kHkeyCurrentUser, SettingKey(), positions))
        return 1;
    // No position of an earlier, larger station list may survive.
    sub_RegistryDeleteKey(kHkeyCurrentUser, SettingKey());
    for (const RegistryKeyValue& p : positions)
        sub_RegistryWriteLong(kHkeyCurrentUser, SettingKey(), p.name, p.value.toInt());
    return 1;
}

ChartLayoutGrid ChartLayoutGridOfMode(int mode)
{
    switch (mode) {
    case 1: return {1, 2};
    case 2: return {2, 1};
    case 3: return {3, 1};
    case 4: return {2, 2};
    case 5: return {3, 2};
    case 6: return {4, 2};
    default: return {};
    }
}

}  // namespace tormelle
