// Qelm and Skiff from the program folder under the test's X display: the window appears once
// the page host has logged in, the page of the command line loads in the first tab (its title
// reaches the window caption) and renders inside the tab's sheet, a link opening a new window
// opens a second tab, the tab buttons switch pages, closing a tab by its close box sends its
// page away in the same page host, closing the last tab restarts the page host whose login
// leaves one start-page tab in the same window, and closing the window ends both programs.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"
#include "E2ESupport.h"
#include "ProgramsTest.h"

namespace {

using namespace e2e;

constexpr char kTitle[] = "Blue test page";
// The pages' backgrounds, as the screen shows them.
constexpr TRgb kBlue{0x30, 0x60, 0xC0};
constexpr TRgb kGreen{0x20, 0xA0, 0x40};
constexpr char kGreenTitle[] = "Green second page";
constexpr char kShellCaption[] = "-Vantri浏览器1.0";
constexpr char kStartTabText[] = "起始页";


class BrowseEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    // A page that is one big link opening a new window, and the page it opens.
    ServeLinkPages(server, kTitle, kGreenTitle);
    // The start page's tiles and search endpoint point here; every request is recorded.
    server.Get(R"(/tile\d|/s)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> g(seenLock);
        seen.push_back(req.target);
      }
      const bool search = req.path == "/s";
      res.set_content(std::string("<html><head><title>") + (search ? "Results" : "Tile") +
                          "</title></head><body style=\"margin:0;background:" + (search ? "#5090c0" : "#c05090") +
                          "\"></body></html>",
                      "text/html; charset=utf-8");
    });
  }
  // Defined beside the start-page tests.
  std::string StartOnTestStartPage();

  std::mutex seenLock;
  std::vector<std::string> seen;  // request targets, in order
  bool Seen(const std::string& target) {
    std::lock_guard<std::mutex> g(seenLock);
    return std::find(seen.begin(), seen.end(), target) != seen.end();
  }
  std::string SeenList() {
    std::lock_guard<std::mutex> g(seenLock);
    std::string out;
    for (const std::string& t : seen) out += " " + t;
    return out;
  }
};

}  // namespace

