/*
 * Tests the rule that decides which datagrams count as discovery answers, and the list that
 * collects them. The table test hands single datagrams to IsDiscoveryAnswer. The list tests feed
 * sub_EthernetSearchKeepAnswer and read the result from the state shared through
 * ethernetSearchAnswers(), so each of them resets that state first.
 */
#include "link/modEthernetSearchAnswers.h"
#include "link/modUdpDatagram.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
/// A discovery reply of the given total length: STX "0,1,0,0,4720," padding ETX block check.
QByteArray Reply(int length, const QByteArray& model = "4720")
{
    // The mark is a literal of its own because a hex escape swallows every hex digit that follows
    // it.
    QByteArray d("\x02" "0,1,0,0," + model + ",");
    // Two bytes are left for ETX and the check: Reply(21) has a head of 14 bytes, gets 5 of
    // padding and ends at 21.
    while (d.size() < length - 2)
        d.append('x');
    d.append('\x03');
    d.append(static_cast<char>(BlockCheckOfBytes(d)));
    return d;
}
}  // namespace

TEST(DiscoveryFilter, KeepsRepliesLongerThanTwentyBytesWithMarkAndModel)
{
    struct Case { QByteArray datagram; bool kept; const char* why; };
    // The unframed BUSY rows are kept at 4 and 8 bytes. The literal rows after them, except the
    // last, exceed 20 bytes, so length is not what rejects them.
    const Case cases[] = {
        {Reply(21), true, "21 bytes"},
        {Reply(20), false, "exactly 20 bytes"},
        {Reply(40, "4711"), false, "another model"},
        {QByteArray("BUSY"), true, "BUSY alone"},
        {QByteArray("xxBUSYxx"), true, "BUSY inside"},
        {QByteArray("\x02" "0,1,0,0,4720,xxxxxxxxxxxxxxxxxxxx"), false, "no ETX"},
        {QByteArray("0,1,0,0,4720,xxxxxxxxxxxxxxxxxxxxx\x03"), false, "no STX"},
        {QByteArray("\x02" "0,7,0,0,4720,xxxxxxxxxxxxxxxxxxx\x03\xA0"), false, "another sequence"},
        {QByteArray("\x02" "0,1,x,0,4,7,2,0,x,xxxxxxxxxxxxxxxx\x03\xA0"), false, "model figures scattered"},
        {QByteArray("\x02" "0,1,BUID?\x03\xA7"), false, "the request itself"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDiscoveryAnswer(c.datagram, c.datagram.size()), c.kept) << c.why;
}

TEST(DiscoveryFilter, KeptAnswersCarryTheSenderWithThreeFiguresPerPart)
{
    resetEthernetSearchAnswers();
    sub_EthernetSearchKeepAnswer(Reply(30), QStringLiteral("192.168.1.20"));
    sub_EthernetSearchKeepAnswer(QByteArray("BUSY"), QStringLiteral("127.0.0.2"));
    const EthernetSearchAnswers& a = ethernetSearchAnswers();
    ASSERT_EQ(a.intAnswerCount, 2);
    EXPECT_EQ(a.arrAnswerIp, (QStringList{QStringLiteral("192.168.001.020"), QStringLiteral("127.000.000.002")}));
    EXPECT_EQ(a.arrAnswer.at(0)->GetVar(), Reply(30));
    EXPECT_EQ(a.arrAnswer.at(0)->GetSize(), 30);
    EXPECT_EQ(a.arrAnswer.at(1)->GetVar(), QByteArray("BUSY"));
}

TEST(DiscoveryFilter, FirstAnswerAfterAResetStartsANewList)
{
    resetEthernetSearchAnswers();
    sub_EthernetSearchKeepAnswer(Reply(30), QStringLiteral("127.0.0.2"));
    sub_EthernetSearchKeepAnswer(Reply(31), QStringLiteral("127.0.0.3"));
    // Holding the first object keeps its address in use, so the comparison of pointers below is
    // meaningful.
    const std::shared_ptr<clsByteDataArray> old = ethernetSearchAnswers().arrAnswer.at(0);
    ethernetSearchAnswers().intAnswerCount = 0;  // the search window resets the count only
    sub_EthernetSearchKeepAnswer(Reply(32), QStringLiteral("127.0.0.4"));
    const EthernetSearchAnswers& a = ethernetSearchAnswers();
    EXPECT_EQ(a.intAnswerCount, 1);
    // A list that was merely appended to would hold three entries here.
    ASSERT_EQ(a.arrAnswer.size(), 1);
    EXPECT_NE(a.arrAnswer.at(0), old);
    EXPECT_EQ(old->GetSize(), 30);
    EXPECT_EQ(a.arrAnswer.at(0)->GetSize(), 32);
    EXPECT_EQ(a.arrAnswerIp.at(0), QStringLiteral("127.000.000.004"));
}
