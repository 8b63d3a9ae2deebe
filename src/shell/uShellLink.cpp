/*
 * Puts the pump thread behind the window's link interface. The constructor creates the pump with
 * kPickPort and any page host started ahead of the window, then publishes it through g_MainThread.
 * The destructor clears that global only when it still points at this pump. Each command passes
 * its arguments unchanged to the pump's IPCControl.
 */
#include "shell/uShellLink.h"

#include "shell/uMainThread.h"
#include "shell/uSkiffIPC.h"

TPumpLink::TPumpLink(IShellWindow& window, TPageHostHeadStart* head)
    : m_Pump(std::make_unique<TMainThread>(window, TMainThread::kPickPort, head)) {
  g_MainThread = m_Pump.get();
}

TPumpLink::~TPumpLink() {
  // This runs in the destructor body, before m_Pump is destroyed, so the global is cleared while
  // the pump still exists. The equality check leaves a pointer that another link set.
  if (g_MainThread == m_Pump.get()) g_MainThread = nullptr;
}

// The port as the pump reports it.
int32_t TPumpLink::ListenPort() { return m_Pump->GetMainPort(); }

void TPumpLink::IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle) {
  m_Pump->IPCControl->IPC_OpenURL(TabID, sURL, BrHandle);
}
void TPumpLink::IPC_Start(int32_t TabID, int32_t BrHandle) { m_Pump->IPCControl->IPC_Start(TabID, BrHandle); }
void TPumpLink::IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  m_Pump->IPCControl->IPC_Move(TabID, X, Y, Width, Height);
}
void TPumpLink::IPC_Close(int32_t TabID) { m_Pump->IPCControl->IPC_Close(TabID); }
void TPumpLink::IPC_CloseBr(int32_t TabID) { m_Pump->IPCControl->IPC_CloseBr(TabID); }
void TPumpLink::IPC_AskClose(int32_t TabID) { m_Pump->IPCControl->IPC_AskClose(TabID); }
void TPumpLink::IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID) {
  m_Pump->IPCControl->IPC_ShowHide(ShowTabID, HideTabID);
}
void TPumpLink::IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID) {
  m_Pump->IPCControl->IPC_Show2Hide(ShowTabID, HideTabID);
}
void TPumpLink::IPC_Back(int32_t TabID) { m_Pump->IPCControl->IPC_Back(TabID); }
void TPumpLink::IPC_Forward(int32_t TabID) { m_Pump->IPCControl->IPC_Forward(TabID); }
void TPumpLink::IPC_Stop(int32_t TabID) { m_Pump->IPCControl->IPC_Stop(TabID); }
void TPumpLink::IPC_Ref(int32_t TabID) { m_Pump->IPCControl->IPC_Ref(TabID); }
void TPumpLink::IPC_Pause(int32_t TabID) { m_Pump->IPCControl->IPC_Pause(TabID); }
void TPumpLink::IPC_ReLoadSkin() { m_Pump->IPCControl->IPC_ReLoadSkin(); }
void TPumpLink::IPC_SaveWeb(int32_t TabID) { m_Pump->IPCControl->IPC_SaveWeb(TabID); }
void TPumpLink::IPC_ShowSource(int32_t TabID) { m_Pump->IPCControl->IPC_ShowSource(TabID); }
void TPumpLink::IPC_Find(int32_t TabID) { m_Pump->IPCControl->IPC_Find(TabID); }
void TPumpLink::IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD) {
  m_Pump->IPCControl->IPC_Config(NewPage, IsSound, IsKillAD);
}
void TPumpLink::Self_StartNet() { m_Pump->IPCControl->Self_StartNet(); }
void TPumpLink::Self_CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                                int32_t Port) {
  m_Pump->IPCControl->Self_CreateProc(Path, ExeName, Session, Port);
}

// Returns the pump link through the interface, so the window depends only on ISkiffLink.
std::unique_ptr<ISkiffLink> MakePumpLink(IShellWindow& window, TPageHostHeadStart* head) {
  return std::make_unique<TPumpLink>(window, head);
}
