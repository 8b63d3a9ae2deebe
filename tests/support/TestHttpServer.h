// A cpp-httplib server on 127.0.0.1 (a free port) for tests of downloads: plain or TLS with the
// test certificate of data/ (CA "Qelm Test CA", server 127.0.0.1 and localhost). Handlers that
// stall wait on Stopping(), so the destructor never hangs on one.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

class TTestHttpServer {
 public:
  explicit TTestHttpServer(bool tls = false);
  ~TTestHttpServer();

  httplib::Server& Server() { return *FServer; }
  // Binds and serves on its own thread; returns once requests are answered.
  void Start();
  void Stop();
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>" + path (https for a TLS server).
  std::string URL(const std::string& path) const;
  // True once Stop() began: a stalling handler returns.
  bool Stopping() const { return FStopping.load(); }
  // Sleeps up to ms, less when the server stops.
  void Pause(uint32_t ms) const;
  // Requests answered so far.
  int Requests() const { return FRequests.load(); }

  // The test CA's certificate (PEM), which the TLS server's certificate chains to.
  static std::string CaFile();

 private:
  bool FTls;
  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<bool> FStopping{false};
  std::atomic<int> FRequests{0};
};

// A body of n bytes with a repeating pattern, so a cut or a shift shows.
std::string PatternBody(size_t n);

}  // namespace testsupport
