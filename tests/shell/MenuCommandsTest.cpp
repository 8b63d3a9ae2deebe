// The menu bar and the commands on the headless backend: the nine menus against the menu
// table, the page commands against the recording link, the hook and deactivation that release
// the menu-bar buttons, the status bar's toggles, and the Internet options command.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "NavFixture.h"
#include "platform/rtl/TextFields.h"
#include "shell/uMessageFrms.h"
#include "shell/uSkinFrm.h"

namespace hl = vcl::headless;

namespace {

struct TItemRow {
  const char* menu;
  const char* name;
  const char* caption;
  int image;
  intptr_t tag;
};

// Every item of the form's menus, in order (CollectionMemu has none until the sites load).
const TItemRow kMenuTable[] = {
    {"FileMemu", "N5", "新建起始页", 0, 0},
    {"FileMemu", "N6", "保存网页", -1, 0},
    {"FileMemu", "N7", "-", -1, 0},
    {"FileMemu", "N9", "关闭当前标签页", -1, 0},
    {"FileMemu", "N10", "关闭所有标签页", -1, 0},
    {"FileMemu", "N19", "-", -1, 0},
    {"FileMemu", "N34", "查看源代码", -1, 0},
    {"FileMemu", "N22", "-", -1, 0},
    {"FileMemu", "N25", "退出", -1, 0},
    {"ViewMemu", "N1", "停止", -1, 0},
    {"ViewMemu", "N8", "全部停止", -1, 0},
    {"ViewMemu", "N14", "-", -1, 0},
    {"ViewMemu", "N16", "刷新", -1, 0},
    {"ViewMemu", "N17", "刷新全部", -1, 0},
    {"ViewMemu", "N20", "-", -1, 0},
    {"ViewMemu", "N23", "页面内查找", -1, 0},
    {"ViewMemu", "N24", "主页", 2, 0},
    {"FavoritesMemu", "N2", "添加至收藏夹", -1, 9999},
    {"FavoritesMemu", "N11", "整理收藏夹", -1, 9999},
    {"FavoritesMemu", "N55", "导入IE收藏夹", -1, 9999},
    {"FavoritesMemu", "IE1", "收藏夹导出到IE", -1, 9999},
    {"FavoritesMemu", "N37", "-", -1, 9999},
    {"ToolMemu", "N3", "清理上网记录", 0, 0},
    {"ToolMemu", "N35", "-", -1, 0},
    {"ToolMemu", "N27", "设为默认浏览器", -1, 0},
    {"ToolMemu", "Internet1", "Internet选项", -1, 0},
    {"HelpMemu", "N4", "意见反馈", 1, 0},
    {"HelpMemu", "N13", "关注官方微博", -1, 0},
    {"HelpMemu", "N28", "-", -1, 0},
    {"HelpMemu", "N36", "检查更新", -1, 0},
    {"HelpMemu", "N29", "关于", -1, 0},
    {"SreachPopmemu", "N30", " 百度搜索", 0, 0},
    {"SreachPopmemu", "Google2", "Google搜索", 1, 0},
    {"SreachPopmemu", "N31", "淘宝搜索", 2, 0},
    {"SysPopupMenu", "N15", "还原", -1, 0},
    {"SysPopupMenu", "N18", "最大化", -1, 0},
    {"SysPopupMenu", "N26", "最小化", -1, 0},
    {"SysPopupMenu", "N32", "-", -1, 0},
    {"SysPopupMenu", "N33", "关闭", -1, 0},
    {"OnlinePopupMenu", "N41", "上传收藏夹", -1, 0},
    {"OnlinePopupMenu", "N40", "获得收藏夹列表", 3, 0},
    {"OnlinePopupMenu", "N42", "-", -1, 0},
    {"OnlinePopupMenu", "N43", "退出登录", -1, 0},
};

// Adds helpers to the window fixture: a fixed four-tab layout, choosing a menu item by its Name,
// and pressing or checking the menu-bar buttons together with one extra folder button.
class MenuTest : public NavFixture {
 protected:
  // Tabs [start, url, url, config] with the start tab hot; returns their TabIDs.
  std::vector<int> FourTabs() {
    // Start with login leaves one start tab. The next three tabs are created with false, so they
    // are added without becoming hot, and ProcessMessages drains what their creation posted.
    Start();
    frm->CreateTab("http://a.test/", false, tttURL);
    frm->CreateTab("http://b.test/", false, tttURL);
    frm->CreateTab("", false, tttConfig);
    hl::ProcessMessages();
    // The hot position is forced to 0 so that every hot-tab command in a test addresses id[0], the
    // start tab.
    frm->m_HotTabPos = 0;
    std::vector<int> ids;
    for (int i = 0; i < frm->TabCount(); ++i) ids.push_back(frm->TabAt(i)->TabID);
    // This drops the commands the new tabs sent, so each test begins with an empty log.
    Commands();
    return ids;
  }
  // A missing item fails the test here, because ASSERT returns from this void helper. The message
  // pump lets posted follow-up work finish before the caller checks anything.
  void Choose(const char* name) {
    vcl::TMenuItem* item = frm->FindMenuItem(name);
    ASSERT_NE(item, nullptr) << name;
    item->Click();
    hl::ProcessMessages();
  }
  // Only the six menu-bar buttons are listed. The search, system and online menus are popups
  // without a bar button.
  std::vector<TLumoMemuButton*> MenuButtons() {
    return {frm->filemenubtn, frm->viewmemubtn, frm->favoritesmemubtn, frm->collectionmemubtn, frm->toolmenubtn,
            frm->helpmenubtn};
  }
  // Every button, the folder one included, is set to msSelected so that a test can see which ones
  // a later event releases.
  void PressAll() {
    for (TLumoMemuButton* b : MenuButtons()) b->SetMemuState(msSelected);
    folderButton.SetMemuState(msSelected);
  }
  // True while any button is in a state other than msNone.
  bool AnyPressed() {
    for (TLumoMemuButton* b : MenuButtons())
      if (b->MemuState() != msNone) return true;
    return folderButton.MemuState() != msNone;
  }
  TLumoMemuButton folderButton;  // stands for a recommended-sites folder button
};

}  // namespace

