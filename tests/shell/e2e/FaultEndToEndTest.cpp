// Faults injected into the real programs under the test's X display: a tab's web process is
// killed, the page host is killed (once, then three times in a minute), a skin that cannot be
// used, and local programs that hold the shell's port.
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>

#include "link/uSkiffIPC.h"
#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

constexpr char kBlueTitle[] = "Blue fault page";
constexpr char kGreenTitle[] = "Green fault page";
constexpr char kHopTitle[] = "Yellow fault page";
constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr TRgb kBlue{0x30, 0x60, 0xC0};
constexpr TRgb kGreen{0x20, 0xA0, 0x40};
constexpr TRgb kWhite{0xFF, 0xFF, 0xFF};
constexpr TRgb kYellow{0xE0, 0xC0, 0x20};
// The page area of the shipped skin holds about 350 000 pixels.
constexpr long kPageShown = 200000;
constexpr long kPageGone = 1000;

std::vector<int> DescendantsNamed(int pid, const std::string& comm);

class FaultEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    ServeLinkPages(server, kBlueTitle, kGreenTitle);
    // A yellow page whose whole area is a link to the blue one in the same tab.
    server.Get("/hop.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("<html><head><title>") + kHopTitle +
                          "</title></head><body style=\"margin:0;background:#e0c020\">"
                          "<a href=\"/opener.html\" style=\"display:block;width:100%;height:100vh\"></a>"
                          "</body></html>",
                      "text/html; charset=utf-8");
    });
  }

  // A private copy of the program folder (removed in TearDown), so nothing lands in the build's.
  std::string PrivateFolder() {
    if (privateFolder.empty()) privateFolder = CopyProgramFolder(dist, "/tmp/fault-e2e-XXXXXX");
    EXPECT_FALSE(privateFolder.empty());
    return privateFolder;
  }
  void TearDown() override {
    TProgramsTest::TearDown();
    if (!privateFolder.empty()) std::filesystem::remove_all(privateFolder);
  }

  // Kills every web process of the page host and waits until the page of that colour is gone.
  bool KillWebProcesses(TRgb colour) {
    const std::vector<int> hosts = LiveHosts();
    if (hosts.size() != 1) return false;
    const std::vector<int> web = DescendantsNamed(hosts[0], "WebKitWebProces");
    if (web.empty()) return false;
    for (int pid : web) ::kill(pid, SIGKILL);
    return PollUntil([&] { return CountPagePixels(colour) < kPageGone; }, 10000);
  }

  // A click on one of the shell's tool buttons (32 x 32 from 8, 68; 2 pixels apart).
  void ClickToolButton(const std::string& window, int index) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + 24 + 34 * index) + " " + std::to_string(g.Y + 84) +
          " click 1");
  }

  std::string privateFolder;

  // The shell with the blue page in its first tab, on show.
  std::string StartOnBlue(const std::string& folder = {}) {
    StartQelm({URL("/opener.html")}, folder);
    const std::string window = FindWindow(std::string(kBlueTitle) + kCaption, kLaunchMs);
    EXPECT_FALSE(window.empty()) << "no window with the page's title";
    EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
    return window;
  }

  // A click on the blue page opens the green one in a second tab, which shows.
  void OpenGreen(const std::string& window) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
    EXPECT_FALSE(FindWindow(std::string(kGreenTitle) + kCaption, kLaunchMs).empty());
    EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 20000)) << "the green page";
  }

  void ClickTabButton(const std::string& window, int index) {
    // The strip's tabs are 200 pixels wide from 6 pixels in, 36 down.
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + 60 + 200 * index) + " " + std::to_string(g.Y + 46) +
          " click 1");
  }

  // Clicks a tab's button until its page, of that colour, shows (a click on a busy display can
  // be lost); at most three clicks and 15 s.
  bool ShowTab(const std::string& window, int index, TRgb colour) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      ClickTabButton(window, index);
      if (PollUntil([&] { return CountPagePixels(colour) > kPageShown; }, 5000)) return true;
    }
    return false;
  }

  // Kills the page host that is logged in now and waits until the next one has logged in.
  bool KillHostAndWaitForLogin(size_t loginsBefore) {
    const std::vector<int> hosts = LiveHosts();
    if (hosts.size() != 1) return false;
    ::kill(hosts[0], SIGKILL);
    return PollUntil([&] { return TraceEvents("login").size() == loginsBefore + 1; }, 20000);
  }
};

