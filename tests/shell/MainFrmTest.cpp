// The main window on the headless backend, with a recording link in place of the pump: start-up,
// login, the tab strip, switching, closing and the page-host events (the page-host restart is
// MainFrmRecoveryTest.cpp's).

#include "MainFrmFixture.h"

// ---- start-up ----

TEST_F(MainFrmTest, StartUpListensThenStartsThePageHostWithAFreshSessionAndStaysHidden) {
  TMainFrm& f = Start();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"StartNet", "CreateProc Skiff 4242"}));
  ASSERT_EQ(fake->Sessions.size(), 1u);
  EXPECT_EQ(fake->Sessions[0].size(), 38u);  // registry form, braces included
  EXPECT_EQ(fake->Sessions[0], g_Session);
  EXPECT_EQ(fake->Paths[0], folder.Path());
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.m_bReLogin);
  EXPECT_EQ(f.m_CurrVer, "1.0.0.0");
  EXPECT_EQ(f.TabCount(), 0);
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(f.LoginTimerRunning());
}

TEST_F(MainFrmTest, TheFontSettingGoesOnTheEditsLabelsAndTree) {
  testsupport::WriteTextFile(rtl::PathJoin(folder.Path(), "User.ini"), "[FONT]\r\nNAME=DejaVu Sans\r\nSIZE=12\r\n");
  TMainFrm& f = Start();
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{f.URLEdt, f.SearchEdt, f.CaptionLabel, f.StatusBarLabel,
                                                                f.side_Label, f.favoriteview}) {
    EXPECT_EQ(c->Font().Name(), "DejaVu Sans") << c->Name();
    EXPECT_EQ(c->Font().Size(), 12) << c->Name();
  }
}

TEST_F(MainFrmTest, MissingPageHostQueuesNothingAndTellsTheUser) {
  ::unlink(rtl::PathJoin(folder.Path(), "Skiff").c_str());
  g_Session.clear();
  Start();
  EXPECT_EQ(Commands(), std::vector<std::string>{"StartNet"});
  EXPECT_TRUE(g_Session.empty());
  EXPECT_EQ(fatal, std::vector<std::string>{kSkiffMissingText});
  EXPECT_TRUE(app.Terminated());
}

// A skin that cannot be used gives the Default chrome from the same folder of skins.
TEST_F(MainFrmTest, AMissingSkinGivesTheDefaultChrome) {
  skinFolder = std::string(QELM_SOURCE_DIR) + "/assets/Skin/NoSuchSkin";
  Start();
  EXPECT_TRUE(fatal.empty());
  EXPECT_EQ(std::filesystem::path(g_SkinControl->SkinFolder()).filename(), "Default");
  EXPECT_GT(g_SkinControl->m_Header.height, 0);
  EXPECT_TRUE(g_SkinControl->PictureExists(g_SkinControl->m_Header.close.statusimage));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"StartNet", "CreateProc Skiff 4242"}));
}

TEST_F(MainFrmTest, WithoutAUsableSkinNorDefaultTheUserIsToldAndTheShellEnds) {
  const std::string skins = rtl::PathJoin(folder.Path(), "Skin");
  skinFolder = rtl::PathJoin(skins, "Blue");
  std::filesystem::create_directories(skinFolder);
  std::filesystem::create_directories(rtl::PathJoin(skins, "Default"));
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(skinFolder, "Skin.xml"), "<skinxml><header"));
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(skins, "Default/Skin.xml"), "garbage"));
  Start();
  EXPECT_EQ(fatal, std::vector<std::string>{kSkinUnreadableText});
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(Commands(), std::vector<std::string>{});  // no page host is started
}

TEST_F(MainFrmTest, SkinsWithoutElementsAreRefusedLikeBrokenOnes) {
  const std::string skins = rtl::PathJoin(folder.Path(), "Skin");
  skinFolder = rtl::PathJoin(skins, "Blue");
  std::filesystem::create_directories(skinFolder);
  std::filesystem::create_directories(rtl::PathJoin(skins, "Default"));
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(skinFolder, "Skin.xml"), "<Skin></Skin>"));
  ASSERT_TRUE(testsupport::WriteTextFile(rtl::PathJoin(skins, "Default/Skin.xml"), "<Skin/>"));
  Start();
  EXPECT_EQ(fatal, std::vector<std::string>{kSkinUnreadableText});
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(MainFrmTest, PageHostThatNeverLogsInEndsTheShellAfter15Seconds) {
  Start();
  hl::AdvanceTime(kLoginTimeoutMs - 1);
  EXPECT_TRUE(fatal.empty());
  hl::AdvanceTime(1);
  EXPECT_EQ(fatal, std::vector<std::string>{kSkiffNoLoginText});
  EXPECT_TRUE(app.Terminated());
}

TEST_F(MainFrmTest, FirstLoginOpensTheStartTabAndShowsTheWindow) {
  TMainFrm& f = Start();
  Commands();
  Login();
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.m_bReLogin);
  EXPECT_FALSE(f.LoginTimerRunning());
  ASSERT_EQ(f.TabCount(), 1);
  PTabRecord t = f.TabAt(0);
  EXPECT_EQ(t->TabID, 1);
  EXPECT_EQ(t->TabType, tttStart);
  EXPECT_EQ(t->TabText, "起始页");
  EXPECT_EQ(t->Caption, std::string("起始页-") + SHELL_CAPTION);
  EXPECT_EQ(t->Tab->DrawURLIco(), tisStartIco);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ShowHide 1 0", "Start 1 sheet"}));
  hl::AdvanceTime(kLoginTimeoutMs * 2);
  EXPECT_TRUE(fatal.empty());
}

TEST_F(MainFrmTest, AddressOnTheCommandLineOpensTheFirstTab) {
  struct {
    std::vector<std::string> args;
    std::string command;
  } cases[] = {
      {{"http://127.0.0.1:8080/page.html"}, "OpenURL 1 http://127.0.0.1:8080/page.html sheet"},
      {{"   "}, "Start 1 sheet"},  // blanks only: no address, but kept as given
  };
  for (auto& c : cases) {
    frm.reset();
    log.clear();
    Start(c.args);
    EXPECT_EQ(g_StartURL, c.args[0]);
    Commands();
    Login();
    EXPECT_EQ(Commands().back(), c.command);
  }
}

