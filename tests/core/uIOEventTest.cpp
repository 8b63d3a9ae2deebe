#include "core/uIOEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/TransportTestUtil.h"
#include "core/uCompeletionport.h"

using transport_test::RawListen;
using transport_test::TClosedPort;
using transport_test::WaitUntil;

namespace {

// The far end: a completion-port server that records what arrives and can answer.
struct TPeer {
  TPeer() {
    server.OnCreateClientSocket = [this]() -> std::unique_ptr<TSocketClient> {
      auto c = std::make_unique<TSocketClient>();
      TSocketClient* raw = c.get();
      c->OnRecive = [this, raw](const char* p, int32_t n) {
        std::lock_guard<std::mutex> l(lock);
        data[raw->GetSocketHandle()].append(p, static_cast<size_t>(n));
        return true;
      };
      return c;
    };
    server.OnConect = [this](const std::string&, int32_t h) {
      std::lock_guard<std::mutex> l(lock);
      handles.push_back(h);
    };
  }
  size_t Connections() {
    std::lock_guard<std::mutex> l(lock);
    return handles.size();
  }
  int32_t Handle(size_t i) {
    std::lock_guard<std::mutex> l(lock);
    return handles.at(i);
  }
  std::string DataOf(int32_t h) {
    std::lock_guard<std::mutex> l(lock);
    return data[h];
  }

  std::mutex lock;
  std::map<int32_t, std::string> data;
  std::vector<int32_t> handles;
  TSocketServer server{4};
};

// What the event-select side sees.
struct TEvents {
  std::mutex Lock;
  std::map<int32_t, std::string> Data;
  std::map<int32_t, int> Disconnects;
  std::map<int32_t, size_t> SizeAtDisconnect;  // bytes read when OnDisconnect came
  std::vector<std::pair<int32_t, int32_t>> Errors;
  std::vector<int32_t> Created, Reused;
  std::vector<std::string> Order;  // per-connection event order: "recv", "disconnect"
  std::atomic<int> Shutdowns{0};

  std::string DataOf(int32_t h) {
    std::lock_guard<std::mutex> l(Lock);
    return Data[h];
  }
  int DisconnectsOf(int32_t h) {
    std::lock_guard<std::mutex> l(Lock);
    return Disconnects[h];
  }
};

class EventSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.server.StartServer("127.0.0.1", 0));
    port = peer.server.GetListenPort();
    client.SweepInterval = 100;
    client.OnCreateClientSocket = [this](int32_t h) -> std::unique_ptr<TEventSocketClient> {
      {
        std::lock_guard<std::mutex> l(ev.Lock);
        ev.Created.push_back(h);
      }
      auto c = std::make_unique<TEventSocketClient>();
      TEventSocketClient* raw = c.get();
      // Pull-style: the handler reads what is there (or only a sip, for sipHandle).
      c->OnRecive = [this, raw] {
        if (recvHook) recvHook(raw);
        char buf[1000];
        const bool sip = raw->GetSocketHandle() == sipHandle;
        int32_t len = sip ? 16 : sizeof buf;
        while (raw->SyncRecv(buf, len)) {
          std::lock_guard<std::mutex> l(ev.Lock);
          ev.Data[raw->GetSocketHandle()].append(buf, static_cast<size_t>(len));
          ev.Order.push_back("recv");
          if (sip) break;
          len = sizeof buf;
        }
        return true;
      };
      c->OnDisconnect = [this, raw] {
        std::lock_guard<std::mutex> l(ev.Lock);
        ++ev.Disconnects[raw->GetSocketHandle()];
        ev.SizeAtDisconnect[raw->GetSocketHandle()] = ev.Data[raw->GetSocketHandle()].size();
        ev.Order.push_back("disconnect");
      };
      c->OnShutdown = [this] { ++ev.Shutdowns; };
      return c;
    };
    client.OnGetClientSocketHandle = [this](int32_t h) {
      std::lock_guard<std::mutex> l(ev.Lock);
      ev.Reused.push_back(h);
    };
    client.OnError = [this](int32_t e, int32_t h) {
      std::lock_guard<std::mutex> l(ev.Lock);
      ev.Errors.emplace_back(e, h);
    };
  }

  // Connects and waits for the peer to see it; the peer's handle number.
  int32_t Connect(TEventSocketClient** out) {
    size_t before = peer.Connections();
    *out = client.StartClient("127.0.0.1", port, 5);
    if (!*out) return -1;
    if (!WaitUntil([&] { return peer.Connections() > before; })) return -1;
    return peer.Handle(before);
  }

  TPeer peer;
  TEvents ev;
  std::atomic<int32_t> sipHandle{-1};
  // Runs first in every OnRecive, on the worker; set before the first connection.
  std::function<void(TEventSocketClient*)> recvHook;
  TEventSocketServer client;
  int port = 0;
};

