// The sequence numbers of the Ethernet link, station by station: a run's half of the numbers, the
// other one from the run before; numbers drawn by chance among those rested longest, never near one
// awaited at the same time; a number held while its answer is missing and never used again while
// held, however many requests the station gets; a datagram that came before its request left is
// nobody's.

#include "link/modEthernetNumbers.h"
#include "toolbox/AppPaths.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tormelle;

namespace {

class EthernetNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        keptSettingsDir = appPaths().strSettingsDir;
        appPaths().strSettingsDir = settings.path() + QLatin1Char('/');
        beginEthernetNumberRun();
        resetEthernetStationNumbers();
    }
    void TearDown() override
    {
        resetEthernetStationNumbers();
        appPaths().strSettingsDir = keptSettingsDir;
    }

    /// One request to the station whose answer comes (or not) before its exchange ends, at `nowMs`.
    static uint8_t Exchange(EthernetStationNumbers& station, bool answered, qint64 nowMs = 1)
    {
        const uint8_t n = station.Choose(nowMs);
        EXPECT_NE(n, 0);
        station.Sent(n);
        if (answered) {
            EXPECT_EQ(station.Arrived(n), EthernetReplyKind::Awaited);
        }
        station.Settle(n, answered, nowMs);
        return n;
    }

    static int Distance(int a, int b)
    {
        const int d = std::abs(a - b);
        return std::min(d, 255 - d);
    }

    QTemporaryDir settings;
    QString keptSettingsDir;
};

}  // namespace

TEST_F(EthernetNumbers, ARunTakesTheHalfOfTheNumbersTheRunBeforeDidNotTakeAsItsRecordSays)
{
    const QString record = appPaths().strSettingsDir + QStringLiteral("EthernetNumbers.txt");
    struct Case {
        const char* name;
        const char* before;  ///< the record the run finds (nullptr: none)
    };
    const Case cases[] = {{"after a run of the lower half", "0\n"},
                          {"after a run of the upper half", "1\n"},
                          {"no record", nullptr},
                          {"a record that is none", "garbage"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(record);
        if (c.before) {
            QFile f(record);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        beginEthernetNumberRun();
        resetEthernetStationNumbers();
        const EthernetNumberRange range = ethernetNumberRange();
        if (c.before && QByteArray(c.before) == "0\n") {
            EXPECT_EQ(range.first, 128);
        } else if (c.before && QByteArray(c.before) == "1\n") {
            EXPECT_EQ(range.first, 1);
        }
        EXPECT_TRUE((range.first == 1 && range.last == 127) || (range.first == 128 && range.last == 255));
        // Recorded before any request leaves: the next run takes the other half.
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().trimmed(), range.first == 1 ? "0" : "1");
        // Every number a station gets is the run's.
        EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        for (int i = 0; i < 1000; ++i) {
            const uint8_t n = Exchange(a, i % 3 != 0, 1 + i * 1000LL);
            ASSERT_TRUE(range.Holds(n)) << int(n);
            if (i % 3 == 0)
                a.Arrived(n, 0, 1 + i * 1000LL);  // its answer comes late
        }
        // Numbers of the other half are nobody's at the station, whatever this run awaits.
        for (int n = 1; n <= 255; ++n) {
            if (!range.Holds(n)) {
                EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Unasked) << n;
            }
        }
        beginEthernetNumberRun();
        EXPECT_NE(ethernetNumberRange().first, range.first) << "the next run";
    }
}

