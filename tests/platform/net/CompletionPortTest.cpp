/*
 * Drives a completion port over loopback sockets: posted packets, accepts, receives and sends, and
 * the failures caused by a local close, an orderly peer close, a peer reset and a closed listener.
 * MakePair builds a connection whose accept completes through the port on the listener's key; the
 * client socket must then be associated under its own key before its operations can complete.
 * GetQueuedCompletionStatus returns false on a time-out, and after Close for waiters with no limit
 * (-1). Each TOverlapped stays on the test's stack until its completion has been taken.
 */
#include "platform/net/CompletionPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Winsock.h"

namespace {

using namespace net;

// A connected loopback pair whose accepted end came through the port.
struct TPair {
  // The destructor closes every socket that is not INVALID_SOCKET; a test that closes a socket
  // itself resets the field so it is not closed twice.
  TSocket listen = INVALID_SOCKET;
  TSocket client = INVALID_SOCKET;
  TSocket accepted = INVALID_SOCKET;
  ~TPair() {
    for (TSocket s : {listen, client, accepted})
      if (s != INVALID_SOCKET) CloseSocket(s);
  }
};

// Distinct keys show whether a completion came from the listener or from the client.
constexpr uintptr_t kListenKey = 1;
constexpr uintptr_t kClientKey = 2;

void MakePair(TCompletionPort& port, TPair& p) {
  int error = 0;
  // Port 0 picks a free port; GetLocalPort reads it back for the client to connect to.
  p.listen = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  ASSERT_NE(p.listen, INVALID_SOCKET);
  ASSERT_EQ(ListenSocket(p.listen), 0);
  ASSERT_EQ(port.Associate(p.listen, kListenKey), 0);
  TOverlapped ov;
  // The accept is started before the client connects, so its completion must arrive through the
  // port carrying ov and the listener's key.
  ASSERT_EQ(StartAccept(p.listen, &p.accepted, &ov), 0);
  p.client = CreateConnectSocket("127.0.0.1", GetLocalPort(p.listen), 5, &error);
  ASSERT_NE(p.client, INVALID_SOCKET) << error;
  TCompletion c;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
  EXPECT_EQ(c.Key, kListenKey);
  EXPECT_EQ(c.Overlapped, &ov);
  EXPECT_EQ(c.Error, 0);
  ASSERT_NE(p.accepted, INVALID_SOCKET);
  EXPECT_EQ(GetPeerAddress(p.accepted), "127.0.0.1");
}

TEST(CompletionPortTest, PostedCompletionsComeBackAsPosted) {
  TCompletionPort port;
  ASSERT_EQ(port.CreateError(), 0);
  TOverlapped ov;
  // Post(bytes, key, overlapped): the completion must return 42 bytes and key 7 unchanged.
  port.Post(42, 7, &ov);
  TCompletion c;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 1000));
  EXPECT_EQ(c.BytesTransferred, 42u);
  EXPECT_EQ(c.Key, 7u);
  EXPECT_EQ(c.Overlapped, &ov);
  EXPECT_EQ(c.Error, 0);
  // The only packet has been taken, so a short wait times out.
  EXPECT_FALSE(port.GetQueuedCompletionStatus(c, 20));  // time-out
}

TEST(CompletionPortTest, ManyWaitersTakeEachCompletionOnce) {
  TCompletionPort port;
  constexpr int kThreads = 6, kPackets = 3000;
  std::atomic<int> taken{0};
  // The key doubles as the packet index; a count of exactly 1 for every index means no packet was
  // lost or delivered twice.
  std::vector<std::atomic<int>> seen(kPackets);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      TCompletion c;
      // With no time limit, each worker leaves the loop only when Close makes the call return
      // false.
      while (port.GetQueuedCompletionStatus(c, -1)) {
        ++seen[c.Key];
        ++taken;
      }
    });
  for (int i = 0; i < kPackets; ++i) port.Post(0, static_cast<uintptr_t>(i), nullptr);
  while (taken < kPackets) std::this_thread::yield();
  port.Close();  // wakes every waiter
  for (auto& w : workers) w.join();
  for (int i = 0; i < kPackets; ++i) ASSERT_EQ(seen[i], 1) << i;
}