// All items of the nine menus, flattened in the order frm->Menus() returns them, must equal
// kMenuTable row for row. CollectionMemu adds no rows because it starts empty.
TEST_F(MenuTest, TheNineMenusHoldTheTablesItems) {
  Start();
  const std::vector<std::string> names{"FileMemu", "ViewMemu", "FavoritesMemu", "CollectionMemu", "ToolMemu",
                                       "HelpMemu", "SreachPopmemu", "SysPopupMenu", "OnlinePopupMenu"};
  const std::vector<vcl::TPopupMenu*> menus = frm->Menus();
  // The sizes are checked first so that names[m] below never indexes past the end.
  ASSERT_EQ(menus.size(), names.size());
  // Tuples let one EXPECT_EQ compare menu, name, caption, image and tag together and show the
  // whole difference on failure.
  std::vector<std::tuple<std::string, std::string, std::string, int, intptr_t>> have, want;
  for (size_t m = 0; m < menus.size(); ++m) {
    ASSERT_NE(menus[m], nullptr) << names[m];
    EXPECT_FALSE(menus[m]->AutoHotkeys) << names[m];
    for (int i = 0; i < menus[m]->Items().Count(); ++i) {
      const vcl::TMenuItem& it = menus[m]->Items()[i];
      have.emplace_back(names[m], it.Name, it.Caption, it.ImageIndex, it.Tag);
    }
  }
  for (const TItemRow& r : kMenuTable) want.emplace_back(r.menu, r.name, r.caption, r.image, r.tag);
  EXPECT_EQ(have, want);
  EXPECT_EQ(frm->FileMemu->Images, nullptr);
  EXPECT_EQ(frm->SysPopupMenu->Images, nullptr);
  for (vcl::TPopupMenu* m : {frm->ViewMemu.get(), frm->ToolMemu.get(), frm->HelpMemu.get(), frm->OnlinePopupMenu.get()})
    EXPECT_EQ(m->Images, &frm->MenuImageList);
  EXPECT_EQ(frm->FavoritesMemu->Images, &frm->FavoritesImageList);
  EXPECT_EQ(frm->CollectionMemu->Images, &frm->FavoritesImageList);
  // Four images cover the highest index used by the menus on this list, 3 on N40, so indexes 0..3
  // exist.
  EXPECT_EQ(frm->MenuImageList.Count(), 4);
  EXPECT_EQ(frm->FavoritesImageList.Count(), 2);
}

