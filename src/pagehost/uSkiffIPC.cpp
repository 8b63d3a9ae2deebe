/*
 * Implements the event builder. Each IPC_ method builds its packet and hands it to the owning link
 * thread's queue as a tstSend record, so the window thread never writes to the socket. The
 * keep-alive is the exception: the link thread sends it directly.
 */
#include "pagehost/uSkiffIPC.h"

#include "pagehost/uMainThread.h"

namespace pagehost {

// AddQueue copies the payload, so the temporary packet may go as soon as this returns.
void TIPCControl::Queue(const TIPCPacket& packet) { m_Owner.AddQueue(tstSend, packet); }

void TIPCControl::IPC_Login(std::string_view sSession) { Queue(IPCBuild::Login(sSession)); }
void TIPCControl::IPC_NewURL(std::string_view sURL) { Queue(IPCBuild::NewURL(sURL)); }
void TIPCControl::IPC_URLTitle(int32_t iTabID, std::string_view sTitle, std::string_view sURL) {
  Queue(IPCBuild::URLTitle(iTabID, sTitle, sURL));
}
void TIPCControl::IPC_URLStatusBar(int32_t iTabID, std::string_view sStatusBar) {
  Queue(IPCBuild::URLStatusBar(iTabID, sStatusBar));
}
void TIPCControl::IPC_StartURL(int32_t iTabID) { Queue(IPCBuild::StartURL(iTabID)); }
void TIPCControl::IPC_URLAddress(int32_t iTabID, std::string_view sAddress) {
  Queue(IPCBuild::URLAddress(iTabID, sAddress));
}
void TIPCControl::IPC_ToolBarBack(int32_t iTabID, bool bBack) {
  Queue(IPCBuild::ToolBarBack(iTabID, bBack));
}
void TIPCControl::IPC_ToolBarForward(int32_t iTabID, bool bForward) {
  Queue(IPCBuild::ToolBarForward(iTabID, bForward));
}
void TIPCControl::IPC_StartNewURL(int32_t iTabID, std::string_view sURL) {
  Queue(IPCBuild::StartNewURL(iTabID, sURL));
}
void TIPCControl::IPC_MostTop() { Queue(IPCBuild::MostTop()); }
void TIPCControl::IPC_CloseAnswer(int32_t iTabID, bool close) { Queue(IPCBuild::CloseAnswer(iTabID, close)); }
void TIPCControl::IPC_DownloadComplete(int32_t iTabID) {
  Queue(IPCBuild::DownloadComplete(iTabID));
}
void TIPCControl::IPC_Prompt(int32_t iTabID, int32_t iKind) { Queue(IPCBuild::Prompt(iTabID, iKind)); }

void TIPCControl::IPC_KillAD(int32_t iTabID, std::string_view sADURL) {
  Queue(IPCBuild::KillAD(iTabID, sADURL));
}

void TIPCControl::IPC_Hit() {
  const TIPCPacket hit = IPCBuild::Hit();
  // Only the header is passed, with a null payload, so the frame carries no data. PollHit calls
  // this on the link thread itself, so queueing it would only delay the send.
  m_Owner.IPCSendMsg(hit.Header, nullptr, 0);
}

}  // namespace pagehost
