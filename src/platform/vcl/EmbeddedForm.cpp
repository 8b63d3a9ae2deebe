/*
 * Keeps the form's position tied to where the holder's surface is: SetBounds from callers changes
 * only the size, while NativeOriginSeen raises placing_ so its move gets through. A parented form
 * gets an ordinary form peer instead.
 */
#include "platform/vcl/EmbeddedForm.h"

namespace vcl {

void* TEmbeddedForm::NativeWidget() {
  HandleNeeded();
  return Peer() ? Peer()->NativeWidget() : nullptr;
}

void TEmbeddedForm::SetBounds(int left, int top, int width, int height) {
  if (!placing_) {
    left = Left();
    top = Top();
  }
  TForm::SetBounds(left, top, width, height);
}

void TEmbeddedForm::NativeOriginSeen(TPoint p) {
  if (p.X == Left() && p.Y == Top()) return;
  placing_ = true;
  TForm::SetBounds(p.X, p.Y, Width(), Height());
  placing_ = false;
}

std::unique_ptr<TWidgetPeer> TEmbeddedForm::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (parentPeer) return TForm::CreatePeer(backend, parentPeer);
  return backend.CreateEmbeddedFormPeer(*this);
}

}  // namespace vcl
