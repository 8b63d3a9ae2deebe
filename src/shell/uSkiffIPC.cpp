/*
 * Turns each shell command into a packet built by IPCBuild and queues it on the owning
 * TMainThread. No method here sends anything itself or waits for a reply. Every public method is a
 * one-line wrapper, so packets enter the owner's queue in the order callers invoke them.
 */
#include "shell/uSkiffIPC.h"

#include "shell/uMainThread.h"

// This is the only path to the owner. AddQueue receives nUser and 0 with each packet, the same two
// values for every command in this file.
void TIPCControl::Queue(const TIPCPacket& packet) { m_Owner.AddQueue(nUser, packet, 0); }

void TIPCControl::IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle) {
  Queue(IPCBuild::OpenURL(TabID, sURL, BrHandle));
}
void TIPCControl::IPC_Start(int32_t TabID, int32_t BrHandle) {
  Queue(IPCBuild::Start(TabID, BrHandle));
}
void TIPCControl::IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  Queue(IPCBuild::Move(TabID, X, Y, Width, Height));
}
void TIPCControl::IPC_Close(int32_t TabID) { Queue(IPCBuild::Close(TabID)); }
void TIPCControl::IPC_CloseBr(int32_t TabID) { Queue(IPCBuild::CloseBr(TabID)); }
void TIPCControl::IPC_AskClose(int32_t TabID) { Queue(IPCBuild::AskClose(TabID)); }
void TIPCControl::IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID) {
  Queue(IPCBuild::ShowHide(ShowTabID, HideTabID));
}
void TIPCControl::IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID) {
  Queue(IPCBuild::Show2Hide(ShowTabID, HideTabID));
}
void TIPCControl::IPC_Forward(int32_t TabID) { Queue(IPCBuild::Forward(TabID)); }
void TIPCControl::IPC_Back(int32_t TabID) { Queue(IPCBuild::Back(TabID)); }
void TIPCControl::IPC_Pause(int32_t TabID) { Queue(IPCBuild::Pause(TabID)); }
void TIPCControl::IPC_Ref(int32_t TabID) { Queue(IPCBuild::Ref(TabID)); }
void TIPCControl::IPC_Stop(int32_t TabID) { Queue(IPCBuild::Stop(TabID)); }
void TIPCControl::IPC_SaveWeb(int32_t TabID) { Queue(IPCBuild::SaveWeb(TabID)); }
void TIPCControl::IPC_ReLoadSkin() { Queue(IPCBuild::ReLoadSkin()); }
void TIPCControl::IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD) {
  Queue(IPCBuild::Config(NewPage, IsSound, IsKillAD));
}
void TIPCControl::IPC_ShowSource(int32_t TabID) { Queue(IPCBuild::ShowSource(TabID)); }
void TIPCControl::IPC_Find(int32_t TabID) { Queue(IPCBuild::Find(TabID)); }

// Self_ methods go through the same Queue as the IPC_ ones; IPCBuild, not this class, decides what
// each packet carries.
void TIPCControl::Self_StartNet() { Queue(IPCBuild::StartNet()); }
void TIPCControl::Self_CreateProc(std::string_view Path, std::string_view ExeName,
                                  std::string_view Session, int32_t Port) {
  Queue(IPCBuild::CreateProc(Path, ExeName, Session, Port));
}
