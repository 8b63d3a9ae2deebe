// What the page control does where the engine alone would leave the user without a word: a
// navigation that is a file becomes a download that asks its owner and writes the chosen file
// only whole; a failed load shows a Chinese error page that is no history entry of its own; a
// page without a declared charset is read as GBK; the engine's own menu speaks Chinese. Against a
// local server, under the test display.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "WebTestSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/web/DownloadWindow.h"
#include "platform/web/Downloads.h"
#include "platform/web/ErrorPage.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/WebContext.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

using namespace webtest;
using web::TDownload;
using web::TDownloadEnd;
using web::TWebBrowser;

namespace fs = std::filesystem;

namespace {

class PageLoadsTest : public testing::Test {
 protected:
  void SetUp() override {
    server.set_keep_alive_max_count(1);
    server.Get("/title.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Before</title></head><body>before</body></html>", "text/html");
    });
    // A zip by its type alone, one by an attachment header under an address without a name,
    // and a page the server wants saved.
    server.Get("/files/plain.zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Body(70000), "application/zip");
    });
    server.Get("/get", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename=\"report-" + req.get_param_value("id") + ".zip\"");
      res.set_content(Body(1000), "application/octet-stream");
    });
    server.Get("/saved.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment");
      res.set_content("<html><body>keep me</body></html>", "text/html");
    });
    // Announces 100000 bytes and closes the connection after 5000.
    server.Get("/cut.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= 5000) return false;
                                 const std::string part = Body(5000);
                                 sink.write(part.data(), part.size());
                                 return true;
                               });
    });
    // Chunked bodies of 50000 bytes: one that ends with its last chunk, one whose connection
    // closes before it; gzip bodies of 200000, whole and cut in the middle of the compressed
    // stream (the transport itself ends properly).
    for (const bool whole : {true, false}) {
      server.Get(whole ? "/chunked-whole" : "/chunked-cut", [whole](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"chunked.bin\"");
        res.set_chunked_content_provider("application/octet-stream", [whole](size_t offset, httplib::DataSink& sink) {
          if (offset >= 50000) {
            if (!whole) return false;  // closed without the last chunk
            sink.done();
            return true;
          }
          const std::string part = Body(50000).substr(offset, 10000);
          sink.write(part.data(), part.size());
          return true;
        });
      });
      // A compressed body of a declared length whose connection closes half way.
      server.Get("/gzip-short", [](const httplib::Request&, httplib::Response& res) {
        auto gz = std::make_shared<std::string>(Gzip(Body(2000000)));
        res.set_header("Content-Encoding", "gzip");
        res.set_header("Content-Disposition", "attachment; filename=\"short.txt\"");
        // Not a text type: the server sends these bytes as they are, without a second encoding.
        res.set_content_provider(gz->size(), "application/octet-stream", [gz](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset >= gz->size() / 2) return false;
          sink.write(gz->data() + offset, std::min<size_t>(4096, gz->size() / 2 - offset));
          return true;
        });
      });
      server.Get(whole ? "/gzip-whole" : "/gzip-cut", [whole](const httplib::Request&, httplib::Response& res) {
        std::string gz = Gzip(Body(200000));
        if (!whole) gz.resize(gz.size() / 2);
        res.set_header("Content-Encoding", "gzip");
        res.set_header("Content-Disposition", "attachment; filename=\"big.txt\"");
        res.set_content(gz, "text/plain");
      });
    }
    // An attachment named by the header's UTF-8 form (percent-encoded, as servers send it).
    server.Get("/named", [](const httplib::Request& req, httplib::Response& res) {
      gchar* encoded = g_uri_escape_string(req.get_param_value("n").c_str(), nullptr, FALSE);
      res.set_header("Content-Disposition", std::string("attachment; filename*=UTF-8''") + encoded);
      g_free(encoded);
      res.set_content(Body(3000), "application/octet-stream");
    });
    server.Get(R"(/dl/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Body(3000), "application/octet-stream");
    });
    server.Get("/upload.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body style='margin:0'><input type='file' accept='image/png' "
                      "style='display:block;width:400px;height:300px'></body></html>",
                      "text/html; charset=utf-8");
    });
    // A page that saves a PDF it made itself, as the engine's PDF viewer does.
    server.Get("/makes-pdf.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>季度报告</title></head><body><script>"
                      "function save(){var a=document.createElement('a');"
                      "a.href=URL.createObjectURL(new Blob(['%PDF-1.4 x'],{type:'application/pdf'}));"
                      "a.download='';document.body.appendChild(a);a.click();}</script></body></html>",
                      "text/html; charset=utf-8");
    });
    // GBK bytes with no charset anywhere, and UTF-8 bytes that declare theirs.
    server.Get("/gbk.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(rtl::Utf8ToGbk("<html><head><title>中文标题</title></head><body>正文</body></html>"), "text/html");
    });
    server.Get("/utf8.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><meta charset=\"utf-8\"><title>统一码页面</title></head><body></body></html>",
                      "text/html");
    });
    // A redirect loop: the engine gives up after 20.
    server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });

    folder = fs::temp_directory_path() / ("page-loads-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    browser = std::make_unique<TWebBrowser>();
    browser->OnTitleChanged = [this](const std::string& t) { titles.push_back(t); };
    browser->OnLoadFinished = [this](const std::string&) { ++finished; };
    browser->OnLoadFailed = [this](const std::string& url, const std::string& reason) {
      failures.push_back(url + " " + reason);
    };
    browser->OnDownload = [this](std::shared_ptr<TDownload> d) {
      downloads.push_back(d);
      d->OnEnded = [this, d](TDownloadEnd end, const std::string& reason) {
        ends.push_back(d->FileName() + (end == TDownloadEnd::Finished      ? " finished"
                                        : end == TDownloadEnd::Unconfirmed ? " unconfirmed " + reason
                                        : end == TDownloadEnd::Cancelled   ? " cancelled"
                                                                           : " failed " + reason));
      };
    };
    gtk_widget_show(GTK_WIDGET(browser->Widget()));
    window = std::make_unique<TTestWindow>(GTK_WIDGET(browser->Widget()));
  }
  void TearDown() override {
    window.reset();
    browser.reset();
    server.stop();
    thread.join();
    fs::remove_all(folder);
  }

  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  void Load(const std::string& path) {
    const int before = finished;
    browser->Navigate(URL(path));
    ASSERT_TRUE(WaitUntil([&] { return finished > before && !browser->IsBusy(); })) << path;
  }
  // The next download the page hands over.
  std::shared_ptr<TDownload> NextDownload(size_t index) {
    EXPECT_TRUE(WaitUntil([&] { return downloads.size() > index; })) << "no download handed over";
    return downloads.size() > index ? downloads[index] : nullptr;
  }
  bool Ended(size_t n) { return WaitUntil([&] { return ends.size() >= n; }, 20.0); }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  fs::path folder;
  std::unique_ptr<TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
  std::vector<std::string> titles, failures, ends;
  std::vector<std::shared_ptr<TDownload>> downloads;
  int finished = 0;
};

}  // namespace

