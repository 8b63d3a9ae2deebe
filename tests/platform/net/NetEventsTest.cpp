/*
 * Checks that the event layer reports socket readiness the way WSAEventSelect does, on a loopback
 * pair set up by MakePair through a listener selected for FD_ACCEPT. WaitAndEnum waits on one
 * event, reads the reported bits and expects that reading to reset the event, so each later wait
 * sees only new signals. FD_WRITE is told once at selection and again only after a send has found
 * the buffer full; FD_READ once per receive while data remains; FD_CLOSE once, after the data
 * before it. The waits themselves answer the lowest signalled index, a time-out, or a failure for
 * a bad count, and wake from another thread.
 */
#include "platform/net/NetEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Winsock.h"

namespace {

using namespace net;

// A plain connected loopback pair, accepted through an event-selected listener.
struct TPair {
  // All start invalid so the destructor closes only sockets that were made; a test that closes one
  // itself sets it back to INVALID_SOCKET.
  TSocket listen = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
  ~TPair() {
    for (TSocket s : {listen, client, server})
      if (s != INVALID_SOCKET) CloseSocket(s);
  }
};

// Returns 0 when the single event is not signalled within timeoutMs; the short 50 ms waits in the
// tests use this to mean that nothing is pending.
long WaitAndEnum(TSocket s, TNetEvent& ev, int timeoutMs) {
  TNetEvent* one[] = {&ev};
  if (WSAWaitForMultipleEvents(1, one, timeoutMs) != WSA_WAIT_EVENT_0) return 0;
  TNetworkEvents ne;
  EXPECT_EQ(WSAEnumNetworkEvents(s, &ev, ne), 0);
  EXPECT_FALSE(ev.IsSet());
  return ne.lNetworkEvents;
}

void MakePair(TPair& p) {
  int error = 0;
  p.listen = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  ASSERT_EQ(ListenSocket(p.listen), 0);
  TNetEvent acceptEvent;
  ASSERT_EQ(WSAEventSelect(p.listen, &acceptEvent, FD_ACCEPT), 0);
  p.client = CreateConnectSocket("127.0.0.1", GetLocalPort(p.listen), 5, &error);
  ASSERT_NE(p.client, INVALID_SOCKET);
  // The accept comes only after FD_ACCEPT is reported, so the connection is already queued for
  // AcceptPending.
  EXPECT_EQ(WaitAndEnum(p.listen, acceptEvent, 10000), FD_ACCEPT);
  p.server = AcceptPending(p.listen, &error);
  ASSERT_NE(p.server, INVALID_SOCKET) << error;
}

TEST(NetEventsTest, ReadIsSignalledOncePerReceiveAndWriteOnceAtSelection) {
  TPair p;
  MakePair(p);
  TNetEvent ev;
  ASSERT_EQ(WSAEventSelect(p.client, &ev, FD_READ | FD_WRITE | FD_CLOSE), 0);
  // A connected socket can write at once: one FD_WRITE, then no more while sends succeed.
  EXPECT_EQ(WaitAndEnum(p.client, ev, 10000), FD_WRITE);
  EXPECT_EQ(WaitAndEnum(p.client, ev, 50), 0);

  int error = 0;
  ASSERT_EQ(Send(p.server, "0123456789", 10, &error), 10);
  EXPECT_EQ(WaitAndEnum(p.client, ev, 10000), FD_READ);
  // Not read yet: no second FD_READ.
  EXPECT_EQ(WaitAndEnum(p.client, ev, 50), 0);
  char buf[4];
  // Four of the ten bytes are read, leaving six, which re-arms FD_READ.
  ASSERT_EQ(Recv(p.client, buf, 4, &error), 4);
  // Data remains after that receive: FD_READ again.
  EXPECT_EQ(WaitAndEnum(p.client, ev, 10000), FD_READ);
  char rest[16];
  ASSERT_EQ(Recv(p.client, rest, sizeof rest, &error), 6);
  // The buffer is now empty: the receive fails with WSAEWOULDBLOCK instead of blocking, and no
  // FD_READ follows.
  EXPECT_EQ(Recv(p.client, rest, sizeof rest, &error), -1);
  EXPECT_EQ(error, WSAEWOULDBLOCK);
  EXPECT_EQ(WaitAndEnum(p.client, ev, 50), 0);
}

TEST(NetEventsTest, PeerCloseIsSignalledOnceWithTheDataBeforeIt) {
  TPair p;
  MakePair(p);
  TNetEvent ev;
  ASSERT_EQ(WSAEventSelect(p.client, &ev, FD_READ | FD_CLOSE), 0);
  int error = 0;
  ASSERT_EQ(Send(p.server, "bye", 3, &error), 3);
  CloseSocket(p.server);
  p.server = INVALID_SOCKET;
  long seen = 0;
  // FD_READ and FD_CLOSE may come in one report or in two, so the bits are gathered over up to ten
  // one-second waits until the close is seen.
  for (int i = 0; i < 10 && !(seen & FD_CLOSE); ++i) seen |= WaitAndEnum(p.client, ev, 1000);
  EXPECT_EQ(seen & (FD_READ | FD_CLOSE), FD_READ | FD_CLOSE);
  char buf[8];
  EXPECT_EQ(Recv(p.client, buf, sizeof buf, &error), 3);
  // The three bytes sent before the close are read first, then 0 marks the orderly end.
  EXPECT_EQ(Recv(p.client, buf, sizeof buf, &error), 0);
  // The close is told once.
  long later = 0;
  for (int i = 0; i < 3; ++i) later |= WaitAndEnum(p.client, ev, 30);
  EXPECT_EQ(later & FD_CLOSE, 0);
}

TEST(NetEventsTest, ASendThatFillsTheBufferRearmsWrite) {
  TPair p;
  MakePair(p);
  TNetEvent ev;
  ASSERT_EQ(WSAEventSelect(p.client, &ev, FD_WRITE), 0);
  EXPECT_EQ(WaitAndEnum(p.client, ev, 10000), FD_WRITE);
  std::string block(1 << 16, 'w');
  int error = 0;
  // 64 KiB blocks are sent until one is not taken; that failure must be would-block.
  while (Send(p.client, block.data(), static_cast<int>(block.size()), &error) > 0) {
  }
  ASSERT_EQ(error, WSAEWOULDBLOCK);
  EXPECT_EQ(WaitAndEnum(p.client, ev, 50), 0);  // still full
  std::vector<char> sink(1 << 16);
  // Draining the far end frees room in the buffer, which re-arms FD_WRITE.
  while (Recv(p.server, sink.data(), static_cast<int>(sink.size()), &error) > 0) {
  }
  EXPECT_EQ(WaitAndEnum(p.client, ev, 10000), FD_WRITE);
}

TEST(NetEventsTest, WaitAnswersTheLowestSignalledIndexATimeOutOrAFailure) {
  std::vector<TNetEvent> events(3);
  TNetEvent* set[] = {&events[0], &events[1], &events[2]};
  EXPECT_EQ(WSAWaitForMultipleEvents(3, set, 20), WSA_WAIT_TIMEOUT);
  events[2].Set();
  events[1].Set();
  // Events 2 and 1 are both set; the answer is index 1, the lowest.
  EXPECT_EQ(WSAWaitForMultipleEvents(3, set, 1000), WSA_WAIT_EVENT_0 + 1);
  EXPECT_EQ(WSAWaitForMultipleEvents(0, set, 10), WSA_WAIT_FAILED);
  EXPECT_EQ(WSAWaitForMultipleEvents(WSA_MAXIMUM_WAIT_EVENTS + 1, set, 10), WSA_WAIT_FAILED);
}

TEST(NetEventsTest, SettingAnEventWakesAWaiterOnAnotherThread) {
  TNetEvent ev;
  TNetEvent* one[] = {&ev};
  std::thread setter([&] {
    // The 30 ms delay makes the wait start first; the 30 s time-out only bounds a hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ev.Set();
  });
  EXPECT_EQ(WSAWaitForMultipleEvents(1, one, 30000), WSA_WAIT_EVENT_0);
  setter.join();
}

TEST(NetEventsTest, SixtyFourEventsCanBeWaitedOn) {
  std::vector<TNetEvent> events(WSA_MAXIMUM_WAIT_EVENTS);
  std::vector<TNetEvent*> set;
  for (auto& e : events) set.push_back(&e);
  // Only the last of the 64 events is set, so the answer WSA_WAIT_EVENT_0 + 63 shows that the full
  // count is waited on.
  events[63].Set();
  EXPECT_EQ(WSAWaitForMultipleEvents(64, set.data(), 1000), WSA_WAIT_EVENT_0 + 63);
}

}  // namespace
