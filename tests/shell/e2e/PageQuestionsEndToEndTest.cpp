// What the user typed into a page is never lost unasked, with the real programs under a display
// without a window manager: a page with unsaved text asks before its tab or the window closes
// (取消 keeps, 离开 closes); a typed address within the page ends its tab's loading; 取消 at
// the leave question puts the page's own address back; the resubmission question goes with its
// tab; the page's zoom keys; /Doc is another page than /doc.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/rtl/Strings.h"
#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr TRgb kDirty{0x30, 0xA0, 0x50}, kPlain{0x40, 0x50, 0xC0}, kSquare{0xE0, 0x20, 0x20}, kLower{0x20, 0xC0, 0xC0},
    kUpper{0xC0, 0xC0, 0x20};

std::string Hex(TRgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.R, c.G, c.B);
  return s;
}

std::string Page(const std::string& title, TRgb colour, const std::string& body = {}) {
  return "<html><head><title>" + title + "</title></head><body style='margin:0;background:" + Hex(colour) + "'>" +
         body + "</body></html>";
}

class PageQuestionsEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& s) override {
    s.Get("/dirty.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Editor", kDirty,
                           "<textarea id='t' style='margin:40px;width:300px;height:150px'></textarea>"
                           "<div style='height:3000px'></div><p id='part'>part</p><script>"
                           "addEventListener('beforeunload', (e) => { if (t.value) { e.preventDefault(); "
                           "e.returnValue = ''; } });</script>"),
                      "text/html; charset=utf-8");
    });
    s.Get("/words.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Words", kLower,
                           "<p style='font:30px sans-serif;margin:40px'>cat one cat two cat</p>"
                           "<a href='/plain.html' style='display:block;height:300px'>next page</a>"),
                      "text/html; charset=utf-8");
    });
    s.Get("/plain.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Plain", kPlain), "text/html; charset=utf-8");
    });
    s.Get("/square.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Square", TRgb{255, 255, 255},
                           "<div style='margin:20px;width:100px;height:100px;background:" + Hex(kSquare) + "'></div>"),
                      "text/html; charset=utf-8");
    });
    s.Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
      ++lowerHits;
      res.set_content(Page("lower doc", kLower), "text/html; charset=utf-8");
    });
    s.Get("/Doc", [this](const httplib::Request&, httplib::Response& res) {
      ++upperHits;
      res.set_content(Page("upper Doc", kUpper), "text/html; charset=utf-8");
    });
    s.Get("/form.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Form", kPlain, "<form id='f' method='post' action='/form.html'><input name='a' value='1'>"
                                           "<button id='b' style='width:400px;height:200px'>send</button></form>"),
                      "text/html; charset=utf-8");
    });
    s.Post("/form.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Posted", kDirty), "text/html; charset=utf-8");
    });
  }
  void SetUp() override {
    TProgramsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (Shell("command -v import").empty()) GTEST_SKIP() << "needs import";
    // No favicon leaves the machine.
    std::ofstream(programFolder + "/User.ini", std::ios::binary)
        << "[ENDPOINTS]\r\nFAVICON=http://127.0.0.1:9\r\n[SKIN]\r\nPATH=" << rtl::Utf8ToGbk(Skin()) << "\r\n";
  }
  virtual std::string Skin() const { return "Default"; }

  void Launch(const std::string& path, const std::string& title, TRgb colour) {
    StartQelm({URL(path)});
    window = FindWindow(title + kCaption, 30000);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    main = WindowGeometry(window);
    ASSERT_TRUE(Shows(colour)) << "the page never showed";
  }
  bool Shows(TRgb colour, int timeoutMs = 20000) {
    return PollUntil([&] { return CountPagePixels(colour) > 100000; }, timeoutMs);
  }
  void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(main.X + x) + " " + std::to_string(main.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  bool Traced(const std::string& event, const std::string& text, int timeoutMs = 15000) {
    return PollUntil([&] { return Count(event, text) > 0; }, timeoutMs);
  }
  size_t Count(const std::string& event, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : TraceEvents(event)) n += l == event + " " + text;
    return n;
  }
  // The user types into the page's text box.
  void TypeIntoThePage() {
    ClickAt(150, 200);
    Shell("xdotool type --delay 80 abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  // The address typed into the address edit, and Return.
  void TypeAddress(const std::string& address) {
    ClickAt(400, 85);
    Shell("xdotool key ctrl+a");
    Shell("xdotool type --delay 20 '" + address + "'");
    Shell("xdotool key Return");
  }
  std::string Question(int timeoutMs = 10000) {
    std::string id;
    PollUntil(
        [&] {
          id = Shell("xdotool search --onlyvisible --name '^来自网页的消息$' 2>/dev/null | head -1");
          return !id.empty();
        },
        timeoutMs);
    if (!id.empty()) id.erase(id.find_last_not_of('\n') + 1);
    return id;
  }
  void Shot(const std::string& name) {
    Snapshot(name + "-" + Skin());
  }
  // The shipped skins' places: a tab's close mark and the window's close button.
  int TabCloseX() const { return 6 + 200 - 5 - 8; }
  static constexpr int kTabCloseY = 49;

  std::string window;
  TGeometry main;
  std::atomic<int> lowerHits{0}, upperHits{0};
};

}  // namespace

