#include "favourites/uFavoritesThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/net/Winsock.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/FakeFavoritesServer.h"
#include "support/TestProcess.h"

namespace fs = std::filesystem;
using Fake = TFakeFavoritesServer;

namespace {

// Reads a file from the test data folder in binary mode, so the bytes compare exactly with what
// the fake received.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(QELM_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A window that records what the worker posts and sends to it.
struct TSink {
  // One recorded message: its id, its WParam and any bytes it carried.
  struct TSeen {
    vcl::UINT Msg;
    vcl::WPARAM WParam;
    std::string Bytes;  // a download's block, or a list's payload
  };
  // Installs one handler for each listed id, and every handler appends to seen in arrival order.
  explicit TSink(std::vector<vcl::UINT> msgs) {
    for (vcl::UINT m : msgs)
      form.SetMessageHandler(m, [this](vcl::TMessage& msg) {
        TSeen s{msg.Msg, msg.WParam, {}};
        if (msg.Msg == WM_FAVORITES_DOWN) {
          // A download's bytes come in a block that the message hands over, so they are taken out
          // of it rather than read through WParam.
          if (auto b = msg.TakeBlock<favourites::TFavoritesDownload>()) s.Bytes = b->Bytes;
        } else if (msg.Msg == WM_FAVORITES_DOWNLIST) {
          // For a list, WParam points at the text and LParam gives its length. The text is copied
          // while the handler runs, the byte just past it must be a NUL, and WParam is then set to
          // 0 so no pointer value is kept.
          const char* p = reinterpret_cast<const char*>(msg.WParam);
          s.Bytes.assign(p, static_cast<size_t>(msg.LParam));
          EXPECT_EQ(p[msg.LParam], '\0');
          s.WParam = 0;
        }
        seen.push_back(std::move(s));
      });
  }
  // Returns copies of the recorded messages with one id, in arrival order.
  std::vector<TSeen> Of(vcl::UINT m) const {
    std::vector<TSeen> out;
    for (auto& s : seen)
      if (s.Msg == m) out.push_back(s);
    return out;
  }
  // Polls through the headless WaitUntil for up to ms (10 seconds by default) and returns true
  // once at least n messages of that id have arrived.
  bool WaitCount(vcl::UINT m, size_t n, int ms = 10000) {
    return vcl::headless::WaitUntil([&] { return Of(m).size() >= n; }, ms);
  }
  vcl::TForm form;
  std::vector<TSeen> seen;
};

class FavoritesWorkerTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so separate runs and separate tests
  // never share a folder. Whatever an earlier run left there is removed first.
  void SetUp() override {
    ASSERT_TRUE(fake.Start());
    folder = fs::temp_directory_path() / ("qelm-favworker-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The worker goes first, and only then are the fake stopped and the folder removed.
    worker.reset();
    fake.Stop();
    fs::remove_all(folder);
  }
  // A worker on its own thread against the fake (or another port).
  void MakeWorker(int port = -1, TFavoritesThread::TClock clock = {}) {
    // A negative port means the fake's own port. An empty clock is passed on unchanged.
    worker = std::make_unique<TFavoritesThread>("127.0.0.1", port < 0 ? fake.Port() : port, folder.string(),
                                                sink.form.Handle(), std::move(clock));
    worker->ConnectTimeOut = 2;
  }
  void LogIn() {
    // The fake answers the log-in with result 0. Counting the online messages beforehand lets
    // LogIn be called again later in the same test.
    fake.SetReply(FavoritesOnline, 0);
    size_t before = sink.Of(WM_FAVORITES_ONLINE).size();
    worker->SendFavoritesOnline("u1", "p1");
    ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_ONLINE, before + 1));
    ASSERT_TRUE(worker->Connected());
  }

  // Members are built in declaration order, so the headless application exists before the sink's
  // form is made.
  vcl::TApplication app{vcl::TBackendKind::Headless};
  // The sink records these five window messages.
  TSink sink{{WM_FAVORITES_REG, WM_FAVORITES_ONLINE, WM_FAVORITES_OFFLINE, WM_FAVORITES_DOWN,
              WM_FAVORITES_DOWNLIST}};
  Fake fake;
  fs::path folder;
  std::unique_ptr<TFavoritesThread> worker;
};

}  // namespace

