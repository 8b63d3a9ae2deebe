// The real Upgrade from a copy of build/dist under the test's X display, with a temporary
// XDG_CACHE_HOME, on a loopback server: the bar on the screen mid-transfer, the installer
// started and the exit status, cancel by 取消 and by ×, the tray (with trayer), a drag, an
// advertisement click reaching a fake default browser, and the arguments that end it at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/os/Spawn.h"
#include "support/TestHttpServer.h"
#include "support/TestProcess.h"

namespace fs = std::filesystem;
using testsupport::PollUntil;
using testsupport::ReadAll;
using testsupport::Shell;
using testsupport::TTestHttpServer;

namespace {

// The tray icon carries the same title, so FindWindow also filters by size.
constexpr char kTitle[] = "Vantri浏览器自动更新";

std::string Sha256Of(const std::string& path) {
  const std::string out = Shell("sha256sum '" + path + "'");
  // sha256sum prints the 64 hex digits first, then the file name.
  return out.substr(0, 64);
}

struct TWindow {
  // An Id of 0 means no window was found.
  long Id = 0;
  int X = 0, Y = 0, W = 0, H = 0;
};

// The updater's 522 x 394 window (its tray icon carries the same title).
TWindow FindWindow() {
  TWindow w;
  std::istringstream ids(Shell(std::string("xdotool search --name '") + kTitle + "' 2>/dev/null"));
  // Each window whose name matches is checked in turn, with its geometry read from KEY=value
  // lines.
  for (long id; ids >> id;) {
    std::istringstream geo(Shell("xdotool getwindowgeometry --shell " + std::to_string(id)));
    TWindow c;
    c.Id = id;
    for (std::string line; std::getline(geo, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string k = line.substr(0, eq);
      const int v = std::atoi(line.c_str() + eq + 1);
      if (k == "X") c.X = v;
      if (k == "Y") c.Y = v;
      if (k == "WIDTH") c.W = v;
      if (k == "HEIGHT") c.H = v;
    }
    // The first 522 x 394 match wins. If none matches, the empty TWindow comes back.
    if (c.W == 522 && c.H == 394) return c;
  }
  return w;
}

bool Mapped(long id) {
  // A window that is gone makes xwininfo print nothing to the captured output, so it reads as not
  // mapped.
  return Shell("xwininfo -id " + std::to_string(id) + " 2>/dev/null").find("IsViewable") != std::string::npos;
}

// "#RRGGBB" of one screen pixel.
std::string ScreenPixel(int x, int y) {
  // The 1 x 1 crop of the root window at (x, y) is printed as text.
  const std::string out =
      Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
  // "# ImageMagick pixel enumeration: ..." then "0,0: (r,g,b)  #RRGGBB  srgb(...)".
  const size_t at = out.find("0,0:");
  // The colour is the first '#' after "0,0:", seven characters long. If either piece is missing,
  // the result is an empty string.
  const size_t hash = at == std::string::npos ? at : out.find('#', at);
  return hash == std::string::npos ? std::string() : out.substr(hash, 7);
}

void ClickAt(int x, int y) {
  // A 0.1 s pause separates the pointer move from the press.
  Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
}

class UpgradeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-upgrade-e2e-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
    Root = ::mkdtemp(tmpl);
    Dist = testsupport::CopyProgramFolder(QELM_DIST_DIR, Root + "/dist-XXXXXX");
    ASSERT_FALSE(Dist.empty());
    Cache = Root + "/cache";
    Marker = Root + "/installed.txt";
    Trace = Root + "/trace.txt";
    // An installer of 1,000,000 bytes: a script, padded by a comment after its exit.
    std::string script = "#!/bin/sh\necho \"$0\" > '" + Marker + "'\nexit 0\n#";
    // The padding is 1,000,000 minus the script length minus 1, and the final "\n" brings the
    // total to exactly 1,000,000 bytes. The '#' turns all the padding into one comment line after
    // exit 0.
    Installer = script + std::string(1000000 - script.size() - 1, 'x') + "\n";
    auto& s = Server.Server();
    // 500,000 bytes at once, the rest once Release is set.
    s.Get("/dl/setup.sh", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(Installer.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Any offset below 500,000 gets the bytes up to 500,000 only.
                                 if (offset < 500000) {
                                   sink.write(Installer.data() + offset, 500000 - offset);
                                   return true;
                                 }
                                 while (!Release && !Server.Stopping()) Server.Pause(20);
                                 if (Server.Stopping()) return false;
                                 sink.write(Installer.data() + offset, Installer.size() - offset);
                                 return true;
                               });
    });
    Server.Start();
  }
  void TearDown() override {
    // Any child still running is sent SIGTERM and given 3 s.
    for (int pid : {Pid, TrayerPid})
      if (pid > 0 && os::ChildRunning(pid)) {
        ::kill(pid, SIGTERM);
        os::WaitForChild(pid, 3000);
      }
    // Release is set before Stop, so a provider still waiting can return.
    Release = true;
    Server.Stop();
    fs::remove_all(Root);
  }

  int32_t Start(std::vector<std::string> args, std::vector<os::TEnvEntry> env = {}) {
    const std::string program = Dist + "/Upgrade";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The private cache means the download lands in Cache/Qelm/Upgrade. QELM_TRACE names the file
    // the program writes its events to.
    env.push_back({"XDG_CACHE_HOME", Cache});
    env.push_back({"QELM_TRACE", Trace});
    Pid = os::Spawn(program, argv, Dist, env);
    return Pid;
  }
  int32_t StartDownload(std::vector<os::TEnvEntry> env = {}) {
    // The hash comes from a copy of the installer written to disk, so the program is given the
    // hash of the exact bytes served.
    return Start({Server.URL("/dl/setup.sh"), Sha256Of(WriteInstallerCopy())}, std::move(env));
  }
  std::string WriteInstallerCopy() {
    const std::string p = Root + "/expected.bin";
    std::ofstream(p, std::ios::binary) << Installer;
    return p;
  }
  TWindow WaitForWindow() {
    TWindow w;
    // Polls for up to 10 s until the window both exists and is mapped.
    PollUntil([&] { return (w = FindWindow()).Id != 0 && Mapped(w.Id); }, 10000);
    return w;
  }
  bool TraceHas(const std::string& event) const {
    // The event must have spaces on both sides, so it matches a whole field only.
    return ReadAll(Trace).find(" " + event + " ") != std::string::npos;
  }
  int ExitCode(int timeoutMs) {
    int code = -1;
    // -1 means the child had not ended within the timeout.
    if (!os::WaitForChild(Pid, timeoutMs, &code)) return -1;
    return code;
  }

  TTestHttpServer Server;
  std::atomic<bool> Release{false};
  std::string Root, Dist, Cache, Marker, Trace, Installer;
  int32_t Pid = 0, TrayerPid = 0;
};

