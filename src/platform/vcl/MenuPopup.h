// The open popup menu: one popup form per level (the top level, then each open submenu),
// written above the backends. The top level holds the grab, so every pointer and key event of
// the process reaches it; it routes pointer events by screen position to the level under the
// pointer and keys to the innermost level. One menu is open at a time.
//
// Layout: a 3-pixel frame around the rows; each row is measured at each opening (width 0 and
// the default height, then OnMeasureItem when the menu is owner-drawn); the window is as wide
// as the widest row, plus the submenu arrow's column when a row has sub-items. A level higher
// than the work area is cut to it and scrolls (arrow strips, wheel, keys keep the selection in
// view).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vcl/Menus.h"

namespace vcl {
class TForm;
}

namespace vcl::detail {

// Frame width of a level, and the default row heights.
constexpr int kMenuFrame = 3;
constexpr int kMenuScrollStrip = 12;
constexpr int kMenuSubmenuArrow = 12;
constexpr unsigned kSubmenuDelay = 400;  // ms of hover before a submenu opens or closes

void OpenMenu(TPopupMenu& menu, TPoint at);
void CloseMenu(TPopupMenu& menu);
TPopupMenu* OpenMenuOf();

// A key pressed while a menu had the keyboard: its release belongs to the menu too, also when
// the menu closed on the press, so the release never reaches a control. TakeMenuKeyRelease
// answers true once for such a release; a new press of the key outside a menu forgets it.
bool TakeMenuKeyRelease(std::uint16_t key);
void ForgetMenuKey(std::uint16_t key);

// What tests (and the skin's frame painter) may look at: each open level, outermost first.
struct TMenuLevelInfo {
  TForm* Form = nullptr;
  TMenuItem* Parent = nullptr;   // the item whose sub-items the level shows
  std::vector<TMenuItem*> Rows;  // visible sub-items, in order
  std::vector<TRect> RowRects;   // in the level's client coordinates, as drawn now
  int Selected = -1;             // index into Rows
  int TopRow = 0;                // first row shown (scrolled levels)
  bool Scrolls = false;
};
std::vector<TMenuLevelInfo> OpenMenuLevels();

}  // namespace vcl::detail
