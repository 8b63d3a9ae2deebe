/*
 * Converts the 20-byte header between host order and its little-endian wire form, field by field
 * at the offsets the header's static_asserts fix. It also builds frames for the transport and
 * looks messages up in the catalogue.
 */
#include "link/uIPCDefine.h"

#include <cstring>

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Get32(const uint8_t* p) {
  // Widening each byte to uint32_t before shifting keeps the top byte out of int's sign bit; bytes
  // 01 00 00 80 read back as a negative int32_t.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

TOutPacketed MakeOutPacketed(uint16_t MainMsg, int32_t TabID, int32_t Sign) {
  TOutPacketed h;
  h.Sign = Sign;
  h.MainMsg = MainMsg;
  h.TabID = TabID;
  return h;
}

void WriteOutPacketed(const TOutPacketed& header, uint8_t* out) {
  Put32(out + offsetof(TOutPacketed, Sign), header.Sign);
  Put16(out + offsetof(TOutPacketed, MainMsg), header.MainMsg);
  Put16(out + offsetof(TOutPacketed, SubMsg), header.SubMsg);
  Put32(out + offsetof(TOutPacketed, TabID), header.TabID);
  Put16(out + offsetof(TOutPacketed, Result), header.Result);
  // Padding is always sent as zero, whatever the struct holds.
  Put16(out + offsetof(TOutPacketed, Padding), 0);
  Put32(out + offsetof(TOutPacketed, DataSize), header.DataSize);
}

TOutPacketed ReadOutPacketed(const uint8_t* in) {
  TOutPacketed h;
  h.Sign = Get32(in + offsetof(TOutPacketed, Sign));
  h.MainMsg = Get16(in + offsetof(TOutPacketed, MainMsg));
  h.SubMsg = Get16(in + offsetof(TOutPacketed, SubMsg));
  h.TabID = Get32(in + offsetof(TOutPacketed, TabID));
  h.Result = Get16(in + offsetof(TOutPacketed, Result));
  h.Padding = 0;  // ignored on receipt
  h.DataSize = Get32(in + offsetof(TOutPacketed, DataSize));
  return h;
}

std::string EncodeIPCFrame(const TOutPacketed& header, std::string_view payload) {
  TOutPacketed h = header;
  // The caller's DataSize is ignored, so the header can never disagree with the payload it
  // precedes.
  h.DataSize = static_cast<int32_t>(payload.size());
  std::string frame(IPC_HEADER_SIZE + payload.size(), '\0');
  WriteOutPacketed(h, reinterpret_cast<uint8_t*>(frame.data()));
  if (!payload.empty()) std::memcpy(frame.data() + IPC_HEADER_SIZE, payload.data(), payload.size());
  return frame;
}

const TIPCCatalogueEntry* FindIPCMessage(uint16_t MainMsg, TIPCDirection Direction) {
  for (const auto& e : IPC_CATALOGUE)
    if (e.MainMsg == MainMsg && e.Direction == Direction) return &e;
  return nullptr;
}

std::string IPCMessageName(uint16_t MainMsg, TIPCDirection Direction) {
  const TIPCCatalogueEntry* e = FindIPCMessage(MainMsg, Direction);
  // Unknown numbers still print, so 999 becomes "999".
  return e ? std::string(e->Name) : std::to_string(MainMsg);
}
