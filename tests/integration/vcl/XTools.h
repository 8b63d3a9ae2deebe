// What the real-window tests ask of the X tools (xdotool, xwininfo, import): a command's output.
#pragma once

#include <cstdio>
#include <string>

namespace xtest {

// Runs the command through the shell and returns what it wrote on its standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace xtest

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/vcl/Forms.h"

namespace xtest {

// Runs the loop until done() or timeout; true when done.
inline bool PumpUntil(vcl::TApplication& app, const std::function<bool()>& done, int timeoutMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void PumpFor(vcl::TApplication& app, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil(app, [&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// xdotool runs beside the loop, which must keep turning to receive what it sends.
class TXdotool {
 public:
  explicit TXdotool(std::string args) : thread_([this, a = std::move(args)] {
      rc_ = std::system(("xdotool " + a).c_str());
      done_ = true;
    }) {}
  ~TXdotool() { thread_.join(); }
  bool Done() const { return done_; }
  int Rc() const { return rc_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> rc_{-1};
  std::thread thread_;
};

}  // namespace xtest