TEST_F(FavoritesWorkerTest, LogInConnectsOnTheWorkerSendsTheExactBytesAndPostsTheResult) {
  MakeWorker();
  worker->Start();
  // The server's result code, 1004 here, reaches the window as WParam.
  fake.SetReply(FavoritesOnline, 1004);
  worker->SendFavoritesOnline("u1", "p1");
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_ONLINE, 1));
  EXPECT_EQ(sink.Of(WM_FAVORITES_ONLINE)[0].WParam, 1004u);
  ASSERT_TRUE(fake.WaitFor(FavoritesOnline, 1));
  EXPECT_EQ(fake.MessagesOf(FavoritesOnline)[0].Bytes, Golden("online_7002.bin"));
  // A second log-in reuses the connection.
  fake.SetReply(FavoritesOnline, 0);
  worker->SendFavoritesOnline("u1", "p1");
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_ONLINE, 2));
  EXPECT_EQ(sink.Of(WM_FAVORITES_ONLINE)[1].WParam, 0u);
  // A single connection on the fake shows that the second log-in did not reconnect.
  EXPECT_EQ(fake.Connections(), 1);
  // The heartbeat carries no account, even after the log-in.
  ASSERT_TRUE(fake.WaitFor(FavoritesHit, 1));
  EXPECT_EQ(fake.MessagesOf(FavoritesHit)[0].Bytes, Golden("hit_9000.bin"));
}

TEST_F(FavoritesWorkerTest, RegisterSendsItsGoldenBytes) {
  MakeWorker();
  worker->Start();
  fake.SetReply(FavoritesReg, 1009);
  worker->SendFavoritesReg("u1", "p1");
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 1));
  EXPECT_EQ(sink.Of(WM_FAVORITES_REG)[0].WParam, 1009u);
  EXPECT_EQ(fake.MessagesOf(FavoritesReg).at(0).Bytes, Golden("reg_7001.bin"));
}

TEST_F(FavoritesWorkerTest, EveryLaterRequestSendsItsGoldenBytes) {
  MakeWorker();
  worker->Start();
  LogIn();
  std::string xml = (folder / "Favorites.xml").string();
  std::ofstream(xml, std::ios::binary) << "<x/>";
  worker->SendFavoritesUpload("n1", "i1", xml);
  worker->SendFavoritesDownlist();
  worker->SendFavoritesClear();
  worker->SendFavoritesDelete("f1");
  worker->SendFavoritesDownload("f1");
  ASSERT_TRUE(fake.WaitFor(FavoritesDownload, 1));
  EXPECT_EQ(fake.MessagesOf(FavoritesUpload).at(0).Bytes, Golden("upload_7004.bin"));
  EXPECT_EQ(fake.MessagesOf(FavoritesDownlist).at(0).Bytes, Golden("downlist_7005.bin"));
  EXPECT_EQ(fake.MessagesOf(FavoritesClear).at(0).Bytes, Golden("clear_7006.bin"));
  EXPECT_EQ(fake.MessagesOf(FavoritesDelete).at(0).Bytes, Golden("delete_7007.bin"));
  EXPECT_EQ(fake.MessagesOf(FavoritesDownload).at(0).Bytes, Golden("download_7008.bin"));
  // In the order they were asked for.
  std::vector<uint16_t> order;
  for (auto& r : fake.Messages())
    if (r.Type() != FavoritesHit) order.push_back(r.Type());
  EXPECT_EQ(order, (std::vector<uint16_t>{7002, 7004, 7005, 7006, 7007, 7008}));
}

TEST_F(FavoritesWorkerTest, AnUploadOfTheLargestSizeArrivesAndOneByteMoreSendsNothing) {
  MakeWorker();
  worker->Start();
  LogIn();
  std::string big = (folder / "big.xml").string(), bigger = (folder / "bigger.xml").string();
  // The two files differ by one byte, so the first lies exactly at the size limit and the second
  // is one byte over it.
  std::ofstream(big, std::ios::binary) << std::string(FAVORITES_MAX_PAYLOAD - 402, 'b');
  std::ofstream(bigger, std::ios::binary) << std::string(FAVORITES_MAX_PAYLOAD - 401, 'c');
  // The over-size upload and the upload of a missing file must both send nothing. The clear that
  // follows marks the end: once it has arrived, the uploads queued before it have been handled.
  worker->SendFavoritesUpload("n", "", bigger);
  worker->SendFavoritesUpload("n", "", big);
  worker->SendFavoritesUpload("n", "", (folder / "missing.xml").string());
  worker->SendFavoritesClear();
  ASSERT_TRUE(fake.WaitFor(FavoritesClear, 1));
  auto uploads = fake.MessagesOf(FavoritesUpload);
  ASSERT_EQ(uploads.size(), 1u);
  // Of the 2097152 bytes that arrived, 224 lie outside the DataSize count. The broken-header test
  // below uses 2096929, which is one more than this DataSize.
  EXPECT_EQ(uploads[0].Header.DataSize, 2096928);
  EXPECT_EQ(uploads[0].Bytes.size(), 2097152u);
  EXPECT_EQ(uploads[0].Bytes.back(), 'b');
}

