// The listener's rules for connections that have not logged in, on the test's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/uLoginGate.h"

namespace {

// The header is built with size 0 and DataSize is then overwritten, so a case can declare any
// size, including the negative and over-limit ones below.
TOutPacketed Header(uint16_t msg, int32_t size) {
  TOutPacketed h = MakeOutPacketed(msg, 0, SIGN_IPC);
  h.DataSize = size;
  return h;
}

using V = TLoginGate::TVerdict;

}  // namespace

// What each frame does to a connection, before and after its login.
TEST(LoginGate, FramesBeforeAndAfterLogin) {
  // loggedIn and refused set the gate's state before the one frame is judged. The login cases mark
  // the limit: 1024 bytes gives Login, and 1025 gives Close.
  struct Case {
    const char* name;
    bool loggedIn;
    bool refused;
    uint16_t msg;
    int32_t size;
    V verdict;
  };
  const Case cases[] = {
      {"keep-alive before login", false, false, IPC_Hit, 0, V::Pass},
      {"login of 1024 bytes", false, false, IPC_Login, 1024, V::Login},
      {"empty login", false, false, IPC_Login, 0, V::Login},
      {"login of 1025 bytes", false, false, IPC_Login, 1025, V::Close},
      {"login of a negative size", false, false, IPC_Login, -1, V::Close},
      {"new tab before login", false, false, IPC_NewURL, 40, V::Close},
      {"title before login", false, false, IPC_URLTitle, 40, V::Close},
      {"title after login", true, false, IPC_URLTitle, 40, V::Pass},
      {"large event after login", true, false, IPC_NewURL, 30000, V::Pass},
      {"login again after login", true, false, IPC_Login, 3000, V::Login},
      {"keep-alive after a refused login", false, true, IPC_Hit, 0, V::Close},
      {"login after a refused login", false, true, IPC_Login, 40, V::Close},
  };
  // A fresh gate per case keeps one case's state out of the next. Handle 1000 is admitted at time
  // 0 and judged at the same clock.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLoginGate gate;
    ASSERT_TRUE(gate.Admit(1000, 0));
    if (c.loggedIn) gate.LoggedIn(1000);
    if (c.refused) gate.Refused(1000);
    EXPECT_EQ(gate.Frame(1000, Header(c.msg, c.size)), c.verdict);
  }
}

// The time-out, and who is counted as waiting, as a sequence of steps on one clock.
TEST(LoginGate, WaitingConnectionsTimeOutAndCountTowardsTheCap) {
  // Every step shares one gate, so the steps depend on their order. Each runs act, then takes the
  // expired handles at now, then checks the waiting count.
  struct Step {
    const char* what;
    uint32_t now;
    std::function<void(TLoginGate&)> act;
    std::vector<int32_t> expired;  // TakeExpired(now) after the act
    size_t waiting;
  };
  const Step steps[] = {
      {"sixteen arrive", 0,
       [](TLoginGate& g) {
         for (int32_t h = 1000; h < 1016; ++h) ASSERT_TRUE(g.Admit(h, 0));
       },
       {}, 16},
      {"the 17th is refused", 10, [](TLoginGate& g) { EXPECT_FALSE(g.Admit(1016, 10)); }, {}, 16},
      {"one logs in, a place opens", 100,
       [](TLoginGate& g) {
         // Logging in removes 1000 from the waiting count, so 1017 fits. That brings the count
         // back to 16, so 1018 is refused.
         g.LoggedIn(1000);
         EXPECT_TRUE(g.Admit(1017, 100));
         EXPECT_FALSE(g.Admit(1018, 100));
       },
       {}, 16},
      {"one closes by itself", 200, [](TLoginGate& g) { g.Closed(1001); }, {}, 15},
      {"just before 5 s nothing expires", 4999, [](TLoginGate&) {}, {}, 15},
      {"at 5 s the first fourteen expire", 5000, [](TLoginGate&) {},
       {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015}, 1},
      {"the late one expires 5 s after its arrival", 5100, [](TLoginGate&) {}, {1017}, 0},
      {"the logged-in one never expires", 60000, [](TLoginGate& g) { EXPECT_TRUE(g.IsLoggedIn(1000)); },
       {}, 0},
  };
  TLoginGate gate;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(gate);
    // Sorting makes the comparison independent of the order in which TakeExpired returns handles.
    std::vector<int32_t> expired = gate.TakeExpired(s.now);
    std::sort(expired.begin(), expired.end());
    EXPECT_EQ(expired, s.expired);
    EXPECT_EQ(gate.Waiting(), s.waiting);
  }
}

// The page host's own connection takes a place even when every place is held; it counts and
// expires like the others, so the cap still holds for the rest.
TEST(LoginGate, ThePageHostIsAdmittedPastAFullCap) {
  TLoginGate gate;
  for (int32_t h = 1000; h < 1016; ++h) ASSERT_TRUE(gate.Admit(h, 0));
  EXPECT_FALSE(gate.Admit(1016, 10));
  // AdmitHost passes the cap, so 17 are waiting and 1018 is still refused. At 5020, the sixteen
  // admitted at 0 and host 1019, admitted at 20, have each waited 5000, so 17 expire.
  gate.AdmitHost(1017, 10);
  EXPECT_EQ(gate.Waiting(), 17u);
  EXPECT_FALSE(gate.Admit(1018, 20));
  gate.LoggedIn(1017);
  EXPECT_TRUE(gate.IsLoggedIn(1017));
  EXPECT_EQ(gate.Waiting(), 16u);
  gate.AdmitHost(1019, 20);
  std::vector<int32_t> expired = gate.TakeExpired(5020);
  EXPECT_EQ(expired.size(), 17u);
  EXPECT_EQ(gate.Waiting(), 0u);
}

// At 0xFFFFFF10 only 16 have passed. At 5 the clock is below the arrival time: the unsigned
// difference is only 261, yet the test expects the handle to expire.
TEST(LoginGate, AClockThatWrappedCountsAsTimedOut) {
  TLoginGate gate;
  ASSERT_TRUE(gate.Admit(1000, 0xFFFFFF00u));
  EXPECT_EQ(gate.TakeExpired(0xFFFFFF10u), std::vector<int32_t>{});
  EXPECT_EQ(gate.TakeExpired(5), std::vector<int32_t>{1000});
}

TEST(LoginGate, AClosedHandleStartsAfresh) {
  TLoginGate gate;
  ASSERT_TRUE(gate.Admit(1000, 0));
  // Refused reports true only the first time for a handle.
  EXPECT_TRUE(gate.Refused(1000));
  EXPECT_FALSE(gate.Refused(1000));  // told once
  // Closed drops the refusal, so the reused handle is admitted and may log in again, where a
  // refused one would be closed.
  gate.Closed(1000);
  ASSERT_TRUE(gate.Admit(1000, 10));
  EXPECT_EQ(gate.Frame(1000, Header(IPC_Login, 40)), V::Login);
}
