// What the end-to-end tests of the programs share: running a command, polling, reading files
// and finding windows with xdotool.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return done();
}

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

}  // namespace e2e
