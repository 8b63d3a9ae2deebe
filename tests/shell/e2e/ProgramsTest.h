// What the end-to-end tests of the real programs share: shell commands, the screen's pixels,
// the shell's children and its event trace, and a fixture that serves local pages and starts
// Qelm from a program folder under the test's X display.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Spawn.h"
#include "shell/e2e/E2ESupport.h"
#include "platform/rtl/System.h"

namespace e2e {

// The pages' backgrounds, as the screen shows them.
struct TRgb {
  uint8_t R, G, B;
};

inline uint32_t BigEndian(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint32_t(uint8_t(s[at + 3]));
}

inline bool ForEachScreenPixel(const std::function<void(uint32_t x, uint32_t y, TRgb c)>& visit) {
  const std::string dump = Shell("xwd -root -silent 2>/dev/null");
  if (dump.size() < 100) return false;
  auto field = [&](int i) { return BigEndian(dump, size_t(i) * 4); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byteOrder = field(7), bpp = field(11), bytesPerLine = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16), ncolors = field(19);
  // ZPixmap of 24- or 32-bit pixels; lines may be longer than their pixels.
  const uint32_t step = bpp / 8;
  if (format != 2 || (bpp != 24 && bpp != 32) || bytesPerLine < width * step) return false;
  const size_t data = headerSize + size_t(ncolors) * 12;
  if (dump.size() < data + size_t(bytesPerLine) * height) return false;
  auto channel = [](uint32_t v, uint32_t mask) {
    if (!mask) return 0u;
    while (!(mask & 1)) {
      mask >>= 1;
      v >>= 1;
    }
    return v & mask;
  };
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = data + size_t(y) * bytesPerLine + size_t(x) * step;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(dump.data() + at);
      uint32_t v = 0;
      for (uint32_t i = 0; i < step; ++i) v |= uint32_t(p[i]) << (8 * (byteOrder == 0 ? i : step - 1 - i));
      visit(x, y, TRgb{uint8_t(channel(v, redMask)), uint8_t(channel(v, greenMask)), uint8_t(channel(v, blueMask))});
    }
  return true;
}

inline bool Same(TRgb a, TRgb b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

// Pixels of the whole screen that have the page's colour.
inline long CountPagePixels(TRgb colour) {
  long count = 0;
  if (!ForEachScreenPixel([&](uint32_t, uint32_t, TRgb c) { count += Same(c, colour); })) return -1;
  return count;
}

// The smallest screen rectangle holding every pixel of that colour; empty (W 0) when none.
struct TBox {
  int X = 0, Y = 0, W = 0, H = 0;
  long Pixels = 0;
};
inline TBox ScreenBoxOf(TRgb colour) {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  long n = 0;
  ForEachScreenPixel([&](uint32_t x, uint32_t y, TRgb c) {
    if (!Same(c, colour)) return;
    ++n;
    x0 = std::min(x0, int(x));
    y0 = std::min(y0, int(y));
    x1 = std::max(x1, int(x));
    y1 = std::max(y1, int(y));
  });
  if (n == 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1, n};
}

// Children of pid named comm (from /proc).
inline std::vector<int> ChildrenNamed(int pid, const std::string& comm) {
  std::vector<int> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const int p = std::atoi(e->d_name);
    if (p <= 0) continue;
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    if (ppid == pid && line.substr(open + 1, close - open - 1) == comm) out.push_back(p);
  }
  ::closedir(d);
  return out;
}

inline bool Gone(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}


// Two pages: "/opener.html", blue (#3060c0) and one big link that opens "/green.html", green
// (#20a040), in a new window; each with its title.
inline void ServeLinkPages(httplib::Server& server, const std::string& openerTitle, const std::string& greenTitle) {
  server.Get("/opener.html", [openerTitle](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>" + openerTitle +
                        "</title></head><body style=\"margin:0;background:#3060c0\">"
                        "<a href=\"/green.html\" target=\"_blank\" style=\"display:block;width:100%;"
                        "height:100vh\"></a></body></html>",
                    "text/html; charset=utf-8");
  });
  server.Get("/green.html", [greenTitle](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>" + greenTitle +
                        "</title></head><body style=\"margin:0;background:#20a040\"></body></html>",
                    "text/html; charset=utf-8");
  });
}

