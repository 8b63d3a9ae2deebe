// The shell's listener for the page host and its connection class. Runs on the transport's
// worker threads: frames are reassembled per connection and handed to the owner (the pump);
// a peer that breaks the framing is cut off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/uCompeletionport.h"
#include "shell/link/uIPCFrame.h"

class TSubSkiffServer;

class TSubSkiffClient : public TSocketClient {
 public:
  explicit TSubSkiffClient(TSubSkiffServer* parent);

  TSubSkiffServer* const Parent;
  TIPCFrameReader SpareBuf;  // the reassembly buffer

 private:
  bool Recive(const char* pData, int32_t iDataLen);
  void Disconnect();
};

class TSubSkiffServer : public TSocketServer {
 public:
  // A whole frame from a connection (worker thread; copy what you keep).
  using TOnFrame =
      std::function<void(const TOutPacketed& header, std::string_view payload, int32_t handle)>;
  // A connection was admitted (worker thread).
  using TOnLinkOpened = std::function<void(int32_t handle)>;
  // A connection has closed (worker thread); its handle no longer finds it.
  using TOnLinkClosed = std::function<void(int32_t handle)>;

  // The reassembly buffers hold iSendLen + 4096 bytes (SendLen).
  explicit TSubSkiffServer(int32_t iSendLen = 32768);

  // Admits this machine only.
  static bool CheckIP(const std::string& sIP);

  TOnFrame OnFrame;
  TOnLinkOpened OnLinkOpened;
  TOnLinkClosed OnLinkClosed;
  int32_t iPort = 0;  // unused
};
