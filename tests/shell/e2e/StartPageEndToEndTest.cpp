// The start page in a window of 800 x 600, in both skins, with the real programs: its four
// columns of tiles are wider than the page area, so the page shows its scroll bars (also while
// the pointer is elsewhere) and scrolls to its last tile, which then lies whole beside the bars.
//
// QELM_E2E_SHOTS=<folder> keeps a screenshot of each skin's start page scrolled to its end.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <regex>
#include <string>

#include "E2ESupport.h"
#include "ProgramsTest.h"
#include "platform/rtl/Strings.h"

using namespace e2e;

namespace {

class StartPageEndToEnd : public TProgramsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void AddPages(httplib::Server&) override {}

  // The tab sheet the page host draws into: the main window's one child of the page's size.
  TGeometry Sheet(const std::string& window) {
    const std::string tree = Shell("xwininfo -tree -id " + window + " 2>/dev/null");
    std::regex child(R"(\(has no name\): \(\)\s+(\d+)x(\d+)\+(\d+)\+(\d+)\s+\+(\d+)\+(\d+))");
    TGeometry best;
    for (std::sregex_iterator it(tree.begin(), tree.end(), child), end; it != end; ++it) {
      TGeometry g{std::stoi((*it)[5]), std::stoi((*it)[6]), std::stoi((*it)[1]), std::stoi((*it)[2])};
      if (g.W * g.H > best.W * best.H) best = g;
    }
    return best;
  }
  // A scroll bar along a column or a row inside the sheet: its trough and its thumb, two
  // colours, none of them the page's white (the page's tiles and gaps show many more).
  static bool ABar(int x0, int y0, int dx, int dy, int n) {
    std::vector<unsigned> colours;
    for (int i = 0; i < n; i += 7) {
      const unsigned c = ScreenPixel(x0 + dx * i, y0 + dy * i);
      if (c == 0xFFFFFFu || c == 0xFFFFFFFFu) return false;
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    return colours.size() <= 2;
  }
};

TEST_P(StartPageEndToEnd, At800x600TheStartPageShowsItsBarsAndScrollsToItsLastTile) {
  const std::string skin = GetParam();
  // The tiles' addresses stay on this machine; the skin is the one under test.
  {
    std::ofstream ini(programFolder + "/User.ini", std::ios::trunc | std::ios::binary);
    ini << "[SKIN]\r\nPATH=" << rtl::Utf8ToGbk(skin) << "\r\n";
  }
  {
    std::ofstream start(programFolder + "/Start/Start.ini", std::ios::trunc | std::ios::binary);
    for (int i = 1; i <= 8; ++i)
      start << "[Site" << i << "]\r\nID=" << i << "\r\nName=\r\nCaption=T" << i << "\r\nURL=" << URL("/tile" + std::to_string(i))
            << "\r\n";
  }
  StartQelm({});
  const std::string window = FindWindow(std::string("起始页-Vantri浏览器1.0"), kLaunchMs);
  ASSERT_FALSE(window.empty()) << "the main window never showed";
  Shell("xdotool windowsize --sync " + window + " 800 600 2>/dev/null");
  TGeometry sheet;
  ASSERT_TRUE(PollUntil([&] {
    sheet = Sheet(window);
    const TGeometry w = WindowGeometry(window);
    return w.W == 800 && sheet.W > 700 && sheet.W < 800 && sheet.H < 500;
  }, 20000)) << "no 800 x 600 window: sheet " << sheet.W << "x" << sheet.H;
  // The pointer away from the page: the bars stay.
  const TGeometry w = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(w.X + 400) + " " + std::to_string(w.Y + 10));
  const int right = sheet.X + sheet.W - 4, bottom = sheet.Y + sheet.H - 4;
  EXPECT_TRUE(PollUntil([&] { return ABar(right, sheet.Y + 20, 0, 1, sheet.H - 60); }, 10000))
      << "no vertical bar at x " << right << " sheet " << sheet.X << "," << sheet.Y << " " << sheet.W << "x" << sheet.H << " colour " << std::hex << ScreenPixel(right, sheet.Y + 20);
  Snapshot("start-800x600-before-" + skin);
  EXPECT_TRUE(PollUntil([&] { return ABar(sheet.X + 20, bottom, 1, 0, sheet.W - 60); }, 10000))
      << "no horizontal bar at y " << bottom;

  // Scrolled to the end with the wheel: the last tile lies whole beside the bars, and a click
  // just inside the view's far corner is the last tile's.
  Shell("xdotool mousemove " + std::to_string(sheet.X + sheet.W / 2) + " " + std::to_string(sheet.Y + sheet.H / 2));
  for (int i = 0; i < 15; ++i) Shell("xdotool click 5 click 7");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Snapshot("start-800x600-" + skin);
  // The bars are some 14 pixels; 20 pixels in from the corner of the sheet is the last tile's
  // picture only when the content's end is beside them, not under them.
  Shell("xdotool mousemove " + std::to_string(sheet.X + sheet.W - 40) + " " + std::to_string(sheet.Y + sheet.H - 40) +
        " click 1");
  EXPECT_TRUE(PollUntil([&] {
    for (const std::string& e : TraceEvents("host-navigate"))
      if (e.find(URL("/tile8")) != std::string::npos) return true;
    return false;
  }, 15000)) << "the click did not open the last tile";
}

INSTANTIATE_TEST_SUITE_P(Skins, StartPageEndToEnd, ::testing::Values("Default", "深蓝"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Default" : "DeepBlue");
                         });

}  // namespace
