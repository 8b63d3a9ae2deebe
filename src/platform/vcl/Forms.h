// Top-level windows (TForm) and the application object with its message loop.
//
// A form is borderless and painted by the application; its Left and Top are screen coordinates.
// The form's input dispatcher (detail::TFormInput) holds the mouse rules of the class library:
//  - enter before the first move; while a control has the capture only it gets enter and leave;
//  - a left press captures the mouse: moves and the release go to the pressed control, in its
//    coordinates; the release fires Click when the pointer is still inside it;
//  - a second left press on the same control within 500 ms and 4 pixels is a double-click:
//    down, up (Click), DblClick, down (ssDouble), up, with no second Click;
//  - presses fall through disabled controls to what lies under them; enter and leave do not.
//
// A form is a class with its controls as members, parented in its constructor:
//
//   class TAboutFrm : public vcl::TForm {
//    public:
//     TAboutFrm() {
//       SetBounds(0, 0, 300, 200);  // the form's size first: anchors count from it
//       OkBut.SetBounds(200, 160, 75, 25);
//       OkBut.SetParent(this);
//       OkBut.OnClick = [this](vcl::TObject*) { SetModalResult(vcl::mrOk); };
//       SetMessageHandler(vcl::WM_USER + 1, [this](vcl::TMessage& m) { OnWorkDone(m); });
//     }
//     TLumoButton OkBut;
//   };
//
// Destroy forms before the application (or let it own them with CreateForm).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class TTimer;
class TApplication;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
              mrNo = 7;

namespace detail {

struct TControlRef {
  TControl* Ptr = nullptr;
  std::weak_ptr<int> Life;
  TControl* Get() const { return Life.expired() ? nullptr : Ptr; }
  void Set(TControl* c) {
    Ptr = c;
    Life = c ? c->LifeToken() : std::weak_ptr<int>();
  }
};

// One raw pointer event: Pos in the form's client coordinates, Screen on the screen, Time in
// milliseconds of the backend's clock.
struct TPointerEvent {
  TPoint Pos;
  TPoint Screen;
  TShiftState Shift;
  std::uint64_t Time = 0;
};

// One raw event as a form's PreviewInput sees it.
struct TInputPreview {
  enum TKind { Move, Down, Up, Wheel, KeyDown, KeyUp, KeyPress } Kind = Move;
  TMouseButton Button = mbLeft;
  TPointerEvent Pointer;  // pointer kinds
  int WheelDelta = 0;     // Wheel: +1 a notch up (away from the user), -1 down
  std::uint16_t Key = 0;  // KeyDown, KeyUp
  TShiftState Shift;      // key kinds
  char32_t Char = 0;      // KeyPress
};

// How the pointer crossed the edge of one of the form's windows, as a backend reports it.
enum class TCrossKind {
  IntoChild,  // into a child window (a native child, a nested surface): something else is under it
  Left,       // anywhere else: a parent, another window, another process's plug, off the form, or
              // taken by another window's grab; no windowless control of that window is under it
  Entered,    // came in, also back from a child or after a grab ended
};

// What a backend feeds into a form. Written once for both backends.
struct TFormInput {
  explicit TFormInput(TForm& form) : Form(form) {}

  void MouseMove(const TPointerEvent& e);
  void MouseDown(TMouseButton button, const TPointerEvent& e);
  void MouseUp(TMouseButton button, const TPointerEvent& e);
  void MouseLeaveWindow();  // the pointer left the form
  void PointerAt(const TPointerEvent& e);  // the pointer is here: enter and leave only
  // Ends hot state and hints wherever the pointer went, or finds what it came to.
  void Crossed(TCrossKind kind, const TPointerEvent& e);
  // Keys go to the focused control (or the form); true when a handler swallowed them.
  bool KeyDown(std::uint16_t key, TShiftState shift);
  bool KeyUp(std::uint16_t key, TShiftState shift);
  bool KeyPress(char32_t ch);
  void MouseWheel(int delta, const TPointerEvent& e);  // only a form's PreviewInput hears it
  void FocusMoved(TWinControl* to);  // the backend moved the keyboard focus
  void Activated(bool active);       // the window got or lost the activation

  TControl* Hovered() const { return hovered.Get(); }
  TControl* Captured() const { return captured.Get(); }
  void SetCapture(TControl* c);
  void BeginMoveDrag();
  bool MoveDragging() const { return dragging; }

  TForm& Form;

 private:
  TControl* Hit(TPoint p, bool allowDisabled) const;
  TPoint Local(TControl* c, TPoint p) const;
  void UpdateHover(TPoint p);
  bool Blocked() const;
  bool Preview(const TInputPreview& e);
  TWinControl* KeyTarget() const;

