/*
 * Measures how far the visible children reach, subtracts the view to get the scroll range, and
 * keeps the position clamped to it. SetScrollPos pushes a position to the native scroll peer.
 * NativeScrolled only takes the user's position back, so nothing echoes. content_ holds the size
 * last sent, so UpdateRange re-sends only a changed extent.
 */
#include "platform/vcl/ScrollBox.h"

#include <algorithm>

#include "platform/vcl/Backend.h"

namespace vcl {

TScrollBox::TScrollBox() { SetColor(clWhite); }

TSize TScrollBox::ContentSize() const {
  TSize s{0, 0};
  for (TControl* c : ControlList()) {
    // Hidden children add nothing, and the extent starts at 0, so a box with no visible children
    // has content 0 by 0.
    if (!c->Visible()) continue;
    s.cx = std::max(s.cx, c->BoundsRect().Right);
    s.cy = std::max(s.cy, c->BoundsRect().Bottom);
  }
  return s;
}

TPoint TScrollBox::ScrollRange() const {
  TSize s = ContentSize();
  // The scroll bars take room from the view: the content's end shows beside them.
  TSize view{Width(), Height()};
  if (TScrollPeer* p = ScrollPeer()) {
    const TSize v = p->ViewportSize();
    // A size of 0 or less means the native side has no viewport measure yet, so the box's own size
    // stands.
    if (v.cx > 0) view.cx = std::min(view.cx, v.cx);
    if (v.cy > 0) view.cy = std::min(view.cy, v.cy);
  }
  // Content 300 wide in a view 200 wide gives a range of 100; content narrower than the view gives
  // 0 rather than a negative range.
  return {std::max(0, s.cx - view.cx), std::max(0, s.cy - view.cy)};
}

void TScrollBox::SetScrollPos(TPoint pos) {
  TPoint range = ScrollRange();
  pos = {std::clamp(pos.X, 0, range.X), std::clamp(pos.Y, 0, range.Y)};
  if (pos == pos_) return;
  pos_ = pos;
  if (TScrollPeer* p = ScrollPeer()) p->ScrollTo(pos_);
  Invalidate();
}

void TScrollBox::NativeScrolled(TPoint pos) {
  if (pos == pos_) return;
  pos_ = pos;
  Invalidate();
}

std::unique_ptr<TWidgetPeer> TScrollBox::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (!parentPeer) return nullptr;
  if (std::unique_ptr<TScrollPeer> p = backend.CreateScrollPeer(*this, *parentPeer)) {
    TSize s = ContentSize();
    p->SetContentSize(s.cx, s.cy);
    content_ = s;
    p->ScrollTo(pos_);
    return p;
  }
  return TWinControl::CreatePeer(backend, parentPeer);
}

TScrollPeer* TScrollBox::ScrollPeer() const { return dynamic_cast<TScrollPeer*>(Peer()); }

void TScrollBox::UpdateRange() {
  TSize s = ContentSize();
  if (TScrollPeer* p = ScrollPeer(); p && s != content_) {
    content_ = s;
    p->SetContentSize(s.cx, s.cy);
  }
  SetScrollPos(pos_);  // clamps to the new range
}

void TScrollBox::ChildrenChanged() { UpdateRange(); }

void TScrollBox::Resize() {
  TWinControl::Resize();
  UpdateRange();
}

}  // namespace vcl