TEST_F(UpgradeEndToEnd, BadArgumentsEndItWithStatusTwoAndNoRequest) {
  const std::string sha(64, 'a');
  const std::vector<std::vector<std::string>> cases = {
      {}, {"   ", sha}, {Server.URL("/dl/setup.sh"), "not-a-hash"}, {Server.URL("/dl/setup.sh")}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "none" : args[0]);
    ASSERT_GT(Start(args), 0);
    EXPECT_EQ(ExitCode(5000), 2);
  }
  // None of the cases reaches the server, and none creates the cache folder.
  EXPECT_EQ(Server.Requests(), 0);
  EXPECT_FALSE(fs::exists(Cache));
}

TEST_F(UpgradeEndToEnd, BarShowsHalfwayThenTheInstallerRunsAndItExitsZero) {
  ASSERT_GT(StartDownload(), 0);
  const TWindow w = WaitForWindow();
  ASSERT_NE(w.Id, 0) << "no window";
  // Paused at 500,000 of 1,000,000 bytes: the fill reaches x = 3 + 216.
  ASSERT_TRUE(PollUntil([&] { return ScreenPixel(w.X + 39 + 100, w.Y + 333 + 5) == "#81B428"; }, 10000))
      << ScreenPixel(w.X + 39 + 100, w.Y + 333 + 5);
  EXPECT_EQ(ScreenPixel(w.X + 39 + 300, w.Y + 333 + 5), "#F9F9F9");
  // Letting the second half through should let the install run and the program exit with 0.
  Release = true;
  EXPECT_EQ(ExitCode(10000), 0);
  ASSERT_TRUE(PollUntil([&] { return fs::exists(Marker); }, 5000));
  const std::string saved = Cache + "/Qelm/Upgrade/setup.sh";
  // The script writes $0, so the marker holds the saved installer's path.
  EXPECT_EQ(ReadAll(Marker), saved + "\n");
  EXPECT_EQ(ReadAll(saved), Installer);
  EXPECT_TRUE(TraceHas("installer-started"));
}

TEST_F(UpgradeEndToEnd, CancelAndCloseEndAStalledTransferWithNoFile) {
  struct {
    const char* Name;
    int X, Y;  // in the window
  } buttons[] = {{"取消", 430 + 35, 354 + 10}, {"×", 483 + 18, 3 + 10}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.Name);
    // Clearing the trace makes each pass wait for its own progress event.
    fs::remove(Trace);
    ASSERT_GT(StartDownload(), 0);
    const TWindow w = WaitForWindow();
    ASSERT_NE(w.Id, 0);
    ASSERT_TRUE(PollUntil([&] { return TraceHas("upgrade-progress"); }, 10000));
    ClickAt(w.X + b.X, w.Y + b.Y);
    // Cancelling mid-transfer exits with 1 and leaves neither the partial file nor the marker.
    EXPECT_EQ(ExitCode(30000), 1);
    EXPECT_FALSE(fs::exists(Cache + "/Qelm/Upgrade/setup.sh"));
    EXPECT_FALSE(fs::exists(Marker));
  }
}

