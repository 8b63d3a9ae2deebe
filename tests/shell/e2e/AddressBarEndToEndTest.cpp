// Qelm and Skiff from a copy of the program folder under the test's X display, driven by
// xdotool: an address typed into the address bar loads in the tab on show, back returns to the
// page before, a typed fragment drops the suggestion window under the address frame while the
// typing stays in the address edit, Down and Enter open the suggested page, a search goes to the
// configured endpoint in a second tab, and the history survives a restart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <sstream>

#include "E2ESupport.h"
#include "platform/rtl/Strings.h"
#include "platform/os/Spawn.h"
#include "platform/rtl/System.h"

using namespace e2e;

namespace {

constexpr char kCaption[] = "-Vantri浏览器1.0";

std::string Page(const std::string& title, const std::string& colour) {
  return "<html><head><title>" + title + "</title></head><body style=\"margin:0;background:" + colour +
         "\"></body></html>";
}

class AddressBarEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const std::string dist = QELM_DIST_DIR;
    if (!rtl::FileExists(rtl::PathJoin(dist, "Skiff"))) GTEST_SKIP() << "Skiff is not built in " << dist;
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    server.Get("/alpha.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Alpha page", "#3060c0"), "text/html; charset=utf-8");
    });
    server.Get("/beta.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Page("Beta page", "#20a040"), "text/html; charset=utf-8");
    });
    server.Get("/s", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(searchLock);
        // The target as sent, before the server decodes it.
        searches.push_back(req.target);
      }
      res.set_content(Page("Search result", "#c04030"), "text/html; charset=utf-8");
    });
    port = server.bind_to_any_port("127.0.0.1");
    serverThread = std::thread([this] { server.listen_after_bind(); });

    // A program folder of our own: its history, cache and settings are this test's.
    folder = CopyProgramFolder(dist, "/tmp/address-e2e-XXXXXX");
    ASSERT_FALSE(folder.empty());
    std::ofstream ini(folder + "/User.ini");
    ini << "[ENDPOINTS]\r\nSEARCH_BAIDU=http://127.0.0.1:" << port << "\r\nFAVICON=http://127.0.0.1:" << port << "\r\n";
    traceFile = folder + "/events.txt";
  }
  void TearDown() override {
    Stop();
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }

  void Launch() {
    const std::string program = folder + "/Qelm";
    qelm = os::Spawn(program, {program}, folder, {{"QELM_TRACE", traceFile}});
    ASSERT_GT(qelm, 0);
    window = FindWindow(std::string("起始页") + kCaption, kLaunchMs);
    ASSERT_FALSE(window.empty()) << "the main window never showed";
    geometry = WindowGeometry(window);
    Shell("xdotool windowactivate --sync " + window + " 2>/dev/null");
  }
  void Stop() {
    if (qelm > 0 && os::ChildRunning(qelm)) {
      ::kill(qelm, SIGTERM);
      os::WaitForChild(qelm, 10000);
    }
    qelm = 0;
  }

  // A click at the window's client point.
  void ClickAt(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  void Type(const std::string& text) { Shell("xdotool type --delay 60 '" + text + "'"); }
  void Key(const std::string& key) {
    Shell("xdotool key " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The address edit (at 214..439, 76..94 in the shipped skin), its text selected.
  void FocusAddress() {
    ClickAt(300, 84);
    Key("ctrl+a");
  }
  std::string Caption(const std::string& title) { return title + kCaption; }
  bool Titled(const std::string& title, int timeoutMs = 20000) {
    return PollUntil([&] { return Shell("xdotool getwindowname " + window) == Caption(title) + "\n"; }, timeoutMs);
  }
  std::vector<std::string> Trace(const std::string& event) const { return TraceEvents(traceFile, event); }
  std::string Dump() const {
    std::string out;
    for (const std::string& line : ReadLines(traceFile)) out += line + "\n";
    for (const std::string& line : ReadLines(folder + "/Recent.ini")) out += line + "\n";
    return out;
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // The settings file with the test's endpoints and the skin folder to start in.
  void UseSkin(const std::string& skin) {
    std::ofstream ini(folder + "/User.ini", std::ios::trunc);
    ini << "[ENDPOINTS]\r\nSEARCH_BAIDU=http://127.0.0.1:" << port << "\r\nFAVICON=http://127.0.0.1:" << port
        << "\r\n[SKIN]\r\nPATH=" << rtl::Utf8ToGbk(skin) << "\r\n";
  }
  // The shell's mapped windows other than the main window: a tooltip, the suggestion list.
  std::vector<std::string> OtherMappedWindows() {
    std::vector<std::string> out;
    std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(qelm) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);)
      if (!id.empty() && id != window) out.push_back(id);
    return out;
  }
  bool Mapped(const std::string& id) {
    return Shell("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos;
  }
  // Polls every 25 ms: for what must happen within a short, user-visible time.
  static bool Soon(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::PollUntil(done, timeoutMs, 25);
  }
  void MoveTo(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(geometry.X + x) + " " + std::to_string(geometry.Y + y));
  }

  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  std::mutex searchLock;
  std::vector<std::string> searches;
  std::string folder, traceFile, window;
  TGeometry geometry;
  int32_t qelm = 0;
};

}  // namespace

