// Messages by handle: posts and sends from other threads, owned blocks, dead handles.
#include "VclTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

// An id above WM_USER, so it is apart from the system's messages.
constexpr UINT MsgWork = WM_USER + 100;

// A block that counts how many of its kind are alive, so a leak or a double free shows.
struct CountedBlock {
  // Atomic because worker threads also make blocks; static, so it outlives each test and is reset
  // in SetUp.
  static inline std::atomic<int> alive{0};
  explicit CountedBlock(int v) : value(v) { ++alive; }
  ~CountedBlock() { --alive; }
  int value;
};

class MessagesTest : public HeadlessTest {
 protected:
  void SetUp() override { CountedBlock::alive = 0; }
  // Any block neither taken nor freed by the framework is still counted here.
  void TearDown() override { EXPECT_EQ(CountedBlock::alive, 0) << "a message block leaked"; }
};

TEST_F(MessagesTest, PostFromAWorkerReachesTheHandlerOnTheWindowThread) {
  TWinControl w;
  std::thread::id handlerThread;
  std::vector<WPARAM> got;
  w.SetMessageHandler(MsgWork, [&](TMessage& m) {
    handlerThread = std::this_thread::get_id();
    got.push_back(m.WParam);
  });
  std::thread worker([&] {
    // Each post runs on the worker thread; the handler must still run on this one.
    for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessage(w.Handle(), MsgWork, i, 0));
  });
  worker.join();
  // The handler runs on this thread, so the wait must turn the loop for the three posts to arrive.
  ASSERT_TRUE(hl::WaitUntil([&] { return got.size() == 3; }));
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));  // in the order posted
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST_F(MessagesTest, SendFromAWorkerWaitsForTheHandlerAndGetsItsResult) {
  TWinControl w;
  std::atomic<bool> handled{false};
  w.SetMessageHandler(MsgWork, [&](TMessage& m) {
    EXPECT_TRUE(detail::IsWindowThread());
    handled = true;
    m.Result = LRESULT(m.WParam * 2);
  });
  // -1 marks "SendMessage has not returned yet"; the handler's answer is 21 * 2 = 42.
  std::atomic<LRESULT> result{-1};
  std::atomic<bool> sawHandled{false};
  std::thread worker([&] {
    result = SendMessage(w.Handle(), MsgWork, 21, 0);
    sawHandled = handled.load();  // the handler ran before SendMessage returned
  });
  // Waiting here, not joining first: the worker blocks until this thread runs the handler, so a
  // join before the wait would never return.
  ASSERT_TRUE(hl::WaitUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(sawHandled);
}

TEST_F(MessagesTest, SendOnTheWindowThreadRunsAtOnce) {
  TWinControl w;
  w.SetMessageHandler(MsgWork, [](TMessage& m) { m.Result = 7; });
  // On the window's own thread the handler runs inside the call and its Result is returned; WParam
  // and LParam default here.
  EXPECT_EQ(SendMessage(w.Handle(), MsgWork), 7);
  EXPECT_EQ(w.Perform(MsgWork), 7);
}

TEST_F(MessagesTest, APostedBlockIsFreedWhetherTheHandlerTakesItOrNot) {
  TWinControl w;
  std::unique_ptr<CountedBlock> kept;
  int seen = 0;
  w.SetMessageHandler(MsgWork, [&](TMessage& m) {
    ++seen;
    // LParam carries the block's pointer, and WParam carries the same number as its value.
    EXPECT_EQ(reinterpret_cast<CountedBlock*>(m.LParam)->value, int(m.WParam));
    if (m.WParam == 1) kept = m.TakeBlock<CountedBlock>();  // the handler owns it now
  });
  PostMessage(w.Handle(), MsgWork, 1, MakeBlock<CountedBlock>(1));
  PostMessage(w.Handle(), MsgWork, 2, MakeBlock<CountedBlock>(2));  // left to the framework
  // Posting does not copy or free the blocks; both live until dispatch.
  EXPECT_EQ(CountedBlock::alive, 2);
  hl::ProcessMessages();
  EXPECT_EQ(seen, 2);
  // Block 2 was freed after its handler returned; block 1 lives on in kept.
  EXPECT_EQ(CountedBlock::alive, 1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value, 1);
  // Freed here, so the TearDown count is 0.
  kept.reset();
}

TEST_F(MessagesTest, AMessageToADeadHandleIsDroppedAndItsBlockFreed) {
  HWND dead;
  int handled = 0;
  {
    TWinControl w;
    dead = w.Handle();
    w.SetMessageHandler(MsgWork, [&](TMessage&) { ++handled; });
    // Queued while the window lived, then the window goes before the loop turns.
    EXPECT_TRUE(PostMessage(dead, MsgWork, 0, MakeBlock<CountedBlock>(1)));
  }
  // Destroying the window freed the block still queued for it.
  EXPECT_EQ(CountedBlock::alive, 0);
  EXPECT_FALSE(IsWindow(dead));
  // Posted after it died, from a worker as well.
  EXPECT_FALSE(PostMessage(dead, MsgWork, 0, MakeBlock<CountedBlock>(2)));
  std::thread worker([&] { EXPECT_FALSE(PostMessage(dead, MsgWork, 0, MakeBlock<CountedBlock>(3))); });
  worker.join();
  // Sending to a dead handle returns 0 without running anything.
  EXPECT_EQ(SendMessage(dead, MsgWork), 0);
  hl::ProcessMessages();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(CountedBlock::alive, 0);
}

TEST_F(MessagesTest, ASenderIsReleasedWhenItsWindowDiesBeforeTheHandlerRuns) {
  auto w = std::make_unique<TWinControl>();
  int handled = 0;
  w->SetMessageHandler(MsgWork, [&](TMessage& m) {
    ++handled;
    m.Result = 5;
  });
  HWND h = w->Handle();
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(h, MsgWork, 0, 0); });
  // Wait without running the loop, so the message stays queued.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls for up to 10 s without dispatching, so the worker's send stays queued and the worker
  // stays blocked.
  while (!HasQueuedMessage(h, MsgWork, MsgWork) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(HasQueuedMessage(h, MsgWork, MsgWork));
  // Destroying the window releases the waiting sender with 0; the handler never runs.
  w.reset();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(handled, 0);
}

