// The system's datagram socket on loopback: what a receive that may wait takes, whether the datagrams
// wait already, come while it waits, or do not come at all. A wait may come back early and empty
// (the caller asks again); it must never lose, split or reorder what arrived.

#include "platform/PlatformDatagramSocket.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <thread>

using namespace tormelle;

namespace {

constexpr quint32 kLoopback = 0x7F000001;  // 127.0.0.1

/// A socket bound to loopback on a port of the system's choice, closed at the end.
struct BoundSocket {
    BoundSocket()
    {
        EXPECT_EQ(PlatformDatagramOpen(descriptor), 0);
        EXPECT_EQ(PlatformDatagramBind(descriptor, kLoopback, 0), 0);
        quint32 address = 0;
        EXPECT_EQ(PlatformDatagramLocalName(descriptor, address, port), 0);
    }
    ~BoundSocket() { PlatformDatagramClose(descriptor); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    void SendTo(const BoundSocket& to, const QByteArray& bytes) const
    {
        ASSERT_EQ(PlatformDatagramSendTo(descriptor, bytes.constData(), bytes.size(), kLoopback, to.port), 0);
    }

    DatagramDescriptor descriptor = kNoDatagramSocket;
    quint16 port = 0;
};

QByteArray Datagram(const DatagramBatch& batch, int i) { return QByteArray(batch.data(i), batch.size(i)); }

/// Asks with waits of `ms` until something comes or (far beyond any wait asked) ten seconds pass.
int ReceiveUntilSomethingComes(DatagramBatch& batch, const BoundSocket& socket, int ms)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int n = 0;
    while (n == 0 && std::chrono::steady_clock::now() < giveUp)
        n = batch.receiveWithin(socket.descriptor, ms);
    return n;
}

}  // namespace

TEST(DatagramSocket, AWaitTakesEveryDatagramThatWaitsInOrderWithItsSender)
{
    for (const int ms : {0, 1, 3, 50, 1000}) {
        SCOPED_TRACE(ms);
        BoundSocket receiver;
        BoundSocket sender;
        sender.SendTo(receiver, "first");
        sender.SendTo(receiver, "second, longer");
        sender.SendTo(receiver, "3");
        DatagramBatch batch;
        const int n = ReceiveUntilSomethingComes(batch, receiver, ms);
        ASSERT_GE(n, 1);
        // The three are on the socket before the receive: one call takes them all.
        ASSERT_EQ(n, 3);
        EXPECT_EQ(Datagram(batch, 0), "first");
        EXPECT_EQ(Datagram(batch, 1), "second, longer");
        EXPECT_EQ(Datagram(batch, 2), "3");
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(batch.from(i), kLoopback);
            EXPECT_EQ(batch.fromPort(i), sender.port);
        }
        EXPECT_EQ(batch.receive(receiver.descriptor), 0);
    }
}

TEST(DatagramSocket, MoreDatagramsThanOneReceiveTakesComeInLaterReceivesInOrder)
{
    for (const int ms : {1, 1000}) {
        SCOPED_TRACE(ms);
        BoundSocket receiver;
        BoundSocket sender;
        const int count = DatagramBatch::kSlots + 3;
        for (int i = 0; i < count; ++i)
            sender.SendTo(receiver, QByteArray::number(i));
        DatagramBatch batch;
        ASSERT_EQ(batch.receiveWithin(receiver.descriptor, ms), DatagramBatch::kSlots);
        for (int i = 0; i < DatagramBatch::kSlots; ++i)
            EXPECT_EQ(Datagram(batch, i), QByteArray::number(i));
        ASSERT_EQ(batch.receiveWithin(receiver.descriptor, ms), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Datagram(batch, i), QByteArray::number(DatagramBatch::kSlots + i));
    }
}

TEST(DatagramSocket, AWaitForADatagramThatDoesNotComeEndsEmptyAndTheSocketStillReceives)
{
    for (const int ms : {1, 2, 5, 20}) {
        SCOPED_TRACE(ms);
        BoundSocket receiver;
        BoundSocket sender;
        DatagramBatch batch;
        EXPECT_EQ(batch.receiveWithin(receiver.descriptor, ms), 0);
        sender.SendTo(receiver, "after the wait");
        ASSERT_EQ(ReceiveUntilSomethingComes(batch, receiver, ms), 1);
        EXPECT_EQ(Datagram(batch, 0), "after the wait");
    }
}

TEST(DatagramSocket, ADatagramThatComesWhileAReceiveWaitsIsTakenWhole)
{
    for (const int ms : {2, 1000}) {
        SCOPED_TRACE(ms);
        BoundSocket receiver;
        BoundSocket sender;
        const QByteArray bytes(1400, 'x');
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            sender.SendTo(receiver, bytes);
        });
        DatagramBatch batch;
        const int n = ReceiveUntilSomethingComes(batch, receiver, ms);
        later.join();
        ASSERT_EQ(n, 1);
        EXPECT_EQ(Datagram(batch, 0), bytes);
        EXPECT_EQ(batch.fromPort(0), sender.port);
    }
}

TEST(DatagramSocket, AnEmptyDatagramIsTakenAsOneOfNoBytes)
{
    BoundSocket receiver;
    BoundSocket sender;
    sender.SendTo(receiver, QByteArray());
    sender.SendTo(receiver, "next");
    DatagramBatch batch;
    ASSERT_EQ(ReceiveUntilSomethingComes(batch, receiver, 1000), 2);
    EXPECT_EQ(batch.size(0), 0);
    EXPECT_EQ(Datagram(batch, 1), "next");
}

TEST(DatagramSocket, EachDatagramCarriesWhenItArrivedOnTheClockTheRequestsAreTimedBy)
{
    BoundSocket receiver;
    BoundSocket sender;
#ifndef Q_OS_LINUX
    if (!PlatformDatagramStampsArrivals())
        GTEST_SKIP() << "this system stamps no arrivals";
#endif
    ASSERT_TRUE(PlatformDatagramStampsArrivals());
    sender.SendTo(receiver, "before");
    // Until the first one is surely on the socket: the moment read after it is later than its arrival.
    DatagramBatch first;
    ASSERT_EQ(ReceiveUntilSomethingComes(first, receiver, 1000), 1);
    const qint64 between = PlatformDatagramClockNow();
    const qint64 before = first.arrival(0);
    EXPECT_GT(before, 0);
    EXPECT_LE(before, between);
    sender.SendTo(receiver, "after");
    DatagramBatch second;
    ASSERT_EQ(ReceiveUntilSomethingComes(second, receiver, 1000), 1);
    EXPECT_EQ(Datagram(second, 0), "after");
    EXPECT_GE(second.arrival(0), between);
}
