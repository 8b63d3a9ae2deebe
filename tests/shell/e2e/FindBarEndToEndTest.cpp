// The find bar with the real programs: Qelm shows a local page from its command line, a click
// in the page and Ctrl+F open the bar inside the tab, typing highlights the matches (yellow, the
// current one blue), 下一个 moves the blue mark, and Ctrl+F again removes every highlight and
// gives the page its full height back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"
#include "support/TestProcess.h"

namespace {

using testsupport::Shell;

constexpr gp::ARGB kPage = 0xFFF0E8D8, kYellow = 0xFFFFFF00, kBlue = 0xFF0000FF;

// Where a colour shows on the screen: its bounding box and pixel count.
struct TSeen {
  int Left = 0, Top = 0, Right = -1, Bottom = -1;
  long Pixels = 0;
};

class TScreen {
 public:
  TScreen() {
    const std::string file = "/tmp/find-e2e-" + std::to_string(::getpid()) + ".png";
    Shell("import -window root '" + file + "' 2>/dev/null");
    shot_ = gp::TGPBitmap::FromFile(file);
    std::remove(file.c_str());
  }
  bool Ok() const { return bool(shot_); }
  TSeen Of(gp::ARGB colour) const {
    TSeen s{1 << 30, 1 << 30, -1, -1, 0};
    if (!shot_) return {};
    for (int y = 0; y < int(shot_->GetHeight()); ++y)
      for (int x = 0; x < int(shot_->GetWidth()); ++x) {
        if ((shot_->GetPixel(x, y) | 0xFF000000) != colour) continue;
        ++s.Pixels;
        s.Left = std::min(s.Left, x);
        s.Top = std::min(s.Top, y);
        s.Right = std::max(s.Right, x);
        s.Bottom = std::max(s.Bottom, y);
      }
    return s.Pixels ? s : TSeen{};
  }

 private:
  gp::IGPBitmap shot_;
};

void Xdo(const std::string& args) { Shell("xdotool " + args + " 2>/dev/null"); }

}  // namespace

TEST(FindBarEndToEnd, CtrlFInAPageShowsTheBarHighlightsStepsAndHidesAgain) {
  const std::string dist = QELM_DIST_DIR;
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
  if (Shell("command -v xdotool").empty() || Shell("command -v import").empty())
    GTEST_SKIP() << "needs xdotool and import";
  const testsupport::TProgramFolderCopy programs(dist, "/tmp/find-e2e-XXXXXX");
  ASSERT_FALSE(programs.Path().empty());
  httplib::Server server;
  server.Get("/find.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>Find test page</title></head><body style='margin:0;background:#f0e8d8'>"
                    "<p style='font:40px sans-serif;margin:60px 40px'>AB one ab two Ab</p></body></html>",
                    "text/html; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serverThread([&] { server.listen_after_bind(); });
  const std::string program = programs.Program("Qelm");
  const int32_t qelm =
      os::Spawn(program, {program, "http://127.0.0.1:" + std::to_string(port) + "/find.html"}, programs.Path());
  ASSERT_GT(qelm, 0);

  TSeen page;
  EXPECT_TRUE(testsupport::PollUntil([&] { return (page = TScreen().Of(kPage)).Pixels > 100000; }, 40000, 300))
      << "the page never showed";
  if (page.Pixels > 100000) {
    const int cx = (page.Left + page.Right) / 2, cy = (page.Top + page.Bottom) / 2;
    Xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy + 100) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Xdo("key ctrl+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Xdo("type --delay 80 ab");

    // The bar takes the top 35 rows of the tab; the matches show, the first one blue.
    TSeen yellow, blue, shown;
    EXPECT_TRUE(testsupport::PollUntil(
        [&] {
          TScreen s;
          yellow = s.Of(kYellow);
          blue = s.Of(kBlue);
          shown = s.Of(kPage);
          return yellow.Pixels > 200 && blue.Pixels > 200 && yellow.Right - yellow.Left > 100 && shown.Top >= page.Top + 35;
        },
        15000, 300))
        << "yellow " << yellow.Pixels << ", blue " << blue.Pixels << ", page top " << shown.Top << " was " << page.Top;
    EXPECT_EQ(shown.Top, page.Top + 35);
    EXPECT_LT(blue.Right, yellow.Left) << "the first match is the current one";

    // 下一个 (61 x 27 at (538, 4) in the bar): the blue mark moves right.
    Xdo("mousemove " + std::to_string(page.Left + 568) + " " + std::to_string(page.Top + 17) + " click 1");
    TSeen moved;
    EXPECT_TRUE(testsupport::PollUntil([&] { return (moved = TScreen().Of(kBlue)).Left > blue.Right; }, 10000, 300))
        << "blue still at " << moved.Left;

    // Ctrl+F once more (the keys go to the bar's edit): no highlight left, the page fills the tab.
    Xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy + 100));
    Xdo("key ctrl+f");
    EXPECT_TRUE(testsupport::PollUntil(
        [&] {
          TScreen s;
          return s.Of(kYellow).Pixels == 0 && s.Of(kBlue).Pixels == 0 && s.Of(kPage).Top == page.Top;
        },
        10000, 300))
        << "highlights or the bar stayed";
  }

  ::kill(qelm, SIGTERM);
  os::WaitForChild(qelm, 10000);
  server.stop();
  serverThread.join();
}