// ---- the strip ----

TEST_F(MainFrmTest, StripTableAt800PixelsAndTheEleventhTab) {
  TMainFrm& f = Start();
  SetWidthFor800();
  Login();
  EXPECT_EQ(f.m_MaxTabCount, 10);
  EXPECT_EQ(f.m_MinTabCount, 4);
  auto widths = [&] {
    std::vector<int> w;
    for (int i = 0; i < f.TabCount(); ++i)
      if (f.TabAt(i)->Tab->Visible()) w.push_back(f.TabAt(i)->Tab->Width());
    return w;
  };
  for (int n = 2; n <= 4; ++n) ASSERT_TRUE(f.CreateTab("", true, tttStart));
  EXPECT_EQ(widths(), std::vector<int>(4, 200));
  // The new-tab button follows the tabs.
  EXPECT_EQ(f.AddTabBut->Left(), 6 + 800 + 4);
  for (int n = 5; n <= 7; ++n) ASSERT_TRUE(f.CreateTab("", true, tttStart));
  EXPECT_EQ(widths(), (std::vector<int>{114, 114, 114, 114, 114, 114, 116}));
  EXPECT_EQ(f.AddTabBut->Left(), 890 - 56 - 24);
  for (int n = 8; n <= 10; ++n) ASSERT_TRUE(f.CreateTab("", true, tttStart));
  EXPECT_EQ(widths(), std::vector<int>(10, 80));
  // Tabs sit on the strip's anchor: TabBackgroundPanel top 32 + 4, 28 high.
  EXPECT_EQ(f.TabAt(0)->Tab->Top(), 36);
  EXPECT_EQ(f.TabAt(0)->Tab->Height(), 28);
  // The eleventh is refused by CreateTab...
  Commands();
  EXPECT_EQ(f.CreateTab("http://a.test/", true, tttURL), nullptr);
  EXPECT_EQ(f.TabCount(), 10);
  EXPECT_TRUE(Commands().empty());
  // ...but a new-window request of the page host is always taken, hot, and scrolls the strip.
  NewUrlFromPageHost("http://popup.test/");
  ASSERT_EQ(f.TabCount(), 11);
  EXPECT_EQ(f.m_LeftTabPos, 1);
  EXPECT_EQ(HotTabID(), 11);
  EXPECT_FALSE(f.TabAt(0)->Tab->Visible());
  EXPECT_EQ(widths(), std::vector<int>(10, 80));
  EXPECT_TRUE(f.leftmovebtn->Enabled());
  EXPECT_FALSE(f.rightmovebtn->Enabled());
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ShowHide 11 0", "OpenURL 11 http://popup.test/ sheet"}));
  // Scrolling back shows the first tab again.
  f.leftmovebtnClick(nullptr);
  EXPECT_EQ(f.m_LeftTabPos, 0);
  EXPECT_TRUE(f.TabAt(0)->Tab->Visible());
  EXPECT_FALSE(f.TabAt(10)->Tab->Visible());
}

namespace {

// At 800 pixels: ten tabs of the shell's, two the page host opened past them.
class TwelveTabsTest : public MainFrmTest {
 protected:
  TMainFrm& StartWithTwelveTabs() {
    TMainFrm& f = Start();
    SetWidthFor800();
    Login();
    for (int n = 2; n <= 10; ++n) f.CreateTab("", true, tttStart);
    NewUrlFromPageHost("http://11.test/");
    NewUrlFromPageHost("http://12.test/");
    return f;
  }
};

}  // namespace

// The strip scrolled back with its arrows so that the last tabs are hidden: a tab the page opens
// becomes the tab on show inside the strip, at its right end.
TEST_F(TwelveTabsTest, ATabThePageOpensIsInTheStripAfterTheStripWasScrolledBack) {
  TMainFrm& f = StartWithTwelveTabs();
  ASSERT_EQ(f.m_LeftTabPos, 2);
  f.leftmovebtnClick(nullptr);
  f.leftmovebtnClick(nullptr);
  ASSERT_EQ(f.m_LeftTabPos, 0);
  NewUrlFromPageHost("http://13.test/");
  ASSERT_EQ(HotTabID(), 13);
  EXPECT_EQ(f.m_LeftTabPos, 3);
  EXPECT_TRUE(f.TabAt(f.m_HotTabPos)->Tab->Visible());
  EXPECT_EQ(f.TabAt(f.m_HotTabPos)->Tab->DrawTabState(), bsTabUp);
  EXPECT_FALSE(f.TabAt(2)->Tab->Visible());
  EXPECT_FALSE(f.rightmovebtn->Enabled());
}

TEST_F(MainFrmTest, HotIndexAfterClosingLeftOfOnAndRightOfTheHotTab) {
  struct {
    int close;  // TabID to close; tabs 1..5, hot tab 3 (index 2)
    std::vector<int> left;
    int hotTabID;
  } cases[] = {
      {2, {1, 3, 4, 5}, 3},  // left of it: the same tab stays on show, a place further left
      {1, {2, 3, 4, 5}, 3},
      {3, {1, 2, 4, 5}, 4},  // the hot one: the next moves into its place
      {4, {1, 2, 3, 5}, 3},  // right of it: unchanged
  };
  for (auto& c : cases) {
    frm.reset();
    log.clear();
    TMainFrm& f = Start();
    Login();
    for (int i = 2; i <= 5; ++i) f.CreateTab("", true, tttStart);
    f.ClickTab(f.TabAt(2)->Tab.get());
    ASSERT_EQ(HotTabID(), 3);
    Commands();
    CloseTab(c.close);
    EXPECT_EQ(TabIDs(), c.left) << c.close;
    EXPECT_EQ(HotTabID(), c.hotTabID) << c.close;
    const std::vector<std::string> cmds = Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front(), "CloseBr " + std::to_string(c.close));
    EXPECT_EQ(cmds.back(), "ShowHide " + std::to_string(c.hotTabID) + " 0");
    EXPECT_EQ(f.URLPageControl->ActivePage(), f.TabAt(f.m_HotTabPos)->Sheet.get());
  }
}

