/*
 * Appends one line per event to a file named by an environment variable or by SetTraceFile. The
 * variable is read lazily on the first TraceOn. Once g_traceState is set, the fast path skips the
 * lock, while the path itself is read only under g_traceMutex. Each Trace call opens, appends to
 * and closes the file.
 */
#include "platform/rtl/Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/rtl/System.h"

namespace rtl {

namespace {

std::mutex g_traceMutex;
std::string g_tracePath;                // guarded by g_traceMutex
std::atomic<int> g_traceState{-1};      // -1 not read yet, 0 off, 1 on

void ReadEnvironmentLocked() {
  const char* v = std::getenv("QELM_TRACE");
  // An unset variable and an empty one both turn tracing off.
  g_tracePath = v ? v : "";
  g_traceState.store(g_tracePath.empty() ? 0 : 1, std::memory_order_release);
}

}  // namespace

std::string FormatTraceLine(uint64_t tick, std::string_view event, int64_t id, std::string_view text) {
  std::string line = std::to_string(tick);
  line += ' ';
  line += event;
  line += ' ';
  line += std::to_string(id);
  if (!text.empty()) {
    line += ' ';
    // Line ends in the text become spaces, so each event stays on one line.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  }
  line += '\n';
  return line;
}

bool TraceOn() {
  int state = g_traceState.load(std::memory_order_acquire);
  if (state < 0) {
    std::lock_guard<std::mutex> lock(g_traceMutex);
    // Checked again under the lock so that only one thread reads the environment, and a
    // SetTraceFile that ran in the meantime is not overwritten.
    if (g_traceState.load(std::memory_order_acquire) < 0) ReadEnvironmentLocked();
    state = g_traceState.load(std::memory_order_acquire);
  }
  return state == 1;
}

void Trace(std::string_view event, int64_t id, std::string_view text) {
  if (!TraceOn()) return;
  const std::string line = FormatTraceLine(GetTickCount64(), event, id, text);
  std::lock_guard<std::mutex> lock(g_traceMutex);
  // SetTraceFile may clear the path after TraceOn answered true, so the path is checked again
  // under the lock.
  if (g_tracePath.empty()) return;
  // Open, append, close: one write per line on an appending descriptor, so lines never
  // interleave and an outside reader sees each as soon as it is written.
  const int fd = ::open(g_tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // A failed or zero-length write drops the rest of the line without retrying.
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  ::close(fd);
}

void TraceStep(std::string_view event, int64_t id) {
  if (!TraceOn()) return;
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  Trace(event, id, "us=" + std::to_string(us));
}

void ReloadTraceSetting() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  ReadEnvironmentLocked();
}

void SetTraceFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_tracePath = std::string(path);
  g_traceState.store(g_tracePath.empty() ? 0 : 1, std::memory_order_release);
}

}  // namespace rtl
