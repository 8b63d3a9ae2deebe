// The grace a page host's engine processes get after the host ended, on the test's own ticks.
#include <gtest/gtest.h>

#include <set>

#include "shell/uHostGroups.h"

namespace {

constexpr uint32_t kGrace = 1000;

}  // namespace

// Seen ended at each tick (even, odd, 0, just before the wrap) and asked again in the same
// millisecond, just before the grace is over and when it is: due only at the last.
TEST(HostGroups, GraceHoldsFromAnyTick) {
  for (uint32_t seen : {1000u, 1001u, 0u, 0xFFFFFFFFu, 0xFFFFFF00u}) {
    SCOPED_TRACE(seen);
    THostGroups groups;
    std::set<int32_t> running{7};
    const auto runs = [&](int32_t g) { return running.count(g) > 0; };
    groups.Add(5);
    groups.Add(7);
    EXPECT_TRUE(groups.TakeDue(seen, kGrace, [](int32_t) { return true; }).empty());
    EXPECT_TRUE(groups.TakeDue(seen, kGrace, runs).empty()) << "seen ended now";
    EXPECT_TRUE(groups.TakeDue(seen, kGrace, runs).empty()) << "again in the same millisecond";
    EXPECT_TRUE(groups.TakeDue(seen + kGrace - 1, kGrace, runs).empty());
    EXPECT_EQ(groups.TakeDue(seen + kGrace, kGrace, runs), std::vector<int32_t>{5});
    EXPECT_FALSE(groups.Watches(5));
    EXPECT_TRUE(groups.Watches(7)) << "a host that runs is watched on";
  }
}
