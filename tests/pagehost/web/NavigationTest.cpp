// Typed addresses and reloads on the web engine, with a local server that counts each method and
// path: an address the page has moved on from opens again (not a refresh of the page on show),
// a form's answer is never posted again by a typed address, and a reload of the answer asks
// first in its own dialog (取消 sends nothing, 重新提交 sends once).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "pagehost/uURLFrm.h"
#include "pagehost/web/WebTestSupport.h"

using namespace pagehost;

using webtest::Has;
using webtest::WaitFor;
using webtest::Xdotool;

namespace {

// "/a" moves on to "/b" by itself on its first visit (as a link would); "/form" posts its form
// to "/answer" by itself on its first visit.
class TFormServer {
 public:
  TFormServer() {
    auto page = [](const std::string& title, const std::string& script) {
      return "<html><head><title>" + title + "</title></head><body><form method='post' action='/answer'>"
             "<input name='q' value='1'></form>" + script + "</body></html>";
    };
    server_.Get("/a", [this, page](const httplib::Request&, httplib::Response& res) {
      const bool first = Count("GET /a") == 1;
      res.set_content(page("A", first ? "<script>setTimeout(function(){location.href='/b'},0)</script>" : ""),
                      "text/html; charset=utf-8");
    });
    server_.Get("/b", [this, page](const httplib::Request&, httplib::Response& res) {
      Count("GET /b");
      res.set_content(page("B", ""), "text/html; charset=utf-8");
    });
    server_.Get("/form", [this, page](const httplib::Request&, httplib::Response& res) {
      const bool first = Count("GET /form") == 1;
      res.set_content(page("Form", first ? "<script>setTimeout(function(){document.forms[0].submit()},0)</script>" : ""),
                      "text/html; charset=utf-8");
    });
    server_.Get("/plain.txt", [this](const httplib::Request&, httplib::Response& res) {
      Count("GET /plain.txt");
      res.set_content("no title of its own", "text/plain; charset=utf-8");
    });
    server_.Post("/answer", [this, page](const httplib::Request&, httplib::Response& res) {
      Count("POST /answer");
      res.set_content(page("Answer", ""), "text/html; charset=utf-8");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TFormServer() {
    server_.stop();
    thread_.join();
  }
  int Requests(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_);
    return counts_[key];
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int Count(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_);
    return ++counts_[key];
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::map<std::string, int> counts_;
};

}  // namespace

TEST(NavigationTest, ATypedAddressOpensItAndAFormIsNeverPostedAgainUnasked) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
  TFormServer server;
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-navigation-test");
  ASSERT_TRUE(host.Created);
  TRecordingLink*& link = host.Link;
  auto shows = [&](const std::string& path) {
    PBrRecord r = host.Form->FindBr(1);
    return r && r->URLFrm && r->URLFrm->m_ShownAddress == server.URL(path) && !r->URLFrm->MainBrowser().IsBusy();
  };

  // A, which moved on to B: A typed with its scheme opens A; the server sees it asked for again.
  host.Open(1, server.URL("/a"), shell.Sheet.BrHandle());
  ASSERT_TRUE(WaitFor(app, [&] { return shows("/b"); })) << "the page never moved on to /b";
  host.Open(1, server.URL("/a"), 0);
  EXPECT_TRUE(WaitFor(app, [&] { return server.Requests("GET /a") == 2 && shows("/a"); }));
  EXPECT_EQ(server.Requests("GET /b"), 1) << "B was reloaded";

  // A form's answer: its page's address typed opens the form page; nothing is posted.
  host.Open(1, server.URL("/form"), 0);
  ASSERT_TRUE(WaitFor(app, [&] { return shows("/answer"); })) << "the form was never posted";
  ASSERT_EQ(server.Requests("POST /answer"), 1);

  // A refresh of the answer asks; 取消 sends nothing and ends the load.
  auto refresh = [&] {
    link->events.clear();
    host.Form->PostMessage(WM_BR_REF, 1, 0);
    std::string found;
    WaitFor(app, [&] {
      found = [] {
        std::string out;
        if (FILE* p = popen("xdotool search --onlyvisible --name '^重新提交表单$' 2>/dev/null", "r")) {
          char line[64];
          while (fgets(line, sizeof line, p)) out += line;
          pclose(p);
        }
        return out;
      }();
      return !found.empty();
    });
    return !found.empty();
  };
  ASSERT_TRUE(refresh()) << "no question before the form was sent again";
  Xdotool(app, "key Escape");
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "DownloadComplete 1"); })) << "the tab kept loading";
  app.ProcessMessages();
  EXPECT_EQ(server.Requests("POST /answer"), 1) << "取消 still posted";

  // 重新提交 sends it once.
  ASSERT_TRUE(refresh()) << "no question the second time";
  Xdotool(app, "key alt+r");
  EXPECT_TRUE(WaitFor(app, [&] { return server.Requests("POST /answer") == 2; }));
  EXPECT_TRUE(WaitFor(app, [&] { return shows("/answer"); }));

  // The form page's address typed over the answer: the form page, no post.
  host.Open(1, server.URL("/form"), 0);
  EXPECT_TRUE(WaitFor(app, [&] { return server.Requests("GET /form") == 2 && shows("/form"); }));
  EXPECT_EQ(server.Requests("POST /answer"), 2);

  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }, 5);
}

