// The user's programs start as the desktop starts them. Each case runs the launcher in a child
// with XDG folders of its own (GLib reads them once per process), where a desktop entry and a
// mimeapps.list name a stand-in application that records its arguments, its environment and
// the descriptors it was given. The child sets our language, settings store and an engine
// setting over the user's and holds descriptors of its own without close-on-exec.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Spawn.h"
#include "platform/rtl/SafeFile.h"
#include "support/TestProcess.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadAll;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasName(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + "=", 0) == 0) return true;
  return false;
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-launcher-test-XXXXXX";
    Root = ::mkdtemp(tmpl);
    for (const char* d : {"/config", "/data/applications", "/bin", "/got", "/pages"}) fs::create_directories(Root + d);
  }
  void TearDown() override { fs::remove_all(Root); }

  // A desktop entry id.desktop with that Exec line (and more keys).
  void Entry(const std::string& id, const std::string& exec, const std::string& extra = "") {
    rtl::ReplaceFileContents(Root + "/data/applications/" + id + ".desktop",
                             "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n" + extra);
  }
  // The stand-in's Exec words: it records into Root/got.
  std::string Recorder() const { return std::string(QELM_RECORD_LAUNCH) + " " + Root + "/got"; }
  void Defaults(const std::string& lines) {
    rtl::ReplaceFileContents(Root + "/config/mimeapps.list", "[Default Applications]\n" + lines);
  }

  // Runs the launcher child with mode and its arguments; its exit code.
  int Child(const std::vector<std::string>& args, const std::string& dataDirs = "/nowhere") {
    std::vector<std::string> argv{QELM_LAUNCHER_CHILD};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<os::TEnvEntry> env{{"HOME", Root},
                                   {"XDG_CONFIG_HOME", Root + "/config"},
                                   {"XDG_DATA_HOME", Root + "/data"},
                                   {"XDG_DATA_DIRS", dataDirs},
                                   {"XDG_CONFIG_DIRS", Root + "/nowhere"},
                                   {"XDG_CACHE_HOME", Root + "/cache"},
                                   {"XDG_CURRENT_DESKTOP", "X-Qelm-Test"},
                                   {"QELM_TEST_USERS_OWN", "kept"},
                                   {"LAUNCH_HELD_FILE", Root + "/pages/download.part"}};
    const int32_t pid = os::Spawn(QELM_LAUNCHER_CHILD, argv, Root, env);
    EXPECT_GT(pid, 0);
    int code = -1;
    EXPECT_TRUE(os::WaitForChild(pid, 20000, &code));
    return code;
  }
  // What the stand-in recorded (it may run on after the child has ended).
  bool Recorded() {
    return testsupport::PollUntil([&] { return fs::exists(Root + "/got/done"); }, 20000, 20);
  }
  std::vector<std::string> Got(const char* what) { return Lines(ReadAll(Root + "/got/" + what)); }

  // The user's environment and standard descriptors only, nothing of ours.
  void ExpectUsersEnvironmentAndNoDescriptorOfOurs() {
    const std::vector<std::string> env = Got("env");
    EXPECT_TRUE(HasLine(env, "LANGUAGE=fr_FR")) << ReadAll(Root + "/got/env");
    EXPECT_TRUE(HasLine(env, "QELM_TEST_USERS_OWN=kept"));
    EXPECT_FALSE(HasName(env, "LC_ALL"));
    EXPECT_FALSE(HasName(env, "GSETTINGS_BACKEND"));
    EXPECT_FALSE(HasName(env, "WEBKIT_SKIA_ENABLE_CPU_RENDERING"));
    std::vector<std::string> fds;
    for (const std::string& l : Got("fds")) fds.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"})) << ReadAll(Root + "/got/fds");
  }

  std::string Root;
};

}  // namespace

TEST_F(LauncherTest, TheDefaultForPlainTextIsTakenUnlessItIsABrowserOrNeedsATerminal) {
  struct {
    const char* id;
    const char* keys;
    const char* taken;
  } cases[] = {
      {"editor", "MimeType=text/plain;\nCategories=Utility;TextEditor;\n", "editor.desktop"},
      {"browser",
       "MimeType=text/html;text/plain;x-scheme-handler/http;x-scheme-handler/https;\nCategories=Network;WebBrowser;\n",
       ""},
      {"terminal", "MimeType=text/plain;\nTerminal=true\n", ""},
      // Each sign of a web browser is enough by itself: its categories, or any one type it opens.
      {"categories", "MimeType=text/plain;\nCategories=Network;WebBrowser;\n", ""},
      {"html", "MimeType=text/plain;text/html;\n", ""},
      {"xhtml", "MimeType=text/plain;application/xhtml+xml;\n", ""},
      {"http", "MimeType=text/plain;x-scheme-handler/http;\n", ""},
      {"https", "MimeType=text/plain;x-scheme-handler/https;\n", ""},
      {"plain", "MimeType=text/plain;\n", "plain.desktop"},
  };
  for (const auto& c : cases) Entry(c.id, "/bin/true %F", c.keys);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Defaults(std::string("text/plain=") + c.id + ".desktop\n");
    ASSERT_EQ(Child({"viewer", Root + "/viewer.txt"}), 0);
    EXPECT_EQ(ReadAll(Root + "/viewer.txt"), c.taken);
  }
}

