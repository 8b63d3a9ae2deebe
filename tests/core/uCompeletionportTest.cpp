#include "core/uCompeletionport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TransportTestUtil.h"

using transport_test::RawConnect;
using transport_test::RawListen;
using transport_test::TClosedPort;
using transport_test::WaitUntil;

namespace {

// Records what one TSocketServer's events report, per handle number.
struct TRecorder {
  std::mutex Lock;
  std::map<int32_t, std::string> Data;
  std::map<int32_t, std::vector<int32_t>> Chunks;
  std::map<int32_t, int> Disconnects;
  std::map<int32_t, size_t> SizeAtDisconnect;  // bytes received when OnDisconnect came
  std::map<int32_t, size_t> ErrorsAtDisconnect;  // errors reported when OnDisconnect came
  std::vector<std::pair<std::string, int32_t>> Connects;
  std::vector<std::pair<int32_t, int32_t>> Errors;
  std::vector<std::string> CheckedIPs;
  std::atomic<int> Created{0};
  std::atomic<int> Destroyed{0};

  std::string DataOf(int32_t h) {
    std::lock_guard<std::mutex> l(Lock);
    return Data[h];
  }
  size_t SizeOf(int32_t h) { return DataOf(h).size(); }
  int DisconnectsOf(int32_t h) {
    std::lock_guard<std::mutex> l(Lock);
    return Disconnects[h];
  }
  int TotalDisconnects() {
    std::lock_guard<std::mutex> l(Lock);
    int n = 0;
    for (auto& [h, c] : Disconnects) n += c;
    return n;
  }
  size_t ConnectCount() {
    std::lock_guard<std::mutex> l(Lock);
    return Connects.size();
  }
  int32_t ConnectHandle(size_t i) {
    std::lock_guard<std::mutex> l(Lock);
    return i < Connects.size() ? Connects[i].second : -1;
  }
  size_t ErrorCount() {
    std::lock_guard<std::mutex> l(Lock);
    return Errors.size();
  }
};

// A connection object that counts its own destruction (to see the pool sweep).
class TCountedClient : public TSocketClient {
 public:
  explicit TCountedClient(TRecorder& r) : rec_(r) { ++rec_.Created; }
  ~TCountedClient() override { ++rec_.Destroyed; }

 private:
  TRecorder& rec_;
};

void Wire(TSocketServer& server, TRecorder& rec) {
  server.OnCreateClientSocket = [&rec]() -> std::unique_ptr<TSocketClient> {
    auto c = std::make_unique<TCountedClient>(rec);
    TSocketClient* raw = c.get();
    c->OnRecive = [raw, &rec](const char* p, int32_t n) {
      std::lock_guard<std::mutex> l(rec.Lock);
      rec.Data[raw->GetSocketHandle()].append(p, static_cast<size_t>(n));
      rec.Chunks[raw->GetSocketHandle()].push_back(n);
      return true;
    };
    c->OnDisconnect = [raw, &rec] {
      std::lock_guard<std::mutex> l(rec.Lock);
      ++rec.Disconnects[raw->GetSocketHandle()];
      rec.SizeAtDisconnect[raw->GetSocketHandle()] = rec.Data[raw->GetSocketHandle()].size();
      rec.ErrorsAtDisconnect[raw->GetSocketHandle()] = rec.Errors.size();
    };
    return c;
  };
  server.OnConect = [&rec](const std::string& ip, int32_t h) {
    std::lock_guard<std::mutex> l(rec.Lock);
    rec.Connects.emplace_back(ip, h);
  };
  server.OnError = [&rec](int32_t e, int32_t h) {
    std::lock_guard<std::mutex> l(rec.Lock);
    rec.Errors.emplace_back(e, h);
  };
}

// Lets a test start handle numbers anywhere.
class THandleServer : public TSocketServer {
 public:
  using TSocketServer::TSocketServer;
  void SetCurrSocketHandle(int32_t h) { m_CurrSocketHandle = h; }
};

// A listening server and a client-mode server connected to it.
class CompletionPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Wire(server, srec);
    Wire(client, crec);
    server.OnCheckIP = [this](const std::string& ip) {
      std::lock_guard<std::mutex> l(srec.Lock);
      srec.CheckedIPs.push_back(ip);
      return admit.load();
    };
    ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
    port = server.GetListenPort();
    ASSERT_GT(port, 0);
  }

  // Connects once and waits until the server has the connection; its handle number there.
  int32_t Connect(TSocketClient** out = nullptr) {
    size_t before = srec.ConnectCount();
    TSocketClient* c = client.StartClient("127.0.0.1", port, 5);
    if (out) *out = c;
    if (!c) return -1;
    if (!WaitUntil([&] { return srec.ConnectCount() > before; })) return -1;
    return srec.ConnectHandle(before);
  }

  // Connects a plain socket (into *fd) and waits until the server has the connection; its
  // handle number there, or -1.
  int32_t RawPeer(int* fd) {
    size_t before = srec.ConnectCount();
    *fd = RawConnect(port);
    if (*fd < 0 || !WaitUntil([&] { return srec.ConnectCount() > before; })) return -1;
    return srec.ConnectHandle(before);
  }

  TRecorder srec, crec;
  std::atomic<bool> admit{true};
  TSocketServer server{4};
  THandleServer client{4};
  int port = 0;
};

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 13) & 0xFF);
  return s;
}