// The tab that moves into the closed hot tab's place keeps its button in the strip when the
// strip scrolls back.
TEST_F(TwelveTabsTest, TheButtonOfTheTabOnShowStaysInTheStripAfterAClose) {
  TMainFrm& f = StartWithTwelveTabs();
  f.leftmovebtnClick(nullptr);
  ASSERT_EQ(f.m_LeftTabPos, 1);
  ClickTabButton(10);  // the last one in the strip; one more is right of it
  ASSERT_EQ(HotTabID(), 11);
  CloseTab(11);
  EXPECT_EQ(HotTabID(), 12);
  EXPECT_EQ(f.m_LeftTabPos, 1);
  EXPECT_TRUE(f.TabAt(f.m_HotTabPos)->Tab->Visible());
  EXPECT_EQ(f.TabAt(f.m_HotTabPos)->Tab->DrawTabState(), bsTabUp);
}

TEST_F(MainFrmTest, ClosingTheLastTabOfTheListShowsThePreviousOne) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("", true, tttStart);
  f.CreateTab("", true, tttStart);
  ASSERT_EQ(HotTabID(), 3);
  CloseTab(3);
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 2}));
  EXPECT_EQ(HotTabID(), 2);
  // A second request for a tab already closing, or for one that is gone, does nothing.
  Commands();
  CloseTab(3);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(MainFrmTest, CloseButtonOfATabClosesItFromTheQueue) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("", true, tttStart);
  hl::ProcessMessages();
  TLumoSkinTabButton& btn = *f.TabAt(1)->Tab;
  const vcl::TPoint at = btn.OriginIn(nullptr);
  Commands();
  hl::Click(f, at.X + btn.m_CloseRect.Left + 8, at.Y + btn.m_CloseRect.Top + 8);
  EXPECT_EQ(TabIDs(), std::vector<int>{1});
  EXPECT_EQ(Commands().front(), "CloseBr 2");
  // The button's event only posts the close: the button outlives the event that raised it.
  f.CreateTab("", true, tttStart);
  TLumoSkinTabButton& next = *f.TabAt(1)->Tab;
  next.OnCloseTab(&next, next.TabID());
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(vcl::HasQueuedMessage(f.Handle(), WM_MSG_CLOSEBR, WM_MSG_CLOSEBR));
  hl::ProcessMessages();
  EXPECT_EQ(TabIDs(), std::vector<int>{1});
}

TEST_F(MainFrmTest, ClickingAnotherTabSwitchesAndClickingTheShownOneSendsNothing) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("", true, tttStart);
  ASSERT_EQ(HotTabID(), 2);
  Commands();
  TLumoSkinTabButton& first = *f.TabAt(0)->Tab;
  const vcl::TPoint at = first.OriginIn(nullptr);
  hl::Click(f, at.X + 30, at.Y + 10);
  EXPECT_EQ(HotTabID(), 1);
  EXPECT_EQ(Commands(), std::vector<std::string>{"Show2Hide 1 2"});
  EXPECT_EQ(first.DrawTabState(), bsTabUp);
  EXPECT_EQ(f.TabAt(1)->Tab->DrawTabState(), bsTabDown);
  EXPECT_FALSE(f.TabAt(1)->ProcessShow);
  EXPECT_EQ(f.URLPageControl->ActivePage(), f.TabAt(0)->Sheet.get());
  EXPECT_FALSE(f.TabAt(1)->Sheet->Visible());
  hl::Click(f, at.X + 30, at.Y + 10);
  EXPECT_TRUE(Commands().empty());
}

// The address bar's icon and the back and forward buttons are the hot tab's, whichever way
// it became hot: created, clicked, moved into a closed one's place, scrolled.
TEST_F(MainFrmTest, TheAddressIconAndBackForwardAreTheTabOnShows) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  Tab(1)->URLIco = Icon(16);
  ReportsBackForward(1, true, false);
  ASSERT_EQ(Shown(), (TShown{16, true, false}));
  // A new tab has nothing to go back or forward to, and no icon yet.
  f.CreateTab("http://b.test/", true, tttURL);
  EXPECT_EQ(Shown(), (TShown{0, false, false}));
  f.CreateTab("http://c.test/", true, tttURL);
  Tab(3)->URLIco = Icon(12);
  ReportsBackForward(3, false, true);
  ASSERT_EQ(Shown(), (TShown{12, false, true}));
  // Clicked: the tab's own icon and buttons, not the ones of the tab shown before.
  ClickTabButton(0);
  EXPECT_EQ(Shown(), (TShown{16, true, false}));
  ClickTabButton(1);
  EXPECT_EQ(Shown(), (TShown{0, false, false}));
  ClickTabButton(2);
  EXPECT_EQ(Shown(), (TShown{12, false, true}));
  EXPECT_EQ(f.TabAt(2)->CurrURLIco, f.TabAt(2)->URLIco);
  // Closed left of the one on show: that one stays, with its icon.
  CloseTab(2);
  EXPECT_EQ(HotTabID(), 3);
  EXPECT_EQ(Shown(), (TShown{12, false, true}));
  // The one on show closed: the one that takes its place.
  CloseTab(3);
  EXPECT_EQ(HotTabID(), 1);
  EXPECT_EQ(Shown(), (TShown{16, true, false}));
  EXPECT_EQ(f.TabAt(0)->CurrURLIco, f.TabAt(0)->URLIco);
  // A new tab behind the one on show leaves its state on show.
  f.CreateTab("http://d.test/", false, tttURL);
  EXPECT_EQ(Shown(), (TShown{16, true, false}));
}