TEST_F(FavoritesWorkerTest, ARefusedConnectDropsTheRequestAndTheWindowNeverWaits) {
  const testsupport::TClosedPort closed;
  MakeWorker(closed.Port());
  worker->Start();
  worker->SendFavoritesOnline("u1", "p1");
  worker->SendFavoritesReg("u1", "p1");
  // The window's timers keep firing meanwhile.
  int ticks = 0;
  // A 20 ms timer over 100 ms of advanced time fires 5 times, which shows that the failed connects
  // do not hold up the window's message loop.
  vcl::TTimer timer;
  timer.SetInterval(20);
  timer.OnTimer = [&](vcl::TObject*) { ++ticks; };
  vcl::headless::AdvanceTime(100);
  EXPECT_EQ(ticks, 5);
  // This only waits 500 ms so that any late message would have time to show up.
  vcl::headless::WaitUntil([] { return false; }, 500);
  EXPECT_FALSE(worker->Connected());
  EXPECT_TRUE(sink.seen.empty());
  worker->SendFavoritesDownlist();  // offline: nothing
  EXPECT_FALSE(worker->Connected());
}

TEST_F(FavoritesWorkerTest, FramingFromTheServer) {
  MakeWorker();
  worker->Start();
  LogIn();
  // List replies go only to the window set here.
  worker->SetListWindow(sink.form.Handle());
  // Two replies in one write: two dispatches.
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesReg, 0) + Fake::Message(FavoritesReg, 1100)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 2));
  EXPECT_EQ(sink.Of(WM_FAVORITES_REG)[1].WParam, 1100u);
  // One list split over three writes: one dispatch, after the last.
  std::string list = Fake::Message(FavoritesDownlist, 0, "[a]\r\nFavoritesName=x\r\n");
  // The list arrives split over three writes and must still produce a single dispatch.
  ASSERT_TRUE(fake.SendRaw(1, list, {100, 230}, 100));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_DOWNLIST, 1));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWNLIST)[0].Bytes, "[a]\r\nFavoritesName=x\r\n");
  // DataSize 0: an empty payload; heartbeats and unknown types are dropped.
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesHit, 0) + Fake::Message(7777, 0, "zz") +
                                  Fake::Message(FavoritesDownlist, 0)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_DOWNLIST, 2));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWNLIST)[1].Bytes, "");
  // A list with an error result is dropped.
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesDownlist, 1007, "[a]\r\n") + Fake::Message(FavoritesReg, 5)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 3));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWNLIST).size(), 2u);
  // After the form closed, a list is dropped.
  worker->SetListWindow(0);
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesDownlist, 0, "[b]\r\n") + Fake::Message(FavoritesReg, 6)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 4));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWNLIST).size(), 2u);
  std::vector<vcl::UINT> kinds;
  for (auto& s : sink.seen) kinds.push_back(s.Msg);
  // None of these malformed or dropped replies may cost the connection.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), WM_FAVORITES_OFFLINE), 0);
}

TEST_F(FavoritesWorkerTest, ABrokenHeaderClosesTheConnectionAndReportsOffline) {
  // Three headers are bad: a wrong sign, a negative size, and a size one above the largest
  // accepted.
  struct {
    const char* Name;
    std::string Bytes;
  } rows[] = {
      {"bad sign", Fake::Message(FavoritesReg, 0, "", 0x12345678)},
      {"size -1", Fake::Message(FavoritesReg, 0, "", SIGN_FAVORITES, -1)},
      {"size 2096929", Fake::Message(FavoritesReg, 0, "", SIGN_FAVORITES, 2096929)},
  };
  int conn = 0;
  MakeWorker();
  worker->Start();
  // Each row closes its connection, so LogIn opens a new one. The connection number rises with the
  // row, and the fake ends up with 3 connections.
  for (auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ++conn;
    size_t before = sink.Of(WM_FAVORITES_OFFLINE).size();
    LogIn();
    // The log-in's own messages are cleared, so the counts that follow see only the effect of the
    // bad header.
    sink.seen.clear();
    ASSERT_TRUE(fake.SendRaw(conn, row.Bytes));
    EXPECT_TRUE(fake.WaitForClosed(conn));
    EXPECT_TRUE(sink.WaitCount(WM_FAVORITES_OFFLINE, 1));
    EXPECT_TRUE(sink.Of(WM_FAVORITES_REG).empty());
    EXPECT_FALSE(worker->Connected());
    (void)before;
  }
  EXPECT_EQ(fake.Connections(), 3);
}

