// Start-up time of the main program to its main window (the splash window left out), beside a bare
// Qt widgets program that shows one window, both as fresh processes of this benchmark started side by
// side in every iteration. Counters: "bare_ms" and "program_ms" (mean wall time per start) and
// "x_bare", the program's time divided by the bare one's; the goal is at most 1.5.
// Beside them, for reading the figure only (no goal): the same bare window showing one line of text
// ("bare_text_ms", "x_bare_text"): what finding and loading a font costs any program that draws text.
// The program starts with a settings folder of its own (four Ethernet instruments on loopback that
// nobody answers, which the start does not ask) and ends as soon as its main window is shown.

#include "shell/ShellHooks.h"
#include "shell/frmMain.h"
#include "shell/modMainStart.h"
#include "support/BenchGoals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kChildBare[] = "--child-bare";
constexpr char kChildProgram[] = "--child-program";
constexpr char kChildBareText[] = "--child-bare-text";

/// Lets the event loop run until the window is on the screen, then ends the process at once (the
/// time measured is the time to the window, not the program's shutdown).
void QuitWhenExposed(QWidget* window)
{
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window] {
        if (window->windowHandle() && window->windowHandle()->isExposed())
            std::_Exit(0);
    });
    poll->start(0);
}

int RunBareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(737, 520);
    window.show();
    QuitWhenExposed(&window);
    return app.exec();
}

int RunBareTextChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(737, 520);
    auto* label = new QLabel(QStringLiteral("Tormelle 4720"), &window);
    label->move(20, 20);
    window.show();
    QuitWhenExposed(&window);
    return app.exec();
}

int RunProgramChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tormelle4720"));
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    tormelle::StartOptions options;
    options.showSplash = false;
    options.arguments = QStringList();
    options.runEventLoop = false;
    options.adjustHooks = [](tormelle::ShellHooks& h) { h.isAlreadyRunning = nullptr; };
    tormelle::frmMain* shown = nullptr;
    options.onStarted = [&shown](tormelle::frmMain* form) { shown = form; };
    tormelle::Main(app, options);
    if (!shown)
        return 1;
    QuitWhenExposed(shown);
    return app.exec();
}

QString g_self;

double RunChild(const char* mode)
{
    QProcess child;
    child.setProgram(g_self);
    child.setArguments({QString::fromLatin1(mode)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start();
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void BM_StartupToMainWindow(benchmark::State& state)
{
    double bare = 0;
    double program = 0;
    double bareText = 0;
    int runs = 0;
    for (auto _ : state) {
        const double b = RunChild(kChildBare);
        const double p = RunChild(kChildProgram);
        const double t = RunChild(kChildBareText);
        if (b < 0 || p < 0 || t < 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        bare += b;
        program += p;
        bareText += t;
        ++runs;
    }
    if (runs == 0) {
        tormelle::bench::ReportGoalNotMeasured("start-up to the main window", "<=", 1.5);
        return;
    }
    state.counters["bare_ms"] = bare / runs;
    state.counters["program_ms"] = program / runs;
    state.counters["x_bare"] = program / bare;
    state.counters["bare_text_ms"] = bareText / runs;
    state.counters["x_bare_text"] = program / bareText;
    tormelle::bench::ReportGoal("start-up to the main window", program / bare, "x bare Qt program", "<=", 1.5);
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

/// A settings folder with four Ethernet instruments, and a data root, for the program's children.
void PrepareSettings(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/settings"));
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    QFile ini(root + QStringLiteral("/settings/Tormelle4720.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[INTERFACE]\r\nPort=-1\r\nIpPort=28364\r\nBroadcastAddress=127.255.255.255\r\n");
    QFile list(root + QStringLiteral("/settings/Devices4720.inf"));
    if (list.open(QIODevice::WriteOnly)) {
        for (int i = 1; i <= 4; ++i)
            list.write(QStringLiteral("[1000000%1]\r\nCaption=Press %1\r\nAddress=0\r\nIpAddress=127.0.0.%2\r\n"
                                      "Version=201203\r\nCalDate=01.01.2025\r\n")
                           .arg(i)
                           .arg(i + 1)
                           .toLatin1());
        list.write("[GROUPA]\r\nGroupActive=0\r\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], kChildBare) == 0)
        return RunBareChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kChildProgram) == 0)
        return RunProgramChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kChildBareText) == 0)
        return RunBareTextChild(argc, argv);

    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    PrepareSettings(root.path());
    qputenv("TORMELLE_SETTINGS_DIR", (root.path() + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", (root.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toLocal8Bit());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
