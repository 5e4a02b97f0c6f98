// The lowest priority of one thread: the thread that asks for it runs at it, the others keep theirs.

#include "platform/PlatformSystem.h"

#include <gtest/gtest.h>
#include <thread>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace tormelle;

#ifdef Q_OS_LINUX
namespace {

int NiceOfThisThread()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

}  // namespace

TEST(ThreadPriority, TheLoweredThreadRunsAtTheLowestPriorityAndTheOthersKeepTheirs)
{
    const int before = NiceOfThisThread();
    int lowered = 0;
    int sibling = 0;
    std::thread low([&] {
        PlatformLowerThisThread();
        lowered = NiceOfThisThread();
    });
    low.join();
    std::thread other([&] { sibling = NiceOfThisThread(); });
    other.join();
    EXPECT_EQ(lowered, 19);
    EXPECT_EQ(NiceOfThisThread(), before);
    EXPECT_EQ(sibling, before);
}
#endif
