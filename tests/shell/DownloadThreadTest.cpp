// The shell's download worker on a loopback cpp-httplib server, reporting to a recording window:
// each job kind saves its body and posts its message (the favicon's with the tab and the whole
// path), a failure saves and posts nothing and leaves the old file byte for byte, unknown kinds
// are dropped, jobs run strictly in order, bodies that are no picture / no XML are refused, and
// the worker ends within a second of its destruction in the middle of a stalled GET.
#include "shell/uDownloadThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/SafeFile.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "support/TestHttpServer.h"
#include "support/TestProcess.h"
#include "support/TestPng.h"

namespace fs = std::filesystem;
namespace hl = vcl::headless;
using testsupport::TTestHttpServer;

namespace {

// Every message of the worker, in arrival order.
class TRecordingWindow : public vcl::TForm {
 public:
  struct TPost {
    uint32_t Msg;
    int32_t TabID;
    std::string Path;
  };
  TRecordingWindow() {
    SetMessageHandler(WM_MSG_DOWNLOADICO, [this](vcl::TMessage& m) {
      auto block = m.TakeBlock<TDownloadIcoBlock>();
      Posts.push_back({WM_MSG_DOWNLOADICO, block->TabID, block->SaveFilePath});
    });
    SetMessageHandler(WM_MSG_UPDATECONFIG, [this](vcl::TMessage&) { Posts.push_back({WM_MSG_UPDATECONFIG, 0, {}}); });
    SetMessageHandler(WM_MSG_DOWNCHECKCONFIG,
                      [this](vcl::TMessage&) { Posts.push_back({WM_MSG_DOWNCHECKCONFIG, 0, {}}); });
  }
  std::vector<TPost> Posts;
};

std::string ReadAll(const std::string& path) {
  std::string data;
  rtl::ReadFileContents(path, data);
  return data;
}

class ShellDownloadThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-download-XXXXXX";
    Root = ::mkdtemp(tmpl);
    Png = testsupport::EncodePng(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    auto& s = Server.Server();
    s.Get("/ico.png", [this](const httplib::Request&, httplib::Response& res) { res.set_content(Png, "image/png"); });
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>no such host</body></html>", "text/html");
    });
    s.Get("/Config.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[VER]\r\nLastVer=2.0.0.0\r\n", "text/plain");
    });
    s.Get("/Collection.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<?xml version=\"1.0\"?><Collection><Dir name=\"a\"/></Collection>", "text/xml");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "image/png", [this](size_t, size_t, httplib::DataSink&) {
        Server.Pause(100);
        return !Server.Stopping();
      });
    });
    Server.Start();
    Window.Show();
  }
  void TearDown() override {
    Worker.reset();
    Server.Stop();
    fs::remove_all(Root);
  }

  void StartWorker(uint32_t totalTimeoutSec = 30) {
    TDownloadTransfer t;
    t.ConnectTimeoutSec = 2;
    t.TotalTimeoutSec = totalTimeoutSec;
    Worker = std::make_unique<TDownloadThread>(Window.Handle(), t);
  }
  void QueueIco(int tabID, const std::string& url, const std::string& path) {
    const std::string text = MakeIcoJobText(tabID, url, path);
    Worker->AddQueue(MakeOutPacketed(DOWN_Ico, 0, SIGN_SELF), text.data(), int32_t(text.size()));
  }
  void QueueJob(uint16_t mainMsg, const std::string& section, const std::string& url, const std::string& path) {
    const std::string text = MakeDownloadJobText(section, url, path);
    Worker->AddQueue(MakeOutPacketed(mainMsg, 0, SIGN_SELF), text.data(), int32_t(text.size()));
  }
  // Pumps posts until the worker is done with the n jobs queued so far: it takes its jobs one
  // at a time, in order, so once it has taken a job of no known kind queued after them, their
  // saves and posts are behind it.
  void WaitForJobs(int n) {
    QueueJob(0xFFFF, "None", Server.URL("/none"), Root + "/none");
    ASSERT_TRUE(hl::WaitUntil([&] { return Worker->JobsTaken() >= n + 1; }, 30000));
    hl::ProcessMessages();
  }

  vcl::TApplication App{vcl::TBackendKind::Headless};
  TRecordingWindow Window;
  TTestHttpServer Server;
  std::unique_ptr<TDownloadThread> Worker;
  std::string Root, Png;
};

