// Framing on receipt, for each connection of both ends: bytes arrive in chunks of any size;
// whole frames (header and payload) come out in order, none before all its bytes are in.
// A peer that breaks the protocol is cut off, not guessed at: Feed reports the breach and
// the caller closes the connection with one stderr line (LogBreach).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "link/uIPCDefine.h"

enum class TIPCBreach : uint8_t {
  None,
  BadSign,       // Sign is not SIGN_IPC
  BadDataSize,   // DataSize below 0
  FrameTooLarge  // header plus payload would not fit the IPC_FRAME_BUFFER_SIZE buffer
};

class TIPCFrameReader {
 public:
  TIPCFrameReader();
  TIPCFrameReader(const TIPCFrameReader&) = delete;
  TIPCFrameReader& operator=(const TIPCFrameReader&) = delete;

  // Feeds one received chunk; onFrame(const TOutPacketed& header, std::string_view payload)
  // runs for every whole frame, in order (payload points into the reader or the chunk: copy
  // what you keep). Returns false on a protocol breach: frames before the offending header
  // have been delivered, nothing of it or after it is, and every later Feed returns false
  // until Reset. onFrame must not call Feed or Reset.
  template <typename OnFrame>
  bool Feed(const void* data, size_t len, OnFrame&& onFrame) {
    auto thunk = [](void* ctx, const TOutPacketed& h, std::string_view payload) {
      (*static_cast<std::remove_reference_t<OnFrame>*>(ctx))(h, payload);
    };
    return FeedImpl(static_cast<const uint8_t*>(data), len, thunk,
                    const_cast<void*>(static_cast<const void*>(&onFrame)));
  }

  // Forgets buffered bytes and any breach: the connection closed (or a new one uses the reader).
  void Reset();

  size_t Buffered() const { return m_Len; }
  TIPCBreach Breach() const { return m_Breach; }
  // Why the peer was cut off, for the log line; empty when it was not.
  const std::string& BreachText() const { return m_BreachText; }
  // Writes "<who>: <why>; closing the connection" as one line to stderr.
  void LogBreach(std::string_view who) const;

  // Checks one header as the receiver does; None when it may be buffered.
  static TIPCBreach CheckHeader(const TOutPacketed& header);

 private:
  using Sink = void (*)(void* ctx, const TOutPacketed& header, std::string_view payload);
  bool FeedImpl(const uint8_t* data, size_t len, Sink sink, void* ctx);
  bool Refuse(const TOutPacketed& header, TIPCBreach why);

  std::unique_ptr<uint8_t[]> m_Buf;  // one partial frame at most
  size_t m_Len = 0;
  TIPCBreach m_Breach = TIPCBreach::None;
  std::string m_BreachText;
};
