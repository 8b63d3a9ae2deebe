/*
 * Draws a one-line caption inside a windowless control and, when AutoSize is on, sizes the control
 * to the text. Setters store a value and repaint only when it changed; SetAutoSize resizes at once
 * instead. Text and font changes both re-run AdjustSize and then repaint. Paint fills the
 * background unless transparent, then places the text by alignment and layout and clips it to the
 * client area.
 */
#include "platform/vcl/Label.h"

namespace vcl {

TLabel::TLabel() {
  ControlStyle().Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  // Turning AutoSize off leaves the current bounds as they are, because AdjustSize returns at
  // once.
  AdjustSize();
}

void TLabel::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Invalidate();
}

void TLabel::SetAlignment(TAlignment a) {
  if (alignment_ == a) return;
  alignment_ = a;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout l) {
  if (layout_ == l) return;
  layout_ = l;
  Invalidate();
}

TSize TLabel::TextSize() const {
  TCanvas measure;
  measure.Font().Assign(Font());
  // An empty caption is measured as one space, so an auto-sized empty label keeps one line's
  // height instead of shrinking to nothing.
  return measure.TextExtent(Caption().empty() ? std::string_view(" ") : std::string_view(Caption()));
}

void TLabel::AdjustSize() {
  if (!autoSize_) return;
  const TSize s = TextSize();
  // The class library keeps the left edge (right for right-aligned text) when it resizes.
  const int left = alignment_ == taRightJustify ? Left() + Width() - s.cx : Left();
  SetBounds(left, Top(), s.cx, s.cy);
}

void TLabel::TextChanged() {
  AdjustSize();
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustSize();
  Invalidate();
}

void TLabel::Paint() {
  TCanvas& c = *Canvas();
  if (!transparent_) {
    c.Brush().Color = Color();
    c.Brush().Style = bsSolid;
    c.FillRect(ClientRect());
  }
  // The background fill above runs even when there is no text.
  if (Caption().empty()) return;
  c.Font().Assign(Font());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().Style = bsClear;
  const TSize s = c.TextExtent(Caption());
  int x = 0, y = 0;
  // Text wider than the label gets a negative x here; TextRect clips it to the client rectangle.
  if (alignment_ == taCenter) x = (Width() - s.cx) / 2;
  if (alignment_ == taRightJustify) x = Width() - s.cx;
  if (layout_ == tlCenter) y = (Height() - s.cy) / 2;
  if (layout_ == tlBottom) y = Height() - s.cy;
  c.TextRect(ClientRect(), x, y, Caption());
}

}  // namespace vcl
