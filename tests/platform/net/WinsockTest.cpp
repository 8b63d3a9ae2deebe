#include "platform/net/Winsock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace net;

// A listener on loopback, a connection to it and the accepted end.
void OpenPair(TSocket& listen, TSocket& client, TSocket& server) {
  int error = 0;
  listen = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  ASSERT_EQ(ListenSocket(listen), 0);
  client = CreateConnectSocket("127.0.0.1", GetLocalPort(listen), 5, &error);
  ASSERT_NE(client, INVALID_SOCKET);
  server = INVALID_SOCKET;
  for (int i = 0; i < 1000 && server == INVALID_SOCKET; ++i) server = AcceptPending(listen, &error);
  ASSERT_NE(server, INVALID_SOCKET);
}

TEST(WinsockTest, IsPortFreeAnswersFalseForAListeningPortAndTrueAfterwards) {
  int error = 0;
  TSocket s = CreateOverlappedSocket("0.0.0.0", 0, TSocketType::Stream, &error);
  ASSERT_NE(s, INVALID_SOCKET);
  ASSERT_EQ(ListenSocket(s), 0);
  int port = GetLocalPort(s);
  EXPECT_FALSE(IsPortFree(port));
  CloseSocket(s);
  EXPECT_TRUE(IsPortFree(port));
  EXPECT_FALSE(IsPortFree(-1));
  EXPECT_FALSE(IsPortFree(70000));
}

TEST(WinsockTest, RefusedConnectFailsAtOnceWithTheRefusal) {
  int error = 0;
  TSocket s = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  int port = GetLocalPort(s);  // bound and never listening: refused, and no other test's
  // A long time-out: the refusal is told as a refusal, not as the time-out's end.
  EXPECT_EQ(CreateConnectSocket("127.0.0.1", port, 60, &error), INVALID_SOCKET);
  EXPECT_EQ(error, WSAECONNREFUSED);
  CloseSocket(s);
}

TEST(WinsockTest, AddressesMustBeDottedIPv4) {
  int error = 0;
  EXPECT_EQ(CreateConnectSocket("localhost", 80, 1, &error), INVALID_SOCKET);
  EXPECT_EQ(error, WSAEINVAL);
  EXPECT_EQ(CreateOverlappedSocket("1.2.3", 0, TSocketType::Stream, &error), INVALID_SOCKET);
  EXPECT_EQ(error, WSAEINVAL);
  EXPECT_TRUE(IsDottedAddress("0.0.0.0"));
  EXPECT_TRUE(IsDottedAddress("127.0.0.1"));
  EXPECT_FALSE(IsDottedAddress("::1"));
  TSocket s = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  EXPECT_EQ(GetLocalAddress(s), "127.0.0.1");
  CloseSocket(s);
}

TEST(WinsockTest, ConnectedPairCarriesBytesWithoutBlocking) {
  int error = 0;
  TSocket listen = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(OpenPair(listen, client, server));
  char buf[8];
  EXPECT_EQ(Recv(server, buf, sizeof buf, &error), -1);
  EXPECT_EQ(error, WSAEWOULDBLOCK);
  EXPECT_EQ(Send(client, "ok", 2, &error), 2);
  int n = -1;
  for (int i = 0; i < 100000 && n < 0; ++i) n = Recv(server, buf, sizeof buf, &error);
  EXPECT_EQ(n, 2);
  CloseSocket(client);
  CloseSocket(server);
  CloseSocket(listen);
}

// The far end of a loopback connection is found in the process that holds it, and only there.
TEST(WinsockTest, PeerIsProcessFindsTheProcessHoldingTheFarEnd) {
  // A process of its own that holds none of the sockets below (forked before they exist).
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::pause();
    ::_exit(0);
  }
  TSocket listen = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
  ASSERT_NO_FATAL_FAILURE(OpenPair(listen, client, server));
  EXPECT_TRUE(PeerIsProcess(server, ::getpid()));
  EXPECT_TRUE(PeerIsProcess(client, ::getpid()));
  EXPECT_FALSE(PeerIsProcess(server, other));
  EXPECT_FALSE(PeerIsProcess(server, 0));
  EXPECT_FALSE(PeerIsProcess(listen, ::getpid()));  // no far end
  CloseSocket(client);
  EXPECT_FALSE(PeerIsProcess(server, ::getpid()));  // the far end is gone
  CloseSocket(server);
  CloseSocket(listen);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST(WinsockTest, ProcessorCountIsPositive) { EXPECT_GE(GetProcessorCount(), 1); }

}  // namespace
