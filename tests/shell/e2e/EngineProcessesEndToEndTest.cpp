// The engine's processes in the real programs, under the test's X display: a page painted by the
// processor on a software rasteriser, a tab whose page spins in an endless script loop takes its
// web process with it when it closes, and kill -9 of the page host leaves none of the engine
// processes it started running.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

constexpr char kBlueTitle[] = "Blue engine page";
constexpr char kSpinTitle[] = "Spinning page";
constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr TRgb kBlue{0x30, 0x60, 0xC0};
constexpr TRgb kOrange{0xE0, 0x80, 0x20};
constexpr long kPageShown = 200000;
// The engine's processes as /proc names them (15 characters at most).
constexpr char kWebProcess[] = "WebKitWebProces";
constexpr char kNetworkProcess[] = "WebKitNetworkPr";

// Processor time a process has used so far, in clock ticks; -1 once it is gone.
long CpuTicks(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return -1;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields 3 .. 13 (state .. cmajflt), then utime and stime.
  for (int i = 3; i <= 13 && rest >> field; ++i) {
  }
  rest >> utime >> stime;
  return utime + stime;
}

// How many of a process's threads carry a name beginning with prefix (/proc keeps 15 characters).
int ThreadsNamed(int pid, const std::string& prefix) {
  int n = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(tasks.c_str());
  if (!d) return -1;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + e->d_name + "/comm");
    std::string name;
    if (std::getline(f, name) && name.rfind(prefix, 0) == 0) ++n;
  }
  ::closedir(d);
  return n;
}

// The engine processes the page host started: its children of either name.
std::vector<int> EngineProcesses(int host) {
  std::vector<int> out = ChildrenNamed(host, kWebProcess);
  for (int pid : ChildrenNamed(host, kNetworkProcess)) out.push_back(pid);
  return out;
}

class EngineProcessesEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    server.Get("/opener.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("<html><head><title>") + kBlueTitle +
                          "</title></head><body style=\"margin:0;background:#3060c0\">"
                          "<a href=\"/spin.html\" target=\"_blank\" style=\"display:block;width:100%;"
                          "height:100vh\"></a></body></html>",
                      "text/html; charset=utf-8");
    });
    // Shows itself, then never gives its process back: an endless loop in script, once a frame
    // of it has been drawn (a fixed delay after the load may come before the first frame on a
    // loaded machine, and the page would spin unseen).
    server.Get("/spin.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("<html><head><title>") + kSpinTitle +
                          "</title></head><body style=\"margin:0;background:#e08020\"><script>"
                          "addEventListener('load', function () { requestAnimationFrame(function () { requestAnimationFrame("
                          "function () { setTimeout(function () { while (true) {} }, 300); }); }); });"
                          "</script></body></html>",
                      "text/html; charset=utf-8");
    });
  }

  // The shell on the blue page, then a click on it opens the spinning page in a second tab.
  void OpenSpinningTab() {
    StartQelm({URL("/opener.html")});
    window = FindWindow(std::string(kBlueTitle) + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "no window with the blue page's title";
    ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
    geometry = WindowGeometry(window);
    const std::vector<int> hosts = LiveHosts();
    ASSERT_EQ(hosts.size(), 1u);
    bluePages = ChildrenNamed(hosts[0], kWebProcess);
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      Click(geometry.W / 2, geometry.H / 2);
      opened = PollUntil([&] { return TraceEvents("tab-created").size() == 2; }, 5000);
    }
    ASSERT_TRUE(opened) << "no second tab";
    ASSERT_FALSE(FindWindow(std::string(kSpinTitle) + kCaption, 30000).empty()) << "the spinning page";
    ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kOrange) > kPageShown; }, 20000)) << "the spinning page";
  }

  // The web process that spins: the spinning tab's own (each tab has a web process of its own,
  // so it is the one that was not there before that tab), once it has used a second of processor
  // time (however long a loaded machine takes to give it that).
  int SpinningWebProcess(int host) {
    std::vector<int> added;
    for (int pid : ChildrenNamed(host, kWebProcess))
      if (std::find(bluePages.begin(), bluePages.end(), pid) == bluePages.end()) added.push_back(pid);
    if (added.size() != 1) return 0;
    const long from = CpuTicks(added[0]);
    const long hz = ::sysconf(_SC_CLK_TCK);
    const bool spins = PollUntil([&] { return from >= 0 && CpuTicks(added[0]) - from >= hz; }, 60000);
    return spins ? added[0] : 0;
  }

  void Click(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y) + " click 1");
  }

  std::string window;
  TGeometry geometry;
  std::vector<int> bluePages;  // the host's web processes before the spinning tab came
};

}  // namespace

