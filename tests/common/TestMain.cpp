// What every test program does around its tests: a temporary folder per process for the settings
// folder, the data root and QSettings, so that no test touches a user's files; the offscreen platform
// for windows; the interfaces between the layers wired as start-up wires them.

#include "common/TestMain.h"

#include "common/TestSupport.h"
#include "shell/LayerWiring.h"
#include "toolbox/modServices.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tormelle::test {

namespace {

/// What a test process of its own starts with, given to every test also when the tests of a program
/// run in one process: an empty registry store, no request to end the program (after which no box
/// would show), and no program folder of an earlier test (its custom pictures and tip files, found
/// whatever the case of their folder's name).
class FreshStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        tormelle::test::useEmptyRegistryStore();
        tormelle::resetSystemEndRequest();
        QDir(tempRoot() + QStringLiteral("/program")).removeRecursively();
    }
};

}  // namespace

int RunTestProgram(int argc, char** argv, MakeTestApplication makeApplication)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tormelle-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QString base = root.path();
    QDir().mkpath(base + QStringLiteral("/settings"));
    QDir().mkpath(base + QStringLiteral("/data"));
    QDir().mkpath(base + QStringLiteral("/qsettings"));
    QDir().mkpath(base + QStringLiteral("/home"));
    qputenv("TORMELLE_TEST_ROOT", base.toLocal8Bit());
    qputenv("TORMELLE_SETTINGS_DIR", (base + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("TORMELLE_PLUGIN_ROOT", (base + QStringLiteral("/plugins")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/home/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/home/data")).toLocal8Bit());
    // The offscreen screen of the smallest line PC (1024 x 768 at 96 dpi) rather than the platform's own
    // small square, so that a window's place and size on its screen are what a user's would be, and every
    // window is seen to fit the smallest screen it may open on.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString screens = base + QStringLiteral("/screens.json");
        QFile file(screens);
        if (file.open(QIODevice::WriteOnly)
            && file.write(R"({"screens": [{"name": "Screen1", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + screens.toLocal8Bit());
        }
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/qsettings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base + QStringLiteral("/qsettings"));

    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    tormelle::sub_MainWireLayers();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return RUN_ALL_TESTS();
}

}  // namespace tormelle::test