TEST_F(CompletionPortTest, ClientAndServerExchangeBytesBothWays) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  ASSERT_NE(c, nullptr);
  int32_t ch = c->GetSocketHandle();
  // OnConect in client mode carries an empty address; in server mode the peer's.
  EXPECT_EQ(crec.Connects.at(0).first, "");
  EXPECT_EQ(crec.Connects.at(0).second, ch);
  EXPECT_EQ(srec.Connects.at(0).first, "127.0.0.1");
  EXPECT_EQ(srec.CheckedIPs.at(0), "127.0.0.1");

  EXPECT_EQ(client.SendData("hello", 5, ch), 5);
  ASSERT_TRUE(WaitUntil([&] { return srec.SizeOf(sh) == 5; }));
  EXPECT_EQ(srec.DataOf(sh), "hello");
  EXPECT_EQ(server.SendData("world!", 6, sh), 6);
  ASSERT_TRUE(WaitUntil([&] { return crec.SizeOf(ch) == 6; }));
  EXPECT_EQ(crec.DataOf(ch), "world!");
  EXPECT_EQ(c->GetSendTotal(), 5);
  EXPECT_EQ(c->GetSendCount(), 1);
  EXPECT_EQ(c->GetRecvTotal(), 6);
  EXPECT_EQ(srec.ErrorCount(), 0u);
}

TEST_F(CompletionPortTest, TenThousandBytesArriveAsThreePiecesInOrder) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  std::string block = Pattern(10000, 1);
  EXPECT_EQ(client.SendData(block.data(), 10000, c->GetSocketHandle()), 10000);
  ASSERT_TRUE(WaitUntil([&] { return srec.SizeOf(sh) == 10000; }));
  EXPECT_EQ(srec.DataOf(sh), block);
  std::lock_guard<std::mutex> l(srec.Lock);
  EXPECT_EQ(srec.Chunks[sh], (std::vector<int32_t>{4096, 4096, 1808}));
}

TEST_F(CompletionPortTest, BlocksOfTwoThreadsNeverInterleave) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  int32_t ch = c->GetSocketHandle();
  constexpr int kBlocks = 40;
  constexpr size_t kSize = 10000;
  auto sender = [&](char fill) {
    std::string block(kSize, fill);
    for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(client.SendData(block.data(), kSize, ch), static_cast<int32_t>(kSize));
  };
  std::thread a(sender, 'A'), b(sender, 'B');
  a.join();
  b.join();
  ASSERT_TRUE(WaitUntil([&] { return srec.SizeOf(sh) == 2 * kBlocks * kSize; }));
  std::string got = srec.DataOf(sh);
  int as = 0, bs = 0;
  for (size_t off = 0; off < got.size(); off += kSize) {
    std::string piece = got.substr(off, kSize);
    ASSERT_EQ(piece, std::string(kSize, piece[0])) << "block at " << off << " is mixed";
    (piece[0] == 'A' ? as : bs)++;
  }
  EXPECT_EQ(as, kBlocks);
  EXPECT_EQ(bs, kBlocks);
}

