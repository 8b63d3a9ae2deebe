// The shell's favicon lookup with its real worker against a loopback favicon service: a cached
// file answers at once, a missing one queues a download with the host percent-encoded (one per
// lookup), non-web addresses never reach the service, an address typed without a scheme asks as
// the same address with one, an icon the service returns in the Windows icon format is kept and
// shown, another cache folder is where the tab buttons look too, and $2C3C records a path on its
// tab only while the tab exists.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "FakeSkiffLink.h"
#include "controls/FaviconFile.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"
#include "skin/uSkinControl.h"
#include "support/TestHttpServer.h"
#include "support/TestPng.h"
#include "support/TestSkin.h"

namespace hl = vcl::headless;

namespace {

class FaviconCacheTest : public ::testing::Test {
 protected:
  FaviconCacheTest() {
    testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Skiff"), "#!/bin/sh\n");
    Png = testsupport::EncodePng(1, 1, {0xFF112233});
    Ico = testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kIcoColour));
    IcoPng = testsupport::EncodeIco(16, 16, std::vector<uint32_t>(256, kIcoColour), true);
    Server.Server().Get("/s2/favicons", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(Lock);
      Queries.push_back(req.target);
      // Hosts named "ico..." get a Windows icon, as some sites' favicons are.
      const std::string host = req.get_param_value("domain");
      if (host.rfind("icopng.", 0) == 0)
        res.set_content(IcoPng, "image/x-icon");
      else if (host.rfind("ico.", 0) == 0)
        res.set_content(Ico, "image/vnd.microsoft.icon");
      else
        res.set_content(Png, "image/png");
    });
    Server.Start();
  }
  ~FaviconCacheTest() override {
    frm.reset();
    g_SkinControl.reset();
    SetIcoCacheDirName({});
  }

  TMainFrm& Start() {
    TMainFrmOptions o;
    o.ProgramFolder = folder.Path();
    o.SkinFolder = std::string(QELM_SOURCE_DIR) + "/assets/Skin/Default";
    o.FaviconService = "http://127.0.0.1:" + std::to_string(Server.Port());
    o.Download.ConnectTimeoutSec = 2;
    o.LinkFactory = [this](IShellWindow&) { return std::unique_ptr<ISkiffLink>(new TFakeSkiffLink(log)); };
    o.OnFatal = [](const std::string&) {};
    frm = std::make_unique<TMainFrm>(std::move(o));
    frm->FormCreate();
    vcl::PostMessage(frm->Handle(), WM_IPC_LOGIN, 0, 0);
    hl::ProcessMessages();
    return *frm;
  }
  std::vector<std::string> TakeQueries() {
    std::lock_guard<std::mutex> lock(Lock);
    return std::move(Queries);
  }
  int QueryCount() {
    std::lock_guard<std::mutex> lock(Lock);
    return int(Queries.size());
  }
  std::string Cache(const std::string& dir = "IcoCache") { return rtl::PathJoin(folder.Path(), dir); }

  vcl::TApplication app{vcl::TBackendKind::Headless};
  testsupport::TTempProgramFolder folder;
  testsupport::TTestHttpServer Server;
  std::vector<std::string> log;
  std::unique_ptr<TMainFrm> frm;
  std::mutex Lock;
  std::vector<std::string> Queries;
  std::string Png, Ico, IcoPng;
  static constexpr uint32_t kIcoColour = 0xFF20A040;
};

}  // namespace

TEST_F(FaviconCacheTest, CachedFileAnswersAtOnceAndQueuesNothing) {
  TMainFrm& f = Start();
  const std::string file = Cache() + "/www.a.test_favicon.png";
  ASSERT_TRUE(rtl::CreateDir(Cache()));
  ASSERT_TRUE(rtl::ReplaceFileContents(file, Png));
  EXPECT_EQ(f.SaveURLIco(1, "http://www.a.test/page"), file);
  EXPECT_EQ(f.SaveURLIco(1, "https://WWW.A.TEST/other?q=1"), file);
  hl::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(QueryCount(), 0);
}

TEST_F(FaviconCacheTest, MissingFileQueuesOneDownloadPerLookupWithTheHostEncoded) {
  TMainFrm& f = Start();
  const int tab = f.TabAt(0)->TabID;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.SaveURLIco(tab, "http://u:p@b.test:8080/x?y#z"), "");
  ASSERT_TRUE(hl::WaitUntil([this] { return QueryCount() >= 3; }, 10000));
  const std::vector<std::string> q = TakeQueries();
  ASSERT_EQ(q.size(), 3u);
  for (auto& t : q) EXPECT_EQ(t, "/s2/favicons?domain=b.test%3A8080");  // no credentials sent
  const std::string file = Cache() + "/b.test:8080_favicon.png";
  ASSERT_TRUE(hl::WaitUntil([&] { return f.TabAt(0)->URLIco == file; }, 5000));
  std::string data;
  ASSERT_TRUE(rtl::ReadFileContents(file, data));
  EXPECT_EQ(data, Png);
  // Now cached: no more downloads.
  EXPECT_EQ(f.SaveURLIco(tab, "http://b.test:8080/"), file);
}

