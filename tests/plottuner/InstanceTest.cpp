// The program as a process (offscreen, on this test's registry store): a second start in the same
// language asks the running window to the front and ends without a window; in the other language a
// second window opens.

#include "PlotTunerTestSupport.h"

#include "common/TestSupport.h"
#include "plottuner/frmMain.h"
#include "plottuner/modInstance.h"
#include "plottuner/modResText.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// Runs the built program as child processes and checks how one start finds another through a local
// socket whose name is made from the window caption. The fixture's start() launches a child on
// this test's settings folder, and waitForInstance() polls that socket. A second start must come
// after that wait, or it could find nobody listening. The last two tests listen inside the test
// process instead, so they can count how often the window is asked to the front.
const QString kProgram = QStringLiteral(TORMELLE_PLOTTUNER);
const QString kGermanCaption = QStringLiteral("Mehrkanaldarstellung konfigurieren");
const QString kEnglishCaption = QStringLiteral("Configure multi channel presentation");

class Instance : public PlotTunerTest {
protected:
    void TearDown() override
    {
        // A child left running would still listen under its caption, and the next test's start in
        // that language would find it and end.
        for (QProcess* p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        PlotTunerTest::TearDown();
    }
    /// Starts the program on the same registry store as this test process.
    void start(QProcess& process, const QString& language)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // QSettings looks for user files below this folder on Unix, so the child reads and writes
        // the test's store and not the user's settings.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tormelle::test::tempRoot() + QStringLiteral("/qsettings"));
        process.setProcessEnvironment(environment);
        process.setProgram(kProgram);
        process.setArguments({QStringLiteral("/Language=") + language, QStringLiteral("/RegRoot=Quarvel\\Tormelle4720"),
                              QStringLiteral("/HelpFile=")});
        process.start();
        // A failed ASSERT leaves only this helper, not the calling test; the wait that follows
        // there then fails, since the process is not running.
        ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    }
    /// Waits until an instance with that caption listens (the process keeps running meanwhile).
    bool waitForInstance(QProcess& process, const QString& caption)
    {
        QElapsedTimer clock;
        clock.start();
        // Gives up after 30 seconds, or at once when the process has ended, so a crash at the
        // start does not cost the whole time.
        while (clock.elapsed() < 30000 && process.state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(InstanceServerName(caption));
            if (probe.waitForConnected(1000))
                return true;
            // Serves as the pause between two probes, and is cut short when the process ends.
            process.waitForFinished(100);
        }
        return false;
    }
    QProcess first;
    QProcess second;
};

}  // namespace

TEST_F(Instance, StoreFileOfTheChildIsTheTestsStore)
{
    EXPECT_EQ(StoreFilePath(), tormelle::test::tempRoot() + QStringLiteral("/qsettings/Quarvel/Tormelle4720.conf"));
}

TEST_F(Instance, SecondStartInTheSameLanguageEndsWithoutAWindow)
{
    start(first, QStringLiteral("0"));
    ASSERT_TRUE(waitForInstance(first, kGermanCaption)) << first.readAllStandardError().toStdString();

    start(second, QStringLiteral("0"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Instance, SecondStartInTheOtherLanguageOpensItsOwnWindow)
{
    start(first, QStringLiteral("0"));
    ASSERT_TRUE(waitForInstance(first, kGermanCaption));
    // Language 1 has another caption and so another server name; the German window is not found.
    start(second, QStringLiteral("1"));
    EXPECT_TRUE(waitForInstance(second, kEnglishCaption)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Instance, RunningWindowIsAskedToTheFrontBySecondStart)
{
    plotTunerState().bytLanguage = 0;
    frmMain window;
    window.subMainLoadAllFormResStrings();
    ASSERT_EQ(plotTunerState().lngOtherInstance, 0);
    ASSERT_TRUE(sub_ToolsListenForOtherStarts([&window] { window.activateFromOtherInstance(); }));
    window.show();

    start(second, QStringLiteral("0"));
    // This wait runs no event loop here, so the second start has to end without an answer from
    // this window. The request is handled in the qWaitFor below.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.activationRequests() == 1; }, 10000));

    // A start in this process now finds the window too.
    EXPECT_NE(fkt_ToolsFindOtherInstance(), 0);
    sub_ToolsActivateOtherInstance();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.activationRequests() == 2; }, 10000));
}

TEST_F(Instance, ConnectionThatSaysSomethingElseIsIgnored)
{
    plotTunerState().bytLanguage = 1;
    int activations = 0;
    ASSERT_TRUE(sub_ToolsListenForOtherStarts([&activations] { ++activations; }));
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName(kEnglishCaption));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(QByteArray(200, 'x'));
    socket.waitForBytesWritten(1000);
    // The listener lives in this same thread, so events must be processed before it can read the
    // bytes and hang up.
    EXPECT_TRUE(QTest::qWaitFor([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(activations, 0);
}
