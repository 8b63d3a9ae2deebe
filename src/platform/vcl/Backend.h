// What a backend gives the control tree. Everything above this line (controls, forms, mouse
// rules, timers, messages, painting) is written once; a backend only places native windows,
// reports raw input and runs the loop. Two backends: headless (tests) and GTK (the programs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/Types.h"

namespace vcl {
class TFont;
}

namespace vcl {

class TWinControl;
class TForm;
class TEdit;
class TMemo;
class TEmbedSocket;
class TNativeControl;
class TScrollBox;
enum class TCursorKind;

// The native side of one TWinControl. Bounds are relative to the parent's client area, for a
// form they are screen coordinates of its client area.
class TWidgetPeer {
 public:
  virtual ~TWidgetPeer() = default;
  virtual void SetBounds(const TRect& r) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Coalesced by the framework: at most one call per host per loop turn.
  virtual void Invalidate(const TRect& r) = 0;
  virtual void SetCursor(TCursorKind) {}
  virtual void SetEnabled(bool) {}
  virtual void GrabFocus() {}
  virtual void RaiseToTop() {}
  virtual void* NativeWidget() { return nullptr; }  // the toolkit's widget, for other layers
};

class TFormPeer : public TWidgetPeer {
 public:
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetKeepAbove(bool above) = 0;
  virtual void SetTransientFor(TFormPeer* owner) = 0;
  virtual void SetMinSize(int width, int height) = 0;
  virtual void Minimize() = 0;
  virtual void Present() = 0;  // to the front, with the focus
  virtual void Raise() {}      // to the front, the focus stays where it is
  virtual void SetModal(bool) {}  // the window system keeps input from the other windows
  // Popup forms: every pointer and key event to this window; false when refused.
  virtual bool SetGrab(bool) { return true; }
  // The widget with the keyboard focus inside this window, also a native one the framework does
  // not track (a socket holding another program's page); RestoreFocus gives it the focus back
  // when it is still in the window.
  virtual std::shared_ptr<void> SaveFocus() { return nullptr; }
  virtual void RestoreFocus(const std::shared_ptr<void>&) {}
};

class TEditPeer : public TWidgetPeer {
 public:
  // The framework's edit model is the truth; the peer shows it and reports user edits back.
  virtual void SyncFromModel() = 0;
};

class TSocketPeer : public TWidgetPeer {
 public:
  virtual std::uint32_t Id() = 0;  // the X window id a plug embeds into; 0 when none
};

// A scroll box's native side: a scrolled view over content of the children's extent.
class TScrollPeer : public TWidgetPeer {
 public:
  virtual void SetContentSize(int width, int height) = 0;
  virtual void ScrollTo(TPoint pos) = 0;
  // The part of the content on show, smaller than the box by the scroll bars it shows; 0 for a
  // side not known yet (the box's own size then).
  virtual TSize ViewportSize() const { return {0, 0}; }
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual const char* Name() const = 0;

  virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) = 0;
  // A plain TWinControl: paints itself and its windowless children; holds native children.
  virtual std::unique_ptr<TWidgetPeer> CreateHostPeer(TWinControl& ctl, TWidgetPeer& parent) = 0;
  virtual std::unique_ptr<TEditPeer> CreateEditPeer(TEdit& edit, TWidgetPeer& parent) = 0;
  // A memo's view; a backend without one shows the memo as an edit.
  virtual std::unique_ptr<TEditPeer> CreateMemoPeer(TMemo& memo, TWidgetPeer& parent);
  virtual std::unique_ptr<TSocketPeer> CreateSocketPeer(TEmbedSocket& socket, TWidgetPeer& parent) = 0;
  virtual std::unique_ptr<TWidgetPeer> CreateNativePeer(TNativeControl& ctl, TWidgetPeer& parent) = 0;
  // A form without a window of its own: its drawing surface is handed to another layer (a
  // tab's plug) through NativeWidget(), which is never null. It asks for no size.
  // Null: the backend has none (the form then has no native side; a scroll box gets a host).
  virtual std::unique_ptr<TFormPeer> CreateEmbeddedFormPeer(TForm&) { return nullptr; }
  virtual std::unique_ptr<TScrollPeer> CreateScrollPeer(TScrollBox&, TWidgetPeer&) { return nullptr; }

  // Milliseconds of the backend's clock (injected in headless).
  virtual std::uint64_t Now() = 0;
  // Any thread: run TApplication::DispatchPosted on the window thread soon.
  virtual void RequestDispatch() = 0;
  // Window thread: run TApplication::FireTimers at (or after) due; replaces an earlier request;
  // ~0 cancels.
  virtual void ScheduleTimers(std::uint64_t due) = 0;
  // Window thread: run TApplication::FlushPaints before the loop sleeps again.
  virtual void RequestFlush() = 0;
  // One turn of the native loop; with mayBlock it waits for something to do.
  virtual void Iterate(bool mayBlock) = 0;
  virtual void Wake() = 0;  // any thread: makes a blocked Iterate return

  // The hint window: one at a time, at a screen point.
  virtual void ShowHint(const std::string& text, TPoint screen, const TFont& font) = 0;
  virtual void HideHint() = 0;

  virtual void SetClipboardText(const std::string& text) = 0;
  virtual std::string ClipboardText() = 0;

  virtual TRect WorkArea() = 0;
  // The desktop's font: family and points; false when the window system names none.
  virtual bool SystemFont(std::string&, int&) { return false; }
  virtual int ScreenDepth() { return 32; }  // bits per pixel
  virtual TPoint CursorPos() = 0;
  virtual bool LeftButtonDown() = 0;
};

}  // namespace vcl
