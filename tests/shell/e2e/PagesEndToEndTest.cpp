// Pages as a desktop browser shows them, with the real programs under a display without a
// window manager: a click on a file asks where to save it in a Chinese dialog centred on the main
// window that takes the keyboard, and the file lands whole under the chosen name (an existing one
// replaced only after the dialog's question, nothing left by Cancel or by a cut-off transfer);
// failed loads name their address on the tab and the window, one after another; typed pages and
// a linked one are kept in Recent.ini under their own titles; a page without a charset is GBK.
//
// QELM_E2E_SHOTS=<folder> keeps screenshots of the dialog and the error page there.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "E2ESupport.h"
#include "ProgramsTest.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "support/TestPng.h"

using namespace e2e;

namespace fs = std::filesystem;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";

// n bytes that differ with the request's number.
std::string Body(size_t n, int serial) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i + size_t(serial)) % 26);
  return s;
}

// A 4 x 3 picture in the picture page's colour.
std::string Cat() { return testsupport::EncodePng(4, 3, std::vector<uint32_t>(12, 0xFFC04080)); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PagesEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    // Three links, each a band 100 pixels high across the page, from the top.
    s.Get("/links.html", [](const httplib::Request&, httplib::Response& res) {
      std::string body = "<html><head><title>Links</title></head><body style='margin:0;background:#fff'>";
      for (const char* href : {"/files/plain.zip", "/get?id=1", "/cut.bin", "/p6.html"})
        body += std::string("<a href='") + href + "' style='display:block;height:100px;background:#3060c0;"
                "border-bottom:4px solid #fff'></a>";
      res.set_content(body + "</body></html>", "text/html; charset=utf-8");
    });
    s.Get("/files/plain.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Body(200000, ++zips), "application/zip");
    });
    s.Get("/get", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename=\"report-" + req.get_param_value("id") + ".zip\"");
      res.set_content(Body(1000, 0), "application/octet-stream");
    });
    s.Get("/cut.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset >= 5000) return false;  // the connection closes with 95000 bytes to come
        const std::string part = Body(5000, 0);
        sink.write(part.data(), part.size());
        return true;
      });
    });
    s.Get(R"(/p(\d)\.html)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("<html><head><title>Page " + req.matches[1].str() + "</title></head><body>page</body></html>",
                      "text/html; charset=utf-8");
    });
    s.Get("/picture.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Picture</title></head><body style='margin:0'>"
                      "<img src='/cat.png' style='display:block;width:400px;height:300px'></body></html>",
                      "text/html; charset=utf-8");
    });
    s.Get("/cat.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Cat(), "image/png");
    });
    // Two bands: a 300 MB body at about 3 MB a second, and a 4 MB one at about 1.5.
    s.Get("/two.html", [](const httplib::Request&, httplib::Response& res) {
      std::string body = "<html><head><title>Two</title></head><body style='margin:0;background:#fff'>";
      for (const char* href : {"/slow.bin", "/medium.bin", "/slow-chunked.bin"})
        body += std::string("<a href='") + href + "' style='display:block;height:100px;background:#3060c0;"
                "border-bottom:4px solid #fff'></a>";
      res.set_content(body + "</body></html>", "text/html; charset=utf-8");
    });
    for (const auto& [path, size, pause] : {std::tuple<const char*, size_t, int>{"/slow.bin", size_t(300) << 20, 20},
                                            std::tuple<const char*, size_t, int>{"/medium.bin", size_t(4) << 20, 40}}) {
      const size_t total = size;
      const int ms = pause;
      s.Get(path, [total, ms](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(total, "application/octet-stream", [total, ms](size_t offset, size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          const std::string part = Body(std::min<size_t>(65536, total - offset), int(offset / 65536));
          return sink.write(part.data(), part.size());
        });
      });
    }
    // A slow body of no declared length, which our own transfer fetches.
    s.Get("/slow-chunked.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string part = Body(65536, int(offset / 65536));
        return sink.write(part.data(), part.size());
      });
    });
    // Ten hidden frames, each an attachment: no click asked for any of them.
    s.Get("/frames.html", [](const httplib::Request&, httplib::Response& res) {
      std::string body = "<html><head><title>Frames</title></head><body>";
      for (int i = 1; i <= 10; ++i)
        body += "<iframe style='display:none' src='/get?id=" + std::to_string(i) + "'></iframe>";
      res.set_content(body + "</body></html>", "text/html; charset=utf-8");
    });
    s.Get("/gbk.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(rtl::Utf8ToGbk("<html><head><title>中文标题</title></head><body>正文</body></html>"), "text/html");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home = traceFolder + "/home";
    fs::create_directories(home);
    downloads = home + "/Downloads";
  }

  void Launch(const std::string& page, const std::string& title) {
    // The page host's notes of its transfers are this test's too.
    StartQelm({URL(page)}, {},
              {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_CACHE_HOME", home + "/.cache"}});
    window = FindWindow(title + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
  }
  TGeometry Main() const { return WindowGeometry(window); }
  void ClickAt(int x, int y) {
    const TGeometry g = Main();
    Shell("xdotool mousemove " + std::to_string(g.X + x) + " " + std::to_string(g.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The link band n (0-based) of the links page, in the page area (which starts 127 down); near
  // its left end, clear of the download windows centred on the main window.
  void ClickLink(int n) { ClickAt(100, 127 + 50 + n * 104); }
  void Key(const std::string& keys) {
    Shell("xdotool key --delay 80 " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void Type(const std::string& text) { Shell("xdotool type --delay 40 '" + text + "'"); }
  // The address edit (the shipped skin's place), its text chosen, then the address typed.
  void TypeAddress(const std::string& url) {
    ClickAt(300, 84);
    Key("ctrl+a");
    Type(url);
    Key("Return");
  }
  bool Captioned(const std::string& title, int timeoutMs = 20000) {
    return PollUntil([&] { return Shell("xdotool getwindowname " + window) == title + kCaption + "\n"; }, timeoutMs);
  }
  bool Traced(const std::string& event, const std::string& text, int timeoutMs = 20000) {
    return PollUntil(
        [&] {
          for (const std::string& l : TraceEvents(event))
            if (l.find(text) != std::string::npos) return true;
          return false;
        },
        timeoutMs);
  }
  // The save dialog, once shown: its window.
  std::string SaveDialog() { return FindWindow("^另存为$", 30000); }
  bool DialogGone(const std::string& dialog) {
    return PollUntil([&] { return Shell("xdotool search --onlyvisible --name '^另存为$' 2>/dev/null").empty(); }, 10000) &&
           !dialog.empty();
  }
  void Snap(const std::string& name) { Snapshot(name); }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (fs::is_directory(downloads))
      for (const auto& e : fs::directory_iterator(downloads)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A download's window with that title ("正在下载", "下载完成", ...), once shown.
  std::string DownloadWindow(const std::string& title, int timeoutMs = 20000) {
    return FindWindow("^" + title + "$", timeoutMs);
  }
  // Its 取消 (or 关闭): the right-most button, at the window's lower right.
  void ClickWindowButton(const std::string& window) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + g.W - 45) + " " + std::to_string(g.Y + g.H - 37) + " click 1");
  }
  int Visible(const std::string& caption) {
    const std::string ids = Shell("xdotool search --onlyvisible --name '" + caption + "' 2>/dev/null");
    return int(std::count(ids.begin(), ids.end(), '\n'));
  }
  std::string History() const { return rtl::GbkToUtf8(ReadAll(programFolder + "/Recent.ini")); }

  std::atomic<int> zips{0};
  std::string home, downloads, window;
};

}  // namespace

TEST_F(PagesEndToEnd, AFileAsksInADialogCentredOnTheWindowAndLandsWholeUnderTheChosenName) {
  Launch("/links.html", "Links");
  ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 400, Main().Y + 127 + 50) == 0x3060C0; }, 20000))
      << "the links never showed";

  // A zip by its type alone: the dialog opens centred on the main window, in the download
  // folder (made for it), and the name typed at once is the file's.
  ClickLink(0);
  std::string dialog = SaveDialog();
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const TGeometry d = WindowGeometry(dialog), m = Main();
  Snap("save-dialog");
  EXPECT_NEAR(d.X + d.W / 2, m.X + m.W / 2, 24) << "dialog at " << d.X << "," << d.Y << " " << d.W << "x" << d.H;
  EXPECT_NEAR(d.Y + d.H / 2, m.Y + m.H / 2, 24) << "dialog at " << d.X << "," << d.Y << " " << d.W << "x" << d.H;
  EXPECT_LE(d.W, m.W);
  EXPECT_TRUE(fs::is_directory(downloads));
  Key("ctrl+a");
  Type("mine.zip");
  Key("Return");
  EXPECT_TRUE(DialogGone(dialog));
  ASSERT_TRUE(Traced("host-download-status", "下载完成：mine.zip")) << "the end was never told under the chosen name";
  EXPECT_EQ(ReadAll(downloads + "/mine.zip"), Body(200000, 1));
  EXPECT_EQ(Files(), std::vector<std::string>{"mine.zip"});

  // The same name again: the file stays until the dialog's own question is answered.
  ClickLink(0);
  dialog = SaveDialog();
  ASSERT_FALSE(dialog.empty());
  Key("ctrl+a");
  Type("mine.zip");
  Key("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Snap("overwrite-question");
  EXPECT_EQ(ReadAll(downloads + "/mine.zip"), Body(200000, 1)) << "replaced before the question";
  Key("alt+r");  // 替换(_R)
  EXPECT_TRUE(PollUntil([&] { return ReadAll(downloads + "/mine.zip") == Body(200000, 2); }, 20000))
      << "the second download did not replace the file";

  // Cancel in the dialog of an attachment (its name from the header) leaves nothing.
  ClickLink(1);
  dialog = SaveDialog();
  ASSERT_FALSE(dialog.empty());
  Key("Escape");
  EXPECT_TRUE(Traced("host-download-status", "已取消下载：report-1.zip"));

  // A body cut off by the server: told, and nothing under its name.
  ClickLink(2);
  dialog = SaveDialog();
  ASSERT_FALSE(dialog.empty());
  Key("Return");
  EXPECT_TRUE(Traced("host-download-status", "下载失败：cut.bin"));
  EXPECT_EQ(Files(), std::vector<std::string>{"mine.zip"});
  // The page stayed where it was through all of it.
  EXPECT_TRUE(Captioned("Links", 2000));
}

TEST_F(PagesEndToEnd, FailedLoadsNameTheirAddressOneAfterAnotherAndStayOutOfTheHistory) {
  Launch("/p1.html", "Page 1");
  const testsupport::TClosedPort closed;
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/gone";
  const std::string unknown = "http://no-such-host.invalid/";
  TypeAddress(refused);
  EXPECT_TRUE(Captioned(refused)) << "the first failure did not name the window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Snap("error-page");
  TypeAddress(unknown);
  EXPECT_TRUE(Captioned(unknown, 30000)) << "the second failure left the first one's caption";
  EXPECT_TRUE(Traced("host-load-failed", unknown));
  const std::string history = History();
  EXPECT_NE(history.find("Title=Page 1"), std::string::npos) << history;
  EXPECT_EQ(history.find("gone"), std::string::npos) << history;
  EXPECT_EQ(history.find("no-such-host"), std::string::npos) << history;
}

TEST_F(PagesEndToEnd, TypedPagesAndALinkedOneAreKeptUnderTheirOwnTitles) {
  Launch("/links.html", "Links");
  for (int i = 1; i <= 5; ++i) {
    TypeAddress(URL("/p" + std::to_string(i) + ".html"));
    ASSERT_TRUE(Captioned("Page " + std::to_string(i))) << i;
  }
  TypeAddress(URL("/links.html"));
  ASSERT_TRUE(Captioned("Links"));
  ClickLink(3);
  ASSERT_TRUE(Captioned("Page 6"));
  ASSERT_TRUE(PollUntil([&] { return History().find("Title=Page 6") != std::string::npos; }, 10000)) << History();
  const std::string history = History();
  for (int i = 1; i <= 6; ++i) {
    const std::string url = URL("/p" + std::to_string(i) + ".html");
    EXPECT_NE(history.find("[" + url + "]\r\nURL=" + url + "\r\nTitle=Page " + std::to_string(i) + "\r\n"),
              std::string::npos)
        << i << "\n" << history;
  }
  EXPECT_EQ(history.find("Title=http"), std::string::npos) << history;
}

TEST_F(PagesEndToEnd, APageWithoutACharsetIsReadAsGbk) {
  Launch("/gbk.html", "中文标题");
  EXPECT_TRUE(PollUntil([&] { return History().find("Title=中文标题") != std::string::npos; }, 10000)) << History();
}

// The save-picture dialog, with no window manager and under one: centred on the main window,
// and the name typed at once is the file's. The window manager runs on an X display of the
// test's own: on the shared one it would stack and move other tests' windows, and leave its
// properties on the root window behind it.
TEST_F(PagesEndToEnd, TheSavePictureDialogIsCentredOnTheWindowAndTakesTheKeyboardWithAndWithoutAWindowManager) {
  if (!TManagedDisplay::Available()) GTEST_SKIP() << "needs openbox and Xvfb";
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "no window manager");
    std::unique_ptr<TManagedDisplay> display;
    if (managed) {
      display = std::make_unique<TManagedDisplay>();
      const std::string failed = display->Start();
      ASSERT_TRUE(failed.empty()) << failed;
    }
    Launch("/picture.html", "Picture");
    ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 200, Main().Y + 127 + 150) == 0xC04080; }, 20000))
        << "the picture never showed";
    // Its menu's first item, 图片另存为, just below and right of the pointer.
    ClickAt(200, 127 + 150);
    Shell("xdotool click 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ClickAt(200 + 40, 127 + 150 + 12);
    const std::string dialog = FindWindow("^图片另存为$", 30000);
    ASSERT_FALSE(dialog.empty()) << "no save-picture dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const TGeometry d = WindowGeometry(dialog), m = Main();
    Snap(managed ? "picture-dialog-openbox" : "picture-dialog");
    // A window manager puts its frame's title above the dialog: allow for it.
    EXPECT_NEAR(d.X + d.W / 2, m.X + m.W / 2, 24) << d.X << "," << d.Y << " " << d.W << "x" << d.H;
    EXPECT_NEAR(d.Y + d.H / 2, m.Y + m.H / 2, managed ? 40 : 24) << d.X << "," << d.Y << " " << d.W << "x" << d.H;
    const std::string name = managed ? "managed.png" : "plain.png";
    Key("ctrl+a");
    Type(name);
    Key("Return");
    EXPECT_TRUE(PollUntil([&] { return ReadAll(downloads + "/" + name) == Cat(); },
                          15000))
        << "the typed name did not reach the dialog";
    ::kill(qelm, SIGTERM);
    os::WaitForChild(qelm, 10000);
    qelm = 0;
    display.reset();
  }
}

