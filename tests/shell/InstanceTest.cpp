// The program as a process (offscreen, in this test's temporary settings folder): a second normal
// start ends at once, a protocol-viewer instance starts beside the running one.

#include "common/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(TORMELLE_PROGRAM);

QString LockFile() { return qEnvironmentVariable("TORMELLE_SETTINGS_DIR") + QStringLiteral("/Tormelle4720.lock"); }

/// Starts the program with the test's environment and the offscreen platform.
void StartProgram(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProgram(kProgram);
    process.setArguments(arguments);
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
}

/// Waits, letting the process run, until the running instance holds the instance lock.
bool WaitForLock(QProcess& process, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deadlineMs && process.state() == QProcess::Running) {
        if (QFileInfo::exists(LockFile()))
            return true;
        process.waitForFinished(100);
    }
    return false;
}

void Stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
}

}  // namespace

TEST(ProgramInstance, SecondNormalStartEndsAtOnce)
{
    QProcess first;
    StartProgram(first, {});
    ASSERT_TRUE(WaitForLock(first, 30000)) << first.readAllStandardError().toStdString();

    QProcess second;
    StartProgram(second, {});
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(second);
    Stop(first);
}

TEST(ProgramInstance, ProtocolViewerStartsBesideARunningInstance)
{
    QProcess first;
    StartProgram(first, {});
    ASSERT_TRUE(WaitForLock(first, 30000));

    QProcess viewer;
    StartProgram(viewer, {QStringLiteral("protocol")});
    // It keeps running (its window waits for the user) instead of ending as a second instance does.
    EXPECT_FALSE(viewer.waitForFinished(3000));
    EXPECT_EQ(viewer.state(), QProcess::Running);
    Stop(viewer);
    Stop(first);
}