TEST_F(PageLoadsTest, FilesTheEngineDoesNotShowAskWhereToGoAndLandWholeUnderTheChosenName) {
  struct {
    const char* path;
    const char* proposed;  // the name the owner is offered
    size_t size;
    const char* end;  // a page comes compressed: saved, its end unchecked
  } cases[] = {
      {"/files/plain.zip", "plain.zip", 70000, " finished"},
      {"/get?id=7", "report-7.zip", 1000, " finished"},
      {"/saved.html", "saved.html", 33, " unconfirmed 文件经过压缩传送"},
  };
  Load("/title.html");
  for (size_t i = 0; i < std::size(cases); ++i) {
    browser->Navigate(URL(cases[i].path));
    std::shared_ptr<TDownload> d = NextDownload(i);
    ASSERT_TRUE(d) << cases[i].path;
    EXPECT_EQ(d->FileName(), cases[i].proposed);
    d->Start((folder / ("chosen-" + std::to_string(i))).string());
    ASSERT_TRUE(Ended(i + 1)) << cases[i].path;
    EXPECT_EQ(ends[i], std::string(cases[i].proposed) + cases[i].end);
    EXPECT_EQ(fs::file_size(folder / ("chosen-" + std::to_string(i))), cases[i].size) << cases[i].path;
  }
  EXPECT_EQ(ReadAll(folder / "chosen-0"), Body(70000));
  // Nothing but the chosen files: no temporary file stays, nothing went to the home folder.
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"chosen-0", "chosen-1", "chosen-2"}));
  // The page on show stays the one before.
  EXPECT_EQ(browser->Address(), URL("/title.html"));
}

