/*
 * A backend that shows no windows: its peers record what a window system would have been asked,
 * and a driver API feeds the running application synthetic input on a virtual clock. Form peers
 * keep bounds, visibility, title, stacking stamps and grabs, and child peers keep invalidations,
 * cursor and focus grabs; the query functions read these records back. Turn runs posted messages,
 * due timers and paint flushes, and ProcessMessages repeats it without blocking after each
 * synthetic input. Time moves only through AdvanceTime, and every driver call expects a running
 * Application that uses this backend.
 */
#include "platform/vcl/Headless.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/vcl/Backend.h"
#include "platform/vcl/EmbedSocket.h"
#include "platform/vcl/NativeControl.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// ---- peers: records of what a window system would have been asked ---------------------------

struct THeadlessPeer {
  virtual ~THeadlessPeer() = default;
  // Counts every call, while LastInvalid keeps only the latest rectangle and not their union.
  int InvalidateCount = 0;
  TRect LastInvalid;
  TRect Bounds;
  bool Visible = true;
  TCursorKind Cursor = TCursorKind::Default;
  int FocusGrabs = 0;
};

// Stacking stamps: a window mapped or raised later lies above one raised earlier.
int g_LastStacking = 0;

struct TFormRecordPeer : TFormPeer, THeadlessPeer {
  // A form starts hidden, so its first SetVisible(true) is a hidden-to-shown change and takes a
  // stacking stamp.
  explicit TFormRecordPeer(TForm& f) : Form(f) { Visible = false; }
  void SetBounds(const TRect& r) override { Bounds = r; }
  void SetVisible(bool v) override {
    // Only a hidden-to-shown change takes a new stamp. Two forms shown in turn get 1 and 2, so the
    // second lies above; showing an already visible form keeps its place.
    if (v && !Visible) Stacking = ++g_LastStacking;  // a window maps on top
    Visible = v;
    // Unlike Present, showing clears Minimized without telling the form through NativeIconified.
    if (v) Minimized = false;
  }
  void Invalidate(const TRect& r) override {
    ++InvalidateCount;
    LastInvalid = r;
  }
  void SetCursor(TCursorKind c) override { Cursor = c; }
  void SetTitle(const std::string& t) override { Title = t; }
  void SetKeepAbove(bool a) override { KeepAbove = a; }
  void SetTransientFor(TFormPeer* o) override {
    // The cast relies on every form peer of this backend being a TFormRecordPeer, which the
    // embedded peer also is.
    Owner = o ? &static_cast<TFormRecordPeer*>(o)->Form : nullptr;
  }
  void SetMinSize(int w, int h) override {
    MinW = w;
    MinH = h;
  }
  void Minimize() override { Minimized = true; }
  void Present() override {
    ++PresentCount;
    // Brought back from its icon, as a window manager does, and the form hears of it.
    if (Minimized) {
      Minimized = false;
      Form.NativeIconified(false);
    }
    // Present both restores and raises, and PresentCount counts every call.
    Stacking = ++g_LastStacking;
  }
  void Raise() override { Stacking = ++g_LastStacking; }
  bool SetGrab(bool on) override {
    Grab = on;
    return true;
  }
  TForm& Form;
  bool Grab = false;
  std::string Title;
  bool KeepAbove = false, Minimized = false;
  int MinW = 0, MinH = 0;
  TForm* Owner = nullptr;
  int PresentCount = 0;
  int Stacking = 0;
};

// A form inside another layer's container: the record of a form, and a token for the holder.
struct TEmbeddedRecordPeer : TFormRecordPeer {
  using TFormRecordPeer::TFormRecordPeer;
  // The peer's own address serves as a non-null handle that is distinct per form.
  void* NativeWidget() override { return this; }
};

