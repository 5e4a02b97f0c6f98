#include "toolbox/modTips.h"

#include "toolbox/AppPaths.h"
#include "platform/PlatformFiles.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tormelle {

TipState& tipState()
{
    static TipState state;
    return state;
}

void resetTipState() { tipState() = TipState{}; }

QString TipFilePath(bool protocolTips, int language)
{
    const char* code = language == 0 ? "DE" : language == 1 ? "EN" : language == 2 ? "FR" : "IT";
    return appPaths().strProgramDir + (protocolTips ? QStringLiteral("/System/TipProtocol") : QStringLiteral("/System/TipProgram"))
        + QLatin1String(code) + QStringLiteral(".txt");
}

namespace {

constexpr int kTextTipFileUnreadable = 9851;  ///< "The tip file '%%' cannot be read: %%"

}  // namespace

int16_t LoadTips(const QString& filePath, QString* problem)
{
    if (filePath.isEmpty())
        return 0;
    // Only a regular file is read; a missing one is the window's "not found" line, anything else in
    // its place is named.
    QByteArray bytes;
    QString why;
    if (!fkt_FileReadRegular(filePath, &bytes, &why)) {
        if (problem && PlatformFileProblem(filePath) != FileOpenProblem::Missing)
            *problem = TextWith(kTextTipFileUnreadable, QDir::toNativeSeparators(filePath), why);
        return 0;
    }
    // Nothing of a damaged file becomes a tip.
    if (const int line = LineNotText(bytes); line > 0) {
        if (problem)
            *problem = TextWith(kTextTipFileUnreadable, QDir::toNativeSeparators(filePath),
                                TextWith(kTextLineNotText, QString::number(line)));
        return 0;
    }
    // A file without one tip (empty, or blanks and line ends only) is no tip file anyone meant.
    if (bytes.trimmed().isEmpty()) {
        if (problem)
            *problem = TextWith(kTextTipFileUnreadable, QDir::toNativeSeparators(filePath), fkt_SystemGetText(kTextFileEmpty));
        return 0;
    }
    // One tip a line; a line break at the end of the file does not make a further tip.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        tipState().arrTips.append(FromAnsi(line));
    }
    subProtocolTipNextTip();
    return -1;
}

void subProtocolTipNextTip()
{
    TipState& s = tipState();
    ++s.lngCurrentTip;
    if (s.lngCurrentTip > s.arrTips.size())
        s.lngCurrentTip = 1;
}

QString CurrentTipText()
{
    const TipState& s = tipState();
    if (s.arrTips.isEmpty() || s.lngCurrentTip < 1 || s.lngCurrentTip > s.arrTips.size())
        return {};
    return s.arrTips.at(s.lngCurrentTip - 1);
}

QString TipFileMissingText(const QString& filePath)
{
    return QStringLiteral("Die Datei ") + filePath + QStringLiteral(" wurde nicht gefunden!");
}

}  // namespace tormelle
