// Qelm and Skiff from a copy of the program folder under the test's X display, with a loopback
// server as the favicon service and the pages: a typed address's favicon lands in IcoCache with
// the service's bytes; a recommended site chosen from its folder button's menu opens in the tab;
// and once the copy is registered as the web-link handler (HOME and the XDG folders in a
// temporary folder), "gio open" starts it with the link in its first tab.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "E2ESupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"
#include "support/TestPng.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";

std::string Page(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body style=\"margin:0;background:#3060c0\"></body></html>";
}

// The service's answer: a 16 x 16 red PNG.
std::string RedPng() { return testsupport::EncodePng(16, 16, std::vector<uint32_t>(256, 0xFFFF0000)); }

class SitesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::string dist = QELM_DIST_DIR;
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    for (const char* p : {"/page.html", "/site.html", "/opened.html"}) {
      const std::string title = std::string(p) == "/page.html"   ? "Fav page"
                                : std::string(p) == "/site.html" ? "Site page"
                                                                 : "Opened page";
      server.Get(p, [title](const httplib::Request&, httplib::Response& res) {
        res.set_content(Page(title), "text/html; charset=utf-8");
      });
    }
    server.Get("/s2/favicons", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(RedPng(), "image/png");
    });
    port = server.bind_to_any_port("127.0.0.1");
    serverThread = std::thread([this] { server.listen_after_bind(); });

    folder = CopyProgramFolder(dist, "/tmp/sites-e2e-XXXXXX", {"IcoCache", "Collection.xml"});
    ASSERT_FALSE(folder.empty());
    std::ofstream ini(folder + "/User.ini");
    ini << "[ENDPOINTS]\r\nFAVICON=http://127.0.0.1:" << port << "\r\n";
  }
  void TearDown() override {
    for (int32_t pid : pids)
      if (pid > 0) ::kill(pid, SIGTERM);
    for (int32_t pid : pids)
      if (pid > 0) os::WaitForChild(pid, 10000);
    if (otherPid > 0) ::kill(otherPid, SIGTERM);
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  void Launch() {
    const std::string program = folder + "/Qelm";
    pids.push_back(os::Spawn(program, {program}, folder));
    ASSERT_GT(pids.back(), 0);
    window = FindWindow(std::string("起始页") + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    geometry = WindowGeometry(window);
    Shell("xdotool windowactivate --sync " + window + " 2>/dev/null");
  }
  void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void Key(const std::string& key) {
    Shell("xdotool key " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  bool Titled(const std::string& title, int timeoutMs = 20000) {
    return PollUntil([&] { return Shell("xdotool getwindowname " + window) == title + kCaption + std::string("\n"); },
                     timeoutMs);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  std::string folder, window;
  TGeometry geometry;
  std::vector<int32_t> pids;
  int32_t otherPid = 0;  // a Qelm the desktop started for us
};

}  // namespace

TEST_F(SitesEndToEnd, TypedAddressFetchesItsFaviconIntoTheCache) {
  Launch();
  ClickAt(300, 84);
  Key("ctrl+a");
  Shell("xdotool type --delay 40 '" + Url("/page.html") + "'");
  Key("Return");
  ASSERT_TRUE(Titled("Fav page"));
  const std::string file = folder + "/IcoCache/127.0.0.1:" + std::to_string(port) + "_favicon.png";
  ASSERT_TRUE(PollUntil([&] { return rtl::FileExists(file); }, 15000)) << file;
  std::string bytes;
  ASSERT_TRUE(rtl::ReadFileContents(file, bytes));
  EXPECT_EQ(bytes, RedPng());
  // The tab draws it once its page has loaded again: the tab's icon (11..26, 44..59 in the
  // shipped skin) turns red.
  if (Shell("command -v import").empty()) return;
  const std::string shot = folder + "/shot.png";
  const std::string at = std::to_string(geometry.X + 18) + "," + std::to_string(geometry.Y + 51);
  EXPECT_TRUE(PollUntil(
      [&] {
        ClickAt(125, 83);  // refresh
        Shell("import -window root " + shot + " 2>/dev/null");
        return Shell("convert " + shot + " -format '%[hex:p{" + at + "}]' info: 2>/dev/null") == "FF0000";
      },
      15000));
}

TEST_F(SitesEndToEnd, ASiteChosenFromItsFolderButtonOpensInTheTab) {
  ASSERT_TRUE(rtl::ReplaceFileContents(folder + "/Collection.xml",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Sites><Dir name=\"Sites\">"
                                       "<Site><title>Site page</title><url>" + Url("/site.html") +
                                           "</url></Site></Dir></Sites>"));
  Launch();
  // The first folder button starts at x 96 on the bar at y 106 (24 high).
  ClickAt(96 + 12, 106 + 12);
  // Its menu drops at the button's bottom-left; the first site is its first row.
  ClickAt(96 + 30, 130 + 12);
  EXPECT_TRUE(Titled("Site page"));
}

TEST_F(SitesEndToEnd, RegisteredCopyIsWhatTheDesktopStartsForALink) {
  if (Shell("command -v gio").empty()) GTEST_SKIP() << "needs gio";
  const std::string home = folder + "/home";
  std::filesystem::create_directories(home + "/config");
  std::filesystem::create_directories(home + "/data");
  const std::vector<os::TEnvEntry> env = {{"HOME", home},
                                          {"XDG_CONFIG_HOME", home + "/config"},
                                          {"XDG_DATA_HOME", home + "/data"},
                                          {"XDG_CURRENT_DESKTOP", "X-Qelm-Test"}};
  const int32_t reg = os::Spawn(QELM_REGISTER_CHILD, {QELM_REGISTER_CHILD, folder + "/Qelm"}, folder, env);
  int code = -1;
  ASSERT_TRUE(os::WaitForChild(reg, 20000, &code));
  ASSERT_EQ(code, 0);
  std::string prefix = "env";
  for (auto& [k, v] : env) prefix += " " + k + "='" + v + "'";
  // gio's output must not be ours: the Qelm it starts keeps it open.
  Shell(prefix + " gio open '" + Url("/opened.html") + "' >/dev/null 2>&1");
  window = FindWindow(std::string("Opened page") + kCaption, kLaunchMs);
  ASSERT_FALSE(window.empty()) << "no Qelm window with the link's page";
  otherPid = std::atoi(Shell("xdotool getwindowpid " + window).c_str());
}
