// How the real programs end under the test's X display, with their standard error kept: closing
// every tab ends the old page host without a toolkit complaint before the new one logs in, a
// page source that no viewer takes is told in the shell's prompt, with the temporary file gone
// once the programs have ended, and the desktop's viewer is started as the desktop starts it.
#include <filesystem>
#include <fstream>

#include "shell/e2e/ProgramsTest.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

constexpr char kBlueTitle[] = "Blue shutdown page";
constexpr char kGreenTitle[] = "Green shutdown page";
constexpr char kScriptTitle[] = "Script shutdown page";
constexpr char kCaption[] = "-Vantri浏览器1.0";
constexpr TRgb kBlue{0x30, 0x60, 0xC0};
constexpr TRgb kGreen{0x20, 0xA0, 0x40};
constexpr long kPageShown = 200000;

// The file menu's button and two of its items in the shipped skin, from the window's corner.
constexpr int kFileMenuX = 50, kFileMenuY = 16;
constexpr int kNewStartX = 70, kNewStartY = 42;    // 新建起始页
constexpr int kCloseAllX = 90, kCloseAllY = 140;   // 关闭所有标签页
constexpr int kSourceX = 90, kSourceY = 173;       // 查看源代码

class ShutdownEndToEnd : public TProgramsTest {
 protected:
  void AddPages(httplib::Server& server) override {
    ServeLinkPages(server, kBlueTitle, kGreenTitle);
    // A page whose text is also a shell program: run as one, it leaves the marker.
    server.Get("/script.html", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("touch '" + marker + "' # <title>" + kScriptTitle +
                          "</title><body style=\"margin:0;background:#3060c0\"></body>\n",
                      "text/html; charset=utf-8");
    });
  }

  // The shell on the blue page with its standard error in stderrFile.
  std::string StartOnBlue(std::vector<os::TEnvEntry> env = {}) {
    stderrFile = traceFolder + "/stderr.txt";
    StartQelm({URL("/opener.html")}, {}, std::move(env), stderrFile);
    const std::string window = FindWindow(std::string(kBlueTitle) + kCaption, kLaunchMs);
    EXPECT_FALSE(window.empty()) << "no window with the page's title";
    EXPECT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the blue page";
    return window;
  }
  void ClickAt(const TGeometry& g, int x, int y) {
    Shell("xdotool mousemove " + std::to_string(g.X + x) + " " + std::to_string(g.Y + y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  void FileMenu(const TGeometry& g, int itemX, int itemY) {
    ClickAt(g, kFileMenuX, kFileMenuY);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ClickAt(g, itemX, itemY);
  }
  // Lines of our programs' standard error that a toolkit or library complaint would make (the
  // engine's notice that it gave up hardware acceleration among them).
  std::vector<std::string> Complaints() const {
    std::vector<std::string> out;
    for (const std::string& line : ReadLines(stderrFile))
      if (line.find("CRITICAL") != std::string::npos || line.find("WARNING") != std::string::npos)
        out.push_back(line);
    return out;
  }

  std::string stderrFile;
  std::string marker;  // set by the test before its page is asked for
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

// Three tabs (two pages, one start page), then 关闭所有标签页: the tabs close from the last, the
// last one ends the page host and a new one comes with one start tab; the old host ends
// without any toolkit complaint.
TEST_F(ShutdownEndToEnd, CloseAllEndsTheOldPageHostQuietlyAndANewOneTakesOver) {
  const std::string window = StartOnBlue();
  ASSERT_FALSE(window.empty());
  const TGeometry g = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(g.X + g.W / 2) + " " + std::to_string(g.Y + g.H / 2) + " click 1");
  ASSERT_FALSE(FindWindow(std::string(kGreenTitle) + kCaption, kLaunchMs).empty());
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kGreen) > kPageShown; }, 20000)) << "the green page";
  FileMenu(g, kNewStartX, kNewStartY);
  ASSERT_TRUE(PollUntil([&] { return TraceEvents("tab-created").size() >= 3; }, 10000)) << "no start tab";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::vector<int> oldHosts = LiveHosts();
  ASSERT_EQ(oldHosts.size(), 1u);
  const size_t logins = TraceEvents("login").size();

  FileMenu(g, kCloseAllX, kCloseAllY);
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("login").size() == logins + 1; }, 30000))
      << "no new page host logged in";
  EXPECT_TRUE(PollUntil([&] { return Gone(oldHosts[0]); }, 15000)) << "the old page host still runs";
  Snapshot("shutdown-close-all");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Joined(Complaints()), "");
}

