// Starts of Qelm from one program folder, with the real programs under Xvfb: a second start
// (a link clicked in another program) hands its address to the window that runs, as a new tab,
// and ends; a start while that window is closing waits for it and then reads what it wrote.
// Nothing either start did is lost from Favorites.xml or Recent.ini.
#include <gtest/gtest.h>
#include <httplib.h>

#include <pugixml.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramsTest.h"
#include "platform/rtl/Strings.h"

namespace {

using namespace e2e;

constexpr char kCaption[] = "-Vantri浏览器1.0";

class InstancesEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    for (const char* page : {"a", "b", "c", "d"})
      s.Get(std::string("/") + page + ".html", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("<html><head><title>Page ") + page + "</title></head><body>" + page +
                            "</body></html>",
                        "text/html; charset=utf-8");
      });
  }
  std::string Window(const std::string& title, int ms = 30000) { return FindWindow(title + kCaption, ms); }
  // Another start from the same folder; its exit code once it ended by itself (-1 if it runs on).
  int StartAgain(const std::string& url, int waitMs) {
    const std::string program = rtl::PathJoin(programFolder, "Qelm");
    const int32_t pid = os::Spawn(program, {program, url}, programFolder, {{"QELM_TRACE", traceFile + ".again"}});
    if (pid <= 0) return -2;
    int code = -1;
    if (!os::WaitForChild(pid, waitMs, &code)) {
      again = pid;
      return -1;
    }
    return code;
  }
  void CloseWindow(const std::string& window) {
    const TGeometry g = WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(g.X + g.W - 20) + " " + std::to_string(g.Y + 15) + " click 1");
  }
  std::string FavouriteTitles() const {
    pugi::xml_document doc;
    if (!doc.load_file(rtl::PathJoin(programFolder, "Favorites.xml").c_str())) return "<unreadable>";
    std::string out;
    for (pugi::xml_node n : doc.document_element().children("item")) out += std::string(n.child("title").text().get()) + ";";
    return out;
  }
  std::string History() const { return rtl::GbkToUtf8(testsupport::ReadAll(rtl::PathJoin(programFolder, "Recent.ini"))); }
  bool InHistory(const std::string& page) const {
    return History().find("URL=" + URL("/" + page + ".html")) != std::string::npos;
  }
  void TearDown() override {
    if (again > 0 && os::ChildRunning(again)) {
      ::kill(again, SIGTERM);
      os::WaitForChild(again, 10000);
    }
    TProgramsTest::TearDown();
  }
  int32_t again = 0;
};

TEST_F(InstancesEndToEnd, ASecondStartHandsItsAddressOverAndNothingEitherDidIsLost) {
  StartQelm({URL("/a.html")});
  const std::string window = Window("Page a");
  ASSERT_FALSE(window.empty()) << "the first window never showed";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // A link clicked elsewhere: the second start ends at once, its page a tab of the first.
  EXPECT_EQ(StartAgain(URL("/b.html"), 20000), 0);
  EXPECT_EQ(ChildrenNamed(qelm, "Skiff").size(), 1u);
  ASSERT_FALSE(Window("Page b").empty()) << "the handed-over page never showed";
  EXPECT_EQ(TraceEvents("handed-over").size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  AddFavourite();
  ASSERT_TRUE(PollUntil([&] { return FavouriteTitles() == "Page b;"; }, 10000)) << FavouriteTitles();

  // A third start, and a favourite of its page.
  EXPECT_EQ(StartAgain(URL("/c.html"), 20000), 0);
  ASSERT_FALSE(Window("Page c").empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  AddFavourite();
  ASSERT_TRUE(PollUntil([&] { return FavouriteTitles() == "Page b;Page c;"; }, 10000)) << FavouriteTitles();

  // Closed, and at once started again: the new start waits for the old window to go and then
  // owns the folder; it reads what the first wrote as it went.
  CloseWindow(Window("Page c"));
  const int code = StartAgain(URL("/d.html"), 500);
  EXPECT_TRUE(code == -1 || code == 0) << code;
  int exitCode = -1;
  ASSERT_TRUE(os::WaitForChild(qelm, 20000, &exitCode)) << "the first window did not close";
  qelm = 0;
  for (const char* page : {"a", "b", "c"}) EXPECT_TRUE(InHistory(page)) << page << "\n" << History();
  if (code == -1) {
    qelm = again;  // the new owner
    again = 0;
  } else {
    StartQelm({URL("/d.html")});
  }
  const std::string fourth = Window("Page d");
  ASSERT_FALSE(fourth.empty()) << "the start after the close never showed";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  CloseWindow(fourth);
  ASSERT_TRUE(os::WaitForChild(qelm, 20000, &exitCode));
  qelm = 0;
  for (const char* page : {"a", "b", "c", "d"}) EXPECT_TRUE(InHistory(page)) << page << "\n" << History();
  EXPECT_EQ(FavouriteTitles(), "Page b;Page c;");
}

}  // namespace