// Two transfers at once, each in a window of its own: 取消 in the slow one's window ends it and
// leaves nothing; the other lands whole and its window says so.
TEST_F(PagesEndToEnd, TwoDownloadsAtOnceHaveTheirOwnWindowsAndCancelLeavesNothingOfTheSlowOne) {
  Launch("/two.html", "Two");
  ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 100, Main().Y + 127 + 50) == 0x3060C0; }, 20000));
  ClickLink(0);
  ASSERT_FALSE(SaveDialog().empty());
  Key("Return");
  const std::string slow = DownloadWindow("正在下载");
  ASSERT_FALSE(slow.empty()) << "no window for the slow transfer";
  ASSERT_TRUE(Traced("host-download-status", "正在下载：slow.bin")) << "the status bar never followed it";
  ClickLink(1);
  ASSERT_FALSE(SaveDialog().empty());
  Key("ctrl+a");
  Type("second.bin");
  Key("Return");
  ASSERT_TRUE(Traced("host-download-window", "下载完成 " + downloads + "/second.bin", 60000));
  EXPECT_EQ(fs::file_size(downloads + "/second.bin"), size_t(4) << 20);
  EXPECT_EQ(Visible("^正在下载$"), 1) << "the slow one's window";
  EXPECT_EQ(Visible("^下载完成$"), 1) << "the finished one's window";
  Snap("download-windows");

  // The finished one's 关闭 (it lies a step below and right of the slow one, over its 取消).
  const std::string done = DownloadWindow("下载完成");
  ClickWindowButton(done);
  ASSERT_TRUE(PollUntil([&] { return Visible("^下载完成$") == 0; }, 10000)) << "关闭 did not close it";
  ClickWindowButton(slow);
  EXPECT_TRUE(Traced("host-download-window", "已取消下载 " + downloads + "/slow.bin"));
  EXPECT_TRUE(Traced("host-download-status", "已取消下载：slow.bin"));
  EXPECT_TRUE(PollUntil([&] { return Files() == std::vector<std::string>{"second.bin"}; }, 10000))
      << "left behind: " << Files().size();
  EXPECT_EQ(Shell("xdotool getwindowname " + slow), "已取消下载\n");
}