TEST_F(EventSelectTest, SendsWholeBlocksAndPullsReceivedBytes) {
  TEventSocketClient* c = nullptr;
  int32_t ph = Connect(&c);
  ASSERT_NE(ph, -1);
  int32_t h = c->GetSocketHandle();
  EXPECT_EQ(h, 1000);
  EXPECT_EQ(c->GetRemoteIP(), "");  // client mode leaves it empty
  EXPECT_EQ(client.SendData("hello", 5, h), 5);
  ASSERT_TRUE(WaitUntil([&] { return peer.DataOf(ph) == "hello"; }));
  ASSERT_EQ(peer.server.SendData("back at you", 11, ph), 11);
  ASSERT_TRUE(WaitUntil([&] { return ev.DataOf(h) == "back at you"; }));
  EXPECT_EQ(c->GetRecvTotal(), 11);
  EXPECT_GE(c->GetRecvCount(), 1);
  EXPECT_EQ(c->GetSendTotal(), 5);
}

TEST_F(EventSelectTest, ABlockLargerThanTheSocketTakesGoesOutWholeOnWriteEvents) {
  client.SendLen = 4 * 1024 * 1024;
  TEventSocketClient* c = nullptr;
  // The peer must not read while the block is queued... it reads at once, but 4 MiB is
  // more than the loopback buffers hold, so the block needs several write events.
  int32_t ph = Connect(&c);
  ASSERT_NE(ph, -1);
  std::string block(4 * 1024 * 1024, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  EXPECT_EQ(client.SendData(block.data(), static_cast<int32_t>(block.size()), c->GetSocketHandle()),
            static_cast<int32_t>(block.size()));
  EXPECT_EQ(client.SendData("tail", 4, c->GetSocketHandle()), 4);
  ASSERT_TRUE(WaitUntil([&] { return peer.DataOf(ph).size() == block.size() + 4; }));
  EXPECT_TRUE(peer.DataOf(ph) == block + "tail");
  std::lock_guard<std::mutex> l(ev.Lock);
  EXPECT_TRUE(ev.Errors.empty());  // a full buffer is not an error
}

TEST_F(EventSelectTest, OverLongAndEmptySendsAnswerZeroAndQueueNothing) {
  TEventSocketClient* c = nullptr;
  ASSERT_NE(Connect(&c), -1);
  std::string big(8193, 'x');
  EXPECT_EQ(client.SendData(big.data(), 8193, c->GetSocketHandle()), 0);
  EXPECT_EQ(c->SendData(big.data(), 8193), 0);
  EXPECT_EQ(client.SendData(big.data(), 0, c->GetSocketHandle()), 0);
  EXPECT_EQ(client.SendData(nullptr, 5, c->GetSocketHandle()), 0);
  EXPECT_EQ(client.SendData(big.data(), 5, 4242), 0);
  EXPECT_EQ(c->GetSendCount(), 0);
  EXPECT_EQ(client.SendData(big.data(), 8192, c->GetSocketHandle()), 8192);
  EXPECT_EQ(c->GetSendCount(), 1);
}

TEST_F(EventSelectTest, SyncRecvWithNothingPendingLeavesTheConnectionUp) {
  TEventSocketClient* c = nullptr;
  ASSERT_NE(Connect(&c), -1);
  char buf[16];
  int32_t len = sizeof buf;
  EXPECT_FALSE(c->SyncRecv(buf, len));
  EXPECT_TRUE(c->bConnect);
  len = 0;
  EXPECT_FALSE(c->SyncRecv(buf, len));
}

TEST_F(EventSelectTest, DataSentWithTheCloseArrivesBeforeTheDisconnect) {
  TEventSocketClient* c = nullptr;
  int32_t ph = Connect(&c);
  ASSERT_NE(ph, -1);
  int32_t h = c->GetSocketHandle();
  ASSERT_EQ(peer.server.SendData("last words", 10, ph), 10);
  ASSERT_TRUE(WaitUntil([&] { return ev.DataOf(h) == "last words"; }));
  peer.server.SocketClientClose(ph);
  ASSERT_TRUE(WaitUntil([&] { return ev.DisconnectsOf(h) == 1; }));
  EXPECT_EQ(client.GetClientCount(), 0);
  std::lock_guard<std::mutex> l(ev.Lock);
  ASSERT_FALSE(ev.Order.empty());
  EXPECT_EQ(ev.Order.back(), "disconnect");
  EXPECT_EQ(ev.Order.front(), "recv");
}

// A plain server sends its last bytes and closes in one instant, many times over: each time
// the bytes are read, then the connection ends at the next sweep (seconds here stand for "not
// lost").
TEST_F(EventSelectTest, AServersLastBytesAndCloseInOneInstantAreReadThenTheConnectionEnds) {
  int rawPort = 0;
  const int listener = RawListen(&rawPort);
  ASSERT_GE(listener, 0);
  const std::string last = "0123456789";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    TEventSocketClient* c = client.StartClient("127.0.0.1", rawPort, 5);
    ASSERT_NE(c, nullptr);
    const int32_t h = c->GetSocketHandle();
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::send(fd, last.data(), last.size(), MSG_NOSIGNAL), 10);
    ::close(fd);
    ASSERT_TRUE(WaitUntil([&] { return ev.DisconnectsOf(h) == 1; }, 5000));
    EXPECT_EQ(ev.DataOf(h), last);
    std::lock_guard<std::mutex> l(ev.Lock);
    EXPECT_EQ(ev.SizeAtDisconnect[h], last.size());
  }
  ::close(listener);
}

