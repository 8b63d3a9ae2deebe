// Faults injected into the real programs under the test's X display: a tab's web process is
// killed, the page host is killed (once, then three times in a minute), a skin that cannot be
// used, and local programs that hold the shell's port.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "shell/e2e/E2eSupport.h"

using namespace e2e;

namespace {

constexpr char kBlueTitle[] = "Blue fault page";
constexpr char kGreenTitle[] = "Green fault page";
constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr TRgb kBlue{0x30, 0x60, 0xC0};
constexpr TRgb kGreen{0x20, 0xA0, 0x40};
constexpr TRgb kWhite{0xFF, 0xFF, 0xFF};
// The page area of the shipped skin holds about 350 000 pixels.
constexpr long kPageShown = 200000;
constexpr long kPageGone = 1000;

class FaultEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    // The blue page is one big link that opens the green one in a new tab.
    s.Get("/blue.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("<html><head><title>") + kBlueTitle +
                          "</title></head><body style=\"margin:0;background:#3060c0\">"
                          "<a href=\"/green.html\" target=\"_blank\" style=\"display:block;width:100%;"
                          "height:100vh\"></a></body></html>",
                      "text/html; charset=utf-8");
    });
    s.Get("/green.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("<html><head><title>") + kGreenTitle +
                          "</title></head><body style=\"margin:0;background:#20a040\"></body></html>",
                      "text/html; charset=utf-8");
    });
  }

  // The shell with the blue page in its first tab, on show.
  std::string StartOnBlue(const std::string& folder = {}) {
    StartQelm({URL("/blue.html")}, folder);
    const std::string window = FindWindow(std::string(kBlueTitle) + kCaption, 30000);
    EXPECT_FALSE(window.empty()) << "no window with the page's title";
    EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
    return window;
  }

  // A click on the blue page opens the green one in a second tab, which shows.
  void OpenGreen(const std::string& window) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
    EXPECT_FALSE(FindWindow(std::string(kGreenTitle) + kCaption, 30000).empty());
    EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 20000)) << "the green page";
  }

  void ClickTabButton(const std::string& window, int index) {
    // The strip's tabs are 200 pixels wide from 6 pixels in, 36 down.
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + 60 + 200 * index) + " " + std::to_string(g.Y + 46) +
          " click 1");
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

}  // namespace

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
  ClickTabButton(window, 0);
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000));
  for (int pid : before) ::kill(pid, SIGKILL);
  // In place of the grey nothing: the notice on the page's white background.
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) < kPageGone; }, 10000)) << "the dead page stayed";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kWhite) > whiteBefore + kPageShown; }, 10000))
      << "no notice on a white page";
  Shell("import -window root /tmp/fault-crashed-tab.png 2>/dev/null");
  // The green tab lives in a web process of its own and still shows.
  ClickTabButton(window, 1);
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 10000)) << "the other tab";
  EXPECT_EQ(LiveHosts(), std::vector<int>{host}) << "the page host must stay";
}

// kill -9 of the page host: both tabs come back at their addresses, the one on show on show;
// three losses within a minute tell the user and end the shell.
TEST_F(FaultEndToEnd, AKilledPageHostBringsTheTabsBackAndThreeKillsEndTheShell) {
  const std::string window = StartOnBlue();
  ASSERT_FALSE(window.empty());
  OpenGreen(window);
  ASSERT_EQ(TraceEvents("login").size(), 1u);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(KillHostAndWaitForLogin(1)) << "no new page host logged in";
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == 4; }, 5000));
  const std::vector<std::string> created = TraceEvents("tab-created");
  ASSERT_EQ(created.size(), 4u);
  EXPECT_EQ(created[2], "tab-created 3 " + URL("/blue.html"));
  EXPECT_EQ(created[3], "tab-created 4 " + URL("/green.html"));
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 5000)) << "the tab on show";
  const auto back = std::chrono::steady_clock::now() - killed;
  EXPECT_LT(back, std::chrono::seconds(5)) << "tabs back after "
                                           << std::chrono::duration_cast<std::chrono::milliseconds>(back).count()
                                           << " ms";
  EXPECT_EQ(FindWindow(std::string(kGreenTitle) + kCaption, 10000), window);
  EXPECT_EQ(TraceEvents("page-host-lost").size(), 1u);
  EXPECT_EQ(TraceEvents("page-host-start").size(), 2u);
  ClickTabButton(window, 0);
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 10000)) << "the other tab";

  // The second loss still restarts; the third within the minute ends the shell.
  ASSERT_TRUE(KillHostAndWaitForLogin(2));
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ::kill(hosts[0], SIGKILL);
  const std::string message = FindWindow("^Vantri浏览器1\\.0$", 10000);
  ASSERT_FALSE(message.empty()) << "no message window";
  Shell("import -window root /tmp/fault-three-losses.png 2>/dev/null");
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
    Shell(std::string("import -window root /tmp/fault-skin-") + skin + ".png 2>/dev/null");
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