TEST_F(UpgradeEndToEnd, MinimiseGoesToTheTrayAndTheIconBringsItBack) {
  if (Shell("command -v trayer").empty()) GTEST_SKIP() << "trayer is not installed";
  TrayerPid = os::Spawn("/usr/bin/trayer", {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                            "--width", "120", "--height", "24"},
                        Root);
  ASSERT_GT(TrayerPid, 0);
  // 700 ms gives the tray time to appear before the program looks for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_GT(StartDownload(), 0);
  const TWindow w = WaitForWindow();
  ASSERT_NE(w.Id, 0);
  // The icon's place, once the tray has sized it.
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(PollUntil([&] {
    std::istringstream lines(ReadAll(Trace));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      std::string tick, event, id;
      int a, b, c, d;
      // Lines read "tick event id x y w h". The last tray-icon line with both sides over 4 wins,
      // which is the place after the tray sized the icon.
      if (f >> tick >> event >> id >> a >> b >> c >> d && event == "tray-icon" && c > 4 && d > 4)
        x = a, y = b, width = c, height = d;
    }
    return width > 0;
  }, 10000));
  ClickAt(w.X + 455 + 14, w.Y + 3 + 10);  // 最小化
  ASSERT_TRUE(PollUntil([&] { return !Mapped(w.Id); }, 20000));
  // A click on the middle of the icon.
  ClickAt(x + width / 2, y + height / 2);
  EXPECT_TRUE(PollUntil([&] { return Mapped(w.Id); }, 20000));
}

TEST_F(UpgradeEndToEnd, DraggingTheBackdropMovesTheWindow) {
  ASSERT_GT(StartDownload(), 0);
  const TWindow w = WaitForWindow();
  ASSERT_NE(w.Id, 0);
  // The press at (300, 20) is followed by moves of 5, 20 and 15, which is 40 on each axis. The
  // poll accepts more than 20.
  Shell("xdotool mousemove " + std::to_string(w.X + 300) + " " + std::to_string(w.Y + 20) +
        " sleep 0.1 mousedown 1 sleep 0.1 mousemove_relative 5 5 sleep 0.1 mousemove_relative 20 20 sleep 0.1"
        " mousemove_relative 15 15 sleep 0.2 mouseup 1");
  TWindow moved;
  EXPECT_TRUE(PollUntil([&] { return (moved = FindWindow()).X > w.X + 20 && moved.Y > w.Y + 20; }, 20000))
      << moved.X << "," << moved.Y << " from " << w.X << "," << w.Y;
}

TEST_F(UpgradeEndToEnd, AdvertisementClickReachesTheDefaultBrowser) {
  // A fake default browser in private XDG folders.
  const std::string data = Root + "/xdgdata", config = Root + "/xdgconfig", opened = Root + "/opened.txt";
  fs::create_directories(data + "/applications");
  fs::create_directories(config);
  const std::string browser = Root + "/browser.sh";
  // The browser writes to .tmp and renames it, so the poll never reads a half-written file.
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".tmp' && mv '" << opened << ".tmp' '"
                         << opened << "'\n";
  // owner_all makes the script executable.
  fs::permissions(browser, fs::perms::owner_all);
  std::ofstream(data + "/applications/fakebrowser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake\nExec=" << browser
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(config + "/mimeapps.list") << "[Default Applications]\nx-scheme-handler/http=fakebrowser.desktop\n"
                                              "x-scheme-handler/https=fakebrowser.desktop\n";
  // The private XDG folders and HOME make the fake browser the default for http and https in the
  // child only.
  ASSERT_GT(StartDownload({{"XDG_DATA_HOME", data}, {"XDG_CONFIG_HOME", config}, {"HOME", Root}}), 0);
  const TWindow w = WaitForWindow();
  ASSERT_NE(w.Id, 0);
  // This is the same point inside the advertisement that the unit tests use, (11 + 250, 46 + 200).
  ClickAt(w.X + 11 + 250, w.Y + 46 + 200);
  ASSERT_TRUE(PollUntil([&] { return fs::exists(opened); }, 10000));
  EXPECT_EQ(ReadAll(opened), "https://www.vantri.example/\n");  // the shipped advertisement 0
}

}  // namespace