TEST_F(PageLoadsTest, ASecondDownloadOfAnExistingNameReplacesItAndTwoAtOnceKeepTheirOwnFiles) {
  const fs::path target = folder / "plain.zip";
  std::ofstream(target) << "the earlier file";
  browser->DownloadURL(URL("/files/plain.zip"));
  browser->DownloadURL(URL("/get?id=2"));
  std::shared_ptr<TDownload> first = NextDownload(0), second = NextDownload(1);
  ASSERT_TRUE(first && second);
  // Each is told by its own address, whichever comes first.
  if (first->FileName() != "plain.zip") std::swap(first, second);
  EXPECT_EQ(first->FileName(), "plain.zip");
  EXPECT_EQ(second->FileName(), "report-2.zip");
  first->Start(target.string());
  second->Start((folder / "report-2.zip").string());
  ASSERT_TRUE(Ended(2));
  EXPECT_EQ(ReadAll(target), Body(70000));
  EXPECT_EQ(ReadAll(folder / "report-2.zip"), Body(1000));
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"plain.zip", "report-2.zip"}));
}

TEST_F(PageLoadsTest, ACutOffOrCancelledTransferLeavesNothingUnderTheChosenName) {
  // A file of that name stays as it was.
  const fs::path kept = folder / "cut.bin";
  std::ofstream(kept) << "keep";
  browser->DownloadURL(URL("/cut.bin"));
  std::shared_ptr<TDownload> cut = NextDownload(0);
  ASSERT_TRUE(cut);
  cut->Start(kept.string());
  ASSERT_TRUE(Ended(1));
  EXPECT_EQ(ends[0].rfind("cut.bin failed ", 0), 0u) << ends[0];
  EXPECT_EQ(ReadAll(kept), "keep");

  browser->Navigate(URL("/files/plain.zip"));
  std::shared_ptr<TDownload> cancelled = NextDownload(1);
  ASSERT_TRUE(cancelled);
  cancelled->Cancel();
  ASSERT_TRUE(Ended(2));
  EXPECT_EQ(ends[1], "plain.zip cancelled");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"cut.bin"});
}

// A long Chinese name (40 characters, 120 bytes) lands whole under that name, and the
// temporary file is never cut from it; a name with a direction override is proposed without it.
TEST_F(PageLoadsTest, AttachmentNamesAreProposedCleanAndALongChineseOneLandsWhole) {
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "报";
  longName += ".zip";
  gchar* q = g_uri_escape_string(longName.c_str(), nullptr, FALSE);
  struct {
    std::string path, proposed;
  } cases[] = {
      {std::string("/named?n=") + q, longName},
      // The engine makes an override "_" itself, in the header's name and the address's.
      {"/dl/invoice%E2%80%AEfdp.exe", "invoice_fdp.exe"},
  };
  g_free(q);
  for (size_t i = 0; i < std::size(cases); ++i) {
    browser->DownloadURL(URL(cases[i].path));
    std::shared_ptr<TDownload> d = NextDownload(i);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FileName(), cases[i].proposed);
    d->Start((folder / cases[i].proposed).string());
    ASSERT_TRUE(Ended(i + 1)) << "the transfer never ended: " << cases[i].proposed;
    EXPECT_EQ(ends[i], cases[i].proposed + " finished");
    EXPECT_EQ(ReadAll(folder / cases[i].proposed), Body(3000));
  }
  // No hidden temporary file stays behind.
  EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"invoice_fdp.exe", longName}));
}

