// The frame reader fed in chunks of the input's own choosing, and every payload reader on each
// frame it delivers: whatever a peer sends, nothing reads outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/uMemIni.h"
#include "link/uIPCFrame.h"
#include "link/uSkiffIPC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size, so frames split anywhere.
  const size_t chunk = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TIPCFrameReader reader;
  TMemStreamIniFile ini;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string_view piece = bytes.substr(at, chunk);
    const bool ok = reader.Feed(piece.data(), piece.size(), [&](const TOutPacketed&, std::string_view payload) {
      ini.LoadFromBuffer(payload);
      (void)IPCRead::Login(ini);
      (void)IPCRead::LoginReply(ini);
      (void)IPCRead::OpenURL(ini);
      (void)IPCRead::Start(ini);
      (void)IPCRead::Move(ini);
      (void)IPCRead::ShowHide(ini);
      (void)IPCRead::NewURL(ini);
      (void)IPCRead::URLTitle(ini);
      (void)IPCRead::URLStatusBar(ini);
      (void)IPCRead::ProgressPos(ini);
      (void)IPCRead::URLAddress(ini);
      (void)IPCRead::ToolBarBack(ini);
      (void)IPCRead::ToolBarForward(ini);
      (void)IPCRead::StartNewURL(ini);
      (void)IPCRead::KillAD(ini);
      TIPCCreateProc cp;
      (void)IPCRead::CreateProc(payload, ini, cp);
    });
    if (!ok) break;  // the connection would be closed here
  }
  return 0;
}
