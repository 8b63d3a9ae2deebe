// The one GET layer against loopback cpp-httplib servers: bodies, statuses, redirects, caps,
// time-outs, cancel while data flows and while none does, TLS with the test CA.
#include "platform/http/HttpGet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/TestHttpServer.h"
#include "support/TestProcess.h"

using http::TGetError;
using testsupport::PatternBody;
using testsupport::TTestHttpServer;

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point t) {
  return std::chrono::duration<double>(TClock::now() - t).count();
}

// A server whose /body/<n> sends n pattern bytes in 64 KiB pieces, with further routes per test.
class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = Server.Server();
    s.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(PatternBody(std::stoul(req.matches[1])), "application/octet-stream");
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    // /hop/<n>: n more redirects, then the body "arrived".
    s.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      if (n == 0)
        res.set_content("arrived", "text/plain");
      else
        res.set_redirect("/hop/" + std::to_string(n - 1));
    });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    // Headers with a Content-Length, then no byte until the server stops.
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](size_t, size_t, httplib::DataSink&) {
                                 Server.Pause(100);
                                 return !Server.Stopping();
                               });
    });
    // 1,000,000 bytes announced, the connection cut after 400,000.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= 400000) return false;
                                 std::string piece(50000, 'x');
                                 sink.write(piece.data(), piece.size());
                                 return true;
                               });
    });
    // A slow stream: 1 KiB every 20 ms, 10 MB announced.
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(10000000, "application/octet-stream",
                               [this](size_t, size_t, httplib::DataSink& sink) {
                                 std::string piece(1024, 'y');
                                 sink.write(piece.data(), piece.size());
                                 Server.Pause(20);
                                 return !Server.Stopping();
                               });
    });
    // No Content-Length: a chunked body of 3 MiB.
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                         if (sent >= (3u << 20)) {
                                           sink.done();
                                           return true;
                                         }
                                         std::string piece(1u << 16, 'z');
                                         sink.write(piece.data(), piece.size());
                                         sent += piece.size();
                                         return true;
                                       });
    });
    // A chunked body of 200,000 bytes whose connection closes before the last chunk.
    s.Get("/chunked-cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 200000) return false;
        std::string piece(50000, 'c');
        sink.write(piece.data(), piece.size());
        return true;
      });
    });
    // Answers with the request's Cookie and Accept-Encoding, and a header of its own.
    s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Seen", "yes");
      res.set_content(req.get_header_value("Cookie") + "|" + req.get_header_value("Accept-Encoding") + "|" +
                          req.get_header_value("User-Agent"),
                      "text/plain");
    });
    Server.Start();
  }

  http::TGetOptions Quick() const {
    http::TGetOptions o;
    o.ConnectTimeoutSec = 2;
    o.TotalTimeoutSec = 10;
    return o;
  }

  TTestHttpServer Server;
};

bool CurlLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/libcurl.so") != std::string::npos;
}

// The programs do not load libcurl (and its own libraries) as they start, only with a client.
TEST_F(HttpGetTest, TheLibraryIsLoadedWithTheFirstClientNotWithTheProgram) {
  EXPECT_FALSE(CurlLoaded());
  const auto r = http::Get(Server.URL("/body/10"), Quick());
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Body, PatternBody(10));
  EXPECT_TRUE(CurlLoaded());
}

TEST_F(HttpGetTest, BodyArrivesWholeWithBeginWorkEnd) {
  int64_t begun = -1, lastWork = 0;
  int works = 0, ends = 0;
  http::TGetOptions o = Quick();
  o.OnBegin = [&](int64_t total) { begun = total; };
  o.OnWork = [&](int64_t count) {
    EXPECT_GT(count, lastWork);
    lastWork = count;
    ++works;
    return true;
  };
  o.OnEnd = [&] { ++ends; };
  const auto r = http::Get(Server.URL("/body/300000"), o);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, PatternBody(300000));
  EXPECT_EQ(begun, 300000);
  EXPECT_EQ(lastWork, 300000);
  EXPECT_GE(works, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(HttpGetTest, ChunkedBodyBeginsWithTotalZero) {
  int64_t begun = -1;
  http::TGetOptions o = Quick();
  o.OnBegin = [&](int64_t total) { begun = total; };
  const auto r = http::Get(Server.URL("/chunked"), o);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Body.size(), 3u << 20);
  EXPECT_EQ(begun, 0);
}

