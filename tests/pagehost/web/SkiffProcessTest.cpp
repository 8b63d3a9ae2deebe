// The Skiff program against a stand-in for the shell: it logs in with the session from its
// environment, renders a page of a local server into this process's tab sheet, reports title
// and completion over the link, and ends once the shell closes the connection; its start page
// sends the background and tile clicks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "core/uMemIni.h"
#include "platform/gdiplus/GPBitmap.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/System.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/Forms.h"
#include "pagehost/FakeShell.h"
#include "support/TestProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(vcl::TApplication& app, TFakeShell& shell, const std::function<bool()>& cond, double seconds = 30) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!cond()) {
    if (Clock::now() > end) return cond();
    app.ProcessMessages();
    shell.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Pump(vcl::TApplication& app, TFakeShell& shell, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  WaitFor(app, shell, [&] { return Clock::now() > end; }, ms / 1000.0 + 1);
}

// Skiff from a private copy of the program folder (its web data and cache land beside it, never
// in the build's folder), made once for this process and removed when it ends.
const std::string& SkiffProgram() {
  static const testsupport::TProgramFolderCopy copy(QELM_DIST_DIR, "/tmp/skiff-process-XXXXXX", {"Qelm", "Upgrade"});
  static const std::string program = copy.Program("Skiff");
  return program;
}

void ClickAt(vcl::TPoint p) {
  std::system(("xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y) + " click 1").c_str());
}

// A 700 x 500 tab sheet in a window of this process and Skiff logged in to the stand-in shell
// with that page area; the destructor closes the link and waits for Skiff to end.
struct TLoggedInSkiff {
  explicit TLoggedInSkiff(const std::string& session) {
    window.SetBounds(40, 40, 700, 500);
    sheet.SetBounds(0, 0, 700, 500);
    window.Show();
    brHandle = sheet.BrHandle();
    pid = os::Spawn(SkiffProgram(), {SkiffProgram(), std::to_string(shell.Port())}, "", {{"SKIFF_SESSION", session}});
    TIPCPacket login;
    loggedIn = brHandle != 0 && pid > 0 && WaitFor(app, shell, [&] { return shell.Take(IPC_Login, login); });
    if (loggedIn) shell.Send(IPCBuild::LoginReply(login.Header, 0, 0, 700, 500, 0, false, false));
  }
  ~TLoggedInSkiff() {
    if (pid <= 0) return;
    shell.CloseLink();
    auto end = Clock::now() + std::chrono::seconds(15);
    while (!ended && Clock::now() < end) {
      app.ProcessMessages();
      ended = os::WaitForChild(pid, 20, nullptr);
    }
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "Skiff is still running";
  }
  vcl::TApplication app{vcl::TBackendKind::Gtk};
  vcl::TForm window;
  vcl::TEmbedSocket& sheet = window.Make<vcl::TEmbedSocket>();
  TFakeShell shell;
  uint32_t brHandle = 0;
  int32_t pid = 0;
  bool loggedIn = false, ended = false;
};

// The page host ends within 15 s (the loop runs meanwhile), with exit code 0.
void ExpectEndsByItself(vcl::TApplication& app, int32_t pid) {
  int code = -1;
  bool ended = false;
  auto end = Clock::now() + std::chrono::seconds(15);
  while (!ended && Clock::now() < end) {
    app.ProcessMessages();
    ended = os::WaitForChild(pid, 20, &code);
  }
  EXPECT_TRUE(ended) << "Skiff is still running";
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_EQ(code, 0);
}

// A process of ours and every process below it, with its name (comm) and state.
struct TProc {
  int32_t Pid;
  std::string Name;
  char State;
};

std::optional<TProc> ReadProc(int32_t pid, int32_t* parent = nullptr) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return std::nullopt;
  // pid (comm) state ppid ...: the name may hold spaces and parentheses, so cut at the last ')'.
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) return std::nullopt;
  TProc p{pid, stat.substr(open + 1, close - open - 1), stat[close + 2]};
  if (parent) *parent = std::atoi(stat.c_str() + close + 4);
  return p;
}

