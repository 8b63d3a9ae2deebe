// The tab on show in the real programs, from a copy of the program folder under the test's X
// display: twelve tabs (more than the strip holds) come back in order after kill -9 of the
// page host with the same one on show; closing the tab left of the one on show leaves its page
// on show; and the address bar's icon and the back button follow the tab clicked.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "shell/e2e/ProgramsTest.h"
#include "support/TestPng.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr int kPages = 12;
// The page area of the shipped skin holds about 350 000 pixels.
constexpr long kPageShown = 200000;
constexpr long kPageGone = 1000;

// Page i (1 ..): its own colour, and one big link that opens page i + 1 in a new window.
TRgb PageColour(int i) { return TRgb{uint8_t(0x10 + 0x12 * i), 0x60, uint8_t(0xE0 - 0x0C * i)}; }
std::string PageTitle(int i) { return "Page " + std::to_string(i); }

std::string Hex(TRgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.R, c.G, c.B);
  return s;
}

class TabsEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    server.Get(R"(/p(\d+)\.html)", [](const httplib::Request& req, httplib::Response& res) {
      const int i = std::atoi(req.matches[1].str().c_str());
      res.set_content("<html><head><title>" + PageTitle(i) + "</title></head><body style=\"margin:0;background:" +
                          Hex(PageColour(i)) + "\"><a href=\"/p" + std::to_string(i + 1) + ".html\" target=\"_blank\"" +
                          " style=\"display:block;width:100%;height:100vh\"></a></body></html>",
                      "text/html; charset=utf-8");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped()) return;
    folder = CopyProgramFolder(dist, "/tmp/tabs-e2e-XXXXXX", {"IcoCache"});
    ASSERT_FALSE(folder.empty());
    // No favicon leaves the machine.
    std::ofstream(folder + "/User.ini") << "[ENDPOINTS]\r\nFAVICON=http://127.0.0.1:9\r\n";
  }
  void TearDown() override {
    TProgramsTest::TearDown();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  bool Titled(const std::string& title, int timeoutMs = 20000) {
    return PollUntil([&] { return Shell("xdotool getwindowname " + window) == title + kCaption + std::string("\n"); },
                     timeoutMs);
  }
  bool PageOnShow(int i, int timeoutMs = 20000) {
    return PollUntil([&] { return CountPagePixels(PageColour(i)) > kPageShown; }, timeoutMs);
  }
  void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // The shell on page 1, then a click on each page opens the next in a new tab, up to page
  // last, which is on show.
  void OpenPages(int last) {
    StartQelm({URL("/p1.html")}, folder);
    window = FindWindow(PageTitle(1) + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "no window with the first page's title";
    geometry = WindowGeometry(window);
    ASSERT_TRUE(PageOnShow(1));
    for (int i = 1; i < last; ++i) {
      // A click on a busy display can be lost: at most three, each given 5 s to open the tab.
      bool opened = false;
      for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ClickAt(geometry.W / 2, geometry.H / 2);
        opened = PollUntil([&] { return TraceEvents("tab-created").size() == size_t(i + 1); }, 5000);
      }
      ASSERT_TRUE(opened) << "no tab for page " << i + 1;
      ASSERT_TRUE(Titled(PageTitle(i + 1))) << "page " << i + 1 << " did not open";
      ASSERT_TRUE(PageOnShow(i + 1)) << "page " << i + 1 << " not on show";
    }
  }

  // Clicks a tab's button until the window shows page's title; at most three clicks.
  bool ShowTab(int x, int page) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      ClickAt(x, 46);
      if (Titled(PageTitle(page), 5000)) return true;
    }
    return false;
  }

  // The strip's layout in the shipped skin: tabs from 6 pixels in, 36 down, sharing the width
  // less 90 pixels, at most 200 and at least 80 each.
  int MaxTabCount() const { return (geometry.W - 90) / 80; }
  // The middle of the button of tab index, with first the first visible one.
  int TabX(int index, int first, int count) const {
    const int visible = std::min(count, MaxTabCount());
    const int width = std::min((geometry.W - 90) / visible, 200);
    return 6 + (index - first) * width + width / 2;
  }

  std::string folder, window;
  TGeometry geometry;
};

}  // namespace

// Twelve tabs at a width for fewer, the seventh-to-last on show: kill -9 of the page host, and
// all twelve come back at their addresses in order, the same one on show.
TEST_F(TabsEndToEnd, TwelveTabsComeBackInOrderAfterThePageHostIsKilled) {
  OpenPages(kPages);
  ASSERT_EQ(TraceEvents("tab-created").size(), size_t(kPages));
  const int first = kPages - MaxTabCount();
  ASSERT_GT(first, 0) << "the strip holds all twelve";
  // A tab in the middle of the visible ones goes on show.
  const int shown = first + 2;
  ASSERT_TRUE(ShowTab(TabX(shown, first, kPages), shown + 1)) << "the clicked tab";
  ASSERT_TRUE(PageOnShow(shown + 1));
  Snapshot("tabs-twelve-before");

  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ::kill(hosts[0], SIGKILL);
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("login").size() == 2; }, 20000)) << "no new page host";
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == size_t(2 * kPages); }, 10000));
  const std::vector<std::string> created = TraceEvents("tab-created");
  for (int i = 0; i < kPages; ++i)
    EXPECT_EQ(created[kPages + i],
              "tab-created " + std::to_string(kPages + 1 + i) + " " + URL("/p" + std::to_string(i + 1) + ".html"));
  EXPECT_TRUE(Titled(PageTitle(shown + 1))) << "another tab on show";
  EXPECT_TRUE(PageOnShow(shown + 1)) << "the page on show before is not on show";
  Snapshot("tabs-twelve-after");
  // Every one of them lives: the last one's button shows its page.
  EXPECT_TRUE(ShowTab(TabX(kPages - 1, first, kPages), kPages));
  EXPECT_TRUE(PageOnShow(kPages));
  EXPECT_EQ(LiveHosts().size(), 1u);
}

