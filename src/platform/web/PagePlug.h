// The page host's end of XEmbed: one plug per tab, embedded into the shell's tab-sheet socket,
// holding that tab's frames (the page, a find bar above it, the start page) stacked top to
// bottom. The plug takes the socket's size; it never asks for a size of its own, so nothing
// inside it can resize the shell's layout. While the socket is not on screen (its tab behind
// another, the shell's window minimised or hidden) the children are unmapped, so the engine
// holds their pages hidden: no frames, throttled timers; the children keep their own visibility.
// On screen again with none of them shown, the plug paints nothing until one is (its window keeps
// what it showed), so no frame of its own white comes before the tab's page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/web/WebBrowser.h"

namespace web {

// The X window id of the shell's socket for one tab (fits 32 bits).
using BrHandle = uint32_t;

class TPagePlug {
 public:
  // A plug inside the socket window `socket`. Null for 0 or for an id that names no window, so a
  // bad handle never turns into a stray top-level window.
  static std::unique_ptr<TPagePlug> Create(BrHandle socket);
  ~TPagePlug();
  TPagePlug(const TPagePlug&) = delete;
  TPagePlug& operator=(const TPagePlug&) = delete;

  BrHandle Socket() const;
  // False once the socket has gone (the shell closed the sheet or ended); children stay alive.
  bool IsEmbedded() const;
  int Width() const;   // the size the socket gave the plug
  int Height() const;

  // ---- children, top to bottom. A child with height < 0 fills what the fixed ones leave; a
  // child with a fixed height keeps it. The plug does not own its children: removing one (or
  // destroying the plug) leaves it alive for its owner. Children start hidden.
  void Add(NativeWidget child, int height = -1, int position = -1);
  void Add(TWebBrowser& page, int position = -1) { Add(page.Widget(), -1, position); }
  void Remove(NativeWidget child);
  bool Contains(NativeWidget child) const;
  void SetVisible(NativeWidget child, bool visible);
  bool IsVisible(NativeWidget child) const;
  void SetHeight(NativeWidget child, int height);  // < 0: fill
  void SetPosition(NativeWidget child, int position);

  // The plug itself (a toplevel GtkPlug) and its box, for a toolkit layer that places its own
  // widgets; null once the socket has gone.
  NativeWidget Window() const;
  NativeWidget Container() const;

  // The plug's own window is shown at creation; hiding it blanks the tab sheet.
  void Show();
  void Hide();

  // The X requests the hidden-tab watch has made in this process so far: a window's event costs
  // the same whatever the number of plugs.
  static uint64_t WatchRequests();
  // The toolkit chose the events of a window the watch may watch (a dialog kept above the
  // shell's window does): the watch's own are selected again.
  static void WatchAgain(unsigned long window);

  // The socket went away (XEmbed ended from the shell's side).
  std::function<void()> OnUnembedded;

  struct TImpl;

 private:
  explicit TPagePlug(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> m_Impl;
};

}  // namespace web
