// The page host's event builder: one method per event to the shell. Each builds the message
// (link/uSkiffIPC) and queues it on its link thread, which sends it in its next pass.
// Callers send only while the link is usable (TMainThread::LinkUsable).
#pragma once

#include <cstdint>
#include <string_view>

#include "link/uSkiffIPC.h"

namespace pagehost {

class TMainThread;

class TIPCControl {
 public:
  explicit TIPCControl(TMainThread& owner) : m_Owner(owner) {}

  void IPC_Login(std::string_view sSession);
  void IPC_NewURL(std::string_view sURL);
  void IPC_URLTitle(int32_t iTabID, std::string_view sTitle, std::string_view sURL);
  void IPC_URLStatusBar(int32_t iTabID, std::string_view sStatusBar);
  void IPC_StartURL(int32_t iTabID);
  void IPC_URLAddress(int32_t iTabID, std::string_view sAddress);
  void IPC_ToolBarBack(int32_t iTabID, bool bBack);
  void IPC_ToolBarForward(int32_t iTabID, bool bForward);
  void IPC_StartNewURL(int32_t iTabID, std::string_view sURL);
  void IPC_MostTop();
  void IPC_DownloadComplete(int32_t iTabID);
  void IPC_CloseAnswer(int32_t iTabID, bool close);
  void IPC_KillAD(int32_t iTabID, std::string_view sADURL);
  void IPC_Prompt(int32_t iTabID, int32_t iKind);
  // Sent at once by the link thread, not queued.
  void IPC_Hit();

 private:
  void Queue(const TIPCPacket& packet);

  TMainThread& m_Owner;
};

}  // namespace pagehost