// One run of the programs, step by step (one test, so no two shells share the display or the
// page host's data folder).
TEST_F(BrowseEndToEnd, PagesOpenLoadRenderAndCloseInTabsAndClosingTheWindowEndsBothPrograms) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/opener.html";
  const std::string program = rtl::PathJoin(programFolder, "Qelm");
  qelm = os::Spawn(program, {program, url}, programFolder, {{"QELM_TRACE", traceFile}});
  ASSERT_GT(qelm, 0);
  // The window shows once the page host has logged in; the page's title reaches its caption
  // once the page has loaded, and its colour fills the tab's sheet (798 x 442 = 352 716 pixels).
  const std::string window = FindWindow(std::string(kTitle) + "-Vantri浏览器1.0", kLaunchMs);
  ASSERT_FALSE(window.empty()) << "no window with the page's title";
  long blue = 0;
  ASSERT_TRUE(PollUntil(
      [&] {
        blue = CountPagePixels(kBlue);
        return blue > 200000;
      },
      20000))
      << "page pixels on screen: " << blue;
  const std::vector<int> hosts = ChildrenNamed(qelm, "Skiff");
  ASSERT_EQ(hosts.size(), 1u);

  // A click on the page's link asks the page host for a new window: the shell opens it in a
  // second tab, which becomes the one on show.
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
  EXPECT_FALSE(FindWindow(std::string(kGreenTitle) + "-Vantri浏览器1.0", kLaunchMs).empty())
      << "the second tab's title never reached the caption";
  long green = 0;
  EXPECT_TRUE(PollUntil(
      [&] {
        green = CountPagePixels(kGreen);
        return green > 200000;
      },
      20000))
      << "second page pixels: " << green;
  EXPECT_LT(CountPagePixels(kBlue), 1000) << "the first tab's page should be hidden";

  // Back to the first tab by its button (the strip's first tab starts 6 pixels in, 36 down).
  Shell("xdotool mousemove " + std::to_string(g.X + 60) + " " + std::to_string(g.Y + 46) + " click 1");
  EXPECT_FALSE(FindWindow(std::string(kTitle) + "-Vantri浏览器1.0", 30000).empty());
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > 200000; }, 20000));
  EXPECT_LT(CountPagePixels(kGreen), 1000);

  // The first tab's close box (16 pixels, 5 from the right end of its 200-pixel button) closes
  // the tab on show: its page leaves the page area and the tab that moves into its place, the
  // green one, shows; the page host stays the same process.
  const std::string closeBox = std::to_string(g.X + 6 + 200 - 13) + " " + std::to_string(g.Y + 46);
  Shell("xdotool mousemove " + closeBox + " click 1");
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) < 1000; }, 20000)) << "the closed tab's page stayed";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > 200000; }, 20000)) << "the remaining tab's page";
  EXPECT_EQ(FindWindow(std::string(kGreenTitle) + kShellCaption, 30000), window);
  EXPECT_EQ(LiveHosts(), hosts) << "closing one of two tabs must keep the page host";
  EXPECT_EQ(TraceEvents("tab-closed"), std::vector<std::string>{"tab-closed 1"});

  // Closing the last tab (now first in the strip) ends the page host and starts a new one; its
  // login replaces the tab by one start-page tab in the same window, numbered on from the others.
  Shell("xdotool mousemove " + closeBox + " click 1");
  EXPECT_TRUE(PollUntil([&] { return Gone(hosts[0]); }, 20000)) << "the old page host did not end";
  std::vector<int> newHosts;
  ASSERT_TRUE(PollUntil(
      [&] {
        newHosts = LiveHosts();
        return newHosts.size() == 1 && newHosts[0] != hosts[0];
      },
      30000))
      << "no new page host";
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("login").size() == 2; }, 30000)) << "the new page host never logged in";
  EXPECT_EQ(FindWindow(std::string(kStartTabText) + kShellCaption, 30000), window)
      << "the start tab's caption belongs in the same window";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) < 1000; }, 20000)) << "the last page stayed";
  const std::vector<std::string> created = TraceEvents("tab-created");
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[2], "tab-created 3");  // a start page has no address
  EXPECT_EQ(TraceEvents("tab-closed"), (std::vector<std::string>{"tab-closed 1", "tab-closed 2"}));
  EXPECT_EQ(Shell("xdotool search --name 'Vantri浏览器1\\.0$' 2>/dev/null | wc -l"), "1\n")
      << "one main window";

  // The close button (the caption bar's right end) ends the shell; the page host follows.
  Shell("xdotool mousemove " + std::to_string(g.X + g.W - 20) + " " + std::to_string(g.Y + 15) + " click 1");
  int exitCode = -1;
  EXPECT_TRUE(os::WaitForChild(qelm, 15000, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(PollUntil([&] { return Gone(newHosts[0]); }, 15000)) << "the page host outlived the shell";
}

// The window's own behaviour on the real display: dragged by the backdrop and by the caption
// text (also after an earlier click on it), maximised and restored by a double-click on the
// caption bar and by its buttons, and kept at 800 × 600 when resized smaller.
TEST_F(BrowseEndToEnd, WindowDragsMaximisesRestoresAndKeepsItsSmallestSize) {
  const std::string program = rtl::PathJoin(programFolder, "Qelm");
  qelm = os::Spawn(program, {program}, programFolder, {{"QELM_TRACE", traceFile}});
  ASSERT_GT(qelm, 0);
  const std::string window = FindWindow(std::string(kStartTabText) + kShellCaption, kLaunchMs);
  ASSERT_FALSE(window.empty()) << "no main window";
  auto geometry = [&] { return WindowGeometry(window); };
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  auto settlesAt = [&](int x, int y, int w, int h) {
    TGeometry g;
    const bool ok = PollUntil(
        [&] {
          g = geometry();
          return std::abs(g.X - x) <= 1 && std::abs(g.Y - y) <= 1 && g.W == w && g.H == h;
        },
        5000);
    if (!ok) ADD_FAILURE() << "window at " << g.X << "," << g.Y << " " << g.W << " x " << g.H << ", expected " << x
                           << "," << y << " " << w << " x " << h;
    return ok;
  };
  // The move starts at the first motion with the button held (one pixel here), as a system
  // move does; the window then follows the pointer.
  auto drag = [&](int x, int y, int dx, int dy) {
    Shell("xdotool mousemove " + at(x, y) + " mousedown 1 sleep 0.2 mousemove " + at(x + 1, y + 1) +
          " sleep 0.2 mousemove " + at(x + dx, y + dy) + " sleep 0.2 mouseup 1");
  };
  TGeometry g = geometry();
  ASSERT_EQ(g.W, 800);
  ASSERT_EQ(g.H, 600);

  // By the backdrop between the toolbar and the page area.
  drag(g.X + 400, g.Y + 103, 50, 30);
  ASSERT_TRUE(settlesAt(g.X + 50, g.Y + 30, 800, 600)) << "drag by the backdrop";
  g = geometry();
  // By the caption text, after a click on it.
  Shell("xdotool mousemove " + at(g.X + 350, g.Y + 15) + " click 1 sleep 0.5");
  drag(g.X + 350, g.Y + 15, -40, 20);
  ASSERT_TRUE(settlesAt(g.X - 40, g.Y + 20, 800, 600)) << "drag by the caption text";
  g = geometry();

  // A double-click 10 down the caption bar maximises into the work area (the whole screen
  // here), again restores; 40 down it does nothing.
  const std::string screen = Shell("xdotool getdisplaygeometry");
  int sw = 0, sh = 0;
  std::sscanf(screen.c_str(), "%d %d", &sw, &sh);
  ASSERT_GT(sw, 800);
  Shell("xdotool mousemove " + at(g.X + 350, g.Y + 10) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(settlesAt(0, 0, sw, sh)) << "double-click at y 10 maximises";
  Shell("xdotool sleep 0.5 mousemove " + at(350, 10) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(settlesAt(g.X, g.Y, 800, 600)) << "a second double-click restores";
  Shell("xdotool sleep 0.5 mousemove " + at(g.X + 350, g.Y + 40) + " click --repeat 2 --delay 80 1 sleep 1");
  EXPECT_TRUE(settlesAt(g.X, g.Y, 800, 600)) << "a double-click at y 40 does nothing";

  // The maximise button; the restore button then stands at its place.
  Shell("xdotool sleep 0.5 mousemove " + at(g.X + 719 + 20, g.Y + 1 + 15) + " click 1");
  ASSERT_TRUE(settlesAt(0, 0, sw, sh)) << "the maximise button";
  Shell("xdotool sleep 0.5 mousemove " + at(sw - 81 + 20, 1 + 15) + " click 1");
  ASSERT_TRUE(settlesAt(g.X, g.Y, 800, 600)) << "the restore button at the maximise button's place";

  // Smaller than 800 × 600 is refused.
  Shell("xdotool windowsize " + window + " 700 500 sleep 1");
  EXPECT_TRUE(settlesAt(g.X, g.Y, 800, 600)) << "a resize to 700 x 500";

  Shell("xdotool mousemove " + at(g.X + 800 - 20, g.Y + 15) + " click 1");
  int exitCode = -1;
  EXPECT_TRUE(os::WaitForChild(qelm, 15000, &exitCode));
  EXPECT_EQ(exitCode, 0);
}

namespace {

constexpr TRgb kTilePage{0xC0, 0x50, 0x90}, kResultPage{0x50, 0x90, 0xC0}, kSearchBox{0x40, 0x20, 0x60};
TRgb TileColour(int i) { return {uint8_t(0x20 + i * 0x10), 0x70, 0x30}; }

void WriteFlatPng(const std::string& path, int w, int h, TRgb c) {
  gp::IGPBitmap b = gp::TGPBitmap::Create(w, h);
  b->Fill(0xFF000000u | (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
  b->SaveToFile(path, gp::TImageFileFormat::Png);
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// The start page of the real programs, from a program folder whose tiles and search endpoint
// point at the test's server: the tiles show, the search box opens its results in a new tab
// and a tile opens its site in the same tab.
// A copy of the program folder whose eight tiles (each a flat colour) and search endpoint point
// at the test's server, started with the pointer away from where the window will show (so no
// tile is under it); the start page's main window, or empty.
std::string BrowseEndToEnd::StartOnTestStartPage() {
  const std::string server = "http://127.0.0.1:" + std::to_string(port);
  std::string ini;
  for (int i = 1; i <= 8; ++i) {
    ini += "[T" + std::to_string(i) + "]\r\nID=" + std::to_string(i) + "\r\nName=t" + std::to_string(i) +
           ".png\r\nCaption=Tile " + std::to_string(i) + "\r\nURL=" + server + "/tile" + std::to_string(i) + "\r\n";
    WriteFlatPng(programFolder + "/Start/t" + std::to_string(i) + ".png", 229, 138, TileColour(i));
  }
  Write(programFolder + "/Start/Start.ini", ini);
  WriteFlatPng(programFolder + "/Sreach/back.png", 473, 55, kSearchBox);
  Write(programFolder + "/User.ini", "[ENDPOINTS]\r\nSEARCH_BAIDU=" + server + "/\r\n");

  Shell("xdotool mousemove 0 0");
  const std::string program = rtl::PathJoin(programFolder, "Qelm");
  qelm = os::Spawn(program, {program}, programFolder, {{"QELM_TRACE", traceFile}});
  if (qelm <= 0) return {};
  return FindWindow(std::string(kStartTabText) + kShellCaption, kLaunchMs);
}

TEST_F(BrowseEndToEnd, StartPageTilesAndSearchOpenTheirPages) {
  const std::string window = StartOnTestStartPage();
  ASSERT_FALSE(window.empty()) << "no window on the start page";
  const std::string server = "http://127.0.0.1:" + std::to_string(port);
  // Tiles 1 and 2 of the first row show their pictures whole (229 x 138 each).
  TBox tile2;
  ASSERT_TRUE(PollUntil(
      [&] {
        tile2 = ScreenBoxOf(TileColour(2));
        return tile2.Pixels == 229 * 138 && ScreenBoxOf(TileColour(1)).Pixels == 229 * 138;
      },
      20000))
      << "tile 2 pixels on screen: " << tile2.Pixels;

  // The edit sits 135 pixels into the search box, 17 down; Enter searches in a new tab.
  const TBox box = ScreenBoxOf(kSearchBox);
  ASSERT_GT(box.Pixels, 10000) << "no search box";
  // On a loaded machine the click's focus can land after the typing: try again, replacing the text.
  bool searched = false;
  for (int attempt = 0; attempt < 3 && !searched; ++attempt) {
    Shell("xdotool mousemove " + std::to_string(box.X + 135 + 50) + " " + std::to_string(box.Y + 17 + 10) +
          " click 1 sleep 0.5 key ctrl+a type ab");
    Shell("xdotool sleep 0.2 key Return");
    searched = PollUntil([&] { return TraceEvents("tab-created").size() >= 2; }, 8000);
  }
  // The new tab is made on the address as the page host encoded it, every byte as %XX. The web
  // engine's network layer sends unreserved characters unescaped, so the server reads "ab".
  ASSERT_TRUE(searched) << "no second tab; server got:" << SeenList() << "; trace:\n" << testsupport::ReadAll(traceFile);
  EXPECT_EQ(TraceEvents("tab-created")[1], "tab-created 2 " + server + "/s?wd=%61%62");
  EXPECT_TRUE(PollUntil([&] { return Seen("/s?wd=%61%62") || Seen("/s?wd=ab"); }, 20000))
      << "the server got:" << SeenList();
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kResultPage) > 100000; }, 20000)) << "the results do not show";

  // Back to the start tab, then tile 2: its site opens in that tab.
  const size_t tabsBefore = TraceEvents("tab-created").size();
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(g.X + 60) + " " + std::to_string(g.Y + 46) + " click 1");
  ASSERT_TRUE(PollUntil([&] { return ScreenBoxOf(TileColour(2)).Pixels == 229 * 138; }, 20000))
      << "the start page did not come back";
  Shell("xdotool mousemove " + std::to_string(tile2.X + tile2.W / 2) + " " + std::to_string(tile2.Y + tile2.H / 2) +
        " click 1");
  EXPECT_TRUE(PollUntil([&] { return Seen("/tile2"); }, 20000)) << "the server got:" << SeenList();
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kTilePage) > 100000; }, 20000)) << "tile 2's page does not show";
  EXPECT_EQ(TraceEvents("tab-created").size(), tabsBefore) << "a tile opens in the start page's own tab";
}

