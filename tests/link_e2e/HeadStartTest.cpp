// The page host started before the shell's window: its listener is open from the start, the pump
// takes it and the process over, and one never taken over leaves nothing running.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "link_e2e/LinkFakes.h"
#include "platform/os/Spawn.h"
#include "shell/uPageHostStart.h"
#include "shell/uSkiffIPC.h"

using namespace linktest;

namespace {

std::string Line(const std::string& key, const std::string& value) { return key + "=" + value + "\n"; }

bool Listening(int port) {
  auto c = RawConnection::Connect(port);
  return c && c->Valid();
}

// A socket of the test's own holding port on 127.0.0.1, so that nobody else can listen there.
struct TakenPort {
  explicit TakenPort(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
  }
  ~TakenPort() { ::close(fd); }
  int fd = -1;
  bool ok = false;
};

// The libraries the dynamic loader maps for program before any of its code runs, as it lists them.
std::string LoadedAtStart(const std::string& program) {
  std::string text;
  FILE* out = ::popen(("LD_TRACE_LOADED_OBJECTS=1 '" + program + "' 2>&1").c_str(), "r");
  if (!out) return text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  ::pclose(out);
  return text;
}

}  // namespace

// Everything the shell loads comes before it can start the page host. What only a download, an
// online request or the installer's check needs is opened by those, later.
TEST(HeadStart, TheShellStartsWithoutTheTransferAndDigestLibraries) {
  const std::string libs = LoadedAtStart(std::string(QELM_DIST_DIR) + "/Qelm");
  ASSERT_NE(libs.find("libgtk-3.so"), std::string::npos) << libs;  // a real list
  EXPECT_EQ(libs.find("libcurl.so"), std::string::npos) << libs;
  EXPECT_EQ(libs.find("libcrypto.so"), std::string::npos) << libs;
}

TEST(HeadStart, WithoutThePageHostProgramNothingStartsAndNoPortIsHeld) {
  FakeProgramFolder prog;
  std::filesystem::remove(prog.folder + "/Skiff");
  TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort);
  EXPECT_FALSE(head.Started());
  EXPECT_EQ(head.Port(), 0);
  EXPECT_EQ(head.TakeOver(), net::INVALID_SOCKET);
  EXPECT_FALSE(head.TakenOver());
}

TEST(HeadStart, ThePageHostIsToldAListenerAlreadyOpenAndItsSessionThroughItsEnvironment) {
  FakeProgramFolder prog("sleep 5\n");
  TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort);
  ASSERT_TRUE(head.Started());
  EXPECT_GE(head.Port(), TMainThread::kFirstListenPort);
  // A session in the GUID form, not the same as a second start's.
  EXPECT_EQ(head.Session().size(), 38u);
  ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
  const std::string report = prog.Report();
  EXPECT_NE(report.find(Line("session", head.Session())), std::string::npos) << report;
  EXPECT_NE(report.find(Line("argc", "1")), std::string::npos) << report;
  EXPECT_NE(report.find(Line("arg1", std::to_string(head.Port()))), std::string::npos) << report;
  EXPECT_NE(report.find(Line("cwd", prog.folder)), std::string::npos) << report;
  // It leads a group of its own, where the engine processes it starts stay findable.
  EXPECT_EQ(::getpgid(head.Pid()), head.Pid());
  // Nobody serves the listener yet, but a connection is taken into its queue.
  EXPECT_TRUE(Listening(head.Port()));
}

TEST(HeadStart, TheFirstTabsAddressGoesInThePageHostsEnvironmentNotOnItsCommandLine) {
  const struct {
    std::string address, told;
  } cases[] = {
      {"http://127.0.0.1:8080/a b?x=1&y='2'", "http://127.0.0.1:8080/a b?x=1&y='2'"},
      {"", "(none)"},  // the start page: nothing to load ahead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FakeProgramFolder prog("sleep 5\n");
    TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort, c.address);
    ASSERT_TRUE(head.Started());
    ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
    const std::string report = prog.Report();
    EXPECT_NE(report.find(Line("first", c.told)), std::string::npos) << report;
    EXPECT_NE(report.find(Line("argc", "1")), std::string::npos) << report;
  }
}

TEST(HeadStart, APortTakenMovesOnToTheNextFreeOne) {
  // A port of the test's own holding: a number found free may be another's a moment later.
  std::unique_ptr<TakenPort> taken;
  int32_t first = 31000;
  for (; first < 32000; ++first) {
    taken = std::make_unique<TakenPort>(first);
    if (taken->ok) break;
  }
  ASSERT_TRUE(taken->ok);
  FakeProgramFolder prog("sleep 5\n");
  TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, first);
  ASSERT_TRUE(head.Started());
  EXPECT_GT(head.Port(), first);
  ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
  EXPECT_NE(prog.Report().find(Line("arg1", std::to_string(head.Port()))), std::string::npos)
      << prog.Report();
}

