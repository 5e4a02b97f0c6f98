/*
 * Turns a termination signal or console event into one call of a stored callback on the installing
 * thread's event loop. Catching sets up the single receiver first and then installs the handler,
 * because both platform branches take the receiver's address while installing. Releasing runs the
 * other way round: handlers first, the receiver last.
 */
#include "platform/PlatformTermination.h"

#include <QObject>

#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <QMetaObject>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tormelle {

namespace {

/// Lives on the installing thread and runs the request there, once.
class TerminationReceiver : public QObject {
public:
    std::function<void()> onRequest;
    bool handled = false;

    void request()
    {
        if (handled)
            return;
        // Set before the call, so that a request arriving while onRequest runs a nested event loop
        // does not start it again.
        handled = true;
        if (onRequest)
            onRequest();
    }
};

std::unique_ptr<TerminationReceiver>& receiver()
{
    static std::unique_ptr<TerminationReceiver> r;
    return r;
}

#ifdef Q_OS_WIN

volatile LONG g_requests = 0;
TerminationReceiver* g_target = nullptr;

BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    // The second request goes to the system's handler, which ends the process.
    if (InterlockedIncrement(&g_requests) > 1 || !g_target)
        return FALSE;
    TerminationReceiver* target = g_target;
    // Windows runs this handler on a thread of its own, so the call is queued to the thread the
    // receiver lives on.
    QMetaObject::invokeMethod(target, [target] { target->request(); }, Qt::QueuedConnection);
    return TRUE;
}

bool install()
{
    InterlockedExchange(&g_requests, 0);
    g_target = receiver().get();
    return SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
}

void uninstall()
{
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    g_target = nullptr;
}

#else

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requests = 0;
std::unique_ptr<QSocketNotifier> g_notifier;

/// Only what a signal handler may do: a flag, one byte into the pipe, or the default action.
extern "C" void onTerminationSignal(int sig)
{
    if (g_requests != 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(sig, &standard, nullptr);
        // Delivered once this handler returns: the process ends.
        raise(sig);
        return;
    }
    g_requests = 1;
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool setHandler(int sig, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(sig, &action, nullptr) == 0;
}

bool install()
{
    // The pipe outlives uninstall, so a later install reuses both ends.
    if (g_pipe[0] < 0) {
        if (pipe(g_pipe) != 0)
            return false;
        for (const int fd : g_pipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining
            // loop ends when read finds the pipe empty.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    TerminationReceiver* target = receiver().get();
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, target, [target] {
        char bytes[16];
        // Drains the pipe, as the notifier would fire again while bytes remain.
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        target->request();
    });
    // Makes the next signal count as a first one after a repeated install.
    g_requests = 0;
    return setHandler(SIGTERM, onTerminationSignal) && setHandler(SIGINT, onTerminationSignal);
}

void uninstall()
{
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    g_notifier.reset();
}

#endif

}  // namespace

bool PlatformCatchTerminationRequests(std::function<void()> onRequest)
{
    if (!receiver())
        receiver() = std::make_unique<TerminationReceiver>();
    receiver()->onRequest = std::move(onRequest);
    receiver()->handled = false;
    if (install())
        return true;
    // Undoes a partial install, such as SIGTERM caught but SIGINT refused.
    PlatformReleaseTerminationRequests();
    return false;
}

void PlatformReleaseTerminationRequests()
{
    uninstall();
    receiver().reset();
}

}  // namespace tormelle
