/*
 * Implements the control tree. TControl keeps bounds, parent link, visibility and font, and
 * reports each visible change to its parent as an invalid rectangle in the children's coordinates.
 * TWinControl holds children in z-order (last on top) and owns the ones made with Make. It merges
 * invalid areas into one rectangle per flush queued with Application, lays out aligned and
 * anchored children, and routes messages through a per-message handler map. Native peers are built
 * lazily from the form downward and torn down children first. Painting runs top-down through
 * PaintWindow: background, the control's own Paint, windowless children, then windowed children in
 * headless mode.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cassert>

#include "platform/vcl/Forms.h"

namespace vcl {

// ---- TControl: tree --------------------------------------------------------------------------

TControl::TControl() {
  // A font change that AdoptParentFont did not cause turns parentFont_ off, so the control keeps
  // its own font from then on. A windowed control then pushes its font down; children with
  // parentFont_ off ignore it in AdoptParentFont.
  font_.OnChange = [this](TFont&) {
    if (!adoptingFont_) parentFont_ = false;
    FontChanged();
    if (IsWindowed())
      for (TControl* c : static_cast<TWinControl*>(this)->children_) c->AdoptParentFont();
  };
}

TControl::~TControl() {
  life_.reset();  // the form's dispatcher forgets this control from here on
  if (parent_) SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
  // Setting the same parent again does nothing, so it does not move the control to the top of the
  // z-order.
  if (parent == parent_) return;
  assert(parent != this && "a control cannot be its own parent");
  if (parent_) {
    // The old area is invalidated while parent_ is still set, because AddChildInvalid needs the
    // old parent's scroll offset. The native peer belonged to the old parent's native tree, so it
    // is dropped here.
    if (visible_) parent_->AddChildInvalid(bounds_);
    if (IsWindowed()) static_cast<TWinControl*>(this)->DestroyPeer();
    TWinControl* old = parent_;
    old->RemoveControl(this);
    parent_ = nullptr;
    // An aligned control leaving frees its strip, so the remaining siblings are laid out again.
    if (align_ != alNone) old->AlignControls();
  }
  if (!parent) return;
  parent_ = parent;
  parent->InsertControl(this);
  // Margins are recorded on insertion. Example: bounds (10,10)-(110,40) in a 300x200 parent give
  // {10, 10, 190, 160}.
  anchorMargins_ = {bounds_.Left, bounds_.Top, parent->Width() - bounds_.Right,
                    parent->Height() - bounds_.Bottom};
  if (parentFont_) AdoptParentFont();
  if (align_ != alNone) parent->AlignControls();
  if (visible_) parent->AddChildInvalid(bounds_);
  if (IsWindowed() && Application) Application->PeersChanged();
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  // Walks to the root; the result is null when the root is not a TForm, such as a panel not yet
  // placed on a form.
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::AdoptParentFont() {
  if (!parent_ || !parentFont_) return;
  // The flag keeps the font's change hook from clearing parentFont_ during this copy.
  adoptingFont_ = true;
  font_.Assign(parent_->font_);
  adoptingFont_ = false;
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v) AdoptParentFont();
}

// ---- TControl: geometry ----------------------------------------------------------------------

void TControl::SetBounds(int left, int top, int width, int height) {
  // The max limits are applied first, then min and zero, so min wins on conflict. Example:
  // MinWidth 50, MaxWidth 40, width 100 gives 40, then 50. Negative sizes end at 0.
  const TSizeConstraints& k = constraints_;
  if (k.MaxWidth > 0) width = std::min(width, k.MaxWidth);
  if (k.MaxHeight > 0) height = std::min(height, k.MaxHeight);
  width = std::max({0, width, k.MinWidth});
  height = std::max({0, height, k.MinHeight});
  TRect r = Bounds(left, top, width, height);
  // An unchanged rectangle returns before any invalidation, realign or OnResize.
  if (r == bounds_) return;
  bool resized = r.Width() != bounds_.Width() || r.Height() != bounds_.Height();
  const TSize oldSize{bounds_.Width(), bounds_.Height()};
  if (parent_ && visible_) parent_->AddChildInvalid(bounds_);
  bounds_ = r;
  // Moves made by the parent's AlignControls keep the recorded margins, so anchors measure from
  // where the control was placed. Any other move records new margins.
  if (parent_ && !parent_->aligning_)
    anchorMargins_ = {r.Left, r.Top, parent_->Width() - r.Right, parent_->Height() - r.Bottom};
  if (IsWindowed()) static_cast<TWinControl*>(this)->SyncPeerBounds();
  if (parent_ && visible_) parent_->AddChildInvalid(bounds_);
  if (parent_) parent_->ChildrenChanged();
  // A pure move skips Resize; only a width or height change fires it.
  if (resized) {
    if (IsWindowed())
      static_cast<TWinControl*>(this)->InvalidateResized(oldSize);
    else
      Invalidate();
    Resize();
  }
  // An aligned control moved outside layout makes the parent realign, which puts it back in its
  // strip.
  if (align_ != alNone && parent_ && !parent_->aligning_) parent_->AlignControls();
}

TPoint TControl::OriginIn(const TControl* ancestor) const {
  TPoint o;
  // Sums each level's offset minus that parent's scroll offset, stopping at ancestor or the root.
  // Example: a button at (5,5) in a panel at (20,30) on a form gives (25,35). The root's own
  // bounds are not added.
  for (const TControl* c = this; c && c != ancestor && c->parent_; c = c->parent_) {
    TPoint s = c->parent_->ScrollOffset();
    o.X += c->bounds_.Left - s.X;
    o.Y += c->bounds_.Top - s.Y;
  }
  return o;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = OriginIn(nullptr);
  const TControl* top = this;
  while (top->parent_) top = top->parent_;
  // The root's Left/Top are added as its screen position.
  return {p.X + o.X + top->bounds_.Left, p.Y + o.Y + top->bounds_.Top};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint z = ClientToScreen({0, 0});
  return {p.X - z.X, p.Y - z.Y};
}

void TControl::SetAlign(TAlign a) {
  if (align_ == a) return;
  align_ = a;
  if (parent_) parent_->AlignControls();
}

void TControl::SetConstraints(const TSizeConstraints& c) {
  constraints_ = c;
  // Re-applies the current bounds so the new limits clamp at once.
  SetBounds(Left(), Top(), Width(), Height());
  if (TForm* f = ParentForm()) f->UpdateMinSize();
}

void TControl::SetAnchors(TAnchors a) {
  anchors_ = a;
  // Changing anchors records the current distances to the parent's edges.
  if (parent_)
    anchorMargins_ = {bounds_.Left, bounds_.Top, parent_->Width() - bounds_.Right,
                      parent_->Height() - bounds_.Bottom};
}

// ---- TControl: state -------------------------------------------------------------------------

void TControl::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  if (parent_) {
    // The same area is invalidated for showing and hiding, since it either appears or uncovers
    // what lies below.
    parent_->AddChildInvalid(bounds_);
    parent_->ChildrenChanged();
  }
  VisibleChanged();
  if (align_ != alNone && parent_) parent_->AlignControls();
}

bool TControl::Showing() const {
  const TControl* c = this;
  // Every control up to the root must be visible. The loop stops at the root, so c is the root
  // when checked against TForm.
  for (; c; c = c->parent_) {
    if (!c->visible_) return false;
    if (!c->parent_) break;
  }
  return c && dynamic_cast<const TForm*>(c) != nullptr;
}

void TControl::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  EnabledChanged();
}

void TControl::SetCaption(std::string_view text) {
  if (caption_ == text) return;
  caption_ = text;
  TextChanged();
}

void TControl::SetColor(TColor c) {
  if (color_ == c) return;
  color_ = c;
  ColorChanged();
}

void TControl::SetCursor(TCursor c) {
  cursor_ = c;
  TForm* f = ParentForm();
  // Only a hovered control updates the pointer now. Windowless controls have no peer, so the
  // nearest windowed ancestor's peer gets the cursor.
  if (f && f->Input().Hovered() == this) {
    const TControl* host = this;
    while (host && !host->IsWindowed()) host = host->parent_;
    if (host && static_cast<const TWinControl*>(host)->Peer())
      static_cast<const TWinControl*>(host)->Peer()->SetCursor(c);
  }
}

// ---- TControl: painting ----------------------------------------------------------------------

void TControl::InvalidateRect(const TRect& r) {
  // A windowed control collects its own invalid area. A windowless one clips to itself and hands
  // the area to its parent. Example: (0,0,10,10) on a control at (40,20) becomes (40,20,50,30).
  if (IsWindowed()) {
    static_cast<TWinControl*>(this)->AddInvalid(r);
    return;
  }
  if (parent_) {
    TRect c = IntersectRect(r, ClientRect());
    parent_->AddChildInvalid(c.Offset(bounds_.Left, bounds_.Top));
  }
}

void TControl::Invalidate() { InvalidateRect(ClientRect()); }

void TControl::PaintOn(cairo_surface_t* buffer, TPoint origin, const TRect& clip) {
  // The canvas is set up with this control's font and a solid brush in its color before Paint, and
  // detached after.
  canvas_.Attach(buffer, origin, clip);
  canvas_.Font() = font_;
  canvas_.Brush().Color = color_;
  canvas_.Brush().Style = bsSolid;
  Paint();
  canvas_.Detach();
}

void TControl::BringToFront() {
  if (!parent_) {
    // A root control is only brought forward when it is a form with a peer.
    if (auto* f = dynamic_cast<TForm*>(this); f && f->FormPeer()) f->FormPeer()->Present();
    return;
  }
  auto& v = parent_->children_;
  // The control must be in its parent's children_; moving it to the end makes it topmost.
  v.erase(std::find(v.begin(), v.end(), this));
  v.push_back(this);
  if (IsWindowed() && static_cast<TWinControl*>(this)->Peer())
    static_cast<TWinControl*>(this)->Peer()->RaiseToTop();
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(std::find(v.begin(), v.end(), this));
  v.insert(v.begin(), this);
  parent_->AddChildInvalid(bounds_);
}

// ---- TControl: mouse -------------------------------------------------------------------------

bool TControl::MouseCapture() const {
  TForm* f = ParentForm();
  return f && f->Input().Captured() == this;
}

void TControl::SetMouseCapture(bool capture) {
  TForm* f = ParentForm();
  if (!f) return;
  // Releasing clears capture only if this control holds it, so another control's capture is kept.
  if (capture)
    f->Input().SetCapture(this);
  else if (f->Input().Captured() == this)
    f->Input().SetCapture(nullptr);
}

bool TControl::MouseInControl() const {
  TForm* f = ParentForm();
  return f && f->Input().Hovered() == this;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// ---- TWinControl: tree -----------------------------------------------------------------------

TWinControl::TWinControl() : handle_(detail::RegisterTarget(this)) {}

TWinControl::~TWinControl() {
  // Owned children first, topmost first; each takes itself out of children_.
  auto owned = std::move(owned_);
  while (!owned.empty()) owned.pop_back();
  // The remaining children are not owned. They are detached without SetParent, so they outlive
  // this control with no parent and no peer.
  for (TControl* c : children_) {
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->DestroyPeer();
    c->parent_ = nullptr;
  }
  children_.clear();
  if (parent_) SetParent(nullptr);
  DestroyPeer();
  detail::UnregisterTarget(handle_);
}

void TWinControl::InsertControl(TControl* c) {
  children_.push_back(c);
  ChildrenChanged();
}

void TWinControl::RemoveControl(TControl* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
  ChildrenChanged();
}

void TWinControl::Free(TControl* child) {
  auto it = std::find_if(owned_.begin(), owned_.end(), [&](auto& p) { return p.get() == child; });
  assert(it != owned_.end() && "Free of a control this parent does not own");
  if (it == owned_.end()) return;
  // The entry leaves owned_ first; the child is destroyed when doomed goes out of scope.
  std::unique_ptr<TControl> doomed = std::move(*it);
  owned_.erase(it);
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  TPoint s = ScrollOffset();
  // Moves p into the children's coordinates; pass 0 checks windowed children, pass 1 windowless
  // ones.
  p = {p.X + s.X, p.Y + s.Y};
  for (int pass = 0; pass < 2; ++pass) {
    bool windowed = pass == 0;
    // Reverse order tests the topmost child first. A skipped disabled child lets the search
    // continue with children below it.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      TControl* c = *it;
      if (c->IsWindowed() != windowed || !c->visible_ || !c->bounds_.Contains(p)) continue;
      if (!allowDisabled && !c->enabled_) continue;
      return c;
    }
  }
  return nullptr;
}

// ---- TWinControl: messages -------------------------------------------------------------------

void TWinControl::SetMessageHandler(UINT msg, TMessageHandler handler) {
  // An empty handler removes the entry, so the message falls back to DefaultHandler.
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  Dispatch(m);
  return m.Result;
}

void TWinControl::Dispatch(TMessage& msg) { WndProc(msg); }

void TWinControl::WndProc(TMessage& msg) {
  // CM_INVALIDATE is handled before the map, so no registered handler sees it.
  if (msg.Msg == CM_INVALIDATE) {
    Invalidate();
    return;
  }
  auto it = handlers_.find(msg.Msg);
  if (it != handlers_.end()) {
    TMessageHandler h = it->second;  // the handler may replace itself
    h(msg);
    return;
  }
  DefaultHandler(msg);
}

void TWinControl::DefaultHandler(TMessage&) {}

// ---- TWinControl: focus and keys -------------------------------------------------------------

void TWinControl::SetFocus() {
  if (TForm* f = ParentForm()) f->SetActiveControl(this);
}

bool TWinControl::Focused() const {
  TForm* f = ParentForm();
  return f && f->ActiveControl() == this;
}

bool TWinControl::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
  KeyDown(key, shift);
  // True when KeyDown or OnKeyDown set key to 0.
  return key == 0;
}
bool TWinControl::HandleKeyUp(std::uint16_t& key, TShiftState shift) {
  KeyUp(key, shift);
  return key == 0;
}
bool TWinControl::HandleKeyPress(char32_t& ch) {
  KeyPress(ch);
  return ch == 0;
}
void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- TWinControl: painting -------------------------------------------------------------------

void TWinControl::PaintBackground(TCanvas& canvas) {
  if (Color() == clNone) return;
  canvas.Brush().Color = Color();
  canvas.Brush().Style = bsSolid;
  canvas.FillRect(ClientRect());
}

void TWinControl::PaintWindow(cairo_surface_t* buffer, TPoint origin, const TRect& clip,
                              bool withChildWindows) {
  TRect area = IntersectRect(clip, ClientRect());
  // Nothing is painted, not even children, when the clip misses the client area.
  if (area.IsEmpty()) return;
  TCanvas& cv = *Canvas();
  cv.Attach(buffer, origin, area);
  cv.Font() = Font();
  PaintBackground(cv);
  cv.Brush().Color = Color();
  Paint();
  cv.Detach();
  // Windowless children in z-order, then (headless only) windowed ones, which lie above them.
  const TPoint s = ScrollOffset();
  const TRect seen = area.Offset(s.X, s.Y);  // the area in the children's coordinates
  for (int pass = 0; pass < 2; ++pass) {
    bool windowed = pass == 1;
    if (windowed && !withChildWindows) break;
    // Iterates a copy so a Paint that reorders or reparents children cannot break the loop.
    for (TControl* c : std::vector<TControl*>(children_)) {
      if (c->IsWindowed() != windowed || !c->visible_) continue;
      TRect r = IntersectRect(seen, c->bounds_);
      if (r.IsEmpty()) continue;
      // Example: a child at (10,60) under scroll offset (0,50), with origin (100,100), paints at
      // (110,110).
      TPoint o{origin.X + c->bounds_.Left - s.X, origin.Y + c->bounds_.Top - s.Y};
      TRect local = r.Offset(-c->bounds_.Left, -c->bounds_.Top);
      if (windowed)
        static_cast<TWinControl*>(c)->PaintWindow(buffer, o, local, true);
      else
        c->PaintOn(buffer, o, local);
    }
  }
}

void TWinControl::AddInvalid(const TRect& r) {
  TRect c = IntersectRect(r, ClientRect());
  if (c.IsEmpty()) return;
  // All invalid areas merge into one bounding rectangle. Only the first one per flush queues this
  // control; TakeInvalidRect clears both.
  invalid_ = UnionRect(invalid_, c);
  if (!flushQueued_ && Application) {
    flushQueued_ = true;
    Application->QueueFlush(this);
  }
}

void TWinControl::AddChildInvalid(const TRect& r) {
  TPoint s = ScrollOffset();
  // Converts to client coordinates. Example: a child area at y 60 with scroll offset 50 lands at y
  // 10.
  AddInvalid(r.Offset(-s.X, -s.Y));
}

TRect TWinControl::TakeInvalidRect() {
  TRect r = invalid_;
  invalid_ = {};
  flushQueued_ = false;
  return r;
}

// ---- TWinControl: layout ---------------------------------------------------------------------

void TWinControl::Resize() {
  // Children are laid out before OnResize fires, so the handler sees the final layout.
  AlignControls();
  TControl::Resize();
}

void TWinControl::AlignControls() {
  // The guard stops children's SetBounds calls from re-entering layout or recording new margins.
  if (aligning_) return;
  aligning_ = true;
  TRect area = ClientRect();
  // Each pass takes a strip from what is left. Example: in 300x200, a top child of height 30 and a
  // left child of width 80 give the client child (80,30)-(300,200).
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : children_) {
      if (c->align_ != a || !c->visible_) continue;
      int w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(area.Left, area.Top, area.Width(), h);
          area.Top += h;
          break;
        case alBottom:
          c->SetBounds(area.Left, area.Bottom - h, area.Width(), h);
          area.Bottom -= h;
          break;
        case alLeft:
          c->SetBounds(area.Left, area.Top, w, area.Height());
          area.Left += w;
          break;
        case alRight:
          c->SetBounds(area.Right - w, area.Top, w, area.Height());
          area.Right -= w;
          break;
        default:
          c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
          break;
      }
    }
  }
  // Right and bottom anchors keep the distances the control had when it was placed.
  for (TControl* c : children_) {
    if (c->align_ != alNone) continue;
    TAnchors an = c->anchors_;
    // Children anchored only left and top keep their position.
    if (!an.Contains(akRight) && !an.Contains(akBottom)) continue;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    const TRect& m = c->anchorMargins_;
    // Example: right margin 190, parent now 400 wide, l = 10. With akLeft the width becomes 200;
    // without it, a 100-wide child moves to l = 110.
    if (an.Contains(akRight)) {
      if (an.Contains(akLeft))
        w = Width() - m.Right - l;
      else
        l = Width() - m.Right - w;
    }
    if (an.Contains(akBottom)) {
      if (an.Contains(akTop))
        h = Height() - m.Bottom - t;
      else
        t = Height() - m.Bottom - h;
    }
    c->SetBounds(l, t, w, h);
  }
  aligning_ = false;
}

// ---- TWinControl: native side ----------------------------------------------------------------

std::unique_ptr<TWidgetPeer> TWinControl::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  // Without a parent peer, the default creates nothing.
  if (!parentPeer) return nullptr;
  return backend.CreateHostPeer(*this, *parentPeer);
}

void TWinControl::HandleNeeded() {
  if (peer_ || !Application) return;
  TWidgetPeer* parentPeer = nullptr;
  if (parent_) {
    parent_->HandleNeeded();
    // Making the parent's peer makes its children's, this one's among them.
    if (peer_) return;
    parentPeer = parent_->peer_.get();
    if (!parentPeer) return;
  } else if (!dynamic_cast<TForm*>(this)) {
    return;  // not in a window yet
  }
  peer_ = CreatePeer(Application->Backend(), parentPeer);
  if (!peer_) return;
  CreatePeerTree();
}

void TWinControl::CreatePeerTree() {
  SyncPeerBounds();
  peer_->SetEnabled(Enabled());
  // A form's peer visibility is not set here.
  if (!dynamic_cast<TForm*>(this)) peer_->SetVisible(Visible());
  for (TControl* c : children_)
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->HandleNeeded();
  // A new peer starts with a full repaint.
  AddInvalid(ClientRect());
}

void TWinControl::SyncPeerBounds() {
  if (peer_) peer_->SetBounds(BoundsRect());
}

void TWinControl::DestroyPeer() {
  // Children's peers go before their native parent's.
  for (TControl* c : children_)
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->DestroyPeer();
  peer_.reset();
}

void TWinControl::VisibleChanged() {
  if (peer_ && !dynamic_cast<TForm*>(this)) peer_->SetVisible(Visible());
  TControl::VisibleChanged();
}

void TWinControl::EnabledChanged() {
  if (peer_) peer_->SetEnabled(Enabled());
  TControl::EnabledChanged();
}

}  // namespace vcl
