// A download goes where its page could go: behind the login the user gave, on a site whose
// certificate the user accepted, with one request of the link; it is named as the page named
// it; nothing of it reaches a program started meanwhile; and what a page host killed in the
// middle of one left is removed by the next. Against local servers, under the test display.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gio/gio.h>

#include "WebTestSupport.h"
#include "platform/web/DownloadWindow.h"
#include "platform/web/Downloads.h"
#include "platform/web/PageDesktop.h"
#include "platform/web/WebBrowser.h"

extern char** environ;

using namespace webtest;
using web::TDownload;
using web::TDownloadEnd;
using web::TWebBrowser;

namespace fs = std::filesystem;

namespace {

std::string EndName(TDownloadEnd end) {
  switch (end) {
    case TDownloadEnd::Finished: return "finished";
    case TDownloadEnd::Unconfirmed: return "unconfirmed";
    case TDownloadEnd::Failed: return "failed";
    case TDownloadEnd::Cancelled: return "cancelled";
    case TDownloadEnd::Interrupted: return "interrupted";
  }
  return "?";
}

// A chunked body of n bytes in blocks of 10000.
void Chunked(httplib::Response& res, std::string body, const std::string& type = "application/octet-stream") {
  auto data = std::make_shared<std::string>(std::move(body));
  res.set_chunked_content_provider(type, [data](size_t offset, httplib::DataSink& sink) {
    if (offset >= data->size()) {
      sink.done();
      return true;
    }
    sink.write(data->data() + offset, std::min<size_t>(10000, data->size() - offset));
    return true;
  });
}

// Routes of a server whose pages the tests' downloads come from (plain or TLS).
struct TCounters {
  std::atomic<int> secretServed{0}, onceAsked{0}, exportAsked{0};
  std::atomic<bool> releaseSlow{false};
  std::atomic<uint64_t> slowSent{0};
};

void AddRoutes(httplib::Server& server, TCounters& c) {
  const std::string authorized = [] {
    gchar* b = g_base64_encode(reinterpret_cast<const guchar*>("ann:s3cret"), 10);
    std::string s = std::string("Basic ") + b;
    g_free(b);
    return s;
  }();
  // Behind a login: the page and its attachment, a chunked one.
  server.Get(R"(/private/(.*))", [&c, authorized](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") != authorized) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"Staff only\"");
      res.set_content("denied", "text/plain");
      return;
    }
    if (req.matches[1] == "index.html") {
      res.set_content("<html><head><title>Inside</title></head><body>inside</body></html>", "text/html");
      return;
    }
    ++c.secretServed;
    res.set_header("Content-Disposition", "attachment; filename=\"secret.bin\"");
    Chunked(res, Body(50000));
  });
  // A link good for one fetch.
  server.Get("/once.bin", [&c](const httplib::Request&, httplib::Response& res) {
    if (c.onceAsked++ > 0) {
      res.status = 410;
      res.set_content("gone", "text/plain");
      return;
    }
    res.set_header("Content-Disposition", "attachment; filename=\"once.bin\"");
    Chunked(res, Body(40000));
  });
  server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>Secure page</title></head><body>secure</body></html>", "text/html");
  });
  // An export made on request: gzip over chunks; and a plain file of a declared length.
  server.Get("/export.csv", [&c](const httplib::Request&, httplib::Response& res) {
    ++c.exportAsked;
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Content-Disposition", "attachment; filename=\"export.csv\"");
    Chunked(res, Gzip(Body(200000)), "text/csv");
  });
  server.Get("/plain.bin", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"plain.bin\"");
    res.set_content(Body(30000), "application/octet-stream");
  });
  // A page that saves what its script made.
  server.Get("/names.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>Blob page</title></head><body><script>"
                    "function go(href,name){var a=document.createElement('a');a.href=href;"
                    "if(name!==null)a.download=name;document.body.appendChild(a);a.click();}"
                    "</script></body></html>",
                    "text/html; charset=utf-8");
  });
  // Refusals: a whole error page, and one whose body stops short of its declared length, so
  // that the engine's own words would be of a cut connection.
  server.Get("/refused-whole.bin", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_header("Content-Disposition", "attachment; filename=\"refused-whole.bin\"");
    res.set_content("<html><body>not here</body></html>", "application/octet-stream");
  });
  server.Get("/refused-cut.bin", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_header("Content-Disposition", "attachment; filename=\"refused-cut.bin\"");
    res.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // the connection goes
      const std::string some(1000, 'e');
      sink.write(some.data(), some.size());
      return true;
    });
  });
  // A large file that comes slowly until released.
  server.Get("/slow.bin", [&c](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
    res.set_chunked_content_provider("application/octet-stream", [&c](size_t, httplib::DataSink& sink) {
      if (c.releaseSlow) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string block(16384, 's');
      sink.write(block.data(), block.size());
      c.slowSent += block.size();
      return true;
    });
  });
}

class DownloadSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/download-session-XXXXXX";
    folder = ::mkdtemp(tmpl);
    // The page host's notes of its transfers go to this test's own cache folder.
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    fs::create_directories(folder / "saved");
    browser = std::make_unique<TWebBrowser>();
    browser->OnDownload = [this](std::shared_ptr<TDownload> d) {
      downloads.push_back(d);
      d->OnEnded = [this, d](TDownloadEnd end, const std::string& reason) {
        ends.push_back(d->FileName() + " " + EndName(end) + (reason.empty() ? "" : " " + reason));
      };
    };
    gtk_widget_show(GTK_WIDGET(browser->Widget()));
    window = std::make_unique<TTestWindow>(GTK_WIDGET(browser->Widget()));
  }
  void TearDown() override {
    window.reset();
    browser.reset();
    StopServer();
    fs::remove_all(folder);
  }
  void StartServer(std::unique_ptr<httplib::Server> s, const std::string& scheme) {
    server = std::move(s);
    AddRoutes(*server, counters);
    port = server->bind_to_any_port("127.0.0.1");
    base = scheme + "://127.0.0.1:" + std::to_string(port);
    thread = std::thread([this] { server->listen_after_bind(); });
  }
  void StopServer() {
    if (!server) return;
    counters.releaseSlow = true;
    server->stop();
    thread.join();
    server.reset();
  }
  std::string URL(const std::string& path) const { return base + path; }
  std::shared_ptr<TDownload> NextDownload(size_t index) {
    EXPECT_TRUE(WaitUntil([&] { return downloads.size() > index; })) << "no download handed over";
    return downloads.size() > index ? downloads[index] : nullptr;
  }
  bool Ended(size_t n) { return WaitUntil([&] { return ends.size() >= n; }, 30.0); }
  std::string Saved(const std::string& name) const { return (folder / "saved" / name).string(); }

  fs::path folder;
  TCounters counters;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  std::string base;
  std::unique_ptr<TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
  std::vector<std::shared_ptr<TDownload>> downloads;
  std::vector<std::string> ends;
};

void CollectEntries(GtkWidget* w, std::vector<GtkWidget*>& out) {
  if (GTK_IS_ENTRY(w)) out.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) CollectEntries(GTK_WIDGET(l->data), out);
    g_list_free(children);
  }
}

}  // namespace

// The user logs in through our dialog; the chunked attachment behind the login then arrives
// whole with the one request the engine made, not a second one without the login.
TEST_F(DownloadSessionTest, AFileBehindTheLoginTheUserGaveArrivesWithOneRequest) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  browser->Navigate(URL("/private/index.html"));
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    return (dialog = ShownToplevel(GTK_TYPE_DIALOG)) != nullptr && gtk_widget_get_mapped(GTK_WIDGET(dialog));
  }));
  std::vector<GtkWidget*> entries;
  CollectEntries(GTK_WIDGET(dialog), entries);
  ASSERT_EQ(entries.size(), 2u);
  gtk_entry_set_text(GTK_ENTRY(entries[0]), "ann");
  gtk_entry_set_text(GTK_ENTRY(entries[1]), "s3cret");
  gtk_widget_grab_focus(entries[1]);
  SendKey(entries[1], GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Inside"; })) << browser->Title();

  browser->Navigate(URL("/private/secret.bin"));
  std::shared_ptr<TDownload> d = NextDownload(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->FileName(), "secret.bin");
  d->Start(Saved("secret.bin"));
  ASSERT_TRUE(Ended(1));
  // Chunked: saved, and not called whole, since nothing can tell it from one cut short.
  EXPECT_EQ(ends[0].rfind("secret.bin unconfirmed", 0), 0u) << ends[0];
  EXPECT_EQ(ReadAll(Saved("secret.bin")), Body(50000));
  EXPECT_EQ(counters.secretServed.load(), 1);
  EXPECT_EQ(FolderNames(folder / "saved"), std::vector<std::string>{"secret.bin"});
}