TEST_F(AddressBarEndToEnd, TypedAddressesSuggestionsSearchAndHistoryAcrossARestart) {
  Launch();
  // An address and Enter: the page loads in the tab on show.
  FocusAddress();
  Type(Url("/alpha.html"));
  Key("Return");
  ASSERT_TRUE(Titled("Alpha page")) << Shell("xdotool getwindowname " + window);
  FocusAddress();
  Type(Url("/beta.html"));
  Key("Return");
  ASSERT_TRUE(Titled("Beta page"));
  // A fragment drops the suggestion window at the address frame's bottom-left, its width, and
  // the typing goes on in the address edit.
  FocusAddress();
  const size_t shownBefore = Trace("suggestions").size();
  Type("alph");
  ASSERT_TRUE(PollUntil([&] { return Trace("suggestions").size() > shownBefore; }, 5000)) << "no suggestions";
  const std::string popup = FindWindow("AddressFrm", 30000);
  ASSERT_FALSE(popup.empty()) << "no suggestion window";
  const TGeometry list = WindowGeometry(popup);
  EXPECT_EQ(list.X, geometry.X + 184);
  EXPECT_EQ(list.Y, geometry.Y + 69 + 30);
  EXPECT_EQ(list.W, 304);
  EXPECT_EQ(list.H, 41);
  Type("a.h");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<std::string> shown = Trace("suggestions");
  EXPECT_EQ(shown.back().substr(0, 14), "suggestions 1 ") << "the typing left the address edit";
  // Down fills the edit with the suggested address, Enter opens it.
  Key("Down");
  Key("Return");
  EXPECT_TRUE(Titled("Alpha page")) << "the suggested page did not open\n" << Dump();
  EXPECT_EQ(Trace("open").back(), "open 1 " + Url("/alpha.html"));
  // Back (the first tool button, 8..42 at 68) returns to the page before.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(25, 85);
  EXPECT_TRUE(Titled("Beta page")) << "back did not return\n" << Dump();

  // A search in the search box (536..687 at 76) goes to the configured endpoint, in a new tab.
  const size_t tabsBefore = Trace("tab-created").size();
  ClickAt(600, 84);
  Type("a b&c");
  Key("Return");
  ASSERT_TRUE(PollUntil(
      [&] {
        std::lock_guard<std::mutex> lock(searchLock);
        return !searches.empty();
      },
      20000))
      << "the search never reached the server";
  {
    std::lock_guard<std::mutex> lock(searchLock);
    EXPECT_EQ(searches[0], "/s?wd=a%20b%26c");
  }
  EXPECT_EQ(Trace("tab-created").size(), tabsBefore + 1);
  EXPECT_TRUE(Titled("Search result"));

  // A restart keeps the history: the fragment still suggests, and the suggestion opens.
  ClickAt(geometry.W - 20, 15);  // the close button
  int exitCode = -1;
  ASSERT_TRUE(os::WaitForChild(qelm, 15000, &exitCode));
  qelm = 0;
  std::ifstream recent(folder + "/Recent.ini");
  std::stringstream text;
  text << recent.rdbuf();
  EXPECT_NE(text.str().find("URL=" + Url("/beta.html")), std::string::npos) << text.str();
  std::remove(traceFile.c_str());
  Launch();
  FocusAddress();
  Type("alpha");
  ASSERT_TRUE(PollUntil([&] { return !Trace("suggestions").empty(); }, 5000));
  EXPECT_EQ(Trace("suggestions").back().substr(0, 14), "suggestions 1 ");
  Key("Down");
  Key("Return");
  EXPECT_TRUE(Titled("Alpha page")) << "the history did not survive the restart";
}