// Descendants of pid (children, their children, ...) named comm.
std::vector<int> DescendantsNamed(int pid, const std::string& comm) {
  std::vector<int> out;
  std::vector<int> todo{pid};
  for (size_t i = 0; i < todo.size() && i < 64; ++i) {
    for (int child : ChildrenNamed(todo[i], comm)) out.push_back(child);
    for (const std::string& name : {std::string("Skiff"), std::string("WebKitNetworkP"), std::string("bwrap")})
      for (int c : ChildrenNamed(todo[i], name)) todo.push_back(c);
  }
  return out;
}

// A local program's connection to the shell's port.
class TIntruder {
 public:
  explicit TIntruder(int port) : m_Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_Connected = ::connect(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    m_Since = std::chrono::steady_clock::now();
  }
  ~TIntruder() { ::close(m_Fd); }
  bool Connected() const { return m_Connected; }
  void Send(const std::string& bytes) { (void)::send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // True once the shell has closed it, within timeoutMs; the bytes it sent meanwhile are read.
  bool WaitClosed(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{m_Fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
      char buf[512];
      const ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
      if (n <= 0) return true;
      m_Received += static_cast<size_t>(n);
    }
  }
  // True once bytes bytes have come from the shell within timeoutMs, the connection still open.
  bool WaitReceived(size_t bytes, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_Received < bytes) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{m_Fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      m_Received += static_cast<size_t>(n);
    }
    return true;
  }
  size_t Received() const { return m_Received; }
  std::chrono::steady_clock::time_point Since() const { return m_Since; }

 private:
  int m_Fd;
  bool m_Connected = false;
  size_t m_Received = 0;
  std::chrono::steady_clock::time_point m_Since;
};

// An intruder that has connected and sent a keep-alive, which the shell echoes while it waits.
std::unique_ptr<TIntruder> KnockingIntruder(int port) {
  auto w = std::make_unique<TIntruder>(port);
  w->Send(IPCBuild::Hit().Frame());
  return w;
}

// The lowest descriptor number pid does not use.
int LowestFreeDescriptor(int pid) {
  for (int fd = 0; fd < 65536; ++fd)
    if (::access(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) return fd;
  return 65536;
}

// The port on the page host's command line.
int HostPort(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t nul = all.find('\0');
  return nul == std::string::npos ? 0 : std::atoi(all.c_str() + nul + 1);
}

}  // namespace

// Local programs on the shell's port: sixteen may wait for their login, the 17th is closed at
// once, each is closed 5 s after it came; out of descriptors the shell takes the connections
// that waited once it has descriptors again; and meanwhile the real page host's new tab opens.
TEST_F(FaultEndToEnd, IntrudersNeitherHoldNorSlowTheShellsPort) {
  const std::string window = StartOnBlue();
  ASSERT_FALSE(window.empty());
  const int port = HostPort(LiveHosts().at(0));
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<TIntruder>> waiting;
  for (int i = 0; i < 16; ++i) {
    waiting.push_back(KnockingIntruder(port));
    ASSERT_TRUE(waiting.back()->Connected());
  }
  // All sixteen are in once their keep-alives come back.
  for (auto& w : waiting) EXPECT_TRUE(w->WaitReceived(IPCBuild::Hit().Frame().size(), 20000));
  // The 17th is refused: closed with its keep-alive unanswered (one let in would be answered),
  // unless a loaded machine took so long that the first have had their 5 s and left.
  auto seventeenth = KnockingIntruder(port);
  EXPECT_TRUE(seventeenth->WaitClosed(20000));
  if (seventeenth->Since() - waiting.front()->Since() < std::chrono::milliseconds(4500)) {
    EXPECT_EQ(seventeenth->Received(), 0u) << "the 17th was let in";
  }

  // Meanwhile the page host's link is untouched: a click opens a new tab.
  const size_t tabs = TraceEvents("tab-created").size();
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == tabs + 1; }, 20000)) << "no new tab";

  // Out of descriptors (which the cap keeps intruders from causing; here the limit is lowered)
  // the shell cannot accept; the connections wait in the listener's queue and are taken (and,
  // past the cap, refused) once it has descriptors again. That its accept loop waits rather
  // than spins meanwhile is the transport's own test. Not under the sanitizers: their own
  // checks need descriptors (UBSan's vptr check opens a pipe) and report false faults without
  // them.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kLimitDescriptors = false;