// The tab's close mark on a page with unsaved text: the page's question; 取消 (Escape) keeps the
// tab and its text; asked again, 离开 (Return) closes it.
TEST_F(PageQuestionsEndToEnd, ATabWithUnsavedTextAsksBeforeItCloses) {
  Launch("/dirty.html", "Editor", kDirty);
  TypeIntoThePage();
  ClickAt(TabCloseX(), kTabCloseY);
  ASSERT_FALSE(Question().empty()) << "the tab closed unasked";
  Shot("close-question");
  Shell("xdotool key Escape");
  ASSERT_TRUE(Traced("close-answer", "1 stay"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(TraceEvents("tab-closed").empty());
  EXPECT_TRUE(Shows(kDirty, 5000)) << "the page went";
  EXPECT_EQ(LiveHosts().size(), 1u);

  ClickAt(TabCloseX(), kTabCloseY);
  ASSERT_FALSE(Question().empty()) << "not asked the second time";
  Shell("xdotool key Return");
  ASSERT_TRUE(Traced("close-answer", "1 close"));
  // The last tab: the page host starts again with a start tab.
  EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kDirty) < 1000; }, 15000)) << "the page stayed";
}

// The window's close button on such a page: 取消 keeps the window; 离开 ends the programs.
TEST_F(PageQuestionsEndToEnd, TheWindowAsksBeforeItClosesOverUnsavedText) {
  Launch("/dirty.html", "Editor", kDirty);
  TypeIntoThePage();
  ClickAt(main.W - 21, 16);
  ASSERT_FALSE(Question().empty()) << "the window closed unasked";
  Shell("xdotool key Escape");
  ASSERT_TRUE(Traced("close-answer", "0 stay"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(os::ChildRunning(qelm));
  EXPECT_TRUE(Shows(kDirty, 5000));
  ClickAt(main.W - 21, 16);
  ASSERT_FALSE(Question().empty());
  Shell("xdotool key Return");
  EXPECT_TRUE(PollUntil([&] { return !os::ChildRunning(qelm); }, 15000)) << "the window stayed";
}

// A page without unsaved text closes at once, unasked.
TEST_F(PageQuestionsEndToEnd, APageWithNothingTypedClosesUnasked) {
  Launch("/dirty.html", "Editor", kDirty);
  ClickAt(main.W - 21, 16);
  EXPECT_TRUE(PollUntil([&] { return !os::ChildRunning(qelm); }, 15000));
  EXPECT_TRUE(Question(1000).empty());
}

// The page's own address with a fragment, or a slide deck's #/3, typed with Return: the page
// moves and the tab's loading ends.
TEST_F(PageQuestionsEndToEnd, ATypedMoveWithinThePageEndsTheTabsLoading) {
  Launch("/dirty.html", "Editor", kDirty);
  ASSERT_TRUE(Traced("download-complete", "1"));
  for (const char* fragment : {"#part", "#/3"}) {
    SCOPED_TRACE(fragment);
    const size_t before = Count("download-complete", "1");
    TypeAddress(URL("/dirty.html") + fragment);
    EXPECT_TRUE(PollUntil([&] { return Count("download-complete", "1") > before; }, 10000)) << "the tab spins on";
  }
  Shot("tab-after-move");
}

// 取消 at the leave question of a typed address: the address box shows the page's own address
// again and the load is over.
TEST_F(PageQuestionsEndToEnd, CancelAtTheLeaveQuestionPutsThePagesAddressBack) {
  Launch("/dirty.html", "Editor", kDirty);
  TypeIntoThePage();
  const size_t before = Count("download-complete", "1");
  TypeAddress(URL("/plain.html"));
  ASSERT_FALSE(Question().empty()) << "no question";
  Shell("xdotool key Escape");
  EXPECT_TRUE(Traced("address", "1 " + URL("/dirty.html")));
  EXPECT_TRUE(PollUntil([&] { return Count("download-complete", "1") > before; }, 10000)) << "the tab spins on";
  EXPECT_TRUE(Shows(kDirty, 5000));
}

// The form-resubmission question goes with its tab: nothing of it is left on screen.
TEST_F(PageQuestionsEndToEnd, TheResubmissionQuestionGoesWithItsTab) {
  Launch("/form.html", "Form", kPlain);
  ClickAt(200, 200);  // the form's button
  ASSERT_TRUE(Shows(kDirty)) << "the form's answer never came";
  // A second tab, so the one with the question closes alone.
  ClickAt(TabCloseX() + 29, kTabCloseY);  // the new-tab button right of the only tab
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() == 2; }, 10000)) << "no second tab";
  ClickAt(100, kTabCloseY);  // back to the first
  ASSERT_TRUE(Shows(kDirty));
  ClickAt(400, 300);
  Shell("xdotool key F5");
  std::string id;
  ASSERT_TRUE(PollUntil([&] { return !(id = Shell("xdotool search --onlyvisible --name '^重新提交表单$'")).empty(); }, 10000));
  ClickAt(TabCloseX(), kTabCloseY);  // the first tab's close mark (two tabs are as wide as one)
  EXPECT_TRUE(PollUntil([&] { return Shell("xdotool search --onlyvisible --name '^重新提交表单$'").empty(); }, 10000))
      << "the question outlived its tab";
}

