// The shell's end of the link against raw loopback peers that play the page host.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fstream>
#include <filesystem>
#include <sstream>
#include <chrono>
#include <thread>

#include "core/uMemIni.h"
#include "link_e2e/LinkFakes.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/Strings.h"
#include "shell/uSkiffIPC.h"
#include "shell/uSubSkiffNet.h"

using namespace linktest;

namespace {

constexpr char kSession[] = "{0B5F2D9A-41C7-4E3B-9A0D-6C2E8F1B7D34}";

// A listening socket of the test's own on port (every address), or -1 when the port is taken.
int HoldPort(int32_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0) return fd;
  ::close(fd);
  return -1;
}

class ShellEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    pump = std::make_unique<TMainThread>(win, 0);
    pump->SetSession(kSession);
    pump->IPCControl->Self_StartNet();
    ASSERT_TRUE(WaitUntil([&] { return pump->GetMainPort() != 0; }));
  }
  void TearDown() override {
    win.OpenSendGate();
    pump.reset();
  }

  std::unique_ptr<RawConnection> Connect() {
    auto c = RawConnection::Connect(pump->GetMainPort());
    EXPECT_TRUE(c && c->Valid());
    return c;
  }

  // A page host that has logged in with the right session.
  std::unique_ptr<RawConnection> LoggedIn(const std::string& session = kSession) {
    auto c = Connect();
    c->Send(IPCBuild::Login(session));
    auto reply = c->ReadFrameOf(IPC_Login);
    EXPECT_TRUE(reply.has_value());
    if (reply) {
      EXPECT_EQ(reply->Header.Result, IPC_RESULT_OK);
    }
    EXPECT_TRUE(WaitUntil([&] { return pump->GetBrHandle() != 0; }));
    return c;
  }

  FakeShellWindow win;
  std::unique_ptr<TMainThread> pump;
};

TMemStreamIniFile Ini(const std::string& payload) {
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(payload);
  return ini;
}

}  // namespace

TEST_F(ShellEnd, RightSessionIsAnsweredWithPageAreaAndSettingsAndShowsTheWindow) {
  auto c = Connect();
  c->Send(IPCBuild::Login(kSession));
  auto reply = c->ReadFrameOf(IPC_Login);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Header.Result, IPC_RESULT_OK);
  EXPECT_EQ(reply->Header.DataSize, static_cast<int32_t>(reply->Payload.size()));
  TMemStreamIniFile ini = Ini(reply->Payload);
  TIPCLoginReply r = IPCRead::LoginReply(ini);
  EXPECT_EQ(r.X, 10);
  EXPECT_EQ(r.Y, 20);
  EXPECT_EQ(r.W, 800);
  EXPECT_EQ(r.H, 600);
  EXPECT_EQ(r.NewPage, 1);
  EXPECT_TRUE(r.IsSound);
  // The window's setting was on; the pump switches it off before the reply.
  EXPECT_FALSE(r.IsKillAD);
  EXPECT_EQ(ini.MemIniReadString("Config", "IsKillAD", "?"), "0");
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_LOGIN) == 1; }));
  EXPECT_EQ(win.PostsOf(WM_IPC_LOGIN)[0].WParam, 0u);
  EXPECT_NE(pump->GetBrHandle(), 0);
}

TEST_F(ShellEnd, WrongSessionGetsTwentyBytesWithResult5000AndIsClosed) {
  // Letter case counts.
  const std::string wrongs[] = {"{0b5f2d9a-41c7-4e3b-9a0d-6c2e8f1b7d34}", "", "guess"};
  for (const std::string& wrong : wrongs) {
    SCOPED_TRACE(wrong);
    auto c = Connect();
    c->Send(IPCBuild::Login(wrong));
    auto reply = c->ReadFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Header.MainMsg, IPC_Login);
    EXPECT_EQ(reply->Header.Result, IPC_RESULT_BAD_SESSION);
    EXPECT_EQ(reply->Header.DataSize, 0);
    EXPECT_EQ(reply->Frame().size(), 20u);
    EXPECT_TRUE(c->WaitClosed());
  }
  EXPECT_EQ(win.CountOf(WM_IPC_LOGIN), 0u);
  EXPECT_EQ(pump->GetBrHandle(), 0);
}