#else
  constexpr bool kLimitDescriptors = true;
#endif
  rlimit saved{};
  ASSERT_EQ(::prlimit(qelm, RLIMIT_NOFILE, nullptr, &saved), 0);
  std::vector<std::unique_ptr<TIntruder>> backlog;
  if (kLimitDescriptors) {
    rlimit low{static_cast<rlim_t>(LowestFreeDescriptor(qelm)), saved.rlim_max};
    ASSERT_EQ(::prlimit(qelm, RLIMIT_NOFILE, &low, nullptr), 0);
    for (int i = 0; i < 8; ++i) backlog.push_back(KnockingIntruder(port));
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  ASSERT_EQ(::prlimit(qelm, RLIMIT_NOFILE, &saved, nullptr), 0);
  // Refused at once, or let in and closed after its 5 s once the first have left.
  for (auto& b : backlog) EXPECT_TRUE(b->WaitClosed(30000)) << "a connection that waited was never taken";

  // Each waiting one is closed, not before 5 s after it came, with its keep-alive answered and
  // nothing else.
  for (auto& w : waiting) {
    EXPECT_TRUE(w->WaitClosed(30000));
    EXPECT_GE(std::chrono::steady_clock::now() - w->Since(), std::chrono::milliseconds(4900));
    EXPECT_EQ(w->Received(), IPCBuild::Hit().Frame().size());
  }
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 20000)) << "the new tab's page";
  EXPECT_EQ(LiveHosts().size(), 1u);
}

// Local programs hold all sixteen places and take each one again as soon as it is closed: a
// page host started after a loss still logs in at once, and the rest are still capped.
TEST_F(FaultEndToEnd, ARestartedPageHostGetsInPastIntrudersHoldingEveryPlace) {
  const std::string window = StartOnBlue(PrivateFolder());
  ASSERT_FALSE(window.empty());
  const int port = HostPort(LiveHosts().at(0));
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<TIntruder>> waiting;
  for (int i = 0; i < 16; ++i) waiting.push_back(KnockingIntruder(port));
  for (auto& w : waiting) ASSERT_TRUE(w->WaitReceived(IPCBuild::Hit().Frame().size(), 20000));
  std::atomic<bool> stop{false};
  std::atomic<int> reconnects{0};
  std::thread again([&] {
    while (!stop) {
      for (auto& w : waiting)
        if (w->WaitClosed(0)) {
          w = KnockingIntruder(port);
          ++reconnects;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // The intruders take every place again the moment it frees: a page host that had to queue
  // behind them would never get in.
  EXPECT_TRUE(KillHostAndWaitForLogin(1)) << "no new page host logged in";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the tab did not come back";
  // The cap still holds for everybody else: refused, its keep-alive unanswered.
  auto extra = KnockingIntruder(port);
  EXPECT_TRUE(extra->WaitClosed(20000));
  EXPECT_EQ(extra->Received(), 0u) << "a 17th intruder was let in";
  // And the places were taken again meanwhile (each is closed 5 s after it came).
  EXPECT_TRUE(PollUntil([&] { return reconnects.load() >= 16; }, 30000));
  stop = true;
  again.join();
  EXPECT_GE(reconnects.load(), 16);
  EXPECT_EQ(TraceEvents("page-host-lost").size(), 1u);
  EXPECT_EQ(LiveHosts().size(), 1u);
}

// The killed web process's tab says so in its page area; the other tab still works.
TEST_F(FaultEndToEnd, AKilledWebProcessShowsTheNoticeAndTheOtherTabWorks) {
  const std::string window = StartOnBlue();
  ASSERT_FALSE(window.empty());
  const int host = LiveHosts().at(0);
  std::vector<int> before = DescendantsNamed(host, "WebKitWebProces");
  ASSERT_FALSE(before.empty()) << "no web process of the page host";
  OpenGreen(window);
  // The blue tab's web process is the one that was there before the green tab opened.
  std::sort(before.begin(), before.end());
  const long whiteBefore = CountPagePixels(kWhite);
  ASSERT_TRUE(ShowTab(window, 0, kBlue));
  for (int pid : before) ::kill(pid, SIGKILL);
  // In place of the grey nothing: the notice on the page's white background.
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) < kPageGone; }, 10000)) << "the dead page stayed";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kWhite) > whiteBefore + kPageShown; }, 10000))
      << "no notice on a white page";
  Snapshot("fault-crashed-tab");
  // The green tab lives in a web process of its own and still shows.
  EXPECT_TRUE(ShowTab(window, 1, kGreen)) << "the other tab";
  EXPECT_EQ(LiveHosts(), std::vector<int>{host}) << "the page host must stay";
}