TEST_F(FaviconCacheTest, AddressesThatAreNoWebAddressNeverReachTheService) {
  TMainFrm& f = Start();
  for (const char* url : {"about:blank", "file:///etc/passwd", "javascript:x", "   ", "ftp://h.test/", "http:///x"})
    EXPECT_EQ(f.SaveURLIco(1, url), "") << url;
  hl::WaitUntil([] { return false; }, 500);
  EXPECT_EQ(QueryCount(), 0);
}

TEST_F(FaviconCacheTest, AnAddressTypedWithoutASchemeAsksLikeTheSameAddressWithOne) {
  TMainFrm& f = Start();
  const int tab = f.TabAt(0)->TabID;
  for (const char* typed : {"www.d.test/page?q=1", "  Localhost:8080/x  "}) EXPECT_EQ(f.SaveURLIco(tab, typed), "") << typed;
  ASSERT_TRUE(hl::WaitUntil([this] { return QueryCount() >= 2; }, 10000));
  EXPECT_EQ(TakeQueries(), (std::vector<std::string>{"/s2/favicons?domain=www.d.test",
                                                     "/s2/favicons?domain=localhost%3A8080"}));
  const std::string file = Cache() + "/www.d.test_favicon.png";
  ASSERT_TRUE(hl::WaitUntil([&] { return rtl::FileExists(Cache() + "/localhost:8080_favicon.png"); }, 10000));
  // One name for every spelling of the address.
  EXPECT_EQ(f.SaveURLIco(tab, "http://www.d.test/"), file);
  EXPECT_EQ(f.SaveURLIco(tab, "https://WWW.D.TEST"), file);
  EXPECT_EQ(f.SaveURLIco(tab, "www.d.test"), file);
  hl::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(QueryCount(), 0);
}

// The file keeps the cache's one name whatever the format; the address box and the tab show it.
TEST_F(FaviconCacheTest, AWindowsIconFromTheServiceIsKeptAndShown) {
  TMainFrm& f = Start();
  const int tab = f.TabAt(0)->TabID;
  for (const char* host : {"ico.test", "icopng.test"}) {
    SCOPED_TRACE(host);
    const std::string url = std::string("http://") + host + "/";
    EXPECT_EQ(f.SaveURLIco(tab, url), "");
    const std::string file = Cache() + "/" + host + "_favicon.png";
    ASSERT_TRUE(hl::WaitUntil([&] { return f.TabAt(0)->URLIco == file; }, 10000));
    std::string data;
    ASSERT_TRUE(rtl::ReadFileContents(file, data));
    EXPECT_EQ(data, std::string(host) == "ico.test" ? Ico : IcoPng);  // kept as served
    EXPECT_EQ(f.SaveURLIco(tab, url), file);
    // The address box's picture.
    ASSERT_TRUE(f.URLIcoImg->LoadFromFile(file));
    EXPECT_EQ(f.URLIcoImg->Picture()->GetWidth(), 16);
    // The tab's, drawn in its icon box once the page has loaded.
    TLumoSkinTabButton& btn = *f.TabAt(0)->Tab;
    btn.SetIcoCacheRoot(folder.Path());
    btn.SetURL(url);
    btn.SetDrawURLIco(tisURLIco);
    f.Show();
    vcl::TBitmap shot = hl::PaintWindow(f);
    EXPECT_EQ(btn.m_icoString, file);
    const vcl::TPoint o = btn.OriginIn(&f);
    const vcl::TRect& ico = btn.m_IcoRect;
    EXPECT_EQ(shot.PixelARGB(o.X + (ico.Left + ico.Right) / 2, o.Y + (ico.Top + ico.Bottom) / 2), kIcoColour);
  }
}

TEST_F(FaviconCacheTest, AnotherCacheFolderIsWhereTheShellWritesAndTheTabButtonLooks) {
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[OPTIONS]\r\nICOCACHE=Other\r\n");
  TMainFrm& f = Start();
  EXPECT_EQ(f.SaveURLIco(f.TabAt(0)->TabID, "http://c.test/"), "");
  const std::string file = Cache("Other") + "/c.test_favicon.png";
  ASSERT_TRUE(hl::WaitUntil([&] { return rtl::FileExists(file); }, 10000));
  EXPECT_FALSE(rtl::DirectoryExists(Cache("IcoCache")));
  TLumoSkinTabButton btn;
  btn.SetIcoCacheRoot(folder.Path());
  std::string found;
  ASSERT_TRUE(btn.isIcoFile("http://c.test/page", found));
  EXPECT_EQ(found, file);
}

TEST_F(FaviconCacheTest, SavedFaviconForAClosedTabChangesNothing) {
  TMainFrm& f = Start();
  const std::string before = f.TabAt(0)->URLIco;
  vcl::PostMessage(f.Handle(), WM_MSG_DOWNLOADICO, 0,
                   vcl::MakeBlock<TDownloadIcoBlock>(TDownloadIcoBlock{9999, "/tmp/x_favicon.png"}));
  hl::ProcessMessages();
  ASSERT_EQ(f.TabCount(), 1);
  EXPECT_EQ(f.TabAt(0)->URLIco, before);
  // The tab that exists takes its path.
  vcl::PostMessage(f.Handle(), WM_MSG_DOWNLOADICO, 0,
                   vcl::MakeBlock<TDownloadIcoBlock>(TDownloadIcoBlock{f.TabAt(0)->TabID, "/tmp/y_favicon.png"}));
  hl::ProcessMessages();
  EXPECT_EQ(f.TabAt(0)->URLIco, "/tmp/y_favicon.png");
}
