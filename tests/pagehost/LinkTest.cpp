// The host form on the real link thread, against a stand-in shell on a local socket: commands
// from the socket reach the registry, page events reach the socket, and the shell's Close ends
// the loop through the close timer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/uMemIni.h"
#include "pagehost/FakeShell.h"
#include "pagehost/PageHostDoubles.h"
#include "pagehost/uMainFrm.h"
#include "pagehost/uMainThread.h"
#include "pagehost/uSkiffMain.h"
#include "pagehost/uURLFrm.h"
#include "platform/vcl/Headless.h"

using namespace pagehost;

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<vcl::TApplication>(vcl::TBackendKind::Headless);
    TPageHostEnv env;
    env.Session = "{LINK-TEST}";
    env.Port = shell.Port();
    env.ProgramFolder = "/nonexistent-pagehost-folder";
    env.Factory = &factory;
    env.LoadSkin = false;
    env.StartLink = StartMainThreadLink;
    form = &app->CreateForm<TMainFrm>(std::move(env));
    ASSERT_TRUE(form->FormCreate());
  }
  void TearDown() override { app.reset(); }

  bool Wait(const std::function<bool()>& cond) {
    return vcl::headless::WaitUntil([&] {
      shell.Poll();
      return cond();
    }, 10000);
  }
  void LogIn(int32_t w, int32_t h) {
    TIPCPacket login;
    ASSERT_TRUE(Wait([&] { return shell.Take(IPC_Login, login); })) << "no login";
    TMemStreamIniFile ini;
    ini.LoadFromBuffer(login.Payload.data(), int32_t(login.Payload.size()));
    EXPECT_EQ(IPCRead::Login(ini).Session, "{LINK-TEST}");
    shell.Send(IPCBuild::LoginReply(login.Header, 0, 0, w, h, 0, false, false));
    ASSERT_TRUE(Wait([&] { return form->Area().m_iW == w; }));
  }

  TFakeShell shell;
  std::unique_ptr<vcl::TApplication> app;
  TFakeFrameFactory factory;
  TMainFrm* form = nullptr;
};

TEST_F(LinkTest, CommandsComeInAndEventsGoOutUntilTheShellCloses) {
  ASSERT_NE(pagehost::g_MainThread, nullptr);
  LogIn(900, 700);
  EXPECT_EQ(form->Area().m_iH, 700);
  ASSERT_NE(form->UsableLink(), nullptr);

  shell.Send(IPCBuild::OpenURL(5, "http://x.example/", 55));
  ASSERT_TRUE(Wait([&] { return form->FindBr(5) != nullptr && !factory.LogOf("page1 Navigate").empty(); }));
  EXPECT_EQ(form->FindBr(5)->BrFrmHandle, 55);
  EXPECT_EQ(form->FindBr(5)->URLFrm->m_iW, 900);

  auto& page = static_cast<TFakePage&>(form->FindBr(5)->URLFrm->MainBrowser());
  page.address = "http://x.example/";
  page.Events.OnTitleChanged("标题 X");
  TIPCPacket title;
  ASSERT_TRUE(Wait([&] { return shell.Take(IPC_URLTitle, title); })) << "no title on the socket";
  EXPECT_EQ(title.Header.TabID, 5);
  TMemStreamIniFile ini;
  ini.LoadFromBuffer(title.Payload.data(), int32_t(title.Payload.size()));
  EXPECT_EQ(IPCRead::URLTitle(ini).TitleTxt, "标题 X");

  // A move resizes the showing frame; close-tab removes the record.
  shell.Send(IPCBuild::Move(5, 0, 0, 1000, 720));
  ASSERT_TRUE(Wait([&] { return form->FindBr(5)->URLFrm->m_iW == 1000; }));
  shell.Send(IPCBuild::CloseBr(5));
  ASSERT_TRUE(Wait([&] { return form->FindBr(5) == nullptr; }));

  // The shell's Close: the link ends and the next tick of the close timer ends the loop.
  shell.Send(IPCBuild::Close(0));
  ASSERT_TRUE(Wait([&] { return form->Link()->Freed(); }));
  EXPECT_EQ(form->UsableLink(), nullptr);
  vcl::headless::AdvanceTime(1000);
  EXPECT_TRUE(app->Terminated());
}

TEST_F(LinkTest, LosingTheConnectionEndsTheLoopToo) {
  LogIn(640, 480);
  shell.CloseLink();
  ASSERT_TRUE(Wait([&] { return form->Link()->Freed(); }));
  vcl::headless::AdvanceTime(1000);
  EXPECT_TRUE(app->Terminated());
}

TEST_F(LinkTest, ARefusedLoginEndsTheLoopWithoutAnyCommand) {
  TIPCPacket login;
  ASSERT_TRUE(Wait([&] { return shell.Take(IPC_Login, login); }));
  shell.Send(IPCBuild::LoginRefused(login.Header));
  ASSERT_TRUE(Wait([&] { return form->Link()->Freed(); }));
  EXPECT_EQ(form->Area().m_iW, 0);
  vcl::headless::AdvanceTime(1000);
  EXPECT_TRUE(app->Terminated());
}

// The status bar's sound toggle reaches a page host already logged in: every page follows it,
// and so does a page opened afterwards; the Login reply's setting counts from the start.
TEST_F(LinkTest, ConfigMutesEveryPageAndLaterOnes) {
  TIPCPacket login;
  ASSERT_TRUE(Wait([&] { return shell.Take(IPC_Login, login); })) << "no login";
  shell.Send(IPCBuild::LoginReply(login.Header, 0, 0, 800, 600, 1, true, false));
  ASSERT_TRUE(Wait([&] { return form->Area().m_iW == 800; }));
  auto page = [&](int tab) -> TFakePage& { return static_cast<TFakePage&>(form->FindBr(tab)->URLFrm->MainBrowser()); };
  for (int tab : {1, 2}) {
    shell.Send(IPCBuild::OpenURL(tab, "http://p" + std::to_string(tab) + ".example/", 100 + tab));
    ASSERT_TRUE(Wait([&] { return form->FindBr(tab) != nullptr && form->FindBr(tab)->URLFrm; }));
    EXPECT_FALSE(page(tab).muted) << tab;
  }
  shell.Send(IPCBuild::Config(1, false, false));
  ASSERT_TRUE(Wait([&] { return page(1).muted && page(2).muted; }));
  EXPECT_FALSE(form->Config().IsSound);
  EXPECT_EQ(form->Area().m_iW, 800);  // the page area stays
  shell.Send(IPCBuild::OpenURL(3, "http://p3.example/", 103));
  ASSERT_TRUE(Wait([&] { return form->FindBr(3) != nullptr && form->FindBr(3)->URLFrm; }));
  EXPECT_TRUE(page(3).muted);
  shell.Send(IPCBuild::Config(1, true, false));
  ASSERT_TRUE(Wait([&] { return !page(1).muted && !page(2).muted && !page(3).muted; }));
}