  TControlRef hovered, captured, clicked, lastDown;
  std::uint64_t lastDownTime = 0;
  TPoint lastDownPos;
  bool lastWasDouble = false;
  TPoint lastPos;
  bool dragging = false;
  TPoint dragStartScreen, dragStartForm;
};

}  // namespace detail

// ---- TForm -----------------------------------------------------------------------------------

// The window kind of a form, chosen before its first Show.
//  - None: an ordinary top-level window.
//  - Popup: a borderless override-redirect window (type hint popup-menu) that never takes the
//    focus, so typing stays in the window that has it: menus, an address suggestion list above
//    the main window. It stays above its OwnerForm and hides with it.
// A popup that shows may take the grab (SetGrab): then every pointer and key event of the process
// goes to that form, with positions in its client coordinates (possibly outside it), whichever
// window has the focus; its PreviewInput sees them first. Menus grab; a suggestion list does not.
enum class TPopupKind { None, Popup };

class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;

  // Caption is also the window's title, which window lists and task bars show.
  void Show();
  void Hide() { SetVisible(false); }
  // A shown form to the front (with the shown forms it owns above it); the focus stays.
  void BringToFront();
  // Shows the form and runs a nested loop until ModalResult is set or the form closes;
  // other forms get no input meanwhile.
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int r) { modalResult_ = r; }
  // OnCloseQuery, OnClose; the main form's close ends the application.
  void Close();

  bool KeepAbove() const { return keepAbove_; }
  void SetKeepAbove(bool above);
  TForm* OwnerForm() const { return ownerForm_; }
  void SetOwnerForm(TForm* owner);  // stays above its owner

  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  void Maximize() { SetWindowState(wsMaximized); }  // fills the work area
  void Minimize() { SetWindowState(wsMinimized); }
  void Restore() { SetWindowState(wsNormal); }
  TRect RestoredBounds() const { return restored_; }
  // From a mouse handler while the left button is held: the window follows the pointer until
  // the button is released.
  void BeginMoveDrag();
  // The form's own minimum (its Constraints); MinSize also counts client-aligned children.
  void SetMinSize(int width, int height);
  TSize MinSize() const;
  void UpdateMinSize();
  void SetBounds(int left, int top, int width, int height) override;
  bool Active() const { return active_; }
  TPopupKind PopupKind() const { return popupKind_; }
  void SetPopupKind(TPopupKind kind);
  bool IsPopup() const { return popupKind_ != TPopupKind::None; }
  // Popup forms that show only; released on hiding. False when the window system refused it
  // (the form still gets the input of our own windows).
  bool SetGrab(bool grab);
  bool Grabbed() const { return grabbed_; }
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* c);

  std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)> OnCanResize;
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;
  std::function<void(TObject* Sender, bool& CanClose)> OnCloseQuery;
  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate;

  detail::TFormInput& Input() { return *input_; }
  TFormPeer* FormPeer() const;
  // Backend: the window manager or the user moved or resized the window.
  void NativeBoundsChanged(const TRect& screenRect);
  // Backend: the window system took the grab away (another program grabbed, the window went).
  void NativeGrabBroken();
  // Backend: the window was iconified or brought back by the window system (a window manager's
  // task bar, a click on its icon, a present): the window state follows, whoever asked.
  void NativeIconified(bool iconified);

 protected:
  // Sees every raw event of this form before the controls do; true swallows it.
  virtual bool PreviewInput(const detail::TInputPreview&) { return false; }
  virtual void GrabBroken() {}
  void DefaultHandler(TMessage& msg) override;
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;
  void TextChanged() override;
  void VisibleChanged() override;

 private:
  friend struct detail::TFormInput;
  friend class TApplication;
  bool CloseQuery();
  void RaiseOwnedForms(int depth);

  std::unique_ptr<detail::TFormInput> input_;
  bool modal_ = false;
  int modalResult_ = mrNone;
  bool keepAbove_ = false;
  TForm* ownerForm_ = nullptr;
  std::weak_ptr<int> ownerLife_;
  TWindowState windowState_ = wsNormal;
  TWindowState beforeMinimized_ = wsNormal;  // what a restore from the icon returns to
  TRect restored_;
  TSize peerMin_;
  bool active_ = false;
  detail::TControlRef activeControl_;
  bool appOwned_ = false;
  TPopupKind popupKind_ = TPopupKind::None;
  bool grabbed_ = false;
};

// ---- TApplication ----------------------------------------------------------------------------