TEST_F(MainFrmTest, ScrollingTheStripShowsTheHotTabsIconAndBackForward) {
  TMainFrm& f = Start();
  SetWidthFor800();
  Login();
  for (int n = 2; n <= 10; ++n) f.CreateTab("http://" + std::to_string(n) + ".test/", true, tttURL);
  NewUrlFromPageHost("http://popup.test/");
  ASSERT_EQ(f.m_LeftTabPos, 1);
  Tab(11)->URLIco = Icon(16);
  ReportsBackForward(11, true, true);
  // Something else put its state on the buttons meanwhile; the relayout of a scroll puts the
  // hot tab's back, both ways.
  for (auto scroll : {&TMainFrm::leftmovebtnClick, &TMainFrm::rightmovebtnClick}) {
    f.URLIcoImg->Clear();
    f.backbtn->SetEnabled(false);
    f.forwardbtn->SetEnabled(false);
    (f.*scroll)(nullptr);
    EXPECT_EQ(Shown(), (TShown{16, true, true}));
  }
  EXPECT_EQ(f.m_LeftTabPos, 1);
}

// After any resize the tab on show is in the strip and drawn as shown, the only tab drawn so,
// and the strip holds as many tabs as fit: maximised with fourteen tabs (start pages, searches,
// pages) and restored to 800 pixels, with the tab on show beyond the restored strip, at its
// start, a start page, or the strip scrolled before maximising.
TEST_F(MainFrmTest, EveryResizeKeepsTheTabOnShowInTheStripAndDrawnShown) {
  struct {
    const char* name;
    bool scrollFirst;  // scrolled to the end at 800 pixels, then maximised
    int hot;           // index clicked before the resizes; -1: the last created stays on show
  } cases[] = {
      {"last tab on show", false, -1},
      {"start tab beyond the restored strip", false, 11},
      {"first tab on show", false, 0},
      {"scrolled, then maximised", true, -1},
      {"scrolled, a middle tab on show", true, 6},
  };
  auto check = [&](TMainFrm& f, const std::string& when) {
    const int n = f.TabCount();
    // The shipped skin's strip takes 90 pixels besides the tabs.
    const TTabCapacity c = GetMaxMinTabCount(f.ClientWidth(), TTabStripSkin{6, 56, 4, 38, 24});
    ASSERT_GE(f.m_HotTabPos, 0);
    const TLumoSkinTabButton& hot = *f.TabAt(f.m_HotTabPos)->Tab;
    EXPECT_TRUE(hot.Visible()) << when;
    EXPECT_EQ(hot.DrawTabState(), bsTabUp) << when;
    EXPECT_GE(hot.Left(), 6) << when;
    EXPECT_LE(hot.Left() + hot.Width(), 6 + c.TotalTabWidth) << when;
    int visible = 0, up = 0;
    for (int i = 0; i < n; ++i) {
      visible += f.TabAt(i)->Tab->Visible();
      up += f.TabAt(i)->Tab->Visible() && f.TabAt(i)->Tab->DrawTabState() == bsTabUp;
    }
    EXPECT_EQ(up, 1) << when;
    EXPECT_EQ(visible, std::min(n, c.MaxTabCount)) << when;
    EXPECT_EQ(f.CaptionText(), f.TabAt(f.m_HotTabPos)->Caption) << when;
    EXPECT_EQ(f.URLPageControl->ActivePage(), f.TabAt(f.m_HotTabPos)->Sheet.get()) << when;
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    frm.reset();
    log.clear();
    TMainFrm& f = Start();
    Login();  // tab 1: the start page
    auto toggle = [&] {
      vcl::SendMessage(f.Handle(), WM_MSG_FORMMAXMIN);
      hl::ProcessMessages();
    };
    if (!c.scrollFirst) toggle();  // maximised: all fourteen fit
    // Start pages and searches while the strip has room (a full one refuses them), pages the
    // page host opens.
    for (int i = 2; i <= 14; ++i) {
      const bool room = f.TabCount() < f.m_MaxTabCount;
      if (room && i % 4 == 0)
        f.CreateTab("", true, tttStart);
      else if (room && i % 4 == 1)
        f.CreateTab("https://www.baidu.com/s?wd=" + std::to_string(i), true, tttURL);
      else
        NewUrlFromPageHost("http://" + std::to_string(i) + ".test/");
    }
    ASSERT_EQ(f.TabCount(), 14);
    if (c.scrollFirst)
      while (f.rightmovebtn->Enabled()) f.rightmovebtnClick(nullptr);
    if (c.hot >= 0) {
      if (!f.TabAt(c.hot)->Tab->Visible())
        while (f.leftmovebtn->Enabled()) f.leftmovebtnClick(nullptr);
      ClickTabButton(c.hot);
    }
    const int hotID = HotTabID();
    check(f, "before");
    for (const char* step : {"toggled", "toggled back", "toggled again"}) {
      toggle();
      EXPECT_EQ(HotTabID(), hotID) << step;
      check(f, step);
    }
  }
}

// A start-page tile: the address bar shows the new address's cached favicon, or none.
// A load the page begins by itself (a link, its own refresh or back key) spins the tab as the
// shell's own buttons do, until it is complete.
TEST_F(MainFrmTest, ALoadThePageBeginsSpinsItsTabUntilItIsComplete) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("http://a.test/", true, tttURL);
  const int tab = HotTabID();
  Notify(IPC_DownloadComplete, tab);
  ASSERT_EQ(f.TabAt(f.m_HotTabPos)->Tab->DrawURLIco(), tisURLIco);
  Notify(IPC_StartURL, tab);
  EXPECT_EQ(f.TabAt(f.m_HotTabPos)->Tab->DrawURLIco(), tisTurn);
  Notify(IPC_DownloadComplete, tab);
  EXPECT_EQ(f.TabAt(f.m_HotTabPos)->Tab->DrawURLIco(), tisURLIco);
}