std::vector<TProc> Descendants(int32_t root) {
  std::map<int32_t, std::vector<int32_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    int32_t parent = 0;
    if (ReadProc(std::atoi(name.c_str()), &parent)) children[parent].push_back(std::atoi(name.c_str()));
  }
  std::vector<TProc> out;
  std::vector<int32_t> todo = children[root];
  while (!todo.empty() && out.size() < 1000) {
    const int32_t pid = todo.back();
    todo.pop_back();
    if (auto p = ReadProc(pid)) out.push_back(*p);
    for (int32_t c : children[pid]) todo.push_back(c);
  }
  return out;
}

bool IsEngineProcess(const TProc& p) { return p.Name.rfind("WebKit", 0) == 0; }

}  // namespace

TEST(SkiffProcessTest, LogsInRendersAPageReportsItAndEndsWithTheLink) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  httplib::Server server;
  int httpPort = server.bind_to_any_port("127.0.0.1");
  server.Get("/hello.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>Hello from Skiff</title></head><body>hi</body></html>", "text/html");
  });
  std::thread serverThread([&] { server.listen_after_bind(); });
  std::string url = "http://127.0.0.1:" + std::to_string(httpPort) + "/hello.html";

  vcl::TApplication app(vcl::TBackendKind::Gtk);
  vcl::TForm window;
  window.SetBounds(40, 40, 700, 500);
  vcl::TEmbedSocket& sheet = window.Make<vcl::TEmbedSocket>();
  sheet.SetBounds(0, 0, 700, 500);
  window.Show();
  uint32_t brHandle = sheet.BrHandle();
  ASSERT_NE(brHandle, 0u);

  TFakeShell shell;
  const std::string session = "{0A1B2C3D-SESSION}";
  int32_t pid = os::Spawn(SkiffProgram(), {SkiffProgram(), std::to_string(shell.Port())}, "",
                          {{"SKIFF_SESSION", session}});
  ASSERT_GT(pid, 0);

  // The login carries the session of the environment.
  TIPCPacket login;
  ASSERT_TRUE(WaitFor(app, shell, [&] { return shell.Take(IPC_Login, login); })) << "no login";
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(login.Payload.data(), int32_t(login.Payload.size()));
  EXPECT_EQ(IPCRead::Login(ini).Session, session);
  shell.Send(IPCBuild::LoginReply(login.Header, 0, 0, 700, 500, 0, false, false));
  shell.Send(IPCBuild::OpenURL(3, url, int32_t(brHandle)));

  EXPECT_TRUE(WaitFor(app, shell, [&] { return sheet.HasPlug(); })) << "no plug in the tab sheet";
  TIPCPacket title, done;
  bool gotTitle = false, gotDone = false;
  EXPECT_TRUE(WaitFor(app, shell, [&] {
    gotTitle = gotTitle || shell.Take(IPC_URLTitle, title);
    gotDone = gotDone || shell.Take(IPC_DownloadComplete, done);
    return gotTitle && gotDone;
  })) << "title " << gotTitle << ", complete " << gotDone;
  if (gotTitle) {
    ini.LoadFromBuffer(title.Payload.data(), int32_t(title.Payload.size()));
    TIPCURLTitle t = IPCRead::URLTitle(ini);
    EXPECT_EQ(t.TabID, 3);
    EXPECT_EQ(t.TitleTxt, "Hello from Skiff");
    EXPECT_EQ(t.URL, url);
  }
  if (gotDone) {
    EXPECT_EQ(done.Header.TabID, 3);
  }

  // The shell goes away: the page host ends by itself within a few seconds.
  shell.CloseLink();
  int code = -1;
  bool ended = false;
  auto end = Clock::now() + std::chrono::seconds(15);
  while (!ended && Clock::now() < end) {
    app.ProcessMessages();
    ended = os::WaitForChild(pid, 20, &code);
  }
  EXPECT_TRUE(ended) << "Skiff is still running";
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WaitFor(app, shell, [&] { return !sheet.HasPlug(); }, 10));
  server.stop();
  serverThread.join();
}

TEST(SkiffProcessTest, WithoutASessionItEndsAtOnceAndConnectsNowhere) {
  TFakeShell shell;
  int32_t pid = os::Spawn(SkiffProgram(), {SkiffProgram(), std::to_string(shell.Port())}, "", {{"SKIFF_SESSION", " "}});
  ASSERT_GT(pid, 0);
  int code = -1;
  EXPECT_TRUE(os::WaitForChild(pid, 10000, &code));
  EXPECT_EQ(code, 1);
  shell.Poll();
  EXPECT_FALSE(shell.Connected());
}

