// The sequence numbers of the Ethernet link, station by station: a station's run of numbers, a
// number held while its answer is missing, however many times the numbers come round, and the
// number held longest used again once every number of a station is held.

#include "link/modEthernetNumbers.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class EthernetNumbers : public ::testing::Test {
protected:
    void SetUp() override { resetEthernetStationNumbers(); }
    void TearDown() override { resetEthernetStationNumbers(); }

    /// One request to the station whose answer comes (or not) before its exchange ends.
    static uint8_t Exchange(EthernetStationNumbers& station, bool answered, uint8_t lineLast = 0)
    {
        const uint8_t n = station.Choose(lineLast);
        station.Sent(n);
        if (answered) {
            EXPECT_EQ(station.Arrived(n), EthernetReplyKind::Awaited);
        }
        station.Settle(n, answered);
        return n;
    }
};

}  // namespace

TEST_F(EthernetNumbers, AStationsFirstNumberFollowsTheLinesAndEachStationRunsOnByItself)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    EthernetStationNumbers& b = ethernetStationNumbers(QStringLiteral("127.0.0.3"), 8364);
    EXPECT_EQ(&a, &ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364));
    EXPECT_EQ(&a, findEthernetStationNumbers(QStringLiteral("127.0.0.2"), 8364));
    EXPECT_EQ(findEthernetStationNumbers(QStringLiteral("127.0.0.2"), 8365), nullptr) << "another port, another station";
    EXPECT_EQ(Exchange(a, true, 0), 1);
    EXPECT_EQ(Exchange(b, true, 1), 2);
    EXPECT_EQ(Exchange(a, true, 2), 2) << "a's own run";
    EXPECT_EQ(Exchange(b, true, 2), 3);
    for (int i = 3; i <= 255; ++i)
        EXPECT_EQ(Exchange(a, true), i);
    EXPECT_EQ(Exchange(a, true), 1) << "255, then 1";
}

TEST_F(EthernetNumbers, ANumberWhoseAnswerIsMissingStaysOutOfUseForItsStationUntilItComes)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    EthernetStationNumbers& b = ethernetStationNumbers(QStringLiteral("127.0.0.3"), 8364);
    const uint8_t missing = Exchange(a, false, 9);
    EXPECT_EQ(missing, 10);
    EXPECT_TRUE(a.Held(missing));
    // However many times the numbers come round: a never gets 10 again; b does.
    bool bGotIt = false;
    for (int i = 0; i < 60 * 255; ++i) {
        EXPECT_NE(Exchange(a, true), missing);
        bGotIt = Exchange(b, true) == missing || bGotIt;
    }
    EXPECT_TRUE(bGotIt);
    EXPECT_EQ(b.Arrived(missing), EthernetReplyKind::Unasked) << "b never asked with it last";
    // Its answer comes at last: dropped as late, and the number is free again.
    EXPECT_EQ(a.Arrived(missing), EthernetReplyKind::Late);
    EXPECT_FALSE(a.Held(missing));
    EXPECT_EQ(a.Arrived(missing), EthernetReplyKind::Unasked) << "a second copy of it";
    bool used = false;
    for (int i = 0; i < 255 && !used; ++i)
        used = Exchange(a, true) == missing;
    EXPECT_TRUE(used);
}

