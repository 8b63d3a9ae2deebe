// The shell's pump and the page host's link thread against each other over loopback, each with
// a recording sink in place of its window.
#include <gtest/gtest.h>

#include "link_e2e/LinkFakes.h"
#include "pagehost/uSkiffIPC.h"
#include "shell/uSkiffIPC.h"

using namespace linktest;
using pagehost::HostMessage;

namespace {

// Fixture that runs the shell's pump and a page host's link thread in one process over loopback,
// with FakeShellWindow and FakeHostForm recording what each side posts. SetUp makes a fresh
// session, hands it to the pump, starts the pump's network and waits for a listening port before
// building the host, so the host is only ever started against a real port. LogIn completes the
// handshake on both sides and then clears the form's record, so each test sees only its own
// traffic. Tests drive commands through the pump's IPCControl or events through the host's
// m_IPCControl, then assert on the fakes.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    session = TMainThread::NewSession();
    pump = std::make_unique<TMainThread>(win, 0);
    pump->SetSession(session);
    pump->IPCControl->Self_StartNet();
    // A nonzero GetMainPort is taken as the listener being up; WaitUntil polls for it so StartIPC
    // never gets port 0.
    ASSERT_TRUE(WaitUntil([&] { return pump->GetMainPort() != 0; }));
    host = std::make_unique<pagehost::TMainThread>(form);
  }
  void TearDown() override {
    // Teardown runs in reverse of construction: the host, built last, goes first.
    host.reset();
    pump.reset();
  }
  void LogIn() {
    ASSERT_TRUE(host->StartIPC(session, pump->GetMainPort()));
    ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_LOGIN) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return form.CountOf(HostMessage(IPC_Login)) == 1; }));
    // Dropping the login post means later WaitForPosts counts start at the first command.
    form.Clear();
  }

  std::string session;
  FakeShellWindow win;
  FakeHostForm form;
  std::unique_ptr<TMainThread> pump;
  std::unique_ptr<pagehost::TMainThread> host;
};

}  // namespace

TEST_F(EndToEnd, LoginCarriesThePageAreaToTheHostForm) {
  // Set before LogIn because the page area read at login is expected to carry this 1280x720.
  win.Rect = {0, 0, 1280, 720};
  LogIn();
  const pagehost::TPageAreaValues v = form.PageArea().Read();
  EXPECT_EQ(v.m_iW, 1280);
  EXPECT_EQ(v.m_iH, 720);
  EXPECT_EQ(v.NewPage, 1);
  EXPECT_TRUE(v.IsSound);
  EXPECT_FALSE(v.IsKillAD);
  EXPECT_TRUE(host->LoggedIn());
}

TEST_F(EndToEnd, WrongSessionEndsThePageHost) {
  // A session other than the pump's: the host's thread ends, no login reaches the window and the
  // pump records no browser handle.
  ASSERT_TRUE(host->StartIPC("{00000000-0000-0000-0000-000000000000}", pump->GetMainPort()));
  ASSERT_TRUE(WaitUntil([&] { return host->m_bFree.load(); }));
  EXPECT_FALSE(host->LoggedIn());
  EXPECT_EQ(win.CountOf(WM_IPC_LOGIN), 0u);
  EXPECT_EQ(pump->GetBrHandle(), 0);
}