// With tabs [start, a, b, config] and the start tab hot, each single command goes to id[0]. N8 and
// N17 reach only the two address tabs and skip the start and config tabs.
TEST_F(MenuTest, PageCommandsGoToTheHotTabAndTheAllCommandsToUrlTabsOnly) {
  const std::vector<int> id = FourTabs();
  ASSERT_EQ(id.size(), 4u);
  // s, a and b are the id strings of the start tab and the two address tabs, as they appear in the
  // logged commands.
  const std::string s = Id(id[0]), a = Id(id[1]), b = Id(id[2]);
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases{
      {"N1", {"Pause " + s}},
      {"N16", {"Ref " + s}},
      {"N8", {"Pause " + a, "Pause " + b}},
      {"N17", {"Ref " + a, "Ref " + b}},
      {"N6", {"SaveWeb " + s}},
      {"N34", {"ShowSource " + s}},
      {"N23", {"Find " + s}},
  };
  for (const auto& [name, want] : cases) {
    Choose(name);
    EXPECT_EQ(Commands(), want) << name;
  }
  // A hot index outside the list: the hot-tab commands do nothing.
  frm->m_HotTabPos = 4;
  for (const char* name : {"N1", "N16", "N6", "N34", "N23", "N9"}) {
    Choose(name);
    EXPECT_TRUE(Commands().empty()) << name;
  }
  // N9 was in the list above, so the tab count staying at 4 shows that close-current also did
  // nothing.
  EXPECT_EQ(frm->TabCount(), 4);
}

// A view source the page host could not hand to a viewer comes back as a prompt in the shell's
// words; a kind the shell does not know shows nothing.
TEST_F(MenuTest, ThePageHostsFailedViewSourceShowsThePrompt) {
  // Two prompts are posted, a known kind and 99. Exactly one text is recorded, so the unknown kind
  // adds nothing.
  Start();
  vcl::PostMessage(frm->Handle(), WM_IPC_PROMPT, vcl::WPARAM(IPC_PROMPT_VIEWSOURCE), 0);
  vcl::PostMessage(frm->Handle(), WM_IPC_PROMPT, vcl::WPARAM(99), 0);
  vcl::headless::ProcessMessages();
  EXPECT_EQ(prompts, (std::vector<std::string>{"无法打开网页源代码，没有可以显示它的程序。"}));
}

TEST_F(MenuTest, WithoutALinkTheLinkCommandsDoNothing) {
  // With noLink the fixture's LinkFactory returns nullptr. Start(false) also skips the login, so
  // the window runs without a page host.
  noLink = true;
  Start(false);
  frm->CreateTab("http://a.test/", true, tttURL);
  for (const char* name : {"N1", "N8", "N16", "N17", "N6", "N34", "N23"}) Choose(name);
  EXPECT_TRUE(log.empty());
}

