// The pause of a station that did not answer, on the program's clock: it starts short, doubles with
// every further failure up to its longest, ends with the first answer, and holds across midnight.

#include "link/CommContext.h"
#include "link/modStationBackoff.h"
#include "toolbox/clsTimevalue.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class StationBackoff : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetCommContext();
        clsTimevalue::setNowProvider([this] { return now; });
    }
    void TearDown() override
    {
        clsTimevalue::setNowProvider({});
        resetLinkStationBackoff();
    }
    /// How long the slot rests from now on [ms] (looked at in steps of 1 ms).
    int32_t RestsFor(int16_t slot)
    {
        const int32_t start = now;
        int32_t ms = 0;
        while (LinkStationResting(slot) && ms <= kStationLongestPauseMs + 1) {
            ++ms;
            now = static_cast<int32_t>((static_cast<int64_t>(start) + ms) % clsTimevalue::kMsPerDay);
        }
        now = start;
        return ms;
    }
    int32_t now = 10 * 3600 * 1000;
};

}  // namespace

TEST_F(StationBackoff, ThePauseDoublesUpToItsLongestAndEndsWithAnAnswer)
{
    EXPECT_FALSE(LinkStationResting(3));
    EXPECT_FALSE(LinkStationSilent(3));
    const int32_t expected[] = {1000, 2000, 4000, 8000, 16000, 16000};
    for (int32_t pause : expected) {
        LinkStationFailed(3);
        EXPECT_TRUE(LinkStationSilent(3));
        EXPECT_EQ(RestsFor(3), pause + 1) << "rests until its pause has passed";
        now += pause + 1;
        EXPECT_FALSE(LinkStationResting(3));
        EXPECT_TRUE(LinkStationSilent(3)) << "silent until it answers";
    }
    EXPECT_FALSE(LinkStationResting(2)) << "each station rests on its own";
    LinkStationAnswered(3);
    EXPECT_FALSE(LinkStationSilent(3));
    now += kStationSilentAfterMs;
    LinkStationFailed(3);
    EXPECT_EQ(RestsFor(3), kStationFirstPauseMs + 1) << "after an answer the pause starts short again";
    resetCommContext();
    EXPECT_FALSE(LinkStationResting(3)) << "a fresh link state forgets every pause";
}

TEST_F(StationBackoff, APauseAcrossMidnightEndsOnTime)
{
    now = clsTimevalue::kMsPerDay - 300;
    LinkStationFailed(0);
    EXPECT_EQ(RestsFor(0), kStationFirstPauseMs + 1);
}

// A station that owes the answer of a query waiting aside is left alone however long that takes,
// is not taken as silent, and keeps its pause as it was; its wait ending without an answer starts
// the pause as any failure does.
TEST_F(StationBackoff, AStationThatOwesAnAnswerIsLeftAloneUntilItsQueryEnds)
{
    LinkStationAwaited(4);
    EXPECT_TRUE(LinkStationResting(4));
    EXPECT_FALSE(LinkStationSilent(4));
    now += kStationLongestPauseMs * 2;
    EXPECT_TRUE(LinkStationResting(4)) << "no pause ends a wait for an answer";
    LinkStationAwaited(4, false);
    EXPECT_FALSE(LinkStationResting(4));
    LinkStationAwaited(5, false);
    EXPECT_FALSE(LinkStationResting(5)) << "a station that owed nothing stays as it was";

    LinkStationAwaited(4);
    LinkStationFailed(4);
    EXPECT_TRUE(LinkStationSilent(4));
    EXPECT_EQ(RestsFor(4), kStationFirstPauseMs + 1) << "the failure's pause, no longer the wait";
    LinkStationAwaited(4);
    LinkStationAnswered(4);
    EXPECT_FALSE(LinkStationResting(4));
    EXPECT_FALSE(LinkStationSilent(4));
}