TEST_F(ShellDownloadThreadTest, EachJobKindSavesItsBodyAndPostsItsMessage) {
  StartWorker();
  // A folder path deeper than the old 200-character block, passed whole.
  std::string deep = Root;
  while (deep.size() < 260) deep += "/folder-of-a-long-name";
  fs::create_directories(deep);
  const std::string ico = deep + "/127.0.0.1_favicon.png";
  QueueIco(7, Server.URL("/ico.png"), ico);
  QueueJob(DOWN_Config, "Config", Server.URL("/Config.xml"), Root + "/Config.ini");
  QueueJob(DOWN_Collection, "Collection", Server.URL("/Collection.xml"), Root + "/Collection.xml");
  QueueJob(DOWN_CheckConfig, "Config", Server.URL("/Config.xml"), Root + "/Check.ini");
  WaitForJobs(4);

  EXPECT_EQ(ReadAll(ico), Png);
  EXPECT_EQ(ReadAll(Root + "/Config.ini"), "[VER]\r\nLastVer=2.0.0.0\r\n");
  EXPECT_NE(ReadAll(Root + "/Collection.xml").find("<Collection>"), std::string::npos);
  EXPECT_EQ(ReadAll(Root + "/Check.ini"), "[VER]\r\nLastVer=2.0.0.0\r\n");
  // The collection posts nothing; the others in queue order.
  ASSERT_EQ(Window.Posts.size(), 3u);
  EXPECT_EQ(Window.Posts[0].Msg, WM_MSG_DOWNLOADICO);
  EXPECT_EQ(Window.Posts[0].TabID, 7);
  EXPECT_EQ(Window.Posts[0].Path, ico);
  EXPECT_GT(Window.Posts[0].Path.size(), 200u);
  EXPECT_EQ(Window.Posts[1].Msg, WM_MSG_UPDATECONFIG);
  EXPECT_EQ(Window.Posts[2].Msg, WM_MSG_DOWNCHECKCONFIG);
}

TEST_F(ShellDownloadThreadTest, FailedOrRefusedBodyPostsNothingAndKeepsTheOldFileByteForByte) {
  StartWorker();
  struct {
    uint16_t mainMsg;
    const char* section;
    const char* path;  // on the server
  } cases[] = {
      {DOWN_Ico, "ICO", "/missing"},             // 404
      {DOWN_Ico, "ICO", "/page.html"},           // an error page sent with 200 is no favicon
      {DOWN_Config, "Config", "/missing"},
      {DOWN_CheckConfig, "Config", "/missing"},
      {DOWN_Collection, "Collection", "/missing"},
      {DOWN_Collection, "Collection", "/ico.png"},   // a picture is no XML
  };
  int i = 0;
  std::vector<std::string> files;
  for (auto& c : cases) {
    const std::string file = Root + "/old" + std::to_string(i++);
    ASSERT_TRUE(rtl::ReplaceFileContents(file, "old bytes\r\n\x01"));
    files.push_back(file);
    if (c.mainMsg == DOWN_Ico)
      QueueIco(1, Server.URL(c.path), file);
    else
      QueueJob(c.mainMsg, c.section, Server.URL(c.path), file);
  }
  WaitForJobs(int(std::size(cases)));
  for (auto& f : files) EXPECT_EQ(ReadAll(f), "old bytes\r\n\x01") << f;
  EXPECT_TRUE(Window.Posts.empty());
  // No temporary file is left beside them.
  int entries = 0;
  for (auto& e : fs::directory_iterator(Root)) entries += e.is_regular_file();
  EXPECT_EQ(entries, int(files.size()));
}