// The tab that started a download closes: the transfer and its window run on to the end.
TEST_F(PagesEndToEnd, ATabClosedDuringADownloadLeavesItToFinishInItsWindow) {
  Launch("/two.html", "Two");
  ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 100, Main().Y + 127 + 50) == 0x3060C0; }, 20000));
  ClickLink(1);
  ASSERT_FALSE(SaveDialog().empty());
  Key("Return");
  ASSERT_FALSE(DownloadWindow("正在下载").empty());
  // A second tab (the "+" right of the tab), then the first one's close box.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    ClickAt(222, 48);
    opened = PollUntil([&] { return TraceEvents("tab-created").size() >= 2; }, 5000);
  }
  ASSERT_TRUE(opened) << "no second tab";
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    ClickAt(6 + 200 - 13, 46);
    closed = PollUntil([&] { return !TraceEvents("tab-closed").empty(); }, 5000);
  }
  ASSERT_TRUE(closed) << "the tab did not close";
  ASSERT_TRUE(Traced("host-download-window", "下载完成 " + downloads + "/medium.bin", 60000))
      << "the transfer did not outlive its tab";
  EXPECT_EQ(fs::file_size(downloads + "/medium.bin"), size_t(4) << 20);
  EXPECT_EQ(Files(), std::vector<std::string>{"medium.bin"});
  EXPECT_EQ(Visible("^下载完成$"), 1);
}

