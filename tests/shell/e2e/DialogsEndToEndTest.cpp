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
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"

using namespace e2e;

namespace {

constexpr unsigned kPageColour = 0x30A050;  // the test page's background, found nowhere in a dialog

class DialogsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::string dist = QELM_DIST_DIR;
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty() || Shell("command -v import").empty())
      GTEST_SKIP() << "needs xdotool and import";
    folder = CopyProgramFolder(dist, "/tmp/dialogs-e2e-XXXXXX");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/User.ini", std::ios::binary) << "[FONT]\r\nSIZE=9\r\n[SKIN]\r\nPATH=Default\r\n";
    traceFile = folder + "/events.txt";
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Dialog test page</title></head><body style='margin:0;background:#30a050'>"
                      "<p style='font:30px sans-serif;margin:40px'>cat concatenate CAT one cat dog</p></body></html>",
                      "text/html; charset=utf-8");
    });
    port = server.bind_to_any_port("127.0.0.1");
    serverThread = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  void Launch() {
    const std::string program = folder + "/Qelm";
    qelm = os::Spawn(program, {program, "http://127.0.0.1:" + std::to_string(port) + "/page.html"}, folder,
                     {{"QELM_TRACE", traceFile}});
    ASSERT_GT(qelm, 0);
    window = FindWindow("Dialog test page-Vantri浏览器1.0", 30000);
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
  // The trace lines of one event, without the tick and the name.
  std::vector<std::string> Trace(const std::string& event) const {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(traceFile)) {
      std::istringstream in(line);
      std::string tick, name;
      in >> tick >> name;
      if (name == event) out.push_back(line.substr(line.find(name) + name.size() + 1));
    }
    return out;
  }
  bool Traced(const std::string& event, const std::string& text, int timeoutMs = 10000) {
    return PollUntil(
        [&] {
          for (const std::string& l : Trace(event))
            if (l == text) return true;
          return false;
        },
        timeoutMs);
  }
  // 查看 > 页面内查找 with the mouse (the Default skin's places), then the pointer off the page.
  void FindFromTheViewMenu(size_t menusBefore) {
    ClickAt(82, 16);
    ASSERT_TRUE(PollUntil([&] { return Trace("menu-popup").size() > menusBefore; }, 5000)) << "查看 did not open";
    ClickAt(135, 173);
    ASSERT_TRUE(PollUntil([&] { return Trace("menu-closed").size() > menusBefore; }, 5000));
    Shell("xdotool mousemove " + std::to_string(Main().X + 600) + " " + std::to_string(Main().Y + 16));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  // The share of the dialog's rectangle on the screen that shows something other than the page.
  double DialogShare(const TGeometry& d) {
    const std::string file = folder + "/shot.png";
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

  std::string folder, traceFile, window;
  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  int32_t qelm = 0;
};

}  // namespace

TEST_F(DialogsEndToEnd, FindFromTheViewMenuTakesTheKeyboardAcrossTheSocket) {
  Launch();
  // The shell's keyboard is in the address edit.
  ClickAt(300, 85);
  FindFromTheViewMenu(0);
  Shell("xdotool type --delay 120 cat");
  EXPECT_TRUE(Traced("find-count", "4 第1个/共4个")) << "the letters did not reach the find edit";
  EXPECT_TRUE(Trace("suggestions").empty()) << "the letters went to the address edit";
  // The page takes the keyboard (a click in it), Ctrl+F hides the bar; the menu shows it again
  // and its edit must take the keyboard back from the page.
  ClickAt(400, 400);
  Shell("xdotool key ctrl+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  FindFromTheViewMenu(1);
  Shell("xdotool type --delay 120 dog");
  EXPECT_TRUE(Traced("find-count", "1 第1个/共1个")) << "the letters did not reach the find edit the second time";
  EXPECT_TRUE(Trace("suggestions").empty()) << "the letters went to the address edit";
}

TEST_F(DialogsEndToEnd, DialogsOpenCentredOnTheMovedMainWindowAndShowAboveIt) {
  Launch();
  Shell("xdotool windowmove " + window + " 60 40");
  ASSERT_TRUE(PollUntil([&] { return Main().X == 60 && Main().Y == 40; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TGeometry m = Main();

  // 帮助 > 关于.
  ClickAt(234, 16);
  ClickAt(275, 139);
  const TGeometry about = DialogAt("Vantri浏览器1.0");
  ASSERT_EQ(about.W, 373) << "no about box";
  EXPECT_EQ(about.X, m.X + (m.W - 373) / 2);
  EXPECT_EQ(about.Y, m.Y + (m.H - 156) / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_GT(DialogShare(about), 0.97) << "the about box lies under the main window";
  ClickAt(about.X - m.X + 310, about.Y - m.Y + 128);  // 确 定
  ASSERT_TRUE(PollUntil([&] { return DialogAt("Vantri浏览器1.0").W == 0 || DialogShare(about) < 0.5; }, 5000));

  // 收藏 > 添加至收藏夹.
  ClickAt(122, 16);
  ClickAt(180, 45);
  const TGeometry add = DialogAt("添加到收藏夹");
  ASSERT_EQ(add.W, 439) << "no add-to-favourites dialog";
  EXPECT_EQ(add.X, m.X + (m.W - 439) / 2);
  EXPECT_EQ(add.Y, m.Y + (m.H - 392) / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_GT(DialogShare(add), 0.97) << "the add-to-favourites dialog lies under the main window";
}
