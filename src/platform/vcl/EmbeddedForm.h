// TEmbeddedForm: a form that lives inside another layer's container (a tab's plug) instead of
// a window of its own. Its native side is only its drawing surface: NativeWidget() hands it to
// the holder, which places and sizes it; the form's size follows what the holder gives it, and
// it never asks for a size itself (one inside a plug would resize the shell's layout).
//
// Mouse, keys, focus, hints and native children (edits) work as in any form. Window-only calls
// (title, keep-above, owner, minimum size, minimise, present, moving) do nothing; Left and Top
// are where the surface was last seen on the screen, so ClientToScreen stays right for hints.
// Headless it is an ordinary form for headless::Click, TypeText and PaintWindow, and
// NativeWidget() is a stable non-null token.
//
//   class TFindBar : public vcl::TEmbeddedForm { ... };
//   plug.Add(bar.NativeWidget(), 30, 0);   // the holder decides where and how large
//   bar.Show();
#pragma once

#include "platform/vcl/Forms.h"

namespace vcl {

class TEmbeddedForm : public TForm {
 public:
  TEmbeddedForm() = default;

  // The drawing surface (a GtkWidget in the GTK backend); made on the first call.
  void* NativeWidget();

  // Takes the size only: the holder places the surface.
  void SetBounds(int left, int top, int width, int height) override;

  // Backend: the surface's (0, 0) is at screen point p.
  void NativeOriginSeen(TPoint p);

 protected:
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;

 private:
  bool placing_ = false;
};

}  // namespace vcl