TEST(SkiffProcessTest, APortWhereNothingListensEndsItThroughTheCloseTimer) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  int port = 0;
  {
    TFakeShell gone;  // a port that was free a moment ago, closed again
    port = gone.Port();
  }
  int32_t pid = os::Spawn(SkiffProgram(), {SkiffProgram(), std::to_string(port)}, "", {{"SKIFF_SESSION", "{S}"}});
  ASSERT_GT(pid, 0);
  int code = -1;
  // A refused connect (or the 10-second connect time-out) and one tick of the close timer.
  bool ended = os::WaitForChild(pid, 20000, &code);
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended);
  EXPECT_EQ(code, 0);
}

// The start page against the stand-in shell: the shipped tiles show inside this process's tab
// sheet, a click on the empty background asks for the shell's window to come to the front
// (MainMsg 212) and a click on a tile asks the shell to turn the tab into a URL tab on the
// tile's address (MainMsg 211).
TEST(SkiffProcessTest, StartPageBackgroundAndTileClicksReachTheShell) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
  TLoggedInSkiff skiff("{START-PAGE}");
  ASSERT_TRUE(skiff.loggedIn) << "no login";
  TFakeShell& shell = skiff.shell;
  shell.Send(IPCBuild::Start(5, int32_t(skiff.brHandle)));
  ASSERT_TRUE(WaitFor(skiff.app, shell, [&] { return skiff.sheet.HasPlug(); })) << "no plug in the tab sheet";
  Pump(skiff.app, shell, 1500);  // drawn and mapped

  // 700 x 500: the row is wider than the sheet (x offset 0), y offset (500 - 490) / 2 = 5, so
  // tile 1 is at (10, 105) and the sheet's top-left corner is empty background.
  const vcl::TPoint origin = skiff.sheet.ClientToScreen({0, 0});
  ClickAt({origin.X + 4, origin.Y + 4});
  TIPCPacket top;
  EXPECT_TRUE(WaitFor(skiff.app, shell, [&] { return shell.Take(IPC_MostTop, top); }, 10)) << "no bring-to-front";

  ClickAt({origin.X + 10 + 123, origin.Y + 105 + 90});
  TIPCPacket tile;
  ASSERT_TRUE(WaitFor(skiff.app, shell, [&] { return shell.Take(IPC_StartNewURL, tile); }, 10)) << "no tile request";
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(tile.Payload.data(), int32_t(tile.Payload.size()));
  TIPCTabURL request = IPCRead::StartNewURL(ini);
  EXPECT_EQ(request.TabID, 5);
  // The shipped Start.ini beside the program names tile 1's address.
  rtl::TIniFile start(rtl::PathJoin(rtl::PathJoin(QELM_DIST_DIR, "Start"), "Start.ini"));
  EXPECT_EQ(request.URL, start.ReadString("Site1", "URL", "?"));
}

namespace {

// The screen's pixels in a rectangle, read from a dump of the root window; null when none.
gp::IGPBitmap ScreenShot(const std::string& file) {
  std::system(("import -window root '" + file + "' 2>/dev/null").c_str());
  gp::IGPBitmap shot = gp::TGPBitmap::FromFile(file);
  if (!std::getenv("KEEP_SHOTS")) std::remove(file.c_str());
  return shot;
}

// Pixels of exactly that colour inside the rectangle.
long CountColour(const gp::IGPBitmap& shot, vcl::TRect r, gp::ARGB colour) {
  long n = 0;
  if (!shot) return -1;
  for (int y = std::max(0, r.Top); y < std::min(r.Bottom, int(shot->GetHeight())); ++y)
    for (int x = std::max(0, r.Left); x < std::min(r.Right, int(shot->GetWidth())); ++x)
      n += (shot->GetPixel(x, y) | 0xFF000000) == colour;
  return n;
}

}  // namespace