TEST_F(CompletionPortTest, SendDataAnswersZeroForUnknownHandlesBadLengthsAndAfterDestroy) {
  TSocketClient* c = nullptr;
  ASSERT_NE(Connect(&c), -1);
  int32_t ch = c->GetSocketHandle();
  EXPECT_EQ(client.SendData("x", 1, 999), 0);
  EXPECT_EQ(client.SendData("x", 1, ch + 1000), 0);
  EXPECT_EQ(client.SendData("x", 0, ch), 0);
  EXPECT_EQ(client.SendData("x", -5, ch), 0);
  EXPECT_EQ(client.SendData(nullptr, 5, ch), 0);
  EXPECT_EQ(client.SendData("x", 1, ch), 1);
  client.Destroy();
  EXPECT_EQ(client.SendData("x", 1, ch), 0);
  EXPECT_EQ(client.StartClient("127.0.0.1", port, 1), nullptr);
  client.SocketClientClose(ch);  // harmless
  // Destroy fires no events.
  EXPECT_EQ(crec.TotalDisconnects(), 0);
}

TEST_F(CompletionPortTest, RefusedConnectAnswersNullAndReportsAtOnce) {
  const TClosedPort closed;
  // A long time-out: the refusal is told as a refusal, not as the time-out's end.
  EXPECT_EQ(client.StartClient("127.0.0.1", closed.Port(), 60), nullptr);
  std::lock_guard<std::mutex> l(crec.Lock);
  ASSERT_EQ(crec.Errors.size(), 1u);
  EXPECT_EQ(crec.Errors[0].first, net::WSAECONNREFUSED);
  EXPECT_EQ(crec.Errors[0].second, -1);
  EXPECT_TRUE(crec.Connects.empty());
}

TEST_F(CompletionPortTest, BadAddressAnswersNullWithAnError) {
  EXPECT_EQ(client.StartClient("not an address", port, 1), nullptr);
  std::lock_guard<std::mutex> l(crec.Lock);
  ASSERT_EQ(crec.Errors.size(), 1u);
  EXPECT_EQ(crec.Errors[0], std::make_pair(int32_t{net::WSAEINVAL}, int32_t{-1}));
}

TEST_F(CompletionPortTest, PeerCloseGivesExactlyOneDisconnectOnEachSide) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  int32_t ch = c->GetSocketHandle();
  client.SocketClientClose(ch);
  ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1 && crec.DisconnectsOf(ch) == 1; }));
  EXPECT_EQ(server.SendData("x", 1, sh), 0);
  EXPECT_EQ(client.SendData("x", 1, ch), 0);
  client.SocketClientClose(ch);  // a second close of a gone handle does nothing

  // A later connection's traffic is a point by which a stray second event would have come.
  TSocketClient* c2 = nullptr;
  int32_t sh2 = Connect(&c2);
  ASSERT_NE(sh2, -1);
  ASSERT_EQ(client.SendData("ping", 4, c2->GetSocketHandle()), 4);
  ASSERT_TRUE(WaitUntil([&] { return srec.SizeOf(sh2) == 4; }));
  EXPECT_EQ(srec.TotalDisconnects(), 1);
  EXPECT_EQ(crec.TotalDisconnects(), 1);
}

TEST_F(CompletionPortTest, APeerResetGivesOneDisconnectAfterTheDataBeforeIt) {
  int error = 0;
  net::TSocket plain = net::CreateConnectSocket("127.0.0.1", port, 5, &error);
  ASSERT_NE(plain, net::INVALID_SOCKET);
  ASSERT_TRUE(WaitUntil([&] { return srec.ConnectCount() == 1; }));
  int32_t sh = srec.ConnectHandle(0);
  ASSERT_EQ(net::Send(plain, "abc", 3, &error), 3);
  ASSERT_TRUE(WaitUntil([&] { return srec.DataOf(sh) == "abc"; }));
  net::SetAbortiveClose(plain);
  net::CloseSocket(plain);
  ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1; }));
  EXPECT_EQ(server.SendData("x", 1, sh), 0);
  // A later connection's traffic is a point by which a stray second event would have come.
  TSocketClient* c = nullptr;
  int32_t sh2 = Connect(&c);
  ASSERT_NE(sh2, -1);
  ASSERT_EQ(client.SendData("y", 1, c->GetSocketHandle()), 1);
  ASSERT_TRUE(WaitUntil([&] { return srec.DataOf(sh2) == "y"; }));
  EXPECT_EQ(srec.TotalDisconnects(), 1);
}

// Last bytes and the close in one instant, while a receive waits: each round's bytes are
// handed over, then the disconnect follows at once (seconds here stand for "not the 30-s idle
// sweep"). On the server side, a plain client; on the client side, a plain server.
constexpr int kCloseRounds = 30;
constexpr int kPromptMs = 5000;
const std::string kLastWords = "0123456789";