// The start page learns where it is on the screen from the pointer over it; the shell's window
// then moves without the pointer crossing the page. A press straight into the search edit
// still belongs to the edit (not to the tile that lay there before the move): the typed text
// searches in a new tab and no tile opens.
TEST_F(BrowseEndToEnd, StartPageSearchEditTakesAPressStraightAfterTheWindowMoved) {
  const std::string window = StartOnTestStartPage();
  ASSERT_FALSE(window.empty()) << "no window on the start page";
  TBox box;
  ASSERT_TRUE(PollUntil(
      [&] {
        box = ScreenBoxOf(kSearchBox);
        return box.Pixels > 10000 && ScreenBoxOf(TileColour(2)).Pixels == 229 * 138;
      },
      20000))
      << "no start page";
  // Over the page's empty left part beside the search box, then away.
  Shell("xdotool mousemove " + std::to_string(box.X - 150) + " " + std::to_string(box.Y + 20) +
        " sleep 0.3 mousemove 0 0 sleep 0.3");
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool windowmove " + window + " " + std::to_string(g.X) + " " + std::to_string(g.Y + 150));
  TBox moved;
  ASSERT_TRUE(PollUntil(
      [&] {
        moved = ScreenBoxOf(kSearchBox);
        return moved.Pixels == box.Pixels && moved.Y == box.Y + 150;
      },
      10000))
      << "the search box did not move: at " << moved.X << "," << moved.Y;

  Shell("xdotool mousemove " + std::to_string(moved.X + 135 + 50) + " " + std::to_string(moved.Y + 17 + 10) +
        " click 1 sleep 0.5 key ctrl+a type ab");
  Shell("xdotool sleep 0.2 key Return");
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() >= 2; }, 8000))
      << "no second tab; server got:" << SeenList();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Seen("/tile" + std::to_string(i))) << "tile " << i << " opened";
}
