// The batching rule of the shell's notifications on a clock the test sets: the pump makes a pass
// whenever a record arrives or a batch falls due, and otherwise every 50 ms; each pass takes
// what is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "shell/uMainThread.h"

namespace {

// A status text of tab 1 unless said otherwise: a record the window shows, and no title.
struct TArrival {
  uint32_t At;
  int32_t MainMsg = IPC_URLStatusBar;
  int32_t Tab = 1;
  bool StandIn = false;  // a title standing in for the page's own (its address)
};

struct TPost {
  uint32_t At;
  std::vector<int32_t> Events;  // arrival numbers (carried in DataSize, which the batcher never reads)
};

// Runs the pump's passes over arrivals (ms from base, ascending) until the horizon.
std::vector<TPost> RunPump(const std::vector<TArrival>& arrivals, uint32_t base = 0,
                           uint32_t horizon = 10000) {
  TFrmBatcher batcher;
  std::vector<TPost> posts;
  size_t next = 0;
  uint32_t nextPass = 0;
  for (uint32_t t = 0; t <= horizon; ++t) {
    bool arrived = false;
    for (; next < arrivals.size() && arrivals[next].At == t; ++next) {
      TOutPacketed h = MakeOutPacketed(arrivals[next].MainMsg, arrivals[next].Tab);
      h.DataSize = static_cast<int32_t>(next);
      batcher.Add(h, base + t, arrivals[next].StandIn);
      arrived = true;
    }
    if (!arrived && t != nextPass) continue;
    if (auto batch = batcher.Take(base + t)) {
      TPost p{t, {}};
      for (const TFrmBuffer& f : *batch) p.Events.push_back(f.pOutpacket.DataSize);
      posts.push_back(std::move(p));
    }
    // The pump's wait after a pass: the cycle, or less when a batch falls due sooner.
    nextPass = t + std::max<uint32_t>(1, batcher.WaitMs(base + t, TMainThread::kCycleMs));
  }
  return posts;
}

std::vector<TArrival> Every(uint32_t from, uint32_t step, int count, int32_t msg = IPC_URLStatusBar) {
  std::vector<TArrival> v;
  for (int i = 0; i < count; ++i) v.push_back({from + step * static_cast<uint32_t>(i), msg});
  return v;
}

std::vector<TArrival> Join(std::vector<TArrival> a, const std::vector<TArrival>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::stable_sort(a.begin(), a.end(), [](const TArrival& x, const TArrival& y) { return x.At < y.At; });
  return a;
}

constexpr uint32_t G = TFrmBatcher::kGatherMs;
constexpr uint32_t I = TFrmBatcher::kIntervalMs;

}  // namespace