// A server that never reads: the queue stops at its limit, and the connection is closed and
// reported rather than kept growing.
TEST_F(EventSelectTest, AServerThatNeverReadsIsCutOffAtTheSendQueueLimit) {
  int rawPort = 0;
  const int listener = RawListen(&rawPort);
  ASSERT_GE(listener, 0);
  TEventSocketClient* c = client.StartClient("127.0.0.1", rawPort, 5);
  ASSERT_NE(c, nullptr);
  const int32_t h = c->GetSocketHandle();
  const int fd = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  const std::string block(8192, 's');
  int64_t queued = 0;
  // Beyond the limit and whatever the loopback buffers hold, with room to spare.
  const int64_t most = 4 * SEND_QUEUE_LIMIT;
  while (queued < most && client.SendData(block.data(), static_cast<int32_t>(block.size()), h) > 0)
    queued += static_cast<int64_t>(block.size());
  EXPECT_LT(queued, most) << "the queue kept growing";
  EXPECT_GE(queued, SEND_QUEUE_LIMIT);
  EXPECT_EQ(ev.DisconnectsOf(h), 1);
  EXPECT_EQ(client.GetClientCount(), 0);
  {
    std::lock_guard<std::mutex> l(ev.Lock);
    ASSERT_EQ(ev.Errors.size(), 1u);
    EXPECT_EQ(ev.Errors[0], std::make_pair(int32_t{net::WSAENOBUFS}, h));
  }
  ::close(fd);
  ::close(listener);
}