// Ten hidden frames each start a download with no click: one question at a time, three waiting
// behind it, the other six dropped with a line each.
TEST_F(PagesEndToEnd, APageStartingTenDownloadsFromHiddenFramesAsksOneAtATime) {
  Launch("/frames.html", "Frames");
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("host-download").size() >= 10; }, 20000))
      << TraceEvents("host-download").size() << " downloads came";
  ASSERT_FALSE(SaveDialog().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Visible("^另存为$"), 1);
  EXPECT_TRUE(PollUntil([&] {
    int dropped = 0;
    for (const std::string& l : TraceEvents("host-download-status")) dropped += l.find("已阻止下载") != std::string::npos;
    return dropped == 6;
  }, 10000));
  // Each answer brings the next question, and only then.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(PollUntil([&] { return Visible("^另存为$") == 1; }, 10000)) << i;
    Key("Escape");
    EXPECT_TRUE(PollUntil([&] {
      int cancelled = 0;
      for (const std::string& l : TraceEvents("host-download-status")) cancelled += l.find("已取消下载") != std::string::npos;
      return cancelled == i + 1;
    }, 10000)) << i;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Visible("^另存为$"), 0);
  EXPECT_TRUE(Files().empty());
}

// The shell closes in the middle of a transfer (the engine's, or our own of a chunked body): the
// page host ends with it and leaves no hidden temporary file in the download folder.
TEST_F(PagesEndToEnd, ClosingTheBrowserDuringADownloadLeavesNoTemporaryFile) {
  for (const auto& [band, name] : {std::pair<int, std::string>{0, "slow.bin"}, {2, "slow-chunked.bin"}}) {
    SCOPED_TRACE(name);
    Launch("/two.html", "Two");
    ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 100, Main().Y + 127 + 50) == 0x3060C0; }, 20000));
    ClickLink(band);
    ASSERT_FALSE(SaveDialog().empty());
    Key("Return");
    ASSERT_TRUE(Traced("host-download-status", "正在下载：" + name));
    // The engine writes a hidden temporary file (soon after it says it is downloading); our own
    // transfer's file has no name until whole.
    if (band == 0) ASSERT_TRUE(PollUntil([&] { return !Files().empty(); }, 20000)) << "the transfer's temporary file";
    const std::vector<int> hosts = LiveHosts();
    ASSERT_FALSE(hosts.empty());
    ::kill(qelm, SIGTERM);
    os::WaitForChild(qelm, 10000);
    qelm = 0;
    EXPECT_TRUE(PollUntil([&] { return Gone(hosts[0]); }, 20000)) << "the page host stayed";
    EXPECT_TRUE(PollUntil([&] { return Files().empty(); }, 20000)) << Files()[0];
  }
}