// The pointer going straight from a hovered control into the page (another process's window)
// ends the control's hot look and its tooltip at once, in both shipped skins.
TEST_F(AddressBarEndToEnd, HoverAndTooltipEndWhenThePointerMovesIntoThePage) {
  for (const std::string skin : {"Default", "深蓝"}) {
    SCOPED_TRACE(skin);
    UseSkin(skin);
    Launch();
    // The sound icon: 20 x 20, 46 and 23 pixels from the window's bottom right corner; a pixel of
    // its cell's background shows the hot cell.
    const int iconX = geometry.W - 46, iconY = geometry.H - 23;
    const int pageX = iconX + 10, pageY = geometry.H - 80;
    auto pixel = [&] { return ScreenPixel(geometry.X + iconX + 2, geometry.Y + iconY + 2); };
    MoveTo(pageX, pageY);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const unsigned normal = pixel();
    MoveTo(iconX + 10, iconY + 10);
    ASSERT_TRUE(Soon([&] { return pixel() != normal; }, 3000)) << "the icon never looked hot";
    ASSERT_TRUE(Soon([&] { return !OtherMappedWindows().empty(); }, 3000)) << "no tooltip";
    const std::vector<std::string> tips = OtherMappedWindows();
    MoveTo(pageX, pageY);
    EXPECT_TRUE(Soon([&] { return pixel() == normal; }, 300)) << std::hex << pixel() << " after, " << normal << " before";
    EXPECT_TRUE(Soon([&] { return !Mapped(tips[0]); }, 300)) << "the tooltip stayed";
    // Nothing comes back while the pointer rests in the page.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(pixel(), normal);
    EXPECT_TRUE(OtherMappedWindows().empty());
    Stop();
    std::remove(traceFile.c_str());
  }
}

// A press in the page goes to the page host, not to the shell: the suggestion window still
// hides, on the start page and on a web page.
TEST_F(AddressBarEndToEnd, APressInThePageHidesTheSuggestionWindow) {
  Launch();
  auto typeAndPress = [&](const std::string& what, int x, int y) {
    FocusAddress();
    Type("alph");
    std::string popup;
    ASSERT_TRUE(PollUntil(
        [&] {
          popup = Shell("xdotool search --onlyvisible --name AddressFrm 2>/dev/null | head -1");
          return !popup.empty();
        },
        5000))
        << what << ": no suggestion window";
    popup.erase(popup.find_last_not_of('\n') + 1);
    ClickAt(x, y);
    EXPECT_TRUE(PollUntil([&] { return !Mapped(popup); }, 20000)) << what << ": the suggestion window stayed";
  };
  // The start page's background between its tiles.
  typeAndPress("start page", 400, 438);
  // A web page.
  FocusAddress();
  Type(Url("/alpha.html"));
  Key("Return");
  ASSERT_TRUE(Titled("Alpha page"));
  typeAndPress("web page", 400, 400);
  EXPECT_EQ(Trace("open").size(), 1u) << "the press in the page opened something\n" << Dump();
}