// Adds the recording fields to any child peer interface, which Base supplies.
template <class Base>
struct TChildPeer : Base, THeadlessPeer {
  void SetBounds(const TRect& r) override { Bounds = r; }
  void SetVisible(bool v) override { Visible = v; }
  void Invalidate(const TRect& r) override {
    ++InvalidateCount;
    LastInvalid = r;
  }
  void SetCursor(TCursorKind c) override { Cursor = c; }
  void GrabFocus() override { ++FocusGrabs; }
};

struct THostPeer : TChildPeer<TWidgetPeer> {};
struct TEditRecordPeer : TChildPeer<TEditPeer> {
  void SyncFromModel() override {}
};
struct TSocketRecordPeer : TChildPeer<TSocketPeer> {
  explicit TSocketRecordPeer(std::uint32_t id) : id_(id) {}
  std::uint32_t Id() override { return id_; }
  std::uint32_t id_;
};

// ---- the backend -----------------------------------------------------------------------------

class THeadlessBackend : public TBackend {
 public:
  const char* Name() const override { return "headless"; }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override {
    return std::make_unique<TFormRecordPeer>(form);
  }
  std::unique_ptr<TWidgetPeer> CreateHostPeer(TWinControl&, TWidgetPeer&) override {
    return std::make_unique<THostPeer>();
  }
  std::unique_ptr<TFormPeer> CreateEmbeddedFormPeer(TForm& form) override {
    return std::make_unique<TEmbeddedRecordPeer>(form);
  }
  std::unique_ptr<TEditPeer> CreateEditPeer(TEdit&, TWidgetPeer&) override {
    return std::make_unique<TEditRecordPeer>();
  }
  std::unique_ptr<TSocketPeer> CreateSocketPeer(TEmbedSocket&, TWidgetPeer&) override {
    // Socket ids rise by one per socket created by this backend.
    return std::make_unique<TSocketRecordPeer>(nextSocketId_++);
  }
  std::unique_ptr<TWidgetPeer> CreateNativePeer(TNativeControl&, TWidgetPeer&) override {
    return std::make_unique<THostPeer>();
  }

  std::uint64_t Now() override { return now_; }
  // Posts may come from other threads, so the flag is set under the lock and the notify wakes a
  // Turn that is waiting.
  void RequestDispatch() override {
    {
      std::lock_guard<std::mutex> g(lock_);
      dispatch_ = true;
    }
    cv_.notify_all();
  }
  // Only the latest due time is kept; a later call replaces it.
  void ScheduleTimers(std::uint64_t due) override { timersDue_ = due; }
  void RequestFlush() override { flush_ = true; }
  void Wake() override {
    {
      std::lock_guard<std::mutex> g(lock_);
      woken_ = true;
    }
    cv_.notify_all();
  }

  // One turn: posted messages, due timers, repaints; with mayBlock and nothing done, the idle
  // hook runs, or the loop waits for a post or a wake.
  bool Turn(bool mayBlock, std::chrono::milliseconds maxWait) {
    bool did = false;
    bool dispatch;
    {
      // Reading and clearing under the lock means a post that arrives during DispatchPosted sets
      // the flag again for the next turn.
      std::lock_guard<std::mutex> g(lock_);
      dispatch = dispatch_;
      dispatch_ = false;
    }
    if (dispatch) {
      Application->DispatchPosted();
      did = true;
    }
    // Timers compare against the virtual now_, never the wall clock, so a wait in this turn fires
    // none.
    if (timersDue_ <= now_) {
      Application->FireTimers();
      did = true;
    }
    if (flush_) {
      // Cleared before FlushPaints, so a flush requested while painting is kept for the next turn.
      flush_ = false;
      Application->FlushPaints();
      did = true;
    }
    if (!did && mayBlock) {
      if (idleHook_) {
        // Runs a copy, so the hook may replace or clear idleHook_ while it runs.
        auto hook = idleHook_;
        hook();
        return true;
      }
      std::unique_lock<std::mutex> g(lock_);
      // Waits at most maxWait; only a post or a wake ends the wait early.
      cv_.wait_for(g, maxWait, [&] { return dispatch_ || woken_; });
      woken_ = false;
    }
    // False after a wait even if a post came in; the next turn dispatches it.
    return did;
  }