TEST_F(ShellEnd, WithoutASessionEveryLoginIsRefused) {
  pump->SetSession("");
  auto c = Connect();
  c->Send(IPCBuild::Login(""));
  auto reply = c->ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Header.Result, IPC_RESULT_BAD_SESSION);
  EXPECT_TRUE(c->WaitClosed());
}

TEST_F(ShellEnd, ConnectionThatNeverLogsInCannotOpenATabNorTakeTheLink) {
  win.AddTab(5, {});
  auto host = LoggedIn();
  const int32_t hostHandle = pump->GetBrHandle();

  // Anything but a keep-alive or a Login before the login closes the connection.
  auto intruder = Connect();
  intruder->Send(IPCBuild::NewURL("http://intruder.example/"));
  intruder->Send(IPCBuild::URLTitle(5, "Owned", "http://intruder.example/"));
  intruder->Send(IPCBuild::MostTop());
  // Closed at the first of them: the keep-alive behind them is never read, so never echoed
  // (one left open until its time-out would have it echoed).
  intruder->Send(IPCBuild::Hit());
  EXPECT_TRUE(intruder->WaitClosed(30000));
  EXPECT_EQ(intruder->ReadFrame(0), std::nullopt) << "the keep-alive behind them was echoed";

  // A second one's keep-alive is still echoed, to itself.
  auto second = Connect();
  second->Send(IPCBuild::Hit());
  auto echo = second->ReadFrame();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->Header.MainMsg, IPC_Hit);

  // A command goes to the logged-in page host, not to the newest connection.
  pump->IPCControl->IPC_Back(7);
  auto back = host->ReadFrameOf(IPC_Back);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Header.TabID, 7);
  // The host's own event is dispatched; by then the intruder's earlier ones have been seen.
  host->Send(IPCBuild::URLTitle(5, "Real", "http://real.example/"));
  ASSERT_TRUE(WaitUntil([&] { return win.Tab(5).TabText == "Real"; }));

  EXPECT_EQ(win.CountOf(WM_IPC_NEWURL), 0u);
  EXPECT_EQ(win.CountOf(WM_IPC_ACTIVEFRM), 0u);
  EXPECT_EQ(pump->GetBrHandle(), hostHandle);
  for (const TOutPacketed& n : win.Notifications()) EXPECT_NE(n.MainMsg, IPC_NewURL);
  EXPECT_EQ(second->ReadFrame(200), std::nullopt);  // nothing else was sent to it

  // A wrong login from it is refused and closes it; the link stays where it was.
  second->Send(IPCBuild::Login("guess"));
  auto refused = second->ReadFrameOf(IPC_Login);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Header.Result, IPC_RESULT_BAD_SESSION);
  EXPECT_TRUE(second->WaitClosed());
  EXPECT_EQ(pump->GetBrHandle(), hostHandle);
  pump->IPCControl->IPC_Forward(8);
  auto fwd = host->ReadFrameOf(IPC_Forward);
  ASSERT_TRUE(fwd);
  EXPECT_EQ(fwd->Header.TabID, 8);
}

TEST_F(ShellEnd, ALoginOverTheBoundIsClosedUnanswered) {
  auto c = Connect();
  // The right session, padded past 1,024 bytes of payload.
  c->Send(IPCBuild::Login(std::string(kSession) + std::string(1100, ' ')));
  // Closed at it: the keep-alive behind it is never echoed.
  c->Send(IPCBuild::Hit());
  EXPECT_TRUE(c->WaitClosed(30000));
  EXPECT_EQ(c->Pending(), 0u);
  EXPECT_EQ(c->ReadFrame(0), std::nullopt);
  EXPECT_EQ(pump->GetBrHandle(), 0);
  EXPECT_EQ(win.CountOf(WM_IPC_LOGIN), 0u);
}

