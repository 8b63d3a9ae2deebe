/*
 * Pure arithmetic for the tab strip: capacity from the window width, the first visible tab, and
 * the place and width of each visible tab and of the new-tab button. Nothing here touches a
 * control or keeps state.
 */
#include "shell/uTabStrip.h"

#include <algorithm>

int GetAllTabWidth(int WindowWidth, const TTabStripSkin& skin) {
  return WindowWidth - skin.LeftMargin - skin.RightMargin - skin.AddGap - skin.AddWidth;
}

TTabCapacity GetMaxMinTabCount(int WindowWidth, const TTabStripSkin& skin, int MinTabWidth, int MaxTabWidth) {
  TTabCapacity c;
  c.TotalTabWidth = std::max(0, GetAllTabWidth(WindowWidth, skin));
  // Example: a 1000-pixel window with margins 10 and 10, gap 4 and button 26 leaves 950 pixels, so
  // MaxTabCount is 950 / 80 = 11 and MinTabCount is 950 / 200 = 4.
  c.MaxTabCount = std::max(1, c.TotalTabWidth / std::max(1, MinTabWidth));
  c.MinTabCount = c.TotalTabWidth / std::max(1, MaxTabWidth);
  return c;
}

int FitLeftTabPos(int TabCount, int LeftTabPos, int HotTabPos, int MaxTabCount) {
  const int capacity = std::max(1, MaxTabCount);
  // Example: 10 tabs, capacity 4 and LeftTabPos 8 clamp to 6; a hot tab 2 then pulls left to 2,
  // while a hot tab 9 leaves it at 6.
  int left = std::clamp(LeftTabPos, 0, std::max(0, TabCount - capacity));
  if (HotTabPos >= 0 && HotTabPos < TabCount) {
    if (HotTabPos < left)
      left = HotTabPos;
    else if (HotTabPos >= left + capacity)
      left = HotTabPos - capacity + 1;
  }
  return left;
}

TTabStripLayout LayoutTabStrip(int WindowWidth, const TTabStripSkin& skin, int TabCount, int LeftTabPos,
                               int MinTabWidth, int MaxTabWidth) {
  TTabStripLayout out;
  out.Capacity = GetMaxMinTabCount(WindowWidth, skin, MinTabWidth, MaxTabWidth);
  out.Tabs.resize(std::max(0, TabCount));
  const int W = out.Capacity.TotalTabWidth;
  const int maxCount = out.Capacity.MaxTabCount;
  const int N = TabCount;
  out.AddTop = skin.AddTop;
  out.EndX = skin.LeftMargin;
  if (N <= 0) {
    out.AddLeft = skin.LeftMargin + skin.AddGap;
    return out;
  }
  const int n = std::min(N, maxCount);
  const int a = std::min(W / n, MaxTabWidth);
  int R = W;
  if (a < MaxTabWidth && (N - LeftTabPos + 1) * a > W) {
    out.AddAtRightEnd = true;
    out.AddLeft = WindowWidth - skin.RightMargin - skin.AddWidth;
    R = out.AddLeft - skin.AddGap;
  }
  // With a full strip the remainder (less than n) goes one pixel each to the first tabs.
  const int remainder = n == maxCount ? W - n * a : 0;
  int x = skin.LeftMargin;
  int lastVisible = -1;
  for (int i = 0; i < N; ++i) {
    const int j = i - LeftTabPos;
    if (j < 0 || j >= maxCount) continue;
    TTabPlace& p = out.Tabs[i];
    p.Visible = true;
    p.Width = a + (j < remainder ? 1 : 0);
    p.Left = x;
    x += p.Width;
    lastVisible = i;
  }
  if (out.AddAtRightEnd) {
    if (x < R && lastVisible >= 0) {
      out.Tabs[lastVisible].Width += R - x;
      x = R;
    }
  } else {
    out.AddLeft = x + skin.AddGap;
  }
  out.EndX = x;
  return out;
}