// Answers that come but fail (garbled, refused): the first few in a row leave the station asked at
// once; from then on each makes a station that gave nothing whole for the silent time rest as a silent
// one, the pause doubling; the station is to be named once, at the failure where it begins to rest; a
// whole answer starts it all anew.
TEST_F(StationBackoff, AnswersThatFailInARowMakeTheStationRestAsASilentOne)
{
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            now += kStationSilentAfterMs;
        for (int i = 1; i < kStationFailedAnswersInARow; ++i) {
            EXPECT_FALSE(LinkStationAnswerFailed(5)) << i;
            EXPECT_FALSE(LinkStationResting(5)) << i;
        }
        EXPECT_TRUE(LinkStationAnswerFailed(5)) << "named once, as it begins to rest";
        EXPECT_EQ(RestsFor(5), kStationFirstPauseMs + 1);
        now += kStationFirstPauseMs + 1;
        EXPECT_FALSE(LinkStationAnswerFailed(5)) << "not named again";
        EXPECT_EQ(RestsFor(5), 2 * kStationFirstPauseMs + 1) << "the pause doubles";
        LinkStationAnswered(5);
        EXPECT_FALSE(LinkStationResting(5));
    }
}

// Loss is not silence: a station that answered within the last kStationSilentAfterMs and then loses
// an answer (or several) is asked again at its next turn; only one that has answered nothing for that
// long rests, with the first pause, doubling from there. Across midnight alike.
TEST_F(StationBackoff, AStationThatAnsweredLatelyDoesNotRestForALostAnswer)
{
    for (const int32_t start : {10 * 3600 * 1000, clsTimevalue::kMsPerDay - 300}) {
        SCOPED_TRACE(start);
        now = start;
        LinkStationAnswered(6);
        const auto after = [&](int32_t ms) {
            now = static_cast<int32_t>((static_cast<int64_t>(start) + ms) % clsTimevalue::kMsPerDay);
        };
        for (const int32_t ms : {1, kStationSilentAfterMs / 2, kStationSilentAfterMs - 1}) {
            after(ms);
            LinkStationFailed(6);
            EXPECT_FALSE(LinkStationResting(6)) << ms;
            EXPECT_FALSE(LinkStationSilent(6)) << ms;
            LinkStationOutcome(6, kLinkTimeout);
            EXPECT_FALSE(LinkStationResting(6)) << ms;
        }
        after(kStationSilentAfterMs);
        LinkStationFailed(6);
        EXPECT_TRUE(LinkStationSilent(6)) << "nothing heard for the time a silent station is judged by";
        EXPECT_EQ(RestsFor(6), kStationFirstPauseMs + 1);
        now = static_cast<int32_t>((static_cast<int64_t>(now) + kStationFirstPauseMs + 1) % clsTimevalue::kMsPerDay);
        LinkStationFailed(6);
        EXPECT_EQ(RestsFor(6), 2 * kStationFirstPauseMs + 1) << "the pause doubles while it stays silent";
        LinkStationAnswered(6);
        EXPECT_FALSE(LinkStationResting(6));
        resetLinkStationBackoff();
    }
}

// Answers that keep failing are no lost ones: a station that answered whole a moment ago rests at the
// few in a row all the same, and is named once; a fetch that gave up rests its station too.
TEST_F(StationBackoff, FailingAnswersAndAFetchGivenUpRestTheStationHoweverLatelyItAnswered)
{
    LinkStationAnswered(7);
    for (int i = 1; i < kStationFailedAnswersInARow; ++i)
        EXPECT_FALSE(LinkStationAnswerFailed(7)) << i;
    EXPECT_TRUE(LinkStationAnswerFailed(7)) << "named as it begins to rest";
    EXPECT_EQ(RestsFor(7), kStationFirstPauseMs + 1);
    now += kStationFirstPauseMs + 1;
    EXPECT_FALSE(LinkStationAnswerFailed(7)) << "not named again";

    LinkStationAnswered(8);
    LinkStationRest(8);
    EXPECT_EQ(RestsFor(8), kStationFirstPauseMs + 1);
}
