// The main window on the headless backend: the page host restarted after a close of the last tab,
// after a loss, after a death before its login, and the limit on losses.
#include "MainFrmFixture.h"

// ---- page-host restart ----

TEST_F(MainFrmTest, ClosingTheOnlyTabRestartsThePageHostAndTabIDsCountOn) {
  TMainFrm& f = Start();
  Login();
  f.CreateTab("", true, tttStart);
  CloseTab(2);
  Commands();
  CloseTab(1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Close 1", "CreateProc Skiff 4242"}));
  ASSERT_EQ(fake->Sessions.size(), 2u);
  EXPECT_NE(fake->Sessions[1], fake->Sessions[0]);  // a new session
  EXPECT_EQ(TabIDs(), std::vector<int>{1});        // the tab stays until the new host logs in
  CloseTab(1);
  EXPECT_TRUE(Commands().empty());
  // The new page host's login replaces it by a start tab with a higher number.
  f.Hide();
  Login();
  EXPECT_EQ(TabIDs(), std::vector<int>{3});
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ShowHide 3 0", "Start 3 sheet"}));
  EXPECT_FALSE(f.Visible());  // not shown a second time
}

// ---- a lost page host ----

// The page host ends unasked: a new one starts, and after its login every open tab is made
// again at its last address, in order, with new TabIDs, the one on show on show.
TEST_F(MainFrmTest, ALostPageHostIsRestartedAndTheOpenTabsComeBack) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  f.CreateTab("", false, tttStart);
  f.CreateTab("http://c.test/", false, tttURL);
  f.ClickTab(f.TabAt(2)->Tab.get());
  {
    rtl::TLockGuard lock(f.TabListCS());
    f.FindTab(1)->URL = "http://a.test/moved";  // where the page went since it opened
  }
  ASSERT_EQ(HotTabID(), 3);
  Commands();
  // The link and the process both go: one restart.
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 0);
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 1);
  hl::ProcessMessages();
  EXPECT_EQ(Commands(), std::vector<std::string>{"CreateProc Skiff 4242"});
  EXPECT_EQ(TabIDs(), (std::vector<int>{1, 2, 3}));  // until the new host logs in
  EXPECT_TRUE(f.LoginTimerRunning());
  Login();
  EXPECT_EQ(TabIDs(), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(f.TabAt(0)->TabType, tttURL);
  EXPECT_EQ(f.TabAt(0)->URL, "http://a.test/moved");
  EXPECT_EQ(f.TabAt(1)->TabType, tttStart);
  EXPECT_EQ(f.TabAt(2)->URL, "http://c.test/");
  EXPECT_EQ(HotTabID(), 6);
  EXPECT_EQ(f.URLPageControl->ActivePage(), f.TabAt(2)->Sheet.get());
  const std::vector<std::string> cmds = Commands();
  auto has = [&](const std::string& c) { return std::find(cmds.begin(), cmds.end(), c) != cmds.end(); };
  EXPECT_TRUE(has("OpenURL 4 http://a.test/moved sheet")) << testing::PrintToString(cmds);
  EXPECT_TRUE(has("Start 5 sheet"));
  EXPECT_TRUE(has("OpenURL 6 http://c.test/ sheet"));
  // The last tab shown to the page host is the one on show.
  std::string lastShow;
  for (const std::string& c : cmds)
    if (c.rfind("ShowHide ", 0) == 0) lastShow = c;
  EXPECT_EQ(lastShow.rfind("ShowHide 6 ", 0), 0u) << testing::PrintToString(cmds);
  EXPECT_TRUE(fatal.empty());
}