// openbox on the current display, without a session manager to look for; what it says goes to
// logFile, to be shown if it fails. Up() once it manages the display: the root window's
// supporting-window property outlives a window manager that has gone (the display is never
// reset between tests), so the window it names must exist too.
struct TWindowManager {
  explicit TWindowManager(const std::string& logFile) : Log(logFile) {
    Pid = os::Spawn("/bin/sh", {"sh", "-c", "exec openbox --sm-disable >\"$0\" 2>&1", Log}, "/");
  }
  ~TWindowManager() {
    if (Pid > 0 && os::ChildRunning(Pid)) {
      ::kill(Pid, SIGTERM);
      os::WaitForChild(Pid, 10000);
    }
  }
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  bool Running() const { return Pid > 0 && os::ChildRunning(Pid); }
  static bool Managed() {
    const std::string root = Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    const size_t at = root.find("window id # ");
    if (at == std::string::npos) return false;
    const std::string id = root.substr(at + 12, root.find_first_of(" \n", at + 12) - at - 12);
    return Shell("xprop -id " + id + " _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
  }
  // Waits as long as a loaded machine may take to start it.
  bool WaitUp() const {
    return PollUntil([&] { return !Running() || Managed(); }, 20000) && Running();
  }
  std::string Said() const { return testsupport::ReadAll(Log); }

  std::string Log;
  int32_t Pid = 0;
};

// An X display of the test's own with openbox on it, for what needs a window manager (no other
// test runs under it); DISPLAY names it from Start until the end of the object.
class TManagedDisplay {
 public:
  static bool Available() { return !Shell("command -v openbox").empty() && !Shell("command -v Xvfb").empty(); }

  // Empty when the display and its window manager are up, else what went wrong.
  std::string Start() {
    const char* old = std::getenv("DISPLAY");
    m_HadDisplay = old != nullptr;
    m_OldDisplay = old ? old : "";
    char folder[] = "/tmp/managed-display-XXXXXX";
    if (!::mkdtemp(folder)) return "no folder for the display";
    m_Folder = folder;
    // The server picks a free display itself and writes its number once it takes connections,
    // so no client has to knock first. -noreset: a server regenerates when its last client
    // leaves and refuses connections meanwhile, so a probe that came and went could turn away
    // the window manager starting next.
    const std::string numberFile = m_Folder + "/display.txt";
    m_Xvfb = os::Spawn("/bin/sh",
                       {"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>\"$0\"",
                        numberFile},
                       "/");
    if (m_Xvfb <= 0) return "Xvfb did not start";
    std::string number;
    if (!PollUntil([&] {
          number = testsupport::ReadAll(numberFile);
          return !number.empty() && number.back() == '\n';
        }, 20000))
      return "Xvfb never took connections";
    m_Display = ":" + number.substr(0, number.size() - 1);
    ::setenv("DISPLAY", m_Display.c_str(), 1);
    m_Wm = std::make_unique<TWindowManager>(m_Folder + "/openbox.txt");
    if (!m_Wm->WaitUp()) return "openbox never came up: " + m_Wm->Said();
    return {};
  }
  ~TManagedDisplay() {
    m_Wm.reset();
    if (m_Xvfb > 0 && os::ChildRunning(m_Xvfb)) {
      ::kill(m_Xvfb, SIGTERM);
      os::WaitForChild(m_Xvfb, 10000);
    }
    if (!m_Display.empty()) {
      if (m_HadDisplay)
        ::setenv("DISPLAY", m_OldDisplay.c_str(), 1);
      else
        ::unsetenv("DISPLAY");
    }
    std::error_code ec;
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder, ec);
  }

 private:
  std::string m_Display, m_OldDisplay, m_Folder;
  bool m_HadDisplay = false;
  int32_t m_Xvfb = 0;
  std::unique_ptr<TWindowManager> m_Wm;
};

