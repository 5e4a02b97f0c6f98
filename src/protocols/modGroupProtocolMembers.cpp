#include "protocols/modGroupProtocolMembers.h"

#include "evaluation/modHkBandUtil.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace tormelle {

namespace {

constexpr int kTextTrendLimit = 4869;  ///< "NOK (limit reach.: %%)"
constexpr int kTextChecksum = 4838;
const QString kComma = QStringLiteral(",");

QString Word(const QString& keyword) { return fkt_FormatConvertExpressionToEnglish(keyword); }

QString Field(const QString& text, int n) { return fkt_FormatExtractSpecParameter(text, static_cast<uint8_t>(n), false, kComma); }

/// One key of the file, cut to its longest length.
QString Key(const QString& file, const QString& section, const char* key, int32_t length,
            const QString& defaultValue = QString())
{
    QString value;
    fkt_SystemGetPrivateProfileString(section, QLatin1String(key), defaultValue, value, length, file);
    return value;
}

/// The highest m of a section "A<m>" that the file holds (0 when none or the file is not there).
qint64 HighestMemberSection(const QString& file)
{
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
    if (!doc)
        return 0;
    qint64 highest = 0;
    for (const QByteArray& name : doc->sectionNames()) {
        if (name.size() < 2 || (name.at(0) != 'A' && name.at(0) != 'a'))
            continue;
        bool ok = false;
        const qint64 m = name.mid(1).toLongLong(&ok);
        if (ok && m > highest && name.mid(1) == QByteArray::number(m))
            highest = m;
    }
    return highest;
}

/// The trend column from the trend setting and the trend result; numeric gets the result as stored
/// when the setting is 1 or more.
QString TrendText(const QString& setting, const QString& result, QString* numeric)
{
    if (setting == QLatin1String("NV"))
        return Word(setting);
    if (setting == QLatin1String("AUS"))
        return Word(setting);
    if (!IsNumeric(setting))
        return QString();  // a word the writer never stores: shown as nothing
    const double value = Val(setting);
    if (value == 0)
        return Word(QStringLiteral("AUS"));
    if (value < 1)
        return QString();
    *numeric = result;
    if (!IsNumeric(result))
        return Word(result);
    const auto flags = static_cast<uint8_t>(CLng(Val(result)) & 0x7);
    if (flags == 0)
        return Word(QStringLiteral("IO"));
    return TextWith(kTextTrendLimit, fkt_HkGetWindowFlagNames(flags));
}

/// The RBD or BPD column from its switch and its result.
QString SwitchedText(const QString& setting, const QString& result)
{
    if (setting.isEmpty() || setting == QLatin1String("NV"))
        return Word(QStringLiteral("NV"));
    if (!IsNumeric(setting))
        return QString();  // a word the writer never stores: shown as nothing
    const double value = Val(setting);
    if (value == 0)
        return Word(QStringLiteral("AUS"));
    if (value == 1)
        return Word(result);
    return QString();
}

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

}  // namespace

int ProtocolResultIcon(const QString& resultText)
{
    if (resultText == Word(QStringLiteral("IO")))
        return 1;
    if (resultText == Word(QStringLiteral("IOW")))
        return 3;
    return 2;
}

QString GroupMemberPath(const QString& groupFile, const QString& memberPath)
{
    if (memberPath.contains(QLatin1Char(':')))
        return QString();
    QString path = memberPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 3 || !IsNumeric(parts[1]) || !IsNumeric(parts[2]))
        return QString();
    // Every part after the leading separator names a folder or the file itself.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].isEmpty() || parts[i] == QLatin1String(".") || parts[i] == QLatin1String(".."))
            return QString();
    QString group = groupFile;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString day = QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[2] + QLatin1Char('/');
    const qsizetype at = group.indexOf(day);
    if (at < 0)
        return QString();
    const QString archive = groupFile.left(at);
    QString joined = archive + QDir::toNativeSeparators(path);
    if (archive.isEmpty() || !IsSeparator(joined.at(archive.size())) || !FilePathIsBelow(joined, archive))
        return QString();
    return joined;
}

QString GroupProtocolDamage(const QString& groupFile)
{
    FileCheck check(groupFile);
    QByteArray bytes;
    if (!check.readWhole(&bytes))
        return check.message();
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(groupFile);
    QByteArray devices;
    if (!doc || !doc->value("GROUPA", "Devices", &devices)) {
        check.missing(QStringLiteral("GROUPA"), QStringLiteral("Devices"));
        return check.message();
    }
    const QString first = Field(FromAnsi(devices), 1);
    if (!check.wholeNumber(QStringLiteral("GROUPA"), QStringLiteral("Devices"), first, 0, INT32_MAX))
        return check.message();
    return {};
}

int ReadGroupProtocolMembers(const QString& groupFile, const std::function<void(const GroupMemberRow&)>& add)
{
    int n = 0;
    const QString devices = Key(groupFile, QStringLiteral("GROUPA"), "Devices", 25, QStringLiteral("0,0"));
    const QString first = Field(devices, 1);
    // A whole number only, as the damage check takes it: a fraction or an exponent is refused here as
    // there (a negative count reads as no member).
    int64_t members = 0;
    if (!first.isEmpty()) {
        FileCheck check(groupFile);
        if (!check.wholeNumber(QStringLiteral("GROUPA"), QStringLiteral("Devices"), first, INT32_MIN, INT32_MAX,
                               &members))
            RaiseRuntimeError(kErrTypeMismatch, check.message());
    }
    // A forged member count cannot make the walk go on past the sections the file holds.
    const qint64 last = std::min<qint64>(members, HighestMemberSection(groupFile));
    for (qint64 m = 1; m <= last; ++m) {
        const QString section = QStringLiteral("A") + QString::number(m);
        const QString result = Key(groupFile, section, "Result", 50);
        if (result.isEmpty())
            continue;
        const QString settings = Key(groupFile, section, "Settings", 50);
        GroupMemberRow row;
        QStringList& c = row.cells;
        c.reserve(kGroupMemberColumns);
        c << Word(Field(result, 1)) << Word(Field(result, 4)) << Word(Field(result, 5)) << Word(Field(result, 6))
          << Word(Field(result, 2));
        QString trendNumeric;
        c << TrendText(Field(settings, 2), Field(result, 3), &trendNumeric);
        c << SwitchedText(Field(settings, 7), Field(result, 7));
        c << SwitchedText(Field(settings, 9), Field(result, 8));
        c << Key(groupFile, section, "Time", 25) << Key(groupFile, section, "ProgramName", 13)
          << Key(groupFile, section, "ProgramNo", 3) << Key(groupFile, section, "Caption", 11)
          << Key(groupFile, section, "GroupCaption", 17) << Key(groupFile, section, "Device", 11)
          << Key(groupFile, section, "Remark", 65);
        const QString memberPath = GroupMemberPath(groupFile, Key(groupFile, section, "Path", 257));
        c << fkt_FileGetFileName(memberPath) << memberPath << Field(settings, 2) << trendNumeric << Field(settings, 3);
        row.icon = ProtocolResultIcon(c.at(0));
        add(row);
        ++n;
    }
    return n;
}

QString GroupProtocolChecksumText(const QString& groupFile)
{
    return fkt_SystemGetText(kTextChecksum) + QStringLiteral(": ") + ChecksumVerdictText(fkt_ToolsControlChecksumOK(groupFile));
}

}  // namespace tormelle