TEST_F(EventSelectTest, ABusyConnectionDoesNotStarveTheNextOne) {
  TEventSocketClient* busy = nullptr;
  TEventSocketClient* quiet = nullptr;
  int32_t pBusy = Connect(&busy);
  int32_t pQuiet = Connect(&quiet);
  ASSERT_NE(pBusy, -1);
  ASSERT_NE(pQuiet, -1);
  // The first connection reads a few bytes per event, so it stays signalled while its
  // megabyte lasts; the second must be served meanwhile, not after.
  sipHandle = busy->GetSocketHandle();
  std::string block(1 << 20, 'b');
  ASSERT_EQ(peer.server.SendData(block.data(), static_cast<int32_t>(block.size()), pBusy),
            static_cast<int32_t>(block.size()));
  ASSERT_TRUE(WaitUntil([&] { return !ev.DataOf(sipHandle).empty(); }));
  ASSERT_EQ(peer.server.SendData("turn", 4, pQuiet), 4);
  ASSERT_TRUE(WaitUntil([&] { return ev.DataOf(quiet->GetSocketHandle()) == "turn"; }, 30000));
  EXPECT_LT(ev.DataOf(sipHandle).size(), block.size());
}

// While the worker is inside a connection's OnRecive, a user thread frees that connection and
// StartClient hands the pooled object to a new one. The close the worker read in the same pass
// belongs to the old connection: the new one must stay up through the idle sweeps.
TEST_F(EventSelectTest, CloseReadWithAFreedConnectionDoesNotCloseItsObjectsNextConnection) {
  std::atomic<int32_t> stallHandle{-1}, reuseHandle{-1};
  std::atomic<bool> stalled{false}, release{false};
  std::atomic<TEventSocketClient*> reused{nullptr};
  recvHook = [&](TEventSocketClient* c) {
    const int32_t h = c->GetSocketHandle();
    if (h == stallHandle && !stalled.exchange(true)) {
      WaitUntil([&] { return release.load(); });
    } else if (h == reuseHandle) {
      reuseHandle = -1;
      std::thread user([&, h] {
        client.SocketClientClose(h);
        reused = client.StartClient("127.0.0.1", port, 5);
      });
      user.join();
    }
  };
  TEventSocketClient* staller = nullptr;
  TEventSocketClient* a = nullptr;
  const int32_t pStaller = Connect(&staller);
  const int32_t pA = Connect(&a);
  ASSERT_NE(pStaller, -1);
  ASSERT_NE(pA, -1);
  stallHandle = staller->GetSocketHandle();
  reuseHandle = a->GetSocketHandle();
  // Hold the worker in one handler while a's peer sends and closes: the next wait then reads
  // a's data and its close in one pass.
  ASSERT_EQ(peer.server.SendData("z", 1, pStaller), 1);
  ASSERT_TRUE(WaitUntil([&] { return stalled.load(); }));
  ASSERT_EQ(peer.server.SendData("x", 1, pA), 1);
  peer.server.SocketClientClose(pA);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return reused.load() != nullptr; }));
  TEventSocketClient* b = reused.load();
  ASSERT_EQ(b, a);  // the same object, a new connection
  const int32_t bh = b->GetSocketHandle();
  ASSERT_NE(bh, stallHandle.load());
  // Several idle sweeps (every 100 ms here).
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(b->bConnect);
  EXPECT_EQ(ev.DisconnectsOf(bh), 0);
  EXPECT_EQ(client.GetClientCount(), 2);
  // And it still carries data.
  ASSERT_TRUE(WaitUntil([&] { return peer.Connections() == 3; }));
  const int32_t pB = peer.Handle(2);
  ASSERT_EQ(client.SendData("alive", 5, bh), 5);
  EXPECT_TRUE(WaitUntil([&] { return peer.DataOf(pB) == "alive"; }));
  client.Destroy();  // the hook refers to this test's locals
}