// Three tabs, the middle one on show: closing the first by its close box leaves the middle
// page on show; the page right of it does not take its place.
TEST_F(TabsEndToEnd, ClosingTheTabLeftOfTheOneOnShowKeepsItsPage) {
  OpenPages(3);
  ASSERT_TRUE(ShowTab(TabX(1, 0, 3), 2));
  ASSERT_TRUE(PageOnShow(2));
  // The first tab's close box: 16 pixels, 5 from the right end of its 200-pixel button.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    ClickAt(6 + 200 - 13, 46);
    closed = PollUntil([&] { return TraceEvents("tab-closed").size() == 1; }, 5000);
  }
  ASSERT_TRUE(closed) << "no tab closed";
  EXPECT_EQ(TraceEvents("tab-closed")[0], "tab-closed 1");
  // A while for a wrong page to come up.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Snapshot("tabs-close-left");
  EXPECT_TRUE(Titled(PageTitle(2), 2000));
  EXPECT_GT(CountPagePixels(PageColour(2)), kPageShown) << "the page on show changed";
  EXPECT_LT(CountPagePixels(PageColour(3)), kPageGone);
  // The tab now first is the one on show: a click on the second shows page 3.
  EXPECT_TRUE(ShowTab(TabX(1, 0, 2), 3));
  EXPECT_TRUE(PageOnShow(3));
}

// The address bar's icon (193..208, 76..91) and the back button (8..39, 68..99) of the
// shipped skin show the clicked tab's: a typed address with a cached favicon and a page to go
// back to, beside a tab the page opened, with neither.
TEST_F(TabsEndToEnd, TheAddressIconAndBackButtonFollowTheTabClicked) {
  const std::string cache = folder + "/IcoCache";
  std::filesystem::create_directories(cache);
  ASSERT_TRUE(testsupport::WritePng(cache + "/127.0.0.1:" + std::to_string(port) + "_favicon.png", 16, 16,
                                    std::vector<uint32_t>(256, 0xFFFF0000)));
  auto iconRed = [&] { return ScreenPixel(geometry.X + 200, geometry.Y + 83) == 0xFF0000; };
  auto backButton = [&] {
    return Shell("import -window root -crop 32x32+" + std::to_string(geometry.X + 8) + "+" +
                 std::to_string(geometry.Y + 68) + " rgb:- 2>/dev/null | md5sum");
  };
  StartQelm({}, folder);
  window = FindWindow(std::string("起始页") + kCaption, kLaunchMs);
  ASSERT_FALSE(window.empty());
  geometry = WindowGeometry(window);
  // A look once it has settled (two readings a while apart agree); empty if it never does.
  auto settled = [&] {
    std::string last = backButton();
    const bool ok = PollUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::string now = backButton();
      return std::exchange(last, now) == now;
    }, 5000);
    return ok ? last : std::string();
  };
  const std::string noBack = settled();
  ASSERT_FALSE(noBack.empty()) << "the disabled back button never settled";
  auto typeAddress = [&](const std::string& url) {
    ClickAt(300, 84);
    Shell("xdotool key ctrl+a");
    Shell("xdotool type --delay 40 '" + url + "'");
    Shell("xdotool key Return");
  };
  // Tab 1: two typed pages, so back is possible, and the favicon of their host.
  typeAddress(URL("/p1.html"));
  ASSERT_TRUE(Titled(PageTitle(1)));
  typeAddress(URL("/p3.html"));
  ASSERT_TRUE(Titled(PageTitle(3)));
  ASSERT_TRUE(PageOnShow(3));
  EXPECT_TRUE(PollUntil(iconRed, 5000)) << "the typed address's favicon";
  ASSERT_TRUE(PollUntil([&] { return backButton() != noBack; }, 5000)) << "back never enabled";
  const std::string back = settled();
  ASSERT_FALSE(back.empty()) << "the enabled back button never settled";
  // Tab 2, opened by the page: neither.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    ClickAt(geometry.W / 2, geometry.H / 2);
    opened = PollUntil([&] { return TraceEvents("tab-created").size() == 2; }, 5000);
  }
  ASSERT_TRUE(opened) << "the page opened no tab";
  ASSERT_TRUE(Titled(PageTitle(4)));
  ASSERT_TRUE(PageOnShow(4));
  Snapshot("tabs-icon-new");
  EXPECT_FALSE(iconRed()) << "the first tab's icon stayed";
  EXPECT_TRUE(PollUntil([&] { return backButton() == noBack; }, 20000)) << "the first tab's back button stayed";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ShowTab(TabX(0, 0, 2), 3));
    EXPECT_TRUE(PollUntil(iconRed, 20000)) << "round " << round;
    EXPECT_TRUE(PollUntil([&] { return backButton() == back; }, 20000)) << "round " << round;
    if (round == 0) Snapshot("tabs-icon-first");
    ASSERT_TRUE(ShowTab(TabX(1, 0, 2), 4));
    EXPECT_TRUE(PollUntil([&] { return !iconRed(); }, 20000)) << "round " << round;
    EXPECT_TRUE(PollUntil([&] { return backButton() == noBack; }, 20000)) << "round " << round;
  }
}