TEST_F(PageLoadsTest, APdfThePageSavesItselfIsProposedUnderThePagesTitle) {
  Load("/makes-pdf.html");
  browser->RunScript("save()");
  std::shared_ptr<TDownload> d = NextDownload(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->FileName(), "季度报告.pdf");
  d->Cancel();
  ASSERT_TRUE(Ended(1));
}

// Whole only when the end was seen. A chunked body and a compressed one end alike cut or whole
// (the engine reports both as ended, also a compressed one short of its declared length): saved
// as they came, never called whole, with the reason why not. (An identity body cut short fails:
// the test above.)
TEST_F(PageLoadsTest, ABodyWhoseEndNothingCanCheckIsNeverCalledWholeAndACutOneOfALengthFails) {
  struct {
    const char* path;
    const char* target;
    const char* end;
    std::string content;  // what the target holds afterwards
  } cases[] = {
      {"/chunked-cut", "chunked.bin", "unconfirmed 服务器没有告知文件的大小", Body(50000)},
      {"/gzip-cut", "big.txt", "unconfirmed 文件经过压缩传送", ""},
      {"/chunked-whole", "chunked.bin", "unconfirmed 服务器没有告知文件的大小", Body(50000)},
      {"/gzip-whole", "big.txt", "unconfirmed 文件经过压缩传送", Body(200000)},
      // The engine does not fail it when the server closes its connection: the length is of
      // the compressed bytes, which no one counts.
      {"/gzip-short", "short.txt", "unconfirmed 文件经过压缩传送", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    browser->DownloadURL(URL(cases[i].path));
    std::shared_ptr<TDownload> d = NextDownload(i);
    ASSERT_TRUE(d);
    d->Start((folder / cases[i].target).string());
    ASSERT_TRUE(Ended(i + 1));
    EXPECT_EQ(ends[i], std::string(cases[i].target) + " " + cases[i].end);
    if (!cases[i].content.empty()) {
      const std::string held = ReadAll(folder / cases[i].target);
      EXPECT_TRUE(held == cases[i].content) << held.size() << " bytes, not " << cases[i].content.size();
    }
    // Nothing but the chosen files: the work folders went.
    for (const std::string& name : FolderNames(folder)) EXPECT_EQ(name.rfind(".qelm-", 0), std::string::npos) << name;
  }
}

namespace {

// The upload chooser on show, if any.
GtkWidget* OpenFileChooser() {
  GtkWindow* chooser = ShownToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  return chooser ? GTK_WIDGET(chooser) : nullptr;
}

}  // namespace

// The chooser of a page's upload field is modal, in Chinese, and goes when its page goes.
TEST_F(PageLoadsTest, TheUploadChooserIsModalAndClosesWithItsPage) {
  Load("/upload.html");
  Pump(0.3);
  SendClick(GTK_WIDGET(browser->Widget()), 100, 100);
  ASSERT_TRUE(WaitUntil([] { return OpenFileChooser() != nullptr; })) << "no chooser";
  GtkWidget* chooser = OpenFileChooser();
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
  EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(chooser))), "选择要上传的文件");
  window.reset();
  browser.reset();
  EXPECT_TRUE(WaitUntil([] { return OpenFileChooser() == nullptr; }, 5.0)) << "the chooser outlived its page";
}

