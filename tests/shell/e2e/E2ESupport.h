// What the end-to-end tests of the programs share: running a command, polling, reading files
// and finding windows with xdotool.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestProcess.h"

namespace e2e {

using testsupport::Shell;

// How long a start of the programs may take until the first page's window shows: a bound for
// what must come (a hang still fails), as long as a machine loaded many times over needs.
constexpr int kLaunchMs = 90000;

// Polls every 200 ms: the programs' own events come in 500 ms batches.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  return testsupport::PollUntil(done, timeoutMs, 200);
}

using testsupport::CopyProgramFolder;
using testsupport::TProgramFolderCopy;

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

struct TGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

inline TGeometry WindowGeometry(const std::string& window) {
  const std::string g = Shell("xdotool getwindowgeometry --shell " + window);
  TGeometry r;
  auto read = [&](const char* key, int& v) {
    const size_t at = g.find(key);
    if (at != std::string::npos) v = std::atoi(g.c_str() + at + std::strlen(key));
  };
  read("X=", r.X);
  read("Y=", r.Y);
  read("WIDTH=", r.W);
  read("HEIGHT=", r.H);
  return r;
}

inline std::string FindWindow(const std::string& caption, int timeoutMs) {
  std::string window;
  PollUntil(
      [&] {
        window = Shell("xdotool search --name '" + caption + "' 2>/dev/null | head -1");
        return !window.empty();
      },
      timeoutMs);
  if (!window.empty()) window.erase(window.find_last_not_of("\n") + 1);
  return window;
}

// The shell's event trace (QELM_TRACE): the lines "<tick> <event> <TabID> [text]" of one event
// name, without the tick.
inline std::vector<std::string> TraceEvents(const std::string& traceFile, const std::string& event) {
  std::vector<std::string> out;
  for (const std::string& line : ReadLines(traceFile)) {
    std::istringstream in(line);
    std::string tick, name;
    in >> tick >> name;
    if (name == event) out.push_back(line.substr(tick.size() + 1));
  }
  return out;
}

// The whole screen as <name>.png in the folder QELM_E2E_SHOTS names, for a person to look at;
// nothing when it names none (a fixed file under /tmp would be every run's at once).
inline void Snapshot(const std::string& name) {
  if (const char* shots = std::getenv("QELM_E2E_SHOTS"))
    Shell("import -window root '" + std::string(shots) + "/" + name + ".png' 2>/dev/null");
}

// 0xRRGGBB of the screen pixel.
inline unsigned ScreenPixel(int x, int y) {
  std::string out = Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                          " txt:- 2>/dev/null");
  std::smatch m;
  std::regex hex("#([0-9A-Fa-f]{6,12})");
  if (!std::regex_search(out, m, hex)) return 0xFFFFFFFFu;
  std::string h = m[1].str();
  if (h.size() == 12) h = h.substr(0, 2) + h.substr(4, 2) + h.substr(8, 2);  // 16 bits a channel
  return unsigned(std::stoul(h.substr(0, 6), nullptr, 16));
}

}  // namespace e2e
