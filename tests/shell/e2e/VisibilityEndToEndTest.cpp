// What the engine is told about a tab's page in the real programs: a page that reports its
// visibility, its animation frames and a fast timer's ticks to the test's server is hidden to
// the engine while its tab is behind another (no frames, the timer throttled) and visible
// again, drawing, in the same place when its tab is shown; across a skin change; and, under a
// window manager, while the window is minimised and after it is restored; and after a restart
// of the page host.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";

TRgb PageColour(int i) { return TRgb{uint8_t(0x10 + 0x12 * i), 0x60, uint8_t(0xE0 - 0x0C * i)}; }
std::string PageTitle(int i) { return "Vis " + std::to_string(i); }

std::string Hex(TRgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.R, c.G, c.B);
  return s;
}

// Page i: its colour, one big link that opens page i + 1 in a new window, and a script that
// counts animation frames and the ticks of a 20 ms timer and reports them with the page's
// visibility four times a second (as often as the engine lets a timer run) and at every change.
std::string VisPage(int i) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + PageTitle(i) +
         "</title></head><body style=\"margin:0;background:" + Hex(PageColour(i)) + "\"><a href=\"/vis.html?n=" +
         std::to_string(i + 1) +
         "\" target=\"_blank\" style=\"display:block;width:100%;height:100vh\"></a><script>"
         "var n=" + std::to_string(i) + ",frames=0,ticks=0;"
         "function frame(){frames++;requestAnimationFrame(frame);}requestAnimationFrame(frame);"
         "setInterval(function(){ticks++;},20);"
         "function report(){fetch('/report?n='+n+'&state='+document.visibilityState+'&frames='+frames+"
         "'&ticks='+ticks+'&at='+Math.round(performance.now()),{cache:'no-store'});}"
         "document.addEventListener('visibilitychange',report);setInterval(report,250);"
         "</script></body></html>";
}

// One report of a page: its visibility, its counts and its own clock (ms since it loaded).
struct TReport {
  std::string State;
  long Frames = -1, Ticks = -1, At = -1;
  int Count = 0;  // reports of that page so far
};

class VisibilityEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    server.Get("/vis.html", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(VisPage(std::atoi(req.get_param_value("n").c_str())), "text/html; charset=utf-8");
    });
    server.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
      const int n = std::atoi(req.get_param_value("n").c_str());
      {
        std::lock_guard<std::mutex> lock(reportsLock);
        TReport& r = reports[n];
        r.State = req.get_param_value("state");
        r.Frames = std::atol(req.get_param_value("frames").c_str());
        r.Ticks = std::atol(req.get_param_value("ticks").c_str());
        r.At = std::atol(req.get_param_value("at").c_str());
        ++r.Count;
      }
      res.set_content("ok", "text/plain");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped()) return;
    folder = CopyProgramFolder(dist, "/tmp/visibility-e2e-XXXXXX", {"IcoCache"});
    ASSERT_FALSE(folder.empty());
    // No favicon leaves the machine.
    std::ofstream(folder + "/User.ini") << "[ENDPOINTS]\r\nFAVICON=http://127.0.0.1:9\r\n";
  }
  void TearDown() override {
    TProgramsTest::TearDown();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  TReport Latest(int n) {
    std::lock_guard<std::mutex> lock(reportsLock);
    return reports.count(n) ? reports[n] : TReport{};
  }

  bool Reports(int n, const std::string& state, int timeoutMs = 10000) {
    return PollUntil([&] { return Latest(n).State == state; }, timeoutMs);
  }

  // Two reports of page n at least spanMs apart by the page's own clock, both in state; false
  // when the page leaves that state or stops reporting.
  bool Span(int n, const std::string& state, long spanMs, TReport& first, TReport& last) {
    if (!Reports(n, state)) return false;
    first = Latest(n);
    bool ok = PollUntil(
        [&] {
          last = Latest(n);
          return last.State != state || last.At - first.At >= spanMs;
        },
        spanMs + 15000);
    return ok && last.State == state && first.State == state;
  }

  // Page n behind another tab: hidden, not one animation frame over two seconds, and its 20 ms
  // timer held back far below its 50 a second.
  void ExpectHidden(int n, const std::string& when) {
    SCOPED_TRACE(when + ": page " + std::to_string(n) + " hidden");
    TReport first, last;
    ASSERT_TRUE(Span(n, "hidden", 2000, first, last)) << "state " << Latest(n).State;
    EXPECT_EQ(last.Frames, first.Frames) << "frames drawn while hidden";
    const double seconds = double(last.At - first.At) / 1000.0;
    EXPECT_LE(double(last.Ticks - first.Ticks), 5.0 * seconds) << "the timer was not throttled";
  }

  // Page n on show: visible and drawing.
  void ExpectVisible(int n, const std::string& when) {
    SCOPED_TRACE(when + ": page " + std::to_string(n) + " visible");
    TReport first, last;
    ASSERT_TRUE(Span(n, "visible", 1000, first, last)) << "state " << Latest(n).State;
    EXPECT_GT(last.Frames, first.Frames) << "no frames while on show";
  }

  bool Titled(int page, int timeoutMs = 20000) {
    const std::string want = PageTitle(page) + kCaption + std::string("\n");
    return PollUntil([&] { return Shell("xdotool getwindowname " + window) == want; }, timeoutMs);
  }
  void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The box of page i's colour once it covers most of the page area.
  TBox PageBox(int i) {
    TBox box;
    PollUntil(
        [&] {
          box = ScreenBoxOf(PageColour(i));
          return box.Pixels > long(geometry.W) * geometry.H / 2;
        },
        20000);
    return box;
  }

  // Page 1 in the first tab, then a click on it opens page 2 in a second tab, on show.
  void OpenTwoTabs() {
    StartQelm({URL("/vis.html?n=1")}, folder);
    window = FindWindow(PageTitle(1) + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "no window with the first page's title";
    geometry = WindowGeometry(window);
    ASSERT_TRUE(Reports(1, "visible", 20000)) << "page 1 never reported";
    box1 = PageBox(1);
    ASSERT_GT(box1.W, 0) << "page 1 not on show";
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      ClickAt(geometry.W / 2, geometry.H / 2);
      opened = PollUntil([&] { return TraceEvents("tab-created").size() == 2; }, 5000);
    }
    ASSERT_TRUE(opened) << "no second tab";
    ASSERT_TRUE(Titled(2));
    ASSERT_TRUE(Reports(2, "visible", 20000)) << "page 2 never reported";
  }

  // The tabs' buttons in the shipped skins: from 6 pixels in, 36 down, 200 wide with two tabs.
  bool ShowTab(int index, int page) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      ClickAt(6 + index * 200 + 100, 46);
      if (Titled(page, 5000)) return true;
    }
    return false;
  }

  // The skin chooser from the caption's skin button, the other skin's preview, "使 用".
  void ChangeSkin(int target) {
    const size_t before = TraceEvents("skin").size();
    ClickAt(geometry.W - 141, 16);  // the skin button, 40 x 30, fifth from the right
    const std::string chooser = FindWindow("换肤界面", 30000);
    ASSERT_FALSE(chooser.empty()) << "no skin chooser";
    const TGeometry c = WindowGeometry(chooser);
    Shell("xdotool mousemove " + std::to_string(c.X + 8 + 15 + 315 * target + 150) + " " +
          std::to_string(c.Y + 63 + 20 + 70) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool mousemove " + std::to_string(c.X + 483 + 38) + " " + std::to_string(c.Y + 462 + 10) + " click 1");
    ASSERT_TRUE(PollUntil([&] { return TraceEvents("skin").size() >= before + 2; }, 15000))
        << "the shell and the page host did not both take the skin";
    ASSERT_TRUE(PollUntil([&] { return Shell("xdotool search --name '换肤界面' 2>/dev/null").empty(); }, 10000));
    geometry = WindowGeometry(window);
  }

  void Snap(const std::string& name) { Snapshot("visibility-e2e-" + name); }

  void ForgetReports() {
    std::lock_guard<std::mutex> lock(reportsLock);
    reports.clear();
  }

  // The skin's maximise (the restore button takes its place), then the page area filled again.
  void Maximise() {
    ClickAt(geometry.W - 61, 16);
    ASSERT_TRUE(PollUntil(
        [&] {
          geometry = WindowGeometry(window);
          return geometry.W > 1000;
        },
        10000))
        << "the window was not maximised";
  }

  // Page 1 shown again after page 2 in front: visible, drawing, hidden page 2, page 1's box
  // where it was. Both tabs open, page 2 in front.
  void ShowPageOneAgain(const std::string& when, const TBox& before) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(ShowTab(1, 2)) << "the second tab";
    ExpectVisible(2, when + ", second tab shown");
    ExpectHidden(1, when + ", second tab shown");
    ASSERT_TRUE(ShowTab(0, 1)) << "the first tab";
    ExpectVisible(1, when + ", first tab shown again");
    ExpectHidden(2, when + ", first tab shown again");
    const TBox again = PageBox(1);
    EXPECT_EQ(again.X, before.X);
    EXPECT_EQ(again.Y, before.Y);
    EXPECT_EQ(again.W, before.W);
    EXPECT_EQ(again.H, before.H);
  }

  // Page 1's box once it has the size of the page area now: its width settled.
  TBox SettledPageBox(int i) {
    TBox box = PageBox(i);
    PollUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          const TBox now = ScreenBoxOf(PageColour(i));
          return std::exchange(box, now).W == now.W && now.H == box.H;
        },
        10000);
    return box;
  }

  // Tab 1 behind tab 2, shown again in the first skin at 800 x 600, after a change to the
  // other skin, maximised, and back in the first skin, maximised; a picture of each (tag names
  // the display's kind).
  void ShowAgainAcrossSkinsAndSizes(const std::string& tag) {
    ExpectVisible(2, "page 2 opened");
    ExpectHidden(1, "page 2 opened");
    ASSERT_TRUE(ShowTab(0, 1)) << "the first tab";
    ExpectVisible(1, "first tab shown again");
    ExpectHidden(2, "first tab shown again");
    const TBox again = PageBox(1);
    Snap(tag + "default-800x600");
    EXPECT_EQ(again.X, box1.X);
    EXPECT_EQ(again.Y, box1.Y);
    EXPECT_EQ(again.W, box1.W);
    EXPECT_EQ(again.H, box1.H);

    ChangeSkin(1);
    ExpectVisible(1, "skin changed");
    ExpectHidden(2, "skin changed");
    ShowPageOneAgain("other skin", SettledPageBox(1));
    Snap(tag + "other-800x600");

    Maximise();
    const TBox maximised = SettledPageBox(1);
    EXPECT_GT(maximised.W, box1.W);
    ShowPageOneAgain("other skin, maximised", maximised);
    Snap(tag + "other-maximised");

    ChangeSkin(0);
    ShowPageOneAgain("first skin, maximised", SettledPageBox(1));
    Snap(tag + "default-maximised");
  }

  std::string folder, window;
  TGeometry geometry;
  TBox box1;
  std::mutex reportsLock;
  std::map<int, TReport> reports;
};

}  // namespace

