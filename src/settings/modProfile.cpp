#include "settings/modProfile.h"

#include "toolbox/modCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace tormelle {

namespace {

QStringList ReadLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = FromAnsi(f.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IsKey(const QString& line, const QString& key, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    if (line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

}  // namespace

QString fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          const QString& file)
{
    bool inSection = false;
    for (const QString& line : ReadLines(file)) {
        QString name;
        if (IsSection(line, &name)) {
            inSection = name.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && IsKey(line, key, &value))
            return value;
    }
    return defaultValue;
}

int fkt_SystemWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                        const QString& file)
{
    QStringList lines = ReadLines(file);
    qsizetype sectionLine = -1;
    qsizetype lastKeyLine = -1;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (IsSection(lines[i], &name)) {
            if (sectionLine >= 0)
                break;
            if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                lastKeyLine = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (IsKey(lines[i], key, nullptr)) {
            lines[i] = key + QLatin1Char('=') + value;
            done = true;
        } else if (lines[i].contains(QLatin1Char('='))) {
            lastKeyLine = i;
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
        } else {
            lines.insert(lastKeyLine + 1, key + QLatin1Char('=') + value);
        }
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    const QByteArray bytes = ToAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (out.write(bytes) != bytes.size())
        return 0;
    return out.commit() ? -1 : 0;
}

}  // namespace tormelle
