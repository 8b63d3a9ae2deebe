// Settings from User.ini and Config.ini, and the version text.
#include <gtest/gtest.h>

#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "shell/uShellConfig.h"
#include "support/TestSkin.h"

TEST(ShellConfig, FirstStartWithoutFilesGivesTheDefaults) {
  testsupport::TTempProgramFolder folder;
  // These are preset to odd values, so the checks show that LoadConfig wrote the defaults and did
  // not just find them unchanged.
  g_FontName = "x";
  g_FontSize = 1;
  LoadConfig(folder.Path());
  EXPECT_EQ(g_FontName, "宋体");
  EXPECT_EQ(g_FontSize, 9);
  EXPECT_EQ(g_SkinPath, "Default");
  EXPECT_EQ(g_IcoCacheDir, "IcoCache");
  EXPECT_EQ(g_HistoryFile, "Recent.ini");
  EXPECT_FALSE(g_FavoritesOption);
  EXPECT_EQ(g_LastVer, "1.0.0.0");
  EXPECT_EQ(g_HomeURL, kDefaultHomeURL);
  EXPECT_EQ(g_CollectionURL, kDefaultCollectionURL);
  // The feedback page and the installer: the fixed paths on the maker's site.
  EXPECT_EQ(g_FeedbackURL, "https://www.vantri.example/bbs/forum-41-1.html");
  EXPECT_EQ(g_DownloadURL, "https://www.vantri.example/download/Vantri浏览器.exe");
  // ReadConfigVer reports the same installer address as the global, so both reads share one
  // default.
  EXPECT_EQ(ReadConfigVer(folder.Path()).DownloadURL, g_DownloadURL);
}

// The maker's site is a setting: the paths stay, only scheme and host follow it.
TEST(ShellConfig, FeedbackAndInstallerDefaultsLieOnTheConfiguredSite) {
  testsupport::TTempProgramFolder folder;
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                                         "[ENDPOINTS]\r\nCONFIG=http://127.0.0.1:8080/\r\n"));
  LoadConfig(folder.Path());
  EXPECT_EQ(g_FeedbackURL, "http://127.0.0.1:8080/bbs/forum-41-1.html");
  EXPECT_EQ(g_DownloadURL, "http://127.0.0.1:8080/download/Vantri浏览器.exe");
  // A Config.ini that names them wins.
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Config.ini"),
                                         "[URL]\r\nFEEBACK=http://fb.test/\r\n[VER]\r\nDownloadURL=http://dl.test/a.exe\r\n"));
  // Config.ini's own [URL] FEEBACK and [VER] DownloadURL entries replace the addresses derived
  // from the site.
  LoadConfig(folder.Path());
  EXPECT_EQ(g_FeedbackURL, "http://fb.test/");
  EXPECT_EQ(g_DownloadURL, "http://dl.test/a.exe");
  // The temporary folder is empty, so the shared globals go back to their defaults before the next
  // test.
  LoadConfig(testsupport::TTempProgramFolder().Path());
}

TEST(ShellConfig, NamesMatchIgnoringCaseAndMissingKeysKeepTheirDefaults) {
  testsupport::TTempProgramFolder folder;
  // The files are in the ANSI code page (GBK).
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                                         rtl::Utf8ToGbk("[font]\r\nname=微软雅黑\r\nSize=12\r\n[Skin]\r\npath=Blue\r\n"
                                         "[OPTIONS]\r\nfavorites=1\r\n")));
  // Section and key names are written here in lower or mixed case and must still match their
  // upper-case forms.
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Config.ini"),
                                         "[url]\r\nhome=http://home.test/\r\nfeeback=http://fb.test/\r\n"
                                         "[VER]\r\nlastver=2.1.0.7\r\n"));
  LoadConfig(folder.Path());
  EXPECT_EQ(g_FontName, "微软雅黑");
  EXPECT_EQ(g_FontSize, 12);
  EXPECT_EQ(g_SkinPath, "Blue");
  EXPECT_TRUE(g_FavoritesOption);
  // Neither file names the icon cache, so it keeps its default next to the values the files do
  // set.
  EXPECT_EQ(g_IcoCacheDir, "IcoCache");
  EXPECT_EQ(g_HomeURL, "http://home.test/");
  EXPECT_EQ(g_FeedbackURL, "http://fb.test/");
  EXPECT_EQ(g_LastVer, "2.1.0.7");
  // Config.ini has no DownloadURL, so the installer address stays the one built from the site.
  EXPECT_EQ(g_DownloadURL, DefaultDownloadURL());
  LoadConfig(testsupport::TTempProgramFolder().Path());
}

TEST(ShellConfig, VersionTextHasFourParts) {
  EXPECT_EQ(GetFileVersionString("Qelm"), "1.0.0.0");
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"1.0.0", "1.0.0.0"}, {"2", "2.0.0.0"}, {"1.2.3.4.5", "1.2.3.4"}, {"", ""}, {"3.x", "3.0.0.0"}};
  for (auto& c : cases) EXPECT_EQ(FourPartVersion(c.in), c.out) << c.in;
}

// A font size outside 6..72 points, or one that is no number, takes the default.
TEST(ShellConfig, FontSizeOutOfRangeTakesTheDefault) {
  // "$10" is read as hexadecimal 0x10 = 16, which lies inside 6..72 and is kept. "12pt" is no
  // number, and values past the int range also fall back to 9.
  const struct {
    const char* value;
    int size;
  } cases[] = {{"6", 6},     {"72", 72},          {"5", 9},          {"73", 9},
               {"0", 9},     {"-12", 9},          {"2147483647", 9}, {"-2147483648", 9},
               {"99999999999", 9}, {"12pt", 9},   {"$10", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case gets a fresh folder, so one case's User.ini cannot reach the next.
    testsupport::TTempProgramFolder folder;
    ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"),
                                           std::string("[FONT]\r\nSIZE=") + c.value + "\r\n"));
    LoadConfig(folder.Path());
    EXPECT_EQ(g_FontSize, c.size);
  }
  LoadConfig(testsupport::TTempProgramFolder().Path());
}
