// Qelm and Skiff from a copy of the program folder under the test's X display, driven by
// xdotool: the file menu drops from its menu-bar button, which stays pressed while the menu
// shows and is released by Escape or by a chosen item; the skin button opens the skin chooser,
// where the 深蓝 preview and "使 用" re-skin the running shell and its page host.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "E2ESupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";

class MenuSkinEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::string dist = QELM_DIST_DIR;
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    folder = CopyProgramFolder(dist, "/tmp/menu-skin-e2e-XXXXXX");
    ASSERT_FALSE(folder.empty());
    std::ofstream ini(folder + "/User.ini", std::ios::binary);
    ini << "[FONT]\r\nSIZE=9\r\n[SKIN]\r\nPATH=Default\r\n";
    traceFile = folder + "/events.txt";
  }
  void TearDown() override {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  // Without an address: the start page; with one, it opens in the first tab of that title.
  void Launch(const std::string& url = "", const std::string& title = "起始页") {
    const std::string program = folder + "/Qelm";
    std::vector<std::string> argv{program};
    if (!url.empty()) argv.push_back(url);
    qelm = os::Spawn(program, argv, folder, {{"QELM_TRACE", traceFile}});
    ASSERT_GT(qelm, 0);
    window = FindWindow(title + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    geometry = WindowGeometry(window);
    Shell("xdotool windowactivate --sync " + window + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  void ClickAt(const TGeometry& g, int x, int y) {
    Shell("xdotool mousemove " + std::to_string(g.X + x) + " " + std::to_string(g.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  void Key(const std::string& key) {
    Shell("xdotool key " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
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
  bool Traced(const std::string& event, const std::string& line, size_t count = 1, int timeoutMs = 10000) {
    return PollUntil(
        [&] {
          size_t n = 0;
          for (const std::string& l : Trace(event)) n += l == line;
          return n >= count;
        },
        timeoutMs);
  }

  std::string folder, traceFile, window;
  TGeometry geometry;
  int32_t qelm = 0;
};

}  // namespace

TEST_F(MenuSkinEndToEnd, FileMenuDropsAndItsButtonIsReleasedByEscapeOrAnItem) {
  Launch();
  // 文件 at (30, 4), 40 x 24 in the shipped skin; its menu drops below it.
  const unsigned under = ScreenPixel(geometry.X + 60, geometry.Y + 45);
  ClickAt(geometry, 50, 16);
  ASSERT_TRUE(Traced("menu-popup", "1 filemenubtn 1")) << "the menu did not open with its button pressed";
  EXPECT_TRUE(PollUntil([&] { return ScreenPixel(geometry.X + 60, geometry.Y + 45) != under; }, 5000))
      << "no menu on the screen";
  Key("Escape");
  ASSERT_TRUE(Traced("menu-closed", "0 filemenubtn 0")) << "Escape left the button pressed";
  // Again, and choose its first item, 新建起始页: a second start tab.
  const size_t tabs = Trace("tab-created").size();
  ClickAt(geometry, 50, 16);
  ASSERT_TRUE(Traced("menu-popup", "1 filemenubtn 1", 2));
  ClickAt(geometry, 70, 28 + 14);
  ASSERT_TRUE(Traced("menu-closed", "0 filemenubtn 0", 2)) << "the chosen item left the button pressed";
  EXPECT_TRUE(PollUntil([&] { return Trace("tab-created").size() == tabs + 1; }, 10000));
}

TEST_F(MenuSkinEndToEnd, TheSkinChooserReSkinsShellAndPageHost) {
  std::ofstream(folder + "/blue.html") << "<html><head><title>Blue</title></head>"
                                          "<body style=\"margin:0;background:#3060c0\"></body></html>";
  Launch("file://" + folder + "/blue.html", "Blue");
  ASSERT_TRUE(PollUntil([&] { return !Trace("login").empty(); }, 20000));
  // The page fills the page area: its middle and its bottom-right corner show the page.
  auto pageShows = [&] {
    return ScreenPixel(geometry.X + 400, geometry.Y + 350) == 0x3060c0 &&
           ScreenPixel(geometry.X + 796, geometry.Y + 572) == 0x3060c0;
  };
  ASSERT_TRUE(PollUntil(pageShows, 20000)) << "the page never filled the page area";
  const unsigned bandBefore = ScreenPixel(geometry.X + 560, geometry.Y + 20);
  // The skin button: 40 x 30 at (639, 1) in the shipped skin.
  ClickAt(geometry, 659, 16);
  const std::string chooser = FindWindow("换肤界面", 30000);
  ASSERT_FALSE(chooser.empty()) << "no skin chooser";
  const TGeometry c = WindowGeometry(chooser);
  EXPECT_EQ(c.W, 661);
  EXPECT_EQ(c.H, 498);
  Snapshot("skin-chooser");
  // "Default" then "深蓝": the second preview at (330, 20) of the scroll box at (8, 63).
  ClickAt(c, 8 + 330 + 150, 63 + 20 + 70);
  ClickAt(c, 483 + 38, 462 + 10);  // 使 用
  EXPECT_TRUE(PollUntil([&] { return Shell("xdotool search --name '换肤界面' 2>/dev/null").empty(); }, 10000))
      << "the chooser stayed open";
  std::string ini;
  rtl::ReadFileContents(folder + "/User.ini", ini);
  EXPECT_NE(ini.find(rtl::Utf8ToGbk("PATH=深蓝")), std::string::npos) << ini;
  EXPECT_NE(ini.find("[FONT]"), std::string::npos);
  // Both programs report the new skin: the shell's pass and the page host's reload.
  EXPECT_TRUE(Traced("skin", "0 深蓝", 2)) << "the shell and the page host did not both take the skin";
  // The caption band is the new skin's.
  EXPECT_TRUE(PollUntil([&] { return ScreenPixel(geometry.X + 560, geometry.Y + 20) != bandBefore; }, 5000));
  EXPECT_TRUE(PollUntil(pageShows, 5000)) << "the page no longer fills the page area";
  Snapshot("skin-after");
}