TEST_F(MenuTest, CloseAllPostsTheCloseMessageFromLastToFirst) {
  const std::vector<int> id = FourTabs();
  std::vector<int> posted;
  // The previous hook is kept so the wrapper can pass every message on. Restoring it after the
  // click keeps this lambda, which captures the local vector by reference, from outliving the
  // test.
  auto hook = vcl::Application->OnMessage;
  vcl::Application->OnMessage = [&](vcl::TMsg& m, bool& handled) {
    if (m.message == WM_MSG_CLOSEBR) posted.push_back(int(m.wParam));
    hook(m, handled);
  };
  Choose("N10");
  vcl::Application->OnMessage = hook;
  // Then each web page's close once more, as its page answers that it may go.
  ASSERT_GE(posted.size(), 4u);
  // Worked order: for ids [s, a, b, c] the first four posts are c, b, a, s, that is, from the last
  // tab to the first.
  EXPECT_EQ(std::vector<int>(posted.begin(), posted.begin() + 4), (std::vector<int>{id[3], id[2], id[1], id[0]}));
  // Only b and a come back, because the fixture's OnAskClose answers solely for the web pages that
  // were asked. The start and config tabs close without asking.
  EXPECT_EQ(std::vector<int>(posted.begin() + 4, posted.end()), (std::vector<int>{id[2], id[1]}));
}

TEST_F(MenuTest, CloseCurrentClosesTheHotTab) {
  const std::vector<int> id = FourTabs();
  // Position 1 is tab a, an address tab, so its close waits for the page's answer.
  frm->m_HotTabPos = 1;
  Choose("N9");
  hl::ProcessMessages();  // a web page's tab goes once its page answered that it may
  int pos = -1;
  EXPECT_EQ(frm->FindTab(id[1], pos), nullptr);
  // One tab fewer: four become three.
  EXPECT_EQ(frm->TabCount(), 3);
}

TEST_F(MenuTest, HomeFeedbackAndMicroblogOpenFrontUrlTabs) {
  // Config.ini is written before Start because the home and feedback addresses are read when the
  // window starts.
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "Config.ini"),
                             "[URL]\r\nHOME=http://home.test/\r\nFEEBACK=http://feedback.test/\r\n");
  Start();
  // The microblog address is not in the written Config.ini, yet it is already set once Start
  // returns.
  EXPECT_EQ(g_WeiboURL, "http://weibo.vantri.example/");
  for (auto [name, url] : {std::pair{"N24", "http://home.test/"}, std::pair{"N4", "http://feedback.test/"},
                           std::pair{"N13", "http://weibo.vantri.example/"}}) {
    // Worked case: after Start there is one tab, so before = 1, and the new tab must sit at index
    // 1 and be hot.
    const int before = frm->TabCount();
    Choose(name);
    ASSERT_EQ(frm->TabCount(), before + 1) << name;
    PTabRecord tab = frm->TabAt(frm->m_HotTabPos);
    EXPECT_EQ(frm->m_HotTabPos, before) << name;
    EXPECT_EQ(tab->TabType, tttURL);
    EXPECT_EQ(tab->URL, url);
    EXPECT_EQ(Commands(), std::vector<std::string>{"OpenURL " + Id(tab->TabID) + " " + url + " sheet"}) << name;
  }
  // The feedback button leads to the same address as N4.
  ClickControl(*frm->feedbackbtn);
  EXPECT_EQ(frm->TabAt(frm->m_HotTabPos)->URL, "http://feedback.test/");
}

TEST_F(MenuTest, AboutTwiceShowsOneAboutBox) {
  Start();
  Choose("N29");
  TAboutFrm* about = frm->AboutFrm();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->Visible());
  EXPECT_EQ(about->RzLabel1.Caption(), TAboutFrm::VersionLine(frm->m_CurrVer));
  Choose("N29");
  // Choosing again while the box is shown reuses the same form.
  EXPECT_EQ(frm->AboutFrm(), about);
  // After OK the window still holds the same form, and the next choice shows that object again
  // instead of creating a new one.
  about->OKButClick();
  Choose("N29");
  EXPECT_EQ(frm->AboutFrm(), about);
  EXPECT_TRUE(about->Visible());
}

