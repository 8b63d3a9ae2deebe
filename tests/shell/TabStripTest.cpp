// The tab strip's arithmetic: capacity, tab widths and the new-tab button's place.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "shell/uTabStrip.h"

namespace {

// The shipped skin's strip: margins 6 and 56, gap 4, new-tab button 24 wide. A window 890
// wide leaves 800 pixels for tabs.
const TTabStripSkin kSkin{6, 56, 4, 38, 24};
constexpr int kWindow = 890;

std::vector<int> Widths(const TTabStripLayout& l) {
  std::vector<int> w;
  for (const TTabPlace& p : l.Tabs)
    if (p.Visible) w.push_back(p.Width);
  return w;
}

}  // namespace

TEST(TabStrip, CapacityAt800Pixels) {
  EXPECT_EQ(GetAllTabWidth(kWindow, kSkin), 800);
  const TTabCapacity c = GetMaxMinTabCount(kWindow, kSkin);
  EXPECT_EQ(c.TotalTabWidth, 800);
  EXPECT_EQ(c.MaxTabCount, 10);
  EXPECT_EQ(c.MinTabCount, 4);
}

TEST(TabStrip, WidthsAndNewTabButtonAt800Pixels) {
  struct {
    int tabs, leftTabPos;
    std::vector<int> widths;
    bool addAtRightEnd;
  } cases[] = {
      {1, 0, {200}, false},
      {2, 0, {200, 200}, false},
      {4, 0, {200, 200, 200, 200}, false},
      {5, 0, {160, 160, 160, 160, 160}, true},
      // 800 div 7 = 114; 8 x 114 > 800, so the button goes right and the last tab reaches it.
      {7, 0, {114, 114, 114, 114, 114, 114, 116}, true},
      {10, 0, std::vector<int>(10, 80), true},
      // Eleven tabs: ten visible from the second one.
      {11, 1, std::vector<int>(10, 80), true},
  };
  for (auto& c : cases) {
    const TTabStripLayout l = LayoutTabStrip(kWindow, kSkin, c.tabs, c.leftTabPos);
    EXPECT_EQ(Widths(l), c.widths) << c.tabs << " tabs";
    EXPECT_EQ(l.AddAtRightEnd, c.addAtRightEnd) << c.tabs << " tabs";
    const int total = std::accumulate(c.widths.begin(), c.widths.end(), 0);
    if (c.addAtRightEnd) {
      // The button at the strip's right end; the tabs fill the 800 pixels.
      EXPECT_EQ(l.AddLeft, kWindow - 56 - 24) << c.tabs;
      EXPECT_EQ(total, 800) << c.tabs;
    } else {
      EXPECT_EQ(l.AddLeft, 6 + total + 4) << c.tabs;
    }
    EXPECT_EQ(l.AddTop, 38);
    EXPECT_EQ(l.EndX, 6 + total);
    // Visible tabs sit edge to edge from the left margin.
    int x = 6;
    for (const TTabPlace& p : l.Tabs) {
      if (!p.Visible) continue;
      EXPECT_EQ(p.Left, x);
      x += p.Width;
    }
  }
  EXPECT_FALSE(LayoutTabStrip(kWindow, kSkin, 11, 1).Tabs[0].Visible);
}

TEST(TabStrip, FullStripSpreadsTheRemainderOverTheFirstTabs) {
  // 805 pixels, ten tabs of 80: the five pixels left go one each to the first five.
  const TTabStripLayout l = LayoutTabStrip(kWindow + 5, kSkin, 10, 0);
  std::vector<int> expected{81, 81, 81, 81, 81, 80, 80, 80, 80, 80};
  EXPECT_EQ(Widths(l), expected);
}

TEST(TabStrip, SkinWithLessThanOneTabStillHoldsOneAndNeverDividesByZero) {
  for (int window : {90 + 79, 90, 40, 0}) {
    const TTabCapacity c = GetMaxMinTabCount(window, kSkin);
    EXPECT_EQ(c.MaxTabCount, 1) << window;
    EXPECT_GE(c.TotalTabWidth, 0) << window;
    const TTabStripLayout l = LayoutTabStrip(window, kSkin, 3, 0);
    EXPECT_EQ(Widths(l).size(), 1u) << window;
    EXPECT_GE(Widths(l)[0], 0) << window;
  }
  // A zero minimum width is not a divisor either.
  EXPECT_EQ(GetMaxMinTabCount(kWindow, kSkin, 0, 0).MaxTabCount, 800);
}

TEST(TabStrip, NoTabsPutTheButtonAfterTheMargin) {
  const TTabStripLayout l = LayoutTabStrip(kWindow, kSkin, 0, 0);
  EXPECT_TRUE(l.Tabs.empty());
  EXPECT_EQ(l.AddLeft, 6 + 4);
  EXPECT_FALSE(l.AddAtRightEnd);
}

// The first visible tab after the strip's capacity changed (14 tabs: 14 fit maximised at 1280
// pixels, 10 at 800, 8 at the 800-pixel window).
TEST(TabStrip, FitLeftTabPosKeepsTheTabOnShowInTheStrip) {
  struct {
    int tabs, left, hot, capacity, expected;
  } cases[] = {
      {14, 0, 13, 10, 4},  // restored: the last tab on show is the strip's last
      {14, 0, 11, 8, 4},
      {14, 0, 0, 10, 0},   // on show at the start: nothing moves
      {14, 0, 5, 10, 0},   // still inside
      {14, 4, 13, 14, 0},  // maximised: all fit, none hidden at the left
      {14, 4, 6, 10, 4},   // scrolled, the one on show inside: kept as scrolled
      {14, 4, 2, 10, 2},   // scrolled past the one on show: back to it
      {20, 12, 19, 10, 10},  // scrolled beyond what the strip needs: the last ten
      {3, 0, 2, 10, 0},
      {1, 0, 0, 1, 0},
      {0, 3, 0, 10, 0},    // no tabs
      {14, 0, 13, 0, 13},  // a strip of no room still holds one tab: the one on show
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitLeftTabPos(c.tabs, c.left, c.hot, c.capacity), c.expected)
        << c.tabs << " tabs, left " << c.left << ", hot " << c.hot << ", capacity " << c.capacity;
}