// Under the test's virtual X server GL is the software rasteriser: the page's tiles are painted by
// the processor, with no painting threads of GL's own, and still composited with GL (the
// rasteriser's threads run in the page's process).
TEST_F(EngineProcessesEndToEnd, OnASoftwareRendererThePageIsPaintedByTheProcessorAndCompositedWithGL) {
  StartQelm({URL("/opener.html")});
  ASSERT_FALSE(FindWindow(std::string(kBlueTitle) + kCaption, kLaunchMs).empty()) << "no window with the blue page's title";
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  const std::vector<int> pages = ChildrenNamed(hosts[0], kWebProcess);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(PollUntil([&] { return ThreadsNamed(pages[0], "SkiaCPUWorker") > 0; }, 5000))
      << "the page was not painted by the processor";
  EXPECT_EQ(ThreadsNamed(pages[0], "SkiaGPUWorker"), 0) << "painting threads with GL contexts of their own";
  EXPECT_GT(ThreadsNamed(pages[0], "llvmpipe-"), 0) << "the page is not composited with GL";
}

// The tab of a page in an endless loop is closed by its close box: its web process is gone
// too, the other tab's page still shows and the page host lives on.
TEST_F(EngineProcessesEndToEnd, ClosingATabEndsItsWebProcessAlsoWhenItsPageSpins) {
  OpenSpinningTab();
  if (HasFatalFailure()) return;
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  const int spinning = SpinningWebProcess(hosts[0]);
  ASSERT_NE(spinning, 0) << "no web process spins";
  // The second tab's close box: 16 pixels, 5 from the right end of its 200-pixel button.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    Click(6 + 200 + 200 - 13, 46);
    closed = PollUntil([&] { return TraceEvents("tab-closed").size() == 1; }, 3000);
  }
  ASSERT_TRUE(closed) << "no tab closed";
  EXPECT_TRUE(PollUntil([&] { return Gone(spinning); }, 30000)) << "the spinning web process outlived its tab";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 10000)) << "the other tab's page";
  EXPECT_EQ(LiveHosts(), hosts);
}

// kill -9 of the page host while a page spins: every engine process it started has
// ended, and the new page host brings both tabs back.
TEST_F(EngineProcessesEndToEnd, AKilledPageHostLeavesNoEngineProcessBehind) {
  OpenSpinningTab();
  if (HasFatalFailure()) return;
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ASSERT_NE(SpinningWebProcess(hosts[0]), 0) << "no web process spins";
  const std::vector<int> engine = EngineProcesses(hosts[0]);
  ASSERT_FALSE(engine.empty());
  ASSERT_FALSE(ChildrenNamed(hosts[0], kNetworkProcess).empty()) << "no network process";
  ::kill(hosts[0], SIGKILL);
  const auto left = [&] {
    std::vector<int> alive;
    for (int pid : engine)
      if (!Gone(pid)) alive.push_back(pid);
    return alive;
  };
  EXPECT_TRUE(PollUntil([&] { return left().empty(); }, 30000))
      << left().size() << " of the " << engine.size() << " engine processes of the killed page host still run";
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("login").size() == 2; }, 20000)) << "no new page host";
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == 4; }, 10000)) << "the tabs back";
}