// A javascript: address runs in the page on show and is never told as the page's address; a
// page with no title of its own is titled by its own address, not left with the previous title.
TEST(NavigationTest, AScriptIsNoAddressAndAPageWithoutATitleIsNamedByItsAddress) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TFormServer server;
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-script-test");
  ASSERT_TRUE(host.Created);
  TRecordingLink*& link = host.Link;
  const std::string b = server.URL("/b");
  host.Open(1, b, shell.Sheet.BrHandle());
  ASSERT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 B " + b) && Has(link->events, "DownloadComplete 1"); }));

  link->events.clear();
  host.Open(1, "javascript:document.title='Ran';void(0)", 0);
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 Ran " + b); })) << ::testing::PrintToString(link->events);
  EXPECT_TRUE(Has(link->events, "DownloadComplete 1")) << "the tab kept spinning";
  EXPECT_TRUE(Has(link->events, "Address 1 " + b)) << "the address box kept the script";
  for (const std::string& e : link->events) EXPECT_EQ(e.find("javascript:"), std::string::npos) << e;
  PBrRecord r = host.Form->FindBr(1);
  EXPECT_EQ(r->URLFrm->MainBrowser().Address(), b);

  link->events.clear();
  const std::string plain = server.URL("/plain.txt");
  host.Open(1, plain, 0);
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 " + plain + " " + plain); }))
      << ::testing::PrintToString(link->events);

  // A file typed as a path, after a page with a title.
  host.Open(1, b, 0);
  ASSERT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 B " + b); }));
  const std::string file = std::filesystem::temp_directory_path() / "pagehost-script-test-notitle.txt";
  { std::ofstream(file) << "no title either"; }
  link->events.clear();
  host.Open(1, file, 0);
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "Title 1 file://" + file + " file://" + file); }))
      << ::testing::PrintToString(link->events);
  std::filesystem::remove(file);

  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }, 5);
}

// window.open('') asks the shell for a blank tab; the engine opens no window of its own.
TEST(NavigationTest, WindowOpenWithoutAnAddressAsksForABlankTab) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  webtest::TLocalServer server;
  server.Add("/opener.html", "<html><head><title>Opener</title></head><body><script>window.open('')</script></body></html>");
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-blank-test");
  ASSERT_TRUE(host.Created);
  TRecordingLink*& link = host.Link;
  host.Open(1, server.URL("/opener.html"), shell.Sheet.BrHandle());
  EXPECT_TRUE(WaitFor(app, [&] { return link && Has(link->events, "NewURL about:blank"); }))
      << (link ? ::testing::PrintToString(link->events) : std::string("no link"));
  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }, 5);
}

// A server that accepts the connection and never answers: the status bar says whom the load
// waits for, and after the wait (shortened here by the test setting) the load ends on the error
// page with the time-out reason, its tab no longer loading.
TEST(NavigationTest, AServerThatNeverAnswersEndsOnTheTimeOutPage) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  // Accepts and reads, never writes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/never";
  ::setenv("QELM_SERVER_WAIT_MS", "3000", 1);

  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-timeout-test");
  ASSERT_TRUE(host.Created);
  TRecordingLink*& link = host.Link;
  host.Open(1, url, shell.Sheet.BrHandle());
  EXPECT_TRUE(WaitFor(app, [&] { return link && Has(link->events, "Status 1 正在等待 127.0.0.1 的响应..."); }))
      << (link ? ::testing::PrintToString(link->events) : std::string());
  EXPECT_FALSE(Has(link->events, "DownloadComplete 1"));
  EXPECT_TRUE(WaitFor(app, [&] { return Has(link->events, "DownloadComplete 1"); }, 30)) << "the tab still spins";
  EXPECT_TRUE(Has(link->events, "Title 1 " + url + " " + url)) << ::testing::PrintToString(link->events);
  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }, 5);
  ::close(listener);
}

// The first page of a tab without a title of its own: the engine tells no title at all, and the
// tab is named by the page's address once it has loaded.
TEST(NavigationTest, AFirstPageWithoutATitleIsNamedByItsAddress) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  webtest::TLocalServer server;
  server.Add("/untitled.html", "<html><body>no title</body></html>");
  vcl::TApplication app(vcl::TBackendKind::Gtk);
  webtest::TShellWindow shell;
  webtest::TInProcessHost host(app, "pagehost-untitled-test");
  ASSERT_TRUE(host.Created);
  TRecordingLink*& link = host.Link;
  const std::string url = server.URL("/untitled.html");
  host.Open(1, url, shell.Sheet.BrHandle());
  EXPECT_TRUE(WaitFor(app, [&] { return link && Has(link->events, "Title 1 " + url + " " + url); }))
      << (link ? ::testing::PrintToString(link->events) : std::string());
  host.Form->PostMessage(WM_BR_CLOSEBR, 1, 0);
  WaitFor(app, [&] { return !shell.Sheet.HasPlug(); }, 5);
}