TEST_F(MessagesTest, HasQueuedMessageSeesWaitingPostsOnly) {
  TWinControl w;
  // The range is inclusive at both ends; 48308 lies in 48307..48308.
  EXPECT_FALSE(HasQueuedMessage(w.Handle(), 48307, 48308));
  PostMessage(w.Handle(), 48308);
  EXPECT_TRUE(HasQueuedMessage(w.Handle(), 48307, 48308));
  hl::ProcessMessages();
  EXPECT_FALSE(HasQueuedMessage(w.Handle(), 48307, 48308));
}

TEST_F(MessagesTest, TheHiddenMainWindowRunsItsHooksAndTheApplicationHookSeesPosts) {
  std::vector<UINT> hooked, seen;
  int id = app.HookMainWindow([&](TMessage& m) {
    hooked.push_back(m.Msg);
    return m.Msg == 48307;
  });
  app.OnMessage = [&](TMsg& m, bool& handled) {
    seen.push_back(m.message);
    // 48309 is swallowed here, so the main-window hook only ever sees 48307.
    handled = m.message == 48309;  // swallowed before dispatch
  };
  PostMessage(app.Handle(), 48307);
  PostMessage(app.Handle(), 48309);
  hl::ProcessMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{48307, 48309}));
  EXPECT_EQ(hooked, (std::vector<UINT>{48307}));
  app.UnhookMainWindow(id);
  PostMessage(app.Handle(), 48307);
  hl::ProcessMessages();
  // After unhooking, the third post reaches OnMessage but not the hook.
  EXPECT_EQ(hooked.size(), 1u);
}

TEST_F(MessagesTest, AHandlerThatPostsToItselfWaitsForTheNextTurn) {
  TWinControl w;
  int n = 0;
  w.SetMessageHandler(MsgWork, [&](TMessage&) {
    ++n;
    PostMessage(w.Handle(), MsgWork);
  });
  PostMessage(w.Handle(), MsgWork);
  // The post made inside the handler waits for the next turn. Each turn therefore runs the handler
  // once instead of running it again and again.
  detail::DispatchPosted();
  EXPECT_EQ(n, 1);
  detail::DispatchPosted();
  EXPECT_EQ(n, 2);
  // Clears the handler, so the post still queued runs nothing.
  w.SetMessageHandler(MsgWork, {});
}