// A link that answers once: the file is what that one answer carried.
TEST_F(DownloadSessionTest, ALinkGoodForOneFetchIsAskedForOnce) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  browser->Navigate(URL("/once.bin"));
  std::shared_ptr<TDownload> d = NextDownload(0);
  ASSERT_TRUE(d);
  d->Start(Saved("once.bin"));
  ASSERT_TRUE(Ended(1));
  EXPECT_EQ(ends[0].rfind("once.bin unconfirmed", 0), 0u) << ends[0];
  EXPECT_EQ(ReadAll(Saved("once.bin")), Body(40000));
  EXPECT_EQ(counters.onceAsked.load(), 1);
}

// The user accepts a self-signed certificate on our certificate page; a gzip export over chunks
// from that site arrives decoded, not called whole; a plain file of a declared length is whole.
TEST_F(DownloadSessionTest, OnASiteWhoseCertificateTheUserAcceptedACompressedExportArrives) {
  using testsupport::Shell;
  if (Shell("command -v openssl").empty()) GTEST_SKIP() << "needs openssl";
  const std::string dir = folder.string();
  Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1");
  auto tls = std::make_unique<httplib::SSLServer>((dir + "/cert.pem").c_str(), (dir + "/key.pem").c_str());
  ASSERT_TRUE(tls->is_valid());
  StartServer(std::move(tls), "https");
  browser->Navigate(URL("/page.html"));
  ASSERT_TRUE(WaitUntil([&] { return RunScriptAndWait(*browser, "document.getElementById('continue') != null") == "true"; }));
  RunScriptAndWait(*browser, "document.getElementById('continue').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Secure page"; })) << browser->Title();

  browser->DownloadURL(URL("/export.csv"));
  std::shared_ptr<TDownload> d = NextDownload(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->FileName(), "export.csv");
  d->Start(Saved("export.csv"));
  ASSERT_TRUE(Ended(1));
  EXPECT_EQ(ends[0].rfind("export.csv unconfirmed", 0), 0u) << ends[0];
  EXPECT_EQ(ReadAll(Saved("export.csv")), Body(200000));
  EXPECT_EQ(counters.exportAsked.load(), 1);

  browser->DownloadURL(URL("/plain.bin"));
  std::shared_ptr<TDownload> plain = NextDownload(1);
  ASSERT_TRUE(plain);
  plain->Start(Saved("plain.bin"));
  ASSERT_TRUE(Ended(2));
  EXPECT_EQ(ends[1], "plain.bin finished");
  EXPECT_EQ(ReadAll(Saved("plain.bin")), Body(30000));
  EXPECT_EQ(FolderNames(folder / "saved"), (std::vector<std::string>{"export.csv", "plain.bin"}));
}

// A download the server refused fails by the server's status, whatever words the engine had
// for its end (a cut connection, or none), and leaves nothing under the chosen name.
TEST_F(DownloadSessionTest, ARefusedDownloadIsNamedByTheServersStatus) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  struct {
    const char* path;
    const char* end;
  } cases[] = {
      {"/refused-whole.bin", "refused-whole.bin failed 服务器返回错误 404"},
      {"/refused-cut.bin", "refused-cut.bin failed 服务器返回错误 503"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    browser->DownloadURL(URL(cases[i].path));
    std::shared_ptr<TDownload> d = NextDownload(i);
    ASSERT_TRUE(d);
    d->Start(Saved(d->FileName()));
    ASSERT_TRUE(Ended(i + 1));
    EXPECT_EQ(ends[i], cases[i].end);
  }
  EXPECT_TRUE(FolderNames(folder / "saved").empty()) << FolderNames(folder / "saved").front();
}

// What a script made and named is proposed under the page's name, not the page's title.
TEST_F(DownloadSessionTest, ABlobOrDataLinkIsProposedUnderTheNameThePageGave) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  browser->Navigate(URL("/names.html"));
  ASSERT_TRUE(WaitUntil([&] { return browser->Title() == "Blob page" && !browser->IsBusy(); }));
  struct {
    const char* script;
    const char* proposed;
  } cases[] = {
      {"go(URL.createObjectURL(new Blob(['x'],{type:'text/plain'})),'报告.txt')", "报告.txt"},
      {"go('data:text/plain,hello','数据.txt')", "数据.txt"},
      {"go(URL.createObjectURL(new Blob(['x'],{type:'text/plain'})),'../报告/a:b.txt')", "a_b.txt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    browser->RunScript(cases[i].script);
    std::shared_ptr<TDownload> d = NextDownload(i);
    ASSERT_TRUE(d) << cases[i].script;
    EXPECT_EQ(d->FileName(), cases[i].proposed) << cases[i].script;
    d->Cancel();
    ASSERT_TRUE(Ended(i + 1));
  }
}

