// What the main window asks of the page-host link: the listening port and the commands it
// queues on the pump. One interface, so the window can be driven in tests by a recording double
// while the program uses the pump (TPumpLink).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class IShellWindow;
class TMainThread;
class TPageHostHeadStart;

class ISkiffLink {
 public:
  virtual ~ISkiffLink() = default;

  // The port the page host is told to connect to.
  virtual int32_t ListenPort() = 0;

  // Commands to the page host (through the pump, in the order they were queued).
  virtual void IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle) = 0;
  virtual void IPC_Start(int32_t TabID, int32_t BrHandle) = 0;
  virtual void IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;
  virtual void IPC_Close(int32_t TabID) = 0;
  virtual void IPC_CloseBr(int32_t TabID) = 0;
  // The user closes a tab, or the window (0): the page host answers with IPC_CloseAnswer.
  virtual void IPC_AskClose(int32_t TabID) = 0;
  virtual void IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID) = 0;
  virtual void IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID) = 0;
  // Navigation of one tab's page.
  virtual void IPC_Back(int32_t TabID) = 0;
  virtual void IPC_Forward(int32_t TabID) = 0;
  virtual void IPC_Stop(int32_t TabID) = 0;
  virtual void IPC_Ref(int32_t TabID) = 0;
  virtual void IPC_Pause(int32_t TabID) = 0;
  virtual void IPC_ReLoadSkin() = 0;
  // Page commands of the menus.
  virtual void IPC_SaveWeb(int32_t TabID) = 0;
  virtual void IPC_ShowSource(int32_t TabID) = 0;
  virtual void IPC_Find(int32_t TabID) = 0;
  // The toggles' settings for a page host already logged in.
  virtual void IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD) = 0;

  // The pump's own work: start listening; start a page host with this session.
  virtual void Self_StartNet() = 0;
  virtual void Self_CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                               int32_t Port) = 0;
};

// Makes the link once the window exists (the pump calls back into the window).
using TSkiffLinkFactory = std::function<std::unique_ptr<ISkiffLink>(IShellWindow& window)>;

// The program's link: the pump thread and its command builder. Sets g_MainThread while alive.
// A page host started ahead of the window (head) is the pump's from then on.
class TPumpLink : public ISkiffLink {
 public:
  explicit TPumpLink(IShellWindow& window, TPageHostHeadStart* head = nullptr);
  ~TPumpLink() override;

  int32_t ListenPort() override;
  void IPC_OpenURL(int32_t TabID, std::string_view sURL, int32_t BrHandle) override;
  void IPC_Start(int32_t TabID, int32_t BrHandle) override;
  void IPC_Move(int32_t TabID, int32_t X, int32_t Y, int32_t Width, int32_t Height) override;
  void IPC_Close(int32_t TabID) override;
  void IPC_CloseBr(int32_t TabID) override;
  void IPC_AskClose(int32_t TabID) override;
  void IPC_ShowHide(int32_t ShowTabID, int32_t HideTabID) override;
  void IPC_Show2Hide(int32_t ShowTabID, int32_t HideTabID) override;
  void IPC_Back(int32_t TabID) override;
  void IPC_Forward(int32_t TabID) override;
  void IPC_Stop(int32_t TabID) override;
  void IPC_Ref(int32_t TabID) override;
  void IPC_Pause(int32_t TabID) override;
  void IPC_ReLoadSkin() override;
  void IPC_SaveWeb(int32_t TabID) override;
  void IPC_ShowSource(int32_t TabID) override;
  void IPC_Find(int32_t TabID) override;
  void IPC_Config(int32_t NewPage, bool IsSound, bool IsKillAD) override;
  void Self_StartNet() override;
  void Self_CreateProc(std::string_view Path, std::string_view ExeName, std::string_view Session,
                       int32_t Port) override;

  TMainThread& Pump() { return *m_Pump; }

 private:
  std::unique_ptr<TMainThread> m_Pump;
};

std::unique_ptr<ISkiffLink> MakePumpLink(IShellWindow& window, TPageHostHeadStart* head = nullptr);