TEST_F(MenuTest, LogoMenuEnablesRestoreOrMaximiseByTheVisibleButton) {
  Start();
  frm->LogoImageClick();
  // Logo click, normal window: item 0 (N15) is disabled and item 1 (N18) is enabled. After
  // maximising, the two swap.
  EXPECT_TRUE(frm->SysPopupMenu->IsOpen());
  EXPECT_FALSE(frm->SysPopupMenu->Items()[0].Enabled);
  EXPECT_TRUE(frm->SysPopupMenu->Items()[1].Enabled);
  frm->SysPopupMenu->CloseMenu();
  Choose("N18");
  EXPECT_EQ(frm->WindowState(), vcl::wsMaximized);
  frm->LogoImageClick();
  EXPECT_TRUE(frm->SysPopupMenu->Items()[0].Enabled);
  EXPECT_FALSE(frm->SysPopupMenu->Items()[1].Enabled);
  frm->SysPopupMenu->CloseMenu();
  Choose("N15");
  EXPECT_EQ(frm->WindowState(), vcl::wsNormal);
}

// ---- releasing the menu bar ----

TEST_F(MenuTest, PressesInTheWindowAndInADialogReleaseMenuAndFolderButtons) {
  Start();
  // Registering the button through a TCollectionDir in m_CollectionList lets the window's release
  // reach it like a real folder button.
  frm->m_CollectionList.push_back(std::make_unique<TCollectionDir>("folder", &folderButton));
  // Both the left and the right button must release everything, first in the main window and then
  // in the About box.
  for (vcl::TMouseButton b : {vcl::mbLeft, vcl::mbRight}) {
    PressAll();
    hl::MouseDown(*frm, b, 400, 300);
    hl::MouseUp(*frm, b, 400, 300);
    EXPECT_FALSE(AnyPressed()) << int(b);
  }
  Choose("N29");
  TAboutFrm& about = *frm->AboutFrm();
  for (vcl::TMouseButton b : {vcl::mbLeft, vcl::mbRight}) {
    PressAll();
    hl::MouseDown(about, b, 200, 100);
    hl::MouseUp(about, b, 200, 100);
    EXPECT_FALSE(AnyPressed()) << int(b);
  }
  // The list is cleared before the test ends. folderButton is a MenuTest member and is destroyed
  // before the base fixture's frm, so the list must not keep a TCollectionDir that points at it.
  frm->m_CollectionList.clear();
}

TEST_F(MenuTest, DeactivationReleasesTheButtonsAndClearsTheAddressState) {
  Start();
  frm->m_CollectionList.push_back(std::make_unique<TCollectionDir>("folder", &folderButton));
  // The window is activated first so that the later false is a real deactivation.
  hl::Activate(*frm, true);
  PressAll();
  frm->bAddressState = true;
  hl::Activate(*frm, false);
  EXPECT_FALSE(AnyPressed());
  EXPECT_FALSE(frm->bAddressState);
  frm->m_CollectionList.clear();
}

TEST_F(MenuTest, AMenuBarButtonDropsItsMenuAndIsReleasedWhenTheMenuCloses) {
  Start();
  ClickControl(*frm->filemenubtn);
  EXPECT_TRUE(frm->FileMemu->IsOpen());
  EXPECT_EQ(frm->filemenubtn->MemuState(), msSelected);
  frm->FileMemu->CloseMenu();
  // The release comes through a posted message, so the button reads msNone only after the pump.
  hl::ProcessMessages();
  EXPECT_EQ(frm->filemenubtn->MemuState(), msNone);
}

// ---- toggles ----