TEST_F(CompletionPortTest, APeersLastBytesAndCloseInOneInstantReachTheServerAtOnce) {
  for (int round = 0; round < kCloseRounds; ++round) {
    SCOPED_TRACE(round);
    int fd = -1;
    const int32_t sh = RawPeer(&fd);
    ASSERT_NE(sh, -1);
    // Served: its first receive is waiting by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::send(fd, kLastWords.data(), kLastWords.size(), MSG_NOSIGNAL), 10);
    ::close(fd);
    ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1; }, kPromptMs));
    EXPECT_EQ(srec.DataOf(sh), kLastWords);
    std::lock_guard<std::mutex> l(srec.Lock);
    EXPECT_EQ(srec.SizeAtDisconnect[sh], kLastWords.size());
  }
}

TEST_F(CompletionPortTest, AServersLastBytesAndCloseInOneInstantReachTheClientAtOnce) {
  int rawPort = 0;
  const int listener = RawListen(&rawPort);
  ASSERT_GE(listener, 0);
  for (int round = 0; round < kCloseRounds; ++round) {
    SCOPED_TRACE(round);
    TSocketClient* c = client.StartClient("127.0.0.1", rawPort, 5);
    ASSERT_NE(c, nullptr);
    const int32_t ch = c->GetSocketHandle();
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::send(fd, kLastWords.data(), kLastWords.size(), MSG_NOSIGNAL), 10);
    ::close(fd);
    ASSERT_TRUE(WaitUntil([&] { return crec.DisconnectsOf(ch) == 1; }, kPromptMs));
    EXPECT_EQ(crec.DataOf(ch), kLastWords);
    std::lock_guard<std::mutex> l(crec.Lock);
    EXPECT_EQ(crec.SizeAtDisconnect[ch], kLastWords.size());
  }
  ::close(listener);
  EXPECT_EQ(crec.ErrorCount(), 0u);
}

TEST_F(CompletionPortTest, AResetWhileAReceiveWaitsIsReportedBeforeTheDisconnect) {
  int fd = -1;
  const int32_t sh = RawPeer(&fd);
  ASSERT_NE(sh, -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  net::SetAbortiveClose(fd);
  ::close(fd);
  ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1; }));
  std::lock_guard<std::mutex> l(srec.Lock);
  ASSERT_EQ(srec.Errors.size(), 1u);
  EXPECT_EQ(srec.Errors[0], std::make_pair(int32_t{net::WSAECONNRESET}, sh));
  EXPECT_EQ(srec.ErrorsAtDisconnect[sh], 1u);
}

TEST_F(CompletionPortTest, OurOwnCloseIsNoError) {
  TSocketClient* c = nullptr;
  const int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  const int32_t ch = c->GetSocketHandle();
  // A block bigger than the loopback buffers keeps a send waiting when the close comes; the
  // waiting receive and send both end aborted.
  const std::string block(4 << 20, 'q');
  ASSERT_EQ(client.SendData(block.data(), static_cast<int32_t>(block.size()), ch), static_cast<int32_t>(block.size()));
  client.SocketClientClose(ch);
  ASSERT_TRUE(WaitUntil([&] { return crec.DisconnectsOf(ch) == 1 && srec.DisconnectsOf(sh) == 1; }));
  EXPECT_EQ(crec.ErrorCount(), 0u);
}

// A peer that never reads: the queue stops at its limit, and the connection is closed and
// reported rather than kept growing.
TEST_F(CompletionPortTest, APeerThatNeverReadsIsCutOffAtTheSendQueueLimit) {
  int fd = -1;
  const int32_t sh = RawPeer(&fd);
  ASSERT_NE(sh, -1);
  const std::string block(64 * 1024, 's');
  int64_t queued = 0;
  // Beyond the limit and whatever the loopback buffers hold, with room to spare.
  const int64_t most = 4 * SEND_QUEUE_LIMIT;
  while (queued < most && server.SendData(block.data(), static_cast<int32_t>(block.size()), sh) > 0)
    queued += static_cast<int64_t>(block.size());
  EXPECT_LT(queued, most) << "the queue kept growing";
  EXPECT_GE(queued, SEND_QUEUE_LIMIT);
  ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1; }));
  EXPECT_EQ(server.SendData("x", 1, sh), 0);
  {
    std::lock_guard<std::mutex> l(srec.Lock);
    ASSERT_EQ(srec.Errors.size(), 1u);
    EXPECT_EQ(srec.Errors[0], std::make_pair(int32_t{net::WSAENOBUFS}, sh));
  }
  ::close(fd);
}

