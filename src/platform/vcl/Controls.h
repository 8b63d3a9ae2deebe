// The control tree: TControl (bounds, parent, visibility, font, caption, mouse events),
// TGraphicControl (windowless, painted on its parent in z-order) and TWinControl (holds
// children, has a window handle for messages and a native peer).
//
// Framework work is done here once; subclasses override only the protected virtuals:
//  - painting: the parent clips, translates, paints its background and skips hidden children;
//    Paint() does only the control's own drawing on Canvas().
//  - mouse: enter, leave, capture, click and double-click are decided by the form's dispatcher
//    (Forms.cpp); MouseDown/MouseMove/MouseUp/Click/DblClick/MouseEnter/MouseLeave are called
//    in that order and fire the matching events.
//  - changes: EnabledChanged, FontChanged, TextChanged, ColorChanged, VisibleChanged, Resize.
// Controls live on the window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Types.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

class TWinControl;
class TForm;
class TPopupMenu;

// ---- event types ----------------------------------------------------------------------------

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftFlag> flags) {
    for (auto f : flags) bits_ |= std::uint8_t(1u << f);
  }
  constexpr bool Contains(TShiftFlag f) const { return bits_ & (1u << f); }
  void Include(TShiftFlag f) { bits_ |= std::uint8_t(1u << f); }
  void Exclude(TShiftFlag f) { bits_ &= std::uint8_t(~(1u << f)); }
  constexpr std::uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  std::uint8_t bits_ = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// Setting Key to 0 swallows the key.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

// Virtual key codes, as the class library numbers them.
constexpr std::uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                        VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                        VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
                        VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
struct TAnchors {
  std::uint8_t Bits = (1u << akLeft) | (1u << akTop);
  constexpr TAnchors() = default;
  constexpr TAnchors(std::initializer_list<TAnchorKind> kinds) : Bits(0) {
    for (auto k : kinds) Bits |= std::uint8_t(1u << k);
  }
  constexpr bool Contains(TAnchorKind k) const { return Bits & (1u << k); }
};

enum class TCursorKind { Default, Arrow, HandPoint, IBeam, SizeWE, SizeNS, SizeAll, Wait };
using TCursor = TCursorKind;
constexpr TCursor crDefault = TCursorKind::Default, crArrow = TCursorKind::Arrow,
                  crHandPoint = TCursorKind::HandPoint, crIBeam = TCursorKind::IBeam;

enum TControlStyleFlag : std::uint8_t {
  csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csReplicatable, csSetCaption
};
struct TControlStyle {
  std::uint8_t Bits = (1u << csCaptureMouse) | (1u << csClickEvents) | (1u << csDoubleClicks) | (1u << csSetCaption);
  bool Contains(TControlStyleFlag f) const { return Bits & (1u << f); }
  void Include(TControlStyleFlag f) { Bits |= std::uint8_t(1u << f); }
  void Exclude(TControlStyleFlag f) { Bits &= std::uint8_t(~(1u << f)); }
};

// Limits of a control's size; 0 = no limit. A form also keeps the limits of its client-aligned
// children (a backdrop panel that must not shrink below its picture).
struct TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

namespace detail {
struct TFormInput;
}

// ---- TControl --------------------------------------------------------------------------------

class TControl : public TObject {
 public:
  TControl();
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  // tree
  TWinControl* Parent() const { return parent_; }
  // Appends to the top of the new parent's z-order; nullptr takes the control out of the tree.
  void SetParent(TWinControl* parent);
  TForm* ParentForm() const;  // the top-level form above (or this control itself), or null
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }

  // geometry, in the parent's client coordinates
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return bounds_; }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  TRect ClientRect() const { return {0, 0, Width(), Height()}; }
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // Where this control's (0, 0) lies in ancestor's client area (ancestor null = its form).
  TPoint OriginIn(const TControl* ancestor) const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a);
  const TSizeConstraints& Constraints() const { return constraints_; }
  void SetConstraints(const TSizeConstraints& c);

  // state
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent up to a visible form.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view text);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  TControlStyle& ControlStyle() { return style_; }
  std::intptr_t Tag = 0;
  void* Data = nullptr;

  // painting
  void Invalidate();  // coalesced; painted at the end of this loop turn
  void Repaint() { Invalidate(); }
  void Refresh() { Invalidate(); }
  TCanvas* Canvas() { return &canvas_; }
  void BringToFront();
  void SendToBack();

  // mouse
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);
  bool MouseInControl() const;  // the pointer is over this control (it had MouseEnter)

  virtual void Click();  // fires OnClick
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // Expires when the control is destroyed: lets callers notice a handler that freed it.
  std::weak_ptr<int> LifeToken() const { return life_; }

 protected:
  virtual void Paint() {}
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void EnabledChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void TextChanged() { Invalidate(); }
  virtual void ColorChanged() { Invalidate(); }
  virtual void VisibleChanged() {}
  virtual void Resize();  // fires OnResize
  virtual bool IsWindowed() const { return false; }
  // The rectangle (in this control's client coordinates) to repaint on the paint host.
  void InvalidateRect(const TRect& r);

 private:
  friend class TWinControl;
  friend class TForm;
  friend struct detail::TFormInput;

  void AdoptParentFont();
  void PaintOn(cairo_surface_t* buffer, TPoint origin, const TRect& clip);

  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  TWinControl* parent_ = nullptr;
  std::string name_;
  TRect bounds_;
  TAlign align_ = alNone;
  TAnchors anchors_;
  TRect anchorMargins_;  // distances to the parent's edges, kept for right/bottom anchors
  TSizeConstraints constraints_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  TCursor cursor_ = crDefault;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  bool adoptingFont_ = false;
  TControlStyle style_;
  TCanvas canvas_;
};