TEST_F(MenuTest, NewTabTogglePlacesItsPartnerAndTellsThePageHost) {
  Start();
  ASSERT_TRUE(frm->newpagebtn->Visible());
  ClickControl(*frm->newpagebtn);
  EXPECT_FALSE(frm->newpagebtn->Visible());
  EXPECT_TRUE(frm->curpagebtn->Visible());
  // The partner button is placed at fixed coordinates rather than copying newpagebtn's position.
  EXPECT_EQ(std::pair(frm->curpagebtn->Left(), frm->curpagebtn->Top()), std::pair(776, 577));
  EXPECT_EQ(frm->m_Config.NewPage, npCurr);
  // Together with the sound test, this shows the first Config field follows NewPage (npCurr gives
  // 0, npNew gives 1) and the second follows IsSound.
  EXPECT_EQ(Commands(), std::vector<std::string>{"Config 0 1 0"});
  // A page's new window now opens behind the hot tab.
  const int hot = frm->m_HotTabPos, count = frm->TabCount();
  TURLBlock block;
  // The address is stored in the block's UTF-16 field of IPC_TEXT_FIELD_UNITS units.
  rtl::FillUtf16Field(block.URL, IPC_TEXT_FIELD_UNITS, "http://popup.test/");
  // SendMessage hands over a pointer to a stack block, and the block is used again at the second
  // send below.
  vcl::SendMessage(frm->Handle(), WM_IPC_NEWURL, reinterpret_cast<vcl::WPARAM>(&block), 0);
  hl::ProcessMessages();
  EXPECT_EQ(frm->TabCount(), count + 1);
  EXPECT_EQ(frm->m_HotTabPos, hot);
  // A tab the user opens stays in front.
  ClickControl(*frm->AddTabBut);
  EXPECT_EQ(frm->m_HotTabPos, frm->TabCount() - 1);
  // This discards the new tab's commands so the next check sees only the Config line.
  Commands();
  ClickControl(*frm->curpagebtn);
  EXPECT_TRUE(frm->newpagebtn->Visible());
  EXPECT_FALSE(frm->curpagebtn->Visible());
  EXPECT_EQ(frm->m_Config.NewPage, npNew);
  EXPECT_EQ(Commands(), std::vector<std::string>{"Config 1 1 0"});
  vcl::SendMessage(frm->Handle(), WM_IPC_NEWURL, reinterpret_cast<vcl::WPARAM>(&block), 0);
  hl::ProcessMessages();
  EXPECT_EQ(frm->m_HotTabPos, frm->TabCount() - 1);
}

TEST_F(MenuTest, SoundToggleMutesAndUnmutes) {
  Start();
  ClickControl(*frm->soundyesbtn);
  EXPECT_FALSE(frm->soundyesbtn->Visible());
  EXPECT_TRUE(frm->soundnobtn->Visible());
  // The mute button takes the sound button's place.
  EXPECT_EQ(frm->soundnobtn->Left(), frm->soundyesbtn->Left());
  EXPECT_FALSE(frm->m_Config.IsSound);
  EXPECT_EQ(Commands(), std::vector<std::string>{"Config 1 0 0"});
  EXPECT_FALSE(frm->GetLoginConfig().IsSound);  // the next Login reply says so too
  ClickControl(*frm->soundnobtn);
  EXPECT_TRUE(frm->soundyesbtn->Visible());
  EXPECT_TRUE(frm->m_Config.IsSound);
  EXPECT_EQ(Commands(), std::vector<std::string>{"Config 1 1 0"});
}

// ---- Internet options ----

namespace {

// PATH for the test's lifetime.
class TPathGuard {
 public:
  // PATH is saved only when it is set, and is replaced with path.
  explicit TPathGuard(const std::string& path) {
    if (const char* p = std::getenv("PATH")) m_Saved = p;
    setenv("PATH", path.c_str(), 1);
  }
  ~TPathGuard() { setenv("PATH", m_Saved.c_str(), 1); }

