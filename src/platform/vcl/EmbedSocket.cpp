/*
 * Native child control whose peer is a socket made under its parent's peer; BrHandle forces that
 * peer into being and returns its id, and backend plug reports set HasPlug before firing the
 * events.
 */
#include "platform/vcl/EmbedSocket.h"

namespace vcl {

TEmbedSocket::TEmbedSocket() {
  SetBounds(0, 0, 200, 150);
  SetColor(clWhite);
}

std::unique_ptr<TWidgetPeer> TEmbedSocket::CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) {
  if (!parentPeer) return nullptr;
  return backend.CreateSocketPeer(*this, *parentPeer);
}

std::uint32_t TEmbedSocket::BrHandle() {
  HandleNeeded();
  auto* p = static_cast<TSocketPeer*>(Peer());
  // Without a parent peer no socket exists, so the id is 0.
  return p ? p->Id() : 0;
}

void TEmbedSocket::NativePlugAdded() {
  hasPlug_ = true;
  if (OnPlugAdded) OnPlugAdded(this);
}

void TEmbedSocket::NativePlugRemoved() {
  hasPlug_ = false;
  if (OnPlugRemoved) OnPlugRemoved(this);
}

}  // namespace vcl
