/*
 * Exercises form decisions that can be tested without showing a form: address and subnet mask
 * checks, the choice of a device icon, the result filter text and the single-instance handling.
 * The checks are driven by tables of inputs and expected results. The instance tests work on a
 * real lock file and a real local channel, so they call sub_SystemInitPaths first and give back
 * what they took at the end. While another thread or socket waits for an answer, the test thread
 * keeps running its event loop.
 */
#include "toolbox/AppPaths.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <memory>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {
// split keeps empty parts, so "192.168..5" yields four entries with an empty third one and the
// checks can name that part.
QStringList Parts(const char* dotted) { return QString::fromLatin1(dotted).split(QLatin1Char('.')); }
}  // namespace

TEST(IpAddressCheck, EachPartMustBeAWholeNumberFrom0To255)
{
    // badPart counts from 1, and 0 stands for an accepted address. A part holding just a blank is
    // refused like an empty one.
    const struct { const char* address; int badPart; } cases[] = {
        {"192.168.1.5", 0}, {"0.0.0.0", 0}, {"255.255.255.255", 0}, {"192.168..5", 3},
        {"256.1.1.1", 1},   {"1.-1.1.1", 2}, {"1.1.1.abc", 4},       {"1. .1.1", 2},
    };
    for (const auto& c : cases) {
        const AddressCheck check = CheckIpAddressParts(Parts(c.address));
        EXPECT_EQ(check.ok, c.badPart == 0) << c.address;
        EXPECT_EQ(check.part, c.badPart) << c.address;
        if (!check.ok) {
            EXPECT_EQ(check.textNumber, 7265);
            EXPECT_EQ(check.captionNumber, 7266);
        }
    }
    // With two of four parts given, the third is the first one reported, so a short list is
    // handled like empty boxes.
    EXPECT_EQ(CheckIpAddressParts({QStringLiteral("1"), QStringLiteral("2")}).part, 3) << "missing parts are empty";
    EXPECT_EQ(CheckIpAddressParts({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2.5")}).part, 4)
        << "a fraction is no address part";
}

TEST(SubnetMaskCheck, LastPartAtMost240AndOnesContiguous)
{
    // The part is named only for text 7265, where a single part is unreadable; the other refusals
    // concern the mask as a whole and leave it 0. The limit of 240 on the last part is judged
    // before the bit pattern: 241 (11110001) gives 7275, while 17 (00010001) is below the limit
    // and gives 7273. A mask without any ones passes.
    const struct { const char* mask; int text; int part; } cases[] = {
        {"255.255.255.240", 0, 0},    {"255.255.255.0", 0, 0},      {"255.255.254.0", 0, 0},
        {"128.0.0.0", 0, 0},          {"0.0.0.0", 0, 0},            {"255.255.255.241", 7275, 0},
        {"255.255.255.255", 7275, 0}, {"255.0.255.0", 7273, 0},     {"0.255.0.0", 7273, 0},
        {"255.255.3.0", 7273, 0},     {"255.255.13.0", 7273, 0},    {"255.255.255.17", 7273, 0},
        {"255..255.0", 7265, 2},      {"255.x.0.0", 7265, 2},       {"255.255.256.0", 7265, 3},
    };
    for (const auto& c : cases) {
        const AddressCheck check = CheckSubnetMaskParts(Parts(c.mask));
        EXPECT_EQ(check.ok, c.text == 0) << c.mask;
        EXPECT_EQ(check.textNumber, c.text) << c.mask;
        EXPECT_EQ(check.part, c.part) << c.mask;
        if (c.text == 7273 || c.text == 7275) {
            EXPECT_EQ(check.captionNumber, 7274) << c.mask;
        }
    }
}

TEST(DeviceIcon, ErrorStateCalibrationDateAndPanelBitChooseTheIcon)
{
    // Icon and result are listed separately because an error changes just the icon: with the same
    // date and hw2 0, error 1 gives icon 3 and error 0 gives icon 1, both with result 1. An empty
    // date differs from "00.00.0000": with hw2 4 they give 7 and 3.
    const struct { const char* calDate; int16_t hw2; uint8_t error; uint8_t icon; uint8_t result; } cases[] = {
        {"01.02.2020", 0, 1, 3, 1}, {"", 0, 0, 5, 5},           {"", 4, 0, 7, 7},
        {"00.00.0000", 4, 0, 3, 3}, {"01.02.2020", 0, 0, 1, 1}, {"01.02.2020", 4, 0, 6, 6},
    };
    for (const auto& c : cases) {
        const DeviceIconChoice choice = DeviceIconFor(QString::fromLatin1(c.calDate), c.hw2, c.error);
        EXPECT_EQ(choice.icon, c.icon) << c.calDate << " " << c.hw2;
        EXPECT_EQ(choice.result, c.result) << c.calDate << " " << c.hw2;
    }
}

TEST(ResultFilter, OneWordOrBothJoinedInTheUsersLanguage)
{
    textTable().set(17320, QStringLiteral("OK"));
    textTable().set(17321, QStringLiteral("NOK"));
    intTextOffset() = kTextOffsetEnglish;
    EXPECT_EQ(fkt_FormatResultFilterText(1), QStringLiteral("OK"));
    EXPECT_EQ(fkt_FormatResultFilterText(2), QStringLiteral("NOK"));
    // Filter value 0 stands for both results, so the two words are joined with " + ".
    EXPECT_EQ(fkt_FormatResultFilterText(0), QStringLiteral("OK + NOK"));
}

TEST(SingleInstance, TheFirstInstanceRunsAndASecondIsRefused)
{
    sub_SystemInitPaths();
    EXPECT_FALSE(fkt_FormatIsAlreadyRunning()) << "the first instance takes the lock";
    // The lock now belongs to this process, and its own lock must not count as a second instance.
    EXPECT_FALSE(fkt_FormatIsAlreadyRunning()) << "asking again from the same instance";

    // Another living process named in the lock file stands for a second instance.
    ReleaseInstanceLock();
    // The path has to match the lock file the check reads, otherwise the planted holder would go
    // unnoticed.
    const QString lockFile = appPaths().strSettingsDir + QStringLiteral("Tormelle4720.lock");
    QProcess holder;
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    const QString pid = QString::number(holder.processId());
    // The name is taken from the link under /proc, so it is the program really running under that
    // pid, even where "sleep" is itself a link to another binary.
    const QString exe = QFileInfo(QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget()).fileName();
    QFile file(lockFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The pid stands on the first line and the program name on the second. Closing the file
    // afterwards flushes it before the check reads it.
    file.write((pid + QLatin1Char('\n') + exe + QStringLiteral("\n\n")).toUtf8());
    file.close();
    EXPECT_TRUE(fkt_FormatIsAlreadyRunning());
    holder.kill();
    // The killed child must also be waited for, as its pid stays in the process table until then
    // and could still look alive.
    holder.waitForFinished();
    EXPECT_FALSE(fkt_FormatIsAlreadyRunning()) << "a lock left by an ended process is taken over";
    ReleaseInstanceLock();
}

TEST(SingleInstance, ALaterStartAsksTheRunningOneToTheFrontAndHearsItTookIt)
{
    sub_SystemInitPaths();
    // No program listens yet: the later start hears nothing and must say so itself.
    std::atomic<int> unanswered{-1};
    // The start value -1 differs from both answers, so 0 proves that the call returned false and
    // not that the thread never ran.
    std::unique_ptr<QThread> nobody(QThread::create([&] { unanswered = fkt_FormatActivateRunningInstance() ? 1 : 0; }));
    nobody->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nobody->isFinished(); }, 60000));
    EXPECT_EQ(unanswered.load(), 0);

    int activations = 0;
    // The callback holds a reference to the local counter, so the channel must be stopped before
    // this test returns.
    ASSERT_TRUE(sub_FormatListenForOtherStarts([&] { ++activations; }));
    // The later start is another process in use; here another thread, while this one runs the events.
    std::atomic<int> answered{-1};
    std::unique_ptr<QThread> later(QThread::create([&] { answered = fkt_FormatActivateRunningInstance() ? 1 : 0; }));
    later->start();
    // qWaitFor processes events while it waits. A blocking wait on the thread would keep this side
    // from answering the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return later->isFinished(); }, 60000));
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(activations, 1);

    // Anything else on the channel is no request.
    QLocalSocket stranger;
    stranger.connectToServer(InstanceChannelName());
    ASSERT_TRUE(stranger.waitForConnected(10000));
    stranger.write("hello\n");
    ASSERT_TRUE(stranger.waitForBytesWritten(10000));
    // The listener is expected to drop a peer that sends an unknown line, and the counter must
    // stay at the 1 left by the real request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 60000));
    EXPECT_EQ(activations, 1);
    sub_FormatStopInstanceChannel();
}
