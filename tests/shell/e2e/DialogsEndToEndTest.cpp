// The find bar and the dialogs with the real programs under a display without a window manager:
// 查看 > 页面内查找 gives the page host's find edit the keyboard across the shell's socket (first
// from the address edit, then again after the page had it), so three letters typed at once are
// searched; dialogs opened after the main window moved are centred on it and show above it
// without anything raising them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "E2ESupport.h"
#include "ProgramsTest.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"

using namespace e2e;

namespace {

constexpr unsigned kPageColour = 0x30A050;  // the test page's background, found nowhere in a dialog

class DialogsEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Dialog test page</title></head><body style='margin:0;background:#30a050'>"
                      "<p style='font:30px sans-serif;margin:40px'>cat concatenate CAT one cat dog</p></body></html>",
                      "text/html; charset=utf-8");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (Shell("command -v import").empty()) GTEST_SKIP() << "needs import";
    folder = CopyProgramFolder(dist, "/tmp/dialogs-e2e-XXXXXX");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/User.ini", std::ios::binary) << "[FONT]\r\nSIZE=9\r\n[SKIN]\r\nPATH=Default\r\n";
  }
  void TearDown() override {
    TProgramsTest::TearDown();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  void Launch() {
    StartQelm({URL("/page.html")}, folder);
    window = FindWindow("Dialog test page-Vantri浏览器1.0", kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    ASSERT_TRUE(PollUntil([&] { return ScreenPixel(Main().X + 400, Main().Y + 400) == kPageColour; }, 20000))
        << "the page never showed";
  }
  TGeometry Main() const { return WindowGeometry(window); }
  void ClickAt(int x, int y) {
    const TGeometry g = Main();
    Shell("xdotool mousemove " + std::to_string(g.X + x) + " " + std::to_string(g.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  bool Traced(const std::string& event, const std::string& text, int timeoutMs = 10000) {
    return PollUntil(
        [&] {
          for (const std::string& l : TraceEvents(event))
            if (l == event + " " + text) return true;
          return false;
        },
        timeoutMs);
  }
  // 查看 > 页面内查找 with the mouse (the Default skin's places), then the pointer off the page.
  void FindFromTheViewMenu(size_t menusBefore) {
    ClickAt(82, 16);
    ASSERT_TRUE(PollUntil([&] { return TraceEvents("menu-popup").size() > menusBefore; }, 5000)) << "查看 did not open";
    ClickAt(135, 173);
    ASSERT_TRUE(PollUntil([&] { return TraceEvents("menu-closed").size() > menusBefore; }, 5000));
    Shell("xdotool mousemove " + std::to_string(Main().X + 600) + " " + std::to_string(Main().Y + 16));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  // The share of the dialog's rectangle on the screen that shows something other than the page.
  double DialogShare(const TGeometry& d) {
    const std::string file = folder + "/shot.rgb";
    Shell("import -window root -crop " + std::to_string(d.W) + "x" + std::to_string(d.H) + "+" + std::to_string(d.X) +
          "+" + std::to_string(d.Y) + " -depth 8 rgb:" + file);
    std::ifstream in(file, std::ios::binary);
    const std::string px((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (px.size() < size_t(d.W) * d.H * 3) return 0;
    size_t other = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
      const unsigned c = (unsigned(uint8_t(px[i])) << 16) | (unsigned(uint8_t(px[i + 1])) << 8) | uint8_t(px[i + 2]);
      other += c != kPageColour;
    }
    return double(other) / double(d.W * d.H);
  }
  // A dialog of that exact title, its place, after the main window moved to (x, y).
  TGeometry DialogAt(const std::string& title) {
    std::string id;
    PollUntil(
        [&] {
          id = Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
          return !id.empty();
        },
        10000);
    if (id.empty()) return {};
    id.erase(id.find_last_not_of('\n') + 1);
    return WindowGeometry(id);
  }

  // Clicks the menu and its item; the dialog of that title opens centred on the main window at m
  // and shows on the screen over it.
  TGeometry OpenCentredAbove(std::initializer_list<std::pair<int, int>> clicks, const std::string& title, int w, int h,
                             const TGeometry& m) {
    for (const auto& [x, y] : clicks) ClickAt(x, y);
    const TGeometry d = DialogAt(title);
    EXPECT_EQ(d.W, w) << "no " << title;
    EXPECT_EQ(d.X, m.X + (m.W - w) / 2) << title;
    EXPECT_EQ(d.Y, m.Y + (m.H - h) / 2) << title;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(DialogShare(d), 0.97) << title << " lies under the main window";
    return d;
  }

  std::string folder, window;
};

}  // namespace

TEST_F(DialogsEndToEnd, FindFromTheViewMenuTakesTheKeyboardAcrossTheSocket) {
  Launch();
  // The shell's keyboard is in the address edit.
  ClickAt(300, 85);
  FindFromTheViewMenu(0);
  Shell("xdotool type --delay 120 cat");
  EXPECT_TRUE(Traced("find-count", "4 第1个/共4个")) << "the letters did not reach the find edit";
  EXPECT_TRUE(TraceEvents("suggestions").empty()) << "the letters went to the address edit";
  // The page takes the keyboard (a click in it), Ctrl+F hides the bar; the menu shows it again
  // and its edit must take the keyboard back from the page.
  ClickAt(400, 400);
  Shell("xdotool key ctrl+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  FindFromTheViewMenu(1);
  Shell("xdotool type --delay 120 dog");
  EXPECT_TRUE(Traced("find-count", "1 第1个/共1个")) << "the letters did not reach the find edit the second time";
  EXPECT_TRUE(TraceEvents("suggestions").empty()) << "the letters went to the address edit";
}

TEST_F(DialogsEndToEnd, DialogsOpenCentredOnTheMovedMainWindowAndShowAboveIt) {
  Launch();
  Shell("xdotool windowmove " + window + " 60 40");
  ASSERT_TRUE(PollUntil([&] { return Main().X == 60 && Main().Y == 40; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TGeometry m = Main();

  // 帮助 > 关于, closed with 确 定; 收藏 > 添加至收藏夹.
  const TGeometry about = OpenCentredAbove({{234, 16}, {275, 139}}, "Vantri浏览器1.0", 373, 156, m);
  ClickAt(about.X - m.X + 310, about.Y - m.Y + 128);
  ASSERT_TRUE(PollUntil([&] { return DialogAt("Vantri浏览器1.0").W == 0; }, 5000));
  OpenCentredAbove({{122, 16}, {180, 45}}, "添加到收藏夹", 439, 392, m);
}
