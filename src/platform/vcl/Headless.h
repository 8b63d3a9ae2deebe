// The headless backend and the driver tests use with it: no display; forms and controls are
// real, input is injected, the clock is injected, any window can be painted into a bitmap.
//
//   vcl::TApplication app(vcl::TBackendKind::Headless);
//   MyForm f; f.Show();
//   vcl::headless::Click(f, 10, 10);          // move, press, release at (10, 10)
//   vcl::headless::AdvanceTime(1000);         // timers due in that second fire, in order
//   vcl::TBitmap pic = vcl::headless::PaintWindow(f);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdiplus/GPBitmap.h"
#include "platform/vcl/Forms.h"

namespace vcl::headless {

// ---- clock and loop ------------------------------------------------------------------------

std::uint64_t Now();
// Moves the clock on; every timer due meanwhile fires at its own time, posted messages are
// dispatched between them.
void AdvanceTime(std::uint64_t ms);
// Dispatches what is pending (posted messages, due timers, repaints) without moving the clock.
void ProcessMessages();
// For work on other threads: handles posted messages as they arrive until done() is true or
// timeoutMs of real time passed. Returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs when the loop would wait for something to happen (a modal form's loop, Run): lets a
// test act from inside a nested loop. Cleared with an empty function.
void SetIdleHook(std::function<void()> hook);

// ---- input, in the form's client coordinates, stamped with Now() -----------------------------

void MouseMove(TForm& form, int x, int y, TShiftState shift = {});
void MouseDown(TForm& form, TMouseButton button, int x, int y, TShiftState shift = {});
void MouseUp(TForm& form, TMouseButton button, int x, int y, TShiftState shift = {});
void MouseLeave(TForm& form);
// The pointer crossed a window edge of the form at (x, y), as the window system reports it.
void PointerCrossed(TForm& form, detail::TCrossKind kind, int x, int y);
// One wheel notch at (x, y): +1 up, -1 down.
void MouseWheel(TForm& form, int x, int y, int delta);
// Move there, press and release (with ms on the clock between press and release).
void Click(TForm& form, int x, int y, TMouseButton button = mbLeft, std::uint64_t ms = 0);
// Two clicks 100 ms apart on the clock.
void DoubleClick(TForm& form, int x, int y);
// Keys go to the focused control; an edit applies what no handler swallowed.
void KeyDown(TForm& form, std::uint16_t key, TShiftState shift = {});
void KeyUp(TForm& form, std::uint16_t key, TShiftState shift = {});
void KeyPress(TForm& form, char32_t ch);
// KeyDown, KeyPress (for a key that types a character) and KeyUp.
void PressKey(TForm& form, std::uint16_t key, TShiftState shift = {});
void TypeText(TForm& form, std::string_view utf8);
void Activate(TForm& form, bool active);

// ---- what the user would see -----------------------------------------------------------------

// The window (or any windowed control) with all its children, as a bitmap of its size.
TBitmap PaintWindow(TWinControl& ctl);
// The same picture as a straight-alpha GDI+ bitmap.
gp::IGPBitmap PaintWindowBitmap(TWinControl& ctl);

struct TWindowRecord {
  bool Exists = false;  // the form has its native side
  bool Visible = false;
  TRect Bounds;
  std::string Title;
  bool KeepAbove = false;
  bool Minimized = false;
  int MinWidth = 0, MinHeight = 0;
  TForm* TransientFor = nullptr;
  int PresentCount = 0;
  int Stacking = 0;  // a window with a higher number lies above; 0: never shown
  TCursorKind Cursor = TCursorKind::Default;
  bool Popup = false;  // the popup window kind
  bool Grab = false;   // holds the grab
};
TWindowRecord WindowOf(TForm& form);
// Repaint requests that reached the control's native side (one per loop turn at most).
// The popup forms on show (menu levels, suggestion lists), in the order they were made.
std::vector<TForm*> OpenPopups();
int InvalidateCount(TWinControl& ctl);
TRect LastInvalidRect(TWinControl& ctl);
// How often the control's native side was asked to take the keyboard focus.
int FocusGrabCount(TWinControl& ctl);

// The text of the hint window on show, empty when none is; and where it was put.
std::string HintShown();
TPoint HintPosition();

void SetWorkArea(const TRect& r);
// What a window manager does on a click on a minimised window's icon: the window is back, and
// its form is told so; nothing of ours asked for it.
void RestoreFromIcon(TForm& form);
void SetCursorPos(TPoint p);

}  // namespace vcl::headless