// A station asked 20 times a second and at once: its next number is drawn by chance (the steps
// from one number to the next take many values, none most of the time), and a number goes out
// again only once it has rested since its answer: kEthernetNumberRestMs where the station's pace
// allows, else after all but the kEthernetNumberLeastChoice numbers rested longest.
TEST_F(EthernetNumbers, ANumberIsDrawnByChanceAmongThoseRestedLongest)
{
    struct Case {
        const char* name;
        qint64 everyMs;
        qint64 leastRestMs;   ///< a number rests at least this long …
        int leastRequests;    ///< … and this many requests
    };
    const int count = ethernetNumberRange().Count();
    const Case cases[] = {{"20 requests a second", 50, kEthernetNumberRestMs, 0},
                          {"at once", 0, 0, count - kEthernetNumberLeastChoice}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEthernetStationNumbers();
        EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        QMap<int, qint64> answeredAt;
        QMap<int, int> answeredRequest;
        QMap<int, int> steps;
        int last = 0;
        const int requests = 5000;
        for (int i = 0; i < requests; ++i) {
            const qint64 now = 1000 + i * c.everyMs;
            const uint8_t n = Exchange(a, true, now);
            if (answeredAt.contains(n)) {
                EXPECT_GE(now - answeredAt[n], c.leastRestMs) << int(n);
                EXPECT_GE(i - answeredRequest[n], c.leastRequests) << int(n);
            }
            answeredAt[n] = now;
            answeredRequest[n] = i;
            if (last != 0)
                ++steps[(n - last + 255) % 255];
            last = n;
        }
        EXPECT_EQ(answeredAt.size(), count) << "every number of the run in use";
        EXPECT_GT(steps.size(), 10);
        for (auto it = steps.cbegin(); it != steps.cend(); ++it)
            EXPECT_LT(it.value(), requests / 10) << "the step " << it.key();
    }
    // Two stations begin with numbers of their own.
    int same = 0;
    for (int i = 0; i < 50; ++i) {
        resetEthernetStationNumbers();
        same += ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364).Choose(1)
                == ethernetStationNumbers(QStringLiteral("127.0.0.3"), 8364).Choose(1);
    }
    EXPECT_LT(same, 10);
}

// A query asked again awaits the answers of all its requests: a number seen on the wire must tell
// nothing of the others, so none of them is near it.
TEST_F(EthernetNumbers, NumbersAwaitedAtOnceAreNeverNearEachOther)
{
    for (int round = 0; round < 200; ++round) {
        resetEthernetStationNumbers();
        EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        QList<uint8_t> awaited;
        for (int i = 0; i < 4; ++i) {
            const uint8_t n = a.Choose(1);
            for (const uint8_t other : awaited)
                ASSERT_GT(Distance(n, other), kEthernetNumberSpread) << int(n) << " near " << int(other);
            a.Sent(n);
            awaited << n;
        }
        for (const uint8_t n : awaited)
            a.Settle(n, true, 1);
    }
}

TEST_F(EthernetNumbers, ANumberWhoseAnswerIsMissingIsNeverUsedAgainUntilItComesOrIsNoLongerExpected)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    EthernetStationNumbers& b = ethernetStationNumbers(QStringLiteral("127.0.0.3"), 8364);
    const int count = ethernetNumberRange().Count();
    // A station that answers 30 % of its requests: its numbers are held one by one.
    QSet<int> held;
    qint64 now = 1;
    for (int i = 0; a.FreeCount() > 0; ++i) {
        now += 10;
        const bool answered = i % 10 < 3;
        const uint8_t n = Exchange(a, answered, now);
        ASSERT_FALSE(held.contains(n)) << "a held number used again";
        if (!answered)
            held.insert(n);
        EXPECT_NE(Exchange(b, true, now), 0) << "another station never noticed";
    }
    EXPECT_EQ(a.HeldCount(), count);
    EXPECT_EQ(held.size(), count);
    // Every number held: none goes to the station, however often it is asked.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.Choose(now), 0);
    EXPECT_FALSE(a.AnyFree(now));
    // One late answer comes: that number, and only it, may go out again.
    const int back = *held.begin();
    EXPECT_EQ(a.Arrived(back, 0, now), EthernetReplyKind::Late);
    EXPECT_EQ(a.Arrived(back, 0, now), EthernetReplyKind::Unasked) << "a second copy of it";
    // It rests first: more copies of a late answer may follow it.
    EXPECT_EQ(a.Choose(now + kEthernetNumberRestMs - 1), 0);
    now += kEthernetNumberRestMs;
    EXPECT_EQ(Exchange(a, false, now), back);
    EXPECT_EQ(a.Choose(now), 0);
    // Its late answer came within a few seconds: a held number whose answer has not come within
    // kEthernetHeldLeastMs is expected no more once no other number is free.
    ASSERT_LT(now, 10000);
    EXPECT_EQ(a.Choose(kEthernetHeldLeastMs - 1000), 0);
    EXPECT_NE(a.Choose(now + kEthernetHeldLeastMs + 1), 0);
    EXPECT_EQ(a.HeldCount(), 0);
}

