/*
 * Gives a native control a default 100 by 100 box in the window colour, makes its native peer
 * through the backend only once a parent peer exists, and exposes that peer's widget.
 */
#include "platform/vcl/NativeControl.h"

namespace vcl {

TNativeControl::TNativeControl() {
  SetBounds(0, 0, 100, 100);
  SetColor(clWindow);
}

std::unique_ptr<TWidgetPeer> TNativeControl::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (!parentPeer) return nullptr;
  auto p = backend.CreateNativePeer(*this, *parentPeer);
  return p;
}

void* TNativeControl::Widget() const { return Peer() ? Peer()->NativeWidget() : nullptr; }

}  // namespace vcl
