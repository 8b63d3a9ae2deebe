// The main window as a user handles it, the real programs from a copy of the program folder,
// judged by the screen's pixels: the tab on show stays drawn as shown in the strip after a
// maximise and a restore with fourteen tabs; a long address shows its start once the page has
// the keyboard; and under a window manager of its own display the window drags by its backdrop
// at once after the skin's minimise and a restore through the window manager.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr char kStartCaption[] = "起始页-Vantri浏览器1.0";

// The shipped Default skin's geometry, in window pixels: tabs 36 down and 28 high from 6 pixels
// in, sharing the width less 90; the system buttons 40 wide from the right edge (close 41 in).
constexpr int kTabTop = 36, kTabLeft = 6, kStripOther = 90;

class WindowEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    server.Get(R"(/(.*)\.html)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Long</title></head><body style=\"margin:0;background:#d0e0f0\">"
                      "</body></html>",
                      "text/html; charset=utf-8");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped()) return;
    // No favicon leaves the machine.
    std::ofstream(programFolder + "/User.ini") << "[ENDPOINTS]\r\nFAVICON=http://127.0.0.1:9\r\n";
  }

  void Launch(const std::vector<std::string>& args, const std::string& caption) {
    StartQelm(args);
    window = FindWindow(caption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    ASSERT_TRUE(PollUntil([&] { return !TraceEvents("tab-created").empty(); }, 20000));
    geometry = WindowGeometry(window);
  }
  void MoveTo(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Shell("xdotool click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void DoubleClickAt(int x, int y) {
    MoveTo(x, y);
    Shell("xdotool click --repeat 2 --delay 80 1");
  }
  TRgb Pixel(int x, int y) {
    const unsigned p = ScreenPixel(geometry.X + x, geometry.Y + y);
    return TRgb{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
  }
  // Waits until the window has that width (a maximise or a restore done and laid out).
  bool Width(int w) {
    return PollUntil(
        [&] {
          geometry = WindowGeometry(window);
          return geometry.W == w;
        },
        10000);
  }

  std::string window;
  TGeometry geometry;
};

// The strip's layout at window width w with n tabs, the first visible being left: the visible
// tabs' lefts and widths.
struct TStripTab {
  int Left, Width;
};
std::vector<TStripTab> Strip(int w, int n, int left) {
  const int total = w - kStripOther, capacity = std::max(1, total / 80);
  const int visible = std::min(n - left, capacity);
  const int a = std::min(total / std::max(1, std::min(n, capacity)), 200);
  const int remainder = std::min(n, capacity) == capacity ? total - capacity * a : 0;
  std::vector<TStripTab> out;
  int x = kTabLeft;
  for (int j = 0; j < visible; ++j) {
    const int width = a + (j < remainder ? 1 : 0);
    out.push_back({x, width});
    x += width;
  }
  return out;
}

// The new-tab button's middle with n tabs at window width w (the strip never scrolled).
int AddButtonX(int w, int n) {
  const int total = w - kStripOther, capacity = std::max(1, total / 80);
  const int visible = std::min(n, capacity);
  const int a = std::min(total / visible, 200);
  if (a < 200 && (n + 1) * a > total) return w - 56 - 24 + 12;
  const std::vector<TStripTab> s = Strip(w, n, 0);
  return s.back().Left + s.back().Width + 4 + 12;
}

bool White(TRgb c) { return c.R == 0xFF && c.G == 0xFF && c.B == 0xFF; }

}  // namespace

// Maximised, fourteen start tabs by the new-tab button (the last on show), then restored to 800
// pixels, where eight fit: the strip shows the tab on show as its last tab, drawn as shown (the
// shipped tab picture is white where shown and lets the band through elsewhere), and only that
// one; maximised again, all fourteen with the same one shown.
TEST_F(WindowEndToEnd, TheTabOnShowStaysDrawnShownAfterAMaximiseAndARestore) {
  Launch({}, kStartCaption);
  const int restored = geometry.W;
  DoubleClickAt(400, 10);
  ASSERT_TRUE(Width(1280)) << "not maximised: " << geometry.W;
  for (int n = 1; n < 14; ++n) {
    // A click on a busy display can be lost: at most three, each given 5 s to open the tab.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      ClickAt(AddButtonX(geometry.W, n), 38 + 12);
      opened = PollUntil([&] { return TraceEvents("tab-created").size() == size_t(n + 1); }, 5000);
    }
    ASSERT_TRUE(opened) << "no tab " << n + 1;
  }
  auto shownTabs = [&](int w, int n, int left) {
    std::vector<int> shown;
    const std::vector<TStripTab> strip = Strip(w, n, left);
    for (size_t j = 0; j < strip.size(); ++j)
      if (White(Pixel(strip[j].Left + strip[j].Width / 2, kTabTop + 3))) shown.push_back(left + int(j));
    return shown;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Snapshot("window-e2e-tabs-maximised");
  EXPECT_EQ(shownTabs(1280, 14, 0), std::vector<int>{13});
  DoubleClickAt(400, 10);
  ASSERT_TRUE(Width(restored)) << "not restored: " << geometry.W;
  std::vector<int> shown;
  // Eight fit in 710 pixels: the last eight, the fourteenth (index 13) on show at the end.
  PollUntil(
      [&] {
        shown = shownTabs(restored, 14, 14 - (restored - kStripOther) / 80);
        return shown == std::vector<int>{13};
      },
      5000);
  Snapshot("window-e2e-tabs-restored");
  EXPECT_EQ(shown, std::vector<int>{13});
  EXPECT_EQ(Shell("xdotool getwindowname " + window), std::string(kStartCaption) + "\n");
  DoubleClickAt(400, 10);
  ASSERT_TRUE(Width(1280));
  PollUntil([&] { return shownTabs(1280, 14, 0) == std::vector<int>{13}; }, 5000);
  EXPECT_EQ(shownTabs(1280, 14, 0), std::vector<int>{13});
}

// An address longer than the address box, opened from the command line, and the page clicked:
// the box shows the address's start ("http://..." whose letters stand tall at the box's left),
// not its end (a run of underscores, ink only on the baseline).
TEST_F(WindowEndToEnd, ALongAddressShowsItsStartOnceThePageHasTheKeyboard) {
  const std::string url = URL("/" + std::string(160, '_') + ".html");
  Launch({url}, "Long" + std::string(kCaption));
  ClickAt(geometry.W / 2, geometry.H / 2);  // the page takes the keyboard
  // The address edit's text of the shipped skin at 800 x 600 starts 217 pixels in, 81 to 93
  // down: how many rows of its first 40 pixels hold dark ink.
  const int left = 205, top = 76, bottom = 98;
  auto tallInk = [&] {
    std::vector<bool> ink(bottom - top, false);
    ForEachScreenPixel([&](uint32_t x, uint32_t y, TRgb c) {
      const int wx = int(x) - geometry.X, wy = int(y) - geometry.Y;
      if (wx < left || wx >= left + 40 || wy < top || wy >= bottom) return;
      if (c.R < 110 && c.G < 110 && c.B < 110) ink[wy - top] = true;
    });
    return int(std::count(ink.begin(), ink.end(), true));
  };
  int rows = 0;
  PollUntil(
      [&] {
        rows = tallInk();
        return rows >= 6;
      },
      10000);
  Snapshot("window-e2e-long-address");
  EXPECT_GE(rows, 6) << "the box's left shows no letters (only the underscores of the address's end)";
}

// Under a window manager (openbox on an X display of the test's own, so no other test runs
// under it): the skin's minimise iconifies the window, the window manager brings it back, and a
// drag by the backdrop moves it at once.
class WindowManagerEndToEnd : public WindowEndToEnd {
 protected:
  void SetUp() override {
    if (!TManagedDisplay::Available()) GTEST_SKIP() << "needs openbox and Xvfb";
    const std::string failed = display.Start();
    ASSERT_TRUE(failed.empty()) << failed;
    WindowEndToEnd::SetUp();
  }
  bool Iconified() {
    return Shell("xprop -id " + window + " WM_STATE 2>/dev/null").find("Iconic") != std::string::npos;
  }
  TManagedDisplay display;  // ends after the programs, in the object's end
};

TEST_F(WindowManagerEndToEnd, TheWindowDragsAtOnceAfterTheSkinsMinimiseAndARestore) {
  Launch({}, kStartCaption);
  Shell("xdotool windowactivate --sync " + window + " 2>/dev/null");
  geometry = WindowGeometry(window);
  Snapshot("window-e2e-wm-start");
  ClickAt(geometry.W - 101, 16);  // the skin's minimise
  ASSERT_TRUE(PollUntil([&] { return Iconified(); }, 10000)) << "the skin's minimise left the window on show";
  Shell("xdotool windowactivate " + window + " 2>/dev/null");  // the window manager restores it
  ASSERT_TRUE(PollUntil([&] { return !Iconified(); }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  geometry = WindowGeometry(window);
  const TGeometry before = geometry;
  // A drag by the backdrop beside the caption, in steps, the left button held.
  MoveTo(300, 12);
  Shell("xdotool mousedown 1");
  for (int step = 1; step <= 6; ++step) {
    Shell("xdotool mousemove " + std::to_string(before.X + 300 + 10 * step) + " " +
          std::to_string(before.Y + 12 + 5 * step));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  Shell("xdotool mouseup 1");
  PollUntil(
      [&] {
        geometry = WindowGeometry(window);
        return geometry.X != before.X;
      },
      5000);
  Snapshot("window-e2e-wm-dragged");
  // The pointer went 60 and 30 pixels; the window follows from the drag's first step on.
  EXPECT_GE(geometry.X - before.X, 40) << "the drag did not move the window";
  EXPECT_LE(geometry.X - before.X, 64);
  EXPECT_GE(geometry.Y - before.Y, 20);
  EXPECT_LE(geometry.Y - before.Y, 34);
}