TEST_F(CompletionPortTest, ServerSideCloseReachesTheClient) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  int32_t ch = c->GetSocketHandle();
  server.SocketClientClose(sh);
  ASSERT_TRUE(WaitUntil([&] { return crec.DisconnectsOf(ch) == 1 && srec.DisconnectsOf(sh) == 1; }));
  EXPECT_EQ(client.GetClientCount(), 0);
  EXPECT_EQ(server.GetClientCount(), 0);
}

TEST_F(CompletionPortTest, RefusedPeerProducesNoEvents) {
  admit = false;
  // The server closes the refused socket; the client hears that (possibly before StartClient
  // has even returned, so its object may already be back in the pool).
  ASSERT_NE(client.StartClient("127.0.0.1", port, 5), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return crec.TotalDisconnects() == 1; }));
  {
    std::lock_guard<std::mutex> l(srec.Lock);
    EXPECT_EQ(srec.CheckedIPs.size(), 1u);
  }
  // An admitted connection afterwards is the first the server reports.
  admit = true;
  int32_t sh = Connect();
  ASSERT_NE(sh, -1);
  EXPECT_EQ(srec.ConnectCount(), 1u);
  EXPECT_EQ(srec.TotalDisconnects(), 0);
}

TEST_F(CompletionPortTest, IdleSweepClosesASilentConnection) {
  server.NoDataTime = 1;
  server.SweepInterval = 200;
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  int32_t ch = c->GetSocketHandle();
  ASSERT_TRUE(WaitUntil([&] { return srec.DisconnectsOf(sh) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return crec.DisconnectsOf(ch) == 1; }));
}

TEST_F(CompletionPortTest, TrafficKeepsAConnectionFromTheIdleSweep) {
  // Two seconds: room for a loaded machine to be late with a keep-alive.
  server.NoDataTime = 2;
  server.SweepInterval = 100;
  TSocketClient* quiet = nullptr;
  TSocketClient* busy = nullptr;
  int32_t shQuiet = Connect(&quiet);
  int32_t shBusy = Connect(&busy);
  ASSERT_NE(shQuiet, -1);
  ASSERT_NE(shBusy, -1);
  // Keep the busy one alive until the quiet one has been swept.
  for (int rounds = 0; srec.DisconnectsOf(shQuiet) == 0; ++rounds) {
    ASSERT_LT(rounds, 400) << "the quiet connection was never swept";
    ASSERT_EQ(client.SendData("k", 1, busy->GetSocketHandle()), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(srec.DisconnectsOf(shBusy), 0);
}

TEST_F(CompletionPortTest, HandleNumbersCountFromTheListenerAndWrapAround) {
  // Server mode: the listening object holds 1000.
  EXPECT_EQ(Connect(), 1001);
  EXPECT_EQ(Connect(), 1002);
  // Client mode: its first connection got 1000, the second 1001.
  std::vector<int32_t> clientHandles;
  {
    std::lock_guard<std::mutex> l(crec.Lock);
    for (auto& [ip, h] : crec.Connects) clientHandles.push_back(h);
  }
  EXPECT_EQ(clientHandles, (std::vector<int32_t>{1000, 1001}));
  // Near the top: the largest number, then back to 1000 (held), 1001 (held), so 1002.
  client.SetCurrSocketHandle(INT32_MAX);
  TSocketClient* top = client.StartClient("127.0.0.1", port, 5);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetSocketHandle(), INT32_MAX);
  TSocketClient* next = client.StartClient("127.0.0.1", port, 5);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetSocketHandle(), 1002);
}

