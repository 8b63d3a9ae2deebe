// A page's download is whole only when every byte the server announced arrived: a body one byte
// short, its connection closed, fails and leaves nothing under the chosen name, while the same
// body whole lands.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WebTestSupport.h"
#include "platform/web/DownloadTransfer.h"
#include "platform/web/Downloads.h"
#include "platform/web/WebBrowser.h"

using namespace webtest;

namespace fs = std::filesystem;

namespace {

constexpr size_t kAnnounced = 5000;

class DownloadEndTest : public testing::Test {
 protected:
  void SetUp() override {
    // Announces 5000 bytes; sends them all, or all but the last and closes.
    for (const bool whole : {true, false}) {
      server.Get(whole ? "/whole.bin" : "/short.bin", [whole](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", whole ? "attachment; filename=\"whole.bin\"" : "attachment; filename=\"short.bin\"");
        res.set_content_provider(kAnnounced, "application/octet-stream",
                                 [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset >= kAnnounced - 1 && !whole) return false;
                                   const std::string part(whole ? kAnnounced - offset : kAnnounced - 1 - offset, 'd');
                                   sink.write(part.data(), part.size());
                                   return true;
                                 });
      });
    }
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    char tmpl[] = "/tmp/download-end-XXXXXX";
    folder = ::mkdtemp(tmpl);
    browser = std::make_unique<web::TWebBrowser>();
    browser->OnDownload = [this](std::shared_ptr<web::TDownload> d) {
      downloads.push_back(d);
      d->OnEnded = [this, d](web::TDownloadEnd end, const std::string& reason) {
        ends.push_back(d->FileName() + (end == web::TDownloadEnd::Finished ? " finished" : " failed " + reason));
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

  httplib::Server server;
  int port = 0;
  std::thread thread;
  fs::path folder;
  std::unique_ptr<web::TWebBrowser> browser;
  std::unique_ptr<TTestWindow> window;
  std::vector<std::shared_ptr<web::TDownload>> downloads;
  std::vector<std::string> ends;
};

}  // namespace

TEST_F(DownloadEndTest, ABodyOneByteShortOfWhatWasAnnouncedIsNotWhole) {
  const char* names[] = {"short.bin", "whole.bin"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    browser->Navigate(URL(std::string("/") + names[i]));
    ASSERT_TRUE(WaitUntil([&] { return downloads.size() > i; }, 20.0)) << "no download handed over";
    downloads[i]->Start((folder / names[i]).string());
    ASSERT_TRUE(WaitUntil([&] { return ends.size() > i; }, 20.0));
  }
  EXPECT_EQ(ends[0].rfind("short.bin failed ", 0), 0u) << ends[0];
  EXPECT_FALSE(fs::exists(folder / "short.bin"));
  EXPECT_EQ(ends[1], "whole.bin finished");
  std::ifstream in(folder / "whole.bin", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), std::string(kAnnounced, 'd'));
}

// The page host's own count of a body the engine ended as finished (the engine fails the short
// body above first, so only this case reaches the count): short only below the declared length.
TEST(DownloadLengthTest, ABodyIsShortOnlyBelowItsDeclaredLength) {
  const struct {
    uint64_t received, declared;
    bool cameShort;
  } cases[] = {
      {kAnnounced - 1, kAnnounced, true}, {kAnnounced, kAnnounced, false}, {kAnnounced + 1, kAnnounced, false},
      {0, kAnnounced, true},              {0, 0, false},                   {7, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(web::detail::BodyCameShort(c.received, c.declared), c.cameShort) << c.received << " of " << c.declared;
}
