// The guard that keeps test processes on the loopback interface.
#include "support/LoopbackTileServer.h"
#include "support/NetworkGuard.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NetworkGuardTest : public ::testing::Test {
protected:
    void SetUp() override { testenv::NetworkGuard::clear(); }
    // What these tests provoke on purpose must not fail the process at its end.
    void TearDown() override { testenv::NetworkGuard::clear(); }
};

TEST_F(NetworkGuardTest, RefusesAndRecordsAConnectionBeyondLoopback)
{
    QTcpSocket socket;
    QSignalSpy failed(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(QHostAddress(QStringLiteral("192.0.2.7")), 80);
    ASSERT_TRUE(failed.count() > 0 || failed.wait(5000));
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState);
    // The socket may try more than once; every try is refused.
    QStringList refused = testenv::NetworkGuard::refused();
    refused.removeDuplicates();
    EXPECT_EQ(refused, QStringList{QStringLiteral("connect 192.0.2.7:80")});
}

TEST_F(NetworkGuardTest, RefusesAndRecordsANameLookup)
{
    const QHostInfo info = QHostInfo::fromName(QStringLiteral("tiles.example.org"));
    EXPECT_TRUE(info.addresses().isEmpty());
    EXPECT_EQ(testenv::NetworkGuard::refused(), QStringList{QStringLiteral("lookup tiles.example.org")});
}

TEST_F(NetworkGuardTest, LetsLoopbackConnectionsThrough)
{
    testenv::LoopbackTileServer server;
    ASSERT_TRUE(server.isListening());
    QTcpSocket socket;
    QSignalSpy connected(&socket, &QAbstractSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(connected.count() > 0 || connected.wait(5000));
    socket.write("GET /layer/1/0/0.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.tilesServed() == 1; }, 5000));
    EXPECT_TRUE(testenv::NetworkGuard::refused().isEmpty());
}

} // namespace