TEST(HeadStart, OneNeverTakenOverEndsItsPageHostAndClosesItsListener) {
  FakeProgramFolder prog("sleep 30\n");
  int32_t pid = 0;
  std::unique_ptr<RawConnection> queued;
  {
    TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort);
    ASSERT_TRUE(head.Started());
    pid = head.Pid();
    // A connection in this listener's own queue: once the port is free another program may
    // listen on the number, but this connection is reset only when the listener itself closes.
    queued = RawConnection::Connect(head.Port());
    ASSERT_TRUE(queued && queued->Valid());
    ASSERT_TRUE(WaitUntil([&] { return !prog.Report().empty(); }));
  }
  EXPECT_TRUE(queued->WaitClosed()) << "the listener stayed open";
  int code = 0;
  ASSERT_TRUE(os::WaitForChild(pid, 20000, &code)) << "the page host still runs";
  EXPECT_EQ(code, 128 + SIGTERM);
}

TEST(HeadStart, ThePumpTakesItOverAndThePageHostLogsInWithItsSession) {
  FakeProgramFolder prog("sleep 2\n");
  TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort);
  ASSERT_TRUE(head.Started());
  // The page host connects and sends its login before the shell's pump exists.
  auto early = RawConnection::Connect(head.Port());
  ASSERT_TRUE(early && early->Valid());
  early->Send(IPCBuild::Login(head.Session()));

  FakeShellWindow win;
  win.OpenSendGate();
  auto pump = std::make_unique<TMainThread>(win, TMainThread::kPickPort, &head);
  EXPECT_TRUE(head.TakenOver());
  EXPECT_EQ(pump->GetMainPort(), head.Port());
  EXPECT_EQ(pump->GetSession(), head.Session());
  EXPECT_EQ(pump->GetLastProcess(), head.Pid());
  pump->IPCControl->Self_StartNet();

  auto reply = early->ReadFrameOf(IPC_Login);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Header.Result, IPC_RESULT_OK);
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_LOGIN) == 1; }));
  EXPECT_EQ(pump->GetMainPort(), head.Port());

  // A second login with another session is refused as ever.
  auto other = RawConnection::Connect(head.Port());
  ASSERT_TRUE(other && other->Valid());
  other->Send(IPCBuild::Login(TMainThread::NewSession()));
  auto refused = other->ReadFrame();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Header.Result, IPC_RESULT_BAD_SESSION);

  // The pump watches the process it took over: its end after the login is told as an end.
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_HOSTLOST) == 1; }, 10000));
  EXPECT_EQ(win.PostsOf(WM_IPC_HOSTLOST).at(0).WParam, HOSTLOST_PROCESS);
  pump.reset();
  // Taken over, the head start ends nothing when it goes.
}

TEST(HeadStart, AHeadStartThatStartedNothingLeavesThePumpToPickItsOwnPort) {
  FakeProgramFolder prog;
  std::filesystem::remove(prog.folder + "/Skiff");
  TPageHostHeadStart head = TPageHostHeadStart::Start(prog.folder, TMainThread::kFirstListenPort);
  FakeShellWindow win;
  TMainThread pump(win, TMainThread::kPickPort, &head);
  EXPECT_FALSE(head.TakenOver());
  EXPECT_GE(pump.GetMainPort(), TMainThread::kFirstListenPort);
  EXPECT_EQ(pump.GetSession(), "");  // every login refused until a page host is started
  EXPECT_EQ(pump.GetLastProcess(), 0);
}

// The head start and the window's own starts take their program and session from one place:
// the program found ignoring letter case, a new session each time, nothing without the program.
TEST(HeadStart, EveryStartFindsTheProgramIgnoringCaseAndMakesANewSession) {
  FakeProgramFolder prog;
  const TPageHostLaunch first = PreparePageHostLaunch(prog.folder);
  ASSERT_TRUE(first.Ready());
  EXPECT_EQ(first.Program, prog.folder + "/Skiff");
  EXPECT_EQ(first.Session.size(), 38u);
  EXPECT_NE(PreparePageHostLaunch(prog.folder).Session, first.Session);

  std::filesystem::rename(prog.folder + "/Skiff", prog.folder + "/skiff");
  EXPECT_EQ(PreparePageHostLaunch(prog.folder).Program, prog.folder + "/skiff");

  std::filesystem::remove(prog.folder + "/skiff");
  const TPageHostLaunch none = PreparePageHostLaunch(prog.folder);
  EXPECT_FALSE(none.Ready());
  EXPECT_TRUE(none.Program.empty());
}