TEST_F(EventSelectTest, TheSixtyThirdConnectionAnswersNull) {
  std::vector<TEventSocketClient*> live;
  for (int i = 0; i < TEventSocketServer::MAX_CLIENTS; ++i) {
    TEventSocketClient* c = client.StartClient("127.0.0.1", port, 5);
    ASSERT_NE(c, nullptr) << "connection " << i;
    live.push_back(c);
  }
  size_t peerBefore = 0;
  ASSERT_TRUE(WaitUntil([&] { return (peerBefore = peer.Connections()) == live.size(); })) << peerBefore;
  EXPECT_EQ(client.StartClient("127.0.0.1", port, 5), nullptr);
  // Nothing reached the network for it.
  EXPECT_EQ(peer.Connections(), peerBefore);
  // All 62 still work: the wait set holds them all.
  for (TEventSocketClient* c : live) ASSERT_EQ(c->SendData("z", 1), 1);
  for (size_t i = 0; i < live.size(); ++i)
    ASSERT_TRUE(WaitUntil([&] { return peer.DataOf(peer.Handle(i)) == "z"; }));
  // One closed: room for one more.
  client.SocketClientClose(live[0]->GetSocketHandle());
  EXPECT_NE(client.StartClient("127.0.0.1", port, 5), nullptr);
}

TEST_F(EventSelectTest, ReusedObjectReportsItsNewHandleInsteadOfBeingCreated) {
  TEventSocketClient* c = nullptr;
  ASSERT_NE(Connect(&c), -1);
  client.SocketClientClose(c->GetSocketHandle());
  EXPECT_EQ(ev.DisconnectsOf(1000), 1);
  TEventSocketClient* again = client.StartClient("127.0.0.1", port, 5);
  ASSERT_EQ(again, c);
  std::lock_guard<std::mutex> l(ev.Lock);
  EXPECT_EQ(ev.Created, std::vector<int32_t>{1000});
  EXPECT_EQ(ev.Reused, std::vector<int32_t>{1001});
  EXPECT_EQ(again->GetSocketHandle(), 1001);
}

TEST_F(EventSelectTest, RefusedConnectAnswersNullAndReportsWithHandleZero) {
  const TClosedPort closed;
  EXPECT_EQ(client.StartClient("127.0.0.1", closed.Port(), 60), nullptr);
  std::lock_guard<std::mutex> l(ev.Lock);
  ASSERT_EQ(ev.Errors.size(), 1u);
  EXPECT_EQ(ev.Errors[0], std::make_pair(int32_t{net::WSAECONNREFUSED}, int32_t{0}));
}

TEST_F(EventSelectTest, IdleConnectionIsSweptAndPooledObjectsShutDown) {
  client.NoDataTime = 1;
  client.PoolTimeOut = 100;
  TEventSocketClient* c = nullptr;
  ASSERT_NE(Connect(&c), -1);
  int32_t h = c->GetSocketHandle();
  ASSERT_TRUE(WaitUntil([&] { return ev.DisconnectsOf(h) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return ev.Shutdowns.load() == 1; }));
}

TEST_F(EventSelectTest, DestroyClosesEveryConnectionWithOneDisconnectEach) {
  TEventSocketClient* a = nullptr;
  TEventSocketClient* b = nullptr;
  ASSERT_NE(Connect(&a), -1);
  ASSERT_NE(Connect(&b), -1);
  int32_t ha = a->GetSocketHandle(), hb = b->GetSocketHandle();
  client.Destroy();
  EXPECT_EQ(ev.DisconnectsOf(ha), 1);
  EXPECT_EQ(ev.DisconnectsOf(hb), 1);
  EXPECT_EQ(client.SendData("x", 1, ha), 0);
  EXPECT_EQ(client.StartClient("127.0.0.1", port, 1), nullptr);
}

}  // namespace