// A page whose web process was killed comes back through the shell's own buttons: Back loads
// the page before it (one press), and after a second kill the refresh button loads the page.
TEST_F(FaultEndToEnd, AfterAKilledWebProcessTheShellsBackAndRefreshBringThePagesBack) {
  StartQelm({URL("/hop.html")}, PrivateFolder());
  const std::string window = FindWindow(std::string(kHopTitle) + kCaption, kLaunchMs);
  ASSERT_FALSE(window.empty()) << "no window with the yellow page's title";
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kYellow) > kPageShown; }, 20000)) << "the yellow page";
  // Into the blue page in the same tab.
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
  ASSERT_FALSE(FindWindow(std::string(kBlueTitle) + kCaption, 30000).empty());
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the back state reaches the shell

  ASSERT_TRUE(KillWebProcesses(kBlue)) << "the crashed page stayed";
  Snapshot("fault-crashed-before-back");
  ClickToolButton(window, 0);  // 后退
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kYellow) > kPageShown; }, 15000)) << "Back did not bring the page before";
  EXPECT_FALSE(FindWindow(std::string(kHopTitle) + kCaption, 30000).empty());
  Snapshot("fault-crashed-after-back");

  ASSERT_TRUE(KillWebProcesses(kYellow)) << "the second crashed page stayed";
  ClickToolButton(window, 3);  // 刷新
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kYellow) > kPageShown; }, 15000)) << "refresh did not bring the page";
  Snapshot("fault-crashed-after-refresh");
  EXPECT_EQ(LiveHosts().size(), 1u) << "the page host must stay";
}

// A page host that dies before its login is replaced at once: the page is up long before the
// 15 s login time-out; one that always dies ends the shell after three tries, also at once.
TEST_F(FaultEndToEnd, APageHostThatDiesBeforeItsLoginIsReplacedAtOnce) {
  const std::string folder = PrivateFolder();
  ASSERT_FALSE(folder.empty());
  std::filesystem::rename(folder + "/Skiff", folder + "/Skiff.real");
  auto standIn = [&](const std::string& body) {
    std::ofstream(folder + "/Skiff") << "#!/bin/sh\n" << body;
    std::filesystem::permissions(folder + "/Skiff", std::filesystem::perms::owner_all);
  };
  // The first start dies at once; later ones are the real page host.
  standIn("if [ ! -e \"$0.died\" ]; then : > \"$0.died\"; exit 1; fi\nexec \"$0.real\" \"$@\"\n");
  // Its end is told as an end before the login, not found by the login time-out.
  StartQelm({URL("/opener.html")}, folder);
  EXPECT_FALSE(FindWindow(std::string(kBlueTitle) + kCaption, 60000).empty()) << "no page";
  EXPECT_EQ(TraceEvents("page-host-lost"), std::vector<std::string>{"page-host-lost 0 before-login"});
  EXPECT_EQ(TraceEvents("page-host-start").size(), 2u);
  EXPECT_EQ(TraceEvents("login").size(), 1u);
  ::kill(qelm, SIGTERM);
  os::WaitForChild(qelm, 10000);

  // Always dying: the message of repeated losses, well before the time-out's.
  std::filesystem::remove(traceFile);
  standIn("exit 1\n");
  StartQelm({URL("/opener.html")}, folder);
  const std::string message = FindWindow("^Vantri浏览器1\\.0$", 60000);
  ASSERT_FALSE(message.empty()) << "no message window";
  Snapshot("fault-dies-before-login");
  EXPECT_EQ(TraceEvents("page-host-lost"), std::vector<std::string>(3, "page-host-lost 0 before-login"));
  EXPECT_EQ(TraceEvents("page-host-start").size(), 3u);
  const TGeometry m = WindowGeometry(message);
  Shell("xdotool mousemove " + std::to_string(m.X + m.W / 2) + " " + std::to_string(m.Y + m.H - 28) + " click 1");
  int exitCode = -1;
  EXPECT_TRUE(os::WaitForChild(qelm, 10000, &exitCode)) << "the shell did not end";
}