TEST_F(CompletionPortTest, PooledObjectsAreReusedAndSweptAfterTheirTime) {
  TSocketClient* c = nullptr;
  int32_t sh = Connect(&c);
  ASSERT_NE(sh, -1);
  client.SocketClientClose(c->GetSocketHandle());
  ASSERT_TRUE(WaitUntil([&] { return crec.TotalDisconnects() == 1; }));
  int created = crec.Created;
  TSocketClient* again = client.StartClient("127.0.0.1", port, 5);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, c);  // the pooled object came back
  EXPECT_EQ(crec.Created.load(), created);
  EXPECT_EQ(again->GetSendTotal(), 0);
  client.SocketClientClose(again->GetSocketHandle());
  ASSERT_TRUE(WaitUntil([&] { return crec.TotalDisconnects() == 2; }));
  client.PoolTimeOut = 50;
  client.SweepInterval = 50;
  ASSERT_TRUE(WaitUntil([&] { return crec.Destroyed.load() == crec.Created.load(); }));
}

TEST(CompletionPortServerTest, EventsRunOnTheThreadsTheyBelongTo) {
  TSocketServer server(2), client(2);
  std::mutex lock;
  std::thread::id checkIP, serverConnect, clientConnect, recv, disconnect;
  auto now = [&](std::thread::id& slot) {
    std::lock_guard<std::mutex> l(lock);
    slot = std::this_thread::get_id();
  };
  server.OnCheckIP = [&](const std::string&) {
    now(checkIP);
    return true;
  };
  server.OnConect = [&](const std::string&, int32_t) { now(serverConnect); };
  server.OnCreateClientSocket = [&]() -> std::unique_ptr<TSocketClient> {
    auto c = std::make_unique<TSocketClient>();
    c->OnRecive = [&](const char*, int32_t) {
      now(recv);
      return true;
    };
    c->OnDisconnect = [&] { now(disconnect); };
    return c;
  };
  client.OnConect = [&](const std::string&, int32_t) { now(clientConnect); };
  ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
  TSocketClient* c = client.StartClient("127.0.0.1", server.GetListenPort(), 5);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->SendData("x", 1), 1);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> l(lock);
    return recv != std::thread::id();
  }));
  client.SocketClientClose(c->GetSocketHandle());
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> l(lock);
    return disconnect != std::thread::id();
  }));
  std::lock_guard<std::mutex> l(lock);
  const auto me = std::this_thread::get_id();
  EXPECT_EQ(clientConnect, me);  // client mode: the caller of StartClient
  EXPECT_NE(serverConnect, me);  // server mode: the worker that completed the accept...
  EXPECT_EQ(serverConnect, checkIP);  // ...which also asked OnCheckIP
  EXPECT_NE(recv, me);
  EXPECT_NE(disconnect, me);
}

TEST(CompletionPortServerTest, IsPortFreeAnswersFalseWhileAServerListens) {
  TSocketServer server(2);
  ASSERT_TRUE(server.StartServer("0.0.0.0", 0));
  int port = server.GetListenPort();
  EXPECT_FALSE(IsPortFree(port));
  server.Destroy();
  EXPECT_TRUE(IsPortFree(port));
}

TEST(CompletionPortServerTest, LoopbackOnlyServerRefusesOtherLocalAddresses) {
  // Every 127.x.y.z address reaches this machine; only 127.0.0.1 is bound.
  TRecorder rec;
  TSocketServer server(2), client(2);
  Wire(client, rec);
  ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
  EXPECT_EQ(client.StartClient("127.0.0.2", server.GetListenPort(), 5), nullptr);
  EXPECT_NE(client.StartClient("127.0.0.1", server.GetListenPort(), 5), nullptr);

  TSocketServer open(2);
  ASSERT_TRUE(open.StartServer("0.0.0.0", 0));
  EXPECT_NE(client.StartClient("127.0.0.2", open.GetListenPort(), 5), nullptr);
}

TEST(CompletionPortServerTest, StartServerOnABusyPortReportsTheError) {
  TRecorder rec;
  TSocketServer first(2), second(2);
  Wire(second, rec);
  ASSERT_TRUE(first.StartServer("127.0.0.1", 0));
  EXPECT_FALSE(second.StartServer("127.0.0.1", first.GetListenPort()));
  std::lock_guard<std::mutex> l(rec.Lock);
  ASSERT_EQ(rec.Errors.size(), 1u);
  EXPECT_EQ(rec.Errors[0], std::make_pair(int32_t{EADDRINUSE}, int32_t{-1}));
}

