/*
 * Cuts a connection's byte stream into whole frames and passes each header and payload to a sink.
 * Frames may be split at any byte: a partial frame is kept in a fixed buffer of
 * IPC_FRAME_BUFFER_SIZE bytes and finished by later chunks, while whole frames inside a chunk are
 * handed over in place. A header with a bad Sign, a negative DataSize or an oversized frame stops
 * the reader until Reset.
 */
#include "link/uIPCFrame.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>

TIPCFrameReader::TIPCFrameReader() : m_Buf(new uint8_t[IPC_FRAME_BUFFER_SIZE]) {}

void TIPCFrameReader::Reset() {
  m_Len = 0;
  m_Breach = TIPCBreach::None;
  m_BreachText.clear();
}

TIPCBreach TIPCFrameReader::CheckHeader(const TOutPacketed& header) {
  if (header.Sign != SIGN_IPC) return TIPCBreach::BadSign;
  if (header.DataSize < 0) return TIPCBreach::BadDataSize;
  // Summed in 64 bits so a DataSize near INT32_MAX cannot overflow. Frames must be strictly
  // smaller than the buffer, so DataSize 36844 (36864 bytes in all) is refused and 36843 is
  // accepted.
  if (static_cast<int64_t>(IPC_HEADER_SIZE) + header.DataSize >= IPC_FRAME_BUFFER_SIZE)
    return TIPCBreach::FrameTooLarge;
  return TIPCBreach::None;
}

bool TIPCFrameReader::Refuse(const TOutPacketed& header, TIPCBreach why) {
  m_Breach = why;
  // The partial frame is dropped, and the false result propagates out of FeedImpl.
  m_Len = 0;
  char text[160];
  switch (why) {
    case TIPCBreach::BadSign:
      std::snprintf(text, sizeof text, "bad Sign $%08" PRIX32 " (MainMsg %u)",
                    static_cast<uint32_t>(header.Sign), header.MainMsg);
      break;
    case TIPCBreach::BadDataSize:
      std::snprintf(text, sizeof text, "negative DataSize %" PRId32 " (MainMsg %u)",
                    header.DataSize, header.MainMsg);
      break;
    case TIPCBreach::FrameTooLarge:
      std::snprintf(text, sizeof text,
                    "frame of %" PRId64 " bytes (MainMsg %u) does not fit the %" PRId32
                    "-byte buffer",
                    static_cast<int64_t>(IPC_HEADER_SIZE) + header.DataSize, header.MainMsg,
                    IPC_FRAME_BUFFER_SIZE);
      break;
    case TIPCBreach::None:
      text[0] = '\0';
      break;
  }
  m_BreachText = text;
  return false;
}

void TIPCFrameReader::LogBreach(std::string_view who) const {
  std::fprintf(stderr, "%.*s: peer broke the link protocol: %s; closing the connection\n",
               static_cast<int>(who.size()), who.data(), m_BreachText.c_str());
}

bool TIPCFrameReader::FeedImpl(const uint8_t* data, size_t len, Sink sink, void* ctx) {
  // After a breach, every chunk is refused until Reset.
  if (m_Breach != TIPCBreach::None) return false;
  if (len == 0) return true;
  size_t i = 0;

  // Finish the frame a previous chunk began.
  if (m_Len > 0) {
    if (m_Len < IPC_HEADER_SIZE) {
      const size_t take = std::min(IPC_HEADER_SIZE - m_Len, len);
      std::memcpy(m_Buf.get() + m_Len, data, take);
      m_Len += take;
      i += take;
      // Still short of a header: for example, 6 bytes kept plus a 10-byte chunk leaves 16, so the
      // reader waits for more.
      if (m_Len < IPC_HEADER_SIZE) return true;
    }
    const TOutPacketed h = ReadOutPacketed(m_Buf.get());
    if (TIPCBreach why = CheckHeader(h); why != TIPCBreach::None) return Refuse(h, why);
    const size_t need = IPC_HEADER_SIZE + static_cast<size_t>(h.DataSize);
    const size_t take = std::min(need - m_Len, len - i);
    std::memcpy(m_Buf.get() + m_Len, data + i, take);
    m_Len += take;
    i += take;
    if (m_Len < need) return true;
    m_Len = 0;
    // The payload view points into m_Buf, which the next chunk overwrites.
    sink(ctx, h,
         std::string_view(reinterpret_cast<const char*>(m_Buf.get()) + IPC_HEADER_SIZE,
                          static_cast<size_t>(h.DataSize)));
  }

  // Whole frames straight out of the chunk, without copying.
  while (len - i >= IPC_HEADER_SIZE) {
    const TOutPacketed h = ReadOutPacketed(data + i);
    // The header is checked as soon as it is present, before its payload arrives, so a bad frame
    // is refused without waiting for it.
    if (TIPCBreach why = CheckHeader(h); why != TIPCBreach::None) return Refuse(h, why);
    const size_t need = IPC_HEADER_SIZE + static_cast<size_t>(h.DataSize);
    if (len - i < need) break;
    sink(ctx, h,
         std::string_view(reinterpret_cast<const char*>(data) + i + IPC_HEADER_SIZE,
                          static_cast<size_t>(h.DataSize)));
    i += need;
  }

  // Keep the start of the next frame: less than one checked frame, so it always fits.
  const size_t rest = len - i;
  assert(rest < static_cast<size_t>(IPC_FRAME_BUFFER_SIZE) && "link frame buffer overrun");
  if (rest > 0) std::memcpy(m_Buf.get(), data + i, rest);
  m_Len = rest;
  return true;
}