TEST_F(MainFrmTest, AStartPageTileShowsItsCachedFaviconOrNone) {
  TMainFrm& f = Start();
  Login();
  const std::string cache = IcoCacheFolder(folder.Path());
  std::filesystem::create_directories(cache);
  ASSERT_TRUE(testsupport::PaintStrip(FaviconPath(cache, "http://cached.test/"), 14, 14, 1));
  auto tile = [&](const std::string& url) {
    auto block = std::make_unique<TURLBlock>();
    block->TabID = 1;
    rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, url);
    f.PostURLBlock(WM_IPC_STARTNEWURL, std::move(block), 0);
    hl::ProcessMessages();
  };
  tile("http://cached.test/index.html");
  EXPECT_EQ(Shown().Icon, 14);
  EXPECT_EQ(f.TabAt(0)->URLIco, FaviconPath(cache, "http://cached.test/"));
  EXPECT_EQ(f.TabAt(0)->CurrURLIco, f.TabAt(0)->URLIco);
  tile("http://fresh.test/");
  EXPECT_EQ(Shown().Icon, 0);
  EXPECT_TRUE(f.TabAt(0)->URLIco.empty());
}

TEST_F(MainFrmTest, TraceRecordsTheEventsOutsideObserversTimeTheShellBy) {
  const std::string trace = rtl::PathJoin(folder.Path(), "events.txt");
  rtl::SetTraceFile(trace);
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  {
    rtl::TLockGuard lock(f.TabListCS());
    TTabLinkState* t = f.FindTab(1);
    t->TabText = "A page";
    t->Caption = std::string("A page-") + SHELL_CAPTION;
  }
  Notify(IPC_URLTitle, 1);
  Notify(IPC_DownloadComplete, 1);
  NewUrlFromPageHost("http://b.test/");
  CloseTab(2);
  CloseTab(1);  // the last tab: a new page host, whose login replaces the tab
  Login();
  rtl::SetTraceFile("");
  std::vector<std::string> events;
  std::ifstream in(trace);
  // The favourites' control places are traced as the layout moves them: not this timeline.
  for (std::string line; std::getline(in, line);)
    if (line.find(" favourites-ui ") == std::string::npos) events.push_back(line.substr(line.find(' ') + 1));
  // The history is in (read on its own thread, taken as the fixture starts) before the login.
  EXPECT_EQ(events, (std::vector<std::string>{"page-host-start 0", "history-loaded 0", "login 0 first",
                                              "tab-created 1 http://a.test/",
                                              "title 1 A page", "download-complete 1", "new-url 0 http://b.test/",
                                              "tab-created 2 http://b.test/", "close-answer 2 close",
                                              "tab-closed 2", "close-answer 1 close", "page-host-start 0",
                                              "login 0 again", "tab-closed 1", "tab-created 3"}));
}

// ---- page-host events ----

TEST_F(MainFrmTest, TitleOfATabNotOnShowChangesItsButtonOnly) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("", true, tttStart);
  const std::string caption = f.CaptionText();
  {
    rtl::TLockGuard lock(f.TabListCS());
    TTabLinkState* t = f.FindTab(1);
    ASSERT_NE(t, nullptr);
    t->TabText = "Background page";
    t->Caption = std::string("Background page-") + SHELL_CAPTION;
  }
  Notify(IPC_URLTitle, 1);
  EXPECT_EQ(f.TabAt(0)->Tab->TabText(), "Background page");
  EXPECT_EQ(f.TabAt(0)->Tab->Hint(), "Background page");
  EXPECT_TRUE(f.TabAt(0)->Tab->ShowHint());
  EXPECT_EQ(f.CaptionText(), caption);
  // The same for the hot tab also sets the caption.
  {
    rtl::TLockGuard lock(f.TabListCS());
    TTabLinkState* t = f.FindTab(2);
    t->TabText = "Front page";
    t->Caption = std::string("Front page-") + SHELL_CAPTION;
  }
  Notify(IPC_URLTitle, 2);
  EXPECT_EQ(f.CaptionText(), std::string("Front page-") + SHELL_CAPTION);
  EXPECT_EQ(f.Caption(), f.CaptionText());
  // Events for a tab that is gone are dropped.
  Notify(IPC_URLTitle, 99);
}

TEST_F(MainFrmTest, StatusAddressAndCompletionReachTheWindowForTheHotTab) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  {
    rtl::TLockGuard lock(f.TabListCS());
    TTabLinkState* t = f.FindTab(1);
    t->TabBarText = "Connecting...";
    t->URL = "http://a.test/landing";
  }
  Notify(IPC_URLStatusBar, 1);
  EXPECT_EQ(f.StatusText(), "Connecting...");
  Notify(IPC_URLAddress, 1);
  EXPECT_EQ(f.AddressText(), "http://a.test/landing");
  EXPECT_EQ(f.TabAt(0)->Tab->DrawURLIco(), tisTurn);
  Notify(IPC_DownloadComplete, 1);
  EXPECT_EQ(f.StatusText(), "完成");
  EXPECT_TRUE(f.TabAt(0)->ProgressComplete);
  EXPECT_EQ(f.TabAt(0)->Tab->DrawURLIco(), tisURLIco);
  // A blank status text leaves the shown one.
  {
    rtl::TLockGuard lock(f.TabListCS());
    f.FindTab(1)->TabBarText = "   ";
  }
  Notify(IPC_URLStatusBar, 1);
  EXPECT_EQ(f.StatusText(), "完成");
  // Those of a tab not on show reach its record only.
  f.CreateTab("", false, tttStart);
  StatusBarShows(f, "Front status");
  {
    rtl::TLockGuard lock(f.TabListCS());
    TTabLinkState* t = f.FindTab(2);
    t->TabBarText = "Background status";
    t->URL = "http://background.test/";
  }
  Notify(IPC_URLStatusBar, 2);
  Notify(IPC_URLAddress, 2);
  Notify(IPC_DownloadComplete, 2);
  EXPECT_EQ(f.StatusText(), "Front status");
  EXPECT_EQ(f.AddressText(), "http://a.test/landing");
  EXPECT_EQ(f.TabAt(1)->Tab->DrawURLIco(), tisURLIco);
  // Shown again, a tab whose load completed says so, not the last text of its load.
  f.ClickTab(f.TabAt(1)->Tab.get());
  EXPECT_EQ(f.StatusText(), "完成");
  {
    rtl::TLockGuard lock(f.TabListCS());
    f.FindTab(1)->TabBarText = "正在等待 a.test 的响应...";
  }
  Notify(IPC_DownloadComplete, 1);
  f.ClickTab(f.TabAt(0)->Tab.get());
  EXPECT_EQ(f.StatusText(), "完成");
}