TEST(CompletionPortServerTest, AFailedStartServerKeepsNoListenObjectAndATryAgainWorks) {
  TRecorder rec;
  {
    TSocketServer server(2);
    Wire(server, rec);
    // A descriptor closed behind the socket layer's back keeps its association there: the
    // next socket given that number cannot be associated, which fails StartServer's Associate.
    net::TCompletionPort other;
    const int stale = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stale, 0);
    ASSERT_EQ(other.Associate(stale, 1), 0);
    ::close(stale);
    EXPECT_FALSE(server.StartServer("127.0.0.1", 0));
    {
      std::lock_guard<std::mutex> l(rec.Lock);
      ASSERT_EQ(rec.Errors.size(), 1u);
      EXPECT_EQ(rec.Errors[0], std::make_pair(int32_t{net::WSAEINVAL}, int32_t{-1}));
    }
    EXPECT_EQ(server.GetListenPort(), -1);
    ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
    TSocketServer client(2);
    TRecorder crec;
    Wire(client, crec);
    ASSERT_NE(client.StartClient("127.0.0.1", server.GetListenPort(), 5), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rec.ConnectCount() == 1; }));
  }
  // Every object the server made was freed with it, the failed try's too.
  EXPECT_EQ(rec.Destroyed.load(), rec.Created.load());
}

// A listener made before its server: a peer that connected and wrote meanwhile is accepted and
// read once the server takes the socket over.
TEST(CompletionPortServerTest, AListenerMadeBeforeTheServerServesThePeersThatWaitedInItsQueue) {
  int error = 0;
  net::TSocket s = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
  ASSERT_NE(s, net::INVALID_SOCKET);
  ASSERT_EQ(net::ListenSocket(s), 0);
  const int port = net::GetLocalPort(s);
  const int early = RawConnect(port);
  ASSERT_GE(early, 0);
  ASSERT_EQ(::send(early, "early", 5, MSG_NOSIGNAL), 5);

  TRecorder rec;
  TSocketServer server(2);
  Wire(server, rec);
  ASSERT_TRUE(server.StartServerOn(s));
  EXPECT_EQ(server.GetListenPort(), port);
  ASSERT_TRUE(WaitUntil([&] { return rec.ConnectCount() == 1; }));
  const int32_t h = rec.ConnectHandle(0);
  ASSERT_TRUE(WaitUntil([&] { return rec.DataOf(h) == "early"; }));
  // Later peers as ever.
  const int later = RawConnect(port);
  ASSERT_GE(later, 0);
  EXPECT_TRUE(WaitUntil([&] { return rec.ConnectCount() == 2; }));
  ::close(early);
  ::close(later);
  std::lock_guard<std::mutex> l(rec.Lock);
  EXPECT_TRUE(rec.Errors.empty());
}

// The server owns what it is given, also when it cannot take it: nothing listens there after.
TEST(CompletionPortServerTest, AListenerTheServerCannotTakeIsReportedAndClosed) {
  struct TCase {
    const char* name;
    bool alreadyListening;
    bool invalid;
    int32_t error;  // reported, 0 for none
  };
  const TCase cases[] = {
      {"an invalid socket", false, true, net::WSAENOTSOCK},
      {"a server that listens already", true, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecorder rec;
    TSocketServer server(2);
    Wire(server, rec);
    if (c.alreadyListening) ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
    int error = 0;
    net::TSocket s = net::INVALID_SOCKET;
    int queued = -1;
    if (!c.invalid) {
      s = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
      ASSERT_EQ(net::ListenSocket(s), 0);
      // A peer in the given listener's own queue: it is reset when that listener closes, what
      // ever else listens on the number afterwards.
      queued = RawConnect(net::GetLocalPort(s));
      ASSERT_GE(queued, 0);
    }
    EXPECT_FALSE(server.StartServerOn(s));
    if (queued >= 0) {
      pollfd p{queued, POLLIN, 0};
      char byte = 0;
      EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the given listener was not closed";
      EXPECT_LE(::recv(queued, &byte, 1, MSG_DONTWAIT), 0) << "the given listener was not closed";
      ::close(queued);
    }
    std::lock_guard<std::mutex> l(rec.Lock);
    if (c.error) {
      ASSERT_EQ(rec.Errors.size(), 1u);
      EXPECT_EQ(rec.Errors[0], std::make_pair(c.error, int32_t{-1}));
    } else {
      EXPECT_TRUE(rec.Errors.empty());
    }
  }
}

TEST(CompletionPortServerTest, WorkerCountDefaultsToTwicePerProcessorPlusTwo) {
  TSocketServer server(0);
  EXPECT_EQ(server.GetWorkThreadCount(), 2 * GetProcessorCount() + 2);
  TSocketServer three(3);
  EXPECT_EQ(three.GetWorkThreadCount(), 3);
}

TEST(CompletionPortServerTest, ManyConnectionsBeyondTheFirstAcceptsAreServed) {
  // More than the 20 accepts posted at start: the watch thread must post more.
  TRecorder srec, crec;
  TSocketServer server(4), client(4);
  Wire(server, srec);
  Wire(client, crec);
  ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
  constexpr int kCount = 70;
  for (int i = 0; i < kCount; ++i) ASSERT_NE(client.StartClient("127.0.0.1", server.GetListenPort(), 5), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return srec.ConnectCount() == kCount; }));
}

