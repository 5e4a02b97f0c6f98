// The plug-in host's look at a plug-in file: version text and kind words, and the optional setup
// entry, checked and called in real libraries built for the tests.

#include "common/TestSupport.h"
#include "reports/modPluginHost.h"
#include "toolbox/modServices.h"

#include <QFile>
#include <QLibrary>
#include <QtEndian>
#include <algorithm>
#include <random>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Checks what the plug-in host reads out of a plug-in file and how it finds and calls the optional
// setup entry. The information tests hand a path to fkt_FileGetFileTypeText and compare the texts
// it returns; the damage test sends altered copies of a good library through the same call by way
// of one temporary file. The setup tests install recording UI services first and set them back to
// null at the end. The helper here asks the test library itself how often its entry ran, and gives
// -1 when the symbol cannot be resolved.
int SetupCalls()
{
    QLibrary library(QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    // resolve loads the library if needed, and the QLibrary destructor does not unload it, so the
    // library's counter lives on between two calls.
    auto calls = reinterpret_cast<int (*)()>(library.resolve("TestPluginSetupCalls"));
    return calls ? calls() : -1;
}

}  // namespace

TEST(PluginFileInfo, KindWordsAreTheSameInEveryLanguage)
{
    const std::pair<uint32_t, const char*> table[] = {
        {0, "Unbekannt"}, {1, "Anwendung"}, {2, "Dynamic Link Library (DLL)"}, {3, "Geräte Trieber"},
        {4, "Schriftart"}, {5, "Virtueller Geräte Treiber"}, {6, ""}, {7, "Static Library"}, {8, ""},
    };
    for (const auto& [type, text] : table)
        EXPECT_EQ(PluginFileTypeText(type), QString::fromUtf8(text)) << type;
}

TEST(PluginFileInfo, AFileWithoutVersionBlockIsUnknownWithVersionZero)
{
    const PluginFileInfo info = fkt_FileGetFileTypeText(QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    EXPECT_EQ(info.strPath, QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    EXPECT_TRUE(QStringLiteral(TEST_PLUGIN_PATH_EXPORT).endsWith(info.strFileName));
    EXPECT_FALSE(info.strFileName.contains(QLatin1Char('/')));
    EXPECT_EQ(info.strFileType, QStringLiteral("Unbekannt"));
    EXPECT_EQ(info.strVersion, QStringLiteral("0.0.0.0"));
    // A backslash ends the folder part as a slash does, and a bare name comes back unchanged.
    EXPECT_EQ(fkt_FileGetFileTypeText(QStringLiteral("\\Plug-In\\Sheet.dll")).strFileName, QStringLiteral("Sheet.dll"));
    EXPECT_EQ(fkt_FileGetFileTypeText(QStringLiteral("Sheet.dll")).strFileName, QStringLiteral("Sheet.dll"));
}

TEST(PluginFileInfo, TheProgramsOwnLibrariesCarryTheProgramsVersion)
{
    const QString version = QStringLiteral("%1.%2.%3.0").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH);
    for (const char* path : {TEST_RELAYDOCK_PATH, TEST_SHEETWRITER_LIBRARY_PATH}) {
        SCOPED_TRACE(path);
        const PluginFileInfo info = fkt_FileGetFileTypeText(QString::fromUtf8(path));
        EXPECT_EQ(info.strVersion, version);
        EXPECT_EQ(info.strFileType, QStringLiteral("Dynamic Link Library (DLL)"));
    }
}

TEST(PluginFileInfo, ADamagedLibraryHasNoVersionAndIsReadWithoutHarm)
{
    // The version is read from the file's bytes, never by loading it: cut copies of a library that
    // carries one give "no version"; copies with bytes changed anywhere in the parts read give a
    // version text or none, and never read outside the file.
    const QByteArray good = test::readFile(QStringLiteral(TEST_RELAYDOCK_PATH));
    // Covers the cuts to 63 and 64 bytes and the eight-byte read at 0x28 below.
    ASSERT_GT(good.size(), 64);
    const QString path = test::tempRoot() + QStringLiteral("/damaged.so");
    // Truncate drops the tail of a longer earlier copy, and close puts the bytes on disk before
    // the path is read again.
    const auto versionOf = [&](const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return fkt_FileGetFileTypeText(path).strVersion;
    };
    const QString version = fkt_FileGetFileTypeText(QStringLiteral(TEST_RELAYDOCK_PATH)).strVersion;
    // Without a real version here, the cut copies would pass without proving anything.
    ASSERT_NE(version, QStringLiteral("0.0.0.0"));
    for (const qsizetype length : {qsizetype(0), qsizetype(4), qsizetype(16), qsizetype(63), qsizetype(64),
                                   good.size() / 2, good.size() - 1})
        EXPECT_EQ(versionOf(good.left(length)), QStringLiteral("0.0.0.0")) << "cut to " << length;
    // Bytes changed at random over the header, the section table and the note.
    std::mt19937 random(4720);
    const qint64 tableStart = good.size() > 0x40 ? static_cast<qint64>(qFromLittleEndian<quint64>(good.constData() + 0x28)) : 0;
    // The fixed seed repeats the same 400 x 8 = 3200 changes in each run. Even rounds hit the
    // first 64 bytes, odd rounds the part from the table start to the end.
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        for (int k = 0; k < 8; ++k) {
            const qsizetype region = round % 2 == 0 ? 0x40 : bytes.size() - tableStart;
            const qsizetype base = round % 2 == 0 ? 0 : tableStart;
            // The lower bound of 1 keeps the modulo from dividing by zero when the region is
            // empty.
            const qsizetype at = base + static_cast<qsizetype>(random() % static_cast<unsigned>(std::max<qsizetype>(region, 1)));
            if (at >= 0 && at < bytes.size())
                bytes[at] = static_cast<char>(random());
        }
        const QString read = versionOf(bytes);
        EXPECT_EQ(read.split(QLatin1Char('.')).size(), 4) << read.toStdString();
    }
    QFile::remove(path);
}

TEST(PluginSetup, OnlyALoadableLibraryWithTheSetupEntryHasOne)
{
    installRecordingUiServices();
    // The answer is -1 for yes and 0 for no.
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_SETUP)), -1);
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)), 0);
    EXPECT_EQ(fkt_FileHasPluginSetup(test::tempRoot() + QStringLiteral("/missing.so")), 0);
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral("ab")), 0);
    setUiServices(nullptr);
}

TEST(PluginSetup, TheCallReachesTheEntryWithZeroArgumentsAndLeavesTheLibraryLoaded)
{
    installRecordingUiServices();
    // The count is compared with its earlier value, because the library may have been called
    // before in this process.
    const int before = SetupCalls();
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_SETUP)), -1);
    EXPECT_EQ(SetupCalls(), before + 1);
    EXPECT_TRUE(QLibrary(QStringLiteral(TEST_PLUGIN_PATH_SETUP)).isLoaded());
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_EXPORT)), 0);
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral("x")), 0);
    setUiServices(nullptr);
}
