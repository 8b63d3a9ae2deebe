// The shell's and the page host's main windows share their class name; the page host's lives in
// its own namespace, so one program (this test) can hold both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pagehost/uMainFrm.h"
#include "platform/vcl/Headless.h"
#include "shell/uMainFrm.h"

TEST(BothMainWindows, OneProgramMakesTheShellsAndThePageHostsWindowSideBySide) {
  char templ[] = "/tmp/both-windows-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string folder = templ;
  {
    vcl::TApplication app(vcl::TBackendKind::Headless);
    TMainFrmOptions o;
    o.ProgramFolder = folder;
    o.NoFavoritesWorker = true;
    auto shell = std::make_unique<TMainFrm>(std::move(o));
    pagehost::TPageHostEnv env;
    env.ProgramFolder = folder;
    env.LoadSkin = false;
    auto host = std::make_unique<pagehost::TMainFrm>(std::move(env));
    EXPECT_NE(shell->Handle(), host->Handle());
    EXPECT_EQ(MainFrm, shell.get());
    // Without a session the page host's start-up refuses and makes nothing.
    EXPECT_FALSE(host->FormCreate());
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