// More tabs than the strip holds (the page host's new windows are never refused) all come back,
// in order, the one on show on show and the strip scrolled as it was.
TEST_F(MainFrmTest, ALostPageHostGivesBackTabsBeyondTheStripsCapacity) {
  TMainFrm& f = Start();
  SetWidthFor800();
  Login();
  std::vector<std::string> urls{""};
  for (int n = 2; n <= 10; ++n) {
    urls.push_back("http://" + std::to_string(n) + ".test/");
    f.CreateTab(urls.back(), true, tttURL);
  }
  for (int n = 11; n <= 12; ++n) {
    urls.push_back("http://" + std::to_string(n) + ".test/");
    NewUrlFromPageHost(urls.back());
  }
  ASSERT_EQ(f.TabCount(), 12);
  ASSERT_EQ(f.m_MaxTabCount, 10);
  ASSERT_EQ(f.m_LeftTabPos, 2);
  ClickTabButton(5);
  ASSERT_EQ(HotTabID(), 6);
  Commands();
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 1);
  hl::ProcessMessages();
  Login();
  ASSERT_EQ(f.TabCount(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(f.TabAt(i)->TabID, 13 + i);
    EXPECT_EQ(f.TabAt(i)->URL, urls[i]) << i;
    EXPECT_EQ(f.TabAt(i)->TabType, i == 0 ? tttStart : tttURL);
    EXPECT_EQ(f.TabAt(i)->Tab->Visible(), i >= 2) << i;
  }
  EXPECT_EQ(f.m_HotTabPos, 5);
  EXPECT_EQ(f.m_LeftTabPos, 2);
  EXPECT_EQ(f.TabAt(5)->Tab->DrawTabState(), bsTabUp);
  EXPECT_EQ(f.URLPageControl->ActivePage(), f.TabAt(5)->Sheet.get());
  EXPECT_EQ(f.AddressText(), "http://6.test/");
  const std::vector<std::string> cmds = Commands();
  std::vector<std::string> opened, shown;
  for (const std::string& c : cmds) {
    if (c.rfind("OpenURL ", 0) == 0 || c.rfind("Start ", 0) == 0) opened.push_back(c);
    if (c.rfind("ShowHide ", 0) == 0) shown.push_back(c);
  }
  ASSERT_EQ(opened.size(), 12u) << testing::PrintToString(cmds);
  EXPECT_EQ(opened[0], "Start 13 sheet");
  for (int i = 1; i < 12; ++i) EXPECT_EQ(opened[i], "OpenURL " + std::to_string(13 + i) + " " + urls[i] + " sheet");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "ShowHide 18 0");
}

// The page host's end after the last tab closed was asked for; one before the first login is
// the login time-out's.
TEST_F(MainFrmTest, AnEndThatWasAskedForIsNoLoss) {
  TMainFrm& f = Start();
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 1);
  hl::ProcessMessages();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"StartNet", "CreateProc Skiff 4242"}));
  Login();
  Commands();
  CloseTab(1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Close 1", "CreateProc Skiff 4242"}));
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 0);
  hl::ProcessMessages();
  EXPECT_TRUE(Commands().empty());
  Login();
  EXPECT_EQ(TabIDs(), std::vector<int>{2});
}

TEST_F(MainFrmTest, ThreeLossesWithinAMinuteTellTheUserAndEndTheShell) {
  TMainFrm& f = Start();
  Login();
  auto lose = [&] {
    vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 0);
    hl::ProcessMessages();
  };
  lose();
  Login();
  hl::AdvanceTime(kHostLossWindowMs);  // the first is forgotten a minute later
  lose();
  Login();
  hl::AdvanceTime(30000);
  lose();
  Login();
  EXPECT_TRUE(fatal.empty());
  EXPECT_FALSE(app.Terminated());
  hl::AdvanceTime(29000);
  lose();  // the third within a minute
  EXPECT_EQ(fatal, std::vector<std::string>{kSkiffLostText});
  EXPECT_TRUE(app.Terminated());
}

// A page host that ends before its login is started again at once, not after the login
// time-out; a notice of an earlier start changes nothing, and the login still does the first
// login's work.
TEST_F(MainFrmTest, APageHostThatDiesBeforeItsLoginIsStartedAgainAtOnce) {
  TMainFrm& f = Start();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"StartNet", "CreateProc Skiff 4242"}));
  hl::AdvanceTime(1000);
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, 1);
  hl::ProcessMessages();
  EXPECT_EQ(Commands(), std::vector<std::string>{"CreateProc Skiff 4242"});
  ASSERT_EQ(fake->Sessions.size(), 2u);
  EXPECT_NE(fake->Sessions[1], fake->Sessions[0]);
  // The first start's notice again, and the ends of hosts that had logged in: nothing.
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, 1);
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_PROCESS, 0);
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_LINK, 0);
  hl::ProcessMessages();
  EXPECT_TRUE(Commands().empty());
  // The login time-out counts from the new start.
  hl::AdvanceTime(kLoginTimeoutMs - 1);
  EXPECT_TRUE(fatal.empty());
  Login();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(TabIDs(), std::vector<int>{1});
  EXPECT_EQ(f.TabAt(0)->TabType, tttStart);
  // The restart left nothing for a later login: closing the last tab still restarts the host,
  // whose login gives a start tab.
  Commands();
  CloseTab(1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"Close 1", "CreateProc Skiff 4242"}));
  Login();
  EXPECT_EQ(TabIDs(), std::vector<int>{2});
  EXPECT_TRUE(fatal.empty());
}