TEST_F(EndToEnd, EveryCommandReachesTheHostFormInOrder) {
  LogIn();
  TIPCControl& c = *pump->IPCControl;
  const std::string longURL = "http://long.example/" + LongText(5000 - 20);
  // The non-ASCII character checks that the address survives the UTF-16 field intact.
  c.IPC_OpenURL(1, "http://一.example/", 0x1000001);
  c.IPC_OpenURL(2, longURL, 0x1000002);
  c.IPC_Start(3, 0x1000003);
  c.IPC_Move(1, 0, 0, 800, 600);
  c.IPC_ShowHide(2, 1);
  c.IPC_Show2Hide(3, 2);
  c.IPC_Forward(1);
  c.IPC_Back(1);
  c.IPC_Pause(1);
  c.IPC_Ref(1);
  c.IPC_Stop(1);
  c.IPC_SaveWeb(1);
  c.IPC_ReLoadSkin();
  c.IPC_ShowSource(2);
  c.IPC_Find(3);
  c.IPC_CloseBr(3);

  // Pairs of message number and WParam the form must get, in order; several commands post twice,
  // so these 16 calls give 25 posts.
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {0x2B1B, 0}, {0x2B28, 1}, {0x2B1B, 0}, {0x2B28, 2}, {0x2B1C, 0}, {0x2B24, 1},
      {0x2B2E, 0}, {0x2B28, 2}, {0x2B2F, 0}, {0x2B28, 3}, {0x2B42, 1}, {0x2B28, 1},
      {0x2B43, 1}, {0x2B28, 1}, {0x2B44, 1}, {0x2B28, 1}, {0x2B45, 1}, {0x2B28, 1},
      {0x2B46, 1}, {0x2B28, 1}, {0x2B9C, 0}, {0x2B9E, 0}, {0x2BE6, 2}, {0x2BE7, 3},
      {0x2B27, 3},
  };
  auto posts = form.WaitForPosts(expected.size());
  ASSERT_EQ(posts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(posts[i].Msg, expected[i].first) << i;
    EXPECT_EQ(posts[i].WParam, expected[i].second) << i;
  }
  ASSERT_TRUE(posts[0].OpenURL);
  EXPECT_EQ(posts[0].OpenURL->TabID, 1);
  EXPECT_EQ(rtl::ReadUtf16Field(posts[0].OpenURL->URL, 4096), "http://一.example/");
  EXPECT_EQ(posts[0].OpenURL->BrHandle, 0x1000001);
  EXPECT_EQ(rtl::ReadUtf16Field(posts[2].OpenURL->URL, 4096), longURL.substr(0, 4095));
  ASSERT_TRUE(posts[4].Start);
  EXPECT_EQ(posts[4].Start->TabID, 3);
  EXPECT_EQ(posts[4].Start->BrHandle, 0x1000003);
  // AreaAtPost is the page area when the post happened, so the Move's 800x600 must already be
  // stored when its message arrives.
  EXPECT_EQ(posts[5].AreaAtPost.m_iW, 800);
  EXPECT_EQ(posts[5].AreaAtPost.m_iH, 600);
  ASSERT_TRUE(posts[6].ShowHide);
  EXPECT_EQ(posts[6].ShowHide->ShowTabID, 2);
  EXPECT_EQ(posts[6].ShowHide->HideTabID, 1);
  ASSERT_TRUE(posts[8].ShowHide);
  EXPECT_EQ(posts[8].ShowHide->ShowTabID, 3);
  EXPECT_EQ(posts[8].ShowHide->HideTabID, 2);
}