  void Iterate(bool mayBlock) override {
    // Without an idle hook a blocked headless loop only waits for other threads' posts.
    Turn(mayBlock, std::chrono::milliseconds(100));
  }

  void ShowHint(const std::string& text, TPoint screen, const TFont&) override {
    hint_ = text;
    hintAt_ = screen;
  }
  void HideHint() override { hint_.clear(); }

  void SetClipboardText(const std::string& t) override { clipboard_ = t; }
  std::string ClipboardText() override { return clipboard_; }

  TRect WorkArea() override { return workArea_; }
  TPoint CursorPos() override { return cursor_; }
  bool LeftButtonDown() override { return leftDown_; }

  std::uint64_t now_ = 1000000;  // far from 0, so "time - last" never wraps in tests
  // The largest value means no timer is due.
  std::uint64_t timersDue_ = ~std::uint64_t(0);
  bool flush_ = false;
  std::mutex lock_;
  std::condition_variable cv_;
  bool dispatch_ = false;
  bool woken_ = false;
  std::function<void()> idleHook_;
  TRect workArea_{0, 0, 1280, 984};
  TPoint cursor_;
  bool leftDown_ = false;
  std::uint32_t nextSocketId_ = 0x3A00001;
  std::string hint_;
  TPoint hintAt_;
  std::string clipboard_;
};

THeadlessBackend& Backend() {
  assert(Application && "the headless driver needs a running application");
  auto* b = dynamic_cast<THeadlessBackend*>(&Application->Backend());
  assert(b && "the running application does not use the headless backend");
  return *b;
}

// Null for a peer without records, which the queries below turn into zero or an empty rectangle.
THeadlessPeer* PeerOf(TWinControl& c) { return dynamic_cast<THeadlessPeer*>(c.Peer()); }

}  // namespace

std::unique_ptr<TBackend> CreateHeadlessBackend() { return std::make_unique<THeadlessBackend>(); }

namespace headless {

std::uint64_t Now() { return Backend().now_; }

void ProcessMessages() {
  auto& b = Backend();
  // Up to 100 turns without blocking, stopping at the first turn that does nothing; the cap ends a
  // loop of messages that keep posting more.
  for (int i = 0; i < 100 && b.Turn(false, {}); ++i) {
  }
}

void AdvanceTime(std::uint64_t ms) {
  auto& b = Backend();
  // Example: now 1000000, ms 500, a timer due at 1000200 that reschedules every 200 ms: now
  // becomes 1000200 and 1000400 with a firing at each, the next due 1000600 exceeds the target,
  // and now ends at 1000500.
  std::uint64_t target = b.now_ + ms;
  ProcessMessages();
  while (b.timersDue_ <= target) {
    // max keeps the clock from going back when a timer was already overdue.
    b.now_ = std::max(b.now_, b.timersDue_);
    Application->FireTimers();
    ProcessMessages();
  }
  b.now_ = target;
  ProcessMessages();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto& b = Backend();
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // Checks once more after the timeout, so a condition met at the last moment still reports
    // true.
    if (std::chrono::steady_clock::now() > end) return done();
    // The idle hook is held aside so that Turn waits for posts instead of calling it, then put
    // back.
    auto hook = std::move(b.idleHook_);
    b.Turn(true, std::chrono::milliseconds(10));
    b.idleHook_ = std::move(hook);
  }
  return true;
}

void SetIdleHook(std::function<void()> hook) { Backend().idleHook_ = std::move(hook); }

