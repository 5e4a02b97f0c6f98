/*
 * Cleans one file name part in passes over a copy: single characters, then the ending, then
 * reserved device names.
 */
#include "toolbox/modFileNames.h"

#include <QStringList>

namespace tormelle {

QString FileSafeNamePart(const QString& text)
{
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QStringLiteral("_");
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Replacing the last character is enough: "a.." becomes "a._". Empty text fails both tests, so
    // the index never becomes -1.
    if (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out[out.size() - 1] = QLatin1Char('_');
    static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                         QStringLiteral("NUL")};
    // Windows reserves device names even before an extension, so "nul.tar.gz" is tested as "NUL"
    // and becomes "_nul.tar.gz".
    const QString stem = out.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    // The length test comes first to keep at(3) in range; "COM10" passes unchanged.
    const bool numbered = stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
                          && stem.at(3) >= QLatin1Char('1') && stem.at(3) <= QLatin1Char('9');
    if (reserved.contains(stem) || numbered)
        out.prepend(QLatin1Char('_'));
    return out;
}

}  // namespace tormelle