TEST_F(FavoritesWorkerTest, HeartbeatOnTheInjectedClock) {
  // The clock starts at 100000. The first RunCycle records that time, even with no connection, and
  // the beat falls due 5000 later.
  std::atomic<uint64_t> now{100000};
  MakeWorker(-1, [&] { return now.load(); });
  // No connection: nothing goes out, but the time is taken.
  worker->RunCycle();
  now += 3000;
  fake.SetReply(FavoritesOnline, 0);
  worker->SendFavoritesOnline("u1", "p1");
  worker->RunCycle();  // connects, logs in; the beat is not due yet
  ASSERT_TRUE(fake.WaitFor(FavoritesOnline, 1));
  // The clock now stands 4999 after the first cycle (3000 + 1999), so no beat goes out. The 100 ms
  // sleep gives a beat sent too early time to arrive.
  now += 1999;
  worker->RunCycle();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(fake.MessagesOf(FavoritesHit).size(), 0u);
  now += 1;  // 5000 since the first cycle
  worker->RunCycle();
  ASSERT_TRUE(fake.WaitFor(FavoritesHit, 1));
  // Each round advances 4999 (no beat) and then 1 (a beat), so four rounds add four beats to the
  // first one, five in all. The sleep afterwards catches any extra beat.
  for (int i = 0; i < 4; ++i) {
    now += 4999;
    worker->RunCycle();
    now += 1;
    worker->RunCycle();
  }
  ASSERT_TRUE(fake.WaitFor(FavoritesHit, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto hits = fake.MessagesOf(FavoritesHit);
  EXPECT_EQ(hits.size(), 5u);
  for (auto& h : hits) EXPECT_EQ(h.Bytes, Golden("hit_9000.bin"));
}

TEST_F(FavoritesWorkerTest, TheFirstCycleBeatsAtOnce) {
  // With a connection ready on the very first cycle, the beat is sent straight after the log-in
  // rather than after a wait.
  std::atomic<uint64_t> now{0};
  MakeWorker(-1, [&] { return now.load(); });
  fake.SetReply(FavoritesOnline, 0);
  worker->SendFavoritesOnline("u1", "p1");
  worker->RunCycle();
  ASSERT_TRUE(fake.WaitFor(FavoritesHit, 1));
  auto all = fake.Messages();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].Type(), FavoritesOnline);
  EXPECT_EQ(all[1].Type(), FavoritesHit);
}

TEST_F(FavoritesWorkerTest, OnlyTheReplyToASentDownloadCounts) {
  MakeWorker();
  worker->Start();
  LogIn();
  // Unsolicited: dropped.
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesDownload, 0, "<evil/>") + Fake::Message(FavoritesReg, 0)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 1));
  EXPECT_TRUE(sink.Of(WM_FAVORITES_DOWN).empty());
  // Asked for: the bytes reach the window, once.
  fake.SetReply(FavoritesDownload, 0, "<Favorites/>");
  worker->SendFavoritesDownload("f1");
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_DOWN, 1));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWN)[0].WParam, 0u);
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWN)[0].Bytes, "<Favorites/>");
  // A second reply to the same request is dropped as well, so each request is answered at most
  // once.
  ASSERT_TRUE(fake.SendRaw(1, Fake::Message(FavoritesDownload, 0, "<again/>") + Fake::Message(FavoritesReg, 0)));
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 2));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWN).size(), 1u);
  // An error result is posted without bytes; the worker writes no file.
  fake.SetReply(FavoritesDownload, 1008);
  worker->SendFavoritesDownload("f2");
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_DOWN, 2));
  EXPECT_EQ(sink.Of(WM_FAVORITES_DOWN)[1].WParam, 1008u);
  // An error result writes nothing, so the scratch folder stays empty.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FavoritesWorkerTest, LogOutShowsOfflineAtOnceAndLaterRequestsSendNothing) {
  MakeWorker();
  worker->Start();
  LogIn();
  // Connected turns false at once. The offline notice is posted, so it appears only after
  // ProcessMessages.
  worker->FavoritesDisConnect();
  EXPECT_FALSE(worker->Connected());
  vcl::headless::ProcessMessages();
  EXPECT_EQ(sink.Of(WM_FAVORITES_OFFLINE).size(), 1u);
  EXPECT_TRUE(fake.WaitForClosed(1));
  // The disconnect notice that follows changes nothing more than the offline state.
  vcl::headless::WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(worker->Connected());
  worker->SendFavoritesDownlist();
  worker->SendFavoritesDownload("f1");
  worker->SendFavoritesClear();
  vcl::headless::WaitUntil([] { return false; }, 300);
  // After the log-out, only the first connection's log-in and heartbeats ever reach the fake.
  for (auto& r : fake.Messages()) EXPECT_TRUE(r.Type() == FavoritesOnline || r.Type() == FavoritesHit);
  // A new log-in opens a new connection and stays online.
  LogIn();
  EXPECT_EQ(fake.Connections(), 2);
  vcl::headless::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(worker->Connected());
}

