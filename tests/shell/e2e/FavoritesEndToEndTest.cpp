// The favourites with the real programs under Xvfb: the panel opened by a right click on the
// favourites button, an item opened by a double click, an item dragged into a folder, the page
// added to a folder through "添加到收藏夹", a folder renamed inline; each checked in the file.
// Places come from the shell's trace.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"

namespace {

using namespace e2e;

struct TRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The document element's entries as "Name[...]" for folders and the title for items.
std::string Tree(const pugi::xml_node& parent) {
  std::string out;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (!out.empty()) out += ",";
    const std::string name = c.attribute("name").value();
    out += name.empty() ? std::string(c.child("title").text().get()) : name + "[" + Tree(c) + "]";
  }
  return out;
}

class FavoritesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dist = QELM_DIST_DIR;
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    char folder[] = "/tmp/fav-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    traceFolder = folder;
    traceFile = traceFolder + "/events.txt";
    programFolder = CopyProgramFolder(dist, traceFolder + "/programs-XXXXXX", {"Favorites.xml"});
    ASSERT_FALSE(programFolder.empty());
    favorites = rtl::PathJoin(programFolder, "Favorites.xml");
    for (const char* page : {"start", "item"})
      server.Get(std::string("/") + page + ".html", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("<html><head><title>") + page + " page</title></head><body>" + page +
                            "</body></html>",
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
    std::error_code ec;
    if (!traceFolder.empty()) std::filesystem::remove_all(traceFolder, ec);
  }
  std::string Url(const char* page) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + page + ".html"; }
  // The last traced place of a control.
  TRect Place(const std::string& control) const {
    TRect r;
    for (const std::string& line : ReadLines(traceFile)) {
      std::istringstream in(line);
      std::string tick, event, id, name;
      in >> tick >> event >> id >> name;
      if (event == "favourites-ui" && name == control) in >> r.x >> r.y >> r.w >> r.h;
    }
    return r;
  }
  bool Traced(const std::string& text) const {
    for (const std::string& line : ReadLines(traceFile))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string File() const {
    pugi::xml_document doc;
    if (!doc.load_file(favorites.c_str())) return "<unreadable>";
    return Tree(doc.document_element());
  }
  bool FileIs(const std::string& tree) const {
    return PollUntil([&] { return File() == tree; }, 10000);
  }
  static void Do(const std::string& args) { Shell("xdotool " + args); }
  static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

  std::string dist;  // the build's program folder: only ever copied from
  std::string programFolder, favorites, traceFolder, traceFile;
  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  int32_t qelm = 0;
};

TEST_F(FavoritesEndToEnd, PanelOpenDragAddAndRenameReachTheFile) {
  {
    std::FILE* f = std::fopen(favorites.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Favorites><dir name=\"Folder\"><item><title>Inner</title>"
                    "<url>http://inner/</url></item></dir><item><title>Item</title><url>%s</url></item></Favorites>\n",
                 Url("item").c_str());
    std::fclose(f);
  }
  const std::string program = rtl::PathJoin(programFolder, "Qelm");
  qelm = os::Spawn(program, {program, Url("start")}, programFolder, {{"QELM_TRACE", traceFile}});
  ASSERT_GT(qelm, 0);
  ASSERT_FALSE(FindWindow("start page-Vantri浏览器1.0", kLaunchMs).empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TRect button = Place("favoritebtn");
  ASSERT_GT(button.w, 0);

  // A right click opens the panel: rows Folder, Inner, Item, 22 pixels each.
  Do("mousemove " + At(button.x + button.w / 2, button.y + button.h / 2) + " click 3");
  ASSERT_TRUE(PollUntil([&] { return Place("favoriteview").w > 0; }, 10000)) << "the panel did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TRect view = Place("favoriteview");
  auto row = [&](int i) { return At(view.x + 50, view.y + i * 22 + 11); };

  // A double click on the item opens it in a new tab.
  Do("mousemove " + row(2) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(PollUntil([&] { return Traced("tab-created 2 " + Url("item")); }, 10000)) << "no tab for the item";
  ASSERT_FALSE(FindWindow("item page-Vantri浏览器1.0", 30000).empty());

  // Dragging the item onto the folder puts it last in the folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Do("mousemove " + row(2) + " mousedown 1 sleep 0.1 mousemove " + At(view.x + 50, view.y + 2 * 22) +
     " sleep 0.1 mousemove " + row(0) + " sleep 0.2 mouseup 1");
  EXPECT_TRUE(FileIs("Folder[Inner,Item]")) << File();

  // A left click on the button adds the page on show: the folder chosen, 确 定.
  Do("mousemove " + At(button.x + button.w / 2, button.y + button.h / 2) + " click 1");
  const std::string dialog = FindWindow("添加到收藏夹", 30000);
  ASSERT_FALSE(dialog.empty()) << "no add dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const TGeometry d = WindowGeometry(dialog);
  // The dialog's tree at (85, 138), rows of 18 pixels: 收藏夹, Folder.
  Do("mousemove " + At(d.X + 85 + 60, d.Y + 138 + 18 + 9) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Do("mousemove " + At(d.X + 253 + 38, d.Y + 352 + 11) + " click 1");
  EXPECT_TRUE(FileIs("Folder[Inner,Item,item page]")) << File();

  // Again: a double click on the folder's row, a new name, Return.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Do("mousemove " + At(button.x + button.w / 2, button.y + button.h / 2) + " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Do("mousemove " + At(d.X + 85 + 60, d.Y + 138 + 18 + 9) + " click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Do("type --delay 40 Renamed");
  Do("key Return");
  EXPECT_TRUE(FileIs("Renamed[Inner,Item,item page]")) << File();
}

}  // namespace
