// The batching rule of the shell's notifications on a clock the test sets: the pump makes a pass
// whenever a record arrives and otherwise every 50 ms, and each pass takes what is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/uMainThread.h"

namespace {

struct TPost {
  uint32_t At;
  std::vector<int32_t> Events;  // TabIDs, which number the events in arrival order
};

// Runs the pump's passes over arrivals (ms from base, ascending) until every event has gone out
// or the horizon has passed.
std::vector<TPost> RunPump(const std::vector<uint32_t>& arrivals, uint32_t base = 0,
                           uint32_t horizon = 10000) {
  TFrmBatcher batcher;
  std::vector<TPost> posts;
  size_t next = 0;
  uint32_t lastPass = 0;
  auto pass = [&](uint32_t t) {
    lastPass = t;
    if (auto batch = batcher.Take(base + t)) {
      TPost p{t, {}};
      for (const TFrmBuffer& f : *batch) p.Events.push_back(f.pOutpacket.TabID);
      posts.push_back(std::move(p));
    }
  };
  for (uint32_t t = 0; t <= horizon; ++t) {
    bool arrived = false;
    for (; next < arrivals.size() && arrivals[next] == t; ++next) {
      batcher.Add(MakeOutPacketed(IPC_URLTitle, static_cast<int32_t>(next)));
      arrived = true;
    }
    // A new record wakes the pump at once; otherwise the 50 ms cycle.
    if (arrived || t - lastPass >= TMainThread::kCycleMs) pass(t);
  }
  return posts;
}

std::vector<uint32_t> Every(uint32_t from, uint32_t step, int count) {
  std::vector<uint32_t> v;
  for (int i = 0; i < count; ++i) v.push_back(from + step * static_cast<uint32_t>(i));
  return v;
}

}  // namespace

TEST(FrmBatch, ArrivalTimesGiveTheseBatches) {
  struct {
    const char* name;
    std::vector<uint32_t> arrivals;
    std::vector<uint32_t> postAt;       // ticks of the posts
    std::vector<size_t> postSizes;      // events in each
    uint32_t base = 0;                  // where the tick count stands at time 0
  } cases[] = {
      {"one event on a quiet link goes out at once", {1000}, {1000}, {1}},
      {"the first event of the run goes out at once", {0}, {0}, {1}},
      {"two events 600 ms apart: two immediate posts", {0, 600}, {0, 600}, {1, 1}},
      {"an event 200 ms after a post waits for the interval", {0, 200}, {0, 500}, {1, 1}},
      // Its arrival starts the pump's 50 ms cycle again: the next pass is at 549.
      {"an event 499 ms after a post waits one cycle", {0, 499}, {0, 549}, {1, 1}},
      {"an event 500 ms after a post goes out at once", {0, 500}, {0, 500}, {1, 1}},
      // The last arrives at 1098; the passes after it fall at 1148, ..., 1548.
      {"a burst of 50 in 100 ms: one at once, one batch of the rest", Every(1000, 2, 50),
       {1000, 1548}, {1, 49}},
      {"events every 100 ms: a batch every 500 ms", Every(0, 100, 12), {0, 500, 1000, 1500},
       {1, 5, 5, 1}},
      {"the same across the wrap of the tick count", {0, 200, 900}, {0, 500, 1000}, {1, 1, 1},
       0xFFFFFF00u},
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
  // Irregular arrivals: bursts, gaps just under and over the interval, single stragglers.
  std::vector<uint32_t> arrivals = Every(0, 1, 30);
  for (uint32_t t : {480u, 510u, 990u, 1001u, 1499u, 2100u, 2101u, 2650u, 3300u}) arrivals.push_back(t);
  for (uint32_t t : Every(4000, 7, 80)) arrivals.push_back(t);
  std::sort(arrivals.begin(), arrivals.end());
  const std::vector<TPost> posts = RunPump(arrivals);

  std::vector<int32_t> seen;
  for (size_t i = 0; i < posts.size(); ++i) {
    if (i > 0) EXPECT_GE(posts[i].At - posts[i - 1].At, TFrmBatcher::kIntervalMs) << "post " << i;
    for (int32_t e : posts[i].Events) {
      seen.push_back(e);
      const uint32_t late = posts[i].At - arrivals[static_cast<size_t>(e)];
      // The interval and at most one cycle of the pump.
      EXPECT_LE(late, TFrmBatcher::kIntervalMs + TMainThread::kCycleMs) << "event " << e;
      const bool quiet = i == 0 || arrivals[static_cast<size_t>(e)] - posts[i - 1].At >= TFrmBatcher::kIntervalMs;
      if (quiet && e == posts[i].Events.front()) {
        EXPECT_LE(late, TMainThread::kCycleMs) << "event " << e << " after a quiet interval";
      }
    }
  }
  std::vector<int32_t> expected(arrivals.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int32_t>(i);
  EXPECT_EQ(seen, expected);
}

TEST(FrmBatch, NothingGatheredNothingPosted) {
  TFrmBatcher batcher;
  EXPECT_EQ(batcher.Take(0), nullptr);
  EXPECT_EQ(batcher.Take(100000), nullptr);
}
