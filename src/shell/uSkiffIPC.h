// The shell's command builder: one method per command to the page host. Each builds the
// message (link/uSkiffIPC) and queues it on its pump as the window thread's record; the
// pump sends it in its next pass. Window thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "link/uSkiffIPC.h"

class TMainThread;

class TIPCControl {
 public:
  explicit TIPCControl(TMainThread& owner) : m_Owner(owner) {}

  void IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle);
  void IPC_Start(int32_t TabID, int32_t BrHandle);
  void IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height);
  void IPC_Close(int32_t TabID);
  void IPC_CloseBr(int32_t TabID);
  void IPC_AskClose(int32_t TabID);
  void IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID);
  void IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID);
  void IPC_Forward(int32_t TabID);
  void IPC_Back(int32_t TabID);
  void IPC_Pause(int32_t TabID);
  void IPC_Ref(int32_t TabID);
  void IPC_Stop(int32_t TabID);
  void IPC_SaveWeb(int32_t TabID);
  void IPC_ReLoadSkin();
  void IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD);
  void IPC_ShowSource(int32_t TabID);
  void IPC_Find(int32_t TabID);

  // The two packets the shell queues to its own pump: start listening, start the page host
  // (Path: the program folder; the session goes to the page host's environment, the port to
  // its command line).
  void Self_StartNet();
  void Self_CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                       int32_t Port);

 private:
  void Queue(const TIPCPacket& packet);

  TMainThread& m_Owner;
};
