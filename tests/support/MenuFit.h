// Whether the open skinned menu holds every caption: for each level and each item row, the
// caption (and shortcut) box where the skinned painter puts it lies inside the row with the
// painter's margins, the level is wide enough for its rows, and the painted level shows ink in
// each caption box and nothing but the menu colour in the margin at the far end of the row.
#pragma once

#include <string>
#include <vector>

#include "controls/LumoXPMenu.h"
#include "platform/vcl/Headless.h"
#include "platform/vcl/MenuPopup.h"

namespace testsupport {

inline std::string RectText(const vcl::TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + ")";
}

// One text per fault, naming the label, the level and the caption; empty when every caption fits.
inline std::vector<std::string> MenuFitFaults(const TLumoXPMenu& xp, const std::string& label) {
  std::vector<std::string> faults;
  const auto levels = vcl::detail::OpenMenuLevels();
  if (levels.empty()) faults.push_back(label + ": no menu open");
  for (size_t d = 0; d < levels.size(); ++d) {
    const vcl::detail::TMenuLevelInfo& level = levels[d];
    vcl::TBitmap shot = vcl::headless::PaintWindow(*level.Form);
    for (size_t i = 0; i < level.Rows.size(); ++i) {
      const vcl::TMenuItem& item = *level.Rows[i];
      const vcl::TRect r = level.RowRects[i];
      if (item.IsLine() || r.IsEmpty()) continue;
      const std::string where = label + " level " + std::to_string(d) + " \"" + item.Caption + "\" row " + RectText(r);
      const TLumoXPMenu::TItemText t = xp.TextLayout(item, r);
      const int column = TLumoXPMenu::IconColumnOf(item);
      if (r.Right > level.Form->Width() - vcl::detail::kMenuFrame)
        faults.push_back(where + ": the row runs into the frame");
      if (t.Caption.Left < r.Left + column) faults.push_back(where + ": caption in the icon column");
      const int end = t.ShortCut.IsEmpty() ? t.Caption.Right : t.ShortCut.Right;
      if (end > r.Right - TLumoXPMenu::kTextRightMargin)
        faults.push_back(where + ": text " + RectText(t.Caption) + " within the right margin");
      if (!t.ShortCut.IsEmpty() && t.Caption.Right > t.ShortCut.Left)
        faults.push_back(where + ": caption runs into the shortcut " + RectText(t.ShortCut));
      if (int(i) == level.Selected) continue;  // the selection picture is no plain colour
      // What the user sees: ink in the caption box, the menu colour in the margin.
      bool ink = false;
      for (int y = t.Caption.Top; y < t.Caption.Bottom && !ink; ++y)
        for (int x = t.Caption.Left; x < t.Caption.Right && !ink; ++x)
          ink = (shot.PixelARGB(x, y) & 0xFFFFFF) != (shot.PixelARGB(r.Right - 1, y) & 0xFFFFFF);
      if (!ink) faults.push_back(where + ": no ink in the caption box " + RectText(t.Caption));
      const int bandEnd = item.Count() > 0 ? r.Right - 9 : r.Right;  // the submenu arrow's place
      for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
        for (int x = r.Right - TLumoXPMenu::kTextRightMargin + 2; x < bandEnd; ++x)
          if (shot.PixelARGB(x, y) != shot.PixelARGB(r.Right - 1, r.Top + 1)) {
            faults.push_back(where + ": ink in the right margin at " + std::to_string(x) + "," + std::to_string(y));
            x = r.Right;
            y = r.Bottom;
          }
    }
  }
  return faults;
}

}  // namespace testsupport