// Three page hosts that die before their logins within a minute end the shell at once, with the
// message of repeated losses rather than the time-out's.
TEST_F(MainFrmTest, ThreeDeathsBeforeTheLoginEndTheShellWithoutWaitingForTheTimeOut) {
  TMainFrm& f = Start();
  for (uint32_t start = 1; start <= 3; ++start) {
    hl::AdvanceTime(100);
    vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, start);
    hl::ProcessMessages();
  }
  EXPECT_EQ(fatal, std::vector<std::string>{kSkiffLostText});
  EXPECT_TRUE(app.Terminated());
}

// The replacement of a lost page host dies before its login: the next one still brings the
// open tabs back.
TEST_F(MainFrmTest, AReplacementThatDiesBeforeItsLoginStillGetsTheOpenTabsBack) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  f.CreateTab("http://b.test/", true, tttURL);
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_LINK, 0);
  hl::ProcessMessages();
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_BEFORE_LOGIN, 2);
  hl::ProcessMessages();
  EXPECT_EQ(fake->Sessions.size(), 3u);
  Login();
  EXPECT_EQ(TabIDs(), (std::vector<int>{3, 4}));
  EXPECT_EQ(f.TabAt(0)->URL, "http://a.test/");
  EXPECT_EQ(f.TabAt(1)->URL, "http://b.test/");
  EXPECT_EQ(HotTabID(), 4);
  EXPECT_TRUE(fatal.empty());
}

// Closing the last tab while a lost page host is replaced brings the new one up with a start
// tab, and starts no second one.
TEST_F(MainFrmTest, ClosingTheLastTabWhileTheHostIsReplacedGivesAStartTab) {
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, 0);
  hl::ProcessMessages();
  Commands();
  CloseTab(1);
  EXPECT_TRUE(Commands().empty());
  Login();
  EXPECT_EQ(TabIDs(), std::vector<int>{2});
  EXPECT_EQ(f.TabAt(0)->TabType, tttStart);
}

// A tab whose close the lost page host was asking about closes: no page is left to keep it.
// The other tabs come back with the new host; the closed one does not.
TEST_F(MainFrmTest, ALostPageHostLetsATabItWasAskingAboutClose) {
  holdCloseAnswers = true;
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  f.CreateTab("http://b.test/", true, tttURL);
  CloseTab(2);
  ASSERT_EQ(fake->AskedClose, std::vector<int32_t>{2});
  ASSERT_EQ(TabIDs(), (std::vector<int>{1, 2}));
  Commands();
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_LINK, 0);
  hl::ProcessMessages();
  EXPECT_EQ(TabIDs(), std::vector<int>{1}) << "the tab waited for an answer no page can give";
  Login();
  ASSERT_EQ(f.TabCount(), 1);
  EXPECT_EQ(f.TabAt(0)->URL, "http://a.test/");
  EXPECT_EQ(fake->AskedClose.size(), 1u);
  EXPECT_FALSE(app.Terminated());
  EXPECT_TRUE(fatal.empty());
}

// The window's close the lost page host was asking about goes on: the window closes.
TEST_F(MainFrmTest, ALostPageHostLetsTheWindowsCloseGoOn) {
  holdCloseAnswers = true;
  TMainFrm& f = Start({"http://a.test/"});
  Login();
  f.Close();
  hl::ProcessMessages();
  ASSERT_EQ(fake->AskedClose, std::vector<int32_t>{0});
  ASSERT_FALSE(app.Terminated());
  vcl::PostMessage(f.Handle(), WM_IPC_HOSTLOST, HOSTLOST_PROCESS, 0);
  hl::ProcessMessages();
  EXPECT_TRUE(app.Terminated()) << "the window waits for an answer no page can give";
  EXPECT_EQ(fake->AskedClose.size(), 1u);
  EXPECT_TRUE(fatal.empty());
}
