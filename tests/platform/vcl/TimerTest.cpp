// Timers on the injected clock.
#include "VclTestSupport.h"

namespace vcltest {
namespace {

using namespace vcl;
namespace hl = vcl::headless;

using TimerTest = HeadlessTest;

// No call enables the timer, so it runs from construction; AdvanceTime fires each tick at its own
// due time, so the handler sees Now() as 1000, 2000 and 3000 rather than the 3500 reached after
// the last advance.
TEST_F(TimerTest, FiresEveryIntervalOfTheInjectedClock) {
  TTimer t;
  t.SetInterval(1000);
  std::vector<std::uint64_t> at;
  std::uint64_t start = hl::Now();
  t.OnTimer = [&](TObject* s) {
    EXPECT_EQ(s, &t);
    at.push_back(hl::Now() - start);
  };
  hl::AdvanceTime(999);
  EXPECT_TRUE(at.empty());
  hl::AdvanceTime(1);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{1000}));
  hl::AdvanceTime(2500);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{1000, 2000, 3000}));
}

// Disabling inside the handler stops it after its first due time at 5000; otherwise the 60000 ms
// would give twelve ticks.
TEST_F(TimerTest, OneShotByDisablingInTheHandler) {
  TTimer t;
  t.SetInterval(5000);
  int fired = 0;
  t.OnTimer = [&](TObject*) {
    t.SetEnabled(false);
    ++fired;
  };
  hl::AdvanceTime(60000);
  EXPECT_EQ(fired, 1);
  t.SetEnabled(true);  // counts afresh from now
  // Re-enabled at 60000, the next due time is 65000, so 4999 ms later nothing has fired yet.
  hl::AdvanceTime(4999);
  EXPECT_EQ(fired, 1);
  hl::AdvanceTime(1);
  EXPECT_EQ(fired, 2);
}

// Due times from both timers merge in time order: 300, 500, 600, 900, 1000; fast's next at 1200
// lies past the advance.
TEST_F(TimerTest, TimersFireInTheOrderTheyFallDue) {
  TTimer slow, fast;
  slow.SetInterval(500);
  fast.SetInterval(300);
  std::vector<std::string> log;
  std::uint64_t start = hl::Now();
  slow.OnTimer = [&](TObject*) { log.push_back("slow@" + std::to_string(hl::Now() - start)); };
  fast.OnTimer = [&](TObject*) { log.push_back("fast@" + std::to_string(hl::Now() - start)); };
  hl::AdvanceTime(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"fast@300", "slow@500", "fast@600", "fast@900", "slow@1000"}));
}

// Each stays silent for its own reason: off keeps its interval but is disabled, zero stays enabled
// with interval 0.
TEST_F(TimerTest, DisabledOrZeroIntervalNeverFires) {
  TTimer off, zero;
  int fired = 0;
  off.SetEnabled(false);
  zero.SetInterval(0);
  off.OnTimer = zero.OnTimer = [&](TObject*) { ++fired; };
  hl::AdvanceTime(100000);
  EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, ChangingTheIntervalRestartsTheCount) {
  TTimer t;
  int fired = 0;
  t.OnTimer = [&](TObject*) { ++fired; };
  hl::AdvanceTime(900);
  // The 900 ms that have already passed do not count toward the new interval, so the first tick
  // comes 400 ms from here.
  t.SetInterval(400);
  hl::AdvanceTime(399);
  EXPECT_EQ(fired, 0);
  hl::AdvanceTime(1);
  EXPECT_EQ(fired, 1);
}

// Both fall due at 100; self's handler frees both, so other must be dropped from the pending ticks
// and never fire, and nothing may touch self afterward.
TEST_F(TimerTest, ATimerMayFreeItselfOrAnotherInItsHandler) {
  auto self = std::make_unique<TTimer>();
  auto other = std::make_unique<TTimer>();
  self->SetInterval(100);
  other->SetInterval(100);  // due at the same time, after self
  int otherFired = 0;
  self->OnTimer = [&](TObject*) {
    other.reset();
    self.reset();
  };
  other->OnTimer = [&](TObject*) { ++otherFired; };
  hl::AdvanceTime(1000);
  EXPECT_FALSE(self);
  EXPECT_EQ(otherFired, 0);
}

TEST_F(TimerTest, PostedMessagesRunBetweenTicks) {
  TWinControl w;
  TTimer t;
  t.SetInterval(100);
  std::vector<std::string> log;
  w.SetMessageHandler(WM_USER + 1, [&](TMessage&) { log.push_back("msg"); });
  t.OnTimer = [&](TObject*) {
    log.push_back("tick");
    // Only the first tick posts, because the log then holds one entry; the message is handled
    // before the tick at 200, which gives the interleaved log.
    if (log.size() == 1) PostMessage(w.Handle(), WM_USER + 1);
  };
  hl::AdvanceTime(200);
  EXPECT_EQ(log, (std::vector<std::string>{"tick", "msg", "tick"}));
}

}  // namespace
}  // namespace vcltest
