/*
 * Input dispatch, form windows and the application loop. Each form owns a TFormInput that the
 * backend feeds with pointer, key, crossing and focus events; it previews each event through the
 * form, hit-tests the control tree, tracks hover, capture, clicks and double clicks, and drops
 * input while another form is modal. TForm maps visibility, window state, bounds, grab and
 * modality onto its form peer. TApplication keeps the form list, modal stack and timers, runs the
 * hint timer, and on a flush creates pending peers, pushes invalid rects and settles application
 * deactivation. Weak life tokens guard calls whose handler may free the object.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/MenuPopup.h"
#include "platform/vcl/Menus.h"

namespace vcl {

// The process's single application, set in Init and cleared by the destructor; code here checks it
// for null before use.
TApplication* Application = nullptr;

// ---- mouse and keys: the one dispatcher ------------------------------------------------------

namespace detail {

namespace {
// A second left press counts as a double click only within this time of the first (in the units of
// the event's Time) and within this many pixels on each axis.
constexpr std::uint64_t kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 4;

TShiftFlag ButtonFlag(TMouseButton b) {
  return b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
}
UINT DownMessage(TMouseButton b) {
  return b == mbLeft ? WM_LBUTTONDOWN : b == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}
// Walks up parents to the nearest windowed control; a windowed control returns itself, and null
// comes back when there is none.
TWinControl* WindowOf(TControl* c) {
  while (c && !dynamic_cast<TWinControl*>(c)) c = c->Parent();
  return static_cast<TWinControl*>(c);
}
}  // namespace

// True when a modal form other than this one is on top of the application's modal stack.
bool TFormInput::Blocked() const { return Application && Application->InputBlocked(Form); }

TInputPreview PointerPreview(TInputPreview::TKind kind, TMouseButton button, const TPointerEvent& e) {
  TInputPreview p;
  p.Kind = kind;
  p.Button = button;
  p.Pointer = e;
  return p;
}

// The form sees the event first. A preview handler that frees the form counts as having swallowed
// it, so callers never touch a dead form.
bool TFormInput::Preview(const TInputPreview& e) {
  auto life = Form.LifeToken();
  bool swallowed = Form.PreviewInput(e);
  return swallowed || life.expired();
}

// The deepest visible control under p (form client coordinates).
TControl* TFormInput::Hit(TPoint p, bool allowDisabled) const {
  // Descends from the form, converting p into each child's coordinates by adding the parent's
  // scroll offset and subtracting the child's position; stops at a non-windowed control or at a
  // windowed one with no child under the point. Example: p (50,40), a panel at (10,10), no scroll
  // gives (40,30) inside the panel.
  if (!Form.Visible() || !Form.ClientRect().Contains(p)) return nullptr;
  if (!allowDisabled && !Form.Enabled()) return nullptr;
  TWinControl* w = &Form;
  TPoint local = p;
  for (;;) {
    TControl* c = w->ControlAtPos(local, allowDisabled);
    if (!c) return w;
    TPoint s = w->ScrollOffset();
    local = {local.X + s.X - c->Left(), local.Y + s.Y - c->Top()};
    auto* cw = dynamic_cast<TWinControl*>(c);
    if (!cw) return c;
    w = cw;
  }
}

// Form client coordinates minus c's origin in the form give c's own coordinates.
TPoint TFormInput::Local(TControl* c, TPoint p) const {
  TPoint o = c->OriginIn(&Form);
  return {p.X - o.X, p.Y - o.Y};
}

// Moves the hover to the control under p, sending MouseLeave to the old control before MouseEnter
// to the new one and telling the application so the hint restarts.
void TFormInput::UpdateHover(TPoint p) {
  if (TControl* cap = captured.Get()) {
    // While a control holds the capture only it hears enter and leave.
    bool inside = cap->ClientRect().Contains(Local(cap, p)) && Form.ClientRect().Contains(p);
    // Inside means inside both the captured control and the form's client area; hover never moves
    // to another control while the capture lasts.
    TControl* h = hovered.Get();
    if (inside && h != cap) {
      hovered.Set(cap);
      cap->MouseEnter();
    } else if (!inside && h == cap) {
      hovered.Set(nullptr);
      if (Application) Application->CancelHint();
      cap->MouseLeave();
    }
    return;
  }
  TControl* now = Hit(p, true);
  TControl* before = hovered.Get();
  if (now == before) return;
  hovered.Set(now);
  if (Application) Application->HoverChanged(now);
  if (before) before->MouseLeave();
  // A MouseLeave handler may have moved the hover again, so the new control hears enter only if it
  // is still hovered. The cursor goes on the nearest windowed host's peer, since non-windowed
  // controls have none.
  if (now && hovered.Get() == now) {
    now->MouseEnter();
    if (TWinControl* host = WindowOf(now); host && host->Peer()) host->Peer()->SetCursor(now->Cursor());
  }
}

void TFormInput::MouseMove(const TPointerEvent& e) {
  // A swallowed preview stops the move before position, drag or hover are updated.
  if (Preview(PointerPreview(TInputPreview::Move, mbLeft, e))) return;
  lastPos = e.Pos;
  // During a window drag the form follows the screen delta from where the drag began; a move
  // without the left button ends the drag and falls through. Example: start form (100,100), start
  // screen (150,120), screen now (170,130) gives form (120,110).
  if (dragging) {
    if (!e.Shift.Contains(ssLeft)) {
      dragging = false;
    } else {
      Form.SetBounds(dragStartForm.X + e.Screen.X - dragStartScreen.X,
                     dragStartForm.Y + e.Screen.Y - dragStartScreen.Y, Form.Width(), Form.Height());
      return;
    }
  }
  // A blocked form still records lastPos and drags, but no control hears hover or moves.
  if (Blocked()) return;
  UpdateHover(e.Pos);
  // The captured control gets every move, even outside its bounds; otherwise the enabled control
  // under the pointer does.
  TControl* target = captured.Get();
  if (!target) target = Hit(e.Pos, false);
  if (!target) return;
  TPoint l = Local(target, e.Pos);
  target->MouseMove(e.Shift, l.X, l.Y);
}

void TFormInput::MouseDown(TMouseButton button, const TPointerEvent& e) {
  if (Preview(PointerPreview(TInputPreview::Down, button, e))) return;
  lastPos = e.Pos;
  // Any press hides a pending or showing hint, even on a blocked form.
  if (Application) Application->CancelHint();
  if (Blocked()) return;
  UpdateHover(e.Pos);
  TControl* target = captured.Get();
  if (!target) target = Hit(e.Pos, false);

  if (Application) {
    // The application's message hook sees a button-down message for the nearest windowed control,
    // with local y in the high 16 bits and x in the low 16 bits of LPARAM; a hook that handles it
    // consumes the press.
    TWinControl* w = WindowOf(target ? target : &Form);
    TPoint l = Local(w, e.Pos);
    TMsg m{w->Handle(), DownMessage(button), 0, LPARAM((l.Y << 16) | (l.X & 0xFFFF)), e.Screen};
    if (Application->RunHook(m)) return;
  }
  if (!target) return;

  bool dbl = false;
  if (button == mbLeft) {
    // A left press is a double click when the same target, accepting double clicks, was pressed
    // last, that press was not itself a double click, and time and distance are within the limits;
    // so a third quick press starts a new pair.
    dbl = target->style_.Contains(csDoubleClicks) && lastDown.Get() == target && !lastWasDouble &&
          e.Time - lastDownTime <= kDoubleClickTime &&
          std::abs(e.Pos.X - lastDownPos.X) <= kDoubleClickDistance &&
          std::abs(e.Pos.Y - lastDownPos.Y) <= kDoubleClickDistance;
    lastDown.Set(target);
    lastDownTime = e.Time;
    lastDownPos = e.Pos;
    lastWasDouble = dbl;
    // A capturing control keeps the pointer until release, and only a single press arms Click; a
    // double click disarms it so the release does not click too.
    if (!captured.Get() && target->style_.Contains(csCaptureMouse)) captured.Set(target);
    clicked.Set(!dbl && target->style_.Contains(csClickEvents) ? target : nullptr);
  }
  // Pressing a focusable windowed control focuses it before it hears MouseDown.
  if (auto* w = dynamic_cast<TWinControl*>(target); w && w->CanFocus() && !w->Focused()) w->SetFocus();

  TShiftState shift = e.Shift;
  shift.Include(ButtonFlag(button));
  if (dbl) shift.Include(ssDouble);
  // DblClick runs before MouseDown, which then carries ssDouble; if DblClick frees the target,
  // MouseDown is skipped.
  auto life = target->LifeToken();
  TPoint l = Local(target, e.Pos);
  if (dbl) {
    target->DblClick();
    if (life.expired()) return;
  }
  target->MouseDown(button, shift, l.X, l.Y);
}

void TFormInput::MouseUp(TMouseButton button, const TPointerEvent& e) {
  if (Preview(PointerPreview(TInputPreview::Up, button, e))) return;
  lastPos = e.Pos;
  // The left release that ends a window drag is not delivered to any control.
  if (dragging && button == mbLeft) {
    dragging = false;
    return;
  }
  // A captured control hears its release even while a modal form blocks input, so the capture can
  // always end.
  TControl* target = captured.Get();
  bool fromCapture = target != nullptr;
  if (!target && Blocked()) return;
  if (!target) target = Hit(e.Pos, false);
  TControl* wasClicked = nullptr;
  // The left release ends the click and the capture; another button ends a capture only when the
  // left button is no longer held.
  if (button == mbLeft) {
    wasClicked = clicked.Get();
    clicked.Set(nullptr);
    captured.Set(nullptr);
  } else if (fromCapture && !e.Shift.Contains(ssLeft)) {
    captured.Set(nullptr);
  }
  if (target) {
    TShiftState shift = e.Shift;
    shift.Exclude(ButtonFlag(button));
    TPoint l = Local(target, e.Pos);
    auto life = target->LifeToken();
    // Click fires only when the release lands inside the control the press armed. Example: press
    // and release on a button gives Click then MouseUp; leaving the button before release gives
    // MouseUp only.
    if (button == mbLeft && wasClicked == target && target->ClientRect().Contains(l)) {
      target->Click();
      if (life.expired()) target = nullptr;
    }
    if (target) target->MouseUp(button, shift, l.X, l.Y);
    // A right release opens the control's popup menu at the screen point, after MouseUp and only
    // if the control survived.
    if (target && !life.expired() && button == mbRight && target->PopupMenu()) {
      TPopupMenu* menu = target->PopupMenu();
      menu->PopupComponent = target;
      menu->Popup(e.Screen.X, e.Screen.Y);
    }
  }
  // The capture is over: the control under the pointer now. A handler may have run a nested
  // loop (a modal dialog) while the pointer went elsewhere, so where it is, not where it was.
  if (!Blocked() && Application) {
    // The current cursor is turned into form coordinates with this event's screen-to-local offset.
    // Example: event screen (300,200), local (50,40), cursor now (310,205) gives (60,45).
    const TPoint at = Application->Backend().CursorPos();
    UpdateHover({at.X - (e.Screen.X - e.Pos.X), at.Y - (e.Screen.Y - e.Pos.Y)});
  } else if (!Blocked()) {
    UpdateHover(e.Pos);
  }
}

void TFormInput::MouseLeaveWindow() {
  if (captured.Get() || dragging) return;  // moves keep coming while the capture lasts
  TControl* before = hovered.Get();
  hovered.Set(nullptr);
  if (Application) Application->CancelHint();
  if (before) before->MouseLeave();
}

void TFormInput::PointerAt(const TPointerEvent& e) {
  lastPos = e.Pos;
  if (!Blocked()) UpdateHover(e.Pos);
}

void TFormInput::Crossed(TCrossKind kind, const TPointerEvent& e) {
  // A leave's point may still lie inside the form (over a page another process draws, under
  // another window): the window left is what counts, not where the point is.
  if (kind == TCrossKind::Left)
    MouseLeaveWindow();
  else
    PointerAt(e);
}

// Clearing the capture also disarms the pending click, so a later release fires no Click.
void TFormInput::SetCapture(TControl* c) {
  captured.Set(c);
  if (!c) clicked.Set(nullptr);
}

// Drops capture and click, then records the form's position and the screen point of the last
// pointer position; MouseMove moves the form by the delta from there until the left button goes
// up.
void TFormInput::BeginMoveDrag() {
  captured.Set(nullptr);
  clicked.Set(nullptr);
  dragging = true;
  dragStartForm = {Form.Left(), Form.Top()};
  dragStartScreen = {Form.Left() + lastPos.X, Form.Top() + lastPos.Y};
}

// Keys go to the active control while it is showing and enabled, otherwise to the form itself.
TWinControl* TFormInput::KeyTarget() const {
  TWinControl* c = Form.ActiveControl();
  return c && c->Showing() && c->Enabled() ? c : &Form;
}

// Wheel input is only previewed; no control receives it here.
void TFormInput::MouseWheel(int delta, const TPointerEvent& e) {
  TInputPreview p = PointerPreview(TInputPreview::Wheel, mbLeft, e);
  p.WheelDelta = delta;
  Preview(p);
}

// Once the preview passes, a press forgets any menu claim on the key; a blocked form reports the
// key as handled so it goes nowhere else.
bool TFormInput::KeyDown(std::uint16_t key, TShiftState shift) {
  TInputPreview p;
  p.Kind = TInputPreview::KeyDown;
  p.Key = key;
  p.Shift = shift;
  if (Preview(p)) return true;
  ForgetMenuKey(key);  // pressed again, outside any menu
  if (Blocked()) return true;
  return KeyTarget()->HandleKeyDown(key, shift);
}
bool TFormInput::KeyUp(std::uint16_t key, TShiftState shift) {
  // The release of a key whose press a menu took is the menu's, wherever it lands.
  if (TakeMenuKeyRelease(key)) return true;
  TInputPreview p;
  p.Kind = TInputPreview::KeyUp;
  p.Key = key;
  p.Shift = shift;
  if (Preview(p)) return true;
  if (Blocked()) return true;
  return KeyTarget()->HandleKeyUp(key, shift);
}
bool TFormInput::KeyPress(char32_t ch) {
  TInputPreview p;
  p.Kind = TInputPreview::KeyPress;
  p.Char = ch;
  if (Preview(p)) return true;
  if (Blocked()) return true;
  return KeyTarget()->HandleKeyPress(ch);
}

// The backend reports a native focus change and the model's active control follows it.
void TFormInput::FocusMoved(TWinControl* to) { Form.SetActiveControl(to); }

// Repeats are ignored; a real change fires the form's event and then tells the application, which
// decides whether the application as a whole activated.
void TFormInput::Activated(bool active) {
  if (Form.active_ == active) return;
  Form.active_ = active;
  if (active && Form.OnActivate) Form.OnActivate(&Form);
  if (!active && Form.OnDeactivate) Form.OnDeactivate(&Form);
  if (Application) Application->FormActivation(&Form, active);
}

}  // namespace detail

// ---- TForm -----------------------------------------------------------------------------------

TForm::TForm() : input_(std::make_unique<detail::TFormInput>(*this)) {
  // A form starts hidden at 320 by 240 and joins the application's form list, which it leaves in
  // the destructor together with the modal stack.
  visible_ = false;
  SetBounds(0, 0, 320, 240);
  if (Application) Application->forms_.push_back(this);
}

TForm::~TForm() {
  // A held grab is released first so the application never points at a freed grab form.
  if (grabbed_) SetGrab(false);
  if (Application) {
    auto& v = Application->forms_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    auto& m = Application->modalStack_;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
  }
}

TFormPeer* TForm::FormPeer() const { return static_cast<TFormPeer*>(Peer()); }

std::unique_ptr<TWidgetPeer> TForm::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  // A form inside a parent acts as an ordinary windowed control; a top-level one gets a form peer
  // with title, keep-above, minimum size and its owner as transient parent, the owner's peer
  // created first.
  if (parentPeer) return TWinControl::CreatePeer(backend, parentPeer);
  auto p = backend.CreateFormPeer(*this);
  p->SetTitle(Caption());
  p->SetKeepAbove(keepAbove_);
  // peerMin_ records what the peer was told, so UpdateMinSize sends only changes.
  peerMin_ = MinSize();
  p->SetMinSize(peerMin_.cx, peerMin_.cy);
  if (TForm* o = OwnerForm()) {
    o->HandleNeeded();
    p->SetTransientFor(o->FormPeer());
  }
  return p;
}

void TForm::Show() {
  SetVisible(true);
  if (FormPeer() && !IsPopup()) FormPeer()->Present();  // a popup never takes the focus
  RaiseOwnedForms(0);
}

void TForm::BringToFront() {
  if (!Visible() || !FormPeer()) return;
  FormPeer()->Raise();
  RaiseOwnedForms(0);
}

// Without a window manager nothing keeps a transient window above its owner: a form brought
// to the front brings the shown forms it owns after it, without giving them the focus.
void TForm::RaiseOwnedForms(int depth) {
  if (!Application || depth > 8) return;  // an owner cycle ends here
  // Iterates over a copy so forms added or removed meanwhile do not disturb the walk.
  for (TForm* f : std::vector<TForm*>(Application->forms_)) {
    // A dead owner is noticed through the weak life token, not the raw pointer.
    if (f == this || f->ownerForm_ != this || f->ownerLife_.expired() || !f->Visible() || !f->FormPeer()) continue;
    f->FormPeer()->Raise();
    f->RaiseOwnedForms(depth + 1);
  }
}

void TForm::VisibleChanged() {
  // A form with a parent is just a child control.
  if (Parent()) {
    TWinControl::VisibleChanged();
    return;
  }
  if (Visible()) {
    // Showing creates the peer first, then shows and repaints it before OnShow.
    HandleNeeded();
    if (FormPeer()) FormPeer()->SetVisible(true);
    Invalidate();
    if (OnShow) OnShow(this);
  } else {
    if (grabbed_) SetGrab(false);
    if (FormPeer()) FormPeer()->SetVisible(false);
    // Hiding an active form deactivates it.
    if (active_) input_->Activated(false);
    auto life = LifeToken();
    // Popups stay above their owner and go with it.
    if (Application)
      for (TForm* f : std::vector<TForm*>(Application->forms_))
        if (f != this && f->IsPopup() && f->OwnerForm() == this && f->Visible()) f->Hide();
    // Hiding owned popups runs their handlers, which may free this form; OnHide is skipped then.
    if (life.expired()) return;
    if (OnHide) OnHide(this);
  }
}

void TForm::SetPopupKind(TPopupKind kind) {
  // The kind must be set before the peer exists; without asserts it is simply stored.
  assert(!Peer() && "a form's popup kind is chosen before its window exists");
  popupKind_ = kind;
}

bool TForm::SetGrab(bool grab) {
  // Asking for the current state succeeds at once. Only a visible popup form can grab, and only
  // with an application.
  if (grab == grabbed_) return true;
  if (grab && (!IsPopup() || !Visible() || !Application)) return false;
  if (grab) {
    // One form holds the grab at a time: the current holder releases it first.
    if (TForm* other = Application->GrabForm()) other->SetGrab(false);
    // The grab takes the release of a press that is going on: no control keeps the capture.
    for (TForm* f : Application->forms_)
      if (f != this) f->Input().SetCapture(nullptr);
    HandleNeeded();
    grabbed_ = true;
    Application->grabForm_.Set(this);
    // The result is the peer's answer; without a peer the grab lives in the model only.
    return FormPeer() ? FormPeer()->SetGrab(true) : true;
  }
  grabbed_ = false;
  if (Application && Application->GrabForm() == this) Application->grabForm_.Set(nullptr);
  if (FormPeer()) FormPeer()->SetGrab(false);
  return true;
}

// The window system ended the grab itself: the model forgets it without telling the peer, then
// lets the form react.
void TForm::NativeGrabBroken() {
  if (!grabbed_) return;
  grabbed_ = false;
  if (Application && Application->GrabForm() == this) Application->grabForm_.Set(nullptr);
  GrabBroken();
}

void TForm::TextChanged() {
  // A child form has no window title.
  if (FormPeer() && !Parent()) FormPeer()->SetTitle(Caption());
  TWinControl::TextChanged();
}

// Runs a nested loop until ModalResult is set, the form is hidden, or the application terminates.
// A set result must pass CloseQuery and OnClose; a refusal or caNone clears it and the loop goes
// on. Hiding or termination without a result returns mrCancel.
int TForm::ShowModal() {
  assert(Application && "ShowModal needs a running application");
  assert(!modal_ && "ShowModal of a form that is already modal");
  if (!Application || modal_) return mrCancel;
  modalResult_ = mrNone;
  modal_ = true;
  Application->modalStack_.push_back(this);
  // Handlers run by the loop may free the form; then mrCancel returns without touching members.
  auto life = LifeToken();
  Show();
  if (FormPeer()) FormPeer()->SetModal(true);
  for (;;) {
    while (modalResult_ == mrNone && Visible() && !Application->Terminated()) Application->HandleMessage();
    if (life.expired()) return mrCancel;
    if (modalResult_ == mrNone) modalResult_ = mrCancel;  // hidden or the application ends
    if (Application->Terminated() || !Visible()) break;
    // A result asks to close: the close handlers may refuse.
    TCloseAction action = caHide;
    if (!CloseQuery()) {
      modalResult_ = mrNone;
      continue;
    }
    if (OnClose) OnClose(this, action);
    if (action == caNone) {
      modalResult_ = mrNone;
      continue;
    }
    break;
  }
  // Leaving the modal stack before hiding lets other forms take input again.
  auto& m = Application->modalStack_;
  m.erase(std::remove(m.begin(), m.end(), this), m.end());
  modal_ = false;
  if (FormPeer()) FormPeer()->SetModal(false);
  Hide();
  return modalResult_;
}

bool TForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

// A modal form only sets mrCancel; ShowModal then runs the close handlers.
void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  auto life = LifeToken();
  if (OnClose) OnClose(this, action);
  if (life.expired() || action == caNone) return;
  // Closing the main form ends the application whatever the action. caFree frees only forms the
  // application owns, through a posted message, so destruction happens from the queue after this
  // call returns; other actions hide.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    Hide();
  } else if (action == caMinimize) {
    Minimize();
  } else if (action == caFree && appOwned_ && Application) {
    Hide();
    Application->ReleaseForm(this);
  } else {
    Hide();
  }
}

void TForm::SetKeepAbove(bool above) {
  keepAbove_ = above;
  if (FormPeer()) FormPeer()->SetKeepAbove(above);
}

// The owner is tracked with a weak life token so a freed owner is noticed; an existing peer
// becomes transient for the owner's peer at once.
void TForm::SetOwnerForm(TForm* owner) {
  ownerForm_ = owner;
  ownerLife_ = owner ? owner->LifeToken() : std::weak_ptr<int>();
  if (FormPeer() && owner) {
    owner->HandleNeeded();
    FormPeer()->SetTransientFor(owner->FormPeer());
  }
}

// Asking for the current state only reshows a hidden form, unless it is minimised.
void TForm::SetWindowState(TWindowState s) {
  if (s == windowState_) {
    if (s != wsMinimized && !Visible()) Show();
    return;
  }
  TWindowState old = windowState_;
  // Bounds of a window that was not maximised (minimised from its own place, which with no
  // window manager stays on the screen and may have been moved since) are the ones to return to.
  const bool atOwnBounds = old == wsNormal || (old == wsMinimized && beforeMinimized_ == wsNormal);
  // restored_ is overwritten only from own bounds, so maximise then minimise still returns to the
  // rectangle from before maximising.
  if (s == wsMaximized) {
    if (atOwnBounds) restored_ = BoundsRect();
    windowState_ = s;
    TRect w = WorkArea();
    SetBounds(w.Left, w.Top, w.Width(), w.Height());
    Show();
  } else if (s == wsMinimized) {
    if (atOwnBounds) restored_ = BoundsRect();
    beforeMinimized_ = old;
    windowState_ = s;
    // Minimising makes a hidden form visible in the model first, then iconifies its peer.
    if (!Visible()) SetVisible(true);
    if (FormPeer()) FormPeer()->Minimize();
  } else {
    windowState_ = s;
    // Normal puts back the saved rectangle when leaving maximised or when one was saved; with none
    // saved the bounds stay.
    if (old == wsMaximized || !restored_.IsEmpty()) SetBounds(restored_.Left, restored_.Top, restored_.Width(), restored_.Height());
    Show();
  }
  // Resize runs after every real change of state.
  Resize();
}

// Follows iconify reports from the window system without calling back into the peer; normal bounds
// are saved only when coming from wsNormal.
void TForm::NativeIconified(bool iconified) {
  if (iconified) {
    if (windowState_ == wsMinimized) return;
    if (windowState_ == wsNormal) restored_ = BoundsRect();
    beforeMinimized_ = windowState_;
    windowState_ = wsMinimized;
  } else if (windowState_ == wsMinimized) {
    // The window system puts the window back as it was: maximised or at its own bounds.
    windowState_ = beforeMinimized_;
  }
}

void TForm::BeginMoveDrag() { input_->BeginMoveDrag(); }

void TForm::SetMinSize(int width, int height) {
  TSizeConstraints c = Constraints();
  c.MinWidth = width;
  c.MinHeight = height;
  SetConstraints(c);
}

// The form's own minimum, raised by each visible client-aligned child's minimum plus the space the
// form spends around that child. Example: form 400 wide, client child 360 wide with MinWidth 200
// gives at least 240.
TSize TForm::MinSize() const {
  TSize m{Constraints().MinWidth, Constraints().MinHeight};
  for (TControl* c : ControlList()) {
    if (c->Align() != alClient || !c->Visible()) continue;
    const TSizeConstraints& k = c->Constraints();
    if (k.MinWidth) m.cx = std::max(m.cx, k.MinWidth + Width() - c->Width());
    if (k.MinHeight) m.cy = std::max(m.cy, k.MinHeight + Height() - c->Height());
  }
  return m;
}

// The peer hears only a changed minimum; the current bounds are then reapplied so a form now below
// its minimum grows.
void TForm::UpdateMinSize() {
  TSize m = MinSize();
  if (m != peerMin_ && FormPeer()) FormPeer()->SetMinSize(m.cx, m.cy);
  peerMin_ = m;
  if (Width() < m.cx || Height() < m.cy) SetBounds(Left(), Top(), Width(), Height());
}

// Only a size change asks OnCanResize and applies the minimum; a refusal keeps the old size, which
// is still raised to the minimum. A pure move passes straight through.
void TForm::SetBounds(int left, int top, int width, int height) {
  if (width != Width() || height != Height()) {
    bool resize = true;
    if (OnCanResize) OnCanResize(this, width, height, resize);
    if (!resize) {
      width = Width();
      height = Height();
    }
    TSize m = MinSize();
    width = std::max(width, m.cx);
    height = std::max(height, m.cy);
  }
  TWinControl::SetBounds(left, top, width, height);
}

// Applies a size the window system chose; if OnCanResize or the minimum altered it, the model's
// bounds are pushed back to the peer.
void TForm::NativeBoundsChanged(const TRect& r) {
  if (r == BoundsRect()) return;
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // A refused or limited size goes back to the window.
  if (BoundsRect() != r && FormPeer()) FormPeer()->SetBounds(BoundsRect());
}

TWinControl* TForm::ActiveControl() const {
  return static_cast<TWinControl*>(activeControl_.Get());
}

// The old control hears DoExit before the new one gets the keyboard and DoEnter. DoExit may change
// the active control, so the new one is entered only if it is still active.
void TForm::SetActiveControl(TWinControl* c) {
  TWinControl* old = ActiveControl();
  if (c == old) {
    // The model keeps its active control while another widget (a page, another window) holds
    // the keyboard: focusing it again takes the keyboard back.
    if (c && c->Peer()) c->Peer()->GrabFocus();
    return;
  }
  activeControl_.Set(c);
  if (old) old->DoExit();
  if (c && ActiveControl() == c) {
    if (c->Peer()) c->Peer()->GrabFocus();
    c->DoEnter();
  }
}

void TForm::DefaultHandler(TMessage& msg) {
  switch (msg.Msg) {
    case WM_CLOSE:
      Close();
      break;
    case WM_SYSCOMMAND:
      // The low four bits of WParam are masked off before matching; the drag-move case is masked
      // the same way so it still matches.
      switch (msg.WParam & 0xFFF0) {
        case SC_MAXIMIZE: Maximize(); break;
        case SC_MINIMIZE: Minimize(); break;
        case SC_RESTORE: Restore(); break;
        case SC_CLOSE: Close(); break;
        case SC_DRAGMOVE & 0xFFF0: BeginMoveDrag(); break;
        default: break;
      }
      break;
    default:
      TWinControl::DefaultHandler(msg);
  }
}

// ---- TApplication ----------------------------------------------------------------------------

std::unique_ptr<TBackend> CreateHeadlessBackend();
std::unique_ptr<TBackend> CreateGtkBackend(bool withGL);

// Headless gets the headless backend; any other kind uses GTK, with withGL true only for
// TBackendKind::Gtk.
TApplication::TApplication(TBackendKind kind)
    : backend_(kind == TBackendKind::Headless ? CreateHeadlessBackend()
                                               : CreateGtkBackend(kind == TBackendKind::Gtk)) {
  Init();
}

TApplication::TApplication(std::unique_ptr<TBackend> backend) : backend_(std::move(backend)) { Init(); }

// Makes this the process's application, registers it as a message target and opens the queue with
// hooks: dispatch requests go to the backend, and OnMessage sees each queued message first, with
// the current cursor position.
void TApplication::Init() {
  assert(!Application && "one application per process");
  Application = this;
  handle_ = detail::RegisterTarget(this);
  detail::TQueueHooks hooks;
  hooks.Ctx = this;
  hooks.RequestDispatch = [](void* ctx) { static_cast<TApplication*>(ctx)->backend_->RequestDispatch(); };
  hooks.PreDispatch = [](void* ctx, HWND wnd, TMessage& m) {
    auto* app = static_cast<TApplication*>(ctx);
    if (!app->OnMessage) return false;
    TMsg msg{wnd, m.Msg, m.WParam, m.LParam, app->backend_->CursorPos()};
    bool handled = false;
    app->OnMessage(msg, handled);
    return handled;
  };
  detail::OpenQueue(hooks);
  // The hint timer has two phases: after HintPause it shows the short hint below the cursor and
  // rearms with HintHidePause, whose tick cancels it. It also cancels when the control has lost
  // the mouse.
  hintTimer_ = std::make_unique<TTimer>();
  hintTimer_->SetEnabled(false);
  hintTimer_->OnTimer = [this](TObject*) {
    TControl* c = hintControl_.Get();
    if (hintShowing_ || !c || !c->MouseInControl()) {
      CancelHint();
      return;
    }
    std::string text = c->Hint().substr(0, c->Hint().find('|'));  // "short|long": the short part
    TPoint at = backend_->CursorPos();
    backend_->ShowHint(text, {at.X, at.Y + 20}, c->Font());
    hintShowing_ = true;
    hintTimer_->SetEnabled(false);
    hintTimer_->SetInterval(unsigned(std::max(1, HintHidePause)));
    hintTimer_->SetEnabled(true);
  };
}

// Every hover change cancels the hint; a new one is armed only for a control with ShowHint and a
// non-empty short part. Example: hint "|long" arms nothing.
void TApplication::HoverChanged(TControl* now) {
  CancelHint();
  if (!now || !now->ShowHint() || now->Hint().empty() || now->Hint()[0] == '|') return;
  hintControl_.Set(now);
  // Intervals are kept at 1 or more because an interval of 0 stops a timer.
  hintTimer_->SetInterval(unsigned(std::max(1, HintPause)));
  hintTimer_->SetEnabled(true);
}

void TApplication::CancelHint() {
  if (!hintTimer_) return;
  hintTimer_->SetEnabled(false);
  hintControl_.Set(nullptr);
  if (hintShowing_) backend_->HideHint();
  hintShowing_ = false;
}

TApplication::~TApplication() {
  detail::CloseQueue();  // posted blocks are freed, waiting senders get 0
  // Owned forms are destroyed while the hint timer and Application still exist, so their
  // destructors still find the application.
  ownedForms_.clear();
  CancelHint();
  hintTimer_.reset();
  detail::UnregisterTarget(handle_);
  Application = nullptr;
}

// Shows the main form if ShowMainForm asks and it is hidden, then handles messages until
// Terminate.
void TApplication::Run() {
  if (TForm* f = MainForm(); f && ShowMainForm && !f->Visible()) f->Show();
  while (!terminated_) HandleMessage();
}

// Waking the backend lets a waiting loop return and see terminated_.
void TApplication::Terminate() {
  terminated_ = true;
  backend_->Wake();
}

void TApplication::HandleMessage() { backend_->Iterate(true); }

void TApplication::ProcessMessages() { backend_->Iterate(false); }

TForm* TApplication::MainForm() const { return static_cast<TForm*>(mainForm_.Get()); }
void TApplication::SetMainForm(TForm* form) { mainForm_.Set(form); }

// Hooks and deactivate listeners share one id counter, so ids never collide across the two lists.
int TApplication::HookMainWindow(TWindowHook hook) {
  hooks_.emplace_back(nextHook_, std::move(hook));
  return nextHook_++;
}

int TApplication::AddDeactivateListener(TNotifyEvent listener) {
  deactivateListeners_.emplace_back(nextHook_, std::move(listener));
  return nextHook_++;
}

void TApplication::RemoveDeactivateListener(int id) {
  auto& v = deactivateListeners_;
  v.erase(std::remove_if(v.begin(), v.end(), [&](auto& l) { return l.first == id; }), v.end());
}

TForm* TApplication::GrabForm() const { return static_cast<TForm*>(grabForm_.Get()); }

void TApplication::UnhookMainWindow(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [&](auto& h) { return h.first == id; }),
               hooks_.end());
}

namespace {
constexpr UINT kReleaseForm = 0xB000 + 0x41;
}

// The release message destroys the form if ownedForms_ holds it and ignores it otherwise. Other
// messages go to the hooks in order, over a copy so a hook may unhook, until one returns true.
void TApplication::Dispatch(TMessage& msg) {
  if (msg.Msg == kReleaseForm) {
    auto* f = reinterpret_cast<TForm*>(msg.LParam);
    auto it = std::find_if(ownedForms_.begin(), ownedForms_.end(), [&](auto& p) { return p.get() == f; });
    if (it != ownedForms_.end()) ownedForms_.erase(it);
    return;
  }
  for (auto hooks = hooks_; auto& h : hooks)
    if (h.second(msg)) return;
}

// Posts instead of freeing, so the form lives until the queue reaches the message.
void TApplication::ReleaseForm(TForm* form) { PostMessage(handle_, kReleaseForm, 0, LPARAM(form)); }

bool TApplication::RunHook(TMsg& msg) {
  if (!OnMessage) return false;
  bool handled = false;
  OnMessage(msg, handled);
  return handled;
}

// Only the top modal form takes input; with no modal form every form does.
bool TApplication::InputBlocked(const TForm& form) const {
  if (modalStack_.empty()) return false;
  return modalStack_.back() != &form;
}

// The application turns active with its first active form. A form losing activation only schedules
// a check at the next flush, which fires OnDeactivate if no form is active then; an activation
// before it cancels the check.
void TApplication::FormActivation(TForm* form, bool active) {
  (void)form;
  if (active) {
    deactivateCheck_ = false;
    if (!active_) {
      active_ = true;
      if (OnActivate) OnActivate(this);
    }
  } else if (active_) {
    // Focus moving between two of our windows passes through "none active": look again later.
    deactivateCheck_ = true;
    backend_->RequestFlush();
  }
}

void TApplication::DispatchPosted() { detail::DispatchPosted(); }

// The life token lets the flush skip a host freed meanwhile.
void TApplication::QueueFlush(TWinControl* host) {
  flushQueue_.emplace_back(host, host->LifeToken());
  backend_->RequestFlush();
}

void TApplication::PeersChanged() {
  peersChanged_ = true;
  backend_->RequestFlush();
}

// After peers changed, walks each form that has a peer depth-first and creates handles for all
// windowed descendants; then gives each live host's accumulated invalid rect to its peer, and last
// settles a pending deactivation.
void TApplication::FlushPaints() {
  if (peersChanged_) {
    peersChanged_ = false;
    for (TForm* f : std::vector<TForm*>(forms_)) {
      if (!f->Peer()) continue;
      std::vector<TWinControl*> stack{f};
      while (!stack.empty()) {
        TWinControl* w = stack.back();
        stack.pop_back();
        w->HandleNeeded();
        for (TControl* c : w->ControlList())
          if (auto* cw = dynamic_cast<TWinControl*>(c)) stack.push_back(cw);
      }
    }
  }
  // Moving the queue out first makes hosts queued during this flush wait for the next one.
  auto queue = std::move(flushQueue_);
  flushQueue_.clear();
  for (auto& [host, life] : queue) {
    if (life.expired()) continue;
    TRect r = host->TakeInvalidRect();
    if (host->Peer() && !r.IsEmpty()) host->Peer()->Invalidate(r);
  }
  if (deactivateCheck_) {
    deactivateCheck_ = false;
    bool any = std::any_of(forms_.begin(), forms_.end(), [](TForm* f) { return f->Active(); });
    if (!any && active_) {
      active_ = false;
      if (OnDeactivate) OnDeactivate(this);
      // Listeners run from a copy so one may remove itself.
      for (auto listeners = deactivateListeners_; auto& l : listeners) l.second(this);
    }
  }
}

// ---- timers ----------------------------------------------------------------------------------

void TApplication::RegisterTimer(TTimer* t) {
  timers_.push_back(t);
  TimersChanged();
}

void TApplication::UnregisterTimer(TTimer* t) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
  TimersChanged();
}

// Schedules the backend for the earliest due time, ~0 when no timer runs.
void TApplication::TimersChanged() {
  std::uint64_t next = ~std::uint64_t(0);
  for (TTimer* t : timers_) next = std::min(next, t->Due());
  backend_->ScheduleTimers(next);
}

void TApplication::FireTimers() {
  std::uint64_t now = Now();
  // Due timers in the order they fall due; each handler may stop, start or free timers.
  std::vector<TTimer*> due;
  for (TTimer* t : timers_)
    if (t->Due() <= now) due.push_back(t);
  // The stable sort keeps registration order among timers due at the same time.
  std::stable_sort(due.begin(), due.end(), [](TTimer* a, TTimer* b) { return a->Due() < b->Due(); });
  for (TTimer* t : due) {
    // A timer freed by an earlier handler is gone from timers_ and is skipped, as is one whose due
    // time was moved past now.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    if (t->Due() <= now) t->Fire(now);
  }
  TimersChanged();
}

// Without an application these give fixed values: the origin, no system font, 32 bits and a 1024
// by 768 work area.
TPoint CursorPos() { return Application ? Application->Backend().CursorPos() : TPoint{}; }

bool SystemFont(std::string& name, int& points) {
  return Application && Application->Backend().SystemFont(name, points);
}

int ScreenDepth() { return Application ? Application->Backend().ScreenDepth() : 32; }

TRect WorkArea() {
  return Application ? Application->Backend().WorkArea() : TRect{0, 0, 1024, 768};
}

}  // namespace vcl
