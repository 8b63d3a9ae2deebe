// Qelm and Skiff from the program folder under the test's X display: the window appears once
// the page host has logged in, the page of the command line loads in the first tab (its title
// reaches the window caption) and renders inside the tab's sheet, a link opening a new window
// opens a second tab, the tab buttons switch pages, closing a tab by its close box sends its
// page away in the same page host, closing the last tab restarts the page host whose login
// leaves one start-page tab in the same window, and closing the window ends both programs.
#include "shell/e2e/E2eSupport.h"

using namespace e2e;

namespace {

constexpr char kTitle[] = "Blue test page";
constexpr e2e::TRgb kBlue{0x30, 0x60, 0xC0};
constexpr e2e::TRgb kGreen{0x20, 0xA0, 0x40};
constexpr char kGreenTitle[] = "Green second page";
constexpr char kShellCaption[] = "-Vantri浏览器1.0";
constexpr char kStartTabText[] = "起始页";

class BrowseEndToEnd : public e2e::TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override { ServeLinkPages(server, kTitle, kGreenTitle); }
};

}  // namespace

// One run of the programs, step by step (one test, so no two shells share the display or the
// page host's data folder).
TEST_F(BrowseEndToEnd, PagesOpenLoadRenderAndCloseInTabsAndClosingTheWindowEndsBothPrograms) {
  StartQelm({URL("/opener.html")});
  // The window shows once the page host has logged in; the page's title reaches its caption
  // once the page has loaded, and its colour fills the tab's sheet (798 x 442 = 352 716 pixels).
  const std::string window = FindWindow(std::string(kTitle) + "-Vantri浏览器1.0", 30000);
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
  EXPECT_FALSE(FindWindow(std::string(kGreenTitle) + "-Vantri浏览器1.0", 30000).empty())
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
  EXPECT_FALSE(FindWindow(std::string(kTitle) + "-Vantri浏览器1.0", 15000).empty());
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > 200000; }, 20000));
  EXPECT_LT(CountPagePixels(kGreen), 1000);

  // The first tab's close box (16 pixels, 5 from the right end of its 200-pixel button) closes
  // the tab on show: its page leaves the page area and the tab that moves into its place, the
  // green one, shows; the page host stays the same process.
  const std::string closeBox = std::to_string(g.X + 6 + 200 - 13) + " " + std::to_string(g.Y + 46);
  Shell("xdotool mousemove " + closeBox + " click 1");
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) < 1000; }, 20000)) << "the closed tab's page stayed";
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > 200000; }, 20000)) << "the remaining tab's page";
  EXPECT_EQ(FindWindow(std::string(kGreenTitle) + kShellCaption, 15000), window);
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
  EXPECT_EQ(FindWindow(std::string(kStartTabText) + kShellCaption, 15000), window)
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
