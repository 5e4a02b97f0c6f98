/*
 * Compares the program's ini files with what Python's configparser makes of them. The program
 * first writes its settings, a parameter file with a checksum and the chart layout. Python then
 * reads each one in a process of its own and returns the content as JSON, and each value in it is
 * looked up again through IniEngine. Without python3 the test is skipped.
 */
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/modChartLayout.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Python's configparser reads a file and prints every section and key as JSON.
const char* kScript =
    "import configparser, json, sys\n"
    "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
    "c.optionxform = str\n"
    "with open(sys.argv[1], encoding='cp1252') as f:\n"
    "    c.read_file(f)\n"
    "print(json.dumps({s: dict(c[s]) for s in c.sections()}))\n";

}  // namespace

// Every file the program writes is read right by another ini reader, and both agree on every value.
TEST(ForeignReaders, PythonConfigparserReadsWhatTheProgramWrites)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The settings are loaded before the password and the footnote are set, so that these two are
    // what gets saved.
    sub_SystemInitPaths();
    fkt_FileLoadSettingsIni();
    sub_SetProgramPassword(QStringLiteral("Geheim"));
    // Both special letters exist in Windows-1252, the encoding the script opens the files with.
    // The runs of blanks inside the value must survive as well.
    appSettings().strFootnoteText = QStringLiteral("\u00A9 Quarvel   -   Stra\u00DFe 1");
    ASSERT_EQ(fkt_FileSaveTormIni(), 1);

    const QString param = test::tempRoot() + QStringLiteral("/Param.txt");
    fkt_SystemWritePrivateProfileString(QStringLiteral("COMMON"), QStringLiteral("DATE"), QStringLiteral("13.12.2026"), param);
    // One line of 4000 numbers from -9000 to 18993, each followed by a comma.
    QString list;
    for (int i = 0; i < 4000; ++i)
        list += QString::number(i * 7 - 9000) + QLatin1Char(',');
    fkt_SystemWritePrivateProfileString(0, QStringLiteral("PROGRAM1"), QStringLiteral("KURX"), list, param, 0);
    // Must come after the last write to this file, since a later key would no longer match the
    // checksum.
    fkt_ToolsSetChecksumEntry(param);
    ASSERT_EQ(fkt_ToolsControlChecksumOK(param), kChecksumValid);

    ASSERT_EQ(fkt_FileWriteChartLayout(), 1);

    for (const QString& file : {SettingsFilePath(), param, ChartLayoutFilePath()}) {
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kScript), file});
        ASSERT_TRUE(process.waitForFinished(60000));
        // In strict mode configparser raises an error on a repeated section or key, which ends the
        // script with another exit code.
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        const QJsonObject sections = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        ASSERT_FALSE(sections.isEmpty()) << file.toStdString();
        int keys = 0;
        for (auto s = sections.begin(); s != sections.end(); ++s) {
            const QJsonObject entries = s.value().toObject();
            for (auto k = entries.begin(); k != entries.end(); ++k, ++keys) {
                QString ours;
                ASSERT_TRUE(IniEngine::instance().readValue(file, s.key(), k.key(), &ours)) << k.key().toStdString();
                EXPECT_EQ(ours, k.value().toString()) << s.key().toStdString() << "/" << k.key().toStdString();
            }
        }
        // Guards against a comparison that passes because there was hardly anything to compare.
        EXPECT_GT(keys, 3) << file.toStdString();
    }
}