// The shell's find command (MainMsg 215) shows the bar above the page with its edit focused:
// what is typed next is searched and highlighted in the page.
TEST(SkiffProcessTest, TheFindCommandShowsTheBarWithTheEditFocused) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null") != 0 || std::system("command -v import >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and import";
  httplib::Server server;
  const int httpPort = server.bind_to_any_port("127.0.0.1");
  server.Get("/find.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body style='margin:0;background:#ffffff'><p style='font:40px sans-serif'>"
                    "AB one ab two Ab</p></body></html>",
                    "text/html");
  });
  std::thread serverThread([&] { server.listen_after_bind(); });
  {
    TLoggedInSkiff skiff("{FIND-BAR}");
    ASSERT_TRUE(skiff.loggedIn) << "no login";
    TFakeShell& shell = skiff.shell;
    TIPCPacket done;
    shell.Send(IPCBuild::OpenURL(3, "http://127.0.0.1:" + std::to_string(httpPort) + "/find.html",
                                 int32_t(skiff.brHandle)));
    ASSERT_TRUE(WaitFor(skiff.app, shell, [&] { return shell.Take(IPC_DownloadComplete, done); })) << "not loaded";
    Pump(skiff.app, shell, 1500);

    const vcl::TPoint origin = skiff.sheet.ClientToScreen({0, 0});
    const vcl::TRect bar = vcl::Rect(origin.X, origin.Y, origin.X + 700, origin.Y + 35);
    const vcl::TRect page = vcl::Rect(origin.X, origin.Y, origin.X + 700, origin.Y + 500);
    const std::string file = "/tmp/skiff-find-" + std::to_string(::getpid()) + ".png";
    EXPECT_GT(CountColour(ScreenShot(file), bar, 0xFFFFFFFF), 700 * 30) << "the page starts at the top";

    shell.Send(IPCBuild::Find(3));
    Pump(skiff.app, shell, 1000);
    // Right of the last button only the bar's background shows, never the page's white.
    const vcl::TRect barEnd = vcl::Rect(origin.X + 610, origin.Y, origin.X + 700, origin.Y + 35);
    EXPECT_EQ(CountColour(ScreenShot(file), barEnd, 0xFFFFFFFF), 0) << "no bar above the page";

    // The keys reach the bar's edit: the page shows the matches.
    std::system(("xdotool mousemove " + std::to_string(origin.X + 350) + " " + std::to_string(origin.Y + 300) +
                 " type --delay 50 ab").c_str());
    long yellow = 0, blue = 0;
    EXPECT_TRUE(WaitFor(skiff.app, shell, [&] {
      gp::IGPBitmap shot = ScreenShot(file);
      yellow = CountColour(shot, page, 0xFFFFFF00);
      blue = CountColour(shot, page, 0xFF0000FF);
      return yellow > 100 && blue > 100;
    }, 15)) << "yellow " << yellow << ", blue " << blue;
  }
  server.stop();
  serverThread.join();
}

TEST(SkiffProcessTest, ItsEngineStartsBeforeAnyTabAndEndsWithItWhenTheShellGoesFirst) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  TFakeShell shell;
  int32_t pid = os::Spawn(SkiffProgram(), {SkiffProgram(), std::to_string(shell.Port())}, "",
                          {{"SKIFF_SESSION", "{0A1B2C3D-PREWARM}"}});
  ASSERT_GT(pid, 0);
  TIPCPacket login;
  ASSERT_TRUE(WaitFor(app, shell, [&] { return shell.Take(IPC_Login, login); })) << "no login";
  shell.Send(IPCBuild::LoginReply(login.Header, 0, 0, 700, 500, 0, false, false));

  // No tab exists, yet the network process and a web process are already running.
  std::vector<TProc> engine;
  EXPECT_TRUE(WaitFor(app, shell, [&] {
    engine.clear();
    bool web = false, network = false;
    for (const TProc& p : Descendants(pid)) {
      if (!IsEngineProcess(p)) continue;
      engine.push_back(p);
      web = web || p.Name.find("WebProc") != std::string::npos;
      network = network || p.Name.find("Network") != std::string::npos;
    }
    return web && network;
  }, 20)) << "engine processes: " << engine.size();

  // The shell goes away before any tab: the page host ends by itself, and its engine with it.
  shell.CloseLink();
  ExpectEndsByItself(app, pid);
  auto alive = [&] {
    std::vector<int32_t> left;
    // A zombie has ended; whoever adopted it reaps it.
    for (const TProc& p : engine)
      if (auto now = ReadProc(p.Pid); now && now->Name == p.Name && now->State != 'Z') left.push_back(p.Pid);
    return left;
  };
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!alive().empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<int32_t> left = alive();
  EXPECT_TRUE(left.empty()) << left.size() << " engine processes outlived the page host";
  for (int32_t p : left) ::kill(p, SIGKILL);
}
