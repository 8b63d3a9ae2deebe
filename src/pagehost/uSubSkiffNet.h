// The page host's connection to the shell: a transport object in client mode and its
// connection class. Frames are reassembled per connection and handed to the owner (the link
// thread's queue); a peer that breaks the framing is cut off, which ends the link.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/uCompeletionport.h"
#include "link/uIPCFrame.h"

namespace pagehost {

class TSkiffServer;

// What the connection reports to its owner, on worker threads. The connection object holds
// these itself: the transport's workers outlive the server's own part while it is destroyed.
struct TSkiffEvents {
  std::function<void(const TOutPacketed& header, std::string_view payload)> OnFrame;
  std::function<void()> OnLinkLost;  // once, when the connection has closed
};

class TSkiffClient : public TSocketClient {
 public:
  TSkiffClient(TSkiffServer* parent, std::shared_ptr<const TSkiffEvents> events);

  TSkiffServer* const Parent;
  TIPCFrameReader SpareBuf;  // the reassembly buffer

 private:
  bool Recive(const char* pData, int32_t iDataLen);
  void Disconnect();

  const std::shared_ptr<const TSkiffEvents> m_Events;
};

class TSkiffServer : public TSocketServer {
 public:
  // The reassembly buffer holds iSendLen + 4096 bytes (SendLen).
  explicit TSkiffServer(TSkiffEvents events, int32_t iSendLen = 32768);

  // The connection object made for the link; null until it exists.
  std::atomic<TSkiffClient*> pClient{nullptr};
};

}  // namespace pagehost