// An intruder that never logs in is closed after 5 s; meanwhile sixteen hold every waiting
// place, the 17th is closed at once, and the real page host logs in and is served.
TEST_F(ShellEnd, IntrudersAreCappedAndTimedOutWhileThePageHostIsServed) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<RawConnection>> waiting;
  for (int i = 0; i < 16; ++i) waiting.push_back(Connect());
  // Admission is on the listener's workers: make sure all sixteen are in before the 17th.
  for (auto& w : waiting) {
    w->Send(IPCBuild::Hit());
    ASSERT_TRUE(w->ReadFrameOf(IPC_Hit));
  }
  // The 17th is refused: closed with its keep-alive unanswered, unless a loaded machine took
  // so long that the first have had their 5 s and left.
  auto seventeenth = Connect();
  seventeenth->Send(IPCBuild::Hit());
  EXPECT_TRUE(seventeenth->WaitClosed(30000));
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4500)) {
    EXPECT_EQ(seventeenth->ReadFrame(0), std::nullopt) << "the 17th was let in";
  }

  // None is closed before its 5 s are up (a loaded machine may be past them by now).
  for (auto& w : waiting) {
    if (w->WaitClosed(20)) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
    }
  }
  // A connecting page host needs a place too: one frees when an intruder leaves by itself.
  waiting.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto host = LoggedIn();
  win.AddTab(9, {});
  pump->IPCControl->IPC_Back(9);
  ASSERT_TRUE(host->ReadFrameOf(IPC_Back));

  // Every intruder is closed, not before 5 s after it came, and the page host is not.
  for (auto& w : waiting) EXPECT_TRUE(w->WaitClosed(30000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
  EXPECT_FALSE(host->WaitClosed(50));
  pump->IPCControl->IPC_Forward(9);
  EXPECT_TRUE(host->ReadFrameOf(IPC_Forward));
}

TEST_F(ShellEnd, KeepAliveIsAnsweredWhileThePumpIsBlockedInNewUrl) {
  auto host = LoggedIn();
  win.CloseSendGate();
  host->Send(IPCBuild::NewURL("http://a.example/"));
  ASSERT_TRUE(WaitUntil([&] { return win.InSend(); }));
  host->Send(IPCBuild::Hit());
  auto echo = host->ReadFrameOf(IPC_Hit);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->Frame(), IPCBuild::Hit().Frame());
  EXPECT_TRUE(win.InSend());  // still blocked
  win.OpenSendGate();
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_NEWURL) == 1; }));
  auto sent = win.PostsOf(WM_IPC_NEWURL)[0];
  EXPECT_TRUE(sent.Sent);
  EXPECT_EQ(sent.URLBlock->TabID, 0);
  EXPECT_EQ(rtl::ReadUtf16Field(sent.URLBlock->URL, IPC_TEXT_FIELD_UNITS), "http://a.example/");
}

TEST_F(ShellEnd, FiftyTitleEventsInOneBurstMakeOneBatchOfFifty) {
  win.AddTab(3, {});
  auto host = LoggedIn();
  // The load's first title goes out at once (with the login, should it still wait) and takes
  // the interval's turn.
  host->Send(IPCBuild::URLTitle(3, "First", "http://t.example/"));
  auto titles = [&] {
    size_t n = 0;
    for (const TOutPacketed& h : win.Notifications()) n += h.MainMsg == IPC_URLTitle;
    return n;
  };
  ASSERT_TRUE(WaitUntil([&] { return titles() == 1; }));
  const size_t before = win.CountOf(WM_IPC_FRM);
  std::string burst;
  for (int i = 0; i < 50; ++i)
    burst += IPCBuild::URLTitle(3, "Title " + std::to_string(i), "http://t.example/").Frame();
  ASSERT_TRUE(host->SendBytes(burst));
  ASSERT_TRUE(WaitUntil([&] { return titles() == 51; }));
  auto batches = win.PostsOf(WM_IPC_FRM);
  ASSERT_EQ(batches.size(), before + 1);
  ASSERT_EQ(batches.back().Batch->size(), 50u);
  for (const TFrmBuffer& f : *batches.back().Batch) {
    EXPECT_EQ(f.pOutpacket.MainMsg, IPC_URLTitle);
    EXPECT_EQ(f.pOutpacket.TabID, 3);
  }
  EXPECT_EQ(win.Tab(3).TabText, "Title 49");
}

