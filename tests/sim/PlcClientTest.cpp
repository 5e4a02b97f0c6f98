// The PLC client against a stand-in of the program's PLC side.

#include "PlcClient.h"
#include "SimTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tormelle::sim;
using namespace tormelle::sim::test;

TEST(PlcClient, SendsOneLineOverTcpAndCollectsTheReply)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        // Client and server share this thread, so these handlers run while waitForLine runs its
        // event loop. The reply waits for the complete line end, and then two lines go out in one
        // write.
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            received += peer->readAll();
            if (received.endsWith("\r\n"))
                peer->write(":1 -1\r\n@6 Sampling active.\r\n");
        });
    });
    PlcClient client;
    QString error;
    ASSERT_TRUE(client.connectTcp(QStringLiteral("127.0.0.1"), server.serverPort(), 2000, &error)) << qPrintable(error);
    ASSERT_TRUE(client.send("GM"));
    bool ok = false;
    EXPECT_EQ(client.waitForLine(2000, &ok), QByteArray(":1 -1"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(received, QByteArray("GM\r\n"));
    // The second line may already be queued by the first wait; this shows that it is not lost.
    EXPECT_EQ(client.waitForLine(2000, &ok), QByteArray("@6 Sampling active."));
}

TEST(PlcClient, RefusesAddressesOffLoopback)
{
    PlcClient client;
    QString error;
    // The address is refused before a socket is created, so nothing leaves the machine and the
    // timeout plays no part.
    EXPECT_FALSE(client.connectTcp(QStringLiteral("192.168.0.1"), 4720, 100, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("loopback")));
}

TEST(PlcClient, ReportsAMissingServer)
{
    QTcpServer probe;
    // Listening on port 0 yields a free port; closing the server again leaves a port with no
    // listener.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    PlcClient client;
    EXPECT_FALSE(client.connectTcp(QStringLiteral("127.0.0.1"), port, 2000));
}

TEST(PlcClient, TalksOverAPseudoTerminal)
{
    PlcClient client;
    QString error;
    ASSERT_TRUE(client.openPty(&error)) << qPrintable(error);
    RawPtyClient program;
    // The other side needs the terminal's name, so it can only open after openPty. Reading up to
    // the line feed shows that send added the default line end.
    ASSERT_TRUE(program.open(client.portName(), 19200));
    ASSERT_TRUE(client.send("SNA 12"));
    EXPECT_EQ(program.readUntil('\n', 2000), QByteArray("SNA 12\r\n"));
    program.write(":1\r\n");
    bool ok = false;
    EXPECT_EQ(client.waitForLine(2000, &ok), QByteArray(":1"));
}

TEST(PlcClient, WaitingForALineThatNeverComesEndsEmpty)
{
    PlcClient client;
    ASSERT_TRUE(client.openPty());
    // Starts as true so that the check below proves waitForLine wrote false.
    bool ok = true;
    EXPECT_TRUE(client.waitForLine(100, &ok).isEmpty());
    EXPECT_FALSE(ok);
}