// The find bar's counter of one page is gone once the page changes.
TEST_F(PageQuestionsEndToEnd, FindAfterNavigatingStartsWithAnEmptyCounter) {
  Launch("/words.html", "Words", kLower);
  ClickAt(700, 190);  // the text, beside its words
  Shell("xdotool key ctrl+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Shell("xdotool type --delay 100 cat");
  ASSERT_TRUE(Traced("find-count", "3 第1个/共3个")) << "no search";
  ClickAt(300, 420);  // the link to the next page, under the find bar
  ASSERT_TRUE(Shows(kPlain)) << "the next page never came";
  EXPECT_TRUE(Traced("find-reset", "1 " + URL("/plain.html"))) << "the counter kept the old page's count";
}

// Ctrl+plus, Ctrl+minus and Ctrl+0 in the page: a square's width on screen.
TEST_F(PageQuestionsEndToEnd, TheZoomKeysResizeThePage) {
  Launch("/square.html", "Square", TRgb{255, 255, 255});
  ASSERT_TRUE(PollUntil([&] { return ScreenBoxOf(kSquare).W == 100; }, 10000)) << ScreenBoxOf(kSquare).W;
  ClickAt(400, 400);
  struct {
    const char* key;
    int width;
  } steps[] = {{"ctrl+plus", 110}, {"ctrl+equal", 125}, {"ctrl+minus", 110}, {"ctrl+0", 100}, {"ctrl+minus", 90}};
  for (const auto& s : steps) {
    Shell(std::string("xdotool key ") + s.key);
    EXPECT_TRUE(PollUntil([&] { return std::abs(ScreenBoxOf(kSquare).W - s.width) <= 2; }, 10000))
        << s.key << ": " << ScreenBoxOf(kSquare).W;
  }
  Shell("xdotool key ctrl+plus ctrl+plus ctrl+plus");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Shot("zoomed");
  // Ctrl with the wheel (buttons 4 and 5).
  Shell("xdotool key ctrl+0");
  ASSERT_TRUE(PollUntil([&] { return std::abs(ScreenBoxOf(kSquare).W - 100) <= 2; }, 10000));
  Shell("xdotool mousemove " + std::to_string(main.X + 400) + " " + std::to_string(main.Y + 400) +
        " keydown ctrl click 4 keyup ctrl");
  EXPECT_TRUE(PollUntil([&] { return std::abs(ScreenBoxOf(kSquare).W - 110) <= 2; }, 10000)) << ScreenBoxOf(kSquare).W;
  Shell("xdotool keydown ctrl click 5 click 5 keyup ctrl");
  EXPECT_TRUE(PollUntil([&] { return std::abs(ScreenBoxOf(kSquare).W - 90) <= 2; }, 10000)) << ScreenBoxOf(kSquare).W;
}

// /Doc typed while /doc is on show opens /Doc; the host's letter case does not matter.
TEST_F(PageQuestionsEndToEnd, AnotherPathByItsLetterCaseOpensThatPage) {
  Launch("/doc", "lower doc", kLower);
  TypeAddress(URL("/Doc"));
  EXPECT_TRUE(Shows(kUpper)) << "/doc stayed";
  EXPECT_EQ(upperHits.load(), 1);
  EXPECT_EQ(lowerHits.load(), 1);
}

// The same in the other shipped skin, for the screenshots.
class PageQuestionsEndToEndOtherSkin : public PageQuestionsEndToEnd {
 protected:
  std::string Skin() const override {
    for (const auto& e : std::filesystem::directory_iterator(dist + "/Skin"))
      if (e.is_directory() && e.path().filename() != "Default") return e.path().filename().string();
    return "Default";
  }
};

TEST_F(PageQuestionsEndToEndOtherSkin, ATabWithUnsavedTextAsksBeforeItCloses) {
  Launch("/dirty.html", "Editor", kDirty);
  TypeIntoThePage();
  ClickAt(TabCloseX(), kTabCloseY);
  ASSERT_FALSE(Question().empty()) << "the tab closed unasked";
  Shot("close-question");
  Shell("xdotool key Escape");
  ASSERT_TRUE(Traced("close-answer", "1 stay"));
}