namespace {
// While a popup holds the grab the window system hands it every event of ours.
TForm& Receiver(TForm& f) {
  TForm* g = Application ? Application->GrabForm() : nullptr;
  return g ? *g : f;
}

detail::TPointerEvent Event(TForm& f, int x, int y, TShiftState shift) {
  auto& b = Backend();
  detail::TPointerEvent e;
  // x and y count from form's corner; Pos is then taken relative to the receiver. Form at (100,
  // 50), point (10, 20): screen (110, 70); a grabbing popup at (105, 60) gets (5, 10).
  e.Screen = {f.Left() + x, f.Top() + y};
  TForm& to = Receiver(f);
  e.Pos = {e.Screen.X - to.Left(), e.Screen.Y - to.Top()};
  e.Shift = shift;
  // A left button held since MouseDown shows in the state, as a window system's button mask would.
  if (b.leftDown_) e.Shift.Include(ssLeft);
  e.Time = b.now_;
  // CursorPos then reports the last synthetic pointer position.
  b.cursor_ = e.Screen;
  return e;
}
}  // namespace

void MouseMove(TForm& form, int x, int y, TShiftState shift) {
  auto e = Event(form, x, y, shift);
  Receiver(form).Input().MouseMove(e);
  ProcessMessages();
}

void MouseDown(TForm& form, TMouseButton button, int x, int y, TShiftState shift) {
  auto e = Event(form, x, y, shift);
  // Set before dispatch, so handlers already see LeftButtonDown true.
  if (button == mbLeft) Backend().leftDown_ = true;
  Receiver(form).Input().MouseDown(button, e);
  ProcessMessages();
}

void MouseUp(TForm& form, TMouseButton button, int x, int y, TShiftState shift) {
  auto e = Event(form, x, y, shift);
  if (button == mbLeft) Backend().leftDown_ = false;
  Receiver(form).Input().MouseUp(button, e);
  ProcessMessages();
}

void MouseWheel(TForm& form, int x, int y, int delta) {
  auto e = Event(form, x, y, {});
  Receiver(form).Input().MouseWheel(delta, e);
  ProcessMessages();
}

void MouseLeave(TForm& form) {
  // Leaving and crossing go to the form itself, not to a grab holder.
  form.Input().MouseLeaveWindow();
  ProcessMessages();
}

void PointerCrossed(TForm& form, detail::TCrossKind kind, int x, int y) {
  auto e = Event(form, x, y, {});
  form.Input().Crossed(kind, e);
  ProcessMessages();
}

void Click(TForm& form, int x, int y, TMouseButton button, std::uint64_t ms) {
  MouseMove(form, x, y);
  MouseDown(form, button, x, y);
  // A non-zero ms advances virtual time between press and release, so timers due in that span fire
  // while the button is held.
  if (ms) AdvanceTime(ms);
  MouseUp(form, button, x, y);
}

void DoubleClick(TForm& form, int x, int y) {
  Click(form, x, y);
  // The dispatcher's own press counting decides whether the second press makes a double click.
  AdvanceTime(100);
  Click(form, x, y);
}

namespace {
TEdit* FocusedEdit(TForm& form) { return dynamic_cast<TEdit*>(form.ActiveControl()); }
}  // namespace

void KeyDown(TForm& form, std::uint16_t key, TShiftState shift) {
  // The grab receiver tries the key first; if it does not take it, the focused TEdit of form gets
  // it through its model.
  if (!Receiver(form).Input().KeyDown(key, shift))
    if (TEdit* e = FocusedEdit(form)) e->ModelKeyDown(key, shift);
  ProcessMessages();
}

void KeyUp(TForm& form, std::uint16_t key, TShiftState shift) {
  Receiver(form).Input().KeyUp(key, shift);
  ProcessMessages();
}

void KeyPress(TForm& form, char32_t ch) {
  // The dispatcher gets a copy, so the fallback below gets ch as passed.
  char32_t c = ch;
  if (!Receiver(form).Input().KeyPress(c))
    if (TEdit* e = FocusedEdit(form)) e->ModelChar(ch);
  ProcessMessages();
}