// A held number is expected no more once it has been held longer than the latest answer of its
// station ever came, kEthernetHeldLatenessFactor times over (at least kEthernetHeldLeastMs, at most
// kEthernetHeldLongestMs), and only while the station has no other number: a station that loses its
// answers is asked on, and a station whose answers come late never has one met by a newer request.
TEST_F(EthernetNumbers, AHeldNumberIsExpectedNoMoreOnceHeldFarLongerThanTheStationsLatestAnswerCame)
{
    struct Case {
        const char* name;
        qint64 lateness;  ///< how late the station's latest answer came (0: none came late)
        qint64 expected;  ///< how long a held number is then expected
    } const cases[] = {
        {"answers lost, none late", 0, kEthernetHeldLeastMs},
        {"answers 2 s late", 2000, kEthernetHeldLeastMs},
        {"answers 100 s late", 100000, 100000 * kEthernetHeldLatenessFactor},
        {"answers 240 s late", 240000, std::min<qint64>(240000 * kEthernetHeldLatenessFactor, kEthernetHeldLongestMs)},
        {"answers an hour late", 3600000, kEthernetHeldLongestMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEthernetStationNumbers();
        EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        qint64 now = 1000;
        if (c.lateness > 0) {
            // One answer comes that late, then the number rests.
            const uint8_t n = Exchange(a, false, now);
            now += c.lateness;
            ASSERT_EQ(a.Arrived(n, 0, now), EthernetReplyKind::Late);
            now += kEthernetNumberRestMs;
        }
        // Every number held at once (lost answers).
        const qint64 heldAt = now;
        while (a.AnyFree(now))
            Exchange(a, false, now);
        ASSERT_EQ(a.HeldCount(), ethernetNumberRange().Count());
        EXPECT_EQ(a.Choose(heldAt + c.expected), 0) << "still expected";
        EXPECT_NE(a.Choose(heldAt + c.expected + 1), 0) << "no longer expected";
        // And a late answer of a number expected no more is nobody's.
        EXPECT_EQ(a.HeldCount(), 0);
    }
}

TEST_F(EthernetNumbers, OnlyANumberAwaitedAtTheStationIsTakenAndOnlyUntilItsExchangeEnds)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    const uint8_t n = a.Choose(1);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Unasked) << "not sent yet";
    a.Sent(n);
    for (const int other : {0, 256, -1, (n + 1 - 1) % 255 + 1, (n - 2 + 255) % 255 + 1})
        EXPECT_EQ(a.Arrived(other), EthernetReplyKind::Unasked) << other;
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Awaited);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Awaited) << "the blocks of a long answer";
    a.Settle(n, true, 1);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Unasked) << "its exchange has its answer";
    // A query asked again: the first request's answer is missing when the repeat's came.
    const uint8_t first = a.Choose(1);
    a.Sent(first);
    const uint8_t repeat = a.Choose(1);
    EXPECT_NE(repeat, first);
    a.Sent(repeat);
    EXPECT_EQ(a.Arrived(repeat), EthernetReplyKind::Awaited);
    a.Settle(first, false, 1);
    a.Settle(repeat, true, 1);
    EXPECT_TRUE(a.Held(first));
    EXPECT_EQ(a.Arrived(first), EthernetReplyKind::Late);
    EXPECT_FALSE(a.Held(first));
}

TEST_F(EthernetNumbers, ADatagramThatArrivedBeforeItsNumbersRequestLeftIsNobodys)
{
    struct Case {
        const char* name;
        qint64 arrival;  ///< against the request's leaving at 1000
        EthernetReplyKind kind;
    };
    const Case cases[] = {
        {"before the request", 999, EthernetReplyKind::Unasked},
        {"after the request", 1001, EthernetReplyKind::Awaited},
        {"at the very moment", 1000, EthernetReplyKind::Awaited},
        {"the arrival not known", 0, EthernetReplyKind::Awaited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEthernetStationNumbers();
        EthernetStationNumbers& s = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        const uint8_t n = s.Choose(1);
        s.Sent(n, 1000);
        EXPECT_EQ(s.Arrived(n, c.arrival), c.kind);
        // Whatever the datagram was, the request still awaits its own answer, which comes after it.
        EXPECT_TRUE(s.Awaited(n));
        EXPECT_EQ(s.Arrived(n, 1002), EthernetReplyKind::Awaited);
    }
}

TEST_F(EthernetNumbers, AStationFromWhichUnaskedDatagramsKeepComingIsToBeNamedOnce)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    int named = 0;
    for (int i = 1; i <= 10 * kEthernetUnaskedNamedAfter; ++i) {
        const bool now = a.NoteUnasked();
        named += now ? 1 : 0;
        if (now) {
            EXPECT_EQ(i, kEthernetUnaskedNamedAfter);
        }
    }
    EXPECT_EQ(named, 1);
}
