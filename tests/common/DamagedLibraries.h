#pragma once
// Damaged copies of a plug-in library, each with the text that refuses it by name: the spreadsheet
// plug-in cut short as a full disk leaves it, built for another processor, and a library of the
// other system. For the tests of every path that looks at a plug-in before it is used (the data
// actions, the export dialog, the plug-in properties). The test target uses the test plug-ins
// (tormelle_use_test_plugins), which gives it TEST_SHEETWRITER_LIBRARY_PATH.

#include "common/TestSupport.h"
#include "measmode/modDataActions.h"
#include "toolbox/modText.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace tormelle::test {

struct DamagedLibraryCase {
    const char* what;
    QString path;  ///< the damaged copy, below the temporary root
    int text;      ///< the text that names it (kTextPluginCutShort, kTextPluginOtherSystem)
};

/// Writes the damaged copies below the temporary root's folder "plugins".
inline std::vector<DamagedLibraryCase> DamagedLibraryCases()
{
    QFile whole(QStringLiteral(TEST_SHEETWRITER_LIBRARY_PATH));
    const QByteArray bytes = whole.open(QIODevice::ReadOnly) ? whole.readAll() : QByteArray();
    QByteArray otherProcessor = bytes;
    if (otherProcessor.size() > 18)
        otherProcessor[18] = 40;  // the ELF machine: ARM
    // The head of a Windows library: the DLL flag in a header without sections.
    const QByteArray windowsLibrary = QByteArray("MZ") + QByteArray(0x3A, '\0') + QByteArray("\x40\0\0\0", 4)
        + QByteArray("PE\0\0", 4) + QByteArray(18, '\0') + QByteArray("\x02\x20", 2) + QByteArray(40, '\0');
    std::vector<DamagedLibraryCase> cases = {
        {"cut to 5000 bytes", writeTempFile(QStringLiteral("plugins/SheetWriter.so"), bytes.left(5000)), kTextPluginCutShort},
        {"cut in half", writeTempFile(QStringLiteral("plugins/Half.so"), bytes.left(bytes.size() / 2)), kTextPluginCutShort},
        {"another processor", writeTempFile(QStringLiteral("plugins/Other.so"), otherProcessor), kTextPluginOtherSystem},
    };
#ifndef _WIN32
    cases.push_back({"a Windows library", writeTempFile(QStringLiteral("plugins/Windows.dll"), windowsLibrary),
                     kTextPluginOtherSystem});
#endif
    return cases;
}

/// A file that is no plug-in at all, with the reason the plug-in messages give for it.
struct NoPluginCase {
    const char* what;
    QString path;    ///< below the temporary root's folder "plugins"
    QString reason;  ///< in the language set when made
};

/// An empty file, random bytes and a picture, none of them executable.
inline std::vector<NoPluginCase> NoPluginFileCases()
{
    QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    picture += QByteArray(200, '\x40');
    return {
        {"empty", writeTempFile(QStringLiteral("plugins/empty.so"), QByteArray()), fkt_SystemGetText(9833)},
        {"random bytes", writeTempFile(QStringLiteral("plugins/random.so"), QByteArray(4000, '\x9c')), fkt_SystemGetText(9890)},
        {"a picture", writeTempFile(QStringLiteral("plugins/picture.png"), picture), fkt_SystemGetText(9890)},
    };
}

}  // namespace tormelle::test
