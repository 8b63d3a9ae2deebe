/*
 * Runs a cpp-httplib server on a free loopback port on its own thread, plain or TLS with the
 * certificate and key from the test data folder, and counts each answered request through the
 * logger. Start binds, then listens on the thread; Stop raises the stopping flag before stopping
 * the server and joining.
 */
#include "support/TestHttpServer.h"

#include <chrono>

namespace testsupport {

namespace {
const std::string kData = QELM_SUPPORT_DATA;
}

// Logging counts requests, and an eight-thread pool lets one stalled handler leave others served.
TTestHttpServer::TTestHttpServer(bool tls) : FTls(tls) {
  if (tls)
    FServer = std::make_unique<httplib::SSLServer>((kData + "/test-server.pem").c_str(),
                                                   (kData + "/test-server.key").c_str());
  else
    FServer = std::make_unique<httplib::Server>();
  FServer->set_logger([this](const httplib::Request&, const httplib::Response&) { ++FRequests; });
  FServer->new_task_queue = [] { return new httplib::ThreadPool(8); };
}

TTestHttpServer::~TTestHttpServer() { Stop(); }

void TTestHttpServer::Start() {
  FPort = FServer->bind_to_any_port("127.0.0.1");
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  // Waits at most about one second (500 × 2 ms) for listening to begin.
  for (int i = 0; i < 500 && !FServer->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TTestHttpServer::Stop() {
  // The flag is set first, so handlers waiting in Pause return and stop() can finish.
  FStopping = true;
  if (FThread.joinable()) {
    FServer->stop();
    FThread.join();
  }
}

std::string TTestHttpServer::URL(const std::string& path) const {
  return std::string(FTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + path;
}

void TTestHttpServer::Pause(uint32_t ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!Stopping() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string TTestHttpServer::CaFile() { return kData + "/test-ca.pem"; }

std::string PatternBody(size_t n) {
  std::string body(n, '\0');
  // Byte i is (7i + i/251) mod 256, so byte 1 is 7 and byte 251 is 222.
  for (size_t i = 0; i < n; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return body;
}

}  // namespace testsupport
