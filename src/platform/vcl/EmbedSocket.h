// The embedding socket: a native child whose X window id (BrHandle) another process's page
// embeds into (XEmbed). The socket survives when the embedded page goes away.
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"

namespace vcl {

class TEmbedSocket : public TWinControl {
 public:
  TEmbedSocket();
  // The X window id to embed into; creates the native side at once when the socket sits in a
  // form. 0 when it is in no form.
  std::uint32_t BrHandle();
  bool HasPlug() const { return hasPlug_; }
  TNotifyEvent OnPlugAdded, OnPlugRemoved;

  // Backend: a plug was embedded, or went away.
  void NativePlugAdded();
  void NativePlugRemoved();

 protected:
  bool IsNative() const override { return true; }
  std::unique_ptr<TWidgetPeer> CreatePeer(TBackend& backend, TWidgetPeer* parentPeer) override;

 private:
  bool hasPlug_ = false;
};

}  // namespace vcl