TEST(CompletionPortServerTest, DestroyWithTrafficInFlightEndsCleanly) {
  TRecorder srec, crec;
  auto server = std::make_unique<TSocketServer>(4);
  auto client = std::make_unique<TSocketServer>(4);
  Wire(*server, srec);
  Wire(*client, crec);
  // The server echoes everything back, so both directions are busy.
  TSocketServer* raw = server.get();
  server->OnCreateClientSocket = [raw]() -> std::unique_ptr<TSocketClient> {
    auto c = std::make_unique<TSocketClient>();
    TSocketClient* self = c.get();
    c->OnRecive = [raw, self](const char* p, int32_t n) {
      raw->SendData(p, n, self->GetSocketHandle());
      return true;
    };
    return c;
  };
  ASSERT_TRUE(server->StartServer("127.0.0.1", 0));
  std::vector<int32_t> handles;
  for (int i = 0; i < 4; ++i) {
    TSocketClient* c = client->StartClient("127.0.0.1", server->GetListenPort(), 5);
    ASSERT_NE(c, nullptr);
    handles.push_back(c->GetSocketHandle());
  }
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    std::string block = Pattern(20000, 3);
    while (!stop)
      for (int32_t h : handles) client->SendData(block.data(), static_cast<int32_t>(block.size()), h);
  });
  ASSERT_TRUE(WaitUntil([&] { return crec.SizeOf(handles[0]) > 100000; }));
  server.reset();  // while data flows both ways
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  pump.join();
  client.reset();
}

}  // namespace

// Out of descriptors, the accept loop waits instead of spinning, and takes the connections
// that waited in the backlog once descriptors are free again.
TEST(CompletionPortServerTest, AtTheDescriptorLimitAcceptsBackOffAndResume) {
  std::atomic<int> connected{0};
  std::atomic<int> errors{0};
  TSocketServer server(2);
  server.OnConect = [&](const std::string&, int32_t) { ++connected; };
  server.OnError = [&](int32_t, int32_t) { ++errors; };
  ASSERT_TRUE(server.StartServer("127.0.0.1", 0));
  const int port = server.GetListenPort();

  // The client sockets are made first; connecting them needs no more descriptors.
  constexpr int kClients = 24;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The limit leaves four free descriptor numbers: room for four accepted connections.
  rlimit low = saved;
  int free = 0;
  int fd = 0;
  for (; fd < 65536 && free < 4; ++fd)
    if (::fcntl(fd, F_GETFD) == -1) ++free;
  while (::fcntl(fd, F_GETFD) != -1) ++fd;  // descriptors above the last free one stay usable
  low.rlim_cur = static_cast<rlim_t>(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int fd : clients) ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_TRUE(transport_test::WaitUntil([&] { return errors > 0; }, 20000));
  const int admitted = connected;
  EXPECT_LE(admitted, 4);

  // At the limit each round of twenty failed accepts is followed by the back-off, so however
  // long a stretch lasts, no more rounds come in it than back-offs fit (a loaded machine only
  // makes them fewer). Until a worker has seen a round's failure, the watch thread may post
  // another round or two (566 failures in 1.1 s seen at a load of nine times the processors);
  // an accept loop that spins fails a hundred thousand times a second.
  const int errorsBefore = errors;
  const auto from = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int failed = errors - errorsBefore;
  const auto stretch = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
  const long rounds = stretch.count() / TSocketServer::kAcceptBackOffMs + 2;
  EXPECT_LE(failed, 10 * 20 * rounds) << "the accept loop did not wait its back-off (" << stretch.count() << " ms)";

  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(transport_test::WaitUntil([&] { return connected == kClients; }, 20000));
  for (int fd : clients) ::close(fd);
}