// Each failing request keeps no body and raises neither begin (when no 2xx came) nor end.
TEST_F(HttpGetTest, FailuresKeepNothing) {
  struct TCase {
    std::string Path;
    uint64_t Cap;
    TGetError Error;
    bool Begins;
  } cases[] = {
      {"/missing", 1000, TGetError::Status, false},
      {"/broken", 1000, TGetError::Status, false},
      {"/empty", 1000, TGetError::Empty, true},
      {"/body/2001", 2000, TGetError::TooLarge, false},  // Content-Length over the cap
      {"/chunked", 1u << 20, TGetError::TooLarge, true},  // no length: cut while it grows
      {"/cut", 4u << 20, TGetError::Short, true},
      {"/hop/6", 1000, TGetError::BadRedirect, false},
      {"/to-file", 1000, TGetError::BadRedirect, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    bool begun = false, ended = false;
    http::TGetOptions o = Quick();
    o.MaxBytes = c.Cap;
    o.OnBegin = [&](int64_t) { begun = true; };
    o.OnEnd = [&] { ended = true; };
    const auto r = http::Get(Server.URL(c.Path), o);
    EXPECT_EQ(r.Error, c.Error) << http::ErrorName(r.Error) << " " << r.Message;
    EXPECT_TRUE(r.Body.empty());
    EXPECT_EQ(begun, c.Begins);
    EXPECT_FALSE(ended);
  }
}

TEST_F(HttpGetTest, FiveRedirectsAreFollowedTheSixthIsNot) {
  auto r = http::Get(Server.URL("/hop/5"), Quick());
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Body, "arrived");
  EXPECT_EQ(r.FinalURL, Server.URL("/hop/0"));
  r = http::Get(Server.URL("/hop/3"), Quick());
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(http::Get(Server.URL("/hop/6"), Quick()).Error, TGetError::BadRedirect);
}

TEST_F(HttpGetTest, OnlyHttpAndHttpsAreAsked) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "javascript:alert(1)", "127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(http::Get(url, Quick()).Error, TGetError::BadURL);
  }
  EXPECT_EQ(Server.Requests(), 0);
}

TEST_F(HttpGetTest, ClosedPortFailsAsARefusedConnection) {
  const testsupport::TClosedPort closed;
  const std::string url = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/x";
  http::TGetOptions o = Quick();
  o.ConnectTimeoutSec = 60;  // the refusal ends it, not this
  EXPECT_EQ(http::Get(url, o).Error, TGetError::Connect);
}

// The time-outs end a stalled transfer, none before its time (a loaded machine only adds to it).
TEST_F(HttpGetTest, StallAfterHeadersFailsAtTheTimeOut) {
  http::TGetOptions o = Quick();
  o.TotalTimeoutSec = 2;
  const auto start = TClock::now();
  const auto r = http::Get(Server.URL("/stall"), o);
  EXPECT_EQ(r.Error, TGetError::Timeout);
  EXPECT_GE(SecondsSince(start), 1.9);
}

TEST_F(HttpGetTest, LowSpeedLimitEndsAStalledTransfer) {
  http::TGetOptions o = Quick();
  o.TotalTimeoutSec = 0;  // the low-speed limit alone can end it
  o.LowSpeedBytes = 1;
  o.LowSpeedTimeSec = 1;
  const auto start = TClock::now();
  EXPECT_EQ(http::Get(Server.URL("/stall"), o).Error, TGetError::Timeout);
  EXPECT_GE(SecondsSince(start), 0.9);
}

// The cancel flag, set from another thread while data flows and while none does: with no
// time-out and a body that never ends, only the flag can end the transfer.
TEST_F(HttpGetTest, CancelEndsTheTransfer) {
  for (const char* path : {"/trickle", "/stall"}) {
    SCOPED_TRACE(path);
    std::atomic<bool> cancel{false};
    http::TGetOptions o = Quick();
    o.TotalTimeoutSec = 0;
    o.MaxBytes = 64u << 20;
    o.Cancelled = [&] { return cancel.load(); };
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      cancel = true;
    });
    const auto r = http::Get(Server.URL(path), o);
    setter.join();
    EXPECT_EQ(r.Error, TGetError::Cancelled);
    EXPECT_TRUE(r.Body.empty());
  }
}

