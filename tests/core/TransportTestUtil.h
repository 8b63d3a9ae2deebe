// Helpers shared by the transport tests: waiting for a condition and a free loopback port.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/net/Winsock.h"

namespace transport_test {

// Polls pred until it holds or timeoutMs passed; the last answer.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A port where nothing listens right now (bound once to port 0, then released).
inline int UnusedPort() {
  int error = 0;
  net::TSocket s = net::CreateOverlappedSocket("127.0.0.1", 0, net::TSocketType::Stream, &error);
  int port = net::GetLocalPort(s);
  net::CloseSocket(s);
  return port;
}

}  // namespace transport_test