// The page host is killed in the middle of a download: the shell starts another, which says in a
// window of its own that the download was interrupted, and nothing of it is left in the folder.
TEST_F(PagesEndToEnd, APageHostKilledDuringADownloadIsToldByTheNextOneAndLeavesNothing) {
  Launch("/two.html", "Two");
  ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 100, Main().Y + 127 + 50) == 0x3060C0; }, 20000));
  ClickLink(0);
  ASSERT_FALSE(SaveDialog().empty());
  Key("Return");
  ASSERT_TRUE(Traced("host-download-status", "正在下载：slow.bin"));
  ASSERT_TRUE(PollUntil([&] { return !Files().empty(); }, 20000)) << "the transfer's work folder";
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ::kill(hosts[0], SIGKILL);
  ASSERT_TRUE(PollUntil([&] { return Gone(hosts[0]); }, 20000));

  // The next page host tells it, once, in a window titled 下载中断.
  ASSERT_TRUE(Traced("host-download-interrupted", downloads + "/slow.bin", 60000))
      << "the next page host said nothing of the lost download";
  const std::string told = DownloadWindow("下载中断", 20000);
  ASSERT_FALSE(told.empty()) << "no window told the user";
  EXPECT_TRUE(PollUntil([&] { return Files().empty(); }, 20000)) << "left behind: " << Files().front();
  // The page comes back in its tab under the new host.
  EXPECT_TRUE(Captioned("Two", 30000));
  const std::vector<int> now = LiveHosts();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], hosts[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Snap("download-interrupted");
  EXPECT_EQ(TraceEvents("host-download-interrupted").size(), 1u);
  EXPECT_TRUE(Files().empty());
}