// kill -9 of the page host: both tabs come back at their addresses, the one on show on show;
// three losses within a minute tell the user and end the shell.
TEST_F(FaultEndToEnd, AKilledPageHostBringsTheTabsBackAndThreeKillsEndTheShell) {
  const std::string window = StartOnBlue();
  ASSERT_FALSE(window.empty());
  OpenGreen(window);
  ASSERT_EQ(TraceEvents("login").size(), 1u);
  ASSERT_TRUE(KillHostAndWaitForLogin(1)) << "no new page host logged in";
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == 4; }, 20000));
  const std::vector<std::string> created = TraceEvents("tab-created");
  ASSERT_EQ(created.size(), 4u);
  EXPECT_EQ(created[2], "tab-created 3 " + URL("/opener.html"));
  EXPECT_EQ(created[3], "tab-created 4 " + URL("/green.html"));
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 20000)) << "the tab on show";
  EXPECT_EQ(FindWindow(std::string(kGreenTitle) + kCaption, 30000), window);
  EXPECT_EQ(TraceEvents("page-host-lost").size(), 1u);
  EXPECT_EQ(TraceEvents("page-host-start").size(), 2u);
  EXPECT_TRUE(ShowTab(window, 0, kBlue)) << "the other tab";

  // The second loss still restarts; the third within the minute ends the shell.
  ASSERT_TRUE(KillHostAndWaitForLogin(2));
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ::kill(hosts[0], SIGKILL);
  const std::string message = FindWindow("^Vantri浏览器1\\.0$", 30000);
  ASSERT_FALSE(message.empty()) << "no message window";
  Snapshot("fault-three-losses");
  EXPECT_EQ(TraceEvents("page-host-lost").size(), 3u);
  // Its one button, centred 28 pixels above its lower edge.
  const TGeometry m = WindowGeometry(message);
  Shell("xdotool mousemove " + std::to_string(m.X + m.W / 2) + " " + std::to_string(m.Y + m.H - 28) + " click 1");
  int exitCode = -1;
  EXPECT_TRUE(os::WaitForChild(qelm, 10000, &exitCode)) << "the shell did not end";
  EXPECT_EQ(TraceEvents("page-host-start").size(), 3u);
}

// A User.ini naming a missing skin, or a skin whose Skin.xml is broken, gives the Default
// chrome: its close button ends the program.
TEST_F(FaultEndToEnd, AMissingOrBrokenSkinGivesTheDefaultChrome) {
  for (const char* skin : {"NoSuchSkin", "Broken"}) {
    SCOPED_TRACE(skin);
    const std::string folder = traceFolder + "/dist";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* entry : {"Qelm", "Skiff", "Skin", "Start"})
      if (std::filesystem::exists(rtl::PathJoin(dist, entry)))
        std::filesystem::copy(rtl::PathJoin(dist, entry), rtl::PathJoin(folder, entry),
                              std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder + "/Skin/Broken");
    std::ofstream(folder + "/Skin/Broken/Skin.xml") << "<?xml version=\"1.0\"?><skinxml><header height=";
    std::ofstream(folder + "/User.ini") << "[SKIN]\r\nPATH=" << skin << "\r\n[FONT]\r\nSIZE=2147483647\r\n";
    const std::string window = StartOnBlue(folder);
    ASSERT_FALSE(window.empty());
    Snapshot(std::string("fault-skin-") + skin);
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + g.W - 20) + " " + std::to_string(g.Y + 15) + " click 1");
    int exitCode = -1;
    EXPECT_TRUE(os::WaitForChild(qelm, 15000, &exitCode)) << "the Default close button did not close it";
    EXPECT_EQ(exitCode, 0);
    // The setting that named the skin is left as it was.
    const std::vector<std::string> ini = ReadLines(folder + "/User.ini");
    ASSERT_GE(ini.size(), 2u);
    EXPECT_EQ(ini[1], std::string("PATH=") + skin + "\r");
    qelm = 0;
    std::filesystem::remove_all(folder);
  }
}