TEST_F(ShellEnd, ALoadsOwnTitleAfterItsAddressStoodInIsNotHeldBackByTheInterval) {
  win.AddTab(3, {});
  auto host = LoggedIn();
  auto titles = [&] {
    size_t n = 0;
    for (const TOutPacketed& h : win.Notifications()) n += h.MainMsg == IPC_URLTitle;
    return n;
  };
  host->Send(IPCBuild::URLTitle(3, "First", "http://t.example/"));
  ASSERT_TRUE(WaitUntil([&] { return titles() == 1; }));
  // The next load: the page host names the page by its address until its title comes.
  host->Send(IPCBuild::DownloadComplete(3));
  host->Send(IPCBuild::URLTitle(3, "http://t.example/next", "http://t.example/next"));
  ASSERT_TRUE(WaitUntil([&] { return titles() == 2; }));
  // The pump tells the batcher which title only stands in, and the batcher lets the page's own
  // title out at once past the interval (FrmBatch's cases, on ticks of their own).
  EXPECT_TRUE(win.Tab(3).TitleStandIn);
  host->Send(IPCBuild::URLTitle(3, "Next", "http://t.example/next"));
  ASSERT_TRUE(WaitUntil([&] { return titles() == 3; }));
  EXPECT_FALSE(win.Tab(3).TitleStandIn);
  EXPECT_EQ(win.Tab(3).TabText, "Next");
}

TEST_F(ShellEnd, TabEventsUpdateTheRecord) {
  TTabLinkState start;
  start.URL = "http://old.example/";
  start.TabText = "Old";
  start.TabHint = "Old";
  start.Caption = "Old-x";
  win.AddTab(4, start);
  auto host = LoggedIn();

  struct Case {
    const char* name;
    TIPCPacket event;
    std::function<void(const TTabLinkState&)> check;
  };
  const std::string s60 = LongText(60, 's');
  const std::string s50 = LongText(50, 't');
  const Case cases[] = {
      {"blank title changes nothing", IPCBuild::URLTitle(4, "  ", "http://new.example/"),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "Old");
         EXPECT_EQ(t.URL, "http://old.example/");
       }},
      {"blank URL keeps the address", IPCBuild::URLTitle(4, "Page", " "),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "Page");
         EXPECT_EQ(t.TabHint, "Page");
         EXPECT_EQ(t.Caption, std::string("Page-") + SHELL_CAPTION);
         EXPECT_EQ(t.URL, "http://old.example/");
       }},
      {"title with URL", IPCBuild::URLTitle(4, "页面", "http://new.example/"),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "页面");
         EXPECT_EQ(t.URL, "http://new.example/");
       }},
      {"the address standing in for the title names the tab as a stand-in",
       IPCBuild::URLTitle(4, "http://s.example/", "http://s.example/"),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "http://s.example/");
         EXPECT_TRUE(t.TitleStandIn);
       }},
      {"the page's own title is no stand-in", IPCBuild::URLTitle(4, "页面", "http://new.example/"),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "页面");
         EXPECT_FALSE(t.TitleStandIn);
       }},
      {"title with a line break is cut there", IPCBuild::URLTitle(4, "Line\r\nURL=http://evil/", ""),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.TabText, "Line");
         EXPECT_EQ(t.URL, "http://new.example/");
       }},
      {"status of 60 characters", IPCBuild::URLStatusBar(4, s60),
       [&](const TTabLinkState& t) { EXPECT_EQ(t.TabBarText, LongText(50, 's') + "..."); }},
      {"status of 50 characters", IPCBuild::URLStatusBar(4, s50),
       [&](const TTabLinkState& t) { EXPECT_EQ(t.TabBarText, s50); }},
      {"blank status keeps the old", IPCBuild::URLStatusBar(4, "   "),
       [&](const TTabLinkState& t) { EXPECT_EQ(t.TabBarText, s50); }},
      {"address", IPCBuild::URLAddress(4, "http://addr.example/"),
       [](const TTabLinkState& t) { EXPECT_EQ(t.URL, "http://addr.example/"); }},
      {"back on", IPCBuild::ToolBarBack(4, true),
       [](const TTabLinkState& t) { EXPECT_TRUE(t.bBack); }},
      {"forward on", IPCBuild::ToolBarForward(4, true),
       [](const TTabLinkState& t) { EXPECT_TRUE(t.bForward); }},
      {"progress visible", IPCBuild::ProgressPos(4, 30, 100, true, "http://p/"),
       [](const TTabLinkState& t) {
         EXPECT_EQ(t.ProgressPos, 30);
         EXPECT_EQ(t.ProgressMax, 100);
         EXPECT_FALSE(t.ProgressComplete);
       }},
      {"download complete", IPCBuild::DownloadComplete(4),
       [](const TTabLinkState& t) { EXPECT_TRUE(t.ProgressComplete); }},
      {"back off", IPCBuild::ToolBarBack(4, false),
       [](const TTabLinkState& t) { EXPECT_FALSE(t.bBack); }},
      {"events for an unknown tab change nothing", IPCBuild::URLTitle(99, "Nope", "http://n/"),
       [](const TTabLinkState& t) { EXPECT_EQ(t.TabText, "Line"); }},
  };
  // The login's own notification, which the window passes over, may leave before the first
  // event or with it: the events are counted without it.
  auto events = [&] {
    std::vector<TOutPacketed> out;
    for (const TOutPacketed& h : win.Notifications())
      if (h.MainMsg != IPC_Login) out.push_back(h);
    return out;
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->Send(c.event);
    ++expected;
    // Each event is in a notification once it has been dispatched.
    ASSERT_TRUE(WaitUntil([&] { return events().size() == expected; }));
    c.check(win.Tab(4));
    EXPECT_EQ(events().back().MainMsg, c.event.Header.MainMsg);
  }
}