TEST_F(MainFrmTest, LoadingAnimationTurnsOnlyBusyTabsOnceASecond) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  NewUrlFromPageHost("http://b.test/");
  ASSERT_EQ(f.TabCount(), 2);
  ASSERT_EQ(f.TabAt(0)->Tab->m_ImgIdx.size(), 8u);  // the shipped 128 x 16 strip
  Notify(IPC_DownloadComplete, 2);
  const int before = f.TabAt(0)->Tab->m_CurrIcoIdx;
  hl::AdvanceTime(1000);
  EXPECT_EQ(f.TabAt(0)->Tab->m_CurrIcoIdx, (before + 1) % 8);
  EXPECT_EQ(f.TabAt(1)->Tab->m_CurrIcoIdx, 0);
}

TEST_F(MainFrmTest, FreeHeapGoesBackOnceNoTabLoadsAfterALoadOrAClose) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  hl::AdvanceTime(1000);
  EXPECT_EQ(f.FreeHeapReturns(), 0);  // nothing finished yet
  Notify(IPC_DownloadComplete, 1);
  hl::AdvanceTime(1000);
  EXPECT_EQ(f.FreeHeapReturns(), 1);
  hl::AdvanceTime(3000);
  EXPECT_EQ(f.FreeHeapReturns(), 1);  // once per finished load, not every second
  // While another tab still loads, it waits.
  NewUrlFromPageHost("http://b.test/");
  Notify(IPC_DownloadComplete, 1);
  hl::AdvanceTime(2000);
  EXPECT_EQ(f.FreeHeapReturns(), 1);
  Notify(IPC_DownloadComplete, 2);
  hl::AdvanceTime(1000);
  EXPECT_EQ(f.FreeHeapReturns(), 2);
  // A closed tab's memory goes back too.
  vcl::SendMessage(f.Handle(), WM_MSG_CLOSEBR, 2, 0);
  hl::ProcessMessages();  // the page host's answer that its page may go
  ASSERT_EQ(f.TabCount(), 1);
  hl::AdvanceTime(1000);
  EXPECT_EQ(f.FreeHeapReturns(), 3);
}

TEST_F(MainFrmTest, StartPageTileTurnsTheTabIntoAnAddressTab) {
  TMainFrm& f = Start();
  Login();
  auto block = std::make_unique<TURLBlock>();
  block->TabID = 1;
  rtl::FillUtf16Field(block->URL, IPC_TEXT_FIELD_UNITS, "http://tile.test/");
  f.PostURLBlock(WM_IPC_STARTNEWURL, std::move(block), 0);
  hl::ProcessMessages();
  PTabRecord t = f.TabAt(0);
  EXPECT_EQ(t->TabType, tttURL);
  EXPECT_EQ(t->URL, "http://tile.test/");
  EXPECT_EQ(t->Tab->URL(), "http://tile.test/");
  EXPECT_EQ(f.AddressText(), "http://tile.test/");
  EXPECT_EQ(t->Tab->DrawURLIco(), tisTurn);
}

TEST_F(MainFrmTest, BlockedPopupsAddUp) {
  TMainFrm& f = Start();
  Login();
  for (int count : {2, 3}) {
    auto block = std::make_unique<TADBlock>();
    block->TabID = 1;
    block->Count = count;
    f.PostADBlock(WM_IPC_KILLAD, std::move(block));
  }
  hl::ProcessMessages();
  EXPECT_EQ(f.m_KillADCount, 5u);
}

// ---- skin ----

TEST_F(MainFrmTest, SkinningATabAgainTakesTheNewSkinsCloseButton) {
  TMainFrm& f = Start();
  Login();
  TLumoSkinTabButton& btn = *f.TabAt(0)->Tab;
  ASSERT_TRUE(btn.ImgMainClose);
  const int before = btn.ImgMainClose->GetWidth();
  // Another skin: the shipped one with a close strip of another size.
  testsupport::TTempProgramFolder other;
  const std::string skin = rtl::PathJoin(other.Path(), "Other");
  std::filesystem::copy(ShippedSkin(), skin);
  IGPBitmap strip = gp::TGPBitmap::Create(before + 30, 10);
  ASSERT_TRUE(strip->SaveToFile(rtl::PathJoin(skin, "tab_close.png"), gp::TImageFileFormat::Png));
  g_SkinControl->SetSkinFolder(skin);
  f.InitSkin();
  ASSERT_TRUE(btn.ImgMainClose);
  EXPECT_EQ(btn.ImgMainClose->GetWidth(), before + 30);
  ASSERT_TRUE(btn.ImgUpClose);
  EXPECT_EQ(btn.ImgUpClose->GetWidth(), (before + 30) / 3);
}

// ---- shutdown ----

