// The desktop's viewer of plain text, each case in a child process with XDG folders of its own:
// the default application for text/plain is taken when it shows text in a window, and refused
// when it is a web browser (this one registered as the default, say) or needs a terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Spawn.h"
#include "platform/rtl/SafeFile.h"

namespace fs = std::filesystem;

namespace {

class TextViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/text-viewer-test-XXXXXX";
    Root = ::mkdtemp(tmpl);
    fs::create_directories(Root + "/config");
    fs::create_directories(Root + "/data/applications");
    fs::create_directories(Root + "/bin");
  }
  void TearDown() override { fs::remove_all(Root); }

  // A desktop entry id.desktop whose program is Root/bin/<id>.
  std::string App(const std::string& id, const std::string& extra) {
    const std::string program = Root + "/bin/" + id;
    rtl::ReplaceFileContents(program, "#!/bin/sh\nexit 0\n");
    ::chmod(program.c_str(), 0755);
    rtl::ReplaceFileContents(Root + "/data/applications/" + id + ".desktop",
                             "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + program + " %F\n" + extra);
    return program;
  }
  std::vector<std::string> ViewerWithDefault(const std::string& id) {
    rtl::ReplaceFileContents(Root + "/config/mimeapps.list", "[Default Applications]\ntext/plain=" + id + ".desktop\n");
    const std::string out = Root + "/out.txt";
    std::vector<os::TEnvEntry> env{{"HOME", Root},
                                   {"XDG_CONFIG_HOME", Root + "/config"},
                                   {"XDG_DATA_HOME", Root + "/data"},
                                   {"XDG_DATA_DIRS", Root + "/nowhere"},
                                   {"XDG_CONFIG_DIRS", Root + "/nowhere"},
                                   {"XDG_CACHE_HOME", Root + "/cache"},
                                   {"XDG_CURRENT_DESKTOP", "X-Qelm-Test"}};
    const int32_t pid = os::Spawn(QELM_TEXT_VIEWER_CHILD, {QELM_TEXT_VIEWER_CHILD, "/tmp/source.txt", out}, Root, env);
    EXPECT_GT(pid, 0);
    int code = -1;
    EXPECT_TRUE(os::WaitForChild(pid, 20000, &code));
    EXPECT_EQ(code, 0);
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Root;
};

}  // namespace

TEST_F(TextViewerTest, TheDefaultForPlainTextIsTakenUnlessItIsABrowserOrNeedsATerminal) {
  const std::string editor = App("editor", "MimeType=text/plain;\nCategories=Utility;TextEditor;\n");
  App("browser", "MimeType=text/html;text/plain;x-scheme-handler/http;x-scheme-handler/https;\n"
                 "Categories=Network;WebBrowser;\n");
  App("pages", "MimeType=text/plain;application/xhtml+xml;\n");
  App("terminal", "MimeType=text/plain;\nTerminal=true\n");
  EXPECT_EQ(ViewerWithDefault("editor"), (std::vector<std::string>{editor, "/tmp/source.txt"}));
  EXPECT_EQ(ViewerWithDefault("browser"), std::vector<std::string>{}) << "a web browser";
  EXPECT_EQ(ViewerWithDefault("pages"), std::vector<std::string>{}) << "one that opens web pages";
  EXPECT_EQ(ViewerWithDefault("terminal"), std::vector<std::string>{}) << "a terminal program";
}

// Each sign of a web browser is enough by itself: its desktop categories alone, or any one of
// the types a browser opens.
TEST_F(TextViewerTest, EachSignOfABrowserAloneRefusesIt) {
  const std::string editor = App("plain", "MimeType=text/plain;\n");
  EXPECT_EQ(ViewerWithDefault("plain"), (std::vector<std::string>{editor, "/tmp/source.txt"}));
  const struct {
    const char* id;
    const char* extra;
  } cases[] = {
      {"categories", "MimeType=text/plain;\nCategories=Network;WebBrowser;\n"},
      {"html", "MimeType=text/plain;text/html;\n"},
      {"xhtml", "MimeType=text/plain;application/xhtml+xml;\n"},
      {"http", "MimeType=text/plain;x-scheme-handler/http;\n"},
      {"https", "MimeType=text/plain;x-scheme-handler/https;\n"},
  };
  for (const auto& c : cases) {
    App(c.id, c.extra);
    EXPECT_EQ(ViewerWithDefault(c.id), std::vector<std::string>{}) << c.id;
  }
}