TEST_F(PageLoadsTest, AFailedLoadShowsTheErrorPageInItsEntryAndTheOwnerHearsOnlyTheFailure) {
  Load("/title.html");
  // Two failures in a row, each named on its page.
  const TClosedPort closed;
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/a";
  const std::string unknown = "http://no-such-host.invalid/b";
  for (const std::string& url : {refused, unknown}) {
    titles.clear();
    const size_t before = failures.size();
    browser->Navigate(url);
    ASSERT_TRUE(WaitUntil([&] { return failures.size() > before; }, 30.0)) << url;
    ASSERT_TRUE(WaitUntil([&] {
      return RunScriptAndWait(*browser, "document.body ? document.body.innerText : ''").find(url) != std::string::npos;
    })) << url;
    EXPECT_EQ(browser->Address(), url);
    EXPECT_EQ(RunScriptAndWait(*browser, "document.title"), "无法显示网页");
    // The error page's own title is no page's title.
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), "无法显示网页") == titles.end());
  }
  EXPECT_NE(failures[0].find("服务器拒绝了连接"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("找不到服务器"), std::string::npos) << failures[1];
  // Back goes to the failed page before, then to the page before it: no entry of its own.
  ASSERT_TRUE(browser->CanGoBack());
  browser->GoBack();
  ASSERT_TRUE(WaitUntil([&] {
    return !browser->IsBusy() &&
           RunScriptAndWait(*browser, "document.body ? document.body.innerText : ''").find(refused) != std::string::npos;
  })) << browser->Address();
  browser->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return browser->Address() == URL("/title.html") && browser->Title() == "Before"; }))
      << browser->Address();
  EXPECT_FALSE(browser->CanGoBack());
}

TEST_F(PageLoadsTest, APageWithoutACharsetIsReadAsGbkAndADeclaredOneAsDeclared) {
  Load("/gbk.html");
  EXPECT_TRUE(WaitUntil([&] { return browser->Title() == "中文标题"; })) << browser->Title();
  Load("/utf8.html");
  EXPECT_TRUE(WaitUntil([&] { return browser->Title() == "统一码页面"; })) << browser->Title();
}

TEST_F(PageLoadsTest, ARedirectLoopIsNamedInChinese) {
  Load("/title.html");
  const std::string url = URL("/loop");
  const size_t before = failures.size();
  browser->Navigate(url);
  ASSERT_TRUE(WaitUntil([&] { return failures.size() > before; }, 30.0)) << url;
  EXPECT_NE(failures.back().find("重定向次数过多"), std::string::npos) << failures.back();
  ASSERT_TRUE(WaitUntil([&] {
    return RunScriptAndWait(*browser, "document.body ? document.body.innerText : ''").find("重定向次数过多") !=
           std::string::npos;
  }));
  EXPECT_EQ(RunScriptAndWait(*browser, "document.body.innerText").find("redirection"), std::string::npos);
}

// Every reason is Chinese: the engine's own words, which may be English, are never shown.
TEST(PageTextsTest, ReasonsOfFailuresAreAllChinese) {
  struct {
    GQuark domain;
    int code;
    const char* has;
  } cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "拒绝"},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "超时"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "找不到服务器"},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "证书"},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "不可达"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, "不支持"},
      {G_IO_ERROR, G_IO_ERROR_FAILED, "无法打开网页"},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, "端口"},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, "中止"},
      {WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK, "下载失败"},
      {g_quark_from_static_string("WebKitInternal"), 0, "重定向"},
  };
  for (const auto& c : cases) {
    const std::string message = c.has == std::string("重定向") ? "Load cannot follow more than 20 redirections" : "Something odd";
    const std::string reason = web::LoadErrorReason(g_quark_to_string(c.domain), c.code, message);
    EXPECT_NE(reason.find(c.has), std::string::npos) << c.has << ": " << reason;
    for (const char* english : {"Something", "redirections"}) EXPECT_EQ(reason.find(english), std::string::npos) << reason;
  }
}