// The offline notice of a connection that a newer one replaced comes late: the new connection
// stays online. The same notice naming the current connection is the offline state.
TEST_F(FavoritesWorkerTest, AnOldConnectionsLateOfflineNoticeLeavesTheNewOneOnline) {
  MakeWorker();
  worker->Start();
  LogIn();
  // The handle of each connection is read while that connection is live. The two must differ, so
  // that a notice naming the old connection can be told apart from one naming the current one.
  const int32_t first = worker->Server().SocketHandle.load();
  worker->FavoritesDisConnect();
  ASSERT_TRUE(fake.WaitForClosed(1));
  LogIn();
  const int32_t second = worker->Server().SocketHandle.load();
  ASSERT_NE(second, -1);
  ASSERT_NE(second, first);
  sink.seen.clear();
  const TFavoritesOutPacketed offline = favourites::MakeHeader(FavoritesOffline);
  const TFavoritesOutPacketed marker = favourites::MakeHeader(FavoritesReg);
  // The worker dispatches in order: once the marker's reply is posted, the notice was handled.
  worker->AddQueue(favourites::nFavorites, offline, nullptr, 0, first);
  worker->AddQueue(favourites::nFavorites, marker, nullptr, 0, second);
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_REG, 1));
  EXPECT_TRUE(worker->Connected());
  EXPECT_TRUE(sink.Of(WM_FAVORITES_OFFLINE).empty());
  worker->AddQueue(favourites::nFavorites, offline, nullptr, 0, second);
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_OFFLINE, 1));
  EXPECT_FALSE(worker->Connected());
}

// The server's last reply and its close in one instant: the reply is posted, then the offline
// state follows at once (seconds here stand for "not at the idle sweep").
TEST_F(FavoritesWorkerTest, ALastReplyAndTheCloseInOneInstantArePostedInThatOrder) {
  MakeWorker();
  worker->Start();
  // Five rounds, each on a fresh connection. The fake sends its reply and then closes the
  // connection straight after, and the window must see the reply before the offline notice every
  // time.
  for (int conn = 1; conn <= 5; ++conn) {
    SCOPED_TRACE(conn);
    LogIn();
    sink.seen.clear();
    ASSERT_TRUE(fake.SendRaw(conn, Fake::Message(FavoritesReg, 1100 + conn)));
    fake.CloseConnection(conn);
    // A 5 second bound: the offline state must follow the close promptly rather than wait for a
    // later sweep.
    ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_OFFLINE, 1, 5000));
    ASSERT_EQ(sink.Of(WM_FAVORITES_REG).size(), 1u);
    EXPECT_EQ(sink.Of(WM_FAVORITES_REG)[0].WParam, static_cast<vcl::WPARAM>(1100 + conn));
    EXPECT_EQ(sink.seen.front().Msg, static_cast<vcl::UINT>(WM_FAVORITES_REG));
    EXPECT_FALSE(worker->Connected());
  }
}

TEST_F(FavoritesWorkerTest, TheServerClosingIsTheOfflineState) {
  MakeWorker();
  worker->Start();
  LogIn();
  fake.CloseConnection(1);
  // A close by the server alone leads to the offline notice, with 15 seconds allowed.
  ASSERT_TRUE(sink.WaitCount(WM_FAVORITES_OFFLINE, 1, 15000));
  EXPECT_FALSE(worker->Connected());
}
