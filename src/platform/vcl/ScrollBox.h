// TScrollBox: a windowed control whose children may reach past its edges; the part that does
// not fit is scrolled into view, both ways. Children keep their bounds in content coordinates
// (as if nothing scrolled); ScrollPos says which content point shows at the box's (0, 0), and
// painting, hit-testing, origins and invalidation all honour it (TWinControl::ScrollOffset).
//
// The content is the children's extent: the furthest right and bottom edge of the visible
// children. ScrollRange is how far that reaches past the client area (never below 0), and
// ScrollPos stays inside 0..ScrollRange as children move or the box resizes.
//
// GTK: a GtkScrolledWindow around the box's drawing surface, scroll bars only when needed,
// wheel scrolling; what the user scrolls comes back through NativeScrolled. Headless: only the
// model, moved with SetScrollPos.
//
//   vcl::TScrollBox box;            // on a form, like any control
//   box.SetParent(&form);
//   tile.SetParent(&box);           // may lie past the box's right or bottom edge
//   box.SetScrollPos(box.ScrollRange());  // scrolled to the end
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

class TScrollBox : public TWinControl {
 public:
  TScrollBox();

  TSize ContentSize() const;  // the children's extent
  TPoint ScrollRange() const;
  TPoint ScrollPos() const { return pos_; }
  void SetScrollPos(TPoint pos);  // clamped to 0..ScrollRange
  TPoint ScrollOffset() const override { return pos_; }

  // Backend: the user scrolled the native view to pos.
  void NativeScrolled(TPoint pos);

 protected:
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;
  void ChildrenChanged() override;
  void Resize() override;

 private:
  void UpdateRange();
  TScrollPeer* ScrollPeer() const;
  TPoint pos_;
  TSize content_{-1, -1};  // what the native side was last told
};

}  // namespace vcl