void PressKey(TForm& form, std::uint16_t key, TShiftState shift) {
  KeyDown(form, key, shift);
  // As with typed characters, Ctrl or Alt gives no character. Letters without Shift add 32: 'A'
  // (65) becomes 'a' (97); arrows and function keys type nothing.
  if (!shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    if (key == VK_RETURN) KeyPress(form, U'\r');
    else if (key == VK_BACK) KeyPress(form, U'\b');
    else if (key == VK_SPACE || (key >= '0' && key <= '9')) KeyPress(form, key);
    else if (key >= 'A' && key <= 'Z') KeyPress(form, shift.Contains(ssShift) ? key : key + 32);
  }
  KeyUp(form, key, shift);
}

void TypeText(TForm& form, std::string_view utf8) {
  // Each code point goes as a KeyPress alone, with no KeyDown or KeyUp around it.
  for (char32_t c : Utf8ToUtf32(utf8)) KeyPress(form, c);
}

void Activate(TForm& form, bool active) {
  form.Input().Activated(active);
  ProcessMessages();
}

TBitmap PaintWindow(TWinControl& ctl) {
  // Pending messages and paints run first, so the picture shows the current state.
  ProcessMessages();
  TBitmap bmp(ctl.Width(), ctl.Height());
  ctl.PaintWindow(bmp.Surface(), {0, 0}, ctl.ClientRect(), true);
  return bmp;
}

gp::IGPBitmap PaintWindowBitmap(TWinControl& ctl) {
  TBitmap pic = PaintWindow(ctl);
  gp::IGPBitmap out = gp::TGPBitmap::Create(pic.Width(), pic.Height());
  if (!out) return nullptr;
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) out->SetPixel(x, y, pic.PixelARGB(x, y));
  return out;
}

TWindowRecord WindowOf(TForm& form) {
  TWindowRecord r;
  auto* p = dynamic_cast<TFormRecordPeer*>(form.Peer());
  // Exists stays false when the form has no peer or a peer that is not a form record.
  if (!p) return r;
  r.Exists = true;
  r.Visible = p->Visible;
  r.Bounds = p->Bounds;
  r.Title = p->Title;
  r.KeepAbove = p->KeepAbove;
  r.Minimized = p->Minimized;
  r.MinWidth = p->MinW;
  r.MinHeight = p->MinH;
  r.TransientFor = p->Owner;
  r.PresentCount = p->PresentCount;
  r.Stacking = p->Stacking;
  r.Cursor = p->Cursor;
  r.Popup = form.IsPopup();
  r.Grab = p->Grab;
  return r;
}

std::vector<TForm*> OpenPopups() {
  std::vector<TForm*> out;
  if (!Application) return out;
  // Popups come in the order of Application->Forms().
  for (TForm* f : Application->Forms())
    if (f->IsPopup() && f->Visible()) out.push_back(f);
  return out;
}

int InvalidateCount(TWinControl& ctl) {
  auto* p = PeerOf(ctl);
  return p ? p->InvalidateCount : 0;
}

TRect LastInvalidRect(TWinControl& ctl) {
  auto* p = PeerOf(ctl);
  return p ? p->LastInvalid : TRect{};
}

int FocusGrabCount(TWinControl& ctl) {
  auto* p = PeerOf(ctl);
  return p ? p->FocusGrabs : 0;
}

std::string HintShown() { return Backend().hint_; }
TPoint HintPosition() { return Backend().hintAt_; }

void SetWorkArea(const TRect& r) { Backend().workArea_ = r; }

void RestoreFromIcon(TForm& form) {
  auto* p = dynamic_cast<TFormRecordPeer*>(form.Peer());
  // Only a minimized form is restored; unlike Present this leaves stacking and PresentCount as
  // they are.
  if (!p || !p->Minimized) return;
  p->Minimized = false;
  form.NativeIconified(false);
}
void SetCursorPos(TPoint p) { Backend().cursor_ = p; }

}  // namespace headless
}  // namespace vcl
