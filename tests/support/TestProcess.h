// Small helpers of the tests that drive real programs: a command's output (xdotool, xwininfo,
// import), polling for a condition with a bound, and a whole file's bytes.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/rtl/SafeFile.h"

namespace testsupport {

// Runs command through /bin/sh (test commands of our own, never outside text) and returns its
// standard output.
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

// Asks done() every stepMs until it holds or timeoutMs passed; its last answer.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs, int stepMs = 50) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return done();
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
  std::string data;
  return rtl::ReadFileContents(path, data) ? data : std::string();
}

}  // namespace testsupport