// No viewer takes the page's source (the one editor there cannot show it): the
// shell says so in its prompt, the editor's chatter reaches nobody, and the file handed over
// is gone once the shell and its page host have ended.
TEST_F(ShutdownEndToEnd, ViewSourceNobodyTakesIsToldAndItsFileGoesWithThePrograms) {
  const std::string bin = traceFolder + "/bin", tmp = traceFolder + "/tmp";
  fs::create_directories(bin);
  fs::create_directories(tmp);
  {
    // A text editor that cannot show the file (the desktop's own viewer of plain text, when it
    // has one, would come first: a terminal program or a web browser is never taken).
    std::ofstream opener(bin + "/mousepad");
    opener << "#!/bin/sh\n";
    for (int i = 0; i < 17; ++i) opener << "echo 'mousepad: cannot open' \"$1\" >&2\n";
    opener << "exit 4\n";
  }
  fs::permissions(bin + "/mousepad", fs::perms::owner_all);
  const std::string path = bin + ":/usr/local/bin:/usr/bin:/bin";
  const std::string window = StartOnBlue({{"PATH", path}, {"TMPDIR", tmp}});
  ASSERT_FALSE(window.empty());
  const TGeometry g = WindowGeometry(window);
  const size_t promptsBefore = TraceEvents("prompt").size();
  FileMenu(g, kSourceX, kSourceY);
  EXPECT_TRUE(PollUntil([&] { return TraceEvents("prompt").size() == promptsBefore + 1; }, 15000))
      << "no prompt";
  const std::vector<std::string> prompts = TraceEvents("prompt");
  if (!prompts.empty())
    EXPECT_NE(prompts.back().find("无法打开网页源代码，没有可以显示它的程序。"), std::string::npos) << prompts.back();
  Snapshot("shutdown-view-source");
  // The source was written for the opener into the page host's own folder.
  size_t sources = 0;
  for (const auto& folder : fs::directory_iterator(tmp))
    for (const auto& file : fs::directory_iterator(folder.path())) sources += file.path().extension() == ".txt";
  EXPECT_EQ(sources, 1u);
  EXPECT_EQ(testsupport::ReadAll(stderrFile).find("mousepad"), std::string::npos) << testsupport::ReadAll(stderrFile);

  // The shell goes; its page host sees the link close and ends, taking its folder along.
  const std::vector<int> hosts = LiveHosts();
  ASSERT_EQ(hosts.size(), 1u);
  ::kill(qelm, SIGTERM);
  EXPECT_TRUE(os::WaitForChild(qelm, 10000));
  EXPECT_TRUE(PollUntil([&] { return Gone(hosts[0]); }, 15000)) << "the page host outlived the shell";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("skiff-", 0) == 0) left.push_back(name);  // the engine may keep its own there
  }
  EXPECT_EQ(Joined(left), "");
}

#ifdef QELM_RECORD_LAUNCH
// The desktop's viewer of plain text is an interpreter with its script (Exec=/bin/sh viewer.sh
// %f): the script gets the page's file, the page's text never runs, and the viewer has the
// user's language and none of the page host's descriptors (its sockets, the engine's files).
TEST_F(ShutdownEndToEnd, ViewSourceStartsTheViewersWholeExecLineAsTheUsersProgram) {
  const std::string home = traceFolder + "/home", got = traceFolder + "/got", tmp = traceFolder + "/tmp";
  for (const std::string& d : {home + "/data/applications", home + "/config", got, tmp}) fs::create_directories(d);
  marker = traceFolder + "/ran-as-program";
  const std::string script = home + "/viewer.sh";
  std::ofstream(script) << "exec " << QELM_RECORD_LAUNCH << " " << got << " \"$@\"\n";
  std::ofstream(home + "/data/applications/qelm-test-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/sh " << script
      << " %f\nMimeType=text/plain;\n";
  std::ofstream(home + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=qelm-test-viewer.desktop\n";
  stderrFile = traceFolder + "/stderr.txt";
  StartQelm({URL("/script.html")}, {},
            {{"HOME", home},
             {"XDG_DATA_HOME", home + "/data"},
             {"XDG_CONFIG_HOME", home + "/config"},
             {"XDG_CURRENT_DESKTOP", "X-Qelm-Test"},
             {"TMPDIR", tmp},
             {"LANGUAGE", "fr_FR"}},
            stderrFile);
  const std::string window = FindWindow(std::string(kScriptTitle) + kCaption, 30000);
  ASSERT_FALSE(window.empty()) << "no window with the page's title";
  ASSERT_TRUE(PollUntil([&] { return CountPagePixels(kBlue) > kPageShown; }, 20000)) << "the page";
  const TGeometry g = WindowGeometry(window);
  FileMenu(g, kSourceX, kSourceY);
  ASSERT_TRUE(PollUntil([&] { return fs::exists(got + "/done"); }, 20000)) << "the viewer was not started";
  Snapshot("view-source-viewer");

  const std::vector<std::string> args = ReadLines(got + "/args");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].rfind(tmp + "/", 0), 0u) << args[0];
  EXPECT_EQ(fs::path(args[0]).extension(), ".txt");
  EXPECT_NE(testsupport::ReadAll(args[0]).find(kScriptTitle), std::string::npos);
  EXPECT_FALSE(fs::exists(marker)) << "the page's text ran as a program";

  const std::vector<std::string> env = ReadLines(got + "/env");
  auto value = [&](const std::string& name) -> std::string {
    for (const std::string& e : env)
      if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
    return "(unset)";
  };
  EXPECT_EQ(value("LANGUAGE"), "fr_FR");
  // Exactly what the user had (this test's own environment), not what our programs set.
  for (const char* name : {"LC_ALL", "GSETTINGS_BACKEND", "WEBKIT_SKIA_ENABLE_CPU_RENDERING"}) {
    const char* users = std::getenv(name);
    EXPECT_EQ(value(name), users ? users : "(unset)") << name;
  }
  EXPECT_EQ(value("SKIFF_SESSION"), "(unset)");
  std::vector<std::string> fds;
  for (const std::string& l : ReadLines(got + "/fds")) fds.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"})) << testsupport::ReadAll(got + "/fds");
}
#endif