TEST_F(EndToEnd, EveryEventReachesTheShellsBatchedNotification) {
  win.AddTab(1, {});
  LogIn();
  pagehost::TIPCControl& c = *host->m_IPCControl;
  c.IPC_URLTitle(1, "标题\r\nURL=http://injected/", "http://page.example/");
  // Sixty characters, shown on the tab bar as the first 50 plus "...".
  c.IPC_URLStatusBar(1, LongText(60, 'z'));
  c.IPC_StartURL(1);
  c.IPC_URLAddress(1, "http://address.example/");
  c.IPC_ToolBarBack(1, true);
  c.IPC_ToolBarForward(1, true);
  c.IPC_DownloadComplete(1);
  c.IPC_StartNewURL(1, "http://tile.example/");
  c.IPC_KillAD(1, "http://popup.example/");
  c.IPC_MostTop();
  c.IPC_NewURL("http://new.example/");

  // Login leads because LogIn clears only the form's record, not the window's notifications.
  const std::vector<uint16_t> expected = {
      IPC_Login,          IPC_URLTitle,         IPC_URLStatusBar, IPC_StartURL,
      IPC_URLAddress,     IPC_ToolBarBack,      IPC_ToolBarForward, IPC_DownloadComplete,
      IPC_StartNewURL,    IPC_KillAD,           IPC_MostTop,      IPC_NewURL,
  };
  ASSERT_TRUE(WaitUntil([&] { return win.Notifications().size() == expected.size(); }));
  auto notes = win.Notifications();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(notes[i].MainMsg, expected[i]) << i;
  EXPECT_EQ(notes[1].TabID, 1);

  const TTabLinkState tab = win.Tab(1);
  EXPECT_EQ(tab.TabText, "标题");  // cut at the line break: no key was injected
  EXPECT_EQ(tab.Caption, std::string("标题-") + SHELL_CAPTION);
  EXPECT_EQ(tab.TabBarText, LongText(50, 'z') + "...");
  EXPECT_EQ(tab.URL, "http://address.example/");
  EXPECT_TRUE(tab.bBack);
  EXPECT_TRUE(tab.bForward);
  EXPECT_TRUE(tab.ProgressComplete);

  ASSERT_EQ(win.CountOf(WM_IPC_STARTNEWURL), 1u);
  EXPECT_EQ(rtl::ReadUtf16Field(win.PostsOf(WM_IPC_STARTNEWURL)[0].URLBlock->URL, 4096),
            "http://tile.example/");
  ASSERT_EQ(win.CountOf(WM_IPC_KILLAD), 1u);
  EXPECT_EQ(rtl::ReadUtf16Field(win.PostsOf(WM_IPC_KILLAD)[0].ADBlock->URL, 4096),
            "http://popup.example/");
  EXPECT_EQ(win.CountOf(WM_IPC_ACTIVEFRM), 1u);
  ASSERT_EQ(win.CountOf(WM_IPC_NEWURL), 1u);
  auto nu = win.PostsOf(WM_IPC_NEWURL)[0];
  // The new-address request is sent rather than posted, and carries tab 0.
  EXPECT_TRUE(nu.Sent);
  EXPECT_EQ(nu.URLBlock->TabID, 0);
  EXPECT_EQ(rtl::ReadUtf16Field(nu.URLBlock->URL, 4096), "http://new.example/");
}

TEST_F(EndToEnd, ShellClosingTheLinkEndsThePageHost) {
  LogIn();
  pump.reset();  // the shell exits: its listener closes every connection
  ASSERT_TRUE(WaitUntil([&] { return host->m_bFree.load(); }));
  EXPECT_FALSE(host->LinkUsable());
}

TEST_F(EndToEnd, CloseCommandEndsThePageHost) {
  LogIn();
  pump->IPCControl->IPC_Close(0);
  ASSERT_TRUE(WaitUntil([&] { return host->m_bFree.load(); }));
}

TEST_F(EndToEnd, IntruderCannotTakeTheLinkFromTheLoggedInPageHost) {
  LogIn();
  // Kept to show that the intruder's refused login leaves the pump's handle untouched.
  const int32_t handle = pump->GetBrHandle();
  FakeHostForm otherForm;
  pagehost::TMainThread intruder(otherForm);
  ASSERT_TRUE(intruder.StartIPC("{not-the-session}", pump->GetMainPort()));
  ASSERT_TRUE(WaitUntil([&] { return intruder.m_bFree.load(); }));
  EXPECT_EQ(pump->GetBrHandle(), handle);
  // IPC_Back posts the message counted below, as the ordering test shows; only the logged-in form
  // may get it.
  pump->IPCControl->IPC_Back(4);
  ASSERT_TRUE(WaitUntil([&] { return form.CountOf(0x2B43) == 1; }));
  EXPECT_EQ(otherForm.CountOf(0x2B43), 0u);
}
