// Start-up and end of the host form: the arguments it refuses, User.ini, Start/Start.ini, and
// the close timer that ends the process loop once the link has ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "pagehost/PageHostFixture.h"
#include "platform/rtl/Strings.h"
#include "skin/uSkinControl.h"

using namespace pagehost;

namespace {

// Parent folders are made first, so a file such as Start/Start.ini can be written before its
// folder exists; binary mode keeps GBK bytes and CRLF line ends exactly as given.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Each case is a blank or spaces-only session, or port 0, -1 or 65536: FormCreate must fail before
// the link is started, the close timer is armed or any start record is read.
TEST(HostFormStartTest, ABlankSessionOrABadPortMakesNothing) {
  struct {
    const char* session;
    int32_t port;
  } cases[] = {{"", 4000}, {"   ", 4000}, {"{S}", 0}, {"{S}", -1}, {"{S}", 65536}};
  for (const auto& c : cases) {
    // A new application and factory for each case, so nothing left by one refused form reaches the
    // next.
    vcl::TApplication app(vcl::TBackendKind::Headless);
    TFakeFrameFactory factory;
    bool linkStarted = false;
    TPageHostEnv env;
    env.Session = c.session;
    env.Port = c.port;
    env.ProgramFolder = "/nonexistent-pagehost-folder";
    env.Factory = &factory;
    env.LoadSkin = false;
    // The callback only records that it ran; returning an empty link is enough, because a refused
    // form must never call it.
    env.StartLink = [&](TMainFrm&, const std::string&, int32_t) {
      linkStarted = true;
      return std::unique_ptr<IPageHostLink>();
    };
    TMainFrm& form = app.CreateForm<TMainFrm>(std::move(env));
    EXPECT_FALSE(form.FormCreate()) << "session '" << c.session << "' port " << c.port;
    EXPECT_FALSE(linkStarted);
    EXPECT_FALSE(form.CloseTimer().Enabled());
    EXPECT_EQ(form.RecordCount(), 0);
  }
}

TEST_F(PageHostTest, TheLinkIsStartedWithTheSessionAndPortAndNoWindowShows) {
  EXPECT_EQ(startedSession, "{5E55-1011}");
  EXPECT_EQ(startedPort, 4000);
  EXPECT_FALSE(app->ShowMainForm);
  EXPECT_FALSE(form->Visible());
  // Defaults without User.ini.
  EXPECT_EQ(form->m_FontName, "宋体");
  EXPECT_EQ(form->m_FontSize, 9);
  EXPECT_EQ(form->m_SkinPath, "Default");
  EXPECT_EQ(form->FindStart(1), nullptr);
}

TEST_F(PageHostTest, TheCloseTimerEndsTheLoopOnceTheLinkHasEnded) {
  // Five seconds of clock with the link not yet freed must not end the application: the close
  // timer waits for the flag, not for time.
  vcl::headless::AdvanceTime(5000);
  EXPECT_FALSE(app->Terminated());
  int ticks = 0;
  // The hook runs on each idle pass of Run; pass 3 sets the freed flag, every pass moves the clock
  // one second so the close timer can fire, and the assertion stops a loop that never ends at 100
  // passes.
  vcl::headless::SetIdleHook([&] {
    // The link thread sets its flag some time after the loop started.
    if (++ticks == 3) link->freed = true;
    ASSERT_LT(ticks, 100) << "the loop did not end";
    vcl::headless::AdvanceTime(1000);
  });
  app->Run();
  vcl::headless::SetIdleHook({});
  EXPECT_TRUE(app->Terminated());
  EXPECT_FALSE(form->CloseTimer().Enabled());
  // At most about one second after the flag: the next tick.
  EXPECT_LE(ticks, 5);
}

// The files are written in PrepareFolder, so they exist by the time the fixture's form reads them;
// sections a and b share ID 3, and c has ID 9.
class ConfiguredHostTest : public PageHostTest {
 protected:
  void PrepareFolder() override {
    WriteFile(folder + "/User.ini",
              rtl::Utf8ToGbk("[FONT]\r\nNAME=黑体\r\nSIZE=12\r\n[SKIN]\r\nPATH=Blue\r\n"));
    // 150 ASCII bytes plus 30 Chinese characters, each two bytes in GBK, is 210 bytes, more than
    // the 200 the title may keep.
    std::string longCaption(150, 'x');
    longCaption += "超长的标题超长的标题超长的标题超长的标题超长的标题超长的标题";
    WriteFile(folder + "/Start/Start.ini",
              rtl::Utf8ToGbk("[a]\r\nID=3\r\nName=news.jpg\r\nCaption=新闻\r\nURL=http://news.example/\r\n"
                             "[b]\r\nID=3\r\nName=other.jpg\r\nCaption=Other\r\nURL=http://other.example/\r\n"
                             "[c]\r\nID=9\r\nCaption=" + longCaption + "\r\n"));
  }
};

TEST_F(ConfiguredHostTest, UserIniAndTheStartEntriesAreRead) {
  EXPECT_EQ(form->m_FontName, "黑体");
  EXPECT_EQ(form->m_FontSize, 12);
  EXPECT_EQ(form->m_SkinPath, "Blue");
  EXPECT_EQ(form->SkinFolder(), folder + "/Skin/Blue");
  PStartRecord first = form->FindStart(3);
  ASSERT_NE(first, nullptr);
  // Two sections with one ID: the first in file order.
  EXPECT_EQ(first->Title, "新闻");
  EXPECT_EQ(first->PicName, "news.jpg");
  EXPECT_EQ(first->URL, "http://news.example/");
  PStartRecord nine = form->FindStart(9);
  ASSERT_NE(nine, nullptr);
  // The stored title fits in 200 GBK bytes, and the cut is taken from the end: its first 150 'x'
  // are intact.
  EXPECT_LE(rtl::Utf8ToGbk(nine->Title).size(), 200u);
  EXPECT_EQ(nine->Title.substr(0, 150), std::string(150, 'x'));
}

TEST_F(ConfiguredHostTest, ASkinPathThatLeavesTheSkinFolderFallsBackToDefault) {
  for (const char* bad : {"../../etc", "a/b", "..", "\\x"}) {
    WriteFile(folder + "/User.ini", std::string("[SKIN]\r\nPATH=") + bad + "\r\n");
    form->LoadConfig();
    EXPECT_EQ(form->m_SkinPath, "Default") << bad;
  }
}

TEST_F(ConfiguredHostTest, AFontSizeOutsideSixToSeventyTwoTakesTheDefault) {
  const struct {
    const char* value;
    int32_t size;
  } cases[] = {{"6", 6}, {"72", 72}, {"5", 9}, {"73", 9}, {"2147483647", 9}, {"-1", 9}, {"x", 9}};
  for (const auto& c : cases) {
    WriteFile(folder + "/User.ini", std::string("[FONT]\r\nSIZE=") + c.value + "\r\n");
    form->LoadConfig();
    EXPECT_EQ(form->m_FontSize, c.size) << c.value;
  }
}

TEST_F(PageHostTest, ReloadSkinRereadsUserIni) {
  OpenURL(1, "http://a.example/");
  WriteFile(folder + "/User.ini", "[SKIN]\r\nPATH=Green\r\n");
  Command(WM_BR_RELOADSKIN, 0);
  EXPECT_EQ(form->m_SkinPath, "Green");
  // The reload rereads settings without closing tabs: frame 1 still exists.
  EXPECT_NE(URLFrm(1), nullptr);
}

// The skin object is reloaded from the new skin's own folder, so it holds the new file's names,
// and every frame and start sheet is told to re-apply it.
TEST_F(PageHostTest, ReloadSkinLoadsTheNewSkinsFileAndTellsEveryFrameAndStartSheet) {
  for (const char* name : {"Blue", "Green"}) {
    const std::string dir = folder + "/Skin/" + name;
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/Skin.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin><distinctive>"
                                             "<findback statusimage=\"find_") + name + ".png\" corner=\"1,2,3,4\"/>"
                                             "</distinctive></Skin>\n");
  }
  // A fresh global skin control is loaded from Blue, so the check below shows a starting state
  // that differs from Green's.
  g_SkinControl = std::make_unique<TSkinControl>(lsPageHost);
  g_SkinControl->SetSkinPath("Blue");
  g_SkinControl->SetSkinFolder(folder + "/Skin/Blue");
  g_SkinControl->LoadSkinXml();
  ASSERT_EQ(g_SkinControl->m_Distinctive.findbackname, "find_Blue.png");

  OpenURL(1, "http://a.example/");
  OpenURL(2, "http://b.example/");
  Start(3);
  std::map<std::string, int> told;
  for (auto [key, ctl] : {std::pair<std::string, vcl::TWinControl*>{"url1", URLFrm(1)}, {"url2", URLFrm(2)},
                          {"start3", StartFrm(3)}}) {
    ASSERT_NE(ctl, nullptr) << key;
    // The key is captured by value, so each handler counts into its own entry; after one reload
    // every entry should be exactly 1.
    ctl->SetMessageHandler(WM_BR_RELOADSKIN, [&told, key](vcl::TMessage&) { ++told[key]; });
  }
  WriteFile(folder + "/User.ini", "[SKIN]\r\nPATH=Green\r\n");
  Command(WM_BR_RELOADSKIN, 0);
  EXPECT_EQ(g_SkinControl->m_Distinctive.findbackname, "find_Green.png");
  EXPECT_EQ(g_SkinControl->SkinFolder(), folder + "/Skin/Green");
  EXPECT_EQ(told, (std::map<std::string, int>{{"url1", 1}, {"url2", 1}, {"start3", 1}}));

  // A name that would leave the folder of skins loads Default's file.
  const std::string def = folder + "/Skin/Default";
  std::filesystem::create_directories(def);
  WriteFile(def + "/Skin.xml", "<?xml version=\"1.0\"?>\n<Skin><distinctive><findback statusimage=\"find_def.png\"/>"
                               "</distinctive></Skin>\n");
  // A path that climbs out of Skin loads Default's Skin.xml, written just above, rather than
  // Green's.
  WriteFile(folder + "/User.ini", "[SKIN]\r\nPATH=../Green\r\n");
  Command(WM_BR_RELOADSKIN, 0);
  EXPECT_EQ(g_SkinControl->m_Distinctive.findbackname, "find_def.png");
  // The global is cleared so later tests do not inherit this skin control.
  g_SkinControl.reset();
}