// A program started while a download runs holds no descriptor of it: not the file being
// written, not the notes.
TEST_F(DownloadSessionTest, AProgramStartedDuringADownloadHoldsNothingOfIt) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  browser->DownloadURL(URL("/slow.bin"));
  std::shared_ptr<TDownload> d = NextDownload(0);
  ASSERT_TRUE(d);
  d->Start(Saved("slow.bin"));
  ASSERT_TRUE(WaitUntil([&] { return counters.slowSent.load() > 200000; }));
  Pump(0.3);
  // Started as a plain child inherits every descriptor not marked close-on-exec.
  pid_t child = 0;
  const char* argv[] = {"sleep", "30", nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::vector<std::string> held;
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  ASSERT_TRUE(testsupport::PollUntil([&] { return fs::exists(fds + "/0"); }, 5000));
  for (const auto& e : fs::directory_iterator(fds)) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (target.find(folder.string()) != std::string::npos) held.push_back(target);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(held.empty()) << held.front();
  counters.releaseSlow = true;
  ASSERT_TRUE(Ended(1));
}

// A page host killed in the middle of a transfer: the next one removes what it left (the
// engine's file renamed into our work folder when the host went) and is told of it.
TEST_F(DownloadSessionTest, WhatAPageHostKilledMidTransferLeftIsRemovedAndTold) {
  StartServer(std::make_unique<httplib::Server>(), "http");
  const std::string target = Saved("slow.bin");
  // The transfer runs in a process of its own: this test program, in the child's part below.
  pid_t child = 0;
  const std::string filter = "--gtest_filter=DownloadSessionChild.HoldsADownloadUntilKilled";
  const char* argv[] = {"self", filter.c_str(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back("QELM_TEST_DOWNLOAD_URL=" + URL("/slow.bin"));
  env.push_back("QELM_TEST_DOWNLOAD_TARGET=" + target);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(argv), envp.data()), 0);
  const fs::path notes = folder / "cache" / "qelm-downloads";
  auto noteThere = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(notes, ec))
      if (e.path().extension() == ".note") return true;
    return false;
  };
  ASSERT_TRUE(testsupport::PollUntil([&] { return noteThere() && counters.slowSent.load() > 300000; }, 60000));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The engine's network process renames its file into our folder when its host has gone.
  testsupport::PollUntil([&] {
    for (const auto& e : fs::directory_iterator(folder / "saved"))
      for (const auto& f : fs::directory_iterator(e.path())) if (f.path().filename() == "part") return true;
    return false;
  }, 5000);
  EXPECT_FALSE(FolderNames(folder / "saved").empty()) << "the killed host left nothing to remove";

  EXPECT_EQ(web::TakeInterruptedDownloads(), std::vector<std::string>{target});
  EXPECT_TRUE(FolderNames(folder / "saved").empty()) << FolderNames(folder / "saved").front();
  EXPECT_FALSE(fs::exists(target));
  // Told once.
  EXPECT_TRUE(web::TakeInterruptedDownloads().empty());

  // The window tells it.
  web::TDownloadWindow told(target, {}, {});
  told.Ended(TDownloadEnd::Interrupted, "页面进程意外退出，文件没有保存");
  EXPECT_EQ(told.Title(), "下载中断");
}

// The child's part of the test above: a download into the target, held until the process is killed.
TEST(DownloadSessionChild, HoldsADownloadUntilKilled) {
  const char* url = std::getenv("QELM_TEST_DOWNLOAD_URL");
  const char* target = std::getenv("QELM_TEST_DOWNLOAD_TARGET");
  if (!url || !target) GTEST_SKIP() << "runs as the child of the test above";
  TWebBrowser browser;
  std::shared_ptr<TDownload> d;
  browser.OnDownload = [&](std::shared_ptr<TDownload> download) {
    d = download;
    d->Start(target);
  };
  TTestWindow window(GTK_WIDGET(browser.Widget()));
  browser.DownloadURL(url);
  WaitUntil([] { return false; }, 120.0);
}