// A viewer whose entry runs an interpreter with its script: the script gets the page's file as
// its argument, and the page, a valid program itself, never runs.
TEST_F(LauncherTest, AnInterpretersExecLineGetsTheFileAndNothingRunsIt) {
  const std::string script = Root + "/bin/viewer.sh";
  rtl::ReplaceFileContents(script, "exec " + Recorder() + " \"$@\"\n");
  Entry("viewer", "/bin/sh " + script + " %f", "MimeType=text/plain;\n");
  Defaults("text/plain=viewer.desktop\n");
  const std::string page = Root + "/pages/source-1-1.txt";
  rtl::ReplaceFileContents(page, "touch " + Root + "/ran\n");
  ASSERT_EQ(Child({"view", page}), 0);
  ASSERT_TRUE(Recorded());
  EXPECT_EQ(Got("args"), std::vector<std::string>{page});
  EXPECT_FALSE(fs::exists(Root + "/ran")) << "the page's text ran as a program";
}

// "env VAR=1 editor %f": the editor, with the variable and the file; what is ours stays ours.
TEST_F(LauncherTest, AnEnvWrappedExecLineStartsTheEditorWithItsVariableInTheUsersEnvironment) {
  Entry("editor", "env QELM_VIEWER_VAR=1 " + Recorder() + " %f", "MimeType=text/plain;\n");
  Defaults("text/plain=editor.desktop\n");
  const std::string page = Root + "/pages/source 2.txt";
  rtl::ReplaceFileContents(page, "<html></html>");
  ASSERT_EQ(Child({"view", page}), 0);
  ASSERT_TRUE(Recorded());
  EXPECT_EQ(Got("args"), std::vector<std::string>{page});
  EXPECT_TRUE(HasLine(Got("env"), "QELM_VIEWER_VAR=1"));
  ExpectUsersEnvironmentAndNoDescriptorOfOurs();
}

// 打开: the desktop's application for the finished file, started while our download file is open.
TEST_F(LauncherTest, OpeningAFileStartsItsDefaultApplicationWithTheUsersEnvironmentOnly) {
  Entry("opener", Recorder() + " %U", "MimeType=text/plain;\n");
  Entry("files", "/bin/false %U", "MimeType=inode/directory;\n");
  Defaults("text/plain=opener.desktop\ninode/directory=files.desktop\n");
  const std::string file = Root + "/pages/报告 1.txt";
  rtl::ReplaceFileContents(file, "plain words\n");
  ASSERT_EQ(Child({"open", file}, "/usr/share"), 0);
  ASSERT_TRUE(Recorded());
  const std::vector<std::string> args = Got("args");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_TRUE(args[0] == file || args[0] == "file://" + Root + "/pages/%E6%8A%A5%E5%91%8A%201.txt") << args[0];
  ExpectUsersEnvironmentAndNoDescriptorOfOurs();
}

// 打开文件夹: the file manager with the folder.
TEST_F(LauncherTest, OpeningAFolderStartsTheFileManagerWithTheUsersEnvironmentOnly) {
  Entry("opener", "/bin/false %f", "MimeType=text/plain;\n");
  Entry("files", Recorder() + " %f", "MimeType=inode/directory;\n");
  Defaults("text/plain=opener.desktop\ninode/directory=files.desktop\n");
  ASSERT_EQ(Child({"open", Root + "/pages"}, "/usr/share"), 0);
  ASSERT_TRUE(Recorded());
  EXPECT_EQ(Got("args"), std::vector<std::string>{Root + "/pages"});
  ExpectUsersEnvironmentAndNoDescriptorOfOurs();
}

// Nothing to open it with, or nothing at the path: said, and nothing starts.
TEST_F(LauncherTest, WithoutAnApplicationOpeningFails) {
  Defaults("");
  EXPECT_NE(Child({"open", Root + "/pages/missing.txt"}, "/usr/share"), 0);
  rtl::ReplaceFileContents(Root + "/pages/a.qelmunknown", std::string("\x01\x02\x03", 3));
  EXPECT_NE(Child({"open", Root + "/pages/a.qelmunknown"}), 0);
}

// A program without an entry (the settings applet, the installer, a viewer found by name).
TEST_F(LauncherTest, AProgramByPathGetsTheUsersEnvironmentAndNoDescriptorOfOurs) {
  ASSERT_EQ(Child({"run", QELM_RECORD_LAUNCH, Root + "/got", "one arg"}), 0);
  ASSERT_TRUE(Recorded());
  EXPECT_EQ(Got("args"), std::vector<std::string>{"one arg"});
  ExpectUsersEnvironmentAndNoDescriptorOfOurs();
}