TEST_F(ShellEnd, UrlOf5000CharactersArrivesAs4095) {
  auto host = LoggedIn();
  // A peer that does not cut its text: the receiver cuts it.
  const std::string url = "http://x/" + LongText(5000 - 9);
  const std::string payload = "[NewURL]\r\nURL=" + url + "\r\n";
  TOutPacketed h = MakeOutPacketed(IPC_NewURL);
  host->SendBytes(EncodeIPCFrame(h, payload));
  // And the page host's own builder already cuts.
  host->Send(IPCBuild::StartNewURL(6, url));
  ASSERT_TRUE(WaitUntil([&] {
    return win.CountOf(WM_IPC_NEWURL) == 1 && win.CountOf(WM_IPC_STARTNEWURL) == 1;
  }));
  const std::string got = rtl::ReadUtf16Field(win.PostsOf(WM_IPC_NEWURL)[0].URLBlock->URL, 4096);
  EXPECT_EQ(got, url.substr(0, 4095));
  auto start = win.PostsOf(WM_IPC_STARTNEWURL)[0];
  EXPECT_EQ(start.URLBlock->TabID, 6);
  EXPECT_EQ(rtl::ReadUtf16Field(start.URLBlock->URL, 4096), url.substr(0, 4095));
  EXPECT_GT(start.LParam, 4095);  // the payload's length
}

TEST_F(ShellEnd, KillAdAndMostTopReachTheWindow) {
  auto host = LoggedIn();
  host->Send(IPCBuild::KillAD(9, "http://ad.example/"));
  host->Send(IPCBuild::MostTop());
  ASSERT_TRUE(WaitUntil([&] {
    return win.CountOf(WM_IPC_KILLAD) == 1 && win.CountOf(WM_IPC_ACTIVEFRM) == 1;
  }));
  auto ad = win.PostsOf(WM_IPC_KILLAD)[0];
  EXPECT_EQ(ad.ADBlock->TabID, 9);
  EXPECT_EQ(ad.ADBlock->Count, 1);
  EXPECT_EQ(rtl::ReadUtf16Field(ad.ADBlock->URL, 4096), "http://ad.example/");
}

TEST_F(ShellEnd, PeerBreakingTheFramingIsCutOff) {
  auto host = LoggedIn();
  TOutPacketed bad = MakeOutPacketed(IPC_URLTitle, 1, SIGN_SELF);
  host->SendBytes(EncodeIPCFrame(bad));
  EXPECT_TRUE(host->WaitClosed());
  // Its link is gone: commands have nowhere to go.
  EXPECT_TRUE(WaitUntil([&] { return pump->GetBrHandle() == 0; }));
}

TEST_F(ShellEnd, CommandsWithoutPageHostAreDropped) {
  pump->IPCControl->IPC_Back(1);
  pump->IPCControl->IPC_Close(1);
  auto host = LoggedIn();
  pump->IPCControl->IPC_Stop(2);
  auto f = host->ReadFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Header.MainMsg, IPC_Stop);  // nothing queued before it was kept
}

