// Making a program the handler of web links, each registration in a child process whose HOME
// and XDG folders lie in a temporary folder: the desktop entry passes desktop-file-validate,
// GIO (and xdg-mime, for a path without blanks) name it for both schemes, "gio open" starts the
// stand-in at its odd path with the link as its one argument, a second run changes nothing
// else, and a path with '%' changes nothing at all.
#include "platform/os/DesktopIntegration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/os/Spawn.h"
#include "platform/rtl/SafeFile.h"
#include "support/TestProcess.h"

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::Shell;

namespace {

TEST(DesktopExecArgument, QuotedThenStringEscaped) {
  struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/qelm/Qelm", "/opt/qelm/Qelm"},  // nothing reserved: no quotes
      {"/opt/q=1,2+x@y/Qelm", "/opt/q=1,2+x@y/Qelm"},
      {"/a b/Qelm", R"("/a b/Qelm")"},
      {"/a\"b", R"("/a\\"b")"},
      {"/a`b", R"("/a\\`b")"},
      {"/a$b", R"("/a\\$b")"},
      {"/a\\b", R"("/a\\\\b")"},  // a literal backslash takes four
      {"/a%b", "/a%%b"},
      {"/a b%c", R"("/a b%%c")"},
  };
  for (auto& c : cases) EXPECT_EQ(os::DesktopExecArgument(c.path), c.exec) << c.path;
}

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-desktop-XXXXXX";
    Root = ::mkdtemp(tmpl);
    fs::create_directories(Root + "/config");
    fs::create_directories(Root + "/data");
  }
  void TearDown() override { fs::remove_all(Root); }

  std::vector<os::TEnvEntry> Env() const {
    return {{"HOME", Root},
            {"XDG_CONFIG_HOME", Root + "/config"},
            {"XDG_DATA_HOME", Root + "/data"},
            {"XDG_CACHE_HOME", Root + "/cache"},
            {"XDG_CURRENT_DESKTOP", "X-Qelm-Test"}};
  }
  // The same environment as a prefix of a shell command (Root holds no character to quote).
  std::string EnvPrefix() const {
    std::string s = "env";
    for (auto& [k, v] : Env()) s += " " + k + "='" + v + "'";
    return s + " ";
  }
  // A stand-in for the program: it writes its arguments, one a line, to Root/args.txt.
  std::string MakeStandIn(const std::string& folder) {
    fs::create_directories(folder);
    const std::string path = folder + "/stand-in";
    EXPECT_TRUE(rtl::ReplaceFileContents(path, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + Root +
                                                   "/args.txt'\n"));
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Registers program in a child process; its exit code.
  int Register(const std::string& program) {
    const int32_t pid = os::Spawn(QELM_REGISTER_CHILD, {QELM_REGISTER_CHILD, program}, Root, Env());
    EXPECT_GT(pid, 0);
    int code = -1;
    EXPECT_TRUE(os::WaitForChild(pid, 20000, &code));
    return code;
  }
  std::string DesktopFile() const { return Root + "/data/applications/qelm.desktop"; }
  std::string MimeApps() const { return Root + "/config/mimeapps.list"; }
  // Every file under Root, relative.
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(Root))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), Root).string());
    return out;
  }

  std::string Root;
};

TEST_F(DesktopIntegrationTest, OddProgramPathIsValidNamedForBothSchemesAndGetsTheLinkWhole) {
  const std::string program = MakeStandIn(Root + "/dir with blanks $x `y` \"q\" \\b");
  ASSERT_EQ(Register(program), 0);
  EXPECT_EQ(Shell("desktop-file-validate '" + DesktopFile() + "' >/dev/null 2>&1; echo $?"), "0\n")
      << Shell("desktop-file-validate '" + DesktopFile() + "' 2>&1");
  for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"})
    EXPECT_NE(Shell(EnvPrefix() + "gio mime " + type + " 2>&1").find("qelm.desktop"), std::string::npos) << type;

  const std::string url = "http://127.0.0.1:8123/a?x=1&y=2";
  Shell(EnvPrefix() + "gio open '" + url + "' >/dev/null 2>&1");
  ASSERT_TRUE(testsupport::PollUntil([&] { return fs::exists(Root + "/args.txt"); }, 10000));
  ASSERT_TRUE(testsupport::PollUntil([&] { return ReadAll(Root + "/args.txt").size() > 2; }, 20000));
  EXPECT_EQ(ReadAll(Root + "/args.txt"), "1\n" + url + "\n");
  // Nothing but the entry, the choice and what the stand-in wrote.
  std::set<std::string> files = Files();
  files.erase("args.txt");
  files.erase(fs::relative(program, Root).string());
  EXPECT_EQ(files, (std::set<std::string>{"data/applications/qelm.desktop", "config/mimeapps.list"}));
}

TEST_F(DesktopIntegrationTest, PlainPathAlsoSatisfiesXdgMimeAndASecondRunKeepsOtherLines) {
  const std::string program = MakeStandIn(Root + "/bin");
  ASSERT_TRUE(rtl::ReplaceFileContents(MimeApps(),
                                       "[Default Applications]\ntext/plain=editor.desktop\n"
                                       "x-scheme-handler/http=other-browser.desktop\n\n"
                                       "[Added Associations]\nimage/png=viewer.desktop;\n"));
  ASSERT_EQ(Register(program), 0);
  const std::string first = ReadAll(MimeApps());
  ASSERT_EQ(Register(program), 0);
  EXPECT_EQ(ReadAll(MimeApps()), first);  // the same defaults, nothing else touched
  EXPECT_NE(first.find("text/plain=editor.desktop"), std::string::npos);
  EXPECT_NE(first.find("image/png=viewer.desktop"), std::string::npos);
  EXPECT_EQ(first.find("other-browser.desktop"), std::string::npos);
  for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"})
    EXPECT_EQ(Shell(EnvPrefix() + "xdg-mime query default " + type + " 2>/dev/null"), "qelm.desktop\n") << type;
}

TEST_F(DesktopIntegrationTest, PercentInThePathIsRefusedAndChangesNothing) {
  const std::string program = MakeStandIn(Root + "/100%");
  ASSERT_TRUE(rtl::ReplaceFileContents(MimeApps(), "[Default Applications]\ntext/plain=editor.desktop\n"));
  EXPECT_EQ(Register(program), 1);
  EXPECT_FALSE(fs::exists(DesktopFile()));
  EXPECT_EQ(ReadAll(MimeApps()), "[Default Applications]\ntext/plain=editor.desktop\n");
}

}  // namespace