TEST_F(MessagesTest, InvalidateWindowFromAWorkerRepaintsOnce) {
  TForm f;
  f.Show();
  hl::ProcessMessages();
  int before = hl::InvalidateCount(f);
  std::thread worker([&] {
    InvalidateWindow(f.Handle());
    InvalidateWindow(f.Handle());
  });
  worker.join();
  hl::ProcessMessages();
  // Two invalidations from the worker before the loop turns give one repaint.
  EXPECT_EQ(hl::InvalidateCount(f), before + 1);
}

}  // namespace

// Outside a test fixture: the application's end frees what is still queued.
TEST(MessagesEnd, TheApplicationsEndFreesQueuedBlocksAndRefusesLaterPosts) {
  // With no fixture, the count is reset by hand.
  CountedBlock::alive = 0;
  auto app = std::make_unique<TApplication>(TBackendKind::Headless);
  auto w = std::make_unique<TWinControl>();
  HWND h = w->Handle();
  PostMessage(h, MsgWork, 0, MakeBlock<CountedBlock>(1));
  EXPECT_EQ(CountedBlock::alive, 1);
  // Ending the application frees the block still queued for a window that is still alive.
  app.reset();
  EXPECT_EQ(CountedBlock::alive, 0);
  // After the end, posts are refused and their blocks freed; sends return 0.
  EXPECT_FALSE(PostMessage(h, MsgWork, 0, MakeBlock<CountedBlock>(2)));
  EXPECT_EQ(SendMessage(h, MsgWork), 0);
  EXPECT_EQ(CountedBlock::alive, 0);
  w.reset();
}


// A backend whose wake-up from a posting thread takes a while, to hold a post between queueing
// its message and waking the loop: the application must not end under that wake-up.
std::atomic<bool> gSlowBackendGone{false}, gWakeStarted{false}, gGoneDuringWake{false};

class TSlowWakeBackend : public TBackend {
 public:
  // The flag tells a waking thread that this object has been destroyed.
  ~TSlowWakeBackend() override { gSlowBackendGone = true; }
  const char* Name() const override { return "slow wake"; }
  std::unique_ptr<TFormPeer> CreateFormPeer(TForm&) override { return nullptr; }
  std::unique_ptr<TWidgetPeer> CreateHostPeer(TWinControl&, TWidgetPeer&) override { return nullptr; }
  std::unique_ptr<TEditPeer> CreateEditPeer(TEdit&, TWidgetPeer&) override { return nullptr; }
  std::unique_ptr<TSocketPeer> CreateSocketPeer(TEmbedSocket&, TWidgetPeer&) override { return nullptr; }
  std::unique_ptr<TWidgetPeer> CreateNativePeer(TNativeControl&, TWidgetPeer&) override { return nullptr; }
  std::uint64_t Now() override { return 0; }
  // Spins for up to 500 ms, checking the flag every millisecond. It returns early only if the
  // backend is destroyed meanwhile.
  void RequestDispatch() override {
    gWakeStarted = true;
    // Only globals from here on: if the application ends meanwhile, this object is gone.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
      if (gSlowBackendGone) {
        gGoneDuringWake = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void ScheduleTimers(std::uint64_t) override {}
  void RequestFlush() override {}
  void Iterate(bool) override {}
  void Wake() override {}
  void ShowHint(const std::string&, TPoint, const TFont&) override {}
  void HideHint() override {}
  void SetClipboardText(const std::string&) override {}
  std::string ClipboardText() override { return {}; }
  TRect WorkArea() override { return {0, 0, 800, 600}; }
  TPoint CursorPos() override { return {}; }
  bool LeftButtonDown() override { return false; }
};

TEST(MessagesEnd, TheApplicationDoesNotEndUnderAWorkerWakingItsLoop) {
  gSlowBackendGone = gWakeStarted = gGoneDuringWake = false;
  auto app = std::make_unique<TApplication>(std::make_unique<TSlowWakeBackend>());
  auto w = std::make_unique<TWinControl>();
  const HWND h = w->Handle();
  // The worker's post goes on to wake the loop through RequestDispatch, which holds it there.
  std::thread worker([h] { PostMessage(h, MsgWork); });
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gWakeStarted && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(gWakeStarted);
  // gGoneDuringWake stays false only if ending the application waits for the worker's wake-up to
  // finish.
  app.reset();  // the window thread ends the application while the worker is still waking it
  worker.join();
  EXPECT_FALSE(gGoneDuringWake) << "the backend was destroyed while a post was waking it";
  w.reset();
}

}  // namespace vcltest