// A message as the application-wide hook sees it (posted messages and mouse presses).
struct TMsg {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  TPoint pt;  // screen position of the pointer, for mouse presses
};

// GtkWithoutGL: the GTK backend for a program whose windows GTK never draws with OpenGL. The
// toolkit then loads no GL driver of its own, which on a software renderer keeps some 50 MiB
// resident for nothing and costs start-up time; the web engine opens its own GL display.
enum class TBackendKind { Headless, Gtk, GtkWithoutGL };

class TApplication : public TObject, private TMessageTarget {
 public:
  // The programs choose Gtk; tests choose Headless (or Gtk under Xvfb).
  explicit TApplication(TBackendKind kind);
  explicit TApplication(std::unique_ptr<TBackend> backend);
  ~TApplication() override;

  TBackend& Backend() { return *backend_; }
  std::uint64_t Now() { return backend_->Now(); }

  // loop
  void Run();  // shows the main form (unless ShowMainForm is false) and loops until Terminate
  void Terminate();
  bool Terminated() const { return terminated_; }  // any thread may ask
  void ProcessMessages();  // handles what is pending, without waiting
  void HandleMessage();    // one turn, waiting for something to do

  // forms
  TForm* MainForm() const;
  void SetMainForm(TForm* form);
  // A form owned by the application; the first one made becomes the main form.
  template <class T, class... Args>
  T& CreateForm(Args&&... args) {
    auto p = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *p;
    ref.appOwned_ = true;
    ownedForms_.push_back(std::move(p));
    if (!MainForm()) SetMainForm(&ref);
    return ref;
  }
  const std::vector<TForm*>& Forms() const { return forms_; }
  bool ShowMainForm = true;
  std::string Title;
  int HintPause = 500, HintHidePause = 2500;

  // The hidden main window: its handle takes posted messages for the hooks below.
  HWND Handle() const { return handle_; }
  using TWindowHook = std::function<bool(TMessage&)>;  // true = handled
  int HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(int id);
  // Sees every posted message and every mouse press before it is dispatched.
  std::function<void(TMsg& msg, bool& Handled)> OnMessage;
  TNotifyEvent OnActivate, OnDeactivate;
  bool Active() const { return active_; }
  // Further listeners of the application's losing the activation (open menus close on it).
  int AddDeactivateListener(TNotifyEvent listener);
  void RemoveDeactivateListener(int id);
  // The popup form holding the grab, or null.
  TForm* GrabForm() const;

  // framework (backends and the control tree)
  void DispatchPosted();
  void FireTimers();
  void FlushPaints();
  void QueueFlush(TWinControl* host);
  void PeersChanged();
  bool RunHook(TMsg& msg);
  bool InputBlocked(const TForm& form) const;
  void RegisterTimer(TTimer* t);
  void UnregisterTimer(TTimer* t);
  void TimersChanged();
  void FormActivation(TForm* form, bool active);
  // The hint of the control under the pointer shows after HintPause and hides after
  // HintHidePause, on leaving or on a press.
  void HoverChanged(TControl* now);
  void CancelHint();

 private:
  friend class TForm;
  void Dispatch(TMessage& msg) override;
  void Init();
  void ReleaseForm(TForm* form);

  std::unique_ptr<TBackend> backend_;
  HWND handle_ = 0;
  std::atomic<bool> terminated_{false};
  std::vector<TForm*> forms_;
  std::vector<std::unique_ptr<TForm>> ownedForms_;
  detail::TControlRef mainForm_;
  std::vector<TForm*> modalStack_;
  std::vector<std::pair<int, TWindowHook>> hooks_;
  std::vector<std::pair<int, TNotifyEvent>> deactivateListeners_;
  detail::TControlRef grabForm_;
  int nextHook_ = 1;
  std::vector<std::pair<TWinControl*, std::weak_ptr<int>>> flushQueue_;
  bool peersChanged_ = false;
  std::vector<TTimer*> timers_;
  bool active_ = false;
  bool deactivateCheck_ = false;
  std::unique_ptr<TTimer> hintTimer_;
  detail::TControlRef hintControl_;
  bool hintShowing_ = false;
};

// The one application of the process (null when none runs).
extern TApplication* Application;

// The screen's work area (the screen less task bars and panels).
TRect WorkArea();
// Where the pointer is on the screen.
TPoint CursorPos();
// The desktop's font (family, points); false when the window system names none (headless).
bool SystemFont(std::string& name, int& points);
// Bits per pixel of the screen; 32 headless.
int ScreenDepth();

}  // namespace vcl