// A load the engine cancelled by itself is asked for again once, and only a plain one: not a
// second time, not a form's post, not after the user's stop or the server wait's, not another
// address than the one asked for, not another failure.
TEST(PageTextsTest, OnlyAPlainLoadTheEngineCancelledByItselfIsAskedForAgainOnce) {
  const std::string io = g_quark_to_string(G_IO_ERROR), page = "https://127.0.0.1:8443/a";
  struct {
    const char* name;
    web::TFailedLoad load;
    bool again;
  } cases[] = {
      {"a GET the engine cancelled", {io, G_IO_ERROR_CANCELLED, page, page, "", false}, true},
      {"the same address another time", {io, G_IO_ERROR_CANCELLED, page, page, page, false}, false},
      {"after an earlier page's retry", {io, G_IO_ERROR_CANCELLED, page, page, "https://127.0.0.1:8443/b", false}, true},
      {"a form's post", {io, G_IO_ERROR_CANCELLED, page, "", "", false}, false},
      {"the user's stop", {io, G_IO_ERROR_CANCELLED, page, page, "", true}, false},
      {"the engine's own cancel word for a stop",
       {g_quark_to_string(WEBKIT_NETWORK_ERROR), WEBKIT_NETWORK_ERROR_CANCELLED, page, page, "", false}, false},
      {"another address than asked (a redirect's)", {io, G_IO_ERROR_CANCELLED, page + "/moved", page, "", false}, false},
      {"another failure", {io, G_IO_ERROR_TIMED_OUT, page, page, "", false}, false},
      {"no address", {io, G_IO_ERROR_CANCELLED, "", "", "", false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::AskAgainAfterEngineCancel(c.load), c.again) << c.name;
}

// The engine's own cancel of a page load, made on purpose by a scheme of the test's that ends
// its first requests as cancelled: a page asked for again once shows; one cancelled every time
// is told once, after one more try.
TEST(EngineCancelTest, APageLoadTheEngineCancelledIsAskedForAgainOnceThenTold) {
  struct TScheme {
    std::map<std::string, int> asked;
  };
  static TScheme scheme;
  static bool registered = false;
  if (!registered) {
    registered = true;
    webkit_web_context_register_uri_scheme(
        web::detail::SharedWebContext(), "qelm-cancel",
        [](WebKitURISchemeRequest* request, gpointer) {
          const std::string path = webkit_uri_scheme_request_get_path(request);
          const int n = ++scheme.asked[path];
          if (path == "/always" || n == 1) {
            GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
            webkit_uri_scheme_request_finish_error(request, e);
            g_error_free(e);
            return;
          }
          static const char page[] = "<html><head><title>Second time</title></head><body>here</body></html>";
          GInputStream* in = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
          webkit_uri_scheme_request_finish(request, in, sizeof page - 1, "text/html");
          g_object_unref(in);
        },
        nullptr, nullptr);
  }
  TWebBrowser browser;
  std::vector<std::string> failed, finished;
  browser.OnLoadFailed = [&](const std::string& u, const std::string& why) { failed.push_back(u + " " + why); };
  browser.OnLoadFinished = [&](const std::string& u) { finished.push_back(u); };
  gtk_widget_show(GTK_WIDGET(browser.Widget()));
  TTestWindow window(GTK_WIDGET(browser.Widget()));

  browser.Navigate("qelm-cancel://test/once");
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Second time" || !failed.empty(); })) << browser.Title();
  EXPECT_EQ(browser.Title(), "Second time");
  EXPECT_TRUE(failed.empty()) << failed.front();
  EXPECT_EQ(scheme.asked["/once"], 2);

  browser.Navigate("qelm-cancel://test/always");
  ASSERT_TRUE(WaitUntil([&] { return !failed.empty(); })) << "the user was never told";
  Pump(0.5);
  EXPECT_EQ(failed.size(), 1u);
  EXPECT_EQ(scheme.asked["/always"], 2) << "asked again more than once";
}

TEST(PageTextsTest, TheErrorPageNamesTheAddressAndTheReasonEscaped) {
  const std::string html = web::ErrorPageHtml("http://x.test/?a=<script>&b=1", "原因 & 结果");
  EXPECT_NE(html.find("http://x.test/?a=&lt;script&gt;&amp;b=1"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("原因 &amp; 结果"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(PageTextsTest, ADownloadsNameIsTheAddressesLastSegmentMadeAPlainFileName) {
  struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://a.test/files/plain.zip", "plain.zip"},
      {"http://a.test/files/a%20b%E5%9B%BE.zip?x=1#y", "a b图.zip"},
      {"http://a.test/x/%2E%2E%2Fetc%2Fpasswd", "_etc_passwd"},
      {"http://a.test/", "download"},
      {"http://a.test", "download"},
      {"http://a.test/..", "download"},
      // Bytes that are not UTF-8: GBK when they are GBK, else each one "_".
      {"http://a.test/%B1%A8%B8%E6.doc", "报告.doc"},
      {"http://a.test/a%FF%FEb.txt", "a__b.txt"},
      // Format characters go: an override would show "invoiceexe.pdf" for an .exe.
      {"http://a.test/invoice%E2%80%AEfdp.exe", "invoicefdp.exe"},
      {"http://a.test/%E2%80%8Fa%E2%81%A6b%E2%81%A9%E2%80%AAc%E2%80%AC%E2%80%8B.zip", "abc.zip"},
      {"http://a.test/%C2%85x%C2%9Fy", "_x_y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(web::SafeFileName(web::AddressLastSegment(c.url), "download"), c.name) << c.url;
    EXPECT_EQ(web::ProposedFileName(c.url, "download"), c.name) << c.url;
  }
}

TEST(PageTextsTest, APageSavedAsAFileIsNamedByItsTitleOrItsAddressWithTheRightExtension) {
  struct {
    const char* title;
    const char* address;
    const char* extension;
    const char* name;
  } cases[] = {
      {"季度报告", "blob:http://a.test/2b9c6f0e-4d1a-4d8e-9a51-0c3f7e1d2a44", ".pdf", "季度报告.pdf"},
      {"report.pdf", "http://a.test/files/report.pdf", ".pdf", "report.pdf"},
      {"REPORT.PDF", "http://a.test/", ".pdf", "REPORT.PDF"},
      {"", "http://a.test/docs/index.html", ".mhtml", "index.mhtml"},
      {"", "http://a.test/docs/index.html", ".html", "index.html"},
      {"", "http://a.test", ".mhtml", "page.mhtml"},
      {"\xE2\x80\xAE", "http://a.test/", ".mhtml", "page.mhtml"},
      {"a\xE2\x80\xAE" "fdp.exe", "http://a.test/", ".pdf", "afdp.exe.pdf"},
      {"Notes", "http://a.test/", "", "Notes"},
  };
  for (const auto& c : cases) EXPECT_EQ(web::PageFileName(c.title, c.address, c.extension), c.name) << c.title;
  EXPECT_EQ(web::ExtensionForType("application/pdf"), ".pdf");
  EXPECT_EQ(web::ExtensionForType("Text/HTML; charset=utf-8"), ".html");
  EXPECT_EQ(web::ExtensionForType("application/x-unknown"), "");
}

TEST(PageTextsTest, TheDownloadWindowTellsAmountsWithOrWithoutASizeAndTheSpeedOfTheLastSeconds) {
  EXPECT_EQ(web::DownloadAmountText(1572864, 314572800), "1.5 MB / 300.0 MB (0%)");
  EXPECT_EQ(web::DownloadAmountText(314572800, 314572800), "300.0 MB / 300.0 MB (100%)");
  EXPECT_EQ(web::DownloadAmountText(1536, 0), "1.5 KB");
  // A small file in bytes, not "0.0 KB / 0.0 KB".
  EXPECT_EQ(web::DownloadAmountText(31, 31), "31 字节 / 31 字节 (100%)");
  EXPECT_EQ(web::DownloadAmountText(512, 0), "512 字节");
  // The window's percentage is the status bar's, on a large file too.
  EXPECT_EQ(web::DownloadPercent(uint64_t(10737418), uint64_t(1) << 30), 0);
  EXPECT_EQ(web::DownloadPercent(uint64_t(10737419), uint64_t(1) << 30), 1);
  EXPECT_EQ(web::DownloadPercent(uint64_t(1) << 62, uint64_t(1) << 62), 100);
  EXPECT_EQ(web::DownloadAmountText(uint64_t(3) << 30, 0), "3.00 GB");
  EXPECT_EQ(web::DownloadSpeedText(870400), "850 KB/秒");
  EXPECT_EQ(web::DownloadSpeedText(1258291), "1.2 MB/秒");
  // 1 MB a second for a while, then a stall: the rate follows the last seconds, not the start.
  web::TSpeedMeter meter;
  for (uint64_t t = 0; t <= 4000; t += 500) meter.Add(t, t * 1048576 / 1000);
  EXPECT_EQ(meter.BytesPerSecond(), 1048576u);
  for (uint64_t t = 4500; t <= 10000; t += 500) meter.Add(t, uint64_t(4) << 20);
  EXPECT_EQ(meter.BytesPerSecond(), 0u);
}

TEST(PageTextsTest, TheDownloadFolderIsTheDesktopsOrDownloadsInTheHomeFolderMadeWhenMissing) {
  const std::string folder = web::DownloadFolder();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(folder, std::string(g_get_home_dir()));
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

namespace {

std::string LabelOf(WebKitContextMenuItem* item) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const char* label = action ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  return label ? label : "";
}

}  // namespace

// The engine's menu as its catalogue leaves it: English where a label has no translation.
TEST(EngineMenuTest, EnglishLabelsGetOursAndOnesWeHaveNoWordsForLeave) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                       WEBKIT_CONTEXT_MENU_ACTION_COPY, "复制(_C)"));
  GSimpleAction* highlight = g_simple_action_new("copy-link-with-highlight", nullptr);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(highlight),
                                                                             "Copy Link with Highlight", nullptr));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                       WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "Paste As Plain Text"));
  web::detail::TranslateEngineMenu(menu);
  std::vector<std::string> labels;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    labels.push_back(webkit_context_menu_item_is_separator(item) ? "-" : LabelOf(item));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"复制(_C)", "-", "粘贴为纯文本(_L)"}));
  g_object_unref(highlight);
  g_object_unref(menu);
}

// Each character a file name may not hold, or that another system reads as a folder or a
// drive, by itself in a name the page proposes: it becomes "_".
TEST(PageTextsTest, EachCharacterNoFileNameHoldsBecomesAnUnderscore) {
  for (const std::string c : {"\\", "/", ":", "*", "\"", "<", ">", "|", "\x01", "\x1F", "\x7F"}) {
    EXPECT_EQ(web::SafeFileName("a" + c + "b.txt", "download"), "a_b.txt") << int(c[0]);
  }
  EXPECT_EQ(web::ProposedFileName("http://a.test/x/..%5C..%5Cboot.ini", "download"), "_.._boot.ini");
  EXPECT_EQ(web::ProposedFileName("http://a.test/x/%5C%5Cserver%5Cshare.txt", "download"), "__server_share.txt");
  // What is left of the cleaning never starts with a dot or is blank.
  EXPECT_EQ(web::SafeFileName("..hidden", "download"), "hidden");
  EXPECT_EQ(web::SafeFileName("   ", "download"), "download");
}
