// The shell's listener for the page host and its connection class. Runs on the transport's
// worker threads: frames are reassembled per connection and handed to the owner (the pump);
// a peer that breaks the framing is cut off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/uCompeletionport.h"
#include "link/uIPCFrame.h"

class TSubSkiffServer;

// What the listener reports to its owner, all on worker threads. Connection objects hold these
// themselves: the transport's workers outlive the listener's own part while it is destroyed.
struct TSubSkiffEvents {
  // A whole frame from a connection (copy what you keep).
  std::function<void(const TOutPacketed& header, std::string_view payload, int32_t handle)>
      OnFrame;
  // A connection was admitted.
  std::function<void(int32_t handle)> OnLinkOpened;
  // A connection has closed; its handle no longer finds it.
  std::function<void(int32_t handle)> OnLinkClosed;
};

class TSubSkiffClient : public TSocketClient {
 public:
  TSubSkiffClient(TSubSkiffServer* parent, std::shared_ptr<const TSubSkiffEvents> events);

  TSubSkiffServer* const Parent;
  TIPCFrameReader SpareBuf;  // the reassembly buffer

 private:
  bool Recive(const char* pData, int32_t iDataLen);
  void Disconnect();

  const std::shared_ptr<const TSubSkiffEvents> m_Events;
};

class TSubSkiffServer : public TSocketServer {
 public:
  // The reassembly buffers hold iSendLen + 4096 bytes (SendLen).
  explicit TSubSkiffServer(TSubSkiffEvents events, int32_t iSendLen = 32768);

  // Admits this machine only.
  static bool CheckIP(const std::string& sIP);

  int32_t iPort = 0;  // unused
};