namespace {

void CollectLabels(GtkWidget* w, std::string& out) {
  if (GTK_IS_LABEL(w)) out += std::string(gtk_label_get_text(GTK_LABEL(w))) + "\n";
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) CollectLabels(GTK_WIDGET(l->data), out);
    g_list_free(children);
  }
}

// The texts of the open download window titled title.
std::string WindowTexts(const std::string& title) {
  std::string out;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        title == gtk_window_get_title(GTK_WINDOW(l->data)))
      CollectLabels(GTK_WIDGET(l->data), out);
  g_list_free(tops);
  return out;
}

}  // namespace

// The window's lines follow the transfer to each end: no "正在连接…" left above the end, bytes
// for a small file, and a file saved unchecked is said to be so.
TEST(DownloadWindowTest, EachEndingSaysWhatBecameOfTheFile) {
  struct {
    TDownloadEnd end;
    const char* reason;
    uint64_t received, total;
    const char* title;
    std::vector<std::string> lines;  // in the window
  } cases[] = {
      {TDownloadEnd::Finished, "", 31, 31, "下载完成", {"31 字节", "下载完成"}},
      {TDownloadEnd::Unconfirmed, "服务器没有告知文件的大小", 2048, 0, "下载结束",
       {"2.0 KB", "下载结束，无法确认文件是否完整（服务器没有告知文件的大小）"}},
      {TDownloadEnd::Failed, "服务器返回错误 401", 0, 0, "下载失败", {"下载失败：服务器返回错误 401"}},
      {TDownloadEnd::Cancelled, "", 5000, 100000, "已取消下载", {"已收到 4.9 KB，没有保存", "已取消下载，没有保存文件"}},
      {TDownloadEnd::Interrupted, "页面进程意外退出，文件没有保存", 0, 0, "下载中断",
       {"下载中断：页面进程意外退出，文件没有保存"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    web::TDownloadWindow window("/tmp/some/file.bin", {}, [] {});
    if (c.received > 0) window.Progress(c.received, c.total);
    window.Ended(c.end, c.reason);
    EXPECT_EQ(window.Title(), c.title);
    const std::string texts = WindowTexts(c.title);
    EXPECT_EQ(texts.find("正在连接"), std::string::npos) << texts;
    for (const std::string& line : c.lines) EXPECT_NE(texts.find(line + "\n"), std::string::npos) << line << " in\n" << texts;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
      if (GTK_IS_DIALOG(l->data) && c.title == std::string(gtk_window_get_title(GTK_WINDOW(l->data))))
        gtk_widget_destroy(GTK_WIDGET(l->data));
    g_list_free(tops);
  }
}

// The save question starts where the user saved last in this run.
TEST(SaveQuestionTest, StartsInTheFolderLastChosen) {
  char tmpl[] = "/tmp/save-question-XXXXXX";
  const std::string chosen = ::mkdtemp(tmpl);
  auto chooser = [] { return GTK_FILE_CHOOSER(ShownToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)); };
  std::vector<std::string> answers;
  web::ChooseSaveFile("另存为", "a.bin", false, [&](const std::string& p) { answers.push_back(p); });
  ASSERT_TRUE(WaitUntil([&] { return chooser() != nullptr; }));
  gtk_file_chooser_set_current_folder(chooser(), chosen.c_str());
  gtk_file_chooser_set_current_name(chooser(), "a.bin");
  ASSERT_TRUE(WaitUntil([&] {
    gchar* f = gtk_file_chooser_get_current_folder(chooser());
    const bool there = f && chosen == f;
    g_free(f);
    return there;
  }));
  gtk_dialog_response(GTK_DIALOG(chooser()), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 1 && chooser() == nullptr; }));
  EXPECT_EQ(answers[0], chosen + "/a.bin");

  web::ChooseSaveFile("另存为", "b.bin", false, [&](const std::string& p) { answers.push_back(p); });
  std::string start;
  WaitUntil([&] {
    gchar* f = chooser() ? gtk_file_chooser_get_current_folder(chooser()) : nullptr;
    start = f ? f : "";
    g_free(f);
    return !start.empty();
  });
  EXPECT_EQ(start, chosen);
  gtk_dialog_response(GTK_DIALOG(chooser()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }));
  std::filesystem::remove_all(chosen);
}
