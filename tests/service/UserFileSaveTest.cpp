// Every save of a user file, each stopped half-way by a file-size limit (as by a full disk): the old
// file stays byte for byte, nothing half-written is left beside it, and the save does not count as
// done. Without the limit the same save replaces the file.

#include "DeviceTestSupport.h"
#include "common/TestSupport.h"

#include "devices/modDevicesIni.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modProgramFile.h"
#include "protocols/modCurveArrayFile.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class UserFileSave : public DeviceTest {};

/// Two curves of 200 points, for the curve-array file.
void FillCurves()
{
    // Both indexes count from 1. X is the point number and y is c * i / 7 cut to a whole number,
    // so point 200 of curve 2 gets 400 / 7 = 57.
    CurveList& list = curveList();
    list.redimAll(2, 200);
    for (int16_t c = 1; c <= 2; ++c) {
        list.arrSelected(c) = -1;
        list.arrCount(c) = 200;
        for (int16_t i = 1; i <= 200; ++i) {
            list.arrKurx(c, i) = i;
            list.arrKury(c, i) = static_cast<int16_t>(c * i / 7);
        }
    }
}

}  // namespace

// Each case runs the same save twice on the same path, first under the limit and then without it.
// The first run shows that a failure keeps the old file, the second that the failure came from the
// limit and not from a save that cannot work at all.
TEST_F(UserFileSave, ASaveStoppedHalfWayLeavesTheOldFileAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copySource = writeTempFile(QStringLiteral("copy-source.txt"), QByteArray(3000, 'c'));
    // The savers report success in different ways (1, -1, a count above 0, or no runtime error),
    // so each lambda turns its own result into a bool. An empty file name stands for the settings
    // file and "<store>" for the registry store; the loop works out their real paths.
    const struct {
        const char* what;
        QString file;  ///< in the folder
        std::function<bool(const QString& path)> save;
    } cases[] = {
        {"the settings file", QString(), [](const QString&) { return fkt_FileSaveTormIni() == 1; }},
        {"the device list", QStringLiteral("Devices.ini"),
         [](const QString& path) { return fkt_FileSaveDevicesIni(path) == 1; }},
        {"a device-settings file", QStringLiteral("Parameter.txt"),
         [](const QString& path) {
             // The saver gets a local copy, because the path handed to the lambda is const.
             QString p = path;
             return fkt_FileSaveParameterizeFromDialog(p) == 1;
         }},
        {"a program file", QStringLiteral("Program.txt"),
         [](const QString& path) {
             QString p = path;
             return fkt_FileSaveProgramFromDialog(p) == 1;
         }},
        {"a curve-array file", QStringLiteral("Curves.qpv"),
         [](const QString& path) { return runtimeErrorOf([&] { fkt_FileWriteCurveArrayFile(path); }) == 0; }},
        {"the registry store (print options among its values)", QStringLiteral("<store>"),
         [](const QString& path) {
             // No result is taken from this call, so success is read from the file: the save
             // counts only when all 3000 letters are found there.
             sub_RegistrySaveSetting(QStringLiteral("PrintoutPrinterName"), QString(3000, QLatin1Char('p')));
             return readFile(path).contains(QByteArray(3000, 'p'));
         }},
        {"a text file", QStringLiteral("Text.txt"),
         [](const QString& path) { return fkt_FileWriteTextFile32(QString(2000, QLatin1Char('t')), path) > 0; }},
        {"a copied file", QStringLiteral("Copy.txt"),
         [&copySource](const QString& path) { return fkt_SystemCopyFile(copySource, path) == -1; }},
    };
    // The loop joins this folder and the settings file name without a separator, so the folder
    // must end in a slash.
    appPaths().strSettingsDir = folder.path() + QLatin1Char('/');
    FillCurves();
    for (int16_t n = 1; n <= 4; ++n)
        AddStation(n, QStringLiteral("2024000%1").arg(n), QStringLiteral("Press line %1, station for the housing").arg(n));
    // Longer than the lock file that the registry store writes beside its file before a save.
    const QByteArray old = "[OLD]\r\nKEY=the old file, which must stay as it is\r\nMORE=" + QByteArray(400, 'o') + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.file.isEmpty()          ? appPaths().strSettingsDir + appPaths().strIniFile
            : c.file == QLatin1String("<store>") ? registryStore().settings().fileName()
                                                 : folder.filePath(c.file);
        const QDir dir = QFileInfo(path).absoluteDir();
        // QFile::copy refuses to overwrite, so a file already at this path must go first.
        QFile::remove(path);
        dir.mkpath(QStringLiteral("."));
        writeTempFile(QStringLiteral("old"), old);
        ASSERT_TRUE(QFile::copy(tempRoot() + QStringLiteral("/old"), path));
        // Taken with the old file in place, so a leftover temporary file or a lost old file
        // changes the list after the stopped save.
        const QStringList before = dir.entryList(QDir::Files);
        bool saved = true;
        {
            // The old text has 458 bytes, which makes the limit 466. The inner block ends the life
            // of the limit before the files are read back and saved again.
            FileSizeLimit limit(old.size() + 8);
            ASSERT_TRUE(limit.active());
            saved = c.save(path);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(dir.entryList(QDir::Files), before) << "no half file beside it";

        EXPECT_TRUE(c.save(path));
        EXPECT_NE(readFile(path), old);
        EXPECT_GT(QFileInfo(path).size(), old.size() + 8) << "the case writes more than the limit lets through";
    }
}