// Page 1 behind the new tab of page 2 is hidden; shown again it is visible, drawing, in the
// place it had; so after a skin change, maximised, and in the first skin again.
TEST_F(VisibilityEndToEnd, ATabBehindAnotherIsHiddenToTheEngineAndVisibleWhenShownAgain) {
  OpenTwoTabs();
  ShowAgainAcrossSkinsAndSizes("");
}

// After kill -9 of the page host the shell brings both tabs back: the one on show is visible,
// the one behind hidden.
TEST_F(VisibilityEndToEnd, AfterAPageHostRestartTheTabBehindIsHiddenStill) {
  OpenTwoTabs();
  ASSERT_TRUE(ShowTab(0, 1));
  ExpectVisible(1, "first tab shown");
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ForgetReports();
  ::kill(hosts[0], SIGKILL);
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("login").size() == 2; }, 20000)) << "no new page host";
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == 4; }, 20000)) << "the tabs did not come back";
  ExpectVisible(1, "page host restarted");
  ExpectHidden(2, "page host restarted");
  EXPECT_EQ(PageBox(1).W, box1.W);
  Snap("after-restart");
}

// Under a window manager (openbox on an X display of the test's own): the window minimised,
// the page on show is hidden to the engine; restored, it draws again and the tab behind stays
// hidden.
class VisibilityWindowManagerEndToEnd : public VisibilityEndToEnd {
 protected:
  void SetUp() override {
    if (!TManagedDisplay::Available()) GTEST_SKIP() << "needs openbox and Xvfb";
    const std::string failed = display.Start();
    ASSERT_TRUE(failed.empty()) << failed;
    VisibilityEndToEnd::SetUp();
  }
  bool Iconified() {
    return Shell("xprop -id " + window + " WM_STATE 2>/dev/null").find("Iconic") != std::string::npos;
  }
  TManagedDisplay display;  // ends after the programs, in the object's end
};

TEST_F(VisibilityWindowManagerEndToEnd, ATabBehindAnotherIsHiddenToTheEngineAndVisibleWhenShownAgain) {
  OpenTwoTabs();
  ShowAgainAcrossSkinsAndSizes("openbox-");
}

TEST_F(VisibilityWindowManagerEndToEnd, TheWindowMinimisedHidesItsPageAndRestoredShowsItAgain) {
  OpenTwoTabs();
  ExpectHidden(1, "page 2 opened");
  ExpectVisible(2, "page 2 opened");
  const TBox before = PageBox(2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ClickAt(geometry.W - 101, 16);  // the skin's minimise
    ASSERT_TRUE(PollUntil([&] { return Iconified(); }, 10000)) << "the skin's minimise left the window on show";
    ExpectHidden(2, "minimised");
    ExpectHidden(1, "minimised");
    Shell("xdotool windowactivate " + window + " 2>/dev/null");  // the window manager restores it
    ASSERT_TRUE(PollUntil([&] { return !Iconified(); }, 10000));
    ExpectVisible(2, "restored");
    ExpectHidden(1, "restored");
    const TBox after = PageBox(2);
    if (round == 0) Snap("restored");
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Y, before.Y);
    EXPECT_EQ(after.W, before.W);
    EXPECT_EQ(after.H, before.H);
  }
}
