// The online favourites with the real programs under Xvfb and the stand-in server: log in from
// offlinebtn by keyboard, see the online state, open the list from the online menu, choose the
// second upload and download it in place of Favorites.xml.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "E2ESupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "support/FakeFavoritesServer.h"

using namespace e2e;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OnlineFavoritesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dist = QELM_DIST_DIR;
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(fake.Start());
    programFolder = CopyProgramFolder(dist, "/tmp/online-e2e-XXXXXX", {"Favorites.xml", "Config.ini"});
    ASSERT_FALSE(programFolder.empty());
    std::ofstream(programFolder + "/User.ini", std::ios::app | std::ios::binary)
        << "\r\n[FAVORITES]\r\nServer=127.0.0.1\r\n";
    std::ofstream(programFolder + "/Config.ini", std::ios::app | std::ios::binary)
        << "\r\n[FAVORITES]\r\nPort=" << fake.Port() << "\r\n";
    traceFile = programFolder + "/events.txt";
  }
  void TearDown() override {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    fake.Stop();
    if (!programFolder.empty()) Shell("rm -rf '" + programFolder + "'");
  }
  // The last "favourites-ui 0 <name> x y w h" line for the control.
  bool Place(const std::string& name, TGeometry& g) {
    bool found = false;
    for (const std::string& line : ReadLines(traceFile)) {
      std::istringstream in(line);
      std::string tick, event, id, who;
      in >> tick >> event >> id >> who;
      if (event != "favourites-ui" || who != name) continue;
      in >> g.X >> g.Y >> g.W >> g.H;
      found = true;
    }
    return found;
  }
  bool Traced(const std::string& event) {
    for (const std::string& line : ReadLines(traceFile))
      if (line.find(" " + event) != std::string::npos) return true;
    return false;
  }
  static void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
  }

  std::string dist, programFolder, traceFile;
  TFakeFavoritesServer fake;
  int32_t qelm = 0;
};

}  // namespace

TEST_F(OnlineFavoritesEndToEnd, LogInListAndDownloadReplaceTheLocalFavorites) {
  const std::string program = rtl::PathJoin(programFolder, "Qelm");
  qelm = os::Spawn(program, {program}, programFolder, {{"QELM_TRACE", traceFile}});
  ASSERT_GT(qelm, 0);
  ASSERT_FALSE(FindWindow("Vantri", kLaunchMs).empty()) << "no main window";
  TGeometry off;
  ASSERT_TRUE(PollUntil([&] { return Place("offlinebtn", off); }, 20000)) << "offlinebtn never placed";

  // Log in by keyboard: the form opens with the focus in the account edit.
  fake.SetReply(FavoritesOnline, 0);
  ClickAt(off.X + off.W / 2, off.Y + off.H / 2);
  ASSERT_FALSE(FindWindow("登录网络收藏夹", 30000).empty()) << "no log-in form";
  Shell("xdotool sleep 0.5 type u1");
  Shell("xdotool key Return sleep 0.2 type p1");
  Shell("xdotool key Return");
  ASSERT_TRUE(fake.WaitFor(FavoritesOnline, 1, 10000)) << "no log-in request";
  std::ifstream golden(std::string(QELM_SOURCE_DIR) + "/tests/favourites/data/online_7002.bin", std::ios::binary);
  EXPECT_EQ(fake.MessagesOf(FavoritesOnline)[0].Bytes,
            std::string(std::istreambuf_iterator<char>(golden), std::istreambuf_iterator<char>()));
  TGeometry on;
  ASSERT_TRUE(PollUntil([&] { return Traced("favourites-online") && Place("onlinebtn", on); }, 10000))
      << "not shown online";

  // The online menu's second entry opens the list; the server lists two uploads.
  fake.SetReply(FavoritesDownlist, 0,
                rtl::Utf8ToGbk("[1]\r\nFavoritesName=甲\r\nTime=t1\r\nIntroduction=\r\n"
                               "[2]\r\nFavoritesName=乙\r\nTime=t2\r\nIntroduction=第二\r\n"));
  const std::string payload =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorites>\r\n"
      "  <item><id>1</id><title>Downloaded</title><url>http://a.example/</url><icon/><sort>0</sort></item>\r\n"
      "</Favorites>\r\n";
  fake.SetReply(FavoritesDownload, 0, payload);
  ClickAt(on.X + on.W / 2, on.Y + on.H / 2);
  Shell("xdotool sleep 0.5 key Down sleep 0.2 key Down sleep 0.2 key Return");
  const std::string list = FindWindow("网络收藏夹列表", 30000);
  ASSERT_FALSE(list.empty()) << "no list form";
  ASSERT_TRUE(fake.WaitFor(FavoritesDownlist, 1, 10000));
  // The form is placed over the main window after it maps: wait until it stays put.
  TGeometry g, last{-1, -1, 0, 0};
  PollUntil(
      [&] {
        g = WindowGeometry(list);
        const bool still = g.X == last.X && g.Y == last.Y && g.W == 519;
        last = g;
        return still;
      },
      5000);
  // Xvfb runs no window manager to keep the form above: raise it, as a desktop would.
  Shell("xdotool windowraise " + list);
  ClickAt(g.X + 9 + 150, g.Y + 35 + 80 + 40);  // the second row
  Snapshot("online-favorites-list");
  ClickAt(g.X + 178 + 37, g.Y + 368 + 12);     // 下 载
  ASSERT_TRUE(fake.WaitFor(FavoritesDownload, 1, 10000))
      << "no download request; the list form at " << g.X << "," << g.Y << " " << g.W << "x" << g.H;
  EXPECT_EQ(fake.MessagesOf(FavoritesDownload)[0].Payload(),
            rtl::Utf8ToGbk("[Download]\r\nUserID=u1\r\nFavoritesName=乙\r\n"));
  EXPECT_TRUE(PollUntil([&] { return ReadAll(programFolder + "/Favorites.xml") == payload; }, 10000))
      << "Favorites.xml not replaced";
  EXPECT_TRUE(PollUntil([&] { return Traced("favourites-loaded 1"); }, 10000)) << "the menus were not rebuilt";
}