// Serves the pages a test adds in AddPages on loopback and starts Qelm with its event trace;
// whatever the test started is ended in TearDown.
class TProgramsTest : public ::testing::Test {
 protected:
  virtual void AddPages(httplib::Server& server) = 0;

  void SetUp() override {
    dist = QELM_DIST_DIR;
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty() || Shell("command -v xwd").empty()) GTEST_SKIP() << "needs xdotool and xwd";
    AddPages(server);
    port = server.bind_to_any_port("127.0.0.1");
    char folder[] = "/tmp/browse-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    traceFolder = folder;
    traceFile = traceFolder + "/events.txt";
    programFolder = CopyProgramFolder(dist, traceFolder + "/programs-XXXXXX");
    ASSERT_FALSE(programFolder.empty()) << "no copy of " << dist;
    serverThread = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    std::error_code ec;
    if (!traceFolder.empty()) std::filesystem::remove_all(traceFolder, ec);
  }

  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // Starts Qelm from folder (the test's copy of the program folder when empty) with these arguments,
  // extra environment entries and, when stderrFile is given, its standard error (and that of the
  // page hosts it starts) into that file.
  void StartQelm(const std::vector<std::string>& args, std::string folder = {},
                 std::vector<os::TEnvEntry> env = {}, const std::string& stderrFile = {}) {
    if (folder.empty()) folder = programFolder;
    const std::string program = rtl::PathJoin(folder, "Qelm");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back({"QELM_TRACE", traceFile});
    if (stderrFile.empty()) {
      qelm = os::Spawn(program, argv, folder, env);
    } else {
      // The shell only redirects and becomes Qelm: the process is the program's.
      env.push_back({"QELM_TEST_STDERR", stderrFile});
      argv.insert(argv.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>\"$QELM_TEST_STDERR\""});
      qelm = os::Spawn("/bin/sh", argv, folder, env);
    }
    ASSERT_GT(qelm, 0);
  }

  // The shell's event trace: lines "<tick> <event> <TabID> [text]" of one event name.
  std::vector<std::string> TraceEvents(const std::string& event) const {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(traceFile)) {
      std::istringstream in(line);
      std::string tick, name;
      in >> tick >> name;
      if (name == event) out.push_back(line.substr(tick.size() + 1));
    }
    return out;
  }

  // A control's place as the shell traced it in the favourites-ui trace ("favoritebtn").
  TGeometry Traced(const std::string& control) const {
    TGeometry g;
    for (const std::string& line : TraceEvents("favourites-ui")) {
      std::istringstream in(line);
      std::string event, id, name;
      in >> event >> id >> name;
      if (name == control) in >> g.X >> g.Y >> g.W >> g.H;
    }
    return g;
  }
  // The page on show added at the top level: the favourites button, the dialog's root, 确 定.
  void AddFavourite() {
    const TGeometry b = Traced("favoritebtn");
    ASSERT_GT(b.W, 0);
    Shell("xdotool mousemove " + std::to_string(b.X + b.W / 2) + " " + std::to_string(b.Y + b.H / 2) + " click 1");
    const std::string dialog = FindWindow("添加到收藏夹", 10000);
    ASSERT_FALSE(dialog.empty()) << "no add dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TGeometry d = WindowGeometry(dialog);
    Shell("xdotool mousemove " + std::to_string(d.X + 85 + 30) + " " + std::to_string(d.Y + 138 + 9) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool mousemove " + std::to_string(d.X + 253 + 38) + " " + std::to_string(d.Y + 352 + 11) + " click 1");
  }

  // The page hosts of the shell that are still running.
  std::vector<int> LiveHosts() const {
    std::vector<int> out;
    for (int pid : ChildrenNamed(qelm, "Skiff"))
      if (!Gone(pid)) out.push_back(pid);
    return out;
  }

  std::string dist;           // the build's program folder: only ever copied from
  std::string programFolder;  // the test's own copy, the programs run from
  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  int32_t qelm = 0;
  std::string traceFolder, traceFile;
};

}  // namespace e2e
