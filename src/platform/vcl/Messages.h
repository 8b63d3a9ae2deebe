// Window handles and window messages: PostMessage and SendMessage by handle, callable from any
// thread. A handle names one of our windows (a TWinControl or the application's hidden window);
// a message to a handle that no longer exists is dropped, and the block it carries is freed.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace vcl {

using HWND = std::uintptr_t;  // 0 = no window
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Message numbers keep the class library's values.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_USER = 0x0400;
// Repaint request that any thread may post (InvalidateWindow).
constexpr UINT CM_INVALIDATE = 0xB000 + 0x40;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_DRAGMOVE = 0xF012;

// The owned block of a posted message. Whoever drops the message (the handler that does not
// take it, a dead handle, the end of the application) frees it through its deleter.
class TBlock {
 public:
  TBlock() = default;
  template <class T>
  explicit TBlock(std::unique_ptr<T> p)
      : ptr_(p.release(), [](void* q) { delete static_cast<T*>(q); }), type_(&typeid(T)) {}

  void* Get() const { return ptr_.get(); }
  explicit operator bool() const { return ptr_ != nullptr; }
  const std::type_info* Type() const { return type_; }

  // Takes ownership back as the type it was made with; a wrong type is a programming error.
  template <class T>
  std::unique_ptr<T> Take() {
    if (!ptr_) return nullptr;
    assert(*type_ == typeid(T) && "message block taken as another type than it was posted with");
    if (*type_ != typeid(T)) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(ptr_.release()));
  }

 private:
  std::unique_ptr<void, void (*)(void*)> ptr_{nullptr, [](void*) {}};
  const std::type_info* type_ = nullptr;
};

template <class T, class... Args>
TBlock MakeBlock(Args&&... args) {
  return TBlock(std::make_unique<T>(std::forward<Args>(args)...));
}

// One message as a handler sees it. For a posted block, LParam holds the block's address and
// Block the block itself; TakeBlock moves it to the handler.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  TBlock* Block = nullptr;

  template <class T>
  std::unique_ptr<T> TakeBlock() {
    return Block ? Block->Take<T>() : nullptr;
  }
};

// What a handle names. Registered on the window thread; dispatched there.
class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  virtual void Dispatch(TMessage& msg) = 0;
};

// Queue the message for the window's thread. False (and the block freed at once) when the
// handle names no window or no application runs.
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, TBlock block);
// On the window thread the handler runs at once; from another thread the caller waits until the
// window thread has run it. 0 when the handle names no window (also when it dies meanwhile).
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// True while a message in [first, last] for wnd waits in the queue.
bool HasQueuedMessage(HWND wnd, UINT first, UINT last);
bool IsWindow(HWND wnd);
// Any thread: ask the window to repaint itself as a whole.
void InvalidateWindow(HWND wnd);

namespace detail {
HWND RegisterTarget(TMessageTarget* target);
void UnregisterTarget(HWND wnd);
// The application opens the queue on its window thread, and closes it at its end.
struct TQueueHooks {
  // Any thread: run DispatchPosted soon. Called under the queue's lock: it must not post or send.
  void (*RequestDispatch)(void* ctx) = nullptr;
  void* Ctx = nullptr;
  // Sees every posted message before it is dispatched; true = handled, not dispatched.
  bool (*PreDispatch)(void* ctx, HWND wnd, TMessage& msg) = nullptr;
};
void OpenQueue(const TQueueHooks& hooks);
void CloseQueue();
bool IsWindowThread();
// Window thread: dispatch what was queued when the call began. Returns how many were taken.
int DispatchPosted();
}  // namespace detail

}  // namespace vcl