 private:
  std::string m_Saved;
};

}  // namespace

// A fake settings program in a private bin folder writes its arguments to args.txt. It writes a
// .tmp file and renames it, so the poll below never reads a half-written file.
TEST_F(MenuTest, InternetOptionsStartsTheDesktopsNetworkSettings) {
  Start();
  const std::string bin = rtl::PathJoin(folder.Path(), "bin");
  std::filesystem::create_directories(bin);
  const std::string out = rtl::PathJoin(folder.Path(), "args.txt");
  const std::string script = rtl::PathJoin(bin, "gnome-control-center");
  testsupport::WriteTextFile(script, "#!/bin/sh\necho \"$@\" > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
  // owner_all gives the owner execute permission, without which the script could not be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  {
    // PATH is changed only around the choice, so the program is looked up in bin. /usr/bin:/bin
    // stays so the script's mv can be found.
    TPathGuard path(bin + ":/usr/bin:/bin");
    Choose("Internet1");
  }
  // The program runs on its own, so the test polls for up to 200 × 10 ms, about two seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string args;
  std::getline(in, args);
  EXPECT_EQ(args, "network");
  EXPECT_TRUE(prompts.empty());
}

TEST_F(MenuTest, InternetOptionsWithoutASettingsProgramSaysSo) {
  Start();
  {
    // With an empty PATH no settings program can be found, and the command records one prompt
    // instead.
    TPathGuard path("");
    Choose("Internet1");
  }
  EXPECT_EQ(prompts, std::vector<std::string>{"未找到系统的网络设置程序"});
}

// ---- the skin button ----

// The chooser is opened from the skin button and runs modally; "使 用" on the second shipped skin
// re-skins the window (its search frame is 260 wide) and tells the page host.
TEST_F(MenuTest, SkinButtonOpensTheChooserAndUseReSkinsTheWindow) {
  Start();
  // The chooser should list exactly the two copied skins, with the second one at index 1.
  const std::string skins = rtl::PathJoin(folder.Path(), "Skin");
  std::filesystem::create_directories(skins);
  std::filesystem::copy(std::string(QELM_SOURCE_DIR) + "/assets/Skin/深蓝", skins + "/深蓝",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy(ShippedSkin(), skins + "/Default", std::filesystem::copy_options::recursive);
  // The precondition makes the final width check prove that the re-skin happened.
  ASSERT_NE(frm->searchframe->Width(), 260);
  bool seen = false;
  // The click below stays in the chooser's modal loop, so the idle hook is the only place the test
  // can act while the chooser is open.
  hl::SetIdleHook([&] {
    TSkinFrm* chooser = frm->SkinFrm();
    // The hook runs on every idle. It waits until the chooser exists, and seen makes the body run
    // only once.
    if (!chooser || seen) return;
    seen = true;
    EXPECT_TRUE(chooser->Modal());
    EXPECT_EQ(chooser->Caption(), "换肤界面");
    ASSERT_EQ(chooser->SkinCount(), 2);
    EXPECT_EQ(chooser->Skin(1)->sName, "深蓝");
    const vcl::TRect& r = chooser->Skin(1)->SkinRect;
    // The point lies 10 px inside skin 1's rectangle, so the selection lands on that skin.
    chooser->DrawSelectSkin(r.Left + 10, r.Top + 10);
    chooser->UseButClick();
  });
  ClickControl(*frm->skinbtn);
  // The hook captures locals by reference, so it is cleared before any further message processing.
  hl::SetIdleHook(nullptr);
  hl::ProcessMessages();
  EXPECT_TRUE(seen);
  EXPECT_EQ(frm->SkinFrm(), nullptr);
  EXPECT_EQ(g_SkinPath, "深蓝");
  EXPECT_EQ(frm->searchframe->Width(), 260);
  const std::vector<std::string> cmds = Commands();
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), "ReLoadSkin"), cmds.end());
}