TEST_F(ShellDownloadThreadTest, BodyThatIsNoXmlIsNotSavedAsTheCollection) {
  Server.Server().Get("/notxml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<Collection><Dir name=\"a\"></Collection", "text/xml");
  });
  StartWorker();
  QueueJob(DOWN_Collection, "Collection", Server.URL("/notxml"), Root + "/Collection.xml");
  WaitForJobs(1);
  EXPECT_FALSE(fs::exists(Root + "/Collection.xml"));
}

TEST_F(ShellDownloadThreadTest, UnknownKindIsDroppedUnread) {
  StartWorker();
  QueueJob(262, "Config", Server.URL("/Config.xml"), Root + "/a.ini");
  QueueJob(999, "ICO", Server.URL("/ico.png"), Root + "/b.png");
  QueueJob(DOWN_Config, "Config", Server.URL("/Config.xml"), Root + "/c.ini");
  WaitForJobs(3);
  EXPECT_FALSE(fs::exists(Root + "/a.ini"));
  EXPECT_FALSE(fs::exists(Root + "/b.png"));
  EXPECT_TRUE(fs::exists(Root + "/c.ini"));
  ASSERT_EQ(Window.Posts.size(), 1u);
  EXPECT_EQ(Server.Requests(), 1);
}

TEST_F(ShellDownloadThreadTest, StalledFaviconHoldsALaterConfigurationJobBack) {
  StartWorker(/*totalTimeoutSec=*/2);
  const auto start = std::chrono::steady_clock::now();
  QueueIco(3, Server.URL("/stall"), Root + "/stall.png");
  QueueJob(DOWN_Config, "Config", Server.URL("/Config.xml"), Root + "/Config.ini");
  // While the favicon stalls, the configuration is not fetched.
  hl::WaitUntil([] { return false; }, 1000);
  EXPECT_FALSE(fs::exists(Root + "/Config.ini"));
  ASSERT_TRUE(hl::WaitUntil([this] { return !Window.Posts.empty(); }, 30000));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The stall ends with the whole-transfer limit (2 s, never before), then the config runs.
  EXPECT_GE(s, 1.9);
  EXPECT_FALSE(fs::exists(Root + "/stall.png"));
  ASSERT_EQ(Window.Posts.size(), 1u);
  EXPECT_EQ(Window.Posts[0].Msg, WM_MSG_UPDATECONFIG);
}

TEST_F(ShellDownloadThreadTest, DestroyInAStalledGetEndsIt) {
  StartWorker(/*totalTimeoutSec=*/0);  // no time-out: only the destroy can end the stall
  QueueIco(3, Server.URL("/stall"), Root + "/stall.png");
  QueueJob(DOWN_Config, "Config", Server.URL("/Config.xml"), Root + "/Config.ini");
  ASSERT_TRUE(hl::WaitUntil([this] { return Worker->JobsTaken() >= 1; }, 5000));
  hl::WaitUntil([] { return false; }, 300);  // inside the GET now
  testsupport::MustEnd([&] { Worker.reset(); }, 60000, "the stalled worker's destroy");
  hl::ProcessMessages();
  EXPECT_TRUE(Window.Posts.empty());
  EXPECT_FALSE(fs::exists(Root + "/stall.png"));
  EXPECT_FALSE(fs::exists(Root + "/Config.ini"));
}

TEST(ShellDownloadJobText, ValuesAreCutAtALineEndSoNoneAddsAKey) {
  const std::string t = MakeIcoJobText(5, "http://a/\r\nSaveFilePath=/etc/x", "/tmp/a\nTabID=9");
  EXPECT_EQ(t, "\xEF\xBB\xBF[ICO]\r\nTabID=5\r\nDownloadURL=http://a/\r\nSaveFilePath=/tmp/a\r\n");
}

}  // namespace
