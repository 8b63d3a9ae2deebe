// The tab strip's arithmetic, apart from any control: how many tabs fit, how wide each visible
// tab is, where the new-tab button goes. The main window applies the result to its buttons.
#pragma once

#include <cstdint>
#include <vector>

// The skin values the strip uses (the tab record of the skin).
struct TTabStripSkin {
  int LeftMargin = 0;   // tab.statuspos.X: left margin of the strip
  int RightMargin = 0;  // tab.statuspos.Y: right margin
  int AddGap = 0;       // addtabbtn.statuspos.X: gap before the new-tab button
  int AddTop = 0;       // addtabbtn.statuspos.Y: its top
  int AddWidth = 0;     // addtabbtn.statussize.X: its width
};

inline constexpr int kMaxTabWidth = 200;
inline constexpr int kMinTabWidth = 80;

struct TTabCapacity {
  int TotalTabWidth = 0;  // width available to tabs (never below 0)
  int MaxTabCount = 1;    // tabs that fit at the minimum width; at least one
  int MinTabCount = 0;    // tabs that fit at the maximum width
};

// Window width less both margins, the gap and the new-tab button.
int GetAllTabWidth(int WindowWidth, const TTabStripSkin& skin);
// A skin that leaves less than one minimum tab still holds one tab, so the layout never
// divides by zero.
TTabCapacity GetMaxMinTabCount(int WindowWidth, const TTabStripSkin& skin, int MinTabWidth = kMinTabWidth,
                               int MaxTabWidth = kMaxTabWidth);

// The first visible tab for a strip holding MaxTabCount tabs (after a resize or a skin change
// altered it): the tab on show stays inside the strip, and a strip with room left shows as many
// tabs as it holds rather than empty places after the last.
int FitLeftTabPos(int TabCount, int LeftTabPos, int HotTabPos, int MaxTabCount);

struct TTabPlace {
  bool Visible = false;  // inside [LeftTabPos, LeftTabPos + MaxTabCount)
  int Left = 0;          // in window pixels; only for visible tabs
  int Width = 0;
};

struct TTabStripLayout {
  TTabCapacity Capacity;
  std::vector<TTabPlace> Tabs;  // one per tab, in list order
  bool AddAtRightEnd = false;   // the new-tab button sits at the strip's right end
  int AddLeft = 0, AddTop = 0;
  int EndX = 0;                 // just right of the last visible tab
};

// The whole layout for TabCount tabs, the first visible being LeftTabPos. Visible tabs share
// the width, at most MaxTabWidth each; when the new-tab button would not fit after them it
// moves to the right end and the last visible tab is widened up to it.
TTabStripLayout LayoutTabStrip(int WindowWidth, const TTabStripSkin& skin, int TabCount, int LeftTabPos,
                               int MinTabWidth = kMinTabWidth, int MaxTabWidth = kMaxTabWidth);
