// Qelm, Skiff and Upgrade from a copy of the program folder under the test's X display, with the
// configuration endpoint on a loopback server: a newer release shows the upgrade dialog some
// seconds after start-up, 升级 ends the shell and its page host and the updater runs the served
// installer; a newer build alone shows nothing; 取消 hides the dialog and the shell stays; without
// the installer's hash 升级 is not offered.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "E2ESupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/Sha256.h"
#include "platform/rtl/System.h"

using namespace e2e;

namespace {

constexpr char kUpgradeTitle[] = "Vantri浏览器升级";

class UpgradeDialogEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::string dist = QELM_DIST_DIR;
    for (const char* p : {"Qelm", "Skiff", "Upgrade"})
      if (!rtl::FileExists(rtl::PathJoin(dist, p))) GTEST_SKIP() << p << " is not built in " << dist;
    if (Shell("command -v xdotool").empty() || Shell("command -v pgrep").empty())
      GTEST_SKIP() << "needs xdotool and pgrep";
    folder = CopyProgramFolder(dist, "/tmp/upgrade-dialog-e2e-XXXXXX", {"Config.ini", "Collection.xml"});
    ASSERT_FALSE(folder.empty());
    marker = folder + "/installer-ran";
    installer = "#!/bin/sh\ntouch '" + marker + "'\n";
    server.Get("/download/normal/config/Config.xml", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("[VER]\r\nLastVer=" + lastVer + "\r\nDownloadURL=" + Url("/setup.sh") + "\r\n" +
                          (withHash ? "SHA256=" + rtl::Sha256Hex(installer) + "\r\n" : ""),
                      "text/plain");
    });
    server.Get("/Collection.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<?xml version=\"1.0\"?><Collection/>", "text/xml");
    });
    server.Get("/setup.sh", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer, "application/octet-stream");
    });
    port = server.bind_to_any_port("127.0.0.1");
    serverThread = std::thread([this] { server.listen_after_bind(); });
    std::ofstream(folder + "/User.ini") << "[ENDPOINTS]\r\nCONFIG=" << Url("") << "\r\nFAVICON=http://127.0.0.1:9\r\n";
    std::ofstream(folder + "/Config.ini") << "[URL]\r\nCOLLECTION=" << Url("/Collection.xml") << "\r\n";
    traceFile = folder + "/events.txt";
  }
  void TearDown() override {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    // The updater runs detached: end the one of this folder by its id.
    for (const std::string& pid : Pids("Upgrade")) ::kill(std::atoi(pid.c_str()), SIGTERM);
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // The ids of this folder's running copies of a program.
  std::vector<std::string> Pids(const std::string& program) const {
    std::vector<std::string> out;
    std::istringstream in(Shell("pgrep -f '^" + folder + "/" + program + "' 2>/dev/null"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }
  void Launch() {
    const std::string program = folder + "/Qelm";
    qelm = os::Spawn(program, {program}, folder, {{"QELM_TRACE", traceFile}, {"XDG_CACHE_HOME", folder + "/cache"}});
    ASSERT_GT(qelm, 0);
    launched = std::chrono::steady_clock::now();
  }
  std::string Dialog(int timeoutMs) { return FindWindow(kUpgradeTitle, timeoutMs); }
  // The timer fires 5 to 9 s after start-up; a loaded machine adds the start and the download.
  static constexpr int kDialogWaitMs = 30000;
  bool Viewable(const std::string& window) const {
    return Shell("xwininfo -id " + window + " 2>/dev/null").find("IsViewable") != std::string::npos;
  }
  void ClickIn(const std::string& window, int x, int y) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + x) + " " + std::to_string(g.Y + y) + " click 1");
  }

  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  std::string folder, traceFile, marker, installer, lastVer = "1.0.1.0";
  bool withHash = true;
  int32_t qelm = 0;
  std::chrono::steady_clock::time_point launched;
};

}  // namespace

TEST_F(UpgradeDialogEndToEnd, ANewReleaseShowsTheDialogAndUpgradeHandsOverToTheUpdater) {
  Launch();
  const std::string dialog = Dialog(kDialogWaitMs);
  ASSERT_FALSE(dialog.empty()) << "no upgrade dialog within 30 s";
  const TGeometry g = WindowGeometry(dialog);
  EXPECT_EQ(g.W, 381);
  EXPECT_EQ(g.H, 179);
  ASSERT_TRUE(PollUntil([&] { return !Pids("Skiff").empty(); }, 5000));
  ClickIn(dialog, 236, 153);
  EXPECT_TRUE(os::WaitForChild(qelm, 20000)) << "Qelm still runs after 升级";
  EXPECT_TRUE(PollUntil([&] { return Pids("Skiff").empty(); }, 20000)) << "Skiff still runs";
  EXPECT_TRUE(PollUntil([&] { return rtl::FileExists(marker); }, 20000)) << "the installer never ran";
}

TEST_F(UpgradeDialogEndToEnd, ANewerBuildAloneShowsNothing) {
  lastVer = "1.0.0.7";
  Launch();
  EXPECT_TRUE(Dialog(15000).empty());
  EXPECT_FALSE(TraceEvents(traceFile, "config-saved").empty()) << "the configuration was never fetched";
  EXPECT_TRUE(os::ChildRunning(qelm));
}

TEST_F(UpgradeDialogEndToEnd, CancelHidesTheDialogAndTheShellStays) {
  Launch();
  const std::string dialog = Dialog(kDialogWaitMs);
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(PollUntil([&] { return Viewable(dialog); }, 20000));
  ClickIn(dialog, 326, 153);
  EXPECT_TRUE(PollUntil([&] { return !Viewable(dialog); }, 20000)) << "the dialog still shows";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(os::ChildRunning(qelm));
  EXPECT_FALSE(rtl::FileExists(marker));
}

// Without the installer's hash the dialog opens saying why and 升级 does nothing: the shell and
// its page host stay, no updater starts.
TEST_F(UpgradeDialogEndToEnd, WithoutTheInstallersHashUpgradeIsNotOffered) {
  withHash = false;
  Launch();
  const std::string dialog = Dialog(kDialogWaitMs);
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(PollUntil([&] { return Viewable(dialog); }, 20000));
  EXPECT_FALSE(TraceEvents(traceFile, "upgrade-refused").empty());
  ClickIn(dialog, 236, 153);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(os::ChildRunning(qelm));
  EXPECT_TRUE(Viewable(dialog));
  EXPECT_TRUE(Pids("Upgrade").empty());
  EXPECT_FALSE(rtl::FileExists(marker));
}