TEST_F(HttpGetTest, WorkEventCanStopTheTransfer) {
  http::TGetOptions o = Quick();
  o.OnWork = [](int64_t count) { return count < 100000; };
  const auto r = http::Get(Server.URL("/body/1000000"), o);
  EXPECT_EQ(r.Error, TGetError::Cancelled);
  EXPECT_TRUE(r.Body.empty());
}

TEST_F(HttpGetTest, ClientKeepsWorkingAcrossGets) {
  http::THttpClient client;
  EXPECT_EQ(client.Get(Server.URL("/body/10"), Quick()).Body, PatternBody(10));
  EXPECT_EQ(client.Get(Server.URL("/missing"), Quick()).Error, TGetError::Status);
  http::TGetOptions fresh = Quick();
  fresh.FreshConnection = true;
  EXPECT_EQ(client.Get(Server.URL("/body/20"), fresh).Body, PatternBody(20));
}

class HttpsGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tls.Server().Get("/secret", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("over tls", "text/plain");
    });
    Tls.Server().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(Plain.URL("/plain"));
    });
    Tls.Server().Get("/up", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(Tls.URL("/secret"));
    });
    Plain.Server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("plain", "text/plain");
    });
    Plain.Server().Get("/up", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(Tls.URL("/secret"));
    });
    Tls.Start();
    Plain.Start();
  }
  http::TGetOptions WithCa() const {
    http::TGetOptions o;
    o.ConnectTimeoutSec = 2;
    o.TotalTimeoutSec = 10;
    o.CaFile = TTestHttpServer::CaFile();
    return o;
  }
  TTestHttpServer Tls{true};
  TTestHttpServer Plain;
};

TEST_F(HttpsGetTest, WorksWithTheTestCaAndFailsWithoutIt) {
  auto r = http::Get(Tls.URL("/secret"), WithCa());
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Body, "over tls");
  http::TGetOptions noCa = WithCa();
  noCa.CaFile.clear();
  r = http::Get(Tls.URL("/secret"), noCa);
  EXPECT_EQ(r.Error, TGetError::Tls) << r.Message;
  EXPECT_TRUE(r.Body.empty());
}

TEST_F(HttpsGetTest, NeverFromHttpsDownToHttp) {
  EXPECT_EQ(http::Get(Tls.URL("/down"), WithCa()).Error, TGetError::BadRedirect);
  EXPECT_EQ(Plain.Requests(), 0);
  EXPECT_EQ(http::Get(Tls.URL("/up"), WithCa()).Body, "over tls");
  EXPECT_EQ(http::Get(Plain.URL("/up"), WithCa()).Body, "over tls");
}

}  // namespace

// A download's GET: given headers go out, the reply's headers come before the body, the body
// goes to OnData (nothing kept in Body), and a chunked body without its last chunk fails.
TEST_F(HttpGetTest, ADownloadsBodyGoesToItsSinkAndIsWholeOnlyWithItsEnd) {
  http::TGetOptions o = Quick();
  o.Headers = {"Cookie: a=1; b=2", "Accept-Encoding: identity", "User-Agent: Page/2"};
  std::vector<std::string> lines;
  std::string sunk;
  o.OnHeaders = [&](const std::vector<std::string>& l) { lines = l; };
  o.OnData = [&](const char* data, size_t size) {
    sunk.append(data, size);
    return true;
  };
  auto r = http::Get(Server.URL("/echo"), o);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_TRUE(r.Body.empty());
  EXPECT_EQ(sunk, "a=1; b=2|identity|Page/2");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Seen: yes"), lines.end());

  sunk.clear();
  r = http::Get(Server.URL("/chunked"), o);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(sunk.size(), size_t(3) << 20);

  sunk.clear();
  r = http::Get(Server.URL("/chunked-cut"), o);
  EXPECT_EQ(r.Error, TGetError::Short) << http::ErrorName(r.Error) << " " << r.Message;

  // An empty body is a file of no bytes, no failure; false from the sink stops the transfer.
  EXPECT_TRUE(http::Get(Server.URL("/empty"), o).Ok());
  o.OnData = [](const char*, size_t) { return false; };
  EXPECT_EQ(http::Get(Server.URL("/body/100000"), o).Error, TGetError::Cancelled);
}