TEST_F(MainFrmTest, WindowGoingAwayReleasesALinkWaitingInNewUrl) {
  std::atomic<intptr_t> result{-1};
  TWaitingLink* waiting = nullptr;
  makeLink = [&](IShellWindow& window) {
    auto link = std::make_unique<TWaitingLink>(log, window, result);
    waiting = link.get();
    fake = link.get();
    return std::unique_ptr<ISkiffLink>(std::move(link));
  };
  Start();
  Login();
  // The window thread does not dispatch: the link's thread waits in $2BD8 ...
  waiting->SendNewUrl("http://late.test/");
  const vcl::HWND wnd = frm->Handle();
  bool queued = false;
  for (int i = 0; i < 1000 && !queued; ++i) {
    queued = vcl::HasQueuedMessage(wnd, WM_IPC_NEWURL, WM_IPC_NEWURL);
    if (!queued) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(queued);
  // ... when the window goes; it must release the wait before it stops the link, or the two
  // threads wait for each other for ever.
  std::promise<void> gone;
  std::thread watchdog([f = gone.get_future()]() mutable {
    if (f.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    std::fprintf(stderr, "the window and the link's thread wait for each other\n");
    std::_Exit(1);
  });
  frm.reset();
  gone.set_value();
  watchdog.join();
  EXPECT_EQ(result, 0);  // not handled: no tab was opened for it
}

// ---- page area ----

TEST_F(MainFrmTest, PageAreaRectangleIsStoredByTheLayoutForThePump) {
  TMainFrm& f = Start();
  TIPCRect r = f.GetBrPostion();
  EXPECT_EQ(r.X, 3);
  EXPECT_EQ(r.Y, 127);
  EXPECT_EQ(r.W, 800 - 6);
  EXPECT_EQ(r.H, 600 - 152);
  f.SetBounds(f.Left(), f.Top(), 1000, 700);
  hl::ProcessMessages();
  r = f.GetBrPostion();
  EXPECT_EQ(r.W, 1000 - 6);
  EXPECT_EQ(r.H, 700 - 152);
  // The page area itself: left 1, top 132, to 26 pixels above the bottom.
  EXPECT_EQ(f.URLPageControl->BoundsRect(), vcl::Rect(1, 132, 999, 674));
}

TEST_F(MainFrmTest, SheetResizeTellsThePageHostTheNewSize) {
  TMainFrm& f = Start();
  Login();
  log.clear();
  f.SetBounds(f.Left(), f.Top(), 1000, 700);
  hl::ProcessMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Move 1 0 0 998 542");
  EXPECT_EQ(f.m_URLWidth, 998);
  EXPECT_EQ(f.m_URLHeight, 542);
}

TEST_F(MainFrmTest, WindowNeverGetsSmallerThan800By600) {
  TMainFrm& f = Start();
  f.SetBounds(f.Left(), f.Top(), 500, 400);
  hl::ProcessMessages();
  EXPECT_GE(f.Width(), 800);
  EXPECT_GE(f.Height(), 600);
}

TEST_F(MainFrmTest, BackdropAndTabStripAreTheSkinnedPanelsAndTheBackdropLimitsTheWindow) {
  TMainFrm& f = Start();
  Login();
  IGPBitmap back = gp::TGPBitmap::FromFile(ShippedSkin() + "/backpanel.png");
  ASSERT_TRUE(back);
  vcl::TBitmap shot = hl::PaintWindow(f);
  hl::ProcessMessages();  // the constraints the backdrop's paint computed
  EXPECT_EQ(f.SkinPanel->PanelStyle(), spsMain);
  EXPECT_EQ(f.SkinPanel->LeftBorderColor, vcl::TColor(12949760));
  EXPECT_EQ(f.SkinPanel->Constraints().MinWidth, back->GetWidth());
  EXPECT_EQ(f.SkinPanel->Constraints().MinHeight, back->GetHeight());
  // The top-left corner of the backdrop is the picture's own.
  EXPECT_EQ(shot.PixelARGB(1, 1), back->GetPixel(1, 1));
  ASSERT_TRUE(f.TabBackgroundPanel->ImgMain);
  EXPECT_TRUE(f.TabBackgroundPanel->LastPaintShown());
  f.SetBounds(f.Left(), f.Top(), 100, 100);
  hl::ProcessMessages();
  EXPECT_GE(f.Width(), std::max(800, back->GetWidth()));
  EXPECT_GE(f.Height(), std::max(600, back->GetHeight()));
}

TEST_F(MainFrmTest, CloseButtonEndsTheProgram) {
  TMainFrm& f = Start();
  Login();
  const vcl::TPoint at = f.closebtn->OriginIn(nullptr);
  hl::Click(f, at.X + 5, at.Y + 5);
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(f.m_bClose);
}

TEST_F(MainFrmTest, DoubleClickOnTheCaptionBarTogglesMaximise) {
  TMainFrm& f = Start();
  Login();
  struct {
    int x, y;
    bool maximised;
  } steps[] = {
      {400, 10, true},   // on the caption
      {2, 20, false},    // on the backdrop left of the logo, still within the caption bar
      {2, 30, false},    // below it: nothing
  };
  for (auto& s : steps) {
    hl::DoubleClick(f, s.x, s.y);
    hl::ProcessMessages();
    EXPECT_EQ(f.WindowState() == vcl::wsMaximized, s.maximised) << s.x << "," << s.y;
    EXPECT_EQ(f.resbtn->Visible(), s.maximised);
    EXPECT_EQ(f.maxbtn->Visible(), !s.maximised);
    hl::AdvanceTime(1000);
  }
  EXPECT_EQ(f.resbtn->Left(), f.maxbtn->Left());
}

TEST_F(MainFrmTest, MaximiseAndRestoreButtonsTakeTurns) {
  TMainFrm& f = Start();
  Login();
  const int left = f.maxbtn->Left();
  for (bool maximised : {true, false}) {
    TLumoButton& btn = maximised ? *f.maxbtn : *f.resbtn;
    const vcl::TPoint at = btn.OriginIn(nullptr);
    hl::Click(f, at.X + 5, at.Y + 5);
    hl::ProcessMessages();
    EXPECT_EQ(f.WindowState() == vcl::wsMaximized, maximised);
    EXPECT_EQ(f.resbtn->Visible(), maximised);
    EXPECT_EQ(f.maxbtn->Visible(), !maximised);
    EXPECT_EQ(f.resbtn->Left(), f.maxbtn->Left());
    hl::AdvanceTime(1000);
  }
  EXPECT_EQ(f.maxbtn->Left(), left);
}

TEST_F(MainFrmTest, LeftDragOnTheCaptionMovesTheWindow) {
  TMainFrm& f = Start();
  Login();
  hl::MouseMove(f, 300, 12);
  hl::MouseDown(f, vcl::mbLeft, 300, 12);
  hl::MouseMove(f, 320, 20, {vcl::ssLeft});
  EXPECT_TRUE(f.Input().MoveDragging());
  hl::MouseUp(f, vcl::mbLeft, 320, 20);
}

// The skin's minimise, then the window back on the screen: through the window manager (a click
// on its icon) or with none (the window never left); a drag by the backdrop moves it at once.
TEST_F(MainFrmTest, TheWindowDragsAtOnceAfterAMinimiseAndARestore) {
  for (bool windowManager : {true, false}) {
    SCOPED_TRACE(windowManager ? "restored by the window manager" : "no window manager");
    frm.reset();
    TMainFrm& f = Start();
    Login();
    const vcl::TPoint at = f.minbtn->OriginIn(nullptr);
    hl::Click(f, at.X + 5, at.Y + 5);
    hl::ProcessMessages();
    ASSERT_TRUE(hl::WindowOf(f).Minimized);
    if (windowManager) {
      hl::RestoreFromIcon(f);
      EXPECT_EQ(f.WindowState(), vcl::wsNormal);
    }
    const int left = f.Left();
    hl::MouseMove(f, 300, 12);
    hl::MouseDown(f, vcl::mbLeft, 300, 12);
    hl::MouseMove(f, 320, 20, {vcl::ssLeft});
    EXPECT_TRUE(f.Input().MoveDragging());
    hl::MouseMove(f, 360, 20, {vcl::ssLeft});  // the window follows the pointer from there
    EXPECT_EQ(f.Left(), left + 40);
    hl::MouseUp(f, vcl::mbLeft, 360, 20);
    // Maximised from there and restored, the window is back where the drag left it.
    hl::AdvanceTime(1000);
    for (TLumoButton* b : {f.maxbtn, f.resbtn}) {
      const vcl::TPoint p = b->OriginIn(nullptr);
      hl::Click(f, p.X + 5, p.Y + 5);
      hl::ProcessMessages();
      hl::AdvanceTime(1000);
    }
    EXPECT_EQ(f.WindowState(), vcl::wsNormal);
    EXPECT_EQ(f.Left(), left + 40);
  }
}

TEST_F(MainFrmTest, SheetOutlivesThePlugThatLeavesIt) {
  TMainFrm& f = Start();
  Login();
  vcl::TEmbedSocket* sheet = f.TabAt(0)->Sheet.get();
  const auto life = sheet->LifeToken();
  EXPECT_NE(sheet->BrHandle(), 0u);
  sheet->NativePlugAdded();
  sheet->NativePlugRemoved();  // the page host went away
  hl::ProcessMessages();
  EXPECT_FALSE(life.expired());
  EXPECT_EQ(f.TabCount(), 1);
  EXPECT_EQ(f.URLPageControl->ActivePage(), sheet);
}

TEST_F(MainFrmTest, AnchorNamesMatchTrimmedAndIgnoringCase) {
  TMainFrm& f = Start();
  EXPECT_EQ(f.GetrelyControl("  skinpanel "), f.SkinPanel);
  EXPECT_EQ(f.GetrelyControl("TABBACKGROUNDPANEL"), f.TabBackgroundPanel);
  EXPECT_EQ(f.GetrelyControl("helpmenubtn"), f.helpmenubtn);
  EXPECT_EQ(f.GetrelyControl("nosuchbtn"), nullptr);
  EXPECT_EQ(f.GetrelyControl(""), nullptr);
  // The caption-bar buttons follow their anchors: close at the right edge less 41, the
  // maximise button 40 left of it.
  EXPECT_EQ(f.closebtn->Left(), 800 - 41);
  EXPECT_EQ(f.maxbtn->Left(), 800 - 81);
  EXPECT_EQ(f.minbtn->Left(), 800 - 121);
}

// A web page's tab closes once the page host says its page may go: 取消 at the page's question
// keeps the tab, leaving closes it. Start pages have nothing to ask.
TEST_F(MainFrmTest, ClosingAWebPageTabWaitsForItsPagesAnswer) {
  holdCloseAnswers = true;
  TMainFrm& f = Start();
  Login();
  f.CreateTab("http://a.example/", true, tttURL);
  f.CreateTab("http://b.example/", true, tttURL);
  Commands();
  CloseTab(2);
  CloseTab(2);  // asked once, however often the user clicks
  EXPECT_EQ(fake->AskedClose, std::vector<int32_t>{2});
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 2, 3}));
  vcl::PostMessage(f.Handle(), WM_IPC_CLOSEANSWER, 2, 0);  // the user stays
  hl::ProcessMessages();
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(Commands().empty());
  CloseTab(2);  // asked again
  EXPECT_EQ(fake->AskedClose, (std::vector<int32_t>{2, 2}));
  vcl::PostMessage(f.Handle(), WM_IPC_CLOSEANSWER, 2, 1);  // the user leaves
  hl::ProcessMessages();
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 3}));
  EXPECT_EQ(Commands().front(), "CloseBr 2");
  // The start tab closes at once.
  f.CreateTab("", true, tttStart);
  Commands();
  CloseTab(4);
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 3}));
  EXPECT_EQ(fake->AskedClose.size(), 2u);
}

// The window's close asks every page first (TabID 0): 取消 keeps the window with its tabs.
TEST_F(MainFrmTest, ClosingTheWindowWaitsForThePagesAnswer) {
  holdCloseAnswers = true;
  TMainFrm& f = Start();
  Login();
  f.CreateTab("http://a.example/", true, tttURL);
  f.Close();
  hl::ProcessMessages();
  EXPECT_EQ(fake->AskedClose, std::vector<int32_t>{0});
  EXPECT_FALSE(app.Terminated());
  vcl::PostMessage(f.Handle(), WM_IPC_CLOSEANSWER, 0, 0);
  hl::ProcessMessages();
  EXPECT_FALSE(app.Terminated());
  EXPECT_EQ(TabIDs().size(), 2u);
  f.Close();
  hl::ProcessMessages();
  EXPECT_EQ(fake->AskedClose, (std::vector<int32_t>{0, 0}));
  vcl::PostMessage(f.Handle(), WM_IPC_CLOSEANSWER, 0, 1);
  hl::ProcessMessages();
  EXPECT_TRUE(app.Terminated());
}