TEST(CompletionPortTest, ReceiveCompletesWithTheBytesAndWithZeroOnPeerClose) {
  TCompletionPort port;
  TPair p;
  MakePair(port, p);
  ASSERT_EQ(port.Associate(p.client, kClientKey), 0);
  char buf[4096];
  TOverlapped ov;
  ASSERT_EQ(StartRecv(p.client, buf, sizeof buf, &ov), 0);
  // One receive at a time.
  char other[16];
  TOverlapped ov2;
  // Only one receive may be pending per socket; a second one is refused with WSAEALREADY.
  EXPECT_EQ(StartRecv(p.client, other, sizeof other, &ov2), WSAEALREADY);
  int error = 0;
  ASSERT_EQ(Send(p.accepted, "abc", 3, &error), 3);
  TCompletion c;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
  EXPECT_EQ(c.Overlapped, &ov);
  EXPECT_EQ(c.Key, kClientKey);
  EXPECT_EQ(c.BytesTransferred, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // The overlapped's InternalHigh also holds the byte count.
  EXPECT_EQ(ov.InternalHigh, 3u);

  ASSERT_EQ(StartRecv(p.client, buf, sizeof buf, &ov), 0);
  // An orderly close by the peer completes the pending receive with no error and zero bytes.
  CloseSocket(p.accepted);
  p.accepted = INVALID_SOCKET;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
  EXPECT_EQ(c.Error, 0);
  EXPECT_EQ(c.BytesTransferred, 0u);
}

TEST(CompletionPortTest, ClosingASocketFailsItsPendingReceive) {
  TCompletionPort port;
  TPair p;
  MakePair(port, p);
  ASSERT_EQ(port.Associate(p.client, kClientKey), 0);
  char buf[64];
  TOverlapped ov;
  ASSERT_EQ(StartRecv(p.client, buf, sizeof buf, &ov), 0);
  // Closing one's own socket aborts its pending receive; the old handle is kept to show that
  // nothing more can start on it.
  CloseSocket(p.client);
  TSocket closed = p.client;
  p.client = INVALID_SOCKET;
  TCompletion c;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
  EXPECT_EQ(c.Overlapped, &ov);
  EXPECT_EQ(c.Error, WSA_OPERATION_ABORTED);
  // Nothing can be started on it any more, and no completion follows.
  EXPECT_NE(StartRecv(closed, buf, sizeof buf, &ov), 0);
  EXPECT_FALSE(port.GetQueuedCompletionStatus(c, 50));
}

TEST(CompletionPortTest, APeerResetFailsThePendingReceive) {
  TCompletionPort port;
  TPair p;
  MakePair(port, p);
  ASSERT_EQ(port.Associate(p.client, kClientKey), 0);
  char buf[64];
  TOverlapped ov;
  ASSERT_EQ(StartRecv(p.client, buf, sizeof buf, &ov), 0);
  // An abortive close makes the peer send a reset, which the client's pending receive reports as
  // WSAECONNRESET.
  ASSERT_EQ(SetAbortiveClose(p.accepted), 0);
  CloseSocket(p.accepted);
  p.accepted = INVALID_SOCKET;
  TCompletion c;
  ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
  EXPECT_EQ(c.Overlapped, &ov);
  EXPECT_EQ(c.Error, WSAECONNRESET);
}

TEST(CompletionPortTest, ClosingTheListenerFailsPendingAccepts) {
  TCompletionPort port;
  int error = 0;
  TSocket listen = CreateOverlappedSocket("127.0.0.1", 0, TSocketType::Stream, &error);
  ASSERT_EQ(ListenSocket(listen), 0);
  ASSERT_EQ(port.Associate(listen, kListenKey), 0);
  TSocket a = INVALID_SOCKET, b = INVALID_SOCKET;
  TOverlapped ova, ovb;
  ASSERT_EQ(StartAccept(listen, &a, &ova), 0);
  ASSERT_EQ(StartAccept(listen, &b, &ovb), 0);
  // Both pending accepts abort, in no fixed order, so they are compared as a set; neither output
  // socket is filled.
  CloseSocket(listen);
  std::set<TOverlapped*> failed;
  TCompletion c;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(port.GetQueuedCompletionStatus(c, 10000));
    EXPECT_EQ(c.Error, WSA_OPERATION_ABORTED);
    failed.insert(c.Overlapped);
  }
  EXPECT_EQ(failed, (std::set<TOverlapped*>{&ova, &ovb}));
  EXPECT_EQ(a, INVALID_SOCKET);
}

TEST(CompletionPortTest, ASendThatCannotGoOutWaitsUntilThePeerReads) {
  TCompletionPort port;
  TPair p;
  MakePair(port, p);
  ASSERT_EQ(port.Associate(p.client, kClientKey), 0);
  // Fill the socket until a send stays pending, then drain the peer and see it complete.
  std::string block(1 << 20, 'q');
  TOverlapped ov;
  TCompletion c;
  size_t sentTotal = 0;
  bool pending = false;
  // Sends 1 MiB blocks, at most 200 of them, reusing ov only after each completes; the first send
  // not completed within 100 ms counts as pending.
  for (int i = 0; i < 200 && !pending; ++i) {
    ASSERT_EQ(StartSend(p.client, block.data(), static_cast<uint32_t>(block.size()), &ov), 0);
    if (port.GetQueuedCompletionStatus(c, 100)) {
      ASSERT_EQ(c.Error, 0);
      sentTotal += c.BytesTransferred;
    } else {
      pending = true;
    }
  }
  ASSERT_TRUE(pending);
  std::vector<char> sink(1 << 16);
  size_t read = 0;
  bool completed = false;
  int error = 0;
  for (int i = 0; i < 100000 && !completed; ++i) {
    int n = Recv(p.accepted, sink.data(), static_cast<int>(sink.size()), &error);
    if (n > 0) read += static_cast<size_t>(n);
    // Draining the peer eventually lets the pending send complete; the wait is 0 ms after a read
    // that got data and 5 ms otherwise, so an idle socket does not spin.
    if (port.GetQueuedCompletionStatus(c, n > 0 ? 0 : 5)) {
      ASSERT_EQ(c.Error, 0);
      EXPECT_GT(c.BytesTransferred, 0u);
      completed = true;
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(read, 0u);
}

TEST(CompletionPortTest, OperationsNeedAnAssociatedSocket) {
  int error = 0;
  // The socket is never associated with a port, so neither operation can start; an invalid handle
  // (-1) fails as well.
  TSocket s = CreateOverlappedSocket("", 0, TSocketType::Stream, &error);
  char buf[8];
  TOverlapped ov;
  EXPECT_NE(StartRecv(s, buf, sizeof buf, &ov), 0);
  EXPECT_NE(StartSend(s, buf, sizeof buf, &ov), 0);
  CloseSocket(s);
  EXPECT_NE(StartRecv(-1, buf, sizeof buf, &ov), 0);
}

}  // namespace
