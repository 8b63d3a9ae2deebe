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
#include "shell/link/uIPCFrame.h"

namespace pagehost {

class TSkiffServer;

class TSkiffClient : public TSocketClient {
 public:
  explicit TSkiffClient(TSkiffServer* parent);

  TSkiffServer* const Parent;
  TIPCFrameReader SpareBuf;  // the reassembly buffer

 private:
  bool Recive(const char* pData, int32_t iDataLen);
  void Disconnect();
};

class TSkiffServer : public TSocketServer {
 public:
  using TOnFrame = std::function<void(const TOutPacketed& header, std::string_view payload)>;
  using TOnLinkLost = std::function<void()>;

  // The reassembly buffer holds iSendLen + 4096 bytes (SendLen).
  explicit TSkiffServer(int32_t iSendLen = 32768);

  // The connection object made for the link; null until it exists.
  std::atomic<TSkiffClient*> pClient{nullptr};

  TOnFrame OnFrame;        // worker thread
  TOnLinkLost OnLinkLost;  // worker thread, once, when the connection has closed
};

}  // namespace pagehost