TEST_F(ShellEnd, ListenerIsOnLoopbackOnly) {
  // Every other local address of this machine is refused at connect.
  ASSERT_TRUE(pump->IsListening());
  EXPECT_TRUE(TSubSkiffServer::CheckIP("127.0.0.1"));
  EXPECT_TRUE(TSubSkiffServer::CheckIP(" 0.0.0.0 "));
  EXPECT_FALSE(TSubSkiffServer::CheckIP("192.168.1.5"));
  EXPECT_FALSE(TSubSkiffServer::CheckIP("127.0.0.2"));
  // Bound to 127.0.0.1: another loopback address finds no listener.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(pump->GetMainPort()));
  a.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
}

// ---- helpers of the pump --------------------------------------------------------------------

TEST(ShellPump, StatusTextIsCutAfterFiftyCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {LongText(60), LongText(50) + "..."},
      {LongText(50), LongText(50)},
      {LongText(51), LongText(50) + "..."},
      {"", ""},
      // Counted in characters, not bytes.
      {std::string(20, 'x') + "状态栏文字状态栏文字状态栏文字状态栏文字状态栏文字状态栏文字",
       std::string(20, 'x') + "状态栏文字状态栏文字状态栏文字状态栏文字状态栏文字状态栏文字"},
  };
  for (const Case& c : cases) EXPECT_EQ(TMainThread::GetStatusTxt(c.in), c.out) << c.in;
  EXPECT_EQ(TMainThread::GetStatusTxt(std::string(49, 'x') + "状态"),
            std::string(49, 'x') + "状...");
}

TEST(ShellPump, ListenPortSkipsPortsTaken) {
  // Three ports in a row of the test's own holding; whatever follows them may be another's.
  std::vector<int> fds;
  int32_t base = TMainThread::kFirstListenPort;
  for (; base < 65000 && fds.size() < 3; ++base) {
    for (int fd : fds) ::close(fd);
    fds.clear();
    for (int i = 0; i < 3; ++i) {
      const int fd = HoldPort(base + i);
      if (fd < 0) break;
      fds.push_back(fd);
    }
  }
  ASSERT_EQ(fds.size(), 3u);
  --base;
  const int32_t got = TMainThread::GetListenPort(base);
  EXPECT_GE(got, base + 3) << "a taken port was offered";
  for (int fd : fds) ::close(fd);
}

TEST(ShellPump, DefaultPortIsFromTwentyThousand) {
  FakeShellWindow win;
  TMainThread pump(win);
  EXPECT_GE(pump.GetMainPort(), TMainThread::kFirstListenPort);
  EXPECT_FALSE(pump.IsListening());  // only once asked to
}

TEST(ShellPump, SessionIsARandomGuid) {
  const std::string a = TMainThread::NewSession();
  const std::string b = TMainThread::NewSession();
  EXPECT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a.back(), '}');
  EXPECT_NE(a, b);
}

// ---- starting the page host -----------------------------------------------------------------