// ---- TGraphicControl -------------------------------------------------------------------------

// Windowless: painted on its parent's surface after the parent's background, in z-order.
class TGraphicControl : public TControl {
 public:
  TGraphicControl() = default;
};

// ---- TWinControl -----------------------------------------------------------------------------

class TWinControl : public TControl, public TMessageTarget {
 public:
  TWinControl();
  ~TWinControl() override;

  // Our handle: valid from construction to destruction, for PostMessage and SendMessage.
  HWND Handle() const { return handle_; }

  // children, in z-order (last is on top)
  int ControlCount() const { return int(children_.size()); }
  TControl* Controls(int i) const { return children_.at(i); }
  const std::vector<TControl*>& ControlList() const { return children_; }
  // A child owned by this control: destroyed with it.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *p;
    owned_.push_back(std::move(p));
    ref.SetParent(this);
    return ref;
  }
  // Frees an owned child now (window thread, never from inside that child's own event).
  void Free(TControl* child);
  // The topmost visible child under p (client coordinates), windowed children above windowless
  // ones; disabled children (and all below them) are skipped unless allowDisabled.
  TControl* ControlAtPos(TPoint p, bool allowDisabled) const;

  // messages
  using TMessageHandler = std::function<void(TMessage&)>;
  void SetMessageHandler(UINT msg, TMessageHandler handler);
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void Dispatch(TMessage& msg) final;

  // focus and keys
  void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const { return false; }
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  // The key path, for backends: runs the handlers; true when they swallowed the key.
  bool HandleKeyDown(std::uint16_t& key, TShiftState shift);
  bool HandleKeyUp(std::uint16_t& key, TShiftState shift);
  bool HandleKeyPress(char32_t& ch);

  // native side
  TWidgetPeer* Peer() const { return peer_.get(); }
  // Creates the native peers of this control (and its parents and children) when the tree is
  // rooted in a form. Done by Show and at the start of each loop turn; call it when a native
  // id is needed at once.
  void HandleNeeded();
  // Framework: paint clip (client coordinates) into buffer, this control's (0, 0) at origin;
  // windowed children only when withChildWindows (the headless picture of a whole window).
  void PaintWindow(cairo_surface_t* buffer, TPoint origin, const TRect& clip, bool withChildWindows);
  // Backend: the rectangle the framework wants repainted since the last flush.
  TRect TakeInvalidRect();
  // Where the client area's (0, 0) lies in the children's coordinates: non-zero only for a
  // control that scrolls its children (TScrollBox). Painting, hit-testing, origins and
  // invalidation all go through it.
  virtual TPoint ScrollOffset() const { return {}; }

 protected:
  virtual void WndProc(TMessage& msg);
  virtual void DefaultHandler(TMessage& msg);
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  virtual void KeyUp(std::uint16_t& key, TShiftState shift);
  virtual void KeyPress(char32_t& key);
  virtual void DoEnter();
  virtual void DoExit();
  // Fills the client area with Color unless it is clNone.
  virtual void PaintBackground(TCanvas& canvas);
  virtual std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer);
  // Native controls (edit, socket) are drawn by the backend; headless paints their model.
  virtual bool IsNative() const { return false; }
  bool IsWindowed() const override { return true; }
  // What a size change repaints, given the size before it: the whole control by default.
  virtual void InvalidateResized(TSize /*oldSize*/) { Invalidate(); }
  void Resize() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  // Places aligned and anchored children after a size change.
  virtual void AlignControls();
  // A child came, went, moved, resized, showed or hid.
  virtual void ChildrenChanged() {}
  void DestroyPeer();

 private:
  friend class TControl;
  friend class TForm;
  friend class TApplication;
  friend struct detail::TFormInput;

  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  void AddInvalid(const TRect& r);
  // r in the children's coordinates.
  void AddChildInvalid(const TRect& r);
  void CreatePeerTree();
  void SyncPeerBounds();
  TRect PeerBounds() const;

  HWND handle_ = 0;
  std::vector<TControl*> children_;
  std::vector<std::unique_ptr<TControl>> owned_;
  std::map<UINT, TMessageHandler> handlers_;
  std::unique_ptr<TWidgetPeer> peer_;
  TRect invalid_;
  bool flushQueued_ = false;
  bool aligning_ = false;
};

}  // namespace vcl
