// The two checks of a page host's session, each on its own: the listener's worker refuses a
// wrong login by itself, while the pump is busy, and the pump refuses one that reaches it by
// any other way. Either check alone keeps a wrong session from becoming the page host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link_e2e/LinkFakes.h"
#include "shell/uSkiffIPC.h"

using namespace linktest;

namespace {

constexpr char kSession[] = "{5D0C7E21-93AB-4F6E-8C1D-2B7A9E4F0C63}";

class LoginChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    pump = std::make_unique<TMainThread>(win, 0);
    pump->SetSession(kSession);
    pump->IPCControl->Self_StartNet();
    ASSERT_TRUE(WaitUntil([&] { return pump->GetMainPort() != 0; }));
  }
  void TearDown() override {
    win.OpenSendGate();
    pump.reset();
  }

  std::unique_ptr<RawConnection> Connect() {
    auto c = RawConnection::Connect(pump->GetMainPort());
    EXPECT_TRUE(c && c->Valid());
    return c;
  }

  std::unique_ptr<RawConnection> LoggedIn() {
    auto c = Connect();
    c->Send(IPCBuild::Login(kSession));
    auto reply = c->ReadFrameOf(IPC_Login);
    EXPECT_TRUE(reply.has_value());
    if (reply) {
      EXPECT_EQ(reply->Header.Result, IPC_RESULT_OK);
    }
    EXPECT_TRUE(WaitUntil([&] { return pump->GetBrHandle() != 0; }));
    return c;
  }

  FakeShellWindow win;
  std::unique_ptr<TMainThread> pump;
};

}  // namespace

// The pump is held in a new tab's send, so only the listener's worker can answer: a wrong
// login is refused and closed there, before the pump is free again.
TEST_F(LoginChecks, TheListenerRefusesAWrongSessionWhileThePumpIsBusy) {
  auto host = LoggedIn();
  win.CloseSendGate();
  host->Send(IPCBuild::NewURL("http://busy.example/"));
  ASSERT_TRUE(WaitUntil([&] { return win.InSend(); }));

  auto intruder = Connect();
  intruder->Send(IPCBuild::Login("{5D0C7E21-93AB-4F6E-8C1D-2B7A9E4F0C64}"));
  auto reply = intruder->ReadFrame();
  ASSERT_TRUE(reply) << "no answer while the pump was busy";
  EXPECT_EQ(reply->Header.MainMsg, IPC_Login);
  EXPECT_EQ(reply->Header.Result, IPC_RESULT_BAD_SESSION);
  EXPECT_TRUE(intruder->WaitClosed());
  EXPECT_TRUE(win.InSend());  // all of it while the pump was still held

  win.OpenSendGate();
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_NEWURL) == 1; }));
  EXPECT_EQ(win.CountOf(WM_IPC_LOGIN), 1u);
}

// A login record with a wrong session put straight on the pump's queue, past the listener's
// check: the pump itself refuses it, and the page host keeps the link.
TEST_F(LoginChecks, ThePumpRefusesAWrongSessionThatReachesItsQueue) {
  auto host = LoggedIn();
  const int32_t hostHandle = pump->GetBrHandle();
  // A handle no connection has: the refusal's answer and close find nothing to act on.
  const int32_t other = hostHandle + 100000;
  pump->AddQueue(nSubProc, IPCBuild::Login("{5D0C7E21-93AB-4F6E-8C1D-2B7A9E4F0C64}"), other);
  // The window's next command goes out after the record: the page host still gets it.
  pump->IPCControl->IPC_Back(4);
  auto back = host->ReadFrameOf(IPC_Back);
  ASSERT_TRUE(back) << "the command went to the wrong session's connection";
  EXPECT_EQ(back->Header.TabID, 4);
  EXPECT_EQ(pump->GetBrHandle(), hostHandle);
  EXPECT_EQ(win.CountOf(WM_IPC_LOGIN), 1u);

  // The right session by the same way is the page host's login: what the check tells apart.
  pump->AddQueue(nSubProc, IPCBuild::Login(kSession), other);
  ASSERT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_LOGIN) == 2; }));
  EXPECT_EQ(pump->GetBrHandle(), other);
}

// Events put straight on the pump's queue from a connection that never logged in: the pump
// itself dispatches none of them, while the page host's own are.
TEST_F(LoginChecks, ThePumpDispatchesNothingFromAConnectionThatDidNotLogIn) {
  auto host = LoggedIn();
  const int32_t other = pump->GetBrHandle() + 100000;
  pump->AddQueue(nSubProc, IPCBuild::NewURL("http://intruder.example/"), other);
  pump->AddQueue(nSubProc, IPCBuild::MostTop(), other);
  // Records are taken in order: once the page host has the command, the others were seen.
  pump->IPCControl->IPC_Back(6);
  ASSERT_TRUE(host->ReadFrameOf(IPC_Back));
  EXPECT_EQ(win.CountOf(WM_IPC_NEWURL), 0u);
  EXPECT_EQ(win.CountOf(WM_IPC_ACTIVEFRM), 0u);
  // The page host's own is.
  host->Send(IPCBuild::MostTop());
  EXPECT_TRUE(WaitUntil([&] { return win.CountOf(WM_IPC_ACTIVEFRM) == 1; }));
}