TEST(FrmBatch, ArrivalTimesGiveTheseBatches) {
  struct {
    const char* name;
    std::vector<TArrival> arrivals;
    std::vector<uint32_t> postAt;       // ticks of the posts
    std::vector<size_t> postSizes;      // events in each
    uint32_t base = 0;                  // where the tick count stands at time 0
  } cases[] = {
      {"one event on a quiet link goes out after the gathering time", {{1000}}, {1000 + G}, {1}},
      {"the first event of the run likewise", {{0}}, {G}, {1}},
      {"events within the gathering time go together", {{0}, {10}, {G - 1}}, {G}, {3}},
      {"a title on a quiet link goes out at once", {{1000, IPC_URLTitle}}, {1000}, {1}},
      {"a title ends the gathering; what follows waits for the interval",
       {{0}, {10, IPC_URLTitle}, {12}}, {10, 10 + I}, {2, 1}},
      {"a second title of the load after a post waits for the interval like the rest",
       {{0, IPC_URLTitle}, {200, IPC_URLTitle}}, {0, I}, {1, 1}},
      // The first title of a load goes out at once, whatever the interval.
      {"a load's first title after a post goes out at once with what waited",
       {{0}, {100, IPC_StartURL}, {120}, {130, IPC_URLTitle}, {140}}, {G, 130, 130 + I}, {1, 3, 1}},
      {"another tab's first title likewise", {{0, IPC_URLTitle}, {200, IPC_URLTitle, 2}}, {0, 200}, {1, 1}},
      {"a title after the load completed is the next load's first",
       {{0, IPC_URLTitle}, {100, IPC_DownloadComplete}, {700, IPC_URLTitle}, {800, IPC_URLTitle}},
       {0, I, 700, 700 + I}, {1, 1, 1, 1}},
      {"a title standing in for the page's as its load begins is not the load's first",
       {{0, IPC_URLTitle}, {100, IPC_DownloadComplete}, {700, IPC_URLTitle, 1, true}, {703, IPC_URLTitle}},
       {0, I, 703}, {1, 1, 2}},
      {"titles changing all the time: one at once, then one batch each interval",
       Every(0, 50, 25, IPC_URLTitle), {0, I, 2 * I, 3 * I}, {1, 10, 10, 4}},
      {"two events 600 ms apart: two posts", {{0}, {600}}, {G, 600 + G}, {1, 1}},
      {"an event 200 ms after a post waits for the interval", {{0}, {G + 200}}, {G, G + I}, {1, 1}},
      {"an event just before the interval ends still gathers", {{0}, {G + I - 10}}, {G, G + I - 10 + G},
       {1, 1}},
      {"a burst of 50 in 100 ms: the first gathered at once, one batch of the rest",
       Every(1000, 2, 50), {1000 + G, 1000 + G + I}, {G / 2 + 1, 50 - (G / 2 + 1)}},
      {"events every 100 ms: a batch every 500 ms", Every(0, 100, 12), {G, G + I, G + 2 * I, G + 3 * I},
       {1, 5, 5, 1}},
      // The login and progress show nothing: they open no batch of their own.
      {"a login alone goes out after the interval", {{100, IPC_Login}}, {100 + I}, {1}},
      {"a login alone takes no turn: what the window shows next is not held back",
       {{100, IPC_Login}, {650}}, {100 + I, 650 + G}, {1, 1}},
      {"nor does progress after a post", {{0}, {100, IPC_ProgressPos}, {700}}, {G, 600, 700 + G}, {1, 1, 1}},
      {"a login travels with the first record shown after it", {{100, IPC_Login}, {300}}, {300 + G}, {2}},
      {"a load's first events go out with its title",
       Join(Every(0, 20, 10, IPC_ProgressPos),
            {{250, IPC_URLAddress}, {251, IPC_ToolBarForward}, {251, IPC_ToolBarBack}, {262, IPC_URLTitle}}),
       {262}, {14}},
      {"the same across the wrap of the tick count", {{0}, {200}, {900}}, {G, G + I, G + 2 * I},
       {1, 1, 1}, 0xFFFFFF00u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TPost> posts = RunPump(c.arrivals, c.base);
    ASSERT_EQ(posts.size(), c.postAt.size());
    for (size_t i = 0; i < posts.size(); ++i) {
      EXPECT_EQ(posts[i].At, c.postAt[i]) << "post " << i;
      EXPECT_EQ(posts[i].Events.size(), c.postSizes[i]) << "post " << i;
    }
  }
}

TEST(FrmBatch, NoEventIsLostOrReorderedNoTwoPostsWithinTheIntervalNoneLate) {
  // Irregular arrivals of shown and passed-over records of two tabs: bursts, gaps just under and
  // over the interval, single stragglers, loads starting and ending.
  std::vector<TArrival> arrivals = Every(0, 1, 30);
  for (uint32_t t : {480u, 510u, 990u, 1001u, 1499u, 2100u, 2101u, 2650u, 3300u}) arrivals.push_back({t});
  for (uint32_t t : {700u, 1700u, 2600u, 3900u, 6000u}) arrivals.push_back({t, IPC_ProgressPos});
  for (uint32_t t : {5u, 1000u, 2102u, 4100u, 4101u, 5000u}) arrivals.push_back({t, IPC_URLTitle});
  for (uint32_t t : {20u, 2090u, 4300u}) arrivals.push_back({t, IPC_URLTitle, 2});
  for (uint32_t t : {2000u, 4050u}) arrivals.push_back({t, IPC_StartURL});
  for (uint32_t t : {2095u, 4200u}) arrivals.push_back({t, IPC_DownloadComplete, 2});
  for (uint32_t t : {1200u, 3000u}) arrivals.push_back({t, IPC_Login, 0});
  for (const TArrival& a : Every(4000, 7, 80, IPC_URLStatusBar)) arrivals.push_back(a);
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const TArrival& x, const TArrival& y) { return x.At < y.At; });
  // The titles that are the first of their tab's load.
  std::vector<bool> loadFirst(arrivals.size());
  std::map<int32_t, bool> titled;
  for (size_t i = 0; i < arrivals.size(); ++i) {
    const TArrival& a = arrivals[i];
    if (a.MainMsg == IPC_StartURL || a.MainMsg == IPC_DownloadComplete) titled[a.Tab] = false;
    if (a.MainMsg == IPC_URLTitle) loadFirst[i] = !std::exchange(titled[a.Tab], true);
  }
  const std::vector<TPost> posts = RunPump(arrivals);

  std::vector<int32_t> seen;
  bool turnTaken = false;
  uint32_t lastTurn = 0;  // the last post that carried something the window shows
  size_t firstTitles = 0;
  for (size_t i = 0; i < posts.size(); ++i) {
    bool shows = false, holdsFirstTitle = false;
    for (int32_t e : posts[i].Events) {
      seen.push_back(e);
      const TArrival& a = arrivals[static_cast<size_t>(e)];
      shows = shows || WindowShowsNotification(a.MainMsg);
      const uint32_t late = posts[i].At - a.At;
      // Any record: the interval and the gathering time at most; a load's first title: none.
      EXPECT_LE(late, I + G) << "event " << e;
      if (loadFirst[static_cast<size_t>(e)]) {
        holdsFirstTitle = true;
        ++firstTitles;
        EXPECT_EQ(late, 0u) << "first title " << e;
      }
      const bool quiet = !turnTaken || a.At - lastTurn >= I;
      if (quiet && e == posts[i].Events.front() && WindowShowsNotification(a.MainMsg)) {
        EXPECT_LE(late, G) << "event " << e << " after a quiet interval";
      }
    }
    if (!shows) continue;  // passed-over records alone take no turn
    if (turnTaken && !holdsFirstTitle) EXPECT_GE(posts[i].At - lastTurn, I) << "post " << i;
    turnTaken = true;
    lastTurn = posts[i].At;
  }
  EXPECT_EQ(firstTitles, 5u);
  std::vector<int32_t> expected(arrivals.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int32_t>(i);
  EXPECT_EQ(seen, expected);
}

TEST(FrmBatch, NothingGatheredNothingPostedAndNoEarlyWakes) {
  TFrmBatcher batcher;
  EXPECT_EQ(batcher.Take(0), nullptr);
  EXPECT_EQ(batcher.Take(100000), nullptr);
  EXPECT_EQ(batcher.WaitMs(0, 50), 50u);
  // The wait ends exactly when the batch can be taken, not before.
  batcher.Add(MakeOutPacketed(IPC_URLStatusBar, 1), 1000);
  EXPECT_EQ(batcher.WaitMs(1000, 50), G);
  EXPECT_EQ(batcher.Take(1000 + G - 1), nullptr);
  EXPECT_EQ(batcher.WaitMs(1000 + G - 1, 50), 1u);
  EXPECT_EQ(batcher.WaitMs(1000 + G, 50), 0u);
  EXPECT_NE(batcher.Take(1000 + G), nullptr);
}