TEST_F(ShellEnd, CreateProcStartsThePageHostWithSessionInItsEnvironment) {
  FakeProgramFolder prog;
  const std::string session = TMainThread::NewSession();
  pump->IPCControl->Self_CreateProc(prog.folder + "/", "Skiff", session, 20345);
  ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
  const std::string report = prog.Report();
  EXPECT_NE(report.find("session=" + session + "\n"), std::string::npos) << report;
  // Only the port is on its command line.
  EXPECT_NE(report.find("argc=1\n"), std::string::npos) << report;
  // The port the listener really has (the packet's may be stale).
  EXPECT_NE(report.find("arg1=" + std::to_string(pump->GetMainPort()) + "\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("cwd=" + prog.folder + "\n"), std::string::npos) << report;
  // The session it was given is the one the pump now checks.
  EXPECT_EQ(pump->GetSession(), session);
  // The child is reaped: no zombie is left behind. Its report can come before the pump has
  // taken its process number back from the spawn.
  ASSERT_TRUE(WaitUntil([&] { return pump->GetLastProcess() != 0; }));
  const int32_t pid = pump->GetLastProcess();
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST_F(ShellEnd, CreateProcOfAMissingProgramFailsQuietly) {
  FakeProgramFolder prog;
  pump->IPCControl->Self_CreateProc(prog.folder + "/", "NoSuchProgram", "{S}", 1);
  ASSERT_TRUE(WaitUntil([&] { return pump->GetLastProcess() != 0; }));
  EXPECT_LT(pump->GetLastProcess(), 0);
  // The pump goes on.
  auto host = LoggedIn("{S}");
  EXPECT_NE(pump->GetBrHandle(), 0);
}

// A page host that ends before it has logged in, or cannot be started at all, is told to the
// window at once, with the number of its start, so the window need not wait for its login
// time-out.
TEST_F(ShellEnd, APageHostThatEndsBeforeItsLoginIsToldAtOnceWithItsStart) {
  FakeProgramFolder prog;  // its page host ends as soon as it has written its report
  pump->IPCControl->Self_CreateProc(prog.folder + "/", "Skiff", TMainThread::NewSession(), 1);
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_HOSTLOST) == 1; }, 5000));
  TShellPost told = win.PostsOf(WM_IPC_HOSTLOST).at(0);
  EXPECT_EQ(told.WParam, HOSTLOST_BEFORE_LOGIN);
  EXPECT_EQ(told.LParam, 1);
  pump->IPCControl->Self_CreateProc(prog.folder + "/", "NoSuchProgram", "{S}", 1);
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_HOSTLOST) == 2; }, 5000));
  told = win.PostsOf(WM_IPC_HOSTLOST).at(1);
  EXPECT_EQ(told.WParam, HOSTLOST_BEFORE_LOGIN);
  EXPECT_EQ(told.LParam, 2);
}

// One that logged in and ends later is an ordinary end of the process.
TEST_F(ShellEnd, APageHostThatLoggedInAndEndsIsToldAsAnEnd) {
  FakeProgramFolder prog("sleep 2\n");
  const std::string session = TMainThread::NewSession();
  pump->IPCControl->Self_CreateProc(prog.folder + "/", "Skiff", session, 1);
  ASSERT_TRUE(WaitUntil([&] { return pump->GetLastProcess() > 0; }));
  auto host = LoggedIn(session);
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_HOSTLOST) == 1; }, 10000));
  EXPECT_EQ(win.PostsOf(WM_IPC_HOSTLOST).at(0).WParam, HOSTLOST_PROCESS);
}

TEST(ShellPumpStart, PortTakenBeforeListeningMovesOnAndThePageHostIsToldTheRealOne) {
  FakeShellWindow win;
  // The pump picks the first free port from 20000; someone takes it before the listener opens.
  // Another test may take that number first: then the pump picks again, until the test holds
  // the one its pump chose.
  std::unique_ptr<TMainThread> picked;
  int32_t chosen = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 50 && fd < 0; ++attempt) {
    picked = std::make_unique<TMainThread>(win);
    chosen = picked->GetMainPort();
    ASSERT_GT(chosen, 0);
    fd = HoldPort(chosen);
  }
  ASSERT_GE(fd, 0) << "no port the test could hold";
  TMainThread& pump = *picked;
  pump.IPCControl->Self_StartNet();
  ASSERT_TRUE(WaitUntil([&] { return pump.IsListening(); }));
  EXPECT_GT(pump.GetMainPort(), chosen);

  FakeProgramFolder prog;
  pump.IPCControl->Self_CreateProc(prog.folder + "/", "Skiff", "{S}", chosen);
  ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
  EXPECT_NE(prog.Report().find("arg1=" + std::to_string(pump.GetMainPort()) + "\n"),
            std::string::npos)
      << prog.Report();
  ::close(fd);
}

TEST_F(ShellEnd, KeepAliveInTwoChunksIsAnsweredOnceAfterTheSecond) {
  auto host = LoggedIn();
  const std::string hit = IPCBuild::Hit().Frame();
  ASSERT_EQ(hit.size(), 20u);
  host->SendBytes(hit.substr(0, 7));
  EXPECT_EQ(host->ReadFrame(300), std::nullopt);  // nothing for a part of a frame
  host->SendBytes(hit.substr(7));
  auto echo = host->ReadFrame();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->Frame(), hit);
  EXPECT_EQ(host->ReadFrame(300), std::nullopt);  // once
}