TEST_F(EthernetNumbers, OnlyANumberAwaitedAtTheStationIsTakenAndOnlyUntilItsExchangeEnds)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    const uint8_t n = a.Choose(100);
    EXPECT_EQ(n, 101);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Unasked) << "not sent yet";
    a.Sent(n);
    for (const int other : {0, 100, 102, 103, 256, -1})
        EXPECT_EQ(a.Arrived(other), EthernetReplyKind::Unasked) << other;
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Awaited);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Awaited) << "the blocks of a long answer";
    a.Settle(n, true);
    EXPECT_EQ(a.Arrived(n), EthernetReplyKind::Unasked) << "its exchange has its answer";
    // A query asked again: the first request's answer is missing when the repeat's came.
    const uint8_t first = a.Choose(0);
    a.Sent(first);
    const uint8_t repeat = a.Choose(0);
    EXPECT_EQ(repeat, first + 1);
    a.Sent(repeat);
    EXPECT_EQ(a.Choose(0), repeat + 1) << "neither awaited number";
    EXPECT_EQ(a.Arrived(repeat), EthernetReplyKind::Awaited);
    a.Settle(first, false);
    a.Settle(repeat, true);
    EXPECT_TRUE(a.Held(first));
    EXPECT_EQ(a.Arrived(first), EthernetReplyKind::Late);
}

TEST_F(EthernetNumbers, WhenEveryNumberOfAStationIsHeldTheOneHeldLongestIsUsedAgain)
{
    EthernetStationNumbers& a = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    // A station that stopped answering: its numbers are held one by one, from 51 on.
    for (int i = 0; i < 255; ++i)
        Exchange(a, false, 50);
    EXPECT_EQ(a.HeldCount(), 255);
    // Their answers come in an order of their own for a few; the rest stay missing.
    EXPECT_EQ(a.Arrived(60), EthernetReplyKind::Late);
    EXPECT_EQ(Exchange(a, false), 60) << "the only free one";
    // Every number held: the one held longest goes out again, and the station is asked on.
    EXPECT_EQ(a.Choose(0), 51);
    EXPECT_EQ(Exchange(a, true), 51);
    EXPECT_EQ(ethernetDroppedDatagrams().reused, 1);
    EXPECT_EQ(Exchange(a, true), 51) << "answered, free again";
    EXPECT_EQ(Exchange(a, false), 51);
    EXPECT_EQ(Exchange(a, true), 52) << "now 52 is held longest";
    EXPECT_EQ(a.HeldCount(), 254);
}

TEST_F(EthernetNumbers, ADatagramThatArrivedBeforeItsNumbersRequestLeftIsJudgedAsItWouldHaveBeenThen)
{
    struct Case {
        const char* name;
        bool heldBefore;    ///< the number was held (its earlier answer missing) when the request left
        qint64 arrival;     ///< against the request's leaving at 1000
        EthernetReplyKind kind;
    };
    const Case cases[] = {
        {"nobody's, before the request", false, 999, EthernetReplyKind::Unasked},
        {"the answer, after the request", false, 1001, EthernetReplyKind::Awaited},
        {"the answer, at the very moment", false, 1000, EthernetReplyKind::Awaited},
        {"the arrival not known", false, 0, EthernetReplyKind::Awaited},
        {"the late answer of the number's earlier request, before", true, 999, EthernetReplyKind::Late},
        {"the answer of a number used again, after", true, 1001, EthernetReplyKind::Awaited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetEthernetStationNumbers();
        EthernetStationNumbers& s = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
        uint8_t n = s.Choose(0);
        if (c.heldBefore) {
            // Every number held: the one held longest goes out again.
            for (int i = 0; i < 255; ++i)
                Exchange(s, false, 0);
            n = s.Choose(0);
            ASSERT_TRUE(s.Held(n));
        }
        s.Sent(n, 1000);
        EXPECT_EQ(s.Arrived(n, c.arrival), c.kind);
        // Whatever the datagram was, the request still awaits its own answer, which comes after it.
        EXPECT_TRUE(s.Awaited(n));
        EXPECT_EQ(s.Arrived(n, 1002), EthernetReplyKind::Awaited);
    }
    // A request whose leaving is not known: any datagram with its number is its answer.
    resetEthernetStationNumbers();
    EthernetStationNumbers& b = ethernetStationNumbers(QStringLiteral("127.0.0.2"), 8364);
    const uint8_t n = b.Choose(0);
    b.Sent(n);
    EXPECT_EQ(b.Arrived(n, 5), EthernetReplyKind::Awaited);
}
