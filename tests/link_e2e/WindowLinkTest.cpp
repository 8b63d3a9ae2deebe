// Both ends with their window-layer adapters: the pump's messages reach a window through the
// message queue, the link thread's reach a host form, blocks taken by the handlers.
#include <gtest/gtest.h>

#include "link_e2e/LinkFakes.h"
#include "pagehost/uIPCWindow.h"
#include "pagehost/uSkiffIPC.h"
#include "shell/uIPCWindow.h"
#include "shell/uSkiffIPC.h"

using namespace linktest;

namespace {

// A window that records what its handlers were given.
struct RecordingTarget : vcl::TMessageTarget {
  struct Got {
    uint32_t Msg;
    uintptr_t WParam;
    std::string URL;  // of a URL or open-URL block
    int32_t TabID = 0;
    size_t BatchSize = 0;
  };
  void Dispatch(vcl::TMessage& msg) override {
    Got g{msg.Msg, msg.WParam, {}, 0, 0};
    if (msg.Msg == WM_IPC_NEWURL) {
      // Sent: the block is read through wParam and stays the sender's.
      auto* b = reinterpret_cast<const TURLBlock*>(msg.WParam);
      g.URL = rtl::ReadUtf16Field(b->URL, IPC_TEXT_FIELD_UNITS);
      g.TabID = b->TabID;
      msg.Result = 1;
    } else if (msg.Msg == WM_IPC_STARTNEWURL) {
      auto b = msg.TakeBlock<TURLBlock>();
      g.URL = rtl::ReadUtf16Field(b->URL, IPC_TEXT_FIELD_UNITS);
      g.TabID = b->TabID;
    } else if (msg.Msg == WM_IPC_FRM) {
      g.BatchSize = msg.TakeBlock<TFrmBatch>()->size();
    } else if (msg.Msg == pagehost::HostMessage(IPC_OpenURL)) {
      auto b = msg.TakeBlock<pagehost::TOpenURLBlock>();
      g.URL = rtl::ReadUtf16Field(b->URL, pagehost::IPC_TEXT_FIELD_UNITS);
      g.TabID = b->TabID;
    }
    got.push_back(g);
  }
  size_t CountOf(uint32_t m) const {
    size_t n = 0;
    for (auto& g : got) n += g.Msg == m;
    return n;
  }
  const Got* Find(uint32_t m) const {
    for (auto& g : got)
      if (g.Msg == m) return &g;
    return nullptr;
  }
  std::vector<Got> got;  // window thread only
};

// The main window's part: tab records behind the lock.
class TestMainWindow : public TIPCWindowLink {
 public:
  using TIPCWindowLink::TIPCWindowLink;
  rtl::TCriticalSection& TabListCS() override { return cs; }
  TTabLinkState* FindTab(int32_t) override { return nullptr; }
  TIPCRect GetBrPostion() override { return {0, 0, 900, 500}; }
  void SetIsKillAD(bool) override {}
  TShellLoginConfig GetLoginConfig() override { return {}; }
  rtl::TCriticalSection cs;
};

class WindowLink : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::detail::OpenQueue({});
    shellWnd = vcl::detail::RegisterTarget(&shellTarget);
    hostWnd = vcl::detail::RegisterTarget(&hostTarget);
    win.SetHandle(shellWnd);
    form.SetHandle(hostWnd);
  }
  void TearDown() override {
    // The handles go first: a pump waiting in $2BD8 is released.
    vcl::detail::UnregisterTarget(shellWnd);
    vcl::detail::UnregisterTarget(hostWnd);
    host.reset();
    pump.reset();
    vcl::detail::CloseQueue();
  }
  // Runs the window thread's queue while waiting.
  bool Pump(const std::function<bool()>& pred) {
    return WaitUntil([&] {
      vcl::detail::DispatchPosted();
      return pred();
    });
  }

  RecordingTarget shellTarget, hostTarget;
  vcl::HWND shellWnd = 0, hostWnd = 0;
  TestMainWindow win;
  pagehost::TIPCFormLink form;
  FakeHostForm fakeForm;
  std::unique_ptr<TMainThread> pump;
  std::unique_ptr<pagehost::TMainThread> host;
};

}  // namespace

TEST_F(WindowLink, MessagesAndBlocksReachTheWindowsThroughTheQueue) {
  pump = std::make_unique<TMainThread>(win, 0);
  const std::string session = TMainThread::NewSession();
  pump->SetSession(session);
  pump->IPCControl->Self_StartNet();
  ASSERT_TRUE(WaitUntil([&] { return pump->GetMainPort() != 0; }));
  host = std::make_unique<pagehost::TMainThread>(form);
  ASSERT_TRUE(host->StartIPC(session, pump->GetMainPort()));

  ASSERT_TRUE(Pump([&] {
    return shellTarget.CountOf(WM_IPC_LOGIN) == 1 &&
           hostTarget.CountOf(pagehost::HostMessage(IPC_Login)) == 1;
  }));
  EXPECT_EQ(form.PageArea().Read().m_iW, 900);

  pump->IPCControl->IPC_OpenURL(4, "http://open.example/", 0x2000004);
  host->m_IPCControl->IPC_NewURL("http://new.example/");
  host->m_IPCControl->IPC_StartNewURL(4, "http://tile.example/");
  ASSERT_TRUE(Pump([&] {
    return hostTarget.CountOf(pagehost::HostMessage(IPC_OpenURL)) == 1 &&
           shellTarget.CountOf(WM_IPC_NEWURL) == 1 &&
           shellTarget.CountOf(WM_IPC_STARTNEWURL) == 1 && shellTarget.CountOf(WM_IPC_FRM) >= 1;
  }));
  const auto* open = hostTarget.Find(pagehost::HostMessage(IPC_OpenURL));
  EXPECT_EQ(open->TabID, 4);
  EXPECT_EQ(open->URL, "http://open.example/");
  EXPECT_EQ(hostTarget.CountOf(pagehost::HostMessage(IPC_SetFocus)), 1u);
  EXPECT_EQ(shellTarget.Find(WM_IPC_NEWURL)->URL, "http://new.example/");
  EXPECT_EQ(shellTarget.Find(WM_IPC_STARTNEWURL)->URL, "http://tile.example/");
  EXPECT_EQ(shellTarget.Find(WM_IPC_STARTNEWURL)->TabID, 4);
}

TEST_F(WindowLink, APumpWaitingInNewUrlIsReleasedWhenTheWindowGoes) {
  pump = std::make_unique<TMainThread>(win, 0);
  const std::string session = TMainThread::NewSession();
  pump->SetSession(session);
  pump->IPCControl->Self_StartNet();
  ASSERT_TRUE(WaitUntil([&] { return pump->GetMainPort() != 0; }));
  host = std::make_unique<pagehost::TMainThread>(fakeForm);
  ASSERT_TRUE(host->StartIPC(session, pump->GetMainPort()));
  ASSERT_TRUE(WaitUntil([&] { return host->LoggedIn(); }));
  host->m_IPCControl->IPC_NewURL("http://new.example/");
  // The window thread does not dispatch: the pump waits in $2BD8 ...
  ASSERT_TRUE(WaitUntil([&] { return vcl::HasQueuedMessage(shellWnd, WM_IPC_NEWURL, WM_IPC_NEWURL); }));
  // ... until the window's handle goes, after which the pump can be stopped.
  vcl::detail::UnregisterTarget(shellWnd);
  pump.reset();
  SUCCEED();
}
