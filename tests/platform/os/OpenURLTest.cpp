// os::OpenURL against a fake default browser: a .desktop file and a mimeapps.list in private
// XDG folders (set before GIO first reads them; no other test of this program touches GIO).
#include "platform/os/OpenURL.h"

#include <gtest/gtest.h>

#include "support/TestProcess.h"
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using testsupport::ReadAll;

class OpenURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelm-openurl-XXXXXX";
    Root = ::mkdtemp(tmpl);
    fs::create_directories(Root + "/data/applications");
    fs::create_directories(Root + "/config");
    Marker = Root + "/opened.txt";
    const std::string browser = Root + "/browser.sh";
    {
      std::ofstream s(browser);
      // The script prints each argument on its own line to a temporary file and then renames it,
      // so the marker only appears once it is complete and Opened never reads half of it.
      s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Marker << ".tmp' && mv '" << Marker << ".tmp' '"
        << Marker << "'\n";
    }
    // owner_all gives the owner read, write and execute, which the desktop entry needs to run the
    // script.
    fs::permissions(browser, fs::perms::owner_all);
    {
      std::ofstream d(Root + "/data/applications/fakebrowser.desktop");
      // %u passes the address as one argument; the entry claims both web schemes.
      d << "[Desktop Entry]\nType=Application\nName=Fake\nExec=" << browser
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    }
    {
      std::ofstream m(Root + "/config/mimeapps.list");
      // The mimeapps.list makes the fake entry the default for http and https.
      m << "[Default Applications]\nx-scheme-handler/http=fakebrowser.desktop\n"
           "x-scheme-handler/https=fakebrowser.desktop\n";
    }
    ::setenv("HOME", Root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(Root); }

  // What the fake browser was given, once it wrote it (empty after timeoutMs).
  std::string Opened(int timeoutMs) {
    // Checks every 20 ms, so a timeout of 10000 allows up to 500 checks.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      if (fs::exists(Marker)) return ReadAll(Marker);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::string();
  }

  std::string Root, Marker;
};

TEST_F(OpenURLTest, WebAddressReachesTheDefaultBrowserAsOneArgument) {
  const std::string url = "http://127.0.0.1:8/ad?x=1&y=2";
  std::string error;
  ASSERT_TRUE(os::OpenURL(url, &error)) << error;
  // One argument gives exactly the address and one newline; splitting at the ampersand or shell
  // parsing would give other lines.
  EXPECT_EQ(Opened(10000), url + "\n");
}

TEST_F(OpenURLTest, OtherSchemesAreRefused) {
  // The list includes an empty string, a bare host without a scheme and an address with a newline
  // in it.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "www.example.com",
                          "ftp://127.0.0.1/", "http://a\n--x"}) {
    SCOPED_TRACE(url);
    std::string error;
    EXPECT_FALSE(os::OpenURL(url, &error));
    EXPECT_FALSE(error.empty());
  }
  // The scheme is matched regardless of case.
  EXPECT_TRUE(os::IsWebURL("HTTPS://x"));
  // None of the refused addresses may reach the browser, so no marker appears within 300 ms.
  EXPECT_FALSE(Opened(300).size());
}

}  // namespace
