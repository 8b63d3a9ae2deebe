// What the shell tells of the user's files, with the real programs under Xvfb, in its own
// message box: a program folder it cannot write (the favourites and the history could not be
// saved), a damaged Favorites.xml at start, a skin without its elements. QELM_E2E_SHOTS=<folder>
// keeps a screenshot of each message there.
#include <gtest/gtest.h>
#include <httplib.h>

#include <pugixml.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramsTest.h"
#include "platform/rtl/Strings.h"

namespace {

using namespace e2e;

constexpr char kCaption[] = "-Vantri浏览器1.0";
// The message box's title is the program's name alone.
constexpr char kMessageBox[] = "^Vantri浏览器1\\.0$";

class UserFilesEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    s.Get("/a.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>Page a</title></head><body>a</body></html>", "text/html; charset=utf-8");
    });
  }
  // Whether a window of this name is mapped (a hidden one keeps its name).
  static bool Showing(const std::string& name) {
    return !Shell("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null").empty();
  }
  // Whether the shell told this text.
  bool Told(const std::string& text) const {
    for (const std::string& line : TraceEvents("prompt"))
      if (line == "prompt 0 " + text) return true;
    return false;
  }
  // The message box on show, looked at (a screenshot under its name) and closed by its button.
  // The prompt's button is at the lower right; the one of a message that ends the program is
  // centred 28 pixels above its lower edge.
  enum class TBox { Prompt, Ending };
  void LookAtAndClose(const std::string& shot, TBox kind = TBox::Prompt) {
    const std::string box = FindWindow(kMessageBox, 30000);
    ASSERT_FALSE(box.empty()) << "no message box";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Snapshot(shot);
    const TGeometry m = WindowGeometry(box);
    const int x = kind == TBox::Prompt ? m.X + 273 + 38 : m.X + m.W / 2;
    const int y = kind == TBox::Prompt ? m.Y + 118 + 10 : m.Y + m.H - 28;
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    EXPECT_TRUE(PollUntil([&] { return !Showing(kMessageBox); }, 10000)) << "the box stayed";
  }
  TGeometry Traced(const std::string& control) const {
    TGeometry g;
    for (const std::string& line : TraceEvents("favourites-ui")) {
      std::istringstream in(line);
      std::string event, id, name;
      in >> event >> id >> name;
      if (name == control) in >> g.X >> g.Y >> g.W >> g.H;
    }
    return g;
  }
  // The page on show added at the top level: the favourites button, the dialog's root, 确 定.
  void AddFavourite() {
    const TGeometry b = Traced("favoritebtn");
    ASSERT_GT(b.W, 0);
    Shell("xdotool mousemove " + std::to_string(b.X + b.W / 2) + " " + std::to_string(b.Y + b.H / 2) + " click 1");
    const std::string dialog = FindWindow("添加到收藏夹", 10000);
    ASSERT_FALSE(dialog.empty()) << "no add dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TGeometry d = WindowGeometry(dialog);
    Shell("xdotool mousemove " + std::to_string(d.X + 85 + 30) + " " + std::to_string(d.Y + 138 + 9) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool mousemove " + std::to_string(d.X + 253 + 38) + " " + std::to_string(d.Y + 352 + 11) + " click 1");
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(rtl::PathJoin(programFolder, name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return testsupport::ReadAll(rtl::PathJoin(programFolder, name)); }
};

// The folder mounted read-only for the programs alone (a mount namespace of their own): as
// root no permission bits keep a program from writing.
TEST_F(UserFilesEndToEnd, AFolderThatCannotBeWrittenIsToldForTheHistoryAndTheFavourites) {
  if (Shell("unshare -m sh -c 'mount --bind -o ro /tmp /tmp && echo ok' 2>/dev/null").find("ok") == std::string::npos)
    GTEST_SKIP() << "no mount namespace here";
  const std::string favourites =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites><item><title>Old</title><url>http://old/</url></item>"
      "</Favorites>\n";
  const std::string history = "[http://old/]\r\nURL=http://old/\r\nTitle=Old\r\n";
  Write("Favorites.xml", favourites);
  Write("Recent.ini", history);
  const std::string program = "/usr/bin/unshare";
  qelm = os::Spawn(program,
                   {program, "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && cd \"$0\" && exec ./Qelm \"$1\"",
                    programFolder, URL("/a.html")},
                   programFolder, {{"QELM_TRACE", traceFile}});
  ASSERT_GT(qelm, 0);
  ASSERT_FALSE(FindWindow(std::string("Page a") + kCaption, kLaunchMs).empty()) << "the window never showed";

  // The page's visit goes to the history's writer, whose gathered write fails.
  ASSERT_TRUE(PollUntil([&] { return !TraceEvents("history-save-failed").empty(); }, 30000));
  EXPECT_TRUE(Told("上网记录无法保存（文件夹是只读的）。改动在程序运行期间保留，下次保存成功时写入。"));
  LookAtAndClose("message-history-not-saved");

  AddFavourite();
  ASSERT_TRUE(PollUntil([&] { return !TraceEvents("favourites-save-failed").empty(); }, 30000));
  EXPECT_TRUE(Told("收藏夹无法保存（文件夹是只读的）。改动在程序运行期间保留，下次保存成功时写入。"));
  LookAtAndClose("message-favourites-not-saved");
  // The user's files as they were.
  EXPECT_EQ(Read("Favorites.xml"), favourites);
  EXPECT_EQ(Read("Recent.ini"), history);
}

TEST_F(UserFilesEndToEnd, ADamagedFavouritesFileIsToldAtStartAndKeptAside) {
  const std::string damaged =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites><item><title>Kept</title><url>http://kept/</url></item>"
      "<item><title>Cut in hal";
  Write("Favorites.xml", damaged);
  StartQelm({URL("/a.html")});
  ASSERT_FALSE(FindWindow(std::string("Page a") + kCaption, kLaunchMs).empty()) << "the window never showed";
  ASSERT_TRUE(PollUntil([&] { return !TraceEvents("prompt").empty(); }, 30000)) << "nothing told";
  const std::string told = TraceEvents("prompt")[0];
  EXPECT_EQ(told.rfind("prompt 0 收藏夹文件已损坏。", 0), 0u) << told;
  EXPECT_NE(told.find("Favorites.xml.bad"), std::string::npos) << told;
  EXPECT_EQ(Read("Favorites.xml.bad"), damaged);
  LookAtAndClose("message-favourites-damaged");
}

TEST_F(UserFilesEndToEnd, ASkinWithoutItsElementsIsRefusedWithItsMessage) {
  // The only installed skin is a well-formed file with nothing in it.
  std::filesystem::remove_all(rtl::PathJoin(programFolder, "Skin/深蓝"));
  Write("Skin/Default/Skin.xml", "<Skin></Skin>");
  StartQelm({URL("/a.html")});
  ASSERT_FALSE(FindWindow(kMessageBox, kLaunchMs).empty()) << "no message box";
  EXPECT_FALSE(Showing(kCaption)) << "a window without controls showed";
  LookAtAndClose("message-skin-unreadable", TBox::Ending);
  int exitCode = -1;
  EXPECT_TRUE(os::WaitForChild(qelm, 15000, &exitCode)) << "the shell did not end";
  qelm = 0;
}

}  // namespace
